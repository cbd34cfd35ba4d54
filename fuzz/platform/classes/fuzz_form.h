// What the targets that drive the program's component classes share: the
// application started offscreen with every component class registered, the
// dialogs a user would answer answered at once, and one shown form.
#pragma once

#include "platform/ui/widgets/forms.h"

namespace fuzz {

// Made on first use: the application, the hooks, the registered classes
// and the form, shown 320 x 200 px.
ui::TForm* ShownForm();

// Message boxes shown since the start (each answered Cancel).
int MessageBoxesShown();

// Forgets what the classes stored: the remembered dialog settings, the
// settings files and the registry. A dialog made in one input would
// otherwise start the next input from what the first one left.
void ForgetStoredSettings();

// The program's windows that its main window opens (connection, setup,
// run-all, auto-run, inputs, outputs), made at start-up before the main
// window can be clicked. Made for an input that uses the main window class
// and freed after it, so that its buttons meet what they meet in the program.
void MakeMainWindowCompanions();
void FreeMainWindowCompanions();

}  // namespace fuzz
