// The contour model: bookkeeping, streams, the segment walk and path text.
#include <gtest/gtest.h>

#include "contourtesthelpers.h"
#include "geometry/contourvisitors.h"
#include <cstring>
#include <memory>

#include "fontdata/streamprimitives.h"

namespace vf {
namespace {

using test::Fill;
using test::TPt;

// Spells a contour's point order as a string, so that a whole order can be checked in one
// comparison: X 0 gives 'A', 1 gives 'B', and so on. X has to be a small non-negative number,
// since any fraction is cut off; Y and the on-curve flag are ignored.
std::string Letters(const TContour& c) {
  std::string s;
  for (int32_t i = 0; i < c.Count(); ++i) s += char('A' + int(c[i]->Coordinate.X));
  return s;
}

TEST(Contour, ChangeDirectionKeepsTheStartOfClosedContours) {
  TContour c(TBezierCurve::bcQuadraticTTF);
  Fill(c, {{0, 0}, {1, 0}, {2, 0}, {3, 0}});
  c.ChangeDirection();
  // While closed, A B C D turns into A D C B: the first point stays and only the rest is reversed.
  EXPECT_EQ(Letters(c), "ADCB");
  c.SetClosed(false);
  c.ChangeDirection();
  // Once open, the contour is reversed as a whole, so A D C B becomes B C D A and the start moves
  // to the former end.
  EXPECT_EQ(Letters(c), "BCDA");
}

TEST(Contour, EqualsUpToRotationAndReversal) {
  TContour a(TBezierCurve::bcQuadraticTTF), b(TBezierCurve::bcQuadraticTTF), r(TBezierCurve::bcQuadraticTTF),
      off(TBezierCurve::bcQuadraticTTF);
  Fill(a, {{0, 0}, {10, 10}, {20, 0}});
  // The same triangle started one point later, with a Y of 10.2 for 10, so Equals has to allow for
  // both a shifted start and a deviation of 0.2.
  Fill(b, {{10, 10.2}, {20, 0}, {0, 0}});
  Fill(r, {{0, 0}, {20, 0}, {10, 10}});
  // The coordinates match those of a, but the middle point is off-curve, which is enough to make
  // the contours differ.
  Fill(off, {{0, 0}, {10, 10, false}, {20, 0}});
  EXPECT_TRUE(a.Equals(b));
  EXPECT_TRUE(a.Equals(r));
  EXPECT_FALSE(a.Equals(off));
  // Two contours without points do not count as equal, so callers cannot take Equals as true for a
  // pair of empty ones.
  EXPECT_FALSE(TContour(TBezierCurve::bcQuadraticTTF).Equals(TContour(TBezierCurve::bcQuadraticTTF)));
}

TEST(Contour, Bookkeeping) {
  TContour c(TBezierCurve::bcQuadraticTTF);
  // With no points there is none left unmarked, so an empty contour reports cdsAll and not a state
  // of its own.
  EXPECT_EQ(c.ContourDeletionState(), TContourDeletionState::cdsAll);
  EXPECT_EQ(c.DiverseCount(), 0);
  Fill(c, {{5, 5}, {5, 5}, {5, 5}, {5, 5}, {5, 5}});
  // A range whose start lies after its end wraps round the contour: 3, 4, 0 and 1 make four
  // points.
  EXPECT_EQ(c.NumberOfPointsInRange(3, 1), 4);
  // Five points on the same spot count as one diverse point.
  EXPECT_EQ(c.DiverseCount(), 1);
  c[2]->MarkForDeletion();
  EXPECT_EQ(c.ContourDeletionState(), TContourDeletionState::cdsSome);
  int32_t next = 0;
  // The search begins after the given index: from 1 it passes the marked point 2 and stops at 3,
  // although point 1 itself is unmarked.
  EXPECT_TRUE(c.NextNotMarkedForDeletion(1, next));
  EXPECT_EQ(next, 3);

  TContour r(TBezierCurve::bcQuadraticTTF);
  Fill(r, {{2.5, 3.5}, {-2.5, 0.5}});
  r.RoundCoordinates();
  // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4, and below, -2.5 becomes -2
  // and 0.5 becomes 0. Rounding halves upwards would give 3 and 1 for the first and the last.
  EXPECT_EQ(r[0]->Coordinate, (TCoordinatePoint{2, 4}));
  EXPECT_EQ(r[1]->Coordinate, (TCoordinatePoint{-2, 0}));
}

TEST(Contour, AddFromContourHandsThePointsOver) {
  TContour target(TBezierCurve::bcQuadraticTTF);
  TTrueTypePoint* moved = nullptr;
  {
    // The source lives in an inner scope so that it is destroyed before the target is examined; a
    // point still owned by it would be gone by then.
    TContour source(TBezierCurve::bcQuadraticTTF);
    moved = source.AddNewPointDouble(1, 2, true);
    target.AddFromContour(source);
    EXPECT_EQ(source.Count(), 0);
    // The source gives up ownership together with its points, so its destructor leaves the moved
    // ones alone.
    EXPECT_FALSE(source.OwnsObjects());
  }
  ASSERT_EQ(target.Count(), 1);
  EXPECT_EQ(target[0], moved);
  EXPECT_EQ(moved->Coordinate, (TCoordinatePoint{1, 2}));  // still alive
}

// Editing code holds point pointers across inserts and deletes of other
// points; the points live in blocks that grow, so this crosses several.
TEST(ContourPoints, KeepTheirAddressesWhileOthersComeAndGo) {
  TContour c(TBezierCurve::bcQuadraticTTF);
  std::vector<TTrueTypePoint*> made;
  for (int i = 0; i < 100; ++i) made.push_back(c.AddNewPointDouble(i, 0, true));
  // Each insert at the front shifts all indexes by one, so from here on a point can only be found
  // again through its address.
  for (int i = 0; i < 50; ++i) c.InsertNewCoordinatePoint(0, {-1.0 - i, 1}, false);
  // Removes 99, 96 and so on down to 0, which is 34 points. The index is looked up anew each time
  // because the earlier inserts and deletes have shifted it.
  for (int i = 99; i >= 0; i -= 3) c.Delete(c.IndexOf(made[i]));
  for (int i = 0; i < 30; ++i) c.AddNewPointDouble(1000 + i, 2, true);  // reuse the freed places
  for (int i = 0; i < 100; ++i) {
    // These points were deleted above, so their pointers must not be read any more.
    if (i % 3 == 0) continue;
    ASSERT_GE(c.IndexOf(made[i]), 0) << i;
    EXPECT_EQ(made[i]->Coordinate, (TCoordinatePoint{double(i), 0})) << i;
  }
  // 100 appended and 50 inserted, less 34 deleted, plus 30 appended again: 146.
  EXPECT_EQ(c.Count(), 100 + 50 - 34 + 30);
  // What leaves the contour is the caller's own object.
  std::unique_ptr<TTrueTypePoint> out(c.Extract(c.IndexOf(made[1])));
  // Adding a point after the extraction would overwrite the extracted one if its place were still
  // considered free storage of the contour.
  c.AddNewPointDouble(7, 7, true);
  EXPECT_EQ(out->Coordinate, (TCoordinatePoint{1, 0}));
  // A point object handed in stays that object and goes with the contour.
  auto* handed = new TTrueTypePoint({5, 5}, true);
  c.Insert(0, handed);
  EXPECT_EQ(c[0], handed);
  c.Delete(0);
  // This one is left in the contour, so the destructor has to deal with a separately allocated
  // point among those the contour made itself.
  c.Insert(0, new TTrueTypePoint({6, 6}, false));
}

// A contour handed its points in one block (as the readers do) keeps them as
// a run; the first edit turns it into a list, and every point keeps its
// address and its place in the order.
TEST(ContourPoints, ABlockHandedOverKeepsItsAddressesThroughEdits) {
  std::vector<TTrueTypePoint> values;
  for (int i = 0; i < 6; ++i) values.emplace_back(TCoordinatePoint{double(i), double(-i)}, i % 2 == 0);
  TContour c(TBezierCurve::bcQuadraticTTF);
  // The vector remains in use as the reference for the comparisons below, and its first two points
  // are added a second time later.
  c.AddPoints(values.data(), static_cast<int32_t>(values.size()));
  ASSERT_EQ(c.Count(), 6);
  std::vector<TTrueTypePoint*> read;
  // Addresses are collected by index before any edit; they identify the points once the order
  // changes.
  for (int32_t i = 0; i < c.Count(); ++i) read.push_back(c[i]);
  for (int32_t i = 0; i < c.Count(); ++i) {
    EXPECT_TRUE(c[i]->IsEqual(values[i])) << i;
    EXPECT_EQ(c.IndexOf(read[i]), i);
  }
  // The order is now 0 1 2 X 3 4 5, and the delete that follows leaves 1 2 X 3 4 5. read[0] is
  // dangling from then on and therefore missing from the expected list.
  TTrueTypePoint* added = c.InsertNewCoordinatePoint(3, {9, 9}, false);
  c.Delete(0);
  c.Reverse();
  c.SetFirstPoint(2);
  // Reversed 1 2 X 3 4 5 is 5 4 3 X 2 1; from its third point on: 3 X 2 1 5 4.
  const std::vector<TTrueTypePoint*> expected = {read[3], added, read[2], read[1], read[5], read[4]};
  ASSERT_EQ(c.Count(), 6);
  for (int32_t i = 0; i < c.Count(); ++i) EXPECT_EQ(c[i], expected[i]) << i;
  EXPECT_EQ(read[3]->Coordinate, (TCoordinatePoint{3, -3}));
  // Appending another block to a contour that has points adds to its list.
  c.AddPoints(values.data(), 2);
  ASSERT_EQ(c.Count(), 8);
  // Index 7 is the last of 6 + 2 points and so matches the second point of the added block.
  EXPECT_TRUE(c[7]->IsEqual(values[1]));
  TContour copy(TBezierCurve::bcCubicCFF);
  copy.Assign(c);
  ASSERT_EQ(copy.Count(), 8);
  for (int32_t i = 0; i < copy.Count(); ++i) EXPECT_TRUE(copy[i]->IsEqual(*c[i])) << i;
}

TEST(ContourPoints, PackingLeavesOneArrayWithTheSameValues) {
  TContour c(TBezierCurve::bcCubicCFF);
  // Marking the points virtual gives them a flag that packing could lose. The delete and the
  // insert below then disturb the storage, so that it no longer simply follows the point order.
  for (int i = 0; i < 40; ++i) c.AddNewPointDouble(i, -i, i % 3 == 0)->MarkVirtual();
  c.Delete(5);
  c.InsertNewCoordinatePoint(2, {0.5, 0.5}, true);
  std::vector<TTrueTypePoint> before;
  // Values are copied here, not pointers, because packing may move the points to other addresses.
  for (int32_t i = 0; i < c.Count(); ++i) before.push_back(*c[i]);
  c.PackPoints();
  ASSERT_EQ(c.Count(), static_cast<int32_t>(before.size()));
  for (int32_t i = 0; i < c.Count(); ++i) {
    EXPECT_TRUE(c[i]->IsEqual(before[i]) && c[i]->Flags == before[i].Flags) << i;
    if (i > 0) {
      // Consecutive points have to be neighbours in memory, which holds only if all of them lie in
      // one array in contour order.
      EXPECT_EQ(c[i], c[i - 1] + 1) << i;
    }
  }
  TContour copy(TBezierCurve::bcQuadraticTTF);
  copy.Assign(c);
  EXPECT_TRUE(copy.Equals(c));
}

TEST(ContourStreams, RoundTripByteForByte) {
  TContour c(TBezierCurve::bcCubicCFF);
  Fill(c, {{0.25, -1}, {10.5, 20, false}, {30, 40.125, false}, {50, 0}});
  c.SetClosed(false);
  for (bool project : {true, false}) {
    TMemoryStream first, second;
    project ? c.SaveToProjectStream(first) : c.SaveToStream(first);
    // The project form has a 2-byte curve type, a closed byte and a 4-byte count, then 18 bytes a
    // point: 7 + 72 = 79. The compact form has a 2-byte count and 17 bytes a point: 5 + 68 = 73.
    EXPECT_EQ(first.Size(), project ? 7 + 18 * 4 : 5 + 17 * 4);
    first.Seek(0, TSeekOrigin::soBeginning);
    // Starts out quadratic and closed, the opposite of what was saved, so both properties can only
    // come from the stream.
    TContour back(TBezierCurve::bcQuadraticTTF);
    project ? back.LoadFromProjectStream(first, 3) : back.LoadFromStream(first);
    EXPECT_EQ(back.BezierCurve(), TBezierCurve::bcCubicCFF);
    EXPECT_FALSE(back.Closed());
    project ? back.SaveToProjectStream(second) : back.SaveToStream(second);
    ASSERT_EQ(first.Size(), second.Size());
    // Comparing the bytes of a second save also covers whatever the point records hold beyond the
    // values checked above.
    EXPECT_EQ(0, memcmp(first.Memory(), second.Memory(), first.Size()));
  }
}

TEST(ContourStreams, OldProjectBlocksHaveNoClosedByte) {
  TMemoryStream s;
  // The old layout goes straight from the curve type to the count. A reader expecting a closed
  // byte here would take the first byte of the count for it and misread the rest.
  WriteBigEndianWord(s, 0);
  WriteBigEndianCardinal(s, 1);
  TTrueTypePoint({3, 4}, true).SaveToProjectStream(s);
  s.Seek(0, TSeekOrigin::soBeginning);
  TContour c(TBezierCurve::bcQuadraticTTF);
  // Set to open beforehand because the block says nothing about it: loading has to keep the
  // present state and not fall back to closed.
  c.SetClosed(false);
  c.LoadFromProjectStream(s, 2);
  EXPECT_FALSE(c.Closed());
  ASSERT_EQ(c.Count(), 1);
  EXPECT_EQ(c[0]->Coordinate, (TCoordinatePoint{3, 4}));
}

TEST(ContourStreams, BadCountsAndTruncatedBlocksLeaveTheContour) {
  // Builds a version 3 project block that announces aCount points but contains only aPoints,
  // rewound and ready to load.
  auto block = [](uint32_t aCount, int aPoints) {
    auto s = std::make_unique<TMemoryStream>();
    WriteBigEndianWord(*s, 1);
    WriteByte(*s, 1);
    WriteBigEndianCardinal(*s, aCount);
    for (int i = 0; i < aPoints; ++i) TTrueTypePoint({1, 1}, true).SaveToProjectStream(*s);
    s->Seek(0, TSeekOrigin::soBeginning);
    return s;
  };
  TContour c(TBezierCurve::bcQuadraticTTF);
  Fill(c, {{1, 2}, {3, 4}});
  // The first count is -1 when taken as a signed 32-bit number, the second is the largest positive
  // one, and the third is plausible but one point short. Each has to fail before the contour is
  // touched, so its points and its curve type both stay.
  for (auto& s : {block(0xFFFFFFFF, 0), block(0x7FFFFFFF, 1), block(3, 2)}) {
    EXPECT_THROW(c.LoadFromProjectStream(*s, 3), EReadError);
    EXPECT_EQ(c.Count(), 2);
    EXPECT_EQ(c.BezierCurve(), TBezierCurve::bcQuadraticTTF);
  }
  TMemoryStream compact;
  WriteBigEndianWord(compact, 0);
  WriteByte(compact, 1);
  // Announces 65535 points in the compact form with no point data behind it.
  WriteBigEndianWord(compact, 0xFFFF);
  compact.Seek(0, TSeekOrigin::soBeginning);
  EXPECT_THROW(c.LoadFromStream(compact), EReadError);
  EXPECT_EQ(c.Count(), 2);
}

TEST(ContourStreams, TheCompactFormRefusesMoreThan65535Points) {
  TContour c(TBezierCurve::bcQuadraticTTF);
  // One point more than the 16-bit count of the compact form can express.
  for (int i = 0; i < 65536; ++i) c.AddNewPoint(i % 100, i / 100, true);
  TMemoryStream s;
  EXPECT_THROW(c.SaveToStream(s), EContourError);
  // The count is checked before anything is written, so a refused save leaves no partial header in
  // the stream.
  EXPECT_EQ(s.Size(), 0);
  // Brings the contour to 65535 points, the largest count that fits, which has to survive a round
  // trip.
  c.Delete(0);
  c.SaveToStream(s);
  s.Seek(0, TSeekOrigin::soBeginning);
  TContour back(TBezierCurve::bcQuadraticTTF);
  back.LoadFromStream(s);
  EXPECT_EQ(back.Count(), 65535);
}

// Lists the segment types in walking order. The abort flag is set after the segment is recorded,
// so aStopAfter = 1 yields exactly one; the default is far above the segment counts used here.
std::vector<TSegmentType> Walk(const TContour& c, int aStopAfter = 1000) {
  std::vector<TSegmentType> types;
  c.IterateSegments([&](const TContourSegment& s, bool& abort) {
    types.push_back(s.SegmentType);
    abort = int(types.size()) >= aStopAfter;
  });
  return types;
}

TEST(SegmentWalk, ImpliedPointsUndefinedSegmentsAndClosing) {
  TContour offs(TBezierCurve::bcQuadraticTTF);
  Fill(offs, {{0, 0, false}, {100, 0, false}, {100, 100, false}, {0, 100, false}});
  int n = 0;
  offs.IterateSegments([&](const TContourSegment& s, bool&) {
    ++n;
    EXPECT_EQ(s.SegmentType, TSegmentType::stQuadratic);
    EXPECT_TRUE(s.FirstPointVirtual());
    EXPECT_TRUE(s.LastPointVirtual());
  });
  EXPECT_EQ(n, 4);
  const TContourSegment first = offs.GetSegmentAt(0);
  // The implied point halfway between the off-curve points (100, 0) and (100, 100).
  EXPECT_EQ(first.LastPoint(), (TCoordinatePoint{100, 50}));

  TContour cubic(TBezierCurve::bcCubicCFF);
  // A cubic needs two off-curve points, so the stretch with a single one is undefined and is left
  // out of the walk. What remains is the line from 20 to 30 and the closing line back to the
  // start.
  Fill(cubic, {{0, 0}, {10, 10, false}, {20, 0}, {30, 0}});
  EXPECT_EQ(Walk(cubic), (std::vector<TSegmentType>{TSegmentType::stLine, TSegmentType::stLine}));

  TContour abc(TBezierCurve::bcQuadraticTTF);
  Fill(abc, {{0, 0}, {1, 0}, {2, 0}});
  // Three points give three lines when closed, the last leading back to the start; opening the
  // contour below removes that one.
  EXPECT_EQ(Walk(abc).size(), 3u);
  EXPECT_EQ(Walk(abc, 1).size(), 1u);
  abc.SetClosed(false);
  EXPECT_EQ(Walk(abc).size(), 2u);
  // The contour is open at this point, yet the segment before the first is still looked up by
  // wrapping round to the last point.
  EXPECT_EQ(abc.GetSegmentAt(0).GetPrevSegment().FirstIndex, 2);  // found through a negative index
}

TEST(PathText, Cases) {
  // After the initial M the numbers are steps from the previous point, a repeated command letter
  // is dropped and a minus sign doubles as the separator. Coordinates are rounded before the steps
  // are taken: 0.4 and 1.6 become 0 and 2, a step of 2, whereas the rounded difference would be 1.
  // Closing adds the line back to the start and then z, and a lone point yields just M and z.
  const struct { std::vector<TPt> Points; bool Closed; const char* Path; } cases[] = {
      {{{0, 0}, {0, 100}, {100, 100}, {100, 0}}, true, "M0 0l0 100 100 0 0-100-100 0 z"},
      {{{0, 0}, {0, 100}, {100, 100}, {100, 0}}, false, "M0 0l0 100 100 0 0-100"},
      {{{0.4, 0}, {1.6, 0}}, false, "M0 0l2 0"},
      {{{0, 0}, {50, 100, false}, {100, 0}}, true, "M0 0q50 100 100 0l-100 0 z"},
      {{{7, -3}}, true, "M7-3 z"},
  };
  for (const auto& c : cases) {
    TContour contour(TBezierCurve::bcQuadraticTTF);
    Fill(contour, c.Points);
    contour.SetClosed(c.Closed);
    EXPECT_EQ(contour.ToPath(), c.Path);
  }
}

}  // namespace
}  // namespace vf

namespace vf {
namespace {

TEST(CrossingClassifier, TouchingAndCrossing) {
  // A square, and a diamond whose corner touches the square's top side from above
  // or pokes through it.
  TContour square(TBezierCurve::bcQuadraticTTF), touch(TBezierCurve::bcQuadraticTTF), cross(TBezierCurve::bcQuadraticTTF);
  test::Fill(square, {{0, 0}, {0, 100}, {100, 100}, {100, 0}});
  test::Fill(touch, {{50, 100}, {30, 150}, {50, 200}, {70, 150}});
  test::Fill(cross, {{50, 80}, {30, 150}, {50, 200}, {70, 150}});
  // Segment 1 is the top side, from (0, 100) to (100, 100).
  const TContourSegment top = square.GetSegmentAt(1);
  TCoordinateList touching, crossing;
  TContourIterationIntersecting v;
  v.TouchingPoints = &touching;
  v.TheIntersectingPoints = &crossing;
  v.Init();
  // The diamond's segment starts on the top side and leads up to (30, 150). Its neighbour at that
  // corner also comes from above, so the outline never gets inside the square: a touching point,
  // not a crossing.
  v.ProcessMatch({50, 100}, top, touch.GetSegmentAt(0));
  EXPECT_FALSE(v.Intersecting);
  EXPECT_EQ(touching.size(), 1u);
  TContourIterationIntersecting w;  // no lists: it still decides
  w.Init();
  // This segment runs from (50, 80), below the top side, to (30, 150) above it, so it changes
  // sides.
  w.ProcessMatch({40, 100}, top, cross.GetSegmentAt(0));
  EXPECT_TRUE(w.Intersecting);
}

}  // namespace
}  // namespace vf

namespace vf {
namespace {

TEST(Contour, MoveRangeToExcludesItsEndAndWraps) {
  TContour c(TBezierCurve::bcQuadraticTTF), target(TBezierCurve::bcQuadraticTTF);
  test::Fill(c, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
  c.MoveRangeTo(target, 3, 1);  // D E, then A
  EXPECT_EQ(Letters(target), "DEA");
  // Indexes 3, 4 and 0 have left; the end index 1 stays behind as the new first point.
  EXPECT_EQ(Letters(c), "BC");
  TTrueTypePoint stranger({9, 9}, true);
  // The reference point is not in this contour, so there is no position to insert at; the call
  // throws and adds nothing.
  EXPECT_THROW(c.InsertNewCoordinatePointBefore(&stranger, {1, 1}, true), EArgumentOutOfRangeException);
  EXPECT_EQ(c.Count(), 2);
}

}  // namespace
}  // namespace vf
