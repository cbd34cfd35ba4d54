// The tree area of a memory table whose records form a tree, and moving
// records by dragging their indicator cells.
#include <algorithm>
#include <memory>

#include "platform/classes/scoped_change.h"
#include "grid/core/columns/column_ex.h"
#include "grid/core/selection/bookmark_list_ex.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/custom_db_grid_ex_private.h"
#include "grid/core/db_grid_ex_center.h"
#include "grid/core/painting/db_grid_ex_style.h"
#include "grid/core/grid_data_link_ex.h"
#include "grid/editor_support/bm_list.h"
#include "grid/editor_support/tool_routines.h"
#include "grid/foundation/grid_drag_windows.h"
#include "platform/data/dataset.h"
#include "platform/ui/paint/canvas.h"

namespace grid {

using ui::TCanvas;

namespace {

constexpr int kBand = 18;

bool TreeTable(IMemTableEx* Table) { return Table && Table->RecordViewsAreTree(); }

// Reads the record of another view row for as long as it lives.
class TViewRowRead {
 public:
  TViewRowRead(IMemTableEx* Table, int View) : FTable(Table) {
    if (FTable) FTable->InstantReadEnter(View);
  }
  ~TViewRowRead() {
    if (FTable) FTable->InstantReadLeave();
  }
  TViewRowRead(const TViewRowRead&) = delete;
  TViewRowRead& operator=(const TViewRowRead&) = delete;

 private:
  IMemTableEx* FTable;
};

}  // namespace

int TCustomDBGridEx::GetCellTreeElmentsAreaWidth() {
  if (!TreeTable(FPrivate->FIntMemTable)) return 0;
  return std::max(0, kBand * FPrivate->FIntMemTable->TreeNodeLevel());
}

void TCustomDBGridEx::DrawCellTreeArea(int DataCol, int DataRow, TRect Rect, TGridDrawState State) {
  if (!TreeTable(FPrivate->FIntMemTable)) return;
  TCanvas* cv = Canvas();
  TColor background = Color();
  if (FPrivate->FStyle) {
    ui::TFont font;
    font.Assign(cv->Font());
    // Only a record the selection holds lays its tree lines on its highlight
    // colour; the focus colour of the current cell stays in its text.
    if (IsCellSelected(DataColToGridCol(DataCol), DataRow + TopDataOffset(), DataCol))
      HighlightDataCellColor(DataCol, DataRow, &font, background, State, String());
  }
  const TColor old = cv->Brush()->Color();
  cv->Brush()->SetColor(background);
  DrawCellTreeElements(cv, Rect, false, true);
  cv->Brush()->SetColor(old);
}

void TCustomDBGridEx::DrawCellTreeElements(TCanvas* ACanvas, TRect Rect, bool ContinuationOnly,
                                           bool EraseRowLines) {
  const int level = FPrivate->FIntMemTable->TreeNodeLevel();
  const bool rowLines = EraseRowLines && FOptions.Contains(dgRowLines);
  const bool rtl = UseRightToLeftAlignment();
  const bool phase = (FPrivate->FStdDefaultRowHeight % 2 == 1) && (TopRow() % 2 == 1);
  const TColor brush = ACanvas->Brush()->Color();
  TRect band{Rect.Left, Rect.Top, Rect.Left + kBand, Rect.Bottom};
  if (rowLines) band.Bottom += GridLineWidth();
  const int nextLevel = FPrivate->FIntMemTable->NextVisibleNodeLevel();
  auto draw = [&](int Kind) {
    ACanvas->Brush()->SetColor(brush);
    ACanvas->FillRect(band);
    if (Kind >= 0) DrawTreeElement(ACanvas, band, Kind, rtl, 1, 1, phase);
  };
  for (int i = 1; i < level; ++i) {
    draw(FPrivate->FIntMemTable->ParentHasNextSibling(i) ? 11 : -1);
    band.Left += kBand;
    band.Right += kBand;
    band.Bottom = Rect.Bottom + ((rowLines && (nextLevel < 0 || nextLevel > i)) ? GridLineWidth() : 0);
  }
  if (level <= 0) return;
  const bool next = FPrivate->FIntMemTable->ParentHasNextSibling(level);
  int kind;
  if (FPrivate->FIntMemTable->TreeNodeHasChildren())
    kind = FPrivate->FIntMemTable->TreeNodeExpanded() ? (next ? 0 : 1) : (next ? 4 : 5);
  else
    kind = next ? 8 : 9;
  if (ContinuationOnly) kind = (kind == 0 || kind == 4 || kind == 8) ? 11 : -1;
  draw(kind);
  if (rowLines) {
    ACanvas->Brush()->SetColor(TColor(0xC0C0C0));
    ACanvas->FillRect(TRect{band.Right - 1, band.Top - 2, band.Right, band.Bottom});
    ACanvas->Brush()->SetColor(brush);
  }
}

bool TCustomDBGridEx::TreeElementMouseDown(int X, int Y, bool TestOnly) {
  if (!TreeTable(FPrivate->FIntMemTable) || FPrivate->FVisibleColumns.empty()) return false;
  const TGridCoord cell = MouseCoord(X, Y);
  if (cell.Y < TopDataOffset() || cell.X < FIndicatorOffset) return false;
  if (cell.X != DataColToGridCol(FPrivate->FVisibleColumns.front()->Index())) return false;
  const int offset = cell.Y - Row();
  const int view = FPrivate->FIntMemTable->CurrentRecordView();
  const int oldTop = TopRow();
  int width = 0;
  {
    std::unique_ptr<TViewRowRead> read;
    if (offset != 0) read = std::make_unique<TViewRowRead>(FPrivate->FIntMemTable, view + offset);
    width = GetCellTreeElmentsAreaWidth();
  }
  const TRect r = CellBounds(cell.X, cell.Y);
  int x = X;
  if (UseRightToLeftAlignment()) x = r.Left + r.Right - 1 - X;
  if (x < r.Left || x >= r.Left + width) return false;
  if (TestOnly) return true;
  db::TDataSet* ds = FDataLink->DataSet();
  // The table's node event and the way back to the record may free the grid:
  // the press is then used up.
  const ui::TLifeMark alive = LifeMark();
  {
    ui::TControlsDisabled off(ds);
    if (x >= r.Left + width - kBand) {
      bool expanded = false;
      {
        TViewRowRead read(FPrivate->FIntMemTable, view + offset);
        expanded = FPrivate->FIntMemTable->TreeNodeExpanded();
      }
      const int n = FPrivate->FIntMemTable->SetTreeNodeExpanded(view + offset, !expanded);
      if (!*alive) return true;
      TGridPaintLock paint(this);
      ReturnAfterTreeToggle(view, n);
    }
  }
  if (!*alive) return true;
  // Going back to the old top runs the top-left handler.
  SafeMoveTop(oldTop);
  if (!*alive) return true;
  Invalidate();
  SyncVertScrollBar();
  return true;
}

void TCustomDBGridEx::ReturnAfterTreeToggle(int View, int NewRecNo) {
  db::TDataSet* ds = FDataLink->DataSet();
  // A node event may have closed the table (its links hear of it only once
  // the controls are enabled again): there is no record to go back to.
  if (!ds || !ds->Active() || !FPrivate->FIntMemTable) return;
  // The move runs the dataset's scroll handlers, which may free the grid.
  const ui::TLifeMark alive = LifeMark();
  FPrivate->FLockAutoShowCurCell = true;
  ui::TScopeExit done([this, alive] {
    if (*alive) FPrivate->FLockAutoShowCurCell = false;
  });
  if (NewRecNo <= 0 || NewRecNo == ds->RecNo())
    FPrivate->FIntMemTable->SetCurrentRecordView(View);
  else
    ds->SetRecNo(NewRecNo);
}

// --- record moving -------------------------------------------------------------------------

bool TCustomDBGridEx::CheckStartRowMoving(int X, int Y, bool TestOnly) {
  if (!FDataLink->Active() || !FOptionsEx.Contains(dghRecordMoving)) return false;
  const TGridCoord cell = MouseCoord(X, Y);
  if (cell.X < 0 || cell.X >= FIndicatorOffset || cell.Y < TopDataOffset() || cell.Y >= RowCount())
    return false;
  db::TDataSet* ds = FDataLink->DataSet();
  if (!ds || (ds->Bof() && ds->Eof())) return false;
  const int dataRow = cell.Y - TopDataOffset();
  db::TBookmark bookmark;
  {
    TDrawRecordScope record(this, dataRow);
    bookmark = ds->GetBookmark();
    // Levels count only where the records form a tree: elsewhere the landing
    // level is -1 too, and a press released on its own row moves nothing.
    FPrivate->FMoveRowSourLevel =
        TreeTable(FPrivate->FIntMemTable) ? FPrivate->FIntMemTable->TreeNodeLevel() : -1;
  }
  // The keys held at the press, not at some later call.
  const ui::TShiftState shift = FPrivate->FStartShiftState;
  if (CanSelectType(gstRecordBookmarks)) {
    // Where records are selected by the indicator, a drag moves the
    // selected ones; any other press there goes on selecting.
    if (shift.Contains(ui::ssShift) || shift.Contains(ui::ssAlt) || shift.Contains(ui::ssCtrl)) return false;
    int at = 0;
    if (!FPrivate->FBookmarks->Find(bookmark, at)) return false;
  }
  if (TestOnly) return true;
  FPrivate->FMoveRowSour = FPrivate->FMoveRowDest = cell.Y;
  FPrivate->FMoveBookmarkSour = bookmark;
  if (!CanMoveDataRows(FPrivate->FMoveRowSour, FPrivate->FMoveRowDest, TPoint{X, Y})) return true;
  // Rows a descendant moved off the data are not dragged.
  const auto dataRowAt = [this](int R) { return R >= TopDataOffset() && R < RowCount(); };
  if (!dataRowAt(FPrivate->FMoveRowSour) || !dataRowAt(FPrivate->FMoveRowDest)) {
    FPrivate->FMoveRowSour = FPrivate->FMoveRowDest = cell.Y;
    return true;
  }
  FPrivate->FDBGridExState = dgsRowMoving;
  Update();
  TGridDrawMetricsEx info;
  FillDrawInfo(info);
  FPrivate->FMoveRowLeftBounds = CalcRowMoveTreeLevel(cell.Y, TPoint{X, Y}, FPrivate->FMoveRowDestLevel);
  if (FPrivate->FMoveRowLeftBounds == 0) FPrivate->FMoveRowLeftBounds = info.ColAxis.FixedEnd;
  ShowRowMoveMarker(FPrivate->FMoveRowLeftBounds, info.ColAxis.LastWholeCellEnd);
  SetGridTimer(60);
  FPrivate->FTracking = true;
  return true;
}

int TCustomDBGridEx::CalcRowMoveTreeLevel(int Row, TPoint Point, int& Level) {
  Level = -1;
  if (!TreeTable(FPrivate->FIntMemTable) || FPrivate->FVisibleColumns.empty()) return 0;
  const int left = CellBounds(DataColToGridCol(FPrivate->FVisibleColumns.front()->Index()), TopRow()).Left;
  const int count = DataRowCount();
  const int r = std::clamp(Row - TopDataOffset(), 0, std::max(0, count - 1));
  int prev = 0, next = 0;
  {
    TViewRowRead read(FPrivate->FIntMemTable, r);
    Level = FPrivate->FIntMemTable->TreeNodeLevel();
    prev = FPrivate->FIntMemTable->PrevVisibleNodeLevel();
    next = FPrivate->FIntMemTable->NextVisibleNodeLevel();
  }
  if (next <= 0) next = 1;
  const int source = FPrivate->FMoveRowSour - TopDataOffset();
  int base = left + kBand * Level;
  if (r > source) {
    prev = Level;
    Level = next;
    base = left + kBand * next;
  }
  // Above the source the records land before the row: never shallower
  // than the row itself, which would take the row in as their child.
  const int threshold = r >= source ? left + kBand * next : base;
  if (Point.X > threshold) {
    Level = std::min((Point.X - left) / kBand, prev + 1);
    return left + kBand * Level;
  }
  return base;
}

void TCustomDBGridEx::CalcRowMoveTarget(int Y, int Row, TPoint Point) {
  TGridDrawMetricsEx info;
  FillDrawInfo(info);
  const auto& v = info.RowAxis;
  int level = -1;
  const int x = CalcRowMoveTreeLevel(Row, Point, level);
  // The question to the handler may free the grid; it then answers no.
  const ui::TLifeMark alive = LifeMark();
  const int top = TopDataOffset();
  if (FPrivate->FIntMemTable) {
    if (x == FPrivate->FMoveRowLeftBounds) {
      if (Row == FPrivate->FMoveRowDest) return;
      if (FPrivate->FMoveRowDest == FixedRows() && Y < v.FixedEnd) return;
      if (FPrivate->FMoveRowDest == RowCount() - 1 && Y > v.CellsEnd) return;
    }
    if (Y < v.FixedEnd) {
      if (FPrivate->FMoveRowDest != FixedRows() && SafeMoveTop(TopRow() - 1, true) != TopRow()) {
        // The top-left handler may free the grid.
        const TPaintTimeMark mark = MarkPaintTime();
        SafeMoveTop(TopRow() - 1);
        EndPaintTimeEvent(this, mark);
        Update();
      }
      Row = TopRow();
    } else if (Y >= v.LastWholeCellEnd) {
      if (SafeMoveTop(TopRow() + 1, true) != TopRow()) {
        const TPaintTimeMark mark = MarkPaintTime();
        SafeMoveTop(TopRow() + 1);
        EndPaintTimeEvent(this, mark);
        Update();
        FillDrawInfo(info);
      }
      Row = info.RowAxis.LastWholeCell;
    } else if (Row < 0) {
      Row = FPrivate->FMoveRowDest;
    }
    if (!MoveBookmarkedRows(Row - top, level, true) || !*alive) return;
  } else {
    if (Row == FPrivate->FMoveRowDest && Y >= v.FixedEnd && Y <= v.CellsEnd) return;
    db::TDataSet* ds = FDataLink->DataSet();
    // A scroll handler that closes or swaps the data has ended the drag: the
    // next step would only fail on a dataset that is no longer there.
    auto dragEnded = [&] {
      return FPrivate->FDBGridExState != dgsRowMoving || !FDataLink->Active() || FDataLink->DataSet() != ds;
    };
    // The dragged record's row scrolls with the records: it stays the row
    // the drop is compared with, also once it has left the window.
    if (Row >= top + DataRowCount() || Y > v.CellsEnd) {
      // To the last record shown, then one on: one record per step, as upwards.
      // Each move runs the dataset's scroll handlers, which may free the grid.
      const TPaintTimeMark mark = MarkPaintTime();
      ds->MoveBy(FDataLink->RecordCount() - 1 - FDataLink->ActiveRecord());
      EndPaintTimeEvent(this, mark);
      if (dragEnded()) return;
      const int moved = ds->MoveBy(1);
      EndPaintTimeEvent(this, mark);
      if (dragEnded()) return;
      FPrivate->FMoveRowSour -= moved;
      Row = top + DataRowCount() - 1;
      Update();
    } else if (Row < top) {
      const TPaintTimeMark mark = MarkPaintTime();
      ds->MoveBy(-FDataLink->ActiveRecord());
      EndPaintTimeEvent(this, mark);
      if (dragEnded()) return;
      const int moved = ds->MoveBy(-1);
      EndPaintTimeEvent(this, mark);
      if (dragEnded()) return;
      FPrivate->FMoveRowSour -= moved;
      Row = top;
      Update();
    }
    if (!MoveBookmarkedRows(Row - top, level, true) || !*alive) return;
  }
  FPrivate->FMoveRowDest = Row;
  FPrivate->FMoveRowDestLevel = level;
  FillDrawInfo(info);
  const int left = x != 0 ? x : info.ColAxis.FixedEnd;
  ShowRowMoveMarker(left, info.ColAxis.LastWholeCellEnd);
  FPrivate->FMoveRowLeftBounds = x;
}

void TCustomDBGridEx::ShowRowMoveMarker(int Left, int Right) {
  if (FPrivate->FDBGridExState != dgsRowMoving) return;
  const bool down = FPrivate->FMoveRowSour < FPrivate->FMoveRowDest ||
                    (FPrivate->FMoveRowSour == FPrivate->FMoveRowDest &&
                     FPrivate->FMoveRowDestLevel < FPrivate->FMoveRowSourLevel);
  const TRect r = CellBounds(0, FPrivate->FMoveRowDest);
  const int y = down ? r.Bottom : r.Top;
  FPrivate->FDataRowMoveLeftBoundary = Left;
  FPrivate->FDataRowMoveRightBoundary = Right;
  FPrivate->FRowMoveMarkerShown = true;
  if (!HandleAllocated()) return;
  TGridMoveLineEx* line = SharedGridMoveLine();
  if (line->Visible())
    line->MoveToFor(this, ClientToScreen(TPoint{Left, y}));
  else
    line->StartShow(this, ClientToScreen(TPoint{Left, y}), std::max(1, Right - Left), false);
}

void TCustomDBGridEx::HideRowMoveMarker() {
  FPrivate->FRowMoveMarkerShown = false;
  if (TGridMoveLineEx* line = ExistingGridMoveLine()) line->HideWindow();
}

void TCustomDBGridEx::EndRowMoving(int X, int Y, bool Apply) {
  KillGridTimer();
  HideRowMoveMarker();
  FPrivate->FDBGridExState = dgsNormal;
  if (!Apply) return;
  int from = FPrivate->FMoveRowSour, to = FPrivate->FMoveRowDest;
  if (!ValidateRowMove(from, to, TPoint{X, Y})) return;
  if (FPrivate->FMoveRowDest != FPrivate->FMoveRowSour ||
      FPrivate->FMoveRowDestLevel != FPrivate->FMoveRowSourLevel)
    MoveBookmarkedRows(FPrivate->FMoveRowDest - TopDataOffset(), FPrivate->FMoveRowDestLevel, false);
}

bool TCustomDBGridEx::MoveBookmarkedRows(int DataRow, int TreeLevel, bool CheckOnly) {
  if (FPrivate->FBookmarks->Count() > 0)
    return MoveDataRows(FPrivate->FBookmarks.get(), DataRowToRecNo(DataRow), TreeLevel, CheckOnly);
  TBMListEx list;
  list.AppendItem(FPrivate->FMoveBookmarkSour);
  return MoveDataRows(&list, DataRowToRecNo(DataRow), TreeLevel, CheckOnly);
}

int TCustomDBGridEx::DataRowToRecNo(int DataRow) {
  if (!FDataLink->Active()) return 0;
  if (FPrivate->FIntMemTable) return DataRow + 1;
  const int old = FDataLink->ActiveRecord();
  FDataLink->SetActiveRecord(DataRow);
  int recNo = 0;
  ui::TScopeExit back([this, old] { FDataLink->SetActiveRecord(old); });
  recNo = FDataLink->DataSet()->RecNo();
  return recNo;
}

}  // namespace grid
