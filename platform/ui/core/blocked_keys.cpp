#include "platform/ui/core/blocked_keys.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QByteArray>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include "platform/ui/core/blocking_modal.h"

#if __has_include(<xcb/xcb.h>) && defined(JQ_UI_XCB)
#include <xcb/xcb.h>

#include <bitset>
#define JQ_UI_HAVE_XCB 1
#endif

namespace ui::detail {

#ifdef JQ_UI_HAVE_XCB

namespace {

// A window manager moves the keyboard in its own time: a click beside a box
// gives it to the box's owner for a moment. Qt takes the owner for the
// window with the keyboard, and drops every key the owner gets while the
// box blocks it: an Escape, a Return or a letter meant for the box would be
// lost. Both are readdressed to the box before Qt reads them, and the box
// takes the keyboard back. A release follows its press, so that the box
// never sees a release of a key it did not get pressed.
class BlockedKeys : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& Type, void* Message, qintptr*) override {
    if (Type != "xcb_generic_event_t") return false;
    auto* e = static_cast<xcb_generic_event_t*>(Message);
    switch (e->response_type & 0x7f) {
      case XCB_FOCUS_IN:
        FocusIn(reinterpret_cast<xcb_focus_in_event_t*>(e));
        return false;
      case XCB_KEY_PRESS:
      case XCB_KEY_RELEASE:
        Key(reinterpret_cast<xcb_key_press_event_t*>(e), (e->response_type & 0x7f) == XCB_KEY_PRESS);
        return false;
      default:
        return false;
    }
  }

 private:
  // The program's top-level window whose X window (or a child's) it is;
  // only windows already made, asking none to be made.
  static QWindow* TopLevelOf(xcb_window_t Id) {
    for (QWindow* w : QGuiApplication::allWindows()) {
      if (!w->handle() || static_cast<xcb_window_t>(w->winId()) != Id) continue;
      while (w->parent()) w = w->parent();
      return w;
    }
    return nullptr;
  }

  // The modal window that blocks the window of Id, made and free to take
  // input; nothing while a popup holds the keyboard (Qt lets keys through
  // to it).
  static QWindow* ModalOver(xcb_window_t Id) {
    if (QApplication::activePopupWidget()) return nullptr;
    QWindow* window = TopLevelOf(Id);
    QWindow* modal = window ? BlockingModal(window) : nullptr;
    return modal && modal->handle() ? modal : nullptr;
  }

  static void FocusIn(xcb_focus_in_event_t* F) {
    // Qt ignores these itself: the pointer's window, not the keyboard's.
    if (F->detail == XCB_NOTIFY_DETAIL_POINTER) return;
    QWindow* modal = ModalOver(F->event);
    if (!modal) return;
    const auto to = static_cast<xcb_window_t>(modal->winId());
    F->event = to;
    // The keyboard follows at once, so that the display server and Qt agree
    // where it is: a box closed by a key before the window manager moved it
    // would leave Qt with no window active while the owner has the keyboard.
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        x11 && modal->isExposed()) {
      xcb_set_input_focus(x11->connection(), XCB_INPUT_FOCUS_PARENT, to, XCB_CURRENT_TIME);
      xcb_flush(x11->connection());
    }
    QTimer::singleShot(0, modal, [modal = QPointer<QWindow>(modal)] {
      if (!modal || !modal->isVisible()) return;
      modal->raise();
      modal->requestActivate();
    });
  }

  void Key(xcb_key_press_event_t* K, bool Press) {
    const bool handedPress = handed_.test(K->detail);
    if (!Press) handed_.reset(K->detail);
    if (!Press && !handedPress) return;
    QWindow* modal = ModalOver(K->event);
    if (!modal) return;
    K->event = static_cast<xcb_window_t>(modal->winId());
    K->child = XCB_NONE;
    if (Press) handed_.set(K->detail);
  }

  // The key codes whose press went to a modal window.
  std::bitset<256> handed_;
};

}  // namespace

void HandBlockedKeysToTheModalWindow() {
  static BlockedKeys* filter = nullptr;
  static QCoreApplication* watched = nullptr;
  if (!qGuiApp || !qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) return;
  if (!filter) filter = new BlockedKeys;
  // Installed again for an application made after the first one went.
  if (watched == qGuiApp) return;
  watched = qGuiApp;
  qGuiApp->installNativeEventFilter(filter);
}

#else

void HandBlockedKeysToTheModalWindow() {}

#endif

}  // namespace ui::detail
