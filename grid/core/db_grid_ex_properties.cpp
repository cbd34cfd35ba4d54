// The data grid's smaller public surface: setters with side effects, the
// reactions to removed components and changed records, geometry and
// selection queries, committing the editor's text, the previous record's
// value, keeping the data window's position, and leaving the grid.
#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/column_ex_private.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/selection/db_grid_ex_selection.h"
#include "grid/core/columns/db_grid_ex_sum_list.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/custom_db_grid_ex_private.h"
#include "grid/core/db_grid_ex_center.h"
#include "grid/core/db_grid_ex_module.h"
#include "grid/core/grid_data_link_ex.h"
#include "grid/foundation/inplace_edit.h"
#include "platform/data/dataset.h"
#include "platform/runtime/format.h"

namespace grid {

using namespace ui;

namespace {

bool IsMemoField(const db::TField* F) {
  const db::TFieldType t = F->DataType();
  return t == db::ftMemo || t == db::ftOraClob || t == db::ftWideMemo;
}

int FindText(TStrings* List, const String& Text) {
  if (!List) return -1;
  for (int i = 0; i < List->Count(); ++i)
    if (rtl::AnsiSameText((*List)[i], Text)) return i;
  return -1;
}

}  // namespace

// --- setters -----------------------------------------------------------------------------

void TCustomDBGridEx::SetReadOnly(bool Value) {
  if (Value == FPrivate->FReadOnly) return;
  FPrivate->FReadOnly = Value;
  Invalidate();
  if (!ComponentState().Contains(csReading)) UpdateRowPanelColWidths();
}

void TCustomDBGridEx::SetAllowedSelections(TDBGridExAllowedSelections Value) {
  if (Value == FPrivate->FAllowedSelections) return;
  FPrivate->FAllowedSelections = Value;
  if (FPrivate->FSelection && FPrivate->FSelection->SelectionType() != gstNon &&
      !Value.Contains(FPrivate->FSelection->SelectionType()))
    FPrivate->FSelection->Clear();
}

// --- geometry and selection queries ----------------------------------------------------------

TRect TCustomDBGridEx::DataBox() {
  return {FIndicatorOffset, TopDataOffset(), FullColCount() - 1, RowCount() - 1};
}

TRect TCustomDBGridEx::DataRect() {
  const TRect box = DataBox();
  return CellRangeRect(box.Left, box.Top, box.Right, box.Bottom);
}

bool TCustomDBGridEx::CanSelectType(TDBGridExSelectionType Kind) {
  if (Kind == gstNon) return true;
  if (!FOptions.Contains(dgMultiSelect) || !FPrivate->FAllowedSelections.Contains(Kind)) return false;
  if (Kind == gstRectangle || Kind == gstColumns) return !FOptions.Contains(dgRowSelect);
  return true;
}

bool TCustomDBGridEx::EditAllowedByOperations() {
  if (!FDataLink->Active()) return false;
  db::TDataSet* ds = FDataLink->DataSet();
  if (!FPrivate->FAllowedOperations.Contains(alopUpdateEx) && ds->State() != db::dsInsert) return false;
  // A record past the buffered ones is the one an append would make.
  if (ds->ActiveRecord() >= ds->WindowRecordCount() && !FPrivate->FAllowedOperations.Contains(alopInsertEx))
    return FPrivate->FAllowedOperations.Contains(alopAppendEx);
  return true;
}

bool TCustomDBGridEx::ValidFieldIndex(int FieldIndex) {
  return FDataLink->FieldIndexForColumn(FieldIndex) >= 0;
}

TColumnEx* TCustomDBGridEx::FindFieldColumn(const String& FieldName) {
  for (int i = 0; i < FColumns->Count(); ++i)
    if (rtl::AnsiSameText(FColumns->ColumnAt(i)->FieldName(), FieldName)) return FColumns->ColumnAt(i);
  return nullptr;
}

TColumnEx* TCustomDBGridEx::FieldColumnByName(const String& FieldName) {
  TColumnEx* column = FindFieldColumn(FieldName);
  if (!column) RaiseInvalidGridOperation(rtl::Format(u"Field name '%s' not found", {FieldName}));
  return column;
}

bool TCustomDBGridEx::IsMouseInRect(const TRect& ARect) {
  const TPoint p = ScreenToClient(CursorScreenPos());
  return p.X >= ARect.Left && p.X < ARect.Right && p.Y >= ARect.Top && p.Y < ARect.Bottom;
}

// --- notifications -----------------------------------------------------------------------------

// Compared by address only: the removal is heard while the component is
// being destroyed, when its class can no longer be asked.
void TCustomDBGridEx::HandleComponentRemoval(TComponent* AComponent) {
  if (!FDataLink || !FColumns) return;
  bool changed = false;
  if (FDataLink->Active() || FColumns->State() == csCustomized) {
    TGridLayoutChange layout(this);
    for (int i = 0; i < FColumns->Count(); ++i) {
      TColumnEx* column = FColumns->ColumnAt(i);
      db::TField* cached = TColumnExPrivate::Of(column)->FField;
      if (cached && static_cast<TComponent*>(cached) == AComponent) {
        column->ClearCachedField();
        changed = true;
      }
    }
    // Ended below by what the removal changed.
    layout.Release();
    db::TDataSet* ds = FDataLink->DataSet();
    if (!changed)
      CancelLayout();
    else if (ds && ds->ControlsDisabled())
      DeferLayout();
    else
      UnlockLayout();
  }
  if (changed) return;
  if (FDataLink->DataSet() && AComponent == static_cast<TComponent*>(FDataLink->DataSet())) {
    ReacquireMemTableInterface();
    if (UsesMemTableView()) {
      RecountRows();
      FollowMemTableRecordEvent(-1, mtrAllChangedEx, -1);
    }
    LayoutChanged();
  }
}

void TCustomDBGridEx::HandleRecordChanged(db::TField* Field) {
  if (!HandleAllocated()) return;
  if (Field) {
    for (int i = 0; i < FColumns->Count(); ++i)
      if (FColumns->ColumnAt(i)->Field() == Field && Row() < RowCount())
        InvalidateCellRange({0, Row(), FullColCount() - 1, Row()});
  } else {
    Invalidate();
  }
  db::TField* selected = SelectedField();
  if (!selected || (Field && Field != selected)) return;
  String text;
  const int index = SelectedIndex();
  TColumnEx* column = index >= 0 && index < FColumns->Count() ? FColumns->ColumnAt(index) : nullptr;
  if (IsMemoField(selected) && FPrivate->FDrawMemoText)
    text = CrLfLineBreaks(selected->AsString());
  else if (column && column->GetColumnType() == ctKeyPickList)
    text = column->DisplayText();
  else
    text = FieldText(selected, false);
  if (text != FPrivate->FEditText) {
    // Reloading the editor reads the field through its handlers, which may
    // free the grid. The new value is the record's, not the user's typing:
    // nothing of it is selected, so a key does not replace it unseen.
    const TLifeMark alive = LifeMark();
    RefreshEditorPlacement();
    if (*alive && InplaceEditor()) InplaceEditor()->Deselect();
  }
}

// --- record operations -------------------------------------------------------------------------

void TCustomDBGridEx::UpdateData() {
  db::TField* field = SelectedField();
  const int index = SelectedIndex();
  if (index < 0 || index >= FColumns->Count()) return;
  TColumnEx* column = FColumns->ColumnAt(index);
  // A check box takes no typed text: its value is written by the step
  // itself, and the edit text left from another cell is no value of its
  // field. Written here, a move made by the field's change handler would
  // post that text into the record it steps from.
  if (column->GetColumnType() == ctCheckboxes) return;
  if (!field) {
    column->UpdateDataValue(FPrivate->FEditText, FPrivate->FEditText, true);
    return;
  }
  // A not-in-list handler may close the dataset, which frees its fields and
  // rebuilds default columns: then nothing is left to write into.
  const int columnId = column->ID();
  auto notInList = [&](bool& Recheck) {
    // The handler gets its own copy: what it does to the data may reload the
    // editor, and the grid's edit text with it.
    const String text = FPrivate->FEditText;
    // Freeing the grid frees the column too.
    if (!Fire(column, column->OnNotInList, column, text, Recheck)) return false;
    return FDataLink->Active() && FColumns->FindItemID(columnId) && SelectedField() == field;
  };
  switch (column->GetColumnType()) {
    case ctPickList: {
      if (column->OnNotInList && FindText(column->PickList(), FPrivate->FEditText) < 0) {
        bool recheck = false;
        if (!notInList(recheck)) return;
      }
      column->UpdateDataValue(FPrivate->FEditText, FPrivate->FEditText, true);
      return;
    }
    case ctKeyPickList: {
      TStrings* keys = column->KeyList();
      int i = column->PickList()->IndexOf(FPrivate->FEditText);
      if (i >= 0 && i < keys->Count()) {
        FPrivate->FEditKeyValue = (*keys)[i];
      } else if (i < 0) {
        FPrivate->FEditKeyValue = rtl::Variant::Null();
        if (!FPrivate->FEditText.empty() && column->OnNotInList) {
          bool recheck = false;
          if (!notInList(recheck)) return;
          if (recheck) {
            i = column->PickList()->IndexOf(FPrivate->FEditText);
            if (i >= 0 && i < keys->Count()) FPrivate->FEditKeyValue = (*keys)[i];
          }
        }
      }
      column->UpdateDataValue(FPrivate->FEditText, FPrivate->FEditKeyValue, false);
      return;
    }
    default:
      break;
  }
  if (field->FieldKind() == db::fkLookup && !field->KeyFields().empty()) {
    // The not-in-list handler and the entry into edit may reload the editor
    // from the record, and with it the edit text and key: what the user
    // chose is kept apart first.
    const String text = FPrivate->FEditText;
    rtl::Variant key = FPrivate->FEditKeyValue;
    db::TDataSet* lookup = column->LookupListDataSet();
    if (key.IsNull() && !text.empty() && column->OnNotInList && lookup) {
      // Searched where the list's cursor stays: the list may be the grid's
      // own table, whose edited record a locate would post and leave, and
      // another view of the list would follow it.
      const db::TLocateOptions options = db::loCaseInsensitive;
      rtl::Variant found;
      if (!lookup->FindValues(field->LookupResultField(), text, options, field->LookupKeyFields(), found)) {
        bool recheck = false;
        if (!notInList(recheck)) return;
        if (recheck &&
            lookup->FindValues(field->LookupResultField(), text, options, field->LookupKeyFields(), found))
          key = found;
      }
      FPrivate->FEditKeyValue = key;
    }
    db::TDataSet* ds = field->DataSet();
    std::vector<db::TField*> keys;
    ds->GetFieldList(keys, field->KeyFields());
    if (AllFieldsCanModify(keys)) {
      // The edit's handlers may free the grid, its columns or the data.
      const TPaintTimeMark mark = MarkPaintTime();
      ds->Edit();
      EndPaintTimeEvent(this, mark);
      if (FPrivate->FTakenAway != mark.TakenAway) return;
      column->UpdateDataValue(text, key, false);
    }
    if (IsMemoField(field) && FPrivate->FDrawMemoText)
      field->SetAsString(text);
    else
      field->SetText(text);
    return;
  }
  column->UpdateDataValue(FPrivate->FEditText, FPrivate->FEditText, true);
}

void TCustomDBGridEx::SetValueFromPrevRecord() {
  if (!FDataLink->Active()) return;
  const int p = UsesMemTableView() ? FPrivate->FIntMemTable->CurrentRecordView() : FDataLink->ActiveRecord();
  const int index = SelectedIndex();
  if (p <= 0 || index < 0 || index >= FColumns->Count()) return;
  TColumnEx* column = FColumns->ColumnAt(index);
  // Starting the edit, clearing the selection and writing the value run
  // handlers that may free the grid, clear the columns, or close or move the
  // dataset: the value is copied only into the record the key was pressed
  // on, from the one above it, and nothing of a freed grid is read.
  db::TDataSet* const ds = FDataLink->DataSet();
  const db::TBookmark record = ds->GetBookmark();
  const ui::TLifeMark alive = LifeMark();
  const ui::TLifeMark columnAlive = column->LifeMark();
  const ui::TLifeMark dataAlive = ds->LifeMark();
  const auto sameRecord = [&] {
    if (!*alive || !*columnAlive || !*dataAlive || FDataLink->DataSet() != ds || !FDataLink->Active() ||
        !db::IsEditMode(ds->State()))
      return false;
    const int now =
        UsesMemTableView() ? FPrivate->FIntMemTable->CurrentRecordView() : FDataLink->ActiveRecord();
    const db::TBookmark here = ds->GetBookmark();
    return now == p && (record.empty() || here.empty() || ds->CompareBookmarks(record, here) == 0);
  };
  if (!column->CanModify(true) || !sameRecord()) return;
  db::TField* field = column->Field();
  if (!field) return;
  rtl::Variant value;
  String text;
  {
    TDrawRecordScope drawn(this, p - 1);
    if (field->FieldKind() == db::fkLookup && !field->KeyFields().empty())
      value = field->DataSet()->FieldValues(field->KeyFields());
    else
      value = field->Value();
    text = field->Value().IsNull() ? String() : field->AsString();
  }
  ClearSelection();
  if (!sameRecord() || column->Field() != field) return;
  column->UpdateDataValue(text, value, false);
  if (!*alive) return;
  EnterEditorMode();
  if (!*alive) return;
  if (InplaceEditor() && InplaceEditor()->Visible()) InplaceEditor()->SelectAll();
}

void TCustomDBGridEx::SaveBookmark() {
  // A save that finds nothing to keep must not leave an older position to restore.
  FPrivate->FLockedBookmark.clear();
  FPrivate->FLookedOffset = 0;
  db::TDataSet* ds = FDataLink->DataSet();
  if (!ds || !FDataLink->Active()) return;
  if (UsesMemTableView()) {
    FPrivate->FLockedBookmark = ds->GetBookmark();
    return;
  }
  FPrivate->FLookedOffset = FDataLink->ActiveRecord() - (FDataLink->RecordCount() - 1) / 2;
  // The moves run the dataset's scroll handlers, which may free the grid.
  const TLifeMark alive = LifeMark();
  FDataLink->MoveDataSetBy(-FPrivate->FLookedOffset);
  if (!*alive) return;
  FPrivate->FLockedBookmark = ds->GetBookmark();
  FDataLink->MoveDataSetBy(FPrivate->FLookedOffset);
}

void TCustomDBGridEx::RestoreBookmark() {
  db::TDataSet* ds = FDataLink->DataSet();
  if (!ds || FPrivate->FLockedBookmark.empty() || !ds->BookmarkValid(FPrivate->FLockedBookmark)) return;
  // Going there posts the record being edited and scrolls: the handlers
  // that run may free the grid, and with it the bookmark it kept.
  const TLifeMark alive = LifeMark();
  const db::TBookmark locked = FPrivate->FLockedBookmark;
  ds->GotoBookmark(locked);
  if (*alive && !UsesMemTableView()) FDataLink->MoveDataSetBy(FPrivate->FLookedOffset);
}

void TCustomDBGridEx::DoExit() {
  // The focus moving into the editor stays inside the grid.
  if (FocusMovesWithin() || (InplaceEditor() && InplaceEditor()->Focused())) return;
  // Posting the cell runs the columns' and the dataset's handlers, which
  // may free the grid.
  const TLifeMark alive = LifeMark();
  if (FDataLink->Active()) {
    db::TDataSet* ds = FDataLink->DataSet();
    if (FOptions.Contains(dgCancelOnExit) && ds->State() == db::dsInsert && !ds->Modified() &&
        !FDataLink->IsModified()) {
      ds->Cancel();
    } else {
      try {
        FDataLink->UpdateRecord();
      } catch (...) {
        if (*alive) SetFocus();
        throw;
      }
    }
  }
  if (*alive) TCustomGridEx::DoExit();
}

void TCustomDBGridEx::ShowFindDialog(const String& Text, const String& ColumnFieldName, bool Modal) {
  if (FPrivate->FCenter)
    FPrivate->FCenter->ExecuteFindDialog(this, Text, ColumnFieldName, Modal);
  else if (ExecuteFindDialogProc)
    ExecuteFindDialogProc(this, Text, String(), {}, Modal);
}

void TCustomDBGridEx::SumListRecalcAll() { Fire(this, OnSumListRecalcAll, FPrivate->FSumList.get()); }

void TCustomDBGridEx::SumListAfterRecalcAll() {
  Fire(this, OnSumListAfterRecalcAll, FPrivate->FSumList.get());
}

}  // namespace grid
