// The export framework and its writers: byte goldens of the text, UTF-16,
// CSV and rich-text writers, the current-cell export, footer sums, and the
// CSV and rich text read back (Python's csv module, a rich-text decoder of
// the test's own, unrtf).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "grid/core/columns/column_title_ex.h"
#include "grid/core/columns/column_footer_ex.h"
#include "grid/transfer/db_grid_ex_export_as_rtf.h"
#include "grid/transfer/db_grid_ex_export_as_text.h"
#include "platform/data/fields.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/format_settings.h"
#include "platform/ui/paint/graphics.h"
#include "tests/grid/transfer/transfer_fixture.h"

namespace {

using namespace grid;
using rtl::Variant;
using transfertest::TransferGrid;
using transfertest::Wide;

// Runs a command and answers what it wrote to its standard output.
std::string RunCommand(const std::string& Command) {
  std::string out;
  FILE* p = popen(Command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

bool HasTool(const std::string& Name) {
  return std::system(("command -v " + Name + " > /dev/null 2>&1").c_str()) == 0;
}

struct TempDir {
  std::string path;
  TempDir() {
    std::string tmpl = ::testing::TempDir() + "grid_transfer_XXXXXX";
    path = mkdtemp(tmpl.data()) ? tmpl : std::string();
  }
  ~TempDir() {
    if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
  }
  std::string Write(const std::string& Name, const std::string& Bytes) const {
    const std::string file = path + "/" + Name;
    std::ofstream(file, std::ios::binary) << Bytes;
    return file;
  }
};

struct ExportTest : TransferGrid {};

TEST_F(ExportTest, TextWritersGiveTheirBytes) {
  Build({{u"X", db::ftString, 20}, {u"Y", db::ftString, 20}},
        {{Variant(u"a"), Variant(u"b")}, {Variant(u"c"), Variant(u"d")}});
  struct Case {
    const char* name;
    TDBGridExExportClass exporter;
    std::string bytes;
  } cases[] = {
      {"text", ExportClassOf<TDBGridExExportAsText>, "X\tY\r\na\tb\r\nc\td"},
      {"unicode", ExportClassOf<TDBGridExExportAsUnicodeText>, Wide("X\tY\r\na\tb\r\nc\td")},
      {"csv", ExportClassOf<TDBGridExExportAsCSV>, "\"X\";\"Y\"\r\n\"a\";\"b\"\r\n\"c\";\"d\""},
  };
  for (const Case& c : cases) EXPECT_EQ(Export(c.exporter), c.bytes) << c.name;
}

TEST_F(ExportTest, CsvQuotesEveryCellAndDoublesInnerQuotes) {
  Build({{u"A", db::ftString, 20}, {u"B", db::ftString, 20}}, {{Variant(u"say \"hi\""), Variant(u"")}});
  grid->SetOptions(grid->Options() - dgTitles);
  EXPECT_EQ(Export(ExportClassOf<TDBGridExExportAsCSV>), "\"say \"\"hi\"\"\";\"\"");
  CsvSeparator = ',';
  const std::string comma = Export(ExportClassOf<TDBGridExExportAsCSV>);
  CsvSeparator = ';';
  EXPECT_EQ(comma, "\"say \"\"hi\"\"\",\"\"");
}

// The text writers read a cell for its text alone unless a handler may
// touch it: a mixed table must give the same bytes either way, and a
// column's handler must still reach the output.
TEST_F(ExportTest, TextWritersGiveTheSameBytesWithAndWithoutCellHandlers) {
  Build({{u"S", db::ftString, 20},
         {u"I", db::ftInteger},
         {u"F", db::ftFloat},
         {u"B", db::ftBoolean},
         {u"W", db::ftWideString, 20}},
        {{Variant(u"say \"hi\""), Variant(-7), Variant(2.5), Variant(true), Variant(u"\u4e2d\u6587")},
         {Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null()},
         {Variant(u"a\tb\r\nc"), Variant(2147483647), Variant(-0.125), Variant(false), Variant(u"x;y")},
         {Variant(u""), Variant(0), Variant(1e21), Variant(true), Variant(u"")}});
  const TDBGridExExportClass writers[] = {ExportClassOf<TDBGridExExportAsText>,
                                          ExportClassOf<TDBGridExExportAsUnicodeText>,
                                          ExportClassOf<TDBGridExExportAsCSV>};
  for (TDBGridExExportClass writer : writers) {
    const std::string plain = Export(writer);
    int calls = 0;
    grid->OnGetCellParams = [&](ui::TObject*, TColumnEx*, ui::TFont*, ui::TColor&, TGridDrawState) {
      ++calls;
    };
    const std::string looked = Export(writer);
    grid->OnGetCellParams = nullptr;
    EXPECT_EQ(calls, 4 * 5);
    EXPECT_EQ(plain, looked);
  }
  const std::string head = "\"S\";\"I\";\"F\";\"B\";\"W\"\r\n\"say \"\"hi\"\"\";\"-7\";\"2.5\";";
  EXPECT_EQ(Export(ExportClassOf<TDBGridExExportAsCSV>).substr(0, head.size()), head);
  Column(1)->OnGetCellParams = [](ui::TObject*, bool, TColCellParamsEx& Params) {
    Params.SetText(u"<" + Params.Text() + u">");
  };
  const std::string handled = Export(ExportClassOf<TDBGridExExportAsCSV>);
  EXPECT_NE(handled.find("\"<-7>\""), std::string::npos) << handled;
  EXPECT_NE(handled.find("\"<>\""), std::string::npos) << handled;
}

TEST_F(ExportTest, NoSelectionExportsTheCurrentCellOnly) {
  Build({{u"X", db::ftString, 20}, {u"Y", db::ftString, 20}},
        {{Variant(u"a"), Variant(u"b")}, {Variant(u"c"), Variant(u"d")}});
  ds->Next();
  grid->SetSelectedIndex(1);
  EXPECT_EQ(Export(ExportClassOf<TDBGridExExportAsText>, false), "d");
  EXPECT_EQ(ds->Fields(0)->AsString(), u"c") << "the position comes back";
}

// A file export replaces the file whole: another name of the old file still
// reads the old bytes, and an export that fails leaves the file alone.
TEST_F(ExportTest, AFileExportReplacesTheFileWhole) {
  Build({{u"X", db::ftString, 20}}, {{Variant(u"new")}});
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  const std::string file = dir.Write("out.txt", "old bytes");
  const std::string other = dir.path + "/other.txt";
  ASSERT_EQ(link(file.c_str(), other.c_str()), 0);
  auto read = [](const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  TDBGridExExportAsText text;
  text.SetDBGridEx(grid);
  text.ExportToFile(rtl::Utf8ToString(file), true);
  EXPECT_EQ(read(file), "X\r\nnew");
  EXPECT_EQ(read(other), "old bytes");

  grid->OnGetCellParams = [](ui::TObject*, TColumnEx*, ui::TFont*, ui::TColor&, TGridDrawState) {
    throw rtl::Exception(u"refused");
  };
  TDBGridExExportAsRTF rtf;
  rtf.SetDBGridEx(grid);
  EXPECT_THROW(rtf.ExportToFile(rtl::Utf8ToString(file), true), rtl::Exception);
  grid->OnGetCellParams = nullptr;
  EXPECT_EQ(read(file), "X\r\nnew");
}

// A handler that deletes a column while the export runs: the column it
// freed gives empty cells from then on, so that every row keeps its cells in
// their places, and the export reads nothing of it.
TEST_F(ExportTest, AHandlerThatDeletesAColumnLeavesItsCellsOut) {
  for (const bool footer : {false, true}) {
    SCOPED_TRACE(footer ? "footer handler" : "cell handler");
    FiveByFour();
    bool done = false;
    auto drop = [&] {
      if (done) return;
      done = true;
      grid->Columns()->Delete(2);
    };
    if (footer) {
      grid->SetFooterRowCount(1);
      grid->OnGetFooterParams = [&](ui::TObject*, int, int, TColumnEx*, ui::TFont*, ui::TColor&,
                                    ui::TAlignment&, TGridDrawState, String&) { drop(); };
    } else {
      grid->OnGetCellParams = [&](ui::TObject*, TColumnEx*, ui::TFont*, ui::TColor&, TGridDrawState) {
        drop();
      };
    }
    const std::string out = Export(ExportClassOf<TDBGridExExportAsText>);
    grid->OnGetCellParams = nullptr;
    grid->OnGetFooterParams = nullptr;
    ASSERT_TRUE(done);
    std::string expected = "A\tB\tC\tD";
    for (const char* r : {"1", "2", "3", "4", "5"}) {
      const std::string p = std::string("r") + r + "c";
      expected += "\r\n" + p + "1\t" + p + "2\t" + (footer ? p + "3" : std::string()) + "\t" + p + "4";
    }
    if (footer) expected += "\r\n\t\t\t";
    EXPECT_EQ(out, expected);
  }
}

TEST_F(ExportTest, SumFooterAddsTheExportedRecords) {
  Build({{u"N", db::ftInteger}, {u"S", db::ftString, 10}},
        {{Variant(1), Variant(u"a")}, {Variant(2), Variant::Null()}, {Variant(30), Variant(u"c")}});
  grid->SetOptions(grid->Options() - dgTitles);
  grid->SetFooterRowCount(1);
  Column(0)->Footer()->SetValueType(fvtSum);
  Column(1)->Footer()->SetValueType(fvtCount);
  EXPECT_EQ(Export(ExportClassOf<TDBGridExExportAsText>), "1\ta\r\n2\t\r\n30\tc\r\n33\t3");
}

// A packed-decimal sum is written as money when its field holds money, and
// in general form otherwise; either way from its exact decimal digits, with
// none of the noise a binary sum of 1234.57, 0.1 and 0.2 would carry.
TEST_F(ExportTest, ADecimalSumIsWrittenAsMoneyWhenItsFieldIsMoney) {
  struct Restore {
    rtl::TFormatSettings saved = rtl::FormatSettings();
    ~Restore() { rtl::FormatSettings() = saved; }
  } restore;
  rtl::TFormatSettings& fs = rtl::FormatSettings();
  fs = rtl::TFormatSettings::Invariant();
  fs.CurrencyString = u"$";
  fs.CurrencyDecimals = 2;
  struct Case {
    bool money;
    std::vector<double> values;
    const char* sum;
  };
  const Case cases[] = {{true, {1.25, 2.25}, "$3.50"},
                        {false, {1.25, 2.25}, "3.5"},
                        {false, {1234.57, 0.1, 0.2}, "1234.87"},
                        {true, {1234.57, 0.1, 0.2}, "$1,234.87"},
                        {false, {-0.1, -0.2}, "-0.3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sum);
    std::vector<std::vector<Variant>> rows;
    for (double v : c.values) rows.push_back({Variant(v)});
    Build({{u"A", db::ftBCD, 2}}, rows);
    grid->SetOptions(grid->Options() - dgTitles);
    grid->SetFooterRowCount(1);
    Column(0)->Footer()->SetValueType(fvtSum);
    auto* field = dynamic_cast<db::TBCDField*>(ds->Fields(0));
    ASSERT_NE(field, nullptr);
    field->SetCurrency(c.money);
    const std::string out = Export(ExportClassOf<TDBGridExExportAsText>);
    EXPECT_EQ(out.substr(out.rfind("\r\n") + 2), c.sum) << out;
  }
}

// Column font Tahoma 10 bold black on white, 64 pixels wide, at 96 dpi.
std::string RtfGolden(const std::vector<std::string>& Cells) {
  const std::uint32_t face = ui::ColorToRGB(ui::clBtnFace);
  std::string s = "{\\rtf0\\ansi\r\n{\\colortbl\\red0\\green0\\blue0;\\red255\\green255\\blue255;";
  if (face != 0 && face != 0xFFFFFF)
    s += "\\red" + std::to_string(face & 0xFF) + "\\green" + std::to_string((face >> 8) & 0xFF) + "\\blue" +
         std::to_string((face >> 16) & 0xFF) + ";";
  s += "}\r\n{\\fonttbl\\f0\\fnil Tahoma;}\r\n\\trowd\\trgaph40\r\n";
  int edge = 0;
  for (std::size_t i = 0; i < Cells.size(); ++i) {
    for (const char* side : {"l", "t", "b", "r"})
      s += std::string("\\clbrdr") + side + "\\brdrs\\brdrcf0\r\n";
    edge += 960;
    s += "\\clshdng10000\\clcfpat1\\cellx" + std::to_string(edge) + "\r\n";
  }
  s += "{\\trrh0\r\n";
  for (const std::string& c : Cells)
    s += "\\pard\\intbl{\\ql\\sb24\\sa24\\fs20\\b\\f0\\cf0\\cb1 " + c + "\\cell}\r\n";
  s += "\\pard\\intbl\\row}\r\n}";
  return s;
}

struct RtfExportTest : TransferGrid {
  void Prepare(const std::vector<Variant>& Row) {
    std::vector<transfertest::FieldSpec> fields;
    for (std::size_t i = 0; i < Row.size(); ++i)
      fields.push_back({u"F" + rtl::IntToStr(static_cast<int>(i)), db::ftWideString, 40});
    Build(fields, {Row});
    grid->SetOptions(grid->Options() - dgTitles);
    ui::TFont font;
    font.SetName(u"Tahoma");
    font.SetSize(10);
    font.SetStyle(ui::TFontStyles{ui::fsBold});
    font.SetColor(ui::clBlack);
    for (std::size_t i = 0; i < Row.size(); ++i) {
      Column(static_cast<int>(i))->SetFont(&font);
      Column(static_cast<int>(i))->SetColor(ui::clWhite);
      Column(static_cast<int>(i))->SetWidth(64);
    }
  }
};

TEST_F(RtfExportTest, OneRecordOfThreeColumns) {
  Prepare({Variant(u"a"), Variant(u"b"), Variant(u"c")});
  EXPECT_EQ(Export(ExportClassOf<TDBGridExExportAsRTF>), RtfGolden({"a", "b", "c"}));
}

TEST_F(RtfExportTest, TextIsEscapedForTheDocument) {
  Prepare({Variant(u"C:\\temp\\new"), Variant(u"a}b{c"), Variant(rtl::U("中文"))});
  EXPECT_EQ(Export(ExportClassOf<TDBGridExExportAsRTF>),
            RtfGolden({"C:\\\\temp\\\\new", "a\\}b\\{c", "\\u20013?\\u25991?"}));
}

TEST_F(RtfExportTest, FlatGridSpacesParagraphsByTwelve) {
  Prepare({Variant(u"a")});
  grid->SetFlat(true);
  const std::string rtf = Export(ExportClassOf<TDBGridExExportAsRTF>);
  EXPECT_NE(rtf.find("\\sb12\\sa12\\fs20"), std::string::npos);
  EXPECT_EQ(rtf.find("\\sb24"), std::string::npos);
}

TEST_F(ExportTest, PythonCsvReadsTheCellsBack) {
  if (!HasTool("python3")) GTEST_SKIP() << "python3 is not installed";
  Build({{u"Name", db::ftString, 20}, {u"Note", db::ftString, 40}},
        {{Variant(u"a;1"), Variant(u"say \"hi\"")}, {Variant(u""), Variant(u"x, y")}});
  TempDir dir;
  const std::string file = dir.Write("out.csv", Export(ExportClassOf<TDBGridExExportAsCSV>));
  const std::string rows = RunCommand(
      "python3 -c \"import csv,json,sys; "
      "print(json.dumps(list(csv.reader(open(sys.argv[1], newline=''), delimiter=';'))))\" '" +
      file + "'");
  EXPECT_EQ(rows, "[[\"Name\", \"Note\"], [\"a;1\", \"say \\\"hi\\\"\"], [\"\", \"x, y\"]]\n");
}

// The plain text of a rich-text document's cells as a reader sees it: control
// words skip, "\\uN" gives a UTF-16 unit (negative N for units above 32767)
// followed by \\ucN (1 unless set) fallback characters that are skipped, and
// each "\\cell" ends a cell. Surrogate pairs join as any UTF-16 reader does.
std::vector<std::u16string> RtfCells(const std::string& Rtf) {
  std::vector<std::u16string> cells;
  std::u16string text;
  int skipAfterUnicode = 1;
  int toSkip = 0;
  std::size_t i = 0;
  while (i < Rtf.size()) {
    const char c = Rtf[i];
    if (c == '{' || c == '}' || c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    if (c != '\\') {
      if (toSkip > 0) {
        --toSkip;
      } else {
        text.push_back(static_cast<unsigned char>(c));
      }
      ++i;
      continue;
    }
    ++i;  // a control word, symbol or escaped character
    if (i < Rtf.size() && !std::isalpha(static_cast<unsigned char>(Rtf[i]))) {
      text.push_back(static_cast<unsigned char>(Rtf[i++]));
      continue;
    }
    std::string word;
    while (i < Rtf.size() && std::isalpha(static_cast<unsigned char>(Rtf[i]))) word += Rtf[i++];
    std::string number;
    if (i < Rtf.size() && Rtf[i] == '-') number += Rtf[i++];
    while (i < Rtf.size() && std::isdigit(static_cast<unsigned char>(Rtf[i]))) number += Rtf[i++];
    if (i < Rtf.size() && Rtf[i] == ' ') ++i;  // the delimiter belongs to the word
    if (word == "u") {
      text.push_back(static_cast<char16_t>(static_cast<std::int16_t>(std::stoi(number))));
      toSkip = skipAfterUnicode;
    } else if (word == "uc") {
      skipAfterUnicode = std::stoi(number);
    } else if (word == "cell") {
      cells.push_back(text);
      text.clear();
    } else if (word == "fonttbl" || word == "colortbl") {
      // their names and entries are no cell text
      int depth = 1;
      while (i < Rtf.size() && depth > 0) {
        if (Rtf[i] == '{') ++depth;
        if (Rtf[i] == '}') --depth;
        ++i;
      }
    } else {
      toSkip = 0;
    }
  }
  return cells;
}

// unrtf drops the character after a Unicode escape, so it cannot show text
// that goes on in ASCII after Chinese: the cells are read back by the decoder
// above, and by unrtf only where its output is sound.
TEST_F(RtfExportTest, ReadersGetTheCellsBack) {
  const std::u16string chineseThenAscii = rtl::U("中文abc");
  const std::u16string beyondSixteenBits = rtl::U("\U0001F600x\U00020BB7y");
  Prepare(
      {Variant(u"C:\\temp\\new"), Variant(u"a}b{c"), Variant(chineseThenAscii), Variant(beyondSixteenBits)});
  const std::string rtf = Export(ExportClassOf<TDBGridExExportAsRTF>);
  EXPECT_EQ(RtfCells(rtf),
            (std::vector<std::u16string>{u"C:\\temp\\new", u"a}b{c", chineseThenAscii, beyondSixteenBits}));

  if (!HasTool("unrtf")) GTEST_SKIP() << "unrtf is not installed (scripts/setup installs it)";
  TempDir dir;
  const std::string file = dir.Write("out.rtf", rtf);
  // Its HTML output keeps characters beyond ASCII as numeric references.
  const std::string html = RunCommand("unrtf --html --nopict '" + file + "' 2>/dev/null");
  for (const char* cell : {"C:\\temp\\new", "a}b{c", "&#20013;&#25991;"})
    EXPECT_NE(html.find(cell), std::string::npos) << cell << "\n" << html;
}

}  // namespace
