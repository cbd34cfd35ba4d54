// The two media: what the ini file can and cannot give back, read back and
// in the file's bytes, and a flush that fails where nobody can be raised to.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <cstring>
#include <functional>
#include <limits>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "components/extended/ext_app_storage_media.h"
#include "platform/classes/string_list.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/exceptions.h"
#include "platform/runtime/files.h"
#include "tests/platform/runtime/runtime_test_util.h"

using namespace ext;
using rtl::String;

namespace {

std::string FileBytes(const String& File) {
  std::string b;
  rtl::ReadFileBytes(File, b);
  return b;
}

// A value to store, and what it stands for in a failure's trace.
struct NamedValue {
  const char* name;
  String value;
};

// The values the ini file gives back as they were written, byte for byte.
TEST(AppStorageMedia, IniFileKeepsEveryValueItCanHold) {
  rtl_test::TempDir dir;
  const String file = dir.File("settings.ini");
  const NamedValue rows[] = {
      {"empty", String()},
      {"blanks around", u"  padded  "},
      {"Chinese", rtl::U("轴 1 设置")},
      {"outside the BMP", rtl::U("𠮷 😀")},
      {"ini syntax", u"=;[x]=\"quoted\""},
      {"tab and NUL", String(u"a\tb") + u'\0' + u"c"},
      {"long", String(100000, u'字')},
  };
  {
    auto owner = std::make_unique<ui::TComponent>(nullptr);
    auto* s = new TExtAppIniFileStorage(owner.get(), file);
    for (int i = 0; i < static_cast<int>(std::size(rows)); ++i)
      s->WriteString(u"Values\\V" + rtl::IntToStr(i), rows[i].value);
    s->Flush();
  }
  const std::string bytes = FileBytes(file);
  auto owner = std::make_unique<ui::TComponent>(nullptr);
  auto* s = new TExtAppIniFileStorage(owner.get(), file);
  for (int i = 0; i < static_cast<int>(std::size(rows)); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(s->ReadString(u"Values\\V" + rtl::IntToStr(i), u"<missing>"), rows[i].value);
    EXPECT_NE(bytes.find("V" + std::to_string(i) + "=" + rtl::StringToUtf8(rows[i].value) + "\r\n"),
              std::string::npos);
  }
}

// A value the ini file would give back changed is refused with the ini
// file's error; the value held before stays, in memory and in the file. The
// memory medium holds the same values as they are.
TEST(AppStorageMedia, IniFileRefusesWhatItCannotGiveBack) {
  rtl_test::TempDir dir;
  const String file = dir.File("settings.ini");
  const NamedValue rows[] = {
      {"CR LF", u"a\r\nb"},
      {"LF", u"a\nb"},
      {"CR", u"a\rb"},
      {"trailing line break", u"line\r\n"},
      {"lone high surrogate", String(u"x") + char16_t(0xD842)},
      {"lone low surrogate", String(1, char16_t(0xDFB7)) + u"y"},
  };
  auto owner = std::make_unique<ui::TComponent>(nullptr);
  auto* ini = new TExtAppIniFileStorage(owner.get(), file);
  auto* memory = new TExtAppMemoryStorage(owner.get());
  ini->WriteString(u"Cfg\\Text", u"earlier");
  ini->Flush();
  const std::string before = FileBytes(file);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_THROW(ini->WriteString(u"Cfg\\Text", r.value), rtl::EIniFileException);
    EXPECT_EQ(ini->ReadString(u"Cfg\\Text", u"<missing>"), u"earlier");
    memory->WriteString(u"Cfg\\Text", r.value);
    EXPECT_EQ(memory->ReadString(u"Cfg\\Text", u"<missing>"), r.value);
  }
  ini->Flush();
  EXPECT_EQ(FileBytes(file), before);
  // A string list kept as one text is such a value too.
  ui::TStringList lines;
  lines.Add(u"one");
  lines.Add(u"two");
  ini->StorageOptions()->SetStoreStringListAsSingleString(true);
  EXPECT_THROW(ini->WriteStringList(u"Cfg\\Lines", &lines, u"Item"), rtl::EIniFileException);
  EXPECT_FALSE(ini->ValueStored(u"Cfg\\Lines"));
}

// At destruction a storage cannot raise: a file it cannot write is reported
// through OnError, and the file keeps what it held.
TEST(AppStorageMedia, AFlushThatFailsAtDestructionIsReported) {
  rtl_test::TempDir dir;
  const struct {
    const char* name;
    std::string file;
    std::function<void(const std::string&)> spoil;
  } cases[] = {
      {"folder missing", dir.path() + "/gone/settings.ini", [](const std::string&) {}},
      {"read-only file", dir.path() + "/ro.ini",
       [](const std::string& f) {
         rtl_test::PlaceFile(f, "[\\]\r\nOld=1\r\n\r\n", rtl_test::FileKind::ReadOnly);
       }},
      {"a folder in its place", dir.path() + "/folder.ini",
       [](const std::string& f) { std::filesystem::create_directory(f); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const String file = rtl::Utf8ToString(c.file);
    std::vector<String> errors;
    {
      auto owner = std::make_unique<ui::TComponent>(nullptr);
      auto* s = new TExtAppIniFileStorage(owner.get(), file);
      c.spoil(c.file);
      s->OnError = [&errors](TExtCustomAppStorage*, const String& Message) { errors.push_back(Message); };
      const std::string before = rtl_test::Snapshot(c.file);
      s->WriteString(u"Unsaved", u"value");
      owner.reset();
      EXPECT_EQ(rtl_test::Snapshot(c.file), before);
    }
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(rtl::ExtractFileName(file)), String::npos) << rtl::StringToUtf8(errors[0]);
  }
  // Written successfully: nothing is reported.
  std::vector<String> errors;
  {
    auto owner = std::make_unique<ui::TComponent>(nullptr);
    auto* s = new TExtAppIniFileStorage(owner.get(), dir.File("ok.ini"));
    s->OnError = [&errors](TExtCustomAppStorage*, const String& Message) { errors.push_back(Message); };
    s->WriteString(u"Saved", u"value");
  }
  EXPECT_TRUE(errors.empty());
  EXPECT_NE(FileBytes(dir.File("ok.ini")).find("Saved=value\r\n"), std::string::npos);
}

// Every double the ini file is given reads back as the same bits: the digits
// a value needs beyond 15, the sign of zero, NaN and the infinities. Values
// that 15 digits carry keep the text files written before held.
TEST(AppStorageMedia, IniFileFloatsReadBackBitForBit) {
  rtl_test::TempDir dir;
  const String file = dir.File("floats.ini");
  const struct {
    const char* name;
    double value;
    const char* text;  // the line in the file, where it is fixed
  } rows[] = {
      {"short", 8888.5, "8888.5"},
      {"fifteen digits", 0.1, "0.1"},
      {"needs seventeen", 0.1 + 0.2, "0.30000000000000004"},
      {"a third", 1.0 / 3, nullptr},
      {"large integer", 123456789012345678.0, nullptr},
      {"largest", std::numeric_limits<double>::max(), nullptr},
      {"smallest denormal", std::numeric_limits<double>::denorm_min(), nullptr},
      {"negative zero", -0.0, "-0"},
      {"not a number", std::numeric_limits<double>::quiet_NaN(), "NAN"},
      {"infinity", std::numeric_limits<double>::infinity(), "INF"},
      {"minus infinity", -std::numeric_limits<double>::infinity(), "-INF"},
  };
  {
    auto owner = std::make_unique<ui::TComponent>(nullptr);
    auto* s = new TExtAppIniFileStorage(owner.get(), file);
    for (int i = 0; i < static_cast<int>(std::size(rows)); ++i)
      s->WriteFloat(u"Floats\\F" + rtl::IntToStr(i), rows[i].value);
    s->Flush();
  }
  const std::string bytes = FileBytes(file);
  auto owner = std::make_unique<ui::TComponent>(nullptr);
  auto* s = new TExtAppIniFileStorage(owner.get(), file);
  for (int i = 0; i < static_cast<int>(std::size(rows)); ++i) {
    SCOPED_TRACE(rows[i].name);
    const double back = s->ReadFloat(u"Floats\\F" + rtl::IntToStr(i), 42);
    EXPECT_EQ(std::memcmp(&back, &rows[i].value, sizeof back), 0) << back;
    if (rows[i].text) {
      EXPECT_NE(bytes.find("F" + std::to_string(i) + "=" + rows[i].text + "\r\n"), std::string::npos)
          << bytes;
    }
  }
}

// Date-times written as text read back as the same value whatever century
// window the reader applies: the default short date of the C locale has a
// two-digit year, which turned 1900 into 2000 and 9999 into 1999. A value no
// date text can hold (before year 1) is kept as its number.
TEST(AppStorageMedia, IniFileDateTimesReadBackUnchanged) {
  rtl_test::TempDir dir;
  const String file = dir.File("dates.ini");
  const struct {
    const char* name;
    double value;
    const char* year;  // in the written text, where there is one
  } rows[] = {
      {"1900-01-01", rtl::EncodeDate(1900, 1, 1), "1900"},
      {"last day", rtl::EncodeDateTime(9999, 12, 31, 23, 59, 59, 999), "9999"},
      {"milliseconds", rtl::EncodeDateTime(2023, 3, 15, 2, 57, 46, 123), "2023"},
      {"noon", rtl::EncodeDateTime(2023, 3, 15, 12, 0, 0, 0), "2023"},
      {"year one", rtl::EncodeDateTime(1, 1, 1, 0, 0, 0, 1), "0001"},
      {"before year one", -700000.0, nullptr},
  };
  {
    auto owner = std::make_unique<ui::TComponent>(nullptr);
    auto* s = new TExtAppIniFileStorage(owner.get(), file);
    for (int i = 0; i < static_cast<int>(std::size(rows)); ++i)
      s->WriteDateTime(u"Dates\\D" + rtl::IntToStr(i), rows[i].value);
    s->Flush();
  }
  auto owner = std::make_unique<ui::TComponent>(nullptr);
  auto* s = new TExtAppIniFileStorage(owner.get(), file);
  for (int i = 0; i < static_cast<int>(std::size(rows)); ++i) {
    SCOPED_TRACE(rows[i].name);
    const String path = u"Dates\\D" + rtl::IntToStr(i);
    EXPECT_NEAR(s->ReadDateTime(path, 42), rows[i].value, 1e-4 / 86400);
    if (rows[i].year) {
      EXPECT_NE(s->ReadString(path).find(rtl::U(rows[i].year)), String::npos);
    }
  }
  // Text written before, with a two-digit year, reads as it always did.
  s->WriteString(u"Dates\\Old", u"03/15/23 12:00:00");
  EXPECT_EQ(s->ReadDateTime(u"Dates\\Old", 42), rtl::EncodeDateTime(2023, 3, 15, 12, 0, 0, 0));
}

// A list's count implausibly far above the entries its folder holds (an
// edited or damaged file) reads only what is there, and the next write
// deletes only what is there: 100,000 here, where two billion would run the
// reader out of memory. A missing item below the count still reads as empty.
TEST(AppStorageMedia, AListCountBeyondItsEntriesReadsWhatIsThere) {
  rtl_test::TempDir dir;
  const String file = dir.File("lists.ini");
  rtl_test::PlaceFile(rtl::StringToUtf8(file),
                      "\xEF\xBB\xBF[L]\r\nCount=100000\r\nItem0=a\r\nItem2=c\r\n\r\n"
                      "[Short]\r\nCount=3\r\nItem0=a\r\nItem2=c\r\n\r\n"
                      "[Negative]\r\nCount=-5\r\nItem0=a\r\n\r\n",
                      rtl_test::FileKind::Regular);
  auto owner = std::make_unique<ui::TComponent>(nullptr);
  auto* s = new TExtAppIniFileStorage(owner.get(), file);
  const struct {
    const char16_t* path;
    std::vector<String> items;
  } rows[] = {
      {u"L", {u"a", u"", u"c"}},
      {u"Short", {u"a", u"", u"c"}},
      {u"Negative", {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(rtl::StringToUtf8(r.path));
    ui::TStringList list;
    s->ReadStringList(r.path, &list);
    ASSERT_EQ(list.Count(), static_cast<int>(r.items.size()));
    for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list[i], r.items[static_cast<std::size_t>(i)]);
  }
  ui::TStringList one;
  one.Add(u"x");
  s->WriteStringList(u"L", &one);
  EXPECT_EQ(s->ReadInteger(u"L\\Count"), 1);
  EXPECT_FALSE(s->ValueStored(u"L\\Item2"));
  ui::TStringList back;
  EXPECT_EQ(s->ReadStringList(u"L", &back), 1);
}

}  // namespace
