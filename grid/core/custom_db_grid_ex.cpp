#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/custom_db_grid_ex_private.h"

#include <algorithm>

#include "platform/classes/scoped_change.h"
#include "grid/core/columns/column_def_values_ex.h"
#include "grid/core/columns/column_drop_down_box_ex.h"
#include "grid/core/columns/column_title_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/selection/bookmark_list_ex.h"
#include "grid/core/selection/db_grid_ex_selection.h"
#include "grid/core/filters/inplace_filter_edit_ex.h"
#include "grid/core/filters/st_db_grid_ex_filter.h"
#include "grid/core/grouping/db_grid_ex_data_groups_ex.h"
#include "grid/core/indicator/db_grid_ex_indicator_title.h"
#include "grid/core/panels/grid_row_panel_ex.h"
#include "grid/core/panels/row_detail_panel_ex.h"
#include "grid/core/columns/db_grid_ex_sum_list.h"

#include "grid/core/db_grid_ex_center.h"
#include "grid/core/db_grid_ex_module.h"
#include "grid/core/scrolling/db_grid_ex_scroll_bar.h"
#include "grid/core/painting/db_grid_ex_style.h"
#include "grid/core/grid_core_internal.h"
#include "grid/core/grid_data_link_ex.h"
#include "grid/foundation/grid_messages.h"
#include "platform/classes/typinfo.h"
#include "platform/data/dataset.h"
#include "platform/ui/core/application.h"

namespace grid {

using namespace ui;

namespace {

const TDBGridOptions kDefaultOptions{dgEditing,  dgTitles, dgIndicator,     dgColumnResize, dgColLines,
                                     dgRowLines, dgTabs,   dgConfirmDelete, dgCancelOnExit};
const TDBGridExOptions kDefaultOptionsEx{dghFixed3D,      dghHighlightFocus, dghClearSelection, dghDialogFind,
                                         dghColumnResize, dghColumnMove,     dghExtendVertLines};
const TDBGridExOptions kResizeAndMove{dghColumnResize, dghColumnMove};
// Options whose change alters the layout or what the cells show.
const TDBGridOptions kLayoutOptions{dgEditing,  dgAlwaysShowEditor, dgTitles,    dgIndicator,
                                    dgColLines, dgRowLines,         dgRowSelect, dgAlwaysShowSelection};

// What the grid's options make of the base grid's.
TGridOptions BaseOptionsFor(TDBGridOptions Options, TDBGridExOptions OptionsEx, bool RowSizing) {
  TGridOptions g;
  if (Options.Contains(dgEditing)) g = g + goEditing;
  if (Options.Contains(dgAlwaysShowEditor)) g = g + goAlwaysShowEditor;
  if (Options.Contains(dgRowSelect)) g = g + goRowSelect - goEditing - goAlwaysShowEditor;
  if (Options.Contains(dgColLines)) g = g + goFixedVertLine + goVertLine;
  if (Options.Contains(dgRowLines)) g = g + goFixedHorzLine + goHorzLine;
  if (Options.Contains(dgTabs)) g = g + goTabs;
  if (OptionsEx.Contains(dghColumnResize)) g = g + goColSizing;
  if (OptionsEx.Contains(dghColumnMove)) g = g + goColMoving;
  if (OptionsEx.Contains(dghExtendVertLines)) g = g + goExtendVertLines;
  if (RowSizing) g = g + goRowSizing;
  return g;
}

}  // namespace

const TClassInfo& TCustomDBGridEx::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TCustomDBGridEx>("TCustomDBGridEx", &TCustomControl::StaticClassInfo())
          .Unit("DBGridEx")
          .Build();
  return info;
}

TCustomDBGridExPrivate::TCustomDBGridExPrivate(TCustomDBGridEx* Grid)
    : FGrouping(std::make_unique<TDBGridExGrouping>(Grid)) {}

TCustomDBGridEx::TCustomDBGridEx(TComponent* AOwner)
    : TCustomGridEx(AOwner), FPrivate(std::make_unique<TCustomDBGridExPrivate>(this)) {
  SetTakesComposition(true);
  if (TDBGridExStyle* style = GetDefaultGridStyle()) {
    FPrivate->FStyle = style;
    style->AddChangeNotification(this);
  }
  // Registered, so that a centre going away leaves the grid without one
  // instead of with a dangling reference.
  SetCenter(GetDefaultGridCenter());
  TCustomGridEx::SetDefaultDrawing(false);
  FOptions = kDefaultOptions;
  core_detail::AcquireDrawBitmap();
  DesignOptionsBoost = TGridOptions{goColSizing};
  VirtualView = true;
  SetScrollBars(ssHorizontal);
  FOptionsEx = kDefaultOptionsEx;
  TCustomGridEx::SetOptions(BaseOptionsFor(FOptions, FOptionsEx, FPrivate->FRowSizingAllowed));
  SetRowCount(2);
  SetColCount(2);
  FDataLink = std::make_unique<TGridDataLinkEx>(this);
  FPrivate->FColumnDefValues.reset(CreateColumnDefValues());
  FColumns.reset(CreateColumnCollection());
  FPrivate->FSumList = std::make_unique<TDBGridExSumList>(this);
  WireSumList();
  FPrivate->FBookmarks = std::make_unique<TBookmarkListEx>(this);
  FPrivate->FSelection = std::make_unique<TDBGridExSelection>(this);
  FPrivate->FColCellParamsEx = std::make_unique<TColCellParamsEx>();
  FPrivate->FFilterRow = std::make_unique<TDBGridExFilterRow>(this);
  SetColor(clWindow);
  SetParentColor(false);
  SetTabStop(true);
  FPrivate->FTitleFont = std::make_unique<TFont>();
  FPrivate->FTitleFont->OnChange = [this](TObject*) { TitleFontChanged(); };
  SetSaveCellExtents(false);
  LeaveEditorMode();
  FPrivate->FHorzScrollBar.reset(CreateScrollBar(sbHorizontal));
  FPrivate->FVertScrollBar.reset(CreateScrollBar(sbVertical));
  FPrivate->FHookParts.Made(typeid(*this));
  FPrivate->FAllowedOperations = {alopInsertEx, alopUpdateEx, alopDeleteEx, alopAppendEx};
  FPrivate->FFooterFont = std::make_unique<TFont>();
  FPrivate->FFooterFont->OnChange = [this](TObject*) { FooterFontChanged(); };
  FPrivate->FAllowedSelections = {gstRecordBookmarks, gstRectangle, gstColumns, gstAll};
  FPrivate->FHintFont = std::make_unique<TFont>();
  FPrivate->FDummiFont = std::make_unique<TFont>();
  FPrivate->FTitleImageChangeLink = std::make_unique<TChangeLink>();
  FPrivate->FTitleImageChangeLink->OnChange = [this](TObject*) { Invalidate(); };
  FPrivate->FGridRowPanel = std::make_unique<TGridRowPanelEx>(this);
  FPrivate->FIndicatorTitle = std::make_unique<TDBGridExIndicatorTitle>(this);
  FPrivate->FGrouping->CreateSettings();
  FPrivate->FRowDetailPanel = std::make_unique<TRowDetailPanelEx>(this);
  FPrivate->FRowDetailControl = new TRowDetailPanelControlEx(this);
  FPrivate->FRowDetailControl->SetName(u"RowDetailData");
  FPrivate->FRowDetailControl->SetVisible(false);
  FPrivate->FRowDetailControl->SetParent(this);
  FPrivate->FRowDetailControl->SetBounds(0, 0, 0, 0);
  FPrivate->FRecNoTextWidth = CalcIndicatorColWidth();
  FPrivate->FOldTopLeft = TopLeft();
  FPrivate->FStdDefaultRowHeight = CalcTextRowHeight();
  UpdateHorzDataSize();
  UpdateVertDataSize();
}

TCustomDBGridEx::TCustomDBGridEx(TComponent* AOwner, int) : TCustomDBGridEx(AOwner) {
  FPrivate->FNoDesigntControler = true;
}

TCustomDBGridEx::~TCustomDBGridEx() {
  FPrivate->FHookParts.Going();
  Destroying();
  SetDataSource(nullptr);
  if (FPrivate->FIntMemTable) FPrivate->FIntMemTable->StopRecordEventsTo(this);
  FPrivate->FIntMemTable = nullptr;
  FPrivate->FIndicatorTitle.reset();
  FPrivate->FGrouping->FreeSettings();
  // Footers free their sum items, so the columns go before the sum list.
  FColumns.reset();
  FPrivate->FSumList.reset();
  FPrivate->FColumnDefValues.reset();
  if (FPrivate->FStyle) FPrivate->FStyle->RemoveChangeNotification(this);
  FPrivate->FStyle = nullptr;
  SetCenter(nullptr);
  SetTitleImages(nullptr);
  FPrivate->FHorzScrollBar.reset();
  FPrivate->FVertScrollBar.reset();
  FDataLink.reset();
  KillGridTimer();
  FPrivate->FSelection.reset();
  FPrivate->FBookmarks.reset();
  core_detail::ReleaseDrawBitmap();
  FPrivate->FRowDetailPanel.reset();
  FPrivate->FGridRowPanel.reset();
}

// --- options ---------------------------------------------------------------------

void TCustomDBGridEx::ApplyOptions(TDBGridOptions NewOptions, TDBGridExOptions NewOptionsEx) {
  if (!ComponentState().Contains(csLoading)) {
    bool wasResize = FOptions.Contains(dgColumnResize), isResize = NewOptions.Contains(dgColumnResize);
    if (isResize && !wasResize) {
      NewOptionsEx = NewOptionsEx + kResizeAndMove;
    } else if (!isResize && wasResize) {
      NewOptionsEx = NewOptionsEx - kResizeAndMove;
    } else if (NewOptions != FOptions || NewOptionsEx != FOptionsEx) {
      NewOptions = (NewOptionsEx * kResizeAndMove) == kResizeAndMove ? NewOptions + dgColumnResize
                                                                     : NewOptions - dgColumnResize;
    } else if (isResize) {
      NewOptionsEx = NewOptionsEx + kResizeAndMove;
    }
  }
  TDBGridOptions oldOptions = FOptions;
  TDBGridExOptions oldOptionsEx = FOptionsEx;
  // While dgMultiSelect still holds, so the bookmarks go as well; selected
  // records left behind would stay painted with nothing able to change them.
  if (oldOptions.Contains(dgMultiSelect) && !NewOptions.Contains(dgMultiSelect)) {
    ClearSelection();
    Invalidate();
  }
  TCustomGridEx::SetOptions(BaseOptionsFor(NewOptions, NewOptionsEx, FPrivate->FRowSizingAllowed));
  FOptions = NewOptions;
  FOptionsEx = NewOptionsEx;
  if (oldOptionsEx.Contains(dghMultiSortMarking) && !NewOptionsEx.Contains(dghMultiSortMarking))
    KeepFirstSortMarker();
  if (oldOptionsEx.Contains(dghAutoFitRowHeight) != NewOptionsEx.Contains(dghAutoFitRowHeight))
    UpdateAllDataRowHeights();
  if ((oldOptions * kLayoutOptions) != (NewOptions * kLayoutOptions) || oldOptionsEx != NewOptionsEx) {
    LayoutChanged();
    if (EditorMode()) SyncInplaceEditor();
  }
}

void TCustomDBGridEx::SetOptions(TDBGridOptions Value) { ApplyOptions(Value, FOptionsEx); }

void TCustomDBGridEx::SetOptionsEx(TDBGridExOptions Value) { ApplyOptions(FOptions, Value); }

void TCustomDBGridEx::SetRowSizingAllowed(bool Value) {
  if (Value == FPrivate->FRowSizingAllowed) return;
  FPrivate->FRowSizingAllowed = Value;
  TCustomGridEx::SetOptions(BaseOptionsFor(FOptions, FOptionsEx, FPrivate->FRowSizingAllowed));
}

void TCustomDBGridEx::SetEditButtonsShowOptions(TEditButtonsShowOptionsEx Value) {
  if (Value == FPrivate->FEditButtonsShowOptions) return;
  FPrivate->FEditButtonsShowOptions = Value;
  Invalidate();
}

void TCustomDBGridEx::LayoutChanged() {
  if (ComponentState().Contains(csLoading) || IsDestroying()) return;
  RelayoutGrid();
}

// --- data ------------------------------------------------------------------------

db::TDataSource* TCustomDBGridEx::DataSource() const { return FDataLink ? FDataLink->DataSource() : nullptr; }

void TCustomDBGridEx::SetDataSource(db::TDataSource* Value) {
  if (!FDataLink || Value == FDataLink->DataSource()) return;
  // Dropping the selection and the link's change run handlers that may
  // free the grid.
  const TLifeMark alive = LifeMark();
  // Bookmarks of the old dataset would mark unrelated records of the new one.
  if (FPrivate->FSelection) FPrivate->FSelection->Clear();
  if (!*alive) return;
  FDataLink->SetDataSource(Value);
  if (!*alive) return;
  if (Value) Value->FreeNotification(this);
  DataLinkActiveChanged(FDataLink->Active());
  if (!*alive) return;
  if (FPrivate->FSumList) FPrivate->FSumList->SetDataSet(Value ? Value->DataSet() : nullptr);
  BroadcastDesignChange();
}

int TCustomDBGridEx::FieldCount() const { return FDataLink->FieldCount(); }

db::TField* TCustomDBGridEx::SelectedField() const {
  int index = SelectedIndex();
  return index >= 0 ? FDataLink->FieldForColumn(index) : nullptr;
}

void TCustomDBGridEx::SetSelectedField(db::TField* Value) {
  if (!Value) return;
  // Each column showing the field is selected in turn: the last one stays.
  // A hidden column is passed over: an editor opened there would store what
  // the user types in a field no column shows.
  for (int i = 0; i < FDataLink->FieldCount(); ++i)
    if (FDataLink->FieldForColumn(i) == Value && DataColToGridCol(i) < ColCount() && ColumnShown(i))
      SetSelectedIndex(i);
}

bool TCustomDBGridEx::ColumnShown(int Index) const {
  return !FColumns || Index < 0 || Index >= FColumns->Count() || FColumns->ColumnAt(Index)->Visible();
}

void TCustomDBGridEx::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomGridEx::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (FDataLink && AComponent == FDataLink->DataSource()) SetDataSource(nullptr);
  if (AComponent == FPrivate->FTitleImages) {
    // The titles drew its pictures and column fitting made room for them.
    FPrivate->FTitleImages = nullptr;
    LayoutChanged();
  }
  if (FColumns)
    for (int i = 0; i < FColumns->Count(); ++i) {
      TColumnEx* column = FColumns->ColumnAt(i);
      if (AComponent == column->ImageList()) column->SetImageList(nullptr);
      if (AComponent == column->PopupMenu()) column->SetPopupMenu(nullptr);
      if (TColumnDropDownBoxEx* box = column->DropDownBox(); box && AComponent == box->ListSource())
        box->SetListSource(nullptr);
    }
  if (FPrivate->FIndicatorTitle && AComponent == FPrivate->FIndicatorTitle->DropdownMenu())
    FPrivate->FIndicatorTitle->SetDropdownMenu(nullptr);
  if (FPrivate->FRowDetailPanel && AComponent == FPrivate->FRowDetailPanel->ActiveControl())
    FPrivate->FRowDetailPanel->SetActiveControl(nullptr);
  for (TDBGridExScrollBar* bar : {FPrivate->FHorzScrollBar.get(), FPrivate->FVertScrollBar.get()})
    if (bar && AComponent == bar->ExtScrollBar()) bar->ExtScrollBarFreed();
  HandleComponentRemoval(AComponent);
}

// --- look ------------------------------------------------------------------------

void TCustomDBGridEx::SetStyle(TDBGridExStyle* Value) {
  if (!Value) Value = GetDefaultGridStyle();
  if (Value == FPrivate->FStyle) return;
  if (FPrivate->FStyle) FPrivate->FStyle->RemoveChangeNotification(this);
  FPrivate->FStyle = Value;
  if (FPrivate->FStyle) FPrivate->FStyle->AddChangeNotification(this);
  // Another style is a change of style, as its own change notice would be.
  LayoutChanged();
}

void TCustomDBGridEx::SetCenter(TDBGridExCenter* Value) {
  if (Value == FPrivate->FCenter) return;
  if (FPrivate->FCenter) FPrivate->FCenter->RemoveChangeNotification(this);
  FPrivate->FCenter = Value;
  if (FPrivate->FCenter) FPrivate->FCenter->AddChangeNotification(this);
}

void TCustomDBGridEx::SetEvenRowColor(TColor Value) {
  // Until set, the rows showed the grid's Color, whatever the field held.
  const TColor shown = EvenRowColor();
  FPrivate->FEvenRowColorStored = true;
  FPrivate->FEvenRowColor = Value;
  if (Value != shown) Invalidate();
}

void TCustomDBGridEx::SetOddRowColor(TColor Value) {
  // Until set, the rows showed the grid's Color, whatever the field held.
  const TColor shown = OddRowColor();
  FPrivate->FOddRowColorStored = true;
  FPrivate->FOddRowColor = Value;
  if (Value != shown) Invalidate();
}

void TCustomDBGridEx::SetTitleImages(TImageList* Value) {
  if (Value == FPrivate->FTitleImages) return;
  if (FPrivate->FTitleImages) {
    FPrivate->FTitleImages->UnRegisterChanges(FPrivate->FTitleImageChangeLink.get());
    FPrivate->FTitleImages->RemoveFreeNotification(this);
  }
  FPrivate->FTitleImages = Value;
  if (FPrivate->FTitleImages) {
    FPrivate->FTitleImages->RegisterChanges(FPrivate->FTitleImageChangeLink.get());
    FPrivate->FTitleImages->FreeNotification(this);
  }
  LayoutChanged();
}

void TCustomDBGridEx::SetDrawMemoText(bool Value) {
  if (Value == FPrivate->FDrawMemoText) return;
  FPrivate->FDrawMemoText = Value;
  Invalidate();
}

void TCustomDBGridEx::SetDrawGraphicData(bool Value) {
  if (Value == FPrivate->FDrawGraphicData) return;
  FPrivate->FDrawGraphicData = Value;
  Invalidate();
}

void TCustomDBGridEx::SetHorzScrollBar(TDBGridExScrollBar* Value) { HorzScrollBar()->Assign(Value); }

void TCustomDBGridEx::SetVertScrollBar(TDBGridExScrollBar* Value) { VertScrollBar()->Assign(Value); }

// --- locks and layout ------------------------------------------------------------

// Column changes made under the lock reach the grid once, at its end, and
// not as width changes the layout itself makes.
void TCustomDBGridEx::LockLayout() {
  LockUpdate();
  if (++FPrivate->FLayoutLock == 1 && FColumns) FColumns->BeginUpdate();
}

void TCustomDBGridEx::UnlockLayout() {
  if (FPrivate->FLayoutLock == 0) return;
  // The lock ends also when the layout raises; a grid its handlers freed
  // meanwhile has nothing left to unlock.
  const TLifeMark alive = LifeMark();
  ui::TScopeExit unlock([this, &alive] {
    if (!*alive) return;
    --FPrivate->FLayoutLock;
    UnlockUpdate();
  });
  if (FPrivate->FLayoutLock == 1) {
    ui::TScopeExit columns([this, &alive] {
      if (*alive && FColumns) FColumns->EndUpdate();
    });
    InternalLayout();
  }
}

void TCustomDBGridEx::CancelLayout() {
  if (FPrivate->FLayoutLock == 0) return;
  if (FPrivate->FLayoutLock == 1 && FColumns) FColumns->EndUpdate();
  --FPrivate->FLayoutLock;
  UnlockUpdate();
}

void TCustomDBGridEx::DeferLayout() {
  if (!IsMessageQueued(this, WM_GRIDDEFERREDLAYOUT, WM_GRIDDEFERREDLAYOUT))
    PostMessage(this, WM_GRIDDEFERREDLAYOUT);
  CancelLayout();
}

bool TCustomDBGridEx::TryLockLayout() {
  if (FPrivate->FUpdateLock != 0 || FPrivate->FLayoutLock != 0) return false;
  LockLayout();
  return true;
}

void TCustomDBGridEx::RelayoutGrid() {
  // Painting changes nothing but pixels: a layout asked for meanwhile (a
  // cell handler closing the dataset) would free the columns being drawn.
  // It runs once the paint is over.
  if (FPrivate->FPaintDepth > 0) {
    if (HandleAllocated() && !IsMessageQueued(this, WM_GRIDDEFERREDLAYOUT, WM_GRIDDEFERREDLAYOUT))
      PostMessage(this, WM_GRIDDEFERREDLAYOUT);
    return;
  }
  if (TryLockLayout()) UnlockLayout();
}

// --- columns, their defaults and the sum list --------------------------------------

void TCustomDBGridEx::SetColumns(TDBGridColumnsEx* Value) { FColumns->Assign(Value); }

void TCustomDBGridEx::SetColumnDefValues(TColumnDefValuesEx* Value) {
  FPrivate->FColumnDefValues->Assign(Value);
}

void TCustomDBGridEx::SetSumList(TDBGridExSumList* Value) {
  FPrivate->FSumList->Assign(Value);
  // The settings are the other list's; the footer and the recount events
  // stay this grid's.
  WireSumList();
}

void TCustomDBGridEx::WireSumList() {
  FPrivate->FSumList->SumListChanged = [this](TObject*) { SumListChanged(); };
  FPrivate->FSumList->OnRecalcAll = [this](TObject*) { SumListRecalcAll(); };
  FPrivate->FSumList->OnAfterRecalcAll = [this](TObject*) { SumListAfterRecalcAll(); };
}

void TCustomDBGridEx::SetSelectedIndex(int Value) {
  if (RowPanelActive()) {
    if (Value >= 0 && Value < FColumns->Count()) SetInRowPanelCol(Value);
    return;
  }
  int col = DataColToGridCol(Value);
  if (Value >= 0 && col < ColCount()) SetCol(col);
}

TColumnDefValuesEx* TCustomDBGridEx::CreateColumnDefValues() { return new TDBGridExColumnDefValuesEx(this); }

TDBGridColumnsEx* TCustomDBGridEx::CreateColumnCollection() {
  return new TDBGridColumnsEx(this, [](TCollection* C) { return new TDBGridColumnEx(C); });
}

void TCustomDBGridEx::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_TIMER && Message.WParam == kInplaceSearchTimerId) {
    StopInplaceSearch();
    return;
  }
  if (Message.Msg == WM_GRIDFOLLOWCURSOR) {
    if (FDataLink->Active()) FDataLink->FollowDataSet();
    return;
  }
  if (Message.Msg == WM_GRIDDEFERREDLAYOUT) {
    if (TryLockLayout()) {
      UnlockLayout();
    } else if (!IsMessageQueued(this, WM_GRIDDEFERREDLAYOUT, WM_GRIDDEFERREDLAYOUT)) {
      PostMessage(this, WM_GRIDDEFERREDLAYOUT);
    }
    return;
  }
  if (DispatchBehaviourMessage(Message)) return;
  if (Message.Msg == WM_VSCROLL) {
    HandleWmVScroll(Message);
    return;
  }
  if (Message.Msg == WM_HSCROLL) {
    HandleWmHScroll(Message);
    return;
  }
  if ((Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_RBUTTONDOWN) &&
      FPrivate->FFilterRow->MouseDown(Message))
    return;
  if ((Message.Msg == WM_KEYDOWN || Message.Msg == WM_CHAR || Message.Msg == WM_SYSKEYDOWN) &&
      FPrivate->FFilterRow->ForwardKeyToTitleList(Message))
    return;
  if (Message.Msg == WM_CHAR) {
    HandleWmChar(Message);
    return;
  }
  if (Message.Msg == WM_TIMER) {
    HandleWmTimer(Message);
    return;
  }
  if (Message.Msg == WM_CANCELMODE || Message.Msg == CM_CANCELMODE) {
    // Before the base grid ends the held press as a release, which would
    // drop what is being dragged.
    if (FPrivate->FDBGridExState == dgsGroupPanelTitleMoving) EndGroupPanelMoving(false);
    EndMouseTracking();
  }
  if (Message.Msg == CM_CANCELMODE) {
    // Cancel mode closes the cell editor's list, whose handlers may free the grid.
    const TLifeMark alive = LifeMark();
    TCustomGridEx::Dispatch(Message);
    if (*alive) FPrivate->FFilterRow->CancelMode(Message);
    return;
  }
  TCustomGridEx::Dispatch(Message);
}

void TCustomDBGridEx::InvalidateIndicatorCell() {
  if (HasIndicatorColumn() && Row() < RowCount()) RepaintCell(0, Row());
}

// --- holder of the filter row's editor -------------------------------------------

bool TCustomDBGridEx::InplaceEditCanModify(TControl*) { return true; }

bool TCustomDBGridEx::GetMouseDownInfo(TPoint& Pos, std::uint32_t& Time) {
  Pos = ClientToScreen(FPrivate->FDownMousePos);
  Time = FPrivate->FDownMouseMessageTime;
  FPrivate->FDownMouseMessageTime = 0;
  // The editor only pairs a press it is told of with its own.
  return Time != 0;
}

void TCustomDBGridEx::RememberMouseDown(TPoint P) {
  FPrivate->FDownMouseMessageTime = rtl::GetTickCount();
  if (FPrivate->FDownMouseMessageTime == 0) FPrivate->FDownMouseMessageTime = 1;
  FPrivate->FDownMousePos = P;
}

void TCustomDBGridEx::InplaceEditWndProc(TControl* Control, TMessage& Message) {
  // An editor of the grid's own (the filter's) is the grid for the user:
  // the grid enters as the focus comes into it from outside and exits as
  // the focus goes out of it, not as it moves between the two.
  if (!IsOwnEditor(Control)) return;
  auto* other = reinterpret_cast<TWinControl*>(Message.WParam);
  if (Message.Msg == WM_SETFOCUS && other != this && !IsOwnEditor(other))
    EnterFromEditor();
  else if (Message.Msg == WM_KILLFOCUS && other != this && !IsOwnEditor(other))
    ExitFromEditor();
}

bool TCustomDBGridEx::IsOwnEditor(const TControl* Other) const {
  return TCustomGridEx::IsOwnEditor(Other) ||
         (Other && FPrivate && FPrivate->FFilterRow &&
          Other == static_cast<const TControl*>(FPrivate->FFilterRow->Editor()));
}

void TCustomDBGridEx::InplaceEditKeyUp(TControl*, std::uint16_t&, TShiftState) {}

// --- memory tables -------------------------------------------------------------------

void TCustomDBGridEx::ReacquireMemTableInterface() {
  // A closed or departing dataset is let go: its events would describe rows
  // the grid no longer shows.
  IMemTableEx* next = nullptr;
  db::TDataSet* ds = FDataLink ? FDataLink->DataSet() : nullptr;
  if (FPrivate->FTryUseMemTableInt && FDataLink->Active() && ds && !ds->IsDestroying())
    next = dynamic_cast<IMemTableEx*>(ds);
  if (next == FPrivate->FIntMemTable) return;
  if (FPrivate->FIntMemTable) FPrivate->FIntMemTable->StopRecordEventsTo(this);
  FPrivate->FIntMemTable = next;
  if (FPrivate->FIntMemTable) FPrivate->FIntMemTable->SendRecordEventsTo(this);
}

void TCustomDBGridEx::HandleMemTableRecordEvent(int RecNum, TMemTableRecordEventKindEx Kind, int OldRecNum) {
  const TLifeMark alive = LifeMark();
  try {
    FollowMemTableRecordEvent(RecNum, Kind, OldRecNum);
  } catch (const EPaintAbandoned&) {
    // The table's own change stands: the grid that was to show it is gone,
    // or a handler took away the cell it was following the change with.
    if (*alive && FPrivate->FPaintDepth > 0) throw;
  }
}

void TCustomDBGridEx::FollowMemTableRecordEvent(int RecNum, TMemTableRecordEventKindEx Kind, int OldRecNum) {
  if (!FPrivate->FIntMemTable || FPrivate->FIntMemTable->RecordViewsAreTree()) return;
  if (FPrivate->FGrouping->HandleGroupingRecordEvent(RecNum, Kind, OldRecNum)) return;
  const int top = TopDataOffset();
  const int row = RecNum + top;
  // Events about rows the grid does not have are dropped rather than let
  // them move or remove a fixed row.
  auto isDataRow = [&](int Row) { return Row >= top && Row < RowCount(); };
  // Counting, shifting and measuring rows move the current cell and place
  // the editor: their handlers may free the grid.
  const TLifeMark alive = LifeMark();
  switch (Kind) {
    case mtrInsertedEx:
      if (FPrivate->FIntMemTable->RecordViewCount() > 1) SetRowCount(RowCount() + 1);
      if (!*alive) return;
      if (isDataRow(row)) {
        ShiftRow(RowCount() - 1, row);
        if (!*alive) return;
        UpdateDataRowHeight(RecNum);
        if (!*alive || !FPrivate->FIntMemTable) return;
      }
      // The shift carried the current row down with the record the new one
      // went before; when the dataset stands on the new record, so does the
      // row (the marker and the editor with it).
      if (FPrivate->FIntMemTable->CurrentRecordView() == RecNum) SyncMemTableCurrentRow(0);
      break;
    case mtrChangedEx:
      UpdateDataRowHeight(RecNum);
      break;
    case mtrDeletedEx:
      if (FPrivate->FIntMemTable->RecordViewCount() > 0 && isDataRow(row) && RowCount() > top + 1)
        RemoveRow(row);
      break;
    case mtrMovedEx:
      if (isDataRow(row) && isDataRow(OldRecNum + top)) ShiftRow(OldRecNum + top, row);
      break;
    case mtrAllChangedEx: {
      const int views = FPrivate->FIntMemTable->RecordViewCount();
      SetRowCount((views > 0 ? views : 1) + top);
      UpdateAllDataRowHeights();
      break;
    }
  }
}

// --- own virtual operations --------------------------------------------------------

// False as well when the enter handler freed the grid.
bool TCustomDBGridEx::TakeFocus() {
  const TLifeMark alive = LifeMark();
  if (FPrivate->FAcquireFocus && !Designing() && CanFocus() && !HoldsFocus()) SetFocus();
  return *alive && HoldsFocus();
}

bool TCustomDBGridEx::CanMoveDataRows(int&, int&, TPoint) { return true; }

bool TCustomDBGridEx::HighlightsFocusedRow() {
  return !Designing() && FOptions.Contains(dgRowSelect) && FPrivate->FDefaultDrawing && HoldsFocus();
}

bool TCustomDBGridEx::AlwaysShowsEditor() {
  return FOptions.Contains(dgAlwaysShowEditor) && !FPrivate->FFilterRow->EditMode();
}

// A selection made meanwhile takes the keys and the look from the filter editor.
bool TCustomDBGridEx::FilterEditorActive() {
  return FPrivate->FFilterRow->EditMode() && FPrivate->FSelection->SelectionType() == gstNon;
}

bool TCustomDBGridEx::HasIndicatorColumn() {
  return FOptions.Contains(dgIndicator) || FOptionsEx.Contains(dghShowRecNo);
}

int TCustomDBGridEx::TitleRowCount() { return FOptions.Contains(dgTitles) ? 1 : 0; }

bool TCustomDBGridEx::GridOrEditorFocused() { return HoldsFocus(); }

TDBGridExScrollBar* TCustomDBGridEx::CreateScrollBar(TScrollBarKind Kind) {
  if (Kind == sbVertical) return new TVertDBGridExScrollBar(this);
  return new THorzDBGridExScrollBar(this);
}

bool TCustomDBGridEx::MoveDataRows(TBMListEx* BookmarkList, int ToRecNo, int TreeLevel, bool CheckOnly) {
  if (OnMoveRecords) {
    // A grid its handler freed moves nothing more, whatever the answer.
    const TDBGridExMoveRecordsEvent call = OnMoveRecords;
    const TLifeMark alive = LifeMark();
    const bool moved = call(this, BookmarkList, ToRecNo, TreeLevel, CheckOnly);
    return moved && *alive;
  }
  return DefaultMoveDataRows(BookmarkList, ToRecNo, TreeLevel, CheckOnly);
}

void TCustomDBGridEx::CellClick(TColumnEx* Column) { Fire(this, OnCellClick, Column); }

TCustomDBGridEx::TPaintTimeMark TCustomDBGridEx::MarkPaintTime() const {
  return {LifeMark(), FPrivate->FTakenAway, FPrivate->FPaintDepth > 0};
}

void TCustomDBGridEx::EndPaintTimeEvent(const TCustomDBGridEx* Grid, const TPaintTimeMark& Mark) {
  // A freed grid has nothing to go on with, whether it was painting or
  // measuring a row, fitting a column, checking a title button under a
  // press or loading its editor: what asked ends here. The message loop
  // takes the abort quietly, and a dataset telling the grid of a change
  // hears nothing of it (TGridDataLinkEx, HandleMemTableRecordEvent).
  if (!*Mark.Alive) throw EPaintAbandoned(u"The grid's handler freed the grid");
  if (!Mark.Painting || TCustomDBGridExPrivate::Of(Grid)->FTakenAway == Mark.TakenAway) return;
  throw EPaintAbandoned(u"The paint's handler took away what it drew");
}

String TCustomDBGridEx::FieldText(const db::TField* Field, bool Display) const {
  if (!Field->OnGetText) return Display ? Field->DisplayText() : Field->Text();
  const TPaintTimeMark mark = MarkPaintTime();
  String text = Display ? Field->DisplayText() : Field->Text();
  EndPaintTimeEvent(this, mark);
  // Outside a paint as well: the column or the editor that asked may be
  // among what the handler took away.
  if (FPrivate->FTakenAway != mark.TakenAway)
    throw EPaintAbandoned(u"The field's text handler took away the cell");
  return text;
}

bool TCustomDBGridEx::CheckTitleButton(int ACol, TColumnEx* Column) {
  if (ACol < 0 || ACol >= FColumns->Count()) return false;
  bool enabled = true;
  RaisePaintTimeEvent(OnCheckButton, this, ACol, Column, enabled);
  return enabled;
}

void TCustomDBGridEx::ColEnter() {
  // Each column may ask for its own input method (Chinese text beside plain numbers).
  ApplyColumnIme();
  Fire(this, OnColEnter, this);
}

void TCustomDBGridEx::ColExit() { Fire(this, OnColExit, this); }

void TCustomDBGridEx::TitleBtnClick(int ACol, TColumnEx* Column) {
  Fire(this, OnTitleBtnClick, this, ACol, Column);
}

void TCustomDBGridEx::DrawColumnCell(const TRect& Rect, int DataCol, TColumnEx* Column,
                                     TGridDrawState State) {
  RaisePaintTimeEvent(OnDrawColumnCell, this, Rect, DataCol, Column, State);
}

void TCustomDBGridEx::DrawDataCellEvent(const TRect& Rect, db::TField* Field, TGridDrawState State) {
  RaisePaintTimeEvent(OnDrawDataCell, this, Rect, Field, State);
}

void TCustomDBGridEx::EditButtonClick() { Fire(this, OnEditButtonClick, this); }

void TCustomDBGridEx::GetCellParams(TColumnEx* Column, TFont* AFont, TColor& Background,
                                    TGridDrawState State) {
  RaisePaintTimeEvent(OnGetCellParams, this, Column, AFont, Background, State);
}

void TCustomDBGridEx::CollectDataSetFields(std::vector<db::TField*>& List) {
  List.clear();
  if (db::TDataSet* ds = FDataLink->DataSet())
    for (int i = 0; i < ds->FieldCount(); ++i) List.push_back(ds->Fields(i));
}

void TCustomDBGridEx::GetFooterParams(int DataCol, int Row, TColumnEx* Column, TFont* AFont,
                                      TColor& Background, TAlignment& Alignment, TGridDrawState State,
                                      String& Text) {
  RaisePaintTimeEvent(OnGetFooterParams, this, DataCol, Row, Column, AFont, Background, Alignment, State,
                      Text);
}

void TCustomDBGridEx::TitleClick(TColumnEx* Column) { Fire(this, OnTitleClick, Column); }

void TCustomDBGridEx::UpdateDataRowHeight(int DataRow) {
  const int row = DataRow + TopDataOffset();
  const int extra = row == Row() ? RowDetailPanelExtraHeight() : 0;
  if (DataRow < 0 || row >= RowCount()) return;
  SetRowHeights(row, DataRowHeight(DataRow) + extra);
}

bool TCustomDBGridEx::DefaultMoveDataRows(TBMListEx* BookmarkList, int ToRecNo, int TreeLevel,
                                          bool CheckOnly) {
  if (FPrivate->FIntMemTable)
    return FPrivate->FIntMemTable->MoveRecords(BookmarkList, ToRecNo, TreeLevel, CheckOnly);
  db::TDataSet* ds = FDataLink->DataSet();
  if (!ds) return false;
  if (CheckOnly)
    return FPrivate->FCenter && FPrivate->FCenter->MoveDataRows(this, BookmarkList, ToRecNo, CheckOnly);
  // The current record keeps its place in the window of buffers.
  const int d = FDataLink->ActiveRecord() - (FDataLink->RecordCount() - 1) / 2;
  int middle = 0;
  {
    const int old = FDataLink->ActiveRecord();
    FDataLink->SetActiveRecord(old - d);
    ui::TScopeExit back([this, old] { FDataLink->SetActiveRecord(old); });
    middle = ds->RecNo();
  }
  const bool moved =
      FPrivate->FCenter && FPrivate->FCenter->MoveDataRows(this, BookmarkList, ToRecNo, CheckOnly);
  if (middle > 0 && ds->IsSequenced()) {
    ds->SetRecNo(middle);
    if (d != 0) FDataLink->MoveDataSetBy(d);
  }
  return moved;
}

void TCustomDBGridEx::DefineProperties(TFiler* Filer) {
  TCustomGridEx::DefineProperties(Filer);
  Filer->DefineProperty(
      "DesignInfoCollection", [](TReader& Reader) { Reader.SkipValue(); }, nullptr, false);
}

bool TCustomDBGridEx::IsFindDialogShowAsModal() { return true; }

bool TCustomDBGridEx::IsUseMultiTitle() { return FPrivate->FUseMultiTitle && !RowPanelActive(); }

void TCustomDBGridEx::DefaultApplyFilter() {
  if (!FPrivate->FCenter) return;
  const TLifeMark alive = LifeMark();
  {
    TGridPaintLock paint(this);
    FPrivate->FCenter->ApplyFilter(this);
  }
  if (*alive) Invalidate();
}

void TCustomDBGridEx::IndicatorTitlePressed(TGridCoord Cell, TMouseButton Button, TShiftState Shift, int X,
                                            int Y) {
  if (FPrivate->FCenter)
    FPrivate->FCenter->IndicatorTitleMouseDown(this, Cell, Button, Shift, X, Y);
  else
    IndicatorTitleMouseDown(Cell, Button, Shift, X, Y);
}

void TCustomDBGridEx::DefaultCellMouseClick(TGridCoord Cell, TMouseButton Button, TShiftState Shift, int X,
                                            int Y) {
  if (FPrivate->FCenter) FPrivate->FCenter->CellMouseClick(this, Cell, Button, Shift, X, Y);
}

// --- published form ------------------------------------------------------------------

const TClassInfo& TDBGridEx::StaticClassInfo() {
  using G = TCustomDBGridEx;
  using B = TCustomGridEx;
  static const TClassInfo info =
      TClassBuilder<TDBGridEx>("TDBGridEx", &TCustomDBGridEx::StaticClassInfo())
          .Set("AllowedOperations", "TDBGridExAllowedOperations",
               {"alopInsertEx", "alopUpdateEx", "alopDeleteEx", "alopAppendEx"},
               &TDBGridEx::AllowedOperationsBits, &TDBGridEx::SetAllowedOperationsBits)
          .Set("AllowedSelections", "TDBGridExAllowedSelections",
               {"gstRecordBookmarks", "gstRectangle", "gstColumns", "gstAll", "gstNon"},
               &TDBGridEx::AllowedSelectionsBits, &TDBGridEx::SetAllowedSelectionsBits)
          .Boolean("AutoFitColWidths", &G::AutoFitColWidths, &G::SetAutoFitColWidths, 0)
          .Enum("BorderStyle", "TBorderStyle", {"bsNone", "bsSingle"}, &B::BorderStyle, &B::SetBorderStyle,
                bsSingle)
          .Object("ColumnDefValues", "TDBGridExColumnDefValuesEx", &G::ColumnDefValues,
                  &G::SetColumnDefValues)
          .Object("Columns", "TDBGridColumnsEx", &G::Columns, &G::SetColumns)
          .StoredWhen(&TDBGridEx::ColumnsStored)
          .Integer("ContraColCount", &G::WantedContraColCount, &G::SetContraColCount, 0)
          .Object("DataGrouping", "TDBGridExDataGroupsEx", &G::DataGrouping, &G::SetDataGrouping)
          .Object("DataSource", "TDataSource", &G::DataSource, &G::SetDataSource)
          .Boolean("DefaultDrawing", &G::DefaultDrawing, &G::SetDefaultDrawing, 1)
          .Boolean("DrawGraphicData", &G::DrawGraphicData, &G::SetDrawGraphicData, 0)
          .Boolean("DrawMemoText", &G::DrawMemoText, &G::SetDrawMemoText, 0)
          .Set("EditActions", "TDBGridExEditActions",
               {"geaCutEx", "geaCopyEx", "geaPasteEx", "geaDeleteEx", "geaSelectAllEx"},
               &TDBGridEx::EditActionsBits, &TDBGridEx::SetEditActionsBits)
          .Set("EditButtonsShowOptions", "TEditButtonsShowOptionsEx",
               {"sebShowOnlyForCurCellEx", "sebShowOnlyForCurRowEx", "sebShowOnlyWhenGridActiveEx",
                "sebShowOnlyWhenDataEditingEx"},
               &TDBGridEx::EditButtonsShowOptionsBits, &TDBGridEx::SetEditButtonsShowOptionsBits)
          .Integer("EvenRowColor", &G::EvenRowColor, &G::SetEvenRowColor)
          .StoredWhen(&G::EvenRowColorStored)
          .Integer("FixedColor", &B::FixedColor, &B::SetFixedColor, clBtnFace)
          .Boolean("Flat", &B::Flat, &B::SetFlat)
          .Integer("FooterColor", &G::FooterColor, &G::SetFooterColor, clWindow)
          .Object("FooterFont", "TFont", &G::FooterFont, &G::SetFooterFont)
          .Integer("FooterRowCount", &G::FooterRowCount, &G::SetFooterRowCount, 0)
          .Integer("FrozenCols", &G::FrozenCols, &G::SetFrozenCols, 0)
          .Object("HorzScrollBar", "THorzDBGridExScrollBar", &G::HorzScrollBar, &G::SetHorzScrollBar)
          .Object("IndicatorTitle", "TDBGridExIndicatorTitle", &G::IndicatorTitle, &G::SetIndicatorTitle)
          .Integer("MinAutoFitWidth", &G::MinAutoFitWidth, &G::SetMinAutoFitWidth, 0)
          .Integer("OddRowColor", &G::OddRowColor, &G::SetOddRowColor)
          .StoredWhen(&G::OddRowColorStored)
          .Set("Options", "TDBGridOptions",
               {"dgEditing", "dgAlwaysShowEditor", "dgTitles", "dgIndicator", "dgColumnResize", "dgColLines",
                "dgRowLines", "dgTabs", "dgRowSelect", "dgAlwaysShowSelection", "dgConfirmDelete",
                "dgCancelOnExit", "dgMultiSelect"},
               &TDBGridEx::OptionsBits, &TDBGridEx::SetOptionsBits)
          .Set("OptionsEx", "TDBGridExOptions",
               {"dghFixed3D",
                "dghFrozen3D",
                "dghFooter3D",
                "dghData3D",
                "dghResizeWholeRightPart",
                "dghHighlightFocus",
                "dghClearSelection",
                "dghFitRowHeightToText",
                "dghAutoSortMarking",
                "dghMultiSortMarking",
                "dghEnterAsTab",
                "dghTraceColSizing",
                "dghIncSearch",
                "dghPreferIncSearch",
                "dghRowHighlight",
                "dghDblClickOptimizeColWidth",
                "dghDialogFind",
                "dghRecordMoving",
                "dghShowRecNo",
                "dghColumnResize",
                "dghColumnMove",
                "dghAutoFitRowHeight",
                "dghHotTrack",
                "dghExtendVertLines"},
               &TDBGridEx::OptionsExBits, &TDBGridEx::SetOptionsExBits)
          .Boolean("ReadOnly", &G::ReadOnly, &G::SetReadOnly, 0)
          .Integer("RowHeight", &G::RowHeight, &G::SetRowHeight, 0)
          .Integer("RowLines", &G::RowLines, &G::SetRowLines, 0)
          .Object("RowDetailPanel", "TRowDetailPanelEx", &G::RowDetailPanel, &G::SetRowDetailPanel)
          .Object("RowPanel", "TGridRowPanelEx", &G::RowPanel, &G::SetRowPanel)
          .Boolean("RowSizingAllowed", &G::RowSizingAllowed, &G::SetRowSizingAllowed, 0)
          .Object("SumList", "TDBGridExSumList", &G::SumList, &G::SetSumList)
          .Boolean("SortLocal", &G::SortLocal, &G::SetSortLocal, 0)
          .Object("STFilter", "TSTDBGridExFilter", &G::STFilter,
                  static_cast<void (G::*)(const TSTDBGridExFilter*)>(&G::SetSTFilter))
          .Object("TitleFont", "TFont", &G::TitleFont, &G::SetTitleFont)
          .Integer("TitleHeight", &G::TitleHeight, &G::SetTitleHeight, 0)
          .Object("TitleImages", "TCustomImageList", &G::TitleImages, &G::SetTitleImages)
          .Integer("TitleLines", &G::TitleLines, &G::SetTitleLines, 0)
          .Boolean("UseMultiTitle", &G::UseMultiTitle, &G::SetUseMultiTitle, 0)
          .Object("VertScrollBar", "TVertDBGridExScrollBar", &G::VertScrollBar, &G::SetVertScrollBar)
          .Integer("VTitleMargin", &G::VTitleMargin, &G::SetVTitleMargin, 10)
          .Integer("TabOrder", &G::TabOrder, &G::SetTabOrder)
          .Unit("DBGridEx")
          .Build();
  return info;
}

bool TDBGridEx::ColumnsStored() const { return Columns()->State() == csCustomized; }

// --- accessors of the grid's private state

TDBGridExAllowedOperations TCustomDBGridEx::AllowedOperations() const { return FPrivate->FAllowedOperations; }

void TCustomDBGridEx::SetAllowedOperations(TDBGridExAllowedOperations Value) {
  FPrivate->FAllowedOperations = Value;
}

TDBGridExAllowedSelections TCustomDBGridEx::AllowedSelections() const { return FPrivate->FAllowedSelections; }

TDBGridExEditActions TCustomDBGridEx::EditActions() const { return FPrivate->FEditActions; }

void TCustomDBGridEx::SetEditActions(TDBGridExEditActions Value) { FPrivate->FEditActions = Value; }

TEditButtonsShowOptionsEx TCustomDBGridEx::EditButtonsShowOptions() const {
  return FPrivate->FEditButtonsShowOptions;
}

bool TCustomDBGridEx::ReadOnly() const { return FPrivate->FReadOnly; }

bool TCustomDBGridEx::DefaultDrawing() const { return FPrivate->FDefaultDrawing; }

void TCustomDBGridEx::SetDefaultDrawing(bool Value) { FPrivate->FDefaultDrawing = Value; }

bool TCustomDBGridEx::SortLocal() const { return FPrivate->FSortLocal; }

void TCustomDBGridEx::SetSortLocal(bool Value) { FPrivate->FSortLocal = Value; }

bool TCustomDBGridEx::RowSizingAllowed() const { return FPrivate->FRowSizingAllowed; }

bool TCustomDBGridEx::AutoFitColWidths() const { return FPrivate->FAutoFitColWidths; }

int TCustomDBGridEx::MinAutoFitWidth() const { return FPrivate->FMinAutoFitWidth; }

int TCustomDBGridEx::SelectedIndex() const {
  return RowPanelActive() ? FPrivate->FInRowPanelCol : GridColToDataCol(Col());
}

bool TCustomDBGridEx::TryUseMemTableInt() const { return FPrivate->FTryUseMemTableInt; }

void TCustomDBGridEx::SetTryUseMemTableInt(bool Value) { FPrivate->FTryUseMemTableInt = Value; }

int TCustomDBGridEx::WantedContraColCount() const { return FPrivate->FWantedContraColCount; }

TColumnDefValuesEx* TCustomDBGridEx::ColumnDefValues() const { return FPrivate->FColumnDefValues.get(); }

TDBGridExSumList* TCustomDBGridEx::SumList() const { return FPrivate->FSumList.get(); }

const TColumnsExList& TCustomDBGridEx::VisibleColumns() const { return FPrivate->FVisibleColumns; }

TColumnsExList& TCustomDBGridEx::SortMarkedColumns() { return FPrivate->FSortMarkedColumns; }

bool TCustomDBGridEx::LayoutFromDataset() const { return FPrivate->FLayoutFromDataset; }

bool TCustomDBGridEx::UpdateFields() const { return FPrivate->FUpdateFields; }

int TCustomDBGridEx::ExtraFirstColumnWidth() const { return FPrivate->FExtraFirstColumnWidth; }

int TCustomDBGridEx::Interlinear() const { return FPrivate->FInterlinear; }

const String& TCustomDBGridEx::EditText() const { return FPrivate->FEditText; }

void TCustomDBGridEx::SetEditText(const String& Value) { FPrivate->FEditText = Value; }

const rtl::Variant& TCustomDBGridEx::EditKeyValue() const { return FPrivate->FEditKeyValue; }

void TCustomDBGridEx::SetEditKeyValue(const rtl::Variant& Value) { FPrivate->FEditKeyValue = Value; }

TColCellParamsEx* TCustomDBGridEx::CellParams() const { return FPrivate->FColCellParamsEx.get(); }

ui::TFont* TCustomDBGridEx::SpareFont() const { return FPrivate->FDummiFont.get(); }

TDBGridExStyle* TCustomDBGridEx::Style() const { return FPrivate->FStyle; }

TDBGridExCenter* TCustomDBGridEx::Center() const { return FPrivate->FCenter; }

ui::TFont* TCustomDBGridEx::TitleFont() const { return FPrivate->FTitleFont.get(); }

ui::TFont* TCustomDBGridEx::FooterFont() const { return FPrivate->FFooterFont.get(); }

ui::TFont* TCustomDBGridEx::HintFont() const { return FPrivate->FHintFont.get(); }

TColor TCustomDBGridEx::FooterColor() const { return FPrivate->FFooterColor; }

TColor TCustomDBGridEx::EvenRowColor() const {
  return FPrivate->FEvenRowColorStored ? FPrivate->FEvenRowColor : Color();
}

TColor TCustomDBGridEx::OddRowColor() const {
  return FPrivate->FOddRowColorStored ? FPrivate->FOddRowColor : Color();
}

bool TCustomDBGridEx::EvenRowColorStored() const { return FPrivate->FEvenRowColorStored; }

bool TCustomDBGridEx::OddRowColorStored() const { return FPrivate->FOddRowColorStored; }

ui::TImageList* TCustomDBGridEx::TitleImages() const { return FPrivate->FTitleImages; }

bool TCustomDBGridEx::DrawMemoText() const { return FPrivate->FDrawMemoText; }

bool TCustomDBGridEx::DrawGraphicData() const { return FPrivate->FDrawGraphicData; }

bool TCustomDBGridEx::BufferedPaint() const { return FPrivate->FBufferedPaint; }

void TCustomDBGridEx::SetBufferedPaint(bool Value) { FPrivate->FBufferedPaint = Value; }

int TCustomDBGridEx::FooterRowCount() const { return FPrivate->FFooterRowCount; }

int TCustomDBGridEx::FrozenCols() const { return FPrivate->FFrozenCols; }

int TCustomDBGridEx::RowHeight() const { return FPrivate->FRowHeight; }

int TCustomDBGridEx::RowLines() const { return FPrivate->FRowLines; }

int TCustomDBGridEx::TitleHeight() const { return FPrivate->FTitleHeight; }

int TCustomDBGridEx::TitleLines() const { return FPrivate->FTitleLines; }

int TCustomDBGridEx::VTitleMargin() const { return FPrivate->FVTitleMargin; }

int TCustomDBGridEx::HTitleMargin() const { return FPrivate->FHTitleMargin; }

bool TCustomDBGridEx::UseMultiTitle() const { return FPrivate->FUseMultiTitle; }

bool TCustomDBGridEx::TimerActive() const { return FPrivate->FTimerActive; }

int TCustomDBGridEx::PressedCol() const { return FPrivate->FPressedCol; }

bool TCustomDBGridEx::InplaceSearching() const { return FPrivate->FInplaceSearching; }

TDBGridExScrollBar* TCustomDBGridEx::HorzScrollBar() const {
  SettleHookParts();
  return FPrivate->FHorzScrollBar.get();
}

TDBGridExScrollBar* TCustomDBGridEx::VertScrollBar() const {
  SettleHookParts();
  return FPrivate->FVertScrollBar.get();
}

void TCustomDBGridEx::SettleHookParts() const {
  if (!FPrivate->FHookParts.Due(typeid(*this))) return;
  auto* self = const_cast<TCustomDBGridEx*>(this);
  TLateHookParts::Remake(FPrivate->FHorzScrollBar, [self] { return self->CreateScrollBar(sbHorizontal); });
  TLateHookParts::Remake(FPrivate->FVertScrollBar, [self] { return self->CreateScrollBar(sbVertical); });
}

void TCustomDBGridEx::LockUpdate() { ++FPrivate->FUpdateLock; }

int TCustomDBGridEx::UpdateLock() const { return FPrivate->FUpdateLock; }

int TCustomDBGridEx::LayoutLock() const { return FPrivate->FLayoutLock; }

int TCustomDBGridEx::LayoutRuns() const { return FPrivate->FLayoutRuns; }

TDBGridExState TCustomDBGridEx::DBGridExState() const { return FPrivate->FDBGridExState; }

void TCustomDBGridEx::InplaceEditKeyDown(ui::TControl* Control, std::uint16_t& Key, ui::TShiftState Shift) {
  FPrivate->FFilterRow->EditorKeyDown(Control, Key, Shift);
}

void TCustomDBGridEx::InplaceEditKeyPress(ui::TControl* Control, char16_t& Key) {
  FPrivate->FFilterRow->EditorKeyPress(Control, Key);
}

bool TCustomDBGridEx::MemTableSupported() const { return FPrivate->FIntMemTable != nullptr; }

bool TCustomDBGridEx::UsesMemTableView() const { return FPrivate->FIntMemTable != nullptr; }

int TCustomDBGridEx::StdDefaultRowHeight() const { return FPrivate->FStdDefaultRowHeight; }

int TCustomDBGridEx::TitleRowHeight() const { return FPrivate->FTitleRowHeight; }

bool TCustomDBGridEx::AllowWordWrap() const { return FPrivate->FAllowWordWrap; }

int TCustomDBGridEx::InplaceEditorButtonHeight() const { return FPrivate->FInplaceEditorButtonHeight; }

int TCustomDBGridEx::LastVisibleCol() const { return FPrivate->FLastVisibleCol; }

TDBGridExGrouping* TCustomDBGridEx::Grouping() const { return FPrivate->FGrouping.get(); }

TDBGridExDataGroupsEx* TCustomDBGridEx::DataGrouping() const { return FPrivate->FGrouping->Settings(); }

IMemTableEx* TCustomDBGridEx::MemTable() const { return FPrivate->FIntMemTable; }

bool TCustomDBGridEx::DataGroupingWorks() const { return FPrivate->FGrouping->DataGroupingWorks(); }

TGroupDataTreeNodeEx* TCustomDBGridEx::CurGroupDataNode() const {
  return FPrivate->FGrouping->CurGroupDataNode();
}

void TCustomDBGridEx::SetCurrentGroupNode(TGroupDataTreeNodeEx* Node, bool ScrollIntoView) {
  FPrivate->FGrouping->SetCurrentGroupNode(Node, ScrollIntoView);
}

int TCustomDBGridEx::GroupNodeRowHeight(TGroupDataTreeNodeEx* Node) {
  return FPrivate->FGrouping->GroupNodeRowHeight(Node);
}

void TCustomDBGridEx::StartGroupPanelMoving(int LevelIndex, int X) {
  FPrivate->FGrouping->StartGroupPanelMoving(LevelIndex, X);
}

void TCustomDBGridEx::EndGroupPanelMoving(bool Apply) { FPrivate->FGrouping->EndGroupPanelMoving(Apply); }

bool TCustomDBGridEx::GroupPanelFilterButtonAt(int LevelIndex, TPoint P, TRect& Button) {
  return FPrivate->FGrouping->GroupPanelFilterButtonAt(LevelIndex, P, Button);
}

int TCustomDBGridEx::HotGroupPanelLevel() const { return FPrivate->FGrouping->HotGroupPanelLevel(); }

void TCustomDBGridEx::SetToMoveColumnIndex(int Value) { FPrivate->FGrouping->SetToMoveColumnIndex(Value); }

void TCustomDBGridEx::SetDBGridExState(TDBGridExState Value) { FPrivate->FDBGridExState = Value; }

bool TCustomDBGridEx::TitlePressShown() const { return FPrivate->FPressed; }

int TCustomDBGridEx::MoveRowDest() const { return FPrivate->FMoveRowDest; }

int TCustomDBGridEx::MoveRowDestLevel() const { return FPrivate->FMoveRowDestLevel; }

TGridRowPanelEx* TCustomDBGridEx::RowPanel() const { return FPrivate->FGridRowPanel.get(); }

int TCustomDBGridEx::GridMasterCellWidth() const { return FPrivate->FGridMasterCellWidth; }

int TCustomDBGridEx::GridMasterCellHeight() const { return FPrivate->FGridMasterCellHeight; }

void TCustomDBGridEx::SetGridMasterCellSize(int Width, int Height) {
  FPrivate->FGridMasterCellWidth = Width;
  FPrivate->FGridMasterCellHeight = Height;
}

int TCustomDBGridEx::InRowPanelCol() const { return FPrivate->FInRowPanelCol; }

int TCustomDBGridEx::HotTrackEditButton() const { return FPrivate->FHotTrackEditButton; }

TRowDetailPanelEx* TCustomDBGridEx::RowDetailPanel() const { return FPrivate->FRowDetailPanel.get(); }

TRowDetailPanelControlEx* TCustomDBGridEx::RowDetailPanelControl() const {
  return FPrivate->FRowDetailControl;
}

int TCustomDBGridEx::RowPanelMoveTarget() const { return FPrivate->FRowPanelMoveTarget; }

TDBGridExIndicatorTitle* TCustomDBGridEx::IndicatorTitle() const { return FPrivate->FIndicatorTitle.get(); }

const String& TCustomDBGridEx::InplaceSearchText() const { return FPrivate->FInplaceSearchText; }

int TCustomDBGridEx::InplaceSearchTimeOut() const { return FPrivate->FInplaceSearchTimeOut; }

int TCustomDBGridEx::STFilterRowCount() {
  return FPrivate->FFilterRow ? FPrivate->FFilterRow->RowCount() : 0;
}

bool TCustomDBGridEx::SelectionActive() const { return FPrivate->FSelectionActive; }

int TCustomDBGridEx::BorderWidth() const { return FPrivate->FBorderWidth; }

bool TCustomDBGridEx::SortMarking() const { return FPrivate->FSortMarking; }

void TCustomDBGridEx::SetSortMarking(bool Value) { FPrivate->FSortMarking = Value; }

int TCustomDBGridEx::SelRow() const { return FPrivate->FSelRow; }

THeadTreeNode* TCustomDBGridEx::HeadTree() const { return FPrivate->FHeadTree.get(); }

std::vector<LeafCol>& TCustomDBGridEx::LeafFieldArr() { return FPrivate->FLeafFieldArr; }

TDBGridExSelection* TCustomDBGridEx::Selection() const { return FPrivate->FSelection.get(); }

TBookmarkListEx* TCustomDBGridEx::Bookmarks() const { return FPrivate->FBookmarks.get(); }

String TCustomDBGridEx::GetCompleteKeyPress() const { return FPrivate->FCompleteKeyPress; }

int TCustomDBGridEx::GridTimerInterval() const { return FPrivate->FTimerInterval; }

TDBGridExFilterRow* TCustomDBGridEx::FilterRow() const { return FPrivate->FFilterRow.get(); }

TSTDBGridExFilter* TCustomDBGridEx::STFilter() const { return FPrivate->FFilterRow->Settings(); }

void TCustomDBGridEx::SetSTFilter(const TSTDBGridExFilter* Value) {
  FPrivate->FFilterRow->AssignSettings(Value);
}

TInplaceFilterEditEx* TCustomDBGridEx::FilterEdit() const { return FPrivate->FFilterRow->Editor(); }

TInplaceFilterEditEx* TCustomDBGridEx::CreateFilterEditor() { return FPrivate->FFilterRow->CreateEditor(); }

void TCustomDBGridEx::ShowFilterEditorValue(int DataCol) { FPrivate->FFilterRow->ShowEditorValue(DataCol); }

void TCustomDBGridEx::ApplyFilterEditText(int DataCol) { FPrivate->FFilterRow->ApplyEditText(DataCol); }

void TCustomDBGridEx::DefaultFillSTFilterListValues(TColumnEx* Column, ui::TStrings* Items) {
  FPrivate->FFilterRow->DefaultFillListValues(Column, Items);
}

int TCustomDBGridEx::FilterCol() const { return FPrivate->FFilterRow->Col(); }

bool TCustomDBGridEx::FilterEditMode() const { return FPrivate->FFilterRow->EditMode(); }

bool TCustomDBGridEx::ColumnHasFilterCell(int DataCol) const {
  return FPrivate->FFilterRow->ColumnHasCell(DataCol);
}

String TCustomDBGridEx::ColumnFilterText(int DataCol) const {
  return FPrivate->FFilterRow->ColumnText(DataCol);
}

void TCustomDBGridEx::StartFilterEditing(int DataCol) { FPrivate->FFilterRow->StartEditing(DataCol); }

void TCustomDBGridEx::ResetSTFilterEditing() { FPrivate->FFilterRow->ResetEditing(); }

void TCustomDBGridEx::ApplyFilter() { FPrivate->FFilterRow->Apply(); }

void TCustomDBGridEx::ExecuteApplyFilter() { FPrivate->FFilterRow->Apply(); }

void TCustomDBGridEx::ClearFilter() { FPrivate->FFilterRow->Clear(); }

bool TCustomDBGridEx::FillSTFilterListValues(TSTColumnFilterEx* Filter, ui::TStrings* Items, int& Width,
                                             TPopupListboxEx* ListControl) {
  return FPrivate->FFilterRow->FillListValues(Filter, Items, Width, ListControl);
}

void TCustomDBGridEx::ShowTitleFilterListbox(TColumnEx* Column) {
  FPrivate->FFilterRow->ShowTitleList(Column);
}

void TCustomDBGridEx::CloseTitleFilterListbox(bool Execute) { FPrivate->FFilterRow->CloseTitleList(Execute); }

TPopupListboxEx* TCustomDBGridEx::InTitleFilterListbox() const { return FPrivate->FFilterRow->TitleList(); }

TColumnEx* TCustomDBGridEx::InTitleFilterListboxColumn() const {
  return FPrivate->FFilterRow->TitleListColumn();
}

bool TCustomDBGridEx::InTitleFilterListboxVisible() const { return FPrivate->FFilterRow->TitleListVisible(); }

TGridDataGroupLevelEx* TCustomDBGridEx::InTitleFilterListboxGroupLevel() const {
  return FPrivate->FFilterRow->TitleListGroupLevel();
}

}  // namespace grid
