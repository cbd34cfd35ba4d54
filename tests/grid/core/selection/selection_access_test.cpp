// Who may change a selection's shape: the selection kinds themselves, as
// they are made; a user of the grid only reads it.
#include <gtest/gtest.h>

#include "grid/core/selection/db_grid_ex_selection.h"

namespace {

using namespace grid;

template <class T>
concept ShapeWritable = requires(T& s) {
  s.SetSelectionType(gstAll);
};
template <class T>
concept ShapeStorable = requires(T& s) {
  s.StoreSelectionType(gstAll);
};

TEST(SelectionShape, IsReadOnlyOutsideTheSelectionKinds) {
  static_assert(!ShapeWritable<TDBGridExSelection>);
  static_assert(!ShapeStorable<TDBGridExSelection>);
  static_assert(requires(const TDBGridExSelection& s) { s.SelectionType(); });
  SUCCEED();
}

}  // namespace
