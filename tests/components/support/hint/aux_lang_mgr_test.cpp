// The module data of the hint library: what start-up makes and shut-down frees.
#include <gtest/gtest.h>

#include "components/support/hint/aux_common.h"
#include "components/support/hint/aux_consts.h"
#include "components/support/hint/aux_lang_mgr.h"

namespace {

TEST(AuxModules, StartUpMakesTheTextsAndTablesShutDownFreesThem) {
  aux::Res_String_Registry_Startup();
  ASSERT_NE(aux::Aux_Common(), nullptr);
  const aux::TAuxChineseNumerals& n = aux::Aux_Common()->Numerals;
  rtl::String digits;
  for (const rtl::String& d : n.Digits) digits += d;
  EXPECT_EQ(digits, u"零壹贰叁肆伍陆柒捌玖");
  EXPECT_EQ(n.Places, (std::array<rtl::String, 4>{u"", u"拾", u"佰", u"仟"}));
  EXPECT_EQ(n.Groups, (std::array<rtl::String, 3>{u"元", u"万", u"亿"}));
  // No layered-window call on this platform: left empty, not faked.
  EXPECT_EQ(aux::Aux_Common()->SetLayeredWindowAttributes, nullptr);
  ASSERT_NE(aux::Aux_Const_Texts(), nullptr);
  EXPECT_EQ(aux::Aux_Const_Texts()->SUnknowError, u"Unknow error");
  ASSERT_NE(aux::Res_String_List(), nullptr);

  aux::Res_String_Registry_Shutdown();
  EXPECT_EQ(aux::Aux_Common(), nullptr);
  EXPECT_EQ(aux::Aux_Const_Texts(), nullptr);
  EXPECT_EQ(aux::Res_String_List(), nullptr);
}

}  // namespace
