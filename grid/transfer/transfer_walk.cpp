#include "grid/transfer/transfer_walk.h"

#include "grid/core/custom_db_grid_ex.h"
#include "platform/data/data_source.h"
#include "platform/data/dataset.h"

namespace grid {

void TTransferWalk::Begin(TCustomDBGridEx* Grid) {
  grid_ = Grid;
  dataSet_ = Grid && Grid->DataSource() ? Grid->DataSource()->DataSet() : nullptr;
  gridAlive_ = Grid ? Grid->LifeMark() : nullptr;
  dataSetAlive_ = dataSet_ ? dataSet_->LifeMark() : nullptr;
  broken_ = false;
  moves_ = dataSet_ ? dataSet_->CursorMoves() : 0;
}

bool TTransferWalk::Stands() const {
  const bool stands = dataSet_ && *gridAlive_ && *dataSetAlive_ && grid_->DataSource() &&
                      grid_->DataSource()->DataSet() == dataSet_ && dataSet_->Active();
  if (!stands) broken_ = true;
  return stands;
}

bool TTransferWalk::OnTrack() const {
  if (!Stands()) return false;
  if (dataSet_->CursorMoves() == moves_) return true;
  broken_ = true;
  return false;
}

void TTransferWalk::Resume() {
  if (Stands()) moves_ = dataSet_->CursorMoves();
}

std::uint64_t TTransferWalk::Moves() const { return dataSet_->CursorMoves(); }

void TTransferWalk::PostEdit() { dataSet_->CheckBrowseMode(); }

}  // namespace grid
