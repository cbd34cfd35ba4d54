// The lookup grid and its drop-down form: whole-row heights, the key and
// the special row under keys, mouse, wheel and the auto-scroll, the master
// and lookup-field bindings, the drop-down's hover choice and close-up, and
// a picture of an open list.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include <limits>

#include <QImage>
#include <QWidget>

#include "components/extended/data/ext_memory_data.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/lookup/db_lookup_grid_column_ex.h"
#include "grid/core/lookup/db_lookup_grid_ex.h"
#include "grid/core/lookup/popup_data_grid_ex.h"
#include "grid/core/editing/db_grid_inplace_edit.h"
#include "grid/core/db_grid_ex_module.h"
#include "grid/core/grid_data_link_ex.h"
#include "platform/data/data_source.h"
#include "platform/classes/scoped_change.h"
#include "grid/foundation/grid_messages.h"
#include "platform/ui/widgets/forms.h"
#include "platform/ui/core/keys.h"
#include "platform/ui/paint/graphics.h"
#include "platform/ui/paint/themes.h"
#include "tests/grid/core/lookup_field.h"
#include "tests/grid/core/mem_table_data_set.h"
#include "tests/platform/ui/harness.h"

namespace {

using namespace grid;
using rtl::Variant;

// A list of numbered names: ID 1..Count, NAME "Name<n>".
struct ListTable {
  ext::TExtMemoryData ds{nullptr};
  db::TDataSource src{nullptr};
  explicit ListTable(int Count) {
    ds.FieldDefs().Add(u"ID", db::ftInteger);
    ds.FieldDefs().Add(u"NAME", db::ftString, 20);
    src.SetDataSet(&ds);
    ds.Open();
    for (int i = 1; i <= Count; ++i) {
      ds.Append();
      ds.Fields(0)->SetAsInteger(i);
      ds.Fields(1)->SetAsString(u"Name" + rtl::IntToStr(i));
      ds.Post();
    }
    ds.First();
  }
};

int KeyOf(const TDBLookupGridEx* G) { return G->KeyValue().IsNull() ? -1 : G->KeyValue().AsInteger(); }

struct LookupGrid : ::testing::Test {
  uitest::Harness h;
  ui::TForm* form = nullptr;
  TDBLookupGridEx* grid = nullptr;
  ListTable list{12};

  void SetUp() override {
    InitDBGridEx();
    ui::SetThemesEnabled(false);
    form = h.MakeForm<ui::TForm>();
    form->SetBounds(0, 0, 400, 300);
    grid = NewListGrid(0, 150);
    h.Show(form);
  }
  // A lookup grid on the form listing the table's names by ID.
  TDBLookupGridEx* NewListGrid(int Top, int Height) {
    auto* g = new TDBLookupGridEx(form);
    g->SetParent(form);
    g->SetBounds(0, Top, 200, Height);
    g->SetListSource(&list.src);
    g->SetKeyField(u"ID");
    g->SetListField(u"NAME");
    return g;
  }
  void TearDown() override {
    grid->SetListSource(nullptr);
    delete form;
    ui::SetThemesEnabled(true);
    DoneDBGridEx();
  }
  // The middle of the data row that shows the list window's record Index.
  ui::TPoint RowPoint(int Index) {
    const TRect r = grid->CellRangeRect(0, grid->TopDataOffset() + Index, 0, grid->TopDataOffset() + Index);
    return {r.Left + 5, (r.Top + r.Bottom) / 2};
  }
  void ShowSpecRow(const Variant& Value, const String& Text) {
    grid->SpecRow()->SetCellsText(Text);
    grid->SpecRow()->SetValue(Value);
    grid->SpecRow()->SetVisible(true);
    h.ProcessEvents();
  }
};

// Row arithmetic of a grid with a two-pixel frame and 17-pixel rows.
class FramedLookup : public TDBLookupGridEx {
 public:
  using TDBLookupGridEx::TDBLookupGridEx;
  int BorderSize() override { return 2; }
  int GetDataRowHeight() override { return 17; }
};

TEST_F(LookupGrid, HeightHoldsWholeRowsAndRowCountIsBounded) {
  auto* framed = new FramedLookup(form);
  framed->SetParent(form);
  framed->SetShowTitles(false);
  framed->SetBounds(0, 0, 120, 100);
  EXPECT_EQ(framed->RowCount(), 5);
  EXPECT_EQ(framed->Height(), 87);
  // Too low for one row still keeps one.
  framed->SetBounds(0, 0, 120, 10);
  EXPECT_EQ(framed->RowCount(), 1);
  EXPECT_EQ(framed->Height(), 19);

  for (auto [asked, rows] : {std::pair{0, 1}, {250, 100}, {7, 7}}) {
    grid->SetRowCount(asked);
    EXPECT_EQ(grid->RowCount(), rows) << asked;
    EXPECT_EQ(grid->Height(), grid->TitlesHeight() + grid->BorderSize() + rows * grid->GetDataRowHeight())
        << asked;
  }
}

// Heights far beyond a screen, from code or a stored layout, leave a grid
// of whole rows that a screen can show, without the arithmetic overflowing.
TEST_F(LookupGrid, HeightsBeyondAScreenAreCutToWholeRows) {
  auto* framed = new FramedLookup(form);
  framed->SetParent(form);
  framed->SetShowTitles(false);
  framed->SetListSource(&list.src);
  framed->SetKeyField(u"ID");
  framed->SetListField(u"NAME");
  for (int asked : {std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), 1000000000, -5}) {
    framed->SetBounds(0, 0, 120, asked);
    EXPECT_GE(framed->RowCount(), 1) << asked;
    EXPECT_EQ(framed->Height(), 2 + 17 * framed->RowCount()) << asked;
    EXPECT_LE(framed->Height(), TCustomDBGridEx::kMaxRowExtent) << asked;
  }
  framed->SetBounds(0, 0, 120, 100);
  EXPECT_EQ(framed->RowCount(), 5);
  delete framed;
}

// Handlers that close and reopen the list while the grid acts on a press or
// a key: the grid reads nothing of the closed list's records afterwards and
// the list stays usable (run under ASan).
TEST_F(LookupGrid, HandlersThatReopenTheListDuringAPressOrAKeyLeaveItUsable) {
  grid->SetRowCount(4);
  h.ProcessEvents();
  // A memory table comes back empty: the handler fills it again.
  auto reopen = [&] {
    list.ds.Close();
    list.ds.Open();
    for (int i = 1; i <= 12; ++i) list.ds.AppendRecord({Variant(i), Variant(u"Name" + rtl::IntToStr(i))});
    list.ds.First();
  };
  int presses = 0, clicks = 0;
  grid->OnMouseDown = [&](ui::TObject*, ui::TMouseButton, ui::TShiftState, int, int) {
    ++presses;
    reopen();
  };
  h.MouseDown(grid, RowPoint(1));
  h.MouseUp(grid, RowPoint(1));
  grid->OnMouseDown = nullptr;
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(KeyOf(grid), 2);
  grid->OnClick = [&](ui::TObject*) {
    ++clicks;
    reopen();
  };
  for (int i = 0; i < 2; ++i) grid->Perform(ui::WM_KEYDOWN, ui::VK_DOWN, 0);
  grid->OnClick = nullptr;
  EXPECT_EQ(clicks, 2);
  grid->Perform(ui::WM_KEYDOWN, ui::VK_DOWN, 0);
  EXPECT_TRUE(grid->ListActive());
  EXPECT_EQ(KeyOf(grid), 5);
}

// The special row stands where a filter row would: a press on it chooses
// it, a press on its column line sizes nothing, and no filter editor opens.
TEST_F(LookupGrid, APressOnTheSpecialRowChoosesItAndSizesNothing) {
  grid->SetListField(u"ID;NAME");
  grid->SetShowTitles(true);
  grid->SetOptions(grid->Options() + dlgColumnResizeEx);
  ShowSpecRow(Variant(0), u"(none)");
  grid->SetKeyValue(Variant(3));
  h.ProcessEvents();
  const int row = grid->TopDataOffset() - 1;
  const TRect cell = grid->CellRangeRect(0, row, 0, row);
  const int width = grid->Columns()->ColumnAt(0)->Width(), y = (cell.Top + cell.Bottom) / 2;
  h.MouseDown(grid, ui::TPoint{cell.Right, y});
  h.MouseMove(grid, {cell.Right + 20, y}, {ui::ssLeft});
  h.MouseUp(grid, ui::TPoint{cell.Right + 20, y});
  EXPECT_EQ(grid->Columns()->ColumnAt(0)->Width(), width);
  grid->SetKeyValue(Variant(3));
  ASSERT_FALSE(grid->SpecRow()->Selected());
  h.MouseDown(grid, ui::TPoint{(cell.Left + cell.Right) / 2, y});
  h.MouseUp(grid, ui::TPoint{(cell.Left + cell.Right) / 2, y});
  EXPECT_TRUE(grid->SpecRow()->Selected());
  EXPECT_EQ(KeyOf(grid), 0);
  EXPECT_FALSE(grid->FilterEditorActive());
}

// The data rectangle reaches from the special row (or the first record's
// row) down to the last record's row, whatever shows above the records.
TEST_F(LookupGrid, TheDataRectangleEndsWithTheLastRecordsRow) {
  grid->SetRowCount(5);
  for (bool titles : {false, true})
    for (bool special : {false, true}) {
      SCOPED_TRACE(std::string(titles ? "titles" : "no titles") + (special ? ", special row" : ""));
      grid->SetShowTitles(titles);
      grid->SpecRow()->SetVisible(special);
      h.ProcessEvents();
      const int lastRow = grid->TopDataOffset() + grid->RowCount() - 1;
      const int firstRow = grid->TopDataOffset() - (special ? 1 : 0);
      const TRect first = grid->CellRangeRect(0, firstRow, 0, firstRow);
      const TRect last = grid->CellRangeRect(0, lastRow, 0, lastRow);
      const TRect r = grid->DataRect();
      EXPECT_EQ(r.Top, first.Top);
      EXPECT_EQ(r.Bottom, last.Bottom);
      EXPECT_TRUE(r.Contains(RowPoint(grid->RowCount() - 1)));
    }
}

// With its columns fitted, sizing one column widens the list, not the
// other columns at its cost.
TEST_F(LookupGrid, SizingAFittedColumnWidensTheList) {
  grid->SetListField(u"ID;NAME");
  grid->SetShowTitles(true);
  grid->SetOptions(grid->Options() + dlgColumnResizeEx);
  grid->SetAutoFitColWidths(true);
  h.ProcessEvents();
  const int width = grid->Width(), first = grid->Columns()->ColumnAt(0)->Width(),
            second = grid->Columns()->ColumnAt(1)->Width();
  const TRect title = grid->CellRangeRect(0, 0, 0, 0);
  const int y = (title.Top + title.Bottom) / 2;
  h.MouseDown(grid, ui::TPoint{title.Right, y});
  h.MouseMove(grid, {title.Right + 20, y}, {ui::ssLeft});
  h.MouseUp(grid, ui::TPoint{title.Right + 20, y});
  EXPECT_EQ(grid->Columns()->ColumnAt(0)->Width(), first + 20);
  EXPECT_EQ(grid->Columns()->ColumnAt(1)->Width(), second);
  EXPECT_EQ(grid->Width(), width + 20);
}

TEST_F(LookupGrid, AutoScrollIntervalHasAFloor) {
  EXPECT_EQ(LookupAutoScrollInterval(0), 200u);
  EXPECT_EQ(LookupAutoScrollInterval(5), 125u);
  EXPECT_EQ(LookupAutoScrollInterval(12), 20u);
  // Far out the interval was once 0, scrolling as fast as the timer could fire.
  EXPECT_EQ(LookupAutoScrollInterval(30), 10u);
  EXPECT_EQ(LookupAutoScrollInterval(1000), 10u);
}

TEST_F(LookupGrid, DraggingBelowTheGridScrollsTheChoiceOnATimer) {
  grid->SetRowCount(4);
  h.ProcessEvents();
  h.MouseDown(grid, RowPoint(1));
  EXPECT_EQ(KeyOf(grid), 2);
  const int below = grid->ClientHeight();
  h.MouseMove(grid, {10, below + 4});  // distance 5
  EXPECT_EQ(grid->TrackingTimerInterval(), 125u);
  const int afterMove = KeyOf(grid);
  EXPECT_GT(afterMove, 2);
  h.Advance(125);
  h.ProcessEvents();
  EXPECT_EQ(KeyOf(grid), afterMove + 1);
  h.MouseMove(grid, {10, below + 29});  // distance 30
  EXPECT_EQ(grid->TrackingTimerInterval(), 10u);
  h.MouseUp(grid, ui::TPoint{10, below + 29});
  EXPECT_EQ(grid->TrackingTimerInterval(), 0u);
  const int released = KeyOf(grid);
  h.Advance(200);
  h.ProcessEvents();
  EXPECT_EQ(KeyOf(grid), released);
}

TEST_F(LookupGrid, ClickingARowChoosesItsKeyAndClicks) {
  int clicks = 0;
  grid->OnClick = [&](ui::TObject*) { ++clicks; };
  h.Click(grid, RowPoint(3));
  EXPECT_EQ(KeyOf(grid), 4);
  EXPECT_EQ(grid->SelectedItem(), u"Name4");
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(grid->KeyRowVisible());
  EXPECT_EQ(grid->Row(), grid->TopDataOffset() + 3);
}

TEST_F(LookupGrid, KeysMoveTheChoiceThroughTheSpecialRow) {
  ShowSpecRow(Variant(0), u"(none)");
  grid->SetKeyValue(Variant(1));
  ASSERT_FALSE(grid->SpecRow()->Selected());
  struct Step {
    std::uint16_t key;
    int expected;  // 0: the special row
  };
  const Step steps[] = {{ui::VK_UP, 0},
                        {ui::VK_DOWN, 1},
                        {ui::VK_DOWN, 2},
                        {ui::VK_END, 12},
                        {ui::VK_UP, 11},
                        {ui::VK_HOME, 1},
                        {ui::VK_NEXT, 1 + grid->VisibleDataRowCount()}};
  for (const Step& s : steps) {
    std::uint16_t key = s.key;
    grid->Perform(ui::WM_KEYDOWN, key, 0);
    EXPECT_EQ(KeyOf(grid), s.expected) << "key " << s.key;
    EXPECT_EQ(grid->SpecRow()->Selected(), s.expected == 0) << "key " << s.key;
  }
}

TEST_F(LookupGrid, AKeyNotInTheListSelectsTheSpecialRowOrTheFirstRecord) {
  list.ds.Last();
  grid->SetKeyValue(Variant(99));
  EXPECT_EQ(list.ds.RecNo(), 1);
  EXPECT_FALSE(grid->KeyRowVisible());

  ShowSpecRow(Variant(0), u"(none)");
  grid->SetKeyValue(Variant(5));
  grid->SetKeyValue(Variant(98));
  EXPECT_TRUE(grid->SpecRow()->Selected());
  EXPECT_EQ(grid->SelectedItem(), u"(none)");
}

// A search step moves the list to what it found and stays open; a key set
// from elsewhere moves the list as well, and ends the search.
TEST_F(LookupGrid, AKeySetFromElsewhereEndsTheInplaceSearch) {
  grid->SetKeyValue(Variant(1));
  grid->StartInplaceSearch(u"name1", -1, ltdAllEx);
  ASSERT_TRUE(grid->InplaceSearching());
  grid->StartInplaceSearch(u"2", -1, ltdAllEx);
  EXPECT_TRUE(grid->InplaceSearching());
  EXPECT_EQ(grid->InplaceSearchText(), u"Name12");
  EXPECT_EQ(list.ds.FieldByName(u"ID")->AsInteger(), 12);

  grid->SetKeyValue(Variant(5));
  EXPECT_FALSE(grid->InplaceSearching());
  EXPECT_EQ(grid->InplaceSearchText(), u"");
  EXPECT_EQ(KeyOf(grid), 5);
}

TEST_F(LookupGrid, WheelScrollsTheListAndKeepsTheKey) {
  grid->SetKeyValue(Variant(1));
  h.ProcessEvents();
  const int before = list.ds.RecNo();
  const int window = grid->ListLink()->RecordCount();
  grid->Perform(ui::WM_MOUSEWHEEL, static_cast<ui::WPARAM>(static_cast<std::uint16_t>(-120)) << 16, 0);
  EXPECT_EQ(KeyOf(grid), 1);
  EXPECT_EQ(list.ds.RecNo(), before + window);  // one record beyond the window
}

TEST_F(LookupGrid, ListFieldsDefaultToTheKeyAndIndexFallsBackToTheFirst) {
  grid->SetListField(u"");
  ASSERT_EQ(grid->ListFields().size(), 1u);
  EXPECT_EQ(grid->ListFields()[0]->FieldName(), u"ID");
  grid->SetListFieldIndex(5);
  grid->SetListField(u"NAME;ID");
  EXPECT_EQ(grid->ListFieldObject()->FieldName(), u"NAME");
  EXPECT_EQ(grid->Columns()->Count(), 2);
  EXPECT_THROW(grid->SetListField(u"NOPE"), rtl::Exception);
  EXPECT_FALSE(grid->ListActive());
}

// Moving a default column re-orders the list fields, the special row's
// cells and the list field's index, and the grid lays its cells out in the
// new order: the moved columns keep their own widths and show their values.
TEST_F(LookupGrid, MovingADefaultColumnLaysTheColumnsOutInTheirNewOrder) {
  grid->SetBounds(0, 0, 300, 150);
  grid->SetListFieldIndex(1);
  grid->SetListField(u"ID;NAME");
  ShowSpecRow(Variant(0), u"a;b");
  grid->SetKeyValue(Variant(3));
  h.ProcessEvents();
  const int idWidth = grid->Columns()->ColumnAt(0)->Width(),
            nameWidth = grid->Columns()->ColumnAt(1)->Width();
  ASSERT_NE(idWidth, nameWidth);
  grid->Columns()->ColumnAt(1)->SetIndex(0);
  h.ProcessEvents();
  EXPECT_EQ(grid->ListField(), u"NAME;ID");
  EXPECT_EQ(grid->ListFieldIndex(), 0);
  EXPECT_EQ(grid->ListFieldObject()->FieldName(), u"NAME");
  EXPECT_EQ(grid->SpecRow()->CellsText(), u"b;a");
  ASSERT_EQ(grid->Columns()->Count(), 2);
  EXPECT_EQ(grid->Columns()->ColumnAt(0)->FieldName(), u"NAME");
  EXPECT_EQ(grid->Columns()->ColumnAt(0)->Width(), nameWidth);
  EXPECT_EQ(grid->Columns()->ColumnAt(1)->Width(), idWidth);
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(grid->ColWidths(grid->DataColToGridCol(i)), grid->Columns()->ColumnAt(i)->Width()) << i;
  // The key column's digits, right-aligned, lie inside its cell.
  const QImage img = grid->Widget()->grab().toImage();
  const int col = grid->DataColToGridCol(1), row = grid->TopDataOffset() + 5;
  const TRect cell = grid->CellRangeRect(col, row, col, row);
  ASSERT_EQ(cell.Width(), idWidth);
  int darkest = 255;
  for (int y = cell.Top; y < cell.Bottom; ++y)
    for (int x = cell.Left; x < cell.Right; ++x) darkest = std::min(darkest, qGray(img.pixel(x, y)));
  EXPECT_LT(darkest, 100);
  h.SaveScreenshot(grid, "lookup_moved_column");
}

// Right to left, the special row's text stands on the reading side, as the
// records' texts do: at the right end of the mirrored cell.
TEST_F(LookupGrid, MirroredTheSpecialRowsTextStandsWhereTheRecordsTextsDo) {
  ShowSpecRow(Variant(0), u"(none)");
  grid->SetKeyValue(Variant(3));
  grid->SetBiDiMode(ui::bdRightToLeft);
  grid->Invalidate();
  h.ProcessEvents();
  const QImage img = grid->Widget()->grab().toImage();
  auto rightmostInk = [&](int GridRow) {
    const TRect r = grid->CellRangeRect(0, GridRow, 0, GridRow);
    int right = -1;
    for (int y = r.Top + 1; y < r.Bottom - 1; ++y)
      for (int x = 0; x < img.width(); ++x)
        if (qGray(img.pixel(x, y)) < 100) right = std::max(right, x);
    return right;
  };
  const int record = rightmostInk(grid->TopDataOffset()), special = rightmostInk(grid->TopDataOffset() - 1);
  ASSERT_GT(record, img.width() / 2);
  EXPECT_GT(special, img.width() / 2);
  h.SaveScreenshot(grid, "lookup_special_row_mirrored");
}

TEST_F(LookupGrid, TheSpecialRowIsWrittenInItsOwnFontOnTheColumnsCellColour) {
  ShowSpecRow(Variant(0), u"WWWWWW");
  grid->SpecRow()->Font()->SetColor(ui::clBlack);
  auto* column = dynamic_cast<TDBLookupGridColumnEx*>(grid->Columns()->ColumnAt(0));
  ASSERT_NE(column, nullptr);
  // The cell's own font is set apart from the row's: the row's is written.
  column->SpecCell()->Font()->SetColor(ui::clRed);
  column->SpecCell()->SetColor(ui::clYellow);
  grid->SetKeyValue(Variant(2));
  grid->Repaint();
  h.ProcessEvents();
  ASSERT_FALSE(grid->SpecRow()->Selected());
  const TRect r = grid->CellRect(grid->DataColToGridCol(0), grid->TopDataOffset() - 1);
  std::map<ui::TColor, int> seen;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x) ++seen[h.PixelAt(grid, x, y)];
  EXPECT_GT(seen[static_cast<ui::TColor>(ui::ColorToRGB(ui::clYellow))], 0) << "the column's cell colour";
  EXPECT_GT(seen[static_cast<ui::TColor>(ui::ColorToRGB(ui::clBlack))], 0) << "the special row's font";
  EXPECT_EQ(seen[static_cast<ui::TColor>(ui::ColorToRGB(ui::clRed))], 0) << "the column's cell font";
}

TEST_F(LookupGrid, TheHintOverTheListIsTheControlsOwn) {
  grid->SetHint(u"Choose one|of the names");
  grid->SetShowHint(true);
  h.ProcessEvents();
  h.MouseMove(grid, RowPoint(2));
  h.Advance(500);
  h.ProcessEvents();
  const auto windows = uitest::ShownHintWindows();
  EXPECT_EQ(windows.empty() ? uitest::ShownPlatformToolTip() : windows.front()->Caption(), u"Choose one");
}

// A master table whose ITEM field takes the key, and a lookup field over it.
struct MasterTable {
  ext::TExtMemoryData ds{nullptr};
  db::TDataSource src{nullptr};
  explicit MasterTable(db::TDataSet* Lookup) {
    ds.FieldDefs().Add(u"ITEM", db::ftInteger);
    ds.FieldDefs().Add(u"NOTE", db::ftString, 10);
    for (db::TFieldDef* d : ds.FieldDefList()) d->CreateField(&ds);
    gridtest::AddLookupField(ds, u"ITEM_NAME", 20, *Lookup, u"ITEM", u"ID", u"NAME");
    src.SetDataSet(&ds);
    ds.Open();
    ds.Append();
    ds.FieldByName(u"ITEM")->SetAsInteger(3);
    ds.Post();
  }
};

TEST_F(LookupGrid, MasterFieldTakesTheChoiceUnlessItCannotEdit) {
  MasterTable master(&list.ds);
  grid->SetDataSource(&master.src);
  grid->SetDataField(u"ITEM");
  EXPECT_EQ(KeyOf(grid), 3);
  h.Click(grid, RowPoint(4));
  EXPECT_EQ(master.ds.FieldByName(u"ITEM")->AsInteger(), 5);
  EXPECT_EQ(KeyOf(grid), 5);
  master.ds.Post();

  master.ds.SetReadOnly(true);
  h.Click(grid, RowPoint(1));
  EXPECT_EQ(KeyOf(grid), 5);
  EXPECT_EQ(master.ds.FieldByName(u"ITEM")->AsInteger(), 5);
  grid->SetDataSource(nullptr);
}

// The master closes (and opens with its fields made anew) while its
// controls are disabled: the grid lets go of the fields it held at once, so
// a click meanwhile writes no freed field, and the new field takes the
// choice once the controls are enabled again.
TEST_F(LookupGrid, AMasterClosedWhileItsControlsAreDisabledLeavesNoFieldBehind) {
  for (bool reopen : {false, true}) {
    SCOPED_TRACE(reopen ? "closed and opened" : "closed");
    ext::TExtMemoryData master{nullptr};
    db::TDataSource source{nullptr};
    master.FieldDefs().Add(u"ITEM", db::ftInteger);
    source.SetDataSet(&master);
    master.Open();
    master.AppendRecord({Variant(3)});
    grid->SetDataSource(&source);
    grid->SetDataField(u"ITEM");
    ASSERT_EQ(grid->Field(), master.FieldByName(u"ITEM"));
    {
      ui::TControlsDisabled disabled(master);
      master.Close();
      EXPECT_EQ(grid->Field(), nullptr);
      if (reopen) {
        master.Open();
        master.AppendRecord({Variant(4)});
        EXPECT_EQ(grid->Field(), master.FieldByName(u"ITEM"));
      }
      h.Click(grid, RowPoint(1));
      h.PixelAt(grid, 5, 5);
    }
    h.ProcessEvents();
    if (reopen) {
      EXPECT_EQ(grid->Field(), master.FieldByName(u"ITEM"));
      h.Click(grid, RowPoint(5));
      EXPECT_EQ(master.FieldByName(u"ITEM")->AsInteger(), 6);
      master.Cancel();
    } else {
      EXPECT_EQ(grid->Field(), nullptr);
    }
    grid->SetDataSource(nullptr);
  }
}

// The list closes (and opens with its fields made anew) while its controls
// are disabled: the grid lets go of the list and key fields at once, so a
// search key, a click or a paint meanwhile reads no freed field, and the
// new fields serve the search once the controls are enabled again.
TEST_F(LookupGrid, AListClosedWhileItsControlsAreDisabledLeavesNoFieldBehind) {
  auto fill = [this] {
    for (int i = 1; i <= 12; ++i) list.ds.AppendRecord({Variant(i), Variant(u"Name" + rtl::IntToStr(i))});
    list.ds.First();
  };
  for (bool reopen : {false, true}) {
    SCOPED_TRACE(reopen ? "closed and opened" : "closed");
    if (!list.ds.Active()) list.ds.Open();
    if (list.ds.RecordCount() == 0) fill();
    grid->SetKeyValue(Variant(2));
    ASSERT_EQ(grid->ListFieldObject(), list.ds.FieldByName(u"NAME"));
    {
      ui::TControlsDisabled disabled(list.ds);
      list.ds.Close();
      EXPECT_EQ(grid->ListFieldObject(), nullptr);
      EXPECT_TRUE(grid->ListFields().empty());
      if (reopen) {
        list.ds.Open();
        if (list.ds.RecordCount() == 0) fill();
        EXPECT_EQ(grid->ListFieldObject(), list.ds.FieldByName(u"NAME"));
        ASSERT_EQ(grid->ListFields().size(), 1u);
        EXPECT_EQ(grid->ListFields().front(), list.ds.FieldByName(u"NAME"));
      }
      h.Type(grid, u"n");
      h.PixelAt(grid, 5, 5);
    }
    h.ProcessEvents();
    if (reopen) {
      EXPECT_EQ(grid->ListFieldObject(), list.ds.FieldByName(u"NAME"));
      grid->SetKeyValue(Variant(7));
      EXPECT_EQ(grid->SelectedItem(), u"Name7");
      h.Key(grid, ui::VK_DOWN);
      EXPECT_EQ(KeyOf(grid), 8);
      EXPECT_EQ(grid->SelectedItem(), u"Name8");
    } else {
      EXPECT_EQ(grid->ListFieldObject(), nullptr);
    }
  }
}

TEST_F(LookupGrid, ALookupFieldNamesTheListAndRefusesOtherListSettings) {
  MasterTable master(&list.ds);
  grid->SetListSource(nullptr);
  grid->SetKeyField(u"");
  grid->SetDataSource(&master.src);
  grid->SetDataField(u"ITEM_NAME");
  EXPECT_TRUE(grid->LookupMode());
  EXPECT_EQ(grid->ListSource(), nullptr);
  EXPECT_EQ(grid->KeyField(), u"");
  EXPECT_TRUE(grid->ListActive());
  EXPECT_EQ(grid->ListFieldObject()->FieldName(), u"NAME");
  EXPECT_EQ(KeyOf(grid), 3);
  EXPECT_EQ(grid->SelectedItem(), u"Name3");
  for (auto set : {+[](TDBLookupGridEx*G, db::TDataSource*S) { G->SetListSource(S); },
                   +[](TDBLookupGridEx*G, db::TDataSource*) { G->SetKeyField(u"ID"); }}) {
    try {
      set(grid, &list.src);
      ADD_FAILURE() << "accepted";
    } catch (const rtl::Exception& e) {
      EXPECT_EQ(String(e.Message()), u"Property already defined by lookup field");
    }
  }
  grid->SetDataSource(nullptr);
  EXPECT_FALSE(grid->LookupMode());
}

// Closing the master drops lookup mode with the list it brought (and, for a
// memory table, the master's records); reopening brings both back.
TEST_F(LookupGrid, ALookupBindingSurvivesTheMasterClosingAndReopening) {
  MasterTable master(&list.ds);
  grid->SetListSource(nullptr);
  grid->SetKeyField(u"");
  grid->SetDataSource(&master.src);
  grid->SetDataField(u"ITEM_NAME");
  ASSERT_TRUE(grid->LookupMode());
  for (int round = 0; round < 2; ++round) {
    master.ds.Close();
    EXPECT_FALSE(grid->LookupMode());
    EXPECT_FALSE(grid->ListActive());
    EXPECT_TRUE(grid->KeyValue().IsNull());
    master.ds.Open();
    EXPECT_TRUE(grid->LookupMode());
    EXPECT_TRUE(grid->ListActive());
    master.ds.Append();
    master.ds.FieldByName(u"ITEM")->SetAsInteger(4 + round);
    master.ds.Post();
    EXPECT_EQ(KeyOf(grid), 4 + round);
    EXPECT_EQ(grid->SelectedItem(), u"Name" + rtl::IntToStr(4 + round));
  }
  grid->SetDataSource(nullptr);
}

// The list field's text handler runs whenever the grid reads the chosen
// item; one that frees the grid ends what asked, by a key, a key set in
// code or the master record moving, and the form goes on working (run
// under ASan).
TEST_F(LookupGrid, AListTextHandlerThatFreesTheGridEndsWhatAsked) {
  // Only the grids under test read the list's texts.
  grid->SetListSource(nullptr);
  MasterTable master(&list.ds);
  master.ds.AppendRecord({Variant(6)});
  master.ds.First();
  struct Way {
    const char* name;
    bool bound;
    std::function<void(uitest::Harness&, TDBLookupGridEx*, MasterTable&)> act;
  };
  const Way ways[] = {
      {"Down", false, [](uitest::Harness& H, TDBLookupGridEx* G, MasterTable&) { H.Key(G, ui::VK_DOWN); }},
      {"a key set in code", false,
       [](uitest::Harness&, TDBLookupGridEx* G, MasterTable&) { G->SetKeyValue(Variant(5)); }},
      {"the master moving", true, [](uitest::Harness&, TDBLookupGridEx*, MasterTable& M) { M.ds.Next(); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    TDBLookupGridEx* g = NewListGrid(160, 120);
    if (way.bound) {
      g->SetDataSource(&master.src);
      g->SetDataField(u"ITEM");
    } else {
      g->SetKeyValue(Variant(2));
    }
    g->SetFocus();
    h.ProcessEvents();
    const ui::TLifeMark alive = g->LifeMark();
    int runs = 0;
    list.ds.FieldByName(u"NAME")->OnGetText = [&runs, g](db::TField* F, String& Text, bool) {
      Text = F->AsString();
      if (!runs++) ui::Free(g);
    };
    try {
      way.act(h, g, master);
    } catch (const rtl::EAbort&) {
      // A call made in code learns that the grid it called went meanwhile.
    }
    h.ProcessEvents();
    list.ds.FieldByName(u"NAME")->OnGetText = nullptr;
    EXPECT_GE(runs, 1) << "the handler was never asked";
    EXPECT_FALSE(*alive);
    if (*alive) ui::Free(g);
    master.ds.First();
  }
  // The master's move stood, and the grid that is left still chooses.
  master.ds.Last();
  EXPECT_EQ(master.ds.FieldByName(u"ITEM")->AsInteger(), 6);
  grid->SetListSource(&list.src);
  grid->SetKeyValue(Variant(4));
  EXPECT_EQ(grid->SelectedItem(), u"Name4");
}

// A handler that frees the grid while the user steps or clicks through the
// list, or while code sets the key: what was under way ends with the grid.
// The grid's paint runs at once after a choice, and the list table's scroll
// handlers run on every step.
TEST_F(LookupGrid, AHandlerThatFreesTheGridWhileChoosingEndsWhatWasUnderWay) {
  using Act = std::function<void(uitest::Harness&, TDBLookupGridEx*)>;
  using Arm = std::function<void(TDBLookupGridEx*, ListTable&, std::function<void()>)>;
  const std::pair<const char*, Act> acts[] = {
      {"Down", [](uitest::Harness& H, TDBLookupGridEx* G) { H.Key(G, ui::VK_DOWN); }},
      {"End", [](uitest::Harness& H, TDBLookupGridEx* G) { H.Key(G, ui::VK_END); }},
      {"PgDn", [](uitest::Harness& H, TDBLookupGridEx* G) { H.Key(G, ui::VK_NEXT); }},
      {"a click",
       [](uitest::Harness& H, TDBLookupGridEx* G) {
         const TRect r = G->CellRangeRect(0, G->TopDataOffset() + 3, 0, G->TopDataOffset() + 3);
         const ui::TLifeMark alive = G->LifeMark();
         H.MouseDown(G, ui::TPoint{r.Left + 5, (r.Top + r.Bottom) / 2});
         if (*alive) H.MouseUp(G, ui::TPoint{r.Left + 5, (r.Top + r.Bottom) / 2});
       }},
      {"a key set in code", [](uitest::Harness&, TDBLookupGridEx* G) { G->SetKeyValue(Variant(6)); }},
  };
  const std::pair<const char*, Arm> handlers[] = {
      {"the cell look",
       [](TDBLookupGridEx* G, ListTable&, std::function<void()> Free) {
         G->OnGetCellParams = [Free](ui::TObject*, TColumnEx*, ui::TFont*, ui::TColor&, TGridDrawState) {
           Free();
         };
       }},
      {"the cell drawing",
       [](TDBLookupGridEx* G, ListTable&, std::function<void()> Free) {
         G->OnDrawColumnCell = [Free](ui::TObject*, const TRect&, int, TColumnEx*, TGridDrawState) {
           Free();
         };
       }},
      {"the list's scroll",
       [](TDBLookupGridEx*, ListTable& L, std::function<void()> Free) {
         L.ds.AfterScroll = [Free](db::TDataSet*) { Free(); };
       }},
  };
  for (const auto& [handlerName, arm] : handlers) {
    for (const auto& [actName, act] : acts) {
      SCOPED_TRACE(std::string(handlerName) + " / " + actName);
      list.ds.First();
      TDBLookupGridEx* g = NewListGrid(160, 120);
      g->SetKeyValue(Variant(2));
      g->SetFocus();
      h.ProcessEvents();
      const ui::TLifeMark alive = g->LifeMark();
      int runs = 0;
      arm(g, list, [&runs, g] {
        if (!runs++) ui::Free(g);
      });
      try {
        act(h, g);
      } catch (const rtl::EAbort&) {
        // A call made in code learns that the grid it called went meanwhile.
      }
      h.ProcessEvents();
      list.ds.AfterScroll = nullptr;
      EXPECT_GE(runs, 1) << "the handler was never asked";
      EXPECT_FALSE(*alive);
      if (*alive) ui::Free(g);
    }
  }
  // The grid that is left still chooses.
  grid->SetKeyValue(Variant(4));
  EXPECT_EQ(grid->SelectedItem(), u"Name4");
}

// The list table's scroll handler that closes the table: the step chooses
// nothing and raises nothing, and the key stays.
TEST_F(LookupGrid, AScrollHandlerThatClosesTheListEndsTheStepQuietly) {
  grid->SetKeyValue(Variant(2));
  grid->SetFocus();
  h.ProcessEvents();
  list.ds.AfterScroll = [](db::TDataSet* D) { D->Close(); };
  EXPECT_NO_THROW(h.Key(grid, ui::VK_DOWN));
  h.ProcessEvents();
  list.ds.AfterScroll = nullptr;
  EXPECT_FALSE(list.ds.Active());
  EXPECT_EQ(KeyOf(grid), 2);
  list.ds.Open();
}

// The cell editor's open lookup list: Down chooses the next item, and the
// item's text handler that frees the data grid takes the list with it.
TEST_F(LookupGrid, DownInTheCellsOpenListWhoseTextHandlerFreesTheDataGrid) {
  grid->SetListSource(nullptr);
  ext::TExtMemoryData orders{nullptr};
  db::TDataSource src{nullptr};
  orders.FieldDefs().Add(u"FID", db::ftInteger);
  for (db::TFieldDef* d : orders.FieldDefList()) d->CreateField(&orders);
  gridtest::AddLookupField(orders, u"FRUIT", 20, list.ds, u"FID", u"ID", u"NAME");
  src.SetDataSet(&orders);
  orders.Open();
  for (int i = 1; i <= 3; ++i) orders.AppendRecord({Variant(i)});
  orders.First();
  auto* g = new TDBGridEx(form);
  g->SetParent(form);
  g->SetBounds(0, 0, 300, 200);
  for (const char16_t* n : {u"FID", u"FRUIT"}) g->Columns()->Add()->SetFieldName(n);
  g->SetDataSource(&src);
  g->SetFocus();
  g->SetSelectedIndex(1);
  g->SetEditorMode(true);
  h.ProcessEvents();
  auto* edit = dynamic_cast<TDBGridInplaceEdit*>(g->InplaceEditor());
  ASSERT_NE(edit, nullptr);
  h.Key(edit, ui::VK_DOWN, {ui::ssAlt});
  h.ProcessEvents();
  ASSERT_TRUE(edit->ListVisible());
  const ui::TLifeMark alive = g->LifeMark();
  int runs = 0;
  list.ds.FieldByName(u"NAME")->OnGetText = [&runs, g](db::TField* F, String& Text, bool) {
    Text = F->AsString();
    if (!runs++) ui::Free(g);
  };
  h.Key(edit, ui::VK_DOWN);
  h.ProcessEvents();
  list.ds.FieldByName(u"NAME")->OnGetText = nullptr;
  EXPECT_GE(runs, 1);
  EXPECT_FALSE(*alive);
  if (*alive) ui::Free(g);
  if (orders.State() != db::dsBrowse) orders.Cancel();
  // The first order's fruit is where it was or the one Down chose.
  orders.First();
  EXPECT_TRUE(orders.FieldByName(u"FID")->AsInteger() == 1 || orders.FieldByName(u"FID")->AsInteger() == 2);
  grid->SetListSource(&list.src);
  grid->SetKeyValue(Variant(4));
  EXPECT_EQ(grid->SelectedItem(), u"Name4");
}

// --- the drop-down ---------------------------------------------------------------------

struct DropDown : LookupGrid {
  TPopupDataGridEx* popup = nullptr;
  int userChanges = 0;
  std::vector<bool> closes;

  void SetUp() override {
    LookupGrid::SetUp();
    popup = new TPopupDataGridEx(form);
    popup->SetListSource(&list.src);
    popup->SetKeyField(u"ID");
    popup->SetListField(u"NAME");
    popup->SetBounds(20, 20, 180, 120);
    popup->OnUserKeyValueChange = [this](ui::TObject*) { ++userChanges; };
    popup->OnMouseCloseUp = [this](ui::TObject*, bool Accept) { closes.push_back(Accept); };
    popup->SetVisible(true);
    popup->HandleNeeded();
    h.ProcessEvents();
  }
  void TearDown() override {
    popup->SetListSource(nullptr);
    LookupGrid::TearDown();
  }
  ui::TPoint PopupRow(int Index) {
    const TRect r =
        popup->CellRangeRect(0, popup->TopDataOffset() + Index, 0, popup->TopDataOffset() + Index);
    return {r.Left + 5, (r.Top + r.Bottom) / 2};
  }
};

TEST_F(DropDown, HoverMovesTheChoiceAndOnlyTheUserFiresTheChangeEvent) {
  popup->SetKeyValue(Variant(2));
  EXPECT_EQ(userChanges, 0);
  h.MouseMove(popup, PopupRow(3));
  EXPECT_EQ(KeyOf(popup), 4);
  EXPECT_EQ(userChanges, 1);
  h.MouseMove(popup, PopupRow(1));
  EXPECT_EQ(KeyOf(popup), 2);
  EXPECT_EQ(userChanges, 2);
  std::uint16_t down = ui::VK_DOWN;
  popup->KeyDown(down, {});
  EXPECT_EQ(KeyOf(popup), 3);
  EXPECT_EQ(userChanges, 3);
  popup->SetKeyValue(Variant(7));
  EXPECT_EQ(userChanges, 3);
  EXPECT_TRUE(closes.empty());
  EXPECT_FALSE(popup->CanFocus());
}

TEST_F(DropDown, ReleaseOnARowAcceptsAndOutsideCancels) {
  h.Click(popup, PopupRow(2));
  ASSERT_EQ(closes.size(), 1u);
  EXPECT_TRUE(closes[0]);
  EXPECT_EQ(KeyOf(popup), 3);
  h.MouseDown(popup, PopupRow(1));
  h.MouseUp(popup, ui::TPoint{popup->Width() + 30, 5});
  ASSERT_EQ(closes.size(), 2u);
  EXPECT_FALSE(closes[1]);
}

// A drag in the list that loses the mouse (cancel mode, the list hidden,
// another control taking the mouse while the list scrolls on its timer)
// ends where it stands: the key stays the one dragged to, nothing is
// chosen or closed, and the timer stops.
TEST_F(DropDown, ADragThatLosesTheMouseEndsWithoutChoosing) {
  enum Loss { kCancelMode, kHide, kOtherTakesMouse };
  const char* const names[] = {"cancel mode", "hidden", "another control takes the mouse"};
  for (const Loss loss : {kCancelMode, kHide, kOtherTakesMouse}) {
    SCOPED_TRACE(names[loss]);
    closes.clear();
    popup->SetKeyValue(Variant(2));
    h.MouseDown(popup, PopupRow(2));
    h.MouseMove(popup, PopupRow(3), {ui::ssLeft});
    ASSERT_EQ(KeyOf(popup), 4);
    if (loss == kCancelMode) popup->Perform(ui::WM_CANCELMODE);
    if (loss == kHide) popup->SetVisible(false);
    if (loss == kOtherTakesMouse) {
      // Held below the list, the choice would go on scrolling.
      h.MouseMove(popup, {10, popup->ClientHeight() + 4}, {ui::ssLeft});
      ASSERT_NE(popup->TrackingTimerInterval(), 0u);
      form->SetMouseCapture(true);
      h.Advance(200);
      h.ProcessEvents();
    }
    const int kept = KeyOf(popup);
    EXPECT_EQ(popup->TrackingTimerInterval(), 0u);
    h.Advance(500);
    h.ProcessEvents();
    EXPECT_EQ(KeyOf(popup), kept);
    if (loss != kOtherTakesMouse) {
      EXPECT_EQ(kept, 4);
    }
    EXPECT_TRUE(closes.empty());
    form->SetMouseCapture(false);
    popup->SetVisible(true);
    h.ProcessEvents();
    h.MouseUp(popup, PopupRow(3));
    EXPECT_TRUE(closes.empty());
  }
}

// A press on a node's button in a memory table's tree folds or unfolds the
// node and chooses nothing; in the drop-down it does not close the list.
TEST_F(DropDown, ATreeButtonFoldsTheNodeAndNeitherChoosesNorCloses) {
  gridtest::TMemTableDataSet tree;
  gridtest::OpenSmallTree(tree, true);  // A(B, C), D; A unfolded
  db::TDataSource treeSource{nullptr};
  treeSource.SetDataSet(&tree);
  for (TDBLookupGridEx* g : {grid, static_cast<TDBLookupGridEx*>(popup)}) {
    SCOPED_TRACE(g == grid ? "list" : "drop-down");
    tree.expanded = {true, false, false, false};
    g->SetKeyField(u"");
    g->SetListSource(&treeSource);
    g->SetKeyField(u"Name");
    g->SetListField(u"Name");
    g->SetKeyValue(Variant(u"D"));
    h.ProcessEvents();
    const TRect a = g->CellBounds(g->IndicatorOffset(), g->TopDataOffset());
    const ui::TPoint button{a.Left + 5, (a.Top + a.Bottom) / 2};
    ASSERT_TRUE(g->TreeElementMouseDown(button.X, button.Y, true));
    h.Click(g, button);
    EXPECT_FALSE(tree.expanded[0]);
    EXPECT_EQ(g->KeyValue().AsString(), u"D");
    g->SetListSource(nullptr);
  }
  EXPECT_TRUE(closes.empty());
}

// With column sizing on, a column's line in the titles is dragged wider in
// the list and in the drop-down, which stays open and chooses nothing.
TEST_F(DropDown, ColumnSizingDragsATitleLineAndKeepsTheDropDownOpen) {
  for (TDBLookupGridEx* g : {grid, static_cast<TDBLookupGridEx*>(popup)}) {
    SCOPED_TRACE(g == grid ? "list" : "drop-down");
    g->SetListField(u"ID;NAME");
    g->SetShowTitles(true);
    g->SetOptions(g->Options() + dlgColumnResizeEx + dlgAutoSortMarkingEx);
    EXPECT_TRUE(g->TCustomDBGridEx::Options().Contains(dgColumnResize));
    EXPECT_TRUE(g->OptionsEx().Contains(dghAutoSortMarking));
    g->SetKeyValue(Variant(2));
    h.ProcessEvents();
    const TRect title = g->CellRangeRect(0, 0, 0, 0);
    const int width = g->Columns()->ColumnAt(0)->Width(), y = (title.Top + title.Bottom) / 2;
    h.MouseDown(g, ui::TPoint{title.Right, y});
    h.MouseMove(g, {title.Right + 20, y}, {ui::ssLeft});
    h.MouseUp(g, ui::TPoint{title.Right + 20, y});
    EXPECT_EQ(g->Columns()->ColumnAt(0)->Width(), width + 20);
    EXPECT_EQ(KeyOf(g), 2);
  }
  EXPECT_TRUE(closes.empty());
}

TEST_F(DropDown, SizeGripNoticeMovesTheGripAndRunsNoLayout) {
  ASSERT_EQ(popup->SizeGrip()->Position(), sgpBottomRight);
  h.ProcessEvents();
  const int runs = popup->LayoutRuns();
  popup->Perform(WM_SIZEGRIPCHANGEPOSITION, sgcpToTop, 0);
  h.ProcessEvents();
  EXPECT_EQ(popup->SizeGrip()->Position(), sgpTopRight);
  EXPECT_EQ(popup->LayoutRuns(), runs);
}

// The drop-down's border is its window's frame: one raised pixel with the
// 3D look, a plain line without; the cells and the mouse count from inside it.
TEST_F(DropDown, BorderIsTheWindowsFrameRoundTheCells) {
  popup->SetRowCount(4);
  h.ProcessEvents();
  const int height = popup->Height();
  ASSERT_TRUE(popup->Ctl3D());
  EXPECT_EQ(popup->BorderWidth(), 1);
  EXPECT_EQ(popup->NonClientMargins(), (ui::TPadding{1, 1, 1, 1}));
  EXPECT_EQ(popup->BorderSize(), popup->Height() - popup->ClientHeight());
  const TRect first = popup->CellRangeRect(0, popup->TopDataOffset(), 0, popup->TopDataOffset());
  EXPECT_EQ(first.Left, 0);
  const int w = popup->Width(), hgt = popup->Height();
  // Raised: dark at the right and bottom, light at the left and top.
  EXPECT_EQ(h.WindowPixelAt(popup, w - 1, hgt / 2), ui::ColorToRGB(ui::cl3DDkShadow));
  EXPECT_EQ(h.WindowPixelAt(popup, w / 2, hgt - 1), ui::ColorToRGB(ui::cl3DDkShadow));
  EXPECT_EQ(h.WindowPixelAt(popup, 0, hgt / 2), ui::ColorToRGB(ui::cl3DLight));
  EXPECT_EQ(h.WindowPixelAt(popup, w / 2, 0), ui::ColorToRGB(ui::cl3DLight));
  EXPECT_FALSE(h.SaveScreenshot(popup, "lookup_popup_border").empty());
  // The first pixel row of a data row chooses that row.
  const TRect second = popup->CellRangeRect(0, popup->TopDataOffset() + 1, 0, popup->TopDataOffset() + 1);
  h.MouseMove(popup, ui::TPoint{second.Left + 5, second.Top});
  EXPECT_EQ(KeyOf(popup), 2);
  h.MouseMove(popup, ui::TPoint{second.Left + 5, second.Top - 2});
  EXPECT_EQ(KeyOf(popup), 1);

  // Without the 3D look: a one-pixel line of the window frame's colour.
  popup->SetCtl3D(false);
  h.ProcessEvents();
  EXPECT_EQ(popup->BorderWidth(), 0);
  EXPECT_EQ(popup->NonClientMargins(), (ui::TPadding{1, 1, 1, 1}));
  EXPECT_EQ(popup->RowCount(), 4);
  EXPECT_EQ(popup->Height(), height);
  for (ui::TPoint p : {ui::TPoint{0, 10}, ui::TPoint{10, 0}, ui::TPoint{popup->Width() - 1, 10},
                       ui::TPoint{10, popup->Height() - 1}})
    EXPECT_EQ(h.WindowPixelAt(popup, p.X, p.Y), ui::ColorToRGB(ui::clWindowFrame)) << p.X << "," << p.Y;
  EXPECT_FALSE(h.SaveScreenshot(popup, "lookup_popup_line").empty());
}

TEST_F(DropDown, PictureOfAnOpenList) {
  popup->SpecRow()->SetCellsText(u"(none)");
  popup->SpecRow()->SetValue(Variant(0));
  popup->SpecRow()->SetVisible(true);
  popup->SetShowTitles(true);
  popup->SetRowCount(6);
  popup->SetKeyValue(Variant(3));
  popup->Invalidate();
  h.ProcessEvents();
  h.SaveScreenshot(popup, "lookup_popup_open");
  const QImage img = popup->Widget()->grab().toImage();
  const std::uint32_t bgr = ui::ColorToRGB(ui::clHighlight);
  const QRgb highlight = qRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
  auto rowColour = [&](int GridRow) {
    const TRect r = popup->CellRangeRect(0, GridRow, 0, GridRow);
    return img.pixel(r.Right - 3, r.Top + 2);
  };
  const int top = popup->TopDataOffset();
  ASSERT_TRUE(popup->KeyRowVisible());
  EXPECT_EQ(rowColour(popup->Row()), highlight);
  EXPECT_NE(rowColour(top - 1), highlight);  // the special row, not chosen
  popup->SetKeyValue(Variant(0));
  popup->Invalidate();
  h.ProcessEvents();
  const QImage chosen = popup->Widget()->grab().toImage();
  const TRect specialRowCell = popup->CellRangeRect(0, top - 1, 0, top - 1);
  EXPECT_EQ(chosen.pixel(specialRowCell.Right - 3, specialRowCell.Top + 3), highlight);
  h.SaveScreenshot(popup, "lookup_popup_special_row");
}

}  // namespace
