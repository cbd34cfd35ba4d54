#include "platform/ui/core/controls.h"

#include "platform/ui/core/drag_drop.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QPointer>
#include <QScreen>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <optional>

#include "platform/ui/core/actions.h"
#include "platform/ui/core/application.h"
#include "platform/ui/widgets/forms.h"
#include "platform/ui/core/guard.h"
#include "platform/ui/core/host.h"
#include "platform/ui/core/keys.h"
#include "platform/ui/widgets/menus.h"
#include "platform/ui/core/popup_window.h"
#include "platform/ui/core/qt_bridge.h"
#include "platform/ui/core/size_constraints.h"
#include "platform/ui/core/timers.h"
#include "platform/classes/scoped_change.h"
#include "platform/runtime/rtl_string.h"

namespace ui {
namespace detail {
void ForgetPostedMessages(const TWinControl* Control);
}
namespace {

using qt::Q;

// The message being handled for a Qt event, so DefaultHandler can run Qt's
// own handling of that event.
struct EventContext {
  TMessage* msg;
  const std::function<bool(QEvent*)>* base;
  QEvent* event;
  bool called = false;
  bool result = false;
};
std::vector<EventContext*> g_contexts;

struct ContextScope {
  explicit ContextScope(EventContext* c) { g_contexts.push_back(c); }
  ~ContextScope() { g_contexts.pop_back(); }
};

TControl* g_capture = nullptr;

WPARAM MouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
  WPARAM k = 0;
  if (buttons & Qt::LeftButton) k |= MK_LBUTTON;
  if (buttons & Qt::RightButton) k |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) k |= MK_MBUTTON;
  if (mods & Qt::ShiftModifier) k |= MK_SHIFT;
  if (mods & Qt::ControlModifier) k |= MK_CONTROL;
  return k;
}

TShiftState ShiftFromKeys(WPARAM k) {
  TShiftState s;
  if (k & MK_SHIFT) s.Include(ssShift);
  if (k & MK_CONTROL) s.Include(ssCtrl);
  if (k & MK_LBUTTON) s.Include(ssLeft);
  if (k & MK_RBUTTON) s.Include(ssRight);
  if (k & MK_MBUTTON) s.Include(ssMiddle);
  if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
  return s;
}

bool IsButtonDown(std::uint32_t m) {
  return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN || m == WM_LBUTTONDBLCLK ||
         m == WM_RBUTTONDBLCLK || m == WM_MBUTTONDBLCLK;
}
bool IsButtonUp(std::uint32_t m) { return m == WM_LBUTTONUP || m == WM_RBUTTONUP || m == WM_MBUTTONUP; }
bool IsMouseMessage(std::uint32_t m) { return m >= WM_MOUSEMOVE && m <= WM_MBUTTONDBLCLK; }

TMouseButton ButtonOf(std::uint32_t m) {
  switch (m) {
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
      return mbRight;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
      return mbMiddle;
    default:
      return mbLeft;
  }
}

// The window system answers a right-button release with a context-menu
// message at the mouse's screen position.
void SendContextMenu(TControl* Control, const TMessage& Release) {
  const TPoint at = Control->ClientToScreen({XPos(Release.LParam), YPos(Release.LParam)});
  Control->Perform(WM_CONTEXTMENU, 0, MakeLParam(at.X, at.Y));
}

// Pops the control's own menu up for a context-menu message; false when it
// has none to pop up there, and the message goes on. The handlers of the
// menu may free the control, which Alive tells.
bool PopUpMenuAt(TControl* Control, TMessage& Message, const TLifeMark& Alive) {
  // Asked for with the keyboard, the menu shows at the control's top left.
  const bool fromKeys = IsKeyboardMenuPos(Message.LParam);
  const TPoint at =
      fromKeys ? Control->ClientToScreen({0, 0}) : TPoint{XPos(Message.LParam), YPos(Message.LParam)};
  if (!fromKeys && !Control->ClientRect().Contains(Control->ScreenToClient(at))) return false;
  if (!Control->PopupMenu() || !Control->PopupMenu()->AutoPopup()) return false;
  // Whatever the form's active control holds open (a dropped list) closes
  // before the menu shows.
  if (TCustomForm* form = GetParentForm(Control))
    if (TWinControl* active = form->ActiveControl()) active->Perform(CM_CANCELMODE, 0, 0);
  if (!*Alive) return true;
  TPopupMenu* menu = Control->PopupMenu();
  if (!menu || !menu->AutoPopup()) return false;
  menu->SetPopupComponent(Control);
  menu->Popup(at.X, at.Y);
  Message.Result = 1;
  return true;
}

Qt::CursorShape CursorShape(TCursor c) {
  if (Screen) c = Screen->Cursors(c);
  switch (c) {
    case crCross:
      return Qt::CrossCursor;
    case crIBeam:
      return Qt::IBeamCursor;
    case crSizeNESW:
      return Qt::SizeBDiagCursor;
    case crSizeNS:
      return Qt::SizeVerCursor;
    case crSizeNWSE:
      return Qt::SizeFDiagCursor;
    case crSizeWE:
      return Qt::SizeHorCursor;
    case crHourGlass:
      return Qt::WaitCursor;
    case crDrag:
    case crMultiDrag:
      return Qt::DragCopyCursor;
    case crNoDrop:
    case crNo:
      return Qt::ForbiddenCursor;
    case crHSplit:
      return Qt::SplitHCursor;
    case crVSplit:
      return Qt::SplitVCursor;
    case crHandPoint:
      return Qt::PointingHandCursor;
    case crSizeAll:
      return Qt::SizeAllCursor;
    default:
      return Qt::ArrowCursor;
  }
}

String HintShortPart(const String& hint) {
  std::size_t bar = hint.find(u'|');
  return bar == String::npos ? hint : hint.substr(0, bar);
}

// The input method's committed text while its characters are typed.
String g_imeResult;

// A window's request for a menu (made by Qt at a right click or the menu
// key inside an inner part) is the control's context-menu message: its
// PopupMenu first, else the window's own menu. Requests made by code (the
// window's own menu, asked for by that message) go on to the part.
bool MenuRequestToControl(TWinControl* Owner, QEvent* e) {
  if (e->type() != QEvent::ContextMenu || !e->spontaneous()) return false;
  auto* ce = static_cast<QContextMenuEvent*>(e);
  const LPARAM at = ce->reason() == QContextMenuEvent::Keyboard
                        ? KeyboardMenuPos
                        : MakeLParam(ce->globalPos().x(), ce->globalPos().y());
  e->accept();
  // The menu's handlers may free the control, and this filter with it.
  Guarded([Owner, at] { Owner->Perform(WM_CONTEXTMENU, 0, at); });
  return true;
}

class MenuRequestFilter : public QObject {
 public:
  explicit MenuRequestFilter(TWinControl* owner) : owner_(owner) {}
  bool eventFilter(QObject*, QEvent* e) override { return MenuRequestToControl(owner_, e); }

 private:
  TWinControl* owner_;
};

// Routes key, focus and mouse events of a Qt control's inner widget (the
// edit part of a combo box) through the owning control.
class InnerFilter : public QObject {
 public:
  explicit InnerFilter(TWinControl* owner) : owner_(owner) {}
  bool eventFilter(QObject* obj, QEvent* e) override {
    switch (e->type()) {
      case QEvent::ContextMenu:
        return MenuRequestToControl(owner_, e);
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::FocusIn:
      case QEvent::FocusOut: {
        auto* w = static_cast<QWidget*>(obj);
        if (inside_) return false;
        auto* host = dynamic_cast<qt::HostIface*>(owner_->Widget());
        if (!host) return false;
        qt::DepthScope depth(host);
        inside_ = true;
        bool r = owner_->HostEvent(w, e, true,
                                   [obj](QEvent* ev) { return static_cast<QObject*>(obj)->event(ev); });
        inside_ = false;
        (void)r;
        return true;
      }
      default:
        return false;
    }
  }

 private:
  TWinControl* owner_;
  bool inside_ = false;
};

// A click whose move of the focus the control being left refused (its
// exit check failed and took the focus back) ends there: the control
// clicked is neither pressed nor released, as the window system drops a
// click that could not take the focus; a radio button is not checked, a
// button not clicked.
class RefusedClick : public QObject {
 public:
  static void Arm(QWidget* Target) {
    static RefusedClick* filter = nullptr;
    if (!filter) {
      filter = new RefusedClick;
      qApp->installEventFilter(filter);
    }
    filter->target_ = Target;
    filter->pressed_ = nullptr;
  }

  bool eventFilter(QObject* Object, QEvent* E) override {
    if (!target_ && !pressed_) return false;
    switch (E->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick: {
        // Only the press that moved the focus: any other ends the watch.
        QPointer<QWidget> target = target_;
        target_ = nullptr;
        pressed_ = nullptr;
        auto* w = qobject_cast<QWidget*>(Object);
        if (!w || !target || (w != target && !target->isAncestorOf(w))) return false;
        pressed_ = w;
        return true;
      }
      case QEvent::MouseButtonRelease:
        if (Object != pressed_) return false;
        pressed_ = nullptr;
        return true;
      case QEvent::KeyPress:
        target_ = nullptr;
        return false;
      default:
        return false;
    }
  }

 private:
  QPointer<QWidget> target_;
  QPointer<QWidget> pressed_;
};

}  // namespace

// --- free functions ----------------------------------------------------------

bool IsAccel(char16_t Key, const String& Caption) {
  for (std::size_t i = 0; i + 1 < Caption.size(); ++i) {
    if (Caption[i] != u'&') continue;
    ++i;
    if (Caption[i] == u'&') continue;
    return rtl::AnsiSameText(std::u16string_view(&Caption[i], 1), std::u16string_view(&Key, 1));
  }
  return false;
}

TCustomForm* GetParentForm(const TControl* Control) {
  const TControl* c = Control;
  while (c && c->Parent()) c = c->Parent();
  return const_cast<TCustomForm*>(dynamic_cast<const TCustomForm*>(c));
}

// A control whose teardown has begun holds the mouse no more: its derived
// parts may already be gone, and whoever ends the press (an editor hiding,
// a message box) would reach into them.
TControl* GetCaptureControl() {
  if (g_capture && g_capture->IsDestroying()) g_capture = nullptr;
  return g_capture;
}

void CancelMouseCapture() {
  if (TControl* c = GetCaptureControl()) {
    g_capture = nullptr;
    Guarded([c] { c->Perform(WM_CANCELMODE); });
  }
}

namespace {

// A control hidden, disabled or losing its window holds the mouse no more,
// nor does a control inside it: the press ends as cancel mode ends one, so
// no drag, sizing or held scroll goes on in a window the user cannot reach,
// and the next press does not meet its stale hold. False when the control
// was freed meanwhile.
bool EndMouseHoldWithin(TControl* Control) {
  const TControl* holder = GetCaptureControl();
  if (!holder) return true;
  auto* win = dynamic_cast<TWinControl*>(Control);
  if (holder != Control && !(win && win->ContainsControl(holder))) return true;
  const TLifeMark alive = Control->LifeMark();
  CancelMouseCapture();
  return *alive;
}

}  // namespace

void SendCommandToParent(TWinControl* Control, std::uint16_t Code) {
  if (!Control || !Control->Parent()) return;
  Control->Parent()->Perform(WM_COMMAND, static_cast<WPARAM>(Code) << 16, reinterpret_cast<LPARAM>(Control));
}

TWinControl* FindControl(const QWidget* Widget) {
  for (const QWidget* w = Widget; w; w = w->parentWidget()) {
    if (auto* h = dynamic_cast<const qt::HostIface*>(w)) return h->Control();
  }
  return nullptr;
}

namespace {

// Qt announces a focus change only after the new widget's focus-in, so
// until then this still holds the widget that had the focus before.
QPointer<QWidget>& FocusBefore() {
  static QPointer<QWidget> widget;
  return widget;
}

void TrackFocusChanges() {
  static QPointer<QCoreApplication> tracked;
  if (!qApp || tracked == qApp) return;
  tracked = qApp;
  FocusBefore() = QApplication::focusWidget();
  QObject::connect(qApp, &QApplication::focusChanged, qApp,
                   [](QWidget*, QWidget* now) { FocusBefore() = now; });
}

// The widgets Qt is giving the focus to while it tells the one losing it,
// innermost last. Qt goes on with such a widget after the exit handlers
// ran, so one they free must outlive the focus change.
std::vector<QPointer<QWidget>>& BeingFocused() {
  static std::vector<QPointer<QWidget>> widgets;
  return widgets;
}

struct BeingFocusedScope {
  explicit BeingFocusedScope(QWidget* Widget) : on(Widget != nullptr) {
    if (on) BeingFocused().emplace_back(Widget);
  }
  ~BeingFocusedScope() {
    if (on) BeingFocused().pop_back();
  }
  BeingFocusedScope(const BeingFocusedScope&) = delete;
  BeingFocusedScope& operator=(const BeingFocusedScope&) = delete;
  bool on;
};

// Whether Qt is giving the focus to Widget or a widget inside it.
bool HoldsWidgetBeingFocused(const QWidget* Widget) {
  for (const QPointer<QWidget>& w : BeingFocused())
    if (w && (w == Widget || Widget->isAncestorOf(w))) return true;
  return false;
}

// The widgets Qt is enabling or disabling, innermost last. Disabling the
// widget that has the keyboard, or one holding it, moves the keyboard on
// inside Qt's walk over the widget and its children: a widget the exit and
// entry handlers free there is freed once the walk is over.
std::vector<QPointer<QWidget>>& BeingEnabled() {
  static std::vector<QPointer<QWidget>> widgets;
  return widgets;
}

struct BeingEnabledScope {
  explicit BeingEnabledScope(QWidget* Widget) { BeingEnabled().emplace_back(Widget); }
  ~BeingEnabledScope() { BeingEnabled().pop_back(); }
  BeingEnabledScope(const BeingEnabledScope&) = delete;
  BeingEnabledScope& operator=(const BeingEnabledScope&) = delete;
};

// Whether Qt's walk enabling or disabling a widget passes through Widget:
// the widget itself, one inside it, or one holding it.
bool InWidgetBeingEnabled(const QWidget* Widget) {
  for (const QPointer<QWidget>& w : BeingEnabled())
    if (w && (w == Widget || Widget->isAncestorOf(w) || w->isAncestorOf(Widget))) return true;
  return false;
}

// Hiding a widget that has the keyboard moves it on, and the exit and entry
// handlers that run inside may free the widget's control: Qt goes on with
// the widget, which is then freed once it is hidden.
void SetWidgetVisible(QWidget* Widget, bool Visible) {
  auto* host = dynamic_cast<qt::HostIface*>(Widget);
  if (Visible || !host) {
    Widget->setVisible(Visible);
    return;
  }
  qt::DepthScope busy(host);
  Widget->setVisible(false);
}

// The controls making their windows anew (RecreateWnd) now, innermost last.
std::vector<const TWinControl*>& Recreating() {
  static std::vector<const TWinControl*> controls;
  return controls;
}

// Whether Control or one of its parents is making its window anew.
bool InRecreation(const TWinControl* Control) {
  for (const TWinControl* c = Control; c; c = c->Parent())
    if (std::find(Recreating().begin(), Recreating().end(), c) != Recreating().end()) return true;
  return false;
}

// The control owning Widget, when it is another one still in service.
WPARAM OtherFocusControl(const QWidget* Widget, const TWinControl* Self) {
  TWinControl* c = Widget ? FindControl(Widget) : nullptr;
  if (!c || c == Self || c->IsDestroying()) return 0;
  return reinterpret_cast<WPARAM>(c);
}

}  // namespace

// --- TControl -------------------------------------------------------------------

const TClassInfo& TControl::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TControl>("TControl", &TComponent::StaticClassInfo())
          .Integer("Left", &TControl::Left, &TControl::SetLeft)
          .Integer("Top", &TControl::Top, &TControl::SetTop)
          .Integer("Width", &TControl::Width, &TControl::SetWidth)
          .Integer("Height", &TControl::Height, &TControl::SetHeight)
          .Enum("Align", "TAlign",
                {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"},
                &TControl::Align, &TControl::SetAlign, alNone)
          .Boolean("Visible", &TControl::Visible, &TControl::SetVisible, 1)
          .Boolean("Enabled", &TControl::Enabled, &TControl::SetEnabled, 1)
          .Integer("Color", &TControl::Color, &TControl::SetColor)
          .Boolean("ParentColor", &TControl::ParentColor, &TControl::SetParentColor)
          .Object("Font", "TFont", &TControl::Font, &TControl::SetFont)
          .Boolean("ParentFont", &TControl::ParentFont, &TControl::SetParentFont)
          .Str("Hint", &TControl::Hint, &TControl::SetHint)
          .Boolean("ShowHint", &TControl::ShowHint, &TControl::SetShowHint)
          .StoredWhen(&TControl::ShowHintStored)
          .Boolean("ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint, 1)
          .Boolean("Ctl3D", &TControl::Ctl3D, &TControl::SetCtl3D)
          .StoredWhen(&TControl::Ctl3DStored)
          .Boolean("ParentCtl3D", &TControl::ParentCtl3D, &TControl::SetParentCtl3D, 1)
          .Integer("Cursor", &TControl::Cursor, &TControl::SetCursor, crDefault)
          .Enum("BiDiMode", "TBiDiMode",
                {"bdLeftToRight", "bdRightToLeft", "bdRightToLeftNoAlign", "bdRightToLeftReadingOnly"},
                &TControl::BiDiMode, &TControl::SetBiDiMode, bdLeftToRight)
          .Boolean("ParentBiDiMode", &TControl::ParentBiDiMode, &TControl::SetParentBiDiMode, 1)
          .Set("Anchors", "TAnchors", {"akLeft", "akTop", "akRight", "akBottom"}, &TControl::AnchorBits,
               &TControl::SetAnchorBits, static_cast<std::int64_t>(TAnchors{akLeft, akTop}.Bits()))
          .Object("Constraints", "TSizeConstraints", &TControl::Constraints, &TControl::SetConstraints)
          .Integer("DragCursor", &TControl::DragCursor, &TControl::SetDragCursor, crDrag)
          .Enum("DragKind", "TDragKind", {"dkDrag", "dkDock"}, &TControl::DragKind, &TControl::SetDragKind,
                dkDrag)
          .Enum("DragMode", "TDragMode", {"dmManual", "dmAutomatic"}, &TControl::DragMode,
                &TControl::SetDragMode, dmManual)
          .Object("PopupMenu", "TPopupMenu", &TControl::PopupMenu, &TControl::SetPopupMenu)
          .Event("OnClick", "TNotifyEvent", &TControl::OnClick)
          .Event("OnDblClick", "TNotifyEvent", &TControl::OnDblClick)
          .Event("OnDragDrop", "TDragDropEvent", &TControl::OnDragDrop)
          .Event("OnDragOver", "TDragOverEvent", &TControl::OnDragOver)
          .Event("OnEndDrag", "TEndDragEvent", &TControl::OnEndDrag)
          .Event("OnMouseDown", "TMouseEvent", &TControl::OnMouseDown)
          .Event("OnMouseEnter", "TNotifyEvent", &TControl::OnMouseEnter)
          .Event("OnMouseLeave", "TNotifyEvent", &TControl::OnMouseLeave)
          .Event("OnMouseMove", "TMouseMoveEvent", &TControl::OnMouseMove)
          .Event("OnMouseUp", "TMouseEvent", &TControl::OnMouseUp)
          .Event("OnResize", "TNotifyEvent", &TControl::OnResize)
          .Event("OnStartDrag", "TStartDragEvent", &TControl::OnStartDrag)
          .Build();
  return info;
}

TControl::TControl(TComponent* AOwner)
    : TComponent(AOwner),
      font_(std::make_unique<TFont>()),
      constraints_(std::make_unique<TSizeConstraints>()) {
  constraints_->OnChange = [this] { SetBounds(left_, top_, width_, height_); };
  font_->OnChange = [this](TObject*) {
    if (!adoptingFont_) parentFont_ = false;
    FontChanged();
  };
}

TControl::~TControl() {
  EndLife();
  BeginDestroy();
  if (Application) Application->ControlDestroyed(this);
  if (g_capture == this) g_capture = nullptr;
  if (parent_) parent_->RemoveControl(this);
}

void TControl::SetParentComponent(TComponent* Value) {
  if (auto* parent = dynamic_cast<TWinControl*>(Value)) SetParent(parent);
}

void TControl::SetParent(TWinControl* AParent) {
  if (AParent == parent_) return;
  if (AParent == this) throw rtl::EInvalidOperation(u"A control cannot have itself as its parent");
  if (parent_) {
    // Leaving the parent runs exit and entry handlers, which may free this
    // control.
    const TLifeMark alive = LifeMark();
    const bool livedBefore = *alive;
    parent_->RemoveControl(this);
    if (livedBefore && !*alive) return;
  }
  if (AParent) AParent->InsertControl(this);
}

// Positions and sizes stay within what a widget can take, so a rectangle
// made of them (its right and bottom, the union with the old bounds that is
// repainted) cannot overflow an int, however a damaged layout placed it.
void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  constexpr int kMaxExtent = QWIDGETSIZE_MAX;
  ALeft = std::clamp(ALeft, -kMaxExtent, kMaxExtent);
  ATop = std::clamp(ATop, -kMaxExtent, kMaxExtent);
  AWidth = std::clamp(constraints_->ConstrainWidth(AWidth), 0, kMaxExtent);
  AHeight = std::clamp(constraints_->ConstrainHeight(AHeight), 0, kMaxExtent);
  if (ALeft == left_ && ATop == top_ && AWidth == width_ && AHeight == height_) return;
  TRect old = BoundsRect();
  left_ = ALeft;
  top_ = ATop;
  width_ = AWidth;
  height_ = AHeight;
  // Laying the control and its neighbours out runs their resize handlers,
  // and any of them may free this control.
  const TLifeMark alive = LifeMark();
  BoundsChanged(old);
  if (!*alive) return;
  const bool sized = old.Width() != width_ || old.Height() != height_;
  if (sized) SizeChanged(old.Width(), old.Height());
  if (!*alive) return;
  RequestAlign();
  if (!*alive) return;
  if (parent_) parent_->ChildBoundsChanged(this);
  // Last: OnResize sees the control laid out, and its handler may free it.
  if (*alive && sized && !IsLoading()) Resize();
}

TRect TControl::ClientRect() const { return Rect(0, 0, width_, height_); }

void TControl::SetConstraints(const TSizeConstraints* Value) {
  if (Value) constraints_->Assign(Value);
}

void TControl::SetPopupMenu(TPopupMenu* Value) {
  if (Value == popupMenu_) return;
  if (popupMenu_) popupMenu_->RemoveFreeNotification(this);
  popupMenu_ = Value;
  if (popupMenu_) popupMenu_->FreeNotification(this);
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent && AComponent == popupMenu_) popupMenu_ = nullptr;
}

void TControl::SetClientWidth(int Value) { SetWidth(width_ - ClientWidth() + Value); }
void TControl::SetClientHeight(int Value) { SetHeight(height_ - ClientHeight() + Value); }

TPoint TControl::ClientOrigin() const {
  const auto* self = dynamic_cast<const TWinControl*>(this);
  const TPoint inset = self ? self->ClientToWidget({0, 0}) : TPoint{0, 0};
  if (!parent_) {
    // A window's bounds include its frame; its client area starts inside it.
    if (self && self->widget_ && self->widget_->isWindow())
      return qt::S(const_cast<TWinControl*>(self)->ClientWidget()->mapToGlobal(QPoint(inset.X, inset.Y)));
    return {left_ + inset.X, top_ + inset.Y};
  }
  TPoint o = parent_->ClientOrigin();
  return {o.X + left_ + inset.X, o.Y + top_ + inset.Y};
}

TPoint TControl::ClientToScreen(TPoint P) const {
  TPoint o = ClientOrigin();
  return {P.X + o.X, P.Y + o.Y};
}

TPoint TControl::ScreenToClient(TPoint P) const {
  TPoint o = ClientOrigin();
  return {P.X - o.X, P.Y - o.Y};
}

void TControl::SetAlign(TAlign Value) {
  if (Value == align_) return;
  TAlign old = align_;
  align_ = Value;
  if (parent_ && (old != alNone || Value != alNone)) parent_->Realign();
}

void TControl::RequestAlign() {
  if (parent_ && align_ != alNone) parent_->Realign();
}

bool TControl::Showing() const { return visible_ && parent_ && parent_->Showing(); }

void TControl::SetVisible(bool Value) {
  if (Value == visible_) return;
  const TLifeMark alive = LifeMark();
  // A press held in what goes out of sight ends first, as its release
  // would, before anything else hears of the hiding.
  if (!Value && (!EndMouseHoldWithin(this) || Value == visible_)) return;
  visible_ = Value;
  // Hiding the control that has the keyboard moves it on, and the exit
  // handlers that runs may free the control.
  VisibleChanged();
  if (!*alive) return;
  Perform(CM_VISIBLECHANGED, Value ? 1 : 0);
  if (!*alive) return;
  if (parent_) {
    if (align_ != alNone) parent_->Realign();
    parent_->ChildBoundsChanged(this);
  }
}

void TControl::SetEnabled(bool Value) {
  if (Value == enabled_) return;
  const TLifeMark alive = LifeMark();
  // A press held in what is disabled ends first, as its release would.
  if (!Value && (!EndMouseHoldWithin(this) || Value == enabled_)) return;
  enabled_ = Value;
  // Disabling the control that has the keyboard, or one holding it, moves
  // the keyboard on, and the exit handlers that runs may free the control.
  EnabledChanged();
  if (!*alive) return;
  Perform(CM_ENABLEDCHANGED);
}

void TControl::SetColor(TColor Value) {
  if (Value == color_) {
    parentColor_ = false;
    return;
  }
  color_ = Value;
  parentColor_ = false;
  ColorChanged();
}

void TControl::SetParentColor(bool Value) {
  if (Value == parentColor_) return;
  parentColor_ = Value;
  if (Value) AdoptParentColor();
}

void TControl::AdoptParentColor() {
  if (!parentColor_ || !parent_) return;
  if (parent_->Color() == color_) return;
  color_ = parent_->Color();
  ColorChanged();
}

void TControl::SetBiDiMode(TBiDiMode Value) {
  parentBiDiMode_ = false;
  if (Value == biDiMode_) return;
  biDiMode_ = Value;
  Perform(CM_BIDIMODECHANGED);
}

void TControl::SetParentBiDiMode(bool Value) {
  if (Value == parentBiDiMode_) return;
  parentBiDiMode_ = Value;
  if (Value) AdoptParentBiDiMode();
}

void TControl::AdoptParentBiDiMode() {
  if (!parentBiDiMode_ || !parent_ || parent_->BiDiMode() == biDiMode_) return;
  biDiMode_ = parent_->BiDiMode();
  Perform(CM_BIDIMODECHANGED);
}

void TControl::SetParentFont(bool Value) {
  if (Value == parentFont_) return;
  parentFont_ = Value;
  if (Value) AdoptParentFont();
}

void TControl::AdoptParentFont() {
  if (!parentFont_ || !parent_) return;
  adoptingFont_ = true;
  font_->Assign(parent_->Font());
  adoptingFont_ = false;
}

void TControl::SetText(const String& Value) {
  if (GetText() == Value) return;
  // An edit's change handler may free the control.
  const TLifeMark alive = LifeMark();
  SetTextInternal(Value);
  if (*alive) TextChanged();
}

void TControl::SetTextInternal(const String& Value) { text_ = Value; }

void TControl::SetHint(const String& Value) {
  hint_ = Value;
  if (auto* w = dynamic_cast<TWinControl*>(this); w && w->HandleAllocated())
    w->widget_->setToolTip(showHint_ ? Q(HintShortPart(hint_)) : QString());
}

void TControl::SetShowHint(bool Value) {
  parentShowHint_ = false;
  const bool changed = Value != showHint_;
  showHint_ = Value;
  SetHint(hint_);
  Perform(CM_SHOWHINTCHANGED);
  if (auto* w = dynamic_cast<TWinControl*>(this); w && changed)
    for (TControl* c : std::vector<TControl*>(w->controls_)) c->Perform(CM_PARENTSHOWHINTCHANGED);
}

void TControl::SetParentShowHint(bool Value) {
  if (Value == parentShowHint_) return;
  parentShowHint_ = Value;
  if (Value) AdoptParentShowHint();
}

void TControl::AdoptParentShowHint() {
  if (!parentShowHint_ || !parent_ || parent_->ShowHint() == showHint_) return;
  SetInheritedShowHint(parent_->ShowHint());
}

void TControl::SetInheritedShowHint(bool Value) {
  SetShowHint(Value);
  parentShowHint_ = true;
}

void TControl::SetCtl3D(bool Value) {
  parentCtl3D_ = false;
  if (Value == ctl3D_) return;
  ctl3D_ = Value;
  Perform(CM_CTL3DCHANGED);
  if (auto* w = dynamic_cast<TWinControl*>(this))
    for (TControl* c : std::vector<TControl*>(w->controls_)) c->Perform(CM_PARENTCTL3DCHANGED);
}

void TControl::SetParentCtl3D(bool Value) {
  if (Value == parentCtl3D_) return;
  parentCtl3D_ = Value;
  if (Value) AdoptParentCtl3D();
}

void TControl::AdoptParentCtl3D() {
  if (!ParentCtl3D() || !parent_ || parent_->Ctl3D() == Ctl3D()) return;
  SetCtl3D(parent_->Ctl3D());
  parentCtl3D_ = true;
}

void TControl::SetCursor(TCursor Value) {
  if (Value == cursor_) return;
  cursor_ = Value;
  if (auto* w = dynamic_cast<TWinControl*>(this); w && w->HandleAllocated()) {
    if (Value == crDefault)
      qt::ShowClassCursor(w->widget_);
    else
      w->widget_->setCursor(CursorShape(Value));
  }
  Perform(CM_CURSORCHANGED);
}

bool TControl::MouseCapture() const { return g_capture == this && !IsDestroying(); }

void TControl::SetMouseCapture(bool Value) {
  if (Value) {
    if (!IsDestroying()) g_capture = this;
  } else if (g_capture == this) {
    g_capture = nullptr;
  }
}

void TControl::Invalidate() {
  if (parent_ && visible_) parent_->InvalidateRect(BoundsRect());
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

void TControl::Update() {
  // Paints at once what is invalid, and only that: Qt's dirty areas of the
  // window. A repaint of the widget would paint all of it, on every flush a
  // control makes before it scrolls its pixels.
  if (TWinControl* t = PaintTarget(); t && t->HandleAllocated()) {
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(t->Widget()->window(), &request);
  }
}

void TControl::BringToFront() {
  if (!parent_) return;
  auto& v = parent_->controls_;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  v.push_back(this);
  if (auto* w = dynamic_cast<TWinControl*>(this); w && w->HandleAllocated()) w->widget_->raise();
  Invalidate();
}

void TControl::SendToBack() {
  if (!parent_) return;
  auto& v = parent_->controls_;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  v.insert(v.begin(), this);
  if (auto* w = dynamic_cast<TWinControl*>(this); w && w->HandleAllocated()) w->widget_->lower();
  Invalidate();
}

LRESULT TControl::Perform(std::uint32_t Msg, WPARAM WParam, LPARAM LParam) {
  TMessage m{Msg, WParam, LParam, 0};
  CallWindowProc(m);
  return m.Result;
}

void TControl::WndProc(TMessage& Message) {
  // An automatic drag takes the press; the control never sees it.
  if ((Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK) && dragMode_ == dmAutomatic) {
    BeginDrag(Mouse.DragImmediate, Mouse.DragThreshold);
    return;
  }
  Dispatch(Message);
}

namespace {
// The control's own procedure as a WindowProc value, recognised when it is
// set back.
struct OwnWindowProc {
  TControl* control;
  void operator()(TMessage& Message) const { control->WndProc(Message); }
};
}  // namespace

TWndMethod TControl::WindowProc() const {
  if (windowProc_) return windowProc_;
  return OwnWindowProc{const_cast<TControl*>(this)};
}

void TControl::SetWindowProc(TWndMethod Value) {
  const auto* own = Value.target<OwnWindowProc>();
  if (own && own->control == this)
    windowProc_ = nullptr;
  else
    windowProc_ = std::move(Value);
}

void TControl::CallWindowProc(TMessage& Message) {
  if (!windowProc_) {
    WndProc(Message);
    return;
  }
  // The hook may unhook itself while it runs.
  TWndMethod proc = windowProc_;
  proc(Message);
}

void TControl::HandleMouseMessage(TMessage& m) {
  TShiftState shift = ShiftFromKeys(m.WParam);
  int x = XPos(m.LParam), y = YPos(m.LParam);
  auto alive = LifeMark();
  if (m.Msg == WM_MOUSEMOVE) {
    DefaultHandler(m);
    if (*alive) MouseMove(shift, x, y);
    return;
  }
  TMouseButton button = ButtonOf(m.Msg);
  if (IsButtonDown(m.Msg)) {
    bool dbl = m.Msg == WM_LBUTTONDBLCLK || m.Msg == WM_RBUTTONDBLCLK || m.Msg == WM_MBUTTONDBLCLK;
    DefaultHandler(m);
    if (!*alive) return;
    pressCancelled_ = false;
    ++buttonsDown_;
    lastButton_ = button;
    if (controlStyle_.Contains(csCaptureMouse) && !IsDestroying()) g_capture = this;
    if (button == mbLeft) controlState_.Include(csLButtonDown);
    if (dbl) {
      if (button == mbLeft && controlStyle_.Contains(csClickEvents)) DblClick();
      if (!*alive) return;
      shift.Include(ssDouble);
    } else if (button == mbLeft && controlStyle_.Contains(csClickEvents)) {
      controlState_.Include(csClicked);
    }
    MouseDown(button, shift, x, y);
    return;
  }
  // Button up.
  DefaultHandler(m);
  if (!*alive) return;
  if (pressCancelled_) {
    if ((m.WParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0) pressCancelled_ = false;
    return;
  }
  if (buttonsDown_ > 0) --buttonsDown_;
  if ((m.WParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0) {
    buttonsDown_ = 0;
    if (g_capture == this) g_capture = nullptr;
  }
  if (button == mbLeft) {
    controlState_.Exclude(csLButtonDown);
    if (controlState_.Contains(csClicked)) {
      controlState_.Exclude(csClicked);
      if (ClientRect().Contains({x, y})) {
        // The release ends the press whatever the click's handler raises:
        // a button would stay pressed, a hold (a jog) keep running.
        try {
          Click();
        } catch (...) {
          if (*alive) MouseUp(button, shift, x, y);
          throw;
        }
      }
      if (!*alive) return;
    }
  }
  MouseUp(button, shift, x, y);
}

void TControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
      HandleMouseMessage(Message);
      return;
    case CM_DRAG:
      DragMessage(Message);
      return;
    case WM_CONTEXTMENU:
      if (Message.Result == 0 && !ComponentState().Contains(csDesigning) &&
          !PopUpMenuAt(this, Message, LifeMark()))
        DefaultHandler(Message);
      return;
    case WM_CANCELMODE:
      DefaultHandler(Message);
      if (g_capture == this) g_capture = nullptr;
      controlState_.Exclude(csClicked);
      controlState_.Exclude(csLButtonDown);
      // A press that loses the mouse ends as if released, so holds (jogging)
      // stop; released nowhere, so nothing under a point is chosen or clicked.
      if (buttonsDown_ > 0) {
        buttonsDown_ = 0;
        pressCancelled_ = true;
        MouseUp(lastButton_, {}, -1, -1);
      }
      return;
    case CM_MOUSEENTER: {
      DefaultHandler(Message);
      auto alive = LifeMark();
      // The control under the mouse decides the application's hint.
      if (Application) Application->SetHint(GetLongHint(GetControlHint(this)));
      if (*alive) Fire(this, OnMouseEnter, this);
      return;
    }
    case CM_MOUSELEAVE:
      DefaultHandler(Message);
      Fire(this, OnMouseLeave, this);
      return;
    case CM_PARENTFONTCHANGED:
      AdoptParentFont();
      return;
    case CM_PARENTCOLORCHANGED:
      AdoptParentColor();
      return;
    case CM_PARENTBIDIMODECHANGED:
      AdoptParentBiDiMode();
      return;
    case CM_PARENTSHOWHINTCHANGED:
      AdoptParentShowHint();
      return;
    case CM_PARENTCTL3DCHANGED:
      AdoptParentCtl3D();
      return;
    case CM_BIDIMODECHANGED:
      Invalidate();
      return;
    case CM_FONTCHANGED:
    case CM_COLORCHANGED:
    case CM_TEXTCHANGED:
    case CM_ENABLEDCHANGED:
      Invalidate();
      return;
    case CM_HITTEST:
      Message.Result = HTCLIENT;
      return;
    case CM_DESIGNHITTEST:
      Message.Result = 0;
      return;
    default:
      DefaultHandler(Message);
  }
}

void TControl::Click() { Fire(this, OnClick, this); }

void TControl::DblClick() { Fire(this, OnDblClick, this); }

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  Fire(this, OnMouseDown, this, Button, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  Fire(this, OnMouseUp, this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) { Fire(this, OnMouseMove, this, Shift, X, Y); }

void TControl::Resize() { Fire(this, OnResize, this); }

void TControl::Loaded() {
  TComponent::Loaded();
  if (parent_) {
    AdoptParentFont();
    AdoptParentColor();
    if (align_ != alNone) parent_->Realign();
  }
}

void TControl::BoundsChanged(const TRect& OldBounds) {
  if (parent_ && (visible_ || OldBounds.IsEmpty()))
    parent_->InvalidateRect(UnionRect(OldBounds, BoundsRect()));
}

void TControl::SizeChanged(int, int) {}

void TControl::FontChanged() { Perform(CM_FONTCHANGED); }
void TControl::ColorChanged() { Perform(CM_COLORCHANGED); }
void TControl::EnabledChanged() { Invalidate(); }
void TControl::VisibleChanged() {
  if (parent_) parent_->InvalidateRect(BoundsRect());
}
void TControl::TextChanged() { Perform(CM_TEXTCHANGED); }

TWinControl* TControl::PaintTarget() { return parent_; }

// --- TGraphicControl ---------------------------------------------------------------

const TClassInfo& TGraphicControl::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TGraphicControl>("TGraphicControl", &TControl::StaticClassInfo()).Build();
  return info;
}

TGraphicControl::TGraphicControl(TComponent* AOwner)
    : TControl(AOwner), canvas_(std::make_unique<TControlCanvas>(this)) {}

TGraphicControl::~TGraphicControl() { BeginDestroy(); }

void TGraphicControl::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_PAINT) {
    if (canvas_->AttachedPainter()) Paint();
    return;
  }
  TControl::Dispatch(Message);
}

bool TControlCanvas::ToggleOverlay(const TOverlayItem& Item) {
  TWinControl* target = control_ ? control_->PaintTarget() : nullptr;
  if (!target) return false;
  TOverlayItem moved = Item;
  if (target != control_) {
    moved.a.X += control_->Left();
    moved.a.Y += control_->Top();
    moved.b.X += control_->Left();
    moved.b.Y += control_->Top();
  }
  target->ToggleOverlay(moved);
  return true;
}

// --- TWinControl -----------------------------------------------------------------

const TClassInfo& TWinControl::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TWinControl>("TWinControl", &TControl::StaticClassInfo())
          .Boolean("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop)
          .Enum("ImeMode", "TImeMode",
                {"imDisable", "imClose", "imOpen", "imDontCare", "imSAlpha", "imAlpha", "imHira", "imSKata",
                 "imKata", "imChinese", "imSHanguel", "imHanguel"},
                &TWinControl::ImeMode, &TWinControl::SetImeMode, imDontCare)
          .Str("ImeName", &TWinControl::ImeName, &TWinControl::SetImeName)
          .Event("OnEnter", "TNotifyEvent", &TWinControl::OnEnter)
          .Event("OnExit", "TNotifyEvent", &TWinControl::OnExit)
          .Event("OnKeyDown", "TKeyEvent", &TWinControl::OnKeyDown)
          .Event("OnKeyPress", "TKeyPressEvent", &TWinControl::OnKeyPress)
          .Event("OnKeyUp", "TKeyEvent", &TWinControl::OnKeyUp)
          .Event("OnMouseWheel", "TMouseWheelEvent", &TWinControl::OnMouseWheel)
          .Event("OnMouseWheelDown", "TMouseWheelUpDownEvent", &TWinControl::OnMouseWheelDown)
          .Event("OnMouseWheelUp", "TMouseWheelUpDownEvent", &TWinControl::OnMouseWheelUp)
          .Build();
  return info;
}

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
  BeginDestroy();
  EndLife();
  timers::KillAll(this);
  detail::ForgetPostedMessages(this);
  // Owned components first, newest first; then children owned elsewhere;
  // each frees its own widget before this one goes.
  DestroyComponents();
  while (!controls_.empty()) {
    TControl* c = controls_.back();
    RemoveControl(c);
    delete c;
  }
  DestroyHandle();
}

TControl* TWinControl::Controls(int Index) const {
  if (Index < 0 || Index >= ControlCount())
    throw rtl::EListError(rtl::Format(u"List index out of bounds (%d)", {Index}));
  return controls_[Index];
}

void TWinControl::InsertControl(TControl* AControl) {
  if (!AControl || AControl->parent_ == this) return;
  if (auto* w = dynamic_cast<TWinControl*>(AControl); w && w->ContainsControl(this))
    throw rtl::EInvalidOperation(u"A control cannot be a parent of one of its own parents");
  controls_.push_back(AControl);
  if (auto* w = dynamic_cast<TWinControl*>(AControl)) tabList_.push_back(w);
  AControl->parent_ = this;
  AControl->AdoptParentFont();
  AControl->AdoptParentColor();
  AControl->AdoptParentBiDiMode();
  AControl->AdoptParentShowHint();
  AControl->AdoptParentCtl3D();
  if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
    if (w->HandleAllocated()) {
      w->widget_->setParent(ClientWidget());
      const TPoint at = ClientToWidget({w->Left(), w->Top()});
      w->widget_->setGeometry(at.X, at.Y, w->Width(), w->Height());
      w->widget_->setVisible(w->WidgetShouldBeVisible());
    } else if (HandleAllocated()) {
      w->CreateHandle();
    }
  }
  if (auto* w = dynamic_cast<TWinControl*>(AControl); w && w->pendingTabOrder_ >= 0 && !w->IsLoading()) {
    const int to = w->pendingTabOrder_;
    w->pendingTabOrder_ = -1;
    w->MoveInTabList(to);
  }
  Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(AControl), 1);
  if (AControl->Align() != alNone) Realign();
  ChildBoundsChanged(AControl);
  if (AControl->Visible()) InvalidateRect(AControl->BoundsRect());
}

void TWinControl::RemoveControl(TControl* AControl) {
  auto it = std::find(controls_.begin(), controls_.end(), AControl);
  if (it == controls_.end()) return;
  if (TCustomForm* form = GetParentForm(this)) form->ForgetControl(AControl);
  if (g_capture && (g_capture == AControl || ContainsControl(g_capture))) {
    if (auto* w = dynamic_cast<TWinControl*>(AControl);
        g_capture == AControl || (w && w->ContainsControl(g_capture))) {
      if (IsDestroying() || AControl->IsDestroying()) {
        g_capture = nullptr;
      } else {
        // The press ends as a hide ends it: the holder stops its drag, its
        // hold or its timer, and a release met later is no click of a press
        // made where it stood before. Its handler may free it, move it, or
        // free this control.
        const TLifeMark alive = LifeMark();
        CancelMouseCapture();
        if (!*alive) return;
        it = std::find(controls_.begin(), controls_.end(), AControl);
        if (it == controls_.end()) return;
      }
    }
  }
  if (mouseChild_ == AControl) mouseChild_ = nullptr;
  if (hoverChild_ == AControl) hoverChild_ = nullptr;
  controls_.erase(it);
  if (auto t = std::find(tabList_.begin(), tabList_.end(), AControl); t != tabList_.end()) tabList_.erase(t);
  AControl->parent_ = nullptr;
  const TAlign align = AControl->Align();
  const TRect bounds = AControl->BoundsRect();
  // A control taken off as it is destroyed was already ending: only one
  // freed by a handler run here has gone.
  const TLifeMark removedAlive = AControl->LifeMark();
  const bool removedLivedBefore = *removedAlive;
  const auto removedFreedHere = [&] { return removedLivedBefore && !*removedAlive; };
  if (auto* w = dynamic_cast<TWinControl*>(AControl); w && w->HandleAllocated()) {
    // Hiding the control that has the keyboard moves it on: its exit handler
    // and the next control's entry handler run inside, and either may free
    // the control or this one. A control that outlives this one lost its
    // window with this one's: it makes a new one when it is next shown.
    const TLifeMark alive = LifeMark();
    SetWidgetVisible(w->widget_, false);
    if (!removedFreedHere() && w->widget_) {
      if (*alive)
        w->widget_->setParent(nullptr);
      else
        w->DestroyHandle();
    }
    if (!*alive) return;
  }
  if (IsDestroying()) return;
  if (removedFreedHere()) {
    // Freed as it went: the room it held is given back all the same.
    if (align != alNone) Realign();
    InvalidateRect(bounds);
    return;
  }
  Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(AControl), 0);
  if (AControl->Align() != alNone) Realign();
  ChildBoundsChanged(AControl);
  InvalidateRect(AControl->BoundsRect());
}

bool TWinControl::ContainsControl(const TControl* Control) const {
  for (const TControl* c = Control; c; c = c->Parent())
    if (c == this) return true;
  return false;
}

TControl* TWinControl::ControlAtPos(TPoint Pos, bool AllowDisabled, bool AllowWinControls) const {
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    TControl* c = *it;
    if (!AllowWinControls && dynamic_cast<TWinControl*>(c)) continue;
    if (!c->Visible() || (!AllowDisabled && !c->Enabled())) continue;
    if (c->BoundsRect().Contains(Pos)) {
      TMessage hit{CM_HITTEST, 0, MakeLParam(Pos.X - c->Left(), Pos.Y - c->Top()), 0};
      c->CallWindowProc(hit);
      if (hit.Result != 0) return c;
    }
  }
  return nullptr;
}

TControl* TWinControl::FindChildControl(const String& ControlName) const {
  for (TControl* c : controls_)
    if (rtl::SameText(c->Name(), ControlName)) return c;
  return nullptr;
}

void TWinControl::HandleNeeded() {
  if (widget_) return;
  if (parent_) parent_->HandleNeeded();
  if (!widget_) CreateHandle();
}

QWidget* TWinControl::Widget() {
  HandleNeeded();
  return widget_;
}

void TWinControl::CreateHandle() {
  if (widget_) return;
  QWidget* parentWidget = parent_ && parent_->HandleAllocated() ? parent_->ClientWidget() : nullptr;
  widget_ = CreateWidget(parentWidget);
  if (auto* lines = qobject_cast<QPlainTextEdit*>(widget_)) RouteMenuRequests(lines->viewport());
  // Windows reports every move over a window, pressed or not.
  widget_->setMouseTracking(true);
  if (QWidget* client = ClientWidget(); client && client != widget_) client->setMouseTracking(true);
  BoundsChanged(BoundsRect());
  widget_->setEnabled(Enabled());
  ApplyFontToWidget();
  ApplyColorToWidget();
  if (Cursor() != crDefault) widget_->setCursor(CursorShape(Cursor()));
  if (UseRightToLeftAlignment()) widget_->setLayoutDirection(Qt::RightToLeft);
  TrackFocusChanges();
  if (ShowHint() && !Hint().empty()) widget_->setToolTip(Q(HintShortPart(Hint())));
  if (!tabStop_ && widget_->focusPolicy() != Qt::NoFocus && !widget_->focusProxy())
    widget_->setFocusPolicy(Qt::ClickFocus);
  InitWidget();
  ApplyImeToWidget();
  // The children are made inside the frame the new window has; the layout's
  // and the resize's handlers may free this control.
  if (AskNonClient()) {
    const TLifeMark alive = LifeMark();
    Realign();
    if (*alive && !IsLoading()) Resize();
    if (!*alive) return;
  }
  SyncScrollBars();
  for (TControl* c : controls_)
    if (auto* w = dynamic_cast<TWinControl*>(c)) w->CreateHandle();
  if (tabListMoved_) ApplyTabChain();
  // A hidden child is hidden explicitly: Qt shows the children of a widget
  // that is shown unless they were hidden themselves.
  if (WidgetShouldBeVisible())
    widget_->setVisible(true);
  else if (Parent())
    widget_->setVisible(false);
}

QWidget* TWinControl::CreateWidget(QWidget* Parent) {
  auto* w = new qt::Host<QWidget>(this, false, Parent);
  return w;
}

void TWinControl::InitWidget() {}

void TWinControl::DestroyHandle() {
  if (!widget_) return;
  for (TControl* c : controls_)
    if (auto* w = dynamic_cast<TWinControl*>(c)) w->DestroyHandle();
  QWidget* w = widget_;
  widget_ = nullptr;
  // The frame goes with the window; a new window asks for it again.
  nonClient_ = {};
  bool busy = false, painting = false;
  auto detach = [&busy, &painting](QWidget* x) {
    if (auto* h = dynamic_cast<qt::HostIface*>(x)) {
      h->Detach();
      busy = busy || h->depth > 0;
      painting = painting || h->painting > 0;
    }
  };
  detach(w);
  for (QWidget* child : w->findChildren<QWidget*>()) detach(child);
  busy = busy || ScrollBarBusy() || HoldsWidgetBeingFocused(w) || InWidgetBeingEnabled(w);
  if (innerFilter_) {
    if (busy)
      innerFilter_.release()->deleteLater();
    else
      innerFilter_.reset();
  }
  w->blockSignals(true);
  // Hiding a window that holds the focus hands it to a sibling. When the
  // parent is being freed too, that sibling's handlers would run inside a
  // form already half torn down, so the focus goes to nobody instead.
  if (QWidget* focus = QApplication::focusWidget(); focus && (focus == w || w->isAncestorOf(focus))) {
    for (TWinControl* p = Parent(); p; p = p->Parent()) {
      if (p->IsDestroying()) {
        focus->clearFocus();
        break;
      }
    }
  }
  w->hide();
  // Qt goes on painting the window's other widgets after a paint handler
  // freed this one, and maps them to the window through their parents: a
  // widget being painted keeps its parent until it is freed, which waits
  // for the paint (the parent, holding a busy widget, waits too).
  if (!painting) w->setParent(nullptr);
  // A widget whose event is being handled (a button freeing its own frame),
  // or that Qt is giving the focus to (an exit handler freeing the control
  // clicked), is freed once that event is over.
  if (busy)
    w->deleteLater();
  else
    delete w;
}

void TWinControl::RecreateWnd() {
  if (!widget_) return;
  // The hold ends with the old window, and its handlers may free this control.
  if (!EndMouseHoldWithin(this) || !widget_) return;
  // The keyboard goes back where it was once the new windows exist. Left to
  // itself, Qt hands it to the next control as the old window hides (which
  // enters), and the new window does not take it back: the user would type
  // into a control he never chose.
  // The window's own focus, also while another window is active: it is
  // the one the window gives back when it is activated again.
  QWidget* focus = widget_->window()->focusWidget();
  TWinControl* focused =
      focus && (focus == widget_ || widget_->isAncestorOf(focus)) ? FindControl(focus) : nullptr;
  const TLifeMark alive = LifeMark();
  const TLifeMark focusedAlive = focused ? focused->LifeMark() : alive;
  Recreating().push_back(this);
  TScopeExit done([this] {
    auto& now = Recreating();
    now.erase(std::find(now.rbegin(), now.rend(), this).base() - 1);
  });
  // Cleared while the old windows still stand, so no other control takes it.
  if (focused) focus->clearFocus();
  DestroyHandle();
  // Making the windows runs size handlers, which may free either control.
  HandleNeeded();
  if (!*alive || !focused || !*focusedAlive || !focused->HandleAllocated()) return;
  // Unless a handler meanwhile chose another control.
  QWidget* again = focused->widget_;
  if (again->isVisible() && again->isEnabled() && !again->window()->focusWidget())
    again->setFocus(Qt::OtherFocusReason);
}

void TWinControl::Realign() {
  if (alignDisabled_ > 0 || aligning_ || IsLoading() || IsDestroying()) return;
  // A child's resize handler may free this control: the flag is put back
  // only on a control that lives.
  const TLifeMark alive = LifeMark();
  aligning_ = true;
  TScopeExit done([this, &alive] {
    if (*alive) aligning_ = false;
  });
  TRect r = ClientRect();
  AdjustClientRect(r);
  r.Left += padding_.Left;
  r.Top += padding_.Top;
  r.Right -= padding_.Right;
  r.Bottom -= padding_.Bottom;
  AlignControls(nullptr, r);
}

void TWinControl::EnableAlign() {
  if (alignDisabled_ > 0 && --alignDisabled_ == 0) Realign();
}

void TWinControl::AdjustClientRect(TRect&) {}

void TWinControl::SetPadding(const TPadding& Value) {
  if (Value == padding_) return;
  padding_ = Value;
  Realign();
  Invalidate();
}

void TWinControl::AlignControls(TControl*, TRect& R) {
  static constexpr TAlign kOrder[] = {alTop, alBottom, alLeft, alRight, alClient};
  // Each child's resize handler may free it, a sibling or this control.
  const TLifeMark alive = LifeMark();
  std::vector<std::pair<TControl*, TLifeMark>> children;
  for (TControl* c : controls_) children.emplace_back(c, c->LifeMark());
  for (TAlign a : kOrder) {
    for (const auto& [c, lives] : children) {
      if (!*alive) return;
      if (!*lives || c->Align() != a || !c->Visible()) continue;
      int w = c->Width(), h = c->Height();
      switch (a) {
        case alTop:
          c->SetBounds(R.Left, R.Top, R.Width(), h);
          R.Top += *lives ? c->Height() : h;
          break;
        case alBottom:
          c->SetBounds(R.Left, R.Bottom - h, R.Width(), h);
          R.Bottom -= *lives ? c->Height() : h;
          break;
        case alLeft:
          c->SetBounds(R.Left, R.Top, w, R.Height());
          R.Left += *lives ? c->Width() : w;
          break;
        case alRight:
          c->SetBounds(R.Right - w, R.Top, w, R.Height());
          R.Right -= *lives ? c->Width() : w;
          break;
        case alClient:
          c->SetBounds(R.Left, R.Top, R.Width(), R.Height());
          break;
        default:
          break;
      }
    }
  }
}

void TWinControl::ApplyAnchors(int OldWidth, int OldHeight) {
  int dw = Width() - OldWidth, dh = Height() - OldHeight;
  if ((dw == 0 && dh == 0) || IsLoading()) return;
  const TLifeMark alive = LifeMark();
  std::vector<std::pair<TControl*, TLifeMark>> children;
  for (TControl* c : controls_) children.emplace_back(c, c->LifeMark());
  for (const auto& [c, lives] : children) {
    if (!*alive) return;
    if (!*lives || c->Align() != alNone) continue;
    TAnchors a = c->Anchors();
    int l = c->Left(), t = c->Top(), w = c->Width(), h = c->Height();
    if (a.Contains(akRight)) {
      if (a.Contains(akLeft))
        w += dw;
      else
        l += dw;
    }
    if (a.Contains(akBottom)) {
      if (a.Contains(akTop))
        h += dh;
      else
        t += dh;
    }
    c->SetBounds(l, t, w, h);
  }
}

void TWinControl::SetTabStop(bool Value) {
  tabStop_ = Value;
  if (widget_ && !widget_->focusProxy()) widget_->setFocusPolicy(Value ? Qt::StrongFocus : Qt::ClickFocus);
}

int TWinControl::TabOrder() const {
  if (!parent_) return pendingTabOrder_;
  const auto& list = parent_->tabList_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TWinControl::SetTabOrder(int Value) {
  // Siblings read later in the same layout are not there yet: a stored place
  // is applied once all of them are.
  if (IsLoading() || !parent_) {
    pendingTabOrder_ = Value;
    return;
  }
  MoveInTabList(Value);
}

void TWinControl::MoveInTabList(int Value) {
  auto& list = parent_->tabList_;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  const int count = static_cast<int>(list.size());
  const int from = static_cast<int>(it - list.begin());
  const int to = std::clamp(Value, 0, count - 1);
  if (to == from) return;
  list.erase(it);
  list.insert(list.begin() + to, this);
  parent_->tabListMoved_ = true;
  parent_->ApplyTabChain();
}

void TWinControl::FixupTabList() {
  std::vector<TWinControl*> placed;
  for (TWinControl* w : tabList_)
    if (w->pendingTabOrder_ >= 0) placed.push_back(w);
  std::stable_sort(placed.begin(), placed.end(),
                   [](TWinControl* a, TWinControl* b) { return a->pendingTabOrder_ < b->pendingTabOrder_; });
  for (TWinControl* w : placed) {
    const int to = w->pendingTabOrder_;
    w->pendingTabOrder_ = -1;
    w->MoveInTabList(to);
  }
}

// Qt moves the focus along its own chain, which follows widget creation; once
// the order differs, the chain is laid again along the list.
void TWinControl::ApplyTabChain() {
  QWidget* prev = nullptr;
  for (TWinControl* w : tabList_) {
    if (!w->HandleAllocated()) continue;
    if (prev) QWidget::setTabOrder(prev, w->widget_);
    prev = w->widget_;
  }
}

void TWinControl::Loaded() {
  TControl::Loaded();
  if (pendingTabOrder_ >= 0 && parent_) parent_->FixupTabList();
}

bool TWinControl::CanFocus() const {
  for (const TControl* c = this; c; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return GetParentForm(this) != nullptr;
}

bool TWinControl::Focused() const {
  if (!widget_) return false;
  QWidget* f = QApplication::focusWidget();
  return f && (f == widget_ || f == widget_->focusProxy() || FindControl(f) == this);
}

void TWinControl::SetFocus() {
  if (TCustomForm* form = GetParentForm(this); form && form != this && form->ActiveControl() != this) {
    // The form focuses its new active control itself; a second attempt here
    // would make a control that refuses to be left report its refusal twice.
    // The control left may free this one in its exit handler.
    auto alive = LifeMark();
    form->SetActiveControl(this);
    if (!*alive || (widget_ && form->Showing() && CanFocus())) return;
  }
  HandleNeeded();
  // The control left may free this one from its exit handlers while Qt is
  // still moving the focus onto the widget: it is then freed afterwards.
  QWidget* w = widget_;
  auto* host = dynamic_cast<qt::HostIface*>(w);
  if (!host) {
    w->setFocus(Qt::OtherFocusReason);
    return;
  }
  qt::DepthScope busy(host);
  w->setFocus(Qt::OtherFocusReason);
}

bool TWinControl::Showing() const { return widget_ && widget_->isVisible(); }

namespace {

// A window beyond any screen, from a damaged layout, would still be painted
// whole at every update. A drop-down opens inside the work area of one
// screen, so none ever shows more than the largest work area.
QSize MostAWindowShows(const QWidget* Window) {
  QSize most(kMaxWindowExtent, kMaxWindowExtent);
  if (!IsPopupWidget(Window) && Window->windowType() != Qt::ToolTip) return most;
  QSize area;
  for (const QScreen* screen : QGuiApplication::screens())
    area = area.expandedTo(screen->availableGeometry().size());
  return area.isEmpty() ? most : most.boundedTo(area);
}

}  // namespace

// A parentless control's widget is a window of its own and stays hidden,
// unless it was made a drop-down: that one is meant to stand alone.
bool TWinControl::WidgetShouldBeVisible() const {
  return Visible() && (Parent() != nullptr || IsPopupWidget(widget_));
}

void TWinControl::SetVisible(bool Value) { TControl::SetVisible(Value); }

void TWinControl::VisibleChanged() {
  if (widget_) SetWidgetVisible(widget_, WidgetShouldBeVisible());
}

void TWinControl::Invalidate() {
  if (widget_) {
    widget_->update();
    if (ClientWidget() != widget_) ClientWidget()->update();
  }
}

void TWinControl::InvalidateRect(const TRect& R) {
  if (!widget_) return;
  const TPoint at = ClientToWidget({R.Left, R.Top});
  ClientWidget()->update(QRect(at.X, at.Y, R.Width(), R.Height()));
}

void TWinControl::BoundsChanged(const TRect& OldBounds) {
  if (widget_ && !syncingFromWidget_) {
    syncingFromWidget_ = true;
    if (widget_->isWindow()) {
      // A window's Left and Top are its frame's; its size is the client's,
      // up to what a screen shows (a pop-up read from a damaged layout too).
      const QSize most = MostAWindowShows(widget_);
      widget_->move(Left(), Top());
      widget_->resize(std::min(Width(), most.width()), std::min(Height(), most.height()));
    } else {
      const TPoint at = parent_ ? parent_->ClientToWidget({Left(), Top()}) : TPoint{Left(), Top()};
      widget_->setGeometry(at.X, at.Y, Width(), Height());
    }
    syncingFromWidget_ = false;
  }
  (void)OldBounds;
}

void TWinControl::SizeChanged(int OldWidth, int OldHeight) {
  if (widget_) AskNonClient();
  SyncScrollBars();
  // The children's resize handlers may free this control.
  const TLifeMark alive = LifeMark();
  ApplyAnchors(OldWidth, OldHeight);
  if (*alive) Realign();
  if (*alive) TControl::SizeChanged(OldWidth, OldHeight);
}

void TWinControl::ChildBoundsChanged(TControl*) {}

int TWinControl::ColorRole() const { return QPalette::Window; }

void TWinControl::ApplyFontToWidget() {
  if (!widget_) return;
  // A widget draws its own text through the glyph cache, which renders each
  // glyph whole: in a font taller than a screen, from a damaged layout, every
  // new glyph took a quarter of a gigabyte. No screen shows more of one.
  QFont font = qt::ToQFont(*Font());
  if (font.pixelSize() > qt::kMaxStyledExtent) font.setPixelSize(qt::kMaxStyledExtent);
  widget_->setFont(font);
  QPalette pal = widget_->palette();
  // The font colour is for a live control; a disabled one shows its text in
  // the system's grey, as the platform's own controls do.
  const QColor fc = qt::ToQColor(Font()->Color());
  const QColor grey = qt::ToQColor(clGrayText);
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    pal.setColor(QPalette::Active, role, fc);
    pal.setColor(QPalette::Inactive, role, fc);
    pal.setColor(QPalette::Disabled, role, grey);
  }
  widget_->setPalette(pal);
}

void TWinControl::ApplyColorToWidget() {
  if (!widget_) return;
  QPalette pal = widget_->palette();
  pal.setColor(static_cast<QPalette::ColorRole>(ColorRole()), qt::ToQColor(Color()));
  widget_->setPalette(pal);
}

void TWinControl::FontChanged() {
  ApplyFontToWidget();
  for (TControl* c : controls_) c->Perform(CM_PARENTFONTCHANGED);
  TControl::FontChanged();
}

void TWinControl::ColorChanged() {
  ApplyColorToWidget();
  for (TControl* c : controls_) c->Perform(CM_PARENTCOLORCHANGED);
  TControl::ColorChanged();
}

void TWinControl::EnabledChanged() {
  if (!widget_) return;
  const BeingEnabledScope walk(widget_);
  widget_->setEnabled(Enabled());
}

void TWinControl::TextChanged() { TControl::TextChanged(); }

void TWinControl::RouteInnerWidget(QWidget* Inner) {
  if (!Inner) return;
  if (!innerFilter_) innerFilter_ = std::make_unique<InnerFilter>(this);
  Inner->installEventFilter(innerFilter_.get());
}

void TWinControl::RouteMenuRequests(QWidget* Inner) {
  if (!Inner) return;
  if (!menuFilter_) menuFilter_ = std::make_unique<MenuRequestFilter>(this);
  Inner->installEventFilter(menuFilter_.get());
}

TPoint TWinControl::WidgetToClient(QWidget*, TPoint P, bool) { return P; }

bool TWinControl::WantsKey(std::uint16_t Key, TShiftState) {
  LRESULT code = Perform(WM_GETDLGCODE, Key);
  if (code & DLGC_WANTALLKEYS) return true;
  // A control may claim one special key for itself (a grid wants Enter while editing).
  if (Perform(CM_WANTSPECIALKEY, Key) != 0) return true;
  switch (Key) {
    case VK_TAB:
      return code & DLGC_WANTTAB;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      return code & DLGC_WANTARROWS;
    default:
      return false;
  }
}

// A key whose handler (the form's, when it previews keys, or the control's
// own) freed the control is used up: every override that stops on a
// cleared key then stops before touching the freed control.
void TWinControl::DoKeyDown(std::uint16_t& Key, TShiftState Shift) {
  const TLifeMark alive = LifeMark();
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview()) form->DoKeyDown(Key, Shift);
  if (!*alive || (Key != 0 && !Fire(this, OnKeyDown, this, Key, Shift))) Key = 0;
}

void TWinControl::DoKeyUp(std::uint16_t& Key, TShiftState Shift) {
  const TLifeMark alive = LifeMark();
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview()) form->DoKeyUp(Key, Shift);
  if (!*alive || (Key != 0 && !Fire(this, OnKeyUp, this, Key, Shift))) Key = 0;
}

void TWinControl::DoKeyPress(char16_t& Key) {
  const TLifeMark alive = LifeMark();
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview()) form->DoKeyPress(Key);
  if (!*alive || (Key != 0 && !Fire(this, OnKeyPress, this, Key))) Key = 0;
}

String ImeResultString() { return g_imeResult; }

bool TWinControl::TellFormOfFocus(TCustomForm* Form) { return Form->SetFocusedControl(this); }

void TWinControl::DoEnter() {
  // A control being freed that the focus still reaches (a child handing it
  // back as it hides) runs no handler of a half-gone control.
  if (!IsDestroying()) Fire(this, OnEnter, this);
}

void TWinControl::DoExit() { Fire(this, OnExit, this); }

void TWinControl::WndProc(TMessage& Message) {
  if (IsMouseMessage(Message.Msg) && RouteMouseToChild(Message)) return;
  TControl::WndProc(Message);
}

bool TWinControl::RouteMouseToChild(TMessage& m) {
  TPoint p{XPos(m.LParam), YPos(m.LParam)};
  TControl* target = mouseChild_ ? mouseChild_ : ControlAtPos(p);
  const TLifeMark alive = LifeMark();
  // The leave and enter handlers may free either child, or this control.
  const TLifeMark targetAlive = target ? target->LifeMark() : alive;
  if (m.Msg == WM_MOUSEMOVE && target != hoverChild_) {
    TControl* old = hoverChild_;
    hoverChild_ = target;
    if (old) old->Perform(CM_MOUSELEAVE);
    if (!*alive) return true;
    if (target && *targetAlive)
      target->Perform(CM_MOUSEENTER);
    else if (!target && Application)
      Application->SetHint(GetLongHint(GetControlHint(this)));  // back over this control itself
    if (!*alive) return true;
  }
  if (!target) return false;
  if (!*targetAlive) return true;
  if (IsButtonDown(m.Msg)) mouseChild_ = target;
  TMessage cm = m;
  cm.LParam = MakeLParam(p.X - target->Left(), p.Y - target->Top());
  {
    // The last release ends the routing also when the child's handler
    // raises (an error box follows): else the next press, wherever it
    // lands, would go to that child and act nowhere.
    TScopeExit released([&] {
      if (*alive && IsButtonUp(m.Msg) && (m.WParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0)
        mouseChild_ = nullptr;
    });
    target->CallWindowProc(cm);
  }
  if (!*alive) return true;
  m.Result = cm.Result;
  // The release was this window's: its context-menu message asks the
  // graphic control first.
  if (m.Msg == WM_RBUTTONUP && m.Result == 0) SendContextMenu(this, m);
  return true;
}

void TWinControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_HSCROLL:
    case WM_VSCROLL:
      // A scroll bar child's notice is reflected back to the bar, through
      // its window procedure (where a hook may listen).
      if (Message.LParam != 0) {
        for (TControl* c : controls_)
          if (reinterpret_cast<LPARAM>(c) == Message.LParam) {
            Message.Result = c->Perform(CN_BASE + Message.Msg, Message.WParam, Message.LParam);
            return;
          }
      }
      TControl::Dispatch(Message);
      return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      auto key = static_cast<std::uint16_t>(Message.WParam);
      TShiftState shift = ShiftStateFromQt(QApplication::keyboardModifiers(), 0);
      auto alive = LifeMark();
      // The control's containers see the key first and may take it.
      if (!ComponentState().Contains(csDesigning) &&
          Perform(CM_CHILDKEY, key, reinterpret_cast<LPARAM>(this)) != 0) {
        Message.Result = 1;
        return;
      }
      if (!*alive) {
        Message.Result = 1;
        return;
      }
      // Whether the control wants a dialog key the user pressed is asked
      // before it acts on the key: a grid wants Escape while its record
      // holds changes, and its Escape cancels them; asked afterwards it no
      // longer wants it, and the form's cancel button closed the dialog
      // too. A key sent by code (an editor handing keys to its drop-down)
      // is asked about afterwards, as before.
      auto dialogKey = [](std::uint16_t k) {
        return k == VK_RETURN || k == VK_ESCAPE || k == VK_TAB || k == VK_CANCEL;
      };
      const bool typed = !g_contexts.empty() && g_contexts.back()->msg == &Message;
      const std::uint16_t pressed = key;
      const bool askedBefore = typed && dialogKey(pressed);
      const bool wantedBefore = askedBefore && WantsKey(pressed, shift);
      if (!*alive) {
        Message.Result = 1;
        return;
      }
      DoKeyDown(key, shift);
      Message.WParam = key;
      if (!*alive) {
        Message.Result = 1;
        return;
      }
      if (key == 0) {
        Message.Result = 1;
        return;
      }
      // Keys the control does not take (Enter, Esc, Tab...) go to the form's buttons first.
      if (dialogKey(key) && !(askedBefore && key == pressed ? wantedBefore : WantsKey(key, shift))) {
        if (!*alive) {
          Message.Result = 1;
          return;
        }
        if (TCustomForm* form = GetParentForm(this)) {
          if (form->Perform(CM_DIALOGKEY, key, 0) != 0) {
            Message.Result = 1;
            return;
          }
        }
      }
      DefaultHandler(Message);
      return;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      auto key = static_cast<std::uint16_t>(Message.WParam);
      auto alive = LifeMark();
      DoKeyUp(key, ShiftStateFromQt(QApplication::keyboardModifiers(), 0));
      Message.WParam = key;
      if (key == 0 || !*alive) return;
      DefaultHandler(Message);
      return;
    }
    case WM_CHAR:
    case WM_SYSCHAR: {
      auto ch = static_cast<char16_t>(Message.WParam);
      auto alive = LifeMark();
      DoKeyPress(ch);
      Message.WParam = ch;
      if (ch == 0 || !*alive) return;
      // Alt with a letter is first offered to the form's controls as the
      // accelerator of a caption of theirs.
      if (Message.Msg == WM_SYSCHAR) {
        if (TCustomForm* form = GetParentForm(this); form && form->Perform(CM_DIALOGCHAR, ch, 0) != 0) {
          Message.Result = 1;
          return;
        }
        if (!*alive) return;
      }
      DefaultHandler(Message);
      return;
    }
    case WM_SETFOCUS: {
      auto alive = LifeMark();
      DefaultHandler(Message);
      if (!*alive) return;
      if (TCustomForm* form = GetParentForm(this); form && form != this && !TellFormOfFocus(form)) return;
      DoEnter();
      return;
    }
    case WM_KILLFOCUS: {
      auto alive = LifeMark();
      DefaultHandler(Message);
      if (*alive) DoExit();
      return;
    }
    case WM_SIZE: {
      DefaultHandler(Message);
      int w = LoWord(static_cast<std::uintptr_t>(Message.LParam));
      int h = HiWord(static_cast<std::uintptr_t>(Message.LParam));
      if (w != Width() || h != Height()) {
        // The resize handlers run inside; one may free this control.
        const TLifeMark alive = LifeMark();
        syncingFromWidget_ = true;
        TControl::SetBounds(Left(), Top(), w, h);
        if (*alive) syncingFromWidget_ = false;
      }
      return;
    }
    case WM_MOVE: {
      DefaultHandler(Message);
      if (widget_ && widget_->isWindow() && (widget_->x() != Left() || widget_->y() != Top())) {
        // The layout's handlers run inside; one may free this control.
        const TLifeMark alive = LifeMark();
        syncingFromWidget_ = true;
        TControl::SetBounds(widget_->x(), widget_->y(), Width(), Height());
        if (*alive) syncingFromWidget_ = false;
      }
      return;
    }
    case WM_GETDLGCODE:
      Message.Result = 0;
      return;
    case WM_MOUSEWHEEL:
      WheelMessage(Message, ShiftFromKeys(LoWord(Message.WParam)));
      return;
    case CM_BIDIMODECHANGED:
      if (widget_) widget_->setLayoutDirection(UseRightToLeftAlignment() ? Qt::RightToLeft : Qt::LeftToRight);
      for (TControl* c : std::vector<TControl*>(controls_)) c->Perform(CM_PARENTBIDIMODECHANGED);
      Invalidate();
      return;
    case WM_CONTEXTMENU:
      // A graphic control under the mouse has its menu shown first: this
      // window is its window.
      if (Message.Result == 0 && !IsKeyboardMenuPos(Message.LParam)) {
        const TPoint at = ScreenToClient({XPos(Message.LParam), YPos(Message.LParam)});
        if (TControl* c = ControlAtPos(at)) {
          auto alive = LifeMark();
          Message.Result = c->Perform(WM_CONTEXTMENU, Message.WParam, Message.LParam);
          if (!*alive) return;
        }
      }
      TControl::Dispatch(Message);
      return;
    case CM_CHILDKEY:
      // Up the parent chain until a container takes the key (Result not 0).
      if (TWinControl* parent = Parent())
        Message.Result = parent->Perform(CM_CHILDKEY, Message.WParam, Message.LParam);
      return;
    case CM_FOCUSCHANGED:
      // Broadcast down: every control may show where the focus is.
      for (TControl* c : std::vector<TControl*>(controls_))
        c->Perform(CM_FOCUSCHANGED, Message.WParam, Message.LParam);
      return;
    case CM_THEMECHANGED:
    case CM_SYSCOLORCHANGE:
      // Windowed children hear of it from Qt themselves; graphic ones through their parent.
      for (TControl* c : std::vector<TControl*>(controls_))
        if (!dynamic_cast<TWinControl*>(c)) c->Perform(Message.Msg, Message.WParam, Message.LParam);
      DefaultHandler(Message);
      return;
    default:
      TControl::Dispatch(Message);
  }
}

void TWinControl::DefaultHandler(TMessage& Message) {
  // A release's default handling ends in the context-menu message; a
  // descendant that calls this first sees the menu shown before it goes on.
  TLifeMark alive;
  if (Message.Msg == WM_RBUTTONUP) alive = LifeMark();
  if (!g_contexts.empty()) {
    EventContext* c = g_contexts.back();
    if (c->msg == &Message) {
      if (c->called) return;
      c->called = true;
      c->result = (*c->base)(c->event);
      if (alive && *alive) SendContextMenu(this, Message);
      return;
    }
  }
  // Sent or posted by code: no Qt event carries it, so the widget is told directly.
  NativeDefault(Message);
  if (alive && *alive) SendContextMenu(this, Message);
}

// What a Qt event becomes: the message to send, and what is done around
// sending it.
struct TWinControl::HostMessage {
  TMessage msg;
  // Qt is told the event was taken, whatever the control answers.
  bool accept = false;
  // A mouse move the hint timing hears of once the control has seen it.
  std::optional<TPoint> hintMove;
  // Where a click is taking the focus, to see whether this control lets it go.
  QPointer<QWidget> clickFocus;
};

// A key press on its way through the control: the key and the character
// as they came, whether the control left them to the widget, and what its
// handlers changed them to.
struct TWinControl::KeyStroke {
  std::uint16_t vk = 0;
  bool alt = false;
  QString text;
  bool keyWanted = false;
  bool charWanted = false;
  LRESULT keyResult = 0;
  std::uint16_t finalKey = 0;
  char16_t finalChar = 0;
};

namespace {

// Where a line edit keeps its selection while a composition shows in it.
constexpr const char* kHeldSelection = "jqHeldSelection";

// A disabled window takes no mouse or keyboard input. Qt's own handling
// ignores such an event (a mouse event then goes on to the parent); input
// sent straight to the widget must not reach the control's handlers either.
bool InputToDisabledWindow(QWidget* Source, QEvent* e) {
  if (Source->isEnabled()) return false;
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
      return true;
    default:
      return false;
  }
}

// A text window drops its selected text when a composition starts or ends;
// that text is for the typed characters to replace, so it is set aside
// while the window shows the composition.
void HoldSelection(QLineEdit* line, QPlainTextEdit* lines) {
  if (line && line->hasSelectedText()) {
    line->setProperty(kHeldSelection, QPoint(line->selectionStart(), line->selectionLength()));
    line->setCursorPosition(line->selectionStart());
  } else if (lines && lines->textCursor().hasSelection()) {
    QTextCursor c = lines->textCursor();
    lines->setProperty(kHeldSelection, QPoint(c.anchor(), c.position()));
    c.setPosition(c.selectionStart());
    lines->setTextCursor(c);
  }
}

void GiveSelectionBack(QLineEdit* line, QPlainTextEdit* lines) {
  if (line) {
    const QVariant held = line->property(kHeldSelection);
    if (!held.isValid()) return;
    line->setProperty(kHeldSelection, QVariant());
    line->setSelection(held.toPoint().x(), held.toPoint().y());
  } else if (lines) {
    const QVariant held = lines->property(kHeldSelection);
    if (!held.isValid()) return;
    lines->setProperty(kHeldSelection, QVariant());
    QTextCursor c = lines->textCursor();
    const int end = static_cast<int>(lines->document()->characterCount()) - 1;
    c.setPosition(std::clamp(held.toPoint().x(), 0, end));
    c.setPosition(std::clamp(held.toPoint().y(), 0, end), QTextCursor::KeepAnchor);
    lines->setTextCursor(c);
  }
}

TMessage WheelEventToMessage(QEvent* e) {
  auto* we = static_cast<QWheelEvent*>(e);
  NoteKeyboardModifiers(we->modifiers());
  int delta = we->angleDelta().y();
  TMessage m;
  m.Msg = WM_MOUSEWHEEL;
  m.WParam = (MouseKeys(we->buttons(), we->modifiers()) & 0xFFFF) |
             (static_cast<WPARAM>(static_cast<std::uint16_t>(static_cast<std::int16_t>(delta))) << 16);
  QPoint g = we->globalPosition().toPoint();
  m.LParam = MakeLParam(g.x(), g.y());
  return m;
}

TMessage KeyReleaseToMessage(QEvent* e) {
  auto* ke = static_cast<QKeyEvent*>(e);
  NoteKeyEventModifiers(ke->key(), ke->modifiers(), false);
  bool alt = ke->modifiers() & Qt::AltModifier;
  TMessage m;
  m.Msg = alt ? WM_SYSKEYUP : WM_KEYUP;
  m.WParam = VirtualKeyFromQt(ke->key(), ke->modifiers() & Qt::KeypadModifier);
  m.LParam = static_cast<LPARAM>(1 | (3u << 30));
  return m;
}

}  // namespace

// Each step either ends the event itself (its result is what Qt gets) or
// leaves a message for SendHostMessage. A step whose handlers freed the
// control ends the event, and nothing here touches the control after it.
bool TWinControl::HostEvent(QWidget* Source, QEvent* e, bool IsClient,
                            const std::function<bool(QEvent*)>& Base) {
  if (InputToDisabledWindow(Source, e)) return Base(e);
  // Qt has made the widget it gives the focus to the focus widget already.
  const BeingFocusedScope focusing(e->type() == QEvent::FocusOut ? QApplication::focusWidget() : nullptr);
  HostMessage m;
  std::optional<bool> done;
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
      done = MouseEventToMessage(Source, e, IsClient, m);
      break;
    case QEvent::ThemeChange:
    case QEvent::StyleChange:
    case QEvent::ApplicationPaletteChange:
      return LookChanged(e, IsClient, Base);
    case QEvent::InputMethod:
      return ComposeText(Source, e, Base);
    case QEvent::Wheel:
      m.msg = WheelEventToMessage(e);
      break;
    case QEvent::KeyPress:
      return KeyPressToMessages(e, Base);
    case QEvent::KeyRelease:
      m.msg = KeyReleaseToMessage(e);
      m.accept = true;
      break;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
      done = FocusEventToMessage(Source, e, IsClient, Base, m);
      break;
    case QEvent::Resize:
    case QEvent::Move:
      done = ResizeOrMoveToMessage(Source, e, IsClient, Base, m);
      break;
    case QEvent::Enter:
    case QEvent::Leave:
      done = EnterOrLeaveToMessage(e, IsClient, Base, m);
      break;
    case QEvent::ContextMenu:
      // The window system's own request for a click's menu (made at the
      // press on some systems) would show a second menu beside the one the
      // release's message shows. Those from the keyboard or from code go on.
      if (e->spontaneous() && static_cast<QContextMenuEvent*>(e)->reason() == QContextMenuEvent::Mouse) {
        e->accept();
        return true;
      }
      return Base(e);
    case QEvent::ToolTip:
      // The application times tool tips itself, from the mouse moves; the
      // platform's own timing would show a second one.
      e->accept();
      return true;
    case QEvent::Close:
      done = CloseToMessage(e, IsClient, Base, m);
      break;
    case QEvent::Show:
    case QEvent::Hide:
      done = ShowOrHideToMessage(Source, e, IsClient, Base, m);
      break;
    case QEvent::WindowStateChange:
      return FormStateEvent(e, IsClient, Base);
    case QEvent::WindowActivate:
      return FormActivateEvent(Source, e, IsClient, Base);
    default:
      return Base(e);
  }
  if (done) return *done;
  return SendHostMessage(e, m, Base);
}

// --- HostEvent: the steps

std::optional<bool> TWinControl::MouseEventToMessage(QWidget* Source, QEvent* e, bool IsClient,
                                                     HostMessage& m) {
  auto* me = static_cast<QMouseEvent*>(e);
  NoteKeyboardModifiers(me->modifiers());
  qt::NoteMousePos(qt::S(me->globalPosition().toPoint()));
  if (auto done = MouseToCaptureHolder(e)) return done;
  TPoint p = WidgetToClient(Source, qt::S(me->position().toPoint()), IsClient);
  if (Source == widget_ && nonClient_ != TPadding{}) {
    p = {p.X - nonClient_.Left, p.Y - nonClient_.Top};
    if (MouseOnFrame(e, p)) {
      // Taken here, so Qt does not hand it on to the parent either.
      e->accept();
      return true;
    }
  }
  m.msg.WParam = MouseKeys(me->buttons(), me->modifiers());
  m.msg.LParam = MakeLParam(p.X, p.Y);
  Qt::MouseButton b = me->button();
  int base = b == Qt::RightButton ? 3 : b == Qt::MiddleButton ? 6 : 0;
  if (e->type() == QEvent::MouseMove) {
    m.msg.Msg = WM_MOUSEMOVE;
    m.hintMove = p;
  } else if (e->type() == QEvent::MouseButtonPress) {
    m.msg.Msg = WM_LBUTTONDOWN + base;
  } else if (e->type() == QEvent::MouseButtonRelease) {
    m.msg.Msg = WM_LBUTTONUP + base;
  } else {
    // Without double-click support the second press is a plain press.
    m.msg.Msg = (controlStyle_.Contains(csDoubleClicks) ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) + base;
  }
  if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) {
    if (!AnnouncePress(p, m.msg.Msg)) return true;
  }
  m.accept = true;
  return std::nullopt;
}

// The window system hands the moves and the release to the window pressed;
// while another control holds the mouse they are that control's, in its own
// coordinates (a press on a drop button goes on as a drag in the list the
// button opened, and the release there chooses). A graphic control of this
// window is reached through the window itself.
std::optional<bool> TWinControl::MouseToCaptureHolder(QEvent* e) {
  if (e->type() != QEvent::MouseMove && e->type() != QEvent::MouseButtonRelease) return std::nullopt;
  TControl* holder = GetCaptureControl();
  if (!holder || holder == this) return std::nullopt;
  // A hidden holder (or one in a hidden window) is off the screen: the
  // window pressed keeps the stream, as before it took the mouse.
  for (const TControl* c = holder; c; c = c->Parent())
    if (!c->Visible()) return std::nullopt;
  TWinControl* parent = dynamic_cast<TWinControl*>(holder) ? nullptr : holder->Parent();
  if (parent == this) return std::nullopt;
  // A graphic control its window routes the press to goes on through that
  // window, which ends the routing with the release.
  TControl* to = parent && parent->mouseChild_ == holder ? parent : holder;
  auto* me = static_cast<QMouseEvent*>(e);
  const TPoint p = to->ScreenToClient(qt::S(me->globalPosition().toPoint()));
  const WPARAM keys = MouseKeys(me->buttons(), me->modifiers());
  const Qt::MouseButton b = me->button();
  const int base = b == Qt::RightButton ? 3 : b == Qt::MiddleButton ? 6 : 0;
  const std::uint32_t msg = e->type() == QEvent::MouseMove ? WM_MOUSEMOVE : WM_LBUTTONUP + base;
  e->accept();
  // The holder's handlers may free it, or this window: neither is touched after.
  Guarded([to, msg, keys, p] { to->Perform(msg, keys, MakeLParam(p.X, p.Y)); });
  return true;
}

// The frame is no part of the client: a press or a hover there is not the
// control's. A control holding the mouse hears of it anywhere, and a
// release ends a press wherever it happens.
bool TWinControl::MouseOnFrame(QEvent* e, TPoint P) const {
  auto* me = static_cast<QMouseEvent*>(e);
  const TRect client =
      Rect(0, 0, Width() - nonClient_.Left - nonClient_.Right, Height() - nonClient_.Top - nonClient_.Bottom);
  const TRect window =
      Rect(-nonClient_.Left, -nonClient_.Top, Width() - nonClient_.Left, Height() - nonClient_.Top);
  const bool press = e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick;
  const bool held =
      e->type() == QEvent::MouseButtonRelease || me->buttons() != Qt::NoButton || g_capture == this;
  return !client.Contains(P) && window.Contains(P) && (press || !held);
}

// The pressed window and each window around it hear of the press first
// (dock sites repaint their grabbers when a client is clicked). False when
// a handler freed the control.
bool TWinControl::AnnouncePress(TPoint P, std::uint32_t Msg) {
  lastPressPos_ = P;
  if (Application) Guarded([] { Application->CancelHint(); });
  auto alive = LifeMark();
  const LPARAM activate = MakeLParam(HTCLIENT, static_cast<int>(Msg));
  std::vector<TWinControl*> chain;
  for (TWinControl* w = this; w; w = w->Parent()) chain.push_back(w);
  TWinControl* top = chain.back();
  for (TWinControl* w : chain) {
    Guarded([&] { w->Perform(WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top), activate); });
    if (!*alive) return false;
  }
  return true;
}

// The platform's look changed: controls read their colours again.
bool TWinControl::LookChanged(QEvent* e, bool IsClient, const std::function<bool(QEvent*)>& Base) {
  if (IsClient) return Base(e);
  bool r = Base(e);
  auto alive = LifeMark();
  if (e->type() == QEvent::ApplicationPaletteChange) Guarded([this] { Perform(CM_SYSCOLORCHANGE); });
  if (*alive) Guarded([this] { Perform(CM_THEMECHANGED); });
  return r;
}

namespace {
// The second half of a character beyond 16 bits waits in the queue while
// its first half is handled, as the window system's queue holds it there:
// the handling may look at it, or take it out when it used the character
// up. What is still queued afterwards comes next.
void SendCharacterUnits(TWinControl* Target, std::uint32_t Msg, const QString& Text, LPARAM LParam,
                        const TLifeMark& Alive, const std::function<void(char16_t)>& SendUnit) {
  for (qsizetype i = 0; *Alive && i < Text.size(); ++i) {
    const char16_t unit = Text.at(i).unicode();
    std::uint64_t mark = 0;
    if (QChar::isHighSurrogate(unit) && i + 1 < Text.size() && Text.at(i + 1).isLowSurrogate())
      mark = detail::PostMarkedMessage(Target, Msg, Text.at(i + 1).unicode(), LParam);
    SendUnit(unit);
    // Taken out by the handling, or delivered by a loop it ran.
    if (mark != 0 && !detail::TakeMarkedMessage(mark)) ++i;
  }
}
}  // namespace

bool TWinControl::ComposeText(QWidget* Source, QEvent* e, const std::function<bool(QEvent*)>& Base) {
  if (!takesComposition_) return Base(e);
  auto* ie = static_cast<QInputMethodEvent*>(e);
  auto alive = LifeMark();
  if (!composing_ && !ie->preeditString().isEmpty()) {
    composing_ = true;
    Guarded([this] { Perform(WM_IME_STARTCOMPOSITION); });
    if (!*alive) return true;
  }
  // The window may have opened an editor of its own for the text: the
  // composition goes on there.
  QWidget* focus = QApplication::focusWidget();
  if (focus && focus != Source && Source->isAncestorOf(focus)) {
    if (ie->preeditString().isEmpty()) composing_ = false;
    detail::ForwardingInput forwarding;
    QApplication::sendEvent(focus, e);
    return true;
  }
  QLineEdit* line = qobject_cast<QLineEdit*>(Source);
  QPlainTextEdit* lines = qobject_cast<QPlainTextEdit*>(Source);
  if (!ie->commitString().isEmpty()) {
    // The window's own display of the composition goes before the
    // composed text is typed.
    QInputMethodEvent ended;
    HoldSelection(line, lines);
    Base(&ended);
    GiveSelectionBack(line, lines);
  }
  if (!ie->commitString().isEmpty()) {
    // The control sees the committed text whole first: it may judge or take
    // it as one piece of input instead of character by character.
    const String before = g_imeResult;
    g_imeResult = qt::S(ie->commitString());
    TScopeExit restore([&before] { g_imeResult = before; });
    LRESULT took = 0;
    Guarded([this, &took] { took = Perform(WM_IME_COMPOSITION, 0, GCS_RESULTSTR); });
    if (!*alive) return true;
    if (took == 0) {
      SendCharacterUnits(this, WM_CHAR, ie->commitString(), 0, alive,
                         [this](char16_t Unit) { Guarded([this, Unit] { Perform(WM_CHAR, Unit); }); });
      if (!*alive) return true;
    }
  }
  // What is still being composed shows where the window shows it (an
  // edit: at its caret); the text itself is only what was typed above.
  if (!ie->preeditString().isEmpty()) {
    QInputMethodEvent rest(ie->preeditString(), ie->attributes());
    HoldSelection(line, lines);
    Base(&rest);
  } else if (composing_) {
    QInputMethodEvent ended;
    Base(&ended);
    GiveSelectionBack(line, lines);
  }
  if (composing_ && ie->preeditString().isEmpty()) {
    composing_ = false;
    Guarded([this] { Perform(WM_IME_ENDCOMPOSITION); });
  }
  e->accept();
  return true;
}

bool TWinControl::KeyPressToMessages(QEvent* e, const std::function<bool(QEvent*)>& Base) {
  auto* ke = static_cast<QKeyEvent*>(e);
  NoteKeyEventModifiers(ke->key(), ke->modifiers(), true);
  if (Application) Guarded([] { Application->CancelHint(); });
  KeyStroke k;
  k.vk = VirtualKeyFromQt(ke->key(), ke->modifiers() & Qt::KeypadModifier);
  k.alt = ke->modifiers() & Qt::AltModifier;
  k.text = ke->text();
  if (k.vk == VK_DELETE) k.text.clear();  // no character for Delete
  k.finalKey = k.vk;
  k.finalChar = k.text.isEmpty() ? 0 : k.text.at(0).unicode();
  auto alive = LifeMark();
  Guarded([&] { SendKeyStroke(k, e, alive); });
  if (!*alive) return true;
  // The menu key and Shift+F10 that reach the default handling ask for the
  // control's menu, as a right click does.
  const Qt::KeyboardModifiers mods =
      ke->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (k.keyWanted && k.keyResult == 0 &&
      ((k.finalKey == VK_APPS && mods == Qt::NoModifier) ||
       (k.finalKey == VK_F10 && mods == Qt::ShiftModifier))) {
    e->accept();
    Guarded([this] { Perform(WM_CONTEXTMENU, 0, KeyboardMenuPos); });
    return true;
  }
  // A key down answered with a result was taken by the control, even when
  // its handling passed through the default first (Shift+Insert pastes
  // through the control's own paste): the widget must not act on it a
  // second time.
  if (k.keyWanted && k.keyResult == 0 && (k.text.isEmpty() || k.charWanted))
    Guarded([&] { PassKeyToWidget(k, e, Base); });
  e->accept();
  return true;
}

// The key down, then its character; the control may be freed by either,
// which Alive tells.
void TWinControl::SendKeyStroke(KeyStroke& k, QEvent* e, const TLifeMark& Alive) {
  auto* ke = static_cast<QKeyEvent*>(e);
  TMessage kd{k.alt ? WM_SYSKEYDOWN : WM_KEYDOWN, k.vk,
              static_cast<LPARAM>(1 | (ke->isAutoRepeat() ? (1 << 30) : 0)), 0};
  std::function<bool(QEvent*)> markKey = [&](QEvent*) {
    k.keyWanted = true;
    return true;
  };
  EventContext ctx{&kd, &markKey, e};
  if (k.vk != 0) {
    ContextScope scope(&ctx);
    CallWindowProc(kd);
    k.finalKey = static_cast<std::uint16_t>(kd.WParam);
  } else {
    // Text without a key code of its own (input methods, other scripts).
    k.keyWanted = true;
  }
  k.keyResult = kd.Result;
  if (!*Alive || kd.Result != 0 || k.text.isEmpty()) return;
  const std::uint32_t charMsg = k.alt ? WM_SYSCHAR : WM_CHAR;
  std::function<bool(QEvent*)> markChar = [&](QEvent*) {
    k.charWanted = true;
    return true;
  };
  // A character beyond the 16-bit range (or text of several) comes as one
  // message per UTF-16 unit; a native control that leaves the text to its
  // own handling still gets it whole afterwards, once.
  bool first = true;
  SendCharacterUnits(this, charMsg, k.text, 1, Alive, [&](char16_t Unit) {
    TMessage ch{charMsg, static_cast<WPARAM>(Unit), 1, 0};
    EventContext cctx{&ch, &markChar, e};
    {
      ContextScope scope(&cctx);
      CallWindowProc(ch);
    }
    if (first) k.finalChar = static_cast<char16_t>(ch.WParam);
    first = false;
  });
}

// The widget types the key as the control's handlers left it.
void TWinControl::PassKeyToWidget(const KeyStroke& k, QEvent* e, const std::function<bool(QEvent*)>& Base) {
  auto* ke = static_cast<QKeyEvent*>(e);
  bool changed = k.finalKey != k.vk || (!k.text.isEmpty() && k.finalChar != k.text.at(0).unicode());
  if (!changed) {
    Base(e);
    return;
  }
  int qk = k.finalKey == k.vk ? ke->key() : QtKeyFromVirtualKey(k.finalKey);
  QString t = k.text.isEmpty() ? QString() : QString(QChar(k.finalChar));
  QKeyEvent replaced(QEvent::KeyPress, qk, ke->modifiers(), t, ke->isAutoRepeat());
  Base(&replaced);
}

std::optional<bool> TWinControl::FocusEventToMessage(QWidget* Source, QEvent* e, bool IsClient,
                                                     const std::function<bool(QEvent*)>& Base,
                                                     HostMessage& m) {
  // The focus leaving an old window and coming to its new one is no move.
  if (InRecreation(this)) return Base(e);
  auto* fe = static_cast<QFocusEvent*>(e);
  TCustomForm* form = GetParentForm(this);
  if (form == this) form = nullptr;
  if (fe->reason() == Qt::ActiveWindowFocusReason || fe->reason() == Qt::PopupFocusReason) {
    if (std::optional<bool> done = ActivationFocus(e, form, Base)) return done;
  }
  if (e->type() == QEvent::FocusOut && IsClient && widget_ && Source != widget_ && widget_->hasFocus())
    return Base(e);
  // The focus a popup (a menu) took was not taken from the control, which
  // heard no exit then. When the focus goes on from there to another control
  // (a click past the menu), the one that had it leaves first: it checks and
  // stores what was typed into it.
  if (e->type() == QEvent::FocusIn && form && form->focusTold_ && form->focusTold_ != this) {
    TWinControl* old = form->focusTold_;
    form->focusTold_ = nullptr;
    auto alive = LifeMark();
    Guarded([old] { old->Perform(WM_KILLFOCUS); });
    if (!*alive) return true;
    form = GetParentForm(this);
    if (form == this) form = nullptr;
  }
  m.msg.Msg = e->type() == QEvent::FocusIn ? WM_SETFOCUS : WM_KILLFOCUS;
  // The control losing the focus, or the one receiving it.
  m.msg.WParam = OtherFocusControl(
      e->type() == QEvent::FocusIn ? FocusBefore().data() : QApplication::focusWidget(), this);
  if (e->type() == QEvent::FocusOut && fe->reason() == Qt::MouseFocusReason &&
      QApplication::focusWidget() != Source)
    m.clickFocus = QApplication::focusWidget();
  if (form && m.msg.Msg == WM_SETFOCUS)
    form->focusTold_ = this;
  else if (form && form->focusTold_ == this)
    form->focusTold_ = nullptr;
  return std::nullopt;
}

// Window activation moves no focus between controls. But Qt hands the
// first focus of a newly shown window, and a focus set while the window
// was inactive, over as activation: that control has not been told yet and
// must enter like any other. Form is the control's form again afterwards.
std::optional<bool> TWinControl::ActivationFocus(QEvent* e, TCustomForm*& form,
                                                 const std::function<bool(QEvent*)>& Base) {
  if (e->type() == QEvent::FocusOut || !form || form->focusTold_ == this) return Base(e);
  // Qt moves the focus on as the windows of controls being freed go.
  for (TControl* c = this; c; c = c->Parent())
    if (c->IsDestroying()) return Base(e);
  if (TWinControl* old = form->focusTold_) {
    form->focusTold_ = nullptr;
    auto alive = LifeMark();
    Guarded([old] { old->Perform(WM_KILLFOCUS); });
    if (!*alive) return true;
    form = GetParentForm(this);
    if (!form || form == this) return Base(e);
  }
  return std::nullopt;
}

std::optional<bool> TWinControl::ResizeOrMoveToMessage(QWidget* Source, QEvent* e, bool IsClient,
                                                       const std::function<bool(QEvent*)>& Base,
                                                       HostMessage& m) {
  if (IsClient) return Base(e);
  if (e->type() == QEvent::Resize) {
    m.msg.Msg = WM_SIZE;
    m.msg.WParam = SIZE_RESTORED;
    m.msg.LParam = MakeLParam(Source->width(), Source->height());
  } else {
    m.msg.Msg = WM_MOVE;
    m.msg.LParam = MakeLParam(Source->x(), Source->y());
  }
  return std::nullopt;
}

std::optional<bool> TWinControl::EnterOrLeaveToMessage(QEvent* e, bool IsClient,
                                                       const std::function<bool(QEvent*)>& Base,
                                                       HostMessage& m) {
  if (IsClient) return Base(e);
  if (e->type() == QEvent::Enter) {
    m.msg.Msg = CM_MOUSEENTER;
    return std::nullopt;
  }
  // The hint's and the child's handlers may free this control.
  const TLifeMark alive = LifeMark();
  if (Application) Guarded([this] { Application->CancelControlHint(this); });
  if (!*alive) return true;
  m.msg.Msg = CM_MOUSELEAVE;
  if (hoverChild_) {
    TControl* old = hoverChild_;
    hoverChild_ = nullptr;
    Guarded([old] { old->Perform(CM_MOUSELEAVE); });
    if (!*alive) return true;
  }
  return std::nullopt;
}

std::optional<bool> TWinControl::CloseToMessage(QEvent* e, bool IsClient,
                                                const std::function<bool(QEvent*)>& Base, HostMessage& m) {
  if (IsClient) return Base(e);
  m.msg.Msg = WM_CLOSE;
  // The form decides whether and how it closes.
  e->ignore();
  return std::nullopt;
}

std::optional<bool> TWinControl::ShowOrHideToMessage(QWidget* Source, QEvent* e, bool IsClient,
                                                     const std::function<bool(QEvent*)>& Base,
                                                     HostMessage& m) {
  // Spontaneous shows and hides come from minimising and restoring.
  if (IsClient || e->spontaneous() || Source != widget_ || !Source->isWindow()) return Base(e);
  m.msg.Msg = WM_SHOWWINDOW;
  m.msg.WParam = e->type() == QEvent::Show ? 1 : 0;
  return std::nullopt;
}

bool TWinControl::FormStateEvent(QEvent* e, bool IsClient, const std::function<bool(QEvent*)>& Base) {
  if (auto* form = dynamic_cast<TCustomForm*>(this); form && !IsClient) {
    bool r = Base(e);
    form->SyncWindowState();
    form->WindowStateChangedBySystem();
    return r;
  }
  return Base(e);
}

bool TWinControl::FormActivateEvent(QWidget* Source, QEvent* e, bool IsClient,
                                    const std::function<bool(QEvent*)>& Base) {
  if (auto* form = dynamic_cast<TCustomForm*>(this); form && !IsClient && Source == widget_) {
    bool r = Base(e);
    form->WindowActivated();
    return r;
  }
  return Base(e);
}

// The message goes through the control's window procedure with Qt's own
// handling of the event as its default.
bool TWinControl::SendHostMessage(QEvent* e, HostMessage& m, const std::function<bool(QEvent*)>& Base) {
  auto alive = LifeMark();
  EventContext ctx{&m.msg, &Base, e};
  Guarded([&] {
    ContextScope scope(&ctx);
    CallWindowProc(m.msg);
  });
  if (m.clickFocus && QApplication::focusWidget() != m.clickFocus) RefusedClick::Arm(m.clickFocus);
  if (!*alive) return true;
  // After the control saw the move, so that it answers for the point the
  // mouse is at now.
  if (m.hintMove && Application) Guarded([&] { Application->HintMouseMoved(this, *m.hintMove); });
  if (!*alive) return true;
  // A wheel the control took goes no further up the parents.
  if (m.accept || (e->type() == QEvent::Wheel && m.msg.Result != 0)) e->accept();
  if (e->type() == QEvent::Close) return true;
  return ctx.called ? ctx.result : true;
}

void TWinControl::HostPaint(QWidget* Source, QEvent* e, const std::function<void()>& Base, bool IsClient) {
  const auto* event = static_cast<QPaintEvent*>(e);
  if (!IsClient && Source == widget_ && nonClient_ != TPadding{}) {
    PaintFramed(Source, e, Base);
    return;
  }
  TRect area = qt::S(event->rect());
  qt::PaintScope scope(Source, event->region());
  if (IsClient) {
    Guarded([&] { PaintClient(Source, area); });
    return;
  }
  SendPaint(e, Source, area, Base);
}

// Windows' order: the frame first, then the client area, which is painted
// moved to its origin and clipped to it.
void TWinControl::PaintFramed(QWidget* Source, QEvent* e, const std::function<void()>& Base) {
  const auto* event = static_cast<QPaintEvent*>(e);
  const QRect client(nonClient_.Left, nonClient_.Top,
                     std::max(0, Width() - nonClient_.Left - nonClient_.Right),
                     std::max(0, Height() - nonClient_.Top - nonClient_.Bottom));
  if (!(event->region() - client).isEmpty()) {
    qt::PaintScope scope(Source, event->region());
    auto alive = LifeMark();
    Guarded([this] { Perform(WM_NCPAINT, 1, 0); });
    if (!*alive) return;
  }
  const QRegion inside = event->region() & client;
  if (inside.isEmpty()) return;
  qt::PaintScope scope(Source, event->region(), client);
  SendPaint(e, Source, qt::S(inside.boundingRect().translated(-client.topLeft())), Base);
}

void TWinControl::SendPaint(QEvent* e, QWidget* Source, const TRect& Area,
                            const std::function<void()>& Base) {
  TMessage m{WM_PAINT, 0, 0, 0};
  std::function<bool(QEvent*)> paint = [&](QEvent*) {
    PaintWindow(Source, Area, Base);
    return true;
  };
  EventContext ctx{&m, &paint, e};
  Guarded([&] {
    ContextScope scope(&ctx);
    CallWindowProc(m);
  });
}

void TWinControl::PaintWindow(QWidget* Target, const TRect& Area, const std::function<void()>& Base) {
  Base();
  bool graphicChildren = std::any_of(controls_.begin(), controls_.end(), [](TControl* c) {
    return dynamic_cast<TGraphicControl*>(c) != nullptr;
  });
  if (!graphicChildren && overlay_.empty()) return;
  QPainter p(Target);
  qt::ClipToPaint(p);
  const TLifeMark alive = LifeMark();
  PaintControls(p, Area);
  if (*alive) PaintOverlay(p);
}

void TWinControl::PaintClient(QWidget* Target, const TRect& Area) {
  QPainter p(Target);
  qt::ClipToPaint(p);
  p.fillRect(Q(Area), qt::ToQColor(Color()));
  const TLifeMark alive = LifeMark();
  PaintControls(p, Area);
  if (*alive) PaintOverlay(p);
}

// A paint handler may free its control, a sibling or this control: a
// paint that lost its control ends there.
void TWinControl::PaintControls(QPainter& p, const TRect& Area) {
  const TLifeMark alive = LifeMark();
  std::vector<std::pair<TControl*, TLifeMark>> children;
  for (TControl* c : controls_) children.emplace_back(c, c->LifeMark());
  for (const auto& [c, lives] : children) {
    if (!*alive) return;
    auto* g = dynamic_cast<TGraphicControl*>(c);
    if (!*lives || !g || !g->Visible()) continue;
    TRect r = g->BoundsRect(), x;
    if (!IntersectRect(x, r, Area)) continue;
    p.save();
    p.translate(r.Left, r.Top);
    p.setClipRect(QRect(0, 0, r.Width(), r.Height()), p.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    g->Canvas()->Attach(&p);
    Guarded([g] { g->Perform(WM_PAINT); });
    if (*lives) g->Canvas()->Detach();
    p.restore();
  }
}

void TWinControl::ToggleOverlay(const TOverlayItem& Item) {
  auto it = std::find(overlay_.begin(), overlay_.end(), Item);
  if (it != overlay_.end())
    overlay_.erase(it);
  else
    overlay_.push_back(Item);
  if (widget_) ClientWidget()->update();
}

void TWinControl::ClearOverlay() {
  if (overlay_.empty()) return;
  overlay_.clear();
  if (widget_) ClientWidget()->update();
}

void TWinControl::PaintOverlay(QPainter& Painter) {
  if (overlay_.empty()) return;
  TCanvas c;
  c.Attach(&Painter);
  for (const TOverlayItem& item : overlay_) {
    if (item.kind == TOverlayItem::FocusRect) {
      c.DrawFocusRect(Rect(item.a.X, item.a.Y, item.b.X, item.b.Y));
    } else {
      c.Pen()->SetMode(pmXor);
      c.Pen()->SetColor(item.color);
      c.Pen()->SetWidth(item.width);
      c.MoveTo(item.a.X, item.a.Y);
      c.LineTo(item.b.X, item.b.Y);
    }
  }
  c.Detach();
}

// --- non-client frame ------------------------------------------------------------

bool TWinControl::AskNonClient() {
  const TRect window = BoundsRect();
  TRect client = window;
  Perform(WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&client));
  // An answer outside the window leaves no frame on that side.
  TPadding frame{std::max(0, client.Left - window.Left), std::max(0, client.Top - window.Top),
                 std::max(0, window.Right - client.Right), std::max(0, window.Bottom - client.Bottom)};
  if (frame == nonClient_) return false;
  nonClient_ = frame;
  NonClientChanged();
  return true;
}

void TWinControl::NonClientChanged() { PlaceInsideFrame(); }

void TWinControl::PlaceInsideFrame() {
  if (!widget_) return;
  for (TControl* c : controls_) {
    auto* w = dynamic_cast<TWinControl*>(c);
    if (!w || !w->widget_ || w->widget_->isWindow()) continue;
    const TPoint at = ClientToWidget({w->Left(), w->Top()});
    w->widget_->setGeometry(at.X, at.Y, w->Width(), w->Height());
  }
  SyncScrollBars();
  widget_->update();
}

void TWinControl::SetWindowPos(int X, int Y, int CX, int CY, unsigned Flags) {
  const int oldWidth = Width(), oldHeight = Height();
  const TRect oldClient = ClientRect();
  // The resize handlers run inside; one may free this control.
  const TLifeMark alive = LifeMark();
  SetBounds(Flags & SWP_NOMOVE ? Left() : X, Flags & SWP_NOMOVE ? Top() : Y,
            Flags & SWP_NOSIZE ? Width() : CX, Flags & SWP_NOSIZE ? Height() : CY);
  if (!*alive || !(Flags & SWP_FRAMECHANGED) || !widget_) return;
  AskNonClient();
  // A new frame shows at once; a client of another size is laid out again
  // (a change of the window's size did that already).
  widget_->update();
  if (Width() == oldWidth && Height() == oldHeight && ClientRect() != oldClient) {
    Realign();
    if (!IsLoading()) Resize();
  }
}

void TWinControl::RedrawWindow(const TRect* Update, unsigned Flags) {
  if (!widget_) return;
  if (Flags & RDW_INVALIDATE) {
    if (Flags & RDW_FRAME)
      widget_->update();
    else
      InvalidateRect(Update ? *Update : ClientRect());
  }
  if (Flags & RDW_UPDATENOW) this->Update();
}

TWindowCanvas::TWindowCanvas(TWinControl* Control) {
  if (!Control || !Control->HandleAllocated()) return;
  QWidget* w = Control->Widget();
  const QRegion* painting = qt::PaintRegionOf(w);
  if (!painting || w->paintingActive()) return;
  painter_ = std::make_unique<QPainter>(w);
  painter_->setClipRegion(*painting);
  Attach(painter_.get());
}

TWindowCanvas::~TWindowCanvas() {
  if (!painter_) return;
  Detach();
  painter_->end();
}

// --- TCustomControl ----------------------------------------------------------------

const TClassInfo& TCustomControl::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TCustomControl>("TCustomControl", &TWinControl::StaticClassInfo()).Build();
  return info;
}

TCustomControl::TCustomControl(TComponent* AOwner)
    : TWinControl(AOwner), canvas_(std::make_unique<TControlCanvas>(this)) {}

TCustomControl::~TCustomControl() { BeginDestroy(); }

void TCustomControl::PaintWindow(QWidget* Target, const TRect& Area, const std::function<void()>&) {
  QPainter p(Target);
  // Paint sees the area to repaint as its canvas's clip: a partial
  // invalidate repaints only what lies in it.
  qt::ClipToPaint(p);
  if (!controlStyle_.Contains(csOpaque)) p.fillRect(Q(Area), qt::ToQColor(Color()));
  // The paint handler may free the control: its paint ends there.
  const TLifeMark alive = LifeMark();
  canvas_->Attach(&p);
  {
    TScopeExit detach([this, &alive] {
      if (*alive) canvas_->Detach();
    });
    Paint();
  }
  if (!*alive) return;
  PaintControls(p, Area);
  if (*alive) PaintOverlay(p);
}

}  // namespace ui
