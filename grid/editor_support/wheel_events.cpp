#include "grid/editor_support/wheel_events.h"

namespace grid {

bool WheelEventsHandled(ui::TWinControl* Control, ui::TShiftState Shift, int WheelDelta,
                        ui::TPoint MousePos) {
  bool handled = false;
  if (!ui::Fire(Control, Control->OnMouseWheel, Control, Shift, WheelDelta, MousePos, handled)) return true;
  if (handled) return true;
  if (WheelDelta < 0 && !ui::Fire(Control, Control->OnMouseWheelDown, Control, Shift, MousePos, handled))
    return true;
  if (WheelDelta > 0 && !ui::Fire(Control, Control->OnMouseWheelUp, Control, Shift, MousePos, handled))
    return true;
  return handled;
}

}  // namespace grid
