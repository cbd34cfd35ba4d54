#include "grid/foundation/polygon_region.h"

#include <algorithm>

namespace grid {

using ui::TPoint;
using ui::TRect;

TPolygonRegion::TPolygonRegion(std::vector<TPoint> Points, TPolygonFillMode FillMode)
    : FPoints(std::move(Points)), FFillMode(FillMode == pfmWinding ? pfmWinding : pfmAlternate) {}

bool TPolygonRegion::Contains(TPoint P) const {
  if (FPoints.size() < 3) return false;
  // Crossings of a ray from the pixel's centre to the right, in doubled
  // coordinates so that the centre stays on whole numbers.
  const long long px = 2LL * P.X + 1, py = 2LL * P.Y + 1;
  int winding = 0, crossings = 0;
  const std::size_t n = FPoints.size();
  for (std::size_t i = 0; i < n; ++i) {
    const TPoint a = FPoints[i], b = FPoints[(i + 1) % n];
    const long long ax = 2LL * a.X, ay = 2LL * a.Y, bx = 2LL * b.X, by = 2LL * b.Y;
    if ((ay <= py) == (by <= py)) continue;
    // Side of the centre against the edge a->b: positive when left of it.
    // Corners anywhere in the int range need more than 64 bits here.
    const __int128 side =
        static_cast<__int128>(bx - ax) * (py - ay) - static_cast<__int128>(px - ax) * (by - ay);
    const bool upward = ay <= py;
    if (upward ? side > 0 : side < 0) {
      ++crossings;
      winding += upward ? 1 : -1;
    }
  }
  return FFillMode == pfmWinding ? winding != 0 : (crossings & 1) != 0;
}

bool TPolygonRegion::Empty() const {
  // No area: fewer than three corners or all on one line.
  __int128 twiceArea = 0;
  const std::size_t n = FPoints.size();
  for (std::size_t i = 0; n >= 3 && i < n; ++i) {
    const TPoint a = FPoints[i], b = FPoints[(i + 1) % n];
    twiceArea += static_cast<__int128>(a.X) * b.Y - static_cast<__int128>(b.X) * a.Y;
  }
  return twiceArea == 0;
}

TRect TPolygonRegion::Bounds() const {
  if (Empty()) return {0, 0, 0, 0};
  TRect r{FPoints[0].X, FPoints[0].Y, FPoints[0].X, FPoints[0].Y};
  for (const TPoint& p : FPoints) {
    r.Left = std::min(r.Left, p.X);
    r.Top = std::min(r.Top, p.Y);
    r.Right = std::max(r.Right, p.X);
    r.Bottom = std::max(r.Bottom, p.Y);
  }
  return r;
}

}  // namespace grid
