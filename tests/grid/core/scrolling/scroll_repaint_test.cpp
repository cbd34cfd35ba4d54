// What a data scroll asks to be painted again: the top row when a column
// hides repeated values, and the rows whose hot look moved with the pixels.
// The rectangles are recorded as the grid passes them to the window, since
// the offscreen platform repaints everything and a picture would not show a
// missed repaint.
#include <gtest/gtest.h>

#include <vector>

#include "components/extended/data/ext_memory_data.h"
#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/db_grid_ex_module.h"
#include "platform/runtime/convert.h"
#include "platform/ui/widgets/forms.h"
#include "tests/platform/ui/harness.h"

namespace {

using namespace grid;

struct RecordingGrid : TDBGridEx {
  using TDBGridEx::FCursorPos;
  using TDBGridEx::TDBGridEx;
  std::vector<TRect> invalidated;
  std::vector<int> scrolledBy;
  void InvalidateRect(const TRect& R) override {
    invalidated.push_back(R);
    TDBGridEx::InvalidateRect(R);
  }
  void ScrollWindowEx(int DX, int DY, const TRect* Scroll, const TRect* Clip, unsigned Flags) override {
    scrolledBy.push_back(DY);
    TDBGridEx::ScrollWindowEx(DX, DY, Scroll, Clip, Flags);
  }
  void Forget() {
    invalidated.clear();
    scrolledBy.clear();
  }
  // Whether a rectangle asked for covers the whole of the row's cells.
  bool RowRepainted(int Row) {
    const TRect row = CellRangeRect(0, Row, ColCount() - 1, Row);
    for (const TRect& r : invalidated)
      if (r.Left <= row.Left && r.Top <= row.Top && r.Right >= row.Right && r.Bottom >= row.Bottom)
        return true;
    return false;
  }
};

struct ScrolledGrid : ::testing::Test {
  uitest::Harness h;
  ui::TForm* form = nullptr;
  RecordingGrid* grid = nullptr;
  ext::TExtMemoryData ds{nullptr};
  db::TDataSource src{nullptr};

  void SetUp() override {
    InitDBGridEx();
    ds.FieldDefs().Add(u"Pair", db::ftString, 10);
    ds.FieldDefs().Add(u"N", db::ftInteger);
    src.SetDataSet(&ds);
    ds.Open();
    ds.DisableControls();
    for (int i = 0; i < 30; ++i) {  // each Pair value on two records running
      ds.Append();
      ds.Fields(0)->SetAsString(u"p" + rtl::IntToStr(i / 2));
      ds.Fields(1)->SetAsInteger(i);
      ds.Post();
    }
    ds.First();
    ds.EnableControls();
    form = h.MakeForm<ui::TForm>();
    form->SetBounds(0, 0, 300, 260);
    grid = new RecordingGrid(form);
    grid->SetParent(form);
    grid->SetBounds(0, 0, 240, 200);
    grid->SetDataSource(&src);
    h.Show(form);
  }
  void TearDown() override {
    grid->SetDataSource(nullptr);
    delete form;
    DoneDBGridEx();
  }
  // The current record on the last visible row, so that Next scrolls by one.
  void ToLastVisibleRow() {
    ds.First();
    ds.MoveBy(grid->VisibleDataRowCount() - 1);
    h.ProcessEvents();
    grid->Forget();
  }
};

TEST_F(ScrolledGrid, AOneRowScrollRepaintsTheTopRowWhereAColumnHidesRepeats) {
  struct Case {
    bool hides;
  };
  for (const Case c : {Case{true}, Case{false}}) {
    grid->Columns()->ColumnAt(0)->SetHideDuplicates(c.hides);
    ToLastVisibleRow();
    ds.Next();
    ASSERT_EQ(grid->scrolledBy.size(), 1u) << c.hides;
    EXPECT_LT(grid->scrolledBy[0], 0) << c.hides;
    EXPECT_EQ(grid->RowRepainted(grid->TopDataOffset()), c.hides) << c.hides;
  }
}

TEST_F(ScrolledGrid, HotTrackingFollowsTheCursorAfterADataScroll) {
  grid->SetOptionsEx(grid->OptionsEx() + dghHotTrack);
  ToLastVisibleRow();
  const int row = grid->TopDataOffset() + 2;
  const TRect cell = grid->CellRangeRect(1, row, 1, row);
  const TPoint at{(cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2};
  grid->FCursorPos = [&] { return grid->ClientToScreen(at); };
  h.MouseMove(grid, at);
  ASSERT_EQ(grid->HotTrackCell().Y, row);
  grid->Forget();
  ds.Next();
  ASSERT_EQ(grid->scrolledBy.size(), 1u);
  EXPECT_EQ(grid->HotTrackCell().Y, row);
  // The hot look went up one row with the pixels: that row and the one under
  // the cursor are painted again.
  EXPECT_TRUE(grid->RowRepainted(row - 1));
  EXPECT_TRUE(grid->RowRepainted(row));
}

}  // namespace
