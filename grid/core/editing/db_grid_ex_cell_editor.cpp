// The data grid's side of its cell editor.
#include <vector>

#include "platform/classes/scoped_change.h"
#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/editing/db_grid_inplace_edit.h"
#include "grid/core/panels/row_detail_panel_ex.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/custom_db_grid_ex_private.h"
#include "grid/foundation/inplace_edit.h"

namespace grid {

TInplaceEdit* TCustomDBGridEx::NewInplaceEditor() {
  auto* editor = new TDBGridInplaceEdit(this);
  // The column entered before the first editor was made chose the input
  // method; later editors are told as the column changes.
  editor->SetImeName(ImeName());
  editor->SetImeMode(ImeMode());
  return editor;
}

void TCustomDBGridEx::StoreCellText(int, int, const String& Text) { FPrivate->FEditText = Text; }

TRect TCustomDBGridEx::RowPanelEditRect(int DataCol) {
  const auto& p = FColumns->ColumnAt(DataCol)->RowPlacement();
  TRect r = RowPanelCellClientRect(
      Row(), TRect{p.DataCellLeft, p.Top, p.DataCellLeft + p.DataCellWidth, p.Top + p.Height});
  // The detail sign sits in front of the first visible column's value.
  const bool firstVisible =
      !FPrivate->FVisibleColumns.empty() && FPrivate->FVisibleColumns.front()->Index() == DataCol;
  if (FPrivate->FRowDetailPanel->Active() && firstVisible && r.Width() > 18) {
    if (UseRightToLeftAlignment())
      r.Right -= 18;
    else
      r.Left += 18;
  }
  return r;
}

void TCustomDBGridEx::RefreshEditorPlacement() {
  FPrivate->FInplaceColInRowPanel = -1;
  FPrivate->FInplaceRow = -1;
  auto* editor = dynamic_cast<TDBGridInplaceEdit*>(InplaceEditor());
  const bool keepList = editor && editor->ListVisible();
  if (keepList) editor->SetLockCloseList(true);
  // Hiding the editor runs the grid's enter handler, which may free the
  // grid and its editor with it.
  const ui::TLifeMark alive = LifeMark();
  {
    ui::TScopeExit unlock([editor, keepList, alive] {
      if (keepList && *alive) editor->SetLockCloseList(false);
    });
    TCustomGridEx::RefreshEditorPlacement();
  }
  if (!*alive) return;
  // Moved only: reloading would drop what the user is typing there.
  if (FPrivate->FFilterRow->EditMode()) FPrivate->FFilterRow->PlaceEditor(false);
}

bool TCustomDBGridEx::CloseEditorListOnRecordChange() {
  auto* editor = dynamic_cast<TDBGridInplaceEdit*>(InplaceEditor());
  if (!editor || !editor->ListVisible()) return true;
  const ui::TLifeMark alive = LifeMark();
  editor->CloseUp(false);
  return *alive;
}

void TCustomDBGridEx::SyncInplaceEditor() {
  if (!RowPanelActive()) {
    TCustomGridEx::SyncInplaceEditor();
    return;
  }
  // Asking whether the editor shows, hiding it and loading it run the
  // cell's handlers, any of which may free the grid.
  const ui::TLifeMark alive = LifeMark();
  if (!EditorCanShow() || !*alive || FPrivate->FInRowPanelCol < 0 ||
      FPrivate->FInRowPanelCol >= FColumns->Count())
    return;
  const bool created = !FInplaceEdit;
  if (created) EnsureInplaceEditor();
  // A refreshed placement forgets the base grid's editor cell: reload then too.
  if (created || FPrivate->FInplaceColInRowPanel != FPrivate->FInRowPanelCol ||
      FPrivate->FInplaceRow != Row() || TCustomGridEx::FInplaceRow < 0) {
    if (!created) HideInplaceEditor();
    if (!*alive) return;
    FPrivate->FInplaceColInRowPanel = FPrivate->FInRowPanelCol;
    FPrivate->FInplaceRow = Row();
    LoadInplaceEditor();
    if (!*alive) return;
  }
  if (EditorCanShow() && *alive) {
    TRect r;
    CellEditRect(Col(), Row(), r);
    FInplaceEdit->Move(r);
  }
}

void TCustomDBGridEx::CommitEditorText() {
  if (!RowPanelActive()) {
    TCustomGridEx::CommitEditorText();
    return;
  }
  if (FInplaceEdit && FPrivate->FInplaceColInRowPanel >= 0 && FPrivate->FInplaceRow >= 0)
    StoreCellText(FPrivate->FInplaceColInRowPanel, FPrivate->FInplaceRow, FInplaceEdit->Text());
}

}  // namespace grid
