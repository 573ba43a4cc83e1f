/*
 * Checks how an axis converts between user, design and normalized coordinates, and how its value
 * maps are loaded from avar segment maps, written back, cut to a smaller range and turned into
 * text. Helpers build and decode segment maps in memory, and for real fonts a Python script
 * supplies the expected pairs and values. Other tests cover the whole set of axes: indexes into a
 * location, ordering, the project stream and the name table. An axis needs its limits before its
 * maps are loaded, because the stored pairs are normalized against them.
 */
#include "variation/variationaxes.h"

#include <gtest/gtest.h>

#include <sstream>

#include "fontdata/namingtable.h"
#include "fontdata/streamprimitives.h"
#include "foundation/stream.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "variation/dslocation.h"

namespace vf {
namespace {

// The distance between neighbouring 2.14 numbers, which have 14 fraction bits. It serves as the
// tolerance for avar values and as the size of a nudge.
constexpr double kF2Dot14 = 1.0 / 16384;

// The limits are assigned after InitByTag so that the test's numbers are the ones that stand.
// Tests go on using the returned reference after adding more axes, so adding one must not move the
// others.
TVariationAxis& AddTestAxis(TVariationAxes& aAxes, const char* aTag, double aMin, double aDef, double aMax) {
  TVariationAxis& axis = aAxes.AddVariationAxis();
  axis.InitByTag(TTag(aTag));
  axis.minValue = aMin;
  axis.defaultValue = aDef;
  axis.maxValue = aMax;
  return axis;
}

// A lone dash stands for no data, because the script's lines are split at blanks and an empty
// field would vanish. A digit left over at the end is ignored.
std::vector<uint8_t> HexBytes(const std::string& aHex) {
  std::vector<uint8_t> bytes;
  if (aHex == "-") return bytes;
  for (size_t i = 0; i + 1 < aHex.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoi(aHex.substr(i, 2), nullptr, 16)));
  return bytes;
}

void LoadMaps(TVariationAxis& aAxis, const std::vector<uint8_t>& aBytes) {
  TReadOnlyMemoryStream s(aBytes.data(), static_cast<int64_t>(aBytes.size()));
  aAxis.LoadValueMapsFromStream(s);
}

// Builds one segment map as avar stores it: a count word, then two 2.14 numbers per pair. Three
// pairs make 2 + 3 * 4 = 14 bytes.
std::vector<uint8_t> SegmentMap(std::initializer_list<std::pair<double, double>> aPairs) {
  TMemoryStream s;
  WriteBigEndianWord(s, static_cast<uint16_t>(aPairs.size()));
  for (const auto& [from, to] : aPairs) {
    WriteBigEndianF2Dot14(s, from);
    WriteBigEndianF2Dot14(s, to);
  }
  const uint8_t* p = static_cast<const uint8_t*>(s.Memory());
  return std::vector<uint8_t>(p, p + s.Size());
}

std::vector<std::pair<double, double>> WrittenPairs(const TVariationAxis& aAxis) {
  TMemoryStream s;
  aAxis.SaveValueMapsToStream(s);
  s.SetPosition(0);
  std::vector<std::pair<double, double>> pairs;
  const int count = ReadBigEndianWord(s);
  for (int i = 0; i < count; ++i) {
    // Read in a statement of its own, because the order in which function arguments are evaluated
    // is not fixed and the two numbers could be swapped.
    const double from = ReadBigEndianF2Dot14(s);
    pairs.emplace_back(from, ReadBigEndianF2Dot14(s));
  }
  EXPECT_EQ(s.Remaining(), 0);
  return pairs;
}

TEST(AxisValueMaps, UserToDesignWithExtrapolationAlongTheEndSegments) {
  TVariationAxis axis;
  EXPECT_DOUBLE_EQ(axis.UserToDesignSpace(123), 123);  // no maps
  axis.AddMap(100, 300);
  EXPECT_DOUBLE_EQ(axis.UserToDesignSpace(123), 123);  // one map changes nothing
  axis.AxisValueMaps.Clear();
  // The segments have slopes 2/3 and 1.2, and the end ones go on past the maps: 1000 gives 900 +
  // 100 * 1.2 = 1020, and 50 gives 100 - 50 * 2/3 = 66.67.
  for (auto [from, to] : {std::pair{100.0, 100.0}, {400, 300}, {900, 900}}) axis.AddMap(from, to);
  const struct {
    double user, design;
  } cases[] = {{250, 200}, {1000, 1020}, {50, 66.66666666666667}, {400, 300}, {900, 900}, {650, 600}};
  for (const auto& c : cases) {
    EXPECT_NEAR(axis.UserToDesignSpace(c.user), c.design, 1e-9) << c.user;
    EXPECT_NEAR(axis.DesignSpaceToUser(c.design), c.user, 1e-9) << c.design;
  }
}

TEST(VariationAxis, NormalizedOnAnAxisWhoseDefaultIsItsMinimum) {
  TVariationAxes axes;
  TVariationAxis& opsz = AddTestAxis(axes, "opsz", 8, 8, 72);
  EXPECT_DOUBLE_EQ(opsz.DesignSpaceToNormalized(40), 0.5);
  // There is no range below the default to divide by, so the 64 units above it are used and the
  // result is shifted by -1: 8 units below give -0.125 - 1. The way back undoes the shift, so -1
  // is the minimum itself and -1.5 lies 32 units below it.
  EXPECT_DOUBLE_EQ(opsz.DesignSpaceToNormalized(0), -8.0 / 64 - 1);
  EXPECT_DOUBLE_EQ(opsz.NormalizedToDesignSpace(-1.5, true), 8 + 64 * -0.5);
  TVariationAxis& wght = AddTestAxis(axes, "wght", 100, 400, 900);
  // Without the flag, values beyond 1 stop at the maximum; with it they go on at 500 units per
  // step of 1, here to 1150.
  EXPECT_DOUBLE_EQ(wght.NormalizedToDesignSpace(1.5, false), 900);
  EXPECT_DOUBLE_EQ(wght.NormalizedToDesignSpace(1.5, true), 400 + 1.5 * 500);
  EXPECT_DOUBLE_EQ(wght.DesignSpaceToNormalized(250), -0.5);
}

TEST(VariationAxis, RoundUserValueUsesTheFewestDecimalsWithinTheAxisResolution) {
  TVariationAxis wide, unit;
  wide.minValue = 100, wide.maxValue = 900;
  unit.minValue = 0, unit.maxValue = 1;
  EXPECT_DOUBLE_EQ(wide.RoundUserValue(400.0), 400);
  // One 2.14 step on an axis 800 wide is about 0.049. One decimal, 123.5, would miss by 0.043,
  // almost a whole step, while 123.46 misses by 0.003. On the axis of width 1 a step is only
  // 0.00006, so five decimals are needed.
  EXPECT_DOUBLE_EQ(wide.RoundUserValue(123.4567), 123.46);
  EXPECT_DOUBLE_EQ(unit.RoundUserValue(0.123456), 0.12346);
  EXPECT_DOUBLE_EQ(unit.RoundUserValue(0.5), 0.5);
}

TEST(VariationAxis, AvarSegmentMapsThatAreInvalidOrOutOfOrder) {
  TVariationAxes axes;
  TVariationAxis& axis = AddTestAxis(axes, "wght", 100, 400, 900);
  LoadMaps(axis, SegmentMap({{-1, -1}, {0, 0}, {1, 1}}));
  EXPECT_EQ(axis.AxisValueMaps.Count(), 0) << "the identity needs no maps";
  LoadMaps(axis, SegmentMap({{-1, -1}, {0.5, 0.25}, {1, 1}}));
  EXPECT_EQ(axis.AxisValueMaps.Count(), 0) << "a map without (0, 0) is dropped";
  // (0.4, 0.7) goes back in its first number and (0.8, 0.4) in its second; the other five pairs
  // stay.
  LoadMaps(axis, SegmentMap({{-1, -1}, {0, 0}, {0.6, 0.5}, {0.4, 0.7}, {0.8, 0.4}, {0.9, 0.9}, {1, 1}}));
  ASSERT_EQ(axis.AxisValueMaps.Count(), 5) << "only the pairs that go backwards are skipped";
  // 0.6 is stored as 9830/16384, which gives 699.99 on this axis. It is exactly 700 only because
  // loading rounds to the resolution of the axis.
  EXPECT_DOUBLE_EQ(axis.AxisValueMaps[2].fromCoordinate, 700);
  EXPECT_DOUBLE_EQ(axis.AxisValueMaps[2].toCoordinate, 650);
  EXPECT_DOUBLE_EQ(axis.AxisValueMaps[3].fromCoordinate, 850);

  // Truncated: the count promises more pairs than the data holds.
  auto bytes = SegmentMap({{-1, -1}, {0, 0}, {0.5, 0.2}, {1, 1}});
  // Of the 18 bytes 15 remain: the count, three whole pairs and one byte of the fourth.
  bytes.resize(bytes.size() - 3);
  // Emptied first, so that the check after the exception shows that none of the pairs already read
  // were kept.
  axis.AxisValueMaps.Clear();
  try {
    LoadMaps(axis, bytes);
    FAIL() << "a truncated segment map was read";
  } catch (const EReadError& e) {
    EXPECT_NE(std::string(e.what()).find("truncated"), std::string::npos) << e.what();
  }
  EXPECT_EQ(axis.AxisValueMaps.Count(), 0);
  LoadMaps(axis, {});  // nothing at all reads as an empty map
  EXPECT_EQ(axis.AxisValueMaps.Count(), 0);
}

TEST(VariationAxis, WritingWithoutAMapAtTheDefaultGivesAnEmptySegmentMap) {
  TVariationAxes axes;
  TVariationAxis& axis = AddTestAxis(axes, "wght", 100, 400, 900);
  // The default, 400, lies between two maps but has none itself, so there is no source for the (0,
  // 0) pair, without which a segment map is dropped on reading.
  for (auto [from, to] : {std::pair{100.0, 100.0}, {500, 300}, {900, 900}}) axis.AddMap(from, to);
  EXPECT_TRUE(WrittenPairs(axis).empty());
}

// Axes and avar maps of Inter and of a font built by fontTools: user values
// normalize as fontTools normalizes them, and the maps written decode to the
// pairs fontTools read.
TEST(VariationAxis, RealFontsNormalizeLikeFontTools) {
  const auto script = test::ReadFileBytes(test::FixturePath("variation_axis_maps.py"));
  const std::string text(script.begin(), script.end());
  std::vector<test::TProcessResult> runs;
  const std::string inter = test::SystemFont("truetype/inter-vf/Inter.var.ttf");
  if (!inter.empty()) runs.push_back(test::RunPython(text, {inter}));
  const std::string built = test::MakeScratchFolder("variation_axis_maps") + "/maps.ttf";
  // The built font is checked whether or not Inter is installed, so the test always has data.
  runs.push_back(test::RunPython(text, {"--build", built}));
  int values = 0, axesWithMaps = 0;
  for (const auto& run : runs) {
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    TVariationAxes axes;
    TVariationAxis* axis = nullptr;
    std::vector<std::pair<double, double>> pairs;
    // Checks the axis whose lines have just ended. It runs when the next AXIS line arrives, before
    // pairs is cleared, and once more after the last line, as no further AXIS line follows there.
    auto checkWritten = [&] {
      if (!axis || pairs.empty()) return;
      ++axesWithMaps;
      // As the exporter does: an axis whose default is its minimum reads two
      // maps at the default, which the optimizing folds into one.
      axis->AxisValueMaps.Optimize();
      const auto written = WrittenPairs(*axis);
      ASSERT_EQ(written.size(), pairs.size()) << TagToString(axis->AxisTag);
      for (size_t i = 0; i < pairs.size(); ++i) {
        EXPECT_NEAR(written[i].first, pairs[i].first, kF2Dot14) << TagToString(axis->AxisTag) << " pair " << i;
        EXPECT_NEAR(written[i].second, pairs[i].second, kF2Dot14) << TagToString(axis->AxisTag) << " pair " << i;
      }
    };
    std::istringstream lines(run.Output);
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream words(line);
      std::string kind;
      words >> kind;
      if (kind == "AXIS") {
        checkWritten();
        pairs.clear();
        std::string tag, hex;
        double lo, def, hi;
        words >> tag >> lo >> def >> hi >> hex;
        axis = &AddTestAxis(axes, tag.c_str(), lo, def, hi);
        LoadMaps(*axis, HexBytes(hex));
      } else if (kind == "PAIR") {
        double from, to;
        words >> from >> to;
        pairs.emplace_back(from, to);
      } else if (kind == "VALUE") {
        double user, normalized;
        words >> user >> normalized;
        ASSERT_NE(axis, nullptr);
        EXPECT_NEAR(axis->UserToNormalized(user), normalized, kF2Dot14) << TagToString(axis->AxisTag) << " " << user;
        ++values;
      }
    }
    checkWritten();
  }
  // Keeps the test from passing on output that holds hardly any lines.
  EXPECT_GE(axesWithMaps, 3);
  EXPECT_GE(values, 3 * 41);
}

TEST(VariationAxis, SubSetKeepsTheMapsInsideTheNewRange) {
  TVariationAxis axis;
  EXPECT_FALSE(axis.SubSet(400, 400, 400));
  for (double v : {100.0, 300.0, 400.0, 900.0}) axis.AddMap(v, v == 300 ? 250 : v);
  EXPECT_TRUE(axis.SubSet(200, 400, 700));
  // The new ends get maps of their own: 200 lies halfway between 100 and 300, hence 175 between
  // 100 and 250. The maps at 100 and 900 fall outside and go.
  EXPECT_EQ(axis.MappingsString(), "200 175 | 300 250 | 400 400 | 700 700");
}

TEST(VariationAxis, MappingsTextRoundTripsAndRejectsBrokenItems) {
  TVariationAxis axis;
  axis.SetMappingsString("100 100 | 400 300 | 900 900");
  ASSERT_EQ(axis.AxisValueMaps.Count(), 3);
  EXPECT_EQ(axis.MappingsString(), "100 100 | 400 300 | 900 900");
  // The first item is valid, yet nothing is taken over: one broken item leaves the maps as they
  // were.
  axis.SetMappingsString("100 100 | 400");
  EXPECT_EQ(axis.AxisValueMaps.Count(), 3);
  axis.SetMappingsString("1 x");
  EXPECT_EQ(axis.AxisValueMaps.Count(), 3);
}

TEST(VariationAxes, LocationIndexesConversionsAndNeutralizing) {
  TVariationAxes axes;
  AddTestAxis(axes, "wght", 100, 400, 900).AddMap(0, 0);
  AddTestAxis(axes, "ital", 0, 0, 1).axisUsed = false;
  TVariationAxis& wdth = AddTestAxis(axes, "wdth", 75, 100, 100);
  // Only used axes are numbered, so ital gets -1 and wdth moves up to 1. Tuples and coordinates
  // hold one value for each used axis, which is why c has two.
  axes.RebuildIds();
  EXPECT_EQ(axes.Used(), 2);
  EXPECT_EQ(wdth.LocationIndex(), 1);
  EXPECT_EQ(axes[1].LocationIndex(), -1);
  TVarCoordinates c{250, 87.5};
  TVarTuple t;
  axes.SetTuple(t, c);
  EXPECT_DOUBLE_EQ(t[0], -0.5);
  EXPECT_DOUBLE_EQ(t[1], -0.5);
  EXPECT_EQ(axes.DisplayName(c), "wght 250 wdth 87.5");
  TVarTuple side{0.5, 0.5};
  axes.NeutralizeTuple(side);
  EXPECT_DOUBLE_EQ(side[0], 0.5);
  EXPECT_DOUBLE_EQ(side[1], 0) << "wdth has no side above its default";
  TAxisValue nudged;
  nudged.Tag = TTag("wght");
  nudged.Value = 650;
  nudged.UnitType = TLocationUnit::luUser;
  nudged.PositionSpecifier = TPositionSpecifier::psPlus;
  // The nudge is one 2.14 step of the side the value lies on: 500 / 16384, about 0.03.
  EXPECT_NEAR(axes[0].AxisValueToDesignSpace(nudged), 650 + 500 * kF2Dot14, 1e-9);
}

TEST(VariationAxes, OrderingIsFixedOnlyWhenInvalid) {
  TVariationAxes axes;
  for (int order : {2, 0, 1}) AddTestAxis(axes, "test", 0, 0, 1).axisOrdering = static_cast<uint16_t>(order);
  EXPECT_TRUE(axes.HasValidOrdering());
  // The order values are now 3, 0, 1, so 2 is missing. Before, 2, 0, 1 was valid although
  // unsorted. Fixing renumbers the axes by position.
  axes[0].axisOrdering = 3;
  EXPECT_FALSE(axes.HasValidOrdering());
  axes.FixOrder();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(axes[i].axisOrdering, i);
}

TEST(VariationAxes, ProjectFormRoundTripsAndRefusesImpossibleCounts) {
  TVariationAxes axes;
  TVariationAxis& wght = AddTestAxis(axes, "wght", 100, 400, 900);
  wght.SetMappingsString("100 100 | 400 300 | 900 900");
  wght.axisDiscrete = true;
  AddTestAxis(axes, "wdth", 75, 100, 125).axisHidden = true;
  TMemoryStream s;
  axes.SaveToProjectStream(s);
  s.SetPosition(0);
  TVariationAxes copy;
  copy.LoadFromProjectStream(s);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy[0].MappingsString(), wght.MappingsString());
  EXPECT_EQ(copy[0].DisplayName(), "Weight");
  EXPECT_TRUE(copy[0].axisDiscrete);
  EXPECT_TRUE(copy[1].axisHidden);
  EXPECT_EQ(copy[1].LocationIndex(), 1);

  TMemoryStream bad;
  WriteInteger(bad, 3);
  // Claims a million axes with no data behind them; the reader has to throw.
  WriteInteger(bad, 1000000);
  bad.SetPosition(0);
  TVariationAxes none;
  EXPECT_THROW(none.LoadFromProjectStream(bad), EReadError);
}

TEST(VariationAxes, NamesGoToTheNameTableAndComeBack) {
  TVariationAxes axes;
  AddTestAxis(axes, "wght", 100, 400, 900);
  AddTestAxis(axes, "ABCD", 0, 0, 1);
  EXPECT_EQ(axes[1].DisplayName(), "ABCD");
  TNameList names;
  names.AddPlatform(3, 1);  // the Windows Unicode names of a font
  axes.AddToName(names);
  // Name IDs below 256 are reserved for predefined names, so an axis name needs one from 256 up,
  // and each axis its own.
  EXPECT_GE(axes[0].axisNameID, 256);
  EXPECT_NE(axes[0].axisNameID, axes[1].axisNameID);
  // A name read from a font finds its axis by the ID given above; 1031 is the Windows language ID
  // for German. An ID that belongs to no axis returns false.
  EXPECT_TRUE(axes.ProcessNaming(1031, axes[0].axisNameID, "Gewicht"));
  EXPECT_EQ(axes[0].Names.NameByLanguage(1031), "Gewicht");
  EXPECT_FALSE(axes.ProcessNaming(1031, 9999, "x"));
}

}  // namespace
}  // namespace vf
