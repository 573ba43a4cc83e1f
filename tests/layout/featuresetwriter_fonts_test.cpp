// The GSUB and GPOS writer on real fonts: each font's layout read as the
// importer reads it, split into a GSUB and a GPOS set and written again. The
// written tables, put into the font (GDEF's mark glyph sets and variation
// store as the writer left them), must decode in fontTools to the same
// lookups, features and language systems, pass the sanitizer, and shape
// sample texts under HarfBuzz exactly as the original does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "featuresetreader.h"
#include "fontsubtables.h"
#include "foundation/stream.h"
#include "layout/featuresetsplitter.h"
#include "layout/lookups/chainedcontextlookup.h"
#include "layout/lookups/gposlookup.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/lookups/gsubsimplelookupsub.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf {
namespace {

test::TProcessResult RunWriterPeer(const std::vector<std::string>& aArgs) {
  return test::RunPython(test::FixtureText("layoutwriter_peer.py"), aArgs);
}

struct TWriterFontCase {
  const char* Path;
  int Axes;
  std::vector<std::string> Variations;  // the locations hb-shape shapes at, "-" the default
  std::vector<std::string> Texts;
};

void RegisterLookups() {
  RegisterGSUBSimpleLookups();
  RegisterGSUBContextLookups();
  RegisterGPOSLookups();
}

// The layout of the font at aPath read, split, written and judged.
void CheckWrittenLayout(const std::string& aPath, const TWriterFontCase& aCase) {
  RegisterLookups();
  const std::vector<uint8_t> font = test::ReadFileBytes(aPath);
  const int glyphs = test::WordAt(test::FontTable(font, "maxp"), 4);
  test::TReaderTestSet fs(glyphs, aCase.Axes);
  for (const char* tag : {"GDEF", "GSUB", "GPOS"}) {
    const std::vector<uint8_t> bytes = test::FontTable(font, tag);
    if (bytes.empty()) continue;
    TReadOnlyMemoryStream in(bytes.data(), static_cast<int64_t>(bytes.size()));
    if (std::string(tag) == "GDEF")
      TGDEFOpenTypeFeatureSetReader(&fs.Set).LoadFromStream(in);
    else if (std::string(tag) == "GSUB")
      TGSUBOpenTypeFeatureSetReader(&fs.Set).LoadFromStream(in);
    else
      TGPOSOpenTypeFeatureSetReader(&fs.Set).LoadFromStream(in);
  }

  TOpenTypeFeatureSplitter splitter(fs.Set);
  splitter.Split();
  const test::TScratch folder("layoutwriter");
  const std::string gsub = folder.fPath + "/GSUB.bin", gpos = folder.fPath + "/GPOS.bin";
  for (auto [set, file] : {std::pair{splitter.fGSUBSet.get(), gsub}, std::pair{splitter.fGPOSSet.get(), gpos}}) {
    TMemoryStream out;
    set->SaveToFontStream(out);
    test::WriteFileBytes(file, out.Bytes());
  }
  // The mark glyph sets the lookups' MarkFilteringSet indexes name.
  std::string sets;
  for (const TGlyphClass* filter : fs.Set.fFilterClasses) {
    std::vector<int> ids;
    for (const TGlyphContainer* g : filter->fGlyphs) ids.push_back(fs.Font.GlyphIndex(g));
    std::sort(ids.begin(), ids.end());
    for (int id : ids) sets += std::to_string(id) + " ";
    sets += "\n";
  }
  const std::string marksets = folder.fPath + "/marksets.txt";
  std::ofstream(marksets) << sets;
  std::string varstore = "-";
  if (aCase.Axes) {
    TMemoryStream store;
    fs.Font.fStore.SaveToStream(store, fs.Font.fAxes);
    varstore = folder.fPath + "/varstore.bin";
    test::WriteFileBytes(varstore, store.Bytes());
  }
  const std::string written = folder.fPath + "/written.ttf";
  test::TProcessResult r = RunWriterPeer({"embed", aPath, written, gsub, gpos, marksets, varstore});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;

  r = RunWriterPeer({"lookups", aPath});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  const std::vector<std::string> expected = test::NonEmptyLines(r.Output);
  r = RunWriterPeer({"lookups", written});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  EXPECT_EQ(test::LineDifference(expected, test::NonEmptyLines(r.Output)), "");

  r = test::RunProcess({"ots-sanitize", written, folder.fPath + "/clean.ttf"});
  EXPECT_EQ(r.ExitCode, 0) << r.Output << r.Errors;

  for (const std::string& location : aCase.Variations) {
    std::vector<std::string> shape{"shape", aPath, "-", location};
    shape.insert(shape.end(), aCase.Texts.begin(), aCase.Texts.end());
    r = RunWriterPeer(shape);
    ASSERT_EQ(r.ExitCode, 0) << r.Errors;
    const std::string original = r.Output;
    shape[1] = written;
    r = RunWriterPeer(shape);
    ASSERT_EQ(r.ExitCode, 0) << r.Errors;
    EXPECT_EQ(r.Output, original) << location;
  }
}

class WrittenLayoutOfFonts : public ::testing::TestWithParam<TWriterFontCase> {};

TEST_P(WrittenLayoutOfFonts, DecodeSanitizeAndShapeAsTheOriginal) {
  const std::string path = test::SystemFont(GetParam().Path);
  ASSERT_FALSE(path.empty()) << GetParam().Path << " is not installed";
  CheckWrittenLayout(path, GetParam());
}

// A fontTools-built variable font with feature variations in GSUB (several
// records) and GPOS: the records come back and apply where they did.
TEST(WrittenLayoutOfAFont, FeatureVariations) {
  const test::TScratch folder("layoutwriter_fv");
  const std::string font = folder.fPath + "/fv.ttf";
  const test::TProcessResult r =
      test::RunPython(test::FixtureText("featurevariations_peer.py"), {"build", font});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  CheckWrittenLayout(font, TWriterFontCase{"", 2, {"-", "wght=800", "wght=800,wdth=120", "wght=600"}, {"aa", "fi a"}});
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, WrittenLayoutOfFonts,
    ::testing::Values(
        TWriterFontCase{"truetype/noto/NotoSans-Regular.ttf", 0, {"-"},
                  {"AVATAR Wolf Tyrone office ffl", "Ầ q̣̇ ǅ Ѝ ΐ", "VAWAY LTA fi"}},
        TWriterFontCase{"truetype/noto/NotoNaskhArabic-Regular.ttf", 0, {"-"},
                  {"بسم الله الرحمن الرحيم", "لا إله إلا هو", "مُحَمَّدٌ ﷺ"}},
        TWriterFontCase{"truetype/noto/NotoSansDevanagari-Regular.ttf", 0, {"-"},
                  {"नमस्ते दुनिया", "क्षत्रिय हिन्दी श्र", "र्कि ङ्क्ष्व"}},
        // A mark-to-base subtable of 1246 bases and 7 anchor classes, whose
        // base array cannot reach its anchors behind every other child table.
        TWriterFontCase{"truetype/noto/NotoSerifTibetan-Regular.ttf", 0, {"-"},
                  {"བཀྲ་ཤིས་བདེ་ལེགས།", "བསྒྲུབས་རྒྱལ་སྐྱེས་ཀྵ", "ཧཱུྃ་ཧྲཱིཿ་སྒྲིབ་རྟོགས་ཀྱི་ཛྙཱ་ཎྜྲཱི"}},
        TWriterFontCase{"truetype/inter-vf/Inter.var.ttf", 2, {"-", "wght=800"},
                  {"AVATAR Wolf Tyrone 1/2", "office -> 3x4", "Ầ q̣̇ ÅT"}}),
    [](const ::testing::TestParamInfo<TWriterFontCase>& aInfo) {
      std::string name = aInfo.param.Path;
      name = name.substr(name.rfind('/') + 1);
      name = name.substr(0, name.find('.'));
      name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
      return name;
    });

}  // namespace
}  // namespace vf

namespace vf {
namespace {

// A class kerning subtable too large for 16-bit offsets is split before it
// is written; HarfBuzz applies the first subtable that covers a pair's first
// glyph, so every pair must keep its kerning in the split subtables.
TEST(WrittenPairKerning, SplitSubtablesKeepEveryPair) {
  RegisterLookups();
  const std::string path = test::SystemFont("opentype/unifont/unifont.otf");
  ASSERT_FALSE(path.empty()) << "unifont.otf is not installed";
  constexpr int cClasses = 200, cFirst = 0x4E00, cSecond = 0x5000;
  const auto hex = [](int aValue) {
    char text[8];
    std::snprintf(text, sizeof text, "%x", aValue);
    return std::string(text);
  };
  test::TProcessResult r = RunWriterPeer({"gids", path, hex(cFirst), hex(cFirst + 2 * cClasses - 1), hex(cSecond),
                                 hex(cSecond + 2 * cClasses - 1)});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  std::istringstream ids(r.Output);
  int firstGid, firstLast, secondGid, secondLast;
  ids >> firstGid >> firstLast >> secondGid >> secondLast;
  // Both runs of code points map to runs of glyphs.
  ASSERT_EQ(firstLast - firstGid, 2 * cClasses - 1);
  ASSERT_EQ(secondLast - secondGid, 2 * cClasses - 1);

  test::TReaderTestSet fs(test::WordAt(test::FontTable(test::ReadFileBytes(path), "maxp"), 4));
  const auto makeClass = [&](int aGid) {
    TGlyphIdList glyphs;
    glyphs.Add(static_cast<GlyphID>(aGid));
    glyphs.Add(static_cast<GlyphID>(aGid + 1));
    TGlyphClass* c = nullptr;
    fs.Set.fGlyphClasses.ForceByGlyphIds(glyphs, c);
    return c;
  };
  std::vector<TGlyphClass*> firsts, seconds;
  for (int c = 0; c < cClasses; ++c) {
    firsts.push_back(makeClass(firstGid + 2 * c));
    seconds.push_back(makeClass(secondGid + 2 * c));
  }
  const auto value = [](int a, int b) { return -1 - (a * 31 + b * 17) % 120; };
  TAbstractFeatureSetLookup* lookup = fs.Set.AddLookup(TLookupKind::lkPairAdjustment);
  auto& sub = static_cast<TGPOSPairLookupSub&>(*lookup->SubTables().Add(lookup->CreateSubTable()));
  for (int a = 0; a < cClasses; ++a)
    for (int b = 0; b < cClasses; ++b) {
      TGPOSPair* p = sub.AddPair(firsts[static_cast<size_t>(a)], seconds[static_cast<size_t>(b)]);
      p->fLayersFirst->AddMaster(fs.Font.M(0)).fValue.fXAdvance = static_cast<int16_t>(value(a, b));
      p->fLayersSecond->AddMaster(fs.Font.M(0));
    }
  TOpenTypeFeature* kern = fs.Set.AddFeature(OTTag("kern"), false);
  kern->fLookups.Add(lookup);
  for (const char* script : {"DFLT", "latn"})
    fs.Set.fScripts.ForceByEnum(OTTag(script))->ForceLanguage(DefaultLanguageSystemTag)->fFeatures.Add(kern);
  TMemoryStream out;
  fs.Set.SaveToFontStream(out);
  EXPECT_GT(lookup->SubTables().Count(), 1);

  const test::TScratch folder("layoutwriter_kern");
  const std::string gpos = folder.fPath + "/GPOS.bin", written = folder.fPath + "/kern.otf";
  test::WriteFileBytes(gpos, out.Bytes());
  r = RunWriterPeer({"embed", path, written, "-", gpos, "-", "-"});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  std::string pairs;
  std::vector<int> expected;
  for (int k = 0; k < 100; ++k) {
    const int a = k * 37 % cClasses, b = k * 53 % cClasses;
    pairs += hex(cFirst + 2 * a + k % 2) + " " + hex(cSecond + 2 * b) + "\n";
    expected.push_back(value(a, b));
  }
  const std::string pairFile = folder.fPath + "/pairs";
  std::ofstream(pairFile) << pairs;
  r = RunWriterPeer({"kern", written, pairFile});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  std::istringstream advances(r.Output);
  int applied = 0;
  std::vector<int> found;
  for (int withKern, without; advances >> withKern >> without;) {
    found.push_back(withKern - without);
    applied += withKern != without;
  }
  EXPECT_EQ(applied, 100);
  EXPECT_EQ(found, expected);
}

}  // namespace
}  // namespace vf
