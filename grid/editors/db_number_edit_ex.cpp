#include "grid/editors/db_number_edit_ex.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/core/clipboard.h"
#include "platform/data/data_source.h"
#include "platform/data/dataset.h"
#include "platform/ui/core/keys.h"
#include "grid/editor_support/tool_routines.h"
#include "platform/classes/scoped_change.h"

namespace grid {

using namespace ui;

namespace {

bool Within(TControl* C, TControl* Container) {
  for (; C; C = C->Parent())
    if (C == Container) return true;
  return false;
}

}  // namespace

TCustomDBNumberEditEx::TCustomDBNumberEditEx(TComponent* AOwner) : TCustomDBEditEx(AOwner) {
  SetControlStyle(ControlStyle() - csSetCaption);
  SetMaxLength(0);
  value_.SetDecimalPlaces(2);
  value_.SetIncrement(1);
  DataChanged();
}

TCustomDBNumberEditEx::~TCustomDBNumberEditEx() { BeginDestroy(); }

void TCustomDBNumberEditEx::SetFormatSettings(const rtl::TFormatSettings& Settings) {
  value_.SetFormatSettings(Settings);
  if (dropDownCalculator_) dropDownCalculator_->SetFormatSettings(Settings);
  DataChanged();
}

void TCustomDBNumberEditEx::SetCurrency(bool Value) {
  value_.SetCurrency(Value);
  Invalidate();
  DataChanged();
}

void TCustomDBNumberEditEx::SetDecimalPlaces(unsigned Value) {
  value_.SetDecimalPlaces(Value);
  Invalidate();
  DataChanged();
}

void TCustomDBNumberEditEx::SetDisplayFormat(const String& Value) {
  value_.SetDisplayFormat(Value);
  Invalidate();
  DataChanged();
}

void TCustomDBNumberEditEx::SetMaxValue(long double Value) {
  if (Value == value_.MaxValue() && (value_.AssignedValues() & evMaxValueEx)) return;
  value_.SetMaxValue(Value);
  if (!IsLoading() && DataIndepended()) UpdateData();
}

void TCustomDBNumberEditEx::SetMinValue(long double Value) {
  if (Value == value_.MinValue() && (value_.AssignedValues() & evMinValueEx)) return;
  value_.SetMinValue(Value);
  if (!IsLoading() && DataIndepended()) UpdateData();
}

std::unique_ptr<TEditButtonEx> TCustomDBNumberEditEx::CreateEditButton() {
  return std::make_unique<TDropDownEditButtonEx>(this);
}

TAlignment TCustomDBNumberEditEx::DefaultAlignment() const {
  return Field() ? TCustomDBEditEx::DefaultAlignment() : taRightJustify;
}

void TCustomDBNumberEditEx::ReadValue(Variant& Value) const { Value = value_.Value(); }

bool TCustomDBNumberEditEx::IsValidChar(char16_t Key) const {
  return value_.IsValidChar(Text(), SelStart(), SelLength(), Key);
}

void TCustomDBNumberEditEx::SetInternalText(const String& Value) {
  // The change handler may free the editor.
  ui::TScopedValue internal(internalTextSetting_, true, LifeMark());
  TCustomDBEditEx::PutText(Value);
}

void TCustomDBNumberEditEx::FormatTextWhileTyping(const String& S) {
  const String text = value_.FormatTextWhileTyping(S);
  const String current = Text();
  if (text == current) return;
  // Grouping adds and removes separators ahead of the caret: keep its
  // distance from the end, where the typing happens.
  const int fromEnd = static_cast<int>(current.size()) - SelStart();
  // The change handler may free the editor.
  const ui::TLifeMark alive = LifeMark();
  SetInternalText(text);
  if (!*alive) return;
  if (Focused() && !Designing()) SetSelStart(std::max(0, static_cast<int>(text.size()) - fromEnd));
}

void TCustomDBNumberEditEx::PutValue(const Variant& Value) {
  if (Value.IsNull() || Value.IsEmpty()) {
    const ui::TLifeMark alive = LifeMark();
    SetInternalText(String());
    if (*alive) value_.SetValue(Variant::Null());
    return;
  }
  value_.SetValue(Value);
  DataLink()->Modified();
  if (IsFocusedEditor() && DataLink()->CanModify())
    FormatTextWhileTyping(value_.EditText());
  else
    SetInternalText(value_.DisplayText());
}

void TCustomDBNumberEditEx::PutText(const String& Value) {
  value_.PutText(Value);
  PutValue(value_.Value());
}

void TCustomDBNumberEditEx::WriteFieldText() {
  // Through a double a packed decimal would keep 15 of the digits typed.
  if (auto* bcd = dynamic_cast<db::TBCDField*>(Field());
      bcd && !DataIndepended() && !value_.TypedDecimal().empty() && !value_.Value().IsNull()) {
    bcd->SetAsString(value_.TypedDecimal());
    return;
  }
  DataLink()->SetValue(value_.Value());
}

void TCustomDBNumberEditEx::ApplyWindowAlignment() {
  // A number stays right-aligned while it is typed, too.
  TAlignment a = Alignment();
  if (UseRightToLeftAlignment() && a != taCenter) a = a == taLeftJustify ? taRightJustify : taLeftJustify;
  SetTextAlignment(a);
}

void TCustomDBNumberEditEx::InitWidget() {
  TCustomDBEditEx::InitWidget();
  ApplyWindowAlignment();
}

void TCustomDBNumberEditEx::DataChanged() {
  // The text's change handler may free the editor.
  const ui::TLifeMark alive = LifeMark();
  value_.SetField(Field());
  value_.UpdateEditFormat();
  ApplyWindowAlignment();
  // Starting to edit reloads the same value; the selection the key that
  // started it works on must survive that.
  const int selStart = SelStart(), selLength = SelLength();
  const String before = Text();
  if (db::TField* f = Field())
    PutValue(f->Value());
  else if (DataIndepended())
    PutValue(DataLink()->DataIndependentValue);
  else
    PutValue(Variant::Null());
  if (!*alive) return;
  if (Text() == before && HandleAllocated()) {
    SetSelStart(selStart);
    SetSelLength(selLength);
  }
  UpdateEditReadOnly();
  SetModified(false);
  DataLink()->SetModified(false);
}

void TCustomDBNumberEditEx::UpdateValueFromText() {
  try {
    value_.UpdateValueFromText(Text(), !pasting_);
  } catch (...) {
    if (!pasting_) throw;
    pasteFailed_ = true;
  }
}

void TCustomDBNumberEditEx::Change() {
  // Within a commit the text is read once it is all in: its start alone
  // may read otherwise than the whole.
  if (!internalTextSetting_ && commitChars_ == 0) {
    // Regrouping the text runs the change handler, which may free the editor.
    const ui::TLifeMark alive = LifeMark();
    FormatTextWhileTyping(Text());
    if (!*alive) return;
    UpdateValueFromText();
  }
  TCustomDBEditEx::Change();
}

void TCustomDBNumberEditEx::IncrementValue(bool IsIncrease) {
  // A step that is no number (from a damaged layout) steps nothing.
  if (value_.Increment() == 0 || !std::isfinite(value_.Increment()) || !CanModifyText()) return;
  value_.IncrementValue(IsIncrease);
  // The step's change handler may free the editor.
  const ui::TLifeMark alive = LifeMark();
  PutValue(value_.Value());
  if (*alive && Focused()) SelectAll();
}

void TCustomDBNumberEditEx::DefaultButtonDown(bool IsDownButton) {
  if (!MainButtonUpDown()) {
    TCustomDBEditEx::DefaultButtonDown(IsDownButton);
    return;
  }
  if (!ReadOnly()) IncrementValue(!IsDownButton);
}

void TCustomDBNumberEditEx::DoKeyDown(std::uint16_t& Key, TShiftState Shift) {
  auto alive = LifeMark();
  TCustomDBEditEx::DoKeyDown(Key, Shift);
  if (!*alive || Key == 0) return;
  if ((Key == VK_UP || Key == VK_DOWN) && !ReadOnly()) {
    IncrementValue(Key == VK_UP);
    Key = 0;
  }
}

void TCustomDBNumberEditEx::DoKeyPress(char16_t& Key) {
  const bool ofCommit = commitChars_ > 0;
  // A character beyond 16 bits counts whole with its first half: its second
  // half does not come by when the first was swallowed.
  const bool secondHalf = Key >= 0xDC00 && Key <= 0xDFFF;
  if (ofCommit && !secondHalf)
    commitChars_ -=
        std::min<std::size_t>(commitChars_, std::max<std::size_t>(1, GetCompleteKeyPress().size()));
  if (calculatorVisible_ && (Key == 13 || Key == 27)) {
    CloseUp(Key == 13);
    Key = 0;
    return;
  }
  const rtl::TFormatSettings& fs = value_.FormatSettings();
  if (Key == 8 && SelLength() == 0 && SelStart() > 0) {
    const String text = Text();
    const int at = SelStart() - 1;
    if (at < static_cast<int>(text.size()) && text[at] == fs.ThousandSeparator) {
      SetSelStart(at);
      Key = 0;
      return;
    }
  }
  auto alive = LifeMark();
  TCustomDBEditEx::DoKeyPress(Key);
  if (!*alive || Key == 0) return;
  if (Key == u'.' || Key == u',') Key = fs.DecimalSeparator;
  if (Key >= 32 && !ofCommit && !IsValidTypedChar(Key)) {
    MessageBeep();
    Key = 0;
    return;
  }
  if (Key == 27) {
    Reset();
    Key = 0;
  }
}

bool TCustomDBNumberEditEx::StepByWheel(bool Up, TShiftState Shift) {
  if (!Shift.Empty() || ReadOnly()) return false;
  // Putting the record into edit runs the change handler, which may free
  // the editor: the turn is then taken and goes no further.
  const ui::TLifeMark alive = LifeMark();
  const bool editing = DataLink()->Edit();
  if (!*alive) return true;
  if (!editing) return false;
  IncrementValue(Up);
  return true;
}

bool TCustomDBNumberEditEx::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  if (TCustomDBEditEx::DoMouseWheelDown(Shift, MousePos)) return true;
  return StepByWheel(false, Shift);
}

bool TCustomDBNumberEditEx::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  if (TCustomDBEditEx::DoMouseWheelUp(Shift, MousePos)) return true;
  return StepByWheel(true, Shift);
}

TWinControl* TCustomDBNumberEditEx::DropDownCalculator() {
  if (!dropDownCalculator_) {
    dropDownCalculator_ = new TPopupCalculatorEx(this);
    dropDownCalculator_->SetVisible(false);
    dropDownCalculator_->SetFormatSettings(value_.FormatSettings());
    if (HandleAllocated()) dropDownCalculator_->HandleNeeded();
  }
  return dropDownCalculator_;
}

void TCustomDBNumberEditEx::DropDown() {
  TCustomDBEditEx::DropDown();
  if (calculatorVisible_) return;
  if (!Fire(this, OnDropDown, this)) return;
  DropDownCalculator();
  IPopupCalculatorEx* calc = dropDownCalculator_;
  // The calculator's own handlers (its change, its resize) may free the editor.
  const ui::TLifeMark alive = LifeMark();
  calc->SetValue(value_.Value().IsNull() ? Variant(0.0) : value_.Value());
  if (!*alive) return;
  calc->ApplyFlat(Flat());
  const TPoint at =
      CalcEditDropDownPosition(this, dropDownCalculator_, UseRightToLeftAlignment() ? daRight : daLeft);
  dropDownCalculator_->SetBounds(at.X, at.Y, dropDownCalculator_->Width(), dropDownCalculator_->Height());
  if (!*alive) return;
  dropDownCalculator_->Show();
  if (!*alive) return;
  calculatorVisible_ = true;
  droppedDown_ = true;
  // Keys go to the calculator now: no caret may suggest they reach the text.
  HideCaret();
  SetSelLength(0);
}

void TCustomDBNumberEditEx::CloseUp(bool Accept) {
  if (!calculatorVisible_) return;
  if (MouseCapture()) SetMouseCapture(false);
  dropDownCalculator_->Hide();
  ShowCaret();
  calculatorVisible_ = false;
  droppedDown_ = false;
  TCustomDBEditEx::CloseUp(Accept);
  if (HandleAllocated()) {
    const int tag =
        ButtonControlCount() > 0 ? static_cast<int>(ButtonControl(0).EditButtonControl->Tag()) : 0;
    PostMessage(this, WM_POPUPCLOSEDUP_NOTIFY, static_cast<WPARAM>(tag), 0);
  }
  // Starting to edit reloads the text and the new value changes it: the
  // change handler may free the editor either time.
  auto alive = LifeMark();
  if (Accept && !ReadOnly() && DataLink()->Edit() && *alive) {
    const Variant v = static_cast<IPopupCalculatorEx*>(dropDownCalculator_)->GetValue();
    // "Error" on the display gives no value; a result keeps to the limits
    // and rounding a typed value keeps to.
    if (v.IsNumeric())
      PutValue(Variant(static_cast<double>(value_.CheckValue(v.AsDouble()))));
    else if (!v.IsError())
      PutValue(v);
    if (*alive && Focused()) SelectAll();
  }
  if (*alive) Fire(this, OnCloseUp, this, Accept);
}

bool TCustomDBNumberEditEx::PassToCalculator(TMessage& Message) {
  if (!calculatorVisible_) return false;
  switch (Message.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_CHAR: {
      const WPARAM key = Message.WParam;
      if (key == 8 || key == 13 || (key >= 32 && key <= 126)) {
        Message.Result = dropDownCalculator_->Perform(Message.Msg, Message.WParam, Message.LParam);
        return true;
      }
      return false;
    }
    case CM_WANTSPECIALKEY:
      if (Message.WParam == VK_RETURN || Message.WParam == VK_ESCAPE) {
        Message.Result = 1;
        return true;
      }
      return false;
    case WM_MOUSEWHEEL:
      dropDownCalculator_->Perform(Message.Msg, Message.WParam, Message.LParam);
      Message.Result = 1;
      return true;
    // A close-up handler may free the editor: then the message ends here.
    case WM_KILLFOCUS:
      // The calculator never takes the focus, so it went elsewhere.
      return !CloseUpLives();
    case CM_CANCELMODE: {
      auto* sender = reinterpret_cast<TControl*>(Message.LParam);
      const bool fromCalculator = Within(sender, dropDownCalculator_);
      const bool fromInside = sender != this && Within(sender, this);
      return !fromCalculator && !fromInside && !CloseUpLives();
    }
    default:
      return false;
  }
}

// An input method's text is judged as the field will read it, whole: its
// characters one by one would drop the ones that make no number alone
// ("1e400" became 1400).
void TCustomDBNumberEditEx::TakeCommittedText(TMessage& Message) {
  commitChars_ = 0;
  if (Message.LParam != GCS_RESULTSTR || ReadOnly()) return;
  String text = ImeResultString();
  const rtl::TFormatSettings& fs = value_.FormatSettings();
  for (char16_t& c : text)
    if (c == u'.' || c == u',') c = fs.DecimalSeparator;
  if (!value_.IsValidInsert(Text(), SelStart(), SelLength(), text)) {
    MessageBeep();
    Message.Result = 1;
    return;
  }
  commitChars_ = text.size();
}

void TCustomDBNumberEditEx::Paste(TMessage& Message) {
  const String kept = Text();
  // A thousands separator where grouping puts none is no number this field
  // reads as the user meant it: "1,5" would be 15.
  if (!value_.ThousandsGroupedRightly(ui::Clipboard()->AsText())) {
    MessageBeep();
    SelectAll();
    if (CanFocus()) SetFocus();
    return;
  }
  pasting_ = true;
  pasteFailed_ = false;
  // Starting to edit and the pasted text run the change handler, which may
  // free the editor.
  const ui::TLifeMark alive = LifeMark();
  try {
    TCustomDBEditEx::Dispatch(Message);
    if (*alive && !pasteFailed_) value_.UpdateValueFromText(Text());
  } catch (...) {
    if (*alive) pasteFailed_ = true;
  }
  if (!*alive) return;
  pasting_ = false;
  if (!pasteFailed_) return;
  // The paste is undone as a whole; the error is not passed on.
  SetInternalText(kept);
  if (!*alive) return;
  value_.UpdateValueFromText(kept);
  SelectAll();
  if (CanFocus()) SetFocus();
}

void TCustomDBNumberEditEx::Dispatch(TMessage& Message) {
  if (PassToCalculator(Message)) return;
  if (Message.Msg == WM_PASTE) {
    Paste(Message);
    return;
  }
  if (Message.Msg == WM_IME_COMPOSITION) {
    TakeCommittedText(Message);
    return;
  }
  TCustomDBEditEx::Dispatch(Message);
}

// --- published ------------------------------------------------------------------------

const TClassInfo& TDBNumberEditEx::StaticClassInfo() {
  using N = TDBNumberEditEx;
  static const TClassInfo info = [] {
    TClassBuilder<N> b("TDBNumberEditEx", &TCustomMaskEdit::StaticClassInfo());
    PublishDBEditProperties(b)
        .Boolean("currency", &TCustomDBNumberEditEx::Currency, &TCustomDBNumberEditEx::SetCurrency)
        .StoredWhen(&N::IsCurrencyStored)
        .Integer("DecimalPlaces", &N::DecimalPlacesProp, &N::SetDecimalPlacesProp, 2)
        .Str("DisplayFormat", &TCustomDBNumberEditEx::DisplayFormat, &TCustomDBNumberEditEx::SetDisplayFormat)
        .StoredWhen(&N::IsDisplayFormatStored)
        .Float("Increment", &N::IncrementProp, &N::SetIncrementProp)
        .StoredWhen(&N::IsIncrementStored)
        .Float("MaxValue", &N::MaxValueProp, &N::SetMaxValueProp)
        .StoredWhen(&N::IsMaxValueStored)
        .Float("MinValue", &N::MinValueProp, &N::SetMinValueProp)
        .StoredWhen(&N::IsMinValueStored)
        .WideChar("PasswordChar", &TEdit::PasswordChar, &TCustomDBEditEx::SetPasswordChar)
        // The value carries the content; the text is only its picture.
        .Str("Text", &TCustomDBEditEx::Text, &TCustomDBEditEx::SetTextProp)
        .NotStored()
        .Var("Value", &TCustomDBEditEx::Value, &TCustomDBEditEx::SetValueProp)
        .StoredWhen(&TCustomDBEditEx::IsValueStored)
        .Unit("DBCtrlsEx");
    return b.Build();
  }();
  return info;
}

}  // namespace grid
