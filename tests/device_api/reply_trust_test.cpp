// How the links weigh replies once a link has shown a fault: a controller whose
// replies cannot be told from a stale copy (it echoes index 0 whatever it was
// asked) must get its replies taken, and its link must become trusted again
// once the fault lies behind it, not stay suspect on its own replies.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "device_api/frame_exchange.h"
#include "device_api/frames.h"
#include "device_api/index_echo.h"
#include "device_api/usb_reports.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<uint8_t> Reply_Frame(uint16_t command, uint16_t index, int32_t value, uint8_t status = 0) {
  const auto v = static_cast<uint32_t>(value);
  std::vector<uint8_t> f = {jq::Head0,
                            jq::Head1,
                            status,
                            static_cast<uint8_t>(command),
                            static_cast<uint8_t>(command >> 8),
                            static_cast<uint8_t>(index),
                            static_cast<uint8_t>(index >> 8),
                            static_cast<uint8_t>(v),
                            static_cast<uint8_t>(v >> 8),
                            static_cast<uint8_t>(v >> 16),
                            static_cast<uint8_t>(v >> 24),
                            0,
                            jq::Tail0,
                            jq::Tail1};
  unsigned sum = 0;
  for (size_t i = 2; i <= 10; ++i) sum += f[i];
  f[11] = static_cast<uint8_t>(sum);
  return f;
}

// A controller on a byte stream that answers each request at once with what
// `answer` gives for it (nothing: it stays silent).
class Scripted_Channel final : public jq::Frame_Channel {
 public:
  using Answer = std::function<std::vector<uint8_t>(const jq::TCommand_Request&)>;
  explicit Scripted_Channel(Answer answer) : answer_(std::move(answer)) {}

  size_t Drop_Input() override {
    const size_t n = pending_.size();
    pending_.clear();
    return n;
  }
  bool Send(const jq::TRequest_Frame& f) override {
    jq::TCommand_Request r;
    r.Command = static_cast<uint16_t>(f[2] | f[3] << 8);
    r.Index = static_cast<uint16_t>(f[4] | f[5] << 8);
    r.Value = static_cast<int32_t>(f[6] | f[7] << 8 | f[8] << 16 | static_cast<uint32_t>(f[9]) << 24);
    pending_ = answer_(r);
    return true;
  }
  Receive_Result Receive(std::vector<uint8_t>& bytes, int timeout_ms) override {
    if (pending_.empty()) {
      // The wire stays quiet for the whole wait, as a silent controller's would.
      std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
      return Receive_Result::Timed_Out;
    }
    bytes.insert(bytes.end(), pending_.begin(), pending_.end());
    pending_.clear();
    return Receive_Result::Data;
  }

 private:
  Answer answer_;
  std::vector<uint8_t> pending_;
};

constexpr uint16_t Encoder_Code = 901;
constexpr int Timeout_ms = 250;  // a wait a loaded machine does not overrun before its first read
// For a test that polls for the whole suspect window and only counts what was
// taken: a wait overrun on a loaded machine costs it one answer, not a verdict.
constexpr int Polling_Timeout_ms = 100;

TEST(ReplyTrust, FramedLinkTrustsAgainAControllerThatEchoesIndexZero) {
  bool silent = true;  // the first request goes unanswered: the link shows a fault
  Scripted_Channel channel([&](const jq::TCommand_Request& r) {
    if (std::exchange(silent, false)) return std::vector<uint8_t>{};
    return Reply_Frame(r.Command, 0, 100 + r.Index);
  });
  jq::Frame_Exchange exchange(Timeout_ms);
  jq::TReply_Block reply;
  ASSERT_EQ(exchange.Attempt(channel, jq::Build_Request_Frame({Encoder_Code, 1, 0}), reply),
            jq::Frame_Exchange::Outcome::Timed_Out);
  ASSERT_TRUE(exchange.Suspect());
  // Poll well past the time the fault keeps the link suspect.
  const auto until = Clock::now() + std::chrono::milliseconds(Timeout_ms * jq::Suspect_Hold_Replies * 3);
  auto poll = [&](uint16_t encoder) {
    ASSERT_EQ(exchange.Attempt(channel, jq::Build_Request_Frame({Encoder_Code, encoder, 0}), reply),
              jq::Frame_Exchange::Outcome::Accepted)
        << "encoder " << encoder;
    EXPECT_EQ(reply.Value, 100 + encoder);
  };
  for (uint16_t encoder = 1; exchange.Suspect() && Clock::now() < until; encoder = encoder % 3 + 1)
    poll(encoder);
  EXPECT_FALSE(exchange.Suspect()) << "the controller's own replies kept the link suspect";
  for (uint16_t encoder = 1; encoder <= 3; ++encoder) poll(encoder);
}

// A link closed with part of a reply unread, then opened to another
// controller: the new link starts healthy, so a late reply on it costs what it
// costs on any fresh link rather than a suspect window's refusals.
TEST(ReplyTrust, ALinkOpenedAnewCarriesNothingTheLastOneLeftUnread) {
  Scripted_Channel old_link([](const jq::TCommand_Request& r) {
    std::vector<uint8_t> f = Reply_Frame(r.Command, 7, 5);
    f.push_back(jq::Head0);  // the start of something that never came whole
    return f;
  });
  Scripted_Channel new_link([](const jq::TCommand_Request& r) { return Reply_Frame(r.Command, 7, 6); });
  jq::Frame_Exchange exchange(Timeout_ms);
  jq::TReply_Block reply;
  ASSERT_EQ(exchange.Attempt(old_link, jq::Build_Request_Frame({Encoder_Code, 1, 0}), reply),
            jq::Frame_Exchange::Outcome::Accepted);
  exchange.Trust();  // closed, and opened again
  ASSERT_EQ(exchange.Attempt(new_link, jq::Build_Request_Frame({Encoder_Code, 1, 0}), reply),
            jq::Frame_Exchange::Outcome::Accepted);
  EXPECT_EQ(reply.Value, 6);
  EXPECT_FALSE(exchange.Suspect()) << "the old link's unread byte made the new one suspect";
}

// A suspect slot that owes no reply takes an index-0 reply at once; one that
// owes the reply of an unanswered request keeps the first report that may be
// that late reply, and takes it when nothing else came by the end of the wait.
TEST(ReplyTrust, UsbSlotTrustsAgainAControllerThatEchoesIndexZero) {
  jq::Receive_State rx;
  auto report = [](uint16_t encoder) {
    std::array<uint8_t, jq::USB_In_Report_Size> r{};
    r[0] = jq::Report_Reply;
    r[2] = Encoder_Code & 0xFF;
    r[3] = Encoder_Code >> 8;
    r[6] = static_cast<uint8_t>(100 + encoder);
    return r;
  };
  auto take = [&](uint16_t encoder, bool at_once) {
    uint8_t r[jq::USB_In_Report_Size];
    const auto bytes = report(encoder);
    std::copy(bytes.begin(), bytes.end(), r);
    {
      std::lock_guard<std::mutex> lock(rx.Receive_Lock);
      rx.Await(0, {Encoder_Code, encoder, 0});
    }
    EXPECT_EQ(rx.Store_Report(0, r, 14), at_once) << "encoder " << encoder;
    std::lock_guard<std::mutex> lock(rx.Receive_Lock);
    if (!at_once) {
      EXPECT_TRUE(rx.Take_Fallback(0)) << "encoder " << encoder;
    }
    jq::TReply_Block reply;
    rx.Take_Reply(0, reply);
    EXPECT_EQ(reply.Value, 100 + encoder);
    rx.Awaiting = false;
  };
  {
    // Encoder 4's request went unanswered.
    std::lock_guard<std::mutex> lock(rx.Receive_Lock);
    rx.Await(0, {Encoder_Code, 4, 0});
    rx.Awaiting = false;
    rx.Distrust(0);
    rx.Owe(0);
  }
  const auto suspect_until = rx.Trust[0].Suspect_Until;
  take(1, false);  // may be encoder 4's late reply
  // Encoder 1's report served as encoder 4's late reply and as its own
  // answer, so one of those two replies may still come, at any moment: the
  // next reports are taken only when no other followed them in the wait.
  for (uint16_t encoder = 2; encoder <= 3; ++encoder) take(encoder, false);
  EXPECT_EQ(rx.Trust[0].Suspect_Until, suspect_until) << "the controller's own replies kept the slot suspect";
}

// Axis 2's poll went unanswered; axis 3's report, alone in its wait, served
// as axis 2's late reply and as axis 3's answer. Axis 2's own report then
// comes right after axis 1's poll goes out (the caller ran late), ahead of
// axis 1's: however soon after the request it comes, it must not answer axis
// 1, and with both in the wait the call fails.
TEST(ReplyTrust, UsbSlotTakesNoPromptReportWhileAServedTwiceReplyMayStillCome) {
  constexpr uint16_t Position_Code = 120;
  for (uint16_t echo : {uint16_t{0}, uint16_t{7}}) {
    SCOPED_TRACE("echoes " + std::to_string(echo));
    jq::Receive_State rx;
    auto store = [&](uint16_t command, int32_t value) {
      uint8_t r[jq::USB_In_Report_Size] = {};
      r[0] = jq::Report_Reply;
      r[2] = static_cast<uint8_t>(command);
      r[3] = static_cast<uint8_t>(command >> 8);
      r[4] = static_cast<uint8_t>(echo);
      std::memcpy(r + 6, &value, sizeof value);
      return rx.Store_Report(0, r, 14);
    };
    auto await = [&](uint16_t command, uint16_t index) {
      std::lock_guard<std::mutex> lock(rx.Receive_Lock);
      rx.Await(0, {command, index, 0});
    };
    auto end_wait = [&]() {
      std::lock_guard<std::mutex> lock(rx.Receive_Lock);
      rx.Awaiting = false;
    };
    // Two encoders answered in time: the controller shows its echo.
    for (uint16_t encoder = 1; encoder <= 2; ++encoder) {
      await(Encoder_Code, encoder);
      if (!store(Encoder_Code, -500 - encoder)) {
        std::lock_guard<std::mutex> lock(rx.Receive_Lock);
        ASSERT_TRUE(rx.Take_Fallback(0));
      }
      end_wait();
    }
    await(Position_Code, 2);
    {
      std::lock_guard<std::mutex> lock(rx.Receive_Lock);
      rx.Awaiting = false;
      rx.Distrust(0);
      rx.Owe(0);
    }
    await(Position_Code, 3);
    EXPECT_FALSE(store(Position_Code, 1333));
    {
      std::lock_guard<std::mutex> lock(rx.Receive_Lock);
      ASSERT_TRUE(rx.Take_Fallback(0));
      jq::TReply_Block reply;
      rx.Take_Reply(0, reply);
      EXPECT_EQ(reply.Value, 1333);
      rx.Awaiting = false;
    }
    await(Position_Code, 1);
    EXPECT_FALSE(store(Position_Code, 1222)) << "axis 2's report answered axis 1";
    EXPECT_FALSE(store(Position_Code, 1111));
    std::lock_guard<std::mutex> lock(rx.Receive_Lock);
    EXPECT_FALSE(rx.Reply_Ready);
    EXPECT_FALSE(rx.Take_Fallback(0)) << "one of two reports that may answer either was taken";
  }
}

// Controllers that answer each request only once the next one has gone out
// (every reply late), from the first request on a fresh link: a reply echoing
// an index that only an earlier, unanswered request carried is that request's,
// however little the controller has shown of its echo. And a controller with a
// fixed echo whose first request went unanswered is answered again once the
// fault lies behind.
TEST(ReplyTrust, FramedLinkNeverTakesALateReplyForTheNextIndex) {
  struct Case {
    const char* what;
    int echo;  // -1: the request's index
    bool late;
  };
  for (const Case& c : {Case{"echoes the index, late", -1, true}, Case{"echoes 2, silent first", 2, false},
                        Case{"echoes 0, silent first", 0, false}}) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> held;  // the late controller's reply to the previous request
    bool silent = true;
    Scripted_Channel channel([&](const jq::TCommand_Request& r) {
      const auto echo = static_cast<uint16_t>(c.echo < 0 ? r.Index : c.echo);
      std::vector<uint8_t> now = Reply_Frame(r.Command, echo, 100 + r.Index);
      if (c.late) std::swap(now, held);
      if (std::exchange(silent, false) && !c.late) now.clear();
      return now;
    });
    jq::Frame_Exchange exchange(Polling_Timeout_ms);
    jq::TReply_Block reply;
    int answered = 0;
    const auto until =
        Clock::now() + std::chrono::milliseconds(Polling_Timeout_ms * jq::Suspect_Hold_Replies * 3);
    for (uint16_t encoder = 0; Clock::now() < until; encoder = (encoder + 1) % 4) {
      reply.Value = -1;
      if (exchange.Attempt(channel, jq::Build_Request_Frame({Encoder_Code, encoder, 0}), reply) ==
          jq::Frame_Exchange::Outcome::Accepted) {
        EXPECT_EQ(reply.Value, 100 + encoder) << "encoder " << encoder << " took another request's reply";
        ++answered;
      }
    }
    if (c.late)
      EXPECT_EQ(answered, 0);
    else
      EXPECT_GT(answered, 4) << "the controller's answers stayed refused";
  }
}

// On a healthy link, the last reply arriving again ahead of the awaited one, on a
// slot that has echoed one index only: a copy of it is told from the refusal
// behind it, and a fixed-echo controller's identical acknowledgement, alone in
// the wait, is still its answer.
TEST(ReplyTrust, FramedLinkWeighsTheLastReplyArrivingAgainForAnotherIndex) {
  constexpr uint16_t Set_Code = 122;
  struct Case {
    const char* what;
    int echo;   // -1: the request's index
    bool copy;  // the first reply comes again ahead of the second
    uint8_t second_status;
  };
  for (const Case& c :
       {Case{"copy ahead of a refusal", -1, true, 1}, Case{"echoes 0, copy ahead of a refusal", 0, true, 1},
        Case{"fixed echo, copy ahead of a refusal", 1, true, 1},
        Case{"fixed echo, same acknowledgement", 1, false, 0}}) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> last;
    Scripted_Channel channel([&](const jq::TCommand_Request& r) {
      std::vector<uint8_t> now =
          Reply_Frame(r.Command, static_cast<uint16_t>(c.echo < 0 ? r.Index : c.echo), 0);
      if (r.Index == 2) now[2] = c.second_status, now[11] = static_cast<uint8_t>(now[11] + c.second_status);
      if (c.copy && !last.empty()) now.insert(now.begin(), last.begin(), last.end());
      last = Reply_Frame(r.Command, static_cast<uint16_t>(c.echo < 0 ? r.Index : c.echo), 0);
      return now;
    });
    jq::Frame_Exchange exchange(Timeout_ms);
    jq::TReply_Block reply;
    ASSERT_EQ(exchange.Attempt(channel, jq::Build_Request_Frame({Set_Code, 1, 500}), reply),
              jq::Frame_Exchange::Outcome::Accepted);
    ASSERT_EQ(exchange.Attempt(channel, jq::Build_Request_Frame({Set_Code, 2, 500}), reply),
              jq::Frame_Exchange::Outcome::Accepted);
    EXPECT_EQ(reply.Status, c.second_status) << "the second request took the first one's reply";
  }
}

// A controller on a byte stream whose frames arrive one per wait, in order,
// after the request that made them went out (a frame may take a while on
// the way): what is still on its way when a request goes out is not dropped
// with what has landed.
struct Wire_Frame {
  std::vector<uint8_t> bytes;
  int delay_ms = 0;
};

class Wire_Channel final : public jq::Frame_Channel {
 public:
  using Answer = std::function<std::vector<Wire_Frame>(const jq::TCommand_Request&)>;
  explicit Wire_Channel(Answer answer) : answer_(std::move(answer)) {}

  // The next `frames` frames on their way have landed by the next drop.
  void Land(size_t frames) { landed_ = frames; }

  size_t Drop_Input() override {
    size_t n = 0;
    for (; landed_ > 0 && !wire_.empty(); --landed_) {
      n += wire_.front().bytes.size();
      wire_.erase(wire_.begin());
    }
    landed_ = 0;
    return n;
  }
  bool Send(const jq::TRequest_Frame& f) override {
    jq::TCommand_Request r;
    r.Command = static_cast<uint16_t>(f[2] | f[3] << 8);
    r.Index = static_cast<uint16_t>(f[4] | f[5] << 8);
    for (auto& frame : answer_(r)) wire_.push_back(std::move(frame));
    return true;
  }
  Receive_Result Receive(std::vector<uint8_t>& bytes, int timeout_ms) override {
    if (wire_.empty() || wire_.front().delay_ms > timeout_ms) {
      std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
      if (!wire_.empty()) wire_.front().delay_ms -= timeout_ms;
      return Receive_Result::Timed_Out;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(wire_.front().delay_ms));
    bytes.insert(bytes.end(), wire_.front().bytes.begin(), wire_.front().bytes.end());
    wire_.erase(wire_.begin());
    return Receive_Result::Data;
  }

 private:
  Answer answer_;
  std::vector<Wire_Frame> wire_;
  size_t landed_ = 0;
};

// A controller sends one reply three times; the first copy lands just after
// the next request goes out and is taken for its answer, since it cannot be
// told from a genuine reply that repeats the last one. The second copy is
// found waiting before the request after that, with the genuine reply still
// on its way: the link must fall quiet before that request goes out, or every
// later answer is the one before it.
TEST(ReplyTrust, FramedLinkFallsBackInStepAfterACopiedReply) {
  constexpr uint16_t Position_Code = 120;
  struct Case {
    const char* what;
    int echo;  // -1: the request's index
  };
  for (const Case& c : {Case{"echoes 0", 0}, Case{"echoes 7", 7}, Case{"echoes the index", -1}}) {
    SCOPED_TRACE(c.what);
    int copies = 0;
    Wire_Channel channel([&](const jq::TCommand_Request& r) {
      const Wire_Frame f{
          Reply_Frame(r.Command, static_cast<uint16_t>(c.echo < 0 ? r.Index : c.echo), 1000 + 111 * r.Index)};
      return std::vector<Wire_Frame>(1 + std::exchange(copies, 0), f);
    });
    jq::Frame_Exchange exchange(Timeout_ms);
    jq::TReply_Block reply;
    auto poll = [&](uint16_t axis) {
      reply.Value = -1;
      const auto outcome =
          exchange.Attempt(channel, jq::Build_Request_Frame({Position_Code, axis, 0}), reply);
      return outcome == jq::Frame_Exchange::Outcome::Accepted ? reply.Value : -1;
    };
    for (uint16_t axis = 0; axis < 8; ++axis) ASSERT_EQ(poll(axis), 1000 + 111 * axis);
    copies = 2;
    ASSERT_EQ(poll(0), 1000);
    const int32_t first = poll(1);  // the first copy: axis 0's value, or refused by its echo
    if (c.echo < 0) {
      EXPECT_EQ(first, 1111);
    } else {
      EXPECT_TRUE(first == 1000 || first == 1111) << first;
    }
    channel.Land(1);
    for (int i = 2; i < 18; ++i) {
      const auto axis = static_cast<uint16_t>(i % 8);
      const int32_t got = poll(axis);
      EXPECT_TRUE(got == -1 || got == 1000 + 111 * axis) << "axis " << axis << " got " << got;
    }
  }
}

// A copy of the last reply that reaches the next request far later than this
// link's controller answers, with that request's reply right behind it: the
// reply behind is the answer. The last reply repeated alone, late or at the
// link's pace (an axis at the same position), is still taken.
TEST(ReplyTrust, FramedLinkLooksBehindTheLastReplyArrivingOutOfStep) {
  constexpr uint16_t Position_Code = 120;
  constexpr int Copy_Late_ms = 40;  // far beyond a scripted answer, even on a loaded machine
  struct Case {
    const char* what;
    int echo;
    bool copy;         // the last reply comes again, late, ahead of the reply
    int32_t position;  // of the second axis asked
    int reply_late_ms;
  };
  const Case cases[] = {
      {"echoes 0, late copy ahead of the reply", 0, true, 1111, 0},
      {"echoes 7, late copy ahead of the reply", 7, true, 1111, 0},
      {"echoes 0, same position, at the link's pace", 0, false, 1000, 0},
      {"echoes 0, same position, late", 0, false, 1000, Copy_Late_ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool copy = false;
    std::vector<uint8_t> last;
    Wire_Channel channel([&](const jq::TCommand_Request& r) {
      const int32_t value = r.Index == 1 ? c.position : 1000 + 111 * r.Index;
      std::vector<Wire_Frame> sent;
      if (std::exchange(copy, false)) sent.push_back({last, Copy_Late_ms});
      sent.push_back(
          {Reply_Frame(r.Command, static_cast<uint16_t>(c.echo), value), r.Index == 1 ? c.reply_late_ms : 0});
      last = sent.back().bytes;
      return sent;
    });
    jq::Frame_Exchange exchange(Timeout_ms);
    jq::TReply_Block reply;
    for (int round = 0; round < 3; ++round)
      for (uint16_t axis : {0, 2, 3}) {
        ASSERT_EQ(exchange.Attempt(channel, jq::Build_Request_Frame({Position_Code, axis, 0}), reply),
                  jq::Frame_Exchange::Outcome::Accepted);
        ASSERT_EQ(reply.Value, 1000 + 111 * axis);
      }
    ASSERT_EQ(exchange.Attempt(channel, jq::Build_Request_Frame({Position_Code, 0, 0}), reply),
              jq::Frame_Exchange::Outcome::Accepted);
    copy = c.copy;
    reply.Value = -1;
    EXPECT_EQ(exchange.Attempt(channel, jq::Build_Request_Frame({Position_Code, 1, 0}), reply),
              jq::Frame_Exchange::Outcome::Accepted);
    EXPECT_EQ(reply.Value, c.position);
  }
}

// What a slot learns of its controller's index echo: replies echoing 0 and 1 to
// requests with those indices, both taken without doubt, show that it echoes
// the index, as two different non-zero echoes do; no sequence a controller
// echoing 0 or a fixed number sends, nor one resting on a doubted reply, may.
TEST(ReplyTrust, IndexEchoIsLearntOnlyFromRepliesNoOtherControllerSends) {
  struct Took {
    uint16_t request, reply;
    bool clean;
  };
  struct Case {
    const char* what;
    std::vector<Took> replies;
    bool known;
  };
  const Case cases[] = {
      {"echoes 0 and 1 to requests 0 and 1", {{0, 0, true}, {1, 1, true}}, true},
      {"echoes 1 and 0 to requests 1 and 0", {{1, 1, true}, {0, 0, true}}, true},
      {"echoes 1 and 2", {{1, 1, false}, {2, 2, false}}, true},
      {"echoes 0 to every request", {{0, 0, true}, {1, 0, true}, {2, 0, true}}, false},
      {"echoes 1 to every request", {{0, 1, true}, {1, 1, true}, {2, 1, true}}, false},
      {"echoes 2 to every request, asked 2 first", {{2, 2, true}, {0, 2, true}}, false},
      {"the reply echoing 0 doubted", {{0, 0, false}, {1, 1, true}}, false},
      {"the reply echoing 1 doubted", {{0, 0, true}, {1, 1, false}}, false},
  };
  for (const Case& c : cases) {
    jq::Index_Echo echo;
    for (const Took& t : c.replies) echo.Took(t.request, t.reply, t.clean);
    EXPECT_EQ(echo.Known(), c.known) << c.what;
  }
}

// Inside the suspect window a time-out leaves, a reply damaged on the way ends
// the attempt at once, as on a healthy link; what the window is there for is
// still skipped: the rest of a frame cut short, a stray byte, the late reply of
// the request that timed out.
TEST(ReplyTrust, FramedLinkRefusesADamagedReplyInTheSuspectWindowAtOnce) {
  constexpr uint16_t Position_Code = 120;
  auto damaged = [](std::vector<uint8_t> f, size_t at, uint8_t by) {
    f[at] = static_cast<uint8_t>(f[at] + by);
    return f;
  };
  auto join = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<uint8_t> reply = Reply_Frame(Encoder_Code, 1, 101);
  const std::vector<uint8_t> late = Reply_Frame(Position_Code, 3, 7);
  const std::vector<uint8_t> cut(late.begin(), late.end() - 1);
  struct Case {
    const char* what;
    std::vector<uint8_t> sent;
    jq::Frame_Exchange::Outcome outcome;
  };
  using O = jq::Frame_Exchange::Outcome;
  const Case cases[] = {
      {"bad checksum", damaged(reply, 11, 1), O::Rejected},
      {"head and tail damaged", damaged(damaged(reply, 0, 1), 13, 1), O::Rejected},
      {"tail damaged", damaged(reply, 13, 1), O::Rejected},
      {"a command echo no request carried", Reply_Frame(static_cast<uint16_t>(Encoder_Code + 1), 1, 101),
       O::Rejected},
      {"the late reply, then a bad checksum", join(late, damaged(reply, 11, 1)), O::Rejected},
      {"the late reply, then the reply", join(late, reply), O::Accepted},
      {"the late reply cut short, then the reply", join(cut, reply), O::Accepted},
      {"a stray byte, then the reply", join({0x00}, reply), O::Accepted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool silent = true;  // the position of axis 3 goes unanswered: the link shows a fault
    Scripted_Channel channel([&](const jq::TCommand_Request&) {
      if (std::exchange(silent, false)) return std::vector<uint8_t>{};
      return c.sent;
    });
    jq::Frame_Exchange exchange(Timeout_ms);
    jq::TReply_Block got;
    ASSERT_EQ(exchange.Attempt(channel, jq::Build_Request_Frame({Position_Code, 3, 0}), got), O::Timed_Out);
    ASSERT_TRUE(exchange.Suspect());
    got.Value = -1;
    EXPECT_EQ(exchange.Attempt(channel, jq::Build_Request_Frame({Encoder_Code, 1, 0}), got), c.outcome);
    if (c.outcome == O::Accepted) {
      EXPECT_EQ(got.Value, 101);
    }
  }
}

// A controller that echoes 0 or a fixed index, after replies it owes were
// lost or came late: the requests still owed are not all the awaited one, so a
// frame echoing nothing of the index may be another's late reply. A lone one
// after lost replies is its own, and so are two identical ones. Two that
// differ, back to back in the awaited request's wait, fail it without a resend:
// a busy controller may send a late reply after the next request's own, so
// their order does not tell which is the answer.
TEST(ReplyTrust, FramedLinkTakesNoneOfDifferingFramesThatEchoNothingAfterLostReplies) {
  constexpr uint16_t Position_Code = 120;
  constexpr uint16_t Set_Code = 122;
  struct Request {
    uint16_t index;
    int32_t value;
    uint8_t status;  // what the controller answers it
  };
  struct Case {
    const char* what;
    uint16_t code;
    std::vector<Request> unanswered;  // their replies do not come in their own waits
    Request awaited;
    std::vector<int> arrive;  // what comes in its wait: the unanswered ones' replies, -1 its own
    uint8_t status;           // the status the awaited request must be answered with
    bool fails;               // the awaited request's attempt fails instead
  };
  const Case cases[] = {
      {"lost, late, own", Position_Code, {{2, 0, 0}, {1, 0, 0}}, {2, 0, 0}, {1, -1}, 0, true},
      {"late, late, own", Position_Code, {{2, 0, 0}, {1, 0, 0}}, {2, 0, 0}, {0, 1, -1}, 0, true},
      {"lost, lost, own", Position_Code, {{2, 0, 0}, {1, 0, 0}}, {2, 0, 0}, {-1}, 0, false},
      {"late, own of the same request", Position_Code, {{2, 0, 0}}, {2, 0, 0}, {0, -1}, 0, false},
      {"set: lost, late success, refused", Set_Code, {{2, 5, 0}, {1, 6, 0}}, {2, 5, 1}, {1, -1}, 1, true},
      {"set: lost, lost, refused", Set_Code, {{2, 5, 0}, {1, 6, 0}}, {2, 5, 1}, {-1}, 1, false},
  };
  auto value_of = [](uint16_t index) { return 1000 + index; };
  for (const int echo : {0, 7}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", echoes " + std::to_string(echo));
      std::vector<std::vector<uint8_t>> script;  // what each request in turn gets back
      auto reply_to = [&](const Request& r) {
        return Reply_Frame(c.code, echo, value_of(r.index), r.status);
      };
      for (uint16_t axis = 0; axis < 6; ++axis)
        script.push_back(Reply_Frame(Position_Code, echo, value_of(axis % 4)));
      for (size_t i = 0; i < c.unanswered.size(); ++i) script.emplace_back();
      std::vector<uint8_t> in_wait;
      for (const int from : c.arrive) {
        const std::vector<uint8_t> f =
            reply_to(from < 0 ? c.awaited : c.unanswered[static_cast<size_t>(from)]);
        in_wait.insert(in_wait.end(), f.begin(), f.end());
      }
      script.push_back(in_wait);
      script.push_back(Reply_Frame(Position_Code, echo, value_of(3)));
      size_t next = 0;
      Scripted_Channel channel([&](const jq::TCommand_Request&) {
        return next < script.size() ? script[next++] : std::vector<uint8_t>{};
      });
      jq::Frame_Exchange exchange(Timeout_ms);
      jq::TReply_Block got;
      using O = jq::Frame_Exchange::Outcome;
      for (uint16_t axis = 0; axis < 6; ++axis)
        ASSERT_EQ(
            exchange.Attempt(
                channel, jq::Build_Request_Frame({Position_Code, static_cast<uint16_t>(axis % 4), 0}), got),
            O::Accepted);
      for (const Request& r : c.unanswered)
        ASSERT_EQ(exchange.Attempt(channel, jq::Build_Request_Frame({c.code, r.index, r.value}), got),
                  O::Timed_Out);
      got.Value = -1;
      const O outcome =
          exchange.Attempt(channel, jq::Build_Request_Frame({c.code, c.awaited.index, c.awaited.value}), got);
      if (c.fails) {
        EXPECT_EQ(outcome, O::Rejected);
        EXPECT_TRUE(exchange.Answer_Doubted()) << "sent again, it may be done twice";
      } else {
        ASSERT_EQ(outcome, O::Accepted);
        EXPECT_EQ(got.Value, value_of(c.awaited.index)) << "another request's value";
        EXPECT_EQ(got.Status, c.status) << "another request's result";
      }
      // Nothing left behind shifts the next answer.
      ASSERT_EQ(exchange.Attempt(channel, jq::Build_Request_Frame({Position_Code, 3, 0}), got), O::Accepted);
      EXPECT_EQ(got.Value, value_of(3));
    }
  }
}

}  // namespace
