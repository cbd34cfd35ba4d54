// The whole program under a real display server and a window manager,
// driven by synthesised mouse and key input (delivered to the windows the way
// the display server's input is), beside jqsim-cli started by
// scripts/with_simulator. Every action is checked against the requests the
// simulator logged for it; a picture of every window is saved.
//
//   desktop_end_to_end_check <tcp|pty|usb> first <picture folder> <state file>
//       connects over the link, jogs, homes, halts, watches the input lamps,
//       switches an output, changes the parameters of axis 1 with the
//       calculator, loads a script in the auto-run window, runs, pauses,
//       resumes and stops it, and closes the program; what it entered goes
//       into the state file.
//   desktop_end_to_end_check <tcp|pty|usb> plain <picture folder> <state file>
//       started and closed without opening anything: the remembered inputs
//       of the calculator stay as the first run left them, byte for byte.
//   desktop_end_to_end_check <tcp|pty|usb> again <picture folder> <state file>
//       the program started once more: the connection dialog, the
//       parameters and the calculator show what the first run left, and the
//       link connects again.
//
// Needs JQSIM_LOG (the simulator's request log), JQSIM_TCP_PORT and
// JQSIM_SERIAL_PORT (set by scripts/with_simulator), JQ_E2E_SCRIPT (a saved
// script file) and JQ_E2E_SETTINGS (the folder of the settings files, which
// both runs share).
#include <QApplication>
#include <QFontMetrics>
#include <QPointer>
#include <QMessageBox>
#include <QAbstractButton>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <qguiapplication_platform.h>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/auto_form.h"
#include "desktop/axis_form.h"
#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/column_title_ex.h"
#include "desktop/board_port_form.h"
#include "desktop/calc_form.h"
#include "desktop/config_form.h"
#include "desktop/input_form.h"
#include "desktop/main_form.h"
#include "desktop/output_form.h"
#include "desktop/program.h"
#include "desktop/settings_file.h"
#include "components/extended/ext_ip_address.h"
#include "include/JQ_API.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/thread.h"
#include "platform/ui/ui.h"
#include "tests/desktop/request_log.h"

namespace {

using namespace desktop;

std::string Env(const char* Name) {
  const char* v = std::getenv(Name);
  return v ? v : "";
}

std::string Utf8(const rtl::String& S) { return rtl::StringToUtf8(S); }

int failures = 0;

void Check(bool Ok, const std::string& What) {
  std::printf("%s: %s\n", Ok ? "ok" : "FAILED", What.c_str());
  if (!Ok) ++failures;
}

// Lets the program run for a while: timers fire, links answer, windows paint.
void Wait(int Ms) {
  QEventLoop loop;
  QTimer::singleShot(Ms, &loop, &QEventLoop::quit);
  loop.exec();
}

bool WaitFor(const std::function<bool()>& Ready, int Ms) {
  for (int waited = 0; !Ready(); waited += 50) {
    if (waited >= Ms) return false;
    Wait(50);
  }
  return true;
}

// --- synthesised input, through the window that holds the control

// A windowed control is its own widget; a graphic one (a tool button) is
// painted on its parent's.
QWidget* HostOf(ui::TControl* C) {
  if (auto* w = dynamic_cast<ui::TWinControl*>(C)) return w->Widget();
  return C->Parent()->Widget();
}

QWindow* WindowOf(ui::TControl* C) { return HostOf(C)->window()->windowHandle(); }

// Where a user aims: the middle of a button or an edit, the mark of a radio
// button or a check box (their frames can reach under their neighbours).
QPoint CentreOf(ui::TControl* C) {
  QWidget* host = HostOf(C);
  QPoint at = host->rect().center();
  if (dynamic_cast<ui::TRadioButton*>(C) || dynamic_cast<ui::TCheckBox*>(C))
    at.setX(8);
  else if (!dynamic_cast<ui::TWinControl*>(C))
    at = QPoint(C->Left() + C->Width() / 2, C->Top() + C->Height() / 2);
  return host->mapTo(host->window(), at);
}

// The window system stamps keys and clicks from one clock. QTest stamps keys
// with the time since the program started and clicks from a count of its
// own, which falls behind on a busy machine: a click then looks older than
// keys typed before it, like one the window manager held while a modal
// window was open, and the program drops it. The clicks' clock is kept
// ahead of the keys' (started before the application, it runs ahead).
QElapsedTimer& Started() {
  static QElapsedTimer started = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return started;
}

void ClicksInStep() {
  const auto now = static_cast<int>(Started().elapsed());
  if (QTest::lastMouseTimestamp < now) QTest::lastMouseTimestamp = now;
}

void Click(ui::TControl* C) {
  ClicksInStep();
  QTest::mouseMove(WindowOf(C), CentreOf(C));
  QTest::mouseClick(WindowOf(C), Qt::LeftButton, {}, CentreOf(C));
}

void Key(ui::TControl* C, Qt::Key K, Qt::KeyboardModifiers M = {}) { QTest::keyClick(WindowOf(C), K, M); }

// Clicks into the edit, selects its text and types the new text over it.
void TypeInto(ui::TControl* C, const std::string& Text) {
  Click(C);
  if (QApplication::activePopupWidget()) {
    // A drop-down list opened: the typed text picks the item, Enter takes it.
    QWidget* list = QApplication::focusWidget();
    for (char ch : Text) QTest::keyClick(list, ch);
    QTest::keyClick(list, Qt::Key_Return);
    WaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 2000);
    return;
  }
  Key(C, Qt::Key_Home);
  Key(C, Qt::Key_End, Qt::ShiftModifier);
  for (char ch : Text) QTest::keyClick(WindowOf(C), ch);
}

// Runs Action once a modal window's loop has started (the click that opens
// it only returns when it closes).
void WhenModal(const std::function<void()>& Action) { QTimer::singleShot(400, Action); }

// --- pictures

std::string pictures;

// The window as the screen shows it, frame of the window manager included.
void Picture(ui::TControl* Form, const std::string& Name) {
  QWidget* w = HostOf(Form)->window();
  const QRect frame = w->frameGeometry();
  QScreen* screen = w->screen();
  QPixmap shot =
      screen ? screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()) : QPixmap();
  const std::string path = pictures + "/" + Name + ".png";
  Check(!shot.isNull() && shot.save(QString::fromStdString(path)), "picture " + path);
}

// --- the window manager's view: stacking and owners (xprop)

std::string Run(const std::string& Command) {
  std::string out;
  if (FILE* p = popen(Command.c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
  }
  return out;
}

unsigned long WindowId(QWidget* W) { return static_cast<unsigned long>(W->window()->winId()); }
unsigned long WindowId(ui::TControl* C) { return WindowId(HostOf(C)); }

// The client windows from bottom to top, as the window manager stacks them.
std::vector<unsigned long> Stacking() {
  std::vector<unsigned long> out;
  const std::string text = Run("xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null");
  for (std::size_t at = text.find("0x"); at != std::string::npos; at = text.find("0x", at + 2))
    out.push_back(std::stoul(text.substr(at), nullptr, 16));
  return out;
}

// Whether Upper is stacked above Lower.
bool Above(unsigned long Upper, unsigned long Lower) {
  const std::vector<unsigned long> s = Stacking();
  const auto u = std::find(s.begin(), s.end(), Upper), l = std::find(s.begin(), s.end(), Lower);
  return u != s.end() && l != s.end() && u > l;
}

// The window a window is transient for (0: none).
unsigned long TransientFor(unsigned long Id) {
  char command[96];
  std::snprintf(command, sizeof command, "xprop -id 0x%lx WM_TRANSIENT_FOR 2>/dev/null", Id);
  const std::string text = Run(command);
  const std::size_t at = text.find("0x");
  return at == std::string::npos ? 0 : std::stoul(text.substr(at), nullptr, 16);
}

// Whether the window manager keeps the window minimised (iconified).
bool Hidden(unsigned long Id) {
  char command[96];
  std::snprintf(command, sizeof command, "xprop -id 0x%lx _NET_WM_STATE 2>/dev/null", Id);
  return Run(command).find("_NET_WM_STATE_HIDDEN") != std::string::npos;
}

// Whether the window manager lists the window (a hidden one is withdrawn).
bool Listed(unsigned long Id) {
  const std::vector<unsigned long> s = Stacking();
  return std::find(s.begin(), s.end(), Id) != s.end();
}

// A left click through the display server (its test extension), so that
// the window manager sees it as a user's click: it raises the window, and
// activates it when it is not active yet. Returns once the click has reached
// the program, and so after the window manager acted on it.
bool RealClick(ui::TControl* C) {
  using Motion = int (*)(Display*, int, int, int, unsigned long);
  using Button = int (*)(Display*, unsigned, int, unsigned long);
  using Flush = int (*)(Display*);
  static void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
  static void* x11 = dlopen("libX11.so.6", RTLD_NOW);
  auto* x = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  Display* d = x ? x->display() : nullptr;
  if (!xtst || !x11 || !d) return false;
  auto motion = reinterpret_cast<Motion>(dlsym(xtst, "XTestFakeMotionEvent"));
  auto button = reinterpret_cast<Button>(dlsym(xtst, "XTestFakeButtonEvent"));
  auto flush = reinterpret_cast<Flush>(dlsym(x11, "XFlush"));
  if (!motion || !button || !flush) return false;
  QWidget* window = HostOf(C)->window();
  struct Seen : QObject {
    bool released = false;
    bool eventFilter(QObject*, QEvent* E) override {
      if (E->type() == QEvent::MouseButtonRelease) released = true;
      return false;
    }
  } seen;
  qApp->installEventFilter(&seen);
  const QPoint at = window->mapToGlobal(CentreOf(C));
  motion(d, -1, at.x(), at.y(), 0);
  button(d, 1, 1, 0);
  button(d, 1, 0, 0);
  flush(d);
  const bool reached = WaitFor([&] { return seen.released; }, 5000);
  qApp->removeEventFilter(&seen);
  return reached;
}

// Minimised from its title bar (the request the window manager's button
// answers), a side window goes alone; Again shows it once more.
void MinimisesAlone(ui::TCustomForm* Form, const std::string& What, const std::function<void()>& Again) {
  const unsigned long side = WindowId(Form), main = WindowId(MainFrm);
  HostOf(Form)->window()->showMinimized();
  Check(WaitFor([&] { return Hidden(side); }, 5000), What + ": minimised");
  Wait(300);
  Check(!Hidden(main) && MainFrm->Showing(), What + ": the main window stays on screen");
  Again();
  Check(WaitFor([&] { return !Hidden(side) && Form->WindowState() != ui::wsMinimized; }, 5000),
        What + ": its command shows it again");
}

// Answers the message boxes that open, one after another, while a command
// runs: each is seen by Inspect once it is mapped and has the keyboard (or a
// generous while has passed), then its button Answer is pressed (Escape
// without one).
class BoxAnswerer {
 public:
  BoxAnswerer(std::function<void(QMessageBox*)> Inspect, QString Answer = QStringLiteral("确定"))
      : inspect_(std::move(Inspect)), answer_(std::move(Answer)) {
    QObject::connect(&poll_, &QTimer::timeout, [this] { Look(); });
    poll_.start(50);
  }
  int Seen() const { return seen_; }

 private:
  void Look() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box || !box->isVisible() || box == last_) continue;
      const bool ready = box->isActiveWindow() && TransientFor(WindowId(box)) != 0;
      if (!ready && ++waits_ < 100) return;
      waits_ = 0;
      last_ = box;
      ++seen_;
      inspect_(box);
      if (answer_.isEmpty()) {  // Escape, as a user cancels
        QTest::keyClick(box, Qt::Key_Escape);
        return;
      }
      for (QAbstractButton* b : box->buttons())
        if (b->text() == answer_) {
          b->click();
          return;
        }
      box->buttons().value(0)->click();
      return;
    }
  }
  std::function<void(QMessageBox*)> inspect_;
  QString answer_;
  QTimer poll_;
  QPointer<QMessageBox> last_;
  int seen_ = 0;
  int waits_ = 0;
};

// --- the simulator's request log

using desktopcheck::Codes;
using desktopcheck::Has;
using desktopcheck::Request;
using desktopcheck::RequestLog;

// Waits until the log holds Code (with Index), then checks it.
void Expect(RequestLog& Log, std::vector<Request>& Seen, const std::string& What, int Code,
            std::optional<int> Index = std::nullopt, std::optional<int> Value = std::nullopt) {
  WaitFor(
      [&] {
        for (const Request& r : Log.Since()) Seen.push_back(r);
        return Has(Seen, Code, Index, Value);
      },
      3000);
  Check(Has(Seen, Code, Index, Value), What + " (requests: " + Codes(Seen) + ")");
}

// --- what the first run leaves for the second

std::map<std::string, std::string> ReadState(const std::string& Path) {
  std::map<std::string, std::string> out;
  std::ifstream in(Path);
  std::string line;
  while (std::getline(in, line))
    if (const auto eq = line.find('='); eq != std::string::npos)
      out[line.substr(0, eq)] = line.substr(eq + 1);
  return out;
}

void WriteState(const std::string& Path, const std::map<std::string, std::string>& State) {
  std::ofstream out(Path);
  for (const auto& [k, v] : State) out << k << '=' << v << '\n';
}

TAxisFrm* FirstAxisPanel() { return dynamic_cast<TAxisFrm*>(MainFrm->box_Axis->FindComponent(u"Axis0")); }

// Opens the connection dialog and fills it in for the link; Inspect sees the
// dialog as it opened (remembered choices) first.
void Connect(const std::string& Link, const std::string& Suffix, const std::function<void()>& Inspect) {
  WhenModal([Link, Suffix, Inspect] {
    Inspect();
    Picture(BoardPortFrm, "connect_" + Link + Suffix);
    if (Link == "tcp") {
      Click(BoardPortFrm->rb_Net);
      // Four fields, each typed as a user would.
      const char* octets[] = {"127", "0", "0", "1"};
      for (int i = 0; i < 4; ++i) TypeInto(BoardPortFrm->IP_Address->Field(i), octets[i]);
      Check(Utf8(BoardPortFrm->IP_Address->Text()) == "127.0.0.1",
            "the address reads " + Utf8(BoardPortFrm->IP_Address->Text()));
      TypeInto(BoardPortFrm->edt_Port, Env("JQSIM_TCP_PORT"));
    } else if (Link == "pty") {
      Click(BoardPortFrm->rb_UART);
      TypeInto(BoardPortFrm->cbb_Port, Env("JQSIM_SERIAL_PORT"));
    } else {
      Click(BoardPortFrm->rb_USB);
    }
    Click(BoardPortFrm->btn_OK);
  });
  Click(MainFrm->btn_Scan);
}

void Connected(RequestLog& Log, const std::string& Link) {
  std::vector<Request> seen;
  for (int code = 0; code <= 9; ++code)
    Expect(Log, seen, Link + ": connecting asked for product information " + std::to_string(code), code);
  const std::string status = Utf8(MainFrm->msg_Main->Caption());
  Check(status.rfind("Model=", 0) == 0, Link + ": the status line names the controller: " + status);
  Check(FirstAxisPanel() != nullptr, Link + ": axis panels are shown");
}

std::string FileBytes(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<Request>& Since(RequestLog& Log, std::vector<Request>& Seen) {
  for (const Request& r : Log.Since()) Seen.push_back(r);
  return Seen;
}

int Count(const std::vector<Request>& Log, int Code) {
  return static_cast<int>(
      std::count_if(Log.begin(), Log.end(), [&](const Request& r) { return r.code == Code; }));
}

// Moves the visible column From to the place of To as a drop of its title
// does: the column, and with it its field.
void MoveColumn(grid::TDBGridEx* Grid, int From, int To) {
  const std::vector<grid::TColumnEx*> shown = Grid->VisibleColumns();
  shown.at(static_cast<std::size_t>(From))->SetIndex(shown.at(static_cast<std::size_t>(To))->Index());
  Wait(100);
}

// Every box a command of the auto-run window opens belongs to that window,
// also the one after another box; the window stays above the main window.
void AutoRunBoxes(const std::string& Link, const std::string& Script) {
  const unsigned long autoId = WindowId(AutoFrm), mainId = WindowId(MainFrm);
  std::vector<std::string> wrong;
  auto owned = [&](QMessageBox* Box) {
    const unsigned long owner = TransientFor(WindowId(Box));
    if (owner != autoId)
      wrong.push_back(Utf8(rtl::String(reinterpret_cast<const char16_t*>(Box->text().utf16()))));
  };
  auto stays_above = [&](const std::string& What) {
    Check(WaitFor([&] { return Above(autoId, mainId); }, 5000),
          What + ": the auto-run window stays above the main window");
  };
  // A folder with a file name's extension, which the save dialog keeps.
  const std::string folder = std::filesystem::path(Script).parent_path() / "folder.txt";
  std::filesystem::create_directories(folder);
  const std::string bad = folder + "/line2.txt";
  std::ofstream(bad, std::ios::binary) << "0,X,Rel,1,0,1\r\n0,X,rel,1,0,1\r\n";
  // A command that takes the file Path from its dialog and shows Boxes boxes.
  auto with_file = [&](bool Save, const std::string& Path, ui::TControl* Button, int Boxes,
                       const std::string& What) {
    ui::SetFileDialogHook([&](const ui::TFileDialogRequest& R) -> std::optional<rtl::String> {
      return R.Save == Save ? std::optional<rtl::String>(rtl::FromSysPath(Path)) : std::nullopt;
    });
    BoxAnswerer boxes(owned);
    Click(Button);
    WaitFor([&] { return boxes.Seen() >= Boxes; }, 10000);
    ui::SetFileDialogHook(nullptr);
    Check(boxes.Seen() == Boxes, What + ": shown");
    stays_above(What);
  };
  with_file(false, bad, AutoFrm->btn_Open, 2,
            "boxes: the question before loading (OK), then the warning about line 2");
  with_file(true, folder, AutoFrm->btn_Save, 1, "boxes: a failed save (a folder chosen)");
  {  // Escape cancels the delete question, and the grid's own confirmation,
     // which gets the keyboard.
    const int rows = AutoFrm->mem_Code.RecordCount();
    bool focused = true;
    BoxAnswerer boxes(
        [&](QMessageBox* Box) {
          owned(Box);
          focused = focused && QApplication::focusWidget() && Box->isAncestorOf(QApplication::focusWidget());
        },
        QString());
    Click(AutoFrm->btn_DelCode);
    WaitFor([&] { return boxes.Seen() >= 1; }, 10000);
    Click(AutoFrm->grid_Code);
    Key(AutoFrm->grid_Code, Qt::Key_Delete, Qt::ControlModifier);
    WaitFor([&] { return boxes.Seen() >= 2; }, 10000);
    Check(boxes.Seen() == 2, "boxes: both delete questions were shown");
    Check(focused, "boxes: the delete questions had the keyboard");
    Check(AutoFrm->mem_Code.RecordCount() == rows, "boxes: Escape deleted nothing");
    stays_above("after the delete questions");
  }
  {  // The first click after the questions is the user's, not the box's.
    const std::string after = std::filesystem::path(Script).parent_path() / ("after_boxes_" + Link + ".txt");
    ui::SetFileDialogHook([&](const ui::TFileDialogRequest& R) -> std::optional<rtl::String> {
      return R.Save ? std::optional<rtl::String>(rtl::FromSysPath(after)) : std::nullopt;
    });
    Click(AutoFrm->btn_Save);
    WaitFor([&] { return !FileBytes(after).empty(); }, 3000);
    ui::SetFileDialogHook(nullptr);
    Check(!FileBytes(after).empty(), "boxes: the first click after the delete questions reaches 保存方案");
  }
  std::string list;
  for (const std::string& w : wrong) list += " [" + w + "]";
  Check(wrong.empty(), "boxes: every box belonged to the auto-run window" + list);
  Picture(AutoFrm, "auto_run_after_boxes_" + Link);
}

// The position column shows the widest position whole, without a
// horizontal scroll bar.
void WidestPosition(const std::string& Link) {
  TAxisStatus row = AutoFrm->mem_Status.Current();
  AutoFrm->mem_Status.MoveTo(0);
  row = AutoFrm->mem_Status.Current();
  row.Pos = -12345.678901;
  AutoFrm->mem_Status.Update(row);
  grid::TDBGridEx* g = AutoFrm->grid_Status;
  Wait(200);
  const ui::TRect cell = g->CellBounds(g->DataColToGridCol(1), g->TopDataOffset());
  const QFontMetrics metrics(g->Widget()->font());
  ui::TCanvas* canvas = g->Canvas();
  canvas->Font()->Assign(g->VisibleColumns().at(1)->Font());
  const int text = canvas->TextWidth(u"-12345.678901");
  Check(cell.Right - cell.Left >= text + 4 && cell.Right <= g->ClientWidth(),
        "auto-run: -12345.678901 fits its cell (" + std::to_string(text) + " in " +
            std::to_string(cell.Right - cell.Left) + ")");
  Check(!g->ScrollBarVisible(ui::SB_HORZ), "auto-run: the position table has no horizontal scroll bar");
  Picture(AutoFrm, "auto_run_widest_position_" + Link);
}

bool Logged(const char* Text) {
  ui::TStrings* lines = AutoFrm->mmo_Log->Lines();
  for (int i = 0; i < lines->Count(); ++i)
    if (Utf8((*lines)[i]).find(Text) != std::string::npos) return true;
  return false;
}

// A long move started from the first axis panel while the auto-run window
// is open and idle.
void StartPanelMove(RequestLog& Log, std::vector<Request>& Seen) {
  TAxisFrm* axis = FirstAxisPanel();
  axis->edt_Rel->SetText(u"50");
  Log.Mark();
  Click(axis->btn_Pos_Rel);
  Expect(Log, Seen, "panel move: a relative target was sent", 115, 0);
  std::int32_t run = 0;
  Check(WaitFor([&] { return JQ_Get_Axis_Status_Run(0, &run) == 0 && run != 0; }, 3000),
        "panel move: axis 1 moves");
}

// The emergency stop of the auto-run window halts a move it did not start;
// closing the window stops one and says so.
void PanelMoveWithAutoRunOpen(const std::string& Link, RequestLog& Log) {
  {
    std::vector<Request> seen;
    StartPanelMove(Log, seen);
    Check(AutoFrm->btn_AutoHalt->Enabled(), Link + ": the auto-run emergency stop is enabled while idle");
    Click(AutoFrm->btn_AutoHalt);
    Expect(Log, seen, "auto-run emergency stop: every axis halted", 118);
  }
  {
    std::vector<Request> seen;
    StartPanelMove(Log, seen);
    AutoFrm->Close();
    Expect(Log, seen, "auto-run closed: home stop for axis 1", 126, 0);
    Expect(Log, seen, "auto-run closed: position stop for axis 1", 116, 0);
    const std::string status = Utf8(MainFrm->msg_Main->Caption());
    Check(status.find("第1轴") != std::string::npos && status.find("已停止") != std::string::npos,
          "auto-run closed: the status bar names the stopped axis: " + status);
    Check(Logged("已停止运动中的轴: 第1轴"), "auto-run closed: the log names the stopped axis");
    Click(MainFrm->btn_Auto);
  }
}

// The open dialog browsing /proc (where reading a file's first bytes can
// block for good) stays responsive and is cancelled.
void FileDialogInProc(const std::string& Link) {
  AutoFrm->dlgOpen_Auto->InitialDir = u"/proc";
  AutoFrm->dlgOpen_Auto->FileName.clear();
  bool seen = false, listed = false;
  QTimer poll;
  int waited = 0;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    waited += 100;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      if (!dialog || !dialog->isVisible()) continue;
      seen = true;
      auto* model = dialog->findChild<QFileSystemModel*>();
      const int rows = model ? model->rowCount(model->index(QStringLiteral("/proc"))) : 0;
      listed = listed || rows > 10;
      // The list has been read and drawn with its kinds; then cancelled.
      if ((listed && waited >= 2000) || waited >= 15000) {
        Picture(AutoFrm, "file_dialog_proc_" + Link);
        dialog->reject();
      }
    }
  });
  poll.start(100);
  BoxAnswerer question([](QMessageBox*) {});
  QElapsedTimer clock;
  clock.start();
  Click(AutoFrm->btn_Open);
  poll.stop();
  AutoFrm->dlgOpen_Auto->InitialDir.clear();
  Check(seen && listed, Link + ": the open dialog listed /proc (shown " + std::to_string(seen) + ")");
  Check(clock.elapsed() < 20000,
        Link + ": the open dialog in /proc answered and closed (" + std::to_string(clock.elapsed()) + " ms)");
}

// Steps nobody saved are not lost without a question when the program ends.
void UnsavedStepsAsked(const std::string& Link) {
  TAutoCode step;
  step.ID = 0;
  step.Axis = u"第1轴";
  step.Action = u"Rel";
  step.Param = 1;
  step.Delay = 0;
  step.Count = 1;
  AutoFrm->Add_Code(step);
  {
    std::string asked;
    BoxAnswerer boxes([&](QMessageBox* Box) { asked = Box->text().toStdString(); }, QStringLiteral("取消"));
    MainFrm->Close();
    WaitFor([&] { return boxes.Seen() >= 1; }, 5000);
    Check(boxes.Seen() == 1 && asked.find("尚未保存") != std::string::npos,
          Link + ": closing with unsaved steps asks first: " + asked);
    Check(MainFrm->Showing() && !ui::Application->Terminated(), Link + ": cancelled, the program stays");
  }
  const std::string saved =
      std::filesystem::path(Env("JQ_E2E_SCRIPT")).parent_path() / ("unsaved_" + Link + ".txt");
  ui::SetFileDialogHook([&](const ui::TFileDialogRequest& Request) -> std::optional<rtl::String> {
    return Request.Save ? std::optional<rtl::String>(rtl::FromSysPath(saved)) : std::nullopt;
  });
  AutoFrm->btn_SaveClick(nullptr);
  ui::SetFileDialogHook(nullptr);
  Check(!AutoFrm->Unsaved() && std::filesystem::exists(saved), Link + ": saved, nothing is left to ask");
}

void FirstRun(const std::string& Link, RequestLog& Log, std::map<std::string, std::string>& State) {
  Picture(MainFrm, "main_" + Link);
  Log.Mark();
  Connect(Link, "", [] {
    // A modal window minimised would leave the blocked main window with
    // nothing to answer: both come back at once.
    const unsigned long dialog = WindowId(BoardPortFrm), main = WindowId(MainFrm);
    HostOf(BoardPortFrm)->window()->showMinimized();
    Wait(500);
    Check(WaitFor([&] { return !Hidden(dialog) && !Hidden(main) && BoardPortFrm->Showing(); }, 5000),
          "port dialog: minimised, it and the main window come back");
  });
  Connected(Log, Link);
  TAxisFrm* axis = FirstAxisPanel();
  if (!axis) return;
  Picture(MainFrm, "main_connected_" + Link);

  {  // Jog: the axis moves while the button is held and stops on release.
    std::vector<Request> seen;
    Log.Mark();
    std::int32_t before = 0, after = 0;
    JQ_Get_Axis_Software_P_Now(0, &before);
    ClicksInStep();
    QTest::mousePress(WindowOf(axis->btn_Neg), Qt::LeftButton, {}, CentreOf(axis->btn_Neg));
    Wait(600);
    ClicksInStep();
    QTest::mouseRelease(WindowOf(axis->btn_Neg), Qt::LeftButton, {}, CentreOf(axis->btn_Neg));
    Expect(Log, seen, "jog: velocity mode", 106, 0);
    Expect(Log, seen, "jog: target speed", 109, 0);
    Expect(Log, seen, "jog: stopped on release", 110, 0);
    Wait(300);
    JQ_Get_Axis_Software_P_Now(0, &after);
    Check(after != before,
          "jog: the axis moved (" + std::to_string(before) + " -> " + std::to_string(after) + ")");
  }
  {  // Home, then halt everything.
    std::vector<Request> seen;
    Log.Mark();
    Click(axis->btn_Home);
    Expect(Log, seen, "home: home-switch mode", 124, 0);
    Expect(Log, seen, "home: homing speed", 125, 0);
    Click(MainFrm->btn_HaltAll);
    Expect(Log, seen, "halt: every axis halted", 118);
  }
  {  // Input lamps are polled while their window shows.
    std::vector<Request> seen;
    Log.Mark();
    Click(MainFrm->btn_Input);
    Check(InputFrm->Visible(), "the input window opened");
    Expect(Log, seen, "inputs: the lamps are read", 401);
    Picture(InputFrm, "input_" + Link);
    InputFrm->Close();
  }
  {  // An output lamp switches its channel on.
    std::vector<Request> seen;
    Click(MainFrm->btn_Output);
    Check(OutputFrm->Visible(), "the output window opened");
    ui::TControl* lamp =
        OutputFrm->box_Optic_Out->ControlCount() > 0 ? OutputFrm->box_Optic_Out->Controls(0) : nullptr;
    Check(lamp != nullptr, "output lamps are shown");
    if (lamp) {
      Log.Mark();
      Click(lamp);
      Expect(Log, seen, "outputs: channel 0 switched on", 451, 0, 1);
      Expect(Log, seen, "outputs: channel 0 read back", 453, 0);
    }
    Picture(OutputFrm, "output_" + Link);
    // With both windows open, the main window clicked through the window
    // manager, which raises it: both stay above it at the first click,
    // which activates it, and at the next ones, when it is active already.
    Click(MainFrm->btn_Input);
    // The input window asks the window manager for the focus; the click on
    // the main window comes after the window manager has answered.
    WaitFor([] { return InputFrm->Active(); }, 5000);
    const unsigned long main = WindowId(MainFrm), in = WindowId(InputFrm), out = WindowId(OutputFrm);
    const auto bothAbove = [&] { return Above(in, main) && Above(out, main); };
    Check(RealClick(MainFrm->status_Main) && WaitFor([] { return MainFrm->Active(); }, 5000),
          "i/o windows: a click through the display server activates the main window");
    Check(WaitFor(bothAbove, 5000), "i/o windows: both stay above the main window when it is clicked");
    for (ui::TControl* target :
         {static_cast<ui::TControl*>(MainFrm->status_Main), static_cast<ui::TControl*>(MainFrm->box_Axis)}) {
      Check(
          RealClick(target) && WaitFor(bothAbove, 5000),
          "i/o windows: both stay above the active main window clicked again (" + Utf8(target->Name()) + ")");
    }
    // Not transient for it: the window manager would minimise the main
    // window with either.
    Check(TransientFor(in) != main && TransientFor(out) != main,
          "i/o windows: neither is transient for the main window");
    // The window manager places a window in its own time.
    Check(WaitFor(
              [] {
                return HostOf(InputFrm)->window()->frameGeometry().topLeft() !=
                       HostOf(OutputFrm)->window()->frameGeometry().topLeft();
              },
              5000),
          "i/o windows: the two windows do not open on top of each other");
    Picture(MainFrm, "main_with_io_windows_" + Link);
    // Shown again from the tool bar with a click the window manager sees,
    // a minimised side window leaves the other above the main window.
    MinimisesAlone(InputFrm, "input window", [] { RealClick(MainFrm->btn_Input); });
    Check(WaitFor(bothAbove, 5000),
          "i/o windows: the input window shown again, both are above the main window");
    MinimisesAlone(OutputFrm, "output window", [] { RealClick(MainFrm->btn_Output); });
    Check(WaitFor(bothAbove, 5000),
          "i/o windows: the output window shown again, both are above the main window");
    // Minimised, the main window takes both with it; restored, it brings them back above it.
    HostOf(MainFrm)->window()->showMinimized();
    Check(WaitFor([&] { return Hidden(main) && !Listed(in) && !Listed(out); }, 5000),
          "i/o windows: they go with the minimised main window");
    Check(InputFrm->Visible() && OutputFrm->Visible(), "i/o windows: still open for the program");
    HostOf(MainFrm)->window()->showMaximized();
    Check(WaitFor([&] { return !Hidden(main) && Listed(in) && Listed(out) && bothAbove(); }, 5000),
          "i/o windows: they come back above the restored main window");
    InputFrm->Close();
    OutputFrm->Close();
  }
  {  // Parameters of axis 1, the step factors from the calculator.
    std::vector<Request> seen;
    Log.Mark();
    WhenModal([&Link, &State] {
      Picture(ConfigFrm, "parameters_" + Link);
      TypeInto(ConfigFrm->edt_Acc, "123");
      WhenModal([&Link, &State] {
        Picture(CalcFrm, "calculator_" + Link);
        TypeInto(CalcFrm->edt_Line_Pitch, "5");
        TypeInto(CalcFrm->edt_Line_Ratio, "2");
        State["calc_pitch"] = "5";
        Click(CalcFrm->btn_OK);
      });
      Click(ConfigFrm->btn_Calc);
      State["physics"] = Utf8(ConfigFrm->edt_Physics->Text());
      State["open_steps"] = Utf8(ConfigFrm->edt_OpenSteps->Text());
      State["acc"] = Utf8(ConfigFrm->edt_Acc->Text());
      Click(ConfigFrm->btn_OK);
    });
    Click(MainFrm->btn_Setup);
    Check(State["acc"] == "123", "parameters: the acceleration was typed (" + State["acc"] + ")");
    Check(State["physics"] == "5",
          "parameters: the calculator gave the physical unit (" + State["physics"] + ")");
    Expect(Log, seen, "parameters: the axis limits were sent again", 131, 0);
  }
  {  // The auto-run window: a saved script loaded, run, paused, resumed, stopped.
    Click(MainFrm->btn_Auto);
    Check(AutoFrm->Visible(), "the auto-run window opened");
    const std::string script = Env("JQ_E2E_SCRIPT");
    ui::SetFileDialogHook([&](const ui::TFileDialogRequest& Request) -> std::optional<rtl::String> {
      return Request.Save ? std::nullopt : std::optional<rtl::String>(rtl::FromSysPath(script));
    });
    Click(AutoFrm->btn_Open);
    ui::SetFileDialogHook(nullptr);
    Check(AutoFrm->mem_Code.RecordCount() == 3, "auto-run: the script's three steps were loaded");
    {  // Columns dragged to other places change nothing saved or run.
      MoveColumn(AutoFrm->grid_Code, 4, 3);
      MoveColumn(AutoFrm->grid_Code, 2, 1);
      std::string titles;
      for (grid::TColumnEx* c : AutoFrm->grid_Code->VisibleColumns())
        titles += Utf8(c->Title()->Caption()) + " ";
      Check(titles == "轴名称 参数 动作 循环次数 延时(ms) ", "auto-run: two columns moved (" + titles + ")");
      Picture(AutoFrm, "auto_run_columns_moved_" + Link);
      const std::string saved = std::filesystem::path(script).parent_path() / ("saved_" + Link + ".txt");
      ui::SetFileDialogHook([&](const ui::TFileDialogRequest& Request) -> std::optional<rtl::String> {
        return Request.Save ? std::optional<rtl::String>(rtl::FromSysPath(saved)) : std::nullopt;
      });
      Click(AutoFrm->btn_Save);
      ui::SetFileDialogHook(nullptr);
      Check(FileBytes(saved) == FileBytes(script),
            "auto-run: the script saved with moved columns is the file loaded");
    }
    auto logged = [](const char* Text) {
      ui::TStrings* lines = AutoFrm->mmo_Log->Lines();
      for (int i = 0; i < lines->Count(); ++i)
        if (Utf8((*lines)[i]).find(Text) != std::string::npos) return true;
      return false;
    };
    std::vector<Request> seen;
    Log.Mark();
    Click(AutoFrm->btn_AutoRun);
    Check(WaitFor([&] { return logged("开始相对定位"); }, 5000), "auto-run: the first move started");
    Expect(Log, seen, "auto-run: a relative move was sent", 115);
    Click(AutoFrm->btn_AutoPause);
    Check(logged("暂停") && !AutoFrm->btn_AutoPause->Enabled(), "auto-run: paused");
    Picture(AutoFrm, "auto_run_paused_" + Link);
    Click(AutoFrm->btn_AutoRun);
    Check(logged("恢复运行"), "auto-run: resumed");
    Wait(300);
    Click(AutoFrm->btn_AutoStop);
    Check(logged("停止") && !AutoFrm->btn_AutoStop->Enabled(), "auto-run: stopped");
    Check(Has(Since(Log, seen), 115, 0) && Count(seen, 115) >= 1,
          "auto-run: the moved columns ran the first step");
    Picture(AutoFrm, "auto_run_" + Link);
    PanelMoveWithAutoRunOpen(Link, Log);
    MinimisesAlone(AutoFrm, "auto-run window", [] { Click(MainFrm->btn_Auto); });
    FileDialogInProc(Link);
    AutoRunBoxes(Link, script);
    WidestPosition(Link);
    AutoFrm->Close();
  }
  UnsavedStepsAsked(Link);
  State["link"] = Link;
  State["port"] = Env("JQSIM_TCP_PORT");
  State["serial"] = Env("JQSIM_SERIAL_PORT");
}

void AgainRun(const std::string& Link, RequestLog& Log, const std::map<std::string, std::string>& State) {
  auto state = [&State](const char* Key) {
    const auto it = State.find(Key);
    return it == State.end() ? std::string() : it->second;
  };
  Picture(MainFrm, "main_again_" + Link);
  Log.Mark();
  Connect(Link, "_again", [&] {
    ui::TRadioButton* chosen = Link == "tcp"   ? BoardPortFrm->rb_Net
                               : Link == "pty" ? BoardPortFrm->rb_UART
                                               : BoardPortFrm->rb_USB;
    Check(chosen->Checked(), "again: the dialog remembers the link");
    if (Link == "tcp") {
      Check(Utf8(BoardPortFrm->IP_Address->Text()) == "127.0.0.1", "again: the dialog remembers the address");
      Check(std::to_string(BoardPortFrm->Port_Value()) == state("port"),
            "again: the dialog remembers the port " + state("port"));
    }
    // The pty is made anew with the simulator: its old name is offered again only when reused.
    if (Link == "pty" && state("serial") == Env("JQSIM_SERIAL_PORT"))
      Check(Utf8(BoardPortFrm->cbb_Port->Text()) == state("serial"),
            "again: the dialog remembers the serial port");
  });
  Connected(Log, Link);
  WhenModal([&] {
    Check(Utf8(ConfigFrm->edt_Acc->Text()) == state("acc"), "again: the acceleration is kept");
    Check(Utf8(ConfigFrm->edt_Physics->Text()) == state("physics"), "again: the physical unit is kept");
    Check(Utf8(ConfigFrm->edt_OpenSteps->Text()) == state("open_steps"),
          "again: the open-loop steps are kept");
    WhenModal([&] {
      Check(Utf8(CalcFrm->edt_Line_Pitch->Text()) == state("calc_pitch"),
            "again: the calculator remembers the pitch");
      Click(CalcFrm->btn_Cancel);
    });
    Click(ConfigFrm->btn_Calc);
    Click(ConfigFrm->btn_OK);
  });
  Click(MainFrm->btn_Setup);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(
        stderr,
        "usage: desktop_end_to_end_check <tcp|pty|usb> <first|plain|again> <picture folder> <state file>\n");
    return 2;
  }
  Started();
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  const std::string link = argv[1], phase = argv[2], state_file = argv[4];
  pictures = argv[3];
  std::map<std::string, std::string> state = ReadState(state_file);
  RequestLog log(Env("JQSIM_LOG"), link);

  Set_Settings_Folder(rtl::FromSysPath(Env("JQ_E2E_SETTINGS")));
  const std::string remembered = rtl::StringToUtf8(Remembered_State_File_Name());
  const std::string remembered_before = FileBytes(remembered);
  rtl::SetMainThread();
  ui::InitApplication(argc, argv);
  Start_Modules();
  // One unreadable serial-port entry: one warning naming it once, and the
  // other ports still listed.
  const bool bad_port = phase == "first" && link == "tcp";
  std::vector<std::string> port_warnings;
  std::optional<BoxAnswerer> port_boxes;
  if (bad_port) {
    rtl::RegistryTestAddSerialPort(u"broken", u"/dev/" + rtl::String(300, u'x'));
    port_boxes.emplace([&](QMessageBox* Box) { port_warnings.push_back(Box->text().toStdString()); });
  }
  Create_Forms();
  if (bad_port) {
    port_boxes.reset();
    rtl::RegistryTestClearSerialPorts();
    Check(port_warnings.size() == 1, "bad port entry: one warning at start");
    const std::string text = port_warnings.empty() ? std::string() : port_warnings[0];
    const std::size_t at = text.find("broken");
    Check(at != std::string::npos && text.find("broken", at + 1) == std::string::npos,
          "bad port entry: the warning names it once: " + text);
    ui::TStrings* ports = BoardPortFrm->cbb_Port->Items();
    std::string listed;
    for (int i = 0; i < ports->Count(); ++i) listed += Utf8((*ports)[i]) + " ";
    const std::string pty = Env("JQSIM_SERIAL_PORT");
    Check(ports->Count() > 0 && (pty.empty() || ports->IndexOf(rtl::FromSysPath(pty)) >= 0) &&
              listed.find("xxxx") == std::string::npos,
          "bad port entry: the other ports are listed: " + listed);
  }
  // A run that hangs (a message box nobody expected, a link that does not
  // answer) leaves a picture of the screen and the windows it showed.
  QTimer* watchdog = new QTimer;
  watchdog->setSingleShot(true);
  QObject::connect(watchdog, &QTimer::timeout, [&] {
    std::printf("FAILED: %s %s run stuck; windows shown:\n", link.c_str(), phase.c_str());
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) std::printf("  %s\n", w->windowTitle().toUtf8().constData());
    if (QScreen* screen = QGuiApplication::primaryScreen())
      screen->grabWindow(0).save(QString::fromStdString(pictures + "/stuck_" + link + "_" + phase + ".png"));
    std::_Exit(1);
  });
  watchdog->start(75000);
  QTimer::singleShot(500, [&] {
    if (phase == "first") {
      FirstRun(link, log, state);
      WriteState(state_file, state);
    } else if (phase == "plain") {
      // Started and closed without opening the calculator (or the connection dialog).
      Picture(MainFrm, "main_plain_" + link);
    } else {
      AgainRun(link, log, state);
    }
    MainFrm->Close();
  });
  ui::Application->Run();
  ui::Application->DestroyForms();
  Stop_Modules();
  ui::DoneApplication();
  if (phase == "plain")
    Check(!remembered_before.empty() && FileBytes(remembered) == remembered_before,
          "plain: a run without the calculator keeps the remembered inputs byte for byte");
  std::printf("%s %s: %d failed\n", link.c_str(), phase.c_str(), failures);
  return failures == 0 ? 0 : 1;
}
