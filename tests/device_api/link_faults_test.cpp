// Hostile controllers on the framed links: one table of faults runs over the
// serial link (a pty) and the network link (loopback TCP). No call asks more
// often than its link's attempts, none hands out another request's value or
// result as success, and the link works again afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "include/JQ_API.h"
#include "tests/sim/sim.h"

namespace {

using jqsim::FaultKind;

constexpr int32_t Slot = 2;
constexpr uint16_t Position_Code = 120;  // JQ_M_Get_Axis_Software_P_Now
constexpr uint16_t Axes = 4;

int32_t Position_Of(uint16_t axis) { return 1000 + 111 * axis; }

// One framed link to a simulated controller: its front end and its figures.
class Framed_Link {
 public:
  virtual ~Framed_Link() = default;
  // (Re)creates the front end and opens the slot on it.
  virtual void Open(jqsim::Controller& sim) = 0;
  virtual const char* Name() const = 0;
  // How many times one call may send its request.
  virtual size_t Attempts() const = 0;
  virtual int Reply_Timeout_ms() const = 0;
};

class Serial_Link final : public Framed_Link {
 public:
  void Open(jqsim::Controller& sim) override {
    JQ_M_Close_UART(Slot);
    pty_.reset();
    pty_ = std::make_unique<jqsim::PtyPort>(sim);
    ASSERT_EQ(JQ_M_Open_UART(Slot, pty_->slave_path().c_str()), 0);
  }
  const char* Name() const override { return "serial"; }
  size_t Attempts() const override { return 3; }
  int Reply_Timeout_ms() const override { return 500; }

 private:
  std::unique_ptr<jqsim::PtyPort> pty_;
};

class Network_Link final : public Framed_Link {
 public:
  void Open(jqsim::Controller& sim) override {
    JQ_M_Close_Net(Slot);
    listener_.reset();
    listener_ = std::make_unique<jqsim::TcpListener>(sim);
    ASSERT_EQ(JQ_M_Open_Net(Slot, 127, 0, 0, 1, listener_->port()), 0);
  }
  const char* Name() const override { return "network"; }
  size_t Attempts() const override { return 1; }
  int Reply_Timeout_ms() const override { return 1000; }

 private:
  std::unique_ptr<jqsim::TcpListener> listener_;
};

enum class Which { Serial, Network };

class LinkFaults : public ::testing::TestWithParam<Which> {
 protected:
  void SetUp() override {
    ASSERT_EQ(JQ_Init(), 0);
    if (GetParam() == Which::Serial)
      link_ = std::make_unique<Serial_Link>();
    else
      link_ = std::make_unique<Network_Link>();
    for (uint16_t axis = 0; axis < Axes; ++axis) sim.SetValue(Position_Code, axis, Position_Of(axis));
    link_->Open(sim);
  }
  void TearDown() override { JQ_DeInit(); }

  // Reads an axis position and checks that a success carries this axis's own value.
  int32_t Poll(uint16_t axis, const std::string& what) {
    int32_t position = -1;
    const int32_t result = JQ_M_Get_Axis_Software_P_Now(Slot, axis, &position);
    if (result == 0) {
      EXPECT_EQ(position, Position_Of(axis)) << what << ": axis " << axis << " got another request's value";
    } else {
      EXPECT_EQ(position, 0) << what;
    }
    return result;
  }

  // Waits until the controller has read everything sent to it and every reply
  // that will leave has left, so that the next exchange meets a quiet line.
  void Settle() { ASSERT_TRUE(sim.WaitQuiet()) << "the controller is still sending"; }

  // Counts the attempts of each call in what the controller received since
  // request `after`: no two calls in a row ask the same axis, so one call's
  // attempts are a run of the same request on the same link. A late reply
  // may arrive while the next call waits, so the count is taken from the
  // log, not from what had arrived when the call returned.
  void Expect_No_Extra_Attempt(uint64_t after, const std::string& what) {
    const std::vector<jqsim::LoggedRequest> log = sim.LogAfter(after);
    size_t run = 0;
    for (size_t i = 0; i < log.size(); ++i) {
      const bool same = i > 0 && log[i].device == log[i - 1].device && log[i].code == log[i - 1].code &&
                        log[i].index == log[i - 1].index && log[i].value == log[i - 1].value;
      run = same ? run + 1 : 1;
      EXPECT_LE(run, link_->Attempts())
          << what << ": request " << i << " (axis " << log[i].index << ") is one attempt too many";
    }
  }

  jqsim::Controller sim;
  std::unique_ptr<Framed_Link> link_;
};

struct Fault_Row {
  const char* what;
  FaultKind kind;
  // Scaled by the link's reply time-out: late by 1.06 x, trickled over 2.8 x...
  double delay_timeouts;
  int count;
  bool ends_link;
};

const Fault_Row Fault_Rows[] = {
    {"silent", FaultKind::Silence, 0, 1, false},
    {"late once", FaultKind::Delay, 1.06, 1, false},
    {"late always", FaultKind::Delay, 1.06, -1, false},
    {"duplicated", FaultKind::Duplicate, 0, 1, false},
    {"duplicated always", FaultKind::Duplicate, 0, -1, false},
    {"duplicated, the copy in flight", FaultKind::Duplicate, 0.05, -1, false},
    {"trickled", FaultKind::Trickle, 0.2, 1, false},
    {"wrong echo", FaultKind::WrongEcho, 0, 1, false},
    {"short", FaultKind::Short, 0, 1, false},
    {"long", FaultKind::Long, 0, -1, false},
    {"hang-up", FaultKind::Unplugged, 0, 1, true},
    {"closed mid-frame", FaultKind::CloseMidFrame, 0, 1, true},
    {"reset", FaultKind::Reset, 0, 1, true},
};

TEST_P(LinkFaults, NoCallTakesAnotherRequestsReplyAndTheLinkRecovers) {
  for (const Fault_Row& row : Fault_Rows) {
    const std::string what = std::string(link_->Name()) + ", " + row.what;
    SCOPED_TRACE(what);
    const int delay = static_cast<int>(row.delay_timeouts * link_->Reply_Timeout_ms());
    const uint64_t before = sim.RequestCount();
    sim.SetFault({row.kind, delay, row.count, Position_Code});
    // Axis after axis, as a host polls positions: the command repeats, the index moves on.
    for (int round = 0; round < 2; ++round)
      for (uint16_t axis = 0; axis < Axes; ++axis) Poll(axis, what);
    sim.ClearFaults();
    if (row.ends_link) {
      EXPECT_EQ(Poll(0, what), -1) << "the link is gone until it is opened again";
      link_->Open(sim);
    }
    // Whatever is still in flight must not answer the next requests either.
    for (uint16_t axis = 0; axis < Axes; ++axis) Poll(axis, what + ", after");
    Settle();
    for (uint16_t axis = 0; axis < Axes; ++axis)
      EXPECT_EQ(Poll(axis, what + ", clean"), 0) << "axis " << axis;
    Settle();
    Expect_No_Extra_Attempt(before, what);
  }
}

// A duplicated success followed by a refused command of the same kind. A copy
// that has arrived before the next request goes out is dropped. A copy still on
// its way when the next request goes out is that request's first frame, told
// from the refusal behind it on a healthy link as on one that has shown a
// fault: a refusal is never reported as success.
TEST_P(LinkFaults, DuplicateDoesNotTurnARefusalIntoSuccess) {
  constexpr uint16_t Set_Position = 122;  // JQ_M_Set_Axis_Software_P_Now
  constexpr int Copy_Behind_ms = 20;
  // A healthy link, the copy on its way: whatever the refused call got, the
  // refusal behind the copy must not answer the next request.
  sim.SetFault({FaultKind::Duplicate, Copy_Behind_ms, 1, Set_Position});
  EXPECT_EQ(JQ_M_Set_Axis_Software_P_Now(Slot, 1, 500), 0);
  sim.SetStatus(Set_Position, 1);
  EXPECT_EQ(JQ_M_Set_Axis_Software_P_Now(Slot, 2, 500), -1) << "another axis, the copy on its way";
  sim.SetStatus(Set_Position, 0);
  Settle();
  EXPECT_EQ(JQ_M_Set_Axis_Software_P_Now(Slot, 1, 550), 0);
  for (int trial = 0; trial < 2; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    // The copy has arrived before the refused request goes out.
    sim.SetFault({FaultKind::Duplicate, 0, 1, Set_Position});
    EXPECT_EQ(JQ_M_Set_Axis_Software_P_Now(Slot, 1, 500), 0);
    Settle();
    sim.SetStatus(Set_Position, 1);
    EXPECT_EQ(JQ_M_Set_Axis_Software_P_Now(Slot, 2, 500), -1) << "another axis";
    sim.SetStatus(Set_Position, 0);
    // The copy on its way, on a link that has shown a fault (the copy above).
    for (int copy_ms : {0, Copy_Behind_ms}) {
      SCOPED_TRACE("copy " + std::to_string(copy_ms) + " ms behind");
      sim.SetFault({FaultKind::Duplicate, copy_ms, 1, Set_Position});
      EXPECT_EQ(JQ_M_Set_Axis_Software_P_Now(Slot, 1, 600), 0);
      sim.SetStatus(Set_Position, 1);
      EXPECT_EQ(JQ_M_Set_Axis_Software_P_Now(Slot, 1, 700), -1) << "the same axis, another value";
      sim.SetStatus(Set_Position, 0);
      sim.SetFault({FaultKind::Duplicate, copy_ms, 1, Set_Position});
      EXPECT_EQ(JQ_M_Set_Axis_Software_P_Now(Slot, 1, 600), 0);
      sim.SetStatus(Set_Position, 1);
      EXPECT_EQ(JQ_M_Set_Axis_Software_P_Now(Slot, 2, 700), -1) << "another axis";
      sim.SetStatus(Set_Position, 0);
    }
    Settle();
    EXPECT_EQ(JQ_M_Set_Axis_Software_P_Now(Slot, 1, 800), 0);
  }
}

// A controller may answer two requests with the same bytes: an acknowledgement
// that carries the same value whatever move it was given, a mode change answered
// with 0 for open and for closed loop. Each such reply answers its own request,
// which reaches the controller once, on a healthy link and on one that has just
// shown a fault.
TEST_P(LinkFaults, RepliesThatRepeatTheLastOneAnswerEachRequestOnce) {
  constexpr uint16_t Move_Rel = 115, Mode = 107;
  sim.SetValue(Move_Rel, 0, 0);  // every relative move of axis 0 acknowledged with 0
  for (bool after_fault : {false, true}) {
    SCOPED_TRACE(after_fault ? "after a time-out" : "healthy link");
    if (after_fault) {
      sim.SetFault({FaultKind::Silence, 0, 1, Position_Code});
      Poll(0, "silent");
      Settle();
    }
    sim.ClearLog();
    EXPECT_EQ(JQ_M_Set_Axis_Position_P_Target_Rel(Slot, 0, 0), 0);
    EXPECT_EQ(JQ_M_Set_Axis_Position_P_Target_Rel(Slot, 0, 1000), 0);
    EXPECT_EQ(JQ_M_Set_Axis_Mode_Position_Open(Slot, 1), 0);
    EXPECT_EQ(JQ_M_Set_Axis_Mode_Position_Close(Slot, 1), 0);
    Settle();
    const std::vector<jqsim::LoggedRequest> log = sim.Log();
    ASSERT_EQ(log.size(), 4u) << "each request reaches the controller once";
    const uint16_t codes[] = {Move_Rel, Move_Rel, Mode, Mode};
    const int32_t values[] = {0, 1000, 0, 1};
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(log[i].code, codes[i]) << i;
      EXPECT_EQ(log[i].value, values[i]) << i;
    }
  }
}

// A controller that echoes index 0 whatever it was asked answers every encoder,
// also when two encoders read the same and after the link has shown a fault.
TEST_P(LinkFaults, ControllerThatEchoesIndexZeroAnswersEveryIndex) {
  constexpr uint16_t Encoder_Code = 901;  // JQ_M_Get_Encoder_Pos
  sim.SetIndexEcho(0);
  struct Round {
    const char* what;
    bool fault_first;
    int32_t base, step;
  };
  for (const Round& round : {Round{"distinct", false, 70, 1}, Round{"all equal", false, 0, 0},
                             Round{"after a time-out", true, 40, 1}}) {
    SCOPED_TRACE(round.what);
    for (uint16_t e = 0; e < Axes; ++e) sim.SetValue(Encoder_Code, e, round.base + round.step * e);
    if (round.fault_first) {
      sim.SetFault({FaultKind::Silence, 0, 1, Position_Code});
      Poll(0, "silent");
      Settle();
    }
    for (uint16_t e = 0; e < Axes; ++e) {
      int32_t pos = -1;
      EXPECT_EQ(JQ_M_Get_Encoder_Pos(Slot, e, &pos), 0) << "encoder " << e;
      EXPECT_EQ(pos, round.base + round.step * e) << "encoder " << e;
    }
  }
}

// A reply that comes after its command gave up must not answer the next command,
// whose own reply says it was refused.
TEST_P(LinkFaults, LateSuccessDoesNotAnswerALaterRefusal) {
  sim.SetFault({FaultKind::Hold, 0, 1, Position_Code});
  EXPECT_EQ(Poll(2, "late"), -1);
  sim.SetStatus(Position_Code, 1);
  sim.ReleaseHeld();  // the success leaves now, as the next command goes out
  EXPECT_EQ(Poll(3, "refused"), -1);
  EXPECT_EQ(Poll(2, "refused"), -1);
  sim.SetStatus(Position_Code, 0);
  Settle();
  EXPECT_EQ(Poll(3, "clean"), 0);
}

// A reply damaged on the way while the link is still suspect after a time-out
// ends the attempt at once, as on a healthy link: the serial link asks again
// and reads the axis's own value, the network link fails the call; neither
// waits out the reply time-out (holding every other slot's commands) for what
// could only be a stale frame.
TEST_P(LinkFaults, DamagedReplyAfterATimeOutEndsTheAttemptAtOnce) {
  const bool serial = GetParam() == Which::Serial;
  for (FaultKind kind : {FaultKind::BadChecksum, FaultKind::BadMarker, FaultKind::WrongEcho}) {
    SCOPED_TRACE("fault " + std::to_string(static_cast<int>(kind)));
    sim.SetFault({FaultKind::Silence, 0, 1, static_cast<int>(Position_Code)});
    Poll(0, "silent");
    Settle();
    sim.ClearLog();
    sim.SetFault({kind, 0, 1, static_cast<int>(Position_Code)});
    EXPECT_EQ(Poll(2, "damaged"), serial ? 0 : -1);
    EXPECT_EQ(Poll(3, "next"), 0);
    Settle();
    const std::vector<jqsim::LoggedRequest> log = sim.Log();
    ASSERT_EQ(log.size(), serial ? 3u : 2u);
    EXPECT_EQ(log[1].index, serial ? 2 : 3);
    // The next request went out well within the reply time-out of the damaged reply.
    EXPECT_LT(log[1].received_us - log[0].replied_us, link_->Reply_Timeout_ms() * 1000u / 2);
  }
}

// A controller that takes a millisecond or two to answer, as a real one does,
// and sometimes sends a reply twice. Its copy then arrives while the next
// request waits for its own answer, which only a controller that answers at
// once would have sent before it.
class PacedController : public ::testing::TestWithParam<Which> {
 protected:
  static constexpr auto Pace = std::chrono::milliseconds(1);

  void SetUp() override {
    ASSERT_EQ(JQ_Init(), 0);
    sim.SetReplyDelay(Pace);
    for (uint16_t axis = 0; axis < Axes; ++axis) sim.SetValue(Position_Code, axis, Position_Of(axis));
  }
  void TearDown() override {
    JQ_M_Close_UART(Slot);
    JQ_M_Close_Net(Slot);
    JQ_DeInit();
  }
  // Serial: a pty paced as 115,200 baud. Network: loopback, Nagle's algorithm
  // on the controller's side as `nagle` says.
  void Open(bool nagle = false) {
    JQ_M_Close_UART(Slot);
    JQ_M_Close_Net(Slot);
    if (GetParam() == Which::Serial) {
      pty_ = std::make_unique<jqsim::PtyPort>(sim, true);
      ASSERT_EQ(JQ_M_Open_UART(Slot, pty_->slave_path().c_str()), 0);
    } else {
      listener_ = std::make_unique<jqsim::TcpListener>(sim, 0, nagle);
      ASSERT_EQ(JQ_M_Open_Net(Slot, 127, 0, 0, 1, listener_->port()), 0);
    }
    int32_t position = 0;
    for (uint16_t axis = 0; axis < Axes; ++axis) JQ_M_Get_Axis_Software_P_Now(Slot, axis, &position);
  }

  jqsim::Controller sim;
  std::unique_ptr<jqsim::PtyPort> pty_;
  std::unique_ptr<jqsim::TcpListener> listener_;
};

// A success copied 2 ms behind itself, then the same setter with another
// value, refused by the controller: the copy reaches the link right ahead of
// the refusal, and must not be reported as the refused setter's success. The
// controller sends the two back to back, once the refused setter has reached
// it: left to a busy machine's scheduler, the copy could land before that
// setter goes out (and be dropped), or the refusal well behind the copy.
TEST_P(PacedController, ACopiedSuccessNeverAnswersARefusedSetter) {
  constexpr uint16_t Set_Position = 122;  // JQ_M_Set_Axis_Software_P_Now
  for (int echo : {-1, 0, 7}) {
    SCOPED_TRACE("index echo " + std::to_string(echo));
    sim.SetIndexEcho(echo);
    Open();
    int wrong = 0;
    for (int trial = 0; trial < 4; ++trial) {
      sim.SetFault({FaultKind::CopyWithNext, 2, 1, Set_Position});
      EXPECT_EQ(JQ_M_Set_Axis_Software_P_Now(Slot, 1, 111), 0);
      sim.SetStatus(Set_Position, 1);
      if (JQ_M_Set_Axis_Software_P_Now(Slot, 1, 222) == 0) ++wrong;
      sim.SetStatus(Set_Position, 0);
      ASSERT_TRUE(sim.WaitQuiet());
    }
    EXPECT_EQ(wrong, 0) << "refused setters reported as success";
    // The link still answers what it is asked.
    int32_t position = -1;
    EXPECT_EQ(JQ_M_Get_Axis_Software_P_Now(Slot, 2, &position), 0);
    EXPECT_EQ(position, Position_Of(2));
  }
}

// One axis polled every 10 ms, as a host's poll loop does, its position moving;
// one reply sent twice. A controller whose stack holds a small write back until
// the last one is acknowledged (Nagle's algorithm) would let the copy go only
// when the next request brings that acknowledgement: the copy would then
// arrive first, and the link stay one answer behind from then on. Acknowledged
// at once, the copy comes while the link is idle and is dropped.
TEST_P(PacedController, ACopyHeldBackByTheControllersStackLeavesNoPollBehind) {
  if (GetParam() == Which::Serial) GTEST_SKIP() << "a network controller's stack";
  Open(true);
  int stale = 0;
  for (int32_t i = 1; i <= 30; ++i) {
    sim.SetValue(Position_Code, 3, 5000 + i);
    if (i == 5) sim.SetFault({FaultKind::Duplicate, 0, 1, Position_Code});
    int32_t position = -1;
    if (JQ_M_Get_Axis_Software_P_Now(Slot, 3, &position) == 0 && position != 5000 + i) ++stale;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(stale, 0) << "polls answered with an earlier reply";
}

// A controller that echoes the index copies a reply now and then, and the
// copies are set aside while other axes are polled. An answer later that reads
// the same as one of those copies (the axis has not moved) is this request's
// answer like any other: the link must not wait out its reply time-out for
// something better, holding every slot's commands.
TEST_P(PacedController, AnAnswerAlikeACopySetAsideIsNotKeptWaiting) {
  Open();
  int32_t position = -1;
  sim.SetFault({FaultKind::Duplicate, 2, 1, Position_Code});
  EXPECT_EQ(JQ_M_Get_Axis_Software_P_Now(Slot, 0, &position), 0);
  EXPECT_EQ(JQ_M_Get_Axis_Software_P_Now(Slot, 1, &position), 0);  // the copy of axis 0 comes first
  EXPECT_EQ(position, Position_Of(1));
  sim.SetFault({FaultKind::Duplicate, 0, 1, Position_Code});
  EXPECT_EQ(JQ_M_Get_Axis_Software_P_Now(Slot, 2, &position), 0);  // a copy right behind its reply
  EXPECT_EQ(position, Position_Of(2));
  const uint64_t before = sim.RequestCount();
  EXPECT_EQ(JQ_M_Get_Axis_Software_P_Now(Slot, 0, &position), 0);
  EXPECT_EQ(position, Position_Of(0));
  EXPECT_EQ(JQ_M_Get_Axis_Software_P_Now(Slot, 3, &position), 0);
  EXPECT_EQ(position, Position_Of(3));
  const std::vector<jqsim::LoggedRequest> log = sim.LogAfter(before);
  ASSERT_EQ(log.size(), 2u) << "each poll asked once";
  EXPECT_LT(log[1].received_us - log[0].replied_us, (GetParam() == Which::Serial ? 500u : 1000u) * 1000u / 2)
      << "the answer of axis 0 was kept waiting";
}

INSTANTIATE_TEST_SUITE_P(Framed, PacedController, ::testing::Values(Which::Serial, Which::Network),
                         [](const auto& info) { return info.param == Which::Serial ? "Serial" : "Network"; });

INSTANTIATE_TEST_SUITE_P(Framed, LinkFaults, ::testing::Values(Which::Serial, Which::Network),
                         [](const auto& info) { return info.param == Which::Serial ? "Serial" : "Network"; });

}  // namespace
