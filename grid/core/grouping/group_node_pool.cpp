#include "grid/core/grouping/group_node_pool.h"

#include <memory>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define JQ_POOL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define JQ_POOL_SANITIZED 1
#endif
#endif

namespace grid {

namespace {

constexpr std::size_t kNodesPerBlock = 1024;

struct TPoolState {
  std::mutex lock;
  void* free = nullptr;  // each free slot starts with the next one's address
  std::size_t live = 0;
  std::vector<std::unique_ptr<std::byte[]>> blocks;
};

// Never destroyed: a grid that outlives the statics still gives its nodes back.
TPoolState& State() {
  static TPoolState* state = new TPoolState;
  return *state;
}

constexpr std::size_t SlotBytes(std::size_t Slot) {
  constexpr std::size_t align = alignof(std::max_align_t);
  return (Slot + align - 1) / align * align;
}

}  // namespace

void* TGroupNodePool::Take(std::size_t Size, std::size_t Slot) {
#if defined(JQ_POOL_SANITIZED)
  // The sanitizer watches each node on its own.
  (void)Slot;
  return ::operator new(Size);
#else
  if (Size != Slot) return ::operator new(Size);
  TPoolState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.free) {
    const std::size_t bytes = SlotBytes(Slot);
    // Uninitialised: every slot is written before it is read.
    s.blocks.emplace_back(new std::byte[bytes * kNodesPerBlock]);
    std::byte* block = s.blocks.back().get();
    for (std::size_t i = kNodesPerBlock; i-- > 0;) {
      void* slot = block + i * bytes;
      *static_cast<void**>(slot) = s.free;
      s.free = slot;
    }
  }
  void* node = s.free;
  s.free = *static_cast<void**>(node);
  ++s.live;
  return node;
#endif
}

void TGroupNodePool::Give(void* Node, std::size_t Size, std::size_t Slot) {
#if defined(JQ_POOL_SANITIZED)
  (void)Size;
  (void)Slot;
  ::operator delete(Node);
#else
  if (!Node) return;
  if (Size != Slot) {
    ::operator delete(Node);
    return;
  }
  TPoolState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  *static_cast<void**>(Node) = s.free;
  s.free = Node;
  if (--s.live == 0) {
    s.free = nullptr;
    s.blocks.clear();
  }
#endif
}

}  // namespace grid
