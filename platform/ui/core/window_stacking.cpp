#include "platform/ui/core/window_stacking.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>

#if __has_include(<xcb/xcb.h>) && defined(JQ_UI_XCB)
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#define JQ_UI_HAVE_XCB 1
#endif

namespace ui::qt {

#ifdef JQ_UI_HAVE_XCB

namespace {

xcb_connection_t* Connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

xcb_atom_t StackingAtom(xcb_connection_t* C) {
  static xcb_atom_t atom = XCB_ATOM_NONE;
  static xcb_connection_t* of = nullptr;
  if (of == C) return atom;
  static const char kName[] = "_NET_CLIENT_LIST_STACKING";
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(C, xcb_intern_atom(C, 0, sizeof kName - 1, kName), nullptr), &std::free);
  of = C;
  atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  return atom;
}

// Root property changes reach the program already (Qt asks for them); this
// only looks at the stacking list among them.
class StackingFilter : public QAbstractNativeEventFilter {
 public:
  std::function<void()> changed;

  bool nativeEventFilter(const QByteArray& Type, void* Message, qintptr*) override {
    if (!changed || Type != "xcb_generic_event_t") return false;
    auto* e = static_cast<xcb_generic_event_t*>(Message);
    if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    xcb_connection_t* c = Connection();
    const xcb_atom_t atom = c ? StackingAtom(c) : xcb_atom_t{XCB_ATOM_NONE};
    if (atom == XCB_ATOM_NONE || reinterpret_cast<xcb_property_notify_event_t*>(e)->atom != atom)
      return false;
    // A copy: the handler may set another one.
    std::function<void()> call = changed;
    call();
    return false;
  }
};

StackingFilter* Filter() {
  static StackingFilter* filter = nullptr;
  // Installed again for an application made after the first one went.
  static QCoreApplication* watched = nullptr;
  xcb_connection_t* c = Connection();
  if (!c) return nullptr;
  if (!filter) filter = new StackingFilter;
  if (watched == qGuiApp) return filter;
  watched = qGuiApp;
  qGuiApp->installNativeEventFilter(filter);
  // The roots' property changes, added to what the program already asks.
  for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it)) {
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, it.data->root), nullptr), &std::free);
    const std::uint32_t mask =
        (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, it.data->root, XCB_CW_EVENT_MASK, &mask);
  }
  xcb_flush(c);
  return filter;
}

}  // namespace

std::vector<WId> WindowStacking() {
  std::vector<WId> out;
  xcb_connection_t* c = Connection();
  if (!c) return out;
  const xcb_atom_t atom = StackingAtom(c);
  const xcb_setup_t* setup = xcb_get_setup(c);
  if (atom == XCB_ATOM_NONE || !setup) return out;
  // Every screen's root: the program's windows are on the first, as a rule.
  for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup); it.rem; xcb_screen_next(&it)) {
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, it.data->root, atom, XCB_ATOM_WINDOW, 0, 1 << 16),
                               nullptr),
        &std::free);
    if (!reply || reply->format != 32) continue;
    const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
    const int n = xcb_get_property_value_length(reply.get()) / 4;
    for (int i = 0; i < n; ++i) out.push_back(static_cast<WId>(ids[i]));
  }
  return out;
}

void OnWindowStackingChanged(std::function<void()> Changed) {
  if (StackingFilter* f = Filter()) f->changed = std::move(Changed);
}

#else

std::vector<WId> WindowStacking() { return {}; }
void OnWindowStackingChanged(std::function<void()>) {}

#endif

}  // namespace ui::qt
