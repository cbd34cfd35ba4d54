// The clipboard: text and a registered binary format round trip, nested opens,
// text of other programs read with CR LF ends, rich text and CSV under their
// MIME names.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <cstring>

#include "platform/runtime/codepage.h"
#include "platform/ui/core/clipboard.h"
#include "tests/platform/ui/harness.h"

namespace {

using namespace ui;

TEST(ClipboardTest, TextAndARegisteredBinaryFormatRoundTrip) {
  uitest::Harness h;
  const unsigned fmt = RegisterClipboardFormat(u"VCLDBIF");
  EXPECT_GE(fmt, 0xC000u);
  EXPECT_EQ(RegisterClipboardFormat(u"vcldbif"), fmt);  // names ignore case
  EXPECT_NE(RegisterClipboardFormat(u"Csv"), fmt);
  EXPECT_EQ(ClipboardFormatName(fmt), u"VCLDBIF");
  EXPECT_EQ(RegisterClipboardFormat(u""), 0u);

  const std::vector<std::uint8_t> blob = {0, 1, 2, 0xFF, 0, 0x80, 7};
  TClipboard* cb = Clipboard();
  cb->Open();
  cb->SetAsText(u"列1\t列2\r\n");
  cb->SetBuffer(fmt, blob.data(), blob.size());
  // Nothing shows before the outermost Close.
  EXPECT_NE(QApplication::clipboard()->text(), QStringLiteral("列1\t列2\r\n"));
  cb->Close();
  // Other programs get LF line ends; the components read back what they gave.
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("列1\t列2\n"));
  EXPECT_TRUE(cb->HasFormat(CF_UNICODETEXT));
  EXPECT_TRUE(cb->HasFormat(CF_TEXT));
  EXPECT_TRUE(cb->HasFormat(fmt));
  EXPECT_EQ(cb->AsText(), u"列1\t列2\r\n");
  EXPECT_EQ(cb->GetBuffer(fmt), blob);
  // 8-bit text comes in the system code page (GBK), closed by a zero.
  std::vector<std::uint8_t> ansi = cb->GetBuffer(CF_TEXT);
  ASSERT_EQ(ansi.size(), 10u);
  EXPECT_EQ(ansi[0], 0xC1);
  EXPECT_EQ(ansi.back(), 0);
  std::vector<std::uint8_t> wide = cb->GetBuffer(CF_UNICODETEXT);
  EXPECT_EQ(wide.size(), 2 * 7u + 2);

  // A write outside Open replaces everything held.
  const char gbk[] = "\xD6\xD0";  // 中
  cb->SetBuffer(CF_TEXT, gbk, sizeof gbk);
  EXPECT_EQ(cb->AsText(), u"中");
  EXPECT_FALSE(cb->HasFormat(fmt));
  EXPECT_TRUE(cb->GetBuffer(fmt).empty());
  cb->Clear();
  EXPECT_FALSE(cb->HasFormat(CF_TEXT));
  EXPECT_EQ(cb->AsText(), u"");
}

}  // namespace

namespace {

using namespace ui;

TEST(ClipboardTest, MovableBlocksCarryAFormatBothWays) {
  uitest::Harness h;
  const unsigned fmt = RegisterClipboardFormat(u"Csv");
  const char csv[] = "a;b\r\n1;2\r\n";
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof csv);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), sizeof csv);
  std::memcpy(GlobalLock(block), csv, sizeof csv);
  EXPECT_FALSE(GlobalUnlock(block));  // last lock gone

  TClipboard* cb = Clipboard();
  cb->Open();
  cb->SetAsText(u"x");
  cb->SetAsHandle(fmt, block);  // the clipboard takes the block
  cb->Close();
  EXPECT_EQ(GlobalSize(block), 0u);  // freed: a stale handle reads as nothing
  EXPECT_EQ(GlobalLock(block), nullptr);
  EXPECT_EQ(GlobalFree(block), block);
  EXPECT_EQ(cb->AsText(), u"x");

  HGLOBAL got = cb->GetAsHandle(fmt);
  ASSERT_NE(got, nullptr);
  ASSERT_EQ(GlobalSize(got), sizeof csv);
  EXPECT_EQ(std::memcmp(GlobalLock(got), csv, sizeof csv), 0);
  GlobalUnlock(got);
  // Text formats come as blocks too; an absent format gives none.
  HGLOBAL text = cb->GetAsHandle(CF_UNICODETEXT);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(GlobalSize(text), 4u);
  EXPECT_EQ(cb->GetAsHandle(RegisterClipboardFormat(u"Rich Text Format")), nullptr);

  // A bad handle is refused and what the clipboard held stays.
  int notABlock = 0;
  EXPECT_THROW(cb->SetAsHandle(fmt, &notABlock), rtl::Exception);
  EXPECT_EQ(cb->AsText(), u"x");
  EXPECT_TRUE(cb->HasFormat(fmt));
}

}  // namespace

namespace {

using namespace ui;

// Text another Linux program put on the clipboard, read by the components'
// text readers, which split lines at CR LF.
TEST(ClipboardTest, TextFromOtherProgramsReadsWithCrLfEnds) {
  uitest::Harness h;
  struct Case {
    QString put;
    String want;
  } cases[] = {
      {QStringLiteral("p\tq\nr\ts\n"), u"p\tq\r\nr\ts\r\n"}, {QStringLiteral("a\rb"), u"a\r\nb"},
      {QStringLiteral("a\r\nb\r\n"), u"a\r\nb\r\n"},  // kept, not doubled
      {QStringLiteral("a\n\r\nb\r"), u"a\r\n\r\nb\r\n"},     {QStringLiteral("中\n"), u"中\r\n"},
  };
  TClipboard* cb = Clipboard();
  for (const Case& c : cases) {
    QApplication::clipboard()->setText(c.put);
    std::vector<std::uint8_t> wide = cb->GetBuffer(CF_UNICODETEXT);
    String got;
    for (std::size_t i = 0; i + 1 < wide.size(); i += 2)
      got.push_back(static_cast<char16_t>(wide[i] | wide[i + 1] << 8));
    EXPECT_EQ(got, c.want + u'\0') << c.put.toStdString();
    std::vector<std::uint8_t> ansi = cb->GetBuffer(CF_TEXT);
    EXPECT_EQ(rtl::DecodeText(std::string_view(reinterpret_cast<const char*>(ansi.data()), ansi.size() - 1),
                              rtl::CP_ACP),
              c.want)
        << c.put.toStdString();
  }
}

// Word processors and spreadsheets find rich text and CSV under their MIME
// names; the registered names keep the bytes as written, the common names
// leave the closing zero out.
TEST(ClipboardTest, RichTextAndCsvAreAlsoPublishedUnderTheirMimeNames) {
  uitest::Harness h;
  const unsigned rtf = RegisterClipboardFormat(u"Rich Text Format");
  const unsigned csv = RegisterClipboardFormat(u"Csv");
  const unsigned other = RegisterClipboardFormat(u"VCLDBIF");
  const char rtfBytes[] = "{\\rtf1 x}";
  const char csvBytes[] = "\"a\";\"b\"";
  TClipboard* cb = Clipboard();
  cb->Open();
  cb->SetBuffer(rtf, rtfBytes, sizeof rtfBytes);
  cb->SetBuffer(csv, csvBytes, sizeof csvBytes);
  cb->SetBuffer(other, "VCLDBIF\0", 8);
  cb->Close();
  const QMimeData* d = QApplication::clipboard()->mimeData();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->data(QStringLiteral("text/rtf")), QByteArray("{\\rtf1 x}"));
  EXPECT_EQ(d->data(QStringLiteral("text/csv")), QByteArray("\"a\";\"b\""));
  EXPECT_EQ(cb->GetBuffer(rtf).size(), sizeof rtfBytes);
  EXPECT_EQ(cb->GetBuffer(csv).size(), sizeof csvBytes);
  const QStringList formats = d->formats();
  EXPECT_EQ(formats.filter(QStringLiteral("text/")).size(), 2) << formats.join(u' ').toStdString();
}

// Linux programs read text/csv in UTF-8 with LF line ends: the format's bytes
// in the system code page are converted, and the text itself, with the
// characters that page lacks, may replace them; the registered format keeps
// its bytes.
TEST(ClipboardTest, CsvIsPublishedInUtf8WithLineFeeds) {
  uitest::Harness h;
  const unsigned csv = RegisterClipboardFormat(u"Csv");
  const std::string gbk = rtl::EncodeText(u"\"第1轴\";\"x\"\r\n\"2\";\"\"", rtl::CP_ACP) + '\0';
  TClipboard* cb = Clipboard();
  cb->SetBuffer(csv, gbk.data(), gbk.size());
  const QMimeData* d = QApplication::clipboard()->mimeData();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->data(QStringLiteral("text/csv")), QByteArray("\"第1轴\";\"x\"\n\"2\";\"\""));
  EXPECT_EQ(cb->GetBuffer(csv), std::vector<std::uint8_t>(gbk.begin(), gbk.end()));

  cb->Open();
  cb->SetBuffer(csv, gbk.data(), gbk.size());
  cb->SetCommonText(csv, u"\"第1轴 \U0001F600\"\r\n");
  cb->Close();
  d = QApplication::clipboard()->mimeData();
  EXPECT_EQ(d->data(QStringLiteral("text/csv")), QByteArray("\"第1轴 \xF0\x9F\x98\x80\"\n"));
  EXPECT_EQ(cb->GetBuffer(csv), std::vector<std::uint8_t>(gbk.begin(), gbk.end()));
  // A format without a common name gets nothing.
  cb->SetCommonText(RegisterClipboardFormat(u"VCLDBIF"), u"x");
  EXPECT_TRUE(cb->HasFormat(csv));
}

}  // namespace
