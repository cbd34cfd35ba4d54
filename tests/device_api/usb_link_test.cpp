// The library's lifecycle, the command transaction and the USB link, against the
// simulated HID backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "include/JQ_API.h"
#include "tests/sim/sim.h"

namespace {

using Clock = std::chrono::steady_clock;

jqsim::HidDeviceInfo Device(const std::string& path, const std::wstring& maker = L"Pelund Tech",
                            const std::wstring& product = L"JQ-Motion",
                            const std::wstring& serial = L"0001") {
  jqsim::HidDeviceInfo info;
  info.path = path;
  info.manufacturer = maker;
  info.product = product;
  info.serial = serial;
  return info;
}

// Waits up to ten seconds for `done`.
template <class F>
bool Eventually(F done) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

class UsbLink : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(JQ_Init(), 0); }
  void TearDown() override {
    JQ_DeInit();
    jqsim::DetachAllHid();
  }
  jqsim::Controller sim;
};

TEST(Lifecycle, ExportsBeforeInitAndAfterDeInitFailAndWriteDefaults) {
  for (int round = 0; round < 2; ++round) {
    int32_t v = 1234;
    EXPECT_EQ(JQ_Check(), -1);
    EXPECT_EQ(JQ_Open_USB(), -1);
    EXPECT_EQ(JQ_M_Close_USB(0), -1);
    EXPECT_EQ(JQ_Get_Push_Data(0, &v), -1);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(JQ_Set_Thread_Timeout(20), -1);
    ASSERT_EQ(JQ_Init(), 0);
    EXPECT_EQ(JQ_Init(), 0) << "a second JQ_Init changes nothing";
    EXPECT_EQ(JQ_Set_Thread_Timeout(20), 0);
    EXPECT_EQ(JQ_DeInit(), 0);
    EXPECT_EQ(JQ_DeInit(), 0);
  }
}

TEST(Lifecycle, VersionTextIsStatic) {
  char* text = nullptr;
  JQ_Get_Dll_Version(&text);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "4.0.0.0");
  JQ_Get_Dll_Version(nullptr);  // must not crash
}

TEST(Lifecycle, InitAndDeInitBalanceTheHidLayer) {
  const int before = jqsim::HidInitCount();
  ASSERT_EQ(JQ_Init(), 0);
  EXPECT_EQ(jqsim::HidInitCount(), before + 1);
  JQ_DeInit();
  EXPECT_EQ(jqsim::HidInitCount(), before);
}

TEST_F(UsbLink, SlotsOutsideTheTableAndClosedSlotsSendNothing) {
  jqsim::AttachHid(Device("a"), sim);
  ASSERT_EQ(JQ_Open_USB(), 0);
  sim.ClearLog();
  for (int32_t slot : {-1, 8, 1000}) {
    int32_t v = 77;
    EXPECT_EQ(JQ_M_Check(slot), -1);
    EXPECT_EQ(JQ_M_Open_USB(slot), -1);
    EXPECT_EQ(JQ_M_Open_USB_SN(slot, "0001"), -1);
    EXPECT_EQ(JQ_M_Close_USB(slot), -1);
    EXPECT_EQ(JQ_M_Get_Push_Data(slot, 0, &v), 0);
    EXPECT_EQ(v, 0);
  }
  EXPECT_EQ(JQ_M_Check(1), -1) << "slot 1 has no link";
  EXPECT_TRUE(sim.Log().empty());
  EXPECT_EQ(jqsim::OpenHidHandles(), 1);
}

TEST_F(UsbLink, RequestAndReplyReports) {
  jqsim::AttachHid(Device("a"), sim);
  ASSERT_EQ(JQ_Open_USB(), 0);
  sim.ClearLog();
  sim.SetValue(0x0079, 2, 5);
  sim.SetPushWords(7, 0);
  int32_t run = -1;
  EXPECT_EQ(JQ_Get_Axis_Status_Run(2, &run), 0);
  EXPECT_EQ(run, 1);  // value 5 has bit 0 set
  ASSERT_EQ(sim.Log().size(), 1u);
  EXPECT_EQ(sim.Log()[0].code, 0x0079);
  EXPECT_EQ(sim.Log()[0].index, 2);
  EXPECT_EQ(sim.Log()[0].value, 0);
  int32_t word = 0;
  EXPECT_EQ(JQ_Get_Push_Data(0, &word), 0);
  EXPECT_EQ(word, 7) << "a reply carries push word 0 of its slot";

  sim.SetStatus(0x0079, 3);
  run = -1;
  EXPECT_EQ(JQ_Get_Axis_Status_Run(2, &run), -1);
  EXPECT_EQ(run, 0);
}

// A command whose reply is the raw report `reply`, queued once the request is out.
int32_t StatusWithRawReply(jqsim::Controller& sim, const std::vector<uint8_t>& reply, uint8_t (&fields)[6]) {
  const size_t sent = sim.Log().size();
  std::thread inject([&] {
    Eventually([&] { return sim.Log().size() > sent; });
    jqsim::InjectHidInputReport("a", reply);
  });
  const int32_t result =
      JQ_Get_Axis_Status(2, &fields[0], &fields[1], &fields[2], &fields[3], &fields[4], &fields[5]);
  inject.join();
  return result;
}

std::vector<uint8_t> Report(std::initializer_list<uint8_t> head) {
  std::vector<uint8_t> r(head);
  r.resize(65, 0);
  return r;
}

TEST_F(UsbLink, ReportsByteForByte) {
  jqsim::AttachHid(Device("a"), sim);
  ASSERT_EQ(JQ_Open_USB(), 0);
  sim.SetFault({jqsim::FaultKind::Silence});  // only the injected reports answer

  uint8_t f[6];
  EXPECT_EQ(
      StatusWithRawReply(
          sim, Report({0x02, 0x00, 0x79, 0x00, 0x02, 0x00, 0x05, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00}),
          f),
      0);
  EXPECT_EQ(jqsim::LastHidOutputReport("a"),
            (std::vector<uint8_t>{0x01, 0x79, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(f[0], 1);  // value 5: run and neg
  EXPECT_EQ(f[2], 1);
  int32_t word = 0;
  JQ_Get_Push_Data(0, &word);
  EXPECT_EQ(word, 7);

  EXPECT_EQ(StatusWithRawReply(sim, Report({0x02, 0x03, 0x79, 0x00, 0x02, 0x00, 0x05}), f), -1)
      << "device status 3";
  EXPECT_EQ(f[0], 0);

  EXPECT_EQ(StatusWithRawReply(sim, Report({0x05, 0x00, 0x79, 0x00, 0x02, 0x00, 0x05}), f), -1)
      << "a report with an unknown id is dropped";

  jqsim::InjectHidInputReport("a", Report({0x03, 0x0A, 0x00, 0x00, 0x00, 0x0B, 0x00, 0x00, 0x00}));
  EXPECT_TRUE(Eventually([] {
    int32_t w0 = 0, w1 = 0;
    JQ_Get_Push_Data(0, &w0);
    JQ_Get_Push_Data(1, &w1);
    return w0 == 10 && w1 == 11;
  }));
}

TEST_F(UsbLink, PushReportsFillWordsZeroAndOne) {
  jqsim::AttachHid(Device("a"), sim);
  ASSERT_EQ(JQ_Open_USB(), 0);
  sim.SetPushWords(10, 11);
  sim.SetPushPeriodMs(2);
  EXPECT_TRUE(Eventually([] {
    int32_t w0 = 0, w1 = 0;
    JQ_Get_Push_Data(0, &w0);
    JQ_Get_Push_Data(1, &w1);
    return w0 == 10 && w1 == 11;
  }));
  for (uint16_t channel = 2; channel < 8; ++channel) {
    int32_t v = 99;
    EXPECT_EQ(JQ_Get_Push_Data(channel, &v), 0);
    EXPECT_EQ(v, 0);
  }
  int32_t v = 99;
  EXPECT_EQ(JQ_Get_Push_Data(8, &v), 0);
  EXPECT_EQ(v, 0);
  // Push reports never complete a command by themselves.
  sim.SetFault({jqsim::FaultKind::Silence});
  EXPECT_EQ(JQ_Check(), -1);
}

TEST_F(UsbLink, SilentDeviceTimesOut) {
  jqsim::AttachHid(Device("a"), sim);
  ASSERT_EQ(JQ_Open_USB(), 0);
  sim.SetFault({jqsim::FaultKind::Silence});
  const auto start = Clock::now();
  EXPECT_EQ(JQ_Check(), -1);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(400)) << "gave up before the reply wait";
  sim.ClearFaults();
  EXPECT_EQ(JQ_Check(), 0);
}

TEST_F(UsbLink, LateReplyDoesNotAnswerTheNextCommand) {
  jqsim::AttachHid(Device("a"), sim);
  ASSERT_EQ(JQ_Open_USB(), 0);
  sim.ClearLog();
  sim.SetValue(100, 0, 6);
  sim.SetValue(120, 1, 1234);
  sim.SetFault({jqsim::FaultKind::Hold, 0, 2});
  int32_t axes = -1;
  EXPECT_EQ(JQ_Get_Axis_Num(&axes), -1);
  EXPECT_EQ(axes, 0);
  // The reply to command 100 arrives while the next command waits, ahead of
  // that one's own reply; it must not be taken.
  std::thread device([this] {
    if (!sim.WaitForRequests(2)) return;
    sim.ReleaseHeld();
    sim.WaitForLog([](const auto& log) { return log[0].replied_us != 0; });
    sim.ReleaseHeld();
  });
  int32_t pos = 0;
  EXPECT_EQ(JQ_Get_Axis_Software_P_Now(1, &pos), 0);
  EXPECT_EQ(pos, 1234);
  device.join();
  const auto log = sim.Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[0].replied_us, 0u) << "the late reply was never read, so the test proved nothing";
}

// Polling one getter axis after axis: once the link has shown a fault, a reply to
// the same command for another axis, come late or sent twice, must not answer
// the request that waits now.
TEST_F(UsbLink, EarlierReplyToTheSameCommandDoesNotAnswerAnotherAxis) {
  jqsim::AttachHid(Device("a"), sim);
  ASSERT_EQ(JQ_Open_USB(), 0);
  sim.SetValue(120, 0, 111);
  sim.SetValue(120, 1, 222);
  sim.SetValue(120, 2, 333);
  int32_t pos = -1;

  // Late: axis 0's reply is let go together with axis 1's, and is read first.
  sim.ClearLog();
  sim.SetFault({jqsim::FaultKind::Hold, 0, 2});
  EXPECT_EQ(JQ_Get_Axis_Software_P_Now(0, &pos), -1);
  std::thread late([this] {
    if (sim.WaitForRequests(2)) sim.ReleaseHeld();
  });
  EXPECT_EQ(JQ_Get_Axis_Software_P_Now(1, &pos), 0);
  EXPECT_EQ(pos, 222);
  late.join();
  ASSERT_EQ(sim.Log().size(), 2u);
  EXPECT_NE(sim.Log()[0].replied_us, 0u) << "the late reply was never read, so this proved nothing";

  // Twice: the device repeats its reply to axis 1 while axis 2's request waits,
  // on the link that has just shown a fault (axis 0's time-out). On a link that
  // has shown none, a copy that comes before the awaited reply is taken as it,
  // as the first reply would be: nothing in it tells them apart.
  EXPECT_EQ(JQ_Get_Axis_Software_P_Now(1, &pos), 0);
  EXPECT_EQ(pos, 222);
  sim.ClearLog();
  sim.SetFault({jqsim::FaultKind::Hold, 0, 1});
  std::thread twice([this] {
    if (!sim.WaitForRequests(1)) return;
    jqsim::InjectHidInputReport("a", Report({0x02, 0x00, 120, 0x00, 0x01, 0x00, 222}));
    sim.ReleaseHeld();
  });
  EXPECT_EQ(JQ_Get_Axis_Software_P_Now(2, &pos), 0);
  EXPECT_EQ(pos, 333);
  twice.join();
}

// Replies that repeat the last one byte for byte are genuine: a controller that
// echoes index 0 whatever it was asked reads every encoder, also when they read
// the same and after a time-out; an acknowledgement with the same value answers
// each move. Each request reaches the device once.
TEST_F(UsbLink, RepliesThatRepeatTheLastOneAnswerTheirOwnRequest) {
  jqsim::AttachHid(Device("a"), sim);
  ASSERT_EQ(JQ_Open_USB(), 0);
  sim.SetIndexEcho(0);
  struct Round {
    const char* what;
    bool fault_first;
    int32_t base, step;
  };
  for (const Round& round :
       {Round{"distinct", false, 70, 1}, Round{"all equal", false, 0, 0},
        Round{"after a time-out", true, 40, 1}, Round{"equal after a time-out", true, 5, 0}}) {
    SCOPED_TRACE(round.what);
    for (uint16_t e = 0; e < 4; ++e) sim.SetValue(901, e, round.base + round.step * e);
    if (round.fault_first) {
      sim.SetFault({jqsim::FaultKind::Silence, 0, 1});
      EXPECT_EQ(JQ_Check(), -1);
    }
    sim.ClearLog();
    for (uint16_t e = 0; e < 4; ++e) {
      int32_t pos = -1;
      EXPECT_EQ(JQ_Get_Encoder_Pos(e, &pos), 0) << "encoder " << e;
      EXPECT_EQ(pos, round.base + round.step * e) << "encoder " << e;
    }
    EXPECT_EQ(sim.Log().size(), 4u);
  }
  sim.SetIndexEcho(-1);
  sim.SetValue(115, 0, 0);  // every relative move acknowledged with 0
  for (bool fault_first : {false, true}) {
    if (fault_first) {
      sim.SetFault({jqsim::FaultKind::Silence, 0, 1});
      EXPECT_EQ(JQ_Check(), -1);
    }
    sim.ClearLog();
    EXPECT_EQ(JQ_Set_Axis_Position_P_Target_Rel(0, 0), 0);
    EXPECT_EQ(JQ_Set_Axis_Position_P_Target_Rel(0, 1000), 0);
    EXPECT_EQ(JQ_Set_Axis_Mode_Position_Open(1), 0);
    EXPECT_EQ(JQ_Set_Axis_Mode_Position_Close(1), 0);
    EXPECT_EQ(sim.Log().size(), 4u);
  }
}

// A controller that echoes 0 or a fixed index: one reply lost (to axis 2, or
// to the axis whose index the controller echoes for every request), the next
// held back by the front end past its wait (to axis 2), then axis 3 asked. Its
// own report comes at once and the held one right after it; the two owed
// requests are not all axis 3's, and on USB the order of two reports tells
// nothing of whose they are. No call may return axis 2's value or result.
TEST_F(UsbLink, ReportsThatEchoNothingAfterALostAndAHeldReplyAnswerNoOtherAxis) {
  constexpr uint16_t Position_Code = 120, Set_Code = 122;
  struct Case {
    const char* what;
    uint16_t code;
  };
  const Case cases[] = {{"read", Position_Code}, {"set, the last refused", Set_Code}};
  for (const int echo : {0, 7}) {
    for (const uint16_t lost : {uint16_t{2}, static_cast<uint16_t>(echo)}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", echoes " + std::to_string(echo) + ", axis " +
                     std::to_string(lost) + "'s reply lost");
        JQ_Close_USB();
        jqsim::DetachAllHid();
        sim.ClearFaults();
        sim.SetAxisCount(8);
        sim.SetIndexEcho(echo);
        for (uint16_t axis = 0; axis < 4; ++axis) sim.SetValue(Position_Code, axis, 1000 + axis);
        jqsim::AttachHid(Device("a"), sim);
        ASSERT_EQ(JQ_Open_USB(), 0);
        int32_t pos = -1;
        for (uint16_t axis = 0; axis < 8; ++axis) ASSERT_EQ(JQ_Get_Axis_Software_P_Now(axis % 4, &pos), 0);
        auto call = [&](uint16_t axis, int32_t value) {
          pos = -1;
          return c.code == Position_Code ? JQ_Get_Axis_Software_P_Now(axis, &pos)
                                         : JQ_Set_Axis_Software_P_Now(axis, value);
        };
        sim.ClearLog();
        sim.SetFault({jqsim::FaultKind::Silence, 0, 1, c.code});
        EXPECT_EQ(call(lost, 5), -1);
        sim.SetFault({jqsim::FaultKind::Hold, 0, 1, c.code});
        EXPECT_EQ(call(2, 5), -1);
        if (c.code == Set_Code) sim.SetStatus(Set_Code, 1);
        // The held report goes once axis 3's own has been read.
        std::thread release([this] {
          if (sim.WaitForLog([](const std::vector<jqsim::LoggedRequest>& log) {
                return log.size() >= 3 && log[2].replied_us != 0;
              }))
            sim.ReleaseHeld();
        });
        const int32_t result = call(3, 7);
        release.join();
        sim.SetStatus(Set_Code, 0);
        if (c.code == Set_Code) {
          EXPECT_EQ(result, -1) << "the refused setter took the held success";
        } else if (result == 0) {
          EXPECT_EQ(pos, 1003) << "axis 3 got axis 2's position";
        }
        ASSERT_TRUE(Eventually([&] { return sim.Log().size() >= 3 && sim.Log()[1].replied_us != 0; }));
      }
    }
  }
}

// A report cut short carries only the fields it holds: a reply cut inside its
// value is no reply, and a missing push word keeps its last value.
TEST_F(UsbLink, ShortReportsGiveOnlyTheFieldsTheyHold) {
  jqsim::AttachHid(Device("a"), sim);
  ASSERT_EQ(JQ_Open_USB(), 0);
  sim.SetFault({jqsim::FaultKind::Silence});  // only the injected reports answer
  auto words = [](int32_t w0, int32_t w1) {
    return Eventually([&] {
      int32_t v0 = 0, v1 = 0;
      JQ_Get_Push_Data(0, &v0);
      JQ_Get_Push_Data(1, &v1);
      return v0 == w0 && v1 == w1;
    });
  };
  jqsim::InjectHidInputReport("a", {0x03, 7, 0, 0, 0, 8, 0, 0, 0});
  EXPECT_TRUE(words(7, 8));
  jqsim::InjectHidInputReport("a", {0x03, 9, 0, 0, 0});
  EXPECT_TRUE(words(9, 8)) << "a push report without word 1 cleared it";

  uint8_t f[6];
  EXPECT_EQ(StatusWithRawReply(sim, {0x02, 0x00, 0x79, 0x00, 0x02, 0x00, 0x05, 0x01}, f), -1)
      << "a reply cut inside its value was taken";
  EXPECT_EQ(f[0], 0);
  EXPECT_EQ(StatusWithRawReply(sim, {0x02, 0x00, 0x79, 0x00, 0x02, 0x00, 0x05, 0x00, 0x00, 0x00}, f), 0);
  EXPECT_EQ(f[0], 1);
  EXPECT_TRUE(words(9, 8)) << "a reply without its push word cleared word 0";
}

TEST_F(UsbLink, FaultyRepliesFail) {
  jqsim::AttachHid(Device("a"), sim);
  ASSERT_EQ(JQ_Open_USB(), 0);
  for (auto kind : {jqsim::FaultKind::WrongEcho, jqsim::FaultKind::BadMarker}) {
    sim.SetFault({kind, 0, 1});
    EXPECT_EQ(JQ_Check(), -1);
    EXPECT_EQ(JQ_Check(), 0) << "the fault was for one request only";
  }
}

TEST_F(UsbLink, OpensTheMatchingDeviceAtTheSlotsPosition) {
  jqsim::Controller other, second;
  jqsim::AttachHid(Device("keyboard", L"Someone", L"Keyboard"), other);
  jqsim::AttachHid(Device("first", L"Pelund Tech", L"Board"), sim);
  jqsim::AttachHid(Device("lower", L"pelund tech", L"Board"), other);  // not ours
  jqsim::AttachHid(Device("second", L"Acme", L"xx JQ-8 yy"), second);

  EXPECT_EQ(JQ_M_Open_USB(0), 0);
  EXPECT_EQ(JQ_M_Open_USB(1), 0);
  EXPECT_EQ(JQ_M_Open_USB(2), -1);
  EXPECT_EQ(JQ_M_Check(0), 0);
  EXPECT_EQ(JQ_M_Check(1), 0);
  EXPECT_EQ(JQ_M_Check(2), -1);
  EXPECT_EQ(sim.Log().size(), 1u);
  EXPECT_EQ(second.Log().size(), 1u);
  EXPECT_TRUE(other.Log().empty());
  EXPECT_EQ(jqsim::OpenHidHandles(), 2);
}

TEST_F(UsbLink, OpensBySerialNumberWhateverTheMaker) {
  jqsim::Controller other;
  jqsim::AttachHid(Device("a", L"Pelund Tech", L"JQ-1", L"S-1"), other);
  jqsim::AttachHid(Device("b", L"Nobody", L"Thing", L"S-2"), sim);
  EXPECT_EQ(JQ_M_Open_USB_SN(3, "S-2"), 0);
  EXPECT_EQ(JQ_M_Check(3), 0);
  EXPECT_EQ(sim.Log().size(), 1u);
  EXPECT_EQ(JQ_M_Open_USB_SN(3, "S-3"), -1);
  EXPECT_EQ(JQ_M_Check(3), -1) << "a failed open leaves the slot closed";
  EXPECT_EQ(JQ_M_Open_USB_SN(3, ""), -1);
  EXPECT_EQ(JQ_M_Open_USB_SN(3, nullptr), -1);
  EXPECT_EQ(jqsim::OpenHidHandles(), 0);
}

// The device's wide serial number is compared in the system's code page, as the
// caller writes it: a Chinese one matches its GBK bytes, and a question mark
// matches no Chinese character.
TEST_F(UsbLink, OpensByASerialNumberInTheSystemCodePage) {
  jqsim::AttachHid(Device("a", L"Nobody", L"Thing", L"\u63a7\u5236\u5668-01"), sim);  // 控制器-01
  EXPECT_EQ(JQ_M_Open_USB_SN(3, "\?\?\?-01"), -1);
  EXPECT_EQ(JQ_M_Open_USB_SN(3, "\xBF\xD8\xD6\xC6\xC6\xF7-01"), 0);
  EXPECT_EQ(JQ_M_Check(3), 0);
  EXPECT_EQ(JQ_M_Close_USB(3), 0);
}

TEST_F(UsbLink, NoDeviceLeavesSlotClosed) {
  EXPECT_EQ(JQ_Open_USB(), -1);
  EXPECT_EQ(JQ_Check(), -1);
  EXPECT_EQ(JQ_Close_USB(), 0);
}

TEST_F(UsbLink, UnplugDuringATransaction) {
  jqsim::AttachHid(Device("a"), sim);
  ASSERT_EQ(JQ_Open_USB(), 0);
  sim.ClearLog();
  sim.SetFault({jqsim::FaultKind::Hold, 0, 1});
  // Unplugged while the reply is on its way: the reply never comes.
  std::thread unplug([this] {
    sim.WaitForRequests(1);
    jqsim::DetachHid("a");
    sim.ReleaseHeld();
  });
  EXPECT_EQ(JQ_Check(), -1);
  unplug.join();
  EXPECT_EQ(JQ_Check(), -1);
  EXPECT_EQ(JQ_Close_USB(), 0);
  EXPECT_EQ(jqsim::OpenHidHandles(), 0);
}

// A device whose reads fail (here unplugged while its reply is awaited) is read
// again at the next pass, not over and over while the caller waits out its
// time-out.
TEST_F(UsbLink, FailingReadsWaitForTheNextPass) {
  jqsim::AttachHid(Device("a"), sim);
  ASSERT_EQ(JQ_Open_USB(), 0);
  ASSERT_EQ(JQ_Set_Thread_Timeout(600000), 0);
  sim.ClearLog();
  sim.SetFault({jqsim::FaultKind::Hold, 0, 1});
  std::thread unplug([this] {
    if (sim.WaitForRequests(1)) jqsim::DetachHid("a");
  });
  const int before = jqsim::HidReadCount("a");
  EXPECT_EQ(JQ_Check(), -1);
  unplug.join();
  EXPECT_LE(jqsim::HidReadCount("a") - before, 10) << "the reader kept reading a failing device";
}

TEST_F(UsbLink, PollPeriodCanBeChangedAndNegativeMeansZero) {
  jqsim::AttachHid(Device("a"), sim);
  ASSERT_EQ(JQ_Open_USB(), 0);
  for (int32_t period : {20, 0, -5, 1}) {
    EXPECT_EQ(JQ_Set_Thread_Timeout(period), 0);
    EXPECT_EQ(JQ_Check(), 0) << period;
  }
  // A long period must not hold up shutdown: JQ_DeInit wakes the reader.
  EXPECT_EQ(JQ_Set_Thread_Timeout(600000), 0);
}

TEST_F(UsbLink, AShorterPollPeriodIsTakenAtOnce) {
  jqsim::AttachHid(Device("a"), sim);
  ASSERT_EQ(JQ_Open_USB(), 0);
  // A pass begun after the change reads the period as it ends: ten minutes.
  // The count is taken first, as the change may start that pass at once.
  const int reads = jqsim::HidReadCount("a");
  ASSERT_EQ(JQ_Set_Thread_Timeout(600000), 0);
  ASSERT_TRUE(Eventually([&] { return jqsim::HidReadCount("a") > reads; }));
  sim.SetPushWords(31, 32);
  sim.SetPushPeriodMs(2);
  ASSERT_EQ(JQ_Set_Thread_Timeout(1), 0);
  EXPECT_TRUE(Eventually([] {
    int32_t w1 = 0;
    JQ_Get_Push_Data(1, &w1);
    return w1 == 32;
  })) << "the reader slept out the old period";
}

TEST_F(UsbLink, InitStartsWithTheDefaultPollPeriod) {
  // A reader left at ten minutes per pass would not read pushed words for ten minutes.
  EXPECT_EQ(JQ_Set_Thread_Timeout(600000), 0);
  JQ_DeInit();
  ASSERT_EQ(JQ_Init(), 0);
  jqsim::AttachHid(Device("a"), sim);
  ASSERT_EQ(JQ_Open_USB(), 0);
  sim.SetPushWords(21, 22);
  sim.SetPushPeriodMs(2);
  EXPECT_TRUE(Eventually([] {
    int32_t w1 = 0;
    JQ_Get_Push_Data(1, &w1);
    return w1 == 22;
  }));
}

// While a caller awaits a reply the reader waits on that device's input, so the
// reply is taken when it comes, not at the next pass; and a reader with nothing
// open waits for an open rather than polling nothing.
TEST_F(UsbLink, RepliesDoNotWaitForThePollPeriod) {
  EXPECT_EQ(JQ_Set_Thread_Timeout(0), 0);
  // Most likely the reader waits for an open by now; the open must wake it
  // either way, so nothing here depends on how long this takes.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  jqsim::AttachHid(Device("a"), sim);
  ASSERT_EQ(JQ_Open_USB(), 0);
  EXPECT_EQ(JQ_Check(), 0) << "the reader did not notice the open";
  EXPECT_EQ(JQ_Set_Thread_Timeout(600000), 0);
  sim.SetFault({jqsim::FaultKind::Delay, 3});
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(JQ_Check(), 0) << "a reply waited for the next pass, ten minutes away";
  EXPECT_EQ(JQ_Close_USB(), 0);
  EXPECT_EQ(JQ_Open_USB(), 0);
  EXPECT_EQ(JQ_Check(), 0);
}

// At poll period 0 the passes follow each other at once, but an awaited reply
// is still waited for asleep in the device's read: a reader that yields between
// passes instead runs only when a busy neighbour on its core lets it, a time
// slice after the reply came.
TEST_F(UsbLink, AtPeriodZeroTheReaderSleepsInTheReadForTheAwaitedReply) {
  jqsim::AttachHid(Device("a"), sim);
  ASSERT_EQ(JQ_Open_USB(), 0);
  ASSERT_EQ(JQ_Set_Thread_Timeout(0), 0);
  // Once a pass has begun after the change, the reader follows period 0.
  const int reads = jqsim::HidReadCount("a");
  ASSERT_TRUE(Eventually([&] { return jqsim::HidReadCount("a") > reads; }));
  sim.SetFault({jqsim::FaultKind::Hold, 0, 1});
  std::atomic<bool> asleep{false};
  std::thread device([&] {
    if (sim.WaitForRequests(1)) asleep = jqsim::WaitForHidReadAsleep("a", std::chrono::seconds(5));
    sim.ReleaseHeld();
  });
  EXPECT_EQ(JQ_Check(), 0);
  device.join();
  EXPECT_TRUE(asleep) << "the reader polled for the reply instead of waiting in the read";
}

class UsbConcurrency : public UsbLink {};

TEST_F(UsbConcurrency, TwoSlotsNeverInterleave) {
  jqsim::Controller second;
  jqsim::AttachHid(Device("a"), sim);
  jqsim::AttachHid(Device("b"), second);
  ASSERT_EQ(JQ_M_Open_USB(0), 0);
  ASSERT_EQ(JQ_M_Open_USB(1), 0);
  sim.SetFault({jqsim::FaultKind::Delay, 2});
  second.SetFault({jqsim::FaultKind::Delay, 2});
  JQ_Set_Thread_Timeout(0);
  std::atomic<int> failures{0};
  auto worker = [&](int32_t slot) {
    for (int i = 0; i < 40; ++i)
      if (JQ_M_Check(slot) != 0) ++failures;
  };
  std::thread t0(worker, 0), t1(worker, 1);
  t0.join();
  t1.join();
  EXPECT_EQ(failures.load(), 0);
  auto log = sim.Log();
  auto other = second.Log();
  log.insert(log.end(), other.begin(), other.end());
  std::sort(log.begin(), log.end(), [](auto& a, auto& b) { return a.received_us < b.received_us; });
  ASSERT_EQ(log.size(), 80u);
  for (size_t i = 1; i < log.size(); ++i)
    EXPECT_LE(log[i - 1].replied_us, log[i].received_us) << "request " << i << " overlapped the one before";
}

// The reader takes one report per slot in a pass, so a stale reply waiting on slot 1
// is read right after the awaited reply of slot 0, before the waiting caller has
// copied that one out. The caller must still get its own reply.
TEST_F(UsbConcurrency, ReplyReadInTheSamePassDoesNotReplaceTheAwaitedOne) {
  jqsim::Controller second;
  jqsim::AttachHid(Device("a"), sim);
  jqsim::AttachHid(Device("b"), second);
  ASSERT_EQ(JQ_M_Open_USB(0), 0);
  ASSERT_EQ(JQ_M_Open_USB(1), 0);
  sim.SetFault({jqsim::FaultKind::Silence});  // only the injected reports answer
  // A long pass period makes both reports wait for the same pass.
  ASSERT_EQ(JQ_Set_Thread_Timeout(20), 0);
  const std::vector<uint8_t> own = Report({0x02, 0x00, 100, 0x00, 0x00, 0x00, 6});
  const std::vector<uint8_t> stale = Report({0x02, 0x00, 100, 0x00, 0x00, 0x00, 99});
  for (int round = 0; round < 20; ++round) {
    const size_t sent = sim.Log().size();
    std::thread inject([&] {
      Eventually([&] { return sim.Log().size() > sent; });
      jqsim::InjectHidInputReport("b", stale);
      jqsim::InjectHidInputReport("a", own);
    });
    int32_t axes = -1;
    const int32_t result = JQ_Get_Axis_Num(&axes);
    inject.join();
    ASSERT_EQ(result, 0) << "round " << round;
    ASSERT_EQ(axes, 6) << "round " << round << ": slot 1's report was taken";
  }
}

TEST_F(UsbConcurrency, CloseWhileTheReaderPolls) {
  jqsim::AttachHid(Device("a"), sim);
  sim.SetPushWords(1, 2);
  sim.SetPushPeriodMs(1);
  JQ_Set_Thread_Timeout(0);
  std::atomic<bool> stop{false};
  std::thread commands([&] {
    while (!stop) {
      JQ_Check();
      int32_t v;
      JQ_Get_Push_Data(0, &v);
    }
  });
  for (int i = 0; i < 200; ++i) {
    JQ_Open_USB();
    JQ_Close_USB();
  }
  stop = true;
  commands.join();
  EXPECT_EQ(jqsim::OpenHidHandles(), 0);
}

}  // namespace
