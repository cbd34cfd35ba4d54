#include "grid/editor_support/wheel_events.h"

namespace grid {

bool WheelEventsHandled(ui::TWinControl* Control, std::shared_ptr<bool> Alive, ui::TShiftState Shift,
                        int WheelDelta, ui::TPoint MousePos) {
  bool handled = false;
  if (Control->OnMouseWheel) Control->OnMouseWheel(Control, Shift, WheelDelta, MousePos, handled);
  if (!*Alive) return true;
  if (handled) return true;
  if (WheelDelta < 0 && Control->OnMouseWheelDown)
    Control->OnMouseWheelDown(Control, Shift, MousePos, handled);
  if (WheelDelta > 0 && Control->OnMouseWheelUp) Control->OnMouseWheelUp(Control, Shift, MousePos, handled);
  return handled || !*Alive;
}

}  // namespace grid
