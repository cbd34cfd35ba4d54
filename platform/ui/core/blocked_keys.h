// Keys the window system hands to a window that a modal window blocks.
// Private to platform/ui.
#pragma once

namespace ui::detail {

// A key that reaches a window a modal window blocks goes to that modal
// window, as the keyboard itself would have gone there (set up once; only
// where the window system says which window a key reached: X11).
void HandBlockedKeysToTheModalWindow();

}  // namespace ui::detail
