// The feature array: the flattened script, language system, feature and
// lookup paths of a feature set and the filters over them, on a small set
// and on Noto Sans's GSUB and GPOS, judged by the paths fontTools lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <sstream>

#include "featuresetreader.h"
#include "fontdata/opentypetags.h"
#include "layout/featurearray.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/lookups/gpossinglelookup.h"
#include "layout/lookups/gsubsinglelookup.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf {
namespace {

std::string TagText(uint32_t aTag) { return ScriptTagToAnsiString(aTag); }

// "script language feature lookup" per entry; the default language system
// is "dflt", lookups are numbered by their place in the set.
std::vector<std::string> Paths(TOpenTypeFeatureSet& aSet, const TOpenTypeFeatureArray& aArray) {
  std::vector<std::string> out;
  for (int i = 0; i < aArray.Count(); ++i) {
    const TOpenTypeFeatureArrayEntry& e = aArray[i];
    // The default language system is recognised by identity with the script's own pointer, not by
    // its tag.
    const bool dflt = e.fLanguage == e.fScript->fDefaultLanguage.get();
    out.push_back(TagText(e.fScript->fTag) + " " + (dflt ? "dflt" : TagText(e.fLanguage->fTag)) + " " +
                  TagText(e.fFeature->fTag) + " " + std::to_string(aSet.fLookups.IndexOf(e.fLookup)));
  }
  return out;
}

// A small set with two scripts, three features and four lookups. Features and lookups are shared
// between paths on purpose, so that the same lookup is reached more than once and removing
// duplicates has something to do.
class FeatureArray : public ::testing::Test {
protected:
  FeatureArray() : fs(4) {
    // The order of these four calls fixes the numbers 0 to 3 that the expected paths use.
    fSub = fs.Set.AddLookup<TGSUBSingleLookup>();
    fPair = fs.Set.AddLookup<TGPOSPairLookup>();
    fSingle = fs.Set.AddLookup<TGPOSSingleLookup>();
    fPair2 = fs.Set.AddLookup<TGPOSPairLookup>();
    TOpenTypeFeature* liga = Feature("liga", {fSub});
    TOpenTypeFeature* kern = Feature("kern", {fPair, fSingle});
    TOpenTypeFeature* dist = Feature("dist", {fPair2, fPair});
    TOpenTypeFeatureScript* grek = fs.Set.fScripts.ForceByEnum(OTTag("grek"));
    grek->AddLanguage(OTTag("ELL"))->fFeatures.Add(dist);  // no default language system
    TOpenTypeFeatureScript* latn = fs.Set.fScripts.ForceByEnum(OTTag("latn"));
    // TRK is added before the default language system, yet the default is expected first in the
    // flattened list.
    latn->AddLanguage(OTTag("TRK"))->fFeatures.Add(kern);
    TOpenTypeFeatureLanguage* dflt = latn->AddLanguage(DefaultLanguageSystemTag);
    dflt->fFeatures.Add(liga);
    dflt->fFeatures.Add(kern);
  }
  // The set owns the feature, and the returned pointer lets several language systems share it.
  // Lookups stay in the order given: dist lists 3 before 1, and so do the paths.
  TOpenTypeFeature* Feature(const char* aTag, std::vector<TAbstractFeatureSetLookup*> aLookups) {
    TOpenTypeFeature* f = fs.Set.fFeatures.Add(std::make_unique<TOpenTypeFeature>(&fs.Set, OTTag(aTag)));
    for (TAbstractFeatureSetLookup* l : aLookups) f->fLookups.Add(l);
    return f;
  }
  // The qualified name is needed because this member hides the free function of the same name.
  std::vector<std::string> Paths(const TOpenTypeFeatureArray& aArray) { return vf::Paths(fs.Set, aArray); }

  test::TReaderTestSet fs;
  TAbstractFeatureSetLookup *fSub, *fPair, *fSingle, *fPair2;
};

using TPaths = std::vector<std::string>;

TEST_F(FeatureArray, FlattensDefaultLanguageFirst) {
  TOpenTypeFeatureArray array(fs.Set);
  // Language tags are padded to four characters, hence the two blanks after ELL and TRK.
  const TPaths all = {"grek ELL  dist 3", "grek ELL  dist 1", "latn dflt liga 0", "latn dflt kern 1",
                      "latn dflt kern 2", "latn TRK  kern 1", "latn TRK  kern 2"};
  const auto scriptsFirst = all;
  // The scripts of the set keep their own order; the test builds grek first.
  ASSERT_EQ(fs.Set.fScripts[0]->fTag, OTTag("grek"));
  EXPECT_EQ(Paths(array), scriptsFirst);
  EXPECT_TRUE(array.LookupExists(fSingle));
  EXPECT_FALSE(array.LookupExists(nullptr));
  // The first path to a lookup survives. Lookup 1 is first reached through grek dist, so both kern
  // entries for it go, and lookup 2 stays with the default language system of latn.
  array.RemoveDuplicateLookups();
  EXPECT_EQ(Paths(array), (TPaths{"grek ELL  dist 3", "grek ELL  dist 1", "latn dflt liga 0", "latn dflt kern 2"}));
  // Updating rebuilds the array from the set, so the three removed entries come back.
  array.Update();
  EXPECT_EQ(array.Count(), 7);
  EXPECT_EQ(array.DumpToString(), "");
}

TEST_F(FeatureArray, Filters) {
  struct TCase {
    const char* Name;
    void (*Filter)(TOpenTypeFeatureArray&);
    TPaths Left;
  };
  // The kind filters look at the lookup and not at the feature tag: lookup 0 belongs to liga but
  // is a single substitution, so keeping only ligatures drops it. A filter for one table leaves
  // the entries of the other alone.
  const TCase cases[] = {
      {"kern only", [](TOpenTypeFeatureArray& a) { a.RemoveAllFeaturesExcept(OTTag("kern")); },
       {"latn dflt kern 1", "latn dflt kern 2", "latn TRK  kern 1", "latn TRK  kern 2"}},
      {"no GSUB", [](TOpenTypeFeatureArray& a) { a.RemoveGSUB(); },
       {"grek ELL  dist 3", "grek ELL  dist 1", "latn dflt kern 1", "latn dflt kern 2", "latn TRK  kern 1",
        "latn TRK  kern 2"}},
      {"no GPOS", [](TOpenTypeFeatureArray& a) { a.RemoveGPOS(); }, {"latn dflt liga 0"}},
      {"GPOS pairs and GSUB", [](TOpenTypeFeatureArray& a) { a.RemoveAllGPOSLookupsExcept(TLookupKind::lkPairAdjustment); },
       {"grek ELL  dist 3", "grek ELL  dist 1", "latn dflt liga 0", "latn dflt kern 1", "latn TRK  kern 1"}},
      {"GSUB ligatures only", [](TOpenTypeFeatureArray& a) { a.RemoveAllGSUBLookupsExcept(TLookupKind::lkLigature); },
       {"grek ELL  dist 3", "grek ELL  dist 1", "latn dflt kern 1", "latn dflt kern 2", "latn TRK  kern 1",
        "latn TRK  kern 2"}},
      {"no GPOS pairs", [](TOpenTypeFeatureArray& a) { a.RemoveGPOSLookupType(TLookupKind::lkPairAdjustment); },
       {"latn dflt liga 0", "latn dflt kern 2", "latn TRK  kern 2"}},
      {"no GSUB singles", [](TOpenTypeFeatureArray& a) { a.RemoveGSUBLookupType(TLookupKind::lkSingleSubstitution); },
       {"grek ELL  dist 3", "grek ELL  dist 1", "latn dflt kern 1", "latn dflt kern 2", "latn TRK  kern 1",
        "latn TRK  kern 2"}},
  };
  for (const TCase& c : cases) {
    // Filters remove entries for good, so each case starts from a fresh array.
    TOpenTypeFeatureArray array(fs.Set);
    c.Filter(array);
    EXPECT_EQ(Paths(array), c.Left) << c.Name;
  }
}

// Returns what follows the prefix on the lines that begin with it; a prefix further along a line
// does not count.
std::vector<std::string> PrefixedLines(const std::string& aText, const std::string& aPrefix) {
  std::vector<std::string> lines;
  std::istringstream in(aText);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(aPrefix, 0) == 0) lines.push_back(line.substr(aPrefix.size()));
  return lines;
}

TEST(FeatureArrayOfFonts, NotoSansPathsAsFontToolsListsThem) {
  const std::string font = test::SystemFont("truetype/noto/NotoSans-Regular.ttf");
  ASSERT_FALSE(font.empty());
  const std::string out = test::MakeScratchFolder("featurearray") + "/noto";
  // The peer prints the glyph count and the paths, and writes the two raw tables next to the
  // output name, with the table tag as extension.
  const auto peer = test::RunProcess({test::DebianPython(), test::FixturePath("featurearray_peer.py"), "paths", font, out});
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;
  test::TReaderTestSet fs(std::stoi(PrefixedLines(peer.Output, "glyphs ").at(0)));
  // Both readers fill one set, and paths number lookups by their place in it, so the loading order
  // decides the numbers that are compared with the peer's.
  for (const char* tag : {"GSUB", "GPOS"}) {
    const std::vector<uint8_t> bytes = test::ReadFileBytes(out + "." + tag);
    TReadOnlyMemoryStream in(bytes.data(), static_cast<int64_t>(bytes.size()));
    if (std::string(tag) == "GSUB")
      TGSUBOpenTypeFeatureSetReader(&fs.Set).LoadFromStream(in);
    else
      TGPOSOpenTypeFeatureSetReader(&fs.Set).LoadFromStream(in);
  }
  const std::vector<std::string> expected = PrefixedLines(peer.Output, "path ");
  TOpenTypeFeatureArray array(fs.Set);
  std::vector<std::string> paths = Paths(fs.Set, array);
  ASSERT_GT(paths.size(), 100u);
  // Sorted copies, since set_difference needs sorted input; the unsorted list is used again below.
  // Repeated paths count too: one that is listed twice on one side and once on the other shows up
  // as a difference.
  std::vector<std::string> sortedExpected = expected, sortedPaths = paths;
  std::sort(sortedExpected.begin(), sortedExpected.end());
  std::sort(sortedPaths.begin(), sortedPaths.end());
  std::vector<std::string> missing, extra;
  std::set_difference(sortedExpected.begin(), sortedExpected.end(), sortedPaths.begin(), sortedPaths.end(),
                      std::back_inserter(missing));
  std::set_difference(sortedPaths.begin(), sortedPaths.end(), sortedExpected.begin(), sortedExpected.end(),
                      std::back_inserter(extra));
  EXPECT_TRUE(missing.empty() && extra.empty()) << "first missing: " << (missing.empty() ? "-" : missing[0])
                                                << ", first extra: " << (extra.empty() ? "-" : extra[0]);

  // The kern lookups, each once, in the order the scripts first reach them.
  array.RemoveAllFeaturesExcept(OTTag("kern"));
  array.RemoveGSUB();
  // Duplicates go last. Done before the feature filter, a lookup first reached through another
  // feature would keep that entry, lose its kern one, and then vanish altogether.
  array.RemoveDuplicateLookups();
  std::vector<std::string> kern;
  for (const std::string& p : expected)
    if (p.find(" kern ") != std::string::npos) {
      // The lookup number is the text after the last blank, so "latn dflt kern 12" gives "12".
      const std::string lookup = p.substr(p.rfind(' ') + 1);
      if (std::find(kern.begin(), kern.end(), lookup) == kern.end()) kern.push_back(lookup);
    }
  std::vector<std::string> got;
  for (const std::string& p : Paths(fs.Set, array)) got.push_back(p.substr(p.rfind(' ') + 1));
  std::vector<std::string> sortedKern = kern;
  std::sort(sortedKern.begin(), sortedKern.end());
  // Both lists are sorted as text, which puts "10" before "9". That does no harm, as both sides
  // use the same order.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, sortedKern);
}

}  // namespace
}  // namespace vf
