// Makes the socket library's components known to the component reader by
// class name, so stored layouts can name them. The libraries are static:
// their classes are registered by this call, not by start-up code the
// linker may drop.
#pragma once

namespace net {

// Registers every component class of the stack, client and proxy
// libraries that can be made on its own; calling again is harmless.
void RegisterNetClasses();

}  // namespace net
