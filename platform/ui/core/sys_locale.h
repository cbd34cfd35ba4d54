// Facts about the system's locale that controls decide their defaults by.
#pragma once

namespace ui {

// True when the locale's language is written with an input method (Chinese,
// Japanese, Korean): the Far-East systems.
bool SysLocaleFarEast();

}  // namespace ui
