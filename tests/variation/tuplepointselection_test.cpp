/*
 * Checks how the point numbers of a glyph tuple are picked before it is saved: which points have
 * to be listed, what the candidate lists cost in bytes, and when several tuples share one list.
 * Contours and deltas go to PrepareTuplePoints, which stores three candidate sets and their sizes
 * in a header; prepared headers then go to the sharing step. That order matters, because the
 * savings are worked out from the stored sizes. The main glyph is a straight line whose inner
 * points can be interpolated exactly, so the expected lists can be derived by hand.
 */
#include "variation/tuplepointselection.h"

#include <gtest/gtest.h>

#include "foundation/exceptions.h"
#include "geometry/contour.h"

namespace vf {
namespace {

// The save-time fields of a glyph tuple header.
struct TTestHeader {
  bool fHasPrivatePointNumbers = false;
  bool fEmpty = false;
  // Suffix 0 is the candidate that uses all points, 1 the full list of active positions, 2 the
  // list thinned by interpolation. The sizes below follow the same suffixes.
  TPackedPointNumbers fPrivatePointNumbers, fPPN0, fPPN1, fPPN2;
  int fVarSize0 = 0, fVarSize1 = 0, fVarSize2 = 0;
  int fTotalSize0 = 0, fTotalSize1 = 0, fTotalSize2 = 0, fTotalSizeMin = 0;
};

struct TGlyph {
  std::vector<std::unique_ptr<TContour>> fOwned;
  // Borrowed from fOwned. The contours live on the heap, so these pointers stay valid when the
  // vectors grow or the glyph is returned by value.
  std::vector<const TContour*> fContours;
  void AddContour(std::initializer_list<TCoordinatePoint> aPoints) {
    fOwned.push_back(std::make_unique<TContour>(TBezierCurve::bcQuadraticTTF));
    for (const auto& p : aPoints) fOwned.back()->AddNewPointDouble(p.X, p.Y, true);
    fContours.push_back(fOwned.back().get());
  }
};

// Points 0 .. 39 on a straight line whose deltas follow it, then three that
// nothing reproduces; four phantom points with an advance-width delta.
TGlyph LineGlyph() {
  TGlyph g;
  g.AddContour({});
  TContour& c = *g.fOwned.back();
  for (int i = 0; i < 40; ++i) c.AddNewPointDouble(10 * i, 0, true);
  c.AddNewPointDouble(390, 50, true);
  c.AddNewPointDouble(200, 80, true);
  c.AddNewPointDouble(0, 50, true);
  return g;
}
TCoordinatePointList LineDeltas() {
  TCoordinatePointList d;
  for (int i = 0; i < 40; ++i) d.push_back({double(i), 0});
  // Points 40 to 42, then the four phantom positions 43 to 46; position 44 holds the advance-width
  // delta of 10.
  for (TCoordinatePoint p : {TCoordinatePoint{47, 3}, {-5, 11}, {9, -6}, {0, 0}, {10, 0}, {0, 0}, {0, 0}})
    d.push_back(p);
  return d;
}
const TCoordinatePointList kLineDeltas = LineDeltas();

TEST(TuplePointSelection, InferredDelta) {
  // Takes two reference coordinates, the point's own coordinate and the two reference deltas: 10 /
  // 40 * 4 = 1.
  EXPECT_EQ(InferredDelta(0, 40, 10, 0, 4), 1);
  EXPECT_EQ(InferredDelta(0, 40, 5, 0, 4), 0);        // 0.5 rounds to even
  EXPECT_EQ(InferredDelta(0, 40, 15, 0, 4), 2);       // 1.5 rounds to even
  EXPECT_EQ(InferredDelta(0, 40, -5, 3, 8), 3);       // outside: the nearer reference
  EXPECT_EQ(InferredDelta(0, 40, 50, 3, 8), 8);
  EXPECT_EQ(InferredDelta(40, 0, 50, 3, 8), 3);
  EXPECT_EQ(InferredDelta(20, 20, 30, 3, 3), 3);      // equal references, equal deltas
  EXPECT_EQ(InferredDelta(20, 20, 30, 3, 4), 0);
}

TEST(TuplePointSelection, Candidates) {
  const TGlyph g = LineGlyph();
  TTestHeader h;
  PrepareTuplePoints(h, {&g.fContours, kLineDeltas});
  EXPECT_TRUE(h.fHasPrivatePointNumbers);
  EXPECT_FALSE(h.fEmpty);
  EXPECT_TRUE(h.fPPN0.UseAll());
  // The 43 outline points, with point 0 listed although its own delta is zero, plus position 44.
  EXPECT_EQ(h.fPPN1.Count(), 44);
  // Points 0 and 39 are enough for the line: point 20 at X 200 gets 200 / 390 * 39 = 20, its own
  // delta.
  EXPECT_EQ(h.fPPN2.ToCommaSeparated(), "0,39,40,41,42,44");
  EXPECT_EQ(h.fVarSize0, TupleDataSize(kLineDeltas, h.fPPN0));
  EXPECT_EQ(h.fTotalSize0, 1 + h.fVarSize0);
  EXPECT_EQ(h.fTotalSize2, h.fPPN2.CalcDataSize() + h.fVarSize2);
  EXPECT_LT(h.fTotalSize2, std::min(h.fTotalSize0, h.fTotalSize1));
  EXPECT_EQ(h.fTotalSizeMin, h.fTotalSize2);
  EXPECT_TRUE(h.fPrivatePointNumbers.MatchesEx(h.fPPN2));

  // The smallest size wins, and a tie goes to the lower index.
  EXPECT_EQ(ChooseTupleCandidate(5, 5, 5), 0);
  EXPECT_EQ(ChooseTupleCandidate(6, 5, 5), 1);
  EXPECT_EQ(ChooseTupleCandidate(6, 5, 4), 2);
  EXPECT_EQ(ChooseTupleCandidate(4, 5, 3), 2);
}

TEST(TuplePointSelection, ContoursThatMoveAlikeOrNotAtAll) {
  TGlyph g;
  g.AddContour({{0, 0}, {10, 0}, {10, 10}});
  g.AddContour({{50, 0}, {60, 0}, {60, 10}, {50, 10}});
  g.AddContour({{80, 0}, {90, 0}, {90, 10}});
  // The first contour stands still and needs no point, the second moves as a whole and needs one,
  // and the third moves unevenly.
  const TCoordinatePointList deltas{{0, 0}, {0, 0},   {0, 0},   {3, -2}, {3, -2}, {3, -2}, {3, -2}, {0.4, 0},
                                    {0, 0}, {0, 0},   {0, 0},   {0, 0},  {0, 0},  {0, 0}};
  for (bool spans : {false, true}) {
    TPackedPointNumbers p;
    BuildTuplePoints({&g.fContours, deltas}, spans, p);
    EXPECT_EQ(p.ToCommaSeparated(), "3,7,8,9") << spans;  // 0.4 is active, though written as 0
  }
  const TCoordinatePointList zeros(14);
  TTestHeader h;
  PrepareTuplePoints(h, {&g.fContours, zeros});
  EXPECT_TRUE(h.fEmpty);

  // Not a simple glyph: every active position.
  TPackedPointNumbers composite;
  BuildTuplePoints({nullptr, TCoordinatePointList{{0, 0}, {1, 0}, {0, 0}, {0, -1}}}, true, composite);
  EXPECT_EQ(composite.ToCommaSeparated(), "1,3");
  TPackedPointNumbers tooFew;
  // The contours have 10 points and so need 14 deltas with the phantoms; 5 are refused.
  EXPECT_THROW(BuildTuplePoints({&g.fContours, TCoordinatePointList(5)}, false, tooFew), EArgumentOutOfRangeException);
}

TEST(TuplePointSelection, SharedPoints) {
  const TGlyph g = LineGlyph();
  // Doubled deltas still follow the line, so the same points are needed while the delta values
  // differ.
  TCoordinatePointList twice = kLineDeltas;
  for (auto& d : twice) d = {2 * d.X, 2 * d.Y};
  TTestHeader a, b, c;
  PrepareTuplePoints(a, {&g.fContours, kLineDeltas});
  PrepareTuplePoints(b, {&g.fContours, twice});
  PrepareTuplePoints(c, {&g.fContours, twice});

  TPackedPointNumbers shared;
  ChooseSharedPoints<TTestHeader>({&a}, shared);  // one tuple never shares
  EXPECT_TRUE(shared.IsEmpty());
  EXPECT_TRUE(a.fHasPrivatePointNumbers);

  TPackedOptimizer<TTestHeader> optimizer;
  optimizer.AddItem(a);
  optimizer.AddItem(b);
  ASSERT_EQ(optimizer.Count(), 3);  // all points, the full list, the span list
  EXPECT_EQ(optimizer[2].Count(), 2);
  const int savings = optimizer[2].CalcSavings();
  // A sharing tuple pays for its deltas alone, and the list is paid for once. If the span list is
  // the cheapest choice for both tuples, the saving is the size of one list.
  EXPECT_EQ(savings, a.fTotalSizeMin - a.fVarSize2 + b.fTotalSizeMin - b.fVarSize2 - a.fPPN2.CalcDataSize());
  ASSERT_GE(savings, 0);
  ChooseSharedPoints<TTestHeader>({&b, &c}, shared);
  EXPECT_TRUE(shared.MatchesEx(b.fPrivatePointNumbers));
  EXPECT_FALSE(b.fHasPrivatePointNumbers);
  EXPECT_FALSE(c.fHasPrivatePointNumbers);
}

TEST(TuplePointSelection, DataSize) {
  // Halves round to even before packing: 0.5 to 0, 1.5 to 2 and -2.5 to -2. Point numbers are not
  // part of this size.
  const TCoordinatePointList deltas{{0.5, 1.5}, {300, -2.5}, {0, 0}};
  TPackedPointNumbers all;
  all.SetUseAll(true);
  // X 0, 300, 0: zero run, word run, zero run; Y 2, -2, 0: one byte run.
  EXPECT_EQ(TupleDataSize(deltas, all), 1 + 3 + 1 + 4);
  EXPECT_EQ(TupleDataSize(deltas, TPackedPointNumbers{1}), 3 + 2);
  EXPECT_THROW(TupleDataSize(deltas, TPackedPointNumbers{3}), EArgumentOutOfRangeException);
}

}  // namespace
}  // namespace vf
