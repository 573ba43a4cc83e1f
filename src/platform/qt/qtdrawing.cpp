#include "platform/qt/qtdrawing.h"

#include <QImage>
#include <QPainter>
#include <QFont>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QStaticText>
#include <QGuiApplication>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>

namespace vf {

namespace {

// Fills aTarget (cleared first, its storage kept) with the path.
void ToPainterPath(const TPathData& aPath, TFillRule aFillRule, QPainterPath& path) {
  path.clear();
  path.setFillRule(aFillRule == TFillRule::frEvenOdd ? Qt::OddEvenFill : Qt::WindingFill);
  const std::vector<TPathPoint>& p = aPath.Points();
  size_t i = 0;
  for (TPathVerb verb : aPath.Verbs()) switch (verb) {
      case TPathVerb::pvMoveTo:
        path.moveTo(p[i].X, p[i].Y);
        i += 1;
        break;
      case TPathVerb::pvLineTo:
        path.lineTo(p[i].X, p[i].Y);
        i += 1;
        break;
      case TPathVerb::pvQuadTo:
        path.quadTo(p[i].X, p[i].Y, p[i + 1].X, p[i + 1].Y);
        i += 2;
        break;
      case TPathVerb::pvCubicTo:
        path.cubicTo(p[i].X, p[i].Y, p[i + 1].X, p[i + 1].Y, p[i + 2].X, p[i + 2].Y);
        i += 3;
        break;
      case TPathVerb::pvClose:
        path.closeSubpath();
        break;
    }
}

QColor ToColor(uint32_t aColor) { return QColor::fromRgba(aColor); }

// A reference inside the document: a fragment, or data carried in the reference itself.
bool IsInternalReference(QStringView aTarget) {
  const QStringView target = aTarget.trimmed();
  return target.isEmpty() || target.startsWith(u'#') || target.startsWith(u"data:", Qt::CaseInsensitive);
}

// Every url(...) in style text refers inside the document, and nothing is imported.
bool StyleIsSelfContained(QStringView aStyle) {
  if (aStyle.contains(u"@import", Qt::CaseInsensitive)) return false;
  for (qsizetype at = aStyle.indexOf(u"url(", 0, Qt::CaseInsensitive); at >= 0;
       at = aStyle.indexOf(u"url(", at + 4, Qt::CaseInsensitive)) {
    QStringView rest = aStyle.mid(at + 4).trimmed();
    if (rest.startsWith(u'\'') || rest.startsWith(u'"')) rest = rest.mid(1);
    if (!rest.startsWith(u'#') && !rest.startsWith(u"data:", Qt::CaseInsensitive)) return false;
  }
  return true;
}

// Well-formed XML without a document type whose references all stay inside
// it; aHasViewBox tells whether the root element sets its own view box,
// aHasText whether the document lays out text.
bool IsSelfContainedSvg(const QByteArray& aDocument, bool& aHasViewBox, bool& aHasText) {
  QXmlStreamReader xml(aDocument);
  bool root = true;
  aHasViewBox = false;
  aHasText = false;
  while (!xml.atEnd()) {
    switch (xml.readNext()) {
      case QXmlStreamReader::DTD:
      case QXmlStreamReader::EntityReference:
        return false;
      case QXmlStreamReader::StartElement:
        if (root) aHasViewBox = xml.attributes().hasAttribute(QStringLiteral("viewBox"));
        root = false;
        if (xml.name() == u"text") aHasText = true;
        for (const QXmlStreamAttribute& a : xml.attributes()) {
          if (a.name() == u"href" && !IsInternalReference(a.value())) return false;
          if (!StyleIsSelfContained(a.value())) return false;
        }
        break;
      case QXmlStreamReader::Characters:
        if (!StyleIsSelfContained(xml.text())) return false;
        break;
      default:
        break;
    }
  }
  return !xml.hasError();
}

// Draws through whatever painter the scene has open.
class TQtPainterCanvasBase : public TCanvas {
public:
  void Clear(uint32_t aColor) override {
    if (!fActive) return;
    fActive->setCompositionMode(QPainter::CompositionMode_Source);
    fActive->fillRect(QRectF(0, 0, Width(), Height()), ToColor(aColor));
    fActive->setCompositionMode(QPainter::CompositionMode_SourceOver);
  }

  void FillPath(const TPathData& aPath, TFillRule aFillRule, uint32_t aColor, float aOpacity) override {
    if (!fActive || aPath.IsEmpty()) return;
    const QBrush& brush = BrushFor(aColor);
    fActive->setOpacity(aOpacity);
    if (Polygon(aPath)) {
      // A closed polygon (a marker, a band) goes to the painter as points.
      fActive->setPen(Qt::NoPen);
      fActive->setBrush(brush);
      fActive->drawPolygon(fPolygon.data(), static_cast<int>(fPolygon.size()),
                           aFillRule == TFillRule::frEvenOdd ? Qt::OddEvenFill : Qt::WindingFill);
      fActive->setBrush(Qt::NoBrush);
    } else {
      fActive->fillPath(KeptPath(aPath, aFillRule), brush);
    }
    fActive->setOpacity(1);
  }

  void StrokePath(const TPathData& aPath, const TStrokeStyle& aStyle, uint32_t aColor, float aOpacity) override {
    if (!fActive || aPath.IsEmpty()) return;
    const QPen& pen = PenFor(aStyle, aColor);
    fActive->setOpacity(aOpacity);
    if (StraightLines(aPath)) {
      // Separate straight lines go to the painter as lines, without a path.
      fActive->setPen(pen);
      fActive->drawLines(fLines.data(), static_cast<int>(fLines.size()));
    } else {
      fActive->strokePath(KeptPath(aPath, TFillRule::frNonZero), pen);
    }
    fActive->setOpacity(1);
    fActive->setOpacity(1);
  }

  float DrawTextLine(const std::string& aText, float aLeft, float aTop, float aPixelSize, uint32_t aColor) override {
    if (!fActive || aPixelSize <= 0) return 0;
    const QFontMetricsF& metrics = FontAt(aPixelSize);
    if (fFontOnPainter != fFontPixelSize) {
      fActive->setFont(fFont);
      fFontOnPainter = fFontPixelSize;
    }
    fActive->setPen(PenFor(TStrokeStyle{}, aColor));
    fActive->drawStaticText(QPointF(aLeft, aTop), StaticTextOf(aText));
    return static_cast<float>(metrics.height());
  }

  float TextLineHeight(float aPixelSize) override {
    if (aPixelSize <= 0) return 0;
    return static_cast<float>(FontAt(aPixelSize).height());
  }

  float TextLineAscent(float aPixelSize) override {
    if (aPixelSize <= 0) return 0;
    return static_cast<float>(FontAt(aPixelSize).ascent());
  }

  float TextLineWidth(const std::string& aText, float aPixelSize) override {
    if (aPixelSize <= 0 || aText.empty()) return 0;
    fText = QString::fromUtf8(aText.data(), static_cast<qsizetype>(aText.size()));
    return static_cast<float>(FontAt(aPixelSize).horizontalAdvance(fText));
  }

  void DrawBitmap(const TBitmap& aSource, float aLeft, float aTop, float aRight, float aBottom,
                  bool aSmooth) override {
    if (!fActive || aSource.IsEmpty()) return;
    const QImage source(reinterpret_cast<const uchar*>(aSource.ScanLine(0)), aSource.Width(), aSource.Height(),
                        aSource.BytesPerLine(), QImage::Format_ARGB32_Premultiplied);
    fActive->setRenderHint(QPainter::SmoothPixmapTransform, aSmooth);
    fActive->drawImage(QRectF(aLeft, aTop, aRight - aLeft, aBottom - aTop), source);
  }

  void DrawBitmapCopies(const TBitmap& aSource, const TPathPoint* aTopLefts, size_t aCount) override {
    if (!fActive || aSource.IsEmpty() || aCount == 0) return;
    const QImage& source = ImageOf(aSource);
    for (size_t i = 0; i < aCount; ++i) fActive->drawImage(QPointF(aTopLefts[i].X, aTopLefts[i].Y), source);
  }

  bool DrawSvgDocument(const std::string& aDocument, float aViewportSize, float aScale, float aOriginX,
                       float aOriginY) override {
    if (!fActive || aDocument.empty() || aDocument.size() > kMaxSvgDocumentSize || aViewportSize <= 0) return false;
    const QByteArray document(aDocument.data(), static_cast<qsizetype>(aDocument.size()));
    bool hasViewBox = false;
    bool hasText = false;
    if (!IsSelfContainedSvg(document, hasViewBox, hasText)) return false;
    // Laying out text needs the font database of a running GUI application;
    // without one Qt aborts the process, so such a document is not drawn.
    if (hasText && !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    QSvgRenderer renderer(document);
    if (!renderer.isValid()) return false;
    const QRectF viewport(0, 0, aViewportSize, aViewportSize);
    if (!hasViewBox) renderer.setViewBox(viewport);
    fActive->save();
    fActive->translate(aOriginX, aOriginY);
    fActive->scale(aScale, aScale);
    renderer.render(fActive, viewport);
    fActive->restore();
    fFontOnPainter = 0;
    return true;
  }

protected:
  // True when the path is one closed polygon of straight lines, which is
  // then in fPolygon.
  bool Polygon(const TPathData& aPath) {
    const std::vector<TPathVerb>& verbs = aPath.Verbs();
    if (verbs.size() < 4 || verbs.front() != TPathVerb::pvMoveTo || verbs.back() != TPathVerb::pvClose) return false;
    for (size_t i = 1; i + 1 < verbs.size(); ++i)
      if (verbs[i] != TPathVerb::pvLineTo) return false;
    fPolygon.clear();
    for (const TPathPoint& p : aPath.Points()) fPolygon.emplace_back(p.X, p.Y);
    return true;
  }

  // Pens and brushes are kept per look, so that drawing the same look again
  // neither makes nor detaches one.
  struct TPenKey {
    uint32_t Color;
    float Thickness, Dash, Gap;
    TStrokeCap Cap;
    TStrokeJoin Join;
    bool operator==(const TPenKey&) const = default;
  };
  const QPen& PenFor(const TStrokeStyle& aStyle, uint32_t aColor) {
    const bool dashed = aStyle.DashLength > 0 && aStyle.GapLength > 0 && aStyle.Thickness > 0;
    const TPenKey key{aColor, aStyle.Thickness, dashed ? aStyle.DashLength : 0, dashed ? aStyle.GapLength : 0,
                      aStyle.Cap, aStyle.Join};
    for (auto& [k, pen] : fPens)
      if (k == key) return pen;
    QPen pen(ToColor(aColor), aStyle.Thickness);
    pen.setCapStyle(aStyle.Cap == TStrokeCap::scFlat    ? Qt::FlatCap
                    : aStyle.Cap == TStrokeCap::scRound ? Qt::RoundCap
                                                         : Qt::SquareCap);
    pen.setJoinStyle(aStyle.Join == TStrokeJoin::sjMiter   ? Qt::MiterJoin
                     : aStyle.Join == TStrokeJoin::sjRound ? Qt::RoundJoin
                                                            : Qt::BevelJoin);
    if (dashed) pen.setDashPattern({aStyle.DashLength / aStyle.Thickness, aStyle.GapLength / aStyle.Thickness});
    if (fPens.size() >= kKeptLooks) fPens.erase(fPens.begin());
    fPens.emplace_back(key, pen);
    return fPens.back().second;
  }
  const QBrush& BrushFor(uint32_t aColor) {
    for (auto& [color, brush] : fBrushes)
      if (color == aColor) return brush;
    if (fBrushes.size() >= kKeptLooks) fBrushes.erase(fBrushes.begin());
    fBrushes.emplace_back(aColor, QBrush(ToColor(aColor)));
    return fBrushes.back().second;
  }
  // True when the path is only separate two-point lines (move, line), which
  // are then in fLines.
  bool StraightLines(const TPathData& aPath) {
    const std::vector<TPathVerb>& verbs = aPath.Verbs();
    if (verbs.size() % 2 != 0) return false;
    for (size_t i = 0; i < verbs.size(); i += 2)
      if (verbs[i] != TPathVerb::pvMoveTo || verbs[i + 1] != TPathVerb::pvLineTo) return false;
    const std::vector<TPathPoint>& p = aPath.Points();
    fLines.clear();
    for (size_t i = 0; i + 1 < p.size(); i += 2) fLines.emplace_back(p[i].X, p[i].Y, p[i + 1].X, p[i + 1].Y);
    return true;
  }

  // An image over the bitmap's pixels, kept for bitmaps stamped again.
  const QImage& ImageOf(const TBitmap& aBitmap) {
    const uchar* bits = reinterpret_cast<const uchar*>(aBitmap.ScanLine(0));
    for (const QImage& image : fStamps)
      if (image.constBits() == bits && image.width() == aBitmap.Width() && image.height() == aBitmap.Height())
        return image;
    if (fStamps.size() >= 2 * kKeptLooks) fStamps.erase(fStamps.begin());
    fStamps.emplace_back(bits, aBitmap.Width(), aBitmap.Height(), aBitmap.BytesPerLine(),
                         QImage::Format_ARGB32_Premultiplied);
    return fStamps.back();
  }

  // The laid-out line of a text in the current face, kept for texts drawn again.
  const QStaticText& StaticTextOf(const std::string& aText) {
    for (size_t i = 0; i < fStaticTexts.size(); ++i) {
      TStaticTextEntry& entry = fStaticTexts[i];
      if (entry.PixelSize == fFontPixelSize && entry.Text == aText) return entry.Layout;
    }
    if (fStaticTexts.size() >= kKeptTexts) fStaticTexts.erase(fStaticTexts.begin());
    TStaticTextEntry& entry = fStaticTexts.emplace_back();
    entry.Text = aText;
    entry.PixelSize = fFontPixelSize;
    entry.Layout.setText(QString::fromUtf8(aText.data(), static_cast<qsizetype>(aText.size())));
    entry.Layout.setTextFormat(Qt::PlainText);
    entry.Layout.setPerformanceHint(QStaticText::AggressiveCaching);
    entry.Layout.prepare(QTransform(), fFont);
    return entry.Layout;
  }

  // The canvas face at a pixel size, made once per size in use.
  const QFontMetricsF& FontAt(float aPixelSize) {
    const int size = std::max(1, static_cast<int>(std::lround(aPixelSize)));
    if (size != fFontPixelSize || !fMetrics) {
      fFont = QFont(QStringLiteral("DejaVu Sans"));
      fFont.setPixelSize(size);
      fMetrics.emplace(fFont);
      fFontPixelSize = size;
    }
    return *fMetrics;
  }

  QPainter* fActive = nullptr;
  // Kept between calls for their storage.
  static constexpr size_t kKeptLooks = 16;
  static constexpr size_t kKeptTexts = 64;
  struct TStaticTextEntry {
    std::string Text;
    int PixelSize = 0;
    QStaticText Layout;
  };
  std::vector<TStaticTextEntry> fStaticTexts;
  // The path for aPath: one of the last paths drawn when it is the same, so
  // that Qt's converted form of it (made on first drawing) is drawn again.
  const QPainterPath& KeptPath(const TPathData& aPath, TFillRule aFillRule) {
    ToPainterPath(aPath, aFillRule, fPath);
    for (const QPainterPath& kept : fKeptPaths)
      if (kept == fPath) return kept;
    const size_t slot = fNextKeptPath;
    fNextKeptPath = (fNextKeptPath + 1) % fKeptPaths.size();
    std::swap(fPath, fKeptPaths[slot]);
    return fKeptPaths[slot];
  }

  QPainterPath fPath;
  std::array<QPainterPath, 4> fKeptPaths;
  size_t fNextKeptPath = 0;
  std::vector<QLineF> fLines;
  std::vector<QPointF> fPolygon;
  std::vector<QImage> fStamps;
  std::vector<std::pair<TPenKey, QPen>> fPens;
  std::vector<std::pair<uint32_t, QBrush>> fBrushes;
  QFont fFont;
  int fFontPixelSize = 0;
  // The size of the face the open painter holds (0: none yet in this scene).
  int fFontOnPainter = 0;
  std::optional<QFontMetricsF> fMetrics;
  QString fText;
};

class TQtCanvas : public TQtPainterCanvasBase {
public:
  explicit TQtCanvas(TBitmap& aBitmap) : fBitmap(aBitmap) {}
  ~TQtCanvas() override {
    if (fPainter.isActive()) fPainter.end();
    if (fMaskPainter.isActive()) fMaskPainter.end();
  }

  int32_t Width() const override { return fBitmap.Width(); }
  int32_t Height() const override { return fBitmap.Height(); }

  // A large translucent fill: its coverage is rasterized opaque into a mask
  // (which the raster engine fills in place), then blended into the pixels
  // here, rather than handed to the engine's pooled parallel blending.
  void FillPath(const TPathData& aPath, TFillRule aFillRule, uint32_t aColor, float aOpacity) override {
    if (!fActive || aPath.IsEmpty()) return;
    // A band over every row of a canvas whose rows are alike changes every
    // row alike: its first row is filled, then copied to the others.
    const bool band = fRowsAlike && Height() > 1 && SpansEveryRow(aPath);
    fRowsAlike = band;
    // The band is drawn as far as the first row's bottom: each of its edges
    // still crosses that row whole, at the same place, so that the row comes
    // out the same, and the rasterizer walks one row rather than all.
    if (band) {
      fFirstRowOnly = true;
      fFirstRowPath.Clear();
      const std::vector<TPathPoint>& p = aPath.Points();
      size_t i = 0;
      for (TPathVerb verb : aPath.Verbs()) {
        if (verb == TPathVerb::pvClose) {
          fFirstRowPath.ClosePath();
          continue;
        }
        const float y = std::min(p[i].Y, 1.0f);
        if (verb == TPathVerb::pvMoveTo)
          fFirstRowPath.MoveTo(p[i].X, y);
        else
          fFirstRowPath.LineTo(p[i].X, y);
        ++i;
      }
    }
    const TPathData& drawn = band ? fFirstRowPath : aPath;
    struct TFirstRow {
      TQtCanvas& fCanvas;
      ~TFirstRow() {
        if (!fCanvas.fFirstRowOnly) return;
        fCanvas.fFirstRowOnly = false;
        fCanvas.CopyFirstRowDown();
      }
    } firstRow{*this};
    const uint32_t alpha = static_cast<uint32_t>(std::lround((aColor >> 24) * std::clamp(aOpacity, 0.0f, 1.0f)));
    if (alpha == 0) return;
    // The control points bound the path.
    float left = aPath.Points().front().X, right = left, top = aPath.Points().front().Y, bottom = top;
    for (const TPathPoint& p : aPath.Points()) {
      left = std::min(left, p.X), right = std::max(right, p.X);
      top = std::min(top, p.Y), bottom = std::max(bottom, p.Y);
    }
    const QRect bounds = QRectF(QPointF(left, top), QPointF(right, bottom))
                             .toAlignedRect()
                             .adjusted(-1, -1, 1, 1)
                             .intersected(QRect(0, 0, Width(), Height()));
    if (alpha >= 255 || bounds.isEmpty() ||
        static_cast<int64_t>(bounds.width()) * bounds.height() < kMaskedFillMinimum) {
      TQtPainterCanvasBase::FillPath(drawn, aFillRule, aColor, aOpacity);
      return;
    }
    const QPainterPath& path = KeptPath(drawn, aFillRule);
    if (fMask.width() < bounds.width() || fMask.height() < bounds.height()) {
      if (fMaskPainter.isActive()) fMaskPainter.end();
      fMask = QImage(std::max(fMask.width(), bounds.width()), std::max(fMask.height(), bounds.height()),
                     QImage::Format_ARGB32_Premultiplied);
    }
    const int rows = fFirstRowOnly ? 1 : bounds.height();
    for (int y = 0; y < rows; ++y)
      std::fill_n(reinterpret_cast<uint32_t*>(fMask.scanLine(y)), bounds.width(), 0u);
    if (!fMaskPainter.isActive()) {
      fMaskPainter.begin(&fMask);
      fMaskPainter.setRenderHint(QPainter::Antialiasing);
      fMaskPainter.setPen(Qt::NoPen);
    }
    fMaskPainter.setTransform(QTransform::fromTranslate(-bounds.left(), -bounds.top()));
    fMaskPainter.fillPath(path, BrushFor(0xFFFFFFFF));
    // Source over with the colour at coverage times alpha, premultiplied.
    const uint32_t red = (aColor >> 16) & 0xFF, green = (aColor >> 8) & 0xFF, blue = aColor & 0xFF;
    for (int y = 0; y < rows; ++y) {
      const uint32_t* coverage = reinterpret_cast<const uint32_t*>(fMask.constScanLine(y));
      uint32_t* target = fBitmap.ScanLine(bounds.top() + y) + bounds.left();
      for (int x = 0; x < bounds.width(); ++x) {
        const uint32_t cover = coverage[x] >> 24;
        if (cover == 0) continue;
        const uint32_t a = (cover * alpha + 127) / 255;
        const uint32_t keep = 255 - a, d = target[x];
        auto mix = [&](uint32_t aSource, int aShift) {
          return ((aSource * a + ((d >> aShift) & 0xFF) * keep + 127) / 255) << aShift;
        };
        target[x] = mix(255, 24) | mix(red, 16) | mix(green, 8) | mix(blue, 0);
      }
    }
  }

  // The bitmap's own pixels, filled directly: no painter round trip.
  void Clear(uint32_t aColor) override {
    if (!fActive) return;
    const uint32_t alpha = aColor >> 24;
    auto channel = [&](int aShift) { return (((aColor >> aShift) & 0xFFu) * alpha + 127) / 255; };
    const uint32_t premultiplied = (alpha << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
    fBitmap.Fill(premultiplied);
    fRowsAlike = true;
  }

  // Whatever else is drawn may make the rows differ.
  void StrokePath(const TPathData& aPath, const TStrokeStyle& aStyle, uint32_t aColor, float aOpacity) override {
    fRowsAlike = false;
    TQtPainterCanvasBase::StrokePath(aPath, aStyle, aColor, aOpacity);
  }
  float DrawTextLine(const std::string& aText, float aLeft, float aTop, float aPixelSize, uint32_t aColor) override {
    fRowsAlike = false;
    return TQtPainterCanvasBase::DrawTextLine(aText, aLeft, aTop, aPixelSize, aColor);
  }
  void DrawBitmap(const TBitmap& aSource, float aLeft, float aTop, float aRight, float aBottom, bool aSmooth) override {
    fRowsAlike = false;
    TQtPainterCanvasBase::DrawBitmap(aSource, aLeft, aTop, aRight, aBottom, aSmooth);
  }
  void DrawBitmapCopies(const TBitmap& aSource, const TPathPoint* aTopLefts, size_t aCount) override {
    fRowsAlike = false;
    TQtPainterCanvasBase::DrawBitmapCopies(aSource, aTopLefts, aCount);
  }
  bool DrawSvgDocument(const std::string& aDocument, float aViewportSize, float aScale, float aOriginX,
                       float aOriginY) override {
    fRowsAlike = false;
    return TQtPainterCanvasBase::DrawSvgDocument(aDocument, aViewportSize, aScale, aOriginX, aOriginY);
  }

  // The raster painter draws straight into the pixels, so it stays open
  // between scenes while the pixels stay where they are: a later scene on
  // the same bitmap starts without a new image, engine or painter state.
  bool BeginScene() override {
    if (fBitmap.IsEmpty()) return false;
    if (fDepth++ == 0) {
      // The pixels may have changed since the last scene.
      fRowsAlike = false;
      uchar* bits = reinterpret_cast<uchar*>(fBitmap.ScanLine(0));
      if (!fPainter.isActive() || fImage.constBits() != bits || fImage.width() != fBitmap.Width() ||
          fImage.height() != fBitmap.Height()) {
        if (fPainter.isActive()) fPainter.end();
        fImage = QImage(bits, fBitmap.Width(), fBitmap.Height(), fBitmap.BytesPerLine(),
                        QImage::Format_ARGB32_Premultiplied);
        fPainter.begin(&fImage);
        fFontOnPainter = 0;
      }
      fPainter.setRenderHint(QPainter::Antialiasing);
      fPainter.setRenderHint(QPainter::SmoothPixmapTransform, false);
      fPainter.setOpacity(1);
      fPainter.setCompositionMode(QPainter::CompositionMode_SourceOver);
      fActive = &fPainter;
    }
    return true;
  }

  void EndScene() override {
    if (fDepth == 0 || --fDepth > 0) return;
    fActive = nullptr;
    fRowsAlike = false;
  }

private:
  // The path's every edge is vertical or horizontal and every point lies
  // on or above the first row or on or below the last: each edge that
  // crosses the canvas crosses every row whole at one place, so that the
  // fill covers each row alike.
  bool SpansEveryRow(const TPathData& aPath) const {
    const std::vector<TPathPoint>& p = aPath.Points();
    const float bottom = static_cast<float>(Height());
    size_t i = 0, start = 0;
    bool closed = false;
    const auto straight = [&](const TPathPoint& a, const TPathPoint& b) { return a.X == b.X || a.Y == b.Y; };
    for (TPathVerb verb : aPath.Verbs()) {
      switch (verb) {
        case TPathVerb::pvMoveTo:
          if (i > start && !straight(p[i - 1], p[start])) return false;
          start = i;
          closed = false;
          break;
        case TPathVerb::pvLineTo:
          // A line after a close starts from the closed subpath's start.
          if (i == 0 || closed || !straight(p[i - 1], p[i])) return false;
          break;
        case TPathVerb::pvClose:
          closed = true;
          continue;
        default:
          return false;
      }
      if (i >= p.size() || (p[i].Y > 0 && p[i].Y < bottom)) return false;
      ++i;
    }
    // Every subpath is filled closed.
    return i == p.size() && (i == start || straight(p[i - 1], p[start]));
  }

  void CopyFirstRowDown() {
    const uint32_t* first = fBitmap.ScanLine(0);
    const size_t bytes = static_cast<size_t>(Width()) * sizeof(uint32_t);
    for (int32_t y = 1; y < Height(); ++y) std::memcpy(fBitmap.ScanLine(y), first, bytes);
  }

  // Fills of fewer pixels than this go to the painter as they are.
  static constexpr int64_t kMaskedFillMinimum = 128 * 128;
  TBitmap& fBitmap;
  int fDepth = 0;
  // Every row holds the same pixels (since a clear, in this scene).
  bool fRowsAlike = false;
  // The fill under way touches only the first row, with this path.
  bool fFirstRowOnly = false;
  TPathData fFirstRowPath;
  QImage fImage;
  QPainter fPainter;
  // The coverage of a large translucent fill; its painter stays open on it.
  QImage fMask;
  QPainter fMaskPainter;
};

// A painter the caller keeps open (a printer's page); scenes only save and
// restore its state.
class TQtPainterCanvas : public TQtPainterCanvasBase {
public:
  TQtPainterCanvas(QPainter& aPainter, int32_t aWidth, int32_t aHeight)
      : fPainter(aPainter), fWidth(aWidth), fHeight(aHeight) {}
  int32_t Width() const override { return fWidth; }
  int32_t Height() const override { return fHeight; }
  bool BeginScene() override {
    if (!fPainter.isActive()) return false;
    fPainter.save();
    fPainter.setRenderHint(QPainter::Antialiasing);
    fFontOnPainter = 0;
    fActive = &fPainter;
    ++fDepth;
    return true;
  }
  void EndScene() override {
    if (fDepth == 0) return;
    fPainter.restore();
    fFontOnPainter = 0;
    if (--fDepth == 0) fActive = nullptr;
  }

private:
  QPainter& fPainter;
  int32_t fWidth, fHeight;
  int fDepth = 0;
};

}  // namespace

std::unique_ptr<TCanvas> CreateQtCanvas(TBitmap& aBitmap) { return std::make_unique<TQtCanvas>(aBitmap); }

std::unique_ptr<TCanvas> CreateQtPainterCanvas(QPainter& aPainter, int32_t aWidth, int32_t aHeight) {
  return std::make_unique<TQtPainterCanvas>(aPainter, aWidth, aHeight);
}

void InstallQtDrawing() { SetCanvasFactory(&CreateQtCanvas); }

}  // namespace vf
