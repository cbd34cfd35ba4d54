// Makes the extended controls and components known to the component reader by class name, so
// stored layouts can name them. The library is static: its classes are
// registered by this call, not by start-up code the linker may drop.
#pragma once

namespace ext {

// Registers every component class of the library; calling again is harmless.
void RegisterExtendedClasses();

}  // namespace ext
