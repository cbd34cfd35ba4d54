// Tables for writing amounts in Chinese capital numerals, and what the
// module notes of the platform at start-up for window transparency. They
// live from module start-up to shut-down; no operation of the program uses
// them.
#pragma once

#include <array>
#include <cstdint>

#include "platform/runtime/rtl_string.h"

namespace aux {

struct TAuxChineseNumerals {
  std::array<rtl::String, 10> Digits;  // 0 to 9
  std::array<rtl::String, 4> Places;   // ones, tens, hundreds, thousands
  std::array<rtl::String, 3> Groups;   // yuan, ten thousands, hundred millions
};

// The platform's layered-window attribute call: (window, colour key, alpha, flags).
using TSetLayeredWindowAttributes = bool (*)(void* Window, std::uint32_t Key, std::uint8_t Alpha,
                                             std::uint32_t Flags);

struct TAuxCommonModule {
  TAuxChineseNumerals Numerals;
  // The application window's extended style as it was at start-up.
  std::uint32_t AppExStyle = 0;
  // Empty when the platform has no such call.
  TSetLayeredWindowAttributes SetLayeredWindowAttributes = nullptr;
};

// nullptr outside start-up and shut-down.
const TAuxCommonModule* Aux_Common();

void Aux_Common_Startup();
void Aux_Common_Shutdown();

}  // namespace aux
