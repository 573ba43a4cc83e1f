/*
 * Paints the glyph editing canvas: reference lines at the back, then the text run, the edited
 * outline and the overlays on top. Paint sizes a bitmap in device pixels and hands it through
 * PaintOnBitmap to PaintOnCanvas, where PreparePaint derives colours, pixel sizes and origin
 * before DoPaint runs the steps from back to front. The steps share state in fields:
 * SetLineStyleColor sets the stroke that later lines use, fScratchPath is refilled shape by shape,
 * and caption rectangles left by the metric lines steer the information texts. LayOutSmartText
 * runs the same preparation without a canvas.
 */
#include "ui/glyphedit/glypheditpainter.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/palettes.h"
#include "foundation/appsettings.h"
#include "foundation/colorhelpers.h"
#include "foundation/smarttext.h"
#include "foundation/textconv.h"
#include "foundation/ui/qscpaintbox.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/opencontours.h"
#include "fontdata/opentypetags.h"
#include "geometry/contour.h"
#include "layout/glyphpositioning.h"
#include "layout/glyphrun.h"
#include "layout/opentypefeatureset.h"
#include "fontdata/anchors.h"
#include "outline/glyphanchors.h"
#include "outline/layerdesignspace.h"
#include "outline/glyphlayer.h"
#include "outline/layerselection.h"
#include "outline/selectionboxes.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "outline/metricsexpression.h"
#include "outline/outlinemetrics.h"
#include "platform/drawing.h"
#include "ui/glyphedit/glypheditcommon.h"
#include "project/anchorsettings.h"
#include "project/gridsettings.h"
#include "project/guidelinesettings.h"
#include "project/metricssettings.h"
#include "project/vellumforgeproject.h"
#include "variation/variationmetrics.h"

namespace vf {
namespace {

// S(n): n pixels at 96 dpi scaled, rounded half away from zero.
int32_t PainterScaled(int32_t aValue, int32_t aPPI) {
  // The product is taken in 64 bits so that a large value times the resolution cannot overflow.
  // Adding or subtracting 48, half the divisor, turns the truncating division into rounding: 2 at
  // 120 ppi gives (240 + 48) / 96 = 3, and -2 gives -3.
  const int64_t product = static_cast<int64_t>(aValue) * aPPI;
  return static_cast<int32_t>(product >= 0 ? (product + 48) / 96 : (product - 48) / 96);
}

// Under the default rounding mode ties go to the even neighbour, so 2.5 becomes 2 and 3.5 becomes
// 4. This differs from PainterScaled, which rounds ties away from zero.
int32_t PainterRound(double aValue) { return static_cast<int32_t>(std::nearbyint(aValue)); }

// Euclidean distance in RGB space with the alpha byte ignored: 0 for white, about 441.7 for black.
// PreparePaint uses it to tell an outline colour that is close to white.
double PainterRgbDistanceFromWhite(TAlphaColor aColor) {
  const double r = 255.0 - ((aColor >> 16) & 0xFF), g = 255.0 - ((aColor >> 8) & 0xFF), b = 255.0 - (aColor & 0xFF);
  return std::sqrt(r * r + g * g + b * b);
}

bool PainterFreeDrawMode(TGlyphMode aMode) {
  return aMode == TGlyphMode::GM_FreeDrawStart || aMode == TGlyphMode::GM_FreeDrawStarted ||
         aMode == TGlyphMode::GM_FreeDrawRestart;
}

}  // namespace

// Captions are keyed by their height in font units. A second caption at the same height is joined
// to the first, as in "WinAscent & TypoAscender", and the first one's canvas position is kept.
void TLineCaptions::AddCaption(int32_t aYOrg, int32_t aYCanvas, const std::string& aCaption) {
  if (TLineCaption* caption = ByY(aYOrg)) {
    caption->vCaption.append(" & ").append(aCaption);
    return;
  }
  // fCount is the number of captions in use and may be smaller than fItems. A slot left from an
  // earlier frame is overwritten with assign, so its string storage serves again, and the
  // container grows only when no spare slot is left.
  if (fCount == fItems.size()) fItems.emplace_back();
  TLineCaption& c = fItems[fCount++];
  c.vYOrg = aYOrg;
  c.vYCanvas = aYCanvas;
  c.vCaption.assign(aCaption);
}

// The result points into fItems, so use it before the next AddCaption, which may grow the
// container. Null means that no caption in use has this height; slots past fCount are not
// searched.
TLineCaption* TLineCaptions::ByY(int32_t aYOrg) {
  for (size_t i = 0; i < fCount; ++i)
    if (fItems[i].vYOrg == aYOrg) return &fItems[i];
  return nullptr;
}

// The order is descending in font units. Pixel rows grow downwards, so this is top to bottom on
// the canvas, which the caption placement in DrawMetricLines depends on.
void TLineCaptions::SortM() {
  // A handful of captions: a stable insertion sort that swaps, keeping every
  // caption's storage.
  for (size_t i = 1; i < fCount; ++i)
    for (size_t j = i; j > 0 && fItems[j - 1].vYOrg < fItems[j].vYOrg; --j) std::swap(fItems[j - 1], fItems[j]);
}

// Doubles the step until neighbouring lines are at least aMinGridPixel apart, so coarser grids
// stay multiples of the project's own step. With 10 units, scale 0.5 and 16 pixels, 10 gives 5
// pixels, 20 gives 10 and 40 gives 20, so the result is 40.
double GlyphGridStep(int32_t aMinGridUnits, double aScale, int32_t aMinGridPixel) {
  // Project files are outside input: a step below one unit would never grow.
  double step = std::max<int32_t>(1, aMinGridUnits);
  // Written as a negation so that NaN is caught together with zero and negative scales. For such a
  // scale the loop would have no meaningful pixel distance to compare.
  if (!(aScale > 0)) return step;
  // Bounds the doubling when the scale is so small that the pixel distance would not be reached in
  // a sensible number of rounds.
  const double limit = 1 << 24;
  while (step * aScale < aMinGridPixel && step < limit) step *= 2;
  return step;
}

// Builds the text beside an anchor from class name, index and kind. Index 0 is left out and kinds
// other than 0, 1 and 3 add nothing, so "top" with index 2 and kind 1 reads "top 2 [Exit]", while
// index 0 and kind 2 give just "top".
std::string AnchorLabelText(const std::string& aClassName, int32_t aIndex, int aKind) {
  std::string text = aClassName;
  if (aIndex > 0) text += " " + std::to_string(aIndex);
  switch (aKind) {
    case 0: text += " [Entry]"; break;
    case 1: text += " [Exit]"; break;
    case 3: text += " [M]"; break;
    default: break;
  }
  return text;
}

// Works on vPointUse and leaves vPointOrg alone, so a repeated call starts from the original
// places and shifts do not add up. The vector itself is reordered, so indexes taken before the
// call no longer match.
void RepositionAnchorLabels(std::vector<TAnchorLabel>& aLabels, int32_t aLineHeight) {
  for (TAnchorLabel& l : aLabels) l.vPointUse = l.vPointOrg;
  // Sorting by row and then by column puts labels that may collide next to each other. The sort is
  // stable, so labels at an identical point keep the order in which the anchors were listed.
  std::stable_sort(aLabels.begin(), aLabels.end(), [](const TAnchorLabel& a, const TAnchorLabel& b) {
    return a.vPointUse.Y != b.vPointUse.Y ? a.vPointUse.Y < b.vPointUse.Y : a.vPointUse.X < b.vPointUse.X;
  });
  for (size_t i = 1; i < aLabels.size(); ++i) {
    // p already carries any shift it got in the previous round, so the comparison uses the place
    // where it will be drawn.
    const TAnchorLabel& p = aLabels[i - 1];
    TAnchorLabel& q = aLabels[i];
    const bool sameRow = std::abs(p.vPointUse.Y - q.vPointUse.Y) < aLineHeight;
    // Both X values are left edges, so the texts overlap horizontally when the edges are closer
    // than the width of either label.
    const bool overlap = std::abs(p.vPointUse.X - q.vPointUse.X) < q.vTextWidth ||
                         std::abs(q.vPointUse.X - p.vPointUse.X) < p.vTextWidth;
    // The shift is a quarter more than the line height, which leaves a gap between the rows: with
    // a line height of 12, the label moves down by 15 pixels.
    if (sameRow && overlap) q.vPointUse.Y += PainterRound(1.25 * aLineHeight);
  }
}

// Works out which handles a selection can have and where they go. aPixels gives the place on the
// canvas, while the two sizes in font units decide the handles, so zooming does not make handles
// appear or vanish.
TGlyphSelectionFrame GlyphSelectionFrame(const TDoubleRect& aPixels, double aWidthUnits, double aHeightUnits,
                                         int32_t aWorkDist) {
  TGlyphSelectionFrame frame;
  auto flag = [&](TWorkingPoint aPoint) { frame.fHandles |= 1u << static_cast<int>(aPoint); };
  // An extent of 0.1 units or less counts as flat. A horizontal stroke 300 units wide and 0 high
  // gets the left and right handles but none at top, bottom or corners, since scaling a zero
  // height has no effect.
  const bool wide = aWidthUnits > 0.1, high = aHeightUnits > 0.1;
  if (wide) flag(TWorkingPoint::wpRight), flag(TWorkingPoint::wpLeft);
  if (high) flag(TWorkingPoint::wpTop), flag(TWorkingPoint::wpBottom);
  if (wide && high)
    for (TWorkingPoint p : {TWorkingPoint::wpLeftTop, TWorkingPoint::wpRightTop, TWorkingPoint::wpRightBottom,
                            TWorkingPoint::wpLeftBottom})
      flag(p);
  // The corners may arrive in either order because font units grow upwards and pixels downwards;
  // minimum and maximum bring them into canvas order.
  frame.fFrame = {PainterRound(std::min(aPixels.Left, aPixels.Right)), PainterRound(std::min(aPixels.Top, aPixels.Bottom)),
                  PainterRound(std::max(aPixels.Left, aPixels.Right)),
                  PainterRound(std::max(aPixels.Top, aPixels.Bottom))};
  // Two rectangles are kept: fFrame is the true outline of the selection, while fHandleRect may be
  // widened so that handles on a small selection do not lie on top of each other.
  frame.fHandleRect = frame.fFrame;
  const int32_t width = frame.fFrame.Right - frame.fFrame.Left, height = frame.fFrame.Bottom - frame.fFrame.Top;
  if (width < aWorkDist) {
    // Half of the shortfall goes to each side, which keeps the handles centred on the selection. A
    // width of 8 with a working distance of 20 grows by 6 on both sides, to 20.
    const int32_t grow = (aWorkDist - width) / 2;
    frame.fHandleRect.Left -= grow;
    frame.fHandleRect.Right += grow;
  }
  if (height < aWorkDist) {
    const int32_t grow = (aWorkDist - height) / 2;
    frame.fHandleRect.Top -= grow;
    frame.fHandleRect.Bottom += grow;
  }
  return frame;
}

// The path objects are made once and live as long as the painter. fScratchPath is shared by the
// drawing helpers, which clear it before filling it, so a path under construction does not survive
// a call to another helper.
TGlyphEditPainterBase::TGlyphEditPainterBase()
    : fScratchPath(std::make_unique<TPathData>()),
      fOnCurveMarkers(std::make_unique<TPathData>()),
      fOffCurveMarkers(std::make_unique<TPathData>()) {}
// Defined here, where TPathData is a complete type, as the unique_ptr members need in order to
// delete their objects.
TGlyphEditPainterBase::~TGlyphEditPainterBase() = default;

// fOrigin is the canvas position of the font's point (0, 0), and Y is flipped because font units
// grow upwards. With origin (100, 400) and scale 0.5, the point (200, 700) lands on pixel (200,
// 50).
TIntPoint TGlyphEditPainterBase::UnitsToPixel(const TCoordinatePoint& aPoint) const {
  return {UnitsToPixelX(aPoint.X), UnitsToPixelY(aPoint.Y)};
}
int32_t TGlyphEditPainterBase::UnitsToPixelX(double aX) const { return PainterRound(fOrigin.X + aX * fScaleFactor); }
int32_t TGlyphEditPainterBase::UnitsToPixelY(double aY) const { return PainterRound(fOrigin.Y - aY * fScaleFactor); }
// Inverse of UnitsToPixel up to rounding. It starts from fScrollPos rather than from fOrigin,
// which is already rounded to whole pixels, so the result keeps the unrounded scroll position.
// fScaleFactor must not be zero.
TCoordinatePoint TGlyphEditPainterBase::PixelToUnits(const TIntPoint& aPoint) const {
  return {aPoint.X / fScaleFactor + fScrollPos.X, -aPoint.Y / fScaleFactor - fScrollPos.Y};
}

// Runs one complete frame. fCanvas is borrowed from the caller and set just for the duration of
// the frame, so drawing steps may use it while DoPaint runs but must not keep it.
void TGlyphEditPainterBase::PaintOnCanvas(TCanvas& aCanvas) {
  // The negated comparison also turns away a NaN scale. The conversions to font units in
  // PreparePaint divide by the scale, so nothing may be prepared before this check.
  if (!(fScaleFactor > 0) || aCanvas.Width() <= 0 || aCanvas.Height() <= 0) return;
  TCanvasScene scene(aCanvas);
  if (!scene.Begun()) return;
  fCanvas = &aCanvas;
  // An exception from a drawing step still has to reset fCanvas, otherwise the field would point
  // to a canvas that the caller may already have destroyed. The exception itself goes on to the
  // caller.
  try {
    PreparePaint(aCanvas.Width(), aCanvas.Height());
    DoPaint();
  } catch (...) {
    fCanvas = nullptr;
    throw;
  }
  fCanvas = nullptr;
}

void TGlyphEditPainterBase::PaintOnBitmap(TBitmap& aBitmap) {
  if (!fFrameCanvas || fFrameCanvasBitmap != &aBitmap) {
    fFrameCanvas = CreateCanvas(aBitmap);
    fFrameCanvasBitmap = &aBitmap;
  }
  PaintOnCanvas(*fFrameCanvas);
}

// Derives the values that hold for one frame. The order matters: fColorText needs the final
// ColorOutlineFill, and the drag points at the end need fOrigin and the scale. Drawing steps read
// these fields, so a change to zoom, scroll position or resolution takes effect once this has run
// again.
void TGlyphEditPainterBase::PreparePaint(int32_t aWidth, int32_t aHeight) {
  const TAppSettings& settings = AppSettings();
  // The light scheme overwrites the colour fields with fixed values. Without it they keep what was
  // set before the frame, which for TGlyphEditPainter are the colours that Paint reads from the
  // widget's palette.
  if (settings.ForceLightGlyphBackground) {
    ColorSelectFill = 0xFF4C63B1;
    ColorHighlightText = 0xFFFFFFFF;
    ColorGrayText = 0xFF808080;
    ColorOutlineFill = 0xFF000000;
    fBackgroundColor = 0xFFFFFFFF;
  } else {
    fBackgroundColor = ColorStyleBackground;
  }
  fForegroundColor = ColorOutlineFill;
  // While a colour layer is edited the canvas shows the palette's background.
  if (fActiveLayer && fFontContainer) {
    // The palette's colour replaces the background chosen above. If the font has no palette for
    // the current index, that choice stands.
    const TElementSelectionMode mode = fActiveLayer->SelectionMode();
    if (mode == TElementSelectionMode::smColorCOLR || mode == TElementSelectionMode::smColorSVG)
      if (const TFontPalette* palette = fFontContainer->DrawingPalette(fFontContainer->ColorPaletteIndex()))
        fBackgroundColor = palette->BackgroundColor;
  }
  fRect = {0, 0, aWidth, aHeight};
  // A resolution that has not been set yet counts as 96, at which the pixel sizes below keep their
  // nominal values.
  const int32_t ppi = fCurrentPPI > 0 ? fCurrentPPI : 96;
  // The two float widths are not rounded, unlike the integer sizes after them. At 120 ppi
  // DPIValueS1 is 1.25 and DPIValue2 is 3.
  DPIValueS1 = static_cast<float>(ppi / 96.0);
  DPIValueS1D5 = static_cast<float>(ppi * 1.5 / 96.0);
  DPIValue2 = PainterScaled(2, ppi);
  DPIValue3 = PainterScaled(3, ppi);
  DPIValue4 = PainterScaled(4, ppi);
  DPIValue6 = PainterScaled(6, ppi);
  DPIValue8 = PainterScaled(8, ppi);
  DPIValue10 = PainterScaled(10, ppi);
  DPIValue12 = PainterScaled(12, ppi);
  MinGridPixel = PainterScaled(fVellumforgeProject ? fVellumforgeProject->Grid().MinGridPixel() : 16, ppi);
  fWorkingPointHalfSize = PainterScaled(4, ppi);
  fIndicatorSizeDiv2 = PainterScaled(16, ppi) / 2;
  fWorkDist = PainterScaled(20, ppi);
  fWorkingPointSkewHalfSizeSmall = PainterScaled(2, ppi);
  fWorkingPointSkewHalfSizeLarge = PainterScaled(3, ppi);
  // An outline colour within a distance of 64 from white is replaced by one fixed near-white.
  // 0xFFE0E0E0 is about 53.7 away and is replaced, while 0xFFD0D0D0 at about 81.4 is kept.
  fColorText = PainterRgbDistanceFromWhite(ColorOutlineFill) < 64 ? 0xFFF0FBFF : ColorOutlineFill;
  fColorTextSelected = ColorHighlightText;
  // The origin is rounded to whole pixels here, once, so everything placed relative to it shifts
  // together when the view scrolls, instead of parts jumping by a pixel on their own.
  fOrigin = {static_cast<float>(-PainterRound(fScrollPos.X * fScaleFactor)),
             static_cast<float>(-PainterRound(fScrollPos.Y * fScaleFactor))};
  // Because Y is flipped, the corners are sorted after the conversion. In fRectUnits, Top
  // therefore holds the smallest Y, seen at the lower edge of the canvas, and Bottom the largest,
  // seen at the upper edge. DrawGrid relies on this.
  const TCoordinatePoint a = PixelToUnits({0, 0}), b = PixelToUnits({aWidth, aHeight});
  fRectUnits = {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
  fOutlinePositionScaleTransformData = {};
  fOutlinePositionScaleTransformData.Layer = fLayer;
  fOutlinePositionScaleTransformData.Origin = fOrigin;
  fOutlinePositionScaleTransformData.Scale = fScaleFactor;
  fItalicAngle = fFontContainer ? fFontContainer->ItalicAngle(fLayer) : 0;
  // A starting value for the caret, which stays in place when UpdateSmartText finds no text or no
  // font to lay out.
  fCursorPos = fOrigin;
  // Drag positions are stored in font units and converted for each frame, so they stay on the same
  // spot of the glyph when the view is zoomed or scrolled during a drag.
  if (fDragData) {
    fStartPoint = UnitsToPixel(fDragData->PointStartUnits());
    fEndPoint = UnitsToPixel(fDragData->PointEndUnits());
  } else {
    fStartPoint = fEndPoint = {};
  }
}

// Sets fOutlineDrawOptions from the application settings, the project and the edit state. DoPaint
// calls it again before each group of steps, because some steps change the options. It also
// changes the current stroke, so a caller that needs its own line style must set it afterwards.
void TGlyphEditPainterBase::PrepareDrawOptions() {
  const TAppSettings& settings = AppSettings();
  SetLineStyleColor(TGuideLineStyle::glsLine, fColorText);
  const TOpenContours openContours =
      fVellumforgeProject ? static_cast<TOpenContours>(fVellumforgeProject->OpenContours()) : TOpenContours::ocClose;
  const TGlyphOutlineMode outlineMode = TFontContainer::OutlineMode(openContours, settings.GlyphOutlineFillMode);
  // Gives the options their base values, which the code below then overrides. It has to come
  // first, or it could undo those overrides.
  if (fFontContainer)
    fFontContainer->InitOutlineDrawOptions(fOutlineDrawOptions, fCurrentPPI, true, settings.FilledOutline, outlineMode,
                                           static_cast<TGlyphDrawMode>(settings.GlyphDrawMode));
  // With no layer being edited, the base values from the font are kept as they are.
  if (!fActiveLayer) return;
  switch (openContours) {
    case TOpenContours::ocClose: fOutlineDrawOptions.OpenContourMode = TOpenContourMode::ocmClose; break;
    case TOpenContours::ocExclude: fOutlineDrawOptions.OpenContourMode = TOpenContourMode::ocmExclude; break;
    default: fOutlineDrawOptions.OpenContourMode = TOpenContourMode::ocmOpen; break;
  }
  fOutlineDrawOptions.EditMode = true;
  // What is being edited outranks the draw mode from the settings: outline editing is monochrome
  // and SVG editing shows SVG. COLR editing picks its mode by fShowAll. For the remaining
  // selection modes the setting stays in force.
  const TElementSelectionMode mode = fActiveLayer->SelectionMode();
  const bool colorLayer = mode == TElementSelectionMode::smColorCOLR || mode == TElementSelectionMode::smColorSVG;
  switch (mode) {
    case TElementSelectionMode::smElement:
    case TElementSelectionMode::smPoint: fOutlineDrawOptions.GlyphDrawMode = TGlyphDrawMode::gdmMonochrome; break;
    case TElementSelectionMode::smColorCOLR:
      fOutlineDrawOptions.GlyphDrawMode = fShowAll ? TGlyphDrawMode::gdmColorDev : TGlyphDrawMode::gdmColorCOLR;
      break;
    case TElementSelectionMode::smColorSVG: fOutlineDrawOptions.GlyphDrawMode = TGlyphDrawMode::gdmColorSVG; break;
    default: break;
  }
  // The setting is limited to the range of an alpha byte before it goes into a colour.
  const int32_t alpha = std::clamp(settings.GlyphFillAlpha, 0, 255);
  // The hand tool shows the glyph as solid text whatever the fill setting says. Free drawing uses
  // grey so that the new stroke stands out, and otherwise the fill takes the alpha from the
  // settings.
  if (fGlyphMode == TGlyphMode::GM_HandStart || fGlyphMode == TGlyphMode::GM_HandStarted) {
    fOutlineDrawOptions.FillOutline = true;
    fOutlineDrawOptions.FillColor = fColorText;
  } else if (PainterFreeDrawMode(fGlyphMode)) {
    fOutlineDrawOptions.FillColor = ColorGrayText;
  } else {
    fOutlineDrawOptions.FillColor = ColorWithAlpha(fColorText, alpha);
  }
  // For colour layers the line colour changes only when outlines are filled; otherwise it keeps
  // the base value set above.
  if (colorLayer) {
    if (fOutlineDrawOptions.FillOutline) fOutlineDrawOptions.LineColor = ColorGrayText;
  } else {
    // The fill is fColorText with this alpha. Above 240 it is nearly opaque, and a line in the
    // same colour would vanish into it, so the line turns grey.
    fOutlineDrawOptions.LineColor =
        fShowAll && fOutlineDrawOptions.FillOutline && alpha > 240 ? ColorGrayText : fColorText;
  }
  fOutlinePositionScaleTransformData.Origin = fOrigin;
  fOutlinePositionScaleTransformData.Layer = fLayer;
}

// The order of the calls is the stacking order: later steps paint over earlier ones. fShowAll
// switches the reference drawing and most overlays, while the text tool leaves only the
// background, the run and the caret.
void TGlyphEditPainterBase::DoPaint() {
  const bool textTool = fGlyphMode == TGlyphMode::GM_TextToolStarted;
  // A. Reference drawing.
  fCanvas->Clear(fBackgroundColor);
  // The fLast fields record what the current frame has drawn. They are emptied even when the
  // reference drawing is skipped, since DrawInformationTexts would otherwise step around captions
  // of an earlier frame.
  fLastCaptions.Clear();
  fLastCaptionRects.clear();
  fLastInformationTexts.clear();
  fLastInformationRects.clear();
  fLastIndicatorCounts.fill(0);
  fGridLinesVertical = fGridLinesHorizontal = 0;
  if (fShowAll && !textTool) {
    DrawBackgroundImage();
    DrawGrid();
    DrawWorkArea();
    DrawGuidelines();
    DrawMetricLines();
    FlushIndicators();
  }
  // B. The text run around the glyph.
  if (fGlyphMode == TGlyphMode::GM_HandStart || fGlyphMode == TGlyphMode::GM_HandStarted || fShowAll) {
    // The options come before the layout, because UpdateSmartText passes their draw mode on when
    // it computes positions. DrawGlyphRun then paints the run that the layout has just built.
    PrepareDrawOptions();
    UpdateSmartText(true);
    DrawGlyphRun();
  }
  if (!textTool && fActiveLayer) {
    // C. The edited glyph.
    if (fMovingLayer) {
      // During a move the original stays visible as a thin light outline without fill. Its special
      // options must not reach the moving copy, so they are prepared again before that copy is
      // drawn on top.
      PrepareDrawOptions();
      fOutlineDrawOptions.LineColor = 0xFFC0C0C0;
      fOutlineDrawOptions.PenWidth = DPIValueS1;
      fOutlineDrawOptions.FillOutline = false;
      fActiveLayer->DrawOnBitmap(*fCanvas, fOutlineDrawOptions, fOutlinePositionScaleTransformData);
      PrepareDrawOptions();
      DrawLayer(*fMovingLayer);
    } else {
      PrepareDrawOptions();
      DrawLayer(*fActiveLayer);
    }
    // D. Other masters and the mask.
    const TElementSelectionMode mode = fActiveLayer->SelectionMode();
    // These comparisons concern plain outlines, so they are left out while a colour layer is
    // edited.
    if (fShowAll && (mode == TElementSelectionMode::smElement || mode == TElementSelectionMode::smPoint)) {
      if (fVellumforgeProject && fVellumforgeProject->ShowCompatibility().Contains(TCompatibilityOption::copVisible))
        DrawCompatibilityView();
      else
        DrawOtherMasters();
      DrawMask();
    }
    // E. Overlays.
    PrepareDrawOptions();
    // Must come after DrawMetricLines, because the texts are placed around the caption rectangles
    // which that step has recorded.
    DrawInformationTexts();
    if (fShowAll) {
      // While a layer is being moved, the overlays belong to the moving copy, so points, anchors
      // and the frame follow the pointer rather than stay on the original.
      TBaseGlyphLayer& editLayer = fMovingLayer ? *fMovingLayer : *fActiveLayer;
      DrawColorLayerSelection();
      if (!ColorLayerEdited()) {
        DrawSelectedElements(editLayer);
        DrawIntersections();
        DrawValidationMarkers();
      }
      DrawPoints(editLayer);
      DrawAnchors(editLayer);
      DrawMovingGuideline();
      DrawMovingSideBearing();
      DrawSnapSources();
      DrawZoomRectangle();
      DrawSelectionFrame(editLayer);
      DrawLasso();
      DrawMeasureLine();
      FlushIndicators();
    }
    // Outside the fShowAll block, so a shape under construction stays visible when the other
    // overlays are hidden.
    DrawConstructionPreviews();
  }
  DrawCaret();
}

// Works in three passes: draw the markers and collect a label for each anchor, move colliding
// labels apart, then draw the texts. The labels must all be known before the first is drawn, since
// their final places depend on their neighbours.
void TGlyphEditPainterBase::DrawAnchors(TBaseGlyphLayer& aLayer) {
  // Cleared before the early returns, so that hidden or missing anchors do not leave the labels of
  // a previous frame behind.
  fLastAnchorLabels.clear();
  if (!fVellumforgeProject || !fFontContainer || !fVellumforgeProject->Anchors().Visible()) return;
  TVarAnchorSetList* sets = nullptr;
  if (!fFontContainer->GlyphAnchors().FindByGlyph(aLayer.GetGlyph() ? aLayer.GetGlyph()->LayerGlyphAccess() : nullptr, sets) || !sets) return;
  const float size = static_cast<float>(DPIValue10);
  // Used twice: as the distance of a label above its anchor and as the row height when labels are
  // moved apart. It is slightly less than the full line height, so labels sit close to their
  // points.
  const int32_t d = PainterRoundHalfEven(fCanvas->TextLineHeight(size)) - DPIValue2;
  // Selected anchors follow a running drag of elements or anchors.
  TIntPoint offset;
  if (fDragData && (fGlyphMode == TGlyphMode::GM_MoveElementsStarted || fGlyphMode == TGlyphMode::GM_MoveAnchorStarted))
    offset = fDragData->DiffUnits();
  const TAnchorSelection* selection = aLayer.GlyphAnchorSelection();
  for (int32_t s = 0; s < sets->Count(); ++s) {
    const TVarAnchorSet& set = (*sets)[s];
    const std::string name = set.AnchorClass() ? set.AnchorClass()->fName : std::string();
    // A set without a class is looked up in the selection under the id -1 and gets an empty name
    // in its label.
    const int32_t classId = set.AnchorClass() ? set.AnchorClass()->fId : -1;
    const int kind = static_cast<int>(set.AnchorType());
    for (int32_t i = 0; i < set.UsedAnchorCount(); ++i) {
      const TOTGPOSAnchor* anchor = set.FindAnchor(i, fLayer);
      if (!anchor || !anchor->Exists()) continue;
      const bool selected = selection && selection->AnchorSelectionExists(classId, set.Mark(), i);
      // The shift of a running drag is in font units, so it is added to the position before the
      // conversion to pixels.
      TCoordinatePoint position{double(anchor->fXCoord), double(anchor->fYCoord)};
      // An automatically attached anchor stays at its stored position during the drag, even when
      // it is selected.
      if (selected && !anchor->GetAutoAttach()) {
        position.X += offset.X;
        position.Y += offset.Y;
      }
      const TIntPoint at = UnitsToPixel(position);
      // The marker is skipped when the anchor is outside the canvas, but its label is still
      // collected, because part of the text may reach into view.
      if (PainterInside(fRect, at)) DrawIndicator(selected ? piAnchorSelected : piAnchor, at.X, at.Y);
      TAnchorLabel label;
      label.vAnchorName = AnchorLabelText(name, i, kind);
      label.vPointOrg = {at.X - DPIValue2, at.Y - d};
      label.vTextWidth = PainterRoundHalfEven(fCanvas->TextLineWidth(label.vAnchorName, size)) + DPIValue4;
      fLastAnchorLabels.push_back(std::move(label));
    }
  }
  RepositionAnchorLabels(fLastAnchorLabels, d);
  const float height = fCanvas->TextLineHeight(size);
  // vPointUse.Y is treated as the vertical middle of the text, while drawing starts at the top,
  // hence half a line height is taken off.
  for (const TAnchorLabel& l : fLastAnchorLabels)
    fCanvas->DrawTextLine(l.vAnchorName, static_cast<float>(l.vPointUse.X), l.vPointUse.Y - height / 2, size,
                          ARGBReadableOn(0xFF808080, fBackgroundColor));
}

// Draws a square centred on the point with the current stroke, so the caller selects a style
// first. The half pixel puts the edges on pixel centres: at a half size of 4, a handle at 100 runs
// from 96.5 to 104.5. The fill is slightly transparent, so the outline below shows through.
void TGlyphEditPainterBase::DrawSquareHandle(double aX, double aY) {
  const double h = fWorkingPointHalfSize;
  fScratchPath->Clear();
  fScratchPath->AddRectangle(static_cast<float>(aX - h + 0.5), static_cast<float>(aY - h + 0.5),
                             static_cast<float>(aX + h + 0.5), static_cast<float>(aY + h + 0.5));
  fCanvas->FillPath(*fScratchPath, TFillRule::frNonZero, 0xFFFFFFFF, 0.8f);
  fCanvas->StrokePath(*fScratchPath, fStroke, fStrokeColor);
}

// Draws the dashed box around the selection and the handles that suit the active tool. While
// points or elements are dragged it draws nothing, so that the frame does not cover the shape
// being changed.
void TGlyphEditPainterBase::DrawSelectionFrame(TBaseGlyphLayer& aLayer) {
  switch (fGlyphMode) {
    case TGlyphMode::GM_MovePointsStarted:
    case TGlyphMode::GM_MoveElementsStarted:
    case TGlyphMode::GM_PointWorkingPointStarted:
    case TGlyphMode::GM_ContourWorkingPointStarted: return;
    default: break;
  }
  TGlyphLayerSelection& selection = EditSelection(aLayer);
  const TElementSelectionMode mode = selection.SelectionMode();
  TDoubleRect box;
  if (mode == TElementSelectionMode::smColorCOLR) {
    // The box of the selected colour layers.
    const TElementSelection* layers = selection.ColorGlyphSelection();
    // Colour layers get a box without handles, so this branch ends here and the handle code below
    // serves outline editing alone.
    if (!layers || layers->Count() == 0) return;
    const TDoubleRect& colour = aLayer.SelectionBoundingBoxes().ColorGlyph();
    SetLineStyleColor(TGuideLineStyle::glsSelect, fColorText);
    const TIntPoint a = UnitsToPixel(colour.TopLeft()), b = UnitsToPixel(colour.BottomRight());
    Line(a.X, a.Y, b.X, a.Y);
    Line(b.X, a.Y, b.X, b.Y);
    Line(b.X, b.Y, a.X, b.Y);
    Line(a.X, b.Y, a.X, a.Y);
    return;
  }
  if (aLayer.Outline().Elements().Count() == 0) return;
  if (mode == TElementSelectionMode::smPoint) {
    if (selection.PointSelection().Count() == 0) return;
    // In move mode no bounding box is fetched. With an empty box GlyphSelectionFrame reports no
    // handles, and for points nothing is then drawn below.
    if (selection.GetPointSelectionMode() != TPointSelectionMode::psmMove) box = aLayer.SelectionBoundingBoxes().Point();
  } else if (mode == TElementSelectionMode::smElement) {
    if (selection.ElementSelection().Count() == 0) return;
    box = aLayer.SelectionBoundingBoxes().Elements();
  } else {
    return;
  }
  const TIntPoint a = UnitsToPixel(box.TopLeft()), b = UnitsToPixel({box.Right, box.Bottom});
  // The rectangle is passed in pixels, the sizes in font units. Pixel sizes would round a small
  // but real extent to zero at low zoom and lose its handles.
  const TGlyphSelectionFrame frame = GlyphSelectionFrame({double(a.X), double(a.Y), double(b.X), double(b.Y)},
                                                         std::abs(box.Width()), std::abs(box.Height()), fWorkDist);
  SetLineStyleColor(TGuideLineStyle::glsSelect, fColorText);
  const TIntRect& f = frame.fFrame;
  if (frame.fHandles != 0) {
    Line(f.Left, f.Top, f.Right, f.Top);
    Line(f.Right, f.Top, f.Right, f.Bottom);
    Line(f.Right, f.Bottom, f.Left, f.Bottom);
    Line(f.Left, f.Bottom, f.Left, f.Top);
  }
  SetLineStyleColor(TGuideLineStyle::glsWorkPoint, fColorText);
  // A selection that is flat in both directions has no box to show. An element still gets one
  // square at its centre, so it can be seen and grabbed.
  if (frame.fHandles == 0) {
    if (mode == TElementSelectionMode::smElement) DrawSquareHandle((f.Left + f.Right) / 2.0, (f.Top + f.Bottom) / 2.0);
    return;
  }
  const TIntRect& r = frame.fHandleRect;
  // Side handles sit in the middle of the widened rectangle. Since it grows evenly, this is also
  // the middle of the true frame, to within a pixel.
  const double cx = (r.Left + r.Right) / 2.0, cy = (r.Top + r.Bottom) / 2.0;
  // With the rotate and skew tool the corners carry round handles, the sides carry skew handles,
  // and the centre of rotation is marked at the control point of the selection.
  if (selection.GetUserSelector() == TUserSelector::usRotateAndSkew) {
    const TIntPoint centre = UnitsToPixel(aLayer.SelectionBoundingBoxes().GetControlPoint());
    DrawRotationCentre(centre.X, centre.Y);
    for (const auto& [x, y] : {std::pair{r.Left, r.Top}, std::pair{r.Right, r.Top}, std::pair{r.Right, r.Bottom},
                               std::pair{r.Left, r.Bottom}})
      DrawRoundHandle(x, y);
    // The larger size comes first for the top and bottom handles and second for the left and right
    // ones, so each handle is turned to suit its edge.
    const int32_t small = fWorkingPointSkewHalfSizeSmall, large = fWorkingPointSkewHalfSizeLarge;
    DrawSkewHandle(cx, r.Top, large, small);
    DrawSkewHandle(cx, r.Bottom, large, small);
    DrawSkewHandle(r.Left, cy, small, large);
    DrawSkewHandle(r.Right, cy, small, large);
    return;
  }
  if (selection.GetUserSelector() != TUserSelector::usResize) return;
  // Lists the eight possible places; Has then drops those that make no sense for a flat selection.
  // For a horizontal line only the left and right entries pass.
  const std::pair<TWorkingPoint, TPointF> handles[] = {
      {TWorkingPoint::wpLeftTop, {float(r.Left), float(r.Top)}},      {TWorkingPoint::wpTop, {float(cx), float(r.Top)}},
      {TWorkingPoint::wpRightTop, {float(r.Right), float(r.Top)}},    {TWorkingPoint::wpRight, {float(r.Right), float(cy)}},
      {TWorkingPoint::wpRightBottom, {float(r.Right), float(r.Bottom)}}, {TWorkingPoint::wpBottom, {float(cx), float(r.Bottom)}},
      {TWorkingPoint::wpLeftBottom, {float(r.Left), float(r.Bottom)}}, {TWorkingPoint::wpLeft, {float(r.Left), float(cy)}}};
  for (const auto& [point, at] : handles)
    if (frame.Has(point)) DrawSquareHandle(at.X, at.Y);
}

// Needs a font: UpdateSmartText checks fFontContainer before it calls this. The default features
// are used in both branches, and fAlternateIndex and LayoutMode are passed along with them.
void TGlyphEditPainterBase::ShapeRun(TGlyphRun& aRun) {
  TOpenTypeFeatureTagRecList tags;
  tags.AddDefaultFeatures();
  if (!fScriptLanguageInfo.IsValid()) {
    aRun.Shape(fFontContainer->GetFeatureSet(), tags, fAlternateIndex, LayoutMode);
    return;
  }
  // The chosen script and language system shape every segment; a failure
  // raises to the caller, which empties the run.
  for (int i = 0; i < aRun.Count(); ++i)
    fFontContainer->GetFeatureSet().ApplyToRunSL(fScriptLanguageInfo.Script, fScriptLanguageInfo.Language,
                                                 *aRun.Items(i), tags, fAlternateIndex, LayoutMode);
}

// Builds the run anew from fSmartText, shapes it, computes pixel positions and finds the caret.
// With aCompensate the run is then scrolled so that its current glyph falls exactly on the edited
// glyph. Needs fRect, fOrigin and the draw options, so PreparePaint and PrepareDrawOptions come
// first.
void TGlyphEditPainterBase::UpdateSmartText(bool aCompensate) {
  fOutdatedGlyphRun = false;
  // The old run is dropped before the checks, so without a font or text DrawGlyphRun finds no run
  // rather than an outdated one.
  fGlyphRun.reset();
  // Positions in the run are in pixels and hold for one zoom factor only, which is recorded here.
  fGlyphRunScale = fScaleFactor;
  if (!fFontContainer || !fSmartText) return;
  fGlyphRun = std::make_unique<TGlyphRun>(&fFontContainer->LayoutFont());
  fGlyphRun->AddSmartText(*fSmartText, fLayer);
  fGlyphRun->Prepare(2000);
  try {
    ShapeRun(*fGlyphRun);
  } catch (const std::exception& e) {
    // The frame is still painted, without the run.
    LogWarning(std::string("Shaping the text run failed: ") + e.what());
    fGlyphRun->ClearAndInit(false);
  }
  const double offset = fScaleFactor / GetScale();
  const TPointF origin{static_cast<float>(fOrigin.X - fCurrentOffsetUnits.X * offset),
                       static_cast<float>(fOrigin.Y - fCurrentOffsetUnits.Y * offset)};
  fGlyphRun->CalcPositions(fRect, origin, fOutlineDrawOptions.GlyphDrawMode, false, false, true,
                           TWritingMode::wmHorizontalTB, false, false, fScaleFactor);
  TPointF start = origin;
  if (aCompensate && fGlyphMode != TGlyphMode::GM_TextToolStarted)
    if (const TGlyphPositioning* current = fGlyphRun->GetCurrent()) {
      // The distance from the current glyph to fOrigin, where the edited glyph is drawn. With the
      // origin at X 100 and the current glyph at 340, the whole run moves by -240 pixels and its
      // neighbours line up with the outline being edited.
      const TPointF scroll{static_cast<float>(fOrigin.X - current->fLeft), static_cast<float>(fOrigin.Y - current->fBase)};
      fGlyphRun->Scroll(scroll.X, scroll.Y);
      start = scroll;
    }
  // The caret: after the glyph before the current one, at the current one
  // once it is reached.
  const double hcof = fActiveMetrics ? fActiveMetrics->f_hcof : 0;
  fCursorPos = {static_cast<float>(start.X + PainterRoundHalfEven(hcof * fScaleFactor)), start.Y};
  bool found = false;
  for (int s = 0; s < fGlyphRun->Count() && !found; ++s) {
    const TScriptSegment& segment = *fGlyphRun->Items(s);
    // In right-to-left text the next glyph goes to the left, so the edges swap: the caret stands
    // at the right edge of the current glyph, or at the left edge of the glyph already passed.
    const bool rightToLeft = segment.fBidiClass == TBidiClass::bcRightToLeft;
    for (int g = 0; g < segment.Count(); ++g) {
      const TGlyphPositioning& glyph = *segment.Items(g);
      if (glyph.fIsCurrent) {
        fCursorPos = {static_cast<float>(rightToLeft ? glyph.fRight : glyph.fLeft), static_cast<float>(glyph.fBase)};
        found = true;
        break;
      }
      // After a line break the caret moves down by the line height instead of staying beside the
      // break. If no glyph is current, the last position found remains, which puts the caret at
      // the end of the text.
      if (glyph.IsLineBreak())
        fCursorPos = {start.X, static_cast<float>(PainterRoundHalfEven(glyph.fBase) + glyph.fLineHeight)};
      else
        fCursorPos = {static_cast<float>(PainterRoundHalfEven(rightToLeft ? glyph.fLeft : glyph.fRight)),
                      static_cast<float>(PainterRoundHalfEven(glyph.fBase))};
    }
  }
}

// Brings the run up to date without painting. The calls follow the same order as in a frame. The
// run is not scrolled onto the edited glyph, so it stays where the position calculation has put
// it.
void TGlyphEditPainterBase::LayOutSmartText(int32_t aWidth, int32_t aHeight) {
  PreparePaint(aWidth, aHeight);
  PrepareDrawOptions();
  UpdateSmartText(false);
}

// Draws the selection boxes in a pass of their own before the first glyph. In a single pass, the
// box of one glyph could cover parts of the glyph before it that reach into its space.
void TGlyphEditPainterBase::DrawGlyphRun() {
  if (!fGlyphRun || !fCanvas) return;
  const bool textTool = fGlyphMode == TGlyphMode::GM_TextToolStarted;
  const TAppSettings& settings = AppSettings();
  TOutlineDrawOptions options = fOutlineDrawOptions;
  // By default the neighbours are solid text without outlines, which sets them apart from the
  // edited glyph. With GlyphFillApplyAll they take the same fill settings as that glyph.
  if (settings.GlyphFillApplyAll) {
    options.DrawLine = true;
    options.FillColor = ColorWithAlpha(fColorText, std::clamp(settings.GlyphFillAlpha, 0, 255));
    options.FillOutline = settings.FilledOutline;
  } else {
    options.FillColor = fColorText;
    options.FillOutline = true;
    options.DrawLine = false;
  }
  if (ColorLayerEdited()) options.GlyphDrawMode = TGlyphDrawMode::gdmColorIfAvailable;
  // Selected run glyphs first get their selection boxes.
  for (int s = 0; s < fGlyphRun->Count(); ++s) {
    const TScriptSegment& segment = *fGlyphRun->Items(s);
    for (int g = 0; g < segment.Count(); ++g) {
      TGlyphPositioning& glyph = *segment.Items(g);
      // Line breaks have no visible shape, and glyphs without a smart character cannot be part of
      // a text selection.
      if (glyph.IsLineBreak() || !glyph.fSmartChar || !glyph.fSmartChar->InSelection()) continue;
      const TIntRect r = glyph.SelectedRect();
      fScratchPath->Clear();
      fScratchPath->AddRectangle(static_cast<float>(r.Left), static_cast<float>(r.Top), static_cast<float>(r.Right),
                                 static_cast<float>(r.Bottom));
      fCanvas->FillPath(*fScratchPath, TFillRule::frNonZero, ColorSelectFill);
    }
  }
  // DrawLayer reads its options and transform from fields, not parameters. Both are therefore
  // replaced for each glyph and put back afterwards, so later steps still see the values of the
  // edited glyph.
  TOutlineDrawOptions saved = fOutlineDrawOptions;
  TOutlinePositionScaleTransformData transform = fOutlinePositionScaleTransformData;
  for (int32_t s = 0; s < fGlyphRun->SegmentCount(); ++s) {
    // Each segment names the master or instance its glyphs are drawn in, so one run can mix
    // several.
    transform.Layer = fGlyphRun->SegmentLayer(s);
    for (int32_t i = 0; i < fGlyphRun->GlyphCount(s); ++i) {
      const TDrawRunGlyph glyph = fGlyphRun->Glyph(s, i);
      if (glyph.IsNewLine || !glyph.Layer) continue;
      // DoPaint draws the current glyph itself, with its editing state. Drawing it here too would
      // put a second fill under it. With the text tool that step is skipped, so the run includes
      // the glyph.
      if (!textTool && glyph.Positioning && glyph.Positioning->fIsCurrent) continue;
      TOutlineDrawOptions drawOptions = options;
      if (textTool) {
        const bool selected = glyph.Positioning && glyph.Positioning->fSmartChar &&
                              glyph.Positioning->fSmartChar->InSelection();
        drawOptions.FillColor = selected ? fColorTextSelected : fColorText;
      }
      transform.Origin = glyph.DrawPos;
      fOutlineDrawOptions = drawOptions;
      // After the swap the field holds the glyph's transform and the local holds the saved one;
      // the second swap reverses this, ready for the next glyph.
      std::swap(fOutlinePositionScaleTransformData, transform);
      DrawLayer(*glyph.Layer);
      std::swap(fOutlinePositionScaleTransformData, transform);
    }
  }
  fOutlineDrawOptions = saved;
}

// Draws a layer with the options and transform currently in the fields, or a placeholder character
// when the glyph has no outline yet. In the drawing modes the placeholder is suppressed, because
// the user is just creating the outline and the character would be in the way.
void TGlyphEditPainterBase::DrawLayer(TBaseGlyphLayer& aLayer) {
  switch (fGlyphMode) {
    case TGlyphMode::GM_UserDefinedContour:
    case TGlyphMode::GM_UserDefinedContourDragging:
    case TGlyphMode::GM_FreeDrawStart:
    case TGlyphMode::GM_FreeDrawStarted:
    case TGlyphMode::GM_FreeDrawRestart:
    case TGlyphMode::GM_NewObjectStart:
    case TGlyphMode::GM_NewObjectStarted: break;
    // When drawing in colour, a glyph without outlines can still have COLR layers or an SVG
    // document. The placeholder appears only if both are absent as well.
    default:
      // A glyph whose outline is still to be drawn shows its character.
      if (auto* glyph = dynamic_cast<TGlyphContainer*>(aLayer.GetGlyph());
          glyph && !aLayer.Outline().HasOutlines() && glyph->MissingOutlines() &&
          (aLayer.ModeNormalized(fOutlineDrawOptions.GlyphDrawMode) == TGlyphDrawMode::gdmMonochrome ||
           (glyph->ColorGlyphCount() == 0 && glyph->ColorSVGDocument().Size() == 0))) {
        DrawPlaceholder(aLayer, fOutlinePositionScaleTransformData.Origin);
        return;
      }
  }
  aLayer.DrawOnBitmap(*fCanvas, fOutlineDrawOptions, fOutlinePositionScaleTransformData);
}

// Shows the glyph's character as text at the size of one em, centred in the glyph's width. It
// draws nothing when no usable code point is known.
void TGlyphEditPainterBase::DrawPlaceholder(TBaseGlyphLayer& aLayer, const TPointF& aOrigin) {
  auto* glyph = dynamic_cast<TGlyphContainer*>(aLayer.GetGlyph());
  if (!glyph || !fFontContainer) return;
  int32_t codePoint = glyph->PreferredCodePoint();
  if (codePoint <= 0) codePoint = glyph->fFallbackCodePoint;
  // Surrogates from U+D800 to U+DFFF and values above U+10FFFF are not characters and have no
  // valid UTF-8 form, so they must not reach AppendUtf8.
  if (codePoint <= 0 || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return;
  fTextScratch.clear();
  AppendUtf8(fTextScratch, static_cast<char32_t>(codePoint));
  const double unitsPerEm = fFontContainer->GlobalMetrics().fUnitsPerEm;
  // One em in pixels, so the character matches the scale of real outlines: 1000 units per em at
  // scale 0.5 give 500 pixels. Below one pixel there is nothing to see.
  const float size = static_cast<float>(unitsPerEm * fScaleFactor);
  if (size < 1) return;
  // With the origin at 100, a ValueAW of 600 and scale 0.5, the middle is at 250; a character 200
  // pixels wide then starts at 150.
  const double middle = aOrigin.X + aLayer.Metrics().ValueAW() * fScaleFactor / 2;
  const float width = fCanvas->TextLineWidth(fTextScratch, size);
  // The character stands on the glyph's base line.
  fCanvas->DrawTextLine(fTextScratch, static_cast<float>(middle - width / 2),
                        aOrigin.Y - fCanvas->TextLineAscent(size), size,
                        fGlyphMode == TGlyphMode::GM_TextToolStarted ? 0xFFFF6600 : 0xFFD8D8D8);
}

// Sets the stroke and colour that Line, DrawSquareHandle and DrawMetricLine use until the next
// call. Starting from an empty stroke removes the dashes of the style before. Line styles keep a
// thickness of 1 at any resolution, while the point styles grow with it.
void TGlyphEditPainterBase::SetLineStyleColor(TGuideLineStyle aStyle, TAlphaColor aColor) {
  fStrokeColor = aColor;
  fStroke = {};
  fStroke.Thickness = 1;
  fStroke.Cap = TStrokeCap::scFlat;
  fStroke.Join = TStrokeJoin::sjMiter;
  switch (aStyle) {
    case TGuideLineStyle::glsDots:
      fStroke.DashLength = static_cast<float>(DPIValue2);
      fStroke.GapLength = static_cast<float>(DPIValue4);
      break;
    case TGuideLineStyle::glsSelect: fStroke.DashLength = fStroke.GapLength = static_cast<float>(DPIValue2); break;
    case TGuideLineStyle::glsDash: fStroke.DashLength = fStroke.GapLength = static_cast<float>(DPIValue4); break;
    case TGuideLineStyle::glsWorkPoint:
    case TGuideLineStyle::glsCompPoint: fStroke.Thickness = DPIValueS1; break;
    case TGuideLineStyle::glsCompSelectedPoint: fStroke.Thickness = static_cast<float>(DPIValue2); break;
    default: break;
  }
}

// Takes canvas pixels and uses the current stroke. It refills fScratchPath, so it must not be
// called while another path is being collected there.
void TGlyphEditPainterBase::Line(double aX1, double aY1, double aX2, double aY2, float aOpacity) {
  // Odd-width lines fall on whole pixels: the ends move by half the stroke.
  const double half = fStroke.Thickness / 2;
  fScratchPath->Clear();
  fScratchPath->MoveTo(static_cast<float>(aX1 + half), static_cast<float>(aY1 + half));
  fScratchPath->LineTo(static_cast<float>(aX2 + half), static_cast<float>(aY2 + half));
  fCanvas->StrokePath(*fScratchPath, fStroke, fStrokeColor, aOpacity);
}

// Draws the grid by walking outwards from a line near the middle of the view until a line falls
// outside. Starting in the view keeps the number of lines tied to the canvas size, however far the
// view is from the font's origin.
void TGlyphEditPainterBase::DrawGrid() {
  if (!fVellumforgeProject) return;
  const TGridSettings& grid = fVellumforgeProject->Grid();
  if (!grid.Visible()) return;
  const double step = GlyphGridStep(grid.MinGridUnits(), fScaleFactor, MinGridPixel);
  // Snaps the middle of the view to a multiple of the step, so the lines stay on the same font
  // coordinates while the view scrolls. A middle of 430 with step 40 gives trunc(10.75) * 40 =
  // 400.
  const double centreX = std::trunc(std::nearbyint((fRectUnits.Left + fRectUnits.Right) / 2) / step) * step;
  const double centreY = std::trunc(std::nearbyint((fRectUnits.Top + fRectUnits.Bottom) / 2) / step) * step;
  SetLineStyleColor(grid.LineStyle() != 0 ? TGuideLineStyle::glsDots : TGuideLineStyle::glsLine,
                    ColorToOpaqueARGB(grid.LineColor()));
  // While the left side bearing is dragged the vertical lines follow it.
  const double shift =
      fGlyphMode == TGlyphMode::GM_MoveBearingLeftStarted ? static_cast<double>(fEndPoint.X - fStartPoint.X) : 0;
  const bool slanted = grid.Slanted() && std::abs(fItalicAngle) > 1e-4;
  // OpenType angles are negative for a rightward lean: x grows by -tan(angle) per unit up.
  const double lean = slanted ? -std::tan(fItalicAngle * M_PI / 180) : 0;
  // Draws one line and returns true once the line is out of view, which ends the walk in that
  // direction.
  auto vertical = [&](double aX) {
    if (!slanted) {
      const int32_t x = UnitsToPixelX(aX);
      Line(x + shift, fRect.Top, x + shift, fRect.Bottom);
      return x < fRect.Left || x > fRect.Right;
    }
    // fRectUnits.Bottom is the largest Y and so belongs to the upper edge of the canvas. The line
    // is computed at both edges and drawn between them.
    const double xTop = aX + lean * fRectUnits.Bottom, xBottom = aX + lean * fRectUnits.Top;
    Line(UnitsToPixelX(xTop) + shift, UnitsToPixelY(fRectUnits.Bottom), UnitsToPixelX(xBottom) + shift,
         UnitsToPixelY(fRectUnits.Top));
    // A leaning line can have one end outside and still cross the view. It counts as out of view
    // only when both ends are past the same side.
    return (xTop < fRectUnits.Left && xBottom < fRectUnits.Left) ||
           (xTop > fRectUnits.Right && xBottom > fRectUnits.Right);
  };
  // The first walk includes the middle line and the second starts at 1, so that line is not drawn
  // twice. The limit per side ends the walk even if no line reports being out of view. The
  // counters include the last line, the one found outside.
  for (int32_t i = 0; i < kMaxGridLinesPerSide; ++i) {
    ++fGridLinesVertical;
    if (vertical(centreX + i * step)) break;
  }
  for (int32_t i = 1; i <= kMaxGridLinesPerSide; ++i) {
    ++fGridLinesVertical;
    if (vertical(centreX - i * step)) break;
  }
  auto horizontal = [&](double aY) {
    const int32_t y = UnitsToPixelY(aY);
    Line(fRect.Left, y, fRect.Right, y);
    return y < fRect.Top || y > fRect.Bottom;
  };
  for (int32_t i = 0; i < kMaxGridLinesPerSide; ++i) {
    ++fGridLinesHorizontal;
    if (horizontal(centreY + i * step)) break;
  }
  for (int32_t i = 1; i <= kMaxGridLinesPerSide; ++i) {
    ++fGridLinesHorizontal;
    if (horizontal(centreY - i * step)) break;
  }
}

// Covers the canvas outside the permitted coordinate range with grey. During free drawing the
// range is much smaller and follows the size of the em.
void TGlyphEditPainterBase::DrawWorkArea() {
  double low = -16384, high = 16383;
  if (PainterFreeDrawMode(fGlyphMode) && fFontContainer) {
    // The integer division rounds down to a multiple of 16, and 256 is the minimum. For 1000 units
    // per em, 16 * 31 = 496, so the area runs from -496 to 1488; for 100 units, 48 is raised to
    // 256.
    const double a = std::max(256, 16 * (static_cast<int32_t>(fFontContainer->GlobalMetrics().fUnitsPerEm) / 32));
    low = -a;
    high = 3 * a;
  }
  // The area is cut to the canvas. Since Y is flipped, its upper pixel edge comes from high and
  // its lower one from low.
  const double left = std::max<double>(fRect.Left, UnitsToPixelX(low));
  const double right = std::min<double>(fRect.Right, UnitsToPixelX(high));
  const double top = std::max<double>(fRect.Top, UnitsToPixelY(high));
  const double bottom = std::min<double>(fRect.Bottom, UnitsToPixelY(low));
  auto band = [&](double aLeft, double aTop, double aRight, double aBottom) {
    // When the area reaches past a canvas edge, the band on that side has no extent and is
    // skipped.
    if (aRight <= aLeft || aBottom <= aTop) return;
    fScratchPath->Clear();
    fScratchPath->AddRectangle(static_cast<float>(aLeft), static_cast<float>(aTop), static_cast<float>(aRight),
                               static_cast<float>(aBottom));
    fCanvas->FillPath(*fScratchPath, TFillRule::frNonZero, 0xFFC0C0C0);
  };
  // The side bands take the full height and the other two only the width between them, so no part
  // is filled twice.
  band(fRect.Left, fRect.Top, left, fRect.Bottom);
  band(right, fRect.Top, fRect.Right, fRect.Bottom);
  band(left, fRect.Top, right, top);
  band(left, bottom, right, fRect.Bottom);
}

// Horizontal and vertical guidelines are turned into pixel lines across the whole canvas; diagonal
// ones are handed over in font units. All of them share one style and colour.
void TGlyphEditPainterBase::DrawGuidelines() {
  if (!fVellumforgeProject) return;
  const TGuideLineSettings& guides = fVellumforgeProject->GuideLines();
  if (!guides.ShowGuideLines()) return;
  SetLineStyleColor(guides.GuideLineStyle(), ColorToOpaqueARGB(guides.GuideColor()));
  // The guideline being dragged shows at half opacity.
  const TGuideline* dragged = fDragData ? fDragData->SelectedGuideline() : nullptr;
  // Compares addresses, so it needs the very object from the guideline lists. Without a drag the
  // pointer is null and each line is fully opaque.
  auto opacity = [&](const TGuideline* aGuideline) { return aGuideline == dragged ? 0.5f : 1.0f; };
  const TGuidelinesDiagonal& diagonal = guides.GuidelinesDiagonal();
  for (int i = 0; i < diagonal.Count(); ++i) InfiniteLineUnits(diagonal.Get(i)->GetLine(), opacity(diagonal.Get(i)));
  const TGuidelinesHorizontal& horizontal = guides.GuidelinesHorizontal();
  for (int i = 0; i < horizontal.Count(); ++i) {
    const int32_t y = UnitsToPixelY(horizontal.Get(i)->YValue());
    Line(fRect.Left, y, fRect.Right, y, opacity(horizontal.Get(i)));
  }
  const TGuidelinesVertical& vertical = guides.GuidelinesVertical();
  for (int i = 0; i < vertical.Count(); ++i) {
    const int32_t x = UnitsToPixelX(vertical.Get(i)->XValue());
    Line(x, fRect.Top, x, fRect.Bottom, opacity(vertical.Get(i)));
  }
}

// Draws one metric line with the current stroke. aPos is a pixel position, X for vertical and Y
// for horizontal lines. A negative aIndicator means no indicator and an aMarker of 0 means no half
// disc.
void TGlyphEditPainterBase::DrawMetricLine(bool aVertical, int32_t aMarker, double aAngle, int32_t aPos,
                                           int aIndicator) {
  double x1, y1, x2, y2;
  if (aVertical) {
    x1 = x2 = aPos;
    y1 = fRect.Top;
    y2 = fRect.Bottom;
    if (std::abs(aAngle) > 1e-4) {
      // Sheared about the line's point on the baseline.
      const double y0 = UnitsToPixelY(0), t = std::tan(aAngle * M_PI / 180);
      x1 += (y1 - y0) * t;
      x2 += (y2 - y0) * t;
    }
  } else {
    x1 = fRect.Left;
    x2 = fRect.Right;
    y1 = y2 = aPos;
  }
  Line(x1, y1, x2, y2);
  if (aIndicator >= 0) {
    // DPIValue10 pixels along the line from its start.
    const double length = std::hypot(x2 - x1, y2 - y1);
    // The fraction of the line that equals DPIValue10 pixels: 10 / 600 on a line of 600. On a line
    // without length it stays 0, which avoids a division by zero.
    const double t = length > 0 ? DPIValue10 / length : 0;
    DrawIndicator(aIndicator, x1 + (x2 - x1) * t, y1 + (y2 - y1) * t);
  }
  if (aMarker == 0) return;
  // A half disc on the line's start, towards the glyph.
  const double r = DPIValue6;
  fScratchPath->Clear();
  const int steps = 12;
  double start = 0;
  switch (aMarker) {
    case 1: start = 90 - aAngle; break;
    case 2: start = 270 - aAngle; break;
    case 3: start = 180; break;
    default: start = 0; break;
  }
  fScratchPath->MoveTo(static_cast<float>(x1), static_cast<float>(y1));
  // The arc is approximated by 12 chords of 15 degrees each, starting from the angle chosen above
  // and covering half a circle.
  for (int i = 0; i <= steps; ++i) {
    const double a = (start + 180.0 * i / steps) * M_PI / 180;
    fScratchPath->LineTo(static_cast<float>(x1 + r * std::cos(a)), static_cast<float>(y1 + r * std::sin(a)));
  }
  fScratchPath->ClosePath();
  fCanvas->FillPath(*fScratchPath, TFillRule::frNonZero, fStrokeColor, 0.5f);
}

// Draws the lines first and the captions second. Values come from two sources: the font-wide
// metrics in m, and the values for the glyph's name suffix, which can give a glyph its own cap
// height, x-height or baseline.
void TGlyphEditPainterBase::DrawMetricLines() {
  if (!fVellumforgeProject) return;
  const TMetricsSettings& settings = fVellumforgeProject->Metrics();
  if (!settings.Visible()) return;
  using M = TMetricReferenceLine;
  const TMetricReferenceLines lines = settings.Lines();
  SetLineStyleColor(static_cast<TGuideLineStyle>(settings.LineStyle()), ColorToOpaqueARGB(settings.LineColor()));
  // A local copy, so the code below needs no null checks: without active metrics the values stay
  // 0.
  struct {
    int32_t f_hasc = 0, f_hdsc = 0, f_hcla = 0, f_hcld = 0, f_hcof = 0, f_xhgt = 0, f_cpht = 0;
  } m;
  if (fActiveMetrics) {
    const TVariationMetrics& a = *fActiveMetrics;
    m = {a.f_hasc, a.f_hdsc, a.f_hcla, a.f_hcld, a.f_hcof, a.f_xhgt, a.f_cpht};
  }
  auto horizontalAt = [&](double aY) { DrawMetricLine(false, 0, 0, UnitsToPixelY(aY)); };
  if (lines.Contains(M::mrlBaseLine)) horizontalAt(0);
  if (lines.Contains(M::mrlYAxis)) DrawMetricLine(true, 0, 0, UnitsToPixelX(0));
  TGlyphMetrics glyphMetrics;
  const bool hasLayer = fActiveLayer && fFontContainer;
  if (hasLayer) glyphMetrics = fFontContainer->GetMetricsByGlyphName(*fActiveLayer);
  const TMetricsOrigins& origin = glyphMetrics.fMetricsOrigin;
  // These flags tell which values come from the suffix. Without a layer they are false, and the
  // default glyphMetrics is not used for lines.
  const bool suffixBase = hasLayer && origin.Contains(TMetricsOrigin::moSuffixBase);
  const bool suffixCap = hasLayer && origin.Contains(TMetricsOrigin::moSuffixCap);
  const bool suffixX = hasLayer && origin.Contains(TMetricsOrigin::moSuffixX);
  if (hasLayer) {
    if (lines.Contains(M::mrlBaseLine) && suffixBase) horizontalAt(glyphMetrics.BaseR);
    const double lean = -fItalicAngle;
    const TOutlineMetrics& metrics = fActiveLayer->Metrics();
    // The lock or expression mark of a bearing line.
    auto mark = [&](TExpressionDestination aMetric) {
      // An expression outranks the lock: a bearing that is computed shows the expression mark even
      // when the metrics are locked. A plain, unlocked bearing returns -1, for which
      // DrawMetricLine draws no indicator.
      if (metrics.Target(aMetric) != TExpressionTarget::etValue) return static_cast<int>(piMetricExpression);
      return settings.Locked() ? static_cast<int>(piMetricLocked) : -1;
    };
    using D = TExpressionDestination;
    // A bearing line that is being dragged is left out here; DoPaint handles it later through
    // DrawMovingSideBearing.
    if (lines.Contains(M::mrlLeftSideBearing) && fGlyphMode != TGlyphMode::GM_MoveBearingLeftStarted)
      DrawMetricLine(true, 1, lean, UnitsToPixelX(metrics.PosLSB() + m.f_hcof), mark(D::edLSB));
    if (lines.Contains(M::mrlRightSideBearing) && fGlyphMode != TGlyphMode::GM_MoveBearingRightStarted)
      DrawMetricLine(true, 2, lean, UnitsToPixelX(metrics.PosRSB() + m.f_hcof), mark(D::edRSB));
    if (fFontContainer->IncludesVertical()) {
      if (lines.Contains(M::mrlTopSideBearing) && fGlyphMode != TGlyphMode::GM_MoveBearingTopStarted)
        DrawMetricLine(false, 3, 0, UnitsToPixelY(metrics.PosTSB()), mark(D::edTSB));
      if (lines.Contains(M::mrlBottomSideBearing) && fGlyphMode != TGlyphMode::GM_MoveBearingBottomStarted)
        DrawMetricLine(false, 4, 0, UnitsToPixelY(metrics.PosBSB()), mark(D::edBSB));
    }
    if (lines.Contains(M::mrlCapHeight) && suffixCap) horizontalAt(glyphMetrics.CapHeightR);
    if (lines.Contains(M::mrlXHeight) && suffixX) horizontalAt(glyphMetrics.xHeightR);
  }
  const std::pair<M, int32_t> fontLines[] = {{M::mrlCapHeight, m.f_cpht},   {M::mrlXHeight, m.f_xhgt},
                                             {M::mrlWinAscent, m.f_hcla},   {M::mrlWinDescent, m.f_hcld},
                                             {M::mrlTypoAscender, m.f_hasc}, {M::mrlTypoDescender, m.f_hdsc}};
  for (const auto& [line, y] : fontLines)
    if (lines.Contains(line)) horizontalAt(y);

  // Captions.
  TLineCaptions& captions = fLastCaptions;
  captions.Clear();
  // Adds a caption only for a line that is switched on. The height in units is the key for
  // merging, so metrics with equal values share one caption even though each draws its own line.
  auto add = [&](M aLine, int32_t aY, const std::string& aText) {
    if (lines.Contains(aLine)) captions.AddCaption(aY, UnitsToPixelY(aY), aText);
  };
  add(M::mrlWinAscent, m.f_hcla, "WinAscent");
  add(M::mrlWinDescent, m.f_hcld, "WinDescent");
  add(M::mrlTypoAscender, m.f_hasc, "TypoAscender");
  add(M::mrlTypoDescender, m.f_hdsc, "TypoDescender");
  const std::string suffix = glyphMetrics.Suffix.empty() ? "" : "." + glyphMetrics.Suffix;
  // Adds the glyph's own value under the suffixed name, and the font's value under the plain name
  // unless both are equal. With suffix "sc", values 520 and 700 give "CapHeight.sc" and
  // "CapHeight"; if both are 700, only "CapHeight.sc" appears.
  auto suffixed = [&](M aLine, bool aHas, int32_t aGlyphValue, int32_t aFontValue, const std::string& aName) {
    if (aHas) add(aLine, aGlyphValue, aName + suffix);
    if (!(aHas && aGlyphValue == aFontValue)) add(aLine, aFontValue, aName);
  };
  suffixed(M::mrlCapHeight, suffixCap, glyphMetrics.CapHeightR, m.f_cpht, "CapHeight");
  suffixed(M::mrlXHeight, suffixX, glyphMetrics.xHeightR, m.f_xhgt, "x-Height");
  suffixed(M::mrlBaseLine, suffixBase, glyphMetrics.BaseR, 0, "Baseline");
  // The loop below pushes each caption under the one before it, which works only from top to
  // bottom.
  captions.SortM();
  const float size = static_cast<float>(DPIValue10);
  const float height = fCanvas->TextLineHeight(size);
  const TAlphaColor colour = ARGBReadableOn(0xFF696969, fBackgroundColor);
  // INT32_MIN marks that there is no previous caption yet. It is tested before the subtraction,
  // which would overflow with this value.
  int32_t previous = INT32_MIN;
  // Each caption stays inside the canvas and below the one before it, so
  // that lines close together keep their captions readable.
  float below = static_cast<float>(fRect.Top);
  for (const TLineCaption& c : captions.Items()) {
    // Normally a caption sits above its line. If the line above is less than DPIValue8 away, it is
    // centred on its own line instead. With a text height of 12 and lines at 100 and 104, the
    // centres are 92 and 104, so the texts start at 86 and 98 and just touch.
    int32_t centre = c.vYCanvas - DPIValue8;
    if (previous != INT32_MIN && c.vYCanvas - previous < DPIValue8) centre = c.vYCanvas;
    previous = c.vYCanvas;
    fTextScratch.assign(c.vCaption).append(" ").append(std::to_string(c.vYOrg));
    const float top = std::max(centre - height / 2, below);
    below = std::ceil(top + height);
    // Such a caption would start below the canvas. It is neither drawn nor recorded.
    if (top >= fRect.Bottom) continue;
    const float left = static_cast<float>(fRect.Left + DPIValue4);
    fCanvas->DrawTextLine(fTextScratch, left, top, size, colour);
    // The rectangles are rounded outwards, so they cover the whole text when DrawInformationTexts
    // checks for collisions.
    if (height > 0)
      fLastCaptionRects.push_back({static_cast<int32_t>(std::floor(left)), static_cast<int32_t>(std::floor(top)),
                                   static_cast<int32_t>(std::ceil(left + fCanvas->TextLineWidth(fTextScratch, size))),
                                   static_cast<int32_t>(std::ceil(top + height))});
  }
}

// Stacks short notes about the edited glyph in the upper left corner, below any metric captions in
// the way. Nothing is shown while a colour layer is edited.
void TGlyphEditPainterBase::DrawInformationTexts() {
  if (!fActiveLayer) return;
  const TElementSelectionMode mode = fActiveLayer->SelectionMode();
  if (mode == TElementSelectionMode::smColorCOLR || mode == TElementSelectionMode::smColorSVG) return;
  const float size = static_cast<float>(DPIValue10);
  float y = static_cast<float>(DPIValue8);
  const float height = fCanvas->TextLineHeight(size);
  const float step = std::nearbyint(height) + DPIValue4;
  const TAlphaColor colour = ARGBReadableOn(0xFF000080, fBackgroundColor);
  // y is shared between calls, so each text continues below the one before it, including any
  // distance that text was moved down.
  auto text = [&](const std::string& aText) {
    const float left = static_cast<float>(DPIValue8);
    const float right = left + fCanvas->TextLineWidth(aText, size);
    // Below any metric caption it would cover.
    for (bool moved = true; moved && height > 0;) {
      // Moving below one caption can land the text on the next, so the search repeats until a full
      // pass finds no overlap. It ends because y only grows and the number of captions is fixed.
      moved = false;
      for (const TIntRect& r : fLastCaptionRects)
        if (left < r.Right && r.Left < right && y < r.Bottom && r.Top < y + height) {
          y = static_cast<float>(r.Bottom + DPIValue2);
          moved = true;
        }
    }
    fCanvas->DrawTextLine(aText, left, y, size, colour);
    fLastInformationTexts.push_back(aText);
    if (height > 0)
      fLastInformationRects.push_back({static_cast<int32_t>(std::floor(left)), static_cast<int32_t>(std::floor(y)),
                                       static_cast<int32_t>(std::ceil(right)), static_cast<int32_t>(std::ceil(y + height))});
    y += step;
  };
  if (!fActiveLayer->IsMaster()) text("Interpolated");
  if (const auto* glyph = dynamic_cast<const TGlyphContainer*>(fActiveLayer->GetGlyph()); glyph && glyph->GetAutoAttach())
    text("Auto Attach");
  // A contour that is not bcCubicCFF counts as quadratic, and elements that are not paths are
  // ignored. The note appears only when both kinds are present, since a glyph of one kind is the
  // normal case.
  int32_t quadratic = 0, cubic = 0;
  TOutlineElements& elements = fActiveLayer->Outline().Elements();
  for (int32_t e = 0; e < elements.Count(); ++e) {
    TOutlinePath* path = nullptr;
    if (!elements.ElementAsPath(e, path)) continue;
    (path->Contour().BezierCurve() == TBezierCurve::bcCubicCFF ? cubic : quadratic) += 1;
  }
  if (quadratic > 0 && cubic > 0)
    text("Mixed contours: " + std::to_string(quadratic) + " quadratic, " + std::to_string(cubic) + " cubic");
}

// Draws the point markers and what belongs to them, in point selection mode only. The numbers in
// the comments below name the parts, while the order in the code is the stacking order.
void TGlyphEditPainterBase::DrawPoints(TBaseGlyphLayer& aLayer) {
  if (ColorLayerEdited() || aLayer.SelectionMode() != TElementSelectionMode::smPoint) return;
  const TAppSettings& settings = AppSettings();
  TOutlineElements& elements = aLayer.Outline().Elements();
  const TPointSelection& selection = EditSelection(aLayer).PointSelection();
  // 3. Handles of the curves, below the markers.
  if (settings.ShowConnectionsBetweenPoints) {
    // All handles are collected in fScratchPath and stroked once at the end. Nothing in between
    // may call Line or another helper that clears this path.
    SetLineStyleColor(TGuideLineStyle::glsLine, 0xFF808080);
    fScratchPath->Clear();
    auto segment = [&](const TCoordinatePoint& aFrom, const TCoordinatePoint& aTo) {
      fScratchPath->MoveTo(static_cast<float>(UnitsToPixelX(aFrom.X) + 0.5), static_cast<float>(UnitsToPixelY(aFrom.Y) + 0.5));
      fScratchPath->LineTo(static_cast<float>(UnitsToPixelX(aTo.X) + 0.5), static_cast<float>(UnitsToPixelY(aTo.Y) + 0.5));
    };
    for (int32_t e = 0; e < elements.Count(); ++e) {
      TOutlinePath* path = nullptr;
      if (!elements.ElementAsPath(e, path)) continue;
      const TContour& contour = path->Contour();
      const int32_t count = contour.Count();
      // An off-curve point joins the on-curve points beside it: the handles
      // of quadratic and cubic segments alike.
      for (int32_t p = 0; p < count; ++p) {
        const TTrueTypePoint& point = *contour.Items(p);
        // Only off-curve points start a handle. Two neighbouring off-curve points are not joined,
        // as neither of them lies on the curve.
        if (point.OnCurve) continue;
        // The index wraps around: in a contour of 4 points, the point before index 0 is index 3.
        // Adding count first keeps the remainder from becoming negative.
        const TTrueTypePoint& before = *contour.Items((p + count - 1) % count);
        const TTrueTypePoint& after = *contour.Items((p + 1) % count);
        // In an open contour the first and last points are not neighbours, so a handle across the
        // gap is left out.
        if (before.OnCurve && (p > 0 || contour.Closed())) segment(before.Coordinate, point.Coordinate);
        if (after.OnCurve && (p + 1 < count || contour.Closed())) segment(after.Coordinate, point.Coordinate);
      }
    }
    fCanvas->StrokePath(*fScratchPath, fStroke, fStrokeColor);
  }
  // 1. A marker per point inside the canvas.
  for (int32_t e = 0; e < elements.Count(); ++e) {
    TOutlinePath* path = nullptr;
    if (elements.ElementAsPath(e, path)) DrawContourPoints(path->Contour(), &selection, e);
  }
  // 2. The point being dragged or snapped.
  if (fDragData && fDragData->SelectedPoint()) {
    SetLineStyleColor(TGuideLineStyle::glsWorkPoint, 0xFF808080);
    const TIntPoint at = UnitsToPixel(fDragData->SelectedPoint()->Coordinate);
    const double r = DPIValue2;
    fScratchPath->Clear();
    fScratchPath->AddEllipse(static_cast<float>(at.X - r), static_cast<float>(at.Y - r), static_cast<float>(at.X + r),
                             static_cast<float>(at.Y + r));
    fCanvas->StrokePath(*fScratchPath, fStroke, fStrokeColor);
  }
  // 4. First and last point of each contour, beside the point.
  if (settings.ShowFirstAndLastPointIndicators)
    for (int32_t e = 0; e < elements.Count(); ++e) {
      TOutlinePath* path = nullptr;
      if (!elements.ElementAsPath(e, path) || path->Contour().Count() == 0) continue;
      const TContour& contour = path->Contour();
      // In a contour with one point the first point is also the last, and a single indicator is
      // enough.
      if (contour.Count() > 1) {
        const TIntPoint last = UnitsToPixel(contour.Items(contour.Count() - 1)->Coordinate);
        DrawIndicator(piLastPoint, last.X - fIndicatorSizeDiv2, last.Y);
      }
      const TIntPoint first = UnitsToPixel(contour.Items(0)->Coordinate);
      DrawIndicator(piFirstPoint, first.X - fIndicatorSizeDiv2, first.Y);
    }
}

// A null paint box is accepted; Paint then returns at once. The size is kept from going negative
// before the bitmap is created.
TGlyphEditPainter::TGlyphEditPainter(TQscPaintBox* aPaintBox) : fPaintBox(aPaintBox) {
  if (fPaintBox) fBitmapVCL.SetSize(std::max(0, fPaintBox->width()), std::max(0, fPaintBox->height()));
}

TGlyphEditPainter::~TGlyphEditPainter() = default;

// Renders a frame into a bitmap at device resolution and draws that bitmap into the widget. The
// palette colours are read anew for each frame, so a change of theme shows at the next paint.
void TGlyphEditPainter::Paint(QPainter& aPainter) {
  if (!fPaintBox || !(fScaleFactor > 0) || fPaintBox->width() <= 0 || fPaintBox->height() <= 0) return;
  const QPalette palette = fPaintBox->palette();
  // With the light background forced, PreparePaint sets these fields to fixed colours, so reading
  // the palette would have no effect. The alpha bits are set because the colours are used as
  // opaque ones.
  if (!AppSettings().ForceLightGlyphBackground) {
    ColorSelectFill = palette.color(QPalette::Highlight).rgba() | 0xFF000000u;
    ColorHighlightText = palette.color(QPalette::HighlightedText).rgba() | 0xFF000000u;
    ColorGrayText = palette.color(QPalette::Disabled, QPalette::WindowText).rgba() | 0xFF000000u;
    ColorOutlineFill = palette.color(QPalette::WindowText).rgba() | 0xFF000000u;
    ColorStyleBackground = palette.color(QPalette::Base).rgba() | 0xFF000000u;
  }
  // The frame is drawn in device pixels: on a high-density screen the pixel
  // sizes and the zoom grow by the device pixel ratio, so lines stay sharp.
  const double ratio = fPaintBox->devicePixelRatioF() > 0 ? fPaintBox->devicePixelRatioF() : 1.0;
  const int32_t logicalPPI = fPaintBox->logicalDpiX() > 0 ? fPaintBox->logicalDpiX() : 96;
  // Resolution and size grow by the same ratio: at ratio 2, 96 becomes 192 ppi and a widget 400
  // wide gets 800 pixels. Lines and handles keep their apparent size.
  fCurrentPPI = PainterRoundHalfEven(logicalPPI * ratio);
  const int32_t width = PainterRoundHalfEven(fPaintBox->width() * ratio);
  const int32_t height = PainterRoundHalfEven(fPaintBox->height() * ratio);
  if (fBitmapVCL.Width() != width || fBitmapVCL.Height() != height) fBitmapVCL.SetSize(width, height);
  {
    // Puts the zoom factor back when the block ends, also when painting throws. Otherwise each
    // failed frame would leave the view enlarged by the ratio.
    struct TZoomRestore {
      double& fZoom;
      double fSaved;
      ~TZoomRestore() { fZoom = fSaved; }
    } restore{fScaleFactor, fScaleFactor};
    fScaleFactor *= ratio;
    // The pooled bitmap lives only until the end of this block, so the finished frame is copied to
    // fBitmapVCL, which stays available afterwards.
    TPooledBitmap pooled(width, height);
    PaintOnBitmap(pooled.Bitmap());
    CopyBitmapPixels(fBitmapVCL, pooled.Bitmap(), false);
  }
  // QImage uses the bitmap's memory directly and makes no copy, so fBitmapVCL must be neither
  // resized nor released before drawImage has finished.
  QImage image(reinterpret_cast<const uchar*>(fBitmapVCL.ScanLine(0)), width, height, fBitmapVCL.BytesPerLine(),
               QImage::Format_ARGB32_Premultiplied);
  // Tells Qt that the image is in device pixels, so 800 pixels at ratio 2 cover 400 logical ones
  // and are not scaled up.
  image.setDevicePixelRatio(ratio);
  aPainter.drawImage(QPointF(0, 0), image);
}

}  // namespace vf
