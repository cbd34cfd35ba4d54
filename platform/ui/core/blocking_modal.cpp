#include "platform/ui/core/blocking_modal.h"

#include <QGuiApplication>
#include <QWindow>

namespace ui::detail {

namespace {

// Whether the modal window M keeps W from input, as Qt decides it: an
// application-modal window blocks every window but those over it, a
// window-modal one the windows it stands over.
bool Blocks(QWindow* M, QWindow* W) {
  if (M == W || M->isAncestorOf(W)) return false;
  if (M->modality() == Qt::ApplicationModal) return true;
  if (M->modality() != Qt::WindowModal) return false;
  for (QWindow* w = W; w; w = w->transientParent() ? w->transientParent() : w->parent())
    if (w->isAncestorOf(M)) return true;
  return false;
}

}  // namespace

QWindow* BlockingModal(QWindow* W) {
  QWindow* blocking = nullptr;
  // A modal window over another is itself blocked by none but its own
  // modal windows; a handful of steps reach the free one.
  for (int depth = 0; W && depth < 16; ++depth) {
    QWindow* next = nullptr;
    for (QWindow* m : QGuiApplication::topLevelWindows())
      if (m->isVisible() && m->modality() != Qt::NonModal && Blocks(m, W)) next = m;
    if (!next) break;
    blocking = W = next;
  }
  return blocking;
}

}  // namespace ui::detail
