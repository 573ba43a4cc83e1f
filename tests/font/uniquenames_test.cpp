/*
 * Checks how glyphs get unique names and how names are proposed from the substitutions that
 * produce them. TUniqueNameList hands out names and numbers the repeated ones; the TSources helper
 * gathers ligature and single sources, whose proposals combine base names with a suffix from a
 * component or a feature. The RenamingRun tests drive TNewNames over a font: glyphs are recorded
 * with their old names, cleared, and then renamed. Their fixture loads the process-wide glyph name
 * lists.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font/uniquenames.h"
#include "namingfont.h"
#include "referencedatasuite.h"

namespace vf {
namespace {

TEST(UniqueNameList, NumbersTakenNamesFromTheLastNumberUsed) {
  TUniqueNameList list;
  EXPECT_EQ(list.ForceUniqueName("a"), "a");
  EXPECT_EQ(list.ForceUniqueName("a"), "a.1");
  EXPECT_EQ(list.ForceUniqueName("a"), "a.2");
  // The number is appended to the whole taken name; the final 1 is not counted up.
  EXPECT_EQ(list.ForceUniqueName("a.1"), "a.1.1");
  // Names differing in case are different names.
  EXPECT_EQ(list.ForceUniqueName("A"), "A");
  // A handed-out candidate is skipped.
  EXPECT_EQ(list.ForceUniqueName("b.1"), "b.1");
  EXPECT_EQ(list.ForceUniqueName("b"), "b");
  EXPECT_EQ(list.ForceUniqueName("b"), "b.2");
  EXPECT_EQ(list.Count(), 8);
}

TEST(UniqueNameList, NumberedNamesStayWithinSixtyThreeCharacters) {
  TUniqueNameList list;
  const std::string long63(63, 'x');
  // A name at the limit passes unchanged the first time. To fit ".1" into 63 characters the repeat
  // is cut to 61, whether it had 63 or 62.
  EXPECT_EQ(list.ForceUniqueName(long63), long63);
  EXPECT_EQ(list.ForceUniqueName(long63), std::string(61, 'x') + ".1");
  const std::string long62(62, 'y');
  list.ForceUniqueName(long62);
  EXPECT_EQ(list.ForceUniqueName(long62), std::string(61, 'y') + ".1");
  // Characters, not bytes: a name of 62 two-byte letters is cut as letters.
  std::string umlauts;
  for (int i = 0; i < 62; ++i) umlauts += "\xC3\xA4";
  list.ForceUniqueName(umlauts);
  const std::string numbered = list.ForceUniqueName(umlauts);
  EXPECT_EQ(numbered, umlauts.substr(0, 61 * 2) + ".1");
}

// Sources of one glyph as the layout adds them.
struct TSources {
  test::TNamingFont Font;
  TNewNames Names;
  // Data is constructed from Names, so Names has to be declared before it.
  TFontGlyphNameData Data{Names};
  TGlyphContainer* Glyph(const std::string& aName) { return Font.Add(aName); }
  TGNDSubst& Ligature(const std::vector<std::string>& aComponents) {
    auto& source = static_cast<TGNDSubst&>(Data.AddFromLigature());
    for (const std::string& c : aComponents) source.Glyphs.push_back(Glyph(c));
    return source;
  }
  TGNDSubst& Single(const std::string& aFrom) {
    auto& source = static_cast<TGNDSubst&>(Data.AddFromSingle());
    source.Glyphs.push_back(Glyph(aFrom));
    return source;
  }
};

TEST(GlyphNameProposal, LigaturesJoinBasesAndTakeTheirJoiningPosition) {
  struct TCase {
    std::vector<std::string> Components;
    std::string FeatureSuffix, Base, Suffix;
  };
  // The suffix comes from the components first and the feature last. Init with fina gives isol,
  // init with medi gives init, and medi with fina gives fina, also in capitals. Without joining
  // forms the first component's suffix wins, so f.sc and i.alt give sc, and liga or dlig is used
  // when no component has a suffix. The ending -ar appears once, behind the joined base.
  const TCase cases[] = {
      {{"lam.init", "alef.fina"}, "rlig", "lam_alef", "isol"},
      {{"f", "i"}, "liga", "f_i", "liga"},
      {{"beh.init", "meem.medi"}, "", "beh_meem", "init"},
      {{"beh.medi", "meem.FINA"}, "", "beh_meem", "fina"},
      {{"lam-ar.init", "alef-ar.fina"}, "rlig", "lam_alef-ar", "isol"},
      {{"f.sc", "i.alt"}, "liga", "f_i", "sc"},
      {{"T", "h"}, "dlig", "T_h", "dlig"},
  };
  for (const TCase& c : cases) {
    TSources s;
    TGNDSubst& source = s.Ligature(c.Components);
    source.fFeatureSuffix = c.FeatureSuffix;
    const TGlyphNameInfo info = source.NameFromLigature();
    EXPECT_TRUE(info.Valid) << c.Components[0];
    EXPECT_EQ(info.Base, c.Base) << c.Components[0];
    EXPECT_EQ(info.Suffix, c.Suffix) << c.Components[0];
    EXPECT_FALSE(source.NameFromSingle().Valid);
  }
  // One nameless component, or a single glyph, proposes nothing.
  TSources s;
  EXPECT_FALSE(s.Ligature({"f", ""}).NameFromLigature().Valid);
  EXPECT_FALSE(s.Ligature({"f"}).NameFromLigature().Valid);
}

TEST(GlyphNameProposal, SinglesKeepTheSourceSuffixOrTakeTheFeatures) {
  TSources s;
  // The suffix of the source glyph outranks the feature: sc stays although the feature says smcp.
  // A hyphenated ending belongs to the base, so beh-ar takes init after it.
  TGNDSubst& sc = s.Single("a.sc");
  sc.fFeatureSuffix = "smcp";
  const TGlyphNameInfo fromSc = sc.NameFromSingle();
  EXPECT_TRUE(fromSc.Valid);
  EXPECT_EQ(fromSc.Base, "a");
  EXPECT_EQ(fromSc.Suffix, "sc");
  TGNDSubst& plain = s.Single("beh-ar");
  plain.fFeatureSuffix = "init";
  EXPECT_EQ(plain.NameFromSingle().Base, "beh-ar");
  EXPECT_EQ(plain.NameFromSingle().Suffix, "init");
  EXPECT_FALSE(s.Single("").NameFromSingle().Valid);
}

TEST(GlyphNameProposal, SuffixesGoToTheNewSourcesAndOrderThem) {
  TSources s;
  s.Single("a");
  // SetSuffix labels the sources added since the previous call, so the one for ss01 below covers
  // both b and c.
  s.Data.SetSuffix("aalt");
  s.Single("b");
  s.Single("c");
  s.Data.SetSuffix("ss01");
  s.Single("d");
  s.Data.SetSuffix("salt");
  s.Ligature({"e", "f"});
  s.Data.SetSuffix("liga");
  s.Single("g");
  s.Data.SetSuffix("cv01");
  ASSERT_EQ(s.Data.Count(), 6);
  s.Data.SortByPreferredPrefix();
  std::vector<std::string> order;
  for (int i = 0; i < s.Data.Count(); ++i) order.push_back(s.Data[i].fFeatureSuffix);
  EXPECT_EQ(order, (std::vector<std::string>{"liga", "salt", "cv01", "ss01", "ss01", "aalt"}));
  EXPECT_FALSE(s.Data[0].fSingleSource);
  EXPECT_EQ(s.Data[3].Glyphs.front()->Name(), "b");  // equal suffixes keep their order
}

TEST(GlyphNameProposal, TheFirstValidSourceNamesAGlyphOnlyOnce) {
  TSources s;
  s.Data.Glyph = s.Glyph("");
  s.Single("");  // a nameless source is passed over
  s.Single("a");
  s.Data.SetSuffix("smcp");
  EXPECT_TRUE(s.Data.AllowNameFrom());
  EXPECT_TRUE(s.Data.NameFromSubstitute());
  EXPECT_EQ(s.Data.GeneratedBase, "a");
  EXPECT_EQ(s.Data.GeneratedSuffix, "smcp");
  EXPECT_EQ(s.Data.ReboundStatus, TReboundStatus::rsFound);
  // Once the status is rsFound no second name is derived; setting rsRebound permits one more,
  // which ends in rsReboundFound.
  EXPECT_FALSE(s.Data.NameFromSubstitute());
  s.Data.ReboundStatus = TReboundStatus::rsRebound;
  EXPECT_TRUE(s.Data.NameFromSubstitute());
  EXPECT_EQ(s.Data.ReboundStatus, TReboundStatus::rsReboundFound);
}

class RenamingRun : public test::ReferenceDataSuite {};

TEST_F(RenamingRun, SmartRenamesCarryTheNewBaseToSuffixedGlyphs) {
  test::TNamingFont f;
  TGlyphContainer* a = f.Add("A", 0x41);
  TGlyphContainer* sc = f.Add("A.sc");
  TGlyphContainer* alt = f.Add("A.alt");
  TGlyphContainer* other = f.Add("B.sc");
  TNewNames names;
  // The glyph must be recorded before its name is cleared, as the old name supplies the base and
  // suffix used later.
  for (TGlyphContainer* g : {a, sc, alt, other}) names.AddFromGlyph(g).Glyph->SetName("");
  names.SetNewNameSmart(0, "Alpha");
  names.SetNewName(2, "kept");
  // Alpha reaches A.sc because its old base was A and it is still nameless; B.sc has another base
  // and stays empty.
  names.ProcessSmartOnes();
  EXPECT_EQ(a->Name(), "Alpha");
  EXPECT_EQ(sc->Name(), "Alpha.sc");
  EXPECT_EQ(alt->Name(), "kept");  // a named glyph is left alone
  EXPECT_EQ(other->Name(), "");
  EXPECT_TRUE(names[0].SmartRename());
  EXPECT_EQ(names[1].OriginalName, "A.sc");
  EXPECT_EQ(names[1].Original().Suffix, "sc");
}

TEST_F(RenamingRun, EmptyNamesBecomeCodePointOrIndexNames) {
  test::TNamingFont f;
  while (f.Font.Count() < 57) f.Add("x" + std::to_string(f.Font.Count()));
  TGlyphContainer* unmapped = f.Add("old");
  TGlyphContainer* again = f.Add("old2");
  TGlyphContainer* mapped = f.Add("", 0x50000);  // unassigned: no listed name
  ASSERT_EQ(unmapped->GlyphIndex(), 57);
  TNewNames names;
  names.AddFromGlyph(unmapped);
  names.AddFromGlyph(again);
  names.AddFromGlyph(mapped);
  // Reserving glyph58 forces a number on the second glyph, whose index is 58; the first finds
  // glyph57 free, and the third is named by its code point.
  names.UniqueNames().ForceUniqueName("glyph58");
  for (int i = 0; i < names.Count(); ++i) names[i].Glyph->SetName("");
  names.SetNewName(0, "");
  names.SetNewName(1, "");
  names.SetNewName(2, "");
  EXPECT_EQ(unmapped->Name(), "glyph57");
  EXPECT_EQ(again->Name(), "glyph58.1");
  EXPECT_EQ(mapped->Name(), "u50000");
  // A taken default name is numbered like any other.
  TGlyphContainer* next = f.Add("");
  names.AddFromGlyph(next);
  // The 57 fillers and three more glyphs come before this one, so its index is 60.
  names.UniqueNames().ForceUniqueName("glyph60");
  names.SetNewName(3, "");
  EXPECT_EQ(next->Name(), "glyph60.1");
}

TEST_F(RenamingRun, OldNamesComeBackWhenTheirPartsExpand) {
  test::TNamingFont f;
  TGlyphContainer* liga = f.Add("uni0066_uni0069.liga");
  TGlyphContainer* opaque = f.Add("swash7");
  TGlyphContainer* nameless = f.Add("");
  TNewNames names;
  for (TGlyphContainer* g : {liga, opaque, nameless}) names.AddFromGlyph(g).Glyph->SetName("");
  // A name returns when its parts can be resolved: uni0066 is f and uni0069 is i, hence f_i.liga.
  // The name swash7 does not expand, so that glyph stays nameless instead of getting its old name
  // back.
  for (int i = 0; i < names.Count(); ++i) names.SetNewAsOriginal(i);
  EXPECT_EQ(liga->Name(), "f_i.liga");
  EXPECT_EQ(opaque->Name(), "");
  EXPECT_EQ(nameless->Name(), "");
}

}  // namespace
}  // namespace vf
