// The serial-port list box and the setting name tables.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "components/support/ports/com_combo_box.h"
#include "platform/classes/component_stream.h"
#include "platform/runtime/streams.h"
#include "tests/platform/ui/harness.h"
#include "platform/runtime/registry.h"
#include "platform/classes/string_list.h"

using namespace kit;

namespace {

class ComComboBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { rtl::RegistryTestClearSerialPorts(); }
  void TearDown() override { rtl::RegistryTestClearSerialPorts(); }
  uitest::Harness h;
};

TEST_F(ComComboBoxTest, PortsAreSortedAsTextAndTheFirstIsSelected) {
  rtl::RegistryTestAddSerialPort(u"a", u"COM2");
  rtl::RegistryTestAddSerialPort(u"b", u"COM10");
  rtl::RegistryTestAddSerialPort(u"c", u"COM1");
  auto* form = h.MakeForm<ui::TForm>();
  auto* box = new TComComboBox(form);
  box->SetParent(form);
  box->SetComProperty(cpPort);
  ui::TStrings* items = box->Items();
  const int c1 = items->IndexOf(u"COM1"), c10 = items->IndexOf(u"COM10"), c2 = items->IndexOf(u"COM2");
  ASSERT_GE(c1, 0);
  EXPECT_LT(c1, c10);
  EXPECT_LT(c10, c2);
  for (int i = 1; i < items->Count(); ++i)
    EXPECT_LE(rtl::AnsiCompareText(items->Strings(i - 1), items->Strings(i)), 0);
  EXPECT_EQ(box->ItemIndex(), 0);
  EXPECT_EQ(box->Text(), items->Strings(0));

  // Assigning a text selects the equal item whatever its case; other texts change nothing.
  box->SetText(u"com10");
  EXPECT_EQ(box->Text(), u"COM10");
  box->SetText(u"com2 ");
  EXPECT_EQ(box->Text(), u"COM10");
  box->SetText(u"COM99");
  EXPECT_EQ(box->Text(), u"COM10");
  box->SetItemIndex(-1);
  EXPECT_EQ(box->Text(), u"");
}

TEST_F(ComComboBoxTest, SettingKindsFillTheirFixedChoices) {
  auto* form = h.MakeForm<ui::TForm>();
  auto* box = new TComComboBox(form);
  box->SetParent(form);
  EXPECT_EQ(box->Style(), ui::csDropDownList);
  EXPECT_EQ(box->Items()->Count(), 0);
  const struct {
    TComProperty kind;
    int count;
    const char16_t* first;
  } rows[] = {{cpBaudRate, 16, u"Custom"},
              {cpDataBits, 4, u"5"},
              {cpStopBits, 3, u"1"},
              {cpParity, 5, u"None"},
              {cpFlowControl, 4, u"Hardware"}};
  for (const auto& r : rows) {
    box->SetComProperty(r.kind);
    EXPECT_EQ(box->Items()->Count(), r.count) << int(r.kind);
    EXPECT_EQ(box->ItemIndex(), 0) << int(r.kind);
    EXPECT_EQ(box->Text(), r.first) << int(r.kind);
  }
  box->SetComProperty(cpNone);
  EXPECT_EQ(box->Items()->Count(), 0);
}

TEST(ComNamesTest, NamesAndTheirFallbacks) {
  EXPECT_EQ(BaudRateFromName(u"115200"), br115200);
  EXPECT_EQ(BaudRateFromName(u"abc"), br9600);
  EXPECT_EQ(BaudRateFromName(u"custom"), brCustom);
  EXPECT_EQ(FlowControlFromName(u"none"), fcNone);
  EXPECT_EQ(FlowControlFromName(u"x"), fcCustom);
  EXPECT_EQ(StopBitsFromName(u"1.5"), sbOne5StopBits);
  EXPECT_EQ(StopBitsFromName(u"3"), sbOneStopBit);
  EXPECT_EQ(DataBitsFromName(u"4"), dbEight);
  EXPECT_EQ(ParityFromName(u"SPACE"), prSpace);
  EXPECT_EQ(ParityFromName(u""), prNone);
  EXPECT_EQ(BaudRateName(br256000), u"256000");
  EXPECT_EQ(StopBitsName(sbTwoStopBits), u"2");
  EXPECT_EQ(DataBitsName(dbSeven), u"7");
  EXPECT_EQ(ParityName(prMark), u"Mark");
  EXPECT_EQ(FlowControlName(fcSoftware), u"Software");
}

}  // namespace

namespace {

TEST_F(ComComboBoxTest, AnUnreadablePortEntryIsLeftOutAndNamed) {
  rtl::RegistryTestAddSerialPort(u"a", u"COM1");
  // A device name too long for the 256-byte value buffer, and an entry name
  // too long to be read at all.
  rtl::RegistryTestAddSerialPort(u"b", u"/dev/" + rtl::String(200, u'x'));
  rtl::RegistryTestAddSerialPort(rtl::String(300, u'n'), u"COM7");
  rtl::RegistryTestAddSerialPort(u"c", u"COM3");
  ui::TStringList list;
  list.Add(u"old");
  std::vector<rtl::String> skipped{u"stale"};
  const std::size_t before = rtl::RegistryTestOpenKeyCount();
  ListComPortNames(&list, &skipped);
  EXPECT_EQ(rtl::RegistryTestOpenKeyCount(), before);
  EXPECT_GE(list.IndexOf(u"COM1"), 0);
  EXPECT_GE(list.IndexOf(u"COM3"), 0);
  EXPECT_LT(list.IndexOf(u"old"), 0);
  EXPECT_LT(list.IndexOf(u"COM7"), 0);
  for (int i = 0; i < list.Count(); ++i) EXPECT_LT(list[i].size(), 256u);
  ASSERT_EQ(skipped.size(), 2u);
  EXPECT_EQ(skipped[0], u"b");
  EXPECT_EQ(skipped[1].substr(0, 1), u"#");

  // The box keeps what the list left out until it lists again.
  auto* form = h.MakeForm<ui::TForm>();
  auto* box = new TComComboBox(form);
  box->SetParent(form);
  box->SetComProperty(cpPort);
  EXPECT_EQ(box->SkippedPorts(), skipped);
  EXPECT_GE(box->Items()->IndexOf(u"COM3"), 0);
  rtl::RegistryTestClearSerialPorts();
  rtl::RegistryTestAddSerialPort(u"a", u"COM1");
  box->SetComProperty(cpPort);
  EXPECT_TRUE(box->SkippedPorts().empty());
  EXPECT_EQ(rtl::RegistryTestOpenKeyCount(), before);
}

TEST_F(ComComboBoxTest, APortEntryWhoseDataDoesNotReadIsNamedToo) {
  rtl::RegistryTestAddSerialPort(u"a", u"COM1");
  rtl::RegistryTestAddSerialPort(u"garbled", u"COM2");
  rtl::RegistryTestAddSerialPort(u"c", u"COM3");
  // The stored line of one entry made unreadable, as a damaged store holds it.
  const std::string store = rtl::ToSysPath(rtl::RegistryDirectory() + u"HKEY_LOCAL_MACHINE.reg");
  std::string bytes;
  {
    std::ifstream in(store, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::size_t at = bytes.find("garbled=");
  ASSERT_NE(at, std::string::npos) << bytes;
  const std::size_t end = bytes.find('\n', at);
  bytes.replace(at, end - at, "garbled=no kind, no data");
  std::ofstream(store, std::ios::binary | std::ios::trunc) << bytes;

  ui::TStringList list;
  std::vector<rtl::String> skipped;
  ListComPortNames(&list, &skipped);
  EXPECT_EQ(skipped, std::vector<rtl::String>{u"garbled"});
  EXPECT_GE(list.IndexOf(u"COM1"), 0);
  EXPECT_GE(list.IndexOf(u"COM3"), 0);
  EXPECT_LT(list.IndexOf(u"COM2"), 0);
}

TEST(ComPortsModuleTest, StartUpMakesTheTerminalFontAndLampNamesShutDownClearsThem) {
  InitComPortsModule();
  ASSERT_NE(TerminalFont, nullptr);
  EXPECT_EQ(TerminalFont->Name(), u"Fixedsys");
  EXPECT_EQ(TerminalFont->Color(), ui::clWhite);
  EXPECT_EQ(TerminalFont->Size(), 9);
  EXPECT_EQ(LedOnBitmapNames, (std::vector<rtl::String>{u"LEDREDON", u"LEDGREENON", u"LEDBLUEON",
                                                        u"LEDYELLOWON", u"LEDPURPLEON", u"LEDBULBON"}));
  EXPECT_EQ(LedOffBitmapNames, (std::vector<rtl::String>{u"LEDREDOFF", u"LEDGREENOFF", u"LEDBLUEOFF",
                                                         u"LEDYELLOWOFF", u"LEDPURPLEOFF", u"LEDBULBOFF"}));
  DoneComPortsModule();
  EXPECT_EQ(TerminalFont, nullptr);
  EXPECT_TRUE(LedOnBitmapNames.empty());
  EXPECT_TRUE(LedOffBitmapNames.empty());
}

// The box's own settings go out with a layout and come back into a fresh
// box: the kind refills the list and the chosen text is selected again,
// though the text is read before the kind; the box's place in the Tab order
// goes with them.
TEST_F(ComComboBoxTest, ItsSettingsRoundTripThroughALayout) {
  auto* form = h.MakeForm<ui::TForm>();
  form->SetName(u"Form");
  auto* box = new TComComboBox(form);
  box->SetParent(form);
  box->SetName(u"Box");
  box->SetComProperty(cpBaudRate);
  box->SetAutoApply(true);
  box->SetText(u"115200");
  auto write = [&](TComComboBox* b) {
    rtl::TMemoryStream s;
    ui::TWriter w(s);
    w.SetRoot(form);
    w.WriteSignature();
    w.WriteComponent(b);
    w.FlushBuffer();
    return s.ToBytes();
  };
  const std::string bytes = write(box);
  EXPECT_NE(bytes.find("ComProperty"), std::string::npos);
  EXPECT_NE(bytes.find("AutoApply"), std::string::npos);
  EXPECT_NE(bytes.find("TabOrder"), std::string::npos);

  box->SetName(u"Written");
  auto* fresh = new TComComboBox(form);
  fresh->SetParent(form);
  fresh->SetName(u"Box");
  ASSERT_EQ(box->TabOrder(), 0);
  ASSERT_EQ(fresh->TabOrder(), 1);
  rtl::TMemoryStream s;
  s.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  s.SetPosition(0);
  ui::TReader r(s);
  r.SetRoot(form);
  r.ReadSignature();
  fresh->BeginLoading();
  r.ReadComponent(fresh);
  fresh->EndLoading();
  EXPECT_EQ(fresh->ComProperty(), cpBaudRate);
  EXPECT_TRUE(fresh->AutoApply());
  EXPECT_EQ(fresh->Items()->Count(), 16);
  EXPECT_EQ(fresh->Text(), u"115200");
  EXPECT_EQ(fresh->TabOrder(), 0);
  EXPECT_EQ(write(fresh), bytes);
}

}  // namespace
