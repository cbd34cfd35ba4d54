// Every event of the data grid and of its columns, with a handler that
// frees the grid, one that clears its columns and one that closes its
// dataset, each driven by what a user does to a grid: clicks on cells,
// titles, edges and the indicator, double clicks, arrows, Tab, typing into
// the cell editor, Enter and Escape, the wheel, drags of titles and edges,
// the focus coming and going. Run under AddressSanitizer: nothing may touch
// what a handler freed, nor a column or record a handler took away, and the
// form goes on working.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include <QApplication>
#include <QWidget>

#include "components/extended/data/ext_memory_data.h"
#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/column_footer_ex.h"
#include "grid/core/columns/db_grid_ex_sum_list.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/db_grid_ex_center.h"
#include "grid/core/indicator/db_grid_ex_indicator_title.h"
#include "grid/core/selection/bookmark_list_ex.h"
#include "grid/core/filters/st_db_grid_ex_filter.h"
#include "grid/core/columns/column_title_ex.h"
#include "grid/core/db_grid_ex_module.h"
#include "grid/core/panels/grid_row_panel_ex.h"
#include "grid/core/panels/row_detail_panel_ex.h"
#include "platform/data/data_source.h"
#include "platform/runtime/exceptions.h"
#include "platform/ui/core/dialogs.h"
#include "platform/ui/widgets/edits.h"
#include "platform/ui/widgets/forms.h"
#include "platform/ui/core/keys.h"
#include "platform/ui/widgets/menus.h"
#include "tests/components/extended/data/hostile_stage.h"
#include "tests/grid/core/centre_handlers.h"
#include "tests/grid/core/hostility.h"
#include "tests/platform/ui/harness.h"
#include "tests/platform/ui/user_input.h"

namespace {

using namespace grid;
using ui::TPoint;
using ui::TRect;

using gridtest::Hostility;
using gridtest::kHostility;
using enum gridtest::Hostility;

struct Step {
  std::string name;
  std::function<void(TDBGridEx*)> run;
};

class HostileGridEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    grid::InitDBGridEx();
    // Closed datasets and lost columns make some actions raise: the errors
    // are answers, shown as the program would show them.
    hostiletest::AnswerDialogs(errors_);
    const hostiletest::Stage s = hostiletest::MakeStage(
        h, ui::Bounds(0, 0, 460, 300), ui::Bounds(320, 260, 100, 21),
        {{u"S", db::ftString, 20}, {u"I", db::ftInteger}, {u"B", db::ftBoolean}, {u"T", db::ftString, 20}});
    form_ = s.Form;
    other_ = s.Other;
    data_ = s.Data;
    source_ = s.Source;
    Refill();
  }
  void TearDown() override {
    ui::SetPopupMenuHook(nullptr);
    grid::DoneDBGridEx();
  }

  // The same records before every case, more than the grid shows.
  void Refill() {
    if (data_->State() == db::dsEdit || data_->State() == db::dsInsert) data_->Cancel();
    if (!data_->Active()) data_->Open();
    data_->EmptyTable();
    const char16_t* order[] = {u"S", u"I", u"B", u"T"};
    for (int i = 0; i < 4; ++i) data_->FieldByName(order[i])->SetIndex(i);
    const char16_t* texts[] = {u"alpha", u"beta", u"第三", u"d", u"e", u"f",
                               u"g",     u"h",    u"i",    u"j", u"k", u"l"};
    for (int r = 0; r < 12; ++r) {
      data_->Append();
      // By name: a column moved by a drag moves its field.
      data_->FieldByName(u"S")->SetAsString(texts[r]);
      data_->FieldByName(u"I")->SetAsInteger(r * 7 - 3);
      data_->FieldByName(u"B")->SetAsBoolean(r & 1);
      data_->FieldByName(u"T")->SetAsString(u"t");
      data_->Post();
    }
    data_->First();
  }

  TDBGridEx* Make() {
    auto* g = new TDBGridEx(form_);
    g->SetParent(form_);
    g->SetBounds(8, 8, 300, 160);
    g->SetOptionsEx(g->OptionsEx() +
                    TDBGridExOptions{dghColumnMove, dghColumnResize, dghDblClickOptimizeColWidth});
    g->SetDataSource(source_);
    // Each case starts in the active form with the focus elsewhere.
    uitest::Activate(form_);
    other_->SetFocus();
    h.ProcessEvents();
    return g;
  }

  static TPoint Centre(const TRect& R) { return {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}; }
  static TPoint CellPoint(TDBGridEx* G, int Col, int Row) { return Centre(G->CellRect(Col, Row)); }
  // A click at a point of the grid. The press may free the grid: the
  // release goes to the form under the pointer.
  void ClickReleasedOnForm(TDBGridEx* G, TPoint At, ui::TMouseButton B = ui::mbLeft) {
    const TPoint onForm{At.X + G->Left(), At.Y + G->Top()};
    uitest::MousePress(G, At, B, {});
    uitest::MouseRelease(form_, onForm, B, {});
  }

  // What a user does to a grid, one action a step; each looks the grid up
  // afresh, as the user's eye would.
  std::vector<Step> Steps() {
    std::vector<Step> s;
    auto click = [&](const char* Name, int Col, int Row, ui::TMouseButton B = ui::mbLeft) {
      s.push_back({Name, [=, this](TDBGridEx* G) { ClickReleasedOnForm(G, CellPoint(G, Col, Row), B); }});
    };
    auto dbl = [&](const char* Name, int Col, int Row) {
      s.push_back({Name, [=](TDBGridEx* G) { uitest::DoubleClick(G, CellPoint(G, Col, Row)); }});
    };
    auto key = [&](const char* Name, std::uint16_t K, ui::TShiftState Shift = {}) {
      s.push_back({Name, [=](TDBGridEx* G) { uitest::PressKey(G, {K, Shift, 0}); }});
    };
    auto type = [&](const char* Name, char16_t Ch) {
      s.push_back({Name, [=](TDBGridEx* G) { uitest::PressKey(G, {0, {}, Ch}); }});
    };
    auto drag = [&](const char* Name, std::function<TPoint(TDBGridEx*)> From, int Dx) {
      s.push_back({Name, [=, this](TDBGridEx* G) {
                     const TPoint at = From(G), to{at.X + Dx, at.Y};
                     const ui::TLifeMark alive = G->LifeMark();
                     // A column move follows the cursor on the grid's timer.
                     G->FCursorPos = [G, to] { return G->ClientToScreen(to); };
                     uitest::MousePress(G, at, ui::mbLeft, {});
                     for (int i = 1; i <= 4 && *alive; ++i)
                       uitest::MouseMove(G, {at.X + Dx * i / 4, at.Y}, {}, true);
                     if (*alive) h.Advance(200);
                     h.ProcessEvents();
                     if (*alive) uitest::MouseRelease(G, to, ui::mbLeft, {});
                   }});
    };
    s.push_back({"mouse over", [](TDBGridEx* G) { uitest::MouseMove(G, CellPoint(G, 1, 1), {}, false); }});
    click("click a cell", 1, 2);
    click("click another column", 2, 2);
    click("click the same cell again", 2, 2);
    type("type 7", u'7');
    s.push_back({"input method", [](TDBGridEx* G) { uitest::CommitText(G, u"中"); }});
    key("Enter", ui::VK_RETURN);
    key("Right", ui::VK_RIGHT);
    key("Left", ui::VK_LEFT);
    key("Tab", ui::VK_TAB);
    key("Shift+Tab", ui::VK_TAB, ui::TShiftState{ui::ssShift});
    key("Down", ui::VK_DOWN);
    key("PgDn", ui::VK_NEXT);
    key("Up", ui::VK_UP);
    key("Ctrl+Home", ui::VK_HOME, ui::TShiftState{ui::ssCtrl});
    key("F2", ui::VK_F2);
    type("type x", u'x');
    key("Escape", ui::VK_ESCAPE);
    key("Escape again", ui::VK_ESCAPE);
    type("type into the grid", u'y');
    key("Tab out of the editor", ui::VK_TAB);
    key("Escape", ui::VK_ESCAPE);
    key("Space", ui::VK_SPACE);
    key("Ctrl+C", 'C', ui::TShiftState{ui::ssCtrl});
    dbl("double click a cell", 1, 3);
    dbl("double click the check box", 3, 3);
    click("click the check box", 3, 4);
    click("click a title", 2, 0);
    click("click the indicator", 0, 4);
    click("right click a cell", 1, 4, ui::mbRight);
    s.push_back({"wheel", [](TDBGridEx* G) { uitest::Wheel(G, CellPoint(G, 1, 2), -120, {}); }});
    drag(
        "drag a title", [](TDBGridEx* G) { return CellPoint(G, 1, 0); }, 160);
    drag(
        "drag a title edge",
        [](TDBGridEx* G) {
          const TRect r = G->CellRect(1, 0);
          return TPoint{r.Right - 1, (r.Top + r.Bottom) / 2};
        },
        30);
    s.push_back({"double click a title edge", [](TDBGridEx* G) {
                   const TRect r = G->CellRect(2, 0);
                   uitest::DoubleClick(G, {r.Right - 1, (r.Top + r.Bottom) / 2});
                 }});
    drag(
        "drag across cells", [](TDBGridEx* G) { return CellPoint(G, 1, 2); }, 120);
    click("click elsewhere", 1, 1);
    s.push_back({"focus leaves", [this](TDBGridEx*) {
                   uitest::MousePress(other_, {4, 4}, ui::mbLeft, {});
                   uitest::MouseRelease(other_, {4, 4}, ui::mbLeft, {});
                 }});
    s.push_back({"focus comes back", [](TDBGridEx* G) {
                   if (G->CanFocus()) G->SetFocus();
                 }});
    s.push_back({"resized", [](TDBGridEx* G) { G->SetBounds(8, 8, 260, 120); }});
    return s;
  }

  uitest::Harness h;
  ui::TForm* form_ = nullptr;
  ui::TEdit* other_ = nullptr;
  ext::TExtMemoryData* data_ = nullptr;
  db::TDataSource* source_ = nullptr;
  std::set<std::string> errors_;
};

// Tells when the grid goes, by whatever path.
class Watch : public ui::TComponent {
 public:
  Watch() : ui::TComponent(nullptr) {}
  TDBGridEx* Grid = nullptr;
  void Follow(TDBGridEx* G) {
    Grid = G;
    G->FreeNotification(this);
  }

 protected:
  void Notification(ui::TComponent* C, ui::TOperation Op) override {
    ui::TComponent::Notification(C, Op);
    if (Op == ui::opRemove && C == Grid) Grid = nullptr;
  }
};

// An event of the grid, or of each of its columns, and how a handler that
// runs an action is given to it.
struct Target {
  std::string Name;
  std::function<void(TDBGridEx*, const std::function<void()>&)> Arm;
};

// The handler holds its action itself, as a user's lambda holds what it
// captured: a grid that calls it in place, not from a copy, frees the
// action while it runs (AddressSanitizer tells).
template <class F>
struct OwningHandler;
template <class R, class... A>
struct OwningHandler<std::function<R(A...)>> {
  static std::function<R(A...)> Make(std::function<void()> Action) {
    return [Action](A...) -> R {
      Action();
      if constexpr (!std::is_void_v<R>) return R();
    };
  }
};

template <class F>
F Handler(const std::function<void()>& Action) {
  return OwningHandler<F>::Make(Action);
}

#define GRID_EVENT(E)                                                                                   \
  Target {                                                                                              \
    "grid " #E, [](TDBGridEx* G, const std::function<void()>& A) { G->E = Handler<decltype(G->E)>(A); } \
  }
#define COLUMN_EVENT(E)                                                                    \
  Target {                                                                                 \
    "column " #E, [](TDBGridEx* G, const std::function<void()>& A) {                       \
      for (int i = 0; i < G->Columns()->Count(); ++i)                                      \
        G->Columns()->ColumnAt(i)->E = Handler<decltype(G->Columns()->ColumnAt(i)->E)>(A); \
    }                                                                                      \
  }

// The grid's own events and its columns'; the ones it publishes besides
// (the control's) come from its class information.
std::vector<Target> Targets(const ui::TClassInfo& Class) {
  std::vector<Target> out = {GRID_EVENT(OnActiveGroupingStructChanged),
                             GRID_EVENT(OnAdvDrawDataCell),
                             GRID_EVENT(OnApplyFilter),
                             GRID_EVENT(OnBuildIndicatorTitleMenu),
                             GRID_EVENT(OnCellClick),
                             GRID_EVENT(OnTitleClick),
                             GRID_EVENT(OnIndicatorTitleMouseDown),
                             GRID_EVENT(OnCheckButton),
                             GRID_EVENT(OnCheckRowHaveDetailPanel),
                             GRID_EVENT(OnColEnter),
                             GRID_EVENT(OnColExit),
                             GRID_EVENT(OnColWidthsChanged),
                             GRID_EVENT(OnSelectionChanged),
                             GRID_EVENT(OnSortMarkingChanged),
                             GRID_EVENT(OnEditButtonClick),
                             GRID_EVENT(OnTopLeftChanged),
                             GRID_EVENT(OnColumnMoved),
                             GRID_EVENT(OnDataHintShow),
                             GRID_EVENT(OnDrawColumnCell),
                             GRID_EVENT(OnDrawDataCell),
                             GRID_EVENT(OnGetBtnParams),
                             GRID_EVENT(OnGetCellParams),
                             GRID_EVENT(OnGetRowHeight),
                             GRID_EVENT(OnHintShowPause),
                             GRID_EVENT(OnMoveRecords),
                             GRID_EVENT(OnTitleBtnClick),
                             GRID_EVENT(OnCellMouseClick),
                             COLUMN_EVENT(OnGetCellParams),
                             COLUMN_EVENT(OnUpdateData),
                             COLUMN_EVENT(OnNotInList),
                             COLUMN_EVENT(OnEditButtonClick),
                             COLUMN_EVENT(OnEditButtonDown),
                             COLUMN_EVENT(OnCheckDrawRequiredState),
                             COLUMN_EVENT(OnAdvDrawDataCell)};
  std::set<std::string> named;
  for (const Target& t : out) named.insert(t.Name);
  for (const ui::TPropInfo* p : Class.Properties())
    if (p->Kind == ui::tkMethod && p->SetAction && !named.count("grid " + p->Name))
      out.push_back(
          {"grid " + p->Name, [p](TDBGridEx* G, const std::function<void()>& A) { p->SetAction(G, A); }});
  return out;
}

TEST_F(HostileGridEvents, EveryEventWithAHandlerThatFreesTheGridClearsItsColumnsOrClosesItsDataset) {
  const std::vector<Target> targets = Targets(TDBGridEx::StaticClassInfo());
  const std::vector<Step> steps = Steps();
  Watch watch;
  std::set<std::string> reached;
  int cases = 0;
  for (const Target& target : targets) {
    for (Hostility what : {FreeGrid, ClearColumns, CloseDataSet}) {
      SCOPED_TRACE(target.Name + " " + kHostility[what]);
      if (std::getenv("JQ_HOSTILE_TRACE"))
        std::fprintf(stderr, "%s %s\n", target.Name.c_str(), kHostility[what]);
      TDBGridEx* g = Make();
      watch.Follow(g);
      int runs = 0;
      bool ended = false;
      target.Arm(g, [&, g] {
        if (runs++) return;
        gridtest::DoHostile(what, g, data_);
        // The handler runs to its end, reading what it holds, though what it
        // did freed the event it was called through (a copy runs).
        ended = true;
      });
      for (const Step& step : steps) {
        if (!watch.Grid) break;
        if (std::getenv("JQ_HOSTILE_TRACE")) {
          ui::TWinControl* f = uitest::FocusedControl();
          std::fprintf(stderr, "  %s (focus: %s)\n", step.name.c_str(),
                       f ? f->ClassInfo().Name().c_str() : "-");
        }
        step.run(watch.Grid);
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        h.ProcessEvents();
      }
      if (runs > 0) {
        EXPECT_TRUE(ended);
        reached.insert(target.Name);
        ++cases;
      }
      if (watch.Grid) {
        // What a handler left behind still works: the grid shows the
        // reopened dataset and takes a key.
        if (!data_->Active()) data_->Open();
        watch.Grid->SetFocus();
        uitest::PressKey(watch.Grid, {ui::VK_DOWN, {}, 0});
        h.ProcessEvents();
        if (watch.Grid) ui::Free(watch.Grid);
      }
      h.ProcessEvents();
      Refill();
    }
  }
  // The form still takes input after all that.
  other_->SetFocus();
  other_->SetText(u"");
  h.Type(other_, u"ok");
  EXPECT_EQ(other_->Text(), u"ok");

  // The events a user's input reaches on a plain grid, lest the table lose them.
  for (const char* name :
       {"grid OnColEnter", "grid OnColExit", "grid OnCellClick", "grid OnTitleClick", "grid OnDblClick",
        "grid OnKeyDown", "grid OnKeyUp", "grid OnKeyPress", "grid OnEnter", "grid OnExit",
        "grid OnMouseDown", "grid OnMouseUp", "grid OnMouseMove", "grid OnTopLeftChanged",
        "grid OnColumnMoved", "grid OnColWidthsChanged", "grid OnMouseWheel", "column OnUpdateData"})
    EXPECT_TRUE(reached.count(name)) << name << " was never reached";
  std::printf("%d cases reached by input over %zu events\n", cases, targets.size());
  for (const std::string& e : errors_) std::printf("  answered: %s\n", e.c_str());
}

// A handler that frees the grid armed once the user is midway (a cell
// pressed and held, the cell editor open, the focus elsewhere), so that it
// runs from inside what the user does next: that ends quietly.
// The layout a closing dataset starts hides the scroll bars (a resize) and
// sets the columns' widths; a press on a scroll bar scrolls from inside the
// bar's own mouse event. A handler freeing the grid there ends it all.
TEST_F(HostileGridEvents, AGridFreedFromInsideADragAScrollAnInsertOrItsLayoutEndsItQuietly) {
  const auto openEditor = [](TDBGridEx* G) {
    G->SetFocus();
    uitest::PressKey(G, {ui::VK_F2, {}, 0});
  };
  const auto gridParams = [](TDBGridEx* G, const std::function<void()>& A) {
    G->OnGetCellParams = Handler<decltype(G->OnGetCellParams)>(A);
  };
  const auto insertFrees = [](TDBGridEx* G) {
    const ui::TLifeMark alive = G->LifeMark();
    uitest::PressKey(G, {ui::VK_INSERT, {}, 0});
    // Freed by the key, not by a later paint.
    EXPECT_FALSE(*alive);
  };
  const struct {
    const char* name;
    std::function<void(TDBGridEx*)> before;
    std::function<void(TDBGridEx*, const std::function<void()>&)> arm;
    std::function<void(TDBGridEx*)> act;
  } cases[] = {
      {"a drag over the next columns, the column's enter handler",
       [](TDBGridEx* G) {
         G->SetFocus();
         uitest::MousePress(G, CellPoint(G, 1, 2), ui::mbLeft, {});
       },
       [](TDBGridEx* G, const std::function<void()>& A) {
         G->OnColEnter = Handler<decltype(G->OnColEnter)>(A);
       },
       [](TDBGridEx* G) {
         const ui::TLifeMark alive = G->LifeMark();
         for (int col = 2; col <= 3 && *alive; ++col) uitest::MouseMove(G, CellPoint(G, col, 2), {}, true);
         if (*alive) uitest::MouseRelease(G, CellPoint(G, 3, 2), ui::mbLeft, {});
       }},
      {"a click on the horizontal scroll bar, the grid's enter handler",
       [](TDBGridEx* G) { G->SetBounds(8, 8, 120, 100); },
       [](TDBGridEx* G, const std::function<void()>& A) { G->OnEnter = Handler<decltype(G->OnEnter)>(A); },
       [this](TDBGridEx* G) {
         // The release point is taken before the press, which may free the grid.
         const TPoint at{G->ClientWidth() - 30, G->ClientHeight() + 4};
         const TPoint release{at.X + G->Left(), at.Y + G->Top()};
         uitest::MousePress(G, at, ui::mbLeft, {});
         uitest::MouseRelease(form_, release, ui::mbLeft, {});
       }},
      // The editor hands the keyboard back to the grid without the grid
      // entering; reloading it on the new record asks the cell's params.
      {"Insert in the open cell editor, the grid's cell params handler as the editor reloads", openEditor,
       gridParams, insertFrees},
      {"Insert in the open cell editor of a row panel, the grid's cell params handler as the editor reloads",
       [&](TDBGridEx* G) {
         G->RowPanel()->SetActive(true);
         openEditor(G);
       },
       gridParams, insertFrees},
      {"Insert in the open cell editor, the column's cell params handler as the rows are counted again",
       openEditor,
       [](TDBGridEx* G, const std::function<void()>& A) {
         for (int i = 0; i < G->Columns()->Count(); ++i)
           G->Columns()->ColumnAt(i)->OnGetCellParams =
               Handler<decltype(G->Columns()->ColumnAt(i)->OnGetCellParams)>(A);
       },
       insertFrees},
      {"the dataset closes, the grid's resize handler as its bars go",
       [](TDBGridEx* G) { G->SetBounds(8, 8, 120, 100); },
       [](TDBGridEx* G, const std::function<void()>& A) { G->OnResize = Handler<decltype(G->OnResize)>(A); },
       [this](TDBGridEx*) { data_->Close(); }},
      {"the dataset closes, the grid's column widths handler", [](TDBGridEx*) {},
       [](TDBGridEx* G, const std::function<void()>& A) {
         G->OnColWidthsChanged = Handler<decltype(G->OnColWidthsChanged)>(A);
       },
       [this](TDBGridEx*) { data_->Close(); }},
      {"a drag out past the right edge, the grid's top-left handler as the grid scrolls",
       [](TDBGridEx* G) {
         G->SetBounds(8, 8, 120, 100);
         G->SetFocus();
         uitest::MousePress(G, CellPoint(G, 1, 2), ui::mbLeft, {});
       },
       [](TDBGridEx* G, const std::function<void()>& A) {
         G->OnTopLeftChanged = Handler<decltype(G->OnTopLeftChanged)>(A);
       },
       [this](TDBGridEx* G) {
         const ui::TLifeMark alive = G->LifeMark();
         const TPoint at = CellPoint(G, 1, 2);
         for (int i = 1; i <= 3 && *alive; ++i)
           uitest::MouseMove(G, {G->ClientWidth() + 10 * i, at.Y}, {}, true);
         if (*alive) uitest::MouseRelease(G, {G->ClientWidth() + 30, at.Y}, ui::mbLeft, {});
         h.ProcessEvents();
       }},
      {"a double click on the horizontal scroll bar, the grid's top-left handler",
       [](TDBGridEx* G) { G->SetBounds(8, 8, 120, 100); },
       [](TDBGridEx* G, const std::function<void()>& A) {
         G->OnTopLeftChanged = Handler<decltype(G->OnTopLeftChanged)>(A);
       },
       [](TDBGridEx* G) {
         uitest::DoubleClick(G, {G->ClientWidth() - 30, G->ClientHeight() + 4});
       }},
  };
  Watch watch;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A case that failed leaves nothing armed behind for the next one.
    Refill();
    TDBGridEx* g = Make();
    watch.Follow(g);
    c.before(g);
    h.ProcessEvents();
    int runs = 0;
    bool armed = true;
    c.arm(g, [&, g] {
      if (armed && !runs++) ui::Free(g);
    });
    c.act(g);
    h.ProcessEvents();
    armed = false;
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(watch.Grid, nullptr);
    if (watch.Grid) ui::Free(watch.Grid);
    if (data_->Active() && data_->State() != db::dsBrowse) data_->Cancel();
    other_->SetFocus();
    other_->SetText(u"");
    h.Type(other_, u"ok");
    EXPECT_EQ(other_->Text(), u"ok");
    Refill();
  }
}

// The grid's and the centre's events a press, a drag, a search, a filter
// apply or a menu build runs, each with a handler that frees the grid on
// the user's way to it: what a user does ends quietly and the form goes on.
TEST_F(HostileGridEvents, AGridFreedByAnEventOfAPressADragASearchOrAFilterApplyEndsQuietly) {
  TDBGridExCenter* centre = GetDefaultGridCenter();
  ASSERT_NE(centre, nullptr);
  struct Case {
    const char* name;
    std::function<void(TDBGridEx*, const std::function<void()>&)> arm;
    std::function<void(TDBGridEx*, const ui::TLifeMark&)> drive;
  };
  auto titleButton = [](TDBGridEx* G) { G->IndicatorTitle()->SetTitleButton(true); };
  auto clickIndicatorTitle = [this, titleButton](TDBGridEx* G, const ui::TLifeMark&) {
    titleButton(G);
    h.ProcessEvents();
    ClickReleasedOnForm(G, CellPoint(G, 0, 0));
  };
  // Text typed into the filter cell, then Enter (closing the list typing
  // opened) and Enter again, which applies.
  auto filterEntry = [this](TDBGridEx* G, const ui::TLifeMark& Alive) {
    G->STFilter()->SetVisible(true);
    h.ProcessEvents();
    G->SetFocus();
    const TPoint at = CellPoint(G, G->DataColToGridCol(0), G->TopDataOffset() - 1);
    uitest::MousePress(G, at, ui::mbLeft, {});
    uitest::MouseRelease(G, at, ui::mbLeft, {});
    h.ProcessEvents();
    ASSERT_TRUE(G->FilterEditMode());
    uitest::PressKey(G, {0, {}, u'b'});
    for (int i = 0; i < 2 && *Alive; ++i) {
      uitest::PressKey(G, {ui::VK_RETURN, {}, 0});
      h.ProcessEvents();
    }
  };
  auto searchA = [this](TDBGridEx* G, const ui::TLifeMark& Alive) {
    G->SetOptionsEx(G->OptionsEx() + dghIncSearch);
    G->SetFocus();
    h.ProcessEvents();
    uitest::PressKey(G, {'F', ui::TShiftState{ui::ssCtrl}, 0});
    if (*Alive) uitest::PressKey(G, {0, {}, u'a'});
  };
  // A record dragged by its indicator down past two rows.
  auto dragRecord = [this](TDBGridEx* G, const ui::TLifeMark& Alive) {
    G->SetOptionsEx(G->OptionsEx() + dghRecordMoving);
    h.ProcessEvents();
    const int top = G->TopDataOffset();
    const TPoint from = CellPoint(G, 0, top + 1), to = CellPoint(G, 0, top + 3);
    uitest::MousePress(G, from, ui::mbLeft, {});
    for (int y = from.Y + 4; y <= to.Y && *Alive; y += 6) uitest::MouseMove(G, {from.X, y}, {}, true);
    if (*Alive) uitest::MouseRelease(G, to, ui::mbLeft, {});
  };
  // The current record bookmarked, with no handler told, and the keyboard on the grid.
  auto bookmarkRecord = [this](TDBGridEx* G) {
    const ui::TNotifyEvent armed = G->OnSelectionChanged;
    G->OnSelectionChanged = nullptr;
    G->SetOptions(G->Options() + dgMultiSelect);
    G->Bookmarks()->SetCurrentRowSelected(true);
    G->OnSelectionChanged = armed;
    G->SetFocus();
    h.ProcessEvents();
  };
  // The same entry over a grid that sums its first number column in a
  // footer: the apply counts the sums again.
  auto filterEntryWithSums = [filterEntry](TDBGridEx* G, const ui::TLifeMark& Alive) {
    G->SetFooterRowCount(1);
    for (int i = 0; i < G->Columns()->Count(); ++i)
      if (G->Columns()->ColumnAt(i)->FieldName() == u"I")
        G->Columns()->ColumnAt(i)->Footer()->SetValueType(fvtSum);
    const ui::TNotifyEvent recalc = G->OnSumListRecalcAll, after = G->OnSumListAfterRecalcAll;
    G->OnSumListRecalcAll = nullptr;
    G->OnSumListAfterRecalcAll = nullptr;
    G->SumList()->SetActive(true);
    G->OnSumListRecalcAll = recalc;
    G->OnSumListAfterRecalcAll = after;
    filterEntry(G, Alive);
  };
  const std::vector<Case> cases = {
      {"grid OnSumListRecalcAll as a filter apply counts the footer's sums again",
       [](TDBGridEx* G, const std::function<void()>& A) {
         G->OnSumListRecalcAll = Handler<decltype(G->OnSumListRecalcAll)>(A);
       },
       filterEntryWithSums},
      {"grid OnSumListAfterRecalcAll as a filter apply counts the footer's sums again",
       [](TDBGridEx* G, const std::function<void()>& A) {
         G->OnSumListAfterRecalcAll = Handler<decltype(G->OnSumListAfterRecalcAll)>(A);
       },
       filterEntryWithSums},
      {"grid OnBuildIndicatorTitleMenu",
       [](TDBGridEx* G, const std::function<void()>& A) {
         G->OnBuildIndicatorTitleMenu = Handler<decltype(G->OnBuildIndicatorTitleMenu)>(A);
       },
       clickIndicatorTitle},
      {"centre OnBuildIndicatorTitleMenu",
       [centre](TDBGridEx*, const std::function<void()>& A) {
         centre->OnBuildIndicatorTitleMenu = Handler<decltype(centre->OnBuildIndicatorTitleMenu)>(A);
       },
       clickIndicatorTitle},
      {"centre OnIndicatorTitleMouseDown",
       [centre](TDBGridEx*, const std::function<void()>& A) {
         centre->OnIndicatorTitleMouseDown = Handler<decltype(centre->OnIndicatorTitleMouseDown)>(A);
       },
       clickIndicatorTitle},
      {"centre OnApplyFilter",
       [centre](TDBGridEx*, const std::function<void()>& A) {
         centre->OnApplyFilter = Handler<decltype(centre->OnApplyFilter)>(A);
       },
       filterEntry},
      {"grid OnApplyFilter",
       [](TDBGridEx* G, const std::function<void()>& A) {
         G->OnApplyFilter = Handler<decltype(G->OnApplyFilter)>(A);
       },
       filterEntry},
      {"centre OnLocateText",
       [centre](TDBGridEx*, const std::function<void()>& A) {
         centre->OnLocateText = Handler<decltype(centre->OnLocateText)>(A);
       },
       searchA},
      {"grid OnMoveRecords answering yes",
       [](TDBGridEx* G, const std::function<void()>& A) {
         G->OnMoveRecords = [A](ui::TObject*, TBMListEx*, int, int, bool) {
           A();
           return true;
         };
       },
       dragRecord},
      {"grid OnSelectionChanged as a press on the filter row clears the selection",
       [](TDBGridEx* G, const std::function<void()>& A) {
         G->OnSelectionChanged = Handler<decltype(G->OnSelectionChanged)>(A);
       },
       [this](TDBGridEx* G, const ui::TLifeMark&) {
         G->SetOptionsEx(G->OptionsEx() + dghClearSelection);
         G->STFilter()->SetVisible(true);
         const ui::TNotifyEvent armed = G->OnSelectionChanged;
         G->OnSelectionChanged = nullptr;
         G->SetOptions(G->Options() + dgMultiSelect);
         G->Bookmarks()->SetCurrentRowSelected(true);
         G->OnSelectionChanged = armed;
         h.ProcessEvents();
         ClickReleasedOnForm(G, CellPoint(G, G->DataColToGridCol(0), G->TopDataOffset() - 1));
       }},
      {"grid OnSelectionChanged as Escape clears the selection",
       [](TDBGridEx* G, const std::function<void()>& A) {
         G->OnSelectionChanged = Handler<decltype(G->OnSelectionChanged)>(A);
       },
       [bookmarkRecord](TDBGridEx* G, const ui::TLifeMark&) {
         bookmarkRecord(G);
         uitest::PressKey(G, {ui::VK_ESCAPE, {}, 0});
       }},
      {"grid OnSelectionChanged as Insert clears the selection",
       [](TDBGridEx* G, const std::function<void()>& A) {
         G->OnSelectionChanged = Handler<decltype(G->OnSelectionChanged)>(A);
       },
       [bookmarkRecord](TDBGridEx* G, const ui::TLifeMark&) {
         bookmarkRecord(G);
         uitest::PressKey(G, {ui::VK_INSERT, {}, 0});
       }},
      {"centre OnCellMouseClick",
       [centre](TDBGridEx*, const std::function<void()>& A) {
         centre->OnCellMouseClick = Handler<decltype(centre->OnCellMouseClick)>(A);
       },
       [this](TDBGridEx* G, const ui::TLifeMark&) {
         ClickReleasedOnForm(G, CellPoint(G, 1, G->TopDataOffset() + 2));
       }},
      {"grid OnMouseDown with automatic dragging",
       [](TDBGridEx* G, const std::function<void()>& A) {
         G->OnMouseDown = Handler<decltype(G->OnMouseDown)>(A);
       },
       [this](TDBGridEx* G, const ui::TLifeMark&) {
         G->SetDragMode(ui::dmAutomatic);
         ClickReleasedOnForm(G, CellPoint(G, 1, G->TopDataOffset() + 1));
       }},
      {"grid OnCheckButton as a title button is pressed",
       [](TDBGridEx* G, const std::function<void()>& A) {
         G->OnCheckButton = Handler<decltype(G->OnCheckButton)>(A);
       },
       [this](TDBGridEx* G, const ui::TLifeMark&) {
         for (int i = 0; i < G->Columns()->Count(); ++i)
           G->Columns()->ColumnAt(i)->Title()->SetTitleButton(true);
         h.ProcessEvents();
         ClickReleasedOnForm(G, CellPoint(G, 1, 0));
       }},
      {"centre OnApplySorting",
       [centre](TDBGridEx*, const std::function<void()>& A) {
         centre->OnApplySorting = Handler<decltype(centre->OnApplySorting)>(A);
       },
       [this](TDBGridEx* G, const ui::TLifeMark&) {
         G->SetOptionsEx(G->OptionsEx() + dghAutoSortMarking);
         for (int i = 0; i < G->Columns()->Count(); ++i)
           G->Columns()->ColumnAt(i)->Title()->SetTitleButton(true);
         h.ProcessEvents();
         ClickReleasedOnForm(G, CellPoint(G, 1, 0));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDBGridEx* g = Make();
    const ui::TLifeMark alive = g->LifeMark();
    bool ended = false;
    c.arm(g, [&, g] {
      if (!*alive) return;
      ui::Free(g);
      ended = true;
    });
    c.drive(g, alive);
    h.ProcessEvents();
    gridtest::ForgetCentreHandlers();
    EXPECT_TRUE(ended) << "the input no longer reaches the event";
    EXPECT_FALSE(*alive);
    if (*alive) ui::Free(g);
    h.ProcessEvents();
    // The form still takes input.
    other_->SetFocus();
    other_->SetText(u"");
    h.Type(other_, u"ok");
    EXPECT_EQ(other_->Text(), u"ok");
    Refill();
  }
}

// Freeing a grid whose cell editor holds the keyboard (a form closing, a
// caller dropping it) hides the editor: the grid, half gone, must not enter
// then. An enter handler run from there that frees the grid again frees it
// twice.
TEST_F(HostileGridEvents, AGridFreedWhileItsCellEditorHasTheKeyboardRunsNoEnterHandler) {
  TDBGridEx* g = Make();
  g->SetFocus();
  uitest::PressKey(g, {ui::VK_F2, {}, 0});
  h.ProcessEvents();
  ASSERT_NE(uitest::FocusedControl(), g) << "the cell editor holds the keyboard";
  int entered = 0;
  g->OnEnter = Handler<decltype(g->OnEnter)>([&entered, g] {
    if (!entered++) ui::Free(g);
  });
  ui::Free(g);
  h.ProcessEvents();
  EXPECT_EQ(entered, 0);
  other_->SetFocus();
  other_->SetText(u"");
  h.Type(other_, u"ok");
  EXPECT_EQ(other_->Text(), u"ok");
}

// The row detail panel under a record, opened and closed as a user does it
// (the sign clicked, Ctrl+Down, the keypad's signs, Down into it and Ctrl+Up
// out of it, another record clicked, the wheel, the grid resized), with a
// handler that frees the grid, clears its columns or closes its dataset in
// each event the panel runs: the grid's check, show and hide, a row's
// height, the scroll, the panel's own resize and the enter and exit of a
// control inside it. Whatever the handler did, the input ends quietly and
// the form goes on working.
TEST_F(HostileGridEvents, RowDetailPanelHandlersThatFreeTheGridClearItsColumnsOrCloseItsDataset) {
  using Arm = std::function<void(TDBGridEx*, ui::TEdit*, const std::function<void()>&)>;
  const std::vector<std::pair<std::string, Arm>> handlers = {
      {"grid OnCheckRowHaveDetailPanel",
       [](TDBGridEx* G, ui::TEdit*, const std::function<void()>& A) {
         G->OnCheckRowHaveDetailPanel = [A](ui::TObject*, bool& Has) {
           A();
           Has = true;
         };
       }},
      {"grid OnRowDetailPanelShow",
       [](TDBGridEx* G, ui::TEdit*, const std::function<void()>& A) {
         G->OnRowDetailPanelShow = Handler<decltype(G->OnRowDetailPanelShow)>(A);
       }},
      {"grid OnRowDetailPanelHide",
       [](TDBGridEx* G, ui::TEdit*, const std::function<void()>& A) {
         G->OnRowDetailPanelHide = Handler<decltype(G->OnRowDetailPanelHide)>(A);
       }},
      {"grid OnGetRowHeight",
       [](TDBGridEx* G, ui::TEdit*, const std::function<void()>& A) {
         G->OnGetRowHeight = Handler<decltype(G->OnGetRowHeight)>(A);
       }},
      {"grid OnTopLeftChanged",
       [](TDBGridEx* G, ui::TEdit*, const std::function<void()>& A) {
         G->OnTopLeftChanged = Handler<decltype(G->OnTopLeftChanged)>(A);
       }},
      {"panel OnResize",
       [](TDBGridEx* G, ui::TEdit*, const std::function<void()>& A) {
         G->RowDetailPanelControl()->OnResize = Handler<ui::TNotifyEvent>(A);
       }},
      {"edit in the panel OnEnter",
       [](TDBGridEx*, ui::TEdit* E, const std::function<void()>& A) {
         E->OnEnter = Handler<ui::TNotifyEvent>(A);
       }},
      {"edit in the panel OnExit",
       [](TDBGridEx*, ui::TEdit* E, const std::function<void()>& A) {
         E->OnExit = Handler<ui::TNotifyEvent>(A);
       }},
  };
  const auto sign = [](TDBGridEx* G, int Row) {
    const TRect c = G->CellBounds(G->DataColToGridCol(0), Row);
    return TPoint{c.Left + 9, c.Top + G->StdDefaultRowHeight() / 2};
  };
  const auto click = [this](TDBGridEx* G, TPoint At) { ClickReleasedOnForm(G, At); };
  const auto key = [](std::uint16_t K, ui::TShiftState Shift = {}) {
    return [K, Shift](TDBGridEx* G) { uitest::PressKey(G, {K, Shift, 0}); };
  };
  const std::vector<Step> actions = {
      {"click the sign of another record", [&](TDBGridEx* G) { click(G, sign(G, G->TopDataOffset() + 2)); }},
      {"click the sign of the open record", [&](TDBGridEx* G) { click(G, sign(G, G->Row())); }},
      {"Ctrl+Down", key(ui::VK_DOWN, ui::TShiftState{ui::ssCtrl})},
      {"keypad +", key(ui::VK_ADD)},
      {"keypad -", key(ui::VK_SUBTRACT)},
      {"keypad *", key(ui::VK_MULTIPLY)},
      {"Down into the panel", key(ui::VK_DOWN)},
      {"Ctrl+Up out of the panel", key(ui::VK_UP, ui::TShiftState{ui::ssCtrl})},
      {"click a cell of another record",
       [&](TDBGridEx* G) { click(G, CellPoint(G, 2, G->TopDataOffset() + 3)); }},
      {"wheel", [](TDBGridEx* G) { uitest::Wheel(G, CellPoint(G, 2, 1), -120, {}); }},
      {"PgDn", key(ui::VK_NEXT)},
      {"the panel switched off", [](TDBGridEx* G) { G->RowDetailPanel()->SetActive(false); }},
  };
  Watch watch;
  std::set<std::string> reached, raised;
  for (const auto& [name, arm] : handlers) {
    for (const Step& action : actions) {
      for (Hostility what : {FreeGrid, ClearColumns, CloseDataSet}) {
        SCOPED_TRACE(name + ", " + action.name + ", " + kHostility[what]);
        TDBGridEx* g = Make();
        g->SetBounds(8, 8, 300, 230);
        watch.Follow(g);
        g->RowDetailPanel()->SetHeight(60);
        g->RowDetailPanel()->SetActive(true);
        auto* edit = new ui::TEdit(g);
        edit->SetParent(g->RowDetailPanelControl());
        edit->SetBounds(4, 4, 80, 21);
        g->SetFocus();
        h.ProcessEvents();
        // The panel open under the second record, the keyboard on the grid.
        click(g, sign(g, g->TopDataOffset() + 1));
        h.ProcessEvents();
        ASSERT_TRUE(g->RowDetailPanel()->Visible());
        int runs = 0;
        bool ended = false;
        arm(g, edit, [&, g] {
          if (runs++) return;
          gridtest::DoHostile(what, g, data_);
          ended = true;
        });
        try {
          action.run(g);
          h.ProcessEvents();
          // The next steps the user takes run into what the handler left.
          for (const Step& next : {actions[6], actions[7], actions[1]}) {
            if (!watch.Grid) break;
            next.run(watch.Grid);
            h.ProcessEvents();
          }
        } catch (const rtl::Exception& e) {
          // A call made in code (the panel switched off, the grid sized)
          // may answer what the handler left with an error.
          raised.insert(action.name + ": " + rtl::StringToUtf8(e.Message()));
        }
        if (runs > 0) {
          EXPECT_TRUE(ended);
          reached.insert(name);
        }
        if (watch.Grid) {
          watch.Grid->OnCheckRowHaveDetailPanel = nullptr;
          watch.Grid->OnRowDetailPanelShow = nullptr;
          watch.Grid->OnRowDetailPanelHide = nullptr;
          watch.Grid->OnGetRowHeight = nullptr;
          watch.Grid->OnTopLeftChanged = nullptr;
          watch.Grid->RowDetailPanelControl()->OnResize = nullptr;
          ui::Free(watch.Grid);
        }
        h.ProcessEvents();
        Refill();
      }
    }
  }
  other_->SetFocus();
  other_->SetText(u"");
  h.Type(other_, u"ok");
  EXPECT_EQ(other_->Text(), u"ok");
  for (const auto& [name, arm] : handlers)
    if (name != "grid OnTopLeftChanged" && name != "panel OnResize") {
      EXPECT_TRUE(reached.count(name)) << name << " was never reached";
    }
  for (const std::string& e : raised) std::printf("  answered: %s\n", e.c_str());
}

}  // namespace

// A press the grid cannot carry out (the typed value does not convert, so
// the record cannot be left) raises; the error box takes the mouse from the
// grid, which ends the held press as a release, and the release's handler
// frees the grid. The grid's handling of the lost mouse must not go on in
// the freed grid, and the box tells why the press was refused.
TEST_F(HostileGridEvents, AReleaseHandlerRunByTheErrorBoxOfARefusedPressFreesTheGridQuietly) {
  struct Case {
    const char* name;
    std::function<void(TDBGridEx*)> press;
  };
  const Case cases[] = {
      {"press a title", [](TDBGridEx* G) { uitest::MousePress(G, CellPoint(G, 2, 0), ui::mbLeft, {}); }},
      {"double click a title", [](TDBGridEx* G) { uitest::DoubleClick(G, CellPoint(G, 2, 0)); }},
      {"press another record",
       [](TDBGridEx* G) { uitest::MousePress(G, CellPoint(G, 2, G->TopDataOffset() + 3), ui::mbLeft, {}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Refill();
    errors_.clear();
    TDBGridEx* g = Make();
    Watch watch;
    watch.Follow(g);
    g->SetFocus();
    const TPoint cell = CellPoint(g, 2, g->TopDataOffset() + 1);
    uitest::MousePress(g, cell, ui::mbLeft, {});
    uitest::MouseRelease(g, cell, ui::mbLeft, {});
    // An integer column: what the editor holds ("4-5") does not convert.
    uitest::PressKey(g, {0, {}, u'5'});
    uitest::PressKey(g, {ui::VK_END, {}, 0});
    uitest::PressKey(g, {0, {}, u'-'});
    h.ProcessEvents();
    ASSERT_EQ(data_->State(), db::dsEdit);
    int released = 0;
    g->OnMouseUp = Handler<decltype(g->OnMouseUp)>([&released, g] {
      if (!released++) ui::Free(g);
    });
    const ui::TLifeMark alive = g->LifeMark();
    c.press(g);
    h.ProcessEvents();
    EXPECT_FALSE(*alive);
    EXPECT_EQ(watch.Grid, nullptr);
    EXPECT_EQ(released, 1);
    EXPECT_FALSE(errors_.empty()) << "the refused press is told";
    uitest::MouseRelease(form_, {20, 20}, ui::mbLeft, {});
    other_->SetFocus();
    other_->SetText(u"");
    h.Type(other_, u"ok");
    EXPECT_EQ(other_->Text(), u"ok");
  }
}

// A press on a title's filter button while its list is open closes the
// list, which takes the mouse from the grid mid-press: the press ends as a
// release, and the release's handler frees the grid (and the list with it).
TEST_F(HostileGridEvents, AReleaseHandlerRunByClosingTheTitleFilterListFreesTheGridQuietly) {
  TDBGridEx* g = Make();
  g->STFilter()->SetVisible(true);
  g->STFilter()->SetLocation(stflInTitleFilterEx);
  h.ProcessEvents();
  const int col = g->DataColToGridCol(1);
  const TRect title = g->CellRect(col, 0);
  TRect button;
  ASSERT_NE(g->TitleFilterButtonHitTest(TGridCoord{col, 0}, TPoint{title.Right - 4, Centre(title).Y}, button,
                                        title),
            0);
  const TPoint at = Centre(button);
  uitest::MousePress(g, at, ui::mbLeft, {});
  uitest::MouseRelease(g, at, ui::mbLeft, {});
  h.ProcessEvents();
  ASSERT_TRUE(g->InTitleFilterListboxVisible());
  Watch watch;
  watch.Follow(g);
  int released = 0;
  g->OnMouseUp = Handler<decltype(g->OnMouseUp)>([&released, g] {
    if (!released++) ui::Free(g);
  });
  uitest::MousePress(g, at, ui::mbLeft, {});
  h.ProcessEvents();
  EXPECT_EQ(watch.Grid, nullptr);
  EXPECT_EQ(released, 1);
  uitest::MouseRelease(form_, {at.X + 8, at.Y + 8}, ui::mbLeft, {});
  other_->SetFocus();
  other_->SetText(u"");
  h.Type(other_, u"ok");
  EXPECT_EQ(other_->Text(), u"ok");
}

// Records the user picked, and the dataset closed or reopened under the
// grid or the grid taken off its source (a key's handler, a caller): the
// picks are dropped, which tells the selection's handler, and that handler
// frees the grid.
TEST_F(HostileGridEvents, ASelectionHandlerRunByTheDatasetClosingFreesTheGridQuietly) {
  enum { Closed, Reopened, Unbound };
  for (int how : {Closed, Reopened, Unbound}) {
    SCOPED_TRACE(how == Closed ? "closed" : how == Reopened ? "reopened" : "unbound");
    Refill();
    TDBGridEx* g = Make();
    g->SetOptions(g->Options() + dgMultiSelect);
    g->SetFocus();
    h.ProcessEvents();
    uitest::MousePress(g, CellPoint(g, 0, g->TopDataOffset() + 1), ui::mbLeft, ui::TShiftState{ui::ssCtrl});
    uitest::MouseRelease(g, CellPoint(g, 0, g->TopDataOffset() + 1), ui::mbLeft, ui::TShiftState{ui::ssCtrl});
    h.ProcessEvents();
    ASSERT_GT(g->Bookmarks()->Count(), 0);
    Watch watch;
    watch.Follow(g);
    int told = 0;
    g->OnSelectionChanged = Handler<decltype(g->OnSelectionChanged)>([&told, g] {
      if (!told++) ui::Free(g);
    });
    if (how == Unbound) {
      g->SetDataSource(nullptr);
    } else {
      data_->Close();
      if (how == Reopened) data_->Open();
    }
    h.ProcessEvents();
    EXPECT_EQ(watch.Grid, nullptr);
    EXPECT_EQ(told, 1);
    if (!data_->Active()) data_->Open();
    other_->SetFocus();
    other_->SetText(u"");
    h.Type(other_, u"ok");
    EXPECT_EQ(other_->Text(), u"ok");
  }
}

// With several records pickable, every way a user changes the selection
// (clicks, Ctrl and Shift clicks and drags on the indicator, on the titles'
// selecting edge and across cells; Shift with the arrows and page keys;
// Ctrl+A) and the calls a program makes, each with a selection handler (and
// a scroll handler of the dataset, which the walks run) that frees the grid,
// clears its columns or closes its dataset: the input ends quietly, what
// the handler left still works, and the form goes on.
TEST_F(HostileGridEvents, EveryWayOfSelectingWithAHandlerThatFreesTheGridClearsItsColumnsOrClosesItsDataset) {
  struct Path {
    const char* name;
    std::function<void(TDBGridEx*)> before;
    std::function<void(TDBGridEx*, const ui::TLifeMark&)> act;
  };
  auto none = [](TDBGridEx*) {};
  // One record picked, with no handler told yet.
  auto pickOne = [](TDBGridEx* G) { G->Bookmarks()->SetCurrentRowSelected(true); };
  auto clearing = [pickOne](TDBGridEx* G) {
    G->SetOptionsEx(G->OptionsEx() + dghClearSelection);
    pickOne(G);
  };
  auto onRecord4 = [this](TDBGridEx*) { data_->MoveBy(3); };
  auto indicator = [](TDBGridEx* G, int Row) { return CellPoint(G, 0, G->TopDataOffset() + Row); };
  // The lowest pixels of a title select its column.
  auto selectEdge = [](TDBGridEx* G, int DataCol) {
    const TRect r = G->CellRect(G->DataColToGridCol(DataCol), 0);
    return TPoint{(r.Left + r.Right) / 2, r.Bottom - 2};
  };
  auto click = [](TDBGridEx* G, TPoint At, ui::TShiftState Shift, const ui::TLifeMark& Alive) {
    uitest::MousePress(G, At, ui::mbLeft, Shift);
    if (*Alive) uitest::MouseRelease(G, At, ui::mbLeft, Shift);
  };
  auto drag = [](TDBGridEx* G, TPoint From, TPoint To, const ui::TLifeMark& Alive) {
    uitest::MousePress(G, From, ui::mbLeft, {});
    for (int i = 1; i <= 4 && *Alive; ++i)
      uitest::MouseMove(G, {From.X + (To.X - From.X) * i / 4, From.Y + (To.Y - From.Y) * i / 4}, {}, true);
    if (*Alive) uitest::MouseRelease(G, To, ui::mbLeft, {});
  };
  auto key = [](std::uint16_t K, ui::TShiftState Shift) {
    return [K, Shift](TDBGridEx* G, const ui::TLifeMark&) { uitest::PressKey(G, {K, Shift, 0}); };
  };
  const ui::TShiftState shift{ui::ssShift}, ctrl{ui::ssCtrl};
  const std::vector<Path> paths = {
      {"click the indicator", none,
       [=](TDBGridEx* G, const ui::TLifeMark& A) { click(G, indicator(G, 2), {}, A); }},
      {"Ctrl+click the indicator", pickOne,
       [=](TDBGridEx* G, const ui::TLifeMark& A) { click(G, indicator(G, 2), ctrl, A); }},
      {"Shift+click the indicator", none,
       [=](TDBGridEx* G, const ui::TLifeMark& A) { click(G, indicator(G, 3), shift, A); }},
      {"click the indicator, a record picked, clearing on", clearing,
       [=](TDBGridEx* G, const ui::TLifeMark& A) { click(G, indicator(G, 2), {}, A); }},
      {"drag down the indicator", none,
       [=](TDBGridEx* G, const ui::TLifeMark& A) { drag(G, indicator(G, 1), indicator(G, 4), A); }},
      {"Shift+Down", none, key(ui::VK_DOWN, shift)},
      {"Shift+Up", onRecord4, key(ui::VK_UP, shift)},
      {"Shift+PgDn", none, key(ui::VK_NEXT, shift)},
      {"Shift+Ctrl+End", none, key(ui::VK_END, ui::TShiftState{ui::ssShift, ui::ssCtrl})},
      {"Shift+Down, a record picked, clearing on", clearing, key(ui::VK_DOWN, shift)},
      {"Ctrl+A", none, key('A', ctrl)},
      {"Ctrl+A, a record picked", pickOne, key('A', ctrl)},
      {"click a title's selecting edge, a record picked", pickOne,
       [=](TDBGridEx* G, const ui::TLifeMark& A) { click(G, selectEdge(G, 1), {}, A); }},
      {"Shift+click a title's selecting edge, a column picked",
       [](TDBGridEx* G) { G->Selection()->Columns()->Select(G->Columns()->ColumnAt(0), false); },
       [=](TDBGridEx* G, const ui::TLifeMark& A) { click(G, selectEdge(G, 2), shift, A); }},
      {"Ctrl+click a title's selecting edge, a record picked", pickOne,
       [=](TDBGridEx* G, const ui::TLifeMark& A) { click(G, selectEdge(G, 2), ctrl, A); }},
      {"drag along the titles' selecting edge", none,
       [=](TDBGridEx* G, const ui::TLifeMark& A) { drag(G, selectEdge(G, 0), selectEdge(G, 3), A); }},
      {"Shift+click a cell, a record picked", pickOne,
       [=](TDBGridEx* G, const ui::TLifeMark& A) {
         click(G, CellPoint(G, G->DataColToGridCol(1), G->TopDataOffset() + 3), shift, A);
       }},
      {"Shift+Right, a record picked", pickOne, key(ui::VK_RIGHT, shift)},
      {"drag across cells out past the bottom, the timer going on", pickOne,
       [this](TDBGridEx* G, const ui::TLifeMark& A) {
         const TPoint at = CellPoint(G, G->DataColToGridCol(1), G->TopDataOffset() + 1);
         uitest::MousePress(G, at, ui::mbLeft, {});
         if (*A) uitest::MouseMove(G, {at.X, G->ClientHeight() + 30}, {}, true);
         if (*A) h.Advance(300);
         h.ProcessEvents();
         if (*A) uitest::MouseRelease(G, {at.X, G->ClientHeight() + 30}, ui::mbLeft, {});
       }},
      {"the program selects everything, a record picked", pickOne,
       [](TDBGridEx* G, const ui::TLifeMark&) { G->Selection()->SelectAll(); }},
      {"the program picks every record", none,
       [](TDBGridEx* G, const ui::TLifeMark&) { G->Bookmarks()->SelectAll(); }},
  };
  enum { SelectionHandler, ScrollHandler };
  for (const Path& p : paths) {
    for (int handler : {SelectionHandler, ScrollHandler}) {
      for (Hostility what : {FreeGrid, ClearColumns, CloseDataSet}) {
        SCOPED_TRACE(std::string(p.name) +
                     (handler == SelectionHandler ? ", selection handler " : ", scroll handler ") +
                     kHostility[what]);
        Refill();
        TDBGridEx* g = Make();
        g->SetOptions(g->Options() + dgMultiSelect);
        g->SetEditActions(g->EditActions() + geaSelectAllEx);
        g->SetFocus();
        h.ProcessEvents();
        p.before(g);
        h.ProcessEvents();
        Watch watch;
        watch.Follow(g);
        bool fired = false;
        const std::function<void()> harm = gridtest::HostileOnce(what, g, data_, fired);
        if (handler == SelectionHandler)
          g->OnSelectionChanged = Handler<decltype(g->OnSelectionChanged)>(harm);
        else
          data_->AfterScroll = [harm](db::TDataSet*) { harm(); };
        p.act(g, g->LifeMark());
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        h.ProcessEvents();
        data_->AfterScroll = nullptr;
        if (handler == SelectionHandler) {
          EXPECT_TRUE(fired) << "the input no longer reaches the handler";
        }
        if (watch.Grid) {
          watch.Grid->OnSelectionChanged = nullptr;
          if (!data_->Active()) data_->Open();
          watch.Grid->SetFocus();
          uitest::PressKey(watch.Grid, {ui::VK_DOWN, ui::TShiftState{ui::ssShift}, 0});
          h.ProcessEvents();
          if (watch.Grid) ui::Free(watch.Grid);
        }
        h.ProcessEvents();
        other_->SetFocus();
        other_->SetText(u"");
        h.Type(other_, u"ok");
        EXPECT_EQ(other_->Text(), u"ok");
      }
    }
  }
}
