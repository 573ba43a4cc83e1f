#include <gtest/gtest.h>
#include "vfpaths.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "font/colorglyphs.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "realfontsample.h"
#include "referencedatasuite.h"
#include "support/peers.h"

namespace vf {
namespace {

using TSortBy = TGlyphSortBy;
const TSortBy kKeyOrders[] = {TSortBy::gsbCodepoint, TSortBy::gsbName, TSortBy::gsbGlyphType, TSortBy::gsbAlphanumeric,
                              TSortBy::gsbRecommended};

// The reference data with the script ranges published, which the
// recommended order reads.
class GlyphOrderData : public test::ReferenceDataSuite {
protected:
  static void SetUpTestSuite() {
    test::ReferenceDataSuite::SetUpTestSuite();
    MutableUnicodeScripts().LoadFromFile(std::string(VF_BUILD_DATA_DIR) + "/Unicode/Scripts.txt");
  }
  static void TearDownTestSuite() {
    MutableUnicodeScripts().Clear();
    test::ReferenceDataSuite::TearDownTestSuite();
  }
};

// A font of named glyphs; aCodePoints[i] maps glyph i (-1: unmapped).
struct TSortFont {
  TSortFont(const std::vector<std::string>& aNames, const std::vector<int32_t>& aCodePoints = {}) {
    Font.BeginUpdate();
    for (const std::string& n : aNames) Font.AddGlyph()->SetName(n);
    for (size_t i = 0; i < aCodePoints.size(); ++i)
      if (aCodePoints[i] >= 0) Font.AddCharacter(aCodePoints[i], static_cast<int32_t>(i));
    Font.EndUpdate(false);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int i = 0; i < Font.Count(); ++i) names.push_back(Font.Items(i)->fName);
    return names;
  }
  std::vector<std::string> Sorted(TSortBy aSortBy) {
    Font.SortGlyphs(aSortBy);
    return Names();
  }
  // Sorts, then restores the order through the reorder indexes, as the undo
  // of a sort does.
  void SortAndRestore(TSortBy aSortBy) {
    const std::vector<std::string> before = Names();
    for (int i = 0; i < Font.Count(); ++i) Font.Items(i)->fGlyphReorderIndex = i;
    Font.SortGlyphs(aSortBy);
    for (int i = 0; i < Font.Count(); ++i) ASSERT_EQ(Font.Items(i)->fGlyphIndex, i);
    Font.SortGlyphs(TSortBy::gsbGlyphReorderIndex);
    ASSERT_EQ(Names(), before);
  }
  TFontContainer Font;
};

TEST(GlyphOrder, SpecialGlyphsLeadWhateverTheirCaseAndUnnamedGlyphsTrail) {
  TSortFont f({"Space", "b", "", "a", "NonMarkingReturn", ".NULL", "A", ".notdef"});
  EXPECT_EQ(f.Sorted(TSortBy::gsbName),
            std::vector<std::string>({".notdef", ".NULL", "NonMarkingReturn", "Space", "A", "a", "b", ""}));
}

TEST(GlyphOrder, SpecialRanksFromPositionAndCodePointsWhenTheNameGivesNone) {
  // glyph 0 unmapped ranks as .notdef, U+0000 as the null glyph, U+000D as
  // the carriage return; a named ".notdef" elsewhere ties with glyph 0 and
  // follows it by position.
  TSortFont f({"zero", "cr", "b", "nul", ".notdef", "a"}, {-1, 0x0D, 0x62, 0x00, -1, 0x61});
  EXPECT_EQ(f.Sorted(TSortBy::gsbCodepoint), std::vector<std::string>({"zero", ".notdef", "nul", "cr", "a", "b"}));
}

TEST(GlyphOrder, CodePointOrderKeepsUnmappedGlyphsInTheirOrder) {
  TSortFont f({".notdef", "u2", "B", "u1", "A", "u3"}, {-1, -1, 0x42, -1, 0x41, -1});
  EXPECT_EQ(f.Sorted(TSortBy::gsbCodepoint), std::vector<std::string>({".notdef", "A", "B", "u2", "u1", "u3"}));
}

TEST(GlyphOrder, AlphanumericOrderFoldsAsciiCaseAndKeepsEqualCharactersInOrder) {
  TSortFont f({".notdef", "x", "b", "B2", "a", "A2", "u"}, {-1, -1, 0x62, 0x42, 0x61, 0x41, -1});
  EXPECT_EQ(f.Sorted(TSortBy::gsbAlphanumeric), std::vector<std::string>({".notdef", "a", "A2", "b", "B2", "x", "u"}));
}

// A damaged cmap maps surrogates, a lone U+0000 and code points past
// U+10FFFF. The order must still be one order: the result may not depend on
// where the glyphs start, and every rotation of the input must give it.
TEST(GlyphOrder, AlphanumericOrderStaysConsistentOnADamagedCmap) {
  const std::vector<std::pair<std::string, int32_t>> glyphs = {
      {"hi", 0xD800}, {"u1", -1}, {"lo", 0xDFFF}, {"z", 0x7A}, {"u2", -1}, {"big", 0x110000},
      {"Y", 0x59}, {"sup", 0x1F600}, {"pua", 0xE000}, {"u3", -1}};
  std::vector<std::string> first;
  for (size_t r = 0; r < glyphs.size(); ++r) {
    std::vector<std::string> names = {".notdef"};
    std::vector<int32_t> cps = {-1};
    for (size_t i = 0; i < glyphs.size(); ++i) {
      names.push_back(glyphs[(i + r) % glyphs.size()].first);
      cps.push_back(glyphs[(i + r) % glyphs.size()].second);
    }
    TSortFont f(names, cps);
    std::vector<std::string> sorted = f.Sorted(TSortBy::gsbAlphanumeric);
    // Characters first, in UTF-16 order (a surrogate pair before U+E000).
    ASSERT_EQ(std::vector<std::string>(sorted.begin(), sorted.begin() + 5),
              std::vector<std::string>({".notdef", "Y", "z", "sup", "pua"}));
    // The rest keep their relative order from before the sort.
    std::vector<std::string> rest(sorted.begin() + 5, sorted.end());
    std::vector<std::string> expected;
    for (const std::string& n : names)
      if (std::find(rest.begin(), rest.end(), n) != rest.end()) expected.push_back(n);
    ASSERT_EQ(rest, expected);
    f.SortAndRestore(TSortBy::gsbAlphanumeric);
  }
}

TEST(GlyphOrder, GlyphTypeOrderFallsBackToNames) {
  TSortFont f({".notdef", "b", "a"});
  EXPECT_EQ(f.Sorted(TSortBy::gsbGlyphType), std::vector<std::string>({".notdef", "a", "b"}));
}

TEST(GlyphOrder, ReorderIndexOrderIgnoresSpecialGlyphsAndKeepsTies) {
  TSortFont f({".notdef", "a", "b", "c"});
  const int32_t reorder[] = {3, 1, 0, 1};
  for (int i = 0; i < 4; ++i) f.Font.Items(i)->fGlyphReorderIndex = reorder[i];
  EXPECT_EQ(f.Sorted(TSortBy::gsbGlyphReorderIndex), std::vector<std::string>({"b", "a", "c", ".notdef"}));
}


TEST_F(GlyphOrderData, RecommendedOrderGroupsByScriptCategoryAndValue) {
  TSortFont f({"alpha", "Zhe", "threesuperior", "twosuperior", "onesuperior", "two", "one", "i", "f_i", "f", "a",
               "Agrave", "A", "space", ".notdef"},
              {0x3B1, 0x416, 0xB3, 0xB2, 0xB9, 0x32, 0x31, 0x69, -1, 0x66, 0x61, 0xC0, 0x41, 0x20, -1});
  // .notdef is not glyph 0 here: the recommended order knows it by name.
  EXPECT_EQ(f.Sorted(TSortBy::gsbRecommended),
            std::vector<std::string>({".notdef", "space", "A", "Agrave", "a", "f", "f_i", "i", "one", "two",
                                      "onesuperior", "twosuperior", "threesuperior", "Zhe", "alpha"}));
  TGlyphContainer* g = nullptr;
  ASSERT_TRUE(f.Font.GlyphByName("f_i", g));
  // Both components' keys, joined by "-2-", then the name and the index
  // the glyph had before the sort.
  EXPECT_EQ(g->fSortName, "20-latn-11--0-f-2-20-latn-11--0-i-1-f_i-8_");
  ASSERT_TRUE(f.Font.GlyphByName("twosuperior", g));
  EXPECT_EQ(g->fSortName.substr(0, 21), "31--0-1-num-20-000002");
  ASSERT_TRUE(f.Font.GlyphByName("space", g));
  EXPECT_EQ(g->fSortName.substr(0, 8), "10-4--0-");
  f.SortAndRestore(TSortBy::gsbRecommended);

  // A list sorts its own glyphs the same way; the font's others lose their key.
  TGlyphContainerList list;
  for (const char* n : {"alpha", "one", "A"}) {
    ASSERT_TRUE(f.Font.GlyphByName(n, g));
    list.push_back(g);
  }
  list.SortByGlyphName(f.Font);
  EXPECT_EQ(list[0]->fName + list[1]->fName + list[2]->fName, "Aonealpha");
  ASSERT_TRUE(f.Font.GlyphByName("f_i", g));
  EXPECT_TRUE(g->fSortName.empty());
}

// Unmapped colour-layer glyphs follow their colour glyph; a colour variant
// (heart.alt) pulls its own layers behind its base's key.
TEST_F(GlyphOrderData, RecommendedOrderPullsColourLayersBehindTheirColourGlyph) {
  TSortFont f({"heart.layer1", "zero", "heart.alt.layer", "B", "heart", "heart.layer0", "A", "heart.alt", "star"},
              {-1, 0x30, -1, 0x42, 0x2764, -1, 0x41, -1, 0x2605});
  const auto glyph = [&](const char* aName) {
    TGlyphContainer* g = nullptr;
    EXPECT_TRUE(f.Font.GlyphByName(aName, g)) << aName;
    return g;
  };
  f.Font.BeginUpdate();
  glyph("heart")->ColorGlyphs().Add(glyph("heart.layer0"), 0);
  glyph("heart")->ColorGlyphs().Add(glyph("heart.layer1"), 0);
  glyph("heart")->ColorGlyphs().Add(glyph("heart"), 0);  // the glyph itself keeps its key
  glyph("heart.alt")->ColorGlyphs().Add(glyph("heart.alt.layer"), 0);
  glyph("star")->ColorGlyphs().Add(glyph("A"), 0);  // mapped layers keep their keys
  f.Font.EndUpdate(false);
  EXPECT_EQ(f.Sorted(TSortBy::gsbRecommended),
            std::vector<std::string>({"A", "B", "zero", "star", "heart", "heart.alt.layer", "heart.layer0",
                                      "heart.layer1", "heart.alt"}));
  EXPECT_EQ(glyph("heart.layer0")->fSortName.find(glyph("heart")->fSortName.substr(0, 20)), 0u);
  f.SortAndRestore(TSortBy::gsbRecommended);
}

TEST_F(GlyphOrderData, ARealFontSortsByNameAndCodePointAsItsNamesSayAndRestores) {
  const test::TProcessResult peer =
      test::RunPython(test::kGlyphOrderAndCmap, {test::SystemFont("truetype/dejavu/DejaVuSans.ttf")});
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;
  std::istringstream lines(peer.Output);
  size_t count = 0;
  lines >> count;
  std::vector<std::string> names(count);
  for (std::string& n : names) lines >> n;
  std::vector<int32_t> lowest(count, -1);
  for (int32_t cp, g; lines >> cp >> g;)
    if (lowest[static_cast<size_t>(g)] < 0) lowest[static_cast<size_t>(g)] = cp;
  ASSERT_GT(count, 5000u);
  TSortFont f(names, lowest);

  // The font leads with .notdef, .null and nonmarkingreturn; every other
  // name is unique, so plain name order follows.
  std::vector<std::string> byName(names.begin() + 3, names.end());
  std::sort(byName.begin(), byName.end());
  const auto space = std::find(byName.begin(), byName.end(), "space");
  ASSERT_NE(space, byName.end());
  byName.erase(space);
  byName.insert(byName.begin(), {".notdef", ".null", "nonmarkingreturn", "space"});
  EXPECT_EQ(f.Sorted(TSortBy::gsbName), byName);

  std::vector<std::pair<int32_t, std::string>> mapped;
  for (size_t i = 0; i < count; ++i)
    if (lowest[i] > 0x20 && names[i] != "nonmarkingreturn") mapped.emplace_back(lowest[i], names[i]);
  std::sort(mapped.begin(), mapped.end());
  const std::vector<std::string> byCodePoint = f.Sorted(TSortBy::gsbCodepoint);
  for (size_t i = 0; i < mapped.size(); ++i) ASSERT_EQ(byCodePoint[4 + i], mapped[i].second) << i;

  for (TSortBy order : kKeyOrders) f.SortAndRestore(order);
}

}  // namespace
}  // namespace vf
