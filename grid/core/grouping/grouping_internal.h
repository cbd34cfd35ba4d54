// Helpers shared by the source files of this library and by no one else:
// its public headers never include this one.
#pragma once

#include "platform/classes/scoped_change.h"
#include "platform/ui/paint/graphics.h"

namespace grid::grouping_detail {

// Copies From into Own without Own's change handler hearing of it.
inline void AssignFontQuietly(ui::TFont* Own, const ui::TFont* From) {
  ui::TScopedValue quiet(Own->OnChange, nullptr);
  Own->Assign(From);
}

}  // namespace grid::grouping_detail
