// The grid's side of the in-place editor: when it shows, where it goes, when
// its text is read back.
#include "platform/classes/scoped_change.h"
#include "grid/foundation/custom_grid_ex.h"
#include "grid/foundation/inplace_edit.h"

namespace grid {

using namespace ui;

TInplaceEdit* TCustomGridEx::NewInplaceEditor() { return new TInplaceEdit(this); }

bool TCustomGridEx::EditorCanShow() {
  return FOptions.Contains(goEditing) && !FOptions.Contains(goRowSelect) && FEditorMode && !Designing() &&
         HandleAllocated() && (FOptions.Contains(goAlwaysShowEditor) || HoldsFocus());
}

void TCustomGridEx::EnterEditorMode() {
  FEditorMode = true;
  SyncInplaceEditor();
}

void TCustomGridEx::LeaveEditorMode() {
  FEditorMode = false;
  HideInplaceEditor();
}

void TCustomGridEx::EnsureInplaceEditor() {
  if (FInplaceEdit) return;
  FInplaceEdit = NewInplaceEditor();
  FInplaceEdit->FGrid = this;
  FInplaceEdit->SetParent(this);
}

void TCustomGridEx::LoadInplaceEditor() {
  FInplaceCol = FCurrent.X;
  FInplaceRow = FCurrent.Y;
  // The cell's text and params handlers the load asks may free the grid.
  const TLifeMark alive = LifeMark();
  FInplaceEdit->LoadFromGrid();
  if (!*alive) return;
  FCanEditModify = FInplaceEdit->MaxLength() != -1;
  FInplaceEdit->SelectAll();
}

void TCustomGridEx::SyncInplaceEditor() {
  // Asking whether the editor shows, hiding it and loading it run the
  // cell's handlers, any of which may free the grid.
  const TLifeMark alive = LifeMark();
  if (!EditorCanShow() || !*alive) return;
  if (!FInplaceEdit) {
    EnsureInplaceEditor();
    LoadInplaceEditor();
  } else if (FCurrent.X != FInplaceCol || FCurrent.Y != FInplaceRow) {
    HideInplaceEditor();
    if (!*alive) return;
    LoadInplaceEditor();
  }
  if (!*alive) return;
  if (EditorCanShow() && *alive) {
    TRect r;
    CellEditRect(FCurrent.X, FCurrent.Y, r);
    FInplaceEdit->Move(r);
  }
}

void TCustomGridEx::HideInplaceEditor() {
  if (!FInplaceEdit) return;
  // Storing the text runs the value's handlers, which may free the grid.
  auto alive = LifeMark();
  ui::TScopeExit hide([this, alive] {
    if (!*alive) return;
    FInplaceCol = FInplaceRow = -1;
    FInplaceEdit->Hide();
  });
  CommitEditorText();
}

void TCustomGridEx::CommitEditorText() {
  if (FInplaceEdit && FInplaceCol >= 0 && FInplaceRow >= 0)
    StoreCellText(FInplaceCol, FInplaceRow, FInplaceEdit->Text());
}

void TCustomGridEx::RefreshEditorPlacement() {
  FInplaceCol = FInplaceRow = -1;
  SyncInplaceEditor();
}

void TCustomGridEx::RepositionEditor() {
  if (FEditorMode && FInplaceEdit) {
    TRect r;
    CellEditRect(FCurrent.X, FCurrent.Y, r);
    FInplaceEdit->UpdateLoc(r);
  }
  const TPoint p = ScreenToClient(CursorScreenPos());
  UpdateHotTrack(p.X, p.Y);
}

void TCustomGridEx::StartEditorWithChar(char16_t Ch) {
  EnterEditorMode();
  if (FInplaceEdit) PostMessage(FInplaceEdit, WM_CHAR, Ch, 0);
}

TPoint TCustomGridEx::CursorScreenPos() const { return FCursorPos ? FCursorPos() : Screen->CursorPos(); }

}  // namespace grid
