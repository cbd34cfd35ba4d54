// Row panels, the row detail panel, the indicator title object and the
// grid's small hit tests (cell buttons, in-title filter buttons).
#include <algorithm>

#include "platform/classes/scoped_change.h"
#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/column_def_values_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/filters/st_db_grid_ex_filter.h"
#include "grid/core/indicator/db_grid_ex_indicator_title.h"
#include "grid/core/panels/grid_row_panel_ex.h"
#include "grid/core/panels/row_detail_panel_ex.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/custom_db_grid_ex_private.h"
#include "grid/core/grid_core_internal.h"
#include "grid/core/grid_data_link_ex.h"
#include "grid/core/scrolling/db_grid_ex_scroll_bar.h"
#include "grid/core/painting/db_grid_ex_style.h"
#include "grid/core/grouping/grid_group_data_tree_ex.h"
#include "grid/editor_support/button_faces.h"
#include "grid/editor_support/edit_buttons.h"
#include "grid/editor_support/tool_routines.h"
#include "platform/data/dataset.h"
#include "platform/ui/paint/canvas.h"
#include "platform/ui/paint/themes.h"

namespace grid {

using ui::TCanvas;

// --- the row panel ---------------------------------------------------------------------

void TCustomDBGridEx::SetRowPanel(TGridRowPanelEx* Value) {
  if (!Value) {
    if (IsLoading()) FPrivate->FGridRowPanel->SetActive(true);
    return;
  }
  FPrivate->FGridRowPanel->Assign(Value);
}

bool TCustomDBGridEx::RowPanelActive() const {
  return FPrivate->FGridRowPanel && FPrivate->FGridRowPanel->Active();
}

bool TCustomDBGridEx::RowPanelTabsLeftToRight() const {
  return FPrivate->FGridRowPanel && FPrivate->FGridRowPanel->TabNavigationType() == rpntLeftToRightPriorityEx;
}

int TCustomDBGridEx::InRowPanelLineHeight() {
  core_detail::FontScope scope(Canvas(), FPrivate->FTitleFont.get());
  return Canvas()->TextHeight(u"Wg") + 4 + (Flat() ? 0 : 1);
}

void TCustomDBGridEx::SortColumnsByRowPanelPlacement() {
  if (!RowPanelActive()) return;
  std::vector<TColumnEx*> order;
  for (int i = 0; i < FColumns->Count(); ++i) order.push_back(FColumns->ColumnAt(i));
  std::stable_sort(order.begin(), order.end(), [](TColumnEx* A, TColumnEx* B) {
    const auto& a = A->RowPlacement();
    const auto& b = B->RowPlacement();
    if (a.Left != b.Left) return a.Left < b.Left;
    if (a.Top != b.Top) return a.Top < b.Top;
    return !A->Visible() && B->Visible();
  });
  ui::TUpdateLock lock(*FColumns);
  for (std::size_t i = 0; i < order.size(); ++i) order[i]->SetIndex(static_cast<int>(i));
}

// Mirrored, client pixel P of the master cell shows its pixel W - 1 - P, as
// the grid's own pixels are mirrored (see RowPanelMasterCellRect).
TColumnEx* TCustomDBGridEx::GetColumnInRowPanelAtPos(TPoint InCellPos, bool IsTitleTypeCell) {
  if (UseRightToLeftAlignment()) InCellPos.X = FPrivate->FGridMasterCellWidth - 1 - InCellPos.X;
  const int lw = GridLineWidth();
  for (int i = 0; i < FColumns->Count(); ++i) {
    TColumnEx* c = FColumns->ColumnAt(i);
    const auto& p = c->RowPlacement();
    TRect r = IsTitleTypeCell
                  ? TRect{p.Left, p.Top, p.Left + p.Width, p.Top + p.Height}
                  : TRect{p.DataCellLeft, p.Top, p.DataCellLeft + p.DataCellWidth, p.Top + p.Height};
    if (FOptions.Contains(dgColLines)) r.Right += lw;
    if (FOptions.Contains(dgRowLines)) r.Bottom += lw;
    if (r.Contains(InCellPos)) return c;
  }
  return nullptr;
}

TColumnEx* TCustomDBGridEx::GetCellRectInRowPanelAtPos(TPoint InCellPos, TRect& ACellRect,
                                                       bool IncludeLines) {
  if (UseRightToLeftAlignment()) InCellPos.X = FPrivate->FGridMasterCellWidth - 1 - InCellPos.X;
  const int lw = GridLineWidth();
  for (int i = 0; i < FColumns->Count(); ++i) {
    TColumnEx* c = FColumns->ColumnAt(i);
    const auto& p = c->RowPlacement();
    TRect r{p.Left, p.Top, p.Left + p.Width, p.Top + p.Height};
    if (IncludeLines && FOptions.Contains(dgColLines)) r.Right += lw;
    if (IncludeLines && FOptions.Contains(dgRowLines)) r.Bottom += lw;
    TRect hit = r;
    if (FOptions.Contains(dgColLines)) hit.Right = std::max(hit.Right, p.Left + p.Width + lw);
    if (FOptions.Contains(dgRowLines)) hit.Bottom = std::max(hit.Bottom, p.Top + p.Height + lw);
    if (hit.Contains(InCellPos)) {
      ACellRect = r;
      return c;
    }
  }
  ACellRect = TRect{};
  return nullptr;
}

TRect TCustomDBGridEx::RowPanelMasterCellRect(int ARow, bool Logical) {
  TGridDrawMetricsEx info;
  FillDrawInfo(info);
  // A line's start even when the data are scrolled past it: the cell rects
  // of the base grid begin at the data area instead.
  auto start = [&](const TGridAxisMetricsEx& A, int N) {
    if (N < A.FixedCount || N >= A.FirstDataCell) return LineStartPixel(A, N);
    int pos = A.DataOrigin;
    for (int i = N; i < A.FirstDataCell; ++i) pos -= A.ExtentOf(i) + A.AxisLineWidth;
    return pos;
  };
  const int left = start(info.ColAxis, FIndicatorOffset);
  const int top = start(info.RowAxis, ARow);
  const int height = ARow >= 0 && ARow < info.RowAxis.TotalCellCount ? info.RowAxis.ExtentOf(ARow) : 0;
  TRect r{left, top, left + FPrivate->FGridMasterCellWidth, top + height};
  if (!Logical && RightToLeft() && !Canvas()->Mirrored()) r = MirrorClientRect(r, info.ColAxis.ClientLength);
  return r;
}

TRect TCustomDBGridEx::RowPanelCellClientRect(int ARow, const TRect& InPanel) {
  const TRect m = RowPanelMasterCellRect(ARow, true);
  TRect r{m.Left + InPanel.Left, m.Top + InPanel.Top, m.Left + InPanel.Right, m.Top + InPanel.Bottom};
  if (RightToLeft() && !Canvas()->Mirrored()) {
    TGridDrawMetricsEx info;
    FillDrawInfo(info);
    r = MirrorClientRect(r, info.ColAxis.ClientLength);
  }
  return r;
}

void TCustomDBGridEx::TrackRowPanelHotColumn(int X, int Y) {
  if (!RowPanelActive()) return;
  const TGridCoord cell = MouseCoord(X, Y);
  TPoint hot{-1, -1};
  if (cell.X >= FIndicatorOffset && cell.Y >= 0 && cell.Y < RowCount()) {
    const int dataCol = RowPanelColumnAt(X, Y, cell.Y < TopDataOffset());
    if (dataCol >= 0) hot = TPoint{dataCol, cell.Y};
  }
  if (hot == FPrivate->FRowPanelHot) return;
  const TPoint old = FPrivate->FRowPanelHot;
  FPrivate->FRowPanelHot = hot;
  for (int row : {old.Y, hot.Y})
    if (row >= 0 && row < RowCount() && FIndicatorOffset < ColCount()) RepaintCell(FIndicatorOffset, row);
}

bool TCustomDBGridEx::RowPanelCellHot(int ARow, int DataCol) const {
  return HotTrackCell().Y == ARow && HotTrackCell().X >= FIndicatorOffset &&
         FPrivate->FRowPanelHot.Y == ARow && FPrivate->FRowPanelHot.X == DataCol;
}

void TCustomDBGridEx::ScrollRowPanelColumnIntoView(int Index) {
  if (Index < 0 || Index >= FColumns->Count() || !HandleAllocated()) return;
  const auto& p = FColumns->ColumnAt(Index)->RowPlacement();
  const int d = p.DataCellLeft, w = p.DataCellWidth;
  TGridDrawMetricsEx info;
  FillDrawInfo(info);
  const int page = info.ColAxis.ClientLength - info.ColAxis.FixedEnd;
  // The panel shows its pixels s .. s + page; the data offset moves, so that
  // painting, the editor and the hit tests all see the new position.
  int s = FSmoothPos.X;
  if (d + w > page + s) {
    int target = d + w - page + (FOptions.Contains(dgColLines) ? GridLineWidth() : 0);
    if (w > page) target = d;
    ScrollDataClamped(target - s, 0);
    s = FSmoothPos.X;
  }
  if (d < s) ScrollDataClamped(d - s, 0);
}

void TCustomDBGridEx::SetInRowPanelCol(int Index) {
  if (Index == FPrivate->FInRowPanelCol) return;
  ScrollRowPanelColumnIntoView(Index);
  FPrivate->FInRowPanelCol = Index;
  SyncInplaceEditor();
  RepaintRow(Row());
}

bool TCustomDBGridEx::HorzScrollIsSmooth() { return HorzScrollBar()->SmoothStep() || RowPanelActive(); }

bool TCustomDBGridEx::VertScrollIsSmooth() { return VertScrollBar()->SmoothStep(); }

void TCustomDBGridEx::GoToCell(int ACol, int ARow, bool MoveAnchor) {
  if (!RowPanelActive()) {
    TCustomGridEx::GoToCell(ACol, ARow, MoveAnchor);
    return;
  }
  // The move's scroll and cell handlers may free the grid.
  const ui::TLifeMark alive = LifeMark();
  MoveToCell(ACol, ARow, true, false, MoveAnchor);
  if (!*alive) return;
  ScrollRowPanelColumnIntoView(FPrivate->FInRowPanelCol);
  if (!*alive) return;
  SyncInplaceEditor();
  if (!*alive) return;
  Click();
}

namespace {

// The grid line under and right of a panel cell, inside its area.
void PanelCellLines(TCanvas* Cv, const TRect& Cell, const TRect& Area, int Lw, TColor Color) {
  if (Lw <= 0) return;
  Cv->Brush()->SetColor(Color);
  if (Cell.Bottom < Area.Bottom)
    Cv->FillRect(TRect{Cell.Left, Cell.Bottom, Cell.Right + Lw, Cell.Bottom + Lw});
  if (Cell.Right < Area.Right) Cv->FillRect(TRect{Cell.Right, Cell.Top, Cell.Right + Lw, Cell.Bottom + Lw});
}

}  // namespace

void TCustomDBGridEx::DrawRowPanelTitle(int ACol, int ARow, TRect ARect, TGridDrawState State) {
  State.Exclude(gdFocused);
  State.Exclude(gdSelected);
  // The filter row under the titles shows each column's filter cell in the
  // column's title place.
  TCellAreaTypeEx area;
  int dataCol = 0, dataRow = 0;
  GetCellType(ACol, ARow, area, dataCol, dataRow);
  area.Horz = 1;
  if (area.Vert != 1) area.Vert = 0;
  DrawRowPanelFixedCells(ARect, FPrivate->FColumnDefValues->Title()->Color(), [&](TRect Cell, int DataCol) {
    TGridDrawState st = State;
    st.Exclude(gdHotTrack);
    if (RowPanelCellHot(ARow, DataCol)) st.Include(gdHotTrack);
    DrawMultiTitleCell(ACol, ARow, area, st, Cell, area.Vert == 1 ? dataRow : -1, DataCol);
  });
}

void TCustomDBGridEx::DrawRowPanelFixedCells(TRect ARect, TColor Background,
                                             const std::function<void(TRect Cell, int DataCol)>& Draw) {
  TCanvas* cv = Canvas();
  cv->Brush()->SetColor(Background);
  cv->FillRect(ARect);
  for (int i = 0; i < FColumns->Count(); ++i) {
    TColumnEx* c = FColumns->ColumnAt(i);
    if (!c->Visible()) continue;
    const auto& p = c->RowPlacement();
    const TRect cell{ARect.Left + p.Left, ARect.Top + p.Top, ARect.Left + p.Left + p.Width,
                     ARect.Top + p.Top + p.Height};
    PanelCellLines(cv, cell, ARect, GridLineWidth(), GridLineColors()->GetDarkColor());
    Draw(cell, i);
  }
}

void TCustomDBGridEx::DrawRowPanelData(int ACol, int ARow, TRect ARect, TGridDrawState State) {
  TCanvas* cv = Canvas();
  cv->Brush()->SetColor(Color());
  cv->FillRect(ARect);
  const int dataRow = ARow - TopDataOffset();
  if (DataGroupingWorks()) {
    TGroupDataTreeNodeEx* node = FPrivate->FGrouping->GroupNodeOfDataRow(dataRow);
    if (node && node->NodeType() == dntDataGroupEx) {
      DrawGroupDataRow(ACol, ARow, ARect, State);
      return;
    }
    DrawExtraFirstColumnArea(ARow, ARect);
    ARect.Left += FPrivate->FExtraFirstColumnWidth;
  }
  const bool current = ARow == Row();
  TCellAreaTypeEx area;
  area.Horz = 1;
  area.Vert = 2;
  // The detail sign leads the first visible column's value, where the cell
  // editor and the presses leave room for it.
  const int signCol =
      FPrivate->FRowDetailPanel->Active() && FDataLink->Active() && !FPrivate->FVisibleColumns.empty()
          ? FPrivate->FVisibleColumns.front()->Index()
          : -1;
  for (int i = 0; i < FColumns->Count(); ++i) {
    TColumnEx* c = FColumns->ColumnAt(i);
    if (!c->Visible()) continue;
    const auto& p = c->RowPlacement();
    TRect cell{ARect.Left + p.DataCellLeft -
                   (DataGroupingWorks() && p.DataCellLeft > 0 ? FPrivate->FExtraFirstColumnWidth : 0),
               ARect.Top + p.Top, 0, ARect.Top + p.Top + p.Height};
    if (DataGroupingWorks() && p.Left == 0) cell.Left = ARect.Left;
    cell.Right = cell.Left + p.DataCellWidth;
    PanelCellLines(cv, cell, ARect, GridLineWidth(), GridLineColors()->GetCellColor(ACol, ARow));
    if (i == signCol && cell.Width() > 18) {
      bool has = false;
      {
        TDrawRecordScope record(this, dataRow);
        has = RowHasDetailPanel();
      }
      if (has) {
        DrawRowDetailSign(cell, dataRow);
      } else {
        cv->Brush()->SetColor(Color());
        cv->FillRect(TRect{cell.Left, cell.Top, cell.Left + 18, cell.Bottom});
      }
      cell.Left += 18;
    }
    TGridDrawState st = State;
    st.Exclude(gdFocused);
    st.Exclude(gdSelected);
    st.Exclude(gdHotTrack);
    if (RowPanelCellHot(ARow, i)) st.Include(gdHotTrack);
    const bool selectedColumn = i == FPrivate->FInRowPanelCol || FOptions.Contains(dgRowSelect);
    if (current && selectedColumn) st.Include(gdSelected);
    if (current && selectedColumn && HoldsFocus()) st.Include(gdFocused);
    DrawDataCell(ACol, ARow, area, st, cell, dataRow, i);
  }
}

void TCustomDBGridEx::DrawRowPanelFooter(int ACol, int ARow, TRect ARect, TGridDrawState State) {
  const int footer = ARow - (RowCount() - ContraRowCount());
  DrawRowPanelFixedCells(ARect, Color(), [&](TRect Cell, int DataCol) {
    TGridDrawState st = State;
    st.Exclude(gdHotTrack);
    if (RowPanelCellHot(ARow, DataCol)) st.Include(gdHotTrack);
    DrawFooterCell(ACol, ARow, TCellAreaTypeEx{1, 4}, st, Cell, footer, DataCol);
  });
}

// --- the cell painting's steps for panels, groups and trees -----------------------------

bool TCustomDBGridEx::PaintPanelsAndGroups(int ACol, int ARow, TCellAreaTypeEx Area, TGridDrawState State,
                                           TRect& ARect, int DataRow, int DataCol) {
  if (RowPanelActive() && Area.Horz != 0) {
    if (Area.Vert == 4)
      DrawRowPanelFooter(ACol, ARow, ARect, State);
    else if (Area.Vert == 2)
      DrawRowPanelData(ACol, ARow, ARect, State);
    else
      DrawRowPanelTitle(ACol, ARow, ARect, State);
    return true;
  }
  if (Area.Vert != 2 || Area.Horz == 0 || !FDataLink->Active()) return false;
  TCanvas* cv = Canvas();
  const bool first =
      !FPrivate->FVisibleColumns.empty() && DataCol == FPrivate->FVisibleColumns.front()->Index();
  if (FPrivate->FRowDetailPanel->Visible() && ARow == Row()) {
    // The detail control lies under the record's own height; left of it the
    // group indent and the tree lines go on down to the next record.
    const int h = DataRowHeight(DataRow);
    if (ARect.Top + h < ARect.Bottom) {
      TRect below{ARect.Left, ARect.Top + h, ARect.Right, ARect.Bottom};
      cv->Brush()->SetColor(Color());
      cv->FillRect(below);
      if (first && DataGroupingWorks()) {
        DrawExtraFirstColumnArea(ARow, below);
        below.Left += FPrivate->FExtraFirstColumnWidth;
      }
      if (first && FPrivate->FFrozenCols > 0 && FPrivate->FIntMemTable &&
          FPrivate->FIntMemTable->RecordViewsAreTree()) {
        TDrawRecordScope record(this, DataRow);
        cv->Brush()->SetColor(Color());
        DrawCellTreeElements(
            cv, TRect{below.Left, below.Top, below.Left + GetCellTreeElmentsAreaWidth(), below.Bottom}, true,
            true);
      }
      ARect.Bottom = ARect.Top + h;
    }
  }
  if (DataGroupingWorks()) {
    TGroupDataTreeNodeEx* node = FPrivate->FGrouping->GroupNodeOfDataRow(DataRow);
    if (node && node->NodeType() == dntDataGroupEx) {
      DrawGroupDataRow(ACol, ARow, ARect, State);
      return true;
    }
    if (first) {
      DrawExtraFirstColumnArea(ARow, ARect);
      ARect.Left += FPrivate->FExtraFirstColumnWidth;
      ARect.Bottom -= 1;
    }
  }
  return false;
}

// The tree area and the detail sign lead the first visible column's value.
// They are drawn once the cell's look is settled (its record current for
// drawing), so the panel's check handler runs after the cell's and the
// column's look handlers.
void TCustomDBGridEx::DrawFirstColumnLead(int DataCol, int DataRow, TGridDrawState State, TRect& ARect) {
  if (FPrivate->FVisibleColumns.empty() || DataCol != FPrivate->FVisibleColumns.front()->Index()) return;
  TCanvas* cv = Canvas();
  if (FPrivate->FIntMemTable && FPrivate->FIntMemTable->RecordViewsAreTree()) {
    const int w = GetCellTreeElmentsAreaWidth();
    DrawCellTreeArea(DataCol, DataRow, TRect{ARect.Left, ARect.Top, ARect.Left + w, ARect.Bottom}, State);
    ARect.Left += w;
  }
  if (FPrivate->FRowDetailPanel->Active()) {
    // Asked of the drawn row's record, not of the current one.
    const bool hasPanel = RowHasDetailPanel();
    if (hasPanel) {
      ARect.Left += DrawRowDetailSign(ARect, DataRow);
    } else {
      cv->Brush()->SetColor(Color());
      cv->FillRect(TRect{ARect.Left, ARect.Top, ARect.Left + 18, ARect.Bottom});
      ARect.Left += 18;
    }
  }
}

// --- the row detail panel --------------------------------------------------------------

void TCustomDBGridEx::SetRowDetailPanel(TRowDetailPanelEx* Value) {
  FPrivate->FRowDetailPanel->Assign(Value);
}

bool TCustomDBGridEx::RowHasDetailPanel() {
  bool has = FPrivate->FRowDetailPanel->Active();
  RaisePaintTimeEvent(OnCheckRowHaveDetailPanel, this, has);
  return has;
}

int TCustomDBGridEx::RowDetailPanelExtraHeight() {
  if (!FPrivate->FRowDetailPanel->Active() || !FPrivate->FRowDetailPanel->Visible()) return 0;
  // A stored height is kept as read, but the row grows by no more than a
  // row can be tall, and a height below nothing takes no room.
  return std::clamp(FPrivate->FRowDetailPanel->Height(), 0, kMaxRowExtent);
}

void TCustomDBGridEx::PlaceRowDetailControl(bool KeepRoom) {
  if (!FPrivate->FRowDetailControl || !HandleAllocated()) return;
  TRowDetailPanelEx* panel = FPrivate->FRowDetailPanel.get();
  const int row = Row();
  const int top = TopDataOffset();
  // A row's height, a scroll and the panel control's own size and
  // visibility run handlers (the row height's, the top-left's, the panel's
  // and its controls' resize, shown and exit) that may free the grid: the
  // placing ends there, and the callers look at the grid's life mark too.
  const ui::TLifeMark alive = LifeMark();
  // The rows get their heights first: whether the panel fits depends on the
  // current row's full height.
  if (FPrivate->FDetailHeightRow >= 0 && FPrivate->FDetailHeightRow != row - top &&
      FPrivate->FDetailHeightRow + top < RowCount())
    UpdateDataRowHeight(FPrivate->FDetailHeightRow);
  if (!*alive) return;
  FPrivate->FDetailHeightRow = -1;
  if (row >= top && row < RowCount()) {
    UpdateDataRowHeight(row - top);
    if (!*alive) return;
    if (RowDetailPanelExtraHeight() > 0) FPrivate->FDetailHeightRow = row - top;
  }
  // A recount puts the top row back at the first record, which would squeeze
  // an open panel under the last rows: it keeps its room. A scroll the user
  // made is left as it is.
  if (KeepRoom && RowDetailPanelExtraHeight() > 0 && row >= top && row >= TopRow() &&
      row <= TopRow() + VisibleRowCount()) {
    const int fit = LargestTopRowShowing(row);
    if (!*alive) return;
    if (TopRow() < fit) SafeMoveTop(fit);
    if (!*alive) return;
  }
  const bool inView = row >= TopRow() && row < TopRow() + VisibleRowCount() + 1 && row >= top;
  const bool show = panel->Active() && (panel->Visible() || Designing()) && inView;
  if (show) {
    int refCol = FixedCols() > FIndicatorOffset ? FIndicatorOffset : LeftCol();
    if (refCol >= ColCount()) refCol = ColCount() - 1;
    TRect ref = CellBounds(refCol, row);
    ref.Bottom = ref.Top + DataRowHeight(row - top);
    const int extra = GetCellTreeElmentsAreaWidth() + FPrivate->FExtraFirstColumnWidth + 18;
    const int clientWidth = ClientWidth();
    int x = ref.Left + extra;
    if (UseRightToLeftAlignment())
      x = clientWidth + GetCellTreeElmentsAreaWidth() + FPrivate->FExtraFirstColumnWidth - ref.Right + 18;
    int width;
    if (panel->Width() > 0 && clientWidth - x >= panel->Width()) {
      width = panel->Width();
    } else if (panel->Width() > 0) {
      width = clientWidth - x;
    } else {
      TGridDrawMetricsEx info;
      FillDrawInfo(info);
      width = info.ColAxis.CellsEnd - x - GridLineWidth();
    }
    const int ptop = ref.Bottom;
    const int room = ClientHeight() - ptop;
    const int height = panel->Height() > 0 && room >= panel->Height() ? panel->Height() : room;
    const int left = UseRightToLeftAlignment() ? clientWidth - x - width : x;
    FPrivate->FRowDetailControl->SetBevels(panel->BevelEdges(), panel->BevelInner(), panel->BevelOuter(),
                                           panel->BevelKind(), panel->BevelWidth());
    FPrivate->FRowDetailControl->SetBorderStyle(panel->BorderStyle());
    FPrivate->FRowDetailControl->SetColor(panel->Color());
    FPrivate->FRowDetailControl->SetBounds(left, ptop, std::max(0, width), std::max(0, height));
    if (!*alive || !FPrivate->FRowDetailControl) return;
    FPrivate->FRowDetailControl->SetVisible(true);
  } else {
    // The keyboard comes back to the grid before the panel hides: hidden
    // with it, the panel's control would hand it to the next control on the
    // form, and that control's exit handler (which may free the grid) would
    // run in the middle of this placing.
    TRowDetailPanelControlEx* box = FPrivate->FRowDetailControl;
    ui::TCustomForm* form = ui::GetParentForm(this);
    ui::TWinControl* active = form ? form->ActiveControl() : nullptr;
    if (active && active != box && box->ContainsControl(active) && CanFocus()) {
      SetFocus();
      if (!*alive || !FPrivate->FRowDetailControl) return;
    }
    FPrivate->FRowDetailControl->SetVisible(false);
    if (!*alive || !FPrivate->FRowDetailControl) return;
    if (Designing() && !panel->Active()) FPrivate->FRowDetailControl->SetBounds(0, 0, 0, 0);
  }
}

int TCustomDBGridEx::DrawRowDetailSign(TRect ARect, int DataRow) {
  if (!FPrivate->FRowDetailPanel->Active()) return 0;
  TCanvas* cv = Canvas();
  const TColor old = cv->Brush()->Color();
  TColor background = Color();
  const int gridRow = DataRow + TopDataOffset();
  const bool current = gridRow == Row();
  // The strip is part of the first column's cell: a selected record, current
  // or bookmarked, shows it in the colour its cells are highlighted with.
  if (FPrivate->FStyle && !FPrivate->FVisibleColumns.empty()) {
    const int dataCol = FPrivate->FVisibleColumns.front()->Index();
    const int gridCol = DataColToGridCol(dataCol);
    if (IsCellSelected(gridCol, gridRow, dataCol)) {
      ui::TFont font;
      FPrivate->FStyle->HighlightDataCellColor(this, gridCol, gridRow, dataCol, DataRow, String(),
                                               TGridDrawState{}, true, background, &font);
    }
  }
  cv->Brush()->SetColor(background);
  TRect strip{ARect.Left, ARect.Top, std::min(ARect.Right, ARect.Left + 18), ARect.Bottom};
  cv->FillRect(strip);
  const bool open = FPrivate->FRowDetailPanel->Visible() && current;
  const bool phase = (FPrivate->FStdDefaultRowHeight % 2 == 1) && (TopRow() % 2 == 1);
  TRect sign{strip.Left, strip.Top, strip.Right,
             strip.Top + std::min(strip.Height(), FPrivate->FStdDefaultRowHeight)};
  DrawTreeElement(cv, sign, open ? 3 : 7, UseRightToLeftAlignment(), 1, 1, phase);
  cv->Brush()->SetColor(old);
  return 18;
}

TRect TCustomDBGridEx::RowPanelDetailSignRect(int ARow) {
  const auto& p = FPrivate->FVisibleColumns.front()->RowPlacement();
  if (p.DataCellWidth <= 18) return TRect{};
  return RowPanelCellClientRect(ARow, TRect{p.DataCellLeft, p.Top, p.DataCellLeft + 18, p.Top + p.Height});
}

// X counts from the left edge of the first visible column's cell.
bool TCustomDBGridEx::PointInRowDetailSign(int X) {
  if (FPrivate->FVisibleColumns.empty()) return false;
  if (RowPanelActive()) {
    const TRect sign = RowPanelDetailSignRect(Row());
    const int left = CellBounds(FIndicatorOffset, Row()).Left;
    return X >= sign.Left - left && X < sign.Right - left && RowHasDetailPanel();
  }
  const TRect cell = CellBounds(DataColToGridCol(FPrivate->FVisibleColumns.front()->Index()), Row());
  if (UseRightToLeftAlignment()) X = cell.Width() - 1 - X;
  const int start = GetCellTreeElmentsAreaWidth() + FPrivate->FExtraFirstColumnWidth;
  return X >= start && X < start + 18 && RowHasDetailPanel();
}

// The press is asked of PointInRowDetailSign, so a descendant that moves
// the sign moves where a press finds it.
bool TCustomDBGridEx::RowDetailSignMouseDown(int X, int Y) {
  const TGridCoord cell = MouseCoord(X, Y);
  if (cell.Y < TopDataOffset() || cell.X < FIndicatorOffset || FPrivate->FVisibleColumns.empty())
    return false;
  // A row panel shows the whole record in its one grid column, whichever
  // column comes first in it.
  if (RowPanelActive()) {
    if (cell.X != FIndicatorOffset) return false;
    const TRect sign = RowPanelDetailSignRect(cell.Y);
    if (Y < sign.Top || Y >= sign.Bottom) return false;
  } else if (cell.X != DataColToGridCol(FPrivate->FVisibleColumns.front()->Index())) {
    return false;
  }
  return PointInRowDetailSign(X - CellBounds(cell.X, cell.Y).Left);
}

void TCustomDBGridEx::CellEditRect(int ACol, int ARow, TRect& Rect) {
  if (RowPanelActive() && FPrivate->FInRowPanelCol >= 0 && FPrivate->FInRowPanelCol < FColumns->Count()) {
    Rect = RowPanelEditRect(FPrivate->FInRowPanelCol);
    return;
  }
  TCustomGridEx::CellEditRect(ACol, ARow, Rect);
  const bool firstVisible = !FPrivate->FVisibleColumns.empty() &&
                            ACol == DataColToGridCol(FPrivate->FVisibleColumns.front()->Index());
  // The indent and the detail sign lead the first column: at its right end
  // when the grid is mirrored.
  auto lead = [&](int Width) {
    if (UseRightToLeftAlignment())
      Rect.Right -= Width;
    else
      Rect.Left += Width;
  };
  if (DataGroupingWorks() && firstVisible) lead(FPrivate->FExtraFirstColumnWidth);
  if (FPrivate->FRowDetailPanel->Active() && firstVisible && Rect.Width() > 18) lead(18);
  if (FPrivate->FRowDetailPanel->Visible() && ARow == Row())
    Rect.Bottom = Rect.Top + DataRowHeight(ARow - TopDataOffset());
}

// --- hit tests ---------------------------------------------------------------------------

bool TCustomDBGridEx::PointInCellButton(TPoint P, TRect CellRect, TRect& ButtonRect) {
  int w = Flat() ? FlatButtonWidth + (ui::ThemesEnabled() ? 0 : 1) : EditorSystemMetrics().VScrollWidth;
  if (FOptionsEx.Contains(dghFixed3D))
    CellRect = TRect{CellRect.Left + 1, CellRect.Top + 1, CellRect.Right - 1, CellRect.Bottom - 1};
  w = std::min(w, CellRect.Width() / 2);
  ButtonRect = TRect{CellRect.Right - w, CellRect.Top, CellRect.Right, CellRect.Bottom};
  if (FPrivate->FInplaceEditorButtonHeight > 0 && FPrivate->FInplaceEditorButtonHeight < CellRect.Height()) {
    ButtonRect.Top = CellRect.Top + (CellRect.Height() - FPrivate->FInplaceEditorButtonHeight) / 2;
    ButtonRect.Bottom = ButtonRect.Top + FPrivate->FInplaceEditorButtonHeight;
  }
  return ButtonRect.Contains(P);
}

int TCustomDBGridEx::TitleFilterButtonHitTest(TGridCoord Cell, TPoint P, TRect& ButtonRect, TRect CellRect) {
  ButtonRect = TRect{};
  if (!FOptions.Contains(dgTitles) || Cell.Y != 0 || Cell.X < FIndicatorOffset ||
      !FPrivate->FFilterRow->InTitles())
    return 0;
  const int dataCol = GridColToDataCol(Cell.X);
  if (dataCol < 0 || dataCol >= FColumns->Count()) return 0;
  if (IsUseMultiTitle() && dataCol < static_cast<int>(FPrivate->FLeafFieldArr.size()) &&
      FPrivate->FLeafFieldArr[static_cast<std::size_t>(dataCol)].FLeaf)
    CellRect.Top = CellRect.Bottom - FPrivate->FLeafFieldArr[static_cast<std::size_t>(dataCol)].FLeaf->Height;
  if (RowPanelActive()) {
    // The panel cell where painting puts it, whatever part of the master
    // cell the given rectangle shows.
    const TRect master = RowPanelMasterCellRect(Cell.Y);
    TRect inPanel;
    if (!GetCellRectInRowPanelAtPos(TPoint{P.X - master.Left, P.Y - master.Top}, inPanel, false)) return 0;
    CellRect = RowPanelCellClientRect(Cell.Y, inPanel);
  }
  if (!UseRightToLeftAlignment()) return PointInCellButton(P, CellRect, ButtonRect) ? 8 : 0;
  // Mirrored, the button is painted at the cell's left end.
  const int w = ClientWidth();
  const bool hit = PointInCellButton(TPoint{w - 1 - P.X, P.Y}, MirrorClientRect(CellRect, w), ButtonRect);
  ButtonRect = MirrorClientRect(ButtonRect, w);
  return hit ? 8 : 0;
}

TGridOptions TCustomDBGridEx::DesignOptionsForState() {
  if (!Designing()) return TCustomGridEx::Options();
  if (FColumns->State() != csCustomized) return TGridOptions{goColSizing};
  if (RowPanelActive()) return TGridOptions{goRowSizing, goColSizing, goColMoving};
  return TGridOptions{goColSizing, goColMoving};
}

void TCustomDBGridEx::SetIndicatorTitle(TDBGridExIndicatorTitle* Value) {
  FPrivate->FIndicatorTitle->Assign(Value);
}

}  // namespace grid
