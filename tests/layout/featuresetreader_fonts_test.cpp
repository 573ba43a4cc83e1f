// The GDEF, GSUB and GPOS tables of real fonts read as the importer reads
// them (GDEF, then GSUB, then GPOS into one feature set), judged by what
// fontTools' otTables decode: glyph classes, mark attachment classes, mark
// glyph sets, carets and the variation store; per lookup its type (inside
// extensions), flags, filter glyphs and subtable count; per feature its tag,
// lookups and parameters; per language system its features.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "featuresetreader.h"
#include "fontdata/opentypetags.h"
#include "foundation/stream.h"
#include "layout/lookups/gposlookup.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf {
namespace {

std::string LayoutTablesPeerScript() {
  return test::FixtureText("layouttables_peer.py");
}

// An empty list becomes a dash, so a fact line keeps its number of words. The order is kept, {3,
// 1} giving 3,1, because the order of a feature's lookups is part of the comparison.
std::string JoinReaderValues(const std::vector<int>& aValues) {
  std::string text;
  for (int v : aValues) text += (text.empty() ? "" : ",") + std::to_string(v);
  return text.empty() ? "-" : text;
}

// Sorted so that the order of glyphs inside a class does not matter to the comparison. A null
// class and an empty one both give a dash.
std::string SortedIds(const ILayoutFont& aFont, const TGlyphClass* aClass) {
  if (!aClass) return "-";
  std::vector<int> ids;
  for (int i = 0; i < aClass->Count(); ++i) ids.push_back(aFont.GlyphIndex(aClass->Glyph(i)));
  std::sort(ids.begin(), ids.end());
  return JoinReaderValues(ids);
}

// One table read: its tag, its reader and how many features it added.
struct TTableRead {
  std::string Tag;
  // Kept after loading because the facts need its lookup list, which maps table indexes to
  // lookups, and its feature offset.
  std::unique_ptr<TOpenTypeFeatureSetReader> Reader;
  int FeatureCount = 0;
};

class TFontRead {
public:
  TFontRead(int aGlyphs, int aAxes) : fs(aGlyphs, aAxes) {}

  // GDEF has to be read before GSUB and GPOS, whose lookups take their filter classes from it. Its
  // results go into the feature set and the font, so it gets no entry in fTables. A tag other than
  // GDEF and GSUB is read as GPOS.
  void Read(const std::string& aTag, const std::vector<uint8_t>& aBytes) {
    TReadOnlyMemoryStream in(aBytes.data(), static_cast<int64_t>(aBytes.size()));
    if (aTag == "GDEF") {
      TGDEFOpenTypeFeatureSetReader(&fs.Set).LoadFromStream(in);
      fHasGDEF = true;
      return;
    }
    TTableRead read{aTag, nullptr, 0};
    if (aTag == "GSUB")
      read.Reader = std::make_unique<TGSUBOpenTypeFeatureSetReader>(&fs.Set);
    else
      read.Reader = std::make_unique<TGPOSOpenTypeFeatureSetReader>(&fs.Set);
    read.Reader->LoadFromStream(in);
    // Has to be counted now, before another table adds its features. If GSUB adds 5 and GPOS
    // brings the set to 12, GPOS has offset 5 and a count of 7.
    read.FeatureCount = fs.Set.fFeatures.Count() - read.Reader->fFeatureOffset;
    fTables.push_back(std::move(read));
  }

  // The facts in the peer's form; language systems only when one table was read.
  std::vector<std::string> Facts() const {
    std::vector<std::string> out;
    if (fHasGDEF) GDEFFacts(out);
    for (const TTableRead& t : fTables) TableFacts(t, out);
    const TFeatureParams& params = fs.Set.fFeatureParams;
    // The fact lines number the stylistic sets from 1, the array from 0. A set with a negative id
    // gives no line.
    for (int n = 1; n <= TFeatureParamStylisticSets::cSetCount; ++n)
      if (const int id = params.fOTLFFeatureParamStylisticSets.fIds[n - 1]; id >= 0)
        out.push_back("param ss " + std::to_string(n) + " " + std::to_string(id));
    for (int n = 1; n <= TFeatureParamCharacterVariants::cVariantCount; ++n) {
      const TCharacterVariant& cv = params.fOTLFFeatureParamCharacterVariants.Items(n - 1);
      if (cv.fIsAvailable)
        out.push_back("param cv " + std::to_string(n) + " " + std::to_string(cv.fFeatUiLabelNameId) + " " +
                      std::to_string(cv.fCharacters.Count()));
    }
    const TFeatureParamOpticalSize& size = params.fOTLFFeatureParamOpticalSize;
    if (size.IncludesContent())
      out.push_back("param size " + JoinReaderValues({size.fDesignSize, size.fSubfamilyValue, size.fUISubfamilyNameID,
                                          size.fRangeStartAfter, size.fRangeEndAt}));
    // After two tables a language system can hold features of both, and joining scripts can add
    // features to a language, so indexes relative to one table would no longer match the peer's.
    if (fTables.size() == 1) LanguageSystemFacts(fTables[0], out);
    return out;
  }

  test::TReaderTestSet fs;
  std::vector<TTableRead> fTables;
  bool fHasGDEF = false;

private:
  void GDEFFacts(std::vector<std::string>& aOut) const {
    for (const auto& [glyph, type] : fs.Font.fTypes)
      aOut.push_back("gdef class " + std::to_string(glyph) + " " + std::to_string(static_cast<int>(type)));
    // Starts at 1 because entry 0 is the feature set's own class 0 and not one the font lists.
    // Mark glyph sets have no such entry, so the next loop starts at 0.
    for (int k = 1; k < fs.Set.fAttachClasses.Count(); ++k)
      aOut.push_back("gdef attach " + std::to_string(k) + " " + SortedIds(fs.Font, fs.Set.fAttachClasses[k]));
    for (int k = 0; k < fs.Set.fFilterClasses.Count(); ++k)
      aOut.push_back("gdef markset " + std::to_string(k) + " " + SortedIds(fs.Font, fs.Set.fFilterClasses[k]));
    TGlyphAnchors& anchors = fs.Font.fAnchors;
    // Carets are kept as base anchors of a class named caret: the component is the caret's number
    // and the x coordinate its place. Components without an anchor are skipped, so the numbers can
    // have gaps.
    if (const TAnchorClass* caret = anchors.AnchorClasses().FindClass("caret"))
      for (const auto& glyph : fs.Font.fGlyphList.fGlyphs)
        if (const TOTGPOSAnchorList* list = anchors.FindAnchors(glyph.get(), caret, false, fs.Font.M(0)))
          for (int c = 0; c < list->Count(); ++c)
            if (AnchorExists(list->FindAnchor(c)))
              aOut.push_back("gdef caret " + std::to_string(glyph->fIndex) + " " + std::to_string(c) + " " +
                             std::to_string(list->FindAnchor(c)->fXCoord));
    if (!fs.Font.fStore.IsEmpty())
      aOut.push_back("gdef varstore " + std::to_string(fs.Font.fStore.fVariationRegionList.Count()) + " " +
                     std::to_string(fs.Font.fStore.fItemVariationDataSubtables.Count()));
  }

  // Compares pointers and returns the first match. A lookup that is not in this table's list gives
  // -1, which then shows in the feature's line as a difference.
  static int IndexOf(const TReaderLookupList& aList, const TAbstractFeatureSetLookup* aLookup) {
    for (int i = 0; i < aList.Count(); ++i)
      if (aList[i].fLookup == aLookup) return i;
    return -1;
  }

  void TableFacts(const TTableRead& aRead, std::vector<std::string>& aOut) const {
    const TReaderLookupList& lookups = aRead.Reader->fLookupList;
    for (int i = 0; i < lookups.Count(); ++i) {
      const TAbstractFeatureSetLookup* l = lookups[i].fLookup;
      // A lookup the reader dropped keeps its entry with a null pointer, so i stays the lookup's
      // index in the table.
      if (!l) continue;
      // Only the low four flag bits are compared. The reader may change bit 0x10, as when an
      // attachment class becomes the filter and 0x0200 turns into 0x0210; the filter's glyphs are
      // compared in its stead.
      aOut.push_back(aRead.Tag + " lookup " + std::to_string(i) + " " +
                     std::to_string(LookupTypeToOpenTypeType(l->GetLookupKind())) + " " +
                     std::to_string(l->Flags() & 0xF) + " " + SortedIds(fs.Font, l->FilterClass()) + " " +
                     std::to_string(l->SubTables().Count()));
    }
    // The features of one table lie together in the set from its offset on, so k is also the
    // feature's index in the table.
    for (int k = 0; k < aRead.FeatureCount; ++k) {
      const TOpenTypeFeature& f = *fs.Set.fFeatures[aRead.Reader->fFeatureOffset + k];
      std::vector<int> indexes;
      for (int j = 0; j < f.fLookups.Count(); ++j) indexes.push_back(IndexOf(lookups, f.fLookups[j]));
      aOut.push_back(aRead.Tag + " feature " + std::to_string(k) + " " + FeatureTagToString(f.fTag) + " " +
                     JoinReaderValues(indexes));
    }
  }

  void LanguageSystemFacts(const TTableRead& aRead, std::vector<std::string>& aOut) const {
    const auto add = [&](const TOpenTypeFeatureScript& aScript, const std::string& aLanguage,
                         const TOpenTypeFeatureLanguage& aSystem) {
      std::vector<int> indexes;
      // Taking off the offset turns an index in the set into one in the table. This needs language
      // systems that hold features of this table alone, which is why Facts calls this for a single
      // table.
      for (int j = 0; j < aSystem.fFeatures.Count(); ++j)
        indexes.push_back(fs.Set.fFeatures.IndexOf(aSystem.fFeatures[j]) - aRead.Reader->fFeatureOffset);
      aOut.push_back(aRead.Tag + " langsys " + ScriptTagToTrimmedString(aScript.fTag) + " " + aLanguage + " " +
                     JoinReaderValues(indexes));
    };
    for (const auto& script : fs.Set.fScripts.Items()) {
      if (script->fDefaultLanguage) add(*script, "dflt", *script->fDefaultLanguage);
      for (const auto& language : script->fLanguages.Items())
        add(*script, LanguageTagToTrimmedString(language->fTag), *language);
    }
  }
};

struct TReaderFontCase {
  const char* Path;
  int Axes;  // fvar axes, for the variation store's regions
};

class LayoutTablesOfFonts : public ::testing::TestWithParam<TReaderFontCase> {
protected:
  static void SetUpTestSuite() { RegisterGPOSLookups(); }
};

TEST_P(LayoutTablesOfFonts, ReadAsFontToolsDecodesThem) {
  const std::string path = test::SystemFont(GetParam().Path);
  ASSERT_FALSE(path.empty()) << GetParam().Path << " is not installed";
  const test::TScratch folder("layouttables");
  const std::string dump = folder.fPath + "/dump";
  const test::TProcessResult r = test::RunPython(LayoutTablesPeerScript(), {"dump", path, dump});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  std::vector<std::string> expected = test::NonEmptyLines(r.Output);
  ASSERT_FALSE(expected.empty());
  // The peer's first line carries the glyph count behind a head of seven characters. The line is
  // then removed so that the facts alone remain.
  const int glyphs = std::stoi(expected[0].substr(7));
  expected.erase(expected.begin());
  std::map<std::string, std::vector<uint8_t>> tables;
  // The peer writes the tables' bytes next to the dump path, so the reader works on the tables
  // whose facts it printed. GDEF may be empty and is then not read; GSUB and GPOS may not.
  for (const char* tag : {"GDEF", "GSUB", "GPOS"}) tables[tag] = test::ReadFileBytes(dump + "." + tag);
  ASSERT_FALSE(tables["GSUB"].empty());
  ASSERT_FALSE(tables["GPOS"].empty());
  // Picks the peer's lines by how they begin and keeps their order. The prefixes of one call must
  // exclude one another, since a line is added once for each that fits.
  const auto facts = [&](const std::vector<std::string>& aPrefixes, bool aLanguageSystems) {
    std::vector<std::string> out;
    for (const std::string& line : expected) {
      const bool languageSystem = line.find(" langsys ") != std::string::npos;
      if (languageSystem != aLanguageSystems) continue;
      for (const std::string& p : aPrefixes)
        if (line.compare(0, p.size(), p) == 0) out.push_back(line);
    }
    return out;
  };

  // As the importer reads them.
  TFontRead all(glyphs, GetParam().Axes);
  for (const char* tag : {"GDEF", "GSUB", "GPOS"})
    if (!tables[tag].empty()) all.Read(tag, tables[tag]);
  // Language systems are left out because Facts gives none after two tables; they are compared
  // table by table further down.
  const std::vector<std::string> wanted = facts({"gdef ", "GSUB ", "GPOS ", "param "}, false);
  EXPECT_EQ(all.Facts().size(), wanted.size());
  EXPECT_EQ(test::LineDifference(wanted, all.Facts()), "");
  // A script of both tables is one script of the feature set.
  std::set<std::string> scripts;
  for (const std::string& line : facts({"GSUB ", "GPOS "}, true)) {
    std::istringstream words(line);
    std::string table, kind, script;
    // In a line such as GSUB langsys latn dflt 0,1 the third word is the script. The set folds its
    // repeats over languages and tables into one.
    words >> table >> kind >> script;
    scripts.insert(script);
  }
  std::set<std::string> ours;
  for (const auto& s : all.fs.Set.fScripts.Items()) ours.insert(ScriptTagToTrimmedString(s->fTag));
  EXPECT_EQ(ours, scripts);

  // The language systems of each table on its own (GDEF first for the
  // lookups' filter classes).
  for (const char* tag : {"GSUB", "GPOS"}) {
    SCOPED_TRACE(tag);
    // A new feature set for each table, so that no features or scripts of the other one are mixed
    // in.
    TFontRead one(glyphs, GetParam().Axes);
    if (!tables["GDEF"].empty()) one.Read("GDEF", tables["GDEF"]);
    one.Read(tag, tables[tag]);
    std::vector<std::string> languageSystems;
    for (const std::string& line : one.Facts())
      if (line.find(" langsys ") != std::string::npos) languageSystems.push_back(line);
    EXPECT_EQ(test::LineDifference(facts({std::string(tag) + " "}, true), languageSystems), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Fonts, LayoutTablesOfFonts,
                         ::testing::Values(TReaderFontCase{"truetype/noto/NotoSans-Regular.ttf", 0},
                                           TReaderFontCase{"truetype/noto/NotoNaskhArabic-Regular.ttf", 0},
                                           TReaderFontCase{"truetype/noto/NotoSansDevanagari-Regular.ttf", 0},
                                           TReaderFontCase{"truetype/scheherazade/Scheherazade-Regular.ttf", 0},
                                           TReaderFontCase{"truetype/inter-vf/Inter.var.ttf", 2}));

// A fontTools-built font with feature variations in GSUB (four records)
// and GPOS (one, under the conditions of a GSUB record): read as the
// importer reads them, every record's substitutions refer to the features
// and lookups fontTools decodes.
TEST(FeatureVariationsOfAFont, SubstitutionsReferToTheTablesLists) {
  // A plain TEST has no suite setup, so the registration that LayoutTablesOfFonts does there is
  // done here, before GPOS is read.
  RegisterGPOSLookups();
  const std::vector<uint8_t> script = test::ReadFileBytes(test::FixturePath("featurevariations_peer.py"));
  const std::string peer(script.begin(), script.end());
  const test::TScratch folder("featuresetreader_fv");
  const std::string font = folder.fPath + "/fv.ttf";
  test::TProcessResult r = test::RunPython(peer, {"build", font});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  r = test::RunPython(LayoutTablesPeerScript(), {"dump", font, folder.fPath + "/dump"});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  TFontRead read(std::stoi(test::NonEmptyLines(r.Output)[0].substr(7)), 2);
  std::vector<std::vector<std::string>> expected;
  for (const char* tag : {"GSUB", "GPOS"}) {
    read.Read(tag, test::ReadFileBytes(folder.fPath + "/dump." + tag));
    r = test::RunPython(peer, {"dump", font, tag, folder.fPath + "/fv.bin"});
    ASSERT_EQ(r.ExitCode, 0) << r.Errors;
    // One list per table in the order of reading, so that expected[t] belongs to fTables[t] in the
    // loop below.
    expected.emplace_back();
    for (const std::string& line : test::NonEmptyLines(r.Output))
      if (line.rfind("sub ", 0) == 0) expected.back().push_back(line);
  }
  const TOpenTypeFeatureVariationList& variations = read.fs.Set.fVariations;
  // Five records in the two tables give four in the set: the GPOS record has the conditions of a
  // GSUB record and joins it instead of adding a fifth.
  EXPECT_EQ(variations.Count(), 4);
  for (size_t t = 0; t < read.fTables.size(); ++t) {
    const TTableRead& table = read.fTables[t];
    const TReaderLookupList& lookups = table.Reader->fLookupList;
    std::vector<std::string> ours;
    for (int v = 0; v < variations.Count(); ++v)
      for (const auto& sub : variations[v]->fSubstitutions.Items()) {
        const int from = read.fs.Set.fFeatures.IndexOf(sub->fFeatureFrom) - table.Reader->fFeatureOffset;
        // The set's records mix both tables, and a source feature outside this table's range
        // belongs to the other one. With 3 GSUB features, set index 3 is skipped for GSUB and is
        // feature 0 of GPOS.
        if (from < 0 || from >= table.FeatureCount) continue;
        std::vector<int> indexes;
        // Turns the substitute feature's lookup pointers back into table indexes, in the order the
        // feature holds them, since that order is compared too.
        for (int j = 0; j < sub->fFeatureTo->fLookups.Count(); ++j)
          for (int k = 0; k < lookups.Count(); ++k)
            if (lookups[k].fLookup == sub->fFeatureTo->fLookups[j]) indexes.push_back(k);
        ours.push_back("sub " + std::to_string(from) + " " + JoinReaderValues(indexes));
      }
    EXPECT_EQ(ours, expected[t]) << table.Tag;
  }
}

}  // namespace
}  // namespace vf
