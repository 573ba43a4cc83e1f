// The GSUB/GPOS table reader and the GDEF reader on small built tables: the
// header versions, lookup flags and GDEF classes, extension lookups, reading
// a second table into the same feature set, feature parameters, and damaged
// or hostile tables, which cost only the part that is damaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "featuresetreader.h"
#include "fontdata/opentypetags.h"
#include "foundation/stream.h"
#include "layout/lookups/gposlookup.h"
#include "support/fixtures.h"

namespace vf {
namespace {

// Big-endian bytes with 16-bit offsets patched once their target is placed.
struct TBytes {
  std::vector<uint8_t> b;
  size_t Size() const { return b.size(); }
  void W(uint32_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
  }
  void L(uint32_t v) {
    W(v >> 16);
    W(v & 0xFFFF);
  }
  void Tag(const char* t) { b.insert(b.end(), t, t + 4); }
  void Words(const std::vector<uint16_t>& aWords) {
    for (uint16_t w : aWords) W(w);
  }
  void Append(const TBytes& aOther) { b.insert(b.end(), aOther.b.begin(), aOther.b.end()); }
  void PatchW(size_t aAt, size_t aValue) {
    b[aAt] = static_cast<uint8_t>(aValue >> 8);
    b[aAt + 1] = static_cast<uint8_t>(aValue);
  }
  void PatchL(size_t aAt, size_t aValue) {
    PatchW(aAt, aValue >> 16);
    PatchW(aAt + 2, aValue & 0xFFFF);
  }
};

struct TLookupSpec {
  uint16_t Type;
  uint16_t Flags = 0;
  std::optional<uint16_t> MarkSet;
  std::vector<std::vector<uint16_t>> Subtables;
  // Lookup table offset to use instead of a new table (a shared lookup).
  int SameAs = -1;
};
struct TFeatureSpec {
  const char* Tag;
  std::vector<uint16_t> Lookups;
  std::vector<uint16_t> Params;  // FeatureParams words, none when empty
};
struct TLangSpec {
  const char* Tag;
  std::vector<uint16_t> Features;
};
struct TScriptSpec {
  const char* Tag;
  std::optional<std::vector<uint16_t>> Default;
  std::vector<TLangSpec> Languages;
};

// A list of records, each a head and an offset to a child, children behind.
template <class Head, class Child>
TBytes List(size_t aCount, Head aHead, Child aChild) {
  TBytes list;
  list.W(static_cast<uint16_t>(aCount));
  std::vector<size_t> at;
  for (size_t i = 0; i < aCount; ++i) {
    aHead(list, i);
    at.push_back(list.Size());
    list.W(0);
  }
  for (size_t i = 0; i < aCount; ++i) {
    list.PatchW(at[i], list.Size());
    list.Append(aChild(i));
  }
  return list;
}

TBytes LangSys(const std::vector<uint16_t>& aFeatures) {
  TBytes t;
  t.Words({0, 0xFFFF, static_cast<uint16_t>(aFeatures.size())});
  t.Words(aFeatures);
  return t;
}

// A GSUB or GPOS table of version 1.aMinor.
std::vector<uint8_t> Table(const std::vector<TLookupSpec>& aLookups, const std::vector<TFeatureSpec>& aFeatures,
                           const std::vector<TScriptSpec>& aScripts, uint16_t aMajor = 1, uint16_t aMinor = 0) {
  TBytes lookups;
  lookups.W(static_cast<uint16_t>(aLookups.size()));
  std::vector<size_t> lookupAt;
  for (size_t i = 0; i < aLookups.size(); ++i) {
    lookupAt.push_back(lookups.Size());
    lookups.W(0);
  }
  std::vector<size_t> placed;
  for (size_t i = 0; i < aLookups.size(); ++i) {
    const TLookupSpec& l = aLookups[i];
    if (l.SameAs >= 0) {
      lookups.PatchW(lookupAt[i], placed[static_cast<size_t>(l.SameAs)]);
      placed.push_back(placed[static_cast<size_t>(l.SameAs)]);
      continue;
    }
    const size_t start = lookups.Size();
    placed.push_back(start);
    lookups.PatchW(lookupAt[i], start);
    lookups.Words({l.Type, l.Flags, static_cast<uint16_t>(l.Subtables.size())});
    std::vector<size_t> subAt;
    for (size_t s = 0; s < l.Subtables.size(); ++s) {
      subAt.push_back(lookups.Size());
      lookups.W(0);
    }
    if (l.MarkSet) lookups.W(*l.MarkSet);
    for (size_t s = 0; s < l.Subtables.size(); ++s) {
      lookups.PatchW(subAt[s], lookups.Size() - start);
      lookups.Words(l.Subtables[s]);
    }
  }
  const TBytes features = List(
      aFeatures.size(), [&](TBytes& t, size_t i) { t.Tag(aFeatures[i].Tag); },
      [&](size_t i) {
        const TFeatureSpec& f = aFeatures[i];
        TBytes t;
        t.Words({static_cast<uint16_t>(f.Params.empty() ? 0 : 4 + 2 * f.Lookups.size()),
                 static_cast<uint16_t>(f.Lookups.size())});
        t.Words(f.Lookups);
        t.Words(f.Params);
        return t;
      });
  const TBytes scripts = List(
      aScripts.size(), [&](TBytes& t, size_t i) { t.Tag(aScripts[i].Tag); },
      [&](size_t i) {
        const TScriptSpec& s = aScripts[i];
        TBytes t = List(
            s.Languages.size(), [&](TBytes& h, size_t k) { h.Tag(s.Languages[k].Tag); },
            [&](size_t k) { return LangSys(s.Languages[k].Features); });
        // The default language system's offset goes in front of the count.
        TBytes script;
        script.W(0);
        script.Append(t);
        for (size_t k = 0; k < s.Languages.size(); ++k) {
          const size_t at = 2 + 2 + 6 * k + 4;
          script.PatchW(at, ((script.b[at] << 8) | script.b[at + 1]) + 2);
        }
        if (s.Default) {
          script.PatchW(0, script.Size());
          script.Append(LangSys(*s.Default));
        }
        return script;
      });
  TBytes table;
  table.Words({aMajor, aMinor, 0, 0, 0});
  if (aMinor == 1) table.L(0);
  table.PatchW(8, table.Size());
  table.Append(lookups);
  table.PatchW(6, table.Size());
  table.Append(features);
  table.PatchW(4, table.Size());
  table.Append(scripts);
  return table.b;
}

// Single substitution g<aGlyph> by g<aGlyph + 1>; single positioning of
// g<aGlyph> with an x advance of aValue.
std::vector<uint16_t> SingleSubst(uint16_t aGlyph) { return {1, 6, 1, 1, 1, aGlyph}; }
std::vector<uint16_t> SinglePos(uint16_t aGlyph, uint16_t aValue) { return {1, 8, 4, aValue, 1, 1, aGlyph}; }
std::vector<uint16_t> Extension(uint16_t aType, std::vector<uint16_t> aInner, uint32_t aOffset = 8) {
  std::vector<uint16_t> words{1, aType, static_cast<uint16_t>(aOffset >> 16), static_cast<uint16_t>(aOffset)};
  words.insert(words.end(), aInner.begin(), aInner.end());
  return words;
}

class FeatureSetReader : public ::testing::Test {
protected:
  static void SetUpTestSuite() { RegisterGPOSLookups(); }
  FeatureSetReader() : fs(8) {}

  template <class Reader = test::TGSUBTestReader>
  std::unique_ptr<Reader> Read(const std::vector<uint8_t>& aTable) {
    auto reader = std::make_unique<Reader>(&fs.Set);
    TReadOnlyMemoryStream in(aTable.data(), static_cast<int64_t>(aTable.size()));
    reader->LoadFromStream(in);
    return reader;
  }
  // Mark glyph sets {g3} and {g4, g5}, mark attachment classes 1 {g3} and 2 {g4}.
  void ReadGDEF() {
    TBytes gdef;
    gdef.Words({1, 2, 0, 0, 0, 0, 0});
    gdef.PatchW(10, gdef.Size());
    gdef.Words({2, 2, 3, 3, 1, 4, 4, 2});  // ClassDef format 2
    gdef.PatchW(12, gdef.Size());
    const size_t sets = gdef.Size();
    gdef.Words({1, 2});
    gdef.L(12), gdef.L(18);
    gdef.Words({1, 1, 3, 1, 2, 4, 5});
    (void)sets;
    TReadOnlyMemoryStream in(gdef.b.data(), static_cast<int64_t>(gdef.Size()));
    TGDEFOpenTypeFeatureSetReader(&fs.Set).LoadFromStream(in);
  }
  std::string Ids(const TGlyphClass* aClass) {
    if (!aClass) return "none";
    std::string text;
    for (int i = 0; i < aClass->Count(); ++i) text += "g" + std::to_string(fs.Font.GlyphIndex(aClass->Glyph(i))) + " ";
    return text;
  }

  test::TReaderTestSet fs;
};

TEST_F(FeatureSetReader, ListsBecomeLookupsFeaturesAndScripts) {
  auto r = Read(Table({{1, 0, {}, {SingleSubst(1), SingleSubst(3)}}, {4, 0, {}, {}}},
                      {{"liga", {1, 0}, {}}, {"smcp", {0}, {}}},
                      {{"latn", std::vector<uint16_t>{1}, {{"TRK ", {0, 1}}}}, {"DFLT", std::vector<uint16_t>{0}, {}}}));
  ASSERT_EQ(fs.Set.fLookups.Count(), 2);
  EXPECT_EQ(fs.Set.fLookups[0]->GetLookupKind(), TLookupKind::lkSingleSubstitution);
  EXPECT_EQ(fs.Set.fLookups[0]->SubTables().Count(), 2);
  EXPECT_EQ(fs.Set.fLookups[1]->GetLookupKind(), TLookupKind::lkLigature);
  ASSERT_EQ(fs.Set.fFeatures.Count(), 2);
  const TOpenTypeFeature& liga = *fs.Set.fFeatures[0];
  EXPECT_EQ(liga.fTag, OTTag("liga"));
  ASSERT_EQ(liga.fLookups.Count(), 2);
  EXPECT_EQ(liga.fLookups[0], fs.Set.fLookups[1]);
  EXPECT_EQ(liga.fLookups[1], fs.Set.fLookups[0]);
  // Sorted by tag: DFLT before latn.
  ASSERT_EQ(fs.Set.fScripts.Count(), 2);
  const TOpenTypeFeatureScript& latn = *fs.Set.fScripts[1];
  EXPECT_EQ(latn.fTag, OTTag("latn"));
  ASSERT_TRUE(latn.fDefaultLanguage);
  EXPECT_EQ(latn.fDefaultLanguage->fFeatures[0], fs.Set.fFeatures[1]);
  ASSERT_EQ(latn.fLanguages.Count(), 1);
  EXPECT_EQ(latn.fLanguages[0]->fTag, OTTag("TRK"));
  EXPECT_EQ(latn.fLanguages[0]->fFeatures.Count(), 2);
  EXPECT_TRUE(r->fWarnings.empty()) << r->fWarnings[0];
}

TEST_F(FeatureSetReader, HeaderVersions) {
  // 2.0 is not read at all.
  auto r = Read(Table({{1, 0, {}, {SingleSubst(1)}}}, {{"liga", {0}, {}}}, {}, 2, 0));
  EXPECT_TRUE(fs.Set.IsEmpty());
  EXPECT_EQ(r->Warning("Unsupported"), "Unsupported OpenType Header Version 2.0");
  // 1.0 takes no FeatureVariations offset from the bytes behind the header;
  // 1.1 does, and one that leads nowhere costs only the variations.
  std::vector<uint8_t> v10 = Table({{1, 0, {}, {SingleSubst(1)}}}, {{"liga", {0}, {}}}, {});
  v10.insert(v10.begin() + 10, {0, 0, 0x40, 0});
  for (size_t at : {4u, 6u, 8u}) v10[at + 1] = static_cast<uint8_t>(v10[at + 1] + 4);
  r = Read(v10);
  EXPECT_EQ(fs.Set.fFeatures.Count(), 1);
  EXPECT_EQ(r->Warning("variations"), "");
  std::vector<uint8_t> v11 = Table({{1, 0, {}, {SingleSubst(1)}}}, {{"liga", {0}, {}}}, {}, 1, 1);
  v11[12] = 0x40;
  r = Read(v11);
  EXPECT_EQ(fs.Set.fFeatures.Count(), 2);
  EXPECT_NE(r->Warning("Feature variations not read"), "");
}

TEST_F(FeatureSetReader, DroppedLookupKeepsTheIndexesOfTheOthers) {
  auto r = Read<test::TGPOSTestReader>(
      Table({{10, 0, {}, {{1, 2, 3}}}, {1, 0, {}, {SinglePos(2, 50)}}}, {{"kern", {1, 0, 7}, {}}}, {}));
  ASSERT_EQ(fs.Set.fLookups.Count(), 1);
  ASSERT_EQ(r->fLookupList.Count(), 2);
  EXPECT_EQ(r->fLookupList[0].fLookup, nullptr);
  const TOpenTypeFeature& kern = *fs.Set.fFeatures[0];
  ASSERT_EQ(kern.fLookups.Count(), 1);
  EXPECT_EQ(kern.fLookups[0], fs.Set.fLookups[0]);
  EXPECT_NE(r->Warning("unknown type 10"), "");
  EXPECT_EQ(r->Warning("out of bounds"), "Feature is referencing a lookuptable that is out of bounds");
}

TEST_F(FeatureSetReader, WarningHandlerCanEndTheReading) {
  test::TGSUBTestReader reader(&fs.Set);
  std::vector<std::string> seen;
  reader.fOnWarning = [&](const std::string& aMessage, bool& aContinue) {
    seen.push_back(aMessage);
    aContinue = false;
  };
  const std::vector<uint8_t> table = Table({{1, 0, {}, {SingleSubst(1)}}}, {{"liga", {4}, {}}}, {});
  TReadOnlyMemoryStream in(table.data(), static_cast<int64_t>(table.size()));
  EXPECT_EQ(test::ExceptionMessage([&] { reader.LoadFromStream(in); }),
            "Feature is referencing a lookuptable that is out of bounds");
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(FeatureSetReader, FlagsAndGDEFClasses) {
  ReadGDEF();
  ASSERT_EQ(fs.Set.fAttachClasses.Count(), 3);
  EXPECT_EQ(fs.Set.fAttachClasses[0], fs.Set.fGlyphClasses.Class0());
  ASSERT_EQ(fs.Set.fFilterClasses.Count(), 2);
  struct TCase {
    uint16_t Flags;
    std::optional<uint16_t> MarkSet;
    uint16_t ExpectedFlags;
    std::string ExpectedFilter;
  } cases[] = {
      {0x0010, 1, 0x0010, "g4 g5 "},
      {0x0011, 7, 0x0001, "none"},          // no such set: bit cleared
      {0x0200, {}, 0x0210, "g4 "},          // attachment class 2 as the filter
      {0x0208, {}, 0x0218, "none"},         // ignoring marks drops the class
      {0x0210, 0, 0x0210, "g3 "},           // the set wins over the class
      {0x0900, {}, 0x0900, "none"},         // no class 9
  };
  std::vector<TLookupSpec> lookups;
  for (const TCase& c : cases) lookups.push_back({1, c.Flags, c.MarkSet, {SingleSubst(1)}});
  Read(Table(lookups, {}, {}));
  ASSERT_EQ(fs.Set.fLookups.Count(), static_cast<int>(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const TAbstractFeatureSetLookup& l = *fs.Set.fLookups[static_cast<int>(i)];
    EXPECT_EQ(l.Flags(), cases[i].ExpectedFlags);
    EXPECT_EQ(Ids(l.FilterClass()), cases[i].ExpectedFilter);
  }
}

TEST_F(FeatureSetReader, ExtensionLookups) {
  // Three subtables give one wrapped lookup in the extension's place.
  auto r = Read(Table({{1, 0, {}, {SingleSubst(1)}},
                       {7, 0x0008, {}, {Extension(1, SingleSubst(1)), Extension(1, SingleSubst(3)), Extension(1, SingleSubst(5))}},
                       {1, 0, {}, {SingleSubst(6)}}},
                      {{"liga", {1}, {}}}, {}));
  ASSERT_EQ(fs.Set.fLookups.Count(), 3);
  const TAbstractFeatureSetLookup& wrapped = *fs.Set.fLookups[1];
  EXPECT_EQ(wrapped.GetLookupKind(), TLookupKind::lkSingleSubstitution);
  EXPECT_EQ(wrapped.SubTables().Count(), 3);
  EXPECT_EQ(wrapped.Flags(), 0x0008);
  EXPECT_EQ(fs.Set.fFeatures[0]->fLookups[0], &wrapped);
  EXPECT_TRUE(r->fWarnings.empty());
}

TEST_F(FeatureSetReader, ExtensionsThatWouldRecurseAreRefused) {
  struct TCase {
    std::vector<std::vector<uint16_t>> Subtables;
    const char* Warning;
    int Left;  // subtables of the wrapped lookup; -1: no lookup
  } cases[] = {
      {{Extension(7, Extension(1, SingleSubst(1)))}, "wraps another extension lookup", -1},
      {{Extension(1, {}, 0)}, "points into itself", -1},
      {{Extension(1, SingleSubst(1)), Extension(1, {}, 4), Extension(7, SingleSubst(1))}, "points into itself", 1},
  };
  for (const TCase& c : cases) {
    fs.Set.Clear(true);
    auto r = Read(Table({{7, 0, {}, c.Subtables}}, {{"liga", {0}, {}}}, {}));
    EXPECT_NE(r->Warning(c.Warning), "") << c.Warning;
    EXPECT_NE(r->Warning("Failed to load subtable!"), "");
    ASSERT_EQ(r->fLookupList.Count(), 1);
    if (c.Left < 0) {
      EXPECT_EQ(r->fLookupList[0].fLookup, nullptr);
      EXPECT_EQ(fs.Set.fLookups.Count(), 0);
    } else {
      ASSERT_NE(r->fLookupList[0].fLookup, nullptr);
      EXPECT_EQ(r->fLookupList[0].fLookup->SubTables().Count(), c.Left);
    }
  }
}

TEST_F(FeatureSetReader, SecondTableAddsToTheFeatureSet) {
  Read(Table({{1, 0, {}, {SingleSubst(1)}}}, {{"liga", {0}, {}}, {"smcp", {0}, {}}},
             {{"latn", std::vector<uint16_t>{0}, {{"TRK ", {1}}}}}));
  auto r = Read<test::TGPOSTestReader>(Table({{1, 0, {}, {SinglePos(1, 10)}}}, {{"kern", {0}, {}}},
                                             {{"latn", std::vector<uint16_t>{0}, {{"TRK ", {0}}}},
                                              {"grek", std::vector<uint16_t>{0}, {}}}));
  EXPECT_EQ(r->fFeatureOffset, 2);
  EXPECT_EQ(r->fLookupOffset, 1);
  EXPECT_TRUE(r->fScriptLangCheck);
  ASSERT_EQ(fs.Set.fFeatures.Count(), 3);
  const TOpenTypeFeature* kern = fs.Set.fFeatures[2];
  EXPECT_EQ(kern->fLookups[0], fs.Set.fLookups[1]);
  ASSERT_EQ(fs.Set.fScripts.Count(), 2);
  const TOpenTypeFeatureScript& latn = *fs.Set.fScripts[1];
  ASSERT_EQ(latn.fLanguages.Count(), 1);
  ASSERT_EQ(latn.fLanguages[0]->fFeatures.Count(), 2);
  EXPECT_EQ(latn.fLanguages[0]->fFeatures[1], kern);
  ASSERT_EQ(latn.fDefaultLanguage->fFeatures.Count(), 2);
  EXPECT_EQ(latn.fDefaultLanguage->fFeatures[1], kern);
}

TEST_F(FeatureSetReader, MergedScriptsFollowTheLanguagesTheyHave) {
  // The first table's script has only a default language system; the
  // second's languages receive it along with their own features.
  Read(Table({{1, 0, {}, {SingleSubst(1)}}}, {{"liga", {0}, {}}}, {{"latn", std::vector<uint16_t>{0}, {}}}));
  Read<test::TGPOSTestReader>(
      Table({{1, 0, {}, {SinglePos(1, 10)}}}, {{"kern", {0}, {}}}, {{"latn", {}, {{"DEU ", {0}}, {"NLD ", {0}}}}}));
  const TOpenTypeFeatureScript& latn = *fs.Set.fScripts[0];
  ASSERT_EQ(latn.fLanguages.Count(), 2);
  for (const auto& language : latn.fLanguages.Items()) {
    ASSERT_EQ(language->fFeatures.Count(), 2);
    EXPECT_EQ(language->fFeatures[0]->fTag, OTTag("kern"));
    EXPECT_EQ(language->fFeatures[1]->fTag, OTTag("liga"));
  }
  EXPECT_EQ(latn.fDefaultLanguage->fFeatures.Count(), 1);
}

TEST_F(FeatureSetReader, TagsAndParameters) {
  fs.Set.fFeatureParams.fOTLFFeatureParamStylisticSets.fIds.Put(6, 300);
  auto r = Read(Table({}, {{"ss05", {}, {0, 256}}, {"ss07", {}, {0, 257}}, {"size", {}, {100, 2, 259, 80, 120}},
                           {"    ", {}, {}}, {"xyzw", {}, {1}}},
                      {{"\0\0\0\0", std::vector<uint16_t>{3}, {{"trk ", {}}, {"qqq ", {}}}}}));
  const TFeatureParams& params = fs.Set.fFeatureParams;
  EXPECT_EQ(params.fOTLFFeatureParamStylisticSets.fIds[4], 256);
  EXPECT_EQ(params.fOTLFFeatureParamStylisticSets.fIds[6], 300);  // already set
  EXPECT_EQ(params.fOTLFFeatureParamOpticalSize.fDesignSize, 100);
  EXPECT_EQ(params.fOTLFFeatureParamOpticalSize.fRangeEndAt, 120);
  EXPECT_EQ(fs.Set.fFeatures[3]->fTag, OTTag("___3"));
  EXPECT_EQ(r->Warning("unknown Feature Parameters"), "Offset to an unknown Feature Parameters table xyzw");
  const TOpenTypeFeatureScript& script = *fs.Set.fScripts[0];
  EXPECT_EQ(script.fTag, OTTag("DFLT"));
  EXPECT_EQ(script.fLanguages[0]->fTag, OTTag("TRK"));  // a known tag upper-cased
  EXPECT_EQ(script.fLanguages[1]->fTag, OTTag("qqq"));  // unknown: kept
}

TEST_F(FeatureSetReader, SharedLookupTablesAreReadAgainWithinABound) {
  auto r = Read(Table({{1, 0, {}, {SingleSubst(1)}}, {1, 0, {}, {}, 0}}, {{"liga", {0, 1}, {}}}, {}));
  ASSERT_EQ(fs.Set.fLookups.Count(), 2);
  EXPECT_NE(fs.Set.fLookups[0], fs.Set.fLookups[1]);
  EXPECT_EQ(fs.Set.fLookups[1]->SubTables().Count(), 1);
  EXPECT_EQ(r->Warning("already"), "Lookup has already been processed! We just do it again...");
  // A LookupList of thousands of entries for one lookup table.
  fs.Set.Clear(true);
  std::vector<TLookupSpec> many{{1, 0, {}, {SingleSubst(1)}}};
  for (int i = 0; i < 5000; ++i) many.push_back({1, 0, {}, {}, 0});
  r = Read(Table(many, {{"liga", {4999, 5000}, {}}}, {{"latn", std::vector<uint16_t>{0}, {}}}));
  EXPECT_EQ(r->fLookupList.Count(), 5001);
  EXPECT_EQ(fs.Set.fLookups.Count(), 1 + TOpenTypeFeatureSetReader::cMaxLookupRereads);
  // Entries past the bound stand for the first reading, so the feature that
  // names them keeps its substitution.
  EXPECT_EQ(r->fLookupList[5000].fLookup, fs.Set.fLookups[0]);
  const TOpenTypeFeature& liga = *fs.Set.fFeatures[0];
  ASSERT_EQ(liga.fLookups.Count(), 2);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(liga.fLookups[i]->SubTables().Count(), 1);
}

TEST_F(FeatureSetReader, SharedFeatureTablesCannotMultiplyTheWork) {
  // A thousand feature records share one Feature table of 20,000 lookup
  // references: twenty million references from a 46 kB list.
  std::vector<uint8_t> table = Table({{1, 0, {}, {SingleSubst(1)}}}, {}, {});
  TBytes features;
  features.W(1000);
  for (int i = 0; i < 1000; ++i) {
    features.Tag("liga");
    features.W(2 + 6 * 1000);
  }
  features.Words({0, 20000});
  for (int i = 0; i < 20000; ++i) features.W(0);
  table[6] = static_cast<uint8_t>(table.size() >> 8), table[7] = static_cast<uint8_t>(table.size());
  table.insert(table.end(), features.b.begin(), features.b.end());
  auto r = Read(table);
  EXPECT_NE(r->Warning("the rest is skipped"), "");
  int references = 0;
  for (const auto& f : fs.Set.fFeatures.Items()) references += f->fLookups.Count();
  EXPECT_LT(fs.Set.fFeatures.Count(), 1000);
  EXPECT_LE(references, 8 * static_cast<int>(table.size()) + 65536);
}

TEST_F(FeatureSetReader, DamageCostsOnlyThePartThatIsDamaged) {
  // Subtables that cannot be read, a lookup beyond the table, a lookup
  // whose header is cut, and counts beyond the data.
  std::vector<uint8_t> table =
      Table({{1, 0, {}, {SingleSubst(1), {9, 9}, SingleSubst(3)}}, {1, 0, {}, {SingleSubst(5)}}, {1, 0, {}, {}}},
            {{"liga", {0, 1, 2}, {}}}, {});
  const size_t lookupList = static_cast<size_t>(table[8] << 8 | table[9]);
  table[lookupList + 6] = 0x7F;  // the third lookup far beyond the table
  auto r = Read(table);
  ASSERT_EQ(r->fLookupList.Count(), 3);
  ASSERT_EQ(fs.Set.fLookups.Count(), 2);
  EXPECT_EQ(fs.Set.fLookups[0]->SubTables().Count(), 2);
  EXPECT_NE(r->Warning("Failed to load subtable! \""), "");
  EXPECT_EQ(r->fLookupList[2].fLookup, nullptr);
  EXPECT_NE(r->Warning("Lookup table truncated"), "");
  EXPECT_EQ(fs.Set.fFeatures[0]->fLookups.Count(), 2);

  // Counts past the data: the lists are read as far as they reach.
  for (size_t cut : {table.size() - 1, table.size() / 2, size_t{12}, size_t{9}}) {
    SCOPED_TRACE(cut);
    fs.Set.Clear(true);
    const std::vector<uint8_t> head(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(cut));
    const std::string error = test::ExceptionMessage([&] { Read(head); });
    if (cut < 10)
      EXPECT_NE(error.find("truncated"), std::string::npos) << error;
    else
      EXPECT_EQ(error, "");
  }
}

// --- GDEF

class GDEFReader : public ::testing::Test {
protected:
  GDEFReader() : fs(8, 1) {}
  std::unique_ptr<test::TGDEFTestReader> Read(const TBytes& aTable) {
    auto reader = std::make_unique<test::TGDEFTestReader>(&fs.Set);
    TReadOnlyMemoryStream in(aTable.b.data(), static_cast<int64_t>(aTable.Size()));
    reader->LoadFromStream(in);
    return reader;
  }
  const TOTGPOSAnchor* Caret(int aGlyph, int aComponent, TFontMaster* aMaster) {
    TGlyphAnchors& anchors = fs.Font.fAnchors;
    const TAnchorClass* caret = anchors.AnchorClasses().FindClass("caret");
    if (!caret) return nullptr;
    return anchors.FindAnchor(fs.Font.fGlyphList.fGlyphs[static_cast<size_t>(aGlyph)].get(), caret, false, aComponent,
                              aMaster);
  }
  test::TReaderTestSet fs;
};

TEST_F(GDEFReader, GlyphClassesAndMarkAttachmentClasses) {
  TBytes t;
  t.Words({1, 0, 12, 0, 0, 0});
  // Version 1.0: the ClassDef right behind the 12-byte header is no
  // MarkGlyphSetsDef offset.
  t.Words({1, 1, 4, 1, 2, 3, 7});     // GlyphClassDef format 1: g1..g4 (class 7 is no type)
  t.PatchW(10, t.Size());
  t.Words({2, 2, 3, 3, 1, 5, 6, 2});  // MarkAttachClassDef: g3 class 1, g5 g6 class 2
  auto r = Read(t);
  EXPECT_EQ(fs.Font.fTypes.size(), 3u);
  EXPECT_EQ(fs.Font.fTypes[1], TGlyphOpenTypeType::gotBase);
  EXPECT_EQ(fs.Font.fTypes[2], TGlyphOpenTypeType::gotLigature);
  EXPECT_EQ(fs.Font.fTypes[3], TGlyphOpenTypeType::gotMark);
  ASSERT_EQ(fs.Set.fAttachClasses.Count(), 3);
  EXPECT_EQ(fs.Set.fAttachClasses[0], fs.Set.fGlyphClasses.Class0());
  EXPECT_EQ(fs.Set.fAttachClasses[1]->Count(), 1);
  EXPECT_EQ(fs.Set.fAttachClasses[2]->Count(), 2);
  EXPECT_EQ(fs.Set.fAttachClasses[2]->fSource, TGlyphClassSource::gcsFont);
  EXPECT_EQ(fs.Set.fAttachClasses[1]->fName.rfind("MarkAttachmentClass", 0), 0u);
  EXPECT_EQ(fs.Set.fFilterClasses.Count(), 0);
}

TEST_F(GDEFReader, AttachmentClassesNoLookupFlagCanNameAreLeftOut) {
  TBytes t;
  t.Words({1, 0, 0, 0, 0, 12});
  t.Words({2, 1, 3, 3, 0xFFFF});  // g3 in class 65535
  auto r = Read(t);
  EXPECT_EQ(fs.Set.fAttachClasses.Count(), 256);
  EXPECT_NE(r->Warning("above 255 ignored"), "");
}

TEST_F(GDEFReader, LigatureCarets) {
  struct TCase {
    std::vector<uint16_t> CaretList;  // at offset 12
    std::vector<std::pair<int, int>> Carets;  // component, x of g2
  } cases[] = {
      // Coverage {g2}, one LigGlyph with carets of formats 1, 2 and 3.
      {{6, 1, 12, 1, 1, 2, 3, 8, 12, 16, 1, 300, 2, 5, 3, 500, 0}, {{0, 300}, {2, 500}}},
      // LigGlyphCount 3 for a coverage of 2 glyphs: nothing.
      {{10, 3, 0, 0, 0, 1, 2, 2, 3}, {}},
  };
  for (const TCase& c : cases) {
    fs.Font.fAnchors.Clear();
    TBytes t;
    t.Words({1, 0, 0, 0, 12, 0});
    t.Words(c.CaretList);
    Read(t);
    for (int component = 0; component < 3; ++component) {
      const auto want = std::find_if(c.Carets.begin(), c.Carets.end(), [&](auto& p) { return p.first == component; });
      const TOTGPOSAnchor* got = Caret(2, component, fs.Font.M(0));
      if (want == c.Carets.end())
        EXPECT_FALSE(AnchorExists(got)) << component;
      else
        EXPECT_EQ(test::AnchorText(got), std::to_string(want->second) + ",0") << component;
    }
  }
}

TEST_F(GDEFReader, VariableCaretsGetTheirDeltasPerMaster) {
  TBytes t;
  t.Words({1, 3, 0, 0, 0, 0, 0});
  t.L(0);
  t.PatchW(8, t.Size());
  // LigCaretList: coverage {g1}, one LigGlyph, one format-3 caret of 400
  // whose device table is variation index (0, 0).
  t.Words({6, 1, 12, 1, 1, 1, 1, 4, 3, 400, 6, 0, 0, 0x8000});
  t.PatchL(14, t.Size());
  // ItemVariationStore: format 1, regions at offset 12, one data subtable:
  // two regions of one axis peaking at 1 and at -1, deltas 40 and -30.
  const size_t store = t.Size();
  t.Words({1});
  t.L(12);
  t.Words({1});
  t.L(12 + 4 + 12);
  t.Words({1, 2, 0, 0x4000, 0x4000, 0xC000, 0xC000, 0});
  t.Words({1, 2, 2, 0, 1, 40, static_cast<uint16_t>(-30)});
  (void)store;
  auto r = Read(t);
  ASSERT_EQ(fs.Font.fStore.fVariationRegionList.Count(), 2);
  ASSERT_EQ(fs.Font.MasterCount(), 3);
  EXPECT_EQ(test::AnchorText(Caret(1, 0, fs.Font.M(0))), "400,0");
  std::vector<std::string> xs;
  for (int m = 1; m < 3; ++m) xs.push_back(test::AnchorText(Caret(1, 0, fs.Font.M(m))));
  std::sort(xs.begin(), xs.end());
  EXPECT_EQ(xs, (std::vector<std::string>{"370,0", "440,0"}));
}

TEST_F(GDEFReader, DamagedTablesRaise) {
  struct TCase {
    std::vector<uint16_t> Words;
    const char* Error;
  } cases[] = {
      {{1, 0, 0}, "Invalid GDEF table: header truncated"},
      {{1, 2, 0, 0, 0, 0, 14, 1, 9}, "Invalid GDEF table: MarkGlyphSetsDef truncated"},
      {{1, 0, 0, 0, 12, 0, 6, 900}, "Invalid GDEF table: LigCaretList truncated"},
      {{1, 0, 0, 0, 40, 0}, "Invalid GDEF table: subtable truncated"},
  };
  for (const TCase& c : cases) {
    TBytes t;
    t.Words(c.Words);
    const std::string error = test::ExceptionMessage([&] { Read(t); });
    EXPECT_EQ(error.rfind(c.Error, 0), 0u) << error;
  }
  TBytes v2;
  v2.Words({2, 0, 12, 0, 0, 0, 1, 1, 1, 1});
  Read(v2);
  EXPECT_TRUE(fs.Font.fTypes.empty());
}

// One lookup whose 2,000 subtable offsets all point at one single
// substitution with a Coverage of 4,000 glyph IDs: each reference reads the
// Coverage again, and the table's size allows some 80 of those reads. The
// rest fail as damaged subtables do, each with a warning.
TEST_F(FeatureSetReader, SubtablesSharingALargeCoverageAreReadAsOftenAsTheTableSizeAllows) {
  constexpr int cReferences = 2000, cGlyphs = 4000;
  TBytes table;
  table.Words({1, 0, 0, 0, 10});                       // header: only a lookup list
  table.Words({1, 4});                                 // lookup list: one lookup, at 4
  table.Words({1, 0, cReferences});                    // the lookup: type 1
  for (int i = 0; i < cReferences; ++i) table.W(6 + 2 * cReferences);
  table.Words({1, 6, 1});                              // single substitution format 1
  table.Words({1, cGlyphs});                           // its Coverage
  for (int i = 0; i < cGlyphs; ++i) table.W(1 + i % 7);
  auto reader = Read(table.b);
  ASSERT_EQ(fs.Set.fLookups.Count(), 1);
  const int kept = fs.Set.fLookups[0]->SubTables().Count();
  EXPECT_GT(kept, 10);
  EXPECT_LT(kept, 200);
  EXPECT_NE(reader->Warning("refers to more class and coverage data than it holds"), "");
}

// A lookup of 30,000 subtables between two good lookups: its offsets point
// by turns at a subtable of an unknown format, at one whose Coverage lies
// beyond the table and past the table's end; its last one points at a good
// subtable. The failures are told once, with their count, and the good
// lookups and the good subtable are kept.
TEST_F(FeatureSetReader, ManyFailingSubtablesAreToldOnceAndCostNoGoodLookup) {
  constexpr int cBad = 30000;
  const auto good = [](uint16_t aGlyph) {
    TBytes lookup;
    lookup.Words({1, 0, 1, 8});
    lookup.Words(SingleSubst(aGlyph));
    return lookup;
  };
  TBytes bad;
  bad.Words({1, 0, cBad + 1});
  const uint16_t unknown = static_cast<uint16_t>(6 + 2 * (cBad + 1));
  const uint16_t farCoverage = unknown + 4, goodSub = farCoverage + 6;
  for (int i = 0; i < cBad; ++i) bad.W(i % 3 == 0 ? unknown : i % 3 == 1 ? farCoverage : 0xFFFF);
  bad.W(goodSub);
  bad.Words({9, 9});           // unknown format
  bad.Words({1, 0xFFF0, 0});   // Coverage beyond the table
  bad.Words(SingleSubst(5));
  TBytes list;
  list.Words({3, 8, 0, 0});
  list.Append(good(1));
  list.PatchW(4, list.Size());
  list.Append(bad);
  list.PatchW(6, list.Size());
  list.Append(good(3));
  TBytes table;
  table.Words({1, 0, 0, 0, 10});  // header: only a lookup list
  table.Append(list);
  auto r = Read(table.b);
  ASSERT_EQ(fs.Set.fLookups.Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(fs.Set.fLookups[i]->SubTables().Count(), 1) << i;
  const auto told = std::count_if(r->fWarnings.begin(), r->fWarnings.end(), [](const std::string& w) {
    return w.rfind("Failed to load subtable!", 0) == 0;
  });
  EXPECT_EQ(told, 1);
  EXPECT_EQ(r->Warning("could not be loaded"), "30000 subtables of the lookup could not be loaded");
}

}  // namespace
}  // namespace vf
