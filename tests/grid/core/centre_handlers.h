// The grids' centre is one object shared by every grid: a test that gives
// it handlers takes them back before the next test (or case) runs.
#pragma once

#include "grid/core/db_grid_ex_center.h"
#include "grid/core/db_grid_ex_module.h"

namespace gridtest {

inline void ForgetCentreHandlers() {
  if (grid::TDBGridExCenter* centre = grid::GetDefaultGridCenter()) {
    centre->OnApplyFilter = nullptr;
    centre->OnApplySorting = nullptr;
    centre->OnBuildIndicatorTitleMenu = nullptr;
    centre->OnCellMouseClick = nullptr;
    centre->OnIndicatorTitleMouseDown = nullptr;
    centre->OnFillSTFilterListValues = nullptr;
    centre->OnLocateText = nullptr;
  }
}

}  // namespace gridtest
