// The program under a real display server and window manager, beside
// jqsim-cli (started by scripts/with_simulator), driven from a thread of its
// own with input through the display server, as a user's: the window thread
// is never held by the check, so a modal window runs its own loop as it does
// for a user, and a program that stops answering is seen as such.
//
//   desktop_walk_check modals
//       with 输入信号, 输出控制 and 自动运行 open, every modal window the
//       program has opens, the stacking settles, the window answers Escape
//       within a second, and the side windows are above the main window
//       again once it has closed; keys the display server hands to the
//       window a modal one blocks reach the modal window.
//   desktop_walk_check first_click
//       each error box the tool bars raise, closed by Escape, by Return and
//       by its button, and each dialog of the main window closed by its
//       title bar; then one click on 急停 reaches the controller (and one
//       on 打开方案 opens its dialog).
//   desktop_walk_check walk <seed> <seconds>
//       actions drawn from a table of what a user does, for that long; after
//       each the program must answer (a modal window closes on Escape within
//       two seconds, the main window repaints), the stacking must settle, and
//       急停 must be reachable and stop every axis. The same seed replays the
//       same actions.
//
// Needs JQSIM_LOG (the simulator's request log) and JQSIM_TCP_PORT (set by
// scripts/with_simulator) and JQ_WALK_FOLDER (a scratch folder: settings,
// scripts).
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "components/extended/ext_ip_address.h"
#include "components/extended/ext_spin.h"
#include "desktop/auto_form.h"
#include "desktop/axis_form.h"
#include "desktop/board_port_form.h"
#include "desktop/calc_form.h"
#include "desktop/config_form.h"
#include "desktop/input_form.h"
#include "desktop/main_form.h"
#include "desktop/output_form.h"
#include "desktop/program.h"
#include "desktop/run_all_form.h"
#include "desktop/settings_file.h"
#include "include/JQ_API.h"
#include "platform/runtime/thread.h"
#include "platform/ui/ui.h"
#include "tests/desktop/polling.h"
#include "tests/desktop/request_log.h"
#include "tests/desktop/x_session.h"

namespace {

using namespace desktop;
using desktopcheck::Now;
using desktopcheck::Sleep;
using desktopcheck::WaitFor;
using desktopcheck::XSession;

// X11 key symbols (keysymdef.h) of the keys the check presses.
constexpr unsigned long kEscape = 0xff1b, kReturn = 0xff0d, kHome = 0xff50, kEnd = 0xff57, kTab = 0xff09,
                        kBackSpace = 0xff08;

std::string Env(const char* Name) {
  const char* v = std::getenv(Name);
  return v ? v : "";
}

std::string Utf8(const rtl::String& S) { return rtl::StringToUtf8(S); }
std::string Utf8(const QString& S) { return S.toStdString(); }

std::atomic<int> failures{0};
long action_no = 0;

void Check(bool Ok, const std::string& What) {
  std::printf("%s: %s\n", Ok ? "ok" : "FAILED", What.c_str());
  if (!Ok) ++failures;
}

void Finding(const std::string& What) {
  std::printf("FINDING at action %ld: %s\n", action_no, What.c_str());
  ++failures;
}

// --- the window thread, asked from the check's thread

// Runs F on the window thread (inside whatever loop runs there, a modal
// window's included) and waits for its answer; nothing when the program did
// not answer in time. F captures by value: it may run after the wait ended.
template <class F>
auto Ask(F Fn, int Ms = 5000) -> std::optional<decltype(Fn())> {
  using R = decltype(Fn());
  auto promise = std::make_shared<std::promise<R>>();
  std::future<R> answer = promise->get_future();
  QMetaObject::invokeMethod(
      qApp,
      [promise, Fn]() mutable {
        try {
          promise->set_value(Fn());
        } catch (...) {
          promise->set_exception(std::current_exception());
        }
      },
      Qt::QueuedConnection);
  if (answer.wait_for(std::chrono::milliseconds(Ms)) != std::future_status::ready) return std::nullopt;
  try {
    return answer.get();
  } catch (...) {
    return std::nullopt;
  }
}

// Runs F on the window thread without waiting (it may open a modal window).
template <class F>
void Post(F Fn) {
  QMetaObject::invokeMethod(qApp, std::move(Fn), Qt::QueuedConnection);
}

// --- where a control is, as the window thread sees it

struct Spot {
  bool shown = false;
  int x = 0, y = 0;
  unsigned long window = 0;
};

QWidget* HostOf(ui::TControl* C) {
  if (auto* w = dynamic_cast<ui::TWinControl*>(C)) return w->Widget();
  return C->Parent() ? C->Parent()->Widget() : nullptr;
}

bool Shown(ui::TControl* C) {
  for (ui::TControl* c = C; c; c = c->Parent())
    if (!c->Visible()) return false;
  QWidget* host = HostOf(C);
  return host && host->isVisible() && !(host->window()->windowState() & Qt::WindowMinimized);
}

// Where a user aims: the middle of a button or an edit, the mark of a radio
// button or a check box. Asked on the window thread.
Spot SpotOf(ui::TControl* C) {
  Spot s;
  if (!C || !Shown(C)) return s;
  QWidget* host = HostOf(C);
  QPoint at = host->rect().center();
  if (dynamic_cast<ui::TRadioButton*>(C) || dynamic_cast<ui::TCheckBox*>(C))
    at.setX(8);
  else if (!dynamic_cast<ui::TWinControl*>(C))
    at = QPoint(C->Left() + C->Width() / 2, C->Top() + C->Height() / 2);
  const QPoint g = host->mapToGlobal(at);
  s.shown = true;
  s.x = g.x();
  s.y = g.y();
  s.window = static_cast<unsigned long>(host->window()->winId());
  return s;
}

std::optional<Spot> Locate(const std::function<ui::TControl*()>& Which) {
  return Ask([Which] { return SpotOf(Which()); });
}

unsigned long WindowOf(ui::TCustomForm* Form) {
  return Form && Form->HandleAllocated() ? static_cast<unsigned long>(Form->Widget()->winId()) : 0;
}

// --- modal windows

// The controls of a window a predicate picks, in the order of their parents'
// lists; looked up again at each use, since a connect rebuilds panels.
void Collect(ui::TWinControl* Root, const std::function<bool(ui::TControl*)>& Pick,
             std::vector<ui::TControl*>& Out) {
  for (int i = 0; i < Root->ControlCount(); ++i) {
    ui::TControl* c = Root->Controls(i);
    if (!c->Visible()) continue;
    if (Pick(c)) Out.push_back(c);
    if (auto* w = dynamic_cast<ui::TWinControl*>(c)) Collect(w, Pick, Out);
  }
}

// The form whose own window is the modal one. A box's window is a child of
// its owner's, so the control found for it would be the owner form, whose
// controls the box blocks.
ui::TCustomForm* ModalForm(QWidget* Modal) {
  auto* form = Modal ? dynamic_cast<ui::TCustomForm*>(ui::FindControl(Modal)) : nullptr;
  return form && form->Widget() == Modal ? form : nullptr;
}

struct ModalView {
  bool open = false;
  unsigned long window = 0;
  std::string title;
  bool escapes = true;  // a box without an Escape button ignores Escape, as the system's do
};

ModalView CurrentModal() {
  ModalView v;
  QWidget* m = QApplication::activeModalWidget();
  if (!m || !m->isVisible()) return v;
  v.open = true;
  v.window = static_cast<unsigned long>(m->winId());
  v.title = Utf8(m->windowTitle());
  if (auto* box = qobject_cast<QMessageBox*>(m)) v.escapes = box->escapeButton() != nullptr;
  // Every modal form answers Escape: through its cancel button, or (参数配置,
  // which has none) as its title bar's close.
  return v;
}

std::optional<ModalView> Modal() {
  return Ask([] { return CurrentModal(); });
}

// Ends the modal window on top as its cancel would; the check goes on after
// a finding.
void ForceClose() {
  Post([] {
    QWidget* m = QApplication::activeModalWidget();
    if (!m) return;
    if (auto* box = qobject_cast<QMessageBox*>(m)) {
      if (!box->buttons().isEmpty()) box->buttons().back()->click();
      return;
    }
    if (auto* d = qobject_cast<QDialog*>(m)) {
      d->reject();
      return;
    }
    if (ui::TCustomForm* f = ModalForm(m)) f->SetModalResult(ui::mrCancel);
  });
}

// The modal window's widget id changed or none is open any more.
bool ModalGone(unsigned long Window) {
  const std::optional<ModalView> v = Modal();
  return v && (!v->open || v->window != Window);
}

// --- the simulator's request log

constexpr int kHaltAll = 118;

// The whole screen, into the folder JQ_WALK_PICTURES names (if any).
void Picture(const std::string& Name) {
  const std::string folder = Env("JQ_WALK_PICTURES");
  if (folder.empty()) return;
  static int n = 0;
  const std::string path = folder + "/" + std::to_string(++n) + "_" + Name + ".png";
  Ask([path] {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen && screen->grabWindow(0).save(QString::fromStdString(path));
  });
}

// --- the driver

class Driver {
 public:
  Driver() : log_(Env("JQSIM_LOG")) {}
  XSession x;

  // The requests since the last ForgetRequests.
  void ForgetRequests() {
    log_.Mark();
    seen_.clear();
  }
  bool Requested(int Code) {
    for (const desktopcheck::Request& r : log_.Since()) seen_.push_back(r);
    return desktopcheck::Has(seen_, Code);
  }

  // A real click on a control, when the window manager shows its window at
  // that point; false when it is hidden, covered or not shown.
  bool ClickOn(const std::function<ui::TControl*()>& Which, const std::string& What, bool Needed = true) {
    std::optional<Spot> s;
    // A window just opened is mapped and placed by the window manager in
    // its own time.
    WaitFor(
        [&] {
          s = Locate(Which);
          return s && s->shown && x.TopAt(s->window, s->x, s->y);
        },
        Needed ? 2000 : 500);
    if (!s || !s->shown) {
      if (Needed) Check(false, What + ": not shown");
      return false;
    }
    if (!x.TopAt(s->window, s->x, s->y)) {
      if (Needed) {
        Check(false, What + ": covered by another window");
        Picture("covered");
      }
      return false;
    }
    x.Click(s->x, s->y);
    return true;
  }

  // Waits for a modal window other than Except to open.
  std::optional<ModalView> AwaitModal(int Ms, unsigned long Except = 0) {
    std::optional<ModalView> v;
    WaitFor(
        [&] {
          v = Modal();
          return v && v->open && v->window != Except;
        },
        Ms);
    if (v && v->open && v->window != Except) return v;
    return std::nullopt;
  }

  bool NoModal(int Ms) {
    return WaitFor(
        [] {
          const std::optional<ModalView> v = Modal();
          return v && !v->open;
        },
        Ms);
  }

  // Connects over TCP through the connection dialog.
  bool Connect() {
    if (!ClickOn([] { return MainFrm->btn_Scan; }, "connect: 连接设备")) return false;
    std::optional<ModalView> dialog = AwaitModal(5000);
    if (!dialog) {
      Check(false, "connect: the connection dialog opened");
      return false;
    }
    const int port = std::atoi(Env("JQSIM_TCP_PORT").c_str());
    Ask([port] {
      BoardPortFrm->rb_Net->SetChecked(true);
      BoardPortFrm->IP_Address->SetText(u"127.0.0.1");
      BoardPortFrm->edt_Port->SetValue(port);
      return true;
    });
    ClickOn([] { return BoardPortFrm->btn_OK; }, "connect: 确定");
    const bool connected = WaitFor(
        [] {
          return Ask([] {
                   return !QApplication::activeModalWidget() &&
                          Utf8(MainFrm->msg_Main->Caption()).rfind("Model=", 0) == 0 &&
                          MainFrm->box_Axis->ControlCount() > 0;
                 })
              .value_or(false);
        },
        15000);
    Check(connected, "connect: connected over TCP");
    return connected;
  }

  // Opens a side window from its tool bar button.
  bool OpenSide(const std::function<ui::TControl*()>& Button, ui::TCustomForm* Form,
                const std::string& What) {
    ClickOn(Button, What);
    return WaitFor([Form] { return Ask([Form] { return Form->Showing(); }).value_or(false); }, 5000);
  }

  std::vector<unsigned long> SideWindows() {
    return Ask([] {
             std::vector<unsigned long> out;
             for (ui::TCustomForm* f :
                  {static_cast<ui::TCustomForm*>(InputFrm), static_cast<ui::TCustomForm*>(OutputFrm),
                   static_cast<ui::TCustomForm*>(AutoFrm)})
               if (f->Showing() && f->WindowState() != ui::wsMinimized) out.push_back(WindowOf(f));
             return out;
           })
        .value_or(std::vector<unsigned long>{});
  }

  unsigned long MainWindow() {
    return Ask([] { return WindowOf(MainFrm); }).value_or(0);
  }

  unsigned long AutoRunWindow() {
    return Ask([] { return WindowOf(AutoFrm); }).value_or(0);
  }

  // The window manager's order, bottom first, each window named, and
  // whether the program has a modal window open: what a failed stacking
  // check prints.
  std::string StackingReport() {
    const unsigned long main = MainWindow();
    const auto names = Ask([] {
                         std::vector<std::pair<unsigned long, std::string>> out;
                         for (ui::TCustomForm* f : {static_cast<ui::TCustomForm*>(InputFrm),
                                                    static_cast<ui::TCustomForm*>(OutputFrm),
                                                    static_cast<ui::TCustomForm*>(AutoFrm)})
                           out.emplace_back(WindowOf(f), Utf8(f->Caption()));
                         return out;
                       }).value_or(std::vector<std::pair<unsigned long, std::string>>{});
    const auto name = [&](unsigned long W) {
      if (W == main) return std::string("main");
      for (const auto& [w, n] : names)
        if (w == W) return n;
      return std::to_string(W);
    };
    std::string out = "stacking, bottom first:";
    for (unsigned long w : x.Stacking()) out += " " + name(w);
    const std::optional<ModalView> m = Modal();
    out += !m ? "; the program does not answer" : m->open ? "; a modal window is open" : "; no modal window";
    return out;
  }

  // Every shown side window above the main window, in the window manager's order.
  bool SidesAbove(std::string* Which = nullptr) {
    const unsigned long main = MainWindow();
    if (!main) {
      if (Which) *Which = "the main window (the program did not answer)";
      return false;
    }
    for (unsigned long w : SideWindows())
      if (!x.IsAbove(w, main)) {
        if (Which) *Which = std::to_string(w);
        return false;
      }
    return true;
  }

  // Clicks one of the shown 急停 buttons (the main window's, or the
  // auto-run window's where the main one is covered); true when the
  // simulator was asked to halt every axis.
  bool EmergencyStop(std::string& Where) {
    ForgetRequests();
    if (ClickOn([] { return MainFrm->btn_HaltAll; }, "", false))
      Where = "main";
    else if (ClickOn([] { return AutoFrm->btn_AutoHalt; }, "", false))
      Where = "auto-run";
    else {
      Where = "none reachable";
      return false;
    }
    return WaitFor([this] { return Requested(kHaltAll); }, 3000);
  }

  // Escape answered by the modal window on top within Ms; the next one (a
  // box the cancel raised) counts as an answer.
  // The window manager gives a window just shown the keyboard in its own
  // time; a user presses a key once it is there. False when it never comes.
  bool Keyboard(unsigned long Window) {
    return WaitFor([&] { return x.Focus() == Window; }, 1500);
  }

  bool Escapes(const ModalView& V, int Ms, long* Took = nullptr) {
    if (!Keyboard(V.window)) Check(false, "\"" + V.title + "\" has the keyboard");
    const long start = Now();
    x.Key(kEscape);
    const bool gone = WaitFor([&] { return ModalGone(V.window); }, Ms);
    if (Took) *Took = Now() - start;
    return gone;
  }

  // The auto-run window opens maximised, over the whole main window: set
  // aside by the window manager, as a user does to reach the main window.
  void PutAutoRunAside() {
    const unsigned long w = Ask([] { return WindowOf(AutoFrm); }).value_or(0);
    if (!w) return;
    x.Maximise(w, false);
    // Moved while still maximised, the window manager would undo the move.
    WaitFor([&] { return !x.Maximised(w); }, 3000);
    x.MoveResize(w, {0, 810, 1000, 200});
    WaitFor([&] { return x.Frame(w).y >= 790; }, 3000);
    x.Settle(500, 3000);
  }

  // A click on a part of Window that no other window covers (a window a
  // modal one blocks: the user clicks beside the box); false when all of
  // it is covered.
  bool ClickUncovered(unsigned long Window, std::string* On = nullptr) {
    const desktopcheck::XRect r = x.Frame(Window);
    for (int py = r.y + 10; py < r.y + r.h; py += 20)
      for (int px = r.x + 10; px < r.x + r.w; px += 20) {
        if (!x.TopAt(Window, px, py)) continue;
        if (On)
          *On = Ask([px, py] {
                  ui::TControl* c = ui::FindControl(QApplication::widgetAt(px, py));
                  return c ? Utf8(c->Name()) : std::string("no control");
                }).value_or("?");
        x.Click(px, py);
        return true;
      }
    return false;
  }

  int AxisCount() {
    return Ask([] { return MainFrm->box_Axis->ControlCount(); }).value_or(0);
  }

  bool AllStopped(int Ms) {
    const int n = AxisCount();
    return WaitFor(
        [n] {
          for (int i = 0; i < n; ++i) {
            std::int32_t run = 0;
            if (JQ_Get_Axis_Status_Run(static_cast<std::uint16_t>(i), &run) != 0 || run != 0) return false;
          }
          return true;
        },
        Ms);
  }

 private:
  desktopcheck::RequestLog log_;
  std::vector<desktopcheck::Request> seen_;
};

TAxisFrm* Panel(int I) {
  return dynamic_cast<TAxisFrm*>(MainFrm->box_Axis->FindComponent(u"Axis" + rtl::IntToStr(I)));
}

// --- modals with the side windows open

// The side windows come back above the main window within a few seconds
// (the window manager answers the program's raises in its own time).
void SidesAboveAfter(Driver& D, const std::string& What) {
  std::string below;
  const bool above = WaitFor([&] { return D.SidesAbove(&below); }, 3000);
  Check(above,
        What + ", the side windows are above the main window" + (above ? "" : " (" + below + " is not)"));
  if (!above) std::printf("   %s\n", D.StackingReport().c_str());
}

struct ModalCase {
  const char* name;
  // Opens it: a real click (or more) on the window thread's controls.
  std::function<bool(Driver&)> open;
  // Modal windows that open one over another: each is left by Escape.
  int depth = 1;
};

// The display server hands a key to the window a modal one stands over when
// the window manager has just given it the keyboard (a click beside the
// modal window, a moment before the program hands the keyboard back): the
// key is the modal window's, as a user means it, not lost.
void KeysAtTheOwner(Driver& D) {
  for (const auto& [how, key] : {std::pair{"Escape", kEscape}, std::pair{"Return", kReturn}}) {
    const std::string name = std::string("an error box, the keyboard at its owner as ") + how + " is pressed";
    Ask([] {
      Panel(0)->edt_Rel->SetText(u"abc");
      return true;
    });
    D.ClickOn([] { return Panel(0)->btn_Pos_Rel; }, name + ": 单步");
    const std::optional<ModalView> v = D.AwaitModal(5000);
    Check(v.has_value(), name + ": the box opened");
    if (!v) continue;
    if (!D.Keyboard(v->window)) Check(false, name + ": the box has the keyboard");
    D.x.GiveFocus(D.x.TransientFor(v->window));
    D.x.Key(key);
    const bool closed = WaitFor([&] { return ModalGone(v->window); }, 1000);
    Check(closed, name + ": it closes the box within a second");
    if (!closed) ForceClose();
    D.NoModal(3000);
  }
  const std::string name = "参数配置, the keyboard at its owner as keys are typed";
  D.ClickOn([] { return MainFrm->btn_Setup; }, name + ": 系统配置");
  const std::optional<ModalView> v = D.AwaitModal(5000);
  Check(v.has_value(), name + ": it opened");
  if (!v) return;
  const unsigned long owner = D.x.TransientFor(v->window);
  const auto focused = [] { return Ask([] { return ConfigFrm->edt_Caption->Focused(); }).value_or(false); };
  D.ClickOn([] { return ConfigFrm->edt_Caption; }, name + ": its axis name");
  if (!D.Keyboard(v->window) || !WaitFor(focused, 1000))
    Check(false, name + ": its axis name has the keyboard");
  D.x.Key(kHome);
  D.x.Key(kEnd, true);
  D.x.GiveFocus(owner);
  D.x.Type("xyz");
  Check(WaitFor([] { return Ask([] { return Utf8(ConfigFrm->edt_Caption->Text()); }).value_or("") == "xyz"; },
                1000),
        name + ": letters reach the field that has the focus");
  D.x.GiveFocus(owner);
  D.x.Key(kTab);
  Check(WaitFor([&] { return !focused(); }, 1000), name + ": Tab moves the focus on");
  D.x.GiveFocus(owner);
  D.x.Key(kEscape);
  const bool closed = WaitFor([&] { return ModalGone(v->window); }, 1000);
  Check(closed, name + ": Escape closes it within a second");
  if (!closed) ForceClose();
  D.NoModal(3000);
}

void ModalsRun(Driver& D) {
  if (!D.Connect()) return;
  D.OpenSide([] { return MainFrm->btn_Input; }, InputFrm, "输入信号");
  D.OpenSide([] { return MainFrm->btn_Output; }, OutputFrm, "输出控制");
  D.OpenSide([] { return MainFrm->btn_Auto; }, AutoFrm, "自动运行");
  D.PutAutoRunAside();
  // One step, so that saving has something to save.
  Ask([] {
    AutoFrm->edt_Param->SetText(u"1");
    AutoFrm->btn_AddCodeClick(nullptr);
    return true;
  });
  const auto main_button = [](ui::TToolButton* TMainFrm::*B) {
    return [B](Driver& Dr) { return Dr.ClickOn([B] { return MainFrm->*B; }, "tool bar button"); };
  };
  const auto auto_button = [](ui::TToolButton* TAutoFrm::*B) {
    return [B](Driver& Dr) { return Dr.ClickOn([B] { return AutoFrm->*B; }, "auto-run button"); };
  };
  const std::vector<ModalCase> cases = {
      {"参数配置 from 系统配置", main_button(&TMainFrm::btn_Setup)},
      {"通讯口选择 from 连接设备", main_button(&TMainFrm::btn_Scan)},
      {"同时启动", main_button(&TMainFrm::btn_RunAll)},
      {"the auto-run open dialog", auto_button(&TAutoFrm::btn_Open)},
      {"the auto-run save dialog", auto_button(&TAutoFrm::btn_Save)},
      {"an error box (abc as a panel distance, 单步)",
       [](Driver& Dr) {
         Ask([] {
           Panel(0)->edt_Rel->SetText(u"abc");
           return true;
         });
         return Dr.ClickOn([] { return Panel(0)->btn_Pos_Rel; }, "单步");
       }},
      {"辅助计算 over 参数配置",
       [](Driver& Dr) {
         if (!Dr.ClickOn([] { return MainFrm->btn_Setup; }, "系统配置")) return false;
         const std::optional<ModalView> config = Dr.AwaitModal(5000);
         if (!config || !Dr.ClickOn([] { return ConfigFrm->btn_Calc; }, "辅助计算")) return false;
         return Dr.AwaitModal(5000, config->window).has_value();
       },
       2},
  };
  // Each left at once, and after a click on the window it stands over, as
  // a user clicks beside a box: the keyboard must come back to the modal
  // window.
  for (const bool click_owner : {false, true}) {
    for (const ModalCase& c : cases) {
      const std::string name = c.name + std::string(click_owner ? ", after a click on its owner" : "");
      const long before = D.x.StackingChanges();
      if (!c.open(D)) {
        Check(false, name + ": opened");
        continue;
      }
      for (int level = c.depth; level >= 1; --level) {
        std::optional<ModalView> v = D.AwaitModal(5000);
        const std::string what = name + (level < c.depth ? " (the window below)" : "");
        Check(v.has_value(), what + ": a modal window opened");
        if (!v) break;
        const unsigned long owner = D.x.TransientFor(v->window);
        std::printf("   %s: transient for %s, %zu side windows shown\n", what.c_str(),
                    owner == D.MainWindow() ? "the main window" : std::to_string(owner).c_str(),
                    D.SideWindows().size());
        const long settled = D.x.Settle(1000, 4000);
        Check(settled >= 0, what + ": the stacking settles (" +
                                std::to_string(D.x.StackingChanges() - before) +
                                " changes since the command)");
        bool on_top = true;
        for (unsigned long side : D.SideWindows()) on_top = on_top && D.x.IsAbove(v->window, side);
        Check(on_top, what + ": it stands above the side windows");
        // One it covers wholly (辅助计算 over 参数配置) cannot be clicked.
        std::string on;
        if (click_owner && !D.ClickUncovered(owner, &on))
          std::printf("   %s: its owner is covered\n", what.c_str());
        else if (click_owner)
          std::printf("   %s: its owner clicked on %s\n", what.c_str(), on.c_str());
        long took = 0;
        const std::string ids =
            Ask([] {
              return std::to_string(WindowOf(ConfigFrm)) + " config, " + std::to_string(WindowOf(CalcFrm)) +
                     " calc, active " +
                     (QApplication::activeWindow() ? std::to_string(QApplication::activeWindow()->winId())
                                                   : std::string("none"));
            }).value_or("?");
        std::printf("   %s: focus on %lu, the window is %lu (%s)\n", what.c_str(), D.x.Focus(), v->window,
                    ids.c_str());
        const bool answered = D.Escapes(*v, 1000, &took);
        Check(answered, what + ": Escape closes it within a second (" + std::to_string(took) + " ms)");
        if (!answered) {
          ForceClose();
          D.NoModal(3000);
        }
      }
      if (!D.NoModal(2000)) {
        const std::optional<ModalView> left = Modal();
        Check(false, name + ": closed, and no modal window is left (\"" + (left ? left->title : "?") +
                         "\", " + std::to_string(left ? left->window : 0) + ", is)");
        ForceClose();
        D.NoModal(3000);
      }
      Check(D.x.Settle(1000, 4000) >= 0, name + ": closed, the stacking is still a second later");
      SidesAboveAfter(D, name + ": closed");
    }
  }
  KeysAtTheOwner(D);
  // A box of the auto-run window leaves the main window free: its 急停 acts
  // at the first click; the box's owner brought back gives the box the
  // keyboard again, and once it has closed the side windows are above the
  // main window again.
  {
    const std::string name = "a box of 自动运行 with the main window clicked";
    D.ClickOn([] { return AutoFrm->btn_Open; }, name + ": 打开方案");
    const std::optional<ModalView> v = D.AwaitModal(5000);
    Check(v.has_value(), name + ": the box opened");
    if (v) {
      const unsigned long owner = D.x.TransientFor(v->window);
      D.ForgetRequests();
      const bool halted = D.ClickOn([] { return MainFrm->btn_HaltAll; }, name + ": 急停") &&
                          WaitFor([&] { return D.Requested(kHaltAll); }, 3000);
      Check(halted, name + ": the first click on the main 急停 halts every axis");
      // The main window covers it now: brought back from the task list.
      if (!D.ClickUncovered(owner)) D.x.Activate(owner);
      long took = 0;
      const bool answered = D.Escapes(*v, 1000, &took);
      Check(answered, name + ": Escape closes it within a second (" + std::to_string(took) + " ms)");
      ForceClose();
      D.NoModal(3000);
      Check(D.x.Settle(1000, 4000) >= 0, name + ": closed, the stacking is still a second later");
      SidesAboveAfter(D, name + ": closed");
    }
  }
  // The main window clicked with all three open: they stay above it, and it settles.
  const desktopcheck::XRect title = D.x.Frame(D.MainWindow());
  D.x.Click(title.x + title.w / 2, title.y - 8);
  Check(D.x.Settle(1000, 4000) >= 0, "a click on the main window: the stacking settles");
  Check(WaitFor([&] { return D.SidesAbove(); }, 3000),
        "a click on the main window: the side windows stay above it");
}

// --- the first click after a box

// Leaves the box on top by Escape, Return or a click on its button.
bool LeaveBox(Driver& D, const std::string& How) {
  const std::optional<ModalView> v = D.AwaitModal(5000);
  if (!v) return false;
  if (How != "its button" && !D.Keyboard(v->window)) Check(false, "\"" + v->title + "\" has the keyboard");
  if (How == "Escape") D.x.Key(kEscape);
  if (How == "Return") D.x.Key(kReturn);
  if (How == "its button") {
    std::optional<Spot> s;
    // Placed by the window manager in its own time.
    WaitFor(
        [&] {
          s = Ask([] {
            Spot out;
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QAbstractButton* b = box && !box->buttons().isEmpty() ? box->buttons().front() : nullptr;
            if (!b) return out;
            const QPoint g = b->mapToGlobal(b->rect().center());
            out = {true, g.x(), g.y(), static_cast<unsigned long>(box->winId())};
            return out;
          });
          return s && s->shown && D.x.TopAt(s->window, s->x, s->y);
        },
        2000);
    if (!s || !s->shown) return false;
    D.x.Click(s->x, s->y);
  }
  return WaitFor([&] { return ModalGone(v->window); }, 3000);
}

// The open (or save) dialogs answer Path until the hook is taken away.
void AnswerFileDialogs(bool Save, const std::string& Path) {
  Ask([Save, Path] {
    ui::SetFileDialogHook([Save, Path](const ui::TFileDialogRequest& R) -> std::optional<rtl::String> {
      if (R.Save != Save) return std::nullopt;
      return rtl::FromSysPath(Path);
    });
    return true;
  });
}

void FirstClickRun(Driver& D) {
  if (!D.Connect()) return;
  D.OpenSide([] { return MainFrm->btn_Auto; }, AutoFrm, "自动运行");
  D.PutAutoRunAside();
  const std::string folder = Env("JQ_WALK_FOLDER");
  std::filesystem::create_directories(folder + "/a_folder.txt");
  std::ofstream(folder + "/bad.txt", std::ios::binary) << "0,X,Rel,1,0,1\r\nnot a step\r\n";
  struct BoxCase {
    const char* name;
    const char* stop;  // "main" or "auto-run": whose 急停 is clicked after
    std::function<bool(Driver&)> raise;
  };
  const std::vector<BoxCase> cases = {
      {"同时启动 with abc as 第1轴's distance", "main",
       [](Driver& Dr) {
         Ask([] {
           Panel(0)->edt_Rel->SetText(u"abc");
           return true;
         });
         if (!Dr.ClickOn([] { return MainFrm->btn_RunAll; }, "同时启动")) return false;
         const std::optional<ModalView> v = Dr.AwaitModal(5000);
         if (!v) return false;
         Dr.Keyboard(v->window);
         Dr.x.Key(kReturn);
         return Dr.AwaitModal(5000, v->window).has_value();
       }},
      {"单步 with abc as 第1轴's distance", "main",
       [](Driver& Dr) {
         Ask([] {
           Panel(0)->edt_Rel->SetText(u"abc");
           return true;
         });
         return Dr.ClickOn([] { return Panel(0)->btn_Pos_Rel; }, "单步");
       }},
      {"启动 with 方案执行次数 emptied", "auto-run",
       [](Driver& Dr) {
         Ask([] {
           if (AutoFrm->mem_Code.RecordCount() == 0) {
             AutoFrm->edt_Param->SetText(u"1");
             AutoFrm->btn_AddCodeClick(nullptr);
           }
           AutoFrm->edt_Repeat->SetText(u"");
           return true;
         });
         return Dr.ClickOn([] { return AutoFrm->btn_AutoRun; }, "启动");
       }},
      {"打开方案 of a file with a bad line", "auto-run",
       [folder](Driver& Dr) {
         AnswerFileDialogs(false, folder + "/bad.txt");
         return Dr.ClickOn([] { return AutoFrm->btn_Open; }, "打开方案");
       }},
      {"保存方案 into a folder", "auto-run",
       [folder](Driver& Dr) {
         Ask([] {
           if (AutoFrm->mem_Code.RecordCount() == 0) {
             AutoFrm->edt_Param->SetText(u"1");
             AutoFrm->btn_AddCodeClick(nullptr);
           }
           return true;
         });
         AnswerFileDialogs(true, folder + "/a_folder.txt");
         return Dr.ClickOn([] { return AutoFrm->btn_Save; }, "保存方案");
       }},
  };
  for (const BoxCase& c : cases) {
    for (const char* how : {"Escape", "Return", "its button"}) {
      const std::string name = std::string(c.name) + ", box closed by " + how;
      if (!c.raise(D)) {
        Check(false, name + ": the box was raised");
        ForceClose();
        D.NoModal(3000);
        continue;
      }
      // A question before the box (load over unsaved steps) is answered too.
      bool left = true;
      for (int boxes = 0; boxes < 3; ++boxes) {
        left = LeaveBox(D, how) && left;
        if (!D.AwaitModal(600)) break;
      }
      Ask([] {
        ui::SetFileDialogHook(nullptr);
        return true;
      });
      Check(left && D.NoModal(3000), name + ": the box closed");
      const bool main = std::string(c.stop) == "main";
      // A user clicks once the window the box stood over is back.
      D.Keyboard(main ? D.MainWindow() : D.AutoRunWindow());
      D.ForgetRequests();
      const bool clicked = main ? D.ClickOn([] { return MainFrm->btn_HaltAll; }, name + ": 急停")
                                : D.ClickOn([] { return AutoFrm->btn_AutoHalt; }, name + ": 急停");
      Check(clicked && WaitFor([&] { return D.Requested(kHaltAll); }, 3000),
            name + ": the first click on the " + c.stop + " 急停 halts every axis");
    }
  }
  // A dialog of the main window left by its title bar's close, after a
  // click inside as a user makes first: nothing stays blocked, the first
  // click on 急停 acts.
  const std::vector<std::tuple<const char*, ui::TToolButton * TMainFrm::*, std::function<ui::TControl*()>>>
      dialogs = {{"通讯口选择 from 连接设备", &TMainFrm::btn_Scan, [] { return BoardPortFrm->rb_USB; }},
                 {"参数配置 from 系统配置", &TMainFrm::btn_Setup, [] { return ConfigFrm->edt_Caption; }},
                 {"同时启动", &TMainFrm::btn_RunAll, nullptr}};
  for (const auto& [what, button, inside] : dialogs) {
    const std::string name = std::string(what) + ", closed by its title bar";
    const auto b = button;
    if (!D.ClickOn([b] { return MainFrm->*b; }, name + ": its button")) continue;
    const std::optional<ModalView> v = D.AwaitModal(5000);
    Check(v.has_value(), name + ": it opened");
    if (!v) continue;
    if (inside) D.ClickOn(inside, name + ": a click inside");
    D.x.Close(v->window);
    Check(D.NoModal(3000), name + ": it closed");
    D.Keyboard(D.MainWindow());
    D.ForgetRequests();
    const bool clicked = D.ClickOn([] { return MainFrm->btn_HaltAll; }, name + ": 急停");
    Check(clicked && WaitFor([&] { return D.Requested(kHaltAll); }, 3000),
          name + ": the first click on the main 急停 halts every axis");
  }
  // 打开方案 as the first click after a box opens its dialog.
  for (const char* how : {"Escape", "Return", "its button"}) {
    const std::string name = std::string("打开方案 after a box closed by ") + how;
    cases[2].raise(D);
    LeaveBox(D, how);
    D.NoModal(3000);
    D.Keyboard(D.AutoRunWindow());
    auto asked = std::make_shared<std::atomic<bool>>(false);
    Ask([asked] {
      ui::SetFileDialogHook([asked](const ui::TFileDialogRequest&) -> std::optional<rtl::String> {
        *asked = true;
        return std::nullopt;
      });
      return true;
    });
    D.ClickOn([] { return AutoFrm->btn_Open; }, name);
    // A question about unsaved steps may come first: answered with its default.
    WaitFor(
        [&] {
          if (D.AwaitModal(100)) LeaveBox(D, "its button");
          return asked->load();
        },
        3000);
    Ask([] {
      ui::SetFileDialogHook(nullptr);
      return true;
    });
    Check(asked->load(), name + ": the first click opens the file dialog");
  }
}

// --- the walk

bool IsEdit(ui::TControl* C) {
  auto* e = dynamic_cast<ui::TCustomEdit*>(C);
  return e && !e->ReadOnly() && e->Enabled() && !dynamic_cast<ui::TMemo*>(C);
}

bool IsButton(ui::TControl* C) {
  return C->Enabled() && (dynamic_cast<ui::TButton*>(C) || dynamic_cast<ui::TRadioButton*>(C) ||
                          dynamic_cast<ui::TCheckBox*>(C));
}

// The I-th control (modulo their count) of the modal form on top.
ui::TControl* InModal(std::size_t I, bool (*Pick)(ui::TControl*)) {
  ui::TCustomForm* form = ModalForm(QApplication::activeModalWidget());
  if (!form) return nullptr;
  std::vector<ui::TControl*> found;
  Collect(form, Pick, found);
  return found.empty() ? nullptr : found[I % found.size()];
}

const std::vector<std::string> kTexts = {"abc",   "中文",  "１２３", "99999999999999999999",
                                         "1e308", "-1e30", "0",      "0.0000000001",
                                         "-5",    "",      "12.5",   " 7 ",
                                         "1,5",   "0x10",  "nan",    "2147483648",
                                         "-0",    "1e-5",  "１.５",  "一二三"};

class Walk {
 public:
  Walk(Driver& D, unsigned Seed) : d_(D), rng_(Seed) {}

  int Pick(int N) { return std::uniform_int_distribution<int>(0, N - 1)(rng_); }
  bool Chance(int Percent) { return Pick(100) < Percent; }

  void Say(const std::string& What) { std::printf("#%ld %s\n", action_no, What.c_str()); }

  // A finding, with a picture of the screen as it was.
  void Found(const std::string& What) {
    Finding(What);
    Picture("action_" + std::to_string(action_no));
  }

  // Types Text into the control that has the keyboard: keys for what a US
  // keyboard has, an input method's commit for the rest.
  void TypeText(const std::string& Text) {
    const bool ascii = std::all_of(Text.begin(), Text.end(), [](char c) {
      return c > 0x20 && c < 0x7f && !std::isupper(static_cast<unsigned char>(c));
    });
    d_.x.Key(kHome);
    d_.x.Key(kEnd, true);
    if (Text.empty()) {
      d_.x.Key(kBackSpace);
    } else if (ascii) {
      d_.x.Type(Text);
    } else {
      const QString text = QString::fromStdString(Text);
      Ask([text] {
        if (QWidget* f = QApplication::focusWidget()) {
          QInputMethodEvent e;
          e.setCommitString(text);
          QApplication::sendEvent(f, &e);
        }
        return true;
      });
    }
  }

  void TypeInto(const std::function<ui::TControl*()>& Which, const std::string& Where) {
    const std::string text = kTexts[static_cast<std::size_t>(Pick(static_cast<int>(kTexts.size())))];
    Say("type \"" + text + "\" into " + Where);
    if (!d_.ClickOn(Which, Where, false)) return;
    // Typed once the field has the focus the click gave it (one the click
    // could not focus gets the keys wherever they go).
    WaitFor(
        [&] {
          return Ask([Which] {
                   auto* c = dynamic_cast<ui::TWinControl*>(Which());
                   return c && c->Focused();
                 })
              .value_or(false);
        },
        1000);
    TypeText(text);
    const int after = Pick(3);
    if (after == 1) d_.x.Key(kTab);
    if (after == 2) d_.x.Key(kReturn);
  }

  // Whatever modal windows the action opened, one over another: a few
  // things done inside, then each left as a user leaves it.
  void Modals(int Depth = 0) {
    for (int round = 0; round < 8; ++round) {
      const std::optional<ModalView> v = d_.AwaitModal(round == 0 ? 900 : 700);
      if (!v) return;
      const std::string title = "\"" + v->title + "\"";
      for (int n = Pick(3); n > 0; --n) {
        const auto i = static_cast<std::size_t>(Pick(50));
        if (Chance(60)) {
          TypeInto([i] { return InModal(i, IsEdit); }, "a field of " + title);
        } else if (Depth < 2 && v->title.find("参数配置") != std::string::npos && Chance(30)) {
          Say("辅助计算 from " + title);
          d_.ClickOn([] { return ConfigFrm->btn_Calc; }, "", false);
          Modals(Depth + 1);
        } else if (Chance(25)) {
          // The window it stands over, where a user clicks beside a box.
          // What was done inside may have closed this window (Return in a
          // field, an inner round that left it) or opened another over it:
          // the click is beside the one on top now, and none is made when
          // none is shown, or it lands on whatever was under the window.
          const std::optional<ModalView> top = StillOnTop(*v) ? v : Modal();
          if (!top || !top->open) {
            Say("click beside " + title + ": no modal window is shown any more, none made");
          } else {
            Say("click beside \"" + top->title + "\", on the window it stands over");
            if (const unsigned long owner = d_.x.TransientFor(top->window)) d_.ClickUncovered(owner);
          }
        } else {
          Say("click a button of " + title);
          // Not the ones that leave: they are the leaving below.
          d_.ClickOn(
              [i] {
                return InModal(i, [](ui::TControl* C) {
                  const std::string cap = Utf8(C->Caption());
                  return IsButton(C) && cap != "确定" && cap != "取消" && cap.find("OK") == std::string::npos;
                });
              },
              "", false);
          // What the button opens, if anything, over this one.
          d_.AwaitModal(500, v->window);
          Modals(Depth + 1);
        }
      }
      const std::optional<ModalView> top = Modal();
      if (!top || !top->open) return;
      Leave(*top);
    }
  }

  // V is still the modal window on top, once the program has had a moment
  // for the input already sent to it.
  static bool StillOnTop(const ModalView& V) {
    return !WaitFor([&] { return ModalGone(V.window); }, 150);
  }

  void Leave(const ModalView& V) {
    const std::string title = "\"" + V.title + "\"";
    const int way = Pick(4);
    const char* ways[] = {"Escape", "Return", "取消", "the title bar's close"};
    Say("leave " + title + " by " + ways[way]);
    if (way <= 1 && !d_.Keyboard(V.window)) Found(title + " did not get the keyboard within 1.5 s");
    if (way == 0) d_.x.Key(kEscape);
    if (way == 1) d_.x.Key(kReturn);
    if (way == 2) {
      const bool clicked = d_.ClickOn(
          [] {
            return InModal(0, [](ui::TControl* C) { return IsButton(C) && Utf8(C->Caption()) == "取消"; });
          },
          "", false);
      if (!clicked) {
        // A box or a file dialog: its cancel button, else its last.
        const std::optional<Spot> s = Ask([] {
          Spot out;
          QWidget* m = QApplication::activeModalWidget();
          QPushButton* pick = nullptr;
          for (QPushButton* b : m ? m->findChildren<QPushButton*>() : QList<QPushButton*>())
            if (b->isVisible() && b->isEnabled())
              pick = b->text().contains(QStringLiteral("取消")) ||
                             b->text().contains(QStringLiteral("Cancel")) || !pick
                         ? b
                         : pick;
          if (!pick) return out;
          const QPoint g = pick->mapToGlobal(pick->rect().center());
          out = {true, g.x(), g.y(), static_cast<unsigned long>(m->winId())};
          return out;
        });
        if (s && s->shown) d_.x.Click(s->x, s->y);
      }
    }
    if (way == 3) d_.x.Close(V.window);
    if (WaitFor([&] { return ModalGone(V.window); }, 2000)) return;
    // Return on a form that refuses its input, a folder in a file dialog,
    // a box without Escape: the window stays, which is right; Escape (or
    // its button) must still end it.
    if (!V.escapes) {
      Say(title + " stays; left by its last button");
      ForceClose();
    } else {
      Say(title + " stays; Escape");
      long took = 0;
      if (d_.Escapes(V, 2000, &took)) return;
      Found("the modal window " + title + " did not answer Escape within 2 s");
      ForceClose();
    }
    if (!WaitFor([&] { return ModalGone(V.window); }, 3000))
      Found("the modal window " + title + " could not be closed");
  }

  // --- the actions

  void MainToolbar() {
    static const std::vector<std::pair<const char*, ui::TToolButton* TMainFrm::*>> buttons = {
        {"连接设备", &TMainFrm::btn_Scan},   {"系统配置", &TMainFrm::btn_Setup},
        {"同时启动", &TMainFrm::btn_RunAll}, {"停止", &TMainFrm::btn_StopAll},
        {"急停", &TMainFrm::btn_HaltAll},    {"自动运行", &TMainFrm::btn_Auto},
        {"输入信号", &TMainFrm::btn_Input},  {"输出控制", &TMainFrm::btn_Output}};
    const auto& b = buttons[static_cast<std::size_t>(Pick(static_cast<int>(buttons.size())))];
    Say(std::string("main tool bar: ") + b.first);
    auto member = b.second;
    d_.ClickOn([member] { return MainFrm->*member; }, b.first, false);
    Modals();
  }

  void AutoToolbar() {
    static const std::vector<std::pair<const char*, ui::TToolButton* TAutoFrm::*>> buttons = {
        {"打开方案", &TAutoFrm::btn_Open}, {"保存方案", &TAutoFrm::btn_Save},
        {"启动", &TAutoFrm::btn_AutoRun},  {"暂停", &TAutoFrm::btn_AutoPause},
        {"停止", &TAutoFrm::btn_AutoStop}, {"急停", &TAutoFrm::btn_AutoHalt}};
    const auto& b = buttons[static_cast<std::size_t>(Pick(static_cast<int>(buttons.size())))];
    const std::string folder = Env("JQ_WALK_FOLDER");
    const bool file = b.second == &TAutoFrm::btn_Open || b.second == &TAutoFrm::btn_Save;
    std::string chosen;
    if (file && Chance(60)) {
      static const char* files[] = {"good.txt",     "bad.txt",   "missing.txt",
                                    "a_folder.txt", "saved.txt", "中文名.txt"};
      chosen = folder + "/" + files[Pick(6)];
      const std::string path = chosen;
      Ask([path] {
        ui::SetFileDialogHook([path](const ui::TFileDialogRequest&) -> std::optional<rtl::String> {
          return rtl::FromSysPath(path);
        });
        return true;
      });
    }
    Say(std::string("auto-run tool bar: ") + b.first + (chosen.empty() ? "" : " (" + chosen + ")"));
    auto member = b.second;
    d_.ClickOn([member] { return AutoFrm->*member; }, b.first, false);
    Modals();
    if (!chosen.empty())
      Ask([] {
        ui::SetFileDialogHook(nullptr);
        return true;
      });
  }

  void AutoControls() {
    const auto i = static_cast<std::size_t>(Pick(50));
    if (Chance(50)) {
      TypeInto(
          [i] {
            std::vector<ui::TControl*> found;
            Collect(AutoFrm, IsEdit, found);
            return found.empty() ? nullptr : found[i % found.size()];
          },
          "a field of 自动运行");
    } else {
      Say("click a button of 自动运行");
      d_.ClickOn(
          [i] {
            std::vector<ui::TControl*> found;
            Collect(AutoFrm, IsButton, found);
            return found.empty() ? nullptr : found[i % found.size()];
          },
          "", false);
    }
    Modals();
  }

  void PanelAction() {
    const int axis = Pick(std::max(1, d_.AxisCount()));
    const std::string name = "第" + std::to_string(axis + 1) + "轴 ";
    const int what = Pick(7);
    if (what == 0) {
      const int ms = 100 + Pick(1400);
      Say(name + "jog held " + std::to_string(ms) + " ms");
      const std::optional<Spot> s = Locate([axis] { return Panel(axis) ? Panel(axis)->btn_Neg : nullptr; });
      if (s && s->shown && d_.x.TopAt(s->window, s->x, s->y)) {
        d_.x.MoveTo(s->x, s->y);
        Sleep(20);
        d_.x.Button(true);
        Sleep(ms);
        d_.x.Button(false);
      }
    } else if (what == 1) {
      TypeInto([axis] { return Panel(axis) ? static_cast<ui::TControl*>(Panel(axis)->edt_Rel) : nullptr; },
               name + "distance");
    } else {
      static const std::vector<std::pair<const char*, ui::TControl* (*)(TAxisFrm*)>> buttons = {
          {"单步", [](TAxisFrm* P) -> ui::TControl* { return P->btn_Pos_Rel; }},
          {"回零", [](TAxisFrm* P) -> ui::TControl* { return P->btn_Pos_Abs; }},
          {"查找零位", [](TAxisFrm* P) -> ui::TControl* { return P->btn_Home; }},
          {"清零", [](TAxisFrm* P) -> ui::TControl* { return P->btn_Zero; }},
          {"方向", [](TAxisFrm* P) -> ui::TControl* { return P->pnl_Dir; }}};
      const auto& b = buttons[static_cast<std::size_t>(Pick(static_cast<int>(buttons.size())))];
      Say(name + b.first);
      auto get = b.second;
      d_.ClickOn([axis, get] { return Panel(axis) ? get(Panel(axis)) : nullptr; }, "", false);
    }
    Modals();
  }

  void OutputLamp() {
    const auto i = Pick(64);
    Say("output lamp " + std::to_string(i));
    d_.ClickOn(
        [i] {
          const int n = OutputFrm->box_Optic_Out->ControlCount();
          return n ? OutputFrm->box_Optic_Out->Controls(i % n) : nullptr;
        },
        "", false);
    Modals();
  }

  void WindowManager() {
    static const char* names[] = {"主窗口", "输入信号", "输出控制", "自动运行"};
    const int which = Pick(4);
    const unsigned long w = Ask([which] {
                              ui::TCustomForm* forms[] = {MainFrm, InputFrm, OutputFrm, AutoFrm};
                              return forms[which]->Showing() || forms[which]->WindowState() == ui::wsMinimized
                                         ? WindowOf(forms[which])
                                         : 0UL;
                            }).value_or(0);
    const int what = Pick(which == 0 ? 3 : 4);
    static const char* whats[] = {"minimise", "restore", "raise by its title", "close by its title bar"};
    Say(std::string(whats[what]) + " " + names[which] + (w ? "" : " (not open)"));
    if (!w) return;
    // Each waits for the window manager to have done it (a close the
    // program answers with a question opens a modal window instead).
    if (what == 0) {
      d_.x.Minimise(w);
      WaitFor([&] { return d_.x.Hidden(w); }, 3000);
    }
    if (what == 1) {
      d_.x.Activate(w);
      WaitFor([&] { return !d_.x.Hidden(w); }, 3000);
    }
    if (what == 2) {
      const desktopcheck::XRect r = d_.x.Frame(w);
      if (r.w > 0 && d_.x.TopAt(w, r.x + r.w / 2, r.y - 8)) d_.x.Click(r.x + r.w / 2, r.y - 8);
      d_.x.Settle(300, 3000);
    }
    if (what == 3) {
      d_.x.Close(w);
      WaitFor(
          [&] {
            const std::optional<ModalView> m = Modal();
            return !d_.x.Listed(w) || (m && m->open);
          },
          3000);
    }
    Modals();
  }

  // --- after every action

  static bool Alive() { return !ui::Application->Terminated() && MainFrm && MainFrm->Visible(); }

  bool Answers() {
    const std::optional<bool> alive = Ask([] { return Alive(); }, 5000);
    if (!alive) {
      Found("the program does not answer");
      return false;
    }
    if (!*alive) {
      Found("the program ended");
      return false;
    }
    return true;
  }

  void Invariants() {
    if (!Answers()) return;
    // A modal window the action left behind answers Escape.
    if (const std::optional<ModalView> v = Modal(); v && v->open) {
      Say("a modal window \"" + v->title + "\" is still open");
      if (v->escapes && !d_.Escapes(*v, 2000)) Found("\"" + v->title + "\" did not answer Escape within 2 s");
      ForceClose();
      d_.NoModal(3000);
    }
    // The main window on screen, as a user brings it back to reach 急停.
    if (Ask([] {
          return MainFrm->WindowState() == ui::wsMinimized || !MainFrm->Showing();
        }).value_or(false)) {
      d_.x.Activate(d_.MainWindow());
      WaitFor(
          [] {
            return Ask([] { return MainFrm->Showing() && MainFrm->WindowState() != ui::wsMinimized; })
                .value_or(false);
          },
          3000);
    }
    // It repaints.
    const long painted = Ask([this] { return paints_->load(); }).value_or(-1);
    Post([] { MainFrm->Widget()->update(); });
    if (!WaitFor([&] { return paints_->load() > painted; }, 2000))
      Found("the main window did not repaint within 2 s");
    const long changes = d_.x.Settle(1000, 5000);
    if (changes < 0) Found("the stacking did not settle within 5 s");
    std::string below;
    // The window manager may still be answering the program's raises.
    if (!WaitFor([&] { return d_.SidesAbove(&below); }, 3000))
      Found("a side window " + below + " is below the main window; " + d_.StackingReport());
    // A connect the walk made with what it typed into the connection
    // dialog may have failed, which leaves the program without a link: the
    // user connects again.
    std::int32_t run = 0;
    if (JQ_Get_Axis_Status_Run(0, &run) != 0) {
      Say("not connected (the walk's own connect failed): connect again");
      if (Ask([] { return AutoFrm->Showing(); }).value_or(false)) d_.PutAutoRunAside();
      if (!d_.Connect()) Found("connecting again failed");
    }
    // 急停: the auto-run window's while its script runs (the main one
    // halts the axes, not the runner), else the main window's.
    const bool running =
        Ask([] { return AutoFrm->Showing() && AutoFrm->btn_AutoStop->Enabled(); }).value_or(false);
    std::string where;
    bool halted = false;
    d_.ForgetRequests();
    if (running && d_.ClickOn([] { return AutoFrm->btn_AutoHalt; }, "", false)) {
      where = "auto-run";
      halted = WaitFor([this] { return d_.Requested(kHaltAll); }, 3000);
    } else {
      halted = d_.EmergencyStop(where);
    }
    if (!halted)
      Found("急停 (" + where + ") did not reach the controller");
    else if (!d_.AllStopped(3000))
      Found("an axis still moves after 急停 (" + where + ")");
  }

  void Run(int Seconds) {
    // The main window's paints, counted on the window thread.
    paints_ = std::make_shared<std::atomic<long>>(0);
    auto paints = paints_;
    Ask([paints] {
      struct Counter : QObject {
        std::shared_ptr<std::atomic<long>> n;
        bool eventFilter(QObject*, QEvent* E) override {
          if (E->type() == QEvent::Paint) ++*n;
          return false;
        }
      };
      auto* c = new Counter;
      c->n = paints;
      c->setParent(MainFrm->Widget());
      for (QWidget* w : MainFrm->Widget()->findChildren<QWidget*>()) w->installEventFilter(c);
      MainFrm->Widget()->installEventFilter(c);
      return true;
    });
    const std::string folder = Env("JQ_WALK_FOLDER");
    std::filesystem::create_directories(folder + "/a_folder.txt");
    std::ofstream(folder + "/good.txt", std::ios::binary) << "0,第1轴,Rel,5,100,1\r\n1,第2轴,Abs,-3,0,2\r\n";
    std::ofstream(folder + "/bad.txt", std::ios::binary) << "0,第1轴,Rel,1,0,1\r\nnot a step\r\n";
    std::ofstream(folder + "/中文名.txt", std::ios::binary) << "0,第1轴,Rel,99999999999,0,1\r\n";
    const long end = Now() + Seconds * 1000L;
    while (Now() < end) {
      ++action_no;
      const bool auto_open = Ask([] { return AutoFrm->Showing(); }).value_or(false);
      const bool out_open = Ask([] { return OutputFrm->Showing(); }).value_or(false);
      const int roll = Pick(100);
      if (roll < 22)
        MainToolbar();
      else if (roll < 36 && auto_open)
        AutoToolbar();
      else if (roll < 46 && auto_open)
        AutoControls();
      else if (roll < 70)
        PanelAction();
      else if (roll < 76 && out_open)
        OutputLamp();
      else if (roll < 92)
        WindowManager();
      else {
        const int ms = Pick(1500);
        Say("wait " + std::to_string(ms) + " ms");
        Sleep(ms);
      }
      Invariants();
      // One that stopped answering may yet come back; the walk ends when
      // it has not within a few seconds.
      if (!Answers() && !WaitFor([] { return Ask([] { return Alive(); }, 500).value_or(false); }, 3000))
        break;
    }
    std::printf("walk: %ld actions\n", action_no);
  }

 private:
  Driver& d_;
  std::mt19937 rng_;
  std::shared_ptr<std::atomic<long>> paints_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: desktop_walk_check modals | first_click | walk <seed> <seconds>\n");
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  const std::string mode = argv[1];
  const std::string folder = Env("JQ_WALK_FOLDER");
  std::filesystem::create_directories(folder + "/settings");
  Set_Settings_Folder(rtl::FromSysPath(folder + "/settings"));
  rtl::SetMainThread();
  ui::InitApplication(argc, argv);
  Start_Modules();
  Create_Forms();
  std::atomic<bool> done{false};
  std::thread driver([&] {
    {
      Driver d;
      // The main window shown and managed by the window manager.
      WaitFor(
          [&] {
            const unsigned long w = d.MainWindow();
            return w && d.x.Listed(w);
          },
          10000);
      if (!d.x.Ok()) {
        Check(false, "the display server's test extension");
      } else if (mode == "modals") {
        ModalsRun(d);
      } else if (mode == "first_click") {
        FirstClickRun(d);
      } else if (mode == "walk" && argc >= 4 && d.Connect()) {
        const auto seed = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
        std::printf("walk: seed %u, %s s\n", seed, argv[3]);
        Walk(d, seed).Run(std::atoi(argv[3]));
      } else {
        Check(false, "unknown mode " + mode);
      }
    }
    done = true;
    Post([] { ui::Application->Terminate(); });
  });
  ui::Application->Run();
  driver.join();
  ui::Application->DestroyForms();
  Stop_Modules();
  ui::DoneApplication();
  std::printf("%s: %d failed\n", mode.c_str(), failures.load());
  return failures == 0 ? 0 : 1;
}
