// Makes the window layer's controls, forms, menus, actions and dialogs known to the component reader by class
// name, so stored layouts can name them. The library is static: its classes are registered by this call, not
// by start-up code the linker may drop.
#pragma once

namespace ui {

// Registers every component class of the library; calling again is harmless.
void RegisterUiClasses();

}  // namespace ui
