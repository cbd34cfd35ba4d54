// The program's message table and its registration with the
// language-resource registry.
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <vector>

#include "components/extended/core/core_sys_info.h"
#include "components/support/hint/aux_lang_mgr.h"
#include "tests/desktop/desktop_fixture.h"
#include "desktop/program.h"
#include "desktop/program_messages.h"
#include "desktop/rs_form.h"
#include "grid/editor_support/button_faces.h"
#include "grid/foundation/grid_drag_windows.h"
#include "grid/foundation/storage_interceptors.h"
#include "platform/ui/widgets/forms.h"

namespace desktoptest {
namespace {

using namespace desktop;

using ResourceStringTest = ProgramTest;

// Each registered name must lead to its own text: the table below pairs
// the names with the texts a user reads, so a name registered with another
// entry's record, a text changed or an entry left out or added shows here.
TEST_F(ResourceStringTest, StartUpRegistersTheTwentyFiveTextsInOrder) {
  StartProgram();
  struct Expected {
    const char16_t* name;
    const char16_t* text;
  };
  const Expected expected[] = {
      {u"rsTip", u"提示"},
      {u"rsStop", u"停止"},
      {u"rsPause", u"暂停"},
      {u"rsReRun", u"恢复运行"},
      {u"rsStart", u"开始运行"},
      {u"rsDelAction", u"确定删除选择的动作？"},
      {u"rsNewProject", u"打开新方案将关闭当前方案，如果没有保存当前方案会丢失，确认继续？"},
      {u"rsNoDevice", u"没有发现设备"},
      {u"rsAutoProject", u"自动生成方案将关闭当前方案,如果没有保存当前方案会丢失，确认继续？"},
      {u"rsAdjustDone", u" 坐标调整完成"},
      {u"rsAbsStart", u" 开始绝对定位"},
      {u"rsAbsDone", u" 绝对定位结束"},
      {u"rsDelayStart", u" 开始延时"},
      {u"rsDelayDone", u" 延时结束"},
      {u"rsCycleDone", u" 完成循环 "},
      {u"rsRunDone", u"方案执行完成 "},
      {u"rsAcc", u"加速度"},
      {u"rsDec", u"减速度"},
      {u"rsMaxV", u"最大速度"},
      {u"rsSafeV", u"安全速度"},
      {u"rsConstPos", u"快捷定位"},
      {u"rsAxis", u"轴"},
      {u"rsConfig", u"参数配置"},
      {u"rsLimit", u"限位"},
      {u"rsOverSafe", u"速度值超过安全限制"},
  };
  const aux::TAuxResourceStringList* list = aux::Res_String_List();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->size(), std::size(expected));
  std::set<const void*> records;
  for (size_t i = 0; i < std::size(expected); ++i) {
    const auto& item = (*list)[i];
    EXPECT_EQ(item->StringName(), expected[i].name) << i;
    const auto* rec = static_cast<const TResStringRec*>(item->StringRecAddr());
    ASSERT_NE(rec, nullptr) << i;
    EXPECT_EQ(LoadResString(*rec), expected[i].text) << rtl::StringToUtf8(expected[i].name);
    EXPECT_TRUE(item->DstStr().empty());
    records.insert(rec);
  }
  EXPECT_EQ(records.size(), std::size(expected)) << "a record registered twice";
  // The log-only texts stay out of the registry.
  for (const TResStringRec* logOnly : {&rsRelStart, &rsRelDone, &rsZeroDone})
    EXPECT_EQ(records.count(logOnly), 0u);
  EXPECT_FALSE(rsFrm->Visible());
  EXPECT_EQ(rsFrm->Caption(), u"rsFrm");
}

TEST_F(ResourceStringTest, RegistryIgnoresNullAndKeepsDuplicates) {
  aux::Add_Res_String_Item(nullptr, u"rsNothing");
  ASSERT_EQ(aux::Res_String_List()->size(), 0u);
  aux::Add_Res_String_Item(&rsTip, u"rsTip");
  aux::Add_Res_String_Item(&rsTip, u"rsTip");
  ASSERT_EQ(aux::Res_String_List()->size(), 2u);
  EXPECT_EQ((*aux::Res_String_List())[1]->StringRecAddr(), &rsTip);

  // Shut-down frees the registry; registering then changes nothing.
  Stop_Modules();
  EXPECT_EQ(aux::Res_String_List(), nullptr);
  aux::Add_Res_String_Item(&rsTip, u"rsTip");
  EXPECT_EQ(aux::Res_String_List(), nullptr);
  Start_Modules();
  EXPECT_EQ(aux::Res_String_List()->size(), 0u);
}

TEST_F(ResourceStringTest, BlanksOfTheTextsSeparateAxisNamesAndNumbers) {
  EXPECT_EQ(u"第2轴" + LoadResString(rsCycleDone) + rtl::IntToStr(10), u"第2轴 完成循环 10");
  EXPECT_EQ(LoadResString(rsRunDone) + rtl::IntToStr(3), u"方案执行完成 3");
  EXPECT_EQ(u"第1轴" + LoadResString(rsAbsStart), u"第1轴 开始绝对定位");
}

// The program's module start-up prepares the grid editor tools, and the
// shut-down frees them and the grid's shared windows before the
// application goes.
TEST_F(ResourceStringTest, ModulesStartAndStopTheGridTools) {
  StartProgram();
  ASSERT_NE(grid::GlobalButtonBitmapCache, nullptr);
  EXPECT_GT(grid::FlatButtonWidth, 0);
  EXPECT_GT(grid::CheckBoxWidth, 0);
  ASSERT_NE(grid::SharedGridMoveLine(), nullptr);
  Stop_Modules();
  EXPECT_EQ(grid::GlobalButtonBitmapCache, nullptr);
  EXPECT_EQ(grid::ExistingGridMoveLine(), nullptr);
  Start_Modules();
  EXPECT_NE(grid::GlobalButtonBitmapCache, nullptr);
}

// The facts about the running system are read by the module start-up,
// before the program makes its first window.
TEST_F(ResourceStringTest, ModulesCollectTheSystemFactsBeforeAnyWindow) {
  EXPECT_TRUE(ext::SystemFactsCollected());
  EXPECT_GT(ext::SystemFacts().SysProcessorCount, 0u);
  EXPECT_GT(ext::SystemFacts().SysPageSize, 0u);
}

// Start-up registers the form's storage interceptor, once, and shut-down
// takes it out again.
TEST_F(ResourceStringTest, ModulesRegisterTheFormStorageInterceptor) {
  StartProgram();
  auto formEntries = [] {
    int n = 0;
    for (const grid::TInterceptorEntry& e : grid::RegisteredInterceptors())
      if (e.Target == &ui::TCustomForm::StaticClassInfo() &&
          *e.Interceptor.Type == typeid(grid::TFormStoragePropertyInterceptor))
        ++n;
    return n;
  };
  EXPECT_EQ(formEntries(), 1);
  Stop_Modules();
  EXPECT_EQ(formEntries(), 0);
  Start_Modules();
  EXPECT_EQ(formEntries(), 1);
}

}  // namespace
}  // namespace desktoptest
