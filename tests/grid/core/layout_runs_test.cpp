// How often a shown grid lays itself out: once for one change, also when the
// change widens the record-number indicator and so moves every column.
#include <gtest/gtest.h>

#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "tests/grid/core/grid_on_form.h"

namespace {

using namespace grid;

struct NumberedRows : gridtest::ShownNumberedGrid {
  void Prepare() override {
    gridtest::OpenNumbered(ds, src, {u"A", u"B"}, 9);
    grid->SetOptionsEx(grid->OptionsEx() + dghShowRecNo);
    grid->SetDataSource(&src);
  }
};

// The tenth record gives the record count its second digit: the indicator
// widens in the one layout the append causes, and the new record is shown
// current in the row after the ninth.
TEST_F(NumberedRows, ARecordThatAddsADigitLaysTheGridOutOnce) {
  h.ProcessEvents();
  const int narrow = grid->ColWidths(0);
  const int runs = grid->LayoutRuns();
  ds.Append();
  ds.Fields(0)->SetAsInteger(10);
  ds.Fields(1)->SetAsInteger(100);
  ds.Post();
  h.ProcessEvents();
  EXPECT_EQ(grid->LayoutRuns(), runs + 1);
  EXPECT_GT(grid->ColWidths(0), narrow);
  EXPECT_EQ(grid->ColWidths(0), grid->CalcIndicatorColWidth());
  EXPECT_EQ(RecNo(), 10);
  EXPECT_EQ(ds.Fields(1)->AsInteger(), 100);

  // A record more without a new digit needs no layout at all.
  const int after = grid->LayoutRuns();
  ds.Append();
  ds.Fields(0)->SetAsInteger(11);
  ds.Post();
  h.ProcessEvents();
  EXPECT_EQ(grid->LayoutRuns(), after);
  EXPECT_EQ(RecNo(), 11);
}

}  // namespace
