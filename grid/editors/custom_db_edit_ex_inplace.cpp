// TCustomDBEditEx shown by a holder over a rectangle of its own, and its
// drop-down of recently entered texts.
#include "platform/classes/scoped_change.h"
#include "grid/editors/custom_db_edit_ex.h"
#include "platform/runtime/exceptions.h"
#include "platform/ui/widgets/forms.h"
#include "grid/foundation/grid_platform_shims.h"
#include "platform/ui/core/keys.h"
#include "platform/runtime/ticks.h"
#include "grid/editor_support/tool_routines.h"

namespace grid {

using namespace ui;

// --- in-place mode ------------------------------------------------------------------------

void TCustomDBEditEx::SetInplaceEditHolder(TWinControl* AHolder) {
  if (AHolder == inplaceEditHolder_) return;
  IInplaceEditHolderEx* intf = nullptr;
  if (AHolder) {
    intf = dynamic_cast<IInplaceEditHolderEx*>(AHolder);
    if (!intf) throw rtl::Exception(u"InplaceEditHolder have to support IInplaceEditHolderEx interface");
  }
  if (inplaceEditHolder_) inplaceEditHolder_->RemoveFreeNotification(this);
  // A holder freed first (one on another form) must not be left behind.
  if (AHolder) AHolder->FreeNotification(this);
  inplaceEditHolder_ = AHolder;
  intfInplaceEditHolder_ = intf;
  inplaceMode_ = AHolder != nullptr;
  // Entering the mode, the holder decides when the window shows.
  inplaceShown_ = inplaceMode_ && HandleAllocated() && TControl::Visible() && Showing();
  UpdateEditReadOnly();
}

bool TCustomDBEditEx::WidgetShouldBeVisible() const {
  if (inplaceMode_) return inplaceShown_ && Parent() != nullptr;
  return TCustomMaskEdit::WidgetShouldBeVisible();
}

void TCustomDBEditEx::VisibleChanged() {
  // In-place, the holder shows and hides the window by placing it.
  if (inplaceMode_) return;
  TCustomMaskEdit::VisibleChanged();
}

bool TCustomDBEditEx::Visible() const {
  if (!inplaceMode_) return TControl::Visible();
  return HandleAllocated() && inplaceShown_;
}

void TCustomDBEditEx::SetVisible(bool Value) {
  if (inplaceMode_ && !Value) {
    Hide();
    return;
  }
  TCustomMaskEdit::SetVisible(Value);
}

void TCustomDBEditEx::Hide() {
  if (!inplaceMode_) {
    TCustomMaskEdit::SetVisible(false);
    return;
  }
  if (!HandleAllocated() || !inplaceShown_) return;
  Invalidate();
  // The keyboard goes back to the holder before the editor hides: hidden
  // with it, the editor would hand it to the next control on the form, and
  // the holder would take an exit (whose handler may free it, and this
  // editor with it) in the middle of placing the editor.
  const TLifeMark alive = LifeMark();
  if (Focused() && inplaceEditHolder_ && inplaceEditHolder_->CanFocus()) inplaceEditHolder_->SetFocus();
  if (!*alive) return;
  inplaceShown_ = false;
  TCustomMaskEdit::VisibleChanged();
}

void TCustomDBEditEx::InplaceMove(const TRect& R, bool Redraw) {
  if (R.Width() <= 0 || R.Height() <= 0) {
    Hide();
    return;
  }
  HandleNeeded();
  if (Redraw || !inplaceShown_) Invalidate();
  Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(inplaceEditHolder_));
  SetBounds(R.Left, R.Top, R.Width(), R.Height());
  if (!inplaceShown_) {
    inplaceShown_ = true;
    TCustomMaskEdit::VisibleChanged();
  }
  if (inplaceEditHolder_ && inplaceEditHolder_->Focused()) SetFocus();
}

void TCustomDBEditEx::Move(const TRect& Loc) {
  if (inplaceMode_)
    InplaceMove(Loc, true);
  else
    SetBoundsRect(Loc);
}

void TCustomDBEditEx::UpdateLoc(const TRect& Loc) {
  if (inplaceMode_)
    InplaceMove(Loc, false);
  else
    SetBoundsRect(Loc);
}

void TCustomDBEditEx::SetFocus() {
  if (inplaceMode_ && !Visible()) return;
  TCustomMaskEdit::SetFocus();
}

// In-place, the holder shows the window by placing it and the toolkit's
// visible flag stays as it was before: whether the window shows decides.
bool TCustomDBEditEx::CanFocus() const {
  if (!inplaceMode_) return TCustomMaskEdit::CanFocus();
  return Visible() && Enabled() && Parent() && Parent()->CanFocus();
}

void TCustomDBEditEx::Deselect() { SetSelStart(static_cast<int>(EditText().size())); }

bool TCustomDBEditEx::TellFormOfFocus(TCustomForm* Form) {
  // In-place, the form was told of the holder before the focus message went on.
  return inplaceMode_ || TCustomMaskEdit::TellFormOfFocus(Form);
}

bool TCustomDBEditEx::InplaceWindowMessage(TMessage& Message) {
  if (!inplaceMode_ || !intfInplaceEditHolder_) return false;
  auto alive = LifeMark();
  intfInplaceEditHolder_->InplaceEditWndProc(this, Message);
  if (!*alive || Message.Result != 0) return true;
  switch (Message.Msg) {
    case WM_LBUTTONDOWN: {
      // A double click that began on the holder's cell lands in the editor.
      TPoint pos;
      std::uint32_t time = 0;
      if (intfInplaceEditHolder_->GetMouseDownInfo(pos, time) && time != 0) {
        const TPoint here = ClientToScreen(Point(XPos(Message.LParam), YPos(Message.LParam)));
        if (IsDoubleClickPair(pos, here, rtl::GetTickCount() - time)) Message.Msg = WM_LBUTTONDBLCLK;
      }
      break;
    }
    case WM_SETFOCUS:
      // The form keeps the holder as its focused control, so its tab order
      // and active control go on from the holder, not from the editor in it.
      if (TCustomForm* form = GetParentForm(this); form && !form->SetFocusedControl(inplaceEditHolder_))
        return true;
      TCustomMaskEdit::Dispatch(Message);
      return true;
    case WM_GETDLGCODE:
      TCustomMaskEdit::Dispatch(Message);
      if (inplaceEditHolder_ && (inplaceEditHolder_->Perform(WM_GETDLGCODE) & DLGC_WANTTAB))
        Message.Result |= DLGC_WANTTAB;
      return true;
    case CM_SHOWINGCHANGED:
      return true;
    default:
      break;
  }
  return false;
}

// --- the list of recent texts ------------------------------------------------------------------

String TCustomDBEditEx::EmptyText() const {
  if (!IsMasked()) return String();
  return rtl::TEditMask(EditMask()).Apply(String());
}

TMRUListboxEx* TCustomDBEditEx::CreateMRUListControl() {
  auto* list = new TMRUListboxEx(this);
  list->SetVisible(false);
  list->SetCtl3D(false);
  list->SetSorted(true);
  list->SetParent(this);
  return list;
}

TMRUListboxEx* TCustomDBEditEx::MRUListControl() {
  if (!mruListControl_) {
    mruListControl_ = CreateMRUListControl();
    mruListControl_->OnMouseUp = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X,
                                        int Y) { MRUListControlMouseUp(Sender, Button, Shift, X, Y); };
  }
  return mruListControl_;
}

void TCustomDBEditEx::FilterMRUItem(const String& AText, bool& Accept) {
  const String typed = Text();
  const String head = AText.substr(0, typed.size());
  Accept = (mruList_->CaseSensitive() ? CompareStrLocale(head, typed) : CompareTextLocale(head, typed)) == 0;
  ui::Fire(this, mruList_->OnFilterItem, this, Accept);
}

void TCustomDBEditEx::UserTextChanged() {
  const String text = EditText();
  if (MRUListVisible() && text == EmptyText()) {
    mruList_->CloseUp(false);
    return;
  }
  if (mruList_->Active() && Showing() && !droppedDown_ && text != EmptyText() && focused_)
    mruList_->DropDown();
}

void TCustomDBEditEx::MRUListDropDown(TObject*) {
  TMRUListboxEx* list = MRUListControl();
  // The settings object walks its items (and gives way to waiting keys);
  // each decision is the editor's own rule, which descendants may change.
  ui::TStringList filtered;
  // The user's filter may free the editor (and its list with it) or set
  // another filter, which then decides the items after.
  const ui::TLifeMark alive = LifeMark();
  const bool complete = mruList_->FilterItemsWith(&filtered, [&](const String& Item, bool& Accept) {
    FilterMRUItem(Item, Accept);
    return *alive;
  });
  if (!*alive) return;
  if (!complete) {
    mruList_->CloseUp(false);
    return;
  }
  list->Items()->Assign(&filtered);

  const int rows = std::min(list->Items()->Count(), std::max(1, mruList_->Rows()));
  // Below the text area, on opening and on each refresh alike: placed by the
  // window's outer edges instead, a refreshed list jumped by the frame.
  auto place = [this, list] {
    const TRect text = TextArea();
    const TPoint topLeft = ClientToScreen(Point(text.Left, 0)),
                 bottomRight = ClientToScreen(Point(text.Right, Height()));
    const TPoint at =
        CalcDropDownPosition(Rect(topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y), list, daLeft);
    list->SetBounds(at.X, at.Y, list->Width(), list->Height());
  };
  // Sizing and showing the list run its resize handler, which may free the
  // editor and the list with it.
  if (mruList_->DroppedDown()) {
    if (list->Items()->Count() == 0) {
      mruList_->CloseUp(false);
      return;
    }
    list->SetRowCount(rows);
    if (!*alive) return;
    place();
    if (!*alive) return;
    list->UpdateScrollBar();
    return;
  }
  if (list->Items()->Count() == 0) return;
  list->SetColor(Color());
  list->SetFont(Font());
  list->SetItemHeight(std::max(1, list->GetTextHeight()));
  if (!*alive) return;
  list->SetItemIndex(-1);
  list->SetRowCount(rows);
  if (!*alive) return;
  const TRect text = TextArea();
  list->SetBounds(list->Left(), list->Top(), text.Width(), list->Height());
  if (!*alive) return;
  place();
  if (!*alive) return;
  list->SetVisible(true);
  if (!*alive) return;
  list->SizeGrip()->SetGripVisible(true);
  list->SizeGrip()->OnParentResized = [this](TObject* Sender) { MRUListControlResized(Sender); };
  list->UpdateScrollBar();
  mruList_->SetDroppedDown(true);
}

void TCustomDBEditEx::MRUListCloseUp(TObject*, bool Accept) {
  if (!MRUListVisible()) return;
  if (TControl* c = GetCaptureControl()) c->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(this));
  TMRUListboxEx* list = mruListControl_;
  const bool listHadFocus = list->Focused();
  // Hiding the list runs its handlers; the focus coming back runs the entry
  // handler, starting to edit and the new text the change handler: each may
  // free the editor.
  const ui::TLifeMark alive = LifeMark();
  list->SetVisible(false);
  if (!*alive) return;
  if (listHadFocus && CanFocus()) SetFocus();
  if (!*alive) return;
  mruList_->SetDroppedDown(false);
  if (Accept && !readOnly_ && dataLink_->Edit() && *alive) {
    const int i = list->ItemIndex();
    if (i >= 0 && i < list->Items()->Count()) {
      // An item longer than the field holds shows what the field will keep
      // of it, and the user hears that the rest did not fit.
      const String item = list->Items()->Get(i);
      const String kept = FitWhole(item);
      if (kept != item) ui::MessageBeep();
      PutText(kept);
    }
    if (*alive && Focused()) SelectAll();
  }
}

void TCustomDBEditEx::MRUListControlMouseUp(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  if (Button != mbLeft || !mruListControl_) return;
  mruList_->CloseUp(mruListControl_->ClientRect().Contains(Point(X, Y)));
}

void TCustomDBEditEx::MRUListControlResized(TObject*) {
  if (!MRUListVisible()) return;
  mruList_->SetRows(mruListControl_->RowCount());
  mruList_->SetWidth(mruListControl_->Width());
}

bool TCustomDBEditEx::MRUWindowMessage(TMessage& Message) {
  // The character to swallow is the one of the key that closed the list; a
  // key down answered so gets none, and the next stroke's is the user's.
  if (Message.Msg == WM_KEYDOWN || Message.Msg == WM_SYSKEYDOWN) swallowChar_ = 0;
  if (!MRUListVisible()) {
    if (Message.Msg == WM_CHAR && swallowChar_ && Message.WParam == swallowChar_) {
      swallowChar_ = 0;
      return true;
    }
    return false;
  }
  TMRUListboxEx* list = mruListControl_;
  switch (Message.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      // Only key-down messages move the list: a typed character shares its
      // code with a navigation key ('(' is Down) and belongs in the text.
      const auto key = static_cast<std::uint16_t>(Message.WParam);
      const TShiftState shift = CurrentShiftState();
      const bool ctrl = shift.Contains(ssCtrl), alt = shift.Contains(ssAlt);
      if (((key == VK_PRIOR || key == VK_NEXT || key == VK_UP || key == VK_DOWN) && !alt) ||
          ((key == VK_HOME || key == VK_END) && ctrl)) {
        list->Perform(WM_KEYDOWN, Message.WParam, Message.LParam);
        Message.Result = 1;
        return true;
      }
      if (key == VK_RETURN || key == VK_ESCAPE) {
        swallowChar_ = key == VK_RETURN ? 13 : 27;
        mruList_->CloseUp(key == VK_RETURN);
        Message.Result = 1;
        return true;
      }
      return false;
    }
    case WM_CHAR:
      if (Message.WParam == 13 || Message.WParam == 27) {
        mruList_->CloseUp(Message.WParam == 13);
        Message.Result = 1;
        return true;
      }
      return false;
    case CM_WANTSPECIALKEY:
      if ((Message.WParam == VK_RETURN || Message.WParam == VK_ESCAPE) && list->ItemIndex() >= 0) {
        Message.Result = 1;
        return true;
      }
      return false;
    case WM_MOUSEWHEEL:
      list->Perform(Message.Msg, Message.WParam, Message.LParam);
      if (list->Visible()) {
        Message.Result = 1;
        return true;
      }
      return false;
    case WM_KILLFOCUS:
      if (reinterpret_cast<TWinControl*>(Message.WParam) != list) mruList_->CloseUp(false);
      return false;
    case CM_CANCELMODE:
      if (CancelModeFromOutside(Message, list)) mruList_->CloseUp(false);
      return false;
    default:
      return false;
  }
}

bool TCustomDBEditEx::CancelModeFromOutside(const TMessage& Message,
                                            const TWinControl* DropDownWindow) const {
  auto inside = [](const TControl* c, const TWinControl* w) {
    for (; c; c = c->Parent())
      if (c == w) return true;
    return false;
  };
  auto* sender = reinterpret_cast<const TControl*>(Message.LParam);
  return !inside(sender, this) && !inside(sender, DropDownWindow);
}

bool TCustomDBEditEx::IsUserTextMessage(std::uint32_t Msg) {
  switch (Msg) {
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
    case EM_UNDO:
      return true;
    default:
      return false;
  }
}

}  // namespace grid
