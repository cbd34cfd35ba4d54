#include <gtest/gtest.h>

#include <malloc.h>

#include <cstring>
#include <vector>

#include "grid/core/grouping/grid_group_data_tree_ex.h"
#include "grid/core/grouping/group_node_pool.h"

namespace {

using grid::TGroupNodePool;

// The size of the nodes the pool serves.
constexpr std::size_t kNode = sizeof(grid::TGroupDataTreeNodeEx);

std::size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// Nodes given back in any order leave the others' contents alone, and the
// memory of blocks whose nodes are all gone goes back to the heap while
// other nodes live on (a grid's root node lives as long as the grid).
TEST(GroupNodePool, GivenBackNodesReturnTheirMemoryAndLeaveTheOthersWhole) {
  void* kept = TGroupNodePool::Take(kNode, kNode);
  std::memset(kept, 0x5A, kNode);
  const std::size_t before = HeapInUse();
  std::vector<unsigned char*> nodes;
  for (int i = 0; i < 50000; ++i) {
    auto* n = static_cast<unsigned char*>(TGroupNodePool::Take(kNode, kNode));
    std::memset(n, i & 0xFF, kNode);
    nodes.push_back(n);
  }
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer's heap keeps no such count
  EXPECT_GT(HeapInUse(), before + 50000 * kNode);
#endif
  // Every other node goes, and comes back with other contents.
  for (std::size_t i = 0; i < nodes.size(); i += 2) TGroupNodePool::Give(nodes[i], kNode, kNode);
  for (std::size_t i = 0; i < nodes.size(); i += 2) {
    nodes[i] = static_cast<unsigned char*>(TGroupNodePool::Take(kNode, kNode));
    std::memset(nodes[i], 0xEE, kNode);
  }
  for (std::size_t i = 1; i < nodes.size(); i += 2)
    for (std::size_t b = 0; b < kNode; ++b) ASSERT_EQ(nodes[i][b], i & 0xFF) << i;
  for (unsigned char* n : nodes) TGroupNodePool::Give(n, kNode, kNode);
  std::vector<unsigned char*>().swap(nodes);
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(HeapInUse(), before + 512 * 1024);
#endif
  for (std::size_t b = 0; b < kNode; ++b) ASSERT_EQ(static_cast<unsigned char*>(kept)[b], 0x5A);
  TGroupNodePool::Give(kept, kNode, kNode);
}

}  // namespace
