// The cell editor's keys, typed text and its completion, and paste.
#include <algorithm>

#include "grid/core/columns/column_ex.h"
#include "grid/core/editing/db_grid_inplace_edit.h"
#include "grid/core/lookup/popup_data_grid_ex.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/db_grid_ex_module.h"
#include "grid/core/grid_data_link_ex.h"
#include "grid/editor_support/tool_routines.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/format_settings.h"
#include "platform/runtime/rtl_string.h"
#include "platform/ui/core/application.h"
#include "platform/ui/core/clipboard.h"
#include "platform/ui/core/keys.h"
#include "platform/ui/paint/themes.h"

namespace grid {

using namespace ui;

int FindTextInStrings(const TStrings* Strings, const String& Text, unsigned Options) {
  if (!Strings) return -1;
  for (int i = 0; i < Strings->Count(); ++i) {
    String s = Strings->Get(i);
    if (Options & ftsPartial) s = s.substr(0, Text.size());
    if (rtl::AnsiCompareText(s, Text) == 0) return i;
  }
  return -1;
}

// --- permissions ---------------------------------------------------------------------

bool TDBGridInplaceEdit::GridStartsFieldEdit() {
  TColumnEx* column = Column();
  if (ReadOnly() && FReadOnlyStored) return false;
  return column && column->CanModify(true);
}

bool TDBGridInplaceEdit::EditAllowedByOperations() const {
  TCustomDBGridEx* grid = DBGrid();
  if (!grid || !grid->DataLink()->Active()) return false;
  db::TDataSet* ds = grid->DataLink()->DataSet();
  const auto ops = grid->AllowedOperations();
  const bool inserting = ds && ds->State() == db::dsInsert;
  if (!ops.Contains(alopUpdateEx) && !inserting) return false;
  return true;
}

bool TDBGridInplaceEdit::LinkEdits() {
  TCustomDBGridEx* grid = DBGrid();
  if (!grid) return false;
  // A link freed by the edit's handlers (with the grid and this editor)
  // answers that nothing may be edited.
  if (!grid->DataLink()->Edit()) return false;
  grid->DataLink()->Modified();
  return true;
}

void TDBGridInplaceEdit::SetTextSelected(const String& Text, int SelFrom, int SelLen) {
  SetText(Text);
  SetSelStart(SelFrom);
  SetSelLength(SelLen);
  // The completed rest is selected from its end back, so the caret stands
  // after what the user typed, where the next character goes.
  if (SelLen > 0) Perform(EM_SETSEL, static_cast<WPARAM>(SelFrom + SelLen), SelFrom);
}

bool TDBGridInplaceEdit::FindInLookupList(db::TDataSet* List, const String& Text, bool Partial, String* Found,
                                          rtl::Variant* Key) {
  TColumnEx* column = Column();
  db::TField* f = column ? column->Field() : nullptr;
  if (!List || !f || !List->Active()) return false;
  db::TLocateOptions options = db::loCaseInsensitive;
  if (Partial) options |= db::loPartialKey;
  // One search answers both: the result field first, then the key fields.
  const String& result = f->LookupResultField();
  const String& keys = f->LookupKeyFields();
  rtl::Variant values;
  if (!List->FindValues(result, rtl::Variant(Text), options, result + u";" + keys, values)) return false;
  if (Found) *Found = rtl::VarToStr(values[values.LowBound()]);
  if (Key) {
    std::vector<db::TField*> keyFields;
    List->GetFieldList(keyFields, keys);
    if (keyFields.size() == 1) {
      *Key = values[values.LowBound() + 1];
    } else {
      rtl::Variant k = rtl::VarArrayCreate(0, static_cast<int>(keyFields.size()) - 1);
      for (int i = 0; i < static_cast<int>(keyFields.size()); ++i) k[i] = values[values.LowBound() + 1 + i];
      *Key = k;
    }
  }
  return true;
}

// --- typed text ---------------------------------------------------------------------

bool TDBGridInplaceEdit::HoldsText(const String& Value) const {
  if (MaxLength() <= 0) return true;
  const std::size_t size = MaxLengthInBytes() ? rtl::StringToAnsi(Value).size() : Value.size();
  return size <= static_cast<std::size_t>(MaxLength());
}

String TDBGridInplaceEdit::CompletionThatFits(String Found, std::size_t PrefixLength) const {
  // The field keeps no more than its limit (bytes of an 8-bit text): the
  // completion offers no more either, cut between characters.
  while (Found.size() > PrefixLength && !HoldsText(Found)) {
    Found.pop_back();
    if (!Found.empty() && Found.back() >= 0xD800 && Found.back() < 0xDC00) Found.pop_back();
  }
  return Found;
}

void TDBGridInplaceEdit::ProcessTypedText(String& Text) {
  if (Text.size() == 1 && Text[0] < 32 && Text[0] != 8) return;
  TCustomDBGridEx* grid = DBGrid();
  TColumnEx* column = Column();
  if (!grid || !column) return;
  const bool backspace = Text.size() == 1 && Text[0] == 8;
  const int caret = std::clamp(SelStart(), 0, static_cast<int>(this->Text().size()));
  const String prefix =
      this->Text().substr(0, static_cast<std::size_t>(caret)) + (backspace ? String() : Text);
  const int prefixLength = static_cast<int>(prefix.size());

  // Letting the field be edited starts the edit, whose dataset handlers may
  // rebuild the columns: the column is asked for again afterwards.
  auto alive = LifeMark();
  db::TDataSet* list = column->LookupListDataSet();
  bool editable = FEditStyle == esDataList && list && GridStartsFieldEdit();
  if (!*alive) return;
  column = Column();
  if (!column) return;
  if (editable && EditAllowedByOperations()) {
    if (!backspace) {
      String found;
      rtl::Variant key;
      if (!HoldsText(prefix)) return;  // refused as typed
      if (FindInLookupList(list, prefix, true, &found, &key)) {
        found = CompletionThatFits(found, prefix.size());
        if (LinkEdits()) {
          SetTextSelected(found, prefixLength, static_cast<int>(found.size()) - prefixLength);
          grid->SetEditKeyValue(key);
          grid->SetEditText(found);
          DataListFollows();
        }
      } else if (column->OnNotInList) {
        if (LinkEdits()) {
          SetTextSelected(prefix, prefixLength, 0);
          grid->SetEditKeyValue(rtl::Variant::Null());
          grid->SetEditText(prefix);
          DataListFollows();
        }
      }
    }
    Text.clear();
    return;
  }

  const bool keyPickList = column->GetColumnType() == ctKeyPickList;
  if (!keyPickList && FEditStyle != esPickList) return;
  editable = GridStartsFieldEdit();
  if (!*alive) return;
  column = Column();
  if (editable && column) {
    // Backspace completes nothing: what stands before the caret is always
    // the start of the entry it came from, and completing it again would
    // leave Backspace nothing to delete.
    if (!backspace && !HoldsText(prefix)) return;  // refused as typed
    if (!backspace) {
      const int i = FindTextInStrings(column->PickList(), prefix, ftsPartial);
      if (i >= 0) {
        Text.clear();
        const String found = CompletionThatFits(column->PickList()->Get(i), prefix.size());
        LinkEdits();
        SetTextSelected(found, prefixLength, static_cast<int>(found.size()) - prefixLength);
        grid->SetEditText(found);
        PickListFollows(i);
      } else if (column->OnNotInList && keyPickList) {
        if (LinkEdits()) {
          SetTextSelected(prefix, prefixLength, 0);
          grid->SetEditKeyValue(rtl::Variant::Null());
          grid->SetEditText(prefix);
          PickListFollows(-1);
        }
      }
    }
    if (keyPickList) Text.clear();
  }
}

void TDBGridInplaceEdit::UpdateEditKeyValue() {
  TCustomDBGridEx* grid = DBGrid();
  TColumnEx* column = Column();
  if (!grid || !column || !column->CanModify(true)) return;
  grid->SetEditText(Text());
  if (FEditStyle != esDataList) return;
  db::TDataSet* list = column->LookupListDataSet();
  rtl::Variant key;
  if (list && FindInLookupList(list, Text(), false, nullptr, &key))
    grid->SetEditKeyValue(key);
  else
    grid->SetEditKeyValue(rtl::Variant::Null());
}

// --- keys ------------------------------------------------------------------------------

void TDBGridInplaceEdit::EraseAndFollow(bool Backward) {
  int start = SelStart();
  String text = TextWithoutSelection();
  if (Backward && start > 0 && SelLength() == 0) text.erase(static_cast<std::size_t>(--start), 1);
  SetText(text);
  SetSelStart(start);
  UpdateEditKeyValue();
  DataListFollows();
  if (FPickList && FListVisible && Column())
    PickListFollows(FindTextInStrings(Column()->PickList(), Text(), 0));
}

void TDBGridInplaceEdit::DoKeyDown(std::uint16_t& Key, TShiftState Shift) {
  TEditKey key;
  key.Grid = DBGrid();
  key.Column = Column();
  if (!key.Grid || !key.Column) {
    TInplaceEdit::DoKeyDown(Key, Shift);
    return;
  }
  key.Shift = Shift;
  key.NoShift = !Shift.Contains(ssShift) && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt);
  const TColumnExType type = key.Column->GetColumnType();
  key.KeyPickList = type == ctKeyPickList;
  key.LookupLike = type == ctLookupField || key.KeyPickList;
  key.ShortCut = ShortCut(Key, Shift);
  using Step = bool (TDBGridInplaceEdit::*)(std::uint16_t&, const TEditKey&);
  // The first step that takes the key ends it; the order matters where two
  // steps answer the same key (Enter, and a short cut given twice).
  static const Step kSteps[] = {
      &TDBGridInplaceEdit::KeyClicksEditButton,  &TDBGridInplaceEdit::KeyClearsLookupValue,
      &TDBGridInplaceEdit::KeyErasesLookupText,  &TDBGridInplaceEdit::KeyMovesBetweenWrappedLines,
      &TDBGridInplaceEdit::KeyGoesToGrid,        &TDBGridInplaceEdit::KeyStartsInplaceSearch,
      &TDBGridInplaceEdit::KeyOpensFindDialog,   &TDBGridInplaceEdit::KeyPicksSpecialRow,
      &TDBGridInplaceEdit::KeyPressesEditButton,
  };
  for (Step step : kSteps)
    if ((this->*step)(Key, key)) return;
  TInplaceEdit::DoKeyDown(Key, Shift);
}

// --- keys: the steps

bool TDBGridInplaceEdit::KeyClicksEditButton(std::uint16_t& Key, const TEditKey& K) {
  if ((FEditStyle != esEllipsis && FEditStyle != esDropDown) || Key != VK_RETURN ||
      !(K.Shift == TShiftState{ssCtrl}))
    return false;
  // The Enter must not arrive as a typed line break after the click.
  RemovePendingMessage(this, WM_CHAR);
  K.Grid->EditButtonClick();
  Key = 0;
  return true;
}

bool TDBGridInplaceEdit::KeyClearsLookupValue(std::uint16_t& Key, const TEditKey& K) {
  TColumnEx* column = K.Column;
  if (Key != VK_DELETE || !K.NoShift || !K.LookupLike || !column->CanModify(false)) return false;
  const bool allSelected = SelStart() == 0 && SelLength() == static_cast<int>(Text().size());
  // Letting the field be edited runs the dataset's handlers, which may free
  // the grid with this editor, or the column: the key ends with them.
  const TLifeMark alive = LifeMark();
  const TLifeMark columnAlive = column->LifeMark();
  const bool modify = allSelected && column->CanModify(true);
  if (!*alive || !*columnAlive) {
    Key = 0;
    return true;
  }
  if (modify) {
    db::TField* f = column->Field();
    if (FEditStyle == esDataList) {
      std::vector<db::TField*> keys;
      if (f && !f->KeyFields().empty()) f->DataSet()->GetFieldList(keys, f->KeyFields());
      if (AllFieldsCanModify(keys) && LinkEdits()) {
        K.Grid->SetEditKeyValue(rtl::Variant::Null());
        K.Grid->SetEditText(String());
        SetText(String());
        DataListFollows();
      }
    } else if (FEditStyle == esPickList && K.KeyPickList) {
      SetText(String());
      K.Grid->SetEditText(String());
    }
  } else if (column->OnNotInList) {
    if (column->CanModify(true) && *alive && *columnAlive) EraseAndFollow(false);
  }
  Key = 0;
  return true;
}

bool TDBGridInplaceEdit::KeyErasesLookupText(std::uint16_t& Key, const TEditKey& K) {
  if (Key != VK_BACK || !K.LookupLike) return false;
  const TLifeMark alive = LifeMark();
  const TLifeMark columnAlive = K.Column->LifeMark();
  const bool erase = K.Column->OnNotInList && K.Column->CanModify(true);
  if (!*alive || !*columnAlive) {
    Key = 0;
    return true;
  }
  if (erase) {
    LinkEdits();
    EraseAndFollow(true);
    Key = 0;
    return true;
  }
  // Without a way to take a text that is not in the list, Backspace only
  // moves back through the completed text.
  const int start = SelStart();
  SetSelStart(SelLength() > 0 ? start : std::max(0, start - 1));
  SetSelLength(0);
  Key = 0;
  return true;
}

// Up and Down leave the cell only from its first or last line, or with the
// whole text selected, and then only where the editor stays open.
bool TDBGridInplaceEdit::KeyMovesBetweenWrappedLines(std::uint16_t& Key, const TEditKey& K) {
  if ((Key != VK_UP && Key != VK_DOWN) || !FWordWrap) return false;
  const bool allSelected = SelStart() == 0 && SelLength() == static_cast<int>(Text().size());
  const int line = static_cast<int>(Perform(EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0));
  const int lines = static_cast<int>(Perform(EM_GETLINECOUNT, 0, 0));
  const bool atEdge = (Key == VK_UP && line == 0) || (Key == VK_DOWN && line >= lines - 1);
  if (K.Grid->Options().Contains(dgAlwaysShowEditor) && (atEdge || allSelected))
    TInplaceEdit::DoKeyDown(Key, K.Shift);
  else
    TCustomMaskEdit::DoKeyDown(Key, K.Shift);
  return true;
}

// Enter as Tab (unless it picks from the open recent-values list) and the
// previous record's value are the grid's keys.
bool TDBGridInplaceEdit::KeyGoesToGrid(std::uint16_t& Key, const TEditKey& K) {
  if (!(Key == VK_RETURN && K.NoShift && K.Grid->OptionsEx().Contains(dghEnterAsTab) &&
        !(FMRUList && FMRUList->DroppedDown())) &&
      !(K.ShortCut != 0 && K.ShortCut == PrevRecordValueShortCut))
    return false;
  K.Grid->Perform(WM_KEYDOWN, Key, 0);
  Key = 0;
  return true;
}

// The search short cut given again while searching opens the find dialog
// when the two share a key.
bool TDBGridInplaceEdit::KeyStartsInplaceSearch(std::uint16_t& Key, const TEditKey& K) {
  const TDBGridExOptions optionsEx = K.Grid->OptionsEx();
  if (K.ShortCut == 0 || K.ShortCut != InplaceSearchShortCut || !optionsEx.Contains(dghIncSearch))
    return false;
  if (K.Grid->InplaceSearching() && optionsEx.Contains(dghDialogFind) && FindDialogShortCut == K.ShortCut) {
    K.Grid->StopInplaceSearch();
    ShowFindDialog();
  } else {
    K.Grid->StartInplaceSearch(String(), -1, ltdAllEx);
  }
  Key = 0;
  return true;
}

bool TDBGridInplaceEdit::KeyOpensFindDialog(std::uint16_t& Key, const TEditKey& K) {
  if (K.ShortCut == 0 || K.ShortCut != FindDialogShortCut || !K.Grid->OptionsEx().Contains(dghDialogFind))
    return false;
  ShowFindDialog();
  Key = 0;
  return true;
}

bool TDBGridInplaceEdit::KeyPicksSpecialRow(std::uint16_t& Key, const TEditKey& K) {
  TColumnEx* column = K.Column;
  if (FEditStyle != esDataList || !column->DropDownSpecRow()->Visible() || K.ShortCut == 0 ||
      column->DropDownSpecRow()->ShortCut() != K.ShortCut)
    return false;
  if (column->CanModify(false) && column->CanModify(true)) {
    TSpecRowEx* specialRow = column->DropDownSpecRow();
    K.Grid->SetEditText(specialRow->CellTextAt(0));
    K.Grid->SetEditKeyValue(specialRow->Value());
    SetText(specialRow->CellTextAt(0));
    DataListFollows();
    SelectAll();
  }
  Key = 0;
  return true;
}

bool TDBGridInplaceEdit::KeyPressesEditButton(std::uint16_t& Key, const TEditKey& K) {
  TEditButtonEx* button = EditButtonByShortCut(K.ShortCut);
  if (!button) return false;
  // The first control is the column's own button; the rest follow its edit buttons.
  for (std::size_t i = 1; i < FEditButtonControlList.size(); ++i) {
    if (K.Column->EditButtons()->Items(static_cast<int>(i) - 1) != button) continue;
    TEditButtonControlEx* control = FEditButtonControlList[i].EditButtonControl;
    bool autoRepeat = false;
    // The button's down handler may free the grid, this editor and the
    // button with it: the click follows only when the button lives on.
    const TLifeMark alive = LifeMark();
    const TLifeMark controlAlive = control->LifeMark();
    control->EditButtonDown(true, autoRepeat);
    if (*alive && *controlAlive) control->Click();
    break;
  }
  Key = 0;
  return true;
}

void TDBGridInplaceEdit::ShowFindDialog() {
  if (TCustomDBGridEx* grid = DBGrid())
    grid->ShowFindDialog(SelText(), String(), grid->IsFindDialogShowAsModal());
}

void TDBGridInplaceEdit::DoKeyUp(std::uint16_t& Key, TShiftState Shift) {
  auto alive = LifeMark();
  TInplaceEdit::DoKeyUp(Key, Shift);
  if (!*alive) return;
  if (FEditStyle == esDataList && FListVisible && FDataList && Key == VK_CONTROL) {
    std::uint16_t listKey = Key;
    FDataList->KeyUp(listKey, Shift);
  }
}

void TDBGridInplaceEdit::DoKeyPress(char16_t& Key) {
  TColumnEx* column = Column();
  db::TField* f = column ? column->Field() : nullptr;
  if (f && f->IsNumeric() && (Key == u',' || Key == u'.')) Key = rtl::FormatSettings().DecimalSeparator;
  // Either half of a character beyond 16 bits stands for the whole of it.
  const bool half = Key >= 0xD800 && Key <= 0xDFFF;
  FCharKeyStr = half && !FCompleteKeyPress.Text().empty() ? FCompleteKeyPress.Text() : String(1, Key);
  // The typed text may start the edit, whose handlers may free the grid
  // with this editor.
  auto alive = LifeMark();
  ProcessTypedText(FCharKeyStr);
  if (!*alive) {
    Key = 0;
    return;
  }
  if (FCharKeyStr.empty()) Key = 0;
  if (Key == 10 && !FWordWrap) Key = 0;
  if (Key == 0) return;
  const bool backspace = Key == 8;
  TInplaceEdit::DoKeyPress(Key);
  if (!*alive) return;
  if (backspace && Text().empty() && FMRUList && FMRUList->Active() && Visible() && !FDroppedDown)
    ShowMRUList();
}

void TDBGridInplaceEdit::HandleDropDownKeys(std::uint16_t& Key, TShiftState Shift) {
  const bool listStyle = FEditStyle == esPickList || FEditStyle == esDataList ||
                         FEditStyle == esDateCalendar || FEditStyle == esAltCalendar || IsNumericDropDown();
  if (!listStyle) return;
  const bool alt = Shift.Contains(ssAlt);
  if ((Key == VK_RETURN || Key == VK_ESCAPE) && FListVisible && FActiveList != FPopupCalculator && !alt) {
    TColumnEx* column = Column();
    if (Key == VK_RETURN && FEditStyle == esDataList && column && column->OnNotInList &&
        !FindInLookupList(column->LookupListDataSet(), Text(), false))
      CloseUp(false);
    else
      CloseUp(Key == VK_RETURN);
    Key = 0;
    return;
  }
  if (Key == VK_RETURN && Shift.Contains(ssCtrl) && !FListVisible) {
    DropDown();
    Key = 0;
    return;
  }
  if ((Key == VK_UP || Key == VK_DOWN) && alt) {
    if (FListVisible)
      CloseUp(true);
    else
      DropDown();
    Key = 0;
  }
}

bool TDBGridInplaceEdit::ProcessListMessage(TMessage& Message) {
  const bool keyDown = Message.Msg == WM_KEYDOWN || Message.Msg == WM_SYSKEYDOWN;
  // Opening, closing and moving a list run handlers that may free the
  // editor: the key is then used up and nothing of it is touched.
  const TLifeMark alive = LifeMark();
  auto freed = [&] {
    if (*alive) return false;
    Message.Result = 1;
    return true;
  };
  if (keyDown) {
    auto key = static_cast<std::uint16_t>(Message.WParam);
    HandleDropDownKeys(key, CurrentShiftState());
    if (freed()) return true;
    if (key == 0) {
      Message.Result = 1;
      return true;
    }
  } else if (Message.Msg == WM_CHAR) {
    const auto ch = static_cast<char16_t>(Message.WParam);
    if (ch >= 32 && !FListVisible && FActiveList) {
      TColumnEx* column = Column();
      if (column && column->AutoDropDown()) DropDown();
      if (freed()) return true;
    }
  }
  if (!FListVisible || !FActiveList) return false;
  const auto key = static_cast<std::uint16_t>(Message.WParam);
  if (FActiveList == FPopupCalculator) {
    if (key == 8 || key == 13 || key == 27 || (key >= 32 && key <= 126)) {
      // The calculator answers a key down it took (Esc closes it) with 1; any
      // other key down must leave its character to follow, which is what the
      // calculator computes with.
      Message.Result = FPopupCalculator->Perform(Message.Msg, Message.WParam, Message.LParam);
      return true;
    }
    return false;
  }
  // Only key-down messages move the list: a typed character shares its code
  // with a navigation key ('(' is Down) and belongs in the text.
  if (!keyDown) return false;
  const TShiftState shift = CurrentShiftState();
  const bool calendar = FEditStyle == esDateCalendar || FEditStyle == esAltCalendar;
  const bool toList = key == VK_PRIOR || key == VK_NEXT ||
                      ((key == VK_UP || key == VK_DOWN) && !shift.Contains(ssShift)) ||
                      ((key == VK_HOME || key == VK_END) && shift.Contains(ssCtrl)) ||
                      (calendar && (key == VK_LEFT || key == VK_RIGHT));
  if (!toList) return false;
  if (FActiveList == FDataList) {
    std::uint16_t listKey = key;
    FDataList->KeyDown(listKey, shift);
    if (freed()) return true;
    SetText(FDataList->SelectedItem());
    if (freed()) return true;
    SelectAll();
  } else {
    FActiveList->Perform(WM_KEYDOWN, Message.WParam, Message.LParam);
    if (freed()) return true;
  }
  if (FActiveList == FPickList) {
    const int i = FPickList->ItemIndex();
    if (i >= 0 && i < FPickList->Items()->Count() && FPickList->Items()->Get(i) != Text()) {
      SetText(FPickList->Items()->Get(i));
      if (freed()) return true;
      SelectAll();
    }
  }
  Message.Result = 1;
  return true;
}

bool TDBGridInplaceEdit::ProcessMRUMessage(TMessage& Message) {
  if (!FMRUList || !FMRUList->DroppedDown() || !FMRUListControl) return false;
  if (Message.Msg == WM_KEYDOWN || Message.Msg == WM_SYSKEYDOWN) {
    const auto key = static_cast<std::uint16_t>(Message.WParam);
    const TShiftState shift = CurrentShiftState();
    if (((key == VK_PRIOR || key == VK_NEXT || key == VK_UP || key == VK_DOWN) && !shift.Contains(ssAlt)) ||
        ((key == VK_HOME || key == VK_END) && shift.Contains(ssCtrl))) {
      FMRUListControl->Perform(WM_KEYDOWN, Message.WParam, Message.LParam);
      Message.Result = 1;
      return true;
    }
    return false;
  }
  if (Message.Msg == WM_CHAR && (Message.WParam == 13 || Message.WParam == 27)) {
    CloseMRUList(Message.WParam == 13);
    return true;
  }
  return false;
}

void TDBGridInplaceEdit::WndProc(TMessage& Message) {
  if (Message.Msg == WM_CHAR) {
    // The completion and the lists see the whole character.
    FCompleteKeyPress.Dispatch(this, Message, [this](TMessage& M) { HandleWndMessage(M); });
    return;
  }
  HandleWndMessage(Message);
}

void TDBGridInplaceEdit::HandleWndMessage(TMessage& Message) {
  if (Message.Msg == WM_KEYDOWN || Message.Msg == WM_CHAR || Message.Msg == WM_SYSKEYDOWN) {
    FPendingUserChar = false;
    if (ProcessListMessage(Message)) return;
    if (ProcessMRUMessage(Message)) return;
  }
  TInplaceEdit::WndProc(Message);
}

// --- paste ------------------------------------------------------------------------------

namespace {

// One cell copied in another program comes with the line end that program
// puts after every line: it is no part of the value. A line break inside
// stays, for the field to judge.
String WithoutTrailingLineEnd(String Text) {
  if (!Text.empty() && Text.back() == u'\n') Text.pop_back();
  if (!Text.empty() && Text.back() == u'\r') Text.pop_back();
  return Text;
}

}  // namespace

void TDBGridInplaceEdit::PasteText() {
  TCustomDBGridEx* grid = DBGrid();
  TColumnEx* column = Column();
  if (!grid || !column || !EditAllowedByOperations() || !column->CanModify(false)) return;
  TClipboard* clipboard = Clipboard();
  const bool hasText = clipboard->HasFormat(CF_TEXT) || clipboard->HasFormat(CF_UNICODETEXT);
  const String text = Text();
  const int start = std::clamp(SelStart(), 0, static_cast<int>(text.size()));
  const int length = std::clamp(SelLength(), 0, static_cast<int>(text.size()) - start);
  const String before = text.substr(0, static_cast<std::size_t>(start));
  const String after = text.substr(static_cast<std::size_t>(start + length));

  if (FEditStyle != esDataList && column->GetColumnType() != ctKeyPickList) {
    if (!hasText || !CanModifyText()) {
      TMessage m{WM_PASTE, 0, 0, 0};
      TInplaceEdit::Dispatch(m);
      return;
    }
    const String pasted = WithoutTrailingLineEnd(clipboard->AsText());
    if (!column->AcceptsEditText(pasted)) {
      // Left out, the characters the field refuses would make another value
      // of the text ("12.5" as 125, "1/4" as 14): the paste is refused as a
      // typed key the field refuses is, and the cell keeps what it shows.
      MessageBeep();
      return;
    }
    const String accepted = column->GetAcceptableEditText(pasted);
    if (!LinkEdits()) return;
    // Masked, the pasted characters fill the mask's places from the caret as
    // typed ones do; either way only what fits the field goes in, and the
    // paste is one step Ctrl+Z takes back (setting the text would start a
    // new history).
    InsertAsPasted(accepted);
    grid->SetEditText(Text());
    Perform(EM_SCROLLCARET);
    return;
  }

  if (!hasText) return;
  const String typed = before + WithoutTrailingLineEnd(clipboard->AsText()) + after;
  const int typedLength = static_cast<int>(typed.size());
  String newText = typed;
  bool found = false;
  db::TDataSet* list = column->LookupListDataSet();
  if (FEditStyle == esDataList && list) {
    rtl::Variant key = rtl::Variant::Null();
    if (FindInLookupList(list, typed, true, &newText, &key)) {
      found = true;
    } else if (!column->OnNotInList) {
      return;
    }
    if (!LinkEdits()) return;
    SetText(newText);
    grid->SetEditKeyValue(key);
    grid->SetEditText(newText);
    DataListFollows();
  } else {
    const int i = FindTextInStrings(column->PickList(), typed, ftsPartial);
    // Read before letting the field be edited: that starts the edit, whose
    // dataset handlers may rebuild the columns.
    const String entry = i >= 0 ? column->PickList()->Get(i) : String();
    const bool takesOthers = static_cast<bool>(column->OnNotInList);
    auto alive = LifeMark();
    const bool editable = i >= 0 && GridStartsFieldEdit();
    if (!*alive) return;
    if (editable) {
      newText = entry;
      found = true;
    } else if (!takesOthers) {
      return;
    }
    LinkEdits();
    SetText(newText);
    grid->SetEditText(newText);
    PickListFollows(found ? i : -1);
  }
  if (found)
    SetTextSelected(newText, typedLength, static_cast<int>(newText.size()) - typedLength);
  else
    SetTextSelected(newText, static_cast<int>(newText.size()), 0);
}

// --- messages ---------------------------------------------------------------------------

void TDBGridInplaceEdit::Invalidate() {
  TCustomDBGridEx* grid = DBGrid();
  if (grid && grid->RowPanelActive())
    TCustomMaskEdit::Invalidate();
  else
    TInplaceEdit::Invalidate();
}

void TDBGridInplaceEdit::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_MOUSEMOVE: {
      // Beside the text (its margins, buttons' gaps, image, tree area) the
      // mouse points, it does not select.
      TRect r;
      Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
      const int x = XPos(Message.LParam);
      const TCursor text = Cursor() == crDefault ? crIBeam : crDefault;
      ShowControlCursor(this, x < r.Left || x >= r.Right ? crArrow : text);
      break;
    }
    case WM_PASTE:
      PasteText();
      return;
    case CM_WANTSPECIALKEY:
      if ((FListVisible || (FMRUList && FMRUList->DroppedDown())) &&
          (Message.WParam == VK_RETURN || Message.WParam == VK_ESCAPE)) {
        Message.Result = 1;
        return;
      }
      break;
    case WM_KILLFOCUS: {
      auto* to = reinterpret_cast<TWinControl*>(Message.WParam);
      auto within = [](const TControl* c, const TControl* w) {
        for (; c && w; c = c->Parent())
          if (c == w) return true;
        return false;
      };
      // Closing a list may run handlers that free the editor.
      auto alive = LifeMark();
      if (FListVisible) {
        if (!within(to, FActiveList)) {
          FFocusLeaving = true;
          CloseUp(false);
          if (!*alive) return;
          FFocusLeaving = false;
        }
      } else if (FMRUList && FMRUList->DroppedDown() && to != FMRUListControl) {
        CloseMRUList(false);
        if (!*alive) return;
      }
      TInplaceEdit::Dispatch(Message);
      if (!*alive) return;
      // The focus may go straight from here to another window, and the grid
      // then hears nothing of it: its selection looks and its title filter
      // list follow here.
      if (TCustomDBGridEx* grid = DBGrid()) {
        if (grid->GridOrEditorFocused() != grid->SelectionActive()) grid->InvalidateSelection();
        if (to != grid && grid->InTitleFilterListboxVisible()) grid->CloseTitleFilterListbox(false);
      }
      return;
    }
    case WM_SETFOCUS: {
      // The form learns of the editor's focus in the base handling, and only
      // then does the grid count as focused.
      auto alive = LifeMark();
      TInplaceEdit::Dispatch(Message);
      if (!*alive) return;
      if (TCustomDBGridEx* grid = DBGrid(); grid && grid->GridOrEditorFocused() != grid->SelectionActive())
        grid->InvalidateSelection();
      return;
    }
    case CM_CANCELMODE: {
      auto* sender = reinterpret_cast<const TControl*>(Message.LParam);
      auto within = [](const TControl* c, const TControl* w) {
        for (; c && w; c = c->Parent())
          if (c == w) return true;
        return false;
      };
      // Closing a list may run handlers that free the editor.
      auto alive = LifeMark();
      if (FListVisible && !within(sender, this) && !within(sender, FActiveList)) CloseUp(false);
      if (!*alive) return;
      if (FMRUList && FMRUList->DroppedDown() && !within(sender, FMRUListControl)) CloseMRUList(false);
      if (!*alive) return;
      break;
    }
    default:
      break;
  }
  TInplaceEdit::Dispatch(Message);
}

bool TDBGridInplaceEdit::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  if (FListVisible) return true;
  return TInplaceEdit::DoMouseWheel(Shift, WheelDelta, MousePos);
}

void TDBGridInplaceEdit::DefaultHandler(TMessage& Message) {
  if (Message.Msg >= WM_LBUTTONDOWN && Message.Msg <= WM_MBUTTONDBLCLK && !MouseCapture()) {
    TRect r;
    Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    const int x = XPos(Message.LParam);
    if (x < r.Left || x >= r.Right) return;
  }
  FUserTextChanged = false;
  // The edit window may take a typed character after its message: the
  // change then arrives later, through Change.
  FPendingUserChar = Message.Msg == WM_CHAR;
  // The edit's own handling fires the change handler, which may free the
  // grid and this editor with it.
  auto alive = LifeMark();
  TInplaceEdit::DefaultHandler(Message);
  if (!*alive || !FUserTextChanged) return;
  FPendingUserChar = false;
  AfterUserTextChange();
}

void TDBGridInplaceEdit::AfterUserTextChange() {
  FUserTextChanged = false;
  if (!FMRUList) return;
  if (FMRUList->DroppedDown() && Text().empty()) {
    CloseMRUList(false);
  } else if (FMRUList->Active() && Visible() && !FDroppedDown && !Text().empty()) {
    ShowMRUList();
  }
}

}  // namespace grid
