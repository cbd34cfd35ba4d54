// Copy, cut, paste, export to a file, import and delete of a grid, with a
// handler run by the walk (the dataset's scroll and post, a field's text
// and change, the grid's cell colours) that frees the grid, gives it
// another table, moves the table or closes it, part way through. Run under
// AddressSanitizer: nothing may touch what the handler freed, the other
// table is neither moved nor written, and no pasted value lands in a
// record the paste never reached.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "grid/core/grid_data_link_ex.h"
#include "grid/core/selection/bookmark_list_ex.h"
#include "grid/core/selection/db_grid_ex_selection.h"
#include "grid/transfer/db_grid_ex_export_as_text.h"
#include "grid/transfer/db_grid_ex_imp_exp.h"
#include "grid/transfer/db_grid_ex_import_as_text.h"
#include "platform/runtime/exceptions.h"
#include "platform/ui/core/dialogs.h"
#include "tests/grid/transfer/transfer_fixture.h"

namespace {

using namespace grid;
using rtl::Variant;
using transfertest::TransferGrid;

enum Hostility { FreeGrid, OtherTable, MoveTable, CloseTable };
const char* const kHostility[] = {"frees the grid", "gives the grid another table", "moves the table",
                                  "closes the table"};
enum Source { AfterScroll, BeforePost, GetText, Change, CellParams };
const char* const kSource[] = {"AfterScroll", "BeforePost", "OnGetText", "OnChange", "OnGetCellParams"};

struct HostileTransfer : TransferGrid {
  ext::TExtMemoryData other{nullptr};
  db::TDataSource otherSrc{nullptr};
  std::string dir;

  void SetUp() override {
    TransferGrid::SetUp();
    InitDBGridExImpExp();
    other.FieldDefs().Add(u"A", db::ftString, 10);
    otherSrc.SetDataSet(&other);
    other.Open();
    for (const char16_t* v : {u"o1", u"o2", u"o3"}) other.AppendRecord({Variant(v)});
    other.First();
    std::string tmpl = ::testing::TempDir() + "hostile_transfer_XXXXXX";
    dir = mkdtemp(tmpl.data()) ? tmpl : std::string();
  }
  void TearDown() override {
    if (!grid) Regrow();
    TransferGrid::TearDown();
    if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
  }
  // A grid again where a handler freed the last one.
  void Regrow() {
    grid = new TDBGridEx(form);
    grid->SetParent(form);
    grid->SetBounds(0, 0, 400, 200);
  }
  std::vector<ui::String> OtherRows() {
    std::vector<ui::String> out;
    const db::TBookmark at = other.GetBookmark();
    other.DisableControls();
    other.First();
    while (!other.Eof()) {
      out.push_back(other.Fields(0)->AsString());
      other.Next();
    }
    other.GotoBookmark(at);
    other.EnableControls();
    return out;
  }
  void Strike(Hostility How) {
    switch (How) {
      case FreeGrid:
        delete grid;
        grid = nullptr;
        break;
      case OtherTable:
        grid->SetDataSource(&otherSrc);
        break;
      case MoveTable:
        ds->Last();
        break;
      case CloseTable:
        ds->Close();
        break;
    }
  }
  // Strikes at the second time the source fires, part way through the walk.
  void Arm(Source From, Hostility How, int& Count) {
    auto once = [this, How, &Count] {
      if (++Count == 2) Strike(How);
    };
    switch (From) {
      case AfterScroll:
        ds->AfterScroll = [once](db::TDataSet*) { once(); };
        break;
      case BeforePost:
        ds->BeforePost = [once](db::TDataSet*) { once(); };
        break;
      case GetText:
        ds->FieldByName(u"A")->OnGetText = [once](db::TField* F, ui::String& Text, bool) {
          Text = F->AsString();
          once();
        };
        break;
      case Change:
        ds->FieldByName(u"B")->OnChange = [once](db::TField*) { once(); };
        break;
      case CellParams:
        grid->OnGetCellParams = [once](ui::TObject*, TColumnEx*, ui::TFont*, ui::TColor&, TGridDrawState) {
          once();
        };
        break;
    }
  }
  void Disarm() {
    if (!ds) return;
    ds->AfterScroll = nullptr;
    ds->BeforePost = nullptr;
    if (ds->Active()) {
      ds->FieldByName(u"A")->OnGetText = nullptr;
      ds->FieldByName(u"B")->OnChange = nullptr;
    }
  }
};

struct Operation {
  const char* Name;
  std::vector<Source> Sources;
  std::function<void()> Prepare;
  std::function<void()> Run;
  // Whether the operation writes: a moved table then keeps its last record.
  bool Writes;
};

TEST_F(HostileTransfer, AHandlerPartWayEndsTheWalkAndTouchesNothingElse) {
  const std::string file = dir + "/out.txt";
  auto nothing = [] {};
  auto pick = [&] {
    grid->SetOptions(grid->Options() + dgMultiSelect);
    ds->First();
    ds->Next();
    grid->Bookmarks()->SetCurrentRowSelected(true);
    ds->Next();
    ds->Next();
    grid->Bookmarks()->SetCurrentRowSelected(true);
    ds->First();
  };
  const Operation operations[] = {
      {"copy", {AfterScroll, GetText, CellParams}, nothing, [&] { CopyGridSelection(grid, true); }, false},
      {"copy of picked records",
       {AfterScroll, GetText},
       pick,
       [&] { CopyGridSelection(grid, false); },
       false},
      {"cut", {AfterScroll, GetText}, nothing, [&] { CutGridSelection(grid, true); }, false},
      {"paste at the second record",
       {AfterScroll, BeforePost, Change},
       [&] {
         QApplication::clipboard()->setText(QStringLiteral("p\tq\r\ns\tt\r\nu\tv\r\n"));
         ds->First();
         ds->Next();
         grid->SetSelectedIndex(1);
       },
       [&] { PasteGridSelection(grid, false); },
       true},
      {"export to a file",
       {AfterScroll, GetText},
       [&] { std::ofstream(file, std::ios::binary) << "old"; },
       [&] {
         TDBGridExExportAsText exporter;
         exporter.SetDBGridEx(grid);
         try {
           exporter.ExportToFile(ui::String(file.begin(), file.end()), true);
         } catch (const rtl::EAbort&) {
           std::stringstream held;
           held << std::ifstream(file, std::ios::binary).rdbuf();
           EXPECT_EQ(held.str(), "old") << "an export ended part way leaves the file as it was";
         }
       },
       false},
      {"import of three lines",
       {AfterScroll, BeforePost, Change},
       [&] {
         ds->First();
         grid->SetSelectedIndex(1);
       },
       [&] { Import(ImportClassOf<TDBGridExImportAsText>, "x1\tx2\r\ny1\ty2\r\nz1\tz2\r\n", false); },
       true},
      {"paste into picked records",
       {AfterScroll, BeforePost, Change},
       [&] {
         pick();
         QApplication::clipboard()->setText(QStringLiteral("a\tb\tc\td\r\ne\tf\tg\th\r\n"));
       },
       [&] { PasteGridSelection(grid, false); },
       true},
      {"clear a column",
       {AfterScroll, BeforePost, Change},
       [&] {
         grid->SetOptions(grid->Options() - dgConfirmDelete + dgMultiSelect);
         grid->Selection()->Columns()->Select(Column(1), false);
       },
       [&] { DeleteGridSelection(grid, false); },
       false},
      {"delete every record", {AfterScroll}, nothing, [&] { DeleteGridSelection(grid, true); }, false},
      {"delete picked records",
       {AfterScroll},
       [&] {
         pick();
         grid->SetOptions(grid->Options() - dgConfirmDelete);
       },
       [&] { DeleteGridSelection(grid, false); },
       false},
      {"the picked records' own delete", {AfterScroll}, pick, [&] { grid->Bookmarks()->Delete(); }, false},
      {"pick every record",
       {AfterScroll},
       [&] { grid->SetOptions(grid->Options() + dgMultiSelect); },
       [&] { grid->Bookmarks()->SelectAll(); },
       false},
  };
  for (const Operation& op : operations) {
    for (Source from : op.Sources) {
      for (Hostility how : {FreeGrid, OtherTable, MoveTable, CloseTable}) {
        SCOPED_TRACE(std::string(op.Name) + ", " + kSource[from] + " " + kHostility[how]);
        if (!grid) Regrow();
        FiveByFour();
        op.Prepare();
        int count = 0;
        Arm(from, how, count);
        try {
          op.Run();
        } catch (const rtl::Exception& e) {
          // A closed table may refuse a step; the refusal is an answer.
          EXPECT_EQ(how, CloseTable) << e.what();
        }
        Disarm();
        if (grid) grid->OnGetCellParams = nullptr;
        EXPECT_GE(count, 2) << "the handler never struck";
        EXPECT_EQ(OtherRows(), (std::vector<ui::String>{u"o1", u"o2", u"o3"}));
        EXPECT_EQ(other.Fields(0)->AsString(), u"o1") << "the other table was moved";
        if (how == MoveTable && op.Writes) {
          // The walk never reached the last record; the handler put the table there.
          ASSERT_TRUE(ds->Active());
          if (ds->State() != db::dsBrowse) ds->Cancel();
          const auto rows = TableRows();
          ASSERT_EQ(rows.size(), 5u);
          EXPECT_EQ(rows[4], (std::vector<ui::String>{u"r5c1", u"r5c2", u"r5c3", u"r5c4"}));
        }
        if (grid && grid->Selection()) grid->Selection()->Clear();
      }
    }
  }
}

// A line refused and answered No is taken back by a cancel, whose handler
// may strike as any other: the paste ends there, touching nothing of what
// the handler freed or left.
TEST_F(HostileTransfer, ACancelHandlerOfARefusedLineEndsThePasteQuietly) {
  ui::SetMessageBoxHook([](const ui::TMessageBoxRequest&) { return ui::IDNO; });
  for (Hostility how : {FreeGrid, OtherTable, MoveTable, CloseTable}) {
    SCOPED_TRACE(kHostility[how]);
    if (!grid) Regrow();
    FiveByFour();
    ds->First();
    ds->Next();
    grid->SetSelectedIndex(0);
    // The second cell is longer than its field holds.
    QApplication::clipboard()->setText(QStringLiteral("p\t0123456789X\r\n"));
    int struck = 0;
    ds->AfterCancel = [&](db::TDataSet*) {
      ++struck;
      Strike(how);
    };
    EXPECT_THROW(PasteGridSelection(grid, false), rtl::EAbort);
    ds->AfterCancel = nullptr;
    EXPECT_EQ(struck, 1);
    EXPECT_EQ(OtherRows(), (std::vector<ui::String>{u"o1", u"o2", u"o3"}));
    EXPECT_EQ(other.Fields(0)->AsString(), u"o1") << "the other table was moved";
    if (how != CloseTable) {
      EXPECT_EQ(ds->State(), db::dsBrowse);
      EXPECT_EQ(TableRows()[1], (std::vector<ui::String>{u"r2c1", u"r2c2", u"r2c3", u"r2c4"}));
    }
    if (grid && grid->Selection()) grid->Selection()->Clear();
  }
  ui::SetMessageBoxHook(nullptr);
}

}  // namespace

// Before any walk, keeping the grid's window (which records it shows and the
// current one) moves the table once each way: a scroll handler of those
// moves that frees the grid ends the copy, the cut, the export or the
// delete there, with nothing of the grid touched after.
TEST_F(HostileTransfer, AScrollHandlerOfKeepingTheWindowThatFreesTheGridEndsQuietly) {
  const struct {
    const char* name;
    std::function<void()> run;
  } operations[] = {
      {"copy of the picked records", [&] { CopyGridSelection(grid, false); }},
      {"cut of the picked records", [&] { CutGridSelection(grid, false); }},
      {"copy of every record", [&] { CopyGridSelection(grid, true); }},
      {"delete of the picked records", [&] { DeleteGridSelection(grid, false); }},
      {"export of every record",
       [&] {
         const std::string file = dir + "/ended.txt";
         TDBGridExExportAsText exporter;
         exporter.SetDBGridEx(grid);
         EXPECT_THROW(exporter.ExportToFile(ui::String(file.begin(), file.end()), true), rtl::EAbort);
         EXPECT_FALSE(std::ifstream(file).good()) << "an export ended part way writes no file";
       }},
  };
  for (const auto& op : operations) {
    for (int strike = 1; strike <= 2; ++strike) {
      SCOPED_TRACE(std::string(op.name) + ", scroll " + std::to_string(strike));
      if (!grid) Regrow();
      FiveByFour();
      grid->SetOptions(grid->Options() - dgConfirmDelete + dgMultiSelect);
      // Shown, the grid keeps a window of records around the current one.
      h.Show(form);
      h.ProcessEvents();
      ds->First();
      ds->Next();
      grid->Bookmarks()->SetCurrentRowSelected(true);
      ds->Last();
      grid->Bookmarks()->SetCurrentRowSelected(true);
      ASSERT_GT(grid->DataLink()->ActiveRecord(), 0);
      int count = 0;
      ds->AfterScroll = [this, strike, &count](db::TDataSet*) {
        if (++count == strike && grid) Strike(FreeGrid);
      };
      op.run();
      ds->AfterScroll = nullptr;
      EXPECT_GE(count, strike) << "the handler never struck";
      EXPECT_EQ(grid, nullptr);
      ASSERT_TRUE(ds->Active());
      EXPECT_EQ(TableRows().size(), 5u) << "nothing was deleted after the grid went";
    }
  }
}
