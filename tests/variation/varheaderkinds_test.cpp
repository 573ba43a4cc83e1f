/*
 * Exercises the variation headers that carry one particular kind of delta: advance width, font
 * metrics, GPOS values and anchor points. A header is built from a start, peak and end tuple, gets
 * its deltas by hand or as the difference of two masters, and is then asked whether it is useless,
 * applied to running sums at a location, or merged with a neighbour in its list. The tuples have a
 * single axis, so each weight can be worked out by hand.
 */
#include "variation/varheaderkinds.h"

#include <gtest/gtest.h>

#include "variation/variationmetrics.h"

namespace vf {
namespace {

const TVarTuple kZero{0}, kHalf{0.5}, kOne{1};

TEST(VarHeaderKinds, UselessWhenNothingRoundsToAUnit) {
  TTupleVariationHeaderAdvanceWidth aw(kZero, kOne, kOne);
  EXPECT_TRUE(aw.Useless());
  aw.SetDeltaAdvanceWidth(-1);
  EXPECT_FALSE(aw.Useless());

  TFontMetricsHeader metrics(kZero, kOne, kOne, nullptr);
  EXPECT_EQ(metrics.fDeltas.Count(), TVariationMetrics::kValueCount);
  EXPECT_TRUE(metrics.Useless());
  metrics.fDeltas.Put(37, 1);
  EXPECT_FALSE(metrics.Useless());

  TFontMetricsExHeader ex(kZero, kOne, kOne, nullptr);
  // Deltas are judged after rounding to whole units: -0.49 counts as 0, while 0.5 below already
  // counts as 1.
  ex.fDeltas[3] = -0.49f;
  EXPECT_TRUE(ex.Useless());
  ex.fDeltas[3] = 0.5f;
  EXPECT_FALSE(ex.Useless());

  TAnchorVariationHeaderEx anchors(kZero, kOne, kOne);
  anchors.fDeltas = {{0.4, -0.4}, {0, 0}};
  EXPECT_TRUE(anchors.Useless());
  // Minus a half must count too, and it sits in Y of the last anchor, so both coordinates of each
  // anchor have to be looked at.
  anchors.fDeltas[1].Y = -0.5;
  EXPECT_FALSE(anchors.Useless());
}

TEST(VarHeaderKinds, GPOSValueDeltasByDeviceField) {
  TGPOSValueHeader h(kZero, kOne, kOne, nullptr);
  for (int i = 0; i < 4; ++i) h.fDeltas.Put(i, 10 * (i + 1));
  const std::pair<TValueFormat, int32_t> cases[] = {
      {TValueFormat::vfXPlaDevice, 10}, {TValueFormat::vfYPlaDevice, 20}, {TValueFormat::vfXAdvDevice, 30},
      {TValueFormat::vfYAdvDevice, 40}, {TValueFormat::vfXPlacement, 0},  {TValueFormat::vfXAdvance, 0}};
  for (const auto& [format, delta] : cases) EXPECT_EQ(h.GetSingleValue(format), delta) << static_cast<int>(format);

  TSingleList sums;
  // Halfway up the region the weight is 0.5, so 10, 20, 30, 40 add 5, 10, 15, 20 to the list,
  // which starts empty.
  h.Apply(sums, kHalf, false);
  h.Apply(sums, TVarTuple{0.00005}, false);  // weighs nothing
  EXPECT_EQ(sums.Values(), (std::vector<float>{5, 10, 15, 20}));
}

TEST(VarHeaderKinds, MetricsDeltasArePeakMinusDefault) {
  TVariationMetricsInterpolated regular(kZero), bold(kOne);
  const TTag xhgt("xhgt"), cpht("cpht");
  bold.ProcessDelta(xhgt, 30);
  bold.ProcessDelta(cpht, -12);
  TFontMetricsHeader h(kZero, kOne, kOne, nullptr);
  h.BuildDeltas(regular, bold);
  const auto& tags = TVariationMetrics::Tags();
  // Slot i of the header belongs to Tags()[i]; tags without a delta must come out as 0.
  for (int i = 0; i < TVariationMetrics::kValueCount; ++i)
    EXPECT_EQ(h.Delta(i), tags[static_cast<size_t>(i)] == xhgt ? 30 : tags[static_cast<size_t>(i)] == cpht ? -12 : 0)
        << i;

  TVariationMetricsExInterpolated a(kZero), b(kOne);
  b.fAscender = 20, b.fDescender = -5, b.fLineGap = 3, b.fItalicAngle = -11.5;
  TFontMetricsExHeader ex(kZero, kOne, kOne, nullptr);
  ex.BuildDeltas(a, b);
  EXPECT_EQ(ex.fDeltas.Values(), (std::vector<float>{20, -5, 3, -11.5f}));
}

TEST(VarHeaderKinds, AnchorHeadersOnALineCombine) {
  TAnchorVariationHeadersEx list(nullptr);
  list.Add(std::make_unique<TAnchorVariationHeaderEx>(kZero, kHalf, kOne)).fDeltas = {{10, -4}, {3, 0}};
  list.Add(std::make_unique<TAnchorVariationHeaderEx>(kHalf, kOne, kOne)).fDeltas = {{20, -8}, {6, 0.2}};
  // The result is the largest |first - factor * second|: 20 - 2 * 10 and 6 - 2 * 3 give 0, but 0.2
  // - 2 * 0 leaves 0.2.
  EXPECT_DOUBLE_EQ(list.DeltaDeviation(1, 0, 2), 0.2);
  list.DoCombineEx();
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list[0].StartTuple()[0], 0);
  EXPECT_EQ(list[0].GetSingleDelta(1), (TCoordinatePoint{6, 0.2}));
  EXPECT_THROW(list[0].GetSingleDelta(2), EArgumentOutOfRangeException);

  TCoordinatePointList sums;
  list[0].Apply(sums, TVarTuple{0.25}, false);
  EXPECT_EQ(sums, (TCoordinatePointList{{5, -2}, {1.5, 0.05}}));
}

TEST(VarHeaderKinds, AdvanceWidthDeviation) {
  TTupleVariationHeadersAdvanceWidth list(nullptr);
  list.Add(std::make_unique<TTupleVariationHeaderAdvanceWidth>(kZero, kHalf, kOne)).SetDeltaAdvanceWidth(10);
  list.Add(std::make_unique<TTupleVariationHeaderAdvanceWidth>(kHalf, kOne, kOne)).SetDeltaAdvanceWidth(21);
  EXPECT_DOUBLE_EQ(list.DeltaDeviation(1, 0, 2), 1);
  EXPECT_DOUBLE_EQ(list.DeltaDeviation(0, 1, 0.5), 0.5);
}

}  // namespace
}  // namespace vf
