#include "components/support/panels/kit_grafx.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "platform/ui/paint/themes.h"

namespace kit {
namespace {

// Pixels that share one band before the colour may change.
int MergeCount(std::uint8_t steps) {
  if (steps == 0) return 0;
  if (steps <= 8) return steps - 1;
  return 255 / steps;
}

// Walks a colour from A towards B in 16.16 fixed point over Count pixels
// and hands out band colours: a band ends when the colour has changed and
// at least the merge count of further pixels shared it.
class ColorWalk {
 public:
  ColorWalk(TColor a, TColor b, int count, std::uint8_t steps) : FMerge(MergeCount(steps)) {
    std::uint32_t ca = ui::ColorToRGB(a), cb = ui::ColorToRGB(b);
    const int from[3] = {ui::GetRValue(ca), ui::GetGValue(ca), ui::GetBValue(ca)};
    const int to[3] = {ui::GetRValue(cb), ui::GetGValue(cb), ui::GetBValue(cb)};
    for (int i = 0; i < 3; ++i) {
      FCur[i] = static_cast<std::int64_t>(from[i]) * 65536;
      FInc[i] = (static_cast<std::int64_t>(to[i]) * 65536 - FCur[i]) / (count + 1);
    }
    FBand = Now();
  }
  // Colour of the next pixel's band.
  TColor Next() {
    TColor now = Now();
    if (now != FBand && FMerged >= FMerge) {
      FBand = now;
      FMerged = 0;
    } else if (FStarted) {
      ++FMerged;
    }
    FStarted = true;
    for (int i = 0; i < 3; ++i) FCur[i] += FInc[i];
    return FBand;
  }

 private:
  TColor Now() const {
    return ui::RGBColor(static_cast<int>(FCur[0] >> 16), static_cast<int>(FCur[1] >> 16),
                        static_cast<int>(FCur[2] >> 16));
  }
  std::int64_t FCur[3];
  std::int64_t FInc[3];
  int FMerge;
  int FMerged = 0;
  bool FStarted = false;
  TColor FBand;
};

void Solid(TCanvas* c, const TRect& r, TColor color) {
  c->Brush()->SetStyle(ui::bsSolid);
  c->Brush()->SetColor(color);
  c->FillRect(r);
}

// The part of a gradient that a canvas shows, painted in the gradient's own
// coordinates into a bitmap of that part alone: a rectangle stored far
// beyond any screen would otherwise need a bitmap of its whole size.
class TGradientWindow {
 public:
  explicit TGradientWindow(const TRect& Shown) : FShown(Shown), FBitmap(Shown.Width(), Shown.Height()) {
    Canvas()->Pen()->SetStyle(ui::psClear);
    Canvas()->Brush()->SetStyle(ui::bsSolid);
  }
  void Fill(const TRect& R, TColor Colour) {
    // Most of a long walk lies outside: those bands cost a comparison.
    const TRect part = ui::Rect(
        std::max(R.Left, FShown.Left) - FShown.Left, std::max(R.Top, FShown.Top) - FShown.Top,
        std::min(R.Right, FShown.Right) - FShown.Left, std::min(R.Bottom, FShown.Bottom) - FShown.Top);
    if (!part.IsEmpty()) Solid(Canvas(), part, Colour);
  }
  void Polygon(std::initializer_list<ui::TPoint> Points, TColor Colour) {
    std::vector<ui::TPoint> moved(Points);
    for (ui::TPoint& p : moved) p = ui::Point(p.X - FShown.Left, p.Y - FShown.Top);
    Canvas()->Brush()->SetColor(Colour);
    Canvas()->Polygon(moved);
  }
  ui::TBitmap& Bitmap() { return FBitmap; }

 private:
  TCanvas* Canvas() { return FBitmap.Canvas(); }
  TRect FShown;
  ui::TBitmap FBitmap;
};

// Bands along one side: Vertical = columns along x. Line(Pos, Colour)
// paints one band a pixel wide.
// Mid < 0: one run from the far end (colour A there) to the start (B).
// Mid >= 0: colour A at Mid, B towards both ends, symmetric about Mid.
template <class LineFn>
void FillBandGradient(const LineFn& line, int mid, std::uint8_t steps, TColor a, TColor b, int length) {
  if (mid < 0) {
    ColorWalk walk(a, b, length, steps);
    for (int pos = length - 1; pos >= 0; --pos) line(pos, walk.Next());
    return;
  }
  int reach = std::max(mid, length - 1 - mid);
  ColorWalk walk(a, b, reach + 1, steps);
  for (int d = 0; d <= reach; ++d) {
    TColor color = walk.Next();
    if (mid - d >= 0) line(mid - d, color);
    if (d > 0 && mid + d < length) line(mid + d, color);
  }
}

// Concentric bands in the top-left quarter, colour A in the middle;
// Fill(Rect, Colour) paints each.
template <class FillFn>
void FillBoxGradient(const FillFn& fill, int width, int height, std::uint8_t steps, TColor a, TColor b,
                     int insetY, int insetX) {
  if (ui::ColorToRGB(a) == ui::ColorToRGB(b) || width < 5 || height <= 4) {
    fill(ui::Rect(0, 0, width + 1, height + 1), b);
    return;
  }
  const int qRight = (width - 1) / 2 + 1, qBottom = (height - 1) / 2 + 1;
  const int hw = std::max(0, (width - 1) / 2 - insetX), hh = std::max(0, (height - 1) / 2 - insetY);
  const int rings = std::max(hw, hh) + 1;
  const std::int64_t dx = (static_cast<std::int64_t>(hw) << 16) / rings;
  const std::int64_t dy = (static_cast<std::int64_t>(hh) << 16) / rings;
  std::int64_t xf = static_cast<std::int64_t>(hw) << 16, yf = static_cast<std::int64_t>(hh) << 16;
  int prevX = qRight, prevY = qBottom;
  ColorWalk walk(a, b, rings, steps);
  for (int k = 0; k < rings; ++k) {
    int x = static_cast<int>(xf >> 16), y = static_cast<int>(yf >> 16);
    if (k == rings - 1) x = y = 0;
    TColor color = walk.Next();
    if (y < prevY) fill(ui::Rect(x, y, qRight, prevY), color);   // horizontal arm
    if (x < prevX) fill(ui::Rect(x, y, prevX, qBottom), color);  // vertical arm
    prevX = std::min(prevX, x);
    prevY = std::min(prevY, y);
    xf -= dx;
    yf -= dy;
  }
}

void FillDiagonalGradient(TGradientWindow& c, int width, int height, std::uint8_t steps, TColor a, TColor b) {
  bool down = width < 0;
  if (down) {
    std::swap(a, b);
    width = -width;
  }
  const int W = width, H = height;
  const int count = static_cast<int>(std::lround(std::sqrt(double(W) * W + double(H) * H))) + 1;
  const int half = std::max(1, count / 2);
  c.Fill(ui::Rect(0, 0, W, H), b);
  // Up: bands start at the bottom-left corner; down: at the top-left.
  auto at = [&](double x, double y) {
    int yy = static_cast<int>(std::lround(y));
    return ui::Point(static_cast<int>(std::lround(x)), down ? yy : H - yy);
  };
  ColorWalk walk(a, b, count, steps);
  // Bands of one colour side by side are filled as one: there are far fewer
  // colours than bands on a long diagonal, and each band is a sliver as long
  // as the side it ends on.
  auto x = [&](int k) { return double(W) * k / half; };
  auto y = [&](int k) { return double(H) * k / half; };
  for (int part = 0; part < 2; ++part) {
    int from = 0;  // the band a run of one colour starts after
    TColor colour = walk.Next();
    for (int k = 1; k <= half; ++k) {
      const TColor next = k < half ? walk.Next() : colour;
      if (k < half && next == colour) continue;
      if (part == 0)
        c.Polygon({at(x(from), 0), at(x(k), 0), at(0, y(k)), at(0, y(from))}, colour);
      else  // edge lines through the far sides towards the opposite corner
        c.Polygon({at(W, y(from)), at(W, y(k)), at(x(k), H), at(x(from), H)}, colour);
      from = k;
      colour = next;
    }
  }
}

void LinearFill(TCanvas* c, const TRect& r, bool vertical, TColor from, TColor to) {
  std::uint32_t cf = ui::ColorToRGB(from), ct = ui::ColorToRGB(to);
  const int n = vertical ? r.Width() : r.Height();
  // Only the lines the canvas shows: a rectangle may reach far beyond it.
  TRect shown;
  if (!ui::IntersectRect(shown, r, c->ClipRect())) return;
  const int first = vertical ? shown.Left - r.Left : shown.Top - r.Top;
  const int last = vertical ? shown.Right - r.Left : shown.Bottom - r.Top;
  for (int i = first; i < last; ++i) {
    auto mix = [&](int f, int t) {
      return n > 1 ? f + static_cast<int>(std::int64_t{t - f} * i / (n - 1)) : f;
    };
    TColor color =
        ui::RGBColor(mix(ui::GetRValue(cf), ui::GetRValue(ct)), mix(ui::GetGValue(cf), ui::GetGValue(ct)),
                     mix(ui::GetBValue(cf), ui::GetBValue(ct)));
    Solid(c,
          vertical ? ui::Rect(r.Left + i, shown.Top, r.Left + i + 1, shown.Bottom)
                   : ui::Rect(shown.Left, r.Top + i, shown.Right, r.Top + i + 1),
          color);
  }
}

}  // namespace

void FillGradient(TCanvas* Canvas, const TRect& R, TGradientDirection Direction, std::uint8_t Steps,
                  TColor ColorA, TColor ColorB) {
  if (Direction == gdHorizontalEnd || Direction == gdVerticalEnd) {
    if (R.IsEmpty()) return;
    LinearFill(Canvas, R, Direction == gdVerticalEnd, ColorB, ColorA);
    return;
  }
  FillGradientFull(Canvas, R, Direction, Steps, ColorA, ColorB);
}

void FillGradientFull(TCanvas* Canvas, const TRect& R, TGradientDirection Direction, std::uint8_t Steps,
                      TColor ColorA, TColor ColorB) {
  const int W = std::abs(R.Width()), H = std::abs(R.Height());
  if (W == 0 || H == 0) return;
  const ui::TPoint origin = ui::Point(std::min(R.Left, R.Right), std::min(R.Top, R.Bottom));
  TRect shown;
  if (!ui::IntersectRect(shown, ui::Bounds(origin.X, origin.Y, W, H), Canvas->ClipRect())) return;
  shown.Offset(-origin.X, -origin.Y);
  TGradientWindow c(shown);
  // A band runs the whole length of the other side, as the strip it is
  // drawn on would be tiled.
  auto row = [&](int y, TColor colour) { c.Fill(ui::Rect(0, y, W, y + 1), colour); };
  auto column = [&](int x, TColor colour) { c.Fill(ui::Rect(x, 0, x + 1, H), colour); };
  // A rectangle of the top-left quarter lands where the mirrored picture
  // shows it: the bottom rows repeat the top ones upside down, then the right
  // columns the left ones; the middle row or column of an odd size stays.
  const int keepX = W - W / 2, keepY = H - H / 2;
  auto mirrored = [&](const TRect& q, TColor colour) {
    const int xs[2][2] = {{q.Left, std::min(q.Right, keepX)}, {std::max(W - q.Right, keepX), W - q.Left}};
    const int ys[2][2] = {{q.Top, std::min(q.Bottom, keepY)}, {std::max(H - q.Bottom, keepY), H - q.Top}};
    for (const auto& y : ys)
      for (const auto& x : xs) c.Fill(ui::Rect(x[0], y[0], x[1], y[1]), colour);
  };
  switch (Direction) {
    case gdDiagonalUp:
    case gdDiagonalDown:
      if (ui::ColorToRGB(ColorA) == ui::ColorToRGB(ColorB))
        c.Fill(ui::Rect(0, 0, W, H), ColorB);
      else
        FillDiagonalGradient(c, Direction == gdDiagonalUp ? W : -W, H, Steps, ColorA, ColorB);
      break;
    case gdHorizontalEnd:
    case gdHorizontalCenter:
      FillBandGradient(row, Direction == gdHorizontalCenter ? H / 2 : -1, Steps, ColorA, ColorB, H);
      break;
    case gdVerticalEnd:
    case gdVerticalCenter:
      FillBandGradient(column, Direction == gdVerticalCenter ? W / 2 : -1, Steps, ColorA, ColorB, W);
      break;
    case gdHorizontalBox:
      mirrored(ui::Rect(0, 0, W, H), ColorB);
      FillBoxGradient(mirrored, W, H, Steps, ColorA, ColorB, 0, W / 4);
      break;
    case gdVerticalBox:
      FillBoxGradient(mirrored, W, H, Steps, ColorA, ColorB, H / 4, 0);
      break;
    case gdSquareBox:
      mirrored(ui::Rect(0, 0, W, H), ColorB);
      FillBoxGradient(mirrored, W, H, Steps, ColorA, ColorB, 0, 0);
      break;
    case gdBigSquareBox:
      FillBoxGradient(mirrored, W, H, Steps, ColorA, ColorB, H / 4, W / 4);
      break;
  }
  Canvas->Draw(origin.X + shown.Left, origin.Y + shown.Top, &c.Bitmap());
}

void TileBlit(TCanvas* Canvas, int X, int Y, std::uint32_t Rop, int StripHeight, int StripWidth, int Height,
              int Width) {
  std::uint32_t oldMode = Canvas->CopyMode();
  Canvas->SetCopyMode(Rop);
  if (StripWidth > 0 && StripWidth < Width) {
    for (int done = StripWidth; done < Width; done *= 2) {
      int n = std::min(done, Width - done);
      Canvas->CopyRect(ui::Bounds(X + done, Y, n, StripHeight), Canvas, ui::Bounds(X, Y, n, StripHeight));
    }
  } else if (StripHeight > 0 && StripHeight < Height) {
    for (int done = StripHeight; done < Height; done *= 2) {
      int n = std::min(done, Height - done);
      Canvas->CopyRect(ui::Bounds(X, Y + done, StripWidth, n), Canvas, ui::Bounds(X, Y, StripWidth, n));
    }
  }
  Canvas->SetCopyMode(oldMode);
}

void MirrorBlit(TCanvas* Canvas, int X, int Y, std::uint32_t Rop, int Height, int Width) {
  std::uint32_t oldMode = Canvas->CopyMode();
  Canvas->SetCopyMode(Rop);
  // Rows below the painted upper half repeat it upside down, the middle row
  // of an odd height shared; then the same for the columns.
  int rows = Height / 2, cols = Width / 2;
  if (rows > 0)
    Canvas->CopyRect(ui::Rect(X, Y + Height, X + Width, Y + Height - rows), Canvas,
                     ui::Rect(X, Y, X + Width, Y + rows));
  if (cols > 0)
    Canvas->CopyRect(ui::Rect(X + Width, Y, X + Width - cols, Y + Height), Canvas,
                     ui::Rect(X, Y, X + cols, Y + Height));
  Canvas->SetCopyMode(oldMode);
}

void DrawParentImage(ui::TControl* Control, TCanvas* Canvas, bool InvalidateParent) {
  if (!Control || !Control->Parent()) return;
  ui::PaintParentBackground(Control, Canvas);
  if (InvalidateParent) {
    ui::TWinControl* parent = Control->Parent();
    // A custom-drawn parent or a top-level window repaints itself in full anyway.
    if (!dynamic_cast<ui::TCustomControl*>(parent)) parent->Invalidate();
  }
}

}  // namespace kit
