#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "font/fontnamingops.h"
#include "font/uniquenames.h"
#include "namingfont.h"
#include "outline/compositemember.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "outline/outlinemetrics.h"
#include "realfontsample.h"
#include "referencedatasuite.h"

namespace vf {
namespace {

void AddComponent(TGlyphContainer& aGlyph, TGlyphContainer& aComponent) {
  aGlyph.MainOutline()->Elements().AddComponent()->Component().SetGlyph(&aComponent);
}

TEST(GlyphNaming, UniqueGlyphNamesCountOnWithThreeDigits) {
  test::TNamingFont f;
  TGlyphContainer* a = f.Add("a");
  f.Add("a.001");
  TGlyphContainer* b = f.Add("b.005");
  f.Add("b.005");
  while (f.Font.Count() < 7) f.Add("x" + std::to_string(f.Font.Count()));
  TGlyphContainer* seven = f.Add("");
  EXPECT_EQ(f.Font.ForceUniqueGlyphName(seven, "a"), "a.002");
  EXPECT_EQ(f.Font.ForceUniqueGlyphName(seven, ""), "Glyph.007");
  EXPECT_EQ(f.Font.ForceUniqueGlyphName(a, "a"), "a");  // its own name is no clash
  EXPECT_EQ(f.Font.ForceUniqueGlyphName(b, "b.005"), "b.006");
  EXPECT_EQ(f.Font.ForceUniqueGlyphName(seven, "b.005"), "b.006");
}

TEST(GlyphNaming, ExportNamesAreNumberedAndEmptyOnesCounted) {
  test::TNamingFont f;
  f.Add("a");
  f.Add("a");
  f.Add("");
  f.Add("(x)");
  f.Add("");
  f.Add(".notdef");
  f.Font.ForceValidPostScriptNames(true);
  // Without the program's name lists the space's code point gives uni0020;
  // only the first .notdef keeps its name.
  EXPECT_EQ(f.Names(), (std::vector<std::string>{".notdef", "uni0020", "a", "a.1", "_1", "x", "_2", ".notdef.1"}));
}

TEST(GlyphNaming, ExportNamesOfABigFontKeepGlyphOrderInClashes) {
  // Enough glyphs for the names from code points to be made on all cores;
  // the names that read other glyphs and the numbering follow glyph order.
  test::TNamingFont f;
  constexpr int kMapped = 9000;
  f.Font.BeginUpdate();
  for (int i = 0; i < kMapped; ++i) {
    TGlyphContainer* glyph = f.Font.AddGlyph();
    glyph->SetName("x");
    f.Font.AddCharacter(0x4E00 + i, glyph->GlyphIndex());
  }
  f.Font.EndUpdate(false);
  f.Add("uni4E00");
  f.Add("pua", 0xE000);
  f.Add(".notdef");
  f.Font.ForceValidPostScriptNames(true);
  EXPECT_EQ(f.Name(0), ".notdef");
  EXPECT_EQ(f.Name(2), "uni4E00");
  EXPECT_EQ(f.Name(kMapped + 1), "uni7127");
  EXPECT_EQ(f.Name(kMapped + 2), "uni4E00.1");
  EXPECT_EQ(f.Name(kMapped + 3), "pua");
  EXPECT_EQ(f.Name(kMapped + 4), ".notdef.1");
}

TEST(GlyphNaming, ExportNamesOfUnmappedGlyphsReadOtherGlyphsOnAllCores) {
  // Ligature names of unmapped glyphs read their components' preferred code
  // points, which are sorted on first reading: a component whose code points
  // were given out of order names the same whoever reads it first.
  test::TNamingFont f;
  constexpr int kPairs = 5000;
  const int first = f.Font.Count();
  f.Font.BeginUpdate();
  for (int i = 0; i < kPairs; ++i) {
    TGlyphContainer* glyph = f.Font.AddGlyph();
    glyph->SetName("g" + std::to_string(i));
    f.Font.AddCharacter(0x4E00 + i, glyph->GlyphIndex());
    if (i == 1) f.Font.AddCharacter(0x41, glyph->GlyphIndex());
  }
  for (int i = 0; i < kPairs; ++i) f.Font.AddGlyph()->SetName("g" + std::to_string(i) + "_g" + std::to_string((i + 1) % kPairs));
  f.Font.EndUpdate(false);
  f.Font.ForceValidPostScriptNames(true);
  EXPECT_EQ(f.Name(first), "uni4E00");
  // (Without the program's name lists A is uni0041.)
  EXPECT_EQ(f.Name(first + 1), "uni0041");
  EXPECT_EQ(f.Name(first + kPairs), "uni4E000041");
  EXPECT_EQ(f.Name(first + kPairs + 1), "uni00414E02");
  EXPECT_EQ(f.Name(first + kPairs + 2), "uni4E024E03");
  EXPECT_EQ(f.Name(first + 2 * kPairs - 1), "uni61874E00");
}

TEST(GlyphNaming, BasicUniqueNamesAreTrimmedShortAndUnique) {
  test::TNamingFont f;
  f.Add(" b ");
  f.Add("b");
  f.Add(std::string(64, 'x'));
  f.Add("");
  f.Add(std::string(63, 'y'));
  f.Add(std::string(63, 'y'));
  f.Font.ForceBasicUniqueGlyphNames();
  const std::vector<std::string> names = f.Names();
  EXPECT_EQ(names[2], "b");
  EXPECT_EQ(names[3], "b.1");
  EXPECT_EQ(names[4], std::string(63, 'x'));  // the export name of the long one
  EXPECT_EQ(names[5], "glyph5");
  EXPECT_EQ(names[6], std::string(63, 'y'));
  EXPECT_EQ(names[7], std::string(61, 'y') + ".1");
}

TEST(GlyphNaming, ValidNamesKeepMappedGlyphsNamesInAClash) {
  test::TNamingFont f;
  f.Add("dup");
  f.Add("dup", 0x41);
  f.Add("d(u)p");
  f.Add("{}");
  f.Font.ForceValidNames();
  EXPECT_EQ(f.Names(), (std::vector<std::string>{".notdef", "space", "dup.1", "dup", "dup.2", "Glyph.005"}));
}

TEST(GlyphNaming, BasicNamesOfTheFirstGlyphsAndOfComponents) {
  test::TNamingFont f;
  f.Font.BeginUpdate();
  f.Font.Items(1)->ClearCodePoints();
  f.Font.Items(1)->DefaultMetrics()->InitMetrics(0, 0, false);
  TGlyphContainer* cr = f.Font.AddGlyph();
  cr->DefaultMetrics()->InitMetrics(0, 500, false);
  f.Font.EndUpdate(false);
  TGlyphContainer* fGlyph = f.Add("f");
  TGlyphContainer* iGlyph = f.Add("i");
  TGlyphContainer* lig = f.Add("lig");
  AddComponent(*lig, *fGlyph);
  AddComponent(*lig, *iGlyph);
  EXPECT_EQ(f.Font.GenerateGlyphNameBasic(0), ".notdef");
  EXPECT_EQ(f.Font.GenerateGlyphNameBasic(1), ".null");
  EXPECT_EQ(f.Font.GenerateGlyphNameBasic(2), "nonmarkingreturn");
  EXPECT_EQ(f.Font.GenerateGlyphNameBasic(3), "");
  EXPECT_EQ(f.Font.GenerateGlyphNameBasicCo(lig->GlyphIndex()), "f_i");
  EXPECT_EQ(f.Font.GenerateGlyphNameBasicCo(3), "");
  EXPECT_THROW(f.Font.GenerateGlyphNameBasic(f.Font.Count()), std::exception);
  EXPECT_EQ(f.Font.ComposedGlyphName({"lam-ar.init", "alef-ar.fina"}), "lam_alef-ar.init.fina");
  EXPECT_EQ(f.Font.ComposedGlyphName({"a-cy", "b-gr"}), "");
}

class GlyphNamingData : public test::ReferenceDataSuite {};

TEST_F(GlyphNamingData, CaseAnalysisSwapsCasedMembers) {
  test::TNamingFont f;
  for (const char* n : {"A", "a", "b", "B"}) f.Add(n, n[0]);
  f.Add("one", '1');
  const TGlyphNameExtendedInfo info = f.Font.GetGlyphNameInfo("A_b.sc");
  EXPECT_EQ(info.Members, 2);
  EXPECT_EQ(info.GNCase, TGNCase::gncMixed);
  EXPECT_EQ(info.GNOtherCase, "a_B.sc");
  EXPECT_EQ(f.Font.GetGlyphNameInfo("A").GNCase, TGNCase::gncUpper);
  EXPECT_EQ(f.Font.GetGlyphNameInfo("b_a").GNOtherCase, "B_A");
  const TGlyphNameExtendedInfo none = f.Font.GetGlyphNameInfo("one_zz.alt");
  EXPECT_EQ(none.GNCase, TGNCase::gncUndefined);
  EXPECT_EQ(none.GNOtherCase, "one_zz.alt");
  EXPECT_EQ(none.Members, 2);
}

TEST_F(GlyphNamingData, ReleaseNamesFromCodePointsPartsAndComponents) {
  test::TNamingFont f;
  const struct {
    const char* Name;
    int32_t CodePoint;
    const char* Expected;
  } cases[] = {
      {"nul", 0, ".null"},
      {"cr", 0x0D, "nonmarkingreturn"},
      {"emoji", 0x1F600, "u1F600"},
      {"whatever", 0x41, "A"},
      {"pua", 0xE001, "pua"},
      {"f_i.liga", -1, "f_i.liga"},
      {"uni0644_uni0627.fina", -1, "uni06440627.fina"},
      {"a_u1F600_b", -1, "a_u1F600_b"},
      {"bad name!", -1, "bad_name"},
  };
  std::vector<TGlyphContainer*> glyphs;
  for (const auto& c : cases) glyphs.push_back(f.Add(c.Name, c.CodePoint));
  for (size_t i = 0; i < glyphs.size(); ++i) EXPECT_EQ(glyphs[i]->ReleaseName(), cases[i].Expected) << cases[i].Name;

  TGlyphContainer* a = f.Add("A", 0x41);
  TGlyphContainer* b = f.Add("B", 0x42);
  TGlyphContainer* pair = f.Add("");
  AddComponent(*pair, *a);
  AddComponent(*pair, *b);
  EXPECT_EQ(pair->ReleaseName(), "uni00410042");
  TGlyphContainer* single = f.Add("");
  AddComponent(*single, *a);
  EXPECT_EQ(single->ReleaseName(), "u0041.alt");
  // A component without a code point gives its own name; a composite name
  // no shorter than the glyph's name gives way to it.
  TGlyphContainer* mixed = f.Add("");
  AddComponent(*mixed, *a);
  AddComponent(*mixed, *glyphs[5]);
  EXPECT_EQ(mixed->ReleaseName(), "u0041_f_i");
  TGlyphContainer* named = f.Add("Ab");
  AddComponent(*named, *a);
  AddComponent(*named, *b);
  EXPECT_EQ(named->ReleaseName(), "Ab");
}

// The glyph names of a font, read by fontTools, in a new font with its
// character map; the layout's substitutions read from the font's GSUB.
struct TRealFont {
  explicit TRealFont(const std::string& aRelativePath) {
    const std::string path = test::SystemFont(aRelativePath);
    EXPECT_FALSE(path.empty()) << aRelativePath << " is not installed";
    const test::TProcessResult peer = test::RunPython(test::kGlyphOrderAndCmap, {path});
    EXPECT_EQ(peer.ExitCode, 0) << peer.Errors;
    std::istringstream lines(peer.Output);
    int count = 0;
    lines >> count;
    Names.resize(static_cast<size_t>(count));
    for (std::string& n : Names) lines >> n;
    TFontContainer& font = F.Font;
    font.BeginUpdate();
    for (int i = 0; i < count; ++i) (i < font.Count() ? font.Items(i) : font.AddGlyph())->SetName(Names[static_cast<size_t>(i)]);
    font.Items(1)->ClearCodePoints();
    for (int32_t cp, g; lines >> cp >> g;) CodePoints.emplace_back(cp, g);
    font.EndUpdate(false);

    const test::TScratch folder("namingreal");
    const test::TProcessResult tables =
        test::RunPython(test::FixtureText("layouttables_peer.py"), {"dump", path, folder.fPath + "/t"});
    EXPECT_EQ(tables.ExitCode, 0) << tables.Errors;
    F.LoadGSUB(test::ReadFileBytes(folder.fPath + "/t.GSUB"));
  }
  // Maps every code point outside [aFrom, aTo] and empties the names of
  // the glyphs left unmapped, so that only the layout can name them.
  void MapAllBut(int32_t aFrom, int32_t aTo) {
    TFontContainer& font = F.Font;
    font.BeginUpdate();
    for (const auto& [cp, g] : CodePoints)
      if (cp < aFrom || cp > aTo) font.AddCharacter(cp, g);
    for (int i = 1; i < font.Count(); ++i)
      if (!font.Items(i)->IsMapped()) font.Items(i)->SetName("");
    font.EndUpdate(false);
  }
  int Index(const std::string& aName) const {
    for (size_t i = 0; i < Names.size(); ++i)
      if (Names[i] == aName) return static_cast<int>(i);
    return -1;
  }
  void ExpectUniqueAndValid() const {
    std::set<std::string> seen;
    for (int i = 0; i < F.Font.Count(); ++i) {
      const std::string& name = F.Name(i);
      EXPECT_FALSE(name.empty()) << i;
      EXPECT_TRUE(seen.insert(name).second) << name;
    }
  }
  test::TNamingFont F;
  std::vector<std::string> Names;
  std::vector<std::pair<int32_t, int32_t>> CodePoints;
};

TEST_F(GlyphNamingData, AutomaticNamingNamesLatinLigaturesFromTheirComponents) {
  TRealFont noto("truetype/noto/NotoSans-Regular.ttf");
  noto.MapAllBut(0xFB00, 0xFB06);
  noto.F.Font.AutoNameGlyphs();
  noto.ExpectUniqueAndValid();
  EXPECT_EQ(noto.F.Name(noto.Index("fi")), "f_i.liga");
  EXPECT_EQ(noto.F.Name(noto.Index("f_f_i")), "f_f_i.liga");
  EXPECT_EQ(noto.F.Name(noto.Index("f_f")), "f_f.liga");
  EXPECT_EQ(noto.F.Name(noto.Index("f")), "f");
  EXPECT_EQ(noto.F.Name(0), ".notdef");
}

TEST_F(GlyphNamingData, AutomaticNamingNamesArabicFormsAndLamAlef) {
  TRealFont naskh("truetype/noto/NotoNaskhArabic-Regular.ttf");
  // The presentation forms stay unmapped, as in a font being drawn.
  naskh.MapAllBut(0xFB50, 0xFEFF);
  naskh.F.Font.AutoNameGlyphs();
  naskh.ExpectUniqueAndValid();
  const std::string lam = naskh.F.Name(naskh.Index("uni0644"));
  const std::string alef = naskh.F.Name(naskh.Index("uni0627"));
  EXPECT_EQ(lam, "lam-arab");
  EXPECT_EQ(alef, "alef-arab");
  EXPECT_EQ(naskh.F.Name(naskh.Index("uniFEDF")), "lam-arab.init");
  EXPECT_EQ(naskh.F.Name(naskh.Index("uniFE8E")), "alef-arab.fina");
  EXPECT_EQ(naskh.F.Name(naskh.Index("uniFEFB")), "lam_alef-arab.isol");
  EXPECT_EQ(naskh.F.Name(naskh.Index("uniFEFC")), "lam_alef-arab.fina");
}

TEST_F(GlyphNamingData, AutomaticNamingRunsSmallCapsAndRestoresWhatItCannotName) {
  test::TNamingFont f;
  f.Add("a", 'a');
  f.Add("A", 'A');
  f.Add("s1");
  f.Add("s2");
  f.Add("lam");
  f.Add("alef");
  f.Add("s3");
  f.Add("s4");
  f.Add("s5");
  f.Add("uni0042.ss01");
  f.LoadFeatures(
      "feature smcp { sub a by s1; } smcp;"
      "feature c2sc { sub A by s2; } c2sc;"
      "feature init { sub lam by s3; } init;"
      "feature fina { sub alef by s4; } fina;"
      "feature rlig { sub s3 s4 by s5; } rlig;");
  f.Font.AutoNameGlyphs();
  // The small capitals take their source's name, c2sc in the other case.
  // "lam" stands for no code point, so it has no name while the layout
  // names glyphs: its initial form and the ligature get no proposal, and
  // like lam they get their old names back at the end. "alef" is the
  // standard list's Hebrew letter.
  EXPECT_EQ(f.Names(), (std::vector<std::string>{".notdef", "space", "a", "A", "a.smcp", "a.c2sc", "lam", "alef-hebr",
                                                 "s3", "alef-hebr.fina", "s5", "B.ss01"}));
}

TEST_F(GlyphNamingData, DefinitionsAreCountedAndBuildGlyphsFromComponents) {
  test::TNamingFont f;
  TGlyphContainer* fGlyph = f.Add("f", 'f');
  TGlyphContainer* iGlyph = f.Add("i", 'i');
  std::vector<std::string> lines = {"f_i=f+i", "f", "x=f+i"};
  EXPECT_EQ(f.Font.CheckGlyphDefinitions(lines, true, true, true), 2);  // f_i and x are missing
  EXPECT_EQ(f.Font.CheckGlyphDefinitions(lines, true, false, true), 1);  // f exists
  EXPECT_EQ(lines.size(), 3u);  // the input is rewritten only after an overlong expansion

  const int at = f.Font.Count();
  TGlyphContainer* lig = f.Font.DoAddGlyphByDefinition("f_i = f + i", at, true);
  ASSERT_EQ(lig, f.Font.Items(at));
  EXPECT_EQ(lig->Name(), "f_i");
  EXPECT_TRUE(lig->GetAutoAttach());
  const TOutlineComponents& members = lig->MainOutline()->Elements().OutlineComponents();
  ASSERT_EQ(members.Count(), 2);
  EXPECT_EQ(members[0]->fGlyph, fGlyph);
  EXPECT_EQ(members[1]->fGlyph, iGlyph);
  // Two base components make a ligature of two parts.
  EXPECT_EQ(lig->OTType(), TGlyphOpenTypeType::gotLigature);
  EXPECT_EQ(lig->LigaCompCount(), 2);

  // A name that stands for an unmapped code point maps the new glyph.
  TGlyphContainer* aacute = f.Font.DoAddGlyphByDefinition("uni00E1=a+acutecomb", 2, true);
  EXPECT_EQ(aacute->GlyphIndex(), 2);
  EXPECT_EQ(aacute->Name(), "aacute");
  EXPECT_EQ(f.Font.GlyphIndexByCodepoint(0xE1), 2);
  EXPECT_EQ(aacute->MainOutline()->Elements().Count(), 0);  // neither component exists

  // An existing glyph's outline is replaced.
  EXPECT_EQ(f.Font.DoAddGlyphByDefinition("f=i", fGlyph->GlyphIndex(), false), fGlyph);
  ASSERT_EQ(fGlyph->MainOutline()->Elements().Count(), 1);
  EXPECT_EQ(fGlyph->MainOutline()->Elements().OutlineComponents()[0]->fGlyph, iGlyph);
  EXPECT_EQ(fGlyph->OTType(), TGlyphOpenTypeType::gotBase);
  EXPECT_THROW(f.Font.DoAddGlyphByDefinition("q", f.Font.Count() + 1, true), std::exception);
}

}  // namespace
}  // namespace vf
