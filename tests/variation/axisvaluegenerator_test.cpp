/*
 * Checks how STAT axis values are derived from instance names or from built-in defaults, and how
 * font masters get their names. Each test fills a TStatFont with axes and then, as needed,
 * instances, axis values or masters, and runs a generator on it. The generator leaves its results
 * in the font's style attributes and masters, where the tests read them back, the axis values as
 * one text line each. Axes have to come first, because the coordinates of instances and masters
 * are listed in the order of the used axes.
 */
#include "variation/axisvaluegenerator.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "variation/fontmasters.h"
#include "variation/styleattributes.h"
#include "variation/variationaxes.h"
#include "variation/varinstances.h"

namespace vf {
namespace {

// Axes (tag, minimum, default, maximum, used), their instances and STAT data.
struct TStatFont {
  explicit TStatFont(std::initializer_list<std::tuple<const char*, double, double, double, bool>> aAxes) {
    for (const auto& [tag, lo, def, hi, used] : aAxes) {
      TVariationAxis& axis = axes.AddVariationAxis();
      axis.InitByTag(TTag(tag));
      axis.minValue = lo, axis.defaultValue = def, axis.maxValue = hi, axis.axisUsed = used;
      // The new axis is already counted, so the first one gets ordering 0 and the second 1.
      axis.axisOrdering = static_cast<uint16_t>(axes.Count() - 1);
    }
    // Runs once all axes are in and their used flags are set.
    axes.RebuildIds();
  }
  // An included instance at user (= design) coordinates of the used axes.
  TVarInstance& Instance(const std::string& aName, std::initializer_list<float> aCoordinates) {
    TVarInstance& instance = instances.AddInstance();
    instance.SetInclude(true);
    instance.StyleName().SetDefaultName(aName);
    instance.Coordinates().Assign(TVarCoordinates(aCoordinates));
    return instance;
  }
  // Each call makes a new generator over the same members, so values added through one are seen by
  // the next.
  TAxisValueGenerator Generator() { return TAxisValueGenerator(axes, instances, style, masters); }
  // One line per value: tag(s)=value, format, linked or range, name, "elidable".
  std::vector<std::string> Values() const {
    std::vector<std::string> lines;
    const TStatAxisValues& values = style.StatAxisValues;
    for (int i = 0; i < values.Count(); ++i) {
      const TStatAxisValue& v = values[i];
      std::ostringstream line;
      // A value of format 4 combines several axes, and they are joined by commas, as in
      // "slnt=-12,CRSV=1".
      for (int k = 0; k < v.axisCombinations.Count(); ++k)
        line << (k ? "," : "") << v.axisCombinations[k].axis->AxisTag.ToString() << "=" << v.axisCombinations[k].value;
      line << " f" << v.format;
      if (v.format == 3) line << " linked " << v.linkedValue;
      // The lower bound goes through the stream and the upper through std::to_string, which prints
      // six decimals, hence "10..42.000000" in the expected lines. An open upper end prints as
      // "max".
      if (v.format == 2)
        line << " " << v.rangeMinValue.ToDouble() << ".."
             << (v.rangeMaxValue.IsMax() ? std::string("max") : std::to_string(v.rangeMaxValue.ToDouble()));
      line << " " << v.ValueNames.GetDefaultName() << (v.Elidable() ? " elidable" : "");
      lines.push_back(line.str());
    }
    return lines;
  }

  // Has to stay the first member: the three below are constructed from it.
  TVariationAxes axes;
  TVarInstances instances{axes};
  TStyleAttributes style{axes};
  TFontMasters masters{axes};
};

using Lines = std::vector<std::string>;

// Both names at 300 share "Light" and both at 700 share "Bold". Those at 400, "Regular" and
// "Italic", share no word, yet the value becomes an elidable Regular linked to 700. With the
// weight words gone, "Italic" is left for ital=1; "Roman" occurs in no instance name and comes
// from the generator.
TEST(AxisValuesFromInstances, WeightThenItalicFromSixStyleNames) {
  TStatFont font({{"wght", 300, 400, 700, true}, {"ital", 0, 0, 1, true}});
  font.style.ElidedFallbackNames.SetDefaultName("Regular");
  for (const auto& [name, w, i] : {std::tuple{"Light", 300.f, 0.f}, {"Regular", 400.f, 0.f}, {"Bold", 700.f, 0.f},
                                   {"Light Italic", 300.f, 1.f}, {"Italic", 400.f, 1.f}, {"Bold Italic", 700.f, 1.f}})
    font.Instance(name, {w, i});
  font.Generator().GenerateAxisValuesFromInstances();
  EXPECT_EQ(font.Values(), (Lines{"wght=300 f1 Light", "wght=400 f3 linked 700 Regular elidable", "wght=700 f1 Bold",
                                  "ital=0 f3 linked 1 Roman elidable", "ital=1 f1 Italic"}));
}

// "Bold" is taken by the weight axis, which leaves "Condensed" as the common word at wdth=75.
// Nothing is left at wdth=100, so it gets the elidable "Normal".
TEST(AxisValuesFromInstances, WordsLeaveTheNamesAxisByAxis) {
  TStatFont font({{"wght", 400, 400, 700, true}, {"wdth", 75, 100, 100, true}});
  for (const auto& [name, w, d] : {std::tuple{"Regular", 400.f, 100.f}, {"Bold", 700.f, 100.f},
                                   {"Condensed", 400.f, 75.f}, {"Bold Condensed", 700.f, 75.f}})
    font.Instance(name, {w, d});
  // It never gets SetInclude(true), and its name must not show up among the values.
  font.instances.AddInstance().StyleName().SetDefaultName("Black");  // not included
  font.Generator().GenerateAxisValuesFromInstances();
  EXPECT_EQ(font.Values(), (Lines{"wght=400 f3 linked 700 Regular elidable", "wght=700 f1 Bold", "wdth=75 f1 Condensed",
                                  "wdth=100 f1 Normal elidable"}));
}

// All three names end in "Italic", so the word tells no weight from another and goes to ital=1,
// although ital is not a used axis and the instances hold no coordinate for it. The instance at
// 400 then has no word left and becomes Regular.
TEST(AxisValuesFromInstances, ACommonLastWordGoesToALaterAxis) {
  // An italic family on wght with ital as a global axis.
  TStatFont font({{"wght", 300, 400, 700, true}, {"ital", 0, 0, 1, false}});
  for (const auto& [name, w] : {std::tuple{"Light Italic", 300.f}, {"Italic", 400.f}, {"Bold Italic", 700.f}})
    font.Instance(name, {w});
  font.Generator().GenerateAxisValuesFromInstances();
  EXPECT_EQ(font.Values(), (Lines{"wght=300 f1 Light", "wght=400 f3 linked 700 Regular elidable", "wght=700 f1 Bold",
                                  "ital=1 f1 Italic"}));
}

// Neighbouring ranges meet halfway between two sizes: (8 + 12) / 2 = 10 and (12 + 72) / 2 = 42.
// The first range starts at 0 and the last has no upper end.
TEST(AxisValuesFromInstances, OpticalSizesBecomeRanges) {
  TStatFont font({{"opsz", 8, 12, 72, true}});
  for (const auto& [name, s] : {std::tuple{"Caption", 8.f}, {"Text", 12.f}, {"Display", 72.f}})
    font.Instance(name, {s});
  font.Generator().GenerateAxisValuesFromInstances();
  EXPECT_EQ(font.Values(), (Lines{"opsz=8 f2 0..10.000000 Caption", "opsz=12 f2 10..42.000000 Text",
                                  "opsz=72 f2 42..max Display"}));
}

// 100 has "Hairline" and "Fine", 900 has "Heavy" and "Poster", with no word in common. The whole
// axis is then given up, even 400 with its single name "Book".
TEST(AxisValuesFromInstances, AnAxisWhoseGroupsShareNoWordsGivesNothing) {
  TStatFont font({{"wght", 100, 400, 900, true}});
  for (const auto& [name, w] : {std::tuple{"Hairline", 100.f}, {"Book", 400.f}, {"Heavy", 900.f}})
    font.Instance(name, {w});
  font.Instance("Poster", {900});
  font.Instance("Fine", {100});
  font.Generator().GenerateAxisValuesFromInstances();
  EXPECT_EQ(font.Values(), Lines{});
}

TEST(AxisValues, AddingChecksTheAxisRange) {
  TStatFont font({{"wght", 100, 400, 600, true}, {"CRSV", 0, 0, 1, false}});
  TAxisValueGenerator generator = font.Generator();
  // 650 lies above the maximum of 600, so nothing is added and the result is null.
  EXPECT_EQ(generator.AddAxisValue(font.axes[0], 650, "Bold", false), nullptr);
  // A link target outside the range drops the link but not the value: format 1 instead of 3.
  EXPECT_EQ(generator.AddAxisValueLinked(font.axes[0], 400, 700, "Regular", true)->format, 1);  // 700 outside
  EXPECT_EQ(generator.AddAxisValueLinked(font.axes[0], 400, 600, "Regular", true)->format, 3);
  // 500 is within wght, and 7 is accepted for CRSV although its maximum is 1, because that axis is
  // not a used one.
  TStatAxisValue* combi = generator.AddAxisValueCombi(font.axes[0], 500, font.axes[1], 7, "Odd", false);
  ASSERT_NE(combi, nullptr);
  EXPECT_EQ(combi->format, 4);
  EXPECT_EQ(combi->axisCombinations.Count(), 2);
  EXPECT_NE(generator.AddAxisValue(font.axes[1], 42, "Anything", false), nullptr);  // a global axis takes any value
  // The four successful calls; the second value at 400 did not replace the first.
  EXPECT_EQ(font.style.StatAxisValues.Count(), 4);
}

TEST(DefaultAxisValues, FollowTheTablesWithinTheAxisRanges) {
  struct TCase {
    std::vector<std::tuple<const char*, double, double, double, bool>> Axes;
    Lines Expected;
  };
  // The names depend on the range: with a minimum of 1 Thin sits at 50 and ExtraLight at 100, with
  // a minimum of 100 they move to 100 and 200. Regular is linked to 700 only where the axis
  // reaches it. An axis that is not used, like wght in the last case, gets no values.
  const TCase cases[] = {
      {{{"wght", 1, 400, 500, true}},
       {"wght=50 f1 Thin", "wght=100 f1 ExtraLight", "wght=200 f1 Light", "wght=300 f1 SemiLight",
        "wght=400 f1 Regular elidable", "wght=500 f1 Medium"}},
      {{{"wght", 100, 400, 700, true}},
       {"wght=100 f1 Thin", "wght=200 f1 ExtraLight", "wght=300 f1 Light", "wght=400 f3 linked 700 Regular elidable",
        "wght=500 f1 Medium", "wght=600 f1 SemiBold", "wght=700 f1 Bold"}},
      {{{"wdth", 87.5, 100, 100, true}, {"ital", 0, 0, 1, true}},
       {"wdth=87.5 f1 SemiCondensed", "wdth=100 f1 Normal elidable", "ital=0 f3 linked 1 Roman elidable",
        "ital=1 f1 Italic"}},
      {{{"opsz", 10, 14, 20, true}}, {"opsz=12 f1 12pt", "opsz=16 f1 14pt"}},
      {{{"slnt", -12, 0, 0, true}, {"CRSV", 0, 0.5, 1, true}},
       {"slnt=0,CRSV=0.5 f4 Upright elidable", "slnt=-12,CRSV=1 f4 Italic"}},
      {{{"slnt", -12, 0, 5, true}}, {"slnt=-12 f1 Slanted", "slnt=0 f3 linked -12 Upright elidable",
                                     "slnt=5 f1 Backslanted"}},
      {{{"slnt", 0, 0, 0, true}, {"MONO", 0, 0, 1, true}}, {"slnt=0 f1 Upright", "MONO=0 f1 Proportional elidable",
                                                            "MONO=1 f1 Mono"}},
      {{{"wght", 100, 400, 900, false}, {"CASL", 0, 0, 1, true}}, {"CASL=0 f1 Linear elidable", "CASL=1 f1 Casual"}},
  };
  for (const TCase& c : cases) {
    // The axes are added by hand because the constructor takes an initializer list, which cannot
    // be made from the vector in the case.
    TStatFont font({});
    for (const auto& [tag, lo, def, hi, used] : c.Axes) {
      TVariationAxis& axis = font.axes.AddVariationAxis();
      axis.InitByTag(TTag(tag));
      axis.minValue = lo, axis.defaultValue = def, axis.maxValue = hi, axis.axisUsed = used;
    }
    font.axes.RebuildIds();
    font.Generator().GenerateDefaultAxisValues();
    EXPECT_EQ(font.Values(), c.Expected) << std::get<0>(c.Axes[0]);
  }
}

TEST(MasterNames, FromInstancesAxisValuesOrCoordinates) {
  // ital is not used, so instances and masters here have a single coordinate, the weight.
  TStatFont font({{"wght", 300, 400, 900, true}, {"ital", 0, 0, 1, false}});
  font.style.ElidedFallbackNames.SetDefaultName("Regular");
  font.Instance("Book", {400});
  TAxisValueGenerator generator = font.Generator();
  generator.AddAxisValue(font.axes[0], 300, "Light", false);
  generator.AddAxisValueLinked(font.axes[0], 400, 700, "Regular", true);
  generator.AddAxisValue(font.axes[0], 700, "Bold", false);
  generator.AddAxisValueLinked(font.axes[1], 0, 1, "Roman", true);
  // It sits at 400, where both the instance "Book" and the value "Regular" apply; the instance
  // name wins.
  font.masters.AddDefault();  // at the instance
  const auto master = [&](float aWeight, const std::string& aName = {}) {
    TFontMaster& m = font.masters.AddMaster();
    m.SetCoordinates(TVarCoordinates{aWeight});
    m.SetName(aName);
  };
  master(700);
  master(900);            // no value covers 900: the default name
  master(450);            // nor 450
  master(300, "Hairline");  // named already
  master(700);            // Bold again
  // Names the unnamed masters and keeps "Hairline". The second master at 700 would repeat "Bold"
  // and gets " (1)" appended. The elidable "Roman" shows up in no name.
  generator.ProcessFontMasters();
  std::vector<std::string> names;
  for (int i = 0; i < font.masters.Count(); ++i) names.push_back(font.masters[i].GetName());
  EXPECT_EQ(names, (Lines{"Book", "Bold", "Black", "wght=450", "Hairline", "Bold (1)"}));
}

TEST(MasterNames, AnElidedLocationTakesTheFallbackName) {
  TStatFont font({{"wght", 300, 400, 900, true}});
  font.style.ElidedFallbackNames.SetDefaultName("Standard");
  // The only value at the default location is elidable, so no word remains and the fallback name
  // "Standard" is used.
  font.Generator().AddAxisValueLinked(font.axes[0], 400, 700, "Regular", true);
  font.masters.AddDefault();
  font.Generator().NameUnnamedMasters();
  EXPECT_EQ(font.masters[0].GetName(), "Standard");
  // a static font takes the default instance's name
  TStatFont flat({});
  // With no axes the instance has no coordinates, and neither has the default master, so the two
  // match.
  flat.Instance("Medium", {});
  flat.masters.AddDefault();
  flat.Generator().NameUnnamedMasters();
  EXPECT_EQ(flat.masters[0].GetName(), "Medium");
}

// Where neither instances nor axis values name a location, the master is
// named as the regular style; a blank instance name names nothing.
TEST(MasterNames, NoMasterIsLeftWithoutAName) {
  TStatFont font({{"wght", 100, 400, 900, true}, {"wdth", 75, 100, 100, true}});
  // The blank name is passed over, so the master at 700, 100 is named from the default weight
  // names as "Bold".
  font.Instance(" ", {700, 100});
  font.masters.AddDefault();
  const auto master = [&](float aWeight, float aWidth) {
    font.masters.AddMaster().SetCoordinates(TVarCoordinates{aWeight, aWidth});
  };
  master(700, 100);  // at the blank instance
  // Both axes are away from their defaults, and their names are joined in axis order: "Black
  // Condensed".
  master(900, 75);
  TStatFont flat({});
  flat.masters.AddDefault();
  font.Generator().ProcessFontMasters();
  flat.Generator().ProcessFontMasters();
  std::vector<std::string> names;
  for (TStatFont* f : {&font, &flat})
    for (int i = 0; i < f->masters.Count(); ++i) names.push_back(f->masters[i].GetName());
  EXPECT_EQ(names, (Lines{"Regular", "Bold", "Black Condensed", "Regular"}));
}

TEST(MasterNames, DefaultAxisValueNames) {
  TStatFont font({{"wght", 100, 400, 1000, true}, {"wdth", 50, 100, 200, true}, {"ital", 0, 0, 1, true},
                  {"GRAD", -1, 0, 1, true}});
  const auto name = [&](int aAxis, double aValue) {
    return TAxisValueGenerator::DefaultAxisValueName(font.axes[aAxis], aValue);
  };
  EXPECT_EQ(name(0, 100), "Thin");
  // The regular weight gives an empty name, as does the normal width below, so that such an axis
  // adds no word to a master's name.
  EXPECT_EQ(name(0, 400), "");
  EXPECT_EQ(name(0, 1000), "ExtraBlack");
  // A weight without a name of its own falls back to tag and value; the GRAD lines below show the
  // same for fractions, written without trailing zeros.
  EXPECT_EQ(name(0, 450), "wght=450");
  EXPECT_EQ(name(1, 62.5), "ExtraCondensed");
  EXPECT_EQ(name(1, 100), "");
  EXPECT_EQ(name(2, 1), "Italic");
  EXPECT_EQ(name(3, -0.5), "GRAD=-0.5");
  EXPECT_EQ(name(3, 0.25), "GRAD=0.25");
}

}  // namespace
}  // namespace vf
