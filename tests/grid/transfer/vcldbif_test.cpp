// The typed grid-data format: the writer's bytes, what the reader keeps
// and drops, and malformed input, which must raise the format error without
// reading past the source (the same bytes feed the fuzz target's seeds).
#include <gtest/gtest.h>

#include "grid/transfer/db_grid_ex_vcldbif.h"
#include "platform/runtime/exceptions.h"
#include "tests/grid/transfer/transfer_fixture.h"

namespace {

using namespace grid;
using rtl::Variant;
using transfertest::TransferGrid;

std::string Int32(std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  return std::string{char(u), char(u >> 8), char(u >> 16), char(u >> 24)};
}
std::string Prefix(std::int32_t Columns) {
  std::string s = "VCLDBIF" + std::string(1, '\1') + Int32(Columns);
  for (int i = 0; i < Columns; ++i) s += std::string("\1\0", 2);
  return s;
}
std::string B(std::initializer_list<int> Bytes) {
  std::string s;
  for (int b : Bytes) s += static_cast<char>(b);
  return s;
}

struct VcldbifTest : TransferGrid {
  void IntAndString() {
    Build({{u"I", db::ftInteger}, {u"S", db::ftString, 10}}, {{Variant(5), Variant::Null()}});
  }
};

TEST_F(VcldbifTest, WriterGivesTheGolden) {
  IntAndString();
  const std::string golden = "VCLDBIF" + B({1}) + Int32(2) + B({1, 0, 1, 0, 3}) + Int32(5) + B({2, 0});
  ASSERT_EQ(golden.size(), 23u);
  EXPECT_EQ(Export(ExportClassOf<TDBGridExExportAsVCLDBIF>), golden);
}

TEST_F(VcldbifTest, NoValueLeavesTheCellAndExtraColumnsAreDropped) {
  Build({{u"A", db::ftInteger}, {u"B", db::ftString, 10}},
        {{Variant(1), Variant(u"keep")}, {Variant(2), Variant(u"two")}});
  grid->SetSelectedIndex(0);
  // Three columns into two: every third value is dropped; tag 1 changes nothing.
  Import(ImportClassOf<TDBGridExImportAsVCLDBIF>, Prefix(3) + B({3}) + Int32(10) + B({1}) + B({3}) +
                                                      Int32(99) + B({3}) + Int32(20) + B({5}) + Int32(1) +
                                                      "x" + B({2}) + B({0}));
  EXPECT_EQ(TableRows(), (std::vector<std::vector<ui::String>>{{u"10", u"keep"}, {u"20", u"x"}}));
}

// Every kind of value the format carries comes back as it went: raw bytes
// with 0 and high bytes, 8-bit text beyond ASCII, flags, dates, money and
// 64-bit numbers.
TEST_F(VcldbifTest, TypedValuesOfEveryKindComeBackAsTheyWent) {
  const std::string raw("\0\x80\xFFz", 4);
  Build(
      {{u"B", db::ftBytes, 4},
       {u"S", db::ftString, 10},
       {u"T", db::ftBoolean},
       {u"D", db::ftDateTime},
       {u"C", db::ftCurrency},
       {u"L", db::ftLargeint}},
      {{Variant::Null(), Variant(rtl::U("长城")), Variant(true), Variant(45000.75), Variant(12.34),
        Variant(std::int64_t{1} << 40)},
       {Variant::Null(), Variant::Null(), Variant(false), Variant::Null(), Variant(-0.5), Variant::Null()}});
  ds->Edit();
  static_cast<db::TBytesField*>(ds->Fields(0))->SetAsBytes(raw);
  ds->Post();
  grid->SetOptions(grid->Options() - dgTitles);
  const auto before = TableRows();
  const std::string bytes = Export(ExportClassOf<TDBGridExExportAsVCLDBIF>);
  while (!ds->IsEmpty()) ds->Delete();
  Import(ImportClassOf<TDBGridExImportAsVCLDBIF>, bytes, true);
  EXPECT_EQ(TableRows(), before);
  ds->First();
  EXPECT_EQ(static_cast<db::TBytesField*>(ds->Fields(0))->AsBytes(), raw);
  ds->Next();
  EXPECT_TRUE(ds->Fields(0)->IsNull());
}

// A value the field refuses asks whether to go on: Yes goes on with the next
// cell, All goes on without asking again, No stops the import silently.
TEST_F(VcldbifTest, ARefusedValueAsksAndTheAnswerDecidesTheRest) {
  const std::string text = B({5}) + Int32(1) + "x";
  // Two records of a refused text and a number.
  const std::string bytes = Prefix(2) + text + B({3}) + Int32(7) + text + B({3}) + Int32(8) + B({0});
  const struct {
    const char* Name;
    int Answer;
    std::size_t Asked;
    const char16_t* Second;  // the second column of the two records
    const char16_t* Fourth;
    bool Aborted;
  } cases[] = {
      {"yes", ui::mrYes, 2, u"7", u"8", false},
      {"all", ui::mrAll, 1, u"7", u"8", false},
      {"no", ui::mrNo, 1, u"2", u"4", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Build({{u"A", db::ftInteger}, {u"B", db::ftInteger}},
          {{Variant(1), Variant(2)}, {Variant(3), Variant(4)}});
    grid->SetSelectedIndex(0);
    h.TakeMessageBoxes();
    for (std::size_t i = 0; i < c.Asked; ++i) h.AnswerMessageBox(c.Answer);
    bool aborted = false;
    try {
      Import(ImportClassOf<TDBGridExImportAsVCLDBIF>, bytes);
    } catch (const rtl::EAbort&) {
      aborted = true;
    }
    EXPECT_EQ(aborted, c.Aborted);
    const auto boxes = h.TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), c.Asked);
    EXPECT_TRUE(boxes[0].Text.starts_with(u"Error during insert value:\n"));
    EXPECT_TRUE(boxes[0].Text.ends_with(u"\n\nIgnore error?"));
    if (ds->State() != db::dsBrowse) ds->Cancel();
    const auto rows = TableRows();
    EXPECT_EQ(rows[0], (std::vector<ui::String>{u"1", c.Second}));
    EXPECT_EQ(rows[1], (std::vector<ui::String>{u"3", c.Fourth}));
  }
}

// Tags beyond the known ones carry no payload and name no value, as tag 1:
// data from a newer writer still pastes what it can.
TEST_F(VcldbifTest, TagsBeyondTheKnownOnesLeaveTheCellAndTakeNoPayload) {
  Build({{u"A", db::ftInteger}, {u"B", db::ftString, 10}},
        {{Variant(1), Variant(u"keep")}, {Variant(2), Variant(u"two")}});
  grid->SetSelectedIndex(0);
  Import(ImportClassOf<TDBGridExImportAsVCLDBIF>,
         Prefix(2) + B({8}) + B({5}) + Int32(1) + "x" + B({3}) + Int32(20) + B({255}) + B({0}));
  EXPECT_EQ(TableRows(), (std::vector<std::vector<ui::String>>{{u"1", u"x"}, {u"20", u"two"}}));
}

TEST_F(VcldbifTest, MalformedInputRaisesTheFormatError) {
  const std::string value = B({3}) + Int32(5);
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"short prefix", "VCLDBIF" + B({1, 1, 0})},
      {"bad signature", "VCLDBIX" + B({1}) + Int32(1) + B({1, 0, 0})},
      {"no descriptor end", "VCLDBIF" + B({1}) + Int32(1) + B({1, 'a', 'b'})},
      {"column count beyond the data", "VCLDBIF" + B({1}) + Int32(0x7FFFFFFF) + B({1, 0, 0})},
      {"negative column count", "VCLDBIF" + B({1}) + Int32(-1) + B({0})},
      {"no columns but data", Prefix(0) + value + B({0})},
      {"no end tag", Prefix(1) + value},
      {"short integer", Prefix(1) + B({3, 1, 2})},
      {"short double", Prefix(1) + B({4, 1, 2, 3, 4, 5, 6, 7})},
      {"negative length", Prefix(1) + B({5}) + Int32(-1) + B({0})},
      {"length beyond the data", Prefix(1) + B({6}) + Int32(0x7FFFFFFF) + "abc" + B({0})},
      {"odd wide length", Prefix(1) + B({7}) + Int32(3) + "abc" + B({0})},
      {"short wide text", Prefix(1) + B({7}) + Int32(4) + "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IntAndString();
    grid->SetSelectedIndex(0);
    try {
      Import(ImportClassOf<TDBGridExImportAsVCLDBIF>, c.bytes);
      ADD_FAILURE() << "no error";
    } catch (const rtl::Exception& e) {
      EXPECT_EQ(e.Message(), u"TDBGridExImportAsVCLDBIF.ReadPrefix: Invalid VCLDBIF format");
    }
    EXPECT_EQ(ds->RecordCount(), 1) << "no record appended";
  }
}

TEST_F(VcldbifTest, EveryCutAndFlipOfValidDataEndsOrRaises) {
  // Text columns take a value of every tag without an assignment error.
  std::vector<transfertest::FieldSpec> fields;
  for (int i = 0; i < 7; ++i) fields.push_back({u"W" + rtl::IntToStr(i), db::ftWideString, 40});
  Build(fields, {std::vector<Variant>(7, Variant(u"a")), std::vector<Variant>(7, Variant(u"b"))});
  double half = 1.5;
  std::string bits(reinterpret_cast<const char*>(&half), 8);
  const std::string valid = Prefix(7) + B({1, 2, 3}) + Int32(-3) + B({4}) + bits + B({5}) + Int32(2) + "ab" +
                            B({6}) + Int32(1) + B({0xFF, 7}) + Int32(4) + "x\0y\0" + B({0});
  std::vector<std::string> inputs;
  for (std::size_t n = 0; n < valid.size(); ++n) inputs.push_back(valid.substr(0, n));
  for (std::size_t i = 0; i < valid.size(); ++i)
    for (int v : {0, 1, 2, 7, 8, 0x80, 0xFF}) {
      std::string s = valid;
      s[i] = static_cast<char>(v);
      inputs.push_back(s);
    }
  for (const std::string& input : inputs) {
    grid->SetSelectedIndex(0);
    try {
      Import(ImportClassOf<TDBGridExImportAsVCLDBIF>, input);
    } catch (const rtl::Exception&) {
    }
    ASSERT_LE(ds->RecordCount(), 2 + static_cast<int>(input.size()));
    while (ds->RecordCount() > 2) {
      ds->Last();
      ds->Delete();
    }
  }
}

}  // namespace
