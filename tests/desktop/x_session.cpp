#include "tests/desktop/x_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <dlfcn.h>

#include <algorithm>

#include "tests/desktop/polling.h"

namespace desktopcheck {

namespace {

using FakeMotion = int (*)(Display*, int, int, int, unsigned long);
using FakeButton = int (*)(Display*, unsigned, int, unsigned long);
using FakeKey = int (*)(Display*, unsigned, int, unsigned long);

Display* D(void* P) { return static_cast<Display*>(P); }

template <class F>
F Sym(void* Lib, const char* Name) {
  return Lib ? reinterpret_cast<F>(dlsym(Lib, Name)) : nullptr;
}

// A window may go between the question and the answer (a box closes): the
// request fails, and the check goes on instead of Xlib ending the process.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

XSession::XSession() {
  XSetErrorHandler(IgnoreErrors);
  display_ = XOpenDisplay(nullptr);
  xtst_ = dlopen("libXtst.so.6", RTLD_NOW);
  if (!display_ || !xtst_) return;
  root_ = DefaultRootWindow(D(display_));
  stackingAtom_ = Intern("_NET_CLIENT_LIST_STACKING");
  XSelectInput(D(display_), root_, PropertyChangeMask);
  XFlush(D(display_));
  ok_ = Sym<FakeMotion>(xtst_, "XTestFakeMotionEvent") && Sym<FakeButton>(xtst_, "XTestFakeButtonEvent") &&
        Sym<FakeKey>(xtst_, "XTestFakeKeyEvent");
}

XSession::~XSession() {
  if (display_) XCloseDisplay(D(display_));
}

unsigned long XSession::Intern(const char* Name) { return XInternAtom(D(display_), Name, False); }

void XSession::MoveTo(int X, int Y) {
  if (!ok_) return;
  Sym<FakeMotion>(xtst_, "XTestFakeMotionEvent")(D(display_), -1, X, Y, 0);
  XFlush(D(display_));
}

void XSession::Button(bool Down) {
  if (!ok_) return;
  Sym<FakeButton>(xtst_, "XTestFakeButtonEvent")(D(display_), 1, Down ? True : False, 0);
  XFlush(D(display_));
}

void XSession::Click(int X, int Y) {
  MoveTo(X, Y);
  Sleep(20);
  Button(true);
  Sleep(20);
  Button(false);
}

void XSession::Key(unsigned long Keysym, bool Shift) {
  if (!ok_) return;
  auto key = Sym<FakeKey>(xtst_, "XTestFakeKeyEvent");
  const unsigned code = XKeysymToKeycode(D(display_), Keysym);
  const unsigned shift = XKeysymToKeycode(D(display_), XK_Shift_L);
  if (code == 0) return;
  if (Shift) key(D(display_), shift, True, 0);
  key(D(display_), code, True, 0);
  key(D(display_), code, False, 0);
  if (Shift) key(D(display_), shift, False, 0);
  XFlush(D(display_));
  Sleep(15);
}

void XSession::Type(const std::string& Text) {
  for (char ch : Text) Key(static_cast<unsigned char>(ch));
}

void XSession::GiveFocus(unsigned long Window) {
  if (!display_) return;
  XSetInputFocus(D(display_), Window, RevertToParent, CurrentTime);
  XFlush(D(display_));
}

std::vector<unsigned long> XSession::Stacking() {
  std::vector<unsigned long> out;
  if (!display_) return out;
  ::Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(D(display_), root_, stackingAtom_, 0, 1 << 16, False, XA_WINDOW, &type, &format, &n,
                         &after, &data) == Success &&
      data) {
    if (format == 32) {
      const auto* ids = reinterpret_cast<const unsigned long*>(data);
      out.assign(ids, ids + n);
    }
    XFree(data);
  }
  return out;
}

bool XSession::IsAbove(unsigned long Upper, unsigned long Lower) {
  const std::vector<unsigned long> s = Stacking();
  const auto u = std::find(s.begin(), s.end(), Upper), l = std::find(s.begin(), s.end(), Lower);
  return u != s.end() && l != s.end() && u > l;
}

bool XSession::Listed(unsigned long Window) {
  const std::vector<unsigned long> s = Stacking();
  return std::find(s.begin(), s.end(), Window) != s.end();
}

void XSession::Pump() {
  if (!display_) return;
  while (XPending(D(display_)) > 0) {
    XEvent e;
    XNextEvent(D(display_), &e);
    if (e.type == PropertyNotify && e.xproperty.window == root_ && e.xproperty.atom == stackingAtom_)
      ++changes_;
  }
}

long XSession::StackingChanges() {
  Pump();
  return changes_;
}

long XSession::Settle(int QuietMs, int LimitMs) {
  const long start = Now(), first = StackingChanges();
  long last = first, quietSince = start;
  while (true) {
    Sleep(25);
    const long now = Now(), seen = StackingChanges();
    if (seen != last) {
      last = seen;
      quietSince = now;
    }
    if (now - quietSince >= QuietMs) return last - first;
    if (now - start >= LimitMs) return -1;
  }
}

bool XSession::TopAt(unsigned long Window, int X, int Y) {
  if (!display_) return false;
  ::Window child = 0;
  int x = 0, y = 0;
  if (!XTranslateCoordinates(D(display_), root_, root_, X, Y, &x, &y, &child) || !child) return false;
  // The frame the window manager put the window in, or the window itself.
  for (::Window w = Window; w && w != root_;) {
    if (w == child) return true;
    ::Window rootOut = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(D(display_), w, &rootOut, &parent, &children, &n)) return false;
    if (children) XFree(children);
    w = parent;
  }
  return false;
}

bool XSession::HasState(unsigned long Window, const char* State) {
  ::Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  bool has = false;
  if (XGetWindowProperty(D(display_), Window, Intern("_NET_WM_STATE"), 0, 64, False, XA_ATOM, &type, &format,
                         &n, &after, &data) == Success &&
      data) {
    const auto* atoms = reinterpret_cast<const unsigned long*>(data);
    const unsigned long want = Intern(State);
    has = format == 32 && std::find(atoms, atoms + n, want) != atoms + n;
    XFree(data);
  }
  return has;
}

bool XSession::Hidden(unsigned long Window) { return HasState(Window, "_NET_WM_STATE_HIDDEN"); }

bool XSession::Maximised(unsigned long Window) {
  return HasState(Window, "_NET_WM_STATE_MAXIMIZED_VERT") || HasState(Window, "_NET_WM_STATE_MAXIMIZED_HORZ");
}

unsigned long XSession::Focus() {
  ::Window w = 0;
  int revert = 0;
  if (display_) XGetInputFocus(D(display_), &w, &revert);
  return w;
}

unsigned long XSession::TransientFor(unsigned long Window) {
  ::Window owner = 0;
  return display_ && XGetTransientForHint(D(display_), Window, &owner) ? owner : 0;
}

XRect XSession::Frame(unsigned long Window) {
  XRect r;
  if (!display_) return r;
  ::Window rootOut = 0, child = 0;
  int x = 0, y = 0;
  unsigned w = 0, h = 0, border = 0, depth = 0;
  if (!XGetGeometry(D(display_), Window, &rootOut, &x, &y, &w, &h, &border, &depth)) return r;
  XTranslateCoordinates(D(display_), Window, root_, 0, 0, &x, &y, &child);
  r = {x, y, static_cast<int>(w), static_cast<int>(h)};
  return r;
}

namespace {

void SendToRoot(Display* Dpy, ::Window Root, ::Window W, ::Atom Type, long A0, long A1, long A2, long A3 = 0,
                long A4 = 0) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = W;
  e.xclient.message_type = Type;
  e.xclient.format = 32;
  e.xclient.data.l[0] = A0;
  e.xclient.data.l[1] = A1;
  e.xclient.data.l[2] = A2;
  e.xclient.data.l[3] = A3;
  e.xclient.data.l[4] = A4;
  XSendEvent(Dpy, Root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(Dpy);
}

}  // namespace

// Source 2: a pager or task list, whose requests the window manager follows.
void XSession::Close(unsigned long Window) {
  SendToRoot(D(display_), root_, Window, Intern("_NET_CLOSE_WINDOW"), CurrentTime, 2, 0);
}

void XSession::Minimise(unsigned long Window) {
  SendToRoot(D(display_), root_, Window, Intern("WM_CHANGE_STATE"), IconicState, 0, 0);
}

void XSession::Activate(unsigned long Window) {
  SendToRoot(D(display_), root_, Window, Intern("_NET_ACTIVE_WINDOW"), 2, CurrentTime, 0);
}

void XSession::Maximise(unsigned long Window, bool On) {
  SendToRoot(D(display_), root_, Window, Intern("_NET_WM_STATE"), On ? 1 : 0,
             static_cast<long>(Intern("_NET_WM_STATE_MAXIMIZED_VERT")),
             static_cast<long>(Intern("_NET_WM_STATE_MAXIMIZED_HORZ")), 2);
}

void XSession::MoveResize(unsigned long Window, const XRect& To) {
  // North-west gravity, all four given, from a pager.
  const long flags = 1 | (1 << 8) | (1 << 9) | (1 << 10) | (1 << 11) | (2 << 12);
  SendToRoot(D(display_), root_, Window, Intern("_NET_MOVERESIZE_WINDOW"), flags, To.x, To.y, To.w, To.h);
}

}  // namespace desktopcheck
