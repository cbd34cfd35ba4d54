// The window manager's stacking order of the program's top-level windows,
// as it publishes it on X11 (_NET_CLIENT_LIST_STACKING). Private to
// platform/ui.
#pragma once

#include <functional>
#include <vector>

#include <QWidget>

namespace ui::qt {

// The published order, bottom first; empty where the display has none
// (no X11, no window manager, an offscreen platform).
std::vector<WId> WindowStacking();

// Calls Changed after every change of the published order, on the window
// thread; a later call replaces the handler. Nothing happens where there is
// no such order.
void OnWindowStackingChanged(std::function<void()> Changed);

}  // namespace ui::qt
