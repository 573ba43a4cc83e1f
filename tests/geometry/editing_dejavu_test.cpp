// The editing operations on the real contours of DejaVu Sans (read by
// fontTools): thicker outlines grow by the size, refitted cubic curves stay
// close to the old ones, and nothing ever leaves the finite numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "editingtesthelpers.h"
#include "geometry/curveconversion.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf {
namespace {

// The same outline with every quadratic raised exactly to a cubic.
void AsCubic(const TContour& aQuadratic, TContour& aCubic) {
  aQuadratic.IterateSegments([&](const TContourSegment& s, bool&) {
    if (s.SegmentType == TSegmentType::stLine) {
      aCubic.AddNewCoordinatePoint(s.fPoint1, true);
    } else if (s.SegmentType == TSegmentType::stQuadratic) {
      TBezierCubic cubic;
      QuadToCubicBezier(s.fPoint1, s.fPoint2, s.fPoint3, cubic);
      aCubic.AddNewCoordinatePoint(cubic.PointA, true);
      aCubic.AddNewCoordinatePoint(cubic.PointB, false);
      aCubic.AddNewCoordinatePoint(cubic.PointC, false);
    }
  });
}

TEST(EditingDejaVu, OperationsOnEveryContour) {
  auto contours = test::DejaVuPeerContours();
  std::erase_if(contours, [](const test::TPeerContour& c) { return c.Sign == '0'; });
  if (contours.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
  ASSERT_GT(contours.size(), 7000u);
  int grown = 0, offBox = 0, refitted = 0, farRefits = 0, nonFinite = 0;
  int grownBySize = 0;
  double worstRefit = 0;
  const int32_t size = 12;
  const double margin = 2;
  for (size_t n = 0; n < contours.size(); ++n) {
    const test::TPeerContour& item = contours[n];
    const TContour& original = *item.Contour;
    const TDoubleRect before = original.CalculateVisualBoundingBox();

    // Outer contours never shrink and grow by no more than the miter limit
    // (twice the length of the size vector) on any side. Nearly all grow by
    // the size itself; beveled sharp corners on the box grow less, and cusps
    // (the outline turning straight back) are offset sideways only.
    TContour thick(TBezierCurve::bcQuadraticTTF);
    thick.Assign(original);
    thick.ChangeThickness(size, size);
    if (!test::AllFinite(thick)) ++nonFinite;
    if (item.Clockwise() && test::AllFinite(thick)) {
      const TDoubleRect after = thick.CalculateVisualBoundingBox();
      const double miter = 2 * std::hypot(size, size) + 1;
      const double growth[] = {before.Left - after.Left, after.Right - before.Right,
                               std::max(after.Top, after.Bottom) - std::max(before.Top, before.Bottom),
                               std::min(before.Top, before.Bottom) - std::min(after.Top, after.Bottom)};
      bool inside = true, bySize = true;
      for (double g : growth) {
        inside = inside && g > -1e-9 && g < miter;
        bySize = bySize && g > size - 1;
      }
      if (!inside && ++offBox <= 5)
        ADD_FAILURE() << "box growth " << growth[0] << " " << growth[1] << " " << growth[2] << " " << growth[3] << ": "
                      << original.ToPath();
      ++grown;
      if (bySize) ++grownBySize;
    }

    // Every tenth contour as cubics: the first on-curve point between two
    // curves is deleted and the two curves refitted as one.
    if (n % 10 != 0) continue;
    TContour cubic(TBezierCurve::bcCubicCFF);
    AsCubic(original, cubic);
    int32_t at = -1;
    for (int32_t i = 0; i < cubic.Count() && at < 0; ++i)
      if (cubic[i]->OnCurve && !cubic.PointBefore(i)->OnCurve && !cubic.PointAfter(i)->OnCurve) at = i;
    if (at < 0 || cubic.Count() < 9) continue;
    TContour edited(TBezierCurve::bcCubicCFF);
    edited.Assign(cubic);
    edited.InitFlags();
    edited[at]->MarkForDeletion();
    edited.DeleteSelectedPointsPrepare();
    edited.DeleteSelectedPointsPerform(true, margin);
    if (!test::AllFinite(edited)) ++nonFinite;
    if (edited.Count() != cubic.Count() - 3) continue;
    // The refitted curve: from the on-curve point three before the deleted one
    // to the one three after it, its handles moved.
    const TCoordinatePoint start = cubic.RealPoint(at - 3)->Coordinate, end = cubic.RealPoint(at + 3)->Coordinate;
    int32_t j = -1;
    for (int32_t i = 0; i < edited.Count() && j < 0; ++i)
      if (edited[i]->Coordinate.IsEqual(start) && edited.RealPoint(i + 3)->Coordinate.IsEqual(end)) j = i;
    if (j < 0 || edited.RealPoint(j + 1)->Coordinate.IsEqual(cubic.RealPoint(at - 2)->Coordinate)) continue;
    ++refitted;
    TContour oldCurves(TBezierCurve::bcCubicCFF), newCurve(TBezierCurve::bcCubicCFF);
    oldCurves.SetClosed(false);
    newCurve.SetClosed(false);
    for (int32_t k = -3; k <= 3; ++k) oldCurves.AddCopy(*cubic.RealPoint(at + k));
    for (int32_t k = 0; k <= 3; ++k) newCurve.AddCopy(*edited.RealPoint(j + k));
    // The join is measured at three places only; between them the curve may
    // stray further than the margin.
    const double distance = test::ShapeDistance(oldCurves, newCurve);
    worstRefit = std::max(worstRefit, distance);
    if (distance > 3 * margin && ++farRefits <= 5) ADD_FAILURE() << "refit " << distance << ": " << cubic.ToPath();
  }
  EXPECT_EQ(nonFinite, 0);
  EXPECT_GT(grown, 2000);
  EXPECT_EQ(offBox, 0);
  EXPECT_GT(grownBySize, grown * 98 / 100) << grownBySize << " of " << grown;
  EXPECT_GT(refitted, 50);
  EXPECT_EQ(farRefits, 0) << "worst " << worstRefit;
}

}  // namespace
}  // namespace vf
