// What the user types or steps in a cell belongs to the record it was done
// on. The grid posts it on the way (a move down a grouped grid, a refresh of
// the selected records) or begins an edit for it (a check box stepped);
// a dataset handler met there may move the dataset, close it or refresh
// it. Whatever it does, no other record may take the value, and nothing
// may crash.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/grouping/db_grid_ex_data_groups_ex.h"
#include "grid/core/grouping/grid_group_data_tree_ex.h"
#include "grid/core/selection/bookmark_list_ex.h"
#include "grid/core/selection/db_grid_ex_selection.h"
#include "grid/foundation/inplace_edit.h"
#include "platform/data/data_source.h"
#include "platform/runtime/rtl_string.h"
#include "platform/ui/core/keys.h"
#include "tests/grid/core/grid_on_form.h"
#include "tests/grid/core/mem_table_data_set.h"
#include "tests/platform/ui/user_input.h"

namespace post_handlers_move_record {

using namespace grid;

enum Action { GroupedDown, RefreshSelectedRows, SpaceOnCheckBox };
const char* const kAction[] = {"down a grouped grid", "refresh of the selected rows", "Space on a check box"};

enum Handler { BeforePost, AfterPost, BeforeEdit, BeforeScroll, FieldChange, UpdateData };
const char* const kHandler[] = {"BeforePost",   "AfterPost", "BeforeEdit",
                                "BeforeScroll", "OnChange",  "OnUpdateData"};

enum Harm { MovesOn, MovesToLast, MovesBack, Closes, Refreshes };
const char* const kHarm[] = {"moves one on", "moves to the last record", "moves one back",
                             "closes the dataset", "refreshes"};

// Four records (G, N, S, B) in one group G = "g": N numbers them, S is the
// typed text, B a flag shown as a check box.
struct PostHandlersMoveRecord : gridtest::ShownGrid {
  gridtest::TMemTableDataSet ds;
  db::TDataSource src{nullptr};
  // The table's own handlers, which the harmful ones run first.
  const db::TDataSetNotifyEvent ownBeforePost = ds.BeforePost, ownAfterPost = ds.AfterPost;
  std::vector<dbtest::TVectorDataSet::Rec> closedRecords;

  void Prepare() override {
    form->SetBounds(0, 0, 520, 320);
    grid->SetBounds(0, 0, 500, 300);
    ds.FieldDefs().Add(u"G", db::ftString, 4);
    ds.FieldDefs().Add(u"N", db::ftInteger);
    ds.FieldDefs().Add(u"S", db::ftString, 10);
    ds.FieldDefs().Add(u"B", db::ftBoolean);
    // Fields of its own, which outlive a close.
    for (db::TFieldDef* d : ds.FieldDefList()) d->CreateField(&ds);
    ds.Open();
    for (int n = 1; n <= 4; ++n) {
      ds.Append();
      ds.FieldByName(u"G")->SetAsString(u"g");
      ds.FieldByName(u"N")->SetAsInteger(n);
      ds.FieldByName(u"S")->SetAsString(rtl::String(1, static_cast<char16_t>(u'a' + n - 1)));
      ds.FieldByName(u"B")->SetAsBoolean(false);
      ds.Post();
    }
    ds.First();
    src.SetDataSet(&ds);
    for (const char16_t* name : {u"G", u"N", u"S", u"B"}) {
      TColumnEx* c = grid->Columns()->Add();
      c->SetFieldName(name);
      c->SetWidth(90);
    }
    grid->SetOptions(grid->Options() + TDBGridOptions{dgEditing, dgMultiSelect});
    grid->Columns()->ColumnAt(3)->SetCheckboxes(true);
    grid->SetDataSource(&src);
  }
  void TearDown() override {
    if (grid && grid->InplaceEditor()) grid->SetEditorMode(false);
    if (ds.Active()) ds.Cancel();
    ShownGrid::TearDown();
  }
  // Every record as "N:S:B", in table order.
  std::string Records() {
    if (!ds.Active()) {
      ds.Open();
      ds.recs = closedRecords;
      ds.Refresh();
    }
    // An edit left open is posted, as leaving the row would post it; the
    // empty row a Down past the last record opens is not kept.
    if (ds.State() == db::dsEdit) ds.Post();
    if (ds.State() != db::dsBrowse) ds.Cancel();
    std::string out;
    ds.First();
    while (!ds.Eof()) {
      if (!out.empty()) out += " ";
      out += rtl::StringToUtf8(ds.FieldByName(u"N")->AsString() + u":" + ds.FieldByName(u"S")->AsString() +
                               u":" + (ds.FieldByName(u"B")->AsBoolean() ? u"1" : u"0"));
      ds.Next();
    }
    return out;
  }
  void Harmful(Harm What) {
    switch (What) {
      case MovesOn:
        ds.Next();
        break;
      case MovesToLast:
        ds.Last();
        break;
      case MovesBack:
        ds.Prior();
        break;
      case Closes:
        // The table forgets its records on closing: they are kept here, as
        // they stood then, and given back when it opens again.
        closedRecords = ds.recs;
        ds.Close();
        break;
      case Refreshes:
        ds.Refresh();
        break;
    }
  }
  // The handler does its harm once, after what the table itself does there.
  void Arm(Handler Where, Harm What, bool& Fired) {
    auto once = [this, What, &Fired] {
      if (Fired) return;
      Fired = true;
      Harmful(What);
    };
    auto chain = [once](db::TDataSetNotifyEvent Own) {
      return [Own, once](db::TDataSet* D) {
        if (Own) Own(D);
        once();
      };
    };
    switch (Where) {
      case BeforePost:
        ds.BeforePost = chain(ds.BeforePost);
        break;
      case AfterPost:
        ds.AfterPost = chain(ds.AfterPost);
        break;
      case BeforeEdit:
        ds.BeforeEdit = chain(ds.BeforeEdit);
        break;
      case BeforeScroll:
        ds.BeforeScroll = chain(ds.BeforeScroll);
        break;
      case FieldChange:
        for (const char16_t* name : {u"S", u"B"})
          ds.FieldByName(name)->OnChange = [once](db::TField*) { once(); };
        break;
      case UpdateData:
        for (int i = 0; i < grid->Columns()->Count(); ++i)
          grid->Columns()->ColumnAt(i)->OnUpdateData = [once](ui::TObject*, ui::String&, rtl::Variant&, bool&,
                                                              bool&) { once(); };
        break;
    }
  }
  void Disarm() {
    ds.BeforePost = ownBeforePost;
    ds.AfterPost = ownAfterPost;
    ds.BeforeEdit = nullptr;
    ds.BeforeScroll = nullptr;
    for (const char16_t* name : {u"S", u"B"}) ds.FieldByName(name)->OnChange = nullptr;
    for (int i = 0; i < grid->Columns()->Count(); ++i) grid->Columns()->ColumnAt(i)->OnUpdateData = nullptr;
  }
  // The cell of data column Col in the row of record N (1-based), shown.
  void GoTo(int N, int Col) {
    ds.First();
    ds.MoveBy(N - 1);
    h.ProcessEvents();
    grid->SetSelectedIndex(Col);
    h.ProcessEvents();
  }
  // Armed once the cell is reached: from the first key on, the user acts.
  void TypeIntoFirstRecord(const std::function<void()>& Arm) {
    GoTo(1, 2);
    Arm();
    h.Type(grid, u"Z");
    h.ProcessEvents();
  }
  void Run(Action What, const std::function<void()>& Arm) {
    switch (What) {
      case GroupedDown:
        TypeIntoFirstRecord(Arm);
        if (grid->InplaceEditor() && grid->InplaceEditor()->Visible())
          h.Key(grid->InplaceEditor(), ui::VK_DOWN);
        else
          h.Key(grid, ui::VK_DOWN);
        break;
      case RefreshSelectedRows:
        // Two records selected, as a program selects them, for the refresh to check.
        for (int n : {2, 4}) {
          GoTo(n, 2);
          grid->Selection()->Rows()->SetCurrentRowSelected(true);
        }
        TypeIntoFirstRecord(Arm);
        grid->Selection()->Rows()->Refresh();
        break;
      case SpaceOnCheckBox:
        GoTo(1, 3);
        Arm();
        h.Type(grid, u" ");
        break;
    }
    h.ProcessEvents();
  }
};

TEST_F(PostHandlersMoveRecord, AValueLandsOnlyInTheRecordItWasGivenIn) {
  struct Case {
    Action action;
    Handler handler;
    Harm harm;
  };
  std::vector<Case> cases;
  for (Action a : {GroupedDown, RefreshSelectedRows, SpaceOnCheckBox})
    for (Handler w : {BeforePost, AfterPost, BeforeEdit, BeforeScroll, FieldChange, UpdateData})
      for (Harm m : {MovesOn, MovesToLast, MovesBack, Closes, Refreshes})
        // A refresh of the selected rows posts without a scroll.
        if (a != RefreshSelectedRows || w != BeforeScroll) cases.push_back({a, w, m});
  grid->SetFocus();
  h.ProcessEvents();
  const std::string untouched = "2:b:0 3:c:0 4:d:0";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(kAction[c.action]) + ", " + kHandler[c.handler] + " " + kHarm[c.harm]);
    // Grouped for the down key alone: the group opened, its first record's row current.
    if (c.action == GroupedDown) {
      auto* level = static_cast<TDBGridExDataGroupLevelEx*>(grid->DataGrouping()->GroupLevels()->Add());
      level->SetColumn(grid->Columns()->ColumnAt(0));
      grid->DataGrouping()->SetActive(true);
      grid->DataGrouping()->GroupDataTree()->Root()->ChildAt(0)->SetExpanded(true);
    }
    bool fired = false;
    Run(c.action, [&] { Arm(c.handler, c.harm, fired); });
    Disarm();
    if (grid->InplaceEditor()) grid->SetEditorMode(false);
    const std::string records = Records();
    // The first record took the value or kept its own; the others are as they were.
    const std::string first = records.substr(0, records.find(' '));
    const std::string done = c.action == SpaceOnCheckBox ? "1:a:1" : "1:Z:0";
    EXPECT_TRUE(first == "1:a:0" || first == done) << records;
    // A handler the action never reached left it to do what it does.
    if (!fired) {
      EXPECT_EQ(first, done) << records;
    }
    EXPECT_EQ(records.substr(records.find(' ') + 1), untouched) << records;
    // Back to the table as it began.
    ds.First();
    for (int n = 1; n <= 4; ++n, ds.Next()) {
      ds.Edit();
      ds.FieldByName(u"S")->SetAsString(ui::String(1, static_cast<char16_t>(u'a' + n - 1)));
      ds.FieldByName(u"B")->SetAsBoolean(false);
      ds.Post();
    }
    grid->ClearSelection();
    if (c.action == GroupedDown) {
      grid->DataGrouping()->SetActive(false);
      grid->DataGrouping()->GroupLevels()->Clear();
    }
    h.ProcessEvents();
  }
}

}  // namespace post_handlers_move_record
