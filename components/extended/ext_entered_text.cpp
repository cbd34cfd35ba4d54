#include "components/extended/ext_entered_text.h"

namespace ext {

char16_t NarrowNumberChar(char16_t Ch) {
  if (Ch >= 0xFF10 && Ch <= 0xFF19) return static_cast<char16_t>(u'0' + (Ch - 0xFF10));
  switch (Ch) {
    case 0xFF0B:
      return u'+';
    case 0xFF0D:
      return u'-';
    case 0xFF0E:  // full-width full stop
    case 0x3002:  // ideographic full stop
      return u'.';
    default:
      return Ch;
  }
}

String NarrowNumberText(const String& Text) {
  auto blank = [](char16_t c) { return c <= u' ' || c == 0x3000 || c == 0x00A0; };
  std::size_t b = 0, e = Text.size();
  while (b < e && blank(Text[b])) ++b;
  while (e > b && blank(Text[e - 1])) --e;
  String out;
  out.reserve(e - b);
  for (std::size_t i = b; i < e; ++i) out += NarrowNumberChar(Text[i]);
  return out;
}

}  // namespace ext
