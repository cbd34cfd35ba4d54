// States, fields and Null, bookmarks, calculated and lookup fields of the
// dataset framework, on the vector-backed test dataset.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/data/data_source.h"
#include "platform/runtime/codepage.h"
#include "tests/platform/data/vector_dataset.h"

using namespace db;
using dbtest::TVectorDataSet;

namespace {

std::string Msg(const std::exception& e) { return e.what(); }

template <class F>
std::string ErrorOf(F f) {
  try {
    f();
  } catch (const EDatabaseError& e) {
    return Msg(e);
  }
  return "<no error>";
}

struct People : ::testing::Test {
  TVectorDataSet ds;
  void SetUp() override {
    ds.FieldDefs().Add(u"ID", ftInteger);
    ds.FieldDefs().Add(u"Name", ftString, 5);
    ds.FieldDefs().Add(u"Amount", ftFloat);
    ds.FieldDefs().Add(u"Flag", ftBoolean);
    ds.FieldDefs().Add(u"Day", ftDate);
    ds.FieldDefs().Add(u"Big", ftLargeint);
    ds.FieldDefs().Add(u"Wide", ftWideString, 3);
    ds.FieldDefs().Add(u"Raw", ftVarBytes, 4);
    ds.FieldDefs().Add(u"Small", ftSmallint);
    ds.FieldDefs().Add(u"Stamp", ftDateTime);
    ds.FieldDefs().Add(u"Money", ftBCD, 2);
    ds.Open();
  }
  void Add(int id, const String& name) {
    ds.Append();
    ds.FieldByName(u"ID")->SetAsInteger(id);
    ds.FieldByName(u"Name")->SetAsString(name);
    ds.Post();
  }
  std::vector<int> Ids() {
    std::vector<int> out;
    ds.First();
    while (!ds.Eof()) {
      out.push_back(ds.FieldByName(u"ID")->AsInteger());
      ds.Next();
    }
    return out;
  }
};

// A control answering the dataset's state change may open it again as it
// closes (or close it as it opens): the rest of the first call must not
// undo the second, which would leave an open dataset with unbound or freed
// fields.
TEST_F(People, AHandlerReopeningTheDataSetAsItClosesOrClosingItAsItOpensIsObeyed) {
  TDataSource source(nullptr);
  source.SetDataSet(&ds);
  int calls = 0;
  source.OnStateChange = [&](TDataSource*) {
    if (ds.State() == dsInactive && calls++ == 0) ds.Open();
  };
  ds.Close();
  ASSERT_TRUE(ds.Active());
  ASSERT_EQ(ds.FieldCount(), 11);
  Add(2, u"cd");
  EXPECT_EQ(Ids(), (std::vector<int>{2}));
  EXPECT_EQ(ds.FieldByName(u"Name")->AsString(), u"cd");

  ds.Close();
  calls = 0;
  int afterOpen = 0;
  ds.AfterOpen = [&](TDataSet*) { ++afterOpen; };
  source.OnStateChange = [&](TDataSource*) {
    if (ds.State() == dsBrowse && calls++ == 0) ds.Close();
  };
  ds.Open();
  EXPECT_FALSE(ds.Active());
  EXPECT_EQ(afterOpen, 0);
  source.OnStateChange = nullptr;
  ds.Open();
  EXPECT_EQ(afterOpen, 1);
  Add(3, u"ef");
  EXPECT_EQ(Ids(), (std::vector<int>{3}));
}

TEST_F(People, StatesFollowEditingAndRefuseWhatTheStateForbids) {
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_TRUE(ds.Bof() && ds.Eof());
  EXPECT_EQ(ErrorOf([&] { ds.FieldByName(u"ID")->SetAsInteger(1); }), "Dataset not in edit or insert mode");
  EXPECT_EQ(ErrorOf([&] { ds.Post(); }), "Dataset not in edit or insert mode");
  EXPECT_EQ(ErrorOf([&] { ds.Delete(); }), "Cannot perform this operation on an empty dataset");
  EXPECT_EQ(ErrorOf([&] { ds.FieldByName(u"Nope"); }), "Field 'Nope' not found");
  EXPECT_EQ(ds.FindField(u"nope"), nullptr);
  EXPECT_EQ(ds.FindField(u"name"), ds.Fields(1));  // names are case-insensitive

  ds.Edit();  // an empty set starts an insert
  EXPECT_EQ(ds.State(), dsInsert);
  EXPECT_FALSE(ds.Modified());
  ds.FieldByName(u"ID")->SetAsInteger(1);
  EXPECT_TRUE(ds.Modified());
  ds.Post();
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_EQ(ds.RecordCount(), 1);

  ds.Edit();
  EXPECT_EQ(ds.State(), dsEdit);
  ds.FieldByName(u"ID")->SetAsInteger(2);
  ds.Cancel();
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_EQ(ds.FieldByName(u"ID")->AsInteger(), 1);

  // An unmodified insert is dropped when browsing resumes; a modified one posts.
  ds.Insert();
  ds.CheckBrowseMode();
  EXPECT_EQ(ds.RecordCount(), 1);
  ds.Insert();
  ds.FieldByName(u"ID")->SetAsInteger(0);
  ds.Next();  // leaving the record posts it
  EXPECT_EQ(ds.RecordCount(), 2);

  ds.Close();
  EXPECT_EQ(ds.State(), dsInactive);
  EXPECT_EQ(ErrorOf([&] { ds.Next(); }), "Cannot perform this operation on a closed dataset");
}

// A handler run while the dataset is in a state for a moment (reading a
// record in place, calculating its fields) may close it: the state given
// back afterwards does not make the closed dataset look open with no
// records, and the dataset opens again and takes records. A dataset still
// open gets its state back.
TEST_F(People, ATemporaryStateEndsClosedWhenAHandlerClosedTheDataSet) {
  Add(1, u"a");
  TDataSetState old = ds.SetTempState(dsCalcFields);
  EXPECT_EQ(ds.State(), dsCalcFields);
  ds.RestoreState(old);
  EXPECT_EQ(ds.State(), dsBrowse);

  old = ds.SetTempState(dsCalcFields);
  ds.Close();
  ds.RestoreState(old);
  EXPECT_FALSE(ds.Active());
  EXPECT_EQ(ds.State(), dsInactive);
  ds.Open();
  EXPECT_EQ(ds.State(), dsBrowse);
  Add(2, u"b");
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_EQ(ds.FieldByName(u"ID")->AsInteger(), 2);
}

TEST_F(People, InsertGoesBeforeTheCurrentRecordAppendAfterTheLast) {
  Add(1, u"a");
  Add(2, u"b");
  Add(3, u"c");
  ds.First();
  ds.Next();
  ds.Next();
  ds.Insert();
  ds.FieldByName(u"ID")->SetAsInteger(9);
  ds.Post();
  EXPECT_EQ(ds.FieldByName(u"ID")->AsInteger(), 9);
  EXPECT_EQ(ds.RecNo(), 3);
  ds.First();
  Add(4, u"d");
  EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 9, 3, 4}));

  // Deleting the last record moves to the new last one.
  ds.Last();
  ds.Delete();
  EXPECT_EQ(ds.FieldByName(u"ID")->AsInteger(), 3);
  // Cancelling an insert returns to the record that was current.
  ds.First();
  ds.Next();
  ds.Insert();
  ds.FieldByName(u"ID")->SetAsInteger(7);
  ds.Cancel();
  EXPECT_EQ(ds.FieldByName(u"ID")->AsInteger(), 2);
  EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 9, 3}));

  ds.AppendRecord({Variant(5), Variant(u"e")});
  ds.InsertRecord({Variant(6)});
  EXPECT_EQ(ds.FieldByName(u"ID")->AsInteger(), 6);
  EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 9, 3, 6, 5}));
}

TEST_F(People, FieldValuesRoundTripAndNullIsNoValue) {
  ds.Append();
  for (int i = 0; i < ds.FieldCount(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(ds.Fields(i)->IsNull());
    EXPECT_TRUE(ds.Fields(i)->Value().IsNull());
  }
  EXPECT_EQ(ds.FieldByName(u"ID")->AsInteger(), 0);
  EXPECT_EQ(ds.FieldByName(u"Name")->AsString(), u"");
  EXPECT_FALSE(ds.FieldByName(u"Flag")->AsBoolean());

  ds.FieldByName(u"ID")->SetAsInteger(-42);
  ds.FieldByName(u"Name")->SetAsString(u"名字abcdef");  // 4 bytes of GBK + "a": cut to the size in bytes
  ds.FieldByName(u"Amount")->SetAsFloat(2.5);
  ds.FieldByName(u"Flag")->SetAsBoolean(true);
  ds.FieldByName(u"Day")->SetAsDateTime(rtl::EncodeDate(2024, 2, 29));
  ds.FieldByName(u"Big")->SetAsLargeInt(INT64_C(1) << 40);
  ds.FieldByName(u"Wide")->SetAsString(u"宽字符串");
  static_cast<TBytesField*>(ds.FieldByName(u"Raw"))->SetAsBytes(std::string("\x01\x00\x02", 3));
  ds.FieldByName(u"Small")->SetValue(Variant(12));
  ds.FieldByName(u"Stamp")->SetAsDateTime(rtl::EncodeDateTime(2020, 1, 2, 3, 4, 5, 0));
  ds.FieldByName(u"Money")->SetAsFloat(-1234.567);
  ds.Post();

  ds.First();
  EXPECT_EQ(ds.FieldByName(u"ID")->AsInteger(), -42);
  EXPECT_EQ(ds.FieldByName(u"ID")->AsString(), u"-42");
  EXPECT_EQ(ds.FieldByName(u"Name")->AsString(), u"名字a");
  EXPECT_DOUBLE_EQ(ds.FieldByName(u"Amount")->AsFloat(), 2.5);
  EXPECT_TRUE(ds.FieldByName(u"Flag")->AsBoolean());
  EXPECT_EQ(ds.FieldByName(u"Flag")->AsString(), u"True");
  EXPECT_DOUBLE_EQ(ds.FieldByName(u"Day")->AsDateTime(), rtl::EncodeDate(2024, 2, 29));
  EXPECT_EQ(ds.FieldByName(u"Big")->AsLargeInt(), INT64_C(1) << 40);
  EXPECT_EQ(ds.FieldByName(u"Wide")->AsString(), u"宽字符");
  EXPECT_EQ(static_cast<TBytesField*>(ds.FieldByName(u"Raw"))->AsBytes(), std::string("\x01\x00\x02", 3));
  EXPECT_EQ(ds.FieldByName(u"Small")->Value().VarType(), rtl::varSmallint);
  EXPECT_EQ(ds.FieldByName(u"Small")->AsInteger(), 12);
  EXPECT_DOUBLE_EQ(ds.FieldByName(u"Stamp")->AsDateTime(), rtl::EncodeDateTime(2020, 1, 2, 3, 4, 5, 0));
  EXPECT_EQ(ds.FieldByName(u"ID")->Value().AsInteger(), -42);
  EXPECT_EQ(ds.FieldByName(u"Money")->AsString(), u"-1234.57");  // kept at two decimals
  EXPECT_DOUBLE_EQ(ds.FieldByName(u"Money")->AsFloat(), -1234.57);

  ds.Edit();
  ds.FieldByName(u"ID")->Clear();
  ds.FieldByName(u"Name")->SetValue(Variant::Null());
  ds.FieldByName(u"Amount")->SetAsString(u"");
  ds.Post();
  EXPECT_TRUE(ds.FieldByName(u"ID")->IsNull());
  EXPECT_TRUE(ds.FieldByName(u"Name")->IsNull());
  EXPECT_TRUE(ds.FieldByName(u"Amount")->IsNull());
  EXPECT_FALSE(ds.FieldByName(u"Flag")->IsNull());
}

// Text longer than its field is cut between characters: never inside a
// double-byte character of the system page, never inside a surrogate pair.
TEST_F(People, LongTextIsCutBetweenCharacters) {
  ds.Append();
  struct Case {
    const char* name;
    const char16_t* field;
    String given, kept;
  };
  const Case cases[] = {
      {"two bytes each, five bytes of room", u"Name", u"中文中文", u"中文"},
      {"a letter first", u"Name", u"a中文中", u"a中文"},
      {"fits exactly", u"Name", u"ab中d", u"ab中d"},
      {"pair at the edge", u"Wide", u"ab\U0001F600", u"ab"},
      {"pair inside", u"Wide", u"a\U0001F600b", u"a\U0001F600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ds.FieldByName(c.field)->SetAsString(c.given);
    EXPECT_EQ(ds.FieldByName(c.field)->AsString(), c.kept);
  }
  auto* name = static_cast<TStringField*>(ds.FieldByName(u"Name"));
  name->SetAsAnsiString(rtl::StringToAnsi(u"ab中文"));
  EXPECT_EQ(name->AsString(), u"ab中");
  ds.Cancel();
}

// A dataset freed while open tells its fields it goes before it closes;
// closing then frees the fields it made, and none may stay in its list.
TEST(FreedOpenDataSet, ClosingInItsTeardownLeavesNoFieldBehind) {
  struct Probe : TVectorDataSet {
    int* left;
    explicit Probe(int* Left) : left(Left) {}
    ~Probe() override {
      Close();
      *left = FieldCount();
    }
  };
  int left = -1;
  auto* ds = new Probe(&left);
  ds->FieldDefs().Add(u"ID", ftInteger);
  ds->FieldDefs().Add(u"Name", ftString, 5);
  ds->Open();
  ASSERT_EQ(ds->FieldCount(), 2);
  ui::Free(ds);
  EXPECT_EQ(left, 0);
}

TEST(PackedDecimal, TextRoundTripAndOrder) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  };
  for (Case c :
       {Case{u"0", u"0"}, Case{u"-0.00", u"0.00"}, Case{u"007.5", u"7.5"}, Case{u"-12.340", u"-12.340"},
        Case{u".25", u"0.25"}, Case{u"+3", u"3"},
        Case{u"1234567890123456789012345678901234567890", u"1234567890123456789012345678901234567890"}}) {
    EXPECT_EQ(BcdToStr(StrToBcd(c.in)), c.out) << rtl::StringToUtf8(c.in);
  }
  for (const char16_t* bad : {u"", u"1.2.3", u"12a", u"-", u"1e5"})
    EXPECT_THROW(StrToBcd(bad), rtl::EConvertError);
  EXPECT_THROW(StrToBcd(String(65, u'9')), rtl::EConvertError);
  EXPECT_LT(BcdCompare(StrToBcd(u"-2"), StrToBcd(u"1")), 0);
  EXPECT_LT(BcdCompare(StrToBcd(u"-2.5"), StrToBcd(u"-2.25")), 0);
  EXPECT_EQ(BcdCompare(StrToBcd(u"1.50"), StrToBcd(u"1.5")), 0);
  EXPECT_EQ(BcdCompare(StrToBcd(u"-0"), StrToBcd(u"0.0")), 0);
  EXPECT_GT(BcdCompare(StrToBcd(u"10"), StrToBcd(u"9.99")), 0);
}

TEST_F(People, OutOfRangeAndBadTextAreRefusedWithoutTouchingTheValue) {
  Add(1, u"a");
  ds.Edit();
  EXPECT_THROW(ds.FieldByName(u"Small")->SetAsInteger(40000), rtl::ERangeError);
  EXPECT_THROW(ds.FieldByName(u"ID")->SetAsLargeInt(INT64_C(1) << 33), rtl::ERangeError);
  EXPECT_THROW(ds.FieldByName(u"ID")->SetAsString(u"12x"), rtl::EConvertError);
  EXPECT_THROW(ds.FieldByName(u"Flag")->SetAsString(u"maybe"), EDatabaseError);
  EXPECT_EQ(ds.FieldByName(u"ID")->AsInteger(), 1);
  EXPECT_TRUE(ds.FieldByName(u"Small")->IsNull());
  ds.Cancel();
}

// A float beyond an integer field's range is refused as an integer beyond
// it is, and the field keeps its value: converting it first would give the
// 64-bit field INT64_MIN (or a wrapped value) to store.
TEST_F(People, AFloatBeyondAnIntegerFieldsRangeIsRefusedAndTheValueKept) {
  Add(1, u"a");
  ds.Edit();
  ds.FieldByName(u"Big")->SetAsLargeInt(5);
  ds.FieldByName(u"Small")->SetAsInteger(6);
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const struct {
    const char16_t* field;
    double value;
  } refused[] = {{u"Big", 1e30},  {u"Big", -1e30},     {u"Big", 9223372036854775808.0},
                 {u"Big", -1e19}, {u"Big", nan},       {u"Big", inf},
                 {u"ID", 1e30},   {u"ID", -1e30},      {u"ID", 2147483647.5},
                 {u"ID", -inf},   {u"Small", 32767.5}, {u"Small", 1e30}};
  for (const auto& c : refused)
    EXPECT_THROW(ds.FieldByName(c.field)->SetAsFloat(c.value), rtl::ERangeError)
        << rtl::StringToUtf8(c.field) << " " << c.value;
  EXPECT_THROW(ds.FieldByName(u"Big")->SetAsString(u"99999999999999999999"), rtl::EConvertError);
  EXPECT_EQ(ds.FieldByName(u"Big")->AsLargeInt(), 5);
  EXPECT_EQ(ds.FieldByName(u"ID")->AsInteger(), 1);
  EXPECT_EQ(ds.FieldByName(u"Small")->AsInteger(), 6);
  // What fits is rounded and kept, up to the ends of the range.
  ds.FieldByName(u"Big")->SetAsFloat(-9223372036854775808.0);
  EXPECT_EQ(ds.FieldByName(u"Big")->AsLargeInt(), INT64_MIN);
  ds.FieldByName(u"Big")->SetAsFloat(9.2e18);
  EXPECT_EQ(ds.FieldByName(u"Big")->AsLargeInt(), INT64_C(9200000000000000000));
  ds.FieldByName(u"ID")->SetAsFloat(-2.5);
  EXPECT_EQ(ds.FieldByName(u"ID")->AsInteger(), -3);
  ds.FieldByName(u"Small")->SetAsFloat(32767.4);
  EXPECT_EQ(ds.FieldByName(u"Small")->AsInteger(), 32767);
  ds.Post();
  EXPECT_EQ(ds.FieldByName(u"Big")->AsLargeInt(), INT64_C(9200000000000000000));
}

// NaN would equal every key and break every order, an infinity or a moment
// outside the years 1 to 9999 is no date: float and date-time fields refuse
// them as integer fields refuse what does not fit, and keep their value.
TEST_F(People, NaNInfinityAndImpossibleDatesAreRefused) {
  Add(1, u"a");
  ds.Edit();
  ds.FieldByName(u"Amount")->SetAsFloat(2.5);
  ds.FieldByName(u"Stamp")->SetAsDateTime(45000.25);
  ds.FieldByName(u"Day")->SetAsDateTime(45000);
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  for (double v : {nan, inf, -inf})
    EXPECT_THROW(ds.FieldByName(u"Amount")->SetAsFloat(v), rtl::ERangeError) << v;
  for (double v : {nan, inf, -inf, 1e300, -1e300, -693594.0, 2958466.0}) {
    EXPECT_THROW(ds.FieldByName(u"Stamp")->SetAsDateTime(v), rtl::ERangeError) << v;
    EXPECT_THROW(ds.FieldByName(u"Day")->SetAsDateTime(v), rtl::ERangeError) << v;
  }
  EXPECT_THROW(ds.FieldByName(u"Amount")->SetValue(Variant(nan)), rtl::Exception);
  EXPECT_EQ(ds.FieldByName(u"Amount")->AsFloat(), 2.5);
  EXPECT_EQ(ds.FieldByName(u"Stamp")->AsDateTime(), 45000.25);
  EXPECT_EQ(ds.FieldByName(u"Day")->AsDateTime(), 45000);
  // The first and the last day are dates.
  ds.FieldByName(u"Day")->SetAsDateTime(-693593.0);
  EXPECT_EQ(ds.FieldByName(u"Day")->AsDateTime(), -693593.0);
  ds.FieldByName(u"Stamp")->SetAsDateTime(2958465.5);
  EXPECT_EQ(ds.FieldByName(u"Stamp")->AsDateTime(), 2958465.5);
  ds.Post();
  EXPECT_EQ(ds.FieldByName(u"Amount")->AsFloat(), 2.5);
}

// A value set as a variant is the value read back: copying records between
// datasets and pasting typed grid data go this way.
TEST_F(People, NumbersAndMomentsSetAsVariantsKeepEveryDigit) {
  Add(1, u"a");
  ds.Edit();
  const double third = 1.0 / 3, stamp = 45000.123456789;
  ds.FieldByName(u"Amount")->SetValue(Variant(third));
  ds.FieldByName(u"Stamp")->SetValue(Variant::FromDate(stamp));
  ds.Post();
  EXPECT_EQ(ds.FieldByName(u"Amount")->AsFloat(), third);
  EXPECT_EQ(ds.FieldByName(u"Stamp")->AsDateTime(), stamp);
  ds.Edit();
  ds.FieldByName(u"Amount")->SetValue(ds.FieldByName(u"Stamp")->Value());
  ds.FieldByName(u"Stamp")->SetValue(Variant(45000.25));
  ds.FieldByName(u"Day")->SetValue(Variant(45000));
  ds.Post();
  EXPECT_EQ(ds.FieldByName(u"Amount")->AsFloat(), stamp);
  EXPECT_EQ(ds.FieldByName(u"Stamp")->AsDateTime(), 45000.25);
  EXPECT_EQ(ds.FieldByName(u"Day")->AsDateTime(), 45000.0);
  // Texts are read as before.
  ds.Edit();
  ds.FieldByName(u"Amount")->SetValue(Variant(u"2.5"));
  ds.Post();
  EXPECT_EQ(ds.FieldByName(u"Amount")->AsFloat(), 2.5);
}

TEST_F(People, RequiredReadOnlyAndValidationGuardPosting) {
  ds.FieldByName(u"Name")->SetRequired(true);
  ds.Append();
  ds.FieldByName(u"ID")->SetAsInteger(1);
  EXPECT_EQ(ErrorOf([&] { ds.Post(); }), "Field 'Name' must have a value");
  EXPECT_EQ(ds.State(), dsInsert);  // nothing lost: the record can still be completed
  ds.FieldByName(u"Name")->SetAsString(u"x");
  ds.Post();
  EXPECT_EQ(ds.RecordCount(), 1);

  ds.FieldByName(u"ID")->SetReadOnly(true);
  ds.Edit();
  EXPECT_EQ(ErrorOf([&] { ds.FieldByName(u"ID")->SetAsInteger(5); }), "Field 'ID' cannot be modified");
  ds.FieldByName(u"Amount")->OnValidate = [](TField* f) {
    if (f->AsFloat() < 0) throw EDatabaseError(u"negative");
  };
  EXPECT_EQ(ErrorOf([&] { ds.FieldByName(u"Amount")->SetAsFloat(-1); }), "negative");
  EXPECT_TRUE(ds.FieldByName(u"Amount")->IsNull());
  ds.FieldByName(u"Amount")->SetAsFloat(1);
  ds.Post();
  EXPECT_DOUBLE_EQ(ds.FieldByName(u"Amount")->AsFloat(), 1.0);
}

TEST_F(People, ErrorEventsMayRetryOrAbort) {
  ds.FieldByName(u"Name")->SetRequired(true);
  ds.Append();
  int calls = 0;
  ds.OnPostError = [&](TDataSet* d, EDatabaseError&, TDataAction& action) {
    ++calls;
    d->FieldByName(u"Name")->SetAsString(u"fixed");
    action = daRetry;
  };
  ds.Post();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ds.FieldByName(u"Name")->AsString(), u"fixed");
  ds.Edit();
  ds.FieldByName(u"Name")->Clear();
  ds.OnPostError = [](TDataSet*, EDatabaseError&, TDataAction& action) { action = daAbort; };
  EXPECT_THROW(ds.Post(), rtl::EAbort);
  ds.Cancel();
}

TEST_F(People, BookmarksAreBytesValidWhileTheirRecordExists) {
  for (int i = 1; i <= 6; ++i) Add(i, u"n");
  ds.First();
  ds.MoveBy(3);
  TBookmark four = ds.GetBookmark();
  ASSERT_EQ(four.size(), 4u);
  EXPECT_TRUE(ds.BookmarkValid(four));
  ds.First();
  TBookmark one = ds.GetBookmark();
  EXPECT_LT(ds.CompareBookmarks(one, four), 0);
  EXPECT_EQ(ds.CompareBookmarks(four, four), 0);
  EXPECT_EQ(ds.CompareBookmarks(TBookmark(), four), -1);
  ds.GotoBookmark(four);
  EXPECT_EQ(ds.FieldByName(u"ID")->AsInteger(), 4);
  EXPECT_EQ(ds.RecNo(), 4);

  ds.Delete();
  EXPECT_FALSE(ds.BookmarkValid(four));
  ds.First();
  EXPECT_THROW(ds.GotoBookmark(four), EDatabaseError);
  EXPECT_EQ(ds.FieldByName(u"ID")->AsInteger(), 1);  // the cursor did not move
  ds.GotoBookmark(one);
  EXPECT_EQ(ds.RecNo(), 1);

  // An inserted, unposted record has no bookmark.
  ds.Insert();
  EXPECT_TRUE(ds.GetBookmark().empty());
  ds.Cancel();
}

TEST_F(People, FilterHidesRecordsFromNavigation) {
  for (int i = 1; i <= 6; ++i) Add(i, u"n");
  ds.SetOnFilterRecord(
      [](TDataSet* d, bool& accept) { accept = d->FieldByName(u"ID")->AsInteger() % 2 == 0; });
  ds.SetFiltered(true);
  EXPECT_EQ(Ids(), (std::vector<int>{2, 4, 6}));
  ds.Last();
  EXPECT_EQ(ds.FieldByName(u"ID")->AsInteger(), 6);
  EXPECT_EQ(ds.MoveBy(-5), -2);
  EXPECT_TRUE(ds.Bof());
  ds.SetFiltered(false);
  EXPECT_EQ(Ids().size(), 6u);
}

TEST(DataSetFields, CalculatedAndLookupFieldsFollowTheRecord) {
  TVectorDataSet cities;
  cities.FieldDefs().Add(u"Code", ftInteger);
  cities.FieldDefs().Add(u"City", ftWideString, 10);
  cities.Open();
  cities.AppendRecord({Variant(1), Variant(u"北京")});
  cities.AppendRecord({Variant(2), Variant(u"Paris")});

  TVectorDataSet ds;
  ds.FieldDefs().Add(u"Qty", ftInteger);
  ds.FieldDefs().Add(u"Price", ftFloat);
  ds.FieldDefs().Add(u"CityCode", ftInteger);
  for (TFieldDef* d : ds.FieldDefList()) d->CreateField(&ds);
  auto* total = new TFloatField(&ds);
  total->SetFieldName(u"Total");
  total->SetFieldKind(fkCalculated);
  total->SetDataSet(&ds);
  auto* city = new TWideStringField(&ds, ftWideString, 10);
  city->SetFieldName(u"CityName");
  city->SetFieldKind(fkLookup);
  city->SetLookupDataSet(&cities);
  city->SetKeyFields(u"CityCode");
  city->SetLookupKeyFields(u"Code");
  city->SetLookupResultField(u"City");
  city->SetDataSet(&ds);
  int calcs = 0;
  ds.OnCalcFields = [&](TDataSet* d) {
    ++calcs;
    d->FieldByName(u"Total")->SetAsFloat(d->FieldByName(u"Qty")->AsInteger() *
                                         d->FieldByName(u"Price")->AsFloat());
  };
  ds.Open();
  EXPECT_FALSE(ds.DefaultFields());
  ds.AppendRecord({Variant(3), Variant(1.5), Variant(2)});
  ds.AppendRecord({Variant(2), Variant(4.0), Variant(1)});
  ds.AppendRecord({Variant(1), Variant(1.0), Variant(7)});
  ds.First();
  EXPECT_DOUBLE_EQ(total->AsFloat(), 4.5);
  EXPECT_EQ(city->AsString(), u"Paris");
  ds.Next();
  EXPECT_DOUBLE_EQ(total->AsFloat(), 8.0);
  EXPECT_EQ(city->AsString(), u"北京");
  ds.Next();
  EXPECT_TRUE(city->IsNull());  // no city 7

  // Editing a data field recomputes at once; a calculated field is not writable by users.
  ds.Edit();
  ds.FieldByName(u"Qty")->SetAsInteger(10);
  EXPECT_DOUBLE_EQ(total->AsFloat(), 10.0);
  EXPECT_FALSE(total->CanModify());
  ds.Post();
  EXPECT_GT(calcs, 0);
  EXPECT_EQ(ds.FieldValues(u"Qty;CityCode")[0].AsInteger(), 10);
  ds.Close();
  // Persistent fields stay when the dataset closes.
  EXPECT_EQ(ds.FieldCount(), 5);
}

TEST(DataSetFields, DefaultFieldsComeAndGoWithOpening) {
  TVectorDataSet ds;
  ds.FieldDefs().Add(u"A", ftInteger);
  ds.FieldDefs().Add(u"B", ftString, 4);
  EXPECT_EQ(ds.FieldCount(), 0);
  ds.Open();
  EXPECT_TRUE(ds.DefaultFields());
  ASSERT_EQ(ds.FieldCount(), 2);
  EXPECT_EQ(ds.Fields(1)->FieldNo(), 2);
  EXPECT_EQ(ds.Fields(1)->DataSize(), 5);
  std::vector<TField*> list;
  ds.GetFieldList(list, u"b; A");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->FieldName(), u"B");
  ds.Close();
  EXPECT_EQ(ds.FieldCount(), 0);
  EXPECT_THROW(ds.FieldDefs().Add(u"a", ftInteger), EDatabaseError);  // duplicate name
}

// Short fields are read through a fixed buffer and long ones another way:
// a full-length value on either side of the boundary reads back whole.
TEST(DataSetFields, StringFieldsOfEverySizeReadBackWhole) {
  for (int size : {1, 254, 255, 256, 1000}) {
    SCOPED_TRACE(size);
    TVectorDataSet ds;
    ds.FieldDefs().Add(u"S", ftString, size);
    ds.Open();
    const String full(static_cast<std::size_t>(size), u'x');
    ds.Append();
    ds.Fields(0)->SetAsString(full + u"cut");
    ds.Post();
    ds.Append();
    ds.Fields(0)->SetAsString(u"y");
    ds.Post();
    ds.First();
    EXPECT_EQ(ds.Fields(0)->AsString(), full);
    ds.Next();
    EXPECT_EQ(ds.Fields(0)->AsString(), u"y");
  }
}

// Stored bytes that fill the whole value without a terminator (a table read
// from a file or stream) read as that many characters and no more.
TEST(DataSetFields, StringDataWithoutTerminatorReadsNoFurther) {
  for (int size : {1, 10, 254, 255}) {
    SCOPED_TRACE(size);
    TVectorDataSet ds;
    ds.FieldDefs().Add(u"S", ftString, size);
    ds.Open();
    ds.Append();
    ds.Fields(0)->SetAsString(u"y");
    ds.Post();
    // The field's slot: a presence byte, then its DataSize bytes.
    std::vector<std::uint8_t>& data = ds.recs.at(0).data;
    std::fill(data.begin() + 1, data.begin() + 1 + ds.Fields(0)->DataSize(), std::uint8_t('x'));
    ds.Refresh();
    EXPECT_EQ(ds.Fields(0)->AsString(), String(static_cast<std::size_t>(size) + 1, u'x'));
    EXPECT_EQ(static_cast<TStringField*>(ds.Fields(0))->AsAnsiString(),
              std::string(static_cast<std::size_t>(size) + 1, 'x'));
  }
}

}  // namespace

TEST(DataSetFields, NumericFieldsAcceptOnlyTheCharactersOfTheirNumbers) {
  TIntegerField whole(nullptr);
  TFloatField real(nullptr);
  TStringField text(nullptr);
  struct Case {
    char16_t c;
    bool whole, real, text;
  };
  const Case cases[] = {{u'7', true, true, true},  {u'-', true, true, true},   {u'.', false, true, true},
                        {u'e', false, true, true}, {u'a', false, false, true}, {u' ', false, false, true}};
  for (const Case& k : cases) {
    EXPECT_EQ(whole.IsValidChar(k.c), k.whole) << char(k.c);
    EXPECT_EQ(real.IsValidChar(k.c), k.real) << char(k.c);
    EXPECT_EQ(text.IsValidChar(k.c), k.text) << char(k.c);
  }
}

namespace {

// One of the dataset's events and an operation that fires it on a dataset
// made ready for it.
struct EventCase {
  const char* Name;
  TDataSetNotifyEvent TDataSet::*On;
  std::function<void(TVectorDataSet*)> Prepare;
  std::function<void(TVectorDataSet*)> Run;
};

// Open, three records, on the first.
void OpenWithThree(TVectorDataSet* d) {
  d->FieldDefs().Add(u"ID", ftInteger);
  d->Open();
  for (int i = 1; i <= 3; ++i) d->AppendRecord({rtl::Variant(i)});
  d->First();
}

// The first record edited and changed.
void EditedFirst(TVectorDataSet* d) {
  OpenWithThree(d);
  d->Edit();
  d->Fields(0)->SetAsInteger(9);
}

// The Before events of the operations that change the record or move to
// another; Last is where the bookmark case keeps its bookmark.
std::vector<EventCase> BeforeOperationCases(TBookmark& Last) {
  const auto open = OpenWithThree;
  const auto edited = EditedFirst;
  return {
      {"BeforeInsert", &TDataSet::BeforeInsert, open, [](TVectorDataSet* d) { d->Insert(); }},
      {"BeforeInsert by an append", &TDataSet::BeforeInsert, open, [](TVectorDataSet* d) { d->Append(); }},
      {"BeforeEdit", &TDataSet::BeforeEdit, open, [](TVectorDataSet* d) { d->Edit(); }},
      {"BeforeCancel", &TDataSet::BeforeCancel, edited, [](TVectorDataSet* d) { d->Cancel(); }},
      {"BeforePost by a move", &TDataSet::BeforePost, edited, [](TVectorDataSet* d) { d->Next(); }},
      {"BeforeDelete", &TDataSet::BeforeDelete, open, [](TVectorDataSet* d) { d->Delete(); }},
      {"BeforeScroll", &TDataSet::BeforeScroll, open, [](TVectorDataSet* d) { d->Next(); }},
      {"BeforeScroll by a jump", &TDataSet::BeforeScroll, open, [](TVectorDataSet* d) { d->Last(); }},
      {"BeforeScroll by a delete", &TDataSet::BeforeScroll, open, [](TVectorDataSet* d) { d->Delete(); }},
      {"BeforeScroll by a bookmark", &TDataSet::BeforeScroll,
       [&Last](TVectorDataSet* d) {
         OpenWithThree(d);
         d->Last();
         Last = d->GetBookmark();
         d->First();
       },
       [&Last](TVectorDataSet* d) { d->GotoBookmark(Last); }},
      {"BeforeClose", &TDataSet::BeforeClose, open, [](TVectorDataSet* d) { d->Close(); }},
  };
}

// The dataset's own events, each with a handler that frees the dataset and
// one that gives the event a new handler, fired by what the program does to
// a dataset. Run under AddressSanitizer: the rest of the call touches
// nothing of a freed dataset, and a replaced handler runs to its end.
TEST(DataSetEvents, AHandlerMayFreeTheDataSetOrReplaceItself) {
  const auto open = OpenWithThree;
  const auto edited = EditedFirst;
  TBookmark last;
  std::vector<EventCase> cases = BeforeOperationCases(last);
  cases.insert(
      cases.end(),
      {
          {"BeforeOpen", &TDataSet::BeforeOpen,
           [](TVectorDataSet* d) { d->FieldDefs().Add(u"ID", ftInteger); },
           [](TVectorDataSet* d) { d->Open(); }},
          {"AfterOpen", &TDataSet::AfterOpen, [](TVectorDataSet* d) { d->FieldDefs().Add(u"ID", ftInteger); },
           [](TVectorDataSet* d) { d->Open(); }},
          {"AfterClose", &TDataSet::AfterClose, open, [](TVectorDataSet* d) { d->Close(); }},
          {"AfterEdit", &TDataSet::AfterEdit, open, [](TVectorDataSet* d) { d->Edit(); }},
          {"OnNewRecord", &TDataSet::OnNewRecord, open, [](TVectorDataSet* d) { d->Insert(); }},
          {"AfterInsert", &TDataSet::AfterInsert, open, [](TVectorDataSet* d) { d->Append(); }},
          {"BeforePost", &TDataSet::BeforePost, edited, [](TVectorDataSet* d) { d->Post(); }},
          {"BeforePost by a record added", &TDataSet::BeforePost, open,
           [](TVectorDataSet* d) { d->AppendRecord({rtl::Variant(4)}); }},
          {"AfterPost", &TDataSet::AfterPost, edited, [](TVectorDataSet* d) { d->Post(); }},
          {"AfterPost by a jump", &TDataSet::AfterPost, edited, [](TVectorDataSet* d) { d->Last(); }},
          {"AfterCancel", &TDataSet::AfterCancel, edited, [](TVectorDataSet* d) { d->Cancel(); }},
          {"AfterDelete", &TDataSet::AfterDelete, open, [](TVectorDataSet* d) { d->Delete(); }},
          {"AfterScroll", &TDataSet::AfterScroll, open, [](TVectorDataSet* d) { d->MoveBy(2); }},
          {"AfterScroll by a delete", &TDataSet::AfterScroll, open, [](TVectorDataSet* d) { d->Delete(); }},
      });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    {
      // Frees the dataset: once, though its teardown fires more events.
      auto* d = new TVectorDataSet;
      c.Prepare(d);
      const std::string tag = c.Name;
      bool freed = false;
      std::string seen;
      d->*c.On = [&freed, &seen, tag](TDataSet* Sender) {
        if (freed) return;
        freed = true;
        delete Sender;
        seen = tag;  // the handler's own captures, read after the free
      };
      c.Run(d);
      EXPECT_TRUE(freed);
      EXPECT_EQ(seen, c.Name);
      if (!freed) delete d;
    }
    {
      // Gives the event a new handler: this one runs to its end, the new one runs next time.
      TVectorDataSet d;
      c.Prepare(&d);
      const std::string tag = c.Name;
      int first = 0, second = 0;
      std::string seen;
      d.*c.On = [&, tag](TDataSet* Sender) {
        ++first;
        Sender->*c.On = [&second](TDataSet*) { ++second; };
        seen = tag;
      };
      c.Run(&d);
      EXPECT_EQ(first, 1);
      EXPECT_EQ(seen, c.Name);
    }
  }
}

// A Before handler that closes the dataset stops the operation: it neither
// writes into the freed buffers nor leaves a closed dataset looking open.
TEST(DataSetEvents, ABeforeHandlerThatClosesTheDataSetStopsTheOperation) {
  using Event = TDataSetNotifyEvent TDataSet::*;
  const auto open = OpenWithThree;
  const auto edited = EditedFirst;
  auto unmodified = [](TVectorDataSet* d) {
    OpenWithThree(d);
    d->Edit();
  };
  TBookmark last;
  std::vector<EventCase> cases = BeforeOperationCases(last);
  cases.insert(
      cases.end(),
      {
          {"BeforeInsert by a record inserted", &TDataSet::BeforeInsert, open,
           [](TVectorDataSet* d) { d->InsertRecord({rtl::Variant(4)}); }},
          {"BeforeCancel by a move", &TDataSet::BeforeCancel, unmodified,
           [](TVectorDataSet* d) { d->Next(); }},
          {"BeforeCancel by an insert", &TDataSet::BeforeCancel, unmodified,
           [](TVectorDataSet* d) { d->Insert(); }},
          {"BeforePost by a jump", &TDataSet::BeforePost, edited, [](TVectorDataSet* d) { d->Last(); }},
          {"BeforePost by a refresh", &TDataSet::BeforePost, edited, [](TVectorDataSet* d) { d->Refresh(); }},
      });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TVectorDataSet d;
    c.Prepare(&d);
    int fired = 0, afterClose = 0, after = 0;
    d.*c.On = [&fired](TDataSet* Sender) {
      if (fired++ == 0) Sender->Close();
    };
    d.AfterClose = [&afterClose](TDataSet*) { ++afterClose; };
    for (Event e :
         {&TDataSet::AfterInsert, &TDataSet::AfterEdit, &TDataSet::AfterCancel, &TDataSet::AfterPost,
          &TDataSet::AfterDelete, &TDataSet::AfterScroll, &TDataSet::OnNewRecord})
      d.*e = [&after](TDataSet*) { ++after; };
    EXPECT_NO_THROW(c.Run(&d));
    EXPECT_GE(fired, 1);
    EXPECT_EQ(d.State(), dsInactive);
    EXPECT_FALSE(d.Active());
    EXPECT_EQ(afterClose, 1) << "closed once";
    EXPECT_EQ(after, 0) << "the stopped operation announced nothing";
    // The dataset opens again whole.
    d.*c.On = nullptr;
    d.Open();
    d.AppendRecord({rtl::Variant(7)});
    d.First();
    EXPECT_EQ(d.RecordCount(), 1);
    EXPECT_EQ(d.Fields(0)->AsInteger(), 7);
  }
  {
    // A BeforeOpen handler that opens the dataset itself: it is opened once.
    TVectorDataSet d;
    d.FieldDefs().Add(u"ID", ftInteger);
    int opened = 0, before = 0;
    d.BeforeOpen = [&before](TDataSet* Sender) {
      if (before++ == 0) Sender->Open();
    };
    d.AfterOpen = [&opened](TDataSet*) { ++opened; };
    d.Open();
    EXPECT_TRUE(d.Active());
    EXPECT_EQ(opened, 1);
    d.AppendRecord({rtl::Variant(5)});
    EXPECT_EQ(d.RecordCount(), 1);
  }
}

// An error handler that frees the dataset asks for no retry on it: the error stands.
TEST(DataSetEvents, AnErrorHandlerThatFreesTheDataSetLeavesTheErrorStanding) {
  auto* d = new TVectorDataSet;
  d->FieldDefs().Add(u"ID", ftInteger);
  d->Open();
  d->FieldByName(u"ID")->SetRequired(true);
  d->Append();
  bool freed = false;
  d->OnPostError = [&freed](TDataSet* Sender, EDatabaseError&, TDataAction& Action) {
    freed = true;
    Action = daRetry;
    delete Sender;
  };
  EXPECT_THROW(d->Post(), EDatabaseError);
  EXPECT_TRUE(freed);
}

}  // namespace
