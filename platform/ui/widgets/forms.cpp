#include "platform/ui/widgets/forms.h"

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "platform/classes/scoped_change.h"
#include "platform/ui/core/application.h"
#include "platform/ui/core/blocking_modal.h"
#include "platform/ui/core/guard.h"
#include "platform/ui/core/host.h"
#include "platform/ui/core/qt_bridge.h"
#include "platform/ui/core/window_stacking.h"

namespace ui {

// --- TScrollingWinControl ---------------------------------------------------------

const TClassInfo& TScrollingWinControl::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TScrollingWinControl>("TScrollingWinControl", &TCustomControl::StaticClassInfo()).Build();
  return info;
}

// --- TCustomForm -----------------------------------------------------------------------

namespace {

// Windows hidden with the minimised main form, shown again when it comes back.
std::vector<QPointer<QWidget>>& HiddenWithMainForm() {
  static std::vector<QPointer<QWidget>> hidden;
  return hidden;
}

// A modal window is shown (a form's, a box, a file dialog): the window
// manager keeps it above its owner and raises both together, so nothing the
// program raises may go above it.
bool ModalWindowShown() {
  if (Application && Application->ModalLevel() > 0) return true;
  QWidget* modal = QApplication::activeModalWidget();
  return modal && modal->isVisible();
}

// The shown modal window the user has to answer before W takes input.
QWidget* BlockingModal(QWidget* W) {
  QWindow* blocking = detail::BlockingModal(W ? W->windowHandle() : nullptr);
  if (!blocking) return nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowHandle() == blocking) return w;
  return nullptr;
}

// What the main form last saw of the window manager's stacking, so that it
// answers only the changes others made: a side window that went below it
// since. Its own raises only lift side windows, which asks nothing more. A
// window manager that answered each raise with another change would keep
// both busy for good: beyond a handful of answers a second it waits.
class StackingWatch {
 public:
  // The order to compare with, and the new one remembered; nothing while a
  // modal window is shown, so that the order from before it opened is
  // compared once it has closed.
  bool Look(std::vector<WId>& Before, std::vector<WId>& Now) {
    if (ModalWindowShown()) return false;
    Now = qt::WindowStacking();
    Before.swap(seen_);
    seen_ = Now;
    return true;
  }
  bool MayAnswer() {
    if (!burst_.isValid() || burst_.elapsed() > 1000) {
      burst_.start();
      answers_ = 0;
    }
    return ++answers_ <= kAnswersPerSecond;
  }
  void Forget() { seen_.clear(); }

 private:
  static constexpr int kAnswersPerSecond = 8;
  std::vector<WId> seen_;
  QElapsedTimer burst_;
  int answers_ = 0;
};

StackingWatch& Watch() {
  static StackingWatch watch;
  return watch;
}

}  // namespace

const TClassInfo& TCustomForm::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TCustomForm>("TCustomForm", &TScrollingWinControl::StaticClassInfo())
          .Str("Caption", &TCustomForm::Caption, &TCustomForm::SetCaption)
          .Integer("ClientWidth", &TCustomForm::ClientWidth, &TCustomForm::SetClientWidth)
          .NotStored()
          .Integer("ClientHeight", &TCustomForm::ClientHeight, &TCustomForm::SetClientHeight)
          .NotStored()
          .Enum("BorderStyle", "TFormBorderStyle",
                {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"},
                &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle, bsSizeable)
          .Enum("Position", "TPosition",
                {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter",
                 "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter"},
                &TCustomForm::Position, &TCustomForm::SetPosition, poDesigned)
          .Enum("WindowState", "TWindowState", {"wsNormal", "wsMinimized", "wsMaximized"},
                &TCustomForm::WindowState, &TCustomForm::SetWindowState, wsNormal)
          .Enum("FormStyle", "TFormStyle", {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"},
                &TCustomForm::FormStyle, &TCustomForm::SetFormStyle, fsNormal)
          .Boolean("KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview, 0)
          .Integer("PixelsPerInch", &TCustomForm::PixelsPerInch, nullptr)
          .Object("ActiveControl", "TWinControl", &TCustomForm::ActiveControl, &TCustomForm::SetActiveControl)
          .Build();
  return info;
}

TCustomForm::TCustomForm(TComponent* AOwner) : TScrollingWinControl(AOwner) {
  BeginLoading();
  controlStyle_ =
      TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  TControl::SetVisible(false);
  SetParentFont(false);
  SetColor(clBtnFace);
  SetBounds(0, 0, 320, 240);
}

TCustomForm::~TCustomForm() {
  BeginDestroy();
  if (modalLoop_) modalLoop_->exit(0);
  if (Application) Application->FormDestroyed(this);
}

void TCustomForm::AfterConstruction() {
  TScrollingWinControl::AfterConstruction();
  DoCreate();
}

void TCustomForm::BeforeDestruction() {
  if (!destroyRaised_) {
    destroyRaised_ = true;
    Guarded([this] { DoDestroy(); });
  }
  TScrollingWinControl::BeforeDestruction();
}

void TCustomForm::DoCreate() { Fire(this, OnCreate, this); }
void TCustomForm::DoShow() { Fire(this, OnShow, this); }
void TCustomForm::DoHide() { Fire(this, OnHide, this); }
void TCustomForm::DoClose(TCloseAction& Action) { Fire(this, OnClose, this, Action); }
void TCustomForm::DoDestroy() { Fire(this, OnDestroy, this); }

QWidget* TCustomForm::CreateWidget(QWidget* Parent) {
  if (Parent) return new qt::Host<QWidget>(this, false, Parent);
  return new qt::Host<QWidget>(this, false, nullptr, Qt::Window);
}

void TCustomForm::InitWidget() {
  widget_->setWindowTitle(qt::Q(text_));
  widget_->setAttribute(Qt::WA_DeleteOnClose, false);
  ApplyWindowFlags();
}

void TCustomForm::ApplyWindowFlags() {
  if (!widget_ || Parent()) return;
  Qt::WindowFlags f = Qt::Window;
  // Naming any title-bar hint turns Qt's defaults off, so only the buttons
  // asked for appear and the window manager offers no other way to them.
  Qt::WindowFlags menu = Qt::WindowFlags();
  if (borderIcons_.Contains(biSystemMenu)) menu = Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  switch (borderStyle_) {
    case bsNone:
      f |= Qt::FramelessWindowHint;
      break;
    case bsDialog:
      f = Qt::Dialog | Qt::WindowTitleHint | menu;
      break;
    case bsToolWindow:
    case bsSizeToolWin:
      f = Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
      break;
    case bsSingle:
    case bsSizeable:
      // A plain window, owned by nobody in the window system's eyes: window
      // managers minimise a window together with the one it is transient
      // for, so a side window transient for the main form would take the
      // whole program with it. The main form keeps these in front itself.
      f = Qt::Window | Qt::WindowTitleHint | menu;
      if (borderIcons_.Contains(biSystemMenu) && borderIcons_.Contains(biMinimize))
        f |= Qt::WindowMinimizeButtonHint;
      if (borderIcons_.Contains(biSystemMenu) && borderIcons_.Contains(biMaximize))
        f |= Qt::WindowMaximizeButtonHint;
      break;
  }
  if (formStyle_ == fsStayOnTop) f |= Qt::WindowStaysOnTopHint;
  bool shown = widget_->isVisible();
  widget_->setWindowFlags(f);
  BoundsChanged(BoundsRect());
  if (shown) widget_->show();
}

// A damaged layout may size a form far beyond any screen; the window
// system would still paint all of it at every update, as with a scroll bar,
// and a client size added to the frame would wrap round the int.
void TCustomForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TScrollingWinControl::SetBounds(ALeft, ATop, std::min(AWidth, kMaxFormExtent),
                                  std::min(AHeight, kMaxFormExtent));
}

void TCustomForm::SetClientWidth(int Value) {
  SetWidth(Width() - ClientWidth() + std::clamp(Value, 0, kMaxFormExtent));
}

void TCustomForm::SetClientHeight(int Value) {
  SetHeight(Height() - ClientHeight() + std::clamp(Value, 0, kMaxFormExtent));
}

void TCustomForm::BoundsChanged(const TRect& OldBounds) {
  TScrollingWinControl::BoundsChanged(OldBounds);
  if (!widget_ || Parent()) return;
  bool fixed = borderStyle_ == bsDialog || borderStyle_ == bsSingle || borderStyle_ == bsToolWindow;
  if (fixed && windowState_ == wsNormal) {
    // Size constraints may ask for more than the bounds hold: the window
    // still shows no more than a screen.
    const int w = std::min(Width(), kMaxFormExtent), h = std::min(Height(), kMaxFormExtent);
    widget_->setMinimumSize(w, h);
    widget_->setMaximumSize(w, h);
  } else {
    widget_->setMinimumSize(0, 0);
    widget_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
}

void TCustomForm::SetBorderStyle(TFormBorderStyle Value) {
  if (Value == borderStyle_) return;
  borderStyle_ = Value;
  ApplyWindowFlags();
}

void TCustomForm::SetBorderIcons(TBorderIcons Value) {
  if (Value == borderIcons_) return;
  borderIcons_ = Value;
  ApplyWindowFlags();
}

void TCustomForm::SetFormStyle(TFormStyle Value) {
  if (Value == formStyle_) return;
  formStyle_ = Value;
  ApplyWindowFlags();
}

TRect TCustomForm::NormalBoundsRect() const {
  if (windowState_ != wsNormal && widget_) {
    const QRect g = widget_->normalGeometry();
    if (g.isValid()) return Bounds(g.x(), g.y(), g.width(), g.height());
  }
  return BoundsRect();
}

void TCustomForm::SetNormalBoundsRect(const TRect& R) {
  if (windowState_ == wsNormal || !widget_) {
    SetBounds(R.Left, R.Top, R.Width(), R.Height());
    return;
  }
  const TWindowState state = windowState_;
  SetWindowState(wsNormal);
  SetBounds(R.Left, R.Top, R.Width(), R.Height());
  SetWindowState(state);
}

void TCustomForm::SetWindowState(TWindowState Value) {
  if (Value == windowState_) return;
  windowState_ = Value;
  if (widget_ && widget_->isVisible()) {
    switch (Value) {
      case wsMaximized:
        widget_->showMaximized();
        break;
      case wsMinimized:
        widget_->showMinimized();
        break;
      default:
        widget_->showNormal();
        break;
    }
  }
}

void TCustomForm::SyncWindowState() {
  if (!widget_) return;
  Qt::WindowStates s = widget_->windowState();
  windowState_ = (s & Qt::WindowMinimized) ? wsMinimized : (s & Qt::WindowMaximized) ? wsMaximized : wsNormal;
}

bool TCustomForm::WidgetShouldBeVisible() const { return Parent() ? Visible() : false; }

bool TCustomForm::Showing() const { return widget_ && widget_->isVisible(); }

void TCustomForm::PlaceOnFirstShow() {
  if (placed_) return;
  placed_ = true;
  TRect area;
  switch (position_) {
    case poScreenCenter:
    case poDesktopCenter:
      area = Screen ? Screen->WorkAreaRect() : TRect{};
      break;
    case poMainFormCenter:
    case poOwnerFormCenter: {
      TCustomForm* other = position_ == poOwnerFormCenter ? dynamic_cast<TCustomForm*>(Owner()) : nullptr;
      if (!other && Application) other = Application->MainForm();
      if (other && other != this && other->Showing())
        area = other->BoundsRect();
      else if (Screen)
        area = Screen->WorkAreaRect();
      break;
    }
    default:
      return;
  }
  if (area.IsEmpty()) return;
  SetBounds(area.Left + (area.Width() - Width()) / 2, area.Top + (area.Height() - Height()) / 2, Width(),
            Height());
}

void TCustomForm::VisibleChanged() {
  if (Parent()) {
    TScrollingWinControl::VisibleChanged();
    return;
  }
  // OnShow and OnHide follow the program's own showing and hiding, so a
  // window system minimising and restoring the window raises neither.
  if (Visible()) {
    HandleNeeded();
    PlaceOnFirstShow();
    DoShow();
    if (!Visible() || !widget_) return;  // hidden or freed again by OnShow
    KeepAboveMainForm();
    if (Application && Application->MainForm() == this) {
      // The window manager raising the main form by any means (a click on
      // it, on its title, from the keyboard) brings the side windows back
      // in front of it; an activation alone misses a click on the window
      // that is active already.
      QPointer<QWidget> main = widget_;
      Watch().Forget();
      qt::OnWindowStackingChanged([this, main] {
        if (main) StackingChanged();
      });
      // While a modal window is shown nothing is raised, and the window
      // manager may have put side windows below the main form meanwhile (a
      // click on it beside a box of another window): once the last one has
      // closed they come back, whether or not the stacking changes again.
      qt::OnDialogClosed([this, main] {
        if (main) RaiseSideForms(true);
      });
    }
    switch (windowState_) {
      case wsMaximized:
        widget_->showMaximized();
        break;
      case wsMinimized:
        widget_->showMinimized();
        break;
      default:
        widget_->show();
        break;
    }
    if (!centredWithFrame_ && position_ >= poScreenCenter) {
      // The frame is known only now: centre the whole window.
      centredWithFrame_ = true;
      QRect frame = widget_->frameGeometry();
      TRect area = Screen ? Screen->WorkAreaRect() : TRect{};
      if (position_ >= poMainFormCenter && Application && Application->MainForm() &&
          Application->MainForm() != this && Application->MainForm()->Showing())
        area = Application->MainForm()->BoundsRect();
      if (!area.IsEmpty())
        widget_->move(area.Left + (area.Width() - frame.width()) / 2,
                      area.Top + (area.Height() - frame.height()) / 2);
    }
    // A window shown while a modal one is open (from a timer, a handler of
    // the modal window) stays below it: it could not be used anyway.
    if (modal_ || !ModalWindowShown()) {
      widget_->raise();
      widget_->activateWindow();
    }
    if (activeControl_ && activeControl_->CanFocus()) activeControl_->SetFocus();
  } else if (widget_) {
    std::vector<QPointer<QWidget>>& withMain = HiddenWithMainForm();
    const auto held = std::find(withMain.begin(), withMain.end(), widget_);
    const bool hiddenWithMain = held != withMain.end();
    if (hiddenWithMain) withMain.erase(held);
    if (widget_->isVisible() || hiddenWithMain) DoHide();
    if (widget_ && !Visible()) widget_->hide();
  }
}

bool TCustomForm::OwnedByMainForm() const {
  TCustomForm* main = Application ? Application->MainForm() : nullptr;
  return main && main != this;
}

void TCustomForm::KeepAboveMainForm() {
  // A window shown modeless is nobody's transient (see ApplyWindowFlags),
  // also when it was shown modally before.
  if (!OwnedByMainForm() || modal_ || !widget_->windowHandle()) return;
  widget_->windowHandle()->setTransientParent(nullptr);
}

bool TCustomForm::IsSideForm(const TCustomForm* Form) const {
  return Form && Form != this && !Form->Parent() && !Form->modal_ && Form->widget_ &&
         Form->widget_->isVisible() && !(Form->widget_->windowState() & Qt::WindowMinimized);
}

void TCustomForm::StackingChanged() {
  std::vector<WId> before, now;
  if (!Watch().Look(before, now)) return;
  const auto place = [](const std::vector<WId>& Order, QWidget* W) {
    return std::find(Order.begin(), Order.end(), W->winId()) - Order.begin();
  };
  const auto below = [&](const std::vector<WId>& Order, QWidget* W) {
    const auto mainAt = place(Order, widget_);
    return mainAt < static_cast<std::ptrdiff_t>(Order.size()) && place(Order, W) < mainAt;
  };
  // Only a side window the window manager put below the main form since the
  // last look: one it keeps below after a raise is not asked again.
  std::vector<QWidget*> sunk;
  for (QWidget* w : SideFormWidgets())
    if (below(now, w) && !below(before, w)) sunk.push_back(w);
  if (!sunk.empty() && Watch().MayAnswer()) RaiseSideForms(true);
}

std::vector<QWidget*> TCustomForm::SideFormWidgets() const {
  std::vector<QWidget*> out;
  for (int i = 0; Application && i < Application->ComponentCount(); ++i) {
    auto* form = dynamic_cast<TCustomForm*>(Application->Components(i));
    if (IsSideForm(form)) out.push_back(form->widget_);
  }
  return out;
}

void TCustomForm::RaiseSideForms(bool OnlyBelow) {
  if (!Application || Application->MainForm() != this || !widget_ || !widget_->isVisible() ||
      (widget_->windowState() & Qt::WindowMinimized) || ModalWindowShown())
    return;
  const std::vector<WId> order = OnlyBelow ? qt::WindowStacking() : std::vector<WId>();
  const auto place = [&order](QWidget* W) {
    return std::find(order.begin(), order.end(), W->winId()) - order.begin();
  };
  const auto mainAt = OnlyBelow ? place(widget_) : 0;
  if (OnlyBelow && mainAt == static_cast<std::ptrdiff_t>(order.size())) return;
  std::vector<QWidget*> raise;
  for (QWidget* w : SideFormWidgets()) {
    // One the window manager does not list yet is left to it.
    if (OnlyBelow && place(w) >= mainAt) continue;
    raise.push_back(w);
  }
  if (raise.empty()) return;
  // Raised in the order they stand, so that they keep it among themselves.
  if (OnlyBelow)
    std::stable_sort(raise.begin(), raise.end(), [&](QWidget* A, QWidget* B) { return place(A) < place(B); });
  for (QWidget* w : raise) w->raise();
}

void TCustomForm::HideSideForms() {
  std::vector<QPointer<QWidget>>& hidden = HiddenWithMainForm();
  for (int i = 0; Application && i < Application->ComponentCount(); ++i) {
    auto* form = dynamic_cast<TCustomForm*>(Application->Components(i));
    if (!IsSideForm(form)) continue;
    hidden.emplace_back(form->widget_);
    form->widget_->hide();
  }
}

void TCustomForm::ShowSideFormsAgain() {
  std::vector<QPointer<QWidget>> hidden;
  hidden.swap(HiddenWithMainForm());
  for (int i = 0; Application && i < Application->ComponentCount(); ++i) {
    auto* form = dynamic_cast<TCustomForm*>(Application->Components(i));
    // One the program hid or freed meanwhile stays as it is.
    if (!form || form == this || !form->widget_ || !form->Visible() || form->widget_->isVisible()) continue;
    if (std::find(hidden.begin(), hidden.end(), form->widget_) == hidden.end()) continue;
    form->widget_->setAttribute(Qt::WA_ShowWithoutActivating, true);
    form->widget_->show();
    form->widget_->setAttribute(Qt::WA_ShowWithoutActivating, false);
  }
  RaiseSideForms(false);
}

void TCustomForm::WindowActivated() {
  // A window a modal one blocks takes no keys: activated all the same (the
  // user clicked it, the window manager chose it), it hands the keyboard
  // on to the modal window, which the user has to answer first; else Escape
  // and Return would reach nothing.
  if (QPointer<QWidget> modal = BlockingModal(widget_)) {
    QTimer::singleShot(0, modal, [modal] {
      if (!modal || !modal->isVisible() || modal->isActiveWindow()) return;
      modal->raise();
      modal->activateWindow();
    });
    return;
  }
  // The main form activated (clicked, restored) brings the program's other
  // shown windows back in front of it, as owned windows stay; one the user
  // minimised stays minimised.
  RaiseSideForms(false);
}

void TCustomForm::WindowStateChangedBySystem() {
  if (widget_ && Application && Application->MainForm() == this) {
    // Owned windows go and come back with the main form.
    if (widget_->windowState() & Qt::WindowMinimized)
      HideSideForms();
    else if (!HiddenWithMainForm().empty())
      ShowSideFormsAgain();
  }
  // A modal window minimised would leave its owners blocked with nothing
  // to answer: it comes back at once. The window manager minimises its
  // owners with it, and may do so after the modal window is back: a window
  // minimised while a modal loop runs comes back too.
  if (!widget_ || !(widget_->windowState() & Qt::WindowMinimized)) return;
  if (!modal_ && !(Application && Application->ModalLevel() > 0)) return;
  QPointer<QWidget> w = widget_;
  QTimer::singleShot(0, w, [w] {
    if (w && (w->windowState() & Qt::WindowMinimized))
      w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
  });
}

void TCustomForm::TextChanged() {
  if (widget_) widget_->setWindowTitle(qt::Q(text_));
  TScrollingWinControl::TextChanged();
}

void TCustomForm::Show() {
  SetVisible(true);
  if (widget_ && Visible() && !Parent() && !widget_->isVisible()) {
    // Hidden with the minimised main form: shown on its own now.
    std::vector<QPointer<QWidget>>& withMain = HiddenWithMainForm();
    withMain.erase(std::remove(withMain.begin(), withMain.end(), widget_), withMain.end());
    widget_->show();
  }
  if (widget_) {
    // Shown again while minimised: the window comes back as it was.
    if (widget_->windowState() & Qt::WindowMinimized)
      widget_->setWindowState(widget_->windowState() & ~Qt::WindowMinimized);
    widget_->raise();
    widget_->activateWindow();
  }
}

void TCustomForm::Hide() { SetVisible(false); }

bool TCustomForm::CloseQuery() {
  bool can = true;
  Fire(this, OnCloseQuery, this, can);
  return can;
}

void TCustomForm::Close() {
  if (modal_) {
    SetModalResult(mrCancel);
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  DoClose(action);
  if (action == caNone) return;
  if (Application && Application->MainForm() == this) {
    Application->Terminate();
    return;
  }
  switch (action) {
    case caHide:
      Hide();
      break;
    case caMinimize:
      SetWindowState(wsMinimized);
      break;
    case caFree:
      Release();
      break;
    default:
      break;
  }
}

void TCustomForm::Release() {
  if (releasing_) return;
  releasing_ = true;
  HandleNeeded();
  PostMessage(this, CM_RELEASE);
}

void TCustomForm::SetModalResult(TModalResult Value) {
  modalResult_ = Value;
  if (modal_ && Value != mrNone && modalLoop_) modalLoop_->exit(0);
}

void TCustomForm::CloseModal() {
  TCloseAction action = caNone;
  if (CloseQuery()) {
    action = caHide;
    DoClose(action);
  }
  if (action == caNone)
    modalResult_ = mrNone;
  else if (action == caFree)
    Release();
}

TModalResult TCustomForm::ShowModal() {
  if (Visible() || !Enabled() || modal_) throw rtl::EInvalidOperation(u"Cannot make a visible window modal");
  CancelMouseCapture();
  modal_ = true;
  modalResult_ = mrNone;
  HandleNeeded();
  widget_->setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  modalLoop_ = &loop;
  // Handlers run inside the loop may free this form (Release, an owner
  // going away); from then on only the loop on this stack may be touched.
  auto alive = LifeMark();
  QPointer<QWidget> owner = qt::DialogOwner();
  bool madeDialog = false;
  auto finish = [&] {
    if (Application) Application->LeaveModal(&loop);
    qt::DialogClosed(owner);
    if (!*alive) return;
    modalLoop_ = nullptr;
    modal_ = false;
    if (widget_) {
      SetVisible(false);
      widget_->setWindowModality(Qt::NonModal);
      if (madeDialog) ApplyWindowFlags();
    }
  };
  // Kept above the window that opened it, as a modal window must be; only
  // a dialog-type window carries its owner to the window system.
  if (owner && owner != widget_) {
    if (widget_->windowType() == Qt::Window) {
      madeDialog = true;
      widget_->setWindowFlags((widget_->windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
      BoundsChanged(BoundsRect());
    }
    widget_->winId();
    owner->winId();
    widget_->windowHandle()->setTransientParent(owner->windowHandle());
  }
  if (Application) Application->EnterModal(&loop);
  // The form may be gone when the loop ends; finish looks before touching it.
  TScopeExit done([&] { finish(); });
  Show();
  while (*alive) {
    if (Application && Application->Terminated()) {
      if (modalResult_ == mrNone) modalResult_ = mrCancel;
      break;
    }
    if (modalResult_ == mrNone) loop.exec();
    if (!*alive) break;
    if (Application && Application->Terminated()) {
      if (modalResult_ == mrNone) modalResult_ = mrCancel;
      break;
    }
    if (modalResult_ != mrNone) {
      CloseModal();
      if (!*alive || modalResult_ != mrNone) break;
    }
  }
  if (!*alive) return mrCancel;
  return modalResult_;
}

void TCustomForm::SetActiveControl(TWinControl* Control) {
  // Only this form's own controls are forgotten as they leave it; any other
  // (one of another form, one not placed yet) must tell this form it is
  // freed, which neither can once its teardown has begun.
  if (Control && GetParentForm(Control) != this) {
    if (IsDestroying() || Control->IsDestroying())
      Control = nullptr;
    else
      Control->FreeNotification(this);
  }
  if (Control == activeControl_) return;
  activeControl_ = Control;
  if (Control && Showing() && Control->CanFocus() && !Control->Focused()) Control->SetFocus();
}

bool TCustomForm::Active() const { return widget_ && widget_->isActiveWindow(); }

bool TCustomForm::SetFocusedControl(TWinControl* Control) {
  if (!Control || Control == this || IsDestroying() || GetParentForm(Control) != this) return false;
  activeControl_ = Control;
  Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(Control));
  return true;
}

void TCustomForm::ForgetControl(TControl* Removed) {
  if (!Removed) return;
  auto* w = dynamic_cast<TWinControl*>(Removed);
  for (TWinControl** held : {&activeControl_, &focusTold_})
    if (*held && (*held == Removed || (w && w->ContainsControl(*held)))) *held = nullptr;
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
  TScrollingWinControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == activeControl_) activeControl_ = nullptr;
  if (Operation == opRemove && AComponent == focusTold_) focusTold_ = nullptr;
}

void TCustomForm::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SHOWWINDOW:
      DefaultHandler(Message);
      SyncWindowState();
      return;
    case WM_CLOSE:
      Close();
      return;
    case CM_RELEASE:
      Free(this);
      return;
    case CM_DIALOGKEY:
    case CM_DIALOGCHAR: {
      // Offered to every control of the form until one takes it (buttons,
      // captions with that accelerator).
      std::function<bool(TWinControl*)> offer = [&](TWinControl* parent) {
        for (int i = 0; i < parent->ControlCount(); ++i) {
          TControl* c = parent->Controls(i);
          TMessage m{Message.Msg, Message.WParam, Message.LParam, 0};
          c->CallWindowProc(m);
          if (m.Result != 0) return true;
          if (auto* w = dynamic_cast<TWinControl*>(c); w && w->Visible() && offer(w)) return true;
        }
        return false;
      };
      Message.Result = offer(this) ? 1 : 0;
      return;
    }
    default:
      TScrollingWinControl::Dispatch(Message);
  }
}

// --- TFrame -------------------------------------------------------------------------------

const TClassInfo& TForm::StaticClassInfo() {
  static const TClassInfo info = TClassBuilder<TForm>("TForm", &TCustomForm::StaticClassInfo()).Build();
  return info;
}

const TClassInfo& TFrame::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TFrame>("TFrame", &TScrollingWinControl::StaticClassInfo()).Build();
  return info;
}

TFrame::TFrame(TComponent* AOwner) : TScrollingWinControl(AOwner) {
  BeginLoading();
  controlStyle_ =
      TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  SetParentColor(true);
  SetBounds(0, 0, 320, 240);
}

// --- TScrollBox -------------------------------------------------------------------------

const TClassInfo& TScrollBox::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TScrollBox>("TScrollBox", &TScrollingWinControl::StaticClassInfo())
          .Enum("BorderStyle", "TBorderStyle", {"bsNone", "bsSingle"}, &TScrollBox::BorderStyle,
                &TScrollBox::SetBorderStyle, bsSingle)
          .Build();
  return info;
}

TScrollBox::TScrollBox(TComponent* AOwner) : TScrollingWinControl(AOwner) {
  controlStyle_ =
      TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  SetParentColor(true);
  SetBounds(0, 0, 185, 41);
}

TScrollBox::~TScrollBox() { BeginDestroy(); }

namespace {
// Qt keeps the viewport's margins to the scroll area's subclasses.
class FramedScrollArea : public qt::Host<QScrollArea> {
 public:
  using qt::Host<QScrollArea>::Host;
  void SetMargins(const TPadding& P) { setViewportMargins(P.Left, P.Top, P.Right, P.Bottom); }
};
}  // namespace

void TScrollBox::SetBorderStyle(TBorderStyle Value) {
  if (Value == borderStyle_) return;
  borderStyle_ = Value;
  ApplyFrame();
  // A control drawing its own frame is asked for it again.
  SetWindowPos(0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED);
  Realign();
}

// With a frame of the control's own (WM_NCCALCSIZE) the control draws the
// border itself and the viewport sits inside that frame; otherwise Qt draws
// the border.
void TScrollBox::ApplyFrame() {
  auto* area = dynamic_cast<FramedScrollArea*>(widget_);
  if (!area) return;
  const bool own = NonClientMargins() != TPadding{};
  area->setFrameShape(own || borderStyle_ == bsNone ? QFrame::NoFrame : QFrame::StyledPanel);
  area->SetMargins(NonClientMargins());
}

void TScrollBox::NonClientChanged() {
  ApplyFrame();
  UpdateContentSize();
  if (widget_) widget_->update();
}

QWidget* TScrollBox::CreateWidget(QWidget* Parent) {
  auto* area = new FramedScrollArea(this, false, Parent);
  area->setWidgetResizable(false);
  area->setFrameShape(borderStyle_ == bsNone ? QFrame::NoFrame : QFrame::StyledPanel);
  content_ = new qt::Host<QWidget>(this, true);
  area->setWidget(content_);
  return area;
}

void TScrollBox::InitWidget() { UpdateContentSize(); }

void TScrollBox::DestroyHandle() {
  content_ = nullptr;
  TScrollingWinControl::DestroyHandle();
}

QWidget* TScrollBox::ClientWidget() {
  HandleNeeded();
  return content_;
}

TRect TScrollBox::ClientRect() const {
  auto* area = dynamic_cast<QScrollArea*>(widget_);
  if (area && area->isVisible()) {
    QSize s = area->viewport()->size();
    return Rect(0, 0, s.width(), s.height());
  }
  const TPadding& own = NonClientMargins();
  if (own != TPadding{})
    return Rect(0, 0, std::max(0, Width() - own.Left - own.Right),
                std::max(0, Height() - own.Top - own.Bottom));
  int frame = borderStyle_ == bsNone ? 0 : 2;
  return Rect(0, 0, std::max(0, Width() - 2 * frame), std::max(0, Height() - 2 * frame));
}

TPoint TScrollBox::ClientOrigin() const {
  if (content_) return qt::S(content_->mapToGlobal(QPoint(0, 0)));
  return TScrollingWinControl::ClientOrigin();
}

void TScrollBox::ChildBoundsChanged(TControl*) { UpdateContentSize(); }

void TScrollBox::SizeChanged(int OldWidth, int OldHeight) {
  // A child's resize handler may free the box.
  const ui::TLifeMark alive = LifeMark();
  TScrollingWinControl::SizeChanged(OldWidth, OldHeight);
  if (!*alive) return;
  UpdateContentSize();
}

void TScrollBox::UpdateContentSize() {
  if (!content_) return;
  TRect client = ClientRect();
  int w = client.Width(), h = client.Height();
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (!c->Visible() || c->Align() != alNone) continue;
    w = std::max(w, c->Left() + c->Width());
    h = std::max(h, c->Top() + c->Height());
  }
  content_->resize(w, h);
}

}  // namespace ui
