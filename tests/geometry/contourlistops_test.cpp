// The selection and clean-up operations of the working-contour list.
#include <gtest/gtest.h>

#include "contourtesthelpers.h"
#include "geometry/contourmsi.h"

namespace vf::test {
namespace {

// A working contour of a square, clockwise unless asked.
TContourMSI* ListSquare(double x, double y, double size, bool aClockwise = true) {
  // The square is first built as a plain contour because Fill works on TContour; Assign then
  // carries it over into the working type.
  TContour c(TBezierCurve::bcQuadraticTTF);
  // Both directions start at the corner (x, y), so the X of point 0 tells later which square a
  // contour is.
  if (aClockwise) Fill(c, {{x, y}, {x, y + size}, {x + size, y + size}, {x + size, y}});
  else Fill(c, {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}});
  // Handed back as a raw pointer, which the tests pass straight on to a list's Add.
  auto* m = new TContourMSI(TBezierCurve::bcQuadraticTTF);
  m->Assign(c);
  return m;
}

// Copies the coordinates, so they can still be compared after an operation has changed or replaced
// the contour.
std::vector<TCoordinatePoint> PointsOf(const TContourMSI& aContour) {
  std::vector<TCoordinatePoint> r;
  for (int32_t i = 0; i < aContour.Count(); ++i) r.push_back(aContour[i]->Coordinate);
  return r;
}

TEST(ContourListOps, SplitSharesPoints) {
  TContourMSIList list(0);
  list.Add(ListSquare(0, 0, 100));
  const TContourMSI& c = *list[0];
  const std::vector<TCoordinatePoint> p = PointsOf(c);
  TTrueTypePointMSI* p2 = c[2];
  // Cuts contour 0 between its points 0 and 2. Both cut points end up in both pieces, so four
  // points become 0 1 2 and 2 3 0.
  list.Split(0, 0, 2);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(PointsOf(*list[0]), (std::vector<TCoordinatePoint>{p[0], p[1], p[2]}));
  EXPECT_EQ(PointsOf(*list[1]), (std::vector<TCoordinatePoint>{p[2], p[3], p[0]}));
  EXPECT_EQ((*list[0])[2], p2);  // the same point object in both pieces
  EXPECT_EQ((*list[1])[0], p2);
  EXPECT_TRUE(list.Contains(p2));
  // Has the same coordinates as a corner of the square, which shows that Contains goes by the
  // object and not by its position.
  TTrueTypePointMSI stranger({0, 0}, true);
  EXPECT_FALSE(list.Contains(&stranger));
  // Piece 0 now has three points, so 7 is not a valid index.
  EXPECT_THROW(list.Split(0, 0, 7), Exception);
}

TEST(ContourListOps, DuplicatesKeepOppositeDirections) {
  TContourMSIList a(0), b(0);
  for (TContourMSIList* list : {&a, &b}) {
    list->Add(ListSquare(0, 0, 100));
    list->Add(ListSquare(0, 0, 100, false));
    list->Add(ListSquare(0, 0, 100));
  }
  a.RemoveDuplicates();
  // The two clockwise squares collapse into one, and the counter-clockwise square on the same
  // corners stays.
  EXPECT_EQ(a.Count(), 2);
  b.RemoveEqualContours();
  // Here direction makes no difference, so one of the three is left.
  EXPECT_EQ(b.Count(), 1);
}

TEST(ContourListOps, OverlapsAndLinks) {
  TContourMSIList list(0);
  list.Add(ListSquare(0, 0, 100));
  list.Add(ListSquare(50, 50, 100, false));
  list.Add(ListSquare(500, 0, 100));
  // Links the two overlapping squares. MarkUnwantedContours below then clears IsWanted for both of
  // them, while the distant third square keeps it.
  ASSERT_TRUE(list.PrepairConnectionsBetweenTwoContours(list[0], list[1], 40, false));
  list.MarkUnwantedContours();
  EXPECT_FALSE(list[0]->IsWanted);
  EXPECT_FALSE(list[1]->IsWanted);
  EXPECT_TRUE(list[2]->IsWanted);
  TContourMSIList kept(0);
  kept.Add(ListSquare(500, 0, 100));
  kept.RemoveUnwantedOriginals(list);
  // The kept square equals list[2], which is still wanted, so nothing is removed.
  EXPECT_EQ(kept.Count(), 1);
  auto* copy = new TContourMSI(TBezierCurve::bcQuadraticTTF);
  copy->ListCopy(*list[0]);
  kept.Add(copy);
  kept.RemoveUnwantedOriginals(list);  // equal to an unwanted original
  // The count had risen to 2 with the copy of list[0]; only that copy goes.
  EXPECT_EQ(kept.Count(), 1);

  TContourMSIList crossing(0);
  crossing.Add(ListSquare(0, 0, 100));
  crossing.Add(ListSquare(40, 30, 100, false));
  crossing.Add(ListSquare(500, 0, 100));
  crossing.RemoveOverlappingContours();
  // Both partners of an overlap are dropped, not just one, which leaves the square at 500.
  ASSERT_EQ(crossing.Count(), 1);
  EXPECT_EQ((*crossing[0])[0]->Coordinate.X, 500);
}

TEST(ContourListOps, WindingAndNestingSelection) {
  // An outer contour, a hole in it and an island in the hole: all are kept,
  // windings 1, 0 and 1, and the nesting order puts containers first.
  TContourMSIList initial(0);
  initial.Add(ListSquare(0, 0, 300));
  initial.Add(ListSquare(100, 100, 100, false));
  initial.Add(ListSquare(130, 130, 40));
  TContourMSIList list(0);
  list.Append(initial);
  list.PerformActualOperation(initial, TMSIOperation::opUnion);
  ASSERT_EQ(list.Count(), 3);
  // Clockwise contours count 1 and counter-clockwise ones -1, summed over the contour and those
  // around it: 1, then 1 - 1 = 0, then 1 - 1 + 1 = 1.
  EXPECT_EQ(list[0]->UnitedDirection, 1);
  EXPECT_EQ(list[1]->UnitedDirection, 0);
  EXPECT_EQ(list[2]->UnitedDirection, 1);

  TContourMSIList nested(0);
  // Added innermost first, the reverse of the expected result, so the checks hold only if the
  // operation really reorders the list.
  nested.Add(ListSquare(130, 130, 40));
  nested.Add(ListSquare(100, 100, 100, false));
  nested.Add(ListSquare(0, 0, 300));
  nested.PerformOperation(initial, TMSIOperation::opUnion);
  ASSERT_EQ(nested.Count(), 3);
  EXPECT_EQ((*nested[0])[0]->Coordinate.X, 0);
  EXPECT_EQ((*nested[1])[0]->Coordinate.X, 100);
  EXPECT_EQ((*nested[2])[0]->Coordinate.X, 130);
}

}  // namespace
}  // namespace vf::test
