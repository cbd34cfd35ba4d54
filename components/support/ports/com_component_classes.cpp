#include "components/support/ports/com_component_classes.h"

#include "components/support/ports/com_combo_box.h"
#include "components/support/ports/com_port.h"
#include "components/support/ports/com_setup_form.h"
#include "platform/classes/component_stream.h"

namespace kit {

void RegisterPortClasses() {
  ui::RegisterComponentClass<TCustomComPort>();
  ui::RegisterComponentClass<TComComboBox>();
  ui::RegisterComponentClass<TComSetupFrm>();
}

}  // namespace kit
