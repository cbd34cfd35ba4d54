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

}  // namespace fuzz
