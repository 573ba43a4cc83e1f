// Drag snapping, the selection-frame transforms and the numeric transforms of
// the glyph editor's controller, and the arithmetic behind them.
#include "ui/glyphedit/glyphdragging.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "fontdata/geometryhelpers.h"
#include "foundation/rounding.h"
#include "geometry/contour.h"
#include "geometry/truetypepoint.h"
#include "outline/compositemember.h"
#include "outline/glyphlayer.h"
#include "outline/layerselection.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "outline/selectionboxes.h"
#include "project/gridsettings.h"
#include "project/guidelinesettings.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "ui/glyphedit/controllerglyph.h"
#include "ui/glyphedit/glypheditcommon.h"
#include "ui/glyphedit/glypheditorhosts.h"
#include "ui/glyphedit/glypheditpainter.h"
#include "ui/glyphedit/glyphselectionhelperbase.h"

namespace vf {

namespace {

// Factor from degrees to radians. Angles are held in radians throughout, and only the overloads
// that take a TWorkingPoint accept degrees.
constexpr double kDragDegree = std::numbers::pi / 180;
// The grid lines offered to one drag, per direction.
constexpr size_t kMaxSnapGridLines = 2 * static_cast<size_t>(kMaxGridLinesPerSide);

// The difference of two angles brought into (-pi, pi].
double DragAngleDifference(double aEnd, double aStart) {
  // The remainder lies in [-pi, pi], so a drag over the seam of the angle range stays small: from
  // 170 to -170 degrees is a raw difference of -340, which becomes 20. A remainder of exactly -pi
  // is lifted to pi, so a half turn has one value.
  double d = std::remainder(aEnd - aStart, 2 * std::numbers::pi);
  if (d <= -std::numbers::pi) d += 2 * std::numbers::pi;
  return d;
}

}  // namespace

// Rounds to whole degrees first, then to the nearest multiple of 15: 7 degrees gives floor(14 /
// 15) = 0, 8 gives 15, 22 gives 15 and 23 gives 30. The magnitude is snapped apart from the sign,
// so -8 gives -15 just as 8 gives 15. The result has only float precision.
double SnapRotationTo15Degrees(double aAngle) {
  const double degrees = std::round(aAngle / kDragDegree);
  const double magnitude = std::floor((std::fabs(degrees) + 7) / 15) * 15;
  return static_cast<float>(std::copysign(magnitude, degrees) * kDragDegree);
}

// For taPos the position is a target for the perform point: with the perform point at (100, 50)
// and the target (120, 50) the matrix shifts by (20, 0), and scale, rotation and skew are ignored.
// Every other action ignores the position and applies all the remaining values, so callers pass 1
// for a scale and 0 for an angle they do not want to change.
TCM NumericTransformMatrix(double aPosX, double aPosY, double aScaleX, double aScaleY, double aRotate,
                           double aSkewX, double aSkewY, const TCoordinatePoint& aPerformPoint,
                           TTransformAction aTransformAction) {
  TCM m = kIdentityCM;
  if (aTransformAction == TTransformAction::taPos) {
    TranslateCM(m, aPosX - aPerformPoint.X, aPosY - aPerformPoint.Y);
    return m;
  }
  // The two translations by the perform point bracket the scale, rotation and skew so that these
  // work about that point instead of the origin. The order of the calls is part of the result.
  TranslateCM(m, aPerformPoint.X, aPerformPoint.Y);
  ScaleCM(m, aScaleX, aScaleY);
  RotateCM(m, aRotate);
  SkewCM(m, aSkewX, aSkewY);
  TranslateCM(m, -aPerformPoint.X, -aPerformPoint.Y);
  return m;
}

// Lists multiples of aStep in ascending order, starting at least one step early so that a line
// just outside the range can still catch a drag. For 23 to 58 with step 10, first is 10 and last
// is 60, which gives 10, 20, 30, 40 and 50. When aMaxLines is reached, the lines at the high end
// are left out.
std::vector<double> GridLinePositions(double aLow, double aHigh, double aStep, size_t aMaxLines) {
  std::vector<double> lines;
  // Written as a negation so that a NaN step is turned away too. Steps below 1 and infinite ends
  // give no lines.
  if (!(aStep >= 1) || !std::isfinite(aLow) || !std::isfinite(aHigh)) return lines;
  if (aLow > aHigh) std::swap(aLow, aHigh);
  // trunc goes toward zero, which for a negative low end is upward; the extra step down makes up
  // for it. A low end of -23 with step 10 gives -2 - 1 = -3, so the first line is -30.
  const double first = (std::trunc(std::round(aLow) / aStep) - 1) * aStep;
  const double last = (std::trunc(std::round(aHigh) / aStep) + 1) * aStep;
  for (double v = first; v < last && lines.size() < aMaxLines; v += aStep) lines.push_back(v);
  return lines;
}

// Vertical means the direction in which the handle moves the frame: the top and bottom handles
// change the height. IsHorizontalEdgeHandle is meant in the same way for the width.
bool IsVerticalEdgeHandle(TWorkingPoint aHandle) {
  return aHandle == TWorkingPoint::wpTop || aHandle == TWorkingPoint::wpBottom;
}
bool IsHorizontalEdgeHandle(TWorkingPoint aHandle) {
  return aHandle == TWorkingPoint::wpLeft || aHandle == TWorkingPoint::wpRight;
}
bool IsCornerHandle(TWorkingPoint aHandle) {
  return aHandle == TWorkingPoint::wpLeftTop || aHandle == TWorkingPoint::wpRightTop ||
         aHandle == TWorkingPoint::wpRightBottom || aHandle == TWorkingPoint::wpLeftBottom;
}

// The original extents are the divisors in ResizeToEnd, so this has to hold before that is called.
// An edge handle needs only the extent along its own axis, which lets a perfectly flat selection
// still be stretched in width. A corner needs both, and handles that are neither edge nor corner
// are refused.
bool ResizeUsable(const TResizeRecord& aRecord) {
  const double dx0 = aRecord.V2PointOrgTo.X - aRecord.V2PointOrgFrom.X;
  const double dy0 = aRecord.V2PointOrgTo.Y - aRecord.V2PointOrgFrom.Y;
  const TWorkingPoint h = aRecord.V2ActiveWorkingPoint;
  if (IsVerticalEdgeHandle(h)) return std::fabs(dy0) > kMinResizeExtent;
  if (IsHorizontalEdgeHandle(h)) return std::fabs(dx0) > kMinResizeExtent;
  if (IsCornerHandle(h)) return std::fabs(dx0) > kMinResizeExtent && std::fabs(dy0) > kMinResizeExtent;
  return false;
}

// Each scale is the distance of the new end from the fixed point divided by the original distance.
// An edge handle sets only its own scale and leaves the other as it stands in the record. A
// negative scale means the handle was dragged past the fixed point, which mirrors the selection.
void ResizeToEnd(TResizeRecord& aRecord, TCoordinatePoint& aEndUnits, bool aFree) {
  const TCoordinatePoint& from = aRecord.V2PointOrgFrom;
  const double dx0 = aRecord.V2PointOrgTo.X - from.X, dy0 = aRecord.V2PointOrgTo.Y - from.Y;
  aRecord.V2PointNewTo = aEndUnits;
  const double mx = aEndUnits.X - from.X, my = aEndUnits.Y - from.Y;
  const TWorkingPoint h = aRecord.V2ActiveWorkingPoint;
  if (IsVerticalEdgeHandle(h)) {
    aRecord.ScaleY = my / dy0;
  } else if (IsHorizontalEdgeHandle(h)) {
    aRecord.ScaleX = mx / dx0;
  } else if (IsCornerHandle(h)) {
    aRecord.ScaleX = mx / dx0;
    aRecord.ScaleY = my / dy0;
    // A proportional corner takes the smaller magnitude for both axes but keeps each sign, so
    // mirroring still works. With the fixed corner at (0, 0), the handle at (100, 50) and the
    // mouse at (150, 100), the scales 1.5 and 2 both become 1.5.
    if (!aFree) {
      if (std::fabs(aRecord.ScaleX) > std::fabs(aRecord.ScaleY))
        aRecord.ScaleX = std::copysign(std::fabs(aRecord.ScaleY), aRecord.ScaleX);
      else
        aRecord.ScaleY = std::copysign(std::fabs(aRecord.ScaleX), aRecord.ScaleY);
      // The end is recomputed from the evened scales, (150, 75) in that example, and handed back
      // so the caller's end point agrees with the record.
      aEndUnits = {from.X + dx0 * aRecord.ScaleX, from.Y + dy0 * aRecord.ScaleY};
      aRecord.V2PointNewTo = aEndUnits;
    }
  }
}

// Gives the second point of the line on which a proportional corner resize moves; the first is the
// fixed corner. With that corner at (0, 0), the handle at (100, 50) and the mouse at (-30, 40),
// the product is negative and the result is (-100, 50). A mouse exactly level with the fixed
// corner makes the product 0 and keeps the original diagonal.
TCoordinatePoint ResizeDirectionPoint(const TResizeRecord& aRecord, const TCoordinatePoint& aEndUnits) {
  const TCoordinatePoint& from = aRecord.V2PointOrgFrom;
  const double dx0 = aRecord.V2PointOrgTo.X - from.X, dy0 = aRecord.V2PointOrgTo.Y - from.Y;
  // A proportional resize whose scales differ in sign puts the handle on the
  // other diagonal through the fixed corner.
  if (dx0 * (aEndUnits.X - from.X) * dy0 * (aEndUnits.Y - from.Y) < 0) return {from.X - dx0, from.Y + dy0};
  return aRecord.V2PointOrgTo;
}

// --- snapping of the controller

TDoubleRect TControllerGlyph::VisibleUnits() const {
  if (!fControllerGlyphActions) return {};
  const double w = fControllerGlyphActions->GetCanvasWidth(), h = fControllerGlyphActions->GetCanvasHeight();
  const TCoordinatePoint a = CanvasToUnits(0, 0), b = CanvasToUnits(w, h);
  // Sorting the two corners makes Top the lower and Bottom the higher unit value, whichever way
  // the axes run on the canvas. The grid callers rely on this when they pass Top as the low end.
  return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

// Offers the drag a place on aLine, with its distance in screen pixels so that the reach of a snap
// does not depend on the zoom. Unconstrained, that is the point of the line nearest the drag's
// end. Constrained, it is where the line crosses the row and the column through the start point,
// each offered on its own.
void TControllerGlyph::SnapToLine(const TLineDouble& aLine, const TTrueTypePoint* aSource, bool aConstrained) {
  const double zoom = ActualZoomFactor();
  const TCoordinatePoint& end = fDragData->PointEndUnits();
  if (!aConstrained) {
    const TCoordinatePoint p = NearestPointOfLine(aLine, end);
    fDragData->SnapLine(p, zoom * CoordinateDistance(p, end), aLine, aSource);
    return;
  }
  const TCoordinatePoint& start = fDragData->PointStartUnits();
  TCoordinatePoint p;
  if (CrossingOfLines(aLine, {start, TCoordinatePoint{start.X + 1, start.Y}}, p)) {
    // Copies the start's coordinate over the computed one, so rounding in the crossing cannot move
    // a constrained drag off its row. The column case below does the same with X.
    p.Y = start.Y;
    fDragData->SnapLine(p, zoom * CoordinateDistance(p, end), aLine, aSource);
  }
  if (CrossingOfLines(aLine, {start, TCoordinatePoint{start.X, start.Y + 1}}, p)) {
    p.X = start.X;
    fDragData->SnapLine(p, zoom * CoordinateDistance(p, end), aLine, aSource);
  }
}

void TControllerGlyph::SnapToGuidelines() {
  // Holding Alt turns snapping off for the moment, here and in the other snap methods.
  if (AltHeld() || !fFontManager) return;
  TGuideLineSettings& g = fFontManager->Project().GuideLines();
  // Hidden guidelines do not attract the drag even when snapping to them is switched on.
  if (!g.ShowGuideLines() || !g.SnapGuideLines()) return;
  const bool constrained = ShiftHeld();
  for (int i = 0; i < g.GuidelinesHorizontal().Count(); ++i)
    SnapToLine(g.GuidelinesHorizontal().Get(i)->GetLine(), nullptr, constrained);
  for (int i = 0; i < g.GuidelinesVertical().Count(); ++i)
    SnapToLine(g.GuidelinesVertical().Get(i)->GetLine(), nullptr, constrained);
  for (int i = 0; i < g.GuidelinesDiagonal().Count(); ++i)
    SnapToLine(g.GuidelinesDiagonal().Get(i)->GetLine(), nullptr, constrained);
}

void TControllerGlyph::SnapToGridLines() {
  if (AltHeld() || !fFontManager) return;
  const TGridSettings& grid = fFontManager->Project().Grid();
  if (!grid.Visible() || !grid.SnapToGrid()) return;
  // While a new object is drawn, Shift does not tie the snap to the start's row and column.
  // CalculateBestEnd makes the same exception, and the two have to agree.
  const bool newObject = fGlyphMode == TGlyphMode::GM_NewObjectStart || fGlyphMode == TGlyphMode::GM_NewObjectStarted;
  const bool constrained = ShiftHeld() && !newObject;
  const int32_t minPixel =
      fControllerGlyphActions ? fControllerGlyphActions->ScaleForDPI(grid.MinGridPixel()) : grid.MinGridPixel();
  // The shared step keeps at least one unit, so the loops below end.
  const double step = GlyphGridStep(grid.MinGridUnits(), ActualZoomFactor(), minPixel);
  // Only grid lines in or right beside the visible part are offered, which keeps the work per
  // mouse move small.
  const TDoubleRect view = VisibleUnits();
  for (double x : GridLinePositions(view.Left, view.Right, step, kMaxSnapGridLines))
    SnapToLine({TCoordinatePoint{x, 0}, TCoordinatePoint{x, 1}}, nullptr, constrained);
  for (double y : GridLinePositions(view.Top, view.Bottom, step, kMaxSnapGridLines))
    SnapToLine({TCoordinatePoint{0, y}, TCoordinatePoint{1, y}}, nullptr, constrained);
}

// Each point that is not selected offers itself, and an on-curve one also its row and column. With
// aExcludeSelection the selected points are left out, so a drag is not caught by the points it
// carries along. The one point that the drag data names as its selected point is offered
// regardless.
void TControllerGlyph::SnapToContourPoints(TBaseGlyphLayer& aLayer, bool aExcludeSelection) {
  const double zoom = ActualZoomFactor();
  const bool constrained = ShiftHeld();
  TOutlineElements& elements = aLayer.Outline().Elements();
  // The selection as flags per point: one pass over it, not a search per point.
  std::vector<std::vector<bool>> selected(static_cast<size_t>(elements.Count()));
  if (aExcludeSelection)
    for (const TPointSelectionItem& item : aLayer.Selection().PointSelection().Items()) {
      TOutlinePath* path = nullptr;
      if (item.PointIndex < 0 || !elements.ElementAsPath(item.ElementIndex, path)) continue;
      std::vector<bool>& flags = selected[static_cast<size_t>(item.ElementIndex)];
      // Flags are made only for contours with a selected point, so an empty vector means that
      // nothing in the contour is selected. Once made, it has one flag per point, which lets the
      // loop below index it without a further check.
      if (flags.empty()) flags.resize(static_cast<size_t>(path->Contour().Count()));
      // A selection item whose index lies past the end of the contour is ignored.
      if (item.PointIndex < static_cast<int32_t>(flags.size())) flags[static_cast<size_t>(item.PointIndex)] = true;
    }
  for (int32_t e = 0; e < elements.Count(); ++e) {
    TOutlinePath* path = nullptr;
    if (!elements.ElementAsPath(e, path)) continue;
    const TContour& contour = path->Contour();
    const std::vector<bool>& flags = selected[static_cast<size_t>(e)];
    for (int32_t i = 0; i < contour.Count(); ++i) {
      const TTrueTypePoint* point = contour.Items(i);
      const bool isSelected = !flags.empty() && flags[static_cast<size_t>(i)];
      // The distance to a point is the larger of the two axis distances, so the catch area is a
      // square: 3 and 4 units apart at zoom 2 count as 8 pixels, not 10.
      const TCoordinatePoint& end = fDragData->PointEndUnits();
      if (!isSelected || point == fDragData->SelectedPoint())
        fDragData->SnapPoint(point->Coordinate,
                             zoom * std::max(std::fabs(end.X - point->Coordinate.X),
                                             std::fabs(end.Y - point->Coordinate.Y)),
                             point->Coordinate);
      if (!isSelected && point->OnCurve) {
        // The row and column are taken at whole units, while the point itself was offered above at
        // its exact coordinate. Halves go to the even neighbour, so 10.5 becomes 10 and 11.5
        // becomes 12.
        const double x = RoundHalfEven(point->Coordinate.X), y = RoundHalfEven(point->Coordinate.Y);
        SnapToLine({TCoordinatePoint{x, 0}, TCoordinatePoint{x, 1}}, point, constrained);
        SnapToLine({TCoordinatePoint{0, y}, TCoordinatePoint{1, y}}, point, constrained);
      }
    }
  }
}

void TControllerGlyph::SnapToPoints() {
  if (AltHeld() || !fFontManager) return;
  TBaseGlyphLayer* layer = ActiveLayer();
  if (!layer) return;
  TVellumforgeProject& project = fFontManager->Project();
  // The knife snaps to points even when the project's setting for it is off.
  const bool knife = fGlyphMode == TGlyphMode::GM_KnifeStart || fGlyphMode == TGlyphMode::GM_KnifeStarted;
  if (project.ElementsSnapTo() || knife) SnapToContourPoints(*layer, true);
}

// Snaps the edges of the selected elements' box, not the mouse, to horizontal and vertical
// guidelines and grid lines; diagonal guidelines take no part. Each line is turned into the mouse
// position that would bring an edge onto it, and CalculateBestEnd then chooses among them. That
// last call is made with Alt held too, so the drag's end is settled either way.
void TControllerGlyph::SnapElementBox() {
  if (!AltHeld() && fFontManager) {
    const double zoom = ActualZoomFactor();
    const TDoubleRect box = SelectionBoundingBoxUnitsElements();
    const TCoordinatePoint start = fDragData->PointStartUnits(), end = fDragData->PointEndUnits();
    auto horizontal = [&](double g) {
      for (double edge : {box.Top, box.Bottom}) {
        // The mouse position at which this edge lies on g. For a press at 30, an edge at 100 and a
        // line at 120, it is 120 - 100 + 30 = 50; a mouse at 48 with zoom 2 is then 4 pixels away.
        // The third argument of SnapPoint gives the place on the line itself.
        const double y = g - edge + start.Y;
        fDragData->SnapPoint({end.X, y}, zoom * std::fabs(y - end.Y), {end.X, g});
      }
    };
    auto vertical = [&](double g) {
      for (double edge : {box.Left, box.Right}) {
        const double x = g - edge + start.X;
        fDragData->SnapPoint({x, end.Y}, zoom * std::fabs(x - end.X), {g, end.Y});
      }
    };
    TGuideLineSettings& g = fFontManager->Project().GuideLines();
    if (g.ShowGuideLines() && g.SnapGuideLines()) {
      for (int i = 0; i < g.GuidelinesHorizontal().Count(); ++i) horizontal(g.GuidelinesHorizontal().Get(i)->YValue());
      for (int i = 0; i < g.GuidelinesVertical().Count(); ++i) vertical(g.GuidelinesVertical().Get(i)->XValue());
    }
    const TGridSettings& grid = fFontManager->Project().Grid();
    if (grid.Visible() && grid.SnapToGrid()) {
      const int32_t minPixel =
          fControllerGlyphActions ? fControllerGlyphActions->ScaleForDPI(grid.MinGridPixel()) : grid.MinGridPixel();
      const double step = GlyphGridStep(grid.MinGridUnits(), zoom, minPixel);
      const TDoubleRect view = VisibleUnits();
      for (double y : GridLinePositions(view.Top, view.Bottom, step, kMaxSnapGridLines)) horizontal(y);
      for (double x : GridLinePositions(view.Left, view.Right, step, kMaxSnapGridLines)) vertical(x);
    }
  }
  CalculateBestEnd();
}

void TControllerGlyph::SnapGuidelineMove(bool aHorizontal) {
  // A guideline sits on whole units; it snaps to the on-curve points' rows
  // (or columns).
  const TCoordinatePoint end = fDragData->PointEndUnits();
  fDragData->MoveTo({RoundHalfEven(end.X), RoundHalfEven(end.Y)});
  // Read back after MoveTo, so that the candidates and their distances below start from the
  // rounded end.
  const TCoordinatePoint rounded = fDragData->PointEndUnits();
  TBaseGlyphLayer* layer = ActiveLayer();
  if (!AltHeld() && layer) {
    const double zoom = ActualZoomFactor();
    TOutlineElements& elements = layer->Outline().Elements();
    for (int32_t e = 0; e < elements.Count(); ++e) {
      TOutlinePath* path = nullptr;
      if (!elements.ElementAsPath(e, path)) continue;
      const TContour& contour = path->Contour();
      for (int32_t i = 0; i < contour.Count(); ++i) {
        const TTrueTypePoint* point = contour.Items(i);
        if (!point->OnCurve) continue;
        // A horizontal guideline can only change its Y, so the candidate keeps the mouse's X and
        // only the distance in Y counts. The vertical case swaps the axes.
        if (aHorizontal) {
          const double y = RoundHalfEven(point->Coordinate.Y);
          fDragData->SnapPoint({rounded.X, y}, zoom * std::fabs(rounded.Y - y), point->Coordinate);
        } else {
          const double x = RoundHalfEven(point->Coordinate.X);
          fDragData->SnapPoint({x, rounded.Y}, zoom * std::fabs(rounded.X - x), point->Coordinate);
        }
      }
    }
  }
  CalculateBestEnd();
}

// Closes a round of snapping: the candidates have to be offered before this call, which settles
// the end from them. Shift asks for a constrained end except while a new object is drawn.
void TControllerGlyph::CalculateBestEnd() {
  const bool newObject = fGlyphMode == TGlyphMode::GM_NewObjectStart || fGlyphMode == TGlyphMode::GM_NewObjectStarted;
  fDragData->CalculateBestEndPoint(ShiftHeld() && !newObject);
}

// --- selection-frame drags

void TControllerGlyph::StartResize(TWorkingPoint aHandle) {
  const TDoubleRect box = SelectionBox();
  // The whole record is reset first, because an edge handle later sets only one scale and would
  // otherwise keep the other from the previous drag.
  fResizeRecord = TResizeRecord();
  fResizeRecord.V2ActiveWorkingPoint = aHandle;
  fResizeRecord.V2BoundingRectOrg = box;
  // The corner or edge opposite the handle is the point that stays fixed during the resize.
  fResizeRecord.V2PointOrgFrom = WorkingPointOfDoubleRect(box, OppositeWorkingPoint(aHandle));
  fResizeRecord.V2PointOrgTo = WorkingPointOfDoubleRect(box, aHandle);
  fResizeRecord.V2PointNewTo = fResizeRecord.V2PointOrgTo;
}

// Finds the end point for a mouse position, snaps it if a line is near enough, and lets
// ResizeToEnd turn it into scales. All snap distances are measured in canvas pixels.
void TControllerGlyph::UpdateResize(int32_t aX, int32_t aY) {
  EndPointObsolete = {aX, aY};
  EndPointUnitsObsolete = CanvasToUnits(aX, aY);
  const TWorkingPoint h = fResizeRecord.V2ActiveWorkingPoint;
  // ResizeUsable keeps the divisions in ResizeToEnd away from a zero extent. A drag that is still
  // within kMinResizeDragPixels of the press counts as no movement, and the end goes back to the
  // press point.
  if (!ResizeUsable(fResizeRecord) ||
      std::hypot(aX - StartPointObsolete.X, aY - StartPointObsolete.Y) <= kMinResizeDragPixels) {
    EndPointObsolete = StartPointObsolete;
    EndPointUnitsObsolete = CanvasToUnits(StartPointObsolete.X, StartPointObsolete.Y);
    return;
  }
  TCoordinatePoint end = EndPointUnitsObsolete;
  const TCoordinatePoint& from = fResizeRecord.V2PointOrgFrom;
  const bool shift = ShiftHeld();
  fResizeSnapped = false;
  if (!AltHeld() && fFontManager) {
    // The handle moves on a line through the fixed point: straight up and down or sideways for an
    // edge, along a diagonal for a proportional corner. A corner with Shift is free, and offer
    // then uses the nearest point of a guideline instead of this line.
    TCoordinatePoint direction = end;
    if (IsVerticalEdgeHandle(h))
      direction = {from.X, end.Y};
    else if (IsHorizontalEdgeHandle(h))
      direction = {end.X, from.Y};
    else if (!shift)
      direction = ResizeDirectionPoint(fResizeRecord, end);
    const TLineDouble moveLine{from, direction};
    const TIntPoint fromPixels = UnitsToCanvas(from);
    // Crossings count only inside the rectangle between the fixed point and the mouse, widened by
    // fSnapDist. With the fixed point at 100, the mouse at 300 and a snap distance of 8, the
    // columns 92 to 308 are allowed.
    const double left = std::min<double>(fromPixels.X, aX) - fSnapDist;
    const double right = std::max<double>(fromPixels.X, aX) + fSnapDist;
    const double top = std::min<double>(fromPixels.Y, aY) - fSnapDist;
    const double bottom = std::max<double>(fromPixels.Y, aY) + fSnapDist;
    // Starting at fSnapDist makes it the limit: a line has to be strictly closer than that to be
    // taken at all.
    double bestHorizontal = fSnapDist, bestVertical = fSnapDist;
    // Kept apart from end, which changes with each accepted offer, while the nearest point must be
    // sought from the mouse.
    const TCoordinatePoint mouse = EndPointUnitsObsolete;
    // Kind 0 horizontal, 1 vertical, 2 diagonal.
    auto offer = [&](const TLineDouble& aLine, int aKind) {
      TCoordinatePoint target;
      if (shift)
        target = NearestPointOfLine(aLine, mouse);
      else if (!CrossingOfLines(aLine, moveLine, target))
        return;
      const double px = fControllerGlyphActions ? fControllerGlyphActions->UnitsToCanvasX(target.X) : target.X;
      const double py = fControllerGlyphActions ? fControllerGlyphActions->UnitsToCanvasY(target.Y) : -target.Y;
      if (px < left || px > right || py < top || py > bottom) return;
      double dist;
      // An edge handle measures only along its own axis. A free corner uses the straight distance,
      // and a proportional one the smaller axis distance, so 3 pixels across and 9 down count as
      // 3.
      if (IsVerticalEdgeHandle(h))
        dist = std::fabs(py - aY);
      else if (IsHorizontalEdgeHandle(h))
        dist = std::fabs(px - aX);
      else
        dist = shift ? std::hypot(px - aX, py - aY) : std::min(std::fabs(px - aX), std::fabs(py - aY));
      bool take = false;
      // Horizontal and vertical lines compete only with their own kind, while a diagonal has to
      // beat both and then sets the mark for both. The end is that of the last accepted offer, so
      // the order in which lines are offered matters.
      if (aKind == 0 && dist < bestHorizontal) {
        bestHorizontal = dist, take = true;
      } else if (aKind == 1 && dist < bestVertical) {
        bestVertical = dist, take = true;
      } else if (aKind == 2 && dist < bestHorizontal && dist < bestVertical) {
        bestHorizontal = bestVertical = dist, take = true;
      }
      if (take) {
        end = target;
        fResizeSnapped = true;
      }
    };
    TGuideLineSettings& g = fFontManager->Project().GuideLines();
    if (g.ShowGuideLines() && g.SnapGuideLines()) {
      for (int i = 0; i < g.GuidelinesHorizontal().Count(); ++i) offer(g.GuidelinesHorizontal().Get(i)->GetLine(), 0);
      for (int i = 0; i < g.GuidelinesVertical().Count(); ++i) offer(g.GuidelinesVertical().Get(i)->GetLine(), 1);
      for (int i = 0; i < g.GuidelinesDiagonal().Count(); ++i) offer(g.GuidelinesDiagonal().Get(i)->GetLine(), 2);
    }
    const TGridSettings& grid = fFontManager->Project().Grid();
    if (grid.Visible() && grid.SnapToGrid()) {
      // The spacing doubles against the unscaled pixel distance here; the
      // shared step keeps at least one unit.
      const double step = GlyphGridStep(grid.MinGridUnits(), ActualZoomFactor(), grid.MinGridPixel());
      const TDoubleRect view = VisibleUnits();
      for (double x : GridLinePositions(view.Left, view.Right, step, kMaxSnapGridLines))
        offer({TCoordinatePoint{x, 0}, TCoordinatePoint{x, 1}}, 1);
      for (double y : GridLinePositions(view.Top, view.Bottom, step, kMaxSnapGridLines))
        offer({TCoordinatePoint{0, y}, TCoordinatePoint{1, y}}, 0);
    }
  }
  // A snapped proportional end already lies on the diagonal through the fixed corner, so its
  // scales need no evening out and it is passed as free, like a drag with Shift.
  ResizeToEnd(fResizeRecord, end, fResizeSnapped || shift);
  // Stored after ResizeToEnd, which may have moved the end back onto the diagonal.
  EndPointUnitsObsolete = end;
}

// The angle is always taken between the press and the present mouse position, seen from the
// centre, so repeated calls do not add up. Both angles are measured in canvas pixels, while the
// record keeps the centre in units for the matrix.
void TControllerGlyph::UpdateRotate(int32_t aX, int32_t aY) {
  const TCoordinatePoint centreUnits = ContourSelectionControlPointUnits();
  const TIntPoint centre = UnitsToCanvas(centreUnits);
  RotateAngleStart = AngleOfPoints(centre, StartPointObsolete);
  RotateAngleEnd = AngleOfPoints(centre, {aX, aY});
  double angle = DragAngleDifference(RotateAngleEnd, RotateAngleStart);
  // Shift snaps the amount of turning, not the direction of the mouse, so it has to come after the
  // difference is formed.
  if (ShiftHeld()) angle = SnapRotationTo15Degrees(angle);
  fRotateRecord.TheAngle = angle;
  fRotateRecord.PerformPoint = centreUnits;
}

// The fixed point of a skew is a corner on the edge opposite the handle, so that edge stays in
// place while the dragged one slides. Other handles keep the fresh record's own point.
void TControllerGlyph::StartSkew(TWorkingPoint aHandle) {
  const TDoubleRect box = SelectionBoundingBoxUnitsElements();
  fSkewRecord = TSkewRecord();
  switch (aHandle) {
    case TWorkingPoint::wpTop:
    case TWorkingPoint::wpRight: fSkewRecord.PerformPoint = {box.Left, box.Bottom}; break;
    case TWorkingPoint::wpBottom: fSkewRecord.PerformPoint = {box.Left, box.Top}; break;
    case TWorkingPoint::wpLeft: fSkewRecord.PerformPoint = {box.Right, box.Bottom}; break;
    default: break;
  }
}

void TControllerGlyph::UpdateSkew(int32_t aX, int32_t aY) {
  const TDoubleRect box = SelectionBoundingBoxUnitsElements();
  // Measured from the press on every call, so the skew follows the whole drag and not the last
  // step.
  const TCoordinatePoint press = CanvasToUnits(StartPointObsolete.X, StartPointObsolete.Y);
  const TCoordinatePoint now = CanvasToUnits(aX, aY);
  const double dx = now.X - press.X, dy = now.Y - press.Y;
  double e = 0, f = 0;
  // A box with no extent across the skew gives a ratio of 0, and so no skew, instead of a division
  // by zero.
  auto ratio = [](double a, double b) { return std::fabs(b) > kZeroEpsilon ? a / b : 0.0; };
  switch (fActiveWorkingPoint) {
    // The slide of the edge divided by the box's extent across it is the tangent of the skew
    // angle. Opposite handles have divisors of opposite sign: if Bottom - Top is 100, a slide of
    // 100 gives e = 1 and AngleX = -45 degrees at the top handle, and e = -1 and +45 degrees at
    // the bottom one.
    case TWorkingPoint::wpTop: e = ratio(dx, box.Bottom - box.Top); break;
    case TWorkingPoint::wpBottom: e = ratio(dx, box.Top - box.Bottom); break;
    case TWorkingPoint::wpRight: f = ratio(dy, box.Left - box.Right); break;
    case TWorkingPoint::wpLeft: f = ratio(dy, box.Right - box.Left); break;
    default: break;
  }
  fSkewRecord.AngleX = -std::atan(e);
  fSkewRecord.AngleY = -std::atan(f);
  if (ShiftHeld()) fSkewRecord.RoundToDegrees();
}

// Records the press and enters a start mode; nothing is transformed yet. The resize and skew
// records are not filled here but by StartResize and StartSkew.
void TControllerGlyph::StartFrameDrag(TWorkingPoint aHandle, TShiftState aShift, int32_t aX, int32_t aY) {
  if (!ValidLayer()) return;
  const bool points = SelectionMode() == TElementSelectionMode::smPoint;
  StartPointObsolete = {aX, aY};
  EndPointObsolete = {aX, aY};
  MouseMoveData.SetFirst(aShift, aX, aY);
  MouseMoveData.SetLast(aShift, aX, aY);
  CursorPositionInUnits_ = CanvasToUnits(aX, aY);
  fDragData->StartFrom(CursorPositionInUnits_);
  fDragData->UpdateShift(aShift);
  fActiveWorkingPoint = aHandle;
  fFrameDragStarted = false;
  fLeftMouseButtonDown = true;
  SetGlyphMode(points ? TGlyphMode::GM_PointWorkingPointStart : TGlyphMode::GM_ContourWorkingPointStart);
}

// Picks the transform from the selection mode and the handle: outside resize mode, an edge handle
// skews the elements and any other handle rotates them. Points can only be resized. The test is
// for the started mode, so a point drag must have left its start mode before this is called.
void TControllerGlyph::UpdateFrameDrag(int32_t aX, int32_t aY) {
  const bool points = fGlyphMode == TGlyphMode::GM_PointWorkingPointStarted;
  const bool resize = points ? PointSelectionMode() == TPointSelectionMode::psmResize
                             : ContourSelectionMode() == TContourSelectionMode::csmResize;
  if (resize)
    UpdateResize(aX, aY);
  else if (!points && (IsVerticalEdgeHandle(fActiveWorkingPoint) || IsHorizontalEdgeHandle(fActiveWorkingPoint)))
    UpdateSkew(aX, aY);
  else if (!points)
    UpdateRotate(aX, aY);
}

// Makes the same choices as UpdateFrameDrag and has to stay in step with it, since the matrix
// comes from the record that method last filled. A point drag outside resize mode changes nothing.
void TControllerGlyph::CommitFrameDrag() {
  if (!fSelection) return;
  const bool points = fGlyphMode == TGlyphMode::GM_PointWorkingPointStarted;
  if (points) {
    if (PointSelectionMode() == TPointSelectionMode::psmResize)
      fSelection->GlyphTransformSelectedPoints("Stretch Points", fResizeRecord.Matrix());
    return;
  }
  if (ContourSelectionMode() == TContourSelectionMode::csmResize)
    fSelection->GlyphTransformSelectedElements("Stretch Elements", fResizeRecord.Matrix());
  else if (IsVerticalEdgeHandle(fActiveWorkingPoint) || IsHorizontalEdgeHandle(fActiveWorkingPoint))
    fSelection->GlyphTransformSelectedElements("Skew Elements", fSkewRecord.Matrix());
  else
    fSelection->GlyphTransformSelectedElements("Rotate Elements", fRotateRecord.Matrix());
}

// --- numeric transforms

void TControllerGlyph::ApplyTransform(double aPosX, double aPosY, double aScaleX, double aScaleY, double aRotate,
                                      double aSkewX, double aSkewY, const TCoordinatePoint& aPerformPoint,
                                      TTransformAction aTransformAction) {
  if (!ValidLayer() || !fSelection) return;
  const TCM m = NumericTransformMatrix(aPosX, aPosY, aScaleX, aScaleY, aRotate, aSkewX, aSkewY, aPerformPoint,
                                       aTransformAction);
  if (SelectionMode() == TElementSelectionMode::smPoint) {
    fSelection->GlyphTransformSelectedPoints("Transform Points", m);
    return;
  }
  TGlyphLayerSelection* selection = LayerSelection();
  // With no element selected, the transform takes the whole outline and leaves all of it selected.
  // TransformPanelBox falls back to the whole outline in the same case, so the perform point fits
  // what is changed.
  if (selection && selection->ElementSelection().Empty()) selection->SelectAllElements();
  fSelection->GlyphTransformSelectedElements("Transform Elements", m);
}

void TControllerGlyph::ApplyPosition(double aValueX, double aValueY, const TCoordinatePoint& aPerformPoint) {
  ApplyTransform(aValueX, aValueY, 1, 1, 0, 0, 0, aPerformPoint, TTransformAction::taPos);
}

void TControllerGlyph::ApplyRotation(double aAngle, const TCoordinatePoint& aPerformPoint) {
  ApplyTransform(0, 0, 1, 1, aAngle, 0, 0, aPerformPoint, TTransformAction::taRotate);
}

void TControllerGlyph::ApplyScale(double aScaleX, double aScaleY, const TCoordinatePoint& aPerformPoint) {
  ApplyTransform(0, 0, aScaleX, aScaleY, 0, 0, 0, aPerformPoint, TTransformAction::taScale);
}

// Takes radians and limits both angles to kMaxSkewAngle either way before the matrix is built. The
// Y angle goes in with its sign reversed.
void TControllerGlyph::ApplySkew2(double aAngleX, double aAngleY, const TCoordinatePoint& aPerformPoint) {
  const double x = std::clamp(aAngleX, -kMaxSkewAngle, kMaxSkewAngle);
  const double y = std::clamp(aAngleY, -kMaxSkewAngle, kMaxSkewAngle);
  ApplyTransform(0, 0, 1, 1, 0, x, -y, aPerformPoint, TTransformAction::taSkew);
}

// The box whose corners and edges serve as perform points for the overloads that take a
// TWorkingPoint. In point mode it is the selection's box even when no point is selected.
TDoubleRect TControllerGlyph::TransformPanelBox() const {
  TBaseGlyphLayer* layer = ActiveLayer();
  if (!layer) return {};
  // Without a selection the panel works on the whole outline.
  if (SelectionMode() != TElementSelectionMode::smPoint && layer->Selection().ElementSelection().Empty())
    return layer->Outline().BoundingBoxInk();
  return SelectionBox();
}

// Moves the outline so that the chosen point of the box lands on (aX, aY): a point at (10, 20)
// sent to (0, 0) shifts everything by (-10, -20).
void TControllerGlyph::ApplyPosition(TWorkingPoint aWorkingPoint, double aX, double aY) {
  ApplyPosition(aX, aY, WorkingPointOfDoubleRect(TransformPanelBox(), aWorkingPoint));
}

void TControllerGlyph::ApplyScale(TWorkingPoint aWorkingPoint, double aScaleX, double aScaleY) {
  ApplyScale(aScaleX, aScaleY, WorkingPointOfDoubleRect(TransformPanelBox(), aWorkingPoint));
}

void TControllerGlyph::ApplyRotation(TWorkingPoint aWorkingPoint, double aDegrees) {
  ApplyRotation(aDegrees * kDragDegree, WorkingPointOfDoubleRect(TransformPanelBox(), aWorkingPoint));
}

// Takes degrees and converts them before the other overload applies its limit, which is in
// radians.
void TControllerGlyph::ApplySkew2(TWorkingPoint aWorkingPoint, double aSkewX, double aSkewY) {
  ApplySkew2(aSkewX * kDragDegree, aSkewY * kDragDegree, WorkingPointOfDoubleRect(TransformPanelBox(), aWorkingPoint));
}

// Reads the selection's size and working point without changing anything. An empty selection is
// reported through Valid, and unlike TransformPanelBox there is no fallback to the whole outline.
TSelectionMetrics TControllerGlyph::CalcSelectionMetrics(TWorkingPoint aWorkingPoint) {
  TSelectionMetrics metrics;
  metrics.Init();
  TBaseGlyphLayer* layer = ActiveLayer();
  if (!layer) return metrics;
  TGlyphLayerSelection& selection = layer->Selection();
  const bool points = SelectionMode() == TElementSelectionMode::smPoint;
  const TDoubleRect box =
      points ? layer->SelectionBoundingBoxes().Point() : layer->SelectionBoundingBoxes().Elements();
  metrics.Valid = points ? !selection.PointSelection().Empty() : !selection.ElementSelection().Empty();
  metrics.WorkingPoint = WorkingPointOfDoubleRect(box, aWorkingPoint);
  metrics.Width = box.Right - box.Left;
  metrics.Height = box.Bottom - box.Top;
  // Scale, angle and skew come only from the matrix of a single selected component. Paths and
  // multiple selections keep the values set by Init.
  if (!points && selection.ElementSelection().ItemCount() == 1) {
    TOutlineComponent* component = nullptr;
    if (layer->Outline().Elements().ElementAsComponent(selection.ElementSelection().Item(0).ElementIndex,
                                                       component)) {
      // DecomposeCM also yields the component's offset, which is dropped because the position is
      // reported through WorkingPoint.
      double tx = 0, ty = 0;
      DecomposeCM(component->Component().GetMatrix(), tx, ty, metrics.ScaleX, metrics.ScaleY, metrics.Angle, metrics.SkewX);
    }
  }
  return metrics;
}

void TControllerGlyph::CalcSelectionMetrics(TWorkingPoint aWorkingPoint, TSelectionMetrics& aMetrics) {
  aMetrics = CalcSelectionMetrics(aWorkingPoint);
}

}  // namespace vf
