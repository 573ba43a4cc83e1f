/*
 * Checks variation regions, region lists and tuple lists: the scalar a region gives at a location,
 * comparisons with their tolerance, and the binary font form. Most expectations are worked by
 * hand, with plain and extrapolated scalars side by side. The last test draws random regions,
 * writes both scalars to a text file and lets fontTools recompute them in a Python process.
 */
#include "variation/variationregion.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <random>
#include <sstream>

#include "support/fixtures.h"
#include "fontdata/fontdatatypes.h"
#include "foundation/exceptions.h"
#include "foundation/stream.h"
#include "support/peers.h"
#include "variation/variationaxes.h"

namespace vf {
namespace {

using TBytes = std::vector<uint8_t>;

// The number is the index of the location entry to read, and the first flag says that the axis has
// no negative side.
const TAxisSides kBothSides{0, false, false};
const TAxisSides kNoNegativeSide{0, true, false};

TVariationRegion Region1(double s, double p, double e) { return TVariationRegion({s}, {p}, {e}); }

TEST(VariationRegion, AxisScalars) {
  // Each row gives a region's start, peak and end, the location l, and the two expected scalars.
  // For the first row the falling side gives (0 + 0.25) / (0 + 0.5) = 0.5. Extrapolation continues
  // such a line past the axis end: region 0, 0.5, 1 at 1.5 gives (1 - 1.5) / (1 - 0.5) = -1, where
  // the plain scalar is 0.
  const struct {
    double s, p, e, l;
    double plain, extrapolated;
    TAxisSides sides;
  } cases[] = {
      {-1, -0.5, 0, -0.25, 0.5, 0.5, kBothSides},
      {-1, -0.5, 0, -1, 0, 0, kBothSides},
      {-1, -0.5, 0, 0.1, 0, 0, kBothSides},
      {-1, -1, 0, -1.5, 0, 1.5, kBothSides},
      {-0.5, -0.5, 0, -0.75, 0, 0, kBothSides},
      {0, 1, 1, 1.2, 0, 1.2, kBothSides},
      {0, 0.5, 1, 1.5, 0, -1, kBothSides},          // along the falling side
      {0, 0.5, 1, 0.50005, 1, 1, kBothSides},        // within the tolerance of the peak
      {-1, 0, 1, 0.7, 1, 1, kBothSides},             // peak 0: the axis does not count
      {-0.5, 0.5, 1, -0.2, 1, 1, kBothSides},        // crosses zero: ignored
      {0.5, 0.2, 1, 0.9, 1, 1, kBothSides},          // malformed: ignored
      {0, 1, 1, -1.25, 0, -0.25, kNoNegativeSide},   // below the minimum that is the default
      {-1, -1, -1, -1.5, 0, 1, kBothSides},          // a single point keeps its weight
  };
  for (const auto& c : cases) {
    const TVariationRegion r = Region1(c.s, c.p, c.e);
    EXPECT_NEAR(r.CalcAxisScalar({c.l}), c.plain, 1e-12) << c.s << ' ' << c.p << ' ' << c.e << " at " << c.l;
    EXPECT_NEAR(r.CalcAxisScalarExtrapolated({c.l}, {c.sides}), c.extrapolated, 1e-12)
        << c.s << ' ' << c.p << ' ' << c.e << " at " << c.l;
  }
  // With no coordinates there is nothing to multiply, so the product stays at 1.
  EXPECT_EQ(Region1(-1, -0.5, 0).CalcAxisScalar(TVarTuple()), 1);
  // Axis 1 outside its region stops the product at 0.
  const TVariationRegion two({0, 0}, {1, 0.5}, {1, 0.5});
  // The axis scalars multiply: 0.5 / 1 on axis 0 times 0.25 / 0.5 on axis 1 gives 0.25.
  EXPECT_NEAR(two.CalcAxisScalar({0.5, 0.25}), 0.25, 1e-12);
  EXPECT_EQ(two.CalcAxisScalar({0.5, 0.75}), 0);
  // The location index decides which entry an axis reads.
  EXPECT_NEAR(two.CalcAxisScalarExtrapolated({0.5, 0.25}, {{1, false, false}}), 0.5, 1e-12);
  // A location longer than the region throws, and so does a sides entry whose index lies past the
  // end of the location.
  EXPECT_THROW(two.CalcAxisScalar({0.5, 0.25, 0}), EArgumentOutOfRangeException);
  EXPECT_THROW(two.CalcAxisScalarExtrapolated({0.5}, {{1, false, false}}), EArgumentOutOfRangeException);
}

TEST(VariationRegion, ComparisonsAndExtremes) {
  const TVariationRegion a({0, -1}, {0.5, -1}, {1, 0});
  // A difference of 0.00006 still counts as equal and one of 0.0001 does not, so the tolerance
  // lies between them.
  const TVariationRegion nearlyA({0.00006, -1}, {0.5, -1}, {1, 0});
  const TVariationRegion offByAStep({0.0001, -1}, {0.5, -1}, {1, 0});
  EXPECT_TRUE(a.EqualsEx(nearlyA));
  EXPECT_FALSE(a.EqualsEx(offByAStep));

  const TVariationRegion inner({0.2, -0.5}, {0.5, -0.5}, {0.8, 0});
  const TVariationRegion wide({-0.5, -0.5}, {0.5, -0.5}, {0.8, 0});
  // The second argument names an axis to leave out of the test, and -1 leaves out none. The wide
  // region starts at -0.5 on axis 0, below the 0 where a starts, so it fits only when axis 0 is
  // left out.
  EXPECT_TRUE(a.HoldsRegion(inner, -1));
  EXPECT_FALSE(a.HoldsRegion(wide, -1));
  EXPECT_TRUE(a.HoldsRegion(wide, 0));
  EXPECT_FALSE(inner.HoldsRegion(a, -1));
  // Regions with different numbers of axes never hold each other, whatever their ranges.
  EXPECT_FALSE(a.HoldsRegion(Region1(0, 1, 1), -1));

  TVarTuple far, close;
  // The far tuple receives the end of each range that lies farther from 0, the close tuple the
  // other end.
  EXPECT_TRUE(Region1(-1, -1, 0).GetExtremeTuples(far, close));
  EXPECT_EQ(far[0], -1);
  EXPECT_EQ(close[0], 0);
  Region1(-0.5, 0, 0.5).GetExtremeTuples(far, close);  // equally far: the start
  EXPECT_EQ(far[0], -0.5);
}

// Axes with the given user ranges (minimum, default, maximum), all used.
void AddAxes(TVariationAxes& aAxes, std::initializer_list<std::array<double, 3>> aRanges) {
  for (const auto& r : aRanges) {
    TVariationAxis& axis = aAxes.AddVariationAxis();
    axis.minValue = r[0];
    axis.defaultValue = r[1];
    axis.maxValue = r[2];
  }
}

TEST(VariationRegion, ExtrapolatesAlongTheFontsAxes) {
  TVariationAxes axes;
  AddAxes(axes, {{100, 400, 900}, {0, 0, 100}, {50, 100, 100}});
  // The unused first axis takes no part; wdth has no negative side, slnt no positive one.
  axes[0].axisUsed = false;
  axes.RebuildIds();
  // Regions on these axes have two entries for three axes, because the unused one is not counted:
  // entry 0 belongs to the second axis and entry 1 to the third.
  const TVariationRegion wdth({0, 0}, {1, 0}, {1, 0}, &axes);
  // On the side the axis lacks, only the distance beyond the normalized limit counts: -1.25 + 1 =
  // -0.25, which the rising side from 0 to 1 turns into -0.25.
  EXPECT_NEAR(wdth.CalcAxisScalar({-1.25, 0}, true), -0.25, 1e-12);
  EXPECT_NEAR(wdth.CalcAxisScalar({1.5, 0}, true), 1.5, 1e-12);
  EXPECT_EQ(wdth.CalcAxisScalar({1.5, 0}), 0);
  const TVariationRegion slnt({0, -1}, {0, -1}, {0, 0}, &axes);
  EXPECT_NEAR(slnt.CalcAxisScalar({0, 1.5}, true), -0.5, 1e-12);  // 0.5 of the range above the default
  EXPECT_NEAR(slnt.CalcAxisScalar({0, -1.5}, true), 1.5, 1e-12);
  // Without axes the region cannot tell where they end, so asking for extrapolation still gives
  // the plain result, 0.
  const TVariationRegion noAxes({0, -1}, {0, -1}, {0, 0});
  EXPECT_EQ(noAxes.CalcAxisScalar({0, -1.5}, true), 0);
  TVariationRegion copy;
  copy.Assign(slnt);
  // The copy points at the same axes object rather than a duplicate, so that object has to outlive
  // both regions.
  EXPECT_EQ(copy.VariationAxes(), &axes);
  EXPECT_TRUE(copy.EqualsEx(slnt));
}

TEST(VariationRegionList, FontForm) {
  TVariationAxes axes2, axes3;
  AddAxes(axes2, {{0, 0, 1}, {-1, 0, 1}});
  AddAxes(axes3, {{0, 0, 1}, {-1, 0, 1}, {0, 0, 1}});
  TVariationRegionList list;
  list.Add(std::make_unique<TVariationRegion>(TVarTuple{0, -1}, TVarTuple{1, -1}, TVarTuple{1, 0}));
  list.Add(std::make_unique<TVariationRegion>(TVarTuple{0, 0}, TVarTuple{0.5, 0}, TVarTuple{1, 0}));
  TMemoryStream out;
  list.SaveToStream(out, axes2);
  // Coordinates are 2.14 fixed-point numbers: 1 is 0x4000, 0.5 is 0x2000 and -1 is 0xC000. Each
  // region lists start, peak and end for one axis before going on to the next, which makes 12
  // bytes for two axes.
  const TBytes expected{0, 2, 0, 2,                                  // axes, regions
                        0, 0, 0x40, 0, 0x40, 0, 0xC0, 0, 0xC0, 0, 0, 0,  // region 0
                        0, 0, 0x20, 0, 0x40, 0, 0, 0, 0, 0, 0, 0};       // region 1
  EXPECT_EQ(out.Bytes(), expected);

  const TBytes bytes = out.Bytes();
  TReadOnlyMemoryStream in(bytes.data(), static_cast<int64_t>(bytes.size()));
  TVariationRegionList back;
  back.LoadFromStream(in, 2);
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.FindEqualRegion(list[1]), 1);
  EXPECT_EQ(back.FindEqualRegion(Region1(0, 1, 1)), -1);
  EXPECT_TRUE(back.ValidIndex(1));
  EXPECT_FALSE(back.ValidIndex(2));
  EXPECT_THROW(back[2], EArgumentOutOfRangeException);

  TReadOnlyMemoryStream other(bytes.data(), static_cast<int64_t>(bytes.size()));
  TVariationRegionList mismatch;
  // A differing axis count does not throw. Loading stops right after that first word, at position
  // 2, and the list stays empty, so a caller has to look at the count to notice.
  mismatch.LoadFromStream(other, 3);
  EXPECT_EQ(mismatch.Count(), 0);
  EXPECT_EQ(other.Position(), 2);

  TReadOnlyMemoryStream truncated(bytes.data(), static_cast<int64_t>(bytes.size()) - 1);
  EXPECT_THROW(TVariationRegionList().LoadFromStream(truncated, 2), FontException);
  TMemoryStream scratch;
  // The axis count is checked before the first byte goes out, which is why the stream is still
  // empty after the exception.
  EXPECT_THROW(list.SaveToStream(scratch, axes3), EArgumentOutOfRangeException);
  EXPECT_EQ(scratch.Size(), 0);
}

TEST(VarTuples, ForceStreamsAndRefs) {
  TVarTuples tuples;
  EXPECT_EQ(tuples.Force({0.5, 0}), 0);
  EXPECT_EQ(tuples.Force({1, 0}), 1);
  // Force returns the index of an entry that is equal within the tolerance and appends only when
  // there is none. Tuples of different lengths never match, so the one-axis 0.5 below becomes
  // entry 2.
  EXPECT_EQ(tuples.Force({0.50005, 0}), 0);
  EXPECT_EQ(tuples.Force({0.5}), 2);
  TMemoryStream out;
  TVarTuples pair;
  pair.Force({0.5, -1});
  pair.Force({1, 0});
  pair.SaveToStream(out);
  // The stream has no header, just 2 tuples of 2 coordinates at 2 bytes each. The reader must
  // therefore be told both counts, and asking for 3 tuples needs 12 bytes where there are 8.
  EXPECT_EQ(out.Bytes(), (TBytes{0x20, 0, 0xC0, 0, 0x40, 0, 0, 0}));
  const TBytes bytes = out.Bytes();
  TReadOnlyMemoryStream in(bytes.data(), static_cast<int64_t>(bytes.size()));
  TVarTuples back;
  back.LoadFromStream(in, 2, 2);
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back[0][1], -1);
  EXPECT_THROW(back[2], EArgumentOutOfRangeException);
  EXPECT_THROW(back[-1], EArgumentOutOfRangeException);
  TReadOnlyMemoryStream small(bytes.data(), static_cast<int64_t>(bytes.size()));
  EXPECT_THROW(TVarTuples().LoadFromStream(small, 3, 2), FontException);

  TVarTupleRefs refs;
  refs.AddUnique(back[0]);
  // This tuple equals the first one in value although it lives in another list, so it is not
  // added. The refs keep the address of the first tuple, and the list that owns it must stay
  // alive.
  refs.AddUnique(pair[0]);
  refs.AddUnique(back[1]);
  ASSERT_EQ(refs.Count(), 2);
  EXPECT_EQ(&refs[0], &back[0]);
}

// fontTools' supportScalar judges both scalars on random regions: the plain
// one everywhere, the extrapolating one on axes with both sides (axis range
// -1 .. 1). Coordinates lie on a grid of 1/16 so that no tolerance decides.
constexpr const char* kScalarScript = R"(
import sys
from fontTools.varLib.models import supportScalar
bad = 0; n = 0
for line in open(sys.argv[1]):
    loc, regions, plain, extrapolated = line.split(';')
    loc = [float(v) for v in loc.split(',')]
    support = {}
    for i, r in enumerate(regions.split('|')):
        support['a%d' % i] = tuple(float(v) for v in r.split(','))
    location = {'a%d' % i: v for i, v in enumerate(loc)}
    ranges = {k: (-1.0, 1.0) for k in support}
    theirs = supportScalar(location, support)
    theirsEx = supportScalar(location, support, extrapolate=True, axisRanges=ranges)
    n += 1
    if abs(theirs - float(plain)) > 1e-9 or abs(theirsEx - float(extrapolated)) > 1e-9:
        bad += 1
        if bad < 5: print(line.strip(), theirs, theirsEx)
print('CASES %d BAD %d' % (n, bad))
)";

TEST(VariationRegion, AgreesWithFontToolsSupportScalar) {
  // The fixed seed repeats the same cases on each run, so a mismatch can be reproduced.
  std::mt19937 random(116);
  const auto grid = [&](int aLow, int aHigh) { return std::uniform_int_distribution<int>(aLow, aHigh)(random) / 16.0; };
  const std::string manifest = test::MakeScratchFolder("variationregion") + "/scalars.txt";
  std::ofstream out(manifest);
  // Seventeen significant digits let a double survive the trip through text exactly, leaving the
  // script's 1e-9 tolerance for real differences.
  out.precision(17);
  int written = 0;
  while (written < 2000) {
    const int axes = std::uniform_int_distribution<int>(1, 3)(random);
    TVarTuple location, start, peak, end;
    std::vector<TAxisSides> sides;
    bool degenerate = false;
    for (int a = 0; a < axes; ++a) {
      double v[3] = {grid(-16, 16), grid(-16, 16), grid(-16, 16)};
      // About one axis in ten keeps its values unsorted, so malformed regions are compared too.
      if (std::uniform_int_distribution<int>(0, 9)(random) > 0) std::sort(v, v + 3);
      if (std::uniform_int_distribution<int>(0, 3)(random) == 0) v[0] = v[1];  // peak at the start
      start.Add(v[0]);
      peak.Add(v[1]);
      end.Add(v[2]);
      // Locations run from -2 to 2, twice the axis range, to reach the extrapolated part on both
      // sides.
      location.Add(grid(-32, 32));
      sides.push_back({a, false, false});
      // A single-point region keeps its weight beyond an axis end; fontTools drops it.
      degenerate = degenerate || (v[0] == v[2] && v[1] != 0);
    }
    // Skipped before counting, so the file still ends up with exactly the 2000 lines that the
    // final check expects.
    if (degenerate) continue;
    const TVariationRegion region(start, peak, end);
    std::ostringstream line;
    line.precision(17);
    for (int a = 0; a < axes; ++a) line << (a ? "," : "") << location[a];
    line << ';';
    for (int a = 0; a < axes; ++a) line << (a ? "|" : "") << start[a] << ',' << peak[a] << ',' << end[a];
    line << ';' << region.CalcAxisScalar(location) << ';' << region.CalcAxisScalarExtrapolated(location, sides);
    out << line.str() << '\n';
    ++written;
  }
  // Closing flushes the buffered lines, and the script would read a shortened file without it.
  out.close();
  const auto peer = test::RunPython(kScalarScript, {manifest});
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;
  EXPECT_NE(peer.Output.find("CASES 2000 BAD 0"), std::string::npos) << peer.Output;
}

}  // namespace
}  // namespace vf
