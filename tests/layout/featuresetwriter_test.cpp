// The GSUB and GPOS writer on small sets made here: equal lookups, language
// systems and script tables written once, the lookup flags and filter
// sets, the choice of extension lookups and the overflow messages. A big
// generated set with extension lookups is judged by the sanitizer.
#include <gtest/gtest.h>

#include "featuresetreader.h"
#include "fontdata/opentypetags.h"
#include "fontsubtables.h"
#include "foundation/stream.h"
#include "layout/featuresetwriter.h"
#include "layout/lookups/gsubsimplelookupsub.h"
#include "layout/lookups/gsubsinglelookup.h"
#include "support/fixtures.h"
#include "support/sanitizer.h"

namespace vf {
namespace {

using test::WordAt;

class FeatureSetWriter : public ::testing::Test {
protected:
  static void SetUpTestSuite() { RegisterGSUBSimpleLookups(); }
  explicit FeatureSetWriter(int aGlyphs = 64) : fs(aGlyphs) { fs.Set.fGlyphClasses.BeginFastGlyphId(); }
  ~FeatureSetWriter() override { fs.Set.fGlyphClasses.EndFastGlyphId(); }

  // A single substitution lookup of aCount glyphs from aFirst, each to the
  // glyph aDelta further on, cut into aSubtables subtables.
  TAbstractFeatureSetLookup* Single(int aFirst, int aCount, int aDelta, int aSubtables = 1) {
    TAbstractFeatureSetLookup* lookup = fs.Set.AddLookup<TGSUBSingleLookup>();
    for (int s = 0; s < aSubtables; ++s) {
      auto* sub = static_cast<TAbstractGSUBSimpleLookupSub*>(lookup->SubTables().Add(lookup->CreateSubTable()));
      for (int i = s; i < aCount; i += aSubtables) {
        TGSUBSimpleItem* item = sub->AddItem();
        item->fInput->Add(fs.Set.fGlyphClasses.ForceByGlyphId(aFirst + i));
        item->fOutput->Add(fs.Set.fGlyphClasses.ForceByGlyphId((aFirst + i + aDelta) % fs.Font.GlyphCount()));
      }
    }
    return lookup;
  }
  TOpenTypeFeature* Feature(const char* aTag, std::vector<TAbstractFeatureSetLookup*> aLookups) {
    TOpenTypeFeature* f = fs.Set.AddFeature(OTTag(aTag), false);
    for (TAbstractFeatureSetLookup* l : aLookups) f->fLookups.Add(l);
    return f;
  }
  TOpenTypeFeatureLanguage* Language(const std::string& aScript, uint32_t aLanguage) {
    return fs.Set.fScripts.ForceByEnum(OTTag(aScript))->ForceLanguage(aLanguage);
  }
  std::vector<uint8_t> Write() {
    TMemoryStream out;
    fs.Set.SaveToFontStream(out);
    return out.Bytes();
  }

  test::TReaderTestSet fs;
};

TEST_F(FeatureSetWriter, EqualLookupsShareOneTable) {
  TAbstractFeatureSetLookup* a = Single(1, 3, 1);
  TAbstractFeatureSetLookup* b = Single(1, 3, 1);
  Single(1, 3, 2);
  Language("latn", DefaultLanguageSystemTag)->fFeatures.Add(Feature("salt", {a, b}));
  const std::vector<uint8_t> t = Write();
  EXPECT_EQ(WordAt(t, 0), 1);
  EXPECT_EQ(WordAt(t, 2), 0);  // no feature variations: version 1.0
  EXPECT_EQ(WordAt(t, 4), 10);
  const size_t lookups = WordAt(t, 8);
  ASSERT_EQ(WordAt(t, lookups), 3);
  EXPECT_EQ(WordAt(t, lookups + 2), WordAt(t, lookups + 4));
  EXPECT_NE(WordAt(t, lookups + 2), WordAt(t, lookups + 6));
}

TEST_F(FeatureSetWriter, StaticFontWithVariationsWritesVersionOne) {
  TOpenTypeFeature* from = Feature("rvrn", {Single(1, 2, 1)});
  TOpenTypeFeature* to = fs.Set.AddVarFeature(OTTag("rvrn"));
  to->fLookups.Add(Single(1, 2, 2));
  fs.Set.fVariations.AddVariation()->fSubstitutions.AddSubstitution(from, to);
  Language("latn", DefaultLanguageSystemTag)->fFeatures.Add(from);
  const std::vector<uint8_t> t = Write();
  EXPECT_EQ(WordAt(t, 2), 0);
  EXPECT_EQ(WordAt(t, 4), 10);
}

TEST_F(FeatureSetWriter, EqualScriptsShareOneScriptTableAndLanguageSystem) {
  TOpenTypeFeature* liga = Feature("liga", {Single(1, 2, 1)});
  for (const char* script : {"cyrl", "grek", "latn"}) {
    Language(script, DefaultLanguageSystemTag)->fFeatures.Add(liga);
    Language(script, OTTag("TRK "))->fFeatures.Add(liga);  // like the default: dropped
  }
  Language("latn", OTTag("ROM "))->fFeatures.Add(liga);
  const std::vector<uint8_t> t = Write();
  const size_t list = WordAt(t, 4);
  ASSERT_EQ(WordAt(t, list), 3);
  const uint16_t script = WordAt(t, list + 6);
  for (int i = 1; i < 3; ++i) EXPECT_EQ(WordAt(t, list + 6 + 6 * i), script);
  EXPECT_EQ(WordAt(t, list + script + 2), 0);  // no language records
  // The records, one script table (4 bytes), one language system table.
  EXPECT_EQ(WordAt(t, list + script), 4);
  EXPECT_EQ(WordAt(t, 6) - list, 2 + 18 + 4 + 8u);
}

TEST_F(FeatureSetWriter, FilterClassWrittenAsMarkFilteringSet) {
  TGlyphClass* marks = fs.Set.fGlyphClasses.ForceByName("marks");
  marks->AddGlyphByID(5);
  TGlyphClass* other = fs.Set.fGlyphClasses.ForceByName("other");
  other->AddGlyphByID(6);
  fs.Set.fFilterClasses.Add(other);
  TAbstractFeatureSetLookup* l = Single(1, 2, 1);
  l->SetFlags(0x0300 | 0x0001);  // a mark attachment type as read
  l->SetFilterClass(marks);
  Language("latn", DefaultLanguageSystemTag)->fFeatures.Add(Feature("ccmp", {l}));
  const std::vector<uint8_t> t = Write();
  const size_t lookup = WordAt(t, 8) + WordAt(t, WordAt(t, 8) + 2);
  EXPECT_EQ(WordAt(t, lookup + 2), 0x0011);
  EXPECT_EQ(WordAt(t, lookup + 6 + 2), 1);  // behind the one subtable offset
  ASSERT_EQ(fs.Set.fFilterClasses.Count(), 2);
  EXPECT_EQ(fs.Set.fFilterClasses[1], marks);
}

// A font of 3000 glyphs for the sets past 64 KiB.
class FeatureSetWriterBig : public FeatureSetWriter {
protected:
  FeatureSetWriterBig() : FeatureSetWriter(3000) {}
  // A single substitution lookup of aSubtables subtables of aCount glyphs
  // each, every glyph to another (no common delta).
  TAbstractFeatureSetLookup* Scattered(int aSubtables, int aCount, int aSeed) {
    TAbstractFeatureSetLookup* lookup = fs.Set.AddLookup<TGSUBSingleLookup>();
    for (int s = 0; s < aSubtables; ++s) {
      auto* sub = static_cast<TAbstractGSUBSimpleLookupSub*>(lookup->SubTables().Add(lookup->CreateSubTable()));
      for (int g = 1; g <= aCount; ++g) {
        TGSUBSimpleItem* item = sub->AddItem();
        item->fInput->Add(fs.Set.fGlyphClasses.ForceByGlyphId(g));
        item->fOutput->Add(fs.Set.fGlyphClasses.ForceByGlyphId((g * 7 + aSeed + s) % 2999 + 1));
      }
    }
    return lookup;
  }
};

TEST_F(FeatureSetWriterBig, ExtensionLookupsForTheLargestSavingsOnly) {
  // Four lookups of 16,000 bytes, one of 5,000 and a small one: about
  // 70,000 bytes of subtables.
  for (int i = 0; i < 4; ++i) Scattered(4, 2000, i);
  TAbstractFeatureSetLookup* medium = Scattered(1, 2500, 9);
  TAbstractFeatureSetLookup* small = Single(1, 2, 1);
  fs.Set.RebuildIds();
  TLookupObjectList list;
  list.Build(fs.Set);
  int64_t total = list.fLookupHeaderSize, left = list.fLookupHeaderSize;
  int extended = 0;
  for (const auto& l : list.fItems) {
    total += l->fSize + l->fOptiSize;
    left += l->fExtended ? 8 * l->SubTableCount() : l->fSize + l->fOptiSize;
    extended += l->fExtended;
    if (l->fLookup == small || l->fLookup == medium) {
      EXPECT_FALSE(l->fExtended);
    }
  }
  EXPECT_GT(total, 68000);
  EXPECT_LT(total, 72000);
  EXPECT_EQ(extended, 1);
  EXPECT_LE(left, 65535);
  EXPECT_LE(list.fOverrunPercentage, 0);
  // With small lookups only, none is extended.
  while (fs.Set.fLookups.Count() > 1) fs.Set.DeleteLookup(fs.Set.fLookups[0]);
  list.Build(fs.Set);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_FALSE(list[0].fExtended);
}

TEST_F(FeatureSetWriterBig, LookupTablesBeyondOffsetsRaiseByPercent) {
  // 4000 lookup tables of 14 bytes (four subtables) and 1200 of 10 bytes:
  // 68,000 bytes, 5 percent over.
  for (int i = 0; i < 5200; ++i) {
    TAbstractFeatureSetLookup* lookup = fs.Set.AddLookup<TGSUBSingleLookup>();
    for (int s = 0; s < (i < 4000 ? 4 : 2); ++s) {
      auto* sub = static_cast<TAbstractGSUBSimpleLookupSub*>(lookup->SubTables().Add(lookup->CreateSubTable()));
      TGSUBSimpleItem* item = sub->AddItem();
      const int in = 1 + i % 1000;
      item->fInput->Add(fs.Set.fGlyphClasses.ForceByGlyphId(in));
      item->fOutput->Add(fs.Set.fGlyphClasses.ForceByGlyphId(1 + (in + s + 1 + i / 1000) % 2999));
    }
  }
  fs.Set.RebuildIds();
  TLookupObjectList list;
  list.Build(fs.Set);
  ASSERT_EQ(list.fLookupHeaderSize, 68000);
  EXPECT_EQ(list.fOverrunPercentage, 5);
  EXPECT_EQ(test::ExceptionMessage([&] { Write(); }),
            "The font contains too many OpenType features. Try to reduce the number of lookups, subtables, and rules by "
            "5 percent.");
}

struct TOverflowCase {
  const char* Name;
  int Scripts, FeaturesPerLanguage, Features, LookupsPerFeature;
  const char* Message;
};

class FeatureSetWriterOverflow : public FeatureSetWriter, public ::testing::WithParamInterface<TOverflowCase> {};

TEST_P(FeatureSetWriterOverflow, ListsPastSixteenBitOffsetsRaise) {
  const TOverflowCase& c = GetParam();
  std::vector<TAbstractFeatureSetLookup*> lookups;
  for (int i = 0; i < c.LookupsPerFeature; ++i) lookups.push_back(Single(i % 60, 1, 1 + i / 60));
  std::vector<TOpenTypeFeature*> features;
  for (int i = 0; i < c.Features; ++i) features.push_back(Feature("ss01", lookups));
  // Each script's language system leaves out one feature, so none is equal.
  for (int s = 0; s < c.Scripts; ++s) {
    std::string tag = "s000";
    tag[1] = static_cast<char>('a' + s / 100), tag[2] = static_cast<char>('a' + s / 10 % 10),
    tag[3] = static_cast<char>('a' + s % 10);
    TOpenTypeFeatureLanguage* l = Language(tag, DefaultLanguageSystemTag);
    for (int f = 0; f < c.FeaturesPerLanguage; ++f)
      if (f != s) l->fFeatures.Add(features[static_cast<size_t>(f)]);
  }
  EXPECT_EQ(test::ExceptionMessage([&] { Write(); }), c.Message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FeatureSetWriterOverflow,
    ::testing::Values(
        // 100 language systems of about 800 bytes.
        TOverflowCase{"ScriptList", 100, 400, 400, 1,
                      "The font contains too many OpenType scripts and languages. Try to reduce the number of scripts, "
                      "languages, and the features they list."},
        // 1200 features of about 70 bytes.
        TOverflowCase{"FeatureList", 1, 1, 1200, 30,
                      "The font contains too many OpenType features. Try to reduce the number of features and the "
                      "lookups they list."},
        // A script list of about 40,000 bytes and a feature list of about
        // 30,000: each fits, the lookup list's offset does not.
        TOverflowCase{"Header", 50, 400, 400, 33,
                      "The font contains too many OpenType scripts, languages and features. Try to reduce the number "
                      "of scripts, languages, and features."}),
    [](const ::testing::TestParamInfo<TOverflowCase>& aInfo) { return std::string(aInfo.param.Name); });

// More than 64 KiB of subtables: the writer wraps lookups in extension
// lookups, which the sanitizer accepts in a real font.
TEST(FeatureSetWriterExtensions, BigSetPassesTheSanitizer) {
  RegisterGSUBSimpleLookups();
  const std::string path = test::SystemFont("truetype/noto/NotoSans-Regular.ttf");
  ASSERT_FALSE(path.empty());
  const std::vector<uint8_t> font = test::ReadFileBytes(path);
  test::TReaderTestSet fs(test::WordAt(test::FontTable(font, "maxp"), 4));
  fs.Set.fGlyphClasses.BeginFastGlyphId();
  TOpenTypeFeature* feature = fs.Set.AddFeature(OTTag("salt"), false);
  for (int l = 0; l < 40; ++l) {
    TAbstractFeatureSetLookup* lookup = fs.Set.AddLookup<TGSUBSingleLookup>();
    auto* sub = static_cast<TAbstractGSUBSimpleLookupSub*>(lookup->SubTables().Add(lookup->CreateSubTable()));
    for (int g = 1; g < 1500; g += 1 + l % 3) {
      TGSUBSimpleItem* item = sub->AddItem();
      item->fInput->Add(fs.Set.fGlyphClasses.ForceByGlyphId(g));
      item->fOutput->Add(fs.Set.fGlyphClasses.ForceByGlyphId((g * 7 + l) % 3000 + 1));
    }
    feature->fLookups.Add(lookup);
  }
  fs.Set.fGlyphClasses.EndFastGlyphId();
  fs.Set.fScripts.ForceByEnum(OTTag("latn"))->ForceLanguage(DefaultLanguageSystemTag)->fFeatures.Add(feature);
  TMemoryStream out;
  fs.Set.SaveToFontStream(out);
  const std::vector<uint8_t> t = out.Bytes();
  ASSERT_GT(t.size(), 65536u);
  const size_t lookups = WordAt(t, 8);
  int extensions = 0;
  for (int i = 0; i < WordAt(t, lookups); ++i)
    extensions += WordAt(t, lookups + WordAt(t, lookups + 2 + 2 * i)) == cGSUBExtensionLookupType;
  EXPECT_GT(extensions, 0);
  EXPECT_LT(extensions, 40);
  const test::TScratch folder("layoutwriter_ext");
  const test::TProcessResult r = test::SanitizeWithTables(path, {{"GSUB", t}}, folder.fPath);
  EXPECT_EQ(r.ExitCode, 0) << r.Output << r.Errors;
}

// Subtables of 80,000 bytes in one extension lookup: their child tables
// cannot all follow the last subtable, so each subtable's follow it.
TEST(FeatureSetWriterExtensions, ChildTablesFollowEachSubtableWhenSharedOnesDoNotFit) {
  RegisterGSUBSimpleLookups();
  const std::string path = test::SystemFont("opentype/unifont/unifont.otf");
  ASSERT_FALSE(path.empty());
  const std::vector<uint8_t> font = test::ReadFileBytes(path);
  const int glyphs = test::WordAt(test::FontTable(font, "maxp"), 4);
  ASSERT_GT(glyphs, 40002);
  test::TReaderTestSet fs(glyphs);
  fs.Set.fGlyphClasses.BeginFastGlyphId();
  TAbstractFeatureSetLookup* lookup = fs.Set.AddLookup<TGSUBSingleLookup>();
  for (int s = 0; s < 2; ++s) {
    auto* sub = static_cast<TAbstractGSUBSimpleLookupSub*>(lookup->SubTables().Add(lookup->CreateSubTable()));
    for (int g = 1; g <= 20000; ++g) {
      TGSUBSimpleItem* item = sub->AddItem();
      item->fInput->Add(fs.Set.fGlyphClasses.ForceByGlyphId(g + 20000 * s));
      item->fOutput->Add(fs.Set.fGlyphClasses.ForceByGlyphId((g * 7 + s) % 40000 + 1));
    }
  }
  fs.Set.fGlyphClasses.EndFastGlyphId();
  TOpenTypeFeature* feature = fs.Set.AddFeature(OTTag("salt"), false);
  feature->fLookups.Add(lookup);
  fs.Set.fScripts.ForceByEnum(OTTag("DFLT"))->ForceLanguage(DefaultLanguageSystemTag)->fFeatures.Add(feature);
  TMemoryStream out;
  fs.Set.SaveToFontStream(out);
  const std::vector<uint8_t> t = out.Bytes();
  const size_t table = WordAt(t, 8) + WordAt(t, WordAt(t, 8) + 2);
  ASSERT_EQ(WordAt(t, table), cGSUBExtensionLookupType);
  // (Saving cuts the subtables into smaller ones; together they still need
  // more than 65535 bytes.)
  ASSERT_GE(WordAt(t, table + 4), 2);
  // The first subtable's coverage lies before the second subtable.
  const size_t first = table + WordAt(t, table + 6), second = table + WordAt(t, table + 8);
  const size_t wrapped1 = first + test::LongAt(t, first + 4), wrapped2 = second + test::LongAt(t, second + 4);
  EXPECT_LT(wrapped1 + WordAt(t, wrapped1 + 2), wrapped2);
  const test::TScratch folder("layoutwriter_ext2");
  const test::TProcessResult r = test::SanitizeWithTables(path, {{"GSUB", t}}, folder.fPath);
  EXPECT_EQ(r.ExitCode, 0) << r.Output << r.Errors;
}

}  // namespace
}  // namespace vf
