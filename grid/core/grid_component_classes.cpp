#include "grid/core/grid_component_classes.h"

#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/editing/db_grid_inplace_edit.h"
#include "grid/core/filters/simple_filter_dialog.h"
#include "grid/core/lookup/db_lookup_grid_ex.h"
#include "grid/core/lookup/popup_data_grid_ex.h"
#include "grid/core/panels/row_detail_panel_ex.h"
#include "platform/classes/component_stream.h"

namespace grid {

void RegisterGridClasses() {
  ui::RegisterComponentClass<TCustomDBGridEx>();
  ui::RegisterComponentClass<TDBGridEx>();
  ui::RegisterComponentClass<TColumnsWrapper>();
  ui::RegisterComponentClass<TDBGridInplaceEdit>();
  ui::RegisterComponentClass<TDBGridExSimpleFilterDialog>();
  ui::RegisterComponentClass<TDBLookupGridEx>();
  ui::RegisterComponentClass<TPopupDataGridEx>();
  ui::RegisterComponentClass<TRowDetailPanelControlEx>();
}

}  // namespace grid
