// The row detail panel in a shown grid: it keeps its room through whatever
// recounts the rows, a row sized by mouse beside it sizes the records alone,
// and its sign's strip takes the highlight of every selected record.
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "grid/core/selection/bookmark_list_ex.h"
#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/panels/row_detail_panel_ex.h"
#include "platform/ui/core/keys.h"
#include "platform/ui/core/qt_bridge.h"
#include "platform/ui/widgets/edits.h"
#include "tests/grid/core/grid_on_form.h"

namespace {

using namespace grid;
using ui::TPoint;
using ui::TRect;

struct DetailRoom : gridtest::ShownNumberedGrid {
  void Prepare() override {
    gridtest::OpenNumbered(ds, src, {u"A", u"B"}, 30);
    grid->SetDataSource(&src);
    grid->RowDetailPanel()->SetActive(true);
    grid->RowDetailPanel()->SetHeight(80);
  }
  // A grid with an open panel in place of one a case freed, for the next
  // case and the fixture's end.
  void GridAnew() {
    grid = new TDBGridEx(form);
    grid->SetParent(form);
    grid->SetBounds(0, 0, 300, 200);
    grid->SetDataSource(&src);
    grid->RowDetailPanel()->SetActive(true);
    grid->RowDetailPanel()->SetHeight(80);
    ds.First();
    h.ProcessEvents();
  }
  TRect Cell(int DataCol, int Row) { return grid->CellBounds(grid->DataColToGridCol(DataCol), Row); }
  // The detail sign of the record shown on a grid row.
  TPoint Sign(int Row) {
    const TRect c = Cell(0, Row);
    return {c.Left + 9, c.Top + grid->StdDefaultRowHeight() / 2};
  }
  // Opens the panel of the record on the last wholly shown row, as the user
  // does: a click on its sign.
  int OpenOnLastShownRow() {
    const int row = grid->TopRow() + grid->VisibleRowCount() - 1;
    const int record = grid->TopRow() - grid->TopDataOffset() + 1 + grid->VisibleRowCount() - 1;
    h.Click(grid, Sign(row));
    h.ProcessEvents();
    return record;
  }
};

// Opened on the last shown record the panel gets its whole height; a change
// that recounts the rows (an edit posted, the grid one pixel wider, a column
// sized) leaves it that height, under the same record, still in view.
TEST_F(DetailRoom, KeepsItsRoomThroughEveryRecount) {
  const int record = OpenOnLastShownRow();
  ASSERT_EQ(RecNo(), record);
  ASSERT_TRUE(grid->RowDetailPanel()->Visible());
  TRowDetailPanelControlEx* box = grid->RowDetailPanelControl();
  ASSERT_EQ(box->Height(), 80);
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"an edit posted",
       [&] {
         ds.Edit();
         ds.FieldByName(u"B")->SetAsInteger(77);
         ds.Post();
       }},
      {"one pixel wider", [&] { grid->SetBounds(0, 0, grid->Width() + 1, grid->Height()); }},
      {"one pixel taller", [&] { grid->SetBounds(0, 0, grid->Width(), grid->Height() + 1); }},
      {"one pixel taller inside an update",
       [&] {
         grid->LockUpdate();
         grid->SetBounds(0, 0, grid->Width(), grid->Height() + 1);
         grid->UnlockUpdate();
       }},
      {"a column sized",
       [&] { grid->Columns()->ColumnAt(1)->SetWidth(grid->Columns()->ColumnAt(1)->Width() + 7); }},
  };
  for (const Case& c : cases) {
    c.change();
    h.ProcessEvents();
    EXPECT_TRUE(grid->RowDetailPanel()->Visible()) << c.name;
    EXPECT_EQ(RecNo(), record) << c.name;
    EXPECT_EQ(ds.FieldByName(u"B")->AsInteger(), 77) << c.name;
    EXPECT_TRUE(box->Visible()) << c.name;
    EXPECT_EQ(box->Height(), 80) << c.name;
    EXPECT_LE(box->Top() + box->Height(), grid->ClientHeight()) << c.name;
    // The record's own line stays above the panel, in view.
    const TRect line = Cell(0, grid->Row());
    EXPECT_GE(line.Top, grid->CellBounds(0, grid->TopDataOffset()).Top) << c.name;
    EXPECT_EQ(box->Top(), line.Top + grid->StdDefaultRowHeight()) << c.name;
  }
}

// Sized in the indicator while a panel is open, a row gives its new height
// to every record; the panel's record is that tall plus the panel.
TEST_F(DetailRoom, ARowSizedBesideAnOpenPanelSizesTheRecordsOnly) {
  grid->SetRowSizingAllowed(true);
  h.Click(grid, Sign(grid->TopDataOffset()));
  h.ProcessEvents();
  ASSERT_TRUE(grid->RowDetailPanel()->Visible());
  ASSERT_EQ(RecNo(), 1);
  const int height = grid->StdDefaultRowHeight();
  const int row = grid->TopDataOffset() + 2;
  const int border = grid->CellBounds(0, row).Bottom;
  ASSERT_TRUE(grid->IsOverSizingLine(3, border));
  h.MouseDown(grid, TPoint{3, border});
  h.MouseMove(grid, {3, border + 6}, {ui::ssLeft});
  h.MouseUp(grid, TPoint{3, border + 6});
  h.ProcessEvents();
  EXPECT_EQ(grid->RowHeight(), height + 6);
  EXPECT_EQ(grid->StdDefaultRowHeight(), height + 6);
  EXPECT_EQ(grid->RowHeights(row), height + 6);
  EXPECT_EQ(grid->RowHeights(grid->TopDataOffset() + 4), height + 6);
  EXPECT_EQ(grid->RowHeights(grid->Row()), height + 6 + 80);
  EXPECT_EQ(RecNo(), 1);
  EXPECT_TRUE(grid->RowDetailPanel()->Visible());
}

// The strip under the sign belongs to the record's first cell: selected
// records, bookmarked by Ctrl+click or current, show it in the colour their
// cells are highlighted with; others in the grid's colour.
TEST_F(DetailRoom, TheSignsStripIsHighlightedForEverySelectedRecord) {
  grid->SetOptions(grid->Options() + dgMultiSelect);
  h.ProcessEvents();
  const int top = grid->TopDataOffset();
  // Ctrl+clicks in the indicator bookmark records.
  for (int row : {top + 1, top + 3}) {
    const TRect c = grid->CellBounds(0, row);
    h.Click(grid, TPoint{c.Left + 4, (c.Top + c.Bottom) / 2}, ui::mbLeft, {ui::ssCtrl});
  }
  h.ProcessEvents();
  ASSERT_EQ(RecNo(), 4);
  ASSERT_EQ(grid->Bookmarks()->Count(), 2);
  const ui::TColor window = ui::ColorToRGB(grid->Color());
  struct Case {
    int row;
    bool selected;
  };
  for (const Case& c : {Case{top, false}, Case{top + 1, true}, Case{top + 2, false}, Case{top + 3, true}}) {
    const TRect cell = Cell(0, c.row);
    const ui::TColor strip = h.PixelAt(grid, cell.Left + 1, cell.Top + 1);
    const ui::TColor ground = h.PixelAt(grid, cell.Left + 20, cell.Top + 1);
    EXPECT_EQ(strip, ground) << c.row;
    EXPECT_EQ(strip != window, c.selected) << c.row;
  }
  EXPECT_FALSE(h.SaveScreenshot(grid, "row_detail_sign_selected").empty());
}

// Whether a row has a panel is asked of that row's record: a handler that
// gives panels to the even records only gets a sign on those rows, not on
// every row or none as the current record would answer.
TEST_F(DetailRoom, EachRowAsksWhetherItsOwnRecordHasAPanel) {
  grid->OnCheckRowHaveDetailPanel = [&](TCustomDBGridEx*, bool& Has) {
    Has = ds.FieldByName(u"A")->AsInteger() % 2 == 0;
  };
  ds.First();
  h.ProcessEvents();
  const QImage shot = grid->ClientWidget()->grab().toImage();
  const ui::TColor window = ui::ColorToRGB(grid->Color());
  auto strokes = [&](int Row) {
    const TRect c = Cell(0, Row);
    int n = 0;
    for (int y = c.Top; y < c.Top + grid->StdDefaultRowHeight(); ++y)
      for (int x = c.Left; x < c.Left + 18; ++x) {
        n += ui::qt::FromQColor(shot.pixelColor(x, y)) != window;
      }
    return n;
  };
  const int top = grid->TopDataOffset();
  for (int record = 1; record <= 4; ++record)
    EXPECT_EQ(strokes(top + record - 1) > 0, record % 2 == 0) << record;
  // Asking moved nothing.
  EXPECT_EQ(RecNo(), 1);
  grid->OnCheckRowHaveDetailPanel = nullptr;
}

// The panel's own row sized by mouse: the record line under the panel is
// what the user sizes. Dragged up by more than that line, the row still
// holds the panel whole, so it does not spill over the records below.
TEST_F(DetailRoom, ThePanelsOwnRowSizedByMouseKeepsThePanelInside) {
  grid->SetRowSizingAllowed(true);
  h.Click(grid, Sign(grid->TopDataOffset()));
  h.ProcessEvents();
  ASSERT_TRUE(grid->RowDetailPanel()->Visible());
  const int height = grid->StdDefaultRowHeight();
  const int row = grid->Row();
  TRowDetailPanelControlEx* box = grid->RowDetailPanelControl();
  struct Case {
    int delta, record;
  };
  for (const Case& c : {Case{-30, height}, Case{6, height + 6}}) {
    const int border = grid->CellBounds(0, row).Bottom;
    ASSERT_TRUE(grid->IsOverSizingLine(3, border)) << c.delta;
    h.MouseDown(grid, TPoint{3, border});
    h.MouseMove(grid, {3, border + c.delta}, {ui::ssLeft});
    h.MouseUp(grid, TPoint{3, border + c.delta});
    h.ProcessEvents();
    EXPECT_EQ(grid->StdDefaultRowHeight(), c.record) << c.delta;
    EXPECT_EQ(grid->RowHeights(row), c.record + 80) << c.delta;
    EXPECT_EQ(grid->RowHeights(row + 1), c.record) << c.delta;
    EXPECT_EQ(box->Height(), 80) << c.delta;
    EXPECT_LE(box->Top() + box->Height(), grid->CellBounds(0, row + 1).Top) << c.delta;
    EXPECT_EQ(RecNo(), 1) << c.delta;
  }
}

// A press on another record moves the dataset first: a scroll handler that
// frees the grid ends the press, on a cell as on the detail sign.
TEST_F(DetailRoom, AScrollHandlerThatFreesTheGridEndsAPressOnAnotherRecord) {
  for (const bool sign : {false, true}) {
    SCOPED_TRACE(sign ? "on the sign" : "on a cell");
    const int row = grid->TopRow() + 2;
    const TPoint at = sign ? Sign(row) : TPoint{Cell(1, row).Left + 4, Cell(1, row).Top + 4};
    int scrolls = 0;
    ds.AfterScroll = [&](db::TDataSet*) {
      ++scrolls;
      ds.AfterScroll = nullptr;
      grid->SetDataSource(nullptr);
      delete grid;
      grid = nullptr;
    };
    h.MouseDown(grid, at);  // the grid goes before any release
    h.ProcessEvents();
    EXPECT_EQ(scrolls, 1);
    ASSERT_EQ(grid, nullptr);
    GridAnew();
  }
}

// Beside an open panel the editor's rectangle and a cell's tip take the
// record's own line, which the row height's handler measures; one that
// frees the grid ends the placing of the editor and the tip there.
TEST_F(DetailRoom, ARowHeightHandlerThatFreesTheGridEndsTheEditorsPlaceAndTheTip) {
  const struct {
    const char* Name;
    std::function<void()> Ask;
  } cases[] = {
      {"the editor shown with F2", [&] { h.Key(grid, ui::VK_F2); }},
      {"a tip asked over the current record",
       [&] {
         const TRect c = Cell(1, grid->Row());
         gridtest::AskHint(grid, {c.Left + 4, c.Top + 4});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    grid->SetFocus();
    grid->RowDetailPanel()->SetVisible(true);
    h.ProcessEvents();
    ASSERT_TRUE(grid->RowDetailPanel()->Visible());
    int asked = 0;
    grid->OnGetRowHeight = [&](ui::TObject*, int&) {
      if (asked++ > 0) return;
      grid->SetDataSource(nullptr);
      delete grid;
      grid = nullptr;
    };
    c.Ask();
    h.ProcessEvents();
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(grid, nullptr);
    GridAnew();
  }
}

// A panel closed while a control inside it has the keyboard gives it back
// to the grid first: hidden with it, the control would hand the keyboard to
// the next control on the form, and its exit handler, which may free the
// grid, would run in the middle of the panel's placing.
TEST_F(DetailRoom, ClosedWhileHoldingTheKeyboardGivesItToTheGrid) {
  for (const bool freeing : {false, true}) {
    SCOPED_TRACE(freeing ? "the exit handler frees the grid" : "plain");
    auto* other = new ui::TEdit(form);
    other->SetParent(form);
    other->SetBounds(0, 210, 100, 21);
    h.Click(grid, Sign(grid->TopRow()));
    h.ProcessEvents();
    ASSERT_TRUE(grid->RowDetailPanel()->Visible());
    auto* inside = new ui::TEdit(form);
    inside->SetParent(grid->RowDetailPanelControl());
    inside->SetBounds(4, 4, 60, 21);
    h.ProcessEvents();
    inside->SetFocus();
    h.ProcessEvents();
    ASSERT_TRUE(inside->Focused());
    int exits = 0;
    inside->OnExit = [&](ui::TObject*) {
      ++exits;
      if (!freeing) return;
      grid->SetDataSource(nullptr);
      delete grid;
      grid = nullptr;
    };
    grid->RowDetailPanel()->SetVisible(false);
    h.ProcessEvents();
    EXPECT_EQ(exits, 1);
    if (freeing) {
      ASSERT_EQ(grid, nullptr);
      grid = new TDBGridEx(form);  // for the fixture's end
      grid->SetParent(form);
      grid->SetDataSource(&src);
      grid->RowDetailPanel()->SetActive(true);
      grid->RowDetailPanel()->SetHeight(80);
      h.ProcessEvents();
    } else {
      EXPECT_FALSE(grid->RowDetailPanel()->Visible());
      EXPECT_TRUE(grid->Focused());
      EXPECT_FALSE(other->Focused());
      inside->OnExit = nullptr;
    }
    delete other;
  }
}

}  // namespace

namespace {

// A stored bevel width far beyond what a screen shows: the frame stays
// within reach of its numbers, and the panel paints and shows its client.
TEST_F(DetailRoom, AStoredBevelWidthBeyondTheScreenIsDrawnAsWideAsAScreen) {
  for (int width : {1000000000, std::numeric_limits<int>::max(), -5}) {
    SCOPED_TRACE(width);
    grid->RowDetailPanel()->SetBevelKind(bkTile);
    grid->RowDetailPanel()->SetBevelWidth(width);
    OpenOnLastShownRow();
    ASSERT_TRUE(grid->RowDetailPanel()->Visible());
    TRowDetailPanelControlEx* box = grid->RowDetailPanelControl();
    const ui::TPadding f = box->FrameWidths();
    for (int side : {f.Left, f.Top, f.Right, f.Bottom}) {
      EXPECT_GE(side, 0);
      EXPECT_LE(side, 2 * TRowDetailPanelControlEx::kMaxBevelWidth + 1);
    }
    box->Widget()->grab();
    grid->RowDetailPanel()->SetVisible(false);
    h.ProcessEvents();
  }
}

// A stored panel height far beyond a screen, or below nothing: the record's
// row grows by no more than a grid row can be tall, and never shrinks below
// the record itself.
TEST_F(DetailRoom, AStoredHeightBeyondTheScreenOrBelowNothingKeepsTheRowSound) {
  const int record = grid->StdDefaultRowHeight();
  for (int height : {std::numeric_limits<int>::max(), 1000000000, -50, std::numeric_limits<int>::min()}) {
    SCOPED_TRACE(height);
    grid->RowDetailPanel()->SetHeight(height);
    grid->RowDetailPanel()->SetVisible(true);
    h.ProcessEvents();
    ASSERT_TRUE(grid->RowDetailPanel()->Visible());
    const int row = grid->Row();
    EXPECT_GE(grid->RowHeights(row), record);
    EXPECT_LE(grid->RowHeights(row), record + TCustomDBGridEx::kMaxRowExtent);
    EXPECT_EQ(grid->RowHeights(row + 1), record);
    EXPECT_FALSE(grid->Widget()->grab().isNull());
    grid->RowDetailPanel()->SetVisible(false);
    h.ProcessEvents();
    EXPECT_EQ(grid->RowHeights(row), record);
  }
}

// Detail panel handlers that rebuild the columns while a press on a record
// is under way (the row check asked for the sign, the hide asked before
// the move): the press goes on with the columns as they now are.
TEST_F(DetailRoom, APressSurvivesPanelHandlersThatRebuildTheColumns) {
  bool rebuilt = false;
  auto rebuildOnce = [&](TCustomDBGridEx*, bool&) {
    if (rebuilt) return;
    rebuilt = true;
    grid->Columns()->RebuildColumns();
  };
  struct Case {
    const char* name;
    bool openFirst;
    std::function<void()> arm;
  };
  const Case cases[] = {
      {"the row check", false, [&] { grid->OnCheckRowHaveDetailPanel = rebuildOnce; }},
      {"the hide handler", true, [&] { grid->OnRowDetailPanelHide = rebuildOnce; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ds.First();
    h.ProcessEvents();
    if (c.openFirst) grid->RowDetailPanel()->SetVisible(true);
    h.ProcessEvents();
    rebuilt = false;
    c.arm();
    const int row = grid->Row() + 1;
    const TRect cell = Cell(1, row);
    h.Click(grid, TPoint{(cell.Left + cell.Right) / 2, cell.Top + grid->StdDefaultRowHeight() / 2});
    h.ProcessEvents();
    grid->OnCheckRowHaveDetailPanel = nullptr;
    grid->OnRowDetailPanelHide = nullptr;
    EXPECT_TRUE(rebuilt);
    EXPECT_EQ(RecNo(), 2);
    EXPECT_FALSE(grid->Widget()->grab().isNull());
  }
}

}  // namespace

namespace {

// A grid whose detail sign stands at the right end of the first cell.
struct SignAtTheRight : grid::TDBGridEx {
  using grid::TDBGridEx::TDBGridEx;
  bool PointInRowDetailSign(int X) override {
    const int width = CellBounds(DataColToGridCol(0), Row()).Width();
    return X >= width - 18 && X < width;
  }
};

}  // namespace

// A descendant that places the sign elsewhere is asked where a press hits it.
// A record's first cell asks its handlers in this order: its look (the
// grid's cell params), whether the record has a panel, then whether the
// application draws it, and after the drawing the column cell event. The
// panel question is asked of the cell's own record, after its look was
// settled, so a look handler's answer is what the panel handler reads.
TEST_F(DetailRoom, AFirstCellAsksItsLookThenItsPanelThenItsDrawing) {
  std::vector<std::string> heard;
  int recordOfLook = -1;
  grid->OnGetCellParams = [&](ui::TObject*, TColumnEx* Column, ui::TFont*, ui::TColor&, TGridDrawState) {
    if (Column->Index() != 0) return;
    heard.push_back("look");
    recordOfLook = RecNo();
  };
  grid->OnCheckRowHaveDetailPanel = [&](TCustomDBGridEx*, bool&) {
    heard.push_back(RecNo() == recordOfLook ? "panel" : "panel of another record");
  };
  grid->OnAdvDrawDataCell = [&](TCustomDBGridEx*, TGridCoord, TGridCoord AreaCell, TColumnEx*, const TRect&,
                                TColCellParamsEx&, bool&) {
    if (AreaCell.X == 0) heard.push_back("draw");
  };
  grid->OnDrawColumnCell = [&](ui::TObject*, const TRect&, int DataCol, TColumnEx*, TGridDrawState) {
    if (DataCol == 0) heard.push_back("drawn");
  };
  grid->Invalidate();
  h.ProcessEvents();
  grid->OnGetCellParams = nullptr;
  grid->OnCheckRowHaveDetailPanel = nullptr;
  grid->OnAdvDrawDataCell = nullptr;
  grid->OnDrawColumnCell = nullptr;
  ASSERT_GE(heard.size(), 8u);
  // Each painted first cell, whole.
  for (std::size_t i = 0; i + 4 <= heard.size(); i += 4) {
    SCOPED_TRACE(i / 4);
    EXPECT_EQ(heard[i], "look");
    EXPECT_EQ(heard[i + 1], "panel");
    EXPECT_EQ(heard[i + 2], "draw");
    EXPECT_EQ(heard[i + 3], "drawn");
  }
  EXPECT_EQ(heard.size() % 4, 0u);
}

TEST(RowDetailSignPlace, APressFindsTheSignWhereTheDescendantPutsIt) {
  uitest::Harness h;
  gridtest::OwnGridOnForm<SignAtTheRight> on(h, {u"A", u"B"}, 5);
  SignAtTheRight* g = on.grid;
  g->RowDetailPanel()->SetActive(true);
  g->RowDetailPanel()->SetHeight(60);
  h.Show(on.form);
  const int row = g->TopDataOffset();
  const TRect cell = g->CellBounds(g->DataColToGridCol(0), row);
  const int y = cell.Top + g->StdDefaultRowHeight() / 2;
  h.Click(g, TPoint{cell.Left + 9, y});
  h.ProcessEvents();
  EXPECT_FALSE(g->RowDetailPanel()->Visible()) << "the sign's usual place opened the panel";
  h.Click(g, TPoint{cell.Right - 9, y});
  h.ProcessEvents();
  EXPECT_TRUE(g->RowDetailPanel()->Visible());
}
