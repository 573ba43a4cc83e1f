// The recipe catalogues: the XML reader on a table of small documents, the
// shipped recipe file, and the anchor-based catalogue built from the Unicode
// data.
#include <gtest/gtest.h>

#include <string>

#include "compositesfixture.h"
#include "project/compositecatalogues.h"
#include "support/fixtures.h"

namespace vf {
namespace {

// Each test loads a catalogue and checks the recipes, warnings and lookups that come out of it.
// Small documents are built by RecipeDocument, mostly around kRecipeAacute, and parsed by
// LoadFromText, while the shipped file goes through LoadFromFile. The last test only reads the
// shared anchor-based instance. The fixture loads the Unicode data, scripts and standard glyph
// names once for the suite, so a test that replaced them would affect the ones after it.
class CompositeCatalogues : public test::CompositesFixture {};

// aRoot goes into both the opening and the closing tag, so a case can change the root name and the
// document stays well formed. aComposites is inserted without escaping.
std::string RecipeDocument(const std::string& aRoot, const std::string& aComposites) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + aRoot + "><Composites>" + aComposites + "</Composites></" +
         aRoot + ">";
}

// StoresEveryField checks what these values turn into: padded ids and names, mixed case in
// "bottom" and "TRUE", and an XPos above the 16-bit range. Change the two together.
const char* const kRecipeAacute =
    "<Composite><GlyphMapping>193</GlyphMapping>"
    "<Member id=\" base \"><GlyphMapping>65</GlyphMapping><UseMetrics>true</UseMetrics></Member>"
    "<Member id=\"mark\"><GlyphMapping>769</GlyphMapping><GlyphName> acutecomb </GlyphName><Pos>Auto</Pos>"
    "<Base>base</Base><XPos>70000</XPos><XScale>0.5</XScale></Member>"
    "<AlignVertical><Source><Member>base</Member><Position>Top</Position><Offset>50%</Offset></Source>"
    "<Dest><Member>mark</Member><Position>bottom</Position><Offset>0.25em</Offset></Dest></AlignVertical>"
    "<RSB>40</RSB><SwapSB>TRUE</SwapSB></Composite>";

TEST_F(CompositeCatalogues, ReadsRecipesAndStopsAtTheFirstFault) {
  struct TCase {
    const char* Name;
    std::string Document;
    int Recipes;     // read before the load ended
    // Follows the fault, not the recipe count: a root of another name gives no recipes and still
    // no warning.
    bool Warned;
  };
  // A valid recipe that counts when it stands before a fault and must not be read when it stands
  // after one.
  const std::string second = "<Composite><GlyphName>x.alt</GlyphName><Member><GlyphMapping>120</GlyphMapping></Member></Composite>";
  // In the unknown element case the first recipe counts, the one holding Colour does not, and the
  // valid one behind it is never reached: 1, not 2.
  const TCase cases[] = {
      {"root in lower case", RecipeDocument("data", kRecipeAacute), 1, false},
      {"root of another name", RecipeDocument("Recipes", kRecipeAacute), 0, false},
      {"comments and text are passed over", RecipeDocument("Data", std::string("<!-- c -->text") + kRecipeAacute), 1, false},
      {"unknown element keeps the recipes before", RecipeDocument("Data", std::string(kRecipeAacute) + "<Composite><Colour>1</Colour></Composite>" + second), 1, true},
      {"empty integer", RecipeDocument("Data", second + "<Composite><GlyphMapping></GlyphMapping></Composite>"), 1, true},
      {"bad offset %5", RecipeDocument("Data", second + "<Composite><AlignHorizontal><Source><Offset>%5</Offset></Source></AlignHorizontal></Composite>"), 1, true},
      {"malformed XML", "<Data><Composites><Composite>", 0, true},
      {"document type refused", "<!DOCTYPE Data [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><Data><Composites><Composite><GlyphName>&e;</GlyphName></Composite></Composites></Data>", 0, true},
  };
  for (const TCase& c : cases) {
    TCommonCompositesInstance catalogue;
    // Faults in the text are expected as warnings. An exception here would fail the test.
    catalogue.LoadFromText(c.Document);
    EXPECT_EQ(catalogue.Count(), c.Recipes) << c.Name;
    EXPECT_EQ(!catalogue.Warnings().empty(), c.Warned) << c.Name;
  }
}

TEST_F(CompositeCatalogues, StoresEveryField) {
  TCommonCompositesInstance catalogue;
  catalogue.LoadFromText(RecipeDocument("Data", kRecipeAacute));
  ASSERT_EQ(catalogue.Count(), 1);
  const TCommonComposite& r = catalogue.Get(0);
  EXPECT_EQ(r.CodePoint(), 193);
  EXPECT_TRUE(r.FSetRSB);
  EXPECT_EQ(r.FRSB, 40);
  EXPECT_TRUE(r.FSwapSB);
  ASSERT_EQ(r.Count(), 2);
  EXPECT_EQ(r.Get(0).ObjectId(), "base");
  EXPECT_TRUE(r.Get(0).FUseMetrics);
  EXPECT_EQ(r.Get(1).fGlyphNames, std::vector<std::string>{"acutecomb"});
  EXPECT_TRUE(r.Get(1).AutoPos());
  // 70000 - 65536 = 4464 is the value that remains.
  EXPECT_EQ(r.Get(1).FXPos, static_cast<int16_t>(70000));  // kept in 16 bits
  EXPECT_EQ(r.Get(1).FXScale, 0.5);
  EXPECT_EQ(r.Get(1).MasterCodePoint(), 769);
  // The lookup ignores case and surrounding blanks, while an empty id matches no member.
  EXPECT_EQ(r.GetMemberCompositeGlyphMemberIndex(" MARK "), 1);
  EXPECT_EQ(r.GetMemberCompositeGlyphMemberIndex(""), -1);
  ASSERT_EQ(r.AlignmentCount(), 1);
  const TCommonCompositeAlign& a = r.GetAlignmentItem(0);
  EXPECT_EQ(a.GetName(), "AlignVertical");
  EXPECT_EQ(a.FSourcePosition, TAlignmentPosition::apTop);
  EXPECT_EQ(a.FSourceOffsetType, TAlignmentOffsetType::aotPercentage);
  // A percentage is stored as a fraction, 50% as 0.5, whereas 0.25em keeps its number and only the
  // type tells the unit.
  EXPECT_DOUBLE_EQ(a.FSourceOffset, 0.5);
  EXPECT_EQ(a.FDestPosition, TAlignmentPosition::apBottom);
  EXPECT_EQ(a.FDestOffsetType, TAlignmentOffsetType::aotEm);
  EXPECT_DOUBLE_EQ(a.FDestOffset, 0.25);
  EXPECT_EQ(a.FDestMemberType, TAlignmentMemberType::amtCompositeGlyphMember);

  // A member with two attributes gets no id; the later of two recipes wins.
  TCommonCompositesInstance two;
  two.LoadFromText(RecipeDocument("Data", "<Composite><GlyphMapping>193</GlyphMapping><Member id=\"a\" x=\"1\"/></Composite>" +
                                              std::string(kRecipeAacute)));
  ASSERT_EQ(two.Count(), 2);
  EXPECT_EQ(two.Get(0).Get(0).ObjectId(), "");
  // Both recipes map 193, so comparing addresses shows which of them was found.
  EXPECT_EQ(two.GetByGlyphCodePoint(193), &two.Get(1));
  EXPECT_EQ(two.GetByGlyphCodePoint(-1), nullptr);
  // Neither recipe has a glyph name of its own, and an empty key must not match that.
  EXPECT_EQ(two.GetByGlyphName(""), nullptr);
}

TEST_F(CompositeCatalogues, ShippedFileAndMissingFile) {
  TCommonCompositesInstance shipped;
  shipped.LoadFromFile(std::string(VF_BUILD_DATA_DIR) + "/Composites/CompositeData.xml");
  // The streamed message is evaluated only when the expectation fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(shipped.Warnings().empty()) << shipped.Warnings().front();
  EXPECT_GT(shipped.Count(), 500);
  const TCommonComposite* eacute = shipped.GetByGlyphCodePoint(0xE9);
  ASSERT_NE(eacute, nullptr);
  ASSERT_EQ(eacute->Count(), 2);
  EXPECT_EQ(eacute->Get(0).FirstCodePoint(), 0x65);
  EXPECT_EQ(eacute->Get(1).FirstCodePoint(), 0x301);
  EXPECT_TRUE(eacute->Get(1).AutoPos());

  TCommonCompositesInstance missing;
  // Unlike faulty text, a file that cannot be opened throws, and the catalogue stays empty.
  EXPECT_THROW(missing.LoadFromFile("/nonexistent/CompositeData.xml"), std::exception);
  EXPECT_EQ(missing.Count(), 0);
}

TEST_F(CompositeCatalogues, AnchorBasedCatalogueFromTheUnicodeData) {
  const TCommonCompositesInstance& catalogue = TAnchorComposites::Instance();
  struct TCase {
    int32_t CodePoint;
    std::vector<int32_t> Members;  // empty: no recipe
  };
  // Members are compared in order, base first. Several differ from the plain Unicode
  // decomposition: 0x123 and 0x122 both decompose with 0x327 but use 0x312 and 0x326, 0xED takes
  // the dotless 0x131, and 0xD8 has no decomposition at all.
  const TCase cases[] = {
      {0xE9, {0x65, 0x301}},          {0x123, {0x67, 0x312}},          {0x122, {0x47, 0x326}},
      {0xED, {0x131, 0x301}},         {0x10F, {0x64, 0x315}},          {0x1D7, {0x55, 0x308, 0x301}},
      {0x419, {0x418, 0x306}},        {0xD8, {0x4F, 0x338}},           {0xB4, {}},
      {0x3AC, {}},                    {0x2000, {}},
  };
  for (const TCase& c : cases) {
    const TCommonComposite* recipe = catalogue.GetByGlyphCodePoint(c.CodePoint);
    if (c.Members.empty()) {
      EXPECT_EQ(recipe, nullptr) << std::hex << c.CodePoint;
      continue;
    }
    ASSERT_NE(recipe, nullptr) << std::hex << c.CodePoint;
    std::vector<int32_t> members;
    for (int i = 0; i < recipe->Count(); ++i) members.push_back(recipe->Get(i).FirstCodePoint());
    EXPECT_EQ(members, c.Members) << std::hex << c.CodePoint;
  }
  const TCommonComposite* named = catalogue.GetByGlyphName("idotaccent");
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->Get(1).FirstCodePoint(), 0x307);
  // Code points ascending first, then the named recipes.
  bool sorted = true, named_seen = false;
  for (int i = 1; i < catalogue.Count(); ++i) {
    const TCommonComposite& a = catalogue.Get(i - 1);
    const TCommonComposite& b = catalogue.Get(i);
    // A negative code point marks a recipe that is known by name only.
    if (b.CodePoint() < 0) named_seen = true;
    // Equal neighbours fail as well, so a code point may not occur twice in a row.
    if (a.CodePoint() >= 0 && b.CodePoint() >= 0 && a.CodePoint() >= b.CodePoint()) sorted = false;
    if (a.CodePoint() < 0 && b.CodePoint() >= 0) sorted = false;
  }
  EXPECT_TRUE(sorted);
  EXPECT_TRUE(named_seen);
}

}  // namespace
}  // namespace vf
