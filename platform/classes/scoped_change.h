// The two shapes every property setter and re-entrancy flag takes: store a
// value and react only when it really changed; hold a value for the length of
// a call and put the old one back however the call ends.
#pragma once

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace ui {

// What every guard below does on the way out. A clean-up may raise itself
// (ending an update repaints and fires handlers): on the normal path that
// exception reaches the caller, as it did when the clean-up was a plain
// statement after the block. While another exception unwinds the scope, the
// clean-up still runs but what it raises is dropped: the first exception says
// what went wrong, the second is most often its consequence, and a second
// exception leaving a destructor would end the program.
class TCleanupScope {
 protected:
  TCleanupScope() : uncaught_(std::uncaught_exceptions()) {}
  TCleanupScope(const TCleanupScope&) = delete;
  TCleanupScope& operator=(const TCleanupScope&) = delete;
  // Whether the scope is being left by an exception.
  bool Unwinding() const { return std::uncaught_exceptions() > uncaught_; }
  template <class F>
  void Leave(F&& Cleanup) {
    if (!Unwinding()) {
      std::forward<F>(Cleanup)();
      return;
    }
    try {
      std::forward<F>(Cleanup)();
    } catch (...) {
      // Keeps the exception already in flight; see above.
    }
  }

 private:
  int uncaught_;
};

// Runs Cleanup when the scope ends, however it ends.
template <class F>
class TScopeExit : TCleanupScope {
 public:
  explicit TScopeExit(F Cleanup) : cleanup_(std::move(Cleanup)) {}
  ~TScopeExit() noexcept(false) { Leave(cleanup_); }

 private:
  F cleanup_;
};

// Whether the target of a guard below lives on: a handler run inside the
// scope may free it (a control, a grid), and then there is nothing left to
// end. Targets without a life mark are taken to live, and so is one already
// in its teardown when the scope began (its own clean-up stays balanced).
template <class T>
class TTargetLife {
 protected:
  void Mark(const T* Target) {
    if constexpr (requires(const T& t) { t.LifeMark(); }) {
      std::shared_ptr<const bool> alive = Target->LifeMark();
      if (*alive) alive_ = std::move(alive);
    }
  }
  bool Lives() const { return !alive_ || *alive_; }

 private:
  std::shared_ptr<const bool> alive_;
};

// Calls Begin on the target now and End when the scope ends: a lock pair of
// one class, named once in that class's header. A null target locks nothing;
// a target freed inside the scope is not called again.
template <class T, void (T::*Begin)(), void (T::*End)()>
class TCallPair : TCleanupScope, TTargetLife<T> {
 public:
  explicit TCallPair(T& Target) : TCallPair(&Target) {}
  explicit TCallPair(T* Target) : target_(Target) {
    if (!target_) return;
    this->Mark(target_);
    (target_->*Begin)();
  }
  ~TCallPair() noexcept(false) {
    if (target_ && this->Lives()) Leave([this] { (target_->*End)(); });
  }

 private:
  T* target_;
};

// Ends a change one of two ways: Commit when the scope ends normally, Cancel
// when an exception leaves it, so a change that failed half way is dropped
// rather than applied (a layout laid out, a record posted). Begin, when
// given, starts the change now; otherwise the caller has started it (Edit,
// Insert, Append) before building the guard. Commit() ends the change early,
// inside the scope: when it raises, the guard cancels on the way out, as a
// record that cannot be posted is not left in edit. A null target does
// nothing, nor does a target freed inside the scope.
template <class T, void (T::*OnCommit)(), void (T::*OnCancel)(), void (T::*OnBegin)() = nullptr>
class TCommitOrCancel : TCleanupScope, TTargetLife<T> {
 public:
  explicit TCommitOrCancel(T& Target) : TCommitOrCancel(&Target) {}
  explicit TCommitOrCancel(T* Target) : target_(Target) {
    if (target_) this->Mark(target_);
    if constexpr (kHasBegin)
      if (target_) (target_->*OnBegin)();
  }
  ~TCommitOrCancel() noexcept(false) {
    if (!target_ || !this->Lives()) return;
    T* target = target_;
    if (Unwinding())
      Leave([target] { (target->*OnCancel)(); });
    else
      (target->*OnCommit)();
  }
  // Told by the argument's identity, not by comparing it with null: that
  // comparison is no constant expression under the undefined-behaviour
  // sanitizer, which instruments member pointer comparisons.
  static constexpr bool kHasBegin = !std::is_same_v<std::integral_constant<decltype(OnBegin), OnBegin>,
                                                    std::integral_constant<decltype(OnBegin), nullptr>>;

  void Commit() {
    if (!target_ || !this->Lives()) return;
    (target_->*OnCommit)();
    target_ = nullptr;
  }
  // Leaves the ending to the caller, who ends the change another way.
  void Release() { target_ = nullptr; }

 private:
  T* target_;
};

// BeginUpdate now, EndUpdate when the scope ends, on any object with the pair
// (string lists, collections, stores). A null target locks nothing, nor
// does one freed inside the scope.
template <class T>
class TUpdateLock : TCleanupScope, TTargetLife<T> {
 public:
  explicit TUpdateLock(T& Target) : TUpdateLock(&Target) {}
  explicit TUpdateLock(T* Target) : target_(Target) {
    if (!target_) return;
    this->Mark(target_);
    target_->BeginUpdate();
  }
  ~TUpdateLock() noexcept(false) {
    if (target_ && this->Lives()) Leave([this] { target_->EndUpdate(); });
  }

 private:
  T* target_;
};

// DisableControls now, EnableControls when the scope ends: a dataset walked
// or moved without its controls following every step. A null dataset is
// left alone, and so is one a handler run inside the scope freed.
template <class T>
class TControlsDisabled : TCleanupScope, TTargetLife<T> {
 public:
  explicit TControlsDisabled(T& DataSet) : TControlsDisabled(&DataSet) {}
  explicit TControlsDisabled(T* DataSet) : dataSet_(DataSet) {
    if (!dataSet_) return;
    this->Mark(dataSet_);
    dataSet_->DisableControls();
  }
  ~TControlsDisabled() noexcept(false) {
    if (dataSet_ && this->Lives()) Leave([this] { dataSet_->EnableControls(); });
  }

 private:
  T* dataSet_;
};

// Stores Value in Field and calls Changed() when the two differed; setting a
// property to what it holds repaints, resizes or notifies nothing. Answers
// whether it changed.
template <class T, class V, class F>
bool SetChanged(T& Field, V&& Value, F&& Changed) {
  if (Field == Value) return false;
  Field = std::forward<V>(Value);
  std::forward<F>(Changed)();
  return true;
}

// Sets Target to During for the object's lifetime and restores the value it
// found on the way out, also when an exception leaves the scope, so a
// "busy" flag cannot stay set after a handler raised. Given the life mark
// of the object that holds Target, nothing is written back when a handler
// run inside the scope freed that object.
template <class T>
class TScopedValue {
 public:
  TScopedValue(T& Target, std::type_identity_t<T> During) : target_(Target), saved_(Target) {
    target_ = std::move(During);
  }
  TScopedValue(T& Target, std::type_identity_t<T> During, std::shared_ptr<const bool> HolderLives)
      : TScopedValue(Target, std::move(During)) {
    holderLives_ = std::move(HolderLives);
  }
  ~TScopedValue() {
    if (!holderLives_ || *holderLives_) target_ = std::move(saved_);
  }
  TScopedValue(const TScopedValue&) = delete;
  TScopedValue& operator=(const TScopedValue&) = delete;

 private:
  T& target_;
  T saved_;
  std::shared_ptr<const bool> holderLives_;
};

}  // namespace ui
