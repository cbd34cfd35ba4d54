// Where the current cell lands when a memory table's current record moves
// under the grid: the record's row comes into sight in the column the user
// stood in, and a row panel shows the column it has selected.
#include <gtest/gtest.h>

#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/panels/grid_row_panel_ex.h"
#include "platform/data/data_source.h"
#include "tests/grid/core/grid_on_form.h"
#include "tests/grid/core/mem_table_data_set.h"

namespace {

// Forty records of three numbers, shown in columns 80 pixels wide.
struct RecordRow : gridtest::ShownGrid {
  gridtest::TMemTableDataSet ds;
  db::TDataSource src{nullptr};

  void Prepare() override {
    for (const char16_t* name : {u"A", u"B", u"C"}) ds.FieldDefs().Add(name, db::ftInteger);
    ds.Open();
    for (int i = 1; i <= 40; ++i) {
      ds.Append();
      for (int f = 0; f < 3; ++f) ds.Fields(f)->SetAsInteger(i);
      ds.Post();
    }
    ds.First();
    src.SetDataSet(&ds);
    grid->SetDataSource(&src);
    for (int f = 0; f < 3; ++f) {
      grid::TColumnEx* c = grid->Columns()->Add();
      c->SetFieldName(ds.Fields(f)->FieldName());
      c->SetWidth(80);
    }
  }
  bool RowInSight(int R) { return R >= grid->TopRow() && R < grid->TopRow() + grid->VisibleDataRowCount(); }
};

// The dataset moved by the program, and the grid's rows recounted after an
// unseen move, both bring the record's row into sight; a frozen column the user
// stood in stays the current column.
TEST_F(RecordRow, TheRecordComesIntoSightInTheFrozenColumnItLeft) {
  grid->SetFrozenCols(1);
  h.ProcessEvents();
  const int frozen = grid->IndicatorOffset();
  ASSERT_LT(frozen, grid->FixedCols());
  const ui::TRect cell = grid->CellBounds(frozen, grid->Row());
  h.Click(grid, ui::TPoint{(cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2});
  ASSERT_EQ(grid->Col(), frozen);

  struct Case {
    const char* what;
    int recNo;
    bool byResize;
  };
  const Case cases[] = {
      {"down by the program", 35, false}, {"up by the program", 3, false}, {"after a relayout", 30, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.byResize) {
      grid->SafeMoveTop(grid->TopDataOffset());
      {
        // The table moves unseen; the recount then finds the row elsewhere.
        ds.DisableControls();
        ds.SetRecNo(c.recNo);
        ds.EnableControls();
      }
      h.ProcessEvents();
    } else {
      ds.SetRecNo(c.recNo);
    }
    const int row = grid->TopDataOffset() + c.recNo - 1;
    EXPECT_EQ(grid->Row(), row);
    EXPECT_TRUE(RowInSight(row)) << "top " << grid->TopRow();
    EXPECT_EQ(grid->Col(), frozen);
  }
}

// With a row panel the grid keeps its window where the user left it, and
// the column the panel has selected is scrolled into sight.
TEST_F(RecordRow, ARowPanelShowsItsSelectedColumnAfterTheMove) {
  for (int i = 0; i < 3; ++i) grid->Columns()->ColumnAt(i)->SetWidth(200);
  grid->RowPanel()->SetActive(true);
  h.ProcessEvents();
  grid->SetInRowPanelCol(2);
  const ui::TPoint shown = grid->SmoothPos();
  ASSERT_GT(shown.X, 0);
  grid->ScrollDataClamped(-shown.X, 0);
  ASSERT_EQ(grid->SmoothPos().X, 0);
  ds.SetRecNo(3);
  EXPECT_EQ(grid->Row(), grid->TopDataOffset() + 2);
  EXPECT_EQ(grid->SmoothPos().X, shown.X);
}

}  // namespace
