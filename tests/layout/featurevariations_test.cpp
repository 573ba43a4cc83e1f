// Feature variations: conditions, substitutions, the project form and the
// FeatureVariations table, the latter judged by fontTools on a font that
// fontTools built with overlapping variations.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fontdata/opentypetags.h"
#include "foundation/stream.h"
#include "layout/featuresetwriter.h"
#include "layout/featurevariations.h"
#include "layout/featurevariationstable.h"
#include "layout/otlftablereader.h"
#include "layouttestfont.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "testlookup.h"
#include "variation/baselayer.h"
#include "variation/variationaxes.h"

namespace vf {
namespace {

// wght 100..400..900 and wdth 75..100..125, with a GSUB and a GPOS lookup.
class FeatureVariations : public ::testing::Test {
protected:
  // Runs once before the first fixture is constructed, which matters because the constructor
  // already calls AddLookup by kind.
  static void SetUpTestSuite() { test::RegisterTestLookups(); }
  FeatureVariations() : fFont({"a", "b"}), fVariations(&fSet) {
    // The axes live in the font, so the set is given its font before a test builds conditions on
    // them.
    fSet.fLayoutFont = &fFont;
    AddAxis("wght", 100, 400, 900);
    AddAxis("wdth", 75, 100, 125);
    // Numbers both axes once they exist. Conditions are stored by axis index, so a test that
    // changes which axes are used has to call this again.
    fFont.fAxes.RebuildIds();
    // One lookup of each table. A feature given fGSUB counts as a GSUB feature and one given fGPOS
    // as a GPOS feature, whatever its tag says.
    fGSUB = fSet.AddLookup(TLookupKind::lkSingleSubstitution);
    fGPOS = fSet.AddLookup(TLookupKind::lkCursiveAttachment);
  }
  void AddAxis(const char* aTag, double aMin, double aDef, double aMax) {
    TVariationAxis& axis = fFont.fAxes.AddVariationAxis();
    axis.AxisTag = TTag(aTag);
    axis.minValue = aMin, axis.defaultValue = aDef, axis.maxValue = aMax;
  }
  // Relies on the order of the AddAxis calls in the constructor: wght is axis 0 and wdth is axis
  // 1. Layers and coordinate lists in the tests use the same order.
  TVariationAxis* Wght() { return &fFont.fAxes[0]; }
  TVariationAxis* Wdth() { return &fFont.fAxes[1]; }
  // Adds a new feature on each call, even when the tag is already there, so a feature and its
  // substitute can share a tag. Without a lookup the feature stays empty, which some tests need.
  TOpenTypeFeature* Feature(const char* aTag, TAbstractFeatureSetLookup* aLookup = nullptr) {
    TOpenTypeFeature* f = fSet.fFeatures.Add(std::make_unique<TOpenTypeFeature>(&fSet, OTTag(aTag)));
    if (aLookup) f->fLookups.Add(aLookup);
    return f;
  }

  // The order of these members matters: the set points at the font and the list at the set, so
  // each is constructed before, and destroyed after, what refers to it.
  test::TAxesFont fFont;
  TOpenTypeFeatureSet fSet;
  TOpenTypeFeatureVariationList fVariations;
  TAbstractFeatureSetLookup* fGSUB;
  TAbstractFeatureSetLookup* fGPOS;
};

TEST_F(FeatureVariations, ConditionRanges) {
  // Ranges that only touch, as at 700, do not overlap, while one unit more does. The third case
  // swaps the operands of the second, and the last nests one range in the other.
  struct {
    double Min1, Max1, Min2, Max2;
    bool Overlap;
  } cases[] = {{400, 700, 700, 900, false}, {400, 701, 700, 900, true}, {700, 900, 400, 701, true},
               {400, 500, 600, 900, false}, {400, 900, 500, 600, true}};
  for (const auto& c : cases) {
    TVarCondition a(&fSet, Wght(), c.Min1, c.Max1), b(&fSet, Wght(), c.Min2, c.Max2);
    EXPECT_EQ(a.Overlaps(b), c.Overlap) << c.Min1 << ".." << c.Max1 << " / " << c.Min2 << ".." << c.Max2;
  }
  // On the upper side of wght, 650 normalizes to (650 - 400) / (900 - 400) = 0.5. Matching
  // includes both ends, unlike the overlap test above, where a shared end does not count.
  TVarCondition c(&fSet, Wght(), 650, 900);
  EXPECT_DOUBLE_EQ(c.NormalizedMinValue(), 0.5);
  EXPECT_TRUE(c.MatchesT(1.0));
  EXPECT_TRUE(c.MatchesT(0.5));
  EXPECT_FALSE(c.MatchesT(0.49));
  TVarConditions conditions(&fSet);
  // One whole and one fractional bound: the name prints 400 without decimals but must keep the .5.
  conditions.AddConditionUser(Wght(), 400, 700.5);
  EXPECT_EQ(conditions.GetDisplayName(), "(wght: 400 to 700.5)");
}

// Variations redirect GSUB and GPOS features alike; the first that applies
// for the table wins.
TEST_F(FeatureVariations, FindReplacementForEitherTable) {
  TOpenTypeFeature* liga = Feature("liga", fGSUB);
  TOpenTypeFeature* kern = Feature("kern", fGPOS);
  // Comes first in the list and applies from 0.5 to 1 on wght. It replaces only a GSUB feature, so
  // a GPOS search has to pass over it even where its condition holds.
  TOpenTypeFeatureVariation* gsubOnly = fVariations.AddVariation();
  gsubOnly->fConditions.AddConditionUser(Wght(), 650, 900);
  gsubOnly->fSubstitutions.AddSubstitution(liga, Feature("liga", fGSUB));
  TOpenTypeFeatureVariation* gposOnly = fVariations.AddVariation();
  gposOnly->fConditions.AddConditionUser(Wght(), 400, 900);
  // The substitute has no lookups, yet the variation still counts for GPOS through the feature it
  // replaces: switching kerning off is a valid replacement.
  gposOnly->fSubstitutions.AddSubstitution(kern, Feature("kern"));

  // Normalized locations, wght first. 0.8 meets both conditions, 0.2 only the one from 400 to 900,
  // and -0.5 (wght 250) lies below the default and meets neither.
  const test::TTupleLayer bold{0.8, 0}, regular{0.2, 0}, light{-0.5, 0};
  EXPECT_EQ(fVariations.FindReplacement(bold, TLookupTable::ltGSUB), gsubOnly);
  EXPECT_EQ(fVariations.FindReplacement(bold, TLookupTable::ltGPOS), gposOnly);
  EXPECT_EQ(fVariations.FindReplacement(regular, TLookupTable::ltGSUB), nullptr);
  EXPECT_EQ(fVariations.FindReplacement(regular, TLookupTable::ltGPOS), gposOnly);
  EXPECT_EQ(fVariations.FindReplacement(light, TLookupTable::ltGPOS), nullptr);
}

TEST_F(FeatureVariations, SubSetClampsOrDeletes) {
  TOpenTypeFeature* liga = Feature("liga", fGSUB);
  TOpenTypeFeatureVariation* kept = fVariations.AddVariation();
  kept->fConditions.AddConditionUser(Wght(), 400, 700);
  kept->fSubstitutions.AddSubstitution(liga, liga);
  // This range starts above the new wght maximum of 500, so nothing of it is left after the
  // subsetting and the variation goes.
  fVariations.AddVariation()->fConditions.AddConditionUser(Wght(), 600, 700);
  TVarCoordinates lo, hi;
  // User coordinates in axis order: wght is cut to 300..500 while wdth keeps its full 75..125. The
  // kept condition 400..700 becomes 400..500, as its minimum already lies inside.
  lo.Add(300), lo.Add(75), hi.Add(500), hi.Add(125);
  fVariations.SubSet(lo, hi);
  ASSERT_EQ(fVariations.Count(), 1);
  EXPECT_DOUBLE_EQ(kept->fConditions[0]->fMin, 400);
  EXPECT_DOUBLE_EQ(kept->fConditions[0]->fMax, 500);
}

TEST_F(FeatureVariations, SubstitutionHousekeeping) {
  TOpenTypeFeature* liga = Feature("liga", fGSUB);
  TOpenTypeFeature* calt = Feature("calt", fGSUB);
  TOpenTypeFeature* first = Feature("calt", fGSUB);
  TOpenTypeFeature* empty = Feature("dlig");
  TOpenTypeFeatureVariation* v = fVariations.AddVariation();
  // Four substitutions to sort out: a normal one, a feature replaced by itself, a second one for
  // calt, and an empty feature replaced by itself.
  v->fSubstitutions.AddSubstitution(calt, first);
  v->fSubstitutions.AddSubstitution(liga, liga);
  v->fSubstitutions.AddSubstitution(calt, liga);
  v->fSubstitutions.AddSubstitution(empty, empty);
  // calt and empty already stand on the replaced side of a substitution here, and a feature can be
  // replaced only once per variation. The feature first is so far only a substitute, so it may
  // still be replaced.
  EXPECT_FALSE(v->CanReplaceFeature(calt, liga));
  EXPECT_FALSE(v->CanReplaceFeature(empty, calt));
  EXPECT_TRUE(v->CanReplaceFeature(first, calt));
  fVariations.CleanUp();
  fVariations.PrepareForFontSave();
  // The second calt entry and the empty pair are gone. What remains follows the order of the
  // features in the set, liga before calt, not the order of adding and not the alphabet. Of the
  // two calt entries the earlier one wins.
  ASSERT_EQ(v->fSubstitutions.Count(), 2);
  EXPECT_EQ(v->fSubstitutions[0]->fFeatureFrom, liga);
  EXPECT_EQ(v->fSubstitutions[1]->fFeatureFrom, calt);
  EXPECT_EQ(v->fSubstitutions[1]->fFeatureTo, first);
  // A substitute counts as in use although no substitution replaces it; the two queries differ in
  // just this.
  EXPECT_TRUE(fVariations.FeatureInUse(first));
  EXPECT_FALSE(fVariations.FeatureInUseAsFrom(first));
  // Deleting a substitute takes its substitution along. The remaining one maps liga to itself and
  // still does not make the list useless.
  fVariations.DeleteFeature(first);
  EXPECT_EQ(v->fSubstitutions.Count(), 1);
  EXPECT_FALSE(v->fSubstitutions.Useless());
}

TEST_F(FeatureVariations, ProjectFormRoundTrips) {
  TOpenTypeFeature* liga = Feature("liga", fGSUB);
  // Has the same tag as the feature it replaces but another lookup, so the pointer check after
  // reading shows that the substitute is found by its id and not by its tag.
  TOpenTypeFeature* alt = Feature("liga", fGPOS);
  TOpenTypeFeatureVariation* v = fVariations.AddVariation();
  v->fConditions.AddConditionUser(Wdth(), 80.5, 125);
  v->fConditions.AddConditionUser(Wght(), 650, 900);
  v->fSubstitutions.AddSubstitution(liga, alt);
  // A variation with no conditions and no substitutions must survive the project form too, unlike
  // in the font form, which leaves it out.
  fVariations.AddVariation();
  // The stream refers to features by id, so they are numbered before saving.
  fSet.RebuildIds();
  TMemoryStream stream;
  fVariations.SaveToProjectStream(stream);

  TOpenTypeFeatureVariationList read(&fSet);
  stream.SetPosition(0);
  read.LoadFromProjectStream(stream, cFeatureSetStreamVersion);
  ASSERT_EQ(read.Count(), 2);
  EXPECT_TRUE(read[0]->fConditions.Matches(v->fConditions));
  EXPECT_TRUE(read[0]->fSubstitutions.Matches(v->fSubstitutions));
  EXPECT_EQ(read[0]->fSubstitutions[0]->fFeatureTo, alt);
  EXPECT_EQ(read[1]->fConditions.Count(), 0);

  // Bad axis and feature indexes, and a truncated stream.
  const std::vector<uint8_t> good(static_cast<const uint8_t*>(stream.Memory()),
                                  static_cast<const uint8_t*>(stream.Memory()) + stream.Size());
  // Takes the bytes by value so that each case damages its own copy, and the buffer outlives the
  // stream reading from it.
  auto load = [&](std::vector<uint8_t> aBytes) {
    TReadOnlyMemoryStream in(aBytes.data(), aBytes.size());
    read.LoadFromProjectStream(in, cFeatureSetStreamVersion);
  };
  std::vector<uint8_t> badAxis = good;
  // Bytes 0 to 3 hold the number of variations and 4 to 7 the number of conditions, so the first
  // condition starts at 8. Index 7 is out of range for two axes.
  badAxis[8] = 7;  // the first condition's axis
  EXPECT_THROW(load(badAxis), EArgumentOutOfRangeException);
  std::vector<uint8_t> badFeature = good;
  // Past the 8 bytes of counts come two conditions of 20 bytes, the substitution count and the id
  // of the replaced feature, which puts the substitute's id at 56. The set has only two features.
  badFeature[8 + 40 + 4 + 4] = 9;  // the substitute's id
  EXPECT_THROW(load(badFeature), EArgumentOutOfRangeException);
  EXPECT_THROW(load({good.begin(), good.end() - 3}), EReadError);
  std::vector<uint8_t> huge = good;
  // Raises the leading count far beyond the two variations in the stream, so reading has to end in
  // a read error.
  huge[3] = 0x7f;
  EXPECT_THROW(load(huge), EReadError);
}

TEST_F(FeatureVariations, AxisUndoRestoresConditions) {
  TOpenTypeFeatureVariation* v = fVariations.AddVariation();
  v->fConditions.AddConditionUser(Wght(), 650, 900);
  v->fConditions.AddConditionUser(Wdth(), 75, 90);
  // A second wght condition behind the wdth one: undo must put both back at their old places, 0
  // and 2, and not just append them.
  v->fConditions.AddConditionUser(Wght(), 100, 200);
  // The order counts: the axis is marked, then its conditions are saved, and only then deleted.
  // The axis object itself stays in the font, so Wght() remains valid for the checks.
  Wght()->MarkForDeletion();
  TMemoryStream undo;
  fVariations.SaveToUndoStreamAxis(undo);
  fVariations.DeleteVariationAxis(0);
  ASSERT_EQ(v->fConditions.Count(), 1);
  undo.SetPosition(0);
  fVariations.LoadFromUndoStreamAxis(undo);
  ASSERT_EQ(v->fConditions.Count(), 3);
  EXPECT_EQ(v->fConditions[0]->fAxis, Wght());
  EXPECT_EQ(v->fConditions[1]->fAxis, Wdth());
  EXPECT_DOUBLE_EQ(v->fConditions[2]->fMax, 200);
}

std::string FeatureVariationsPeerScript() {
  return test::FixtureText("featurevariations_peer.py");
}

// The FeatureVariations table the table writer writes for the set.
std::vector<uint8_t> WrittenTable(TOpenTypeFeatureSet& aSet) {
  // The table refers to features and lookups by index, so the set is numbered afresh before each
  // write.
  aSet.RebuildIds();
  TMemoryStream out;
  WriteFeatureVariationsTable(aSet, out);
  return out.Bytes();
}

// The table's lists as the peer prints them: features of our feature set
// with the printed tags, and as many new lookups of the kind as printed.
TFeatureVariationsTableLists ListsOf(TOpenTypeFeatureSet& aSet, const std::string& aDump, TLookupTable aTable) {
  TFeatureVariationsTableLists lists{aTable, {}, {}};
  std::istringstream lines(aDump);
  std::string word, tag, lookups;
  while (lines >> word) {
    if (word == "feature") {
      // Three words follow: the index, read into word and dropped, the tag, and the lookup list,
      // which is read only to get past it. The features are added in printed order, so their
      // position in the list is the index the table uses.
      lines >> word >> tag >> lookups;
      lists.Features.push_back(aSet.fFeatures.Add(std::make_unique<TOpenTypeFeature>(&aSet, OTTag(tag))));
    } else if (word == "lookups") {
      int count = 0;
      lines >> count;
      for (int i = 0; i < count; ++i)
        lists.Lookups.push_back(aSet.AddLookup(aTable == TLookupTable::ltGSUB ? TLookupKind::lkSingleSubstitution
                                                                             : TLookupKind::lkCursiveAttachment));
    } else {
      // Drops the rest of a line that describes something other than the lists.
      std::getline(lines, word);
    }
  }
  return lists;
}

// fontTools builds a font whose GSUB has overlapping variations (split into
// four records) and whose GPOS has one on 'kern' under the same conditions
// as the last GSUB record: what we read must be what fontTools decodes. Each
// table read on its own into a set of that table's lists (as the split set
// holds them when the font is written) must write back to what decodes as
// that table's original.
TEST_F(FeatureVariations, FontFormJudgedByFontTools) {
  const std::string folder = test::MakeScratchFolder("featurevariations");
  const std::string font = folder + "/fv.ttf";
  test::TProcessResult r = test::RunPython(FeatureVariationsPeerScript(), {"build", font});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  struct TTable {
    const char* Tag;
    TLookupTable Kind;
    std::string Dump;
    TFeatureVariationsTableLists Lists;
    TOpenTypeFeatureSet Own;  // the table's lists alone
  } tables[] = {{"GSUB", TLookupTable::ltGSUB, {}, {}, {}}, {"GPOS", TLookupTable::ltGPOS, {}, {}, {}}};
  // GSUB is loaded before GPOS into the same fVariations, which is what lets the GPOS record join
  // an existing one and puts its substitution second there.
  for (TTable& t : tables) {
    const std::string bin = folder + "/" + t.Tag + ".bin";
    r = test::RunPython(FeatureVariationsPeerScript(), {"dump", font, t.Tag, bin});
    ASSERT_EQ(r.ExitCode, 0) << r.Errors;
    t.Dump = r.Output;
    t.Lists = ListsOf(fSet, t.Dump, t.Kind);
    const std::vector<uint8_t> bytes = test::ReadFileBytes(bin);
    TReadOnlyMemoryStream in(bytes.data(), bytes.size());
    LoadFeatureVariationsFromFontStream(fVariations, in, t.Lists);
    // The conditions name axes by index, so the set needs the font before its table is loaded.
    t.Own.fLayoutFont = &fFont;
    // A second stream over the same bytes, since the first load has moved the position of the
    // other one.
    TReadOnlyMemoryStream again(bytes.data(), bytes.size());
    LoadFeatureVariationsFromFontStream(t.Own.fVariations, again, ListsOf(t.Own, t.Dump, t.Kind));
  }
  const TFeatureVariationsTableLists& gsub = tables[0].Lists;
  const TFeatureVariationsTableLists& gpos = tables[1].Lists;
  ASSERT_EQ(gsub.Features.size(), 2u);

  // The record wdth 0.25..1 and wght 0.75..1 first, as fontTools sorts them;
  // the GPOS record joined the GSUB record of equal conditions.
  ASSERT_EQ(fVariations.Count(), 4);
  const TOpenTypeFeatureVariation& first = *fVariations[0];
  ASSERT_EQ(first.fConditions.Count(), 2);
  EXPECT_EQ(first.fConditions[0]->fAxis, Wdth());
  // Normalized bounds come back in user units: 100 + 0.25 * 25 = 106.25 for wdth and 400 + 0.75 *
  // 500 = 775 for wght.
  EXPECT_DOUBLE_EQ(first.fConditions[0]->fMin, 106.25);
  EXPECT_DOUBLE_EQ(first.fConditions[1]->fMin, 775);
  ASSERT_EQ(first.fSubstitutions.Count(), 1);
  EXPECT_EQ(first.fSubstitutions[0]->fFeatureFrom, gsub.Features[1]);
  // An alternate Feature table carries no tag in the font, so the loader has to supply it.
  EXPECT_EQ(first.fSubstitutions[0]->fFeatureTo->fTag, OTTag("rvrn"));
  EXPECT_EQ(first.fSubstitutions[0]->fFeatureTo->fLookups.Count(), 2);
  const TOpenTypeFeatureVariation& last = *fVariations[3];
  ASSERT_EQ(last.fSubstitutions.Count(), 2);
  EXPECT_EQ(last.fSubstitutions[1]->fFeatureFrom, gpos.Features[0]);
  EXPECT_EQ(last.fSubstitutions[1]->fFeatureTo->fLookups[0], gpos.Lookups[1]);
  EXPECT_EQ(fVariations.FindReplacement(test::TTupleLayer{0.6, 0}, TLookupTable::ltGPOS), &last);
  EXPECT_EQ(fVariations.FindReplacement(test::TTupleLayer{0.9, 0.5}, TLookupTable::ltGSUB), &first);
  // The same location finds a GSUB replacement but no GPOS one: each table is searched on its own.
  EXPECT_EQ(fVariations.FindReplacement(test::TTupleLayer{0.9, 0.5}, TLookupTable::ltGPOS), nullptr);

  // Each pass puts one written table into the result of the pass before, so after GPOS the font
  // holds both of ours.
  std::string spliced = font;
  for (TTable& t : tables) {
    const std::string ours = folder + "/ours" + t.Tag + ".bin", next = folder + "/ours" + t.Tag + ".ttf";
    test::WriteFileBytes(ours, WrittenTable(t.Own));
    r = test::RunPython(FeatureVariationsPeerScript(), {"check", spliced, t.Tag, ours, next});
    ASSERT_EQ(r.ExitCode, 0) << r.Errors;
    EXPECT_EQ(r.Output, t.Dump) << t.Tag;
    spliced = next;
  }

  // HarfBuzz shapes the font with both written tables as the original: the
  // GSUB variations pick the glyphs, the GPOS one kerns the bold pair.
  const auto shape = [](const std::string& aFont, const std::string& aLocation) {
    return test::RunProcess({"hb-shape", "--variations=" + aLocation, aFont, "aa"}).Output;
  };
  // Each glyph is printed as name=cluster+advance. At wght 650 the first a.bold advances 400
  // instead of 500, the kerning of the GPOS variation; at wght 900 with wdth 125 that variation no
  // longer applies.
  struct {
    const char* Location;
    const char* Expected;
  } locations[] = {{"wght=400,wdth=100", "[a=0+450|a=1+500]"},
                   {"wght=650,wdth=100", "[a.bold=0+400|a.bold=1+500]"},
                   {"wght=900,wdth=125", "[a.bold=0+500|a.bold=1+500]"},
                   {"wght=400,wdth=75", "[a.wide=0+500|a.wide=1+500]"}};
  for (const auto& l : locations) {
    EXPECT_EQ(shape(font, l.Location), shape(spliced, l.Location)) << l.Location;
    // Comparing with fixed text as well makes sure that two empty outputs do not pass as equal
    // shaping.
    EXPECT_EQ(shape(spliced, l.Location), std::string(l.Expected) + "\n") << l.Location;
  }
}

// Damaged tables: every count, offset and index is checked before the model
// changes.
TEST_F(FeatureVariations, DamagedFontFormIsRefused) {
  TOpenTypeFeature* rvrn = Feature("rvrn", fGSUB);
  // A variation without substitutions is left out.
  fSet.fVariations.AddVariation()->fConditions.AddConditionUser(Wght(), 100, 900);
  // Just the header: four bytes of version and four of record count, which is 0.
  EXPECT_EQ(WrittenTable(fSet).size(), 8u);
  TOpenTypeFeatureVariation* v = fSet.fVariations.AddVariation();
  v->fConditions.AddConditionUser(Wdth(), 75, 100);
  v->fSubstitutions.AddSubstitution(rvrn, Feature("rvrn", fGSUB));
  // The lists the indexes in the table point into: one feature and one lookup, so 0 is the only
  // valid index for either. The substitute is not listed, as its table hangs on the variation.
  const TFeatureVariationsTableLists lists{TLookupTable::ltGSUB, {rvrn}, {fGSUB}};
  const std::vector<uint8_t> good = WrittenTable(fSet);
  {
    TReadOnlyMemoryStream in(good.data(), good.size());
    LoadFeatureVariationsFromFontStream(fVariations, in, lists);
    ASSERT_EQ(fVariations.Count(), 1);
    EXPECT_TRUE(fVariations[0]->fConditions.Matches(v->fConditions));
    ASSERT_EQ(fVariations[0]->fSubstitutions.Count(), 1);
    EXPECT_EQ(fVariations[0]->fSubstitutions[0]->fFeatureFrom, rvrn);
    EXPECT_EQ(fVariations[0]->fSubstitutions[0]->fFeatureTo->fLookups[0], fGSUB);
  }
  // Header 8, record 8, FeatureTableSubstitution at 16, its record at 22,
  // ConditionSet at 28 (count, offset), condition at 34, alternate feature
  // at 42.
  ASSERT_EQ(good.size(), 48u);

  // Fields are big-endian, so each case changes a low byte. A record count of 9, for example,
  // would need 8 + 9 * 8 = 80 bytes where the table has 48, and 9 lookups from offset 46 would end
  // at 64.
  struct {
    const char* Name;
    size_t At;
    uint8_t Value;
    const char* Message;
  } cases[] = {
      {"version", 1, 2, "Unsupported FeatureVariations version 2.0"},
      {"record count", 7, 9, "Truncated FeatureVariations records"},
      {"condition set offset", 11, 200, "Truncated ConditionSet"},
      {"condition count", 29, 40, "Truncated ConditionSet"},
      {"axis index", 37, 5, "Feature variation condition on axis 5; the font has 2 axes"},
      {"substitution count", 21, 30, "Truncated FeatureTableSubstitution records"},
      {"feature index", 23, 1, "Feature variation substitutes feature 1; the feature list has 1 features"},
      {"lookup count", 45, 9, "Truncated alternate Feature table"},
      {"lookup index", 47, 3, "Feature variation substitute uses lookup 3; the lookup list has 1 lookups"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bad = good;
    bad[c.At] = c.Value;
    TReadOnlyMemoryStream in(bad.data(), bad.size());
    TOpenTypeFeatureVariationList read(&fSet);
    // Loading creates a substitute feature in the set, so a refused table must leave this count
    // unchanged as well as the list empty.
    const int features = fSet.fFeatures.Count();
    try {
      LoadFeatureVariationsFromFontStream(read, in, lists);
      ADD_FAILURE() << c.Name << " was accepted";
    } catch (const EOTLFTableReaderException& e) {
      // Only the start of the message is compared; the reader may add more behind it.
      EXPECT_EQ(std::string(e.what()).find(c.Message), 0u) << c.Name << ": " << e.what();
    }
    EXPECT_EQ(read.Count(), 0) << c.Name;
    EXPECT_EQ(fSet.fFeatures.Count(), features) << c.Name;
  }
  // One byte less cuts the last field, the lookup index of the alternate feature.
  TReadOnlyMemoryStream truncated(good.data(), good.size() - 1);
  TOpenTypeFeatureVariationList read(&fSet);
  EXPECT_THROW(LoadFeatureVariationsFromFontStream(read, truncated, lists), EOTLFTableReaderException);

  // A condition on an axis the font does not use cannot be written.
  Wdth()->axisUsed = false;
  // Renumbers the axes after the flag has changed; WrittenTable rebuilds only the ids of the set.
  // The variation with the wdth condition has a substitution, so the writer cannot leave it out
  // and has to raise.
  fFont.fAxes.RebuildIds();
  EXPECT_THROW(WrittenTable(fSet), EFeatureSetException);
}

}  // namespace
}  // namespace vf
