// The data grid's mouse through the window layer: title clicks against the
// start of a column move, title-edge sizing, column selection by the title's
// lowest pixels, record and rectangle selection by clicks, and check boxes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QWidget>

#include "components/extended/data/ext_memory_data.h"
#include "grid/core/columns/column_def_values_ex.h"
#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/column_title_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/db_grid_ex_center.h"
#include "grid/core/indicator/db_grid_ex_indicator_title.h"
#include "grid/core/filters/inplace_filter_edit_ex.h"
#include "grid/core/filters/st_db_grid_ex_filter.h"
#include "grid/core/selection/bookmark_list_ex.h"
#include "grid/core/selection/db_grid_ex_selection.h"
#include "platform/ui/paint/bitmap.h"
#include "platform/ui/core/keys.h"
#include "platform/ui/widgets/menus.h"
#include "tests/grid/core/grid_on_form.h"

namespace {

using namespace grid;
using ui::TPoint;
using ui::TRect;
using ui::TShiftState;

struct MousedGrid : gridtest::ShownNumberedGrid {
  int titleClicks = 0, titleBtnClicks = 0, moved = 0, cellClicks = 0;

  void Prepare() override {
    gridtest::OpenNumbered(ds, src, {u"A", u"B", u"C", u"D", u"E"}, 20);
    grid->OnTitleClick = [this](TColumnEx*) { ++titleClicks; };
    grid->OnTitleBtnClick = [this](ui::TObject*, int, TColumnEx*) { ++titleBtnClicks; };
    grid->OnColumnMoved = [this](ui::TObject*, int, int) { ++moved; };
    grid->OnCellClick = [this](TColumnEx*) { ++cellClicks; };
  }
  void Bind(TDBGridOptions Add = {}, TDBGridOptions Remove = {}) {
    grid->SetOptions(grid->Options() + Add - Remove);
    grid->SetDataSource(&src);
    h.ProcessEvents();
  }
  TColumnEx* Col(int I) { return grid->Columns()->ColumnAt(I); }
  TRect Cell(int DataCol, int Row) {
    const int c = grid->DataColToGridCol(DataCol);
    return grid->CellRangeRect(c, Row, c, Row);
  }
  TPoint Centre(const TRect& R) { return {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}; }
  // A move with the left button held, as the window system reports a drag.
  void DragTo(TPoint At, TShiftState Mods) {
    QWidget* w = grid->Widget();
    Qt::KeyboardModifiers m;
    if (Mods.Contains(ui::ssShift)) m |= Qt::ShiftModifier;
    if (Mods.Contains(ui::ssCtrl)) m |= Qt::ControlModifier;
    QMouseEvent e(QEvent::MouseMove, QPointF(At.X, At.Y), w->mapToGlobal(QPointF(At.X, At.Y)), Qt::NoButton,
                  Qt::LeftButton, m);
    QApplication::sendEvent(w, &e);
  }
  std::string Listed() {
    std::string s;
    TDBGridExSelectionCols* cols = grid->Selection()->Columns();
    for (int i = 0; i < cols->Count(); ++i) s += static_cast<char>('0' + cols->Items(i)->Index());
    return s;
  }
};

TEST_F(MousedGrid, TitleMovedThreePixelsIsAClickAndFourStartsAMove) {
  grid->ColumnDefValues()->Title()->SetTitleButton(true);
  Bind();
  grid->SetOptionsEx(grid->OptionsEx() + dghAutoSortMarking);
  const TPoint p = Centre(Cell(0, 0));
  h.MouseDown(grid, p);
  h.MouseMove(grid, {p.X + 3, p.Y + 3}, {});
  EXPECT_EQ(grid->GridState(), gsNormal);
  h.MouseUp(grid, TPoint{p.X + 3, p.Y + 3});
  EXPECT_EQ(titleBtnClicks, 1);
  EXPECT_EQ(Col(0)->Title()->SortMarker(), smDownEx);
  EXPECT_EQ(moved, 0);

  h.MouseDown(grid, p);
  h.MouseMove(grid, {p.X + 4, p.Y}, {});
  EXPECT_EQ(grid->GridState(), gsColMoving);
  const TPoint target = Centre(Cell(2, 0));
  // The move follows the cursor on the base grid's move timer.
  grid->FCursorPos = [&] { return grid->ClientToScreen(target); };
  h.MouseMove(grid, target, {ui::ssLeft});
  h.Advance(60 * 3);
  h.MouseUp(grid, target);
  EXPECT_EQ(titleBtnClicks, 1);
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(grid->Columns()->ColumnAt(0)->FieldName(), u"B");
}

TEST_F(MousedGrid, ARightButtonDragOnATitleMovesTheColumn) {
  Bind();
  const TPoint from = Centre(Cell(0, 0)), to = Centre(Cell(2, 0));
  h.MouseDown(grid, from, ui::mbRight);
  EXPECT_EQ(grid->GridState(), gsColMoving);
  grid->FCursorPos = [&] { return grid->ClientToScreen(to); };
  h.MouseMove(grid, to, {});
  h.Advance(60 * 3);
  h.MouseUp(grid, to, ui::mbRight);
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(grid->GridState(), gsNormal);
}

TEST_F(MousedGrid, DraggingAcrossCellsSpansARectangle) {
  Bind({dgMultiSelect});
  const int top = grid->TopDataOffset();
  h.MouseDown(grid, Centre(Cell(0, top + 1)));
  EXPECT_EQ(grid->DBGridExState(), dgsRectSelecting);
  h.MouseMove(grid, Centre(Cell(2, top + 3)), {ui::ssLeft});
  h.MouseUp(grid, Centre(Cell(2, top + 3)));
  ASSERT_EQ(grid->Selection()->SelectionType(), gstRectangle);
  EXPECT_EQ(grid->Selection()->Rect()->LeftCol(), 0);
  EXPECT_EQ(grid->Selection()->Rect()->RightCol(), 2);
  EXPECT_EQ(RecNo(), 4);
  EXPECT_EQ(grid->DBGridExState(), dgsNormal);
  EXPECT_FALSE(grid->TimerActive());
  // A plain press elsewhere clears it.
  h.Click(grid, Centre(Cell(1, top + 5)));
  EXPECT_EQ(grid->Selection()->SelectionType(), gstNon);
}

// A drag across cells whose column-enter handler points the data source at
// another dataset and frees the one being selected in: the drag extends
// nothing further and reads nothing of the freed dataset.
TEST_F(MousedGrid, ADragWhoseColumnHandlerSwapsAndFreesTheDatasetEndsQuietly) {
  Bind({dgMultiSelect});
  grid->SetDataSource(nullptr);
  auto* gone = new ext::TExtMemoryData(nullptr);
  gridtest::OpenNumbered(*gone, src, {u"A", u"B", u"C"}, 5);
  ext::TExtMemoryData other{nullptr};
  gridtest::OpenNumbered(other, src, {u"X", u"Y", u"Z"}, 5);
  src.SetDataSet(gone);
  grid->SetDataSource(&src);
  h.ProcessEvents();
  bool swapped = false;
  grid->OnColEnter = [&](ui::TObject*) {
    if (swapped) return;
    swapped = true;
    src.SetDataSet(&other);
    delete gone;
  };
  const int top = grid->TopDataOffset();
  h.MouseDown(grid, Centre(Cell(0, top)));
  h.MouseMove(grid, Centre(Cell(1, top + 1)), {ui::ssLeft});
  h.MouseMove(grid, Centre(Cell(2, top + 2)), {ui::ssLeft});
  h.MouseUp(grid, Centre(Cell(2, top + 2)));
  grid->OnColEnter = nullptr;
  ASSERT_TRUE(swapped);
  EXPECT_TRUE(h.TakeMessageBoxes().empty());
  EXPECT_EQ(grid->DBGridExState(), dgsNormal);
  EXPECT_EQ(other.State(), db::dsBrowse);
  EXPECT_EQ(other.RecordCount(), 5);
  grid->SetDataSource(nullptr);
  src.SetDataSet(&ds);
}

// A press on a cell of another column whose column-enter handler closes the
// dataset, or closes and reopens it (which rebuilds the columns), goes no
// further with the column or dataset it started with: no error shows and
// the grid goes on.
TEST_F(MousedGrid, APressWhoseColumnHandlerClosesTheDataEndsQuietly) {
  Bind({dgMultiSelect});
  const int top = grid->TopDataOffset();
  for (bool reopen : {false, true}) {
    for (bool withShift : {false, true}) {
      SCOPED_TRACE(testing::Message() << "reopen " << reopen << " shift " << withShift);
      grid->SetSelectedIndex(0);
      h.ProcessEvents();
      grid->OnColEnter = [&, reopen](ui::TObject*) {
        grid->OnColEnter = nullptr;
        ds.Close();
        if (reopen) ds.Open();
      };
      const TShiftState mods = withShift ? TShiftState{ui::ssShift} : TShiftState{};
      h.MouseDown(grid, Centre(Cell(2, top + 1)), ui::mbLeft, mods);
      h.MouseUp(grid, Centre(Cell(2, top + 1)), ui::mbLeft, mods);
      grid->OnColEnter = nullptr;
      EXPECT_TRUE(h.TakeMessageBoxes().empty());
      EXPECT_EQ(grid->DBGridExState(), dgsNormal);
      if (!ds.Active()) ds.Open();
      gridtest::AppendNumbered(ds, 20);
      h.ProcessEvents();
      h.Key(grid, ui::VK_DOWN);
      EXPECT_EQ(RecNo(), 2);
    }
  }
}

TEST_F(MousedGrid, ReleasingOffThePressedTitleClicksNothing) {
  grid->ColumnDefValues()->Title()->SetTitleButton(true);
  Bind();
  grid->SetOptionsEx(grid->OptionsEx() - dghColumnMove);
  const TPoint p = Centre(Cell(1, 0));
  h.MouseDown(grid, p);
  const TPoint away = Centre(Cell(1, 3));
  h.MouseMove(grid, away, {});
  h.MouseUp(grid, away);
  EXPECT_EQ(titleBtnClicks, 0);
  EXPECT_EQ(grid->DBGridExState(), dgsNormal);
}

// The indicator title held as a button has no data column behind it; on a
// multi-title grid its release must not look for one.
TEST_F(MousedGrid, ReleasingTheHeldIndicatorTitleOfAMultiTitleGridClicksNothing) {
  grid->ColumnDefValues()->Title()->SetTitleButton(true);
  grid->IndicatorTitle()->SetTitleButton(true);
  grid->OnBuildIndicatorTitleMenu = [](TCustomDBGridEx*, ui::TPopupMenu*&) {};
  grid->SetUseMultiTitle(true);
  Bind();
  const TRect r = grid->CellRect(0, 0);
  const TPoint p = Centre(r);
  h.MouseDown(grid, p);
  EXPECT_TRUE(grid->IndicatorTitle()->Down());
  h.MouseUp(grid, p);
  EXPECT_EQ(titleBtnClicks, 0);
  EXPECT_EQ(grid->DBGridExState(), dgsNormal);
  EXPECT_EQ(RecNo(), 1);
}

TEST_F(MousedGrid, APressedTitleLooksPressedOnlyWhileTheMouseIsOverIt) {
  grid->ColumnDefValues()->Title()->SetTitleButton(true);
  Bind();
  grid->SetOptionsEx(grid->OptionsEx() - dghColumnMove);
  bool down = false;
  grid->OnGetBtnParams = [&](ui::TObject*, TColumnEx* Column, ui::TFont*, ui::TColor&, TSortMarkerEx&,
                             bool IsDown) {
    if (Column == Col(1)) down = IsDown;
  };
  auto painted = [&] {
    down = false;
    grid->Invalidate();
    h.ProcessEvents();
    return down;
  };
  const TPoint p = Centre(Cell(1, 0));
  h.MouseDown(grid, p);
  EXPECT_TRUE(painted());
  h.MouseMove(grid, Centre(Cell(1, 3)), {});
  EXPECT_FALSE(painted());
  h.MouseMove(grid, p, {});
  EXPECT_TRUE(painted());
  h.MouseUp(grid, p);
  EXPECT_FALSE(painted());
  EXPECT_EQ(titleBtnClicks, 1);
}

TEST_F(MousedGrid, CtrlClicksOnTitlesKeepOtherSortMarkers) {
  grid->ColumnDefValues()->Title()->SetTitleButton(true);
  Bind();
  grid->SetOptionsEx(grid->OptionsEx() + dghAutoSortMarking + dghMultiSortMarking);
  int applied = 0;
  grid->OnSortMarkingChanged = [&](ui::TObject*) { ++applied; };
  h.Click(grid, Centre(Cell(0, 0)), ui::mbLeft, {ui::ssCtrl});
  h.Click(grid, Centre(Cell(2, 0)), ui::mbLeft, {ui::ssCtrl});
  EXPECT_EQ(Col(0)->Title()->SortMarker(), smDownEx);
  EXPECT_EQ(Col(2)->Title()->SortMarker(), smDownEx);
  // With Ctrl the sorting waits for Ctrl's release.
  EXPECT_EQ(applied, 0);
  h.Click(grid, Centre(Cell(1, 0)));
  EXPECT_EQ(Col(0)->Title()->SortMarker(), smNoneEx);
  EXPECT_EQ(Col(1)->Title()->SortMarker(), smDownEx);
  EXPECT_EQ(applied, 1);
}

// A stored layout may leave a gap in the sort positions (1 and 3); a column
// Ctrl+clicked into that sort must not take a position another holds, or
// rebuilding the list loses one of the two.
TEST_F(MousedGrid, ACtrlClickedColumnJoinsASortWithAGapBehindTheOthers) {
  grid->ColumnDefValues()->Title()->SetTitleButton(true);
  Bind();
  grid->SetOptionsEx(grid->OptionsEx() + dghAutoSortMarking + dghMultiSortMarking);
  {
    const ui::TUpdateLock update(grid->Columns());
    Col(0)->Title()->SetSortMarker(smDownEx);
    Col(0)->Title()->SetSortIndex(1);
    Col(1)->Title()->SetSortMarker(smDownEx);
    Col(1)->Title()->SetSortIndex(3);
  }
  h.Click(grid, Centre(Cell(2, 0)), ui::mbLeft, {ui::ssCtrl});
  h.Key(grid, ui::VK_CONTROL);
  EXPECT_EQ(Col(2)->Title()->SortMarker(), smDownEx);
  EXPECT_EQ(Col(2)->Title()->SortIndex(), 4);
  grid->SetSortMarkedColumns();
  const std::vector<TColumnEx*> expected{Col(0), nullptr, Col(1), Col(2)};
  EXPECT_EQ(grid->SortMarkedColumns(), expected);
}

TEST_F(MousedGrid, DraggingATitleEdgeSizesTheColumn) {
  Bind();
  const int before = Col(1)->Width();
  const TRect r = Cell(1, 0);
  const int edge = r.Right;
  h.MouseDown(grid, TPoint{edge, r.Top + 4});
  h.MouseMove(grid, {edge + 25, r.Top + 4}, {});
  h.MouseUp(grid, TPoint{edge + 25, r.Top + 4});
  EXPECT_EQ(Col(1)->Width(), before + 25);
  EXPECT_EQ(grid->ColWidths(grid->DataColToGridCol(1)), before + 25);
}

TEST_F(MousedGrid, TheFilterEditorFollowsItsCellWhenAColumnLeftOfItIsSized) {
  Bind();
  grid->STFilter()->SetVisible(true);
  h.ProcessEvents();
  grid->StartFilterEditing(1);
  ASSERT_TRUE(grid->FilterEditMode());
  ASSERT_NE(grid->FilterEdit(), nullptr);
  grid->FilterEdit()->SetText(u"typed");
  const int left = grid->FilterEdit()->Left();
  const TRect r = Cell(0, 0);
  h.MouseDown(grid, TPoint{r.Right, r.Top + 4});
  h.MouseMove(grid, {r.Right + 25, r.Top + 4}, {});
  h.MouseUp(grid, TPoint{r.Right + 25, r.Top + 4});
  ASSERT_TRUE(grid->FilterEditMode());
  EXPECT_EQ(grid->FilterEdit()->Left(), left + 25);
  // What was typed is still there.
  EXPECT_EQ(grid->FilterEdit()->Text(), u"typed");
}

TEST_F(MousedGrid, ARowSizedInTheIndicatorGivesEveryRowItsHeight) {
  Bind();
  grid->SetRowSizingAllowed(true);
  h.ProcessEvents();
  const int row = grid->TopDataOffset() + 1;
  const int height = grid->RowHeights(row);
  const int border = grid->CellBounds(0, row).Bottom;
  ASSERT_TRUE(grid->IsOverSizingLine(3, border));
  h.MouseDown(grid, TPoint{3, border});
  h.MouseMove(grid, {3, border + 8}, {ui::ssLeft});
  h.MouseUp(grid, TPoint{3, border + 8});
  EXPECT_EQ(grid->RowHeights(row), height + 8);
  EXPECT_EQ(grid->RowHeight(), height + 8);
  EXPECT_EQ(grid->RowHeights(row + 3), height + 8);
}

TEST_F(MousedGrid, ContraColumnsComeFromTheColumnsAtOnce) {
  Bind();
  const int lines = grid->FullColCount();
  ASSERT_EQ(lines, grid->Columns()->Count() + grid->IndicatorOffset());
  grid->SetContraColCount(1);
  // The last column is pinned; no line is added for it.
  EXPECT_EQ(grid->FullColCount(), lines);
  EXPECT_EQ(grid->ContraColCount(), 1);
  EXPECT_EQ(grid->ColCount(), lines - 1);
  // Asking for more than the columns allow gives what they allow and keeps the wish.
  grid->SetContraColCount(50);
  EXPECT_EQ(grid->WantedContraColCount(), 50);
  EXPECT_LT(grid->ContraColCount(), grid->Columns()->Count());
  EXPECT_EQ(grid->FullColCount(), lines);
  grid->SetContraColCount(0);
  EXPECT_EQ(grid->ContraColCount(), 0);
  EXPECT_EQ(grid->ColCount(), lines);
  EXPECT_ANY_THROW(grid->SetContraColCount(-1));
}

// Auto-fit columns share the width by their starting widths.
struct AutoFitGrid : MousedGrid {
  void Fit(std::initializer_list<int> InitWidths, bool WholeRightPart) {
    Bind();
    grid->Columns()->SetState(csCustomized);
    while (grid->Columns()->Count() > static_cast<int>(InitWidths.size()))
      delete grid->Columns()->ColumnAt(grid->Columns()->Count() - 1);
    grid->SetAutoFitColWidths(true);
    grid->SetOptionsEx(WholeRightPart ? grid->OptionsEx() + dghResizeWholeRightPart
                                      : grid->OptionsEx() - dghResizeWholeRightPart);
    int i = 0;
    for (int w : InitWidths) {
      Col(i)->SetAutoFitColWidth(true);
      Col(i++)->SetInitWidth(w);
    }
    grid->RelayoutGrid();
    h.ProcessEvents();
  }
};

TEST_F(AutoFitGrid, WideningAColumnNarrowsTheAutoFitColumnsRightOfIt) {
  Fit({100, 100, 100}, true);
  const int a = Col(0)->Width();
  h.MouseDown(grid, TPoint{Cell(0, 0).Right, 4});
  h.MouseMove(grid, {Cell(0, 0).Right + 30, 4}, {});
  h.MouseUp(grid, TPoint{Cell(0, 0).Right + 30, 4});
  EXPECT_NEAR(Col(0)->Width(), a + 30, 1);
  EXPECT_EQ(Col(1)->InitWidth(), Col(2)->InitWidth());
  EXPECT_LT(Col(1)->InitWidth(), 100);
  EXPECT_NEAR(Col(1)->Width(), Col(2)->Width(), 1);
}

TEST_F(AutoFitGrid, ZeroWidthsGiveNoProportionAndNoDivision) {
  // The sized column was 0 wide.
  Fit({0, 100, 100}, true);
  ASSERT_EQ(Col(0)->Width(), 0);
  const int sum = Col(1)->Width() + Col(2)->Width();
  grid->SetColWidths(grid->DataColToGridCol(0), 30);
  EXPECT_EQ(Col(1)->InitWidth(), 100 * (sum - 30) / sum);
  EXPECT_EQ(Col(2)->InitWidth(), 100 * (sum - 30) / sum);
  // The columns to its right are 0 wide.
  Fit({100, 0, 0}, true);
  ASSERT_EQ(Col(1)->Width(), 0);
  grid->SetColWidths(grid->DataColToGridCol(0), 80);
  EXPECT_EQ(Col(1)->InitWidth(), 0);
  EXPECT_EQ(Col(2)->InitWidth(), 0);
  // Without the whole right part, a 0 wide column takes the width as it is.
  Fit({0, 100, 100}, false);
  grid->SetColWidths(grid->DataColToGridCol(0), 30);
  EXPECT_EQ(Col(1)->InitWidth(), 100);
}

TEST_F(MousedGrid, DoubleClickOnATitleEdgeFitsTheColumnWithoutADoubleClickEvent) {
  Bind();
  grid->SetOptionsEx(grid->OptionsEx() + dghDblClickOptimizeColWidth);
  int dblClicks = 0;
  grid->OnDblClick = [&](ui::TObject*) { ++dblClicks; };
  Col(1)->SetWidth(150);
  h.ProcessEvents();
  h.DblClick(grid, TPoint{Cell(1, 0).Right, 4});
  h.ProcessEvents();
  EXPECT_LT(Col(1)->Width(), 150);
  EXPECT_EQ(dblClicks, 0);
  h.DblClick(grid, Centre(Cell(1, grid->TopDataOffset() + 1)));
  EXPECT_EQ(dblClicks, 1);
}

TEST_F(MousedGrid, LiveSizingFollowsTheMouse) {
  Bind();
  grid->SetOptionsEx(grid->OptionsEx() + dghTraceColSizing);
  const int before = Col(0)->Width();
  const TRect r = Cell(0, 0);
  h.MouseDown(grid, TPoint{r.Right, r.Top + 4});
  h.MouseMove(grid, {r.Right + 10, r.Top + 4}, {});
  EXPECT_EQ(grid->ColWidths(grid->DataColToGridCol(0)), before + 10);
  h.MouseUp(grid, TPoint{r.Right + 10, r.Top + 4});
  EXPECT_EQ(grid->GridState(), gsNormal);
  EXPECT_EQ(Col(0)->Width(), before + 10);
}

TEST_F(MousedGrid, AFrozenColumnSizesByItsTitleBorder) {
  Bind();
  grid->SetFrozenCols(1);
  h.ProcessEvents();
  const int before = grid->ColWidths(1);
  const TRect r = Cell(0, 0);
  // The zone is 7 pixels: 3 left of the border and 3 right of it.
  int index = 0, pos = 0, ofs = 0;
  for (int dx : {-3, 0, 3})
    EXPECT_TRUE(grid->DetectFrozenColSizing(r.Right + dx, r.Top + 2, index, pos, ofs)) << dx;
  for (int dx : {-4, 4})
    EXPECT_FALSE(grid->DetectFrozenColSizing(r.Right + dx, r.Top + 2, index, pos, ofs)) << dx;
  // The mouse over the border shows that it sizes.
  h.MouseMove(grid, {r.Right - 2, r.Top + 2});
  EXPECT_EQ(grid->Widget()->cursor().shape(), Qt::SplitHCursor);
  h.MouseMove(grid, {r.Right - 12, r.Top + 2});
  EXPECT_NE(grid->Widget()->cursor().shape(), Qt::SplitHCursor);
  h.MouseDown(grid, TPoint{r.Right - 2, r.Top + 2});
  EXPECT_EQ(grid->DBGridExState(), dgsColSizing);
  h.MouseMove(grid, {r.Right + 18, r.Top + 2}, {});
  h.MouseUp(grid, TPoint{r.Right + 18, r.Top + 2});
  EXPECT_EQ(grid->ColWidths(1), before + 20);
  EXPECT_EQ(grid->DBGridExState(), dgsNormal);
}

TEST_F(MousedGrid, RowsSizeOnlyInTheIndicator) {
  Bind();
  grid->SetRowSizingAllowed(true);
  grid->SetFrozenCols(1);
  h.ProcessEvents();
  const int row = grid->TopDataOffset() + 1;
  const int height = grid->RowHeights(row);
  const TRect frozen = Cell(0, row);
  h.MouseDown(grid, TPoint{frozen.Left + 10, frozen.Bottom});
  h.MouseMove(grid, {frozen.Left + 10, frozen.Bottom + 8}, {});
  h.MouseUp(grid, TPoint{frozen.Left + 10, frozen.Bottom + 8});
  EXPECT_EQ(grid->RowHeights(row), height);
  EXPECT_TRUE(grid->IsOverSizingLine(3, frozen.Bottom));
}

TEST_F(MousedGrid, ColumnsAreSelectedOnlyFromTheLowestSevenPixelsOfATitle) {
  Bind({dgMultiSelect});
  const TRect r = Cell(2, 0);
  struct Case {
    int fromBottom;
    bool selects;
  };
  for (const Case& c : {Case{1, true}, Case{7, true}, Case{8, false}, Case{12, false}}) {
    grid->ClearSelection();
    const TPoint p{(r.Left + r.Right) / 2, r.Bottom - c.fromBottom};
    EXPECT_EQ(grid->InColumnSelectZone(p.X, p.Y), c.selects) << c.fromBottom;
    h.Click(grid, p);
    EXPECT_EQ(Listed(), c.selects ? "2" : "") << c.fromBottom;
  }
  // Not with row selection, nor without several selections allowed.
  grid->SetOptions(grid->Options() + dgRowSelect);
  EXPECT_FALSE(grid->InColumnSelectZone((r.Left + r.Right) / 2, r.Bottom - 2));
}

// A column-selecting drag held right of the grid scrolls a column in per
// timer step and extends the selection to the last column shown: no column
// the user never saw is taken (a Cut or Delete would take it next).
TEST_F(MousedGrid, AColumnSelectingDragRightOfTheGridTakesOnlyColumnsShown) {
  Bind({dgMultiSelect});
  for (int i = 0; i < 5; ++i) Col(i)->SetWidth(110);
  h.ProcessEvents();
  const TRect r = Cell(0, 0);
  TPoint cursor{(r.Left + r.Right) / 2, r.Bottom - 2};
  grid->FCursorPos = [&] { return grid->ClientToScreen(cursor); };
  h.MouseDown(grid, cursor);
  ASSERT_EQ(Listed(), "0");
  cursor = {grid->ClientWidth() + 5, r.Bottom - 2};
  DragTo(cursor, {});
  for (int step = 0; step < 6; ++step) {
    const int lastShown = grid->LeftCol() + grid->VisibleColCount() - 1 - grid->IndicatorOffset();
    const std::string listed = Listed();
    ASSERT_FALSE(listed.empty());
    for (char c : listed) EXPECT_LE(c - '0', lastShown) << "step " << step << ": " << listed;
    h.Advance(static_cast<std::uint64_t>(std::max(1, grid->GridTimerInterval())));
    h.ProcessEvents();
  }
  EXPECT_EQ(Listed(), "01234");
  h.MouseUp(grid, cursor);
  grid->FCursorPos = nullptr;
}

// Held left of the data, the drag scrolls a column back in per step and
// takes only columns shown, down to the first one, as to the right.
TEST_F(MousedGrid, AColumnSelectingDragLeftOfTheDataTakesOnlyColumnsShown) {
  Bind({dgMultiSelect});
  for (int i = 0; i < 5; ++i) Col(i)->SetWidth(110);
  h.ProcessEvents();
  grid->SetLeftCol(grid->ColCount() - 1);
  h.ProcessEvents();
  const int pressed = grid->LeftCol() - grid->IndicatorOffset();
  ASSERT_GE(pressed, 2);
  const TRect r = Cell(pressed, 0);
  TPoint cursor{(r.Left + r.Right) / 2, r.Bottom - 2};
  grid->FCursorPos = [&] { return grid->ClientToScreen(cursor); };
  h.MouseDown(grid, cursor);
  ASSERT_EQ(Listed(), std::to_string(pressed));
  cursor = {-5, r.Bottom - 2};
  DragTo(cursor, {});
  for (int step = 0; step < 6; ++step) {
    const int firstShown = grid->LeftCol() - grid->IndicatorOffset();
    const std::string listed = Listed();
    ASSERT_FALSE(listed.empty());
    for (char c : listed) EXPECT_GE(c - '0', firstShown) << "step " << step << ": " << listed;
    h.Advance(static_cast<std::uint64_t>(std::max(1, grid->GridTimerInterval())));
    h.ProcessEvents();
  }
  EXPECT_EQ(Listed().front(), '0');
  h.MouseUp(grid, cursor);
  grid->FCursorPos = nullptr;
}

// The lowest pixels of an in-title filter button lie in the column-select
// zone, but show no column-select cursor: a press there is the button's.
TEST_F(MousedGrid, ThePressOnAFilterButtonsLowestPixelsOpensItsList) {
  Bind({dgMultiSelect});
  grid->STFilter()->SetVisible(true);
  grid->STFilter()->SetLocation(stflInTitleFilterEx);
  h.ProcessEvents();
  const int c = grid->DataColToGridCol(1);
  const TRect title = Cell(1, 0);
  TRect button;
  ASSERT_NE(grid->TitleFilterButtonHitTest(TGridCoord{c, 0}, TPoint{title.Right - 4, Centre(title).Y}, button,
                                           title),
            0);
  const TPoint low{(button.Left + button.Right) / 2, button.Bottom - 1};
  ASSERT_TRUE(grid->InColumnSelectZone(low.X, low.Y));
  h.Click(grid, low);
  EXPECT_EQ(Listed(), "");
  EXPECT_EQ(grid->Selection()->SelectionType(), gstNon);
  EXPECT_EQ(grid->InTitleFilterListboxColumn(), Col(1));
  // Left of the button the same pixels select the column.
  grid->CloseTitleFilterListbox(false);
  h.Click(grid, TPoint{title.Left + 4, low.Y});
  EXPECT_EQ(Listed(), "1");
}

// Automatic dragging: a press on a selected cell and a move start a drag.
TEST_F(MousedGrid, AutomaticDragStartsFromASelectedCell) {
  Bind({dgMultiSelect});
  h.Click(grid, Centre(Cell(0, grid->TopDataOffset())));
  h.Click(grid, Centre(Cell(2, grid->TopDataOffset() + 2)), ui::mbLeft, {ui::ssShift});
  ASSERT_EQ(grid->Selection()->SelectionType(), gstRectangle);
  grid->SetDragMode(ui::dmAutomatic);
  int started = 0;
  grid->OnStartDrag = [&](ui::TObject*, ui::TDragObject*&) { ++started; };
  const TPoint p = Centre(Cell(1, grid->TopDataOffset() + 1));
  h.MouseDown(grid, p);
  h.MouseMove(grid, {p.X + 10, p.Y + 10});
  EXPECT_TRUE(grid->Dragging());
  EXPECT_EQ(started, 1);
  h.MouseUp(grid, TPoint{p.X + 10, p.Y + 10});
  EXPECT_FALSE(grid->Dragging());
  // The selection the drag carried is still there.
  EXPECT_EQ(grid->Selection()->SelectionType(), gstRectangle);
}

TEST_F(MousedGrid, ShiftClickingTitlesRightAndBackPastTheAnchor) {
  Bind({dgMultiSelect});
  auto low = [&](int DataCol) {
    const TRect r = Cell(DataCol, 0);
    return TPoint{(r.Left + r.Right) / 2, r.Bottom - 2};
  };
  h.Click(grid, low(1));
  h.Click(grid, low(3), ui::mbLeft, {ui::ssShift});
  EXPECT_EQ(Listed(), "123");
  h.Click(grid, low(0), ui::mbLeft, {ui::ssShift});
  EXPECT_EQ(Listed(), "01");
  h.Click(grid, low(2), ui::mbLeft, {ui::ssCtrl});
  EXPECT_EQ(Listed(), "012");
  EXPECT_EQ(grid->Selection()->SelectionType(), gstColumns);
}

TEST_F(MousedGrid, TitlesTrackTheMouseOnlyForTheirFilterButtons) {
  Bind();
  const TPoint title = Centre(Cell(1, 0)), data = Centre(Cell(1, 2));
  h.MouseMove(grid, title);
  EXPECT_EQ(grid->HotTrackCell().X, -1);
  grid->STFilter()->SetVisible(true);
  grid->STFilter()->SetLocation(stflInTitleFilterEx);
  h.ProcessEvents();
  h.MouseMove(grid, {title.X + 1, title.Y});
  EXPECT_EQ(grid->HotTrackCell().X, grid->DataColToGridCol(1));
  EXPECT_EQ(grid->HotTrackCell().Y, 0);
  // Data cells stay cold without hot tracking.
  h.MouseMove(grid, data);
  EXPECT_EQ(grid->HotTrackCell().X, -1);
}

TEST_F(MousedGrid, ClickingACellTwiceLeavesNoRectangle) {
  Bind({dgMultiSelect});
  const TPoint p = Centre(Cell(2, grid->TopDataOffset() + 2));
  h.Click(grid, p);
  h.Click(grid, p);
  EXPECT_EQ(grid->Selection()->SelectionType(), gstNon);
  EXPECT_EQ(RecNo(), 3);
  EXPECT_EQ(grid->SelectedIndex(), 2);
  // The second press opened the editor, and a release on the editor is no cell click.
  EXPECT_EQ(cellClicks, 1);
  // Shift+click another cell spans a rectangle from the current one.
  h.Click(grid, Centre(Cell(0, grid->TopDataOffset() + 4)), ui::mbLeft, {ui::ssShift});
  ASSERT_EQ(grid->Selection()->SelectionType(), gstRectangle);
  EXPECT_EQ(grid->Selection()->Rect()->LeftCol(), 0);
  EXPECT_EQ(grid->Selection()->Rect()->RightCol(), 2);
  EXPECT_EQ(RecNo(), 5);
}

TEST_F(MousedGrid, ShiftClickInTheIndicatorSelectsTheRecordsBetween) {
  Bind({dgMultiSelect, dgRowSelect});
  const int top = grid->TopDataOffset();
  h.Click(grid, Centre(grid->CellRangeRect(0, top + 1, 0, top + 1)));
  EXPECT_EQ(RecNo(), 2);
  EXPECT_EQ(grid->Bookmarks()->Count(), 1);
  h.Click(grid, Centre(grid->CellRangeRect(0, top + 4, 0, top + 4)), ui::mbLeft, {ui::ssShift});
  EXPECT_EQ(RecNo(), 5);
  EXPECT_EQ(grid->Bookmarks()->Count(), 4);
  // A plain click starts again.
  h.Click(grid, Centre(Cell(1, top + 6)));
  EXPECT_EQ(grid->Bookmarks()->Count(), 1);
  // Ctrl+click adds one more.
  h.Click(grid, Centre(Cell(1, top)), ui::mbLeft, {ui::ssCtrl});
  EXPECT_EQ(grid->Bookmarks()->Count(), 2);
}

// A drag in the indicator that comes back gives up the records it passed:
// with Ctrl (toggling) as without it, only the pressed record stays.
TEST_F(MousedGrid, AnIndicatorDragThatComesBackKeepsOnlyThePressedRecord) {
  Bind({dgMultiSelect, dgRowSelect});
  const int top = grid->TopDataOffset();
  auto at = [&](int Row) { return Centre(grid->CellRangeRect(0, top + Row, 0, top + Row)); };
  for (TShiftState mods : {TShiftState{ui::ssCtrl}, TShiftState{}}) {
    grid->ClearSelection();
    h.MouseDown(grid, at(1), ui::mbLeft, mods);
    for (int row : {2, 3, 4, 3, 2, 1}) DragTo(at(row), mods);
    h.MouseUp(grid, at(1), ui::mbLeft, mods);
    h.ProcessEvents();
    EXPECT_EQ(RecNo(), 2);
    ASSERT_EQ(grid->Bookmarks()->Count(), 1) << mods.Bits();
    EXPECT_TRUE(grid->Bookmarks()->CurrentRowSelected());
  }
}

TEST_F(MousedGrid, ClickingACheckBoxCellTogglesItOnce) {
  ext::TExtMemoryData flags{nullptr};
  gridtest::OpenOneFlag(flags);
  src.SetDataSet(&flags);
  grid->ColumnDefValues()->SetDblClickNextVal(false);
  Bind();
  Col(0)->SetCheckboxes(true);
  h.ProcessEvents();
  const TPoint p = Centre(Cell(0, grid->TopDataOffset()));
  h.Click(grid, p);
  EXPECT_TRUE(flags.Fields(0)->AsBoolean());
  h.Click(grid, p);
  EXPECT_FALSE(flags.Fields(0)->AsBoolean());
  src.SetDataSet(&ds);
}

// Moving a column, lighting the cell under the mouse and the default click
// are steps the grid's callers may take as its mouse does.
TEST_F(MousedGrid, TheMouseStepsArePublicOnTheGrid) {
  Bind();
  TCustomDBGridEx* g = grid;
  g->ColumnShifted(g->DataColToGridCol(0), g->DataColToGridCol(2));
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(Col(2)->FieldName(), u"A");
  EXPECT_EQ(Col(0)->FieldName(), u"B");
  g->ColumnWidthsUpdated();
  EXPECT_FALSE(g->IsHotTrackCell(1, g->TopDataOffset()));
  g->SetOptionsEx(g->OptionsEx() + dghHotTrack);
  EXPECT_TRUE(g->IsHotTrackCell(1, g->TopDataOffset()));
  const TPoint p = Centre(Cell(1, g->TopDataOffset()));
  g->UpdateHotTrack(p.X, p.Y);
  int clicks = 0;
  TDBGridExCenter centre;
  centre.OnCellMouseClick = [&](TCustomGridEx*, TGridCoord, ui::TMouseButton, ui::TShiftState, int, int) {
    ++clicks;
  };
  TDBGridExCenter* shared = g->Center();
  g->SetCenter(&centre);
  g->DefaultCellMouseClick({1, g->TopDataOffset()}, ui::mbLeft, {}, p.X, p.Y);
  EXPECT_EQ(clicks, 1);
  g->SetCenter(shared);
}

// A click handler may reopen the dataset, which rebuilds the columns, or move
// to another record: the click then steps no value at all, neither in the
// freed column nor in a record the user did not point at. A title button
// handler that reopens leaves no sort marker on the new columns.
TEST_F(MousedGrid, AHandlerThatReopensOrMovesTheDataStepsNoValue) {
  ext::TExtMemoryData flags{nullptr};
  flags.FieldDefs().Add(u"On", db::ftBoolean);
  // Two records, both off: what a refreshed query brings back.
  auto reopen = [&] {
    flags.Close();
    flags.Open();
    for (int i = 0; i < 2; ++i) {
      flags.Append();
      flags.Fields(0)->SetAsBoolean(false);
      flags.Post();
    }
    flags.First();
  };
  reopen();
  src.SetDataSet(&flags);
  grid->ColumnDefValues()->SetDblClickNextVal(false);
  Bind();
  const TPoint p = Centre(Cell(0, grid->TopDataOffset()));
  const std::function<void()> handlers[] = {reopen, [&] { flags.Next(); }};
  for (const auto& handler : handlers) {
    Col(0)->SetCheckboxes(true);
    flags.First();
    grid->OnCellClick = [&](TColumnEx*) { handler(); };
    h.Click(grid, p);
    flags.First();
    EXPECT_EQ(flags.RecordCount(), 2);
    for (; !flags.Eof(); flags.Next()) EXPECT_FALSE(flags.Fields(0)->AsBoolean()) << flags.RecNo();
  }
  grid->OnCellClick = nullptr;
  grid->SetOptionsEx(grid->OptionsEx() + dghAutoSortMarking);
  grid->ColumnDefValues()->Title()->SetTitleButton(true);
  grid->OnTitleBtnClick = [&](ui::TObject*, int, TColumnEx*) {
    ++titleBtnClicks;
    reopen();
  };
  h.Click(grid, Centre(Cell(0, 0)));
  EXPECT_EQ(titleBtnClicks, 1);
  EXPECT_EQ(Col(0)->Title()->SortMarker(), smNoneEx);
  src.SetDataSet(&ds);
}

// An image column whose images follow the field's number has no key list to
// step through: clicks, Space, a double click and the spin step leave the
// number as it is (they used to reach for the missing list). With key items
// the same gestures step through the keys.
TEST_F(MousedGrid, AnImageColumnStepsOnlyThroughItsKeyItems) {
  struct Case {
    const char* name;
    bool makeList;  // the key list exists
    std::initializer_list<const char16_t*> keys;
    int afterClick, afterSpace, afterShiftSpace, afterDouble, afterSpin;
  };
  const Case cases[] = {
      {"no key list", false, {}, 1, 1, 1, 1, 1},
      {"empty key list", true, {}, 1, 1, 1, 1, 1},
      {"keys 1 5 9", true, {u"1", u"5", u"9"}, 5, 9, 5, 9, 5},
  };
  auto* images = new ui::TImageList(form);
  Bind();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    grid->ColumnDefValues()->SetDblClickNextVal(false);
    ds.First();
    TColumnEx* col = Col(0);
    col->SetKeyList(nullptr);
    if (c.makeList)
      for (const char16_t* k : c.keys) col->KeyList()->Add(k);
    col->SetImageList(images);
    ASSERT_EQ(col->GetColumnType(), ctKeyImageList);
    h.ProcessEvents();
    const TPoint p = Centre(Cell(0, grid->TopDataOffset()));
    auto value = [&] {
      // Without key items nothing even starts an edit.
      if (!col->HasKeyItems()) {
        EXPECT_EQ(ds.State(), db::dsBrowse);
      }
      if (ds.State() != db::dsBrowse) ds.Post();
      return ds.Fields(0)->AsInteger();
    };

    h.Click(grid, p);
    EXPECT_EQ(value(), c.afterClick);
    h.Key(grid, ui::VK_SPACE);
    EXPECT_EQ(value(), c.afterSpace);
    h.Key(grid, ui::VK_SPACE, {ui::ssShift});
    EXPECT_EQ(value(), c.afterShiftSpace);
    grid->ColumnDefValues()->SetDblClickNextVal(true);
    h.DblClick(grid, p);
    EXPECT_EQ(value(), c.afterDouble);
    // The editor's up button on a non-common column steps by -Increment.
    col->StepCellValue(-col->Increment());
    EXPECT_EQ(value(), c.afterSpin);
    // Still on the first record, the other records untouched.
    EXPECT_EQ(ds.RecNo(), 1);
    ds.Next();
    EXPECT_EQ(ds.Fields(0)->AsInteger(), 2);
    ds.First();
    ds.Edit();
    ds.Fields(0)->SetAsInteger(1);
    ds.Post();
  }
}

// A press on a data cell in its steps: the record and column move to the
// pressed cell, the editor opens only on the current cell or on the cell's
// edit button, the indicator leaves the column alone, a right press opens
// nothing; OnMouseDown fires for each. A press under the last record moves
// nothing.
TEST_F(MousedGrid, APressOnADataCellMovesOpensTheEditorOnlyWhereAsked) {
  int mouseDowns = 0;
  grid->OnMouseDown = [&](ui::TObject*, ui::TMouseButton, ui::TShiftState, int, int) { ++mouseDowns; };
  Bind({dgEditing});
  Col(2)->SetButtonStyle(cbsEllipsis);
  Col(2)->SetAlwaysShowEditButton(true);
  h.ProcessEvents();
  ASSERT_GT(grid->CellEditButtonsWidth(Col(2)), 0);
  const int top = grid->TopDataOffset();
  struct Case {
    const char* name;
    TPoint at;
    ui::TMouseButton button;
    int recNo, column;
    bool editor;
  };
  const TRect button = Cell(2, top + 3);
  const Case cases[] = {
      {"left on another cell", Centre(Cell(1, top + 3)), ui::mbLeft, 4, 1, false},
      {"left on the current cell", Centre(Cell(0, top)), ui::mbLeft, 1, 0, true},
      {"right on another cell", Centre(Cell(1, top + 3)), ui::mbRight, 4, 1, false},
      {"left on another cell's edit button", {button.Right - 3, button.Top + 3}, ui::mbLeft, 4, 2, true},
      {"left on the indicator", Centre(grid->CellRangeRect(0, top + 3, 0, top + 3)), ui::mbLeft, 4, 0, false},
  };
  for (const Case& c : cases) {
    grid->SetEditorMode(false);
    ds.First();
    grid->SetSelectedIndex(0);
    grid->SetFocus();
    h.ProcessEvents();
    mouseDowns = 0;
    h.MouseDown(grid, c.at, c.button);
    h.ProcessEvents();
    EXPECT_EQ(RecNo(), c.recNo) << c.name;
    EXPECT_EQ(grid->SelectedIndex(), c.column) << c.name;
    EXPECT_EQ(grid->InplaceEditor() != nullptr && grid->InplaceEditor()->Visible(), c.editor) << c.name;
    EXPECT_EQ(mouseDowns, 1) << c.name;
    h.MouseUp(grid, c.at, c.button);
    h.ProcessEvents();
    if (ds.State() != db::dsBrowse) ds.Cancel();
  }

  ext::TExtMemoryData flags{nullptr};
  gridtest::OpenOneFlag(flags);
  src.SetDataSet(&flags);
  h.ProcessEvents();
  mouseDowns = 0;
  h.Click(grid, Centre(Cell(0, top + 4)));
  EXPECT_EQ(mouseDowns, 1);
  EXPECT_EQ(grid->Row(), top);
  EXPECT_EQ(flags.State(), db::dsBrowse);
  src.SetDataSet(&ds);
}

// A right press keeps a selection it lands in (its menu is for that
// selection) and clears one it misses.
TEST_F(MousedGrid, ARightPressKeepsTheSelectionItLandsIn) {
  Bind({dgMultiSelect});
  const int top = grid->TopDataOffset();
  h.Click(grid, Centre(Cell(0, top)));
  h.Click(grid, Centre(Cell(1, top + 2)), ui::mbLeft, {ui::ssShift});
  ASSERT_EQ(grid->Selection()->SelectionType(), gstRectangle);
  h.Click(grid, Centre(Cell(0, top + 1)), ui::mbRight);
  ASSERT_EQ(grid->Selection()->SelectionType(), gstRectangle);
  EXPECT_EQ(grid->Selection()->Rect()->RightCol(), 1);
  EXPECT_EQ(RecNo(), 2);
  h.Click(grid, Centre(Cell(3, top + 5)), ui::mbRight);
  EXPECT_EQ(grid->Selection()->SelectionType(), gstNon);
  EXPECT_EQ(RecNo(), 6);
}

// A right-button release over a column with a popup menu of its own pops
// that menu up for the grid, at the mouse; the indicator, a column without
// one and a menu that does not pop up by itself show nothing. A chosen
// item's handler may empty the columns the press was over.
TEST_F(MousedGrid, ARightClickOnAColumnPopsUpItsMenu) {
  Bind();
  auto* menu = new ui::TPopupMenu(form);
  auto* item = new ui::TMenuItem(menu);
  item->SetCaption(u"Mark");
  menu->Items()->Add(item);
  int clicks = 0;
  ui::TComponent* shownFor = nullptr;
  TPoint shownAt{};
  item->OnClick = [&](ui::TObject*) {
    ++clicks;
    shownFor = menu->PopupComponent();
    shownAt = menu->PopupPoint();
  };
  Col(1)->SetPopupMenu(menu);
  auto rightClick = [&](TPoint At) {
    h.Post([] {
      if (auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        open->setActiveAction(open->actions().value(0));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(open, &enter);
      }
    });
    h.Click(grid, At, ui::mbRight);
    h.ProcessEvents();
  };
  const struct {
    const char* name;
    TPoint at;
    bool pops;
  } cases[] = {{"data cell", Centre(Cell(1, 3)), true},
               {"title", Centre(Cell(1, 0)), true},
               {"other column", Centre(Cell(2, 3)), false},
               {"indicator", Centre(grid->CellRangeRect(0, 3, 0, 3)), false}};
  for (const auto& c : cases) {
    const int before = clicks;
    rightClick(c.at);
    EXPECT_EQ(clicks - before, c.pops ? 1 : 0) << c.name;
    if (c.pops) {
      EXPECT_EQ(shownFor, grid) << c.name;
      EXPECT_EQ(shownAt, grid->ClientToScreen(c.at)) << c.name;
    }
  }
  menu->SetAutoPopup(false);
  rightClick(Centre(Cell(1, 3)));
  EXPECT_EQ(clicks, 2);

  menu->SetAutoPopup(true);
  item->OnClick = [&](ui::TObject*) {
    ++clicks;
    grid->Columns()->Clear();
  };
  rightClick(Centre(Cell(1, 3)));
  EXPECT_EQ(clicks, 3);
  h.Click(grid, Centre(Cell(1, 3)));
  h.ProcessEvents();
  grid->Widget()->grab();
}

// The grid's own menu comes with the release's default handling, before the
// grid looks for a column's: a right click on a column with a menu of its
// own shows the grid's menu, then, once that has closed, the column's.
TEST_F(MousedGrid, TheGridsOwnMenuShowsBeforeAColumnsMenu) {
  Bind();
  auto menu = [&](ui::TNotifyEvent OnPick) {
    auto* m = new ui::TPopupMenu(form);
    auto* item = new ui::TMenuItem(m);
    item->SetCaption(u"Do");
    item->OnClick = std::move(OnPick);
    m->Items()->Add(item);
    return m;
  };
  auto* own = menu(nullptr);
  auto* column = menu(nullptr);
  grid->SetPopupMenu(own);
  Col(1)->SetPopupMenu(column);
  std::vector<ui::TPopupMenu*> shown;
  bool pick = false;
  ui::SetPopupMenuHook([&](ui::TPopupMenu& m) -> ui::TMenuItem* {
    shown.push_back(&m);
    EXPECT_EQ(m.PopupComponent(), grid);
    return pick ? m.Items()->Items(0) : nullptr;
  });
  const struct {
    const char* name;
    TPoint at;
    std::vector<ui::TPopupMenu*> menus;
  } cases[] = {{"column with a menu", Centre(Cell(1, 3)), {own, column}},
               {"its title", Centre(Cell(1, 0)), {own, column}},
               {"column without", Centre(Cell(2, 3)), {own}},
               {"indicator", Centre(grid->CellRangeRect(0, 3, 0, 3)), {own}}};
  for (const auto& c : cases) {
    shown.clear();
    h.Click(grid, c.at, ui::mbRight);
    EXPECT_EQ(shown, c.menus) << c.name;
  }

  // The grid's menu frees the grid: the column's menu is not looked for.
  own->Items()->Items(0)->OnClick = [&](ui::TObject*) { ui::Free(grid); };
  pick = true;
  shown.clear();
  h.Click(grid, Centre(Cell(1, 3)), ui::mbRight);
  ui::SetPopupMenuHook(nullptr);
  EXPECT_EQ(shown, std::vector<ui::TPopupMenu*>{own});
  EXPECT_EQ(form->ControlCount(), 0);
  grid = new TDBGridEx(form);  // for the fixture's tear-down
}

}  // namespace
