#include "grid/core/grid_data_link_ex.h"

#include "platform/classes/scoped_change.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/custom_db_grid_ex_private.h"
#include "platform/data/dataset.h"
#include "platform/ui/core/actions.h"

namespace grid {

TGridDataLinkEx::TGridDataLinkEx(TCustomDBGridEx* AGrid) : FGrid(AGrid) { SetVisualControl(true); }

TGridDataLinkEx::~TGridDataLinkEx() { ClearMapping(); }

bool TGridDataLinkEx::AddMapping(const String& FieldName) {
  if (FFieldCount >= MaxMapSize) ThrowGridOperationError("Too many columns in the grid's field map");
  db::TDataSet* ds = DataSet();
  db::TField* field = nullptr;
  if (ds) field = FSparseMap ? ds->FindField(FieldName) : ds->FieldByName(FieldName);
  if (FFieldMapSize == FFieldCount) {
    int size = FFieldMapSize == 0 ? 8 : (FFieldMapSize > MaxMapSize / 2 ? MaxMapSize : FFieldMapSize * 2);
    FFieldMap.resize(static_cast<std::size_t>(size), 0);
    FFieldMapSize = size;
  }
  if (field) {
    FFieldMap[static_cast<std::size_t>(FFieldCount)] = field->Index();
    field->FreeNotification(FGrid);
  } else {
    FFieldMap[static_cast<std::size_t>(FFieldCount)] = -1;
  }
  ++FFieldCount;
  return true;
}

void TGridDataLinkEx::ClearMapping() {
  FFieldMap.clear();
  FFieldMap.shrink_to_fit();
  FFieldMapSize = 0;
  FFieldCount = 0;
}

void TGridDataLinkEx::Reset() {
  if (FModified)
    RecordChanged(nullptr);
  else if (db::TDataSet* ds = DataSet())
    ds->Cancel();
}

bool TGridDataLinkEx::DefaultFields() const {
  db::TDataSet* ds = DataSet();
  if (!ds) return true;
  if (FSparseMap)
    for (int i = 0; i < FFieldCount; ++i)
      if (FFieldMap[static_cast<std::size_t>(i)] < 0) return false;
  return ds->DefaultFields();
}

db::TField* TGridDataLinkEx::FieldForColumn(int Column) const {
  int index = FieldIndexForColumn(Column);
  db::TDataSet* ds = DataSet();
  if (index < 0 || !ds || index >= ds->FieldCount()) return nullptr;
  return ds->Fields(index);
}

int TGridDataLinkEx::FieldIndexForColumn(int Column) const {
  if (Column < 0 || Column >= FFieldCount) return -1;
  return FFieldMap[static_cast<std::size_t>(Column)];
}

void TGridDataLinkEx::TakeBookmark() {
  if (Active())
    if (db::TDataSet* ds = DataSet()) FLastBookmark = ds->GetBookmark();
}

// What the grid does on each notice below may run handlers that free the
// grid, and this link with it: nothing of the link is touched after that.
void TGridDataLinkEx::ActiveChanged() {
  const ui::TLifeMark alive = FGrid->LifeMark();
  FGrid->DataLinkActiveChanged(Active());
  if (!*alive) return;
  FModified = false;
  if (Active()) TakeBookmark();
}

void TGridDataLinkEx::DataEvent(db::TDataEvent Event, std::intptr_t Info) {
  const ui::TLifeMark alive = FGrid->LifeMark();
  try {
    db::TDataLink::DataEvent(Event, Info);
  } catch (const EPaintAbandoned&) {
    // The dataset's change stands: the grid that was to show it is gone, or
    // a handler took away the cell it was following the change with. Only
    // a paint of the grid that goes on takes the abort itself.
    if (*alive && TCustomDBGridExPrivate::Of(FGrid)->FPaintDepth > 0) throw;
    return;
  }
  if (*alive && Event == db::deDisabledStateChange) FGrid->DataLinkFieldsRemade();
}

// While a row paints, the dataset's active record is that row's for the
// paint only. A handler that disables and enables the controls meanwhile
// announces a change that is no move of the grid's record; followed, it
// would put the grid's current row on the painted row. Painting changes
// nothing but pixels: such announcements are passed over.
bool TGridDataLinkEx::InRowPaint() const { return TCustomDBGridExPrivate::Of(FGrid)->FDrawRecordDepth > 0; }

void TGridDataLinkEx::DataSetChanged() {
  // A cell handler run by the change (the editor reloading its cell) that
  // disables and enables the controls announces the change again: followed,
  // the two would call each other without end.
  if (InRowPaint() || FInDataSetChanged) return;
  const ui::TLifeMark alive = FGrid->LifeMark();
  {
    ui::TScopedValue inside(FInDataSetChanged, true, alive);
    FGrid->HandleDataSetChanged();
  }
  if (!*alive) return;
  FModified = false;
  TakeBookmark();
}

void TGridDataLinkEx::DataSetScrolled(int Distance) {
  if (InRowPaint()) return;
  const ui::TLifeMark alive = FGrid->LifeMark();
  FGrid->ScrollData(Distance);
  if (*alive) TakeBookmark();
}

void TGridDataLinkEx::EditingChanged() { FGrid->InvalidateIndicatorCell(); }

void TGridDataLinkEx::FocusControl(db::TField** Field) {
  if (!Field || !*Field) return;
  // The column's exit and enter handlers may free the grid, and this link with it.
  const ui::TLifeMark alive = FGrid->LifeMark();
  FGrid->SetSelectedField(*Field);
  if (!*alive) return;
  if (FGrid->SelectedField() == *Field) {
    if (FGrid->TakeFocus()) {
      *Field = nullptr;
      TCustomDBGridExPrivate::EnterEditorMode(FGrid);
    }
    return;
  }
  // Shown by hidden columns only: the grid takes the focus but opens no
  // editor, and leaves the request to a control that shows the field.
  for (int i = 0; i < FieldCount(); ++i)
    if (FieldForColumn(i) == *Field) {
      FGrid->TakeFocus();
      return;
    }
}

void TGridDataLinkEx::LayoutChanged() {
  const ui::TLifeMark alive = FGrid->LifeMark();
  {
    ui::TScopedValue fromDataset(TCustomDBGridExPrivate::Of(FGrid)->FLayoutFromDataset, true, alive);
    FGrid->RelayoutGrid();
  }
  if (*alive) db::TDataLink::LayoutChanged();
}

void TGridDataLinkEx::RecordChanged(db::TField* Field) {
  const ui::TLifeMark alive = FGrid->LifeMark();
  FGrid->HandleRecordChanged(Field);
  if (*alive) FModified = false;
}

void TGridDataLinkEx::UpdateData() {
  if (FInUpdateData) return;
  const ui::TLifeMark alive = FGrid->LifeMark();
  ui::TScopedValue updating(FInUpdateData, true, alive);
  if (FModified) FGrid->UpdateData();
  if (*alive) FModified = false;
}

bool TGridDataLinkEx::ExecuteAction(ui::TBasicAction* Action) {
  db::TDataSource* source = DataSource();
  if (!Action || !source || !Action->HandlesTarget(source)) return false;
  Action->ExecuteTarget(source);
  return true;
}

bool TGridDataLinkEx::UpdateAction(ui::TBasicAction* Action) {
  db::TDataSource* source = DataSource();
  if (!Action || !source || !Action->HandlesTarget(source)) return false;
  Action->UpdateTarget(source);
  return true;
}

}  // namespace grid
