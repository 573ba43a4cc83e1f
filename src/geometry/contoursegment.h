// TContourSegment: one segment of a contour (a lone point, a line, a quadratic
// or a cubic) with its points resolved, the implied on-curve points of
// quadratic contours included, and navigation to its neighbours.
#pragma once

#include <cstdint>
#include <functional>

#include "fontdata/fontdatatypes.h"
#include "geometry/bezier.h"
#include "geometry/truetypepoint.h"

namespace vf {

class TContour;

enum class TSegmentType : uint8_t { stUndefined, stPoint, stLine, stQuadratic, stCubic };

struct TContourSegment {
  bool fIsFirst = false;
  bool fIsLast = false;
  TCoordinatePoint fPoint1, fPoint2, fPoint3, fPoint4;
  const TContour* Source = nullptr;
  TSegmentType SegmentType = TSegmentType::stUndefined;
  TTrueTypePointFlags FlagsFirst, FlagsLast;
  int32_t FirstIndex = 0, LastIndex = 0;

  TCoordinatePoint GetPoint1() const;
  TCoordinatePoint GetPoint2() const;
  TCoordinatePoint GetPoint3() const;
  TCoordinatePoint GetPoint4() const;
  TCoordinatePoint LastPoint() const;
  TCoordinatePoint PointBeforeLast() const;
  TCoordinatePoint PointCloseToStart() const;
  TCoordinatePoint PointCloseToEnd() const;
  bool FirstPointVirtual() const { return FlagsFirst.Contains(TTrueTypePointFlag::ttpfVirtual); }
  bool LastPointVirtual() const { return FlagsLast.Contains(TTrueTypePointFlag::ttpfVirtual); }
  bool PointIsFirst(const TCoordinatePoint& aPoint) const;
  bool PointIsLast(const TCoordinatePoint& aPoint) const;
  bool PointIsFirstOrLast(const TCoordinatePoint& aPoint) const;
  bool SameLocation() const;
  int32_t OffsetFromFirstIndex(int32_t aOffset) const;
  double AngleAtStart() const;
  double AngleAtEnd() const;
  TContourSegment GetNextSegment() const;
  TContourSegment GetPrevSegment() const;
  TLineDouble ToLine() const { return {fPoint1, fPoint2}; }
  TBezierQuadratic ToBezierRecQuadratic() const;  // raises unless stQuadratic
  TBezierCubic ToBezierRecCubic() const;          // raises unless stCubic
  void RoundAll();                 // implied on-curve points keep their value
  void RoundAllIncludingVirtual();
  void Pull();                     // controls halfway towards the chord's midpoint
};

// The visitor of a segment walk; setting aAbort stops the walk.
using TContourGetSegmentProc = std::function<void(const TContourSegment& aSegment, bool& aAbort)>;

struct TInflectionItem {
  bool Found = false;
  int32_t Index = 0;
  double T = 0;
  void Init() { Found = false; }
};

}  // namespace vf
