// Which modal window keeps a window from input. Private to platform/ui.
#pragma once

class QWindow;

namespace ui::detail {

// The shown modal window that keeps W from input and is itself free: the
// one the user has to answer first. Nothing when W takes input.
QWindow* BlockingModal(QWindow* W);

}  // namespace ui::detail
