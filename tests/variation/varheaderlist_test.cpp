/*
 * Checks when two headers of a list may be merged into one without changing the interpolated
 * deltas, and when they must stay apart. The helpers fill a list, sum its weighted deltas at a
 * location and print a region. The tests then run DoCombineEx, which rewrites the list in place,
 * and look at what is left. The last test covers the two questions merging rests on: whether
 * deltas round to nothing and how far two sets of them deviate.
 */
#include "variation/varheaderlist.h"

#include <gtest/gtest.h>

namespace vf {
namespace {

using THeaders = TObjectVarIntegerHeaderList<TVarIntegerHeader>;

// The list owns the header, so the returned reference is good only while the header stays in it;
// DoCombineEx may remove it.
TVarIntegerHeader& AddHeader(THeaders& aList, TVarTuple aStart, TVarTuple aPeak, TVarTuple aEnd,
                             std::initializer_list<int32_t> aDeltas) {
  auto& h = aList.Add(std::make_unique<TVarIntegerHeader>(aStart, aPeak, aEnd));
  for (int32_t d : aDeltas) h.fDeltas.Add(d);
  return h;
}

// The deltas the headers give at a location.
std::vector<double> Interpolate(const THeaders& aList, const TVarTuple& aAt, int aCount) {
  std::vector<double> sum(static_cast<size_t>(aCount), 0);
  for (int i = 0; i < aList.Count(); ++i) {
    const double s = aList[i].CalcAxisScalar(aAt);
    // Each header needs at least aCount deltas, as they are indexed without looking at their
    // number.
    for (int k = 0; k < aCount; ++k) sum[static_cast<size_t>(k)] += s * aList[i].fDeltas[k];
  }
  return sum;
}

std::string RegionText(const TVariationRegion& r) {
  return r.StartTuple().ToLogString() + " " + r.PeakTuple().ToLogString() + " " + r.EndTuple().ToLogString();
}

TEST(VarHeaderList, MastersOnALineCombine) {
  THeaders list(nullptr);
  AddHeader(list, {0}, {0.5}, {1}, {10, -4});
  AddHeader(list, {0.5}, {1}, {1}, {20, -8});
  // Taken before combining, as the list is changed in place. At 0.75 both headers weigh 0.5,
  // giving 5 + 10 = 15; the merged header weighs 0.75 and gives 0.75 * 20 = 15.
  const std::vector<double> at[] = {Interpolate(list, {0.25}, 2), Interpolate(list, {0.5}, 2),
                                    Interpolate(list, {0.75}, 2), Interpolate(list, {1}, 2)};
  list.DoCombineEx();
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list[0].fDeltas.ToCommaSeparated(), "20,-8");
  EXPECT_EQ(list[0].StartTuple()[0], 0);
  EXPECT_EQ(list[0].PeakTuple()[0], 1);
  EXPECT_EQ(list[0].EndTuple()[0], 1);
  const double where[] = {0.25, 0.5, 0.75, 1};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Interpolate(list, {where[i]}, 2), at[i]) << where[i];
}

TEST(VarHeaderList, WhatDoesNotCombine) {
  {  // differs on two axes
    THeaders list(nullptr);
    // The deltas do lie on a line, but weights multiply across axes: at (0.25, 0.25) this header
    // gives 0.5 * 0.5 * 10 = 2.5, while one merged header would give 0.25 * 0.25 * 20 = 1.25.
    AddHeader(list, {0, 0}, {0.5, 0.5}, {1, 1}, {10});
    AddHeader(list, {0.5, 0.5}, {1, 1}, {1, 1}, {20});
    list.DoCombineEx();
    EXPECT_EQ(list.Count(), 2);
  }
  for (bool incompatibleFar : {true, false}) {  // an incompatible header neither goes nor absorbs
    THeaders list(nullptr);
    AddHeader(list, {0}, {0.5}, {1}, {10});
    AddHeader(list, {0.5}, {1}, {1}, {20});
    list[incompatibleFar ? 1 : 0].SetIncompatible(true);
    list.DoCombineEx();
    EXPECT_EQ(list.Count(), 2);
  }
  {  // the far header's weight at the near peak is 0.5, the tolerance a
     // quarter of it: a deviation of exactly 0.125 stays, 0.124 goes
    for (const auto& [nearDelta, expected] : {std::pair{8.125, 2}, std::pair{8.124, 1}}) {
      TObjectVarSingleHeaderList<TVarSingleHeader> singles(nullptr);
      auto& nearHeader = singles.Add(std::make_unique<TVarSingleHeader>(TVarTuple{0}, TVarTuple{0.5}, TVarTuple{1}));
      nearHeader.fDeltas.Add(static_cast<float>(nearDelta));
      auto& farHeader = singles.Add(std::make_unique<TVarSingleHeader>(TVarTuple{0.5}, TVarTuple{1}, TVarTuple{1}));
      farHeader.fDeltas.Add(16);
      // The 8 is 0.5 * 16, the far delta at the near peak. The margin is needed because 8.124 has
      // no exact float.
      EXPECT_NEAR(singles.DeltaDeviation(0, 1, 0.5), nearDelta - 8, 1e-6);
      singles.DoCombineEx();
      EXPECT_EQ(singles.Count(), expected) << nearDelta;
    }
  }
}

TEST(VarHeaderList, HalvesOfAnAxisIndependentHeader) {
  // Equal peaks, the regions differ only in their end on axis 0.
  THeaders list(nullptr);
  // With equal deltas the merged region takes the lower start and the higher end on axis 0, -1 to
  // 0.8.
  AddHeader(list, {-1, 0}, {0, 1}, {0, 1}, {7, 3});
  AddHeader(list, {0, 0}, {0, 1}, {0.8, 1}, {7, 3});
  list.DoCombineEx();
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(RegionText(list[0]), RegionText(TVariationRegion({-1, 0}, {0, 1}, {0.8, 1})));
}

TEST(VarHeaderList, UselessAndDeviation) {
  THeaders list(nullptr);
  EXPECT_TRUE(list.Useless());
  AddHeader(list, {0}, {1}, {1}, {0, 0});
  EXPECT_TRUE(list.Useless());
  AddHeader(list, {-1}, {-1}, {0}, {0, 2, 5});
  EXPECT_FALSE(list.Useless());
  // Only the deltas of the first header are walked: |0 - 2 * 2| = 4, and the 5 is left out. The
  // other way round, the third delta has no partner and the call throws.
  EXPECT_EQ(list.DeltaDeviation(0, 1, 2), 4);
  EXPECT_THROW(list.DeltaDeviation(1, 0, 1), EArgumentOutOfRangeException);

  TVarSingleHeader singles({0}, {1}, {1});
  singles.fDeltas.Add(0.49f);
  singles.fDeltas.Add(-0.49f);
  EXPECT_TRUE(singles.Useless());
  singles.fDeltas.Add(-0.5f);
  EXPECT_FALSE(singles.Useless());
  struct TDefault : TObjectEx {} defaultObject;
  THeaders withDefault(&defaultObject);
  EXPECT_EQ(withDefault.Default(), &defaultObject);
}

}  // namespace
}  // namespace vf
