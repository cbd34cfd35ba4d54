// The whole character a character message belongs to. A character beyond
// 16 bits comes as two messages, its second half queued while the first is
// handled; the key handling looks at the whole character with either half,
// never at a half alone.
#pragma once

#include <functional>

#include "platform/classes/messages.h"
#include "platform/classes/ui_types.h"

namespace ui {

class TWinControl;

class TCompleteKeyPress {
 public:
  // Runs Handle for the character message with Text() the whole character.
  // A first half whose handling swallowed it (its WParam 0 afterwards)
  // takes its queued second half out too; one that went on lets the second
  // half come as the rest of it. A half without its other half is no
  // character: Handle does not run. Control owns this and may be freed by
  // Handle.
  void Dispatch(TWinControl* Control, TMessage& Message, const std::function<void(TMessage&)>& Handle);
  // The whole character while a character message is handled; else empty.
  const String& Text() const { return text_; }

 private:
  String text_;
  char16_t leadPassed_ = 0;
};

}  // namespace ui
