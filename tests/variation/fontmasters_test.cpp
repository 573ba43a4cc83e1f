/*
 * Exercises a list of font masters over a set of variation axes: finding and creating masters by
 * location, choosing the default, naming, deleting, copying, and saving and loading. All tests but
 * the grid one start from a fresh TDesignSpace, whose masters read the axis ranges of the same
 * object, so changing a range changes what later calls accept. Tuples are normalized positions,
 * with 0 at an axis default and -1 and 1 at its ends; coordinates are the same places in axis
 * units. The stream tests save, rewind and load, and the load relies on the order in which the
 * fields were written.
 */
#include "variation/fontmasters.h"

#include <gtest/gtest.h>

#include <set>

#include "fontdata/streamprimitives.h"
#include "foundation/stream.h"
#include "variation/dslocation.h"
#include "variation/layerinstance.h"
#include "variation/variationaxes.h"

namespace vf {
namespace {

// A font with weight 100..400..900 and width 75..100..100.
struct TDesignSpace {
  // The body runs after both members exist, so masters is bound to an axis list that is still
  // empty; the axes added here reach it because it refers to that list.
  TDesignSpace() {
    // Only the first entry needs to be spelled std::tuple: it fixes the element type of the list,
    // and the second entry's bare braces convert to it.
    for (auto [tag, lo, def, hi] : {std::tuple{"wght", 100.0, 400.0, 900.0}, {"wdth", 75.0, 100.0, 100.0}}) {
      TVariationAxis& axis = axes.AddVariationAxis();
      axis.InitByTag(TTag(tag));
      axis.minValue = lo, axis.defaultValue = def, axis.maxValue = hi;
    }
  }
  TVariationAxes axes;
  // Must stay declared after axes, since members are initialized in declaration order and this one
  // is built from the other.
  TFontMasters masters{axes};
};

TEST(FontMasters, TheDefaultMasterSitsAtTheDefaultLocation) {
  TDesignSpace ds;
  TFontMaster& def = ds.masters.AddDefault();
  EXPECT_TRUE(def.IsDefault());
  EXPECT_TRUE(def.IsPrimary());
  EXPECT_TRUE(def.Selected());
  // The same place in two scales: the tuple {0, 0} is wght 400 and wdth 100.
  EXPECT_TRUE(def.GetTuple().Equals(TVarTuple{0, 0}));
  EXPECT_TRUE(def.Coordinates().Equals(TVarCoordinates{400, 100}));
  EXPECT_EQ(ds.axes.DisplayName(def), "");
  EXPECT_TRUE(static_cast<const TBaseLayer&>(def).IsDefault());
  // An interpolated layer has a location but is no master, so asking for one raises instead of
  // returning null.
  TLayerInterpolated elsewhere(TVarTuple{0.5, 0});
  EXPECT_THROW(elsewhere.AsMaster(), Exception);
}

TEST(FontMasters, ForceMasterFindsOrCreatesPrimaryAndIntermediateMasters) {
  TDesignSpace ds;
  ds.axes[1].maxValue = 125;  // both axes have two sides here
  ds.masters.AddDefault();
  // A primary master leaves its axis defaults on one axis at most, so {0, 0.5} is primary and
  // {0.5, 0.5} is not. The third tuple is off by 0.00001 and has to find the second's master,
  // which keeps the count at 3.
  TVarTuple onAxis{0, 0.5}, between{0.5, 0.5}, near{0.50001, 0.5};
  TFontMaster& primary = ds.masters.ForceMaster(onAxis, false);
  TFontMaster& intermediate = ds.masters.ForceMaster(between, false);
  EXPECT_TRUE(primary.IsPrimary());
  EXPECT_FALSE(intermediate.IsPrimary());
  EXPECT_EQ(&ds.masters.ForceMaster(near, false), &intermediate);
  EXPECT_EQ(ds.masters.Count(), 3);

  ds.axes[1].maxValue = 100;  // now wdth has no side above its default
  // ForceMaster writes to the tuple it is given: 0.5 on wdth becomes 0, which turns the location
  // into the default one, so the default master is returned and nothing is created.
  TVarTuple beyond{0, 0.5};
  EXPECT_EQ(&ds.masters.ForceMaster(beyond, true), ds.masters.DefaultMaster());
  EXPECT_DOUBLE_EQ(beyond[1], 0);
}

TEST(FontMasters, UniqueNamesAndColours) {
  TDesignSpace ds;
  ds.masters.AddDefault().SetName("Bold");
  ds.masters.AddMaster().SetName("Bold (1)");
  TFontMaster& third = ds.masters.AddMaster();
  // "Bold" and "Bold (1)" are taken, so the first free number is 2.
  ds.masters.ForceUniqueName(third, "Bold");
  EXPECT_EQ(third.GetName(), "Bold (2)");
  // These take indices 3 to 5; the two later ones are expected to get the numbers.
  for (int i = 0; i < 3; ++i) ds.masters.AddMaster().SetName("Light");
  ds.masters.ForceUniqueNames();
  std::set<std::string> names;
  for (int i = 0; i < ds.masters.Count(); ++i) names.insert(ds.masters[i].GetName());
  EXPECT_EQ(names.size(), 6u);
  EXPECT_EQ(ds.masters[4].GetName(), "Light (1)");
  EXPECT_EQ(ds.masters[5].GetName(), "Light (2)");
  // Six masters and eight more make 14, enough to pass the end of the twelve colours: index 11
  // takes the last one and index 12 starts again with the first.
  for (int i = 0; i < 8; ++i) ds.masters.AddMaster();
  ds.masters.ForceColors();
  EXPECT_EQ(ds.masters[0].Color(), 0xFFB94030u);
  EXPECT_EQ(ds.masters[11].Color(), 0xFF5083DEu);
  EXPECT_EQ(ds.masters[12].Color(), ds.masters[0].Color());
}

TEST(FontMasters, DeletingTheDefaultPromotesTheFirstAndDropsTheInterpolators) {
  TDesignSpace ds;
  ds.masters.AddDefault();
  TVarTuple light{-1, 0}, mid{-0.5, -0.5};
  // The only x-height set in this test. If it still counted after the deletion, linear
  // interpolation halfway to this master would give 225 and not 0.
  ds.masters.ForceMaster(light, false).Metrics().f_xhgt = 450;
  TFontMaster& intermediate = ds.masters.ForceMaster(mid, false);
  ds.masters.InterpolatorNeeded();
  ds.masters.DeleteMaster(1);
  EXPECT_FALSE(ds.masters.HasInterpolator()) << "the interpolators referred to the deleted master";
  auto metrics = ds.masters.MetricsNeeded(intermediate);
  EXPECT_EQ(metrics->Metrics().xHeight(), 0);

  // Index 0 is the default and the former index 2 is now the only other master, so it has to take
  // over. The reference to it stays valid through both deletions.
  ds.masters.DeleteMaster(0);
  EXPECT_EQ(ds.masters.DefaultMaster(), &intermediate);
  EXPECT_TRUE(intermediate.IsPrimary());
  EXPECT_THROW(ds.masters.DeleteMaster(0), EListError) << "the only master stays";
  EXPECT_EQ(ds.masters.Count(), 1);
  // Built again so that the check below has something to see dropped.
  ds.masters.InterpolatorNeeded();
  ds.masters.AddMaster();
  ds.masters.DeleteNonDefault();
  EXPECT_FALSE(ds.masters.HasInterpolator());
}

TEST(FontMasters, CopyKeepsTheDefaultByPositionEvenWithoutNames) {
  TDesignSpace ds;
  TVarTuple bold{1, 0};
  ds.masters.AddMaster(bold);  // unnamed, first
  // The default is second and neither master has a name, so a copy that looked it up by name, or
  // took the first, would end at index 0.
  ds.masters.SetDefaultMaster(&ds.masters.AddDefault());  // unnamed too
  TFontMasters copy(ds.axes);
  copy.Assign(ds.masters);
  ASSERT_NE(copy.DefaultMaster(), nullptr);
  EXPECT_EQ(copy.DefaultMaster()->ItemIndex(), 1);
  EXPECT_TRUE(copy.DefaultMaster()->GetTuple().IsDefault());
  EXPECT_EQ(copy.DefaultMaster()->Owner(), &copy);
}

TEST(FontMasters, ProjectFormRoundTrip) {
  TDesignSpace ds;
  TFontMaster& def = ds.masters.AddDefault();
  def.SetName("Regular");
  def.Metrics().f_cpht = 700;
  def.MetricsEx().fItalicAngle = -7.5;
  def.SetNote("a note");
  TVarTuple bold{1, 0}, mid{0.5, -0.5};
  ds.masters.ForceMaster(bold, false).SetName("Bold");
  ds.masters.ForceMaster(mid, false).SetColor(0x80112233);
  // Index 1 was made at {1, 0}, while index 0 was made at the default location. Reading back index
  // 1 shows that the stored flag wins over the location.
  ds.masters.SetDefaultMaster(&ds.masters[1]);
  TMemoryStream s;
  ds.masters.SaveToProjectStream(s);
  // Saving leaves the position at the end, so the stream has to be rewound before loading.
  s.SetPosition(0);
  TFontMasters read(ds.axes);
  read.LoadFromProjectStream(s);
  ASSERT_EQ(read.Count(), 3);
  EXPECT_EQ(read.DefaultMaster(), &read[1]);
  EXPECT_EQ(read[0].GetName(), "Regular");
  EXPECT_EQ(read[0].Metrics().CapHeight(), 700);
  EXPECT_DOUBLE_EQ(read[0].MetricsEx().fItalicAngle, -7.5);
  EXPECT_EQ(read[0].Note(), "a note");
  EXPECT_FALSE(read[2].IsPrimary());
  EXPECT_EQ(read[2].Color(), 0x80112233u);
  EXPECT_TRUE(read[2].Coordinates().Equals(ds.masters[2].Coordinates()));
  // Loading must consume exactly what saving wrote, or data following the list in the same stream
  // would be read from the wrong place.
  EXPECT_EQ(s.Remaining(), 0);
}

// Masters written with version 4: tuples only, as doubles.
std::vector<uint8_t> VersionFourList(bool aFlagDefault, std::initializer_list<TVarTuple> aTuples) {
  TMemoryStream s;
  WriteInteger(s, 4);
  WriteInteger(s, static_cast<int32_t>(aTuples.size()));
  // The fields carry no tags, so their order and number are the format: one added or left out
  // shifts everything read after it.
  for (const TVarTuple& t : aTuples) {
    WriteUnicodeString(s, "");
    WriteBoolean(s, true);
    t.SaveToStreamEx2(s);
    // With aFlagDefault false no master is flagged, even one at the default location.
    WriteBoolean(s, aFlagDefault && t.IsDefault());
    WriteBoolean(s, true);
    WriteBoolean(s, false);
    WriteAlphaColor(s, 0);
    TVariationMetricsInterpolated(t).SaveToProjectStream(s);
    TVariationMetricsExInterpolated(t).SaveToProjectStream(s);
    WriteUnicodeString(s, "");
  }
  return s.Bytes();
}

TEST(FontMasters, AListWithoutADefaultFlagTakesTheMasterAtTheDefaultLocation) {
  // In turn: the flag decides; without a flag the master at {0, 0} is found at index 1; with
  // neither, the first master is taken. Each list starts with {1, 0}, so the weight of the first
  // master is 400 + 1 * 500 = 900.
  const struct {
    bool flag;
    std::initializer_list<TVarTuple> tuples;
    int expected;
  } cases[] = {{true, {TVarTuple{1, 0}, TVarTuple{0, 0}}, 1},
               {false, {TVarTuple{1, 0}, TVarTuple{0, 0}}, 1},
               {false, {TVarTuple{1, 0}, TVarTuple{0.5, 0}}, 0}};
  for (const auto& c : cases) {
    TDesignSpace ds;
    const auto bytes = VersionFourList(c.flag, c.tuples);
    TReadOnlyMemoryStream s(bytes.data(), static_cast<int64_t>(bytes.size()));
    ds.masters.LoadFromProjectStream(s);
    ASSERT_NE(ds.masters.DefaultMaster(), nullptr);
    EXPECT_EQ(ds.masters.DefaultMaster()->ItemIndex(), c.expected);
    // Version 4 stores no coordinates: they follow from the tuples.
    EXPECT_FLOAT_EQ(ds.masters[0].Coordinates()[0], 900);
  }
}

TEST(FontMasters, TruncatedAndOversizedListsAreRefused) {
  TDesignSpace ds;
  ds.masters.AddDefault();
  TMemoryStream s;
  ds.masters.SaveToProjectStream(s);
  auto bytes = s.Bytes();
  bytes.resize(bytes.size() - 5);
  TReadOnlyMemoryStream truncated(bytes.data(), static_cast<int64_t>(bytes.size()));
  TFontMasters read(ds.axes);
  EXPECT_THROW(read.LoadFromProjectStream(truncated), EReadError);
  TMemoryStream huge;
  WriteInteger(huge, 5);
  // Claims 1073741824 masters with no data behind them. The load must end in a read error, not in
  // an attempt to allocate that many. It also runs on the list left by the failed load above.
  WriteInteger(huge, 1 << 30);
  huge.SetPosition(0);
  EXPECT_THROW(read.LoadFromProjectStream(huge), EReadError);
}

TEST(FontMasters, LocationsMatchByTagAndFallBackToTheAxisDefault) {
  TDesignSpace ds;
  ds.masters.AddDefault().SetName("Regular");
  TVarTuple bold{1, 0};
  TFontMaster& boldMaster = ds.masters.AddMaster(bold);
  boldMaster.SetName("Bold");
  TDSLocation location;
  ds.axes.SetLocation(location, boldMaster);
  EXPECT_EQ(location.Name(), "Bold");
  EXPECT_TRUE(boldMaster.MatchLocation(location));
  TDSLocation onlyWeight;
  // Gives no wdth, which then counts as its default 100, so the location is that of the bold
  // master. The unknown tag below does not prevent the match, but passing true to FindByLocation
  // rejects this location.
  onlyWeight.AddAxisValue(TTag("wght"), 900, TLocationUnit::luUser, TPositionSpecifier::psNone);
  onlyWeight.AddAxisValue(TTag("XXXX"), 3, TLocationUnit::luUser, TPositionSpecifier::psNone);
  EXPECT_EQ(ds.masters.FindByLocation(onlyWeight, false), &boldMaster);
  EXPECT_EQ(ds.masters.FindByLocation(onlyWeight, true), nullptr);
  TDSLocation light;
  light.SetName("Light");
  light.AddAxisValue(TTag("wght"), 100, TLocationUnit::luUser, TPositionSpecifier::psNone);
  // No master is at 100 yet, so one is made, named after the location, at (100 - 400) / (400 -
  // 100) = -1. As the last in the list, it has the first as its next layer.
  TFontMaster& made = ds.masters.ForceByLocation(light, false);
  EXPECT_EQ(made.GetName(), "Light");
  EXPECT_DOUBLE_EQ(made.GetTuple()[0], -1);
  EXPECT_EQ(&ds.masters.FindNextLayer(&made), &ds.masters[0]);
}

TEST(FontMasters, ForceIntersectionsFillsTheGridOfTheNewRange) {
  TVariationAxes axes;
  TVariationAxis& wght = axes.AddVariationAxis();
  wght.minValue = 100, wght.defaultValue = 400, wght.maxValue = 900;
  TFontMasters masters(axes);
  masters.AddDefault();
  for (double t : {-1.0, 1.0}) {
    TVarTuple tuple{t};
    masters.ForceMaster(tuple, false);
  }
  // Masters exist at 100, 400 and 900. The new range needs 300, 400 and 700, so two are appended,
  // at the tuples -1/3 and 0.6, and the one at 400 is reused.
  masters.ForceIntersections(TVarCoordinates{300}, TVarCoordinates{400}, TVarCoordinates{700});
  ASSERT_EQ(masters.Count(), 5);
  EXPECT_FLOAT_EQ(masters[3].Coordinates()[0], 300);
  EXPECT_FLOAT_EQ(masters[4].Coordinates()[0], 700);
  EXPECT_TRUE(masters[3].IsPrimary());
  EXPECT_EQ(masters[4].ItemIndex(), 4);
}

TEST(FontMasters, CombinedPropertiesOfTheSelection) {
  TDesignSpace ds;
  TFontMaster& def = ds.masters.AddDefault();
  TVarTuple bold{1, 0};
  TFontMaster& boldMaster = ds.masters.AddMaster(bold);
  // Shares the bold location but stays out of the selection; were it counted, its name would turn
  // fName into cpMultiple.
  ds.masters.AddMaster(bold).SetName("unselected");
  def.SetName("Same");
  boldMaster.SetName("Same");
  // The default needs no such call, being selected from the start.
  boldMaster.SetSelected(true);
  boldMaster.Metrics().f_xhgt = 520;
  boldMaster.Metrics().f_hcrn = 1;  // a slanted caret
  const TCombinedMasterProperties p = ds.masters.CalcCombinedProperties();
  EXPECT_EQ(p.fName.fCombined, TCombinedProperty::cpSame);
  EXPECT_EQ(p.fxHeight.fCombined, TCombinedProperty::cpMultiple);
  EXPECT_EQ(p.fCaretSlope.fCombined, TCombinedProperty::cpMultiple);
  // Both selected masters are at 0 on wdth, but at 0 and 1 on wght.
  EXPECT_EQ(p.fAxesLocation[1].fCombined, TCombinedProperty::cpSame);
  EXPECT_EQ(p.fAxesLocation[0].fCombined, TCombinedProperty::cpMultiple);
  ds.axes[0].SetSelected(true);
  ds.axes[1].SetSelected(true);
  const TCombinedAxisProperties a = ds.axes.CalcCombinedProperties();
  EXPECT_EQ(a.fTag.fCombined, TCombinedProperty::cpMultiple);
  EXPECT_EQ(a.fAxisUse.fCombined, TCombinedProperty::cpSame);
}

TEST(FontMasters, AxisEditsAndTheirUndoForms) {
  TDesignSpace ds;
  TFontMaster& def = ds.masters.AddDefault();
  TVarTuple bold{1, -1};
  TFontMaster& boldMaster = ds.masters.AddMaster(bold);
  TMemoryStream undo;
  // Taken while the tuples have two axes; the edits below return to two before it is loaded.
  ds.masters.SaveToUndoStreamAxis(undo);
  ds.masters.AddVariationAxis(0);
  // The new axis enters at its default, 0, and pushes the others up; the move then carries that 0
  // to the end, and the deletion removes it, leaving {1, -1}.
  EXPECT_TRUE(boldMaster.GetTuple().Equals(TVarTuple{0, 1, -1}));
  ds.masters.MoveVariationAxis(0, 2);
  EXPECT_TRUE(boldMaster.GetTuple().Equals(TVarTuple{1, -1, 0}));
  ds.masters.DeleteVariationAxis(2);
  EXPECT_THROW(ds.masters.DeleteVariationAxis(5), EListError);
  // Makes the tuple differ from the saved one, since the three edits above cancel out and would
  // hide a load that did nothing.
  boldMaster.SetTuple(TVarTuple{0.5, 0});
  undo.SetPosition(0);
  ds.masters.LoadFromUndoStreamAxis(undo);
  EXPECT_TRUE(boldMaster.GetTuple().Equals(bold));
  // Loading must bring the coordinates along with the tuple: {1, -1} is wght 900 and wdth 75.
  EXPECT_TRUE(boldMaster.Coordinates().Equals(TVarCoordinates{900, 75}));

  def.SetName("Regular");
  def.Metrics().f_hasc = 800;
  TMemoryStream masterUndo;
  def.SaveToUndoStream(masterUndo);
  def.SetName("changed");
  def.Metrics().f_hasc = 0;
  masterUndo.SetPosition(0);
  // Restores into the same object, so references to the master stay usable after an undo.
  def.LoadFromUndoStream(masterUndo);
  EXPECT_EQ(def.GetName(), "Regular");
  EXPECT_EQ(def.Metrics().TypoAscender(), 800);
}

}  // namespace
}  // namespace vf
