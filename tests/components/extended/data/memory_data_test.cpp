// The in-memory dataset: storage order, IDs and bookmarks, auto-increment,
// filter, locate, lookup, sort, blobs and variants, and what a data link sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>

#include "platform/classes/scoped_change.h"
#include "platform/data/data_source.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/convert.h"
#include "components/extended/data/ext_db_utils.h"
#include "components/extended/data/ext_memory_data.h"
#include "tests/platform/data/recording_link.h"

using namespace db;
using ext::TExtMemoryData;

namespace {

std::int32_t IdOf(const TBookmark& b) {
  std::int32_t id = 0;
  if (b.size() == 4) std::memcpy(&id, b.data(), 4);
  return id;
}

struct Table : ::testing::Test {
  TExtMemoryData ds;
  void SetUp() override {
    ds.FieldDefs().Add(u"KEY", ftInteger);
    ds.FieldDefs().Add(u"NAME", ftString, 20);
    ds.FieldDefs().Add(u"AI", ftAutoInc);
    ds.FieldDefs().Add(u"MEMO", ftMemo);
    ds.FieldDefs().Add(u"V", ftVariant);
    ds.Open();
  }
  void Add(int key, const char16_t* name) {
    ds.Append();
    ds.FieldByName(u"KEY")->SetAsInteger(key);
    ds.FieldByName(u"NAME")->SetAsString(name);
    ds.Post();
  }
  int Key() { return ds.FieldByName(u"KEY")->AsInteger(); }
  std::string Keys() {
    std::string s;
    ds.First();
    while (!ds.Eof()) {
      s += (s.empty() ? "" : ",") + std::to_string(Key());
      ds.Next();
    }
    return s;
  }
};

TEST_F(Table, IdsAndAutoIncrement) {
  Add(1, u"a");
  EXPECT_EQ(IdOf(ds.GetBookmark()), -2147483647);
  EXPECT_EQ(ds.FieldByName(u"AI")->AsInteger(), 1);
  Add(2, u"b");
  EXPECT_EQ(IdOf(ds.GetBookmark()), -2147483646);
  TBookmark second = ds.GetBookmark();
  ds.EmptyTable();
  EXPECT_EQ(ds.RecordCount(), 0);
  Add(3, u"c");
  // Neither IDs nor the auto-increment counter start again while the table
  // is open, so an old bookmark names no new record.
  EXPECT_EQ(IdOf(ds.GetBookmark()), -2147483645);
  EXPECT_EQ(ds.FieldByName(u"AI")->AsInteger(), 3);
  Add(4, u"d");
  EXPECT_FALSE(ds.BookmarkValid(second));
  EXPECT_THROW(ds.GotoBookmark(second), EDatabaseError);
  EXPECT_EQ(Key(), 4);
  ds.Close();
  ds.Open();
  Add(4, u"d");
  EXPECT_EQ(IdOf(ds.GetBookmark()), -2147483647);
  EXPECT_EQ(ds.FieldByName(u"AI")->AsInteger(), 1);
}

TEST_F(Table, InsertGoesBeforeTheCurrentRecordAppendLast) {
  ds.Insert();
  ds.FieldByName(u"KEY")->SetAsInteger(1);
  ds.Post();
  EXPECT_EQ(Keys(), "1");
  Add(2, u"");
  Add(3, u"");
  Add(4, u"");
  ds.SetRecNo(3);
  ds.Insert();
  ds.FieldByName(u"KEY")->SetAsInteger(9);
  ds.Post();
  EXPECT_EQ(ds.RecNo(), 3);
  ds.Append();
  ds.FieldByName(u"KEY")->SetAsInteger(5);
  ds.Post();
  EXPECT_EQ(Keys(), "1,2,9,3,4,5");
}

TEST_F(Table, DeleteMovesToTheNewLastAndBookmarksDieWithTheirRecord) {
  for (int i = 1; i <= 3; ++i) Add(i, u"");
  ds.Last();
  TBookmark gone = ds.GetBookmark();
  ds.First();
  TBookmark first = ds.GetBookmark();
  ds.Last();
  ds.Delete();
  EXPECT_EQ(Key(), 2);
  EXPECT_EQ(ds.RecNo(), 2);
  EXPECT_FALSE(ds.BookmarkValid(gone));
  EXPECT_TRUE(ds.BookmarkValid(first));
  ds.SetRecNo(1);
  EXPECT_THROW(ds.GotoBookmark(gone), EDatabaseError);
  EXPECT_EQ(Key(), 1);
  EXPECT_EQ(ds.CompareBookmarks(first, gone), -1);
  EXPECT_EQ(ds.CompareBookmarks(gone, first), 1);
  EXPECT_EQ(ds.CompareBookmarks(TBookmark(), first), -1);
  ds.Delete();
  ds.Delete();
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_EQ(ds.RecNo(), 0);
  Add(7, u"");
  EXPECT_EQ(IdOf(ds.GetBookmark()), -2147483644);
  EXPECT_FALSE(ds.BookmarkValid(first));
}

TEST(MemoryDataIds, BookmarksHoldWhileOldRecordsGoAndSlotsAreReused) {
  TExtMemoryData ds;
  ds.FieldDefs().Add(u"N", ftInteger);
  ds.Open();
  std::vector<TBookmark> marks;
  for (int i = 0; i < 3000; ++i) {
    ds.AppendRecord({Variant(i)});
    marks.push_back(ds.GetBookmark());
  }
  ds.First();
  for (int i = 0; i < 2000; ++i) ds.Delete();
  for (int i = 0; i < 500; ++i) ds.AppendRecord({Variant(3000 + i)});
  for (int i : {0, 1500, 1999}) EXPECT_FALSE(ds.BookmarkValid(marks[static_cast<std::size_t>(i)]));
  for (int i : {2000, 2500, 2999}) {
    ASSERT_TRUE(ds.BookmarkValid(marks[static_cast<std::size_t>(i)]));
    ds.GotoBookmark(marks[static_cast<std::size_t>(i)]);
    EXPECT_EQ(ds.FieldByName(u"N")->AsInteger(), i);
  }
  ds.Last();
  EXPECT_EQ(IdOf(ds.GetBookmark()), -2147483647 + 3499);
  EXPECT_EQ(ds.RecNo(), 1500);
  ds.SortOnFields(u"N", false, true);
  ds.First();
  EXPECT_EQ(ds.FieldByName(u"N")->AsInteger(), 3499);
  ds.GotoBookmark(marks[2000]);
  EXPECT_EQ(ds.RecNo(), 1500);
}

TEST_F(Table, RecNoIgnoresOutOfRangeValuesAndCountsIgnoreTheFilter) {
  for (int i = 1; i <= 5; ++i) Add(i, u"");
  ds.SetRecNo(2);
  ds.SetRecNo(0);
  ds.SetRecNo(6);
  EXPECT_EQ(ds.RecNo(), 2);
  ds.SetFilter(u"KEY > 3");
  ds.SetFiltered(true);
  EXPECT_EQ(Keys(), "4,5");
  EXPECT_EQ(ds.RecordCount(), 5);
  EXPECT_EQ(ds.FilteredRecordCount(), 2);
  ds.First();
  EXPECT_EQ(ds.RecNo(), 4);
  EXPECT_FALSE(ds.IsSequenced());
  // An edited record that leaves the filter disappears from the view.
  ds.Edit();
  ds.FieldByName(u"KEY")->SetAsInteger(0);
  ds.Post();
  EXPECT_EQ(Key(), 5);
  EXPECT_EQ(Keys(), "5");
  ds.SetFilter(u"");
  EXPECT_EQ(Keys(), "1,2,3,0,5");
}

TEST_F(Table, FilterTextAndHandlerCombine) {
  for (int i = 1; i <= 6; ++i) Add(i, i % 2 ? u"odd" : u"even");
  ds.SetFilter(u"NAME = 'o*'");  // wildcard matching is on for filters
  ds.SetFiltered(true);
  EXPECT_EQ(Keys(), "1,3,5");
  ds.SetOnFilterRecord(
      [](TDataSet* d, bool& accept) { accept = accept && d->FieldByName(u"KEY")->AsInteger() > 1; });
  EXPECT_EQ(Keys(), "3,5");
  // A filter that uses no field is still evaluated.
  ds.SetOnFilterRecord(nullptr);
  ds.SetFilter(u"1 = 2");
  EXPECT_EQ(Keys(), "");
  ds.SetFilter(u"2.5 > 1.5");
  EXPECT_EQ(Keys(), "1,2,3,4,5,6");
  ds.SetFiltered(false);
  ds.SetFilter(u"KEY = 2");
  EXPECT_EQ(Keys(), "1,2,3,4,5,6");
}

// A filter whose answer depends on outside state is asked again when the
// program refreshes or goes to the first record; so is a filter text over a
// calculated field whose inputs lie outside the record.
TEST(MemoryDataFilter, FiltersFollowTheirHandlerAndCalculatedInputs) {
  TExtMemoryData ds;
  ds.FieldDefs().Add(u"N", ftInteger);
  auto* n = new TIntegerField(&ds);
  n->SetFieldName(u"N");
  n->SetDataSet(&ds);
  auto* calc = new TIntegerField(&ds);
  calc->SetFieldName(u"SCALED");
  calc->SetFieldKind(fkCalculated);
  calc->SetDataSet(&ds);
  int factor = 1, limit = 2;
  ds.OnCalcFields = [&factor](TDataSet* d) {
    d->FieldByName(u"SCALED")->SetAsInteger(d->FieldByName(u"N")->AsInteger() * factor);
  };
  ds.Open();
  for (int i = 1; i <= 5; ++i) ds.AppendRecord({Variant(i)});
  auto visible = [&ds] {
    std::string s;
    ds.First();
    while (!ds.Eof()) {
      s += std::to_string(ds.FieldByName(u"N")->AsInteger());
      ds.Next();
    }
    return s + "/" + std::to_string(ds.FilteredRecordCount());
  };
  ds.SetOnFilterRecord(
      [&limit](TDataSet* d, bool& accept) { accept = d->FieldByName(u"N")->AsInteger() > limit; });
  ds.SetFiltered(true);
  EXPECT_EQ(visible(), "345/3");
  ds.First();
  limit = 3;
  ds.Refresh();
  EXPECT_EQ(ds.FilteredRecordCount(), 2);
  EXPECT_EQ(ds.FieldByName(u"N")->AsInteger(), 4);  // the current record 3 left the set
  limit = 0;
  EXPECT_EQ(visible(), "12345/5");

  ds.SetOnFilterRecord(nullptr);
  ds.SetFilter(u"SCALED > 6");
  factor = 2;
  EXPECT_EQ(visible(), "45/2");
  factor = 3;
  ds.Refresh();
  EXPECT_EQ(ds.FilteredRecordCount(), 3);
  factor = 4;
  EXPECT_EQ(visible(), "2345/4");
}

// Between two visits to the first record a handler's answer may change:
// going to the last record, stepping back and locating ask it again, and a
// locate reports found only on the record it moved to.
TEST(MemoryDataFilter, LastPriorAndLocateAskAChangedHandlerAgain) {
  TExtMemoryData ds;
  ds.FieldDefs().Add(u"N", ftInteger);
  ds.Open();
  for (int i = 1; i <= 5; ++i) ds.AppendRecord({Variant(i)});
  int limit = 2;
  ds.SetOnFilterRecord(
      [&limit](TDataSet* d, bool& accept) { accept = d->FieldByName(u"N")->AsInteger() > limit; });
  ds.SetFiltered(true);
  auto n = [&ds] { return ds.FieldByName(u"N")->AsInteger(); };
  auto backwards = [&] {
    std::string s;
    ds.Last();
    while (!ds.Bof()) {
      s += std::to_string(n());
      ds.Prior();
    }
    return s;
  };
  ASSERT_EQ(backwards(), "543");

  limit = 0;
  EXPECT_EQ(backwards(), "54321");

  limit = 2;
  ds.First();
  limit = 0;
  EXPECT_TRUE(ds.Locate(u"N", Variant(1), 0));
  EXPECT_EQ(n(), 1);

  limit = 2;
  ds.First();
  ASSERT_EQ(n(), 3);
  limit = 4;
  EXPECT_FALSE(ds.Locate(u"N", Variant(4), 0));
  EXPECT_EQ(n(), 3);
  EXPECT_FALSE(ds.Locate(u"N", Variant(3), 0));  // shown, but no longer in the set
  EXPECT_EQ(n(), 3);
  EXPECT_TRUE(ds.Locate(u"N", Variant(5), 0));
  EXPECT_EQ(n(), 5);
  // Stepping back from the last record passes 4 and 3, which left the set.
  ds.Prior();
  EXPECT_TRUE(ds.Bof());
  EXPECT_EQ(n(), 5);
}

// An insert goes before the record it began at, also when the filter has
// since dropped that record and a reader (a link's window growing) left the
// cursor on another one.
TEST(MemoryDataFilter, AnInsertGoesBeforeItsOriginAfterTheFilterDropsIt) {
  TExtMemoryData ds;
  ds.FieldDefs().Add(u"N", ftInteger);
  ds.Open();
  for (int i = 1; i <= 50; ++i) ds.AppendRecord({Variant(i)});
  int hidden = 0;
  ds.SetOnFilterRecord(
      [&hidden](TDataSet* d, bool& accept) { accept = d->FieldByName(u"N")->AsInteger() != hidden; });
  ds.SetFiltered(true);
  TDataSource src(nullptr);
  src.SetDataSet(&ds);
  dbtest::RecordingLink link;
  link.SetBufferCount(4);
  link.SetDataSource(&src);
  ds.First();
  ds.MoveBy(2);
  ds.Insert();
  ds.FieldByName(u"N")->SetAsInteger(100);
  hidden = 3;
  link.SetBufferCount(32);
  ds.Post();
  EXPECT_EQ(ds.FieldByName(u"N")->AsInteger(), 100);
  EXPECT_EQ(ds.RecNo(), 3);
  std::string order;
  ds.First();
  for (int i = 0; i < 4 && !ds.Eof(); ++i, ds.Next())
    order += std::to_string(ds.FieldByName(u"N")->AsInteger()) + " ";
  EXPECT_EQ(order, "1 2 100 4 ");
  ds.SetFiltered(false);
  order.clear();
  for (int i = 0; i < 5 && !ds.Eof(); ++i, ds.Next())
    order += std::to_string(ds.FieldByName(u"N")->AsInteger()) + " ";
  EXPECT_EQ(order, "1 2 100 3 4 ");
  EXPECT_EQ(ds.RecordCount(), 51);
  link.SetDataSource(nullptr);
}

TEST_F(Table, FilterOnAMemoTestsTheRecordUnderTest) {
  for (int i = 1; i <= 3; ++i) {
    ds.Append();
    ds.FieldByName(u"KEY")->SetAsInteger(i);
    ds.FieldByName(u"MEMO")->SetAsString(i == 2 ? u"two" : u"other");
    ds.Post();
  }
  ds.First();
  ds.SetOnFilterRecord(
      [](TDataSet* d, bool& accept) { accept = d->FieldByName(u"MEMO")->AsString() == u"two"; });
  ds.SetFiltered(true);
  EXPECT_EQ(Keys(), "2");
}

TEST_F(Table, SortKeepsCreationOrderOfEqualKeys) {
  Add(2, u"b");
  Add(1, u"x");
  Add(2, u"a");
  Add(1, u"y");
  ds.SortOnFields(u"KEY", false, false);
  std::string names;
  ds.First();
  while (!ds.Eof()) {
    names += rtl::StringToUtf8(ds.FieldByName(u"NAME")->AsString());
    ds.Next();
  }
  EXPECT_EQ(names, "xyba");
  ds.SortOnFields(u"KEY", false, true);
  names.clear();
  ds.First();
  while (!ds.Eof()) {
    names += rtl::StringToUtf8(ds.FieldByName(u"NAME")->AsString());
    ds.Next();
  }
  EXPECT_EQ(names, "abyx");
  ds.SortOnFields(u"NAME", true, false);
  EXPECT_EQ(Keys(), "2,2,1,1");
  EXPECT_THROW(ds.SortOnFields(u"MEMO"), EDatabaseError);
  EXPECT_THROW(ds.SortOnFields(u"NOPE"), EDatabaseError);
  ds.SortOnFields(u"");  // no key fields either: nothing happens
  EXPECT_EQ(Keys(), "2,2,1,1");
}

TEST_F(Table, IntegerSortPutsEmptyKeysFirstAndReversesWhenDescending) {
  Add(5, u"a");
  ds.Append();
  ds.FieldByName(u"NAME")->SetAsString(u"n");
  ds.Post();
  Add(-7, u"b");
  Add(5, u"c");
  ds.Append();
  ds.FieldByName(u"NAME")->SetAsString(u"m");
  ds.Post();
  Add(INT32_MIN, u"d");
  auto names = [&] {
    std::string s;
    for (ds.First(); !ds.Eof(); ds.Next()) s += rtl::StringToUtf8(ds.FieldByName(u"NAME")->AsString());
    return s;
  };
  ds.SortOnFields(u"KEY", false, false);
  EXPECT_EQ(names(), "nmdbac");
  ds.SortOnFields(u"KEY", false, true);
  EXPECT_EQ(names(), "cabdmn");
}

// Large integers whose values span less or more than 32 bits: both sort
// the same way (no value first, ties by creation, descending reversed).
TEST(MemoryDataSort, LargeIntegersInANarrowAndAWideSpan) {
  for (std::int64_t base : {std::int64_t(1) << 20, INT64_MIN}) {
    TExtMemoryData ds;
    ds.FieldDefs().Add(u"K", ftLargeint);
    ds.FieldDefs().Add(u"T", ftString, 4);
    ds.Open();
    const std::int64_t keys[] = {base + 3, 0, base + 3, 7, 0, base};
    const char16_t* tags[] = {u"a", u"b", u"c", u"d", u"e", u"f"};
    for (int i = 0; i < 6; ++i) {
      ds.Append();
      if (i != 4) ds.FieldByName(u"K")->SetAsLargeInt(keys[i]);
      ds.FieldByName(u"T")->SetAsString(tags[i]);
      ds.Post();
    }
    auto tags_in_order = [&] {
      std::string s;
      for (ds.First(); !ds.Eof(); ds.Next()) s += rtl::StringToUtf8(ds.FieldByName(u"T")->AsString());
      return s;
    };
    ds.SortOnFields(u"K", false, false);
    EXPECT_EQ(tags_in_order(), base == INT64_MIN ? "efacbd" : "ebdfac") << base;
    ds.SortOnFields(u"K", false, true);
    EXPECT_EQ(tags_in_order(), base == INT64_MIN ? "dbcafe" : "cafdbe") << base;
  }
}

TEST_F(Table, SimpleIntegerFiltersAgreeWithTheFullExpression) {
  for (int k : {-4, 0, 3, 3, 7, 2147483647}) Add(k, u"x");
  ds.Append();
  ds.FieldByName(u"NAME")->SetAsString(u"empty key");
  ds.Post();
  ds.SetFiltered(true);
  const char16_t* forms[] = {u"KEY > 3",  u"KEY < 3",          u"KEY = 3",
                             u"KEY > -1", u"KEY = 2147483647", u"key < 0"};
  for (const char16_t* form : forms) {
    ds.SetFilter(form);
    int quick = ds.FilteredRecordCount();
    std::string seen = Keys();
    // Parentheses take the general evaluation of the same expression.
    ds.SetFilter(u"(" + String(form) + u")");
    EXPECT_EQ(quick, ds.FilteredRecordCount()) << rtl::StringToUtf8(form);
    EXPECT_EQ(seen, Keys()) << rtl::StringToUtf8(form);
  }
  ds.SetFilter(u"KEY < 3");
  EXPECT_EQ(ds.FilteredRecordCount(), 3);  // -4, 0 and the empty key
}

TEST_F(Table, TextSortFollowsTheInterfaceOrder) {
  const char16_t* names[] = {u"b", u"A", u"abcdefgh2", u"a", u"B", u"abcdefgh1", u"", u"ABCDEFGH1"};
  for (int i = 0; i < 8; ++i) Add(i, names[i]);
  auto order = [&] {
    std::string s;
    ds.First();
    while (!ds.Eof()) {
      s += "|" + rtl::StringToUtf8(ds.FieldByName(u"NAME")->AsString());
      ds.Next();
    }
    return s;
  };
  // Empty text is no value and sorts first; case decides only between equals.
  ds.SortOnFields(u"NAME", false, false);
  EXPECT_EQ(order(), "||a|A|abcdefgh1|ABCDEFGH1|abcdefgh2|b|B");
  ds.SortOnFields(u"NAME", true, false);
  EXPECT_EQ(order(), "||A|a|abcdefgh1|ABCDEFGH1|abcdefgh2|b|B");
  ds.SortOnFields(u"NAME", true, true);
  EXPECT_EQ(order(), "|B|b|abcdefgh2|ABCDEFGH1|abcdefgh1|a|A|");
}

// Thousands of records whose keys tie often and share long stems (past
// the characters any packed key holds), with case twins, Chinese texts,
// empty texts, no values and signed zeros: every sort puts them exactly
// where the field-by-field rules do (a value after no value, case only
// between folded equals, ties by creation, descending reversing all).
TEST(MemoryDataSort, ManyTiedRecordsFollowTheFieldByFieldRules) {
  TExtMemoryData ds;
  ds.FieldDefs().Add(u"I", ftInteger);
  ds.FieldDefs().Add(u"T", ftString, 30);
  ds.FieldDefs().Add(u"F", ftFloat);
  ds.FieldDefs().Add(u"W", ftWideString, 30);
  ds.Open();
  struct Rec {
    bool hasI, hasF;
    int i;
    double f;
    String t;
  };
  std::vector<Rec> recs;
  std::mt19937 rng(5);
  const String stems[] = {u"", u"Stem-stem-stem-stem-", u"stem-STEM-stem-stem-", u"\u4E2D\u6587", u"b"};
  const double floats[] = {-0.0, 0.0, -1.5, 2.25, 1e300, -1e-300};
  for (int k = 0; k < 3000; ++k) {
    Rec r{rng() % 7 != 0, rng() % 9 != 0, static_cast<int>(rng() % 50) - 25, floats[rng() % 6],
          stems[rng() % 5] + (rng() % 4 ? rtl::IntToStr(static_cast<int>(rng() % 40)) : String())};
    ds.Append();
    if (r.hasI) ds.FieldByName(u"I")->SetAsInteger(r.i);
    if (r.hasF) ds.FieldByName(u"F")->SetAsFloat(r.f);
    ds.FieldByName(u"T")->SetAsString(r.t);
    ds.FieldByName(u"W")->SetAsString(r.t);
    ds.Post();
    recs.push_back(r);
  }
  // Records come back identified by their integer, float and text together.
  auto seen = [&] {
    std::vector<std::string> v;
    for (ds.First(); !ds.Eof(); ds.Next())
      v.push_back(rtl::StringToUtf8(ds.FieldByName(u"I")->AsString() + u"/" +
                                    ds.FieldByName(u"F")->AsString() + u"/" +
                                    ds.FieldByName(u"T")->AsString()));
    return v;
  };
  auto fold = [](String s) {
    for (char16_t& c : s) c = rtl::LowCaseChar(c);
    return s;
  };
  auto cmpText = [&](const Rec& a, const Rec& b, bool ci) {
    if (a.t.empty() || b.t.empty()) return a.t.empty() ? (b.t.empty() ? 0 : -1) : 1;
    int c = fold(a.t).compare(fold(b.t));
    if (c == 0 && !ci) c = rtl::AnsiCompareStr(a.t, b.t);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  };
  auto cmpInt = [](const Rec& a, const Rec& b) {
    if (!a.hasI || !b.hasI) return a.hasI ? 1 : (b.hasI ? -1 : 0);
    return a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
  };
  auto cmpFloat = [](const Rec& a, const Rec& b) {
    if (!a.hasF || !b.hasF) return a.hasF ? 1 : (b.hasF ? -1 : 0);
    return a.f < b.f ? -1 : (a.f > b.f ? 1 : 0);
  };
  const std::pair<const char16_t*, bool> sorts[] = {{u"T", true},    {u"T", false},  {u"W", false},
                                                    {u"F", false},   {u"I", false},  {u"T;I", true},
                                                    {u"F;T", false}, {u"I;F", false}};
  for (const auto& [fields, ci] : sorts)
    for (bool down : {false, true}) {
      const String f(fields);
      std::vector<std::size_t> idx(recs.size());
      for (std::size_t k = 0; k < idx.size(); ++k) idx[k] = k;
      std::stable_sort(idx.begin(), idx.end(), [&](std::size_t x, std::size_t y) {
        const Rec &a = recs[x], &b = recs[y];
        int c = 0;
        for (char16_t name : f) {
          if (name == u';') continue;
          c = name == u'I' ? cmpInt(a, b) : name == u'F' ? cmpFloat(a, b) : cmpText(a, b, ci);
          if (c != 0) break;
        }
        return down ? c > 0 : c < 0;
      });
      if (down) {
        // Descending reverses the creation order of ties too.
        std::vector<std::size_t> out;
        for (std::size_t a = 0; a < idx.size();) {
          std::size_t b = a;
          auto same = [&](std::size_t x, std::size_t y) {
            for (char16_t name : f) {
              if (name == u';') continue;
              int c = name == u'I'   ? cmpInt(recs[x], recs[y])
                      : name == u'F' ? cmpFloat(recs[x], recs[y])
                                     : cmpText(recs[x], recs[y], ci);
              if (c) return false;
            }
            return true;
          };
          while (b < idx.size() && same(idx[a], idx[b])) ++b;
          for (std::size_t k = b; k > a; --k) out.push_back(idx[k - 1]);
          a = b;
        }
        idx = out;
      }
      std::vector<std::string> want;
      for (std::size_t k : idx) {
        const Rec& r = recs[k];
        want.push_back(rtl::StringToUtf8((r.hasI ? rtl::IntToStr(r.i) : String()) + u"/" +
                                         (r.hasF ? rtl::FloatToStr(r.f) : String()) + u"/" + r.t));
      }
      ds.SortOnFields(f, ci, down);
      EXPECT_EQ(seen(), want) << rtl::StringToUtf8(f) << " ci " << ci << " down " << down;
    }
}

TEST_F(Table, SortStaysOnTheCurrentRecord) {
  for (int i : {5, 3, 9, 1}) Add(i, u"");
  ds.SetRecNo(3);
  ds.SortOnFields(u"KEY");
  EXPECT_EQ(Key(), 9);
  EXPECT_EQ(ds.RecNo(), 4);
}

TEST_F(Table, LocateAndLookup) {
  EXPECT_FALSE(ds.Locate(u"NAME", Variant(u"x"), 0));
  EXPECT_TRUE(ds.Lookup(u"KEY", Variant(1), u"NAME").IsNull());
  Add(1, u"ABC");
  Add(2, u"abd");
  Add(3, u"xyz");
  ds.First();
  EXPECT_TRUE(ds.Locate(u"NAME", Variant(u"ab"), loCaseInsensitive | loPartialKey));
  EXPECT_EQ(Key(), 1);
  EXPECT_TRUE(ds.Locate(u"NAME", Variant(u"abd"), 0));
  EXPECT_EQ(Key(), 2);
  EXPECT_FALSE(ds.Locate(u"NAME", Variant(u"ABD"), 0));
  EXPECT_EQ(Key(), 2);
  EXPECT_TRUE(ds.Locate(u"KEY;NAME", rtl::VarArrayOf({Variant(3), Variant(u"xyz")}), 0));
  EXPECT_EQ(Key(), 3);
  ds.First();
  // Lookup never moves the cursor; names compare exactly.
  EXPECT_EQ(ds.Lookup(u"KEY", Variant(3), u"NAME").AsString(), u"xyz");
  EXPECT_TRUE(ds.Lookup(u"NAME", Variant(u"XYZ"), u"KEY").IsNull());
  Variant both = ds.Lookup(u"NAME", Variant(u"abd"), u"KEY;NAME");
  EXPECT_EQ(both[0].AsInteger(), 2);
  EXPECT_EQ(both[1].AsString(), u"abd");
  EXPECT_EQ(Key(), 1);
  // FindValues finds as Locate does and answers the found record's values,
  // the current one's first, without moving the cursor.
  Variant found;
  EXPECT_TRUE(ds.FindValues(u"NAME", Variant(u"XY"), loCaseInsensitive | loPartialKey, u"KEY;NAME", found));
  EXPECT_EQ(found[0].AsInteger(), 3);
  EXPECT_EQ(found[1].AsString(), u"xyz");
  EXPECT_TRUE(ds.FindValues(u"KEY", Variant(1), 0, u"NAME", found));
  EXPECT_EQ(found.AsString(), u"ABC");
  EXPECT_FALSE(ds.FindValues(u"NAME", Variant(u"XYZ"), 0, u"KEY", found));
  EXPECT_EQ(Key(), 1);
  EXPECT_EQ(ds.State(), dsBrowse);
}

TEST_F(Table, EmptyTextIsNullAndEmptyTableOnAClosedSetDoesNothing) {
  Add(1, u"");
  EXPECT_TRUE(ds.FieldByName(u"NAME")->IsNull());
  ds.Close();
  ds.EmptyTable();
  EXPECT_FALSE(ds.Active());
}

TEST_F(Table, VariantsAreCopiedAsValues) {
  Add(1, u"");
  ds.Edit();
  ds.FieldByName(u"V")->SetValue(Variant(String(200, u'x')));
  ds.Post();
  Add(2, u"");
  ds.Edit();
  ds.FieldByName(u"V")->SetValue(Variant(u"temp"));
  ds.Cancel();
  EXPECT_TRUE(ds.FieldByName(u"V")->IsNull());
  ds.SortOnFields(u"KEY", false, true);
  ds.Last();
  EXPECT_EQ(ds.FieldByName(u"V")->AsString(), String(200, u'x'));
  ds.Edit();
  ds.FieldByName(u"V")->Clear();
  ds.Post();
  EXPECT_TRUE(ds.FieldByName(u"V")->IsNull());
}

TEST_F(Table, BlobStreams) {
  auto* memo = static_cast<TBlobField*>(ds.FieldByName(u"MEMO"));
  // No record: reading gives nothing.
  EXPECT_EQ(ds.CreateBlobStream(memo, bmRead)->Read(nullptr, 10), 0);
  Add(1, u"");
  EXPECT_THROW(ds.CreateBlobStream(memo, bmWrite), EDatabaseError);
  ds.Edit();
  {
    auto s = ds.CreateBlobStream(memo, bmReadWrite);
    s->WriteBuffer("hello", 5);
    EXPECT_THROW(s->Seek(-1, rtl::TSeekOrigin::soBeginning), rtl::EStreamError);
    EXPECT_THROW(s->Seek(-6, rtl::TSeekOrigin::soEnd), rtl::EStreamError);
    EXPECT_EQ(s->Position(), 5);
    s->Seek(10, rtl::TSeekOrigin::soBeginning);
    char buf[4];
    EXPECT_EQ(s->Read(buf, 4), 0);
    s->Seek(-2, rtl::TSeekOrigin::soEnd);
    EXPECT_EQ(s->Read(buf, 4), 2);
    EXPECT_EQ(std::string(buf, 2), "lo");
  }
  ds.Post();
  EXPECT_EQ(memo->AsString(), u"hello");
  ds.Edit();
  memo->SetAsString(u"changed");
  ds.Cancel();
  EXPECT_EQ(memo->AsString(), u"hello");
  ds.Edit();
  memo->Clear();
  ds.Post();
  EXPECT_TRUE(memo->IsNull());
}

// Once an edit ends, a memo written in it is no longer "being written": a
// later write needs edit state and a writable field again, through the
// stream and through the field alike, whichever way the edit ended.
TEST_F(Table, AMemoWrittenOnceIsNotWritableOutsideTheNextEdit) {
  auto* memo = static_cast<TBlobField*>(ds.FieldByName(u"MEMO"));
  Add(1, u"a");
  Add(2, u"b");
  enum End { kPost, kCancel, kScroll };
  for (End end : {kPost, kCancel, kScroll}) {
    SCOPED_TRACE(end);
    ds.First();
    ds.Edit();
    memo->SetAsString(u"kept");
    ds.Post();
    ds.Edit();
    memo->SetAsString(u"edited");
    if (end == kPost) ds.Post();
    if (end == kCancel) ds.Cancel();
    if (end == kScroll) {
      ds.Next();
      ds.First();
    }
    const std::u16string stored = end == kCancel ? u"kept" : u"edited";
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_FALSE(memo->Modified());
    EXPECT_THROW(memo->SetAsString(u"lost"), EDatabaseError);
    EXPECT_THROW(ds.CreateBlobStream(memo, bmWrite), EDatabaseError);
    EXPECT_EQ(memo->AsString(), stored);
    memo->SetReadOnly(true);
    ds.Edit();
    EXPECT_THROW(memo->SetAsString(u"overwritten"), EDatabaseError);
    EXPECT_THROW(ds.CreateBlobStream(memo, bmReadWrite), EDatabaseError);
    ds.Post();
    memo->SetReadOnly(false);
    EXPECT_EQ(memo->AsString(), stored);
    ds.Next();
    EXPECT_EQ(memo->AsString(), u"");
  }
  // Within one edit a second write still goes to the text being written.
  ds.First();
  ds.Edit();
  memo->SetAsString(u"one");
  memo->SetAsString(u"two");
  ds.Post();
  EXPECT_EQ(memo->AsString(), u"two");
}

TEST_F(Table, BlobStreamsThatOutliveTheirBuffers) {
  auto* memo = static_cast<TBlobField*>(ds.FieldByName(u"MEMO"));
  Add(2, u"b");
  Add(1, u"a");
  char buf[8];
  // A sort posts the pending edit and builds the buffers anew: the stream's
  // buffer is gone, so it reads and writes nothing more.
  ds.SetRecNo(1);
  ds.Edit();
  {
    auto s = ds.CreateBlobStream(memo, bmReadWrite);
    s->WriteBuffer("abc", 3);
    ds.SortOnFields(u"KEY");
    s->Seek(0, rtl::TSeekOrigin::soBeginning);
    EXPECT_EQ(s->Read(buf, 3), 0);
    EXPECT_EQ(s->Write("xyz", 3), 0);
    EXPECT_EQ(s->Size(), 0);
  }
  EXPECT_EQ(Keys(), "1,2");
  ds.Last();
  EXPECT_EQ(memo->AsString(), u"abc");
  // Closing frees the buffers and the default fields the stream names.
  for (TBlobStreamMode mode : {bmRead, bmReadWrite}) {
    if (mode != bmRead) ds.Edit();
    auto s = ds.CreateBlobStream(memo, mode);
    if (mode != bmRead) s->WriteBuffer("q", 1);
    ds.Close();
    EXPECT_EQ(s->Read(buf, 3), 0);
    EXPECT_EQ(s->Write("xyz", 3), 0);
    s.reset();
    ds.Open();
    Add(1, u"a");
    memo = static_cast<TBlobField*>(ds.FieldByName(u"MEMO"));
  }
}

TEST_F(Table, AFilterHandlerCannotChangeTheTableItTests) {
  for (int k = 1; k <= 6; ++k) Add(k, u"x");
  int errors = 0;
  TExtMemoryData::ApplicationErrorHandler = [&](std::exception_ptr) { ++errors; };
  ui::TScopeExit restore([] { TExtMemoryData::ApplicationErrorHandler = nullptr; });
  for (int what = 0; what < 3; ++what) {
    ds.SetOnFilterRecord([&](TDataSet*, bool& accept) {
      accept = Key() % 2 == 0;
      if (Key() != 3) return;
      if (what == 0) ds.EmptyTable();
      if (what == 1) ds.Delete();
      if (what == 2) ds.SortOnFields(u"NAME");
    });
    errors = 0;
    ds.SetFiltered(true);
    EXPECT_EQ(Keys(), "2,4,6") << what;
    EXPECT_GT(errors, 0) << what;
    EXPECT_EQ(ds.RecordCount(), 6) << what;
    ds.SetFiltered(false);
  }
}

TEST(MemoryDataLayout, RecordsLargerThan64KiBKeepTheirFieldsApart) {
  TExtMemoryData ds;
  ds.FieldDefs().Add(u"A", ftString, 40000);
  ds.FieldDefs().Add(u"B", ftString, 40000);
  ds.FieldDefs().Add(u"C", ftInteger);
  ds.Open();
  ds.Append();
  ds.FieldByName(u"A")->SetAsString(String(40000, u'a'));
  ds.FieldByName(u"B")->SetAsString(String(40000, u'b'));
  ds.FieldByName(u"C")->SetAsInteger(7);
  ds.Post();
  EXPECT_EQ(ds.FieldByName(u"A")->AsString(), String(40000, u'a'));
  EXPECT_EQ(ds.FieldByName(u"B")->AsString(), String(40000, u'b'));
  EXPECT_EQ(ds.FieldByName(u"C")->AsInteger(), 7);
}

TEST(MemoryDataLayout, SortOnALargeCalculatedField) {
  TExtMemoryData ds;
  ds.FieldDefs().Add(u"N", ftInteger);
  auto* calc = new TStringField(&ds);
  calc->SetSize(10000);
  calc->SetFieldName(u"CALC");
  calc->SetFieldKind(fkCalculated);
  auto* n = new TIntegerField(&ds);
  n->SetFieldName(u"N");
  n->SetDataSet(&ds);
  calc->SetDataSet(&ds);
  ds.OnCalcFields = [](TDataSet* d) {
    int v = d->FieldByName(u"N")->AsInteger();
    d->FieldByName(u"CALC")->SetAsString(String(9000, u'x') +
                                         String(1, static_cast<char16_t>(u'a' + (5 - v))));
  };
  ds.Open();
  for (int i = 1; i <= 4; ++i) ds.AppendRecord({Variant(i)});
  ds.SortOnFields(u"CALC", false, false);
  std::string order;
  ds.First();
  while (!ds.Eof()) {
    order += std::to_string(ds.FieldByName(u"N")->AsInteger());
    ds.Next();
  }
  EXPECT_EQ(order, "4321");
}

// ---------------------------------------------------------------- links

using dbtest::RecordingLink;

TEST_F(Table, ALinkSeesEditsSortsAndJumpsInOrder) {
  for (int i = 1; i <= 5; ++i) Add(i, u"");
  ds.First();
  TDataSource src(nullptr);
  src.SetDataSet(&ds);
  RecordingLink link;
  link.SetBufferCount(3);
  link.SetDataSource(&src);
  EXPECT_EQ(link.Take(), "active");

  ds.Append();
  EXPECT_EQ(link.Take(), "check editing changed");
  ds.FieldByName(u"KEY")->SetAsInteger(0);
  EXPECT_EQ(link.Take(), "field:KEY");
  ds.Post();
  EXPECT_EQ(link.Take(), "update check browsing changed");
  EXPECT_EQ(link.ActiveRecord(), 2);

  ds.SortOnFields(u"KEY");
  EXPECT_EQ(link.Take(), "changed");
  EXPECT_EQ(Key(), 0);
  EXPECT_EQ(link.ActiveRecord(), 0);

  ds.SetRecNo(5);
  EXPECT_EQ(link.Take(), "check changed");
  EXPECT_EQ(Key(), 4);

  EXPECT_TRUE(ds.Locate(u"KEY", Variant(2), 0));
  EXPECT_EQ(link.Take(), "check changed changed");

  ds.Delete();
  EXPECT_EQ(link.Take(), "check changed");
  EXPECT_EQ(Key(), 3);

  ds.EmptyTable();
  EXPECT_EQ(link.Take(), "check changed");
  EXPECT_EQ(link.RecordCount(), 0);
  link.SetDataSource(nullptr);
}

// The keys a link's window holds, the active one in brackets, read row by
// row as a grid reads them.
std::string WindowKeys(TExtMemoryData& ds, TDataLink& link) {
  std::string s;
  const int active = link.ActiveRecord();
  for (int r = 0; r < link.RecordCount(); ++r) {
    link.SetActiveRecord(r);
    const std::string k = std::to_string(ds.FieldByName(u"KEY")->AsInteger());
    s += (s.empty() ? "" : ",") + (r == active ? "[" + k + "]" : k);
  }
  link.SetActiveRecord(active);
  return s;
}

// Forty records, every third one "miss", under a link of five rows.
struct WindowJumps : Table {
  TDataSource src{nullptr};
  RecordingLink link;
  void SetUp() override {
    Table::SetUp();
    for (int i = 1; i <= 40; ++i) Add(i, i % 3 ? u"hit" : u"miss");
    src.SetDataSet(&ds);
    link.SetBufferCount(5);
    link.SetDataSource(&src);
  }
  void TearDown() override { link.SetDataSource(nullptr); }
};

// A jump inside the window, or a window's length past one of its ends,
// moves the window and keeps the records it holds; a jump farther refills
// it around the new record. With a filter, a jump onto a hidden record
// lands on the next shown one, past the last shown one on that one.
TEST_F(WindowJumps, NearTheWindowMoveIt) {
  struct Jump {
    int recNo;
    const char* window;
  };
  auto run = [&](const char* filter, std::vector<Jump> jumps) {
    ds.SetFilter(rtl::Utf8ToString(filter));
    ds.SetFiltered(*filter != 0);
    ds.First();
    link.Take();
    for (const Jump& j : jumps) {
      SCOPED_TRACE(std::string(filter) + " to " + std::to_string(j.recNo));
      ds.SetRecNo(j.recNo);
      EXPECT_EQ(link.Take(), "check changed");
      EXPECT_EQ(WindowKeys(ds, link), j.window);
      EXPECT_EQ(ds.RecNo(), Key());
      EXPECT_FALSE(ds.Eof() || ds.Bof());
    }
  };
  run("", {{3, "1,2,[3],4,5"},
           {7, "3,4,5,6,[7]"},
           {12, "8,9,10,11,[12]"},
           {5, "[5],6,7,8,9"},
           {1, "[1],2,3,4,5"},
           {30, "[30],31,32,33,34"},  // farther: refilled, the active row kept
           {40, "36,37,38,39,[40]"},
           {36, "[36],37,38,39,40"},
           {33, "[33],34,35,36,37"}});
  run("NAME = 'hit'", {{3, "1,2,[4],5,7"},  // hidden: the next shown one
                       {9, "4,5,7,8,[10]"},
                       {1, "[1],2,4,5,7"},
                       {39, "34,35,37,38,[40]"},  // refilled, the active row kept
                       {39, "34,35,37,38,[40]"},
                       {33, "32,[34],35,37,38"}});
  run("KEY < 38", {{35, "33,34,[35],36,37"}, {39, "33,34,35,36,[37]"}, {40, "33,34,35,36,[37]"}});
  ds.SetFilter(u"NAME = 'hit'");
  EXPECT_EQ(ds.FilteredRecordCount(), 27);
  // Reading the records onward from a jump sees the rest of the view.
  ds.SetRecNo(36);
  std::string rest;
  for (; !ds.Eof(); ds.Next()) rest += std::to_string(Key()) + " ";
  EXPECT_EQ(rest, "37 38 40 ");
}

// A link of one row: a jump back onto a hidden record still lands on the
// next shown one, not on the one before it.
TEST_F(WindowJumps, OneRowBackOntoAHiddenRecord) {
  link.SetBufferCount(1);
  ds.SetFilter(u"NAME = 'hit'");
  ds.SetFiltered(true);
  const std::pair<int, int> jumps[] = {{10, 10}, {9, 10}, {8, 8}, {6, 7}, {3, 4}, {40, 40}, {39, 40}};
  for (const auto& [recNo, key] : jumps) {
    SCOPED_TRACE(recNo);
    ds.SetRecNo(recNo);
    EXPECT_EQ(Key(), key);
    EXPECT_EQ(ds.RecNo(), key);
    EXPECT_EQ(WindowKeys(ds, link), "[" + std::to_string(key) + "]");
  }
}

// A record moved by its index leaves the window read before out of order:
// a jump after it refills the window instead of keeping the records, and
// fetches on from the window's ends, not from where the storage cursor was.
TEST_F(WindowJumps, AfterARecordMovedShowTheNewOrder) {
  struct Case {
    const char* filter;
    int start;
    int from, to;  // indexes in storage order
    int recNo;
    int key;
    const char* window;
  };
  const Case cases[] = {
      {"", 3, 1, 20, 4, 5, "3,4,[5],6,7"},          // one leaves the window
      {"", 2, 29, 2, 3, 30, "2,[30],3,4,5"},        // a stranger comes in
      {"", 11, 2, 35, 17, 18, "14,15,16,17,[18]"},  // the window stays whole, the cursor does not
      {"NAME = 'hit'", 2, 3, 0, 3, 2, "1,[2],5,7,8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.filter) + " from " + std::to_string(c.from) + " to " + std::to_string(c.to));
    ds.SetFiltered(false);
    ds.SortOnFields(u"KEY");
    ds.SetFilter(rtl::Utf8ToString(c.filter));
    ds.SetFiltered(*c.filter != 0);
    ds.First();
    ds.SetRecNo(c.start);
    ds.RecordAtIndex(c.from).SetIndex(c.to);
    ds.SetRecNo(c.recNo);
    EXPECT_EQ(Key(), c.key);
    EXPECT_EQ(ds.RecNo(), c.recNo);
    EXPECT_EQ(WindowKeys(ds, link), c.window);
  }
}

}  // namespace

// ---------------------------------------------------------------- the sorted key

// Locate and lookup on the field the table is sorted by search a range of
// it; they must find the record a scan of the same order finds, for every
// option, with duplicates, no values, case variants, a filter, several key
// fields, and after an edit takes the order apart.
TEST(MemoryDataSortedKey, LocateAndLookupFindWhatAScanFinds) {
  std::mt19937 rng(5);
  const std::vector<std::u16string> pool = {u"",    u"ab", u"Ab", u"AB", u"abc",
                                            u"aBd", u"b",  u"B",  u"bc", u"x"};
  TExtMemoryData ds;
  ds.FieldDefs().Add(u"ID", ftInteger);
  ds.FieldDefs().Add(u"KEY", ftInteger);
  ds.FieldDefs().Add(u"NAME", ftString, 8);
  ds.FieldDefs().Add(u"WIDE", ftWideString, 8);
  ds.FieldDefs().Add(u"VAL", ftFloat);
  ds.Open();
  auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  for (int i = 0; i < 300; ++i) {
    ds.Append();
    ds.FieldByName(u"ID")->SetAsInteger(i);
    if (pick(10)) {
      int k = pick(20);
      ds.FieldByName(u"KEY")->SetAsInteger(k);
      ds.FieldByName(u"VAL")->SetAsFloat(k * 0.5);
    }
    if (pick(10)) ds.FieldByName(u"NAME")->SetAsString(pool[static_cast<std::size_t>(pick(10))]);
    if (pick(10)) ds.FieldByName(u"WIDE")->SetAsString(pool[static_cast<std::size_t>(pick(10))]);
    ds.Post();
  }
  std::vector<Variant> numbers = {Variant(-1),  Variant(0),   Variant(7),    Variant(19), Variant(25),
                                  Variant(3.0), Variant(2.5), Variant(u"7"), Variant()};
  std::vector<Variant> texts = {Variant(u"a"), Variant(u"A"), Variant(u"zz"), Variant(7), Variant::Null()};
  for (const auto& p : pool) texts.push_back(Variant(String(p)));
  const TLocateOptions options[] = {0, loCaseInsensitive, loPartialKey, loCaseInsensitive | loPartialKey};

  // The twin holds the same records in the same order, never sorted: its
  // locates and lookups scan.
  auto compare = [&](const String& field, const std::vector<Variant>& keys, const char* what) {
    TExtMemoryData twin;
    twin.CopyStructure(&ds);
    twin.Open();
    ds.SetFiltered(false);
    twin.LoadFromDataSet(&ds, 0, ext::lmCopy);
    for (bool filtered : {false, true}) {
      for (TExtMemoryData* d : {&ds, &twin}) {
        d->SetFilter(u"ID > 150");
        d->SetFiltered(filtered);
      }
      for (const Variant& key : keys)
        for (TLocateOptions o : options) {
          SCOPED_TRACE(std::string(what) + " " + rtl::StringToUtf8(field) + " key " +
                       rtl::StringToUtf8(rtl::VarToStr(key)) + " options " + std::to_string(o) +
                       (filtered ? " filtered" : ""));
          ds.First();
          twin.First();
          bool found = ds.Locate(field, key, o);
          ASSERT_EQ(found, twin.Locate(field, key, o));
          ASSERT_EQ(ds.FieldByName(u"ID")->AsInteger(), twin.FieldByName(u"ID")->AsInteger());
          ASSERT_EQ(rtl::VarToStr(ds.Lookup(field, key, u"ID")),
                    rtl::VarToStr(twin.Lookup(field, key, u"ID")));
          Variant pair = rtl::VarArrayOf({Variant(7), key});
          ASSERT_EQ(ds.Locate(u"KEY;" + field, pair, o), twin.Locate(u"KEY;" + field, pair, o));
          ASSERT_EQ(ds.FieldByName(u"ID")->AsInteger(), twin.FieldByName(u"ID")->AsInteger());
        }
    }
    ds.SetFiltered(false);
  };
  for (const char16_t* field : {u"KEY", u"VAL", u"NAME", u"WIDE"})
    for (bool descending : {false, true})
      for (bool caseInsensitive : {false, true}) {
        ds.SortOnFields(field, caseInsensitive, descending);
        const bool text = field[0] == u'N' || field[0] == u'W';
        ASSERT_NO_FATAL_FAILURE(compare(field, text ? texts : numbers, "sorted"));
        // Records posted in or out of order: the search must notice the latter.
        ds.SetRecNo(100);
        ds.Edit();
        ds.FieldByName(field)->SetValue(text ? Variant(u"zzz") : Variant(-5));
        ds.Post();
        ds.Last();
        ds.Insert();
        ds.FieldByName(u"ID")->SetAsInteger(1000);
        ds.FieldByName(field)->SetValue(text ? Variant(u"b") : Variant(7));
        ds.Post();
        ASSERT_NO_FATAL_FAILURE(compare(field, text ? texts : numbers, "edited"));
      }
}

// A search on the sorted key reads a few keys of each block it searched
// before; an insert, a delete or an edit that keeps the order inside such a
// block must not leave it reading keys of records that moved or changed.
TEST(MemoryDataSortedKey, BlocksSearchedBeforeFollowInsertsDeletesAndEdits) {
  TExtMemoryData ds;
  ds.FieldDefs().Add(u"ID", ftInteger);
  ds.FieldDefs().Add(u"KEY", ftInteger);
  ds.Open();
  std::map<int, int> idOfKey;
  for (int i = 0; i < 5000; ++i) {
    ds.Append();
    ds.FieldByName(u"ID")->SetAsInteger(i);
    ds.FieldByName(u"KEY")->SetAsInteger(10 * i);
    ds.Post();
    idOfKey[10 * i] = i;
  }
  ds.SortOnFields(u"KEY", false, false);
  auto everyKeyFound = [&](const char* after) {
    for (int round = 0; round < 2; ++round)
      for (const auto& [key, id] : idOfKey) {
        ASSERT_TRUE(ds.Locate(u"KEY", Variant(key), 0)) << after << ": key " << key;
        ASSERT_EQ(ds.FieldByName(u"ID")->AsInteger(), id) << after << ": key " << key;
      }
  };
  ASSERT_NO_FATAL_FAILURE(everyKeyFound("sorted"));
  // Inside the first and the third block, off their first records.
  for (int at : {100, 2100}) {
    ds.SetRecNo(at + 1);
    const int key = ds.FieldByName(u"KEY")->AsInteger();
    ds.Insert();
    ds.FieldByName(u"ID")->SetAsInteger(10000 + at);
    ds.FieldByName(u"KEY")->SetAsInteger(key - 5);
    ds.Post();
    idOfKey[key - 5] = 10000 + at;
  }
  ASSERT_NO_FATAL_FAILURE(everyKeyFound("inserts"));
  for (int at : {70, 2070}) {
    ds.SetRecNo(at + 1);
    idOfKey.erase(ds.FieldByName(u"KEY")->AsInteger());
    ds.Delete();
  }
  ASSERT_NO_FATAL_FAILURE(everyKeyFound("deletes"));
  for (int at : {64, 2080}) {
    ds.SetRecNo(at + 1);
    const int key = ds.FieldByName(u"KEY")->AsInteger();
    const int id = ds.FieldByName(u"ID")->AsInteger();
    ds.Edit();
    ds.FieldByName(u"KEY")->SetAsInteger(key + 1);
    ds.Post();
    idOfKey.erase(key);
    idOfKey[key + 1] = id;
  }
  ASSERT_NO_FATAL_FAILURE(everyKeyFound("edits"));
}

// ---------------------------------------------------------------- text keys on stored bytes

// A locate or lookup by a text field compares stored bytes where the code
// page allows; it must find exactly what comparing the decoded texts finds
// (the generic FieldMatchesKey, which reads through the field): Chinese,
// case variants (also outside ASCII), texts cut at the field's size inside
// a character, keys the page cannot hold, empty and null keys, numbers as
// keys, every option, in the trusted system page and in others that decode
// the same stored bytes differently.
TEST(MemoryDataTextKeys, LocateAndLookupFindWhatTheDecodedTextsFind) {
  const std::vector<std::u16string> texts = {
      u"",  u"ab", u"AB", u"abc", u"7",    u"中文",       u"中文字",  u"中", u"Ωmega", u"ωMEGA",
      u"ω", u"ÀB", u"àb", u"é",   u"a中b", u"中文中文中", u"\u212Ab", u"kb", u"?",     u"abcdefgh"};
  std::vector<Variant> keys = {Variant::Null(),
                               Variant(7),
                               Variant(u"\u2603"),
                               Variant(u"\uFFFD"),
                               Variant(u"中文中\uFFFD"),
                               Variant(String(u"a\0b", 3)),
                               Variant(u"K")};
  for (const auto& t : texts) keys.push_back(Variant(String(t)));
  const TLocateOptions options[] = {0, loCaseInsensitive, loPartialKey, loCaseInsensitive | loPartialKey};
  TExtMemoryData ds;
  ds.FieldDefs().Add(u"ID", ftInteger);
  // Nine bytes: "中文中文中" is ten in GBK, so its last character is cut in two.
  ds.FieldDefs().Add(u"NAME", ftString, 9);
  ds.FieldDefs().Add(u"WIDE", ftWideString, 4);
  ds.Open();
  for (int i = 0; i < 3 * static_cast<int>(texts.size()); ++i) {
    ds.Append();
    ds.FieldByName(u"ID")->SetAsInteger(i);
    if (i % 7 != 3) {
      const std::u16string& t = texts[static_cast<std::size_t>((i * 7) % texts.size())];
      ds.FieldByName(u"NAME")->SetAsString(t);
      ds.FieldByName(u"WIDE")->SetAsString(t);
    }
    ds.Post();
  }
  // The page is one setting for the whole program: put it back however the test ends.
  struct PageGuard {
    std::uint32_t page = rtl::SystemCodePage();
    ~PageGuard() { rtl::SetSystemCodePage(page); }
  } guard;
  const int n = ds.RecordCount();
  for (std::uint32_t page : {936u, 1252u, 65001u}) {
    rtl::SetSystemCodePage(page);
    for (const char16_t* name : {u"NAME", u"WIDE"}) {
      TField* f = ds.FieldByName(name);
      for (const Variant& key : keys)
        for (TLocateOptions o : options) {
          SCOPED_TRACE(rtl::StringToUtf8(name) + " key " + rtl::StringToUtf8(rtl::VarToStr(key)) +
                       " options " + std::to_string(o) + " page " + std::to_string(page));
          // What the decoded texts say, record by record (IDs are positions).
          std::vector<bool> located, looked;
          for (ds.First(); !ds.Eof(); ds.Next()) {
            located.push_back(ext::FieldMatchesKey(f, key, o));
            looked.push_back(key.IsNull()                ? f->IsNull()
                             : f->DataType() == ftString ? !f->IsNull() && f->AsString() == rtl::VarToStr(key)
                                                         : f->Value() == key);
          }
          // The current record answers first, then the first match from the start.
          auto expect = [](const std::vector<bool>& m, int current) {
            if (m[static_cast<std::size_t>(current)]) return current;
            return static_cast<int>(std::find(m.begin(), m.end(), true) - m.begin());
          };
          for (int current : {0, 1, n - 1}) {
            ds.SetRecNo(current + 1);
            const int want = expect(located, current);
            ASSERT_EQ(ds.Locate(name, key, o), want < n);
            ASSERT_EQ(ds.FieldByName(u"ID")->AsInteger(), want < n ? want : current);
            ds.SetRecNo(current + 1);
            const int wantLookup = expect(looked, current);
            Variant id = ds.Lookup(name, key, u"ID");
            ASSERT_EQ(id.IsNull() ? n : id.AsInteger(), wantLookup);
          }
        }
    }
  }
}

// The pages whose stored bytes a locate compares must keep the promise that
// makes it sound: a byte below 0x80 is itself, also after another character,
// and every other sequence that decodes without U+FFFD gives one unit of
// its own, above 0x80, without taking the byte after it.
TEST(MemoryDataTextKeys, TrustedPagesDecodeOneWay) {
  for (std::uint32_t page :
       {437u, 936u, 1252u, 20127u, 28591u, 1200u, 1201u, 12000u, 12001u, 65000u, 65001u}) {
    if (!ext::TextBytesMatchAsDecoded(page)) continue;
    SCOPED_TRACE("page " + std::to_string(page));
    for (int b = 0; b < 0x80; ++b)
      ASSERT_EQ(rtl::DecodeText(std::string(1, static_cast<char>(b)), page),
                String(1, static_cast<char16_t>(b)));
    std::map<char16_t, std::string> seen;
    // True when the bytes are one character.
    auto one = [&](const std::string& bytes) {
      const String t = rtl::DecodeText(bytes, page);
      if (t.find(u'\uFFFD') != String::npos) return false;
      EXPECT_EQ(t.size(), 1u);
      EXPECT_GE(t[0], 0x80);
      EXPECT_TRUE(seen.emplace(t[0], bytes).second) << "two sequences give U+" << std::hex << int(t[0]);
      EXPECT_EQ(rtl::DecodeText(bytes + "A\x01", page), t + u"A\x01");
      return true;
    };
    for (int lead = 0x80; lead < 0x100; ++lead) {
      if (one(std::string(1, static_cast<char>(lead)))) continue;
      for (int trail = 0; trail < 0x100; ++trail) one({static_cast<char>(lead), static_cast<char>(trail)});
      ASSERT_FALSE(HasFailure());
    }
  }
}

// ---------------------------------------------------------------- lookups into the table itself

namespace {

// Integer fields ID and PARENT: a record names its parent by its ID.
void AddParentFields(TExtMemoryData& ds) {
  for (const char16_t* name : {u"ID", u"PARENT"}) {
    auto* f = new TIntegerField(&ds);
    f->SetFieldName(name);
    f->SetDataSet(&ds);
  }
}

// A string field of SIZE characters and of the kind KIND.
TStringField* AddStringField(TExtMemoryData& ds, const char16_t* field, int size, TFieldKind kind = fkData) {
  auto* f = new TStringField(&ds);
  f->SetSize(size);
  f->SetFieldName(field);
  f->SetFieldKind(kind);
  f->SetDataSet(&ds);
  return f;
}

// Records ID 1 to N, each naming the one before as its parent: a lookup
// field PNAME and a calculated field CNAME (a handler's Lookup) both read
// the parent's NAME from the table itself.
struct SelfLookup : ::testing::Test {
  TExtMemoryData ds;
  void SetUp() override {
    AddParentFields(ds);
    AddStringField(ds, u"NAME", 10);
    auto* pname = AddStringField(ds, u"PNAME", 10, fkLookup);
    pname->SetLookupDataSet(&ds);
    pname->SetKeyFields(u"PARENT");
    pname->SetLookupKeyFields(u"ID");
    pname->SetLookupResultField(u"NAME");
    AddStringField(ds, u"CNAME", 10, fkCalculated);
    ds.OnCalcFields = [](TDataSet* d) {
      d->FieldByName(u"CNAME")->SetValue(d->Lookup(u"ID", d->FieldByName(u"PARENT")->Value(), u"NAME"));
    };
    ds.Open();
    for (int i = 1; i <= 4; ++i)
      ds.AppendRecord({Variant(i), Variant(i - 1), Variant(u"n" + rtl::IntToStr(i))});
  }
  int Id() { return ds.FieldByName(u"ID")->AsInteger(); }
  // "ID:NAME:PNAME:CNAME" of each visible record.
  std::string Rows() {
    std::string s;
    ds.First();
    while (!ds.Eof()) {
      s += (s.empty() ? "" : ",") + std::to_string(Id());
      for (const char16_t* f : {u"NAME", u"PNAME", u"CNAME"})
        s += ":" + rtl::StringToUtf8(ds.FieldByName(f)->AsString());
      ds.Next();
    }
    return s;
  }
};

TEST_F(SelfLookup, FetchingAndEditingKeepEachRecordInItsPlace) {
  EXPECT_EQ(Rows(), "1:n1::,2:n2:n1:n1,3:n3:n2:n2,4:n4:n3:n3");
  ds.First();
  ds.Next();
  ds.Edit();
  ds.FieldByName(u"NAME")->SetAsString(u"x");
  ds.Post();
  EXPECT_EQ(Id(), 2);
  EXPECT_EQ(ds.RecNo(), 2);
  EXPECT_EQ(Rows(), "1:n1::,2:x:n1:n1,3:n3:x:x,4:n4:n3:n3");
  // A lookup from the browsing state still answers from the current record.
  ds.Last();
  EXPECT_EQ(rtl::VarToStr(ds.Lookup(u"ID", Variant(4), u"PNAME")), u"n3");
  EXPECT_EQ(rtl::VarToStr(ds.Lookup(u"ID", Variant(3), u"PNAME")), u"x");
  EXPECT_EQ(Id(), 4);
}

// A filter handler that looks a record up goes on reading the record under
// test afterwards.
TEST_F(SelfLookup, AFilterThatLooksUpReadsTheRecordUnderTest) {
  ds.SetOnFilterRecord([](TDataSet* d, bool& accept) {
    const Variant parent = d->Lookup(u"ID", d->FieldByName(u"PARENT")->Value(), u"NAME");
    accept = rtl::VarToStr(parent) != u"n2" && d->FieldByName(u"ID")->AsInteger() != 1;
  });
  ds.SetFiltered(true);
  EXPECT_EQ(Rows(), "2:n2:n1:n1,4:n4:n3:n3");
  ds.Last();
  ds.Prior();
  EXPECT_EQ(Id(), 2);
  EXPECT_EQ(ds.FilteredRecordCount(), 2);
}

// A handler whose calculated field is looked up from the parent's: a chain
// resolves, a cycle of parents ends with an error naming the field, and
// moving the cursor from inside the calculation is refused.
TEST(MemoryDataSelfLookup, ACycleOfCalculatedLookupsEndsWithAnError) {
  TExtMemoryData ds;
  AddParentFields(ds);
  AddStringField(ds, u"NAME", 10);
  AddStringField(ds, u"PATH", 200, fkCalculated);
  ds.OnCalcFields = [](TDataSet* d) {
    const Variant up = d->Lookup(u"ID", d->FieldByName(u"PARENT")->Value(), u"PATH");
    d->FieldByName(u"PATH")->SetAsString(rtl::VarToStr(up) + u"/" + d->FieldByName(u"NAME")->AsString());
  };
  ds.Open();
  for (int i = 1; i <= 3; ++i)
    ds.AppendRecord({Variant(i), Variant(i - 1), Variant(u"n" + rtl::IntToStr(i))});
  ds.Last();
  EXPECT_EQ(ds.FieldByName(u"PATH")->AsString(), u"/n1/n2/n3");

  ds.First();
  ds.Edit();
  ds.FieldByName(u"PARENT")->SetAsInteger(2);
  try {
    ds.Post();
    ADD_FAILURE() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(String(e.Message()).find(u"'PATH'"), String::npos) << e.what();
  }
  EXPECT_THROW(ds.First(), EDatabaseError);
  // The records stay as they were put.
  ds.OnCalcFields = nullptr;
  ds.First();
  std::string rows;
  while (!ds.Eof()) {
    rows += std::to_string(ds.FieldByName(u"ID")->AsInteger()) + ">" +
            std::to_string(ds.FieldByName(u"PARENT")->AsInteger()) + " ";
    ds.Next();
  }
  EXPECT_EQ(rows, "1>2 2>1 3>2 ");

  ds.OnCalcFields = [](TDataSet* d) { d->Locate(u"ID", Variant(3), 0); };
  EXPECT_THROW(ds.First(), EDatabaseError);
}

// Calculated lookups nest as deep as the chain of parents; a chain deeper
// than they may nest ends with an error naming the field, before the stack
// runs out.
TEST(MemoryDataSelfLookup, AChainTooDeepToFollowEndsWithAnError) {
  TExtMemoryData ds;
  AddParentFields(ds);
  auto* depth = new TIntegerField(&ds);
  depth->SetFieldName(u"DEPTH");
  depth->SetFieldKind(fkCalculated);
  depth->SetDataSet(&ds);
  auto calc = [](TDataSet* d) {
    const Variant up = d->Lookup(u"ID", d->FieldByName(u"PARENT")->Value(), u"DEPTH");
    d->FieldByName(u"DEPTH")->SetAsInteger((up.IsNull() ? 0 : up.AsInteger()) + 1);
  };
  ds.Open();
  for (int i = 1; i <= 5000; ++i) ds.AppendRecord({Variant(i), Variant(i - 1)});
  ds.OnCalcFields = calc;
  ds.SetRecNo(40);
  EXPECT_EQ(ds.FieldByName(u"DEPTH")->AsInteger(), 40);
  try {
    ds.Last();
    ADD_FAILURE() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(String(e.Message()).find(u"'DEPTH'"), String::npos) << e.what();
  }
  ds.OnCalcFields = nullptr;
  ds.Last();
  EXPECT_EQ(ds.FieldByName(u"ID")->AsInteger(), 5000);
  EXPECT_EQ(ds.RecordCount(), 5000);
}

}  // namespace

// NaN matches no key: not as a key of locate and lookup, whether or not the
// table is sorted on the field, nor as a value a variant field holds.
TEST(MemoryDataValues, NaNMatchesNothing) {
  TExtMemoryData ds;
  ds.FieldDefs().Add(u"F", ftFloat);
  ds.FieldDefs().Add(u"V", ftVariant);
  ds.Open();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  ds.AppendRecord({Variant(1.5), Variant(nan)});
  ds.AppendRecord({Variant(2.5), Variant(2.5)});
  EXPECT_THROW(ds.AppendRecord({Variant(nan), Variant(1)}), rtl::Exception);
  EXPECT_EQ(ds.RecordCount(), 2);
  ds.Last();
  for (bool sorted : {false, true}) {
    SCOPED_TRACE(sorted ? "sorted" : "unsorted");
    if (sorted) ds.SortOnFields(u"F");
    EXPECT_FALSE(ds.Locate(u"F", Variant(nan), 0));
    EXPECT_TRUE(ds.Lookup(u"F", Variant(nan), u"V").IsNull());
    EXPECT_TRUE(ds.Locate(u"V", Variant(2.5), 0));
    EXPECT_EQ(ds.FieldByName(u"F")->AsFloat(), 2.5);
    EXPECT_FALSE(ds.Locate(u"V", Variant(1.5), 0));
    EXPECT_FALSE(ds.Locate(u"V", Variant(nan), 0));
    EXPECT_EQ(ds.FieldByName(u"F")->AsFloat(), 2.5);
    EXPECT_EQ(rtl::VarToStr(ds.Lookup(u"V", Variant(2.5), u"F")), rtl::VarToStr(Variant(2.5)));
    EXPECT_TRUE(ds.Lookup(u"V", Variant(7), u"F").IsNull());
  }
  ds.SetFilter(u"V = 2.5");
  ds.SetFiltered(true);
  EXPECT_EQ(ds.FilteredRecordCount(), 1);
  ds.First();
  EXPECT_EQ(ds.FieldByName(u"F")->AsFloat(), 2.5);
  // Unequal to everything, NaN passes a negated equality.
  ds.SetFilter(u"!(V = 2.5)");
  EXPECT_EQ(ds.FilteredRecordCount(), 1);
  ds.First();
  EXPECT_EQ(ds.FieldByName(u"F")->AsFloat(), 1.5);
}
// A calculated-fields handler runs while the window of a link is filled:
// emptying, deleting from, sorting, closing or appending to its own table
// there is refused, and the table and the window stay whole.
TEST(MemoryDataCalc, AHandlerCannotChangeTheTableItIsReading) {
  for (int what = 0; what < 5; ++what) {
    TExtMemoryData ds;
    ds.FieldDefs().Add(u"N", ftInteger);
    auto* n = new TIntegerField(&ds);
    n->SetFieldName(u"N");
    n->SetDataSet(&ds);
    auto* calc = new TIntegerField(&ds);
    calc->SetFieldName(u"SCALED");
    calc->SetFieldKind(fkCalculated);
    calc->SetDataSet(&ds);
    bool armed = false;
    int refused = 0;
    ds.OnCalcFields = [&](TDataSet* d) {
      d->FieldByName(u"SCALED")->SetAsInteger(d->FieldByName(u"N")->AsInteger() * 2);
      if (!armed || d->FieldByName(u"N")->AsInteger() != 3) return;
      armed = false;
      try {
        if (what == 0) ds.EmptyTable();
        if (what == 1) ds.Delete();
        if (what == 2) ds.SortOnFields(u"N", true, true);
        if (what == 3) ds.Close();
        if (what == 4) ds.Append();
      } catch (const rtl::Exception&) {
        ++refused;
      }
    };
    TDataSource src(nullptr);
    src.SetDataSet(&ds);
    dbtest::RecordingLink link;
    link.SetBufferCount(10);
    link.SetDataSource(&src);
    ds.Open();
    for (int i = 1; i <= 8; ++i) ds.AppendRecord({Variant(i)});
    armed = true;
    ds.First();
    std::string seen;
    while (!ds.Eof()) {
      seen += std::to_string(ds.FieldByName(u"SCALED")->AsInteger()) + " ";
      ds.Next();
    }
    EXPECT_EQ(refused, 1) << what;
    EXPECT_EQ(ds.State(), dsBrowse) << what;
    EXPECT_EQ(seen, "2 4 6 8 10 12 14 16 ") << what;
  }
}
// A field size near the integer limit is refused at opening; counted in 32
// bits it wrapped round to a slot too small or none, and values were lost.
TEST(MemoryDataLayout, FieldSizesBeyondWhatARecordHoldsAreRefused) {
  for (int size : {1073741824, 1500000000, 2147483647}) {
    for (TFieldType t : {ftWideString, ftString, ftVarBytes, ftBytes}) {
      TExtMemoryData ds;
      ds.FieldDefs().Add(u"W", t, size);
      EXPECT_THROW(ds.Open(), EDatabaseError) << size << " " << static_cast<int>(t);
      EXPECT_FALSE(ds.Active());
    }
  }
}
