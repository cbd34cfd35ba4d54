// An area bounded by a polygon, for hit tests and window shapes. Pixels are
// inside when their centre is: a rectangle's right and bottom edges are
// outside, as everywhere on the canvas.
#pragma once

#include <vector>

#include "platform/ui/ui.h"

namespace grid {

// How crossing edges decide what is inside.
enum TPolygonFillMode { pfmAlternate = 1, pfmWinding = 2 };

class TPolygonRegion {
 public:
  TPolygonRegion(std::vector<ui::TPoint> Points, TPolygonFillMode FillMode);

  const std::vector<ui::TPoint>& Points() const { return FPoints; }
  TPolygonFillMode FillMode() const { return FFillMode; }
  bool Empty() const;
  // The rectangle round the corners; (0, 0, 0, 0) for a polygon without area.
  ui::TRect Bounds() const;
  bool Contains(ui::TPoint P) const;

 private:
  std::vector<ui::TPoint> FPoints;
  TPolygonFillMode FFillMode;
};

}  // namespace grid
