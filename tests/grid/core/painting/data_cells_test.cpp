// Data cells: the highlight decisions with and without the style, the
// lightened colours, hidden repeated values, in-cell buttons, pictures, and
// pictures of a bound grid focused and unfocused, left to right and right to
// left.
#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

#include <QBuffer>
#include <QImage>
#include <QWidget>

#include "components/extended/data/ext_memory_data.h"
#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/columns/column_footer_ex.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/custom_db_grid_ex_private.h"
#include "grid/core/columns/db_grid_ex_sum_list.h"
#include "grid/core/db_grid_ex_module.h"
#include "grid/core/painting/db_grid_ex_style.h"
#include "grid/core/grid_data_link_ex.h"
#include "grid/core/panels/grid_row_panel_ex.h"
#include "grid/core/selection/db_grid_ex_selection.h"
#include "platform/ui/widgets/forms.h"
#include "platform/ui/paint/themes.h"
#include "tests/platform/ui/harness.h"

namespace {

using namespace grid;
using ui::TColor;

class CellGrid : public TDBGridEx {
 public:
  using TDBGridEx::TDBGridEx;
  bool focused = false;
  bool GridOrEditorFocused() override { return focused; }
  bool HoldsFocus() const override { return focused; }
  void DropStyle() {
    if (TCustomDBGridExPrivate::Of(this)->FStyle)
      TCustomDBGridExPrivate::Of(this)->FStyle->RemoveChangeNotification(this);
    TCustomDBGridExPrivate::Of(this)->FStyle = nullptr;
  }
};

struct CellTable {
  ext::TExtMemoryData ds{nullptr};
  db::TDataSource src{nullptr};
  explicit CellTable(const std::vector<String>& Texts) {
    ds.FieldDefs().Add(u"N", db::ftInteger);
    ds.FieldDefs().Add(u"S", db::ftString, 10);
    src.SetDataSet(&ds);
    ds.Open();
    int n = 0;
    for (const String& t : Texts) {
      ds.Append();
      ds.Fields(0)->SetAsInteger(++n);
      ds.Fields(1)->SetAsString(t);
      ds.Post();
    }
    ds.First();
  }
};

struct DataCells : ::testing::Test {
  uitest::Harness h;
  ui::TForm* form = nullptr;
  CellGrid* grid = nullptr;

  void SetUp() override {
    InitDBGridEx();
    ui::SetThemesEnabled(false);
    form = h.MakeForm<ui::TForm>();
    form->SetBounds(0, 0, 400, 300);
    grid = new CellGrid(form);
    grid->SetParent(form);
    grid->SetBounds(0, 0, 300, 200);
    h.Show(form);
  }
  void TearDown() override {
    grid->SetDataSource(nullptr);
    delete form;
    ui::SetThemesEnabled(true);
    DisplayColorCount = -1;
    DoneDBGridEx();
  }
  QImage Grab() { return grid->Widget()->grab().toImage(); }
  // Whether the cell's inside holds a pixel darker than mid-gray (text).
  bool HasInk(const QImage& Img, int Col, int Row) {
    const TRect r = grid->CellRangeRect(Col, Row, Col, Row);
    for (int y = r.Top + 1; y < r.Bottom - 1; ++y)
      for (int x = r.Left + 1; x < r.Right - 1; ++x)
        if (qGray(Img.pixel(x, y)) < 100) return true;
    return false;
  }
  // Columns N, S and N over the table; the last one is returned.
  TColumnEx* ShowThreeColumns(CellTable& T) {
    for (const char16_t* name : {u"N", u"S", u"N"}) grid->Columns()->Add()->SetFieldName(name);
    grid->SetDataSource(&T.src);
    return grid->Columns()->ColumnAt(2);
  }
  // A handler freed one of the three columns: the two others are left, the
  // last of them still last and drawn. The grid is emptied for the next
  // case whatever was found.
  void ExpectTheOtherColumnsLeftAndDrawn(TColumnEx* Last) {
    EXPECT_EQ(grid->Columns()->Count(), 2);
    if (grid->Columns()->Count() == 2) {
      EXPECT_EQ(grid->Columns()->ColumnAt(1), Last);
      // The last column's first record, 1, is drawn in the next picture.
      EXPECT_TRUE(HasInk(Grab(), grid->DataColToGridCol(1), grid->TopDataOffset()));
    }
    grid->SetDataSource(nullptr);
    grid->Columns()->Clear();
  }
};

uint32_t CellRgb(TColor C) { return ui::ColorToRGB(C); }

TEST_F(DataCells, LightenColorOfWhiteTowardsBlack) {
  TDBGridExStyle* style = grid->Style();
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(CellRgb(style->LightenColor(ui::clWhite, ui::clBlack, false)), 0xBABABAu);  // 186
  EXPECT_EQ(CellRgb(style->LightenColor(ui::clWhite, ui::clBlack, true)), 0xCACACAu);   // 202
  EXPECT_EQ(CellRgb(style->LightenColor(ui::clWhite, ui::clWhite, true)), 0xFFFFFFu);   // clamped
}

TEST_F(DataCells, HighlightDecisionTable) {
  CellTable t({u"a", u"b", u"c"});
  grid->SetDataSource(&t.src);
  const int current = grid->Col();
  ASSERT_EQ(current, 1);
  ASSERT_EQ(grid->DataLink()->ActiveRecord(), 0);
  TDBGridExStyle* style = grid->Style();
  const TColor lightened = style->LightenColor(ui::clWindow, ui::clHighlight, true);
  const TColor shadowed = style->LightenColor(ui::clWindow, ui::clBtnShadow, false);
  struct Case {
    const char* name;
    bool withStyle, focused, rowSelect, always, rowHighlight, luminate;
    int colours;  // DisplayColorCount
    int dataCol, dataRow;
    bool selectedState;
    TColor colour;
    bool answer;
    TColor font;
  };
  const TColor keep = ui::clWindow, text = ui::clWindowText;
  const Case cases[] = {
      {"row select focused", true, true, true, false, false, true, -1, 1, 0, false, ui::clHighlight, true,
       ui::clHighlightText},
      {"row select, other row", true, true, true, false, false, true, -1, 1, 1, false, keep, false, text},
      {"unfocused, always show", true, false, true, true, false, true, -1, 1, 0, false, ui::clBtnShadow, true,
       ui::clHighlightText},
      {"unfocused, selection hidden", true, false, true, false, false, true, -1, 1, 0, false, keep, false,
       text},
      {"current cell focused", true, true, false, false, false, true, -1, 0, 0, true, ui::clHighlight, true,
       ui::clHighlightText},
      {"row highlight, other column", true, true, false, false, true, true, -1, 1, 0, false, lightened, true,
       text},
      {"row highlight, no luminance", true, true, false, false, true, false, -1, 1, 0, false, keep, true,
       text},
      {"unfocused row highlight", true, false, false, true, true, true, -1, 1, 0, false, shadowed, true,
       text},
      {"unfocused at 256 colours", true, false, false, true, true, true, 256, 1, 0, false, ui::clBtnFace,
       true, text},
      {"no style: focused", false, true, true, false, false, true, -1, 1, 0, false, ui::clHighlight, true,
       ui::clHighlightText},
      {"no style: unfocused", false, false, true, true, false, true, -1, 1, 0, false, ui::clBtnShadow, true,
       ui::clHighlightText},
      {"no style: other selected", false, false, false, true, true, true, -1, 1, 0, false, ui::clBtnFace,
       true, text},
  };
  ASSERT_EQ(grid->DataColToGridCol(0), current);
  for (const Case& c : cases) {
    if (!c.withStyle) grid->DropStyle();
    grid->focused = c.focused;
    TDBGridOptions o = grid->Options() - dgRowSelect - dgAlwaysShowSelection;
    if (c.rowSelect) o.Include(dgRowSelect);
    if (c.always) o.Include(dgAlwaysShowSelection);
    grid->SetOptions(o);
    grid->SetOptionsEx(c.rowHighlight ? grid->OptionsEx() + dghRowHighlight
                                      : grid->OptionsEx() - dghRowHighlight);
    style->SetLuminateSelection(c.luminate);
    DisplayColorCount = c.colours;
    grid->SetCol(current);
    ui::TFont font;
    font.SetColor(text);
    TColor colour = keep;
    TGridDrawState state;
    if (c.selectedState) state.Include(gdSelected);
    EXPECT_EQ(grid->HighlightDataCellColor(c.dataCol, c.dataRow, &font, colour, state, u""), c.answer)
        << c.name;
    EXPECT_EQ(CellRgb(colour), CellRgb(c.colour)) << c.name;
    EXPECT_EQ(CellRgb(font.Color()), CellRgb(c.font)) << c.name;
  }
  style->SetLuminateSelection(true);
}

// The current row is highlighted beside the current cell only while the
// user has selected nothing: a selected column elsewhere shows alone, with
// the style and without it.
TEST_F(DataCells, ARowHighlightGivesWayToASelection) {
  CellTable t({u"a", u"b"});
  grid->SetDataSource(&t.src);
  grid->focused = true;
  grid->SetOptions(grid->Options() - dgRowSelect - dgAlwaysShowSelection);
  grid->SetOptionsEx(grid->OptionsEx() + dghRowHighlight + dghHighlightFocus);
  grid->SetCol(grid->DataColToGridCol(0));
  const TColor lightened = grid->Style()->LightenColor(ui::clWindow, ui::clHighlight, true);
  struct Case {
    const char* name;
    bool withStyle, selection;
    bool answer;
    TColor colour;
  };
  const Case cases[] = {
      {"style, nothing selected", true, false, true, lightened},
      {"style, a column selected", true, true, false, ui::clWindow},
      {"no style, nothing selected", false, false, true, ui::clHighlight},
      {"no style, a column selected", false, true, false, ui::clWindow},
  };
  for (const Case& c : cases) {
    if (!c.withStyle) grid->DropStyle();
    grid->Selection()->Clear();
    // The selected column is the current one: the cell asked about lies
    // outside the selection, on the current row.
    if (c.selection) grid->Selection()->Columns()->Select(grid->Columns()->ColumnAt(0), false);
    ui::TFont font;
    font.SetColor(ui::clWindowText);
    TColor colour = ui::clWindow;
    EXPECT_EQ(grid->HighlightDataCellColor(1, 0, &font, colour, TGridDrawState{}, u""), c.answer) << c.name;
    EXPECT_EQ(CellRgb(colour), CellRgb(c.colour)) << c.name;
  }
}

TEST_F(DataCells, RepeatedValuesAreHiddenWithTheLineBetween) {
  CellTable t({u"a", u"a", u"b", u"b", u"b", u"c"});
  grid->SetDataSource(&t.src);
  TColumnEx* s = grid->Columns()->ColumnAt(1);
  s->SetHideDuplicates(true);
  s->SetColor(static_cast<TColor>(0xE0FFE0));
  grid->SetColor(static_cast<TColor>(0xE0FFE0));
  grid->SetCol(1);
  h.ProcessEvents();
  const QImage img = Grab();
  const int top = grid->TopDataOffset();
  const int col = grid->DataColToGridCol(1);
  struct Case {
    int dataRow;
    bool text;       // the value shows
    bool lineAbove;  // the row line above the cell is still drawn
  };
  const Case cases[] = {{0, true, true},   {1, false, false}, {2, true, true},
                        {3, false, false}, {4, false, false}, {5, true, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(HasInk(img, col, top + c.dataRow), c.text) << c.dataRow;
    const TRect r = grid->CellRangeRect(col, top + c.dataRow, col, top + c.dataRow);
    const QRgb line = img.pixel((r.Left + r.Right) / 2, r.Top - 1);
    EXPECT_EQ(line != QColor(0xE0, 0xFF, 0xE0).rgb(), c.lineAbove) << c.dataRow << " " << std::hex << line;
    // The column remembers which lines it erased on the screen painted,
    // by screen row, so that each is erased once.
    const std::vector<bool>& erased = s->ErasedRowLines();
    const int screenRow = top + c.dataRow - grid->TopRow();
    const bool flagged = screenRow < static_cast<int>(erased.size()) && erased[screenRow];
    EXPECT_EQ(flagged, !c.lineAbove) << c.dataRow;
  }
  // The number column repeats nothing and keeps every value.
  for (int row = 0; row < 6; ++row) EXPECT_TRUE(HasInk(img, grid->DataColToGridCol(0), top + row)) << row;
}

// A text far wider than its cell is cut to what fits before "...": a memo of
// a hundred thousand characters shows exactly like one of a thousand, and
// the paint does not measure the text once per character dropped.
TEST_F(DataCells, AVeryLongTextIsCutWithAnEllipsisLikeAShortOne) {
  ext::TExtMemoryData ds{nullptr};
  db::TDataSource src{nullptr};
  ds.FieldDefs().Add(u"N", db::ftInteger);
  ds.FieldDefs().Add(u"M", db::ftMemo);
  src.SetDataSet(&ds);
  ds.Open();
  for (std::size_t length : {std::size_t{100000}, std::size_t{1000}}) {
    ds.Append();
    ds.Fields(0)->SetAsInteger(static_cast<int>(length));
    ds.Fields(1)->SetAsString(String(length, u'x'));
    ds.Post();
  }
  ds.First();
  grid->SetDrawMemoText(true);
  grid->SetDataSource(&src);
  TColumnEx* memo = grid->Columns()->ColumnAt(1);
  memo->SetEndEllipsis(true);
  memo->SetWidth(120);
  grid->SetCol(grid->DataColToGridCol(0));
  h.ProcessEvents();
  const QImage img = Grab();
  const int col = grid->DataColToGridCol(1), top = grid->TopDataOffset();
  const TRect longCell = grid->CellRangeRect(col, top, col, top);
  const TRect shortCell = grid->CellRangeRect(col, top + 1, col, top + 1);
  ASSERT_TRUE(HasInk(img, col, top));
  auto pixels = [&](const TRect& R) { return img.copy(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top); };
  EXPECT_EQ(pixels(longCell), pixels(shortCell));
  grid->SetDataSource(nullptr);
}

TEST_F(DataCells, InCellButtonsFollowTheShowOptions) {
  CellTable t({u"a", u"b"});
  grid->SetDataSource(&t.src);
  TColumnEx* s = grid->Columns()->ColumnAt(1);
  s->SetButtonStyle(cbsEllipsis);
  struct Case {
    const char* name;
    bool always;
    TEditButtonsShowOptionsEx show;
    int dataRow;
    bool focused;
    bool shows;
  };
  const Case cases[] = {
      {"not asked for", false, {}, 0, true, false},
      {"always", true, {}, 1, false, true},
      {"current row only, other row", true, {sebShowOnlyForCurRowEx}, 1, true, false},
      {"current row only, current row", true, {sebShowOnlyForCurRowEx}, 0, true, true},
      {"current cell only, other column", true, {sebShowOnlyForCurCellEx}, 0, true, false},
      {"grid active only, unfocused", true, {sebShowOnlyWhenGridActiveEx}, 0, false, false},
      {"grid active only, focused", true, {sebShowOnlyWhenGridActiveEx}, 0, true, true},
      {"editing only, browsing", true, {sebShowOnlyWhenDataEditingEx}, 0, true, false},
  };
  grid->SetCol(grid->DataColToGridCol(0));
  for (const Case& c : cases) {
    s->SetAlwaysShowEditButton(c.always);
    grid->SetEditButtonsShowOptions(c.show);
    grid->focused = c.focused;
    EXPECT_EQ(grid->CellShowsEditButtons(s, c.dataRow, 1), c.shows) << c.name;
  }
  EXPECT_GT(grid->CellEditButtonsWidth(s), 0);
  s->SetButtonStyle(cbsNone);
  EXPECT_EQ(grid->CellEditButtonsWidth(s), 0);
  // An opaque button (the focused cell) stands out more than a faded one.
  s->SetButtonStyle(cbsEllipsis);
  s->SetAlwaysShowEditButton(true);
  grid->SetEditButtonsShowOptions({});
  grid->SetOptions(grid->Options() - dgRowSelect);
  grid->focused = true;
  grid->SetCol(grid->DataColToGridCol(1));
  grid->Invalidate();
  h.ProcessEvents();
  const QImage img = Grab();
  auto ink = [&](int Row) {
    const TRect r = grid->CellRangeRect(grid->DataColToGridCol(1), Row, grid->DataColToGridCol(1), Row);
    int darkest = 255;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Right - grid->CellEditButtonsWidth(s); x < r.Right; ++x)
        darkest = std::min(darkest, qGray(img.pixel(x, y)));
    return darkest;
  };
  const int top = grid->TopDataOffset();
  EXPECT_LT(ink(top), ink(top + 1));
}

// Button and drop-down widths from a stored layout beyond a screen count as
// the widest cell a grid paints, each and summed, and a button width below 1
// as the default one: no sum overflows or shrinks, and the middle of a cell
// full of buttons is on a button.
TEST_F(DataCells, EditButtonAndDropDownWidthsBeyondAScreenAreCutToTheWidestCell) {
  CellTable t({u"a"});
  grid->SetDataSource(&t.src);
  TColumnEx* s = grid->Columns()->ColumnAt(1);
  s->SetButtonStyle(cbsEllipsis);
  s->SetAlwaysShowEditButton(true);
  const int most = TCustomDBGridEx::kMaxColExtent, huge = std::numeric_limits<int>::max();
  auto widths = [&](std::vector<int> Widths) {
    s->EditButtons()->Clear();
    for (int w : Widths) s->EditButtons()->Add()->SetWidth(w);
    return std::pair<int, int>{s->EditButtonsWidth(), grid->CellEditButtonsWidth(s)};
  };
  const auto defaultOne = widths({0});
  for (const std::vector<int>& beyond : {std::vector<int>{huge}, std::vector<int>{huge, huge}}) {
    EXPECT_EQ(widths(beyond), (std::pair<int, int>{most, most})) << beyond.size();
    const int col = grid->DataColToGridCol(1), row = grid->TopDataOffset();
    const TRect cell = grid->CellRangeRect(col, row, col, row);
    EXPECT_GE(grid->EditButtonAtPos(col, row, 2, (cell.Right - cell.Left) / 2, s), 0) << beyond.size();
    Grab();
  }
  EXPECT_EQ(widths({-5}), defaultOne);
  EXPECT_EQ(widths({std::numeric_limits<int>::min()}), defaultOne);
  s->EditButtons()->Clear();
  const struct {
    int stored, kept;
  } dropDown[] = {{300, 300}, {-1, -1}, {0, 0}, {-2, 0}, {std::numeric_limits<int>::min(), 0}, {huge, most}};
  for (const auto& d : dropDown) {
    s->SetDropDownWidth(d.stored);
    EXPECT_EQ(s->DropDownWidth(), d.kept) << d.stored;
  }
  grid->SetDataSource(nullptr);
}

// In a row panel every column lies in the one master cell: the current cell
// is the panel's current column, not the grid column the cell sits in.
TEST_F(DataCells, InCellButtonsOfTheCurrentCellOnlyFollowTheRowPanelsColumn) {
  CellTable t({u"a", u"b"});
  for (const char16_t* name : {u"N", u"S"}) {
    TColumnEx* c = grid->Columns()->Add();
    c->SetFieldName(name);
    c->SetButtonStyle(cbsEllipsis);
    c->SetAlwaysShowEditButton(true);
  }
  grid->SetDataSource(&t.src);
  grid->SetEditButtonsShowOptions({sebShowOnlyForCurCellEx});
  grid->RowPanel()->SetActive(true);
  h.ProcessEvents();
  for (int current : {1, 0}) {
    grid->SetSelectedIndex(current);
    ASSERT_EQ(grid->SelectedIndex(), current);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(grid->CellShowsEditButtons(grid->Columns()->ColumnAt(i), 0, i), i == current)
          << "current " << current << ", column " << i;
      EXPECT_FALSE(grid->CellShowsEditButtons(grid->Columns()->ColumnAt(i), 1, i)) << "other record";
    }
  }
}

TEST_F(DataCells, LargePictureShrinksWithItsAspectKeptAndCentred) {
  struct Case {
    int w, h;
    TRect cell, expected;
  };
  const Case cases[] = {
      {200, 100, {0, 0, 50, 40}, {0, 7, 50, 32}},      // wider: width fits, height 25
      {100, 200, {10, 10, 60, 50}, {25, 10, 45, 50}},  // taller: height fits, width 20
      {20, 10, {0, 0, 50, 40}, {15, 15, 35, 25}},      // a small one keeps its size
      {75, 30, {0, 0, 50, 40}, {0, 10, 50, 30}},       // 30 / 1.5 = 20
  };
  for (const Case& c : cases) {
    const TRect r = TCustomDBGridEx::FitPictureRect(c.w, c.h, c.cell);
    EXPECT_EQ(r, c.expected) << c.w << "x" << c.h;
  }
  // Drawn: the red picture's rows and the cell's colour around them.
  ui::TBitmap picture(200, 100);
  picture.Canvas()->Brush()->SetColor(ui::clRed);
  picture.Canvas()->FillRect({0, 0, 200, 100});
  ui::TBitmap target(50, 40);
  target.Canvas()->FillRect({0, 0, 1, 1});  // opens the bitmap's painter
  grid->Canvas()->Detach();
  grid->Canvas()->Attach(target.Canvas()->AttachedPainter());
  grid->Canvas()->Brush()->SetColor(ui::clWhite);
  grid->DrawPictureCell(&picture, {0, 0, 50, 40});
  grid->Canvas()->Detach();
  EXPECT_EQ(CellRgb(target.Canvas()->Pixel(25, 5)), 0xFFFFFFu);
  EXPECT_EQ(CellRgb(target.Canvas()->Pixel(25, 8)), 0x0000FFu);
  EXPECT_EQ(CellRgb(target.Canvas()->Pixel(25, 31)), 0x0000FFu);
  EXPECT_EQ(CellRgb(target.Canvas()->Pixel(25, 33)), 0xFFFFFFu);
}

// Pictures held in a graphic blob field: drawn from the field's bytes,
// and a value that is no picture paints an empty cell instead of failing.
// With only the odd rows' colour set, the even rows follow the grid's
// colour, as EvenRowColor reads; and the other way round.
TEST_F(DataCells, AnUnsetRowColourPaintsAsTheGridsColour) {
  CellTable t({u"a", u"b", u"c", u"d"});
  grid->SetDataSource(&t.src);
  grid->SetColor(ui::clAqua);
  h.ProcessEvents();
  const int top = grid->TopDataOffset();
  auto background = [&](const QImage& Img, int DataRow) {
    // A text cell's right end holds no text: its background shows there.
    const TRect r = grid->CellRangeRect(2, top + DataRow, 2, top + DataRow);
    return static_cast<uint32_t>(Img.pixel(r.Right - 3, (r.Top + r.Bottom) / 2) & 0xFFFFFF);
  };
  auto rgb = [](TColor C) {
    const uint32_t v = CellRgb(C);
    return (v & 0xFF) << 16 | (v & 0xFF00) | (v >> 16 & 0xFF);
  };
  grid->SetOddRowColor(ui::clYellow);
  QImage img = Grab();
  // Rows 2 and 4 (records 3 and 4 are odd and even; the current row is highlighted).
  EXPECT_EQ(background(img, 2), rgb(ui::clYellow));
  EXPECT_EQ(background(img, 3), rgb(ui::clAqua));
  EXPECT_EQ(grid->EvenRowColor(), ui::clAqua);
}

// A filtered table has no record numbers of its own: its rows take turns
// in the row colours only when the sum list numbers them.
TEST_F(DataCells, RowsOfAnUnnumberedTableAlternateByTheSumListsNumbers) {
  CellTable t({u"a", u"b", u"c", u"d"});
  t.ds.SetOnFilterRecord([](db::TDataSet*, bool& Accept) { Accept = true; });
  t.ds.SetFiltered(true);
  ASSERT_FALSE(t.ds.IsSequenced());
  grid->SetDataSource(&t.src);
  grid->SetColor(ui::clAqua);
  grid->SetOddRowColor(ui::clYellow);
  const int top = grid->TopDataOffset();
  auto background = [&](const QImage& Img, int DataRow) {
    const TRect r = grid->CellRangeRect(2, top + DataRow, 2, top + DataRow);
    const QRgb p = Img.pixel(r.Right - 3, (r.Top + r.Bottom) / 2);
    return static_cast<uint32_t>(qBlue(p) << 16 | qGreen(p) << 8 | qRed(p));
  };
  struct Case {
    const char* name;
    bool sumList;
    TColor third, fourth;  // records 3 and 4
  };
  for (const Case& c : {Case{"no numbers", false, ui::clAqua, ui::clAqua},
                        Case{"the sum list's numbers", true, ui::clYellow, ui::clAqua}}) {
    grid->SumList()->SetVirtualRecords(c.sumList);
    grid->SumList()->SetActive(c.sumList);
    h.ProcessEvents();
    const QImage img = Grab();
    EXPECT_EQ(background(img, 2), CellRgb(c.third)) << c.name;
    EXPECT_EQ(background(img, 3), CellRgb(c.fourth)) << c.name;
  }
}

// A flat grid with themes has no themed cells: its raised data cells shade
// from the light edge at the top down to their own colour, not to the grey
// of the fixed cells.
TEST_F(DataCells, RaisedCellsOfAFlatThemedGridShadeDownToTheirOwnColour) {
  CellTable t({u"a", u"b", u"c", u"d"});
  grid->SetDataSource(&t.src);
  grid->SetColor(ui::clAqua);
  grid->SetFlat(true);
  grid->SetOptionsEx(grid->OptionsEx() + dghData3D - dghRowHighlight);
  ui::SetThemesEnabled(true);
  h.ProcessEvents();
  const QImage img = Grab();
  const TRect r = grid->CellRangeRect(2, grid->TopDataOffset() + 2, 2, grid->TopDataOffset() + 2);
  const QRgb top = img.pixel(r.Right - 4, r.Top + 2), bottom = img.pixel(r.Right - 4, r.Bottom - 3);
  // Aqua has no red: the red falls from the light edge to none.
  EXPECT_GT(qRed(top), 200);
  EXPECT_LT(qRed(bottom), 60);
  EXPECT_GT(qBlue(bottom), 200);
  EXPECT_GT(qGreen(bottom), 200);
}

// Setting a row colour repaints the rows also when the value set is the
// one the unset property happened to hold (clWindow), which the rows never
// showed: they showed the grid's Color.
TEST_F(DataCells, SettingARowColourRepaintsTheRowsItColours) {
  CellTable t({u"a", u"b", u"c", u"d"});
  grid->SetDataSource(&t.src);
  grid->SetColor(ui::clAqua);
  h.ProcessEvents();
  const int top = grid->TopDataOffset();
  auto shown = [&](int DataRow) {
    const QImage img = h.ShownImage(grid);
    const TRect r = grid->CellRangeRect(2, top + DataRow, 2, top + DataRow);
    const QColor c = img.pixelColor(r.Right - 3, (r.Top + r.Bottom) / 2);
    return static_cast<uint32_t>(c.red() | c.green() << 8 | c.blue() << 16);
  };
  // Records 3 and 4, odd and even; the second step makes both alike, so
  // that no rows alternate and all show the grid's Color again.
  struct Step {
    bool odd;
    uint32_t row2, row3;
  };
  for (const Step& c : {Step{true, CellRgb(ui::clWindow), CellRgb(ui::clAqua)},
                        Step{false, CellRgb(ui::clAqua), CellRgb(ui::clAqua)}}) {
    grid->Invalidate();
    h.ProcessEvents();
    if (c.odd)
      grid->SetOddRowColor(ui::clWindow);
    else
      grid->SetEvenRowColor(ui::clWindow);
    h.ProcessEvents();
    EXPECT_EQ(shown(2), c.row2) << c.odd;
    EXPECT_EQ(shown(3), c.row3) << c.odd;
  }
}

// A sum the sum list recalculates repaints the footer, also when the grid
// hears nothing else of the change (its controls disabled meanwhile).
TEST_F(DataCells, ARecalculatedSumRepaintsTheFooter) {
  CellTable t({u"a", u"b"});
  grid->SetDataSource(&t.src);
  grid->SetFooterRowCount(1);
  grid->SumList()->SetActive(true);
  TColumnEx* n = grid->Columns()->ColumnAt(0);
  n->Footer()->SetValueType(fvtSum);
  grid->SumList()->RecalcAll();
  h.ProcessEvents();
  const int footerRow = grid->FullRowCount() - 1;
  const TRect r = grid->CellRangeRect(1, footerRow, 1, footerRow);
  auto footer = [&] { return h.ShownImage(grid).copy(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); };
  const QImage before = footer();
  t.ds.DisableControls();
  t.ds.Edit();
  t.ds.Fields(0)->SetAsInteger(500);
  t.ds.Post();
  h.ProcessEvents();
  EXPECT_EQ(grid->GetFooterValue(0, n), u"502");
  EXPECT_NE(footer(), before);
  t.ds.EnableControls();
}

TEST_F(DataCells, GraphicFieldsShowTheirPicturesAndBrokenOnesStayEmpty) {
  QImage red(40, 20, QImage::Format_RGB32);
  red.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(red.save(&buffer, "PNG"));

  ext::TExtMemoryData ds{nullptr};
  db::TDataSource src{nullptr};
  ds.FieldDefs().Add(u"P", db::ftGraphic);
  src.SetDataSet(&ds);
  ds.Open();
  for (const std::string& bytes : {png.toStdString(), std::string("not a picture"), std::string()}) {
    ds.Append();
    static_cast<db::TBlobField*>(ds.Fields(0))->SetAsBytes(bytes);
    ds.Post();
  }
  ds.First();
  grid->SetDrawGraphicData(true);
  grid->SetDataSource(&src);
  ASSERT_EQ(grid->Columns()->ColumnAt(0)->GetColumnType(), ctGraphicData);
  grid->Columns()->ColumnAt(0)->SetWidth(60);
  grid->Invalidate();
  h.ProcessEvents();
  const QImage img = Grab();
  const int top = grid->TopDataOffset();
  const TRect cell = grid->CellRangeRect(1, top, 1, top);
  const QPoint middle((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
  EXPECT_EQ(img.pixel(middle), qRgb(255, 0, 0));
  // Shrunk to the row's height with its aspect kept: no red at the cell's sides.
  EXPECT_NE(img.pixel(cell.Left + 2, middle.y()), qRgb(255, 0, 0));
  for (int row = top + 1; row <= top + 2; ++row) {
    const TRect r = grid->CellRangeRect(1, row, 1, row);
    EXPECT_NE(img.pixel((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2), qRgb(255, 0, 0)) << row;
  }

  // Rows fitted to their content take the picture's height, scaled to the
  // column when it is wider; a broken picture keeps the standard height.
  grid->SetOptionsEx(grid->OptionsEx() + dghAutoFitRowHeight);
  TColumnEx* column = grid->Columns()->ColumnAt(0);
  EXPECT_EQ(column->CalcRowHeight(), 20);
  column->SetWidth(20);
  EXPECT_EQ(column->CalcRowHeight(), 10);
  ds.Next();
  EXPECT_EQ(column->CalcRowHeight(), grid->StdDefaultRowHeight());
  ds.First();

  ui::TPicture picture;
  EXPECT_TRUE(LoadGraphicFieldPicture(ds.Fields(0), picture));
  EXPECT_EQ(picture.Width(), 40);
  ds.Next();
  EXPECT_FALSE(LoadGraphicFieldPicture(ds.Fields(0), picture));
  EXPECT_TRUE(picture.Empty());
}

}  // namespace

namespace {

// The program's grids: row select, record numbers, 3D fixed cells.
TEST_F(DataCells, BoundGridFocusedAndUnfocusedBothDirections) {
  CellTable t({u"alpha", u"beta", u"gamma"});
  grid->SetOptions(grid->Options() + dgRowSelect);
  grid->SetOptionsEx(grid->OptionsEx() + dghShowRecNo);
  grid->SetDataSource(&t.src);
  const int top = grid->TopDataOffset();
  const uint32_t bgr = CellRgb(ui::clHighlight);
  const uint32_t highlight = qRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
  // The colour at the top middle of a cell, above its text.
  // Cell rectangles are the window's, mirrored already right to left.
  auto at = [&](const QImage& Img, int Col, int Row) {
    const TRect r = grid->CellRangeRect(Col, Row, Col, Row);
    return static_cast<uint32_t>(Img.pixel((r.Left + r.Right) / 2, r.Top + 1));
  };
  for (bool rtl : {false, true}) {
    grid->SetBiDiMode(rtl ? ui::bdRightToLeft : ui::bdLeftToRight);
    for (bool focused : {true, false}) {
      grid->focused = focused;
      grid->Invalidate();
      h.ProcessEvents();
      const QImage img = Grab();
      std::string shot = "grid_data_cells_";
      shot += rtl ? "rtl" : "ltr";
      shot += focused ? "_focused" : "_unfocused";
      h.SaveScreenshot(grid, shot);
      for (int col = 1; col <= 2; ++col) {
        EXPECT_EQ(at(img, col, top) == highlight, focused) << rtl << focused << col;
        EXPECT_NE(at(img, col, top + 1), highlight) << rtl << focused << col;
      }
      // Record numbers and texts show in both directions; right to left the
      // number column lies right of the text column.
      EXPECT_TRUE(HasInk(img, 1, top + 1));
      EXPECT_TRUE(HasInk(img, 2, top + 1));
      const bool numbersRight =
          grid->CellRangeRect(1, top, 1, top).Left > grid->CellRangeRect(2, top, 2, top).Left;
      EXPECT_EQ(numbersRight, rtl);
    }
  }
}

}  // namespace

namespace {

TEST_F(DataCells, RequiredFieldMarkerWhileANewRecordLacksTheValue) {
  CellTable t({u"a"});
  grid->SetDataSource(&t.src);
  t.ds.FieldByName(u"S")->SetRequired(true);
  TColumnEx* s = grid->Columns()->ColumnAt(1);
  s->SetHighlightRequired(true);
  const int col = grid->DataColToGridCol(1);
  auto redDots = [&]() {
    grid->Invalidate();
    h.ProcessEvents();
    const QImage img = Grab();
    const int row = grid->TopDataOffset() + grid->DataLink()->ActiveRecord();
    const TRect r = grid->CellRangeRect(col, row, col, row);
    int red = 0;
    for (int x = r.Left; x < r.Right; ++x)
      if (img.pixel(x, r.Bottom - 2) == qRgb(255, 0, 0)) ++red;
    return red;
  };
  struct Case {
    const char* name;
    bool append, fill;
    bool marker;
  };
  for (const Case& c : {Case{"browsing", false, false, false}, Case{"new record, empty", true, false, true},
                        Case{"new record, filled", true, true, false}}) {
    if (c.append) t.ds.Append();
    if (c.fill) t.ds.FieldByName(u"S")->SetAsString(u"x");
    EXPECT_EQ(redDots() > 5, c.marker) << c.name;
    if (c.append) t.ds.Cancel();
  }
}

}  // namespace

namespace {

// A painting handler may free the column it is asked about: the grid goes on
// painting the other columns, and the freed one is gone from the grid.
TEST_F(DataCells, APaintingHandlerThatFreesItsColumnLeavesTheOthersDrawn) {
  enum Handler { CellParams, AdvDraw, TitleParams };
  for (const Handler handler : {CellParams, AdvDraw, TitleParams}) {
    SCOPED_TRACE(handler);
    CellTable t({u"a", u"b"});
    TColumnEx* last = ShowThreeColumns(t);
    h.ProcessEvents();
    bool freed = false;
    auto freeOnce = [&](TColumnEx* Column) {
      if (freed) return;
      freed = true;
      delete Column;
    };
    grid->OnGetCellParams = [&](ui::TObject*, TColumnEx* Column, ui::TFont*, TColor&, TGridDrawState) {
      if (handler == CellParams) freeOnce(Column);
    };
    grid->OnAdvDrawDataCell = [&](TCustomDBGridEx*, TGridCoord, TGridCoord, TColumnEx* Column, const TRect&,
                                  TColCellParamsEx&, bool&) {
      if (handler == AdvDraw) freeOnce(Column);
    };
    grid->OnGetBtnParams = [&](ui::TObject*, TColumnEx* Column, ui::TFont*, TColor&, TSortMarkerEx&, bool) {
      if (handler == TitleParams) freeOnce(Column);
    };
    const QImage img = Grab();
    grid->OnGetCellParams = nullptr;
    grid->OnAdvDrawDataCell = nullptr;
    grid->OnGetBtnParams = nullptr;
    EXPECT_TRUE(freed);
    ExpectTheOtherColumnsLeftAndDrawn(last);
  }
}

// The handlers that run after a cell's value is drawn may free the column
// too: the search match and the required-value mark are then not drawn over
// it, no later handler is handed it, and the other columns are drawn.
TEST_F(DataCells, AHandlerAfterTheValueThatFreesItsColumnEndsThatCellQuietly) {
  enum Handler { DrawColumnCell, RequiredState };
  for (const Handler handler : {DrawColumnCell, RequiredState}) {
    SCOPED_TRACE(handler);
    CellTable t({u"a", u"b"});
    t.ds.FieldByName(u"S")->SetRequired(true);
    TColumnEx* last = ShowThreeColumns(t);
    TColumnEx* victim = grid->Columns()->ColumnAt(handler == DrawColumnCell ? 0 : 1);
    h.ProcessEvents();
    bool freed = false;
    std::vector<String> seen;
    grid->OnDrawColumnCell = [&](ui::TObject*, const TRect&, int, TColumnEx* Column, TGridDrawState) {
      seen.push_back(Column->FieldName());
      if (handler != DrawColumnCell || freed || Column != victim) return;
      freed = true;
      delete Column;
    };
    if (handler == DrawColumnCell) {
      // The match is drawn over the focused grid's current cell.
      grid->focused = true;
      form->SetActiveControl(grid);
      grid->SetSelectedIndex(0);
      grid->StartInplaceSearch(u"1", -1, ltdAllEx);
      ASSERT_TRUE(grid->InplaceSearching());
    } else {
      victim->SetHighlightRequired(true);
      victim->OnCheckDrawRequiredState = [&](ui::TObject* Sender, const String&, bool& Draw) {
        Draw = true;
        if (freed) return;
        freed = true;
        delete static_cast<TColumnEx*>(Sender);
      };
      t.ds.Append();
    }
    Grab();
    EXPECT_TRUE(freed);
    if (handler == RequiredState) t.ds.Cancel();
    grid->StopInplaceSearch();
    grid->OnDrawColumnCell = nullptr;
    grid->focused = false;
    ExpectTheOtherColumnsLeftAndDrawn(last);
  }
}

// A column's own cell-parameters handler is also asked about the rows beside
// a cell that hides repeated values: freeing the column there ends that
// cell quietly too.
TEST_F(DataCells, ACellParametersHandlerAskedAboutANeighbourMayFreeItsColumn) {
  CellTable t({u"a", u"a", u"b"});
  TColumnEx* last = ShowThreeColumns(t);
  TColumnEx* victim = grid->Columns()->ColumnAt(1);
  victim->SetHideDuplicates(true);
  h.ProcessEvents();
  bool freed = false;
  // A neighbour is read with the grid's spare font.
  victim->OnGetCellParams = [&](ui::TObject* Sender, bool, TColCellParamsEx& Params) {
    if (freed || Params.Font() != grid->SpareFont()) return;
    freed = true;
    delete static_cast<TColumnEx*>(Sender);
  };
  grid->Invalidate();
  Grab();
  EXPECT_TRUE(freed);
  ExpectTheOtherColumnsLeftAndDrawn(last);
}

}  // namespace
