// Cutting a contour into segments, the segment walk and the path text.
#include <string>

#include "fontdata/geometryhelpers.h"
#include "foundation/rounding.h"
#include "geometry/contour.h"

namespace vf {

using ST = TSegmentType;
using TF = TTrueTypePointFlag;

// Returns the segment that starts at aIndex and advances aIndex by the points it uses up, at least
// 1 even when nothing valid starts there, so a walk cannot stall. The advanced index is not
// wrapped; IterateSegmentRange relies on that to notice the end of the contour.
TContourSegment TContour::GetSegment(int32_t& aIndex) const {
  TContourSegment s;
  s.Source = this;
  if (Count() == 0) {
    ++aIndex;
    return s;
  }
  // Handled apart, because with wrapped indices a lone point would be its own neighbour and pass
  // for a line.
  if (Count() == 1) {
    s.SegmentType = ST::stPoint;
    s.fPoint1 = fItems[0]->Coordinate;
    ++aIndex;
    return s;
  }
  const int32_t i0 = RealIndex(aIndex), i1 = RealIndex(int64_t(aIndex) + 1), i2 = RealIndex(int64_t(aIndex) + 2),
                i3 = RealIndex(int64_t(aIndex) + 3);
  const TTrueTypePoint &p0 = *fItems[i0], &p1 = *fItems[i1], &p2 = *fItems[i2], &p3 = *fItems[i3];
  const bool quadratic = BezierCurve() == TBezierCurve::bcQuadraticTTF;
  s.FirstIndex = i0;
  s.LastIndex = i1;
  s.FlagsFirst = p0.Flags;
  int32_t advance = 1;
  // A quadratic ends at P2 when it is on-curve, else at the implied midpoint of P1 and P2.
  auto quadraticEnd = [&] {
    if (p2.OnCurve) {
      s.fPoint3 = p2.Coordinate;
      s.LastIndex = i2;
      s.FlagsLast = p2.Flags;
      advance = 2;
    } else {
      // Only one point is used up, so the next call starts on P2's predecessor and computes the
      // same midpoint as its start. For on (0, 0), off (10, 0), off (10, 10), both segments share
      // (10, 5).
      s.fPoint3 = CoordinateMidPoint(p1.Coordinate, p2.Coordinate);
      s.FlagsLast = {TF::ttpfVirtual};
    }
  };
  if (p0.OnCurve) {
    s.fPoint1 = p0.Coordinate;
    s.fPoint2 = p1.Coordinate;
    if (p1.OnCurve) {
      s.SegmentType = ST::stLine;
      s.FlagsLast = p1.Flags;
    } else if (quadratic) {
      s.SegmentType = ST::stQuadratic;
      quadraticEnd();
    } else if (!p2.OnCurve && p3.OnCurve) {
      s.SegmentType = ST::stCubic;
      s.fPoint3 = p2.Coordinate;
      s.fPoint4 = p3.Coordinate;
      s.LastIndex = i3;
      s.FlagsLast = p3.Flags;
      advance = 3;
    }
  } else if (quadratic && !p1.OnCurve) {
    s.SegmentType = ST::stQuadratic;
    s.fPoint1 = CoordinateMidPoint(p0.Coordinate, p1.Coordinate);
    s.fPoint2 = p1.Coordinate;
    s.FlagsFirst = {TF::ttpfVirtual};
    quadraticEnd();
  }
  // Reached, for example, by a cubic start not followed by two handles and an on-curve point.
  // Coordinates filled in so far are wiped.
  if (s.SegmentType == ST::stUndefined) {
    s.fPoint1 = s.fPoint2 = s.fPoint3 = s.fPoint4 = {};
    s.FlagsLast.Clear();
    advance = 1;
  }
  aIndex += advance;
  return s;
}

// aIndex is a copy, so the advance is lost on purpose; -1 means the last point.
TContourSegment TContour::GetSegmentAt(int32_t aIndex) const {
  if (aIndex < 0) aIndex += Count();
  return GetSegment(aIndex);
}

void TContour::IterateSegments(const TContourGetSegmentProc& aCallback) const {
  IterateSegmentRange(0, Count() - 1, aCallback);
}

// The range limits where segments start; the last one may end beyond aLast.
void TContour::IterateSegmentRange(int32_t aFirst, int32_t aLast, const TContourGetSegmentProc& aCallback) const {
  if (aFirst >= Count() || aLast < aFirst || aFirst < 0) return;
  bool abort = false, first = aFirst == 0;
  int32_t index = aFirst;
  while (index <= aLast && !abort) {
    TContourSegment s = GetSegment(index);
    if (s.SegmentType == ST::stUndefined) continue;
    s.fIsFirst = first;
    first = false;
    // GetSegment has already advanced index, so reaching Count() means the segment runs back to
    // the start. An open contour has no such closing segment, and it is not reported.
    s.fIsLast = index >= Count();
    if (Count() == 1 || !s.fIsLast || fClosed) aCallback(s, abort);
  }
}

std::string TContour::ToPath(bool) const {
  std::string path;
  ST previous = ST::stUndefined;
  bool groupStarted = false;
  auto number = [&](double v) {
    // A minus sign separates numbers by itself: 10, 0, -10, -5 is written as "10 0-10-5".
    const std::string text = std::to_string(static_cast<long long>(Round(v)));
    if (groupStarted && text[0] != '-') path += ' ';
    path += text;
    groupStarted = true;
  };
  IterateSegments([&](const TContourSegment& s, bool&) {
    // Rounding positions before subtracting keeps errors from adding up: X values 0, 10.4, 20.8
    // give steps 10 and 11, ending at 21.
    const TCoordinatePoint start = s.fPoint1.Round();
    if (s.fIsFirst) {
      path += 'M';
      groupStarted = false;
      number(start.X);
      number(start.Y);
    }
    int points = 0;
    char letter = 0;
    switch (s.SegmentType) {
      case ST::stLine: points = 1, letter = 'l'; break;
      case ST::stQuadratic: points = 2, letter = 'q'; break;
      case ST::stCubic: points = 3, letter = 'c'; break;
      default: return;
    }
    // A repeated command letter is left out, so a run of lines shares one 'l'.
    if (s.SegmentType != previous) {
      path += letter;
      groupStarted = false;
    }
    previous = s.SegmentType;
    const TCoordinatePoint pts[3] = {s.fPoint2, s.fPoint3, s.fPoint4};
    for (int i = 0; i < points; ++i) {
      const TCoordinatePoint p = pts[i].Round();
      number(p.X - start.X);
      number(p.Y - start.Y);
    }
  });
  if (fClosed && !path.empty()) path += " z";
  return path;
}

}  // namespace vf
