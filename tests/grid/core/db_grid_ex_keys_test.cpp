// The data grid's keys through the window layer: navigation, extending the
// record selection with Shift, deleting with confirmation, appending at the
// end, and Escape.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <vector>

#include "components/extended/data/ext_memory_data.h"
#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/grouping/db_grid_ex_data_groups_ex.h"
#include "grid/core/grouping/grid_group_data_tree_ex.h"
#include "grid/core/panels/grid_row_panel_ex.h"
#include "grid/core/panels/row_detail_panel_ex.h"
#include "grid/core/selection/bookmark_list_ex.h"
#include "grid/core/selection/db_grid_ex_selection.h"
#include "grid/core/db_grid_ex_module.h"
#include "grid/core/editing/db_grid_inplace_edit.h"
#include "grid/core/grid_data_link_ex.h"
#include "grid/foundation/grid_drag_windows.h"
#include "grid/foundation/inplace_edit.h"
#include "grid/transfer/db_grid_ex_imp_exp.h"
#include "platform/ui/widgets/buttons.h"
#include "platform/ui/core/clipboard.h"
#include "platform/ui/widgets/edits.h"
#include "platform/ui/core/keys.h"
#include "tests/grid/core/grid_on_form.h"
#include "tests/grid/core/mem_table_data_set.h"

namespace {

using namespace grid;
using ui::TShiftState;

// Thirty records of three numbered columns.
struct KeyedGrid : gridtest::ShownNumberedGrid {
  void Prepare() override {
    InitDBGridExImpExp();  // the clipboard keys run the transfer module's routines
    gridtest::OpenNumbered(ds, src, {u"N", u"B", u"C"}, 30);
  }
  void Bind(TDBGridOptions Add = {}, TDBGridOptions Remove = {}) {
    grid->SetOptions(grid->Options() + Add - Remove);
    grid->SetDataSource(&src);
    h.ProcessEvents();
    grid->SetFocus();
    h.ProcessEvents();
  }
  void Press(std::uint16_t Key, TShiftState Shift = {}) {
    h.Key(grid, Key, Shift);
    h.ProcessEvents();
  }
};

TEST_F(KeyedGrid, KeyTableMovesRecordsAndColumns) {
  Bind();
  const int page = grid->VisibleDataRowCount();
  struct Case {
    const char* name;
    std::uint16_t key;
    TShiftState shift;
    int recNo, column;  // after the key, from record 5 in column 1
  };
  const Case cases[] = {
      {"Down", ui::VK_DOWN, {}, 6, 1},
      {"Up", ui::VK_UP, {}, 4, 1},
      {"Ctrl+Home", ui::VK_HOME, {ui::ssCtrl}, 1, 1},
      {"Ctrl+End", ui::VK_END, {ui::ssCtrl}, 30, 1},
      {"Home", ui::VK_HOME, {}, 5, 0},
      {"End", ui::VK_END, {}, 5, 2},
      {"Left", ui::VK_LEFT, {}, 5, 0},
      {"Right", ui::VK_RIGHT, {}, 5, 2},
      {"Ctrl+Left", ui::VK_LEFT, {ui::ssCtrl}, 5, 0},
      {"Ctrl+Right", ui::VK_RIGHT, {ui::ssCtrl}, 5, 2},
      {"PgDn", ui::VK_NEXT, {}, 5 + page, 1},
      {"PgUp", ui::VK_PRIOR, {}, 1, 1},
      {"Tab", ui::VK_TAB, {}, 5, 2},
      {"Shift+Tab", ui::VK_TAB, {ui::ssShift}, 5, 0},
  };
  for (const Case& c : cases) {
    ds.First();
    ds.MoveBy(4);
    grid->SetSelectedIndex(1);
    h.ProcessEvents();
    Press(c.key, c.shift);
    EXPECT_EQ(RecNo(), c.recNo) << c.name;
    EXPECT_EQ(grid->SelectedIndex(), c.column) << c.name;
  }
}

TEST_F(KeyedGrid, RowSelectGoesToTheEndsAndTabWrapsToTheNextRecord) {
  Bind({dgRowSelect});
  Press(ui::VK_END);
  EXPECT_EQ(RecNo(), 30);
  Press(ui::VK_HOME);
  EXPECT_EQ(RecNo(), 1);
}

// Nothing to select on the way: End and Home jump, reading no record between.
TEST_F(KeyedGrid, RowSelectEndsJumpWithoutWalkingTheRecords) {
  Bind({dgRowSelect, dgMultiSelect});
  int scrolls = 0;
  ds.AfterScroll = [&](db::TDataSet*) { ++scrolls; };
  struct Case {
    const char* name;
    std::uint16_t key;
    TShiftState shift;
    int recNo;
  };
  for (const Case& c :
       {Case{"End", ui::VK_END, {}, 30}, Case{"Home", ui::VK_HOME, {}, 1},
        Case{"Ctrl+End", ui::VK_END, {ui::ssCtrl}, 30}, Case{"Ctrl+Home", ui::VK_HOME, {ui::ssCtrl}, 1}}) {
    scrolls = 0;
    Press(c.key, c.shift);
    EXPECT_EQ(RecNo(), c.recNo) << c.name;
    EXPECT_LE(scrolls, 1) << c.name;
  }
  // Shift+End still selects every record on the way.
  ds.MoveBy(25);
  Press(ui::VK_END, {ui::ssShift});
  EXPECT_EQ(RecNo(), 30);
  EXPECT_EQ(grid->Bookmarks()->Count(), 5);
  // A plain Home clears that selection.
  Press(ui::VK_HOME);
  EXPECT_EQ(grid->Bookmarks()->Count(), 0);
  EXPECT_EQ(RecNo(), 1);
  ds.AfterScroll = nullptr;
}

TEST_F(KeyedGrid, ShiftDownThreeTimesThenShiftUpLeavesThree) {
  Bind({dgRowSelect, dgMultiSelect});
  for (int i = 0; i < 3; ++i) Press(ui::VK_DOWN, {ui::ssShift});
  EXPECT_EQ(grid->Bookmarks()->Count(), 4);
  Press(ui::VK_UP, {ui::ssShift});
  EXPECT_EQ(RecNo(), 3);
  ASSERT_EQ(grid->Bookmarks()->Count(), 3);
  EXPECT_EQ(grid->Selection()->SelectionType(), gstRecordBookmarks);
  for (int rec = 1; rec <= 3; ++rec) {
    ds.First();
    ds.MoveBy(rec - 1);
    EXPECT_TRUE(grid->Bookmarks()->CurrentRowSelected()) << rec;
  }
  // A move without Shift ends the selection.
  Press(ui::VK_DOWN);
  EXPECT_EQ(grid->Bookmarks()->Count(), 0);
  EXPECT_EQ(grid->Selection()->SelectionType(), gstNon);
}

// Sorted against its bookmarks, the table is walked in the order shown:
// Shift+Down takes each record it reaches, Shift+Up gives back the last.
TEST_F(KeyedGrid, ShiftArrowsSelectTheRowsShownInASortedTable) {
  ds.SortOnFields(u"N", false, true);
  ds.First();
  Bind({dgRowSelect, dgMultiSelect});
  auto selected = [&] {
    const db::TBookmark here = ds.GetBookmark();
    std::vector<int> out;
    for (int i = 0; i < grid->Bookmarks()->Count(); ++i) {
      ds.GotoBookmark(grid->Bookmarks()->ItemAt(i));
      out.push_back(RecNo());
    }
    ds.GotoBookmark(here);
    std::sort(out.begin(), out.end());
    return out;
  };
  for (int i = 0; i < 3; ++i) Press(ui::VK_DOWN, {ui::ssShift});
  EXPECT_EQ(RecNo(), 27);
  EXPECT_EQ(selected(), (std::vector<int>{27, 28, 29, 30}));
  Press(ui::VK_UP, {ui::ssShift});
  EXPECT_EQ(RecNo(), 28);
  EXPECT_EQ(selected(), (std::vector<int>{28, 29, 30}));
}

TEST_F(KeyedGrid, WithoutClearSelectionShiftExtensionToggles) {
  Bind({dgRowSelect, dgMultiSelect});
  grid->SetOptionsEx(grid->OptionsEx() - dghClearSelection);
  ds.MoveBy(1);
  grid->Bookmarks()->SetCurrentRowSelected(true);  // record 2 selected before
  ds.First();
  for (int i = 0; i < 2; ++i) Press(ui::VK_DOWN, {ui::ssShift});
  // 1 toggled on, 2 toggled off, 3 toggled on.
  EXPECT_EQ(grid->Bookmarks()->Count(), 2);
  ds.MoveBy(-1);
  EXPECT_FALSE(grid->Bookmarks()->CurrentRowSelected());
}

// Shift+arrows that step back towards the anchor give up the records they
// leave, whether or not the extension toggles (no dghClearSelection, or
// Ctrl held): the records selected are the ones between the anchor and the
// current record.
TEST_F(KeyedGrid, ShiftArrowsSteppingBackGiveUpWhatTheyLeave) {
  struct Case {
    const char* name;
    bool clearSelection;
    TShiftState extra;
    std::vector<std::uint16_t> keys;
    std::vector<int> expected;
  };
  const std::vector<Case> cases = {
      {"toggling, two down one up", false, {}, {ui::VK_DOWN, ui::VK_DOWN, ui::VK_UP}, {1, 2}},
      {"toggling, one down one up", false, {}, {ui::VK_DOWN, ui::VK_UP}, {1}},
      {"Ctrl held, to the last row shown and back", true, {ui::ssCtrl}, {ui::VK_DOWN, ui::VK_UP}, {1}},
      {"plain, one down one up", true, {}, {ui::VK_DOWN, ui::VK_UP}, {1}},
  };
  Bind({dgRowSelect, dgMultiSelect});
  for (const Case& c : cases) {
    grid->SetOptionsEx(c.clearSelection ? grid->OptionsEx() + dghClearSelection
                                        : grid->OptionsEx() - dghClearSelection);
    grid->ClearSelection();
    ds.First();
    h.ProcessEvents();
    for (std::uint16_t key : c.keys) Press(key, TShiftState{ui::ssShift} + c.extra);
    std::vector<int> selected;
    for (int i = 0; i < grid->Bookmarks()->Count(); ++i) {
      ds.GotoBookmark(grid->Bookmarks()->ItemAt(i));
      selected.push_back(RecNo());
    }
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, c.expected) << c.name;
  }
}

TEST_F(KeyedGrid, CtrlDeleteAsksAndDeletesOnOk) {
  Bind({dgRowSelect}, {dgEditing});
  ds.MoveBy(2);
  h.AnswerMessageBox(ui::mrCancel);
  Press(ui::VK_DELETE, {ui::ssCtrl});
  EXPECT_EQ(ds.RecordCount(), 30);
  h.AnswerMessageBox(ui::mrOk);
  Press(ui::VK_DELETE, {ui::ssCtrl});
  EXPECT_EQ(ds.RecordCount(), 29);
  EXPECT_EQ(RecNo(), 4);
  const auto boxes = h.TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].Text, u"Delete record?");
}

TEST_F(KeyedGrid, CtrlDeleteWithSeveralSelectedDeletesThemAll) {
  Bind({dgRowSelect, dgMultiSelect});
  for (int i = 0; i < 2; ++i) Press(ui::VK_DOWN, {ui::ssShift});
  h.AnswerMessageBox(ui::mrOk);
  Press(ui::VK_DELETE, {ui::ssCtrl});
  EXPECT_EQ(ds.RecordCount(), 27);
  const auto boxes = h.TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, u"Delete all selected records?");
  ds.First();
  EXPECT_EQ(RecNo(), 4);
}

TEST_F(KeyedGrid, DeleteIsRefusedOnAReadOnlyGrid) {
  Bind({dgRowSelect});
  grid->SetReadOnly(true);
  Press(ui::VK_DELETE, {ui::ssCtrl});
  EXPECT_EQ(ds.RecordCount(), 30);
  EXPECT_TRUE(h.TakeMessageBoxes().empty());
}

TEST_F(KeyedGrid, DownAtTheEndAppendsAndUpCancelsTheEmptyRecord) {
  Bind();
  Press(ui::VK_END, {ui::ssCtrl});
  Press(ui::VK_DOWN);
  EXPECT_EQ(ds.State(), db::dsInsert);
  Press(ui::VK_UP);
  EXPECT_EQ(ds.State(), db::dsBrowse);
  EXPECT_EQ(ds.RecordCount(), 30);
  EXPECT_EQ(RecNo(), 30);

  grid->SetAllowedOperations(grid->AllowedOperations() - alopAppendEx);
  Press(ui::VK_DOWN);
  EXPECT_EQ(ds.State(), db::dsBrowse);
}

TEST_F(KeyedGrid, InsertKeyInsertsAndEscapeCancels) {
  Bind();
  ds.MoveBy(3);
  Press(ui::VK_INSERT);
  EXPECT_EQ(ds.State(), db::dsInsert);
  Press(ui::VK_ESCAPE);
  EXPECT_EQ(ds.State(), db::dsBrowse);
  EXPECT_EQ(ds.RecordCount(), 30);
}

// A Before handler that closes the dataset under a key: the key stops there,
// the grid shows the closed dataset and opens again over it.
TEST_F(KeyedGrid, AKeyWhoseBeforeHandlerClosesTheDataSetStopsThere) {
  using Event = db::TDataSetNotifyEvent db::TDataSet::*;
  const struct {
    const char* name;
    Event on;
    bool inserting;  // the key meets a record being inserted
    std::uint16_t key;
  } cases[] = {
      {"Insert", &db::TDataSet::BeforeInsert, false, ui::VK_INSERT},
      {"Escape in an insert", &db::TDataSet::BeforeCancel, true, ui::VK_ESCAPE},
      {"Down past the last", &db::TDataSet::BeforeInsert, false, ui::VK_DOWN},
      {"F2 to edit", &db::TDataSet::BeforeEdit, false, ui::VK_F2},
  };
  auto Reopen = [this] {
    ds.Open();
    if (ds.RecordCount() == 0) gridtest::AppendNumbered(ds, 30);
    ds.First();
    h.ProcessEvents();
  };
  Bind();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.key == ui::VK_DOWN) ds.Last();
    if (c.inserting) ds.Insert();
    h.ProcessEvents();
    int fired = 0;
    ds.*c.on = [&fired](db::TDataSet* Sender) {
      if (fired++ == 0) Sender->Close();
    };
    Press(c.key);
    if (c.key == ui::VK_F2) {
      // The editor opened by F2 puts the record in edit on the first keystroke.
      h.Type(grid, u"7");
      h.ProcessEvents();
    }
    ds.*c.on = nullptr;
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(ds.Active());
    grid->Repaint();
    h.ProcessEvents();
    Reopen();
    EXPECT_EQ(ds.State(), db::dsBrowse);
    EXPECT_EQ(ds.RecordCount(), 30);
    EXPECT_EQ(RecNo(), 1);
  }
}

TEST_F(KeyedGrid, EscapeClearsTheSelection) {
  Bind({dgRowSelect, dgMultiSelect});
  Press(ui::VK_DOWN, {ui::ssShift});
  ASSERT_EQ(grid->Bookmarks()->Count(), 2);
  Press(ui::VK_ESCAPE);
  EXPECT_EQ(grid->Bookmarks()->Count(), 0);
}

TEST_F(KeyedGrid, SwitchingMultiSelectOffClearsAndRepaintsTheSelection) {
  Bind({dgRowSelect, dgMultiSelect});
  for (int i = 0; i < 2; ++i) Press(ui::VK_DOWN, {ui::ssShift});
  ASSERT_EQ(grid->Bookmarks()->Count(), 3);
  // Record 1 is selected but not current, record 5 neither: a pixel of each
  // row, in the same column.
  auto rowPixel = [&](const QImage& Img, int DataRow) {
    const TRect r = grid->CellRangeRect(1, grid->TitleOffset() + DataRow, 1, grid->TitleOffset() + DataRow);
    return Img.pixel(r.Right - 3, r.Top + 3);
  };
  QImage img = grid->Widget()->grab().toImage();
  ASSERT_NE(rowPixel(img, 0), rowPixel(img, 4));

  grid->SetOptions(grid->Options() - dgMultiSelect);
  EXPECT_EQ(grid->Bookmarks()->Count(), 0);
  EXPECT_EQ(grid->Selection()->SelectionType(), gstNon);
  img = grid->Widget()->grab().toImage();
  EXPECT_EQ(rowPixel(img, 0), rowPixel(img, 4));
  EXPECT_EQ(RecNo(), 3);
}

TEST_F(KeyedGrid, ShiftArrowsExtendARectangle) {
  Bind({dgMultiSelect});
  grid->SetSelectedIndex(0);
  Press(ui::VK_DOWN, {ui::ssShift});
  Press(ui::VK_RIGHT, {ui::ssShift});
  ASSERT_EQ(grid->Selection()->SelectionType(), gstRectangle);
  TDBGridExSelectionRect* rect = grid->Selection()->Rect();
  EXPECT_EQ(rect->LeftCol(), 0);
  EXPECT_EQ(rect->RightCol(), 1);
  EXPECT_EQ(RecNo(), 2);
  ds.First();
  EXPECT_EQ(rect->TopRow(), ds.GetBookmark());
}

TEST_F(KeyedGrid, TypingOpensTheEditorUnlessIncrementalSearchTakesIt) {
  struct Case {
    const char* name;
    bool incSearch, readOnly, opens;
  };
  for (const Case& c : {Case{"incremental search, read-only column", true, true, false},
                        Case{"incremental search", true, false, true}, Case{"plain", false, false, true},
                        Case{"read-only column", false, true, true}}) {
    grid->SetDataSource(nullptr);
    grid->SetOptionsEx(c.incSearch ? grid->OptionsEx() + dghIncSearch : grid->OptionsEx() - dghIncSearch);
    Bind();
    grid->Columns()->ColumnAt(grid->SelectedIndex())->SetReadOnly(c.readOnly);
    h.Type(grid, u"7");
    EXPECT_EQ(grid->InplaceEditor() && grid->InplaceEditor()->Visible(), c.opens) << c.name;
    grid->SetEditorMode(false);
    ds.Cancel();
  }
}

// An input method composing at the grid opens the cell editor, and the
// composition goes on there until its text is committed.
TEST_F(KeyedGrid, AnInputMethodComposesInTheCellEditor) {
  Bind();
  ASSERT_FALSE(grid->InplaceEditor() && grid->InplaceEditor()->Visible());
  QWidget* at = QApplication::focusWidget();
  ASSERT_NE(at, nullptr);
  QInputMethodEvent preedit(QStringLiteral("42"), {});
  QApplication::sendEvent(at, &preedit);
  h.ProcessEvents();
  ASSERT_NE(grid->InplaceEditor(), nullptr);
  EXPECT_TRUE(grid->InplaceEditor()->Visible());
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("42"));
  QApplication::sendEvent(QApplication::focusWidget(), &commit);
  h.ProcessEvents();
  EXPECT_EQ(grid->InplaceEditor()->Text(), u"42");
}

// Space steps a check box. A key handler that reopens the dataset rebuilds
// the columns: Space then steps nothing, in the freed column or elsewhere.
TEST_F(KeyedGrid, SpaceStepsACheckBoxColumnUnlessItsKeyHandlerReopensTheData) {
  ext::TExtMemoryData flags{nullptr};
  gridtest::OpenOneFlag(flags);
  src.SetDataSet(&flags);
  Bind();
  grid->Columns()->ColumnAt(0)->SetCheckboxes(true);
  h.Type(grid, u" ");
  EXPECT_TRUE(flags.Fields(0)->AsBoolean());
  h.Type(grid, u" ");
  EXPECT_FALSE(flags.Fields(0)->AsBoolean());
  int presses = 0;
  grid->OnKeyPress = [&](ui::TObject*, char16_t&) {
    ++presses;
    // Reopened the way a refreshed query comes back: the same record.
    flags.Close();
    flags.Open();
    flags.Append();
    flags.Fields(0)->SetAsBoolean(false);
    flags.Post();
  };
  h.Type(grid, u" ");
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(flags.RecordCount(), 1);
  EXPECT_FALSE(flags.Fields(0)->AsBoolean());
  grid->OnKeyPress = nullptr;
  src.SetDataSet(&ds);
}

// With the editor always shown, Right or Tab onto a check-box column
// closes the editor of the column left: the keys then reach the grid
// (Space toggles), not the old editor, and coming back opens it again.
TEST_F(KeyedGrid, AlwaysShownEditorClosesOnACheckBoxColumn) {
  ext::TExtMemoryData flags{nullptr};
  flags.FieldDefs().Add(u"N", db::ftInteger);
  flags.FieldDefs().Add(u"On", db::ftBoolean);
  flags.Open();
  flags.Append();
  flags.Fields(0)->SetAsInteger(5);
  flags.Fields(1)->SetAsBoolean(false);
  flags.Post();
  src.SetDataSet(&flags);
  for (std::uint16_t key : {ui::VK_RIGHT, ui::VK_TAB}) {
    Bind({dgEditing, dgAlwaysShowEditor});
    grid->Columns()->ColumnAt(1)->SetCheckboxes(true);
    grid->SetSelectedIndex(0);
    grid->SetEditorMode(true);
    h.ProcessEvents();
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    ASSERT_TRUE(grid->InplaceEditor()->Visible());
    Press(key);
    EXPECT_EQ(grid->SelectedIndex(), 1);
    EXPECT_FALSE(grid->InplaceEditor()->Visible()) << key;
    EXPECT_FALSE(grid->InplaceEditor()->Focused()) << key;
    h.Type(grid, u" ");
    EXPECT_TRUE(flags.Fields(1)->AsBoolean()) << key;
    EXPECT_EQ(flags.Fields(0)->AsInteger(), 5) << key;
    Press(ui::VK_LEFT);
    EXPECT_EQ(grid->SelectedIndex(), 0);
    EXPECT_TRUE(grid->InplaceEditor()->Visible()) << key;
    flags.Cancel();
    flags.Edit();
    flags.Fields(1)->SetAsBoolean(false);
    flags.Post();
  }
  src.SetDataSet(&ds);
}

int findDialogs = 0;
ui::String findText;
bool findModal = false;
void CountFindDialog(TCustomDBGridEx*, const ui::String& Text, const ui::String&,
                     const std::vector<ui::String>&, bool Modal) {
  ++findDialogs;
  findText = Text;
  findModal = Modal;
}

TEST_F(KeyedGrid, CtrlFStartsTheSearchAndAgainOpensTheFindDialog) {
  Bind();
  const TExecuteFindDialogProcEx saved = ExecuteFindDialogProc;
  ExecuteFindDialogProc = &CountFindDialog;
  findDialogs = 0;
  grid->SetOptionsEx(grid->OptionsEx() + dghIncSearch + dghDialogFind);
  Press('F', {ui::ssCtrl});
  EXPECT_TRUE(grid->InplaceSearching());
  EXPECT_EQ(findDialogs, 0);
  h.Type(grid, u"2");
  EXPECT_EQ(grid->InplaceSearchText(), u"2");
  EXPECT_EQ(RecNo(), 2);
  h.Type(grid, u"5");
  EXPECT_EQ(RecNo(), 25);
  Press(ui::VK_BACK);
  EXPECT_EQ(grid->InplaceSearchText(), u"2");
  Press('F', {ui::ssCtrl});
  EXPECT_FALSE(grid->InplaceSearching());
  EXPECT_EQ(findDialogs, 1);
  EXPECT_EQ(findText, u"2");
  EXPECT_TRUE(findModal) << "the grid shows its find dialog modal";
  // Without incremental search Ctrl+F is the find dialog at once.
  grid->SetOptionsEx(grid->OptionsEx() - dghIncSearch);
  Press('F', {ui::ssCtrl});
  EXPECT_EQ(findDialogs, 2);
  ExecuteFindDialogProc = saved;
}

TEST_F(KeyedGrid, TypingOnAReadOnlyColumnWithIncrementalSearchSearches) {
  Bind();
  grid->SetOptionsEx(grid->OptionsEx() + dghIncSearch);
  grid->Columns()->ColumnAt(0)->SetReadOnly(true);
  grid->SetSelectedIndex(0);
  h.Type(grid, u"17");
  EXPECT_TRUE(grid->InplaceSearching());
  EXPECT_EQ(RecNo(), 17);
  Press(ui::VK_ESCAPE);
  EXPECT_FALSE(grid->InplaceSearching());
  EXPECT_EQ(RecNo(), 17);
}

TEST_F(KeyedGrid, CtrlASelectsAllOnlyWhenTheActionIsAllowed) {
  Bind({dgMultiSelect});
  Press('A', {ui::ssCtrl});
  EXPECT_EQ(grid->Selection()->SelectionType(), gstNon);
  grid->SetEditActions({geaSelectAllEx});
  Press('A', {ui::ssCtrl});
  EXPECT_EQ(grid->Selection()->SelectionType(), gstAll);
}

TEST_F(KeyedGrid, ClipboardKeysNeedTheirEditAction) {
  Bind();
  struct Case {
    const char* name;
    std::uint16_t key;
    TShiftState shift;
    TDBGridExEditActions actions;
    const char16_t* clipboard;  // after the key, from "before" on record 5
    int recNo;
  };
  const Case cases[] = {
      {"Ctrl+C", 'C', {ui::ssCtrl}, {geaCopyEx}, u"5", 5},
      {"Ctrl+Insert", ui::VK_INSERT, {ui::ssCtrl}, {geaCopyEx}, u"5", 5},
      {"Ctrl+C without the action", 'C', {ui::ssCtrl}, {}, u"before", 5},
      {"Shift+Insert without the action", ui::VK_INSERT, {ui::ssShift}, {geaCopyEx}, u"before", 5},
  };
  for (const Case& c : cases) {
    ds.First();
    ds.MoveBy(4);
    grid->SetSelectedIndex(0);
    grid->SetEditActions(c.actions);
    ui::Clipboard()->SetAsText(u"before");
    Press(c.key, c.shift);
    EXPECT_EQ(ui::Clipboard()->AsText(), c.clipboard) << c.name;
    if (c.recNo != 0) {
      EXPECT_EQ(RecNo(), c.recNo) << c.name;
    }
    if (ds.State() != db::dsBrowse) ds.Post();
  }
}

TEST_F(KeyedGrid, PrevRecordValueShortCutCopiesTheRecordAbove) {
  Bind();
  ds.MoveBy(4);
  grid->SetSelectedIndex(0);
  Press(222, {ui::ssCtrl});
  EXPECT_EQ(ds.State(), db::dsEdit);
  EXPECT_EQ(ds.Fields(0)->AsInteger(), 4);
  ds.Cancel();
}

// The rows of the key table the first table leaves out: Ctrl with the
// vertical keys stays on the screen's rows, Tab and Shift+Tab wrap to the
// neighbouring record, Enter is Tab only when asked, Alt+Tab is the
// window's, and right to left the arrows swap.
TEST_F(KeyedGrid, KeyTableScreenRowsTabsEnterAndMirroredArrows) {
  Bind();
  const int page = grid->VisibleDataRowCount();
  ASSERT_GT(page, 6);
  // Records 5 to page + 4 on the screen, the current one in their middle.
  const int top = 5, bottom = page + 4, at = page + 1;
  struct Case {
    const char* name;
    std::uint16_t key;
    TShiftState shift;
    int fromColumn;
    bool enterAsTab, rightToLeft;
    int recNo, column;  // after the key
  };
  const Case cases[] = {
      {"Ctrl+PgUp", ui::VK_PRIOR, {ui::ssCtrl}, 1, false, false, top, 1},
      {"Ctrl+PgDn", ui::VK_NEXT, {ui::ssCtrl}, 1, false, false, bottom, 1},
      {"Ctrl+Up", ui::VK_UP, {ui::ssCtrl}, 1, false, false, top, 1},
      {"Ctrl+Down", ui::VK_DOWN, {ui::ssCtrl}, 1, false, false, bottom, 1},
      {"Tab past the last column", ui::VK_TAB, {}, 2, false, false, at + 1, 0},
      {"Shift+Tab past the first column", ui::VK_TAB, {ui::ssShift}, 0, false, false, at - 1, 2},
      {"Alt+Tab", ui::VK_TAB, {ui::ssAlt}, 1, false, false, at, 1},
      {"Enter as Tab", ui::VK_RETURN, {}, 1, true, false, at, 2},
      {"Shift+Enter as Shift+Tab", ui::VK_RETURN, {ui::ssShift}, 1, true, false, at, 0},
      {"Enter without the option", ui::VK_RETURN, {}, 1, false, false, at, 1},
      {"Left right to left", ui::VK_LEFT, {}, 1, false, true, at, 2},
      {"Right right to left", ui::VK_RIGHT, {}, 1, false, true, at, 0},
  };
  for (const Case& c : cases) {
    grid->SetOptionsEx(c.enterAsTab ? grid->OptionsEx() + dghEnterAsTab : grid->OptionsEx() - dghEnterAsTab);
    grid->SetBiDiMode(c.rightToLeft ? ui::bdRightToLeft : ui::bdLeftToRight);
    ds.First();
    ds.MoveBy(bottom - 1);
    ds.MoveBy(at - bottom);
    grid->SetSelectedIndex(c.fromColumn);
    grid->SetFocus();
    h.ProcessEvents();
    ASSERT_EQ(grid->Row() - grid->TopRow(), at - top) << c.name;
    Press(c.key, c.shift);
    EXPECT_EQ(RecNo(), c.recNo) << c.name;
    EXPECT_EQ(grid->SelectedIndex(), c.column) << c.name;
    EXPECT_EQ(ds.State(), db::dsBrowse) << c.name;
  }
  grid->SetBiDiMode(ui::bdLeftToRight);
}

// The keys that change data: cutting and pasting need their edit action,
// Delete empties a check-box cell that may be empty, Insert appends when
// only appending is allowed.
TEST_F(KeyedGrid, EditKeysCutPasteEmptyAndAppend) {
  Bind({dgEditing, dgMultiSelect});
  auto valueOf = [&](int Rec) {
    ds.First();
    ds.MoveBy(Rec - 1);
    return ds.Fields(0)->AsString();
  };
  struct Case {
    const char* name;
    std::uint16_t key;
    TShiftState shift;
    TDBGridExEditActions actions;
    const char16_t* value;  // of record 5's first cell after the key, from 5 with "7" on the clipboard
  };
  const Case cases[] = {
      {"Shift+Delete cuts", ui::VK_DELETE, {ui::ssShift}, {geaCutEx}, u""},
      {"Ctrl+X cuts", 'X', {ui::ssCtrl}, {geaCutEx}, u""},
      {"Shift+Delete without the action", ui::VK_DELETE, {ui::ssShift}, {}, u"5"},
      {"Ctrl+V pastes", 'V', {ui::ssCtrl}, {geaPasteEx}, u"7"},
      {"Shift+Insert pastes", ui::VK_INSERT, {ui::ssShift}, {geaPasteEx}, u"7"},
      {"Ctrl+V without the action", 'V', {ui::ssCtrl}, {}, u"5"},
  };
  for (const Case& c : cases) {
    valueOf(5);
    // The first cell of record 5 selected as a rectangle of its own.
    grid->SetSelectedIndex(1);
    Press(ui::VK_LEFT, {ui::ssShift});
    Press(ui::VK_RIGHT, {ui::ssShift});
    Press(ui::VK_LEFT, {ui::ssShift});
    grid->SetEditActions(c.actions);
    ui::Clipboard()->SetAsText(u"7");
    // A cut copies the cell (under its title), then asks before it empties it.
    const bool cut = c.value[0] == 0;
    if (cut) h.AnswerMessageBox(ui::mrOk);
    Press(c.key, c.shift);
    if (ds.State() != db::dsBrowse) ds.Post();
    EXPECT_EQ(valueOf(5), c.value) << c.name;
    EXPECT_EQ(valueOf(6), u"6") << c.name;
    EXPECT_EQ(ui::Clipboard()->AsText().find(u"5") != ui::String::npos, cut) << c.name;
    valueOf(5);
    ds.Edit();
    ds.Fields(0)->SetAsInteger(5);
    ds.Post();
    grid->ClearSelection();
  }
  const auto boxes = h.TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].Text, u"Clear selected cells?");
  grid->SetEditActions({});

  // Only appending allowed: Insert on record 5 adds the record at the end.
  grid->SetAllowedOperations(grid->AllowedOperations() - alopInsertEx);
  valueOf(5);
  Press(ui::VK_INSERT);
  ASSERT_EQ(ds.State(), db::dsInsert);
  ds.Fields(0)->SetAsInteger(31);
  ds.Post();
  EXPECT_EQ(valueOf(31), u"31");
  EXPECT_EQ(valueOf(5), u"5");
  EXPECT_EQ(ds.RecordCount(), 31);
}

// Delete on a check-box cell empties it unless the field must hold a value.
TEST_F(KeyedGrid, DeleteEmptiesACheckBoxCell) {
  ext::TExtMemoryData flags{nullptr};
  gridtest::OpenOneFlag(flags);
  src.SetDataSet(&flags);
  Bind();
  // A failed check must not leave the grid on the local table.
  struct Rebind {
    db::TDataSource& Src;
    db::TDataSet* Back;
    ~Rebind() { Src.SetDataSet(Back); }
  } rebind{src, &ds};
  grid->Columns()->ColumnAt(0)->SetCheckboxes(true);
  h.Type(grid, u" ");
  EXPECT_TRUE(flags.Fields(0)->AsBoolean());
  flags.Fields(0)->SetRequired(true);
  Press(ui::VK_DELETE);
  EXPECT_TRUE(flags.Fields(0)->AsBoolean());
  flags.Fields(0)->SetRequired(false);
  Press(ui::VK_DELETE);
  EXPECT_TRUE(flags.Fields(0)->IsNull());
  // With whole rows selected Delete is no cell's.
  h.Type(grid, u" ");
  EXPECT_TRUE(flags.Fields(0)->AsBoolean());
  grid->SetOptions(grid->Options() + dgRowSelect);
  Press(ui::VK_DELETE);
  EXPECT_TRUE(flags.Fields(0)->AsBoolean());
  EXPECT_TRUE(h.TakeMessageBoxes().empty());
}

// While an in-place search runs its keys come first: Ctrl+Enter and
// Ctrl+Shift+Enter find the next and previous match, Enter ends the search
// where it stands.
TEST_F(KeyedGrid, InplaceSearchKeysFindNextPreviousAndStop) {
  Bind();
  grid->SetOptionsEx(grid->OptionsEx() + dghIncSearch);
  grid->SetSelectedIndex(0);
  Press('F', {ui::ssCtrl});
  h.Type(grid, u"2");
  ASSERT_EQ(RecNo(), 2);
  Press(ui::VK_RETURN, {ui::ssCtrl});
  EXPECT_EQ(RecNo(), 20);
  Press(ui::VK_RETURN, {ui::ssCtrl});
  EXPECT_EQ(RecNo(), 21);
  Press(ui::VK_RETURN, {ui::ssCtrl, ui::ssShift});
  EXPECT_EQ(RecNo(), 20);
  EXPECT_TRUE(grid->InplaceSearching());
  Press(ui::VK_RETURN);
  EXPECT_FALSE(grid->InplaceSearching());
  EXPECT_EQ(RecNo(), 20);
  EXPECT_EQ(ds.State(), db::dsBrowse);
}

// The search belongs to the column it started in: moving to another column
// by key ends it, so what is typed next is not matched against the new
// column as a continuation of the old text.
TEST_F(KeyedGrid, AnotherColumnEndsTheInplaceSearch) {
  Bind();
  grid->SetOptionsEx(grid->OptionsEx() + dghIncSearch);
  const struct {
    const char* name;
    std::uint16_t key;
    TShiftState shift;
  } cases[] = {{"Right", ui::VK_RIGHT, {}}, {"Tab", ui::VK_TAB, {}}, {"End", ui::VK_END, {}}};
  for (const auto& c : cases) {
    grid->SetSelectedIndex(0);
    Press('F', {ui::ssCtrl});
    h.Type(grid, u"1");
    ASSERT_TRUE(grid->InplaceSearching()) << c.name;
    Press(c.key, c.shift);
    EXPECT_NE(grid->SelectedIndex(), 0) << c.name;
    EXPECT_FALSE(grid->InplaceSearching()) << c.name;
    EXPECT_TRUE(grid->InplaceSearchText().empty()) << c.name;
  }
}

// A column that asks for its own input method has it as soon as it is
// entered, by key or by mouse, and the next column gets the grid's back.
TEST_F(KeyedGrid, EnteringAColumnTakesItsInputMethod) {
  Bind({dgEditing});
  TColumnEx* b = grid->Columns()->ColumnAt(1);
  b->SetImeMode(ui::imOpen);
  b->SetImeName(u"中文 - 拼音");
  grid->SetSelectedIndex(0);
  h.ProcessEvents();
  ASSERT_EQ(grid->ImeMode(), ui::imDontCare);

  Press(ui::VK_RIGHT);
  ASSERT_EQ(grid->SelectedIndex(), 1);
  EXPECT_EQ(grid->ImeMode(), ui::imOpen);
  EXPECT_EQ(grid->ImeName(), u"中文 - 拼音");
  Press(ui::VK_RIGHT);
  EXPECT_EQ(grid->ImeMode(), ui::imDontCare);
  EXPECT_EQ(grid->ImeName(), u"");

  const ui::TRect cell = grid->CellRect(grid->DataColToGridCol(1), grid->Row());
  h.Click(grid, ui::TPoint{cell.Left + 3, cell.Top + 3});
  h.ProcessEvents();
  ASSERT_EQ(grid->SelectedIndex(), 1);
  EXPECT_EQ(grid->ImeMode(), ui::imOpen);

  // The first cell editor, made in that column, takes it too, as the
  // editors made before do.
  ASSERT_EQ(grid->InplaceEditor(), nullptr);
  Press(ui::VK_F2);
  ASSERT_NE(grid->InplaceEditor(), nullptr);
  EXPECT_EQ(grid->InplaceEditor()->ImeMode(), ui::imOpen);
  EXPECT_EQ(grid->InplaceEditor()->ImeName(), u"中文 - 拼音");
}

// A detail panel under the current record with one edit in it.
struct DetailPanelKeys : KeyedGrid {
  ui::TEdit* edit = nullptr;
  void Prepare() override {
    KeyedGrid::Prepare();
    edit = new ui::TEdit(form);
    edit->SetParent(grid->RowDetailPanelControl());
    grid->RowDetailPanel()->SetActive(true);
  }
};

TEST_F(DetailPanelKeys, CtrlDownOpensThePanelIntoItsEditAndCtrlUpComesBack) {
  Bind();
  Press(ui::VK_DOWN, {ui::ssCtrl});
  EXPECT_TRUE(grid->RowDetailPanel()->Visible());
  EXPECT_TRUE(edit->Focused());
  EXPECT_EQ(RecNo(), 1);
  // Ctrl+Up inside the panel: the panel hears the child's key first.
  h.Key(edit, ui::VK_UP, {ui::ssCtrl});
  h.ProcessEvents();
  EXPECT_TRUE(grid->Focused());
  // Down with the panel open goes into it rather than to the next record.
  Press(ui::VK_DOWN);
  EXPECT_TRUE(edit->Focused());
  EXPECT_EQ(RecNo(), 1);
}

TEST_F(DetailPanelKeys, KeypadKeysShowAndHideThePanel) {
  Bind();
  struct Case {
    std::uint16_t key;
    bool visible;
  };
  for (const Case& c : {Case{ui::VK_ADD, true}, Case{ui::VK_SUBTRACT, false}, Case{ui::VK_MULTIPLY, true},
                        Case{ui::VK_MULTIPLY, false}}) {
    grid->SetFocus();
    Press(c.key);
    EXPECT_EQ(grid->RowDetailPanel()->Visible(), c.visible) << c.key;
  }
  // Their characters open no editor.
  h.Type(grid, u"+");
  EXPECT_FALSE(grid->InplaceEditor() && grid->InplaceEditor()->Visible());
  // A record that has no panel (the grid's event says so) keeps it closed.
  grid->OnCheckRowHaveDetailPanel = [](TCustomDBGridEx*, bool& Has) { Has = false; };
  Press(ui::VK_ADD);
  EXPECT_FALSE(grid->RowDetailPanel()->Visible());
}

// A memory table of (City, N) records grouped by City: B1, A2, B3, C4.
struct GroupedKeys : gridtest::ShownGrid {
  gridtest::TMemTableDataSet ds;
  db::TDataSource src{nullptr};
  void Prepare() override {
    ds.FieldDefs().Add(u"City", db::ftString, 10);
    ds.FieldDefs().Add(u"N", db::ftInteger);
    ds.Open();
    int n = 0;
    for (const char16_t* city : {u"B", u"A", u"B", u"C"}) {
      ds.Append();
      ds.Fields(0)->SetAsString(city);
      ds.Fields(1)->SetAsInteger(++n);
      ds.Post();
    }
    ds.First();
    src.SetDataSet(&ds);
    grid->SetDataSource(&src);
    auto* level = static_cast<TDBGridExDataGroupLevelEx*>(grid->DataGrouping()->GroupLevels()->Add());
    level->SetColumn(grid->Columns()->ColumnAt(0));
    grid->DataGrouping()->SetActive(true);
  }
  void Focus() {
    grid->SetFocus();
    h.ProcessEvents();
  }
  void Press(std::uint16_t Key, TShiftState Shift = {}) {
    h.Key(grid, Key, Shift);
    h.ProcessEvents();
  }
  TGridGroupDataTreeEx* Tree() { return grid->DataGrouping()->GroupDataTree(); }
  TGroupDataTreeNodeEx* Group(int I) { return Tree()->Root()->ChildAt(I); }
};

TEST_F(GroupedKeys, AGroupRowTakesTheKeysOfTheGroupTree) {
  Focus();
  grid->SetEditActions({geaSelectAllEx});
  grid->SetOptions(grid->Options() + TDBGridOptions{dgMultiSelect});
  struct Case {
    const char* name;
    std::uint16_t key;
    TShiftState shift;
    bool expanded;  // group A, which starts collapsed and current
    int row;        // visible node of the current row
  };
  const Case cases[] = {
      {"Right expands", ui::VK_RIGHT, {}, true, 0},
      {"Left collapses", ui::VK_LEFT, {}, false, 0},
      {"keypad * toggles", ui::VK_MULTIPLY, {}, true, 0},
      {"keypad - collapses", ui::VK_SUBTRACT, {}, false, 0},
      {"keypad + expands", ui::VK_ADD, {}, true, 0},
      {"Down goes to the next row", ui::VK_DOWN, {}, false, 1},
      {"Ctrl+A selects nothing on a group row", 'A', {ui::ssCtrl}, false, 0},
      {"Insert adds no record on a group row", ui::VK_INSERT, {}, false, 0},
  };
  for (const Case& c : cases) {
    if (c.key == ui::VK_DOWN || c.key == 'A' || c.key == ui::VK_INSERT) Group(0)->SetExpanded(false);
    grid->SetCurrentGroupNode(Group(0), true);
    Press(c.key, c.shift);
    EXPECT_EQ(Group(0)->Expanded(), c.expanded) << c.name;
    EXPECT_EQ(Tree()->IndexOfVisibleNode(grid->CurGroupDataNode()), c.row) << c.name;
    EXPECT_EQ(ds.State(), db::dsBrowse) << c.name;
    EXPECT_EQ(grid->Selection()->SelectionType(), gstNon) << c.name;
  }
}

TEST_F(GroupedKeys, InsertOnARecordRowJoinsItsGroupAndWithoutInsertAppends) {
  Focus();
  Tree()->ExpandLevel(1);
  ds.SetRecNo(3);  // the second B
  grid->SetCurrentGroupNode(Tree()->GetNodeByRecordViewNo(2), true);
  Press(ui::VK_INSERT);
  ASSERT_EQ(ds.State(), db::dsInsert);
  EXPECT_EQ(ds.Fields(0)->AsString(), u"B");
  ds.Cancel();

  grid->SetAllowedOperations(grid->AllowedOperations() - alopInsertEx);
  ds.SetRecNo(3);
  grid->SetCurrentGroupNode(Tree()->GetNodeByRecordViewNo(2), true);
  Press(ui::VK_INSERT);
  ASSERT_EQ(ds.State(), db::dsInsert);
  EXPECT_EQ(ds.Fields(0)->AsString(), u"") << "an appended record takes no group's key";
  ds.Cancel();
}

TEST_F(GroupedKeys, EscapeEndsMovingAGroupPanelItemWithoutApplying) {
  GroupedKeys::Focus();
  grid->SetCurrentGroupNode(Group(0), true);
  grid->StartGroupPanelMoving(0, 0);
  ASSERT_EQ(grid->DBGridExState(), dgsGroupPanelTitleMoving);
  ASSERT_TRUE(ExistingGridMoveLine() && ExistingGridMoveLine()->Visible());
  Press(ui::VK_ESCAPE);
  EXPECT_EQ(grid->DBGridExState(), dgsNormal);
  EXPECT_FALSE(ExistingGridMoveLine()->Visible()) << "the drop marker goes with the move";
  EXPECT_EQ(grid->DataGrouping()->ActiveGroupLevelsCount(), 1);
}

TEST_F(KeyedGrid, TextTypedIntoTheEditorReachesTheField) {
  Bind({dgEditing});
  grid->SetSelectedIndex(1);
  Press(ui::VK_F2);
  ASSERT_TRUE(grid->InplaceEditor() && grid->InplaceEditor()->Visible());
  h.Type(grid->InplaceEditor(), u"42");
  h.ProcessEvents();
  Press(ui::VK_DOWN);
  ds.First();
  EXPECT_EQ(ds.FieldByName(u"B")->AsInteger(), 42);
}

// A column-enter or column-exit handler that closes the dataset (or closes
// and reopens it) leaves Right nothing to read: no error shows, and the
// grid goes on.
TEST_F(KeyedGrid, AColumnEnterHandlerThatClosesTheDataEndsTheMoveQuietly) {
  Bind();
  for (bool onExit : {false, true}) {
    for (bool reopen : {false, true}) {
      grid->SetSelectedIndex(0);
      auto closing = [&, reopen](ui::TObject*) {
        grid->OnColEnter = nullptr;
        grid->OnColExit = nullptr;
        ds.Close();
        if (reopen) ds.Open();
      };
      (onExit ? grid->OnColExit : grid->OnColEnter) = closing;
      Press(ui::VK_RIGHT, {ui::ssShift});
      Press(ui::VK_RIGHT);
      EXPECT_TRUE(h.TakeMessageBoxes().empty()) << onExit << reopen;
      if (!reopen) ds.Open();
      gridtest::AppendNumbered(ds, 30);
      h.ProcessEvents();
      Press(ui::VK_DOWN);
      EXPECT_EQ(RecNo(), 2) << onExit << reopen;
    }
  }
}

// Painting changes nothing but pixels: a cell-parameter handler that
// disables and enables the dataset's controls while a row paints leaves
// the grid on its record, and text typed next reaches that record.
TEST_F(KeyedGrid, ACellHandlerThatDisablesControlsDuringAPaintMovesNothing) {
  Bind({dgEditing});
  ds.First();
  ds.MoveBy(2);
  grid->SetSelectedIndex(1);
  h.ProcessEvents();
  const int row = grid->Row();
  grid->OnGetCellParams = [&](ui::TObject*, TColumnEx*, ui::TFont*, ui::TColor&, TGridDrawState) {
    ds.DisableControls();
    ds.EnableControls();
  };
  grid->Widget()->grab();
  h.ProcessEvents();
  EXPECT_EQ(grid->Row(), row);
  EXPECT_EQ(RecNo(), 3);
  Press(ui::VK_F2);
  ASSERT_TRUE(grid->InplaceEditor() && grid->InplaceEditor()->Visible());
  h.Type(grid->InplaceEditor(), u"42");
  grid->Widget()->grab();
  Press(ui::VK_RETURN);
  grid->OnGetCellParams = nullptr;
  ds.First();
  ds.MoveBy(2);
  EXPECT_EQ(ds.FieldByName(u"B")->AsInteger(), 42);
  int typedInto = 0;
  for (ds.First(); !ds.Eof(); ds.Next()) typedInto += !ds.FieldByName(u"B")->IsNull();
  EXPECT_EQ(typedInto, 1);
}

// A paint handler that moves the dataset moves it for good: once the paint
// is over the grid stands on the record the handler left the dataset on, and
// the dataset stays there. A handler that moves it on every paint to where
// the grid already stands costs no paint after the one that follows it.
TEST_F(KeyedGrid, ADatasetMovedByAPaintHandlerIsFollowedNotMovedBack) {
  Bind();
  ds.First();
  ds.MoveBy(2);
  h.ProcessEvents();
  ASSERT_EQ(RecNo(), 3);
  int target = 0;
  grid->OnGetCellParams = [&](ui::TObject*, TColumnEx*, ui::TFont*, ui::TColor&, TGridDrawState) {
    if (target != 0) return;
    ds.Next();
    target = RecNo();
  };
  grid->Invalidate();
  grid->Widget()->grab();
  h.ProcessEvents();
  grid->Widget()->grab();
  h.ProcessEvents();
  ASSERT_NE(target, 0);
  EXPECT_EQ(RecNo(), target);
  // Keys move from the row the grid stands on.
  grid->OnGetCellParams = nullptr;
  Press(ui::VK_DOWN);
  EXPECT_EQ(RecNo(), target + 1);

  int paints = 0;
  grid->OnGetCellParams = [&](ui::TObject*, TColumnEx*, ui::TFont*, ui::TColor&, TGridDrawState) {
    ++paints;
    ds.First();
  };
  grid->Invalidate();
  for (int i = 0; i < 3; ++i) {
    grid->Widget()->grab();
    h.ProcessEvents();
  }
  EXPECT_EQ(RecNo(), 1);
  const int settled = paints;
  h.ProcessEvents();
  h.ProcessEvents();
  EXPECT_EQ(paints, settled);
  grid->OnGetCellParams = nullptr;
  Press(ui::VK_DOWN);
  EXPECT_EQ(RecNo(), 2);
}

// A cell handler that closes the dataset, or closes and reopens it (the
// columns are built anew), while the cells paint: the paint ends without an
// error or a read of the freed columns, and the grid goes on afterwards.
TEST_F(KeyedGrid, APaintHandlerThatClosesTheDataEndsThePaintQuietly) {
  Bind();
  enum Through { cellParams, advDraw, drawColumnCell };
  for (Through through : {cellParams, advDraw, drawColumnCell}) {
    for (bool reopen : {false, true}) {
      SCOPED_TRACE(testing::Message() << "through " << through << " reopen " << reopen);
      bool closed = false;
      auto closing = [&, reopen] {
        if (closed) return;
        closed = true;
        ds.Close();
        if (reopen) ds.Open();
      };
      if (through == cellParams)
        grid->OnGetCellParams = [&](ui::TObject*, TColumnEx*, ui::TFont*, ui::TColor&, TGridDrawState) {
          closing();
        };
      if (through == advDraw)
        grid->OnAdvDrawDataCell = [&](TCustomDBGridEx*, TGridCoord, TGridCoord, TColumnEx*, const ui::TRect&,
                                      TColCellParamsEx&, bool&) { closing(); };
      if (through == drawColumnCell)
        grid->OnDrawColumnCell = [&](ui::TObject*, const ui::TRect&, int, TColumnEx*, TGridDrawState) {
          closing();
        };
      grid->Widget()->grab();
      h.ProcessEvents();
      grid->OnGetCellParams = nullptr;
      grid->OnAdvDrawDataCell = nullptr;
      grid->OnDrawColumnCell = nullptr;
      ASSERT_TRUE(closed);
      EXPECT_TRUE(h.TakeMessageBoxes().empty());
      if (!ds.Active()) ds.Open();
      gridtest::AppendNumbered(ds, 30);
      h.ProcessEvents();
      grid->Widget()->grab();
      Press(ui::VK_DOWN);
      EXPECT_EQ(RecNo(), 2);
    }
  }
}

// A footer row count far beyond a screen (from code or a stored layout) is
// cut to what the tallest window could show; the grid stays usable: keys
// move records and the footer paints at the bottom.
TEST_F(KeyedGrid, AFooterRowCountBeyondAnyScreenIsCut) {
  Bind();
  for (int asked : {1000000, TCustomDBGridEx::kMaxFooterRowCount + 1, INT_MAX}) {
    grid->SetFooterRowCount(asked);
    EXPECT_EQ(grid->FooterRowCount(), TCustomDBGridEx::kMaxFooterRowCount) << asked;
  }
  grid->SetFooterRowCount(3);
  EXPECT_EQ(grid->FooterRowCount(), 3);
  grid->SetFooterRowCount(TCustomDBGridEx::kMaxFooterRowCount);
  h.ProcessEvents();
  for (int i = 0; i < 3; ++i) Press(ui::VK_DOWN);
  EXPECT_EQ(RecNo(), 4);
  grid->Widget()->grab();
  grid->SetFooterRowCount(0);
}

// A data source switched from one open dataset to another: the grid shows
// the new dataset's fields and records, and back again the old ones.
TEST_F(KeyedGrid, ADataSourceSwitchedToAnotherOpenDatasetShowsItsFields) {
  Bind();
  ext::TExtMemoryData other{nullptr};
  other.FieldDefs().Add(u"X", db::ftString, 8);
  other.Open();
  for (const char16_t* v : {u"p", u"q"}) {
    other.Append();
    other.Fields(0)->SetAsString(v);
    other.Post();
  }
  src.SetDataSet(&other);
  h.ProcessEvents();
  ASSERT_EQ(grid->Columns()->Count(), 1);
  EXPECT_EQ(grid->Columns()->ColumnAt(0)->FieldName(), u"X");
  EXPECT_EQ(grid->RowCount() - grid->TopDataOffset(), 2);
  src.SetDataSet(&ds);
  h.ProcessEvents();
  ASSERT_EQ(grid->Columns()->Count(), 3);
  EXPECT_EQ(grid->Columns()->ColumnAt(1)->FieldName(), u"B");
}

// A handler that points the data source at another dataset and frees the
// one the key was moving in: Shift+Right (extending a rectangle through a
// column-enter handler) and Shift+Down or Shift+PgDn (through a selection
// handler, from the last record, where Down appends) go no further in the
// freed dataset, extend nothing into the new one and append nothing to it.
TEST_F(KeyedGrid, AHandlerThatSwapsAndFreesTheDatasetEndsTheKeyQuietly) {
  enum Through { colEnter, selectionChanged };
  struct Case {
    Through through;
    std::uint16_t key;
    TShiftState shift;
  };
  const Case cases[] = {
      {colEnter, ui::VK_RIGHT, {ui::ssShift}},
      {selectionChanged, ui::VK_DOWN, {ui::ssShift}},
      {selectionChanged, ui::VK_NEXT, {ui::ssShift}},
  };
  Bind({dgMultiSelect, dgEditing});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "through " << c.through << " key " << c.key);
    grid->SetDataSource(nullptr);
    auto* gone = new ext::TExtMemoryData(nullptr);
    gridtest::OpenNumbered(*gone, src, {u"N", u"B"}, 2);
    ext::TExtMemoryData other{nullptr};
    gridtest::OpenNumbered(other, src, {u"X", u"Y"}, 3);
    src.SetDataSet(gone);
    grid->SetDataSource(&src);
    h.ProcessEvents();
    gone->Last();  // Down from here would append
    grid->SetSelectedIndex(0);
    bool swapped = false;
    auto swap = [&] {
      if (swapped) return;
      swapped = true;
      src.SetDataSet(&other);
      delete gone;
    };
    if (c.through == colEnter) grid->OnColEnter = [&](ui::TObject*) { swap(); };
    if (c.through == selectionChanged) grid->OnSelectionChanged = [&](ui::TObject*) { swap(); };
    Press(c.key, c.shift);
    grid->OnColEnter = nullptr;
    grid->OnSelectionChanged = nullptr;
    ASSERT_TRUE(swapped);
    EXPECT_TRUE(h.TakeMessageBoxes().empty());
    EXPECT_EQ(other.State(), db::dsBrowse);
    EXPECT_EQ(other.RecordCount(), 3);
    grid->SetDataSource(nullptr);
    src.SetDataSet(&ds);
  }
}

// --- row panels ------------------------------------------------------------------------------

// A two-line panel: A and B on the first line, C (wider than A) and D on
// the second. By place the columns are A, C, B, D.
struct PanelKeys : gridtest::ShownNumberedGrid {
  void Prepare() override {
    gridtest::OpenNumbered(ds, src, {u"A", u"B", u"C", u"D"}, 10);
    grid->SetDataSource(&src);
    grid->Columns()->SetState(csCustomized);
    const int widths[] = {60, 60, 80, 40};
    for (int i = 0; i < 4; ++i) grid->Columns()->ColumnAt(i)->SetWidth(widths[i]);
    grid->Columns()->ColumnAt(2)->SetInRowLinePos(1);
    grid->Columns()->ColumnAt(3)->SetInRowLinePos(1);
    grid->RowPanel()->SetActive(true);
    h.ProcessEvents();
    grid->SetFocus();
    h.ProcessEvents();
  }
  void Press(std::uint16_t Key, TShiftState Shift = {}) {
    h.Key(grid, Key, Shift);
    h.ProcessEvents();
  }
  ui::String Selected() { return grid->Columns()->ColumnAt(grid->SelectedIndex())->FieldName(); }
  int Index(const char16_t* Name) {
    for (int i = 0; i < grid->Columns()->Count(); ++i)
      if (grid->Columns()->ColumnAt(i)->FieldName() == Name) return i;
    return -1;
  }
  // Where a panel column's value lies in the current row.
  ui::TRect PanelCell(const char16_t* Name) {
    const ui::TRect cell = grid->CellBounds(grid->IndicatorOffset(), grid->Row());
    const auto& p = grid->Columns()->ColumnAt(Index(Name))->RowPlacement();
    return {cell.Left + p.DataCellLeft, cell.Top + p.Top, cell.Left + p.DataCellLeft + p.DataCellWidth,
            cell.Top + p.Top + p.Height};
  }
};

TEST_F(PanelKeys, CellToCellArrowsWalkThePanelAndUpDownKeepTheirColumn) {
  ASSERT_EQ(grid->Columns()->ColumnAt(1)->FieldName(), u"C");
  grid->RowPanel()->SetNavKeysNavigationType(rpntCellToCellEx);
  struct Case {
    const char* name;
    std::uint16_t key;
    const char16_t* column;
    int recNo;
  };
  // From A of record 3, one key after the other.
  const Case cases[] = {
      {"Right to B", ui::VK_RIGHT, u"B", 3},
      {"Right at the line's end", ui::VK_RIGHT, u"B", 3},
      {"Down from B to C, the nearest under it", ui::VK_DOWN, u"C", 3},
      // C lies under A too; the run started at B, so Up goes back there.
      {"Up back to B", ui::VK_UP, u"B", 3},
      {"Left to A", ui::VK_LEFT, u"A", 3},
      {"Down to C", ui::VK_DOWN, u"C", 3},
      {"Down at the panel's bottom: next record", ui::VK_DOWN, u"C", 4},
      {"Right to D", ui::VK_RIGHT, u"D", 4},
      {"Up to B", ui::VK_UP, u"B", 4},
      {"Up at the panel's top: previous record", ui::VK_UP, u"B", 3},
  };
  ds.MoveBy(2);
  grid->SetSelectedIndex(Index(u"A"));
  ASSERT_EQ(Selected(), u"A");
  for (const Case& c : cases) {
    Press(c.key);
    EXPECT_EQ(Selected(), c.column) << c.name;
    EXPECT_EQ(RecNo(), c.recNo) << c.name;
    EXPECT_EQ(grid->Col(), grid->IndicatorOffset()) << c.name;
  }
}

TEST_F(PanelKeys, RowToRowArrowsMoveRecordsAndColumnsInOrder) {
  grid->SetSelectedIndex(Index(u"A"));
  Press(ui::VK_RIGHT);
  EXPECT_EQ(Selected(), u"C");
  Press(ui::VK_DOWN);
  EXPECT_EQ(Selected(), u"C");
  EXPECT_EQ(RecNo(), 2);
  Press(ui::VK_LEFT);
  EXPECT_EQ(Selected(), u"A");
}

TEST_F(PanelKeys, TheEditorLiesOverThePanelCellAndCommitsToItsColumn) {
  grid->SetOptions(grid->Options() + dgEditing);
  grid->RowPanel()->SetNavKeysNavigationType(rpntCellToCellEx);
  grid->SetSelectedIndex(Index(u"B"));
  Press(ui::VK_F2);
  TInplaceEdit* editor = grid->InplaceEditor();
  ASSERT_TRUE(editor && editor->Visible());
  EXPECT_EQ(editor->BoundsRect(), PanelCell(u"B"));
  // B's empty value, not A's number that the grid's own column would give.
  EXPECT_EQ(editor->Text(), u"");
  h.Type(editor, u"42");
  h.ProcessEvents();
  EXPECT_EQ(editor->Text(), u"42");
  // Moving to D writes B's text into B, not into the new column.
  Press(ui::VK_DOWN);
  Press(ui::VK_RIGHT);
  EXPECT_EQ(Selected(), u"D");
  EXPECT_EQ(ds.FieldByName(u"B")->AsInteger(), 42);
  EXPECT_TRUE(ds.FieldByName(u"D")->IsNull());
  Press(ui::VK_F2);
  ASSERT_TRUE(grid->InplaceEditor()->Visible());
  EXPECT_EQ(grid->InplaceEditor()->BoundsRect(), PanelCell(u"D"));
}

// A grid that records what it is asked to repaint.
struct RepaintRecordingGrid : TDBGridEx {
  using TDBGridEx::TDBGridEx;
  std::vector<ui::TRect> Invalidated;
  void InvalidateRect(const ui::TRect& R) override {
    Invalidated.push_back(R);
    TDBGridEx::InvalidateRect(R);
  }
};

struct PanelEditor : PanelKeys {
  RepaintRecordingGrid* recording = nullptr;
  void Prepare() override {
    delete grid;
    grid = recording = new RepaintRecordingGrid(form);
    grid->SetParent(form);
    grid->SetBounds(0, 0, 300, 200);
    PanelKeys::Prepare();
  }
};

TEST_F(PanelEditor, OneLineCellKeepsAOneLineEditorAndWidthsMoveTheCellsBeside) {
  grid->SetOptions(grid->Options() + dgEditing);
  grid->RowPanel()->SetNavKeysNavigationType(rpntCellToCellEx);
  grid->Columns()->ColumnAt(Index(u"B"))->SetWordWrap(true);
  grid->SetSelectedIndex(Index(u"B"));
  Press(ui::VK_F2);
  auto* editor = dynamic_cast<TDBGridInplaceEdit*>(grid->InplaceEditor());
  ASSERT_TRUE(editor && editor->Visible());
  // The panel row is two lines high, B's cell one.
  EXPECT_FALSE(editor->WordWrap());

  // The editor repaints itself, not the panel under it.
  recording->Invalidated.clear();
  editor->Invalidate();
  EXPECT_TRUE(recording->Invalidated.empty());

  // The mouse beside the text points; over the text it is the edit's own.
  h.MouseMove(editor, {0, editor->Height() / 2});
  EXPECT_EQ(editor->Widget()->cursor().shape(), Qt::ArrowCursor);
  h.MouseMove(editor, {editor->Width() / 2, editor->Height() / 2});
  EXPECT_EQ(editor->Widget()->cursor().shape(), Qt::IBeamCursor);

  // Down leaves the one-line editor for the cell under it.
  Press(ui::VK_DOWN);
  EXPECT_EQ(Selected(), u"C");

  // A wider C pushes D along its line; the panel's one grid column takes
  // the panel's width, not C's.
  const int dLeft = grid->Columns()->ColumnAt(Index(u"D"))->RowPlacement().Left;
  grid->Columns()->ColumnAt(Index(u"C"))->SetWidth(120);
  h.ProcessEvents();
  EXPECT_EQ(grid->Columns()->ColumnAt(Index(u"D"))->RowPlacement().Left, dLeft + 40);
  EXPECT_NE(grid->ColWidths(grid->IndicatorOffset()), 120);
  h.SaveScreenshot(grid, "row_panel_wider_column");
}

}  // namespace

// The user types a digit and the key after it while the window thread is
// busy: both arrive together. The digit belongs to the record it was typed
// on, whatever the key after it does.
TEST_F(KeyedGrid, ACharacterAndTheKeyQueuedBehindItAreHandledInTheOrderTyped) {
  Bind();
  struct Case {
    const char* name;
    int from;  // record typed on
    char16_t typed;
    std::uint16_t key;
    int typedRecordHolds;  // in field N afterwards
    int records;           // posted records afterwards
  };
  const Case cases[] = {
      {"Down", 5, u'9', ui::VK_DOWN, 9, 30},
      {"Up", 5, u'9', ui::VK_UP, 9, 30},
      {"Tab", 5, u'9', ui::VK_TAB, 9, 30},
      {"Enter", 5, u'9', ui::VK_RETURN, 9, 30},
      {"PgDn", 5, u'9', ui::VK_NEXT, 9, 30},
      {"Escape", 5, u'9', ui::VK_ESCAPE, 5, 30},
      {"Down on the last record", 30, u'7', ui::VK_DOWN, 7, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    grid->SetEditorMode(false);
    ds.Cancel();
    ds.First();
    ds.MoveBy(c.from - 1);
    grid->SetSelectedIndex(0);
    grid->SetFocus();
    h.ProcessEvents();
    h.QueueType(grid, ui::String(1, c.typed));
    h.QueueKey(grid, c.key);
    h.ProcessEvents();
    grid->SetEditorMode(false);
    if (ds.State() == db::dsInsert && !ds.Modified()) ds.Cancel();
    ds.CheckBrowseMode();
    EXPECT_EQ(ds.RecordCount(), c.records);
    ds.First();
    for (int i = 1; !ds.Eof(); ++i, ds.Next()) {
      EXPECT_EQ(ds.Fields(0)->AsInteger(), i == c.from ? c.typedRecordHolds : i) << "record " << i;
    }
    // Put the typed record back for the next case.
    ds.First();
    ds.MoveBy(c.from - 1);
    ds.Edit();
    ds.Fields(0)->SetAsInteger(c.from);
    ds.Post();
  }
}

namespace {

// A grid of three numbered records in a dialog with a Cancel button, which
// Escape presses when no control claims the key.
struct GridInADialog : ::testing::Test {
  uitest::Harness h;
  gridtest::OwnGridOnForm<> on{h, {u"N", u"M"}, 3};
  ext::TExtMemoryData& ds = on.ds;
  ui::TForm* form = on.form;
  TDBGridEx* g = on.grid;

  void SetUp() override {
    auto* cancel = new ui::TButton(form);
    cancel->SetParent(form);
    cancel->SetBounds(310, 10, 80, 24);
    cancel->SetCancel(true);
    cancel->SetModalResult(ui::mrCancel);
  }
  // A 9 typed at the grid: its cell editor opens with it and has the keyboard.
  void TypeNine() {
    g->SetFocus();
    h.ProcessEvents();
    h.Type(g, u"9");
    h.ProcessEvents();
    ASSERT_TRUE(g->InplaceEditor() && g->InplaceEditor()->Focused());
  }
  // Escape pressed where the keyboard is; whether the dialog stays open.
  bool Escape() {
    auto* at = dynamic_cast<ui::TWinControl*>(ui::FindControl(QApplication::focusWidget()));
    EXPECT_NE(at, nullptr);
    if (!at) return false;
    h.Key(at, ui::VK_ESCAPE);
    h.ProcessEvents();
    return form->ModalResult() == ui::mrNone;
  }
};

}  // namespace

// Text typed into a cell and not yet taken into the record: the first
// Escape, pressed in the cell's editor, reverts it and leaves the dialog
// open; the second closes it.
TEST_F(GridInADialog, EscapeInTheCellEditorRevertsTypedTextBeforeClosingTheDialog) {
  std::vector<bool> open;
  h.Post([&] {
    TypeNine();
    if (HasFatalFailure()) return;
    open.push_back(Escape());
    if (open.back()) open.push_back(Escape());
  });
  EXPECT_EQ(form->ShowModal(), ui::mrCancel);
  ASSERT_EQ(open.size(), 2u) << "the first Escape closed the dialog";
  EXPECT_EQ(ds.State(), db::dsBrowse);
  EXPECT_EQ(ds.Fields(0)->AsInteger(), 1);
}

// A grid in a dialog with a Cancel button: the first Escape cancels the
// record's changes and leaves the dialog open, the second closes it.
TEST_F(GridInADialog, EscapeCancelsTheEditFirstAndClosesTheDialogOnlyThen) {
  struct Step {
    bool open;
    db::TDataSetState state;
    int value;
  };
  std::vector<Step> seen;
  h.Post([&] {
    TypeNine();
    if (HasFatalFailure()) return;
    // Tab takes the typed text into the record, which now holds a change.
    h.Key(g->InplaceEditor(), ui::VK_TAB);
    h.ProcessEvents();
    ASSERT_TRUE(ds.Modified());
    auto escape = [&] {
      const bool open = Escape();
      seen.push_back({open, ds.State(), ds.Fields(0)->AsInteger()});
      return open;
    };
    if (escape()) escape();
  });
  EXPECT_EQ(form->ShowModal(), ui::mrCancel);
  ASSERT_EQ(seen.size(), 2u) << "the first Escape closed the dialog";
  EXPECT_TRUE(seen[0].open);
  EXPECT_EQ(seen[0].state, db::dsBrowse);
  EXPECT_EQ(seen[0].value, 1);
  EXPECT_FALSE(seen[1].open);
}

namespace {

// A grid on a form with a Cancel and a Default button that count their presses.
struct GridBesideDialogButtons : KeyedGrid {
  int cancels = 0;
  int defaults = 0;
  void Prepare() override {
    KeyedGrid::Prepare();
    auto* cancel = new ui::TButton(form);
    cancel->SetParent(form);
    cancel->SetBounds(310, 10, 80, 24);
    cancel->SetCancel(true);
    cancel->OnClick = [this](ui::TObject*) { ++cancels; };
    auto* ok = new ui::TButton(form);
    ok->SetParent(form);
    ok->SetBounds(310, 40, 80, 24);
    ok->SetDefault(true);
    ok->OnClick = [this](ui::TObject*) { ++defaults; };
  }
  int Presses(std::uint16_t Key) const { return Key == ui::VK_ESCAPE ? cancels : defaults; }
};

}  // namespace

// Escape or Enter the grid acts on (the search stopped, the column moved,
// the selection cleared, a title drag cancelled) is not also the dialog's:
// its button is pressed only by the key after, which finds nothing for the
// grid to do.
TEST_F(GridBesideDialogButtons, AKeyTheGridActsOnDoesNotAlsoPressTheDialogsButton) {
  struct Case {
    const char* name;
    std::uint16_t key;
    std::function<void(GridBesideDialogButtons&)> prepare;
    std::function<bool(GridBesideDialogButtons&)> acted;
    bool secondReachesTheDialog;
  };
  auto search = [](GridBesideDialogButtons& T) {
    T.grid->SetOptionsEx(T.grid->OptionsEx() + dghIncSearch);
    T.Press(u'F', {ui::ssCtrl});
    T.h.Type(T.grid, u"2");
    T.h.ProcessEvents();
    ASSERT_TRUE(T.grid->InplaceSearching());
  };
  auto searchStopped = [](GridBesideDialogButtons& T) {
    return !T.grid->InplaceSearching() && T.RecNo() == 2;
  };
  const Case cases[] = {
      {"Escape stops the search", ui::VK_ESCAPE, search, searchStopped, true},
      {"Enter stops the search with editing off", ui::VK_RETURN,
       [search](GridBesideDialogButtons& T) {
         T.grid->SetOptions(T.grid->Options() - dgEditing);
         search(T);
       },
       searchStopped, true},
      {"Enter moves to the next column", ui::VK_RETURN,
       [](GridBesideDialogButtons& T) {
         T.grid->SetOptions(T.grid->Options() - dgEditing);
         T.grid->SetOptionsEx(T.grid->OptionsEx() + dghEnterAsTab);
       },
       [](GridBesideDialogButtons& T) { return T.grid->SelectedIndex() == 1; }, false},
      {"Escape clears the record selection", ui::VK_ESCAPE,
       [](GridBesideDialogButtons& T) {
         T.grid->SetOptions(T.grid->Options() + dgRowSelect + dgMultiSelect);
         T.Press(ui::VK_DOWN, {ui::ssShift});
         T.Press(ui::VK_DOWN, {ui::ssShift});
         ASSERT_GT(T.grid->Bookmarks()->Count(), 0);
       },
       [](GridBesideDialogButtons& T) {
         return T.grid->Bookmarks()->Count() == 0 && T.grid->Selection()->SelectionType() == gstNon;
       },
       true},
      {"Escape cancels a title drag", ui::VK_ESCAPE,
       [](GridBesideDialogButtons& T) {
         const ui::TRect r = T.grid->CellBounds(1, 0);
         const ui::TPoint p{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
         T.h.MouseDown(T.grid, p);
         T.h.MouseMove(T.grid, {p.X + 8, p.Y}, {ui::ssLeft});
         ASSERT_EQ(T.grid->GridState(), gsColMoving);
       },
       [](GridBesideDialogButtons& T) { return T.grid->GridState() == gsNormal; }, true},
      {"Escape takes back the row Down appended", ui::VK_ESCAPE,
       [](GridBesideDialogButtons& T) {
         T.ds.Last();
         T.Press(ui::VK_DOWN);
         ASSERT_EQ(T.ds.State(), db::dsInsert);
         ASSERT_FALSE(T.ds.Modified());
       },
       [](GridBesideDialogButtons& T) { return T.ds.State() == db::dsBrowse && T.ds.RecordCount() == 30; },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bind();
    grid->SetOptions(grid->Options() + dgEditing - dgMultiSelect - dgRowSelect);
    grid->SetOptionsEx(grid->OptionsEx() - dghIncSearch - dghEnterAsTab);
    grid->SetSelectedIndex(0);
    ds.First();
    h.ProcessEvents();
    c.prepare(*this);
    if (HasFatalFailure()) return;
    cancels = defaults = 0;
    Press(c.key);
    EXPECT_TRUE(c.acted(*this)) << "the grid did not act on the key";
    EXPECT_EQ(Presses(c.key), 0) << "the dialog's button was pressed as well";
    if (c.secondReachesTheDialog) {
      Press(c.key);
      EXPECT_EQ(Presses(c.key), 1) << "the key after found nothing for the grid and missed the dialog";
    }
    if (grid->GridState() != gsNormal) h.MouseUp(grid, ui::TPoint{1, 1});
  }
}

// Characters typed into a cell whose editor is closed: the first opens the
// editor and every one lands in it in the order typed.
TEST_F(KeyedGrid, CharactersTypedIntoAClosedCellArriveInOrder) {
  Bind();
  grid->SetSelectedIndex(0);
  ASSERT_FALSE(grid->EditorMode());
  h.Type(grid, u"123");
  h.ProcessEvents();
  ASSERT_NE(grid->InplaceEditor(), nullptr);
  EXPECT_EQ(grid->InplaceEditor()->Text(), u"123");
  Press(ui::VK_RETURN);
  EXPECT_EQ(ds.Fields(0)->AsInteger(), 123);
}
