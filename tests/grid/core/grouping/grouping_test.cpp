#include <gtest/gtest.h>

#include <QImage>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <map>
#include <random>
#include <set>

#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/column_title_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/filters/st_db_grid_ex_filter.h"
#include "grid/core/grouping/db_grid_ex_data_groups_ex.h"
#include "grid/core/grouping/db_grid_ex_grouping.h"
#include "grid/core/grouping/grid_group_data_tree_ex.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/custom_db_grid_ex_private.h"
#include "grid/core/db_grid_ex_module.h"
#include "grid/core/selection/db_grid_ex_selection.h"
#include "grid/core/grid_data_link_ex.h"
#include "grid/foundation/inplace_edit.h"
#include "grid/editor_support/tool_routines.h"
#include "platform/classes/component_stream.h"
#include "platform/classes/scoped_change.h"
#include "platform/data/data_source.h"
#include "platform/runtime/exceptions.h"
#include "platform/ui/widgets/forms.h"
#include "platform/ui/core/keys.h"
#include "platform/ui/paint/themes.h"
#include "platform/ui/widgets/tree_view.h"
#include "tests/components/extended/data/hostile_stage.h"
#include "tests/grid/core/grid_on_form.h"
#include "tests/grid/core/hostility.h"
#include "tests/grid/core/layout_bytes.h"
#include "tests/grid/core/mem_table_data_set.h"
#include "tests/platform/ui/harness.h"
#include "tests/platform/ui/user_input.h"

namespace {

using ui::String;

using grid::TDBGridExDataGroupLevelEx;
using grid::TGroupDataTreeNodeEx;
using Texts = std::vector<String>;

// A grid over a memory table of (City, N) records, grouped by City.
struct Grouping : gridtest::ShownGrid {
  gridtest::TMemTableDataSet ds;
  db::TDataSource src{nullptr};

  void Prepare() override {
    form->SetBounds(0, 0, 420, 320);
    grid->SetBounds(0, 0, 400, 300);
    ds.FieldDefs().Add(u"City", db::ftString, 10);
    ds.FieldDefs().Add(u"N", db::ftInteger);
    ds.Open();
    src.SetDataSet(&ds);
    grid->SetDataSource(&src);
  }

  void Add(const String& City, int N) {
    ds.Append();
    ds.FieldByName(u"City")->SetAsString(City);
    ds.FieldByName(u"N")->SetAsInteger(N);
    ds.Post();
  }
  void Fill(std::initializer_list<const char16_t*> Cities) {
    int n = 0;
    for (const char16_t* c : Cities) Add(c, ++n);
    ds.First();
  }
  TDBGridExDataGroupLevelEx* GroupBy(int ColumnIndex) {
    auto* level = static_cast<TDBGridExDataGroupLevelEx*>(grid->DataGrouping()->GroupLevels()->Add());
    level->SetColumn(grid->Columns()->ColumnAt(ColumnIndex));
    grid->DataGrouping()->SetActive(true);
    return level;
  }
  grid::TGridGroupDataTreeEx* Tree() { return grid->DataGrouping()->GroupDataTree(); }
  // A grid of its own over the same records, grouped by City: one a handler
  // may free while the fixture's grid stays.
  grid::TDBGridEx* NewGroupedGrid(int Width, int Height) {
    auto* g = new grid::TDBGridEx(form);
    g->SetParent(form);
    g->SetBounds(0, 0, Width, Height);
    g->SetDataSource(&src);
    auto* level = static_cast<TDBGridExDataGroupLevelEx*>(g->DataGrouping()->GroupLevels()->Add());
    level->SetColumn(g->Columns()->ColumnAt(0));
    g->DataGrouping()->SetActive(true);
    return g;
  }
  // "key(count)" per top-level group.
  Texts Groups(TGroupDataTreeNodeEx* Parent = nullptr) {
    if (!Parent) Parent = Tree()->Root();
    Texts out;
    for (int i = 0; i < Parent->Count(); ++i) {
      TGroupDataTreeNodeEx* g = Parent->ChildAt(i);
      out.push_back(rtl::VarToStr(g->KeyValue()) + u"(" + rtl::IntToStr(g->Count()) + u")");
    }
    return out;
  }
};

TEST_F(Grouping, GroupsRecordsByOneTextFieldInEitherOrder) {
  Fill({u"B", u"A", u"B", u"C"});
  TDBGridExDataGroupLevelEx* level = GroupBy(0);
  EXPECT_TRUE(grid->DataGroupingWorks());
  EXPECT_EQ(Groups(), (Texts{u"A(1)", u"B(2)", u"C(1)"}));
  EXPECT_EQ(grid->ExtraFirstColumnWidth(), 18);
  // Every group collapsed: three group rows.
  EXPECT_EQ(grid->DataRowCount(), 3);
  level->SetSortOrder(grid::soDescEx);
  EXPECT_EQ(Groups(), (Texts{u"C(1)", u"B(2)", u"A(1)"}));
  EXPECT_EQ(level->GetGroupRowText(Tree()->Root()->ChildAt(1)), u"City: B (2)");
  // The record view of the first B stays the first of its group.
  EXPECT_EQ(Tree()->Root()->ChildAt(1)->ChildAt(0)->DataSetRecordViewNo(), 0);
}

TEST_F(Grouping, RecordEventsKeepTheTreeInStep) {
  Fill({u"B", u"A", u"B", u"C"});
  GroupBy(0);
  Tree()->ExpandLevel(1);
  ds.SetRecNo(2);  // the A record
  ds.Edit();
  ds.FieldByName(u"City")->SetAsString(u"D");
  ds.Post();
  EXPECT_EQ(Groups(), (Texts{u"B(2)", u"C(1)", u"D(1)"}));
  ds.SetRecNo(4);  // the C record
  ds.Delete();
  EXPECT_EQ(Groups(), (Texts{u"B(2)", u"D(1)"}));
  const int row = Tree()->IndexOfVisibleRecordViewNo(0);
  ASSERT_GE(row, 1);
  EXPECT_EQ(Tree()->FlatVisibleNodeAt(row)->NodeType(), grid::dntDataSetRecordEx);
}

TEST_F(Grouping, AnInsertedRecordJoinsTheCurrentGroup) {
  Fill({u"B", u"A", u"B", u"C"});
  GroupBy(0);
  Tree()->ExpandLevel(1);
  ds.SetRecNo(3);  // the second B
  grid->DataInsert();
  EXPECT_EQ(ds.FieldByName(u"City")->AsString(), u"B");
  ds.FieldByName(u"N")->SetAsInteger(9);
  ds.Post();
  EXPECT_EQ(Groups(), (Texts{u"A(1)", u"B(3)", u"C(1)"}));
  TGroupDataTreeNodeEx* b = Tree()->Root()->ChildAt(1);
  EXPECT_TRUE(b->Expanded());
  EXPECT_EQ(b->ChildAt(1)->DataSetRecordViewNo(), 2);
  EXPECT_EQ(b->ChildAt(2)->DataSetRecordViewNo(), 3);
}

// Insert pressed on a record row: the new record's row becomes current, so
// the insert marker, the editor and what is typed stand on the empty row
// that joined the group, not on the record it was inserted before.
TEST_F(Grouping, TheInsertedRowIsTheCurrentOne) {
  Fill({u"B", u"A", u"B", u"C"});  // N = 1..4
  GroupBy(0);
  Tree()->ExpandLevel(1);  // A, A/2, B, B/1, B/3, C, C/4
  grid->SetFocus();
  h.ProcessEvents();
  ds.SetRecNo(3);  // the second B
  ASSERT_EQ(grid->Row() - grid->TopDataOffset(), 4);
  grid->SetSelectedIndex(1);
  h.Key(grid, ui::VK_INSERT);
  h.ProcessEvents();
  ASSERT_EQ(ds.State(), db::dsInsert);
  const int view = ds.CurrentRecordView();
  const int row = grid->TopDataOffset() + Tree()->IndexOfVisibleRecordViewNo(view);
  EXPECT_EQ(grid->Row(), row);
  EXPECT_EQ(grid->CurGroupDataNode(), Tree()->FlatVisibleNodeAt(row - grid->TopDataOffset()));
  h.Type(grid, u"9");
  h.ProcessEvents();
  ASSERT_TRUE(grid->InplaceEditor() && grid->InplaceEditor()->Visible());
  const ui::TRect cell = grid->CellBounds(grid->Col(), row);
  EXPECT_GE(grid->InplaceEditor()->Top(), cell.Top);
  EXPECT_LT(grid->InplaceEditor()->Top(), cell.Bottom);
  h.Key(grid, ui::VK_RETURN);
  h.ProcessEvents();
  EXPECT_EQ(ds.FieldByName(u"N")->AsString(), u"9");
  EXPECT_EQ(grid->Row(), row);
  h.Key(grid, ui::VK_DOWN);
  h.ProcessEvents();
  EXPECT_EQ(ds.State(), db::dsBrowse);
  TGroupDataTreeNodeEx* b = Tree()->Root()->ChildAt(1);
  ASSERT_EQ(b->Count(), 3);
  Texts shown;
  for (int i = 0; i < 3; ++i) {
    grid::TDrawRecordScope record(grid,
                                  Tree()->IndexOfVisibleRecordViewNo(b->ChildAt(i)->DataSetRecordViewNo()));
    shown.push_back(ds.FieldByName(u"N")->AsString());
  }
  EXPECT_EQ(shown, (Texts{u"1", u"9", u"3"}));
  // Down went on from the new row to the record after it.
  EXPECT_EQ(grid->Row(), row + 1);
  EXPECT_EQ(ds.FieldByName(u"N")->AsInteger(), 3);
}

// The same without groups: the memory table's rows are its record views,
// and the row opened for the new record is the current one.
TEST_F(Grouping, WithoutGroupsTheInsertedRowIsTheCurrentOne) {
  Fill({u"B", u"A", u"B", u"C"});  // N = 1..4
  grid->SetFocus();
  h.ProcessEvents();
  ds.SetRecNo(3);
  grid->SetSelectedIndex(1);
  h.ProcessEvents();
  ASSERT_EQ(grid->Row(), grid->TopDataOffset() + 2);
  h.Key(grid, ui::VK_INSERT);
  h.ProcessEvents();
  ASSERT_EQ(ds.State(), db::dsInsert);
  EXPECT_EQ(grid->Row(), grid->TopDataOffset() + ds.CurrentRecordView());
  EXPECT_EQ(grid->Row(), grid->TopDataOffset() + 2);
  h.Type(grid, u"9");
  h.ProcessEvents();
  ASSERT_TRUE(grid->InplaceEditor() && grid->InplaceEditor()->Visible());
  const ui::TRect cell = grid->CellBounds(grid->Col(), grid->TopDataOffset() + 2);
  EXPECT_GE(grid->InplaceEditor()->Top(), cell.Top);
  EXPECT_LT(grid->InplaceEditor()->Top(), cell.Bottom);
  h.Key(grid, ui::VK_DOWN);
  h.ProcessEvents();
  EXPECT_EQ(ds.State(), db::dsBrowse);
  Texts shown;
  for (int i = 0; i < 5; ++i) {
    grid::TDrawRecordScope record(grid, i);
    shown.push_back(ds.FieldByName(u"N")->AsString());
  }
  EXPECT_EQ(shown, (Texts{u"1", u"2", u"9", u"3", u"4"}));
  EXPECT_EQ(grid->Row(), grid->TopDataOffset() + 3);
  EXPECT_EQ(ds.FieldByName(u"N")->AsInteger(), 3);
}

TEST_F(Grouping, RebuildingKeepsExpansionAndDropsEmptyGroups) {
  Fill({u"B", u"A", u"B", u"C"});
  GroupBy(0);
  Tree()->Root()->ChildAt(0)->SetExpanded(true);  // A
  ds.recs.erase(ds.recs.begin() + 3);             // C goes behind the grid's back
  ds.AllChanged();
  EXPECT_EQ(Groups(), (Texts{u"A(1)", u"B(2)"}));
  EXPECT_TRUE(Tree()->Root()->ChildAt(0)->Expanded());
  EXPECT_FALSE(Tree()->Root()->ChildAt(1)->Expanded());
}

// Thousands of records in random order, grouped by a text and then an
// integer in descending order, against a plain sort of the same keys: the
// group order, each group's records and their order. Then the records are
// reshuffled behind the grid's back and the kept groups must agree again.
TEST_F(Grouping, AShuffledTableGroupsAsAPlainSortDoes) {
  std::mt19937 random(11);
  ds.DisableControls();
  for (int i = 0; i < 3000; ++i) {
    const int city = static_cast<int>(random() % 37);
    Add(i % 97 == 0 ? String() : u"C" + rtl::IntToStr(10 + city), static_cast<int>(random() % 7));
  }
  ds.First();
  ds.EnableControls();
  grid::TGridDataGroupLevelsEx* levels = grid->DataGrouping()->GroupLevels();
  levels->Add()->SetColumn(grid->Columns()->ColumnAt(0));
  grid::TGridDataGroupLevelEx* byN = levels->Add();
  byN->SetSortOrder(grid::soDescEx);
  byN->SetColumn(grid->Columns()->ColumnAt(1));
  grid->DataGrouping()->SetActive(true);
  ASSERT_EQ(grid->DataGrouping()->ActiveGroupLevelsCount(), 2);

  // "city/n: views" per innermost group, from the records as they stand.
  auto reference = [&] {
    std::map<String, std::map<int, Texts, std::greater<int>>> groups;
    for (int view = 0; view < static_cast<int>(ds.recs.size()); ++view) {
      ds.InstantReadEnter(view);
      groups[ds.FieldByName(u"City")->AsString()][ds.FieldByName(u"N")->AsInteger()].push_back(
          rtl::IntToStr(view));
      ds.InstantReadLeave();
    }
    Texts out;
    for (const auto& [city, ns] : groups)
      for (const auto& [n, views] : ns) {
        String line = city + u"/" + rtl::IntToStr(n) + u":";
        for (const String& v : views) line += u" " + v;
        out.push_back(line);
      }
    return out;
  };
  auto grouped = [&] {
    Texts out;
    TGroupDataTreeNodeEx* root = Tree()->Root();
    for (int i = 0; i < root->Count(); ++i) {
      TGroupDataTreeNodeEx* city = root->ChildAt(i);
      for (int j = 0; j < city->Count(); ++j) {
        TGroupDataTreeNodeEx* n = city->ChildAt(j);
        String line = rtl::VarToStr(city->KeyValue()) + u"/" + rtl::VarToStr(n->KeyValue()) + u":";
        for (int k = 0; k < n->Count(); ++k) {
          TGroupDataTreeNodeEx* record = n->ChildAt(k);
          EXPECT_EQ(record->NodeType(), grid::dntDataSetRecordEx);
          // The key kept with the record is the one it was grouped under.
          const rtl::Variant& full = record->FullKey();
          EXPECT_TRUE(full[0] == city->KeyValue() || (full[0].IsNull() && city->KeyValue().IsNull()));
          EXPECT_TRUE(full[1] == n->KeyValue());
          EXPECT_TRUE(full[2] == rtl::Variant(record->DataSetRecordViewNo()));
          line += u" " + rtl::IntToStr(record->DataSetRecordViewNo());
        }
        out.push_back(line);
      }
    }
    return out;
  };
  const Texts expected = reference();
  ASSERT_GT(expected.size(), 200u);
  EXPECT_EQ(grouped(), expected);

  Tree()->Root()->ChildAt(3)->SetExpanded(true);
  TGroupDataTreeNodeEx* kept = Tree()->Root()->ChildAt(3);
  std::shuffle(ds.recs.begin(), ds.recs.end(), random);
  ds.recs.resize(2500);
  // One city goes entirely: its group goes with all the groups under it.
  for (int view = static_cast<int>(ds.recs.size()) - 1; view >= 0; --view) {
    ds.InstantReadEnter(view);
    const bool gone = ds.FieldByName(u"City")->AsString() == u"C20";
    ds.InstantReadLeave();
    if (gone) ds.recs.erase(ds.recs.begin() + view);
  }
  ds.AllChanged();
  EXPECT_EQ(grouped(), reference());
  EXPECT_EQ(Groups().size(), 37u);
  EXPECT_EQ(Tree()->Root()->ChildAt(3), kept);
  EXPECT_TRUE(kept->Expanded());
}

TEST_F(Grouping, InsertPositionAmongSiblings) {
  GroupBy(0);
  for (int key : {10, 20, 30}) {
    TGroupDataTreeNodeEx* n = static_cast<TGroupDataTreeNodeEx*>(Tree()->AddChild(u"", nullptr, nullptr));
    n->SetKeyValue(rtl::Variant(key));
  }
  struct Case {
    int key;
    int answer;
    grid::TNodeAttachModeEx mode;
  };
  for (const Case& c : {Case{25, 30, grid::naInsertEx}, Case{20, 20, grid::naAddChildEx},
                        Case{5, 10, grid::naInsertEx}, Case{35, 30, grid::naAddEx}}) {
    grid::TNodeAttachModeEx mode = grid::naAddFirstEx;
    TGroupDataTreeNodeEx* n =
        Tree()->GetNodeToInsertForKey1(Tree()->Root(), rtl::Variant(c.key), grid::soAscEx, mode);
    ASSERT_NE(n, nullptr) << c.key;
    EXPECT_EQ(n->KeyValue().AsInteger(), c.answer) << c.key;
    EXPECT_EQ(mode, c.mode) << c.key;
  }
}

TEST_F(Grouping, ChangingLevelColumnsTrimsTheTree) {
  Fill({u"B", u"A", u"B", u"C"});
  TDBGridExDataGroupLevelEx* first = GroupBy(0);
  TDBGridExDataGroupLevelEx* second = GroupBy(1);
  EXPECT_EQ(Groups(Tree()->Root()->ChildAt(1)), (Texts{u"1(1)", u"3(1)"}));
  TGroupDataTreeNodeEx* keptA = Tree()->Root()->ChildAt(0);
  keptA->SetExpanded(true);
  second->SetColumn(nullptr);
  // Level-1 groups stay (with their state); only the second level went.
  EXPECT_EQ(Tree()->Root()->ChildAt(0), keptA);
  EXPECT_TRUE(keptA->Expanded());
  EXPECT_EQ(Groups(), (Texts{u"A(1)", u"B(2)", u"C(1)"}));
  first->SetColumn(nullptr);
  EXPECT_EQ(Tree()->Root()->Count(), 0);
  EXPECT_FALSE(grid->DataGroupingWorks());
  EXPECT_EQ(grid->DataRowCount(), 4);
}

TEST_F(Grouping, LevelsCanBeAssigned) {
  Fill({u"B", u"A"});
  TDBGridExDataGroupLevelEx* level = GroupBy(0);
  level->SetColor(ui::clYellow);
  level->SetSortOrder(grid::soDescEx);
  level->OnGetGroupRowText = [](grid::TCustomDBGridEx*, TGroupDataTreeNodeEx*, String& Text) { Text = u"x"; };
  grid::TDBGridEx other(form);
  other.DataGrouping()->SetGroupLevels(grid->DataGrouping()->GroupLevels());
  ASSERT_EQ(other.DataGrouping()->GroupLevels()->Count(), 1);
  auto* copy = static_cast<TDBGridExDataGroupLevelEx*>(other.DataGrouping()->GroupLevels()->LevelAt(0));
  EXPECT_EQ(copy->Color(), ui::clYellow);
  EXPECT_FALSE(copy->ParentColor());
  EXPECT_EQ(copy->SortOrder(), grid::soDescEx);
  EXPECT_TRUE(static_cast<bool>(copy->OnGetGroupRowText));
  grid::TDBGridExDataGroupsEx settings(&other);
  settings.Assign(grid->DataGrouping());
  EXPECT_TRUE(settings.Active());
  EXPECT_EQ(settings.GroupLevels()->Count(), 1);
}

// A window layout keeps the filter row's settings and the grouping levels
// with their columns, sort orders and fonts; what still follows its parent
// is not written. The levels are read before the columns: the grid binds
// them when it has finished loading.
TEST_F(Grouping, TheLayoutKeepsTheFilterRowAndTheGroupLevels) {
  form->SetName(u"Form1");
  grid->SetName(u"Grid1");
  using gridtest::LayoutHas;
  const std::string plain = gridtest::LayoutBytes(form, grid);
  for (const char* name : {"STFilter.Visible", "STFilter.Location", "STFilter.Local", "STFilter.InstantApply",
                           "DataGrouping.Active", "DataGrouping.Font", "DataGrouping.Color"})
    EXPECT_FALSE(LayoutHas(plain, name)) << name;

  Fill({u"B", u"A"});
  grid->Columns()->Clear();
  for (const char16_t* field : {u"City", u"N"}) grid->Columns()->Add()->SetFieldName(field);
  grid::TSTDBGridExFilter* filter = grid->STFilter();
  filter->SetVisible(true);
  filter->SetLocation(grid::stflInTitleFilterEx);
  filter->SetLocal(true);
  filter->SetInstantApply(false);
  grid::TDBGridExDataGroupsEx* groups = grid->DataGrouping();
  auto* first = static_cast<TDBGridExDataGroupLevelEx*>(groups->GroupLevels()->Add());
  first->SetColumn(grid->Columns()->ColumnAt(1));
  first->Font()->SetSize(14);
  auto* second = static_cast<TDBGridExDataGroupLevelEx*>(groups->GroupLevels()->Add());
  second->SetColumn(grid->Columns()->ColumnAt(0));
  second->SetSortOrder(grid::soDescEx);
  groups->Font()->SetStyle(ui::TFontStyles{ui::fsBold});
  groups->SetActive(true);
  const std::string changed = gridtest::LayoutBytes(form, grid);
  for (const char* name : {"STFilter.Visible", "STFilter.Location", "STFilter.Local", "STFilter.InstantApply",
                           "DataGrouping.Active", "DataGrouping.Font.Style", "DataGrouping.GroupLevels"})
    EXPECT_TRUE(LayoutHas(changed, name)) << name;
  EXPECT_FALSE(LayoutHas(changed, "DataGrouping.Color"));

  grid::TDBGridEx* other = gridtest::ReadIntoSecondGrid(form, grid, changed);

  grid::TSTDBGridExFilter* readFilter = other->STFilter();
  EXPECT_TRUE(readFilter->Visible());
  EXPECT_EQ(readFilter->Location(), grid::stflInTitleFilterEx);
  EXPECT_TRUE(readFilter->Local());
  EXPECT_FALSE(readFilter->InstantApply());  // its own value, not Local's
  grid::TDBGridExDataGroupsEx* readGroups = other->DataGrouping();
  EXPECT_TRUE(readGroups->Active());
  EXPECT_FALSE(readGroups->ParentFont());
  EXPECT_TRUE(readGroups->Font()->Style().Contains(ui::fsBold));
  ASSERT_EQ(readGroups->GroupLevels()->Count(), 2);
  auto* a = static_cast<TDBGridExDataGroupLevelEx*>(readGroups->GroupLevels()->LevelAt(0));
  auto* b = static_cast<TDBGridExDataGroupLevelEx*>(readGroups->GroupLevels()->LevelAt(1));
  ASSERT_EQ(other->Columns()->Count(), 2);
  EXPECT_EQ(a->Column(), other->Columns()->ColumnAt(1));
  EXPECT_EQ(b->Column(), other->Columns()->ColumnAt(0));
  EXPECT_EQ(a->ColumnName(), u"Column_1_N");
  EXPECT_EQ(a->SortOrder(), grid::soAscEx);
  EXPECT_EQ(b->SortOrder(), grid::soDescEx);
  EXPECT_FALSE(a->ParentFont());
  EXPECT_EQ(a->Font()->Size(), 14);
  EXPECT_TRUE(b->ParentFont());
  EXPECT_TRUE(b->Font()->Style().Contains(ui::fsBold));  // follows the groups' font
  EXPECT_EQ(readGroups->ActiveGroupLevelsCount(), 2);
  delete other;
}

TEST_F(Grouping, ARecordChangeWithoutANodeAddsIt) {
  Fill({u"B", u"A"});
  GroupBy(0);
  Tree()->DeleteRecordNode(Tree()->GetNodeByRecordViewNo(1));
  EXPECT_EQ(Groups(), (Texts{u"B(1)"}));
  Tree()->RecordChanged(1);
  EXPECT_EQ(Groups(), (Texts{u"A(1)", u"B(1)"}));
}

TEST_F(Grouping, AFailedRebuildLeavesNoFreedRows) {
  Fill({u"B", u"A", u"C"});
  TDBGridExDataGroupLevelEx* level = GroupBy(0);
  Tree()->ExpandLevel(1);
  ASSERT_EQ(Tree()->FlatVisibleCount(), 6);
  int calls = 0;
  level->OnGetKeyValue = [&](grid::TCustomDBGridEx*, TDBGridExDataGroupLevelEx*, rtl::Variant&) {
    if (++calls == 2) throw rtl::Exception(u"no key");
  };
  EXPECT_THROW(ds.AllChanged(), rtl::Exception);
  // Only nodes the tree still holds are listed, and the grid paints them.
  std::vector<grid::TBaseTreeNodeEx*> held;
  for (auto* n = Tree()->GetFirst(); n; n = Tree()->GetNext(n)) held.push_back(n);
  ASSERT_GT(Tree()->FlatVisibleCount(), 0);
  for (int i = 0; i < Tree()->FlatVisibleCount(); ++i)
    EXPECT_NE(std::find(held.begin(), held.end(), Tree()->FlatVisibleNodeAt(i)), held.end()) << i;
  EXPECT_EQ(grid->DataRowCount(), Tree()->FlatVisibleCount());
  grid->Repaint();
  h.ProcessEvents();
}

TEST_F(Grouping, MoveByClampsAtTheEnds) {
  GroupBy(0);
  EXPECT_EQ(Tree()->FlatVisibleCount(), 0);
  // No row to go to: nothing moves.
  EXPECT_EQ(grid->MoveBy(1), 0);
  EXPECT_EQ(grid->MoveBy(-1), 0);
  Fill({u"B", u"A", u"B", u"C"});
  ds.AllChanged();
  Tree()->ExpandLevel(1);
  grid->SetCurrentGroupNode(Tree()->FlatVisibleNodeAt(0), true);
  EXPECT_EQ(grid->MoveBy(100), 6);
  EXPECT_EQ(grid->CurGroupDataNode(), Tree()->FlatVisibleNodeAt(6));
  EXPECT_EQ(ds.FieldByName(u"City")->AsString(), u"C");
  EXPECT_EQ(grid->MoveBy(-2), -2);
  EXPECT_EQ(ds.FieldByName(u"City")->AsString(), u"B");
  EXPECT_EQ(grid->MoveBy(-100), -4);
  EXPECT_EQ(grid->Row(), grid->TopDataOffset());
}

// After a level is re-sorted, collapsed or expanded the current row stays
// on the dataset's record (or on the group that now hides it), so the
// arrow keys move from the row the user sees.
TEST_F(Grouping, TheCurrentRowFollowsItsRecordThroughResortsAndFolding) {
  Fill({u"B", u"A", u"B", u"C"});  // N = 1..4
  TDBGridExDataGroupLevelEx* level = GroupBy(0);
  Tree()->ExpandLevel(1);  // A, A/2, B, B/1, B/3, C, C/4
  h.ProcessEvents();
  auto rowNode = [&] { return Tree()->FlatVisibleNodeAt(grid->Row() - grid->TopDataOffset()); };
  auto n = [&] { return ds.FieldByName(u"N")->AsInteger(); };
  // The row shows the current node, and the dataset sits on its record.
  auto expectInStep = [&](int N, const String& Group) {
    ASSERT_NE(rowNode(), nullptr);
    EXPECT_EQ(rowNode(), grid->CurGroupDataNode());
    EXPECT_EQ(n(), N);
    TGroupDataTreeNodeEx* node = rowNode();
    if (node->NodeType() == grid::dntDataSetRecordEx) {
      EXPECT_EQ(node->DataSetRecordViewNo() + 1, ds.RecNo());
      node = node->Parent();
    }
    EXPECT_EQ(rtl::VarToStr(node->KeyValue()), Group);
  };
  ds.SetRecNo(2);  // the A record
  expectInStep(2, u"A");
  EXPECT_EQ(grid->Row() - grid->TopDataOffset(), 1);

  level->SetSortOrder(grid::soDescEx);  // C, C/4, B, B/1, B/3, A, A/2
  expectInStep(2, u"A");
  EXPECT_EQ(grid->Row() - grid->TopDataOffset(), 6);
  h.Key(grid, ui::VK_UP);
  expectInStep(2, u"A");  // the A group row: its first record
  h.Key(grid, ui::VK_UP);
  expectInStep(3, u"B");

  level->SetSortOrder(grid::soAscEx);  // A, A/2, B, B/1, B/3, C, C/4
  expectInStep(3, u"B");
  EXPECT_EQ(grid->Row() - grid->TopDataOffset(), 4);

  Tree()->CollapseLevel(1);  // A, B, C: the record's group takes the row
  expectInStep(3, u"B");
  EXPECT_EQ(grid->Row() - grid->TopDataOffset(), 1);
  EXPECT_EQ(rowNode()->NodeType(), grid::dntDataGroupEx);
  h.Key(grid, ui::VK_DOWN);
  expectInStep(4, u"C");

  Tree()->ExpandLevel(1);
  expectInStep(4, u"C");
  EXPECT_EQ(grid->Row() - grid->TopDataOffset(), 5);
  h.Key(grid, ui::VK_DOWN);
  expectInStep(4, u"C");
  EXPECT_EQ(rowNode()->NodeType(), grid::dntDataSetRecordEx);
  h.Key(grid, ui::VK_UP);
  h.Key(grid, ui::VK_UP);
  expectInStep(3, u"B");
}

// The dataset moved by the program while the window shows other rows: the
// record's row comes into sight together with the row it came from, and a
// jump longer than the window still ends with the record's row in sight.
TEST_F(Grouping, AMovedRecordComesIntoSightWithTheRowItCameFrom) {
  std::vector<const char16_t*> cities(20, u"A");
  cities.insert(cities.end(), 20, u"B");
  int n = 0;
  for (const char16_t* c : cities) Add(c, ++n);
  GroupBy(0);
  Tree()->ExpandLevel(1);  // A, a1..a20, B, b1..b20: 42 rows
  h.ProcessEvents();
  const int top = grid->TopDataOffset();
  const int shown = grid->VisibleDataRowCount();
  ASSERT_GT(shown, 3);
  ASSERT_LT(shown, 20);
  auto rowOfView = [&](int View) { return Tree()->IndexOfVisibleRecordViewNo(View) + top; };
  // Where the record the dataset left ends up: the window's first row (the
  // expected top given), its last whole row, or anywhere.
  enum Place { fromAtTop, fromAtBottom, anywhere };
  struct Case {
    int fromRecNo, windowTop, moveBy;
    Place place;
    int expectTop;
  };
  const Case cases[] = {
      // Window below the record: Next shows the record above it too.
      {11, 25, 1, fromAtTop, rowOfView(10)},
      // Two records on: both ends of the step are in sight.
      {11, 25, 2, fromAtTop, rowOfView(10)},
      // Window above the record: Prior shows the record below it too.
      {31, 0, -1, fromAtBottom, 0},
      // A jump beyond the window keeps the target in sight.
      {1, 0, 30, anywhere, 0},
      {40, 22, -35, anywhere, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.fromRecNo << " by " << c.moveBy);
    ds.SetRecNo(c.fromRecNo);
    grid->SafeMoveTop(c.windowTop + top);
    // The record being left is out of sight, so only the move brings it in.
    const int before = rowOfView(c.fromRecNo - 1);
    if (c.place != anywhere) {
      ASSERT_TRUE(before < grid->TopRow() || before >= grid->TopRow() + grid->VisibleDataRowCount());
    }
    ds.MoveBy(c.moveBy);
    const int row = rowOfView(ds.RecNo() - 1);
    EXPECT_EQ(grid->Row(), row);
    EXPECT_GE(row, grid->TopRow());
    EXPECT_LT(row, grid->TopRow() + grid->VisibleDataRowCount());
    if (c.place == fromAtTop) {
      EXPECT_EQ(grid->TopRow(), c.expectTop);
    } else if (c.place == fromAtBottom) {
      EXPECT_EQ(grid->TopRow() + grid->VisibleDataRowCount() - 1, rowOfView(c.fromRecNo - 1));
    }
  }
}

TEST_F(Grouping, LeftCollapsesThenScrolls) {
  Fill({u"B", u"A"});
  GroupBy(0);
  TGroupDataTreeNodeEx* a = Tree()->Root()->ChildAt(0);
  a->SetExpanded(true);
  grid->SetCurrentGroupNode(a, true);
  std::uint16_t key = ui::VK_LEFT;
  grid->GroupKeyDown(key, {});
  EXPECT_FALSE(a->Expanded());
  key = ui::VK_RIGHT;
  grid->GroupKeyDown(key, {});
  EXPECT_TRUE(a->Expanded());
  key = ui::VK_MULTIPLY;
  grid->GroupKeyDown(key, {});
  EXPECT_FALSE(a->Expanded());
}

TEST_F(Grouping, GroupRowsAreMeasuredFromTheirLevel) {
  Fill({u"B", u"A"});
  TDBGridExDataGroupLevelEx* level = GroupBy(0);
  const int plain = grid->GroupNodeRowHeight(Tree()->Root()->ChildAt(0));
  EXPECT_EQ(plain, grid->StdDefaultRowHeight());
  level->SetRowLines(2);
  level->SetRowHeight(5);
  EXPECT_EQ(grid->GroupNodeRowHeight(Tree()->Root()->ChildAt(0)), 2 * (plain - 4) + 5);
}

TEST_F(Grouping, ColumnsDroppedOnThePanelBecomeLevels) {
  Fill({u"B", u"A", u"B", u"C"});
  grid->DataGrouping()->SetGroupPanelVisible(true);
  EXPECT_EQ(grid->OutBoundaryData()->TopIndent(), 30);
  grid->DataGrouping()->SetActive(true);
  // The grid's column drag hands the column over and the drop applies it.
  grid->StartGroupPanelMoving(-1, 10);
  grid->EndGroupPanelMoving(false);
  EXPECT_EQ(grid->DataGrouping()->ActiveGroupLevelsCount(), 0);
  grid->SetToMoveColumnIndex(0);
  grid->StartGroupPanelMoving(-1, 10);
  grid->EndGroupPanelMoving(true);
  ASSERT_EQ(grid->DataGrouping()->ActiveGroupLevelsCount(), 1);
  EXPECT_FALSE(grid->Columns()->ColumnAt(0)->Visible());
  EXPECT_EQ(Groups(), (Texts{u"A(1)", u"B(2)", u"C(1)"}));
  const auto item = grid->DataGrouping()->ActiveGroupLevelAt(0)->GroupPanelRect();
  EXPECT_EQ(grid->OutBoundaryData()->TopIndent(), item.Bottom + 5);

  grid->SetToMoveColumnIndex(1);
  grid->StartGroupPanelMoving(-1, 0);
  grid->EndGroupPanelMoving(true);
  ASSERT_EQ(grid->DataGrouping()->ActiveGroupLevelsCount(), 2);
  EXPECT_EQ(grid->DataGrouping()->ActiveGroupLevelAt(0)->Column(), grid->Columns()->ColumnAt(1));
  EXPECT_EQ(grid->ExtraFirstColumnWidth(), 36);
  const auto first = grid->DataGrouping()->ActiveGroupLevelAt(0)->GroupPanelRect();
  const auto second = grid->DataGrouping()->ActiveGroupLevelAt(1)->GroupPanelRect();
  EXPECT_GT(second.Left, first.Right);
  EXPECT_EQ(second.Top, first.Top + first.Height() / 2);

  // Dropping a level on its own place moves nothing.
  grid->StartGroupPanelMoving(0, first.Left + 2);
  grid->EndGroupPanelMoving(true);
  EXPECT_EQ(grid->DataGrouping()->ActiveGroupLevelAt(0)->Column(), grid->Columns()->ColumnAt(1));
  // Dropping the first level after the second swaps them.
  grid->StartGroupPanelMoving(0, second.Right + 5);
  grid->EndGroupPanelMoving(true);
  EXPECT_EQ(grid->DataGrouping()->ActiveGroupLevelAt(0)->Column(), grid->Columns()->ColumnAt(0));
}

// A click on a grouping-panel item is a click on its column's title: the
// handler hears the column's number, and the level's order turns over.
// The handler may take the level or the columns away; the click then ends
// without touching them.
TEST_F(Grouping, APanelItemClickSurvivesAHandlerThatDropsItsLevel) {
  Fill({u"B", u"A", u"B", u"C"});
  grid->DataGrouping()->SetGroupPanelVisible(true);
  for (int i = 0; i < grid->Columns()->Count(); ++i)
    grid->Columns()->ColumnAt(i)->Title()->SetTitleButton(true);
  grid->SetFocus();
  h.ProcessEvents();
  enum Action { kNothing, kDropLevels, kDropColumns };
  Action action = kNothing;
  std::vector<int> heard;
  grid->OnTitleBtnClick = [&](ui::TObject*, int ACol, grid::TColumnEx*) {
    heard.push_back(ACol);
    if (action == kDropLevels) grid->DataGrouping()->GroupLevels()->Clear();
    if (action == kDropColumns) grid->Columns()->Clear();
  };
  for (Action a : {kNothing, kDropLevels, kDropColumns}) {
    if (grid->Columns()->Count() == 0) grid->Columns()->RebuildColumns();
    for (int i = 0; i < grid->Columns()->Count(); ++i)
      grid->Columns()->ColumnAt(i)->Title()->SetTitleButton(true);
    if (grid->DataGrouping()->ActiveGroupLevelsCount() == 0) GroupBy(1);
    h.ProcessEvents();
    action = a;
    heard.clear();
    TDBGridExDataGroupLevelEx* level =
        static_cast<TDBGridExDataGroupLevelEx*>(grid->DataGrouping()->ActiveGroupLevelAt(0));
    const grid::TSortOrderEx before = level->SortOrder();
    const ui::TRect item = level->GroupPanelRect();
    h.Click(grid, ui::TPoint{item.Left + 5, (item.Top + item.Bottom) / 2});
    h.ProcessEvents();
    grid->Widget()->grab();
    EXPECT_EQ(heard, std::vector<int>{1}) << a;
    if (a == kNothing) {
      EXPECT_NE(level->SortOrder(), before);
    } else {
      EXPECT_EQ(grid->DataGrouping()->ActiveGroupLevelsCount(), 0) << a;
    }
  }
}

// Over a panel item the item is hot, and its filter button lights up alone
// once the mouse rests on it; leaving the panel puts both out.
TEST_F(Grouping, APanelItemsFilterButtonIsHotOnItsOwn) {
  Fill({u"B", u"A", u"B"});
  grid->STFilter()->SetVisible(true);
  grid->STFilter()->SetLocation(grid::stflInTitleFilterEx);
  grid->DataGrouping()->SetGroupPanelVisible(true);
  GroupBy(1);
  h.ProcessEvents();
  grid::TDBGridExGrouping* grouping = grid::TCustomDBGridExPrivate::Of(grid)->FGrouping.get();
  const ui::TRect item = grid->DataGrouping()->ActiveGroupLevelAt(0)->GroupPanelRect();
  const int mid = (item.Top + item.Bottom) / 2;
  ui::TRect button;
  ASSERT_TRUE(grouping->GroupPanelFilterButtonAt(0, ui::TPoint{item.Right - 4, mid}, button));
  auto buttonPixels = [&] {
    const QImage img = grid->Widget()->grab().toImage();
    std::vector<QRgb> out;
    for (int y = button.Top; y < button.Bottom; ++y)
      for (int x = button.Left; x < button.Right; ++x) out.push_back(img.pixel(x, y));
    return out;
  };
  h.MouseMove(grid, ui::TPoint{item.Left + 4, mid});
  EXPECT_EQ(grouping->HotGroupPanelLevel(), 0);
  EXPECT_FALSE(grouping->HotGroupPanelFilterButton());
  const std::vector<QRgb> itemHot = buttonPixels();
  h.MouseMove(grid, ui::TPoint{(button.Left + button.Right) / 2, mid});
  EXPECT_EQ(grouping->HotGroupPanelLevel(), 0);
  EXPECT_TRUE(grouping->HotGroupPanelFilterButton());
  EXPECT_NE(buttonPixels(), itemHot);
  h.MouseMove(grid, ui::TPoint{item.Right + 40, item.Bottom + 2});
  EXPECT_EQ(grouping->HotGroupPanelLevel(), -1);
  EXPECT_FALSE(grouping->HotGroupPanelFilterButton());
}

TEST_F(Grouping, GroupedGridWithItsPanelScreenshot) {
  Fill({u"Paris", u"Rome", u"Paris", u"Oslo", u"Rome", u"Paris"});
  grid->DataGrouping()->SetGroupPanelVisible(true);
  GroupBy(0);
  Tree()->Root()->ChildAt(1)->SetExpanded(true);
  grid->Repaint();
  h.ProcessEvents();
  const std::string file = h.SaveScreenshot(form, "grouped_grid_with_panel");
  EXPECT_TRUE(std::filesystem::exists(file));
  // The indent band of the records is painted in the level colour.
  const int y = grid->CellBounds(1, grid->TopDataOffset() + 2).Top + 3;
  const int x = grid->CellBounds(1, grid->TopDataOffset() + 2).Left + 4;
  EXPECT_EQ(ui::ColorToRGB(h.PixelAt(grid, x, y)),
            ui::ColorToRGB(grid->DataGrouping()->ActiveGroupLevelAt(0)->Color()));
}

TEST_F(Grouping, ExportsATreeToATreeView) {
  grid::TTreeListEx tree{nullptr};
  auto* a = tree.AddChild(u"A", nullptr, nullptr);
  tree.AddChild(u"B", a, nullptr);
  tree.AddChild(u"D", nullptr, nullptr);
  a->SetExpanded(true);
  ui::TTreeView view(form);
  tree.ExportToTreeView(&view, tree.GetFirst(), nullptr, false);
  ASSERT_EQ(view.Items()->Count(), 3);
  EXPECT_EQ(view.Items()->TopCount(), 2);
  EXPECT_EQ(view.Items()->TopItem(0)->Item(0)->Text(), u"B");
  EXPECT_TRUE(view.Items()->TopItem(0)->Expanded());
}

}  // namespace

namespace {

TEST_F(Grouping, ALevelLetsGoOfAColumnThatGoes) {
  Fill({u"B", u"A"});
  TDBGridExDataGroupLevelEx* level = GroupBy(0);
  // Default columns go with the link; the level must not keep a freed one.
  grid->SetDataSource(nullptr);
  EXPECT_EQ(level->Column(), nullptr);
  EXPECT_EQ(grid->DataGrouping()->ActiveGroupLevelsCount(), 0);
  EXPECT_EQ(Tree()->Root()->Count(), 0);
  grid->Repaint();
  h.ProcessEvents();
}

}  // namespace

namespace {

// Every way the columns of a grid grouped by two levels are replaced: the grid
// must be left listing only columns it still has, and paint.
TEST_F(Grouping, ColumnsReplacedUnderTwoLevelsLeaveNoFreedColumnVisible) {
  form->SetName(u"Form1");
  grid->SetName(u"Grid1");
  const std::vector<std::pair<const char*, std::function<void()>>> replacements = {
      {"Clear", [&] { grid->Columns()->Clear(); }},
      {"SetState(csDefault)", [&] { grid->Columns()->SetState(grid::csDefault); }},
      {"stored layout",
       [&] {
         const std::string bytes = gridtest::LayoutBytes(form, grid);
         gridtest::ReadLayout(form, grid, bytes);
       }},
  };
  Fill({u"B", u"A", u"B"});
  for (const auto& [name, replace] : replacements) {
    SCOPED_TRACE(name);
    grid->DataGrouping()->GroupLevels()->Clear();
    grid->Columns()->Clear();
    for (const char16_t* field : {u"City", u"N"}) grid->Columns()->Add()->SetFieldName(field);
    GroupBy(0);
    GroupBy(1);
    ASSERT_EQ(grid->DataGrouping()->ActiveGroupLevelsCount(), 2);
    grid->Repaint();
    h.ProcessEvents();

    replace();
    std::vector<grid::TColumnEx*> held;
    for (int i = 0; i < grid->Columns()->Count(); ++i) held.push_back(grid->Columns()->ColumnAt(i));
    // Compared by address only: a listed column that left may already be freed.
    for (grid::TColumnEx* column : grid->VisibleColumns())
      EXPECT_NE(std::find(held.begin(), held.end(), column), held.end());
    grid->Repaint();
    h.ProcessEvents();
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.FieldByName(u"City")->AsString(), u"B");
  }
}

}  // namespace

namespace {

// The groups built while a layout is read come up as the layout says, also
// when the grid's data is already open.
TEST_F(Grouping, AStoredLayoutOpensItsGroupsWhenTheDataIsOpen) {
  form->SetName(u"Form1");
  grid->SetName(u"Grid1");
  Fill({u"B", u"A", u"B"});
  grid->Columns()->Clear();
  for (const char16_t* field : {u"City", u"N"}) grid->Columns()->Add()->SetFieldName(field);
  grid->DataGrouping()->SetDefaultStateExpanded(true);
  GroupBy(0);
  const std::string bytes = gridtest::LayoutBytes(form, grid);
  ASSERT_TRUE(gridtest::LayoutHas(bytes, "DataGrouping.DefaultStateExpanded"));

  for (const bool secondGrid : {false, true}) {
    SCOPED_TRACE(secondGrid ? "a second grid" : "the same grid");
    grid::TDBGridEx* target = grid;
    if (secondGrid) {
      target = new grid::TDBGridEx(form);
      target->SetParent(form);
      target->SetDataSource(&src);
      grid->SetName(u"Grid1Written");
      target->SetName(u"Grid1");
    } else {
      grid->DataGrouping()->GroupLevels()->Clear();
      grid->DataGrouping()->SetActive(false);
      grid->DataGrouping()->SetDefaultStateExpanded(false);
    }
    gridtest::ReadLayout(form, target, bytes);
    EXPECT_TRUE(target->DataGrouping()->DefaultStateExpanded());
    ASSERT_TRUE(target->DataGroupingWorks());
    grid::TGridGroupDataTreeEx* tree = target->DataGrouping()->GroupDataTree();
    ASSERT_EQ(tree->Root()->Count(), 2);
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(tree->Root()->ChildAt(i)->Expanded()) << i;
    // Two group rows and the three records under them.
    EXPECT_EQ(target->DataRowCount(), 5);
    if (secondGrid) delete target;
  }
}

}  // namespace

namespace {

// A rectangle dragged over a grouped grid covers the records of the rows it
// spans, which are not the records between its ends in the dataset's order.
TEST_F(Grouping, ADraggedRectangleCoversTheRowsItSpans) {
  grid->SetOptions(grid->Options() + grid::dgMultiSelect);
  Fill({u"B", u"A", u"B", u"C"});
  GroupBy(0);
  Tree()->ExpandLevel(1);
  h.ProcessEvents();
  // A, its record N=2, B, its records N=1 and N=3, C, its record N=4.
  const int top = grid->TopDataOffset(), n = grid->DataColToGridCol(1), city = grid->DataColToGridCol(0);
  auto cell = [&](int Col, int DataRow) {
    return grid->CellRangeRect(Col, top + DataRow, Col, top + DataRow);
  };
  auto inside = [&](const ui::TRect& R) { return ui::TPoint{R.Left + 4, (R.Top + R.Bottom) / 2}; };
  h.MouseDown(grid, inside(cell(n, 1)));
  h.MouseMove(grid, inside(cell(n, 4)), {ui::ssLeft});
  h.MouseUp(grid, inside(cell(n, 4)));
  ASSERT_EQ(grid->Selection()->SelectionType(), grid::gstRectangle);
  EXPECT_EQ(ds.FieldByName(u"N")->AsInteger(), 3);
  EXPECT_EQ(ds.RecNo(), 3);

  const QImage img = grid->Widget()->grab().toImage();
  auto colour = [&](const ui::TRect& R) {
    std::map<QRgb, int> seen;
    for (int y = R.Top + 1; y < R.Bottom - 1; ++y)
      for (int x = R.Left + 1; x < R.Right - 1; ++x) ++seen[img.pixel(x, y)];
    return std::max_element(seen.begin(), seen.end(), [](auto& A, auto& B) { return A.second < B.second; })
        ->first;
  };
  const QRgb plain = colour(cell(n, 6));
  for (int row : {1, 3, 4}) {
    EXPECT_TRUE(grid->IsCellSelected(n, top + row, 1)) << row;
    EXPECT_FALSE(grid->IsCellSelected(city, top + row, 0)) << row;
    EXPECT_NE(colour(cell(n, row)), plain) << row;
  }
  EXPECT_FALSE(grid->IsCellSelected(n, top + 6, 1));
  EXPECT_EQ(colour(cell(n, 3)), colour(cell(n, 1)))
      << "a record inside the rectangle looks as its first does";
}

}  // namespace

namespace {

// The mouse alone: a title dragged up onto the grouping panel groups by its
// column; the panel item dragged back down among the titles ungroups it and
// shows the column again.
TEST_F(Grouping, ATitleDraggedOntoThePanelAndBackGroupsAndUngroups) {
  Fill({u"B", u"A", u"B"});
  grid->SetOptionsEx(grid->OptionsEx() + grid::dghColumnMove);
  grid->DataGrouping()->SetGroupPanelVisible(true);
  grid->DataGrouping()->SetActive(true);
  h.ProcessEvents();
  auto titleOf = [&](int DataCol) {
    const int c = grid->DataColToGridCol(DataCol);
    const ui::TRect r = grid->CellRangeRect(c, 0, c, 0);
    return ui::TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  };
  const ui::TPoint city = titleOf(0);
  h.MouseDown(grid, city);
  h.MouseMove(grid, {city.X + 10, city.Y}, {ui::ssLeft});
  h.MouseMove(grid, {city.X + 20, city.Y}, {ui::ssLeft});
  h.MouseMove(grid, {20, 8}, {ui::ssLeft});
  h.MouseMove(grid, {24, 10}, {ui::ssLeft});
  h.MouseUp(grid, ui::TPoint{24, 10});
  h.ProcessEvents();
  ASSERT_EQ(grid->DataGrouping()->ActiveGroupLevelsCount(), 1);
  EXPECT_EQ(grid->DataGrouping()->ActiveGroupLevelAt(0)->Column(), grid->Columns()->ColumnAt(0));
  EXPECT_FALSE(grid->Columns()->ColumnAt(0)->Visible());
  EXPECT_EQ(Groups(), (Texts{u"A(1)", u"B(2)"}));

  const ui::TRect item = grid->DataGrouping()->ActiveGroupLevelAt(0)->GroupPanelRect();
  const ui::TPoint from{(item.Left + item.Right) / 2, (item.Top + item.Bottom) / 2};
  h.MouseDown(grid, from);
  h.MouseMove(grid, {from.X + 5, from.Y}, {ui::ssLeft});
  const ui::TPoint n = titleOf(1);
  h.MouseMove(grid, {n.X, n.Y}, {ui::ssLeft});
  h.MouseMove(grid, {n.X + 4, n.Y}, {ui::ssLeft});
  h.MouseUp(grid, ui::TPoint{n.X + 4, n.Y});
  h.ProcessEvents();
  EXPECT_EQ(grid->DataGrouping()->ActiveGroupLevelsCount(), 0);
  EXPECT_TRUE(grid->Columns()->ColumnAt(0)->Visible());
  EXPECT_EQ(grid->DBGridExState(), grid::dgsNormal);
}

// A descendant colours, draws and takes presses on group rows, the indent
// and the grouping panel its own way: what it draws is what shows, and the
// presses reach it.
class THookedGroupsGrid : public grid::TDBGridEx {
 public:
  using TDBGridEx::TDBGridEx;
  std::vector<std::string> calls;
  bool Heard(const std::string& Call) const {
    return std::find(calls.begin(), calls.end(), Call) != calls.end();
  }

  bool HighlightGroupDataCellColor(int DataCol, int DataRow, ui::TFont* AFont, grid::TColor& Background,
                                   grid::TGridDrawState State) override {
    calls.push_back("highlight");
    TDBGridEx::HighlightGroupDataCellColor(DataCol, DataRow, AFont, Background, State);
    Background = ui::clLime;
    return true;
  }
  void DrawGroupDataRow(int ACol, int ARow, ui::TRect ARect, grid::TGridDrawState State) override {
    calls.push_back("row");
    TDBGridEx::DrawGroupDataRow(ACol, ARow, ARect, State);
  }
  void DrawExtraFirstColumnArea(int ARow, ui::TRect ARect) override {
    TDBGridEx::DrawExtraFirstColumnArea(ARow, ARect);
    Canvas()->Brush()->SetColor(ui::clFuchsia);
    Canvas()->FillRect(ui::TRect{ARect.Left, ARect.Top, ARect.Left + 4, ARect.Bottom});
  }
  void DrawGroupPanel(int LevelIndex, ui::TRect ARect) override {
    TDBGridEx::DrawGroupPanel(LevelIndex, ARect);
    Canvas()->Brush()->SetColor(ui::clAqua);
    Canvas()->FillRect(ui::TRect{ARect.Left + 2, ARect.Top + 2, ARect.Left + 6, ARect.Top + 6});
  }
  void GroupPanelMouseDown(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) override {
    calls.push_back("panel press");
    TDBGridEx::GroupPanelMouseDown(Button, Shift, X, Y);
  }
  void StartGroupPanelMoving(int LevelIndex, int X) override {
    calls.push_back("panel drag");
    TDBGridEx::StartGroupPanelMoving(LevelIndex, X);
  }
  void GroupingRowCountChanged() override {
    calls.push_back("row count");
    TDBGridEx::GroupingRowCountChanged();
  }
  bool GroupRowMouseDown(int X, int Y) override {
    calls.push_back("row press");
    return TDBGridEx::GroupRowMouseDown(X, Y);
  }
};

TEST_F(Grouping, ADescendantsGroupRowAndPanelHooksAreCalled) {
  Fill({u"B", u"A", u"B"});
  grid->SetVisible(false);
  auto* hooked = new THookedGroupsGrid(form);
  hooked->SetParent(form);
  hooked->SetBounds(0, 0, 400, 300);
  hooked->SetDataSource(&src);
  auto* level = static_cast<TDBGridExDataGroupLevelEx*>(hooked->DataGrouping()->GroupLevels()->Add());
  level->SetColumn(hooked->Columns()->ColumnAt(0));
  level->SetColor(ui::clYellow);
  hooked->DataGrouping()->SetGroupPanelVisible(true);
  hooked->DataGrouping()->SetActive(true);
  hooked->SetFocus();
  h.ProcessEvents();
  grid::TGridGroupDataTreeEx* tree = hooked->DataGrouping()->GroupDataTree();
  const int top = hooked->TopDataOffset();
  const int col = hooked->DataColToGridCol(0);
  auto centre = [](const ui::TRect& R) { return ui::TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}; };

  // A press on A's expand button: the row press, then the rows recounted.
  ASSERT_EQ(rtl::VarToStr(tree->FlatVisibleNodeAt(0)->KeyValue()), u"A");
  const ui::TRect a = hooked->CellBounds(col, top);
  h.Click(hooked, ui::TPoint{a.Left + 9, (a.Top + a.Bottom) / 2});
  EXPECT_TRUE(hooked->Heard("row press"));
  EXPECT_TRUE(tree->FlatVisibleNodeAt(0)->Expanded());
  EXPECT_TRUE(hooked->Heard("row count"));

  // The current group row shows the descendant's highlight; the record row
  // under it the descendant's mark in its indent; the panel item its corner.
  hooked->Invalidate();
  h.ProcessEvents();
  const QImage shown = h.ShownImage(hooked);
  auto at = [&](int X, int Y) {
    const QColor c = shown.pixelColor(X, Y);
    return static_cast<std::uint32_t>(c.red() | c.green() << 8 | c.blue() << 16);
  };
  EXPECT_TRUE(hooked->Heard("row"));
  EXPECT_TRUE(hooked->Heard("highlight"));
  EXPECT_EQ(at(a.Left + 40, a.Top + 2), ui::ColorToRGB(ui::clLime));
  const ui::TRect record = hooked->CellBounds(col, top + 1);
  ASSERT_EQ(tree->FlatVisibleNodeAt(1)->NodeType(), grid::dntDataSetRecordEx);
  EXPECT_EQ(at(record.Left + 1, (record.Top + record.Bottom) / 2), ui::ColorToRGB(ui::clFuchsia));
  EXPECT_EQ(at(record.Left + 10, (record.Top + record.Bottom) / 2), ui::ColorToRGB(ui::clYellow));
  const ui::TRect item = hooked->DataGrouping()->ActiveGroupLevelAt(0)->GroupPanelRect();
  EXPECT_EQ(at(item.Left + 3, item.Top + 3), ui::ColorToRGB(ui::clAqua));

  // A press on the panel item (its title is no button): the press, then the drag.
  h.MouseDown(hooked, centre(item));
  EXPECT_TRUE(hooked->Heard("panel press"));
  EXPECT_TRUE(hooked->Heard("panel drag"));
  EXPECT_EQ(hooked->DBGridExState(), grid::dgsGroupPanelTitleMoving);
  h.MouseUp(hooked, centre(item));
  EXPECT_EQ(hooked->DBGridExState(), grid::dgsNormal);
  EXPECT_EQ(hooked->DataGrouping()->ActiveGroupLevelsCount(), 1);
  hooked->SetDataSource(nullptr);
  delete hooked;
}

}  // namespace

namespace {

// Fonts of the groups and of a level follow their parent until one is
// assigned, also one equal to the font followed: afterwards a change of the
// parent's font no longer reaches them.
TEST_F(Grouping, AnAssignedFontStopsFollowingEvenWhenEqual) {
  grid::TDBGridExDataGroupsEx* groups = grid->DataGrouping();
  grid::TGridDataGroupLevelEx* level = groups->GroupLevels()->Add();
  const int size = grid->Font()->Size();
  grid->Font()->SetSize(size + 3);
  EXPECT_EQ(groups->Font()->Size(), size + 3);
  EXPECT_EQ(level->Font()->Size(), size + 3);

  ui::TFont same;
  same.Assign(groups->Font());
  level->SetFont(&same);
  EXPECT_FALSE(level->ParentFont());
  groups->SetFont(&same);
  EXPECT_FALSE(groups->ParentFont());
  grid->Font()->SetSize(size + 6);
  EXPECT_EQ(groups->Font()->Size(), size + 3);
  EXPECT_EQ(level->Font()->Size(), size + 3);
}

}  // namespace

namespace {

// A level is written with its look, column and sort order in the order the
// data grid's layouts hold them, and reads back the same.
TEST_F(Grouping, ALevelIsWrittenInItsPublishedOrder) {
  form->SetName(u"Form1");
  grid->SetName(u"Grid1");
  Fill({u"B", u"A"});
  grid->Columns()->Clear();
  for (const char16_t* field : {u"City", u"N"}) grid->Columns()->Add()->SetFieldName(field);
  TDBGridExDataGroupLevelEx* level = GroupBy(0);
  level->SetColor(ui::clYellow);
  level->Font()->SetSize(15);
  level->SetSortOrder(grid::soDescEx);
  const std::string bytes = gridtest::LayoutBytes(form, grid);
  const std::size_t levels = bytes.find("GroupLevels");
  ASSERT_NE(levels, std::string::npos);
  std::size_t last = levels;
  for (const std::string name :
       {"Color", "ColumnName", "Font.Height", "ParentColor", "ParentFont", "SortOrder"}) {
    const std::size_t at = bytes.find(std::string(1, static_cast<char>(name.size())) + name, levels);
    ASSERT_NE(at, std::string::npos) << name;
    EXPECT_GT(at, last) << name;
    last = at;
  }
  grid::TDBGridEx* other = gridtest::ReadIntoSecondGrid(form, grid, bytes);
  auto* read = static_cast<TDBGridExDataGroupLevelEx*>(other->DataGrouping()->GroupLevels()->LevelAt(0));
  EXPECT_EQ(read->Color(), ui::clYellow);
  EXPECT_FALSE(read->ParentColor());
  EXPECT_EQ(read->Font()->Size(), 15);
  EXPECT_FALSE(read->ParentFont());
  EXPECT_EQ(read->SortOrder(), grid::soDescEx);
  EXPECT_EQ(read->Column(), other->Columns()->ColumnAt(0));
  delete other;
}

}  // namespace

namespace {

// Handlers the application writes for keys and group row texts may clear
// the columns or the levels, or change the data, while the grid reads or
// paints through them. The grid then groups by what is left and paints,
// and holds no freed level or node (run under ASan).
TEST_F(Grouping, HandlersThatRegroupWhileAskedLeaveASoundGrid) {
  enum Event { LevelKey, ColumnKey, KeyText, LevelRowText, GridRowText };
  enum Action { ClearColumns, ClearLevels, DeleteRecord };
  enum Provoke { Regroup, PostEdit, InsertRecord, Paint };
  struct Case {
    const char* name;
    Event event;
    Action action;
    Provoke provoke;
  };
  const Case cases[] = {
      {"key clears columns", LevelKey, ClearColumns, Regroup},
      {"column key clears columns", ColumnKey, ClearColumns, Regroup},
      {"key clears levels", LevelKey, ClearLevels, Regroup},
      {"column key clears levels", ColumnKey, ClearLevels, Regroup},
      {"key deletes a record", LevelKey, DeleteRecord, Regroup},
      {"key of a posted record clears columns", LevelKey, ClearColumns, PostEdit},
      {"key of a posted record clears levels", LevelKey, ClearLevels, PostEdit},
      {"key of an inserted record clears levels", LevelKey, ClearLevels, InsertRecord},
      {"key text clears levels", KeyText, ClearLevels, Paint},
      {"row text clears columns", LevelRowText, ClearColumns, Paint},
      {"grid's row text clears levels", GridRowText, ClearLevels, Paint},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    grid->DataGrouping()->GroupLevels()->Clear();
    grid->DataGrouping()->SetActive(false);
    grid->OnDataGroupGetRowText = nullptr;
    grid->Columns()->Clear();
    for (const char16_t* field : {u"City", u"N"}) grid->Columns()->Add()->SetFieldName(field);
    while (ds.RecordCount() > 0) ds.Delete();
    Fill({u"B", u"A", u"B", u"C"});
    TDBGridExDataGroupLevelEx* first = GroupBy(0);
    GroupBy(1);
    Tree()->ExpandLevel(1);
    Tree()->ExpandLevel(2);
    grid->Repaint();
    h.ProcessEvents();

    // A record's own event reads its key once; a regroup or a paint asks
    // again and again, and the handler strikes in the middle.
    const int strikeAt = c.provoke == PostEdit || c.provoke == InsertRecord ? 1 : 2;
    bool armed = false;
    int calls = 0;
    auto act = [&] {
      if (!armed || ++calls < strikeAt) return;
      armed = false;
      switch (c.action) {
        case ClearColumns:
          grid->Columns()->Clear();
          break;
        case ClearLevels:
          grid->DataGrouping()->GroupLevels()->Clear();
          break;
        case DeleteRecord:
          ds.Last();
          ds.Delete();
          break;
      }
    };
    grid::TColumnEx* column = grid->Columns()->ColumnAt(0);
    switch (c.event) {
      case LevelKey:
        first->OnGetKeyValue = [&](grid::TCustomDBGridEx*, TDBGridExDataGroupLevelEx*, rtl::Variant&) {
          act();
        };
        break;
      case ColumnKey:
        column->OnGroupGetKeyValue = [&](grid::TCustomDBGridEx*, grid::TColumnEx*, rtl::Variant&) { act(); };
        break;
      case KeyText:
        column->OnGroupGetKeyValueAsText = [&](grid::TCustomDBGridEx*, TGroupDataTreeNodeEx*,
                                               const rtl::Variant&, String&) { act(); };
        break;
      case LevelRowText:
        first->OnGetGroupRowText = [&](grid::TCustomDBGridEx*, TGroupDataTreeNodeEx*, String&) { act(); };
        break;
      case GridRowText:
        grid->OnDataGroupGetRowText = [&](grid::TCustomDBGridEx*, TGroupDataTreeNodeEx*, String&) { act(); };
        break;
    }
    armed = true;
    switch (c.provoke) {
      case Regroup:
        ds.AllChanged();
        break;
      case PostEdit:
        ds.SetRecNo(2);
        ds.Edit();
        ds.FieldByName(u"City")->SetAsString(u"D");
        ds.Post();
        break;
      case InsertRecord:
        ds.SetRecNo(2);
        ds.Insert();
        ds.Cancel();
        break;
      case Paint:
        grid->Invalidate();
        break;
    }
    grid->Repaint();
    h.ProcessEvents();
    EXPECT_FALSE(armed);

    // What is left groups the records as they stand.
    grid::TDBGridExDataGroupsEx* groups = grid->DataGrouping();
    const bool levelsLeft = c.action != ClearLevels;
    const bool columnsLeft = c.action != ClearColumns;
    EXPECT_EQ(groups->ActiveGroupLevelsCount(), levelsLeft && columnsLeft ? 2 : 0);
    std::vector<grid::TGridDataGroupLevelEx*> live;
    for (int i = 0; i < groups->GroupLevels()->Count(); ++i)
      live.push_back(groups->GroupLevels()->LevelAt(i));
    std::vector<grid::TBaseTreeNodeEx*> held;
    int records = 0;
    for (auto* n = Tree()->GetFirst(); n; n = Tree()->GetNext(n)) {
      held.push_back(n);
      auto* node = static_cast<TGroupDataTreeNodeEx*>(n);
      if (node->NodeType() == grid::dntDataSetRecordEx) {
        ++records;
      } else {
        EXPECT_NE(std::find(live.begin(), live.end(), node->DataGroup()), live.end());
      }
    }
    for (int i = 0; i < Tree()->FlatVisibleCount(); ++i)
      EXPECT_NE(std::find(held.begin(), held.end(), Tree()->FlatVisibleNodeAt(i)), held.end());
    if (grid->DataGroupingWorks()) {
      EXPECT_EQ(records, ds.RecordCount());
    }
    grid->Repaint();
    h.ProcessEvents();
  }
}

}  // namespace

namespace {

// The key texts and group row texts are asked while the group rows paint; a
// handler there may free the grid. The paint ends, nothing of the grid is
// read after it, and the handler runs to its end though it freed the event
// it was called through (run under ASan).
TEST_F(Grouping, RowTextHandlersThatFreeTheGridDuringItsPaintEndThePaint) {
  Fill({u"B", u"A", u"B"});
  grid->SetDataSource(nullptr);
  enum Event { ColumnKeyText, LevelKeyText, LevelRowText, GridRowText };
  const std::pair<Event, const char*> events[] = {{ColumnKeyText, "column's key text"},
                                                  {LevelKeyText, "level's key text"},
                                                  {LevelRowText, "level's row text"},
                                                  {GridRowText, "grid's row text"}};
  for (const auto& [event, name] : events) {
    SCOPED_TRACE(name);
    auto* g = NewGroupedGrid(400, 300);
    auto* level = static_cast<TDBGridExDataGroupLevelEx*>(g->DataGrouping()->GroupLevels()->LevelAt(0));
    g->Repaint();
    h.ProcessEvents();
    ASSERT_EQ(g->DataGrouping()->GroupDataTree()->Root()->Count(), 2);
    const ui::TLifeMark alive = g->LifeMark();
    int calls = 0;
    bool ended = false;
    // What the handler holds is read after it freed the grid.
    auto strike = [&calls, &ended, g, held = std::string(32, 'x')] {
      if (calls++) return;
      ui::Free(g);
      ended = held.size() == 32;
    };
    switch (event) {
      case ColumnKeyText:
        g->Columns()->ColumnAt(0)->OnGroupGetKeyValueAsText =
            [strike](grid::TCustomDBGridEx*, TGroupDataTreeNodeEx*, const rtl::Variant&, String&) {
              strike();
            };
        break;
      case LevelKeyText:
        level->OnGetKeyValueAsText = [strike](grid::TCustomDBGridEx*, TGroupDataTreeNodeEx*,
                                              const rtl::Variant&, String&) { strike(); };
        break;
      case LevelRowText:
        level->OnGetGroupRowText = [strike](grid::TCustomDBGridEx*, TGroupDataTreeNodeEx*, String&) {
          strike();
        };
        break;
      case GridRowText:
        g->OnDataGroupGetRowText = [strike](grid::TCustomDBGridEx*, TGroupDataTreeNodeEx*, String&) {
          strike();
        };
        break;
    }
    g->Invalidate();
    h.ProcessEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(*alive);
    if (*alive) ui::Free(g);
    // The form goes on painting without it.
    form->Repaint();
    h.ProcessEvents();
  }
}

}  // namespace

namespace {

// A level's row sizes are plain integers: at their extremes a group row is
// still one a screen holds, and the grid paints it.
TEST_F(Grouping, GroupRowSizesAtTheirExtremesStayOnAScreen) {
  Fill({u"B", u"A"});
  TDBGridExDataGroupLevelEx* level = GroupBy(0);
  constexpr int big = std::numeric_limits<int>::max();
  constexpr int low = std::numeric_limits<int>::min();
  const std::pair<int, int> sizes[] = {{big, 0}, {big, big}, {1, low}, {0, big}, {big, low}};
  for (const auto& [lines, height] : sizes) {
    SCOPED_TRACE(std::to_string(lines) + " lines, " + std::to_string(height));
    level->SetRowLines(lines);
    level->SetRowHeight(height);
    const int row = grid->GroupNodeRowHeight(Tree()->Root()->ChildAt(0));
    EXPECT_GE(row, 1);
    EXPECT_LE(row, grid::TCustomDBGridEx::kMaxRowExtent);
    grid->UpdateAllDataRowHeights();
    grid->Repaint();
    h.ProcessEvents();
  }
}

}  // namespace

namespace {

// A group row's caption sits one pixel below the row's top on a flat grid
// and two pixels below on a raised one.
TEST_F(Grouping, TheGroupRowCaptionKeepsItsTopMargin) {
  Fill({u"A", u"A"});
  GroupBy(0);
  Tree()->ExpandLevel(1);
  ds.Last();  // the current row is a record's, so no focus frame is drawn on the group row
  auto inkTop = [&](bool Flat) {
    grid->SetFlat(Flat);
    h.ProcessEvents();
    const QImage img = grid->Widget()->grab().toImage();
    const ui::TRect r = grid->CellRangeRect(grid->FixedCols(), grid->TopDataOffset(), grid->ColCount() - 1,
                                            grid->TopDataOffset());
    const QRgb background = img.pixel(r.Right - 4, (r.Top + r.Bottom) / 2);
    // Lines across the whole row close the row above; the row's own area
    // starts below them.
    int area = -1;
    for (int y = r.Top; y < r.Bottom - 1; ++y) {
      int ink = 0, width = 0;
      for (int x = r.Left + 18 + 1; x < r.Right - 4; ++x, ++width)
        if (img.pixel(x, y) != background) ++ink;
      if (ink < width && area < 0) area = y;
      if (ink > 0 && ink < width) return y - area;
    }
    return -1;
  };
  const int flat = inkTop(true);
  const int raised = inkTop(false);
  ASSERT_GE(flat, 0);
  EXPECT_EQ(raised - flat, 1);
}

// A grouped grid scrolled by the keys and the wheel tells
// each change of its top row, with the top row it now has; a handler there
// that frees the grid ends the scroll quietly.
TEST_F(Grouping, TheTopLeftHandlerHearsEveryScrollOfTheGroupTree) {
  std::vector<const char16_t*> cities(20, u"A");
  cities.insert(cities.end(), 20, u"B");
  int n = 0;
  for (const char16_t* c : cities) Add(c, ++n);
  ds.First();
  grid->SetDataSource(nullptr);
  const std::vector<std::pair<const char*, std::function<void(grid::TDBGridEx*)>>> scrolls = {
      {"Down to the bottom and on",
       [](grid::TDBGridEx* G) {
         const ui::TLifeMark alive = G->LifeMark();
         for (int i = 0; i < 14 && *alive; ++i) uitest::PressKey(G, {ui::VK_DOWN, {}, 0});
       }},
      {"PgDn",
       [](grid::TDBGridEx* G) {
         uitest::PressKey(G, {ui::VK_NEXT, {}, 0});
       }},
      {"the wheel",
       [](grid::TDBGridEx* G) {
         uitest::Wheel(G, {G->ClientWidth() / 2, G->ClientHeight() / 2}, -360, {});
       }},
  };
  for (const auto& [name, scroll] : scrolls) {
    for (const bool frees : {false, true}) {
      SCOPED_TRACE(std::string(name) + (frees ? ", the handler frees the grid" : ""));
      ds.First();
      auto* g = NewGroupedGrid(300, 200);
      g->DataGrouping()->GroupDataTree()->ExpandLevel(1);
      h.ProcessEvents();
      g->SetFocus();
      h.ProcessEvents();
      const ui::TLifeMark alive = g->LifeMark();
      const int topBefore = g->TopRow();
      std::vector<int> heard;
      g->OnTopLeftChanged = [&heard, g, frees](ui::TObject*) {
        heard.push_back(g->TopRow());
        if (frees && heard.size() == 1) ui::Free(g);
      };
      scroll(g);
      h.ProcessEvents();
      if (frees) {
        EXPECT_FALSE(*alive);
        if (*alive) ui::Free(g);
        continue;
      }
      ASSERT_TRUE(*alive);
      ASSERT_NE(g->TopRow(), topBefore) << "the action scrolls the grouped grid; row " << g->Row() << " of "
                                        << g->RowCount() << ", record " << ds.RecNo();
      ASSERT_FALSE(heard.empty()) << "the scroll was not told";
      EXPECT_EQ(heard.back(), g->TopRow());
      g->OnTopLeftChanged = nullptr;
      ui::Free(g);
      h.ProcessEvents();
    }
  }
}

// Ctrl+End and Ctrl+Home go to the last and the first row of the grouped
// view, the dataset on the record that row shows, whether the groups are
// open or closed and whether the current row starts in the middle.
TEST_F(Grouping, CtrlEndAndCtrlHomeGoToTheEndsOfTheGroupedView) {
  for (int i = 0; i < 24; ++i) Add(i % 3 == 0 ? u"C" : (i % 3 == 1 ? u"A" : u"B"), i + 1);
  ds.First();
  GroupBy(0);
  grid->SetFocus();
  for (const bool expanded : {true, false}) {
    SCOPED_TRACE(expanded ? "groups open" : "groups closed");
    if (expanded)
      Tree()->ExpandLevel(1);
    else
      Tree()->CollapseLevel(1);
    h.ProcessEvents();
    const int count = Tree()->FlatVisibleCount();
    for (const int start : {0, count / 2}) {
      SCOPED_TRACE("from row " + std::to_string(start));
      grid->SetCurrentGroupNode(Tree()->FlatVisibleNodeAt(start), true);
      h.ProcessEvents();
      uitest::PressKey(grid, {ui::VK_END, ui::TShiftState{ui::ssCtrl}, 0});
      h.ProcessEvents();
      EXPECT_EQ(grid->CurGroupDataNode(), Tree()->FlatVisibleNodeAt(count - 1));
      EXPECT_EQ(grid->Row(), grid->TopDataOffset() + count - 1);
      EXPECT_EQ(ds.FieldByName(u"City")->AsString(), u"C");
      if (expanded) {
        EXPECT_EQ(ds.FieldByName(u"N")->AsInteger(), 22);
      }
      uitest::PressKey(grid, {ui::VK_HOME, ui::TShiftState{ui::ssCtrl}, 0});
      h.ProcessEvents();
      EXPECT_EQ(grid->CurGroupDataNode(), Tree()->FlatVisibleNodeAt(0));
      EXPECT_EQ(grid->Row(), grid->TopDataOffset());
      EXPECT_EQ(ds.FieldByName(u"City")->AsString(), u"A");
    }
  }
}

}  // namespace

namespace {

// A grouped grid with its editor always shown compares the editor's text
// with the field's after every move through the groups: a field text
// handler that frees the grid at any of its calls during PgDn ends the
// move quietly, and one that never does leaves the grid moved.
TEST_F(Grouping, AFieldTextHandlerThatFreesTheGridDuringAGroupedMoveEndsIt) {
  Fill({u"B", u"A", u"B", u"C", u"A", u"C"});
  grid->SetDataSource(nullptr);
  bool survived = false;
  for (int strikeAt = 1; strikeAt <= 60 && !survived; ++strikeAt) {
    SCOPED_TRACE("the handler frees the grid at its call " + std::to_string(strikeAt));
    ds.First();
    auto* g = NewGroupedGrid(400, 300);
    g->DataGrouping()->GroupDataTree()->ExpandLevel(1);
    g->SetOptions(g->Options() + grid::dgAlwaysShowEditor + grid::dgEditing);
    h.ProcessEvents();
    g->SetFocus();
    g->SetSelectedIndex(1);
    h.ProcessEvents();
    uitest::PressKey(g, {ui::VK_DOWN, {}, 0});
    h.ProcessEvents();
    if (!g->EditorMode()) uitest::PressKey(g, {ui::VK_F2, {}, 0});
    h.ProcessEvents();
    ASSERT_TRUE(g->EditorMode());
    const int rowBefore = g->Row();
    const ui::TLifeMark alive = g->LifeMark();
    int calls = 0;
    for (const char16_t* name : {u"City", u"N"})
      ds.FieldByName(name)->OnGetText = [&calls, g, strikeAt](db::TField* F, String& Text, bool) {
        Text = F->AsString();
        if (++calls == strikeAt) ui::Free(g);
      };
    uitest::PressKey(g, {ui::VK_NEXT, {}, 0});
    h.ProcessEvents();
    for (const char16_t* name : {u"City", u"N"}) ds.FieldByName(name)->OnGetText = nullptr;
    if (calls < strikeAt) {
      // The handler never struck: the move went through whole.
      survived = true;
      ASSERT_TRUE(*alive);
      EXPECT_NE(g->Row(), rowBefore);
      ui::Free(g);
      continue;
    }
    EXPECT_FALSE(*alive);
    if (*alive) ui::Free(g);
    ASSERT_EQ(ds.State(), db::dsBrowse);
    form->Repaint();
    h.ProcessEvents();
  }
  EXPECT_TRUE(survived);
}

}  // namespace

namespace {

// Right on an expanded group row and Left on a collapsed one scroll the data
// sideways by a step, as the bar's arrows do: the view's place moves, and
// what shows is what a fresh paint of the grid at that place shows.
TEST_F(Grouping, RightOnAnExpandedAndLeftOnACollapsedGroupRowScrollTheView) {
  Fill({u"B", u"A", u"B", u"C", u"A", u"C"});
  grid->SetDataSource(nullptr);
  auto* g = NewGroupedGrid(200, 250);
  for (int i = 0; i < g->Columns()->Count(); ++i) g->Columns()->ColumnAt(i)->SetWidth(150);
  h.ProcessEvents();
  g->SetFocus();
  h.ProcessEvents();
  uitest::PressKey(g, {ui::VK_HOME, {ui::ssCtrl}, 0});
  h.ProcessEvents();
  ASSERT_NE(g->CurGroupDataNode(), nullptr);
  g->CurGroupDataNode()->SetExpanded(true);
  h.ProcessEvents();
  const auto place = [&] { return std::pair{g->LeftCol(), g->DataOffset().cx}; };
  const auto shownAsPainted = [&](const char* Which) {
    const QImage shown = h.ShownImage(g);
    g->Invalidate();
    h.ProcessEvents();
    const QImage painted = h.ShownImage(g);
    ASSERT_EQ(shown.size(), painted.size());
    int differ = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) differ += shown.pixel(x, y) != painted.pixel(x, y);
    EXPECT_EQ(differ, 0) << Which << ": the picture is not the grid's own";
  };
  const auto start = place();
  uitest::PressKey(g, {ui::VK_RIGHT, {}, 0});
  h.ProcessEvents();
  EXPECT_TRUE(g->CurGroupDataNode()->Expanded());
  const auto right = place();
  EXPECT_GT(right, start) << "Right did not scroll";
  shownAsPainted("Right");
  g->CurGroupDataNode()->SetExpanded(false);
  h.ProcessEvents();
  uitest::PressKey(g, {ui::VK_LEFT, {}, 0});
  h.ProcessEvents();
  EXPECT_FALSE(g->CurGroupDataNode()->Expanded());
  EXPECT_LT(place(), right) << "Left did not scroll";
  shownAsPainted("Left");
  ui::Free(g);
}

}  // namespace

namespace {

// However the data moves sideways in a grouped grid, the group rows, which
// stay where the data area starts, show as a fresh paint shows them.
TEST_F(Grouping, EveryWayOfScrollingSidewaysShowsTheGroupRowsInPlace) {
  Fill({u"B", u"A", u"B", u"C", u"A", u"C"});
  grid->SetDataSource(nullptr);
  auto* g = NewGroupedGrid(200, 250);
  for (int i = 0; i < g->Columns()->Count(); ++i) g->Columns()->ColumnAt(i)->SetWidth(150);
  g->DataGrouping()->GroupDataTree()->ExpandLevel(1);
  h.ProcessEvents();
  g->SetFocus();
  h.ProcessEvents();
  // A record row of the first group.
  uitest::PressKey(g, {ui::VK_HOME, {ui::ssCtrl}, 0});
  uitest::PressKey(g, {ui::VK_DOWN, {}, 0});
  h.ProcessEvents();
  ASSERT_EQ(g->CurGroupDataNode()->NodeType(), grid::dntDataSetRecordEx);
  QScrollBar* bar = nullptr;
  for (QScrollBar* b : g->Widget()->findChildren<QScrollBar*>())
    if (b->orientation() == Qt::Horizontal) bar = b;
  ASSERT_NE(bar, nullptr);
  const std::pair<const char*, std::function<void()>> ways[] = {
      {"Right",
       [&] {
         uitest::PressKey(g, {ui::VK_RIGHT, {}, 0});
       }},
      {"Left",
       [&] {
         uitest::PressKey(g, {ui::VK_LEFT, {}, 0});
       }},
      {"End",
       [&] {
         uitest::PressKey(g, {ui::VK_END, {}, 0});
       }},
      {"Home",
       [&] {
         uitest::PressKey(g, {ui::VK_HOME, {}, 0});
       }},
      {"bar's right arrow", [&] { bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); }},
      {"bar's left arrow", [&] { bar->triggerAction(QAbstractSlider::SliderSingleStepSub); }},
  };
  for (const auto& [name, way] : ways) {
    SCOPED_TRACE(name);
    const auto before = std::pair{g->LeftCol(), g->DataOffset().cx};
    way();
    h.ProcessEvents();
    EXPECT_NE(before, std::pair(g->LeftCol(), g->DataOffset().cx)) << "nothing scrolled";
    const QImage shown = h.ShownImage(g);
    g->Invalidate();
    h.ProcessEvents();
    EXPECT_TRUE(shown == h.ShownImage(g)) << "the picture is not the grid's own";
  }
  ui::Free(g);
}

}  // namespace

namespace {

// A press on another group row's button brings the table to the group's
// first record before it folds the group: a scroll handler of that move that
// frees the grid ends the press quietly, the group untouched after.
TEST_F(Grouping, AScrollHandlerThatFreesTheGridBeforeAGroupButtonFoldsEndsThePress) {
  Fill({u"B", u"A", u"B", u"C", u"A", u"C"});
  grid->SetDataSource(nullptr);
  for (const bool onButton : {true, false}) {
    SCOPED_TRACE(onButton ? "on the button" : "on the text");
    ds.First();
    auto* g = NewGroupedGrid(400, 300);
    h.ProcessEvents();
    g->SetFocus();
    h.ProcessEvents();
    uitest::PressKey(g, {ui::VK_HOME, {ui::ssCtrl}, 0});
    h.ProcessEvents();
    // The third row: group C, collapsed, whose records lie elsewhere.
    const int row = g->TopDataOffset() + 2;
    const ui::TRect cell = g->CellRangeRect(g->LeftCol(), row, g->LeftCol(), row);
    const ui::TPoint at{cell.Left + (onButton ? 9 : 60), (cell.Top + cell.Bottom) / 2};
    const ui::TLifeMark alive = g->LifeMark();
    int scrolls = 0;
    ds.AfterScroll = [&](db::TDataSet*) {
      ++scrolls;
      if (*alive) ui::Free(g);
    };
    const ui::TPoint onForm{at.X + g->Left(), at.Y + g->Top()};
    uitest::MousePress(g, at, ui::mbLeft, {});
    uitest::MouseRelease(form, onForm, ui::mbLeft, {});
    h.ProcessEvents();
    ds.AfterScroll = nullptr;
    EXPECT_GE(scrolls, 1) << "the press moved no record";
    EXPECT_FALSE(*alive);
    if (*alive) ui::Free(g);
    EXPECT_EQ(ds.State(), db::dsBrowse);
  }
}

}  // namespace

namespace {

// A move through the groups brings the table to the record of the new row:
// a scroll handler of that move that frees the grid ends the move quietly,
// with nothing of the grid touched after, for each key that moves.
TEST_F(Grouping, AScrollHandlerThatFreesTheGridDuringAGroupedMoveEndsIt) {
  Fill({u"B", u"A", u"B", u"C", u"A", u"C"});
  grid->SetDataSource(nullptr);
  const struct {
    const char* name;
    ui::TShiftState shift;
    std::uint16_t key;
  } keys[] = {{"Down", {}, ui::VK_DOWN},
              {"Up", {}, ui::VK_UP},
              {"PgDn", {}, ui::VK_NEXT},
              {"Ctrl+Home", {ui::ssCtrl}, ui::VK_HOME},
              {"Ctrl+End", {ui::ssCtrl}, ui::VK_END}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.name);
    ds.First();
    auto* g = NewGroupedGrid(400, 300);
    g->DataGrouping()->GroupDataTree()->ExpandLevel(1);
    h.ProcessEvents();
    g->SetFocus();
    h.ProcessEvents();
    // A record row of the first group, between others.
    uitest::PressKey(g, {ui::VK_DOWN, {}, 0});
    uitest::PressKey(g, {ui::VK_DOWN, {}, 0});
    h.ProcessEvents();
    const ui::TLifeMark alive = g->LifeMark();
    int scrolls = 0;
    ds.AfterScroll = [&scrolls, g](db::TDataSet*) {
      if (++scrolls == 1) ui::Free(g);
    };
    uitest::PressKey(g, {k.key, k.shift, 0});
    h.ProcessEvents();
    ds.AfterScroll = nullptr;
    EXPECT_GE(scrolls, 1) << "the key moved no record";
    EXPECT_FALSE(*alive);
    if (*alive) ui::Free(g);
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(ds.State(), db::dsBrowse);
  }
}

}  // namespace

namespace {

// Insert on a record of a two-level group writes the group's key, level by
// level, into the new record. A handler of the first level's field that
// frees the grid ends the insert's following quietly; one that posts, or a
// second level that refuses its part, leaves the new record with the whole
// key or none of it: nothing is ever posted into a group B/(blank).
TEST_F(Grouping, AnInsertInsideAGroupTakesTheGroupKeyWholeOrNotAtAll) {
  grid->SetDataSource(nullptr);
  enum Mode { FreesTheGrid, Posts, SecondRefuses, Quiet };
  const std::pair<Mode, const char*> modes[] = {{FreesTheGrid, "the first level's handler frees the grid"},
                                                {Posts, "the first level's handler posts"},
                                                {SecondRefuses, "the second level refuses its part"},
                                                {Quiet, "no handler"}};
  db::TField* city = ds.FieldByName(u"City");
  db::TField* n = ds.FieldByName(u"N");
  for (const auto& [mode, name] : modes) {
    SCOPED_TRACE(name);
    while (ds.RecordCount() > 0) {
      ds.First();
      ds.Delete();
    }
    Add(u"A", 1);
    Add(u"B", 2);
    Add(u"B", 2);
    Add(u"C", 4);
    auto* g = new grid::TDBGridEx(form);
    g->SetParent(form);
    g->SetBounds(0, 0, 400, 300);
    g->SetDataSource(&src);
    for (int i = 0; i < 2; ++i)
      static_cast<TDBGridExDataGroupLevelEx*>(g->DataGrouping()->GroupLevels()->Add())
          ->SetColumn(g->Columns()->ColumnAt(i));
    g->DataGrouping()->SetActive(true);
    g->DataGrouping()->GroupDataTree()->ExpandLevel(1);
    g->DataGrouping()->GroupDataTree()->ExpandLevel(2);
    ds.First();
    ds.Next();
    g->SetFocus();
    h.ProcessEvents();
    ASSERT_EQ(city->AsString(), u"B");
    ASSERT_EQ(n->AsInteger(), 2);
    const ui::TLifeMark alive = g->LifeMark();
    city->OnChange = [&, mode = mode](db::TField*) {
      if (ds.State() != db::dsInsert) return;
      if (mode == FreesTheGrid && *alive) ui::Free(g);
      if (mode == Posts) ds.Post();
    };
    n->OnValidate = [&, mode = mode](db::TField*) {
      if (mode == SecondRefuses && ds.State() == db::dsInsert) throw rtl::Exception(u"N refused");
    };
    if (mode == Posts || mode == SecondRefuses) h.AnswerMessageBox(ui::IDOK);
    uitest::PressKey(g, {ui::VK_INSERT, {}, 0});
    h.ProcessEvents();
    const auto boxes = h.TakeMessageBoxes();
    if (mode == Posts || mode == SecondRefuses) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].Text, mode == Posts ? u"Dataset not in edit or insert mode." : u"N refused.");
    }
    city->OnChange = nullptr;
    n->OnValidate = nullptr;
    EXPECT_EQ(*alive, mode != FreesTheGrid);
    ASSERT_TRUE(ds.Active());
    if (ds.State() == db::dsInsert) {
      const bool whole = city->AsString() == u"B" && !n->IsNull() && n->AsInteger() == 2;
      const bool none = city->IsNull() && n->IsNull();
      EXPECT_TRUE(whole || none) << rtl::StringToUtf8(city->AsString()) << "/"
                                 << rtl::StringToUtf8(n->AsString());
      if (mode == Quiet) {
        EXPECT_TRUE(whole);
      }
      ds.Post();
    }
    h.ProcessEvents();
    int halfKeys = 0, records = 0;
    {
      ui::TControlsDisabled<db::TDataSet> off(&ds);
      for (ds.First(); !ds.Eof(); ds.Next(), ++records)
        if (city->IsNull() != n->IsNull()) ++halfKeys;
    }
    EXPECT_EQ(halfKeys, 0);
    EXPECT_EQ(records, 5);
    if (*alive) ui::Free(g);
    h.ProcessEvents();
  }
}

}  // namespace

namespace {

// What a user does to regroup a grid, each with a handler of the regrouping
// (the structure changed, the sorting, a title button and its check, the
// dataset's scroll, a release) that frees the grid, clears its columns,
// closes the dataset or drops the group levels: the action ends quietly,
// nothing of what the handler took away is touched after (run under
// AddressSanitizer), and no error reaches the user.
TEST_F(Grouping, RegroupingWithHostileHandlersEndsQuietly) {
  Fill({u"B", u"A", u"B"});
  std::set<std::string> errors;
  hostiletest::AnswerDialogs(errors);
  enum Event { StructChanged, SortMarking, TitleButton, Scroll, CheckButton, Release, FillList };
  const char* const eventNames[] = {"OnActiveGroupingStructChanged",
                                    "OnSortMarkingChanged",
                                    "OnTitleBtnClick",
                                    "AfterScroll",
                                    "OnCheckButton",
                                    "OnMouseUp",
                                    "OnFillSTFilterListValues"};
  struct Action {
    const char* name;
    bool grouped;  // grouped by City first, its column hidden
    bool off;      // the grouping switched off first
    std::function<void(grid::TDBGridEx*, const ui::TLifeMark&)> run;
    std::set<Event> reaches;                                  // handlers the action runs
    std::function<void(grid::TDBGridEx*)> prepare = nullptr;  // before the handlers are set
  };
  auto titleOf = [](grid::TDBGridEx* g, int DataCol) {
    const int c = g->DataColToGridCol(DataCol);
    const ui::TRect r = g->CellRangeRect(c, 0, c, 0);
    return ui::TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  };
  auto panelItem = [](grid::TDBGridEx* g) {
    const ui::TRect r = g->DataGrouping()->ActiveGroupLevelAt(0)->GroupPanelRect();
    return ui::TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  };
  auto panelFilterButton = [](grid::TDBGridEx* g) {
    const ui::TRect r = g->DataGrouping()->ActiveGroupLevelAt(0)->GroupPanelRect();
    return ui::TPoint{r.Right - 6, (r.Top + r.Bottom) / 2};
  };
  // A press and a release at one point, the release only on a grid that lived.
  auto pressAt = [&](grid::TDBGridEx* g, const ui::TLifeMark& alive, ui::TPoint at) {
    h.MouseDown(g, at);
    if (*alive) h.MouseUp(g, at);
  };
  const Action actions[] = {
      {"drag a title onto the panel",
       false,
       false,
       [&](grid::TDBGridEx* g, const ui::TLifeMark& alive) {
         const ui::TPoint city = titleOf(g, 0);
         h.MouseDown(g, city);
         for (ui::TPoint p : {ui::TPoint{city.X + 10, city.Y}, ui::TPoint{city.X + 20, city.Y},
                              ui::TPoint{20, 8}, ui::TPoint{24, 10}})
           if (*alive) h.MouseMove(g, p, {ui::ssLeft});
         if (*alive) h.MouseUp(g, ui::TPoint{24, 10});
       },
       {StructChanged, SortMarking}},
      {"add a level by code",
       false,
       false,
       [&](grid::TDBGridEx* g, const ui::TLifeMark&) {
         auto* level = static_cast<TDBGridExDataGroupLevelEx*>(g->DataGrouping()->GroupLevels()->Add());
         level->SetColumn(g->Columns()->ColumnAt(0));
       },
       {StructChanged, SortMarking}},
      {"drag the panel item back onto the titles",
       true,
       false,
       [&](grid::TDBGridEx* g, const ui::TLifeMark& alive) {
         const ui::TPoint from = panelItem(g);
         const ui::TPoint to = titleOf(g, 1);
         h.MouseDown(g, from);
         for (ui::TPoint p : {ui::TPoint{from.X + 5, from.Y}, to, ui::TPoint{to.X + 4, to.Y}})
           if (*alive) h.MouseMove(g, p, {ui::ssLeft});
         if (*alive) h.MouseUp(g, ui::TPoint{to.X + 4, to.Y});
       },
       {StructChanged, CheckButton}},
      {"click the panel item of a column with a title button",
       true,
       false,
       [&](grid::TDBGridEx* g, const ui::TLifeMark& alive) { pressAt(g, alive, panelItem(g)); },
       {SortMarking, TitleButton, CheckButton, Release}},
      // The press fills the item's list with its values and opens it.
      {"press the panel item's filter button",
       true,
       false,
       [&](grid::TDBGridEx* g, const ui::TLifeMark& alive) { pressAt(g, alive, panelFilterButton(g)); },
       {FillList, Release},
       [&](grid::TDBGridEx* g) {
         g->STFilter()->SetVisible(true);
         g->STFilter()->SetLocation(grid::stflInTitleFilterEx);
         h.ProcessEvents();
       }},
      // The press closes the item's open list, which ends the press as a
      // release before the press goes on.
      {"press the panel item's filter button while its list is open",
       true,
       false,
       [&](grid::TDBGridEx* g, const ui::TLifeMark& alive) { pressAt(g, alive, panelFilterButton(g)); },
       {Release},
       [&](grid::TDBGridEx* g) {
         g->STFilter()->SetVisible(true);
         g->STFilter()->SetLocation(grid::stflInTitleFilterEx);
         h.ProcessEvents();
         h.Click(g, panelFilterButton(g));
         ASSERT_TRUE(g->InTitleFilterListboxVisible());
       }},
      {"click a group row's fold button",
       true,
       false,
       [&](grid::TDBGridEx* g, const ui::TLifeMark& alive) {
         const int row = g->TopDataOffset();
         const ui::TRect r = g->CellRangeRect(g->IndicatorOffset(), row, g->ColCount() - 1, row);
         pressAt(g, alive, ui::TPoint{r.Left + 3, (r.Top + r.Bottom) / 2});
       },
       {Scroll}},
      {"switch the grouping on",
       true,
       true,
       [&](grid::TDBGridEx* g, const ui::TLifeMark&) { g->DataGrouping()->SetActive(true); },
       {SortMarking}},
  };
  for (const Action& a : actions)
    for (const Event e : {StructChanged, SortMarking, TitleButton, Scroll, CheckButton, Release, FillList})
      for (const gridtest::Hostility what :
           {gridtest::FreeGrid, gridtest::ClearColumns, gridtest::CloseDataSet, gridtest::DropGroupLevels}) {
        SCOPED_TRACE(std::string(a.name) + ", " + eventNames[e] + " " + gridtest::kHostility[what]);
        // A closed table comes back empty: the same records for every case.
        if (ds.RecordCount() != 3) {
          while (ds.RecordCount() > 0) {
            ds.First();
            ds.Delete();
          }
          Fill({u"B", u"A", u"B"});
        }
        ds.First();
        auto* g = new grid::TDBGridEx(form);
        g->SetParent(form);
        g->SetBounds(0, 0, 400, 300);
        g->SetDataSource(&src);
        g->SetOptionsEx(g->OptionsEx() + grid::dghColumnMove + grid::dghAutoSortMarking);
        g->DataGrouping()->SetGroupPanelVisible(true);
        g->DataGrouping()->SetActive(true);
        if (a.grouped) {
          auto* level = static_cast<TDBGridExDataGroupLevelEx*>(g->DataGrouping()->GroupLevels()->Add());
          level->SetColumn(g->Columns()->ColumnAt(0));
          g->Columns()->ColumnAt(0)->SetVisible(false);
          g->Columns()->ColumnAt(0)->Title()->SetTitleButton(true);
        }
        if (a.off) g->DataGrouping()->SetActive(false);
        h.ProcessEvents();
        if (a.prepare) a.prepare(g);
        const ui::TLifeMark alive = g->LifeMark();
        bool fired = false;
        const std::function<void()> hostile = gridtest::HostileOnce(what, g, &ds, fired);
        if (e == StructChanged)
          g->OnActiveGroupingStructChanged = [hostile](ui::TObject*) { hostile(); };
        else if (e == SortMarking)
          g->OnSortMarkingChanged = [hostile](ui::TObject*) { hostile(); };
        else if (e == TitleButton)
          g->OnTitleBtnClick = [hostile](ui::TObject*, int, grid::TColumnEx*) { hostile(); };
        else if (e == CheckButton)
          g->OnCheckButton = [hostile](ui::TObject*, int, grid::TColumnEx*, bool&) { hostile(); };
        else if (e == Release)
          g->OnMouseUp = [hostile](ui::TObject*, ui::TMouseButton, ui::TShiftState, int, int) { hostile(); };
        else if (e == FillList)
          g->OnFillSTFilterListValues = [hostile](grid::TCustomDBGridEx*, grid::TColumnEx*, ui::TStrings*,
                                                  bool&) { hostile(); };
        else
          ds.AfterScroll = [hostile](db::TDataSet*) { hostile(); };
        a.run(g, alive);
        h.ProcessEvents();
        ds.AfterScroll = nullptr;
        EXPECT_TRUE(fired || !a.reaches.count(e)) << "the handler never ran";
        EXPECT_TRUE(!fired || what != gridtest::FreeGrid || !*alive) << "the grid outlived its freeing";
        if (*alive) {
          // The grid left behind still draws and answers.
          g->Repaint();
          ui::Free(g);
        }
        if (!ds.Active()) ds.Open();
        EXPECT_TRUE(errors.empty()) << *errors.begin();
        errors.clear();
      }
  ui::SetMessageBoxHook(nullptr);
  ui::SetPopupMenuHook(nullptr);
}

}  // namespace
