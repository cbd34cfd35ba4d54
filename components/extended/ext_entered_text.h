// Text that reaches a numeric editor other than by its keys (a paste, an
// input-method commit): what a Chinese keyboard sends for digits and dots
// is read as the characters they stand for.
#pragma once

#include "platform/runtime/rtl_string.h"

namespace ext {

using rtl::String;

// A full-width digit, sign or dot, or the ideographic full stop, as its
// plain form; any other character as it is.
char16_t NarrowNumberChar(char16_t Ch);

// Every character narrowed, and blanks (the ideographic space too) trimmed
// from both ends.
String NarrowNumberText(const String& Text);

}  // namespace ext
