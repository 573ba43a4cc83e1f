// Damaged input against the layout readers: the GSUB and GPOS subtables of
// real fonts, a feature set's project block and its lookups' undo streams,
// feature variations and feature parameters, cut short and corrupted with a
// seeded generator. Every read must either succeed or refuse with one of the
// program's own errors; the sanitizer build turns out-of-bounds reads, absurd allocations and
// unbounded recursion into failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "anchortestfont.h"
#include "fontdata/opentypetags.h"
#include "fontdata/streamprimitives.h"
#include "foundation/stream.h"
#include "layout/featuresetwriter.h"
#include "layout/featurevariationstable.h"
#include "layout/gdeffeaturesetreader.h"
#include "layout/glyphpositioning.h"
#include "layout/lookups/chainedcontextlookup.h"
#include "layout/lookups/extensionlookup.h"
#include "layout/lookups/gposcontextlookup.h"
#include "layout/lookups/gsubsimplelookupsub.h"
#include "layout/lookups/subtablestream.h"
#include "layout/opentypefeatureset.h"
#include "layout/opentypefeaturesetreader.h"
#include "layout/otlftablereader.h"
#include "fontsubtables.h"
#include "layouttestfont.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf {
namespace {

using test::FontTable;
using test::GlyphNames;
using test::LookupOfType;
using test::SampleSubtables;
using test::TSampleSubtable;

// Calls aRead on views of aBytes cut short at a sample of lengths and on
// seeded corruptions of single bytes and of 16-bit fields (or 32-bit ones
// for the little-endian project forms), most of them near aStart where the
// offsets and counts of a header sit. Each read may succeed or raise; the
// bytes are restored after each corruption.
template <class Read>
void Damage(std::vector<uint8_t>& aBytes, size_t aStart, uint32_t aSeed, int aCorruptions, bool aBigEndian,
            const Read& aRead) {
  const size_t size = aBytes.size() - aStart;
  auto attempt = [&](size_t aLength, const char* aWhat, size_t aAt) {
    SCOPED_TRACE(testing::Message() << aWhat << " at " << aAt);
    TReadOnlyMemoryStream stream(aBytes.data() + aStart, static_cast<int64_t>(aLength));
    try {
      aRead(stream);
    } catch (const Exception&) {
    } catch (const std::exception& e) {
      ADD_FAILURE() << "refused with \"" << e.what() << "\", which is no error of the program's own";
    }
  };
  // Truncations: every length up to 24, then 16 lengths spread over the rest.
  for (size_t cut = 0; cut < std::min<size_t>(size, 24); ++cut) attempt(cut, "cut", cut);
  for (size_t k = 1; k <= 16 && size > 24; ++k) {
    const size_t cut = 24 + (size - 24) * k / 17;
    attempt(cut, "cut", cut);
  }
  std::mt19937 random(aSeed);
  const size_t near = std::min<size_t>(size, 48), far = std::min<size_t>(size, 4096);
  for (int i = 0; i < aCorruptions && size >= 4; ++i) {
    const size_t reach = random() % 4 ? near : far;
    const int kind = static_cast<int>(random() % 3);
    size_t at = aStart + random() % reach;
    if (kind != 0 && aBigEndian) at &= ~size_t{1};
    const std::vector<uint8_t> saved(aBytes.begin() + static_cast<std::ptrdiff_t>(at),
                                     aBytes.begin() + static_cast<std::ptrdiff_t>(std::min(at + 4, aBytes.size())));
    if (kind == 0) {
      aBytes[at] = static_cast<uint8_t>(random());
    } else {
      static constexpr uint32_t cValues[] = {0, 1, 2, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFF};
      uint32_t value = random() % 2 ? cValues[random() % std::size(cValues)] : static_cast<uint32_t>(random());
      if (aBigEndian) {
        if (at + 2 > aBytes.size()) continue;
        aBytes[at] = static_cast<uint8_t>(value >> 8);
        aBytes[at + 1] = static_cast<uint8_t>(value);
      } else {
        if (at + 4 > aBytes.size()) continue;
        std::memcpy(aBytes.data() + at, &value, 4);
      }
    }
    attempt(aBytes.size() - aStart, "corruption", at - aStart);
    std::copy(saved.begin(), saved.end(), aBytes.begin() + static_cast<std::ptrdiff_t>(at));
  }
}

struct TMalformedFontCase {
  const char* Path;
  uint32_t Seed;
};
void PrintTo(const TMalformedFontCase& aCase, std::ostream* aOut) { *aOut << aCase.Path; }

class MalformedLayout : public ::testing::TestWithParam<TMalformedFontCase> {
protected:
  static void SetUpTestSuite() {
    RegisterGSUBSimpleLookups();
    RegisterGSUBContextLookups();
    RegisterGPOSLookups();
  }
};


TEST_P(MalformedLayout, DamagedSubtablesReadOrRaise) {
  const std::string path = test::SystemFont(GetParam().Path);
  if (path.empty()) GTEST_SKIP() << GetParam().Path << " is not installed";
  const std::vector<uint8_t> font = test::ReadFileBytes(path);
  test::TAnchorTestFeatureSet fs(GlyphNames(font));
  fs.Set.fGlyphClasses.BeginFastGlyphId();
  uint32_t seed = GetParam().Seed;
  int read = 0;
  for (TLookupTable table : {TLookupTable::ltGSUB, TLookupTable::ltGPOS}) {
    std::vector<uint8_t> bytes = FontTable(font, table == TLookupTable::ltGSUB ? "GSUB" : "GPOS");
    if (bytes.empty()) continue;
    for (const TSampleSubtable& s : SampleSubtables(bytes, table)) {
      SCOPED_TRACE(testing::Message() << (table == TLookupTable::ltGSUB ? "GSUB" : "GPOS") << " type " << s.Type
                                      << " at " << s.Offset);
      // The undamaged subtable reads.
      {
        std::unique_ptr<TAbstractFeatureSetLookup> lookup = LookupOfType(fs.Set, table, s.Type);
        TReadOnlyMemoryStream stream(bytes.data() + s.Offset, static_cast<int64_t>(bytes.size() - s.Offset));
        EXPECT_NO_THROW(lookup->SubTables().Add(lookup->CreateSubTable())->LoadFromFontStream(stream));
      }
      Damage(bytes, s.Offset, ++seed, 12, true, [&](TStream& aStream) {
        std::unique_ptr<TAbstractFeatureSetLookup> lookup = LookupOfType(fs.Set, table, s.Type);
        lookup->SubTables().Add(lookup->CreateSubTable())->LoadFromFontStream(aStream);
      });
      ++read;
    }
  }
  fs.Set.fGlyphClasses.EndFastGlyphId();
  EXPECT_GT(read, 0);
}

INSTANTIATE_TEST_SUITE_P(Fonts, MalformedLayout,
                         ::testing::Values(TMalformedFontCase{"truetype/dejavu/DejaVuSans.ttf", 1000},
                                           TMalformedFontCase{"truetype/noto/NotoSansArabic-Regular.ttf", 2000},
                                           TMalformedFontCase{"truetype/noto/NotoSansDevanagari-Regular.ttf", 3000},
                                           TMalformedFontCase{"truetype/scheherazade/Scheherazade-Regular.ttf", 4000}));

// Whole GDEF, GSUB and GPOS tables cut short and corrupted, read as the
// importer reads them: GDEF may raise, GSUB and GPOS lose only what is
// damaged and raise only for a header they cannot read.
TEST_P(MalformedLayout, DamagedTablesReadOrRaise) {
  const std::string path = test::SystemFont(GetParam().Path);
  if (path.empty()) GTEST_SKIP() << GetParam().Path << " is not installed";
  const std::vector<uint8_t> font = test::ReadFileBytes(path);
  const std::vector<std::string> names = GlyphNames(font);
  std::vector<uint8_t> gdef = FontTable(font, "GDEF");
  const auto readGDEF = [&](TOpenTypeFeatureSet& aSet, TStream& aStream) {
    TGDEFOpenTypeFeatureSetReader(&aSet).LoadFromStream(aStream);
  };
  const auto readTable = [&](TOpenTypeFeatureSet& aSet, TStream& aStream, TLookupTable aTable) {
    try {
      if (aTable == TLookupTable::ltGSUB)
        TGSUBOpenTypeFeatureSetReader(&aSet).LoadFromStream(aStream);
      else
        TGPOSOpenTypeFeatureSetReader(&aSet).LoadFromStream(aStream);
    } catch (const EOTLFTableReaderException& e) {
      EXPECT_LT(aStream.Size(), 14) << e.what();
      throw;
    }
  };
  uint32_t seed = GetParam().Seed + 500;
  if (!gdef.empty())
    Damage(gdef, 0, ++seed, 24, true, [&](TStream& aStream) {
      test::TAnchorTestFeatureSet fs(names);
      readGDEF(fs.Set, aStream);
    });
  for (TLookupTable table : {TLookupTable::ltGSUB, TLookupTable::ltGPOS}) {
    std::vector<uint8_t> bytes = FontTable(font, table == TLookupTable::ltGSUB ? "GSUB" : "GPOS");
    if (bytes.empty()) continue;
    Damage(bytes, 0, ++seed, 24, true, [&](TStream& aStream) {
      test::TAnchorTestFeatureSet fs(names);
      if (!gdef.empty()) {
        TReadOnlyMemoryStream in(gdef.data(), static_cast<int64_t>(gdef.size()));
        readGDEF(fs.Set, in);
      }
      readTable(fs.Set, aStream, table);
    });
  }
}

// A damaged range (found in a pair subtable of Noto Sans Arabic whose
// coverage offset became 2) must not cover glyphs the font does not have:
// the pair reader walked all 65,536 of them against its class definitions.
TEST(MalformedCoverage, RangesStopAtTheFontsGlyphs) {
  test::TTestFeatureSet fs({"a", "b", "c"});
  TMemoryStream data;
  for (uint16_t w : {0, 2, 1, 0, 0xFFFF, 0}) WriteBigEndianWord(data, w);
  data.SetPosition(0);
  TOpenTypeCoverageTable coverage(&fs.Set);
  ReadSubtableCoverage(data, 0, 2, coverage);
  EXPECT_EQ(coverage.Count(), 3);
}

// --- the project forms

// The substitution lookups of DejaVu Sans in a feature set with features,
// scripts, parameters, a variation and glyph classes.
class MalformedProject : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    RegisterGSUBSimpleLookups();
    RegisterGSUBContextLookups();
    RegisterGPOSLookups();
  }
  void SetUp() override {
    const std::string path = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
    if (path.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
    const std::vector<uint8_t> font = test::ReadFileBytes(path);
    fFont = std::make_unique<test::TAxesFont>(GlyphNames(font));
    TVariationAxis& axis = fFont->fAxes.AddVariationAxis();
    axis.AxisTag = TTag("wght");
    axis.minValue = 100, axis.defaultValue = 400, axis.maxValue = 900;
    fFont->fAxes.RebuildIds();
    fSet.fLayoutFont = fFont.get();

    const std::vector<uint8_t> gsub = FontTable(font, "GSUB");
    TOpenTypeFeatureScript* latn = fSet.fScripts.ForceByEnum(OTTag("latn"));
    TOpenTypeFeatureLanguage* dflt = latn->AddLanguage(DefaultLanguageSystemTag);
    fSet.fGlyphClasses.BeginFastGlyphId();
    for (const TSampleSubtable& s : SampleSubtables(gsub, TLookupTable::ltGSUB)) {
      if (s.Type == cGSUBExtensionLookupType) continue;
      TAbstractFeatureSetLookup* lookup = fSet.fLookups.Add(LookupOfType(fSet, s.Table, s.Type));
      lookup->fName = "lookup" + std::to_string(fSet.fLookups.Count());
      TReadOnlyMemoryStream stream(gsub.data() + s.Offset, static_cast<int64_t>(gsub.size() - s.Offset));
      lookup->SubTables().Add(lookup->CreateSubTable())->LoadFromFontStream(stream);
      TOpenTypeFeature* f = fSet.fFeatures.Add(std::make_unique<TOpenTypeFeature>(&fSet, OTTag("liga")));
      f->fLookups.Add(lookup);
      dflt->fFeatures.Add(f);
    }
    fSet.fGlyphClasses.EndFastGlyphId();
    ASSERT_GE(fSet.fFeatures.Count(), 2);
    fSet.fFeatureParams.fOTLFFeatureParamStylisticSets.AddNaming(1033, 1, "Open forms");
    TOpenTypeFeatureVariation* v = fSet.fVariations.AddVariation();
    v->fConditions.AddConditionUser(&fFont->fAxes[0], 600, 900);
    v->fSubstitutions.AddSubstitution(fSet.fFeatures[0], fSet.fFeatures[1]);
  }

  std::unique_ptr<test::TAxesFont> fFont;
  TOpenTypeFeatureSet fSet;
};

TEST_F(MalformedProject, DamagedProjectBlocksReadOrRaise) {
  // Version 12 as the writer produces it, and version 11: its sections.
  TMemoryStream recent, older;
  fSet.SaveToProjectStreamEx(recent);
  WriteInteger(older, 11);
  fSet.SaveToProjectStream(older);
  // The older loader (versions up to 10) meets the same sections under its
  // own version: whatever it makes of them, it reads or raises.
  TMemoryStream oldest;
  WriteInteger(oldest, 10);
  fSet.SaveToProjectStream(oldest);
  uint32_t seed = 500;
  for (TMemoryStream* block : {&recent, &older, &oldest}) {
    std::vector<uint8_t> bytes = block->Bytes();
    if (block != &oldest) {
      TOpenTypeFeatureSet set;
      set.fLayoutFont = fFont.get();
      TReadOnlyMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
      ASSERT_NO_THROW(set.LoadFromProjectStreamEx(stream));
      EXPECT_EQ(set.fLookups.Count(), fSet.fLookups.Count());
    }
    for (bool bigEndian : {false, true})
      Damage(bytes, 0, ++seed, 150, bigEndian, [&](TStream& aStream) {
        TOpenTypeFeatureSet set;
        set.fLayoutFont = fFont.get();
        set.LoadFromProjectStreamEx(aStream);
      });
  }
}

TEST_F(MalformedProject, DamagedUndoStreamsReadOrRaise) {
  uint32_t seed = 700;
  for (int i = 0; i < fSet.fLookups.Count(); ++i) {
    TAbstractFeatureSetLookup& lookup = *fSet.fLookups[i];
    SCOPED_TRACE(LookupTypeToString(lookup.GetLookupKind()));
    TMemoryStream undo;
    lookup.SaveToUndoStream(undo);
    std::vector<uint8_t> bytes = undo.Bytes();
    Damage(bytes, 0, ++seed, 30, false, [&](TStream& aStream) {
      std::unique_ptr<TAbstractFeatureSetLookup> target = fSet.CreateLookup(lookup.GetLookupKind());
      target->LoadFromUndoStream(aStream);
    });
  }
}

TEST_F(MalformedProject, DamagedFeatureVariationsReadOrRaise) {
  TFeatureVariationsTableLists lists;
  lists.Table = TLookupTable::ltGSUB;
  for (int i = 0; i < fSet.fFeatures.Count(); ++i) lists.Features.push_back(fSet.fFeatures[i]);
  for (int i = 0; i < fSet.fLookups.Count(); ++i) lists.Lookups.push_back(fSet.fLookups[i]);
  fSet.RebuildIds();
  TMemoryStream table;
  WriteFeatureVariationsTable(fSet, table);
  std::vector<uint8_t> bytes = table.Bytes();
  ASSERT_GT(bytes.size(), 16u);
  Damage(bytes, 0, 900, 200, true, [&](TStream& aStream) {
    TOpenTypeFeatureSet set;
    set.fLayoutFont = fFont.get();
    LoadFeatureVariationsFromFontStream(set.fVariations, aStream, lists);
  });
}

TEST_F(MalformedProject, DamagedFeatureParametersReadOrRaise) {
  // A 'cv01' parameter table with two characters, and a 'size' one.
  TMemoryStream cv;
  for (uint16_t w : {0, 256, 257, 258, 2, 259, 2}) WriteBigEndianWord(cv, w);
  for (uint8_t b : {0, 0, 0x41, 0, 0, 0x42}) cv.WriteBuffer(&b, 1);
  std::vector<uint8_t> bytes = cv.Bytes();
  Damage(bytes, 0, 1100, 60, true, [&](TStream& aStream) {
    TFeatureParams params;
    params.fOTLFFeatureParamCharacterVariants.LoadFeatureParamsFromStream(1, aStream);
    params.fOTLFFeatureParamOpticalSize.LoadFeatureParamsFromStream(aStream);
  });
}

}  // namespace
}  // namespace vf
