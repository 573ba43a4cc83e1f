// Matching contours across masters: the best point-for-point mapping between
// two contours (start point and direction) and the finer compatibility check
// of two outlines that records what would make each contour match.
#include <cmath>

#include "geometry/outlinecontours.h"

namespace vf {

namespace {

// Shortest side, for the width and height of both visual boxes, at which CompareEx still looks for
// a match.
constexpr double kMinMatchSide = 1.5;
// A later candidate must beat the best score by more than this. Of two starts that tie up to
// rounding, the lower index therefore stays, and a tie between directions goes to the unreversed
// one.
constexpr double kScoreMargin = 1e-7;

double Distance(const TCoordinatePoint& aA, const TCoordinatePoint& aB) { return std::hypot(aA.X - aB.X, aA.Y - aB.Y); }

TCoordinatePoint Midpoint(const TCoordinatePoint& aA, const TCoordinatePoint& aB) {
  return {(aA.X + aB.X) / 2, (aA.Y + aB.Y) / 2};
}

// Where a point lies in a box: 0..1 from the left and from the bottom edge.
TCoordinatePoint InBox(const TCoordinatePoint& aPoint, const TDoubleRect& aBox) {
  const double w = aBox.Width(), h = aBox.Height();
  return {std::abs(w) < 1e-4 ? 0 : (aPoint.X - aBox.Left) / w, std::abs(h) < 1e-4 ? 0 : (aBox.Bottom - aPoint.Y) / h};
}

// The remainder keeps the sign of aIndex in C++, hence the second step: -1 with a count of 4 gives
// -1, then 3. aCount must not be zero.
int32_t Wrap(int64_t aIndex, int32_t aCount) { return static_cast<int32_t>(((aIndex % aCount) + aCount) % aCount); }

// Step aK along the first contour becomes an index in the second. With StartIndex 1 and four
// points, steps 0 to 3 give 1, 2, 3, 0 in the same direction and 1, 0, 3, 2 reversed.
int32_t Mapped(const TComparedContours& aCompared, int64_t aK, int32_t aCount) {
  return Wrap(aCompared.SameDirection ? aCompared.StartIndex + aK : aCompared.StartIndex - aK, aCount);
}

// Holds the contour by reference, so the contour must outlive the frame. At() measures from the
// centre, which keeps a mere shift between the masters out of the score.
struct TMatchFrame {
  const TContour& Contour;
  TCoordinatePoint Center;
  TDoubleRect Box;
  TCoordinatePoint At(int32_t aIndex) const { return Contour[aIndex]->Coordinate.Subtract(Center); }
};

// The score of one mapping; invalid when an on-curve point meets an off-curve one.
TComparedContours ScoreMapping(const TMatchFrame& aA, const TMatchFrame& aB, int32_t aStart, bool aSameDirection) {
  TComparedContours r;
  r.SameDirection = aSameDirection;
  r.StartIndex = aStart;
  const int32_t n = aA.Contour.Count();
  // The walk starts with the closing edge. Step -1 goes through Mapped as well, so a reversed
  // mapping takes the point after StartIndex as its predecessor.
  int32_t prevA = n - 1, prevB = Mapped(r, -1, n);
  for (int32_t k = 0; k < n; ++k) {
    const int32_t m = Mapped(r, k, n);
    if (aA.Contour[k]->OnCurve != aB.Contour[m]->OnCurve) {
      r.Valid = false;
      return r;
    }
    r.Score += Distance(Midpoint(aA.At(prevA), aA.At(k)), Midpoint(aB.At(prevB), aB.At(m)));
    const double d = Distance(aA.At(k), aB.At(m));
    const double e = Distance(InBox(aA.Contour[k]->Coordinate, aA.Box), InBox(aB.Contour[m]->Coordinate, aB.Box));
    // The distance grows with the difference in relative box position: points 10 apart whose box
    // positions differ by 0.5 add 15.
    r.Score += d * (1 + e);
    prevA = k;
    prevB = m;
  }
  return r;
}

bool SameSureDirection(const TContour& aA, const TContour& aB) {
  const TContourDirection a = aA.ContourDirectionSure();
  return (a == TContourDirection::cdClockwise || a == TContourDirection::cdCounterClockwise) &&
         a == aB.ContourDirectionSure();
}

}  // namespace

TComparedContours TContour::CompareEx(const TContour& aContour) const {
  TComparedContours invalid;
  invalid.Valid = false;
  if (Count() == 0 || Count() != aContour.Count()) return invalid;
  const TMatchFrame a{*this, CalcCenter(), CalculateVisualBoundingBox()};
  const TMatchFrame b{aContour, aContour.CalcCenter(), aContour.CalculateVisualBoundingBox()};
  for (const TDoubleRect* box : {&a.Box, &b.Box})
    if (std::abs(box->Width()) < kMinMatchSide || std::abs(box->Height()) < kMinMatchSide) return invalid;

  // With so few distinct points the rotations say little, so the plain mapping is taken without a
  // search if its on-curve flags agree.
  if (DiverseCount() <= 2 || aContour.DiverseCount() <= 2) {
    const TComparedContours plain = ScoreMapping(a, b, 0, true);
    if (plain.Valid) return plain;
  }
  TComparedContours best[2] = {invalid, invalid};  // same direction, reversed
  for (int dir = 0; dir < 2; ++dir)
    for (int32_t s = 0; s < Count(); ++s) {
      const TComparedContours c = ScoreMapping(a, b, s, dir == 0);
      if (c.Valid && (!best[dir].Valid || c.Score < best[dir].Score - kScoreMargin)) best[dir] = c;
    }
  if (!best[0].Valid || !best[1].Valid) return best[0].Valid ? best[0] : best[1];
  // Reversal needs a clearly better score, two contours that are not tiny, and directions that are
  // not both surely known and equal.
  if (best[1].Score < best[0].Score - kScoreMargin && !IsTiny() && !aContour.IsTiny() &&
      !SameSureDirection(*this, aContour))
    return best[1];
  return best[0];
}

// Unlike the score, this takes the centres from the caller, so a common centre for two contours
// keeps their placement in the sum. Returns -1 for empty contours or unequal counts.
double TContour::MeasureContourDistance(const TComparedContours& aCompared, const TContour& aContourA,
                                        const TContour& aContourB, const TCoordinatePoint& aCenterA,
                                        const TCoordinatePoint& aCenterB) {
  const int32_t n = aContourA.Count();
  if (n == 0 || n != aContourB.Count()) return -1;
  double sum = 0;
  for (int32_t k = 0; k < n; ++k)
    sum += Distance(aContourA[k]->Coordinate.Subtract(aCenterA),
                    aContourB[Mapped(aCompared, k, n)]->Coordinate.Subtract(aCenterB));
  return sum;
}

TInterpolationIssuesExtended TOutlineContours::CompatibleExtended(const TOutlineContours& aOutlineContours) {
  using I = TLayerCompatibilityIssueExtended;
  bool swapped = false, direction = false, start = false;
  // Surplus contours of the longer outline are not compared, and their recommendations are left as
  // they were.
  const int32_t n = std::min(Count(), aOutlineContours.Count());
  for (int32_t i = 0; i < n; ++i) {
    TContour& a = *(*this)[i];
    const TContour& b = *aOutlineContours[i];
    a.RecommendedStartPoint = 0;
    a.RecommendedChangeDirection = false;
    a.RecommendedSwap = false;
    const TComparedContours c = a.CompareEx(b);
    if (c.Valid) {
      if (!c.SameDirection) a.RecommendedChangeDirection = direction = true;
      if (c.StartIndex != 0) {
        a.RecommendedStartPoint = c.StartIndex;
        start = true;
      }
    }
    for (int32_t j = 0; j < n; ++j) {
      if (j == i) continue;
      const TContour& a2 = *(*this)[j];
      const TContour& b2 = *aOutlineContours[j];
      const TComparedContours c2 = a.CompareEx(b2);
      if (!c.Valid || !c2.Valid) continue;
      const TComparedContours c3 = a2.CompareEx(b), c4 = a2.CompareEx(b2);
      if (!c3.Valid || !c4.Valid) {
        a.RecommendedSwap = swapped = true;
        continue;
      }
      if (c2.Score + c3.Score >= 2 * (c.Score + c4.Score)) continue;
      // Distances are taken from the middle of each pair, so that a left contour matched with a
      // right one costs the offset between them.
      const TCoordinatePoint m1 = Midpoint(a.CalcCenter(), a2.CalcCenter());
      const TCoordinatePoint m2 = Midpoint(b.CalcCenter(), b2.CalcCenter());
      const double h = TContour::MeasureContourDistance(c, a, b, m1, m2);
      const double l = TContour::MeasureContourDistance(c4, a2, b2, m1, m2);
      const double m =
          (TContour::MeasureContourDistance(c2, a, b2, m1, m2) + TContour::MeasureContourDistance(c3, a2, b, m1, m2)) / 2;
      // Both present pairings must be worse than the average of the exchanged ones: 50 and 60
      // against 10 and 14, average 12, recommend a swap.
      if (h > m && m < l) a.RecommendedSwap = swapped = true;
    }
  }
  // One issue is returned, the gravest first; the recommendations on the contours keep the full
  // detail.
  if (swapped) return {I::lciOutlineContourSwapped};
  if (direction) return {I::lciOutlineContourDirection};
  if (start) return {I::lciOutlineContourStart};
  return {};
}

}  // namespace vf
