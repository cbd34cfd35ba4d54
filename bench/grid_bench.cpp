// The base grid's paint cost must follow the window, not the data: a full
// 1920 x 1080 frame, one invalidated row repainted through the window (next
// to the same row painted on a raw QPainter: a partial paint costs the area,
// not the frame) and a one-row scroll (the row that comes into view) with
// 1,000 and with 1,000,000 rows of default height, in one run; and a smooth
// vertical scroll by pixels with one row height set (every row then has an
// entry), half way down. Prints both times per row count and the 1M / 1k ratio,
// measured in alternating rounds.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "grid/foundation/custom_grid_ex.h"
#include "platform/ui/core/qt_bridge.h"
#include "bench/paint_bench_main.h"
#include "bench/rounds.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

// A grid whose cells show their coordinates, painted onto an image.
class TBenchGrid : public grid::TCustomGridEx {
 public:
  explicit TBenchGrid(int Rows) : grid::TCustomGridEx(nullptr) {
    SetBounds(0, 0, kWidth, kHeight);
    SetColCount(40);
    SetRowCount(Rows);
    SetFixedCols(1);
    SetFixedRows(1);
  }
  // Paints Area of the client onto the image, as a window paint would.
  void PaintOnto(QImage& Img, const ui::TRect& Area) {
    QPainter p(&Img);
    p.setClipRect(ui::qt::Q(Area));
    Canvas()->Attach(&p);
    PaintClient();
    Canvas()->Detach();
  }
  // Moves one row down and paints the band that came into view.
  void ScrollOneRow(QImage& Img) {
    if (TopRow() + VisibleRowCount() >= RowCount()) SetTopRow(FixedRows());
    SetTopRow(TopRow() + 1);
    grid::TGridDrawMetricsEx info;
    FillDrawInfo(info);
    const int last = info.RowAxis.LastWholeCell;
    ui::TRect band = CellRangeRect(0, last, ColCount() - 1, last + 1);
    band.Bottom = kHeight;
    PaintOnto(Img, band);
  }

 protected:
  void PaintCell(int Col, int Row, grid::TGridDrawState, ui::TRect Rect) override {
    const std::string s = std::to_string(Row) + ":" + std::to_string(Col);
    Canvas()->TextRect(Rect, Rect.Left + 2, Rect.Top + 2, ui::String(s.begin(), s.end()));
  }
};

// The grid as a window on the (offscreen) screen: a row is invalidated and
// the pending paint flushed, as a record change repaints its row.
class TWindowGrid : public TBenchGrid {
 public:
  explicit TWindowGrid(int Rows) : TBenchGrid(Rows) {
    HandleNeeded();
    Widget()->show();
    QApplication::processEvents();
  }
  // The next visible data row, its rectangle (with its line) on the client.
  ui::TRect NextRow() {
    row_ = row_ + 1 < VisibleRowCount() ? row_ + 1 : 0;
    const int r = TopRow() + row_;
    return CalcCellRangeRect({0, r, ColCount() - 1, r}, true);
  }
  void RepaintOneRow() {
    InvalidateRect(NextRow());
    Update();
  }
  // The peer: the same row painted by the grid on a raw QPainter.
  void PaintOneRow(QImage& Img) { PaintOnto(Img, NextRow()); }

 private:
  int row_ = 0;
};

// A smooth vertical grid with a window (the scroll bar follows every step)
// and one row of its own height, scrolled by pixels from the middle down.
class TSmoothGrid : public TBenchGrid {
 public:
  explicit TSmoothGrid(int Rows) : TBenchGrid(Rows) {
    HandleNeeded();
    SetRowHeights(2, 40);
    SetTopRow(Rows / 2);
  }
  // Steps of one scroll-bar line; back to the middle before the end.
  void Steps(int Count) {
    for (int i = 0; i < Count; ++i) {
      if (TopRow() + 2 * VisibleRowCount() >= RowCount()) SetTopRow(RowCount() / 2);
      ScrollDataClamped(0, VertScrollStep());
    }
  }

 protected:
  bool VertScrollIsSmooth() override { return true; }
};

void BM_Frame(benchmark::State& state) {
  TBenchGrid g(static_cast<int>(state.range(0)));
  QImage img(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) g.PaintOnto(img, {0, 0, kWidth, kHeight});
}
BENCHMARK(BM_Frame)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ScrollOneRow(benchmark::State& state) {
  TBenchGrid g(static_cast<int>(state.range(0)));
  QImage img(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) g.ScrollOneRow(img);
}
BENCHMARK(BM_ScrollOneRow)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_RepaintOneRow(benchmark::State& state) {
  TWindowGrid g(static_cast<int>(state.range(0)));
  for (auto _ : state) g.RepaintOneRow();
}
BENCHMARK(BM_RepaintOneRow)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_PaintOneRowRaw(benchmark::State& state) {
  TWindowGrid g(static_cast<int>(state.range(0)));
  QImage img(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) g.PaintOneRow(img);
}
BENCHMARK(BM_PaintOneRowRaw)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_SmoothScrollStep(benchmark::State& state) {
  TSmoothGrid g(static_cast<int>(state.range(0)));
  for (auto _ : state) g.Steps(1);
}
BENCHMARK(BM_SmoothScrollStep)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// Side by side in rounds (bench/rounds.h): the 1M grid next to the 1k one
// and the window repaint next to its raw peer, one untimed warm-up run per
// side first, the side that goes first rotating from round to round, so that
// neither grid always meets the caches the other left.
void PrintTable() {
  TBenchGrid small(1000), large(1000000);
  QImage img(kWidth, kHeight, QImage::Format_RGB32);
  const int rounds = bench::RoundsOr(60);
  TSmoothGrid smoothSmall(1000), smoothLarge(1000000);
  constexpr int kSteps = 200;
  TWindowGrid windowSmall(1000), windowLarge(1000000);
  auto time = [](auto&& Fn) {
    const auto start = bench::RoundClock::now();
    Fn();
    return bench::MsSince(start);
  };
  auto sizes = [&](auto&& Large, auto&& Small) {
    return std::vector<bench::Side>{{"1M", [&, Large] { return time(Large); }},
                                    {"1k", [&, Small] { return time(Small); }}};
  };
  std::printf("\nbase grid %dx%d\n", kWidth, kHeight);
  bench::PrintMethod("the same grid with 1,000,000 and with 1,000 rows", rounds);
  const ui::TRect all{0, 0, kWidth, kHeight};
  auto frame = sizes([&] { large.PaintOnto(img, all); }, [&] { small.PaintOnto(img, all); });
  bench::PrintCase("full frame paint, 1M next to 1k rows", frame, bench::Alternate(frame, rounds));
  auto row = sizes([&] { windowLarge.RepaintOneRow(); }, [&] { windowSmall.RepaintOneRow(); });
  bench::PrintCase("repaint one row, 1M next to 1k rows", row, bench::Alternate(row, rounds));
  // The same row painted by the grid through the window and on a raw QPainter.
  for (TWindowGrid* g : {&windowSmall, &windowLarge}) {
    std::vector<bench::Side> peer = {{"window", [&] { return time([&] { g->RepaintOneRow(); }); }},
                                     {"raw QPainter", [&] { return time([&] { g->PaintOneRow(img); }); }}};
    bench::PrintCase(std::string("repaint one row, ") + (g == &windowSmall ? "1k" : "1M") + " rows", peer,
                     bench::Alternate(peer, rounds));
  }
  auto scroll = sizes([&] { large.ScrollOneRow(img); }, [&] { small.ScrollOneRow(img); });
  bench::PrintCase("scroll by one row, 1M next to 1k rows", scroll, bench::Alternate(scroll, rounds));
  std::vector<bench::Side> smooth = {
      {"1M", [&] { return time([&] { smoothLarge.Steps(kSteps); }) * 1000 / kSteps; }},
      {"1k", [&] { return time([&] { smoothSmall.Steps(kSteps); }) * 1000 / kSteps; }}};
  bench::PrintCase("smooth pixel step, 1M next to 1k rows", smooth, bench::Alternate(smooth, rounds), "us");
  std::printf("(smooth: one row height set, from the middle row, scroll-bar line steps, %d per sample)\n",
              kSteps);
}

}  // namespace

int main(int argc, char** argv) { return RunPaintBenchmarks(argc, argv, PrintTable); }
