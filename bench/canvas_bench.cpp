// One frame of a 50 x 15-cell grid (cell fills, text, one-pixel grid lines),
// drawn through TCanvas on a bitmap and through a raw QPainter on an image of
// the same size, two ways: shaping every text again with drawText, and
// drawing texts prepared once per cell text (QStaticText, as our canvas keeps
// its glyph runs); prints the times and our ratio to each. The peers clip a
// cell only where its text does not fit, as the canvas does, and run in
// alternating rounds after a warm-up run each (bench/rounds.h).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStaticText>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ui/paint/bitmap.h"
#include "platform/ui/paint/canvas.h"
#include "platform/ui/core/qt_bridge.h"
#include "bench/paint_bench_main.h"
#include "bench/rounds.h"

namespace {

constexpr int kCols = 50, kRows = 15, kCellW = 64, kCellH = 18;
constexpr int kWidth = kCols * kCellW, kHeight = kRows * kCellH;

const std::vector<ui::String>& CellTexts() {
  static const std::vector<ui::String> texts = [] {
    std::vector<ui::String> t;
    for (int i = 0; i < kCols * kRows; ++i) {
      std::string s = std::to_string(i * 37 % 100000) + "." + std::to_string(i % 100);
      t.emplace_back(s.begin(), s.end());
    }
    return t;
  }();
  return texts;
}

bool Selected(int col, int row) { return row == 3 || col == 7; }

void FrameThroughCanvas(ui::TCanvas* c) {
  const auto& texts = CellTexts();
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) {
      ui::TRect r = ui::Rect(col * kCellW, row * kCellH, (col + 1) * kCellW - 1, (row + 1) * kCellH - 1);
      bool sel = Selected(col, row);
      c->Brush()->SetColor(sel ? ui::clHighlight : ui::clWindow);
      c->Font()->SetColor(sel ? ui::clHighlightText : ui::clWindowText);
      c->TextRect(r, r.Left + 2, r.Top + 2, texts[row * kCols + col]);
    }
  }
  c->Pen()->SetColor(ui::clBtnFace);
  for (int col = 1; col <= kCols; ++col) {
    c->MoveTo(col * kCellW - 1, 0);
    c->LineTo(col * kCellW - 1, kHeight);
  }
  for (int row = 1; row <= kRows; ++row) {
    c->MoveTo(0, row * kCellH - 1);
    c->LineTo(kWidth, row * kCellH - 1);
  }
}

// The prepared peer: every cell text laid out once, before any frame.
const std::vector<QStaticText>& PreparedTexts(const QFont& font) {
  static const std::vector<QStaticText> prepared = [&font] {
    std::vector<QStaticText> v;
    for (const ui::String& t : CellTexts()) {
      v.emplace_back(ui::qt::Q(t));
      v.back().setTextFormat(Qt::PlainText);
      v.back().setPerformanceHint(QStaticText::AggressiveCaching);
      v.back().prepare(QTransform(), font);
    }
    return v;
  }();
  return prepared;
}

// Prepared: each text drawn from its layout kept since the first frame,
// instead of shaped again.
void FrameThroughQPainter(QPainter& p, const QFont& font, bool Prepared = false) {
  const auto& texts = CellTexts();
  const auto& kept = PreparedTexts(font);
  QFontMetrics fm(font);
  p.setFont(font);
  const QColor window = ui::qt::ToQColor(ui::clWindow), highlight = ui::qt::ToQColor(ui::clHighlight);
  const QColor text = ui::qt::ToQColor(ui::clWindowText),
               highlightText = ui::qt::ToQColor(ui::clHighlightText);
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) {
      QRect r(col * kCellW, row * kCellH, kCellW - 1, kCellH - 1);
      bool sel = Selected(col, row);
      p.fillRect(r, sel ? highlight : window);
      p.setPen(sel ? highlightText : text);
      const std::size_t at = static_cast<std::size_t>(row * kCols + col);
      // Clipped only where the text does not fit its cell, as the canvas
      // clips (it measures every text, from its kept widths).
      const QString s = Prepared ? QString() : ui::qt::Q(texts[at]);
      const int w = Prepared ? static_cast<int>(kept[at].size().width()) : fm.horizontalAdvance(s);
      const bool fits = 2 + w <= r.width() && 2 + fm.height() <= r.height();
      if (!fits) p.setClipRect(r);
      if (Prepared)
        p.drawStaticText(r.left() + 2, r.top() + 2, kept[at]);
      else
        p.drawText(r.left() + 2, r.top() + 2 + fm.ascent(), s);
      if (!fits) p.setClipping(false);
    }
  }
  p.setPen(ui::qt::ToQColor(ui::clBtnFace));
  for (int col = 1; col <= kCols; ++col) p.drawLine(col * kCellW - 1, 0, col * kCellW - 1, kHeight - 1);
  for (int row = 1; row <= kRows; ++row) p.drawLine(0, row * kCellH - 1, kWidth - 1, row * kCellH - 1);
}

void BM_GridFrame_TCanvas(benchmark::State& state) {
  ui::TBitmap bmp(kWidth, kHeight);
  ui::TCanvas* c = bmp.Canvas();
  for (auto _ : state) FrameThroughCanvas(c);
}
BENCHMARK(BM_GridFrame_TCanvas)->Unit(benchmark::kMillisecond);

void BM_GridFrame_QPainter(benchmark::State& state) {
  QImage img(kWidth, kHeight, QImage::Format_RGB32);
  QPainter p(&img);
  QFont font = ui::qt::ToQFont(ui::TFont());
  for (auto _ : state) FrameThroughQPainter(p, font);
}
BENCHMARK(BM_GridFrame_QPainter)->Unit(benchmark::kMillisecond);

void BM_GridFrame_PreparedQPainter(benchmark::State& state) {
  QImage img(kWidth, kHeight, QImage::Format_RGB32);
  QPainter p(&img);
  QFont font = ui::qt::ToQFont(ui::TFont());
  for (auto _ : state) FrameThroughQPainter(p, font, true);
}
BENCHMARK(BM_GridFrame_PreparedQPainter)->Unit(benchmark::kMillisecond);

// Alternating rounds of single frames, so machine noise hits all alike.
void PrintRatio() {
  ui::TBitmap bmp(kWidth, kHeight);
  ui::TCanvas* c = bmp.Canvas();
  QImage raw(kWidth, kHeight, QImage::Format_RGB32), prepared(kWidth, kHeight, QImage::Format_RGB32);
  QPainter p(&raw), q(&prepared);
  QFont font = ui::qt::ToQFont(ui::TFont());
  const int rounds = bench::RoundsOr(200);
  std::printf("\n");
  bench::PrintMethod("the same frame of cells on every side", rounds);
  auto time = [](auto&& Frame) {
    auto start = bench::RoundClock::now();
    Frame();
    return bench::MsSince(start);
  };
  std::vector<bench::Side> sides = {
      {"TCanvas", [&] { return time([&] { FrameThroughCanvas(c); }); }},
      {"QPainter drawText", [&] { return time([&] { FrameThroughQPainter(p, font); }); }},
      {"QPainter prepared", [&] { return time([&] { FrameThroughQPainter(q, font, true); }); }}};
  bench::PrintCase("grid frame " + std::to_string(kCols) + "x" + std::to_string(kRows) + " cells", sides,
                   bench::Alternate(sides, rounds), "ms", "<= 1.3 x prepared");
}

}  // namespace

int main(int argc, char** argv) { return RunPaintBenchmarks(argc, argv, PrintRatio); }
