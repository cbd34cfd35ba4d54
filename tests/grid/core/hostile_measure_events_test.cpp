// Handlers the grid asks outside its paint, while it measures a row,
// fits a column to its data, checks a title button under a press or loads
// the cell editor, each freeing the grid the FIRST time it runs: nothing
// painted before, so the measure itself meets the freed grid. And the
// scrolls of a memory table's rows (the table moved while its views were
// held, a search, a tree node folded, the scroll bar), whose top-left
// handler frees the grid, clears its columns or closes its table at any of
// its firings. Run under AddressSanitizer: nothing may touch the grid
// after, and the form goes on.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/column_title_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/db_grid_ex_module.h"
#include "grid/core/panels/row_detail_panel_ex.h"
#include "platform/classes/scoped_change.h"
#include "platform/data/data_source.h"
#include "platform/runtime/exceptions.h"
#include "platform/ui/core/keys.h"
#include "platform/ui/widgets/edits.h"
#include "platform/ui/widgets/forms.h"
#include "tests/grid/core/hostility.h"
#include "tests/grid/core/mem_table_data_set.h"
#include "tests/platform/ui/harness.h"
#include "tests/platform/ui/user_input.h"

namespace {

using namespace grid;
using ui::TPoint;
using ui::TRect;

class HostileMeasureEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    grid::InitDBGridEx();
    ds_.FieldDefs().Add(u"A", db::ftInteger);
    ds_.FieldDefs().Add(u"S", db::ftString, 20);
    Refill();
    src_.SetDataSet(&ds_);
    form_ = h.MakeForm<ui::TForm>();
    form_->SetBounds(0, 0, 460, 300);
    other_ = new ui::TEdit(form_);
    other_->SetParent(form_);
    other_->SetBounds(320, 260, 100, 21);
    h.Show(form_);
  }
  void TearDown() override {
    delete form_;
    grid::DoneDBGridEx();
  }

  // The same twelve records, the first current, before every case.
  void Refill() {
    ds_.Close();
    ds_.Open();
    for (int i = 1; i <= 12; ++i) {
      ds_.Append();
      ds_.Fields(0)->SetAsInteger(i);
      ds_.Fields(1)->SetAsString(u"text");
      ds_.Post();
    }
    ds_.First();
  }

  TDBGridEx* Make() {
    auto* g = new TDBGridEx(form_);
    g->SetParent(form_);
    g->SetBounds(8, 8, 300, 160);
    g->SetOptionsEx(g->OptionsEx() + TDBGridExOptions{dghColumnResize, dghDblClickOptimizeColWidth});
    g->SetDataSource(&src_);
    g->SetFocus();
    h.ProcessEvents();
    return g;
  }

  static TPoint Centre(const TRect& R) { return {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}; }
  static TPoint TitleEdge(TDBGridEx* G, int Col) {
    const TRect r = G->CellRect(Col, 0);
    return {r.Right - 1, (r.Top + r.Bottom) / 2};
  }

  uitest::Harness h;
  gridtest::TMemTableDataSet ds_;
  db::TDataSource src_{nullptr};
  ui::TForm* form_ = nullptr;
  ui::TEdit* other_ = nullptr;
};

TEST_F(HostileMeasureEvents, AGridFreedAtTheFirstFiringOutsideItsPaintEndsWhatTheUserDidQuietly) {
  using Arm = std::function<void(TDBGridEx*, const std::function<void()>&)>;
  const Arm rowHeight = [](TDBGridEx* G, const std::function<void()>& A) {
    G->OnGetRowHeight = [A](ui::TObject*, int&) { A(); };
  };
  const Arm cellParams = [](TDBGridEx* G, const std::function<void()>& A) {
    G->OnGetCellParams = [A](ui::TObject*, TColumnEx*, ui::TFont*, TColor&, TGridDrawState) { A(); };
  };
  const Arm checkButton = [](TDBGridEx* G, const std::function<void()>& A) {
    G->OnCheckButton = [A](ui::TObject*, int, TColumnEx*, bool&) { A(); };
  };
  const Arm columnParams = [](TDBGridEx* G, const std::function<void()>& A) {
    for (int i = 0; i < G->Columns()->Count(); ++i)
      G->Columns()->ColumnAt(i)->OnGetCellParams = [A](ui::TObject*, bool, TColCellParamsEx&) { A(); };
  };
  // Automatic row heights measure the cells' texts, which the field's
  // handler gives.
  const Arm fieldText = [this](TDBGridEx*, const std::function<void()>& A) {
    ds_.FieldByName(u"S")->OnGetText = [A](db::TField*, ui::String&, bool) { A(); };
  };
  const auto autoFit = [](TDBGridEx* G) { G->SetOptionsEx(G->OptionsEx() + dghAutoFitRowHeight); };
  const auto nothing = [](TDBGridEx*) {};
  const auto dragTitleEdge = [this](TDBGridEx* G) {
    const TPoint at = TitleEdge(G, 1), onForm{at.X + 30 + G->Left(), at.Y + G->Top()};
    const ui::TLifeMark alive = G->LifeMark();
    uitest::MousePress(G, at, ui::mbLeft, {});
    for (int i = 1; i <= 3 && *alive; ++i) uitest::MouseMove(G, {at.X + 10 * i, at.Y}, {}, true);
    uitest::MouseRelease(form_, onForm, ui::mbLeft, {});
  };
  const auto titleButtons = [this](TDBGridEx* G) {
    for (int i = 0; i < G->Columns()->Count(); ++i) G->Columns()->ColumnAt(i)->Title()->SetTitleButton(true);
    h.ProcessEvents();
  };
  const auto pressTitle = [this](TDBGridEx* G) {
    const TPoint at = Centre(G->CellRect(1, 0)), onForm{at.X + G->Left(), at.Y + G->Top()};
    uitest::MousePress(G, at, ui::mbLeft, {});
    uitest::MouseRelease(form_, onForm, ui::mbLeft, {});
  };
  const auto key = [](std::uint16_t K, ui::TShiftState Shift = {}) {
    return [K, Shift](TDBGridEx* G) { uitest::PressKey(G, {K, Shift, 0}); };
  };
  const struct {
    const char* name;
    std::function<void(TDBGridEx*)> before;
    Arm arm;
    std::function<void(TDBGridEx*)> act;
  } cases[] = {
      {"row height, a title edge dragged wider", nothing, rowHeight, dragTitleEdge},
      {"row height, a record posted in code", nothing, rowHeight,
       [this](TDBGridEx*) {
         ds_.Edit();
         ds_.Fields(0)->SetAsInteger(99);
         ds_.Post();
       }},
      {"row height, a record appended by Down past the last", key(ui::VK_END, ui::TShiftState{ui::ssCtrl}),
       rowHeight, key(ui::VK_DOWN)},
      {"row height, automatic row heights switched on in code", nothing, rowHeight,
       [](TDBGridEx* G) { G->SetOptionsEx(G->OptionsEx() + dghAutoFitRowHeight); }},
      {"field text, automatic row heights switched on in code", nothing, fieldText, autoFit},
      {"field text, a record posted in code under automatic row heights", autoFit, fieldText,
       [this](TDBGridEx*) {
         ds_.Edit();
         ds_.Fields(0)->SetAsInteger(99);
         ds_.Post();
       }},
      {"cell params, a title edge double clicked to fit the column", nothing, cellParams,
       [](TDBGridEx* G) { uitest::DoubleClick(G, TitleEdge(G, 2)); }},
      {"check button, a title button pressed", titleButtons, checkButton, pressTitle},
      {"column cell params, F2 opening the editor", nothing, columnParams, key(ui::VK_F2)},
      {"column cell params, a typed digit opening the editor", nothing, columnParams,
       [](TDBGridEx* G) {
         uitest::PressKey(G, {0, {}, u'7'});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDBGridEx* g = Make();
    const ui::TLifeMark alive = g->LifeMark();
    c.before(g);
    int runs = 0;
    c.arm(g, [&runs, g] {
      if (!runs++) ui::Free(g);
    });
    try {
      c.act(g);
    } catch (const rtl::EAbort&) {
      // A call made in code learns that the grid it called went meanwhile.
    }
    h.ProcessEvents();
    ds_.FieldByName(u"S")->OnGetText = nullptr;
    EXPECT_EQ(runs, 1) << "the action no longer reaches the handler";
    EXPECT_FALSE(*alive);
    if (*alive) ui::Free(g);
    if (ds_.State() != db::dsBrowse) ds_.Cancel();
    h.ProcessEvents();
    // The form still takes input.
    other_->SetFocus();
    other_->SetText(u"");
    h.Type(other_, u"ok");
    EXPECT_EQ(other_->Text(), u"ok");
  }
}

// A row height handler's answer is a user's number: the rows take it where
// a grid can show it, the least a line of pixels and the most a row's reach,
// also with the record's detail panel adding its room.
TEST_F(HostileMeasureEvents, RowHeightsAnsweredByTheHandlerStayWithinWhatAGridShows) {
  const struct {
    int answer;
    int row;
  } cases[] = {{40, 40},
               {1, 1},
               {0, 1},
               {-5, 1},
               {std::numeric_limits<int>::min(), 1},
               {40000, TDBGridEx::kMaxRowExtent},
               {std::numeric_limits<int>::max(), TDBGridEx::kMaxRowExtent}};
  for (const bool panel : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(c.answer) + (panel ? " with the detail panel open" : ""));
      TDBGridEx* g = Make();
      const int top = g->TopDataOffset();
      int extra = 0;
      if (panel) {
        g->RowDetailPanel()->SetHeight(30);
        g->RowDetailPanel()->SetActive(true);
        g->RowDetailPanel()->SetVisible(true);
        h.ProcessEvents();
        extra = g->RowDetailPanelExtraHeight();
        ASSERT_GT(extra, 0);
      }
      g->OnGetRowHeight = [&c](ui::TObject*, int& Height) { Height = c.answer; };
      // The rows are measured again as a record changes.
      ds_.Edit();
      ds_.Fields(0)->SetAsInteger(100);
      ds_.Post();
      ds_.AllChanged();
      h.ProcessEvents();
      for (int r = top; r < top + 3; ++r) {
        const int expected = c.row + (panel && r == g->Row() ? extra : 0);
        EXPECT_EQ(g->RowHeights(r), expected) << "row " << r;
      }
      g->OnGetRowHeight = nullptr;
      delete g;
      h.ProcessEvents();
    }
  }
}

// A memory table's grid keeps one row per record view and follows the
// table by scrolling its rows, which runs the top-left handler. Each path a
// user or the table takes there, with a handler that frees the grid, clears
// its columns or closes the table at its first, second or third firing: the
// path ends quietly and what the handler left still works.
TEST_F(HostileMeasureEvents, MemoryTableScrollsWithAHandlerThatFreesTheGridClearsItsColumnsOrClosesItsTable) {
  using Arm = std::function<void(TDBGridEx*, const std::function<void()>&)>;
  const Arm topLeft = [](TDBGridEx* G, const std::function<void()>& A) {
    G->OnTopLeftChanged = [A](ui::TObject*) { A(); };
  };
  const auto nothing = [](TDBGridEx*) {};
  const auto key = [](std::uint16_t K, ui::TShiftState Shift = {}) {
    return [K, Shift](TDBGridEx* G) { uitest::PressKey(G, {K, Shift, 0}); };
  };
  // The table moves while its views are held; the grid learns of it all at
  // once, counting its rows again.
  const auto movedUnseen = [this](TDBGridEx*) {
    ui::TControlsDisabled off(ds_);
    ds_.SetRecNo(12);
  };
  // A tree whose node event moves the table to its last record.
  const auto tree = [this](TDBGridEx* G) {
    ds_.levels.assign(12, 1);
    ds_.levels[1] = ds_.levels[2] = 2;
    ds_.expanded.assign(12, false);
    ds_.onTreeNodeExpanded = [](int, bool) { return 12; };
    G->Invalidate();
    h.ProcessEvents();
  };
  const auto search = [](const char16_t* Text) {
    return [Text](TDBGridEx* G) {
      const ui::TLifeMark alive = G->LifeMark();
      uitest::PressKey(G, {'F', ui::TShiftState{ui::ssCtrl}, 0});
      for (const char16_t* c = Text; *c && *alive; ++c) uitest::PressKey(G, {0, {}, *c});
    };
  };
  const struct {
    const char* name;
    std::function<void(TDBGridEx*)> before;
    Arm arm;
    std::function<void(TDBGridEx*)> act;
  } paths[] = {
      {"the table moved out of sight unseen", nothing, topLeft, movedUnseen},
      {"the last records deleted unseen", key(ui::VK_END, ui::TShiftState{ui::ssCtrl}), topLeft,
       [this](TDBGridEx*) {
         ui::TControlsDisabled off(ds_);
         for (int i = 0; i < 8 && ds_.Active(); ++i) ds_.Delete();
       }},
      {"a typed search finding a record in sight",
       [](TDBGridEx* G) { G->SetOptionsEx(G->OptionsEx() + dghIncSearch); }, topLeft, search(u"5")},
      {"a typed search finding a record out of sight",
       [](TDBGridEx* G) { G->SetOptionsEx(G->OptionsEx() + dghIncSearch); }, topLeft, search(u"12")},
      {"a click on a tree node's button", tree, topLeft,
       [this](TDBGridEx* G) {
         const TRect b = G->CellBounds(G->IndicatorOffset(), G->TopDataOffset());
         // The release point is taken before the press, which may free the grid.
         const TPoint at{b.Left + 5, (b.Top + b.Bottom) / 2}, release{at.X + G->Left(), at.Y + G->Top()};
         uitest::MousePress(G, at, ui::mbLeft, {});
         uitest::MouseRelease(form_, release, ui::mbLeft, {});
       }},
      {"the keypad's + on a tree node", tree, topLeft, key(ui::VK_ADD)},
      {"a click on the scroll bar's lower arrow", nothing, topLeft,
       [this](TDBGridEx* G) {
         const TPoint at{G->ClientWidth() + 6, G->ClientHeight() - 6},
             release{at.X + G->Left(), at.Y + G->Top()};
         uitest::MousePress(G, at, ui::mbLeft, {});
         uitest::MouseRelease(form_, release, ui::mbLeft, {});
       }},
      {"Ctrl and the wheel", nothing, topLeft,
       [](TDBGridEx* G) { uitest::Wheel(G, Centre(G->CellRect(1, 2)), -120, ui::TShiftState{ui::ssCtrl}); }},
  };
  int reached = 0;
  for (const auto& p : paths) {
    for (gridtest::Hostility what : {gridtest::FreeGrid, gridtest::ClearColumns, gridtest::CloseDataSet}) {
      for (int at = 1; at <= 3; ++at) {
        SCOPED_TRACE(std::string(p.name) + ", the handler " + gridtest::kHostility[what] + " at firing " +
                     std::to_string(at));
        Refill();
        TDBGridEx* g = Make();
        const ui::TLifeMark alive = g->LifeMark();
        p.before(g);
        h.ProcessEvents();
        int runs = 0;
        p.arm(g, [&runs, at, what, g, this] {
          if (++runs == at) gridtest::DoHostile(what, g, &ds_);
        });
        try {
          p.act(g);
          h.ProcessEvents();
        } catch (const rtl::Exception& e) {
          ADD_FAILURE() << "raised: " << rtl::StringToUtf8(e.Message());
        }
        if (at == 1) {
          EXPECT_GE(runs, 1) << "the path no longer reaches the handler";
        }
        if (runs >= at) ++reached;
        ds_.onTreeNodeExpanded = nullptr;
        ds_.levels.clear();
        ds_.expanded.clear();
        if (*alive) {
          g->OnTopLeftChanged = nullptr;
          g->OnColEnter = nullptr;
          // What the handler left still takes a key.
          if (!ds_.Active()) ds_.Open();
          if (g->CanFocus()) g->SetFocus();
          uitest::PressKey(g, {ui::VK_DOWN, {}, 0});
          h.ProcessEvents();
          ui::Free(g);
        }
        h.ProcessEvents();
        other_->SetFocus();
        other_->SetText(u"");
        h.Type(other_, u"ok");
        EXPECT_EQ(other_->Text(), u"ok");
      }
    }
  }
  std::printf("%d cases reached the hostile firing\n", reached);
}

}  // namespace
