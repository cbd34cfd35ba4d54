// How the lookup grid differs from the data grid it is built on: a height
// of whole rows, the special row in the place of a filter row, the key's
// row highlighted and shown as the current row, a scroll bar that tells
// where the list window lies, and keys, mouse, wheel and scroll messages
// that move the choice (or only the list) instead of editing.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "platform/classes/scoped_change.h"
#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/lookup/db_lookup_grid_column_ex.h"
#include "grid/core/lookup/db_lookup_grid_ex.h"
#include "grid/core/lookup/lookup_internal.h"
#include "grid/core/scrolling/db_grid_ex_scroll_bar.h"
#include "grid/core/grid_data_link_ex.h"
#include "grid/editor_support/tool_routines.h"
#include "platform/data/dataset.h"
#include "platform/ui/core/keys.h"
#include "platform/ui/core/timers.h"
#include "grid/core/custom_db_grid_ex_private.h"

namespace grid {

using namespace ui;

namespace {

// Window timer of the selection's auto-scroll.
constexpr std::uintptr_t kTrackingTimer = 1;

}  // namespace

unsigned LookupAutoScrollInterval(int Distance) {
  return static_cast<unsigned>(std::max(10, 200 - 15 * Distance));
}

// --- options ----------------------------------------------------------------------------

void TDBLookupGridEx::SetOptions(TDBLookupGridExOptions Value) {
  if (Value == FOptions) return;
  FOptions = Value;
  TDBGridOptions grid = TCustomDBGridEx::Options() - dgColumnResize - dgColLines - dgRowLines;
  if (Value.Contains(dlgColumnResizeEx)) grid = grid + dgColumnResize;
  if (Value.Contains(dlgColLinesEx)) grid = grid + dgColLines;
  if (Value.Contains(dlgRowLinesEx)) grid = grid + dgRowLines;
  TCustomDBGridEx::SetOptions(grid);
  // Taken after the grid options: switching column sizing changes the
  // extended options with it, and the ones from before would switch it back.
  TDBGridExOptions gridEx = OptionsEx() - dghAutoSortMarking - dghMultiSortMarking;
  if (Value.Contains(dlgAutoSortMarkingEx)) gridEx = gridEx + dghAutoSortMarking;
  if (Value.Contains(dlgMultiSortMarkingEx)) gridEx = gridEx + dghMultiSortMarking;
  SetOptionsEx(gridEx);
  SetRowCount(FRowCount);
}

// --- height in whole rows ----------------------------------------------------------------

int TDBLookupGridEx::BorderSize() { return HandleAllocated() ? Height() - ClientHeight() : 0; }

int TDBLookupGridEx::GetSpecRowHeight() {
  return DefaultRowHeight() + (TCustomDBGridEx::Options().Contains(dgRowLines) ? GridLineWidth() : 0);
}

int TDBLookupGridEx::GetDataRowHeight() {
  return DefaultRowHeight() + (TCustomDBGridEx::Options().Contains(dgRowLines) ? GridLineWidth() : 0);
}

int TDBLookupGridEx::TitlesHeight() {
  return TCustomDBGridEx::Options().Contains(dgTitles) ? TCustomDBGridExPrivate::Of(this)->FTitleRowHeight
                                                       : 0;
}

void TDBLookupGridEx::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // The data grid sizes itself while it is being built, before the lookup
  // grid's own parts exist.
  if (!FSpecRow) {
    TCustomDBGridEx::SetBounds(ALeft, ATop, AWidth, AHeight);
    return;
  }
  FSpecRowHeight = FSpecRow->Visible() ? GetSpecRowHeight() : 0;
  // Worked in 64 bits and cut to the tallest window a grid paints: a height
  // from code or a stored layout far beyond a screen neither overflows nor
  // asks for millions of rows.
  const std::int64_t rowHeight = std::max(1, GetDataRowHeight());
  const std::int64_t border = BorderSize(), titles = TitlesHeight();
  const std::int64_t line = TCustomDBGridEx::Options().Contains(dgRowLines) ? GridLineWidth() : 0;
  const std::int64_t fixed = titles + border + FSpecRowHeight;
  const std::int64_t most = (kMaxRowExtent - fixed - line) / rowHeight;
  const std::int64_t rows = std::min<std::int64_t>((std::int64_t{AHeight} - fixed) / rowHeight, most);
  FRowCount = static_cast<int>(std::max<std::int64_t>(1, rows));
  const std::int64_t height = fixed + rowHeight * FRowCount + line;
  TCustomDBGridEx::SetBounds(ALeft, ATop, AWidth, static_cast<int>(std::min<std::int64_t>(height, INT_MAX)));
}

void TDBLookupGridEx::SetRowCount(int Value) {
  Value = std::clamp(Value, 1, 100);
  const bool rowLines = TCustomDBGridEx::Options().Contains(dgRowLines);
  const int line = rowLines ? GridLineWidth() : 0;
  const int height = TitlesHeight() + line + Value * (DefaultRowHeight() + line) + BorderSize() +
                     (FSpecRow->Visible() ? GetSpecRowHeight() : 0);
  SetBounds(Left(), Top(), Width(), height);
}

void TDBLookupGridEx::SetShowTitles(bool Value) {
  if (Value == ShowTitles()) return;
  TDBGridOptions options = TCustomDBGridEx::Options();
  TCustomDBGridEx::SetOptions(Value ? options + dgTitles : options - dgTitles);
  SetHeight(GetDataRowHeight() * FRowCount + BorderSize() + TitlesHeight() +
            (FSpecRow->Visible() ? GetSpecRowHeight() : 0));
}

void TDBLookupGridEx::SetUseMultiTitle(bool Value) {
  TCustomDBGridEx::SetUseMultiTitle(Value);
  SetRowCount(FRowCount);
}

void TDBLookupGridEx::InitWidget() {
  TCustomDBGridEx::InitWidget();
  SetRowCount(FRowCount);
}

// --- column widths ------------------------------------------------------------------------

void TDBLookupGridEx::SetAutoFitColWidths(bool Value) {
  if (Value == FLGAutoFitColWidths) return;
  FLGAutoFitColWidths = Value;
  HorzScrollBar()->SetVisible(!Value);
  SetRowCount(FRowCount);
  SyncVertScrollBar();
  UpdateColumnWidths();
}

void TDBLookupGridEx::RememberColumnWidths() {
  for (int i = 0; i < Columns()->Count(); ++i)
    Columns()->ColumnAt(i)->SetInitWidth(Columns()->ColumnAt(i)->Width());
}

void TDBLookupGridEx::UpdateColumnWidths() {
  if (FInternalWidthSetting) return;
  if (FLGAutoFitColWidths) {
    lookup_detail::FlagScope setting(FInternalWidthSetting);
    TCustomDBGridEx::SetAutoFitColWidths(true);
    RememberColumnWidths();
    TCustomDBGridEx::SetAutoFitColWidths(false);
  }
  SetRowCount(FRowCount);
}

void TDBLookupGridEx::SizeChanged(int OldWidth, int OldHeight) {
  if (FInternalWidthSetting) {
    TCustomDBGridEx::SizeChanged(OldWidth, OldHeight);
    return;
  }
  FInternalWidthSetting = true;
  TCustomDBGridExPrivate::Of(this)->FAutoFitColWidths = FLGAutoFitColWidths;
  ui::TScopeExit done([this, alive = LifeMark()] {
    // A handler asked while the rows were measured may have freed the list.
    if (!*alive) return;
    TCustomDBGridExPrivate::Of(this)->FAutoFitColWidths = false;
    FInternalWidthSetting = false;
  });
  TCustomDBGridEx::SizeChanged(OldWidth, OldHeight);
  // The rows that fit and, with fitting on, the column widths follow the size.
  if (FSpecRow) HandleLayoutChange();
}

void TDBLookupGridEx::ColumnWidthsUpdated() {
  TCustomDBGridEx::ColumnWidthsUpdated();
  if (FInternalWidthSetting || !HandleAllocated() || GridState() != gsColSizing || !FLGAutoFitColWidths)
    return;
  int width = 0;
  const int line = TCustomDBGridEx::Options().Contains(dgColLines) ? GridLineWidth() : 0;
  for (int c = 0; c < ColCount(); ++c) width += ColWidths(c) + line;
  lookup_detail::FlagScope setting(FInternalWidthSetting);
  SetClientWidth(width);
  RememberColumnWidths();
}

int TDBLookupGridEx::GetColumnsWidthToFit() {
  int width = 0;
  const bool colLines = TCustomDBGridEx::Options().Contains(dgColLines);
  for (int i = 0; i < Columns()->Count(); ++i) {
    TColumnEx* column = Columns()->ColumnAt(i);
    if (column->Visible()) width += FLGAutoFitColWidths ? column->InitWidth() : column->Width();
    if (colLines) width += GridLineWidth();
  }
  return width;
}

TRect TDBLookupGridEx::DataRect() {
  const int first = TopDataOffset() - (FSpecRow->Visible() ? 1 : 0);
  // Counted from the first data row: the rows above it (titles, the
  // special row) do not shorten the data.
  int last = TopDataOffset() - 1 + FRowCount;
  if (FooterRowCount() > 0) last -= FooterRowCount() + 2;
  last = std::min(std::max(last, first), TCustomGridEx::RowCount() - 1);
  return CellRangeRect(IndicatorOffset(), first, ColCount() - 1, last);
}

// --- the data grid's steps ---------------------------------------------------------------

bool TDBLookupGridEx::HighlightsFocusedRow() { return FKeyRowVisible; }

bool TDBLookupGridEx::IsCell3D(int ACol, int ARow, TGridDrawState State, const TRect& ARect) {
  if (FSpecRow->Visible() && ARow == TopDataOffset() - 1) return false;
  return TCustomDBGridEx::IsCell3D(ACol, ARow, State, ARect);
}

TColumnDefValuesEx* TDBLookupGridEx::CreateColumnDefValues() {
  return new TDBLookupGridColumnDefValuesEx(this);
}

TDBGridColumnsEx* TDBLookupGridEx::CreateColumnCollection() {
  return new TDBGridColumnsEx(this, [](TCollection* C) { return new TDBLookupGridColumnEx(C); });
}

int TDBLookupGridEx::STFilterRowCount() {
  return TCustomDBGridEx::STFilterRowCount() + (FSpecRow && FSpecRow->Visible() ? 1 : 0);
}

void TDBLookupGridEx::HandleDataSetChanged() {
  TCustomDBGridEx::HandleDataSetChanged();
  ListLinkDataChanged();
}

void TDBLookupGridEx::BuildFieldMap() {
  if (Columns()->State() == csCustomized) {
    TCustomDBGridEx::BuildFieldMap();
    return;
  }
  ListLink()->SetSparseMap(false);
  for (db::TField* f : FListFields) ListLink()->AddMapping(f->FieldName());
}

void TDBLookupGridEx::CollectDataSetFields(std::vector<db::TField*>& List) { List = FListFields; }

void TDBLookupGridEx::DataLinkActiveChanged(bool Value) {
  if (IsDestroying()) return;
  {
    ui::TScopeExit changed([this, Value, alive = LifeMark()] {
      if (*alive) TCustomDBGridEx::DataLinkActiveChanged(Value);
    });
    UpdateListFields();
  }
  UpdateColumnWidths();
}

void TDBLookupGridEx::DataLinkFieldsRemade() {
  TCustomDBGridEx::DataLinkFieldsRemade();
  // Only the fields are found again (or let go): the list's place and the
  // key's text follow once the controls are enabled and the link goes
  // through the close and open it missed.
  FListField = nullptr;
  FListFields.clear();
  FKeyFields.clear();
  db::TDataSet* list = ListLink()->DataSet();
  if (!FListActive || !list || !list->Active()) return;
  // A list opened without the named fields leaves none held; the error
  // is raised when the controls are enabled and the link binds again.
  std::vector<db::TField*> fields;
  try {
    list->GetFieldList(FKeyFields, FKeyFieldName);
    list->GetFieldList(fields, FListFieldName);
  } catch (const rtl::Exception&) {
    FKeyFields.clear();
    return;
  }
  if (FLookupMode && !FDataFields.empty()) {
    if (db::TField* result = list->FindField(FDataFields.front()->LookupResultField())) {
      if (std::find(fields.begin(), fields.end(), result) == fields.end())
        fields.insert(fields.begin(), result);
      FListField = result;
    }
  } else {
    if (fields.empty()) fields = FKeyFields;
    const int count = static_cast<int>(fields.size());
    FListField = FListFieldIndex >= 0 && FListFieldIndex < count
                     ? fields[static_cast<std::size_t>(FListFieldIndex)]
                 : count > 0 ? fields.front()
                             : nullptr;
  }
  FListFields = std::move(fields);
}

void TDBLookupGridEx::ScrollData(int Distance) {
  {
    TGridUpdateLock lock(this);
    TCustomDBGridEx::ScrollData(Distance);
  }
  ListLinkDataChanged();
}

void TDBLookupGridEx::RecountRows() {
  if (FRecounting) return;
  {
    lookup_detail::FlagScope recounting(FRecounting);
    TCustomDBGridEx::RecountRows();
  }
  if (FSpecRow) ListLinkDataChanged();
}

int TDBLookupGridEx::KeyRowInWindow() {
  if (FKeyValue.IsNull() || !ListLink()->Active()) return -1;
  TDrawRecordScope record(this, 0);
  int found = -1;
  for (int i = 0; i < ListLink()->RecordCount() && found < 0; ++i) {
    ListLink()->SetActiveRecord(i);
    if (VariantsEqual(CurrentRecordKey(), FKeyValue)) found = i;
  }
  return found;
}

void TDBLookupGridEx::SyncCurrentRow() {
  // A move made by anything but the search's own step ends the search.
  if (!TCustomDBGridExPrivate::Of(this)->FInplaceSearchingInProcess) StopInplaceSearch();
  FKeyRowVisible = false;
  if (!ListLink()->Active() || !HandleAllocated() || IsLoading() || !FSpecRow) return;
  int row = -1;
  if (UsesMemTableView()) {
    if (!FKeyValue.IsNull() && VariantsEqual(CurrentRecordKey(), FKeyValue))
      row = ListLink()->DataSet()->RecNo() - 1;
  } else {
    row = KeyRowInWindow();
  }
  if (row < 0) return;
  const int gridRow = row + TopDataOffset();
  if (gridRow != Row() && gridRow < TCustomGridEx::RowCount()) {
    if (!TCustomDBGridEx::Options().Contains(dgAlwaysShowEditor)) LeaveEditorMode();
    MoveToCell(Col(), gridRow, false, false, true);
    RefreshEditorPlacement();
  }
  FKeyRowVisible = true;
}

void TDBLookupGridEx::SyncVertScrollBar() {
  if (!FSpecRow) {
    TCustomDBGridEx::SyncVertScrollBar();
    return;
  }
  if (UsesMemTableView()) {
    TCustomDBGridEx::SyncVertScrollBar();
    return;
  }
  if (!HandleAllocated()) return;
  TScrollInfo cur;
  cur.fMask = SIF_ALL;
  VertScrollBar()->GetScrollInfo(cur);
  TScrollInfo next;
  next.nMin = 0;
  next.nMax = 0;
  next.nPage = 0;
  next.nPos = 0;
  db::TDataSet* list = ListLink()->DataSet();
  if (!FListActive || !list) {
    next.nMax = 2;
  } else if (list->IsSequenced()) {
    next.nPage = static_cast<unsigned>(std::max(0, FRowCount));
    next.nMax = std::max(0, list->RecordCount() - 1);
    const db::TDataSetState state = list->State();
    if (state == db::dsBrowse || state == db::dsEdit)
      next.nPos = std::max(0, list->RecNo() - ListLink()->ActiveRecord() - 1);
  } else if (FRowCount == ListLink()->RecordCount()) {
    next.nMax = 4;
    next.nPos = list->Bof() ? 0 : list->Eof() ? 4 : 2;
  }
  ApplyVertScrollInfo(next, cur);
}

bool TDBLookupGridEx::HighlightDataCellColor(int, int, TFont* AFont, TColor& AColor, TGridDrawState,
                                             const String&) {
  if (FKeyValue.IsNull() || !ListLink()->Active() || UpdateLock() != 0) return false;
  if (!VariantsEqual(CurrentRecordKey(), FKeyValue)) return false;
  AColor = clHighlight;
  AFont->SetColor(clHighlightText);
  return true;
}

// --- the special row's cells ----------------------------------------------------------

bool TDBLookupGridEx::DrawFixedCell(int ACol, int ARow, TGridDrawState State, TRect ARect, bool IsTitle,
                                    int DataCol) {
  if (!FSpecRow->Visible() || ARow != TopDataOffset() - 1)
    return TCustomDBGridEx::DrawFixedCell(ACol, ARow, State, ARect, IsTitle, DataCol);
  TCanvas* cv = Canvas();
  auto* column = DataCol >= 0 && DataCol < Columns()->Count()
                     ? dynamic_cast<TDBLookupGridColumnEx*>(Columns()->ColumnAt(DataCol))
                     : nullptr;
  const bool selected = FSpecRow->Selected();
  // The row keeps one font across its cells; a column gives its own text and colour.
  cv->SetFont(FSpecRow->Font());
  TColor back = column ? column->SpecCell()->Color() : FSpecRow->Color();
  if (selected) {
    back = clHighlight;
    cv->Font()->SetColor(clHighlightText);
  }
  cv->Brush()->SetColor(back);
  const String text = column ? column->SpecCell()->Text() : FSpecRow->CellTextAt(DataCol);
  const TAlignment alignment = column ? column->Alignment() : taLeftJustify;
  // The mirrored canvas puts the column's alignment on the reading side, as
  // for the records below.
  WriteCellText(ARect, true, 2, 2, text, alignment, tlTop, false, false, 0, 0, false);
  if (!selected) return false;
  cv->Font()->SetColor(clWindowText);
  cv->Brush()->SetColor(clWindow);
  // One dotted frame round the whole row: each cell draws its part of it.
  const TRect row = CellRangeRect(0, ARow, ColCount() - 1, ARow);
  cv->Pen()->SetColor(clWindowText);
  const int left = std::max(ARect.Left, row.Left), right = std::min(ARect.Right, row.Right);
  if (right > left) {
    DrawDottedLine(cv, {left, row.Top}, right - left, false, true);
    DrawDottedLine(cv, {left, row.Bottom - 1}, right - left, false, true);
  }
  if (ARect.Left <= row.Left) DrawDottedLine(cv, {row.Left, row.Top}, row.Height(), false, false);
  if (ARect.Right >= row.Right) DrawDottedLine(cv, {row.Right - 1, row.Top}, row.Height(), false, false);
  return false;
}

// --- scrolling the list --------------------------------------------------------------------

void TDBLookupGridEx::HandleVScroll(int Code) {
  FSearchText.clear();
  db::TDataSet* list = ListLink()->DataSet();
  if (!FListActive || !list) return;
  TScrollInfo si;
  si.fMask = SIF_ALL;
  VertScrollBar()->GetScrollInfo(si);
  const int pos = si.nTrackPos;
  const int I = ListLink()->ActiveRecord(), N = ListLink()->RecordCount();
  switch (Code) {
    case SB_LINEUP:
      list->MoveBy(-I - 1);
      break;
    case SB_LINEDOWN:
      list->MoveBy(N - I);
      break;
    case SB_PAGEUP:
      list->MoveBy(1 - N - I);
      break;
    case SB_PAGEDOWN:
      list->MoveBy(2 * N - I - 2);
      break;
    case SB_THUMBPOSITION:
      switch (pos) {
        case 0:
          list->First();
          break;
        case 1:
          list->MoveBy(1 - N - I);
          break;
        case 3:
          list->MoveBy(2 * N - I - 2);
          break;
        case 4:
          list->Last();
          break;
        default:
          break;
      }
      break;
    case SB_THUMBTRACK:
      if (list->IsSequenced()) {
        // The list window's first record goes to the track position.
        const int current = list->RecNo() - 1, top = current - I;
        if (pos < top)
          list->MoveBy(pos - current);
        else if (pos > top)
          list->MoveBy(pos + N - 1 - current);
      }
      break;
    case SB_TOP:
      list->First();
      break;
    case SB_BOTTOM:
      list->Last();
      break;
    default:
      break;
  }
}

bool TDBLookupGridEx::WheelStep(TShiftState Shift, TPoint MousePos, bool Down) {
  db::TDataSet* list = ListLink()->DataSet();
  if (!list) return true;
  const bool plain = !Shift.Contains(ssShift) && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt);
  if (UsesMemTableView()) {
    if (plain)
      return Down ? TCustomDBGridEx::DoMouseWheelDown(Shift, MousePos)
                  : TCustomDBGridEx::DoMouseWheelUp(Shift, MousePos);
    return true;
  }
  if (!ListLink()->Active()) return true;
  const int I = ListLink()->ActiveRecord(), N = ListLink()->RecordCount();
  list->MoveBy(Down ? N - I : -I - 1);
  return true;
}

bool TDBLookupGridEx::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  return WheelStep(Shift, MousePos, true);
}

bool TDBLookupGridEx::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  return WheelStep(Shift, MousePos, false);
}

void TDBLookupGridEx::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_VSCROLL:
      if (UsesMemTableView()) {
        FSearchText.clear();
        TCustomDBGridEx::Dispatch(Message);
      } else {
        HandleVScroll(LoWord(Message.WParam));
      }
      return;
    case WM_GETDLGCODE:
      Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
      return;
    case CM_HINTSHOW:
      // The list's own hint, not the data grid's cell and title tips.
      TCustomGridEx::Dispatch(Message);
      return;
    case WM_TIMER:
      if (Message.WParam == kTrackingTimer) {
        // A drag whose mouse another control took ends as cancel mode ends it.
        if (FSelectionTracking && !MouseCapture())
          Perform(WM_CANCELMODE);
        else
          HandleTrackingTimer();
        return;
      }
      break;
    case WM_CANCELMODE:
      // A drag that loses the mouse ends where it is: the release cancel mode
      // reports chooses nothing.
      if (FSelectionTracking) {
        FSelectionTracking = false;
        KillTrackingTimer();
      }
      break;
    default:
      break;
  }
  TCustomDBGridEx::Dispatch(Message);
}

// --- keys ------------------------------------------------------------------------------------

void TDBLookupGridEx::DoKeyDown(std::uint16_t& Key, TShiftState Shift) {
  bool step = CanModifyKey();
  int delta = 0;
  if (step) {
    switch (Key) {
      case VK_PRIOR:
        delta = -std::max(1, VisibleDataRowCount());
        break;
      case VK_NEXT:
        delta = std::max(1, VisibleDataRowCount());
        break;
      case VK_HOME:
      case VK_END:
        break;
      case VK_UP:
        delta = -1;
        break;
      case VK_DOWN:
        delta = 1;
        break;
      case VK_LEFT:
      case VK_RIGHT:
        if (ScrollBarVisible(SB_HORZ))
          step = false;
        else
          delta = Key == VK_LEFT ? -1 : 1;
        break;
      default:
        step = false;
        break;
    }
  }
  if (!step) {
    TCustomDBGridEx::DoKeyDown(Key, Shift);
    return;
  }
  TCustomControl::DoKeyDown(Key, Shift);
  if (Key == 0) return;
  const std::uint16_t key = Key;
  Key = 0;
  FSearchText.clear();
  db::TDataSet* list = ListLink()->DataSet();
  const bool backward = delta < 0;
  // The list's scroll handlers and the choice's handlers may free the grid.
  const TLifeMark alive = LifeMark();
  if (backward && (list->Bof() || FSpecRow->Selected()) && FSpecRow->Visible()) {
    SelectSpecRow();
    if (*alive && ListLink()->Active()) list->First();
    return;
  }
  if ((delta > 0 && FSpecRow->Selected()) || key == VK_HOME) {
    list->First();
  } else if (key == VK_END) {
    list->Last();
  } else {
    if (!UsesMemTableView()) {
      const int keyRow = KeyRowInWindow();
      if (keyRow >= 0) {
        ListLink()->SetActiveRecord(keyRow);
      } else {
        KeyValueChanged();
        delta = 0;
      }
    }
    const int moved = list->MoveBy(delta);
    if (!*alive) return;
    if (moved == 0 && backward && FSpecRow->Visible() && !FSpecRow->Selected()) {
      SelectSpecRow();
      return;
    }
  }
  if (!*alive) return;
  SelectCurrent();
}

void TDBLookupGridEx::DoEnter() {
  if (FocusMovesWithin()) return;
  FSearchText.clear();
  FHasFocus = true;
  // The enter and exit handlers may free the grid.
  const TLifeMark alive = LifeMark();
  TCustomDBGridEx::DoEnter();
  if (*alive) Invalidate();
}

void TDBLookupGridEx::DoExit() {
  if (FocusMovesWithin()) return;
  FHasFocus = false;
  const TLifeMark alive = LifeMark();
  TCustomDBGridEx::DoExit();
  if (*alive) Invalidate();
}

// --- mouse ----------------------------------------------------------------------------------

// The tree area of a memory table's tree view belongs to the data grid's
// tree support: a press there folds or unfolds a node and chooses nothing.
bool TDBLookupGridEx::OnTreeElement(int X, int Y) { return TreeElementMouseDown(X, Y, true); }

bool TDBLookupGridEx::OnSelectionArea(int X, int Y) {
  if (OnTreeElement(X, Y)) return false;
  if (FSpecRow->Visible() && Y >= TitlesHeight() && Y < TitlesHeight() + FSpecRowHeight) return true;
  const TGridCoord cell = MouseCoord(X, Y);
  return cell.X >= IndicatorOffset() && cell.X < ColCount() && cell.Y >= TopDataOffset() &&
         cell.Y < TCustomGridEx::RowCount();
}

void TDBLookupGridEx::SelectItemAt(int X, int Y) {
  const int titles = TitlesHeight();
  if (FSpecRow->Visible() && Y >= titles && Y < titles + FSpecRowHeight) {
    SelectSpecRow();
    return;
  }
  if (Y < titles + FSpecRowHeight) return;
  if (Y >= ClientHeight()) Y = ClientHeight() - 1;
  const TGridCoord cell = MouseCoord(X, Y);
  if (cell.X < IndicatorOffset() || cell.Y < TopDataOffset() || cell.Y >= TCustomGridEx::RowCount()) return;
  db::TDataSet* list = ListLink()->DataSet();
  if (!list || !ListLink()->Active()) return;
  const TLifeMark alive = LifeMark();
  list->MoveBy(cell.Y - TopDataOffset() - ListLink()->ActiveRecord());
  if (*alive) SelectCurrent();
}

void TDBLookupGridEx::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (!OnSelectionArea(X, Y)) {
    TCustomDBGridEx::MouseDown(Button, Shift, X, Y);
    return;
  }
  if (!ui::Fire(this, OnMouseDown, this, Button, Shift, X, Y) || Button != mbLeft) return;
  FSearchText.clear();
  if (!FPopup && !TakeFocus()) return;
  if (!CanModifyKey()) return;
  if (Shift.Contains(ssDouble)) {
    if ((Y - TitlesHeight()) / std::max(1, GetDataRowHeight()) == FRecordIndex) DblClick();
    return;
  }
  if (!MouseCapture()) return;
  FSelectionTracking = true;
  if (Y >= TitlesHeight()) SelectItemAt(X, Y);
}

void TDBLookupGridEx::MouseMove(TShiftState Shift, int X, int Y) {
  if (!FSelectionTracking) {
    TCustomDBGridEx::MouseMove(Shift, X, Y);
    return;
  }
  // Choosing runs the change handlers, which may free the grid.
  const TLifeMark alive = LifeMark();
  SelectItemAt(X, Y);
  if (!*alive) return;
  FMousePos = Y;
  HandleTrackingTimer();
  if (*alive) ui::Fire(this, OnMouseMove, this, Shift, X, Y);
}

void TDBLookupGridEx::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (!FSelectionTracking) {
    TCustomDBGridEx::MouseUp(Button, Shift, X, Y);
    return;
  }
  FSelectionTracking = false;
  KillTrackingTimer();
  const TLifeMark alive = LifeMark();
  if (Y >= TitlesHeight()) SelectItemAt(X, Y);
  if (*alive) ui::Fire(this, OnMouseUp, this, Button, Shift, X, Y);
}

void TDBLookupGridEx::HandleTrackingTimer() {
  db::TDataSet* list = ListLink()->DataSet();
  int direction = 0, distance = 0;
  if (FMousePos < 0) {
    direction = -1;
    distance = -FMousePos;
  } else if (FMousePos >= ClientHeight()) {
    direction = 1;
    distance = FMousePos - ClientHeight() + 1;
  }
  if (direction == 0 || !list || !ListLink()->Active()) {
    KillTrackingTimer();
    return;
  }
  const TLifeMark alive = LifeMark();
  if (direction < 0 && FSpecRow->Visible() && list->Bof()) {
    SelectSpecRow();
  } else if (list->MoveBy(direction) != 0 && *alive) {
    SelectCurrent();
  }
  if (*alive) SetTrackingTimer(LookupAutoScrollInterval(distance));
}

void TDBLookupGridEx::SetTrackingTimer(unsigned Interval) {
  if (FTrackingInterval == Interval) return;
  FTrackingInterval = Interval;
  SetGridTimer(static_cast<int>(Interval));
}

void TDBLookupGridEx::KillTrackingTimer() {
  if (FTrackingInterval == 0) return;
  FTrackingInterval = 0;
  KillGridTimer();
}

}  // namespace grid
