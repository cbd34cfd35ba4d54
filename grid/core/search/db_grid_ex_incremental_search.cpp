// The grid's text search and its incremental (in-place) search: typed
// characters extend a search text, the dataset goes to the first record whose
// selected column begins with it, and a typing pause (window timer 2) ends
// the search.
#include "platform/classes/scoped_change.h"
#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/search/search_grid_text.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/custom_db_grid_ex_private.h"
#include "grid/core/db_grid_ex_center.h"
#include "grid/core/db_grid_ex_module.h"
#include "grid/core/grid_data_link_ex.h"
#include "platform/ui/core/timers.h"

namespace grid {

using namespace ui;

TExecuteFindDialogProcEx ExecuteFindDialogProc = nullptr;

bool TCustomDBGridEx::LocateText(TCustomDBGridEx* AGrid, const String& FieldName, const String& Text,
                                 TLocateTextOptionsEx AOptions, TLocateTextDirectionEx Direction,
                                 TLocateTextMatchingEx Matching, TLocateTextTreeFindRangeEx TreeFindRange) {
  BeginWaitCursor();
  bool found = false;
  ui::TScopeExit wait([] { EndWaitCursor(); });
  found = FPrivate->FCenter
              ? FPrivate->FCenter->LocateText(AGrid, FieldName, Text, AOptions, Direction, Matching,
                                              TreeFindRange)
              : SearchGridText(AGrid, FieldName, Text, TreeFindRange, Matching, Direction, AOptions);
  return found;
}

void TCustomDBGridEx::StartInplaceSearch(const String& Text, int TimeOut, TLocateTextDirectionEx Direction) {
  if (!FDataLink->Active()) return;
  String candidate = FPrivate->FInplaceSearchText + Text;
  const String old = FPrivate->FInplaceSearchText;
  bool found = false;
  // The search's handler may free the grid.
  const TLifeMark alive = LifeMark();
  if (!candidate.empty()) {
    TGridPaintLock paint(this);
    // The search moves the dataset; the row sync must not take that move
    // for one made by other means and end the search.
    FPrivate->FInplaceSearchingInProcess = true;
    ui::TScopeExit searched([this, &alive] {
      if (*alive) FPrivate->FInplaceSearchingInProcess = false;
    });
    TLocateTextOptionsEx options{ltoCaseInsensitiveEx, ltoStopOnEscape};
    db::TField* field = SelectedField();
    const bool editFormat = field && field->IsNumeric() && FPrivate->FCenter &&
                            FPrivate->FCenter->PreferEditFormatForNumberFields();
    if (!editFormat) options.Include(ltoMatchFormatEx);
    found = LocateText(this, String(), candidate, options, Direction, ltmFromBegingEx, lttInAllNodesEx);
    if (!*alive) return;
    if (found) {
      // The kept text takes the letter case of the record found.
      // The selected index counts hidden columns too.
      const int index = SelectedIndex();
      TColumnEx* column = index >= 0 && index < FColumns->Count() ? FColumns->ColumnAt(index) : nullptr;
      const String cellText = column ? (editFormat ? column->EditText() : column->DisplayText()) : String();
      if (cellText.size() >= candidate.size()) candidate = cellText.substr(0, candidate.size());
      if (UsesMemTableView()) SafeMoveTop(Row() - VisibleRowCount() / 2);
      if (!*alive) return;
    }
  }
  LeaveEditorMode();
  FPrivate->FInplaceSearching = true;
  FPrivate->FInplaceSearchText = found ? candidate : old;
  RepaintGridRow(this, Row());
  FPrivate->FInplaceSearchTimeOut = TimeOut;
  StartInplaceSearchTimer();
}

void TCustomDBGridEx::StopInplaceSearch() {
  if (!FPrivate->FInplaceSearching) return;
  StopInplaceSearchTimer();
  FPrivate->FInplaceSearching = false;
  FPrivate->FInplaceSearchText.clear();
  RepaintGridRow(this, Row());
  if (FOptions.Contains(dgAlwaysShowEditor) && AlwaysShowsEditor()) EnterEditorMode();
}

void TCustomDBGridEx::StartInplaceSearchTimer() {
  if (FPrivate->FInplaceSearchTimerActive) StopInplaceSearchTimer();
  if (FPrivate->FInplaceSearchTimeOut >= 0) {
    SetTimer(this, kInplaceSearchTimerId, static_cast<unsigned>(FPrivate->FInplaceSearchTimeOut));
    FPrivate->FInplaceSearchTimerActive = true;
  }
}

void TCustomDBGridEx::StopInplaceSearchTimer() {
  if (!FPrivate->FInplaceSearchTimerActive) return;
  KillTimer(this, kInplaceSearchTimerId);
  FPrivate->FInplaceSearchTimerActive = false;
}

}  // namespace grid
