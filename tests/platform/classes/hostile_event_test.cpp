// Every event of every component class a layout can make, with a handler
// that frees the sender, one that closes the dataset the component shows,
// and one that clears its columns, each driven by the input a user gives:
// the mouse, keys, an input-method commit, the focus coming and going. Run
// under AddressSanitizer: nothing may touch what a handler freed, and the
// form goes on working.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "components/extended/data/ext_memory_data.h"
#include "desktop/component_classes.h"
#include "desktop/save_reg_form.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/db_grid_ex_center.h"
#include "grid/core/db_grid_ex_module.h"
#include "grid/core/filters/st_db_grid_ex_filter.h"
#include "grid/core/indicator/db_grid_ex_indicator_title.h"
#include "platform/classes/component_stream.h"
#include "platform/data/data_source.h"
#include "platform/ui/core/dialogs.h"
#include "platform/ui/widgets/forms.h"
#include "platform/ui/core/keys.h"
#include "platform/ui/widgets/menus.h"
#include "platform/ui/widgets/edits.h"
#include "transport/tcp/proxy/net_component_classes.h"
#include "tests/components/extended/data/hostile_stage.h"
#include "tests/grid/core/centre_handlers.h"
#include "tests/platform/ui/harness.h"
#include "tests/platform/ui/user_input.h"

namespace {

using ui::String;

enum Hostility { FreeSender, CloseDataSet, ClearColumns };
const char* const kHostility[] = {"frees the sender", "closes the dataset", "clears the columns"};

struct Step {
  const char* name;
  std::function<void()> run;
};

// An event a handler can be given: a published one of the class, or one of
// the object that serves a data grid (its centre), whose handlers get the
// grid.
struct Event {
  std::string Name;
  std::function<void(ui::TComponent*, std::function<void()>)> Set;
  // A handler of it takes the place of the grid's own doing (a menu, a
  // search, a filter): it gets one only in its own cases, lest it hide
  // what the grid's doing fires.
  bool Replaces = false;
};

using gridtest::ForgetCentreHandlers;

// The registered classes with events, each a test of its own: a class
// whose handler crashes the process shows as that class's test.
std::vector<std::string> ClassesWithEvents();

class HostileEvents : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    // The grid module as the program starts it: the grids' centre and style.
    grid::InitDBGridEx();
    desktop::RegisterComponentClasses();
    net::RegisterNetClasses();
    // Hostile handlers make closed datasets and lost records raise: the
    // errors are answers, shown as the program would show them.
    hostiletest::AnswerDialogs(errors_);
    desktop::SaveRegFrm = h.MakeForm<desktop::TSaveRegFrm>();
  }
  void TearDown() override {
    ForgetCentreHandlers();
    ui::SetPopupMenuHook(nullptr);
    grid::DoneDBGridEx();
  }

  // Every case on a form of its own, shown afresh, with a table of its own:
  // nothing a case leaves (the focus, the control under the mouse, a
  // closed table) reaches the next, so each replays the same.
  void NewStage() {
    const hostiletest::Stage s =
        hostiletest::MakeStage(h, ui::Bounds(0, 0, 420, 260), ui::Bounds(300, 220, 100, 21),
                               {{u"S", db::ftString, 20},
                                {u"I", db::ftInteger},
                                {u"F", db::ftFloat},
                                {u"B", db::ftBoolean},
                                {u"D", db::ftDateTime}});
    form_ = s.Form;
    other_ = s.Other;
    data_ = s.Data;
    source_ = s.Source;
    Fill();
  }
  void EndStage() {
    ForgetCentreHandlers();
    ui::Free(form_);
    form_ = nullptr;
    h.ProcessEvents();
  }

  // The same three records in every case.
  void Fill() {
    data_->Open();
    const char16_t* texts[] = {u"alpha", u"beta", u"第三"};
    for (int r = 0; r < 3; ++r) {
      data_->Append();
      data_->Fields(0)->SetAsString(texts[r]);
      data_->Fields(1)->SetAsInteger(r * 7 - 3);
      data_->Fields(2)->SetAsFloat(r * 2.5);
      data_->Fields(3)->SetAsBoolean(r & 1);
      data_->Fields(4)->SetAsFloat(45000.25 + r);
      data_->Post();
    }
    data_->First();
  }

  // Made as a layout makes it, placed on the form (a form is shown on its
  // own) and bound to the table through the field it edits best.
  ui::TComponent* Make(const ui::TClassInfo& Class) {
    ui::TComponent* c = ui::CreateRegisteredComponent(Class, form_);
    if (auto* f = dynamic_cast<ui::TCustomForm*>(c)) {
      f->SetBounds(440, 0, 300, 200);
      h.Show(f);
    } else if (auto* control = dynamic_cast<ui::TControl*>(c)) {
      control->SetParent(form_);
      control->SetBounds(8, 8, 240, 120);
    }
    if (Class.FindProp("DataSource")) ui::SetObjectProp(c, "DataSource", source_);
    if (Class.FindProp("DataField")) {
      const std::string name = Class.Name();
      const char16_t* field = name.find("Number") != std::string::npos     ? u"F"
                              : name.find("DateTime") != std::string::npos ? u"D"
                              : name.find("CheckBox") != std::string::npos ? u"B"
                                                                           : u"S";
      ui::SetStrProp(c, "DataField", field);
    }
    h.ProcessEvents();
    return c;
  }

  // The user's input, in the order a user might give it, to one control:
  // one Qt event (or one move of the focus) a step, so that nothing is sent
  // to a control a handler freed.
  std::vector<Step> Steps(ui::TComponent* C) {
    auto* control = dynamic_cast<ui::TControl*>(C);
    if (!control) return {};
    auto* win = dynamic_cast<ui::TWinControl*>(C);
    const ui::TPoint centre{control->Width() / 2, control->Height() / 2};
    std::vector<Step> steps;
    // A mouse event Dx, Dy from the centre, with Held the buttons down after it.
    auto mouseAt = [&](const char* Name, QEvent::Type Type, Qt::MouseButton Button, int Dx, int Dy,
                       Qt::MouseButtons Held) {
      steps.push_back({Name, [=, this] {
                         // Client points of a graphic control lie in its parent's window.
                         ui::TWinControl* owner = win ? win : control->Parent();
                         const QPointF at(centre.X + Dx + (win ? 0 : control->Left()),
                                          centre.Y + Dy + (win ? 0 : control->Top()));
                         QWidget* w = owner->Widget();
                         QMouseEvent e(Type, at, w->mapToGlobal(at), Button, Held, Qt::NoModifier);
                         QApplication::sendEvent(w, &e);
                       }});
    };
    auto mouse = [&](const char* Name, QEvent::Type Type, Qt::MouseButton Button) {
      mouseAt(Name, Type, Button, 0, 0,
              Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Button));
    };
    // What the window system says as the mouse comes onto the window and leaves it.
    auto crossing = [&](const char* Name, QEvent::Type Type) {
      if (!win) return;
      steps.push_back({Name, [=] {
                         if (Type == QEvent::Enter) {
                           const QPointF at(centre.X, centre.Y);
                           QEnterEvent e(at, at, win->Widget()->mapToGlobal(at));
                           QApplication::sendEvent(win->Widget(), &e);
                         } else {
                           QEvent e(QEvent::Leave);
                           QApplication::sendEvent(win->Widget(), &e);
                         }
                       }});
    };
    steps.push_back({"mouse over", [=, this] { h.MouseMove(control, centre); }});
    crossing("mouse enters", QEvent::Enter);
    if (win) {
      steps.push_back({"focus", [=] {
                         if (win->CanFocus()) win->SetFocus();
                       }});
    }
    mouse("press", QEvent::MouseButtonPress, Qt::LeftButton);
    mouse("release", QEvent::MouseButtonRelease, Qt::LeftButton);
    mouse("second press", QEvent::MouseButtonDblClick, Qt::LeftButton);
    mouse("second release", QEvent::MouseButtonRelease, Qt::LeftButton);
    if (win) {
      auto key = [&](const char* Name, int Key, Qt::KeyboardModifiers Mods, const QString& Text) {
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
          steps.push_back({Name, [=] {
                             QWidget* w = win->Widget();
                             if (QWidget* proxy = w->focusProxy()) w = proxy;
                             QKeyEvent e(type, Key, Mods, Text);
                             QApplication::sendEvent(w, &e);
                           }});
      };
      key("typed 1", Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
      // Committed text goes where the keyboard is, when that is the control.
      steps.push_back({"input method", [=] {
                         QWidget* w = QApplication::focusWidget();
                         if (!w || (w != win->Widget() && !win->Widget()->isAncestorOf(w))) return;
                         QInputMethodEvent e(QString(), {});
                         e.setCommitString(QStringLiteral("中"));
                         QApplication::sendEvent(w, &e);
                       }});
      key("Down", Qt::Key_Down, Qt::NoModifier, {});
      key("Up", Qt::Key_Up, Qt::NoModifier, {});
      key("Alt+Down", Qt::Key_Down, Qt::AltModifier, {});
      key("Enter", Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
      key("Escape", Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
      key("Backspace", Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
      key("Delete", Qt::Key_Delete, Qt::NoModifier, {});
      key("F2", Qt::Key_F2, Qt::NoModifier, {});
      key("Space", Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
      for (int delta : {-120, 120})
        steps.push_back({delta < 0 ? "wheel down" : "wheel up", [=] {
                           const QPointF at(centre.X, centre.Y);
                           QWheelEvent e(at, win->Widget()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                           QApplication::sendEvent(win->Widget(), &e);
                         }});
    }
    crossing("mouse leaves", QEvent::Leave);
    if (win) steps.push_back({"focus leaves", [=, this] { other_->SetFocus(); }});
    // After the focus left: the menu a right click shows takes the keyboard.
    mouse("right press", QEvent::MouseButtonPress, Qt::RightButton);
    mouse("right release", QEvent::MouseButtonRelease, Qt::RightButton);
    // Onto the form beside the control, then onto another window.
    steps.push_back({"mouse beside", [=, this] { h.MouseMove(form_, {410, 100}); }});
    steps.push_back({"mouse away", [=, this] { h.MouseMove(other_, {5, 5}); }});
    steps.push_back({"resized", [=] { control->SetBounds(8, 8, 200, 150); }});
    if (auto* g = dynamic_cast<grid::TCustomDBGridEx*>(C)) GridSteps(g, steps);
    // A drag from the control onto itself, where the class lets it drag.
    if (C->ClassInfo().FindProp("DragMode")) {
      steps.push_back({"drag mode", [=] { ui::SetOrdProp(C, "DragMode", ui::dmAutomatic); }});
      mouseAt("drag press", QEvent::MouseButtonPress, Qt::LeftButton, 0, 0, Qt::LeftButton);
      mouseAt("drag move", QEvent::MouseMove, Qt::NoButton, 12, 12, Qt::LeftButton);
      mouseAt("drag on", QEvent::MouseMove, Qt::NoButton, 20, 16, Qt::LeftButton);
      mouseAt("drop", QEvent::MouseButtonRelease, Qt::LeftButton, 20, 16, Qt::NoButton);
    }
    return steps;
  }

  // What a user does only to a data grid: a click on the indicator title
  // made a button, a record dragged by its indicator, an in-place search,
  // a filter typed into the filter row and applied.
  void GridSteps(grid::TCustomDBGridEx* G, std::vector<Step>& Steps) {
    auto cell = [G](int Col, int Row) {
      const ui::TRect r = G->CellBounds(Col, Row);
      return ui::TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    };
    // A key to where the keyboard is in the grid (its filter editor), its
    // press and its release each a step.
    auto key = [G, &Steps](const char* Name, int Key, Qt::KeyboardModifiers Mods, const QString& Text) {
      for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
        Steps.push_back({Name, [=] {
                           QWidget* w = QApplication::focusWidget();
                           if (!w || (w != G->Widget() && !G->Widget()->isAncestorOf(w))) w = G->Widget();
                           QKeyEvent e(type, Key, Mods, Text);
                           QApplication::sendEvent(w, &e);
                         }});
    };
    Steps.push_back({"grid options", [G] {
                       G->IndicatorTitle()->SetTitleButton(true);
                       G->SetOptionsEx(G->OptionsEx() +
                                       grid::TDBGridExOptions{grid::dghRecordMoving, grid::dghIncSearch});
                     }});
    Steps.push_back({"grid focus", [G] {
                       if (G->CanFocus()) G->SetFocus();
                     }});
    Steps.push_back(
        {"indicator title press", [G, cell] { uitest::MousePress(G, cell(0, 0), ui::mbLeft, {}); }});
    Steps.push_back(
        {"indicator title release", [G, cell] { uitest::MouseRelease(G, cell(0, 0), ui::mbLeft, {}); }});
    // From the second record's indicator down two rows, the button held.
    Steps.push_back({"record press",
                     [G, cell] { uitest::MousePress(G, cell(0, G->TopDataOffset() + 1), ui::mbLeft, {}); }});
    for (int dy : {5, 12, 20})
      Steps.push_back({"record drag", [G, cell, dy] {
                         const ui::TPoint from = cell(0, G->TopDataOffset() + 1);
                         uitest::MouseMove(G, {from.X, from.Y + dy}, {}, true);
                       }});
    Steps.push_back(
        {"record drag on", [G, cell] { uitest::MouseMove(G, cell(0, G->TopDataOffset() + 3), {}, true); }});
    Steps.push_back({"record drop", [G, cell] {
                       uitest::MouseRelease(G, cell(0, G->TopDataOffset() + 3), ui::mbLeft, {});
                     }});
    // The indicator title's menu took the keyboard while it showed.
    Steps.push_back({"grid focus again", [G, this] {
                       uitest::Activate(form_);
                       if (G->CanFocus()) G->SetFocus();
                     }});
    key("Ctrl+F", Qt::Key_F, Qt::ControlModifier, QString(QChar(6)));
    key("search typed a", Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    Steps.push_back({"filter row shown", [G] { G->STFilter()->SetVisible(true); }});
    for (const char* name : {"filter cell press", "filter cell release"})
      Steps.push_back({name, [G, cell, name] {
                         const ui::TPoint at = cell(G->DataColToGridCol(0), G->TopDataOffset() - 1);
                         if (name[12] == 'p')
                           uitest::MousePress(G, at, ui::mbLeft, {});
                         else
                           uitest::MouseRelease(G, at, ui::mbLeft, {});
                       }});
    key("filter typed b", Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    // The first Enter closes the list typing opened, the second applies.
    key("filter Enter", Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    key("filter Enter again", Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  }

  // Runs the steps (up to Last), letting Qt settle after each, while
  // Going says the control lives.
  void Drive(const std::vector<Step>& Steps, std::size_t Last, const std::function<bool()>& Going,
             const std::function<void(std::size_t)>& After = {}) {
    for (std::size_t i = 0; i <= Last && i < Steps.size() && Going(); ++i) {
      Steps[i].run();
      if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
      h.ProcessEvents();
      if (After) After(i);
    }
  }

  void Run();

  uitest::Harness h;
  ui::TForm* form_ = nullptr;
  ui::TEdit* other_ = nullptr;
  ext::TExtMemoryData* data_ = nullptr;
  db::TDataSource* source_ = nullptr;
  std::set<std::string> errors_;
};

template <class F>
void SetCentreEvent(ui::TComponent* C, F grid::TDBGridExCenter::*Field, std::function<void()> Action) {
  auto* g = dynamic_cast<grid::TCustomDBGridEx*>(C);
  if (g && g->Center()) g->Center()->*Field = ui::detail::ActionHandler<F>::Make(std::move(Action));
}

template <class M>
void SetGridEvent(ui::TComponent* C, M Field, std::function<void()> Action) {
  if (auto* g = dynamic_cast<grid::TCustomDBGridEx*>(C)) {
    using F = std::remove_reference_t<decltype(g->*Field)>;
    g->*Field = ui::detail::ActionHandler<F>::Make(std::move(Action));
  }
}

// A data grid's events that its class information leaves out.
#define GRID_EVENT(E)                                                                                    \
  Event {                                                                                                \
#E, [](ui::TComponent * C,                                                                           \
           std::function <void()> A) { SetGridEvent(C, &grid::TCustomDBGridEx::E, std::move(A)); }, true \
  }

#define CENTRE_EVENT(E)                                               \
  Event {                                                             \
    "Center." #E,                                                     \
        [](ui::TComponent* C, std::function<void()> A) {              \
          SetCentreEvent(C, &grid::TDBGridExCenter::E, std::move(A)); \
        },                                                            \
        true                                                          \
  }

// The class's published events, and for a data grid its centre's besides.
std::vector<Event> Events(const ui::TClassInfo& Class) {
  std::vector<Event> out;
  for (const ui::TPropInfo* p : Class.Properties())
    if (p->Kind == ui::tkMethod && p->SetAction)
      out.push_back(
          {p->Name, [p](ui::TComponent* C, std::function<void()> A) { p->SetAction(C, std::move(A)); }});
  std::set<std::string> named;
  for (const Event& e : out) named.insert(e.Name);
  if (Class.InheritsFrom("TCustomDBGridEx"))
    for (Event e : {GRID_EVENT(OnApplyFilter), GRID_EVENT(OnBuildIndicatorTitleMenu),
                    GRID_EVENT(OnIndicatorTitleMouseDown),
                    // Answering yes: the drag goes on with the grid the handler freed.
                    Event{"OnMoveRecords",
                          [](ui::TComponent*C, std::function<void()> A) {
                            if (auto* g = dynamic_cast<grid::TCustomDBGridEx*>(C))
                              g->OnMoveRecords = [A](ui::TObject*, grid::TBMListEx*, int, int, bool) {
                                const auto keep = A;
                                keep();
                                return true;
                              };
                          },
                          true},
                    GRID_EVENT(OnCellMouseClick), GRID_EVENT(OnSortMarkingChanged),
                    GRID_EVENT(OnFillSTFilterListValues), GRID_EVENT(OnSelectionChanged),
                    GRID_EVENT(OnTitleBtnClick), GRID_EVENT(OnColEnter), GRID_EVENT(OnColExit),
                    GRID_EVENT(OnCellClick), GRID_EVENT(OnTopLeftChanged), CENTRE_EVENT(OnApplyFilter),
                    CENTRE_EVENT(OnApplySorting), CENTRE_EVENT(OnBuildIndicatorTitleMenu),
                    CENTRE_EVENT(OnCellMouseClick), CENTRE_EVENT(OnIndicatorTitleMouseDown),
                    CENTRE_EVENT(OnFillSTFilterListValues), CENTRE_EVENT(OnLocateText)})
      if (named.insert(e.Name).second) out.push_back(std::move(e));
  return out;
}

// JQ_HOSTILE_SKIP="Class.Event,...": cases left out of a run, to look
// past one crash at the next.
bool Skipped(const std::string& Case) {
  const char* list = std::getenv("JQ_HOSTILE_SKIP");
  if (!list) return false;
  const std::string all = std::string(",") + list + ",";
  return all.find("," + Case + ",") != std::string::npos;
}

TEST_P(HostileEvents, EveryEventWithAHandlerThatFreesOrEmptiesWhatItFires) { Run(); }

std::vector<std::string> ClassesWithEvents() {
  desktop::RegisterComponentClasses();
  net::RegisterNetClasses();
  std::vector<std::string> out;
  for (const ui::TClassInfo* cls : ui::RegisteredComponentClasses())
    if (!Events(*cls).empty()) out.push_back(cls->Name());
  return out;
}

INSTANTIATE_TEST_SUITE_P(EveryRegisteredClass, HostileEvents, ::testing::ValuesIn(ClassesWithEvents()),
                         [](const ::testing::TestParamInfo<std::string>& Info) { return Info.param; });

void HostileEvents::Run() {
  const ui::TClassInfo* cls = ui::FindComponentClass(GetParam());
  ASSERT_NE(cls, nullptr);
  const std::vector<Event> events = Events(*cls);
  const bool trace = std::getenv("JQ_HOSTILE_TRACE") != nullptr;
  // Which step first fires each event, with handlers that only note it.
  std::map<std::string, std::size_t> firstStep;
  // One pass for the events every case gives a handler, and one for each
  // event whose handler replaces the grid's own doing.
  std::vector<const Event*> passes = {nullptr};
  for (const Event& e : events)
    if (e.Replaces) passes.push_back(&e);
  for (const Event* own : passes) {
    NewStage();
    ui::TComponent* c = Make(*cls);
    std::size_t step = 0;
    for (const Event& e : events)
      if (!e.Replaces || &e == own)
        e.Set(c, [&firstStep, &step, name = e.Name] { firstStep.emplace(name, step); });
    if (trace) std::fprintf(stderr, " noting %s\n", own ? own->Name.c_str() : "the published events");
    const std::vector<Step> steps = Steps(c);
    Drive(
        steps, steps.size(), [] { return true; },
        [&](std::size_t i) {
          step = i + 1;
          if (trace) {
            std::string got;
            for (const auto& [e, at] : firstStep)
              if (at == i) got += " " + e;
            QWidget* f = QApplication::focusWidget();
            std::fprintf(stderr, "  step %s:%s (keyboard: %s)\n", steps[i].name, got.c_str(),
                         f ? f->metaObject()->className() : "none");
          }
        });
    // The handlers note nothing more while the component goes.
    for (const Event& e : events) e.Set(c, [] {});
    ForgetCentreHandlers();
    ui::Free(c);
    EndStage();
  }
  const bool bound = cls->FindProp("DataSource") != nullptr;
  const bool columns = cls->FindProp("Columns") != nullptr;
  int cases = 0;
  for (const auto& [event, first] : firstStep) {
    if (Skipped(cls->Name() + "." + event)) continue;
    for (Hostility what : {FreeSender, CloseDataSet, ClearColumns}) {
      if (what == CloseDataSet && !bound) continue;
      if (what == ClearColumns && !columns) continue;
      SCOPED_TRACE(event + " " + kHostility[what]);
      if (trace) std::fprintf(stderr, "%s %s %s\n", cls->Name().c_str(), event.c_str(), kHostility[what]);
      ++cases;
      NewStage();
      ui::TComponent* c = Make(*cls);
      bool freed = false;
      int runs = 0;
      // Every other event has a handler too, as in the first run (a drop
      // comes only where the drag-over handler let it).
      for (const Event& e : events)
        if (e.Name != event && !e.Replaces) e.Set(c, [] {});
      const auto armed =
          std::find_if(events.begin(), events.end(), [&](const Event& e) { return e.Name == event; });
      // The handler reads what it captured after freeing the sender, as an
      // application's would: an event called in place rather than from a
      // copy has freed that storage with the sender.
      armed->Set(c, [&, c] {
        if (runs++) return;
        if (what == FreeSender) {
          ui::Free(c);
          freed = true;
        } else if (what == CloseDataSet) {
          data_->Close();
        } else if (auto* list = dynamic_cast<ui::TCollection*>(ui::GetObjectProp(c, "Columns"))) {
          list->Clear();
        }
      });
      const std::vector<Step> steps = Steps(c);
      // The component goes on with what the handler left for a step more.
      Drive(steps, first + 1, [&] { return !freed; });
      EXPECT_GT(runs, 0) << "the input no longer reaches the event";
      if (!freed) ui::Free(c);
      h.ProcessEvents();
      // The form still takes input after all that.
      other_->SetFocus();
      h.Type(other_, u"ok");
      EXPECT_EQ(other_->Text(), u"ok");
      EndStage();
    }
  }

  // The editors' own events the input must reach, lest the table lose them.
  static const std::set<std::string> kEditors = {"TDBComboBoxEx", "TDBNumberEditEx", "TDBDateTimeEditEx"};
  if (kEditors.count(cls->Name())) {
    std::set<std::string> reached;
    for (const auto& [event, first] : firstStep) reached.insert(event);
    for (const char* event : {"OnKeyDown", "OnKeyPress", "OnChange", "OnEnter", "OnExit", "OnUpdateData"})
      EXPECT_TRUE(reached.count(event)) << event << " was never reached";
  }
  std::string missed;
  for (const Event& e : events)
    if (!firstStep.count(e.Name)) missed += " " + e.Name;
  std::printf("%s: %d cases over %zu of %zu events;%s%s\n", cls->Name().c_str(), cases, firstStep.size(),
              events.size(), missed.empty() ? "" : " not reached:", missed.c_str());
  for (const std::string& e : errors_) std::printf("  answered: %s\n", e.c_str());
}

}  // namespace
