#include "grid/editors/db_combo_box_ex.h"

#include <algorithm>

#include "platform/classes/scoped_change.h"
#include "platform/ui/core/clipboard.h"
#include "platform/data/data_source.h"
#include "platform/data/dataset.h"
#include "grid/editor_support/tool_routines.h"
#include "grid/foundation/grid_platform_shims.h"
#include "platform/ui/core/keys.h"

namespace grid {

using namespace ui;

namespace {

String VariantText(const Variant& V) {
  if (V.IsNull() || V.IsEmpty() || V.IsArray()) return String();
  try {
    return V.AsString();
  } catch (...) {
    return String();
  }
}

bool IsMousePress(std::uint32_t Msg) {
  return Msg == WM_LBUTTONDOWN || Msg == WM_RBUTTONDOWN || Msg == WM_MBUTTONDOWN || Msg == WM_LBUTTONDBLCLK ||
         Msg == WM_RBUTTONDBLCLK || Msg == WM_MBUTTONDBLCLK;
}

}  // namespace

// --- drop-down settings ---------------------------------------------------------

const TClassInfo& TDropDownBoxEx::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TDropDownBoxEx>("TDropDownBoxEx", &TPersistent::StaticClassInfo())
          .Enum("Align", "TDropDownAlign", {"daLeft", "daRight", "daCenter"}, &TDropDownBoxEx::Align,
                &TDropDownBoxEx::SetAlign, daLeft)
          .Boolean("AutoDrop", &TDropDownBoxEx::AutoDrop, &TDropDownBoxEx::SetAutoDrop, 0)
          .Integer("Rows", &TDropDownBoxEx::Rows, &TDropDownBoxEx::SetRows, 7)
          .Boolean("Sizable", &TDropDownBoxEx::Sizable, &TDropDownBoxEx::SetSizable, 0)
          .Integer("Width", &TDropDownBoxEx::Width, &TDropDownBoxEx::SetWidth, 0)
          .Build();
  return info;
}

void TDropDownBoxEx::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TDropDownBoxEx*>(Source)) {
    align_ = s->align_;
    rows_ = s->rows_;
    width_ = s->width_;
    sizable_ = s->sizable_;
    return;
  }
  TPersistent::Assign(Source);
}

// --- construction -----------------------------------------------------------------

TCustomDBComboBoxEx::TCustomDBComboBoxEx(TComponent* AOwner) : TCustomDBEditEx(AOwner) {
  items_ = std::make_unique<TStringList>();
  keyItems_ = std::make_unique<TStringList>();
  keyItems_->SetCaseSensitive(true);
  items_->OnChange = [this](TObject*) { ItemsChanged(); };
  keyItems_->OnChange = [this](TObject*) { KeyItemsChanged(); };
  varValue_ = Variant::Null();
  dropDownBox_ = CreateDropDownBox();
}

TCustomDBComboBoxEx::~TCustomDBComboBoxEx() {
  // The list calls back into the combo; it goes before the combo's parts do.
  if (popupListbox_) {
    popupListbox_->OnMouseUp = nullptr;
    popupListbox_->OnGetImageIndex = nullptr;
    delete popupListbox_;
    popupListbox_ = nullptr;
  }
  items_->OnChange = nullptr;
  keyItems_->OnChange = nullptr;
}

std::unique_ptr<TEditButtonEx> TCustomDBComboBoxEx::CreateEditButton() {
  return std::make_unique<TVisibleEditButtonEx>(this);
}

std::unique_ptr<TDropDownBoxEx> TCustomDBComboBoxEx::CreateDropDownBox() {
  auto box = std::make_unique<TDropDownBoxEx>();
  box->SetRows(7);
  return box;
}

// --- items and keys ------------------------------------------------------------------

// Each step below may change the text, and the change and image handlers
// that run may free the combo: the steps go on only while it lives.
void TCustomDBComboBoxEx::ItemsChanged() {
  const ui::TLifeMark alive = LifeMark();
  // Showing the key's item anew is no edit of the user's: a record nobody
  // changed is not written when the combo is left.
  const bool modified = DataLink()->IsModified();
  UpdateKeyBased();
  if (!*alive) return;
  RefreshOpenList();
  if (!*alive) return;
  // A key-based combo keeps showing its key's item when the texts change.
  if (keyBased_) {
    PutValue(varValue_);
    if (!*alive) return;
    if (!modified) {
      DataLink()->SetModified(false);
      SetModified(false);
    }
  }
  UpdateItemIndexFromText();
  if (*alive) ResetMaxLength();
}

void TCustomDBComboBoxEx::KeyItemsChanged() {
  const ui::TLifeMark alive = LifeMark();
  UpdateKeyBased();
  if (!*alive) return;
  RefreshOpenList();
  if (!*alive) return;
  UpdateItemIndexFromText();
  if (!*alive) return;
  ResetMaxLength();
  DataChanged();
}

void TCustomDBComboBoxEx::UpdateKeyBased() {
  itemsCount_ = items_->Count();
  keyBased_ = keyItems_->Count() > 0;
  if (keyBased_) {
    itemsCount_ = std::min(items_->Count(), keyItems_->Count());
    const ui::TLifeMark alive = LifeMark();
    SetEditText(String());
    if (!*alive) return;
  }
  SetCursor(keyBased_ ? crArrow : crDefault);
  UpdateEditReadOnly();
}

void TCustomDBComboBoxEx::UpdateItemIndexFromText() {
  const int i = items_->IndexOf(EditText());
  itemIndex_ = i < itemsCount_ ? i : -1;
  SelectInList();
  UpdateImageIndex();  // last: it may free the combo
}

void TCustomDBComboBoxEx::SelectInList() {
  if (listVisible_ && popupListbox_) popupListbox_->SetItemIndex(itemIndex_);
}

void TCustomDBComboBoxEx::RequestItemsList() {
  if (items_->Count() == 0) ui::Fire(this, OnGetItemsList, this);
}

void TCustomDBComboBoxEx::PutItemIndex(int Index) {
  if (Index == itemIndex_) return;
  auto alive = LifeMark();
  RequestItemsList();
  if (!*alive) return;
  if (Index < 0 || Index >= itemsCount_) {
    itemIndex_ = -1;
    varValue_ = Variant::Null();
  } else {
    itemIndex_ = Index;
    if (keyBased_) varValue_ = Variant(keyItems_->Get(Index));
  }
  UpdateImageIndex();
  if (!*alive) return;
  SelectInList();
  const int index = itemIndex_;
  if (index >= 0) {
    // A picked item longer than the field holds shows what the field will
    // keep of it, and the user hears that the rest did not fit.
    const String item = items_->Get(index);
    const String kept = keyBased_ ? item : FitWhole(item);
    if (kept != item) ui::MessageBeep();
    SetEditText(kept);
  } else
    TCustomDBEditEx::PutText(String());
  // The text change looked the index up again; the chosen item wins
  // (duplicate texts would otherwise point at the first of them).
  if (*alive) itemIndex_ = index;
}

void TCustomDBComboBoxEx::SetItemIndex(int Value) {
  if (Designing() && !DataIndepended()) return;
  // Starting to edit reloads the text and picking sets it: the change and
  // image handlers may free the combo either time.
  const ui::TLifeMark alive = LifeMark();
  if (!DataIndepended()) DataLink()->Edit();
  if (!*alive) return;
  PutItemIndex(Value);
  if (!*alive || DataPosting()) return;
  try {
    UpdateData();
  } catch (...) {
    // A field's validate handler may have freed the combo before raising.
    if (*alive) DataLink()->Reset();
    throw;
  }
}

// --- text and value --------------------------------------------------------------

TAlignment TCustomDBComboBoxEx::DefaultAlignment() const {
  return keyBased_ ? taLeftJustify : TCustomDBEditEx::DefaultAlignment();
}

void TCustomDBComboBoxEx::ReadValue(Variant& Value) const {
  if (keyBased_)
    Value = varValue_;
  else
    TCustomDBEditEx::ReadValue(Value);
}

bool TCustomDBComboBoxEx::IsValidChar(char16_t Key) const {
  // Typing only looks items up; the key itself never reaches the field.
  return keyBased_ || TCustomDBEditEx::IsValidChar(Key);
}

void TCustomDBComboBoxEx::PutText(const String& Value) {
  completePending_ = false;
  // Setting the text runs the change handler, which may free the combo.
  const ui::TLifeMark alive = LifeMark();
  if (!keyBased_) {
    TCustomDBEditEx::PutText(Value);
    if (*alive) UpdateItemIndexFromText();
    return;
  }
  const int i = items_->IndexOf(Value);
  if (i < 0 || i >= itemsCount_) return;
  itemIndex_ = i;
  UpdateImageIndex();
  if (!*alive) return;
  SelectInList();
  varValue_ = Variant(keyItems_->Get(i));
  TCustomDBEditEx::PutText(Value);
  if (*alive) itemIndex_ = i;
}

void TCustomDBComboBoxEx::PutValue(const Variant& Value) {
  completePending_ = false;
  const ui::TLifeMark alive = LifeMark();
  if (!keyBased_) {
    TCustomDBEditEx::PutValue(Value);
    if (*alive) UpdateItemIndexFromText();
    return;
  }
  varValue_ = Value.IsEmpty() ? Variant::Null() : Value;
  int index = -1;
  if (!varValue_.IsNull()) {
    index = keyItems_->IndexOf(VariantText(varValue_));
    if (index >= itemsCount_) index = -1;
    SetEditText(index >= 0 ? items_->Get(index) : String());
  } else {
    SetEditText(String());
  }
  if (!*alive) return;
  itemIndex_ = index;
  UpdateImageIndex();
  if (*alive) SelectInList();
}

void TCustomDBComboBoxEx::WriteFieldText() {
  if (!DataIndepended() || keyBased_)
    DataLink()->SetText(VariantText(Value()));
  else
    DataLink()->SetText(EditText());
}

void TCustomDBComboBoxEx::DataChanged() {
  // Starting to edit reloads the same text; the user's selection must
  // survive it, or the key that started editing lands in the wrong place.
  const int selStart = SelStart(), selLength = SelLength();
  const String before = EditText();
  // A character typed into a browsing dataset reloads the field on its way
  // in; its completion still follows once the edit has taken it.
  const bool pending = completePending_;
  // Each new text runs the change handler, which may free the combo.
  const ui::TLifeMark alive = LifeMark();
  if (db::TField* f = Field()) {
    if (!IsEditMaskStored() && EditMask() != f->EditMask()) TCustomMaskEdit::SetEditMask(f->EditMask());
    if (!*alive) return;
    SetTextAlignment(Alignment());
    if (!Designing() && !keyBased_ && IsStringField(f) && MaxLength() == 0) TakeMaxLengthFrom(f);
    const bool editing = (IsFocusedEditor() && DataLink()->CanModify()) || keyBased_;
    String text;
    if (!ReadFieldText(f, !editing, text)) return;
    if (editing) {
      // A key-based combo looks its key up; an empty field holds no key.
      PutValue(f->IsNull() ? Variant::Null() : Variant(text));
    } else {
      SetEditText(text);
      if (*alive) UpdateItemIndexFromText();
    }
  } else {
    if (!IsEditMaskStored() && !EditMask().empty()) TCustomMaskEdit::SetEditMask(String());
    if (!*alive) return;
    SetTextAlignment(Alignment());
    if (DataIndepended()) {
      const Variant& v = DataLink()->DataIndependentValue;
      if (keyBased_)
        PutValue(v);
      else
        SetEditText(VariantText(v));
    } else {
      SetEditText(String());
    }
    if (*alive && !keyBased_) UpdateItemIndexFromText();
  }
  if (!*alive) return;
  if (EditText() == before) {
    SetSelStart(selStart);
    SetSelLength(selLength);
    completePending_ = pending;
  }
  UpdateEditReadOnly();
  SetModified(false);
}

void TCustomDBComboBoxEx::UpdateEditReadOnly() {
  TCustomDBEditEx::UpdateEditReadOnly();
  // Only picking changes a key-based combo, never free typing.
  if (keyBased_) TCustomEdit::SetReadOnly(true);
}

void TCustomDBComboBoxEx::ResetMaxLength() {
  TCustomDBEditEx::ResetMaxLength();
  if (keyBased_ && MaxLength() != 0) SetMaxLength(0);
}

// The image handlers may free the combo; its callers look before going on.
void TCustomDBComboBoxEx::UpdateImageIndex() {
  defaultItemIndex_ = itemIndex_;
  if (!Fire(this, OnGetItemImageIndex, this, itemIndex_, defaultItemIndex_)) return;
  TCustomDBEditEx::UpdateImageIndex();
}

String TCustomDBComboBoxEx::DisplayTextForPaintCopy() const {
  db::TField* f = Field();
  if (keyBased_ && f && ControlState().Contains(csPaintCopy)) {
    const int i = keyItems_->IndexOf(f->Text());
    return i >= 0 && i < itemsCount_ ? Cased(items_->Get(i)) : String();
  }
  return Cased(TCustomDBEditEx::DisplayTextForPaintCopy());
}

void TCustomDBComboBoxEx::UpdateData() {
  if (OnNotInList && itemIndex_ == -1) {
    bool recheck = false;
    // Freed by the handler: nothing is left to store.
    if (!ui::Fire(this, OnNotInList, this, Text(), recheck)) return;
  }
  TCustomDBEditEx::UpdateData();
}

void TCustomDBComboBoxEx::Clear() {
  if (keyBased_)
    SetValue(Variant::Null());
  else
    TCustomDBEditEx::Clear();
}

String TCustomDBComboBoxEx::Cased(const String& S) const {
  switch (charCase_) {
    case ecUpperCase:
      return UpperCaseLocale(S);
    case ecLowerCase:
      return LowerCaseLocale(S);
    default:
      return S;
  }
}

void TCustomDBComboBoxEx::ApplyCharCase() {
  if (charCase_ == ecNormal) return;
  const String text = EditText();
  const String cased = Cased(text);
  if (cased == text) return;
  const int selStart = SelStart(), selLength = SelLength();
  casing_ = true;
  SetEditText(cased);
  casing_ = false;
  SetSelStart(selStart);
  SetSelLength(selLength);
}

void TCustomDBComboBoxEx::SetCharCase(TEditCharCase Value) {
  if (charCase_ == Value) return;
  charCase_ = Value;
  ApplyCharCase();
}

void TCustomDBComboBoxEx::Change() {
  if (casing_) return;
  ApplyCharCase();
  // The change handler may free the combo.
  const ui::TLifeMark alive = LifeMark();
  TCustomDBEditEx::Change();
  if (!*alive) return;
  const bool sameItem = itemIndex_ >= 0 && itemIndex_ < itemsCount_ &&
                        CompareTextLocale(items_->Get(itemIndex_), EditText()) == 0;
  if (!sameItem) UpdateItemIndexFromText();
  if (!*alive) return;
  UpdateImageIndex();
  if (!*alive) return;
  if (completePending_ && !completing_) {
    completePending_ = false;
    CompleteTypedChar();
  }
}

void TCustomDBComboBoxEx::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomDBEditEx::Notification(AComponent, Operation);
  if (Operation == opRemove && popupListbox_ && AComponent == popupListbox_) {
    popupListbox_ = nullptr;
    listVisible_ = false;
  }
}

// --- picking and completion --------------------------------------------------------

void TCustomDBComboBoxEx::SelectNextValue(bool IsPrior) {
  if (!TextMayChange()) return;
  const ui::TLifeMark alive = LifeMark();
  RequestItemsList();
  if (!*alive) return;
  const int old = itemIndex_;
  int next = old;
  if (IsPrior) {
    if (old > 0)
      next = old - 1;
    else if (old == -1)
      next = itemsCount_ - 1;
  } else {
    if (old == -1)
      next = itemsCount_ > 0 ? 0 : -1;
    else if (old < itemsCount_ - 1)
      next = old + 1;
  }
  if (next == old) return;
  PutItemIndex(next);
  if (*alive) SelectAll();
}

bool TCustomDBComboBoxEx::LocateItemText(const String& Text, bool Partial) {
  if (!TextMayChange()) return false;
  const int old = itemIndex_;
  // Picking runs the change and image handlers, which may free the combo:
  // a freed combo has taken the text, and nothing of it is touched after.
  const ui::TLifeMark alive = LifeMark();
  completing_ = true;
  try {
    int found = -1;
    for (int i = 0; i < itemsCount_ && found < 0; ++i) {
      String item = items_->Get(i);
      // An item the field cannot hold whole is not completed into the
      // text: the text would show what the field does not keep.
      if (Partial && !FitsLimit(item)) continue;
      if (Partial && item.size() > Text.size()) item.resize(Text.size());
      if (CompareTextLocale(item, Text) == 0) found = i;
    }
    if (found >= 0) {
      PutItemIndex(found);
      if (!*alive) return true;
      const int len = static_cast<int>(EditText().size());
      const int typed = std::min(len, static_cast<int>(Text.size()));
      SetSelStart(typed);
      SetSelLength(len - typed);
    } else if (!keyBased_) {
      PutItemIndex(-1);
      if (!*alive) return true;
    }
  } catch (...) {
    if (!*alive) return true;
    itemIndex_ = old;
  }
  completing_ = false;
  return itemIndex_ != old;
}

bool TCustomDBComboBoxEx::AutoCompleteText(const String& Text) {
  if (!DataLink()->Active() || !TextMayChange()) return false;
  const int len = static_cast<int>(EditText().size());
  if (Text == u"\b") {
    // Backspace narrows what was matched instead of deleting it.
    const int start = SelStart(), end = SelStart() + SelLength();
    if (len > 0 && start == 0 && end == len) {
      SetSelStart(len - 1);
      SetSelLength(1);
    } else if (start > 0) {
      SetSelStart(start - 1);
      SetSelLength(end - start + 1);
    }
    return false;
  }
  const ui::TLifeMark alive = LifeMark();
  RequestItemsList();
  // Freed by the items handler: nothing is left to complete.
  if (!*alive) return true;
  const String typed = EditText().substr(0, std::min(len, SelStart())) + Text;
  return LocateItemText(typed, true);
}

void TCustomDBComboBoxEx::CompleteTypedChar() {
  const int len = static_cast<int>(EditText().size());
  if (completeChar_ != 8 && SelStart() == len && SelLength() == 0) {
    AutoCompleteText(String());
    return;
  }
  const ui::TLifeMark alive = LifeMark();
  if (LocateItemText(Text(), false) || itemIndex_ >= 0) {
    if (!*alive || itemIndex_ < 0) return;
    const int from = std::min(completeCaret_, static_cast<int>(EditText().size()));
    SetSelStart(from);
    SetSelLength(static_cast<int>(EditText().size()) - from);
  }
}

// --- keys and wheel ----------------------------------------------------------------

void TCustomDBComboBoxEx::DoKeyDown(std::uint16_t& Key, TShiftState Shift) {
  TCustomDBEditEx::DoKeyDown(Key, Shift);
  if (Key == 0) return;
  if (Key == VK_UP || Key == VK_DOWN) {
    const bool wholeSelected = SelStart() == 0 && SelLength() == static_cast<int>(EditText().size());
    if ((!WordWrap() || wholeSelected) && !ReadOnly() && !listVisible_ && TextMayChange()) {
      SelectNextValue(Key == VK_UP);
      Key = 0;
    }
    return;
  }
  if (Key == VK_DELETE && keyBased_ && !ReadOnly()) {
    const bool mayBeEmpty = DataIndepended() || !Field() || !Field()->Required();
    if (mayBeEmpty && TextMayChange()) PutValue(Variant::Null());
  }
}

void TCustomDBComboBoxEx::DoKeyPress(char16_t& Key) {
  // The close-up, key, drop-down and items handlers may each free the combo;
  // a freed combo's key comes back as 0 and nothing of it is touched.
  const ui::TLifeMark alive = LifeMark();
  if (listVisible_ && (Key == 13 || Key == 27)) {
    CloseUp(Key == 13);
    Key = 0;
    if (*alive) completePending_ = false;
    return;
  }
  TCustomDBEditEx::DoKeyPress(Key);
  if (!*alive) {
    Key = 0;
    return;
  }
  if (Key == 0) {
    completePending_ = false;
    return;
  }
  if (Key == 8 && keyBased_ && !ReadOnly()) {
    AutoCompleteText(u"\b");
    Key = 0;
  } else if (Key >= 32) {
    if (dropDownBox_->AutoDrop() && !listVisible_) {
      DropDown();
      if (!*alive) {
        Key = 0;
        return;
      }
    }
    if (keyBased_ && !ReadOnly()) {
      // The whole character: the first half of one beyond 16 bits would
      // match an item that only starts with the same half.
      const String typed = GetCompleteKeyPress();
      AutoCompleteText(typed.empty() ? String(1, Key) : typed);
      Key = 0;
    }
  }
  if (*alive && Key == 0) completePending_ = false;
}

bool TCustomDBComboBoxEx::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  if (TCustomDBEditEx::DoMouseWheelDown(Shift, MousePos)) return true;
  if (!Shift.Empty() || ReadOnly() || !DataLink()->Edit()) return false;
  SelectNextValue(false);
  return true;
}

bool TCustomDBComboBoxEx::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  if (TCustomDBEditEx::DoMouseWheelUp(Shift, MousePos)) return true;
  if (!Shift.Empty() || ReadOnly() || !DataLink()->Edit()) return false;
  SelectNextValue(true);
  return true;
}

void TCustomDBComboBoxEx::DefaultButtonDown(bool IsDownButton) {
  if (!MainButtonUpDown()) {
    TCustomDBEditEx::DefaultButtonDown(IsDownButton);
    return;
  }
  if (TextMayChange()) SelectNextValue(!IsDownButton);
}

bool TCustomDBComboBoxEx::KeyDiversToList(std::uint16_t Key, TShiftState Shift) const {
  return !IsEditButtonShortCut(Key, Shift) && IsDropDownNavigationKey(Key, Shift, false);
}

// --- the drop-down list ---------------------------------------------------------------

TPopupListboxEx* TCustomDBComboBoxEx::PopupListbox() {
  if (!popupListbox_) {
    popupListbox_ = PopupListboxClass ? PopupListboxClass(this) : new TPopupListboxEx(this);
    popupListbox_->SetVisible(false);
    // The list starts flat-framed-less; switching through flat gives it its raised 3D edges.
    popupListbox_->SetCtl3D(false);
    popupListbox_->SetCtl3D(true);
    popupListbox_->OnMouseUp = [this](TObject*, TMouseButton Button, TShiftState, int X, int Y) {
      ListMouseUp(Button, X, Y);
    };
    popupListbox_->OnGetImageIndex = [this](TObject* Sender, int Index, int& ImageIndex) {
      ui::Fire(this, OnGetItemImageIndex, Sender, Index, ImageIndex);
    };
  }
  return popupListbox_;
}

void TCustomDBComboBoxEx::DropDown() {
  if (listVisible_) return;
  TCustomDBEditEx::DropDown();
  // Either handler may free the combo.
  auto alive = LifeMark();
  if (!Fire(this, OnDropDown, this)) return;
  RequestItemsList();
  if (!*alive) return;
  TPopupListboxEx* list = PopupListbox();
  // Sizing and showing the list run its own handlers (its resize), which may
  // free the list or the combo: what is gone is left alone, and the list
  // does not show.
  const ui::TLifeMark listAlive = list->LifeMark();
  auto gone = [&] {
    if (!*alive) return true;
    if (*listAlive) return false;
    TCustomDBEditEx::CloseUp(false);
    return true;
  };
  list->SetColor(Color());
  list->SetFont(Font());
  list->SetItemHeight(std::max(1, list->GetTextHeight()));
  if (gone()) return;
  FillList(list);

  const int frame = list->BorderHeight();
  int rows = std::max(1, dropDownBox_->Rows());
  if (itemsCount_ < rows) rows = std::max(1, itemsCount_);
  int width;
  if (dropDownBox_->Width() == -1) {
    TCanvas canvas;
    canvas.SetFont(list->Font());
    int widest = 0;
    for (int i = 0; i < itemsCount_; ++i) widest = std::max(widest, canvas.TextWidth(items_->Get(i)));
    width = widest + 5 + frame;
    if (list->ImageList()) width += list->ImageList()->Width() + 4;
    if (itemsCount_ > rows) width += EditorSystemMetrics().VScrollWidth;
  } else if (dropDownBox_->Width() <= 0) {
    width = Width();
  } else {
    width = dropDownBox_->Width();
  }
  width = std::max(width, Width());
  list->SetBounds(list->Left(), list->Top(), width, rows * list->ItemHeight() + frame);
  if (gone()) return;
  PlaceList(list);
  if (gone()) return;
  list->SetItemIndex(itemIndex_);
  list->SizeGrip()->SetVisible(dropDownBox_->Sizable());
  if (gone()) return;
  list->SetVisible(true);
  if (gone()) return;
  list->SetSizeGripResized(false);
  listVisible_ = true;
}

void TCustomDBComboBoxEx::FillList(TPopupListboxEx* List) {
  // Items without a key cannot be picked, so a key-based list leaves them out.
  const ui::TUpdateLock update(List->Items());
  List->Items()->Clear();
  for (int i = 0; i < itemsCount_; ++i) List->Items()->Add(items_->Get(i));
}

void TCustomDBComboBoxEx::PlaceList(TPopupListboxEx* List) {
  TDropDownAlign align = dropDownBox_->Align();
  if (UseRightToLeftAlignment()) {
    if (align == daLeft)
      align = daRight;
    else if (align == daRight)
      align = daLeft;
  }
  const TPoint at = CalcEditDropDownPosition(this, List, align);
  List->SetBounds(at.X, at.Y, List->Width(), List->Height());
}

// The open list shows the items as they are now: a row the user clicks is
// the item it shows, and the selection follows the text (the caller looks it
// up next). Resizing runs the list's handlers, which may free it or the combo.
void TCustomDBComboBoxEx::RefreshOpenList() {
  if (!listVisible_ || !popupListbox_) return;
  TPopupListboxEx* list = popupListbox_;
  FillList(list);
  if (list->SizeGripResized()) return;
  const int rows = std::max(1, std::min(std::max(1, dropDownBox_->Rows()), itemsCount_));
  const ui::TLifeMark alive = LifeMark();
  const ui::TLifeMark listAlive = list->LifeMark();
  list->SetBounds(list->Left(), list->Top(), list->Width(), rows * list->ItemHeight() + list->BorderHeight());
  if (!*alive || !*listAlive) return;
  PlaceList(list);
  // Only the user's own resizing is remembered when the list closes.
  if (*alive && *listAlive) list->SetSizeGripResized(false);
}

void TCustomDBComboBoxEx::CloseUp(bool Accept) {
  if (!listVisible_) return;
  if (MouseCapture()) SetMouseCapture(false);
  TPopupListboxEx* list = popupListbox_;
  // Hiding the list runs its handlers, and so do the close-up handlers and
  // starting to edit (the change handler as the text reloads): any may free
  // the combo or the list. A freed list has nothing left to choose.
  const ui::TLifeMark alive = LifeMark();
  const ui::TLifeMark listAlive = list->LifeMark();
  list->SetVisible(false);
  if (!*alive) return;
  if (*listAlive && list->SizeGripResized()) {
    dropDownBox_->SetRows(list->RowCount());
    dropDownBox_->SetWidth(list->Width());
  }
  listVisible_ = false;
  TCustomDBEditEx::CloseUp(Accept);
  if (!Fire(this, OnClosingUp, this, Accept)) return;
  if (Accept && *listAlive && !ReadOnly() && DataLink()->Edit() && *alive && *listAlive) {
    PutItemIndex(list->ItemIndex());
    if (!*alive) return;
    if (Focused()) SelectAll();
  }
  if (*alive) Fire(this, OnCloseUp, this, Accept);
}

void TCustomDBComboBoxEx::ListMouseUp(TMouseButton Button, int X, int Y) {
  if (Button != mbLeft || !listVisible_ || !popupListbox_->IsMouseUpCloseListbox()) return;
  CloseUp(popupListbox_->ClientRect().Contains(Point(X, Y)));
}

bool TCustomDBComboBoxEx::DragIntoList(int X, int Y) {
  if (!listVisible_ || !MouseCapture()) return false;
  const TPoint p = popupListbox_->ScreenToClient(ClientToScreen(Point(X, Y)));
  if (!popupListbox_->ClientRect().Contains(p)) return false;
  SetMouseCapture(false);
  popupListbox_->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(p.X, p.Y));
  return true;
}

void TCustomDBComboBoxEx::EditButtonMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) {
  TCustomDBEditEx::EditButtonMouseMove(Sender, Shift, X, Y);
  // The press on the main button dragged into the open list: the button
  // lets go and the list takes the press, so the release there chooses.
  auto* button = dynamic_cast<TControl*>(Sender);
  if (!listVisible_ || !popupListbox_ || !button || !button->MouseCapture()) return;
  const TPoint p = popupListbox_->ScreenToClient(button->ClientToScreen(Point(X, Y)));
  if (!popupListbox_->ClientRect().Contains(p)) return;
  // Letting go runs the button's handlers, which may free the combo.
  const ui::TLifeMark alive = LifeMark();
  button->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(this));
  if (!*alive || !listVisible_ || !popupListbox_) return;
  popupListbox_->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(p.X, p.Y));
}

bool TCustomDBComboBoxEx::KeyBasedMouse(TMessage& Message) {
  const int x = XPos(Message.LParam), y = YPos(Message.LParam);
  if (Message.Msg == WM_RBUTTONUP) {
    const TPoint s = ClientToScreen(Point(x, y));
    Perform(WM_CONTEXTMENU, 0, MakeLParam(s.X, s.Y));
    return true;
  }
  if (Message.Msg == WM_LBUTTONUP) {
    noClickCloseUp_ = false;
    return false;
  }
  if (!IsMousePress(Message.Msg)) return false;
  if (Message.Msg == WM_LBUTTONDOWN) {
    if (listVisible_) {
      if (!noClickCloseUp_ && !CloseUpLives()) return true;
    } else if (EditButtonsActive() && !DroppedDown()) {
      // The focus moving in (the entry and exit handlers) and the drop-down
      // handlers may free the combo.
      auto alive = LifeMark();
      if (CanFocus() && !Focused()) SetFocus();
      if (!*alive) return true;
      DropDown();
      if (*alive) noClickCloseUp_ = true;
    }
  }
  return true;
}

void TCustomDBComboBoxEx::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      completePending_ = false;
      // Only key-down messages go to the open list: a typed character
      // shares its code with a navigation key ('!' is Page Up) and
      // belongs in the text.
      const auto key = static_cast<std::uint16_t>(Message.WParam);
      if (listVisible_ && popupListbox_ && KeyDiversToList(key, CurrentShiftState())) {
        popupListbox_->Perform(Message.Msg, Message.WParam, Message.LParam);
        Message.Result = 1;
        return;
      }
      break;
    }
    case WM_KEYUP:
      completePending_ = false;
      break;
    case WM_CHAR: {
      const auto ch = static_cast<char16_t>(Message.WParam);
      if (listVisible_ && (ch == 13 || ch == 27)) {
        CloseUp(ch == 13);
        Message.WParam = 0;
        Message.Result = 0;
        return;
      }
      // Only a character that goes into the text is completed: Escape puts
      // the text back, and completing that (an empty text matches the first
      // item) would show an item instead of what was put back.
      completePending_ = !keyBased_ && (ch == 8 || ch >= 32) && ch != 46 && GetKeyState(VK_CONTROL) >= 0;
      completeChar_ = ch;
      completeCaret_ = SelStart();
      break;
    }
    case CM_WANTSPECIALKEY:
      if (listVisible_ && (Message.WParam == VK_RETURN || Message.WParam == VK_ESCAPE)) {
        Message.Result = 1;
        return;
      }
      break;
    case WM_MOUSEWHEEL:
      if (listVisible_ && popupListbox_) {
        popupListbox_->Perform(Message.Msg, Message.WParam, Message.LParam);
        Message.Result = 1;
        return;
      }
      break;
    // A close-up handler may free the combo: nothing of it is touched after.
    case WM_KILLFOCUS:
      if (listVisible_ && !CloseUpLives()) return;
      break;
    case CM_CANCELMODE:
      if (listVisible_ && CancelModeFromOutside(Message, popupListbox_) && !CloseUpLives()) return;
      break;
    case WM_PASTE:
      if (keyBased_) {
        if (Clipboard()->HasFormat(CF_TEXT) || Clipboard()->HasFormat(CF_UNICODETEXT))
          AutoCompleteText(Clipboard()->AsText());
        Message.Result = 1;
        return;
      }
      break;
    case WM_MOUSEMOVE:
      if (listVisible_) {
        // The list's press handlers may free the combo.
        const ui::TLifeMark alive = LifeMark();
        DragIntoList(XPos(Message.LParam), YPos(Message.LParam));
        if (!*alive) return;
      }
      break;
    default:
      if (keyBased_ &&
          (IsMousePress(Message.Msg) || Message.Msg == WM_LBUTTONUP || Message.Msg == WM_RBUTTONUP) &&
          KeyBasedMouse(Message))
        return;
      break;
  }
  TCustomDBEditEx::Dispatch(Message);
}

}  // namespace grid

namespace grid {

const TClassInfo& TDBComboBoxEx::StaticClassInfo() {
  using C = TCustomDBComboBoxEx;
  static const TClassInfo info = [] {
    TClassBuilder<TDBComboBoxEx> b("TDBComboBoxEx", &TCustomMaskEdit::StaticClassInfo());
    PublishDBEditProperties(b)
        .Enum("CharCase", "TEditCharCase", {"ecNormal", "ecUpperCase", "ecLowerCase"}, &C::CharCase,
              &C::SetCharCase, ecNormal)
        .Object("DropDownBox", "TDropDownBoxEx", &C::DropDownBox, &C::SetDropDownBox)
        .Object("Items", "TStrings", &C::Items, &C::SetItems)
        .Object("KeyItems", "TStrings", &C::KeyItems, &C::SetKeyItems)
        .Integer("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength, 0)
        .Str("Text", &TCustomDBEditEx::Text, &TCustomDBEditEx::SetTextProp)
        .StoredWhen(&TCustomDBEditEx::IsTextStored)
        .Boolean("WordWrap", &TCustomDBEditEx::WordWrap, &TCustomDBEditEx::SetWordWrap, 0)
        .Event("OnCloseUp", "TCloseUpEventEx", &C::OnCloseUp)
        .Event("OnClosingUp", "TAcceptEventEx", &C::OnClosingUp)
        .Event("OnDropDown", "TNotifyEvent", &C::OnDropDown)
        .Event("OnGetItemImageIndex", "TListGetImageIndexEventEx", &C::OnGetItemImageIndex)
        .Event("OnGetItemsList", "TNotifyEvent", &C::OnGetItemsList)
        .Event("OnNotInList", "TNotInListEventEx", &C::OnNotInList)
        .Unit("DBCtrlsEx");
    return b.Build();
  }();
  return info;
}

}  // namespace grid
