#include "components/support/panels/kit_panel_classes.h"

#include "components/support/panels/kit_frame_controller.h"
#include "components/support/panels/kit_panel.h"
#include "components/support/panels/kit_panel_dock.h"
#include "components/support/panels/kit_status_bar.h"
#include "components/support/panels/kit_status_pane.h"
#include "components/support/panels/kit_version_info.h"
#include "platform/classes/component_stream.h"

namespace kit {

void RegisterPanelClasses() {
  ui::RegisterComponentClass<TKitCustomPanel>();
  ui::RegisterComponentClass<TKitPanel>();
  ui::RegisterComponentClass<TKitStatusBar>();
  ui::RegisterComponentClass<TKitCustomStatusPane>();
  ui::RegisterComponentClass<TKitStatusPane>();
  ui::RegisterComponentClass<TKitCustomFieldStatus>();
  ui::RegisterComponentClass<TKitVersionInfo>();
  ui::RegisterComponentClass<TKitVersionInfoStatus>();
  ui::RegisterComponentClass<TKitFrameController>();
  ui::RegisterComponentClass<TKitToolDockForm>();
}

}  // namespace kit
