// Flat-to-class kerning conversion through the subtables' automatic-class
// operation: which single items and flat pairs become class items, that
// values are grouped and kept in every master, and that the kerning every
// glyph pair gets stays the same.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "gposvaluefont.h"
#include "layout/flattoclass.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/lookups/gpossinglelookup.h"
#include "support/fixtures.h"

namespace vf {
namespace {

using Names = std::vector<std::string>;

// A positioning test font whose glyphs have side bearings.
class TBearingFont : public test::TGPOSTestFont {
public:
  using test::TGPOSTestFont::TGPOSTestFont;
  // A glyph missing from fBearings gets 0 for both bearings and a false result, so both outputs
  // are written on either path.
  bool GlyphDefaultSideBearings(const TGlyphContainer* aGlyph, int32_t& aLSB, int32_t& aRSB) const override {
    const auto it = fBearings.find(aGlyph->fName);
    aLSB = it == fBearings.end() ? 0 : it->second.first;
    aRSB = it == fBearings.end() ? 0 : it->second.second;
    return it != fBearings.end();
  }
  std::map<std::string, std::pair<int32_t, int32_t>> fBearings;  // name: lsb, rsb
};

// Holds one feature set whose layout font and value font are the same object, with two masters:
// M(0) is the default and M(1) the bold one added at 1.0. Each test adds its own subtables to that
// set, converts them and compares the text from Describe or Kerning.
class FlatToClass : public ::testing::Test {
protected:
  static void SetUpTestSuite() { RegisterGPOSLookups(); }

  FlatToClass() : fFont({".notdef", "A", "B", "C", "D", "E", "V", "W", "X", "Y", "Z"}, 1) {
    fFont.AddMaster({1.0});
    fSet.fLayoutFont = &fFont;
    fSet.fValueFont = &fFont;
    // Left glyphs alike on the right, right glyphs alike on the left.
    for (const char* n : {"A", "B", "C", "D", "E"}) fFont.fBearings[n] = {10, 20};
    for (const char* n : {"V", "W", "X", "Y", "Z"}) fFont.fBearings[n] = {30, 40};
  }

  // The cast is unchecked, so Sub must be the subtable type that a lookup of aKind creates. Each
  // call adds a new lookup with one subtable to the shared set, so a test can build several side
  // by side.
  template <class Sub>
  Sub& NewSub(TLookupKind aKind) {
    TAbstractFeatureSetLookup* lookup = fSet.AddLookup(aKind);
    return static_cast<Sub&>(*lookup->SubTables().Add(lookup->CreateSubTable()));
  }
  // Calls for the same glyph have to give the same class object, since one test compares the class
  // of a converted pair with Single("V") by pointer.
  TGlyphClass* Single(const std::string& aName) { return fSet.fGlyphClasses.ForceByGlyph(fFont[aName]); }
  // A flat pair kerned by aDefault in the default master and aBold in the bold one.
  TGPOSPair* Kern(TGPOSPairLookupSub& aSub, const std::string& aFirst, const std::string& aSecond, int aDefault,
                  int aBold) {
    // The kerning goes into the first glyph's advance, one layer per master. The second glyph gets
    // a default layer with no value set here, and Describe and Kerning read the first glyph's
    // layers only.
    TGPOSPair* p = aSub.AddPair(Single(aFirst), Single(aSecond));
    p->fLayersFirst->AddMaster(fFont.M(0)).fValue.fXAdvance = static_cast<int16_t>(aDefault);
    p->fLayersFirst->AddMaster(fFont.M(1)).fValue.fXAdvance = static_cast<int16_t>(aBold);
    p->fLayersSecond->AddMaster(fFont.M(0));
    return p;
  }
  // Single items carry their value as a placement where Kern uses an advance. ValueAt adds the two
  // fields, so it reads both kinds of item.
  TGPOSSingle* Adjust(TGPOSSingleLookupSub& aSub, const std::string& aGlyph, int aDefault, int aBold) {
    TGPOSSingle* s = aSub.AddItem(Single(aGlyph));
    s->fLayers->ForceMaster(fFont.M(0), false).fValue.fXPlacement = static_cast<int16_t>(aDefault);
    s->fLayers->ForceMaster(fFont.M(1), false).fValue.fXPlacement = static_cast<int16_t>(aBold);
    return s;
  }
  // Names are joined without a separator, in the order the class holds them. This stays readable
  // because the glyphs used have one-letter names: A and B give "AB".
  std::string Glyphs(const TGlyphClass* aClass) {
    std::string n;
    for (const TGlyphContainer* g : aClass->fGlyphs) n += fFont.GlyphName(g);
    return n;
  }
  // The result is -999 when the master has no layer, a number none of the tests use as a value, so
  // a lost master shows up in the compared text instead of passing as 0.
  int ValueAt(const TGPOSValueLayers& aLayers, int aMaster) {
    const TGPOSValueLayerMasterPrimary* l = aLayers.FindByLayer(fFont.M(aMaster));
    return l ? l->fValue.fXAdvance + l->fValue.fXPlacement : -999;
  }
  // "first/second:default/bold" per pair, class pairs marked "*".
  std::string Describe(const TGPOSPairLookupSub& aSub) {
    // Items are listed in subtable order, so an expected text also fixes where merged pairs stand
    // among the flat ones. A class pair of A, B with V, W at -50 and -70 reads "*AB/VW:-50/-70".
    std::string text;
    for (const auto& p : aSub.Items().Items())
      text += (text.empty() ? "" : " ") + std::string(p->IsGlyphPair() ? "" : "*") + Glyphs(p->fClassFirst) + "/" +
              Glyphs(p->fClassSecond) + ":" + std::to_string(ValueAt(*p->fLayersFirst, 0)) + "/" +
              std::to_string(ValueAt(*p->fLayersFirst, 1));
    return text;
  }
  std::string Describe(const TGPOSSingleLookupSub& aSub) {
    std::string text;
    for (const auto& s : aSub.Items().Items())
      text += (text.empty() ? "" : " ") + Glyphs(s->fGlyphClass) + ":" + std::to_string(ValueAt(*s->fLayers, 0)) +
              "/" + std::to_string(ValueAt(*s->fLayers, 1));
    return text;
  }
  // The kerning of every left and right glyph in both masters, as the
  // subtable applies it (the first pair that holds both glyphs).
  std::string Kerning(const TGPOSPairLookupSub& aSub) {
    // The index is built from the items as they are now, so the text has to be taken anew after
    // AutoClass has replaced pairs.
    const TGPOSPairIndex index(aSub.Items());
    std::string text;
    for (const char* l : {"A", "B", "C", "D", "E"})
      for (const char* r : {"V", "W", "X", "Y", "Z"}) {
        const TGPOSPair* p = index.Match(fFont[l], fFont[r]);
        // "-" marks a glyph pair that no item holds, which keeps it apart from one kerned by zero
        // ("0/0"). A conversion that spread a class over an unkerned pair would therefore change
        // the text.
        text += std::string(l) + r + "=" + (p ? std::to_string(ValueAt(*p->fLayersFirst, 0)) + "/" +
                                                    std::to_string(ValueAt(*p->fLayersFirst, 1))
                                              : "-") + " ";
      }
    return text;
  }

  // Declared before fSet, which keeps pointers to it: members are destroyed in reverse order, so
  // the font outlives the set.
  TBearingFont fFont;
  TOpenTypeFeatureSet fSet;
};

TEST_F(FlatToClass, FourEqualSingleItemsBecomeOneClassItemThreeStay) {
  auto& four = NewSub<TGPOSSingleLookupSub>(TLookupKind::lkSingleAdjustment);
  // Four items with the same 5/9 are enough for a class; E has other values and must keep its own
  // item after the merged one.
  for (const char* g : {"A", "B", "C", "D"}) Adjust(four, g, 5, 9);
  Adjust(four, "E", 7, 7);
  four.AutoClass();
  EXPECT_EQ(Describe(four), "ABCD:5/9 E:7/7");
  const TGlyphClass* merged = four.Items()[0]->fGlyphClass;
  EXPECT_EQ(merged->fSource, TGlyphClassSource::gcsAuto);
  // Searching backwards from position 0 can only match at the start, so this tests that the name
  // begins with "SingleClass" and leaves the rest of the name open.
  EXPECT_EQ(merged->fName.rfind("SingleClass", 0), 0u) << merged->fName;

  // One item short of the four above: equal values alone do not merge, and the items keep their
  // order.
  auto& three = NewSub<TGPOSSingleLookupSub>(TLookupKind::lkSingleAdjustment);
  for (const char* g : {"A", "B", "C"}) Adjust(three, g, 5, 9);
  three.AutoClass();
  EXPECT_EQ(Describe(three), "A:5/9 B:5/9 C:5/9");
}

TEST_F(FlatToClass, SingleItemsGroupOnlyWhenEqualInEveryMaster) {
  auto& sub = NewSub<TGPOSSingleLookupSub>(TLookupKind::lkSingleAdjustment);
  // Five share the default value, but only four the bold one.
  for (const char* g : {"A", "B", "C", "D"}) Adjust(sub, g, 5, 9);
  // Comparing the default master alone would put E into the class and turn its bold value from 1
  // into 9.
  Adjust(sub, "E", 5, 1);
  sub.AutoClass();
  EXPECT_EQ(Describe(sub), "ABCD:5/9 E:5/1");
}

TEST_F(FlatToClass, ABlockOfFourPairsBecomesOneClassPairThreeStay) {
  auto& block = NewSub<TGPOSPairLookupSub>(TLookupKind::lkPairAdjustment);
  // Two left and two right glyphs with equal values make 2 x 2 = 4 pairs, the smallest block these
  // tests see merged. C/X shares neither glyphs nor value with it and stays flat behind the class
  // pair.
  for (const char* l : {"A", "B"})
    for (const char* r : {"V", "W"}) Kern(block, l, r, -50, -70);
  Kern(block, "C", "X", -10, -10);
  block.AutoClass();
  EXPECT_EQ(Describe(block), "*AB/VW:-50/-70 C/X:-10/-10");
  const TGPOSPair& pair = *block.Items()[0];
  EXPECT_EQ(pair.fClassFirst->fName.rfind("PairClass", 0), 0u) << pair.fClassFirst->fName;
  EXPECT_EQ(pair.fClassFirst->fSource, TGlyphClassSource::gcsAuto);

  // With B/W absent the three pairs do not fill a rectangle. A class pair AB/VW would also kern
  // B/W, which has no kerning here.
  auto& three = NewSub<TGPOSPairLookupSub>(TLookupKind::lkPairAdjustment);
  Kern(three, "A", "V", -50, -70);
  Kern(three, "A", "W", -50, -70);
  Kern(three, "B", "V", -50, -70);
  three.AutoClass();
  EXPECT_EQ(Describe(three), "A/V:-50/-70 A/W:-50/-70 B/V:-50/-70");
}

TEST_F(FlatToClass, OneMatchingColumnGivesTheSingleClassOfItsGlyph) {
  auto& sub = NewSub<TGPOSPairLookupSub>(TLookupKind::lkPairAdjustment);
  // The V column holds four equal pairs and merges. The W column has only A and B, at another
  // value, so its two pairs stay flat.
  for (const char* l : {"A", "B", "C", "D"}) Kern(sub, l, "V", -40, -40);
  for (const char* l : {"A", "B"}) Kern(sub, l, "W", 15, 15);
  sub.AutoClass();
  EXPECT_EQ(Describe(sub), "*ABCD/V:-40/-40 A/W:15/15 B/W:15/15");
  // The side with one glyph uses that glyph's existing class, not a new automatic class that
  // happens to hold V; the pointers are compared.
  EXPECT_EQ(sub.Items()[0]->fClassSecond, Single("V"));
}

TEST_F(FlatToClass, PairValuesAreComparedAndKeptInEveryMaster) {
  auto& sub = NewSub<TGPOSPairLookupSub>(TLookupKind::lkPairAdjustment);
  // Equal in the default master; one pair differs in the bold one.
  Kern(sub, "A", "V", -50, -70);
  Kern(sub, "A", "W", -50, -70);
  Kern(sub, "B", "V", -50, -70);
  // Without this pair the largest blocks equal in both masters are A with V, W and A, B with V,
  // two pairs each, so nothing merges. By default values alone all four would merge, and B/W would
  // go from -20 to -70 in bold.
  Kern(sub, "B", "W", -50, -20);
  const std::string before = Kerning(sub);
  sub.AutoClass();
  EXPECT_EQ(Describe(sub), "A/V:-50/-70 A/W:-50/-70 B/V:-50/-70 B/W:-50/-20");
  EXPECT_EQ(Kerning(sub), before);
}

TEST_F(FlatToClass, GlyphsWithOtherSideBearingsStayOutOfTheClass) {
  // B stands on the left of its pairs, so the side that meets the next glyph is the right one: 99
  // against 20 for A and C. A and C with V and W still make four pairs, while B's two stay flat
  // although their values match.
  fFont.fBearings["B"] = {10, 99};
  auto& sub = NewSub<TGPOSPairLookupSub>(TLookupKind::lkPairAdjustment);
  for (const char* l : {"A", "B", "C"})
    for (const char* r : {"V", "W"}) Kern(sub, l, r, -50, -70);
  sub.AutoClass();
  EXPECT_EQ(Describe(sub), "*AC/VW:-50/-70 B/V:-50/-70 B/W:-50/-70");
}

// Random flat kerning over a few values: every glyph pair keeps its
// kerning in both masters, and the conversion made class pairs.
TEST_F(FlatToClass, RandomKerningKeepsEveryPairsValue) {
  // Each seed gives a fixed sequence, so a failure can be repeated from the seed printed with it.
  // The subtables of all the seeds gather in the one set.
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    std::mt19937 random(seed);
    auto& sub = NewSub<TGPOSPairLookupSub>(TLookupKind::lkPairAdjustment);
    for (const char* l : {"A", "B", "C", "D", "E"})
      for (const char* r : {"V", "W", "X", "Y", "Z"}) {
        // About a fifth of the 25 pairs get no kerning. They leave holes that a class pair must
        // not cover, unless an earlier item already holds the glyph pair.
        if (random() % 5 == 0) continue;
        // The cast comes before the multiplication because the remainder is unsigned and would
        // wrap when multiplied by -20. Values are 0, -20 or -40, few enough for equal blocks to
        // form.
        const int value = static_cast<int>(random() % 3) * -20;
        // About one pair in four is 5 lower in bold, so pairs equal in the default master often
        // differ in the other.
        Kern(sub, l, r, value, random() % 4 == 0 ? value - 5 : value);
      }
    const std::string before = Kerning(sub);
    const int flat = sub.Items().Count();
    sub.AutoClass();
    EXPECT_EQ(Kerning(sub), before) << seed;
    // Unchanged kerning alone would also hold if nothing were converted; a smaller item count
    // shows that pairs were merged.
    EXPECT_LT(sub.Items().Count(), flat) << seed;
  }
}

TEST_F(FlatToClass, TheConverterVisitsEveryPositioningLookup) {
  auto& pairs = NewSub<TGPOSPairLookupSub>(TLookupKind::lkPairAdjustment);
  for (const char* l : {"A", "B"})
    for (const char* r : {"V", "W"}) Kern(pairs, l, r, -50, -70);
  auto& singles = NewSub<TGPOSSingleLookupSub>(TLookupKind::lkSingleAdjustment);
  for (const char* g : {"A", "B", "C", "D"}) Adjust(singles, g, 5, 9);
  // The converters are given the whole set, not a subtable, and have to find the pair and single
  // lookups in it themselves. The results match those of calling AutoClass on each subtable.
  TAdvancedPairToClassKernConverter(&fSet).Convert();
  TAdvancedSingleToClassKernConverter(&fSet).Convert();
  EXPECT_EQ(Describe(pairs), "*AB/VW:-50/-70");
  EXPECT_EQ(Describe(singles), "ABCD:5/9");
}

TEST(KernGrid, RefusesLinesOutsideTheVisibleOnes) {
  TKernGrid grid;
  TKernGridColumn* row = grid.AddRow(nullptr, nullptr);
  grid.AddCell(row, grid.AddColumn(nullptr, nullptr));
  grid.AddCell(row, grid.AddColumn(nullptr, nullptr));
  // One of two columns stays visible, so index 1 is out of bounds although the grid still holds
  // two. Bounds follow the visible lines until Reset brings the hidden column back.
  grid.HideColumn(0);
  EXPECT_EQ(test::ExceptionMessage([&] { grid.GetColumn(1); }), "Column index out of bounds (1)");
  EXPECT_EQ(test::ExceptionMessage([&] { grid.GetRow(-1); }), "Row index out of bounds (-1)");
  grid.Reset();
  EXPECT_NO_THROW(grid.GetColumn(1));
}

}  // namespace
}  // namespace vf
