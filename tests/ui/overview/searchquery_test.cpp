// The glyph search on a small font that fontTools builds: single characters,
// glyph indexes, Unicode ranges, name patterns and Unicode names; and the
// search category's counting and rows.
#include <gtest/gtest.h>
#include "vfpaths.h"

#include <algorithm>
#include <string>
#include <vector>

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/codepointnotation.h"
#include "foundation/unicodereferencedata.h"
#include "layout/layoutservices.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "ui/overview/resultset.h"
#include "ui/overview/searchquery.h"

namespace vf {
namespace {

// Glyph order: .notdef a a.sc aacute A.alt zeta Omega, then g7 .. g13, and
// "numbersign"; a, aacute, zeta and numbersign mapped, Omega mapped to both
// U+03A9 and U+2126.
const char* kBuild = R"PY(
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
order = [".notdef", "a", "a.sc", "aacute", "A.alt", "zeta", "Omega"] + ["g%d" % i for i in range(7, 14)] + ["numbersign"]
fb = FontBuilder(1000, isTTF=True)
fb.setupGlyphOrder(order)
fb.setupCharacterMap({0x61: "a", 0xE1: "aacute", 0x3B6: "zeta", 0x3A9: "Omega", 0x2126: "Omega", 0x23: "numbersign"})
glyphs = {}
for name in order:
    pen = TTGlyphPen(None)
    pen.moveTo((100, 0)); pen.lineTo((100, 500)); pen.lineTo((400, 500)); pen.closePath()
    glyphs[name] = pen.glyph()
fb.setupGlyf(glyphs)
fb.setupHorizontalMetrics({n: (500, 100) for n in order})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({"familyName": "Search Test", "styleName": "Regular"})
fb.setupOS2()
fb.setupPost()
fb.save(sys.argv[1])
)PY";

class GlyphSearch : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    Scratch = new test::TScratch("glyphsearch");
    const std::string path = Scratch->fPath + "/search.ttf";
    const test::TProcessResult built = test::RunPython(kBuild, {path});
    ASSERT_EQ(built.ExitCode, 0) << built.Errors;
    RegisterLayoutServices();
    LoadUnicodeReferenceData(std::string(VF_BUILD_DATA_DIR) + "/Unicode");
    Font = new TFontContainer();
    TOpenTypeImporter(*Font).ImportFromFile(path);
  }
  static void TearDownTestSuite() {
    delete Font;
    delete Scratch;
  }

  static std::vector<std::string> Find(const std::string& aQuery, TSearchFlags aFlags = 0,
                                       TSearchFields aFields = cAllSearchFields) {
    TPreparedQuery query;
    query.PrepareQuery(Font, aQuery, aFields, aFlags);
    std::vector<std::string> names;
    for (int i = 0; i < Font->Count(); ++i)
      if (query.IncludeGlyph(*(*Font)[i])) names.push_back((*Font)[i]->Name());
    return names;
  }

  static inline test::TScratch* Scratch = nullptr;
  static inline TFontContainer* Font = nullptr;
};

using TNames = std::vector<std::string>;

TEST_F(GlyphSearch, QueryKinds) {
  ASSERT_EQ(Font->Count(), 15);
  // One character whose glyph has a name: that name as a case-sensitive prefix.
  EXPECT_EQ(Find("a"), (TNames{"a", "a.sc", "aacute"}));
  EXPECT_EQ(Find("\u03A9"), (TNames{"Omega"}));
  // "#" alone is the number sign; "#12" a glyph index; "#x" a name.
  EXPECT_EQ(Find("#"), (TNames{"numbersign"}));
  EXPECT_EQ(Find("#12"), (TNames{"g12"}));
  EXPECT_EQ(Find("#x"), TNames{});
  EXPECT_EQ(Find("#99"), TNames{});
  // Patterns: a trailing star a prefix, a leading one a suffix, both a
  // prefix that starts with the star.
  EXPECT_EQ(Find("aa*"), (TNames{"aacute"}));
  EXPECT_EQ(Find("*.sc"), (TNames{"a.sc"}));
  EXPECT_EQ(Find("*sc*"), TNames{});
  EXPECT_EQ(Find(".s"), (TNames{"a.sc"}));
  // Exact match folds ASCII case unless case-sensitive, for one character
  // (its glyph's name) as for a longer query.
  EXPECT_EQ(Find("a", sflWholeWords | sflCaseSensitive), (TNames{"a"}));
  EXPECT_EQ(Find("a", sflWholeWords), (TNames{"a"}));
  EXPECT_EQ(Find("\u03A9", sflWholeWords), (TNames{"Omega"}));
  EXPECT_EQ(Find("ZETA", sflWholeWords), (TNames{"zeta"}));
  EXPECT_EQ(Find("ZETA", sflWholeWords | sflCaseSensitive), TNames{});
  EXPECT_EQ(Find("Zet", sflCaseSensitive), TNames{});
  EXPECT_EQ(Find("ZET"), (TNames{"zeta"}));
  // Unicode ranges in the current notation.
  SetCurrentCodePointNotation(cpnBareHex);
  EXPECT_EQ(Find("0061-00E1, 2126"), (TNames{"a", "aacute", "Omega"}));
  SetCurrentCodePointNotation(cpnDollarHex);
  // Unicode names of the lowest code point.
  EXPECT_EQ(Find("GREEK SMALL LETTER Z"), (TNames{"zeta"}));
  EXPECT_EQ(Find("acute", 0, sfiPostcriptName), (TNames{"aacute"}));
}

TEST_F(GlyphSearch, CharacterWithoutGlyphFindsOnlyItsMappedGlyphs) {
  TFontContainer font;
  font.Init(false, 8);
  TGlyphContainer* named = font.AddGlyph();
  named->SetName("a");
  TPreparedQuery query;
  query.PrepareQuery(&font, "a", cAllSearchFields, 0);
  EXPECT_EQ(query.ProcessFields(), sfiCharacter);
  EXPECT_FALSE(query.IncludeGlyph(*named));
}

TEST_F(GlyphSearch, OddQueriesGiveResultsNotExceptions) {
  const std::string nul(1, '\0');
  const std::string loneSurrogate = "\xED\xA0\x80";
  const std::string truncated = "\xE2\x82";
  for (const std::string& q : {std::string(), std::string(10000, 'x'), std::string("*"), std::string("**"), nul,
                               loneSurrogate, truncated, std::string("#-5"), std::string("#99999999999999")}) {
    SCOPED_TRACE(q.size());
    EXPECT_NO_THROW(Find(q));
  }
  // An empty query occurs in every name.
  EXPECT_EQ(Find("").size(), 15u);
}

TEST_F(GlyphSearch, SearchCategoryListsEveryCharacterOfAMatch) {
  TCategoryManager manager;
  auto* search = new TSearchCategory(&manager.RootItem(), &manager);
  EXPECT_FALSE(search->Visible());
  EXPECT_EQ(search->Name(), "Search \"\"\u200E ()");
  search->SetQuery(Font, "Omega", cAllSearchFields, 0);
  EXPECT_TRUE(search->Visible());
  EXPECT_EQ(search->Name(), "Search \"Omega\"");
  EXPECT_EQ(search->DisplayName(), search->Name());
  TResultSet rows;
  search->Execute(rows, *Font);
  // Omega has two code points: two character rows, counted twice.
  EXPECT_EQ(search->Count(), 2);
  ASSERT_EQ(rows.Count(), 2);
  EXPECT_EQ(rows[0].RowData().GetCodePoint(), 0x3A9);
  EXPECT_EQ(rows[1].RowData().GetCodePoint(), 0x2126);

  // Unmapped glyphs come as glyph rows.
  search->SetQuery(Font, "g1*", cAllSearchFields, 0);
  EXPECT_EQ(search->Name(), "Search \"g1*\"\u200E ($67, $31, $2A)");
  TResultSet unmapped;
  search->Execute(unmapped, *Font);
  std::vector<std::string> names;
  for (const TRow* row : unmapped.Rows()) names.push_back(row->Name());
  EXPECT_EQ(names, (TNames{"g10", "g11", "g12", "g13"}));
  EXPECT_EQ(unmapped.Caption(), search->Name());
}

}  // namespace
}  // namespace vf
