// The state of a data grid's filter row, owned by the grid as its selection
// model is: the row's settings, which column's filter is being edited and
// the editor over it, and the list a title's filter button drops down. The
// grid's filter-row code keeps its state here and nowhere else; the grid's
// published filter members forward to it.
#pragma once

#include <memory>

namespace grid {

class TCustomDBGridEx;
class TSTDBGridExFilter;
class TInplaceFilterEditEx;
class TPopupListboxEx;
class TColumnEx;
class TGridDataGroupLevelEx;

class TDBGridExFilterRow {
 public:
  explicit TDBGridExFilterRow(TCustomDBGridEx* AGrid);
  ~TDBGridExFilterRow();
  TDBGridExFilterRow(const TDBGridExFilterRow&) = delete;
  TDBGridExFilterRow& operator=(const TDBGridExFilterRow&) = delete;

  TSTDBGridExFilter* Settings() const { return FSettings.get(); }
  // True when the row is shown under the titles.
  bool ShownUnderTitles() const;
  // True when the titles carry the filter buttons instead.
  bool InTitles() const;

  // The data column whose filter is edited, -1 for none.
  int Col() const { return FCol; }
  void SetCol(int Value) { FCol = Value; }
  // The editor, made on first use; the grid owns it as its child control.
  TInplaceFilterEditEx* Editor() const { return FEditor; }
  void SetEditor(TInplaceFilterEditEx* Value) { FEditor = Value; }
  bool EditMode() const { return FEditMode; }
  void SetEditMode(bool Value) { FEditMode = Value; }
  // Set while the editor hands its text over and hides.
  bool HidingEditor() const { return FHidingEditor; }
  void SetHidingEditor(bool Value) { FHidingEditor = Value; }

  // The list a filter button in the titles or the grouping panel drops down,
  // made on first use and owned by the grid as its child control.
  TPopupListboxEx* TitleList() const { return FTitleList; }
  void SetTitleList(TPopupListboxEx* Value) { FTitleList = Value; }
  bool TitleListVisible() const { return FTitleListVisible; }
  void SetTitleListVisible(bool Value) { FTitleListVisible = Value; }
  // The column whose button opened the list; nil for a grouping level's.
  TColumnEx* TitleListColumn() const { return FTitleListColumn; }
  void SetTitleListColumn(TColumnEx* Value) { FTitleListColumn = Value; }
  // The grouping level whose button opened the list, nil for a column's.
  TGridDataGroupLevelEx* TitleListGroupLevel() const { return FTitleListGroupLevel; }
  void SetTitleListGroupLevel(TGridDataGroupLevelEx* Value) { FTitleListGroupLevel = Value; }
  // The list is hidden and belongs to no column or level any more.
  void ForgetTitleList();
  // The mouse is over the filter button of the hot title cell.
  bool HotTitleButton() const { return FHotTitleButton; }
  void SetHotTitleButton(bool Value) { FHotTitleButton = Value; }

 private:
  std::unique_ptr<TSTDBGridExFilter> FSettings;
  int FCol = -1;
  TInplaceFilterEditEx* FEditor = nullptr;
  bool FEditMode = false;
  bool FHidingEditor = false;
  TPopupListboxEx* FTitleList = nullptr;
  TColumnEx* FTitleListColumn = nullptr;
  TGridDataGroupLevelEx* FTitleListGroupLevel = nullptr;
  bool FTitleListVisible = false;
  bool FHotTitleButton = false;
};

}  // namespace grid
