// What the grid's hostile handlers do to what called them: free the grid,
// clear its columns, close its dataset or drop its group levels.
#pragma once

#include <functional>

#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/grouping/db_grid_ex_data_groups_ex.h"
#include "platform/classes/classes.h"
#include "platform/data/dataset.h"

namespace gridtest {

enum Hostility { FreeGrid, ClearColumns, CloseDataSet, DropGroupLevels };
inline const char* const kHostility[] = {"frees the grid", "clears the columns", "closes the dataset",
                                         "drops the group levels"};

inline void DoHostile(Hostility What, grid::TCustomDBGridEx* Grid, db::TDataSet* Data) {
  if (What == FreeGrid)
    ui::Free(Grid);
  else if (What == ClearColumns)
    Grid->Columns()->Clear();
  else if (What == DropGroupLevels)
    Grid->DataGrouping()->GroupLevels()->Clear();
  else
    Data->Close();
}

// A handler's action that does What once, however often it is called.
inline std::function<void()> HostileOnce(Hostility What, grid::TCustomDBGridEx* Grid, db::TDataSet* Data,
                                         bool& Fired) {
  return [What, Grid, Data, &Fired] {
    if (Fired) return;
    Fired = true;
    DoHostile(What, Grid, Data);
  };
}

}  // namespace gridtest
