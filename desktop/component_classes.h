// Makes every component class the program's windows are built of known to
// the component reader by class name: the toolkit's, the extended and
// support components', the grid's, and the program's own windows. One call
// for everyone that reads stored layouts, so no reader misses a library.
#pragma once

namespace desktop {

// Registers them all; calling again is harmless.
void RegisterComponentClasses();

}  // namespace desktop
