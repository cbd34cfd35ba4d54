// The ini/registry storage component and the property store.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

#include "platform/runtime/datetime.h"
#include "platform/runtime/exceptions.h"
#include "platform/runtime/files.h"
#include "tests/platform/ui/harness.h"
#include "components/support/store/kit_property_store.h"
#include "components/support/store/kit_reg_ini_file.h"

using namespace kit;

namespace {

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir =
        std::filesystem::temp_directory_path() / ("jq_store_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  rtl::String File(const char* name) const { return rtl::FromSysPath((dir / name).string()); }
  std::string Read(const char* name) const {
    std::ifstream in(dir / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path dir;
  uitest::Harness h;
};

TEST_F(StoreTest, PathRulesAreAppliedAtFirstAccessAndWrittenBack) {
  const rtl::String program = rtl::ProgramFileName();
  const struct {
    rtl::String set, expected;
  } rows[] = {
      {u"", rtl::BesideProgram(rtl::ChangeFileExt(rtl::ExtractFileName(program), u".ini"))},
      {u"settings.cfg", rtl::BesideProgram(u"settings.ini")},
      {File("settings.cfg"), File("settings.cfg")},
  };
  for (const auto& r : rows) {
    TKitRegIniFile ini(nullptr);
    ini.SetPath(r.set);
    EXPECT_EQ(ini.Path(), r.set);
    EXPECT_EQ(ini.ReadString(u"s", u"k", u"none"), u"none");
    EXPECT_EQ(ini.Path(), r.expected);
  }
}

TEST_F(StoreTest, EachWriteRewritesTheFileUnlessUpdatesWaitForDestruction) {
  {
    TKitRegIniFile ini(nullptr);
    ini.SetPath(File("auto.ini"));
    ini.WriteString(u"A", u"x", u"1");
    EXPECT_EQ(Read("auto.ini"), "[A]\r\nx=1\r\n\r\n");
    ini.WriteInteger(u"B", u"y", 2);
    ini.WriteString(u"A", u"X", u"3");
    EXPECT_EQ(Read("auto.ini"), "[A]\r\nx=3\r\n\r\n[B]\r\ny=2\r\n\r\n");
  }
  {
    TKitRegIniFile ini(nullptr);
    ini.SetPath(File("later.ini"));
    ini.SetAutoUpdateIniFile(false);
    ini.WriteString(u"A", u"x", u"1");
    ini.WriteBool(u"A", u"b", true);
    EXPECT_FALSE(std::filesystem::exists(dir / "later.ini"));
  }
  EXPECT_EQ(Read("later.ini"), "[A]\r\nx=1\r\nb=1\r\n\r\n");
}

TEST_F(StoreTest, RegistryModeDefaultsToTheApplicationTitle) {
  ui::Application->SetTitle(u"Demo");
  TKitRegIniFile reg(nullptr);
  reg.SetPathType(ptRegistry);
  reg.WriteString(u"Sec", u"b", u"two");
  reg.WriteString(u"Sec", u"a", u"one");
  EXPECT_EQ(reg.Path(), u"\\Software\\Temp\\Demo");
  EXPECT_EQ(reg.ReadString(u"Sec", u"A", u""), u"one");
  ui::TStringList lines;
  reg.ReadSectionValues(u"Sec", lines);
  ASSERT_EQ(lines.Count(), 2);
  EXPECT_EQ(lines[0], u"a=one");
  EXPECT_EQ(lines[1], u"b=two");
  EXPECT_TRUE(reg.ValueExists(u"Sec", u"b"));
  reg.DeleteKey(u"Sec", u"b");
  EXPECT_FALSE(reg.ValueExists(u"Sec", u"b"));
  reg.EraseSection(u"Sec");
  EXPECT_FALSE(reg.SectionExists(u"Sec"));
}

class StoreForm : public ui::TForm {
 public:
  explicit StoreForm(ui::TComponent* Owner) : ui::TForm(Owner) {
    SetName(u"Dlg");
    edit = new ui::TEdit(this);
    edit->SetName(u"edt");
    edit->SetParent(this);
    check = new ui::TCheckBox(this);
    check->SetName(u"chk");
    check->SetParent(this);
    combo = new ui::TComboBox(this);
    combo->SetName(u"cbb");
    combo->SetParent(this);
    ini = new TKitRegIniFile(this);
    store = new TKitPropertyStore(this);
    store->SetRegIniFile(ini);
    store->AddProperty(edit, u"Text");
    store->AddProperty(check, u"Checked");
    store->AddProperty(combo, u"Items");
    store->AddProperty(combo, u"NoSuchProperty");
  }
  ui::TEdit* edit;
  ui::TCheckBox* check;
  ui::TComboBox* combo;
  TKitRegIniFile* ini;
  TKitPropertyStore* store;
};

TEST_F(StoreTest, SavesAndLoadsByKindUnderTheWindowsSection) {
  auto* f = h.MakeForm<StoreForm>();
  f->ini->SetPath(File("state.ini"));
  f->edit->SetText(u"hello");
  f->check->SetChecked(true);
  f->combo->Items()->Add(u"a");
  f->combo->Items()->Add(u"b");
  f->store->Save();
  EXPECT_EQ(Read("state.ini"),
            "[Dlg_Properties]\r\nedt.Text=hello\r\nchk.Checked=True\r\ncbb.Items_Count=2\r\n"
            "cbb.Items[0]=a\r\ncbb.Items[1]=b\r\n\r\n");
  f->edit->SetText(u"");
  f->check->SetChecked(false);
  f->combo->Items()->Clear();
  f->store->Load();
  EXPECT_EQ(f->edit->Text(), u"hello");
  EXPECT_TRUE(f->check->Checked());
  EXPECT_EQ(f->combo->Items()->Count(), 2);
}

TEST_F(StoreTest, ABadIdentifierSkipsOnlyItsProperty) {
  std::ofstream(dir / "state.ini", std::ios::binary)
      << "[DLG_PROPERTIES]\r\nCHK.CHECKED=Perhaps\r\nEDT.TEXT=kept\r\n";
  auto* f = h.MakeForm<StoreForm>();
  f->ini->SetPath(File("state.ini"));
  f->store->Load();
  EXPECT_FALSE(f->check->Checked());
  EXPECT_EQ(f->edit->Text(), u"kept");
}

TEST_F(StoreTest, AnItemCountBeyondTheFileLoadsOnlyWhatTheFileHolds) {
  // A hand-edited count must not have the load add two billion items.
  std::ofstream(dir / "state.ini", std::ios::binary)
      << "[Dlg_Properties]\r\ncbb.Items_Count=2000000000\r\ncbb.Items[0]=a\r\ncbb.Items[1]=b\r\n";
  auto* f = h.MakeForm<StoreForm>();
  f->ini->SetPath(File("state.ini"));
  f->store->Load();
  ASSERT_LE(f->combo->Items()->Count(), 3);
  EXPECT_EQ(f->combo->Items()->Strings(0), u"a");
  EXPECT_EQ(f->combo->Items()->Strings(1), u"b");
}

TEST_F(StoreTest, AFreedComponentIsForgottenAndAMissingIniComplains) {
  auto* f = h.MakeForm<StoreForm>();
  f->ini->SetPath(File("state.ini"));
  ui::Free(f->edit);
  f->store->Save();
  f->store->Load();
  EXPECT_EQ(Read("state.ini"), "[Dlg_Properties]\r\nchk.Checked=False\r\n\r\n");
  EXPECT_EQ(f->store->Properties()->Items(0)->DisplayName(), u"<CompName>.Text");

  ui::Free(f->ini);
  EXPECT_EQ(f->store->RegIniFile(), nullptr);
  h.AnswerMessageBox(ui::IDOK);
  h.AnswerMessageBox(ui::IDOK);
  f->store->Save();
  f->store->Load();
  ASSERT_EQ(h.MessageBoxes().size(), 2u);
  EXPECT_EQ(h.MessageBoxes()[0].Text,
            u"Cannot save property settings--No TKitRegIniFile component specified");
  EXPECT_EQ(h.MessageBoxes()[1].Text,
            u"Cannot load property settings--No TKitRegIniFile component specified");
  EXPECT_EQ(h.MessageBoxes()[0].Flags & ui::MB_ICONMASK, ui::MB_ICONERROR);
}

// A component whose collection's items publish nothing to save.
class TBareHolder : public ui::TComponent {
  JQ_UI_CLASSINFO
 public:
  explicit TBareHolder(ui::TComponent* Owner)
      : ui::TComponent(Owner), marks([](ui::TCollection* c) { return new ui::TCollectionItem(c); }, this) {
    SetName(u"bare");
  }
  ui::TCollection* Marks() const { return const_cast<ui::TCollection*>(&marks); }
  ui::TCollection marks;
};

// A component with a text and a floating-point property.
class TProbe : public ui::TComponent {
  JQ_UI_CLASSINFO
 public:
  explicit TProbe(ui::TComponent* Owner) : ui::TComponent(Owner) { SetName(u"probe"); }
  rtl::String Note() const { return note; }
  void SetNote(const rtl::String& V) { note = V; }
  double Ratio() const { return ratio; }
  void SetRatio(double V) { ratio = V; }
  rtl::String note;
  double ratio = 0;
};

}  // namespace

const ui::TClassInfo& TBareHolder::StaticClassInfo() {
  static const ui::TClassInfo info =
      ui::TClassBuilder<TBareHolder>("TBareHolder", &ui::TComponent::StaticClassInfo())
          .Object("Marks", "TCollection", &TBareHolder::Marks, nullptr)
          .Build();
  return info;
}

const ui::TClassInfo& TProbe::StaticClassInfo() {
  static const ui::TClassInfo info = ui::TClassBuilder<TProbe>("TProbe", &ui::TComponent::StaticClassInfo())
                                         .Str("Note", &TProbe::Note, &TProbe::SetNote)
                                         .Float("Ratio", &TProbe::Ratio, &TProbe::SetRatio)
                                         .Build();
  return info;
}

namespace {

TEST_F(StoreTest, ItemsThatSaveNoValuesComeBackByTheirCount) {
  const struct {
    const char* name;
    int saved;  // items at save, or -1: the count written by hand
    const char* count;
    int loaded;
  } rows[] = {
      {"five items, more than the file has values", 5, nullptr, 5},
      {"none leaves what is there", 0, nullptr, 2},
      {"a damaged count is bounded", -1, "2000000000", 65536},
      {"a negative count leaves what is there", -1, "-4", 2},
  };
  auto* f = h.MakeForm<StoreForm>();
  auto* holder = new TBareHolder(f);
  f->store->AddProperty(holder, u"Marks");
  int file = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string name = "bare" + std::to_string(++file) + ".ini";
    f->ini->SetPath(File(name.c_str()));
    if (r.saved >= 0) {
      holder->marks.Clear();
      for (int k = 0; k < r.saved; ++k) holder->marks.Add();
      f->store->Save();
    } else {
      std::ofstream(dir / name, std::ios::binary)
          << "[Dlg_Properties]\r\nbare.Marks_Count=" << r.count << "\r\n";
    }
    holder->marks.Clear();
    holder->marks.Add();
    holder->marks.Add();
    f->store->Load();
    EXPECT_EQ(holder->marks.Count(), r.loaded);
  }
}

// Texts the remembered-state file (system page, one value per line) holds
// as they are come back as they were, in the file's bytes too.
TEST_F(StoreTest, TextsAndNumbersTheFileHoldsComeBackUnchanged) {
  const struct {
    const char* name;
    rtl::String note;
    double ratio;
    std::string line;  // the Note line as the file holds it
  } rows[] = {
      {"Chinese", rtl::U("串口1 设置"), 1.5,
       "probe.Note=\xB4\xAE\xBF\xDA"
       "1 \xC9\xE8\xD6\xC3\r\n"},
      {"blanks around", u"  x  ", -0.25, "probe.Note=  x  \r\n"},
      {"empty", u"", 1e308, "probe.Note=\r\n"},
      {"ini syntax", u"=[a];b", 5e-324, "probe.Note==[a];b\r\n"},
      {"not a number", u"n", std::numeric_limits<double>::quiet_NaN(), "probe.Ratio=NAN\r\n"},
      {"infinity", u"i", std::numeric_limits<double>::infinity(), "probe.Ratio=INF\r\n"},
      {"minus infinity", u"m", -std::numeric_limits<double>::infinity(), "probe.Ratio=-INF\r\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    auto* f = h.MakeForm<ui::TForm>();
    f->SetName(u"Dlg");
    auto* probe = new TProbe(f);
    auto* ini = new TKitRegIniFile(f);
    ini->SetPath(File("state.ini"));
    auto* store = new TKitPropertyStore(f);
    store->SetRegIniFile(ini);
    store->AddProperty(probe, u"Note");
    store->AddProperty(probe, u"Ratio");
    probe->SetNote(r.note);
    probe->SetRatio(r.ratio);
    store->Save();
    EXPECT_NE(Read("state.ini").find(r.line), std::string::npos) << Read("state.ini");
    probe->SetNote(u"changed");
    probe->SetRatio(7);
    // A fresh storage reads the file again.
    auto* again = new TKitRegIniFile(f);
    again->SetPath(File("state.ini"));
    store->SetRegIniFile(again);
    store->Load();
    EXPECT_EQ(probe->Note(), r.note);
    if (std::isnan(r.ratio))
      EXPECT_TRUE(std::isnan(probe->Ratio()));
    else
      EXPECT_EQ(probe->Ratio(), r.ratio);
    ui::Free(f);
  }
}

// Dates, times and date-times the storage writes read back as written: the
// default date text of the C locale has a two-digit year (1900 read back as
// 2000) and drops milliseconds. Within a tenth of a millisecond: the time
// of day taken from a large date-time is itself that coarse.
TEST_F(StoreTest, DatesAndTimesComeBackUnchanged) {
  const struct {
    const char* name;
    rtl::TDateTime value;
  } rows[] = {
      {"1900-01-01", rtl::EncodeDate(1900, 1, 1)},
      {"last day", rtl::EncodeDateTime(9999, 12, 31, 23, 59, 59, 999)},
      {"milliseconds", rtl::EncodeDateTime(2023, 3, 15, 2, 57, 46, 123)},
      {"year one", rtl::EncodeDate(1, 1, 1)},
  };
  auto* f = h.MakeForm<ui::TForm>();
  auto* ini = new TKitRegIniFile(f);
  ini->SetPath(File("dates.ini"));
  for (int i = 0; i < static_cast<int>(std::size(rows)); ++i) {
    ini->WriteDateTime(u"D", u"DT" + rtl::IntToStr(i), rows[i].value);
    ini->WriteDate(u"D", u"Date" + rtl::IntToStr(i), rows[i].value);
    ini->WriteTime(u"D", u"Time" + rtl::IntToStr(i), rows[i].value);
  }
  auto* again = new TKitRegIniFile(f);
  again->SetPath(File("dates.ini"));
  for (int i = 0; i < static_cast<int>(std::size(rows)); ++i) {
    SCOPED_TRACE(rows[i].name);
    const rtl::TDateTime v = rows[i].value;
    EXPECT_NEAR(again->ReadDateTime(u"D", u"DT" + rtl::IntToStr(i), 42), v, 1e-4 / 86400);
    EXPECT_EQ(again->ReadDate(u"D", u"Date" + rtl::IntToStr(i), 42), std::floor(v));
    EXPECT_NEAR(again->ReadTime(u"D", u"Time" + rtl::IntToStr(i), 42), v - std::floor(v), 1e-4 / 86400);
  }
  ui::Free(f);
}

// A value the file could not give back as it is (a line break; a character
// the system page lacks) is refused: the other values are saved, the file
// keeps the earlier value, and the save reports what it left out.
TEST_F(StoreTest, ValuesTheFileCannotHoldAreRefusedAndReported) {
  const struct {
    const char* name;
    rtl::String note;
  } rows[] = {
      {"CR LF", u"a\r\nb"},          {"LF", u"a\nb"},
      {"outside GBK", rtl::U("𠮷")}, {"emoji", rtl::U("port 😀")},
      {"Korean", rtl::U("한국어")},
  };
  auto* f = h.MakeForm<StoreForm>();
  f->ini->SetPath(File("state.ini"));
  f->edit->SetText(u"earlier");
  for (const char16_t* item : {u"zero", u"one", u"two"}) f->combo->Items()->Add(item);
  f->store->Save();
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    f->edit->SetText(r.note);
    f->check->SetChecked(!f->check->Checked());
    f->combo->Items()->Clear();
    f->combo->Items()->Add(u"first");
    f->combo->Items()->Add(r.note);
    f->combo->Items()->Add(u"third");
    try {
      f->store->Save();
      ADD_FAILURE() << "no report";
    } catch (const rtl::EIniFileException& e) {
      EXPECT_NE(e.Message().find(u"edt.Text"), rtl::String::npos) << rtl::StringToUtf8(e.Message());
      EXPECT_NE(e.Message().find(u"cbb.Items[1]"), rtl::String::npos);
    }
    const std::string bytes = Read("state.ini");
    EXPECT_NE(bytes.find("edt.Text=earlier\r\n"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find(f->check->Checked() ? "chk.Checked=True\r\n" : "chk.Checked=False\r\n"),
              std::string::npos);
    EXPECT_NE(bytes.find("cbb.Items[0]=first\r\ncbb.Items[1]=one\r\ncbb.Items[2]=third\r\n"),
              std::string::npos)
        << bytes;
    EXPECT_EQ(bytes.find('?'), std::string::npos);
  }
}

// The same refusal at the storage itself, in each of its file encodings:
// only what the encoding cannot carry is refused.
TEST_F(StoreTest, IniModeRefusesWhatTheEncodingCannotCarry) {
  const rtl::String lone = rtl::String(u"x") + char16_t(0xD842);
  const struct {
    TKitIniFileEncoding enc;
    rtl::String value;
    bool refused;
  } rows[] = {
      {feDefault, u"a\r\nb", true},       {feUTF8, u"a\r\nb", true},     {feUnicode, u"a\nb", true},
      {feDefault, rtl::U("𠮷"), true},    {feUTF8, rtl::U("𠮷"), false}, {feUnicode, rtl::U("𠮷"), false},
      {feDefault, rtl::U("中文"), false}, {feUTF8, lone, true},          {feUnicode, lone, false},
  };
  int n = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(n);
    const rtl::String file = File(("enc" + std::to_string(n++) + ".ini").c_str());
    {
      TKitRegIniFile ini(nullptr);
      ini.SetPath(file);
      ini.SetFileEncoding(r.enc);
      ini.WriteString(u"S", u"k", u"before");
      if (r.refused) {
        EXPECT_THROW(ini.WriteString(u"S", u"k", r.value), rtl::EIniFileException);
        EXPECT_EQ(ini.ReadString(u"S", u"k", u""), u"before");
      } else {
        ini.WriteString(u"S", u"k", r.value);
      }
    }
    TKitRegIniFile back(nullptr);
    back.SetPath(file);
    EXPECT_EQ(back.ReadString(u"S", u"k", u""), r.refused ? rtl::String(u"before") : r.value);
  }
  // The registry keeps line breaks: nothing is refused there.
  TKitRegIniFile reg(nullptr);
  reg.SetPathType(ptRegistry);
  reg.SetPath(u"\\Software\\JQTest\\Store");
  reg.WriteString(u"S", u"k", u"a\r\nb 𠮷");
  EXPECT_EQ(reg.ReadString(u"S", u"k", u""), u"a\r\nb 𠮷");
  reg.EraseSection(u"S");
}

// A file found with a byte-order mark keeps its encoding when the storage
// writes in its default one: every other value comes back byte for byte,
// and what that encoding carries is stored. A file without a mark is in the
// system page, as are new files.
TEST_F(StoreTest, DefaultEncodingKeepsTheEncodingTheFileWasFoundIn) {
  const std::string utf8Bom = "\xEF\xBB\xBF";
  const std::string utf16Bom = "\xFF\xFE";
  const auto Le = [](std::u16string_view text) {
    std::string bytes;
    for (char16_t c : text) bytes += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    return bytes;
  };
  const struct {
    const char* name;
    std::string before;  // the file as someone left it
    rtl::String value;   // written by the program
    std::string after;   // the whole file afterwards
  } rows[] = {
      {"UTF-8 with its mark", utf8Bom + "[X]\r\nk=\xF0\x9F\x98\x80 caf\xC3\xA9\r\n", rtl::U("𠮷"),
       utf8Bom + "[X]\r\nk=\xF0\x9F\x98\x80 caf\xC3\xA9\r\n\r\n[S]\r\na=\xF0\xA0\xAE\xB7\r\n\r\n"},
      {"UTF-16 with its mark", utf16Bom + Le(u"[X]\r\nk=\U0001F600\r\n"), u"b",
       utf16Bom + Le(u"[X]\r\nk=\U0001F600\r\n\r\n[S]\r\na=b\r\n\r\n")},
      {"system page", "[X]\r\nk=\xD6\xD0\r\n", rtl::U("文"),
       "[X]\r\nk=\xD6\xD0\r\n\r\n[S]\r\na=\xCE\xC4\r\n\r\n"},
      {"no file", std::string(), rtl::U("文"), "[S]\r\na=\xCE\xC4\r\n\r\n"},
  };
  int n = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string name = "found" + std::to_string(n++) + ".ini";
    if (!r.before.empty()) std::ofstream(dir / name, std::ios::binary) << r.before;
    {
      TKitRegIniFile ini(nullptr);
      ini.SetPath(File(name.c_str()));
      ini.WriteString(u"S", u"a", r.value);
    }
    EXPECT_EQ(Read(name.c_str()), r.after);
    TKitRegIniFile back(nullptr);
    back.SetPath(File(name.c_str()));
    EXPECT_EQ(back.ReadString(u"S", u"a", u""), r.value);
  }
}

TEST_F(StoreTest, SectionFallsBackToPropertiesOutsideAWindow) {
  TKitPropertyStore loose(nullptr);
  EXPECT_EQ(loose.StoreSection(), u"Properties");
  loose.SetSection(u"Mine");
  EXPECT_EQ(loose.StoreSection(), u"Mine");
}

}  // namespace
