// Binding and layout of the data grid: its reactions to the data link, the
// layout run that turns columns into grid columns and measures rows and
// titles, the property setters feeding it, the indicator width, automatic
// column widths and fitting columns to their data.
#include <algorithm>
#include <cmath>

#include "platform/classes/scoped_change.h"
#include "grid/core/columns/column_title_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/columns/column_footer_ex.h"
#include "grid/core/columns/db_grid_ex_sum_list.h"
#include "grid/core/selection/db_grid_ex_selection.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/custom_db_grid_ex_private.h"

#include "grid/core/grouping/db_grid_ex_data_groups_ex.h"
#include "grid/core/grouping/grid_group_data_tree_ex.h"
#include "grid/core/panels/row_detail_panel_ex.h"
#include "grid/core/db_grid_ex_center.h"
#include "grid/core/db_grid_ex_module.h"
#include "grid/core/scrolling/db_grid_ex_scroll_bar.h"
#include "grid/core/grid_core_internal.h"
#include "grid/core/grid_data_link_ex.h"
#include "grid/editor_support/button_faces.h"
#include "grid/foundation/grid_messages.h"
#include "platform/data/dataset.h"
#include "platform/runtime/convert.h"
#include "platform/ui/widgets/menus.h"
#include "platform/ui/paint/themes.h"

namespace grid {

using namespace ui;
using core_detail::FontScope;

namespace core_detail {

TLineMetrics MeasureLine(TCanvas* Canvas, const TFont* Font) {
  FontScope scope(Canvas, Font);
  TLineMetrics m;
  m.Height = Canvas->TextHeight(u"Wg");
  return m;
}

}  // namespace core_detail

// --- reactions to the data link ----------------------------------------------------

void TCustomDBGridEx::DataLinkFieldsRemade() {
  if (Columns()) Columns()->ActiveChanged();
}

void TCustomDBGridEx::DataLinkActiveChanged(bool Value) {
  ++FPrivate->FTakenAway;
  // Records dragged out of a table that closes have nowhere to go, and the
  // drag's timer must not scroll a dataset that is gone.
  if (!Value && FPrivate->FDBGridExState == dgsRowMoving) EndMouseTracking();
  // The detail panel's hide handler and the selection's handler may free
  // the grid.
  const TLifeMark alive = LifeMark();
  if (!Value && FPrivate->FRowDetailPanel && FPrivate->FRowDetailPanel->Visible()) {
    FPrivate->FRowDetailPanel->SetVisible(false);
    if (!*alive) return;
  }
  ReacquireMemTableInterface();
  if (!Value) LeaveEditorMode();
  if (FPrivate->FSelection) FPrivate->FSelection->ResetOnLinkChange(Value);
  if (!*alive) return;
  FPrivate->FSumList->SetDataSet(Value ? FDataLink->DataSet() : nullptr);
  if (UsesMemTableView()) {
    if (DataGroupingWorks()) {
      SortMarkingChanged();
      if (!*alive) return;
    }
    FollowMemTableRecordEvent(-1, mtrAllChangedEx, -1);
    if (!*alive) return;
    RecountRows();
  }
  if (IsDestroying()) return;
  LayoutChanged();
  if (!*alive) return;
  if (Value && AlwaysShowsEditor()) EnterEditorMode();
  SyncVertScrollBar();
  ReacquireMemTableInterface();
  FColumns->ActiveChanged();
}

void TCustomDBGridEx::HandleDataSetChanged() {
  if (!HandleAllocated() || FPrivate->FSumList->Recalculating()) return;
  // The panel's hide handler and the sums' handlers may free the grid.
  const TLifeMark alive = LifeMark();
  // The panel belongs to the record it was opened on; another record made
  // current by the change closes it.
  if (FPrivate->FRowDetailPanel->Visible() && FDataLink->Active())
    if (db::TDataSet* ds = FDataLink->DataSet())
      if (ds->CompareBookmarks(ds->GetBookmark(), FDataLink->LastBookmark()) != 0)
        FPrivate->FRowDetailPanel->SetVisible(false);
  if (!*alive) return;
  // So does a choice made in the cell editor's list, and closing the
  // dataset leaves no record for it.
  if (db::TDataSet* ds = FDataLink->Active() ? FDataLink->DataSet() : nullptr;
      !ds || ds->CompareBookmarks(ds->GetBookmark(), FDataLink->LastBookmark()) != 0)
    if (!CloseEditorListOnRecordChange()) return;
  // In the designer the sum list leaves the dataset's events alone: this
  // news of a change is when its sums are counted again, once no record is
  // being edited (the count walks the records).
  if (Designing() && FPrivate->FSumList->Active() && FDataLink->Active() &&
      FDataLink->DataSet()->State() == db::dsBrowse)
    FPrivate->FSumList->RecalcAll();
  if (!*alive) return;
  const int width = CalcIndicatorColWidth();
  // Counting the rows again places the editor, whose cell handlers may
  // free the grid.
  if (width == FPrivate->FRecNoTextWidth) {
    RecountRows();
  } else {
    FPrivate->FRecNoTextWidth = width;
    FPrivate->FSizeChanged = true;
    RelayoutGrid();
  }
  if (!*alive) return;
  const bool barWas = VertScrollBar()->IsScrollBarVisible();
  SyncVertScrollBar();
  if (!*alive) return;
  if (barWas != VertScrollBar()->IsScrollBarVisible() && FPrivate->FAutoFitColWidths && !Designing() &&
      !IsLoading())
    DeferLayout();
  SyncCurrentRow();
  if (!*alive) return;
  RefreshEditorPlacement();
  if (!*alive) return;
  if (FPrivate->FRowDetailPanel->Active()) PlaceRowDetailControl();
  if (!*alive) return;
  Invalidate();
}

void TCustomDBGridEx::BuildFieldMap() {
  if (FColumns->State() == csCustomized) {
    // Configured columns keep their places even when their field is missing.
    FDataLink->SetSparseMap(true);
    for (int i = 0; i < FColumns->Count(); ++i) FDataLink->AddMapping(FColumns->ColumnAt(i)->FieldName());
    return;
  }
  // Without configured columns the grid shows every visible field in the
  // dataset's order.
  db::TDataSet* ds = FDataLink->DataSet();
  FDataLink->SetSparseMap(false);
  if (!ds) return;
  for (int i = 0; i < ds->FieldCount(); ++i)
    if (ds->Fields(i)->Visible()) FDataLink->AddMapping(ds->Fields(i)->FieldName());
}

// --- the layout run ------------------------------------------------------------------

void TCustomDBGridEx::InternalLayout() {
  if (IsLoading() || IsDestroying()) return;
  ++FPrivate->FLayoutRuns;
  FPrivate->FColWidthsChanged = false;
  RemovePendingMessage(this, WM_GRIDDEFERREDLAYOUT);
  const TLifeMark alive = LifeMark();
  {
    TGridPaintLock paint(this);
    LayoutSteps();
  }
  // Scroll ranges wait while painting is locked.
  if (*alive) RecalcScrollRanges();
}

// The steps set widths, the first column and the current row, whose
// handlers (and the resize of bars coming and going) may free the grid: it
// stops after any step that did.
void TCustomDBGridEx::LayoutSteps() {
  const TLifeMark alive = LifeMark();
  FColumns->FreeDefaultColumnsAfterStored();
  FIndicatorOffset = HasIndicatorColumn() ? 1 : 0;
  FDataLink->ClearMapping();
  if (FDataLink->Active()) BuildFieldMap();
  FColumns->SyncWithFieldMap();
  if (!*alive) return;

  FPrivate->FVisibleColumns.clear();
  int hidden = 0, seenVisible = 0;
  bool inZone = true;
  for (int i = 0; i < FColumns->Count(); ++i) {
    TColumnEx* column = FColumns->ColumnAt(i);
    if (column->Visible()) {
      FPrivate->FVisibleColumns.push_back(column);
      if (++seenVisible > FPrivate->FFrozenCols) inZone = false;
    } else if (inZone) {
      ++hidden;
    }
  }
  if (HandleAllocated()) {
    UpdateExtraFirstColumnWidth();
    if (RowPanelActive()) {
      FColumns->RelayoutCellsInRowPanel();
      SortColumnsByRowPanelPlacement();
      FColumns->RelayoutCellsInRowPanel();
    }
    if (DataGrouping()->GroupPanelVisible()) FPrivate->FGrouping->LayoutGroupPanelItems();
  }
  if (!*alive) return;
  LayoutFixedColumns(hidden);
  if (!*alive) return;
  LayoutRowHeights();
  if (!*alive) return;
  LayoutScrollBars();
  if (!*alive) return;
  if (RowPanelActive() && FPrivate->FGridMasterCellHeight > 0) {
    FPrivate->FStdDefaultRowHeight = FPrivate->FGridMasterCellHeight;
    // The records' own heights follow the master cell at the next recount.
    FPrivate->FColWidthsChanged = true;
  }
  UpdateRowPanelColWidths();
  if (!*alive) return;
  LayoutAutoFitWidths();
  if (!*alive) return;
  if (RowPanelActive() && FPrivate->FAutoFitColWidths && HandleAllocated()) {
    const int lw = GridLineWidth();
    const int available =
        ClientWidth() - (HasIndicatorColumn() ? ColWidths(0) : 0) - (FOptions.Contains(dgColLines) ? 1 : 0);
    FColumns->ScaleWidths(FPrivate->FGridMasterCellWidth + lw, available);
    if (!*alive) return;
  }
  LayoutTitleHeight();
  if (!*alive) return;
  if (RowPanelActive() && FPrivate->FGridMasterCellHeight > 0)
    FPrivate->FTitleRowHeight = FPrivate->FGridMasterCellHeight;
  UpdateRowPanelColWidths();
  if (!*alive) return;
  const int leftCol = LeftCol();
  try {
    RecountRows();
  } catch (...) {
    if (*alive && FOptions.Contains(dgRowSelect) && leftCol < ColCount()) SetLeftCol(leftCol);
    throw;
  }
  if (!*alive) return;
  if (FOptions.Contains(dgRowSelect) && leftCol < ColCount() && leftCol >= FixedCols()) SetLeftCol(leftCol);
  if (!*alive) return;
  if (FPrivate->FRowDetailPanel->Active()) PlaceRowDetailControl();
  if (!*alive) return;
  SyncCurrentRow();
  if (!*alive) return;
  Invalidate();
  // Columns the layout freed must leave the column selection before the
  // next paint asks it about them.
  if (FPrivate->FSelection->SelectionType() == gstColumns) {
    FPrivate->FSelection->Columns()->Refresh();
    FPrivate->FSelection->Refresh();
  }
  FPrivate->FFilterRow->PlaceEditor(false);
  LayoutLineColors();
}

void TCustomDBGridEx::SetContraColCount(int Value) {
  if (Value < 0) ThrowGridOperationError(SContraColNegative);
  if (Value == FPrivate->FWantedContraColCount) return;
  FPrivate->FWantedContraColCount = Value;
  // Which lines are pinned follows from the columns: only the layout knows.
  LayoutChanged();
}

void TCustomDBGridEx::LayoutFixedColumns(int HiddenInFrozen) {
  const int visible = static_cast<int>(FPrivate->FVisibleColumns.size());
  const int count = FColumns->Count();
  int colCount, fixed, frozen, contra;
  if (FDataLink->Active() || FColumns->State() == csCustomized) {
    const int f = FPrivate->FFrozenCols < visible
                      ? FPrivate->FFrozenCols + HiddenInFrozen + FIndicatorOffset
                      : FIndicatorOffset + std::max(0, visible - 1) + HiddenInFrozen;
    contra = std::max(0, std::min(FPrivate->FWantedContraColCount, visible - f));
    colCount = count + FIndicatorOffset - contra;
    fixed = f;
    frozen = fixed - FIndicatorOffset;
  } else {
    colCount = count + FIndicatorOffset;
    contra = 0;
    fixed = HiddenInFrozen + FIndicatorOffset - (visible == 0 ? 1 : 0);
    frozen = 0;
  }
  colCount = std::max(1, colCount);
  fixed = std::clamp(fixed, 0, colCount - 1);
  frozen = std::clamp(frozen, 0, fixed);
  // Each may move the first column or change widths, whose handlers may
  // free the grid.
  const TLifeMark alive = LifeMark();
  if (FixedCols() > fixed) SetFixedCols(fixed);
  if (!*alive) return;
  TCustomGridEx::SetContraColCount(contra);
  if (!*alive) return;
  SetColCount(colCount);
  if (!*alive) return;
  SetFixedCols(fixed);
  if (!*alive) return;
  SetFrozenColCount(frozen);
}

std::int64_t TCustomDBGridEx::DefaultRowExtent(int RowHeight, int RowLines) {
  const core_detail::TLineMetrics m = core_detail::MeasureLine(Canvas(), Font());
  if (RowHeight > 0 || RowLines > 0) return RowHeight + std::int64_t{m.ExternalLeading + m.Height} * RowLines;
  const int c = (Flat() ? 1 : 3) + (FOptions.Contains(dgRowLines) ? GridLineWidth() : 0);
  return c + std::max(1, m.Height);
}

void TCustomDBGridEx::LayoutRowHeights() {
  const core_detail::TLineMetrics m = core_detail::MeasureLine(Canvas(), Font());
  const int c = (Flat() ? 1 : 3) + (FOptions.Contains(dgRowLines) ? GridLineWidth() : 0);
  const int t = std::max(1, m.Height);
  int height = static_cast<int>(
      std::min<std::int64_t>(DefaultRowExtent(FPrivate->FRowHeight, FPrivate->FRowLines), kMaxRowExtent));
  if (FOptionsEx.Contains(dghFitRowHeightToText)) {
    // Whole text lines: up to half a line is dropped, more becomes a line;
    // less than a line (the height may be below the cell's own room, C) is
    // one line.
    const int over = height - c, q = over / t, r = over % t;
    height = over < t ? c + t : r <= t / 2 ? c + q * t : c + (q + 1) * t;
    FPrivate->FRowLines = (height - c) / t;
    FPrivate->FRowHeight = c;
  }
  FPrivate->FStdDefaultRowHeight = height;
  if (static_cast<int>(std::lround(1.5 * FPrivate->FInplaceEditorButtonWidth)) >= height)
    FPrivate->FInplaceEditorButtonHeight = height;
  else
    FPrivate->FInplaceEditorButtonHeight = ButtonHeightFromWidth(FPrivate->FInplaceEditorButtonWidth, Flat());
  FPrivate->FAllowWordWrap =
      m.ExternalLeading + m.Height + m.InternalLeading + FPrivate->FInterlinear < height;
  if (FOptions.Contains(dgTitles) && !IsUseMultiTitle()) {
    int title = 0;
    for (int i = 0; i < FColumns->Count(); ++i)
      title =
          std::max(title, core_detail::MeasureLine(Canvas(), FColumns->ColumnAt(i)->Title()->Font()).Height);
    if (FColumns->Count() == 0) title = core_detail::MeasureLine(Canvas(), FPrivate->FTitleFont.get()).Height;
    FPrivate->FTitleRowHeight = title + FPrivate->FInterlinear;
  }
}

bool TCustomDBGridEx::UsesExtendedMemTableScrolling() {
  return UsesMemTableView() && FPrivate->FCenter && FPrivate->FCenter->UseExtendedScrollingForMemTable();
}

void TCustomDBGridEx::LayoutScrollBars() {
  const bool horz = (!FPrivate->FAutoFitColWidths || Designing()) && HorzScrollBar()->Visible() &&
                    !HorzScrollBar()->ExtScrollBar();
  const bool vert =
      VertScrollBar()->Visible() && UsesExtendedMemTableScrolling() && VertScrollBar()->SmoothStep();
  TScrollStyle style = vert ? (horz ? ssBoth : ssVertical) : (horz ? ssHorizontal : ssNone);
  if (style != ScrollBars()) {
    SetScrollBars(style);
    if (HandleAllocated()) SyncVertScrollBar();
  }
}

void TCustomDBGridEx::LayoutAutoFitWidths() {
  if (!FPrivate->FAutoFitColWidths || Designing() || !HandleAllocated()) return;
  SyncVertScrollBar();
  const bool colLines = FOptions.Contains(dgColLines);
  const int indicator = FIndicatorOffset > 0 ? ColWidths(0) : 0;
  const int visibleCount = static_cast<int>(FPrivate->FVisibleColumns.size());
  auto fits = [](TColumnEx* C) { return C->AutoFitColWidth() && !C->NotInWidthRange(); };
  for (TColumnEx* column : FPrivate->FVisibleColumns) column->SetNotInWidthRange(false);
  int w = 0;
  for (int pass = 0; pass < visibleCount; ++pass) {
    int p = 0, s = 0;
    for (TColumnEx* column : FPrivate->FVisibleColumns) {
      if (fits(column))
        p += column->InitWidth();
      else
        s += column->Width();
    }
    w = std::max(0, std::max(ClientWidth(), FPrivate->FMinAutoFitWidth) - s) - indicator -
        (colLines ? visibleCount : 0) - ((FIndicatorOffset > 0 && colLines) ? 1 : 0) -
        FPrivate->FExtraFirstColumnWidth;
    // Columns whose starting widths are all 0 have no shares to scale.
    if (p == 0) return;
    bool limited = false;
    for (TColumnEx* column : FPrivate->FVisibleColumns) {
      if (!fits(column)) continue;
      const int share = rtl::MulDiv(column->InitWidth(), w, p);
      column->SetWidth(share);
      if (column->Width() != share) {
        column->SetNotInWidthRange(true);
        limited = true;
      }
    }
    if (!limited) break;
  }
  int total = 0;
  TColumnEx* last = nullptr;
  for (TColumnEx* column : FPrivate->FVisibleColumns)
    if (fits(column)) {
      total += column->Width();
      last = column;
    }
  if (last && total != w) last->SetWidth(std::max(0, last->Width() + w - total));
}

TFont* TCustomDBGridEx::TallestTitleFont() {
  TFont* tallest = FPrivate->FTitleFont.get();
  int best = -1;
  for (int i = 0; i < FColumns->Count(); ++i) {
    TFont* f = FColumns->ColumnAt(i)->Title()->Font();
    const int h = core_detail::MeasureLine(Canvas(), f).Height;
    if (h > best) {
      best = h;
      tallest = f;
    }
  }
  return tallest;
}

void TCustomDBGridEx::LayoutTitleHeight() {
  if (!FOptions.Contains(dgTitles)) return;
  if (FPrivate->FTitleHeight != 0 || FPrivate->FTitleLines != 0) {
    const core_detail::TLineMetrics m = core_detail::MeasureLine(Canvas(), TallestTitleFont());
    // Heights from a window layout may lie beyond any screen or below zero:
    // the row is kept paintable, and never overlaps the rows under it.
    const std::int64_t full = std::int64_t{FPrivate->FTitleLines} * m.Height + m.ExternalLeading +
                              FPrivate->FTitleHeight + 2 + (FOptions.Contains(dgRowLines) ? 1 : 0);
    FPrivate->FTitleHeightFull = static_cast<int>(std::clamp<std::int64_t>(full, 0, kMaxRowExtent));
    FPrivate->FTitleRowHeight = FPrivate->FTitleHeightFull;
  }
  if (IsUseMultiTitle()) {
    FPrivate->FHeadTree->CreateFieldTree(this);
    FontScope scope(Canvas(), FPrivate->FTitleFont.get());
    const int height = CalcHeadTreeHeights(FPrivate->FHeadTree.get());
    FPrivate->FTitleRowHeight = height - (FOptionsEx.Contains(dghFixed3D) ? 1 : 3);
  }
}

void TCustomDBGridEx::LayoutLineColors() {
  TColor dark;
  if (Flat())
    dark = TColor(0x808080);
  else if (ThemesEnabled())
    dark = FOptionsEx.Contains(dghFixed3D) ? clBtnShadow : cl3DDkShadow;
  else
    dark = clBlack;
  GridLineColors()->SetColor(TGridLineColorsEx::DarkColor, dark);
  const bool raised = FOptionsEx.Contains(dghFooter3D) || FPrivate->FFooterColor != clWindow;
  GridLineColors()->SetColor(
      TGridLineColorsEx::VertAreaContraBorderColor,
      raised ? GridLineColors()->GetDarkColor() : GridLineColors()->GetCellColor(0, 0));
}

// --- window creation, loading, scaling ---------------------------------------------

void TCustomDBGridEx::InitWidget() {
  {
    TGridUpdateLock lock(this);
    TCustomGridEx::InitWidget();
  }
  FPrivate->FInplaceEditorButtonWidth = Flat() ? FlatButtonWidth : EditorSystemMetrics().VScrollWidth;
  if (static_cast<int>(std::lround(1.5 * FPrivate->FInplaceEditorButtonWidth)) >=
      FPrivate->FStdDefaultRowHeight)
    FPrivate->FInplaceEditorButtonHeight = FPrivate->FStdDefaultRowHeight;
  else
    FPrivate->FInplaceEditorButtonHeight = ButtonHeightFromWidth(FPrivate->FInplaceEditorButtonWidth, Flat());
  // Panel cells are placed by text heights, which need the window.
  if (FPrivate->FAutoFitColWidths || RowPanelActive()) {
    RelayoutGrid();
  } else if (FPrivate->FLayoutLock == 0 && !IsLoading()) {
    UpdateRowPanelColWidths();
    RecountRows();
    SyncCurrentRow();
  }
  SyncVertScrollBar();
  if (DataGrouping()->GroupPanelVisible()) FPrivate->FGrouping->UpdateGroupPanelIndent();
  FPrivate->FOriginalImeName = ImeName();
  FPrivate->FOriginalImeMode = ImeMode();
}

void TCustomDBGridEx::Loaded() {
  TCustomGridEx::Loaded();
  ApplyOptions(FOptions, FOptionsEx);
  if (FColumns->Count() > 0) {
    SetColCount(FColumns->Count());
    if (FPrivate->FAutoFitColWidths && !Designing()) {
      {
        const ui::TUpdateLock update(FColumns.get());
        for (int i = 0; i < FColumns->Count(); ++i)
          FColumns->ColumnAt(i)->SetInitWidth(FColumns->ColumnAt(i)->Width());
      }
      SetScrollBars(ssNone);
    }
    SetSortMarkedColumns();
  }
  if (DataSource()) FPrivate->FSumList->ActivateAfterLoad();
  if (Designing() && FPrivate->FRowDetailPanel->Active()) FPrivate->FRowDetailPanel->SetVisible(true);
  // Group levels read their column names before the columns existed.
  DataGrouping()->RefreshLevelColumns();
  RelayoutGrid();
  // A second run once the message loop has settled the window's size.
  if (TryLockLayout()) DeferLayout();
}

void TCustomDBGridEx::ApplyScaling(int M, int D, bool Loading) {
  if (M == D || D == 0) return;
  // Fonts scale by their own sizes; each keeps what it was set to.
  const bool fonts = true;
  (void)Loading;
  if (!ParentFont() && fonts) {
    FPrivate->FTitleFont->SetSize(rtl::MulDiv(FPrivate->FTitleFont->Size(), M, D));
    FPrivate->FFooterFont->SetSize(rtl::MulDiv(FPrivate->FFooterFont->Size(), M, D));
  }
  ui::TUpdateLock lock(*FColumns);
  int before = 0, sum = 0;
  for (int i = 0; i < FColumns->Count(); ++i) {
    TColumnEx* column = FColumns->ColumnAt(i);
    const auto assigned = column->AssignedValues();
    auto scale = [&](TFont* F) { F->SetSize(rtl::MulDiv(F->Size(), M, D)); };
    if (assigned.Contains(cvFont)) scale(column->Font());
    if (assigned.Contains(cvTitleFont)) scale(column->Title()->Font());
    if (column->Footer()->AssignedValues().Contains(cvFooterFont)) scale(column->Footer()->Font());
    for (int k = 0; k < column->Footers()->Count(); ++k)
      if (column->Footers()->FooterAt(k)->AssignedValues().Contains(cvFooterFont))
        scale(column->Footers()->FooterAt(k)->Font());
    // Scaled running sums keep the total exact where each width alone would round.
    sum += column->Width();
    const int scaled = rtl::MulDiv(sum, M, D);
    column->SetWidth(scaled - before);
    before = scaled;
  }
}

void TCustomDBGridEx::DefaultHandler(TMessage& Message) {
  if (Message.Msg != WM_RBUTTONUP) {
    TCustomGridEx::DefaultHandler(Message);
    return;
  }
  // The inherited handling shows the grid's own menu, whose handlers may free the grid.
  auto alive = LifeMark();
  TCustomGridEx::DefaultHandler(Message);
  if (!*alive) return;
  const TPoint p{static_cast<std::int16_t>(LoWord(Message.LParam)),
                 static_cast<std::int16_t>(HiWord(Message.LParam))};
  const TGridCoord cell = MouseCoord(p.X, p.Y);
  if (cell.X < FIndicatorOffset || cell.Y < 0) return;
  const int dataCol = GridColToDataCol(cell.X);
  if (dataCol < 0 || dataCol >= FColumns->Count()) return;
  TPopupMenu* menu = FColumns->ColumnAt(dataCol)->PopupMenu();
  if (!menu || !menu->AutoPopup()) return;
  AbortGridState();
  menu->SetPopupComponent(this);
  const TPoint screen = ClientToScreen(p);
  menu->Popup(screen.X, screen.Y);
  Message.Result = 1;
}

// --- property setters ----------------------------------------------------------------

void TCustomDBGridEx::SetTitleFont(TFont* Value) {
  FPrivate->FTitleFont->Assign(Value);
  if (FOptions.Contains(dgTitles)) LayoutChanged();
}

void TCustomDBGridEx::TitleFontChanged() {
  // A title font of its own no longer follows the parent's.
  if (!FPrivate->FSelfChangingTitleFont && !IsLoading() && ParentFont()) SetParentFont(false);
  if (FOptions.Contains(dgTitles)) LayoutChanged();
}

void TCustomDBGridEx::SetTitleHeight(int Value) {
  FPrivate->FTitleHeight = Value;
  LayoutChanged();
}

void TCustomDBGridEx::SetTitleLines(int Value) {
  FPrivate->FTitleLines = Value;
  LayoutChanged();
}

void TCustomDBGridEx::SetVTitleMargin(int Value) {
  FPrivate->FVTitleMargin = Value;
  LayoutChanged();
}

void TCustomDBGridEx::SetHTitleMargin(int Value) {
  FPrivate->FHTitleMargin = Value;
  LayoutChanged();
}

void TCustomDBGridEx::SetUseMultiTitle(bool Value) {
  FPrivate->FUseMultiTitle = Value;
  LayoutChanged();
}

void TCustomDBGridEx::SetRowHeight(int Value) {
  Value = std::max(0, Value);
  if (Value == FPrivate->FRowHeight) return;
  FPrivate->FRowHeight = Value;
  LayoutChanged();
  UpdateAllDataRowHeights();
}

void TCustomDBGridEx::SetRowLines(int Value) {
  Value = std::max(0, Value);
  if (Value == FPrivate->FRowLines) return;
  FPrivate->FRowLines = Value;
  LayoutChanged();
  UpdateAllDataRowHeights();
}

void TCustomDBGridEx::SetFooterRowCount(int Value) {
  // Every footer row is at least a pixel high: more than the tallest window
  // can show would only cost time (a stored count of millions hung the grid).
  Value = std::min(Value, kMaxFooterRowCount);
  if (Value == FPrivate->FFooterRowCount || Value < 0) return;
  FPrivate->FFooterRowCount = Value;
  ReacquireMemTableInterface();
  LayoutChanged();
}

void TCustomDBGridEx::SetFrozenCols(int Value) {
  if (Value == FPrivate->FFrozenCols || Value < 0) return;
  FPrivate->FFrozenCols = Value;
  LayoutChanged();
}

void TCustomDBGridEx::SetMinAutoFitWidth(int Value) {
  FPrivate->FMinAutoFitWidth = Value;
  LayoutChanged();
}

void TCustomDBGridEx::SetAutoFitColWidths(bool Value) {
  if (Value == FPrivate->FAutoFitColWidths) return;
  FPrivate->FAutoFitColWidths = Value;
  if (Designing()) return;
  if (Value) {
    if (!IsLoading())
      for (int i = 0; i < FColumns->Count(); ++i)
        FColumns->ColumnAt(i)->SetInitWidth(FColumns->ColumnAt(i)->Width());
    SetScrollBars(ssNone);
  } else {
    {
      ui::TUpdateLock lock(*FColumns);
      for (int i = 0; i < FColumns->Count(); ++i)
        FColumns->ColumnAt(i)->SetWidth(FColumns->ColumnAt(i)->InitWidth());
    }
    SetScrollBars(ssHorizontal);
  }
  if (Value && FixedCols() < ColCount()) SetLeftCol(FixedCols());
  LayoutChanged();
}

// --- indicator, widths and row heights -------------------------------------------------

int TCustomDBGridEx::CalcTextRowHeight() {
  return core_detail::MeasureLine(Canvas(), Font()).Height + (Flat() ? 1 : 3) +
         (FOptions.Contains(dgRowLines) ? GridLineWidth() : 0);
}

int TCustomDBGridEx::CalcIndicatorColWidth() {
  int w = FOptions.Contains(dgIndicator) ? 11 : 0;
  if (!FOptionsEx.Contains(dghShowRecNo)) return w;
  // Without a dataset there are no numbers to make room for.
  db::TDataSet* ds = FDataLink->DataSet();
  int n = ds && FDataLink->Active() ? ds->RecordCount() : 0;
  int digits = ds ? 1 : 0;
  while (n >= 10 && digits < 102) {
    n /= 10;
    ++digits;
  }
  // Record numbers are drawn one point smaller than the cells.
  TFont small;
  small.Assign(Font());
  small.SetSize(small.Size() - 1);
  FontScope scope(Canvas(), &small);
  if (w == 0) w = 2;
  return std::max(11, Canvas()->TextWidth(String(static_cast<std::size_t>(digits), u'0')) + w + 2);
}

void TCustomDBGridEx::UpdateExtraFirstColumnWidth() {
  FPrivate->FExtraFirstColumnWidth = DataGroupingWorks() ? 18 * DataGrouping()->ActiveGroupLevelsCount() : 0;
}

int TCustomDBGridEx::AddExtraFirstColumnWidth(TColumnEx* Column, int Width) {
  if (!FPrivate->FVisibleColumns.empty() && FPrivate->FVisibleColumns.front() == Column)
    return Width + FPrivate->FExtraFirstColumnWidth;
  return Width;
}

int TCustomDBGridEx::StripExtraFirstColumnWidth(TColumnEx* Column, int Width) {
  if (!FPrivate->FVisibleColumns.empty() && FPrivate->FVisibleColumns.front() == Column)
    return Width - FPrivate->FExtraFirstColumnWidth;
  return Width;
}

// Each width set fires OnColWidthsChanged, whose handler may free the grid.
void TCustomDBGridEx::UpdateRowPanelColWidths() {
  const TLifeMark alive = LifeMark();
  UpdateExtraFirstColumnWidth();
  if (!*alive) return;
  const int hiddenWidth = FOptions.Contains(dgColLines) ? -1 : 0;
  if (RowPanelActive()) {
    // Only the master cell is seen; the other columns are folded away.
    for (int c = FIndicatorOffset; c < FullColCount(); ++c) {
      const int width = c == FIndicatorOffset ? FPrivate->FGridMasterCellWidth : hiddenWidth;
      if (ColWidths(c) != width) SetColWidths(c, width);
      if (!*alive) return;
    }
  }
  for (int i = 0; i < FColumns->Count() && !RowPanelActive(); ++i) {
    const int col = DataColToGridCol(i);
    if (col >= FullColCount()) break;
    TColumnEx* column = FColumns->ColumnAt(i);
    SetTabStops(col, column->IsTabStop());
    const int width = AddExtraFirstColumnWidth(column, column->Visible() ? column->Width() : hiddenWidth);
    if (ColWidths(col) != width) SetColWidths(col, width);
    if (!*alive) return;
  }
  if (HasIndicatorColumn() && HandleAllocated()) {
    // What the next dataset change compares with: a width laid out here
    // needs no second layout.
    FPrivate->FRecNoTextWidth = CalcIndicatorColWidth();
    SetColWidths(0, FPrivate->FRecNoTextWidth);
    if (!*alive) return;
  }
  FPrivate->FLastVisibleCol = 0;
  for (int c = FullColCount() - 1; c >= 0; --c)
    if (ColWidths(c) > 0) {
      FPrivate->FLastVisibleCol = c;
      break;
    }
}

void TCustomDBGridEx::HandleLayoutChange() {
  FPrivate->FSizeChanged = false;
  // The layout and the recount run the row, cell and scroll handlers, which
  // may free the grid.
  const TLifeMark alive = LifeMark();
  if ((FPrivate->FAutoFitColWidths || (HasIndicatorColumn() && ColWidths(0) != CalcIndicatorColWidth())) &&
      !Designing()) {
    RelayoutGrid();
    if (*alive) RefreshEditorPlacement();
  } else {
    RecountRows();
    if (!*alive) return;
    SyncVertScrollBar();
    if (!*alive) return;
    FPrivate->FFilterRow->PlaceEditor(false);
    if (!*alive) return;
    // The recount put the top row back; an open panel takes its room again.
    if (FPrivate->FRowDetailPanel->Visible()) PlaceRowDetailControl();
  }
}

void TCustomDBGridEx::RowHeightsUpdated() {
  if (!FOptionsEx.Contains(dghAutoFitRowHeight) && !OnGetRowHeight && FPrivate->FDefaultRowChanged) {
    FPrivate->FDefaultRowChanged = false;
    // The row the user sized, not merely the first row of another height:
    // the current row is taller by an open detail panel, which is no part
    // of a record's height.
    const int r = SizingIndex();
    if (r >= TitleRowCount() && r < RowCount()) {
      const int extra = r == Row() ? RowDetailPanelExtraHeight() : 0;
      const int height = RowHeights(r) - extra;
      if (height > 0 && height != FPrivate->FStdDefaultRowHeight) {
        FPrivate->FRowLines = 0;
        SetRowHeight(height);
        SyncVertScrollBar();
      } else if (extra > 0 && height != FPrivate->FStdDefaultRowHeight) {
        // Dragged up into the panel: the row still holds the panel whole
        // rather than letting it spill over the records below.
        SetRowHeights(r, FPrivate->FStdDefaultRowHeight + extra);
        const TLifeMark alive = LifeMark();
        PlaceRowDetailControl(false);
        if (!*alive) return;
      }
    }
  }
  TCustomGridEx::RowHeightsUpdated();
}

int TCustomDBGridEx::DataRowHeight(int DataRow) {
  if (!FDataLink->Active()) return FPrivate->FStdDefaultRowHeight;
  if (TGroupDataTreeNodeEx* node = FPrivate->FGrouping->GroupNodeOfDataRow(DataRow)) return node->RowHeight();
  TDrawRecordScope record(this, DataRow);
  int height = 0;
  height = CalcDefaultRowHeight();
  return height;
}

int TCustomDBGridEx::CalcDefaultRowHeight() {
  // Columns measure the current record; with nothing visible the standard
  // height stands.
  int height = FPrivate->FVisibleColumns.empty() ? FPrivate->FStdDefaultRowHeight : 0;
  // A cell's text handler may take the columns away: the measure stops, and
  // the layout the change brings measures what is left.
  const std::uint64_t takenAway = FPrivate->FTakenAway;
  for (std::size_t i = 0; i < FPrivate->FVisibleColumns.size(); ++i) {
    height = std::max(height, FPrivate->FVisibleColumns[i]->CalcRowHeight());
    if (FPrivate->FTakenAway != takenAway) {
      height = FPrivate->FStdDefaultRowHeight;
      break;
    }
  }
  RaisePaintTimeEvent(OnGetRowHeight, this, height);
  // The handler's answer is a user's number: a row shows at least a line of
  // pixels and at most what a row can reach on a screen.
  return std::clamp(height, 1, kMaxRowExtent);
}

void TCustomDBGridEx::UpdateAllGridDataRowHeights() {
  const int top = TopDataOffset();
  if (FDataLink->Active() && FPrivate->FIntMemTable && !FPrivate->FIntMemTable->RecordViewsAreTree() &&
      (!RowPanelActive() || DataGroupingWorks())) {
    TGridPaintLock paint(this);
    const TLifeMark alive = LifeMark();
    for (int i = 0; *alive && i + top < RowCount(); ++i) UpdateDataRowHeight(i);
  } else if (top < RowCount()) {
    // A detail panel open under the first record keeps its room.
    SetRowHeights(top, FPrivate->FStdDefaultRowHeight + (Row() == top ? RowDetailPanelExtraHeight() : 0));
  }
}

void TCustomDBGridEx::UpdateAllDataRowHeights() {
  if (IsLoading()) return;
  if (DataGroupingWorks()) DataGrouping()->GroupDataTree()->UpdateAllDataRowHeights();
  UpdateAllGridDataRowHeights();
}

// --- fitting columns to their data -----------------------------------------------------

void TCustomDBGridEx::OptimizeColumnWidths(TColumnEx* Column) {
  std::vector<TColumnEx*> columns{Column};
  const TDBGridExSelectionType kind = FPrivate->FSelection ? FPrivate->FSelection->SelectionType() : gstNon;
  if (kind == gstColumns) {
    for (int i = 0; i < FPrivate->FSelection->Columns()->Count(); ++i)
      if (FPrivate->FSelection->Columns()->Items(i) != Column)
        columns.push_back(FPrivate->FSelection->Columns()->Items(i));
  } else if (kind == gstAll) {
    columns.clear();
    for (int i = 0; i < FColumns->Count(); ++i) columns.push_back(FColumns->ColumnAt(i));
  }
  FitColumnsWidthToData(columns);
}

void TCustomDBGridEx::FitColumnsWidthToData(const std::vector<TColumnEx*>& Columns) {
  std::vector<int> need(Columns.size(), 0);
  TCanvas* canvas = Canvas();
  // The cell, text, scroll and footer handlers asked below may free the
  // grid or the dataset, close the dataset, point the source at another
  // one or rebuild the columns: the fitting then ends and gives no widths.
  db::TDataSet* ds = FDataLink->DataSet();
  const bool active = FDataLink->Active();
  const TLifeMark alive = LifeMark();
  const TLifeMark dataAlive = ds ? ds->LifeMark() : nullptr;
  std::vector<int> ids;
  for (TColumnEx* column : Columns) ids.push_back(column->ID());
  auto intact = [&] {
    if (!*alive || (dataAlive && !*dataAlive)) return false;
    // The walk runs with the controls disabled: the link hears of a close
    // only afterwards, the dataset knows at once.
    if (FDataLink->Active() != active || FDataLink->DataSet() != ds || (active && !ds->Active()))
      return false;
    for (std::size_t i = 0; i < Columns.size(); ++i)
      if (FColumns->FindItemID(ids[i]) != Columns[i]) return false;
    return true;
  };
  for (std::size_t i = 0; i < Columns.size(); ++i) {
    TColumnEx* column = Columns[i];
    TColumnTitleEx* title = column->Title();
    const int markWidth = title->GetSortMarkingWidth();
    const int m = markWidth >= 3 ? markWidth + 2 : 4;
    if (FPrivate->FTitleImages && title->ImageIndex() != -1) {
      need[i] = m + FPrivate->FTitleImages->Width();
      continue;
    }
    FontScope scope(canvas, title->Font());
    const bool wrap = IsUseMultiTitle() || FPrivate->FTitleHeight != 0 || FPrivate->FTitleLines != 0;
    TRect r{0, 0, std::max(0, column->Width() - m), std::max(FPrivate->FTitleRowHeight, 1)};
    // Under multi-titles the column's own part of the caption is its leaf:
    // the words it shares with its neighbours stand above, over them all.
    String caption = title->Caption();
    const std::size_t index = static_cast<std::size_t>(column->Index());
    if (IsUseMultiTitle() && index < FPrivate->FLeafFieldArr.size() && FPrivate->FLeafFieldArr[index].FLeaf) {
      caption = FPrivate->FLeafFieldArr[index].FLeaf->Text;
      r.Bottom = std::max(FPrivate->FLeafFieldArr[index].FLeaf->Height, 1);
    }
    if (title->Orientation() == tohVertical) {
      TRect swapped = SwapRectExtents(r);
      canvas->DrawText(caption, swapped, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
      need[i] = m + swapped.Height();
    } else {
      canvas->DrawText(caption, r, DT_CALCRECT | DT_NOPREFIX | (wrap ? DT_WORDBREAK : DT_SINGLELINE));
      need[i] = r.Width() + m;
    }
  }
  if (active && ds) {
    ui::TControlsDisabled off(ds);
    const db::TBookmark saved = ds->GetBookmark();
    ui::TScopeExit back([this, ds, &saved, &alive, &dataAlive] {
      if (*alive && *dataAlive && FDataLink->DataSet() == ds && ds->Active() && ds->BookmarkValid(saved))
        ds->GotoBookmark(saved);
    });
    ds->First();
    if (!intact()) return;
    const bool numbered = ds->IsSequenced();
    const int records = ds->RecordCount();
    for (int n = 0; !ds->Eof() && (!numbered || n < records); ++n) {
      for (std::size_t i = 0; i < Columns.size(); ++i) {
        TColumnEx* column = Columns[i];
        int b = column->AlwaysShowEditButton() ? FPrivate->FInplaceEditorButtonWidth + 4 : 4;
        // The first column of a tree also holds the record's tree lines.
        if (!FPrivate->FVisibleColumns.empty() && column == FPrivate->FVisibleColumns.front())
          b += GetCellTreeElmentsAreaWidth();
        if (column->ShowImageAndText() && column->ImageList()) b += column->ImageList()->Width() + 4;
        int w;
        if (column->ImageList() && !column->ShowImageAndText() && column->HasKeyItems()) {
          w = b + column->ImageList()->Width();
        } else if (column->Checkboxes()) {
          w = b + CheckBoxWidth;
        } else {
          TFont font;
          font.Assign(column->Font());
          TColor background = column->Color();
          const bool asked = static_cast<bool>(OnGetCellParams);
          GetCellParams(column, &font, background, TGridDrawState{});
          if (asked && !intact()) return;
          const String text = column->DisplayText();
          if (!intact()) return;
          FontScope scope(canvas, &font);
          w = canvas->TextWidth(text) + b;
        }
        need[i] = std::max(need[i], w);
      }
      ds->Next();
      if (!intact()) return;
    }
  }
  // Enabled again, the controls follow what a handler did to the dataset.
  if (!intact()) return;
  for (std::size_t i = 0; i < Columns.size(); ++i) {
    TColumnEx* column = Columns[i];
    for (int row = 0; row < FPrivate->FFooterRowCount; ++row) {
      TColumnFooterEx* footer = column->UsedFooter(row);
      String text = GetFooterValue(row, column);
      TFont font;
      font.Assign(footer->Font());
      TColor background = footer->Color();
      TAlignment alignment = footer->Alignment();
      const bool asked = static_cast<bool>(OnGetFooterParams);
      GetFooterParams(column->Index(), row, column, &font, background, alignment, TGridDrawState{}, text);
      if (asked && !intact()) return;
      FontScope scope(canvas, &font);
      TRect r{0, 0, std::max(0, column->Width()), FPrivate->FStdDefaultRowHeight};
      canvas->DrawText(text, r,
                       DT_CALCRECT | DT_NOPREFIX |
                           ((footer->WordWrap() && FPrivate->FAllowWordWrap) ? DT_WORDBREAK : DT_SINGLELINE));
      need[i] = std::max(need[i], r.Width() + 5);
    }
  }
  if (!FDataLink->Active() || FPrivate->FAutoFitColWidths) return;
  TGridLayoutLock lock(this);
  for (std::size_t i = 0; i < Columns.size(); ++i) Columns[i]->SetWidth(need[i]);
}

}  // namespace grid
