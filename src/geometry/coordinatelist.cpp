/*
 * Keeps points in a plain vector, sorts them by X or by Y and reads the extremes from its ends, so
 * asking for an extreme reorders the list and loses the insertion order.
 */
#include "geometry/coordinatelist.h"

#include <algorithm>

#include "fontdata/geometryhelpers.h"

namespace vf {

void TCoordinateList::AddCoordinateUnique(const TCoordinatePoint& c) {
  if (std::find(begin(), end(), c) == end()) push_back(c);
}

bool TCoordinateList::HasEqual(const TCoordinatePoint& c) const {
  return std::any_of(begin(), end(), [&](const TCoordinatePoint& p) { return p.IsEqual(c); });
}

void TCoordinateList::SortHorizontal() {
  std::stable_sort(begin(), end(), [](const TCoordinatePoint& a, const TCoordinatePoint& b) {
    return a.X < b.X || (a.X == b.X && a.Y < b.Y);
  });
}

void TCoordinateList::SortVertical() {
  std::stable_sort(begin(), end(), [](const TCoordinatePoint& a, const TCoordinatePoint& b) {
    return a.Y < b.Y || (a.Y == b.Y && a.X < b.X);
  });
}

TCoordinatePoint TCoordinateList::PointMostLeft() {
  if (empty()) return {};
  SortHorizontal();
  return front();
}

TCoordinatePoint TCoordinateList::PointMostRight() {
  if (empty()) return {};
  SortHorizontal();
  return back();
}

// The greatest Y counts as the top; among equals the greatest X wins.
TCoordinatePoint TCoordinateList::PointMostTop() {
  if (empty()) return {};
  SortVertical();
  return back();
}

// The midpoint of the first two points after sorting, not of the whole left side: (0, 0), (0, 10)
// and (50, 5) give (0, 5).
TCoordinatePoint TCoordinateList::PointCenterLeft() {
  if (empty()) return {};
  SortHorizontal();
  if (size() == 1) return front();
  return CoordinateMidPoint((*this)[0], (*this)[1]);
}

}  // namespace vf
