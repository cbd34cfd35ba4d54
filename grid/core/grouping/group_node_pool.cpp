#include "grid/core/grouping/group_node_pool.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define JQ_POOL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define JQ_POOL_SANITIZED 1
#endif
#endif

namespace grid {

namespace {

// Blocks are aligned to their size, so a node's block is found from its
// address alone.
constexpr std::size_t kBlockBytes = std::size_t(1) << 18;

constexpr std::size_t Rounded(std::size_t Bytes) {
  constexpr std::size_t align = alignof(std::max_align_t);
  return (Bytes + align - 1) / align * align;
}

// The head of a block; its slots follow. A block with a free slot is in the
// list of open blocks; one whose every slot is free goes back to the heap,
// so grouping a million records and then ungrouping them leaves nothing
// held while another grid, or the same grid's root, keeps a node or two.
struct TBlock {
  TBlock* prev = nullptr;
  TBlock* next = nullptr;
  void* free = nullptr;    // each free slot starts with the next one's address
  std::size_t carved = 0;  // slots handed out at least once
  std::size_t used = 0;
};

#if !defined(JQ_POOL_SANITIZED)
struct TPoolState {
  std::mutex lock;
  TBlock* open = nullptr;
};

// Never destroyed: a grid that outlives the statics still gives its nodes back.
TPoolState& State() {
  static TPoolState* state = new TPoolState;
  return *state;
}

void Unlink(TPoolState& S, TBlock* B) {
  if (B->prev) B->prev->next = B->next;
  if (B->next) B->next->prev = B->prev;
  if (S.open == B) S.open = B->next;
  B->prev = B->next = nullptr;
}

void LinkFirst(TPoolState& S, TBlock* B) {
  B->prev = nullptr;
  B->next = S.open;
  if (S.open) S.open->prev = B;
  S.open = B;
}

#endif

}  // namespace

void* TGroupNodePool::Take(std::size_t Size, std::size_t Slot) {
#if defined(JQ_POOL_SANITIZED)
  // The sanitizer watches each node on its own.
  (void)Slot;
  return ::operator new(Size);
#else
  if (Size != Slot) return ::operator new(Size);
  const std::size_t bytes = Rounded(Slot);
  const std::size_t slots = (kBlockBytes - Rounded(sizeof(TBlock))) / bytes;
  TPoolState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  TBlock* b = s.open;
  if (!b) {
    void* raw = std::aligned_alloc(kBlockBytes, kBlockBytes);
    if (!raw) throw std::bad_alloc();
    b = new (raw) TBlock;
    LinkFirst(s, b);
  }
  void* node;
  if (b->free) {
    node = b->free;
    b->free = *static_cast<void**>(node);
  } else {
    // Slots never used are taken in turn: a fresh block is not walked.
    node = reinterpret_cast<std::byte*>(b) + Rounded(sizeof(TBlock)) + b->carved * bytes;
    ++b->carved;
  }
  ++b->used;
  if (!b->free && b->carved == slots) Unlink(s, b);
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
  const std::size_t slots = (kBlockBytes - Rounded(sizeof(TBlock))) / Rounded(Slot);
  auto* b = reinterpret_cast<TBlock*>(reinterpret_cast<std::uintptr_t>(Node) & ~(kBlockBytes - 1));
  TPoolState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  const bool wasFull = !b->free && b->carved == slots;
  *static_cast<void**>(Node) = b->free;
  b->free = Node;
  if (--b->used == 0) {
    if (!wasFull) Unlink(s, b);
    b->~TBlock();
    std::free(b);
    return;
  }
  if (wasFull) LinkFirst(s, b);
#endif
}

}  // namespace grid
