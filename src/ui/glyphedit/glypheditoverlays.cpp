// The glyph edit painter's overlays: other masters, the mask and the
// compatibility view; selected elements and colour layers, intersection and
// validation markers; dragged guidelines and side bearings, snap sources,
// the zoom rectangle, lasso and measure line; the construction previews; the
// indicator images and the text caret.
#include <QImage>

#include <algorithm>
#include <cmath>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/globalmetrics.h"
#include "foundation/appsettings.h"
#include "foundation/colorhelpers.h"
#include "geometry/contour.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/layerselection.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "outline/outlineissues.h"
#include "outline/drawitdirect.h"
#include "outline/selectionboxes.h"
#include "platform/drawing.h"
#include "project/guidelinesettings.h"
#include "project/metricssettings.h"
#include "project/vellumforgeproject.h"
#include "ui/glyphedit/freedraw.h"
#include "ui/glyphedit/glypheditcommon.h"
#include "ui/glyphedit/glypheditpainter.h"
#include "ui/glyphedit/glypheditservices.h"
#include "variation/fontmasters.h"
#include "variation/variationmetrics.h"

namespace vf {
namespace {

constexpr TAlphaColor kOverlayRed = 0xFFFF0000, kOverlayGreen = 0xFF008000, kOverlayGray = 0xFF808080;

// These are the modes DrawMovingGuideline draws for. Its switch treats whatever has no case of its
// own as a vertical guideline, so a mode added here needs a case there unless it is vertical.
bool OverlayGuidelineMode(TGlyphMode aMode) {
  switch (aMode) {
    case TGlyphMode::GM_MoveGuidelineDiagonalStarted:
    case TGlyphMode::GM_MoveGuidelineDiagonalAngleStarted:
    case TGlyphMode::GM_GuidelineHorizontalStarted:
    case TGlyphMode::GM_MoveGuidelineHorizontalStarted:
    case TGlyphMode::GM_GuidelineVerticalStarted:
    case TGlyphMode::GM_MoveGuidelineVerticalStarted: return true;
    default: return false;
  }
}

// True when the project draws open contours as strokes; without a project it is false. The
// intersection markers and those for one- and two-point contours are then left out, and the
// contour preview keeps its fill and line settings.
bool OverlayStrokeTreatment(const TVellumforgeProject* aProject) {
  if (!aProject) return false;
  const auto treatment = static_cast<TOpenContours>(aProject->OpenContours());
  return treatment == TOpenContours::ocSingleStroke || treatment == TOpenContours::ocDoubleStroke;
}

// Draws aContour as the quadratic path of a temporary outline (closed unless
// aOpen, with aExtraPoint appended as an on-curve point when given) with
// the options and transform.
void OverlayTemporaryOutline(TCanvas& aCanvas, const TContour& aContour, bool aOpen,
                             const TCoordinatePoint* aExtraPoint, const TOutlineDrawOptions& aOptions,
                             const TOutlinePositionScaleTransformData& aTransform) {
  // Works on a copy, so that the extra point and the closed state never reach the caller's
  // contour. Only the position and the on-curve state are carried over; other point flags are not.
  TOutlineElements temporary(nullptr);
  TContour& copy = temporary.AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
  for (int32_t p = 0; p < aContour.Count(); ++p)
    copy.AddNewCoordinatePoint(aContour.Items(p)->Coordinate, aContour.Items(p)->OnCurve);
  if (aExtraPoint) copy.AddNewCoordinatePoint(*aExtraPoint, true);
  copy.SetClosed(!aOpen);
  DrawOutlineElements(aCanvas, temporary, aTransform, aOptions);
}

}  // namespace

// Treats the line as P0 + t * (P1 - P0) and lets each axis narrow the range of t for which it lies
// inside the rectangle. The line (0,0)-(10,5) in 0..100 by 0..20 allows t 0..10 for X and 0..4 for
// Y, so the result runs from (0,0) to (40,20). When it returns false, aClipped is left as it was.
bool ClipInfiniteLine(const TLineDouble& aLine, const TDoubleRect& aRect, TLineDouble& aClipped) {
  const double dx = aLine[1].X - aLine[0].X, dy = aLine[1].Y - aLine[0].Y;
  // Two coinciding points give no direction, so there is no line to clip.
  if (std::abs(dx) < 1e-12 && std::abs(dy) < 1e-12) return false;
  // The edges are sorted because a rectangle in font units may have its top above or below its
  // bottom in value.
  const double left = std::min(aRect.Left, aRect.Right), right = std::max(aRect.Left, aRect.Right);
  const double low = std::min(aRect.Top, aRect.Bottom), high = std::max(aRect.Top, aRect.Bottom);
  // Stand for an unbounded line. At least one delta is not near zero after the test above, so one
  // axis always replaces both before they are used for a point.
  double t0 = -1e300, t1 = 1e300;
  auto clip = [&](double aDelta, double aStart, double aMin, double aMax) {
    // A line parallel to this axis puts no limit on t: it is either inside the band for its whole
    // length or outside it.
    if (std::abs(aDelta) < 1e-12) return aStart >= aMin && aStart <= aMax;
    double a = (aMin - aStart) / aDelta, b = (aMax - aStart) / aDelta;
    // A negative delta enters the band at its maximum, so the two parameters come out in reverse.
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    return t0 <= t1;
  };
  if (!clip(dx, aLine[0].X, left, right) || !clip(dy, aLine[0].Y, low, high)) return false;
  aClipped = {TCoordinatePoint{aLine[0].X + t0 * dx, aLine[0].Y + t0 * dy},
              TCoordinatePoint{aLine[0].X + t1 * dx, aLine[0].Y + t1 * dy}};
  return true;
}

// A selection set on the painter replaces that of whichever layer is passed, so the overlays have
// to read the selection through here and not from the layer.
TGlyphLayerSelection& TGlyphEditPainterBase::EditSelection(TBaseGlyphLayer& aLayer) {
  return fSelection ? *fSelection : aLayer.GetSelection();
}

bool TGlyphEditPainterBase::ColorLayerEdited() const {
  if (!fActiveLayer) return false;
  const TElementSelectionMode mode = fActiveLayer->SelectionMode();
  return mode == TElementSelectionMode::smColorCOLR || mode == TElementSelectionMode::smColorSVG;
}

// Clips in font units before converting, which keeps the pixel coordinates at the view however far
// away the two defining points lie. A line that misses the view draws nothing.
void TGlyphEditPainterBase::InfiniteLineUnits(const TLineDouble& aLine, float aOpacity) {
  TLineDouble clipped;
  if (!ClipInfiniteLine(aLine, fRectUnits, clipped)) return;
  Line(UnitsToPixelX(clipped[0].X), UnitsToPixelY(clipped[0].Y), UnitsToPixelX(clipped[1].X),
       UnitsToPixelY(clipped[1].Y), aOpacity);
}

// --- Markers

void TGlyphEditPainterBase::DrawRoundHandle(double aX, double aY) { DrawCircleMarker(aX, aY, 0xFFFFFFFF, true); }

// The half pixel moves whole positions onto pixel centres: aX 20 with half width 4 spans 16.5 to
// 24.5. The border uses the stroke and colour currently set, so the caller chooses them
// beforehand.
void TGlyphEditPainterBase::DrawSkewHandle(double aX, double aY, int32_t aHalfWidth, int32_t aHalfHeight) {
  fScratchPath->Clear();
  fScratchPath->AddRectangle(static_cast<float>(aX - aHalfWidth + 0.5), static_cast<float>(aY - aHalfHeight + 0.5),
                             static_cast<float>(aX + aHalfWidth + 0.5), static_cast<float>(aY + aHalfHeight + 0.5));
  fCanvas->FillPath(*fScratchPath, TFillRule::frNonZero, 0xFFFFFFFF, 0.8f);
  fCanvas->StrokePath(*fScratchPath, fStroke, fStrokeColor);
}

// The cross runs between the corners of the square around the circle, so its arms reach past the
// disc.
void TGlyphEditPainterBase::DrawRotationCentre(double aX, double aY) {
  const double h = fWorkingPointHalfSize;
  DrawCircleMarker(aX, aY, 0xFFFFFFFF, false);
  Line(aX - h, aY - h, aX + h, aY + h);
  Line(aX + h, aY - h, aX - h, aY + h);
}

// Draws the disc without a border. The line style is changed all the same, so a caller that draws
// lines afterwards sets its own again.
void TGlyphEditPainterBase::DrawSnapPoint(double aX, double aY) {
  SetLineStyleColor(TGuideLineStyle::glsWorkPoint, fColorText);
  DrawCircleMarker(aX, aY, kOverlayRed, false);
}

void TGlyphEditPainterBase::DrawMismatchPoint(double aX, double aY) {
  SetLineStyleColor(TGuideLineStyle::glsCompPoint, fColorText);
  DrawCircleMarker(aX, aY, kOverlayRed, true);
}

// The square of side 2 * h around (aX, aY) bounds the circle. The opacity applies to the fill
// alone; the border is drawn with the current stroke. The scratch path is shared by the markers
// and overlays, so its content does not outlive a call to any of them.
void TGlyphEditPainterBase::DrawCircleMarker(double aX, double aY, TAlphaColor aFill, bool aOutlined, float aOpacity) {
  const double h = fWorkingPointHalfSize;
  fScratchPath->Clear();
  fScratchPath->AddEllipse(static_cast<float>(aX - h), static_cast<float>(aY - h), static_cast<float>(aX + h),
                           static_cast<float>(aY + h));
  fCanvas->FillPath(*fScratchPath, TFillRule::frNonZero, aFill, aOpacity);
  if (aOutlined) fCanvas->StrokePath(*fScratchPath, fStroke, fStrokeColor);
}

// --- Indicator images

void TGlyphEditPainterBase::DrawIndicator(int aIndex, double aX, double aY) {
  // Nothing is drawn yet: positions are queued per image and FlushIndicators stamps them, which
  // puts them above whatever is drawn before the flush and needs one canvas call per image. An
  // index outside the range is ignored.
  if (aIndex < 0 || aIndex >= piIndicatorCount) return;
  // Counts what was queued, whether or not an image for it is found at the flush.
  ++fLastIndicatorCounts[static_cast<size_t>(aIndex)];
  // The queue holds the top-left corner of the image, half its size away from the marked position.
  fIndicatorQueue[static_cast<size_t>(aIndex)].push_back(
      {static_cast<float>(aX - fIndicatorSizeDiv2), static_cast<float>(aY - fIndicatorSizeDiv2)});
}

// Images are drawn in index order and not in the order they were queued, so where two overlap the
// higher index is on top.
void TGlyphEditPainterBase::FlushIndicators() {
  const int32_t size = 2 * fIndicatorSizeDiv2;
  const TDMFMX* module = TDMFMX::Instance();
  // Rescales only when the indicator size has changed. Without the module the images stay as they
  // are, and the queues are still emptied below.
  if (size > 0 && module && fIndicatorImageSize != size) {
    // The module's images once per size, so that a frame stamps them unscaled.
    fIndicatorImages.assign(static_cast<size_t>(piIndicatorCount), TBitmap());
    // If the module has fewer images than there are indicators, the remaining bitmaps stay empty
    // and their queues are skipped when drawing.
    for (int i = 0; i < piIndicatorCount && i < static_cast<int>(module->ilIndicators.size()); ++i) {
      // The copy below moves one uint32_t per pixel, which holds only because the image is first
      // converted to a 32-bit format.
      const QImage scaled = module->ilIndicators[static_cast<size_t>(i)]
                                .scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
      TBitmap& bitmap = fIndicatorImages[static_cast<size_t>(i)];
      bitmap.SetSize(size, size);
      for (int y = 0; y < size; ++y)
        std::copy_n(reinterpret_cast<const uint32_t*>(scaled.constScanLine(y)), size, bitmap.ScanLine(y));
    }
    fIndicatorImageSize = size;
  }
  for (size_t i = 0; i < fIndicatorQueue.size(); ++i) {
    std::vector<TPathPoint>& queue = fIndicatorQueue[i];
    if (!queue.empty() && i < fIndicatorImages.size() && !fIndicatorImages[i].IsEmpty())
      fCanvas->DrawBitmapCopies(fIndicatorImages[i], queue.data(), queue.size());
    // Emptied even when no image was drawn; otherwise the positions would pile up and appear in a
    // later frame.
    queue.clear();
  }
}

// --- Reference drawing

void TGlyphEditPainterBase::DrawBackgroundImage() {
  if (!fBackgroundVisible || fBitmapBackgroundFMX.IsEmpty()) return;
  const double w = fBitmapBackgroundFMX.Width(), h = fBitmapBackgroundFMX.Height();
  // Both edges are rounded to whole units first and then converted, so the image sits on unit
  // positions at any zoom. With X 10.4, width 200 and scale 0.5 the left edge is at unit 10 and
  // the right at 110.
  const int32_t left = UnitsToPixelX(std::nearbyint(fBackgroundPos.X));
  const int32_t bottom = UnitsToPixelY(std::nearbyint(fBackgroundPos.Y));
  const int32_t right = UnitsToPixelX(std::nearbyint(w * fBackgroundScale + fBackgroundPos.X));
  // Uses the higher unit Y, because pixel Y grows downwards.
  const int32_t top = UnitsToPixelY(std::nearbyint(h * fBackgroundScale + fBackgroundPos.Y));
  // Upright: the image covers w * scale by h * scale units upwards and to
  // the right of its lower-left corner.
  fCanvas->DrawBitmap(fBitmapBackgroundFMX, static_cast<float>(left), static_cast<float>(top),
                      static_cast<float>(right), static_cast<float>(bottom), true);
}

// --- Phase D

void TGlyphEditPainterBase::PrepareMasterDrawOptions(const TBaseGlyphLayer& aMaster) {
  // Starts from the normal options and then overrides them for an outline with small nodes and no
  // fill, so changes made by a caller have to follow this call.
  PrepareDrawOptions();
  const auto* master = dynamic_cast<const TGlyphLayerMaster*>(&aMaster);
  // The master's colour is made opaque by setting the alpha bits; a layer without a master is
  // drawn in grey.
  const TAlphaColor color = master && master->Master() ? master->Master()->Color() | 0xFF000000u : kOverlayGray;
  fOutlineDrawOptions.LineColor = fOutlineDrawOptions.NodeColor = color;
  fOutlineDrawOptions.PenWidth = DPIValueS1;
  fOutlineDrawOptions.FillOutline = false;
  fOutlineDrawOptions.DrawLine = true;
  fOutlineDrawOptions.ShowNodes = true;
  fOutlineDrawOptions.NodeRadiusOn = static_cast<float>(DPIValue2);
  fOutlineDrawOptions.NodeRadiusOff = DPIValueS1D5;
  // This changes the shared transform data. Callers put Layer back to fLayer when they are done,
  // or the next outline drawn would still be given this master.
  if (master && master->Master()) fOutlinePositionScaleTransformData.Layer = master->Master();
}

// Draws the visible masters beside the active layer, each in its own colour. The active layer must
// exist; one without an owning list has no others to show.
void TGlyphEditPainterBase::DrawOtherMasters() {
  TGlyphLayers* layers = fActiveLayer->Owner();
  if (!layers) return;
  for (int32_t i = 0; i < layers->Count(); ++i) {
    TGlyphLayerMaster& master = layers->Items(i);
    if (&master == fActiveLayer || !master.Master() || !master.Master()->Visible()) continue;
    PrepareMasterDrawOptions(master);
    master.DrawOnBitmap(*fCanvas, fOutlineDrawOptions, fOutlinePositionScaleTransformData);
  }
  fOutlinePositionScaleTransformData.Layer = fLayer;
}

// Needs a project that shows masks and an active layer that is a master of the type holding a
// mask. The master's own colour is replaced by grey after the options are prepared, and the shared
// Layer is restored at the end.
void TGlyphEditPainterBase::DrawMask() {
  if (!fVellumforgeProject || !fVellumforgeProject->MaskVisible() || !fActiveLayer->IsMaster()) return;
  auto* layer = dynamic_cast<TGlyphLayerNew*>(fActiveLayer);
  if (!layer) return;
  PrepareMasterDrawOptions(*fActiveLayer);
  fOutlineDrawOptions.FillOutline = false;
  fOutlineDrawOptions.PenWidth = 1;
  fOutlineDrawOptions.LineColor = fOutlineDrawOptions.NodeColor = kOverlayGray;
  layer->DrawMaskOnBitmap(*fCanvas, fOutlineDrawOptions, fOutlinePositionScaleTransformData);
  fOutlinePositionScaleTransformData.Layer = fLayer;
}

// Shows several masters together so that their structures can be compared: it lists layers,
// optionally spreads them out, draws the others and joins matching elements between neighbours.
// Elements and points are matched by index alone. Each step turns a list position into a pixel
// shift with offsetOf, so the order of the list must not change once the active position is known.
void TGlyphEditPainterBase::DrawCompatibilityView() {
  TGlyphLayers* layers = fActiveLayer->Owner();
  if (!layers || !layers->DefaultMaster() || !fVellumforgeProject) return;
  const TCompatibilityOptions options = fVellumforgeProject->ShowCompatibility();
  using C = TCompatibilityOption;
  // 1. The listed layers, in master order, the active one among them.
  std::vector<TBaseGlyphLayer*> listed;
  for (int32_t i = 0; i < layers->Count(); ++i) {
    TGlyphLayerMaster& master = layers->Items(i);
    bool take = &master == fActiveLayer;
    if (!take) {
      // The options rank: all masters beats incompatible ones, and that beats the plain visibility
      // of the master. The default master also counts as incompatible when the layer list as a
      // whole has interpolation issues.
      if (options.Contains(C::copAllMasters))
        take = true;
      else if (options.Contains(C::copIncompatible))
        take = !master.CompatibilityIssues().Empty() || !master.CompatibilityIssuesExtended().Empty() ||
               (&master == layers->DefaultMaster() && !layers->InterpolationIssues().Empty());
      else
        take = master.Master() && master.Master()->Visible();
    }
    if (take) listed.push_back(&master);
  }
  // The active layer may not be one of the masters. Putting it in front makes the search below
  // succeed, so the position is always valid.
  if (std::find(listed.begin(), listed.end(), fActiveLayer) == listed.end()) listed.insert(listed.begin(), fActiveLayer);
  const auto active = static_cast<int32_t>(std::find(listed.begin(), listed.end(), fActiveLayer) - listed.begin());
  // 2. The widest advance or ink box of the listed layers.
  double width = 0;
  // One common width, the widest of all listed layers, serves as the step, so that neighbours are
  // spaced evenly.
  for (TBaseGlyphLayer* layer : listed)
    width = std::max({width, layer->Metrics().ValueAW(), std::nearbyint(layer->Outline().BoundingBoxInk().Width())});
  const int32_t unitsPerEm = fFontContainer ? fFontContainer->GlobalMetrics().fUnitsPerEm : 1000;
  const bool offset = options.Contains(C::copOffset);
  // Shifts count from the active layer, which stays in place. With width 600, 1000 units per em
  // and scale 0.5 the step is 300 by 150 pixels: the layer before it goes 300 left and 150 up, the
  // one after it 300 right and 150 down. The step is rounded before it is multiplied, so gaps do
  // not drift. Without the offset option the layers lie on top of each other.
  auto offsetOf = [&](int32_t aPosition) {
    if (!offset) return TPointF{};
    const int32_t k = aPosition - active;
    return TPointF{static_cast<float>(PainterRoundHalfEven(width * fScaleFactor) * k),
                   static_cast<float>(PainterRoundHalfEven(unitsPerEm * fScaleFactor * 0.3) * k)};
  };
  auto pixelOf = [&](const TCoordinatePoint& aPoint, const TPointF& aOffset) {
    return TPointF{static_cast<float>(UnitsToPixelX(aPoint.X) + aOffset.X),
                   static_cast<float>(UnitsToPixelY(aPoint.Y) + aOffset.Y)};
  };
  auto endCircle = [&](const TPointF& aAt) { DrawCircleMarker(aAt.X, aAt.Y, kOverlayRed, false, 0.6f); };
  // 3. The other layers, each at its offset, with their mismatching points.
  for (size_t i = 0; i < listed.size(); ++i) {
    TBaseGlyphLayer& layer = *listed[i];
    if (&layer == fActiveLayer) continue;
    const TPointF shift = offsetOf(static_cast<int32_t>(i));
    PrepareMasterDrawOptions(layer);
    const auto* master = dynamic_cast<const TGlyphLayerMaster*>(&layer);
    // Replaces the master's own colour: red for a layer with compatibility issues, green for the
    // rest.
    fOutlineDrawOptions.LineColor = master && !master->CompatibilityIssues().Empty() ? kOverlayRed : kOverlayGreen;
    fOutlineDrawOptions.ShowNodes = !layer.Outline().Elements().OutlineContours().empty();
    // Moving the origin shifts the whole layer, while the mismatch marks below get the same shift
    // through pixelOf. The origin is put back after the loop.
    fOutlinePositionScaleTransformData.Origin = {fOrigin.X + shift.X, fOrigin.Y + shift.Y};
    layer.DrawOnBitmap(*fCanvas, fOutlineDrawOptions, fOutlinePositionScaleTransformData);
    TOutlineElements& mine = layer.Outline().Elements();
    TOutlineElements& theirs = fActiveLayer->Outline().Elements();
    for (int32_t e = 0; e < std::min(mine.Count(), theirs.Count()); ++e) {
      TOutlinePath *a = nullptr, *b = nullptr;
      // Pairs in which either side is not a path are passed over.
      if (!mine.ElementAsPath(e, a) || !theirs.ElementAsPath(e, b)) continue;
      const TContour &ca = a->Contour(), &cb = b->Contour();
      // Marks just the first point that has no counterpart or differs in being on or off the
      // curve, since later ones often follow from it. If this contour has 5 points, the active one
      // 4 and those agree, point 4 is marked. The count is tested before the other contour is
      // read.
      for (int32_t p = 0; p < ca.Count(); ++p)
        if (p >= cb.Count() || ca.Items(p)->OnCurve != cb.Items(p)->OnCurve) {
          const TPointF at = pixelOf(ca.Items(p)->Coordinate, shift);
          DrawMismatchPoint(at.X, at.Y);
          break;
        }
    }
  }
  fOutlinePositionScaleTransformData.Origin = fOrigin;
  fOutlinePositionScaleTransformData.Layer = fLayer;
  // 4. Component boxes.
  for (size_t i = 0; i < listed.size(); ++i) {
    // Here the active layer is included; its shift is zero.
    const TPointF shift = offsetOf(static_cast<int32_t>(i));
    TOutlineElements& elements = listed[i]->Outline().Elements();
    SetLineStyleColor(TGuideLineStyle::glsLine, kOverlayRed);
    fStroke.Thickness = static_cast<float>(DPIValue2);
    for (int32_t e = 0; e < elements.Count(); ++e) {
      if (elements[e]->ElementType() != TElementType::etComponent) continue;
      const TDoubleRect box = elements[e]->VisualBoundingBox();
      const TPointF a = pixelOf({box.Left, box.Top}, shift), b = pixelOf({box.Right, box.Bottom}, shift);
      fScratchPath->Clear();
      // Sorted because the conversion to pixels turns the vertical direction round.
      fScratchPath->AddRectangle(std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y));
      fCanvas->StrokePath(*fScratchPath, fStroke, fStrokeColor, 0.6f);
    }
  }
  // 5. Links between each layer and the one before it.
  TGlyphLayerSelection& selection = EditSelection(*fActiveLayer);
  const bool allConnections = options.Contains(C::copAllConnections);
  // Decides between one link per contour and the fuller linking further down; the selection is
  // that of the active layer and applies to every pair of neighbours.
  const bool nothingSelected = selection.PointSelection().Count() == 0 && selection.ElementSelection().Count() == 0;
  // Starts at the second layer, since each step joins a layer to the one before it.
  for (size_t i = 1; i < listed.size(); ++i) {
    const TPointF shiftA = offsetOf(static_cast<int32_t>(i - 1)), shiftB = offsetOf(static_cast<int32_t>(i));
    TOutlineElements& ea = listed[i - 1]->Outline().Elements();
    TOutlineElements& eb = listed[i]->Outline().Elements();
    for (int32_t e = 0; e < std::min(ea.Count(), eb.Count()); ++e) {
      TOutlineElement *x = ea[e], *y = eb[e];
      if (x->ElementType() == TElementType::etComponent && y->ElementType() == TElementType::etComponent) {
        const TDoubleRect bx = x->VisualBoundingBox(), by = y->VisualBoundingBox();
        const TPointF pa = pixelOf({bx.Left, bx.Top}, shiftA), pb = pixelOf({by.Left, by.Top}, shiftB);
        // Red marks components at the same index that refer to different glyphs; two without a
        // glyph count as the same.
        const bool same = x->AsComponent()->Component().GetGlyph() == y->AsComponent()->Component().GetGlyph();
        SetLineStyleColor(TGuideLineStyle::glsCompPoint, same ? fColorText : kOverlayRed);
        Line(pa.X, pa.Y, pb.X, pb.Y);
        endCircle(pa);
        endCircle(pb);
        continue;
      }
      TOutlinePath *a = nullptr, *b = nullptr;
      if (!ea.ElementAsPath(e, a) || !eb.ElementAsPath(e, b)) continue;
      const TContour &ca = a->Contour(), &cb = b->Contour();
      if (ca.Count() == 0 || cb.Count() == 0) continue;
      // A point missing from either contour is ignored, so callers may pass a recommended start or
      // run up to the longer contour without checking. Red marks points of which one is on the
      // curve and the other is not.
      auto link = [&](int32_t aPoint, bool aSelected) {
        if (aPoint < 0 || aPoint >= ca.Count() || aPoint >= cb.Count()) return;
        const TPointF pa = pixelOf(ca.Items(aPoint)->Coordinate, shiftA);
        const TPointF pb = pixelOf(cb.Items(aPoint)->Coordinate, shiftB);
        SetLineStyleColor(aSelected ? TGuideLineStyle::glsCompSelectedPoint : TGuideLineStyle::glsCompPoint,
                          ca.Items(aPoint)->OnCurve != cb.Items(aPoint)->OnCurve ? kOverlayRed : fColorText);
        Line(pa.X, pa.Y, pb.X, pb.Y);
        endCircle(pa);
        endCircle(pb);
      };
      auto recommends = [](const TContour& aContour) {
        return aContour.RecommendedStartPoint != 0 || aContour.RecommendedChangeDirection || aContour.RecommendedSwap;
      };
      // With nothing selected a contour pair gets a link only where a change is recommended, drawn
      // at the recommended start point and taken from the earlier layer first. If only the
      // direction or a swap is recommended, that start can be point 0.
      if (nothingSelected && !allConnections) {
        if (recommends(ca))
          link(ca.RecommendedStartPoint, false);
        else if (recommends(cb))
          link(cb.RecommendedStartPoint, false);
        continue;
      }
      const bool pointMode = selection.SelectionMode() == TElementSelectionMode::smPoint;
      for (int32_t p = 0; p < std::max(ca.Count(), cb.Count()); ++p) {
        const bool selected = pointMode && selection.PointSelection().PointSelectionExists(e, p);
        // All connections links every shared point; with points selected only those are linked;
        // otherwise, as with selected elements, point 0 alone stands for the contour. Contours of
        // 5 and 3 points with all connections give links 0, 1 and 2, as link drops 3 and 4.
        if (allConnections || (pointMode && selection.PointSelection().Count() > 0 ? selected : p == 0))
          link(p, selected);
      }
    }
  }
  // 8. Captions of the offset layers.
  if (!offset) return;
  // Reached only when layers are spread out, where each caption has its own place. The sizes and
  // distances below are multiples of this text height.
  const float size = static_cast<float>(DPIValue10);
  for (size_t i = 0; i < listed.size(); ++i) {
    const TPointF shift = offsetOf(static_cast<int32_t>(i));
    TBaseGlyphLayer& layer = *listed[i];
    const TDoubleRect ink = layer.Outline().BoundingBoxInk();
    const TPointF name = pixelOf({ink.Left, ink.Top}, shift);
    // The layer name sits four text heights above the ink box, clear of the element captions,
    // which sit two above their element.
    fCanvas->DrawTextLine(layer.DisplayName(), name.X, name.Y - 4 * DPIValue10, size, fColorText);
    TOutlineElements& elements = layer.Outline().Elements();
    for (int32_t e = 0; e < elements.Count(); ++e) {
      TOutlinePath* path = nullptr;
      if (elements.ElementAsPath(e, path)) {
        const TContour& contour = path->Contour();
        if (contour.Count() == 0) continue;
        const TPointF at = pixelOf(contour.Items(0)->Coordinate, shift);
        // The number is the element index, which counts components too: a contour after one
        // component is called Contour 1.
        fCanvas->DrawTextLine("Contour " + std::to_string(e) + " with " + std::to_string(contour.Count()) + " points",
                              at.X - 5 * DPIValue10, at.Y - 2 * DPIValue10, size, fColorText);
      } else if (TOutlineComponent* component = elements[e]->AsComponent()) {
        const TDoubleRect box = component->VisualBoundingBox();
        const TPointF at = pixelOf({box.Left, box.Top}, shift);
        fCanvas->DrawTextLine("Member " + std::to_string(e) + " Glyph " +
                                  (component->Component().GetGlyph() ? component->Component().GetGlyph()->GetGlyphName()
                                                                     : std::string()),
                              at.X - 5 * DPIValue10, at.Y - 2 * DPIValue10, size, fColorText);
      }
    }
  }
}

// --- Phase E

void TGlyphEditPainterBase::DrawColorLayerSelection() {
  // Applies to COLR editing alone, although ColorLayerEdited is also true for SVG.
  if (fActiveLayer->SelectionMode() != TElementSelectionMode::smColorCOLR) return;
  TElementSelection* selected = fActiveLayer->GetSelection().ColorGlyphSelection();
  auto* glyph = dynamic_cast<TGlyphContainer*>(fActiveLayer->GetGlyph());
  if (!selected || !glyph || selected->Count() == 0) return;
  // A copy, so that the changes for the red outline do not leak into what is drawn later with the
  // shared options.
  TOutlineDrawOptions options = fOutlineDrawOptions;
  options.FillOutline = false;
  options.DrawLine = true;
  options.LineColor = kOverlayRed;
  options.GlyphDrawMode = TGlyphDrawMode::gdmMonochrome;
  // The selection holds indexes of colour layers; one for which the glyph gives no outline is
  // skipped.
  for (int32_t i = 0; i < selected->Count(); ++i)
    if (std::shared_ptr<TOutlineBase> outline = glyph->ColorGlyphOutline(selected->ElementIndex(i), fLayer))
      outline->DrawOnBitmap(*fCanvas, options, fOutlinePositionScaleTransformData);
}

// Outlines the chosen elements in red, in element selection mode only. The options are copied, so
// the shared ones keep their fill and colour.
void TGlyphEditPainterBase::DrawSelectedElements(TBaseGlyphLayer& aLayer) {
  TGlyphLayerSelection& selection = EditSelection(aLayer);
  if (selection.SelectionMode() != TElementSelectionMode::smElement || selection.ElementSelection().Count() == 0)
    return;
  TOutlineDrawOptions options = fOutlineDrawOptions;
  options.FillOutline = false;
  options.DrawLine = true;
  options.LineColor = kOverlayRed;
  // The qualifier is needed: inside this class the plain name finds the member function and hides
  // the free one.
  vf::DrawSelectedElements(*fCanvas, aLayer.Outline().Elements(), selection.ElementSelection(),
                           fOutlinePositionScaleTransformData, options);
}

// Both the marker setting and problem detection have to be on, and the outline must allow
// validation. With open contours drawn as strokes no crossing is marked.
void TGlyphEditPainterBase::DrawIntersections() {
  const TAppSettings& settings = AppSettings();
  if (!settings.ShowIntersections || !settings.EnableGlyphProblemDetection || OverlayStrokeTreatment(fVellumforgeProject) ||
      !fActiveLayer->Outline().AllowValidation())
    return;
  TOutlineIssues& issues = fActiveLayer->Issues();
  for (const TCoordinateList* points : {&issues.IntersectingComponentsPoints(), &issues.IntersectingContoursPoints()})
    for (const TCoordinatePoint& p : *points) {
      const TIntPoint at = UnitsToPixel(p);
      // Points outside the view are not queued, so the indicator counts cover visible marks only.
      if (PainterInside(fRect, at)) DrawIndicator(piIntersection, at.X, at.Y);
    }
}

void TGlyphEditPainterBase::DrawValidationMarkers() {
  const TAppSettings& settings = AppSettings();
  if (!settings.ShowWarningPoints || !settings.EnableGlyphProblemDetection || !fActiveLayer->Outline().AllowValidation())
    return;
  TOutlineIssues& issues = fActiveLayer->Issues();
  TOutlineElements& elements = fActiveLayer->Outline().Elements();
  auto mark = [&](int aIndex, const TCoordinatePoint& aPoint) {
    const TIntPoint at = UnitsToPixel(aPoint);
    if (PainterInside(fRect, at)) DrawIndicator(aIndex, at.X, at.Y);
  };
  // The issues hold element and point indexes, not positions. An entry that names no path, or a
  // point beyond the contour, is skipped instead of being read.
  auto markPoints = [&](const TPointSelection& aPoints) {
    for (int32_t i = 0; i < aPoints.Count(); ++i) {
      TOutlinePath* path = nullptr;
      if (!elements.ElementAsPath(aPoints.ElementIndex(i), path)) continue;
      const TContour& contour = path->Contour();
      const int32_t p = aPoints.PointIndex(i);
      if (p >= 0 && p < contour.Count()) mark(piValidation, contour.Items(p)->Coordinate);
    }
  };
  // A point that appears in several of these lists is queued once for each, and the copies land on
  // the same spot.
  markPoints(issues.DuplicateKnots());
  markPoints(issues.RedundantPoints());
  markPoints(issues.SuspiciousPoints());
  // These are given as positions, so no lookup is needed, and they use the intersection image.
  for (const TCoordinatePoint& p : issues.OffCurveExtremePoints()) mark(piIntersection, p);
  // Contours of one or two points are not marked when open contours are drawn as strokes.
  // Otherwise each of their points gets a mark.
  if (OverlayStrokeTreatment(fVellumforgeProject)) return;
  const TElementSelection& small = issues.OneAndTwoPointsContours();
  for (int32_t i = 0; i < small.Count(); ++i) {
    TOutlinePath* path = nullptr;
    if (!elements.ElementAsPath(small.ElementIndex(i), path)) continue;
    const TContour& contour = path->Contour();
    for (int32_t p = 0; p < contour.Count(); ++p) mark(piValidation, contour.Items(p)->Coordinate);
  }
}

// Draws the guideline at its dragged place, in the project's guideline style, provided guidelines
// are shown. The diagonal modes work in font units and are clipped to the view; the others take
// the pixel position of the end point and span the canvas.
void TGlyphEditPainterBase::DrawMovingGuideline() {
  if (!OverlayGuidelineMode(fGlyphMode) || !fVellumforgeProject || !fDragData) return;
  const TGuideLineSettings& guides = fVellumforgeProject->GuideLines();
  if (!guides.ShowGuideLines()) return;
  SetLineStyleColor(guides.GuideLineStyle(), ColorToOpaqueARGB(guides.GuideColor()));
  switch (fGlyphMode) {
    case TGlyphMode::GM_MoveGuidelineDiagonalStarted:
      if (const TGuideline* guideline = fDragData->SelectedGuideline()) {
        // The shift is applied to a local copy of the line, so the guideline itself stays where it
        // is during the drag. It uses the whole-unit offset from CalculateBestEndPoint and not the
        // raw mouse move.
        TLineDouble line = guideline->GetLine();
        for (TCoordinatePoint& p : line) {
          p.X += fDragData->DiffUnits().X;
          p.Y += fDragData->DiffUnits().Y;
        }
        InfiniteLineUnits(line);
      }
      break;
    case TGlyphMode::GM_MoveGuidelineDiagonalAngleStarted:
      // The line turns about the start of the drag and runs through its end. While the two
      // coincide there is no direction and nothing is drawn.
      InfiniteLineUnits({fDragData->PointStartUnits(), fDragData->PointEndUnits()});
      break;
    case TGlyphMode::GM_GuidelineHorizontalStarted:
    case TGlyphMode::GM_MoveGuidelineHorizontalStarted: Line(fRect.Left, fEndPoint.Y, fRect.Right, fEndPoint.Y); break;
    // Only the vertical modes get here, because the test at the top lets no other mode through.
    default: Line(fEndPoint.X, fRect.Top, fEndPoint.X, fRect.Bottom); break;
  }
}

// Shows the side bearing being dragged. Left and right add the whole-unit offset to the present
// bearing, so LSB 50 with f_hcof 0 and an offset of 12 is drawn at unit 62; they also lean with
// the italic angle. Top and bottom use the pixel Y of the end point directly and stay level.
void TGlyphEditPainterBase::DrawMovingSideBearing() {
  if (!fDragData || !fVellumforgeProject) return;
  const TMetricsSettings& settings = fVellumforgeProject->Metrics();
  const double hcof = fActiveMetrics ? fActiveMetrics->f_hcof : 0;
  const TOutlineMetrics& metrics = fActiveLayer->Metrics();
  SetLineStyleColor(TGuideLineStyle::glsLine, ColorToOpaqueARGB(settings.LineColor()));
  switch (fGlyphMode) {
    case TGlyphMode::GM_MoveBearingLeftStarted:
      DrawMetricLine(true, 1, -fItalicAngle, UnitsToPixelX(metrics.PosLSB() + hcof + fDragData->DiffUnits().X));
      break;
    case TGlyphMode::GM_MoveBearingRightStarted:
      DrawMetricLine(true, 2, -fItalicAngle, UnitsToPixelX(metrics.PosRSB() + hcof + fDragData->DiffUnits().X));
      break;
    case TGlyphMode::GM_MoveBearingTopStarted: DrawMetricLine(false, 3, 0, fEndPoint.Y); break;
    case TGlyphMode::GM_MoveBearingBottomStarted: DrawMetricLine(false, 4, 0, fEndPoint.Y); break;
    default: break;
  }
}

// Shows what the last snap came from. There can be two sources, when a horizontal and a vertical
// snap were combined. The pointers lead into the drag data, which therefore has to outlive the
// call.
void TGlyphEditPainterBase::DrawSnapSources() {
  if (!fDragData) return;
  for (const TSnapSource* source : fDragData->SnapSources()) {
    if (!source) continue;
    if (source->fSnapElement == TSnapElement::seLine || source->fSnapElement == TSnapElement::seLineSegment) {
      const TGuideLineStyle style =
          fVellumforgeProject ? fVellumforgeProject->GuideLines().GuideLineStyle() : TGuideLineStyle::glsLine;
      // Set anew for each source, because DrawSnapPoint changes the line style on the way.
      SetLineStyleColor(style, fColorText);
      fStroke.Thickness = 2;
      InfiniteLineUnits({source->fPoint1, source->fPoint2});
      // A line that belongs to an outline point also gets that point marked, to show where the
      // line comes from.
      if (source->fTTPoint) {
        const TIntPoint at = UnitsToPixel(source->fTTPoint->Coordinate);
        DrawSnapPoint(at.X, at.Y);
      }
    } else if (source->fSnapElement == TSnapElement::sePoint) {
      // Marks the element point that snapped, which need not be the position the drag ended at.
      const TIntPoint at = UnitsToPixel(source->fPoint1);
      DrawSnapPoint(at.X, at.Y);
    }
  }
}

void TGlyphEditPainterBase::DrawZoomRectangle() {
  if (fGlyphMode != TGlyphMode::GM_ZoomInStarted) return;
  // The drag keeps its slant in font units; the corners below are pixels.
  const double slant = fDragData ? fDragData->SlantWidth() * fScaleFactor : 0;
  fScratchPath->Clear();
  const float sx = static_cast<float>(fStartPoint.X), sy = static_cast<float>(fStartPoint.Y);
  const float ex = static_cast<float>(fEndPoint.X), ey = static_cast<float>(fEndPoint.Y);
  if (std::abs(slant) < 1e-4) {
    // Sorted, since the drag may run in any direction.
    fScratchPath->AddRectangle(std::min(sx, ex), std::min(sy, ey), std::max(sx, ex), std::max(sy, ey));
  } else {
    // The start and end are opposite corners, and both level edges are as long as the slant. From
    // (10,10) to (110,60) with slant 30 the corners are (10,10), (40,10), (110,60) and (80,60). A
    // slant equal to the full width of 100 gives an upright rectangle, which is what the first
    // Ctrl move in MoveTo produces.
    fScratchPath->MoveTo(sx, sy);
    fScratchPath->LineTo(static_cast<float>(sx + slant), sy);
    fScratchPath->LineTo(ex, ey);
    fScratchPath->LineTo(static_cast<float>(ex - slant), ey);
    fScratchPath->ClosePath();
  }
  SetLineStyleColor(TGuideLineStyle::glsLine, 0xFF0000FF);
  fStroke.Thickness = DPIValueS1;
  // The alpha of 0x40, about a quarter, lets the glyph show through.
  fCanvas->FillPath(*fScratchPath, TFillRule::frNonZero, 0x408DBFF4);
  fCanvas->StrokePath(*fScratchPath, fStroke, fStrokeColor);
}

// Serves both the rectangle and the freehand selection, as each leaves its shape in the same
// contour. That contour is in font units and goes through the outline drawing, so it keeps to the
// glyph when the view scrolls or zooms.
void TGlyphEditPainterBase::DrawLasso() {
  if ((fGlyphMode != TGlyphMode::GM_RectangleSelectionStarted && fGlyphMode != TGlyphMode::GM_FreehandStarted) ||
      !fFreehandContour || fFreehandContour->Count() == 0)
    return;
  TOutlineDrawOptions options = fOutlineDrawOptions;
  options.GlyphOutlineMode = TGlyphOutlineMode::gomFMX_Winding;
  options.GlyphDrawMode = TGlyphDrawMode::gdmMonochrome;
  // The lasso is shown closed while it is still being drawn, with a straight edge from the last
  // point to the first.
  options.OpenContourMode = TOpenContourMode::ocmClose;
  options.LineColor = 0xFF0000FF;
  options.PenWidth = DPIValueS1;
  options.FillOutline = options.DrawLine = true;
  options.FillColor = 0x408DBFF4;
  options.ShowNodes = false;
  OverlayTemporaryOutline(*fCanvas, *fFreehandContour, false, nullptr, options, fOutlinePositionScaleTransformData);
}

// The measuring and knife tools share this line, which runs between the pixel positions of the
// drag.
void TGlyphEditPainterBase::DrawMeasureLine() {
  if (fGlyphMode != TGlyphMode::GM_MeasureStarted && fGlyphMode != TGlyphMode::GM_KnifeStarted) return;
  SetLineStyleColor(TGuideLineStyle::glsLine, fColorText);
  fStroke.Thickness = 2;
  Line(fStartPoint.X, fStartPoint.Y, fEndPoint.X, fEndPoint.Y);
}

// Queues an indicator for each visible point; they appear at the next FlushIndicators. Without a
// selection no point counts as selected, and aElement then plays no part, which is why the
// previews pass -1.
void TGlyphEditPainterBase::DrawContourPoints(const TContour& aContour, const TPointSelection* aSelection,
                                              int32_t aElement) {
  for (int32_t p = 0; p < aContour.Count(); ++p) {
    const TTrueTypePoint& point = *aContour.Items(p);
    const TIntPoint at = UnitsToPixel(point.Coordinate);
    if (!PainterInside(fRect, at)) continue;
    const bool selected = aSelection && aSelection->PointSelectionExists(aElement, p);
    // The on-curve test comes first, so a smooth flag on an off-curve point has no effect.
    const int kind = !point.OnCurve                                           ? piOffCurve
                     : point.Flags.Contains(TTrueTypePointFlag::ttpIsSmooth) ? piSmooth
                                                                              : piCorner;
    // Relies on each selected image following directly after its plain one in the indicator list.
    DrawIndicator(kind + (selected ? 1 : 0), at.X, at.Y);
  }
}

void TGlyphEditPainterBase::DrawConstructionPreviews() {
  const bool strokes = OverlayStrokeTreatment(fVellumforgeProject);
  switch (fGlyphMode) {
    case TGlyphMode::GM_UserDefinedContour:
    case TGlyphMode::GM_UserDefinedContourDragging: {
      if (!fUserDefinedContour) break;
      // Begins from fresh options, since earlier overlays may have changed the shared ones.
      PrepareDrawOptions();
      bool open = strokes;
      if (!strokes) {
        // The colour has to be chosen before the fill is switched off, as it depends on it: over a
        // nearly opaque fill, alpha above 240, the line is grey, and otherwise it has the text
        // colour.
        fOutlineDrawOptions.LineColor =
            fOutlineDrawOptions.FillOutline && AppSettings().GlyphFillAlpha > 240 ? kOverlayGray : fColorText;
        fOutlineDrawOptions.FillOutline = false;
      }
      // An open contour stays open whatever the project's treatment; without this the preview
      // would be closed unless open contours are drawn as strokes.
      if (fUserDefinedContourOpen) {
        fOutlineDrawOptions.GlyphOutlineMode = TGlyphOutlineMode::gomFMX_OpenContours;
        fOutlineDrawOptions.OpenContourMode = TOpenContourMode::ocmOpen;
        open = true;
      }
      // The point under construction is passed separately, so the preview reaches it while the
      // contour itself holds only the points already placed.
      OverlayTemporaryOutline(*fCanvas, *fUserDefinedContour, open, &fUserDefinedContourPoint, fOutlineDrawOptions,
                              fOutlinePositionScaleTransformData);
      DrawContourPoints(*fUserDefinedContour, nullptr, -1);
      const TIntPoint at = UnitsToPixel(fUserDefinedContourPoint);
      // The pending point is not in the contour, so DrawContourPoints has not marked it.
      DrawIndicator(piCorner, at.X, at.Y);
      break;
    }
    case TGlyphMode::GM_NewObjectStarted:
      if (!fContourNewObject) break;
      PrepareDrawOptions();
      fOutlineDrawOptions.FillOutline = false;
      fOutlineDrawOptions.LineColor = fColorText;
      OverlayTemporaryOutline(*fCanvas, *fContourNewObject, false, nullptr, fOutlineDrawOptions,
                              fOutlinePositionScaleTransformData);
      DrawContourPoints(*fContourNewObject, nullptr, -1);
      break;
    // Before the drag begins there is no contour yet, only the point where it would start.
    case TGlyphMode::GM_NewObjectStart: DrawIndicator(piCorner, fStartPoint.X, fStartPoint.Y); break;
    case TGlyphMode::GM_FreeDrawStart:
    case TGlyphMode::GM_FreeDrawStarted:
    case TGlyphMode::GM_FreeDrawRestart:
      if (!fFreeDrawLayer) break;
      fFreeDrawLayer->DrawFMX(*fCanvas, fScrollPos, fScaleFactor, fBackgroundColor, fForegroundColor);
      if (fGlyphMode != TGlyphMode::GM_FreeDrawStarted) {
        // The brush hovers: a light disc of its width follows the mouse.
        const double r = fFreeDrawLayer->BrushWidth() * fScaleFactor * 0.5;
        // The disc shows the brush at its real size: a width of 40 units at scale 0.5 gives a
        // radius of 10 pixels.
        fScratchPath->Clear();
        fScratchPath->AddEllipse(static_cast<float>(fEndPoint.X - r), static_cast<float>(fEndPoint.Y - r),
                                 static_cast<float>(fEndPoint.X + r), static_cast<float>(fEndPoint.Y + r));
        fCanvas->FillPath(*fScratchPath, TFillRule::frNonZero, 0xFFA9A9A9, 0.2f);
      }
      break;
    default: break;
  }
  // Runs in every mode, also those without a preview, because it draws whatever other overlays
  // have queued so far.
  FlushIndicators();
}

// --- Caret

void TGlyphEditPainterBase::DrawCaret() {
  // Draws the text tool's caret, unless it is in the hidden half of its blinking. Without metrics
  // all three values are 0 and the caret has no height.
  if (fGlyphMode != TGlyphMode::GM_TextToolStarted || fCaretHide) return;
  const double hcof = fActiveMetrics ? fActiveMetrics->f_hcof : 0;
  const double hcla = fActiveMetrics ? fActiveMetrics->f_hcla : 0;
  const double hcld = fActiveMetrics ? fActiveMetrics->f_hcld : 0;
  SetLineStyleColor(TGuideLineStyle::glsLine, fColorText);
  // Grows with the scale but never gets thinner than the smallest pen.
  fStroke.Thickness = std::max<float>(DPIValueS1, static_cast<float>(PainterRoundHalfEven(DPIValue4 * GetScale())));
  // The cursor position is already in pixels, so only the metric offset is scaled.
  const double x0 = std::nearbyint(fCursorPos.X) + PainterRoundHalfEven(hcof * fScaleFactor);
  const double y0 = std::nearbyint(fCursorPos.Y);
  // Pixel Y grows downwards: the top is the clipping ascent, the bottom the
  // clipping descent, and the caret leans by the italic angle.
  const double top = y0 - PainterRoundHalfEven(hcla * fScaleFactor);
  // With y0 300, f_hcla 800, f_hcld -200 and scale 0.25 the top is at 100 and the bottom at 350.
  const double bottom = y0 - PainterRoundHalfEven(hcld * fScaleFactor);
  // The slope is measured from y0, so x0 holds at that height and the ends move to opposite sides.
  // For an italic angle of -12 the slope is about 0.213: the top of the example, 200 pixels up,
  // moves 42.5 right, and the bottom, 50 down, 10.6 left.
  const double lean = std::tan(-fItalicAngle * M_PI / 180);
  Line(x0 + (y0 - top) * lean, top, x0 + (y0 - bottom) * lean, bottom);
}

}  // namespace vf
