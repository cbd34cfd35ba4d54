// Clipboard copy, paste and delete of a grid: the five formats a copy
// offers and their endings, which format a paste prefers, a paste of text
// from another program at the current cell, and deleting every record.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <algorithm>
#include <functional>
#include <map>

#include "grid/core/selection/bookmark_list_ex.h"
#include "grid/core/selection/db_grid_ex_selection.h"
#include "grid/transfer/db_grid_ex_export_as_text.h"
#include "grid/transfer/db_grid_ex_imp_exp.h"
#include "grid/core/grid_data_link_ex.h"
#include "platform/classes/scoped_change.h"
#include "platform/runtime/codepage.h"
#include "platform/ui/core/clipboard.h"
#include "platform/ui/core/dialogs.h"
#include "platform/runtime/convert.h"
#include "platform/ui/core/keys.h"
#include "tests/grid/transfer/transfer_fixture.h"
#include "tests/grid/core/lookup_field.h"
#include "tests/grid/core/mem_table_data_set.h"
#include "grid/core/grouping/db_grid_ex_data_groups_ex.h"
#include "grid/core/grouping/grid_group_data_tree_ex.h"

namespace {

using namespace grid;
using rtl::Variant;
using transfertest::TransferGrid;

struct ClipboardTest : TransferGrid {
  void SetUp() override {
    TransferGrid::SetUp();
    InitDBGridExImpExp();
  }
  static std::string Held(unsigned Format) {
    std::vector<std::uint8_t> b = ui::Clipboard()->GetBuffer(Format);
    return std::string(b.begin(), b.end());
  }
};

TEST_F(ClipboardTest, CopyOffersFiveFormatsWithTheirEndings) {
  FiveByFour();
  ui::Clipboard()->Clear();
  CopyGridSelection(grid, true);
  ui::TClipboard* cb = ui::Clipboard();
  for (unsigned f : {ui::CF_TEXT, ui::CF_UNICODETEXT, ClipboardFormatCsv(), ClipboardFormatRichText(),
                     ClipboardFormatVCLDBIF()})
    EXPECT_TRUE(cb->HasFormat(f)) << f;
  const std::string csv = Held(ClipboardFormatCsv());
  EXPECT_EQ(csv.substr(0, 10), "\"A\";\"B\";\"C");
  EXPECT_EQ(csv.substr(csv.size() - 7), std::string("\"r5c4\"") + '\0');
  const std::string rtf = Held(ClipboardFormatRichText());
  EXPECT_EQ(rtf.substr(rtf.size() - 2), std::string("}") + '\0');
  const std::string typed = Held(ClipboardFormatVCLDBIF());
  EXPECT_EQ(typed.substr(0, 7), "VCLDBIF");
  EXPECT_EQ(typed.back(), '\0');
  EXPECT_NE(typed[typed.size() - 2], '\0') << "no terminator after the end tag";
  EXPECT_EQ(cb->AsText().substr(0, 6), u"A\tB\tC\t");
}

// Each line is one record, whatever ends it: other Linux programs put text
// with LF (or lone CR) line ends on the clipboard.
TEST_F(ClipboardTest, PasteOfTextFillsFromTheCurrentCell) {
  for (const char* end : {"\r\n", "\n", "\r"}) {
    FiveByFour();
    QApplication::clipboard()->setText(QStringLiteral("p\tq\tr%1s\tt\tu%1").arg(QLatin1String(end)));
    ds->Next();
    grid->SetSelectedIndex(1);
    PasteGridSelection(grid, false);
    const auto rows = TableRows();
    EXPECT_EQ(rows[1], (std::vector<ui::String>{u"r2c1", u"p", u"q", u"r"})) << end[1];
    EXPECT_EQ(rows[2], (std::vector<ui::String>{u"r3c1", u"s", u"t", u"u"})) << end[1];
    EXPECT_EQ(rows[3][1], u"r4c2") << end[1];
    EXPECT_EQ(rows.size(), 5u) << end[1];
  }
}

TEST_F(ClipboardTest, PastePrefersTheTypedFormat) {
  Build({{u"I", db::ftInteger}, {u"S", db::ftString, 10}}, {{Variant(1), Variant(u"a")}});
  CopyGridSelection(grid, true);  // typed: 1, "a"; text the same
  ui::Clipboard()->Open();
  ui::Clipboard()->SetAsText(u"I\tS\r\n9\tz");
  const std::string typed = "VCLDBIF" + std::string("\1\2\0\0\0\1\0\1\0\3\7\0\0\0\2\0", 16);
  ui::Clipboard()->SetBuffer(ClipboardFormatVCLDBIF(), typed.data(), typed.size());
  ui::Clipboard()->Close();
  grid->SetSelectedIndex(0);
  PasteGridSelection(grid, false);
  EXPECT_EQ(TableRows(), (std::vector<std::vector<ui::String>>{{u"7", u""}}));
}

// A copy of the current cell of an empty table holds no record, so its
// paste into another table changes no cell there.
TEST_F(ClipboardTest, ACurrentCellCopyOfAnEmptyTablePastesNothing) {
  Build({{u"S", db::ftString, 10}}, {});
  ui::Clipboard()->Clear();
  CopyGridSelection(grid, false);
  EXPECT_EQ(ui::Clipboard()->AsText(), u"");
  FiveByFour();
  ds->Next();
  grid->SetSelectedIndex(1);
  PasteGridSelection(grid, false);
  EXPECT_EQ(ds->RecNo(), 2);
  EXPECT_EQ(ds->State(), db::dsBrowse);
  const auto rows = TableRows();
  ASSERT_EQ(rows.size(), 5u);
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(rows[r][c], u"r" + rtl::IntToStr(r + 1) + u"c" + rtl::IntToStr(c + 1));
}

TEST_F(ClipboardTest, DeleteOfTheWholeGridDeletesEveryRecordWithoutAsking) {
  FiveByFour();
  grid->SetOptions(grid->Options() + dgConfirmDelete);
  DeleteGridSelection(grid, true);
  EXPECT_TRUE(ds->IsEmpty());
  DeleteGridSelection(grid, false);  // nothing selected: nothing happens
}

// A handler that rebuilds the grid's columns while a column or rectangle
// delete walks the records must not leave the walk holding the columns it
// freed: the cells of the columns still there are cleared, nothing else is
// touched, and the grid ends on the record it started on.
TEST_F(ClipboardTest, ColumnsRebuiltByAHandlerDuringADeleteAreNotReadFreed) {
  enum TWhere { BeforePost, FieldChange };
  const struct {
    const char* Name;
    TWhere Where;
    bool Rectangle;
  } cases[] = {
      {"columns, rebuilt before a post", BeforePost, false},
      {"columns, rebuilt on a field change", FieldChange, false},
      {"rectangle, rebuilt before a post", BeforePost, true},
      {"rectangle, rebuilt on a field change", FieldChange, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    FiveByFour();
    auto build = [&] {
      grid->Columns()->Clear();
      for (const char16_t* name : {u"A", u"B", u"C", u"D"}) grid->Columns()->Add()->SetFieldName(name);
    };
    build();
    grid->SetOptions(grid->Options() - dgConfirmDelete + dgMultiSelect);
    ds->Next();
    int rebuilds = 0;
    auto rebuild = [&] {
      if (rebuilds++ == 0) build();
    };
    if (c.Rectangle) {
      ds->First();
      grid->Selection()->Rect()->Select(1, ds->GetBookmark(), false);
      ds->Last();
      grid->Selection()->Rect()->Select(2, ds->GetBookmark(), true);
      ds->First();
      ds->Next();
      ASSERT_EQ(grid->Selection()->SelectionType(), gstRectangle);
    } else {
      grid->Selection()->Columns()->Select(Column(1), false);
      grid->Selection()->Columns()->Select(Column(2), true);
      ASSERT_EQ(grid->Selection()->SelectionType(), gstColumns);
    }
    if (c.Where == BeforePost)
      ds->BeforePost = [&](db::TDataSet*) { rebuild(); };
    else
      ds->FieldByName(u"B")->OnChange = [&](db::TField*) { rebuild(); };
    DeleteGridSelection(grid, false);
    ds->BeforePost = nullptr;
    ds->FieldByName(u"B")->OnChange = nullptr;
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(ds->State(), db::dsBrowse);
    EXPECT_EQ(ds->FieldByName(u"A")->AsString(), u"r2c1");
    EXPECT_EQ(grid->Columns()->Count(), 4);
    // The first record lost at least B; A and D of every record stay.
    const auto rows = TableRows();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0][1], u"");
    for (int r = 0; r < 5; ++r) {
      EXPECT_EQ(rows[r][0], u"r" + rtl::IntToStr(r + 1) + u"c1");
      EXPECT_EQ(rows[r][3], u"r" + rtl::IntToStr(r + 1) + u"c4");
    }
    grid->Selection()->Clear();
  }
}

// The user selects columns B and D with clicks on their titles, the
// program then moves, frees or rebuilds the columns; Ctrl+Delete clears the
// cells of B and D wherever they now stand, and of no column the user did
// not select (a new column may take a freed one's place in memory).
TEST_F(ClipboardTest, CtrlDeleteClearsOnlyTheColumnsTheUserSelected) {
  const struct {
    const char* Name;
    std::function<void()> Change;
    const char* Cleared;  // the fields whose cells go; nullptr: nothing is left selected
  } cases[] = {
      {"B moved to the end", [&] { Column(1)->SetIndex(3); }, "BD"},
      {"C moved before B", [&] { Column(2)->SetIndex(0); }, "BD"},
      {"B freed", [&] { delete Column(1); }, "D"},
      {"B freed and a column added",
       [&] {
         delete Column(1);
         grid->Columns()->Add()->SetFieldName(u"A");
       },
       "D"},
      {"B freed and a column added in one update of the columns",
       [&] {
         ui::TUpdateLock update(grid->Columns());
         delete Column(1);
         grid->Columns()->Add()->SetFieldName(u"A");
       },
       "D"},
      {"the columns rebuilt",
       [&] {
         grid->Columns()->Clear();
         for (const char16_t* name : {u"D", u"C", u"B", u"A"}) grid->Columns()->Add()->SetFieldName(name);
       },
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    FiveByFour();
    grid->Columns()->Clear();
    for (const char16_t* name : {u"A", u"B", u"C", u"D"}) grid->Columns()->Add()->SetFieldName(name);
    grid->SetOptions(grid->Options() - dgConfirmDelete + dgMultiSelect);
    grid->SetEditActions(grid->EditActions() + geaDeleteEx);
    h.Show(form);
    grid->SetFocus();
    auto selectEdge = [&](int DataCol) {
      const ui::TRect title = grid->CellRect(grid->DataColToGridCol(DataCol), 0);
      return ui::TPoint{(title.Left + title.Right) / 2, title.Bottom - 2};
    };
    h.Click(grid, selectEdge(1));
    h.Click(grid, selectEdge(3), ui::mbLeft, {ui::ssCtrl});
    ASSERT_EQ(grid->Selection()->SelectionType(), gstColumns);
    ASSERT_EQ(grid->Selection()->Columns()->Count(), 2);
    c.Change();
    h.ProcessEvents();
    const auto before = TableRows();
    if (!c.Cleared) {
      for (int col = 0; col < grid->Columns()->Count(); ++col)
        EXPECT_FALSE(grid->Selection()->DataCellSelected(col, ds->GetBookmark())) << col;
      continue;
    }
    h.Key(grid, ui::VK_DELETE, {ui::ssCtrl});
    h.ProcessEvents();
    const auto rows = TableRows();
    ASSERT_EQ(rows.size(), 5u);
    const std::string cleared = c.Cleared;
    for (int r = 0; r < 5; ++r)
      for (int f = 0; f < 4; ++f)
        EXPECT_EQ(rows[r][f],
                  cleared.find(static_cast<char>('A' + f)) != std::string::npos ? u"" : before[r][f])
            << "record " << r + 1 << ", field " << static_cast<char>('A' + f);
  }
}

// The question names what is about to go; Cancel leaves every record, a
// column delete asks nothing.
TEST_F(ClipboardTest, DeleteAsksAboutWhatGoesAndCancelKeepsIt) {
  const struct {
    const char* Name;
    std::function<void()> Select;
    const char16_t* Question;  // nullptr: none
  } cases[] = {
      {"one record", [&] { grid->Bookmarks()->SetCurrentRowSelected(true); }, u"Delete record?"},
      {"two records",
       [&] {
         grid->Bookmarks()->SetCurrentRowSelected(true);
         ds->Next();
         grid->Bookmarks()->SetCurrentRowSelected(true);
       },
       u"Delete all selected records?"},
      {"rectangle",
       [&] {
         const db::TBookmark first = ds->GetBookmark();
         ds->Next();
         grid->Selection()->Rect()->Select(0, first, false);
         grid->Selection()->Rect()->Select(1, ds->GetBookmark(), true);
       },
       u"Clear selected cells?"},
      {"columns", [&] { grid->Selection()->Columns()->Select(Column(1), false); }, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    FiveByFour();
    grid->SetOptions(grid->Options() + dgMultiSelect + dgConfirmDelete);
    c.Select();
    const auto before = TableRows();
    h.TakeMessageBoxes();
    if (c.Question) {
      h.AnswerMessageBox(ui::mrCancel);
      DeleteGridSelection(grid, false);
      const auto boxes = h.TakeMessageBoxes();
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].Text, c.Question);
      EXPECT_EQ(TableRows(), before);
      h.AnswerMessageBox(ui::mrOk);
    }
    DeleteGridSelection(grid, false);
    EXPECT_TRUE(h.TakeMessageBoxes().size() == (c.Question ? 1u : 0u));
    EXPECT_NE(TableRows(), before);
  }
}

// Clearing a rectangle empties its cells and keeps its records: a lookup
// cell through the key it shows, a read-only column not at all.
TEST_F(ClipboardTest, ARectangleClearsLookupKeysAndLeavesReadOnlyColumns) {
  ext::TExtMemoryData fruits(nullptr);
  fruits.FieldDefs().Add(u"ID", db::ftInteger);
  fruits.FieldDefs().Add(u"NAME", db::ftString, 10);
  fruits.Open();
  fruits.AppendRecord({Variant(1), Variant(u"apple")});
  fruits.AppendRecord({Variant(2), Variant(u"pear")});
  grid->SetDataSource(nullptr);
  src.SetDataSet(nullptr);
  ds = std::make_unique<ext::TExtMemoryData>(nullptr);
  ds->FieldDefs().Add(u"NOTE", db::ftString, 10);
  ds->FieldDefs().Add(u"FIXED", db::ftString, 10);
  ds->FieldDefs().Add(u"ITEM", db::ftInteger);
  for (db::TFieldDef* d : ds->FieldDefList()) d->CreateField(ds.get());
  gridtest::AddLookupField(*ds, u"FRUIT", 10, fruits, u"ITEM", u"ID", u"NAME");
  ds->Open();
  for (int i = 1; i <= 3; ++i)
    ds->AppendRecord({Variant(u"n" + rtl::IntToStr(i)), Variant(u"f"), Variant(2)});
  ds->First();
  src.SetDataSet(ds.get());
  grid->SetDataSource(&src);
  grid->SetOptions(grid->Options() + dgMultiSelect - dgConfirmDelete);
  grid->Columns()->ColumnAt(1)->SetReadOnly(true);
  ASSERT_EQ(grid->Columns()->ColumnAt(3)->FieldName(), u"FRUIT");
  const db::TBookmark first = ds->GetBookmark();
  ds->Next();
  grid->Selection()->Rect()->Select(0, first, false);
  grid->Selection()->Rect()->Select(3, ds->GetBookmark(), true);
  DeleteGridSelection(grid, false);
  EXPECT_EQ(TableRows(), (std::vector<std::vector<ui::String>>{
                             {u"", u"f", u"", u""}, {u"", u"f", u"", u""}, {u"n3", u"f", u"2", u"pear"}}));
}

// A field handler that deletes a column while a delete clears cells: the
// freed column's cells are left, the others are cleared.
TEST_F(ClipboardTest, AFieldHandlerThatDeletesAColumnDuringAClearLeavesItsCells) {
  for (const bool byColumns : {false, true}) {
    SCOPED_TRACE(byColumns ? "columns" : "rectangle");
    FiveByFour();
    grid->SetOptions(grid->Options() + dgMultiSelect - dgConfirmDelete);
    if (byColumns) {
      grid->Selection()->Columns()->Select(Column(0), false);
      grid->Selection()->Columns()->SelectShift(Column(3));
    } else {
      const db::TBookmark first = ds->GetBookmark();
      ds->Next();
      grid->Selection()->Rect()->Select(0, first, false);
      grid->Selection()->Rect()->Select(3, ds->GetBookmark(), true);
    }
    bool done = false;
    ds->Fields(0)->OnChange = [&](db::TField*) {
      if (done) return;
      done = true;
      grid->Columns()->Delete(2);
    };
    DeleteGridSelection(grid, false);
    ds->Fields(0)->OnChange = nullptr;
    ASSERT_TRUE(done);
    const auto rows = TableRows();
    EXPECT_EQ(rows[0], (std::vector<ui::String>{u"", u"", u"r1c3", u""}));
    EXPECT_EQ(rows[1], (std::vector<ui::String>{u"", u"", u"r2c3", u""}));
    EXPECT_EQ(rows[2], byColumns ? (std::vector<ui::String>{u"", u"", u"r3c3", u""})
                                 : (std::vector<ui::String>{u"r3c1", u"r3c2", u"r3c3", u"r3c4"}));
  }
}

// Other programs read the copy's text as UTF-8 with LF line ends, and what
// they paste back in that form fills the same cells; the grid's own readers
// still get the text as the grid wrote it.
TEST_F(ClipboardTest, TextForOtherProgramsHasLinuxLineEndsAndPastesBack) {
  const std::vector<std::vector<Variant>> cells = {{Variant(rtl::U("第1轴")), Variant(rtl::U("😀"))},
                                                   {Variant(u"a b"), Variant(u" x ")}};
  Build({{u"A", db::ftWideString, 10}, {u"B", db::ftWideString, 10}}, cells);
  const auto copied = TableRows();
  CopyGridSelection(grid, true);
  const QByteArray plain = QApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain"));
  EXPECT_EQ(plain, QByteArray("A\tB\n第1轴\t😀\na b\t x "));
  EXPECT_EQ(ui::Clipboard()->AsText(), rtl::U("A\tB\r\n第1轴\t😀\r\na b\t x "));

  Build({{u"A", db::ftWideString, 10}, {u"B", db::ftWideString, 10}},
        {{Variant(u"1"), Variant(u"1")}, {Variant(u"2"), Variant(u"2")}, {Variant(u"3"), Variant(u"3")}});
  auto* other = new QMimeData;
  other->setData(QStringLiteral("text/plain"), plain);
  QApplication::clipboard()->setMimeData(other);
  grid->SetSelectedIndex(0);
  PasteGridSelection(grid, false);
  const auto rows = TableRows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (std::vector<ui::String>{u"A", u"B"}));
  EXPECT_EQ(rows[1], copied[0]);
  EXPECT_EQ(rows[2], copied[1]);
}

// Other programs read the copy's CSV as text/csv: UTF-8 with LF line ends,
// from the cells' own text, characters beyond the system code page included;
// the registered format keeps its bytes in that page.
TEST_F(ClipboardTest, CsvForOtherProgramsIsTheCellsTextInUtf8) {
  Build({{u"A", db::ftWideString, 10}, {u"B", db::ftString, 10}},
        {{Variant(rtl::U("第1轴")), Variant(u"x\"y")}, {Variant(rtl::U("😀")), Variant::Null()}});
  CopyGridSelection(grid, true);
  const QMimeData* d = QApplication::clipboard()->mimeData();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->data(QStringLiteral("text/csv")), QByteArray("\"A\";\"B\"\n\"第1轴\";\"x\"\"y\"\n\"😀\";\"\""));
  EXPECT_EQ(Held(ClipboardFormatCsv()),
            rtl::EncodeText(rtl::U("\"A\";\"B\"\r\n\"第1轴\";\"x\"\"y\"\r\n\"😀\";\"\""), rtl::CP_ACP) + '\0');
}

// A row selected before the table was emptied names none of the records
// added afterwards: deleting the selection removes none of them.
TEST_F(ClipboardTest, ARowSelectedBeforeEmptyingNamesNoNewRecord) {
  FiveByFour();
  grid->SetOptions(grid->Options() - dgConfirmDelete);
  ds->Next();
  grid->Bookmarks()->SetCurrentRowSelected(true);
  ds->EmptyTable();
  for (int r = 1; r <= 3; ++r) ds->AppendRecord({Variant(u"n" + rtl::IntToStr(r))});
  ds->First();
  ds->Next();
  try {
    DeleteGridSelection(grid, false);
  } catch (const rtl::Exception&) {
    // A selection of records that are gone may be refused; it removes nothing.
  }
  EXPECT_EQ(ds->FieldByName(u"A")->AsString(), u"n2");
  const auto rows = TableRows();
  ASSERT_EQ(rows.size(), 3u);
  for (int r = 0; r < 3; ++r) EXPECT_EQ(rows[r][0], u"n" + rtl::IntToStr(r + 1));
}

// A table closed and opened again while its controls are disabled numbers
// its records anew: rows picked or a rectangle dragged before name none of
// the records loaded afterwards. Disabling the controls alone keeps them.
TEST_F(ClipboardTest, ASelectionMadeBeforeAReopenNamesNoNewRecord) {
  const struct {
    const char* Name;
    bool Reopen;
    bool Rectangle;  // by Shift+Down, else rows picked with Ctrl+click
  } cases[] = {
      {"rows, reopened", true, false},
      {"rectangle, reopened", true, true},
      {"rows, only disabled", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    FiveByFour();
    grid->SetOptions(grid->Options() - dgConfirmDelete - dgRowSelect + dgMultiSelect);
    if (!c.Rectangle) grid->SetOptions(grid->Options() + dgRowSelect);
    grid->SetEditActions(TDBGridExEditActions{geaCopyEx, geaDeleteEx});
    h.Show(form);
    const int top = grid->TopDataOffset(), col = grid->DataColToGridCol(1);
    auto at = [&](int Place) {
      const ui::TRect r = grid->CellRangeRect(col, top + Place, col, top + Place);
      return ui::TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    };
    if (c.Rectangle) {
      h.Click(grid, at(1));
      h.Key(grid, ui::VK_DOWN, {ui::ssShift});
      h.Key(grid, ui::VK_DOWN, {ui::ssShift});
      ASSERT_EQ(grid->Selection()->SelectionType(), gstRectangle);
    } else {
      for (int place : {1, 3}) h.Click(grid, at(place), ui::mbLeft, {ui::ssCtrl});
      ASSERT_EQ(grid->Bookmarks()->Count(), 2);
    }
    ds->DisableControls();
    if (c.Reopen) {
      ds->Close();
      ds->Open();
      for (int r = 1; r <= 5; ++r)
        ds->AppendRecord({Variant(u"n" + rtl::IntToStr(r)), Variant(u"b"), Variant(u"c"), Variant(u"d")});
      ds->First();
    }
    ds->EnableControls();
    h.ProcessEvents();
    const ui::String current = ds->FieldByName(u"A")->AsString();
    if (!c.Reopen) {
      EXPECT_EQ(grid->Bookmarks()->Count(), 2);
      continue;
    }
    EXPECT_EQ(grid->Selection()->SelectionType(), gstNon);
    try {
      DeleteGridSelection(grid, false);
    } catch (const rtl::Exception&) {
      // No selection to delete may be refused; it removes nothing.
    }
    EXPECT_EQ(ds->FieldByName(u"A")->AsString(), current);
    const auto rows = TableRows();
    ASSERT_EQ(rows.size(), 5u);
    for (int r = 0; r < 5; ++r)
      EXPECT_EQ(rows[static_cast<std::size_t>(r)],
                (std::vector<ui::String>{u"n" + rtl::IntToStr(r + 1), u"b", u"c", u"d"}));
  }
}

// The walks of copy, export and clearing cells leave the grid showing the
// same records, with the same one current on the same row.
TEST_F(ClipboardTest, WalksKeepTheGridsWindowAndCurrentRow) {
  std::vector<std::vector<Variant>> rows;
  for (int r = 1; r <= 40; ++r) rows.push_back({Variant(r), Variant(u"s" + rtl::IntToStr(r))});
  Build({{u"N", db::ftInteger}, {u"S", db::ftString, 10}}, rows);
  h.Show(form);
  ds->First();
  ds->MoveBy(25);
  ds->MoveBy(-6);
  const int current = ds->FieldByName(u"N")->AsInteger();
  const int row = grid->DataLink()->ActiveRecord();
  ASSERT_NE(row, (grid->DataLink()->RecordCount() - 1) / 2) << "the current row must not be the middle one";

  const struct {
    const char* Name;
    std::function<void()> Walk;
  } walks[] = {
      {"copy of the whole grid", [&] { CopyGridSelection(grid, true); }},
      {"export of the whole grid", [&] { Export(ExportClassOf<TDBGridExExportAsText>); }},
      {"clearing a column",
       [&] {
         grid->SetOptions(grid->Options() + dgMultiSelect);
         grid->Selection()->Columns()->Select(Column(1), false);
         DeleteGridSelection(grid, false);
         grid->Selection()->Clear();
       }},
  };
  for (const auto& w : walks) {
    w.Walk();
    EXPECT_EQ(ds->FieldByName(u"N")->AsInteger(), current) << w.Name;
    EXPECT_EQ(grid->DataLink()->ActiveRecord(), row) << w.Name;
  }
  ds->First();
  ds->Next();
  EXPECT_TRUE(ds->FieldByName(u"S")->IsNull()) << "the column was cleared";
}

// Records picked with Ctrl+click and then hidden by a filter are left out of
// a copy and a delete, by the grid's own delete and by the selection's; they
// stay selected, and show again with the filter gone.
TEST_F(ClipboardTest, SelectedRecordsAFilterHidesAreLeftOutOfCopyAndDelete) {
  for (const bool selectionDelete : {false, true}) {
    SCOPED_TRACE(selectionDelete ? "selection delete" : "the grid's delete");
    std::vector<std::vector<Variant>> rows;
    for (int r = 1; r <= 9; ++r) rows.push_back({Variant(r)});
    Build({{u"N", db::ftInteger}}, rows);
    grid->SetOptions(grid->Options() - dgConfirmDelete + dgMultiSelect + dgRowSelect);
    grid->SetEditActions(selectionDelete ? TDBGridExEditActions{geaCopyEx, geaDeleteEx}
                                         : TDBGridExEditActions{geaCopyEx});
    grid->SetBounds(0, 0, 200, 400);
    h.Show(form);
    const int top = grid->TopDataOffset();
    for (int n : {2, 5, 8}) {
      const ui::TRect cell = grid->CellRangeRect(1, top + n - 1, 1, top + n - 1);
      h.Click(grid, ui::TPoint{(cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2}, ui::mbLeft,
              {ui::ssCtrl});
    }
    ASSERT_EQ(grid->Bookmarks()->Count(), 3);
    ASSERT_EQ(ds->FieldByName(u"N")->AsInteger(), 8);
    ds->SetOnFilterRecord(
        [](db::TDataSet* D, bool& Accept) { Accept = D->FieldByName(u"N")->AsInteger() != 8; });
    ds->SetFiltered(true);
    h.ProcessEvents();
    ASSERT_EQ(ds->FilteredRecordCount(), 8);
    const int current = ds->FieldByName(u"N")->AsInteger();

    ui::Clipboard()->Clear();
    h.Key(grid, 'C', {ui::ssCtrl});
    EXPECT_EQ(ui::Clipboard()->AsText(), u"N\r\n2\r\n5");
    EXPECT_EQ(ds->FieldByName(u"N")->AsInteger(), current);

    h.Key(grid, ui::VK_DELETE, {ui::ssCtrl});
    auto shown = [&] {
      std::vector<int> out;
      for (const auto& row : TableRows()) out.push_back(rtl::StrToInt(row[0]));
      return out;
    };
    EXPECT_EQ(shown(), (std::vector<int>{1, 3, 4, 6, 7, 9}));
    ds->SetFiltered(false);
    h.ProcessEvents();
    EXPECT_EQ(shown(), (std::vector<int>{1, 3, 4, 6, 7, 8, 9}));
  }
}

// A rectangle dragged with Shift+click acts on the records shown between its
// corners, whatever order their bookmarks have, and on no record at all when
// a filter has hidden a corner since: a walk from one corner that never meets
// the other would copy, clear or paste over records down to the last one.
TEST_F(ClipboardTest, RectangleActsOnlyBetweenItsShownCorners) {
  const struct {
    const char* Name;
    bool Descending;
    int Hidden;  // 0: none
    std::vector<int> Cleared;
    bool Emptied = false;  // and filled again after the rectangle was made
  } cases[] = {
      {"plain", false, 0, {2, 3, 4, 5, 6, 7, 8}},
      {"sorted against the bookmarks", true, 0, {2, 3, 4, 5, 6, 7, 8}},
      {"lower corner hidden", false, 8, {}},
      {"upper corner hidden", false, 2, {}},
      {"table emptied and refilled", false, 0, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::vector<Variant>> rows;
    for (int r = 1; r <= 9; ++r) rows.push_back({Variant(r), Variant(u"s" + rtl::IntToStr(r))});
    Build({{u"N", db::ftInteger}, {u"S", db::ftString, 10}}, rows);
    if (c.Descending) {
      ds->SortOnFields(u"N", false, true);
      ds->First();
    }
    grid->SetOptions(grid->Options() - dgConfirmDelete + dgMultiSelect);
    grid->SetEditActions(TDBGridExEditActions{geaCopyEx, geaPasteEx, geaDeleteEx});
    grid->SetBounds(0, 0, 300, 400);
    h.Show(form);
    const int top = grid->TopDataOffset();
    auto clickOn = [&](int N, ui::TShiftState Shift) {
      const int shown = c.Descending ? 9 - N : N - 1;
      const ui::TRect cell = grid->CellRangeRect(2, top + shown, 2, top + shown);
      h.Click(grid, ui::TPoint{(cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2}, ui::mbLeft,
              Shift);
    };
    clickOn(c.Descending ? 8 : 2, {});
    clickOn(c.Descending ? 2 : 8, {ui::ssShift});
    ASSERT_EQ(grid->Selection()->SelectionType(), gstRectangle);
    if (c.Emptied) {
      ds->EmptyTable();
      for (const auto& row : rows) ds->AppendRecord(row);
      ds->First();
      h.ProcessEvents();
    }
    if (c.Hidden) {
      const int hidden = c.Hidden;
      ds->SetOnFilterRecord(
          [hidden](db::TDataSet* D, bool& Accept) { Accept = D->FieldByName(u"N")->AsInteger() != hidden; });
      ds->SetFiltered(true);
      h.ProcessEvents();
    }
    auto texts = [&] {
      std::map<int, ui::String> out;
      for (const auto& row : TableRows()) out[rtl::StrToInt(row[0])] = row[1];
      return out;
    };
    const auto before = texts();

    ui::Clipboard()->Clear();
    h.Key(grid, 'C', {ui::ssCtrl});
    ui::String copied;
    for (int n : c.Cleared) copied += u"\r\ns" + rtl::IntToStr(n);
    if (c.Descending) {
      copied.clear();
      for (int n = 8; n >= 2; --n) copied += u"\r\ns" + rtl::IntToStr(n);
    }
    EXPECT_EQ(ui::Clipboard()->AsText(), c.Cleared.empty() ? u"S" : u"S" + copied);

    ui::Clipboard()->SetAsText(u"p\r\np\r\np\r\np\r\np\r\np\r\np");
    h.Key(grid, 'V', {ui::ssCtrl});
    auto after = texts();
    for (const auto& [n, text] : before) {
      const bool inside = std::find(c.Cleared.begin(), c.Cleared.end(), n) != c.Cleared.end();
      EXPECT_EQ(after[n], inside ? u"p" : text) << "pasted, record " << n;
    }

    h.Key(grid, ui::VK_DELETE, {ui::ssCtrl});
    after = texts();
    for (const auto& [n, text] : before) {
      const bool inside = std::find(c.Cleared.begin(), c.Cleared.end(), n) != c.Cleared.end();
      EXPECT_EQ(after[n], inside ? u"" : text) << "cleared, record " << n;
    }
    ds->SetFiltered(false);
    EXPECT_EQ(ds->RecordCount(), 9);
  }
}

// A table sorted against its bookmarks: a rectangle is painted on the rows
// between its corners as they are shown, and copy and clear act on exactly
// those records, also once a corner has left the link's window of buffers.
TEST_F(ClipboardTest, ASortedTablesRectangleIsPaintedOnTheRowsItActsOn) {
  // Record N has the sort key N*17 mod 41: the places scatter the records.
  std::vector<std::vector<Variant>> rows;
  for (int n = 1; n <= 40; ++n)
    rows.push_back({Variant(n), Variant(n * 17 % 41), Variant(u"s" + rtl::IntToStr(n))});
  std::vector<int> shown(40);  // the record shown at each place
  for (int n = 1; n <= 40; ++n) shown[static_cast<std::size_t>(n * 17 % 41 - 1)] = n;
  const struct {
    const char* Name;
    bool Drag;     // else a click and Shift+Down
    int From, To;  // places, from 0
  } cases[] = {
      {"dragged inside the window", true, 1, 4},
      {"a corner out of the window", false, 1, 21},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Build({{u"N", db::ftInteger}, {u"K", db::ftInteger}, {u"S", db::ftString, 10}}, rows);
    ds->SortOnFields(u"K", false, false);
    ds->First();
    grid->SetOptions(grid->Options() - dgConfirmDelete + dgMultiSelect);
    grid->SetEditActions(TDBGridExEditActions{geaCopyEx, geaDeleteEx});
    grid->SetBounds(0, 0, 300, 200);
    h.Show(form);
    const int top = grid->TopDataOffset(), colS = grid->DataColToGridCol(2), colN = grid->DataColToGridCol(0);
    auto cellAt = [&](int Place) {
      const ui::TRect r = grid->CellRangeRect(colS, top + Place, colS, top + Place);
      return ui::TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    };
    if (c.Drag) {
      h.MouseDown(grid, cellAt(c.From));
      for (int p = c.From + 1; p <= c.To; ++p) h.MouseMove(grid, cellAt(p), {ui::ssLeft});
      h.MouseUp(grid, cellAt(c.To));
    } else {
      h.Click(grid, cellAt(c.From));
      for (int p = c.From; p < c.To; ++p) h.Key(grid, ui::VK_DOWN, {ui::ssShift});
    }
    h.ProcessEvents();
    ASSERT_EQ(grid->Selection()->SelectionType(), gstRectangle);
    ASSERT_EQ(ds->FieldByName(u"N")->AsInteger(), shown[static_cast<std::size_t>(c.To)]);
    auto inside = [&](int Place) { return c.From <= Place && Place <= c.To; };

    // What is painted: the S cell of a row against the N cell beside it,
    // which no rectangle covers.
    const int firstPlace = ds->RecNo() - 1 - (grid->Row() - top);
    const QImage image = h.ShownImage(grid);
    auto colour = [&](int Col, int Row) {
      const ui::TRect r = grid->CellRangeRect(Col, Row, Col, Row);
      std::map<QRgb, int> seen;
      for (int y = r.Top + 2; y < r.Bottom - 2; ++y)
        for (int x = r.Left + 2; x < r.Right - 2; ++x) ++seen[image.pixel(x, y)];
      return std::max_element(seen.begin(), seen.end(), [](auto& A, auto& B) { return A.second < B.second; })
          ->first;
    };
    ASSERT_GT(grid->VisibleDataRowCount(), 4);
    if (!c.Drag) {
      ASSERT_GT(firstPlace, c.From) << "the anchor is out of the window";
    }
    for (int row = 0; row < grid->VisibleDataRowCount(); ++row) {
      const int place = firstPlace + row;
      EXPECT_EQ(colour(colS, top + row) != colour(colN, top + row), inside(place))
          << "place " << place << ", record " << shown[static_cast<std::size_t>(place)];
    }

    ui::Clipboard()->Clear();
    h.Key(grid, 'C', {ui::ssCtrl});
    ui::String copied = u"S";
    for (int p = c.From; p <= c.To; ++p)
      copied += u"\r\ns" + rtl::IntToStr(shown[static_cast<std::size_t>(p)]);
    EXPECT_EQ(ui::Clipboard()->AsText(), copied);

    h.Key(grid, ui::VK_DELETE, {ui::ssCtrl});
    EXPECT_EQ(ds->FieldByName(u"N")->AsInteger(), shown[static_cast<std::size_t>(c.To)]) << "current record";
    const auto table = TableRows();
    ASSERT_EQ(table.size(), 40u);
    for (int p = 0; p < 40; ++p) {
      const int n = shown[static_cast<std::size_t>(p)];
      EXPECT_EQ(table[static_cast<std::size_t>(p)][0], rtl::IntToStr(n)) << "place " << p;
      EXPECT_EQ(table[static_cast<std::size_t>(p)][2], inside(p) ? u"" : u"s" + rtl::IntToStr(n))
          << "place " << p;
    }
  }
}

// Over a grouped memory table the rows of a rectangle are the rows the grid
// shows, not the records between its corners in the dataset's order: clearing
// it leaves alone a record of another group that lies between them there.
struct ClipboardGrouped : gridtest::ShownGrid {
  gridtest::TMemTableDataSet ds;
  db::TDataSource src{nullptr};
  void Prepare() override {
    InitDBGridExImpExp();
    form->SetBounds(0, 0, 420, 320);
    grid->SetBounds(0, 0, 400, 300);
    ds.FieldDefs().Add(u"City", db::ftString, 10);
    ds.FieldDefs().Add(u"N", db::ftInteger);
    ds.FieldDefs().Add(u"S", db::ftString, 10);
    ds.Open();
    src.SetDataSet(&ds);
    grid->SetDataSource(&src);
  }
};

TEST_F(ClipboardGrouped, ARectangleClearsTheRowsItSpans) {
  int n = 0;
  for (const char16_t* city : {u"B", u"A", u"A", u"B"}) {
    ++n;
    ds.AppendRecord({Variant(city), Variant(n), Variant(u"s" + rtl::IntToStr(n))});
  }
  ds.First();
  grid->SetOptions(grid->Options() - dgConfirmDelete + dgMultiSelect);
  grid->SetEditActions(TDBGridExEditActions{geaCopyEx, geaDeleteEx});
  auto* level = static_cast<TDBGridExDataGroupLevelEx*>(grid->DataGrouping()->GroupLevels()->Add());
  level->SetColumn(grid->Columns()->ColumnAt(0));
  grid->DataGrouping()->SetActive(true);
  grid->DataGrouping()->GroupDataTree()->ExpandLevel(1);
  h.ProcessEvents();
  // A, its records N=2 and N=3, B, its records N=1 and N=4.
  const int top = grid->TopDataOffset(), col = grid->DataColToGridCol(2);
  auto at = [&](int DataRow) {
    const ui::TRect r = grid->CellRangeRect(col, top + DataRow, col, top + DataRow);
    return ui::TPoint{r.Left + 4, (r.Top + r.Bottom) / 2};
  };
  h.Click(grid, at(2));
  h.Click(grid, at(4), ui::mbLeft, {ui::ssShift});
  ASSERT_EQ(grid->Selection()->SelectionType(), gstRectangle);

  ui::Clipboard()->Clear();
  h.Key(grid, 'C', {ui::ssCtrl});
  EXPECT_EQ(ui::Clipboard()->AsText(), u"S\r\ns3\r\ns1");
  h.Key(grid, ui::VK_DELETE, {ui::ssCtrl});
  std::vector<ui::String> texts;
  ds.First();
  while (!ds.Eof()) {
    texts.push_back(ds.FieldByName(u"S")->AsString());
    ds.Next();
  }
  EXPECT_EQ(texts, (std::vector<ui::String>{u"", u"s2", u"", u"s4"}));
}

// A line refused half way by the error question leaves the record it was
// writing as it was when answered No; Yes keeps the cells taken. A text
// longer than the string field, or with a character its page lacks, is
// refused the same way instead of being stored cut.
TEST_F(ClipboardTest, APasteRefusedHalfWayLeavesNoHalfRecord) {
  using Rows = std::vector<std::vector<ui::String>>;
  struct Case {
    const char* name;
    const char16_t* text;
    int answer;
    Rows stored;
    std::size_t asked;
  };
  const Rows before = {{u"1", u"10", u"s1"}, {u"2", u"20", u"s2"}, {u"3", u"30", u"s3"}};
  const Case cases[] = {
      {"refused number, No", u"5\tx\r\n6\t7\r\n", ui::IDNO, before, 1},
      {"refused number, Yes",
       u"5\tx\r\n6\t7\r\n",
       ui::IDYES,
       {{u"5", u"10", u"s1"}, {u"6", u"7", u"s2"}, {u"3", u"30", u"s3"}},
       1},
      {"second line refused, No",
       u"5\t6\r\n7\tx\r\n",
       ui::IDNO,
       {{u"5", u"6", u"s1"}, {u"2", u"20", u"s2"}, {u"3", u"30", u"s3"}},
       1},
      {"text too long, No", u"5\t6\t0123456789X", ui::IDNO, before, 1},
      {"text too long, Yes", u"5\t6\t0123456789X", ui::IDYES, {{u"5", u"6", u"s1"}, before[1], before[2]}, 1},
      {"too many bytes, No", u"5\t6\t中文中文中文", ui::IDNO, before, 1},
      {"character the page lacks, Yes",
       u"5\t6\ta\U0001F600b",
       ui::IDYES,
       {{u"5", u"6", u"s1"}, before[1], before[2]},
       1},
      {"exactly the field's bytes",
       u"5\t6\t中文中文中",
       ui::IDNO,
       {{u"5", u"6", u"中文中文中"}, before[1], before[2]},
       0},
  };
  std::size_t asked = 0;
  int answer = ui::IDNO;
  ui::SetMessageBoxHook([&](const ui::TMessageBoxRequest&) {
    ++asked;
    return answer;
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build({{u"A", db::ftInteger}, {u"B", db::ftInteger}, {u"S", db::ftString, 10}},
          {{Variant(1), Variant(10), Variant(u"s1")},
           {Variant(2), Variant(20), Variant(u"s2")},
           {Variant(3), Variant(30), Variant(u"s3")}});
    grid->SetEditActions(TDBGridExEditActions{geaPasteEx});
    grid->SetSelectedIndex(0);
    h.Show(form);
    grid->SetFocus();
    h.ProcessEvents();
    asked = 0;
    answer = c.answer;
    ui::Clipboard()->SetAsText(c.text);
    h.Key(grid, 'V', {ui::ssCtrl});
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(ds->State(), db::dsBrowse);
    EXPECT_EQ(TableRows(), c.stored);
  }
  ui::SetMessageBoxHook(nullptr);
}

}  // namespace
