#include "grid/foundation/foundation_component_classes.h"

#include "grid/foundation/grid_drag_windows.h"
#include "grid/foundation/inplace_edit.h"
#include "platform/classes/component_stream.h"

namespace grid {

void RegisterFoundationClasses() {
  ui::RegisterComponentClass<TGridDragWinEx>();
  ui::RegisterComponentClass<TGridDragBoxEx>();
  ui::RegisterComponentClass<TGridMoveLineEx>();
  ui::RegisterComponentClass<TInplaceEdit>();
}

}  // namespace grid
