// The data window: the data link buffers the records that fit, the grid has
// one row per buffered record, and scrolling moves the dataset's current
// record. A memory table instead gets one row per record view and scrolls
// the top row. The vertical bar shows the dataset position.
#include <algorithm>
#include <cstdlib>

#include "platform/classes/scoped_change.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/columns/db_grid_ex_sum_list.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/custom_db_grid_ex_private.h"

#include "grid/core/grouping/db_grid_ex_data_groups_ex.h"
#include "grid/core/grouping/grid_group_data_tree_ex.h"
#include "grid/core/panels/row_detail_panel_ex.h"
#include "grid/core/scrolling/db_grid_ex_scroll_bar.h"
#include "grid/core/grid_data_link_ex.h"
#include "grid/core/editing/db_grid_inplace_edit.h"
#include "grid/core/filters/inplace_filter_edit_ex.h"
#include "grid/editor_support/popup_listbox.h"
#include "grid/foundation/inplace_edit.h"
#include "platform/data/dataset.h"
#include "platform/runtime/convert.h"

namespace grid {

using namespace ui;

namespace {

// Largest first scrollable cell of one axis for which the cells up to
// LastCell still fit.
int CalcMaxTopCell(const TGridAxisMetricsEx& Axis, int LastCell) {
  if (LastCell < Axis.FixedCount) return LastCell;
  int room = Axis.ClientLength + Axis.AxisLineWidth;
  int answer = LastCell;
  bool taken = false;
  for (int cell = LastCell; cell >= Axis.FixedCount; --cell) {
    const int extent = Axis.ExtentOf(cell);
    if (extent <= 0) continue;
    room -= extent + Axis.AxisLineWidth;
    if (room < Axis.FixedEnd) {
      if (!taken && Axis.ExtentOf(LastCell) <= 0) answer = cell;
      break;
    }
    answer = cell;
    taken = true;
  }
  return answer;
}

TGridCoord CalcMaxCellCoord(const TGridDrawMetricsEx& Info, TGridCoord Last) {
  return {CalcMaxTopCell(Info.ColAxis, Last.X), CalcMaxTopCell(Info.RowAxis, Last.Y)};
}

}  // namespace

// --- the data window ------------------------------------------------------------------

void TCustomDBGridEx::ChangeRowCount(int Value) {
  if (Row() >= Value) MoveToCell(Col(), Value - 1, false, false, true);
  SetRowCount(Value);
}

void TCustomDBGridEx::RecountRows() {
  if (!FDataLink) return;
  if (UsesMemTableView()) {
    RecountMemTableRows();
    return;
  }
  const int oldRowCount = RowCount();
  const int top = TopDataOffset();
  const int line = FOptions.Contains(dgRowLines) ? GridLineWidth() : 0;
  const int pitch = FPrivate->FStdDefaultRowHeight + line;
  if (top >= RowCount()) ChangeRowCount(top + 1);
  SetFixedRows(top);
  FPrivate->FOldTopLeft = TopLeft();
  int h = 0;
  if (FOptions.Contains(dgTitles)) {
    SetRowHeights(0, FPrivate->FTitleRowHeight);
    h += RowHeights(0) + line;
  }
  for (int r = TitleRowCount(); r < top; ++r) h += pitch;
  h += pitch * FPrivate->FFooterRowCount;
  if (FPrivate->FFooterRowCount > 0) h += line;
  const int titleHeight = RowHeights(0);
  // Each new height and row places the editor again, which runs the cell's
  // handlers: any of them may free the grid.
  const TLifeMark alive = LifeMark();
  SetDefaultRowHeight(FPrivate->FStdDefaultRowHeight);
  if (!*alive) return;
  if (FOptions.Contains(dgTitles)) SetRowHeights(0, titleHeight);
  if (!*alive) return;
  SetTopRow(FixedRows());
  if (!*alive) return;
  if (FDataLink->Active() && FDataLink->RecordCount() != 0 && HandleAllocated()) {
    FDataLink->SetBufferCount(std::max(1, (ClientHeight() - h) / std::max(1, pitch)));
    ChangeRowCount(FDataLink->RecordCount() + top);
    if (!*alive) return;
    SetContraRowCount(FPrivate->FFooterRowCount);
    if (!*alive) return;
    SyncCurrentRow();
  } else {
    ChangeRowCount(top + 1);
    if (!*alive) return;
    SetContraRowCount(FPrivate->FFooterRowCount);
  }
  if (*alive && RowCount() != oldRowCount) Invalidate();
}

void TCustomDBGridEx::RecountMemTableRows() {
  const int top = TopDataOffset();
  // Each count, height and move below may scroll or move the current cell,
  // which runs the top-left, column and row height handlers, and places the
  // editor, which runs the cell's: any of them may free the grid, or close
  // the table, whose closing counts the rows its own way.
  const TLifeMark alive = LifeMark();
  auto gone = [this, &alive] { return !*alive || !FPrivate->FIntMemTable; };
  if (RowCount() <= top) SetRowCount(top + 1);
  if (gone()) return;
  while (FixedRows() > top) {
    RemoveRow(top);
    if (gone()) return;
  }
  while (FixedRows() < top) {
    SetRowCount(RowCount() + 1);
    if (gone()) return;
    ShiftRow(RowCount() - 1, FixedRows());
    if (gone()) return;
    SetFixedRows(FixedRows() + 1);
    if (gone()) return;
  }
  FPrivate->FOldTopLeft = TopLeft();
  if (FOptions.Contains(dgTitles)) SetRowHeights(0, FPrivate->FTitleRowHeight);
  if (gone()) return;
  for (int r = TitleRowCount(); r < top; ++r) {
    SetRowHeights(r, FPrivate->FStdDefaultRowHeight);
    if (gone()) return;
  }
  SetContraRowCount(FPrivate->FFooterRowCount);
  if (gone()) return;
  for (int r = RowCount(); r < FullRowCount(); ++r) {
    SetRowHeights(r, FPrivate->FStdDefaultRowHeight);
    if (gone()) return;
  }
  if (FDataLink->Active()) {
    const int titleHeight = RowHeights(0);
    SetDefaultRowHeight(FPrivate->FStdDefaultRowHeight);
    if (gone()) return;
    if (FOptions.Contains(dgTitles)) SetRowHeights(0, titleHeight);
    if (gone()) return;
    if (DataGroupingWorks())
      ChangeRowCount(std::max(1, DataGrouping()->GroupDataTree()->FlatVisibleCount()) + top);
    else
      ChangeRowCount(std::max(1, FPrivate->FIntMemTable->RecordViewCount()) + top);
    if (gone()) return;
  }
  if (HandleAllocated()) {
    ClampTopRow();
    if (gone()) return;
    if (FPrivate->FColWidthsChanged && DataRowCount() == FPrivate->FIntMemTable->RecordViewCount()) {
      UpdateAllDataRowHeights();
      if (gone()) return;
      FPrivate->FColWidthsChanged = false;
    }
    const int view = FPrivate->FIntMemTable->CurrentRecordView();
    int row = view < 0 ? FixedRows() : view + top;
    if (DataGroupingWorks()) {
      if (!FPrivate->FGrouping->UpdatingDataSetPos() && view >= 0)
        FPrivate->FGrouping->FollowDataSetInGroupTree(view);
      if (gone()) return;
      row = Row();
    }
    if (row >= RowCount()) row = FixedRows();
    if (row != Row()) {
      const int oldRow = Row();
      MoveToRecordRow(row, true);
      if (gone()) return;
      if (oldRow < RowCount()) RepaintRow(oldRow);
      RepaintRow(row);
    }
  }
  FetchRowsToFillWindow();
  if (*alive) Invalidate();
}

void TCustomDBGridEx::FetchRowsToFillWindow() {
  if (!HandleAllocated() || !FPrivate->FIntMemTable || FPrivate->FFetchingRecords) return;
  ui::TScopedValue fetching(FPrivate->FFetchingRecords, true);
  TGridDrawMetricsEx info;
  FillDrawInfo(info);
  if (info.RowAxis.CellsEnd < info.RowAxis.ClientLength)
    FPrivate->FIntMemTable->FetchRecords((info.RowAxis.ClientLength - info.RowAxis.CellsEnd) /
                                             std::max(1, FPrivate->FStdDefaultRowHeight) +
                                         1);
  else if (info.RowAxis.LastWholeCell == RowCount() - 1)
    FPrivate->FIntMemTable->FetchRecords(1);
}

void TCustomDBGridEx::SyncCurrentRow() {
  if (!FPrivate->FInplaceSearchingInProcess) StopInplaceSearch();
  if (UsesMemTableView()) {
    SyncMemTableCurrentRow(0);
    return;
  }
  if (FDataLink->Active() && HandleAllocated() && !IsLoading()) {
    const int row = FDataLink->ActiveRecord() + TopDataOffset();
    if (row != Row() && row < RowCount()) {
      if (!FOptions.Contains(dgAlwaysShowEditor)) LeaveEditorMode();
      MoveToCell(Col(), row, false, false, true);
      RefreshEditorPlacement();
    }
  }
  if (EditorMode() && InplaceEditor()) {
    db::TField* field = SelectedField();
    if (field && FieldText(field, false) == InplaceEditor()->Text()) RefreshEditorPlacement();
  }
}

void TCustomDBGridEx::SyncMemTableCurrentRow(int Distance) {
  if (!FPrivate->FInplaceSearchingInProcess) StopInplaceSearch();
  // The scrolls below run the top-left handler, leaving the editor its
  // exit: either may free the grid.
  const TLifeMark alive = LifeMark();
  if (FPrivate->FIntMemTable && FDataLink->Active() && DataGroupingWorks()) {
    const int view = FPrivate->FIntMemTable->CurrentRecordView();
    if (Distance != 0 && view >= 0 && HandleAllocated() && !IsLoading()) ShowGroupRowsOfMove(view, Distance);
    if (!*alive) return;
    if (!FPrivate->FGrouping->UpdatingDataSetPos() && view >= 0 && HandleAllocated() && !IsLoading())
      FPrivate->FGrouping->FollowDataSetInGroupTree(view);
    if (!*alive) return;
  } else if (FPrivate->FIntMemTable && FDataLink->Active()) {
    RepaintRow(Row());
    if (HandleAllocated() && !IsLoading()) {
      int row = FPrivate->FIntMemTable->CurrentRecordView() + TopDataOffset();
      if (row >= RowCount() || row < FixedRows()) row = FixedRows();
      if (row != Row() && row < RowCount()) {
        if (!FOptions.Contains(dgAlwaysShowEditor)) LeaveEditorMode();
        if (!*alive) return;
        const int oldTop = TopRow();
        MoveToRecordRow(row, !FPrivate->FLockAutoShowCurCell && !RowPanelActive());
        if (!*alive) return;
        RefreshEditorPlacement();
        if (!*alive) return;
        RepaintRow(row);
        if (oldTop != TopRow()) Invalidate();
      }
    }
  }
  InvalidateFooter();
  SyncVertScrollBar();
}

// The current cell goes to another record's row in the same column. A frozen
// column never scrolls, so the row is brought into sight through the first
// scrolling column and the cell then goes back.
void TCustomDBGridEx::MoveToRecordRow(int ARow, bool ScrollIntoView) {
  const int col = Col();
  const TLifeMark alive = LifeMark();
  if (col < FixedCols() && FixedCols() < ColCount()) {
    MoveToCell(FixedCols(), ARow, ScrollIntoView, false, true);
    if (!*alive) return;
    MoveToCell(col, ARow, false, false, true);
  } else {
    MoveToCell(col, ARow, ScrollIntoView, false, true);
  }
  if (!*alive) return;
  if (RowPanelActive()) ScrollRowPanelColumnIntoView(FPrivate->FInRowPanelCol);
}

void TCustomDBGridEx::ShowGroupRowsOfMove(int ViewRecNo, int Distance) {
  TGridGroupDataTreeEx* tree = DataGrouping()->GroupDataTree();
  TGroupDataTreeNodeEx* node = tree->GetNodeByRecordViewNo(ViewRecNo);
  // A record inside a collapsed group shows as its group's row.
  while (node && node->Parent() && node->Parent() != tree->Root() && !tree->GetPathVisible(node, true))
    node = node->Parent();
  const int index = node ? tree->IndexOfVisibleNode(node) : -1;
  if (index < 0 || RowCount() <= FixedRows()) return;
  const int top = TopDataOffset();
  const int row = std::clamp(index + top, FixedRows(), RowCount() - 1);
  const int from = std::clamp(index - Distance + top, FixedRows(), RowCount() - 1);
  // The row the record came from is brought into sight too, so that a step
  // shows where it came from; a jump longer than the window keeps the
  // record's own row in sight.
  // Each scroll runs the top-left handler, which may free the grid.
  const TLifeMark alive = LifeMark();
  ScrollCellIntoView(TGridCoord{Col(), row}, false, true);
  if (!*alive) return;
  ScrollCellIntoView(TGridCoord{Col(), from}, false, true);
  if (!*alive) return;
  TGridDrawMetricsEx info;
  FillDrawInfo(info);
  if (row < TopRow() || row > info.RowAxis.LastWholeCell)
    ScrollCellIntoView(TGridCoord{Col(), row}, false, true);
}

void TCustomDBGridEx::ScrollData(int Distance) {
  // Another record is current: a choice made in the cell editor's list
  // belongs to the record it left.
  if (!CloseEditorListOnRecordChange()) return;
  if (UsesMemTableView()) {
    SyncMemTableCurrentRow(Distance);
    return;
  }
  // Another record is current: its panel would hang under the wrong record.
  // Its hide handler may free the grid.
  if (FPrivate->FRowDetailPanel->Visible()) {
    const TLifeMark alive = LifeMark();
    FPrivate->FRowDetailPanel->SetVisible(false);
    if (!*alive) return;
  }
  if (!HandleAllocated()) return;
  const int top = TopDataOffset();
  const int clientWidth = ClientWidth();
  auto rowRect = [&](int R) {
    TRect r = CellRangeRect(0, R, ColCount() - 1, R);
    r.Right = clientWidth;
    return r;
  };
  const TRect r1 = rowRect(Row());
  if (FDataLink->ActiveRecord() >= RowCount() - top) RecountRows();
  const bool barWas = VertScrollBar()->IsScrollBarVisible();
  SyncVertScrollBar();
  if (barWas != VertScrollBar()->IsScrollBarVisible() && FPrivate->FAutoFitColWidths && !Designing())
    DeferLayout();
  const int oldRow = FPrivate->FSelRow;
  SyncCurrentRow();
  const TRect r2 = rowRect(Row());
  InvalidateRect(r1);
  InvalidateRect(r2);
  FPrivate->FSelRow = Row();
  if (Distance != 0) {
    LeaveEditorMode();
    if (std::abs(Distance) > VisibleDataRowCount()) {
      Invalidate();
      if (FOptions.Contains(dgAlwaysShowEditor)) EnterEditorMode();
      InvalidateFooter();
      if (FPrivate->FUpdateLock == 0) Update();
      return;
    }
    {
      ui::TScopeExit editor([this, alive = LifeMark()] {
        if (*alive && FOptions.Contains(dgAlwaysShowEditor)) EnterEditorMode();
      });
      if (HasIndicatorColumn() && oldRow >= top && oldRow < RowCount()) RepaintCell(0, oldRow);
      const int line = FOptions.Contains(dgRowLines) ? GridLineWidth() : 0;
      TRect area = CellRangeRect(0, top, ColCount() - 1, RowCount() - 1);
      area.Right = clientWidth;
      ScrollWindowEx(0, -(FPrivate->FStdDefaultRowHeight + line) * Distance, &area, &area, SW_INVALIDATE);
      if (HasIndicatorColumn()) RepaintCell(0, Row());
      if (FOptionsEx.Contains(dghHotTrack)) {
        // The hot row's look moved with the pixels: what lies under the
        // mouse now is tracked (and painted) instead.
        FHotTrackCell.Y -= Distance;
        const TPoint p = ScreenToClient(CursorScreenPos());
        UpdateHotTrack(p.X, p.Y);
      }
    }
    // The row scrolled to the top showed no value where it repeated the
    // row above it; at the top it shows it.
    if (ColumnsHideDuplicates()) RepaintRow(top);
  }
  InvalidateFooter();
  if (FPrivate->FUpdateLock == 0) Update();
}

bool TCustomDBGridEx::ColumnsHideDuplicates() const {
  for (int i = 0; i < FColumns->Count(); ++i)
    if (FColumns->ColumnAt(i)->Visible() && FColumns->ColumnAt(i)->HideDuplicates()) return true;
  return false;
}

// --- scroll bars ----------------------------------------------------------------------

void TCustomDBGridEx::SyncVertScrollBar() {
  if (!FDataLink || !HandleAllocated()) return;
  if (UsesExtendedMemTableScrolling()) {
    SyncRowScrollBar();
    return;
  }
  TScrollInfo cur;
  cur.fMask = SIF_ALL;
  VertScrollBar()->GetScrollInfo(cur);
  int nMin = 0, nMax = 1, nPos = 0;
  unsigned nPage = 2;
  if (FDataLink->Active()) {
    db::TDataSet* ds = FDataLink->DataSet();
    if (FPrivate->FSumList->IsSequenced()) {
      nMin = 1;
      nPage = static_cast<unsigned>(std::max(0, VisibleDataRowCount()));
      nMax = FPrivate->FSumList->RecordCount() + static_cast<int>(nPage) - 1;
      nPos = ds->State() >= db::dsInsert ? cur.nPos : FPrivate->FSumList->RecNo();
    } else {
      nMin = 0;
      nPage = 0;
      nMax = 4;
      nPos = ds->Bof() ? 0 : ds->Eof() ? 4 : 2;
    }
  }
  TScrollInfo next;
  next.nMin = nMin;
  next.nMax = nMax;
  next.nPage = nPage;
  next.nPos = nPos;
  ApplyVertScrollInfo(next, cur);
}

void TCustomDBGridEx::ApplyVertScrollInfo(TScrollInfo Next, const TScrollInfo& Current) {
  int aMax = 1;
  TScrollBar* ext = VertScrollBar()->ExtScrollBar();
  if (!VertScrollBar()->Visible() || ext) {
    aMax = Next.nMax;
    Next.nMax = Next.nMin;
  }
  const TScrollBarVisibleModeEx mode = VertScrollBar()->VisibleMode();
  const bool nothingToScroll = Next.nMin >= Next.nMax || static_cast<std::int64_t>(Next.nPage) >=
                                                             static_cast<std::int64_t>(Next.nMax) - Next.nMin;
  if (Next.nMin != Current.nMin || Next.nMax != Current.nMax || Next.nPage != Current.nPage ||
      Next.nPos != Current.nPos || mode != FPrivate->FVertScrollBarVisibleMode) {
    if (mode == sbAlwaysShowEx && !ext) {
      if (nothingToScroll) EnableScrollBar(SB_VERT, ESB_DISABLE_BOTH);
      ShowScrollBar(SB_VERT, true);
    } else if (mode != FPrivate->FVertScrollBarVisibleMode) {
      FPrivate->FVertScrollBarVisibleMode = mode;
      if (nothingToScroll) {
        EnableScrollBar(SB_VERT, ESB_ENABLE_BOTH);
        ShowScrollBar(SB_VERT, false);
      }
    }
    Next.fMask =
        SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS | (mode == sbAlwaysShowEx ? SIF_DISABLENOSCROLL : 0);
    SetScrollInfo(SB_VERT, Next, true);
    FPrivate->FVertScrollBarVisibleMode = mode;
  }
  if (ext) {
    ext->SetPageSize(0);
    if (aMax < Next.nMin) Next.nMin = aMax;
    ext->SetParams(Next.nPos, Next.nMin, aMax);
    ext->SetPageSize(static_cast<int>(Next.nPage));
  }
}

void TCustomDBGridEx::SyncRowScrollBar() {
  if (VertScrollBar()->SmoothStep() || !HandleAllocated()) return;
  TScrollInfo cur;
  cur.fMask = SIF_ALL;
  VertScrollBar()->GetScrollInfo(cur);
  TGridDrawMetricsEx info;
  FillDrawInfo(info);
  TScrollInfo next;
  next.nMin = 1;
  if (FOptionsEx.Contains(dghAutoFitRowHeight)) {
    next.nPage = 0;
    next.nMax = CalcMaxCellCoord(info, {ColCount() - 1, RowCount() - 1}).Y - FixedRows() + 1;
  } else {
    next.nPage = static_cast<unsigned>(std::max(0, info.RowAxis.LastWholeCell - TopRow() + 1));
    next.nMax = RowCount() - FixedRows();
  }
  next.nPos = TopRow() - FixedRows() + 1;
  ApplyVertScrollInfo(next, cur);
}

void TCustomDBGridEx::SyncHorzScrollBar() {
  TScrollBar* ext = HorzScrollBar()->ExtScrollBar();
  if (!ext) return;
  TGridDrawMetricsEx info;
  FillDrawInfo(info);
  const int page = VisibleColCount();
  int nMin = 0;
  const int nMax = page + FixedCols() == ColCount() ? 0 : 127;
  const int span = CalcMaxCellCoord(info, {ColCount() - 1, RowCount() - 1}).X - FixedCols();
  // All columns in view leave nothing to divide by: the thumb stays at 0.
  const int nPos = span > 0 ? rtl::MulDiv(LeftCol() - FixedCols(), 127, span) : 0;
  if (nMax < nMin) nMin = nMax;
  if (ext->Min() != nMin || ext->Max() != nMax || ext->Position() != nPos || ext->PageSize() != page) {
    ext->SetPageSize(0);
    ext->SetParams(nPos, nMin, nMax);
  }
}

// --- the top row ----------------------------------------------------------------------

void TCustomDBGridEx::ClampTopRow() {
  TGridDrawMetricsEx info;
  FillDrawInfo(info);
  const int maxTop = CalcMaxCellCoord(info, {ColCount() - 1, RowCount() - 1}).Y;
  if (TopRow() > maxTop) SetTopRow(std::max(FixedRows(), maxTop));
}

int TCustomDBGridEx::LargestTopRowShowing(int ARow) {
  TGridDrawMetricsEx info;
  FillDrawInfo(info);
  return std::max(FixedRows(), CalcMaxTopCell(info.RowAxis, ARow));
}

int TCustomDBGridEx::SafeMoveTop(int ATop, bool CheckOnly) {
  ATop = std::clamp(ATop, FixedRows(), std::max(FixedRows(), RowCount() - 1));
  TGridDrawMetricsEx info;
  FillDrawInfo(info);
  ATop = std::max(FixedRows(), std::min(ATop, CalcMaxCellCoord(info, {ColCount() - 1, RowCount() - 1}).Y));
  if (CheckOnly) return ATop;
  if (ATop != TopRow()) {
    const int oldTop = TopRow();
    // The top-left handler may free the grid.
    const TLifeMark alive = LifeMark();
    SetTopRow(ATop);
    if (!*alive) return ATop;
    SyncRowScrollBar();
    if (ColumnsHideDuplicates()) {
      RepaintRow(ATop);
      RepaintRow(oldTop);
    }
  }
  return ATop;
}

int TCustomDBGridEx::MoveBy(int Distance) {
  if (RowDetailPanel()->Visible() && FDataLink->Active()) {
    // The hide handler may free the grid: nothing moves then.
    const TLifeMark alive = LifeMark();
    RowDetailPanel()->SetVisible(false);
    if (!*alive || RowDetailPanel()->Visible()) return 0;
  }
  if (DataGroupingWorks()) return FPrivate->FGrouping->MoveByInGroupTree(Distance);
  return FDataLink->MoveDataSetBy(Distance);
}

// --- scroll messages, wheel and timed steps ---------------------------------------------

void TCustomDBGridEx::HandleWmVScroll(TMessage& Message) {
  if (!TakeFocus()) return;
  const int code = LoWord(Message.WParam);
  TScrollInfo si;
  si.fMask = SIF_ALL;
  VertScrollBar()->GetScrollInfo(si);
  // The track position is the bar's 32-bit one; the message carries only 16 bits.
  const int trackPos = si.nTrackPos;
  if (UsesExtendedMemTableScrolling()) {
    if (!VertScrollBar()->SmoothStep()) {
      HandleRowVScroll(code, trackPos);
    } else if (VertScrollBar()->Tracking() && code == SB_THUMBTRACK) {
      TMessage again = Message;
      again.WParam = static_cast<WPARAM>(SB_THUMBPOSITION |
                                         (static_cast<unsigned>(std::max(0, trackPos) & 0xFFFF) << 16));
      TCustomGridEx::Dispatch(again);
    } else {
      TCustomGridEx::Dispatch(Message);
    }
    return;
  }
  if (!FDataLink->Active()) return;
  db::TDataSet* ds = FDataLink->DataSet();
  switch (code) {
    case SB_LINEUP:
      MoveBy(-(FDataLink->ActiveRecord() + 1));
      break;
    case SB_LINEDOWN:
      MoveBy(FDataLink->RecordCount() - FDataLink->ActiveRecord());
      break;
    case SB_PAGEUP:
      MoveBy(-VisibleDataRowCount());
      break;
    case SB_PAGEDOWN:
      MoveBy(VisibleDataRowCount());
      break;
    case SB_THUMBPOSITION:
      if (FPrivate->FThumbTracked) {
        FPrivate->FThumbTracked = false;
        break;
      }
      if (!FPrivate->FSumList->IsSequenced()) {
        switch (trackPos) {
          case 0:
            ds->First();
            break;
          case 1:
            MoveBy(-VisibleDataRowCount());
            break;
          case 3:
            MoveBy(VisibleDataRowCount());
            break;
          case 4:
            ds->Last();
            break;
          default:
            break;
        }
      } else if (trackPos <= 1) {
        ds->First();
      } else if (trackPos >= FPrivate->FSumList->RecordCount()) {
        ds->Last();
      } else {
        FPrivate->FSumList->SetRecNo(trackPos);
      }
      break;
    case SB_THUMBTRACK:
      if (VertScrollBar()->Tracking()) {
        MoveBy(trackPos - FPrivate->FSumList->RecNo());
        FPrivate->FThumbTracked = true;
      }
      break;
    case SB_TOP:
      ds->First();
      break;
    case SB_BOTTOM:
      ds->Last();
      break;
    default:
      break;
  }
}

void TCustomDBGridEx::HandleRowVScroll(int Code, int Pos) {
  if (FDataLink->Active()) {
    TGridDrawMetricsEx info;
    FillDrawInfo(info);
    int target = TopRow();
    bool move = true;
    switch (Code) {
      case SB_LINEUP:
        target = TopRow() - 1;
        break;
      case SB_LINEDOWN:
        target = TopRow() + 1;
        break;
      case SB_PAGEUP: {
        const int maxTop = CalcMaxCellCoord(info, TopLeft()).Y;
        target = TopRow() - std::max(1, TopRow() - maxTop);
        break;
      }
      case SB_PAGEDOWN:
        target = TopRow() + std::max(1, info.RowAxis.LastWholeCell - TopRow());
        break;
      case SB_TOP:
        target = FixedRows();
        break;
      case SB_BOTTOM:
        target = RowCount();
        break;
      case SB_THUMBPOSITION:
        target = FixedRows() + Pos - 1;
        break;
      case SB_THUMBTRACK:
        if (VertScrollBar()->Tracking())
          target = FixedRows() + Pos - 1;
        else
          move = false;
        break;
      default:
        move = false;
        break;
    }
    // The top-left handler may free the grid.
    const TLifeMark alive = LifeMark();
    if (move) SafeMoveTop(target);
    if (!*alive) return;
  }
  SyncRowScrollBar();
}

void TCustomDBGridEx::HandleWmHScroll(TMessage& Message) {
  // Scrolling takes the focus: the grid's enter handler may free it.
  const TLifeMark alive = LifeMark();
  if (HorzScrollBar()->Tracking() && LoWord(Message.WParam) == SB_THUMBTRACK) {
    TMessage again = Message;
    again.WParam =
        static_cast<WPARAM>(SB_THUMBPOSITION | (static_cast<unsigned>(HiWord(Message.WParam)) << 16));
    TCustomGridEx::Dispatch(again);
  } else {
    TCustomGridEx::Dispatch(Message);
  }
  if (*alive) SyncHorzScrollBar();
}

void TCustomDBGridEx::HandleCmMouseWheel(TMessage& Message) {
  // What takes the wheel here may offer it back to its parent, the grid: the
  // turn then ends without moving a record.
  if (FPrivate->FWheelRouted) return;
  TWinControl* target = nullptr;
  auto* editor = dynamic_cast<TDBGridInplaceEdit*>(InplaceEditor());
  if (editor && editor->Visible() && editor->ListVisible() && editor->ActiveList())
    target = editor->ActiveList();
  else if (FPrivate->FFilterRow->EditMode() && FPrivate->FFilterRow->Editor() &&
           FPrivate->FFilterRow->Editor()->Visible())
    target = FPrivate->FFilterRow->Editor();
  else if (FPrivate->FFilterRow->TitleListVisible() && FPrivate->FFilterRow->TitleList())
    target = FPrivate->FFilterRow->TitleList();
  if (!target) {
    TCustomGridEx::Dispatch(Message);
    return;
  }
  ui::TScopedValue routed(FPrivate->FWheelRouted, true);
  target->Perform(Message.Msg, Message.WParam, Message.LParam);
  Message.Result = 1;
}

bool TCustomDBGridEx::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  return MouseWheelStep(Shift, MousePos, true);
}

bool TCustomDBGridEx::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  return MouseWheelStep(Shift, MousePos, false);
}

bool TCustomDBGridEx::MouseWheelStep(TShiftState Shift, TPoint MousePos, bool Down) {
  const int sign = Down ? 1 : -1;
  if (!UsesMemTableView()) {
    if (FDataLink->Active()) MoveBy(sign);
    return true;
  }
  if (!FDataLink->Active() || !UsesExtendedMemTableScrolling()) return true;
  bool handled = false;
  const TMouseWheelUpDownEvent& event = Down ? OnMouseWheelDown : OnMouseWheelUp;
  if (event) {
    // A handler that freed the grid took the turn.
    if (!Fire(this, event, this, Shift, MousePos, handled)) return true;
    if (handled) return handled;
    // The handler may have closed the table: the turn has nothing to scroll.
    if (!FDataLink->Active() || !FPrivate->FIntMemTable) return true;
  }
  const bool shift = Shift.Contains(ssShift), ctrl = Shift.Contains(ssCtrl);
  const int visible = VisibleRowCount();
  db::TDataSet* ds = FDataLink->DataSet();
  if (shift && ctrl) {
    MoveBy(sign * visible);
  } else if (shift) {
    if (Down)
      ds->Next();
    else
      ds->Prior();
  } else if (ctrl) {
    if (Down && RowCount() - TopRow() - visible < visible)
      FPrivate->FIntMemTable->FetchRecords(2 * visible + TopRow() - RowCount());
    SafeMoveTop(TopRow() + sign * visible);
  } else if (VertScrollIsSmooth()) {
    return Down ? TCustomGridEx::DoMouseWheelDown(Shift, MousePos) || true
                : TCustomGridEx::DoMouseWheelUp(Shift, MousePos) || true;
  } else {
    SafeMoveTop(TopRow() + sign);
  }
  return true;
}

void TCustomDBGridEx::TimedAnchorStep(unsigned Flags) {
  if (FDataLink->Active()) {
    if (Flags & 4u) FDataLink->MoveDataSetBy(-(FDataLink->ActiveRecord() + 1));
    if (Flags & 8u) FDataLink->MoveDataSetBy(FDataLink->RecordCount() - FDataLink->ActiveRecord());
  }
  Flags &= ~(4u | 8u);
  if (Flags != 0) TCustomGridEx::TimedAnchorStep(Flags);
}

// A group row lies across the data area wherever the columns stand: moved
// sideways with the cells, its picture would be shifted, so it is drawn anew.
// The current one is drawn anew after any move, for its focus frame.
void TCustomDBGridEx::ScrollDataArea(int DX, int DY) {
  TCustomGridEx::ScrollDataArea(DX, DY);
  if (!HandleAllocated() || !DataGroupingWorks()) return;
  TGridGroupDataTreeEx* tree = DataGrouping()->GroupDataTree();
  const int top = TopDataOffset();
  const int last = std::min(RowCount() - 1, TopRow() + VisibleRowCount());
  for (int r = std::max(TopRow(), top); r <= last; ++r) {
    if (DX == 0 && r != Row()) continue;
    TGroupDataTreeNodeEx* node = tree->FlatVisibleNodeAt(r - top);
    if (node && node->NodeType() == dntDataGroupEx) RepaintRow(r);
  }
}

}  // namespace grid
