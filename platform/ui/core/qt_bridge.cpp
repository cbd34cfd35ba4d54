#include "platform/ui/core/qt_bridge.h"

#include <QPaintDevice>
#include <QPointer>
#include <QWindow>
#include <QTextLayout>

#include "platform/ui/core/application.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QRegion>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>

namespace ui::qt {

void ShowClassCursor(QWidget* Widget) {
  if (qobject_cast<QLineEdit*>(Widget))
    Widget->setCursor(Qt::IBeamCursor);
  else
    Widget->unsetCursor();
}

namespace {
// Innermost paint first; a paint may open another one (a synchronous repaint
// of another widget from inside a paint).
PaintScope* gPaints = nullptr;
}  // namespace

PaintScope::PaintScope(QWidget* Target, const QRegion& Region)
    : target_(Target), region_(Region), outer_(gPaints) {
  gPaints = this;
}

PaintScope::PaintScope(QWidget* Target, const QRegion& Region, const QRect& Client)
    : target_(Target), region_(Region), client_(Client), outer_(gPaints) {
  gPaints = this;
}

PaintScope::~PaintScope() { gPaints = outer_; }

void ClipToPaint(QPainter& Painter) {
  for (PaintScope* s = gPaints; s; s = s->outer_) {
    if (Painter.device() != s->target_) continue;
    if (s->client_.isNull()) {
      Painter.setClipRegion(s->region_, Painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
      return;
    }
    const QPoint origin = s->client_.topLeft();
    Painter.translate(origin);
    const QRegion inside = (s->region_ & s->client_).translated(-origin);
    Painter.setClipRegion(inside, Painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    return;
  }
}

const QRegion* PaintRegionOf(const QWidget* Target) {
  for (PaintScope* s = gPaints; s; s = s->outer_)
    if (s->target_ == Target) return &s->region_;
  return nullptr;
}

QFont ToQFont(const TFont& f) {
  QFont q;
  // Chinese text falls back to the CJK face the system ships.
  q.setFamilies(QStringList{Q(MapFontFace(f.Name())), QStringLiteral("WenQuanYi Micro Hei")});
  int h = f.Height();
  // Negative heights are the character height; positive ones the cell height,
  // which carries the internal leading (about 14% for the mapped faces).
  int px = h < 0 ? -h : static_cast<int>(std::lround(h * 0.86));
  q.setPixelSize(px > 0 ? px : 1);
  TFontStyles st = f.Style();
  q.setBold(st.Contains(fsBold));
  q.setItalic(st.Contains(fsItalic));
  q.setUnderline(st.Contains(fsUnderline));
  q.setStrikeOut(st.Contains(fsStrikeOut));
  if (f.Pitch() == fpFixed) q.setFixedPitch(true);
  q.setStyleStrategy(QFont::PreferDefault);
  return q;
}

FontFace::FontFace(const QFont& f) : font(f), metrics(f) {}

int FontFace::TextWidth(const String& Text) {
  // Long texts are rare in cells and would crowd out the short ones.
  constexpr std::size_t kLongest = 64;
  if (Text.size() > kLongest) return metrics.horizontalAdvance(Q(Text));
  if (const int* w = widths_.Find(Text)) return *w;
  const int w = metrics.horizontalAdvance(Q(Text));
  widths_.Put(Text, w);
  return w;
}

bool FontFace::ShapesFor(QStringView Text, const QPaintDevice* Device) {
  constexpr qsizetype kLongest = 64;
  if (Text.isEmpty() || Text.size() > kLongest) return false;
  // Latin, Greek and Cyrillic letters, digits and signs only: no controls, no
  // tabs, nothing that reorders or joins.
  for (QChar c : Text)
    if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0) || c.unicode() >= 0x0300)
      return false;
  // Glyphs are kept for one resolution, the screen's or a device's.
  const int dpi = Device ? Device->logicalDpiY() : qRound(metrics.fontDpi());
  if (Device && Device->logicalDpiX() != dpi) return false;
  if (dpi != shapedDpi_) {
    shaped_.Clear();
    lastShaped_ = nullptr;
    lastShapedText_ = nullptr;
    shapedDpi_ = dpi;
  }
  return true;
}

const FontFace::ShapedLine* FontFace::Shaped(const String& Text, const QPaintDevice* Device) {
  if (!ShapesFor(QStringView(Text.data(), static_cast<qsizetype>(Text.size())), Device)) return nullptr;
  // Only Shaped reads or fills the map, so its last answer is still there.
  if (lastShaped_ && *lastShapedText_ == Text) return lastShaped_;
  if (auto* kept = shaped_.FindEntry(Text)) {
    lastShapedText_ = &kept->first;
    return lastShaped_ = &kept->second;
  }
  QTextLayout layout(Q(Text), font, Device);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setFlags(QTextOption::IncludeTrailingSpaces);
  layout.setTextOption(option);
  // Kept shaped past the end of the layout: glyphRuns would shape the text
  // all over again.
  layout.setCacheEnabled(true);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(1e6);
  layout.endLayout();
  auto& kept = shaped_.PutEntry(Text, {line.glyphRuns(), line.ascent(), qRound(line.horizontalAdvance())});
  lastShapedText_ = &kept.first;
  return lastShaped_ = &kept.second;
}

int FontFace::DrawnTextWidth(const String& Text) {
  // Measured for the screen only while the kept glyphs are the screen's; a
  // shaped text keeps its width with its glyphs.
  if (shapedDpi_ == 0 || shapedDpi_ == qRound(metrics.fontDpi()))
    if (const ShapedLine* s = Shaped(Text, nullptr)) return s->width;
  // A cell's text is placed and then drawn, both asking its width in turn.
  if (lastDrawnWidth_ >= 0 && Text == lastDrawnText_) return lastDrawnWidth_;
  const int width = TextWidth(Text);
  lastDrawnText_ = Text;
  lastDrawnWidth_ = width;
  return width;
}

namespace {

struct QtFontHandle : TFont::Handle {
  explicit QtFontHandle(std::shared_ptr<FontFace> f) : face(std::move(f)) {}
  std::shared_ptr<FontFace> face;
};

// Faces by the settings that make the Qt font, so fonts with the same
// settings (a column's, the canvas's, a copy changed and changed back)
// share one face and its measured widths.
using FaceKey = std::tuple<String, int, std::uint64_t, int>;

std::shared_ptr<FontFace> FaceFor(const TFont& f) {
  // Never freed: Qt's fonts must not outlive the application's font cache
  // at exit.
  static auto& faces = *new std::map<FaceKey, std::shared_ptr<FontFace>>;
  constexpr std::size_t kMostFaces = 64;
  FaceKey key{f.Name(), f.Height(), f.Style().Bits(), static_cast<int>(f.Pitch())};
  if (auto it = faces.find(key); it != faces.end()) return it->second;
  if (faces.size() >= kMostFaces) faces.clear();
  auto face = std::make_shared<FontFace>(ToQFont(f));
  faces.emplace(std::move(key), face);
  return face;
}

}  // namespace

FontFace& CachedFontFace(const TFont& f) {
  // Only this file gives fonts their handles.
  if (auto* h = static_cast<QtFontHandle*>(f.CachedHandle())) return *h->face;
  auto h = std::make_shared<QtFontHandle>(FaceFor(f));
  FontFace& face = *h->face;
  f.SetCachedHandle(std::move(h));
  return face;
}

const QFont& CachedQFont(const TFont& f) { return CachedFontFace(f).font; }

namespace {

QPointer<QWidget> g_commandWindow;

// A window that is no dialog of its own may be a command's window.
bool CommandWindow(QWidget* W) { return W && W->isWindow() && W->windowModality() == Qt::NonModal; }

// Follows the activated windows from the first dialog on.
void TrackCommandWindow() {
  static bool tracking = false;
  if (tracking || !qApp) return;
  tracking = true;
  QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, [](QWindow* Window) {
    if (!Window) return;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->windowHandle() == Window && CommandWindow(w)) g_commandWindow = w;
  });
}

}  // namespace

namespace {

std::function<void()>& DialogClosedHook() {
  static std::function<void()> hook;
  return hook;
}

}  // namespace

void DialogClosed(QWidget* Owner) {
  if (CommandWindow(Owner)) g_commandWindow = Owner;
  if (qApp && DialogClosedHook())
    QTimer::singleShot(0, qApp, [] {
      if (DialogClosedHook()) DialogClosedHook()();
    });
}

void OnDialogClosed(std::function<void()> Closed) { DialogClosedHook() = std::move(Closed); }

QWidget* DialogOwner() {
  TrackCommandWindow();
  if (QWidget* w = QApplication::activeModalWidget()) return w;
  if (QWidget* w = QApplication::activeWindow()) return w;
  if (g_commandWindow && g_commandWindow->isVisible()) return g_commandWindow;
  if (Application && Application->MainForm() && Application->MainForm()->HandleAllocated())
    return Application->MainForm()->Widget();
  return nullptr;
}

}  // namespace ui::qt
