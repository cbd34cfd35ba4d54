// The data grid's paint cost must follow the screen, not the dataset: a full
// 1920 x 1080 paint, a scroll by one row and a scroll by one page, with the
// grid bound to the in-memory dataset holding 1,000 and 1,000,000 records, in
// one run; and the grid's paints next to a raw QPainter drawing the same
// picture. Prints the 1M / 1k ratio of each and the grid / raw ratio.
#include <QApplication>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QStaticText>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include "components/extended/data/ext_memory_data.h"
#include "grid/core/columns/column_ex.h"
#include "grid/core/columns/column_title_ex.h"
#include "grid/core/columns/db_grid_columns_ex.h"
#include "grid/core/custom_db_grid_ex.h"
#include "grid/core/db_grid_ex_module.h"
#include "grid/editor_support/button_faces.h"
#include "platform/data/data_source.h"
#include "platform/ui/widgets/forms.h"
#include "platform/ui/core/qt_bridge.h"
#include "bench/pin_core.h"
#include "bench/rounds.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kFields = 12;

// A dataset of Records rows: a number and eleven short texts per record.
struct Table {
  ext::TExtMemoryData ds{nullptr};
  db::TDataSource src{nullptr};
  explicit Table(int Records) {
    ds.FieldDefs().Add(u"No", db::ftInteger);
    for (int f = 1; f < kFields; ++f) ds.FieldDefs().Add(u"Text" + rtl::IntToStr(f), db::ftString, 16);
    src.SetDataSet(&ds);
    ds.Open();
    ds.DisableControls();
    for (int r = 0; r < Records; ++r) {
      ds.Append();
      ds.Fields(0)->SetAsInteger(r + 1);
      for (int f = 1; f < kFields; ++f)
        ds.Fields(f)->SetAsString(u"r" + rtl::IntToStr(r) + u"c" + rtl::IntToStr(f));
      ds.Post();
    }
    ds.First();
    ds.EnableControls();
  }
};

class TBenchDBGrid : public grid::TDBGridEx {
 public:
  using grid::TDBGridEx::TDBGridEx;
  // The whole client painted onto the image, as a window paint would.
  void PaintOnto(QImage& Img) {
    QPainter p(&Img);
    Canvas()->Attach(&p);
    PaintClient();
    Canvas()->Detach();
  }
};

// A shown grid filling the screen, bound to its table.
struct ScreenGrid {
  Table table;
  ui::TForm* form;
  TBenchDBGrid* grid;
  explicit ScreenGrid(int Records) : table(Records) {
    form = new ui::TForm(ui::Application);
    form->AfterConstruction();
    form->SetBounds(0, 0, kWidth, kHeight);
    grid = new TBenchDBGrid(form);
    grid->SetParent(form);
    grid->SetAlign(ui::alClient);
    grid->SetOptionsEx(grid->OptionsEx() + grid::dghShowRecNo);
    grid->SetDataSource(&table.src);
    form->Show();
    QApplication::processEvents();
  }
  ~ScreenGrid() {
    grid->SetDataSource(nullptr);
    delete form;
  }
  // One row or one page down, the uncovered part painted; back to the top
  // before the end.
  void Scroll(int Code) {
    NearTop();
    grid->Perform(ui::WM_VSCROLL, static_cast<ui::WPARAM>(Code), 0);
    grid->Update();
  }
  // One page down, the window's paint left pending (a scroll paints the
  // window at once unless the grid's updates are held): the next paint is
  // the first of the rows now shown. Back at the top, the first page down
  // only takes the current record to the bottom of the screen, which shows
  // no new row: that one is made untimed, so that every timed paint shows
  // new rows. Answers whether the top row moved.
  bool PageUnpainted() {
    if (NearTop()) {
      grid->Perform(ui::WM_VSCROLL, static_cast<ui::WPARAM>(ui::SB_PAGEDOWN), 0);
      grid->Update();
    }
    const rtl::String before = TopText();
    grid::TGridUpdateLock hold(grid);
    grid->Perform(ui::WM_VSCROLL, static_cast<ui::WPARAM>(ui::SB_PAGEDOWN), 0);
    return TopText() != before;
  }

 private:
  bool NearTop() {
    if (table.ds.RecNo() + 2 * grid->VisibleRowCount() >= table.ds.RecordCount()) {
      table.ds.First();
      grid->Update();
      return true;
    }
    return false;
  }
  // The first text column of the top data row.
  rtl::String TopText() {
    const int old = grid->SetDrawRecord(0);
    const rtl::String text = table.ds.Fields(1)->AsString();
    grid->RestoreDrawRecord(old);
    return text;
  }
};

// The peers: a raw QPainter drawing the grid's whole picture from the screen
// the grid shows. They are fair in that they do what the grid does:
// - the same picture: every cell filled, fixed cells (titles, indicator) with
//   the grid's face (the style's tool-button face at rest under the mouse,
//   drawn once per size and copied, as the grid keeps its faces), data cells
//   in the window colour, the band right of the last column and below the
//   last row filled, lines batched per colour (dark round fixed cells, light
//   round data cells) and drawn once per colour before the cells, as the grid
//   does, numbers right-aligned, record numbers centred in the indicator in
//   the grid's font one point smaller (the font the grid makes for them), the
//   current-record arrow; texts are clipped only where they do not fit, as
//   the grid clips;
// - the same moment: they are given the screen (positions and texts) the
//   grid shows after each scroll, read untimed before any side paints, and
//   are timed on the same paint as the grid: the first paint of rows new on
//   the screen, or a repaint of the screen already painted.
// Two ways to draw the texts, each the stronger peer for one paint:
// - drawn: each text with QPainter::drawText, measured with the font's
//   metrics where it is aligned; Qt lays it out on each call. The cheaper
//   way for texts shown once: the first paint of new rows.
// - prepared: each text laid out once (QStaticText) when first drawn after
//   the screen was read, and only looked up on each later paint of that
//   screen. The cheaper way for a repaint.
struct ScreenPicture {
  enum class Texts { Drawn, Prepared };
  struct Cell {
    QRect rect;
    QString text;
    bool fixed;
    bool right;
    bool number;  // a record number in the indicator
    bool current;
  };
  std::vector<Cell> cells;
  std::vector<QRect> background;  // the client right of the last column and below the last row
  QFont font, small;
  QFontMetrics fontMetrics, smallMetrics;
  QRect arrowCell;
  QColor window, text, dark, light, ground, currentGround;
  // The fixed cells' faces by size and ground, drawn once.
  std::vector<std::pair<std::pair<QSize, QRgb>, QImage>> faces;
  // The texts of the screen read last, laid out, per font (cells, numbers).
  QHash<QString, QStaticText> prepared[2];

  explicit ScreenPicture(TBenchDBGrid* Grid)
      : font(ui::qt::CachedQFont(*Grid->Font())),
        small(SmallFont(Grid)),
        fontMetrics(font),
        smallMetrics(small) {
    window = ui::qt::ToQColor(Grid->Color());
    text = ui::qt::ToQColor(ui::clWindowText);
    dark = QColor(128, 128, 128);
    light = QColor(192, 192, 192);
    ground = ui::qt::ToQColor(Grid->FixedColor());
    currentGround = ui::qt::ToQColor(grid::BlendColorsPercent(Grid->FixedColor(), ui::clBlack, 10));
    Read(Grid);
  }

  // The grid's font one point smaller, as the grid makes it for record
  // numbers (its size in points, also where the font was given in pixels).
  static QFont SmallFont(TBenchDBGrid* Grid) {
    ui::TFont smaller;
    smaller.Assign(Grid->Font());
    smaller.SetSize(smaller.Size() - 1);
    return ui::qt::CachedQFont(smaller);
  }

  // The screen the grid shows now: its cells, their texts and the rest.
  void Read(TBenchDBGrid* Grid) {
    prepared[0].clear();
    prepared[1].clear();
    cells.clear();
    background.clear();
    arrowCell = QRect();
    const int top = Grid->TopDataOffset();
    const int w = Grid->ClientWidth(), h = Grid->ClientHeight();
    int right = 0, bottom = 0;
    for (int r = 0; r < Grid->RowCount(); ++r)
      for (int c = 0; c < Grid->ColCount(); ++c) {
        const ui::TRect cell = Grid->CellRangeRect(c, r, c, r);
        if (cell.Right <= cell.Left || cell.Bottom <= cell.Top) continue;
        right = std::max(right, cell.Right + 1);
        bottom = std::max(bottom, cell.Bottom + 1);
        const int dataRow = r - top;
        Cell raw{ui::qt::Q(cell), QString(), r < top || c == 0, false, false, false};
        if (c > 0) {
          grid::TColumnEx* column = Grid->VisibleColumns()[static_cast<std::size_t>(c - 1)];
          if (dataRow < 0) {
            raw.text = ui::qt::Q(column->Title()->Caption());
          } else {
            const int old = Grid->SetDrawRecord(dataRow);
            raw.text = ui::qt::Q(column->DisplayText());
            raw.right = column->Alignment() == ui::taRightJustify;
            Grid->RestoreDrawRecord(old);
          }
        } else if (dataRow >= 0) {
          const int old = Grid->SetDrawRecord(dataRow);
          raw.text = QString::number(Grid->DataSource()->DataSet()->RecNo());
          Grid->RestoreDrawRecord(old);
          raw.number = true;
          raw.current = r == Grid->Row();
          if (raw.current) arrowCell = raw.rect;
        }
        if (raw.fixed) Face(raw.rect.size() + QSize(2, 2), raw.current ? currentGround : ground);
        cells.push_back(raw);
      }
    if (right < w) background.emplace_back(right, 0, w - right, h);
    if (bottom < h) background.emplace_back(0, bottom, std::min(right, w), h - bottom);
  }

  const QImage& Face(QSize Size, const QColor& Ground) {
    const auto key = std::make_pair(Size, Ground.rgb());
    for (const auto& f : faces)
      if (f.first == key) return f.second;
    QImage face(Size, QImage::Format_RGB32);
    face.fill(Ground);
    QPainter q(&face);
    q.setRenderHint(QPainter::Antialiasing, true);
    QStyleOptionToolButton opt;
    opt.rect = QRect(QPoint(0, 0), Size);
    opt.palette = QApplication::palette();
    opt.state =
        QStyle::State_Enabled | QStyle::State_MouseOver | QStyle::State_Raised | QStyle::State_AutoRaise;
    opt.subControls = QStyle::SC_ToolButton;
    QApplication::style()->drawComplexControl(QStyle::CC_ToolButton, &opt, &q, nullptr);
    q.end();
    faces.emplace_back(key, face);
    return faces.back().second;
  }

  const QStaticText& Prepared(const QString& Text, bool Number) {
    QHash<QString, QStaticText>& kept = prepared[Number ? 1 : 0];
    auto at = kept.constFind(Text);
    if (at != kept.constEnd()) return *at;
    QStaticText t(Text);
    t.setTextFormat(Qt::PlainText);
    t.setPerformanceHint(QStaticText::AggressiveCaching);
    t.prepare(QTransform(), Number ? small : font);
    return *kept.insert(Text, t);
  }

  void PaintOnto(QImage& Img, Texts How) {
    QPainter p(&Img);
    std::vector<QLine> darkLines, lightLines;
    darkLines.reserve(cells.size() * 2);
    lightLines.reserve(cells.size() * 2);
    for (const QRect& r : background) p.fillRect(r, window);
    // The lines first, as the grid draws them: the fixed cells' faces then
    // cover the lines round them.
    for (const Cell& c : cells) {
      const QRect& r = c.rect;
      std::vector<QLine>& lines = c.fixed ? darkLines : lightLines;
      lines.emplace_back(r.right() + 1, r.top(), r.right() + 1, r.bottom() + 1);
      lines.emplace_back(r.left(), r.bottom() + 1, r.right() + 1, r.bottom() + 1);
    }
    p.setPen(dark);
    p.drawLines(darkLines.data(), static_cast<int>(darkLines.size()));
    p.setPen(light);
    p.drawLines(lightLines.data(), static_cast<int>(lightLines.size()));
    for (const Cell& c : cells) {
      const QRect& r = c.rect;
      if (c.fixed)
        p.drawImage(r.topLeft() - QPoint(1, 1),
                    Face(r.size() + QSize(2, 2), c.current ? currentGround : ground));
      else
        p.fillRect(r, window);
      if (c.text.isEmpty()) continue;
      const QFont& f = c.number ? small : font;
      if (!(p.font() == f)) p.setFont(f);
      if (p.pen().color() != text) p.setPen(text);
      const QStaticText* t = How == Texts::Prepared ? &Prepared(c.text, c.number) : nullptr;
      const QFontMetrics& m = c.number ? smallMetrics : fontMetrics;
      // Measured either way: whether a text fits, and so is clipped or not,
      // is decided as the grid decides it.
      const int tw = t ? static_cast<int>(t->size().width()) : m.horizontalAdvance(c.text);
      const int th = t ? static_cast<int>(t->size().height()) : m.height();
      const QRect box = c.number ? r.adjusted(0, 0, -11, 0) : r.adjusted(2, 2, -2, -2);
      const int x = c.number  ? box.left() + (box.width() - tw) / 2
                    : c.right ? box.right() + 1 - tw
                              : box.left();
      const int y = c.number ? box.top() + (box.height() - th) / 2 : box.top();
      const bool fits = x >= box.left() && x + tw <= box.right() + 1 && y + th <= box.bottom() + 1;
      if (!fits) p.setClipRect(box);
      if (t)
        p.drawStaticText(x, y, *t);
      else
        p.drawText(x, y + m.ascent(), c.text);
      if (!fits) p.setClipping(false);
    }
    if (!arrowCell.isNull()) {
      const QRect& r = arrowCell;
      const int y = (r.top() + r.bottom()) / 2;
      const QPoint arrow[3] = {{r.right() - 7, y - 4}, {r.right() - 3, y}, {r.right() - 7, y + 4}};
      p.setPen(Qt::NoPen);
      p.setBrush(dark);
      p.drawPolygon(arrow, 3);
    }
  }
};

struct Module {
  Module() {
    grid::InitEditorTools();
    grid::InitDBGridEx();
  }
  ~Module() {
    grid::DoneDBGridEx();
    grid::DoneEditorTools();
  }
};

// Made once in main, freed before the module stops.
ScreenGrid* g1k = nullptr;
ScreenGrid* g1M = nullptr;
ScreenGrid& Grid1k() { return *g1k; }
ScreenGrid& Grid1M() { return *g1M; }
ScreenGrid& GridOf(int Records) { return Records == 1000 ? Grid1k() : Grid1M(); }

void BM_FullPaint(benchmark::State& state) {
  ScreenGrid& g = GridOf(static_cast<int>(state.range(0)));
  QImage img(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) g.grid->PaintOnto(img);
}
BENCHMARK(BM_FullPaint)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_FullPaintRaw(benchmark::State& state) {
  ScreenPicture raw(GridOf(static_cast<int>(state.range(0))).grid);
  QImage img(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) raw.PaintOnto(img, ScreenPicture::Texts::Prepared);
}
BENCHMARK(BM_FullPaintRaw)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ScrollRow(benchmark::State& state) {
  ScreenGrid& g = GridOf(static_cast<int>(state.range(0)));
  for (auto _ : state) g.Scroll(ui::SB_LINEDOWN);
}
BENCHMARK(BM_ScrollRow)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_ScrollPage(benchmark::State& state) {
  ScreenGrid& g = GridOf(static_cast<int>(state.range(0)));
  for (auto _ : state) g.Scroll(ui::SB_PAGEDOWN);
}
BENCHMARK(BM_ScrollPage)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Side by side in rounds (bench/rounds.h): the grid and its peer on the same
// screen, and the 1M grid next to the 1k one, the side that goes first
// rotating from round to round.
void PrintTable() {
  ScreenGrid& small = Grid1k();
  ScreenGrid& large = Grid1M();
  small.table.ds.First();
  large.table.ds.First();
  QApplication::processEvents();
  ScreenPicture rawSmall(small.grid), rawLarge(large.grid);
  QImage img(kWidth, kHeight, QImage::Format_RGB32);
  const int rounds = bench::RoundsOr(60);
  auto time = [](auto&& Fn) {
    const auto start = bench::RoundClock::now();
    Fn();
    return bench::MsSince(start);
  };
  std::printf("\ndata grid %dx%d on the in-memory dataset, %d columns, %zu cells shown\n", kWidth, kHeight,
              kFields, rawSmall.cells.size());
  bench::PrintMethod("the screen the grid shows; the peer reads it (untimed) before either side paints",
                     rounds);
  struct Pair {
    const char* records;
    ScreenGrid& g;
    ScreenPicture& raw;
  };
  for (Pair pair : {Pair{"1k", small, rawSmall}, Pair{"1M", large, rawLarge}}) {
    ScreenGrid& g = pair.g;
    ScreenPicture& raw = pair.raw;
    using Texts = ScreenPicture::Texts;
    // A repaint: the screen painted already, painted again.
    g.grid->PaintOnto(img);
    raw.Read(g.grid);
    std::vector<bench::Side> repaint = {
        {"grid", [&] { return time([&] { g.grid->PaintOnto(img); }); }},
        {"prepared", [&] { return time([&] { raw.PaintOnto(img, Texts::Prepared); }); }},
        {"drawText", [&] { return time([&] { raw.PaintOnto(img, Texts::Drawn); }); }}};
    bench::PrintCase(std::string("repaint, ") + pair.records + " records", repaint,
                     bench::Alternate(repaint, rounds), "ms", "<= 1.1 x prepared");
    // The first paint of the rows a page down brings, each side from the same
    // state: scrolled, the screen read, nothing of it painted yet.
    int stale = 0;
    auto firstPaint = [&](auto&& Paint) {
      stale += !g.PageUnpainted();
      raw.Read(g.grid);
      const double ms = time(Paint);
      g.grid->Update();
      return ms;
    };
    std::vector<bench::Side> first = {
        {"grid", [&] { return firstPaint([&] { g.grid->PaintOnto(img); }); }},
        {"drawText", [&] { return firstPaint([&] { raw.PaintOnto(img, Texts::Drawn); }); }},
        {"prepared", [&] { return firstPaint([&] { raw.PaintOnto(img, Texts::Prepared); }); }}};
    bench::PrintCase(std::string("first paint of new rows, ") + pair.records + " records", first,
                     bench::Alternate(first, rounds), "ms", "<= 1.2 x drawText");
    std::printf("  first paints that showed no new row: %d\n", stale);
  }
  small.table.ds.First();
  large.table.ds.First();
  QApplication::processEvents();
  std::vector<bench::Side> full = {{"1M", [&] { return time([&] { large.grid->PaintOnto(img); }); }},
                                   {"1k", [&] { return time([&] { small.grid->PaintOnto(img); }); }}};
  bench::PrintCase("full paint, 1M next to 1k records", full, bench::Alternate(full, rounds));
  std::vector<bench::Side> row = {{"1M", [&] { return time([&] { large.Scroll(ui::SB_LINEDOWN); }); }},
                                  {"1k", [&] { return time([&] { small.Scroll(ui::SB_LINEDOWN); }); }}};
  bench::PrintCase("scroll by a row, 1M next to 1k records", row, bench::Alternate(row, rounds));
  std::vector<bench::Side> page = {{"1M", [&] { return time([&] { large.Scroll(ui::SB_PAGEDOWN); }); }},
                                   {"1k", [&] { return time([&] { small.Scroll(ui::SB_PAGEDOWN); }); }}};
  bench::PrintCase("scroll by a page, 1M next to 1k records", page, bench::Alternate(page, rounds));
}

}  // namespace

int main(int argc, char** argv) {
  std::printf("pinned to core %d\n", PinToOneCore());
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  ui::InitApplication(argc, argv);
  {
    Module module;
    auto small = std::make_unique<ScreenGrid>(1000);
    auto large = std::make_unique<ScreenGrid>(1000000);
    g1k = small.get();
    g1M = large.get();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    PrintTable();
    benchmark::Shutdown();
  }
  ui::DoneApplication();
  return 0;
}
