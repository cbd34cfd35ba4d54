// The import framework and the text readers: where the cells go, the end
// of the source, empty cells, errors, and export then import giving the
// same table.
#include <gtest/gtest.h>

#include "grid/transfer/db_grid_ex_export_as_text.h"
#include "grid/transfer/db_grid_ex_imp_exp.h"
#include "grid/transfer/db_grid_ex_import_as_text.h"
#include "grid/transfer/db_grid_ex_vcldbif.h"
#include "platform/runtime/exceptions.h"
#include "platform/ui/core/clipboard.h"
#include "platform/ui/core/dialogs.h"
#include "tests/grid/transfer/transfer_fixture.h"

namespace {

using namespace grid;
using rtl::Variant;
using transfertest::TransferGrid;
using transfertest::Wide;
using Rows = std::vector<std::vector<ui::String>>;

struct ImportTest : TransferGrid {};

// A writer of the grid's records and the reader of what it writes.
struct Writer {
  const char* name;
  TDBGridExExportClass out;
  TDBGridExImportClass in;
};

// The two text forms, 8-bit and Unicode.
std::vector<Writer> TextWriters() {
  return {
      {"text", ExportClassOf<TDBGridExExportAsText>, ImportClassOf<TDBGridExImportAsText>},
      {"unicode text", ExportClassOf<TDBGridExExportAsUnicodeText>,
       ImportClassOf<TDBGridExImportAsUnicodeText>},
  };
}

TEST_F(ImportTest, CellsGoByPositionFromTheCurrentCell) {
  FiveByFour();
  ds->Next();
  grid->SetSelectedIndex(1);
  Import(ImportClassOf<TDBGridExImportAsText>, std::string("p\tq\tr\tdropped\r\ns\tt\tu\r\n") + '\0');
  const Rows rows = TableRows();
  EXPECT_EQ(rows[0], (std::vector<ui::String>{u"r1c1", u"r1c2", u"r1c3", u"r1c4"}));
  EXPECT_EQ(rows[1], (std::vector<ui::String>{u"r2c1", u"p", u"q", u"r"}));
  EXPECT_EQ(rows[2], (std::vector<ui::String>{u"r3c1", u"s", u"t", u"u"}));
  EXPECT_EQ(rows[3], (std::vector<ui::String>{u"r4c1", u"r4c2", u"r4c3", u"r4c4"}));
  EXPECT_EQ(rows.size(), 5u) << "a final CR LF before the end adds no record";
}

TEST_F(ImportTest, LinesBeyondTheLastRecordAreAppendedOnlyWhenAllowed) {
  for (bool allowed : {true, false}) {
    SCOPED_TRACE(allowed);
    FiveByFour();
    if (!allowed) grid->SetAllowedOperations(grid->AllowedOperations() - alopAppendEx);
    ds->Last();
    grid->SetSelectedIndex(0);
    Import(ImportClassOf<TDBGridExImportAsText>, "x\r\ny\r\nz");
    const Rows rows = TableRows();
    ASSERT_EQ(rows.size(), allowed ? 7u : 5u);
    EXPECT_EQ(rows[4][0], u"x");
    if (allowed) {
      EXPECT_EQ(rows[5][0], u"y");
      EXPECT_EQ(rows[6][0], u"z") << "the last byte of a source without a 0 end is read";
    }
  }
}

// A paste that only overwrites leaves the grid on the record it started
// from; one that appended records ends on the last of them.
TEST_F(ImportTest, APasteEndsWhereItStartedUnlessItAppended) {
  struct Case {
    const char* name;
    int startRecNo;
    std::string text;
    int recNo, records;
  } cases[] = {
      {"two lines into the middle", 2, std::string("p\r\nq\r\n") + '\0', 2, 5},
      {"two lines onto the last two", 4, std::string("p\r\nq") + '\0', 4, 5},
      {"one line onto the last", 5, "p", 5, 5},
      {"three lines onto the last two", 4, "p\r\nq\r\nr", 6, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FiveByFour();
    ds->SetRecNo(c.startRecNo);
    grid->SetSelectedIndex(1);
    Import(ImportClassOf<TDBGridExImportAsText>, c.text);
    EXPECT_EQ(ds->RecordCount(), c.records);
    EXPECT_EQ(ds->RecNo(), c.recNo);
    EXPECT_EQ(TableRows().at(static_cast<std::size_t>(c.startRecNo - 1))[1], u"p");
  }
}

TEST_F(ImportTest, SourceEndsAndEmptyCells) {
  // N is an integer: an empty cell must clear it, not fail as a text of code 0.
  struct Case {
    const char* name;
    std::string bytes;
    bool wide;
    std::vector<ui::String> first;
  } cases[] = {
      {"last byte", "ab\t5", false, {u"ab", u"5", u"r1c3"}},
      {"single byte", "z", false, {u"z", u"1", u"r1c3"}},
      {"empty first cell", "\t7\tq", false, {u"", u"7", u"q"}},
      {"empty middle cell", "a\t\tq", false, {u"a", u"", u"q"}},
      {"utf-16", Wide("a\t\t9\r\n") + std::string(2, '\0'), true, {u"a", u"", u"9"}},
      {"utf-16 odd byte", Wide("a\t4") + "x", true, {u"a", u"4", u"r1c3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build({{u"A", db::ftString, 10}, {u"N", db::ftInteger}, {u"C", db::ftString, 10}},
          {{Variant(u"r1c1"), Variant(1), Variant(u"r1c3")}});
    grid->SetSelectedIndex(0);
    const std::vector<ui::String>& expected = c.first;
    if (c.wide)
      Import(ImportClassOf<TDBGridExImportAsUnicodeText>, c.bytes);
    else
      Import(ImportClassOf<TDBGridExImportAsText>, c.bytes);
    EXPECT_EQ(TableRows().at(0), expected);
    EXPECT_EQ(ds->RecordCount(), 1);
  }
}

TEST_F(ImportTest, LoneCarriageReturnIsAFormatError) {
  FiveByFour();
  grid->SetSelectedIndex(0);
  try {
    Import(ImportClassOf<TDBGridExImportAsText>, "x\ty\rz");
    FAIL() << "no error";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), u"TDBGridExImportAsText.CheckState: Invalid text format");
  }
  try {
    Import(ImportClassOf<TDBGridExImportAsUnicodeText>, Wide("x\ty\rz"));
    FAIL() << "no error";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), u"TDBGridExImportAsUnicodeText.CheckState: Invalid text format");
  }
  EXPECT_EQ(ds->Fields(0)->AsString(), u"x") << "what was assigned before the error stays";
}

TEST_F(ImportTest, ExportThenImportGivesTheSameTable) {
  Build({{u"I", db::ftInteger}, {u"F", db::ftFloat}, {u"S", db::ftString, 20}, {u"W", db::ftWideString, 20}},
        {{Variant(1), Variant(2.5), Variant(u"a b"), Variant(rtl::U("中文"))},
         {Variant::Null(), Variant(-0.125), Variant::Null(), Variant(u"x")},
         {Variant(-7), Variant::Null(), Variant(u"q\"uote"), Variant::Null()}});
  const Rows before = TableRows();
  struct Case {
    const char* name;
    TDBGridExExportClass out;
    TDBGridExImportClass in;
  } cases[] = {
      {"unicode text", ExportClassOf<TDBGridExExportAsUnicodeText>,
       ImportClassOf<TDBGridExImportAsUnicodeText>},
      {"text", ExportClassOf<TDBGridExExportAsText>, ImportClassOf<TDBGridExImportAsText>},
      {"vcldbif", ExportClassOf<TDBGridExExportAsVCLDBIF>, ImportClassOf<TDBGridExImportAsVCLDBIF>},
  };
  grid->SetOptions(grid->Options() - dgTitles);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = Export(c.out);
    while (!ds->IsEmpty()) ds->Delete();
    Import(c.in, bytes, true);
    EXPECT_EQ(TableRows(), before);
  }
}

TEST_F(ImportTest, TextExportOfBreaksAndTabsInCellsReadsBackInPlace) {
  // Each CR, LF and tab of a cell goes out as one blank: the record count and
  // every cell's column stay.
  struct Case {
    const char* name;
    const char16_t* cell;
    const char16_t* back;
  } cases[] = {
      {"CR LF", u"x\r\ny", u"x  y"},
      {"lone CR", u"x\ry", u"x y"},
      {"lone LF", u"x\ny", u"x y"},
      {"tab", u"x\ty", u"x y"},
      {"mixed", u"a\tb\r\nc\rd\ne", u"a b  c d e"},
  };
  grid->SetOptions(grid->Options() - dgTitles);
  for (const Writer& w : TextWriters())
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(w.name) + ", " + c.name);
      Build({{u"A", db::ftString, 20}, {u"B", db::ftString, 20}, {u"C", db::ftWideString, 20}},
            {{Variant(u"a1"), Variant(c.cell), Variant(c.cell)},
             {Variant(u"a2"), Variant(u"b2"), Variant(u"c2")}});
      const std::string bytes = Export(w.out);
      while (!ds->IsEmpty()) ds->Delete();
      EXPECT_NO_THROW(Import(w.in, bytes, true));
      EXPECT_EQ(TableRows(), (Rows{{u"a1", c.back, c.back}, {u"a2", u"b2", u"c2"}}));
    }
}

// Code 0 in a memo cell would end the text for its reader: the text writers
// write it as a blank, so every record reads back, from a file and from the
// clipboard's text.
TEST_F(ImportTest, CodeZeroInAMemoCellReadsBackAsABlank) {
  InitDBGridExImpExp();
  std::vector<Writer> writers = TextWriters();
  writers.push_back({"clipboard", nullptr, nullptr});
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.name);
    std::vector<std::vector<Variant>> rows;
    for (int r = 1; r <= 5; ++r)
      rows.push_back(
          {Variant(u"a" + rtl::IntToStr(r)), Variant(r == 3 ? ui::String(u"x\0y", 3) : ui::String(u"m"))});
    Build({{u"A", db::ftString, 10}, {u"M", db::ftMemo}}, rows);
    grid->SetDrawMemoText(true);
    grid->SetOptions(grid->Options() - dgTitles);
    ASSERT_EQ(ds->RecordCount(), 5);
    std::string bytes;
    if (w.out) {
      bytes = Export(w.out);
    } else {
      CopyGridSelection(grid, true);
      // Text from another program: no typed grid data beside it.
      const String text = ui::Clipboard()->AsText();
      ui::Clipboard()->SetAsText(text);
    }
    while (!ds->IsEmpty()) ds->Delete();
    if (w.in)
      Import(w.in, bytes, true);
    else
      PasteGridSelection(grid, false);
    Rows expected;
    for (int r = 1; r <= 5; ++r) expected.push_back({u"a" + rtl::IntToStr(r), r == 3 ? u"x y" : u"m"});
    EXPECT_EQ(TableRows(), expected);
  }
}

TEST_F(ImportTest, SourceFailingInAnAppendedRecordDropsThatRecordOnly) {
  // Two records, the import starting on the second: x1 overwrites it, x2 to
  // x4 are appended, and the source fails inside x4's record.
  Build({{u"A", db::ftString, 10}, {u"B", db::ftString, 10}}, {{Variant(u"x1"), Variant(u"y1")},
                                                               {Variant(u"x2"), Variant(u"y2")},
                                                               {Variant(u"x3"), Variant(u"y3")},
                                                               {Variant(u"x4"), Variant(u"y4")}});
  grid->SetOptions(grid->Options() - dgTitles);
  std::string typed = Export(ExportClassOf<TDBGridExExportAsVCLDBIF>);
  typed.resize(typed.find("y4") + 1);
  const std::string text = "x1\ty1\r\nx2\ty2\r\nx3\ty3\r\nx4\ty\rz";
  struct Case {
    const char* name;
    TDBGridExImportClass in;
    std::string bytes;
  } cases[] = {
      {"text, lone CR", ImportClassOf<TDBGridExImportAsText>, text},
      {"unicode text, lone CR", ImportClassOf<TDBGridExImportAsUnicodeText>, Wide(text)},
      {"vcldbif, cut", ImportClassOf<TDBGridExImportAsVCLDBIF>, typed},
  };
  const Rows kept = {{u"a1", u"b1"}, {u"x1", u"y1"}, {u"x2", u"y2"}, {u"x3", u"y3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build({{u"A", db::ftString, 10}, {u"B", db::ftString, 10}},
          {{Variant(u"a1"), Variant(u"b1")}, {Variant(u"a2"), Variant(u"b2")}});
    ds->Last();
    grid->SetSelectedIndex(0);
    EXPECT_THROW(Import(c.in, c.bytes), rtl::Exception);
    EXPECT_EQ(ds->State(), db::dsBrowse);
    EXPECT_EQ(ds->RecordCount(), 4);
    EXPECT_EQ(ds->Fields(0)->AsString(), u"x3") << "the current record is the last one read whole";
    ds->Prior();
    EXPECT_EQ(ds->Fields(0)->AsString(), u"x2");
    EXPECT_EQ(TableRows(), kept);
  }
}

// A number cell pasted as text keeps the value the user gave or is refused
// through the error question: it is never stored with characters left out
// ("12.5" or the decimal comma of "12,5" as 125) and never cleared by a text
// the field cannot take.
// A field handler that deletes a column while a line is read: the cell meant
// for that column has nowhere to go and is dropped, the others go by position,
// for the text and the typed form alike.
TEST_F(ImportTest, AFieldHandlerThatDeletesAColumnDropsItsCell) {
  std::string typed =
      std::string("VCLDBIF") + '\1' + std::string("\3\0\0\0", 4) + std::string("\1\0\1\0\1\0", 6);
  for (char c : {'p', 'q', 'r'}) typed += std::string("\5\1\0\0\0", 5) + c;
  typed += '\0';
  struct Form {
    const char* name;
    TDBGridExImportClass in;
    std::string bytes;
  };
  for (const Form& form :
       {Form{"text", ImportClassOf<TDBGridExImportAsText>, std::string("p\tq\tr\r\n") + '\0'},
        Form{"vcldbif", ImportClassOf<TDBGridExImportAsVCLDBIF>, typed}}) {
    SCOPED_TRACE(form.name);
    FiveByFour();
    ds->Next();
    grid->SetSelectedIndex(0);
    bool done = false;
    ds->Fields(0)->OnChange = [&](db::TField*) {
      if (done) return;
      done = true;
      grid->Columns()->Delete(2);
    };
    Import(form.in, form.bytes);
    ds->Fields(0)->OnChange = nullptr;
    const Rows rows = TableRows();
    EXPECT_EQ(rows[1], (std::vector<ui::String>{u"p", u"q", u"r2c3", u"r2c4"}));
  }
}

TEST_F(ImportTest, NumberTextThatLosesCharactersIsRefusedNotChanged) {
  std::vector<ui::String> asked;
  ui::SetMessageBoxHook([&](const ui::TMessageBoxRequest& R) {
    asked.push_back(R.Text);
    return ui::IDYES;
  });
  struct Case {
    std::string text;
    const char16_t* stored;  // "": refused, the field keeps 7
  } cases[] = {
      {"12", u"12"},      {" 12 ", u"12"},
      {"1,234", u"1234"}, {"12.5", nullptr},
      {"12,5", nullptr},  {"abc", nullptr},
      {"1a2", nullptr},   {"\xef\xbc\x91\xef\xbc\x92", nullptr},  // full-width 12, as UTF-8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Build({{u"S", db::ftString, 10}, {u"N", db::ftInteger}}, {{Variant(u"s"), Variant(7)}});
    grid->SetSelectedIndex(0);
    asked.clear();
    const std::u16string text = rtl::U(c.text.c_str());
    std::string bytes;
    for (char16_t u : u"t\t" + text) {
      bytes += static_cast<char>(u & 0xff);
      bytes += static_cast<char>(u >> 8);
    }
    Import(ImportClassOf<TDBGridExImportAsUnicodeText>, bytes);
    if (ds->State() != db::dsBrowse) ds->Post();
    ds->First();
    EXPECT_EQ(ds->Fields(0)->AsString(), u"t");
    EXPECT_EQ(ds->Fields(1)->AsString(), c.stored ? ui::String(c.stored) : ui::String(u"7"));
    EXPECT_EQ(asked.size(), c.stored ? 0u : 1u);
  }
  ui::SetMessageBoxHook(nullptr);
}

// A line refused half way, answered No, ends the import with the record it
// was writing left as it was, through each reader; the lines before stay.
TEST_F(ImportTest, ALineRefusedAndAnsweredNoLeavesItsRecordWhole) {
  Build({{u"A", db::ftString, 10}, {u"B", db::ftString, 10}, {u"S", db::ftString, 10}},
        {{Variant(u"5"), Variant(u"6"), Variant(u"t")}, {Variant(u"7"), Variant(u"x"), Variant(u"u")}});
  grid->SetOptions(grid->Options() - dgTitles);
  const std::string typed = Export(ExportClassOf<TDBGridExExportAsVCLDBIF>);
  const std::string text = std::string("5\t6\tt\r\n7\tx\tu\r\n") + '\0';
  struct Case {
    const char* name;
    TDBGridExImportClass in;
    std::string bytes;
  } cases[] = {
      {"text", ImportClassOf<TDBGridExImportAsText>, text},
      {"unicode text", ImportClassOf<TDBGridExImportAsUnicodeText>, Wide(text)},
      {"vcldbif", ImportClassOf<TDBGridExImportAsVCLDBIF>, typed},
  };
  std::size_t asked = 0;
  ui::SetMessageBoxHook([&](const ui::TMessageBoxRequest&) {
    ++asked;
    return ui::IDNO;
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build({{u"A", db::ftInteger}, {u"B", db::ftInteger}, {u"S", db::ftString, 10}},
          {{Variant(1), Variant(10), Variant(u"s1")},
           {Variant(2), Variant(20), Variant(u"s2")},
           {Variant(3), Variant(30), Variant(u"s3")}});
    grid->SetSelectedIndex(0);
    asked = 0;
    EXPECT_THROW(Import(c.in, c.bytes), rtl::EAbort);
    EXPECT_EQ(asked, 1u);
    EXPECT_EQ(ds->State(), db::dsBrowse);
    EXPECT_EQ(TableRows(), (Rows{{u"5", u"6", u"t"}, {u"2", u"20", u"s2"}, {u"3", u"30", u"s3"}}));
  }
  ui::SetMessageBoxHook(nullptr);
}

// A text the string field would keep only in part is asked about as any
// refused value, through each reader: Yes leaves the cell as it was.
TEST_F(ImportTest, TextLongerThanItsFieldIsRefusedNotCut) {
  Build({{u"S", db::ftString, 20}, {u"W", db::ftWideString, 20}},
        {{Variant(u"0123456789X"), Variant(u"中文中文中文")}, {Variant(u"ok"), Variant(u"中文")}});
  grid->SetOptions(grid->Options() - dgTitles);
  const std::string typed = Export(ExportClassOf<TDBGridExExportAsVCLDBIF>);
  const std::string text = Export(ExportClassOf<TDBGridExExportAsUnicodeText>);
  std::size_t asked = 0;
  ui::SetMessageBoxHook([&](const ui::TMessageBoxRequest&) {
    ++asked;
    return ui::IDYES;
  });
  struct Case {
    const char* name;
    TDBGridExImportClass in;
    std::string bytes;
  } cases[] = {
      {"unicode text", ImportClassOf<TDBGridExImportAsUnicodeText>, text},
      {"vcldbif", ImportClassOf<TDBGridExImportAsVCLDBIF>, typed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build({{u"S", db::ftString, 10}, {u"W", db::ftWideString, 5}},
          {{Variant(u"a"), Variant(u"b")}, {Variant(u"c"), Variant(u"d")}});
    grid->SetSelectedIndex(0);
    asked = 0;
    Import(c.in, c.bytes);
    EXPECT_EQ(asked, 2u);
    EXPECT_EQ(TableRows(), (Rows{{u"a", u"b"}, {u"ok", u"中文"}}));
  }
  ui::SetMessageBoxHook(nullptr);
}

}  // namespace
