#include "desktop/component_classes.h"

#include "components/extended/ext_component_classes.h"
#include "components/support/hint/aux_component_classes.h"
#include "components/support/panels/kit_panel_classes.h"
#include "components/support/ports/com_component_classes.h"
#include "components/support/store/kit_store_classes.h"
#include "desktop/auto_form.h"
#include "desktop/axis_form.h"
#include "desktop/board_port_form.h"
#include "desktop/calc_form.h"
#include "desktop/config_form.h"
#include "desktop/input_form.h"
#include "desktop/main_form.h"
#include "desktop/output_form.h"
#include "desktop/rs_form.h"
#include "desktop/run_all_form.h"
#include "desktop/run_config_form.h"
#include "desktop/save_reg_form.h"
#include "desktop/stream_circle_form.h"
#include "desktop/stream_delay_form.h"
#include "desktop/stream_line_x_form.h"
#include "desktop/stream_oc_form.h"
#include "desktop/stream_optic_form.h"
#include "grid/core/grid_component_classes.h"
#include "grid/dialogs/dialog_component_classes.h"
#include "grid/editor_support/editor_support_classes.h"
#include "grid/editors/editor_component_classes.h"
#include "grid/foundation/foundation_component_classes.h"
#include "platform/classes/component_stream.h"
#include "platform/ui/ui_component_classes.h"

namespace desktop {

void RegisterComponentClasses() {
  ui::RegisterUiClasses();
  ext::RegisterExtendedClasses();
  aux::RegisterHintClasses();
  kit::RegisterPanelClasses();
  kit::RegisterStoreClasses();
  kit::RegisterPortClasses();
  grid::RegisterFoundationClasses();
  grid::RegisterEditorSupportClasses();
  grid::RegisterEditorClasses();
  grid::RegisterGridClasses();
  grid::RegisterDialogClasses();
  ui::RegisterComponentClass<TMainFrm>();
  ui::RegisterComponentClass<TAxisFrm>();
  ui::RegisterComponentClass<TSaveRegFrm>();
  ui::RegisterComponentClass<TBoardPortFrm>();
  ui::RegisterComponentClass<TStream_LineXFrm>();
  ui::RegisterComponentClass<TStream_CircleFrm>();
  ui::RegisterComponentClass<TStream_DelayFrm>();
  ui::RegisterComponentClass<TStream_OCFrm>();
  ui::RegisterComponentClass<TStream_OpticFrm>();
  ui::RegisterComponentClass<TConfigFrm>();
  ui::RegisterComponentClass<TCalcFrm>();
  ui::RegisterComponentClass<TRunAllFrm>();
  ui::RegisterComponentClass<TAutoFrm>();
  ui::RegisterComponentClass<TRunConfigFrm>();
  ui::RegisterComponentClass<TrsFrm>();
  ui::RegisterComponentClass<TInputFrm>();
  ui::RegisterComponentClass<TOutputFrm>();
}

}  // namespace desktop
