#include <gtest/gtest.h>

#include "platform/runtime/codepage.h"
#include "platform/runtime/rtl_string.h"

using namespace rtl;

TEST(CodePage, GbkRoundTripOfChineseText) {
  const String tip = U("提示");
  const std::string gbk = StringToAnsi(tip);
  EXPECT_EQ(gbk, std::string("\xCC\xE1\xCA\xBE"));
  EXPECT_EQ(AnsiToString(gbk), tip);
  const String mixed = U("第1轴 mm 负/正");
  EXPECT_EQ(AnsiToString(StringToAnsi(mixed)), mixed);
}

TEST(CodePage, BadInputIsReplacedNotDropped) {
  // A lone lead byte at the end, and a character GBK cannot hold.
  EXPECT_EQ(AnsiToString(std::string("ab\xCC")), u"ab\uFFFD");
  EXPECT_EQ(StringToAnsi(u"a\u0E01b"), "a?b");      // Thai letter
  EXPECT_EQ(StringToAnsi(u"x\U0001F600y"), "x?y");  // one '?' per character
  EXPECT_EQ(Utf8ToString("a\xFF"
                         "b"),
            u"a\uFFFDb");
  EXPECT_EQ(Utf8ToString("\xC0\xAF"), u"\uFFFD\uFFFD");  // overlong form
}

TEST(Utf8, AsciiBeforeAndAfterOtherText) {
  const struct {
    std::string utf8;
    String text;
  } cases[] = {
      {"", u""},
      {"/tmp/registry/HKEY_CURRENT_USER.reg", u"/tmp/registry/HKEY_CURRENT_USER.reg"},
      {"ab\xC3\xA9"
       "cd",
       u"ab\u00E9cd"},
      {"\xE6\x8F\x90x", u"\u63D0x"},
      {"x\xF0\x9F\x98\x80y", u"x\U0001F600y"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToString(c.utf8), c.text) << c.utf8;
    EXPECT_EQ(StringToUtf8(c.text), c.utf8) << c.utf8;
  }
  const char16_t lone[] = {u'a', u'b', 0xD800, u'c', 0};
  EXPECT_EQ(StringToUtf8(lone),
            "ab\xEF\xBF\xBD"
            "c");
}

TEST(CodePage, OtherPagesByNumber) {
  EXPECT_EQ(EncodeText(u"\u00E9", 1252), "\xE9");
  EXPECT_EQ(DecodeText("\x80", 1252), u"\u20AC");
  EXPECT_EQ(EncodeText(u"\u00E9", 20127), "?");
  EXPECT_EQ(EncodeText(u"A\u00E9", CP_UTF8), "A\xC3\xA9");
  EXPECT_EQ(EncodeText(u"A", CP_UTF16BE), std::string("\0A", 2));
  EXPECT_EQ(DecodeText(std::string("A\0\0\0", 4), CP_UTF32LE), u"A");
  EXPECT_EQ(MaxCharSize(CP_ACP), 2);
}

// The 8-bit page Windows gives each locale, the CJK ones and the Central
// European and Cyrillic groups among them; pages this system can convert.
TEST(CodePage, LocalesHaveTheirWindowsPage) {
  const struct {
    std::uint32_t lcid;
    std::uint32_t page;
  } rows[] = {
      {0x0409, 1252},  // English (United States)
      {0x0407, 1252},  // German
      {0x0804, 936},   // Chinese (China)
      {0x1004, 936},   // Chinese (Singapore)
      {0x0404, 950},   // Chinese (Taiwan)
      {0x0C04, 950},   // Chinese (Hong Kong)
      {0x1404, 950},   // Chinese (Macao)
      {0x0411, 932},   // Japanese
      {0x0412, 949},   // Korean
      {0x041E, 874},   // Thai
      {0x0405, 1250},  // Czech
      {0x0415, 1250},  // Polish
      {0x040E, 1250},  // Hungarian
      {0x041A, 1250},  // Croatian
      {0x081A, 1250},  // Serbian (Latin)
      {0x0C1A, 1251},  // Serbian (Cyrillic)
      {0x0419, 1251},  // Russian
      {0x0422, 1251},  // Ukrainian
      {0x0402, 1251},  // Bulgarian
      {0x042C, 1254},  // Azerbaijani (Latin)
      {0x082C, 1251},  // Azerbaijani (Cyrillic)
      {0x0408, 1253},  // Greek
      {0x041F, 1254},  // Turkish
      {0x040D, 1255},  // Hebrew
      {0x0401, 1256},  // Arabic
      {0x0425, 1257},  // Estonian
      {0x042A, 1258},  // Vietnamese
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.lcid);
    EXPECT_EQ(CodePageOfLocale(r.lcid), r.page);
    EXPECT_TRUE(IsValidCodePage(r.page));
  }
  // A locale without an 8-bit page, or none at all: the system page.
  EXPECT_EQ(CodePageOfLocale(0x0439), SystemCodePage());  // Hindi
  EXPECT_EQ(CodePageOfLocale(0x7FFF), SystemCodePage());
  // Text in those pages converts both ways.
  EXPECT_EQ(EncodeText(U("日本"), 932), "\x93\xFA\x96\x7B");
  EXPECT_EQ(DecodeText("\xC7\xD1", 949), U("한"));
  EXPECT_EQ(EncodeText(U("臺灣"), 950), "\xBB\x4F\xC6\x57");
  EXPECT_EQ(EncodeText(U("Привет"), 1251), "\xCF\xF0\xE8\xE2\xE5\xF2");
  EXPECT_EQ(EncodeText(U("Łódź"), 1250), "\xA3\xF3\x64\x9F");
  EXPECT_EQ(MaxCharSize(932), 2);
  EXPECT_EQ(MaxCharSize(1251), 1);
}

TEST(CodePage, SystemPageIsOneSetting) {
  SetSystemCodePage(1252);
  EXPECT_EQ(StringToAnsi(u"\u00E9"), "\xE9");
  SetSystemCodePage(CP_GBK);
  EXPECT_EQ(StringToAnsi(U("提")), "\xCC\xE1");
}

TEST(CodePage, FileTextIsTheSystemPageUnlessAMarkSaysOtherwise) {
  struct Case {
    std::string bytes;
    String text;
    TextEncoding enc;
  } cases[] = {
      {"\xCC\xE1\xCA\xBE", U("提示"), TextEncoding::System},
      // GBK that is also well-formed UTF-8 stays GBK: "Z位" is not "Zλ"...
      {"Z\xCE\xBB", U("Z位"), TextEncoding::System},
      {"\xD6\xB0\xC4\xDC", U("职能"), TextEncoding::System},
      // ...and UTF-8 without its mark is read as the system page says.
      {"\xE6\x8F\x90", U("鎻\uFFFD"), TextEncoding::System},
      {"\xEF\xBB\xBF\xE6\x8F\x90", U("提"), TextEncoding::Utf8Bom},
      {"\xEF\xBB\xBFZ\xCE\xBB", U("Zλ"), TextEncoding::Utf8Bom},
      {std::string("\xFF\xFE\xD0\x63", 4), U("提"), TextEncoding::Utf16LE},
      {std::string("\xFE\xFF\x63\xD0", 4), U("提"), TextEncoding::Utf16BE},
      {"plain", u"plain", TextEncoding::System},
      {"", u"", TextEncoding::System},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    TextEncoding found;
    EXPECT_EQ(DecodeFileText(c.bytes, &found), c.text);
    EXPECT_EQ(found, c.enc);
  }
  EXPECT_EQ(EncodeFileText(U("提"), TextEncoding::Utf16LE), std::string("\xFF\xFE\xD0\x63", 4));
  EXPECT_EQ(EncodeFileText(U("提"), TextEncoding::System), "\xCC\xE1");
}

TEST(Strings, Utf16SurrogatesSurviveUtf8) {
  const String s = u"a\U0001F600b";
  EXPECT_EQ(Utf8ToString(StringToUtf8(s)), s);
  EXPECT_EQ(StringToUtf8(String(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Strings, CaseAndCompare) {
  EXPECT_EQ(UpperCase(u"abc\u00E9\u0434"), u"ABC\u00C9\u0414");
  EXPECT_EQ(LowerCase(u"ABC\u00C9"), u"abc\u00E9");
  EXPECT_TRUE(SameText(u"cbb_Port.Text", u"CBB_PORT.TEXT"));
  EXPECT_LT(AnsiCompareText(u"COM10", u"com2"), 0);
  EXPECT_EQ(AnsiCompareText(u"Abc", u"aBC"), 0);
  // Case-sensitive locale order: lower case first, then upper, then next letter.
  EXPECT_LT(AnsiCompareStr(u"a", u"A"), 0);
  EXPECT_LT(AnsiCompareStr(u"A", u"b"), 0);
  EXPECT_EQ(Trim(u"\t  x y \r\n"), u"x y");
  EXPECT_EQ(StringReplaceAll(u"aXbxc", u"x", u"-", true), u"a-b-c");
  EXPECT_EQ(IntToHex(255, 4), u"00FF");
}

TEST(Text, EveryLineBreakBecomesCrLf) {
  const struct {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"", u""},
      {u"p\tq\nr\ts\n", u"p\tq\r\nr\ts\r\n"},
      {u"a\r\nb", u"a\r\nb"},
      {u"a\rb\r", u"a\r\nb\r\n"},
      {u"\n\r\n\r", u"\r\n\r\n\r\n"},
      {u"\r\r\n", u"\r\n\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(CrLfLineBreaks(c.in), c.out) << String(c.in).size();
}
