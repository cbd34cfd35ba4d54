#include "components/support/hint/aux_component_classes.h"

#include "components/support/hint/aux_hint.h"
#include "platform/classes/component_stream.h"

namespace aux {

void RegisterHintClasses() {
  ui::RegisterComponentClass<TAuxHint>();
  ui::RegisterComponentClass<TAuxHintWindow>();
}

}  // namespace aux
