// The window and control messages the data grid adds to the base grid's
// handling: size changes, cursors, focus, dialog codes, inherited fonts and
// colours, commands of child windows, cancel mode, and the top-left and
// editor hooks of the base grid.
#include "platform/classes/scoped_change.h"
#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/column_title_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/filters/inplace_filter_edit_ex.h"
#include "grid/core/filters/st_db_grid_ex_filter.h"
#include "grid/core/grouping/db_grid_ex_data_groups_ex.h"
#include "grid/core/panels/row_detail_panel_ex.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/custom_db_grid_ex_private.h"
#include "grid/core/db_grid_ex_module.h"
#include "grid/core/scrolling/db_grid_ex_scroll_bar.h"
#include "grid/core/grid_data_link_ex.h"
#include "grid/foundation/inplace_edit.h"
#include "grid/editor_support/button_faces.h"
#include "platform/data/dataset.h"
#include "platform/ui/core/keys.h"
#include "platform/ui/paint/themes.h"

namespace grid {

using namespace ui;

bool TCustomDBGridEx::DispatchBehaviourMessage(TMessage& M) {
  switch (M.Msg) {
    case WM_SIZE:
      HandleWmSize(M);
      return true;
    case WM_SETCURSOR:
      HandleWmSetCursor(M);
      return true;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      HandleFocusMessage(M);
      return true;
    case WM_GETDLGCODE:
      TCustomGridEx::Dispatch(M);
      if (FOptionsEx.Contains(dghPreferIncSearch)) M.Result |= DLGC_WANTCHARS;
      return true;
    case CM_WANTSPECIALKEY: {
      TCustomGridEx::Dispatch(M);
      // Escape then cancels the edit (stops the search, clears the
      // selection...) instead of reaching the form's Cancel button.
      const auto key = static_cast<std::uint16_t>(M.WParam);
      if ((key == VK_ESCAPE || key == VK_RETURN) && ActsOnDialogKey(key, TShiftState())) M.Result = 1;
      return true;
    }
    case WM_MOUSEWHEEL:
      HandleCmMouseWheel(M);
      return true;
    case WM_ERASEBKGND:
      M.Result = 1;
      return true;
    case WM_IME_STARTCOMPOSITION:
      // Composed text goes where typed characters go: into the cell editor,
      // where it replaces the cell's text, which the editor opens selected
      // (the EditorMode writer would leave it unselected). When typing
      // searches, or goes to the filter being edited, the committed text
      // comes here as characters and takes that way; an editor opened now
      // would write it into the record.
      TCustomGridEx::Dispatch(M);
      if (!TypingSearches() && !FPrivate->FFilterRow->EditMode()) EnterEditorMode();
      return true;
    case WM_NCCALCSIZE:
      // A flat grid with a border draws that border itself, round its client
      // area. The window layer's controls have the 3D look always.
      TCustomGridEx::Dispatch(M);
      FPrivate->FBorderWidth = Flat() && BorderStyle() == bsSingle ? 1 : 0;
      reinterpret_cast<TRect*>(M.LParam)->Inflate(-FPrivate->FBorderWidth, -FPrivate->FBorderWidth);
      return true;
    case WM_NCPAINT: {
      TCustomGridEx::Dispatch(M);
      TWindowCanvas window(this);
      PaintFlatBorder(&window);
      return true;
    }
    case WM_COMMAND: {
      TCustomGridEx::Dispatch(M);
      auto* from = reinterpret_cast<TWinControl*>(M.LParam);
      if (HiWord(M.WParam) == EN_CHANGE && from && from != static_cast<TWinControl*>(InplaceEditor()) &&
          from != this)
        M.Result = from->Perform(CN_COMMAND, M.WParam, M.LParam);
      if (HiWord(M.WParam) == EN_CHANGE && FPrivate->FFilterRow->Editor() &&
          from == static_cast<TWinControl*>(FPrivate->FFilterRow->Editor()))
        FPrivate->FFilterRow->EditTextChanged();
      return true;
    }
    case CM_PARENTFONTCHANGED:
      TCustomGridEx::Dispatch(M);
      if (ParentFont()) {
        // Flagged, so that the fonts' change handlers keep ParentFont on.
        auto follow = [this](TFont* Target, bool& Flag) {
          Flag = true;
          ui::TScopeExit done([&Flag] { Flag = false; });
          Target->Assign(Font());
        };
        follow(FPrivate->FTitleFont.get(), FPrivate->FSelfChangingTitleFont);
        follow(FPrivate->FFooterFont.get(), FPrivate->FSelfChangingFooterFont);
        LayoutChanged();
      }
      return true;
    case CM_PARENTCOLORCHANGED:
      TCustomGridEx::Dispatch(M);
      if (ParentColor()) {
        SetFooterColor(Color());
        Invalidate();
      }
      return true;
    case CM_FONTCHANGED:
      TCustomGridEx::Dispatch(M);
      {
        TGridLayoutLock lock(this);
        for (int i = 0; i < FColumns->Count(); ++i) FColumns->ColumnAt(i)->Title()->RefreshDefaultFont();
        if (DataGrouping()) DataGrouping()->RefreshParentFont();
      }
      return true;
    case CM_SYSCOLORCHANGE:
      TCustomGridEx::Dispatch(M);
      // The cached button faces were drawn in the old colours.
      FlushButtonBitmapCache();
      return true;
    case CM_MOUSELEAVE: {
      const TGridCoord hot = HotTrackCell();
      // The mouse-leave handler may free the grid.
      const TLifeMark alive = LifeMark();
      TCustomGridEx::Dispatch(M);
      if (!*alive) return true;
      if (FOptionsEx.Contains(dghHotTrack) && hot.Y >= TopDataOffset() && hot.Y < RowCount()) {
        FHotTrackCell = {-1, -1};
        InvalidateCellRange({0, hot.Y, FullColCount() - 1, hot.Y});
      }
      return true;
    }
    case WM_CANCELMODE: {
      // A held press ends as a release, whose handler may free the grid.
      const TLifeMark alive = LifeMark();
      TCustomGridEx::Dispatch(M);
      if (!*alive) return true;
      // Closing the list cancels the capture holder's mode itself: not again from here.
      if (FPrivate->FFilterRow->TitleListVisible() && GetCaptureControl() != this)
        CloseTitleFilterListbox(false);
      return true;
    }
    case CM_DESIGNHITTEST:
      if (!Designing()) return false;
      HandleDesignHitTest(M);
      return true;
    case CM_HINTSHOW:
      HandleCmHintShow(M);
      return true;
    case CM_HINTSHOWPAUSE:
      HandleCmHintShowPause(M);
      return true;
    default:
      return false;
  }
}

void TCustomDBGridEx::WndProc(TMessage& M) {
  const ui::TLifeMark alive = LifeMark();
  const bool outermost = FPrivate->FDispatchDepth++ == 0;
  try {
    ui::TScopeExit done([this, &alive] {
      if (*alive) --FPrivate->FDispatchDepth;
    });
    DispatchMessage(M);
  } catch (const EPaintAbandoned&) {
    if (*alive || !outermost) throw;
    // A handler freed the grid: the message ends here, and a hint asked
    // of the grid is shown by no one.
    if (M.Msg == CM_HINTSHOW)
      if (auto* info = reinterpret_cast<ui::THintInfo*>(M.LParam)) info->HintStr.clear();
  }
}

void TCustomDBGridEx::DispatchMessage(TMessage& M) {
  // Automatic dragging would start on every press; the grid's own mouse
  // handling decides when a press becomes a drag.
  if (DragMode() == dmAutomatic && !Designing() && (M.Msg == WM_LBUTTONDOWN || M.Msg == WM_LBUTTONDBLCLK)) {
    SetDragMode(dmManual);
    FPrivate->FAutoDrag = true;
    // The press's handlers may free the grid: nothing is put back then.
    const ui::TLifeMark alive = LifeMark();
    ui::TScopeExit done([this, alive] {
      if (!*alive) return;
      FPrivate->FAutoDrag = false;
      SetDragMode(dmAutomatic);
    });
    TCustomGridEx::WndProc(M);
    return;
  }
  TCustomGridEx::WndProc(M);
}

void TCustomDBGridEx::UnlockUpdate() {
  if (FPrivate->FUpdateLock > 0) --FPrivate->FUpdateLock;
  // A layout run inside the lock has taken the new size already: what is left
  // is a recount, unless the indicator or auto-fit widths need a layout.
  if (FPrivate->FUpdateLock == 0 && FPrivate->FSizeChanged && !IsLoading() && !IsDestroying())
    HandleLayoutChange();
}

void TCustomDBGridEx::HandleWmSize(TMessage& M) {
  // The base's resize handler, the recount and the layout run handlers
  // that may free the grid.
  const TLifeMark alive = LifeMark();
  TCustomGridEx::Dispatch(M);
  if (!*alive) return;
  if (FPrivate->FUpdateLock > 0) {
    // The layout at the end of the lock takes the new size.
    FPrivate->FSizeChanged = true;
  } else if (!FPrivate->FAutoFitColWidths || Designing()) {
    RecountRows();
    if (!*alive) return;
    SyncVertScrollBar();
    if (!*alive) return;
    if (FPrivate->FFilterRow) FPrivate->FFilterRow->PlaceEditor(false);
  } else {
    RelayoutGrid();
    if (!*alive) return;
    RefreshEditorPlacement();
  }
  if (!*alive) return;
  SyncHorzScrollBar();
  if (FPrivate->FRowDetailPanel && FPrivate->FRowDetailPanel->Visible()) PlaceRowDetailControl();
}

bool TCustomDBGridEx::SelectCursorAt(TPoint P, TCursor& Cursor) {
  if (Designing() || !FDataLink->Active() || !FOptions.Contains(dgMultiSelect)) return false;
  if (P.X < 0 || P.Y < 0 || P.X >= ClientWidth() || P.Y >= ClientHeight()) return false;
  if (FGridState != gsNormal || IsOverSizingLine(P.X, P.Y)) return false;
  const TGridCoord cell = MouseCoord(P.X, P.Y);
  if (cell.X < 0 || cell.Y < 0) return false;
  const int top = TopDataOffset();
  db::TDataSet* ds = FDataLink->DataSet();
  // Where a press starts moving records, the cursor promises no selection.
  if (CheckStartRowMoving(P.X, P.Y, true)) return false;
  if (cell.X < FIndicatorOffset && cell.Y >= top && cell.Y < RowCount() && ds && !ds->IsEmpty() &&
      FPrivate->FAllowedSelections.Contains(gstRecordBookmarks)) {
    Cursor = UseRightToLeftAlignment() ? crLeftCurEh : crRightCurEh;
    return true;
  }
  // The cursor promises what a press there does: select the column.
  if (InColumnSelectZone(P.X, P.Y)) {
    const TRect r = CellBounds(cell.X, cell.Y);
    TRect button;
    if (TitleFilterButtonHitTest(cell, P, button, r) == 0) {
      Cursor = crDownCurEh;
      return true;
    }
  }
  return false;
}

void TCustomDBGridEx::HandleWmSetCursor(TMessage& M) {
  const bool client = static_cast<LRESULT>(LoWord(M.LParam)) == HTCLIENT;
  if (client && FPrivate->FDBGridExState == dgsColSizing) {
    ShowControlCursor(this, crHSplit);
    M.Result = 1;
    return;
  }
  TCursor cursor = crDefault;
  if (client && SelectCursorAt(FHitTest, cursor)) {
    ShowControlCursor(this, cursor);
    FPrivate->FSelectCursorShown = true;
    M.Result = 1;
    return;
  }
  if (FPrivate->FSelectCursorShown) {
    FPrivate->FSelectCursorShown = false;
    ShowControlCursor(this, crDefault);
  }
  TCustomGridEx::Dispatch(M);
}

void TCustomDBGridEx::HandleFocusMessage(TMessage& M) {
  const bool setting = M.Msg == WM_SETFOCUS;
  auto* other = reinterpret_cast<TWinControl*>(M.WParam);
  const bool editor = IsOwnEditor(other);
  if (setting && !editor) TakeColumnIme();
  // The sorting, enter and exit handlers may free the grid.
  const TLifeMark alive = LifeMark();
  if (!setting && FPrivate->FSortMarking) {
    FPrivate->FSortMarking = false;
    if (!editor) SortMarkingChanged();
    if (!*alive) return;
  }
  if (FOptions.Contains(dgRowSelect) && HandleAllocated()) {
    TGridCellRangeEx r = SelectedRect();
    r.Left = std::max(0, r.Left - FixedCols());
    InvalidateCellRange(r);
  }
  TCustomGridEx::Dispatch(M);
  if (!*alive) return;
  // Filtering keeps the focus in the filter editor; the editor handing it
  // back to the grid is how filtering ends.
  if (setting && FPrivate->FFilterRow->EditMode() && FPrivate->FFilterRow->Editor() &&
      other != static_cast<TWinControl*>(FPrivate->FFilterRow->Editor()) &&
      FPrivate->FFilterRow->Editor()->Visible() && FPrivate->FFilterRow->Editor()->CanFocus())
    FPrivate->FFilterRow->Editor()->SetFocus();
  if (GridOrEditorFocused() != FPrivate->FSelectionActive) {
    InvalidateSelection();
    if (FPrivate->FEditButtonsShowOptions.Contains(sebShowOnlyWhenGridActiveEx) &&
        !FPrivate->FEditButtonsShowOptions.Contains(sebShowOnlyForCurCellEx) &&
        !FPrivate->FEditButtonsShowOptions.Contains(sebShowOnlyForCurRowEx))
      Invalidate();
  }
  if (!setting && FPrivate->FFilterRow->TitleListVisible()) CloseTitleFilterListbox(false);
}

void TCustomDBGridEx::VisibleChanged() {
  // The list dropped from a title is a window of its own: it would stay on
  // the screen, offering a grid the user no longer sees.
  const TLifeMark alive = LifeMark();
  TCustomGridEx::VisibleChanged();
  if (*alive && !Visible() && FPrivate->FFilterRow->TitleListVisible()) CloseTitleFilterListbox(false);
}

void TCustomDBGridEx::TakeColumnIme() {
  if (FColumns->Count() == 0) return;
  SetImeName(FPrivate->FOriginalImeName);
  SetImeMode(FPrivate->FOriginalImeMode);
  const int selected = SelectedIndex();
  if (selected >= 0 && selected < FColumns->Count()) {
    TColumnEx* column = FColumns->ColumnAt(selected);
    if (column->IsImeNameStored()) SetImeName(column->ImeName());
    if (column->IsImeModeStored()) SetImeMode(column->ImeMode());
  }
  if (InplaceEditor()) {
    InplaceEditor()->SetImeName(ImeName());
    InplaceEditor()->SetImeMode(ImeMode());
  }
}

// The layer applies the mode to the window as it is set.
void TCustomDBGridEx::ApplyColumnIme() { TakeColumnIme(); }

void TCustomDBGridEx::RepositionEditor() {
  const bool leftAtFixed = LeftCol() == FixedCols();
  if (leftAtFixed != FPrivate->FTopLeftVisible) {
    FPrivate->FTopLeftVisible = leftAtFixed;
    const int titles = TopDataOffset();
    if (titles > 0) InvalidateCellRange({0, 0, FullColCount() - 1, titles - 1});
  }
  TCustomGridEx::RepositionEditor();
  SyncHorzScrollBar();
  if (UsesMemTableView()) FetchRowsToFillWindow();
  FPrivate->FFilterRow->PlaceEditor(false);
  // A tree row's lines reach down to the rows below it: the row that was
  // cut off at the bottom before the scroll is drawn again whole.
  if (FPrivate->FIntMemTable && FPrivate->FIntMemTable->RecordViewsAreTree() &&
      TopRow() > FPrivate->FOldTopLeft.Y && FPrivate->FOldTopLeft.Y > 0) {
    const int area = ClientHeight() - CellBounds(LeftCol(), TopRow()).Top;
    int height = 0;
    for (int r = FPrivate->FOldTopLeft.Y; r < RowCount(); ++r) {
      height += RowHeights(r) + GridLineWidth();
      if (height > area) {
        RepaintRow(r);
        break;
      }
    }
  }
  if (!ui::Fire(this, OnTopLeftChanged, this)) return;
  const TLifeMark alive = LifeMark();
  if (FPrivate->FRowDetailPanel->Visible()) PlaceRowDetailControl(false);
  if (!*alive) return;
  FPrivate->FOldTopLeft = TopLeft();
}

void TCustomDBGridEx::AbortGridState() {
  // Ending the tracking puts the state back to normal; what was running
  // decides what else is undone.
  const TDBGridExState state = FPrivate->FDBGridExState;
  if (FPrivate->FRowPanelMoveCol >= 0) EndRowPanelColumnMove(false);
  TCustomGridEx::AbortGridState();
  FPrivate->FDSMouseCapture = false;
  EndMouseTracking();
  switch (state) {
    case dgsNormal:
      break;
    case dgsColSizing: {
      TGridDrawMetricsEx info;
      FillDrawInfo(info);
      DrawSizingLine(info);
      break;
    }
    case dgsGroupPanelTitleMoving:
      EndGroupPanelMoving(false);
      break;
    case dgsRowMoving:
      // The drop marker would otherwise stay on the screen.
      EndRowMoving(-1, -1, false);
      KillGridTimer();
      break;
    default:
      KillGridTimer();
      break;
  }
  FPrivate->FDBGridExState = dgsNormal;
}

void TCustomDBGridEx::EnterEditorMode() {
  if (FPrivate->FFilterRow->EditMode()) ResetSTFilterEditing();
  if (RowPanelActive()) ScrollRowPanelColumnIntoView(FPrivate->FInRowPanelCol);
  TCustomGridEx::EnterEditorMode();
}

void TCustomDBGridEx::LeaveEditorMode() {
  const TLifeMark alive = LifeMark();
  TCustomGridEx::LeaveEditorMode();
  if (!*alive) return;
  if (RowPanelActive() && Row() < RowCount() && Col() < ColCount()) RepaintCell(Col(), Row());
  FPrivate->FInplaceColInRowPanel = -1;
  FPrivate->FInplaceRow = -1;
}

void TCustomDBGridEx::RestoreEditorMode() {
  if (FOptions.Contains(dgAlwaysShowEditor) && !FPrivate->FFilterRow->EditMode())
    EnterEditorMode();
  else
    LeaveEditorMode();
}

void TCustomDBGridEx::FlatUpdated() {
  FPrivate->FInterlinear = Flat() ? 2 : 4;
  FPrivate->FBorderWidth = Flat() && BorderStyle() == bsSingle ? 1 : 0;
  // The border comes or goes with a new window.
  if (HandleAllocated()) RecreateWnd();
  LayoutChanged();
}

}  // namespace grid
