// A connection of its own to the display server, for a check that drives the
// program from another thread as a user would: input through the server's
// test extension (it reaches the window manager first, as a user's does), the
// window manager's stacking order and how often it changes, and the requests
// a window manager's title bar and task list send. Use it from one thread.
#pragma once

#include <string>
#include <vector>

namespace desktopcheck {

struct XRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool Contains(int X, int Y) const { return X >= x && Y >= y && X < x + w && Y < y + h; }
};

class XSession {
 public:
  XSession();
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  // False without a display or without the test extension.
  bool Ok() const { return ok_; }

  void MoveTo(int X, int Y);
  void Button(bool Down);
  void Click(int X, int Y);
  // Presses and releases the key of a key symbol (X11 keysym), with Shift
  // held when asked.
  void Key(unsigned long Keysym, bool Shift = false);
  // Types letters, digits and the unshifted punctuation of a US keyboard.
  void Type(const std::string& Text);
  // Moves the keyboard to Window at once, as a window manager does when it
  // focuses a window clicked: a key sent next reaches Window, whatever the
  // program does about the focus meanwhile.
  void GiveFocus(unsigned long Window);

  // The managed windows, bottom first.
  std::vector<unsigned long> Stacking();
  bool IsAbove(unsigned long Upper, unsigned long Lower);
  // Changes of the stacking order seen since this session began.
  long StackingChanges();
  // Waits until the order has not changed for QuietMs, at most LimitMs.
  // Returns the changes seen meanwhile, -1 when it never became quiet.
  long Settle(int QuietMs, int LimitMs);

  // Whether the window's frame is the top one at the point of the screen.
  bool TopAt(unsigned long Window, int X, int Y);
  bool Hidden(unsigned long Window);
  // Maximised either way (the window manager's state of it).
  bool Maximised(unsigned long Window);
  // The window with the keyboard focus (a client or a child of one).
  unsigned long Focus();
  // The window it is transient for, 0 for none.
  unsigned long TransientFor(unsigned long Window);
  bool Listed(unsigned long Window);
  // The window manager's frame of a window, on the screen.
  XRect Frame(unsigned long Window);

  // What a title bar's close button, its minimise button and a task list's
  // click ask of the window manager.
  void Close(unsigned long Window);
  void Minimise(unsigned long Window);
  void Activate(unsigned long Window);
  // Its maximise button, and a move of its frame by the title bar.
  void Maximise(unsigned long Window, bool On);
  void MoveResize(unsigned long Window, const XRect& To);

 private:
  void Pump();
  unsigned long Intern(const char* Name);
  // Whether the window manager's state list of the window holds State.
  bool HasState(unsigned long Window, const char* State);

  void* display_ = nullptr;
  void* xtst_ = nullptr;
  bool ok_ = false;
  unsigned long root_ = 0;
  unsigned long stackingAtom_ = 0;
  long changes_ = 0;
};

}  // namespace desktopcheck
