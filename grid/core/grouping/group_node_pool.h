// Storage for the nodes of grouped rows. Grouping makes one node per record,
// a hundred thousand at a time, and regrouping drops them all again: taken
// from large blocks, a node costs a pointer swap instead of a heap search,
// and a block goes back to the heap once its last node is given back.
#pragma once

#include <cstddef>

namespace grid {

class TGroupNodePool {
 public:
  // Slot is the size of the nodes the pool holds; other sizes go to the heap.
  static void* Take(std::size_t Size, std::size_t Slot);
  static void Give(void* Node, std::size_t Size, std::size_t Slot);
};

}  // namespace grid
