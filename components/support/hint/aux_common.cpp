#include "components/support/hint/aux_common.h"

#include <memory>

namespace aux {
namespace {
std::unique_ptr<TAuxCommonModule> g_common;
}

const TAuxCommonModule* Aux_Common() { return g_common.get(); }

void Aux_Common_Startup() {
  auto m = std::make_unique<TAuxCommonModule>();
  m->Numerals.Digits = {u"零", u"壹", u"贰", u"叁", u"肆", u"伍", u"陆", u"柒", u"捌", u"玖"};
  m->Numerals.Places = {u"", u"拾", u"佰", u"仟"};
  m->Numerals.Groups = {u"元", u"万", u"亿"};
  // There is no application window with an extended style here, and no
  // layered-window call: both stay empty, as on a platform without them.
  m->AppExStyle = 0;
  m->SetLayeredWindowAttributes = nullptr;
  g_common = std::move(m);
}

void Aux_Common_Shutdown() { g_common.reset(); }

}  // namespace aux
