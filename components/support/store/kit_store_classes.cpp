#include "components/support/store/kit_store_classes.h"

#include "components/support/store/kit_property_store.h"
#include "components/support/store/kit_reg_ini_file.h"
#include "platform/classes/component_stream.h"

namespace kit {

void RegisterStoreClasses() {
  ui::RegisterComponentClass<TKitPropertyStore>();
  ui::RegisterComponentClass<TKitRegIniFile>();
}

}  // namespace kit
