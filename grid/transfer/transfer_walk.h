// Whether a walk of a grid's records (a copy, an export, a paste, an
// import, a delete) may go on after a step that ran handlers.
#pragma once

#include <cstdint>

#include "platform/classes/classes.h"

namespace db {
class TDataSet;
}

namespace grid {

class TCustomDBGridEx;

// A walk's moves, edits and posts run the dataset's, its fields' and the
// grid's handlers, and any of them may free the grid or its dataset, give
// the grid another dataset, close it, or move it themselves. A walk that
// went on would read what was freed, move a table the user is not working
// in, or write into a record the user did not choose: it stops instead,
// and leaves the grid and dataset as the handler left them.
class TTransferWalk {
 public:
  // Watches Grid and the dataset it shows now (none: the walk never stands).
  void Begin(TCustomDBGridEx* Grid);

  // The grid and its dataset live, the grid still shows that dataset, and
  // the dataset is open.
  bool Stands() const;
  // Whether the dataset the walk began on lives (whatever the grid shows).
  bool DataSetLives() const { return FDataSetAlive && *FDataSetAlive; }
  // Stands, and nothing but the walk's own steps moved the dataset.
  bool OnTrack() const;
  // Runs one of the walk's own moves (one scroll of the dataset: First,
  // Next, GotoBookmark, Delete) and answers OnTrack after it. The record
  // being edited is posted first, as the move would post it, so that a
  // post handler's own move is told from the walk's: the post makes none,
  // the move one scroll, and a handler that moved the dataset more. A
  // delete posts nothing (it drops an edit): PostFirst is false for it.
  template <class F>
  bool Step(F&& Move, bool PostFirst = true) {
    if (!OnTrack()) return false;
    if (PostFirst) {
      PostEdit();
      if (!OnTrack()) return false;
    }
    const std::uint64_t before = Moves();
    Move();
    if (!Stands()) return false;
    // One scroll is announced before and after it; a move at an end makes none.
    if (Moves() - before > 2) return Break();
    FMoves = Moves();
    return true;
  }
  // Takes the dataset's place as the walk's own: after moves the walk
  // made that scroll more than once (the grid's window put back), or
  // after another walk that watched them.
  void Resume();
  // Whether a handler ever stopped the walk.
  bool Broken() const { return FBroken; }

 private:
  std::uint64_t Moves() const;
  void PostEdit();
  bool Break() {
    FBroken = true;
    return false;
  }

  TCustomDBGridEx* FGrid = nullptr;
  db::TDataSet* FDataSet = nullptr;
  ui::TLifeMark FGridAlive;
  ui::TLifeMark FDataSetAlive;
  std::uint64_t FMoves = 0;
  mutable bool FBroken = false;
};

}  // namespace grid
