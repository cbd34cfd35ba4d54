// The data grid's keys: navigation over records and columns, extending the
// selection with Shift, Tab and Enter, Escape, inserting and deleting
// records, F2; typed characters; and the decisions whether the in-place
// editor may open and whether the record may go into edit.
#include <algorithm>

#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/editing/db_grid_inplace_edit.h"
#include "grid/core/filters/inplace_filter_edit_ex.h"
#include "grid/core/filters/st_column_filter_ex.h"
#include "grid/core/filters/st_db_grid_ex_filter.h"
#include "grid/core/grouping/grid_group_data_tree_ex.h"
#include "grid/core/panels/grid_row_panel_ex.h"
#include "grid/core/panels/row_detail_panel_ex.h"
#include "grid/core/selection/selection_internal.h"
#include "grid/core/selection/bookmark_list_ex.h"
#include "grid/core/selection/db_grid_ex_selection.h"
#include "grid/core/editing/db_grid_ex_clipboard.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/custom_db_grid_ex_private.h"
#include "grid/core/db_grid_ex_module.h"
#include "grid/core/grid_core_internal.h"
#include "grid/core/grid_data_link_ex.h"
#include "grid/foundation/inplace_edit.h"
#include "platform/classes/scoped_change.h"
#include "platform/data/dataset.h"
#include "platform/ui/core/application.h"
#include "platform/ui/core/dialogs.h"
#include "platform/ui/core/clipboard.h"
#include "platform/ui/widgets/forms.h"
#include "platform/ui/widgets/menus.h"
#include "platform/ui/paint/themes.h"

namespace grid {

using namespace ui;

namespace {

bool IsPrintable(char16_t Ch) { return Ch >= 32 && Ch != 127; }

bool IsStringType(db::TFieldType Type) {
  return Type == db::ftString || Type == db::ftFixedChar || Type == db::ftWideString;
}

// The control a key that goes into the detail panel lands on: the panel's
// chosen control, else the first one in tab order that can take the focus.
TWinControl* FirstFocusableIn(TWinControl* Container) {
  for (int i = 0; i < Container->ControlCount(); ++i) {
    auto* child = dynamic_cast<TWinControl*>(Container->Controls(i));
    if (!child || !child->CanFocus()) continue;
    if (child->TabStop()) return child;
    if (TWinControl* inner = FirstFocusableIn(child)) return inner;
  }
  return nullptr;
}

}  // namespace

bool core_detail::IsCheckOrImageColumn(TColumnEx* Column) {
  if (!Column) return false;
  const TColumnExType t = Column->GetColumnType();
  return t == ctKeyImageList || t == ctCheckboxes;
}

bool core_detail::SameCurrentRecord(TGridDataLinkEx* Link, db::TDataSet* DataSet,
                                    const db::TBookmark& Record) {
  return DataSet && Link->Active() && Link->DataSet() == DataSet &&
         DataSet->CompareBookmarks(DataSet->GetBookmark(), Record) == 0;
}

db::TBookmark core_detail::RecordBeforeEdit(TGridDataLinkEx* Link) {
  db::TDataSet* ds = Link->Active() ? Link->DataSet() : nullptr;
  return ds && ds->State() == db::dsBrowse && !ds->IsEmpty() ? ds->GetBookmark() : db::TBookmark{};
}

bool core_detail::EditStayedOnRecord(TGridDataLinkEx* Link, const db::TBookmark& Record) {
  if (!Link->Editing()) return false;
  if (Record.empty()) return true;
  db::TDataSet* ds = Link->DataSet();
  return ds->State() == db::dsEdit && ds->CompareBookmarks(ds->GetBookmark(), Record) == 0;
}

// --- selection --------------------------------------------------------------------------

bool TCustomDBGridEx::CanSelectType(TDBGridExSelectionType Kind) const {
  if (Kind == gstNon) return true;
  if (!FOptions.Contains(dgMultiSelect) || !FPrivate->FAllowedSelections.Contains(Kind)) return false;
  if ((Kind == gstRectangle || Kind == gstColumns) && FOptions.Contains(dgRowSelect)) return false;
  return true;
}

void TCustomDBGridEx::ClearSelection() {
  // The selection's handler may free the grid.
  const TLifeMark alive = LifeMark();
  if (FOptions.Contains(dgMultiSelect)) FPrivate->FBookmarks->Clear();
  if (!*alive) return;
  FPrivate->FSelecting = false;
  if (FPrivate->FSelection->SelectionType() != gstNon) {
    FPrivate->FSelection->Clear();
    if (!*alive) return;
    Invalidate();
    RefreshEditorPlacement();
  }
}

void TCustomDBGridEx::ClearSelectionIfAsked() {
  const TLifeMark alive = LifeMark();
  if (FOptionsEx.Contains(dghClearSelection)) ClearSelection();
  if (*alive) FPrivate->FSelecting = false;
}

void TCustomDBGridEx::InvalidateSelection() {
  FPrivate->FSelectionActive = GridOrEditorFocused();
  if (!FPrivate->FSelection) return;
  switch (FPrivate->FSelection->SelectionType()) {
    case gstNon:
      return;
    case gstAll:
      Invalidate();
      break;
    default: {
      const TRect r = FPrivate->FSelection->SelectionToGridRect();
      if (r.Left >= 0 && r.Top >= 0)
        InvalidateCellRange(
            {r.Left, r.Top, std::min(r.Right, ColCount() - 1), std::min(r.Bottom, RowCount() - 1)});
      break;
    }
  }
  if (Row() < RowCount()) RepaintRow(Row());
}

bool TCustomDBGridEx::ConfirmDelete() {
  TCustomForm* form = GetParentForm(this);
  TWinControl* focused = form ? form->ActiveControl() : nullptr;
  const String text =
      FPrivate->FBookmarks->Count() < 2 ? String(u"Delete record?") : String(u"Delete all selected records?");
  bool yes = true;
  if (FOptions.Contains(dgConfirmDelete)) yes = MessageDlg(text, mtConfirmation, {mbOK, mbCancel}) == mrOk;
  if (focused && focused->CanFocus()) focused->SetFocus();
  return yes;
}

// --- moving the current record and column ------------------------------------------------

void TCustomDBGridEx::MoveRecordSelecting(bool Select, int Distance, bool RowSelection, bool ToEnd) {
  db::TDataSet* ds = FDataLink->Active() ? FDataLink->DataSet() : nullptr;
  if (!ds) return;
  // A selection or scroll handler may close the dataset or point the source
  // at another one (freeing this one): the walk stops there.
  // Such a handler may free the grid as well.
  const TLifeMark alive = LifeMark();
  auto stillOurs = [this, ds, &alive] { return *alive && FDataLink->Active() && FDataLink->DataSet() == ds; };
  const bool rows = RowSelection || FOptions.Contains(dgRowSelect);
  {
    TGridUpdateLock lock(this);
    if (rows) {
      if (Select && !CanSelectType(gstRecordBookmarks)) Select = false;
      const int step = Distance < 0 ? -1 : 1;
      // With no records to select on the way, the end is one jump away: a
      // walk would read every record of a large table.
      const bool jump = ToEnd && !(Select && FOptions.Contains(dgMultiSelect)) && !DataGroupingWorks() &&
                        !FPrivate->FRowDetailPanel->Visible();
      if (jump) {
        if (FOptions.Contains(dgMultiSelect)) ClearSelectionIfAsked();
        if (!*alive) return;
        if (step > 0)
          ds->Last();
        else
          ds->First();
      }
      int left = ToEnd && !jump ? 1 : std::abs(Distance);
      while (!jump && stillOurs() && (left > 0 || (ToEnd && !(step > 0 ? ds->Eof() : ds->Bof())))) {
        if (FOptions.Contains(dgMultiSelect)) {
          if (!Select) {
            ClearSelectionIfAsked();
          } else if (FPrivate->FSelecting) {
            // Stepping back towards the anchor gives up the record being left:
            // a toggling run gives it the anchor's state from before the run.
            const int toAnchor =
                selection_detail::ShownOrder(ds, FPrivate->FSelectionAnchor, ds->GetBookmark());
            if ((toAnchor < 0 && step < 0) || (toAnchor > 0 && step > 0))
              FPrivate->FBookmarks->SetCurrentRowSelected(
                  FPrivate->FAntiSelection ? FPrivate->FSelectionAnchorSelected : false);
          } else {
            FPrivate->FSelectionAnchor = ds->GetBookmark();
            FPrivate->FSelectionAnchorSelected = FPrivate->FBookmarks->CurrentRowSelected();
            FPrivate->FBookmarks->SetCurrentRowSelected(
                FPrivate->FAntiSelection ? !FPrivate->FSelectionAnchorSelected : true);
            if (!*alive) return;
            FPrivate->FSelecting = true;
          }
          if (!stillOurs()) break;
        }
        if (MoveBy(step) == 0) {
          // Nothing moved, or the panel's hide handler freed the grid.
          if (!*alive) return;
          if (FPrivate->FSizeChanged) RelayoutGrid();
          break;
        }
        if (!stillOurs()) break;
        if (FOptions.Contains(dgMultiSelect) && Select && FPrivate->FSelecting) {
          const int toAnchor =
              selection_detail::ShownOrder(ds, FPrivate->FSelectionAnchor, ds->GetBookmark());
          // Back on the anchor nothing is taken: the anchor keeps the state the run gave it.
          if ((toAnchor < 0 && step > 0) || (toAnchor > 0 && step < 0))
            FPrivate->FBookmarks->SetCurrentRowSelected(
                FPrivate->FAntiSelection ? !FPrivate->FBookmarks->CurrentRowSelected() : true);
        }
        if (!ToEnd) --left;
      }
    } else {
      const bool rect = CanSelectType(gstRectangle) && Select;
      if (rect && FPrivate->FSelection->SelectionType() != gstRectangle) {
        FPrivate->FSelection->Clear();
        if (stillOurs()) FPrivate->FSelection->Rect()->Select(SelectedIndex(), ds->GetBookmark(), false);
      } else if (!Select) {
        ClearSelectionIfAsked();
      }
      if (stillOurs()) {
        // Grouped, the ends are the grouped view's first and last rows, not
        // the dataset's own first and last records.
        if (!ToEnd)
          MoveBy(Distance);
        else if (DataGroupingWorks())
          MoveBy(Distance < 0 ? -RowCount() : RowCount());
        else if (Distance < 0)
          ds->First();
        else
          ds->Last();
      }
      if (rect && stillOurs()) FPrivate->FSelection->Rect()->Select(SelectedIndex(), ds->GetBookmark(), true);
    }
  }
  if (*alive && FPrivate->FUpdateLock == 0) Update();
}

// The column's exit and enter handlers, the selection's and the cell's
// post may free the grid, clear its columns or close its dataset.
void TCustomDBGridEx::SelectDataColumn(int Index, int Direction, bool ExtendSelection) {
  const TLifeMark alive = LifeMark();
  db::TDataSet* ds = FDataLink->Active() ? FDataLink->DataSet() : nullptr;
  const bool rect = ExtendSelection && !FOptions.Contains(dgRowSelect) && CanSelectType(gstRectangle) && ds;
  if (rect && FPrivate->FSelection->SelectionType() != gstRectangle) {
    FPrivate->FSelection->Clear();
    if (!*alive) return;
    if (FDataLink->Active() && FDataLink->DataSet() == ds)
      FPrivate->FSelection->Rect()->Select(SelectedIndex(), ds->GetBookmark(), false);
    if (!*alive) return;
  }
  FDataLink->UpdateRecord();
  if (!*alive) return;
  const int count = FColumns->Count();
  if (count == 0) return;
  Index = std::clamp(Index, 0, count - 1);
  if (Direction != 0) {
    while (Index >= 0 && Index < count && !FColumns->ColumnAt(Index)->Visible()) Index += Direction;
    if (Index < 0 || Index >= count || DataColToGridCol(Index) >= ColCount()) return;
  }
  if (Index != SelectedIndex()) {
    if (!FPrivate->FInColExit) {
      // A handler that moves to another column itself has the last word.
      const int before = SelectedIndex();
      {
        // The flag lives in the grid: a freed grid is not written to.
        ui::TScopedValue<bool> exiting(FPrivate->FInColExit, true, alive);
        ColExit();
      }
      if (!*alive || SelectedIndex() != before || Index >= FColumns->Count()) return;
    }
    // A check-box or key-image column takes its keys in the grid: an editor
    // always shown stays behind on the column left and would take them.
    const bool textColumn = !core_detail::IsCheckOrImageColumn(FColumns->ColumnAt(Index));
    if (!FOptions.Contains(dgAlwaysShowEditor) || !textColumn) LeaveEditorMode();
    if (!*alive || Index >= FColumns->Count()) return;
    if (RowPanelActive()) {
      SetInRowPanelCol(Index);
      if (ThemesEnabled()) InvalidateTitle();
    } else if (!FOptions.Contains(dgRowSelect)) {
      MoveToCell(DataColToGridCol(Index), Row(), false, true, true);
    }
    if (!*alive) return;
    if (textColumn && FOptions.Contains(dgAlwaysShowEditor) && !FPrivate->FFilterRow->EditMode())
      EnterEditorMode();
    if (!*alive) return;
    ColEnter();
    if (!*alive) return;
  }
  // A handler may have closed the dataset, pointed the source at another
  // one (freeing this one) or rebuilt the columns meanwhile.
  if (rect && FDataLink->Active() && FDataLink->DataSet() == ds)
    FPrivate->FSelection->Rect()->Select(SelectedIndex(), ds->GetBookmark(), true);
  // The search text was matched against the column it was typed in.
  StopInplaceSearch();
  if (Index < FColumns->Count()) FColumns->SetUpDownBaseColumn(FColumns->ColumnAt(Index));
}

// --- keys -----------------------------------------------------------------------------------

namespace {

// The modifiers a row of the key table answers to.
enum class KeyMods { Any, Ctrl, NoCtrl, ShiftNoCtrl, Plain };

bool ModsMatch(KeyMods Mods, TShiftState Shift) {
  const bool ctrl = Shift.Contains(ssCtrl), shift = Shift.Contains(ssShift);
  switch (Mods) {
    case KeyMods::Any:
      return true;
    case KeyMods::Ctrl:
      return ctrl;
    case KeyMods::NoCtrl:
      return !ctrl;
    case KeyMods::ShiftNoCtrl:
      return shift && !ctrl;
    case KeyMods::Plain:
      return !ctrl && !shift;
  }
  return false;
}

}  // namespace

void TCustomDBGridEx::DoKeyDown(std::uint16_t& Key, TShiftState Shift) {
  FPrivate->FAntiSelection = Shift.Contains(ssCtrl) || !FOptionsEx.Contains(dghClearSelection);
  TWinControl::DoKeyDown(Key, Shift);
  if (Key == 0) return;
  // The key's actions run handlers that may free the grid: the key is then used up.
  const TLifeMark alive = LifeMark();
  // A dialog key the grid acts on is used up here, so that the form's
  // Cancel or Default button does not act on it as well.
  const bool claimed = (Key == VK_ESCAPE || Key == VK_RETURN) && ActsOnDialogKey(Key, Shift);
  ui::TScopeExit used([&] {
    if (claimed && *alive) Key = 0;
  });
  if (KeyEntersFilterRow(Key, Shift) || !*alive) return;
  if (RightToLeft()) {
    if (Key == VK_LEFT)
      Key = VK_RIGHT;
    else if (Key == VK_RIGHT)
      Key = VK_LEFT;
  }
  if (!FDataLink->Active() || !GridAcceptsKey(Key, Shift)) return;
  if (DataGroupingWorks() && CurGroupDataNode() && CurGroupDataNode()->NodeType() == dntDataGroupEx) {
    GroupKeyDown(Key, Shift);
    if (!*alive) Key = 0;
    return;
  }
  if (KeyRunsShortCut(Key, Shift) || !*alive) return;
  if (FPrivate->FInplaceSearching && KeyStaysInInplaceSearch(Key, Shift)) return;
  if (!*alive) return;
  RunKeyTable(Key, Shift);
  if (!*alive) {
    Key = 0;
    return;
  }
  if (Key == VK_DELETE && FDataLink->Active()) DeleteEmptiesCheckCell(Shift);
}

void TCustomDBGridEx::RunKeyTable(std::uint16_t Key, TShiftState Shift) {
  using Action = void (TCustomDBGridEx::*)(std::uint16_t, TShiftState);
  struct Row {
    std::uint16_t Key;
    KeyMods Mods;
    Action Run;
  };
  // The rows of one key exclude each other, so their order within the key
  // does not matter; a key without a matching row does nothing.
  static const Row kTable[] = {
      {VK_HOME, KeyMods::Ctrl, &TCustomDBGridEx::KeyFirstRecord},
      {VK_HOME, KeyMods::NoCtrl, &TCustomDBGridEx::KeyHome},
      {VK_END, KeyMods::Ctrl, &TCustomDBGridEx::KeyLastRecord},
      {VK_END, KeyMods::NoCtrl, &TCustomDBGridEx::KeyEnd},
      {VK_PRIOR, KeyMods::Ctrl, &TCustomDBGridEx::KeyFirstRowOnScreen},
      {VK_PRIOR, KeyMods::NoCtrl, &TCustomDBGridEx::KeyPageUp},
      {VK_NEXT, KeyMods::Ctrl, &TCustomDBGridEx::KeyLastRowOnScreen},
      {VK_NEXT, KeyMods::NoCtrl, &TCustomDBGridEx::KeyPageDown},
      {VK_UP, KeyMods::Ctrl, &TCustomDBGridEx::KeyFirstRowOnScreen},
      {VK_UP, KeyMods::NoCtrl, &TCustomDBGridEx::KeyPreviousRecord},
      {VK_DOWN, KeyMods::Ctrl, &TCustomDBGridEx::KeyDetailPanelOrLastRow},
      {VK_DOWN, KeyMods::NoCtrl, &TCustomDBGridEx::KeyNextRecord},
      {VK_LEFT, KeyMods::Ctrl, &TCustomDBGridEx::KeyFirstColumn},
      {VK_LEFT, KeyMods::NoCtrl, &TCustomDBGridEx::KeyStepColumn},
      {VK_RIGHT, KeyMods::Ctrl, &TCustomDBGridEx::KeyLastColumn},
      {VK_RIGHT, KeyMods::NoCtrl, &TCustomDBGridEx::KeyStepColumn},
      {VK_INSERT, KeyMods::Ctrl, &TCustomDBGridEx::KeyCopy},
      {VK_INSERT, KeyMods::ShiftNoCtrl, &TCustomDBGridEx::KeyPaste},
      {VK_INSERT, KeyMods::Plain, &TCustomDBGridEx::KeyInsertRecord},
      {VK_DELETE, KeyMods::Ctrl, &TCustomDBGridEx::KeyDeleteRecords},
      {VK_DELETE, KeyMods::ShiftNoCtrl, &TCustomDBGridEx::KeyCut},
      {'C', KeyMods::Ctrl, &TCustomDBGridEx::KeyCopy},
      {'A', KeyMods::Ctrl, &TCustomDBGridEx::KeySelectAll},
      {'V', KeyMods::Ctrl, &TCustomDBGridEx::KeyPaste},
      {'X', KeyMods::Ctrl, &TCustomDBGridEx::KeyCut},
      // Ctrl does not change Tab; Alt does (that Tab belongs to the window manager).
      {VK_TAB, KeyMods::Any, &TCustomDBGridEx::KeyTab},
      {VK_RETURN, KeyMods::NoCtrl, &TCustomDBGridEx::KeyEnter},
      {VK_ESCAPE, KeyMods::NoCtrl, &TCustomDBGridEx::KeyEscape},
      {VK_MULTIPLY, KeyMods::NoCtrl, &TCustomDBGridEx::KeyFoldNode},
      {VK_ADD, KeyMods::NoCtrl, &TCustomDBGridEx::KeyFoldNode},
      {VK_SUBTRACT, KeyMods::NoCtrl, &TCustomDBGridEx::KeyFoldNode},
      {VK_F2, KeyMods::NoCtrl, &TCustomDBGridEx::KeyShowEditor},
  };
  for (const Row& row : kTable) {
    if (row.Key == Key && ModsMatch(row.Mods, Shift)) {
      (this->*row.Run)(Key, Shift);
      return;
    }
  }
}

// --- keys: before the table

bool TCustomDBGridEx::KeyEntersFilterRow(std::uint16_t& Key, TShiftState Shift) {
  // Up from the first record (or Ctrl+Up) goes on into the filter row.
  if (!(Key == VK_UP && STFilterRowCount() > 0 && FDataLink->Active() &&
        (Shift.Contains(ssCtrl) || FDataLink->DataSet()->Bof() || FDataLink->DataSet()->RecNo() == 1)))
    return false;
  int column = SelectedIndex();
  if (FOptions.Contains(dgRowSelect)) {
    auto firstFilterFrom = [this](int From) {
      for (int c = std::max(0, From); c < FColumns->Count(); ++c)
        if (ColumnHasFilterCell(c)) return c;
      return -1;
    };
    column = firstFilterFrom(FPrivate->FFilterRow->Col());
    const int gridCol = DataColToGridCol(column);
    if (column < 0 ||
        (gridCol >= FixedCols() && (gridCol < LeftCol() || gridCol >= LeftCol() + VisibleColCount())))
      column = firstFilterFrom(GridColToDataCol(LeftCol()));
  }
  StartFilterEditing(column);
  if (!FPrivate->FFilterRow->EditMode()) return false;
  Key = 0;
  return true;
}

bool TCustomDBGridEx::KeyRunsShortCut(std::uint16_t Key, TShiftState Shift) {
  const TShortCut shortCut = ShortCut(Key, Shift);
  TColumnEx* selected = SelectedIndex() >= 0 && SelectedIndex() < FColumns->Count()
                            ? FColumns->ColumnAt(SelectedIndex())
                            : nullptr;
  // The list drops down and the key goes on through the table.
  if (shortCut == FilterListShortCut && FPrivate->FFilterRow->InTitles() && selected && selected->Visible() &&
      selected->STFilter()->Visible()) {
    // The list's handlers may free the grid: the key then ends here.
    const ui::TLifeMark alive = LifeMark();
    ShowTitleFilterListbox(selected);
    if (!*alive) return true;
  }
  if (shortCut == PrevRecordValueShortCut) {
    SetValueFromPrevRecord();
    return true;
  }
  if (shortCut == InplaceSearchShortCut && FOptionsEx.Contains(dghIncSearch)) {
    if (FPrivate->FInplaceSearching && FOptionsEx.Contains(dghDialogFind) &&
        FindDialogShortCut == InplaceSearchShortCut) {
      const String text = FPrivate->FInplaceSearchText;
      StopInplaceSearch();
      ShowFindDialog(text, String(), IsFindDialogShowAsModal());
    } else {
      StartInplaceSearch(String(), -1, ltdAllEx);
    }
    return true;
  }
  if (shortCut == FindDialogShortCut && FOptionsEx.Contains(dghDialogFind)) {
    ShowFindDialog(String(), String(), IsFindDialogShowAsModal());
    return true;
  }
  return false;
}

bool TCustomDBGridEx::ActsOnDialogKey(std::uint16_t Key, TShiftState Shift) {
  if (!FDataLink->Active() || !GridAcceptsKey(Key, Shift) || Shift.Contains(ssCtrl)) return false;
  if (FPrivate->FInplaceSearching && Shift.Empty()) return true;
  if (Key == VK_RETURN) return FOptionsEx.Contains(dghEnterAsTab);
  if (Key != VK_ESCAPE) return false;
  db::TDataSet* ds = FDataLink->DataSet();
  const TGridState gs = GridState();
  // An appended row the user has not written into is the grid's to take
  // back, as a changed record is.
  return (ds && (ds->Modified() || ds->State() == db::dsInsert)) ||
         (FOptions.Contains(dgMultiSelect) && FPrivate->FBookmarks->Count() > 0) ||
         FPrivate->FSelection->SelectionType() != gstNon || gs == gsRowSizing || gs == gsColSizing ||
         gs == gsColMoving || FPrivate->FDBGridExState == dgsColSizing ||
         FPrivate->FDBGridExState == dgsRowMoving || FPrivate->FDBGridExState == dgsGroupPanelTitleMoving;
}

bool TCustomDBGridEx::KeyStaysInInplaceSearch(std::uint16_t Key, TShiftState Shift) {
  const TShortCut shortCut = ShortCut(Key, Shift);
  const bool plain = Shift.Empty();
  if (plain && (Key == VK_RETURN || Key == VK_ESCAPE || Key == VK_F2)) {
    StopInplaceSearch();
    return true;
  }
  if (plain && Key == VK_BACK) {
    // A trail surrogate goes with its lead.
    std::size_t drop = FPrivate->FInplaceSearchText.empty() ? 0 : 1;
    if (FPrivate->FInplaceSearchText.size() >= 2 && FPrivate->FInplaceSearchText.back() >= 0xDC00 &&
        FPrivate->FInplaceSearchText.back() <= 0xDFFF)
      drop = 2;
    FPrivate->FInplaceSearchText.resize(FPrivate->FInplaceSearchText.size() - drop);
    RepaintGridRow(this, Row());
    StartInplaceSearchTimer();
    return true;
  }
  if (shortCut == InplaceSearchNextShortCut || shortCut == InplaceSearchPriorShortCut) {
    StartInplaceSearch(String(), FPrivate->FInplaceSearchTimeOut,
                       shortCut == InplaceSearchNextShortCut ? ltdDownEx : ltdUpEx);
    return true;
  }
  return false;
}

// --- keys: after the table

void TCustomDBGridEx::DeleteEmptiesCheckCell(TShiftState Shift) {
  if (Shift.Contains(ssCtrl) || FOptions.Contains(dgRowSelect) || SelectedIndex() < 0 ||
      SelectedIndex() >= FColumns->Count())
    return;
  TColumnEx* column = FColumns->ColumnAt(SelectedIndex());
  db::TField* field = column->Field();
  if (core_detail::IsCheckOrImageColumn(column) && field && !field->Required() && column->CanModify(true))
    column->UpdateDataValue(String(), rtl::Variant::Null(), false);
}

// --- keys: the table's actions

bool TCustomDBGridEx::KeyExtends(TShiftState Shift) const {
  return Shift.Contains(ssShift) && FOptions.Contains(dgMultiSelect);
}

void TCustomDBGridEx::KeyFirstRecord(std::uint16_t, TShiftState Shift) {
  MoveRecordSelecting(KeyExtends(Shift), -1, false, true);
}

void TCustomDBGridEx::KeyLastRecord(std::uint16_t, TShiftState Shift) {
  MoveRecordSelecting(KeyExtends(Shift), 1, false, true);
}

// With one column, or whole rows, there is no column to go to: the ends are records.
void TCustomDBGridEx::KeyHome(std::uint16_t Key, TShiftState Shift) {
  if (FPrivate->FVisibleColumns.size() == 1 || FOptions.Contains(dgRowSelect))
    KeyFirstRecord(Key, Shift);
  else
    MoveToDataColumn(FirstVisibleDataColumn(), 1, Shift.Contains(ssShift));
}

void TCustomDBGridEx::KeyEnd(std::uint16_t Key, TShiftState Shift) {
  if (FPrivate->FVisibleColumns.size() == 1 || FOptions.Contains(dgRowSelect))
    KeyLastRecord(Key, Shift);
  else
    MoveToDataColumn(LastVisibleDataColumn(), -1, Shift.Contains(ssShift));
}

void TCustomDBGridEx::KeyFirstRowOnScreen(std::uint16_t, TShiftState Shift) {
  MoveRecordSelecting(KeyExtends(Shift), TopRow() - Row(), !CanSelectType(gstRectangle), false);
}

void TCustomDBGridEx::KeyLastRowOnScreen(std::uint16_t, TShiftState Shift) {
  MoveRecordSelecting(KeyExtends(Shift),
                      std::min(TopRow() + VisibleDataRowCount() - 1, RowCount() - 1) - Row(),
                      !CanSelectType(gstRectangle), false);
}

void TCustomDBGridEx::KeyPageUp(std::uint16_t, TShiftState Shift) {
  MoveRecordSelecting(KeyExtends(Shift), -VisibleDataRowCount(), !CanSelectType(gstRectangle), false);
}

void TCustomDBGridEx::KeyPageDown(std::uint16_t, TShiftState Shift) {
  if (UsesMemTableView() && TopRow() + 2 * VisibleDataRowCount() > RowCount())
    FPrivate->FIntMemTable->FetchRecords(TopRow() + 2 * VisibleDataRowCount() - RowCount());
  MoveRecordSelecting(KeyExtends(Shift), VisibleDataRowCount(), !CanSelectType(gstRectangle), false);
}

void TCustomDBGridEx::KeyPreviousRecord(std::uint16_t, TShiftState Shift) {
  if (PanelWalksCells() && PanelStepVertically(false, Shift)) return;
  db::TDataSet* ds = FDataLink->DataSet();
  if (UntouchedInsert() && (ds->Eof() || FDataLink->ActiveRecord() == FDataLink->RecordCount() - 1))
    ds->Cancel();
  else
    MoveRecordSelecting(KeyExtends(Shift), -1, !CanSelectType(gstRectangle), false);
}

void TCustomDBGridEx::KeyNextRecord(std::uint16_t, TShiftState Shift) {
  if (PanelWalksCells() && PanelStepVertically(true, Shift)) return;
  db::TDataSet* ds = FDataLink->DataSet();
  if (FPrivate->FRowDetailPanel->Active() && FPrivate->FRowDetailPanel->Visible()) {
    FocusDetailPanel();
  } else if (UntouchedInsert()) {
    if (!ds->Eof()) ds->Cancel();
  } else {
    // A handler of the move may have freed the grid, or swapped the
    // dataset: nothing is appended to one the key never reached the end of.
    const ui::TLifeMark alive = LifeMark();
    MoveRecordSelecting(KeyExtends(Shift), 1, !CanSelectType(gstRectangle), false);
    if (!*alive) return;
    if (FDataLink->Active() && FDataLink->DataSet() == ds && ds->Eof() && ds->CanModify() &&
        !FPrivate->FReadOnly && FOptions.Contains(dgEditing) &&
        FPrivate->FAllowedOperations.Contains(alopAppendEx))
      DataAppend();
  }
}

void TCustomDBGridEx::KeyDetailPanelOrLastRow(std::uint16_t Key, TShiftState Shift) {
  // The panel's check and show handlers may free the grid.
  const TLifeMark alive = LifeMark();
  const bool hasPanel = FPrivate->FRowDetailPanel->Active() && RowHasDetailPanel();
  if (!*alive) return;
  if (hasPanel) {
    FPrivate->FRowDetailPanel->SetVisible(true);
    if (*alive && FPrivate->FRowDetailPanel->Visible()) FocusDetailPanel();
  } else {
    KeyLastRowOnScreen(Key, Shift);
  }
}

void TCustomDBGridEx::KeyFirstColumn(std::uint16_t, TShiftState) {
  MoveToDataColumn(FirstVisibleDataColumn(), 1, false);
}

void TCustomDBGridEx::KeyLastColumn(std::uint16_t, TShiftState) {
  MoveToDataColumn(LastVisibleDataColumn(), -1, false);
}

// Whole rows have no column to step to: the arrows scroll instead.
void TCustomDBGridEx::KeyStepColumn(std::uint16_t Key, TShiftState Shift) {
  const int sign = Key == VK_LEFT ? -1 : 1;
  if (FOptions.Contains(dgRowSelect))
    ScrollDataClamped(sign * HorzScrollStep(), 0);
  else if (PanelWalksCells())
    PanelStepAcross(sign > 0, Shift);
  else
    MoveToDataColumn(SelectedIndex() + sign, sign, Shift.Contains(ssShift));
}

void TCustomDBGridEx::KeyCopy(std::uint16_t, TShiftState) {
  if (FPrivate->FEditActions.Contains(geaCopyEx) && CheckCopyAction()) CopyGridSelection(this, false);
}

void TCustomDBGridEx::KeyCut(std::uint16_t, TShiftState) {
  if (FPrivate->FEditActions.Contains(geaCutEx) && CheckCutAction()) CutGridSelection(this, false);
}

// During an in-place search the clipboard's text is more to search for, not data.
void TCustomDBGridEx::KeyPaste(std::uint16_t, TShiftState) {
  if (FPrivate->FInplaceSearching) {
    if (Clipboard()->HasFormat(CF_TEXT))
      StartInplaceSearch(Clipboard()->AsText(), FPrivate->FInplaceSearchTimeOut, ltdAllEx);
  } else if (FPrivate->FEditActions.Contains(geaPasteEx) && CheckPasteAction()) {
    PasteGridSelection(this, false);
  }
}

void TCustomDBGridEx::KeySelectAll(std::uint16_t, TShiftState) {
  if (FPrivate->FEditActions.Contains(geaSelectAllEx) && CheckSelectAllAction())
    FPrivate->FSelection->SelectAll();
}

void TCustomDBGridEx::KeyInsertRecord(std::uint16_t, TShiftState) {
  if (!FDataLink->DataSet()->CanModify() || FPrivate->FReadOnly || !FOptions.Contains(dgEditing)) return;
  // The selection's handler may free the grid.
  const TLifeMark alive = LifeMark();
  if (FPrivate->FAllowedOperations.Contains(alopInsertEx)) {
    ClearSelectionIfAsked();
    if (*alive) DataInsert();
  } else if (FPrivate->FAllowedOperations.Contains(alopAppendEx)) {
    ClearSelectionIfAsked();
    if (*alive) DataAppend();
  }
}

// A selection the user may delete goes first; else the bookmarked records,
// or the current one when none is bookmarked.
void TCustomDBGridEx::KeyDeleteRecords(std::uint16_t, TShiftState) {
  if (FPrivate->FEditActions.Contains(geaDeleteEx) && FPrivate->FSelection->SelectionType() != gstNon) {
    if (CheckDeleteAction()) DeleteGridSelection(this, false);
    return;
  }
  db::TDataSet* ds = FDataLink->DataSet();
  if (FPrivate->FReadOnly || ds->IsEmpty() || !ds->CanModify() ||
      !FPrivate->FAllowedOperations.Contains(alopDeleteEx) || !ConfirmDelete())
    return;
  if (FPrivate->FBookmarks->Count() > 0)
    FPrivate->FBookmarks->Delete();
  else
    ds->Delete();
}

void TCustomDBGridEx::KeyTab(std::uint16_t, TShiftState Shift) {
  if (!Shift.Contains(ssAlt) && FOptions.Contains(dgTabs) && !FOptions.Contains(dgRowSelect))
    TabToColumn(!Shift.Contains(ssShift));
}

void TCustomDBGridEx::KeyEnter(std::uint16_t, TShiftState Shift) {
  if (FOptionsEx.Contains(dghEnterAsTab)) TabToColumn(!Shift.Contains(ssShift));
}

void TCustomDBGridEx::KeyEscape(std::uint16_t, TShiftState) {
  // The cancel's and the selection's handlers may free the grid.
  const TLifeMark alive = LifeMark();
  FDataLink->Reset();
  if (!*alive) return;
  ClearSelection();
  if (!*alive) return;
  if (!FOptions.Contains(dgAlwaysShowEditor)) LeaveEditorMode();
  const TGridState gs = GridState();
  if (gs == gsRowSizing || gs == gsColSizing || gs == gsColMoving ||
      FPrivate->FDBGridExState == dgsColSizing || FPrivate->FDBGridExState == dgsRowMoving ||
      FPrivate->FDBGridExState == dgsGroupPanelTitleMoving)
    Perform(WM_CANCELMODE);
}

void TCustomDBGridEx::KeyShowEditor(std::uint16_t, TShiftState) { SetEditorMode(true); }

// The keypad's *, + and - fold a tree's node, else the record's detail panel.
void TCustomDBGridEx::KeyFoldNode(std::uint16_t Key, TShiftState) {
  const int how = Key == VK_MULTIPLY ? -1 : Key == VK_ADD ? 1 : 0;
  if (FPrivate->FIntMemTable && FPrivate->FIntMemTable->RecordViewsAreTree())
    FoldCurrentTreeNode(how);
  else if (FPrivate->FRowDetailPanel->Active()) {
    // The check's handler may free the grid.
    const TLifeMark alive = LifeMark();
    if (RowHasDetailPanel() && *alive)
      FPrivate->FRowDetailPanel->SetVisible(how < 0 ? !FPrivate->FRowDetailPanel->Visible() : how > 0);
  }
}

// --- keys: what the actions share

int TCustomDBGridEx::FirstVisibleDataColumn() const {
  return FPrivate->FVisibleColumns.empty() ? 0 : FPrivate->FVisibleColumns.front()->Index();
}

int TCustomDBGridEx::LastVisibleDataColumn() const {
  return FPrivate->FVisibleColumns.empty() ? 0 : FPrivate->FVisibleColumns.back()->Index();
}

void TCustomDBGridEx::MoveToDataColumn(int Index, int Direction, bool Extend) {
  const TLifeMark alive = LifeMark();
  if (!Extend) ClearSelectionIfAsked();
  if (*alive) SelectDataColumn(Index, Direction, Extend);
}

bool TCustomDBGridEx::UntouchedInsert() {
  db::TDataSet* ds = FDataLink->DataSet();
  return ds->State() == db::dsInsert && !ds->Modified() && !FDataLink->IsModified();
}

void TCustomDBGridEx::TabToColumn(bool Forward) {
  const TLifeMark alive = LifeMark();
  ClearSelectionIfAsked();
  if (!*alive) return;
  TColumnEx* current = SelectedIndex() >= 0 && SelectedIndex() < FColumns->Count()
                           ? FColumns->ColumnAt(SelectedIndex())
                           : nullptr;
  if (!current) return;
  TColumnEx* next = nullptr;
  {
    TGridUpdateLock lock(this);
    next = FColumns->GetNextTabColumn(current, Forward);
  }
  if (next == current) {
    if (MoveBy(Forward ? 1 : -1) == 0 || !*alive) return;
    TColumnEx* edge = Forward ? FColumns->GetFirstTabColumn() : FColumns->GetLastTabColumn();
    if (edge) SelectDataColumn(edge->Index(), 0, false);
  } else {
    SelectDataColumn(next->Index(), 0, false);
  }
}

// A row panel navigated cell by cell: the arrows walk the panel's own
// lines; Up and Down keep to the column the run started from.
bool TCustomDBGridEx::PanelWalksCells() {
  return RowPanelActive() && FPrivate->FGridRowPanel->NavKeysNavigationType() == rpntCellToCellEx &&
         SelectedIndex() >= 0 && SelectedIndex() < FColumns->Count();
}

void TCustomDBGridEx::PanelStepAcross(bool Forward, TShiftState Shift) {
  TColumnEx* current = FColumns->ColumnAt(SelectedIndex());
  TColumnEx* next = FColumns->GetNextHorzColumn(current, Forward, false, false);
  if (next == current) return;
  const bool shift = Shift.Contains(ssShift);
  const int nextId = next->ID();
  const TLifeMark alive = LifeMark();
  if (!shift) ClearSelectionIfAsked();
  if (!*alive) return;
  if (auto* still = static_cast<TColumnEx*>(FColumns->FindItemID(nextId)))
    SelectDataColumn(still->Index(), 0, shift);
}

// At the panel's top or bottom the key moves to another record as usual.
bool TCustomDBGridEx::PanelStepVertically(bool Forward, TShiftState Shift) {
  TColumnEx* current = FColumns->ColumnAt(SelectedIndex());
  if (!FColumns->UpDownBaseColumn()) FColumns->SetUpDownBaseColumn(current);
  TColumnEx* next = FColumns->GetNextVertColumn(current, Forward);
  if (next == current) return false;
  const int baseId = FColumns->UpDownBaseColumn()->ID(), nextId = next->ID();
  const TLifeMark alive = LifeMark();
  if (!Shift.Contains(ssShift)) ClearSelectionIfAsked();
  if (!*alive) return true;
  if (auto* still = static_cast<TColumnEx*>(FColumns->FindItemID(nextId)))
    SelectDataColumn(still->Index(), 0, false);
  if (!*alive) return true;
  FColumns->SetUpDownBaseColumn(static_cast<TColumnEx*>(FColumns->FindItemID(baseId)));
  return true;
}

void TCustomDBGridEx::FocusDetailPanel() {
  if (!FPrivate->FRowDetailControl || !FPrivate->FRowDetailControl->Visible()) return;
  TWinControl* target = FPrivate->FRowDetailPanel->ActiveControl();
  if (!target || !target->CanFocus()) target = FirstFocusableIn(FPrivate->FRowDetailControl);
  if (!target && FPrivate->FRowDetailControl->CanFocus()) target = FPrivate->FRowDetailControl;
  if (target) target->SetFocus();
}

// How: -1 toggles, 1 expands, 0 collapses.
void TCustomDBGridEx::FoldCurrentTreeNode(int How) {
  const int view = FPrivate->FIntMemTable->CurrentRecordView();
  if (view < 0) return;
  const bool expanded = FPrivate->FIntMemTable->TreeNodeExpanded();
  const bool want = How < 0 ? !expanded : How > 0;
  if (want == expanded || !FPrivate->FIntMemTable->TreeNodeHasChildren()) return;
  const int oldTop = TopRow();
  // The table's node event and the way back to the record may free the grid.
  const TLifeMark alive = LifeMark();
  {
    ui::TControlsDisabled off(FDataLink->DataSet());
    const int recNo = FPrivate->FIntMemTable->SetTreeNodeExpanded(view, want);
    if (*alive) ReturnAfterTreeToggle(view, recNo);
  }
  if (!*alive) return;
  // Going back to the old top runs the top-left handler.
  SafeMoveTop(oldTop);
  if (!*alive) return;
  Invalidate();
  SyncVertScrollBar();
}

bool TCustomDBGridEx::TypingSearches() {
  TColumnEx* column = SelectedIndex() >= 0 && SelectedIndex() < FColumns->Count()
                          ? FColumns->ColumnAt(SelectedIndex())
                          : nullptr;
  db::TDataSet* ds = FDataLink->Active() ? FDataLink->DataSet() : nullptr;
  const bool browsing =
      ds && ds->State() != db::dsEdit && ds->State() != db::dsInsert && ds->State() != db::dsSetKey;
  const bool editorVisible = InplaceEditor() && InplaceEditor()->Visible();
  return browsing && (FPrivate->FInplaceSearching ||
                      (FOptionsEx.Contains(dghIncSearch) && column && !column->CanModify(false)) ||
                      (FOptionsEx.Contains(dghPreferIncSearch) && !FOptions.Contains(dgAlwaysShowEditor) &&
                       !editorVisible));
}

void TCustomDBGridEx::DoKeyPress(char16_t& Key) {
  if (FOptionsEx.Contains(dghEnterAsTab) && Key == u'\r') Key = u'\t';
  // Posting the cell and the key's handler may free the grid: the key is then used up.
  const TLifeMark alive = LifeMark();
  if (!FOptions.Contains(dgAlwaysShowEditor) && Key == u'\r') FDataLink->UpdateRecord();
  if (!*alive) {
    Key = 0;
    return;
  }
  TCustomGridEx::DoKeyPress(Key);
  if (!*alive) {
    Key = 0;
    return;
  }
  if (Key != 0 && IsPrintable(Key) && TypingSearches()) {
    const String text = FPrivate->FCompleteKeyPress.empty() ? String(1, Key) : FPrivate->FCompleteKeyPress;
    StartInplaceSearch(text,
                       FPrivate->FInplaceSearching ? FPrivate->FInplaceSearchTimeOut
                                                   : static_cast<int>(InplaceSearchTypingTimeOut),
                       ltdAllEx);
    Key = 0;
  }
}

void TCustomDBGridEx::HandleWmChar(TMessage& Message) {
  FPrivate->FCompleteKeyPress = String(1, static_cast<char16_t>(Message.WParam));
  // The character's handlers may free the grid, and the text with it.
  const TLifeMark alive = LifeMark();
  struct ClearText {
    String& text;
    const TLifeMark& alive;
    ~ClearText() {
      if (*alive) text.clear();
    }
  } clear{FPrivate->FCompleteKeyPress, alive};
  const auto ch = static_cast<char16_t>(Message.WParam);
  if (FPrivate->FFilterRow->EditMode() && (IsPrintable(ch) || ch == 0x08)) {
    // The grid has the focus while filtering only through a click elsewhere;
    // what is typed still belongs to the filter.
    FPrivate->FFilterRow->PlaceEditor(false);
    if (FPrivate->FFilterRow->EditMode()) {
      if (FPrivate->FFilterRow->Editor() && FPrivate->FFilterRow->Editor()->Visible())
        PostMessage(FPrivate->FFilterRow->Editor(), WM_CHAR, Message.WParam, Message.LParam);
      return;
    }
  }
  TColumnEx* column = SelectedIndex() >= 0 && SelectedIndex() < FColumns->Count()
                          ? FColumns->ColumnAt(SelectedIndex())
                          : nullptr;
  if (ch == u' ' && core_detail::IsCheckOrImageColumn(column) && !FOptions.Contains(dgRowSelect)) {
    char16_t key = ch;
    const int columnId = column->ID();
    db::TDataSet* ds = FDataLink->Active() ? FDataLink->DataSet() : nullptr;
    const db::TBookmark record = ds ? ds->GetBookmark() : db::TBookmark{};
    DoKeyPress(key);
    if (!*alive) return;
    // As for a click: the handler may have replaced the column or the record.
    column = static_cast<TColumnEx*>(FColumns->FindItemID(columnId));
    if (!core_detail::SameCurrentRecord(FDataLink.get(), ds, record)) return;
    if (key == u' ' && column && column->CanStepCellValue() && column->CanModify(true))
      column->StepCellValue(GetKeyState(VK_SHIFT) < 0 ? -1 : 1);
    return;
  }
  // A character beyond 16 bits comes as two messages, lead half first; the
  // search takes it whole or not at all.
  const char16_t lead = FPrivate->FPendingLeadSurrogate;
  FPrivate->FPendingLeadSurrogate = 0;
  const bool isLead = ch >= 0xD800 && ch <= 0xDBFF, isTrail = ch >= 0xDC00 && ch <= 0xDFFF;
  if ((IsPrintable(ch) || ch == 0x08) && TypingSearches()) {
    if (isLead) {
      FPrivate->FPendingLeadSurrogate = ch;
      return;
    }
    if (isTrail) {
      if (!lead) return;
      FPrivate->FCompleteKeyPress = String{lead, ch};
    }
    TWinControl::Dispatch(Message);
    return;
  }
  // A group row stands for many records and shows none of their cells: a
  // character typed there would land in the group's first record unseen.
  if ((IsPrintable(ch) || ch == 0x08) && DataGroupingWorks() && CurGroupDataNode() &&
      CurGroupDataNode()->NodeType() == dntDataGroupEx) {
    TWinControl::Dispatch(Message);
    return;
  }
  // The characters of the keypad's tree and detail-panel keys open no editor.
  if ((ch == u'*' || ch == u'+' || ch == u'-') &&
      ((FPrivate->FIntMemTable && FPrivate->FIntMemTable->RecordViewsAreTree()) ||
       FPrivate->FRowDetailPanel->Active())) {
    TWinControl::Dispatch(Message);
    return;
  }
  TCustomGridEx::Dispatch(Message);
}

// --- editing entry -----------------------------------------------------------------------

namespace {
// The cell editor's ReadOnly when its cell parameters set it explicitly.
const TDBGridInplaceEdit* ExplicitReadOnlyEditor(TInplaceEdit* Editor) {
  auto* editor = dynamic_cast<TDBGridInplaceEdit*>(Editor);
  return editor && editor->ReadOnlyStored() ? editor : nullptr;
}
}  // namespace

bool TCustomDBGridEx::EditorAcceptsKey(char16_t Key) {
  TColumnEx* column = SelectedIndex() >= 0 && SelectedIndex() < FColumns->Count()
                          ? FColumns->ColumnAt(SelectedIndex())
                          : nullptr;
  const TDBGridInplaceEdit* explicitEditor = ExplicitReadOnlyEditor(InplaceEditor());
  if (!FDataLink->Active() || !column || !column->Field())
    return explicitEditor && !explicitEditor->ReadOnly();
  if (explicitEditor && explicitEditor->ReadOnly()) return false;
  if (column->HasKeyItems()) return true;
  return column->CanEditAcceptKey(Key);
}

bool TCustomDBGridEx::StartFieldEdit() {
  // The dataset's edit handlers may free the grid, and the editor a key or
  // a committed text is going into with it: what asked then ends.
  if (const TDBGridInplaceEdit* explicitEditor = ExplicitReadOnlyEditor(InplaceEditor())) {
    if (explicitEditor->ReadOnly()) return false;
    const db::TBookmark record = core_detail::RecordBeforeEdit(FDataLink.get());
    const TPaintTimeMark mark = MarkPaintTime();
    FDataLink->Edit();
    EndPaintTimeEvent(this, mark);
    // Refused on a record the edit's handlers moved to; granted as before
    // where the dataset could not begin the edit at all.
    if (FDataLink->Editing() && !core_detail::EditStayedOnRecord(FDataLink.get(), record)) return false;
    FDataLink->Modified();
    return true;
  }
  TColumnEx* column = SelectedIndex() >= 0 && SelectedIndex() < FColumns->Count()
                          ? FColumns->ColumnAt(SelectedIndex())
                          : nullptr;
  if (FPrivate->FReadOnly || !FDataLink->Active() || FDataLink->ReadOnly() || !column || column->ReadOnly())
    return false;
  db::TField* field = column->Field();
  if (!field) return false;
  if (!column->CanModify(false)) return false;
  const db::TBookmark record = core_detail::RecordBeforeEdit(FDataLink.get());
  const TPaintTimeMark mark = MarkPaintTime();
  FDataLink->Edit();
  EndPaintTimeEvent(this, mark);
  const bool editing = core_detail::EditStayedOnRecord(FDataLink.get(), record);
  if (editing) FDataLink->Modified();
  return editing;
}

bool TCustomDBGridEx::EditorCanModify() {
  TColumnEx* column = SelectedIndex() >= 0 && SelectedIndex() < FColumns->Count()
                          ? FColumns->ColumnAt(SelectedIndex())
                          : nullptr;
  if (column && column->GetColumnType() == ctCheckboxes) return false;
  return !FPrivate->FInplaceSearching && StartFieldEdit();
}

bool TCustomDBGridEx::EditorCanShow() {
  TColumnEx* column = SelectedIndex() >= 0 && SelectedIndex() < FColumns->Count()
                          ? FColumns->ColumnAt(SelectedIndex())
                          : nullptr;
  const bool selectionShown = FPrivate->FSelection && FPrivate->FSelection->SelectionType() != gstNon &&
                              FOptionsEx.Contains(dghClearSelection) && CanSelectType(gstRectangle);
  if (FPrivate->FLayoutLock != 0 || !TCustomGridEx::EditorCanShow() || !column) {
    if (EditorMode()) LeaveEditorMode();
    return false;
  }
  // The column asks the cell's handlers, which may free the grid.
  const ui::TLifeMark alive = LifeMark();
  const bool editing = column->CellTextEditing();
  if (!*alive) return false;
  const bool can = editing && !selectionShown && !FPrivate->FInplaceSearching;
  if (!can && EditorMode()) LeaveEditorMode();
  return can;
}

int TCustomDBGridEx::EditorMaxLength() {
  TColumnEx* column = SelectedIndex() >= 0 && SelectedIndex() < FColumns->Count()
                          ? FColumns->ColumnAt(SelectedIndex())
                          : nullptr;
  db::TField* field = SelectedField();
  if (!column || column->HasKeyItems() || !field || !IsStringType(field->DataType())) return 0;
  return field->Size();
}

void TCustomDBGridEx::EditorMaskFor(int ACol, int, String& Text) {
  const int data = RowPanelActive() ? FPrivate->FInRowPanelCol : GridColToDataCol(ACol);
  Text = data >= 0 && data < FColumns->Count() ? FColumns->ColumnAt(data)->InplaceEditMask() : String();
}

void TCustomDBGridEx::EditorTextFor(int ACol, int, String& Text) {
  const int data = RowPanelActive() ? FPrivate->FInRowPanelCol : GridColToDataCol(ACol);
  Text = FDataLink->Active() && data >= 0 && data < FColumns->Count() ? FColumns->ColumnAt(data)->EditText()
                                                                      : String();
}

}  // namespace grid
