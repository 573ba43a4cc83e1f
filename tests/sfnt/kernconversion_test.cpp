// kern pairs into one GPOS pair lookup and simple pair kerning back into kern
// pairs, on a small font model and on DejaVu Sans without its GPOS, whose kern
// pairs fontTools lists; the importer turning that kern table into a kern
// feature of latn, and keeping only the GPOS kerning of DejaVu Sans as shipped,
// which has both.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/opentypetags.h"
#include "fontdata/sfnttables.h"
#include "layout/glyphclass.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/lookups/gpossinglelookup.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"
#include "sfnt/kernconversion.h"
#include "sfnt/kerntable.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "tablebytes.h"

namespace vf {
namespace {

// Glyph i gets the code point 0x40 + i for i from 1 to aEncoded - 1. With aEncoded 8 these are
// glyphs 1 to 7 at 0x41 to 0x47; glyph 0 and the glyphs from 8 up stay unencoded, and an aEncoded
// of 0 encodes none.
void AddGlyphs(TFontContainer& aFont, int aCount, int aEncoded) {
  aFont.BeginUpdate();
  for (int i = 0; i < aCount; ++i) aFont.AddGlyph();
  for (int i = 1; i < aEncoded; ++i) aFont.AddCharacter(0x40 + i, i);
  aFont.EndUpdate(false);
}

// "left right value" per pair of the lookup's subtables, in order, by the
// classes' primary glyphs; "!" marks a pair with other values or classes.
std::string LookupPairs(const TGPOSPairLookup& aLookup, const TFontMaster* aDefault) {
  std::ostringstream out;
  for (int s = 0; s < aLookup.SubTables().Count(); ++s) {
    // The cast is unchecked and relies on a pair lookup holding pair subtables only.
    const auto& sub = static_cast<const TGPOSPairLookupSub&>(*aLookup.SubTables()[s]);
    for (int k = 0; k < sub.Items().Count(); ++k) {
      const TGPOSPair& p = *sub.Items()[k];
      // Plain means two single glyphs, one value record on each side, both for the default master,
      // and nothing set for the second glyph. Only such a pair can be a line of the kern table.
      const bool plain = p.IsGlyphPair() && p.fLayersFirst->Count() == 1 && p.fLayersSecond->Count() == 1 &&
                         p.fLayersFirst->DefaultMaster()->fMaster == aDefault &&
                         p.fLayersSecond->DefaultMaster()->fMaster == aDefault &&
                         p.fLayersSecond->DefaultMaster()->fValue.Empty();
      const TOTGPOSValue& v = p.fLayersFirst->DefaultMaster()->fValue;
      out << (plain ? "" : "!") << p.fClassFirst->PrimaryGlyphIndex() << ' ' << p.fClassSecond->PrimaryGlyphIndex()
          << ' ' << v.fXAdvance << (v.fXPlacement || v.fYPlacement || v.fYAdvance ? "!" : "") << '\n';
    }
  }
  return out.str();
}

// The same line format as LookupPairs without the marks, so that a table and a lookup can be
// compared as texts.
std::string TablePairs(const TTableKern& aKern) {
  std::ostringstream out;
  for (int i = 0; i < aKern.Count(); ++i) out << aKern[i].Left << ' ' << aKern[i].Right << ' ' << aKern[i].Value << '\n';
  return out.str();
}

TEST(KernConversion, KernPairsBecomeOneLookupOfGlyphPairs) {
  TFontContainer font;
  AddGlyphs(font, 8, 8);
  TOpenTypeFeatureSet& set = font.GetFeatureSet();
  TTableKern kern;
  kern.AddKerningPairNew(3, 5, -40);
  kern.AddKerningPairNew(3, 6, 12);
  kern.AddKerningPairNew(1, 3, -7);
  kern.AddKerningPairNew(2, 99, 5);  // a glyph the font lacks
  // Taken before the conversion, since the set may already hold classes. The pairs use the glyphs
  // 1, 3, 5 and 6, which makes four new ones; glyph 2 gets none because its only pair is dropped.
  const int classes = set.GlyphClasses().Count();
  TGPOSPairLookup* lookup = TKerningConverter().KernToGPOS(set, kern);
  ASSERT_NE(lookup, nullptr);
  EXPECT_EQ(set.fLookups.IndexOf(lookup), set.fLookups.Count() - 1);
  EXPECT_EQ(lookup->fName, "KerningFromKernTable");
  ASSERT_EQ(lookup->SubTables().Count(), 1);
  // The pairs keep the order of the kern table; 1 3 is not moved to the front.
  EXPECT_EQ(LookupPairs(*lookup, font.DefaultMaster()), "3 5 -40\n3 6 12\n1 3 -7\n");
  const auto& sub = static_cast<const TGPOSPairLookupSub&>(*lookup->SubTables()[0]);
  // Pointers are compared: glyph 3 has one class object, shared by its places as first and as
  // second glyph.
  EXPECT_EQ(sub.Items()[0]->fClassFirst, sub.Items()[1]->fClassFirst);  // one class per glyph
  EXPECT_EQ(sub.Items()[0]->fClassFirst, sub.Items()[2]->fClassSecond);
  EXPECT_EQ(set.GlyphClasses().Count(), classes + 4);
}

// A font with a latn script in two languages, the default one and TRK, and helpers to fill pair
// lookups. A test reaches its lookups by putting them into features and the features into these
// languages.
class KernFromGPOS : public ::testing::Test {
protected:
  KernFromGPOS() {
    AddGlyphs(fFont, 10, 8);  // glyphs 8 and 9 have no code point
    TOpenTypeFeatureScript* latn = fSet.fScripts.ForceByEnum(OTTag("latn"));
    fDefault = latn->AddLanguage(DefaultLanguageSystemTag);
    fOther = latn->AddLanguage(OTTag("TRK"));
  }
  TGPOSPairLookupSub& PairSub(TGPOSPairLookup& aLookup) {
    return static_cast<TGPOSPairLookupSub&>(*aLookup.AddSubTable());
  }
  TGlyphClass* Class(const std::vector<int>& aGlyphs) {
    // One glyph goes through ForceByGlyphId, several through ForceByGlyphIds, which hands the
    // class back in its second argument.
    if (aGlyphs.size() == 1) return fSet.GlyphClasses().ForceByGlyphId(aGlyphs[0]);
    TGlyphIdList ids;
    for (int g : aGlyphs) ids.Add(static_cast<GlyphID>(g));
    TGlyphClass* c = nullptr;
    fSet.GlyphClasses().ForceByGlyphIds(ids, c);
    return c;
  }
  void Add(TGPOSPairLookupSub& aSub, const std::vector<int>& aFirst, const std::vector<int>& aSecond, int aX,
           int aSecondX = 0, int aPlacement = 0) {
    // Sets a value for the default master on both sides. The X advance of the first glyph is the
    // kerning; aSecondX and aPlacement are for pairs that a kern table cannot express.
    TGPOSPair* p = aSub.AddPair(Class(aFirst), Class(aSecond));
    TOTGPOSValue& v = p->fLayersFirst->AddMaster(fFont.DefaultMaster()).fValue;
    v.fXAdvance = static_cast<int16_t>(aX);
    v.fXPlacement = static_cast<int16_t>(aPlacement);
    p->fLayersSecond->AddMaster(fFont.DefaultMaster()).fValue.fXAdvance = static_cast<int16_t>(aSecondX);
  }
  TOpenTypeFeature* Feature(const char* aTag, TAbstractFeatureSetLookup* aLookup) {
    // The set takes ownership of the feature. The returned pointer is for adding it to languages,
    // and one feature may go into several.
    TOpenTypeFeature* f = fSet.fFeatures.Add(std::make_unique<TOpenTypeFeature>(&fSet, OTTag(aTag)));
    f->fLookups.Add(aLookup);
    return f;
  }

  TFontContainer fFont;
  // Refers into fFont and so has to be declared after it.
  TOpenTypeFeatureSet& fSet = fFont.GetFeatureSet();
  TOpenTypeFeatureLanguage* fDefault;
  TOpenTypeFeatureLanguage* fOther;
};

TEST_F(KernFromGPOS, SimpleHorizontalPairsOfEncodedGlyphs) {
  auto* second = fSet.AddLookup<TGPOSPairLookup>();
  auto* first = fSet.AddLookup<TGPOSPairLookup>();
  auto* single = fSet.AddLookup<TGPOSSingleLookup>();
  TGPOSPairLookupSub& classes = PairSub(*first);
  // Two first and three second glyphs make six pairs; the two with glyph 9 fall out, which leaves
  // the four lines with -20.
  Add(classes, {1, 2}, {3, 4, 9}, -20);  // glyph 9 is unencoded
  Add(classes, {5}, {6}, 0);             // no value
  // 1 3 already has -20 from the class pair, and the later 99 does not replace it, as in GPOS,
  // where the first matching pair counts.
  Add(classes, {1}, {3}, 99);            // the class pair came first
  Add(PairSub(*first), {5}, {6}, 10, 0, 3);  // also a placement: skipped
  Add(PairSub(*first), {5}, {6}, 10, 4);     // also the second glyph: skipped
  Add(PairSub(*second), {7}, {1}, 15);
  Add(PairSub(*second), {8}, {1}, 15);  // glyph 8 is unencoded
  TOpenTypeFeature* kern = Feature("kern", first);
  // A single lookup inside a kern feature adds no pairs.
  kern->fLookups.Add(single);
  fDefault->fFeatures.Add(kern);
  fOther->fFeatures.Add(kern);  // the same lookup again
  // Pairs under dist count as well as those under kern, and so do those of a language other than
  // the default; 7 1 comes only from here.
  fOther->fFeatures.Add(Feature("dist", second));
  TTableKern table;
  // A pair already in the table; it is missing from the result, so the conversion replaces the old
  // contents.
  table.AddKerningPairNew(7, 7, 7);
  TKerningConverter().GPOSToKern(fSet, table);
  EXPECT_EQ(TablePairs(table), "1 3 -20\n1 4 -20\n2 3 -20\n2 4 -20\n7 1 15\n");
}

// Lets the fontTools script write a copy of DejaVu Sans without GPOS, as dejavu.ttf, and a list of
// its kern pairs. The list starts with a word and the glyph count, then has a word, two glyph
// indexes and a value per pair. The words are skipped and the rest is put into the format of
// TablePairs.
std::string PeerKern(const std::string& aScratch, int& aGlyphs) {
  const std::string font = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  const auto peer = test::RunProcess({test::DebianPython(), test::FixturePath("kern_peer.py"), "nogpos", font,
                                      aScratch + "/dejavu.ttf", aScratch + "/pairs.txt"});
  // Does not stop on a failure. With no list to read aGlyphs keeps the caller's 0, so the callers
  // have to check the count.
  EXPECT_EQ(peer.ExitCode, 0) << peer.Errors;
  std::ifstream in(aScratch + "/pairs.txt");
  std::string word;
  in >> word >> aGlyphs;
  std::ostringstream out;
  int l = 0, r = 0, v = 0;
  while (in >> word >> l >> r >> v) out << l << ' ' << r << ' ' << v << '\n';
  return out.str();
}

TEST(KernConversionOfFonts, DejaVuSansWithoutGPOSGetsFontToolsPairs) {
  const std::string scratch = test::MakeScratchFolder("kernconversion");
  int glyphs = 0;
  const std::string expected = PeerKern(scratch, glyphs);
  ASSERT_GT(glyphs, 0);
  test::TBytes bytes;
  // The copy has to be without GPOS, or the pairs would not be the only kerning in it.
  ASSERT_FALSE(test::ReadSfntTable(scratch + "/dejavu.ttf", "GPOS", bytes));
  ASSERT_TRUE(test::ReadSfntTable(scratch + "/dejavu.ttf", "kern", bytes));
  TTableKern kern;
  test::Load(kern, bytes);
  EXPECT_EQ(TablePairs(kern), expected);

  TFontContainer font;
  // No glyph gets a code point. That matters only on the way from GPOS to kern, which drops
  // unencoded glyphs; this direction takes every glyph the font has.
  AddGlyphs(font, glyphs, 0);
  TGPOSPairLookup* lookup = TKerningConverter().KernToGPOS(font.GetFeatureSet(), kern);
  EXPECT_EQ(LookupPairs(*lookup, font.DefaultMaster()), expected);
}

// The features tagged kern of the default language system of latn.
std::vector<TOpenTypeFeature*> LatinKernFeatures(TOpenTypeFeatureSet& aSet) {
  // Stays empty when the font has no latn script or the script no default language, so the callers
  // check the size before they use an element.
  std::vector<TOpenTypeFeature*> found;
  TOpenTypeFeatureScript* latin = aSet.Scripts().FindByTag(OTTag("latn"));
  if (!latin || !latin->fDefaultLanguage) return found;
  auto& features = latin->fDefaultLanguage->fFeatures;
  for (int i = 0; i < features.Count(); ++i)
    if (features[i]->fTag == OTTag("kern")) found.push_back(features[i]);
  return found;
}

TEST(KernTableImport, DejaVuSansWithoutGPOSGetsAKernFeatureOfFontToolsPairs) {
  const std::string scratch = test::MakeScratchFolder("kernimport");
  int glyphs = 0;
  const std::string expected = PeerKern(scratch, glyphs);
  TFontContainer font;
  TOpenTypeImporter importer(font);
  importer.ImportFromFile(scratch + "/dejavu.ttf");
  EXPECT_TRUE(importer.LegacyKern());
  // Both sides name glyphs by index, so the pairs can be compared only if the import kept every
  // glyph.
  ASSERT_EQ(font.Count(), glyphs);
  TOpenTypeFeatureSet& set = font.GetFeatureSet();
  const std::vector<TOpenTypeFeature*> kern = LatinKernFeatures(set);
  ASSERT_EQ(kern.size(), 1u);
  EXPECT_EQ(kern[0]->fName, "KerningFromKernTable");
  ASSERT_EQ(kern[0]->fLookups.Count(), 1);
  const auto* lookup = dynamic_cast<const TGPOSPairLookup*>(kern[0]->fLookups[0]);
  ASSERT_NE(lookup, nullptr);
  EXPECT_EQ(lookup->fName, "KerningFromKernTable");
  // The lookup in the feature and the one found by name in the set are the same object.
  EXPECT_EQ(set.Lookups().FindByName("KerningFromKernTable"), lookup);
  EXPECT_EQ(LookupPairs(*lookup, font.DefaultMaster()), expected);
}

TEST(KernTableImport, GPOSKerningTakesPrecedenceOverTheKernTable) {
  const std::string path = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  test::TBytes bytes;
  // Both tables have to be there, or the font could not show which of them wins.
  ASSERT_TRUE(test::ReadSfntTable(path, "kern", bytes));
  ASSERT_TRUE(test::ReadSfntTable(path, "GPOS", bytes));
  TFontContainer font;
  TOpenTypeImporter importer(font);
  importer.ImportFromFile(path);
  // True as in the import above, although no lookup is made from the table this time. LegacyKern
  // therefore does not tell that the kern pairs were used.
  EXPECT_TRUE(importer.LegacyKern());
  TOpenTypeFeatureSet& set = font.GetFeatureSet();
  EXPECT_EQ(set.Lookups().FindByName("KerningFromKernTable"), nullptr);
  const std::vector<TOpenTypeFeature*> kern = LatinKernFeatures(set);
  // Without this check the loop below would pass on an empty list.
  ASSERT_FALSE(kern.empty());
  for (TOpenTypeFeature* feature : kern) {
    EXPECT_NE(feature->fName, "KerningFromKernTable");
    // The feature has to bring lookups of its own, so the kerning from GPOS has really arrived.
    EXPECT_GT(feature->fLookups.Count(), 0);
  }
}

}  // namespace
}  // namespace vf
