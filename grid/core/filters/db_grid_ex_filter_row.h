// A data grid's filter row, owned by the grid as its selection model is:
// the row's settings, which column's filter is being edited and the editor
// over it, and the list a title's filter button drops down, with what the
// row does: editing a column's filter in the editor placed over its cell,
// the drop-down lists of commands and values (in the editor and inside the
// titles), moving between filter cells, and applying or clearing the
// filter. It works through the grid's public members; the grid's filter
// members that callers know by the grid's name forward to it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "grid/core/db_grid_ex_types.h"
#include "platform/classes/messages.h"

namespace grid {

class TCustomDBGridEx;
class TSTDBGridExFilter;
class TSTColumnFilterEx;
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

  TCustomDBGridEx* Grid() const { return FGrid; }
  TSTDBGridExFilter* Settings() const { return FSettings.get(); }
  void AssignSettings(const TSTDBGridExFilter* Value);
  // True when the row is shown under the titles.
  bool ShownUnderTitles() const;
  // True when the titles carry the filter buttons instead.
  bool InTitles() const;
  // The rows the filter row takes under the titles: 1 when shown there, else 0.
  int RowCount() const { return ShownUnderTitles() ? 1 : 0; }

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
  // The button whose press opened or closes the list: a press there must not
  // close the list as a press elsewhere would; the press itself decides.
  TRect TitleListButton() const { return FTitleListButton; }
  void SetTitleListButton(TRect Value) { FTitleListButton = Value; }
  // The list is hidden and belongs to no column or level any more.
  void ForgetTitleList();
  // The mouse is over the filter button of the hot title cell.
  bool HotTitleButton() const { return FHotTitleButton; }
  void SetHotTitleButton(bool Value) { FHotTitleButton = Value; }

  // --- the cells and the editor over them
  // The default editor; the grid's CreateFilterEditor may make another.
  TInplaceFilterEditEx* CreateEditor();
  bool ColumnHasCell(int DataCol) const;
  String ColumnText(int DataCol) const;
  void SetEditing(bool On);
  void StartEditing(int DataCol);
  void PlaceEditor(bool Show);
  // The defaults behind the grid's ShowFilterEditorValue and ApplyFilterEditText.
  void ShowEditorValue(int DataCol);
  void ApplyEditText(int DataCol);
  void CommitEditText();
  void HideEditor();
  void ResetEditing();
  void EditTextChanged();
  // Filters the dataset: the grid's OnApplyFilter, else its DefaultApplyFilter.
  void Apply();
  // Empties every column filter without filtering the dataset again.
  void Clear();
  // A column leaves the grid: its filter editing and its in-title list end.
  void ColumnGoing(TColumnEx* Column);

  // --- drop-down lists
  // False when a handler took the filter's column away meanwhile.
  bool FillListValues(TSTColumnFilterEx* Filter, ui::TStrings* Items, int& Width,
                      TPopupListboxEx* ListControl);
  // The default behind the grid's DefaultFillSTFilterListValues.
  void DefaultFillListValues(TColumnEx* Column, ui::TStrings* Items);
  void ShowTitleList(TColumnEx* Column);
  void ShowTitleListAt(TColumnEx* Column, TRect R);
  void CloseTitleList(bool Execute);

  // --- the grid's mouse, keys and messages
  // A press on a filter cell: the editor opens there; true when handled.
  bool MouseDown(ui::TMessage& Message);
  void CancelMode(ui::TMessage& Message);
  // The in-title list never takes the focus: while it is shown the grid's keys are its keys.
  bool ForwardKeyToTitleList(ui::TMessage& Message);
  // The grid as holder of the editor: its keys move between filter cells,
  // and Tab belongs to the grid's own handling, not to the filter text.
  void EditorKeyDown(ui::TControl* Control, std::uint16_t& Key, ui::TShiftState Shift);
  void EditorKeyPress(ui::TControl* Control, char16_t& Key);

 private:
  // The editor's own events.
  void EditorCharPressed(char16_t& Key);
  void EditorDropDown();
  void EditorClosingUp(bool& Accept);
  void EditorCloseUp(bool Accept);
  // Navigation between filter cells.
  void EditorNavigate(std::uint16_t& Key, ui::TShiftState Shift);
  int NextColumn(int From, bool Forward) const;
  void TitleListKeyDown(std::uint16_t& Key);
  // Space on a command line: one that closes the list closes it (running
  // it), any other runs at once and adds to the checked values.
  bool ToggleListCommand(TPopupListboxEx* List, TColumnEx* Column, const std::function<void()>& CloseList);

  TCustomDBGridEx* FGrid;
  std::unique_ptr<TSTDBGridExFilter> FSettings;
  int FCol = -1;
  TInplaceFilterEditEx* FEditor = nullptr;
  bool FEditMode = false;
  bool FHidingEditor = false;
  TPopupListboxEx* FTitleList = nullptr;
  TColumnEx* FTitleListColumn = nullptr;
  TGridDataGroupLevelEx* FTitleListGroupLevel = nullptr;
  bool FTitleListVisible = false;
  TRect FTitleListButton{};
  bool FHotTitleButton = false;
};

}  // namespace grid
