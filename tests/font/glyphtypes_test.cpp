// What a glyph's code points and name say about it: its calculated layout
// type, its production name, its script and whether it expects ink; and
// the script statistics of a font.
#include <gtest/gtest.h>
#include "vfpaths.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/opentypescripts.h"
#include "fontdata/namingrules.h"
#include "fontdata/opentypetags.h"
#include "layout/opentypefeatureset.h"
#include "outline/glyphanchors.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "realfontsample.h"
#include "referencedatasuite.h"
#include "support/peers.h"

namespace vf {
namespace {

using OT = TGlyphOpenTypeType;

class GlyphTypes : public test::ReferenceDataSuite {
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

// Glyphs named and mapped as given (-1: unmapped); the bracket stays open
// for the test.
struct TGlyphTypesFont {
  // After .notdef and space (U+0020, U+00A0) of a new font, or in an empty
  // font (without masters, so without outlines).
  explicit TGlyphTypesFont(const std::vector<std::pair<std::string, int32_t>>& aGlyphs, bool aInit = true) {
    if (aInit) Font.Init(false, 8);
    Font.BeginUpdate();
    for (const auto& [name, cp] : aGlyphs) {
      Font.AddGlyph()->SetName(name);
      if (cp >= 0) Font.AddCharacter(cp, Font.Count() - 1);
    }
  }
  ~TGlyphTypesFont() { Font.EndUpdate(false); }
  TGlyphContainer* operator[](const std::string& aName) {
    TGlyphContainer* g = nullptr;
    EXPECT_TRUE(Font.GlyphByName(aName, g)) << aName;
    return g;
  }
  void Compose(const std::string& aName, const std::vector<std::string>& aParts) {
    TGlyphContainer* g = (*this)[aName];
    for (const std::string& p : aParts) ASSERT_TRUE(g->MainOutline()->AddGlyphMember((*this)[p]));
  }
  TFontContainer Font;
};

TEST_F(GlyphTypes, CalculatedTypesFromCodePointsVariantsLigaturesAndMarkAnchors) {
  TGlyphTypesFont f({{"A", 0x41},
                {"acutecomb", 0x301},
                {"period", 0x2E},
                {"A.sc", -1},
                {"acutecomb.case", -1},
                {"f", 0x66},
                {"f_f_i", -1},
                {"dotmark", -1},
                {"orphan", -1},
                {"zero", 0x30}});
  TAnchorClass& top = f.Font.GetFeatureSet().fAnchorClasses.CreateClass("top");
  f.Font.GlyphAnchors().ForceAnchor(f["dotmark"], &top, true, 0, f.Font.DefaultMaster());
  f["orphan"]->SetOTTypeCalc(OT::gotLigature);  // stale: the name gives nothing
  f["f"]->SetLigaCompCountCalc(3);
  f.Font.UpdateUsageFlags(true);
  const std::map<std::string, OT> expected = {
      {"A", OT::gotBase},           {"acutecomb", OT::gotMark},   {"period", OT::gotUnassigned},
      {"A.sc", OT::gotBase},        {"acutecomb.case", OT::gotMark}, {"f", OT::gotBase},
      {"f_f_i", OT::gotBase},       {"dotmark", OT::gotMark},     {"orphan", OT::gotUnassigned},
      {"zero", OT::gotBase}};
  for (const auto& [name, type] : expected) {
    EXPECT_EQ(f[name]->OTTypeCalc(), type) << name;
    EXPECT_EQ(f[name]->OTTypeUsed(), type) << name;  // gotAuto takes the calculated type
  }
  EXPECT_EQ(f["f"]->LigaCompCountCalc(), 0);
  // A type the user chose wins over the calculated one.
  f["period"]->SetOTType(OT::gotMark);
  EXPECT_EQ(f["period"]->OTTypeUsed(), OT::gotMark);
  // Without recalculation the calculated types stay.
  f["A"]->SetOTTypeCalc(OT::gotComponent);
  f.Font.UpdateUsageFlags(false);
  EXPECT_EQ(f["A"]->OTTypeCalc(), OT::gotComponent);
}

TEST_F(GlyphTypes, CompositesTakeTheirTypeFromTheirBaseComponents) {
  TGlyphTypesFont f({{"A", 0x41}, {"f", 0x66}, {"i", 0x69}, {"l", 0x6C}, {"acutecomb", 0x301},
                {"Aacute", -1}, {"fi", -1}, {"ffi", -1}, {"acute_A", -1}, {"f_i", -1}, {"f_i_l", -1}});
  f.Compose("Aacute", {"A", "acutecomb"});
  f.Compose("fi", {"f", "i"});
  f.Compose("ffi", {"f", "f", "i"});
  f.Compose("acute_A", {"acutecomb", "A"});
  f.Compose("f_i_l", {"f_i", "l"});
  struct TCase {
    const char* Name;
    OT Type;
    int32_t Count;
  };
  for (const TCase& c : {TCase{"Aacute", OT::gotBase, 0}, TCase{"fi", OT::gotLigature, 2},
                         TCase{"ffi", OT::gotLigature, 3}, TCase{"acute_A", OT::gotAuto, 0},
                         TCase{"f_i_l", OT::gotLigature, 2}}) {
    TGlyphContainer* g = f[c.Name];
    g->SetOTType2BasedOnCompositeMembers();
    EXPECT_EQ(g->OTType(), c.Type) << c.Name;
    EXPECT_EQ(g->LigaCompCount(), c.Count) << c.Name;
  }
  // An unmapped ligature name reads its type from its first component.
  EXPECT_EQ(f["f_i"]->OTTypeComplex(), OT::gotBase);
  EXPECT_EQ(f["acute_A"]->OTTypeComplex(), OT::gotUnassigned);  // no glyph of its first part
  f["acute_A"]->SetOTType(OT::gotMark);
  EXPECT_EQ(f["acute_A"]->OTTypeComplex(), OT::gotMark);
  // A glyph without components keeps its type.
  f["A"]->SetOTType(OT::gotComponent);
  f["A"]->SetOTType2BasedOnCompositeMembers();
  EXPECT_EQ(f["A"]->OTType(), OT::gotComponent);
}

TEST_F(GlyphTypes, ReleaseNames) {
  TGlyphTypesFont f({{"null", 0x0},
                {"CR", 0x0D},
                {"smile", 0x1F600},
                {"letterA", 0x41},
                {"zhe", 0x436},
                {"private", 0xE000},
                {"f_i", -1},
                {"zhe_zhe.alt", -1},
                {"a_u1F600", -1},
                {"a_private", -1},
                {"bad name!", -1},
                {"asequenceofcomponents", -1},
                {"averylongcompositename", -1},
                {"x", -1}});
  f.Compose("asequenceofcomponents", {"letterA", "zhe"});
  f.Compose("averylongcompositename", {"letterA"});
  f.Compose("x", {"letterA"});
  const std::map<std::string, std::string> expected = {
      {"null", ".null"},
      {"CR", "nonmarkingreturn"},
      {"smile", "u1F600"},
      {"letterA", "A"},
      {"zhe", "zhecyrillic"},                        // the standard list's name
      {"f_i", "f_i"},                                // standard names shorter than six characters
      {"zhe_zhe.alt", "uni04360436.alt"},            // one uni part for both, the suffixes kept
      {"a_u1F600", "a_u1F600"},
      {"a_private", "a_private"},                    // a component without a code point: the name
      {"asequenceofcomponents", "uni00410436"},      // not longer than u0041_u0436
      {"averylongcompositename", "u0041.alt"},
      {"x", "x"},                                    // the composite name would be longer
      {"bad name!", ForceValidGlyphName("bad name!")}};
  for (const auto& [name, release] : expected) EXPECT_EQ(f[name]->ReleaseName(), release) << name;
  EXPECT_EQ(f["private"]->ReleaseName(), "private");
}

TEST_F(GlyphTypes, ScriptsFromCodePointsOrLigatureComponents) {
  TGlyphTypesFont f({{"A", 0x41}, {"alpha", 0x3B1}, {"period", 0x2E}, {"acutecomb", 0x301}, {"A.sc", -1},
                {"A_alpha", -1}, {"period_A", -1}, {"nothing", -1}});
  const uint32_t latn = OTTag("latn"), grek = OTTag("grek");
  const std::map<std::string, uint32_t> expected = {
      {"A", latn},     {"alpha", grek},    {"period", cScriptCommon}, {"acutecomb", cScriptInherited},
      {"A.sc", latn},  {"A_alpha", cScriptMixed}, {"period_A", latn},       {"nothing", cScriptKnownWithoutTag}};
  for (const auto& [name, script] : expected) EXPECT_EQ(f[name]->GetScriptEnum(), script) << name;

  // The cached script follows a new name and new code points.
  f["nothing"]->SetName("alpha.sc");
  EXPECT_EQ(f["alpha.sc"]->GetScriptEnum(), grek);
  f.Font.AddCharacter(0x416, f["alpha.sc"]->GlyphIndex());
  EXPECT_EQ(f["alpha.sc"]->GetScriptEnum(), OTTag("cyrl"));

  EXPECT_TRUE(f["acutecomb"]->UsedWithScript(grek));
  EXPECT_TRUE(f["A"]->UsedWithScript(latn));
  EXPECT_FALSE(f["A"]->UsedWithScript(grek));
  EXPECT_TRUE(f["alpha.sc"]->UsedWithScript(OTTag("cyrl")));

  TGlyphContainerList list({f["A"], f["A.sc"], f["alpha"], f["period_A"]});
  EXPECT_EQ(list.ByScript(latn), 3);
  EXPECT_EQ(list.ByScript(grek), 1);
  EXPECT_EQ(list.ByScript(OTTag("cyrl")), 0);
}

TEST_F(GlyphTypes, MissingOutlinesOfMappedAndUnmappedGlyphs) {
  TGlyphTypesFont f({{"A", 0x41}, {"B.sc", -1}, {"uni200B.alt", -1}, {"nothing", -1}});
  EXPECT_TRUE(f["A"]->MissingOutlines());
  EXPECT_FALSE(f["space"]->MissingOutlines());
  EXPECT_TRUE(f["B.sc"]->MissingOutlines());
  EXPECT_EQ(f["B.sc"]->fFallbackCodePoint, 0x42);
  EXPECT_FALSE(f["uni200B.alt"]->MissingOutlines());  // an invisible character
  EXPECT_EQ(f["uni200B.alt"]->fFallbackCodePoint, 0x200B);
  EXPECT_FALSE(f["nothing"]->MissingOutlines());
  EXPECT_EQ(f["nothing"]->fFallbackCodePoint, -1);
  EXPECT_TRUE(f["A"]->IsIncomplete());  // no outline yet
  EXPECT_FALSE(f["space"]->IsIncomplete());
}

TEST_F(GlyphTypes, ScriptStatisticsOfALatinFont) {
  TGlyphTypesFont f({{"A", 0x41}, {"b", 0x62}, {"period", 0x2E}, {"A.sc", -1}, {"comma", 0x2C}}, false);
  f.Font.EndUpdate(false);
  const TOpenTypeScripts scripts(f.Font);
  f.Font.BeginUpdate();
  // Sorted by name: Latin, then Common, which the script table names Unknown.
  ASSERT_EQ(scripts.Count(), 2);
  EXPECT_EQ(scripts[0].fScriptTag, OTTag("latn"));
  EXPECT_EQ(scripts[0].fGlyphCount, 3);
  EXPECT_EQ(scripts[1].fScriptTag, cScriptCommon);
  EXPECT_EQ(scripts[1].fGlyphCount, 2);
}

// The scripts of every mapped glyph of a real font, counted by fontTools'
// Unicode script data for the same code point.
const char* const kScriptCounts = R"(
import sys
from collections import Counter
from fontTools.ttLib import TTFont
from fontTools import unicodedata
f = TTFont(sys.argv[1], lazy=True)
best = {}
for cp, n in f.getBestCmap().items():
    if 0x20 <= cp and not (0xE000 <= cp <= 0xF8FF):
        best[n] = min(best.get(n, cp), cp)
counts = Counter(unicodedata.script(cp) for cp in best.values())
for script, count in counts.items():
    tags = unicodedata.ot_tags_from_script(script)
    print(tags[-1] if tags else '-', unicodedata.script_name(script).replace(' ', '_'), count)
)";

TEST_F(GlyphTypes, ARealFontsScriptsAgreeWithFontTools) {
  const std::string file = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  const test::TProcessResult glyphs = test::RunPython(test::kGlyphOrderAndCmap, {file});
  ASSERT_EQ(glyphs.ExitCode, 0) << glyphs.Errors;
  const test::TProcessResult peer = test::RunPython(kScriptCounts, {file});
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;

  TFontContainer font;
  font.BeginUpdate();
  std::istringstream lines(glyphs.Output);
  size_t count = 0;
  lines >> count;
  for (size_t i = 0; i < count; ++i) {
    std::string name;
    lines >> name;
    font.AddGlyph()->SetName(name);
  }
  for (int32_t cp, g; lines >> cp >> g;) font.AddCharacter(cp, g);
  font.EndUpdate(false);

  // Glyphs whose preferred code point is a character (not private use).
  TGlyphContainerList mapped;
  for (int i = 0; i < font.Count(); ++i) {
    const int32_t p = font.Items(i)->PreferredCodePoint();
    if (p >= 0x20 && !(p >= 0xE000 && p <= 0xF8FF)) mapped.push_back(font.Items(i));
  }
  std::istringstream counts(peer.Output);
  int checked = 0;
  for (std::string tag, name; counts >> tag >> name;) {
    int expected = 0;
    counts >> expected;
    if (tag == "-" || tag == "DFLT") continue;  // Common, Inherited and untagged scripts
    while (tag.size() < 4) tag += ' ';
    // Scripts the program keeps without a tag (Canadian Aboriginal ...).
    if (UnicodeScriptNameToTag(name) != OTTag(tag)) continue;
    EXPECT_EQ(mapped.ByScript(OTTag(tag)), expected) << tag;
    ++checked;
  }
  EXPECT_TRUE(counts.eof());  // every line read
  EXPECT_GE(checked, 10);
  const TOpenTypeScripts scripts(font);
  int total = 0;
  for (const TOpenTypeScript& s : scripts) total += s.fGlyphCount;
  EXPECT_EQ(total, font.Count());
}

}  // namespace
}  // namespace vf
