// The requests of one link whose replies have not come, oldest first.
//
// A controller answers its requests in the order they came, and a reply that
// missed its wait may still arrive during a later one. Knowing which replies
// are still owed tells such a late reply from the awaited one even where the
// index echo cannot (a controller that echoes 0): the first reply that may
// answer an owed request is taken for its reply; one that nothing owed can
// have sent is the awaited reply, and needs no wait for something better.
// A reply may also never come, so what is owed makes a reply wait at most
// once for the one it was taken for, and is forgotten Owed_Hold_Replies reply
// time-outs after it was owed. That is far longer than the link stays wary
// after the fault: a controller sends a late reply whenever it gets to it.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "device_api/command.h"

namespace jq {

constexpr int Owed_Hold_Replies = 20;

class Owed_Replies {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr size_t Limit = 8;

  // `request` went out and its wait ended without its reply. The oldest is
  // dropped when as many are owed as the table holds.
  void Add(const TCommand_Request& request, Clock::time_point now = Clock::now()) {
    if (count_ == Limit) Settle_Through(0);
    owed_at_[count_] = now;
    answered_[count_] = false;
    items_[count_++] = request;
  }

  // A reply to the same request as the one at `position` was taken: that
  // request's own may yet come, but only as long as its fault is fresh.
  void Answered(int position) { answered_[static_cast<size_t>(position)] = true; }
  // The fault lies behind: what was answered is owed no more.
  void Drop_Answered() {
    size_t kept = 0;
    for (size_t i = 0; i < count_; ++i) {
      if (answered_[i]) continue;
      items_[kept] = items_[i];
      owed_at_[kept] = owed_at_[i];
      answered_[kept++] = false;
    }
    count_ = kept;
  }
  // Forgets what was owed before `before`: that reply is not coming.
  void Expire(Clock::time_point before) {
    size_t n = 0;
    while (n < count_ && owed_at_[n] < before) ++n;
    Drop(n);
  }

  // The first owed request a reply with these echoes may answer: the same
  // command, and the same index unless `any_index`; -1 when none.
  int Find(uint16_t command, uint16_t index, bool any_index) const {
    for (size_t i = 0; i < count_; ++i)
      if (items_[i].Command == command && (any_index || items_[i].Index == index)) return static_cast<int>(i);
    return -1;
  }

  const TCommand_Request& At(int position) const { return items_[static_cast<size_t>(position)]; }
  // A request other than `request` is owed (not only its retries).
  bool Owes_Other_Than(const TCommand_Request& request) const {
    for (size_t i = 0; i < count_; ++i)
      if (items_[i].Command != request.Command || items_[i].Index != request.Index ||
          items_[i].Value != request.Value)
        return true;
    return false;
  }

  // A request of `command` other than `request` is owed: a reply echoing
  // nothing of its index may be that one's rather than a retry's.
  bool Owes_Another_Of(uint16_t command, const TCommand_Request& request) const {
    for (size_t i = 0; i < count_; ++i)
      if (items_[i].Command == command &&
          (items_[i].Index != request.Index || items_[i].Value != request.Value))
        return true;
    return false;
  }

  bool Is(int position, const TCommand_Request& request) const {
    const TCommand_Request& r = items_[static_cast<size_t>(position)];
    return r.Command == request.Command && r.Index == request.Index && r.Value == request.Value;
  }

  // The reply to the request at `position` came; those before it never will.
  void Settle_Through(int position) { Drop(static_cast<size_t>(position) + 1); }
  // Replies to the requests before `position` will never come.
  void Settle_Before(int position) { Drop(static_cast<size_t>(position)); }
  // `replies` replies came that nobody awaited, answering the oldest.
  void Settle_Oldest(size_t replies) { Drop(replies < count_ ? replies : count_); }

  size_t Count() const { return count_; }
  void Clear() { count_ = 0; }
  bool Empty() const { return count_ == 0; }

 private:
  void Drop(size_t n) {
    for (size_t i = n; i < count_; ++i) {
      items_[i - n] = items_[i];
      owed_at_[i - n] = owed_at_[i];
      answered_[i - n] = answered_[i];
    }
    count_ -= n;
  }

  std::array<TCommand_Request, Limit> items_{};
  std::array<Clock::time_point, Limit> owed_at_{};
  std::array<bool, Limit> answered_{};
  size_t count_ = 0;
};

}  // namespace jq
