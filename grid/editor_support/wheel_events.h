// The wheel as the drop-down windows take it: the control's own wheel events
// first, then, where none handled it, one step of the window per turn.
#pragma once

#include <memory>

#include "platform/ui/core/controls.h"

namespace grid {

// Runs OnMouseWheel, then OnMouseWheelDown or OnMouseWheelUp for the turn's
// direction while none has handled it. True when one handled it, or when a
// handler freed the control: the caller then takes no step of its own.
bool WheelEventsHandled(ui::TWinControl* Control, ui::TShiftState Shift, int WheelDelta, ui::TPoint MousePos);

// One row or day per turn, whatever the turn's size: down is forward.
inline int WheelStep(int WheelDelta) { return WheelDelta < 0 ? 1 : -1; }

}  // namespace grid
