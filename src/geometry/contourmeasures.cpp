/*
 * Measures a contour by walking its segments or its points and adding up turns, boxes or lengths.
 * The segment walks hand each segment to a small accumulator, while the two point-based boxes read
 * the stored points directly. Direction comes from the sign of the summed turns, taken on a copy
 * that first gets extra on-curve points. The angle queries at an index instead look at one joint,
 * comparing a segment with the one before it.
 */
#include <algorithm>
// Turning angles, bounding boxes and the length of a contour.
#include <cmath>

#include "fontdata/geometryhelpers.h"
#include "geometry/contour.h"
#include "geometry/curveconversion.h"
#include "geometry/intersecting.h"

namespace vf {

using ST = TSegmentType;

namespace {

// The running sum of the turns of a walk.
struct TContourIterationContourDirection {
  double ContourAngle = 0, PreviousAngle = 0;
  TContourDirection ContourDirection = TContourDirection::cdNotCalculated;
  bool FirstAngle = true, LastAngle = false, Done = false;
  void Init() {
    Done = false;
    FirstAngle = true;
    LastAngle = false;
  }
  void AddAngleComplete(double aAngle) { ContourAngle += aAngle; }
};

// Union of boxes, the first one taken as it is.
struct TContourIterationBounding {
  TDoubleRect BoundingBox;
  int32_t SegmentCount = 0;
  // The first box replaces the default rectangle; merging with it would pull its corners into the
  // result. Without any segment the default rectangle is what remains.
  void Add(const TDoubleRect& aBox) {
    BoundingBox = SegmentCount++ == 0 ? aBox : TIntersecting::MergeBoundingBoxes(BoundingBox, aBox);
  }
};

TDoubleRect SegmentBox(const TContourSegment& s) {
  switch (s.SegmentType) {
    case ST::stPoint: return TIntersecting::MakeBoundingBoxFromSinglePoint(s.fPoint1);
    case ST::stLine: return TIntersecting::MakeBoundingBox(s.fPoint1, s.fPoint2);
    case ST::stQuadratic: return TIntersecting::MakeBoundingBoxFromQuadratic(s.ToBezierRecQuadratic());
    case ST::stCubic: return TIntersecting::MakeBoundingBoxFromCubic(s.fPoint1, s.fPoint2, s.fPoint3, s.fPoint4);
    default: return {};
  }
}

// Corrects by one full turn at most, so the input must lie within -360 to 720. 370 becomes 10 and
// -90 becomes 270, while 360 stays 360.
double Into0To360(double a) {
  if (a > 360) return a - 360;
  if (a < 0) return a + 360;
  return a;
}

// Direction a leaving the segment at aIndex backwards, and b arriving from
// the segment before it; false for an undefined or single-point segment.
bool AnglesAtIndex(const TContour& c, int32_t aIndex, double& a, double& b) {
  if (c.Count() == 0) return false;
  const TContourSegment s = c.GetSegmentAt(aIndex < 0 ? aIndex : c.RealIndex(aIndex));
  if (s.SegmentType == ST::stUndefined || s.SegmentType == ST::stPoint) return false;
  const TContourSegment prev = s.GetPrevSegment();
  // On a curve fPoint2 is the first control point, so this is the tangent at the joint and not the
  // chord.
  a = VectorAngleDegrees(s.fPoint2, s.fPoint1);
  b = VectorAngleDegrees(prev.PointBeforeLast(), prev.LastPoint());
  return true;
}

}  // namespace

// Adds the turn inside each curve to the turn at the joint with the next segment. A simple closed
// outline comes to a full turn, positive or negative, and the sign tells the direction.
double TContour::CalcContourAngleInternal() const {
  if (Count() < 3) return 0;
  TContourIterationContourDirection visitor;
  visitor.Init();
  IterateSegments([&](const TContourSegment& s, bool&) {
    if (s.SegmentType == ST::stQuadratic || s.SegmentType == ST::stCubic)
      visitor.AddAngleComplete(AngleDeviation(s.AngleAtEnd(), s.AngleAtStart()));
    const TContourSegment next = s.GetNextSegment();
    if (next.SegmentType != ST::stUndefined) visitor.AddAngleComplete(AngleDeviation(next.AngleAtStart(), s.AngleAtEnd()));
  });
  return visitor.ContourAngle;
}

TContourDirection TContour::TryGetContourDirection() const {
  // Works on a copy because the inserted points must not end up in this contour. A sum of exactly
  // zero counts as clockwise.
  TContour copy(BezierCurve());
  copy.Assign(*this);
  copy.InsertOnCurveExtremePoints(true, nullptr, true, false, {});
  return copy.CalcContourAngleInternal() >= 0 ? TContourDirection::cdClockwise : TContourDirection::cdCounterClockwise;
}

// An angle that cannot be measured also gives 0, so callers cannot tell it from a real 0. With b
// at 20 and a at 350 the difference of -330 becomes 30.
double TContour::AngleAtIndex(int32_t aIndex) const {
  double a, b;
  if (!AnglesAtIndex(*this, aIndex, a, b)) return 0;
  return Into0To360(b - a);
}

bool TContour::AlmostHorizontalOrVerticalAtIndex(int32_t aIndex) const {
  double a, b;
  if (!AnglesAtIndex(*this, aIndex, a, b)) return false;
  // Moves the angles into the range above -45 up to 315, so that the four axis directions can be
  // tested without a wrap: 355 becomes -5 and is near 0.
  auto fold = [](double x) {
    if (x <= -45) return x + 360;
    if (x > 315) return x - 360;
    return x;
  };
  a = fold(a);
  b = fold(b);
  auto near = [](double x, double target) { return std::fabs(x - target) <= 10; };
  auto horizontal = [&](double x) { return near(x, 90) || near(x, 270); };
  auto vertical = [&](double x) { return near(x, 0) || near(x, 180); };
  // Both sides of the joint must follow the same axis; a right-angled corner between a horizontal
  // and a vertical line gives false.
  return (horizontal(a) && horizontal(b)) || (vertical(a) && vertical(b));
}

namespace {

// The union of point boxes, the first point taken as it is: the same
// minima and maxima, in the same order, as TContourIterationBounding.
struct TPointBounding {
  TDoubleRect Box;
  bool Any = false;
  void Add(const TCoordinatePoint& aPoint) {
    if (!Any) {
      // Top takes the smallest Y and Bottom the largest.
      Box = {aPoint.X, aPoint.Y, aPoint.X, aPoint.Y};
      Any = true;
      return;
    }
    Box.Left = std::min(Box.Left, aPoint.X);
    Box.Top = std::min(Box.Top, aPoint.Y);
    Box.Right = std::max(Box.Right, aPoint.X);
    Box.Bottom = std::max(Box.Bottom, aPoint.Y);
  }
};

}  // namespace

// Control points count too, so the box may be larger than the drawn outline.
TDoubleRect TContour::CalculateFullBoundingBox() const {
  TPointBounding box;
  for (const TTrueTypePoint* p : fItems) box.Add(p->Coordinate);
  return box.Box;
}

TDoubleRect TContour::CalculateBoundingBoxOn() const {
  TPointBounding box;
  const bool quadratic = BezierCurve() == TBezierCurve::bcQuadraticTTF;
  const size_t n = fItems.size();
  for (size_t i = 0; i < n; ++i) {
    const TTrueTypePoint* p = fItems[i];
    if (p->OnCurve) {
      box.Add(p->Coordinate);
    } else if (quadratic && n > 1) {
      // Two neighbouring off-curve points imply an on-curve point halfway: (0,0) and (10,20) add
      // (5,10). The first point is paired with the last one.
      const TTrueTypePoint* before = fItems[i == 0 ? n - 1 : i - 1];
      if (!before->OnCurve) box.Add(CoordinateMidPoint(before->Coordinate, p->Coordinate));
    }
  }
  return box.Box;
}

TDoubleRect TContour::CalculateVisualBoundingBox() const {
  TContourIterationBounding box;
  IterateSegments([&](const TContourSegment& s, bool&) { box.Add(SegmentBox(s)); });
  return box.BoundingBox;
}

TDoubleRect TContour::VisualBoundingBoxSkewed(const TSkewRecord& aSkewRecord) const {
  const TCM m = aSkewRecord.Matrix();
  TContourIterationBounding box;
  IterateSegments([&](const TContourSegment& s, bool&) {
    // The control points are skewed before the box is taken, because skewing a finished box would
    // give one that is too wide for a curve.
    TContourSegment t = s;
    for (TCoordinatePoint* p : {&t.fPoint1, &t.fPoint2, &t.fPoint3, &t.fPoint4}) *p = TransformPointByCM(m, *p);
    box.Add(SegmentBox(t));
  });
  return box.BoundingBox;
}

double TContour::CalcContourLength() const {
  double length = 0;
  IterateSegments([&](const TContourSegment& s, bool&) {
    switch (s.SegmentType) {
      case ST::stLine: length += CoordinateDistance(s.fPoint1, s.fPoint2); break;
      case ST::stQuadratic: length += QuadraticLength(s.ToBezierRecQuadratic()); break;
      case ST::stCubic: length += CubicLength(s.ToBezierRecCubic()); break;
      default: break;
    }
  });
  return length;
}

}  // namespace vf
