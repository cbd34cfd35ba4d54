#include "platform/ui/core/blocked_clicks.h"

#include <QCoreApplication>
#include <QEvent>
#include <QInputEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWindow>

#include <cstdint>
#include <vector>

namespace ui::detail {

namespace {

// The window system's input times: milliseconds that wrap at 32 bits on
// X11; 0 where the input has none.
bool Earlier(std::uint64_t A, std::uint64_t B) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(A) - static_cast<std::uint32_t>(B)) < 0;
}

// A window manager holds the pointer while it raises and focuses the window
// clicked (the keyboard it does not hold): a click beside a box, followed
// at once by Escape, reaches the program after the Escape has closed the
// box, when its window takes input again. Its time says it was made while
// the window was blocked, so it is dropped, with the release that ends it,
// as it was when it came in time. Input made before the modal window
// opened, or after it closed, goes on.
class BlockedClicks : public QObject {
 public:
  bool eventFilter(QObject* Object, QEvent* E) override {
    if (!Object->isWindowType()) return false;
    auto* window = static_cast<QWindow*>(Object);
    switch (E->type()) {
      case QEvent::WindowBlocked:
        Blocked(window);
        return false;
      case QEvent::WindowUnblocked:
        for (Span& s : spans_)
          if (s.window == window && s.open) {
            s.open = false;
            s.until = newest_;
          }
        return false;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(E);
        const bool stale = MadeWhileBlocked(window, me->timestamp());
        Note(me->timestamp());
        if (!stale) return false;
        dropped_ = window;
        droppedButton_ = me->button();
        return true;
      }
      case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(E);
        Note(me->timestamp());
        if (!dropped_ || dropped_ != window || me->button() != droppedButton_) return false;
        dropped_ = nullptr;
        return true;
      }
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Wheel:
        Note(static_cast<QInputEvent*>(E)->timestamp());
        return false;
      default:
        return false;
    }
  }

 private:
  struct Span {
    QPointer<QWindow> window;
    std::uint64_t since = 0, until = 0;
    bool open = true;
  };

  void Note(std::uint64_t At) {
    if (At != 0 && (newest_ == 0 || Earlier(newest_, At))) newest_ = At;
  }

  void Blocked(QWindow* W) {
    std::erase_if(spans_, [W](const Span& s) { return !s.window || s.window == W; });
    spans_.push_back(Span{W, newest_, 0, true});
  }

  bool MadeWhileBlocked(QWindow* W, std::uint64_t At) const {
    if (At == 0) return false;
    for (const Span& s : spans_)
      if (s.window == W && !s.open) return Earlier(s.since, At) && Earlier(At, s.until);
    return false;
  }

  std::vector<Span> spans_;
  std::uint64_t newest_ = 0;
  QPointer<QWindow> dropped_;
  Qt::MouseButton droppedButton_ = Qt::NoButton;
};

}  // namespace

void DropClicksMadeWhileBlocked() {
  static BlockedClicks* filter = nullptr;
  if (filter || !qApp) return;
  filter = new BlockedClicks();
  qApp->installEventFilter(filter);
}

}  // namespace ui::detail
