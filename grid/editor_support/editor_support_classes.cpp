#include "grid/editor_support/editor_support_classes.h"

#include "grid/editor_support/speed_button_ex.h"
#include "platform/classes/component_stream.h"

namespace grid {

void RegisterEditorSupportClasses() { ui::RegisterComponentClass<TSpeedButtonEx>(); }

}  // namespace grid
