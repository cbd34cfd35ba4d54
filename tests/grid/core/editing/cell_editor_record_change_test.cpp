// The cell editor's open list (pick list, calendar, calculator) offers what
// it made from the record it opened on. When the dataset moves to another
// record while it is open, the user's accept must not land in that record.
#include <gtest/gtest.h>

#include <string>

#include "components/extended/data/ext_memory_data.h"
#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/editing/db_grid_inplace_edit.h"
#include "grid/foundation/inplace_edit.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/format_settings.h"
#include "platform/runtime/rtl_string.h"
#include "platform/ui/core/keys.h"
#include "tests/grid/core/grid_on_form.h"

namespace cell_editor_record_change {

using namespace grid;

struct CellEditorRecordChange : gridtest::ShownGrid {
  ext::TExtMemoryData ds{nullptr};
  db::TDataSource src{nullptr};
  rtl::TFormatSettings saved = rtl::FormatSettings();

  void Prepare() override {
    rtl::FormatSettings() = rtl::TFormatSettings::Invariant();
    ds.FieldDefs().Add(u"S", db::ftString, 20);
    ds.FieldDefs().Add(u"D", db::ftDate);
    ds.FieldDefs().Add(u"N", db::ftFloat);
    ds.Open();
    const char16_t* names[] = {u"one", u"two"};
    for (int i = 0; i < 2; ++i) {
      ds.Append();
      ds.FieldByName(u"S")->SetAsString(names[i]);
      ds.FieldByName(u"D")->SetAsDateTime(rtl::EncodeDate(2020 + i, 5, 6));
      ds.FieldByName(u"N")->SetAsFloat(i + 1);
      ds.Post();
    }
    ds.First();
    src.SetDataSet(&ds);
    for (const char16_t* name : {u"S", u"D", u"N"}) {
      TColumnEx* c = grid->Columns()->Add();
      c->SetFieldName(name);
      c->SetWidth(90);
    }
    grid->Columns()->ColumnAt(0)->PickList()->SetText(u"Apple\nBanana");
    grid->Columns()->ColumnAt(2)->SetButtonStyle(cbsDropDown);
    grid->SetDataSource(&src);
  }
  void TearDown() override {
    if (grid->InplaceEditor()) grid->SetEditorMode(false);
    ds.Cancel();
    ShownGrid::TearDown();
    rtl::FormatSettings() = saved;
  }
  std::string Records(const char16_t* Field) {
    if (ds.State() != db::dsBrowse) ds.Post();
    std::string out;
    ds.First();
    while (!ds.Eof()) {
      if (!out.empty()) out += ",";
      out += rtl::StringToUtf8(ds.FieldByName(Field)->AsString());
      ds.Next();
    }
    return out;
  }
};

TEST_F(CellEditorRecordChange, AMovedRecordNeverTakesTheListsChoice) {
  struct Case {
    int col;
    const char16_t* field;
    const char16_t* keys;  // typed into the open list
  };
  const Case cases[] = {
      {0, u"S", nullptr},  // pick list: Down picks
      {1, u"D", nullptr},  // calendar: Right picks the next day
      {2, u"N", u"C77"},   // calculator
  };
  for (const Case& c : cases)
    for (const bool cancelInsert : {false, true}) {
      SCOPED_TRACE(rtl::StringToUtf8(c.field) + (cancelInsert ? " / insert cancelled" : " / moved"));
      const std::string before = Records(c.field);
      ds.First();
      // Cancelled, the new record gives way to the last one.
      if (cancelInsert) ds.Append();
      grid->SetFocus();
      h.ProcessEvents();
      grid->SetCol(grid->DataColToGridCol(c.col));
      grid->SetEditorMode(true);
      h.ProcessEvents();
      auto* e = dynamic_cast<TDBGridInplaceEdit*>(grid->InplaceEditor());
      ASSERT_NE(e, nullptr);
      h.Key(e, ui::VK_DOWN, {ui::ssAlt});
      ASSERT_TRUE(e->ListVisible());
      if (c.keys)
        h.Type(e, c.keys);
      else
        h.Key(e, c.col == 0 ? ui::VK_DOWN : ui::VK_RIGHT);
      h.ProcessEvents();
      // A timer, a port event or another view moves the record.
      if (cancelInsert)
        ds.Cancel();
      else
        ds.Next();
      h.ProcessEvents();
      ASSERT_EQ(ds.RecNo(), 2);
      auto* now = dynamic_cast<TDBGridInplaceEdit*>(grid->InplaceEditor());
      EXPECT_FALSE(now && now->ListVisible());
      if (now && now->ListVisible()) h.Key(now, ui::VK_RETURN);
      h.ProcessEvents();
      grid->SetEditorMode(false);
      EXPECT_EQ(Records(c.field), before);
    }
}

// A value written into the edited field by code (a timer, a port event)
// shows in the open editor with nothing selected, so the user's next key
// adds to it instead of replacing a value he never saw; a change to
// another field leaves the editor alone.
TEST_F(CellEditorRecordChange, AValueWrittenFromElsewhereShowsInTheEditorUnselected) {
  grid->SetFocus();
  h.ProcessEvents();
  grid->SetCol(grid->DataColToGridCol(0));
  grid->SetEditorMode(true);
  h.ProcessEvents();
  TInplaceEdit* e = grid->InplaceEditor();
  ASSERT_NE(e, nullptr);
  e->SelectAll();
  ds.Edit();
  ds.FieldByName(u"N")->SetAsFloat(9);
  h.ProcessEvents();
  EXPECT_EQ(e->Text(), u"one");
  EXPECT_EQ(e->SelLength(), 3);
  ds.FieldByName(u"S")->SetAsString(u"uno!");
  h.ProcessEvents();
  ASSERT_EQ(grid->InplaceEditor(), e);
  EXPECT_EQ(e->Text(), u"uno!");
  EXPECT_EQ(e->SelLength(), 0);
  EXPECT_EQ(e->SelStart(), 4);
  h.Type(e, u"x");
  EXPECT_EQ(e->Text(), u"uno!x");
}

}  // namespace cell_editor_record_change
