// Where a record inserted in the grid lands, and where the grid is after an
// insert is cancelled: painting the rows in between (the indicator and the
// odd and even row colours read every row's record number) must not move
// the insert, nor the record the cancel returns to.
#include <gtest/gtest.h>

#include <QWidget>

#include "components/extended/data/ext_memory_data.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/foundation/inplace_edit.h"
#include "platform/ui/core/keys.h"
#include "tests/grid/core/grid_on_form.h"

namespace {

using namespace grid;

struct InsertPlace : gridtest::ShownNumberedGrid {
  // Opens Count numbered records and shows them in exactly Rows data rows.
  void Open(int Count, TDBGridOptions Add, TDBGridOptions Remove, int Rows = 10) {
    gridtest::OpenNumbered(ds, src, {u"N"}, Count);
    grid->SetOptions(grid->Options() + Add - Remove);
    grid->SetDataSource(&src);
    grid->SetBounds(0, 0, 300, 60);
    for (int height = 60; height < 600 && grid->VisibleDataRowCount() < Rows; height += 2)
      grid->SetBounds(0, 0, 300, height);
    ASSERT_EQ(grid->VisibleDataRowCount(), Rows);
    h.ProcessEvents();
    grid->SetFocus();
    h.ProcessEvents();
  }
  // Lets the grid draw every cell now.
  void Paint() {
    grid->Invalidate();
    h.ProcessEvents();
    grid->Widget()->grab();
  }
  void Press(std::uint16_t Key, ui::TShiftState Shift = {}) {
    h.Key(grid, Key, Shift);
    h.ProcessEvents();
  }
  // Goes to the record at position N by moving down from the first, as a
  // user scrolling does: past the window's height it ends in the bottom row.
  void GoTo(int N) {
    ds.First();
    ds.MoveBy(N - 1);
    Paint();
    ASSERT_EQ(ds.RecNo(), N);
  }
  // The numbers in storage order; comes back to the current record.
  std::vector<int> Values() {
    const db::TBookmark keep = ds.GetBookmark();
    std::vector<int> out;
    ds.DisableControls();
    for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(RecNo());
    ds.GotoBookmark(keep);
    ds.EnableControls();
    return out;
  }
  // 1..Count with Value put in before position At (1-based), or Missing taken out.
  static std::vector<int> Numbers(int Count, int At = 0, int Value = 0, int Missing = 0) {
    std::vector<int> out;
    for (int i = 1; i <= Count; ++i) {
      if (i == At) out.push_back(Value);
      if (i != Missing) out.push_back(i);
    }
    return out;
  }
};

TEST_F(InsertPlace, PaintingLeavesAnInsertWhereItBegan) {
  struct Case {
    const char* name;
    TDBGridOptions add, remove;
    bool recNos, oddEven;
    int start;
  };
  const Case cases[] = {
      {"indicator, row 6", {dgIndicator}, {}, false, false, 6},
      {"indicator with record numbers, row 6", {dgIndicator}, {}, true, false, 6},
      {"odd and even rows, row 6", {}, {dgIndicator}, false, true, 6},
      {"indicator, bottom row", {dgIndicator}, {}, false, false, 21},
      {"odd and even rows, bottom row", {}, {dgIndicator}, false, true, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    grid->SetDataSource(nullptr);
    ds.Close();
    ds.FieldDefs().Clear();
    grid->SetOptionsEx(c.recNos ? grid->OptionsEx() + dghShowRecNo : grid->OptionsEx() - dghShowRecNo);
    grid->SetOddRowColor(c.oddEven ? ui::clYellow : ui::clWindow);
    Open(100, c.add, c.remove);
    GoTo(c.start);

    ds.Insert();
    Paint();
    ds.Cancel();
    Paint();
    EXPECT_EQ(RecNo(), c.start);
    EXPECT_EQ(Values(), Numbers(100));

    ds.Insert();
    Paint();
    ds.Fields(0)->SetAsInteger(999);
    Paint();
    ds.Post();
    EXPECT_EQ(RecNo(), 999);
    EXPECT_EQ(ds.RecNo(), c.start);
    EXPECT_EQ(Values(), Numbers(100, c.start, 999));

    // The user's way: Ins, type, Up posts the record and moves above it.
    GoTo(c.start);
    Press(ui::VK_INSERT);
    ASSERT_EQ(ds.State(), db::dsInsert);
    h.Type(grid, u"7");  // the first key opens the cell editor, which has the focus then
    h.ProcessEvents();
    auto* editor = grid->InplaceEditor();
    ASSERT_TRUE(editor && editor->Visible());
    h.Type(editor, u"77");
    h.Key(editor, ui::VK_UP);
    h.ProcessEvents();
    EXPECT_EQ(ds.State(), db::dsBrowse);
    EXPECT_EQ(RecNo(), c.start == 1 ? 777 : c.start - 1);
    std::vector<int> expected = Numbers(100, c.start, 999);
    expected.insert(expected.begin() + (c.start - 1), 777);
    EXPECT_EQ(Values(), expected);
  }
}

// Escape on an untouched insert, or Up from it, returns to the record that
// was current, and the next Ctrl+Delete deletes that record.
TEST_F(InsertPlace, CancellingAnInsertReturnsToTheRecordItBeganAt) {
  Open(30, {dgIndicator, dgRowSelect}, {});
  for (int start : {1, 3, 13}) {
    SCOPED_TRACE(start);
    GoTo(start);
    Press(ui::VK_INSERT);
    ASSERT_EQ(ds.State(), db::dsInsert);
    Press(ui::VK_ESCAPE);
    EXPECT_EQ(ds.State(), db::dsBrowse);
    EXPECT_EQ(RecNo(), start);
    EXPECT_EQ(Values(), Numbers(30));

    Press(ui::VK_INSERT);
    ASSERT_EQ(ds.State(), db::dsInsert);
    Press(ui::VK_UP);
    EXPECT_EQ(ds.State(), db::dsBrowse);
    EXPECT_EQ(RecNo(), start == 1 ? 1 : start - 1);
    EXPECT_EQ(Values(), Numbers(30));
  }

  GoTo(3);
  Press(ui::VK_INSERT);
  Press(ui::VK_ESCAPE);
  h.AnswerMessageBox(ui::mrOk);
  Press(ui::VK_DELETE, {ui::ssCtrl});
  EXPECT_EQ(h.TakeMessageBoxes().size(), 1u);
  EXPECT_EQ(Values(), Numbers(30, 0, 0, 3));
  EXPECT_EQ(RecNo(), 4);
}

}  // namespace
