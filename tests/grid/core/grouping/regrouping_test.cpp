// A level added to the grouping, or taken from it, while the grid is
// grouped: the tree must be the one a grid grouped from the start by the
// new levels has, node for node (the kept groups' open or shut state aside,
// which the regrouping keeps), and so must the rows and the current row.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/grouping/db_grid_ex_data_groups_ex.h"
#include "grid/core/grouping/grid_group_data_tree_ex.h"
#include "grid/core/custom_db_grid_ex.h"
#include "platform/data/data_source.h"
#include "tests/grid/core/grid_on_form.h"
#include "tests/grid/core/mem_table_data_set.h"

namespace {

using grid::TGroupDataTreeNodeEx;
using ui::String;
using Texts = std::vector<String>;

String Line(TGroupDataTreeNodeEx* Node) {
  String line(static_cast<std::size_t>(Node->Level()), u' ');
  if (Node->NodeType() == grid::dntDataGroupEx) {
    line += u"group " + rtl::VarToStr(Node->KeyValue()) + (Node->KeyValue().IsNull() ? u"<null>" : u"") +
            u" of level " + rtl::IntToStr(Node->DataGroup() ? Node->DataGroup()->ActiveIndex() : -9) +
            (Node->Expanded() ? u" open" : u" shut");
    return line;
  }
  line += u"record " + rtl::IntToStr(Node->DataSetRecordViewNo()) + u" key";
  const rtl::Variant& key = Node->FullKey();
  for (int i = 0; i <= rtl::VarArrayHighBound(key); ++i) line += u" " + rtl::VarToStr(key[i]);
  return line;
}

// Every node in order, with what a user sees of it, and the grid's rows.
Texts Describe(grid::TDBGridEx& Grid) {
  grid::TGridGroupDataTreeEx* tree = Grid.DataGrouping()->GroupDataTree();
  Texts out;
  std::function<void(TGroupDataTreeNodeEx*)> walk = [&](TGroupDataTreeNodeEx* Parent) {
    for (int i = 0; i < Parent->Count(); ++i) {
      TGroupDataTreeNodeEx* n = Parent->ChildAt(i);
      EXPECT_EQ(n->Index(), i);
      EXPECT_EQ(n->Parent(), Parent);
      out.push_back(Line(n));
      walk(n);
    }
  };
  walk(tree->Root());
  out.push_back(u"rows " + rtl::IntToStr(Grid.DataRowCount()));
  for (int i = 0; i < tree->FlatVisibleCount(); ++i) out.push_back(u"row" + Line(tree->FlatVisibleNodeAt(i)));
  TGroupDataTreeNodeEx* current = Grid.CurGroupDataNode();
  out.push_back(u"current " + (current ? Line(current) : String(u"none")));
  if (current) {
    const int row = tree->IndexOfVisibleNode(current);
    out.push_back(u"current row " + rtl::IntToStr(row) + u", grid row " +
                  rtl::IntToStr(Grid.Row() - Grid.TopDataOffset()));
    // The row a paint shows for the current node, caption and sum included.
    if (current->NodeType() == grid::dntDataGroupEx && current->DataGroup())
      out.push_back(current->DataGroup()->GetGroupRowText(current));
  }
  return out;
}

// A grid over (City, N, Kind) records.
struct Regrouping : gridtest::ShownGrid {
  gridtest::TMemTableDataSet ds;
  db::TDataSource src{nullptr};

  void Prepare() override {
    ds.FieldDefs().Add(u"City", db::ftString, 10);
    ds.FieldDefs().Add(u"N", db::ftInteger);
    ds.FieldDefs().Add(u"Kind", db::ftString, 4);
    ds.Open();
    src.SetDataSet(&ds);
    grid->SetDataSource(&src);
  }
  void Fill(int Count) {
    for (int i = 0; i < Count; ++i) {
      ds.Append();
      // Cities out of order, one without a value; kinds that break up the cities.
      const int c = (i * 7) % 5;
      if (c > 0) ds.FieldByName(u"City")->SetAsString(u"C" + rtl::IntToStr(c));
      ds.FieldByName(u"N")->SetAsInteger((i * 5) % 3);
      ds.FieldByName(u"Kind")->SetAsString(i % 4 == 1 ? u"x" : u"y");
      ds.Post();
    }
    ds.First();
  }
  static void SetLevels(grid::TDBGridEx& Grid, const std::vector<int>& Columns, bool LastDescending) {
    grid::TGridDataGroupLevelsEx* levels = Grid.DataGrouping()->GroupLevels();
    while (levels->Count() > 0) delete levels->LevelAt(0);
    for (std::size_t i = 0; i < Columns.size(); ++i) {
      grid::TGridDataGroupLevelEx* level = levels->Add();
      if (LastDescending && i + 1 == Columns.size()) level->SetSortOrder(grid::soDescEx);
      level->SetColumn(Grid.Columns()->ColumnAt(Columns[i]));
    }
  }
};

// Opens or shuts the groups of the first Levels levels of To as they are in From.
void CopyStates(TGroupDataTreeNodeEx* From, TGroupDataTreeNodeEx* To, int Levels) {
  ASSERT_EQ(From->Count(), To->Count());
  for (int i = 0; i < From->Count(); ++i) {
    TGroupDataTreeNodeEx* f = From->ChildAt(i);
    if (f->NodeType() != grid::dntDataGroupEx || f->Level() > Levels) continue;
    To->ChildAt(i)->SetExpanded(f->Expanded());
    CopyStates(f, To->ChildAt(i), Levels);
  }
}

TEST_F(Regrouping, ALevelAddedOrTakenWhileGroupedGivesTheTreeOfAFreshGrouping) {
  struct Case {
    const char* name;
    int records;
    std::vector<int> before, after;  // columns of the levels
    bool descending;                 // the last level after the change
    bool openByDefault;
    // Done to the table before the change (the grid told, or not).
    std::function<void(Regrouping&)> meanwhile;
  };
  auto filter = [](Regrouping& T) {
    // Every third record leaves the table's view, as a filter does.
    for (int view = static_cast<int>(T.ds.recs.size()) - 1; view >= 0; view -= 3)
      T.ds.recs.erase(T.ds.recs.begin() + view);
    T.ds.AllChanged();
  };
  const std::function<void(Regrouping&)> untouched;
  auto unseen = [](Regrouping& T) {
    T.grid->Columns()->ColumnAt(0)->OnGroupGetKeyValue = [](grid::TCustomDBGridEx*, grid::TColumnEx*,
                                                            rtl::Variant& Key) {
      if (rtl::VarToStr(Key) == u"C3") Key = rtl::Variant(String(u"C0"));
    };
  };
  const Case cases[] = {
      {"a level added below one", 40, {0}, {0, 1}, false, false, untouched},
      {"added, descending", 40, {0}, {0, 1}, true, false, untouched},
      {"added, groups open by default", 40, {0}, {0, 1}, false, true, untouched},
      {"added below two", 40, {0, 1}, {0, 1, 2}, false, false, untouched},
      {"the lowest level taken", 40, {0, 1}, {0}, false, false, untouched},
      {"the lowest of three taken", 40, {0, 1, 2}, {0, 1}, false, false, untouched},
      {"a level put between", 40, {0, 2}, {0, 1, 2}, false, false, untouched},
      {"a level taken from between", 40, {0, 1, 2}, {0, 2}, false, false, untouched},
      {"an empty table", 0, {0}, {0, 1}, false, false, untouched},
      {"one record", 1, {0}, {0, 1}, false, false, untouched},
      {"one record, level taken", 1, {0, 1}, {0}, false, false, untouched},
      {"a filtered table", 40, {0}, {0, 1}, false, false, filter},
      {"a filtered table, level taken", 40, {0, 1}, {0}, false, false, filter},
      // Keys that no longer lead to the groups that hold the records: the
      // regrouping must not keep them there.
      {"keys changed unseen", 40, {0}, {0, 1}, false, false, unseen},
      {"keys changed unseen, level taken", 40, {0, 1}, {0}, false, false, unseen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    grid->DataGrouping()->SetActive(false);
    SetLevels(*grid, {}, false);
    ds.Close();
    ds.recs.clear();
    ds.Open();
    grid->Columns()->ColumnAt(0)->OnGroupGetKeyValue = nullptr;
    Fill(c.records);
    grid->DataGrouping()->SetDefaultStateExpanded(c.openByDefault);
    SetLevels(*grid, c.before, false);
    grid->DataGrouping()->SetActive(true);
    if (c.meanwhile) c.meanwhile(*this);
    // Some groups of every level open, some shut, and a record current.
    grid::TGridGroupDataTreeEx* tree = grid->DataGrouping()->GroupDataTree();
    int k = 0;
    for (TGroupDataTreeNodeEx* n = static_cast<TGroupDataTreeNodeEx*>(tree->GetFirst()); n;
         n = static_cast<TGroupDataTreeNodeEx*>(tree->GetNext(n)))
      if (n->NodeType() == grid::dntDataGroupEx) n->SetExpanded(++k % 3 != 0);
    if (c.records > 0) ds.SetRecNo(std::min(c.records, 5));
    const int recNo = ds.RecNo();

    // The change, as the panel makes it: levels added or taken one at a time.
    grid::TGridDataGroupLevelsEx* levels = grid->DataGrouping()->GroupLevels();
    std::size_t kept = 0;
    while (kept < c.before.size() && kept < c.after.size() && c.before[kept] == c.after[kept]) ++kept;
    for (std::size_t i = c.before.size(); i-- > kept;)
      if (std::find(c.after.begin(), c.after.end(), c.before[i]) == c.after.end())
        delete levels->LevelAt(int(i));
    for (std::size_t i = kept; i < c.after.size(); ++i) {
      if (i < static_cast<std::size_t>(levels->Count()) &&
          grid->DataGrouping()->ActiveGroupLevelAt(int(i))->Column() == grid->Columns()->ColumnAt(c.after[i]))
        continue;
      auto* level = static_cast<grid::TGridDataGroupLevelEx*>(levels->Insert(int(i)));
      if (c.descending && i + 1 == c.after.size()) level->SetSortOrder(grid::soDescEx);
      level->SetColumn(grid->Columns()->ColumnAt(c.after[i]));
    }
    ASSERT_EQ(grid->DataGrouping()->ActiveGroupLevelsCount(), static_cast<int>(c.after.size()));
    EXPECT_EQ(ds.RecNo(), recNo);
    const Texts regrouped = Describe(*grid);

    // A grid grouped from the start, its kept groups opened as the other's.
    db::TDataSource freshSource(nullptr);
    freshSource.SetDataSet(&ds);
    grid::TDBGridEx fresh(form);
    fresh.SetParent(form);
    fresh.SetBounds(0, 0, 300, 200);
    fresh.SetDataSource(&freshSource);
    fresh.Columns()->ColumnAt(0)->OnGroupGetKeyValue = grid->Columns()->ColumnAt(0)->OnGroupGetKeyValue;
    fresh.DataGrouping()->SetDefaultStateExpanded(c.openByDefault);
    SetLevels(fresh, c.after, c.descending);
    fresh.DataGrouping()->SetActive(true);
    CopyStates(tree->Root(), fresh.DataGrouping()->GroupDataTree()->Root(), static_cast<int>(kept));
    // The current row found again among the groups as they now stand, as
    // the regrouped grid found it.
    ds.AllChanged();
    EXPECT_EQ(regrouped, Describe(fresh));
    fresh.SetDataSource(nullptr);
    grid->SetDataSource(nullptr);
    grid->SetDataSource(&src);
  }
}

}  // namespace
