// The setter helper, the scoped value and the clean-up guards: what a
// property setter, a re-entrancy flag and every lock pair rely on.
#include "platform/classes/scoped_change.h"

#include <gtest/gtest.h>

#include "platform/classes/classes.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(SetChanged, AssignsAndNotifiesOnlyOnChange) {
  struct Case {
    int held, value;
    bool changed;
  } cases[] = {{0, 0, false}, {0, 1, true}, {5, -5, true}, {7, 7, false}};
  for (const Case& c : cases) {
    int field = c.held, calls = 0;
    int seenInside = -1;
    EXPECT_EQ(ui::SetChanged(field, c.value,
                             [&] {
                               ++calls;
                               seenInside = field;
                             }),
              c.changed)
        << c.held << " -> " << c.value;
    EXPECT_EQ(field, c.value);
    EXPECT_EQ(calls, c.changed ? 1 : 0);
    // The handler runs after the store, so it sees the new value.
    if (c.changed) {
      EXPECT_EQ(seenInside, c.value);
    }
  }
  std::u16string text = u"a";
  int calls = 0;
  ui::SetChanged(text, u"a", [&] { ++calls; });
  ui::SetChanged(text, std::u16string(u"b"), [&] { ++calls; });
  EXPECT_EQ(text, u"b");
  EXPECT_EQ(calls, 1);
}

TEST(ScopedValue, RestoresOnNormalExitAndOnException) {
  bool busy = false;
  {
    ui::TScopedValue guard(busy, true);
    EXPECT_TRUE(busy);
  }
  EXPECT_FALSE(busy);

  EXPECT_THROW(
      {
        ui::TScopedValue guard(busy, true);
        throw std::runtime_error("handler failed");
      },
      std::runtime_error);
  EXPECT_FALSE(busy) << "a raising handler must not leave the flag set";

  // Nested scopes give each level back what it had.
  enum Mode { mIdle, mReading, mWriting } mode = mIdle;
  {
    ui::TScopedValue outer(mode, mReading);
    try {
      ui::TScopedValue inner(mode, mWriting);
      EXPECT_EQ(mode, mWriting);
      throw 1;
    } catch (int) {
    }
    EXPECT_EQ(mode, mReading);
  }
  EXPECT_EQ(mode, mIdle);

  // Held in an object a handler freed inside the scope, the value is not
  // written back (it would be a write to freed memory); held in one that
  // lives, it is.
  for (const bool freed : {false, true}) {
    auto lives = std::make_shared<bool>(true);
    bool flag = false;
    {
      ui::TScopedValue guard(flag, true, lives);
      *lives = !freed;
    }
    EXPECT_EQ(flag, freed);
  }
}

// An object with both lock pairs; it records every call and can be told to
// raise from EndUpdate, as a list whose change handler fails would.
struct TLockable {
  std::vector<std::string>* log;
  std::string name;
  bool endRaises = false;
  int updates = 0;
  void BeginUpdate() {
    ++updates;
    log->push_back("begin " + name);
  }
  void EndUpdate() {
    --updates;
    log->push_back("end " + name);
    if (endRaises) throw std::logic_error("end " + name + " failed");
  }
  void DisableControls() { log->push_back("disable " + name); }
  void EnableControls() { log->push_back("enable " + name); }
  void Lock() { log->push_back("lock " + name); }
  void Unlock() { log->push_back("unlock " + name); }
  bool postRaises = false;
  void Post() {
    log->push_back("post " + name);
    if (postRaises) throw std::logic_error("post " + name + " refused");
  }
  void Cancel() { log->push_back("cancel " + name); }
};
using TLockPair = ui::TCallPair<TLockable, &TLockable::Lock, &TLockable::Unlock>;

using Log = std::vector<std::string>;

TEST(CleanupGuards, EachGuardCleansUpOnNormalExitAndOnException) {
  struct Case {
    const char* guard;
    Log expected;
  } cases[] = {
      {"update", {"begin a", "body", "end a"}},
      {"controls", {"disable a", "body", "enable a"}},
      {"pair", {"lock a", "body", "unlock a"}},
      {"exit", {"body", "exit"}},
  };
  for (const Case& c : cases) {
    for (bool raise : {false, true}) {
      Log log;
      TLockable a{&log, "a"};
      auto run = [&] {
        const std::string g = c.guard;
        auto body = [&] {
          log.push_back("body");
          if (raise) throw std::runtime_error("body failed");
        };
        if (g == "update") {
          ui::TUpdateLock lock(a);
          body();
        } else if (g == "controls") {
          ui::TControlsDisabled off(&a);
          body();
        } else if (g == "pair") {
          TLockPair lock(a);
          body();
        } else {
          ui::TScopeExit leave([&] { log.push_back("exit"); });
          body();
        }
      };
      if (raise)
        EXPECT_THROW(run(), std::runtime_error) << c.guard;
      else
        run();
      EXPECT_EQ(log, c.expected) << c.guard << (raise ? " raising" : " normal");
    }
  }
}

TEST(CleanupGuards, NullTargetLocksNothing) {
  Log log;
  {
    ui::TUpdateLock lock(static_cast<TLockable*>(nullptr));
    TLockPair pair(static_cast<TLockable*>(nullptr));
    log.push_back("body");
  }
  EXPECT_EQ(log, Log{"body"});
}

// A dataset, a list or a control a handler freed inside the scope is not
// called again on the way out: its teardown ended whatever it held.
TEST(CleanupGuards, ATargetFreedInsideTheScopeIsLeftAlone) {
  struct TLiving : ui::TObject {
    Log* log = nullptr;
    void BeginUpdate() { log->push_back("begin"); }
    void EndUpdate() { log->push_back("end"); }
    void DisableControls() { log->push_back("disable"); }
    void EnableControls() { log->push_back("enable"); }
  };
  const struct {
    const char* Name;
    std::function<void(TLiving*, const std::function<void()>&)> Guard;
    Log Made;
  } cases[] = {
      {"controls disabled",
       [](TLiving* T, const std::function<void()>& Body) {
         ui::TControlsDisabled<TLiving> quiet(T);
         Body();
       },
       {"disable"}},
      {"update lock",
       [](TLiving* T, const std::function<void()>& Body) {
         ui::TUpdateLock<TLiving> lock(T);
         Body();
       },
       {"begin"}},
  };
  for (const auto& c : cases) {
    for (const bool raises : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (raises ? ", raising" : ""));
      Log log;
      auto* target = new TLiving;
      target->log = &log;
      try {
        c.Guard(target, [&] {
          delete target;
          if (raises) throw std::runtime_error("handler failed");
        });
      } catch (const std::runtime_error&) {
      }
      EXPECT_EQ(log, c.Made);
    }
  }
}

TEST(CleanupGuards, CleanupRaisingOnNormalPathReachesCaller) {
  Log log;
  TLockable a{&log, "a", true};
  try {
    ui::TUpdateLock lock(a);
    log.push_back("body");
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "end a failed");
    log.push_back("caught");
  }
  EXPECT_EQ(log, (Log{"begin a", "body", "end a", "caught"}));
  EXPECT_EQ(a.updates, 0);
}

TEST(CleanupGuards, CleanupRaisingWhileUnwindingKeepsTheFirstException) {
  Log log;
  TLockable a{&log, "a", true};
  try {
    ui::TUpdateLock lock(a);
    throw std::runtime_error("body failed");
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "body failed");
    log.push_back("caught");
  } catch (const std::logic_error&) {
    ADD_FAILURE() << "the clean-up's exception replaced the body's";
  }
  // The clean-up ran all the same: the update count is back to zero.
  EXPECT_EQ(log, (Log{"begin a", "end a", "caught"}));
  EXPECT_EQ(a.updates, 0);
}

TEST(CleanupGuards, NestedGuardsUnwindInnermostFirst) {
  for (bool raise : {false, true}) {
    Log log;
    TLockable outer{&log, "outer"}, inner{&log, "inner"};
    try {
      ui::TControlsDisabled off(outer);
      ui::TUpdateLock lock(inner);
      ui::TScopeExit leave([&] { log.push_back("exit"); });
      if (raise) throw std::runtime_error("body failed");
    } catch (const std::runtime_error&) {
      log.push_back("caught");
    }
    Log expected{"disable outer", "begin inner", "exit", "end inner", "enable outer"};
    if (raise) expected.push_back("caught");
    EXPECT_EQ(log, expected) << (raise ? "raising" : "normal");
  }

  // An inner clean-up raising on the normal path still lets the outer ones
  // run; the outer one's own failure does not replace the inner one's.
  Log log;
  TLockable outer{&log, "outer", true}, inner{&log, "inner", true};
  try {
    ui::TUpdateLock first(outer);
    ui::TUpdateLock second(inner);
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "end inner failed");
  }
  EXPECT_EQ(log, (Log{"begin outer", "begin inner", "end inner", "end outer"}));
  EXPECT_EQ(outer.updates, 0);
}

// A guard made inside a handler that runs while another exception unwinds
// (a destructor's clean-up) still lets its own clean-up's exception through.
TEST(CleanupGuards, GuardMadeDuringUnwindingReportsItsOwnFailure) {
  Log log;
  TLockable a{&log, "a", true};
  struct TRunsOnUnwind {
    TLockable* target;
    bool* reported;
    ~TRunsOnUnwind() {
      try {
        ui::TUpdateLock lock(*target);
      } catch (const std::logic_error&) {
        *reported = true;
      }
    }
  };
  bool reported = false;
  try {
    TRunsOnUnwind r{&a, &reported};
    throw std::runtime_error("body failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(reported);
}

}  // namespace

// A change applied on the normal path and dropped on an exception: the
// layout lock, a record being edited.
TEST(CleanupGuards, CommitOrCancelAppliesOnlyAChangeThatCompleted) {
  using TEdit = ui::TCommitOrCancel<TLockable, &TLockable::Post, &TLockable::Cancel>;
  using TLocked = ui::TCommitOrCancel<TLockable, &TLockable::Unlock, &TLockable::Cancel, &TLockable::Lock>;
  struct Case {
    const char* name;
    bool bodyRaises, commitEarly, postRaises;
    Log expected;
  } cases[] = {
      {"ends normally", false, false, false, {"body", "post a"}},
      {"body raises", true, false, false, {"body", "cancel a", "caught"}},
      {"committed early", false, true, false, {"body", "post a", "after"}},
      // A record the dataset refuses to post is not left in edit.
      {"commit refused", false, true, true, {"body", "post a", "cancel a", "caught"}},
      {"commit at the end refused", false, false, true, {"body", "post a", "caught"}},
  };
  for (const Case& c : cases) {
    Log log;
    TLockable a{&log, "a"};
    a.postRaises = c.postRaises;
    try {
      TEdit edit(a);
      log.push_back("body");
      if (c.bodyRaises) throw std::runtime_error("body failed");
      if (c.commitEarly) {
        edit.Commit();
        log.push_back("after");
      }
    } catch (const std::exception&) {
      log.push_back("caught");
    }
    EXPECT_EQ(log, c.expected) << c.name;
  }

  // The begin form locks at once; Release leaves the ending to the caller.
  Log log;
  TLockable a{&log, "a"};
  {
    TLocked lock(a);
    TLocked released(a);
    released.Release();
    TLocked none(static_cast<TLockable*>(nullptr));
  }
  EXPECT_EQ(log, (Log{"lock a", "lock a", "unlock a"}));
}
