// The filter row: which cells take part, editing a column's filter in the
// filter editor placed over its cell, the drop-down lists of commands and
// values (in the editor and inside the titles), moving between filter
// cells, and applying or clearing the filter.
#include "grid/core/filters/db_grid_ex_filter_row.h"

#include <algorithm>

#include "platform/classes/scoped_change.h"
#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/filters/filter_popup_items.h"
#include "grid/core/filters/inplace_filter_edit_ex.h"
#include "grid/core/filters/st_column_filter_ex.h"
#include "grid/core/filters/st_db_grid_ex_filter.h"
#include "grid/core/columns/db_grid_ex_sum_list.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/custom_db_grid_ex_private.h"
#include "grid/core/db_grid_ex_center.h"
#include "grid/core/db_grid_ex_module.h"
#include "grid/core/grid_data_link_ex.h"
#include "grid/editor_support/tool_routines.h"
#include "platform/classes/messages.h"
#include "platform/ui/core/application.h"
#include "platform/ui/core/keys.h"

namespace grid {

using namespace ui;

TDBGridExFilterRow::TDBGridExFilterRow(TCustomDBGridEx* AGrid)
    : FGrid(AGrid), FSettings(std::make_unique<TSTDBGridExFilter>(AGrid)) {}

TDBGridExFilterRow::~TDBGridExFilterRow() = default;

void TDBGridExFilterRow::AssignSettings(const TSTDBGridExFilter* Value) { FSettings->Assign(Value); }

bool TDBGridExFilterRow::ShownUnderTitles() const {
  return FSettings->Visible() && FSettings->Location() == stflUnderTitleFilterEx;
}

bool TDBGridExFilterRow::InTitles() const {
  return FSettings->Visible() && FSettings->Location() == stflInTitleFilterEx;
}

void TDBGridExFilterRow::ForgetTitleList() {
  if (FTitleList) FTitleList->SetVisible(false);
  FTitleListVisible = false;
  FTitleListColumn = nullptr;
  FTitleListGroupLevel = nullptr;
}

TInplaceFilterEditEx* TDBGridExFilterRow::CreateEditor() { return new TInplaceFilterEditEx(FGrid); }

bool TDBGridExFilterRow::ColumnHasCell(int DataCol) const {
  TDBGridColumnsEx* columns = FGrid->Columns();
  if (DataCol < 0 || DataCol >= columns->Count()) return false;
  TColumnEx* column = columns->ColumnAt(DataCol);
  return column->Visible() && column->STFilter()->Visible() &&
         FSettings->Location() == stflUnderTitleFilterEx;
}

String TDBGridExFilterRow::ColumnText(int DataCol) const {
  TDBGridColumnsEx* columns = FGrid->Columns();
  if (DataCol < 0 || DataCol >= columns->Count()) return String();
  TColumnEx* column = columns->ColumnAt(DataCol);
  return column->FieldName().empty() ? String() : column->STFilter()->ExpressionStr();
}

void TDBGridExFilterRow::SetEditing(bool On) {
  if (On)
    StartEditing(FGrid->SelectedIndex());
  else
    ResetEditing();
}

void TDBGridExFilterRow::StartEditing(int DataCol) {
  TCustomDBGridEx* grid = FGrid;
  if (!ShownUnderTitles() || !ColumnHasCell(DataCol)) return;
  TGridDataLinkEx* link = grid->DataLink();
  if (link->Active() && link->DataSet()) {
    // Posting the record in edit runs its handlers, which may free the grid
    // and this row with it: what asked for the editor ends then.
    const ui::TLifeMark alive = grid->LifeMark();
    link->DataSet()->CheckBrowseMode();
    if (!*alive) throw EPaintAbandoned(u"A post handler freed the grid");
  }
  if (!FEditor) {
    FEditor = grid->CreateFilterEditor();
    FEditor->SetVisible(false);
    FEditor->SetParent(grid);
    FEditor->SetGrid(grid);
    IInplaceEditorEx* intf = FEditor;
    intf->SetInplaceEditHolder(grid);
    intf->ApplyBorderStyle(bsNone);
    TFont font;
    font.Assign(grid->Font());
    font.SetColor(clBlue);
    intf->ApplyFont(&font);
    intf->ApplyColor(MixColors(clWindow, grid->FixedColor(), 8));
    intf->SetOnKeyPress([this](TObject*, char16_t& Key) { EditorCharPressed(Key); });
    intf->SetOnExit([](TObject*) {});
    FEditor->SetFlat(grid->Flat());
    FEditor->PopupListbox()->SetUseItemObjects(true);
  }
  if (FEditor->Visible() && FCol != DataCol) HideEditor();
  FCol = DataCol;
  FEditMode = true;
  grid->SetEditorMode(false);
  {
    TGridUpdateLock update(grid);
    TGridPaintLock paint(grid);
    const int gridCol = grid->DataColToGridCol(DataCol);
    if (grid->Options().Contains(dgRowSelect)) {
      if (gridCol >= grid->LeftCol() + grid->VisibleColCount()) {
        // The largest left column that still shows the cell whole: step left
        // from the cell itself until it no longer fits.
        const int oldLeft = grid->LeftCol();
        int left = gridCol;
        while (left - 1 > oldLeft) {
          grid->SetLeftCol(left - 1);
          if (gridCol >= grid->LeftCol() + grid->VisibleColCount()) break;
          left = left - 1;
        }
        grid->SetLeftCol(std::max(grid->FixedCols(), left));
      } else if (gridCol < grid->LeftCol()) {
        grid->SetLeftCol(gridCol);
      }
    } else if (grid->RowPanelActive()) {
      grid->SetSelectedIndex(DataCol);
    } else if (gridCol < grid->ColCount()) {
      grid->SetCol(gridCol);
    }
  }
  if (grid->STFilterRowCount() > 0) grid->RepaintRow(grid->TopDataOffset() - 1);
  PlaceEditor(true);
}

void TDBGridExFilterRow::PlaceEditor(bool Show) {
  TCustomDBGridEx* grid = FGrid;
  if (FSettings->UpdateCount() >= 1) return;
  if (grid->STFilterRowCount() == 0 || !ColumnHasCell(FCol) || !FEditMode) {
    if (FEditMode) SetEditing(false);
    return;
  }
  if (!FEditor) return;
  TColumnEx* column = grid->Columns()->ColumnAt(FCol);
  TRect r;
  if (grid->RowPanelActive()) {
    const auto& p = column->RowPlacement();
    r = grid->RowPanelCellClientRect(grid->TopDataOffset() - 1,
                                     TRect{p.Left, p.Top, p.Left + p.Width, p.Top + p.Height});
  } else {
    r = grid->CellBounds(grid->DataColToGridCol(FCol), grid->TopDataOffset() - 1);
  }
  if (column->STFilter()->InFilterListBox()) {
    FEditor->UpdateLoc(r);
    return;
  }
  // One pixel of the cell's leading side stays free (its right side, mirrored).
  if (grid->UseRightToLeftAlignment())
    r.Right -= 1;
  else
    r.Left += 1;
  if (!grid->FilterEditorActive()) {
    FEditor->Hide();
    return;
  }
  // The editor is shown by placing it; an empty place hides it, so a
  // reloaded editor appears afresh.
  if (Show) FEditor->Move(TRect{});
  if (Show) grid->ShowFilterEditorValue(FCol);
  FEditor->Move(r);
  if (grid->Showing() && FEditor->CanFocus() && !FEditor->Focused()) FEditor->SetFocus();
  if (Show) FEditor->SelectAll();
  FEditor->Perform(EM_SCROLLCARET, 0, 0);
}

void TDBGridExFilterRow::ShowEditorValue(int DataCol) {
  if (!FEditor || DataCol < 0 || DataCol >= FGrid->Columns()->Count()) return;
  TColumnEx* column = FGrid->Columns()->ColumnAt(DataCol);
  TSTColumnFilterEx* filter = column->STFilter();
  FEditor->SetColumn(column);
  FEditor->Items()->Clear();
  FEditor->OnCloseUp = [this](TObject*, bool Accept) { EditorCloseUp(Accept); };
  FEditor->OnClosingUp = [this](TObject*, bool& Accept) { EditorClosingUp(Accept); };
  FEditor->OnDropDown = [this](TObject*) { EditorDropDown(); };
  FEditor->SetValue(rtl::Variant::Null());
  FEditor->OnButtonClick = nullptr;
  FEditor->EditButton()->SetVisible(true);
  FEditor->DropDownBox()->SetAutoDrop(true);
  if (!filter->CurrentKeyField().empty())
    TInplaceFilterEditEx::AssignEditValueAndText(FEditor, filter->KeyValues(), filter->ExpressionStr());
  else
    FEditor->SetText(filter->ExpressionStr());
  FEditor->DropDownBox()->SetWidth(filter->DropDownListWidth() <= 0 ? 100 : filter->DropDownListWidth());
  FEditor->DropDownBox()->SetRows(filter->DropDownListRows() <= 0 ? 17 : filter->DropDownListRows());
}

void TDBGridExFilterRow::ApplyEditText(int DataCol) {
  if (!FEditor || DataCol < 0 || DataCol >= FGrid->Columns()->Count()) return;
  TColumnEx* column = FGrid->Columns()->ColumnAt(DataCol);
  if (!column->FieldName().empty()) column->STFilter()->SetExpressionStr(FEditor->Text());
}

void TDBGridExFilterRow::CommitEditText() {
  if (FCol >= 0) FGrid->ApplyFilterEditText(FCol);
}

void TDBGridExFilterRow::HideEditor() {
  TCustomDBGridEx* grid = FGrid;
  if (!FEditor || !FEditor->Visible() || FHidingEditor) return;
  // The text goes into the filter first: text that does not parse raises
  // and leaves the editor open with what the user typed. The new text
  // places the still visible editor again, which may end filter editing
  // and come back here: that inner call leaves the hiding to this one.
  if (FCol >= 0 && !grid->ComponentState().Contains(csDestroying)) {
    FHidingEditor = true;
    ui::TScopeExit shown([this] { FHidingEditor = false; });
    grid->ApplyFilterEditText(FCol);
  }
  if (grid->Visible() && grid->CanFocus() && FEditor->Focused()) grid->SetFocus();
  FEditor->CloseListWithEditor();
  FEditor->Hide();
  // A hidden editor keeps no column: the column may go before it shows again.
  FEditor->SetColumn(nullptr);
  if (FCol >= 0 && grid->STFilterRowCount() > 0)
    grid->RepaintCell(grid->DataColToGridCol(FCol), grid->TopDataOffset() - 1);
}

void TDBGridExFilterRow::ResetEditing() {
  TCustomDBGridEx* grid = FGrid;
  if (FSettings->UpdateCount() > 0) return;
  HideEditor();
  if (FEditMode) {
    FEditMode = false;
    if (grid->STFilterRowCount() > 0) grid->RepaintRow(grid->TopDataOffset() - 1);
  }
  if (grid->ComponentState().Contains(csDestroying)) return;
  if (grid->Options().Contains(dgAlwaysShowEditor) && !FEditMode && grid->DataLink()->Active())
    grid->SetEditorMode(true);
  else
    grid->SetEditorMode(false);
}

// The column's filter follows the filter editor as the user types, so that
// its list marks what the text says. Text still being typed may not parse
// yet: it stays in the editor, and the commit on Enter or on leaving the
// cell reports it. The editor is not re-placed meanwhile, which would
// reload its text and select it all under the user's hands.
void TDBGridExFilterRow::EditTextChanged() {
  if (FCol < 0 || FCol >= FGrid->Columns()->Count() || !FEditMode) return;
  if (FEditor->Text() == ColumnText(FCol)) return;
  const ui::TUpdateLock update(FSettings.get());
  try {
    CommitEditText();
  } catch (const rtl::Exception&) {
  }
}

void TDBGridExFilterRow::Apply() {
  TCustomDBGridEx* grid = FGrid;
  if (FEditor && FEditor->Visible()) CommitEditText();
  const int left = grid->LeftCol();
  // The filter's handler may free the grid, and this row with it.
  const ui::TLifeMark alive = grid->LifeMark();
  // The scroll, the editor's placing and the sums' handlers may free it too.
  auto after = [&] {
    if (!*alive) return;
    if (left < grid->ColCount()) grid->SetLeftCol(left);
    if (!*alive) return;
    PlaceEditor(true);
    if (!*alive) return;
    if (grid->SumList() && grid->SumList()->Active()) grid->SumList()->RecalcAll();
    if (!*alive) return;
    grid->Invalidate();
  };
  ui::TScopeExit done(after);
  if (grid->OnApplyFilter)
    Fire(grid, grid->OnApplyFilter, grid);
  else
    grid->DefaultApplyFilter();
}

void TDBGridExFilterRow::Clear() {
  ResetEditing();
  TDBGridColumnsEx* columns = FGrid->Columns();
  for (int i = 0; i < columns->Count(); ++i) columns->ColumnAt(i)->STFilter()->Clear();
  FGrid->Invalidate();
}

void TDBGridExFilterRow::ColumnGoing(TColumnEx* Column) {
  // The editor's open list paints and closes through the editor's column.
  if (FEditor && FEditor->Column() == Column) FEditor->SetColumn(nullptr);
  if (FTitleListColumn == Column) {
    ForgetTitleList();
  }
  if (FEditor && FEditor->Column() == Column) FEditor->SetColumn(nullptr);
  if (FCol >= 0 && FCol == Column->Index()) {
    if (FGrid->ComponentState().Contains(csDestroying)) {
      FCol = -1;
      FEditMode = false;
      return;
    }
    FCol = -1;
    if (TInplaceFilterEditEx* editor = FEditor) {
      // Its open list would read the column going away.
      editor->SetColumn(nullptr);
      editor->CloseListWithEditor();
      editor->Hide();
    }
    ResetEditing();
  }
}

// --- drop-down lists ---------------------------------------------------------------------

void TDBGridExFilterRow::DefaultFillListValues(TColumnEx* Column, TStrings* Items) {
  TDBGridExCenter* center = FGrid->Center();
  if (!center) return;
  center->DefaultFillSTFilterListCommandValues(FGrid, Column, Items);
  center->DefaultFillSTFilterListDataValues(FGrid, Column, Items);
}

bool TDBGridExFilterRow::FillListValues(TSTColumnFilterEx* Filter, TStrings* Items, int& Width,
                                        TPopupListboxEx* ListControl) {
  TCustomDBGridEx* grid = FGrid;
  TColumnEx* column = Filter->Column();
  // A handler may free the grid (and with it this row and the list), or
  // close the dataset, which rebuilds default columns: the column and its
  // filter are then gone and nothing more is filled. The caller tells the
  // two apart by the grid's life mark.
  const int columnId = column->ID();
  auto kept = [&](bool Alive) { return Alive && grid->Columns()->FindItemID(columnId) != nullptr; };
  bool processed = false;
  if (!kept(Fire(grid, grid->OnFillSTFilterListValues, grid, column, Items, processed))) return false;
  if (!kept(Fire(grid, column->OnFillSTFilterListValues, grid, column, Items, processed))) return false;
  if (TDBGridExCenter* center = grid->Center())
    if (!kept(Fire(grid, center->OnFillSTFilterListValues, grid, column, Items, processed))) return false;
  const TLifeMark alive = grid->LifeMark();
  if (!processed) grid->DefaultFillSTFilterListValues(column, Items);
  if (!kept(*alive)) return false;

  TCanvas canvas;
  canvas.SetFont(ListControl ? ListControl->Font() : grid->Font());
  const int border = ListControl ? ListControl->BorderWidth() : 0;
  for (int i = 0; i < Items->Count(); ++i) {
    auto* obj = static_cast<TObject*>(Items->Objects(i));
    if (!obj || dynamic_cast<TPopupListboxItemExData*>(obj)) continue;
    Width = std::max(Width, canvas.TextWidth(Items->Strings(i)) + CheckBoxWidth +
                                EditorSystemMetrics().VScrollWidth + 2 * border + 4);
  }
  Filter->SetPopupListboxDownIndex(-1);
  {
    const ui::TUpdateLock update(Items);
    for (int i = 0; i < Items->Count(); ++i)
      if (!Items->Objects(i)) Items->PutObject(i, static_cast<TObject*>(PopupListboxItemEmpty()));
  }
  Filter->ListValuesCheckingState().assign(static_cast<std::size_t>(Items->Count()), 0);
  return true;
}

void TDBGridExFilterRow::EditorCharPressed(char16_t& Key) {
  if (Key == u'\r') {
    Key = 0;
    Apply();
    return;
  }
  if (Key != u' ' || !FEditor || !FEditor->ListVisible() || FCol < 0) return;
  if (CurrentShiftState() != TShiftState{ssCtrl}) return;
  // The editor's list closes accepting, which runs the item.
  if (ToggleListCommand(FEditor->PopupListbox(), FGrid->Columns()->ColumnAt(FCol),
                        [this] { FEditor->CloseUp(true); }))
    Key = 0;
}

void TDBGridExFilterRow::EditorDropDown() {
  if (FCol < 0 || FCol >= FGrid->Columns()->Count() || !FEditor) return;
  TSTColumnFilterEx* filter = FGrid->Columns()->ColumnAt(FCol)->STFilter();
  filter->SetEnterNotClearData(false);
  FEditor->Items()->Clear();
  int width = FEditor->DropDownBox()->Width();
  if (!FillListValues(filter, FEditor->Items(), width, FEditor->PopupListbox())) return;
  FEditor->DropDownBox()->SetWidth(width);
  filter->MarkCheckedListValues(FEditor->Items());
}

void TDBGridExFilterRow::EditorClosingUp(bool& Accept) {
  TDBGridColumnsEx* columns = FGrid->Columns();
  if (FCol < 0 || FCol >= columns->Count() || !FEditor) return;
  TColumnEx* column = columns->ColumnAt(FCol);
  TSTColumnFilterEx* filter = column->STFilter();
  // The list is left also when the chosen item raises, unless the item's action
  // took the column away.
  // The item's action may free the grid, and this row with it.
  const TLifeMark gridAlive = FGrid->LifeMark();
  ui::TScopeExit left([this, column, filter, gridAlive] {
    if (!*gridAlive) return;
    TDBGridColumnsEx* now = FGrid->Columns();
    for (int i = 0; i < now->Count(); ++i)
      if (now->ColumnAt(i) == column) filter->SetInFilterListBox(false);
  });
  filter->SetPopupListboxDownIndex(-1);
  TPopupListboxEx* list = FEditor->PopupListbox();
  if (FEditor->Visible()) {
    filter->SetDropDownListWidth(list->Width());
    filter->SetDropDownListRows(list->RowCount());
  }
  const int index = list->ItemIndex();
  if (Accept) {
    // A choice that closes the list is made with the keys: a value chosen so stands alone.
    filter->SetEnterNotClearData(false);
    if (TPopupListboxItemEx* item = list->ItemObjectAt(index)) {
      item->Execute(list, index, TPoint{-1, -1}, TShiftState{});
      Accept = false;
    }
  }
}

void TDBGridExFilterRow::EditorCloseUp(bool Accept) {
  if (Accept && FGrid->Center() && FGrid->Center()->FilterEditCloseUpApplyFilter()) Apply();
}

// --- the in-title list -------------------------------------------------------------------

void TDBGridExFilterRow::ShowTitleList(TColumnEx* Column) {
  TCustomDBGridEx* grid = FGrid;
  if (FTitleListVisible) CloseTitleList(false);
  TRect r;
  if (grid->RowPanelActive()) {
    const auto& p = Column->RowPlacement();
    const int lw = grid->GridLineWidth();
    const TDBGridOptions options = grid->Options();
    r = grid->RowPanelCellClientRect(
        0, TRect{p.Left, p.Top, p.Left + p.Width + (options.Contains(dgColLines) ? lw : 0),
                 p.Top + p.Height + (options.Contains(dgRowLines) ? lw : 0)});
  } else {
    r = grid->CellBounds(grid->DataColToGridCol(Column->Index()), 0);
  }
  const TLifeMark alive = grid->LifeMark();
  ShowTitleListAt(Column, r);
  if (*alive) grid->InvalidateTitle();
}

void TDBGridExFilterRow::ShowTitleListAt(TColumnEx* Column, TRect R) {
  TCustomDBGridEx* grid = FGrid;
  if (!FTitleList) {
    FTitleList = new TPopupListboxEx(grid);
    FTitleList->SetVisible(false);
    FTitleList->SetCtl3D(true);
    FTitleList->SetUseItemObjects(true);
    FTitleList->OnMouseUp = [this](TObject*, TMouseButton Button, TShiftState, int X, int Y) {
      if (Button != mbLeft || !FTitleList->IsMouseUpCloseListbox()) return;
      CloseTitleList(FTitleList->ClientRect().Contains(TPoint{X, Y}));
    };
    FTitleList->OnKeyDown = [this](TObject*, std::uint16_t& Key, TShiftState) { TitleListKeyDown(Key); };
    FTitleList->OnKeyPress = [this](TObject*, char16_t& Key) {
      if (Key != u' ' || !FTitleListColumn) return;
      ToggleListCommand(FTitleList, FTitleListColumn, [this] { CloseTitleList(true); });
      Key = 0;
    };
  }
  TPopupListboxEx* list = FTitleList;
  TSTColumnFilterEx* filter = Column->STFilter();
  FTitleListColumn = Column;
  filter->SetEnterNotClearData(false);
  list->Items()->Clear();
  int width = filter->DropDownListWidth();
  const TLifeMark alive = grid->LifeMark();
  if (!FillListValues(filter, list->Items(), width, list)) {
    if (*alive) list->Items()->Clear();
    return;
  }
  list->SetColor(grid->Color());
  list->SetFont(grid->Font());
  list->SetItemHeight(std::max(1, list->GetTextHeight()));
  // The stored row count may come from a stream with any value: no list is
  // taller than the screen.
  const int screenRows = std::max(1, Screen->Height() / std::max(1, list->ItemHeight()));
  list->SetRowCount(std::min(filter->DropDownListRows(), screenRows));
  list->SetBounds(list->Left(), list->Top(), std::max(Column->Width(), width), list->Height());
  filter->MarkCheckedListValues(list->Items());
  const TPoint topLeft = grid->ClientToScreen(TPoint{R.Left, R.Top});
  const TRect screen{topLeft.X, topLeft.Y, topLeft.X + R.Width(), topLeft.Y + R.Height()};
  const TPoint at = CalcDropDownPosition(screen, list, grid->UseRightToLeftAlignment() ? daRight : daLeft);
  list->SetBounds(at.X, at.Y, list->Width(), list->Height());
  list->SizeGrip()->SetVisible(true);
  list->SetVisible(true);
  FTitleListVisible = true;
  list->SetSizeGripResized(false);
}

void TDBGridExFilterRow::CloseTitleList(bool Execute) {
  TCustomDBGridEx* grid = FGrid;
  TColumnEx* column = FTitleListColumn;
  if (column && column->STFilter()->InFilterListBox()) return;
  if (!FTitleListVisible || !FTitleList) {
    FTitleListGroupLevel = nullptr;
    return;
  }
  TPopupListboxEx* list = FTitleList;
  // Taking the mouse ends a held press as a release, and the grid's entry
  // handler below runs too: either may free the grid, and this row and the
  // list with it.
  const TLifeMark alive = grid->LifeMark();
  if (TControl* capture = GetCaptureControl()) capture->Perform(WM_CANCELMODE, 0, 0);
  if (!*alive) return;
  const bool listFocused = list->Focused();
  list->SetVisible(false);
  if (column && list->SizeGripResized()) {
    column->STFilter()->SetDropDownListRows(list->RowCount());
    column->STFilter()->SetDropDownListWidth(list->Width());
  }
  FTitleListVisible = false;
  // The keyboard must not stay with a hidden window.
  if (listFocused && grid->CanFocus()) grid->SetFocus();
  if (!*alive) return;
  FTitleListButton = TRect{};
  grid->InvalidateTitle();
  grid->OutBoundaryData()->InvalidateOutBoundary(cbtTopEx);
  // The chosen item still needs to know which grouping level opened the
  // list (a sort item sorts that level), so the level is let go afterwards,
  // also when the item fails.
  ui::TScopeExit release([this, alive] {
    if (*alive) FTitleListGroupLevel = nullptr;
  });
  if (Execute) {
    if (column) column->STFilter()->SetEnterNotClearData(false);
    const int index = list->ItemIndex();
    if (TPopupListboxItemEx* item = list->ItemObjectAt(index)) item->Execute(list, index, TPoint{-1, -1}, {});
  }
}

void TDBGridExFilterRow::TitleListKeyDown(std::uint16_t& Key) {
  if (Key == VK_ESCAPE) {
    CloseTitleList(false);
    Key = 0;
  } else if (Key == VK_RETURN) {
    CloseTitleList(true);
    Key = 0;
  }
}

bool TDBGridExFilterRow::ToggleListCommand(TPopupListboxEx* List, TColumnEx* Column,
                                           const std::function<void()>& CloseList) {
  const int index = List->ItemIndex();
  auto* item = dynamic_cast<TDBGridFilterPopupListboxItemEx*>(List->ItemObjectAt(index));
  if (!item) return false;
  if (item->CloseOnExecute(List, index)) {
    CloseList();
    return true;
  }
  Column->STFilter()->SetEnterNotClearData(true);
  const TLifeMark listAlive = List->LifeMark();
  item->Execute(List, index, TPoint{-1, -1}, CurrentShiftState());
  if (*listAlive) List->InvalidateIndex(index);
  return true;
}

// --- mouse and messages --------------------------------------------------------------------

bool TDBGridExFilterRow::MouseDown(TMessage& Message) {
  TCustomDBGridEx* grid = FGrid;
  // The grid's own filter row: a descendant's row in its place (the lookup
  // grid's special row) takes its presses itself.
  if (grid->ComponentState().Contains(csDesigning) || RowCount() == 0) return false;
  const TPoint p{XPos(Message.LParam), YPos(Message.LParam)};
  const TGridCoord cell = grid->MouseCoord(p.X, p.Y);
  if (!grid->IsSTFilterRow(cell.Y) || cell.X < grid->IndicatorOffset()) return false;
  int dataCol = grid->GridColToDataCol(cell.X);
  if (grid->RowPanelActive()) {
    const TRect master = grid->RowPanelMasterCellRect(cell.Y);
    TColumnEx* column = grid->GetColumnInRowPanelAtPos(TPoint{p.X - master.Left, p.Y - master.Top}, true);
    dataCol = column && column->Visible() ? column->Index() : -1;
  }
  if (!ColumnHasCell(dataCol)) return false;
  // A selection would keep the editor from showing. Its handler may free
  // the grid, and this row with it.
  const ui::TLifeMark alive = grid->LifeMark();
  grid->ClearSelectionIfAsked();
  if (!*alive) return true;
  StartEditing(dataCol);
  grid->RememberMouseDown(p);
  if (Message.Msg == WM_LBUTTONDOWN && FEditor && FEditor->Visible()) {
    const TPoint at = FEditor->ScreenToClient(grid->ClientToScreen(p));
    FEditor->Perform(WM_LBUTTONDOWN, Message.WParam, MakeLParam(at.X, at.Y));
  }
  return true;
}

void TDBGridExFilterRow::CancelMode(TMessage& Message) {
  if (FEditor) FEditor->Perform(Message.Msg, Message.WParam, Message.LParam);
  if (!FTitleListVisible || !FTitleList) return;
  auto* sender = reinterpret_cast<TControl*>(Message.LParam);
  if (sender == FGrid || !sender) {
    const TPoint mouse = FGrid->ScreenToClient(Screen->CursorPos());
    if (!FTitleListButton.Contains(mouse)) CloseTitleList(false);
    return;
  }
  for (TControl* c = sender; c; c = c->Parent())
    if (c == FTitleList) return;
  CloseTitleList(false);
}

bool TDBGridExFilterRow::ForwardKeyToTitleList(TMessage& Message) {
  if (!FTitleListVisible || !FTitleList) return false;
  // A key the list took brings no character after it.
  Message.Result = FTitleList->Perform(Message.Msg, Message.WParam, Message.LParam);
  return true;
}

// --- keys of the filter editor ----------------------------------------------------------------

int TDBGridExFilterRow::NextColumn(int From, bool Forward) const {
  const int count = FGrid->Columns()->Count();
  if (count == 0) return -1;
  int c = From + (Forward ? 1 : -1);
  if (c >= count) c = 0;
  if (c < 0) c = count - 1;
  while (c >= 0 && c < count) {
    if (ColumnHasCell(c)) return c;
    c += Forward ? 1 : -1;
  }
  return -1;
}

void TDBGridExFilterRow::EditorNavigate(std::uint16_t& Key, TShiftState Shift) {
  TCustomDBGridEx* grid = FGrid;
  if (!FEditor || FEditor->ListVisible()) return;
  std::uint16_t key = Key;
  if (grid->UseRightToLeftAlignment()) {
    if (key == VK_LEFT)
      key = VK_RIGHT;
    else if (key == VK_RIGHT)
      key = VK_LEFT;
  }
  const bool ctrl = Shift.Contains(ssCtrl);
  const bool noShifts = !Shift.Contains(ssShift) && !ctrl && !Shift.Contains(ssAlt);
  const int selLength = FEditor->SelLength();
  const int textLength = static_cast<int>(FEditor->Text().size());
  // The caret may stand at either end of a selection: one extended
  // backwards (Shift+Home from the end) keeps it at the start.
  const int caret = FEditor->CaretPos();
  int target = -1;
  bool consumed = false;
  auto first = [&] {
    for (int c = 0; c < grid->Columns()->Count(); ++c)
      if (ColumnHasCell(c)) return c;
    return -1;
  };
  auto last = [&] {
    for (int c = grid->Columns()->Count() - 1; c >= 0; --c)
      if (ColumnHasCell(c)) return c;
    return -1;
  };
  switch (key) {
    case VK_RETURN:
      // Taken at the key itself, so the filter is applied once whatever
      // becomes of the character.
      if (Shift.Empty()) {
        Key = 0;
        Apply();
      }
      return;
    case VK_TAB:
      if (!grid->Options().Contains(dgTabs)) return;
      target = NextColumn(FCol, !Shift.Contains(ssShift));
      consumed = true;
      break;
    case VK_HOME:
      if (ctrl || (caret == 0 && selLength == 0)) {
        target = first();
        consumed = true;
      }
      break;
    case VK_END:
      if (ctrl || caret >= textLength) {
        target = last();
        consumed = true;
      }
      break;
    case VK_LEFT:
      if (ctrl) {
        target = first();
        consumed = true;
      } else if (caret == 0) {
        target = NextColumn(FCol, false);
        consumed = true;
      }
      break;
    case VK_RIGHT:
      if (ctrl) {
        target = last();
        consumed = true;
      } else if (caret >= textLength) {
        // A text shown whole selected, as every filter cell opens, has its
        // caret at the end: it goes on to the next cell.
        target = NextColumn(FCol, true);
        consumed = true;
      }
      break;
    case VK_UP:
      if (noShifts) Key = 0;
      return;
    case VK_DOWN:
      if ((noShifts || ctrl) && grid->DataLink()->Active()) {
        const int col = FCol;
        Key = 0;
        // The column's enter handler and the dataset's scroll handlers may
        // free the grid, and this row with it.
        const ui::TLifeMark alive = grid->LifeMark();
        ResetEditing();
        if (col >= 0) grid->SetSelectedIndex(col);
        if (!*alive) throw EPaintAbandoned(u"A column handler freed the grid");
        if (noShifts) grid->DataLink()->DataSet()->MoveBy(-grid->DataLink()->ActiveRecord());
        if (!*alive) throw EPaintAbandoned(u"A scroll handler freed the grid");
        if (grid->CanFocus() && grid->Showing()) grid->SetFocus();
      }
      return;
    case VK_F2:
      FEditor->SetSelStart(textLength);
      FEditor->SetSelLength(0);
      Key = 0;
      return;
    default:
      return;
  }
  if (!consumed) return;
  Key = 0;
  if (target >= 0 && target != FCol) StartEditing(target);
}

void TDBGridExFilterRow::EditorKeyDown(TControl* Control, std::uint16_t& Key, TShiftState Shift) {
  if (Control == FEditor && FEditor) EditorNavigate(Key, Shift);
}

void TDBGridExFilterRow::EditorKeyPress(TControl*, char16_t& Key) {
  if (Key == u'\t') Key = 0;
}

}  // namespace grid
