// Group rows and the grouping panel: the grid's rows are the visible nodes
// of the group tree while grouping works. The grid's own members at the end
// are the calls the part makes into it and the grid's overrides that hand
// grouping's share of their work to the part.
#include <algorithm>
#include <cstdint>

#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/column_title_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/filters/st_db_grid_ex_filter.h"
#include "grid/core/filters/db_grid_ex_filter_row.h"
#include "grid/core/grouping/db_grid_ex_data_groups_ex.h"
#include "grid/core/grouping/db_grid_ex_grouping.h"
#include "grid/core/grouping/grid_group_data_tree_ex.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/custom_db_grid_ex_private.h"
#include "grid/core/db_grid_ex_module.h"
#include "grid/core/columns/db_grid_ex_title_state.h"
#include "grid/core/grid_core_internal.h"
#include "grid/core/grid_data_link_ex.h"
#include "grid/editor_support/tool_routines.h"
#include "grid/foundation/grid_drag_windows.h"
#include "grid/foundation/inplace_edit.h"
#include "platform/classes/scoped_change.h"
#include "platform/data/dataset.h"
#include "platform/ui/paint/canvas.h"
#include "platform/ui/core/keys.h"

namespace grid {

using namespace ui;

namespace {

constexpr int kLevelIndent = 18;

TGridGroupDataTreeEx* TreeOf(TDBGridExDataGroupsEx* Groups) { return Groups->GroupDataTree(); }

// The first record node at or below Node.
TGroupDataTreeNodeEx* FirstRecordNode(TGroupDataTreeNodeEx* Node) {
  while (Node && Node->NodeType() != dntDataSetRecordEx) Node = Node->ChildAt(0);
  return Node;
}

// One band per group level outside Level, from Area's left, each in its
// level's colour with a right line, and a bottom line where the next row is
// no deeper; answers where the bands end.
int DrawOuterLevelBands(TCanvas* Cv, TDBGridExDataGroupsEx* Groups, const TRect& Area, int Level,
                        int NextLevel, TColor LineColor) {
  int x = Area.Left;
  for (int l = 1; l < Level && l <= Groups->ActiveGroupLevelsCount(); ++l) {
    const TRect band{x, Area.Top, x + kLevelIndent, Area.Bottom};
    Cv->Brush()->SetColor(Groups->ActiveGroupLevelAt(l - 1)->Color());
    Cv->FillRect(band);
    Cv->Brush()->SetColor(LineColor);
    Cv->FillRect(TRect{band.Right - 1, band.Top, band.Right, band.Bottom});
    if (NextLevel <= l) Cv->FillRect(TRect{band.Left, band.Bottom - 1, band.Right, band.Bottom});
    x += kLevelIndent;
  }
  return x;
}

int TextHeightIn(TCanvas* Canvas, ui::TFont* Font) {
  core_detail::FontScope scope(Canvas, Font);
  return Canvas->TextHeight(u"Wg");
}

}  // namespace

TDBGridExGrouping::TDBGridExGrouping(TCustomDBGridEx* AGrid) : FGrid(AGrid) {}

TDBGridExGrouping::~TDBGridExGrouping() = default;

bool TDBGridExGrouping::Designing() const { return FGrid->ComponentState().Contains(ui::csDesigning); }

void TDBGridExGrouping::CreateSettings() { FSettings = std::make_unique<TDBGridExDataGroupsEx>(FGrid); }

void TDBGridExGrouping::FreeSettings() {
  FCurGroupDataNode = nullptr;
  FDrawGroupDataNode = nullptr;
  FSettings.reset();
}

bool TDBGridExGrouping::GroupPanelFilterButtonAt(int LevelIndex, TPoint P, TRect& Button) {
  Button = TRect{};
  if (!FGrid->FilterRow()->InTitles()) return false;
  const TRect r = FSettings->ActiveGroupLevelAt(LevelIndex)->GroupPanelRect();
  return FGrid->PointInCellButton(P, TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1}, Button);
}

bool TDBGridExGrouping::DataGroupingWorks() const {
  return FSettings && FGrid->MemTable() && FSettings->IsGroupingWorks();
}

TGroupDataTreeNodeEx* TDBGridExGrouping::GroupNodeOfDataRow(int DataRow) const {
  if (!DataGroupingWorks()) return nullptr;
  return TreeOf(FSettings.get())->FlatVisibleNodeAt(DataRow);
}

// --- the current node ------------------------------------------------------------------

bool TDBGridExGrouping::SetCurrentGroupNode(TGroupDataTreeNodeEx* Node, bool ScrollIntoView) {
  TGridGroupDataTreeEx* tree = TreeOf(FSettings.get());
  const int index = tree->IndexOfVisibleNode(Node);
  if (index < 0) return true;
  FCurGroupDataNode = Node;
  tree->ExpandNodePathToView(Node);
  int target = index + FGrid->TopDataOffset();
  if (target >= FGrid->RowCount()) target = FGrid->FixedRows();
  if (target != FGrid->Row()) {
    // The scroll's top-left handler and the dataset's scroll handlers may
    // free the grid, and this object with it.
    TCustomDBGridEx* grid = FGrid;
    const ui::TLifeMark alive = grid->LifeMark();
    const int oldTop = grid->TopRow();
    grid->MoveToGroupRow(target, ScrollIntoView);
    if (!*alive) return false;
    SyncDataSetToGroupNode();
    if (!*alive) return false;
    // A handler that closed the dataset or rebuilt the groups freed Node;
    // a node no longer listed is only compared.
    if (!DataGroupingWorks() || tree != TreeOf(FSettings.get()) || tree->IndexOfVisibleNode(Node) < 0)
      return false;
    if (oldTop != grid->TopRow()) grid->Invalidate();
  }
  if (FGrid->EditorMode() && FGrid->InplaceEditor()) {
    db::TField* field = FGrid->SelectedField();
    // The field's text handler may free the grid, and this object with it:
    // FieldText ends the move then.
    const ui::TLifeMark alive = FGrid->LifeMark();
    if (field && FGrid->FieldText(field, false) == FGrid->InplaceEditor()->Text())
      FGrid->RefreshEditorPlacement();
    if (!*alive) return false;
  }
  return true;
}

void TDBGridExGrouping::SelectVisibleGroupNode(TGroupDataTreeNodeEx* Node, bool ScrollIntoView) {
  TGridGroupDataTreeEx* tree = TreeOf(FSettings.get());
  while (Node && Node->Parent() && Node->Parent() != tree->Root() && !tree->GetPathVisible(Node, true))
    Node = Node->Parent();
  SetCurrentGroupNode(Node, ScrollIntoView);
}

void TDBGridExGrouping::SelectGroupNodeOfRecord(int ViewRecNo, bool Exact) {
  TGridGroupDataTreeEx* tree = TreeOf(FSettings.get());
  TGroupDataTreeNodeEx* node = tree->GetNodeByRecordViewNo(ViewRecNo);
  if (!node) return;
  if (Exact)
    SetCurrentGroupNode(node, true);
  else
    SelectVisibleGroupNode(node, true);
}

void TDBGridExGrouping::SyncDataSetToGroupNode() {
  TGridDataLinkEx* link = FGrid->DataLink();
  if (!link->Active() || FInternalUpdatingDatasetPos || !DataGroupingWorks()) return;
  TGroupDataTreeNodeEx* record = FirstRecordNode(FCurGroupDataNode);
  if (!record) return;
  db::TDataSet* ds = link->DataSet();
  FInternalUpdatingDatasetPos = true;
  // The move's scroll handlers may free the grid, and this object with it.
  const ui::TLifeMark alive = FGrid->LifeMark();
  ui::TScopeExit done([this, &alive] {
    if (*alive) FInternalUpdatingDatasetPos = false;
  });
  // Record views count from 0, record numbers from 1.
  const int recNo = record->DataSetRecordViewNo() + 1;
  if (ds->RecNo() <= 0)
    ds->SetRecNo(recNo);
  else if (ds->RecNo() != recNo)
    ds->MoveBy(recNo - ds->RecNo());
}

int TDBGridExGrouping::MoveByInGroupTree(int Distance) {
  TGridGroupDataTreeEx* tree = TreeOf(FSettings.get());
  FGrid->DataLink()->UpdateRecord();
  db::TDataSet* ds = FGrid->DataLink()->DataSet();
  if (Distance != 0 && ds &&
      (ds->State() == db::dsEdit || ds->State() == db::dsInsert || ds->State() == db::dsSetKey)) {
    if (ds->Modified())
      ds->Post();
    else
      ds->Cancel();
  }
  const int count = tree->FlatVisibleCount();
  // An empty tree has no row to move to: the move stays where it is.
  if (count == 0) return 0;
  const int i = std::max(0, tree->IndexOfVisibleNode(FCurGroupDataNode));
  Distance = std::clamp(Distance, -i, count - 1 - i);
  const ui::TLifeMark alive = FGrid->LifeMark();
  SetCurrentGroupNode(tree->FlatVisibleNodeAt(i + Distance), true);
  if (!*alive) return Distance;
  SyncDataSetToGroupNode();
  return Distance;
}

// --- the row being drawn --------------------------------------------------------------

int TDBGridExGrouping::EnterDrawRow(int DataRow) {
  int view = DataRow;
  FDrawNodeStack.push_back(FDrawGroupDataNode);
  if (DataGroupingWorks()) {
    TGroupDataTreeNodeEx* node = GroupNodeOfDataRow(DataRow);
    FDrawGroupDataNode = node;
    while (node && node->NodeType() != dntDataSetRecordEx) node = node->ChildAt(0);
    view = node ? node->DataSetRecordViewNo() : -1;
  }
  return view;
}

void TDBGridExGrouping::LeaveDrawRow() {
  if (FDrawNodeStack.empty()) return;
  FDrawGroupDataNode = FDrawNodeStack.back();
  FDrawNodeStack.pop_back();
}

// --- rows ---------------------------------------------------------------------------------

int TDBGridExGrouping::GroupNodeRowHeight(TGroupDataTreeNodeEx* Node) {
  TGridDataGroupLevelEx* level = Node ? Node->DataGroup() : nullptr;
  ui::TFont* font = level ? level->Font() : FGrid->Font();
  const int text = TextHeightIn(FGrid->Canvas(), font);
  if (FGrid->HandleAllocated() && level && (level->RowHeight() > 0 || level->RowLines() > 0)) {
    // A level's sizes are any integers: the row stays one a screen holds.
    const std::int64_t height =
        (level->RowLines() > 0 ? std::int64_t{text} * level->RowLines() : 0) + level->RowHeight();
    return static_cast<int>(std::clamp<std::int64_t>(height, 1, TCustomDBGridEx::kMaxRowExtent));
  }
  return text + (FGrid->Flat() ? 1 : 3) +
         (FGrid->Options().Contains(dgRowLines) ? FGrid->GridLineWidth() : 0);
}

bool TDBGridExGrouping::HighlightGroupDataCellColor(int DataRow, ui::TFont* AFont, TColor& Background,
                                                    TGridDrawState State) {
  const bool current = DataRow + FGrid->TopDataOffset() == FGrid->Row();
  if (!current && !State.Contains(gdSelected)) return false;
  const TDBGridOptions options = FGrid->Options();
  const TDBGridExOptions optionsEx = FGrid->OptionsEx();
  if (!options.Contains(dgRowSelect) && !FGrid->HighlightsFocusedRow() &&
      !optionsEx.Contains(dghRowHighlight))
    return false;
  if (FGrid->GridOrEditorFocused()) {
    Background = clHighlight;
    AFont->SetColor(clHighlightText);
  } else if (current) {
    Background = (!optionsEx.Contains(dghHighlightFocus) && !options.Contains(dgAlwaysShowSelection))
                     ? clBtnFace
                     : clBtnShadow;
  } else {
    Background = clBtnFace;
  }
  return true;
}

void TDBGridExGrouping::DrawGroupDataRow(int ARow, TRect ARect, TGridDrawState State) {
  const int dataRow = ARow - FGrid->TopDataOffset();
  TGroupDataTreeNodeEx* node = GroupNodeOfDataRow(dataRow);
  if (!node || node->NodeType() != dntDataGroupEx) return;
  if (std::find(FDrawnGroupList.begin(), FDrawnGroupList.end(), node) != FDrawnGroupList.end()) return;
  TGridGroupDataTreeEx* tree = TreeOf(FSettings.get());
  TCanvas* cv = FGrid->Canvas();
  auto* level = static_cast<TDBGridExDataGroupLevelEx*>(node->DataGroup());
  // The row text's handlers may clear the levels or the columns: the node
  // stays until this row is done, and a row whose level went is not drawn.
  const TKeyReadingScope reading(FSettings.get());
  const ui::TLifeMark gridAlive = FGrid->LifeMark();
  const String text = level ? level->GetGroupRowText(node) : String();
  // A handler that freed the grid leaves nothing to draw on: the paint ends.
  if (!*gridAlive) throw EPaintAbandoned(u"The paint's handler took away what it drew");
  if (FSettings->KeysStale()) return;
  TRect row =
      FGrid->CellRangeRect(std::max(FGrid->FixedCols(), FGrid->LeftCol()), ARow, FGrid->ColCount() - 1, ARow);
  row.Top = ARect.Top;
  row.Bottom = ARect.Bottom;
  if (row.Right <= row.Left) row = ARect;
  const TColor lineColor = FGrid->GridLineColors()->GetCellColor(FGrid->IndicatorOffset(), ARow);
  TGroupDataTreeNodeEx* next = tree->FlatVisibleNodeAt(dataRow + 1);
  const int nextLevel = next ? next->Level() : 0;
  const int x = DrawOuterLevelBands(cv, FSettings.get(), row, node->Level(), nextLevel, lineColor);
  ui::TFont font;
  font.Assign(level ? level->Font() : FGrid->Font());
  TColor background = level ? level->Color() : FGrid->Color();
  FGrid->HighlightGroupDataCellColor(0, dataRow, &font, background, State);
  TRect button{x, row.Top, x + kLevelIndent, row.Bottom};
  cv->Brush()->SetColor(background);
  cv->FillRect(TRect{x, row.Top, row.Right, row.Bottom});
  const int signHeight = std::min(button.Height(), FGrid->StdDefaultRowHeight());
  DrawTreeElement(cv, TRect{button.Left, button.Top, button.Right, button.Top + signHeight},
                  node->Expanded() ? 3 : 7, FGrid->UseRightToLeftAlignment(), 1, 1, false);
  cv->Brush()->SetColor(node->Expanded() ? (level ? level->Color() : FGrid->Color()) : lineColor);
  cv->FillRect(TRect{button.Left, button.Bottom - 1, button.Right, button.Bottom});
  TRect textRect{button.Right, row.Top, row.Right, row.Bottom - 1};
  {
    core_detail::FontScope scope(cv, &font);
    cv->Brush()->SetColor(background);
    FGrid->WriteCellText(textRect, true, 0, FGrid->Flat() ? 1 : 2, text, ui::taLeftJustify, ui::tlTop, false,
                         false, 2, 0, false);
  }
  cv->Brush()->SetColor(lineColor);
  cv->FillRect(TRect{button.Right, row.Bottom - 1, row.Right, row.Bottom});
  if (ARow == FGrid->Row() && FGrid->HoldsFocus() && !FGrid->Options().Contains(dgRowSelect) &&
      !Designing() && FGrid->UpdateLock() == 0)
    cv->DrawFocusRect(textRect);
  FDrawnGroupList.push_back(node);
}

void TDBGridExGrouping::DrawExtraFirstColumnArea(int ARow, TRect ARect) {
  const int dataRow = ARow - FGrid->TopDataOffset();
  TGroupDataTreeNodeEx* node = GroupNodeOfDataRow(dataRow);
  TCanvas* cv = FGrid->Canvas();
  const TColor lineColor = FGrid->GridLineColors()->GetCellColor(FGrid->IndicatorOffset(), ARow);
  TRect area{ARect.Left, ARect.Top, ARect.Left + FGrid->ExtraFirstColumnWidth(), ARect.Bottom};
  cv->Brush()->SetColor(FGrid->Color());
  cv->FillRect(area);
  cv->Brush()->SetColor(lineColor);
  cv->FillRect(TRect{area.Left, area.Bottom - 1, area.Right, area.Bottom});
  if (!node) return;
  TGroupDataTreeNodeEx* next = TreeOf(FSettings.get())->FlatVisibleNodeAt(dataRow + 1);
  const int nextLevel = next ? next->Level() : 0;
  DrawOuterLevelBands(cv, FSettings.get(), area, node->Level(), nextLevel, lineColor);
}

// --- the grouping panel ------------------------------------------------------------------

void TDBGridExGrouping::GroupLevelsRebuilt() {
  TDBGridExFilterRow* filterRow = FGrid->FilterRow();
  TGridDataGroupLevelEx* level = filterRow->TitleListGroupLevel();
  if (!level || !FSettings || FGrid->IsDestroying()) return;
  for (int i = 0; i < FSettings->ActiveGroupLevelsCount(); ++i)
    if (FSettings->ActiveGroupLevelAt(i) == level) return;
  // Its item is gone from the panel; the list must not act for it.
  filterRow->CloseTitleList(false);
  filterRow->SetTitleListGroupLevel(nullptr);
}

void TDBGridExGrouping::UpdateGroupPanelIndent() {
  TDBGridExFilterRow* filterRow = FGrid->FilterRow();
  if (filterRow->TitleListGroupLevel() && !(FSettings && FSettings->GroupPanelVisible())) {
    filterRow->CloseTitleList(false);
    filterRow->SetTitleListGroupLevel(nullptr);
  }
  int indent = 0;
  if (FSettings && FSettings->GroupPanelVisible()) {
    LayoutGroupPanelItems();
    const int n = FSettings->ActiveGroupLevelsCount();
    indent = n > 0 ? FSettings->ActiveGroupLevelAt(n - 1)->GroupPanelRect().Bottom + 5 : 30;
  }
  FGrid->OutBoundaryData()->SetTopIndent(indent);
  FGrid->RelayoutGrid();
}

void TDBGridExGrouping::LayoutGroupPanelItems() {
  TCanvas* cv = FGrid->Canvas();
  core_detail::FontScope scope(cv, FGrid->Font());
  const int o = cv->TextWidth(u"o");
  const int h = cv->TextHeight(u"Wg") + FGrid->Interlinear() + 3;
  int filterButton = 0;
  if (FGrid->FilterRow()->InTitles()) {
    TRect button;
    FGrid->PointInCellButton(TPoint{}, TRect{0, 0, 1000, h}, button);
    filterButton = button.Width();
  }
  int x = o, y = 2 * o / 3;
  for (int i = 0; i < FSettings->ActiveGroupLevelsCount(); ++i) {
    TGridDataGroupLevelEx* level = FSettings->ActiveGroupLevelAt(i);
    auto* column = dynamic_cast<TColumnEx*>(level->Column());
    const String caption = column ? column->Title()->Caption() : String();
    const int w = cv->TextWidth(caption) + FGrid->Interlinear() + 3 + 16 + filterButton;
    level->SetGroupPanelRect(TRect{x, y, x + w, y + h});
    x += w + 2 * o / 3;
    y += h / 2;
  }
}

void TDBGridExGrouping::DrawGroupPanel(int LevelIndex, TRect ARect) {
  TGridDataGroupLevelEx* level = FSettings->ActiveGroupLevelAt(LevelIndex);
  auto* column = dynamic_cast<TColumnEx*>(level->Column());
  if (!column) return;
  TCanvas* cv = FGrid->Canvas();
  const bool pressed = FGrid->DBGridExState() == dgsGroupPanelTitleDown &&
                       FPressedDataGroupLevelIdx == LevelIndex && FGrid->TitlePressShown();
  cv->Brush()->SetColor(column->Title()->Color());
  cv->FillRect(ARect);
  FGrid->Draw3DCellEdge(cv, ARect, true, true, pressed, pressed);
  TDBGirdDrawTitleStateEx ts{};
  ts.Caption = column->Title()->Caption();
  ts.BackColor = column->Title()->Color();
  ts.SortMarker = level->SortOrder() == soAscEx ? smUpEx : smDownEx;
  ts.Down = pressed;
  ts.The3DRect = true;
  TDBGridExFilterRow* filterRow = FGrid->FilterRow();
  ts.DrawFilterButton = filterRow->InTitles();
  ts.FilterButtonDown = filterRow->TitleListVisible() && filterRow->TitleListGroupLevel() == level;
  TRect inner{ARect.Left + 1, ARect.Top + 1, ARect.Right - 1, ARect.Bottom - 1};
  TGridDrawState state;
  if (FHotGroupPanelLevel == LevelIndex) state.Include(gdHotTrack);
  // The title painter lights the button the mouse rests on; here that is
  // this item's, not a column title's.
  const bool titleButton = filterRow->HotTitleButton();
  filterRow->SetHotTitleButton(FHotGroupPanelLevel == LevelIndex && FHotGroupPanelFilterButton);
  ui::TScopeExit restore([&] { filterRow->SetHotTitleButton(titleButton); });
  FGrid->DrawTitleContents(column, inner, ts, state);
}

bool TDBGridExGrouping::PaintGroupPanel(const TRect& Rect) {
  const bool top = Rect.Top == 0 && FSettings && FSettings->GroupPanelVisible() &&
                   Rect.Height() == FGrid->OutBoundaryData()->TopIndent();
  if (!top) return false;
  TCanvas* cv = FGrid->Canvas();
  cv->Brush()->SetColor(MixColors(FGrid->FixedColor(), FGrid->GridLineColors()->GetDarkColor(), 85));
  cv->FillRect(Rect);
  cv->Brush()->SetColor(FGrid->GridLineColors()->GetDarkColor());
  cv->FillRect(TRect{Rect.Left, Rect.Bottom - 1, Rect.Right, Rect.Bottom});
  const int n = FSettings->ActiveGroupLevelsCount();
  if (n == 0) {
    core_detail::FontScope scope(cv, FGrid->Font());
    cv->Font()->SetColor(clBtnShadow);
    cv->Brush()->SetStyle(ui::bsClear);
    cv->TextOut(Rect.Height() / 6, Rect.Height() / 6, u"Drag a column header here to group by that column");
    cv->Brush()->SetStyle(ui::bsSolid);
    return true;
  }
  for (int i = 0; i < n; ++i) {
    const TRect r = FSettings->ActiveGroupLevelAt(i)->GroupPanelRect();
    FGrid->DrawGroupPanel(i, r);
    if (i + 1 < n) {
      // A two-segment line down and right to the next item.
      const TRect next = FSettings->ActiveGroupLevelAt(i + 1)->GroupPanelRect();
      cv->Brush()->SetColor(clBlack);
      const int x = r.Left + (next.Left - r.Left) / 2;
      cv->FillRect(TRect{x, r.Bottom, x + 1, next.Top + next.Height() / 2 + 1});
      cv->FillRect(TRect{x, next.Top + next.Height() / 2, next.Left, next.Top + next.Height() / 2 + 1});
    }
  }
  return true;
}

int TDBGridExGrouping::GroupPanelDropPosition(int X, int& Marker) {
  const int n = FSettings->ActiveGroupLevelsCount();
  TCanvas* cv = FGrid->Canvas();
  core_detail::FontScope scope(cv, FGrid->Font());
  const int half = cv->TextWidth(u"o") / 2;
  int i = 0;
  while (i < n) {
    const TRect r = FSettings->ActiveGroupLevelAt(i)->GroupPanelRect();
    if ((r.Left + r.Right) / 2 > X) break;
    ++i;
  }
  if (i < n)
    Marker = FSettings->ActiveGroupLevelAt(i)->GroupPanelRect().Left - half;
  else if (n > 0)
    Marker = FSettings->ActiveGroupLevelAt(n - 1)->GroupPanelRect().Right + half;
  else
    Marker = half * 2;
  return i;
}

void TDBGridExGrouping::StartGroupPanelMoving(int LevelIndex, int X) {
  FGrid->EndMouseTracking();
  FGroupDataMovingIndex = LevelIndex;
  int marker = 0;
  FGroupPanelDropIndex = GroupPanelDropPosition(X, marker);
  if (FGrid->HandleAllocated() && !Designing()) {
    const int h = std::max(1, FGrid->OutBoundaryData()->TopIndent() - 4);
    SharedGridMoveLine()->StartShow(FGrid, FGrid->ClientToScreen(TPoint{marker, 2}), h, true);
  }
  FGrid->SetDBGridExState(dgsGroupPanelTitleMoving);
}

void TDBGridExGrouping::TrackGroupPanelMoving(int X, int Y) {
  if (FGrid->DBGridExState() != dgsGroupPanelTitleMoving) return;
  if (Y < FGrid->OutBoundaryData()->TopIndent()) {
    int marker = 0;
    FGroupPanelDropIndex = GroupPanelDropPosition(X, marker);
    if (TGridMoveLineEx* line = ExistingGridMoveLine())
      if (line->Visible()) line->MoveToFor(FGrid, FGrid->ClientToScreen(TPoint{marker, 2}));
    return;
  }
  // Below the panel the drag turns into a move of the column among the
  // titles; a level's column comes back when that move is dropped.
  TDBGridColumnsEx* columns = FGrid->Columns();
  TColumnEx* column = nullptr;
  if (FGroupDataMovingIndex >= 0 && FGroupDataMovingIndex < FSettings->ActiveGroupLevelsCount())
    column = dynamic_cast<TColumnEx*>(FSettings->ActiveGroupLevelAt(FGroupDataMovingIndex)->Column());
  else if (FGroupDataMovingIndex < 0 && FToMoveColumnIndex >= 0 && FToMoveColumnIndex < columns->Count())
    column = columns->ColumnAt(FToMoveColumnIndex);
  EndGroupPanelMoving(false);
  if (!column) return;
  FToMoveColumnIndex = column->Index();
  FGrid->DragColumnAmongTitles(column, X, Y);
}

void TDBGridExGrouping::EndGroupPanelMoving(bool Apply) {
  if (TGridMoveLineEx* line = ExistingGridMoveLine()) line->HideWindow();
  FGrid->SetDBGridExState(dgsNormal);
  if (!Apply) return;
  // The regrouping's handlers (the sorting, the structure changed, the
  // dataset's scroll) may free the grid, and this object with it, or clear
  // the columns.
  const ui::TLifeMark alive = FGrid->LifeMark();
  {
    TGridDataGroupLevelsEx* levels = FSettings->GroupLevels();
    const int drop = FGroupPanelDropIndex;
    if (FGroupDataMovingIndex < 0) {
      TDBGridColumnsEx* columns = FGrid->Columns();
      if (FToMoveColumnIndex < 0 || FToMoveColumnIndex >= columns->Count()) return;
      TColumnEx* column = columns->ColumnAt(FToMoveColumnIndex);
      const ui::TLifeMark columnAlive = column->LifeMark();
      // The new level goes before the active level at the drop index.
      int at = levels->Count();
      if (drop < FSettings->ActiveGroupLevelsCount()) at = FSettings->ActiveGroupLevelAt(drop)->Index();
      {
        const ui::TUpdateLock update(levels);
        auto* level = static_cast<TGridDataGroupLevelEx*>(levels->Insert(at));
        level->SetColumn(column);
      }
      if (!*alive) return;
      if (*columnAlive) column->SetVisible(false);
      if (!*alive) return;
    } else {
      TGridDataGroupLevelEx* level = FSettings->ActiveGroupLevelAt(FGroupDataMovingIndex);
      int target = drop;
      if (target > FGroupDataMovingIndex) --target;
      if (target == FGroupDataMovingIndex) return;
      const int to =
          FSettings->ActiveGroupLevelAt(std::min(target, FSettings->ActiveGroupLevelsCount() - 1))->Index();
      level->SetIndex(to);
      if (!*alive) return;
      FSettings->CheckGroupLevelsChanged();
      if (!*alive) return;
    }
  }
  FGroupDataMovingIndex = -1;
  UpdateGroupPanelIndent();
}

void TDBGridExGrouping::GroupPanelMouseDown(ui::TMouseButton Button, int X, int Y) {
  if (Button != ui::mbLeft || !FSettings) return;
  for (int i = 0; i < FSettings->ActiveGroupLevelsCount(); ++i) {
    TGridDataGroupLevelEx* level = FSettings->ActiveGroupLevelAt(i);
    TRect r = level->GroupPanelRect();
    r = TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    if (!r.Contains(TPoint{X, Y})) continue;
    auto* column = dynamic_cast<TColumnEx*>(level->Column());
    // The press runs handlers (the list closing ends the press as a release,
    // the list's values, the button check) that may free the grid, and this
    // object with it, clear the columns or drop the levels: the press goes on
    // only while the grid, the item's level at its place and its column stand.
    TCustomDBGridEx* grid = FGrid;
    const ui::TLifeMark alive = grid->LifeMark();
    const ui::TLifeMark levelAlive = level->LifeMark();
    const ui::TLifeMark columnAlive = column ? column->LifeMark() : nullptr;
    auto standing = [&] {
      return *alive && *levelAlive && (!column || *columnAlive) && i < FSettings->ActiveGroupLevelsCount() &&
             FSettings->ActiveGroupLevelAt(i) == level && level->Column() == column;
    };
    TRect button;
    if (column && GroupPanelFilterButtonAt(i, TPoint{X, Y}, button)) {
      // A second press on the same item's button closes its list; a press on
      // another item's moves the list there.
      TDBGridExFilterRow* filterRow = grid->FilterRow();
      const bool own = filterRow->TitleListVisible() && filterRow->TitleListGroupLevel() == level;
      if (filterRow->TitleListVisible()) filterRow->CloseTitleList(false);
      if (!*alive) return;
      filterRow->SetTitleListButton(button);
      if (!own && !filterRow->TitleListVisible() && standing()) {
        filterRow->ShowTitleListAt(column, level->GroupPanelRect());
        if (!*alive) return;
        if (standing()) filterRow->SetTitleListGroupLevel(level);
        grid->InvalidateTitle();
      }
      grid->OutBoundaryData()->InvalidateOutBoundary(cbtTopEx);
      return;
    }
    const bool titleButton =
        column && column->Title()->TitleButton() && grid->CheckTitleButton(column->Index(), column);
    if (!standing()) return;
    if (!titleButton || Designing()) {
      grid->StartGroupPanelMoving(i, X);
      return;
    }
    if (!grid->MouseCapture()) return;
    FPressedDataGroupLevelIdx = i;
    FGrid->HoldTitlePress(column->Index(), dgsGroupPanelTitleDown);
    FGrid->OutBoundaryData()->InvalidateOutBoundary(cbtTopEx);
    return;
  }
}

void TDBGridExGrouping::GroupPanelTitleMouseUp(int X, int Y) {
  const int i = FPressedDataGroupLevelIdx;
  const bool pressed = FGrid->DBGridExState() == dgsGroupPanelTitleDown && FGrid->TitlePressShown();
  FGrid->ReleaseTitlePress();
  FPressedDataGroupLevelIdx = -1;
  FGrid->OutBoundaryData()->InvalidateOutBoundary(cbtTopEx);
  if (!pressed || i < 0 || i >= FSettings->ActiveGroupLevelsCount()) return;
  TGridDataGroupLevelEx* level = FSettings->ActiveGroupLevelAt(i);
  if (!level->GroupPanelRect().Contains(TPoint{X, Y})) return;
  auto* column = dynamic_cast<TColumnEx*>(level->Column());
  // The handler hears the column's number, as from a click on its title;
  // it may remove the level (or the columns and the level with them).
  // The click's and the sorting's handlers may free the grid, and this
  // object with it.
  const ui::TLifeMark alive = FGrid->LifeMark();
  const int levelId = level->ID();
  if (column) FGrid->TitleBtnClick(column->Index(), column);
  if (!*alive) return;
  level = static_cast<TGridDataGroupLevelEx*>(FSettings->GroupLevels()->FindItemID(levelId));
  if (!level) return;
  level->SetSortOrder(level->SortOrder() == soAscEx ? soDescEx : soAscEx);
  if (!*alive || !FCurGroupDataNode || !DataGroupingWorks()) return;
  // A handler that cleared the columns rebuilt the groups and freed the
  // node: one no longer listed is only compared.
  if (TreeOf(FSettings.get())->IndexOfVisibleNode(FCurGroupDataNode) < 0) {
    FCurGroupDataNode = nullptr;
    return;
  }
  SelectVisibleGroupNode(FCurGroupDataNode, true);
}

void TDBGridExGrouping::TrackHotGroupPanelLevel(int X, int Y) {
  int hotLevel = -1;
  if (FSettings && FSettings->GroupPanelVisible() && Y >= 0 && Y < FGrid->OutBoundaryData()->TopIndent())
    for (int i = 0; i < FSettings->ActiveGroupLevelsCount() && hotLevel < 0; ++i)
      if (FSettings->ActiveGroupLevelAt(i)->GroupPanelRect().Contains(TPoint{X, Y})) hotLevel = i;
  TRect button;
  const bool hotButton = hotLevel >= 0 && GroupPanelFilterButtonAt(hotLevel, TPoint{X, Y}, button);
  if (hotLevel != FHotGroupPanelLevel || hotButton != FHotGroupPanelFilterButton) {
    const int count = FSettings ? FSettings->ActiveGroupLevelsCount() : 0;
    for (int level : {FHotGroupPanelLevel, hotLevel})
      if (level >= 0 && level < count)
        FGrid->InvalidateRect(FSettings->ActiveGroupLevelAt(level)->GroupPanelRect());
    FHotGroupPanelLevel = hotLevel;
    FHotGroupPanelFilterButton = hotButton;
  }
}

TGridDataGroupLevelEx* TDBGridExGrouping::MovingGroupLevel() const {
  if (FGroupDataMovingIndex >= 0 && FSettings && FGroupDataMovingIndex < FSettings->ActiveGroupLevelsCount())
    return FSettings->ActiveGroupLevelAt(FGroupDataMovingIndex);
  return nullptr;
}

bool TDBGridExGrouping::ColumnMoveAccepted(int From, int To) {
  TGridDataGroupLevelEx* level = MovingGroupLevel();
  if (!level) return true;
  // The regrouping's handlers may free the grid, and this object with it,
  // clear the columns (the level's too) or close the dataset.
  const ui::TLifeMark alive = FGrid->LifeMark();
  const int levelId = level->ID();
  auto* column = dynamic_cast<TColumnEx*>(level->Column());
  const ui::TLifeMark columnAlive = column ? column->LifeMark() : nullptr;
  if (column) column->SetVisible(true);
  if (!*alive) return false;
  delete FSettings->GroupLevels()->FindItemID(levelId);
  if (!*alive) return false;
  FGroupDataMovingIndex = -1;
  return (!columnAlive || *columnAlive) && From < FGrid->ColCount() && To < FGrid->ColCount();
}

bool TDBGridExGrouping::GroupRowMouseDown(int X, int Y) {
  const TGridCoord cell = FGrid->MouseCoord(X, Y);
  TGroupDataTreeNodeEx* node = GroupNodeOfDataRow(cell.Y - FGrid->TopDataOffset());
  if (!node || node->NodeType() != dntDataGroupEx) return false;
  TRect row = FGrid->CellRangeRect(std::max(FGrid->FixedCols(), FGrid->LeftCol()), cell.Y,
                                   FGrid->ColCount() - 1, cell.Y);
  const int buttonLeft = row.Left + (node->Level() - 1) * kLevelIndent;
  // The press is used up also when the move's handlers took the node away.
  if (!SetCurrentGroupNode(node, true)) return true;
  if (X >= buttonLeft && X < buttonLeft + kLevelIndent) node->SetExpanded(!node->Expanded());
  return true;
}

// --- records and events -------------------------------------------------------------------

bool TDBGridExGrouping::HandleGroupingRecordEvent(int RecNum, TMemTableRecordEventKindEx Kind,
                                                  int OldRecNum) {
  if (!DataGroupingWorks()) {
    FCurGroupDataNode = nullptr;
    return false;
  }
  // A key or row-text handler edited the data: the tree it reads is rebuilt
  // when the reading is over.
  if (FSettings->DeferWhileReadingKeys()) return true;
  TGridGroupDataTreeEx* tree = TreeOf(FSettings.get());
  IMemTableEx* memTable = FGrid->MemTable();
  const int top = FGrid->TopDataOffset();
  switch (Kind) {
    case mtrInsertedEx: {
      tree->RecordInserted(RecNum);
      // The dataset stands on the record it inserts: its row, not the row
      // of the record it went before, takes the marker and the editor.
      db::TDataSet* ds = FGrid->DataLink()->DataSet();
      if (ds && ds->State() == db::dsInsert && memTable->CurrentRecordView() == RecNum)
        FollowDataSetInGroupTree(RecNum);
      break;
    }
    case mtrChangedEx:
      tree->RecordChanged(RecNum);
      break;
    case mtrDeletedEx:
      tree->RecordDeleted(RecNum);
      break;
    case mtrMovedEx:
      if (RecNum + top < FGrid->RowCount() && OldRecNum + top < FGrid->RowCount() && RecNum >= 0 &&
          OldRecNum >= 0)
        FGrid->ShiftRow(OldRecNum + top, RecNum + top);
      break;
    case mtrAllChangedEx:
      FCurGroupDataNode = nullptr;
      if (FLayoutReading > 0) {
        FGroupRebuildPending = true;
        break;
      }
      tree->RebuildDataTreeEx(memTable);
      if (!FInternalUpdatingDatasetPos) FollowDataSetInGroupTree(memTable->CurrentRecordView());
      break;
  }
  return true;
}

bool TDBGridExGrouping::EndLayoutReading() {
  if (--FLayoutReading != 0 || !FGroupRebuildPending) return false;
  FGroupRebuildPending = false;
  return true;
}

void TDBGridExGrouping::FollowDataSetInGroupTree(int ViewRecNo) {
  // The dataset is already on the record: selecting its row must not move it.
  // The scroll it makes may free the grid and this object with it.
  TScopedValue<bool> held(FInternalUpdatingDatasetPos, true, FGrid->LifeMark());
  SelectGroupNodeOfRecord(ViewRecNo, false);
}

void TDBGridExGrouping::ColumnDestroying(TColumnEx* Column) {
  if (FSettings) FSettings->ColumnDestroying(Column);
}

void TDBGridExGrouping::GroupingRowCountChanged() {
  if (!DataGroupingWorks()) return;
  TGridGroupDataTreeEx* tree = TreeOf(FSettings.get());
  IMemTableEx* memTable = FGrid->MemTable();
  int count = FGrid->TopDataOffset() + tree->FlatVisibleCount();
  if (memTable->RecordViewCount() == 0 || tree->FlatVisibleCount() == 0) ++count;
  // The current row leaving the rows runs the top-left and column handlers,
  // and measuring them the row height handler: any may free the grid, and
  // this part and its tree with it.
  const TLifeMark alive = FGrid->LifeMark();
  FGrid->ChangeRowCount(count);
  if (!*alive) return;
  // A node no longer listed may have been freed: it is only compared.
  if (FCurGroupDataNode && tree->IndexOfVisibleNode(FCurGroupDataNode) < 0) FCurGroupDataNode = nullptr;
  FGrid->RemeasureRows();
  if (!*alive) return;
  // The rows moved under the cursor (a level re-sorted, expanded or
  // collapsed): the current row goes with the current node, or with the
  // visible group of the dataset's record, so keys and edits stay on the
  // record the user sees. The dataset itself stays where it is.
  if (FInternalUpdatingDatasetPos || !FGrid->DataLink()->Active()) return;
  if (FCurGroupDataNode) {
    TScopedValue<bool> held(FInternalUpdatingDatasetPos, true);
    SetCurrentGroupNode(FCurGroupDataNode, true);
  } else if (memTable->CurrentRecordView() >= 0) {
    FollowDataSetInGroupTree(memTable->CurrentRecordView());
  }
}

// --- the grid's side ----------------------------------------------------------------------

void TCustomDBGridEx::SetDataGrouping(TDBGridExDataGroupsEx* Value) { DataGrouping()->Assign(Value); }

bool TCustomDBGridEx::HighlightGroupDataCellColor(int, int DataRow, ui::TFont* AFont, TColor& Background,
                                                  TGridDrawState State) {
  return FPrivate->FGrouping->HighlightGroupDataCellColor(DataRow, AFont, Background, State);
}

void TCustomDBGridEx::DrawGroupDataRow(int, int ARow, TRect ARect, TGridDrawState State) {
  FPrivate->FGrouping->DrawGroupDataRow(ARow, ARect, State);
}

void TCustomDBGridEx::DrawExtraFirstColumnArea(int ARow, TRect ARect) {
  FPrivate->FGrouping->DrawExtraFirstColumnArea(ARow, ARect);
}

void TCustomDBGridEx::DrawGroupPanel(int LevelIndex, TRect ARect) {
  FPrivate->FGrouping->DrawGroupPanel(LevelIndex, ARect);
}

void TCustomDBGridEx::GroupPanelMouseDown(ui::TMouseButton Button, ui::TShiftState, int X, int Y) {
  FPrivate->FGrouping->GroupPanelMouseDown(Button, X, Y);
}

void TCustomDBGridEx::GroupingRowCountChanged() { FPrivate->FGrouping->GroupingRowCountChanged(); }

bool TCustomDBGridEx::GroupRowMouseDown(int X, int Y) { return FPrivate->FGrouping->GroupRowMouseDown(X, Y); }

void TCustomDBGridEx::MoveToGroupRow(int ARow, bool ScrollIntoView) {
  RepaintRow(Row());
  if (!FOptions.Contains(dgAlwaysShowEditor)) LeaveEditorMode();
  int col = Col() < FixedCols() && FixedCols() < ColCount() ? FixedCols() : Col();
  const bool scroll = ScrollIntoView && !FPrivate->FLockAutoShowCurCell && !RowPanelActive();
  // Leaving the editor and scrolling run handlers that may free the grid.
  const TLifeMark alive = LifeMark();
  MoveToCell(col, ARow, scroll, false, true);
  if (!*alive) return;
  if (RowPanelActive()) ScrollRowPanelColumnIntoView(FPrivate->FInRowPanelCol);
  if (!*alive) return;
  RefreshEditorPlacement();
  if (!*alive) return;
  RepaintRow(ARow);
}

void TCustomDBGridEx::HoldTitlePress(int DataCol, TDBGridExState State) {
  FPrivate->FTracking = true;
  FPrivate->FPressed = true;
  FPrivate->FPressedDataCol = DataCol;
  FPrivate->FDBGridExState = State;
}

void TCustomDBGridEx::ReleaseTitlePress() {
  EndMouseTracking();
  FPrivate->FDBGridExState = dgsNormal;
  FPrivate->FPressed = false;
}

void TCustomDBGridEx::DragColumnAmongTitles(TColumnEx* Column, int X, int Y) {
  if (RowPanelActive()) {
    // A row panel has one title cell; the column's own panel cell is dragged
    // over it instead.
    if (!FOptionsEx.Contains(dghColumnMove)) return;
    SetMouseCapture(true);
    BeginRowPanelColumnDrag(Column->Index(), X, Y);
    return;
  }
  const int gridCol = DataColToGridCol(Column->Index());
  if (!FOptionsEx.Contains(dghColumnMove) || gridCol >= ColCount()) return;
  TGridDrawMetricsEx info;
  FillDrawInfo(info);
  StartColumnMove(gridCol, X, Y, info);
}

void TCustomDBGridEx::RemeasureRows() {
  UpdateAllGridDataRowHeights();
  RecalcScrollRanges();
  Invalidate();
}

void TCustomDBGridEx::GroupKeyDown(std::uint16_t& Key, ui::TShiftState Shift) {
  // On a group row too, Ctrl+Home and Ctrl+End go to the grouped view's ends.
  if ((Key == ui::VK_HOME || Key == ui::VK_END) && Shift.Contains(ui::ssCtrl) && !Shift.Contains(ui::ssAlt)) {
    MoveRecordSelecting(false, Key == ui::VK_END ? 1 : -1, false, true);
    return;
  }
  if (Shift.Contains(ui::ssShift) || Shift.Contains(ui::ssAlt) || Shift.Contains(ui::ssCtrl)) return;
  TGroupDataTreeNodeEx* node = FPrivate->FGrouping->CurGroupDataNode();
  switch (Key) {
    case ui::VK_ESCAPE:
      // As on a record row: the handlers it runs may free the grid.
      KeyEscape(Key, Shift);
      break;
    case ui::VK_PRIOR:
      MoveBy(-VisibleDataRowCount());
      break;
    case ui::VK_NEXT:
      MoveBy(VisibleDataRowCount());
      break;
    case ui::VK_UP:
      MoveBy(-1);
      break;
    case ui::VK_DOWN:
      MoveBy(1);
      break;
    case ui::VK_LEFT:
      if (node && node->Expanded())
        node->SetExpanded(false);
      else
        ScrollDataClamped(-HorzScrollStep(), 0);
      break;
    case ui::VK_RIGHT:
      if (node && !node->Expanded())
        node->SetExpanded(true);
      else
        ScrollDataClamped(HorzScrollStep(), 0);
      break;
    case ui::VK_MULTIPLY:
      if (node) node->SetExpanded(!node->Expanded());
      break;
    case ui::VK_ADD:
      if (node) node->SetExpanded(true);
      break;
    case ui::VK_SUBTRACT:
      if (node) node->SetExpanded(false);
      break;
    default:
      return;
  }
}

void TCustomDBGridEx::PaintOutBoundary(const TRect& Rect) {
  if (!FPrivate->FGrouping->PaintGroupPanel(Rect)) TCustomGridEx::PaintOutBoundary(Rect);
}

bool TCustomDBGridEx::ValidateColumnMove(int& From, int& To, TPoint P) {
  // A level dragged off the grouping panel gives its column back.
  return TCustomGridEx::ValidateColumnMove(From, To, P) && FPrivate->FGrouping->ColumnMoveAccepted(From, To);
}

void TCustomDBGridEx::DataInsert() {
  db::TDataSet* ds = FDataLink->DataSet();
  if (!ds) return;
  if (DataGroupingWorks()) {
    const int view = FPrivate->FIntMemTable->CurrentRecordView();
    TDBGridExDataGroupsEx* groups = DataGrouping();
    if (view >= 0) groups->SetInsertingKeyValue(groups->GetKeyValueForViewRecNo(view));
  }
  ds->Insert();
}

void TCustomDBGridEx::DataAppend() {
  if (db::TDataSet* ds = FDataLink->DataSet()) ds->Append();
}

}  // namespace grid
