#include "grid/editors/custom_db_check_box_ex.h"

#include "grid/editor_support/button_faces.h"
#include "grid/editor_support/tool_routines.h"
#include "platform/classes/scoped_change.h"
#include "platform/ui/core/sys_locale.h"

namespace grid {

using namespace ui;

namespace {

constexpr int kCaptionGap = 5;

}  // namespace

TCustomDBCheckBoxEx::TCustomDBCheckBoxEx(TComponent* AOwner) : TCustomControl(AOwner), value_(this) {
  SetBounds(Left(), Top(), 97, 17);
  SetTabStop(true);
  SetParentColor(true);
  TControlStyle style = ControlStyle();
  style.Exclude(csDoubleClicks);
  style.Include(csReplicatable);
  SetControlStyle(style);
  // A box takes no text, so a Far-East input method has nothing to compose.
  if (SysLocaleFarEast()) SetImeMode(imDisable);
  value_.OnClick = [this](TObject*) {
    if (OnClick)
      Fire(this, OnClick, this);
    else if (!Designing())
      actionLink_.Execute();
  };
  value_.OnStateShown = [this] { Invalidate(); };
  value_.OnUpdateData = [this](TObject*, bool& Handled) { Fire(this, OnUpdateData, this, Handled); };
}

TCustomDBCheckBoxEx::~TCustomDBCheckBoxEx() {
  BeginDestroy();
  // Detaching reloads the state; it must not call back into a half-destroyed box.
  value_.OnClick = nullptr;
  value_.OnStateShown = nullptr;
  value_.OnUpdateData = nullptr;
  value_.DataLink().SetDataSource(nullptr);
}

// The box shows the new source's state, and the click handler that runs
// may free it.
void TCustomDBCheckBoxEx::SetDataSource(db::TDataSource* Value) {
  const ui::TLifeMark alive = LifeMark();
  value_.DataLink().SetDataSource(Value);
  if (*alive && Value) Value->FreeNotification(this);
}

void TCustomDBCheckBoxEx::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == DataSource()) value_.DataLink().SetDataSource(nullptr);
  actionLink_.Notification(AComponent, Operation);
}

void TCustomDBCheckBoxEx::SetAlignment(TAlignment Value) {
  if (Value == taCenter || alignment_ == Value) return;
  alignment_ = Value;
  Invalidate();
}

void TCustomDBCheckBoxEx::SetAlwaysShowBorder(bool Value) {
  if (alwaysShowBorder_ == Value) return;
  alwaysShowBorder_ = Value;
  Invalidate();
}

void TCustomDBCheckBoxEx::SetFlat(bool Value) {
  if (flat_ == Value) return;
  flat_ = Value;
  Invalidate();
}

void TCustomDBCheckBoxEx::SetState(TCheckBoxState Value) {
  if (Designing() && !DataIndepended()) return;
  if (readingLayout_) {
    pendingState_ = true;
    pendingStateValue_ = Value;
    return;
  }
  value_.SetState(Value);
}

void TCustomDBCheckBoxEx::LoadFromReader(ui::TReader& Reader) {
  pendingState_ = false;
  {
    ui::TScopedValue reading(readingLayout_, true);
    TCustomControl::LoadFromReader(Reader);
  }
  if (pendingState_ && DataIndepended()) SetState(pendingStateValue_);
}

void TCustomDBCheckBoxEx::Click() { ToggleState(); }

// ---- keys, mouse and focus ----

void TCustomDBCheckBoxEx::DoKeyDown(std::uint16_t& Key, TShiftState Shift) {
  TCustomControl::DoKeyDown(Key, Shift);
  if (Key == VK_SPACE && !toggleKeyDown_) {
    toggleKeyDown_ = true;
    Invalidate();
  }
}

void TCustomDBCheckBoxEx::DoKeyUp(std::uint16_t& Key, TShiftState Shift) {
  TCustomControl::DoKeyUp(Key, Shift);
  if (Key == VK_SPACE && toggleKeyDown_) {
    toggleKeyDown_ = false;
    // The click handler may free the box.
    auto alive = LifeMark();
    Click();
    if (!*alive) {
      Key = 0;
      return;
    }
    Invalidate();
  }
}

void TCustomDBCheckBoxEx::DoKeyPress(char16_t& Key) {
  // The key handler and the dataset's events may free the box: the key is
  // then used up.
  const ui::TLifeMark alive = LifeMark();
  TCustomControl::DoKeyPress(Key);
  if (!*alive) {
    Key = 0;
    return;
  }
  if (Key == 8 || Key == u' ')
    value_.DataLink().Edit();
  else if (Key == 27)
    value_.DataLink().Reset();
  if (!*alive) Key = 0;
}

void TCustomDBCheckBoxEx::DoEnter() {
  const ui::TLifeMark alive = LifeMark();
  TCustomControl::DoEnter();
  if (*alive) Invalidate();
}

void TCustomDBCheckBoxEx::DoExit() {
  // The store and the exit event may run handlers that free the box.
  const ui::TLifeMark alive = LifeMark();
  try {
    value_.DataLink().UpdateRecord();
  } catch (...) {
    if (*alive) SetFocus();
    throw;
  }
  if (!*alive) return;
  toggleKeyDown_ = false;
  TCustomControl::DoExit();
  if (*alive) Invalidate();
}

void TCustomDBCheckBoxEx::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft) mousePressed_ = true;
  const ui::TLifeMark alive = LifeMark();
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (*alive) Invalidate();
}

void TCustomDBCheckBoxEx::MouseMove(TShiftState Shift, int X, int Y) {
  const bool above = ClientRect().Contains({X, Y});
  if (above != mouseAboveControl_) {
    mouseAboveControl_ = above;
    Invalidate();
  }
  TCustomControl::MouseMove(Shift, X, Y);
}

void TCustomDBCheckBoxEx::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft) mousePressed_ = false;
  const ui::TLifeMark alive = LifeMark();
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (*alive) Invalidate();
}

void TCustomDBCheckBoxEx::EnabledChanged() {
  // Disabled with the keyboard, the exit handler may free the box.
  const ui::TLifeMark alive = LifeMark();
  TCustomControl::EnabledChanged();
  if (!*alive) return;
  Invalidate();
}

void TCustomDBCheckBoxEx::TextChanged() {
  TCustomControl::TextChanged();
  Invalidate();
}

void TCustomDBCheckBoxEx::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // A press on an unfocused box takes the focus first; its exit from the
      // previous control may fail, and then the press must not toggle.
      // The entry and exit handlers that run may free the box.
      if (!Designing() && !Focused()) {
        const ui::TLifeMark alive = LifeMark();
        {
          ui::TScopedValue noClicks(value_.ClicksDisabled, true, alive);
          if (CanFocus()) SetFocus();
        }
        if (!*alive || !Focused()) return;
      }
      break;
    case CM_MOUSEENTER:
      mouseAboveControl_ = true;
      Invalidate();
      break;
    case CM_MOUSELEAVE:
      mouseAboveControl_ = false;
      Invalidate();
      break;
    case CM_DIALOGCHAR:
      // The caption's accelerator focuses the box and toggles it.
      if (Visible() && Enabled() && IsAccel(static_cast<char16_t>(Message.WParam), Caption())) {
        Message.Result = 1;
        // The entry and exit handlers that run may free the box.
        const ui::TLifeMark alive = LifeMark();
        if (CanFocus()) SetFocus();
        if (*alive && Focused()) Click();
        return;
      }
      break;
    case CM_WANTSPECIALKEY:
      if (static_cast<std::uint16_t>(Message.WParam) == VK_ESCAPE && Modified()) {
        Message.Result = 1;
        return;
      }
      break;
    case WM_CANCELMODE:
      // Release the mouse without a toggle: the release lands outside, and
      // its handler may free the box.
      if (MouseCapture()) {
        SetMouseCapture(false);
        const ui::TLifeMark alive = LifeMark();
        if (ControlState().Contains(csLButtonDown)) Perform(WM_LBUTTONUP, 0, MakeLParam(-1, -1));
        if (!*alive) return;
      }
      mousePressed_ = false;
      Invalidate();
      break;
    default:
      break;
  }
  TCustomControl::Dispatch(Message);
}

// ---- painting ----

TRect TCustomDBCheckBoxEx::CheckRect() const {
  return AlignCheckBoxRect(ClientRect(), CaptionOnLeft() ? taRightJustify : taLeftJustify, tlCenter);
}

TRect TCustomDBCheckBoxEx::CaptionRect() const {
  TRect client = ClientRect(), box = CheckRect();
  if (CaptionOnLeft()) return TRect{client.Left, client.Top, box.Left - kCaptionGap, client.Bottom};
  return TRect{box.Right + kCaptionGap, client.Top, client.Right, client.Bottom};
}

void TCustomDBCheckBoxEx::Paint() { PaintCheckBox(); }

void TCustomDBCheckBoxEx::PaintCheckBox() {
  // A copy (a grid cell showing the control for another record) shows that
  // record's value, with none of this control's focus or mouse looks.
  if (ControlState().Contains(csPaintCopy)) {
    PaintParts(value_.FieldState(), false, false, false);
    return;
  }
  const bool overBox = mouseAboveControl_;
  const bool pressed = (overBox && mousePressed_) || toggleKeyDown_;
  PaintParts(State(), Focused(), pressed, overBox);
}

void TCustomDBCheckBoxEx::PaintParts(TCheckBoxState AState, bool AFocused, bool Pressed, bool Hot) {
  PaintCaption(CaptionRect(), AFocused, Pressed, Hot);
  PaintCheckFace(CheckRect(), AState, Pressed, Hot, AFocused);
}

void TCustomDBCheckBoxEx::PaintCaption(const TRect& Rect, bool AFocused, bool, bool) {
  TCanvas* canvas = Canvas();
  const String caption = Caption();
  canvas->Font()->Assign(Font());
  const TBrushStyle oldStyle = canvas->Brush()->Style();
  canvas->Brush()->SetStyle(bsClear);
  // Measured and drawn with the accelerator processed: "&C" shows an
  // underlined C, "&&" one ampersand.
  TRect extent{0, 0, 0, 0};
  canvas->DrawText(caption, extent, DT_SINGLELINE | DT_CALCRECT);
  const int w = caption.empty() ? 0 : extent.Width(), h = extent.Height();
  const int x = Rect.Left, y = Rect.Top + (Rect.Height() - h) / 2;
  auto write = [&](int dx, int dy) {
    TRect r{x + dx, y + dy, Rect.Right + dx, y + dy + h};
    r.Right = std::min(r.Right, Rect.Right);
    canvas->DrawText(caption, r, DT_SINGLELINE);
  };
  if (Enabled() || Designing()) {
    write(0, 0);
  } else {
    canvas->Font()->SetColor(clHighlightText);
    write(1, 1);
    canvas->Font()->SetColor(clGrayText);
    write(0, 0);
  }
  canvas->Brush()->SetStyle(oldStyle);
  if (AFocused && !caption.empty()) {
    TRect focus{x - 1, y - 1, x + w + 1, y + h + 2};
    const TRect client = ClientRect();
    focus.Top = std::max(focus.Top, client.Top);
    focus.Bottom = std::min(focus.Bottom, client.Bottom);
    focus.Right = std::min(focus.Right, client.Right);
    canvas->DrawFocusRect(focus);
  }
}

void TCustomDBCheckBoxEx::PaintCheckFace(const TRect& Rect, TCheckBoxState AState, bool Pressed, bool Hot,
                                         bool AFocused) {
  // A themed face draws its own border at rest.
  const bool active = Hot || AFocused || (alwaysShowBorder_ && !ThemesActive());
  DrawEditButtonFace(Canvas(), Rect, Color(), bcsCheckboxEx, Pressed ? 1 : 0, flat_, active,
                     Enabled() || Designing(), AState);
}

// --- published ------------------------------------------------------------------------

const TClassInfo& TDBCheckBoxEx::StaticClassInfo() {
  using B = TCustomDBCheckBoxEx;
  static const TClassInfo info =
      TClassBuilder<TDBCheckBoxEx>("TDBCheckBoxEx", &TCustomControl::StaticClassInfo())
          .Object("Action", "TBasicAction", &B::Action, &B::SetAction)
          .Enum("Alignment", "TLeftRight", {"taLeftJustify", "taRightJustify"}, &B::Alignment,
                &B::SetAlignment, taRightJustify)
          .Boolean("AllowGrayed", &B::AllowGrayed, &B::SetAllowGrayed, 0)
          .Boolean("AlwaysShowBorder", &B::AlwaysShowBorder, &B::SetAlwaysShowBorder, 0)
          .Str("Caption", &B::Caption, &B::SetCaption)
          // State carries the value; Checked follows the same rule so that a
          // bound box never stores one.
          .Boolean("Checked", &B::Checked, &B::SetChecked, 0)
          .StoredWhen(&B::IsStateStored)
          .Str("DataField", &B::DataField, &B::SetDataField)
          .Object("DataSource", "TDataSource", &B::DataSource, &B::SetDataSource)
          .Boolean("Flat", &B::Flat, &B::SetFlat, 0)
          .Boolean("ReadOnly", &B::ReadOnly, &B::SetReadOnly, 0)
          .Enum("State", "TCheckBoxState", {"cbUnchecked", "cbChecked", "cbGrayed"}, &B::State, &B::SetState,
                cbUnchecked)
          .StoredWhen(&B::IsStateStored)
          .Str("ValueChecked", &B::ValueChecked, &B::SetValueChecked)
          .Str("ValueUnchecked", &B::ValueUnchecked, &B::SetValueUnchecked)
          .Event("OnClick", "TNotifyEvent", &TControl::OnClick)
          .Unit("DBCtrlsEx")
          .Build();
  return info;
}

}  // namespace grid
