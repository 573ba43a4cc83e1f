/*
 * Measures how far two outlines lie apart, records point selections and loads the contours of a
 * real font for the geometry tests. For the distance, each outline is sampled along its segments
 * and every sample is looked up on the other one; quadratics are raised to cubics first, so one
 * search by halving serves both kinds. The best distance so far is passed by reference through
 * that search and from segment to segment, and the smaller it gets, the more pieces are skipped.
 * The font's contours come from a Python script whose text output is parsed line by line.
 */
#include "contourtesthelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "geometry/curveconversion.h"
#include "geometry/intersecting.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf::test {

namespace {

std::vector<TCoordinatePoint> Samples(const TContour& c) {
  std::vector<TCoordinatePoint> points;
  c.IterateSegments([&](const TContourSegment& s, bool&) {
    // Gives 33 points a segment with both ends included, so a joint between two segments is
    // sampled twice, which does no harm to a maximum.
    for (int i = 0; i <= 32; ++i) {
      const double t = i / 32.0;
      switch (s.SegmentType) {
        case TSegmentType::stLine: points.push_back(TIntersecting::PointBetweenEx(s.fPoint1, s.fPoint2, t)); break;
        case TSegmentType::stQuadratic: points.push_back(QuadraticPointAt(s.ToBezierRecQuadratic(), t)); break;
        case TSegmentType::stCubic: points.push_back(CubicPointAt(s.ToBezierRecCubic(), t)); break;
        default: break;
      }
    }
  });
  return points;
}

// Distance to a cubic by branch and bound over its halves: pieces whose
// control box lies farther than the best distance so far are dropped. (The
// library's own search starts from 41 samples and may settle on the wrong
// branch of a curve that doubles back.)
void NearestOnPiece(const TBezierCubic& c, const TCoordinatePoint& p, int aDepth, double& aBest) {
  const TDoubleRect box = TIntersecting::BezierCubicGlyfBoundingBox(c);
  // Per axis this is 0 while p lies within the box's range and otherwise the gap to the nearer
  // side: for a range of 0 to 10, 13 gives 3. Top is taken as the smaller Y.
  const double dx = std::max({box.Left - p.X, 0.0, p.X - box.Right}), dy = std::max({box.Top - p.Y, 0.0, p.Y - box.Bottom});
  // The curve never leaves its box, so the distance to the box is a lower bound for every point on
  // the piece.
  if (std::hypot(dx, dy) >= aBest - 1e-5) return;  // to within 1e-5 is close enough here
  // The midpoint lies on the curve, so aBest is always a distance that really occurs.
  aBest = std::min(aBest, TIntersecting::DistanceBetweenPoints(CubicPointAt(c, 0.5), p));
  // Ends the recursion for pieces that have shrunk to almost a point, or by depth where halving no
  // longer makes them smaller.
  if (aDepth > 30 || box.Width() + box.Height() < 1e-6) return;
  TBezierCubic left, right;
  TIntersecting::SubDivideBezierCubic(c, left, right);
  NearestOnPiece(left, p, aDepth + 1, aBest);
  NearestOnPiece(right, p, aDepth + 1, aBest);
}

// Lowers aBest to the distance to the cubic when that is smaller.
void NearestOnCubic(const TBezierCubic& c, const TCoordinatePoint& p, double& aBest) {
  // The search only measures midpoints of pieces, which never reach the ends exactly; taking the
  // ends first also gives it a bound to prune with from the start.
  aBest = std::min({aBest, TIntersecting::DistanceBetweenPoints(c.PointA, p), TIntersecting::DistanceBetweenPoints(c.PointD, p)});
  NearestOnPiece(c, p, 0, aBest);
}

double Nearest(const TContour& c, const TCoordinatePoint& p) {
  // Stays this large when the contour has no segment to measure against, so a comparison with an
  // empty outline fails clearly.
  double best = 1e300;
  c.IterateSegments([&](const TContourSegment& s, bool&) {
    switch (s.SegmentType) {
      case TSegmentType::stLine: best = std::min(best, TIntersecting::DistancePointToLineEx(p, s.ToLine())); break;
      case TSegmentType::stQuadratic: {
        const TBezierQuadratic q = s.ToBezierRecQuadratic();
        TBezierCubic cubic;
        QuadToCubicBezier(q.PointA, q.PointB, q.PointC, cubic);
        NearestOnCubic(cubic, p, best);
        break;
      }
      case TSegmentType::stCubic: NearestOnCubic(s.ToBezierRecCubic(), p, best); break;
      default: break;
    }
  });
  return best;
}

}  // namespace

double ShapeDistance(const TContour& a, const TContour& b) {
  double worst = 0;
  for (const TCoordinatePoint& p : Samples(a)) worst = std::max(worst, Nearest(b, p));
  // The second direction is needed because an outline that covers just part of the other has all
  // its own samples close by; only the other's samples reveal the rest.
  for (const TCoordinatePoint& p : Samples(b)) worst = std::max(worst, Nearest(a, p));
  return worst;
}

void TTestPointSelection::AddSelection(int32_t aElementIndex, int32_t aPointIndex) {
  const std::pair<int32_t, int32_t> item{aElementIndex, aPointIndex};
  // A pair already recorded is ignored, and the others keep the order in which they were added.
  if (std::find(Items.begin(), Items.end(), item) == Items.end()) Items.push_back(item);
}

// Pairs compare by element index first and by point index second.
void TTestPointSelection::SortByIndex() { std::stable_sort(Items.begin(), Items.end()); }

// Drops the element index, so a point index selected in two elements appears twice.
std::vector<int32_t> TTestPointSelection::Points() const {
  std::vector<int32_t> v;
  for (const auto& i : Items) v.push_back(i.second);
  std::sort(v.begin(), v.end());
  return v;
}

std::vector<TPeerContour> DejaVuPeerContours() {
  std::vector<TPeerContour> result;
  const std::string font = SystemFont("truetype/dejavu/DejaVuSans.ttf");
  // Without the font the result is empty, and a caller has to allow for that.
  if (font.empty()) return result;
  const auto script = ReadFileBytes(FixturePath("geometry_dejavu_contours.py"));
  const auto peer = RunPython(std::string(script.begin(), script.end()), {font});
  // EXPECT is used because gtest's ASSERT macros return without a value and so cannot be used in a
  // function that returns one; whatever output there is still gets parsed.
  EXPECT_EQ(peer.ExitCode, 0) << peer.Errors;
  std::istringstream lines(peer.Output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string sign, x, y;
    // A line holds the sign and then x y pairs. An 'o' at the end of y marks an off-curve point,
    // and std::stod stops in front of it: "12o" is read as 12.
    words >> sign;
    TPeerContour item;
    item.Sign = sign.empty() ? '0' : sign[0];
    item.Contour = std::make_unique<TContour>(TBezierCurve::bcQuadraticTTF);
    while (words >> x >> y) item.Contour->AddNewPointDouble(std::stod(x), std::stod(y), y.back() != 'o');
    result.push_back(std::move(item));
  }
  return result;
}

}  // namespace vf::test
