// Grouping in a data grid, owned by the grid as its selection and filter row
// are: the grouping settings, the current node of the group tree, the group
// rows and the indent beside records, and the grouping panel above the
// titles with its items, their presses and drags. While grouping works the
// grid's data rows are the visible nodes of the group tree; the grid asks
// this part for the node of a row and hands it the presses, keys and record
// events that concern groups.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "grid/core/db_grid_ex_types.h"
#include "grid/core/mem_table_intf_ex.h"
#include "platform/ui/paint/graphics.h"

namespace grid {

class TCustomDBGridEx;
class TColumnEx;
class TDBGridExDataGroupsEx;
class TGridDataGroupLevelEx;

class TDBGridExGrouping {
 public:
  explicit TDBGridExGrouping(TCustomDBGridEx* AGrid);
  ~TDBGridExGrouping();
  TDBGridExGrouping(const TDBGridExGrouping&) = delete;
  TDBGridExGrouping& operator=(const TDBGridExGrouping&) = delete;

  // The settings the grid publishes as DataGrouping; made by the grid's
  // constructor once its other parts exist, and let go first when it goes.
  TDBGridExDataGroupsEx* Settings() const { return FSettings.get(); }
  void CreateSettings();
  void FreeSettings();

  // Grouping is on, over a memory table, with an active level.
  bool DataGroupingWorks() const;

  // --- the current node
  TGroupDataTreeNodeEx* CurGroupDataNode() const { return FCurGroupDataNode; }
  // The node of a data row while grouping works, else nil.
  TGroupDataTreeNodeEx* GroupNodeOfDataRow(int DataRow) const;
  // False when the grid or its group tree went with a handler the move ran:
  // Node is then not to be touched.
  bool SetCurrentGroupNode(TGroupDataTreeNodeEx* Node, bool ScrollIntoView);
  void SelectVisibleGroupNode(TGroupDataTreeNodeEx* Node, bool ScrollIntoView);
  void SelectGroupNodeOfRecord(int ViewRecNo, bool Exact);
  void SyncDataSetToGroupNode();
  int MoveByInGroupTree(int Distance);
  // Selects the row of the dataset's current record without moving the dataset.
  void FollowDataSetInGroupTree(int ViewRecNo);
  // Set while the grid moves the dataset to the current node, or follows
  // the dataset: the grid's own reactions to the move must not answer it.
  bool UpdatingDataSetPos() const { return FInternalUpdatingDatasetPos; }

  // --- the row being drawn or measured
  // The node of the row being drawn or measured (nil outside grouping).
  TGroupDataTreeNodeEx* DrawGroupDataNode() const { return FDrawGroupDataNode; }
  // A data row's record is made current for reading: its node becomes the
  // drawn one. Answers the record view the memory table reads (the row
  // itself outside grouping, -1 for a group without records).
  int EnterDrawRow(int DataRow);
  // The node drawn before the matching EnterDrawRow comes back.
  void LeaveDrawRow();

  // --- rows
  int GroupNodeRowHeight(TGroupDataTreeNodeEx* Node);
  bool HighlightGroupDataCellColor(int DataRow, ui::TFont* AFont, TColor& Background, TGridDrawState State);
  void DrawGroupDataRow(int ARow, TRect ARect, TGridDrawState State);
  void DrawExtraFirstColumnArea(int ARow, TRect ARect);
  // Each group row is drawn once per paint, however many cells it spans.
  void PaintStarts() { FDrawnGroupList.clear(); }
  // Whether the press went to a group row's expand button or the row.
  bool GroupRowMouseDown(int X, int Y);
  // The row count follows the tree's visible nodes.
  void GroupingRowCountChanged();

  // --- the grouping panel
  void UpdateGroupPanelIndent();
  void LayoutGroupPanelItems();
  // The panel in the grid's top margin; false: Rect is not the panel.
  bool PaintGroupPanel(const TRect& Rect);
  void DrawGroupPanel(int LevelIndex, TRect ARect);
  void GroupPanelMouseDown(ui::TMouseButton Button, int X, int Y);
  // Level -1 drags the column ToMoveColumnIndex onto the panel.
  void StartGroupPanelMoving(int LevelIndex, int X);
  void TrackGroupPanelMoving(int X, int Y);
  void EndGroupPanelMoving(bool Apply);
  // Index among the items before which a drop at X lands; Marker gets its x.
  int GroupPanelDropPosition(int X, int& Marker);
  void GroupPanelTitleMouseUp(int X, int Y);
  // The in-title filter button of a grouping-panel item; false: not there.
  bool GroupPanelFilterButtonAt(int LevelIndex, TPoint P, TRect& Button);
  // The item under the mouse is the hot one, repainted as it changes.
  void TrackHotGroupPanelLevel(int X, int Y);
  // The grouping-panel item under the mouse, -1 for none.
  int HotGroupPanelLevel() const { return FHotGroupPanelLevel; }
  // The mouse rests on the hot item's filter button.
  bool HotGroupPanelFilterButton() const { return FHotGroupPanelFilterButton; }
  // The active levels were rebuilt: a list opened from a level that is gone closes.
  void GroupLevelsRebuilt();
  // The item being dragged, -1 for a column dragged onto the panel.
  int GroupDataMovingIndex() const { return FGroupDataMovingIndex; }
  void SetGroupDataMovingIndex(int Value) { FGroupDataMovingIndex = Value; }
  // The level of the item being dragged, nil for none.
  TGridDataGroupLevelEx* MovingGroupLevel() const;
  // The column a title drag carries (onto the grouping panel).
  void SetToMoveColumnIndex(int Value) { FToMoveColumnIndex = Value; }
  int GroupPanelDropIndex() const { return FGroupPanelDropIndex; }
  // The item held pressed, -1 for none.
  int PressedDataGroupLevelIdx() const { return FPressedDataGroupLevelIdx; }
  void SetPressedDataGroupLevelIdx(int Value) { FPressedDataGroupLevelIdx = Value; }
  // A column move accepted among the titles that came off the panel: the
  // level dragged off gives its column back and goes.
  // False when the move from From to To must not go on: a handler freed the
  // grid or took away the columns it moves among.
  bool ColumnMoveAccepted(int From, int To);

  // --- records and events
  // The memory table's record events while grouping works; false otherwise.
  bool HandleGroupingRecordEvent(int RecNum, TMemTableRecordEventKindEx Kind, int OldRecNum);
  // Group levels let go of a column that is going away.
  void ColumnDestroying(TColumnEx* Column);
  // While a stored layout is read into the grid, the group tree waits for
  // the whole of it (its settings come after its levels) and is built once.
  void BeginLayoutReading() { ++FLayoutReading; }
  // True when the last reading ended with a rebuild waiting.
  bool EndLayoutReading();

 private:
  bool Designing() const;

  TCustomDBGridEx* FGrid;
  std::unique_ptr<TDBGridExDataGroupsEx> FSettings;
  TGroupDataTreeNodeEx* FCurGroupDataNode = nullptr;
  TGroupDataTreeNodeEx* FDrawGroupDataNode = nullptr;
  std::vector<TGroupDataTreeNodeEx*> FDrawNodeStack;
  std::vector<TGroupDataTreeNodeEx*> FDrawnGroupList;
  int FGroupDataMovingIndex = -1;
  int FGroupPanelDropIndex = 0;
  int FPressedDataGroupLevelIdx = -1;
  int FHotGroupPanelLevel = -1;
  bool FHotGroupPanelFilterButton = false;
  int FToMoveColumnIndex = -1;
  bool FInternalUpdatingDatasetPos = false;
  int FLayoutReading = 0;
  bool FGroupRebuildPending = false;
};

}  // namespace grid
