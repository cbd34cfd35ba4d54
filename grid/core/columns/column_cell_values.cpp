// What a column computes for the cell of the current record: its kind, the
// shown and edited texts, check-box states, images, edit checks, writing
// edited values back and stepping values.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/columns_internal.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/editing/db_grid_inplace_edit.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/db_grid_ex_module.h"
#include "grid/core/grid_core_internal.h"
#include "grid/core/grid_data_link_ex.h"
#include "grid/core/mem_table_intf_ex.h"
#include "grid/editor_support/button_faces.h"
#include "platform/runtime/format_settings.h"
#include "grid/editor_support/tool_routines.h"
#include "grid/foundation/inplace_edit.h"
#include "grid/core/columns/column_ex_private.h"
#include "platform/classes/scoped_change.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/exceptions.h"
#include "platform/ui/paint/themes.h"

namespace grid {

using namespace ui;
using namespace columns_detail;

namespace {

// The first ";"-part of a key-list entry (what a check box writes).
String FirstKeyPart(const String& Entry) {
  auto pos = Entry.find(u';');
  return pos == String::npos ? Entry : Entry.substr(0, pos);
}

// Whether one of the ";"-parts of a key-list entry names the text, ignoring
// letter case; an empty entry or one ending in ";" matches an empty text.
bool KeyEntryMatches(const String& Entry, const String& Text) {
  std::size_t start = 0;
  while (true) {
    std::size_t end = Entry.find(u';', start);
    String part = Entry.substr(start, end == String::npos ? String::npos : end - start);
    if (rtl::AnsiSameText(part, Text)) return true;
    if (end == String::npos) return false;
    start = end + 1;
    if (start == Entry.size()) return Text.empty();
  }
}

// A field's text asked for the column's cell: through the grid, which ends
// what asked when the field's text handler took the cell away.
String CellFieldText(const TColumnEx* Column, const db::TField* F, bool Display) {
  if (const TCustomDBGridEx* grid = Column->Grid()) return grid->FieldText(F, Display);
  return Display ? F->DisplayText() : F->Text();
}

// The value as a column formats its cells with a display format.
String FormatFieldValue(const TColumnEx* Column, db::TField* F, const String& Format) {
  if (Format.empty()) return CellFieldText(Column, F, true);
  if (F->IsNull()) return String();
  if (F->IsNumeric()) return rtl::FormatFloat(Format, F->AsFloat());
  if (F->IsDateTime()) return rtl::FormatDateTime(Format, F->AsDateTime());
  return String();
}

// The key and the result text of the record beside Key in List (forward or
// back, wrapping; the first record for a Null key or one not in the list),
// read with List put back where it stood: another view of the list, or the
// grid itself when the list is its own table, stays on its record.
void NeighbourInLookupList(TCustomDBGridEx* Grid, db::TDataSet* List, db::TField* Field,
                           const rtl::Variant& Key, bool Forward, rtl::Variant& NextKey, String& NextText) {
  db::TDataSet* own = Grid->DataLink()->DataSet();
  // The grid's own record in edit: walking would post it, or drop an
  // insert nobody typed into, and leave it. An edit that changed nothing
  // yet is set aside; one with changes is posted first and stays the record
  // the step writes to.
  if (List == own && List->State() == db::dsEdit && !List->Modified()) List->Cancel();
  if (List == own && (List->State() == db::dsEdit || List->State() == db::dsInsert)) List->Post();
  const db::TBookmark here = List->GetBookmark();
  {
    ui::TControlsDisabled<db::TDataSet> quiet(List);
    ui::TScopeExit back([&] {
      if (!here.empty() && List->BookmarkValid(here)) List->GotoBookmark(here);
    });
    if (Key.IsNull() || !List->Locate(Field->LookupKeyFields(), Key, 0)) {
      List->First();
    } else if (!Forward) {
      if (List->Bof()) {
        List->Last();
      } else {
        List->Prior();
        if (List->Bof()) List->Last();
      }
    } else {
      if (List->Eof()) {
        List->First();
      } else {
        List->Next();
        if (List->Eof()) List->First();
      }
    }
    NextKey = List->FieldValues(Field->LookupKeyFields());
    db::TField* result = List->FindField(Field->LookupResultField());
    NextText = result ? Grid->FieldText(result, false) : String();
  }
}

}  // namespace

TColumnExType TColumnEx::GetColumnType() const {
  if (Checkboxes()) return ctCheckboxes;
  db::TField* f = Field();
  // Asked several times for every painted cell: the cheap test first.
  if (f && f->DataType() == db::ftGraphic && dynamic_cast<db::TBlobField*>(f)) {
    TCustomDBGridEx* grid = Grid();
    if (grid && grid->DrawGraphicData()) return ctGraphicData;
  }
  if (f && f->FieldKind() == db::fkLookup) return ctLookupField;
  if (HasPickItems() && !HasKeyItems()) return ctPickList;
  if (FPrivate->FImageList && !FPrivate->FShowImageAndText) return ctKeyImageList;
  if (HasKeyItems() && HasPickItems()) return ctKeyPickList;
  return ctCommon;
}

String TColumnEx::DisplayText() const {
  db::TField* f = Field();
  if (!f || GetColumnType() == ctKeyImageList) return String();
  if (HasKeyItems()) {
    int count = FPrivate->FPickList ? FPrivate->FPickList->Count() : 0;
    int i = FPrivate->FKeyList->IndexOf(CellFieldText(this, f, false));
    if (i >= 0 && i < count) return FPrivate->FPickList->Get(i);
    if (FPrivate->FNotInKeyListIndex >= 0 && FPrivate->FNotInKeyListIndex < count)
      return FPrivate->FPickList->Get(FPrivate->FNotInKeyListIndex);
    return String();
  }
  TCustomDBGridEx* grid = Grid();
  if (grid && grid->DrawMemoText() && IsMemoType(f->DataType())) return f->AsString();
  if (f->FieldKind() == db::fkLookup && FPrivate->FDropDownSpecRow->Visible() && !f->KeyFields().empty()) {
    rtl::Variant key = f->DataSet()->FieldValues(f->KeyFields());
    db::TDataSet* lookup = f->LookupDataSet();
    bool noLookupValue = !lookup || !lookup->Active() || f->IsNull();
    if (key == FPrivate->FDropDownSpecRow->Value() ||
        (FPrivate->FDropDownSpecRow->ShowIfNotInKeyList() && noLookupValue))
      return FPrivate->FDropDownSpecRow->CellTextAt(0);
  }
  return FormatFieldValue(this, f, FPrivate->FDisplayFormat);
}

String TColumnEx::EditText() const {
  db::TField* f = Field();
  if (!f || GetColumnType() == ctKeyImageList) return String();
  if (!HasKeyItems()) {
    TCustomDBGridEx* grid = Grid();
    if (grid && grid->DrawMemoText() && IsMemoType(f->DataType())) return f->AsString();
    if (f->FieldKind() != db::fkLookup) return CellFieldText(this, f, false);
  }
  return DisplayText();
}

void TColumnEx::InplaceEditText() {
  TCustomDBGridEx* grid = Grid();
  if (!grid) return;
  String text;
  if (!grid->DataLink()->Active()) {
    grid->SetEditText(text);
    return;
  }
  db::TField* f = Field();
  if (f) {
    if (HasKeyItems()) {
      int i = FPrivate->FKeyList->IndexOf(CellFieldText(this, f, false));
      if (i >= 0 && FPrivate->FPickList && i < FPrivate->FPickList->Count())
        text = FPrivate->FPickList->Get(i);
    } else if (grid->DrawMemoText() && IsMemoType(f->DataType())) {
      text = CrLfLineBreaks(f->AsString());
    } else {
      text = CellFieldText(this, f, false);
    }
    if (f->FieldKind() == db::fkLookup && !f->KeyFields().empty()) {
      rtl::Variant key = f->DataSet()->FieldValues(f->KeyFields());
      // The lookup table is searched only when the answer matters, and where
      // its cursor stays: it may be the grid's own table or another grid's.
      auto notFound = [&] {
        db::TDataSet* lookup = f->LookupDataSet();
        rtl::Variant found;
        return !lookup || !lookup->Active() ||
               !lookup->FindValues(f->LookupKeyFields(), key, db::loCaseInsensitive, f->LookupKeyFields(),
                                   found);
      };
      if (FPrivate->FDropDownSpecRow->Visible() &&
          (key == FPrivate->FDropDownSpecRow->Value() ||
           (FPrivate->FDropDownSpecRow->ShowIfNotInKeyList() && notFound()))) {
        grid->SetEditKeyValue(FPrivate->FDropDownSpecRow->Value());
        text = FPrivate->FDropDownSpecRow->CellTextAt(0);
      } else {
        grid->SetEditKeyValue(key);
      }
    } else {
      grid->SetEditKeyValue(rtl::Variant::Null());
    }
  }
  TColCellParamsEx params;
  params.SetText(text);
  params.SetFont(grid->Canvas()->Font());
  GetColCellParams(true, params);
  grid->SetEditText(params.Text());
}

String TColumnEx::InplaceEditMask() const {
  TCustomDBGridEx* grid = Grid();
  if (grid && !grid->DataLink()->Active()) return String();
  if (!FPrivate->FEditMask.empty()) return FPrivate->FEditMask;
  db::TField* f = Field();
  if (!f || HasKeyItems()) return String();
  return f->EditMask();
}

TCheckBoxState TColumnEx::CheckboxState() const {
  db::TField* f = Field();
  if (!f) return cbUnchecked;
  if (!HasKeyItems()) {
    if (f->DataType() == db::ftBoolean)
      return f->IsNull() ? cbGrayed : (f->AsBoolean() ? cbChecked : cbUnchecked);
    if (IsNumericFieldType(f->DataType()) && f->DataType() != db::ftWord)
      return f->IsNull() ? cbGrayed : (f->AsFloat() == 1 ? cbChecked : cbUnchecked);
  }
  // Without key values nothing matches: the field's text (asked for every
  // painted cell) is not needed.
  if (!FPrivate->FKeyList || FPrivate->FKeyList->Count() == 0) return cbGrayed;
  String text = CellFieldText(this, f, false);
  if (KeyEntryMatches(FPrivate->FKeyList->Get(0), text)) return cbChecked;
  if (FPrivate->FKeyList && FPrivate->FKeyList->Count() > 1 &&
      KeyEntryMatches(FPrivate->FKeyList->Get(1), text))
    return cbUnchecked;
  return cbGrayed;
}

void TColumnEx::SetCheckboxState(TCheckBoxState Value) {
  db::TField* f = Field();
  if (!f) return;
  if (Value == cbGrayed) {
    UpdateDataValue(String(), rtl::Variant::Null(), false);
  } else if (f->DataType() == db::ftBoolean && !HasKeyItems()) {
    UpdateDataValue(String(), rtl::Variant(Value == cbChecked), false);
  } else if (IsNumericFieldType(f->DataType()) && f->DataType() != db::ftWord && !HasKeyItems()) {
    UpdateDataValue(String(), rtl::Variant(std::int32_t{Value == cbChecked ? 1 : 0}), false);
  } else {
    int entry = Value == cbChecked ? 0 : 1;
    String text = FPrivate->FKeyList && FPrivate->FKeyList->Count() > entry
                      ? FirstKeyPart(FPrivate->FKeyList->Get(entry))
                      : String();
    UpdateDataValue(text, rtl::Variant(text), true);
  }
}

int TColumnEx::GetImageIndex() const {
  db::TField* f = Field();
  if (!f) return -1;
  int index = -1;
  if (HasKeyItems()) {
    index = FPrivate->FKeyList->IndexOf(CellFieldText(this, f, false));
  } else if (HasPickItems()) {
    index = FPrivate->FPickList->IndexOf(CellFieldText(this, f, false));
  } else if (IsNumericFieldType(f->DataType()) && !f->IsNull()) {
    // The field's own 32-bit value, so 2.7 picks the image the field calls 3;
    // one beyond 32 bits picks none.
    if (std::isfinite(f->AsFloat())) {
      try {
        index = f->AsInteger();
      } catch (const rtl::ERangeError&) {
        index = -1;
      }
    }
  }
  return index == -1 ? FPrivate->FNotInKeyListIndex : index;
}

// The field whose permissions decide: a lookup field's first key field.
db::TField* TColumnEx::StandingField(db::TField* F) const {
  if (F->FieldKind() != db::fkLookup) return F;
  if (F->KeyFields().empty()) return nullptr;
  std::vector<db::TField*> keys;
  F->DataSet()->GetFieldList(keys, F->KeyFields());
  for (db::TField* k : keys)
    if (!k->CanModify()) return nullptr;
  return keys.empty() ? nullptr : keys.front();
}

bool TColumnEx::CanModifyChecks() {
  TCustomDBGridEx* grid = Grid();
  bool allowed = !grid || (!grid->ReadOnly() && grid->DataLink()->Active() && !grid->DataLink()->ReadOnly());
  if (allowed && ReadOnly()) allowed = false;
  db::TField* f = Field();
  if (!allowed || !f) return false;
  db::TField* standing = StandingField(f);
  if (!standing || !standing->CanModify()) return false;
  bool operationAllowed = true;
  if (grid) {
    db::TDataSet* ds = grid->DataLink()->DataSet();
    bool inserting = ds && (ds->State() == db::dsInsert);
    auto ops = grid->AllowedOperations();
    operationAllowed =
        inserting ? (ops.Contains(alopInsertEx) || ops.Contains(alopAppendEx)) : ops.Contains(alopUpdateEx);
  }
  if (!standing->IsBlob() || standing->HasOnSetText()) {
    if (!operationAllowed) return false;
  } else if (!(grid && grid->DrawMemoText() && IsMemoType(standing->DataType()) && operationAllowed)) {
    return false;
  }
  if (!grid) return true;
  TColCellParamsEx* params = grid->CellParams();
  params->SetReadOnly(ReadOnly());
  GetColCellParams(true, *params);
  return !params->ReadOnly();
}

bool TColumnEx::CanModify(bool TryEdit) {
  const auto alive = LifeMark();
  bool result = CanModifyChecks();
  // OnGetCellParams may have freed the column (the columns cleared).
  if (!*alive) return false;
  TCustomDBGridEx* grid = Grid();
  if (TryEdit && result && grid) {
    const db::TBookmark record = core_detail::RecordBeforeEdit(grid->DataLink());
    grid->DataLink()->Edit();
    if (!*alive) return false;
    result = core_detail::EditStayedOnRecord(grid->DataLink(), record);
    if (result) grid->DataLink()->Modified();
  }
  return result;
}

void TColumnEx::UpdateDataValue(String Text, rtl::Variant Value, bool UseText) {
  TCustomDBGridEx* grid = Grid();
  if (!grid) return;
  bool handled = false;
  if (OnUpdateData) {
    db::TField* before = Field();
    db::TDataSet* ds = before ? before->DataSet() : nullptr;
    const bool wasEditing = ds && db::IsEditMode(ds->State());
    // The handler may clear or rebuild the grid's columns, this one with
    // them, and then nothing is left to write for.
    if (!Fire(this, OnUpdateData, this, Text, Value, UseText, handled)) return;
    // Nor is there when it closed the dataset or ended its edit.
    if (wasEditing && !db::IsEditMode(ds->State())) return;
  }
  db::TField* f = Field();
  if (handled || !f) return;
  // Each write runs the field's handlers (OnSetText, OnValidate, OnChange and
  // the controls told of the change), which may free the grid with this
  // column, clear the columns, or close or move the dataset: what is left of
  // the value is then not written, and nothing of a freed self is read.
  db::TDataSet* const ds = f->DataSet();
  const TLifeMark alive = LifeMark();
  const TLifeMark dataAlive = ds ? ds->LifeMark() : TLifeMark();
  const auto goesOn = [&] { return *alive && dataAlive && *dataAlive && db::IsEditMode(ds->State()); };
  if (!UseText) {
    if (f->FieldKind() == db::fkLookup && !f->KeyFields().empty()) {
      // The key is taken whole or not at all: a key field that refuses its
      // part leaves the ones written before it as they were.
      SetDataSetFieldValues(ds, f->KeyFields(), Value, goesOn);
    } else {
      f->SetValue(Value);
    }
  } else if (grid->DrawMemoText() && IsMemoType(f->DataType())) {
    f->SetAsString(Text);
  } else {
    f->SetText(Text);
  }
  if (!*alive) return;
  grid = Grid();
  if (grid && FPrivate->FMRUList->Active() && FPrivate->FMRUList->AutoAdd() && grid->InplaceEditor() &&
      grid->InplaceEditor()->Visible())
    FPrivate->FMRUList->Add(Text);
}

void TColumnEx::StepCellValue(double Step) {
  TCustomDBGridEx* grid = Grid();
  const auto alive = LifeMark();
  if (!CanStepCellValue() || !CanModifyChecks() || !*alive || !grid) return;
  db::TField* f = Field();
  bool forward = Step == 1;
  // The lookup list is read before the edit starts: the list may be the
  // grid's own table, which cannot be walked while its record is edited.
  db::TDataSet* list = GetColumnType() == ctLookupField ? LookupListDataSet() : nullptr;
  rtl::Variant nextKey;
  String nextText;
  // A visible editor's text is what the user sees in the cell, written or
  // not: the step goes on from there. Taken before the edit starts, which
  // may load the field's text into the editor.
  String current = f ? CellFieldText(this, f, false) : String();
  bool typed = false;
  if (auto* editor = dynamic_cast<TDBGridInplaceEdit*>(grid->InplaceEditor());
      editor && editor->Visible() && editor->Column() == this) {
    typed = editor->Text() != current;
    current = editor->Text();
  }
  if (list)
    NeighbourInLookupList(grid, list, f, f->DataSet()->FieldValues(f->KeyFields()), forward, nextKey,
                          nextText);
  // The step belongs to the record it was asked on, not to one an edit
  // handler moved the dataset to.
  const db::TBookmark record = core_detail::RecordBeforeEdit(grid->DataLink());
  grid->DataLink()->Edit();
  // The edit's handlers may free the grid with this column.
  if (!*alive || !core_detail::EditStayedOnRecord(grid->DataLink(), record)) return;
  grid->DataLink()->Modified();
  switch (GetColumnType()) {
    case ctCheckboxes:
      SetCheckboxState(CheckboxState() == cbChecked ? cbUnchecked : cbChecked);
      return;
    case ctKeyPickList:
    case ctKeyImageList: {
      int count = FPrivate->FKeyList->Count();
      int i = FPrivate->FKeyList->IndexOf(CellFieldText(this, f, false));
      int next;
      if (forward)
        next = (i < 0 || i >= count - 1) ? 0 : i + 1;
      else
        next = (i <= 0) ? count - 1 : i - 1;
      UpdateDataValue(String(), rtl::Variant(FPrivate->FKeyList->Get(next)), false);
      return;
    }
    case ctPickList: {
      int count = FPrivate->FPickList->Count();
      int i = FPrivate->FPickList->IndexOf(current);
      if (forward && (i < 0 || i >= count - 1)) {
        f->SetText(FPrivate->FPickList->Get(0));
      } else if (!forward && i <= 0) {
        f->SetText(FPrivate->FPickList->Get(count - 1));
      } else {
        String text = FPrivate->FPickList->Get(forward ? i + 1 : i - 1);
        UpdateDataValue(text, rtl::Variant(text), true);
      }
      return;
    }
    case ctLookupField: {
      if (!list) return;
      const TLifeMark listAlive = list->LifeMark();
      UpdateDataValue(String(), nextKey, false);
      // The key's handlers may have freed this column or the list, or ended the edit.
      if (!*alive || !*listAlive || Field() != f || !db::IsEditMode(f->DataSet()->State())) return;
      if (list->FindField(f->LookupResultField())) f->SetText(nextText);
      return;
    }
    default:
      break;
  }
  if (f && IsNumericFieldType(f->DataType())) {
    // A step the field cannot take (past its range, or no whole number for
    // a whole-number field) leaves the value as it was, unannounced; so
    // does typed text that is no number.
    try {
      // Typed text is written first, as the editor's own step buttons do:
      // the step goes on from the number the user sees.
      if (typed) {
        UpdateDataValue(current, rtl::Variant(current), true);
        // Its handlers may have freed this column or ended the edit.
        if (!*alive || Field() != f || !db::IsEditMode(f->DataSet()->State())) return;
      }
      const double value = f->IsNull() ? -Step : f->AsFloat();
      UpdateDataValue(String(), rtl::Variant(value + Step), false);
    } catch (const rtl::EDatabaseError&) {
    } catch (const rtl::ERangeError&) {
    } catch (const rtl::EConvertError&) {
    }
  }
}

bool TColumnEx::CanEditAcceptKey(char16_t Key) const {
  db::TField* f = Field();
  if (!f) return static_cast<bool>(OnUpdateData);
  if (HasKeyItems()) return true;
  return f->IsValidChar(Key);
}

String TColumnEx::GetAcceptableEditText(const String& Input) const {
  String result;
  for (char16_t c : Input)
    if (CanEditAcceptKey(c)) result += c;
  return result;
}

bool TColumnEx::AcceptsEditText(const String& Input) const {
  const char16_t grouping = rtl::FormatSettings().ThousandSeparator;
  const char16_t decimal = rtl::FormatSettings().DecimalSeparator;
  const std::size_t n = Input.size();
  const std::size_t first = Input.find_first_not_of(u' ');
  const std::size_t last = Input.find_last_not_of(u' ');
  auto digit = [&](std::size_t i) { return i < n && Input[i] >= u'0' && Input[i] <= u'9'; };
  bool fraction = false;
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t c = Input[i];
    if (c == decimal) fraction = true;
    if (CanEditAcceptKey(c) || i < first || i > last) continue;
    // A separator only where it stands between thousands: "12,5" is a
    // decimal comma, not 125.
    const bool groups =
        i > 0 && digit(i - 1) && digit(i + 1) && digit(i + 2) && digit(i + 3) && !digit(i + 4);
    if ((c == grouping || c == u' ') && groups && !fraction) continue;
    return false;
  }
  return true;
}

void TColumnEx::FillColCellParams(TColCellParamsEx& Params) const {
  Params.SetRow(-1);
  Params.SetCol(-1);
  Params.SetState(TGridDrawState());
  TCustomDBGridEx* grid = Grid();
  if (grid) Params.SetFont(grid->SpareFont());
  Params.SetBackground(Color());
  Params.SetAlignment(Alignment());
  Params.SetImageIndex(GetImageIndex());
  Params.SetText(DisplayText());
  Params.SetCheckboxState(CheckboxState());
  Params.SetReadOnly(ReadOnly());
  Params.SetTextEditing(TextEditing());
  Params.SetBlankCell(false);
}

void TColumnEx::GetColCellParams(bool EditMode, TColCellParamsEx& Params) {
  if (TCustomDBGridEx* grid = Grid())
    grid->RaisePaintTimeEvent(OnGetCellParams, this, EditMode, Params);
  else
    Fire(this, OnGetCellParams, this, EditMode, Params);
}

bool TColumnEx::CellTextEditing() {
  // One object serves every grid: the answer is read right after it is filled.
  static TColCellParamsEx shared;
  FillColCellParams(shared);
  TCustomDBGridEx* grid = Grid();
  if (!grid || !grid->IsLoading()) GetColCellParams(false, shared);
  return shared.TextEditing();
}

int TColumnEx::GetCellHeight(int Row) const {
  TCustomDBGridEx* grid = Grid();
  return grid ? grid->RowHeights(Row) : 0;
}

bool TColumnEx::CurLineWordWrap(int RowHeight) const {
  TCustomDBGridEx* grid = Grid();
  if (!grid) return false;
  FontScope scope(grid->Canvas(), Font());
  return grid->Canvas()->TextHeight(u"Wg") + grid->Interlinear() < RowHeight;
}

int TColumnEx::CalcRowHeight() const {
  TCustomDBGridEx* grid = Grid();
  if (!grid) return 0;
  const int standard = grid->StdDefaultRowHeight();
  IMemTableEx* memTable = grid->MemTable();
  if (!grid->OptionsEx().Contains(dghAutoFitRowHeight) || (memTable && memTable->RecordViewsAreTree()))
    return standard;
  if (GetColumnType() == ctGraphicData) {
    TPicture picture;
    // An empty cell keeps the standard height rather than a row of none.
    if (!LoadGraphicFieldPicture(Field(), picture)) return standard;
    const int width = Width();
    if (picture.Width() > width)
      return static_cast<int>(std::lround(static_cast<double>(picture.Height()) * width / picture.Width()));
    return picture.Height();
  }
  TCanvas* canvas = grid->Canvas();
  FontScope scope(canvas, Font());
  int margin = AlwaysShowEditButton() ? EditButtonsWidth() + 4 : 4;
  const std::vector<TColumnEx*>& visible = grid->VisibleColumns();
  if (!visible.empty() && visible.front() == this) margin += grid->GetCellTreeElmentsAreaWidth();
  if (FPrivate->FShowImageAndText && FPrivate->FImageList) margin += FPrivate->FImageList->Width() + 4;
  // The text comes through the field's handler; one that frees the grid or
  // takes this column away ends the measure by the grid's abort.
  const String text = DisplayText();
  TRect r{0, 0, std::max(0, Width() - margin), 0};
  canvas->DrawText(text, r, DT_CALCRECT | DT_NOPREFIX | (WordWrap() ? DT_WORDBREAK : DT_SINGLELINE));
  const int height = r.Bottom - r.Top;
  if (height <= standard) return standard;
  const bool rowLines = grid->Options().Contains(dgRowLines);
  return height + (grid->Flat() ? 1 : 3) + (rowLines ? grid->GridLineWidth() : 0);
}

bool LoadGraphicFieldPicture(db::TField* Field, TPicture& Picture) {
  Picture.Assign(nullptr);
  auto* blob = dynamic_cast<db::TBlobField*>(Field);
  if (!blob || blob->IsBlobNull()) return false;
  try {
    Picture.LoadFromData(blob->AsBytes());
  } catch (const rtl::EInvalidGraphic&) {
    return false;
  }
  return !Picture.Empty();
}

bool TColumnEx::IsTabStop() const {
  TCustomDBGridEx* grid = Grid();
  db::TField* f = Field();
  if (!FPrivate->FVisible || ReadOnly() || !grid || !grid->DataLink()->Active() || !f) return false;
  if (f->FieldKind() == db::fkCalculated) return false;
  if (f->FieldKind() == db::fkLookup) {
    std::vector<db::TField*> keys;
    f->DataSet()->GetFieldList(keys, f->KeyFields());
    for (db::TField* k : keys)
      if (!k->ReadOnly()) return true;
    return keys.empty() ? !f->ReadOnly() : false;
  }
  return !f->ReadOnly();
}

int TColumnEx::EditButtonsWidth() const {
  TCustomDBGridEx* grid = Grid();
  bool flat = grid && grid->Flat();
  int defaultWidth = flat ? FlatButtonWidth + (ThemesEnabled() ? 0 : 1) : EditorSystemMetrics().VScrollWidth;
  // A stored button width beyond a screen counts as the widest cell a grid
  // paints, as the cell editor places it, and so does the sum; a width below
  // 1 is the default one there too.
  constexpr int most = TCustomDBGridEx::kMaxColExtent;
  std::int64_t width = 0;
  TColumnExType type = GetColumnType();
  bool shows =
      FPrivate->FButtonStyle != cbsNone && (FPrivate->FButtonStyle != cbsAuto || type == ctPickList ||
                                            type == ctKeyPickList || type == ctLookupField);
  if (shows) width += defaultWidth;
  for (int i = 0; i < EditButtons()->Count(); ++i) {
    TEditButtonEx* b = EditButtons()->Items(i);
    if (!b->Visible()) continue;
    width += std::min(b->Width() > 0 ? b->Width() : defaultWidth, most);
    if (flat && !ThemesEnabled()) width += 1;
  }
  return static_cast<int>(std::min<std::int64_t>(width, most));
}

db::TDataSet* TColumnEx::LookupListDataSet() const {
  if (db::TDataSource* source = FPrivate->FDropDownBox->ListSource()) return source->DataSet();
  db::TField* f = Field();
  return f ? f->LookupDataSet() : nullptr;
}

void TColumnEx::DropDown() {
  TCustomDBGridEx* grid = Grid();
  if (!grid) return;
  if (auto* editor = dynamic_cast<TDBGridInplaceEdit*>(grid->InplaceEditor()); editor && editor->Visible())
    editor->DropDown();
}

void TColumnEx::OptimizeWidth() {
  if (TCustomDBGridEx* grid = Grid()) grid->FitColumnsWidthToData({this});
}

void TColumnEx::NotifyGridOfComponent(TComponent* Component) {
  TCustomDBGridEx* grid = Grid();
  if (Component && grid) Component->FreeNotification(grid);
}

// The window layer reads right to left wherever it is asked to, whatever the
// system locale; the columns answer alike.
bool TColumnEx::UseRightToLeftReading() const { return BiDiMode() != bdLeftToRight; }

unsigned TColumnEx::DrawTextBiDiModeFlagsReadingOnly() const {
  return UseRightToLeftReading() ? 0x20000u : 0u;
}

bool TColumnEx::UseRightToLeftAlignment() const {
  if (BiDiMode() != bdRightToLeft) return false;
  db::TField* f = Field();
  return !f || f->DataType() != db::ftBoolean;
}

bool TColumnEx::UseRightToLeftScrollBar() const {
  TBiDiMode mode = BiDiMode();
  return mode == bdRightToLeft || mode == bdRightToLeftNoAlign;
}

}  // namespace grid
