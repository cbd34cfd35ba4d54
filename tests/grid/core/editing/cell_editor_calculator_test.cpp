// The cell editor's drop-down calculator worked from the keyboard: keys typed
// while it is open reach it, and its result becomes the cell's text.
#include <gtest/gtest.h>

#include "components/extended/data/ext_memory_data.h"
#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/editing/db_grid_inplace_edit.h"
#include "grid/core/grid_data_link_ex.h"
#include "grid/editors/calculator_ex.h"
#include "platform/runtime/format_settings.h"
#include "platform/ui/core/keys.h"
#include "tests/grid/core/grid_on_form.h"

namespace {

using namespace grid;
using ui::String;

struct CalculatorCell : gridtest::ShownGrid {
  ext::TExtMemoryData ds{nullptr};
  db::TDataSource src{nullptr};
  rtl::TFormatSettings saved = rtl::FormatSettings();

  void Prepare() override {
    rtl::FormatSettings().DecimalSeparator = u'.';
    ds.FieldDefs().Add(u"N", db::ftFloat);
    ds.Open();
    ds.Append();
    ds.FieldByName(u"N")->SetAsFloat(1.5);
    ds.Post();
    src.SetDataSet(&ds);
    TColumnEx* c = grid->Columns()->Add();
    c->SetFieldName(u"N");
    c->SetWidth(80);
    c->SetButtonStyle(cbsDropDown);
    grid->SetDataSource(&src);
  }
  void TearDown() override {
    if (grid->InplaceEditor()) grid->SetEditorMode(false);
    ds.Cancel();
    ShownGrid::TearDown();
    rtl::FormatSettings() = saved;
  }
  TDBGridInplaceEdit* OpenCalculator() {
    grid->SetFocus();
    h.ProcessEvents();
    grid->SetEditorMode(true);
    h.ProcessEvents();
    auto* e = dynamic_cast<TDBGridInplaceEdit*>(grid->InplaceEditor());
    if (!e) return nullptr;
    h.Key(e, ui::VK_DOWN, {ui::ssAlt});
    return e;
  }
  TCalculatorEx* Calculator(TDBGridInplaceEdit* e) {
    return dynamic_cast<TCalculatorEx*>(e->PopupCalculator());
  }
};

TEST_F(CalculatorCell, TypedKeysWorkTheCalculatorAndEnterAcceptsItsResult) {
  struct Case {
    const char16_t* typed;  // typed after Alt+Down, before the Enter that computes
    const char16_t* display;
    const char16_t* cell;  // after the second Enter, which accepts
  };
  const Case cases[] = {
      {u"*4", u"6", u"6"},
      {u"+2.25", u"3.75", u"3.75"},
      {u"-10", u"-8.5", u"-8.5"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(::testing::Message() << "case " << i);
    ds.Edit();
    ds.FieldByName(u"N")->SetAsFloat(1.5);
    ds.Post();
    TDBGridInplaceEdit* e = OpenCalculator();
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->ListVisible());
    ASSERT_EQ(e->ActiveList(), e->PopupCalculator());
    h.Type(e, c.typed);
    EXPECT_EQ(e->Text(), u"1.5");  // the keys went to the calculator, not the text
    h.Key(e, ui::VK_RETURN);
    EXPECT_EQ(Calculator(e)->DisplayText(), c.display);
    EXPECT_TRUE(e->ListVisible());
    h.Key(e, ui::VK_RETURN);
    EXPECT_FALSE(e->ListVisible());
    EXPECT_EQ(e->Text(), c.cell);
    EXPECT_EQ(grid->EditText(), c.cell);
    grid->SetEditorMode(false);
    ds.Cancel();
  }
}

TEST_F(CalculatorCell, EscapeClosesTheCalculatorWithoutTouchingTheCell) {
  TDBGridInplaceEdit* e = OpenCalculator();
  ASSERT_NE(e, nullptr);
  h.Type(e, u"9");
  h.Key(e, ui::VK_BACK);
  h.Type(e, u"7");
  EXPECT_EQ(Calculator(e)->DisplayText(), u"7");
  h.Key(e, ui::VK_ESCAPE);
  EXPECT_FALSE(e->ListVisible());
  EXPECT_EQ(e->Text(), u"1.5");
  EXPECT_EQ(ds.State(), db::dsBrowse);
  // The Escape ended only the calculator: the cell is still being edited.
  EXPECT_TRUE(grid->EditorMode());
}

}  // namespace
