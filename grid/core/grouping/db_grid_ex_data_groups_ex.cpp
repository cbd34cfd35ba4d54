#include "grid/core/grouping/db_grid_ex_data_groups_ex.h"

#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/column_title_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/grouping/grid_group_data_tree_ex.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/grid_data_link_ex.h"
#include "platform/classes/typinfo.h"
#include "platform/ui/core/dialogs.h"

namespace grid {

using ui::TClassBuilder;
using ui::TClassInfo;

// --- a level of the data grid --------------------------------------------------------

const TClassInfo& TDBGridExDataGroupLevelEx::StaticClassInfo() {
  using T = TDBGridExDataGroupLevelEx;
  static const TClassInfo info =
      TClassBuilder<T>("TDBGridExDataGroupLevelEx", &TGridDataGroupLevelEx::StaticClassInfo())
          .Integer("Color", &T::Color, &T::SetColor)
          .StoredWhen(&T::IsColorStored)
          .Str("ColumnName", &T::ColumnName, &T::SetColumnName)
          .Object("Font", "TFont", &T::PublishedFont, &T::SetFont)
          .StoredWhen(&T::IsFontStored)
          .Boolean("ParentColor", &T::ParentColor, &T::SetParentColor, 1)
          .Boolean("ParentFont", &T::ParentFont, &T::SetParentFont, 1)
          .Enum("SortOrder", "TSortOrderEx", {"soAscEx", "soDescEx"}, &T::SortOrder, &T::SetSortOrder,
                soAscEx)
          .Build();
  return info;
}

TDBGridExDataGroupLevelEx::TDBGridExDataGroupLevelEx(ui::TCollection* Collection)
    : TGridDataGroupLevelEx(Collection) {}

TColumnEx* TDBGridExDataGroupLevelEx::Column() const { return dynamic_cast<TColumnEx*>(FColumn); }

TCustomDBGridEx* TDBGridExDataGroupLevelEx::Grid() const {
  TGridDataGroupsEx* groups = DataGroups();
  return groups ? groups->DBGrid() : nullptr;
}

String TDBGridExDataGroupLevelEx::ColumnName() const {
  TColumnEx* column = Column();
  return column ? column->Name() : String();
}

void TDBGridExDataGroupLevelEx::SetColumnName(const String& Value) {
  TCustomDBGridEx* grid = Grid();
  if (!grid) return;
  if (grid->IsLoading()) {
    FLoadingColumnName = Value;
    return;
  }
  SetColumn(grid->Columns()->FindColumnByName(Value));
}

void TDBGridExDataGroupLevelEx::Assign(const ui::TPersistent* Source) {
  TGridDataGroupLevelEx::Assign(Source);
  auto* src = dynamic_cast<const TDBGridExDataGroupLevelEx*>(Source);
  if (!src) return;
  OnGetKeyValue = src->OnGetKeyValue;
  OnGetKeyValueAsText = src->OnGetKeyValueAsText;
  OnGetGroupRowText = src->OnGetGroupRowText;
  // A level of the same grid keeps its column; another grid's level is
  // bound by name to this grid's column.
  TCustomDBGridEx* grid = Grid();
  if (grid && grid->IsLoading())
    FLoadingColumnName = src->Column() ? src->ColumnName() : src->FLoadingColumnName;
  else if (src->Grid() == grid)
    SetColumn(src->FColumn);
  else
    SetColumnName(src->ColumnName());
}

void TDBGridExDataGroupLevelEx::AppearanceChanged() {
  TColumnEx* column = Column();
  TCustomDBGridEx* grid = column ? column->Grid() : nullptr;
  if (!grid) return;
  grid->Invalidate();
  grid->UpdateAllDataRowHeights();
}

namespace {

// Whether a key reader must stop after a handler: the handler freed the
// grid (and with it the grouping) or cleared the columns or the levels.
bool ReadingEnded(const TGridDataGroupsEx* Groups, const ui::TLifeMark& GroupsAlive) {
  return Groups && (!*GroupsAlive || Groups->KeysStale());
}

}  // namespace

// Each handler below may free the grid or clear the columns or the levels,
// this one with them: a handler that did so is followed by no other, and
// this level is not touched again.
rtl::Variant TDBGridExDataGroupLevelEx::GetKeyValue() {
  rtl::Variant key = TGridDataGroupLevelEx::GetKeyValue();
  TGridDataGroupsEx* groups = DataGroups();
  const ui::TLifeMark groupsAlive = groups ? groups->LifeMark() : nullptr;
  const TKeyReadingScope reading(groups);
  TColumnEx* column = Column();
  if (column && column->OnGroupGetKeyValue) {
    ui::Fire(column, column->OnGroupGetKeyValue, Grid(), column, key);
    if (ReadingEnded(groups, groupsAlive)) return key;
  }
  if (column) ui::Fire(this, OnGetKeyValue, Grid(), this, key);
  return key;
}

String TDBGridExDataGroupLevelEx::GetKeyValueAsText(TGroupDataTreeNodeEx* Node) {
  const rtl::Variant key = Node->KeyValue();
  String text = rtl::VarToStr(key);
  TGridDataGroupsEx* groups = DataGroups();
  const ui::TLifeMark groupsAlive = groups ? groups->LifeMark() : nullptr;
  const TKeyReadingScope reading(groups);
  TColumnEx* column = Column();
  if (column && column->OnGroupGetKeyValueAsText) {
    ui::Fire(column, column->OnGroupGetKeyValueAsText, Grid(), Node, key, text);
    if (ReadingEnded(groups, groupsAlive)) return text;
  }
  if (column) ui::Fire(this, OnGetKeyValueAsText, Grid(), Node, key, text);
  return text;
}

String TDBGridExDataGroupLevelEx::GetGroupRowText(TGroupDataTreeNodeEx* Node) {
  String text;
  auto* group = dynamic_cast<TDBGridExDataGroupLevelEx*>(Node->DataGroup());
  if (group && group->Column()) text = group->Column()->Title()->Caption() + u": ";
  TGridDataGroupsEx* groups = DataGroups();
  const ui::TLifeMark groupsAlive = groups ? groups->LifeMark() : nullptr;
  const TKeyReadingScope reading(groups);
  const int count = Node->Count();
  text += GetKeyValueAsText(Node);
  text += u" (" + rtl::IntToStr(count) + u")";
  if (ReadingEnded(groups, groupsAlive)) return text;
  if (Column()) {
    TCustomDBGridEx* grid = Grid();
    if (grid && grid->OnDataGroupGetRowText) {
      ui::Fire(grid, grid->OnDataGroupGetRowText, grid, Node, text);
      if (ReadingEnded(groups, groupsAlive)) return text;
    }
    ui::Fire(this, OnGetGroupRowText, grid, Node, text);
  }
  return text;
}

// --- the settings of the data grid ----------------------------------------------------

const TClassInfo& TDBGridExDataGroupsEx::StaticClassInfo() {
  static const TClassInfo info =
      TClassBuilder<TDBGridExDataGroupsEx>("TDBGridExDataGroupsEx", &TGridDataGroupsEx::StaticClassInfo())
          .Build();
  return info;
}

TDBGridExDataGroupsEx::TDBGridExDataGroupsEx(TCustomDBGridEx* AGrid)
    : TGridDataGroupsEx(AGrid), FDBGrid(AGrid) {
  Init();
}

TDBGridExDataGroupLevelEx* TDBGridExDataGroupsEx::LevelAt(int Index) const {
  return static_cast<TDBGridExDataGroupLevelEx*>(GroupLevels()->LevelAt(Index));
}

TDBGridExDataGroupLevelEx* TDBGridExDataGroupsEx::ActiveLevelAt(int Index) const {
  return static_cast<TDBGridExDataGroupLevelEx*>(ActiveGroupLevelAt(Index));
}

TGridDataGroupLevelsEx* TDBGridExDataGroupsEx::CreateGroupLevels() {
  return new TGridDataGroupLevelsEx(this,
                                    [](ui::TCollection* c) { return new TDBGridExDataGroupLevelEx(c); });
}

void TDBGridExDataGroupsEx::ActiveChanged() {
  TCustomDBGridEx* grid = FDBGrid;
  if (!grid) return;
  const bool linkActive = grid->DataLink() && grid->DataLink()->Active();
  if (FActive && grid->ComponentState().Contains(ui::csDesigning) && !grid->IsLoading() && linkActive &&
      !dynamic_cast<IMemTableEx*>(grid->DataLink()->DataSet()))
    ui::ShowMessage(u"DataSet doesn't support IMemTableEx interface. Groupoing won't work.");
  // The sorting handler the link change runs may free the grid.
  const ui::TLifeMark alive = grid->LifeMark();
  grid->DataLinkActiveChanged(linkActive);
  if (!*alive) return;
  grid->Grouping()->UpdateGroupPanelIndent();
  ui::Fire(grid, grid->OnActiveGroupingStructChanged, grid);
}

void TDBGridExDataGroupsEx::ActiveGroupingStructChanged() {
  TCustomDBGridEx* grid = FDBGrid;
  if (!grid) return;
  // The rebuild's scroll and key handlers may free the grid.
  const ui::TLifeMark alive = grid->LifeMark();
  grid->HandleMemTableRecordEvent(-1, mtrAllChangedEx, -1);
  if (!*alive) return;
  grid->Grouping()->UpdateGroupPanelIndent();
  ui::Fire(grid, grid->OnActiveGroupingStructChanged, grid);
}

void TDBGridExDataGroupsEx::AppearanceChanged() {
  if (!FDBGrid) return;
  FDBGrid->Invalidate();
  FDBGrid->UpdateAllDataRowHeights();
}

void TDBGridExDataGroupsEx::RebuildActiveGroupLevels() {
  TGridDataGroupsEx::RebuildActiveGroupLevels();
  FHotTrackEditButton = -1;
  FHotTrackGroupLevelIdx = -1;
  if (!FDBGrid) return;
  // The sorting handler may free the grid, and these settings with it.
  const ui::TLifeMark alive = FDBGrid->LifeMark();
  if (FDBGrid->DataLink() && FDBGrid->DataLink()->Active()) FDBGrid->SortMarkingChanged();
  if (*alive) FDBGrid->Grouping()->GroupLevelsRebuilt();
}

void TDBGridExDataGroupsEx::ResortLevel(int LevelIndex, TSortOrderEx SortOrder) {
  TGridDataGroupsEx::ResortLevel(LevelIndex, SortOrder);
  if (FDBGrid && FDBGrid->DataLink() && FDBGrid->DataLink()->Active()) FDBGrid->SortMarkingChanged();
}

bool TDBGridExDataGroupsEx::IsGroupingWorks() {
  return FActive && FDBGrid && FDBGrid->DataLink() && FDBGrid->DataLink()->Active() && FDBGrid->MemTable() &&
         ActiveGroupLevelsCount() > 0;
}

void TDBGridExDataGroupsEx::RefreshLevelColumns() {
  for (int i = 0; i < GroupLevels()->Count(); ++i) {
    TDBGridExDataGroupLevelEx* level = LevelAt(i);
    // A level bound by code before loading ended has no name waiting.
    if (!level->LoadingColumnName().empty() || !level->Column())
      level->SetColumnName(level->LoadingColumnName());
  }
}

}  // namespace grid
