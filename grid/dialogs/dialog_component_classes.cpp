#include "grid/dialogs/dialog_component_classes.h"

#include "grid/dialogs/db_grid_ex_find_dlg.h"
#include "platform/classes/component_stream.h"

namespace grid {

void RegisterDialogClasses() { ui::RegisterComponentClass<TDBGridExFindDlg>(); }

}  // namespace grid
