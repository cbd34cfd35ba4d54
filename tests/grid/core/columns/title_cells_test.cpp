// Title cells: the caption shift of a pressed title, sort markers and their
// indexes in narrow titles, vertical captions, and the titles of a bound grid.
#include <gtest/gtest.h>

#include <array>
#include <map>

#include <QImage>
#include <QWidget>

#include "components/extended/data/ext_memory_data.h"
#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/column_title_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/filters/st_db_grid_ex_filter.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/db_grid_ex_module.h"
#include "grid/core/columns/db_grid_ex_title_state.h"
#include "grid/core/panels/grid_row_panel_ex.h"
#include "tests/grid/core/grid_on_form.h"
#include "platform/ui/widgets/forms.h"
#include "platform/ui/paint/themes.h"
#include "tests/platform/ui/harness.h"

namespace {

using namespace grid;

struct TitleTable {
  ext::TExtMemoryData ds{nullptr};
  db::TDataSource src{nullptr};
  TitleTable() {
    ds.FieldDefs().Add(u"Number", db::ftInteger);
    ds.FieldDefs().Add(u"Name", db::ftString, 10);
    src.SetDataSet(&ds);
    ds.Open();
    ds.Append();
    ds.Fields(0)->SetAsInteger(1);
    ds.Post();
  }
};

// The ink of a picture: the box of its pixels darker than Limit.
struct InkBox {
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
  bool Empty() const { return right < 0; }
};
InkBox FindInk(ui::TBitmap& Bmp, const TRect& R, int Limit = 100) {
  InkBox b;
  for (int y = R.Top; y < R.Bottom; ++y)
    for (int x = R.Left; x < R.Right; ++x) {
      const std::uint32_t c = ui::ColorToRGB(Bmp.Canvas()->Pixel(x, y));
      const int gray = ((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF)) / 3;
      if (gray >= Limit) continue;
      b.left = std::min(b.left, x);
      b.top = std::min(b.top, y);
      b.right = std::max(b.right, x);
      b.bottom = std::max(b.bottom, y);
    }
  return b;
}

struct TitleCells : gridtest::ShownGrid {
  TitleTable t;

  void Prepare() override { grid->SetDataSource(&t.src); }
  // One title cell drawn by itself onto a white bitmap.
  InkBox DrawTitle(TDBGirdDrawTitleStateEx Ts, const TRect& Cell, ui::TBitmap& Bmp, int Limit = 100) {
    Bmp.Canvas()->Brush()->SetColor(ui::clWhite);
    Bmp.Canvas()->FillRect({0, 0, Bmp.Width(), Bmp.Height()});
    ui::TCanvas* cv = grid->Canvas();
    cv->Detach();
    cv->Attach(Bmp.Canvas()->AttachedPainter());
    grid->DrawTitleContents(grid->Columns()->ColumnAt(1), Cell, Ts, {gdFixed});
    cv->Detach();
    return FindInk(Bmp, Cell, Limit);
  }
  // Three integer columns of width 60 under the captions given, their
  // header tree built and the title row as high as it needs.
  void MultiTitle(ext::TExtMemoryData& Ds, db::TDataSource& Src,
                  const std::array<const char16_t*, 3>& Captions) {
    for (const char16_t* name : {u"A", u"B", u"C"}) Ds.FieldDefs().Add(name, db::ftInteger);
    Src.SetDataSet(&Ds);
    Ds.Open();
    grid->SetUseMultiTitle(true);
    grid->SetDataSource(&Src);
    for (int i = 0; i < 3; ++i) {
      grid->Columns()->ColumnAt(i)->Title()->SetCaption(Captions[static_cast<std::size_t>(i)]);
      grid->Columns()->ColumnAt(i)->SetWidth(60);
    }
    grid->HeadTree()->CreateFieldTree(grid);
    grid->SetRowHeights(0, grid->CalcHeadTreeHeights(grid->HeadTree()));
    grid->Invalidate();
    h.ProcessEvents();
  }
  TDBGirdDrawTitleStateEx Plain(const String& Caption) {
    TDBGirdDrawTitleStateEx ts;
    ts.Caption = Caption;
    ts.BackColor = ui::clWhite;
    ts.FontColor = ui::clBlack;
    return ts;
  }
};

TEST_F(TitleCells, PressedTitleShiftsItsCaption) {
  ui::TBitmap bmp(120, 40);
  const TRect cell{0, 0, 120, 40};
  struct Case {
    int titleLines, shift;
  };
  for (const Case& c : {Case{0, 1}, Case{2, 2}}) {
    grid->SetTitleLines(c.titleLines);
    TDBGirdDrawTitleStateEx up = Plain(u"Wg");
    TDBGirdDrawTitleStateEx down = up;
    down.Down = true;
    const InkBox a = DrawTitle(up, cell, bmp);
    const InkBox b = DrawTitle(down, cell, bmp);
    ASSERT_FALSE(a.Empty());
    EXPECT_EQ(b.left - a.left, c.shift) << c.titleLines;
    EXPECT_EQ(b.top - a.top, c.shift) << c.titleLines;
  }
}

TEST_F(TitleCells, NarrowTitlesGiveUpTheIndexThenTheMarker) {
  struct Case {
    int area, image, index;
    bool marker, showIndex;
  };
  const Case cases[] = {
      {60, 0, 7, true, true},    // room for both
      {20, 0, 7, true, false},   // the index goes first
      {12, 0, 7, false, false},  // then the marker
      {40, 16, 0, true, false},  // no index to show; the image still fits
      {30, 16, 0, false, false},
  };
  for (const Case& c : cases) {
    bool marker = false, index = false;
    TCustomDBGridEx::FitSortMarker(c.area, c.image, c.index, marker, index);
    EXPECT_EQ(marker, c.marker) << c.area;
    EXPECT_EQ(index, c.showIndex) << c.area;
  }
}

TEST_F(TitleCells, SortMarkerShowsAtTheRight) {
  ui::TBitmap bmp(120, 24);
  const TRect cell{0, 0, 120, 24};
  TDBGirdDrawTitleStateEx ts = Plain(String());
  // The markers are gray: anything but white counts.
  EXPECT_TRUE(DrawTitle(ts, cell, bmp, 255).Empty());
  for (TSortMarkerEx m : {smDownEx, smUpEx}) {
    ts.SortMarker = m;
    const InkBox b = DrawTitle(ts, cell, bmp, 255);
    ASSERT_FALSE(b.Empty()) << int(m);
    EXPECT_GE(b.left, 120 - 16) << int(m);
    EXPECT_LE(b.right, 120 - 2) << int(m);
  }
}

TEST_F(TitleCells, VerticalCaptionRunsUpwards) {
  ui::TBitmap bmp(40, 120);
  const TRect cell{0, 0, 40, 120};
  TDBGirdDrawTitleStateEx ts = Plain(u"Vertical");
  const InkBox across = DrawTitle(ts, cell, bmp);
  ts.Orientation = tohVertical;
  const InkBox up = DrawTitle(ts, cell, bmp);
  ASSERT_FALSE(up.Empty());
  EXPECT_GT(up.bottom - up.top, up.right - up.left);
  EXPECT_GT(up.bottom - up.top, (across.bottom - across.top) * 2);
  EXPECT_GT(up.bottom, 120 - 20);  // it starts at the bottom
}

// The in-title filter button is faint in a cold title, half seen in the
// title under the mouse, and opaque while the mouse is over the button.
TEST_F(TitleCells, InTitleFilterButtonIsOpaqueUnderTheMouse) {
  grid->STFilter()->SetVisible(true);
  grid->STFilter()->SetLocation(stflInTitleFilterEx);
  h.ProcessEvents();
  const int col = grid->DataColToGridCol(1);
  const TRect cell = grid->CellRangeRect(col, 0, col, 0);
  TRect button;
  ASSERT_NE(
      grid->TitleFilterButtonHitTest({col, 0}, {cell.Right - 3, (cell.Top + cell.Bottom) / 2}, button, cell),
      0);
  // How far the button's pixels stand from the title's own colour.
  auto contrast = [&] {
    grid->Invalidate();
    h.ProcessEvents();
    const QImage img = grid->Widget()->grab().toImage();
    const int ground = qGray(img.pixel(button.Left - 3, cell.Top + 3));
    long sum = 0;
    for (int y = button.Top; y < button.Bottom; ++y)
      for (int x = button.Left; x < button.Right; ++x) sum += std::abs(qGray(img.pixel(x, y)) - ground);
    return sum;
  };
  const TPoint caption{cell.Left + 4, (cell.Top + cell.Bottom) / 2};
  const TPoint onButton{(button.Left + button.Right) / 2, (button.Top + button.Bottom) / 2};
  h.MouseMove(grid, {caption.X, grid->ClientHeight() - 4});
  const long cold = contrast();
  h.MouseMove(grid, caption);
  const long hot = contrast();
  h.MouseMove(grid, onButton);
  const long over = contrast();
  h.SaveScreenshot(form, "title_filter_button_under_mouse");
  h.MouseMove(grid, caption);
  const long offAgain = contrast();
  EXPECT_LT(cold, hot);
  EXPECT_GT(over, hot);
  EXPECT_EQ(offAgain, hot);
}

TEST_F(TitleCells, BoundGridShowsFieldNamesIn3DTitles) {
  grid->Invalidate();
  h.ProcessEvents();
  const QImage img = grid->Widget()->grab().toImage();
  h.SaveScreenshot(grid, "title_cells_bound_grid");
  for (int col = 1; col <= 2; ++col) {
    const TRect r = grid->CellRangeRect(col, 0, col, 0);
    bool ink = false;
    for (int y = r.Top + 2; y < r.Bottom - 2 && !ink; ++y)
      for (int x = r.Left + 2; x < r.Right - 2 && !ink; ++x) ink = qGray(img.pixel(x, y)) < 100;
    EXPECT_TRUE(ink) << col;
    // The raised edge: white at the top left, the shadow at the bottom right.
    EXPECT_EQ(img.pixel(r.Left + 3, r.Top), qRgb(255, 255, 255)) << col;
    EXPECT_LT(qGray(img.pixel(r.Right - 1, r.Bottom - 3)), qGray(img.pixel(r.Left + 3, r.Top + 3))) << col;
  }
}

}  // namespace

namespace {

TEST_F(TitleCells, ParentHeaderIsCentredOverItsLeaves) {
  ext::TExtMemoryData ds{nullptr};
  db::TDataSource src{nullptr};
  MultiTitle(ds, src, {u"Group|a", u"Group|b", u"Group|c"});
  const QImage img = grid->Widget()->grab().toImage();
  h.SaveScreenshot(grid, "title_cells_multi_title");
  THeadTreeNode* leaf = grid->LeafFieldArr()[0].FLeaf;
  ASSERT_NE(leaf->Host, grid->HeadTree());
  // Ink in the parent's band: its caption's columns.
  const TRect first = grid->CellRangeRect(1, 0, 1, 0), last = grid->CellRangeRect(3, 0, 3, 0);
  const int bandBottom = first.Bottom - leaf->Height - 1;
  int from = 1 << 20, to = -1;
  for (int y = first.Top + 1; y < bandBottom; ++y)
    for (int x = first.Left + 2; x < last.Right - 2; ++x)
      if (qGray(img.pixel(x, y)) < 100) {
        from = std::min(from, x);
        to = std::max(to, x);
      }
  ASSERT_GE(to, from);
  const int middle = (first.Left + last.Right) / 2;
  EXPECT_NEAR((from + to) / 2, middle, 3);
  EXPECT_GT(from, grid->CellRangeRect(2, 0, 2, 0).Left - 20);
  grid->SetDataSource(nullptr);
}

// The band of a parent header above leaf 0: its rows, across all three leaves.
QImage ParentBand(TCustomDBGridEx* Grid) {
  const QImage img = Grid->Widget()->grab().toImage();
  THeadTreeNode* leaf = Grid->LeafFieldArr()[0].FLeaf;
  const TRect first = Grid->CellRangeRect(1, 0, 1, 0), last = Grid->CellRangeRect(3, 0, 3, 0);
  return img.copy(first.Left, first.Top, last.Right - first.Left, first.Bottom - leaf->Height - first.Top);
}

bool HasInk(const QImage& Img) {
  for (int y = 0; y < Img.height(); ++y)
    for (int x = 0; x < Img.width(); ++x)
      if (qGray(Img.pixel(x, y)) < 100) return true;
  return false;
}

TEST_F(TitleCells, ParentHeadersTheirEllipsesAndTheLooksOfThemedTitles) {
  ext::TExtMemoryData ds{nullptr};
  db::TDataSource src{nullptr};
  MultiTitle(ds, src, {u"Group|a", u"Group|b", u"Group|c"});
  THeadTreeNode* parent = grid->LeafFieldArr()[0].FLeaf->Host;
  ASSERT_NE(parent, grid->HeadTree());

  // Each paint draws the parent once and marks it; the next paint starts
  // afresh and draws it again.
  EXPECT_TRUE(HasInk(ParentBand(grid)));
  EXPECT_TRUE(parent->Drawed);
  EXPECT_TRUE(HasInk(ParentBand(grid)));

  // A parent caption too long for its leaves ends in an ellipsis when the
  // titles ask for one; a vertical caption too.
  parent->Text = u"Gruppenueberschriftohneende";
  const QImage cut = ParentBand(grid);
  for (int i = 0; i < 3; ++i) grid->Columns()->ColumnAt(i)->Title()->SetEndEllipsis(true);
  h.ProcessEvents();
  const QImage ellipsis = ParentBand(grid);
  EXPECT_NE(ellipsis, cut);
  EXPECT_TRUE(HasInk(ellipsis));
  h.SaveScreenshot(grid, "title_cells_parent_ellipsis");
  ui::TBitmap bmp(40, 50);
  const TRect cell{0, 0, 40, 50};
  TDBGirdDrawTitleStateEx ts = Plain(u"VerticalCaption");
  ts.Orientation = tohVertical;
  grid->Columns()->ColumnAt(1)->Title()->SetEndEllipsis(false);
  const InkBox whole = DrawTitle(ts, cell, bmp);
  grid->Columns()->ColumnAt(1)->Title()->SetEndEllipsis(true);
  const InkBox shortened = DrawTitle(ts, cell, bmp);
  ASSERT_FALSE(shortened.Empty());
  EXPECT_LE(whole.top, 1) << "the full caption runs out of the cell";
  EXPECT_GE(shortened.top, 2) << "the shortened one stays inside";

  // A flat grid with themes shades its parent headers from white down.
  ui::SetThemesEnabled(true);
  grid->SetFlat(true);
  h.ProcessEvents();
  const QImage band = ParentBand(grid);
  h.SaveScreenshot(grid, "title_cells_flat_themed_parent");
  const int x = 4;
  EXPECT_GT(qGray(band.pixel(x, 2)), qGray(band.pixel(x, band.height() - 3)));
  grid->SetFlat(false);
  grid->SetDataSource(nullptr);
}

TEST_F(TitleCells, ThemedRowPanelDarkensTheTitleOfItsCurrentColumn) {
  ui::SetThemesEnabled(true);
  // Plain titles: a themed 3D face would cover the ground it is drawn on.
  grid->SetOptionsEx(grid->OptionsEx() - dghFixed3D);
  grid->Columns()->SetState(csCustomized);
  grid->RowPanel()->SetActive(true);
  h.ProcessEvents();
  ASSERT_TRUE(grid->RowPanelActive());
  const TRect titles = grid->CellRangeRect(grid->IndicatorOffset(), 0, grid->IndicatorOffset(), 0);
  const auto& p = grid->Columns()->ColumnAt(0)->RowPlacement();
  const QRect title(titles.Left + p.Left, titles.Top + p.Top, p.Width, p.Height);
  auto titleOfFirst = [&] { return grid->Widget()->grab().toImage().copy(title); };
  grid->SetSelectedIndex(1);
  h.ProcessEvents();
  const QImage plain = titleOfFirst();
  grid->SetSelectedIndex(0);
  h.ProcessEvents();
  const QImage current = titleOfFirst();
  h.SaveScreenshot(grid, "title_cells_row_panel_current_title");
  long plainSum = 0, currentSum = 0;
  for (int y = 0; y < plain.height(); ++y)
    for (int x = 0; x < plain.width(); ++x) {
      plainSum += qGray(plain.pixel(x, y));
      currentSum += qGray(current.pixel(x, y));
    }
  EXPECT_LT(currentSum, plainSum);
}

// A descendant that shows the title of the second column in its own colour.
struct MarkedTitleGrid : TDBGridEx {
  using TDBGridEx::TDBGridEx;
  bool HighlightNonDataCellColor(int ACol, int ARow, ui::TFont* AFont, TColor& AColor, bool InSelection,
                                 TGridDrawState State, TCellAreaTypeEx AreaType, int DataRow,
                                 int DataCol) override {
    if (AreaType.Vert == 0 && DataCol == 1) {
      AColor = ui::RGBColor(0, 160, 0);
      return true;
    }
    return TDBGridEx::HighlightNonDataCellColor(ACol, ARow, AFont, AColor, InSelection, State, AreaType,
                                                DataRow, DataCol);
  }
};

struct DescendantTitles : TitleCells {
  void Prepare() override {
    delete grid;
    grid = new MarkedTitleGrid(form);
    grid->SetParent(form);
    grid->SetBounds(0, 0, 300, 200);
    TitleCells::Prepare();
  }
};

TEST_F(DescendantTitles, ADescendantChangesHowTheGridDrawsItsTitles) {
  const TColumnsExList& visible = grid->VisibleColumns();
  ASSERT_EQ(visible.Count(), 2);
  EXPECT_EQ(visible.ColumnAt(1)->FieldName(), u"Name");
  const QImage img = grid->Widget()->grab().toImage();
  h.SaveScreenshot(grid, "title_cells_descendant_colour");
  const TRect number = grid->CellRangeRect(1, 0, 1, 0), name = grid->CellRangeRect(2, 0, 2, 0);
  EXPECT_EQ(img.pixel(name.Right - 4, name.Bottom - 4), qRgb(0, 160, 0));
  EXPECT_NE(img.pixel(number.Right - 4, number.Bottom - 4), qRgb(0, 160, 0));
}

// A descendant that notes the caption each column's title was drawn with.
struct CaptionNotingGrid : TDBGridEx {
  using TDBGridEx::TDBGridEx;
  std::map<int, String> drawn;
  void DrawTitleContents(TColumnEx* Column, TRect ARect, TDBGirdDrawTitleStateEx& TitleState,
                         TGridDrawState State) override {
    drawn[Column->Index()] = TitleState.Caption;
    TDBGridEx::DrawTitleContents(Column, ARect, TitleState, State);
  }
};

struct RowPanelTitles : TitleCells {
  void Prepare() override {
    delete grid;
    grid = new CaptionNotingGrid(form);
    grid->SetParent(form);
    grid->SetBounds(0, 0, 300, 200);
    TitleCells::Prepare();
  }
  std::map<int, String> Drawn() {
    auto* g = static_cast<CaptionNotingGrid*>(grid);
    g->drawn.clear();
    grid->Invalidate();
    h.ProcessEvents();
    return g->drawn;
  }
};

// The header tree is built only without a row panel: a panel's titles show
// the captions as they now are, not the words of a tree from before the
// panel, whichever was switched on first.
TEST_F(RowPanelTitles, ARowPanelShowsTheCaptionsAsTheyAre) {
  grid->Columns()->ColumnAt(0)->Title()->SetCaption(u"G|x");
  grid->Columns()->ColumnAt(1)->Title()->SetCaption(u"G|y");
  grid->SetUseMultiTitle(true);
  h.ProcessEvents();
  EXPECT_EQ(Drawn(), (std::map<int, String>{{0, u"x"}, {1, u"y"}}));
  grid->RowPanel()->SetActive(true);
  h.ProcessEvents();
  grid->Columns()->ColumnAt(0)->Title()->SetCaption(u"Q");
  h.ProcessEvents();
  EXPECT_EQ(Drawn(), (std::map<int, String>{{0, u"Q"}, {1, u"G|y"}}));
  grid->RowPanel()->SetActive(false);
  h.ProcessEvents();
  EXPECT_EQ(Drawn(), (std::map<int, String>{{0, u"Q"}, {1, u"y"}}));
}

}  // namespace
