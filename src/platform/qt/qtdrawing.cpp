#include "platform/qt/qtdrawing.h"

#include <QImage>
#include <QPainter>
#include <QFont>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QGuiApplication>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <optional>

namespace vf {

namespace {

QPainterPath ToPainterPath(const TPathData& aPath, TFillRule aFillRule) {
  QPainterPath path;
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
  return path;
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
    fActive->setOpacity(aOpacity);
    fActive->fillPath(ToPainterPath(aPath, aFillRule), ToColor(aColor));
    fActive->setOpacity(1);
  }

  void StrokePath(const TPathData& aPath, const TStrokeStyle& aStyle, uint32_t aColor, float aOpacity) override {
    if (!fActive || aPath.IsEmpty()) return;
    QPen pen(ToColor(aColor), aStyle.Thickness);
    pen.setCapStyle(aStyle.Cap == TStrokeCap::scFlat    ? Qt::FlatCap
                    : aStyle.Cap == TStrokeCap::scRound ? Qt::RoundCap
                                                         : Qt::SquareCap);
    pen.setJoinStyle(aStyle.Join == TStrokeJoin::sjMiter   ? Qt::MiterJoin
                     : aStyle.Join == TStrokeJoin::sjRound ? Qt::RoundJoin
                                                            : Qt::BevelJoin);
    if (aStyle.DashLength > 0 && aStyle.GapLength > 0 && aStyle.Thickness > 0)
      pen.setDashPattern({aStyle.DashLength / aStyle.Thickness, aStyle.GapLength / aStyle.Thickness});
    fActive->setOpacity(aOpacity);
    fActive->strokePath(ToPainterPath(aPath, TFillRule::frNonZero), pen);
    fActive->setOpacity(1);
  }

  float DrawTextLine(const std::string& aText, float aLeft, float aTop, float aPixelSize, uint32_t aColor) override {
    if (!fActive || aPixelSize <= 0) return 0;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(aPixelSize))));
    fActive->setFont(font);
    fActive->setPen(ToColor(aColor));
    const QFontMetricsF metrics(font);
    fActive->drawText(QPointF(aLeft, aTop + metrics.ascent()), QString::fromUtf8(aText.data(), static_cast<int>(aText.size())));
    return static_cast<float>(metrics.height());
  }

  float TextLineHeight(float aPixelSize) override {
    if (aPixelSize <= 0) return 0;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(aPixelSize))));
    return static_cast<float>(QFontMetricsF(font).height());
  }

  float TextLineAscent(float aPixelSize) override {
    if (aPixelSize <= 0) return 0;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(aPixelSize))));
    return static_cast<float>(QFontMetricsF(font).ascent());
  }

  float TextLineWidth(const std::string& aText, float aPixelSize) override {
    if (aPixelSize <= 0 || aText.empty()) return 0;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(aPixelSize))));
    return static_cast<float>(
        QFontMetricsF(font).horizontalAdvance(QString::fromUtf8(aText.data(), static_cast<int>(aText.size()))));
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
    const QImage source(reinterpret_cast<const uchar*>(aSource.ScanLine(0)), aSource.Width(), aSource.Height(),
                        aSource.BytesPerLine(), QImage::Format_ARGB32_Premultiplied);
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
    return true;
  }

protected:
  QPainter* fActive = nullptr;
};

class TQtCanvas : public TQtPainterCanvasBase {
public:
  explicit TQtCanvas(TBitmap& aBitmap) : fBitmap(aBitmap) {}
  ~TQtCanvas() override {
    if (fPainter) fPainter->end();
  }

  int32_t Width() const override { return fBitmap.Width(); }
  int32_t Height() const override { return fBitmap.Height(); }

  bool BeginScene() override {
    if (fBitmap.IsEmpty()) return false;
    if (fDepth++ == 0) {
      fImage.emplace(reinterpret_cast<uchar*>(fBitmap.ScanLine(0)), fBitmap.Width(), fBitmap.Height(),
                     fBitmap.BytesPerLine(), QImage::Format_ARGB32_Premultiplied);
      fPainter.emplace(&*fImage);
      fPainter->setRenderHint(QPainter::Antialiasing);
      fActive = &*fPainter;
    }
    return true;
  }

  void EndScene() override {
    if (fDepth == 0 || --fDepth > 0) return;
    fActive = nullptr;
    fPainter->end();
    fPainter.reset();
    fImage.reset();
  }

private:
  TBitmap& fBitmap;
  int fDepth = 0;
  std::optional<QImage> fImage;
  std::optional<QPainter> fPainter;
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
    fActive = &fPainter;
    ++fDepth;
    return true;
  }
  void EndScene() override {
    if (fDepth == 0) return;
    fPainter.restore();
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
