// Checks shared by the tests of the contour editing operations.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "contourtesthelpers.h"

namespace vf::test {

inline bool AllFinite(const TContour& c) {
  for (int32_t i = 0; i < c.Count(); ++i)
    if (!std::isfinite(c[i]->Coordinate.X) || !std::isfinite(c[i]->Coordinate.Y)) return false;
  return true;
}

// The points in order, each within aTolerance per axis and of the given kind.
inline void ExpectPoints(const TContour& c, const std::vector<TPt>& aExpected, double aTolerance = 1e-7) {
  ASSERT_EQ(c.Count(), static_cast<int32_t>(aExpected.size())) << c.ToPath();
  for (int32_t i = 0; i < c.Count(); ++i) {
    EXPECT_NEAR(c[i]->Coordinate.X, aExpected[i].X, aTolerance) << i << " " << c.ToPath();
    EXPECT_NEAR(c[i]->Coordinate.Y, aExpected[i].Y, aTolerance) << i << " " << c.ToPath();
    EXPECT_EQ(c[i]->OnCurve, aExpected[i].On) << i;
  }
}

}  // namespace vf::test
