/*
 * Exercises the upkeep that holds a variable font together when its axes, masters or instances
 * change. A location has one coordinate per used axis, in axis order, so adding, moving, deleting
 * or pinning an axis must be carried through masters, named instances, glyph layers and STAT
 * values alike. Most tests build a small font with TVariableFont, run one operation on its
 * container and read the result back as short strings or as the advance of glyph "A". Later tests
 * cover feature variations and importing a master from another font.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/globalmetrics.h"
#include "foundation/exceptions.h"
#include "fontdata/opentypetags.h"
#include "layout/featuresetlookup.h"
#include "layout/featurevariations.h"
#include "layout/glyphclass.h"
#include "layout/lookups/gsubsimpleitem.h"
#include "layout/lookups/gsubsimplelookupsub.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinemetrics.h"
#include "support/fixtures.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"
#include "variation/styleattributes.h"
#include "variation/variablefonts.h"
#include "variation/variationaxes.h"
#include "variation/varinstances.h"

namespace vf {
namespace {

// The cast drops fractions, so 466.7 prints as 466. Locations that may not be whole numbers need a
// numeric comparison as well.
std::string Text(const TVarCoordinates& aCoordinates) {
  std::string out;
  for (int k = 0; k < aCoordinates.Count(); ++k) out += (k ? "," : "") + std::to_string(int(aCoordinates[k]));
  return out;
}

// Limits are on the user scale, while master coordinates are in design space; the two agree as
// long as the axis has no value map.
struct TAxisSetup {
  const char* Tag;
  double Min, Default, Max;
  bool Discrete = false;
};

struct TMasterSetup {
  std::string Name;
  TVarCoordinates Coordinates;  // design space
  double Advance;               // of glyph "A"
};

// A variable font built the way the importer leaves one: used axes, masters
// at design-space locations with glyph "A" (U+0041) drawn in each, named
// instances; the first master is the default.
struct TVariableFont {
  // The axes come first because each master's coordinates are read against them, one value per
  // axis in the order given here. MastersChanged comes last, when all locations are known, and may
  // replace the limits given in the setup by ones taken from the masters.
  TVariableFont(const std::vector<TAxisSetup>& aAxes, const std::vector<TMasterSetup>& aMasters) {
    Font.Init(false, 8);
    Font.GlobalMetrics().fUnitsPerEm = 1000;
    Font.BeginUpdate();
    for (const TAxisSetup& setup : aAxes) {
      // The second argument is false for an axis that takes part in the locations; true makes a
      // global axis, which has no coordinate.
      TVariationAxis& axis = Font.AddVariationAxis(-1, false);
      axis.InitByTag(TTag(setup.Tag));
      axis.minValue = setup.Min, axis.defaultValue = setup.Default, axis.maxValue = setup.Max;
      axis.axisDiscrete = setup.Discrete;
    }
    // A newly initialised font already has an instance. It is removed so that instance i belongs
    // to master i, which the tests rely on when they index both.
    Font.VarInstances().Clear();
    A = Font.AddCharacterEx(0x41);
    A->SetName("A");
    for (size_t i = 0; i < aMasters.size(); ++i) {
      // The container already has a default master, so the first setup fills that one and the
      // others are added. Adding one for the first setup too would leave an extra master without a
      // location.
      TFontMaster& master = i == 0 ? *Font.DefaultMaster() : Font.FontMasters().AddMaster();
      master.SetName(aMasters[i].Name);
      master.SetCoordinates(aMasters[i].Coordinates);
      // Creates the layer of "A" for this master if needed. The differing advances let a test tell
      // which master a layer came from.
      A->Layers().ForceMaster(&master, false).Metrics().InitAW(aMasters[i].Advance);
      TVarInstance& instance = Font.VarInstances().AddInstance();
      instance.SetInclude(true);
      instance.Coordinates().Assign(aMasters[i].Coordinates);
      instance.StyleName().SetDefaultName(aMasters[i].Name);
    }
    Font.MastersChanged();
    Font.EndUpdate(false);
  }
  TVariationAxis& Axis(const char* aTag) { return *Font.VariationAxes().FindByTag(TTag(aTag)); }
  // Master name and its first coordinate, per master.
  std::vector<std::string> Masters() {
    std::vector<std::string> out;
    for (int i = 0; i < Font.FontMasters().Count(); ++i) {
      const TFontMaster& m = Font.FontMasters()[i];
      out.push_back(m.GetName() + "@" + Text(m.Coordinates()));
    }
    return out;
  }
  std::vector<std::string> Instances() {
    std::vector<std::string> out;
    for (int i = 0; i < Font.VarInstances().Count(); ++i) out.push_back(Font.VarInstances()[i].StyleName().GetDefaultName());
    return out;
  }
  // The advance of "A" in the master at that location, -1 without one.
  double AdvanceAt(const TVarCoordinates& aAt) {
    TFontMaster* master = nullptr;
    if (!Font.FontMasters().FindByCoordinates(aAt, master)) return -1;
    // A master can exist without a layer for the glyph, so -1 also stands for that case.
    TGlyphLayerMaster* layer = A->Layers().FindByMaster(master);
    return layer ? layer->Metrics().ValueAW() : -1;
  }
  // Format 1 names a single value on one axis. The entry is returned by reference so that a test
  // can alter it afterwards, for example its format.
  TStatAxisValue& AddStatValue(const char* aTag, double aValue, const std::string& aName, bool aElidable = false) {
    TStatAxisValue& v = Font.StyleAttributes().StatAxisValues.AddStatAxisValue();
    v.format = 1;
    v.AddAxisValue(&Axis(aTag), aValue);
    v.ValueNames.SetDefaultName(aName);
    v.SetElidable(aElidable);
    return v;
  }
  TFontContainer Font;
  // Points to a glyph of Font, so it is of use only as long as that font lives and keeps the
  // glyph.
  TGlyphContainer* A = nullptr;
};

// wght 100..900 (default 400) and wdth 75..100, masters at the corners the
// glyph needs and one named instance each.
TVariableFont WeightWidthFont() {
  // Tests use these positions as indexes: 0 Regular, 1 Thin, 2 Black, 3 Condensed. Weight and
  // width are never varied together, so there is no master at 900,75.
  return TVariableFont({{"wght", 100, 400, 900}, {"wdth", 75, 100, 100}},
                       {{"Regular", {400, 100}, 500}, {"Thin", {100, 100}, 400}, {"Black", {900, 100}, 700},
                        {"Condensed", {400, 75}, 400}});
}

TEST(FontAxisUpkeep, AxisRangesFollowTheMastersValueMapsAndConditions) {
  // The limits start as zeros, so the values checked below can come only from the masters: the
  // smallest and largest weight, and the first master's 400 as the default.
  TVariableFont f({{"wght", 0, 0, 0}}, {{"Regular", {400}, 500}, {"Light", {300}, 450}, {"Bold", {700}, 600}});
  TVariationAxis& wght = f.Axis("wght");
  EXPECT_EQ(wght.minValue, 300);
  EXPECT_EQ(wght.defaultValue, 400);
  EXPECT_EQ(wght.maxValue, 700);
  EXPECT_DOUBLE_EQ(f.Font.FontMasters()[2].GetTuple()[0], 1.0);  // tuples follow the new range

  // The maps are identities, so they extend the range without moving a location. They widen
  // 300..700 to 200..800; the condition 150..750 then lowers the minimum to 150, while its upper
  // end lies below 800 and changes nothing.
  wght.AddMap(200, 200);
  wght.AddMap(400, 400);
  wght.AddMap(800, 800);
  f.Font.GetFeatureSet().Variations().AddVariation()->fConditions.AddConditionUser(&wght, 150, 750);
  f.Font.UpdateAxesValues();
  EXPECT_EQ(wght.minValue, 150);
  EXPECT_EQ(wght.defaultValue, 400);
  EXPECT_EQ(wght.maxValue, 800);
}

TEST(FontAxisUpkeep, GlobalAxisHasNoCoordinateAndTakesOnlyItsStatValuesAlong) {
  TVariableFont f = WeightWidthFont();
  // A global axis must leave the locations with two values each, both when it is added and when it
  // is deleted again. Deleting it takes "Roman" away but not "Bold", which belongs to the weight.
  TVariationAxis& ital = f.Font.AddVariationAxis(-1, true);
  ital.InitByTag(TTag("ital"));
  EXPECT_EQ(f.Font.FontMasters()[0].Coordinates().Count(), 2);
  EXPECT_EQ(f.Font.VarInstances()[0].Coordinates().Count(), 2);
  f.AddStatValue("ital", 0, "Roman");
  f.AddStatValue("wght", 700, "Bold");
  f.Font.DeleteVariationAxis(f.Font.VariationAxes().IndexByTag(TTag("ital")));
  ASSERT_EQ(f.Font.StyleAttributes().StatAxisValues.Count(), 1);
  EXPECT_EQ(f.Font.StyleAttributes().StatAxisValues[0].ValueNames.GetDefaultName(), "Bold");
  EXPECT_EQ(Text(f.Font.FontMasters()[1].Coordinates()), "100,100");

  // A used axis takes its coordinate out of every location.
  f.Font.DeleteVariationAxis(0);
  EXPECT_EQ(Text(f.Font.FontMasters()[1].Coordinates()), "100");
  EXPECT_EQ(Text(f.Font.VarInstances()[3].Coordinates()), "75");
  EXPECT_TRUE(f.Font.StyleAttributes().StatAxisValues.Count() == 0);
  EXPECT_THROW(f.Font.DeleteVariationAxis(5), EArgumentOutOfRangeException);
}

TEST(FontAxisUpkeep, MovingAnAxisMovesEveryCoordinate) {
  TVariableFont f = WeightWidthFont();
  f.Font.MoveVariationAxis(0, 1);
  EXPECT_EQ(f.Font.VariationAxes()[1].AxisTag, TTag("wght"));
  EXPECT_EQ(f.Masters(), (std::vector<std::string>{"Regular@100,400", "Thin@100,100", "Black@100,900",
                                                    "Condensed@75,400"}));
  EXPECT_EQ(Text(f.Font.VarInstances()[2].Coordinates()), "100,900");
  // With two axes the last valid target is 1, so 2 is refused.
  EXPECT_THROW(f.Font.MoveVariationAxis(0, 2), EArgumentOutOfRangeException);
}

TEST(FontAxisUpkeep, DeletingAMasterTakesItsLayersAndRefusesBadIndexesFirst) {
  TVariableFont f = WeightWidthFont();
  // The index must be checked before anything is removed: the four layers are still there after
  // the exception.
  EXPECT_THROW(f.Font.DeleteMaster(4), EArgumentOutOfRangeException);
  EXPECT_EQ(f.A->Layers().Count(), 4);
  f.Font.DeleteMaster(2);
  EXPECT_EQ(f.A->Layers().Count(), 3);
  EXPECT_EQ(f.AdvanceAt({900, 100}), -1);
  EXPECT_EQ(f.AdvanceAt({100, 100}), 400);
  // A font has to keep at least one master, so even the valid index 0 is refused here, again
  // without touching the layers.
  TVariableFont single({{"wght", 400, 400, 400}}, {{"Regular", {400}, 500}});
  EXPECT_THROW(single.Font.DeleteMaster(0), EArgumentOutOfRangeException);
  EXPECT_EQ(single.A->Layers().Count(), 1);
}

TEST(FontAxisUpkeep, DefaultInstanceIsIncludedOnlyInAStaticFont) {
  TVariableFont f = WeightWidthFont();
  f.Font.VarInstances().Clear();
  // With the list emptied, this has to create an instance at the default location. In a variable
  // font it is selected but not included; in the font without axes further down it is included.
  f.Font.ForceDefaultInstance();
  ASSERT_EQ(f.Font.VarInstances().Count(), 1);
  const TVarInstance& instance = f.Font.VarInstances()[0];
  EXPECT_FALSE(instance.Include());
  EXPECT_TRUE(instance.Selected());
  // In the OpenType name table 17 is the typographic subfamily name and 6 the PostScript name.
  EXPECT_EQ(instance.SubfamilyNameID, 17);
  EXPECT_EQ(instance.PostScriptNameID, 6);
  EXPECT_EQ(Text(instance.Coordinates()), "400,100");
  EXPECT_EQ(f.Font.LayerInstance().Layer(), f.Font.DefaultMaster());
  EXPECT_EQ(f.Font.GetDefaultVarInstance(), &instance);

  TFontContainer plain;
  plain.Init(false, 8);
  plain.VarInstances().Clear();
  plain.ForceDefaultInstance();
  ASSERT_EQ(plain.VarInstances().Count(), 1);
  EXPECT_TRUE(plain.VarInstances()[0].Include());
}

TEST(FontAxisUpkeep, LayerNamesComeFromMastersInstancesOrTheLocation) {
  TVariableFont f = WeightWidthFont();
  EXPECT_EQ(f.Font.GetLayerName(&f.Font.FontMasters()[1]), "Thin");
  TVarTuple tuple;
  f.Font.VariationAxes().SetTuple(tuple, TVarCoordinates{900, 100});
  const TLayerInterpolated atBlack(tuple);
  // An instance at the location has precedence over a master there. Clearing the instance name
  // lets the master's "Black" through, and naming the instance "Heavy" hides it again.
  f.Font.VarInstances()[2].StyleName().Clear();
  EXPECT_EQ(f.Font.GetLayerName(&atBlack), "Black");  // the master there
  f.Font.VarInstances()[2].StyleName().SetDefaultName("Heavy");
  EXPECT_EQ(f.Font.GetLayerName(&atBlack), "Heavy");
  // No master or instance stands at 650,100, so the name is made from axis tags and values. The
  // tuple holds normalized values, here (650 - 400) / (900 - 400) = 0.5 for the weight, which must
  // be turned back into 650.
  f.Font.VariationAxes().SetTuple(tuple, TVarCoordinates{650, 100});
  EXPECT_EQ(f.Font.GetLayerName(std::make_unique<TLayerInterpolated>(tuple).get()), "wght 650 wdth 100");
}

// --- named instances from STAT

TEST(FontAxisUpkeep, InstancesFromStatValuesCombineEveryAxis) {
  TVariableFont f({{"wght", 400, 400, 700}, {"wdth", 75, 100, 100}},
                  {{"Regular", {400, 100}, 500}, {"Bold", {700, 100}, 600}, {"Cond", {400, 75}, 400}});
  TPanose panose;
  panose.FamilyType = 2;
  f.Font.VarInstances()[0].SetPanose(panose);
  f.AddStatValue("wght", 400, "Regular");
  f.AddStatValue("wght", 700, "Bold");
  f.AddStatValue("wdth", 75, "Condensed");
  f.AddStatValue("wdth", 100, "Normal", true);
  // A second value at 700 must not produce further instances: two weights times two widths stay
  // four, and the name given first is the one used.
  TStatAxisValue& heavy = f.AddStatValue("wght", 700, "Heavy");  // the same place again
  heavy.format = 3;

  TVarInstances generated(f.Font.VariationAxes());
  f.Font.GenerateInstancesFromAxisValues(generated);
  std::vector<std::string> names;
  for (int i = 0; i < generated.Count(); ++i) {
    const TVarInstance& g = generated[i];
    // Each entry reads name, weight class, width class and Panose weight. "Normal" is elidable and
    // so missing from the names, and the classes follow the location: width 75 gives 3, width 100
    // gives 5.
    names.push_back(g.StyleName().GetDefaultName() + " " + std::to_string(g.WeightClass()) + "/" +
                    std::to_string(g.WidthClass()) + "/" + std::to_string(g.Panose().Weight));
    EXPECT_TRUE(g.Include());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Regular Condensed 400/3/5", "Regular 400/5/5", "Bold Condensed 700/3/8",
                                             "Bold 700/5/8"}));
  // The weight varies slowest and the width fastest, so index 1 is Regular at full width and index
  // 2 is Bold Condensed.
  EXPECT_EQ(Text(generated[1].Coordinates()), "400,100");
  EXPECT_EQ(Text(generated[2].Coordinates()), "700,75");
}

TEST(FontAxisUpkeep, InstanceOfAFontWithoutAxisValuesIsNamedByFallbackMasterOrRegular) {
  struct TCase {
    std::string Fallback, Master, Expected;
  };
  // The elided fallback name comes first, then the name of the default master, and "Regular" if
  // both are empty.
  const TCase cases[] = {{"Roman", "Text", "Roman"}, {"", "Text", "Text"}, {"", "", "Regular"}};
  for (const TCase& c : cases) {
    TFontContainer font;
    font.Init(false, 8);
    font.StyleAttributes().ElidedFallbackNames.Clear();
    if (!c.Fallback.empty()) font.StyleAttributes().ElidedFallbackNames.SetDefaultName(c.Fallback);
    font.DefaultMaster()->SetName(c.Master);
    TVarInstances generated(font.VariationAxes());
    font.GenerateInstancesFromAxisValues(generated);
    ASSERT_EQ(generated.Count(), 1) << c.Expected;
    EXPECT_EQ(generated[0].StyleName().GetDefaultName(), c.Expected);
  }
  // An axis without values contributes its default and no name.
  TVariableFont f({{"wght", 400, 400, 700}, {"wdth", 75, 100, 100}}, {{"Regular", {400, 100}, 500}});
  // The weight has a value at 700 only, so there is one instance and none at the default 400. The
  // width adds its default 100 to the location.
  f.AddStatValue("wght", 700, "Bold");
  TVarInstances generated(f.Font.VariationAxes());
  f.Font.GenerateInstancesFromAxisValues(generated);
  ASSERT_EQ(generated.Count(), 1);
  EXPECT_EQ(generated[0].StyleName().GetDefaultName(), "Bold");
  EXPECT_EQ(Text(generated[0].Coordinates()), "700,100");
}

// --- subsets, ranges and static fonts

TEST(FontAxisUpkeep, SubsetNarrowsOneAxisAndPinsTheOneItDoesNotName) {
  TVariableFont f = WeightWidthFont();
  TVFVariableFont definition;
  definition.SetName("Text");
  // An entry is tied to its axis by the display name. The width gets no entry, so it is pinned at
  // its default 100 and leaves the locations.
  TVFSubset& weight = definition.AddSubset();
  weight.SetName(f.Axis("wght").DisplayName());
  weight.SetUserMinimum(300);
  weight.SetUserMaximum(700);
  f.Font.SubSet(definition);

  EXPECT_TRUE(f.Font.IsVariable());
  EXPECT_EQ(f.Font.VariationAxes().Used(), 1);
  EXPECT_FALSE(f.Axis("wdth").axisUsed);
  EXPECT_EQ(f.Axis("wght").minValue, 300);
  EXPECT_EQ(f.Axis("wght").defaultValue, 400);
  EXPECT_EQ(f.Axis("wght").maxValue, 700);
  // One master each at the minimum 300, the default 400 and the maximum 700. Thin and Black lie
  // outside the range and Condensed lies off the pinned width, so their instances go and Regular
  // remains.
  EXPECT_EQ(f.Font.FontMasters().Count(), 3);
  EXPECT_EQ(Text(f.Font.DefaultMaster()->Coordinates()), "400");
  EXPECT_EQ(f.Instances(), (std::vector<std::string>{"Regular"}));
  EXPECT_EQ(Text(f.Font.VarInstances()[0].Coordinates()), "400");
  // The new masters' layers are interpolated along the weight.
  ASSERT_EQ(f.A->Layers().Count(), 3);
  // 300 lies two thirds of the way from Thin (100, advance 400) to Regular (400, advance 500),
  // which gives about 466.7. 700 lies three fifths of the way from Regular to Black, which gives
  // 620. The tolerance leaves room for rounding to whole units.
  EXPECT_NEAR(f.AdvanceAt({300}), 400 + 100 * 200.0 / 300, 0.5);
  EXPECT_NEAR(f.AdvanceAt({400}), 500, 1e-9);
  EXPECT_NEAR(f.AdvanceAt({700}), 500 + 200 * 300.0 / 500, 0.5);
  EXPECT_EQ(f.Font.VarInstances().Dummy().StyleName().GetDefaultName(), "Text");
}

TEST(FontAxisUpkeep, SubsetDefaultInstanceTakesTheDefaultInDesignSpace) {
  // User 100..900 maps to design 20..200: the spaces differ.
  TVariableFont f({{"wght", 100, 400, 900}}, {{"Regular", {80}, 500}, {"Thin", {20}, 400}, {"Black", {200}, 800}});
  TVariationAxis& wght = f.Axis("wght");
  wght.AddMap(100, 20);
  wght.AddMap(400, 80);
  wght.AddMap(900, 200);
  // The constructor ran this before the maps existed, so it is needed again now that user and
  // design values differ.
  f.Font.MastersChanged();
  // With no instance left at the new default, the dummy has to serve as the default instance.
  f.Font.VarInstances().Clear();
  f.Font.SubsetToRange({300}, {500}, {700});

  // User 500 lies between the maps 400 to 80 and 900 to 200, so its design value is 80 + 120 * 100
  // / 500 = 104. The location must hold 104, while the weight class and the axis limits stay on
  // the user scale.
  const TVarCoordinates expected{static_cast<float>(80 + 120 * 100.0 / 500)};  // user 500
  EXPECT_TRUE(f.Font.DefaultMaster()->Coordinates().Equals(expected));
  TVarInstance& dummy = f.Font.VarInstances().Dummy();
  EXPECT_EQ(Text(dummy.Coordinates()), Text(expected));
  EXPECT_NEAR(dummy.Coordinates()[0], 104, 1e-4);
  EXPECT_EQ(f.Font.GetDefaultVarInstance(), &dummy);
  EXPECT_EQ(dummy.WeightClass(), 500);
  EXPECT_NEAR(wght.defaultValue, 500, 1e-4);
  EXPECT_NEAR(wght.minValue, 300, 1e-4);
  EXPECT_NEAR(wght.maxValue, 700, 1e-4);
}

TEST(FontAxisUpkeep, DiscreteItalicAxisKeepsTheMastersOfItsValue) {
  TVariableFont f({{"wght", 400, 400, 700}, {"ital", 0, 0, 1, true}},
                  {{"Regular", {400, 0}, 500}, {"Bold", {700, 0}, 600}, {"Italic", {400, 1}, 480},
                   {"Bold Italic", {700, 1}, 580}});
  f.Font.StyleAttributes().ElidedFallbackNames.SetDefaultName("Regular");
  TVFVariableFont definition;
  definition.SetName("Italic");
  definition.AddSubset().SetName(f.Axis("wght").DisplayName());
  // Only the minimum is set; the upper end stays at the axis maximum, so Bold Italic at 700 is
  // kept.
  definition.Get(0).SetUserMinimum(400);
  TVFSubset& italic = definition.AddSubset();
  italic.SetName(f.Axis("ital").DisplayName());
  // A single value selects the masters at ital 1. The axis then drops out, so their locations
  // shrink from 400,1 to 400.
  italic.SetUserValue(1);
  f.Font.SubSet(definition);

  EXPECT_EQ(f.Font.StyleAttributes().ElidedFallbackNames.GetDefaultName(), "Italic");
  EXPECT_EQ(f.Masters(), (std::vector<std::string>{"Italic@400", "Bold Italic@700"}));
  EXPECT_EQ(f.Font.DefaultMaster()->GetName(), "Italic");
  EXPECT_EQ(f.Instances(), (std::vector<std::string>{"Italic", "Bold Italic"}));
  EXPECT_FALSE(f.Axis("ital").axisUsed);
  // The layer is the Bold Italic master's own and not an interpolation, hence the narrow
  // tolerance.
  EXPECT_NEAR(f.AdvanceAt({700}), 580, 1e-9);

  // Without an entry the discrete axis stays at its default: the upright masters.
  TVariableFont upright({{"wght", 400, 400, 700}, {"ital", 0, 0, 1, true}},
                        {{"Regular", {400, 0}, 500}, {"Bold", {700, 0}, 600}, {"Italic", {400, 1}, 480}});
  TVFVariableFont plain;
  plain.SetName("Upright");
  plain.AddSubset().SetName(upright.Axis("wght").DisplayName());
  plain.Get(0).SetUserMinimum(400);
  upright.Font.SubSet(plain);
  EXPECT_EQ(upright.Masters(), (std::vector<std::string>{"Regular@400", "Bold@700"}));
}

TEST(FontAxisUpkeep, SubsetWithoutMastersRaisesWithItsName) {
  TVariableFont f({{"wght", 400, 400, 700}, {"ital", 0, 0, 1, true}},
                  {{"Regular", {400, 0}, 500}, {"Bold", {700, 0}, 600}});
  // Both masters stand at ital 0. Setting the maximum by hand puts the requested value 1 inside
  // the axis range, so what fails is the search for masters there.
  f.Axis("ital").maxValue = 1;
  TVFVariableFont definition;
  definition.SetName("Oblique");
  TVFSubset& italic = definition.AddSubset();
  italic.SetName(f.Axis("ital").DisplayName());
  italic.SetUserValue(1);
  EXPECT_EQ(test::ExceptionMessage([&] { f.Font.SubSet(definition); }), "No masters found in subset Oblique");
}

TEST(FontAxisUpkeep, StaticFontKeepsTheDefaultMasterAndItsInstance) {
  TVariableFont f = WeightWidthFont();
  f.AddStatValue("wght", 400, "Regular");
  f.AddStatValue("wght", 900, "Black");
  // Nothing varies any more, so the default master is left with an empty location, printed as
  // "Regular@". The STAT value at 400 matches the former default and stays; the one at 900 goes.
  f.Font.RemoveVar();
  EXPECT_FALSE(f.Font.IsVariable());
  EXPECT_EQ(f.Masters(), (std::vector<std::string>{"Regular@"}));
  EXPECT_EQ(f.Instances(), (std::vector<std::string>{"Regular"}));
  EXPECT_EQ(f.Font.GetDefaultVarInstance(), &f.Font.VarInstances()[0]);
  ASSERT_EQ(f.A->Layers().Count(), 1);
  EXPECT_EQ(f.A->Layers()[0].Metrics().ValueAW(), 500);
  ASSERT_EQ(f.Font.StyleAttributes().StatAxisValues.Count(), 1);
  EXPECT_EQ(f.Font.StyleAttributes().StatAxisValues[0].ValueNames.GetDefaultName(), "Regular");
}

TEST(FontAxisUpkeep, TruncationDropsInstancesOutsideTheAxisRanges) {
  TVariableFont f = WeightWidthFont();
  // Raising the minimum leaves out only Thin at 100. Condensed stays, since its weight is 400 and
  // its width 75 is still the axis minimum.
  f.Axis("wght").minValue = 300;
  f.Font.TruncateVariableFont();
  EXPECT_EQ(f.Instances(), (std::vector<std::string>{"Regular", "Black", "Condensed"}));
}

// --- feature variations at a location

TEST(FontAxisUpkeep, FeatureVariationMovesTheCharactersWhereItApplies) {
  RegisterGSUBSimpleLookups();
  TVariableFont f({{"wght", 400, 400, 700}}, {{"Regular", {400}, 500}, {"Bold", {700}, 600}});
  TOpenTypeFeatureSet& set = f.Font.GetFeatureSet();
  f.Font.BeginUpdate();
  TGlyphContainer* dollar = f.Font.AddCharacterEx(0x24);
  TGlyphContainer* heavy = f.Font.AddGlyph();
  heavy->SetName("dollar.heavy");
  f.Font.EndUpdate(false);
  TAbstractFeatureSetLookup* lookup = set.AddLookup(TLookupKind::lkSingleSubstitution);
  // The cast holds because the subtable is created by a single substitution lookup; another lookup
  // kind here would make it invalid.
  auto& sub = static_cast<TAbstractGSUBSimpleLookupSub&>(*lookup->SubTables().Add(lookup->CreateSubTable()));
  TGSUBSimpleItem* item = sub.AddItem();
  item->fInput->Add(set.fGlyphClasses.ForceByGlyph(dollar));
  item->fOutput->Add(set.fGlyphClasses.ForceByGlyph(heavy));
  // Two features with the same tag: the first is empty, the second has the lookup. The variation
  // puts the second in place of the first while the weight is within 600..700.
  TOpenTypeFeature* from = set.fFeatures.Add(std::make_unique<TOpenTypeFeature>(&set, OTTag("rvrn")));
  TOpenTypeFeature* to = set.fFeatures.Add(std::make_unique<TOpenTypeFeature>(&set, OTTag("rvrn")));
  to->fLookups.Add(lookup);
  TOpenTypeFeatureVariation* variation = set.Variations().AddVariation();
  variation->fConditions.AddConditionUser(&f.Axis("wght"), 600, 700);
  variation->fSubstitutions.AddSubstitution(from, to);

  f.Font.BeginUpdate();
  f.Font.ApplyVariations(*f.Font.DefaultMaster());  // 400: the variation does not apply
  EXPECT_EQ(f.Font.GlyphIndexByCodepoint(0x24), dollar->GlyphIndex());
  // At 700 the condition holds, so U+0024 moves from "dollar" to "dollar.heavy" and "dollar" is
  // left without a code point. The default location is tried first because this call changes the
  // mapping.
  f.Font.ApplyVariations(f.Font.FontMasters()[1]);
  EXPECT_EQ(f.Font.GlyphIndexByCodepoint(0x24), heavy->GlyphIndex());
  EXPECT_EQ(dollar->MapCount(), 0);
  f.Font.EndUpdate();
}

// --- importing a master

// A one-master source: "A" for U+0041 and "B" unmapped, each with its own
// advance width, and "x" that no target has.
void FillSource(TFontContainer& aSource) {
  aSource.Init(false, 8);
  aSource.BeginUpdate();
  aSource.DefaultMaster()->SetName("Bold");
  aSource.VarInstances()[0].StyleName().SetDefaultName("Bold");
  TGlyphContainer* a = aSource.AddCharacterEx(0x41);
  // The name differs from the "A" of the target font on purpose, so that a match can come only
  // from the code point. "B" has no code point and can be matched only by name.
  a->SetName("Alpha");
  a->DefaultMetrics()->InitAW(610);
  TGlyphContainer* b = aSource.AddGlyph();
  b->SetName("B");
  b->DefaultMetrics()->InitAW(620);
  aSource.AddGlyph()->SetName("x");
  aSource.EndUpdate(false);
}

TEST(FontAxisUpkeep, ImportedMasterFillsAnEmptyFont) {
  TFontContainer source;
  FillSource(source);
  TFontContainer font;
  // The target has not been initialised and has no axes, so the location is empty. All glyphs are
  // taken over with their names and metrics, unlike in a merge.
  font.ImportMaster(source, {});
  ASSERT_EQ(font.Count(), source.Count());
  EXPECT_EQ(font.FontMasters().Count(), 1);
  EXPECT_EQ(font.DefaultMaster()->GetName(), "Bold");
  TGlyphContainer* a = nullptr;
  ASSERT_TRUE(font.GlyphByCodepoint(0x41, a));
  EXPECT_EQ(a->Name(), "Alpha");
  EXPECT_EQ(a->DefaultMetrics()->ValueAW(), 610);
  EXPECT_EQ(font.VarInstances()[0].StyleName().GetDefaultName(), "Bold");
}

TEST(FontAxisUpkeep, ImportedMasterMergesByCodepointThenByName) {
  TFontContainer source;
  FillSource(source);
  TVariableFont f({{"wght", 400, 400, 400}}, {{"Regular", {400}, 500}});
  f.Font.BeginUpdate();
  f.Font.AddGlyph()->SetName("B");
  f.Font.AddGlyph()->SetName("C");
  f.Font.EndUpdate(false);
  // The source is placed at weight 700 as a second master. Its glyphs add layers to the glyphs
  // already here, and its instance joins the list as "Bold".
  f.Font.ImportMaster(source, {700});

  ASSERT_EQ(f.Font.FontMasters().Count(), 2);
  TFontMaster& bold = f.Font.FontMasters()[1];
  EXPECT_EQ(bold.GetName(), "Bold");
  EXPECT_EQ(Text(bold.Coordinates()), "700");
  EXPECT_EQ(f.AdvanceAt({700}), 610);  // "A" found by its code point
  TGlyphContainer* b = nullptr;
  ASSERT_TRUE(f.Font.GlyphByName("B", b));
  EXPECT_EQ(b->Layers().FindByMaster(&bold)->Metrics().ValueAW(), 620);
  TGlyphContainer* c = nullptr;
  ASSERT_TRUE(f.Font.GlyphByName("C", c));
  // "C" has no counterpart in the source and gets no layer for the new master, so code that walks
  // the masters must expect null here.
  EXPECT_EQ(c->Layers().FindByMaster(&bold), nullptr);
  EXPECT_EQ(f.Font.Count(), 5);  // .notdef, space, A, B, C: "x" has no glyph here and is not copied
  EXPECT_EQ(f.Instances(), (std::vector<std::string>{"Regular", "Bold"}));
}

}  // namespace
}  // namespace vf
