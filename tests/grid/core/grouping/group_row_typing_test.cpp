// Typing on a group row of a grouped grid: the row shows no record's cells,
// so what is typed there must change no record. Escape there too runs the
// selection's handlers, which may take the grid away.
#include <gtest/gtest.h>

#include <functional>

#include "grid/core/columns/column_ex.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/grouping/db_grid_ex_data_groups_ex.h"
#include "grid/core/grouping/grid_group_data_tree_ex.h"
#include "grid/core/selection/bookmark_list_ex.h"
#include "grid/core/selection/db_grid_ex_selection.h"
#include "grid/core/editing/db_grid_inplace_edit.h"
#include "platform/data/data_source.h"
#include "platform/ui/core/keys.h"
#include "tests/grid/core/grid_on_form.h"
#include "tests/grid/core/mem_table_data_set.h"
#include "tests/platform/ui/user_input.h"

namespace {

using grid::TGroupDataTreeNodeEx;
using ui::String;

struct GroupRowTyping : gridtest::ShownGrid {
  gridtest::TMemTableDataSet ds;
  db::TDataSource src{nullptr};

  void Prepare() override {
    form->SetBounds(0, 0, 420, 320);
    grid->SetBounds(0, 0, 400, 300);
    ds.FieldDefs().Add(u"City", db::ftString, 10);
    ds.FieldDefs().Add(u"N", db::ftInteger);
    ds.Open();
    int n = 0;
    for (const char16_t* city : {u"B", u"A", u"B"}) {
      ds.Append();
      ds.FieldByName(u"City")->SetAsString(city);
      ds.FieldByName(u"N")->SetAsInteger(++n);
      ds.Post();
    }
    ds.First();
    src.SetDataSet(&ds);
    grid->SetDataSource(&src);
    auto* level = static_cast<grid::TDBGridExDataGroupLevelEx*>(grid->DataGrouping()->GroupLevels()->Add());
    level->SetColumn(grid->Columns()->ColumnAt(0));
    grid->DataGrouping()->SetActive(true);
  }
  void TearDown() override {
    if (grid && grid->InplaceEditor()) grid->SetEditorMode(false);
    ds.Cancel();
    // A test whose handler freed the grid leaves the form a stand-in.
    if (!grid) grid = new grid::TDBGridEx(form);
    ShownGrid::TearDown();
  }
  TGroupDataTreeNodeEx* Group(int I) { return grid->DataGrouping()->GroupDataTree()->Root()->ChildAt(I); }
  // Every record as "City/N", in table order.
  std::vector<String> Records() {
    std::vector<String> out;
    const int at = ds.RecNo();
    for (int i = 1; i <= ds.RecordCount(); ++i) {
      ds.SetRecNo(i);
      out.push_back(ds.FieldByName(u"City")->AsString() + u"/" + ds.FieldByName(u"N")->AsString());
    }
    ds.SetRecNo(at);
    return out;
  }
  bool EditorShown() {
    return grid->EditorMode() && grid->InplaceEditor() && grid->InplaceEditor()->Visible();
  }
};

TEST_F(GroupRowTyping, AGroupRowTakesNoTypedText) {
  const std::vector<String> before = Records();
  struct Case {
    int column;
    const char16_t* typed;  // nullptr: Backspace
  };
  const Case cases[] = {{1, u"7"}, {0, u"x"}, {1, nullptr}, {0, u"Zz "}};
  grid->SetFocus();
  h.ProcessEvents();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(::testing::Message() << "case " << i);
    grid->SetCurrentGroupNode(Group(0), true);  // A, folded
    grid->SetSelectedIndex(c.column);
    ASSERT_EQ(grid->CurGroupDataNode()->NodeType(), grid::dntDataGroupEx);
    if (c.typed)
      h.Type(grid, c.typed);
    else
      h.Key(grid, ui::VK_BACK);
    h.ProcessEvents();
    EXPECT_FALSE(EditorShown());
    EXPECT_EQ(ds.State(), db::dsBrowse);
    EXPECT_EQ(grid->CurGroupDataNode(), Group(0));
    EXPECT_EQ(Records(), before);
  }
}

TEST_F(GroupRowTyping, ARecordRowOfAnOpenGroupStillTakesTypedText) {
  grid->SetFocus();
  h.ProcessEvents();
  Group(0)->SetExpanded(true);  // A, A/2
  grid->SetCurrentGroupNode(Group(0)->ChildAt(0), true);
  grid->SetSelectedIndex(1);
  ASSERT_EQ(grid->CurGroupDataNode()->NodeType(), grid::dntDataSetRecordEx);
  h.Type(grid, u"9");
  h.ProcessEvents();
  ASSERT_TRUE(EditorShown());
  EXPECT_EQ(grid->InplaceEditor()->Text(), u"9");
  EXPECT_EQ(ds.FieldByName(u"City")->AsString(), u"A");
}

// With the editor always shown, the editor must not sit on a group row
// either: typed text would go straight into the group's first record.
TEST_F(GroupRowTyping, AnAlwaysShownEditorTakesNoTextOnAGroupRow) {
  grid->SetOptions(grid->Options() + grid::dgAlwaysShowEditor);
  const std::vector<String> before = Records();
  grid->SetFocus();
  h.ProcessEvents();
  grid->SetCurrentGroupNode(Group(0), true);  // A, folded
  grid->SetSelectedIndex(1);
  h.ProcessEvents();
  ASSERT_EQ(grid->CurGroupDataNode()->NodeType(), grid::dntDataGroupEx);
  // Typed where the user's keys go: the editor when it shows.
  ui::TWinControl* target = EditorShown() ? static_cast<ui::TWinControl*>(grid->InplaceEditor()) : grid;
  h.Type(target, u"7");
  h.ProcessEvents();
  EXPECT_EQ(ds.State(), db::dsBrowse);
  EXPECT_EQ(Records(), before);
}

// Escape on a group row cancels the record and clears the selection, whose
// handler may free the grid, clear its columns or close its dataset: the
// key then ends there, and a grid still standing is still grouped.
TEST_F(GroupRowTyping, EscapeOnAGroupRowEndsQuietlyWhenTheSelectionsHandlerTakesTheGridAway) {
  grid->SetOptions(grid->Options() + grid::dgMultiSelect);
  grid->SetFocus();
  h.ProcessEvents();
  struct Hostile {
    const char* name;
    std::function<void()> act;
  };
  const Hostile cases[] = {
      {"clears the columns", [&] { grid->Columns()->Clear(); }},
      {"frees the grid",
       [&] {
         ui::Free(grid);
         grid = nullptr;
       }},
      {"closes the dataset", [&] { ds.Close(); }},
  };
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.name);
    if (!grid) {
      grid = new grid::TDBGridEx(form);
      grid->SetParent(form);
      grid->SetBounds(0, 0, 400, 300);
      grid->SetOptions(grid->Options() + grid::dgMultiSelect);
      grid->SetDataSource(&src);
      grid->SetFocus();
      h.ProcessEvents();
    }
    // Grouped afresh: a case before may have taken the grouped column.
    grid->DataGrouping()->SetActive(false);
    grid->DataGrouping()->GroupLevels()->Clear();
    auto* level = static_cast<grid::TDBGridExDataGroupLevelEx*>(grid->DataGrouping()->GroupLevels()->Add());
    level->SetColumn(grid->Columns()->ColumnAt(0));
    grid->DataGrouping()->SetActive(true);
    grid->SetCurrentGroupNode(Group(0), true);
    grid->Bookmarks()->SetCurrentRowSelected(true);
    ASSERT_TRUE(grid->CurGroupDataNode());
    ASSERT_EQ(grid->CurGroupDataNode()->NodeType(), grid::dntDataGroupEx);
    const ui::TLifeMark alive = grid->LifeMark();
    int calls = 0;
    grid->OnSelectionChanged = [&](ui::TObject*) {
      if (!calls++) c.act();
    };
    // The press may free the grid: no release follows it there.
    uitest::PressKey(grid, {ui::VK_ESCAPE, {}, 0});
    h.ProcessEvents();
    EXPECT_GE(calls, 1);
    if (!*alive) continue;
    grid->OnSelectionChanged = nullptr;
    EXPECT_TRUE(grid->Selection()->SelectionType() == grid::gstNon);
  }
}

}  // namespace
