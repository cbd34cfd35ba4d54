// Filters the memory dataset tests on its records' stored bytes must pass
// exactly the records the expression parser passes when it reads the same
// records' field values: numbers of every width against integers and
// floats, no values, texts with and without masks (on either side, in the
// data too), non-ASCII texts in two code pages, and/or/not with the
// parser's right grouping, and settings that change what a value reads as.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/runtime/codepage.h"
#include "platform/runtime/format_settings.h"
#include "components/extended/data/ext_filter_program.h"
#include "components/extended/data/ext_memory_data.h"

using namespace db;
using ext::TExtMemoryData;
using rtl::String;
using rtl::Variant;

namespace {

struct StoredRow {
  const char16_t* name;  // nullptr: no value
  bool hasKey;
  int key;
  bool hasVal;
  double val;
  std::int16_t small;
  std::uint16_t word;
  std::int64_t large;
};

const double kStoredNaN = std::numeric_limits<double>::quiet_NaN();

const StoredRow kStoredRows[] = {
    {u"abc", true, 1, true, 2.5, -3, 65535, 9007199254740993LL},
    {u"ABC", true, 2, true, 2.25, 7, 1, -5},
    {u"a*", true, -2, true, -1.0, 0, 32768, 0},
    {u"?", false, 0, false, 0, 1, 0, 2147483648LL},
    {nullptr, true, 0, true, 0.0, -32768, 2, 9007199254740992LL},
    {u"名字", true, 5, true, 1e300, 5, 5, 5},
    {u"名*", true, 7, true, kStoredNaN, 2, 3, -9007199254740993LL},
    {u"Name7", true, 3, true, 2.0, 3, 7, 3},
    {u"name7", true, 4, true, 3.5, 4, 8, 4},
};

// A record passes when the parser's evaluation fails or yields true, as
// the dataset reads its filter.
bool ParserPasses(ext::TExprParser& Parser) {
  bool accept = true;
  if (Parser.Eval()) {
    try {
      const Variant& v = Parser.Value();
      accept = !v.IsNull() && !v.IsEmpty() && v.AsBoolean();
    } catch (const rtl::Exception&) {
    }
  }
  return accept;
}

struct FilterProgram : ::testing::Test {
  TExtMemoryData ds;
  void SetUp() override {
    ds.FieldDefs().Add(u"ID", ftInteger);
    ds.FieldDefs().Add(u"NAME", ftString, 10);
    ds.FieldDefs().Add(u"KEY", ftInteger);
    ds.FieldDefs().Add(u"VAL", ftFloat);
    ds.FieldDefs().Add(u"SMALL", ftSmallint);
    ds.FieldDefs().Add(u"W", ftWord);
    ds.FieldDefs().Add(u"LARGE", ftLargeint);
    ds.FieldDefs().Add(u"WIDE", ftWideString, 10);
    ds.Open();
  }
  void Fill() {
    ds.EmptyTable();
    int id = 0;
    for (const StoredRow& r : kStoredRows) {
      ds.Append();
      ds.FieldByName(u"ID")->SetAsInteger(id++);
      if (r.name) ds.FieldByName(u"NAME")->SetAsString(r.name);
      if (r.name) ds.FieldByName(u"WIDE")->SetAsString(r.name);
      if (r.hasKey) ds.FieldByName(u"KEY")->SetAsInteger(r.key);
      // A NaN cannot be set as a float; it can be stored as bytes.
      if (r.hasVal) ds.FieldByName(u"VAL")->SetData(&r.val);
      ds.FieldByName(u"SMALL")->SetAsInteger(r.small);
      ds.FieldByName(u"W")->SetAsInteger(r.word);
      ds.FieldByName(u"LARGE")->SetAsLargeInt(r.large);
      ds.Post();
    }
  }
  // The IDs the filtered dataset shows, and those the parser passes.
  std::string Shown(const String& Filter) {
    ds.SetFilter(Filter);
    ds.SetFiltered(true);
    std::string s;
    for (ds.First(); !ds.Eof(); ds.Next()) s += std::to_string(ds.FieldByName(u"ID")->AsInteger()) + " ";
    ds.SetFiltered(false);
    return s;
  }
  std::string Expected(const String& Filter) {
    ext::TExprParser p;
    p.SetEnableWildcardMatching(true);
    p.OnGetVariable = [this](ext::TExprParser*, const String& Name, Variant& Value) {
      TField* f = ds.FindField(Name);
      if (!f) return false;
      Value = f->Value();
      return true;
    };
    p.SetExpression(Filter);
    std::string s;
    ds.SetFiltered(false);
    for (ds.First(); !ds.Eof(); ds.Next())
      if (ParserPasses(p)) s += std::to_string(ds.FieldByName(u"ID")->AsInteger()) + " ";
    return s;
  }
  // Whether the program takes the filter on, with the dataset's fields.
  bool Covered(const String& Filter) {
    ext::TExprParser p;
    p.SetEnableWildcardMatching(true);
    p.SetExpression(Filter);
    ext::TExtFilterProgram program;
    int offset = 0;
    return program.Compile(p.Tree(), true, [&](const String& Name, ext::TExtFilterProgram::TFieldSlot& Slot) {
      Slot.field = ds.FindField(Name);
      Slot.offset = offset;
      return Slot.field && Slot.field->FieldKind() == fkData;
    });
  }
};

struct FilterCase {
  const char16_t* filter;
  bool covered;
};

const FilterCase kFilterCases[] = {
    // Numbers: every integer width, floats, integer against float, signs,
    // the field on either side, no value below everything, NaN nowhere.
    {u"KEY < 3", true},
    {u"VAL < 2.5", true},
    {u"VAL > 2", true},
    {u"2 < VAL", true},
    {u"2.5 > VAL", true},
    {u"VAL = 2.5", true},
    {u"VAL = 2", true},
    {u"KEY = 2.0", true},
    {u"KEY > -2", true},
    {u"-1 < KEY", true},
    {u"KEY > +-1", true},
    {u"VAL > -1.0", true},
    {u"SMALL < 0", true},
    {u"W > 32767", true},
    {u"LARGE > 2147483647", true},
    {u"LARGE > 9007199254740992.0", true},
    {u"LARGE = 9007199254740992.0", true},
    {u"KEY < VAL", true},
    {u"VAL = VAL", true},
    {u"1 = 1", true},
    {u"!(VAL < 2.5)", true},
    {u"!(VAL = 2.5)", true},
    {u"!(VAL < 2.5) or (NAME = 'Name7')", true},
    // Logic: both sides Boolean, the parser's right grouping.
    {u"(KEY > 1) and (VAL < 3)", true},
    {u"(KEY > 1) & (VAL < 3) | (NAME = 'abc')", true},
    {u"(KEY > 1) | (VAL < 3) & !(W > 4)", true},
    // Texts: exact, masks on either side (in the data too), case, no value,
    // the empty text, non-ASCII keys and data.
    {u"NAME = 'abc'", true},
    {u"'abc' = NAME", true},
    {u"NAME = 'Name7'", true},
    {u"NAME = 'a*'", true},
    {u"NAME = 'A?C'", true},
    {u"'x*' = NAME", true},
    {u"NAME = 'xyz'", true},
    {u"NAME = ''", true},
    {u"NAME = '名字'", true},
    {u"NAME = '名字x'", true},
    {u"NAME = '名*'", true},
    {u"'名字' = NAME", true},
    // Left with the parser: other types, ordering of texts, arithmetic,
    // functions, mixed kinds, constants out of range,
    // logic over numbers, names that are no field.
    {u"WIDE = 'abc'", false},
    {u"NAME < 'b'", false},
    {u"NAME = 5", false},
    {u"KEY = '3'", false},
    {u"KEY + 1 > 3", false},
    {u"KEY > 1 and VAL < 3", false},
    {u"KEY > 99999999999", false},
    {u"f(KEY) > 1", false},
    {u"NOPE > 1", false},
    {u"!KEY", false},
    {u"KEY", false},
    {u"(KEY > 1) = (VAL < 3)", false},
    {u"VAL >= 2", false},
};

TEST_F(FilterProgram, PassesWhatTheParserPasses) {
  // The page is one setting for the whole program: put it back however the test ends.
  struct PageGuard {
    std::uint32_t page = rtl::SystemCodePage();
    ~PageGuard() { rtl::SetSystemCodePage(page); }
  } guard;
  for (std::uint32_t page : {936u, 65001u}) {
    rtl::SetSystemCodePage(page);
    Fill();
    for (const FilterCase& c : kFilterCases) {
      SCOPED_TRACE(rtl::StringToUtf8(c.filter) + " page " + std::to_string(page));
      EXPECT_EQ(Covered(c.filter), c.covered);
      EXPECT_EQ(Shown(c.filter), Expected(c.filter));
    }
  }
}

TEST_F(FilterProgram, SettingsThatChangeWhatValuesReadAsAreHonoured) {
  Fill();
  // A float field shown as money gives money values: 1e300 cannot be one,
  // so the parser fails on that record and the record passes.
  auto* val = static_cast<TFloatField*>(ds.FieldByName(u"VAL"));
  const std::string plain = Shown(u"VAL < 2.5");
  val->SetCurrency(true);
  for (const char16_t* f :
       {u"VAL < 2.5", u"!(VAL < 2.5) or (NAME = 'Name7')", u"(NAME = 'abc') & (VAL > 0)"}) {
    SCOPED_TRACE(rtl::StringToUtf8(f));
    EXPECT_EQ(Shown(f), Expected(f));
  }
  EXPECT_NE(Shown(u"VAL < 2.5"), plain);
  val->SetCurrency(false);
  EXPECT_EQ(Shown(u"VAL < 2.5"), plain);
  // A decimal separator that is a mask character turns 2.5 into a mask
  // that 2.25 matches.
  struct SeparatorGuard {
    char16_t old = rtl::FormatSettings().DecimalSeparator;
    ~SeparatorGuard() { rtl::FormatSettings().DecimalSeparator = old; }
  } guard;
  const std::string exact = Shown(u"VAL = 2.5");
  rtl::FormatSettings().DecimalSeparator = u'*';
  EXPECT_EQ(Shown(u"VAL = 2.5"), Expected(u"VAL = 2.5"));
  EXPECT_NE(Shown(u"VAL = 2.5"), exact);
}

}  // namespace
