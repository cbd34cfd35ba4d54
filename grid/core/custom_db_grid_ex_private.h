// The data grid's private state: what its members keep between calls.
// Only the grid and the classes working with its insides include this
// header, so a change here rebuilds them alone.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/late_hook_parts.h"
#include "platform/runtime/exceptions.h"

namespace grid {

struct TCustomDBGridExPrivate {
  // The private state of a grid.
  static TCustomDBGridExPrivate* Of(const TCustomDBGridEx* Grid) { return Grid->FPrivate.get(); }

  // Out of line: the parts it owns are complete only where the grid is defined.
  explicit TCustomDBGridExPrivate(TCustomDBGridEx* Grid);

  // The grid's own steps its parts call on it.
  template <class... A>
  static decltype(auto) Designing(TCustomDBGridEx* Grid, A&&... Args) {
    return Grid->Designing(std::forward<A>(Args)...);
  }
  template <class... A>
  static decltype(auto) EditorMaxLength(TCustomDBGridEx* Grid, A&&... Args) {
    return Grid->EditorMaxLength(std::forward<A>(Args)...);
  }
  template <class... A>
  static decltype(auto) EnterEditorMode(TCustomDBGridEx* Grid, A&&... Args) {
    return Grid->EnterEditorMode(std::forward<A>(Args)...);
  }
  template <class... A>
  static decltype(auto) IsHotTrackCell(TCustomDBGridEx* Grid, A&&... Args) {
    return Grid->IsHotTrackCell(std::forward<A>(Args)...);
  }
  template <class... A>
  static decltype(auto) RecalcScrollRanges(TCustomDBGridEx* Grid, A&&... Args) {
    return Grid->RecalcScrollRanges(std::forward<A>(Args)...);
  }
  template <class... A>
  static decltype(auto) UpdateHorzDataSize(TCustomDBGridEx* Grid, A&&... Args) {
    return Grid->UpdateHorzDataSize(std::forward<A>(Args)...);
  }
  template <class... A>
  static decltype(auto) UpdateVertDataSize(TCustomDBGridEx* Grid, A&&... Args) {
    return Grid->UpdateVertDataSize(std::forward<A>(Args)...);
  }

  // Set while several titles are Ctrl+clicked; releasing Ctrl applies the sort.
  bool FSortMarking = false;
  bool FSelfChangingTitleFont = false;
  int FBorderWidth = 0;
  bool FTopLeftVisible = true;
  bool FSelectionActive = false;
  bool FAutoDrag = false;
  bool FDSMouseCapture = false;
  // A row- or column-select cursor is showing, to be taken back where none applies.
  bool FSelectCursorShown = false;
  db::TBookmark FLockedBookmark;
  int FLookedOffset = 0;
  int FInplaceColInRowPanel = -1;
  int FInplaceRow = -1;
  std::unique_ptr<THeadTreeNode> FHeadTree = std::make_unique<THeadTreeNode>(u"Root", 0, 0);
  std::vector<LeafCol> FLeafFieldArr;
  bool FWheelRouted = false;
  TDBGridExAllowedOperations FAllowedOperations;
  TDBGridExAllowedSelections FAllowedSelections;
  TDBGridExEditActions FEditActions;
  TEditButtonsShowOptionsEx FEditButtonsShowOptions;
  bool FReadOnly = false;
  bool FDefaultDrawing = true;
  bool FSortLocal = false;
  bool FTryUseMemTableInt = true;
  bool FUpdateFields = true;
  bool FLayoutFromDataset = false;
  int FOldActiveRecord = -1;
  bool FAutoFitColWidths = false;
  int FMinAutoFitWidth = 0;
  int FFrozenCols = 0;
  int FUpdateLock = 0;
  int FLayoutLock = 0;
  int FTitleHeight = 0;
  int FTitleHeightFull = 0;
  int FTitleLines = 0;
  int FVTitleMargin = 10;
  int FHTitleMargin = 0;
  bool FUseMultiTitle = false;
  int FRowLines = 0;
  int FRowHeight = 0;
  int FStdDefaultRowHeight = 0;
  bool FRowSizingAllowed = false;
  int FInterlinear = 4;
  int FFooterRowCount = 0;
  TDBGridExStyle* FStyle = nullptr;
  TDBGridExCenter* FCenter = nullptr;
  std::unique_ptr<ui::TFont> FTitleFont;
  std::unique_ptr<ui::TFont> FFooterFont;
  TColor FFooterColor = ui::clWindow;
  std::unique_ptr<ui::TFont> FHintFont;
  std::unique_ptr<ui::TFont> FDummiFont;
  ui::TImageList* FTitleImages = nullptr;
  std::unique_ptr<ui::TChangeLink> FTitleImageChangeLink;
  TColor FEvenRowColor = ui::clWindow;
  TColor FOddRowColor = ui::clWindow;
  bool FEvenRowColorStored = false;
  bool FOddRowColorStored = false;
  bool FDrawMemoText = false;
  bool FDrawGraphicData = false;
  bool FBufferedPaint = true;
  TDBGridExState FDBGridExState = dgsNormal;
  int FPressedCol = -1;
  int FPressedDataCol = -1;
  bool FTimerActive = false;
  bool FAcquireFocus = true;
  bool FUserChange = true;
  bool FInplaceSearching = false;
  std::unique_ptr<TDBGridExScrollBar> FHorzScrollBar;
  std::unique_ptr<TDBGridExScrollBar> FVertScrollBar;
  // The scroll bars are remade through a derived grid's hook at their first use.
  TLateHookParts FHookParts;
  TPoint FDownMousePos{};
  std::uint32_t FDownMouseMessageTime = 0;
  IMemTableEx* FIntMemTable = nullptr;
  std::unique_ptr<TColumnDefValuesEx> FColumnDefValues;
  std::unique_ptr<TDBGridExSumList> FSumList;
  std::unique_ptr<TColCellParamsEx> FColCellParamsEx;
  TColumnsExList FVisibleColumns;
  TColumnsExList FSortMarkedColumns;
  int FExtraFirstColumnWidth = 0;
  String FEditText;
  rtl::Variant FEditKeyValue;
  // Layout results and the data window's bookkeeping.
  int FRecNoTextWidth = 0;
  TGridCoord FOldTopLeft{};
  int FSelRow = -1;
  bool FThumbTracked = false;
  TScrollBarVisibleModeEx FVertScrollBarVisibleMode = sbAutoShowEx;
  bool FSizeChanged = false;
  bool FColWidthsChanged = false;
  int FTitleRowHeight = 0;
  bool FAllowWordWrap = false;
  int FInplaceEditorButtonWidth = 0;
  int FInplaceEditorButtonHeight = 0;
  int FLastVisibleCol = 0;
  bool FDefaultRowChanged = false;
  bool FFetchingRecords = false;
  bool FSelfChangingFooterFont = false;
  ui::TImeMode FOriginalImeMode = ui::imDontCare;
  String FOriginalImeName;
  std::unique_ptr<TDBGridExFilterRow> FFilterRow;
  std::unique_ptr<TBookmarkListEx> FBookmarks;
  std::unique_ptr<TDBGridExSelection> FSelection;
  bool FSelecting = false;
  db::TBookmark FSelectionAnchor;
  bool FSelectionAnchorSelected = false;
  bool FAntiSelection = false;
  bool FInColExit = false;
  String FCompleteKeyPress;
  int FWantedContraColCount = 0;
  // The first half of a character beyond 16 bits, typed into a search.
  char16_t FPendingLeadSurrogate = 0;
  bool FLockAutoShowCurCell = false;
  // Made by the constructor that keeps the grid away from a designer hook.
  bool FNoDesigntControler = false;
  bool FTracking = false;
  bool FDataTracking = false;
  bool FPressed = false;
  TGridCoord FPressedCell{-1, -1};
  bool FIndicatorPressed = false;
  bool FSelectedCellPressed = false;
  TPoint FMoveMousePos{};
  ui::TShiftState FMouseShift;
  ui::TShiftState FStartShiftState;
  bool FSwapButtons = false;
  int FTimerInterval = -1;
  int FHotTrackEditButton = -1;
  bool FHotTrackMultiTitleOver = false;
  // --- grouping, tree area, row panels and the detail panel
  std::unique_ptr<TDBGridExGrouping> FGrouping;
  int FMoveRowSour = -1;
  db::TBookmark FMoveBookmarkSour;
  int FMoveRowSourLevel = -1;
  int FMoveRowDest = -1;
  int FMoveRowDestLevel = -1;
  int FMoveRowLeftBounds = 0;
  int FDataRowMoveLeftBoundary = 0;
  int FDataRowMoveRightBoundary = 0;
  bool FRowMoveMarkerShown = false;
  std::unique_ptr<TGridRowPanelEx> FGridRowPanel;
  int FGridMasterCellWidth = 0;
  // The panel column being dragged and the panel column it would take the place of.
  int FRowPanelMoveCol = -1;
  int FRowPanelMoveTarget = -1;
  // The panel column under the mouse (X, data index) in grid row Y.
  TPoint FRowPanelHot{-1, -1};
  int FGridMasterCellHeight = 0;
  int FInRowPanelCol = 0;
  std::unique_ptr<TRowDetailPanelEx> FRowDetailPanel;
  TRowDetailPanelControlEx* FRowDetailControl = nullptr;
  std::unique_ptr<TDBGridExIndicatorTitle> FIndicatorTitle;
  // The data row given the detail panel's height, -1 for none.
  int FDetailHeightRow = -1;
  // --- text search and incremental search
  bool FInplaceSearchingInProcess = false;
  String FInplaceSearchText;
  int FInplaceSearchTimeOut = -1;
  bool FInplaceSearchTimerActive = false;
  int FLayoutRuns = 0;
  int FDrawRecordDepth = 0;
  // Paints under way: a layout asked for meanwhile waits for their end.
  int FPaintDepth = 0;
  // Messages of the grid under way: a handler that frees the grid ends the
  // outermost one (WndProc).
  int FDispatchDepth = 0;
  int FRealActiveRecord = -1;
  // The dataset's cursor moves when the outermost row paint began. A handler
  // that moved the cursor meanwhile moved it for good: it is not put back,
  // and the grid takes the new record once the paint is over.
  std::uint64_t FMovesAtRowPaint = 0;
  bool FMovedInPaint = false;
  // Columns freed and openings or closings of the dataset: what a paint
  // handler may take from under the paint.
  std::uint64_t FTakenAway = 0;
};

// Ends a paint whose handler took away what it was drawing, and whatever a
// handler that freed the grid was asked from; the outermost paint of the
// grid, a dataset's notice and the message loop take it quietly.
class EPaintAbandoned : public rtl::EAbort {
 public:
  using rtl::EAbort::EAbort;
};

}  // namespace grid
