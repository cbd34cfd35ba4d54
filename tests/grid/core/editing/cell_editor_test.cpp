// The data grid's cell editor: edit styles and buttons, typing with
// completion, the drop-down keys, paste, multi-line cells and a picture of
// an open list.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QWidget>

#include "components/extended/data/ext_memory_data.h"
#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/editing/db_grid_inplace_edit.h"
#include "grid/core/grid_data_link_ex.h"
#include "grid/editor_support/button_faces.h"
#include "grid/foundation/inplace_edit.h"
#include "grid/editor_support/popup_listbox.h"
#include "platform/ui/core/actions.h"
#include "platform/ui/core/clipboard.h"
#include "platform/ui/core/keys.h"
#include "platform/ui/widgets/edits.h"
#include "tests/grid/core/grid_on_form.h"
#include "tests/platform/ui/user_input.h"

namespace {

using namespace grid;
using ui::String;

// Columns: N (float), S (string with a pick list), D (date), M (long text).
struct CellEditorTest : gridtest::ShownGrid {
  ext::TExtMemoryData ds{nullptr};
  db::TDataSource src{nullptr};

  void Prepare() override {
    ds.FieldDefs().Add(u"N", db::ftFloat);
    ds.FieldDefs().Add(u"S", db::ftString, 20);
    ds.FieldDefs().Add(u"D", db::ftDate);
    ds.FieldDefs().Add(u"M", db::ftString, 200);
    ds.Open();
    ds.Append();
    ds.FieldByName(u"N")->SetAsFloat(1.5);
    ds.FieldByName(u"S")->SetAsString(u"Banana");
    ds.FieldByName(u"M")->SetAsString(u"one two three four five six seven eight nine ten");
    ds.Post();
    src.SetDataSet(&ds);
    for (const char16_t* name : {u"N", u"S", u"D", u"M"}) {
      TColumnEx* c = grid->Columns()->Add();
      c->SetFieldName(name);
      c->SetWidth(60);
    }
    grid->SetDataSource(&src);
    Column(1)->PickList()->SetText(u"Apple\nBanana\nCherry");
  }
  void TearDown() override {
    if (grid->InplaceEditor()) grid->SetEditorMode(false);
    ds.Cancel();
    ShownGrid::TearDown();
  }
  TColumnEx* Column(int I) { return grid->Columns()->ColumnAt(I); }
  TDBGridInplaceEdit* Edit(int DataCol) {
    grid->SetFocus();
    h.ProcessEvents();
    grid->SetCol(grid->DataColToGridCol(DataCol));
    grid->SetEditorMode(true);
    h.ProcessEvents();
    auto* editor = dynamic_cast<TDBGridInplaceEdit*>(grid->InplaceEditor());
    EXPECT_NE(editor, nullptr);
    return editor;
  }
};

TEST_F(CellEditorTest, GridMakesTheCellEditorWithTheColumnsStyle) {
  TDBGridInplaceEdit* e = Edit(1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->EditStyle(), esPickList);
  EXPECT_EQ(e->Text(), u"Banana");
  EXPECT_EQ(e->ActiveList(), e->PickList());
  EXPECT_TRUE(e->EditButtonControls()[0].EditButtonControl->Visible());
  e = Edit(0);
  EXPECT_EQ(e->EditStyle(), esSimple);
  EXPECT_FALSE(e->EditButtonControls()[0].EditButtonControl->Visible());
}

TEST_F(CellEditorTest, DateColumnWithTheAlternativeButtonOpensTheCalendar) {
  Column(2)->SetButtonStyle(cbsAltDropDown);
  TDBGridInplaceEdit* e = Edit(2);
  EXPECT_EQ(e->EditStyle(), esAltCalendar);
  EXPECT_EQ(e->EditButtonControls()[0].EditButtonControl->Style(), ebsAltDropDownEx);
  h.Key(e, ui::VK_DOWN, {ui::ssAlt});
  EXPECT_TRUE(e->ListVisible());
  EXPECT_EQ(e->ActiveList(), e->PopupMonthCalendar());
  EXPECT_TRUE(e->PopupMonthCalendar()->Visible());
  EXPECT_TRUE(e->PopupMonthCalendar()->HandleAllocated() && e->PopupMonthCalendar()->Widget()->isVisible());
  h.Key(e, ui::VK_ESCAPE);
  EXPECT_FALSE(e->ListVisible());
}

// Before the base day of 30 December 1899 a date-time counts backwards and
// its time of day forwards: -1.25 is 29 December 1899 at 06:00. A day chosen
// in the calendar keeps the time of day on either side of the base day.
struct DateTimeCellEditor : gridtest::ShownGrid {
  ext::TExtMemoryData ds{nullptr};
  db::TDataSource src{nullptr};

  void Prepare() override {
    ds.FieldDefs().Add(u"T", db::ftDateTime);
    ds.Open();
    ds.Append();
    ds.Post();
    src.SetDataSet(&ds);
    grid->Columns()->Add()->SetFieldName(u"T");
    grid->SetDataSource(&src);
  }
  void TearDown() override {
    if (grid->InplaceEditor()) grid->SetEditorMode(false);
    ds.Cancel();
    ShownGrid::TearDown();
  }
};

TEST_F(DateTimeCellEditor, ADayChosenInTheCalendarKeepsTheTimeOfDayBeforeAndAfterTheBaseDay) {
  struct Case {
    rtl::TDateTime was, chosenDay, expected;
  };
  const Case cases[] = {
      {rtl::EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), rtl::EncodeDate(1899, 12, 31),
       rtl::EncodeDateTime(1899, 12, 31, 6, 0, 0, 0)},
      {rtl::EncodeDateTime(2024, 5, 6, 18, 0, 0, 0), rtl::EncodeDate(1899, 12, 28),
       rtl::EncodeDateTime(1899, 12, 28, 18, 0, 0, 0)},
      {rtl::EncodeDateTime(1850, 1, 2, 6, 0, 0, 0), rtl::EncodeDate(1850, 1, 5),
       rtl::EncodeDateTime(1850, 1, 5, 6, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    ds.Edit();
    ds.FieldByName(u"T")->SetAsDateTime(c.was);
    ds.Post();
    grid->SetFocus();
    h.ProcessEvents();
    grid->SetEditorMode(true);
    auto* e = dynamic_cast<TDBGridInplaceEdit*>(grid->InplaceEditor());
    ASSERT_NE(e, nullptr);
    h.Key(e, ui::VK_DOWN, {ui::ssAlt});
    ASSERT_EQ(e->ActiveList(), e->PopupMonthCalendar());
    e->PopupMonthCalendar()->SetDate(c.chosenDay);
    e->CloseUp(true);
    EXPECT_DOUBLE_EQ(ds.FieldByName(u"T")->AsDateTime(), c.expected) << c.was << " -> " << c.chosenDay;
    grid->SetEditorMode(false);
    ds.Cancel();
  }
}

TEST_F(CellEditorTest, TypingCompletesFromThePickListAndSelectsTheRest) {
  TDBGridInplaceEdit* e = Edit(1);
  e->SelectAll();
  h.Type(e, u"c");
  EXPECT_EQ(e->Text(), u"Cherry");
  EXPECT_EQ(e->SelStart(), 1);
  EXPECT_EQ(e->SelLength(), 5);
  EXPECT_EQ(grid->EditText(), u"Cherry");
  EXPECT_EQ(grid->DataLink()->DataSet()->State(), db::dsEdit);
  // A letter no entry continues is typed as it stands.
  h.Type(e, u"x");
  EXPECT_EQ(e->Text(), u"Cx");
}

// A character beyond 16 bits comes as two messages; a key pick-list cell
// completes with the whole of it, not with an entry that only shares its
// first half, and the key written is the one of what shows.
TEST_F(CellEditorTest, AKeyPickListCompletesWithTheWholeOfACharacterBeyond16Bits) {
  using Entry = uitest::Harness::Entry;
  for (const Entry way : {Entry::kTyped, Entry::kCommitted}) {
    for (const bool itemOfIt : {false, true}) {
      SCOPED_TRACE(testing::Message() << "committed " << (way == Entry::kCommitted) << " item " << itemOfIt);
      ds.Edit();
      ds.FieldByName(u"N")->SetAsFloat(2);
      ds.Post();
      Column(0)->KeyList()->SetText(u"1\n2\n3");
      Column(0)->PickList()->SetText(itemOfIt ? u"\U00020001甲\n乙\n\U00020000丙" : u"\U00020001甲\n乙");
      TDBGridInplaceEdit* e = Edit(0);
      ASSERT_EQ(e->Text(), u"乙");
      e->SelectAll();
      h.Enter(e, way, u"\U00020000");
      h.ProcessEvents();
      EXPECT_EQ(e->Text(), itemOfIt ? u"\U00020000丙" : u"乙");
      grid->SetEditorMode(false);
      if (ds.State() != db::dsBrowse) ds.Post();
      EXPECT_EQ(ds.FieldByName(u"N")->AsFloat(), itemOfIt ? 3 : 2);
    }
  }
}

// After a completion the caret stands after the typed letters, the rest
// selected behind it, and the next letter goes there.
TEST_F(CellEditorTest, TheCaretStandsAfterWhatWasTypedWhenTheRestIsCompleted) {
  auto caret = [](TDBGridInplaceEdit* e) {
    if (auto* line = qobject_cast<QLineEdit*>(e->Widget())) return line->cursorPosition();
    if (auto* lines = qobject_cast<QPlainTextEdit*>(e->Widget())) return lines->textCursor().position();
    return -1;
  };
  TDBGridInplaceEdit* e = Edit(1);
  e->SelectAll();
  h.Type(e, u"c");
  ASSERT_EQ(e->Text(), u"Cherry");
  EXPECT_EQ(caret(e), 1);
  EXPECT_EQ(e->SelStart(), 1);
  EXPECT_EQ(e->SelLength(), 5);
  h.Type(e, u"h");
  EXPECT_EQ(e->Text(), u"Cherry");
  EXPECT_EQ(caret(e), 2);
  EXPECT_EQ(e->SelLength(), 4);
}

// A double click that steps a pick-list cell goes on from the text the
// editor shows, typed but not yet written, not from the stored value.
TEST_F(CellEditorTest, ADoubleClickStepsOnFromTheTypedText) {
  Column(1)->SetDblClickNextVal(true);
  struct Case {
    const char16_t* typed;
    const char16_t* shown;
    const char16_t* stepped;
  };
  const Case cases[] = {{u"a", u"Apple", u"Banana"}, {u"x", u"x", u"Apple"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(rtl::StringToUtf8(c.typed));
    TDBGridInplaceEdit* e = Edit(1);
    ASSERT_NE(e, nullptr);
    e->SelectAll();
    h.Type(e, c.typed);
    ASSERT_EQ(e->Text(), c.shown);
    ASSERT_EQ(ds.FieldByName(u"S")->AsString(), u"Banana");
    h.DblClick(e, ui::TPoint{4, e->Height() / 2});
    EXPECT_EQ(ds.FieldByName(u"S")->AsString(), c.stepped);
    grid->SetEditorMode(false);
    ds.Cancel();
  }
}

// The same on a number cell: the step goes on from the number typed, and
// without typing from the stored one.
TEST_F(CellEditorTest, ADoubleClickStepsANumberOnFromTheTypedNumber) {
  Column(0)->SetDblClickNextVal(true);
  struct Case {
    const char16_t* typed;  // null: nothing typed
    double stepped;
  };
  const Case cases[] = {{u"30", 31}, {u"2.5", 3.5}, {nullptr, 2.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed ? rtl::StringToUtf8(c.typed) : std::string("nothing typed"));
    TDBGridInplaceEdit* e = Edit(0);
    ASSERT_NE(e, nullptr);
    if (c.typed) {
      e->SelectAll();
      h.Type(e, c.typed);
      ASSERT_EQ(e->Text(), c.typed);
    }
    ASSERT_EQ(ds.FieldByName(u"N")->AsFloat(), 1.5);
    h.DblClick(e, ui::TPoint{4, e->Height() / 2});
    EXPECT_EQ(ds.FieldByName(u"N")->AsFloat(), c.stepped);
    grid->SetEditorMode(false);
    ds.Cancel();
  }
}

// A column's OnUpdateData that closes the dataset leaves nothing to write
// to: the write ends without an error (the harness fails the test on any
// message box), and the grid goes on. The fields are the dataset's own, so
// they outlive the close as a designed form's do.
struct KeptFieldsEditor : gridtest::ShownGrid {
  ext::TExtMemoryData ds{nullptr};
  db::TDataSource src{nullptr};

  void Prepare() override {
    ds.FieldDefs().Add(u"N", db::ftInteger);
    ds.FieldDefs().Add(u"S", db::ftString, 20);
    for (db::TFieldDef* d : ds.FieldDefList()) d->CreateField(&ds);
    Refill();
    src.SetDataSet(&ds);
    for (const char16_t* name : {u"N", u"S"}) grid->Columns()->Add()->SetFieldName(name);
    grid->SetDataSource(&src);
    grid->Columns()->ColumnAt(1)->PickList()->SetText(u"Apple\nBanana\nCherry");
    grid->Columns()->ColumnAt(1)->SetDblClickNextVal(true);
  }
  void Refill() {
    ds.Open();
    ds.AppendRecord({rtl::Variant(1), rtl::Variant(u"Banana")});
    ds.First();
  }
  void TearDown() override {
    if (grid->InplaceEditor()) grid->SetEditorMode(false);
    if (ds.Active()) ds.Cancel();
    ShownGrid::TearDown();
  }
};

TEST_F(KeptFieldsEditor, AnUpdateDataHandlerThatClosesTheDatasetEndsTheWriteQuietly) {
  struct Way {
    const char* name;
    int col;
    std::function<void(ui::TWinControl*)> act;
  };
  const Way ways[] = {
      {"a double click steps the pick list", 1,
       [&](ui::TWinControl* e) {
         h.DblClick(e, ui::TPoint{4, e->Height() / 2});
       }},
      {"typed text committed with Enter", 1,
       [&](ui::TWinControl* e) {
         h.Type(e, u"zz");
         h.Key(e, ui::VK_RETURN);
       }},
      {"a double click steps a typed number", 0,
       [&](ui::TWinControl* e) {
         h.Type(e, u"7");
         h.DblClick(e, ui::TPoint{4, e->Height() / 2});
       }},
  };
  grid->Columns()->ColumnAt(0)->SetDblClickNextVal(true);
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    TColumnEx* column = grid->Columns()->ColumnAt(way.col);
    if (!ds.Active()) Refill();
    int calls = 0;
    column->OnUpdateData = [&](ui::TObject*, String&, rtl::Variant&, bool&, bool&) {
      ++calls;
      ds.Close();
    };
    grid->SetFocus();
    h.ProcessEvents();
    grid->SetCol(grid->DataColToGridCol(way.col));
    grid->SetEditorMode(true);
    h.ProcessEvents();
    auto* e = dynamic_cast<TDBGridInplaceEdit*>(grid->InplaceEditor());
    ASSERT_NE(e, nullptr);
    e->SelectAll();
    way.act(e);
    h.ProcessEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(ds.Active());
    column->OnUpdateData = nullptr;
    grid->Repaint();
    h.Key(grid, ui::VK_DOWN);
    h.ProcessEvents();
  }
  // The old rule stands where nothing was closed: the step is written.
  Refill();
  grid->SetFocus();
  grid->SetCol(grid->DataColToGridCol(1));
  grid->SetEditorMode(true);
  h.ProcessEvents();
  grid->Columns()->ColumnAt(1)->OnUpdateData = [](ui::TObject*, String&, rtl::Variant&, bool&, bool&) {};
  h.DblClick(grid->InplaceEditor(), ui::TPoint{4, grid->InplaceEditor()->Height() / 2});
  EXPECT_EQ(ds.FieldByName(u"S")->AsString(), u"Cherry");
}

// A dataset handler run as typing or a paste starts the edit may rebuild
// the grid's columns: the completion must not read the pick list or the
// events of the column it freed (run under ASan).
TEST_F(CellEditorTest, ColumnsRebuiltWhenTypingOrPastingStartsTheEditAreNotReadFreed) {
  for (bool paste : {false, true}) {
    SCOPED_TRACE(paste ? "paste" : "typing");
    auto configure = [&] {
      Column(1)->PickList()->SetText(u"Apple\nBanana\nCherry");
      if (paste) Column(1)->KeyList()->SetText(u"Apple\nBanana\nCherry");
    };
    configure();
    int rebuilds = 0;
    ds.BeforeEdit = [&](db::TDataSet*) {
      if (rebuilds++) return;
      grid->Columns()->Clear();
      for (const char16_t* name : {u"N", u"S", u"D", u"M"}) grid->Columns()->Add()->SetFieldName(name);
      configure();
    };
    TDBGridInplaceEdit* e = Edit(1);
    e->SelectAll();
    if (paste) {
      auto* mime = new QMimeData;
      mime->setData("text/plain", QByteArray("ch"));
      mime->setData("text/plain;charset=utf-8", QByteArray("ch"));
      QApplication::clipboard()->setMimeData(mime);
      h.Key(e, 'V', {ui::ssCtrl});
    } else {
      h.Type(e, u"c");
    }
    ds.BeforeEdit = nullptr;
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(grid->Columns()->Count(), 4);
    if (auto* now = dynamic_cast<TDBGridInplaceEdit*>(grid->InplaceEditor()); now && now->Visible()) {
      EXPECT_EQ(now->Text(), u"Cherry");
    }
    grid->SetEditorMode(false);
    ds.Cancel();
  }
}

// Ctrl+Enter on a cell with an ellipsis button clicks it and types no line
// break into the cell.
TEST_F(CellEditorTest, CtrlEnterClicksTheEllipsisButtonAndTypesNothing) {
  Column(3)->SetButtonStyle(cbsEllipsis);
  int clicks = 0;
  grid->OnEditButtonClick = [&](ui::TObject*) { ++clicks; };
  TDBGridInplaceEdit* e = Edit(3);
  ASSERT_EQ(e->EditStyle(), esEllipsis);
  const String before = e->Text();
  h.Key(e, ui::VK_RETURN, {ui::ssCtrl});
  h.ProcessEvents();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(e->Text(), before);
  grid->OnEditButtonClick = nullptr;
}

TEST_F(CellEditorTest, BackspaceInAPickListCellDeletesWhatCompletionAdded) {
  TDBGridInplaceEdit* e = Edit(1);
  e->SelectAll();
  h.Type(e, u"c");
  ASSERT_EQ(e->Text(), u"Cherry");
  h.Key(e, ui::VK_BACK);
  EXPECT_EQ(e->Text(), u"C") << "the completed rest goes";
  h.Key(e, ui::VK_BACK);
  EXPECT_EQ(e->Text(), u"");
  // At the end of a whole entry it deletes the last letter.
  h.Type(e, u"Banana");
  e->SetSelStart(6);
  h.Key(e, ui::VK_BACK);
  EXPECT_EQ(e->Text(), u"Banan");
  EXPECT_EQ(grid->EditText(), u"Banan");
}

// A row count read from a stored layout far beyond a screen: the pick list
// still opens showing every item.
TEST_F(CellEditorTest, AStoredDropDownRowCountBeyondTheScreenOpensTheWholeList) {
  for (unsigned rows : {2147483648u, 4294967295u}) {
    SCOPED_TRACE(rows);
    Column(1)->SetDropDownRows(rows);
    EXPECT_LE(Column(1)->DropDownRows(), TColumnEx::kMaxDropDownRows);
    TDBGridInplaceEdit* e = Edit(1);
    h.Key(e, ui::VK_DOWN, {ui::ssAlt});
    ASSERT_TRUE(e->ListVisible());
    EXPECT_GE(e->PickList()->ClientHeight(), 3 * e->PickList()->ItemHeight());
    h.Key(e, ui::VK_ESCAPE);
    grid->SetEditorMode(false);
  }
}

// Pressed on the cell's drop button and dragged, as the window system
// reports it (the moves and the release go to the window pressed): the pick
// list the press opened takes the drag, released on an item picks it,
// released off the list closes it with the text as it was.
TEST_F(CellEditorTest, ADragFromTheDropButtonEndsInThePickList) {
  for (const bool onItem : {true, false}) {
    SCOPED_TRACE(onItem ? "released on an item" : "released below the list");
    TDBGridInplaceEdit* e = Edit(1);
    ASSERT_EQ(e->Text(), u"Banana");
    ui::TControl* button = e->EditButtonControls()[0].EditButtonControl;
    uitest::PointerPress(button, ui::Point(button->Width() / 2, button->Height() / 2));
    ASSERT_TRUE(e->ListVisible());
    TPopupListboxEx* list = e->PickList();
    const int row = list->ItemHeight();
    uitest::PointerMove(list, ui::Point(10, row / 2));
    uitest::PointerMove(list, ui::Point(10, row * 2 + row / 2));
    EXPECT_EQ(list->ItemIndex(), 2);
    const ui::TPoint end = onItem ? ui::Point(10, row * 2 + row / 2) : ui::Point(10, list->Height() + 20);
    uitest::PointerMove(list, end);
    uitest::PointerRelease(list, end);
    h.ProcessEvents();
    EXPECT_FALSE(e->ListVisible());
    EXPECT_EQ(e->Text(), onItem ? u"Cherry" : u"Banana");
    EXPECT_EQ(ui::GetCaptureControl(), nullptr);
    grid->SetEditorMode(false);
    ds.Cancel();
  }
}

TEST_F(CellEditorTest, AltDownOpensAltUpAcceptsAndEscRestores) {
  TDBGridInplaceEdit* e = Edit(1);
  h.Key(e, ui::VK_DOWN, {ui::ssAlt});
  ASSERT_TRUE(e->ListVisible());
  EXPECT_TRUE(e->DroppedDown());
  EXPECT_TRUE(e->PickList()->Visible());
  // Shown on the screen, not only marked visible.
  EXPECT_TRUE(e->PickList()->HandleAllocated() && e->PickList()->Widget()->isVisible());
  EXPECT_EQ(e->PickList()->ItemIndex(), 1);
  EXPECT_TRUE(e->EditButtonControls()[0].EditButtonControl->AlwaysDown());
  h.Key(e, ui::VK_DOWN);
  EXPECT_EQ(e->Text(), u"Cherry");
  h.Key(e, ui::VK_UP, {ui::ssAlt});
  EXPECT_FALSE(e->ListVisible());
  EXPECT_FALSE(e->PickList()->Visible());
  EXPECT_EQ(e->Text(), u"Cherry");
  EXPECT_EQ(grid->EditText(), u"Cherry");
  EXPECT_TRUE(e->Focused());

  h.Key(e, ui::VK_DOWN, {ui::ssAlt});
  h.Key(e, ui::VK_UP);
  EXPECT_EQ(e->Text(), u"Banana");
  h.Key(e, ui::VK_ESCAPE);
  EXPECT_FALSE(e->ListVisible());
  EXPECT_EQ(e->Text(), u"Cherry");
  // Esc closed only the list: the cell is still being edited.
  EXPECT_TRUE(grid->EditorMode());
}

// The user clicks another edit while the cell's list is open: the list closes
// unaccepted and the focus goes where the user sent it, not back to the cell;
// handlers of that edit that free the grid meanwhile end nothing badly.
struct CellListAndAnotherEdit : CellEditorTest {
  ui::TEdit* other = nullptr;
  void Prepare() override {
    CellEditorTest::Prepare();
    other = new ui::TEdit(form);
    other->SetParent(form);
    other->SetBounds(10, 215, 100, 21);
  }
  void TearDown() override {
    if (!grid) grid = new TDBGridEx(form);
    CellEditorTest::TearDown();
  }
  TDBGridInplaceEdit* OpenList() {
    TDBGridInplaceEdit* e = Edit(1);
    e->SetFocus();
    h.ProcessEvents();
    h.Key(e, ui::VK_DOWN, {ui::ssAlt});
    EXPECT_TRUE(e->ListVisible());
    return e;
  }
};

TEST_F(CellListAndAnotherEdit, ClickOnTheEditClosesTheListAndTheEditKeepsTheFocus) {
  TDBGridInplaceEdit* e = OpenList();
  h.Key(e, ui::VK_DOWN);  // moves the list's choice only
  int enters = 0, exits = 0;
  other->OnEnter = [&](ui::TObject*) { ++enters; };
  other->OnExit = [&](ui::TObject*) { ++exits; };
  h.Click(other);
  h.ProcessEvents();
  EXPECT_FALSE(e->ListVisible());
  EXPECT_TRUE(other->Focused());
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(exits, 0);
  h.Type(other, u"ok");
  EXPECT_EQ(other->Text(), u"ok");
  EXPECT_EQ(e->Text(), u"Banana");
}

TEST_F(CellListAndAnotherEdit, HandlersOfTheEditMayFreeTheGridMeanwhile) {
  OpenList();
  int runs = 0;
  auto hostile = [&](ui::TObject*) {
    if (runs++ > 0 || !grid) return;
    delete grid;
    grid = nullptr;
  };
  // Its exit handler runs only if the focus is taken back from it.
  other->OnEnter = hostile;
  other->OnExit = hostile;
  h.Click(other);
  h.ProcessEvents();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(grid, nullptr);
  EXPECT_TRUE(other->Focused());
  h.Type(other, u"ok");
  EXPECT_EQ(other->Text(), u"ok");
  other->OnEnter = nullptr;
  other->OnExit = nullptr;
}

// Moving the choice of an open list puts its text into the cell: the
// editor's change handler that then frees the grid, closes the dataset or
// clears the columns ends the key, and the editor is not touched afterwards
// (run under ASan).
struct CellListMoveHostile : CellListAndAnotherEdit, ::testing::WithParamInterface<int> {
  // What the handler under test does: frees the grid, closes the dataset or
  // clears the columns.
  void Hostile() {
    switch (GetParam()) {
      case 0:
        delete grid;
        grid = nullptr;
        break;
      case 1:
        ds.Close();
        break;
      default:
        grid->Columns()->Clear();
        break;
    }
  }
};

TEST_P(CellListMoveHostile, AChangeHandlerRunByAListMoveMayTakeTheEditorAway) {
  TDBGridInplaceEdit* e = OpenList();
  int runs = 0;
  e->OnChange = [&](ui::TObject*) {
    if (runs++ > 0) return;
    Hostile();
  };
  h.Key(e, ui::VK_DOWN);
  h.ProcessEvents();
  EXPECT_EQ(runs, 1);
  if (GetParam() == 1) ds.Open();
  // The program goes on: another edit takes the typing.
  other->SetFocus();
  h.ProcessEvents();
  h.Type(other, u"ok");
  EXPECT_EQ(other->Text(), u"ok");
}

INSTANTIATE_TEST_SUITE_P(FreesGridClosesDatasetClearsColumns, CellListMoveHostile,
                         ::testing::Values(0, 1, 2));

// An extra button pressed by its short cut is pressed, then clicked: a down
// handler that frees the grid takes the button away, and no click follows
// on it; one that closes the dataset or clears the columns ends the key
// quietly (run under ASan).
TEST_P(CellListMoveHostile, AButtonDownHandlerOfAShortCutMayTakeTheButtonAway) {
  TEditButtonEx* extra = Column(1)->EditButtons()->Add();
  extra->SetShortCut(ui::ShortCut(ui::VK_F4, {}));
  int downs = 0, clicks = 0;
  extra->OnDown = [&](ui::TObject*, bool, bool&, bool&) {
    if (downs++ > 0) return;
    Hostile();
  };
  extra->OnClick = [&](ui::TObject*, bool&) { ++clicks; };
  TDBGridInplaceEdit* e = Edit(1);
  h.Key(e, ui::VK_F4);
  h.ProcessEvents();
  EXPECT_EQ(downs, 1);
  if (GetParam() == 0) {
    EXPECT_EQ(clicks, 0);
  }
  if (GetParam() == 1) ds.Open();
  other->SetFocus();
  h.ProcessEvents();
  h.Type(other, u"ok");
  EXPECT_EQ(other->Text(), u"ok");
}

// The up/down button over typed text writes the text first: the field's
// change handler that then frees the grid or clears the columns ends the
// step with the typed value kept, and the editor and its column are not
// touched afterwards (run under ASan).
TEST_P(CellListMoveHostile, AChangeHandlerRunByTheUpDownButtonMayTakeTheEditorAway) {
  Column(0)->SetButtonStyle(cbsUpDown);
  TDBGridInplaceEdit* e = Edit(0);
  ASSERT_EQ(e->EditStyle(), esUpDown);
  e->SelectAll();
  h.Type(e, u"55");
  h.ProcessEvents();
  int runs = 0;
  ds.FieldByName(u"N")->OnChange = [&](db::TField*) {
    if (runs++ > 0) return;
    Hostile();
  };
  // The press steps; a handler that freed the grid took the button too.
  auto* button = e->EditButtonControls()[0].EditButtonControl;
  const ui::TPoint upper{button->Width() / 2, 2};
  const ui::TLifeMark buttonAlive = button->LifeMark();
  h.MouseDown(button, upper);
  if (*buttonAlive) h.MouseUp(button, upper);
  h.ProcessEvents();
  EXPECT_EQ(runs, 1);
  if (GetParam() == 1) ds.Open();
  ds.FieldByName(u"N")->OnChange = nullptr;
  if (GetParam() != 1) {
    EXPECT_EQ(ds.FieldByName(u"N")->AsFloat(), 55.0);
  }
  other->SetFocus();
  h.ProcessEvents();
  h.Type(other, u"ok");
  EXPECT_EQ(other->Text(), u"ok");
}

TEST_F(CellEditorTest, TypingOpensTheRecentValuesThatBeginWithTheText) {
  TMRUListEx* recent = Column(3)->MRUList();
  recent->Items()->SetText(u"Blue\nBlack\nRed");
  recent->SetActive(true);
  TDBGridInplaceEdit* e = Edit(3);
  e->SelectAll();
  h.Type(e, u"B");
  ASSERT_TRUE(recent->DroppedDown());
  TMRUListboxEx* list = e->MRUListControl();
  EXPECT_EQ(list->Items()->Count(), 2);
  EXPECT_TRUE(list->HandleAllocated() && list->Widget()->isVisible());
  e->CloseMRUList(false);
}

// The first key typed on a cell opens its editor and is typing all the
// same: the recent values that begin with it show at once.
// With the editor always shown, Left and Right leave the cell only with the
// caret at the text's edge; a selection extended backwards keeps the caret
// at its start, where Right still moves it and Left leaves the cell.
TEST_F(CellEditorTest, LeftAndRightLeaveTheCellOnlyFromTheCaretAtItsEdge) {
  const ui::TShiftState none{}, shift{ui::ssShift};
  struct Case {
    int col;
    int caret;  // -1: at the end
    std::vector<std::pair<std::uint16_t, ui::TShiftState>> keys;
    int colAfter;
    const char16_t* typed;  // then typed where the keys left the caret
    const char16_t* text;   // the editor's text afterwards, when known
  };
  const Case cases[] = {
      {0, -1, {{ui::VK_HOME, shift}, {ui::VK_RIGHT, none}}, 0, u"7", nullptr},
      {0, 2, {{ui::VK_RIGHT, none}}, 0, u"7", u"1.57"},
      {0, -1, {{ui::VK_RIGHT, none}}, 1, nullptr, nullptr},
      {3, -1, {{ui::VK_HOME, shift}, {ui::VK_LEFT, none}}, 2, nullptr, nullptr},
      {3, 0, {{ui::VK_END, shift}, {ui::VK_LEFT, none}}, 3, u"X", nullptr},
  };
  grid->SetOptions(grid->Options() + dgAlwaysShowEditor);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(::testing::Message() << "case " << i);
    grid->SetFocus();
    grid->SetSelectedIndex(c.col);
    grid->SetEditorMode(true);
    h.ProcessEvents();
    ASSERT_EQ(grid->SelectedIndex(), c.col);
    TInplaceEdit* e = grid->InplaceEditor();
    ASSERT_TRUE(e && e->Visible());
    e->SetSelStart(c.caret < 0 ? static_cast<int>(e->Text().size()) : c.caret);
    for (const auto& k : c.keys) {
      h.Key(grid->InplaceEditor(), k.first, k.second);
      h.ProcessEvents();
    }
    EXPECT_EQ(grid->SelectedIndex(), c.colAfter);
    if (c.typed) {
      h.Type(grid->InplaceEditor(), c.typed);
      h.ProcessEvents();
      EXPECT_EQ(grid->SelectedIndex(), c.colAfter);
      if (c.text) {
        EXPECT_EQ(grid->InplaceEditor()->Text(), c.text);
      } else {
        EXPECT_NE(grid->InplaceEditor()->Text().find(c.typed), String::npos);
      }
    }
    ds.Cancel();
  }
}

TEST_F(CellEditorTest, PasteIntoANumericCellKeepsOnlyWhatTheFieldAccepts) {
  TDBGridInplaceEdit* e = Edit(0);
  e->SelectAll();
  // Letters in the text: left out, they would make another number of it.
  ui::Clipboard()->SetAsText(u"12ab.5x");
  e->Perform(ui::WM_PASTE);
  EXPECT_EQ(e->Text(), u"1.5");
  // Blanks are left out.
  e->SelectAll();
  ui::Clipboard()->SetAsText(u" 12.5 ");
  e->Perform(ui::WM_PASTE);
  EXPECT_EQ(e->Text(), u"12.5");
  EXPECT_EQ(e->SelStart(), 4);
  EXPECT_EQ(grid->EditText(), u"12.5");
  // Into the middle: before and after the selection stay.
  e->SetSelStart(2);
  e->SetSelLength(1);
  ui::Clipboard()->SetAsText(u"-9");
  e->Perform(ui::WM_PASTE);
  EXPECT_EQ(e->Text(), u"12-95");
}

// One cell copied in another program arrives with that program's line end:
// Ctrl+V takes the value without it, in text and number cells alike; a
// line break inside a number is still refused.
TEST_F(CellEditorTest, CtrlVOfOneCellFromAnotherProgramDropsItsLineEnd) {
  struct Case {
    int col;
    const char* clip;
    const char16_t* shown;
  } cases[] = {
      {1, "world\n", u"world"}, {1, "world\r\n", u"world"}, {0, "42\n", u"42"},
      {0, "42\r\n", u"42"},     {0, "4\n2", u"1.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clip);
    TDBGridInplaceEdit* e = Edit(c.col);
    e->SelectAll();
    auto* mime = new QMimeData;
    mime->setData("text/plain", QByteArray(c.clip));
    mime->setData("text/plain;charset=utf-8", QByteArray(c.clip));
    QApplication::clipboard()->setMimeData(mime);
    h.Key(e, 'V', {ui::ssCtrl});
    EXPECT_EQ(e->Text(), c.shown);
    h.Key(e, ui::VK_ESCAPE);
    grid->SetEditorMode(false);
    ds.Cancel();
  }
}

// Button handlers that take away what the editor was pressed for: the
// grid's handler clears the columns or closes and reopens the dataset under
// default columns, an extra button's press clears the columns. The editor
// reads nothing of the freed column or button afterwards (run under ASan).
TEST_F(CellEditorTest, ButtonHandlersMayFreeTheColumnsTheyWerePressedFor) {
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    if (kind == 2) {
      grid->Columns()->Clear();
      ASSERT_GT(grid->Columns()->Count(), 0);
    }
    TColumnEx* col = Column(0);
    col->SetButtonStyle(cbsEllipsis);
    int columnClicks = 0;
    col->OnEditButtonClick = [&](ui::TObject*, bool&) { ++columnClicks; };
    TEditButtonEx* extra = nullptr;
    if (kind == 1) {
      extra = col->EditButtons()->Add();
      extra->OnDown = [&](ui::TObject*, bool, bool&, bool&) { grid->Columns()->Clear(); };
    }
    grid->OnEditButtonClick = [&](ui::TObject*) {
      if (kind == 2) {
        ds.Close();
        ds.Open();
      } else {
        grid->Columns()->Clear();
      }
    };
    TDBGridInplaceEdit* e = Edit(0);
    ASSERT_EQ(e->EditStyle(), esEllipsis);
    auto* button = e->EditButtonControls()[kind == 1 ? 1 : 0].EditButtonControl;
    h.Click(button);
    h.ProcessEvents();
    EXPECT_EQ(columnClicks, 0);
    grid->OnEditButtonClick = nullptr;
    if (grid->InplaceEditor()) grid->SetEditorMode(false);
    ds.Cancel();
    // The next round starts from configured columns again.
    if (grid->Columns()->State() != csCustomized || grid->Columns()->Count() == 0) {
      grid->Columns()->Clear();
      for (const char16_t* name : {u"N", u"S", u"D", u"M"}) grid->Columns()->Add()->SetFieldName(name);
    }
  }
}

// An extra button with no click handler runs its action, the one it links
// to now: none, one freed since, or one replaced by another runs nothing of
// the old; a click with nothing to run leaves the editor as it was.
TEST_F(CellEditorTest, AnExtraButtonWithoutAHandlerRunsTheActionItLinksToNow) {
  ui::TBasicAction* first = new ui::TBasicAction(nullptr);
  ui::TBasicAction second(nullptr);
  std::vector<std::string> ran;
  first->OnExecute = [&](ui::TObject*) { ran.push_back("first"); };
  second.OnExecute = [&](ui::TObject*) { ran.push_back("second"); };
  struct Case {
    const char* name;
    std::function<void(TEditButtonEx*)> link;
    std::vector<std::string> ran;
  };
  const Case cases[] = {
      {"no action", [](TEditButtonEx*) {}, {}},
      {"an action", [&](TEditButtonEx* b) { b->SetAction(first); }, {"first"}},
      {"another in its place", [&](TEditButtonEx* b) { b->SetAction(&second); }, {"second"}},
      {"the action freed",
       [&](TEditButtonEx* b) {
         b->SetAction(first);
         delete first;
         first = nullptr;
       },
       {}},
      {"the action taken away", [&](TEditButtonEx* b) { b->SetAction(nullptr); }, {}},
  };
  TColumnEx* col = Column(1);
  col->SetButtonStyle(cbsEllipsis);
  TEditButtonEx* extra = col->EditButtons()->Add();
  extra->SetVisible(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ran.clear();
    c.link(extra);
    TDBGridInplaceEdit* e = Edit(1);
    ASSERT_TRUE(e);
    ASSERT_EQ(e->EditButtonControls().size(), 2u);
    h.Click(e->EditButtonControls()[1].EditButtonControl);
    h.ProcessEvents();
    EXPECT_EQ(ran, c.ran);
    EXPECT_EQ(grid->InplaceEditor(), e);
    EXPECT_TRUE(e->Visible());
    EXPECT_EQ(e->Text(), u"Banana");
  }
  delete first;
  // An action that takes the column and its buttons away with it.
  second.OnExecute = [&](ui::TObject*) { grid->Columns()->Clear(); };
  extra->SetAction(&second);
  TDBGridInplaceEdit* e = Edit(1);
  ASSERT_TRUE(e);
  h.Click(e->EditButtonControls()[1].EditButtonControl);
  h.ProcessEvents();
  EXPECT_NE(grid->Columns()->State(), csCustomized);
}

// The buttons stand beside the text: the style button nearest it, extra
// buttons of no width as wide as a scroll bar, all on the left in a
// right-to-left column; a stored width beyond a screen neither overflows
// the placement nor pushes the text out of the editor.
TEST_F(CellEditorTest, ButtonsStandBesideTheTextOnTheColumnsSide) {
  const int bar = EditorSystemMetrics().VScrollWidth;
  const struct {
    const char* Name;
    bool RightToLeft;
    int ExtraWidth;
  } cases[] = {
      {"left to right", false, 0},
      {"right to left", true, 0},
      {"stored width beyond a screen", false, std::numeric_limits<int>::max()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TColumnEx* col = Column(1);
    col->EditButtons()->Clear();
    for (int i = 0; i < 2; ++i) col->EditButtons()->Add()->SetWidth(c.ExtraWidth);
    col->SetBiDiMode(c.RightToLeft ? ui::bdRightToLeft : ui::bdLeftToRight);
    TDBGridInplaceEdit* e = Edit(1);
    ASSERT_EQ(e->EditStyle(), esPickList);
    const auto& controls = e->EditButtonControls();
    ASSERT_EQ(controls.size(), 3u);
    ui::TRect text;
    e->CalcEditRect(text);
    auto* style = controls[0].EditButtonControl;
    auto* first = controls[1].EditButtonControl;
    auto* second = controls[2].EditButtonControl;
    const std::int64_t sum = std::int64_t{style->Width()} + first->Width() + second->Width();
    EXPECT_EQ(e->ButtonsWidth(), sum);
    for (auto* b : {style, first, second}) EXPECT_LE(b->Width(), TCustomDBGridEx::kMaxColExtent);
    if (c.ExtraWidth == 0) {
      for (auto* b : {style, first, second}) EXPECT_EQ(b->Width(), bar);
    }
    if (c.RightToLeft) {
      EXPECT_EQ(second->Left(), 0);
      EXPECT_EQ(first->Left(), second->Left() + second->Width());
      EXPECT_EQ(style->Left(), first->Left() + first->Width());
      EXPECT_EQ(text.Left, style->Left() + style->Width() + 2);
    } else if (c.ExtraWidth == 0) {
      EXPECT_EQ(second->Left() + second->Width(), e->Width());
      EXPECT_EQ(first->Left() + first->Width(), second->Left());
      EXPECT_EQ(style->Left() + style->Width(), first->Left());
      EXPECT_EQ(text.Right, style->Left() - 2);
    }
    grid->SetEditorMode(false);
    col->EditButtons()->Clear();
    col->SetBiDiMode(ui::bdLeftToRight);
  }
}

TEST_F(CellEditorTest, UpAndDownMoveByLineInAWrappingCellAndLeaveItAtItsEdges) {
  Column(3)->SetWordWrap(true);
  Column(3)->SetWidth(70);
  grid->SetRowHeight(60);
  grid->SetOptions(grid->Options() + dgAlwaysShowEditor);
  TDBGridInplaceEdit* e = Edit(3);
  ASSERT_TRUE(e->WordWrap());
  ASSERT_GT(e->Perform(ui::EM_GETLINECOUNT), 2);
  e->SetSelStart(0);
  e->SetSelLength(0);
  h.Key(e, ui::VK_DOWN);
  EXPECT_EQ(e->Perform(ui::EM_LINEFROMCHAR, static_cast<ui::WPARAM>(-1)), 1);
  h.Key(e, ui::VK_DOWN);
  EXPECT_EQ(e->Perform(ui::EM_LINEFROMCHAR, static_cast<ui::WPARAM>(-1)), 2);
  h.Key(e, ui::VK_UP);
  EXPECT_EQ(e->Perform(ui::EM_LINEFROMCHAR, static_cast<ui::WPARAM>(-1)), 1);
  EXPECT_EQ(grid->Row(), grid->TopDataOffset());
}

struct ButtonCase {
  ui::TBiDiMode Mode;
  bool ButtonsOnTheLeft;
};

class CellEditorButtonsTest : public CellEditorTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(CellEditorButtonsTest, ExtraButtonsOfWidthZeroAreScrollBarWideBesideTheText) {
  const ButtonCase c = GetParam();
  TColumnEx* col = Column(0);
  col->SetWidth(120);
  col->SetBiDiMode(c.Mode);
  col->SetButtonStyle(cbsEllipsis);
  for (int i = 0; i < 2; ++i) {
    TEditButtonEx* b = col->EditButtons()->Add();
    b->SetVisible(true);
    b->SetWidth(0);
  }
  TDBGridInplaceEdit* e = Edit(0);
  const int bar = EditorSystemMetrics().VScrollWidth;
  const auto& controls = e->EditButtonControls();
  ASSERT_EQ(controls.size(), 3u);
  for (const auto& rec : controls) EXPECT_EQ(rec.EditButtonControl->Width(), bar);
  EXPECT_EQ(e->ButtonsWidth(), 3 * bar);
  ui::TRect text;
  e->CalcEditRect(text);
  if (c.ButtonsOnTheLeft) {
    // Mirrored: the style button nearest the text, the last extra one at the edge.
    EXPECT_EQ(controls[2].EditButtonControl->Left(), 0);
    EXPECT_EQ(controls[0].EditButtonControl->Left(), 2 * bar);
    EXPECT_GE(text.Left, controls[0].EditButtonControl->Left() + bar);
  } else {
    EXPECT_EQ(controls[2].EditButtonControl->Left() + bar, e->Width());
    EXPECT_EQ(controls[0].EditButtonControl->Left(), e->Width() - 3 * bar);
    EXPECT_LE(text.Right, controls[0].EditButtonControl->Left());
  }
}

INSTANTIATE_TEST_SUITE_P(Sides, CellEditorButtonsTest,
                         ::testing::Values(ButtonCase{ui::bdLeftToRight, false},
                                           ButtonCase{ui::bdRightToLeft, true}));

TEST_F(CellEditorTest, EmptyRequiredFieldOfAnInsertedRecordIsUnderlinedInRed) {
  ds.FieldByName(u"S")->SetRequired(true);
  Column(1)->SetHighlightRequired(true);
  Column(1)->SetWidth(100);
  ds.Append();
  TDBGridInplaceEdit* e = Edit(1);
  e->Repaint();
  h.ProcessEvents();
  ui::TRect r;
  e->CalcEditRect(r);
  const int y = e->ClientHeight() - 1;
  int red = 0;
  for (int x = r.Left + 2; x < r.Right - 3; ++x)
    if (h.PixelAt(e, x, y) == ui::TColor(0x0000FF)) ++red;
  EXPECT_GT(red, 3);
  ds.FieldByName(u"S")->SetAsString(u"Apple");
  e->Repaint();
  h.ProcessEvents();
  red = 0;
  for (int x = r.Left + 2; x < r.Right - 3; ++x)
    if (h.PixelAt(e, x, y) == ui::TColor(0x0000FF)) ++red;
  EXPECT_EQ(red, 0);
}

TEST_F(CellEditorTest, ScreenshotOfAnOpenPickList) {
  Column(1)->SetWidth(100);
  TDBGridInplaceEdit* e = Edit(1);
  h.Key(e, ui::VK_DOWN, {ui::ssAlt});
  ASSERT_TRUE(e->ListVisible());
  h.ProcessEvents();
  const std::string path =
      h.SaveScreenshot(std::vector<ui::TWinControl*>{form, e->PickList()}, "cell_editor_pick_list");
  EXPECT_FALSE(path.empty());
}

}  // namespace
