#include "platform/ui/core/complete_key_press.h"

#include <utility>

#include "platform/classes/scoped_change.h"
#include "platform/ui/core/application.h"
#include "platform/ui/core/controls.h"

namespace ui {

namespace {
bool IsFirstHalf(char16_t C) { return C >= 0xD800 && C <= 0xDBFF; }
bool IsSecondHalf(char16_t C) { return C >= 0xDC00 && C <= 0xDFFF; }

// The second half waiting for Control next, or 0.
char16_t QueuedSecondHalf(const TWinControl* Control, std::uint32_t Msg) {
  TMessage next{};
  if (!PeekQueuedMessage(Control, Msg, Msg, &next)) return 0;
  const auto ch = static_cast<char16_t>(next.WParam);
  return IsSecondHalf(ch) ? ch : 0;
}
}  // namespace

void TCompleteKeyPress::Dispatch(TWinControl* Control, TMessage& Message,
                                 const std::function<void(TMessage&)>& Handle) {
  const auto ch = static_cast<char16_t>(Message.WParam);
  const char16_t lead = std::exchange(leadPassed_, 0);
  char16_t second = 0;
  String whole(1, ch);
  if (IsFirstHalf(ch)) {
    second = QueuedSecondHalf(Control, Message.Msg);
    if (second == 0) {
      Message.Result = 0;
      return;
    }
    whole.push_back(second);
  } else if (IsSecondHalf(ch)) {
    if (lead == 0) {
      Message.Result = 0;
      return;
    }
    whole.insert(whole.begin(), lead);
  }
  const TLifeMark alive = Control->LifeMark();
  {
    const String before = std::exchange(text_, whole);
    // A raising handler leaves no character behind either.
    TScopeExit restore([this, &alive, &before] {
      if (*alive) text_ = before;
    });
    Handle(Message);
  }
  if (!*alive) return;
  if (second == 0 || QueuedSecondHalf(Control, Message.Msg) != second) return;
  if (Message.WParam == 0)
    RemoveQueuedMessage(Control, Message.Msg, Message.Msg);
  else
    leadPassed_ = ch;
}

}  // namespace ui
