// A controller's late reply may come whenever it gets to it: long after the
// time the link stays wary after a fault has run out, or behind the next
// request's own reply. Whenever it arrives, it must not answer that
// request. And a controller whose index echo the library cannot read (a fixed
// number, 0) has each move sent once: a reply set aside on a guess is no
// reason to send the request again.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "include/JQ_API.h"
#include "tests/device_api/reply_axes.h"
#include "tests/sim/sim.h"

namespace {

using jqsim::FaultKind;
using namespace replytest;

constexpr int32_t Slot = 2;
constexpr uint16_t Move_Abs_Code = 114;  // JQ_M_Set_Axis_Position_P_Target_Abs

// One simulated controller behind the slot.
class Controller_On_Port {
 public:
  // `port` names the port: a new number is a port the library has not met.
  Controller_On_Port(Which link, int port) : link_(link) {
    Give_Axes(sim);
    switch (link_) {
      case Which::Serial:
        pty_ = std::make_unique<jqsim::PtyPort>(sim);
        break;
      case Which::Network:
        listener_ = std::make_unique<jqsim::TcpListener>(sim);
        break;
      case Which::USB:
        for (int i = 0; i <= Slot; ++i) {
          jqsim::HidDeviceInfo info;
          info.path = "owed-" + std::to_string(port) + "-" + std::to_string(i);
          jqsim::AttachHid(info, i == Slot ? sim : idle_);
        }
        break;
    }
  }
  ~Controller_On_Port() {
    if (link_ == Which::USB) jqsim::DetachAllHid();
  }

  bool Open() {
    switch (link_) {
      case Which::Serial:
        return JQ_M_Open_UART(Slot, pty_->slave_path().c_str()) == 0;
      case Which::Network:
        return JQ_M_Open_Net(Slot, 127, 0, 0, 1, listener_->port()) == 0;
      case Which::USB:
        return JQ_M_Open_USB(Slot) == 0;
    }
    return false;
  }

  void Close() {
    JQ_M_Close_UART(Slot);
    JQ_M_Close_Net(Slot);
    JQ_M_Close_USB(Slot);
  }

  int Reply_Timeout_ms() const { return replytest::Reply_Timeout_ms(link_); }
  // The serial link asks three times before it gives up on a reply.
  int Attempts() const { return link_ == Which::Serial ? 3 : 1; }

  // The next request of `code` is not answered in time: its reply comes
  // just ahead of the controller's next reply, whenever that is. The serial
  // link's further attempts get no reply, so the call fails.
  void Lose_Next_Reply(uint16_t code) {
    sim.SetFault({FaultKind::HoldForNext, 0, 1, static_cast<int>(code)});
    if (Attempts() > 1) sim.SetFault({FaultKind::Silence, 0, Attempts() - 1, -1});
  }
  // The next call of `code` gets no reply at all, however often it asks.
  void Silence_Next_Call(uint16_t code) {
    sim.SetFault({FaultKind::Silence, 0, Attempts(), static_cast<int>(code)});
  }

  bool Settle() { return replytest::Settle(sim, link_); }

  // How many requests of `code` the controller received again after it had
  // answered the same request (command, index, value) promptly: a link that
  // gave up on a reply a busy machine delayed may ask again, one that had it
  // may not.
  size_t Sent_Again(uint16_t code) const {
    const uint64_t prompt_us = static_cast<uint64_t>(Reply_Timeout_ms()) * 1000 / 2;
    const std::vector<jqsim::LoggedRequest> log = sim.Log();
    size_t again = 0;
    for (size_t i = 0; i < log.size(); ++i)
      for (size_t j = 0; j < i; ++j) {
        const jqsim::LoggedRequest &a = log[j], &b = log[i];
        if (b.code == code && a.code == code && a.index == b.index && a.value == b.value &&
            a.replied_us != 0 && a.replied_us - a.received_us < prompt_us && a.replied_us < b.received_us) {
          ++again;
          break;
        }
      }
    return again;
  }

  jqsim::Controller sim;

 private:
  Which link_;
  jqsim::Controller idle_;
  std::unique_ptr<jqsim::PtyPort> pty_;
  std::unique_ptr<jqsim::TcpListener> listener_;
};

class Owed_Reply_Fixture : public ::testing::Test {
 protected:
  virtual Which Link() const = 0;

  void SetUp() override {
    ASSERT_EQ(JQ_Init(), 0);
    ASSERT_NO_FATAL_FAILURE(Fresh_Port());
  }

  // Another controller on a port the library has not met.
  void Fresh_Port() {
    static int ports = 0;
    if (peer_) peer_->Close();
    peer_.reset();
    peer_ = std::make_unique<Controller_On_Port>(Link(), ++ports);
    ASSERT_TRUE(peer_->Open());
  }
  void TearDown() override {
    JQ_DeInit();
    peer_.reset();
  }

  // The controller shows its index echo on reads answered in time.
  void Read_Encoders(uint16_t first, uint16_t last) { replytest::Read_Encoders(Slot, first, last); }

  // Reads an axis position; a success must carry this axis's own value.
  int32_t Poll(uint16_t axis, const std::string& what) {
    int32_t position = 0;
    return replytest::Poll(Slot, axis, what, position);
  }

  // Past the few reply time-outs a link stays wary after a fault.
  void Outwait_The_Fault() {
    std::this_thread::sleep_for(std::chrono::milliseconds(peer_->Reply_Timeout_ms() * 5));
  }

  std::unique_ptr<Controller_On_Port> peer_;
};

class OutOfOrderReply : public Owed_Reply_Fixture, public ::testing::WithParamInterface<Which> {
 protected:
  Which Link() const override { return GetParam(); }
};

// The read of axis 1 goes unanswered in time; a busy controller sends its
// reply after the reply to the next read (axis 2), in the same write or a
// while later within that read's wait. No read returns another axis's value;
// from a controller whose echo tells nothing the read of axis 2 may fail, and
// is not sent again; one that echoes the index answers it at once.
TEST_P(OutOfOrderReply, LateReplyBehindTheNextOneNeverAnswersIt) {
  for (int echo : {-1, 0, 7})
    for (int behind_ms : {0, 150}) {
      SCOPED_TRACE("echoes " + (echo < 0 ? std::string("the index") : std::to_string(echo)) + ", " +
                   std::to_string(behind_ms) + " ms behind");
      ASSERT_NO_FATAL_FAILURE(Fresh_Port());
      peer_->sim.SetIndexEcho(echo);
      ASSERT_NO_FATAL_FAILURE(Read_Encoders(1, 3));
      peer_->sim.SetFault({FaultKind::HoldPastNext, behind_ms, 1, Position_Code});
      if (peer_->Attempts() > 1) peer_->sim.SetFault({FaultKind::Silence, 0, peer_->Attempts() - 1, -1});
      EXPECT_EQ(Poll(1, "late"), -1);
      peer_->sim.ClearLog();
      const int32_t next = Poll(2, "its reply overtook the late one");
      if (echo < 0) {
        EXPECT_EQ(next, 0) << "a controller that echoes the index tells the replies apart";
      }
      ASSERT_TRUE(peer_->Settle());
      peer_->sim.ClearFaults();
      EXPECT_EQ(peer_->Sent_Again(Position_Code), 0u);
      int answered_in_a_row = 0;
      for (int call = 0; call < 16 && answered_in_a_row < 8; ++call)
        answered_in_a_row = Poll(static_cast<uint16_t>(call % 4), "after") == 0 ? answered_in_a_row + 1 : 0;
      EXPECT_EQ(answered_in_a_row, 8) << "the controller's answers are still refused";
      ASSERT_TRUE(peer_->Settle());
    }
}

INSTANTIATE_TEST_SUITE_P(Links, OutOfOrderReply, ::testing::Values(Which::Serial, Which::Network),
                         [](const auto& info) { return Name_Of(info.param); });

class MovesSentOnce : public Owed_Reply_Fixture, public ::testing::WithParamInterface<Which> {
 protected:
  Which Link() const override { return GetParam(); }
};

// A move of axis 7 gets no reply at all; then moves of other axes follow. A
// controller with the fixed echo 7 answers each of them with a reply that
// echoes the lost move's axis: whether the library takes it or sets it aside,
// each later move reaches the controller exactly once. Reads may fail; they
// never carry another axis's value.
TEST_P(MovesSentOnce, ControllerWhoseEchoMatchesALostRequestGetsEachMoveOnce) {
  struct Case {
    int echo;  // -1: the request's index
    uint16_t code;
    int shown;  // encoders read in time before the loss: what it has shown of its echo
  };
  const Case cases[] = {
      {7, Move_Rel_Code, 0}, {7, Move_Rel_Code, 2},  {7, Move_Abs_Code, 2},
      {0, Move_Rel_Code, 2}, {-1, Move_Rel_Code, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("echoes " + std::to_string(c.echo) + ", command " + std::to_string(c.code) + ", " +
                 std::to_string(c.shown) + " reads shown");
    ASSERT_NO_FATAL_FAILURE(Fresh_Port());
    peer_->sim.SetIndexEcho(c.echo);
    if (c.shown > 0) {
      ASSERT_NO_FATAL_FAILURE(Read_Encoders(1, static_cast<uint16_t>(c.shown)));
    }
    peer_->Silence_Next_Call(c.code);
    const auto move = [&](uint16_t axis, int32_t v) {
      return c.code == Move_Rel_Code ? JQ_M_Set_Axis_Position_P_Target_Rel(Slot, axis, v)
                                     : JQ_M_Set_Axis_Position_P_Target_Abs(Slot, axis, v);
    };
    EXPECT_EQ(move(7, 10), -1);
    peer_->sim.ClearFaults();
    peer_->sim.ClearLog();  // a request never answered would keep a USB device unsettled
    ASSERT_TRUE(peer_->Settle());
    int32_t value = 20;
    for (uint16_t axis : {1, 3, 1}) {
      move(axis, ++value);
      ASSERT_TRUE(peer_->Settle());
    }
    EXPECT_EQ(peer_->Sent_Again(c.code), 0u) << "a move was sent again";
    for (uint16_t axis = 0; axis < 4; ++axis) Poll(axis, "after the moves");
    ASSERT_TRUE(peer_->Settle());
  }
}

INSTANTIATE_TEST_SUITE_P(Links, MovesSentOnce, ::testing::Values(Which::Serial, Which::Network, Which::USB),
                         [](const auto& info) { return Name_Of(info.param); });

class VeryLateReply : public Owed_Reply_Fixture, public ::testing::WithParamInterface<Which> {
 protected:
  Which Link() const override { return GetParam(); }
};

// The read of axis 0 goes unanswered; its reply, echoing 0 as every reply of
// a controller that echoes 0 does, arrives just ahead of the reply to the
// next read (axis 2), which the host sends once the link's wariness after
// the fault has run out. The next read returns its own axis's value, from one
// request, or, from a controller whose echo tells nothing, may fail; soon
// every axis is answered again.
TEST_P(VeryLateReply, LateReplyNeverAnswersTheNextRead) {
  for (int echo : {-1, 0, 7}) {
    SCOPED_TRACE("echoes " + (echo < 0 ? std::string("the index") : std::to_string(echo)));
    ASSERT_NO_FATAL_FAILURE(Fresh_Port());
    peer_->sim.SetIndexEcho(echo);
    ASSERT_NO_FATAL_FAILURE(Read_Encoders(1, 3));
    peer_->Lose_Next_Reply(Position_Code);
    EXPECT_EQ(Poll(0, "lost"), -1);
    ASSERT_TRUE(peer_->Settle());
    peer_->sim.ClearFaults();
    Outwait_The_Fault();
    peer_->sim.ClearLog();
    const int32_t next = Poll(2, "after the wait");
    // From a controller whose echo tells nothing, the late reply and the
    // next one's own cannot be told apart (nor the replies the serial link's
    // unanswered attempts may still get): the call may fail.
    if (echo < 0) {
      EXPECT_EQ(next, 0) << "its own reply came right behind the late one";
    }
    ASSERT_TRUE(peer_->Settle());
    EXPECT_EQ(peer_->Sent_Again(Position_Code), 0u);
    int answered_in_a_row = 0;
    for (int call = 0; call < 16 && answered_in_a_row < 8; ++call)
      answered_in_a_row = Poll(static_cast<uint16_t>(call % 4), "after") == 0 ? answered_in_a_row + 1 : 0;
    EXPECT_EQ(answered_in_a_row, 8) << "the controller's answers are still refused";
    ASSERT_TRUE(peer_->Settle());
  }
}

// A refused setter's late refusal, echoing the same command and axis, must
// not answer a later setter of that axis that the controller does.
TEST_P(VeryLateReply, LateRefusalNeverAnswersTheNextSetter) {
  ASSERT_NO_FATAL_FAILURE(Read_Encoders(1, 3));
  peer_->sim.SetStatus(Move_Abs_Code, 1);
  peer_->Lose_Next_Reply(Move_Abs_Code);
  EXPECT_EQ(JQ_M_Set_Axis_Position_P_Target_Abs(Slot, 0, 100), -1);
  ASSERT_TRUE(peer_->Settle());
  peer_->sim.ClearFaults();
  peer_->sim.SetStatus(Move_Abs_Code, 0);
  Outwait_The_Fault();
  peer_->sim.ClearLog();
  EXPECT_EQ(JQ_M_Set_Axis_Position_P_Target_Abs(Slot, 1, 200), 0);
  ASSERT_TRUE(peer_->Settle());
  EXPECT_EQ(peer_->Sent_Again(Move_Abs_Code), 0u);
}

INSTANTIATE_TEST_SUITE_P(Links, VeryLateReply, ::testing::Values(Which::Serial, Which::Network, Which::USB),
                         [](const auto& info) { return Name_Of(info.param); });

}  // namespace
