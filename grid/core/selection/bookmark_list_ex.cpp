#include "grid/core/selection/bookmark_list_ex.h"

#include <algorithm>

#include "grid/core/selection/db_grid_ex_selection.h"
#include "grid/core/selection/selection_internal.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/grouping/db_grid_ex_data_groups_ex.h"
#include "grid/core/grouping/grid_group_data_tree_ex.h"
#include "grid/core/mem_table_intf_ex.h"
#include "grid/core/grid_data_link_ex.h"

namespace grid {

TBytes selection_detail::DataRowBookmark(TCustomDBGridEx* Grid, int DataRow) {
  if (IMemTableEx* table = Grid->MemTable()) {
    // The dataset's bookmark is its cursor's, also while a row is read
    // instantly: the table names the record of a view itself.
    int view = DataRow;
    if (Grid->DataGroupingWorks()) {
      TGroupDataTreeNodeEx* node = Grid->Grouping()->GroupNodeOfDataRow(DataRow);
      if (!node || node->NodeType() != dntDataSetRecordEx) return {};
      view = node->DataSetRecordViewNo();
    }
    if (view < 0 || view >= table->RecordViewCount()) return {};
    return table->RecordViewBookmark(view);
  }
  if (DataRow < 0 || DataRow >= Grid->DataLink()->RecordCount()) return {};
  TDrawRecordScope record(Grid, DataRow);
  TBytes bm;
  bm = Grid->DataLink()->DataSet()->GetBookmark();
  return bm;
}

int selection_detail::DataRowOfBookmark(TCustomDBGridEx* Grid, const TBytes& Bookmark) {
  if (Bookmark.empty()) return -1;
  if (IMemTableEx* table = Grid->MemTable()) {
    const int view = table->RecordViewOfBookmark(Bookmark);
    if (view < 0 || !Grid->DataGroupingWorks()) return view;
    return Grid->DataGrouping()->GroupDataTree()->IndexOfVisibleRecordViewNo(view);
  }
  db::TDataSet* ds = Grid->DataLink()->DataSet();
  for (int r = 0; r < Grid->DataLink()->RecordCount(); ++r)
    if (ds->CompareBookmarks(DataRowBookmark(Grid, r), Bookmark) == 0) return r;
  return -1;
}

int selection_detail::ShownOrder(db::TDataSet* DataSet, const TBytes& A, const TBytes& B) {
  const int a = DataSet->RecNoOfBookmark(A), b = DataSet->RecNoOfBookmark(B);
  if (a > 0 && b > 0) return a < b ? -1 : a > b ? 1 : 0;
  return DataSet->CompareBookmarks(A, B);
}

db::TDataSet* TBookmarkListEx::DataSet() const {
  TGridDataLinkEx* link = FGrid->DataLink();
  return link && link->Active() ? link->DataSet() : nullptr;
}

void TBookmarkListEx::SetCurrentRowSelected(bool Value) {
  db::TDataSet* ds = DataSet();
  // An appended record not yet in the buffers has no bookmark to keep.
  if (Value && ds && ds->ActiveRecord() >= ds->WindowRecordCount()) return;
  // The change tells the grid's selection handler, which may free the grid
  // (and this list with it), clear its columns or close its dataset.
  const ui::TLifeMark alive = FGrid->LifeMark();
  TBMListEx::SetCurrentRowSelected(Value);
  if (!*alive) return;
  FGrid->RepaintRow(FGrid->Row());
  TDBGridExSelection* sel = FGrid->Selection();
  if (sel && sel->SelectionType() != gstRecordBookmarks && Count() > 0) {
    sel->Clear();
    // A list the handler emptied holds no records to call a selection.
    if (*alive && Count() > 0) sel->StoreSelectionType(gstRecordBookmarks);
  }
}

void TBookmarkListEx::Clear() {
  // The change's handler may free the grid, and this list with it: it runs
  // last, once the list has done its part.
  FClearing = true;
  TBMListEx::Clear();
  FClearing = false;
  if (TDBGridExSelection* sel = FGrid->Selection()) sel->SelectionChanged();
}

void TBookmarkListEx::InvalidateOwner() { FGrid->Invalidate(); }

const ui::TObject* TBookmarkListEx::Holder() const { return FGrid; }

void TBookmarkListEx::ListItemChanged(const TBytes& Item) {
  TBMListEx::ListItemChanged(Item);
  if (TDBGridExSelection* sel = FGrid->Selection()) {
    sel->UpdateState();
    if (!FClearing) sel->SelectionChanged();
  }
}

void TBookmarkListEx::NotifyChanged() {
  if (TDBGridExSelection* sel = FGrid->Selection()) sel->UpdateState();
}

ui::TRect TBookmarkListEx::SelectionToGridRect() {
  const ui::TRect none{-1, -1, -1, -1};
  TGridDataLinkEx* link = FGrid->DataLink();
  if (!link || !link->Active() || Count() == 0) return none;
  int first = -1, last = -1;
  const int top = FGrid->TopDataOffset();
  int from = 0, to = link->RecordCount() - 1;
  if (FGrid->UsesMemTableView()) {
    from = FGrid->TopRow() - top;
    to = std::min(from + FGrid->VisibleDataRowCount(), FGrid->RowCount() - top - 1);
  }
  for (int r = from; r <= to; ++r) {
    int index = 0;
    const TBytes bookmark = selection_detail::DataRowBookmark(FGrid, r);
    if (bookmark.empty() || !Find(bookmark, index)) continue;
    if (first < 0) first = r;
    last = r;
  }
  if (first < 0) return none;
  return {0, top + first, FGrid->ColCount() - 1, top + last};
}

}  // namespace grid
