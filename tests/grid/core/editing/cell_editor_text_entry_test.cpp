// What the user puts into the data grid's cell editor is what the record
// stores: a paste through the column's mask, Chinese text within a field of
// bytes, and text committed by an input method.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include "components/extended/data/ext_memory_data.h"
#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/editing/db_grid_inplace_edit.h"
#include "platform/ui/core/clipboard.h"
#include "platform/ui/core/keys.h"
#include "platform/ui/widgets/edits.h"
#include "platform/ui/widgets/mask_edit.h"
#include "tests/grid/core/grid_on_form.h"
#include "tests/platform/ui/user_input.h"

namespace {

using namespace grid;
using ui::String;

// Columns: P (a phone-like number with a mask), C (6 bytes of text),
// W (4 UTF-16 units of text), I (a whole number), F (a float). Two records,
// so Down posts the first.
struct CellTextEntryTest : gridtest::ShownGrid {
  ext::TExtMemoryData ds{nullptr};
  db::TDataSource src{nullptr};
  int beeps = 0;

  void Prepare() override {
    ui::SetBeepHook([this] { ++beeps; });
    ds.FieldDefs().Add(u"P", db::ftString, 20);
    ds.FieldDefs().Add(u"C", db::ftString, 6);
    ds.FieldDefs().Add(u"W", db::ftWideString, 4);
    ds.FieldDefs().Add(u"I", db::ftInteger);
    ds.FieldDefs().Add(u"F", db::ftFloat);
    ds.Open();
    ds.FieldByName(u"P")->SetEditMask(u"!999-999;1;_");
    for (const char16_t* phone : {u"123-456", u"555-666"}) {
      ds.Append();
      ds.FieldByName(u"P")->SetAsString(phone);
      ds.FieldByName(u"C")->SetAsString(u"old");
      ds.FieldByName(u"I")->SetAsInteger(1);
      ds.FieldByName(u"F")->SetAsFloat(0.5);
      ds.Post();
    }
    ds.First();
    src.SetDataSet(&ds);
    for (const char16_t* name : {u"P", u"C", u"W", u"I", u"F"}) {
      TColumnEx* c = grid->Columns()->Add();
      c->SetFieldName(name);
      c->SetWidth(80);
    }
    grid->SetDataSource(&src);
  }
  void TearDown() override {
    ui::SetBeepHook(nullptr);
    if (grid->InplaceEditor()) grid->SetEditorMode(false);
    ds.Cancel();
    ShownGrid::TearDown();
  }
  // The cell editor opened with F2 in a column of the first record.
  TDBGridInplaceEdit* OpenWithF2(int DataCol) {
    ds.First();
    grid->SetFocus();
    h.ProcessEvents();
    grid->SetCol(grid->DataColToGridCol(DataCol));
    h.Key(grid, ui::VK_F2);
    h.ProcessEvents();
    auto* editor = dynamic_cast<TDBGridInplaceEdit*>(grid->InplaceEditor());
    EXPECT_TRUE(editor && editor->Visible());
    return editor;
  }
  // Down: the grid stores the edit and moves to the second record.
  String StoredAfterDown(TDBGridInplaceEdit* Editor, const char16_t* Field) {
    h.Key(Editor, ui::VK_DOWN);
    h.ProcessEvents();
    EXPECT_EQ(ds.RecNo(), 2);
    ds.First();
    return ds.FieldByName(Field)->AsString();
  }
};

// A number in a float cell is the number stored, however it comes: typed
// key by key with its exponent, committed by an input method, pasted.
// Chinese text is no number: refused, the stored value stays.
// Down from an open cell editor goes to the next record with the keyboard
// still in the grid: the editor hides behind the move, but the grid is not
// left, so its exit handler does not run (one there may free the grid in the
// middle of its move).
TEST_F(CellTextEntryTest, MovingOnFromTheCellEditorLeavesTheGridNot) {
  auto* other = new ui::TEdit(form);
  other->SetParent(form);
  other->SetBounds(310, 10, 80, 21);
  TDBGridInplaceEdit* e = OpenWithF2(1);
  ASSERT_TRUE(e);
  int exits = 0;
  grid->OnExit = [&](ui::TObject*) { ++exits; };
  e->SelectAll();
  h.Enter(e, uitest::Harness::Entry::kTyped, u"new");
  EXPECT_EQ(StoredAfterDown(e, u"C"), u"new");
  EXPECT_EQ(exits, 0);
  ui::TWinControl* focused = uitest::FocusedControl();
  EXPECT_TRUE(focused == grid || focused == grid->InplaceEditor());
}

TEST_F(CellTextEntryTest, AFloatCellStoresTheNumberAsEntered) {
  using enum uitest::Harness::Entry;
  struct Case {
    const char* name;
    uitest::Harness::Entry way;
    const char16_t* text;
    const char16_t* stored;
  } cases[] = {
      {"typed", kTyped, u"1.2E5", u"120000"},
      {"committed", kCommitted, u"2.5e3", u"2500"},
      {"pasted", kPasted, u"1e-2", u"0.01"},
      {"typed Chinese", kTyped, u"一点五", u"0.5"},
      {"committed Chinese", kCommitted, u"一点五", u"0.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDBGridInplaceEdit* e = OpenWithF2(4);
    ASSERT_TRUE(e);
    e->SelectAll();
    h.Enter(e, c.way, c.text);
    h.ProcessEvents();
    EXPECT_EQ(StoredAfterDown(e, u"F"), c.stored);
    ds.Edit();
    ds.FieldByName(u"F")->SetAsFloat(0.5);
    ds.Post();
  }
}

TEST_F(CellTextEntryTest, PasteGoesThroughTheColumnsMask) {
  struct Case {
    const char* name;
    int selStart, selLength;
    const char16_t* pasted;
    const char16_t* stored;
  };
  for (const Case& c : {Case{"two digits at the start", 0, 0, u"77", u"773-456"},
                        Case{"a whole number over all", 0, 7, u"987-654", u"987-654"},
                        Case{"letters dropped, literal skipped", 4, 0, u"x9-y", u"123-956"}}) {
    SCOPED_TRACE(c.name);
    TDBGridInplaceEdit* e = OpenWithF2(0);
    ASSERT_TRUE(e);
    e->SetSelStart(c.selStart);
    e->SetSelLength(c.selLength);
    ui::Clipboard()->SetAsText(c.pasted);
    h.Key(e, 'V', {ui::ssCtrl});
    EXPECT_EQ(e->EditText(), c.stored) << "as shown";
    EXPECT_EQ(StoredAfterDown(e, u"P"), c.stored);
    ds.Edit();
    ds.FieldByName(u"P")->SetAsString(u"123-456");
    ds.Post();
  }
}

// A number cell takes a pasted text only when leaving out what the field
// refuses changes nothing but blanks and digit grouping; otherwise the
// paste is refused with a beep and the record keeps its value.
TEST_F(CellTextEntryTest, APasteTheNumberWouldNotSurviveIsRefused) {
  struct Case {
    const char* name;
    const char16_t* pasted;
    const char16_t* stored;  // the cell's old value "1" when refused
    int beeps;
  };
  for (const Case& c :
       {Case{"a decimal in a whole number", u"12.5", u"1", 1}, Case{"a fraction", u"1/4", u"1", 1},
        Case{"a word after it", u"12 pcs", u"1", 1}, Case{"a decimal comma", u"12,5", u"1", 1},
        Case{"blanks between digits", u"1 2", u"1", 1},
        Case{"blanks and grouping", u" 1,234 567 ", u"1234567", 0}, Case{"a sign", u"-7", u"-7", 0}}) {
    SCOPED_TRACE(c.name);
    TDBGridInplaceEdit* e = OpenWithF2(3);
    ASSERT_TRUE(e);
    e->SelectAll();
    beeps = 0;
    ui::Clipboard()->SetAsText(c.pasted);
    h.Key(e, 'V', {ui::ssCtrl});
    EXPECT_EQ(e->Text(), c.stored) << "as shown";
    EXPECT_EQ(beeps, c.beeps);
    EXPECT_EQ(StoredAfterDown(e, u"I"), c.stored);
    ds.Edit();
    ds.FieldByName(u"I")->SetAsInteger(1);
    ds.Post();
  }
}

// Six bytes hold three Chinese characters: the editor takes no more than
// the field keeps, and says so with a beep instead of losing text later.
TEST_F(CellTextEntryTest, ABytesFieldTakesOnlyWhatFits) {
  struct Case {
    const char* name;
    int dataCol;
    bool paste;
    const char16_t* entered;
    const char16_t* stored;
    int beeps;
  };
  for (const Case& c : {Case{"typed", 1, false, u"中文中文中文", u"中文中", 3},
                        Case{"pasted", 1, true, u"中文中文中文", u"中文中", 1},
                        Case{"typed latin", 1, false, u"abcdefg", u"abcdef", 1},
                        Case{"wide field counts characters", 2, false, u"中文中文中", u"中文中文", 1}}) {
    SCOPED_TRACE(c.name);
    TDBGridInplaceEdit* e = OpenWithF2(c.dataCol);
    ASSERT_TRUE(e);
    e->SelectAll();
    beeps = 0;
    if (c.paste) {
      ui::Clipboard()->SetAsText(c.entered);
      h.Key(e, 'V', {ui::ssCtrl});
    } else {
      h.Type(e, c.entered);
    }
    EXPECT_EQ(e->Text(), c.stored) << "as shown";
    EXPECT_EQ(beeps, c.beeps);
    EXPECT_EQ(StoredAfterDown(e, c.dataCol == 1 ? u"C" : u"W"), c.stored);
  }
}

// The system page (GBK) has no picture beyond 16 bits: the record would keep
// "?" for it, so the cell refuses it however it comes, with one beep.
TEST_F(CellTextEntryTest, ACharacterTheBytesFieldCannotHoldIsRefused) {
  enum How { typed, pasted, composed };
  for (How how : {typed, pasted, composed}) {
    SCOPED_TRACE(how);
    TDBGridInplaceEdit* e = OpenWithF2(1);
    ASSERT_TRUE(e);
    e->SelectAll();
    beeps = 0;
    const String text = u"a\U0001F600中";
    if (how == typed) {
      h.Type(e, text);
    } else if (how == pasted) {
      ui::Clipboard()->SetAsText(text);
      h.Key(e, 'V', {ui::ssCtrl});
    } else {
      QInputMethodEvent commit;
      commit.setCommitString(QString::fromStdU16String(text));
      QApplication::sendEvent(QApplication::focusWidget(), &commit);
    }
    EXPECT_EQ(e->Text(), u"a中") << "as shown";
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(StoredAfterDown(e, u"C"), u"a中");
  }
}

// A pick-list entry longer than the field's bytes: completing a typed or
// composed prefix offers no more than the field holds, and what is shown
// is what the record stores.
TEST_F(CellTextEntryTest, CompletionOffersNoMoreThanTheBytesFieldHolds) {
  grid->Columns()->ColumnAt(1)->PickList()->SetText(u"长长的选项\nabcdefgh");
  struct Case {
    const char* name;
    bool composed;
    const char16_t* entered;
    const char16_t* shown;
  };
  for (const Case& c : {Case{"composed", true, u"长长的", u"长长的"}, Case{"typed", false, u"长", u"长长的"},
                        Case{"latin", false, u"a", u"abcdef"}}) {
    SCOPED_TRACE(c.name);
    TDBGridInplaceEdit* e = OpenWithF2(1);
    ASSERT_TRUE(e);
    e->SelectAll();
    if (c.composed) {
      QInputMethodEvent commit;
      commit.setCommitString(QString::fromStdU16String(c.entered));
      QApplication::sendEvent(QApplication::focusWidget(), &commit);
      h.ProcessEvents();
    } else {
      h.Type(e, c.entered);
    }
    EXPECT_EQ(e->Text(), c.shown) << "as shown";
    EXPECT_EQ(StoredAfterDown(e, u"C"), c.shown);
  }
}

// Text an input method commits is typed text: the record enters edit state
// and stores it when the grid moves on.
TEST_F(CellTextEntryTest, InputMethodTextIsStored) {
  TDBGridInplaceEdit* e = OpenWithF2(1);
  ASSERT_TRUE(e);
  e->SelectAll();
  QWidget* at = QApplication::focusWidget();
  ASSERT_EQ(at, e->Widget());
  QInputMethodEvent preedit(QStringLiteral("zhongwen"), {});
  QApplication::sendEvent(at, &preedit);
  EXPECT_EQ(e->Text(), u"old") << "a composition is no text yet";
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("中文"));
  QApplication::sendEvent(at, &commit);
  h.ProcessEvents();
  EXPECT_EQ(e->Text(), u"中文");
  EXPECT_EQ(ds.State(), db::dsEdit);
  EXPECT_EQ(StoredAfterDown(e, u"C"), u"中文");
}

// The right-click menu's paste is a paste: within the field's bytes, the
// record put in edit state and the text stored when the grid moves on; and
// Ctrl+Z takes a paste back as it takes back typing.
TEST_F(CellTextEntryTest, MenuPasteAndUndoInAPlainCell) {
  struct Case {
    const char* name;
    bool byMenu;
    bool undo;
    const char16_t* stored;
  };
  for (const Case& c :
       {Case{"menu paste", true, false, u"中文中"}, Case{"menu paste undone", true, true, u"old"},
        Case{"key paste undone", false, true, u"old"}}) {
    SCOPED_TRACE(c.name);
    TDBGridInplaceEdit* e = OpenWithF2(1);
    ASSERT_TRUE(e);
    e->SelectAll();
    ui::Clipboard()->SetAsText(u"中文中文中文");
    if (c.byMenu) {
      QWidget* w = e->Widget();
      QContextMenuEvent press(QContextMenuEvent::Mouse, QPoint(4, 4), w->mapToGlobal(QPoint(4, 4)));
      QApplication::sendEvent(w, &press);
      h.ProcessEvents();
      QPointer<QMenu> menu = w->findChild<QMenu*>();
      ASSERT_TRUE(menu);
      QAction* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"));
      ASSERT_NE(paste, nullptr);
      paste->trigger();
      menu->close();
      h.ProcessEvents();
      delete menu;  // when closing left it
    } else {
      h.Key(e, 'V', {ui::ssCtrl});
    }
    EXPECT_EQ(e->Text(), u"中文中") << "as shown after the paste";
    if (c.undo) {
      h.Key(e, 'Z', {ui::ssCtrl});
      h.ProcessEvents();
      EXPECT_EQ(e->Text(), u"old") << "as shown after the undo";
    }
    EXPECT_EQ(StoredAfterDown(e, u"C"), c.stored);
    ds.Edit();
    ds.FieldByName(u"C")->SetAsString(u"old");
    ds.Post();
  }
}

}  // namespace
