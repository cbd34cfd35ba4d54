// Clicks that reach a window only after the modal window that blocked it has
// closed. Private to platform/ui.
#pragma once

namespace ui::detail {

// A press a user made while a modal window blocked its window does nothing,
// also when the window system hands it on only after the modal window has
// closed (set up once, after the input order).
void DropClicksMadeWhileBlocked();

}  // namespace ui::detail
