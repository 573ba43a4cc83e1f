// Containment and crossings of contours: point in contour, contour in
// contour, crossings of two outlines or of one with itself, repeated
// on-curve places and the distance between two flattened outlines.
#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <vector>

#include "fontdata/geometryhelpers.h"
#include "geometry/contour.h"
#include "geometry/contourvisitors.h"
#include "geometry/intersecting.h"
#include "geometry/polypolygon.h"

namespace vf {

using ST = TSegmentType;

namespace {

constexpr double kRayReach = 5000000;        // the test ray runs from -kRayReach to +kRayReach
// Points within this distance of a level count as lying on it, so a vertex that rounding left a
// hair off the ray is still handled as a vertex on the ray.
constexpr double kLevelTolerance = 0.0000001;
// Flattening for the distance between contours: chords of about ten units.
constexpr double kDistanceFlattenScale = 0.1;

enum class TPointLocation : uint8_t { plUndefined, plSame, plAbove, plBelow };

TPointLocation LocationOf(const TCoordinatePoint& p, double aY) {
  if (std::fabs(p.Y - aY) <= kLevelTolerance) return TPointLocation::plSame;
  return p.Y > aY ? TPointLocation::plAbove : TPointLocation::plBelow;
}

// Crossings of one segment with a line (the segment's start is excluded).
std::vector<TCoordinatePoint> CrossingsWithLine(const TContourSegment& s, const TLineDouble& aLine,
                                                const TCoordinateList& aExcludes) {
  // A line yields at most one crossing, a curve as many as its match list holds, and a point or
  // undefined segment none.
  std::vector<TCoordinatePoint> found;
  const TCoordinateList none;
  TIntersectingLineBezier r;
  switch (s.SegmentType) {
    case ST::stLine: {
      TCoordinatePoint cross;
      if (TIntersecting::IntersectingLines(s.ToLine(), aLine, aExcludes, cross)) found.push_back(cross);
      return found;
    }
    case ST::stQuadratic: TIntersecting::IntersectingBezierWithDoubleLine(s.ToBezierRecQuadratic(), aLine, aExcludes, none, r); break;
    case ST::stCubic: TIntersecting::IntersectingBezierCubicWithDoubleLine(s.ToBezierRecCubic(), aLine, aExcludes, none, r); break;
    default: return found;
  }
  for (const auto& m : r.Match) found.push_back(m.CrossPoint);
  return found;
}

// Where the contour next leaves the level aY, walking the segment starts from aIndex on (wrapping once).
TPointLocation NextLocationOffLevel(const TContour& c, int32_t aIndex, double aY) {
  // Looks at segment starts only. Undefined segments are passed over, and the extra step (k up to
  // Count()) comes back to the first index. A result of plSame means that no start examined lay
  // off the level, as with a contour that is flat at aY.
  for (int32_t k = 0; k <= c.Count(); ++k) {
    const TContourSegment s = c.GetSegmentAt(c.RealIndex(int64_t(aIndex) + k));
    if (s.SegmentType == ST::stUndefined) continue;
    const TPointLocation l = LocationOf(s.fPoint1, aY);
    if (l != TPointLocation::plSame) return l;
  }
  return TPointLocation::plSame;
}

// Anything that is neither a line nor a quadratic ranks as 2, so segments have to pass Comparable
// before they are ranked.
int KindRank(ST t) { return t == ST::stLine ? 0 : t == ST::stQuadratic ? 1 : 2; }

// The crossings of two segments, the lower kind first.
std::vector<TCoordinatePoint> CrossingsOfSegments(const TContourSegment& a, const TContourSegment& b,
                                                  const TCoordinateList& aExcludes, const TCoordinateList& aFound) {
  std::vector<TCoordinatePoint> out;
  // Putting the lower rank first leaves six pairings to handle instead of nine. On equal ranks a
  // comes first, and comparing addresses then picks the remaining segment as s2. Once s1 is a
  // cubic, s2 must be one too, which the default branch relies on.
  const TContourSegment& s1 = KindRank(a.SegmentType) <= KindRank(b.SegmentType) ? a : b;
  const TContourSegment& s2 = &s1 == &a ? b : a;
  TIntersectingLineBezier lb;
  TIntersectingBeziers bb;
  switch (s1.SegmentType) {
    case ST::stLine:
      if (s2.SegmentType == ST::stLine) {
        TCoordinatePoint cross;
        if (TIntersecting::IntersectingLines(s1.ToLine(), s2.ToLine(), aExcludes, cross)) out.push_back(cross);
      } else if (s2.SegmentType == ST::stQuadratic) {
        TIntersecting::IntersectingBezierWithDoubleLine(s2.ToBezierRecQuadratic(), s1.ToLine(), aExcludes, aFound, lb);
      } else {
        TIntersecting::IntersectingBezierCubicWithDoubleLine(s2.ToBezierRecCubic(), s1.ToLine(), aExcludes, aFound, lb);
      }
      break;
    case ST::stQuadratic:
      if (s2.SegmentType == ST::stQuadratic)
        TIntersecting::IntersectingBeziers(s1.ToBezierRecQuadratic(), s2.ToBezierRecQuadratic(), aExcludes, aFound, bb);
      else
        TIntersecting::IntersectingBezierQuadraticCubic(s1.ToBezierRecQuadratic(), s2.ToBezierRecCubic(), aExcludes,
                                                        aFound, bb);
      break;
    default: TIntersecting::IntersectingBeziersCubic(s1.ToBezierRecCubic(), s2.ToBezierRecCubic(), aExcludes, aFound, bb);
  }
  // At most one of the two match lists has been filled, since a pair takes a single branch; a
  // crossing of two lines went straight into out.
  for (const auto& m : lb.Match) out.push_back(m.CrossPoint);
  for (const auto& m : bb.Match) out.push_back(m.CrossPoint);
  return out;
}

bool Comparable(const TContourSegment& s) {
  return s.SegmentType == ST::stLine || s.SegmentType == ST::stQuadratic || s.SegmentType == ST::stCubic;
}

}  // namespace

// The margin widens only the outline test; the inside test accepts the parameter but ignores it.
bool TContour::PointInContour(const TCoordinatePoint& aPoint, double aMargin) const {
  return PointInContourInternally(aPoint, aMargin) || PointOnOutline(aPoint, aMargin);
}

// Even-odd test with a horizontal ray: an odd number of crossings at or left of the point means
// inside, whatever the direction of the contour. In a U shape whose legs span X 0 to 10 and 30 to
// 40, a point between the legs at X 20 has two crossings on its left and is outside; at X 35 there
// are three, so it is inside.
bool TContour::PointInContourInternally(const TCoordinatePoint& aPoint, double) const {
  if (Count() <= 2) return false;
  const TDoubleRect box = CalculateFullBoundingBox();
  if (!TIntersecting::PointInRect(box, aPoint)) return false;
  // Every curve of the copy is monotonic in Y, so it meets the ray at most once.
  TContour copy(BezierCurve());
  copy.Assign(*this);
  // The extremes are asked for as local, so the empty box is not consulted, and without rounding,
  // so those close to a segment end are kept too. The call rebuilds the contour it is made on,
  // hence the copy.
  copy.InsertOnCurveExtremePoints(true, nullptr, true, false, {});
  const TLineDouble ray{{{-kRayReach, aPoint.Y}, {kRayReach, aPoint.Y}}};
  int32_t leftCount = 0, rightCount = 0;
  copy.IterateSegments([&](const TContourSegment& s, bool&) {
    if (!Comparable(s) || s.SameLocation()) return;
    TCoordinateList excludes;
    // Neighbouring segments share a joint. Leaving out the start lets a joint on the ray be
    // counted by the segment that ends there and not again by the one that begins there.
    excludes.push_back(s.fPoint1);
    const std::vector<TCoordinatePoint> crossings = CrossingsWithLine(s, ray, excludes);
    const bool endRule = s.SegmentType == ST::stLine || crossings.size() == 1;
    const TCoordinatePoint end = s.LastPoint();
    for (const TCoordinatePoint& cross : crossings) {
      // A crossing at the segment's end counts only if the contour passes through the level there.
      // With the ray at Y 100 and a path from (0,0) to (50,100), flat to (80,100) and down to
      // (100,0), the first segment starts below and the contour next leaves the level downwards,
      // so it is not counted; the flat segment starts on the level and is skipped. If the path
      // went on to (100,200) instead, the first segment would count once.
      if (endRule && cross.IsEqual(end)) {
        const TPointLocation start = LocationOf(s.fPoint1, aPoint.Y);
        if (start == TPointLocation::plSame) continue;
        const TPointLocation next = NextLocationOffLevel(copy, s.LastIndex, aPoint.Y);
        if (next == start || next == TPointLocation::plSame) continue;
      }
      if (cross.X <= aPoint.X) ++leftCount;
      else ++rightCount;
    }
  });
  return leftCount % 2 == 1;
}

// Once the outlines are known not to cross, a single point of this contour decides for all of it.
// It must not be a place where the outlines touch, because the ray test is not meant for points on
// the outline itself; if no such point exists the result is false.
bool TContour::InContour(const TContour& aContour) const {
  TCoordinateList touching;
  if (OverlapsWithContourInternaly(aContour, false, nullptr, &touching)) return false;
  TCoordinatePoint test;
  if (!GetPointNotInList(touching, test)) return false;
  return aContour.PointInContourInternally(test);
}

// Tries the on-curve points first, then the middles of neighbouring on-curve pairs, then the
// middles of neighbouring off-curve pairs, which in a quadratic contour are its implied on-curve
// points. If all of them are in the list, aPoint is left unchanged.
bool TContour::GetPointNotInList(const TCoordinateList& aPoints, TCoordinatePoint& aPoint) const {
  for (const TTrueTypePoint* p : fItems)
    if (p->OnCurve && !aPoints.HasEqual(p->Coordinate)) {
      aPoint = p->Coordinate;
      return true;
    }
  for (bool onCurve : {true, false})
    for (int32_t i = 0; i < Count(); ++i) {
      const TTrueTypePoint *p = fItems[i], *q = RealPoint(int64_t(i) + 1);
      if (p->OnCurve != onCurve || q->OnCurve != onCurve) continue;
      const TCoordinatePoint mid = CoordinateMidPoint(p->Coordinate, q->Coordinate);
      if (!aPoints.HasEqual(mid)) {
        aPoint = mid;
        return true;
      }
    }
  return false;
}

bool TContour::OverlapsWithContourInternaly(const TContour& aContour, bool aFindAllIntersections,
                                           TCoordinateList* aIntersectingPoints,
                                           TCoordinateList* aTouchingPoints) const {
  if (Count() == 0 || aContour.Count() == 0) return false;
  if (!TIntersecting::OverlappingBoundingBoxesReal(CalculateFullBoundingBox(), aContour.CalculateFullBoundingBox()))
    return false;
  // A self comparison is recognised by address, so an equal copy is treated as another contour.
  const bool self = &aContour == this;
  TContourIterationIntersecting visitor;
  visitor.Init();
  visitor.TheIntersectingPoints = aIntersectingPoints;
  visitor.TouchingPoints = aTouchingPoints;
  visitor.FindAllIntersections = aFindAllIntersections;
  visitor.Contour = &aContour;
  TCoordinateList found;  // the crossings so far, when the caller keeps none
  // The visitor and the crossing calls share one list, the caller's or the local one. Points the
  // caller left in its list therefore take part as already known crossings.
  TCoordinateList& known = aIntersectingPoints ? *aIntersectingPoints : found;
  if (!aIntersectingPoints) visitor.TheIntersectingPoints = &found;
  IterateSegments([&](const TContourSegment& s1, bool& aAbortOuter) {
    if (!Comparable(s1)) return;
    const bool before = visitor.Intersecting;
    aContour.IterateSegments([&](const TContourSegment& s2, bool& aAbortInner) {
      if (!Comparable(s2)) return;
      TCoordinateList ignore;
      if (self) {
        // A segment is not compared with itself. The other pairs of a self comparison come up
        // twice, once in each order.
        if (s1.FirstIndex == s2.FirstIndex) return;
        // Neighbours in one contour meet at their joint by construction, which must not be taken
        // for a crossing.
        if (s1.fPoint1.IsEqual(s2.LastPoint())) ignore.push_back(s1.fPoint1);
        if (s2.fPoint1.IsEqual(s1.LastPoint())) ignore.push_back(s2.fPoint1);
      }
      if (!s1.FirstPointVirtual()) ignore.push_back(s1.fPoint1);
      if (!s2.FirstPointVirtual()) ignore.push_back(s2.fPoint1);
      for (const TCoordinatePoint& cross : CrossingsOfSegments(s1, s2, ignore, known))
        visitor.ProcessMatch(cross, s1, s2);
      if (visitor.SimilarCurve) aAbortInner = true;
    });
    // When one crossing is enough, the outer walk ends after the first segment that produced one.
    // That segment is still compared with the rest of the other contour, so the lists can hold
    // several entries.
    if (visitor.SimilarCurve || (!aFindAllIntersections && visitor.Intersecting && !before)) aAbortOuter = true;
  });
  return visitor.Intersecting;
}

bool TContour::SelfIntersecting(TCoordinateList* aIntersectingPoints) const {
  return OverlapsWithContourInternaly(*this, true, aIntersectingPoints, nullptr);
}

bool TContour::EqualCoordinates(TCoordinateList* TheIntersectingPoints) const {
  const int32_t n = Count();
  if (n < 4) return false;
  // On-curve points grouped by their rounded place; pairs are then checked within a group only.
  std::vector<std::tuple<int64_t, int64_t, int32_t>> places;
  for (int32_t i = 0; i < n; ++i)
    if (fItems[i]->OnCurve)
      places.emplace_back(RoundDouble(fItems[i]->Coordinate.X), RoundDouble(fItems[i]->Coordinate.Y), i);
  // Sorting puts equal places side by side and, within a place, the indices in ascending order, so
  // i is below j in the pair test.
  std::sort(places.begin(), places.end());
  bool result = false;
  for (size_t a = 0; a < places.size();) {
    size_t b = a;
    while (b < places.size() && std::get<0>(places[b]) == std::get<0>(places[a]) &&
           std::get<1>(places[b]) == std::get<1>(places[a]))
      ++b;
    bool repeated = false;
    for (size_t x = a; x < b && !repeated; ++x)
      for (size_t y = x + 1; y < b && !repeated; ++y) {
        const int32_t i = std::get<2>(places[x]), j = std::get<2>(places[y]);
        // Neighbours may share a place, and so may the first and last point, which are neighbours
        // across the closure. With n = 6 the pair 0 and 5 is let through, while 1 and 4 count as
        // repeated.
        repeated = j >= i + 2 && !(i == 0 && j == n - 1);
      }
    if (repeated) {
      result = true;
      if (TheIntersectingPoints)
        TheIntersectingPoints->AddCoordinateUnique(
            {double(std::get<0>(places[a])), double(std::get<1>(places[a]))});
    }
    a = b;
  }
  return result;
}

// Takes the smallest distance between the points of the two flattened outlines, not between their
// edges, so the result is never below the real gap between the polygons. It is -1 unless each
// contour flattens to exactly one polygon.
double TContour::DistanceBetweenContours(const TContour& TheContour) const {
  TPolyPolyGon mine, theirs;
  for (TPolyPolyGon* p : {&mine, &theirs}) p->MinScale = kDistanceFlattenScale;
  mine.AddOutlines(*this, kDistanceFlattenScale);
  theirs.AddOutlines(TheContour, kDistanceFlattenScale);
  if (mine.NumberOfPolygons() != 1 || theirs.NumberOfPolygons() != 1) return -1;
  double best = std::numeric_limits<double>::max();
  for (int32_t i = 0; i < mine.NumberOfPoints; ++i)
    for (int32_t j = 0; j < theirs.NumberOfPoints; ++j)
      best = std::min(best, TIntersecting::DistanceBetweenPoints(mine.PolysArray[i], theirs.PolysArray[j]));
  return best;
}

}  // namespace vf
