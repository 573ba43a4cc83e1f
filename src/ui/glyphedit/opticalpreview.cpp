/*
 * Draws the sample text twice with one TGlyphRun, into a bitmap that is then copied into the
 * returned image. The first pass draws the run as shaping and the OpenType features left it; the
 * advances are then rewritten from the engine's pair values and the same run is drawn again lower
 * down. All sizes are converted to device pixels first, and the device pixel ratio is attached to
 * the picture last. An exception on the way, a missing layer included, wipes both lines back to
 * the window colour.
 */
#include "ui/glyphedit/opticalpreview.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

#include "font/fontcontainer.h"
#include "fontdata/globalmetrics.h"
#include "foundation/appsettings.h"
#include "foundation/rounding.h"
#include "layout/glyphpositioning.h"
#include "layout/glyphrun.h"
#include "layout/layoutfont.h"
#include "layout/opentypefeatureset.h"
#include "outline/drawitdirect.h"
#include "outline/glyphlayer.h"
#include "outline/outlinemetrics.h"
#include "platform/drawing.h"
#include "project/truetypefontmanager.h"
#include "tools/opticalmetrics.h"
#include "variation/fontmasters.h"
#include "variation/variationmetrics.h"

namespace vf {

namespace {

constexpr int32_t kShapingLimitMs = 2000;
// The text size at 96 pixels per inch, and the margins.
constexpr int kTextSize = 28, kMarginH = 16, kMarginV = 12;

}  // namespace

QImage RenderOpticalPreview(const QWidget& aWidget, TTrueTypeFontManager& aFontManager, TOpticalMetrics& aEngine,
                            const TBaseLayer* aLayer, const TOpenTypeFeatureTagRecList& aFeatureTags,
                            const std::string& aText, QSize aSize, const std::function<void(TGlyphRun&)>& aSecondLine) {
  TFontContainer& font = aFontManager.FontContainer();
  // In device pixels, so that the preview stays sharp on scaled screens.
  const double dpr = std::max(1.0, aWidget.devicePixelRatioF());
  // A logical resolution of 96 at a device pixel ratio of 2 gives 192, so scaled(28) returns 56. A
  // resolution of zero or less falls back to 96.
  const double ppi = (aWidget.logicalDpiX() > 0 ? aWidget.logicalDpiX() : 96) * dpr;
  const auto scaled = [ppi](double aPixels) { return static_cast<int>(std::lround(aPixels * ppi / 96.0)); };
  const int width = std::max(1, scaled(aSize.width())), height = std::max(1, scaled(aSize.height()));
  const QColor window = aWidget.palette().color(QPalette::Window);
  const QColor text = aWidget.palette().color(QPalette::WindowText);

  TOutlineDrawOptions options;
  aFontManager.InitOutlineDrawOptions(options, static_cast<int32_t>(std::lround(ppi)), false);
  // These settings override what InitOutlineDrawOptions filled in, so they have to follow it.
  options.GlyphDrawMode = TGlyphDrawMode::gdmMonochrome;
  options.GlyphOutlineMode = TGlyphOutlineMode::gomFMX_Winding;
  options.FillOutline = true;
  options.DrawLine = false;
  options.PenWidth = 1;
  options.LineColor = options.FillColor = text.rgba();
  options.FillBackground = false;

  std::string previewText = QString::fromStdString(aText).trimmed().toStdString();
  if (previewText.empty()) previewText = "Preview Text";

  const int upem = std::max(1, font.GlobalMetrics().fUnitsPerEm);
  const double size = scaled(kTextSize);
  // Pixels per font unit. With a size of 28 and 1000 units per em this is 28 * 96 / 72000 =
  // 0.0373, so one em spans about 37 pixels.
  const double scale = size * 96.0 / (72.0 * upem);
  TBitmap bitmap(width, height);
  bitmap.Fill(window.rgba());
  const int marginH = scaled(kMarginH), marginV = scaled(kMarginV);
  const TIntRect rect{marginH, marginV, width - marginH, height - marginV};
  try {
    // Thrown to reach the handler below; the layer is dereferenced further down for the metrics.
    if (!aLayer) throw std::runtime_error("no layer");
    TGlyphRun run(&font.LayoutFont());
    run.AddText(previewText, nullptr, aLayer);
    run.Prepare(kShapingLimitMs);
    TOpenTypeFeatureSet& set = font.GetFeatureSet();
    for (int i = 0; i < run.Count(); ++i)
      set.ApplyToRun(*run.Items(i), aFeatureTags, 0, AppSettings().OpenTypeDesignerLayoutMode);
    TGlyphRunColors colors;
    colors.UseOptionsColor = true;
    // Positions are calculated anew on each call, so the second line picks up the changed
    // advances.
    const auto lineOut = [&](float aTop) {
      run.CalcPositions(rect, TPointF{static_cast<float>(marginH), aTop}, TGlyphDrawMode::gdmMonochrome, true, true,
                        true, TWritingMode::wmHorizontalTB, false, true, scale);
      DrawGlyphRunOnBitmap(bitmap, run, nullptr, colors, options, scale);
    };
    // The font as it is: its metrics and kerning.
    lineOut(static_cast<float>(marginV));

    // Each pair at its optical distance: the ink-to-ink space of the pair
    // becomes what the engine measured.
    run.ResetPositions();
    for (int s = 0; s < run.Count(); ++s) {
      TScriptSegment& segment = *run.Items(s);
      // Only neighbours within one segment are paired; the last glyph of a segment keeps its
      // advance.
      for (int i = 0; i + 1 < segment.Count(); ++i) {
        TGlyphPositioning& left = *segment.Items(i);
        TGlyphPositioning& right = *segment.Items(i + 1);
        const TKernPair* pair = aEngine.KernValueOfChars(left.fOriginalCodepoint, right.fOriginalCodepoint);
        if (!pair || !pair->Found) continue;
        TBaseGlyphLayer* leftLayer = left.Layer();
        TBaseGlyphLayer* rightLayer = right.Layer();
        if (!leftLayer || !rightLayer) continue;
        // The left glyph's right bearing and the right glyph's left bearing are taken out, leaving
        // the measured value as the gap. With an advance of 600, bearings of 50 and 40 and a value
        // of 70, the advance becomes 580 and the gap shrinks from 90 to 70.
        left.fXAdvance = static_cast<int16_t>(left.fXAdvance + pair->Value - leftLayer->Metrics().IntValueRSB() -
                                              rightLayer->Metrics().IntValueLSB());
      }
    }
    if (aSecondLine) aSecondLine(run);
    const std::unique_ptr<TMetricsInstance> metrics = font.FontMasters().MetricsNeeded(*aLayer);
    // With f_hcla at 900 and a scale of 0.0373 the second line starts 42 pixels below the first.
    lineOut(static_cast<float>(marginV + Round(metrics->Metrics().f_hcla * 1.25 * scale)));
  } catch (const std::exception&) {
    // A text the font cannot set leaves the preview empty.
    bitmap.Fill(window.rgba());
  }
  QImage image(reinterpret_cast<const uchar*>(bitmap.ScanLine(0)), bitmap.Width(), bitmap.Height(),
               bitmap.BytesPerLine(), QImage::Format_ARGB32_Premultiplied);
  // The image above only borrows the bitmap's memory, so a deep copy is needed to outlive it.
  QImage picture = image.copy();
  {
    // The raised edge along the top.
    QPainter painter(&picture);
    const int edge = std::max(1, static_cast<int>(std::lround(dpr)));
    painter.fillRect(0, 0, width, edge, aWidget.palette().color(QPalette::Light));
    painter.fillRect(0, edge, width, edge, aWidget.palette().color(QPalette::Mid));
  }
  // Set after painting: a painter opened on an image with a ratio works in logical units, and the
  // edge above is measured in device pixels.
  picture.setDevicePixelRatio(dpr);
  return picture;
}

}  // namespace vf
