// Text pasted into a lookup column finds its value in the lookup list
// without moving any dataset: neither the table being pasted into, when it
// looks itself up, nor a separate list and the grid that shows it. Each
// case runs through both text readers and the clipboard's Ctrl+V.
#include <gtest/gtest.h>

#include <string>

#include "components/extended/data/ext_memory_data.h"
#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/transfer/db_grid_ex_imp_exp.h"
#include "grid/transfer/db_grid_ex_import_as_text.h"
#include "platform/ui/core/clipboard.h"
#include "platform/ui/core/keys.h"
#include "tests/grid/core/grid_on_form.h"
#include "tests/grid/core/lookup_field.h"
#include "tests/grid/transfer/transfer_fixture.h"

namespace {

using namespace grid;
using rtl::Variant;

enum class Route { kAnsiText, kUnicodeText, kCtrlV };

const char* RouteName(Route R) {
  switch (R) {
    case Route::kAnsiText:
      return "text reader";
    case Route::kUnicodeText:
      return "Unicode text reader";
    case Route::kCtrlV:
      return "Ctrl+V";
  }
  return "";
}

struct PasteIntoLookup : gridtest::ShownGrid {
  // Declared before the data sources, so that these go first.
  ext::TExtMemoryData tree{nullptr};
  ext::TExtMemoryData fruits{nullptr};
  ext::TExtMemoryData orders{nullptr};
  db::TDataSource src{nullptr};
  db::TDataSource listSrc{nullptr};
  TDBGridEx* listGrid = nullptr;
  int listScrolls = 0;

  void Prepare() override {
    InitDBGridExImpExp();
    form->SetBounds(0, 0, 400, 320);
    listGrid = new TDBGridEx(form);
    listGrid->SetParent(form);
    listGrid->SetBounds(0, 210, 300, 100);
    grid->SetEditActions(TDBGridExEditActions{geaPasteEx});
    grid->SetOptions(grid->Options() - dgTitles);
  }
  void TearDown() override {
    listGrid->SetDataSource(nullptr);
    grid->SetDataSource(nullptr);
    ShownGrid::TearDown();
  }

  static void AddColumns(TDBGridEx* Grid, std::initializer_list<const char16_t*> Names) {
    for (const char16_t* name : Names) Grid->Columns()->Add()->SetFieldName(name);
  }

  // A tree whose records name their parent: PARENTNAME shows the NAME of
  // the record of the same table whose ID is this record's PARENT.
  void BuildTree() {
    tree.FieldDefs().Add(u"ID", db::ftInteger);
    tree.FieldDefs().Add(u"NAME", db::ftString, 20);
    tree.FieldDefs().Add(u"PARENT", db::ftInteger);
    for (db::TFieldDef* d : tree.FieldDefList()) d->CreateField(&tree);
    gridtest::AddLookupField(tree, u"PARENTNAME", 20, tree, u"PARENT", u"ID", u"NAME");
    tree.Open();
    const std::pair<const char16_t*, int> rows[] = {{u"root", 0}, {u"alpha", 1}, {u"beta", 2}, {u"new", 0}};
    int id = 0;
    for (const auto& [name, parent] : rows) {
      tree.Append();
      tree.FieldByName(u"ID")->SetAsInteger(++id);
      tree.FieldByName(u"NAME")->SetAsString(name);
      if (parent) tree.FieldByName(u"PARENT")->SetAsInteger(parent);
      tree.Post();
    }
    src.SetDataSet(&tree);
    AddColumns(grid, {u"NAME", u"PARENTNAME"});
    grid->SetDataSource(&src);
  }

  // Orders whose FRUIT shows the NAME of a separate list of fruits, that
  // list shown in the second grid.
  void BuildOrders() {
    fruits.FieldDefs().Add(u"ID", db::ftInteger);
    fruits.FieldDefs().Add(u"NAME", db::ftString, 20);
    fruits.Open();
    int id = 0;
    for (const char16_t* name : {u"Apple", u"Banana", u"Cherry", u"Damson", u"Elder"})
      fruits.AppendRecord({Variant(++id), Variant(name)});
    fruits.AfterScroll = [this](db::TDataSet*) { ++listScrolls; };
    listSrc.SetDataSet(&fruits);
    AddColumns(listGrid, {u"ID", u"NAME"});
    listGrid->SetDataSource(&listSrc);
    orders.FieldDefs().Add(u"NO", db::ftInteger);
    orders.FieldDefs().Add(u"ITEM", db::ftInteger);
    for (db::TFieldDef* d : orders.FieldDefList()) d->CreateField(&orders);
    gridtest::AddLookupField(orders, u"FRUIT", 20, fruits, u"ITEM", u"ID", u"NAME");
    orders.Open();
    for (int no = 1; no <= 3; ++no) orders.AppendRecord({Variant(no), Variant(1)});
    src.SetDataSet(&orders);
    AddColumns(grid, {u"NO", u"FRUIT"});
    grid->SetDataSource(&src);
  }

  void Paste(Route R, const std::string& Ascii) {
    switch (R) {
      case Route::kAnsiText: {
        rtl::TMemoryStream in;
        const std::string bytes = Ascii + std::string(1, '\0');
        in.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        in.SetPosition(0);
        ImportGridFromStream(ImportClassOf<TDBGridExImportAsText>, grid, in, false);
        break;
      }
      case Route::kUnicodeText: {
        rtl::TMemoryStream in;
        const std::string bytes = transfertest::Wide(Ascii) + std::string(2, '\0');
        in.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        in.SetPosition(0);
        ImportGridFromStream(ImportClassOf<TDBGridExImportAsUnicodeText>, grid, in, false);
        break;
      }
      case Route::kCtrlV:
        ui::Clipboard()->SetAsText(rtl::String(Ascii.begin(), Ascii.end()));
        grid->SetFocus();
        h.ProcessEvents();
        h.Key(grid, 'V', {ui::ssCtrl});
        break;
    }
    h.ProcessEvents();
  }
};

const Route kRoutes[] = {Route::kAnsiText, Route::kUnicodeText, Route::kCtrlV};

// gamma<TAB>root on the fourth record of a tree that looks itself up: the
// record takes both, and the grid and the table stay on that record.
TEST_F(PasteIntoLookup, ATableThatLooksItselfUpStaysOnThePastedRecord) {
  BuildTree();
  for (Route r : kRoutes) {
    SCOPED_TRACE(RouteName(r));
    tree.Last();
    tree.Edit();
    tree.FieldByName(u"NAME")->SetAsString(u"new");
    tree.FieldByName(u"PARENT")->Clear();
    tree.Post();
    grid->SetSelectedIndex(0);
    h.ProcessEvents();
    const int row = grid->Row();
    Paste(r, "gamma\troot");
    EXPECT_TRUE(h.TakeMessageBoxes().empty());
    if (tree.State() != db::dsBrowse) tree.Post();
    EXPECT_EQ(tree.RecNo(), 4);
    EXPECT_EQ(tree.FieldByName(u"NAME")->AsString(), u"gamma");
    EXPECT_EQ(tree.FieldByName(u"PARENT")->AsInteger(), 1);
    EXPECT_EQ(tree.FieldByName(u"PARENTNAME")->AsString(), u"root");
    EXPECT_EQ(grid->Row(), row);
    // The other records are as they were.
    tree.First();
    EXPECT_EQ(tree.FieldByName(u"NAME")->AsString(), u"root");
    EXPECT_TRUE(tree.FieldByName(u"PARENT")->IsNull());
  }
}

// A paste into a lookup column over a separate list leaves that list's
// cursor, and the grid showing the list, where the user left them.
TEST_F(PasteIntoLookup, ASeparateListKeepsItsCursorAndItsGridItsRow) {
  BuildOrders();
  for (Route r : kRoutes) {
    SCOPED_TRACE(RouteName(r));
    fruits.Last();
    orders.First();
    orders.Next();
    grid->SetSelectedIndex(1);
    h.ProcessEvents();
    const int listRecNo = fruits.RecNo(), listRow = listGrid->Row();
    listScrolls = 0;
    Paste(r, "cherry\r\nDamson");
    EXPECT_TRUE(h.TakeMessageBoxes().empty());
    if (orders.State() != db::dsBrowse) orders.Post();
    // Both lines overwrote records: the grid stays where the paste began.
    EXPECT_EQ(orders.RecNo(), 2);
    EXPECT_EQ(fruits.RecNo(), listRecNo);
    EXPECT_EQ(listGrid->Row(), listRow);
    EXPECT_EQ(listScrolls, 0);
    std::vector<int> items;
    orders.First();
    while (!orders.Eof()) {
      items.push_back(orders.FieldByName(u"ITEM")->AsInteger());
      orders.Next();
    }
    EXPECT_EQ(items, (std::vector<int>{1, 3, 4}));
    for (int no = 2; no <= 3; ++no) {
      orders.SetRecNo(no);
      orders.Edit();
      orders.FieldByName(u"ITEM")->SetAsInteger(1);
      orders.Post();
    }
  }
}

}  // namespace
