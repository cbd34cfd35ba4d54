// Whether a byte sequence ends inside a character of a code page: a reader
// that takes one character at a time asks it before it takes another byte.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/runtime/codepage.h"

namespace rtl {

// True when the bytes are sound up to a last character that is cut short,
// so that more bytes could still complete it (a lead byte alone, half a
// UTF-16 unit); false for complete text and for a sequence that is wrong.
bool EndsInPartialCharacter(std::string_view bytes, std::uint32_t codePage = CP_ACP);

}  // namespace rtl
