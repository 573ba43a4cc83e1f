// The glyph editor's construction tools: pen, shapes, freehand, knife,
// measure and paint bucket. Each tool is a group of tool states; a press,
// its moves and its release in one of them never reach the selection tool.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "font/glyphcontainer.h"
#include "fontdata/opencontours.h"
#include "foundation/appsettings.h"
#include "foundation/rounding.h"
#include "geometry/contour.h"
#include "geometry/outlinecontours.h"
#include "geometry/truetypepoint.h"
#include "outline/glyphlayer.h"
#include "outline/layerselection.h"
#include "platform/drawing.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "ui/glyphedit/controllerglyph.h"
#include "ui/glyphedit/freedraw.h"
#include "ui/glyphedit/glypheditcommon.h"
#include "ui/glyphedit/glypheditorhosts.h"
#include "ui/glyphedit/glypheditpainter.h"
#include "ui/glyphedit/glyphselectionhelperbase.h"

namespace vf {

namespace {

using M = TGlyphMode;

// One node of a shape in percent of its bounding box. NewObjectContour scales it by a hundredth of
// the dragged width and height, so the tables below serve shapes of any size.
struct TShapeNode {
  double X, Y;
  // Handed to AddNewCoordinatePoint as the on-curve flag.
  bool On;
};

// The shapes in the box (0, 0)-(100, 100).
constexpr TShapeNode kShapeRectangle[] = {{0, 0, true}, {0, 100, true}, {100, 100, true}, {100, 0, true}};
// Each quarter is an on-curve point, two control points and the next on-curve point. The handles
// are 50 - 22.4 = 27.6 long, about 0.552 of the radius, the usual cubic fit to a quarter circle.
// The last two control points lead back to the first node, so the contour has to be closed.
constexpr TShapeNode kShapeEllipseCubic[] = {
    {50, 0, true},      {22.4, 0, false},  {0, 22.4, false},   {0, 50, true},      {0, 77.6, false},
    {22.4, 100, false}, {50, 100, true},   {77.6, 100, false}, {100, 77.6, false}, {100, 50, true},
    {100, 22.4, false}, {77.6, 0, false}};
// Quadratic, for shapes smaller than the em: one off-curve pair per quarter.
constexpr double kShapeQ1 = 29.28932188134525, kShapeQ2 = 70.71067811865476;
// 29.289 is 50 - 50 * tan(22.5 degrees). Two neighbouring off-curve points imply an on-curve point
// halfway between them: (29.29, 0) and (0, 29.29) give (14.64, 14.64), which lies on the circle of
// radius 50.
constexpr TShapeNode kShapeEllipseQuadSmall[] = {
    {50, 0, true},        {kShapeQ1, 0, false},   {0, kShapeQ1, false},   {0, 50, true},
    {0, kShapeQ2, false}, {kShapeQ1, 100, false}, {50, 100, true},        {kShapeQ2, 100, false},
    {100, kShapeQ2, false}, {100, 50, true},      {100, kShapeQ1, false}, {kShapeQ2, 0, false}};
// Quadratic, larger: four off-curve points per quarter.
constexpr double kShapeA = 40.0543816310171, kShapeB = 21.677275132473923, kShapeC = 7.612046748871324,
                 kShapeD = 59.9456183689829, kShapeE = 78.32272486752608, kShapeF = 92.38795325112868;
// The same construction with half the angle: 40.054 is 50 - 50 * tan(11.25 degrees). The values D,
// E and F are 100 minus A, B and C, so a change to one of the first three needs the matching
// change in its partner.
constexpr TShapeNode kShapeEllipseQuadLarge[] = {
    {50, 0, true},         {kShapeA, 0, false},       {kShapeB, kShapeC, false}, {kShapeC, kShapeB, false},
    {0, kShapeA, false},   {0, 50, true},             {0, kShapeD, false},       {kShapeC, kShapeE, false},
    {kShapeB, kShapeF, false}, {kShapeA, 100, false}, {50, 100, true},           {kShapeD, 100, false},
    {kShapeE, kShapeF, false}, {kShapeF, kShapeE, false}, {100, kShapeD, false}, {100, 50, true},
    {100, kShapeA, false}, {kShapeF, kShapeB, false}, {kShapeE, kShapeC, false}, {kShapeD, 0, false}};

// Decides the curve type for the pen and for the shapes alike, so both give the same kind of
// outline under one setting. Formats not named here lead to quadratic curves.
bool ConstructCubicPreferred(TPreferredBezierCurve aFormat) {
  return aFormat == TPreferredBezierCurve::pbcAsIsCubic || aFormat == TPreferredBezierCurve::pbcCubicCFF;
}

// Reflects the point through the centre: (120, 50) about (100, 50) gives (80, 50). The pen uses it
// to put a control point opposite the cursor.
TCoordinatePoint ConstructMirror(const TCoordinatePoint& aPoint, const TCoordinatePoint& aCentre) {
  return {2 * aCentre.X - aPoint.X, 2 * aCentre.Y - aPoint.Y};
}

// Both values are passed whatever the format holds; a format with one placeholder ignores the
// second. The placeholders must be floating-point ones, since the arguments are doubles, and text
// beyond 95 characters is cut off.
std::string ConstructFormat(const char* aFormat, double aA, double aB = 0) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, aFormat, aA, aB);
  return buffer;
}


}  // namespace

// The three mouse handlers below ask this first and return false for a state that is not listed. A
// new tool state has to be added here, or its presses fall through to the caller.
bool TControllerGlyph::IsConstructionToolState(TGlyphMode aMode) {
  switch (aMode) {
    case M::GM_UserDefinedContour:
    case M::GM_UserDefinedContourDragging:
    case M::GM_NewObjectStart:
    case M::GM_NewObjectStarted:
    case M::GM_FreeDrawStart:
    case M::GM_FreeDrawStarted:
    case M::GM_FreeDrawRestart:
    case M::GM_KnifeStart:
    case M::GM_KnifeStarted:
    case M::GM_MeasureStart:
    case M::GM_MeasureStarted:
    case M::GM_PaintBucket: return true;
    default: return false;
  }
}

// --- leaving a tool

void TControllerGlyph::CancelTool() {
  SetGlyphMode(M::GM_None);
  // A freehand drawing that could not be traced keeps its tool.
  if (fGlyphMode != M::GM_None) return;
  // Disarmed so that the release of a press begun in the tool no longer acts as one of its own.
  fToolPressArmed = false;
  if (fControllerGlyphActions) fControllerGlyphActions->SetCanvasCursor(0, false);
}

void TControllerGlyph::UserActionApplied() {
  if (OnAppliedUserAction) OnAppliedUserAction();
}

// Errors caught in the mouse handlers and in ConvertFreeDraw end here as status text, so they
// don't travel on into the event code.
void TControllerGlyph::ShowConstructionError(const std::exception& aError) {
  if (fControllerGlyphActions) fControllerGlyphActions->ShowStatus(aError.what(), StatusGlyphInfo(), "");
}

// --- snapping shared by the tools

void TControllerGlyph::SnapUserContourPoint(int32_t aX, int32_t aY) {
  // Read from the last recorded mouse state, so the caller has to store the current event there
  // first.
  const TShiftState shift = MouseMoveData.fShiftLast;
  const TContour& contour = *fNewTrueTypeContour;
  // The point placed last becomes the start of the drag, so the snapping measures the new segment
  // from it. While the contour is empty, the start set earlier stays.
  if (contour.Count() > 0) {
    fDragData->StartFrom(contour.Items(contour.Count() - 1)->Coordinate);
    fDragData->UpdateShift(shift);
  }
  fDragData->MoveTo(CanvasToUnits(aX, aY));
  fUserDefinedContourOpen = true;
  SnapToGuidelines();
  SnapToPoints();
  if (contour.Count() > 0 && fFontManager && fFontManager->Project().ElementsSnapTo() && !AltHeld()) {
    // The contour's own points, so that a click on the first one closes it.
    const double zoom = ActualZoomFactor();
    // A copy, so that the distances in the loop are measured from one position whatever SnapPoint
    // does to the drag's end.
    const TCoordinatePoint end = fDragData->PointEndUnits();
    for (int32_t i = 0; i < contour.Count(); ++i) {
      const TCoordinatePoint& p = contour.Items(i)->Coordinate;
      // The distance is the larger of the two axis distances times the zoom factor: 6 and 10 units
      // apart at a zoom of 0.5 count as 5. The closeness needed to snap therefore follows the view
      // and not the units of the font.
      fDragData->SnapPoint(p, zoom * std::max(std::fabs(end.X - p.X), std::fabs(end.Y - p.Y)), p);
    }
  }
  SnapToGridLines();
  CalculateBestEnd();
  const TCoordinatePoint& best = fDragData->PointEndUnits();
  // Both the placed points and the preview of the next one take this rounded position, so a click
  // puts the point where the preview showed it.
  fUserDefinedContourPoint = {RoundHalfEven(best.X), RoundHalfEven(best.Y)};
}

// Snaps the start of a drag. The snapping helpers work on the drag's end, so the cursor is first
// made the end, snapped there, and the result is then copied to the start. CursorPositionInUnits_
// has to be up to date before the call.
void TControllerGlyph::StartAtSnapped(bool aWithGrid) {
  fDragData->MoveTo(CursorPositionInUnits_);
  SnapToGuidelines();
  SnapToPoints();
  if (aWithGrid) SnapToGridLines();
  fDragData->CalculateBestEndPoint(false);
  fDragData->SnapStart(fDragData->PointEndUnits());
}

// Snaps the end of a knife cut or a shape at the release. It works on the end already stored, so
// the caller must have moved the drag there.
void TControllerGlyph::SnapConstructionEnd() {
  SnapToGuidelines();
  SnapToPoints();
  SnapToGridLines();
  CalculateBestEnd();
}

// --- the pen

void TControllerGlyph::NewUserDefinedContour() {
  if (!ValidLayer()) return;
  TUpdateBracket bracket(*this);
  if (fControllerGlyphActions) fControllerGlyphActions->SetCanvasCursor(12, false);
  SetGlyphMode(M::GM_UserDefinedContour);
  // The curve type is provisional: PenMouseDown replaces this empty contour at the first point,
  // using the format preferred at that moment.
  fNewTrueTypeContour = std::make_unique<TContour>(TBezierCurve::bcQuadraticTTF);
  fUserDefinedContourOpen = false;
  if (TGlyphLayerSelection* s = LayerSelection()) s->Clear();
  if (fControllerGlyphActions) fControllerGlyphActions->InvalidateCanvas();
}

void TControllerGlyph::PenMouseDown(TGlyphMouseButton aButton) {
  TContour& contour = *fNewTrueTypeContour;
  const bool left = aButton == TGlyphMouseButton::mbLeft;
  // The right button adds an off-curve point, which works for quadratic curves once there is a
  // point to start from. In an empty or a cubic contour a right press is dropped before anything
  // is snapped or changed.
  const bool offCurve = aButton == TGlyphMouseButton::mbRight && contour.Count() > 0 &&
                        contour.BezierCurve() == TBezierCurve::bcQuadraticTTF;
  if (!left && !offCurve) return;
  SnapUserContourPoint(MouseMoveData.fPointFirst.X, MouseMoveData.fPointFirst.Y);
  // The curve type is settled with the first point and holds for the rest of the contour, even if
  // the preferred format changes meanwhile. Without a font manager it is quadratic.
  if (contour.Count() == 0) {
    const bool cubic = fFontManager && ConstructCubicPreferred(fFontManager->PreferredOutlineFormat());
    fNewTrueTypeContour = std::make_unique<TContour>(cubic ? TBezierCurve::bcCubicCFF : TBezierCurve::bcQuadraticTTF);
  }
  // Goes through the member and not through the local reference, which points to a destroyed
  // contour once the lines above have put a new one in its place.
  fNewTrueTypeContour->AddNewCoordinatePoint(fUserDefinedContourPoint, left);
  UserActionApplied();
  if (fControllerGlyphActions) fControllerGlyphActions->RefreshGlyph();
}

// Bends the segment that ends at the point just placed. The first move past the threshold inserts
// the control points and switches the mode; later moves of the same press take the other branch
// and shift what was inserted, so a drag adds its control points once.
void TControllerGlyph::PenDragMove() {
  TContour& contour = *fNewTrueTypeContour;
  const int32_t n = contour.Count();
  if (fGlyphMode == M::GM_UserDefinedContour) {
    // A lone first point has no segment before it to bend.
    if (n <= 1 || !DragStarted(4)) return;
    fGlyphMode = M::GM_UserDefinedContourDragging;
    SnapUserContourPoint(MouseMoveData.fPointLast.X, MouseMoveData.fPointLast.Y);
    const TCoordinatePoint last = contour.Items(n - 1)->Coordinate;
    // The control point lies opposite the cursor: with the end point at (100, 50) and the cursor
    // at (120, 50) it goes to (80, 50).
    const TCoordinatePoint mirror = ConstructMirror(fUserDefinedContourPoint, last);
    if (contour.BezierCurve() == TBezierCurve::bcCubicCFF) {
      const TTrueTypePoint& previous = *contour.Items(n - 2);
      TCoordinatePoint first = previous.Coordinate;
      // The first control point continues the preceding curve smoothly: a control point at (40, 0)
      // before a joint at (50, 0) gives (60, 0). After a straight segment it stays on the joint
      // itself.
      if (n > 3 && !contour.Items(n - 3)->OnCurve) first = ConstructMirror(contour.Items(n - 3)->Coordinate, first);
      // The order of the two insertions matters. From P0, P1 with n = 2 the first gives P0, C1, P1
      // and moves the end point to index 2; the second at index 2 then gives P0, C1, C2, P1.
      contour.InsertNewCoordinatePoint(n - 1, first, false);
      contour.InsertNewCoordinatePoint(n, mirror, false);
    } else {
      contour.InsertNewCoordinatePoint(n - 1, mirror, false);
    }
  } else {
    if (n < 2) return;
    SnapUserContourPoint(MouseMoveData.fPointLast.X, MouseMoveData.fPointLast.Y);
    const TCoordinatePoint last = contour.Items(n - 1)->Coordinate;
    // Index n - 2 is now the control point next to the end. In a cubic contour the first control
    // point of the segment keeps the place it got when the drag began.
    contour.Items(n - 2)->Coordinate = ConstructMirror(fUserDefinedContourPoint, last);
  }
  UserActionApplied();
}

void TControllerGlyph::PenMouseUp(bool aInside) {
  // Needed for the next press: ConstructionToolMouseDown adds a point in this state but not in the
  // dragging one.
  fGlyphMode = M::GM_UserDefinedContour;
  const TContour& contour = *fNewTrueTypeContour;
  if (aInside && contour.Count() >= 2) {
    // A click on the first point closes the contour and commits it.
    const TIntPoint first = UnitsToCanvas(contour.Items(0)->Coordinate);
    const TIntPoint last = UnitsToCanvas(contour.Items(contour.Count() - 1)->Coordinate);
    // Compares the first and the last placed point on the canvas, not the cursor, so the snapping
    // at the press decides as well. With fDragDist at 4, points 3 pixels apart close the contour
    // at any zoom.
    if (std::hypot(double(first.X - last.X), double(first.Y - last.Y)) <= fDragDist) {
      // The last point repeats the first and goes before the commit. Control points in front of it
      // stay and shape the closing segment.
      fNewTrueTypeContour->Delete(contour.Count() - 1);
      ApplyNewUserDefinedContour();
      // Leaves at once, because the commit may have replaced the contour that the local reference
      // names.
      return;
    }
  }
  if (fControllerGlyphActions) fControllerGlyphActions->RefreshGlyph();
}

void TControllerGlyph::ApplyNewUserDefinedContour() {
  // In any other state nothing is added to the glyph, but the tool is still left through the lines
  // at the end.
  const bool pen = fGlyphMode == M::GM_UserDefinedContour || fGlyphMode == M::GM_UserDefinedContourDragging;
  TContour& contour = *fNewTrueTypeContour;
  if (pen && contour.Count() > 0) {
    // Without a font manager the contour is closed, as with the plain closing option. The two
    // stroke options keep it open.
    const TOpenContours option = fFontManager ? fFontManager->OpenContours() : TOpenContours::ocClose;
    const bool open = option == TOpenContours::ocSingleStroke || option == TOpenContours::ocDoubleStroke;
    contour.SetClosed(!open);
    // A closed contour of one or two points encloses nothing.
    if ((contour.Count() > 2 || open) && fSelection) {
      TOutlineContours list;
      list.AddDuplicateFrom(contour);
      // From here on the local reference is invalid. The duplicate in the list was made before
      // this and is what gets added to the glyph.
      fNewTrueTypeContour = std::make_unique<TContour>(TBezierCurve::bcQuadraticTTF);
      fSelection->ActionOutlineAddContours("New Contour", list, true);
    }
  }
  fToolPressArmed = false;
  SetGlyphMode(M::GM_None);
  if (fControllerGlyphActions) fControllerGlyphActions->SetCanvasCursor(0, false);
}

// Takes back the last pen step. It can empty the contour, and then the next press chooses the
// curve type afresh.
void TControllerGlyph::ApplyBackNewUserDefinedContour() {
  TContour& contour = *fNewTrueTypeContour;
  if (contour.Count() == 0) return;
  const int32_t last = contour.Count() - 1;
  if (!contour.Items(contour.PreviousIndex(last))->OnCurve) {
    // The whole segment goes: its control points and its end point.
    const int32_t extra = contour.BezierCurve() == TBezierCurve::bcCubicCFF ? 2 : 1;
    // Deletes at the last index but one, so the control points go from the back while the end
    // point stays last. P0, C1, C2, P1 loses C2, then C1, and the line after the loop removes P1.
    // A quadratic contour loses one control point per call, even when several stand in a row.
    for (int32_t i = 0; i < extra && contour.Count() > 1; ++i) contour.Delete(contour.Count() - 2);
  }
  contour.Delete(contour.Count() - 1);
  UserActionApplied();
  if (fControllerGlyphActions) fControllerGlyphActions->InvalidateCanvas();
}

void TControllerGlyph::ApplyPreviewNewUserDefinedContour(bool aAllowOpenContour) {
  const TContour& contour = *fNewTrueTypeContour;
  if (contour.Count() == 0) return;
  const TOpenContours option = fFontManager ? fFontManager->OpenContours() : TOpenContours::ocClose;
  // An open preview rests its loose end on the last point placed, a closed one on the first point.
  // Both values reach the painter through FillConstructionToolInputs.
  fUserDefinedContourOpen =
      aAllowOpenContour || option == TOpenContours::ocSingleStroke || option == TOpenContours::ocDoubleStroke;
  fUserDefinedContourPoint = contour.Items(fUserDefinedContourOpen ? contour.Count() - 1 : 0)->Coordinate;
  if (fControllerGlyphActions) fControllerGlyphActions->InvalidateCanvas();
}

// The drawn points are not committed. The contour object is not touched here;
// NewUserDefinedContour replaces it when the pen starts again.
void TControllerGlyph::CancelUserDefinedContour() {
  fToolPressArmed = false;
  SetGlyphMode(M::GM_None);
  if (fControllerGlyphActions) fControllerGlyphActions->SetCanvasCursor(0, false);
}

// --- rectangle and ellipse

std::unique_ptr<TContour> TControllerGlyph::NewObjectContour(const TCoordinatePoint& aStart,
                                                             const TCoordinatePoint& aEnd, TShiftState aShift) const {
  const bool cubic = fFontManager && ConstructCubicPreferred(fFontManager->PreferredOutlineFormat());
  auto contour = std::make_unique<TContour>(cubic ? TBezierCurve::bcCubicCFF : TBezierCurve::bcQuadraticTTF);
  // The scale is signed, so a drag to the left or downwards mirrors the table. An axis without
  // movement gets scale 1: from (10, 20) to (210, 20) the shape is 200 wide and 100 high. The
  // click in ConstructionToolMouseUp relies on this.
  double sx = std::fabs(aStart.X - aEnd.X) > 0.001 ? (aEnd.X - aStart.X) / 100 : 1;
  double sy = std::fabs(aStart.Y - aEnd.Y) > 0.001 ? (aEnd.Y - aStart.Y) / 100 : 1;
  // Shift makes both sides equal by averaging them, and each axis keeps its direction: scales of 2
  // and -1 become 1.5 and -1.5, a shape of 150 by 150.
  if (aShift.Contains(TShiftStateItem::ssShift)) {
    const double mean = (std::fabs(sx) + std::fabs(sy)) / 2;
    sx = std::copysign(mean, sx);
    sy = std::copysign(mean, sy);
  }
  // Ctrl: the shape is centred on the start and reaches the drag's end on
  // every side.
  const bool centred = TSystemUtils::IncludesCtrlCommand(aShift);
  // A drag from (100, 100) to (150, 120) has scales 0.5 and 0.2. Doubled to 1 and 0.4 and moved
  // back by half the size, the box runs from (50, 80) to (150, 120). A click with Ctrl gives 200
  // units a side for the same reason.
  if (centred) sx *= 2, sy *= 2;
  const double dx = centred ? aStart.X - 50 * sx : aStart.X, dy = centred ? aStart.Y - 50 * sy : aStart.Y;
  const TShapeNode* nodes = kShapeRectangle;
  size_t count = std::size(kShapeRectangle);
  if (fObjectType == TObjectType::Ellipse) {
    // Brought to the same hundredths as the scales. With 1000 units per em the limit is 10: an
    // ellipse 800 wide and high (8) takes the small table, one of 1200 (12) or of exactly 1000 the
    // large one. A missing container counts as 1000 units.
    const double em = fGlyphContainer ? fGlyphContainer->UnitsPerEm() / 100.0 : 10.0;
    if (cubic) {
      nodes = kShapeEllipseCubic, count = std::size(kShapeEllipseCubic);
    } else if (em > std::fabs(sx) && em > std::fabs(sy)) {
      nodes = kShapeEllipseQuadSmall, count = std::size(kShapeEllipseQuadSmall);
    } else {
      nodes = kShapeEllipseQuadLarge, count = std::size(kShapeEllipseQuadLarge);
    }
  }
  for (size_t i = 0; i < count; ++i)
    contour->AddNewCoordinatePoint({dx + sx * nodes[i].X, dy + sy * nodes[i].Y}, nodes[i].On);
  contour->RoundCoordinates();
  return contour;
}

// Builds the shape from the same drag data and modifiers as the preview. The start and the end
// have to be snapped before the call.
void TControllerGlyph::CommitNewObject() {
  std::unique_ptr<TContour> shape =
      NewObjectContour(fDragData->PointStartUnits(), fDragData->PointEndUnits(), MouseMoveData.fShiftLast);
  // Without a selection helper the shape is dropped.
  if (!fSelection) return;
  TOutlineContours list;
  list.Add(std::move(shape));
  fSelection->ActionOutlineAddContours(fObjectType == TObjectType::Ellipse ? "New Ellipse" : "New Rectangle", list,
                                       true);
}

// --- freehand drawing

void TControllerGlyph::NewFreeDraw() {
  if (!ValidLayer()) return;
  TUpdateBracket bracket(*this);
  fFreeDrawLayer->Clear();
  SetGlyphMode(M::GM_FreeDrawStart);
  if (TGlyphLayerSelection* s = LayerSelection()) s->Clear();
  if (fControllerGlyphActions) fControllerGlyphActions->InvalidateCanvas();
}

void TControllerGlyph::FreeDrawUndo() {
  // While a stroke is running, the mouse moves still extend it, so it can't be taken away.
  if (fGlyphMode == M::GM_FreeDrawStarted) return;
  fFreeDrawLayer->RemoveLastStroke();
  if (fControllerGlyphActions) fControllerGlyphActions->InvalidateCanvas();
}

void TControllerGlyph::FreeDrawCancelled() {
  // Emptied before the tool is left: an empty layer counts as converted in ConvertFreeDraw, so no
  // untraceable drawing can hold the tool back.
  fFreeDrawLayer->Clear();
  CancelTool();
}

bool TControllerGlyph::FreeDrawIsEmpty() const { return fFreeDrawLayer->IsEmpty(); }

bool TControllerGlyph::ConvertFreeDraw() {
  // True means that nothing is left to convert, which includes an empty drawing and a missing
  // glyph. False is kept for a drawing that failed to trace.
  if (!fAvailable || !fGlyphContainer || !fSelection || fFreeDrawLayer->IsEmpty()) return true;
  // The drawing is rendered at 1/m of its size into a square that reaches
  // a units to the left of and below the origin and 3a to the right and up.
  const int32_t upm = fGlyphContainer->UnitsPerEm();
  // Half the em, rounded down to a multiple of 16: 1000 gives 16 * 31 = 496 and 2048 gives 1024.
  // Smaller ems use 256.
  const int32_t a = upm > 511 ? 16 * (upm / 32) : 256;
  // Integer division first, then tenths: 496 gives 4960 / 256 = 19, so 1.9. Since a is at least
  // 256, m is at least 1.
  const double m = ((10 * a) / 256) / 10.0;
  // For 496 this is 496 / 1.9, rounded to 261, and the bitmap is 1044 pixels wide. Its side stays
  // near 1024 pixels whatever the em.
  const int32_t e = static_cast<int32_t>(RoundHalfEven(a / m));
  TBitmap bitmap(4 * e, 4 * e);
  {
    // The inner block ends the scene and then the canvas before the bitmap is handed on for
    // tracing.
    std::unique_ptr<TCanvas> canvas = CreateCanvas(bitmap);
    TCanvasScene scene(*canvas);
    canvas->Clear(0xFFFFFFFF);
    // The offset is the top left corner of the square with y pointing down, hence -3a. The import
    // below gets the lower left corner in font units instead, together with m to scale back.
    fFreeDrawLayer->DrawFMX(*canvas, {double(-a), double(-3 * a)}, 1 / m, 0xFFFFFFFF, 0xFF000000);
  }
  // On failure the drawing stays for another try; the helper has shown why.
  try {
    if (!fSelection->ImportFromFreeDraw(bitmap, m, {-a, -a})) return false;
  } catch (const std::exception& error) {
    ShowConstructionError(error);
    return false;
  }
  fFreeDrawLayer->Clear();
  return true;
}

// --- paint bucket

bool TControllerGlyph::PaintBucketGlyphAt(const TCoordinatePoint& aPos, int32_t& aMemberIndex) const {
  // The index is written on success alone, so callers set their own start value. When several
  // elements are found, the first one counts.
  TBaseGlyphLayer* layer = ActiveLayer();
  if (!layer) return false;
  TElementSelection found;
  if (!layer->ColorGlyphAtPos(aPos, found) || found.Count() == 0) return false;
  aMemberIndex = found.ElementIndex(0);
  return true;
}

// --- the painter's inputs for the tools

void TControllerGlyph::FillConstructionToolInputs() {
  // Rebuilt from the current drag on each call. In other states it is emptied, so the painter gets
  // a null pointer and no old shape.
  if (fGlyphMode == M::GM_NewObjectStarted)
    fContourNewObject =
        NewObjectContour(fDragData->PointStartUnits(), fDragData->PointEndUnits(), MouseMoveData.fShiftLast);
  else
    fContourNewObject.reset();
  if ((fGlyphMode == M::GM_MeasureStart || fGlyphMode == M::GM_MeasureStarted) && fControllerGlyphActions) {
    if (fGlyphMode == M::GM_MeasureStarted) {
      const TDragData& d = *fDragData;
      fControllerGlyphActions->ShowMeasurement(
          ConstructFormat("(%.0f, %.0f)", d.PointStartUnits().X, d.PointStartUnits().Y),
          ConstructFormat("(%.0f, %.0f)", d.WidthUnits(), d.HeightUnits()), ConstructFormat("%1.2f", d.LenghtUnits()),
          ConstructFormat("%1.2f", d.AngleDegrees()));
    } else {
      // Dashes clear the values of an earlier measurement while no drag is running.
      fControllerGlyphActions->ShowMeasurement("-", "-", "-", "-");
    }
  }
  TGlyphEditPainterBase* p = fGlyphEditPainter;
  if (!p) return;
  // The painter borrows these pointers; the controller keeps ownership. The pen replaces its
  // contour object while working, so they have to be set again before painting.
  p->fDragData = fDragData.get();
  p->fUserDefinedContour = fNewTrueTypeContour.get();
  p->fUserDefinedContourPoint = fUserDefinedContourPoint;
  p->fUserDefinedContourOpen = fUserDefinedContourOpen;
  p->fContourNewObject = fContourNewObject.get();
  p->fFreeDrawLayer = fFreeDrawLayer.get();
  // A lasso or rectangle drag shows its outline and, on the preview layer's
  // own copy, the selection its release would leave.
  const bool selecting = fGlyphMode == M::GM_RectangleSelectionStarted || fGlyphMode == M::GM_FreehandStarted;
  p->fFreehandContour = selecting ? fFreehandContour.get() : nullptr;
  p->fSelection = selecting && fPreviewLayer && fFreehandContour && !InColorEditMode() ? &fPreviewLayer->OwnSelection()
                                                                                       : nullptr;
}

// --- the mouse

int TControllerGlyph::ConstructionToolCursor() const {
  // The paint bucket has no entry and gets 0; ConstructionToolMouseMove puts in 23 when a colour
  // element lies under the cursor.
  switch (fGlyphMode) {
    case M::GM_UserDefinedContour:
    case M::GM_UserDefinedContourDragging: return 12;
    case M::GM_MeasureStart:
    case M::GM_MeasureStarted: return 16;
    case M::GM_FreeDrawStart:
    case M::GM_FreeDrawRestart: return 21;
    case M::GM_FreeDrawStarted: return 22;
    case M::GM_KnifeStart:
    case M::GM_KnifeStarted: return 18;
    case M::GM_NewObjectStart:
    case M::GM_NewObjectStarted: return fObjectType == TObjectType::Rectangle ? 19 : 20;
    default: return 0;
  }
}

bool TControllerGlyph::ConstructionToolMouseDown(TGlyphMouseButton aButton, TShiftState aShift, int32_t aX,
                                                 int32_t aY) {
  if (!IsConstructionToolState(fGlyphMode)) return false;
  // A second button during a drag or a stroke is ignored, and so is the
  // middle button.
  if (fLeftMouseButtonDown || fGlyphMode == M::GM_FreeDrawStarted || aButton == TGlyphMouseButton::mbMiddle)
    return true;
  const bool left = aButton == TGlyphMouseButton::mbLeft;
  if (left) fLeftMouseButtonDown = true;
  // First and last are both set, since the pen takes its position from the first and its modifiers
  // from the last.
  MouseMoveData.SetFirst(aShift, aX, aY);
  MouseMoveData.SetLast(aShift, aX, aY);
  CursorPositionInUnits_ = CanvasToUnits(aX, aY);
  fDragData->StartFrom(CursorPositionInUnits_);
  fDragData->UpdateShift(aShift);
  StartPointObsolete = {aX, aY};
  fToolPressArmed = false;
  // The second press of a double click is consumed but stays unarmed, so it adds no point and its
  // release commits nothing. The same holds when there is no valid glyph.
  if (aShift.Contains(TShiftStateItem::ssDouble) || !ValidGlyph()) return true;
  fToolPressArmed = true;
  TUpdateBracket bracket(*this);
  try {
    switch (fGlyphMode) {
      case M::GM_UserDefinedContour: PenMouseDown(aButton); break;
      case M::GM_FreeDrawStart:
      case M::GM_FreeDrawRestart:
        // The first stroke wipes the layer. Later strokes begin in the restart state and add to
        // the drawing.
        if (fGlyphMode == M::GM_FreeDrawStart) fFreeDrawLayer->Clear();
        fFreeDrawLayer->Start(CursorPositionInUnits_.X, CursorPositionInUnits_.Y, AppSettings().FreeDrawBrushWidth,
                              left);
        fGlyphMode = M::GM_FreeDrawStarted;
        if (fControllerGlyphActions) fControllerGlyphActions->SetCanvasCursor(22, false);
        break;
      case M::GM_MeasureStart:
        if (!left) break;
        // The steps of StartAtSnapped without the grid, so a measurement starts on a guideline, a
        // point or the bare cursor position.
        fDragData->MoveTo(CursorPositionInUnits_);
        SnapToGuidelines();
        SnapToPoints();
        fDragData->CalculateBestEndPoint(false);
        fDragData->SnapStart(fDragData->PointEndUnits());
        fGlyphMode = M::GM_MeasureStarted;
        break;
      case M::GM_KnifeStart:
        if (!left) break;
        if (TGlyphLayerSelection* s = LayerSelection()) s->Clear();
        StartAtSnapped(true);
        fGlyphMode = M::GM_KnifeStarted;
        break;
      case M::GM_NewObjectStart:
        // The state doesn't change yet. It does once the drag passes the threshold, and that is
        // how the release tells a click from a drag.
        StartAtSnapped(true);
        if (left)
          if (TGlyphLayerSelection* s = LayerSelection()) s->Clear();
        break;
      case M::GM_PaintBucket: {
        int32_t member = -1;
        // SyncNeeded comes last in the condition, so it is not called for a press that hits no
        // colour element.
        if (left && fFontManager && PaintBucketGlyphAt(CursorPositionInUnits_, member) && SyncNeeded())
          fFontManager->ApplyColorPaletteIndex(
              GlyphIndex(), member, fControllerGlyphActions ? fControllerGlyphActions->GetPaletteIndex() : 0);
        break;
      }
      default: break;
    }
  } catch (const std::exception& error) {
    ShowConstructionError(error);
  }
  if (fControllerGlyphActions) fControllerGlyphActions->InvalidateCanvas();
  return true;
}

bool TControllerGlyph::ConstructionToolMouseMove(TShiftState aShift, int32_t aX, int32_t aY) {
  if (!IsConstructionToolState(fGlyphMode)) return false;
  // The button was released outside the window.
  if (fLeftMouseButtonDown && !aShift.Contains(TShiftStateItem::ssLeft)) fLeftMouseButtonDown = false;
  if (MouseMoveData.SameLast(aShift, aX, aY)) return true;
  MouseMoveData.SetLast(aShift, aX, aY);
  fDragData->UpdateShift(aShift);
  CursorPositionInUnits_ = CanvasToUnits(aX, aY);
  EndPointUnitsObsolete = CursorPositionInUnits_;
  fDragData->MoveTo(CursorPositionInUnits_);
  IControllerGlyphActions* host = fControllerGlyphActions;
  // Outside the canvas the position is recorded but the tool takes no step, so a drag goes on when
  // the cursor comes back.
  if (!host || aX < 0 || aY < 0 || aX >= host->GetCanvasWidth() || aY >= host->GetCanvasHeight()) return true;
  int cursor = ConstructionToolCursor();
  host->UpdateStatus();
  host->UpdateRulerMarkers(aX, aY);
  // An unarmed press, such as the second one of a double click, is treated as hovering.
  const bool down = fLeftMouseButtonDown && fToolPressArmed;
  try {
    TUpdateBracket bracket(*this);
    if (fGlyphMode == M::GM_FreeDrawStarted) {
      // Right-button strokes erase: they move without the left button.
      fFreeDrawLayer->Move(CursorPositionInUnits_.X, CursorPositionInUnits_.Y, aShift);
    } else if (down) {
      switch (fGlyphMode) {
        case M::GM_UserDefinedContour:
        case M::GM_UserDefinedContourDragging: PenDragMove(); break;
        case M::GM_NewObjectStart:
          // Past the threshold the repaint snaps the end and builds the shape.
          if (DragStarted(4)) fGlyphMode = M::GM_NewObjectStarted;
          break;
        default: break;
      }
    } else {
      switch (fGlyphMode) {
        case M::GM_UserDefinedContour: SnapUserContourPoint(aX, aY); break;
        case M::GM_FreeDrawStart:
        // Read again while hovering, so a changed setting shows before the next stroke begins.
        case M::GM_FreeDrawRestart: fFreeDrawLayer->SetBrushWidth(AppSettings().FreeDrawBrushWidth); break;
        // The start follows the cursor in snapped form until the button goes down.
        case M::GM_NewObjectStart: StartAtSnapped(true); break;
        case M::GM_PaintBucket: {
          int32_t member = -1;
          if (PaintBucketGlyphAt(CursorPositionInUnits_, member)) cursor = 23;
          break;
        }
        default: break;
      }
    }
  } catch (const std::exception& error) {
    ShowConstructionError(error);
  }
  host->InvalidateCanvas();
  // With the left button held, a cursor of 0 is not applied, so the one set before stays during
  // the drag.
  if (!fLeftMouseButtonDown || cursor != 0) host->SetCanvasCursor(cursor, false);
  return true;
}

void TControllerGlyph::KnifeMouseUp(bool aInside) {
  // Reset first, so the knife is ready for another cut whichever way the function is left.
  fGlyphMode = M::GM_KnifeStart;
  if (!aInside || !fSelection) return;
  SnapConstructionEnd();
  const TCoordinatePoint start = fDragData->PointStartUnits(), end = fDragData->PointEndUnits();
  fSelection->KnifeOperation(start, end);
}

bool TControllerGlyph::ConstructionToolMouseUp(TGlyphMouseButton aButton, TShiftState aShift, int32_t aX, int32_t aY) {
  if (!IsConstructionToolState(fGlyphMode) || aButton == TGlyphMouseButton::mbMiddle) return false;
  // Kept before the flag is cleared below, because the commit further down depends on it.
  const bool armed = fToolPressArmed;
  MouseMoveData.SetLast(aShift, aX, aY);
  fDragData->UpdateShift(aShift);
  CursorPositionInUnits_ = CanvasToUnits(aX, aY);
  fDragData->MoveTo(CursorPositionInUnits_);
  const bool left = aButton == TGlyphMouseButton::mbLeft;
  if (left || !aShift.Contains(TShiftStateItem::ssLeft)) fLeftMouseButtonDown = false;
  // Releasing the right button while the left is held leaves the left press armed, unless a
  // freehand stroke is ending.
  if (left || fGlyphMode == M::GM_FreeDrawStarted) fToolPressArmed = false;
  IControllerGlyphActions* host = fControllerGlyphActions;
  // A release outside the canvas commits nothing: the tool returns to its
  // start state.
  const bool inside =
      !host || (aX >= 0 && aY >= 0 && aX < host->GetCanvasWidth() && aY < host->GetCanvasHeight());
  TUpdateBracket bracket(*this);
  try {
    if (fGlyphMode == M::GM_FreeDrawStarted) {
      // Either button ends the stroke.
      fGlyphMode = M::GM_FreeDrawRestart;
      if (host) host->InvalidateCanvas();
      // No glyph refresh here: the strokes stay in their own layer until ConvertFreeDraw turns
      // them into contours.
      return true;
    }
    // A right press of the pen is complete once its point is added, so its release stops here.
    if (!left || !armed) return true;
    switch (fGlyphMode) {
      case M::GM_UserDefinedContour:
      case M::GM_UserDefinedContourDragging: PenMouseUp(inside); return true;
      case M::GM_MeasureStart:
      case M::GM_MeasureStarted: fGlyphMode = M::GM_MeasureStart; break;
      case M::GM_KnifeStarted: KnifeMouseUp(inside); break;
      case M::GM_NewObjectStart:
      case M::GM_NewObjectStarted: {
        const bool dragged = fGlyphMode == M::GM_NewObjectStarted;
        // Reset before the commit, so an error while adding the shape leaves the tool ready for
        // the next one.
        fGlyphMode = M::GM_NewObjectStart;
        if (!inside) break;
        if (dragged)
          SnapConstructionEnd();
        else
          fDragData->MoveTo(fDragData->PointStartUnits());  // a click: the shape of 100 units
        CommitNewObject();
        break;
      }
      default: break;
    }
  } catch (const std::exception& error) {
    if (fGlyphMode == M::GM_KnifeStarted) fGlyphMode = M::GM_KnifeStart;
    ShowConstructionError(error);
  }
  if (host) host->RefreshGlyph();
  return true;
}

}  // namespace vf
