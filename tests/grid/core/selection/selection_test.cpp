// The grid's selection: column ranges made with Shift and Ctrl, rectangles
// of cells, the record list, and the rectangles repainted when a selection
// changes.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <algorithm>
#include <map>
#include <string>

#include "components/extended/data/ext_memory_data.h"
#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/selection/bookmark_list_ex.h"
#include "grid/core/selection/db_grid_ex_selection.h"
#include "tests/grid/core/grid_on_form.h"
#include "tests/grid/core/mem_table_data_set.h"

namespace {

using namespace grid;
using ui::TRect;

struct SixColumns : gridtest::ShownNumberedGrid {
  int changes = 0;

  void Prepare() override {
    gridtest::OpenNumbered(ds, src, {u"A", u"B", u"C", u"D", u"E", u"F"}, 5);
    grid->SetOptions(grid->Options() + dgMultiSelect);
    grid->SetDataSource(&src);
    grid->OnSelectionChanged = [this](ui::TObject*) { ++changes; };
  }
  TColumnEx* Col(int I) { return grid->Columns()->ColumnAt(I); }
  TDBGridExSelectionCols* Cols() { return grid->Selection()->Columns(); }
  // The selected column indexes as a string, "" for none.
  std::string Listed() {
    std::string s;
    for (int i = 0; i < Cols()->Count(); ++i) s += static_cast<char>('0' + Cols()->Items(i)->Index());
    return s;
  }
};

// Each step: 'p' plain click, 's' Shift+click, 'c' Ctrl+click on a column.
struct Step {
  char kind;
  int col;
};
struct ColumnCase {
  const char* name;
  std::vector<Step> steps;
  const char* listed;
  TDBGridExSelectionType type;
};

TEST_F(SixColumns, ShiftRangesGrowShrinkAndUndoOnlyWhatTheyChanged) {
  const ColumnCase cases[] = {
      {"right, then back past the anchor", {{'p', 2}, {'s', 4}, {'s', 0}}, "012", gstColumns},
      {"left, then back past the anchor", {{'p', 3}, {'s', 1}, {'s', 5}}, "345", gstColumns},
      {"shrinking keeps a column selected before the range",
       {{'p', 4}, {'c', 1}, {'s', 5}, {'s', 2}},
       "124",
       gstColumns},
      {"anchor Ctrl-clicked off removes the range",
       {{'p', 1}, {'s', 4}, {'c', 2}, {'s', 4}},
       "1",
       gstColumns},
      {"Ctrl twice on one column leaves nothing", {{'c', 3}, {'c', 3}}, "", gstNon},
      {"plain click replaces the list", {{'p', 1}, {'s', 3}, {'p', 5}}, "5", gstColumns},
  };
  for (const ColumnCase& c : cases) {
    grid->ClearSelection();
    for (const Step& s : c.steps) {
      if (s.kind == 'p') Cols()->Select(Col(s.col), false);
      if (s.kind == 's') Cols()->SelectShift(Col(s.col));
      if (s.kind == 'c') Cols()->InvertSelect(Col(s.col));
    }
    EXPECT_EQ(Listed(), c.listed) << c.name;
    EXPECT_EQ(grid->Selection()->SelectionType(), c.type) << c.name;
  }
}

TEST_F(SixColumns, ShiftRangesSkipInvisibleColumns) {
  Col(2)->SetVisible(false);
  Cols()->Select(Col(0), false);
  Cols()->SelectShift(Col(4));
  EXPECT_EQ(Listed(), "0134");
}

// A selection handler that deletes a column while a Shift range walks the
// columns (default columns are made anew then): the range keeps no column
// the grid freed, and the grid paints it.
TEST_F(SixColumns, ASelectionHandlerThatDeletesAColumnKeepsNoFreedColumn) {
  Cols()->Select(Col(0), false);
  int calls = 0;
  grid->OnSelectionChanged = [&](ui::TObject*) {
    if (++calls == 2) grid->Columns()->Delete(1);
  };
  Cols()->SelectShift(Col(4));
  grid->OnSelectionChanged = nullptr;
  ASSERT_GE(calls, 2);
  for (int i = 0; i < Cols()->Count(); ++i) {
    bool inGrid = false;
    for (int c = 0; c < grid->Columns()->Count(); ++c)
      inGrid = inGrid || grid->Columns()->ColumnAt(c) == Cols()->Items(i);
    EXPECT_TRUE(inGrid) << i;
  }
  grid->Repaint();
  Cols()->SelectShift(Col(2));
}

// Hiding a field frees its default column: the column selection lets go of
// it in the same layout, and a selection left empty is none.
TEST_F(SixColumns, ColumnsTheLayoutFreesLeaveTheSelection) {
  Cols()->Select(Col(1), false);
  Cols()->InvertSelect(Col(3));
  ASSERT_EQ(Listed(), "13");
  ds.FieldByName(u"B")->SetVisible(false);
  ASSERT_EQ(grid->Columns()->Count(), 5);
  EXPECT_EQ(Listed(), "2");
  EXPECT_EQ(Cols()->Items(0)->FieldName(), u"D");
  EXPECT_EQ(grid->Selection()->SelectionType(), gstColumns);
  grid->Repaint();
  ds.FieldByName(u"D")->SetVisible(false);
  EXPECT_EQ(Listed(), "");
  EXPECT_EQ(grid->Selection()->SelectionType(), gstNon);
  grid->Repaint();
}

// Over a memory table the grid has one row per record: a rectangle's rows
// are its records' places, also after the grid has scrolled.
struct MemTableRows : gridtest::ShownGrid {
  gridtest::TMemTableDataSet ds;
  db::TDataSource src{nullptr};
  void Prepare() override {
    ds.FieldDefs().Add(u"A", db::ftInteger);
    ds.FieldDefs().Add(u"B", db::ftInteger);
    ds.Open();
    for (int i = 1; i <= 40; ++i) {
      ds.Append();
      ds.Fields(0)->SetAsInteger(i);
      ds.Post();
    }
    ds.First();
    src.SetDataSet(&ds);
    grid->SetOptions(grid->Options() + dgMultiSelect);
    grid->SetDataSource(&src);
  }
  db::TBookmark At(int RecNo) {
    ds.SetRecNo(RecNo);
    h.ProcessEvents();
    return ds.GetBookmark();
  }
};

TEST_F(MemTableRows, ARectanglesRowsAreItsRecordsRows) {
  ASSERT_TRUE(grid->UsesMemTableView());
  const db::TBookmark upper = At(28), lower = At(30);
  ASSERT_GT(grid->TopRow(), grid->FixedRows());
  TDBGridExSelectionRect* rect = grid->Selection()->Rect();
  rect->Select(1, lower, false);
  rect->Select(0, upper, true);
  ASSERT_EQ(grid->Selection()->SelectionType(), gstRectangle);
  const int top = grid->TopDataOffset();
  const int left = grid->DataColToGridCol(0), right = grid->DataColToGridCol(1);
  EXPECT_EQ(grid->Selection()->SelectionToGridRect(), (TRect{left, top + 27, right, top + 29}));
  const TRect cells = grid->CellRangeRect(left, top + 27, right, top + 29);
  ASSERT_FALSE(cells.IsEmpty());
  EXPECT_EQ(rect->CellsClientRect(1, 0, lower, upper), cells);
  EXPECT_EQ(rect->CellsClientRect(0, 1, upper, lower), cells);
}

// The colour most of a cell's pixels have.
QRgb CellColour(const QImage& Img, const TRect& R) {
  std::map<QRgb, int> seen;
  for (int y = R.Top + 1; y < R.Bottom - 1; ++y)
    for (int x = R.Left + 1; x < R.Right - 1; ++x) ++seen[Img.pixel(x, y)];
  auto most =
      std::max_element(seen.begin(), seen.end(), [](auto& A, auto& B) { return A.second < B.second; });
  return most == seen.end() ? 0 : most->first;
}

// Records picked with Ctrl+click are painted on their own rows, also far
// beyond the few records the data link buffers.
TEST_F(MemTableRows, CtrlClickedRecordsArePaintedOnTheirOwnRows) {
  grid->SetOptions(grid->Options() + dgRowSelect);
  ASSERT_TRUE(grid->UsesMemTableView());
  const int top = grid->TopDataOffset();
  auto rowColour = [&](int RecNo) {
    const int row = top + RecNo - 1;
    return CellColour(grid->Widget()->grab().toImage(), grid->CellRangeRect(2, row, 2, row));
  };
  for (const int first : {1, 30}) {
    SCOPED_TRACE(first);
    grid->Bookmarks()->Clear();
    At(first);
    grid->SetTopRow(top + first - 1);
    h.ProcessEvents();
    for (const int pick : {first + 1, first + 3}) {
      const TRect cell = grid->CellRangeRect(2, top + pick - 1, 2, top + pick - 1);
      h.Click(grid, ui::TPoint{cell.Left + 4, cell.Top + 4}, ui::mbLeft, {ui::ssCtrl});
    }
    ASSERT_EQ(grid->Bookmarks()->Count(), 2);
    ASSERT_EQ(grid->TopRow(), top + first - 1);
    EXPECT_EQ(ds.RecNo(), first + 3);
    EXPECT_EQ(ds.Fields(0)->AsInteger(), first + 3);
    h.ProcessEvents();
    const QRgb plain = rowColour(first + 5);
    EXPECT_EQ(rowColour(first), plain);
    EXPECT_NE(rowColour(first + 1), plain);
    EXPECT_EQ(rowColour(first + 2), plain);
    EXPECT_NE(rowColour(first + 3), plain);
    EXPECT_EQ(rowColour(first + 4), plain);
  }
}

TEST_F(SixColumns, ColumnSelectionAnswersCellsAndItsGridRectangle) {
  EXPECT_EQ(Cols()->SelectionToGridRect(),
            (TRect{grid->DataColToGridCol(-1), 0, grid->DataColToGridCol(-1), grid->RowCount()}));
  Cols()->Select(Col(3), false);
  Cols()->SelectShift(Col(1));
  EXPECT_EQ(grid->Selection()->SelectionToGridRect(), (TRect{2, 0, 4, grid->RowCount()}));
  EXPECT_TRUE(grid->Selection()->DataCellSelected(2, ds.GetBookmark()));
  EXPECT_FALSE(grid->Selection()->DataCellSelected(4, ds.GetBookmark()));
  EXPECT_FALSE(grid->Selection()->DataCellSelected(-1, ds.GetBookmark()));
  EXPECT_GT(changes, 0);
}

TEST_F(SixColumns, ARectangleOfOneCellIsNoSelection) {
  TDBGridExSelectionRect* rect = grid->Selection()->Rect();
  const db::TBookmark first = ds.GetBookmark();
  rect->Select(1, first, false);
  rect->Select(1, first, false);
  EXPECT_EQ(grid->Selection()->SelectionType(), gstNon);

  ds.MoveBy(2);
  const db::TBookmark third = ds.GetBookmark();
  rect->Select(3, third, true);
  EXPECT_EQ(grid->Selection()->SelectionType(), gstRectangle);
  EXPECT_EQ(rect->LeftCol(), 1);
  EXPECT_EQ(rect->RightCol(), 3);
  EXPECT_EQ(rect->TopRow(), first);
  EXPECT_EQ(rect->BottomRow(), third);
  ds.Prior();
  EXPECT_TRUE(grid->Selection()->DataCellSelected(2, ds.GetBookmark()));
  EXPECT_FALSE(grid->Selection()->DataCellSelected(4, ds.GetBookmark()));
  const int top = grid->TopDataOffset();
  EXPECT_EQ(grid->Selection()->SelectionToGridRect(), (TRect{2, top, 4, top + 2}));
  // Back to the anchor cell: a single cell again.
  rect->Select(1, first, true);
  EXPECT_EQ(grid->Selection()->SelectionType(), gstNon);
}

TEST_F(SixColumns, AnInactiveLinkMakesTheRectangleRefuse) {
  grid->Selection()->Rect()->Select(0, ds.GetBookmark(), false);
  ds.Close();
  try {
    (void)grid->Selection()->Rect()->BottomRow();
    FAIL() << "no error";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), u"Error in TDBGridExSelectionRect.GetBottomRow");
  }
  EXPECT_THROW((void)grid->Selection()->Rect()->DataCellSelected(0, {}), rtl::Exception);
}

TEST_F(SixColumns, RecordListFollowsItsBookmarks) {
  TBookmarkListEx* rows = grid->Bookmarks();
  Cols()->Select(Col(1), false);
  rows->SetCurrentRowSelected(true);
  // Adding a record replaces a selection of another shape.
  EXPECT_EQ(grid->Selection()->SelectionType(), gstRecordBookmarks);
  EXPECT_EQ(Cols()->Count(), 0);
  ds.Next();
  rows->SetCurrentRowSelected(true);
  const int top = grid->TopDataOffset();
  EXPECT_EQ(grid->Selection()->SelectionToGridRect(), (TRect{0, top, grid->ColCount() - 1, top + 1}));
  rows->SetCurrentRowSelected(false);
  ds.Prior();
  rows->SetCurrentRowSelected(false);
  EXPECT_EQ(grid->Selection()->SelectionType(), gstNon);
}

TEST_F(SixColumns, SelectAllAndClosingTheDataset) {
  grid->Selection()->SelectAll();
  EXPECT_EQ(grid->Selection()->SelectionType(), gstAll);
  EXPECT_TRUE(grid->Selection()->DataCellSelected(5, {}));
  grid->Bookmarks()->SetCurrentRowSelected(true);
  EXPECT_EQ(grid->Selection()->SelectionType(), gstRecordBookmarks);
  ds.Close();
  EXPECT_EQ(grid->Bookmarks()->Count(), 0);
  EXPECT_EQ(grid->Selection()->SelectionType(), gstNon);
}

// Whether a point lies in what the rectangles cover.
bool Covered(const std::vector<TRect>& Parts, int X, int Y) {
  return std::any_of(Parts.begin(), Parts.end(), [&](const TRect& R) {
    return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom;
  });
}
bool Inside(const TRect& R, int X, int Y) { return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom; }

TEST(SplitRectDifference, CoversWhatChangedAndNotWhatStayed) {
  struct Case {
    const char* name;
    TRect a, b;
  };
  const Case cases[] = {
      {"apart", {0, 0, 10, 10}, {20, 20, 30, 30}},
      {"grown downwards", {0, 0, 50, 20}, {0, 0, 50, 40}},
      {"grown right and down", {10, 10, 30, 30}, {10, 10, 60, 50}},
      {"crossing", {0, 20, 100, 40}, {40, 0, 60, 100}},
      {"shrunk inside", {0, 0, 100, 100}, {20, 20, 40, 40}},
  };
  for (const Case& c : cases) {
    const std::vector<TRect> parts = SplitRectDifference(c.a, c.b);
    EXPECT_LE(parts.size(), 4u) << c.name;
    for (int y = -5; y < 105; y += 1)
      for (int x = -5; x < 105; x += 1) {
        const bool inA = Inside(c.a, x, y), inB = Inside(c.b, x, y);
        if (inA != inB) {
          ASSERT_TRUE(Covered(parts, x, y)) << c.name << " misses " << x << "," << y;
        }
        if (!inA && !inB) {
          ASSERT_FALSE(Covered(parts, x, y)) << c.name << " spills to " << x << "," << y;
        }
      }
  }
}

}  // namespace
