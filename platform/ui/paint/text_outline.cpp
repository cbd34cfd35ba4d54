#include "platform/ui/paint/text_outline.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPolygonF>
#include <algorithm>
#include <optional>
#include <vector>

namespace ui::qt {

namespace {

// An engine without pixels: the painter hands it the outline of every glyph
// (and the lines of underlines), which it keeps in device coordinates.
class OutlineEngine : public QPaintEngine {
 public:
  OutlineEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  Type type() const override { return QPaintEngine::User; }
  void updateState(const QPaintEngineState& State) override {
    if (State.state() & QPaintEngine::DirtyTransform) transform_ = State.transform();
    if (State.state() & QPaintEngine::DirtyPen) pen_ = State.pen();
  }
  void drawPath(const QPainterPath& Path) override { Keep(Path); }
  void drawPolygon(const QPointF* Points, int Count, PolygonDrawMode) override {
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(Points, Points + Count)));
    path.closeSubpath();
    Keep(path);
  }
  void drawRects(const QRectF* Rects, int Count) override {
    QPainterPath path;
    for (int i = 0; i < Count; ++i) path.addRect(Rects[i]);
    Keep(path);
  }
  void drawLines(const QLineF* Lines, int Count) override {
    if (pen_.style() == Qt::NoPen) return;
    QPainterPath path;
    for (int i = 0; i < Count; ++i) {
      path.moveTo(Lines[i].p1());
      path.lineTo(Lines[i].p2());
    }
    QPainterPathStroker stroker(pen_);
    stroker.setWidth(std::max<qreal>(1, pen_.widthF()));
    Keep(stroker.createStroke(path));
  }
  // Coloured glyphs come as pictures of the whole glyph: not drawn here.
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}

  std::vector<QPainterPath> paths;
  // Where the text will show; outlines wholly elsewhere are not kept.
  std::optional<QRectF> shown;

 private:
  void Keep(const QPainterPath& Path) {
    if (Path.isEmpty()) return;
    // A long text in a font far taller than the device has thousands of
    // glyphs beyond it, each a path to fill for nothing.
    if (shown && !transform_.mapRect(Path.controlPointRect()).intersects(*shown)) return;
    paths.push_back(transform_.map(Path));
  }
  QTransform transform_;
  QPen pen_;
};

// A device as large as a painter allows, with the resolution of the device
// the text is meant for, so the text is laid out exactly as it would be there.
class OutlineDevice : public QPaintDevice {
 public:
  explicit OutlineDevice(const QPaintDevice* Target) : target_(Target) {}
  QPaintEngine* paintEngine() const override { return &engine; }
  mutable OutlineEngine engine;

 protected:
  int metric(PaintDeviceMetric Metric) const override {
    switch (Metric) {
      case PdmWidth:
      case PdmHeight:
        return 1 << 24;
      case PdmWidthMM:
      case PdmHeightMM:
        return static_cast<int>((1LL << 24) * 254 / 10 / std::max(1, target_->logicalDpiX()));
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return static_cast<int>(devicePixelRatioFScale());
      case PdmDpiX:
        return target_->logicalDpiX();
      case PdmDpiY:
        return target_->logicalDpiY();
      case PdmPhysicalDpiX:
        return target_->physicalDpiX();
      case PdmPhysicalDpiY:
        return target_->physicalDpiY();
      case PdmDepth:
        return target_->depth();
      default:
        return QPaintDevice::metric(Metric);
    }
  }

 private:
  const QPaintDevice* target_;
};

}  // namespace

bool GlyphsOutgrowDevice(const QPainter& P, int GlyphHeight) {
  // Far above any font a form shows; and only where most of a glyph
  // cannot show anyway.
  constexpr int kCachedGlyphLimit = 1024;
  if (GlyphHeight <= kCachedGlyphLimit || !P.device()) return false;
  const QPaintDevice* d = P.device();
  return GlyphHeight > 2 * std::max(d->width(), d->height());
}

void FillTextOutlines(QPainter& P, const QColor& Color, const std::function<void(QPainter&)>& Draw) {
  OutlineDevice device(P.device());
  bool invertible = false;
  const QTransform toLogical = P.combinedTransform().inverted(&invertible);
  if (invertible && P.device()) {
    QRectF shown = toLogical.mapRect(QRectF(0, 0, P.device()->width(), P.device()->height()));
    if (P.hasClipping()) shown = shown.intersected(P.clipBoundingRect());
    device.engine.shown = shown;
  }
  {
    QPainter outline(&device);
    outline.setFont(P.font());
    outline.setPen(P.pen());
    outline.setLayoutDirection(P.layoutDirection());
    Draw(outline);
  }
  P.save();
  P.setPen(Qt::NoPen);
  P.setBrush(Color);
  P.setRenderHint(QPainter::Antialiasing);
  for (QPainterPath& path : device.engine.paths) {
    path.setFillRule(Qt::WindingFill);
    P.drawPath(path);
  }
  P.restore();
}

}  // namespace ui::qt
