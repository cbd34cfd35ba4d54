// Input as the window system delivers it: key, character, composition,
// mouse and wheel events go to the widget a user's input would reach (the
// focused one for keys, the one under the pointer for the mouse), through
// Qt's own dispatch. Without Qt in its interface, so fuzz targets and tests
// of any folder drive controls the same way.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/core/controls.h"

namespace uitest {

// One key stroke: a virtual key with its modifiers, or (Key 0) a character
// typed without a key of its own.
struct Stroke {
  std::uint16_t Key = 0;
  ui::TShiftState Shift;
  char16_t Char = 0;
};

// The control whose window has the keyboard focus (its nearest control
// when the focus lies in a part of it), or null.
ui::TWinControl* FocusedControl();
// Whether the focus lies in Control or in a window inside it.
bool FocusWithin(ui::TWinControl* Control);

// A key pressed and released where the keyboard focus is (else on Fallback).
void PressKey(ui::TWinControl* Fallback, const Stroke& Key);
// Strokes posted to the queue together and then delivered in one go, as
// they arrive when the program was busy while the user typed.
void QueueStrokes(ui::TWinControl* Fallback, const std::vector<Stroke>& Strokes);
// Text an input method commits (Chinese, for example) where the focus is.
void CommitText(ui::TWinControl* Fallback, const ui::String& Text);

// Mouse input at a client point of Control, delivered to the window under
// that point.
void MousePress(ui::TControl* Control, ui::TPoint At, ui::TMouseButton Button, ui::TShiftState Shift);
void MouseRelease(ui::TControl* Control, ui::TPoint At, ui::TMouseButton Button, ui::TShiftState Shift);
void MouseMove(ui::TControl* Control, ui::TPoint At, ui::TShiftState Shift, bool LeftHeld);
void DoubleClick(ui::TControl* Control, ui::TPoint At);
// The left button as the window system reports it, at a client point of
// Control: to the top-level window under the pointer, and while the button
// is held to the window pressed, wherever the pointer goes (Qt hands those
// to the widget pressed).
void PointerPress(ui::TControl* Control, ui::TPoint At);
void PointerMove(ui::TControl* Control, ui::TPoint At);
void PointerRelease(ui::TControl* Control, ui::TPoint At);
void Wheel(ui::TControl* Control, ui::TPoint At, int Delta, ui::TShiftState Shift);

// Shows the form and makes it the active window.
void Activate(ui::TCustomForm* Form);
// Runs what the queue holds.
void ProcessEvents();
// The style paints what it would otherwise keep in the process's pixmap
// cache, whose keys outlive every widget painted.
void PaintWithoutPixmapCache();
// From now on a modal loop that runs longer than a moment is ended with
// mrCancel, as a user closing the window would (a form's own dialogs, which
// no hook answers).
void CloseModalFormsSoon();

}  // namespace uitest
