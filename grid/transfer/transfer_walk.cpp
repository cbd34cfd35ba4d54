#include "grid/transfer/transfer_walk.h"

#include "grid/core/custom_db_grid_ex.h"
#include "platform/data/data_source.h"
#include "platform/data/dataset.h"

namespace grid {

void TTransferWalk::Begin(TCustomDBGridEx* Grid) {
  FGrid = Grid;
  FDataSet = Grid && Grid->DataSource() ? Grid->DataSource()->DataSet() : nullptr;
  FGridAlive = Grid ? Grid->LifeMark() : nullptr;
  FDataSetAlive = FDataSet ? FDataSet->LifeMark() : nullptr;
  FBroken = false;
  FMoves = FDataSet ? FDataSet->CursorMoves() : 0;
}

bool TTransferWalk::Stands() const {
  const bool stands = FDataSet && *FGridAlive && *FDataSetAlive && FGrid->DataSource() &&
                      FGrid->DataSource()->DataSet() == FDataSet && FDataSet->Active();
  if (!stands) FBroken = true;
  return stands;
}

bool TTransferWalk::OnTrack() const {
  if (!Stands()) return false;
  if (FDataSet->CursorMoves() == FMoves) return true;
  FBroken = true;
  return false;
}

void TTransferWalk::Resume() {
  if (Stands()) FMoves = FDataSet->CursorMoves();
}

std::uint64_t TTransferWalk::Moves() const { return FDataSet->CursorMoves(); }

void TTransferWalk::PostEdit() { FDataSet->CheckBrowseMode(); }

}  // namespace grid
