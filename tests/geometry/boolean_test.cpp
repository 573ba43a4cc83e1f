// Union, intersection and exclusion of outlines, crossing insertion,
// self-intersection splitting and the direction queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "contourtesthelpers.h"
#include "geometry/contourmsi.h"
#include "rasteroracle.h"

namespace vf::test {
namespace {

using CD = TContourDirection;
using Op = TMSIOperation;

// Checks boolean operations on squares and circles whose areas can be worked out by hand, then the
// steps beneath them: inserting linked crossing points, splitting a contour that crosses itself,
// and telling directions. Small builders make the shapes, which go through RunBooleanOperation, a
// TContourMSIManager or a TContourMSIList, and the outcome is judged by filled area, contour
// count, point count and direction. Operations take raw pointers, while the unique_ptr variables
// of each test keep ownership and must outlive the call. Degenerate shapes have no fixed expected
// result, so the last test compares rasters or accepts a listed error.
std::unique_ptr<TContour> Square(double x, double y, double size, bool aClockwise = true,
                                 TBezierCurve aKind = TBezierCurve::bcQuadraticTTF) {
  auto c = std::make_unique<TContour>(aKind);
  if (aClockwise) Fill(*c, {{x, y}, {x, y + size}, {x + size, y + size}, {x + size, y}});
  else Fill(*c, {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}});
  return c;
}

// A quadratic circle of eight off-curve points (clockwise), or a cubic one
// of four arcs (counter-clockwise, the usual cubic direction).
std::unique_ptr<TContour> Circle(double cx, double cy, double r, TBezierCurve aKind = TBezierCurve::bcQuadraticTTF) {
  auto c = std::make_unique<TContour>(aKind);
  if (aKind == TBezierCurve::bcQuadraticTTF) {
    // Adjacent off-curve points imply an on-curve point midway between them. At this distance the
    // midpoints fall on the circle: for r = 100, k is about 108.24, and 108.24 * cos(22.5 degrees)
    // gives 100 again.
    const double k = r / std::cos(M_PI / 8);
    for (int i = 0; i < 8; ++i) {
      // Starting half a step off puts the implied points at multiples of 45 degrees, so the circle
      // has real points at its extreme left, right, top and bottom.
      const double a = -M_PI / 8 - i * M_PI / 4;  // clockwise with Y up
      c->AddNewPointDouble(cx + k * std::cos(a), cy + k * std::sin(a), false);
    }
  } else {
    // Handle length that brings the middle of each quarter arc onto the circle: for r = 100, h is
    // 55.23 and the middle has x = (400 + 3 * 55.23) / 8 = 70.71.
    const double h = r * 0.5522847498;
    // Starts at the right and runs over the top. The last two off-curve points belong to the arc
    // that closes back to the first point.
    Fill(*c, {{cx + r, cy}, {cx + r, cy + h, false}, {cx + h, cy + r, false}, {cx, cy + r},
              {cx - h, cy + r, false}, {cx - r, cy + h, false}, {cx - r, cy}, {cx - r, cy - h, false},
              {cx - h, cy - r, false}, {cx, cy - r}, {cx + h, cy - r, false}, {cx + r, cy - h, false}});
  }
  return c;
}

// The int result has no fraction, which is harmless because the tests allow 25 square units or
// more.
int Area(const std::vector<std::unique_ptr<TContour>>& aContours) { return FilledArea(Refs(aContours)); }

struct TOperationCase {
  const char* Name;
  Op Operation;
  int ExpectedArea;  // in square units, within 1%
  int ExpectedContours;
};

TEST(Boolean, OverlappingSquares) {
  auto a = Square(0, 0, 100), b = Square(50, 50, 100);
  // Each square covers 10000 and they share 50 by 50 = 2500, so the union is 20000 - 2500 and the
  // exclusion 20000 - 5000. The exclusion leaves two L shapes that meet only at (50, 100) and
  // (100, 50), hence two contours.
  const TOperationCase cases[] = {
      {"union", Op::opUnion, 17500, 1},
      {"intersection", Op::opIntersection, 2500, 1},
      {"exclusion", Op::opExclusion, 15000, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TBooleanResult r = RunBooleanOperation({a.get(), b.get()}, c.Operation, 0);
    ASSERT_TRUE(r.Succeeded()) << r.Message;
    EXPECT_EQ(int(r.Contours.size()), c.ExpectedContours);
    EXPECT_NEAR(Area(r.Contours), c.ExpectedArea, c.ExpectedArea / 100.0);
    // Holds for the exclusion as well: its second contour is another filled piece, not a hole.
    for (const auto& k : r.Contours) EXPECT_EQ(k->ContourDirection(), CD::cdClockwise);
  }
}

TEST(Boolean, OverlappingCircles) {
  for (TBezierCurve kind : {TBezierCurve::bcQuadraticTTF, TBezierCurve::bcCubicCFF}) {
    auto a = Circle(0, 0, 100, kind), b = Circle(100, 0, 100, kind);
    const double disc = M_PI * 100 * 100;
    // Area common to two circles of radius 100 with centres 100 apart: 20943.95 - 8660.25 =
    // 12283.7. With a disc of 31415.9, the union is about 50548 and the exclusion about 38264.
    const double lens = 2 * 100 * 100 * std::acos(0.5) - 50 * std::sqrt(4 * 100 * 100 - 100 * 100);
    const std::pair<Op, double> cases[] = {
        {Op::opUnion, 2 * disc - lens}, {Op::opIntersection, lens}, {Op::opExclusion, 2 * disc - 2 * lens}};
    for (const auto& [op, area] : cases) {
      SCOPED_TRACE(int(op) * 10 + int(kind));
      TBooleanResult r = RunBooleanOperation({a.get(), b.get()}, op, 0);
      ASSERT_TRUE(r.Succeeded()) << r.Message;
      EXPECT_NEAR(Area(r.Contours), area, area * 0.015);
      for (const auto& k : r.Contours) EXPECT_EQ(k->BezierCurve(), kind);
    }
  }
}

TEST(Boolean, ManagerOnOutlineContours) {
  TOutlineContours source;
  source.Add(Square(0, 0, 100));
  source.Add(Square(50, 50, 100));
  const std::string before = source[0]->ToPath();
  TContourMSIManager manager(TBezierCurve::bcQuadraticTTF, 0);
  ASSERT_TRUE(manager.OverlapAdd(source, Op::opUnion));
  ASSERT_EQ(manager.OutlineContours.Count(), 1);
  // Three corners of each square lie outside the other, and the two crossings complete the eight
  // points.
  EXPECT_EQ(manager.OutlineContours[0]->Count(), 8);
  EXPECT_EQ(source[0]->ToPath(), before);
  // Results of a second call accumulate.
  ASSERT_TRUE(manager.OverlapAdd(source, Op::opIntersection));
  EXPECT_EQ(manager.OutlineContours.Count(), 2);
}

TEST(Boolean, HoleAndSeparateContours) {
  // An outer square with a counter-clockwise hole keeps both, directions intact.
  auto outer = Square(0, 0, 300), hole = Square(100, 100, 100, false), far = Square(1000, 0, 50);
  TBooleanResult r = RunBooleanOperation({outer.get(), hole.get(), far.get()}, Op::opUnion, 0);
  ASSERT_TRUE(r.Succeeded()) << r.Message;
  ASSERT_EQ(r.Contours.size(), 3u);
  int cw = 0, ccw = 0;
  // Any direction other than clockwise, an unknown one included, lands in ccw, so the two counts
  // always add up to the number of contours.
  for (const auto& k : r.Contours) (k->ContourDirection() == CD::cdClockwise ? cw : ccw)++;
  EXPECT_EQ(cw, 2);
  EXPECT_EQ(ccw, 1);
  EXPECT_NEAR(Area(r.Contours), 90000 - 10000 + 2500, 100);
}

TEST(Boolean, EmptySourceAndMixedCurves) {
  TContourMSIManager manager(TBezierCurve::bcQuadraticTTF, 0);
  TOutlineContours empty;
  // An empty source makes the call return false and leaves the manager without contours.
  EXPECT_FALSE(manager.OverlapAdd(empty, Op::opUnion));
  EXPECT_EQ(manager.OutlineContours.Count(), 0);

  auto q = Square(0, 0, 100), c = Circle(500, 500, 20, TBezierCurve::bcCubicCFF);
  auto qc = Circle(0, 0, 60);
  const std::string before = q->ToPath();
  // Far apart, still every segment pair is compared.
  TBooleanResult r = RunBooleanOperation({qc.get(), c.get()}, Op::opUnion, 0, false);
  EXPECT_EQ(r.Outcome, TBooleanOutcome::boFailed);
  EXPECT_EQ(r.Message, "Cannot combine cubic with quadratic curves");
  EXPECT_TRUE(r.Contours.empty());
  // Converted first, the same input succeeds; the caller's contours stay as they were.
  r = RunBooleanOperation({q.get(), c.get()}, Op::opUnion, 0, true);
  EXPECT_TRUE(r.Succeeded()) << r.Message;
  EXPECT_EQ(q->ToPath(), before);
}

TEST(Boolean, TimeoutIsCapped) {
  // Zero and values above the cap both give 5000; a smaller request such as 300 is kept.
  EXPECT_EQ(EffectiveBooleanTimeout(0), 5000u);
  EXPECT_EQ(EffectiveBooleanTimeout(10000), 5000u);
  EXPECT_EQ(EffectiveBooleanTimeout(300), 300u);
  // A budget already spent fails with the documented message.
  TContourMSIList list(1);
  auto a = Circle(0, 0, 100), b = Circle(50, 0, 100);
  list.Add(*a);
  list.Add(*b);
  // Spins for 3 ms so that the list's budget of 1 is used up before the call that has to notice
  // it.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(3);
  while (std::chrono::steady_clock::now() < until) {
  }
  try {
    list.PrepairConnectionsBetweenTwoContours(list[0], list[1], 1000, false);
    // Reached only when the call returns normally, which would mean that the spent budget went
    // unnoticed.
    FAIL() << "no time-out";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Operation failed: too many or too complex contours. [Error E8140]");
  }
}

TEST(Boolean, CrossingsBecomeLinkedPoints) {
  auto a = Square(0, 0, 100), b = Square(50, 50, 100);
  TContourMSIList list(0);
  list.Add(*a);
  list.Add(*b);
  ASSERT_TRUE(list.PrepairConnectionsBetweenTwoContours(list[0], list[1], 100, false));
  // Four corners plus the crossings at (50, 100) and (100, 50); both contours receive their own
  // copy of each crossing point.
  EXPECT_EQ(list[0]->Count(), 6);
  EXPECT_EQ(list[1]->Count(), 6);
  EXPECT_EQ(list[0]->NumberOfConnectionsWithContour(list[1]), 2);
  EXPECT_EQ(list[1]->NumberOfConnectionsWithContour(list[0]), 2);
  for (int i = 0; i < list[0]->Count(); ++i) {
    const TTrueTypePointMSI* p = (*list[0])[i];
    // Corners have no links and skip this loop. For a crossing, the partner must lie at the same
    // place and link back to p.
    for (const auto& link : p->CrossContourPointList.TheList) {
      EXPECT_TRUE(link.Point->Coordinate.IsEqual(p->Coordinate));
      EXPECT_TRUE(link.Point->IsConnectedWithPoint(p));
    }
  }
}

TEST(Boolean, FigureEightSplits) {
  TContour eight(TBezierCurve::bcQuadraticTTF);
  // The edge from (0, 100) to (100, 0) and the closing edge from (100, 100) to (0, 0) cross at
  // (50, 50).
  Fill(eight, {{0, 0}, {0, 100}, {100, 0}, {100, 100}});
  TContourMSIList list(0);
  list.Add(eight);
  ASSERT_TRUE(list.SplitSelfIntersectingContours());
  ASSERT_EQ(list.Count(), 2);
  for (int k = 0; k < 2; ++k) {
    // Each lobe is a triangle of two original corners and the centre. The links made for the split
    // must be gone afterwards.
    EXPECT_EQ(list[k]->Count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ((*list[k])[i]->CrossContourPointList.Count(), 0);
    bool hasCentre = false;
    for (int i = 0; i < 3; ++i) hasCentre = hasCentre || (*list[k])[i]->Coordinate.IsEqual({50, 50});
    EXPECT_TRUE(hasCentre);
  }
  // Its two lobes turn opposite ways: no sure direction; overall unknown.
  EXPECT_EQ(eight.ContourDirectionSure(), CD::cdNotCalculated);
  EXPECT_EQ(eight.ContourDirection(), CD::cdUnknown);
  // Overlap removal of the figure-eight keeps both lobes.
  TBooleanResult r = RunBooleanOperation({&eight}, Op::opUnion, 0);
  ASSERT_TRUE(r.Succeeded()) << r.Message;
  // Each triangle has a base of 100 and a height of 50, so 2500 per lobe.
  EXPECT_NEAR(Area(r.Contours), 5000, 100);
}

TEST(Boolean, Directions) {
  auto cw = Square(0, 0, 100, true), ccw = Square(0, 0, 100, false);
  EXPECT_EQ(cw->ContourDirection(), CD::cdClockwise);
  EXPECT_EQ(ccw->ContourDirection(), CD::cdCounterClockwise);
  EXPECT_EQ(cw->ContourDirectionSure(), CD::cdClockwise);
  EXPECT_EQ(ccw->ContourDirectionSure(), CD::cdCounterClockwise);
  EXPECT_TRUE(cw->CommonDirection());
  auto cubic = Circle(0, 0, 50, TBezierCurve::bcCubicCFF);
  EXPECT_EQ(cubic->ContourDirection(), CD::cdCounterClockwise);
  EXPECT_TRUE(cubic->CommonDirection());
  cw->UpdateDirection();
  // Read after UpdateDirection, which is the call under test here.
  EXPECT_EQ(cw->ContourDirectionTmp(), CD::cdClockwise);
  TContour open(TBezierCurve::bcQuadraticTTF);  // a straight back-and-forth turns by 0
  Fill(open, {{0, 0}, {100, 0}});
  EXPECT_EQ(open.ContourDirection(), CD::cdUnknown);
  EXPECT_EQ(open.ContourDirectionSure(), CD::cdNotCalculated);
}

}  // namespace
}  // namespace vf::test

namespace vf::test {
namespace {

// Degenerate input gives a result that keeps the filled shape, or one of the
// documented errors, and never takes longer than the cap.
TEST(Boolean, BadInputGivesResultOrDocumentedError) {
  struct TCase {
    const char* Name;
    std::vector<std::unique_ptr<TContour>> Contours;
  };
  std::vector<TCase> cases;
  auto add = [&](const char* aName, std::vector<std::unique_ptr<TContour>> aContours) {
    cases.push_back({aName, std::move(aContours)});
  };
  // An initializer list would have to copy the unique_ptr elements, so the fold moves them in one
  // by one, in argument order.
  auto list = [](auto... c) {
    std::vector<std::unique_ptr<TContour>> v;
    (v.push_back(std::move(c)), ...);
    return v;
  };
  add("coincident squares", list(Square(0, 0, 100), Square(0, 0, 100)));
  add("coincident, opposite directions", list(Square(0, 0, 100), Square(0, 0, 100, false)));
  add("shared edge", list(Square(0, 0, 100), Square(100, 0, 100)));
  add("touching corners", list(Square(0, 0, 100), Square(100, 100, 100)));
  // The circle has an implied point at its far left, (100, 50), which lies on the right edge of
  // the square.
  add("touching at one point", list(Square(0, 0, 100), Circle(150, 50, 50)));
  // The centres are 0.01 apart but the radii differ by only 0.002, so neither circle contains the
  // other and the outlines cross at a very shallow angle.
  add("near-parallel circles", list(Circle(0, 0, 100), Circle(0.01, 0, 100.002)));
  // The small square lies inside the large one and shares half of its left and half of its bottom
  // edge.
  add("nested coincident edge", list(Square(0, 0, 100), Square(0, 0, 50)));
  auto eight = std::make_unique<TContour>(TBezierCurve::bcQuadraticTTF);
  Fill(*eight, {{0, 0}, {0, 100}, {100, 0}, {100, 100}});
  add("figure-eight over a square", list(std::move(eight), Square(25, 25, 50)));
  // A failure is acceptable only with one of these exact texts; any other message fails the test.
  const std::vector<std::string> documented = {
      "Operation failed: too many or too complex contours. [Error E8140]",
      "Operation failed: too many or too complex contours. [Error E8131]",
      "Operation failed: too many or too complex contours. [Error E8132]",
      "Operation failed, contours too complex. [Error E8137]", "Operation failed: too many crossings."};
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TContourRefs input = Refs(c.Contours);
    const auto start = std::chrono::steady_clock::now();
    TBooleanResult r = RunBooleanOperation(input, Op::opUnion, 0);
    // The cap of 5000 ms plus half a second of slack for work outside the timed part.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5500));
    if (!r.Succeeded()) {
      EXPECT_NE(std::find(documented.begin(), documented.end(), r.Message), documented.end()) << r.Message;
      // A failed operation has no shape to compare, so only its message and its duration are
      // checked.
      continue;
    }
    TRaster a, b;
    RasterizePair(input, Refs(r.Contours), a, b);
    EXPECT_EQ(InteriorDifferences(a, b), 0);
  }
}

}  // namespace
}  // namespace vf::test
