// The grid's handlers that run when no click or key of the grid's own is
// being handled: a tip after the mouse rests (its pause, the data tip, the
// cell and footer looks the tip copies) and the filter's drop-down lists
// filling as they open. A handler there that frees the grid, clears its
// columns or closes its dataset ends the tip or the list quietly, and the
// form goes on working.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QWidget>

#include "components/extended/data/ext_memory_data.h"
#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/column_footer_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/db_grid_ex_module.h"
#include "grid/core/filters/st_db_grid_ex_filter.h"
#include "platform/data/data_source.h"
#include "platform/ui/core/application.h"
#include "platform/ui/core/keys.h"
#include "platform/ui/widgets/edits.h"
#include "platform/ui/widgets/forms.h"
#include "tests/components/extended/data/hostile_stage.h"
#include "tests/grid/core/hostility.h"
#include "tests/platform/ui/harness.h"
#include "tests/platform/ui/user_input.h"

namespace tipstest {
namespace {

using namespace grid;
using ui::TPoint;
using ui::TRect;

using gridtest::Hostility;
using gridtest::kHostility;
using enum gridtest::Hostility;

TPoint Centre(const TRect& R) { return {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}; }

class HostileTipsAndLists : public ::testing::Test {
 protected:
  void SetUp() override {
    grid::InitDBGridEx();
    hostiletest::AnswerDialogs(errors_);
    const hostiletest::Stage s =
        hostiletest::MakeStage(h, ui::Bounds(0, 0, 460, 300), ui::Bounds(320, 260, 100, 21),
                               {{u"N", db::ftInteger}, {u"S", db::ftString, 60}});
    form_ = s.Form;
    other_ = s.Other;
    data_ = s.Data;
    source_ = s.Source;
  }
  void TearDown() override { grid::DoneDBGridEx(); }

  void Refill() {
    if (!data_->Active()) data_->Open();
    data_->EmptyTable();
    for (int i = 1; i <= 6; ++i) {
      data_->Append();
      data_->FieldByName(u"N")->SetAsInteger(i);
      data_->FieldByName(u"S")->SetAsString(u"a long text that does not fit the narrow column " +
                                            rtl::IntToStr(i));
      data_->Post();
    }
    data_->First();
  }

  TDBGridEx* Make() {
    Refill();
    auto* g = new TDBGridEx(form_);
    g->SetParent(form_);
    g->SetBounds(0, 0, 300, 200);
    g->SetShowHint(true);
    g->SetDataSource(source_);
    for (const char16_t* n : {u"N", u"S"}) g->Columns()->Add()->SetFieldName(n);
    g->Columns()->ColumnAt(1)->SetWidth(60);
    uitest::Activate(form_);
    other_->SetFocus();
    h.ProcessEvents();
    return g;
  }

  // The action a hostile handler takes, once.
  std::function<void()> Act(TDBGridEx* G, Hostility What, bool& Fired) {
    return gridtest::HostileOnce(What, G, data_, Fired);
  }

  // What is left works: the grid (if any) shows the reopened data and the
  // form takes typing.
  void CheckTheFormGoesOn(const ui::TLifeMark& Alive, TDBGridEx* G) {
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

// Wires a hostile handler on the grid and answers where the mouse rests.
struct TipCase {
  const char* Name;
  std::function<TPoint(TDBGridEx*, std::function<void()>)> Wire;
};

TPoint DataCell(TDBGridEx* G) { return Centre(G->CellRect(G->DataColToGridCol(1), G->TopDataOffset() + 1)); }

TEST_F(HostileTipsAndLists, TipHandlersThatFreeTheGridClearItsColumnsOrCloseItsDataset) {
  const TipCase cases[] = {
      {"OnGetFooterParams asked for a footer tip",
       [](TDBGridEx* G, std::function<void()> A) {
         G->SetFooterRowCount(1);
         TColumnEx* c = G->Columns()->ColumnAt(1);
         c->Footer()->SetValueType(fvtStaticText);
         c->Footer()->SetValue(u"a footer text far too long for the narrow column");
         c->Footer()->SetToolTips(true);
         // The paint asks too: only the tip's call acts.
         auto armed = std::make_shared<bool>(false);
         G->OnGetFooterParams = [A, armed](ui::TObject*, int, int, TColumnEx*, ui::TFont*, ui::TColor&,
                                           ui::TAlignment&, TGridDrawState, String&) {
           if (*armed) A();
         };
         G->Repaint();
         *armed = true;
         return Centre(G->CellRect(G->DataColToGridCol(1), G->RowCount()));
       }},
      {"grid OnHintShowPause",
       [](TDBGridEx* G, std::function<void()> A) {
         G->OnHintShowPause = [A](TCustomDBGridEx*, TPoint, TGridCoord, TPoint, TColumnEx*, int&, bool&) {
           A();
         };
         return DataCell(G);
       }},
      {"column OnHintShowPause",
       [](TDBGridEx* G, std::function<void()> A) {
         G->Columns()->ColumnAt(1)->OnHintShowPause = [A](TCustomDBGridEx*, TPoint, TGridCoord, TPoint,
                                                          TColumnEx*, int&, bool&) { A(); };
         return DataCell(G);
       }},
      {"grid OnDataHintShow",
       [](TDBGridEx* G, std::function<void()> A) {
         G->Columns()->ColumnAt(1)->SetToolTips(true);
         G->OnDataHintShow = [A](TCustomDBGridEx*, TPoint, TGridCoord, TPoint, TColumnEx*,
                                 TDBGridExDataHintParams&, bool&) { A(); };
         return DataCell(G);
       }},
      {"column OnDataHintShow",
       [](TDBGridEx* G, std::function<void()> A) {
         G->Columns()->ColumnAt(1)->SetToolTips(true);
         G->Columns()->ColumnAt(1)->OnDataHintShow = [A](TCustomDBGridEx*, TPoint, TGridCoord, TPoint,
                                                         TColumnEx*, TDBGridExDataHintParams&,
                                                         bool&) { A(); };
         return DataCell(G);
       }},
      {"grid OnGetCellParams asked for a data tip",
       [](TDBGridEx* G, std::function<void()> A) {
         G->Columns()->ColumnAt(1)->SetToolTips(true);
         auto armed = std::make_shared<bool>(false);
         G->OnGetCellParams = [A, armed](ui::TObject*, TColumnEx*, ui::TFont*, ui::TColor&,
                                         TGridDrawState S) {
           if (*armed && S.Empty()) A();
         };
         G->Repaint();
         *armed = true;
         return DataCell(G);
       }},
      {"column OnGetCellParams asked for a data tip",
       [](TDBGridEx* G, std::function<void()> A) {
         G->Columns()->ColumnAt(1)->SetToolTips(true);
         auto armed = std::make_shared<bool>(false);
         G->Columns()->ColumnAt(1)->OnGetCellParams = [A, armed](ui::TObject*, bool, TColCellParamsEx&) {
           if (*armed) A();
         };
         G->Repaint();
         *armed = true;
         return DataCell(G);
       }},
  };
  for (const TipCase& c : cases) {
    for (Hostility what : {FreeGrid, ClearColumns, CloseDataSet}) {
      SCOPED_TRACE(std::string(c.Name) + " " + kHostility[what]);
      TDBGridEx* g = Make();
      const ui::TLifeMark alive = g->LifeMark();
      bool fired = false;
      const TPoint at = c.Wire(g, Act(g, what, fired));
      h.MouseMove(form_, {5, 250});
      h.ProcessEvents();
      // The mouse rests on the cell until the tip would show, and a while on.
      h.MouseMove(g, at);
      h.Advance(ui::Application->HintPause + 50);
      h.ProcessEvents();
      h.Advance(100);
      h.ProcessEvents();
      EXPECT_TRUE(fired) << "the handler was never asked";
      h.MouseMove(form_, {5, 250});
      h.ProcessEvents();
      CheckTheFormGoesOn(alive, g);
    }
  }
}

// The filter's lists fill as they open, under the titles (Alt+Down in the
// filter cell) and in the titles (the list's shortcut on the grid); the
// grid's, the column's or the centre's handler may take the grid away.
TEST_F(HostileTipsAndLists, FilterListHandlersThatFreeTheGridClearItsColumnsOrCloseItsDataset) {
  struct Source {
    const char* Name;
    std::function<void(TDBGridEx*, std::function<void()>)> Wire;
  };
  using Fill = std::function<void(TCustomDBGridEx*, TColumnEx*, ui::TStrings*, bool&)>;
  auto fill = [](std::function<void()> A) -> Fill {
    return [A](TCustomDBGridEx*, TColumnEx*, ui::TStrings*, bool&) { A(); };
  };
  const Source sources[] = {
      {"grid", [&](TDBGridEx* G, std::function<void()> A) { G->OnFillSTFilterListValues = fill(A); }},
      {"column",
       [&](TDBGridEx* G, std::function<void()> A) {
         G->Columns()->ColumnAt(1)->OnFillSTFilterListValues = fill(A);
       }},
  };
  struct Way {
    const char* Name;
    TSTFilterLocationEx Location;
    std::function<void(uitest::Harness&, TDBGridEx*)> Open;
  };
  const Way ways[] = {
      {"Alt+Down in the filter cell", stflUnderTitleFilterEx,
       [](uitest::Harness& H, TDBGridEx* G) {
         H.Click(G, Centre(G->CellBounds(G->DataColToGridCol(1), G->TopDataOffset() - 1)));
         ASSERT_TRUE(G->FilterEditMode());
         ui::TWinControl* e = uitest::FocusedControl();
         ASSERT_NE(e, nullptr);
         H.Key(e, ui::VK_DOWN, {ui::ssAlt});
       }},
      {"the list's shortcut in the titles", stflInTitleFilterEx,
       [](uitest::Harness& H, TDBGridEx* G) {
         G->SetFocus();
         G->SetSelectedIndex(1);
         H.Key(G, 'T', {ui::ssCtrl});
       }},
  };
  for (const Way& way : ways)
    for (const Source& source : sources)
      for (Hostility what : {FreeGrid, ClearColumns, CloseDataSet}) {
        SCOPED_TRACE(std::string(way.Name) + ", " + source.Name + " handler " + kHostility[what]);
        TDBGridEx* g = Make();
        g->STFilter()->SetLocation(way.Location);
        g->STFilter()->SetVisible(true);
        h.ProcessEvents();
        const ui::TLifeMark alive = g->LifeMark();
        bool fired = false;
        source.Wire(g, Act(g, what, fired));
        way.Open(h, g);
        h.ProcessEvents();
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        h.ProcessEvents();
        EXPECT_TRUE(fired) << "the handler was never asked";
        CheckTheFormGoesOn(alive, g);
      }
}

}  // namespace
}  // namespace tipstest
