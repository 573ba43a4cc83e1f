// The crossing classifier of the contour-overlap visitor: whether two
// segments that meet at a point cross there or only touch.
#pragma once

#include "geometry/contoursegment.h"
#include "geometry/coordinatelist.h"

namespace vf {

class TContourIterationIntersecting {
public:
  TCoordinateList* TheIntersectingPoints = nullptr;  // either list may be absent
  TCoordinateList* TouchingPoints = nullptr;
  bool FindAllIntersections = false;
  TContourSegment Segment;
  const TContour* Contour = nullptr;
  bool Intersecting = false;
  bool SimilarCurve = false;

  void Init() {
    Intersecting = false;
    SimilarCurve = false;
  }
  // Records aCrossPoint as touching or crossing; a crossing sets Intersecting.
  void ProcessMatch(const TCoordinatePoint& aCrossPoint, const TContourSegment& aSegment1,
                    const TContourSegment& aSegment2);
};

}  // namespace vf
