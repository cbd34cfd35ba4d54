// The data grid: the records of a dataset as rows, its fields as columns,
// over the base grid. TDBGridEx publishes the properties for window layouts.
//
// Rows are read through the data link's own window of records (its buffer
// count is the rows that fit), never by walking the dataset's cursor to each
// row: other views of the dataset hear nothing while the grid paints, and a
// large dataset costs what its visible rows cost.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "grid/core/columns/columns_ex_list.h"
#include "grid/core/db_grid_ex_types.h"
#include "grid/core/columns/head_tree_node.h"
#include "grid/core/filters/db_grid_ex_filter_row.h"
#include "grid/core/grouping/db_grid_ex_grouping.h"
#include "grid/core/mem_table_intf_ex.h"
#include "grid/editor_support/button_faces.h"
#include "grid/editors/inplace_edit_intf_ex.h"
#include "grid/foundation/custom_grid_ex.h"
#include "platform/data/data_source.h"
#include "platform/ui/paint/bitmap.h"
#include "platform/ui/widgets/scroll_bar.h"
#include "platform/ui/core/scroll_bars.h"

namespace grid {

class TDBGridExStyle;
class TDBGridExCenter;
class TGridDataLinkEx;
class TDBGridExScrollBar;
class TDBGridColumnsEx;
class TColumnDefValuesEx;
class TDBGridExSumList;
class TColCellParamsEx;
struct TDBGirdDrawTitleStateEx;
class TDBGridExSelection;
class TDBGridExSelectionCols;
class TDBGridExSelectionRect;
class TBookmarkListEx;
class TSTDBGridExFilter;
class TSTColumnFilterEx;
class TInplaceFilterEditEx;
class TPopupListboxEx;
class TDBGridExDataGroupsEx;
class TGridDataGroupLevelEx;
class TGridRowPanelEx;
class TRowDetailPanelEx;
class TRowDetailPanelControlEx;
class TDBGridExIndicatorTitle;
struct TCustomDBGridExPrivate;

class TCustomDBGridEx : public TCustomGridEx, public IInplaceEditHolderEx, public IMemTableRecordEventsEx {
  JQ_UI_CLASSINFO
  // The grid's state lives in TCustomDBGridExPrivate (grid/core/custom_db_grid_ex_private.h), which only the
  // grid and the classes working with its insides include.
  friend struct TCustomDBGridExPrivate;
  std::unique_ptr<TCustomDBGridExPrivate> FPrivate;

 public:
  explicit TCustomDBGridEx(ui::TComponent* AOwner);
  // A grid that never registers with a design environment's hook (Dummy
  // only tells the two constructors apart).
  TCustomDBGridEx(ui::TComponent* AOwner, int Dummy);
  ~TCustomDBGridEx() override;

  // --- options and permissions
  TDBGridOptions Options() const { return FOptions; }
  void SetOptions(TDBGridOptions Value);
  TDBGridExOptions OptionsEx() const { return FOptionsEx; }
  void SetOptionsEx(TDBGridExOptions Value);
  // The base grid's options (what Options and OptionsEx map to).
  TGridOptions GridOptions() const { return TCustomGridEx::Options(); }
  TDBGridExAllowedOperations AllowedOperations() const;
  void SetAllowedOperations(TDBGridExAllowedOperations Value);
  TDBGridExAllowedSelections AllowedSelections() const;
  void SetAllowedSelections(TDBGridExAllowedSelections Value);
  TDBGridExEditActions EditActions() const;
  void SetEditActions(TDBGridExEditActions Value);
  TEditButtonsShowOptionsEx EditButtonsShowOptions() const;
  void SetEditButtonsShowOptions(TEditButtonsShowOptionsEx Value);
  bool ReadOnly() const;
  void SetReadOnly(bool Value);
  // The grid's own flag; the base grid's stays off (the data grid draws every cell).
  bool DefaultDrawing() const;
  void SetDefaultDrawing(bool Value);
  bool SortLocal() const;
  void SetSortLocal(bool Value);
  bool RowSizingAllowed() const;
  void SetRowSizingAllowed(bool Value);
  bool AutoFitColWidths() const;
  void SetAutoFitColWidths(bool Value);
  int MinAutoFitWidth() const;
  void SetMinAutoFitWidth(int Value);

  // --- data
  db::TDataSource* DataSource() const;
  void SetDataSource(db::TDataSource* Value);
  TGridDataLinkEx* DataLink() const { return FDataLink.get(); }
  int FieldCount() const;
  db::TField* SelectedField() const;
  // Selects the last visible column showing the field; a field shown by
  // hidden columns only leaves the selection where it is.
  void SetSelectedField(db::TField* Value);
  // Whether data column Index is one the user sees.
  bool ColumnShown(int Index) const;
  // Data column of the current cell.
  // In a row panel the grid's current column is the whole panel; the
  // selected data column is the panel's own.
  int SelectedIndex() const;
  bool TryUseMemTableInt() const;
  void SetTryUseMemTableInt(bool Value);

  // --- columns, their defaults and the sum list
  TDBGridColumnsEx* Columns() const { return FColumns.get(); }
  void SetColumns(TDBGridColumnsEx* Value);
  // Columns pinned at the right edge: the count asked for, which the layout
  // gives as far as the visible columns allow.
  int WantedContraColCount() const;
  void SetContraColCount(int Value);
  TColumnDefValuesEx* ColumnDefValues() const;
  void SetColumnDefValues(TColumnDefValuesEx* Value);
  TDBGridExSumList* SumList() const;
  void SetSumList(TDBGridExSumList* Value);
  // The sum list's change and recount notices reach this grid.
  void WireSumList();
  // The visible columns in collection order, rebuilt by each layout.
  const TColumnsExList& VisibleColumns() const;
  // Columns carrying a sort marker, in sort order.
  TColumnsExList& SortMarkedColumns();
  // Rebuilds SortMarkedColumns from the columns' sort indexes.
  void SetSortMarkedColumns();
  // Leaves only the first sort column marked (multi-column marking switched off).
  void KeepFirstSortMarker();
  void SetSelectedIndex(int Value);
  // Set while the data link's layout change is handled.
  bool LayoutFromDataset() const;
  bool UpdateFields() const;
  int ExtraFirstColumnWidth() const;
  int Interlinear() const;
  // The in-place editor's starting text and key value.
  const String& EditText() const;
  void SetEditText(const String& Value);
  const rtl::Variant& EditKeyValue() const;
  void SetEditKeyValue(const rtl::Variant& Value);
  // The parameter object of the columns' edit checks.
  TColCellParamsEx* CellParams() const;
  // A spare font the columns fill cell parameters with.
  ui::TFont* SpareFont() const;

  // --- look
  TDBGridExStyle* Style() const;
  // nil attaches the global style again.
  void SetStyle(TDBGridExStyle* Value);
  TDBGridExCenter* Center() const;
  void SetCenter(TDBGridExCenter* Value);
  ui::TFont* TitleFont() const;
  void SetTitleFont(ui::TFont* Value);
  ui::TFont* FooterFont() const;
  void SetFooterFont(ui::TFont* Value);
  ui::TFont* HintFont() const;
  TColor FooterColor() const;
  void SetFooterColor(TColor Value);
  // Stored only once written.
  TColor EvenRowColor() const;
  void SetEvenRowColor(TColor Value);
  TColor OddRowColor() const;
  void SetOddRowColor(TColor Value);
  bool EvenRowColorStored() const;
  bool OddRowColorStored() const;
  ui::TImageList* TitleImages() const;
  void SetTitleImages(ui::TImageList* Value);
  bool DrawMemoText() const;
  void SetDrawMemoText(bool Value);
  bool DrawGraphicData() const;
  void SetDrawGraphicData(bool Value);
  bool BufferedPaint() const;
  void SetBufferedPaint(bool Value);

  // --- layout values
  int FooterRowCount() const;
  void SetFooterRowCount(int Value);
  int FrozenCols() const;
  void SetFrozenCols(int Value);
  int RowHeight() const;
  void SetRowHeight(int Value);
  int RowLines() const;
  void SetRowLines(int Value);
  int TitleHeight() const;
  void SetTitleHeight(int Value);
  int TitleLines() const;
  void SetTitleLines(int Value);
  int VTitleMargin() const;
  void SetVTitleMargin(int Value);
  int HTitleMargin() const;
  void SetHTitleMargin(int Value);
  bool UseMultiTitle() const;
  void SetUseMultiTitle(bool Value);
  int IndicatorOffset() const { return FIndicatorOffset; }
  int TitleOffset() { return TitleRowCount(); }
  bool TimerActive() const;
  // The title column held pressed, -1 for none.
  int PressedCol() const;
  bool InplaceSearching() const;
  TDBGridExScrollBar* HorzScrollBar() const;
  void SetHorzScrollBar(TDBGridExScrollBar* Value);
  TDBGridExScrollBar* VertScrollBar() const;
  void SetVertScrollBar(TDBGridExScrollBar* Value);

  // --- locks and layout
  void LockUpdate();
  // The last unlock lays out a size change that came meanwhile.
  void UnlockUpdate();
  int UpdateLock() const;
  int LayoutLock() const;
  void LockLayout();
  void UnlockLayout();
  void CancelLayout();
  // Posts the deferred layout (once per grid) and drops one layout level.
  void DeferLayout();
  bool TryLockLayout();
  // How many layout runs the grid made (a run starts with the field map).
  int LayoutRuns() const;

  int GridColToDataCol(int ACol) const { return ACol - FIndicatorOffset; }
  // A row panel shows every column in its one grid column.
  int DataColToGridCol(int DataCol) const {
    return RowPanelActive() ? FIndicatorOffset : DataCol + FIndicatorOffset;
  }
  // Repaints the indicator cell of the current row.
  void InvalidateIndicatorCell();
  // The in-place editor's text goes into the field.
  void UpdateData();

  TDBGridExState DBGridExState() const;

  // --- holder of the filter row's editor
  bool InplaceEditCanModify(ui::TControl* Control) override;
  // True when a press was remembered; its time is then forgotten.
  bool GetMouseDownInfo(TPoint& Pos, std::uint32_t& Time) override;
  // A press the filter editor took over: the editor asks for it once.
  void RememberMouseDown(TPoint P);
  void InplaceEditWndProc(ui::TControl* Control, ui::TMessage& Message) override;
  bool IsOwnEditor(const ui::TControl* Other) const override;
  void InplaceEditKeyDown(ui::TControl* Control, std::uint16_t& Key, ui::TShiftState Shift) override;
  void InplaceEditKeyPress(ui::TControl* Control, char16_t& Key) override;
  void InplaceEditKeyUp(ui::TControl* Control, std::uint16_t& Key, ui::TShiftState Shift) override;

  // --- memory tables
  void HandleMemTableRecordEvent(int RecNum, TMemTableRecordEventKindEx Kind, int OldRecNum) override;
  // What a record event does to the rows; a grid a handler freed meanwhile
  // ends it by raising (EndPaintTimeEvent), which the table's call above takes.
  void FollowMemTableRecordEvent(int RecNum, TMemTableRecordEventKindEx Kind, int OldRecNum);
  bool MemTableSupported() const;
  bool UsesMemTableView() const;
  // Takes the dataset's memory-table interface while the link is active.
  void ReacquireMemTableInterface();

  // --- layout metrics, the data window and scrolling
  // Rows above the data: the title row and the filter row under it.
  int TopDataOffset() { return TitleRowCount() + STFilterRowCount(); }
  int DataRowCount() { return RowCount() - TopDataOffset(); }
  int VisibleDataRowCount() const { return VisibleRowCount(); }
  int StdDefaultRowHeight() const;
  int TitleRowHeight() const;
  bool AllowWordWrap() const;
  int InplaceEditorButtonHeight() const;
  int LastVisibleCol() const;
  int CalcIndicatorColWidth();
  int CalcTextRowHeight();
  virtual void UpdateRowPanelColWidths();
  void UpdateExtraFirstColumnWidth();
  int AddExtraFirstColumnWidth(TColumnEx* Column, int Width);
  int StripExtraFirstColumnWidth(TColumnEx* Column, int Width);
  virtual void UpdateAllGridDataRowHeights();
  // Widths of the columns fitted to their titles, data and footers.
  void FitColumnsWidthToData(const std::vector<TColumnEx*>& Columns);
  void OptimizeColumnWidths(TColumnEx* Column);
  // Moves the top row within the allowed range; with CheckOnly only answers it.
  int SafeMoveTop(int ATop, bool CheckOnly = false);
  // Whether a visible column hides values equal to the row's above: the top
  // row must then be painted again when rows scroll under it.
  bool ColumnsHideDuplicates() const;
  void ClampTopRow();
  // The largest top row with ARow still wholly in view.
  int LargestTopRowShowing(int ARow);
  void ChangeRowCount(int Value);
  // Moves the current record (through the data link).
  int MoveBy(int Distance);
  // The scale step of a changed screen density or font size.
  void ApplyScaling(int M, int D, bool Loading = false);

  // --- footers
  virtual String GetFooterValue(int Row, TColumnEx* Column);
  void DefaultDrawFooterCell(const TRect& Rect, int DataCol, int Row, TColumnEx* Column,
                             TGridDrawState State);
  void InvalidateFooter();
  void InvalidateTitle();
  void SumListChanged() { InvalidateFooter(); }

  // --- grouping, tree area, row panels and the detail panel
  // Grouping's state and behaviour; the members below forward to it.
  TDBGridExGrouping* Grouping() const;
  TDBGridExDataGroupsEx* DataGrouping() const;
  // Assigns into the grid's own settings.
  void SetDataGrouping(TDBGridExDataGroupsEx* Value);
  IMemTableEx* MemTable() const;
  bool DataGroupingWorks() const;
  TGroupDataTreeNodeEx* CurGroupDataNode() const;
  void SetCurrentGroupNode(TGroupDataTreeNodeEx* Node, bool ScrollIntoView);
  // The keys on a group row: folding, moving between rows, Escape.
  void GroupKeyDown(std::uint16_t& Key, ui::TShiftState Shift);
  int GroupNodeRowHeight(TGroupDataTreeNodeEx* Node);
  // Whether a record row's height depends on its record: rows fitted to
  // their text, or a handler answering each row's height. Otherwise every
  // record row is as high as CalcDefaultRowHeight answers for any record.
  bool RecordRowHeightsVary() const { return FOptionsEx.Contains(dghAutoFitRowHeight) || OnGetRowHeight; }
  // Descendants may colour, draw and measure group rows, the indent and the
  // grouping panel, and take presses there, their own way; the grouping part
  // asks through these and does the default work.
  virtual bool HighlightGroupDataCellColor(int DataCol, int DataRow, ui::TFont* AFont, TColor& Background,
                                           TGridDrawState State);
  virtual void DrawGroupDataRow(int ACol, int ARow, TRect ARect, TGridDrawState State);
  virtual void DrawExtraFirstColumnArea(int ARow, TRect ARect);
  virtual void DrawGroupPanel(int LevelIndex, TRect ARect);
  virtual void GroupPanelMouseDown(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  // Level -1 drags the column SetToMoveColumnIndex named onto the panel.
  virtual void StartGroupPanelMoving(int LevelIndex, int X);
  // The group tree's visible rows changed.
  virtual void GroupingRowCountChanged();
  // Whether the press went to a group row's expand button or the row.
  virtual bool GroupRowMouseDown(int X, int Y);
  void EndGroupPanelMoving(bool Apply);
  bool GroupPanelFilterButtonAt(int LevelIndex, TPoint P, TRect& Button);
  int HotGroupPanelLevel() const;
  void SetToMoveColumnIndex(int Value);
  // Inserts before the current record; while grouping works the new record
  // takes the current record's group keys.
  void DataInsert();
  void DataAppend();
  // What the grouping part asks of the grid: the current row moves to a
  // group tree row (ScrollIntoView unless the grid holds its cell still),
  // a panel item's press is held and let go like a title's, a column
  // dragged off the panel moves among the titles, and the rows are measured
  // and painted again after their count changed.
  void MoveToGroupRow(int ARow, bool ScrollIntoView);
  void SetDBGridExState(TDBGridExState Value);
  void HoldTitlePress(int DataCol, TDBGridExState State);
  void ReleaseTitlePress();
  bool TitlePressShown() const;
  void DragColumnAmongTitles(TColumnEx* Column, int X, int Y);
  void RemeasureRows();
  // What SetDrawRecord answers while a memory table reads the row instantly.
  static constexpr int kInstantReadRecord = -1000;
  // The tallest row, in pixels, a grid paints: the window system's
  // coordinate limit. Taller rows from code are cut to it, and stored
  // layouts asking for more are passed over.
  static constexpr int kMaxRowExtent = 32767;
  // The widest column a grid paints, for the same reason: wider widths from
  // code or from a stored layout are passed over, a field's default is cut to it.
  static constexpr int kMaxColExtent = 32767;
  // The most footer rows a grid keeps: as many as the tallest row extent
  // has pixels; a larger count from code or a stored layout is cut to it.
  static constexpr int kMaxFooterRowCount = kMaxRowExtent;
  // Row panels, group rows, the indent, tree area and detail sign of a cell;
  // true when the cell is done, else ARect is what is left for the cell.
  // Draws the tree area and the row detail sign at the left of the first
  // visible column's cell and moves the rectangle's left past them.
  void DrawFirstColumnLead(int DataCol, int DataRow, TGridDrawState State, TRect& ARect);
  bool PaintPanelsAndGroups(int ACol, int ARow, TCellAreaTypeEx Area, TGridDrawState State, TRect& ARect,
                            int DataRow, int DataCol);

  int GetCellTreeElmentsAreaWidth();
  // After a tree node opened or closed: to the record the memory table
  // names (its new record number), else back to the node's own view.
  void ReturnAfterTreeToggle(int View, int NewRecNo);
  virtual void DrawCellTreeArea(int DataCol, int DataRow, TRect Rect, TGridDrawState State);
  void DrawCellTreeElements(ui::TCanvas* ACanvas, TRect Rect, bool ContinuationOnly, bool EraseRowLines);
  virtual bool TreeElementMouseDown(int X, int Y, bool TestOnly);
  virtual bool CheckStartRowMoving(int X, int Y, bool TestOnly);
  virtual int CalcRowMoveTreeLevel(int Row, TPoint Point, int& Level);
  virtual void CalcRowMoveTarget(int Y, int Row, TPoint Point);
  virtual void EndRowMoving(int X, int Y, bool Apply);
  virtual bool MoveBookmarkedRows(int DataRow, int TreeLevel, bool CheckOnly);
  void ShowRowMoveMarker(int Left, int Right);
  void HideRowMoveMarker();
  int DataRowToRecNo(int DataRow);
  int MoveRowDest() const;
  int MoveRowDestLevel() const;

  TGridRowPanelEx* RowPanel() const;
  void SetRowPanel(TGridRowPanelEx* Value);
  bool RowPanelActive() const;
  // The row panel's Tab walks lines left to right.
  bool RowPanelTabsLeftToRight() const;
  virtual int InRowPanelLineHeight();
  int GridMasterCellWidth() const;
  int GridMasterCellHeight() const;
  void SetGridMasterCellSize(int Width, int Height);
  int InRowPanelCol() const;
  void SetInRowPanelCol(int Index);
  void SortColumnsByRowPanelPlacement();
  TColumnEx* GetColumnInRowPanelAtPos(TPoint InCellPos, bool IsTitleTypeCell);
  TColumnEx* GetCellRectInRowPanelAtPos(TPoint InCellPos, TRect& ACellRect, bool IncludeLines);
  // The whole master cell of a grid row, also where the grid is scrolled past
  // part of it: in client coordinates, or in the grid's own unmirrored ones.
  TRect RowPanelMasterCellRect(int ARow, bool Logical = false);
  // A rectangle given inside the master cell of a grid row, in client coordinates.
  TRect RowPanelCellClientRect(int ARow, const TRect& InPanel);
  // Hot tracking inside a panel: the column under the mouse is the hot one.
  void TrackRowPanelHotColumn(int X, int Y);
  bool RowPanelCellHot(int ARow, int DataCol) const;
  // The visible panel column under a client point of a grid row and its cell as painted.
  TColumnEx* RowPanelHintCell(TGridCoord Cell, TPoint P, TRect& R);
  // The edit button under the mouse (-1 none, 0 the default one, 1.. the column's extra ones).
  int HotTrackEditButton() const;
  // The detail sign in front of the first visible panel column's value.
  TRect RowPanelDetailSignRect(int ARow);
  void ScrollRowPanelColumnIntoView(int Index);
  virtual void DrawRowPanelTitle(int ACol, int ARow, TRect ARect, TGridDrawState State);
  virtual void DrawRowPanelData(int ACol, int ARow, TRect ARect, TGridDrawState State);
  virtual void DrawRowPanelFooter(int ACol, int ARow, TRect ARect, TGridDrawState State);
  // The title and footer areas: each visible column's cell with its lines.
  void DrawRowPanelFixedCells(TRect ARect, TColor Background,
                              const std::function<void(TRect Cell, int DataCol)>& Draw);
  int OriginCol() const { return Col(); }
  void SetOriginCol(int Value) { SetCol(Value); }

  TRowDetailPanelEx* RowDetailPanel() const;
  void SetRowDetailPanel(TRowDetailPanelEx* Value);
  TRowDetailPanelControlEx* RowDetailPanelControl() const;
  // KeepRoom: an open panel that does not fit scrolls the grid.
  void PlaceRowDetailControl(bool KeepRoom = true);
  // The room under the current record while its detail panel is open.
  int RowDetailPanelExtraHeight();
  virtual int DrawRowDetailSign(TRect ARect, int DataRow);
  virtual bool RowDetailSignMouseDown(int X, int Y);
  virtual bool PointInRowDetailSign(int X);
  bool RowHasDetailPanel();
  bool PointInCellButton(TPoint P, TRect CellRect, TRect& ButtonRect);
  int TitleFilterButtonHitTest(TGridCoord Cell, TPoint P, TRect& ButtonRect, TRect CellRect);
  // A press on a title's filter button opens or closes its list; false: not on it.
  bool TitleFilterButtonMouseDown(TGridCoord Cell, TColumnEx* Column, int X, int Y);
  // The data index of the row-panel column under a point, -1 for none.
  int RowPanelColumnAt(int X, int Y, bool Title);
  // Presses in a row panel's titles (false: a sizing edge, left to the
  // common sizing) and in its data rows.
  bool RowPanelTitleMouseDown(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void RowPanelDataMouseDown(TGridCoord Cell, int X, int Y);
  // A double click on a panel title's right edge: the column grows up to the
  // next cell on one of its lines, or to the panel's right edge.
  void WidenRowPanelColumnToNeighbour(int DataCol);
  // Moving a panel column by its title: the drag starts past the threshold,
  // follows the mouse (scrolling at the grid's sides) and, applied, puts the
  // column in the target cell's place and line.
  virtual void StartRowPanelColumnDrag(int DataCol, int X, int Y);
  virtual void BeginRowPanelColumnDrag(int DataCol, int X, int Y);
  virtual void TrackRowPanelColumnMove(ui::TShiftState Shift, int X, int Y);
  virtual void EndRowPanelColumnMove(bool Apply);
  int RowPanelMoveTarget() const;
  TGridOptions DesignOptionsForState();
  TDBGridExIndicatorTitle* IndicatorTitle() const;
  void SetIndicatorTitle(TDBGridExIndicatorTitle* Value);

  // --- text search and incremental search
  // One step of the incremental search: Text extends the search text, the
  // dataset goes to the first matching record in Direction. TimeOut in ms
  // (negative: the search stays open until stopped).
  void StartInplaceSearch(const String& Text, int TimeOut, TLocateTextDirectionEx Direction);
  void StopInplaceSearch();
  // The text search, with the wait cursor shown meanwhile.
  virtual bool LocateText(TCustomDBGridEx* AGrid, const String& FieldName, const String& Text,
                          TLocateTextOptionsEx AOptions, TLocateTextDirectionEx Direction,
                          TLocateTextMatchingEx Matching, TLocateTextTreeFindRangeEx TreeFindRange);
  void StartInplaceSearchTimer();
  void StopInplaceSearchTimer();
  const String& InplaceSearchText() const;
  int InplaceSearchTimeOut() const;
  // The window timer of the search's typing pause.
  static constexpr std::uintptr_t kInplaceSearchTimerId = 2;

  // --- events
  ui::TNotifyEvent OnActiveGroupingStructChanged;
  TDBGridExAdvDrawDataCellEvent OnAdvDrawDataCell;
  ui::TNotifyEvent OnApplyFilter;
  TDBGridExBuildIndicatorTitleMenu OnBuildIndicatorTitleMenu;
  TDBGridExClickEvent OnCellClick;
  TDBGridExClickEvent OnTitleClick;
  TGridExCellMouseEvent OnIndicatorTitleMouseDown;
  TCheckTitleExBtnEvent OnCheckButton;
  TCheckRowHaveDetailPanel OnCheckRowHaveDetailPanel;
  ui::TNotifyEvent OnColEnter;
  ui::TNotifyEvent OnColExit;
  ui::TNotifyEvent OnColWidthsChanged;
  ui::TNotifyEvent OnSelectionChanged;
  ui::TNotifyEvent OnSortMarkingChanged;
  ui::TNotifyEvent OnSumListRecalcAll;
  ui::TNotifyEvent OnSumListAfterRecalcAll;
  ui::TNotifyEvent OnEditButtonClick;
  ui::TNotifyEvent OnTopLeftChanged;
  TMovedEvent OnColumnMoved;
  TDBGridExDataGroupGetRowTextEvent OnDataGroupGetRowText;
  TDBGridExDataHintShowEvent OnDataHintShow;
  TDrawColumnExCellEvent OnDrawColumnCell;
  TDrawDataCellEvent OnDrawDataCell;
  TDrawFooterCellEvent OnDrawFooterCell;
  TDBGridExFillSTFilterListValuesEvent OnFillSTFilterListValues;
  TGetBtnExParamsEvent OnGetBtnParams;
  TGetCellExParamsEvent OnGetCellParams;
  TGetFooterParamsEvent OnGetFooterParams;
  TGetRowHeightEvent OnGetRowHeight;
  TDBGridExHintShowPauseEvent OnHintShowPause;
  TDBGridExMoveRecordsEvent OnMoveRecords;
  TCanHideRowDetailPanelEvent OnRowDetailPanelHide;
  TCanShowRowDetailPanelEvent OnRowDetailPanelShow;
  TTitleExClickEvent OnTitleBtnClick;

  // --- own virtual operations, in slot order
  virtual bool TakeFocus();
  // Asked as a drag on the indicator starts; a descendant may move the
  // source or target row, or refuse the move.
  virtual bool CanMoveDataRows(int& SourceRow, int& DestRow, TPoint Point);
  virtual int DataRowHeight(int DataRow);
  virtual int CalcDefaultRowHeight();
  virtual bool HighlightsFocusedRow();
  virtual bool AlwaysShowsEditor();
  virtual bool FilterEditorActive();
  virtual bool IsCell3D(int ACol, int ARow, TGridDrawState State, const TRect& ARect);
  virtual bool HasIndicatorColumn();
  virtual int TitleRowCount();
  virtual int STFilterRowCount();
  virtual bool GridOrEditorFocused();
  virtual bool NeedsFullRowRepaint();
  virtual TDBGridExScrollBar* CreateScrollBar(ui::TScrollBarKind Kind);
  virtual bool MoveDataRows(TBMListEx* BookmarkList, int ToRecNo, int TreeLevel, bool CheckOnly);
  virtual void CellClick(TColumnEx* Column);
  virtual bool CheckTitleButton(int ACol, TColumnEx* Column);
  virtual void ColEnter();
  virtual void ColExit();
  virtual void HandleDataSetChanged();
  virtual void BuildFieldMap();
  virtual void HandleLayoutChange();
  virtual void SortMarkingChanged();
  virtual void TitleBtnClick(int ACol, TColumnEx* Column);
  // WindowCanvas covers the window rectangle, border included.
  virtual void PaintFlatBorder(ui::TCanvas* WindowCanvas);
  virtual void DrawColumnCell(const TRect& Rect, int DataCol, TColumnEx* Column, TGridDrawState State);
  virtual void DrawDataCellEvent(const TRect& Rect, db::TField* Field, TGridDrawState State);
  virtual void EditButtonClick();
  virtual void GetCellParams(TColumnEx* Column, ui::TFont* AFont, TColor& Background, TGridDrawState State);
  virtual void CollectDataSetFields(std::vector<db::TField*>& List);
  virtual void GetFooterParams(int DataCol, int Row, TColumnEx* Column, ui::TFont* AFont, TColor& Background,
                               ui::TAlignment& Alignment, TGridDrawState State, String& Text);
  virtual void RelayoutGrid();
  virtual void DataLinkActiveChanged(bool Value);
  // The dataset closed or opened while its controls are disabled: the fields
  // it had are freed, or made anew, long before the link hears of it.
  virtual void DataLinkFieldsRemade();
  virtual void ScrollData(int Distance);
  virtual void TitleClick(TColumnEx* Column);
  virtual void SyncCurrentRow();
  virtual void SyncHorzScrollBar();
  virtual void RecountRows();
  virtual void SyncVertScrollBar();
  virtual void UpdateDataRowHeight(int DataRow);
  virtual void HandleRecordChanged(db::TField* Field);
  virtual bool DefaultMoveDataRows(TBMListEx* BookmarkList, int ToRecNo, int TreeLevel, bool CheckOnly);
  virtual bool IsFindDialogShowAsModal();
  virtual bool IsUseMultiTitle();
  virtual void DefaultApplyFilter();
  virtual void DefaultApplySorting();
  virtual void DefaultBuildIndicatorTitleMenu(ui::TPopupMenu*& PopupMenu);
  virtual void DefaultIndicatorTitleMouseDown(TGridCoord Cell, ui::TMouseButton Button, ui::TShiftState Shift,
                                              int X, int Y);
  virtual void UpdateAllDataRowHeights();
  virtual TColumnDefValuesEx* CreateColumnDefValues();
  virtual TDBGridColumnsEx* CreateColumnCollection();

  // The grid's own OnIndicatorTitleMouseDown, else DefaultIndicatorTitleMouseDown.
  void IndicatorTitleMouseDown(TGridCoord Cell, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  // The press on the indicator title handed to the behaviour centre.
  void IndicatorTitlePressed(TGridCoord Cell, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  // The centre's, or the grid's own default when it has none.
  void BuildIndicatorTitleMenu(ui::TPopupMenu*& PopupMenu);

  // --- behaviour: sort marking, messages, property setters and record
  // operations, hints, saving and restoring the layout
  // The data area in cells, and in pixels.
  TRect DataBox();
  TRect DataRect();
  TRect CellRect(int ACol, int ARow) { return CellBounds(ACol, ARow); }
  bool CanSelectType(TDBGridExSelectionType Kind);
  bool EditAllowedByOperations();
  bool ValidFieldIndex(int FieldIndex);
  // Case-insensitive; nil when no column shows that field.
  TColumnEx* FindFieldColumn(const String& FieldName);
  // Raises "Field name '%s' not found" when no column shows that field.
  TColumnEx* FieldColumnByName(const String& FieldName);
  bool IsMouseInRect(const TRect& ARect);
  virtual void InvalidateSelection();
  // The focus state the selection was last painted for.
  bool SelectionActive() const;
  // The selected column takes the value of the record before the current one.
  void SetValueFromPrevRecord();
  // Keep and restore which records fill the data window and which is current.
  void SaveBookmark();
  void RestoreBookmark();
  void ShowFindDialog(const String& Text, const String& ColumnFieldName, bool Modal);
  void RestoreEditorMode();
  void TakeColumnIme();
  void ApplyColumnIme();
  void SumListRecalcAll();
  void SumListAfterRecalcAll();
  int BorderWidth() const;
  bool SortMarking() const;
  void SetSortMarking(bool Value);
  // Tool tips: CM_HINTSHOW and CM_HINTSHOWPAUSE.
  void HandleCmHintShow(ui::TMessage& Message);
  void HandleCmHintShowPause(ui::TMessage& Message);
  virtual void DefaultFillDataHintShowInfo(TPoint CursorPos, TGridCoord Cell, TDBGridExDataHintParams& Params,
                                           TColumnEx* Column);
  String ColumnHintText(TColumnEx* Column);
  // Layouts in ini files and the registry. The registry forms write under
  // the grid's component path, erased first.
  void SaveColumnsLayoutIni(const String& IniFileName, const String& Section, bool DeleteSection);
  void RestoreColumnsLayoutIni(const String& IniFileName, const String& Section,
                               TColumnExRestoreParams RestoreParams);
  void SaveColumnsLayout(rtl::TRegIniFile* ARegIni);
  void SaveColumnsLayout(rtl::TCustomIniFile* ACustIni, const String& Section);
  void RestoreColumnsLayout(rtl::TRegIniFile* ARegIni, TColumnExRestoreParams RestoreParams);
  void RestoreColumnsLayout(rtl::TCustomIniFile* ACustIni, const String& Section,
                            TColumnExRestoreParams RestoreParams);
  void SaveGridLayout(rtl::TRegIniFile* ARegIni);
  void SaveGridLayout(rtl::TCustomIniFile* ACustIni, const String& Section);
  void RestoreGridLayout(rtl::TRegIniFile* ARegIni, TDBGridExRestoreParams RestoreParams);
  void RestoreGridLayout(rtl::TCustomIniFile* ACustIni, const String& Section,
                         TDBGridExRestoreParams RestoreParams);
  void SaveGridLayoutIni(const String& IniFileName, const String& Section, bool DeleteSection);
  void RestoreGridLayoutIni(const String& IniFileName, const String& Section,
                            TDBGridExRestoreParams RestoreParams);
  // Layout streams carry the row detail control, read into the grid's own.
  void GetChildren(const ui::TGetChildProc& Proc, ui::TComponent* Root) override;
  void LoadFromReader(ui::TReader& Reader) override;
  // Layouts made with the design information of other tools carry it: it
  // is read and passed over, and never written.
  void DefineProperties(ui::TFiler* Filer) override;

 protected:
  ui::TComponent* ReaderCreateComponent(const ui::TClassInfo& ComponentClass);
  ui::TComponent* ReaderAncestorNotFound(ui::TReader& Reader, const std::string& Name);
  void HandleDesignHitTest(ui::TMessage& Message);
  // CM_CHANGED to the child controls, at design time only.
  void BroadcastDesignChange();
  // --- behaviour (protected part)
  void DoKeyUp(std::uint16_t& Key, ui::TShiftState Shift) override;
  void DoExit() override;
  void RepositionEditor() override;
  void AbortGridState() override;
  void EnterEditorMode() override;
  void LeaveEditorMode() override;
  void FlatUpdated() override;
  void WndProc(ui::TMessage& Message) override;
  void DispatchMessage(ui::TMessage& Message);
  // The window and control messages the grid adds to the base grid's;
  // true when the message was handled here.
  bool DispatchBehaviourMessage(ui::TMessage& Message);
  void HandleWmSize(ui::TMessage& Message);
  void HandleWmSetCursor(ui::TMessage& Message);
  // The selection cursor the point asks for (row select on the indicator,
  // column select at the foot of a title); false: none.
  bool SelectCursorAt(TPoint P, ui::TCursor& Cursor);
  void HandleFocusMessage(ui::TMessage& Message);
  void HandleComponentRemoval(ui::TComponent* AComponent);
  // Writers and readers behind every save and restore form.
  virtual void WriteColumnsLayout(const TGridLayoutStorage& Storage, const String& Section,
                                  bool DeleteSection);
  virtual void ReadColumnsLayout(const TGridLayoutStorage& Storage, const String& Section,
                                 TColumnExRestoreParams RestoreParams);
  virtual void WriteGridLayout(const TGridLayoutStorage& Storage, const String& Section, bool DeleteSection);
  virtual void ReadGridLayout(const TGridLayoutStorage& Storage, const String& Section,
                              TDBGridExRestoreParams RestoreParams);
  String ColumnLayoutKey(TColumnEx* Column) const;

 public:
  // --- the mouse's steps that callers may take too: a column moved or
  // resized, the cell under the mouse lit, a click on a cell
  void ColumnShifted(int FromIndex, int ToIndex) override;
  void ColumnWidthsUpdated() override;
  bool IsHotTrackCell(int ACol, int ARow) override;
  void UpdateHotTrack(int X, int Y) override;
  void DefaultCellMouseClick(TGridCoord Cell, ui::TMouseButton Button, ui::TShiftState Shift, int X,
                             int Y) override;

  // --- edit actions
  // Whether the grid and its dataset can take each of the five edit commands now.
  bool CheckCopyAction();
  bool CheckCutAction();
  bool CheckPasteAction();
  bool CheckSelectAllAction();
  bool CheckDeleteAction();
  // The standard edit actions, for a focused grid whose EditActions allow them.
  bool ExecuteAction(ui::TBasicAction* Action) override;
  bool UpdateAction(ui::TBasicAction* Action) override;

  // --- painting support and the multi-title header tree
  // Leading is the left side, the right one in a right-to-left grid.
  void Draw3DCellEdge(ui::TCanvas* ACanvas, TRect ARect, bool DrawTrailing, bool DrawLeading, bool Pressed,
                      bool Down);
  void SetGridCanvasMirroring(bool Mirrored);
  // A button face drawn unmirrored, so that its glyph reads the same in a right-to-left grid.
  void PaintCellButton(ui::TCanvas* ACanvas, TRect ARect, TColor ParentColor, TDrawButtonControlStyleEx Style,
                       int DownButton, bool Flat, bool Active, bool Enabled, ui::TCheckBoxState CheckState);
  // --- cell painting
  // Raises on a row between the filter row and the data.
  void GetCellType(int ACol, int ARow, TCellAreaTypeEx& AreaType, int& DataCol, int& DataRow);
  // Themes active, the grid not flat, the cell drawn 3D.
  virtual bool UsesThemedFixedCell(bool Is3D) const;
  // Makes the record at DataRow of the link's window current for reading
  // and answers the one it replaced, which RestoreDrawRecord gives back.
  int SetDrawRecord(int DataRow);
  void RestoreDrawRecord(int OldActiveRecord);
  // The current record's row in the link's window, also while another
  // record is current for drawing.
  int CurrentDataRow() const;
  virtual void DrawDataCell(int ACol, int ARow, TCellAreaTypeEx AreaType, TGridDrawState State, TRect ARect,
                            int DataRow, int DataCol);
  virtual void DefaultDrawColumnDataCell(TGridCoord Cell, TGridCoord AreaCell, TColCellParamsEx& Params,
                                         TRect AreaRect, TColumnEx* Column);
  bool CheckFillDataCell(TGridCoord Cell, TGridCoord AreaCell, TColCellParamsEx& Params, TRect AreaRect,
                         TColumnEx* Column);
  virtual bool HighlightDataCellColor(int DataCol, int DataRow, ui::TFont* AFont, TColor& AColor,
                                      TGridDrawState State, const String& Text);
  virtual bool HighlightNonDataCellColor(int ACol, int ARow, ui::TFont* AFont, TColor& AColor,
                                         bool InSelection, TGridDrawState State, TCellAreaTypeEx AreaType,
                                         int DataRow, int DataCol);
  // Whether a grid cell lies in the selection; data cells are asked for the
  // record being drawn.
  virtual bool IsCellSelected(int ACol, int ARow, int DataCol) const;
  void WriteCellText(TRect ARect, bool FillRect, int DX, int DY, const String& Text, ui::TAlignment Alignment,
                     ui::TTextLayout Layout, bool MultyL, bool EndEllipsis, int LeftMarg, int RightMarg,
                     bool RightToLeftAlignment);
  void DefaultDrawDataCell(const TRect& Rect, db::TField* Field, TGridDrawState State);
  // Runs a handler the grid asks while it may be painting (a cell's look or
  // drawing, a row's height, a title's buttons). There a handler may free
  // the grid, take columns away or close the dataset: the paint then ends
  // where it is, quietly, and the next one shows what the handler left.
  // Outside a paint (a row measured, a column fitted, a title press, the
  // editor loaded) a handler that freed the grid ends what asked as well:
  // nothing of the grid is left to go on with.
  // A field's text as the grid shows (Display) or edits it. The field's
  // text handler may free the grid, free columns or close the dataset, in
  // a paint or not: whatever asked then ends here (EPaintAbandoned), for it
  // would go on with a column or an editor that is gone.
  String FieldText(const db::TField* Field, bool Display) const;
  template <class F, class... A>
  void RaisePaintTimeEvent(const F& Handler, A&&... Args) {
    if (!Handler) return;
    const TPaintTimeMark mark = MarkPaintTime();
    const F call = Handler;
    call(std::forward<A>(Args)...);
    EndPaintTimeEvent(this, mark);
  }
  void DefaultDrawColumnCell(const TRect& Rect, int DataCol, TColumnEx* Column, TGridDrawState State);
  // The themed face of a fixed or blank cell.
  void DrawThemedCellBackground(TRect ARect, TColor Color, bool Pressed);
  // Transparency in per cent: 0 opaque.
  void DrawCellEditButton(TRect ARect, TDrawButtonControlStyleEx Style, int Transparency, bool Pressed);
  // Whether a data cell shows its column's edit buttons, and their widths.
  bool CellShowsEditButtons(TColumnEx* Column, int DataRow, int DataCol);
  int CellEditButtonsWidth(TColumnEx* Column);
  // The width a cell draws one button with: its stored width, the default
  // below 1, at most the widest cell.
  int CellButtonWidth(int Stored) const;
  // Where a picture goes in a cell: shrunk with its aspect kept when it is
  // larger, centred.
  static TRect FitPictureRect(int PictureWidth, int PictureHeight, const TRect& Rect);
  virtual void DrawGraphicDataCell(TColumnEx* Column, const TRect& Rect);
  void DrawPictureCell(ui::TBitmap* Picture, const TRect& Rect);
  virtual void DrawIndicatorCell(int ACol, int ARow, TCellAreaTypeEx AreaType, TGridDrawState State,
                                 TRect ARect, int DataRow, int DataCol);
  virtual void DrawIndicatorGlyph(int Kind, int OffsetY, int OffsetX, TRect ARect);
  virtual void DrawDropDownSign(bool Highlighted, TRect ARect);
  virtual void DrawFooterCell(int ACol, int ARow, TCellAreaTypeEx AreaType, TGridDrawState State, TRect ARect,
                              int FooterIndex, int DataCol);
  virtual void DrawMultiTitleCell(int ACol, int ARow, TCellAreaTypeEx AreaType, TGridDrawState State,
                                  TRect ARect, int DataRow, int DataCol);
  // A whole title or filter-row cell in one call, for descendants that paint
  // titles themselves; the grid's own painting goes through DrawMultiTitleCell.
  virtual void DrawTitleCell(int ACol, int ARow, TCellAreaTypeEx AreaType, TGridDrawState State, TRect ARect,
                             int DataRow, int DataCol);
  virtual void DrawTitleContents(TColumnEx* Column, TRect ARect, TDBGirdDrawTitleStateEx& TitleState,
                                 TGridDrawState State);
  // Whether a title of that text width shows its sort marker and index.
  static void FitSortMarker(int AreaWidth, int ImageWidth, int IndexWidth, bool& DrawMarker, bool& DrawIndex);
  // Fixed-cell background, or a whole filter-row cell; answers the highlight.
  virtual bool DrawFixedCell(int ACol, int ARow, TGridDrawState State, TRect ARect, bool IsTitle,
                             int DataCol);
  // The grid row of the current record as last drawn.
  int SelRow() const;
  THeadTreeNode* HeadTree() const;
  std::vector<LeafCol>& LeafFieldArr();
  // Sets the heights of Node's subtree from the captions; the result is Node's height.
  int CalcHeadTreeHeights(THeadTreeNode* Node);

  // --- input: selection, keys, mouse, tracking and the grid timer
  TDBGridExSelection* Selection() const;
  // The selected records.
  TBookmarkListEx* Bookmarks() const;
  bool CanSelectType(TDBGridExSelectionType Kind) const;
  void ClearSelection();
  void ClearSelectionIfAsked();
  // Asks before records are deleted; true to go on.
  virtual bool ConfirmDelete();
  void MoveRecordSelecting(bool Select, int Distance, bool RowSelection, bool ToEnd);
  // Direction 0 takes Index as it is; -1 and 1 step past invisible columns.
  void SelectDataColumn(int Index, int Direction, bool ExtendSelection);
  // The text of the key press being handled (two characters for a surrogate pair).
  String GetCompleteKeyPress() const;
  bool StartFieldEdit();
  // The editor shows again once the selection is gone (dgAlwaysShowEditor).
  void ShowEditorAgain() { EnterEditorMode(); }
  // Places the cell editor anew (an open list of it stays open) and, while
  // the filter row is edited, the filter editor too.
  void RefreshEditorPlacement();
  // The cell editor's open list offers what it made from the record it
  // opened on: another record made current closes it unchosen. False when a
  // handler freed the grid.
  bool CloseEditorListOnRecordChange();
  void EndMouseTracking();
  void TrackTitlePress(int X, int Y);
  virtual void HandleTrackingTimer();
  void SetGridTimer(int Interval);
  void KillGridTimer();
  // Period of the running grid timer, -1 while it is not running.
  int GridTimerInterval() const;
  // A press on a frozen title column's right border: its index, sizing
  // position and offset.
  bool DetectFrozenColSizing(int X, int Y, int& Index, int& SizingPos, int& SizingOfs);
  // The edges of a row panel's title cells; Index is the column's.
  bool DetectRowPanelTitleSizing(int X, int Y, TGridState& State, int& Index, int& Pos, int& Ofs);
  // Ends sizing a row-panel cell: the column takes the width or lines; false: no such sizing.
  bool EndRowPanelSizing();
  void SizingLineExtent(const TGridDrawMetricsEx& Info, int& From, int& To) override;
  void DrawFrozenSizingLine(int Width, int Height);
  int EditButtonAtPos(int ACol, int ARow, int InCellY, int InCellX, TColumnEx* Column);
  // Where a press selects whole columns: the lowest 7 pixels of a data
  // column's title, when column selection is allowed.
  bool InColumnSelectZone(int X, int Y);
  static bool PointWithinRect(TPoint P, const TRect& R) {
    return P.X >= R.Left && P.X <= R.Right && P.Y >= R.Top && P.Y <= R.Bottom;
  }

  // --- filter row: its part owns it; these name it for the grid's callers
  TDBGridExFilterRow* FilterRow() const;
  TSTDBGridExFilter* STFilter() const;
  void SetSTFilter(const TSTDBGridExFilter* Value);
  // The filter row's editor, nil before first use.
  TInplaceFilterEditEx* FilterEdit() const;
  // Descendants may make the editor, fill it, take its text and fill the
  // lists their own way; the filter row asks through these.
  virtual TInplaceFilterEditEx* CreateFilterEditor();
  virtual void ShowFilterEditorValue(int DataCol);
  virtual void ApplyFilterEditText(int DataCol);
  virtual void DefaultFillSTFilterListValues(TColumnEx* Column, ui::TStrings* Items);
  // The data column whose filter is edited, -1 for none.
  int FilterCol() const;
  bool FilterEditMode() const;
  bool IsSTFilterRow(int ARow) { return STFilterRowCount() > 0 && ARow == TopDataOffset() - 1; }
  bool ColumnHasFilterCell(int DataCol) const;
  // The text of a column's filter: its expression, empty for a column bound
  // to no field.
  String ColumnFilterText(int DataCol) const;
  void StartFilterEditing(int DataCol);
  void ResetSTFilterEditing();
  void ApplyFilter();
  void ExecuteApplyFilter();
  // Empties every column filter without filtering the dataset again.
  void ClearFilter();
  // False when a handler took the filter's column away meanwhile.
  bool FillSTFilterListValues(TSTColumnFilterEx* Filter, ui::TStrings* Items, int& Width,
                              TPopupListboxEx* ListControl);
  void ShowTitleFilterListbox(TColumnEx* Column);
  void CloseTitleFilterListbox(bool Execute);
  TPopupListboxEx* InTitleFilterListbox() const;
  TColumnEx* InTitleFilterListboxColumn() const;
  bool InTitleFilterListboxVisible() const;
  // The grouping level whose panel item opened the list; null for a title's.
  TGridDataGroupLevelEx* InTitleFilterListboxGroupLevel() const;
  // The funnel a filtered column's title shows beside its filter button.
  virtual void DrawFilterActiveSign(TRect R, bool Selected);
  // --- cell editor
  // The grid's cell editor (TDBGridInplaceEdit).
  TInplaceEdit* NewInplaceEditor() override;

 protected:
  // The grouping panel in the top margin.
  void PaintOutBoundary(const TRect& Rect) override;
  void CellEditRect(int ACol, int ARow, TRect& Rect) override;
  // In a row panel the editor follows the selected panel column, not the
  // grid's current cell, and lies over that column's place in the panel.
  void SyncInplaceEditor() override;
  void CommitEditorText() override;
  void StoreCellText(int ACol, int ARow, const String& Text) override;
  // The editor's rectangle over a panel column of the current row.
  TRect RowPanelEditRect(int DataCol);
  bool HorzScrollIsSmooth() override;
  bool VertScrollIsSmooth() override;
  // In a row panel the selected panel column is scrolled into view too.
  void GoToCell(int ACol, int ARow, bool MoveAnchor) override;
  bool ValidateColumnMove(int& From, int& To, TPoint P) override;
  // Buffered: the client is painted into one bitmap and copied once.
  void Paint() override;
  // The paint's work, in the buffer or straight to the window.
  void PaintCells();
  void CellBorderVisibility(int ACol, int ARow, TGridCellBorderTypeEx Side, bool& Draw, TColor& Color,
                            bool& Extend) override;

  void Loaded() override;
  void Notification(ui::TComponent* AComponent, ui::TOperation Operation) override;
  void Dispatch(ui::TMessage& Message) override;
  void VisibleChanged() override;
  void PaintCell(int ACol, int ARow, TGridDrawState AState, TRect ARect) override;
  // The layout itself (run by the last UnlockLayout).
  virtual void InternalLayout();
  void InitWidget() override;
  void DefaultHandler(ui::TMessage& Message) override;
  void RowHeightsUpdated() override;
  void TimedAnchorStep(unsigned Flags) override;
  void ScrollDataArea(int DX, int DY) override;
  bool DoMouseWheelDown(ui::TShiftState Shift, TPoint MousePos) override;
  bool DoMouseWheelUp(ui::TShiftState Shift, TPoint MousePos) override;
  void HandleWmVScroll(ui::TMessage& Message);
  void HandleWmHScroll(ui::TMessage& Message);
  void HandleRowVScroll(int Code, int Pos);
  bool UsesExtendedMemTableScrolling();
  void SyncRowScrollBar();
  void RecountMemTableRows();
  void FetchRowsToFillWindow();
  void SyncMemTableCurrentRow(int Distance);
  void ShowGroupRowsOfMove(int ViewRecNo, int Distance);
  void MoveToRecordRow(int ARow, bool ScrollIntoView);
  // Writes the vertical bar when a value or its visible mode changed.
  void ApplyVertScrollInfo(ui::TScrollInfo Next, const ui::TScrollInfo& Current);
  bool MouseWheelStep(ui::TShiftState Shift, TPoint MousePos, bool Down);
  // An open drop-down or the filter editor takes the wheel before the records do.
  void HandleCmMouseWheel(ui::TMessage& Message);

  // --- the fields the inline accessors above read for every cell; the rest of
  // the grid's state is in TCustomDBGridExPrivate
  TDBGridOptions FOptions;
  TDBGridExOptions FOptionsEx;
  std::unique_ptr<TGridDataLinkEx> FDataLink;
  int FIndicatorOffset = 1;
  std::unique_ptr<TDBGridColumnsEx> FColumns;

  // --- input: overrides and state
  void DoKeyDown(std::uint16_t& Key, ui::TShiftState Shift) override;
  void DoKeyPress(char16_t& Key) override;
  void MouseDown(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) override;
  void MouseMove(ui::TShiftState Shift, int X, int Y) override;
  void MouseUp(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) override;
  bool EditorAcceptsKey(char16_t Key) override;
  bool EditorCanModify() override;
  bool EditorCanShow() override;
  int EditorMaxLength() override;
  void EditorMaskFor(int ACol, int ARow, String& Text) override;
  void EditorTextFor(int ACol, int ARow, String& Text) override;
  void DetectSizingState(int X, int Y, const TGridDrawMetricsEx& Info, TGridState& State, int& Index,
                         int& Pos, int& Ofs) override;
  void DblClick() override;
  void HandleWmChar(ui::TMessage& Message);
  // Whether a typed character goes to the incremental search instead of the editor.
  bool TypingSearches();
  void HandleWmTimer(ui::TMessage& Message);

  // Draws the matched part of the current cell's text over it in the search colours.
  void DrawInplaceSearchMatch(TRect ARect, int DX, int DY, const String& Text, ui::TAlignment Alignment,
                              ui::TTextLayout Layout, bool WordWrap, bool EndEllipsis);

 private:
  // Remakes the scroll bars through a derived grid's hook at their first use.
  void SettleHookParts() const;
  struct TPaintTimeMark {
    ui::TLifeMark Alive;
    std::uint64_t TakenAway = 0;
    bool Painting = false;
  };
  TPaintTimeMark MarkPaintTime() const;
  // Static: the grid may be gone by then.
  static void EndPaintTimeEvent(const TCustomDBGridEx* Grid, const TPaintTimeMark& Mark);
  // A paint handler moved the dataset: the grid takes the new record once
  // the paint is over, as it would a move made anywhere else.
  void FollowCursorMovedInPaint();
  // The steps of the layout, inside its paint lock.
  void LayoutSteps();
  void LayoutFixedColumns(int HiddenInFrozen);
  void LayoutRowHeights();
  // The default row height RowHeight and RowLines give, in 64 bits.
  std::int64_t DefaultRowExtent(int RowHeight, int RowLines);
  void LayoutScrollBars();
  void LayoutAutoFitWidths();
  void LayoutTitleHeight();
  void LayoutLineColors();
  // Largest text height of "Wg" in the columns' title fonts (TitleFont without columns).
  ui::TFont* TallestTitleFont();
  void ApplyOptions(TDBGridOptions NewOptions, TDBGridExOptions NewOptionsEx);
  void TitleFontChanged();
  void FooterFontChanged();
  void LayoutChanged();
  // The shared header cells above Child, each once per paint.
  void DrawParentHeader(THeadTreeNode* Child, TRect ChildRect, TRect CellRect, bool Highlight, bool Is3D,
                        bool Themed, bool EndEllipsis);
  // Empties a repeated value; answers which row lines around it to hide.
  int HideDuplicateValue(TColumnEx* Column, int DataRow, TColCellParamsEx& Params);
  static constexpr TDrawButtonControlStyleEx kNoCellButton = static_cast<TDrawButtonControlStyleEx>(255);
  // The face of a column's own button in its cells (kNoCellButton: none).
  TDrawButtonControlStyleEx CellDefaultButtonStyle(TColumnEx* Column);

  // The steps of a key before and after the key table; true: the key was taken.
  bool KeyEntersFilterRow(std::uint16_t& Key, ui::TShiftState Shift);
  bool KeyRunsShortCut(std::uint16_t Key, ui::TShiftState Shift);
  bool KeyStaysInInplaceSearch(std::uint16_t Key, ui::TShiftState Shift);
  // Whether the grid has something to do with an Escape or an Enter (the
  // search to stop, a change to cancel, a selection to clear, a drag to
  // end, a column to move to): such a key is not also the form's.
  bool ActsOnDialogKey(std::uint16_t Key, ui::TShiftState Shift);
  void RunKeyTable(std::uint16_t Key, ui::TShiftState Shift);
  void DeleteEmptiesCheckCell(ui::TShiftState Shift);
  // The key table's actions, one per row.
  void KeyFirstRecord(std::uint16_t Key, ui::TShiftState Shift);
  void KeyLastRecord(std::uint16_t Key, ui::TShiftState Shift);
  void KeyHome(std::uint16_t Key, ui::TShiftState Shift);
  void KeyEnd(std::uint16_t Key, ui::TShiftState Shift);
  void KeyFirstRowOnScreen(std::uint16_t Key, ui::TShiftState Shift);
  void KeyLastRowOnScreen(std::uint16_t Key, ui::TShiftState Shift);
  void KeyPageUp(std::uint16_t Key, ui::TShiftState Shift);
  void KeyPageDown(std::uint16_t Key, ui::TShiftState Shift);
  void KeyPreviousRecord(std::uint16_t Key, ui::TShiftState Shift);
  void KeyNextRecord(std::uint16_t Key, ui::TShiftState Shift);
  void KeyDetailPanelOrLastRow(std::uint16_t Key, ui::TShiftState Shift);
  void KeyFirstColumn(std::uint16_t Key, ui::TShiftState Shift);
  void KeyLastColumn(std::uint16_t Key, ui::TShiftState Shift);
  void KeyStepColumn(std::uint16_t Key, ui::TShiftState Shift);
  void KeyCopy(std::uint16_t Key, ui::TShiftState Shift);
  void KeyCut(std::uint16_t Key, ui::TShiftState Shift);
  void KeyPaste(std::uint16_t Key, ui::TShiftState Shift);
  void KeySelectAll(std::uint16_t Key, ui::TShiftState Shift);
  void KeyInsertRecord(std::uint16_t Key, ui::TShiftState Shift);
  void KeyDeleteRecords(std::uint16_t Key, ui::TShiftState Shift);
  void KeyTab(std::uint16_t Key, ui::TShiftState Shift);
  void KeyEnter(std::uint16_t Key, ui::TShiftState Shift);
  void KeyEscape(std::uint16_t Key, ui::TShiftState Shift);
  void KeyShowEditor(std::uint16_t Key, ui::TShiftState Shift);
  void KeyFoldNode(std::uint16_t Key, ui::TShiftState Shift);
  // What the actions share.
  bool KeyExtends(ui::TShiftState Shift) const;
  int FirstVisibleDataColumn() const;
  int LastVisibleDataColumn() const;
  void MoveToDataColumn(int Index, int Direction, bool Extend);
  bool UntouchedInsert();
  void TabToColumn(bool Forward);
  bool PanelWalksCells();
  void PanelStepAcross(bool Forward, ui::TShiftState Shift);
  bool PanelStepVertically(bool Forward, ui::TShiftState Shift);
  void FocusDetailPanel();
  void FoldCurrentTreeNode(int How);

  // What the steps of a press share: where it landed, what lies there, the
  // sizing line under it, and where the grid stood before it moved.
  struct TPress {
    ui::TMouseButton Button = ui::mbLeft;
    ui::TShiftState Shift;
    int X = 0, Y = 0;
    TGridCoord Cell{-1, -1};
    int Top = 0;
    int DataCol = -1;
    TColumnEx* Column = nullptr;
    int ColumnId = -1;  // the pressed column's, to find it again after a handler
    bool DataRow = false;
    bool FrozenSizing = false;
    TGridState Sizing = gsNormal;
    int SizingIndex = -1, SizingPos = 0, SizingOfs = 0;
    bool RowTarget = false;  // whole records: dgRowSelect or the indicator
    int OldCol = 0, OldRow = 0, OldDataCol = -1;
    db::TBookmark OldBookmark;
  };
  // The steps of a press, in order; true: the press ends there.
  void BeginPress(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  TPress HitTestPress(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  bool RowPanelTitleOrGroupRowPress(const TPress& P);
  bool GroupPanelPress(const TPress& P);
  void DetectPressSizing(TPress& P);
  bool DoubleClickPress(const TPress& P);
  bool SizingLinePress(const TPress& P);
  void TitleRowPress(const TPress& P);
  bool ColumnSelectPress(const TPress& P);
  bool DataTitlePress(const TPress& P);
  bool PressOnTitleLeaf(const TPress& P);
  void DataCellPress(TPress& P);
  // After a step that ran handlers: whether the grid lives and its dataset
  // is open; the pressed column is found again (null when it went).
  static bool PressStillHolds(TCustomDBGridEx* Grid, TPress& P, const ui::TLifeMark& Alive);
  bool PressMovesToRecord(const TPress& P);
  void PressSelectsAndEdits(TPress& P);
  void PressStartsDataTracking(const TPress& P, bool CellSelected);
  void PressSelectsRecords(const TPress& P);
  void PressOpensEditor(const TPress& P);

  // What the steps of a mouse move share; the data rect, the metrics and
  // the logical X are taken once the group panel steps are done.
  struct TMove {
    TMove(ui::TShiftState AShift, int AX, int AY, TPoint APrevious)
        : Shift(AShift), X(AX), Y(AY), Previous(APrevious) {}
    ui::TShiftState Shift;
    int X = 0, Y = 0;
    TPoint Previous;
    TRect Data;
    TGridDrawMetricsEx Info;
    int LogicalX = 0;
  };
  // The steps of a mouse move, in order; true: the move ends there.
  bool MoveStartsSelectedCellDrag();
  bool MoveTracksRowPanelColumn(const TMove& M);
  void MoveTurnsTitlePressIntoColumnMove(const TMove& M);
  void MoveTracksGroupPanel(const TMove& M);
  void MoveFindsRowMoveTarget(const TMove& M);
  void MoveExtendsSelection(const TMove& M);
  void MoveFollowsRecord(const TMove& M, db::TDataSet* DataSet);
  void MoveFollowsColumn(const TMove& M, db::TDataSet* DataSet);
  bool StillTracking(db::TDataSet* DataSet);
  void MoveExtendsColumnSelection(const TMove& M);
  void MoveSizesColumn(const TMove& M, bool LiveSizing);
  int SizedColumnUnscrolledLeft(const TGridDrawMetricsEx& Info);

  // What the steps of a release share; the editor and the column under the
  // release are hit once the base grid has had the release.
  struct TRelease {
    TRelease(ui::TMouseButton AButton, ui::TShiftState AShift, int AX, int AY, TGridCoord ACell)
        : Button(AButton), Shift(AShift), X(AX), Y(AY), Cell(ACell) {}
    ui::TMouseButton Button = ui::mbLeft;
    ui::TShiftState Shift;
    int X = 0, Y = 0;
    TGridCoord Cell{-1, -1};
    bool OnEditor = false;
    bool Panel = false;
    int DataCol = -1;
    TColumnEx* Column = nullptr;
  };
  // The steps of a release, in order; true: the release ends there.
  bool ReleaseEndsRowPanelDrag(const TRelease& R);
  void ReleaseSizesFrozenColumn();
  void ReleaseEndsGridDrag(const TRelease& R);
  void ReleaseSelectsPressedCell(const TRelease& R);
  bool ReleaseEndsLiveSizing();
  void ReleaseClicksTitleButton(const TRelease& R);
  int ReleasedTitleButton(const TRelease& R);
  void HitTestRelease(TRelease& R);
  void ReleaseClicksTitleOrCell(TRelease& R);
  void ReleaseStepsCellValue(const TRelease& R);
};

// The grid's locks for the length of a scope. The layout lock lays out at
// its end however the scope ends: what the block changed before a raise
// (columns cleared, added or copied half way) stays changed, and a grid
// not laid out again would show cells for columns it no longer has. The
// layout change drops the change without laying out (CancelLayout) when an
// exception ends the scope, for blocks that change nothing a layout shows
// until they finish; the locked form takes over a lock already taken
// (TryLockLayout). The layout hold always ends without laying out. A null
// grid locks nothing.
using TGridUpdateLock =
    ui::TCallPair<TCustomDBGridEx, &TCustomDBGridEx::LockUpdate, &TCustomDBGridEx::UnlockUpdate>;
using TGridLayoutLock =
    ui::TCallPair<TCustomDBGridEx, &TCustomDBGridEx::LockLayout, &TCustomDBGridEx::UnlockLayout>;
using TGridLayoutLocked =
    ui::TCommitOrCancel<TCustomDBGridEx, &TCustomDBGridEx::UnlockLayout, &TCustomDBGridEx::CancelLayout>;
using TGridLayoutChange = ui::TCommitOrCancel<TCustomDBGridEx, &TCustomDBGridEx::UnlockLayout,
                                              &TCustomDBGridEx::CancelLayout, &TCustomDBGridEx::LockLayout>;
using TGridLayoutHold =
    ui::TCallPair<TCustomDBGridEx, &TCustomDBGridEx::LockLayout, &TCustomDBGridEx::CancelLayout>;

// Makes a data row's record current for reading (SetDrawRecord) and gives
// the one it replaced back when the scope ends, however it ends.
class TDrawRecordScope : ui::TCleanupScope {
 public:
  TDrawRecordScope(TCustomDBGridEx* Grid, int DataRow);
  ~TDrawRecordScope() noexcept(false);

 private:
  TCustomDBGridEx* FGrid;
  ui::TLifeMark FAlive;
  int FOld;
  // The memory table read in place, and its dataset's life: a grid freed
  // while the record was read still ends the read.
  IMemTableEx* FTable = nullptr;
  ui::TLifeMark FTableAlive;
};

class TDBGridEx : public TCustomDBGridEx {
  JQ_UI_CLASSINFO
 public:
  using TCustomDBGridEx::TCustomDBGridEx;

 private:
  // The option sets as the published-property registry exchanges them.
  template <class S>
  static std::int64_t BitsOf(S Set) {
    return static_cast<std::int64_t>(Set.Bits());
  }
  template <class S>
  static S SetOf(std::int64_t Bits) {
    return S::FromBits(static_cast<std::uint64_t>(Bits));
  }
  std::int64_t OptionsBits() const { return BitsOf(Options()); }
  void SetOptionsBits(std::int64_t V) { SetOptions(SetOf<TDBGridOptions>(V)); }
  std::int64_t OptionsExBits() const { return BitsOf(OptionsEx()); }
  void SetOptionsExBits(std::int64_t V) { SetOptionsEx(SetOf<TDBGridExOptions>(V)); }
  std::int64_t AllowedOperationsBits() const { return BitsOf(AllowedOperations()); }
  void SetAllowedOperationsBits(std::int64_t V) {
    SetAllowedOperations(SetOf<TDBGridExAllowedOperations>(V));
  }
  std::int64_t AllowedSelectionsBits() const { return BitsOf(AllowedSelections()); }
  void SetAllowedSelectionsBits(std::int64_t V) {
    SetAllowedSelections(SetOf<TDBGridExAllowedSelections>(V));
  }
  std::int64_t EditActionsBits() const { return BitsOf(EditActions()); }
  void SetEditActionsBits(std::int64_t V) { SetEditActions(SetOf<TDBGridExEditActions>(V)); }
  std::int64_t EditButtonsShowOptionsBits() const { return BitsOf(EditButtonsShowOptions()); }
  void SetEditButtonsShowOptionsBits(std::int64_t V) {
    SetEditButtonsShowOptions(SetOf<TEditButtonsShowOptionsEx>(V));
  }
  // Default columns are made again from the fields, so only customized ones are stored.
  bool ColumnsStored() const;
};

}  // namespace grid
