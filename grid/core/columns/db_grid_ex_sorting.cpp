// Sort marking: the list of sort-marked columns and when a change of the
// markers is applied to the dataset.
#include <algorithm>

#include "grid/core/columns/column_title_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/custom_db_grid_ex_private.h"
#include "grid/core/db_grid_ex_center.h"
#include "platform/ui/core/keys.h"

namespace grid {

using namespace ui;

namespace {
constexpr int kMaxSortPosition = 1024;
}  // namespace

void TCustomDBGridEx::SetSortMarkedColumns() {
  FPrivate->FSortMarkedColumns.clear();
  const int count = FColumns->Count();
  // Gaps in the positions are kept, but a position no sort could reach (a
  // damaged stored value) would only make a huge list of nothing.
  const int limit = std::max(count, kMaxSortPosition);
  for (int i = 0; i < count; ++i) {
    TColumnEx* column = FColumns->ColumnAt(i);
    const int index = column->Title()->SortIndex();
    if (index <= 0 || index > limit) continue;
    if (static_cast<int>(FPrivate->FSortMarkedColumns.size()) < index)
      FPrivate->FSortMarkedColumns.resize(index, nullptr);
    FPrivate->FSortMarkedColumns[index - 1] = column;
  }
}

void TCustomDBGridEx::KeepFirstSortMarker() {
  SetSortMarkedColumns();
  TColumnEx* first = nullptr;
  for (TColumnEx* column : FPrivate->FSortMarkedColumns)
    if (column) {
      first = column;
      break;
    }
  // Inside an update the titles take marker and index as given, without
  // renumbering each other; ending it rebuilds the list and the layout.
  {
    const ui::TUpdateLock update(FColumns.get());
    for (int i = 0; i < FColumns->Count(); ++i) {
      TColumnTitleEx* title = FColumns->ColumnAt(i)->Title();
      if (FColumns->ColumnAt(i) == first) {
        title->SetSortIndex(1);
      } else if (title->SortMarker() != smNoneEx || title->SortIndex() != 0) {
        title->SetSortMarker(smNoneEx);
        title->SetSortIndex(0);
      }
    }
  }
  SetSortMarkedColumns();
  Invalidate();
}

void TCustomDBGridEx::SortMarkingChanged() {
  if (!FOptionsEx.Contains(dghAutoSortMarking)) return;
  if (OnSortMarkingChanged)
    Fire(this, OnSortMarkingChanged, this);
  else
    DefaultApplySorting();
}

void TCustomDBGridEx::DefaultApplySorting() {
  if (FPrivate->FCenter) FPrivate->FCenter->ApplySorting(this);
}

// Ctrl+clicks on titles collect sort columns; releasing Ctrl applies them once.
void TCustomDBGridEx::DoKeyUp(std::uint16_t& Key, TShiftState Shift) {
  if (FPrivate->FSortMarking && Key == VK_CONTROL) {
    FPrivate->FSortMarking = false;
    // The sorting handler may free the grid: the key is then used up.
    const TLifeMark alive = LifeMark();
    SortMarkingChanged();
    if (!*alive) {
      Key = 0;
      return;
    }
  }
  TCustomGridEx::DoKeyUp(Key, Shift);
}

}  // namespace grid
