#include "grid/editors/custom_db_edit_ex.h"

#include <algorithm>

#include "platform/classes/scoped_change.h"
#include "grid/editor_support/button_faces.h"
#include "platform/data/data_source.h"
#include "platform/data/dataset.h"
#include "platform/ui/core/keys.h"
#include "platform/ui/widgets/menus.h"
#include "platform/ui/paint/themes.h"
#include "grid/editor_support/tool_routines.h"

namespace grid {

using namespace ui;

namespace {

bool IsMemoField(const db::TField* F) {
  return F && (F->DataType() == db::ftMemo || F->DataType() == db::ftWideMemo);
}

TAlignment FieldAlignment(const db::TField* F) {
  switch (F->Alignment()) {
    case db::TField::taRightJustify:
      return taRightJustify;
    case db::TField::taCenter:
      return taCenter;
    default:
      return taLeftJustify;
  }
}

}  // namespace

TCustomDBEditEx::TCustomDBEditEx(TComponent* AOwner) : TCustomMaskEdit(AOwner) {
  SetControlStyle(ControlStyle() + csCaptureMouse + csReplicatable);
  dataLink_ = CreateDataLink();
  dataLink_->SetControl(this);
  dataLink_->OnDataChange = [this](TObject*) {
    // A value loaded from elsewhere (another record, the edit cancelled)
    // ends a held button's repeats: they stepped the value they started on.
    // What the press itself changes (its step starting the edit, a handler
    // of its own moving on) is no change from elsewhere.
    if (buttonDowns_ == 0) StopButtonRepeats();
    // The text's change handler may free the editor while it loads.
    const ui::TLifeMark alive = LifeMark();
    if (!CloseDropDownsOnRecordChange()) return;
    DataChanged();
    if (*alive) UpdateEditButtonControlsState();
  };
  dataLink_->OnEditingChange = [this](TObject*) { ReflectEditingState(); };
  dataLink_->OnUpdateData = [this](TObject*) { UpdateData(); };
  dataLink_->OnActiveChange = [this](TObject*) { ActiveChanged(); };
  mruList_ = std::make_unique<TMRUListEx>(this);
  mruList_->OnSetDropDown = [this](TObject* Sender) { MRUListDropDown(Sender); };
  mruList_->OnSetCloseUp = [this](TObject* Sender, bool Accept) { MRUListCloseUp(Sender, Accept); };
  UpdateEditReadOnly();
}

TCustomDBEditEx::~TCustomDBEditEx() {
  // The link must not call back into a half-destroyed editor.
  dataLink_->OnDataChange = nullptr;
  dataLink_->OnEditingChange = nullptr;
  dataLink_->OnUpdateData = nullptr;
  dataLink_->OnActiveChange = nullptr;
  dataLink_->SetDataSource(nullptr);
  // Button controls are children and go with the editor; the settings must
  // not ask for a re-layout on the way out.
  if (editButton_) editButton_->OnChanged = nullptr;
  if (editButtons_) editButtons_->OnChanged = nullptr;
  editImage_.reset();
  editButton_.reset();
  editButtons_.reset();
  if (mruListControl_) mruListControl_->OnMouseUp = nullptr;
  mruList_->OnSetDropDown = nullptr;
  mruList_->OnSetCloseUp = nullptr;
}

std::unique_ptr<TFieldDataLinkEx> TCustomDBEditEx::CreateDataLink() {
  return std::make_unique<TFieldDataLinkEx>();
}

bool TCustomDBEditEx::EditButtonsActive() const { return Enabled() && dataLink_->Active(); }

TAlignment TCustomDBEditEx::DefaultAlignment() const {
  return Field() ? FieldAlignment(Field()) : taLeftJustify;
}

String TCustomDBEditEx::DefaultEditMask() const { return Field() ? Field()->EditMask() : String(); }

void TCustomDBEditEx::ReadValue(Variant& Value) const { Value = Variant(Text()); }

Variant TCustomDBEditEx::Value() const {
  Variant v;
  ReadValue(v);
  return v;
}

bool TCustomDBEditEx::IsValidChar(char16_t Key) const { return !Field() || Field()->IsValidChar(Key); }

bool TCustomDBEditEx::IsValidTypedChar(char16_t Key) const {
  const String& whole = completeKeyPress_.Text();
  if (whole.size() < 2) return IsValidChar(Key);
  return std::all_of(whole.begin(), whole.end(), [this](char16_t Unit) { return IsValidChar(Unit); });
}

void TCustomDBEditEx::ActiveChanged() {
  ResetMaxLength();
  UpdateEditButtonControlsState();
}

bool TCustomDBEditEx::ExecuteAction(ui::TBasicAction* Action) {
  return TCustomMaskEdit::ExecuteAction(Action) || dataLink_->ExecuteAction(Action);
}

bool TCustomDBEditEx::UpdateAction(ui::TBasicAction* Action) {
  return TCustomMaskEdit::UpdateAction(Action) || dataLink_->UpdateAction(Action);
}

void TCustomDBEditEx::CloseUp(bool) {
  droppedDown_ = false;
  if (ButtonControlCount() > 0) editButtonControlList_[0].EditButtonControl->SetAlwaysDown(false);
}

bool TCustomDBEditEx::CloseUpLives(bool Accept) {
  const ui::TLifeMark alive = LifeMark();
  CloseUp(Accept);
  return *alive;
}

bool TCustomDBEditEx::CloseDropDownsOnRecordChange() {
  if (dataLink_->RecordGeneration() == shownRecord_) return true;
  shownRecord_ = dataLink_->RecordGeneration();
  // What an open drop-down offers was made from the record shown before;
  // accepted now it would land in this one. Its own accept writes to the
  // record it was opened on, and the record stays shown through that.
  const ui::TLifeMark alive = LifeMark();
  if (MRUListVisible()) mruList_->CloseUp(false);
  if (*alive && droppedDown_) CloseUp(false);
  return *alive;
}

void TCustomDBEditEx::DropDown() {
  if (MRUListVisible()) mruList_->CloseUp(false);
  droppedDown_ = true;
  if (ButtonControlCount() > 0) editButtonControlList_[0].EditButtonControl->SetAlwaysDown(true);
}

void TCustomDBEditEx::PutText(const String& Value) { TCustomMaskEdit::SetTextInternal(Value); }

void TCustomDBEditEx::PutValue(const Variant& Value) {
  String text;
  if (!Value.IsArray()) {
    try {
      text = Value.IsNull() || Value.IsEmpty() ? String() : Value.AsString();
    } catch (...) {
      text.clear();
    }
  }
  PutText(text);
}

void TCustomDBEditEx::WriteFieldText() {
  // Unbound, the raw edit text is the value, mask literals and all.
  dataLink_->SetText(dataLink_->DataIndepended() ? EditText() : Text());
}

void TCustomDBEditEx::WriteThrough(const std::function<void()>& Put) {
  // Starting to edit reloads the text and putting sets it: the change
  // handler may free the editor either time.
  const ui::TLifeMark alive = LifeMark();
  if (!dataLink_->DataIndepended()) dataLink_->Edit();
  if (!*alive) return;
  Put();
  if (!*alive || dataPosting_) return;
  try {
    UpdateData();
  } catch (...) {
    // A field's validate handler may have freed the editor before raising.
    if (*alive) dataLink_->Reset();
    throw;
  }
}

void TCustomDBEditEx::SetText(const String& Value) {
  if (Designing() && !dataLink_->DataIndepended()) return;
  WriteThrough([&] { PutText(Value); });
}

void TCustomDBEditEx::StoreValue(const Variant& Value) {
  if (Designing() && !dataLink_->DataIndepended()) return;
  WriteThrough([&] { PutValue(Value); });
}

void TCustomDBEditEx::SetTextProp(const String& Value) {
  if (!readingLayout_) {
    SetText(Value);
    return;
  }
  pendingText_ = true;
  pendingTextValue_ = Value;
}

void TCustomDBEditEx::SetValueProp(const Variant& Value) {
  if (!readingLayout_) {
    SetValue(Value);
    return;
  }
  pendingValue_ = true;
  pendingValueValue_ = Value;
}

void TCustomDBEditEx::LoadFromReader(TReader& Reader) {
  pendingText_ = pendingValue_ = false;
  {
    TScopedValue reading(readingLayout_, true);
    TCustomMaskEdit::LoadFromReader(Reader);
  }
  if (!dataLink_->DataIndepended()) return;
  if (pendingText_) SetText(pendingTextValue_);
  if (pendingValue_) SetValue(pendingValueValue_);
}

void TCustomDBEditEx::DefineProperties(TFiler* Filer) {
  TCustomMaskEdit::DefineProperties(Filer);
  Filer->DefineProperty(
      "EditMask", [this](TReader& Reader) { SetEditMask(Reader.ReadString()); },
      [this](TWriter& Writer) { Writer.WriteString(EditMask()); }, assignedEditMask_);
}

void TCustomDBEditEx::Undo() {
  const ui::TLifeMark alive = LifeMark();
  if (!dataLink_->DataIndepended()) dataLink_->Edit();
  if (!*alive) return;
  Perform(EM_UNDO);
  if (!*alive || dataPosting_ || focused_) return;
  try {
    UpdateData();
  } catch (...) {
    // A field's validate handler may have freed the editor before raising.
    if (*alive) dataLink_->Reset();
    throw;
  }
}

void TCustomDBEditEx::Reset() {
  const ui::TLifeMark alive = LifeMark();
  dataLink_->Reset();
  if (*alive) SelectAll();
}

bool TCustomDBEditEx::CanModifyText() { return dataLink_->Edit(); }

void TCustomDBEditEx::SetEditMask(const String& Value) {
  if (assignedEditMask_ && EditMask() == Value) return;
  const bool keep = IsLoading() && dataLink_->DataIndepended();
  const String kept = keep ? EditText() : String();
  // The text reformatted to the new mask runs the change handler, which may
  // free the editor.
  const ui::TLifeMark alive = LifeMark();
  TCustomMaskEdit::SetEditMask(Value);
  if (!*alive) return;
  assignedEditMask_ = true;
  if (keep) {
    SetEditText(kept);
    if (!*alive) return;
  }
  if (dataLink_->DataIndepended())
    WriteFieldText();
  else
    DataChanged();
}

TAlignment TCustomDBEditEx::Alignment() const { return assignedAlignment_ ? alignment_ : DefaultAlignment(); }

void TCustomDBEditEx::SetAlignment(TAlignment Value) {
  if (assignedAlignment_ && alignment_ == Value) return;
  alignment_ = Value;
  assignedAlignment_ = true;
  if (!IsLoading() && HandleAllocated()) RecreateWnd();
  Invalidate();
}

void TCustomDBEditEx::SetReadOnly(bool Value) {
  if (readOnly_ == Value) return;
  readOnly_ = Value;
  ReflectEditingState();
}

// The text follows the new binding, and the change handler that runs may
// free the editor.
void TCustomDBEditEx::SetDataSource(db::TDataSource* Value) {
  const ui::TLifeMark alive = LifeMark();
  // Only a link whose source is fixed (an editor inside a control grid)
  // keeps it while a layout loads; any other write binds the editor anew.
  if (!(IsLoading() && dataLink_->DataSourceFixed())) dataLink_->SetDataSource(Value);
  if (!*alive) return;
  if (Value) Value->FreeNotification(this);
  DataChanged();
  if (*alive) Invalidate();
}

void TCustomDBEditEx::SetDataField(const String& Value) {
  if (!Designing()) ResetMaxLength();
  const ui::TLifeMark alive = LifeMark();
  dataLink_->SetFieldName(Value);
  if (*alive) Invalidate();
}

void TCustomDBEditEx::ResetMaxLength() {
  if (MaxLength() <= 0 || !DataSource() || !DataSource()->DataSet()) return;
  db::TField* f = DataSource()->DataSet()->FindField(DataField());
  if (IsStringField(f) && f->Size() == MaxLength()) SetMaxLength(0);
}

void TCustomDBEditEx::TakeMaxLengthFrom(const db::TField* F) {
  SetMaxLength(F->Size());
  SetMaxLengthInBytes(dynamic_cast<const db::TStringField*>(F) &&
                      !dynamic_cast<const db::TWideStringField*>(F));
}

void TCustomDBEditEx::UpdateEditReadOnly() {
  bool writable = !readOnly_;
  if (writable && !dataLink_->Editing()) {
    db::TDataSet* ds = DataSource() ? DataSource()->DataSet() : nullptr;
    writable = OnUpdateData && ds && (ds->State() == db::dsEdit || ds->State() == db::dsInsert);
  }
  if (writable && inplaceMode_ && intfInplaceEditHolder_)
    writable = intfInplaceEditHolder_->InplaceEditCanModify(this);
  TCustomEdit::SetReadOnly(!writable);
}

void TCustomDBEditEx::DataChanged() {
  // Each new text runs the change handler, which may free the editor.
  const ui::TLifeMark alive = LifeMark();
  if (db::TField* f = Field()) {
    if (assignedAlignment_ && FieldAlignment(f) != alignment_) Invalidate();
    if (!assignedEditMask_ && EditMask() != f->EditMask()) TCustomMaskEdit::SetEditMask(f->EditMask());
    if (!*alive) return;
    SetTextAlignment(WindowAlignment());
    if (!Designing() && IsStringField(f) && MaxLength() == 0) TakeMaxLengthFrom(f);
    // Starting to edit reloads the same text; the user's selection must
    // survive it, or the key that started editing lands in the wrong place.
    const int selStart = SelStart(), selLength = SelLength();
    const String before = EditText();
    auto keepSelection = [&] {
      if (EditText() != before) return;
      SetSelStart(selStart);
      SetSelLength(selLength);
    };
    const bool editing = focused_ && dataLink_->CanModify();
    String text;
    if (IsMemoField(f))
      text = f->AsString();
    else if (!ReadFieldText(f, !editing, text))
      return;
    if (editing) {
      PutText(text);
      if (!*alive) return;
      keepSelection();
      UpdateEditReadOnly();
      SetModified(false);
      dataLink_->SetModified(false);
      return;
    }
    SetEditText(text);
    if (!*alive) return;
    keepSelection();
  } else {
    if (!assignedEditMask_ && !EditMask().empty()) TCustomMaskEdit::SetEditMask(String());
    if (!*alive) return;
    SetTextAlignment(WindowAlignment());
    if (dataLink_->DataIndepended()) {
      String text;
      const Variant& v = dataLink_->DataIndependentValue;
      if (!v.IsArray() && !v.IsNull() && !v.IsEmpty()) {
        try {
          text = v.AsString();
        } catch (...) {
        }
      }
      SetEditText(text);
    } else {
      SetEditText(String());
    }
  }
  if (!*alive) return;
  UpdateEditReadOnly();
  // The text is the field's again: there is nothing for Escape to revert.
  SetModified(false);
  dataLink_->SetModified(false);
}

bool TCustomDBEditEx::ReadFieldText(db::TField* F, bool Display, String& Text) {
  const ui::TLifeMark alive = LifeMark();
  const unsigned generation = dataLink_->RecordGeneration();
  Text = Display ? F->DisplayText() : F->Text();
  return *alive && dataLink_->RecordGeneration() == generation && Field() == F;
}

void TCustomDBEditEx::UpdateData() {
  // A date editor's validation puts its completed text back, whose change
  // handler may free the editor: nothing is left to store then.
  const ui::TLifeMark alive = LifeMark();
  if (focused_) ValidateEdit();
  if (!*alive) return;
  bool handled = false;
  if (OnUpdateData) {
    dataPosting_ = true;
    ui::TScopeExit posted([this, alive] {
      if (*alive) dataPosting_ = false;
    });
    // Freed by the handler: nothing is left to store.
    if (!ui::Fire(this, OnUpdateData, this, handled)) return;
  }
  if (!handled) WriteFieldText();
  // Storing reloads the editor from its field (a key-based combo looks its
  // text up again), and the change handler that runs may free it.
  if (!*alive) return;
  SetModified(false);
  if (mruList_->AutoAdd() && mruList_->Active() && Showing()) mruList_->Add(Text());
}

void TCustomDBEditEx::SetFocused(bool Value) {
  if (focused_ == Value) return;
  focused_ = Value;
  if (Alignment() != taLeftJustify && !IsMasked()) Invalidate();
  dataLink_->Reset();
}

void TCustomDBEditEx::Change() {
  if (userMessageDepth_ > 0 || pendingUserChar_ || pendingUserDelete_) userTextChanged_ = true;
  dataLink_->Modified();
  SetModified(true);
  auto alive = LifeMark();
  TCustomMaskEdit::Change();
  if (!*alive) return;
  UpdateImageIndex();
  if (!*alive) return;
  // A character the edit window takes after its message changes the text here.
  if (userMessageDepth_ == 0 && (pendingUserChar_ || pendingUserDelete_)) {
    const char16_t ch = pendingUserChar_;
    pendingUserChar_ = 0;
    pendingUserDelete_ = false;
    AfterUserTextChange(ch);
  }
}

void TCustomDBEditEx::AfterUserTextChange(char16_t Ch) {
  if (userTextChanged_) {
    userTextChanged_ = false;
    UserTextChanged();
  }
  if (Ch == 8 && mruList_->Active() && focused_ && !droppedDown_ && !MRUListVisible() &&
      EditText() == EmptyText())
    mruList_->DropDown();
}

void TCustomDBEditEx::Loaded() {
  TCustomMaskEdit::Loaded();
  ResetMaxLength();
  if (Designing()) DataChanged();
  UpdateBorderActive();
}

void TCustomDBEditEx::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomMaskEdit::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (dataLink_ && AComponent == DataSource()) SetDataSource(nullptr);
  if (AComponent == inplaceEditHolder_) SetInplaceEditHolder(nullptr);
  if (editImage_ && AComponent == editImage_->Images()) editImage_->SetImages(nullptr);
  auto clearMenu = [AComponent](TEditButtonEx* B) {
    if (B && B->DropdownMenu() == AComponent) B->SetDropdownMenu(nullptr);
  };
  clearMenu(editButton_.get());
  if (editButtons_)
    for (int i = 0; i < editButtons_->Count(); ++i) clearMenu(editButtons_->Items(i));
}

void TCustomDBEditEx::DoEnter() {
  // Taking the focus reloads the field, and the change handler that runs
  // may free the editor.
  const ui::TLifeMark alive = LifeMark();
  SetFocused(true);
  if (!*alive) return;
  TCustomMaskEdit::DoEnter();
  if (!*alive) return;
  if (autoSelect_ && GetKeyState(VK_LBUTTON) >= 0) SelectAll();
  UpdateBorderActive();
}

void TCustomDBEditEx::KeepCaretInMask() {
  if (!HandleAllocated() || !IsMasked() || SelLength() != 0) return;
  SetSelStart(std::max(0, SelStart() - 2));
}

void TCustomDBEditEx::DoExit() {
  // Validating puts the completed text back, whose change handler may free
  // the editor.
  const ui::TLifeMark alive = LifeMark();
  if (IsMasked() && !Designing()) {
    ValidateEdit();
    if (!*alive) return;
    KeepCaretInMask();
  }
  TEdit::DoExit();  // the exit event, before the store can fail
  if (!*alive) return;
  try {
    dataLink_->UpdateRecord();
  } catch (...) {
    if (*alive) {
      SelectAll();
      SetFocus();
    }
    throw;
  }
  if (!*alive) return;
  SetFocused(false);
  if (!*alive) return;
  KeepCaretInMask();
  UpdateBorderActive();
}

void TCustomDBEditEx::StartEditing() {
  if (!readOnly_) dataLink_->Edit();
}

void TCustomDBEditEx::DoKeyDown(std::uint16_t& Key, TShiftState Shift) {
  if (inplaceMode_ && intfInplaceEditHolder_) {
    // The holder (the grid) and the handlers it runs may free the editor:
    // the key is then used up.
    const ui::TLifeMark alive = LifeMark();
    intfInplaceEditHolder_->InplaceEditKeyDown(this, Key, Shift);
    if (!*alive) Key = 0;
    if (Key == 0) return;
  }
  TCustomMaskEdit::DoKeyDown(Key, Shift);
  if (Key == 0) return;
  // The key pressed a button (whose handler may have freed the editor):
  // it is used up either way, so no caller acts on it again.
  if (PressButtonByShortCut(Key, Shift)) {
    Key = 0;
    return;
  }
  const bool ctrl = Shift.Contains(ssCtrl), shift = Shift.Contains(ssShift), alt = Shift.Contains(ssAlt);
  if (Key == 'A' && ctrl && !shift && !alt) {
    SelectAll();
    Key = 0;
    return;
  }
  if (Key == VK_DELETE || (Key == VK_INSERT && shift) || (Key == VK_RETURN && wantReturns_) ||
      (Key == VK_TAB && wantTabs_)) {
    // As with a typed character: an editor freed on starting to edit uses the key up.
    const ui::TLifeMark alive = LifeMark();
    StartEditing();
    if (!*alive) Key = 0;
  }
}

void TCustomDBEditEx::DoKeyUp(std::uint16_t& Key, TShiftState Shift) {
  if (inplaceMode_ && intfInplaceEditHolder_) {
    // The holder (the grid) and the handlers it runs may free the editor:
    // the key is then used up.
    const ui::TLifeMark alive = LifeMark();
    intfInplaceEditHolder_->InplaceEditKeyUp(this, Key, Shift);
    if (!*alive) Key = 0;
    if (Key == 0) return;
  }
  TCustomMaskEdit::DoKeyUp(Key, Shift);
}

void TCustomDBEditEx::DoKeyPress(char16_t& Key) {
  if (inplaceMode_ && intfInplaceEditHolder_) {
    // The holder (the grid) and the handlers it runs may free the editor:
    // the key is then used up.
    const ui::TLifeMark alive = LifeMark();
    intfInplaceEditHolder_->InplaceEditKeyPress(this, Key);
    if (!*alive) Key = 0;
    if (Key == 0) return;
  }
  TCustomMaskEdit::DoKeyPress(Key);
  if (Key == 0) return;
  if (Key >= 32 && Field() && !dataLink_->DataIndepended() && !IsValidTypedChar(Key)) {
    MessageBeep();
    Key = 0;
    return;
  }
  if (Key == 27) {
    Reset();
    Key = 0;
    return;
  }
  if (Key == 8 || Key == 22 || Key == 24 || Key >= 32) {
    // Starting to edit reloads the text, and the change handler may free
    // the editor: the key is then used up.
    const ui::TLifeMark alive = LifeMark();
    StartEditing();
    if (!*alive) Key = 0;
  }
}

void TCustomDBEditEx::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_CHAR) {
    // The key handling judges and completes with the whole character.
    completeKeyPress_.Dispatch(this, Message, [this](TMessage& M) { DispatchTextMessage(M); });
    return;
  }
  DispatchTextMessage(Message);
}

void TCustomDBEditEx::DispatchTextMessage(TMessage& Message) {
  if (InplaceWindowMessage(Message) || MRUWindowMessage(Message)) return;
  if (IsUserTextMessage(Message.Msg)) {
    // The text changes the user makes open or refresh the recent-texts list
    // once the edit window has taken them.
    auto alive = LifeMark();
    ++userMessageDepth_;
    {
      // A handler may free the edit: its depth then goes with it.
      ui::TScopeExit leave([this, alive] {
        if (*alive) --userMessageDepth_;
      });
      DispatchEditMessage(Message);
    }
    if (!*alive) return;
    const char16_t ch = Message.Msg == WM_CHAR ? static_cast<char16_t>(Message.WParam) : 0;
    if (userMessageDepth_ == 0 && userTextChanged_) {
      AfterUserTextChange(ch);
    } else if (ch != 0 && Message.Result == 0) {
      // The edit window inserts the character after this message.
      pendingUserChar_ = ch;
    } else if (Message.Msg == WM_KEYDOWN && Message.WParam == VK_DELETE && Message.Result == 0) {
      // ... and deletes after the key's message too.
      pendingUserDelete_ = true;
    }
    return;
  }
  if (Message.Msg == WM_KEYUP) {
    pendingUserChar_ = 0;
    pendingUserDelete_ = false;
  }
  DispatchEditMessage(Message);
}

void TCustomDBEditEx::DispatchEditMessage(TMessage& Message) {
  switch (Message.Msg) {
    case WM_POPUPCLOSEUP:
      if (HandleAllocated()) RecreateWnd();
      return;
    case CM_MOUSEENTER:
      SetMouseAbove(true);
      break;
    case CM_MOUSELEAVE:
      SetMouseAbove(false);
      break;
    case WM_KILLFOCUS:
    case CM_CANCELMODE:
      CancelButtonCapture();
      break;
    case CM_SYSCOLORCHANGE:
      FlushButtonBitmapCache();
      break;
    case CM_HINTSHOW:
      Message.Result = GetHintInfo(*reinterpret_cast<THintInfo*>(Message.LParam)) ? 0 : 1;
      return;
    case CM_WANTSPECIALKEY:
      if (Message.WParam == VK_RETURN && inplaceMode_) {
        Message.Result = 1;
        return;
      }
      // Escape reverts while the editor holds a value its field does not:
      // typed, pasted, stepped or put there by code, all of which mark the
      // link; only an Escape with nothing to revert is left to the form.
      if (Message.WParam == VK_ESCAPE && (Modified() || dataLink_->IsModified())) {
        Message.Result = 1;
        return;
      }
      break;
    case WM_MOUSEMOVE: {
      const TPoint p{XPos(Message.LParam), YPos(Message.LParam)};
      const bool overParts = ButtonsRect().Contains(p) || ImageRect().Contains(p);
      ShowControlCursor(this, overParts ? crArrow : crDefault);
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: {
      // The edit window must not move its caret for a press beside the text.
      const TPoint p{XPos(Message.LParam), YPos(Message.LParam)};
      if (!MouseCapture() && (ButtonsRect().Contains(p) || ImageRect().Contains(p))) return;
      if (Message.Msg != WM_LBUTTONDOWN) break;
      // A press handler that moved the focus elsewhere must not leave the
      // mouse held by an editor the user no longer works in.
      const ui::TLifeMark alive = LifeMark();
      TCustomMaskEdit::Dispatch(Message);
      if (*alive && MouseCapture() && !Focused()) SetMouseCapture(false);
      return;
    }
    case WM_CHAR: {
      // Enter and line feed are not text unless the editor wants them. Tab
      // goes on to the window's own handling, which moves the focus on (a
      // single-line window never takes it as text), as from every edit.
      auto ch = static_cast<char16_t>(Message.WParam);
      if ((ch == 13 && !wantReturns_) || ch == 10) {
        Message.Result = 0;
        return;
      }
      break;
    }
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
    case EM_UNDO: {
      // Starting to edit reloads the text; a change handler may free the editor.
      const ui::TLifeMark alive = LifeMark();
      StartEditing();
      if (!*alive) return;
      break;
    }
    default:
      break;
  }
  TCustomMaskEdit::Dispatch(Message);
}

}  // namespace grid
