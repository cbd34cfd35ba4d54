#include "platform/ui/core/application.h"

#include "platform/ui/core/actions.h"
#include "platform/ui/core/blocked_clicks.h"
#include "platform/ui/core/blocked_keys.h"
#include "platform/ui/core/blocking_modal.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QWidget>
#include <algorithm>
#include <list>

#include "platform/ui/core/dialogs.h"
#include "platform/ui/core/guard.h"
#include "platform/ui/widgets/hint_window.h"
#include "platform/ui/core/keys.h"
#include "platform/ui/core/qt_bridge.h"
#include "platform/ui/core/timers.h"

namespace ui {

TApplication* Application = nullptr;
TScreen* Screen = nullptr;

namespace {

QApplication* g_ownedQApp = nullptr;
int g_fakeArgc = 1;
char g_fakeArg0[] = "jq";
char* g_fakeArgv[] = {g_fakeArg0, nullptr};

// --- posted messages and the input queue --------------------------------------
//
// One queue holds the messages the program posts and the keys the window
// system delivers. Keys and posted messages go out as the other platform
// hands them over: every posted message before the next input, the input in
// the order typed. Qt hands a batch of window-system events on before any
// event posted meanwhile, so a character whose handling posted on (a grid
// opening its editor with the typed character) came after the arrow key
// typed behind it, and landed in the next record.

struct Posted {
  std::uint64_t token;
  const TWinControl* control;  // null for input
  TMessage msg;
  // Input: the key event as the window system gave it, and its window.
  std::shared_ptr<QEvent> input;
  QPointer<QWindow> window;
};
std::list<Posted> g_posted;
std::uint64_t g_nextToken = 1;
// Input events being handed on from the queue (the same event then travels
// from the window down to its widgets).
std::vector<const QEvent*> g_delivering;
// Input a control's handler hands on to another window (a composition going
// on in the editor a grid opened) is part of the input being handled.
int g_forwardingInput = 0;

constexpr QEvent::Type kPostedEvent = static_cast<QEvent::Type>(QEvent::User + 0x3A1);

class PostedEvent : public QEvent {
 public:
  explicit PostedEvent(std::uint64_t t) : QEvent(kPostedEvent), token(t) {}
  std::uint64_t token;
};

bool IsInput(const Posted& p) { return p.input != nullptr; }

void Deliver(std::list<Posted>::iterator It) {
  Posted p = std::move(*It);
  g_posted.erase(It);
  if (!IsInput(p)) {
    auto* control = const_cast<TWinControl*>(p.control);
    Guarded([&] { control->CallWindowProc(p.msg); });
    return;
  }
  // Keys go to the window that has the keyboard now (a dialog opened by an
  // earlier key takes the keys typed behind it), as the window system does;
  // to the modal window over it while the window manager has not yet given
  // that the keyboard.
  QWindow* to = QGuiApplication::focusWindow();
  if (!to) to = p.window;
  if (!to) return;
  if (QWindow* modal = detail::BlockingModal(to)) to = modal;
  g_delivering.push_back(p.input.get());
  Guarded([&] { QCoreApplication::sendEvent(to, p.input.get()); });
  g_delivering.pop_back();
}

// Hands on what waits: every posted message first, then the input up to
// InputLimit one by one, each after the messages its predecessor posted.
// A message that posts itself again waits for the next round.
void DeliverWaiting(std::uint64_t InputLimit) {
  for (;;) {
    const std::uint64_t bound = g_nextToken;
    for (;;) {
      auto it = std::find_if(g_posted.begin(), g_posted.end(),
                             [&](const Posted& p) { return !IsInput(p) && p.token < bound; });
      if (it == g_posted.end()) break;
      Deliver(it);
    }
    auto in = std::find_if(g_posted.begin(), g_posted.end(),
                           [&](const Posted& p) { return IsInput(p) && p.token <= InputLimit; });
    if (in == g_posted.end()) return;
    Deliver(in);
  }
}

class Poster : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() != kPostedEvent) return QObject::event(e);
    auto token = static_cast<PostedEvent*>(e)->token;
    auto it =
        std::find_if(g_posted.begin(), g_posted.end(), [&](const Posted& p) { return p.token == token; });
    if (it == g_posted.end()) return true;  // taken out of the queue meanwhile
    if (IsInput(*it))
      DeliverWaiting(token);
    else
      Deliver(it);
    return true;
  }
};
Poster* g_poster = nullptr;

std::uint64_t Enqueue(Posted P) {
  if (!g_poster) g_poster = new Poster();
  P.token = g_nextToken++;
  g_posted.push_back(std::move(P));
  QCoreApplication::postEvent(g_poster, new PostedEvent(g_posted.back().token));
  return g_posted.back().token;
}

bool IsKey(const QEvent* e) { return e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease; }

// Keys from the window system join the queue at their window; other input
// (clicks, the wheel, input-method text, keys handed straight to a widget)
// is handled at once, after everything that waits.
class InputOrder : public QObject {
 public:
  bool eventFilter(QObject* Object, QEvent* E) override {
    const bool key = IsKey(E);
    bool other = false;
    switch (E->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
        other = E->spontaneous();
        break;
      case QEvent::InputMethod:
        // Not the composition a control hands on to its own editor.
        other = g_forwardingInput == 0;
        break;
      default:
        break;
    }
    if (!key && !other) return false;
    if (std::find(g_delivering.begin(), g_delivering.end(), E) != g_delivering.end()) return false;
    // A key at a window comes from the window system (or stands for it);
    // keys code sends a widget are its own business.
    if (key && Object->isWindowType()) {
      Posted p{};
      p.input.reset(E->clone());
      p.window = static_cast<QWindow*>(Object);
      auto* ke = static_cast<QKeyEvent*>(E);
      p.msg.Msg = E->type() == QEvent::KeyPress ? WM_KEYDOWN : WM_KEYUP;
      p.msg.WParam = VirtualKeyFromQt(ke->key(), ke->modifiers() & Qt::KeypadModifier);
      Enqueue(std::move(p));
      E->accept();
      return true;
    }
    if (key && !E->spontaneous()) return false;
    if (g_posted.empty()) return false;
    QPointer<QObject> receiver = Object;
    DeliverWaiting(g_nextToken);
    // The receiver went with what was waiting: the input is dropped.
    return !receiver;
  }
};

}  // namespace

namespace detail {
ForwardingInput::ForwardingInput() { ++g_forwardingInput; }
ForwardingInput::~ForwardingInput() { --g_forwardingInput; }

void ForgetPostedMessages(const TWinControl* Control) {
  g_posted.remove_if([&](const Posted& p) { return !IsInput(p) && p.control == Control; });
}

void KeepInputInOrder() {
  static InputOrder* filter = nullptr;
  if (filter || !qApp) return;
  filter = new InputOrder();
  qApp->installEventFilter(filter);
}
}  // namespace detail

namespace detail {
std::uint64_t PostMarkedMessage(TWinControl* Control, std::uint32_t Msg, WPARAM WParam, LPARAM LParam) {
  if (!Control || Control->IsDestroying()) return 0;
  Posted p{};
  p.control = Control;
  p.msg = TMessage{Msg, WParam, LParam, 0};
  return Enqueue(std::move(p));
}

bool TakeMarkedMessage(std::uint64_t Mark) {
  auto it = std::find_if(g_posted.begin(), g_posted.end(), [&](const Posted& p) { return p.token == Mark; });
  if (Mark == 0 || it == g_posted.end()) return false;
  g_posted.erase(it);
  return true;
}
}  // namespace detail

bool PostMessage(TWinControl* Control, std::uint32_t Msg, WPARAM WParam, LPARAM LParam) {
  return detail::PostMarkedMessage(Control, Msg, WParam, LParam) != 0;
}

bool QueueMainThreadCall(std::function<void()> Call) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  return QMetaObject::invokeMethod(
      app, [call = std::move(Call)] { Guarded(call); }, Qt::QueuedConnection);
}

namespace {

// The control a waiting key is for: the one with the keyboard now.
const TWinControl* KeyboardControl() { return FindControl(QApplication::focusWidget()); }

// The first queued message for the control (null: any) within the range.
std::list<Posted>::iterator FindPosted(const TWinControl* Control, std::uint32_t MsgFirst,
                                       std::uint32_t MsgLast) {
  const TWinControl* keyboard = nullptr;
  bool keyboardKnown = false;
  return std::find_if(g_posted.begin(), g_posted.end(), [&](const Posted& p) {
    if (p.msg.Msg < MsgFirst || p.msg.Msg > MsgLast) return false;
    if (!Control) return true;
    if (!IsInput(p)) return p.control == Control;
    if (!keyboardKnown) {
      keyboard = KeyboardControl();
      keyboardKnown = true;
    }
    return keyboard == Control;
  });
}

TWinControl* PostedFor(const Posted& P) {
  return const_cast<TWinControl*>(IsInput(P) ? KeyboardControl() : P.control);
}

}  // namespace

bool IsMessageQueued(const TWinControl* Control, std::uint32_t MsgFirst, std::uint32_t MsgLast) {
  return Control && FindPosted(Control, MsgFirst, MsgLast) != g_posted.end();
}

bool PeekQueuedMessage(const TWinControl* Control, std::uint32_t MsgFirst, std::uint32_t MsgLast,
                       TMessage* Found) {
  if (!Control) return false;
  auto it = FindPosted(Control, MsgFirst, MsgLast);
  if (it == g_posted.end()) return false;
  if (Found) *Found = it->msg;
  return true;
}

bool RemoveQueuedMessage(const TWinControl* Control, std::uint32_t MsgFirst, std::uint32_t MsgLast,
                         TMessage* Removed) {
  if (!Control) return false;
  auto it = FindPosted(Control, MsgFirst, MsgLast);
  if (it == g_posted.end()) return false;
  if (Removed) *Removed = it->msg;
  g_posted.erase(it);
  return true;
}

bool PeekMessage(TMsg& Msg, const TWinControl* Wnd, std::uint32_t MsgFilterMin, std::uint32_t MsgFilterMax,
                 unsigned RemoveMsg) {
  if (MsgFilterMin == 0 && MsgFilterMax == 0) MsgFilterMax = 0xFFFFFFFF;
  auto it = FindPosted(Wnd, MsgFilterMin, MsgFilterMax);
  if (it == g_posted.end()) return false;
  Msg.hwnd = PostedFor(*it);
  Msg.message = it->msg.Msg;
  Msg.wParam = it->msg.WParam;
  Msg.lParam = it->msg.LParam;
  if (RemoveMsg & PM_REMOVE) g_posted.erase(it);
  return true;
}

// --- exception guard ------------------------------------------------------------

void HandleCurrentException() noexcept {
  try {
    throw;
  } catch (const rtl::EAbort&) {
    // Silent by design.
  } catch (const std::exception& e) {
    try {
      if (Application) Application->HandleException(nullptr);
    } catch (...) {
      // The handler itself failed: nothing more can be reported safely.
    }
    (void)e;
  } catch (...) {
    try {
      if (Application) Application->ShowException(rtl::Exception(u"Unknown exception"));
    } catch (...) {
    }
  }
}

namespace {

// Moving from one tool tip on to the next control brings its tip this soon.
constexpr int kHintShortPause = 50;

// The platform's own tool tip stays until the application hides it.
constexpr int kPlatformTipShowMs = 24 * 60 * 60 * 1000;

// Qt lets its tool tip fade out on a timer of its own; it goes at once here,
// as the application's own tips do.
void HidePlatformTip() {
  QToolTip::hideText();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->inherits("QTipLabel")) w->hide();
}

// Whether C is Control or a window-less child of it (painted on Control's
// window, so the mouse leaves both at once).
bool OnWindowOf(const TControl* C, const TControl* Control) {
  return C && Control && (C == Control || (C->Parent() == Control && !dynamic_cast<const TWinControl*>(C)));
}

}  // namespace

// --- TApplication -------------------------------------------------------------------

const TClassInfo& TApplication::StaticClassInfo() {
  static const TClassInfo info = TClassBuilder<TApplication>("TApplication", &TComponent::StaticClassInfo())
                                     .Str("Title", &TApplication::Title, &TApplication::SetTitle)
                                     .Build();
  return info;
}

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() {
  DestroyForms();
  StopHintTimer(hintShowTimer_);
  StopHintTimer(hintHideTimer_);
  if (platformTipShown_) HidePlatformTip();
}

String TApplication::ExeName() const { return qt::S(QCoreApplication::applicationFilePath()); }

void TApplication::DestroyForms() {
  // Newest first: later forms may still use earlier ones while they go.
  DestroyComponents();
  mainForm_ = nullptr;
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == mainForm_) mainForm_ = nullptr;
  if (Operation == opRemove && (AComponent == hintWindow_ || AComponent == ownHintWindow_)) {
    if (AComponent == hintWindow_)
      hintWindow_ = nullptr;
    else
      ownHintWindow_ = nullptr;
    hintControl_ = nullptr;
  }
}

void TApplication::FormDestroyed(TCustomForm* Form) {
  if (Form == mainForm_) mainForm_ = nullptr;
}

void TApplication::Run() {
  if (mainForm_ && !terminated_) Guarded([this] { mainForm_->Show(); });
  while (!terminated_) {
    QEventLoop loop;
    runLoop_ = &loop;
    loop.exec();
    runLoop_ = nullptr;
  }
}

void TApplication::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void TApplication::HandleMessage(int TimeoutMs) {
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, TimeoutMs);
}

void TApplication::Terminate() {
  terminated_ = true;
  for (QEventLoop* l : modalStack_) l->exit(0);
  for (QEventLoop* l : watchStack_) l->exit(0);
  if (runLoop_) runLoop_->exit(0);
}

void TApplication::EnterModal(QEventLoop* Loop) {
  CancelMouseCapture();
  modalStack_.push_back(Loop);
  Fire(this, OnModalBegin, this);
}

void TApplication::LeaveModal(QEventLoop* Loop) {
  modalStack_.erase(std::remove(modalStack_.begin(), modalStack_.end(), Loop), modalStack_.end());
  Fire(this, OnModalEnd, this);
}

int TApplication::MessageBox(const String& Text, const String& Caption, unsigned Flags) {
  return RunMessageBox(TMessageBoxRequest{Text, Caption, Flags, 0});
}

void TApplication::ShowException(const std::exception& E) {
  String msg;
  if (auto* re = dynamic_cast<const rtl::Exception*>(&E))
    msg = re->Message();
  else
    msg = rtl::Utf8ToString(E.what());
  // The message ends with a full stop, as the system's error boxes show it.
  if (!msg.empty() && msg.back() > u'.') msg += u'.';
  String caption = title_.empty() ? qt::S(QCoreApplication::applicationName()) : title_;
  MessageBox(msg, caption, MB_OK | MB_ICONSTOP);
}

void TApplication::HandleException(TObject* Sender) {
  try {
    throw;
  } catch (const rtl::EAbort&) {
  } catch (const std::exception& e) {
    if (OnException)
      Fire(this, OnException, Sender, e);
    else
      ShowException(e);
  }
}

void InitApplication(int& argc, char** argv) {
  if (!QCoreApplication::instance()) {
    if (argc <= 0 || !argv)
      g_ownedQApp = new QApplication(g_fakeArgc, g_fakeArgv);
    else
      g_ownedQApp = new QApplication(argc, argv);
  }
  // Qt's own dialogs and buttons (file dialogs, context menus) speak the
  // program's language, Chinese; without the translation files they stay English.
  if (!qApp->property("jq_translated").toBool()) {
    qApp->setProperty("jq_translated", true);
    auto* translator = new QTranslator(qApp);
    if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
      QCoreApplication::installTranslator(translator);
  }
  detail::KeepInputInOrder();
  // After the input order, so that it sees keys before they are queued.
  detail::DropClicksMadeWhileBlocked();
  detail::HandBlockedKeysToTheModalWindow();
  if (!Application) Application = new TApplication();
  if (!Screen) Screen = new TScreen(nullptr);
}

void DoneApplication() {
  delete Application;
  Application = nullptr;
  delete Screen;
  Screen = nullptr;
}

// --- TScreen ---------------------------------------------------------------------------

const TClassInfo& TScreen::StaticClassInfo() {
  static const TClassInfo info = TClassBuilder<TScreen>("TScreen", &TComponent::StaticClassInfo()).Build();
  return info;
}

TCursor TScreen::Cursors(TCursor Index) const {
  auto it = cursors_.find(Index);
  return it == cursors_.end() ? Index : it->second;
}

void TScreen::SetCursors(TCursor Index, TCursor Value) { cursors_[Index] = Value; }

int TScreen::Width() const { return PrimaryRect().Width(); }
int TScreen::Height() const { return PrimaryRect().Height(); }

TRect TScreen::PrimaryRect() const {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? qt::S(s->geometry()) : Rect(0, 0, 1024, 768);
}

// Every monitor together: what lies beyond the primary screen is desktop too.
TRect TScreen::DesktopRect() const {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? qt::S(s->virtualGeometry()) : Rect(0, 0, 1024, 768);
}

TRect TScreen::WorkAreaRect() const {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? qt::S(s->availableGeometry()) : Rect(0, 0, 1024, 768);
}

void TScreen::SetCursor(TCursor Value) {
  if (Value == cursor_) return;
  if (cursor_ != crDefault) QGuiApplication::restoreOverrideCursor();
  cursor_ = Value;
  if (Value == crHourGlass)
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  else if (Value != crDefault)
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
}

TPoint TScreen::CursorPos() const { return qt::S(QCursor::pos()); }

TFont* TScreen::HintFont() const {
  if (!hintFont_) {
    hintFont_ = std::make_unique<TFont>();
    const QFont f = QToolTip::font();
    hintFont_->SetName(qt::S(f.family()));
    if (f.pointSize() > 0) hintFont_->SetSize(f.pointSize());
    TFontStyles style;
    if (f.bold()) style = style + fsBold;
    if (f.italic()) style = style + fsItalic;
    hintFont_->SetStyle(style);
  }
  return hintFont_.get();
}

void TApplication::SetHint(const String& Value) {
  if (Value == hint_) return;
  hint_ = Value;
  if (OnHint) {
    Fire(this, OnHint, this);
    return;
  }
  THintAction action(nullptr);
  action.SetHint(Value);
  action.Execute();
}

// --- tool tips ----------------------------------------------------------------------

void TApplication::SetShowHint(bool Value) {
  if (Value == showHint_) return;
  showHint_ = Value;
  if (!Value) {
    HideShownHint();
    hintTrack_ = nullptr;
    hintState_ = THintState::Idle;
    hintActive_ = false;
    THintWindow* old = hintWindow_;
    THintWindow* own = ownHintWindow_;
    hintWindow_ = nullptr;
    ownHintWindow_ = nullptr;
    hintControl_ = nullptr;
    Free(old);
    Free(own);
  } else if (HintWindowClass) {
    hintWindow_ = HintWindowClass(this);
    if (hintWindow_ && hintWindow_->Owner() != this) hintWindow_->FreeNotification(this);
  }
}

void TApplication::SetHintColor(TColor Value) {
  hintColor_ = Value;
  if (hintWindow_) hintWindow_->SetColor(Value);
  if (ownHintWindow_) ownHintWindow_->SetColor(Value);
}

TApplication::THintOutcome TApplication::ShowHintOf(TControl* Control, TPoint ScreenPos, THintInfo& info) {
  const String hint = Control ? GetControlHint(Control) : String();
  info.HintControl = Control;
  info.HintColor = hintColor_;
  info.HintStr = hint.substr(0, hint.find(u'|'));
  // Below the cursor's image, as the platform's tool tips sit.
  info.HintPos = Point(ScreenPos.X, ScreenPos.Y + 20);
  info.HintMaxWidth = Screen ? Screen->Width() : 1024;
  info.HideTimeout = HintHidePause;
  info.ReshowTimeout = 0;
  const String plainText = info.HintStr;
  const TPoint plainPos = info.HintPos;
  // The control's tip handlers may free it: then there is no tip.
  const TLifeMark alive = Control ? Control->LifeMark() : TLifeMark{};
  const bool refused = Control && Control->ShowHint() &&
                       Control->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) != 0;
  if (Control && !*alive) {
    HideHintWindows();
    return THintOutcome::Nothing;
  }
  if (refused || !Control || !Control->ShowHint() || info.HintStr.empty()) {
    HideHintWindows();
    return refused ? THintOutcome::Refused : THintOutcome::Nothing;
  }
  THintWindow* window = hintWindow_;
  if (info.HintWindowClass || !window) {
    // The platform's own tool tip shows the control's hint text where the
    // cursor is, in the platform's colour; anything else needs a window of ours.
    if (!info.HintWindowClass && info.HintStr == plainText && info.HintPos == plainPos && !info.HintData &&
        info.HintColor == clInfoBk)
      return THintOutcome::Platform;
    HideHintWindows();
    THintWindow* old = ownHintWindow_;
    ownHintWindow_ = nullptr;
    Free(old);
    window = info.HintWindowClass ? info.HintWindowClass(this) : new THintWindow(this);
    if (!window) return THintOutcome::Nothing;
    if (window->Owner() != this) window->FreeNotification(this);
    ownHintWindow_ = window;
  } else if (ownHintWindow_) {
    ownHintWindow_->ReleaseHandle();
  }
  if (platformTipShown_) {
    platformTipShown_ = false;
    HidePlatformTip();
  }
  TRect r = window->CalcHintRect(std::max(1, info.HintMaxWidth), info.HintStr, info.HintData);
  r = Bounds(info.HintPos.X, info.HintPos.Y, r.Width(), r.Height());
  hintControl_ = Control;
  window->SetColor(info.HintColor);
  window->ActivateHintData(r, info.HintStr, info.HintData);
  EnterShown(Control, info);
  return THintOutcome::Window;
}

bool TApplication::ActivateControlHint(TControl* Control, TPoint ScreenPos) {
  if (!showHint_) return true;
  THintInfo info;
  switch (ShowHintOf(Control, ScreenPos, info)) {
    case THintOutcome::Platform:
      return false;
    // Nothing to show: the platform may still look further (the parent's tip).
    case THintOutcome::Nothing:
      return hintWindow_ != nullptr;
    default:
      return true;
  }
}

void TApplication::EnterShown(TControl* Control, const THintInfo& Info) {
  StopHintTimer(hintShowTimer_);
  StopHintTimer(hintHideTimer_);
  hintTrack_ = Control;
  hintState_ = THintState::Shown;
  hintActive_ = true;
  hintArea_ = Info.CursorRect.IsEmpty() ? Control->ClientRect() : Info.CursorRect;
  if (Info.HideTimeout > 0) StartHintTimer(hintHideTimer_, Info.HideTimeout, &TApplication::ExpireHint);
  // The control wants to be asked again while its tip shows (a tip that changes).
  if (Info.ReshowTimeout > 0)
    StartHintTimer(hintShowTimer_, Info.ReshowTimeout, &TApplication::ShowTrackedHint);
}

void TApplication::HintMouseMoved(TWinControl* Control, TPoint ClientPos) {
  // A tip laid over its cell takes the mouse: it stays, as the mouse is
  // still over what the tip shows.
  if (!Control || dynamic_cast<THintWindow*>(Control)) return;
  const TPoint screen = Control->ClientToScreen(ClientPos);
  hintMousePos_ = screen;
  // A window-less child has its own hint; controls without ShowHint leave
  // the tip to their parents.
  TControl* c = Control->ControlAtPos(ClientPos, true);
  if (!c) c = Control;
  while (c && !c->ShowHint()) c = c->Parent();
  if (!showHint_ || !c) {
    CancelHint();
    hintTrack_ = nullptr;
    hintState_ = THintState::Idle;
    return;
  }
  const TPoint at = c->ScreenToClient(screen);
  if ((hintState_ == THintState::Shown || hintState_ == THintState::Expired) && c == hintTrack_ &&
      hintArea_.Contains(at))
    return;
  if (hintState_ == THintState::Shown) HideShownHint();
  if (hintState_ == THintState::Expired) hintActive_ = false;
  ArmHint(c);
}

void TApplication::ArmHint(TControl* Control) {
  StopHintTimer(hintShowTimer_);
  hintTrack_ = Control;
  hintState_ = THintState::Waiting;
  int pause = hintActive_ ? kHintShortPause : HintPause;
  Control->Perform(CM_HINTSHOWPAUSE, hintActive_ ? 1 : 0, reinterpret_cast<LPARAM>(&pause));
  if (hintTrack_ != Control || hintState_ != THintState::Waiting) return;  // gone meanwhile
  if (pause <= 0)
    ShowTrackedHint();
  else
    StartHintTimer(hintShowTimer_, pause, &TApplication::ShowTrackedHint);
}

void TApplication::ShowTrackedHint() {
  StopHintTimer(hintShowTimer_);
  TControl* c = hintTrack_;
  if (!c || !showHint_) return;
  THintInfo info;
  const THintOutcome outcome = ShowHintOf(c, hintMousePos_, info);
  if (hintTrack_ != c) return;  // freed while it was asked
  if (outcome == THintOutcome::Platform) {
    if (hintState_ == THintState::Shown) HideShownHint();
    QWidget* widget = nullptr;
    if (auto* w = dynamic_cast<TWinControl*>(c))
      widget = w->Widget();
    else if (c->Parent())
      widget = c->Parent()->ClientWidget();
    QToolTip::showText(QPoint(hintMousePos_.X, hintMousePos_.Y), qt::Q(info.HintStr), widget, QRect(),
                       kPlatformTipShowMs);
    platformTipShown_ = true;
    EnterShown(c, info);
  } else if (outcome != THintOutcome::Window) {
    // Nothing to show here; the next move asks again.
    if (hintState_ == THintState::Shown) HideShownHint();
    hintState_ = THintState::Idle;
  }
}

void TApplication::HideHintWindows() {
  if (hintControl_) {
    hintControl_ = nullptr;
    if (hintWindow_) hintWindow_->ReleaseHandle();
    if (ownHintWindow_) ownHintWindow_->ReleaseHandle();
  }
  if (platformTipShown_) {
    platformTipShown_ = false;
    HidePlatformTip();
  }
}

void TApplication::HideShownHint() {
  StopHintTimer(hintShowTimer_);
  StopHintTimer(hintHideTimer_);
  HideHintWindows();
  if (hintState_ == THintState::Shown) hintState_ = THintState::Idle;
}

void TApplication::ExpireHint() {
  HideShownHint();
  // The tip had its time: it comes back only once the mouse has left it.
  hintState_ = hintTrack_ ? THintState::Expired : THintState::Idle;
  hintActive_ = false;
}

void TApplication::CancelHint() {
  StopHintTimer(hintShowTimer_);
  if (hintState_ == THintState::Shown) {
    ExpireHint();
  } else if (hintState_ == THintState::Waiting) {
    hintState_ = THintState::Idle;
  }
  hintActive_ = false;
}

void TApplication::CancelControlHint(TControl* Control) {
  if (!Control) return;
  // The tip showing over the mouse took it from the control: nothing left.
  for (THintWindow* w : {hintWindow_, ownHintWindow_})
    if (hintControl_ && w && w->IsHintShown() && w->BoundsRect().Contains(hintMousePos_)) return;
  if (OnWindowOf(hintControl_, Control)) {
    hintControl_ = nullptr;
    if (hintWindow_) hintWindow_->ReleaseHandle();
    if (ownHintWindow_) ownHintWindow_->ReleaseHandle();
  }
  if (OnWindowOf(hintTrack_, Control)) {
    // The tip goes; one on the next control still follows after the short pause.
    if (hintState_ == THintState::Shown) HideShownHint();
    StopHintTimer(hintShowTimer_);
    StopHintTimer(hintHideTimer_);
    hintTrack_ = nullptr;
    hintState_ = THintState::Idle;
  }
  // Out of the window altogether: the next tip waits its full pause.
  if (!Control->Parent()) hintActive_ = false;
}

void TApplication::ControlDestroyed(TControl* Control) {
  if (!Control || (Control != hintControl_ && Control != hintTrack_)) return;
  HideShownHint();
  StopHintTimer(hintShowTimer_);
  hintControl_ = nullptr;
  hintTrack_ = nullptr;
  hintState_ = THintState::Idle;
}

void TApplication::StopHintTimer(std::uint64_t& Id) {
  if (Id) timers::Stop(Id);
  Id = 0;
}

void TApplication::StartHintTimer(std::uint64_t& Id, int Ms, void (TApplication::*Fire)()) {
  StopHintTimer(Id);
  std::uint64_t* slot = &Id;
  Id = timers::Start(static_cast<unsigned>(Ms), [this, slot, Fire] {
    // One shot: each timer is started anew when it is needed again.
    StopHintTimer(*slot);
    (this->*Fire)();
  });
}

// --- watch loops -----------------------------------------------------------------------

namespace {

class InputWatcher : public QObject {
 public:
  explicit InputWatcher(const std::function<bool(TWatchedInput, TPoint)>& ends, QEventLoop* loop)
      : ends_(ends), loop_(loop) {}
  bool eventFilter(QObject* obj, QEvent* e) override {
    if (done_ || !obj->isWidgetType()) return false;
    TWatchedInput kind;
    TPoint at{};
    switch (e->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        kind = wiKey;
        break;
      case QEvent::WindowActivate:
      case QEvent::WindowDeactivate:
      case QEvent::ApplicationStateChange:
        kind = wiActivation;
        break;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
        kind = wiMouseButton;
        at = qt::S(static_cast<QMouseEvent*>(e)->globalPosition().toPoint());
        break;
      case QEvent::Wheel:
        kind = wiWheel;
        at = qt::S(static_cast<QWheelEvent*>(e)->globalPosition().toPoint());
        break;
      case QEvent::NonClientAreaMouseMove:
        kind = wiNonClientMove;
        at = qt::S(static_cast<QMouseEvent*>(e)->globalPosition().toPoint());
        break;
      case QEvent::MouseMove:
        kind = wiMouseMove;
        at = qt::S(static_cast<QMouseEvent*>(e)->globalPosition().toPoint());
        break;
      default:
        return false;
    }
    bool end = true;
    Guarded([&] { end = ends_(kind, at); });
    if (end) {
      // The input goes on to its window as if the loop had not seen it.
      done_ = true;
      loop_->exit(0);
    }
    return false;
  }

 private:
  const std::function<bool(TWatchedInput, TPoint)>& ends_;
  QEventLoop* loop_;
  bool done_ = false;
};

}  // namespace

void TApplication::RunInputWatchLoop(const std::function<bool(TWatchedInput, TPoint)>& Ends, int TimeoutMs) {
  if (terminated_) return;
  QEventLoop loop;
  InputWatcher watcher(Ends, &loop);
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, &loop, [&loop] { loop.exit(0); });
  limit.start(std::max(1, TimeoutMs));
  qApp->installEventFilter(&watcher);
  watchStack_.push_back(&loop);
  loop.exec();
  watchStack_.erase(std::remove(watchStack_.begin(), watchStack_.end(), &loop), watchStack_.end());
  qApp->removeEventFilter(&watcher);
}

void TApplication::EndInputWatchLoop() {
  if (!watchStack_.empty()) watchStack_.back()->exit(0);
}

TCustomForm* TScreen::ActiveForm() const {
  QWidget* w = QApplication::activeWindow();
  return w ? dynamic_cast<TCustomForm*>(FindControl(w)) : nullptr;
}

int CursorHeightBelowHotSpot() {
  QCursor cursor;
  if (const QCursor* shown = QGuiApplication::overrideCursor())
    cursor = *shown;
  else if (QWidget* under = QApplication::widgetAt(QCursor::pos()))
    cursor = under->cursor();
  // Only cursors made from an image carry one; a mask marks the visible
  // pixels of a two-colour cursor, alpha those of a coloured one.
  QImage visible;
  bool fromMask = false;
  if (!cursor.pixmap().isNull()) {
    visible = cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  } else if (!cursor.mask().isNull()) {
    visible = cursor.mask().toImage().convertToFormat(QImage::Format_RGB32);
    fromMask = true;
  }
  if (!visible.isNull()) {
    const int hotY = std::clamp(cursor.hotSpot().y(), 0, visible.height());
    for (int y = visible.height() - 1; y >= hotY; --y)
      for (int x = 0; x < visible.width(); ++x) {
        const QRgb px = visible.pixel(x, y);
        if (fromMask ? qGray(px) < 128 : qAlpha(px) > 0) return y - hotY + 1;
      }
    return 0;
  }
  // X servers and Wayland compositors size their cursors by this.
  bool ok = false;
  const int size = qEnvironmentVariableIntValue("XCURSOR_SIZE", &ok);
  return ok && size > 0 && size <= 512 ? size : 32;
}

}  // namespace ui
