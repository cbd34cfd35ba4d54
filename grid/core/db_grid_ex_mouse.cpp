// The data grid's mouse: presses on titles (title clicks, sorting, column
// moving after a short drag), on the indicator and data cells (the current
// record, selections of records, rectangles and columns), on sizing lines
// (frozen title columns, live sizing); the click events; hot tracking; and
// the column moves and width changes the base grid reports.
#include <algorithm>
#include <cstdint>

#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/column_title_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/filters/st_db_grid_ex_filter.h"
#include "grid/core/grouping/db_grid_ex_data_groups_ex.h"
#include "grid/core/panels/row_detail_panel_ex.h"
#include "grid/core/selection/bookmark_list_ex.h"
#include "grid/core/selection/db_grid_ex_selection.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/custom_db_grid_ex_private.h"
#include "grid/core/db_grid_ex_module.h"
#include "grid/core/scrolling/db_grid_ex_scroll_bar.h"
#include "grid/core/grid_core_internal.h"
#include "grid/core/grid_data_link_ex.h"
#include "grid/editor_support/edit_buttons.h"
#include "grid/foundation/inplace_edit.h"
#include "platform/classes/scoped_change.h"
#include "platform/data/dataset.h"
#include "platform/runtime/ticks.h"

namespace grid {

using namespace ui;

namespace {

// A press moved further than this on either axis is a drag, not a click.
constexpr int kDragThreshold = 3;
constexpr TColor kSizingPenColor = 0xC0C0C0;
constexpr int kColumnSelectZone = 7;

bool MovedBeyondThreshold(TPoint From, TPoint To) {
  return std::abs(To.X - From.X) > kDragThreshold || std::abs(To.Y - From.Y) > kDragThreshold;
}

}  // namespace

// The layer reports a double click before the press; the press decides
// whether it counts (not on a sizing edge that fits the column).
void TCustomDBGridEx::DblClick() {}

bool TCustomDBGridEx::InColumnSelectZone(int X, int Y) {
  if (!FOptions.Contains(dgTitles) || FOptions.Contains(dgRowSelect) || !CanSelectType(gstColumns))
    return false;
  const TGridCoord cell = MouseCoord(X, Y);
  if (cell.X < FIndicatorOffset || cell.Y != 0 || cell.X >= ColCount()) return false;
  const int dataCol = GridColToDataCol(cell.X);
  if (dataCol < 0 || dataCol >= FColumns->Count()) return false;
  const TRect r = CellBounds(cell.X, cell.Y);
  return Y >= r.Bottom - kColumnSelectZone;
}

// --- press -------------------------------------------------------------------------------

// The press's steps run handlers (the focus moving in, the filter applied,
// a value stepped, a column left and entered) that may free the grid, clear
// its columns or close its dataset: each step looks again at what it uses.
void TCustomDBGridEx::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  const TLifeMark alive = LifeMark();
  BeginPress(Button, Shift, X, Y);
  // A grid that never takes the focus (a drop-down list) still answers its
  // titles, sizing lines and tree buttons.
  if (CanFocus() && !TakeFocus()) {
    if (*alive) SetMouseCapture(false);
    return;
  }
  TPress press = HitTestPress(Button, Shift, X, Y);
  if (RowPanelTitleOrGroupRowPress(press) || !*alive) return;
  if (GroupPanelPress(press)) return;
  if (press.DataRow && press.Cell.X >= 0 && FilterEditorActive()) {
    FPrivate->FFilterRow->SetEditing(false);
    if (!*alive) return;
    press = HitTestPress(Button, Shift, X, Y);
  }
  DetectPressSizing(press);
  if (DoubleClickPress(press)) return;
  if (SizingLinePress(press)) return;
  if (press.Cell.Y >= 0 && press.Cell.Y < press.Top) {
    TitleRowPress(press);
    return;
  }
  if (!press.DataRow || press.Cell.X < 0) {
    TControl::MouseDown(Button, Shift, X, Y);
    return;
  }
  // Records are dragged with the left button; the right one keeps its menus.
  if (!FDataLink->Active() || (Button == mbLeft && CheckStartRowMoving(X, Y, false)) ||
      TreeElementMouseDown(X, Y, false)) {
    if (*alive) TControl::MouseDown(Button, Shift, X, Y);
    return;
  }
  if (!*alive) return;
  if (RowPanelActive())
    RowPanelDataMouseDown(press.Cell, X, Y);
  else
    DataCellPress(press);
  if (*alive) TControl::MouseDown(Button, Shift, X, Y);
}

// --- press: the steps

void TCustomDBGridEx::BeginPress(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft) {
    SetMouseCapture(true);
    if (Designing()) FPrivate->FDSMouseCapture = true;
  }
  FPrivate->FGrouping->SetGroupDataMovingIndex(-1);
  FPrivate->FStartShiftState = Shift;
  FPrivate->FPressedCell = {-1, -1};
  FPrivate->FPressedDataCol = -1;
  FPrivate->FDownMousePos = {X, Y};
  FPrivate->FMoveMousePos = {X, Y};
  FPrivate->FDownMouseMessageTime = static_cast<std::uint32_t>(rtl::GetTickCount());
}

TCustomDBGridEx::TPress TCustomDBGridEx::HitTestPress(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TPress p;
  p.Button = Button;
  p.Shift = Shift;
  p.X = X;
  p.Y = Y;
  p.Cell = MouseCoord(X, Y);
  p.Top = TopDataOffset();
  p.DataCol = GridColToDataCol(p.Cell.X);
  p.Column = p.DataCol >= 0 && p.DataCol < FColumns->Count() && p.Cell.X < ColCount()
                 ? FColumns->ColumnAt(p.DataCol)
                 : nullptr;
  p.ColumnId = p.Column ? p.Column->ID() : -1;
  p.DataRow = p.Cell.Y >= p.Top && p.Cell.Y < RowCount();
  return p;
}

bool TCustomDBGridEx::RowPanelTitleOrGroupRowPress(const TPress& P) {
  if (RowPanelActive() && P.Cell.Y >= 0 && P.Cell.Y < TitleRowCount() && P.Cell.X >= FIndicatorOffset &&
      !P.Shift.Contains(ssDouble) && RowPanelTitleMouseDown(P.Button, P.Shift, P.X, P.Y))
    return true;
  return P.DataRow && P.Cell.X >= 0 && DataGroupingWorks() && GroupRowMouseDown(P.X, P.Y);
}

bool TCustomDBGridEx::GroupPanelPress(const TPress& P) {
  if (P.Y < 0 || P.Y >= OutBoundaryData()->TopIndent()) return false;
  // The list or the title press it starts may run handlers that free the grid.
  const TLifeMark alive = LifeMark();
  GroupPanelMouseDown(P.Button, P.Shift, P.X, P.Y);
  if (*alive) TControl::MouseDown(P.Button, P.Shift, P.X, P.Y);
  return true;
}

void TCustomDBGridEx::DetectPressSizing(TPress& P) {
  TGridDrawMetricsEx info;
  FillDrawInfo(info);
  P.FrozenSizing = DetectFrozenColSizing(P.X, P.Y, P.SizingIndex, P.SizingPos, P.SizingOfs);
  if (!P.FrozenSizing) DetectSizingState(P.X, P.Y, info, P.Sizing, P.SizingIndex, P.SizingPos, P.SizingOfs);
}

bool TCustomDBGridEx::DoubleClickPress(const TPress& P) {
  if (P.Button != mbLeft || !P.Shift.Contains(ssDouble)) return false;
  const TLifeMark alive = LifeMark();
  if (RowPanelActive() && P.Sizing == gsColSizing && P.Cell.Y >= 0 && P.Cell.Y < TitleRowCount()) {
    WidenRowPanelColumnToNeighbour(P.SizingIndex);
  } else if ((P.FrozenSizing || P.Sizing == gsColSizing) &&
             FOptionsEx.Contains(dghDblClickOptimizeColWidth)) {
    // Fitting the column is the double click's whole meaning: no OnDblClick.
    const int sized = GridColToDataCol(P.SizingIndex);
    if (sized >= 0 && sized < FColumns->Count()) OptimizeColumnWidths(FColumns->ColumnAt(sized));
  } else {
    if (P.DataRow && FDataLink->Active() && core_detail::IsCheckOrImageColumn(P.Column) &&
        P.Column->DblClickNextVal() && P.Column->CanStepCellValue() && P.Column->CanModify(true))
      P.Column->StepCellValue(P.Shift.Contains(ssShift) ? -1 : 1);
    if (*alive) TControl::DblClick();
  }
  if (*alive) TControl::MouseDown(P.Button, P.Shift, P.X, P.Y);
  return true;
}

bool TCustomDBGridEx::SizingLinePress(const TPress& P) {
  if (!P.FrozenSizing && P.Sizing == gsNormal) return false;
  const TLifeMark alive = LifeMark();
  FDataLink->UpdateRecord();
  if (!*alive) return true;
  if (P.FrozenSizing && P.Button == mbLeft) {
    FPrivate->FDBGridExState = dgsColSizing;
    FSizingIndex = P.SizingIndex;
    FSizingPos = P.SizingPos;
    FSizingOfs = P.SizingOfs;
    if (!FOptionsEx.Contains(dghTraceColSizing)) DrawFrozenSizingLine(ClientWidth(), ClientHeight());
    TControl::MouseDown(P.Button, P.Shift, P.X, P.Y);
    return true;
  }
  // Live sizing is the grid's own: the base grid would draw its sizing line.
  if (P.Sizing == gsColSizing && FOptionsEx.Contains(dghTraceColSizing) && P.Button == mbLeft &&
      !RowPanelActive()) {
    FGridState = gsColSizing;
    FSizingIndex = P.SizingIndex;
    FSizingPos = P.SizingPos;
    FSizingOfs = P.SizingOfs;
    TControl::MouseDown(P.Button, P.Shift, P.X, P.Y);
    return true;
  }
  TCustomGridEx::MouseDown(P.Button, P.Shift, P.X, P.Y);
  return true;
}

void TCustomDBGridEx::TitleRowPress(const TPress& P) {
  const TLifeMark alive = LifeMark();
  if (ColumnSelectPress(P) || DataTitlePress(P) || !*alive) return;
  if (P.Cell.X == 0 && P.Cell.Y == 0 && FIndicatorOffset > 0) {
    const TRect r = CellBounds(0, 0);
    IndicatorTitlePressed(P.Cell, P.Button, P.Shift, P.X - r.Left, P.Y - r.Top);
    if (!*alive) return;
    RefreshEditorPlacement();
  }
  // The base grid starts moving and sizing columns from here.
  FDataLink->UpdateRecord();
  if (!*alive) return;
  Canvas()->Pen()->SetColor(kSizingPenColor);
  TCustomGridEx::MouseDown(FPrivate->FSwapButtons ? mbLeft : P.Button, P.Shift, P.X, P.Y);
}

// The press keeps the promise of the cursor shown there, no more: the
// lowest pixels of an in-title filter button stay the button's.
bool TCustomDBGridEx::ColumnSelectPress(const TPress& P) {
  TCursor selectCursor = crDefault;
  if (!P.Column || !SelectCursorAt(TPoint{P.X, P.Y}, selectCursor) || selectCursor != crDownCurEh)
    return false;
  RepaintColumn(P.Cell.X);
  FPrivate->FDBGridExState = dgsColSelecting;
  SetGridTimer(60);
  if (P.Shift.Contains(ssShift)) {
    FPrivate->FSelection->Columns()->SelectShift(P.Column);
  } else if (P.Shift.Contains(ssCtrl)) {
    // The selection's handler may free the grid.
    const TLifeMark alive = LifeMark();
    FPrivate->FSelection->Columns()->InvertSelect(P.Column);
    if (*alive) RepaintColumn(P.Cell.X);
  } else {
    Invalidate();
    FPrivate->FSelection->Columns()->Select(P.Column, false);
  }
  return true;
}

bool TCustomDBGridEx::DataTitlePress(const TPress& P) {
  if (P.Cell.Y != 0 || !P.Column || !PressOnTitleLeaf(P) || Designing()) return false;
  if (TitleFilterButtonMouseDown(P.Cell, P.Column, P.X, P.Y)) return true;
  TMouseButton button = P.Button;
  if (FOptionsEx.Contains(dghColumnMove) && P.Button == mbRight) {
    FPrivate->FSwapButtons = true;
    button = mbLeft;
  }
  if (button != mbLeft || !P.Column->Title()->TitleButton()) return false;
  // The check handler may free the grid.
  const ui::TLifeMark alive = LifeMark();
  if (!CheckTitleButton(P.DataCol, P.Column)) return false;
  if (!*alive) return true;
  if (!MouseCapture()) return false;
  FPrivate->FTracking = true;
  FPrivate->FPressedCol = P.Cell.X;
  FPrivate->FPressedDataCol = P.DataCol;
  TrackTitlePress(P.X, P.Y);
  return true;
}

// On a multi-title, a press on the shared header above the leaf is no title press.
bool TCustomDBGridEx::PressOnTitleLeaf(const TPress& P) {
  if (P.Cell.Y != 0 || !IsUseMultiTitle() || P.DataCol < 0 ||
      P.DataCol >= static_cast<int>(FPrivate->FLeafFieldArr.size()) ||
      !FPrivate->FLeafFieldArr[static_cast<std::size_t>(P.DataCol)].FLeaf)
    return true;
  return P.Y >= CellBounds(P.Cell.X, P.Cell.Y).Bottom -
                    FPrivate->FLeafFieldArr[static_cast<std::size_t>(P.DataCol)].FLeaf->Height;
}

void TCustomDBGridEx::DataCellPress(TPress& P) {
  P.RowTarget = FOptions.Contains(dgRowSelect) || P.Cell.X < FIndicatorOffset;
  const TLifeMark alive = LifeMark();
  // Posting the cell and leaving the editor run handlers too.
  TGridUpdateLock lock(this);
  FDataLink->UpdateRecord();
  if (!PressStillHolds(this, P, alive)) return;
  LeaveEditorMode();
  if (!PressStillHolds(this, P, alive)) return;
  P.OldCol = Col();
  P.OldRow = Row();
  P.OldDataCol = SelectedIndex();
  P.OldBookmark = FDataLink->DataSet()->GetBookmark();
  // The detail panel's handlers, or the move itself, may have rebuilt the columns.
  if (PressMovesToRecord(P) || !PressStillHolds(this, P, alive)) return;
  if (P.Cell.X >= FIndicatorOffset && P.Column) SelectDataColumn(P.DataCol, 0, false);
  if (PressStillHolds(this, P, alive) && MouseCapture()) PressSelectsAndEdits(P);
}

bool TCustomDBGridEx::PressStillHolds(TCustomDBGridEx* Grid, TPress& P, const TLifeMark& Alive) {
  // Static, so that a grid a handler freed is never the object of a call.
  if (!*Alive || !Grid->FDataLink->Active()) return false;
  // A column that went with a handler is pressed no more.
  if (P.ColumnId >= 0) P.Column = static_cast<TColumnEx*>(Grid->FColumns->FindItemID(P.ColumnId));
  return true;
}

// True when the row detail sign took the press.
bool TCustomDBGridEx::PressMovesToRecord(const TPress& P) {
  // The sign's check handler and the dataset's scroll handlers may free
  // the grid: the press ends there.
  const TLifeMark alive = LifeMark();
  // A press on the detail sign opens the panel under a row that stays where it is.
  const bool onDetailSign = FPrivate->FRowDetailPanel->Active() && RowDetailSignMouseDown(P.X, P.Y);
  if (!*alive) return true;
  // Moving closes an open panel; the sign of another record opens its own.
  const bool openDetail = P.Cell.Y != Row() || !FPrivate->FRowDetailPanel->Visible();
  {
    ui::TScopedValue<bool> lockedShow(FPrivate->FLockAutoShowCurCell,
                                      onDetailSign || FPrivate->FLockAutoShowCurCell, alive);
    if (!(P.Shift.Contains(ssShift) && FOptions.Contains(dgMultiSelect) && P.RowTarget))
      MoveBy(P.Cell.Y - Row());
  }
  if (!*alive) return true;
  if (onDetailSign) FPrivate->FRowDetailPanel->SetVisible(openDetail);
  return onDetailSign;
}

void TCustomDBGridEx::PressSelectsAndEdits(TPress& P) {
  db::TDataSet* ds = FDataLink->DataSet();
  const bool cellSelected = FPrivate->FSelection->SelectionType() != gstNon && P.Column &&
                            FPrivate->FSelection->DataCellSelected(P.DataCol, ds->GetBookmark());
  // The window procedure turns automatic dragging off for the press;
  // the flag it leaves says the grid drags automatically.
  if (FPrivate->FAutoDrag && P.Button == mbLeft && !P.Shift.Contains(ssShift) && cellSelected) {
    FPrivate->FSelectedCellPressed = true;
    return;
  }
  // The selection's handlers may free the grid or take its columns.
  const TLifeMark alive = LifeMark();
  PressStartsDataTracking(P, cellSelected);
  if (!PressStillHolds(this, P, alive)) return;
  PressSelectsRecords(P);
  if (!PressStillHolds(this, P, alive)) return;
  if (P.Button == mbLeft)
    PressOpensEditor(P);
  else
    RefreshEditorPlacement();
}

void TCustomDBGridEx::PressStartsDataTracking(const TPress& P, bool CellSelected) {
  if (P.Cell.X < FIndicatorOffset || (FOptions.Contains(dgMultiSelect) && FOptions.Contains(dgRowSelect)))
    return;
  db::TDataSet* ds = FDataLink->DataSet();
  const bool ctrl = P.Shift.Contains(ssCtrl), shift = P.Shift.Contains(ssShift);
  FPrivate->FTracking = true;
  FPrivate->FDataTracking = true;
  // A right press keeps the selection it lands in: its menu is for that selection.
  if (!ctrl && !shift && FOptionsEx.Contains(dghClearSelection) && (P.Button != mbRight || !CellSelected)) {
    // The selection's handler may free the grid or close the dataset.
    const TLifeMark alive = LifeMark();
    ClearSelection();
    if (!*alive || !FDataLink->Active()) return;
  }
  if (!CanSelectType(gstRectangle) || P.Button != mbLeft || ds->IsEmpty()) return;
  // Each step tells the selection's handler, which may free the grid, take
  // its columns or close the dataset (or point the source at another one).
  const TLifeMark alive = LifeMark();
  if (shift) {
    if (FPrivate->FSelection->SelectionType() != gstRectangle)
      FPrivate->FSelection->Rect()->Select(P.OldDataCol, P.OldBookmark, false);
    if (!*alive || !StillTracking(ds)) return;
    FPrivate->FSelection->Rect()->Select(P.DataCol, ds->GetBookmark(), true);
  } else {
    FPrivate->FSelection->Rect()->Select(P.DataCol, ds->GetBookmark(), false);
  }
  if (!*alive) return;
  FPrivate->FDBGridExState = dgsRectSelecting;
}

void TCustomDBGridEx::PressSelectsRecords(const TPress& P) {
  if (!CanSelectType(gstRecordBookmarks) || !(P.RowTarget || !CanSelectType(gstRectangle))) return;
  const bool ctrl = P.Shift.Contains(ssCtrl), shift = P.Shift.Contains(ssShift);
  FPrivate->FAntiSelection = ctrl || !FOptionsEx.Contains(dghClearSelection);
  // The selection's handler may free the grid or close the dataset.
  const TLifeMark alive = LifeMark();
  if (shift && P.Cell.Y != P.OldRow) {
    MoveRecordSelecting(true, P.Cell.Y - Row(), true, false);
  } else if ((ctrl || !FOptionsEx.Contains(dghClearSelection)) && P.Button == mbLeft) {
    FPrivate->FBookmarks->SetCurrentRowSelected(!FPrivate->FBookmarks->CurrentRowSelected());
  } else if (P.Button == mbLeft) {
    ClearSelectionIfAsked();
    if (*alive && FDataLink->Active()) FPrivate->FBookmarks->SetCurrentRowSelected(true);
  }
  if (!*alive || !FDataLink->Active()) return;
  if (P.RowTarget || !CanSelectType(gstRectangle)) {
    FPrivate->FIndicatorPressed = true;
    FPrivate->FTracking = true;
    FPrivate->FSelecting = true;
    FPrivate->FSelectionAnchor = FDataLink->DataSet()->GetBookmark();
    FPrivate->FSelectionAnchorSelected = !FPrivate->FBookmarks->CurrentRowSelected();
    FPrivate->FDBGridExState = dgsRowSelecting;
  }
}

// A press on the cell's buttons lands in the opened editor's button, so one
// press both opens the editor and presses its button.
void TCustomDBGridEx::PressOpensEditor(const TPress& P) {
  const bool inIndicator = P.Cell.X < FIndicatorOffset;
  const TRect cellRect = CellBounds(P.Cell.X, P.Cell.Y);
  const int buttonsWidth = P.Column ? CellEditButtonsWidth(P.Column) : 0;
  const bool onButtons =
      P.Column && buttonsWidth > 0 &&
      (RightToLeft() ? P.X < cellRect.Left + buttonsWidth : P.X >= cellRect.Right - buttonsWidth);
  const TLifeMark alive = LifeMark();
  const int columnId = P.ColumnId;
  if (AlwaysShowsEditor() || FOptions.Contains(dgAlwaysShowEditor) || onButtons ||
      (P.Cell.X == P.OldCol && P.Cell.Y == P.OldRow)) {
    if (!inIndicator) EnterEditorMode();
    if (!*alive) return;
  }
  TInplaceEdit* editor = InplaceEditor();
  if (onButtons && editor && editor->Visible()) {
    EndMouseTracking();
    const TPoint at{P.X - editor->Left(), P.Y - editor->Top()};
    // The button's handler may free the grid or take its columns.
    editor->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(at.X, at.Y));
    if (!*alive) return;
  }
  // The release on the same cell steps the value.
  if (columnId >= 0 &&
      core_detail::IsCheckOrImageColumn(static_cast<TColumnEx*>(FColumns->FindItemID(columnId))))
    FPrivate->FPressedCell = P.Cell;
}

// --- presses the cell press hands on -------------------------------------------------------

bool TCustomDBGridEx::TitleFilterButtonMouseDown(TGridCoord Cell, TColumnEx* Column, int X, int Y) {
  TRect button;
  if (TitleFilterButtonHitTest(Cell, {X, Y}, button, CellBounds(Cell.X, Cell.Y)) == 0) return false;
  // While the list is open a press on this button must not close it as a
  // press elsewhere would; the press itself decides.
  FPrivate->FFilterRow->SetTitleListButton(button);
  const ui::TLifeMark alive = LifeMark();
  if (FPrivate->FFilterRow->TitleListVisible())
    CloseTitleFilterListbox(false);
  else
    ShowTitleFilterListbox(Column);
  if (*alive) InvalidateTitle();
  return true;
}

int TCustomDBGridEx::RowPanelColumnAt(int X, int Y, bool Title) {
  const TGridCoord cell = MouseCoord(X, Y);
  if (cell.X < FIndicatorOffset || cell.Y < 0 || cell.X >= ColCount() || cell.Y >= RowCount()) return -1;
  const TRect r = RowPanelMasterCellRect(cell.Y);
  TColumnEx* column = GetColumnInRowPanelAtPos(TPoint{X - r.Left, Y - r.Top}, Title);
  return column && column->Visible() ? column->Index() : -1;
}

bool TCustomDBGridEx::RowPanelTitleMouseDown(TMouseButton Button, TShiftState, int X, int Y) {
  // Sizing edges are the common sizing detection's.
  TGridDrawMetricsEx info;
  FillDrawInfo(info);
  TGridState sizing = gsNormal;
  int index = -1, pos = 0, ofs = 0;
  DetectSizingState(X, Y, info, sizing, index, pos, ofs);
  if (sizing != gsNormal) return false;
  if (FOptionsEx.Contains(dghColumnMove) && Button == mbRight) {
    FPrivate->FSwapButtons = true;
    return true;
  }
  if (Button != mbLeft) return true;
  const int dataCol = RowPanelColumnAt(X, Y, true);
  if (dataCol < 0) return true;
  TColumnEx* column = FColumns->ColumnAt(dataCol);
  const TGridCoord cell = MouseCoord(X, Y);
  FPrivate->FPressedDataCol = dataCol;
  if (TitleFilterButtonMouseDown(cell, column, X, Y)) return true;
  if (!Designing() && column->Title()->TitleButton() && CheckTitleButton(dataCol, column) && MouseCapture()) {
    FPrivate->FTracking = true;
    FPrivate->FPressedCol = cell.X;
    TrackTitlePress(X, Y);
  }
  return true;
}

void TCustomDBGridEx::RowPanelDataMouseDown(TGridCoord Cell, int X, int Y) {
  TGridUpdateLock lock(this);
  FDataLink->UpdateRecord();
  LeaveEditorMode();
  // The sign's check, the panel's hide and the dataset's scroll handlers may
  // free the grid.
  const TLifeMark alive = LifeMark();
  // The detail sign opens the pressed record's panel or closes the open one.
  const bool onDetailSign = FPrivate->FRowDetailPanel->Active() && RowDetailSignMouseDown(X, Y);
  if (!*alive) return;
  if (onDetailSign) {
    const bool open = Cell.Y != Row() || !FPrivate->FRowDetailPanel->Visible();
    MoveBy(Cell.Y - Row());
    if (*alive) FPrivate->FRowDetailPanel->SetVisible(open);
    return;
  }
  MoveBy(Cell.Y - Row());
  if (!*alive) return;
  const int dataCol = RowPanelColumnAt(X, Y, false);
  if (dataCol >= 0) {
    SelectDataColumn(dataCol, 0, false);
    // The release on the same panel cell toggles a check box.
    if (core_detail::IsCheckOrImageColumn(FColumns->ColumnAt(dataCol))) {
      FPrivate->FPressedCell = Cell;
      FPrivate->FPressedDataCol = dataCol;
    }
  }
}

void TCustomDBGridEx::WidenRowPanelColumnToNeighbour(int DataCol) {
  if (DataCol < 0 || DataCol >= FColumns->Count()) return;
  TColumnEx* column = FColumns->ColumnAt(DataCol);
  const auto& p = column->RowPlacement();
  // Stored line positions and counts reach the end of an int: the lines a
  // cell covers and its edges are counted wider.
  const std::int64_t right =
      std::int64_t{p.Left} + p.Width + (FOptions.Contains(dgColLines) ? GridLineWidth() : 0);
  const std::int64_t first = column->InRowLinePos(), last = first + column->InRowLineHeight();
  std::int64_t target = -1;
  for (int i = 0; i < FColumns->Count(); ++i) {
    TColumnEx* other = FColumns->ColumnAt(i);
    if (other == column || !other->Visible()) continue;
    const std::int64_t oFirst = other->InRowLinePos(), oLast = oFirst + other->InRowLineHeight();
    const int left = other->RowPlacement().Left;
    if (left >= right && oFirst < last && first < oLast && (target < 0 || left < target)) target = left;
  }
  if (target < 0) target = std::int64_t{FPrivate->FGridMasterCellWidth} + 1;
  if (target > right) {
    column->SetWidth(
        static_cast<int>(std::min<std::int64_t>(column->Width() + target - right, kMaxColExtent)));
    NotifyDesignerModified();
  }
}

// --- move ---------------------------------------------------------------------------------

void TCustomDBGridEx::MouseMove(TShiftState Shift, int X, int Y) {
  TMove move(Shift, X, Y, FPrivate->FMoveMousePos);
  FPrivate->FMoveMousePos = {X, Y};
  // The steps run handlers (a drag starting, the selection, the record
  // followed, a column's width) that may free the grid.
  const TLifeMark alive = LifeMark();
  if (MoveStartsSelectedCellDrag()) return;
  if (MoveTracksRowPanelColumn(move)) {
    if (*alive) TControl::MouseMove(Shift, X, Y);
    return;
  }
  if (!*alive) return;
  MoveTurnsTitlePressIntoColumnMove(move);
  if (!*alive) return;
  MoveTracksGroupPanel(move);
  if (!*alive) return;
  if (FPrivate->FDBGridExState == dgsRowMoving) MoveFindsRowMoveTarget(move);
  if (!*alive) return;
  move.Data = DataRect();
  FillDrawInfo(move.Info);
  move.LogicalX = LogicalX(X, move.Info.ColAxis);
  MoveExtendsSelection(move);
  if (!*alive) return;
  const bool liveSizing =
      FOptionsEx.Contains(dghTraceColSizing) && GridState() == gsColSizing && !RowPanelActive();
  if (FPrivate->FDBGridExState == dgsColSizing || liveSizing) MoveSizesColumn(move, liveSizing);
  if (!*alive) return;
  if (liveSizing) {
    TControl::MouseMove(Shift, X, Y);
    return;
  }
  TCustomGridEx::MouseMove(Shift, X, Y);
}

// --- move: the steps

// The window procedure left automatic dragging to the first move after a
// press on a selected cell.
bool TCustomDBGridEx::MoveStartsSelectedCellDrag() {
  if (!FPrivate->FSelectedCellPressed) return false;
  FPrivate->FSelectedCellPressed = false;
  BeginDrag(true);
  return true;
}

// True when a row panel's column is being moved, or starts moving now.
bool TCustomDBGridEx::MoveTracksRowPanelColumn(const TMove& M) {
  if (!RowPanelActive()) return false;
  if (FPrivate->FRowPanelMoveCol >= 0 && GridState() == gsColMoving) {
    TrackRowPanelColumnMove(M.Shift, M.X, M.Y);
    return true;
  }
  const bool titlePress =
      MouseCoord(FPrivate->FDownMousePos.X, FPrivate->FDownMousePos.Y).Y < TitleRowCount();
  if (FPrivate->FPressedDataCol >= 0 && titlePress && MouseCapture() && GridState() == gsNormal &&
      FPrivate->FDBGridExState != dgsTitleDown && FPrivate->FDBGridExState != dgsTitleFilterButtonDown &&
      FOptionsEx.Contains(dghColumnMove) && MovedBeyondThreshold(FPrivate->FDownMousePos, {M.X, M.Y})) {
    StartRowPanelColumnDrag(FPrivate->FPressedDataCol, M.X, M.Y);
    return true;
  }
  return false;
}

// A title press dragged beyond a click is handed to the base grid as the
// press that starts its column move.
void TCustomDBGridEx::MoveTurnsTitlePressIntoColumnMove(const TMove& M) {
  if (!FPrivate->FTracking || FPrivate->FPressedCol < 0) return;
  TrackTitlePress(M.X, M.Y);
  if (FPrivate->FDBGridExState == dgsTitleDown || FPrivate->FDBGridExState == dgsTitleFilterButtonDown ||
      !MovedBeyondThreshold(FPrivate->FDownMousePos, {M.X, M.Y}) || !FOptionsEx.Contains(dghColumnMove))
    return;
  TrackTitlePress(-1, -1);
  FPrivate->FTracking = false;
  FPrivate->FPressedCol = -1;
  FPrivate->FPressedDataCol = -1;
  SetMouseCapture(true);
  Canvas()->Pen()->SetColor(kSizingPenColor);
  TCustomGridEx::MouseDown(mbLeft, FPrivate->FStartShiftState, FPrivate->FDownMousePos.X,
                           FPrivate->FDownMousePos.Y);
}

void TCustomDBGridEx::MoveTracksGroupPanel(const TMove& M) {
  if (FPrivate->FDBGridExState == dgsGroupPanelTitleDown) {
    TrackTitlePress(M.X, M.Y);
    if (MovedBeyondThreshold(FPrivate->FDownMousePos, {M.X, M.Y})) {
      const int level = FPrivate->FGrouping->PressedDataGroupLevelIdx();
      FPrivate->FTracking = false;
      FPrivate->FPressed = false;
      FPrivate->FGrouping->SetPressedDataGroupLevelIdx(-1);
      FPrivate->FDBGridExState = dgsNormal;
      OutBoundaryData()->InvalidateOutBoundary(cbtTopEx);
      StartGroupPanelMoving(level, M.X);
    }
  } else if (FPrivate->FDBGridExState == dgsGroupPanelTitleMoving) {
    FPrivate->FGrouping->TrackGroupPanelMoving(M.X, M.Y);
  } else if (GridState() == gsColMoving && !RowPanelActive() && DataGrouping() &&
             DataGrouping()->GroupPanelVisible() && M.Y >= 0 && M.Y < OutBoundaryData()->TopIndent()) {
    // A column dragged up over the grouping panel becomes a drag onto it.
    const int dataCol = GridColToDataCol(MoveIndex());
    TCustomGridEx::AbortGridState();
    SetToMoveColumnIndex(dataCol);
    StartGroupPanelMoving(FPrivate->FGrouping->GroupDataMovingIndex(), M.X);
  }
}

void TCustomDBGridEx::MoveFindsRowMoveTarget(const TMove& M) {
  TGridDrawMetricsEx rows;
  FillDrawInfo(rows);
  CalcRowMoveTarget(M.Y, AxisCellAt(rows.RowAxis, M.Y, false), {M.X, M.Y});
}

void TCustomDBGridEx::MoveExtendsSelection(const TMove& M) {
  if (FPrivate->FIndicatorPressed || FPrivate->FDataTracking ||
      FPrivate->FDBGridExState == dgsRectSelecting) {
    db::TDataSet* ds = FDataLink->Active() ? FDataLink->DataSet() : nullptr;
    if (ds) {
      // Selection, scroll and column handlers may have swapped or closed
      // the dataset, or freed the grid.
      const TLifeMark alive = LifeMark();
      MoveFollowsRecord(M, ds);
      if (*alive && StillTracking(ds)) MoveFollowsColumn(M, ds);
      if (!*alive) return;
    }
    FPrivate->FDownMousePos = {M.X, M.Y};
    FPrivate->FMouseShift = M.Shift;
    HandleTrackingTimer();
  } else if (FPrivate->FDBGridExState == dgsColSelecting) {
    MoveExtendsColumnSelection(M);
  }
}

// Whether a drag still selects in the dataset it started in: a handler may
// have closed it or pointed the source at another one, freeing it.
bool TCustomDBGridEx::StillTracking(db::TDataSet* DataSet) {
  return FDataLink->Active() && FDataLink->DataSet() == DataSet;
}

// Outside the data rows the tracking timer scrolls the records in instead.
void TCustomDBGridEx::MoveFollowsRecord(const TMove& M, db::TDataSet* DataSet) {
  if (TPoint{M.X, M.Y} == M.Previous || M.Y < M.Data.Top || M.Y >= M.Data.Bottom) return;
  const TGridCoord cell = MouseCoord(std::clamp(M.X, 0, std::max(0, ClientWidth() - 1)), M.Y);
  if (cell.Y < TopDataOffset() || cell.Y >= RowCount() || cell.Y == Row()) return;
  if (FPrivate->FDBGridExState == dgsRectSelecting) {
    const TLifeMark alive = LifeMark();
    MoveBy(cell.Y - Row());
    if (*alive && StillTracking(DataSet))
      FPrivate->FSelection->Rect()->Select(SelectedIndex(), DataSet->GetBookmark(), true);
  } else {
    MoveRecordSelecting(M.Shift.Contains(ssLeft), cell.Y - Row(), true, false);
  }
}

void TCustomDBGridEx::MoveFollowsColumn(const TMove& M, db::TDataSet* DataSet) {
  if (!FPrivate->FDataTracking || M.LogicalX < M.Data.Left || M.LogicalX >= M.Data.Right) return;
  const TGridCoord cell =
      MouseCoord(M.X, std::clamp(M.Y, M.Data.Top, std::max(M.Data.Top, M.Data.Bottom - 1)));
  const int target = GridColToDataCol(cell.X);
  if (cell.X < FIndicatorOffset || cell.X == Col() || target < 0 || target >= FColumns->Count()) return;
  // The column's exit and entry handlers may free the grid.
  const TLifeMark alive = LifeMark();
  SelectDataColumn(target, cell.X > Col() ? 1 : -1, false);
  if (*alive && FPrivate->FDBGridExState == dgsRectSelecting && StillTracking(DataSet))
    FPrivate->FSelection->Rect()->Select(SelectedIndex(), DataSet->GetBookmark(), true);
}

void TCustomDBGridEx::MoveExtendsColumnSelection(const TMove& M) {
  if (M.LogicalX < M.Data.Left || M.LogicalX >= M.Data.Right) {
    HandleTrackingTimer();
    return;
  }
  const TGridCoord cell = MouseCoord(M.X, 0);
  const int target = GridColToDataCol(cell.X);
  if (target >= 0 && target < FColumns->Count() &&
      FColumns->ColumnAt(target) != FPrivate->FSelection->Columns()->ShiftCol())
    FPrivate->FSelection->Columns()->SelectShift(FColumns->ColumnAt(target));
}

// Traced sizing gives the column its width as the mouse goes; otherwise
// only the line moves and the release gives the width.
void TCustomDBGridEx::MoveSizesColumn(const TMove& M, bool LiveSizing) {
  if (!LiveSizing && !FOptionsEx.Contains(dghTraceColSizing)) {
    DrawFrozenSizingLine(ClientWidth(), ClientHeight());
    FSizingPos = M.LogicalX + FSizingOfs;
    DrawFrozenSizingLine(ClientWidth(), ClientHeight());
    return;
  }
  FSizingPos = M.LogicalX + FSizingOfs;
  const int start = FSizingIndex < FixedCols() || FPrivate->FDBGridExState == dgsColSizing
                        ? SizedColumnUnscrolledLeft(M.Info)
                        : LineStartPixel(M.Info.ColAxis, FSizingIndex);
  const int rightCols = std::max(0, ColCount() - 1 - FSizingIndex);
  const TLifeMark alive = LifeMark();
  if (!FPrivate->FAutoFitColWidths || Designing() || FSizingPos < ClientWidth() - rightCols)
    SetColWidths(FSizingIndex, std::max(1, FSizingPos - start));
  if (*alive) NotifyDesignerModified();
}

// Frozen and fixed columns do not scroll: their left edge counts from the indent.
int TCustomDBGridEx::SizedColumnUnscrolledLeft(const TGridDrawMetricsEx& Info) {
  int left = Info.ColAxis.StartIndent;
  for (int i = 0; i < FSizingIndex; ++i) left += ColWidths(i) + Info.ColAxis.AxisLineWidth;
  return left;
}

// --- release ---------------------------------------------------------------------------

// Each step of the release may run handlers (widths, record moves, the
// selection, title and cell clicks, a stepped value) that free the grid.
void TCustomDBGridEx::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  const TLifeMark alive = LifeMark();
  FPrivate->FDSMouseCapture = false;
  TRelease release(Button, Shift, X, Y, MouseCoord(X, Y));
  if (ReleaseEndsRowPanelDrag(release)) {
    if (*alive) TControl::MouseUp(Button, Shift, X, Y);
    return;
  }
  if (!*alive) return;
  const bool wasSizing =
      FPrivate->FDBGridExState == dgsColSizing || GridState() == gsColSizing || GridState() == gsRowSizing;
  if (FPrivate->FDBGridExState == dgsColSizing && !FOptionsEx.Contains(dghTraceColSizing))
    ReleaseSizesFrozenColumn();
  if (!*alive) return;
  ReleaseEndsGridDrag(release);
  if (!*alive) return;
  if (FPrivate->FSelectedCellPressed) ReleaseSelectsPressedCell(release);
  if (!*alive) return;
  if (ReleaseEndsLiveSizing()) {
    TControl::MouseUp(Button, Shift, X, Y);
    return;
  }
  const TDBGridExState wasState = FPrivate->FDBGridExState;
  FPrivate->FDBGridExState = dgsNormal;
  FPrivate->FSelecting = false;
  ReleaseClicksTitleButton(release);
  if (!*alive) return;
  EndMouseTracking();
  if (wasState != dgsNormal) KillGridTimer();
  // A row sized in the indicator gives every row its height.
  if (GridState() == gsRowSizing) FPrivate->FDefaultRowChanged = true;
  TCustomGridEx::MouseUp(Button, Shift, X, Y);
  if (!*alive) return;
  // A column the base grid has just moved is hit at its new place.
  HitTestRelease(release);
  if (!wasSizing && !release.OnEditor) ReleaseClicksTitleOrCell(release);
  if (!*alive) return;
  FPrivate->FDefaultRowChanged = false;
  ReleaseStepsCellValue(release);
  if (!*alive) return;
  FPrivate->FPressedCell = {-1, -1};
}

// --- release: the steps

bool TCustomDBGridEx::ReleaseEndsRowPanelDrag(const TRelease& R) {
  if (EndRowPanelSizing()) return true;
  if (FPrivate->FRowPanelMoveCol < 0) return false;
  TrackRowPanelColumnMove(R.Shift, R.X, R.Y);
  EndRowPanelColumnMove(true);
  FPrivate->FPressedDataCol = -1;
  SetMouseCapture(false);
  return true;
}

// Untraced sizing only moved the line: the column takes its width now.
void TCustomDBGridEx::ReleaseSizesFrozenColumn() {
  DrawFrozenSizingLine(ClientWidth(), ClientHeight());
  TGridDrawMetricsEx info;
  FillDrawInfo(info);
  const int width = FSizingPos - SizedColumnUnscrolledLeft(info);
  if (width > 1) SetColWidths(FSizingIndex, width);
}

void TCustomDBGridEx::ReleaseEndsGridDrag(const TRelease& R) {
  if (FPrivate->FDBGridExState == dgsRowMoving)
    EndRowMoving(R.X, R.Y, true);
  else if (FPrivate->FDBGridExState == dgsGroupPanelTitleMoving)
    EndGroupPanelMoving(true);
  else if (FPrivate->FDBGridExState == dgsGroupPanelTitleDown)
    FPrivate->FGrouping->GroupPanelTitleMouseUp(R.X, R.Y);
}

// A press on a selected cell that never became a drag is a click on it.
void TCustomDBGridEx::ReleaseSelectsPressedCell(const TRelease& R) {
  FPrivate->FSelectedCellPressed = false;
  if (R.Shift.Contains(ssCtrl) && FOptions.Contains(dgRowSelect) && FDataLink->Active())
    FPrivate->FBookmarks->SetCurrentRowSelected(!FPrivate->FBookmarks->CurrentRowSelected());
  else
    ClearSelectionIfAsked();
}

// Live sizing is the grid's own, so the base grid never learns of it.
bool TCustomDBGridEx::ReleaseEndsLiveSizing() {
  if (!FOptionsEx.Contains(dghTraceColSizing) || GridState() != gsColSizing ||
      FPrivate->FDBGridExState != dgsNormal)
    return false;
  FGridState = gsNormal;
  return true;
}

void TCustomDBGridEx::ReleaseClicksTitleButton(const TRelease& R) {
  if (FPrivate->FTracking && FPrivate->FPressedCol >= 0) {
    if (const int dataCol = ReleasedTitleButton(R); dataCol >= 0) {
      EndMouseTracking();
      TColumnEx* column = FColumns->ColumnAt(dataCol);
      const int columnId = column->ID();
      const TLifeMark alive = LifeMark();
      TitleBtnClick(dataCol, column);
      if (!*alive) return;
      // The handler may have rebuilt the columns (reopening the dataset
      // does): the marker goes only to the column that was clicked.
      column = static_cast<TColumnEx*>(FColumns->FindItemID(columnId));
      const bool ctrl = R.Shift.Contains(ssCtrl);
      FPrivate->FSortMarking = ctrl;
      if (column && FOptionsEx.Contains(dghAutoSortMarking)) {
        column->Title()->SetNextSortMarkerValue(ctrl);
        if (!ctrl) SortMarkingChanged();
        if (!*alive) return;
      }
    }
  } else if (FPrivate->FSwapButtons) {
    FPrivate->FSwapButtons = false;
    SetMouseCapture(false);
  }
  FPrivate->FSwapButtons = false;
}

// The pressed title button's column when the release is still on it, else -1.
int TCustomDBGridEx::ReleasedTitleButton(const TRelease& R) {
  bool onTitle = R.X >= 0 && R.Y >= 0 && R.X < ClientWidth() && R.Y < ClientHeight() && R.Cell.Y == 0 &&
                 R.Cell.X == FPrivate->FPressedCol;
  const int dataCol = RowPanelActive() ? FPrivate->FPressedDataCol : GridColToDataCol(FPrivate->FPressedCol);
  if (onTitle && RowPanelActive()) onTitle = RowPanelColumnAt(R.X, R.Y, true) == FPrivate->FPressedDataCol;
  // The indicator title, held as a button, has no data column (-1) and no leaf.
  if (onTitle && IsUseMultiTitle() && dataCol >= 0 &&
      dataCol < static_cast<int>(FPrivate->FLeafFieldArr.size()) &&
      FPrivate->FLeafFieldArr[static_cast<std::size_t>(dataCol)].FLeaf)
    onTitle = R.Y >= CellBounds(R.Cell.X, R.Cell.Y).Bottom -
                         FPrivate->FLeafFieldArr[static_cast<std::size_t>(dataCol)].FLeaf->Height;
  return onTitle && dataCol >= 0 && dataCol < FColumns->Count() ? dataCol : -1;
}

void TCustomDBGridEx::HitTestRelease(TRelease& R) {
  const TInplaceEdit* editor = InplaceEditor();
  R.OnEditor = editor && editor->Visible() && PointWithinRect({R.X, R.Y}, editor->BoundsRect());
  R.Panel = RowPanelActive();
  R.DataCol = R.Panel ? RowPanelColumnAt(R.X, R.Y, R.Cell.Y < TopDataOffset()) : GridColToDataCol(R.Cell.X);
  R.Column =
      R.Cell.X >= FIndicatorOffset && R.DataCol >= 0 && R.DataCol < FColumns->Count() && R.Cell.X < ColCount()
          ? FColumns->ColumnAt(R.DataCol)
          : nullptr;
}

void TCustomDBGridEx::ReleaseClicksTitleOrCell(TRelease& R) {
  if (R.Button != mbLeft || !R.Column || R.Cell.Y < 0) return;
  const int columnId = R.Column->ID();
  db::TDataSet* ds = FDataLink->Active() ? FDataLink->DataSet() : nullptr;
  const db::TBookmark record = ds ? ds->GetBookmark() : db::TBookmark{};
  const TLifeMark alive = LifeMark();
  if (R.Cell.Y < TitleRowCount())
    TitleClick(R.Column);
  else if (R.Cell.Y >= TopDataOffset() && R.Cell.Y < RowCount() && !TreeElementMouseDown(R.X, R.Y, true) &&
           *alive)
    CellClick(R.Column);
  if (!*alive) return;
  // A click handler may rebuild the columns or move to another record
  // (reopening the dataset does both): a value then steps nowhere.
  R.Column = static_cast<TColumnEx*>(FColumns->FindItemID(columnId));
  if (!core_detail::SameCurrentRecord(FDataLink.get(), ds, record)) R.Column = nullptr;
}

// A release on the cell its press landed on steps a check or image value.
void TCustomDBGridEx::ReleaseStepsCellValue(const TRelease& R) {
  // A release on the detail sign belongs to the detail panel, not to the value.
  const int columnId = R.Column ? R.Column->ID() : -1;
  const TLifeMark alive = LifeMark();
  const bool onDetailSign = FPrivate->FRowDetailPanel->Active() && RowDetailSignMouseDown(R.X, R.Y);
  if (!*alive) return;
  // The sign's handler may have rebuilt the columns.
  TColumnEx* column = R.Column ? static_cast<TColumnEx*>(FColumns->FindItemID(columnId)) : nullptr;
  if (column && R.Cell == FPrivate->FPressedCell && (!R.Panel || R.DataCol == FPrivate->FPressedDataCol) &&
      !onDetailSign && core_detail::IsCheckOrImageColumn(column) && FDataLink->Active() &&
      !column->DblClickNextVal() && !R.Shift.Contains(ssDouble) && column->CanStepCellValue() &&
      column->CanModify(true))
    column->StepCellValue(R.Shift.Contains(ssShift) ? -1 : 1);
}

// --- what the base grid reports --------------------------------------------------------

void TCustomDBGridEx::ColumnShifted(int FromIndex, int ToIndex) {
  const int from = GridColToDataCol(FromIndex), to = GridColToDataCol(ToIndex);
  if (from < 0 || to < 0 || from >= FColumns->Count() || to >= FColumns->Count()) return;
  // The filter editor is placed once, after the move.
  {
    ui::TUpdateLock filterUpdate(FPrivate->FFilterRow->Settings());
    FColumns->ColumnAt(from)->SetIndex(to);
    if (!ui::Fire(this, OnColumnMoved, this, from, to)) return;
    FPrivate->FFilterRow->SetCol(SelectedIndex());
  }
  // Moved only: reloading would drop what the user is typing there.
  if (FPrivate->FFilterRow->EditMode()) FPrivate->FFilterRow->PlaceEditor(false);
}

void TCustomDBGridEx::ColumnWidthsUpdated() {
  if ((FDataLink->Active() || FColumns->State() == csCustomized) && TryLockLayout()) {
    const TGridLayoutLocked layout(this);
    {
      TCustomGridEx::ColumnWidthsUpdated();
      // In a row panel the grid's columns are the master cell and folded-away
      // ones; their widths say nothing about the panel columns' widths, and
      // the layout folds them again.
      const bool panel = RowPanelActive();
      for (int i = 0; !panel && i < FColumns->Count() && DataColToGridCol(i) < ColCount(); ++i) {
        TColumnEx* column = FColumns->ColumnAt(i);
        const int gridCol = DataColToGridCol(i);
        int width = StripExtraFirstColumnWidth(column, ColWidths(gridCol));
        if (column->MinWidth() > 0 && width < column->MinWidth()) width = column->MinWidth();
        if (column->MaxWidth() > 0 && width > column->MaxWidth()) width = column->MaxWidth();
        const int limited = AddExtraFirstColumnWidth(column, width);
        if (limited != ColWidths(gridCol)) SetColWidths(gridCol, limited);
      }
      const TColumnsExList visible = panel ? TColumnsExList{} : FPrivate->FVisibleColumns;
      for (std::size_t v = 0; v < visible.size(); ++v) {
        TColumnEx* column = visible[v];
        const int gridCol = DataColToGridCol(column->Index());
        if (gridCol >= ColCount()) continue;
        const int newWidth = StripExtraFirstColumnWidth(column, ColWidths(gridCol));
        const int oldWidth = column->Width();
        if (!FPrivate->FAutoFitColWidths || Designing()) {
          column->SetWidth(newWidth);
          continue;
        }
        if (newWidth == oldWidth) continue;
        // A column that was 0 wide, or right-hand columns that are, give no
        // proportion to scale by: only the width itself is taken.
        if (FOptionsEx.Contains(dghResizeWholeRightPart)) {
          if (column->AutoFitColWidth() && oldWidth != 0)
            column->SetInitWidth(column->InitWidth() * newWidth / oldWidth);
          else
            column->SetWidth(newWidth);
          long long sum = 0;
          for (std::size_t r = v + 1; r < visible.size(); ++r)
            if (visible[r]->AutoFitColWidth()) sum += visible[r]->Width();
          if (sum != 0)
            for (std::size_t r = v + 1; r < visible.size(); ++r)
              if (visible[r]->AutoFitColWidth())
                visible[r]->SetInitWidth(
                    std::max<long long>(1, visible[r]->InitWidth() * (sum + oldWidth - newWidth) / sum));
        } else if (column->AutoFitColWidth() && oldWidth != 0) {
          const int oldInit = column->InitWidth();
          column->SetInitWidth(oldInit * newWidth / oldWidth);
          if (v + 1 < visible.size())
            visible[v + 1]->SetInitWidth(
                std::max(0, visible[v + 1]->InitWidth() - (column->InitWidth() - oldInit)));
        } else {
          column->SetWidth(newWidth);
        }
      }
    }
  } else {
    TCustomGridEx::ColumnWidthsUpdated();
  }
  RefreshEditorPlacement();
  if (UsesMemTableView() && TryLockLayout()) {
    // The row height handler may free the grid: that ends the measure.
    ui::TScopeExit cancel([this, alive = LifeMark()] {
      if (*alive) CancelLayout();
    });
    UpdateAllDataRowHeights();
  } else {
    FPrivate->FColWidthsChanged = true;
  }
  if (!ui::Fire(this, OnColWidthsChanged, this)) return;
  if (FPrivate->FHorzScrollBar) HorzScrollBar()->UpdateExtScrollBar();
}

// --- hot tracking --------------------------------------------------------------------------

bool TCustomDBGridEx::IsHotTrackCell(int ACol, int ARow) {
  if (FOptionsEx.Contains(dghHotTrack)) return ACol >= 0 && ARow >= 0;
  // Filter buttons in the titles light up under the mouse.
  if (FPrivate->FFilterRow->InTitles()) return ACol >= 0 && ARow == TitleRowCount() - 1;
  return TCustomGridEx::IsHotTrackCell(ACol, ARow);
}

void TCustomDBGridEx::UpdateHotTrack(int X, int Y) {
  const TGridCoord old = FHotTrackCell;
  // Known before the cells are repainted: the in-title filter button under
  // the mouse is drawn opaque.
  const TGridCoord under = MouseCoord(X, Y);
  TRect button;
  const bool overFilterButton =
      !Designing() && under.X >= 0 && under.Y >= 0 && IsHotTrackCell(under.X, under.Y) &&
      TitleFilterButtonHitTest(under, TPoint{X, Y}, button, CellBounds(under.X, under.Y)) != 0;
  const bool filterButtonChanged = overFilterButton != FPrivate->FFilterRow->HotTitleButton();
  FPrivate->FFilterRow->SetHotTitleButton(overFilterButton);
  TCustomGridEx::UpdateHotTrack(X, Y);
  if (filterButtonChanged && under == old && old.X >= 0) RepaintCell(old.X, old.Y);
  TrackRowPanelHotColumn(X, Y);
  const TGridCoord cell = MouseCoord(X, Y);
  if (cell == old && cell.X >= FIndicatorOffset && cell.Y >= 0 && cell.X < ColCount() &&
      cell.Y < RowCount()) {
    const int dataCol = GridColToDataCol(cell.X);
    TColumnEx* column = dataCol < FColumns->Count() ? FColumns->ColumnAt(dataCol) : nullptr;
    TRect r = CellBounds(cell.X, cell.Y);
    // In a panel's data rows the buttons belong to the panel cell under the
    // mouse, where painting puts it.
    if (RowPanelActive() && cell.Y >= TopDataOffset()) column = RowPanelHintCell(cell, TPoint{X, Y}, r);
    if (cell.Y == 0 && IsUseMultiTitle() && dataCol < static_cast<int>(FPrivate->FLeafFieldArr.size()) &&
        FPrivate->FLeafFieldArr[static_cast<std::size_t>(dataCol)].FLeaf) {
      const bool over =
          Y < r.Bottom - FPrivate->FLeafFieldArr[static_cast<std::size_t>(dataCol)].FLeaf->Height;
      if (over != FPrivate->FHotTrackMultiTitleOver) {
        FPrivate->FHotTrackMultiTitleOver = over;
        RepaintCell(cell.X, cell.Y);
      }
    }
    // Mirrored, the buttons are painted at the cell's left end.
    const int inCellX =
        RowPanelActive() && column && column->UseRightToLeftAlignment() ? r.Right - 1 - X : X - r.Left;
    const int button = column ? EditButtonAtPos(cell.X, cell.Y, Y - r.Top, inCellX, column) : -1;
    if (button != FPrivate->FHotTrackEditButton) {
      FPrivate->FHotTrackEditButton = button;
      RepaintCell(cell.X, cell.Y);
    }
  } else {
    FPrivate->FHotTrackEditButton = -1;
  }
  if (FOptionsEx.Contains(dghHotTrack) && old.Y != FHotTrackCell.Y) {
    if (old.Y >= 0 && old.Y < RowCount()) RepaintRow(old.Y);
    if (FHotTrackCell.Y >= 0 && FHotTrackCell.Y < RowCount()) RepaintRow(FHotTrackCell.Y);
  }
  FPrivate->FGrouping->TrackHotGroupPanelLevel(X, Y);
}

int TCustomDBGridEx::EditButtonAtPos(int ACol, int ARow, int InCellY, int InCellX, TColumnEx* Column) {
  if (!Column) return -1;
  if (ARow < TitleRowCount()) {
    const TRect cell = CellBounds(ACol, ARow);
    TRect button;
    return TitleFilterButtonHitTest({ACol, ARow}, {cell.Left + InCellX, cell.Top + InCellY}, button, cell) !=
                   0
               ? 0
               : -1;
  }
  if (ARow < TopDataOffset()) return -1;
  // A panel cell's buttons sit at the right end of its value part.
  const bool panel = RowPanelActive();
  const int cellHeight = panel ? Column->RowPlacement().Height : RowHeights(ARow);
  const int height =
      FPrivate->FInplaceEditorButtonHeight > 0 ? FPrivate->FInplaceEditorButtonHeight : cellHeight;
  if (InCellY >= height) return -1;
  const int flat = Flat() ? 1 : 0;
  const int editorWidth = std::min(
      FPrivate->FInplaceEditorButtonWidth > 0 ? FPrivate->FInplaceEditorButtonWidth : 16, kMaxColExtent);
  // The buttons sit side by side at the cell's right edge, the column's own
  // first; a stored width beyond a screen counts as the widest cell.
  std::vector<std::pair<int, int>> buttons;
  if (CellDefaultButtonStyle(Column) != kNoCellButton) buttons.push_back({0, editorWidth + flat});
  for (int i = 0; i < Column->EditButtons()->Count(); ++i) {
    TEditButtonEx* b = Column->EditButtons()->Items(i);
    if (b->Visible())
      buttons.push_back({i + 1, std::min(b->Width() > 0 ? b->Width() : editorWidth, kMaxColExtent) + flat});
  }
  std::int64_t right = panel ? Column->RowPlacement().DataCellWidth : ColWidths(ACol);
  for (const auto& b : buttons) right -= b.second;
  if (InCellX < right) return -1;
  for (const auto& b : buttons) {
    right += b.second;
    if (InCellX < right) return b.first;
  }
  return -1;
}

}  // namespace grid
