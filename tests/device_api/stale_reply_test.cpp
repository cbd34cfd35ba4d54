// A hostile controller on every link: it answers just after the reply time-out,
// answers twice, and refuses. Whatever it does, and however little it has shown
// of its index echo before, no call may return success with a value or a result
// meant for another request. What the old rule let through stays answered:
// repeated acknowledgements, controllers that echo 0 or a fixed index, genuine
// replies after a time-out.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "include/JQ_API.h"
#include "tests/device_api/reply_axes.h"
#include "tests/sim/sim.h"

namespace {

using jqsim::FaultKind;
using namespace replytest;

constexpr int32_t Slot = 3;
constexpr uint16_t Set_Position_Code = 122;  // JQ_M_Set_Axis_Software_P_Now
// How far past the link's reply time-out the hostile controller answers.
constexpr int Late_By_ms = 30;

// The simulated controller behind one slot, on the link under test, and the
// ways it misbehaves.
class Hostile_Peer {
 public:
  explicit Hostile_Peer(Which link) : link_(link) {}
  ~Hostile_Peer() { Close(); }

  bool Open() {
    switch (link_) {
      case Which::Serial:
        pty_ = std::make_unique<jqsim::PtyPort>(sim);
        return JQ_M_Open_UART(Slot, pty_->slave_path().c_str()) == 0;
      case Which::Network:
        listener_ = std::make_unique<jqsim::TcpListener>(sim);
        return JQ_M_Open_Net(Slot, 127, 0, 0, 1, listener_->port()) == 0;
      case Which::USB: {
        // The slot takes the (slot + 1)-th matching device.
        for (int i = 0; i <= Slot; ++i) {
          jqsim::HidDeviceInfo info;
          info.path = "hostile-" + std::to_string(i);
          jqsim::AttachHid(info, i == Slot ? sim : idle_);
        }
        return JQ_M_Open_USB(Slot) == 0;
      }
    }
    return false;
  }

  void Close() {
    pty_.reset();
    listener_.reset();
    if (link_ == Which::USB) jqsim::DetachAllHid();
  }

  // The link closed and opened again, as for another controller.
  bool Reopen() {
    JQ_M_Close_UART(Slot);
    JQ_M_Close_Net(Slot);
    JQ_M_Close_USB(Slot);
    Close();
    return Open();
  }

  int Reply_Timeout_ms() const { return replytest::Reply_Timeout_ms(link_); }

  // Every reply to `code` leaves just after the caller has given up on it.
  void Answer_Late(uint16_t code) {
    sim.SetFault({FaultKind::Delay, Reply_Timeout_ms() + Late_By_ms, -1, static_cast<int>(code)});
  }
  // The next reply to `code` comes twice, the copy `copy_ms` behind.
  void Answer_Twice(uint16_t code, int copy_ms) {
    sim.SetFault({FaultKind::Duplicate, copy_ms, 1, static_cast<int>(code)});
  }
  // The next reply to `code` comes twice: the copy at least `copy_ms` behind,
  // and right ahead of the controller's answer to the next request, in one
  // write, however late the controller or the caller runs.
  void Answer_Twice_Ahead_Of_Next(uint16_t code, int copy_ms) {
    sim.SetFault({FaultKind::CopyWithNext, copy_ms, 1, static_cast<int>(code)});
  }
  void Refuse(uint16_t code, bool refuse) { sim.SetStatus(code, refuse ? 1 : 0); }

  // Waits until every reply that will leave has left (a USB controller's
  // replies to the requests still in the log).
  bool Settle() { return replytest::Settle(sim, link_); }

  jqsim::Controller sim;

 private:
  Which link_;
  jqsim::Controller idle_;
  std::unique_ptr<jqsim::PtyPort> pty_;
  std::unique_ptr<jqsim::TcpListener> listener_;
};

// The library and one hostile controller on the link under test, with its axes.
class Stale_Reply_Fixture : public ::testing::Test {
 protected:
  virtual Which Link() const = 0;

  void SetUp() override {
    ASSERT_EQ(JQ_Init(), 0);
    peer_ = std::make_unique<Hostile_Peer>(Link());
    Give_Axes(peer_->sim);
    ASSERT_TRUE(peer_->Open());
  }
  void TearDown() override {
    JQ_DeInit();
    peer_.reset();
  }

  // A host's first look at its axes, answered in time: the controller shows
  // whether it echoes the index, with another command than the ones tried later.
  void Read_Encoders(uint16_t first, uint16_t last) { replytest::Read_Encoders(Slot, first, last); }

  // Reads an axis position; a success must carry this axis's own value, a
  // failure leaves 0.
  int32_t Poll(uint16_t axis, const std::string& what) {
    int32_t position = 0;
    const int32_t result = replytest::Poll(Slot, axis, what, position);
    if (result != 0) {
      EXPECT_EQ(position, 0) << what;
    }
    return result;
  }

  // A success answered twice, the copy 0 to 20 ms behind, then a refused
  // setter of another axis, ten times: the refusal must stay a failure.
  void Copy_Then_Refuse() {
    const int copies_ms[] = {0, 2, 5, 10, 20};
    for (int trial = 0; trial < 10; ++trial) {
      const int copy_ms = copies_ms[trial % 5];
      SCOPED_TRACE("trial " + std::to_string(trial) + ", copy " + std::to_string(copy_ms) + " ms behind");
      peer_->Answer_Twice(Set_Position_Code, copy_ms);
      EXPECT_EQ(JQ_M_Set_Axis_Software_P_Now(Slot, 1, 500 + trial), 0);
      peer_->Refuse(Set_Position_Code, true);
      EXPECT_EQ(JQ_M_Set_Axis_Software_P_Now(Slot, 2, 700 + trial), -1) << "the refused setter succeeded";
      peer_->Refuse(Set_Position_Code, false);
      ASSERT_TRUE(peer_->Settle());
    }
  }

  // One poll of `axis` left unanswered: the link has shown a fault.
  void Time_Out_Once(uint16_t axis) {
    peer_->sim.SetFault({FaultKind::Silence, 0, 1, Position_Code});
    Poll(axis, "silent");
    peer_->sim.ClearLog();
    ASSERT_TRUE(peer_->Settle());
  }

  std::unique_ptr<Hostile_Peer> peer_;
};

// The link, and how many encoders the host reads in time before the faults
// start: none (the controller has shown nothing of its index echo), one (it has
// echoed one index, as a controller with a fixed echo may), or two.
class StaleReply : public Stale_Reply_Fixture, public ::testing::WithParamInterface<std::tuple<Which, int>> {
 protected:
  Which Link() const override { return std::get<0>(GetParam()); }
  void Warm_Up() {
    const int reads = std::get<1>(GetParam());
    if (reads > 0) Read_Encoders(1, static_cast<uint16_t>(reads));
  }
};

// Every reply to the position poll leaves just after its caller gave up, so
// each one arrives while the next axis is awaited. The command has not been
// seen before on this link.
TEST_P(StaleReply, LateRepliesNeverAnswerTheNextAxis) {
  ASSERT_NO_FATAL_FAILURE(Warm_Up());
  peer_->Answer_Late(Position_Code);
  for (uint16_t axis = 0; axis < Axes; ++axis) Poll(axis, "late");
  peer_->sim.ClearFaults();
  // The late replies still on their way answer nothing either.
  for (uint16_t axis = 0; axis < Axes; ++axis) Poll(axis, "after the fault");
  ASSERT_TRUE(peer_->Settle());
  for (uint16_t axis = 0; axis < Axes; ++axis) EXPECT_EQ(Poll(axis, "clean"), 0) << "axis " << axis;
}

// A success answered twice, then a refused command of the same code for
// another axis: the copy, whether it arrives before the refused request goes
// out or just after, must not turn the refusal into success.
TEST_P(StaleReply, CopyOfASuccessDoesNotAnswerARefusalForAnotherAxis) {
  if (Link() == Which::USB) GTEST_SKIP() << "a USB controller sends each report once";
  ASSERT_NO_FATAL_FAILURE(Warm_Up());
  ASSERT_NO_FATAL_FAILURE(Copy_Then_Refuse());
  EXPECT_EQ(JQ_M_Set_Axis_Software_P_Now(Slot, 2, 800), 0);
}

// A success answered again more than a reply time-out later, after the next
// setter of the same axis went out with another value and is refused: the
// copy, byte for byte the earlier value's acknowledgement, must not answer the
// refused setter, whichever of its attempts it meets. The controller sends
// the copy and its refusal back to back, as one that sends the copy before it
// reads the next request does: left to a busy machine's scheduler, the gap
// between the two would decide what the test tries.
TEST_P(StaleReply, LateCopyOfASuccessDoesNotAnswerARefusalOfTheSameAxis) {
  if (Link() == Which::USB) GTEST_SKIP() << "a USB controller sends each report once";
  ASSERT_NO_FATAL_FAILURE(Warm_Up());
  const int timeout_ms = peer_->Reply_Timeout_ms();
  for (int copy_ms : {timeout_ms + 20, timeout_ms * 8 / 5, timeout_ms * 12 / 5}) {
    SCOPED_TRACE("copy " + std::to_string(copy_ms) + " ms behind");
    peer_->Answer_Twice_Ahead_Of_Next(Set_Position_Code, copy_ms);
    EXPECT_EQ(JQ_M_Set_Axis_Software_P_Now(Slot, 1, 301), 0);
    peer_->Refuse(Set_Position_Code, true);
    EXPECT_EQ(JQ_M_Set_Axis_Software_P_Now(Slot, 1, 999), -1) << "the refused setter succeeded";
    peer_->Refuse(Set_Position_Code, false);
    ASSERT_TRUE(peer_->Settle());
    EXPECT_EQ(JQ_M_Set_Axis_Software_P_Now(Slot, 1, 302), 0);
    EXPECT_EQ(peer_->sim.Position(1), 302);
  }
}

// The cases the old rule guarded, whatever the controller has shown of its echo:
// identical acknowledgements to the same axis answer each request once, and
// the genuine replies after a time-out are taken.
TEST_P(StaleReply, EchoingControllerKeepsItsRepeatedAndLateGenuineReplies) {
  ASSERT_NO_FATAL_FAILURE(Warm_Up());
  peer_->sim.SetValue(Move_Rel_Code, 1, 0);  // every relative move of axis 1 acknowledged alike
  for (bool after_fault : {false, true}) {
    SCOPED_TRACE(after_fault ? "after a time-out" : "healthy link");
    if (after_fault) {
      ASSERT_NO_FATAL_FAILURE(Time_Out_Once(4));
    }
    peer_->sim.ClearLog();
    EXPECT_EQ(JQ_M_Set_Axis_Position_P_Target_Rel(Slot, 1, 10), 0);
    EXPECT_EQ(JQ_M_Set_Axis_Position_P_Target_Rel(Slot, 1, 20), 0);
    for (uint16_t axis = 0; axis < Axes; ++axis) EXPECT_EQ(Poll(axis, "genuine"), 0) << "axis " << axis;
    ASSERT_TRUE(peer_->Settle());
    const std::vector<jqsim::LoggedRequest> log = peer_->sim.Log();
    ASSERT_EQ(log.size(), 2u + Axes) << "each request reaches the controller once";
    EXPECT_EQ(log[0].value, 10);
    EXPECT_EQ(log[1].value, 20);
  }
}

class FixedEcho : public Stale_Reply_Fixture, public ::testing::WithParamInterface<Which> {
 protected:
  Which Link() const override { return GetParam(); }
};

// Controllers that echo no index, or one fixed index whatever they are asked,
// are never taken for controllers that echo the request's: every axis is
// answered, on a healthy link and after a time-out.
TEST_P(FixedEcho, ControllerWithAFixedIndexEchoAnswersEveryAxis) {
  for (int echo : {0, 1, 2}) {
    SCOPED_TRACE("echoes " + std::to_string(echo));
    peer_->sim.SetIndexEcho(echo);
    ASSERT_TRUE(peer_->Reopen());
    for (bool after_fault : {false, true}) {
      SCOPED_TRACE(after_fault ? "after a time-out" : "healthy link");
      if (after_fault) {
        ASSERT_NO_FATAL_FAILURE(Time_Out_Once(5));
      }
      for (int round = 0; round < 2; ++round)
        for (uint16_t axis = 0; axis < 4; ++axis) EXPECT_EQ(Poll(axis, "fixed echo"), 0) << "axis " << axis;
    }
  }
}

// A controller with a fixed echo whose very first request goes unanswered has
// shown nothing of its echo when its answers come on a link that has just shown
// a fault: while the fault is fresh its answers to other indices may be
// refused, but once it lies behind, every axis is answered, and no answer ever
// carries another axis's value.
TEST_P(FixedEcho, ControllerFaultedBeforeItsFirstAnswerIsAnsweredOnceTheFaultLiesBehind) {
  for (int echo : {0, 2}) {
    SCOPED_TRACE("echoes " + std::to_string(echo));
    peer_->sim.SetIndexEcho(echo);
    ASSERT_TRUE(peer_->Reopen());
    ASSERT_NO_FATAL_FAILURE(Time_Out_Once(5));
    // The fault keeps the link suspect for a few reply time-outs: a few calls.
    int answered_in_a_row = 0;
    for (int call = 0; call < 24 && answered_in_a_row < 8; ++call)
      answered_in_a_row =
          Poll(static_cast<uint16_t>(call % 4), "fixed echo") == 0 ? answered_in_a_row + 1 : 0;
    EXPECT_EQ(answered_in_a_row, 8) << "the controller's answers are still refused";
  }
}

// A controller with a fixed echo whose very first request goes unanswered
// answers relative moves at once on the link that has just shown the fault.
// Each move must reach it once, however its answers are judged: a move sent
// again is done again. An answer echoing what no request asked can be no stale
// reply and is taken; one echoing an index a recent move asked may be refused.
TEST_P(FixedEcho, RelativeMovesAfterAFirstRequestLostAreSentOnce) {
  struct Case {
    int echo;
    std::vector<uint16_t> axes;
    bool all_answered;
  };
  const Case cases[] = {
      {7, {1, 1, 1, 1}, true},
      {2, {1, 3, 0, 1}, true},
      {7, {7, 1, 1}, false},  // an answer echoing 7 may be the move of axis 7 again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("echoes " + std::to_string(c.echo) + ", first axis " + std::to_string(c.axes[0]));
    peer_->sim.SetIndexEcho(c.echo);
    ASSERT_TRUE(peer_->Reopen());
    ASSERT_NO_FATAL_FAILURE(Time_Out_Once(5));
    for (size_t i = 0; i < c.axes.size(); ++i) {
      const int32_t result = JQ_M_Set_Axis_Position_P_Target_Rel(Slot, c.axes[i], 10);
      if (c.all_answered) {
        EXPECT_EQ(result, 0) << "move " << i << " of axis " << c.axes[i];
      }
      ASSERT_TRUE(peer_->Settle());
      size_t moves = 0;
      for (const jqsim::LoggedRequest& r : peer_->sim.Log()) moves += r.code == Move_Rel_Code ? 1 : 0;
      EXPECT_EQ(moves, i + 1) << "move " << i << " of axis " << c.axes[i] << " reached the controller again";
    }
  }
}

// A controller that echoes 0 or a fixed index answers one request late: its
// late reply, arriving while the next axis is awaited, carries nothing that
// tells it from that axis's answer, and must not be taken for it. It comes
// first, as the controller answers in order.
// On USB the late report comes after the next one's (the device holds it
// back): two reports in one wait that nothing tells apart fail the call.
TEST_P(FixedEcho, LateAnswerDoesNotAnswerTheNextAxis) {
  for (int echo : {0, 2}) {
    SCOPED_TRACE("echoes " + std::to_string(echo));
    peer_->sim.SetIndexEcho(echo);
    ASSERT_TRUE(peer_->Reopen());
    for (uint16_t axis = 0; axis < 4; ++axis) EXPECT_EQ(Poll(axis, "healthy"), 0) << "axis " << axis;
    peer_->sim.SetFault({FaultKind::Delay, peer_->Reply_Timeout_ms() + Late_By_ms, 1, Position_Code});
    Poll(1, "late");
    for (uint16_t axis = 2; axis < 6; ++axis) Poll(axis, "after the late one");
    ASSERT_TRUE(peer_->Settle());
  }
}

// A controller with a fixed echo, or none, answers one read far too late, the
// next in time, and the third a little late: the first read's answer arrives
// while the third axis is awaited, after a report that could have been taken
// for it had already come. Nothing in it tells whose it is, so it must not
// answer the third axis; once the faults lie behind, every axis is answered.
TEST_P(FixedEcho, VeryLateAnswerAfterAnAnsweredReadAnswersNoOtherAxis) {
  const int timeout_ms = peer_->Reply_Timeout_ms();
  for (int echo : {7, 0}) {
    SCOPED_TRACE("echoes " + std::to_string(echo));
    peer_->sim.SetIndexEcho(echo);
    ASSERT_TRUE(peer_->Reopen());
    ASSERT_NO_FATAL_FAILURE(Read_Encoders(1, 2));
    peer_->sim.SetFault({FaultKind::Delay, timeout_ms * 12 / 5, 1, Position_Code});
    Poll(2, "very late");
    Poll(3, "after the very late one");
    peer_->sim.SetFault({FaultKind::Delay, timeout_ms * 4 / 5, 1, Position_Code});
    Poll(1, "a little late");
    ASSERT_TRUE(peer_->Settle());
    int answered_in_a_row = 0;
    for (int call = 0; call < 24 && answered_in_a_row < 8; ++call)
      answered_in_a_row = Poll(static_cast<uint16_t>(call % 4), "after") == 0 ? answered_in_a_row + 1 : 0;
    EXPECT_EQ(answered_in_a_row, 8) << "the controller's answers are still refused";
  }
}

// A controller with a fixed echo, or none, whose very first reply on a fresh
// link comes late: it arrives while the next axis is awaited, and before the
// link has learnt anything of the controller's echo.
TEST_P(FixedEcho, FirstAnswerLateOnAFreshLinkAnswersNoOtherAxis) {
  for (int echo : {0, 7}) {
    SCOPED_TRACE("echoes " + std::to_string(echo));
    peer_->sim.SetIndexEcho(echo);
    ASSERT_TRUE(peer_->Reopen());
    peer_->sim.SetFault({FaultKind::Delay, peer_->Reply_Timeout_ms() + Late_By_ms, 1, Position_Code});
    Poll(0, "late");
    for (uint16_t axis = 1; axis < Axes; ++axis) Poll(axis, "after the late one");
    ASSERT_TRUE(peer_->Settle());
  }
}

// A success answered twice, then a refused setter of another axis, from a
// controller with a fixed echo: the copy, arriving after the refused request
// went out, echoes an index no request asked, as the controller's answers do,
// and must not turn the refusal into success.
TEST_P(FixedEcho, CopyOfASuccessDoesNotAnswerARefusalForAnotherAxis) {
  if (Link() == Which::USB) GTEST_SKIP() << "a USB controller sends each report once";
  peer_->sim.SetIndexEcho(7);
  ASSERT_TRUE(peer_->Reopen());
  ASSERT_NO_FATAL_FAILURE(Copy_Then_Refuse());
}

// A setter answered late, then the controller refuses the next setter of the
// same command and axis: whatever the controller echoes, and on USB where the
// late report comes after the refusal, the refused call must fail.
TEST_P(FixedEcho, LateSuccessDoesNotAnswerARefusalOfTheSameAxis) {
  for (int echo : {-1, 0, 7}) {
    SCOPED_TRACE("echoes " + (echo < 0 ? std::string("the index") : std::to_string(echo)));
    peer_->sim.SetIndexEcho(echo);
    ASSERT_TRUE(peer_->Reopen());
    ASSERT_NO_FATAL_FAILURE(Read_Encoders(1, 2));
    for (int trial = 0; trial < 2; ++trial) {
      peer_->sim.SetFault({FaultKind::Delay, peer_->Reply_Timeout_ms() + Late_By_ms, 1, Set_Position_Code});
      JQ_M_Set_Axis_Software_P_Now(Slot, 1, 500 + trial);
      peer_->Refuse(Set_Position_Code, true);
      EXPECT_EQ(JQ_M_Set_Axis_Software_P_Now(Slot, 1, 600 + trial), -1) << "the refused setter succeeded";
      peer_->Refuse(Set_Position_Code, false);
      ASSERT_TRUE(peer_->Settle());
    }
  }
}

// A controller that lost one reply, or sent it damaged, is healthy again: the
// setters that follow on the same axis with new values are answered. One call
// right after the loss may fail; a chain of failures may not.
TEST_P(FixedEcho, AfterOneLostReplyNewValuesOnTheSameAxisAreAnswered) {
  for (int echo : {-1, 0, 7}) {
    SCOPED_TRACE("echoes " + (echo < 0 ? std::string("the index") : std::to_string(echo)));
    peer_->sim.SetIndexEcho(echo);
    for (FaultKind lost : {FaultKind::Silence, FaultKind::BadChecksum}) {
      ASSERT_TRUE(peer_->Reopen());
      ASSERT_NO_FATAL_FAILURE(Read_Encoders(1, 2));
      peer_->sim.SetFault({lost, 0, 1, Set_Position_Code});
      JQ_M_Set_Axis_Software_P_Now(Slot, 1, 100);
      peer_->sim.ClearFaults();
      JQ_M_Set_Axis_Software_P_Now(Slot, 1, 200);
      for (int32_t v = 201; v <= 205; ++v) {
        EXPECT_EQ(JQ_M_Set_Axis_Software_P_Now(Slot, 1, v), 0) << v;
        EXPECT_EQ(peer_->sim.Position(1), v);
      }
    }
  }
}

class TwoAxes : public Stale_Reply_Fixture, public ::testing::WithParamInterface<Which> {
 protected:
  Which Link() const override { return GetParam(); }
};

// A host that has only ever asked axes 0 and 1 (an XY table) of a controller
// that echoes the index: replies echoing 0 and 1 to those requests are what
// neither a controller echoing 0 nor one with a fixed echo sends. Axis 1's
// reply comes twice and axis 0's is lost: the copy, arriving while axis 0 is
// awaited, must never answer it; the serial link asks again and reads it.
TEST_P(TwoAxes, CopyOfOneAxisReplyNeverAnswersTheOtherWhoseReplyIsLost) {
  for (int copy_ms : {2, 10, 50}) {
    SCOPED_TRACE("copy " + std::to_string(copy_ms) + " ms behind");
    ASSERT_TRUE(peer_->Reopen());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Poll(static_cast<uint16_t>(i % 2), "healthy"), 0);
    peer_->Answer_Twice(Position_Code, copy_ms);
    peer_->sim.SetFault({FaultKind::Silence, 0, 1, -1});
    EXPECT_EQ(Poll(1, "answered twice"), 0);
    const int32_t lost = Poll(0, "reply lost");
    if (Link() == Which::Serial) {
      EXPECT_EQ(lost, 0) << "the serial link asks again";
    }
    peer_->sim.ClearFaults();
    ASSERT_TRUE(peer_->Settle());
    for (uint16_t axis = 0; axis < 2; ++axis) EXPECT_EQ(Poll(axis, "after"), 0) << "axis " << axis;
  }
}

INSTANTIATE_TEST_SUITE_P(Links, TwoAxes, ::testing::Values(Which::Serial, Which::Network),
                         [](const auto& info) { return Name_Of(info.param); });
INSTANTIATE_TEST_SUITE_P(Links, StaleReply,
                         ::testing::Combine(::testing::Values(Which::Serial, Which::Network, Which::USB),
                                            ::testing::Values(0, 1, 2)),
                         [](const auto& info) {
                           return std::string(Name_Of(std::get<0>(info.param))) + "_" +
                                  std::to_string(std::get<1>(info.param)) + "_warm_up_reads";
                         });
INSTANTIATE_TEST_SUITE_P(Links, FixedEcho, ::testing::Values(Which::Serial, Which::Network, Which::USB),
                         [](const auto& info) { return Name_Of(info.param); });

}  // namespace
