// The glyph names derived from Unicode names, with the real character
// database and script file.
#include "fontdata/unicodeglyphnames.h"
#include "vfpaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "fontdata/glyphnames.h"
#include "foundation/format.h"
#include "foundation/unicodedata.h"
#include "layout/unicodescripts.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf {
namespace {

std::string UnicodeFile(const char* aName) { return std::string(VF_BUILD_DATA_DIR) + "/Unicode/" + aName; }

// Holds the three sources a name is derived from, filled in the constructor. Sources() hands out
// pointers to the members, so the object must outlive their use.
struct TDatabase {
  TUnicodeNames Names;
  TUnicodeScripts Scripts;
  TGlyphNames Standard;
  TDatabase() {
    Names.LoadFromFile(UnicodeFile("UnicodeData.txt"));
    Scripts.LoadFromFile(UnicodeFile("Scripts.txt"));
    Standard.LoadFromText(BuiltInStandardGlyphList);
    Standard.SortByCodepoint();
    Standard.BuildNameIndex();
  }
  TGlyphNameSources Sources() const { return {&Names, &Standard, &Scripts}; }
  // An unknown code point gives a marker, since an empty string is itself an expected result, as
  // for U+0085 in the table below.
  std::string Suggested(int32_t aCodePoint) const {
    const TUnicodeMapping* m = Names.GetUnicodeCodePointInfo(aCodePoint);
    return m ? SuggestedGlyphName(*m, Sources()) : "<no record>";
  }
};

// Built on the first call and shared by the tests, so the files are parsed once. The object is
// never deleted, which keeps its destructor out of program exit.
const TDatabase& Database() {
  static const TDatabase* db = new TDatabase();
  return *db;
}

TEST(UnicodeGlyphNames, DerivesTheNamesOfTheWordRules) {
  const struct {
    int32_t CodePoint;
    const char* Name;
  } cases[] = {
      {0x0100, "Amacron"},       {0x0101, "amacron"},           {0x0430, "a-cyrl"},
      {0x0391, "Alpha-grek"},    {0x0301, "acutecomb"},         {0x2460, "onecircled"},
      {0xFE8E, "alef-arab.fina"}, {0xFB01, "fi"},               {0x02B0, "hsmallmod"},
      {0x1F600, "grinningface"}, {0x1F30D, "globeeuropeafrica"}, {0x00C5, "Aring"},
      {0x00A0, "nbspace"},       {0x002D, "hyphenminus"},       {0x0110, "Dcroat"},
      {0x0141, "Lslash"},        {0x0127, "hbar"},              {0x01C4, "DZcaron"},
      {0x2160, "Oneromannumeral"}, {0x0915, "ka-dev2"},         {0x3042, "hiraganaa-kana"},
      {0x2070, "zerosuperior"},  {0x2080, "zeroinferior"},      {0x1D2C, "Amod"},
      {0x00BD, "onehalf"},       {0x2153, "onethird"},          {0x1E9E, "Germandbls"},
      {0x0000, ""},              {0x0085, ""},                  {0x0194, "Gammaafrican"},
  };
  for (const auto& c : cases) EXPECT_EQ(Database().Suggested(c.CodePoint), c.Name) << std::hex << c.CodePoint;
}

TEST(UnicodeGlyphNames, WithoutScriptDataTheScriptWordStays) {
  const TDatabase& db = Database();
  // U+0100 is LATIN CAPITAL LETTER A WITH MACRON. With the script source its first word is
  // dropped, giving Amacron; with a null source the word stays in front.
  const TGlyphNameSources noScripts{&db.Names, &db.Standard, nullptr};
  EXPECT_EQ(GlyphNameFromUnicodeName(*db.Names.GetUnicodeCodePointInfo(0x0100), noScripts), "Latinamacron");
  // A record filled by hand: its bracketed name labels the start of a range, not a character, and
  // must give no glyph name.
  TUnicodeMapping range;
  range.UnicodeValue = 0x4E00;
  range.UnicodeName = "<CJK Ideograph, First>";
  range.GeneralCategory = TGeneralCategory::gcOtherLetter;
  EXPECT_EQ(SuggestedGlyphName(range, db.Sources()), "");
}

// fontTools' glyph lists judge: a suggested name that the Adobe Glyph List
// knows must stand for the same character there.
TEST(UnicodeGlyphNames, AgreesWithTheAdobeGlyphList) {
  const TDatabase& db = Database();
  std::string input;
  for (int i = 0; i < db.Names.Count(); ++i) {
    const std::string name = SuggestedGlyphName(*db.Names.Items(i), db.Sources());
    // The script splits each line into exactly two fields, so an empty name would stop it with an
    // error. U+0100 is sent as "100 Amacron".
    if (!name.empty()) input += SafeFormat("%x %s\n", {db.Names.Items(i)->UnicodeValue, name});
  }
  // A name that AGL2UV lacks is passed over and not counted as checked. The second test goes the
  // other way, from code point to name, for 20 to FF; it leaves out three codes, among them 2D,
  // which is named hyphenminus here.
  const std::string script = R"(
import sys
from fontTools import agl
checked = wrong = 0
for line in sys.stdin:
    cp, name = line.split()
    cp = int(cp, 16)
    if name in agl.AGL2UV:
        checked += 1
        if agl.AGL2UV[name] != cp:
            wrong += 1
            print("%04X %s is AGL %04X" % (cp, name, agl.AGL2UV[name]))
    if 0x20 <= cp <= 0xFF and cp in agl.UV2AGL and cp not in (0x2D, 0xAB, 0xBB) and agl.UV2AGL[cp] != name:
        wrong += 1
        print("%04X %s, AGLFN %s" % (cp, name, agl.UV2AGL[cp]))
print("checked", checked, "wrong", wrong)
)";
  const test::TProcessResult r = test::RunProcess({test::DebianPython(), "-c", script}, input);
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  EXPECT_NE(r.Output.find("wrong 0"), std::string::npos) << r.Output;
  // The run must also have checked something. The blank after the 0 limits the match to a count of
  // exactly zero.
  EXPECT_EQ(r.Output.find("checked 0 "), std::string::npos) << r.Output;
}

// The reviewed names of a sample of the database.
TEST(UnicodeGlyphNames, MatchesTheReviewedGoldenNames) {
  const TDatabase& db = Database();
  std::ifstream golden(test::FixturePath("suggestedglyphnames.txt"));
  ASSERT_TRUE(golden.good());
  std::string line, actual;
  int compared = 0, wrong = 0;
  while (std::getline(golden, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t semi = line.find(';');
    const int32_t code = static_cast<int32_t>(std::stoul(line.substr(0, semi), nullptr, 16));
    const TUnicodeMapping* m = db.Names.GetUnicodeCodePointInfo(code);
    if (!m) continue;  // a character of another database edition
    const std::string name = SuggestedGlyphName(*m, db.Sources());
    ++compared;
    // The expected name follows the semicolon. The count rises only on a difference and goes on
    // past 20, while just the first 20 are printed.
    if (name != line.substr(semi + 1) && ++wrong <= 20) ADD_FAILURE() << line << " now gives " << name;
  }
  // Records the database lacks are skipped above, so a minimum keeps the test from passing on few
  // comparisons.
  EXPECT_GT(compared, 3500);
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace vf
