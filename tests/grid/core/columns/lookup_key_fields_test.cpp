// A lookup column over a key of several fields writes the key whole or not
// at all: a key field that refuses its part leaves every key field as it
// was, whether the value came from the cell editor or from pasted text.
#include <gtest/gtest.h>

#include <string>

#include "components/extended/data/ext_memory_data.h"
#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/editing/db_grid_ex_clipboard.h"
#include "grid/core/editing/db_grid_inplace_edit.h"
#include "grid/transfer/db_grid_ex_imp_exp.h"
#include "platform/runtime/exceptions.h"
#include "platform/ui/core/clipboard.h"
#include "platform/ui/core/keys.h"
#include "tests/grid/core/grid_on_form.h"
#include "tests/grid/core/lookup_field.h"

namespace {

using namespace grid;

struct TwoFieldKey : gridtest::ShownGrid {
  ext::TExtMemoryData fruits{nullptr};
  ext::TExtMemoryData orders{nullptr};
  db::TDataSource src{nullptr};

  void Prepare() override {
    fruits.FieldDefs().Add(u"A", db::ftInteger);
    fruits.FieldDefs().Add(u"B", db::ftInteger);
    fruits.FieldDefs().Add(u"NAME", db::ftString, 20);
    fruits.Open();
    const char16_t* names[] = {u"Apple", u"Banana", u"Cherry"};
    for (int i = 0; i < 3; ++i) {
      fruits.Append();
      fruits.Fields(0)->SetAsInteger(i + 1);
      fruits.Fields(1)->SetAsInteger(10 * (i + 1));
      fruits.Fields(2)->SetAsString(names[i]);
      fruits.Post();
    }
    fruits.First();
    orders.FieldDefs().Add(u"K1", db::ftInteger);
    orders.FieldDefs().Add(u"K2", db::ftInteger);
    for (db::TFieldDef* d : orders.FieldDefList()) d->CreateField(&orders);
    gridtest::AddLookupField(orders, u"FRUIT", 20, fruits, u"K1;K2", u"A;B", u"NAME");
    orders.Open();
    for (int i = 0; i < 2; ++i) {
      orders.Append();
      orders.FieldByName(u"K1")->SetAsInteger(2);
      orders.FieldByName(u"K2")->SetAsInteger(20);
      orders.Post();
    }
    orders.First();
    src.SetDataSet(&orders);
    for (const char16_t* name : {u"K1", u"K2", u"FRUIT"}) grid->Columns()->Add()->SetFieldName(name);
    grid->SetDataSource(&src);
  }
  void TearDown() override {
    orders.FieldByName(u"K2")->OnValidate = nullptr;
    if (grid->InplaceEditor()) grid->SetEditorMode(false);
    orders.Cancel();
    grid->SetDataSource(nullptr);
    ShownGrid::TearDown();
  }

  void RefuseK2Of30() {
    orders.FieldByName(u"K2")->OnValidate = [](db::TField* f) {
      if (f->AsInteger() == 30) throw rtl::Exception(u"K2 refuses 30");
    };
  }

  // Types "c" (completed to Cherry) into the FRUIT cell and presses Down.
  TDBGridInplaceEdit* TypeCherryAndGoDown() {
    grid->SetFocus();
    h.ProcessEvents();
    grid->SetCol(grid->DataColToGridCol(2));
    grid->SetEditorMode(true);
    h.ProcessEvents();
    auto* e = dynamic_cast<TDBGridInplaceEdit*>(grid->InplaceEditor());
    if (!e) return nullptr;
    e->SelectAll();
    h.Type(e, u"c");
    h.Key(e, ui::VK_DOWN);
    h.ProcessEvents();
    return dynamic_cast<TDBGridInplaceEdit*>(grid->InplaceEditor());
  }

  std::string Record() {
    return "(" + std::to_string(orders.FieldByName(u"K1")->AsInteger()) + "," +
           std::to_string(orders.FieldByName(u"K2")->AsInteger()) + ")";
  }
  std::string Rows() {
    std::string s;
    auto bm = orders.GetBookmark();
    ui::TControlsDisabled off(&orders);
    orders.First();
    for (; !orders.Eof(); orders.Next()) s += Record();
    orders.GotoBookmark(bm);
    return s;
  }
};

TEST_F(TwoFieldKey, TypedNameWhoseSecondKeyIsRefusedLeavesTheWholeKey) {
  RefuseK2Of30();
  h.AnswerMessageBox(ui::mrOk);  // the field's error
  TDBGridInplaceEdit* e = TypeCherryAndGoDown();
  ASSERT_TRUE(e);
  EXPECT_EQ(h.TakeMessageBoxes().size(), 1u);
  EXPECT_EQ(Record(), "(2,20)");
  // Escape drops the typed name; moving on then stores nothing new.
  h.Key(e, ui::VK_ESCAPE);
  h.ProcessEvents();
  h.Key(e->Visible() ? static_cast<ui::TWinControl*>(e) : grid, ui::VK_DOWN);
  h.ProcessEvents();
  h.TakeMessageBoxes();
  EXPECT_EQ(Rows(), "(2,20)(2,20)");
}

TEST_F(TwoFieldKey, TypedNameWhoseKeyIsAcceptedIsStoredWhole) {
  ASSERT_TRUE(TypeCherryAndGoDown());
  EXPECT_TRUE(h.TakeMessageBoxes().empty());
  EXPECT_EQ(Rows(), "(3,30)(2,20)");
}

// Pasted as text the name is looked up; pasted as typed grid data the key
// comes as its entries. Either way a refused part, or a key with too few
// entries, leaves every key field as it was.
TEST_F(TwoFieldKey, PastedKeyIsWrittenWholeOrNotAtAll) {
  InitDBGridExImpExp();
  grid->SetEditActions(TDBGridExEditActions{geaPasteEx});
  auto typed = [](const std::u16string& keys) {
    std::string s = "VCLDBIF" + std::string("\1\1\0\0\0\1\0\7", 8);
    const auto n = static_cast<std::uint32_t>(2 * keys.size());
    s += std::string{char(n), char(n >> 8), char(n >> 16), char(n >> 24)};
    for (char16_t c : keys) s += std::string{char(c & 0xFF), char(c >> 8)};
    return s + std::string(1, '\0');
  };
  struct Case {
    const char* name;
    std::string typed;  // empty: the text "Cherry"
    bool refuse;
    bool asks;  // the error question
    const char* rows;
  };
  const Case cases[] = {
      {"text, refused", "", true, true, "(2,20)(2,20)"},
      {"text, accepted", "", false, false, "(3,30)(2,20)"},
      {"typed, refused", typed(u"3,30"), true, true, "(2,20)(2,20)"},
      {"typed, accepted", typed(u"3,30"), false, false, "(3,30)(2,20)"},
      {"typed, too few entries", typed(u"3"), false, true, "(2,20)(2,20)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.refuse) RefuseK2Of30();
    orders.First();
    orders.Edit();
    orders.FieldByName(u"K1")->SetAsInteger(2);
    orders.FieldByName(u"K2")->SetAsInteger(20);
    orders.Post();
    grid->SetSelectedIndex(2);
    grid->SetFocus();
    h.ProcessEvents();
    if (c.typed.empty())
      ui::Clipboard()->SetAsText(u"Cherry");
    else
      ui::Clipboard()->SetBuffer(ClipboardFormatVCLDBIF(), c.typed.data(), c.typed.size());
    if (c.asks) h.AnswerMessageBox(ui::mrYes);  // ignore the error and go on
    h.Key(grid, 'V', {ui::ssCtrl});
    h.ProcessEvents();
    EXPECT_EQ(h.TakeMessageBoxes().size(), c.asks ? 1u : 0u);
    orders.FieldByName(u"K2")->OnValidate = nullptr;
    if (orders.State() != db::dsBrowse) orders.Post();
    EXPECT_EQ(Rows(), c.rows);
  }
}

}  // namespace
