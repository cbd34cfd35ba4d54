#include "components/extended/ext_component_classes.h"

#include "components/extended/ext_app_storage.h"
#include "components/extended/ext_app_storage_media.h"
#include "components/extended/ext_base_controls.h"
#include "components/extended/ext_base_mask.h"
#include "components/extended/ext_component.h"
#include "components/extended/ext_ip_address.h"
#include "components/extended/ext_spin.h"
#include "components/extended/ext_translate_string.h"
#include "platform/classes/component_stream.h"

namespace ext {

void RegisterExtendedClasses() {
  ui::RegisterComponentClass<TExtComponent>();
  ui::RegisterComponentClass<TExtTranslateString>();
  ui::RegisterComponentClass<TExtAppMemoryStorage>();
  ui::RegisterComponentClass<TExtBaseGraphicControl>();
  ui::RegisterComponentClass<TExtBaseCustomControl>();
  ui::RegisterComponentClass<TExtBaseCustomMaskEdit>();
  ui::RegisterComponentClass<TExtSpinButton>();
  ui::RegisterComponentClass<TExtUpDown>();
  ui::RegisterComponentClass<TExtCustomSpinEdit>();
  ui::RegisterComponentClass<TExtSpinEdit>();
  ui::RegisterComponentClass<TExtIPAddress>();
}

}  // namespace ext
