// TCoordinateList: the plain point list of the geometry code (crossing points,
// points excluded from intersection searches, collected extremes) with
// duplicate-aware insertion, a tolerant membership test and ordering by X or Y.
#pragma once

#include <vector>

#include "fontdata/fontdatatypes.h"

namespace vf {

class TCoordinateList : public std::vector<TCoordinatePoint> {
public:
  // Appends unless a point with bitwise equal X and Y is listed.
  void AddCoordinateUnique(const TCoordinatePoint& aCoordinate);
  // Some point equal within 1e-7 in X and in Y.
  bool HasEqual(const TCoordinatePoint& aCoordinate) const;
  void SortHorizontal();  // by X, then Y
  void SortVertical();    // by Y, then X
  // These sort the list and leave it sorted; (0, 0) for an empty list.
  TCoordinatePoint PointMostLeft();
  TCoordinatePoint PointMostRight();
  TCoordinatePoint PointMostTop();
  TCoordinatePoint PointCenterLeft();
};

}  // namespace vf
