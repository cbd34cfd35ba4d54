// Text drawn as filled outlines instead of through the glyph cache.
#pragma once

#include <QColor>
#include <functional>

class QPainter;

namespace ui::qt {

// Whether glyphs of this height should be drawn as outlines on P: the glyph
// cache renders every glyph whole before a sliver of it is copied, which for
// a font many times taller than the device takes seconds and gigabytes.
// Fonts of ordinary sizes never qualify, so their texts look as always.
bool GlyphsOutgrowDevice(const QPainter& P, int GlyphHeight);

// Runs Draw on a painter that only collects outlines (same font, pen,
// direction and device resolution as P), then fills what it collected on P
// in Color, under P's transform and clip: the rasteriser then only touches
// the part that shows.
void FillTextOutlines(QPainter& P, const QColor& Color, const std::function<void(QPainter&)>& Draw);

}  // namespace ui::qt
