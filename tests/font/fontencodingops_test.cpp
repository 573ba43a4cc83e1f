/*
 * Checks font-wide operations on names, characters and glyph membership. TLayeredFont supplies two
 * masters and a component that is used in the bold one without being drawn there, for the removal
 * of glyphs and the recomputing of flags. TPairFont supplies glyphs for the text file that pairs
 * code points with glyph names. Storing writes that file in code-point order; loading has to check
 * the whole text before it renames, so that a refused file leaves the names untouched.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font/charactercontainer.h"
#include "font/colorglyphs.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/univarsequences.h"
#include "fontdata/globalmetrics.h"
#include "foundation/exceptions.h"
#include "foundation/stream.h"
#include "outline/compositemember.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "support/fixtures.h"
#include "support/mutation.h"
#include "variation/fontmasters.h"
#include "variation/variationaxes.h"
#include "variation/varinstances.h"

namespace vf {
namespace {

using GF = TGlyphContainerFlag;

TEST(FontEncodingOps, DisplayAndFileNamesFromFamilyAndDefaultStyle) {
  struct TCase {
    std::string Family, Style, Display, File;
  };
  // "Regular" is left out of the display name but kept in the file name. From " Big-Test " both
  // lose the outer blanks, and the file name also loses the hyphen, which there divides family
  // from style. With no names at all, only the display name has a fallback.
  const TCase cases[] = {
      {"Test", "Bold", "Test Bold", "Test-Bold"},
      {"Test", "Regular", "Test", "Test-Regular"},
      {" Big-Test ", "", "Big-Test", "BigTest"},
      {"", "", "Font", ""},
  };
  for (const TCase& c : cases) {
    TFontContainer font;
    font.Init(false, 8);
    font.GlobalMetrics().fFontName.Clear();
    if (!c.Family.empty()) font.GlobalMetrics().fFontName.SetDefaultName(c.Family);
    if (!c.Style.empty()) font.GetDefaultVarInstance()->StyleName().SetDefaultName(c.Style);
    EXPECT_EQ(font.GetDisplayName(), c.Display) << c.Family << "/" << c.Style;
    EXPECT_EQ(font.CalcFileName(), c.File) << c.Family << "/" << c.Style;
  }
  // A variable font shows its family only.
  TFontContainer font;
  font.Init(false, 8);
  font.GlobalMetrics().fFontName.SetDefaultName("Test");
  font.GetDefaultVarInstance()->StyleName().SetDefaultName("Bold");
  // The axis alone makes the font variable: the style "Bold" is still set and yet no longer shown.
  font.AddVariationAxis(-1, false).InitByTag(TTag("wght"));
  EXPECT_EQ(font.GetDisplayName(), "Test");

  font.SetFontTestName("Probe");
  EXPECT_EQ(font.GlobalMetrics().fFontName.GetDefaultName(), "Probe");
  EXPECT_EQ(font.GetDefaultVarInstance()->NameFullFontName().GetDefaultName(), "Probe");
  EXPECT_EQ(font.GetDefaultVarInstance()->NamePostScript().GetDefaultName(), "Probe");
}

// "base" drawn in both masters, "accent" only in the default one and used
// by "composite", which has a bold layer; "orphan" only in the default.
struct TLayeredFont {
  TLayeredFont() {
    Font.Init(false, 8);
    TVariationAxis& axis = Font.AddVariationAxis(-1, false);
    axis.InitByTag(TTag("wght"));
    Bold = &Font.FontMasters().AddMaster(TVarTuple{1});
    Font.BeginUpdate();
    for (const char* name : {"base", "accent", "composite", "orphan"}) Font.AddGlyph()->SetName(name);
    Glyph("base")->Layers().ForceMaster(Bold, false);
    TGlyphLayerMaster& bold = Glyph("composite")->Layers().ForceMaster(Bold, false);
    TCompositeMember& m = bold.Outline().Elements().AddComponent()->Component();
    m.SetGlyph(Glyph("accent"));
    m.SetMatrix({1, 0, 0, 0, 1, 0, 0, 0, 1});
    Font.EndUpdate(false);
  }
  TGlyphContainer* Glyph(const std::string& aName) {
    TGlyphContainer* g = nullptr;
    Font.GlyphByName(aName, g);
    return g;
  }
  std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (int i = 0; i < Font.Count(); ++i) out.push_back(Font.Items(i)->Name());
    return out;
  }
  TFontContainer Font;
  TFontMaster* Bold = nullptr;
};

TEST(FontEncodingOps, GlyphsWithoutTheLayerGoUnlessAGlyphWithItUsesThem) {
  TLayeredFont f;
  // "orphan" and the glyphs 0 and 1 from Init have no bold layer and go. "accent" has none either
  // but stays, because the bold layer of "composite" uses it; its index falls from 3 to 1.
  f.Font.RemoveGlyphsWithoutLayer(f.Bold);
  EXPECT_EQ(f.Names(), (std::vector<std::string>{"base", "accent", "composite"}));
  EXPECT_EQ(f.Font.Items(1)->GlyphIndex(), 1);
  EXPECT_FALSE(f.Font.IsUpdating());
}

TEST(FontEncodingOps, MemberFlagsAreRecomputed) {
  TLayeredFont f;
  f.Font.BeginUpdate();
  TGlyphContainer* base = f.Glyph("base");
  TGlyphContainer* orphan = f.Glyph("orphan");
  TCompositeMember& m = f.Glyph("composite")->Layers().DefaultMaster()->Outline().Elements().AddComponent()->Component();
  m.SetGlyph(base);
  f.Font.AddColorLayer(orphan->GlyphIndex(), f.Glyph("accent")->GlyphIndex(), 0);
  f.Font.UniVarSequences().AddSequence(0x2A, 0xFE00, orphan);
  // Plants a stale flag: no glyph uses "orphan" as a component, so the update has to take
  // gfIsCompositeGlyphMember away while it adds gfUVS for the sequence.
  orphan->DoFlagChange({GF::gfIsCompositeGlyphMember, GF::gfMatch}, {});
  f.Font.EndUpdate(false);

  f.Font.UpdateGlyphMemberFlags();
  EXPECT_TRUE(base->Flags().Contains(GF::gfIsCompositeGlyphMember));
  EXPECT_TRUE(f.Glyph("accent")->Flags().Contains(GF::gfIsColorGlyphMember));
  EXPECT_TRUE(orphan->Flags().Contains(GF::gfUVS));
  EXPECT_FALSE(orphan->Flags().Contains(GF::gfIsCompositeGlyphMember));
  EXPECT_TRUE(orphan->Flags().Contains(GF::gfMatch));  // not a member flag: kept

  f.Font.ClearFlags({GF::gfUVS});
  EXPECT_FALSE(orphan->Flags().Contains(GF::gfUVS));
  EXPECT_TRUE(orphan->Flags().Contains(GF::gfMatch));
  // An empty set means all flags, not none.
  f.Font.ClearFlags({});
  EXPECT_TRUE(orphan->Flags().Empty());
}

TEST(FontEncodingOps, NameDictionaryKeepsTheFirstOfTwoGlyphsOfOneName) {
  TFontContainer font;
  font.Init(false, 8);
  font.BeginUpdate();
  font.AddGlyph()->SetName("a");
  font.AddGlyph()->SetName("a");
  font.EndUpdate(false);
  // The fast search lasts until EndFastGlyphNameSearch. Init's two glyphs come first, so Items(2)
  // is the earlier of the two named "a".
  font.BeginFastGlyphNameSearch();
  TGlyphContainer* found = nullptr;
  EXPECT_TRUE(font.GlyphByName("a", found));
  EXPECT_EQ(found, font.Items(2));
  font.EndFastGlyphNameSearch();
}

TEST(FontEncodingOps, RemovedCharacterLeavesItsGlyph) {
  TFontContainer font;
  font.Init(false, 8);
  font.BeginUpdate();
  // Init maps both U+0020 and U+00A0 to glyph 1. The removal takes effect within the update: the
  // lookup fails at once, and the glyph's map count drops from 2 to 1.
  TCharacterContainer* nbsp = font.CharacterByCodepoint(0xA0);
  ASSERT_NE(nbsp, nullptr);
  font.RemoveCharacter(nbsp);
  EXPECT_EQ(font.CharacterByCodepoint(0xA0), nullptr);
  EXPECT_EQ(font.Items(1)->MapCount(), 1);
  font.EndUpdate();
  EXPECT_EQ(font.Characters().Count(), 1);
}

// --- the code-point and glyph-name pair file

// Glyphs named after their characters as fonts name them: "A", "uni0416"
// (its own uniXXXX name, left out of the file), a private-use glyph and a
// supplementary-plane one.
struct TPairFont {
  // The code points are not added in rising order, so the sorted rows of the stored file cannot
  // come from glyph order. With Init's two glyphs in front, "A" is glyph 2 and "B" glyph 6.
  TPairFont() {
    Font.Init(false, 8);
    Font.BeginUpdate();
    Add(0x41, "A");
    Add(0x416, "uni0416");
    Add(0xE000, "private");
    Add(0x1F600, "grinning");
    Add(0x42, "B");
    Font.EndUpdate(false);
  }
  void Add(int32_t aCodepoint, const std::string& aName) { Font.AddCharacterEx(aCodepoint)->SetName(aName); }
  std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (int i = 0; i < Font.Count(); ++i) out.push_back(Font.Items(i)->Name());
    return out;
  }
  TFontContainer Font;
};

TEST(FontEncodingOps, PairFileListsTheNamesNotMadeFromTheCodepoint) {
  TPairFont f;
  const test::TScratch folder("pairfile");
  const std::string path = folder.fPath + "/pairs.txt";
  f.Font.StoreCodepointGlyphNamePairs(path);
  const std::vector<uint8_t> bytes = test::ReadFileBytes(path);
  // "space" has two rows, one per code point. Codes have at least four hexadecimal digits, and
  // 1F600 takes five. The private-use glyph has no row, so below g4 keeps its name, as g3 does for
  // U+0416.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0020;space\r\n0041;A\r\n0042;B\r\n00A0;space\r\n1F600;grinning\r\n");

  TPairFont g;
  g.Font.BeginUpdate();
  for (int i = 0; i < g.Font.Count(); ++i) g.Font.Items(i)->SetName("g" + std::to_string(i));
  g.Font.EndUpdate(false);
  g.Font.LoadCodepointGlyphNamePairs(path);
  EXPECT_EQ(g.Names(), (std::vector<std::string>{"g0", "space", "A", "g3", "g4", "grinning", "B"}));
}

TEST(FontEncodingOps, PairFileNamesTakenByAnotherGlyphGetASuffix) {
  TPairFont f;
  // Lines may end in LF or CRLF. Glyph 2 wants "B", still held by glyph 6, and becomes "B.1"; the
  // glyph of U+0416 gets "B.2"; then glyph 6 takes "A", which glyph 2 has given up.
  f.Font.LoadCodepointGlyphNamePairsFromText("0041;B\n0416;B\n0042;A\r\n");
  EXPECT_EQ(f.Names(), (std::vector<std::string>{".notdef", "space", "B.1", "B.2", "private", "grinning", "A"}));
}

TEST(FontEncodingOps, BadPairFilesRenameNothing) {
  // Where a good line comes before the bad one, "Alpha" must not appear either, so renaming line
  // by line while reading would fail here. The last two cases are about size: a name of 256
  // characters and a text one byte longer than 16 MiB.
  const std::string cases[] = {
      "0041;Alpha\n0042\n",          // no semicolon
      "0041;Alpha\n;B\n",            // no code point
      "0041;Alpha\n0G41;B\n",        // not hexadecimal
      "0041;Alpha\n1234567;B\n",     // seven digits
      "0041;Alpha\n110000;B\n",      // beyond Unicode
      "0041;Alpha\n0042;\n",         // no name
      "0041;Alpha\n0042;B C\n",      // a blank in the name
      "0041;Alpha\n0042;B\tC\n",     // a control character
      "0041;" + std::string(256, 'x') + "\n",
      std::string(16 * 1024 * 1024 + 1, '\n'),
  };
  for (const std::string& text : cases) {
    TPairFont f;
    const std::vector<std::string> before = f.Names();
    EXPECT_THROW(f.Font.LoadCodepointGlyphNamePairsFromText(text), EReadError) << text.substr(0, 40);
    EXPECT_EQ(f.Names(), before);
    EXPECT_FALSE(f.Font.IsUpdating());
  }
  TPairFont f;
  EXPECT_NE(test::ExceptionMessage([&] { f.Font.LoadCodepointGlyphNamePairsFromText("0041;A\n0042\n"); })
                .find("Line 2"),
            std::string::npos);
  EXPECT_THROW(f.Font.LoadCodepointGlyphNamePairs("/nonexistent/pairs.txt"), EFOpenError);
}

TEST(FontEncodingOps, TruncatedAndCorruptedPairFilesEitherLoadOrRefuse) {
  TPairFont f;
  const test::TScratch folder("pairmutations");
  const std::string path = folder.fPath + "/pairs.txt";
  f.Font.StoreCodepointGlyphNamePairs(path);
  const std::vector<uint8_t> bytes = test::ReadFileBytes(path);
  int refused = 0;
  // A damaged text may still be valid, so loading without an exception passes. An exception of
  // another type fails the test, and the final count makes sure that some texts really were
  // refused.
  for (const test::TMutation& m : test::Mutations(bytes, 26)) {
    TPairFont g;
    const std::vector<std::string> before = g.Names();
    try {
      g.Font.LoadCodepointGlyphNamePairsFromText(std::string(m.fBytes.begin(), m.fBytes.end()));
    } catch (const EReadError&) {
      ++refused;
      EXPECT_EQ(g.Names(), before) << m.fWhat;
    }
  }
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace vf
