// A list of a grid's columns that does not own them: the grid's visible and
// sort-marked columns, the selected columns.
#pragma once

#include <vector>

namespace grid {

class TColumnEx;

class TColumnsExList : public std::vector<TColumnEx*> {
 public:
  using std::vector<TColumnEx*>::vector;
  using std::vector<TColumnEx*>::operator=;

  TColumnEx* ColumnAt(int Index) const { return at(static_cast<std::size_t>(Index)); }
  void PutColumn(int Index, TColumnEx* Column) { at(static_cast<std::size_t>(Index)) = Column; }
  int Count() const { return static_cast<int>(size()); }
};

}  // namespace grid
