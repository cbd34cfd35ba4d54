// The filter row: which cells take part, editing a column's filter in the
// filter editor placed over its cell, the drop-down lists of commands and
// values (in the editor and inside the titles), moving between filter
// cells, and applying or clearing the filter.
#include <algorithm>

#include "platform/classes/scoped_change.h"
#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/filters/db_grid_ex_filter_row.h"
#include "grid/core/filters/filter_popup_items.h"
#include "grid/core/filters/inplace_filter_edit_ex.h"
#include "grid/core/filters/st_column_filter_ex.h"
#include "grid/core/filters/st_db_grid_ex_filter.h"
#include "grid/core/db_grid_ex_sum_list.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/db_grid_ex_center.h"
#include "grid/core/db_grid_ex_module.h"
#include "grid/core/grid_data_link_ex.h"
#include "grid/editor_support/tool_routines.h"
#include "platform/classes/messages.h"
#include "platform/ui/application.h"
#include "platform/ui/keys.h"

namespace grid {

using namespace ui;

TDBGridExFilterRow::TDBGridExFilterRow(TCustomDBGridEx* AGrid)
    : FSettings(std::make_unique<TSTDBGridExFilter>(AGrid)) {}

TDBGridExFilterRow::~TDBGridExFilterRow() = default;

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

void TCustomDBGridEx::SetSTFilter(const TSTDBGridExFilter* Value) { FFilterRow->Settings()->Assign(Value); }

int TCustomDBGridEx::STFilterRowCount() { return FFilterRow && FFilterRow->ShownUnderTitles() ? 1 : 0; }

TInplaceFilterEditEx* TCustomDBGridEx::CreateFilterEditor() { return new TInplaceFilterEditEx(this); }

bool TCustomDBGridEx::ColumnHasFilterCell(int DataCol) {
  if (DataCol < 0 || DataCol >= FColumns->Count()) return false;
  TColumnEx* column = FColumns->ColumnAt(DataCol);
  return column->Visible() && column->STFilter()->Visible() &&
         FFilterRow->Settings()->Location() == stflUnderTitleFilterEx;
}

String TCustomDBGridEx::ColumnFilterText(int DataCol) {
  if (DataCol < 0 || DataCol >= FColumns->Count()) return String();
  TColumnEx* column = FColumns->ColumnAt(DataCol);
  return column->FieldName().empty() ? String() : column->STFilter()->ExpressionStr();
}

void TCustomDBGridEx::SetFilterEditMode(bool On) {
  if (On)
    StartFilterEditing(SelectedIndex());
  else
    ResetSTFilterEditing();
}

void TCustomDBGridEx::StartFilterEditing(int DataCol) {
  if (!FFilterRow->ShownUnderTitles() || !ColumnHasFilterCell(DataCol)) return;
  if (FDataLink->Active() && FDataLink->DataSet()) FDataLink->DataSet()->CheckBrowseMode();
  if (!FFilterRow->Editor()) {
    FFilterRow->SetEditor(CreateFilterEditor());
    FFilterRow->Editor()->SetVisible(false);
    FFilterRow->Editor()->SetParent(this);
    FFilterRow->Editor()->SetGrid(this);
    IInplaceEditorEx* intf = FFilterRow->Editor();
    intf->SetInplaceEditHolder(this);
    intf->ApplyBorderStyle(bsNone);
    TFont font;
    font.Assign(Font());
    font.SetColor(clBlue);
    intf->ApplyFont(&font);
    intf->ApplyColor(MixColors(clWindow, FixedColor(), 8));
    intf->SetOnKeyPress([this](TObject* Sender, char16_t& Key) { FilterEditorKeyPress(Sender, Key); });
    intf->SetOnExit([](TObject*) {});
    FFilterRow->Editor()->SetFlat(Flat());
    FFilterRow->Editor()->PopupListbox()->SetUseItemObjects(true);
  }
  if (FFilterRow->Editor()->Visible() && FFilterRow->Col() != DataCol) HideFilterEditor();
  FFilterRow->SetCol(DataCol);
  FFilterRow->SetEditMode(true);
  SetEditorMode(false);
  {
    TGridUpdateLock update(this);
    TGridPaintLock paint(this);
    const int gridCol = DataColToGridCol(DataCol);
    if (FOptions.Contains(dgRowSelect)) {
      if (gridCol >= LeftCol() + VisibleColCount()) {
        // The largest left column that still shows the cell whole: step left
        // from the cell itself until it no longer fits.
        const int oldLeft = LeftCol();
        int left = gridCol;
        while (left - 1 > oldLeft) {
          SetLeftCol(left - 1);
          if (gridCol >= LeftCol() + VisibleColCount()) break;
          left = left - 1;
        }
        SetLeftCol(std::max(FixedCols(), left));
      } else if (gridCol < LeftCol()) {
        SetLeftCol(gridCol);
      }
    } else if (RowPanelActive()) {
      SetSelectedIndex(DataCol);
    } else if (gridCol < ColCount()) {
      SetCol(gridCol);
    }
  }
  if (STFilterRowCount() > 0) RepaintRow(TopDataOffset() - 1);
  PlaceFilterEditor(true);
}

void TCustomDBGridEx::PlaceFilterEditor(bool Show) {
  if (FFilterRow->Settings()->UpdateCount() >= 1) return;
  if (STFilterRowCount() == 0 || !ColumnHasFilterCell(FFilterRow->Col()) || !FFilterRow->EditMode()) {
    if (FFilterRow->EditMode()) SetFilterEditMode(false);
    return;
  }
  if (!FFilterRow->Editor()) return;
  TColumnEx* column = FColumns->ColumnAt(FFilterRow->Col());
  TRect r;
  if (RowPanelActive()) {
    const auto& p = column->RowPlacement();
    r = RowPanelCellClientRect(TopDataOffset() - 1, TRect{p.Left, p.Top, p.Left + p.Width, p.Top + p.Height});
  } else {
    r = CellBounds(DataColToGridCol(FFilterRow->Col()), TopDataOffset() - 1);
  }
  if (column->STFilter()->InFilterListBox()) {
    FFilterRow->Editor()->UpdateLoc(r);
    return;
  }
  // One pixel of the cell's leading side stays free (its right side, mirrored).
  if (UseRightToLeftAlignment())
    r.Right -= 1;
  else
    r.Left += 1;
  if (!FilterEditorActive()) {
    FFilterRow->Editor()->Hide();
    return;
  }
  // The editor is shown by placing it; an empty place hides it, so a
  // reloaded editor appears afresh.
  if (Show) FFilterRow->Editor()->Move(TRect{});
  if (Show) ShowFilterEditorValue(FFilterRow->Col());
  FFilterRow->Editor()->Move(r);
  if (Showing() && FFilterRow->Editor()->CanFocus() && !FFilterRow->Editor()->Focused())
    FFilterRow->Editor()->SetFocus();
  if (Show) FFilterRow->Editor()->SelectAll();
  FFilterRow->Editor()->Perform(EM_SCROLLCARET, 0, 0);
}

void TCustomDBGridEx::ShowFilterEditorValue(int DataCol) {
  if (!FFilterRow->Editor() || DataCol < 0 || DataCol >= FColumns->Count()) return;
  TColumnEx* column = FColumns->ColumnAt(DataCol);
  TSTColumnFilterEx* filter = column->STFilter();
  FFilterRow->Editor()->SetColumn(column);
  FFilterRow->Editor()->Items()->Clear();
  FFilterRow->Editor()->OnCloseUp = [this](TObject* Sender, bool Accept) {
    FilterEditorCloseUp(Sender, Accept);
  };
  FFilterRow->Editor()->OnClosingUp = [this](TObject* Sender, bool& Accept) {
    FilterEditorClosingUp(Sender, Accept);
  };
  FFilterRow->Editor()->OnDropDown = [this](TObject* Sender) { FilterEditorDropDown(Sender); };
  FFilterRow->Editor()->SetValue(rtl::Variant::Null());
  FFilterRow->Editor()->OnButtonClick = nullptr;
  FFilterRow->Editor()->EditButton()->SetVisible(true);
  FFilterRow->Editor()->DropDownBox()->SetAutoDrop(true);
  if (!filter->CurrentKeyField().empty())
    TInplaceFilterEditEx::AssignEditValueAndText(FFilterRow->Editor(), filter->KeyValues(),
                                                 filter->ExpressionStr());
  else
    FFilterRow->Editor()->SetText(filter->ExpressionStr());
  FFilterRow->Editor()->DropDownBox()->SetWidth(
      filter->DropDownListWidth() <= 0 ? 100 : filter->DropDownListWidth());
  FFilterRow->Editor()->DropDownBox()->SetRows(filter->DropDownListRows() <= 0 ? 17
                                                                               : filter->DropDownListRows());
}

void TCustomDBGridEx::ApplyFilterEditText(int DataCol) {
  if (!FFilterRow->Editor() || DataCol < 0 || DataCol >= FColumns->Count()) return;
  TColumnEx* column = FColumns->ColumnAt(DataCol);
  if (!column->FieldName().empty()) column->STFilter()->SetExpressionStr(FFilterRow->Editor()->Text());
}

void TCustomDBGridEx::CommitFilterEditText() {
  if (FFilterRow->Col() >= 0) ApplyFilterEditText(FFilterRow->Col());
}

void TCustomDBGridEx::HideFilterEditor() {
  if (!FFilterRow->Editor() || !FFilterRow->Editor()->Visible() || FFilterRow->HidingEditor()) return;
  // The text goes into the filter first: text that does not parse raises
  // and leaves the editor open with what the user typed. The new text
  // places the still visible editor again, which may end filter editing
  // and come back here: that inner call leaves the hiding to this one.
  if (FFilterRow->Col() >= 0 && !ComponentState().Contains(csDestroying)) {
    FFilterRow->SetHidingEditor(true);
    ui::TScopeExit shown([this] { FFilterRow->SetHidingEditor(false); });
    ApplyFilterEditText(FFilterRow->Col());
  }
  if (Visible() && CanFocus() && FFilterRow->Editor()->Focused()) SetFocus();
  FFilterRow->Editor()->CloseListWithEditor();
  FFilterRow->Editor()->Hide();
  // A hidden editor keeps no column: the column may go before it shows again.
  FFilterRow->Editor()->SetColumn(nullptr);
  if (FFilterRow->Col() >= 0 && STFilterRowCount() > 0)
    RepaintCell(DataColToGridCol(FFilterRow->Col()), TopDataOffset() - 1);
}

void TCustomDBGridEx::ResetSTFilterEditing() {
  if (FFilterRow->Settings()->UpdateCount() > 0) return;
  HideFilterEditor();
  if (FFilterRow->EditMode()) {
    FFilterRow->SetEditMode(false);
    if (STFilterRowCount() > 0) RepaintRow(TopDataOffset() - 1);
  }
  if (ComponentState().Contains(csDestroying)) return;
  if (FOptions.Contains(dgAlwaysShowEditor) && !FFilterRow->EditMode() && FDataLink->Active())
    SetEditorMode(true);
  else
    SetEditorMode(false);
}

void TCustomDBGridEx::ExecuteApplyFilter() {
  if (FFilterRow->Editor() && FFilterRow->Editor()->Visible()) CommitFilterEditText();
  const int left = LeftCol();
  auto after = [&] {
    if (left < ColCount()) SetLeftCol(left);
    PlaceFilterEditor(true);
    if (FSumList && FSumList->Active()) FSumList->RecalcAll();
    Invalidate();
  };
  ui::TScopeExit done(after);
  if (OnApplyFilter)
    OnApplyFilter(this);
  else
    DefaultApplyFilter();
}

void TCustomDBGridEx::ClearFilter() {
  ResetSTFilterEditing();
  for (int i = 0; i < FColumns->Count(); ++i) FColumns->ColumnAt(i)->STFilter()->Clear();
  Invalidate();
}

void TCustomDBGridEx::ColumnGoing(TColumnEx* Column) {
  // The editor's open list paints and closes through the editor's column.
  if (FFilterRow->Editor() && FFilterRow->Editor()->Column() == Column)
    FFilterRow->Editor()->SetColumn(nullptr);
  if (FFilterRow->TitleListColumn() == Column) {
    FFilterRow->ForgetTitleList();
  }
  if (FFilterRow->Editor() && FFilterRow->Editor()->Column() == Column)
    FFilterRow->Editor()->SetColumn(nullptr);
  if (FFilterRow->Col() >= 0 && FFilterRow->Col() == Column->Index()) {
    if (ComponentState().Contains(csDestroying)) {
      FFilterRow->SetCol(-1);
      FFilterRow->SetEditMode(false);
      return;
    }
    FFilterRow->SetCol(-1);
    if (TInplaceFilterEditEx* editor = FFilterRow->Editor()) {
      // Its open list would read the column going away.
      editor->SetColumn(nullptr);
      editor->CloseListWithEditor();
      editor->Hide();
    }
    ResetSTFilterEditing();
  }
}

// --- drop-down lists ---------------------------------------------------------------------

void TCustomDBGridEx::DefaultFillSTFilterListValues(TColumnEx* Column, TStrings* Items) {
  if (!FCenter) return;
  FCenter->DefaultFillSTFilterListCommandValues(this, Column, Items);
  FCenter->DefaultFillSTFilterListDataValues(this, Column, Items);
}

bool TCustomDBGridEx::FillSTFilterListValues(TSTColumnFilterEx* Filter, TStrings* Items, int& Width,
                                             TPopupListboxEx* ListControl) {
  TColumnEx* column = Filter->Column();
  // A handler may close the dataset, which rebuilds default columns: the
  // column and its filter are then gone and nothing more is filled.
  const int columnId = column->ID();
  auto columnKept = [&] { return FColumns->FindItemID(columnId) != nullptr; };
  bool processed = false;
  if (OnFillSTFilterListValues) OnFillSTFilterListValues(this, column, Items, processed);
  if (!columnKept()) return false;
  if (column->OnFillSTFilterListValues) column->OnFillSTFilterListValues(this, column, Items, processed);
  if (!columnKept()) return false;
  if (FCenter && FCenter->OnFillSTFilterListValues)
    FCenter->OnFillSTFilterListValues(this, column, Items, processed);
  if (!columnKept()) return false;
  if (!processed) DefaultFillSTFilterListValues(column, Items);
  if (!columnKept()) return false;

  TCanvas canvas;
  canvas.SetFont(ListControl ? ListControl->Font() : Font());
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

void TCustomDBGridEx::FilterEditorKeyPress(TObject*, char16_t& Key) {
  if (Key == u'\r') {
    Key = 0;
    ExecuteApplyFilter();
    return;
  }
  if (Key != u' ' || !FFilterRow->Editor() || !FFilterRow->Editor()->ListVisible() || FFilterRow->Col() < 0)
    return;
  if (CurrentShiftState() != TShiftState{ssCtrl}) return;
  // The editor's list closes accepting, which runs the item.
  if (ToggleListCommand(FFilterRow->Editor()->PopupListbox(), FColumns->ColumnAt(FFilterRow->Col()),
                        [this] { FFilterRow->Editor()->CloseUp(true); }))
    Key = 0;
}

void TCustomDBGridEx::FilterEditorDropDown(TObject*) {
  if (FFilterRow->Col() < 0 || FFilterRow->Col() >= FColumns->Count() || !FFilterRow->Editor()) return;
  TSTColumnFilterEx* filter = FColumns->ColumnAt(FFilterRow->Col())->STFilter();
  filter->SetEnterNotClearData(false);
  FFilterRow->Editor()->Items()->Clear();
  int width = FFilterRow->Editor()->DropDownBox()->Width();
  if (!FillSTFilterListValues(filter, FFilterRow->Editor()->Items(), width,
                              FFilterRow->Editor()->PopupListbox()))
    return;
  FFilterRow->Editor()->DropDownBox()->SetWidth(width);
  filter->MarkCheckedListValues(FFilterRow->Editor()->Items());
}

void TCustomDBGridEx::FilterEditorClosingUp(TObject*, bool& Accept) {
  if (FFilterRow->Col() < 0 || FFilterRow->Col() >= FColumns->Count() || !FFilterRow->Editor()) return;
  TColumnEx* column = FColumns->ColumnAt(FFilterRow->Col());
  TSTColumnFilterEx* filter = column->STFilter();
  // The list is left also when the chosen item raises, unless the item's action
  // took the column away.
  ui::TScopeExit left([this, column, filter] {
    for (int i = 0; i < FColumns->Count(); ++i)
      if (FColumns->ColumnAt(i) == column) filter->SetInFilterListBox(false);
  });
  filter->SetPopupListboxDownIndex(-1);
  TPopupListboxEx* list = FFilterRow->Editor()->PopupListbox();
  if (FFilterRow->Editor()->Visible()) {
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

void TCustomDBGridEx::FilterEditorCloseUp(TObject*, bool Accept) {
  if (Accept && FCenter && FCenter->FilterEditCloseUpApplyFilter()) ExecuteApplyFilter();
}

// --- the in-title list -------------------------------------------------------------------

void TCustomDBGridEx::ShowTitleFilterListbox(TColumnEx* Column) {
  if (FFilterRow->TitleListVisible()) CloseTitleFilterListbox(false);
  TRect r;
  if (RowPanelActive()) {
    const auto& p = Column->RowPlacement();
    const int lw = GridLineWidth();
    r = RowPanelCellClientRect(
        0, TRect{p.Left, p.Top, p.Left + p.Width + (FOptions.Contains(dgColLines) ? lw : 0),
                 p.Top + p.Height + (FOptions.Contains(dgRowLines) ? lw : 0)});
  } else {
    r = CellBounds(DataColToGridCol(Column->Index()), 0);
  }
  ShowTitleFilterListboxAt(Column, r);
  InvalidateTitle();
}

void TCustomDBGridEx::ShowTitleFilterListboxAt(TColumnEx* Column, TRect R) {
  if (!FFilterRow->TitleList()) {
    FFilterRow->SetTitleList(new TPopupListboxEx(this));
    FFilterRow->TitleList()->SetVisible(false);
    FFilterRow->TitleList()->SetCtl3D(true);
    FFilterRow->TitleList()->SetUseItemObjects(true);
    FFilterRow->TitleList()->OnMouseUp = [this](TObject*, TMouseButton Button, TShiftState, int X, int Y) {
      if (Button != mbLeft || !FFilterRow->TitleList()->IsMouseUpCloseListbox()) return;
      CloseTitleFilterListbox(FFilterRow->TitleList()->ClientRect().Contains(TPoint{X, Y}));
    };
    FFilterRow->TitleList()->OnKeyDown = [this](TObject*, std::uint16_t& Key, TShiftState) {
      FilterListboxKeyDown(Key);
    };
    FFilterRow->TitleList()->OnKeyPress = [this](TObject*, char16_t& Key) {
      if (Key != u' ' || !FFilterRow->TitleListColumn()) return;
      ToggleListCommand(FFilterRow->TitleList(), FFilterRow->TitleListColumn(),
                        [this] { CloseTitleFilterListbox(true); });
      Key = 0;
    };
  }
  TPopupListboxEx* list = FFilterRow->TitleList();
  TSTColumnFilterEx* filter = Column->STFilter();
  FFilterRow->SetTitleListColumn(Column);
  filter->SetEnterNotClearData(false);
  list->Items()->Clear();
  int width = filter->DropDownListWidth();
  if (!FillSTFilterListValues(filter, list->Items(), width, list)) {
    list->Items()->Clear();
    return;
  }
  list->SetColor(Color());
  list->SetFont(Font());
  list->SetItemHeight(std::max(1, list->GetTextHeight()));
  // The stored row count may come from a stream with any value: no list is
  // taller than the screen.
  const int screenRows = std::max(1, Screen->Height() / std::max(1, list->ItemHeight()));
  list->SetRowCount(std::min(filter->DropDownListRows(), screenRows));
  list->SetBounds(list->Left(), list->Top(), std::max(Column->Width(), width), list->Height());
  filter->MarkCheckedListValues(list->Items());
  const TPoint topLeft = ClientToScreen(TPoint{R.Left, R.Top});
  const TRect screen{topLeft.X, topLeft.Y, topLeft.X + R.Width(), topLeft.Y + R.Height()};
  const TPoint at = CalcDropDownPosition(screen, list, UseRightToLeftAlignment() ? daRight : daLeft);
  list->SetBounds(at.X, at.Y, list->Width(), list->Height());
  list->SizeGrip()->SetVisible(true);
  list->SetVisible(true);
  FFilterRow->SetTitleListVisible(true);
  list->SetSizeGripResized(false);
}

void TCustomDBGridEx::CloseTitleFilterListbox(bool Execute) {
  TColumnEx* column = FFilterRow->TitleListColumn();
  if (column && column->STFilter()->InFilterListBox()) return;
  if (!FFilterRow->TitleListVisible() || !FFilterRow->TitleList()) {
    FFilterRow->SetTitleListGroupLevel(nullptr);
    return;
  }
  TPopupListboxEx* list = FFilterRow->TitleList();
  if (TControl* capture = GetCaptureControl()) capture->Perform(WM_CANCELMODE, 0, 0);
  const bool listFocused = list->Focused();
  list->SetVisible(false);
  if (column && list->SizeGripResized()) {
    column->STFilter()->SetDropDownListRows(list->RowCount());
    column->STFilter()->SetDropDownListWidth(list->Width());
  }
  FFilterRow->SetTitleListVisible(false);
  // The keyboard must not stay with a hidden window.
  if (listFocused && CanFocus()) SetFocus();
  FTrackingStateRect = TRect{};
  InvalidateTitle();
  OutBoundaryData()->InvalidateOutBoundary(cbtTopEx);
  // The chosen item still needs to know which grouping level opened the
  // list (a sort item sorts that level), so the level is let go afterwards,
  // also when the item fails.
  ui::TScopeExit release([this] { FFilterRow->SetTitleListGroupLevel(nullptr); });
  if (Execute) {
    if (column) column->STFilter()->SetEnterNotClearData(false);
    const int index = list->ItemIndex();
    if (TPopupListboxItemEx* item = list->ItemObjectAt(index)) item->Execute(list, index, TPoint{-1, -1}, {});
  }
}

void TCustomDBGridEx::FilterListboxKeyDown(std::uint16_t& Key) {
  if (Key == VK_ESCAPE) {
    CloseTitleFilterListbox(false);
    Key = 0;
  } else if (Key == VK_RETURN) {
    CloseTitleFilterListbox(true);
    Key = 0;
  }
}

bool TCustomDBGridEx::ToggleListCommand(TPopupListboxEx* List, TColumnEx* Column,
                                        const std::function<void()>& CloseList) {
  const int index = List->ItemIndex();
  auto* item = dynamic_cast<TDBGridFilterPopupListboxItemEx*>(List->ItemObjectAt(index));
  if (!item) return false;
  if (item->CloseOnExecute(List, index)) {
    CloseList();
    return true;
  }
  Column->STFilter()->SetEnterNotClearData(true);
  item->Execute(List, index, TPoint{-1, -1}, CurrentShiftState());
  List->InvalidateIndex(index);
  return true;
}

// --- mouse and messages --------------------------------------------------------------------

bool TCustomDBGridEx::FilterRowMouseDown(TMessage& Message) {
  // The grid's own filter row: a descendant's row in its place (the lookup
  // grid's special row) takes its presses itself.
  if (ComponentState().Contains(csDesigning) || TCustomDBGridEx::STFilterRowCount() == 0) return false;
  const TPoint p{XPos(Message.LParam), YPos(Message.LParam)};
  const TGridCoord cell = MouseCoord(p.X, p.Y);
  if (!IsSTFilterRow(cell.Y) || cell.X < FIndicatorOffset) return false;
  int dataCol = GridColToDataCol(cell.X);
  if (RowPanelActive()) {
    const TRect master = RowPanelMasterCellRect(cell.Y);
    TColumnEx* column = GetColumnInRowPanelAtPos(TPoint{p.X - master.Left, p.Y - master.Top}, true);
    dataCol = column && column->Visible() ? column->Index() : -1;
  }
  if (!ColumnHasFilterCell(dataCol)) return false;
  // A selection would keep the editor from showing.
  ClearSelectionIfAsked();
  StartFilterEditing(dataCol);
  FDownMouseMessageTime = rtl::GetTickCount();
  if (FDownMouseMessageTime == 0) FDownMouseMessageTime = 1;
  FDownMousePos = p;
  if (Message.Msg == WM_LBUTTONDOWN && FFilterRow->Editor() && FFilterRow->Editor()->Visible()) {
    const TPoint at = FFilterRow->Editor()->ScreenToClient(ClientToScreen(p));
    FFilterRow->Editor()->Perform(WM_LBUTTONDOWN, Message.WParam, MakeLParam(at.X, at.Y));
  }
  return true;
}

void TCustomDBGridEx::FilterRowCancelMode(TMessage& Message) {
  if (FFilterRow->Editor()) FFilterRow->Editor()->Perform(Message.Msg, Message.WParam, Message.LParam);
  if (!FFilterRow->TitleListVisible() || !FFilterRow->TitleList()) return;
  auto* sender = reinterpret_cast<TControl*>(Message.LParam);
  if (sender == this || !sender) {
    const TPoint mouse = ScreenToClient(Screen->CursorPos());
    if (!FTrackingStateRect.Contains(mouse)) CloseTitleFilterListbox(false);
    return;
  }
  for (TControl* c = sender; c; c = c->Parent())
    if (c == FFilterRow->TitleList()) return;
  CloseTitleFilterListbox(false);
}

bool TCustomDBGridEx::ForwardKeyToTitleFilterListbox(TMessage& Message) {
  if (!FFilterRow->TitleListVisible() || !FFilterRow->TitleList()) return false;
  // A key the list took brings no character after it.
  Message.Result = FFilterRow->TitleList()->Perform(Message.Msg, Message.WParam, Message.LParam);
  return true;
}

// --- keys of the filter editor ----------------------------------------------------------------

int TCustomDBGridEx::NextFilterColumn(int From, bool Forward) {
  const int count = FColumns->Count();
  if (count == 0) return -1;
  int c = From + (Forward ? 1 : -1);
  if (c >= count) c = 0;
  if (c < 0) c = count - 1;
  while (c >= 0 && c < count) {
    if (ColumnHasFilterCell(c)) return c;
    c += Forward ? 1 : -1;
  }
  return -1;
}

void TCustomDBGridEx::FilterEditorNavigate(std::uint16_t& Key, TShiftState Shift) {
  if (!FFilterRow->Editor() || FFilterRow->Editor()->ListVisible()) return;
  std::uint16_t key = Key;
  if (UseRightToLeftAlignment()) {
    if (key == VK_LEFT)
      key = VK_RIGHT;
    else if (key == VK_RIGHT)
      key = VK_LEFT;
  }
  const bool ctrl = Shift.Contains(ssCtrl);
  const bool noShifts = !Shift.Contains(ssShift) && !ctrl && !Shift.Contains(ssAlt);
  const int selStart = FFilterRow->Editor()->SelStart();
  const int selLength = FFilterRow->Editor()->SelLength();
  const int textLength = static_cast<int>(FFilterRow->Editor()->Text().size());
  int target = -1;
  bool consumed = false;
  auto first = [&] {
    for (int c = 0; c < FColumns->Count(); ++c)
      if (ColumnHasFilterCell(c)) return c;
    return -1;
  };
  auto last = [&] {
    for (int c = FColumns->Count() - 1; c >= 0; --c)
      if (ColumnHasFilterCell(c)) return c;
    return -1;
  };
  switch (key) {
    case VK_RETURN:
      // Taken at the key itself, so the filter is applied once whatever
      // becomes of the character.
      if (Shift.Empty()) {
        Key = 0;
        ExecuteApplyFilter();
      }
      return;
    case VK_TAB:
      if (!FOptions.Contains(dgTabs)) return;
      target = NextFilterColumn(FFilterRow->Col(), !Shift.Contains(ssShift));
      consumed = true;
      break;
    case VK_HOME:
      if (ctrl || (selStart == 0 && selLength == 0)) {
        target = first();
        consumed = true;
      }
      break;
    case VK_END:
      if (ctrl || selStart + selLength >= textLength) {
        target = last();
        consumed = true;
      }
      break;
    case VK_LEFT:
      if (ctrl) {
        target = first();
        consumed = true;
      } else if (selStart == 0 && selLength == 0) {
        target = NextFilterColumn(FFilterRow->Col(), false);
        consumed = true;
      }
      break;
    case VK_RIGHT:
      if (ctrl) {
        target = last();
        consumed = true;
      } else if (selStart + selLength >= textLength) {
        // The caret stands at the selection's end: a text shown whole
        // selected, as every filter cell opens, goes on to the next cell.
        target = NextFilterColumn(FFilterRow->Col(), true);
        consumed = true;
      }
      break;
    case VK_UP:
      if (noShifts) Key = 0;
      return;
    case VK_DOWN:
      if ((noShifts || ctrl) && FDataLink->Active()) {
        const int col = FFilterRow->Col();
        Key = 0;
        ResetSTFilterEditing();
        if (col >= 0) SetSelectedIndex(col);
        if (noShifts) FDataLink->DataSet()->MoveBy(-FDataLink->ActiveRecord());
        if (CanFocus() && Showing()) SetFocus();
      }
      return;
    case VK_F2:
      FFilterRow->Editor()->SetSelStart(textLength);
      FFilterRow->Editor()->SetSelLength(0);
      Key = 0;
      return;
    default:
      return;
  }
  if (!consumed) return;
  Key = 0;
  if (target >= 0 && target != FFilterRow->Col()) StartFilterEditing(target);
}

void TCustomDBGridEx::InplaceEditKeyDown(TControl* Control, std::uint16_t& Key, TShiftState Shift) {
  if (Control == FFilterRow->Editor() && FFilterRow->Editor()) FilterEditorNavigate(Key, Shift);
}

// Tab belongs to the grid's own handling, not to the filter text.
void TCustomDBGridEx::InplaceEditKeyPress(TControl*, char16_t& Key) {
  if (Key == u'\t') Key = 0;
}

}  // namespace grid
