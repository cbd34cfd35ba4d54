// Handlers that run while the grid writes a value into a cell or picks one
// for it: the recent-values list filtering as the user types, a drop-down
// list closing after its column changed under it, the key that copies the
// value of the record above, and the column selection told to the grid's
// selection handler. A handler that frees the grid, clears its columns,
// closes its dataset or moves it ends the step quietly: no value lands in
// another record, and the form goes on working.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QWidget>

#include "components/extended/data/ext_memory_data.h"
#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/db_grid_ex_module.h"
#include "grid/core/editing/db_grid_inplace_edit.h"
#include "grid/core/selection/db_grid_ex_selection.h"
#include "grid/editor_support/mru_list.h"
#include "grid/editor_support/popup_listbox.h"
#include "platform/data/data_source.h"
#include "platform/ui/core/keys.h"
#include "platform/ui/widgets/edits.h"
#include "platform/ui/widgets/forms.h"
#include "tests/components/extended/data/hostile_stage.h"
#include "tests/grid/core/hostility.h"
#include "tests/platform/ui/harness.h"
#include "tests/platform/ui/user_input.h"

namespace cellvaluestest {
namespace {

using namespace grid;
using ui::String;
using ui::TPoint;
using ui::TRect;

using gridtest::Hostility;
using gridtest::kHostility;
using enum gridtest::Hostility;

class HostileCellValues : public ::testing::Test {
 protected:
  void SetUp() override {
    grid::InitDBGridEx();
    hostiletest::AnswerDialogs(errors_);
    const hostiletest::Stage s =
        hostiletest::MakeStage(h, ui::Bounds(0, 0, 460, 300), ui::Bounds(320, 260, 100, 21),
                               {{u"N", db::ftInteger}, {u"S", db::ftString, 40}});
    form_ = s.Form;
    other_ = s.Other;
    data_ = s.Data;
    source_ = s.Source;
  }
  void TearDown() override { grid::DoneDBGridEx(); }

  // Records N = 1..6, S = "s1".."s6"; the grid on the first.
  TDBGridEx* Make() {
    if (!data_->Active()) data_->Open();
    data_->BeforeEdit = nullptr;
    data_->AfterEdit = nullptr;
    for (db::TField* f : {data_->FieldByName(u"N"), data_->FieldByName(u"S")}) {
      f->OnChange = nullptr;
      f->OnSetText = nullptr;
      f->OnGetText = nullptr;
    }
    data_->EmptyTable();
    for (int i = 1; i <= 6; ++i) {
      data_->Append();
      data_->FieldByName(u"N")->SetAsInteger(i);
      data_->FieldByName(u"S")->SetAsString(u"s" + rtl::IntToStr(i));
      data_->Post();
    }
    data_->First();
    auto* g = new TDBGridEx(form_);
    g->SetParent(form_);
    g->SetBounds(0, 0, 300, 200);
    g->SetDataSource(source_);
    for (const char16_t* n : {u"N", u"S"}) g->Columns()->Add()->SetFieldName(n);
    g->Columns()->ColumnAt(1)->SetWidth(90);
    uitest::Activate(form_);
    g->SetFocus();
    h.ProcessEvents();
    return g;
  }

  std::function<void()> Act(TDBGridEx* G, Hostility What, bool& Fired) {
    return gridtest::HostileOnce(What, G, data_, Fired);
  }

  // The cell editor on the S column of the current record.
  TDBGridInplaceEdit* EditS(TDBGridEx* G) {
    G->SetSelectedIndex(1);
    G->SetEditorMode(true);
    h.ProcessEvents();
    return dynamic_cast<TDBGridInplaceEdit*>(G->InplaceEditor());
  }

  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    if (!data_->Active()) return out;
    if (data_->State() != db::dsBrowse) data_->Cancel();
    data_->First();
    for (; !data_->Eof(); data_->Next())
      out.push_back(rtl::StringToUtf8(data_->FieldByName(u"S")->AsString()));
    return out;
  }

  void CheckTheFormGoesOn(const ui::TLifeMark& Alive, TDBGridEx* G) {
    if (data_->Active() && data_->State() != db::dsBrowse) data_->Cancel();
    if (!data_->Active()) data_->Open();
    if (*Alive) {
      G->Repaint();
      h.ProcessEvents();
      ui::Free(G);
    }
    other_->SetFocus();
    other_->SetText(u"");
    h.Type(other_, u"ok");
    EXPECT_EQ(other_->Text(), u"ok");
  }

  uitest::Harness h;
  ui::TForm* form_ = nullptr;
  ui::TEdit* other_ = nullptr;
  ext::TExtMemoryData* data_ = nullptr;
  db::TDataSource* source_ = nullptr;
  std::set<std::string> errors_;
};

const std::vector<std::string> kUntouched = {"s1", "s2", "s3", "s4", "s5", "s6"};

// The recent-values list filters as the user types; the column's filter
// handler may take the grid, the columns or the data away on the way.
TEST_F(HostileCellValues, RecentValuesFilterThatFreesTheGridClearsTheColumnsOrClosesTheData) {
  for (Hostility what : {FreeGrid, ClearColumns, CloseDataSet}) {
    SCOPED_TRACE(kHostility[what]);
    TDBGridEx* g = Make();
    const ui::TLifeMark alive = g->LifeMark();
    TMRUListEx* recent = g->Columns()->ColumnAt(1)->MRUList();
    recent->Items()->SetText(u"Blue\nBlack\nBrown\nRed");
    recent->SetActive(true);
    bool fired = false;
    const std::function<void()> act = Act(g, what, fired);
    recent->OnFilterItem = [act](ui::TObject*, bool&) { act(); };
    TDBGridInplaceEdit* e = EditS(g);
    ASSERT_NE(e, nullptr);
    e->SelectAll();
    h.Type(e, u"B");
    h.ProcessEvents();
    EXPECT_TRUE(fired) << "the handler was never asked";
    CheckTheFormGoesOn(alive, g);
  }
}

// A filter handler that hands the filtering to another handler keeps it:
// the list does not put back the one it started with.
TEST_F(HostileCellValues, RecentValuesFilterReplacedWhileFilteringStaysReplaced) {
  TDBGridEx* g = Make();
  TMRUListEx* recent = g->Columns()->ColumnAt(1)->MRUList();
  recent->Items()->SetText(u"Blue\nBlack\nBrown\nRed");
  recent->SetActive(true);
  int first = 0, second = 0;
  recent->OnFilterItem = [&](ui::TObject*, bool&) {
    ++first;
    recent->OnFilterItem = [&](ui::TObject*, bool& Accept) {
      ++second;
      Accept = false;
    };
  };
  TDBGridInplaceEdit* e = EditS(g);
  ASSERT_NE(e, nullptr);
  e->SelectAll();
  h.Type(e, u"B");
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 3);  // the items after the first
  ASSERT_TRUE(recent->DroppedDown());
  EXPECT_EQ(e->MRUListControl()->Items()->Count(), 1);
  e->CloseMRUList(false);
  // The next letter is filtered by the handler set last, alone.
  h.Type(e, u"l");
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 7);
  ui::Free(g);
}

// An open pick list whose column stops offering a list (its items gone,
// then the editor loaded anew by a resize or a refreshed table) closes
// without taking a choice, and the keys go on working in the cell.
TEST_F(HostileCellValues, PickListOpenWhenItsColumnLosesItsItemsClosesUnchosen) {
  struct Way {
    const char* name;
    std::function<void(TDBGridEx*, ext::TExtMemoryData*)> reload;
  };
  const Way ways[] = {
      {"the grid resized", [](TDBGridEx* G, ext::TExtMemoryData*) { G->SetBounds(0, 0, 320, 210); }},
      {"the table refreshed", [](TDBGridEx*, ext::TExtMemoryData* D) { D->Refresh(); }},
  };
  for (const Way& way : ways)
    for (std::uint16_t closing : {ui::VK_ESCAPE, ui::VK_RETURN}) {
      SCOPED_TRACE(std::string(way.name) + (closing == ui::VK_ESCAPE ? ", Escape" : ", Enter"));
      TDBGridEx* g = Make();
      TColumnEx* column = g->Columns()->ColumnAt(1);
      column->PickList()->SetText(u"Apple\nBanana\nCherry");
      TDBGridInplaceEdit* e = EditS(g);
      ASSERT_NE(e, nullptr);
      e->SetFocus();
      h.ProcessEvents();
      h.Key(e, ui::VK_DOWN, {ui::ssAlt});
      ASSERT_TRUE(e->ListVisible());
      TPopupListboxEx* list = e->PickList();
      column->PickList()->Clear();
      way.reload(g, data_);
      h.ProcessEvents();
      e = dynamic_cast<TDBGridInplaceEdit*>(g->InplaceEditor());
      ASSERT_NE(e, nullptr);
      if (uitest::FocusedControl() == e) h.Key(e, closing);
      h.ProcessEvents();
      EXPECT_FALSE(e->ListVisible());
      EXPECT_FALSE(list->Visible());
      EXPECT_EQ(Texts(), kUntouched);
      ui::Free(g);
    }
}

// The key that copies the value of the record above: the handlers it runs
// (the column's write, the field's) may take the grid, its columns or its
// data away, and what is left writes into no record.
TEST_F(HostileCellValues, CopyFromTheRecordAboveWithHandlersThatTakeTheGridAway) {
  struct Source {
    const char* name;
    std::function<void(TDBGridEx*, db::TField*, std::function<void()>)> wire;
  };
  const Source sources[] = {
      {"column OnUpdateData",
       [](TDBGridEx* G, db::TField*, std::function<void()> A) {
         G->Columns()->ColumnAt(1)->OnUpdateData = [A](ui::TObject*, String&, rtl::Variant&, bool&, bool&) {
           A();
         };
       }},
      {"field OnChange",
       [](TDBGridEx*, db::TField* F, std::function<void()> A) { F->OnChange = [A](db::TField*) { A(); }; }},
  };
  for (const Source& source : sources)
    for (Hostility what : {FreeGrid, ClearColumns, CloseDataSet}) {
      SCOPED_TRACE(std::string(source.name) + " " + kHostility[what]);
      TDBGridEx* g = Make();
      const ui::TLifeMark alive = g->LifeMark();
      data_->MoveBy(2);  // the third record
      g->SetSelectedIndex(1);
      h.ProcessEvents();
      bool fired = false;
      source.wire(g, data_->FieldByName(u"S"), Act(g, what, fired));
      h.Key(g, 222, {ui::ssCtrl});
      h.ProcessEvents();
      EXPECT_TRUE(fired) << "the handler was never asked";
      // Only the third record may have taken the second's value.
      std::vector<std::string> texts = Texts();
      if (!texts.empty()) {
        ASSERT_EQ(texts.size(), kUntouched.size());
        for (std::size_t i = 0; i < texts.size(); ++i) {
          if (i == 2) continue;
          EXPECT_EQ(texts[i], kUntouched[i]) << i;
        }
      }
      CheckTheFormGoesOn(alive, g);
    }
}

// A handler that moves the table while the copy starts its edit: the value
// of the record above the key's record is not written into another one.
TEST_F(HostileCellValues, CopyFromTheRecordAboveWritesIntoNoRecordAHandlerMovedTo) {
  TDBGridEx* g = Make();
  data_->MoveBy(2);  // the third record
  g->SetSelectedIndex(1);
  h.ProcessEvents();
  bool moved = false;
  data_->BeforeEdit = [&](db::TDataSet* D) {
    if (moved) return;
    moved = true;
    D->Next();
  };
  h.Key(g, 222, {ui::ssCtrl});
  h.ProcessEvents();
  EXPECT_TRUE(moved);
  EXPECT_EQ(data_->FieldByName(u"N")->AsInteger(), 4);
  EXPECT_EQ(data_->FieldByName(u"S")->AsString(), u"s4");
  data_->BeforeEdit = nullptr;
  EXPECT_EQ(Texts(), kUntouched);
  ui::Free(g);
}

// Clicks on the titles select columns; each change is told to the grid's
// selection handler, which may take the grid or its columns away.
TEST_F(HostileCellValues, ColumnSelectionHandlerThatFreesTheGridOrClearsItsColumns) {
  struct Click {
    const char* name;
    ui::TShiftState shift;
  };
  // A Ctrl+click within a column selection tells no change.
  const Click clicks[] = {{"a plain click", {}}, {"Shift+click", {ui::ssShift}}};
  for (const Click& click : clicks)
    for (Hostility what : {FreeGrid, ClearColumns}) {
      SCOPED_TRACE(std::string(click.name) + " " + kHostility[what]);
      TDBGridEx* g = Make();
      for (const char16_t* n : {u"N", u"S", u"N"}) g->Columns()->Add()->SetFieldName(n);
      for (int i = 0; i < g->Columns()->Count(); ++i) g->Columns()->ColumnAt(i)->SetWidth(50);
      g->SetOptions(g->Options() + dgMultiSelect);
      h.ProcessEvents();
      const ui::TLifeMark alive = g->LifeMark();
      auto titleLow = [g](int DataCol) {
        const int c = g->DataColToGridCol(DataCol);
        const TRect r = g->CellRangeRect(c, 0, c, 0);
        return TPoint{(r.Left + r.Right) / 2, r.Bottom - 2};
      };
      // The anchor first, told while the handler is quiet.
      h.Click(g, titleLow(0));
      ASSERT_EQ(g->Selection()->Columns()->Count(), 1);
      int told = 0;
      bool fired = false;
      const std::function<void()> act = Act(g, what, fired);
      g->OnSelectionChanged = [&told, act](ui::TObject*) {
        ++told;
        act();
      };
      // The release only where the press left the grid.
      h.MouseDown(g, titleLow(3), ui::mbLeft, click.shift);
      if (*alive) h.MouseUp(g, titleLow(3));
      h.ProcessEvents();
      EXPECT_TRUE(fired) << "the handler was never asked";
      // The handler acted at the first change and nothing went on after it.
      EXPECT_EQ(told, 1);
      if (*alive) {
        for (int i = 0; i < g->Selection()->Columns()->Count(); ++i)
          EXPECT_GE(g->Selection()->Columns()->Items(i)->Index(), 0);
      }
      CheckTheFormGoesOn(alive, g);
    }
}

// With a quiet handler a Shift+click tells each column the range takes.
TEST_F(HostileCellValues, ShiftClickTellsEachColumnItAdds) {
  TDBGridEx* g = Make();
  for (const char16_t* n : {u"N", u"S", u"N"}) g->Columns()->Add()->SetFieldName(n);
  for (int i = 0; i < g->Columns()->Count(); ++i) g->Columns()->ColumnAt(i)->SetWidth(50);
  g->SetOptions(g->Options() + dgMultiSelect);
  h.ProcessEvents();
  auto titleLow = [g](int DataCol) {
    const int c = g->DataColToGridCol(DataCol);
    const TRect r = g->CellRangeRect(c, 0, c, 0);
    return TPoint{(r.Left + r.Right) / 2, r.Bottom - 2};
  };
  h.Click(g, titleLow(0));
  int told = 0;
  g->OnSelectionChanged = [&told](ui::TObject*) { ++told; };
  h.Click(g, titleLow(3), ui::mbLeft, {ui::ssShift});
  EXPECT_EQ(g->Selection()->Columns()->Count(), 4);
  EXPECT_EQ(told, 3);
  ui::Free(g);
}

// The field's text handler runs whenever the grid shows the cell, opens its
// editor or puts the editor back: one that frees the grid, clears its
// columns or closes the dataset ends what asked, and no edit lands anywhere.
TEST_F(HostileCellValues, FieldTextHandlerThatTakesTheGridAwayEndsWhatAsked) {
  auto middle = [](const TRect& R) { return TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}; };
  struct Action {
    const char* name;
    std::function<void(uitest::Harness&, TDBGridEx*)> before;
    std::function<void(uitest::Harness&, TDBGridEx*, const ui::TLifeMark&)> act;
  };
  const Action actions[] = {
      {"F2", {}, [](uitest::Harness& H, TDBGridEx* G, const ui::TLifeMark&) { H.Key(G, ui::VK_F2); }},
      {"a typed letter", {}, [](uitest::Harness& H, TDBGridEx* G, const ui::TLifeMark&) { H.Type(G, u"q"); }},
      {"a click on the current cell",
       {},
       [middle](uitest::Harness& H, TDBGridEx* G, const ui::TLifeMark& Alive) {
         const TPoint at = middle(G->CellBounds(G->DataColToGridCol(1), G->Row()));
         H.MouseDown(G, at);
         if (*Alive) H.MouseUp(G, at);
       }},
      {"a paint",
       {},
       [](uitest::Harness& H, TDBGridEx* G, const ui::TLifeMark&) {
         G->Invalidate();
         H.ProcessEvents();
       }},
      {"Escape after typing", [](uitest::Harness& H, TDBGridEx* G) { H.Type(G, u"x"); },
       [](uitest::Harness& H, TDBGridEx* G, const ui::TLifeMark&) { H.Key(G, ui::VK_ESCAPE); }},
      {"Down after typing", [](uitest::Harness& H, TDBGridEx* G) { H.Type(G, u"x"); },
       [](uitest::Harness& H, TDBGridEx* G, const ui::TLifeMark&) { H.Key(G, ui::VK_DOWN); }},
      {"Enter after typing", [](uitest::Harness& H, TDBGridEx* G) { H.Type(G, u"x"); },
       [](uitest::Harness& H, TDBGridEx* G, const ui::TLifeMark&) { H.Key(G, ui::VK_RETURN); }},
  };
  for (const Action& action : actions)
    for (Hostility what : {FreeGrid, ClearColumns, CloseDataSet}) {
      SCOPED_TRACE(std::string(action.name) + ", the handler " + kHostility[what]);
      TDBGridEx* g = Make();
      const ui::TLifeMark alive = g->LifeMark();
      g->SetSelectedIndex(1);
      h.ProcessEvents();
      if (action.before) action.before(h, g);
      h.ProcessEvents();
      bool fired = false;
      const std::function<void()> take = Act(g, what, fired);
      data_->FieldByName(u"S")->OnGetText = [take](db::TField* F, String& Text, bool) {
        Text = F->AsString();
        take();
      };
      action.act(h, g, alive);
      h.ProcessEvents();
      EXPECT_TRUE(fired) << "the handler was never asked";
      if (data_->Active()) data_->FieldByName(u"S")->OnGetText = nullptr;
      // A record written before the handler ran keeps its own value: nothing
      // else changed.
      std::vector<std::string> texts = Texts();
      if (!texts.empty()) {
        ASSERT_EQ(texts.size(), kUntouched.size());
        for (std::size_t i = 1; i < texts.size(); ++i) EXPECT_EQ(texts[i], kUntouched[i]) << i;
        EXPECT_TRUE(texts[0] == "s1" || texts[0] == "s1x" || texts[0] == "x") << texts[0];
      }
      CheckTheFormGoesOn(alive, g);
    }
}

// An edit the first typed character starts runs the dataset's after-edit
// handler; one that frees the grid takes the cell editor with it, and the
// character goes nowhere.
TEST_F(HostileCellValues, AfterEditHandlerThatFreesTheGridWhileACharacterStartsTheEdit) {
  struct Entry {
    const char* name;
    std::function<void(uitest::Harness&, TDBGridEx*)> enter;
  };
  const Entry entries[] = {
      {"typed", [](uitest::Harness& H, TDBGridEx* G) { H.Type(G, u"q"); }},
      {"queued", [](uitest::Harness& H, TDBGridEx* G) { H.QueueType(G, u"q"); }},
      {"committed", [](uitest::Harness&, TDBGridEx* G) { uitest::CommitText(G, u"q"); }},
      {"typed into the open editor",
       [](uitest::Harness& H, TDBGridEx* G) {
         G->SetEditorMode(true);
         H.ProcessEvents();
         H.Type(G->InplaceEditor(), u"q");
       }},
  };
  for (const Entry& entry : entries) {
    SCOPED_TRACE(entry.name);
    TDBGridEx* g = Make();
    const ui::TLifeMark alive = g->LifeMark();
    g->SetSelectedIndex(1);
    h.ProcessEvents();
    bool fired = false;
    const std::function<void()> take = Act(g, FreeGrid, fired);
    data_->AfterEdit = [take](db::TDataSet*) { take(); };
    entry.enter(h, g);
    h.ProcessEvents();
    EXPECT_TRUE(fired) << "the handler was never asked";
    EXPECT_FALSE(*alive);
    data_->AfterEdit = nullptr;
    EXPECT_EQ(Texts(), kUntouched);
    CheckTheFormGoesOn(alive, g);
  }
}

}  // namespace
}  // namespace cellvaluestest
