// The FEA writer: a table of small FEA texts compiled into a small font and
// written back (the lines each must give, a warning it must give), every
// written text read back by our FEA compiler; the line model and the
// language dispatch; bad names and data (keyword glyph names, empty classes,
// unknown and extension lookups, control characters); and whole fonts:
// Debian's fonts written and read back by our compiler, and Inter's variable
// font with its per-location values.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "featurecode/opentypecompiler.h"
#include "featurecode/writers/feadecompiler.h"
#include "featurecode/writers/opentypedecompiler.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/stagedlayoutdata.h"
#include "fontdata/gposvalues.h"
#include "fontdata/opentypetags.h"
#include "layout/featuresetlookup.h"
#include "layout/featurevariations.h"
#include "layout/glyphclass.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/opentypefeatureset.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "variation/fontmasters.h"

namespace vf {
namespace {

using test::ExceptionMessage;
using test::SystemFont;
using test::TestNameOf;

struct TFEAWriterFont {
  TFEAWriterFont() {
    font.FontMasters().AddDefault();
    font.BeginUpdate();
    for (const char* name : {".notdef", "a", "b", "c", "d", "e", "f", "i", "x", "y", "z", "f_i", "a.alt", "acute",
                             "grave", "uni0041", "uni0042", "uni0043"})
      font.AddGlyph()->SetName(name);
    font.EndUpdate(false);
  }
  TGlyphContainer* Glyph(const std::string& aName) {
    for (int i = 0; i < font.GlyphCount(); ++i)
      if (font.Items(i)->GetGlyphName() == aName) return font.Items(i);
    return nullptr;
  }
  TFontContainer font;
};

// Compiles aText (FEA, or OTLFD, which gives each mark lookup its own marks
// and each subtable its own place) into the font's feature set; the
// messages of a failed compile, empty when it succeeded.
std::string CompileInto(TFontContainer& aFont, const std::string& aText,
                        TOpenTypeCompilerType aType = TOpenTypeCompilerType::octFEA) {
  TOpenTypeCompiler compiler(&aFont.GetFeatureSet());
  std::string messages;
  compiler.fOutput.SetOnMessage([&](TCompilerMessageLevel l, const std::string& m, int32_t line, int32_t col) {
    if (l == TCompilerMessageLevel::cmlError) messages += FormatCompilerMessage(l, m, line, col) + "\n";
  });
  std::unique_ptr<TOpenTypeFeatureSet> set;
  compiler.CompileFeatureSet(aType, aText, set);
  if (!set) return messages.empty() ? std::string("no feature set") : messages;
  ApplyStagedFeatureSet(aFont, *set);
  return {};
}

// The compiled set of aText against the font, not applied; nullptr with the
// messages when it fails.
std::unique_ptr<TOpenTypeFeatureSet> CompileApart(TFontContainer& aFont, const std::string& aText,
                                                  std::string& aMessages) {
  TOpenTypeCompiler compiler(&aFont.GetFeatureSet());
  compiler.fOutput.SetOnMessage([&](TCompilerMessageLevel l, const std::string& m, int32_t line, int32_t col) {
    if (l == TCompilerMessageLevel::cmlError) aMessages += FormatCompilerMessage(l, m, line, col) + "\n";
  });
  std::unique_ptr<TOpenTypeFeatureSet> set;
  compiler.CompileFeatureSet(TOpenTypeCompilerType::octFEA, aText, set);
  return set;
}

std::string WriteFEA(TFontContainer& aFont, std::string* aWarnings = nullptr) {
  return TOpenTypeDecompiler::DecompileFeatureSet(TOpenTypeCompilerType::octFEA, aFont.GetFeatureSet(), "Test",
                                                  "", aWarnings);
}

// The text from its "Global lookup definitions" or "Feature definitions"
// heading on, with "\n" for the line breaks: the part the cases look at.
std::string Body(const std::string& aText) {
  std::string text = std::regex_replace(aText, std::regex("\r\n"), "\n");
  const size_t at = text.find("# Global glyph class definitions");
  const size_t at2 = text.find("# Global lookup definitions");
  const size_t at3 = text.find("# Feature definitions");
  size_t from = std::min({at, at2, at3});
  return from == std::string::npos ? text : text.substr(from);
}

// Each part of aParts ("|" between them) stands in aText.
void ExpectParts(const std::string& aText, const std::string& aParts) {
  for (size_t start = 0; start < aParts.size();) {
    size_t end = aParts.find('|', start);
    if (end == std::string::npos) end = aParts.size();
    const std::string part = aParts.substr(start, end - start);
    EXPECT_NE(aText.find(part), std::string::npos) << "missing:\n" << part << "\nin:\n" << aText;
    start = end + 1;
  }
}

struct TFEAWriterCase {
  const char* name;
  const char* text;      // compiled into the font
  const char* expected;  // parts of the written text, "|" between them, each with its line breaks
  const char* absent;    // a part the text must not hold, or empty
};

const char* const kSystems =
    "languagesystem latn dflt;\nlanguagesystem latn TRK;\nlanguagesystem cyrl dflt;\n";
#define VF_L1_L2 "lookup L1 { sub a by b; } L1; lookup L2 { sub c by d; } L2; "

const TFEAWriterCase kFEAWriterCases[] = {
    {"MutualLookupAtTheTopAndTheLanguageBelowItsScript",
     VF_L1_L2 "feature liga { script latn; lookup L1; language TRK; lookup L2; script cyrl; lookup L1; } liga;",
     "{ # |\n    sub a by b;\n\n    script latn; # Latin\n        language TRK; # Turkish\n            sub c by d;\n}"
     " liga;",
     "script cyrl"},
    {"LanguageWithoutTheDefaultLookupsExcludesThem",
     VF_L1_L2 "feature liga { script latn; lookup L1; language TRK exclude_dflt; lookup L2; } liga;",
     "language TRK exclude_dflt; # Turkish\n            sub c by d;", ""},
    {"LanguageWithoutOwnLookupsExcludesTheDefaultOnes",
     VF_L1_L2 "feature liga { script latn; lookup L1; language TRK exclude_dflt; script cyrl; lookup L2; } liga;",
     "    script latn; # Latin\n        sub a by b;\n\n        language TRK exclude_dflt; # Turkish\n", ""},
    {"LookupOfTwoFeaturesIsStandalone", VF_L1_L2 "feature liga { lookup L1; } liga; feature dlig { lookup L1; } dlig;",
     "# Global lookup definitions|lookup L1 { # GSUB lookup type SingleSubstitution\n    sub a by b;\n} L1;|"
     "feature liga { # |\n    lookup L1;\n} liga;|\n    lookup L1;\n} dlig;",
     ""},
    // The lookup common to all language systems stays with the language
    // that excludes its script's default lookups (written at the top, TRK
    // would lose it), and the feature is written language by language.
    {"LanguageExcludingTheDefaultKeepsTheCommonLookups",
     VF_L1_L2 "lookup L3 { sub e by f; } L3;"
     "feature liga { lookup L1; script latn; lookup L2; language TRK exclude_dflt; lookup L1; lookup L3; } liga;",
     "language TRK exclude_dflt; # Turkish\n            lookup L1;\n            lookup L3 {", ""},
    // Our reader puts the lookups in the order the feature blocks first name
    // them: liga (L1, L3) is written in two blocks around dlig (L2).
    {"FeatureBlocksNameTheLookupsInListOrder",
     VF_L1_L2 "lookup L3 { sub e by f; } L3; feature liga { lookup L1; } liga; feature dlig { lookup L2; } dlig;"
     "feature liga { lookup L3; } liga;",
     "feature liga { # Standard Ligatures\n    sub a by b;\n} liga;\n\nfeature dlig { # Discretionary Ligatures\n"
     "    sub c by d;\n} dlig;\n\nfeature liga { # Standard Ligatures (continued)\n    sub e by f;\n} liga;",
     ""},
    {"UnusedLookupIsStandalone", VF_L1_L2 "feature liga { lookup L1; } liga;", "lookup L2 {", ""},
    {"TwoLookupsInOneListAreNamedBlocks", VF_L1_L2 "feature liga { lookup L1; lookup L2; } liga;",
     "    lookup L1 { # GSUB|    } L1;\n\n    lookup L2 {", ""},
    {"RangesOfLettersNotOfHexNames", "@X = [a b c d]; @Y = [a b]; @H = [uni0041 uni0042 uni0043];"
     "feature liga { sub @X by e; sub @Y by f; sub @H by x; } liga;",
     "@X = [a-d];|@Y = [a b];|@H = [uni0041 uni0042 uni0043];|sub @X by e;", ""},
    {"PairWithoutSecondValue", "feature kern { pos a b -50; } kern;", "    pos a b -50;\n", ""},
    {"VerticalPairTakesTheYAdvance", "feature vkrn { pos a b <0 0 0 -50>; } vkrn;", "    pos a b -50;\n", ""},
    {"HorizontalPairWritesAYAdvanceInFull", "feature kern { pos a b <0 0 0 -50>; } kern;",
     "    pos a b <0 0 0 -50>;\n", ""},
    {"PairWithTwoValues", "feature kern { pos a <1 2 3 4> b <5 6 7 8>; } kern;", "pos a <1 2 3 4> b <5 6 7 8>;",
     ""},
    {"SubtableBreaksOfPairLookups",
     "lookup K { pos a b -10; subtable; pos c d -20; subtable; pos e f -30; } K; feature kern { lookup K; } kern;"
     "lookup S { sub a by b; } S; feature liga { lookup S; } liga;",
     "pos a b -10;\n    subtable;\n    pos c d -20;\n    subtable;\n    pos e f -30;", ""},
    // Every lookup keeps its subtables: a break between each two that
    // hold rules (feaLib ignores those of single, cursive and mark
    // attachment lookups, with a warning, and builds the file).
    {"SubtableBreaksOfEveryLookupKind",
     "lookup S { sub a by b; subtable; sub c by d; subtable; sub e by f; } S;"
     "lookup C { sub x a' lookup S; subtable; sub y c' lookup S; } C;"
     "lookup P { pos a 10; subtable; pos b 20; } P;"
     "lookup R { pos cursive a <anchor 0 0> <anchor 500 10>; subtable; pos cursive b <anchor 0 0> <anchor 9 9>; } R;"
     "markClass acute <anchor 0 500> @top; markClass grave <anchor 0 510> @top2;"
     "lookup M { pos base a <anchor 250 450> mark @top; subtable; pos base b <anchor 300 450> mark @top2; } M;"
     "feature liga { lookup S; lookup C; } liga; feature kern { lookup P; lookup R; lookup M; } kern;",
     "    sub a by b;\n    subtable;\n    sub c by d;\n    subtable;\n    sub e by f;\n|"
     "lookup S;\n        subtable;\n        sub y c' lookup S;\n|pos a 10;\n        subtable;\n        pos b 20;\n|"
     "<anchor 500 10>;\n        subtable;\n        pos cursive b|mark @top;\n        subtable;\n", ""},
    {"Deletion", "feature liga { sub a by NULL; } liga;", "    sub a by NULL;\n", ""},
    {"MultipleAndLigature", "feature liga { sub f i by f_i; } liga; feature ccmp { sub f_i by f i; } ccmp;",
     "sub f i by f_i;|sub f_i by f i;", ""},
    {"Alternates", "feature salt { sub a from [a.alt b]; } salt;", "    sub a from [a.alt b];\n", ""},
    {"IgnoreWithoutNestedLookups", "feature calt { ignore sub x a'; sub a' y by b; } calt;",
     "ignore sub x a';|sub a' lookup ", ""},
    {"ContextWithNamedLookups", VF_L1_L2 "feature calt { sub x a' lookup L1 c' lookup L2 y; } calt;",
     "    sub x a' lookup L1 c' lookup L2 y;\n", ""},
    {"ReverseChainingKeepsTextOrder", "feature rclt { rsub x y a' z by b; } rclt;", "    rsub x y a' z by b;\n",
     ""},
    {"FlagsOfBareLookupsSharedUnderOneScript",
     "lookup M1 { lookupflag IgnoreMarks; sub a by b; } M1; lookup M2 { lookupflag IgnoreMarks; sub c by d; } M2;"
     "feature liga { script latn; lookup M1; language TRK; lookup M2; } liga;",
     "    script latn; # Latin\n        lookupflag IgnoreMarks;\n        sub a by b;\n\n        language TRK; # "
     "Turkish\n            sub c by d;\n",
     ""},
    {"LanguageWithoutFlagsResetsThem",
     "lookup M1 { lookupflag IgnoreMarks; sub a by b; } M1; lookup M2 { sub c by d; } M2;"
     "feature liga { script latn; lookup M1; language TRK; lookup M2; } liga;",
     "            lookupflag 0;\n            sub c by d;\n", ""},
    {"LanguageTakingOnlyTheDefaultLookupsIsNamed", VF_L1_L2 "feature liga { lookup L2; script latn; lookup L1; } liga;",
     "    script latn; # Latin\n        sub a by b;\n\n        language TRK; # Turkish\n} liga;", "script cyrl"},
    {"BlockWithoutFlagsHasNoFlagStatement", VF_L1_L2 "feature liga { lookup L1; } liga; feature dlig { lookup L1; } dlig;", "",
     "lookupflag"},
    {"SingleAdjustment", "feature cpsp { pos a <10 0 20 0>; pos b 30; } cpsp;", "pos a <10 0 20 0>;|pos b 30;", ""},
    {"CursiveAttachment", "feature curs { pos cursive a <anchor 0 0> <anchor 500 10>; } curs;",
     "pos cursive a <anchor 0 0> <anchor 500 10>;", ""},
    {"MarkToBaseWithItsMarkClass",
     "markClass acute <anchor 0 500> @top; feature mark { pos base a <anchor 250 450> mark @top; } mark;",
     "markClass acute <anchor 0 500> @top;|pos base a <anchor 250 450> mark @top;", ""},
    {"LigatureAnchorsOneLevelDeeper",
     "markClass acute <anchor 0 500> @top;"
     "feature mark { pos ligature f_i <anchor 100 500> mark @top ligComponent <anchor NULL>; } mark;",
     "    pos ligature f_i\n        <anchor 100 500> mark @top;\n", ""},
};

class FEAWriterCases : public testing::TestWithParam<TFEAWriterCase> {};

TEST_P(FEAWriterCases, WritesTheSetAsItsPartsSayAndReadsBack) {
  const TFEAWriterCase& c = GetParam();
  TFEAWriterFont f;
  ASSERT_EQ(CompileInto(f.font, std::string(kSystems) + c.text), "") << c.text;
  std::string warnings;
  const std::string written = WriteFEA(f.font, &warnings);
  const std::string body = Body(written);
  ExpectParts(body, c.expected);
  if (*c.absent) {
    EXPECT_EQ(body.find(c.absent), std::string::npos) << body;
  }
  EXPECT_EQ(warnings, "");
  // CR LF only, and one line break at the end.
  EXPECT_EQ(std::regex_replace(written, std::regex("\r\n"), "").find('\n'), std::string::npos);
  ASSERT_GE(written.size(), 3u);
  EXPECT_EQ(written.substr(written.size() - 2), "\r\n");
  EXPECT_NE(written.substr(written.size() - 3, 1), "\n");
  // Our compiler reads the text back to a set that is written the same.
  TFEAWriterFont g;
  ASSERT_EQ(CompileInto(g.font, written), "") << written;
  EXPECT_EQ(test::LineDifference(test::NonEmptyLines(body), test::NonEmptyLines(Body(WriteFEA(g.font)))), "");
}

INSTANTIATE_TEST_SUITE_P(FEAWriter, FEAWriterCases, testing::ValuesIn(kFEAWriterCases),
                         [](const testing::TestParamInfo<TFEAWriterCase>& aInfo) { return aInfo.param.name; });

// --- line model and dispatch

class TLineProbe : public TFEADecompiler {
public:
  using TFEADecompiler::TFEADecompiler;
  std::string Run() {
    RequestEmptyLine();
    RequestEmptyLine();
    WriteLine("a");
    RequestEmptyLine();
    RequestEmptyLine();
    Indent();
    Indent();
    Unindent();
    WriteLine("b");
    return Output();
  }
};

TEST(FEAWriter, LineModelGivesOneEmptyLinePerRunOfRequests) {
  TFEAWriterFont f;
  TLineProbe probe(&f.font.GetFeatureSet(), "", "");
  EXPECT_EQ(probe.Run(), "\r\na\r\n\r\n    b");
}

TEST(FEAWriter, DispatchAnswersForEveryLanguage) {
  TFEAWriterFont f;
  ASSERT_EQ(CompileInto(f.font, "languagesystem DFLT dflt; feature liga { sub f i by f_i; } liga;"), "");
  EXPECT_EQ(TOpenTypeDecompiler::DecompileFeatureSet(static_cast<TOpenTypeCompilerType>(3), f.font.GetFeatureSet(),
                                                     "", ""),
            "# Decompiling not supported");
  const std::string volt =
      TOpenTypeDecompiler::DecompileFeatureSet(TOpenTypeCompilerType::octVOLT, f.font.GetFeatureSet(), "", "");
  EXPECT_NE(volt.find("SUB GLYPH \"f\" GLYPH \"i\"\r\nWITH GLYPH \"f_i\"\r\nEND_SUB"), std::string::npos) << volt;
  const std::string otlfd =
      TOpenTypeDecompiler::DecompileFeatureSet(TOpenTypeCompilerType::octOTLFD, f.font.GetFeatureSet(), "", "");
  EXPECT_NE(otlfd.find("sub f i -> f_i;"), std::string::npos) << otlfd;
}

TEST(FEAWriter, OneLookupIsItsBlockWithoutALineBreakAfterIt) {
  TFEAWriterFont f;
  ASSERT_EQ(CompileInto(f.font, "lookup K { lookupflag IgnoreMarks; pos a b -10; } K;"), "");
  TAbstractFeatureSetLookup& lookup = *f.font.GetFeatureSet().fLookups[0];
  EXPECT_EQ(TOpenTypeDecompiler::DecompileLookup(TOpenTypeCompilerType::octFEA, lookup),
            "lookup K { # GPOS lookup type PairAdjustment\r\n    lookupflag IgnoreMarks;\r\n    pos a b -10;\r\n} K;");
}

TEST(FEAWriter, GlyphTypesBecomeTheClassesOfGDEF) {
  TFEAWriterFont f;
  ASSERT_EQ(CompileInto(f.font, "languagesystem DFLT dflt; feature liga { sub a by b; } liga;"), "");
  for (const char* name : {"a", "b"}) f.Glyph(name)->SetOTType(TGlyphOpenTypeType::gotBase);
  f.Glyph("f_i")->SetOTType(TGlyphOpenTypeType::gotLigature);
  for (const char* name : {"acute", "grave"}) f.Glyph(name)->SetOTType(TGlyphOpenTypeType::gotMark);
  const std::string written = WriteFEA(f.font);
  EXPECT_NE(written.find("@BASE = [a b];\r\n@LIGA = [f_i];\r\n@MARK = [acute grave];\r\n\r\ntable GDEF {\r\n    "
                         "GlyphClassDef @BASE, @LIGA, @MARK,;\r\n} GDEF;\r\n"),
            std::string::npos)
      << written;
}

TEST(FEAWriter, GlyphsPiecesAreTheDocumentsParts) {
  TFEAWriterFont f;
  ASSERT_EQ(CompileInto(f.font, std::string(kSystems) + "@X = [a b c]; markClass acute <anchor 0 500> @top;"
                                    "feature liga { sub @X by d; } liga;"
                                    "feature mark { pos base a <anchor 250 450> mark @top; } mark;"),
            "");
  TFEADecompiler writer(&f.font.GetFeatureSet(), "Dummy", "Dummy");
  writer.GlyphsPrepare();
  std::string code, name;
  writer.GlyphsDecompileLanguagesystems(code);
  EXPECT_EQ(code,
            "languagesystem latn dflt; # Latin default\r\nlanguagesystem latn TRK;  # Latin Turkish\r\n"
            "languagesystem cyrl dflt; # Cyrillic default\r\n");
  writer.GlyphsDecompileGlobalMarks(code);
  EXPECT_NE(code.find("markClass acute <anchor 0 500> @top;"), std::string::npos) << code;
  ASSERT_EQ(writer.FeaturesAll().fItems.size(), 2u);
  writer.GlyphsDecompileFeature(*writer.FeaturesAll().fItems[0], code);
  EXPECT_NE(code.find("\r\nsub @X by d;"), std::string::npos) << code;
  writer.GlyphsDecompileFeature(*writer.FeaturesAll().fItems[1], code);
  EXPECT_NE(code.find("\r\npos base a <anchor 250 450> mark @top;"), std::string::npos) << code;
  writer.GlyphsDecompileClass(*f.font.GetFeatureSet().fGlyphClasses.GetClassByName("X"), name, code);
  EXPECT_EQ(name, "X");
  EXPECT_EQ(code, "a-c");
}

TEST(FEAWriter, SubstitutionsOfOneFeatureShareAVariationBlock) {
  TFEAWriterFont f;
  ASSERT_EQ(CompileInto(f.font, "languagesystem DFLT dflt; lookup L1 { sub a by b; } L1; lookup L2 { sub c by d; } L2;"
                                "feature rvrn { lookup L1; } rvrn;"),
            "");
  TOpenTypeFeatureSet& set = f.font.GetFeatureSet();
  TOpenTypeFeature* from = set.fFeatures.FindByTag(OTTag("rvrn"));
  ASSERT_TRUE(from);
  TOpenTypeFeature* toFirst = set.AddVarFeature(OTTag("rvrn"));
  TOpenTypeFeature* toSecond = set.AddVarFeature(OTTag("rvrn"));
  toFirst->fLookups.Add(set.fLookups.FindByName("L2"));
  toSecond->fLookups.Add(set.fLookups.FindByName("L1"));
  toSecond->fLookups.Add(set.fLookups.FindByName("L2"));
  auto variation = std::make_unique<TOpenTypeFeatureVariation>(&set);
  // A condition whose axis the font lacks.
  variation->fConditions.Add(std::make_unique<TVarCondition>(&set, nullptr, 0.0, 1.0));
  variation->fSubstitutions.Add(std::make_unique<TVarFeatureSubstitution>(&set, from, toFirst));
  variation->fSubstitutions.Add(std::make_unique<TVarFeatureSubstitution>(&set, from, toSecond));
  set.fVariations.Add(std::move(variation));
  set.fVariations.RebuildIds();
  std::string warnings;
  const std::string written = WriteFEA(f.font, &warnings);
  EXPECT_NE(written.find("conditionset ConditionSet1 {\r\n} ConditionSet1;\r\n\r\nvariation rvrn ConditionSet1 { # "),
            std::string::npos)
      << written;
  EXPECT_NE(written.find("\r\n    lookup L2;\r\n    lookup L1;\r\n} rvrn;\r\n"), std::string::npos) << written;
  EXPECT_NE(warnings.find("without an axis"), std::string::npos) << warnings;
}

// --- bad names and data

TEST(FEAWriter, KeywordGlyphNamesAndBlanksAreEscaped) {
  TFEAWriterFont f;
  ASSERT_EQ(CompileInto(f.font, "languagesystem DFLT dflt; feature liga { sub a by b; sub c by d; sub e by x; } liga;"),
            "");
  f.Glyph("a")->SetName("NULL");
  f.Glyph("b")->SetName("markclass");
  f.Glyph("c")->SetName("Null");
  f.Glyph("d")->SetName("mark");
  std::string warnings;
  std::string written = WriteFEA(f.font, &warnings);
  for (const char* line : {"sub \\NULL by \\markclass;", "sub \\Null by \\mark;"})
    EXPECT_NE(written.find(line), std::string::npos) << line << "\n" << written;
  EXPECT_EQ(warnings, "");
  std::string messages;
  EXPECT_TRUE(CompileApart(f.font, written, messages)) << messages;
  // A blank cannot stand in a name: the name is written with "_" and the
  // writer says so.
  f.Glyph("e")->SetName("e x");
  written = WriteFEA(f.font, &warnings);
  EXPECT_NE(written.find("sub e_x by x;"), std::string::npos) << written;
  EXPECT_NE(warnings.find("\"e x\" is written as \"e_x\""), std::string::npos) << warnings;
}

TEST(FEAWriter, EmptyClassesAndTheirRulesAreCommentedOutWithAWarning) {
  TFEAWriterFont f;
  ASSERT_EQ(CompileInto(f.font, "languagesystem DFLT dflt; @E = [x]; feature liga { sub @E by b; sub c by d; } liga;"),
            "");
  TOpenTypeFeatureSet& set = f.font.GetFeatureSet();
  TGlyphClass* empty = set.fGlyphClasses.GetClassByName("E");
  ASSERT_TRUE(empty);
  empty->fGlyphs.clear();
  std::string warnings;
  const std::string written = WriteFEA(f.font, &warnings);
  EXPECT_EQ(written.find("@E = []"), std::string::npos) << written;
  EXPECT_NE(written.find("# @E holds no glyphs"), std::string::npos) << written;
  EXPECT_NE(written.find("# sub @E by b;"), std::string::npos) << written;
  EXPECT_NE(warnings.find("@E holds no glyphs"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("empty class"), std::string::npos) << warnings;
  std::string messages;
  EXPECT_TRUE(CompileApart(f.font, written, messages)) << messages;
}

TEST(FEAWriter, UnknownAndExtensionLookupsSayWhatIsMissing) {
  TFEAWriterFont f;
  ASSERT_EQ(CompileInto(f.font, "languagesystem DFLT dflt; feature liga { sub a by b; } liga;"), "");
  TOpenTypeFeatureSet& set = f.font.GetFeatureSet();
  for (TLookupKind kind : {TLookupKind::lkUnknown, TLookupKind::lkExtension}) {
    std::unique_ptr<TAbstractFeatureSetLookup> lookup;
    const std::string message = ExceptionMessage([&] { lookup = set.CreateLookup(kind); });
    if (!lookup) continue;  // a kind the set makes no lookup of
    lookup->SetName(kind == TLookupKind::lkUnknown ? "Unknown1" : "Extension1");
    set.fLookups.Add(std::move(lookup));
  }
  std::string warnings;
  const std::string written = WriteFEA(f.font, &warnings);
  for (int i = 0; i < set.fLookups.Count(); ++i) {
    const TAbstractFeatureSetLookup& lookup = *set.fLookups[i];
    if (lookup.GetLookupKind() != TLookupKind::lkUnknown && lookup.GetLookupKind() != TLookupKind::lkExtension)
      continue;
    EXPECT_NE(written.find("# The lookup " + lookup.Name() + " is of "), std::string::npos) << written;
    EXPECT_NE(warnings.find("The lookup " + lookup.Name()), std::string::npos) << warnings;
  }
}

TEST(FEAWriter, ControlCharactersOfTheCopyrightBecomeOneBlank) {
  TFEAWriterFont f;
  const std::string written = TOpenTypeDecompiler::DecompileFeatureSet(
      TOpenTypeCompilerType::octFEA, f.font.GetFeatureSet(), "Name\tX", "\x01(c)\r\n\r\n2026 Someone\x7f");
  EXPECT_NE(written.find("\r\n# Font copyright: (c) 2026 Someone\r\n"), std::string::npos) << written;
  EXPECT_NE(written.find("\r\n# Font name: Name X\r\n"), std::string::npos) << written;
}

// --- what one FEA lookup cannot hold

// feaLib's build of aFea over a font of aFont's glyph names: one summary
// line per lookup (fixtures/fea_glyphs_peer.py), or "error" and its message.
std::string FeaLibLookups(TFontContainer& aFont, const std::string& aFea) {
  test::TScratch scratch("feawriter_glyphs");
  std::string names;
  for (int i = 0; i < aFont.GlyphCount(); ++i) names += aFont.Items(i)->GetGlyphName() + "\n";
  test::WriteFileText(scratch.fPath + "/names.txt", names);
  test::WriteFileText(scratch.fPath + "/features.fea", aFea);
  const test::TProcessResult peer = test::RunPython(test::FixtureText("fea_glyphs_peer.py"),
                                                    {scratch.fPath + "/names.txt", scratch.fPath + "/features.fea"});
  EXPECT_EQ(peer.ExitCode, 0) << peer.Errors;
  return peer.Output;
}

struct TFEASplitCase {
  const char* name;
  TOpenTypeCompilerType type;  // of text
  const char* text;            // compiled into the font
  const char* expected;        // parts of the written text, "|" between them
  const char* warning;         // part of the warnings, or empty for none
  const char* feaLib;          // parts of feaLib's lookup summaries, "|" between them
};

const TFEASplitCase kFEASplitCases[] = {
    {"MarksOfASubtableWithoutTheRestOfTheirClassGetAClassOfTheirOwn", TOpenTypeCompilerType::octOTLFD,
     "script DFLT { feature F; } feature F mark { lookup M1; lookup M2; }"
     "lookup M1 { anchor top; mark acute 0 500; mark grave 0 510; pos a mark 250 450; }"
     "lookup M2 { anchor top; mark acute 0 500; pos b mark 300 460; }",
     "markClass acute <anchor 0 500> @top;\nmarkClass grave <anchor 0 510> @top;\n\n"
     "markClass acute <anchor 0 500> @top_1;\n|pos base a <anchor 250 450> mark @top;|"
     "pos base b <anchor 300 460> mark @top_1;",
     "", "GPOS 0 type 4 sub 0 marks acute:0 grave:0 bases a\n|GPOS 1 type 4 sub 0 marks acute:0 bases b\n"},
    {"MarkGivenTwoClassesSplitsTheLookupLaterSubtablesFirst", TOpenTypeCompilerType::octOTLFD,
     "script DFLT { feature F; } feature F mark { lookup M; }"
     "lookup M { subtable { anchor top; mark acute 0 500; mark grave 0 510; pos a mark 250 450; }"
     " subtable { anchor hook; mark acute 0 600; pos b mark 300 700; } }",
     "    lookup M_2 { # GPOS lookup type MarkToBase\n        pos base b <anchor 300 700> mark @hook;\n    } M_2;\n\n"
     "    lookup M { # GPOS lookup type MarkToBase\n        pos base a <anchor 250 450> mark @top;\n    } M;\n",
     "The lookup M gives a mark two classes in its subtables",
     "GPOS 0 type 4 sub 0 marks acute:0 bases b\n|GPOS 1 type 4 sub 0 marks acute:0 grave:0 bases a\n"},
    {"LigatureOfOneGlyphFollowsAsASingleSubstitution", TOpenTypeCompilerType::octFEA,
     "languagesystem DFLT dflt; lookup L { sub f i by f_i; sub x by y; } L; feature liga { lookup L; } liga;",
     "    lookup L { # GSUB lookup type Ligature\n        sub f i by f_i;\n    } L;\n\n"
     "    lookup L_2 { # GSUB lookup type Ligature\n        sub x by y;\n    } L_2;\n",
     "The ligatures of one glyph of the lookup L are written as the single substitution lookup L_2 after it",
     "GSUB 0 type 4 f,i>f_i\n|GSUB 1 type 1 x>y\n"},
    // A lookup that one feature names is written inline, one that two name
    // standalone: inline before the standalone one it would be built after it.
    {"LookupsAreDefinedInLookupOrder", TOpenTypeCompilerType::octFEA,
     "languagesystem DFLT dflt; lookup A { sub a by b; } A; lookup B { sub c by d; } B;"
     "feature liga { lookup A; } liga; feature dlig { lookup B; } dlig; feature salt { lookup B; } salt;",
     "lookup A { # GSUB lookup type SingleSubstitution\n    sub a by b;\n} A;\n\nlookup B {", "",
     "GSUB 0 type 1 a>b\n|GSUB 1 type 1 c>d\n"},
    {"AaltHoldsTheLookupsOfEveryLanguageSystem", TOpenTypeCompilerType::octOTLFD,
     "script DFLT { feature B; } script latn { feature A; } feature B liga { lookup L; } feature A aalt { lookup S; }"
     "lookup L { sub f i -> f_i; } lookup S { sub a -> a.alt; }",
     "feature aalt { # Access All Alternates\n    sub a by a.alt;\n} aalt;", "", "type 1 a>a.alt\n"},
};

class FEAWriterSplits : public testing::TestWithParam<TFEASplitCase> {};

// feaLib builds the text to the lookups of the model; our compiler reads it
// back to a set written alike.
TEST_P(FEAWriterSplits, WrittenSoThatFeaLibBuildsTheSameLookups) {
  const TFEASplitCase& c = GetParam();
  TFEAWriterFont f;
  ASSERT_EQ(CompileInto(f.font, c.text, c.type), "") << c.text;
  std::string warnings;
  const std::string written = WriteFEA(f.font, &warnings);
  ExpectParts(std::regex_replace(written, std::regex("\r\n"), "\n"), c.expected);
  if (*c.warning)
    EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
  else
    EXPECT_EQ(warnings, "");
  ExpectParts(FeaLibLookups(f.font, written), c.feaLib);
  TFEAWriterFont g;
  ASSERT_EQ(CompileInto(g.font, written), "") << written;
}

INSTANTIATE_TEST_SUITE_P(FEAWriter, FEAWriterSplits, testing::ValuesIn(kFEASplitCases),
                         [](const testing::TestParamInfo<TFEASplitCase>& aInfo) { return aInfo.param.name; });

// --- whole fonts

// Our compiler reads the whole text without an error, its GDEF table,
// feature names and character-variant parameters included.
void ExpectReadBack(TFontContainer& aFont, const std::string& aWritten) {
  std::string messages;
  EXPECT_TRUE(CompileApart(aFont, aWritten, messages)) << messages;
}

class FEAWriterFonts : public testing::TestWithParam<const char*> {};

TEST_P(FEAWriterFonts, WrittenSetReadsBack) {
  const std::string path = SystemFont(GetParam());
  ASSERT_FALSE(path.empty()) << GetParam();
  TFontContainer font;
  TOpenTypeImporter(font).ImportFromFile(path, 0);
  std::string warnings;
  const std::string written = WriteFEA(font, &warnings);
  ExpectReadBack(font, written);
}

TEST(FEAWriter, LigatureOfOneGlyphIsReported) {
  // Linux Libertine's ligature lookup maps U+2215 alone to the slash.
  const std::string path = SystemFont("opentype/linux-libertine/LinLibertine_R.otf");
  ASSERT_FALSE(path.empty());
  TFontContainer font;
  TOpenTypeImporter(font).ImportFromFile(path, 0);
  std::string warnings;
  const std::string written = WriteFEA(font, &warnings);
  EXPECT_NE(written.find("    sub uni2215 by slash;\r\n"), std::string::npos);
  EXPECT_NE(warnings.find("holds a ligature of one glyph (uni2215)"), std::string::npos) << warnings.substr(0, 2000);
}

TEST(FEAWriter, MarksASubtableAttachesApartFromTheirClassKeepTheirSubtable) {
  // Some mark to base lookups of DejaVu Sans attach only some of the
  // combining marks that carry a "top" anchor, and one gives the marks that
  // go over digits a class of their own beside their "top" class.
  const std::string path = SystemFont("truetype/dejavu/DejaVuSans.ttf");
  ASSERT_FALSE(path.empty());
  TFontContainer font;
  TOpenTypeImporter(font).ImportFromFile(path, 0);
  std::string warnings;
  const std::string written = WriteFEA(font, &warnings);
  EXPECT_NE(written.find(" @top_1;\r\n"), std::string::npos);
  EXPECT_TRUE(std::regex_search(written, std::regex("\n +lookup MarkToBase6_2;\r\n +lookup MarkToBase6;\r\n")));
  EXPECT_EQ(warnings.find("attaches only some marks"), std::string::npos) << warnings.substr(0, 2000);
  EXPECT_NE(warnings.find("The lookup MarkToBase6 gives a mark two classes"), std::string::npos);
}

// Each mark-to-base lookup of DejaVu Sans written alone (its mark classes
// inside the block) compiles alone back to a lookup, written alike where
// the lookup has one subtable, and with its subtables (six of MarkToBase6,
// each after a break; the reread mark classes of those are named apart).
TEST(FEAWriter, MarkLookupsWrittenAloneReadBackAlone) {
  const std::string path = SystemFont("truetype/dejavu/DejaVuSans.ttf");
  ASSERT_FALSE(path.empty());
  TFontContainer font;
  TOpenTypeImporter(font).ImportFromFile(path, 0);
  TOpenTypeFeatureSet& set = font.GetFeatureSet();
  std::vector<TAbstractFeatureSetLookup*> marks;
  for (int l = 0; l < set.fLookups.Count(); ++l)
    if (set.fLookups[l]->GetLookupKind() == TLookupKind::lkMarkToBase) marks.push_back(set.fLookups[l]);
  ASSERT_EQ(marks.size(), 6u);
  for (TAbstractFeatureSetLookup* lookup : marks) {
    SCOPED_TRACE(lookup->Name());
    const std::string text = TOpenTypeDecompiler::DecompileLookup(TOpenTypeCompilerType::octFEA, *lookup);
    EXPECT_NE(text.find("\r\n    pos base "), std::string::npos) << text.substr(0, 1000);
    TOpenTypeCompiler compiler(&set);
    std::string messages;
    compiler.fOutput.SetOnMessage([&](TCompilerMessageLevel l, const std::string& m, int32_t line, int32_t col) {
      if (l == TCompilerMessageLevel::cmlError) messages += FormatCompilerMessage(l, m, line, col) + "\n";
    });
    TAbstractFeatureSetLookup* back = compiler.CompileLookup(TOpenTypeCompilerType::octFEA, lookup, text);
    ASSERT_TRUE(back) << messages;
    EXPECT_EQ(back->SubTables().Count(), lookup->SubTables().Count());
    if (lookup->SubTables().Count() == 1) {
      EXPECT_EQ(TOpenTypeDecompiler::DecompileLookup(TOpenTypeCompilerType::octFEA, *back), text);
    }
    set.DeleteLookup(back);
  }
}

INSTANTIATE_TEST_SUITE_P(FEAWriter, FEAWriterFonts,
                         testing::Values("truetype/dejavu/DejaVuSans.ttf", "truetype/inter-vf/Inter-roman.var.ttf"),
                         [](const testing::TestParamInfo<const char*>& aInfo) { return TestNameOf(aInfo.param); });

// feaLib builds the written text into the font (without its own layout
// tables) with the lookups that features apply in the original's order, and
// HarfBuzz shapes a sample per script to the glyphs and positions of the
// original.
struct TFEAPeerCase {
  const char* font;
  std::vector<const char*> samples;
};

class FEAWriterPeer : public testing::TestWithParam<TFEAPeerCase> {};

TEST_P(FEAWriterPeer, FeaLibBuildShapesAsTheOriginal) {
  const std::string path = SystemFont(GetParam().font);
  ASSERT_FALSE(path.empty()) << GetParam().font;
  test::TScratch scratch("feawriter_peer");
  TFontContainer font;
  TOpenTypeImporter(font).ImportFromFile(path, 0);
  const std::string fea = scratch.fPath + "/features.fea", twin = scratch.fPath + "/twin.ttf";
  test::WriteFileText(fea, WriteFEA(font));
  // The twin's glyphs take the names the text uses.
  std::string names;
  for (int i = 0; i < font.GlyphCount(); ++i) names += font.Items(i)->GetGlyphName() + "\n";
  test::WriteFileText(scratch.fPath + "/names.txt", names);
  const test::TProcessResult build = test::RunProcess(
      {test::DebianPython(), test::FixturePath("otlfd_twin_peer.py"), path, fea, twin, scratch.fPath + "/names.txt"});
  ASSERT_EQ(build.ExitCode, 0) << build.Errors;
  // The lookups that features apply keep their order.
  const test::TProcessResult order = test::RunProcess(
      {test::DebianPython(), test::FixturePath("fea_lookup_order_peer.py"), path, twin});
  ASSERT_EQ(order.ExitCode, 0) << order.Errors;
  EXPECT_FALSE(std::regex_search(order.Output, std::regex("[0-9],[0-9]"))) << order.Output;
  for (const char* sample : GetParam().samples) {
    const std::vector<test::THbGlyph> original = test::HbShapeGlyphs(path, sample);
    const std::vector<test::THbGlyph> ours = test::HbShapeGlyphs(twin, sample);
    ASSERT_FALSE(original.empty()) << sample;
    ASSERT_EQ(ours.size(), original.size()) << sample;
    for (size_t i = 0; i < ours.size(); ++i) {
      EXPECT_EQ(ours[i].Gid, original[i].Gid) << sample << " #" << i;
      EXPECT_EQ(ours[i].XAdvance, original[i].XAdvance) << sample << " #" << i;
      EXPECT_EQ(ours[i].XOffset, original[i].XOffset) << sample << " #" << i;
      EXPECT_EQ(ours[i].YOffset, original[i].YOffset) << sample << " #" << i;
    }
  }
}

const TFEAPeerCase kFEAPeerCases[] = {
    {"truetype/noto/NotoSans-Regular.ttf", {"AVAToWa fi ffl 1/2", "Vá ǭ̃ ṩ̂ Ŏ̈", "Ѓ АВТО ѝ", "ΆΥΛΟ ᾅ"}},
    {"truetype/liberation2/LiberationSans-Regular.ttf", {"AVATAR Wo Ty fi", "Тест"}},
    {"opentype/inter/Inter-Regular.otf", {"Tỳ AV fi ffi 1/2 -> x", "Ǻ ą̃ 10:30"}},
    {"truetype/noto/NotoSansArabic-Regular.ttf", {"بِسْمِ اللَّهِ الرَّحْمَٰنِ", "لا ﻻ ٣٤"}},
    // Marks over digits and Hebrew marks, which some subtables attach apart
    // from the rest of their class.
    {"truetype/dejavu/DejaVuSans.ttf",
     {"AVATAR Wo Ty fi ffl", "Vá ǭ̃ ṩ̂ Ŏ̈ 1̀ 2́ 3̉", "Ѓ АВТО ѝ", "ΆΥΛΟ ᾅ", "בְּ שָׁ אֵ", "ﻻ بِسْمِ"}},
    {"opentype/linux-libertine/LinLibertine_R.otf", {"office ffi Th Qu", "1/2 3/4", "Ǳ ‼ ⁇ ą̃"}},
    // A mark over a blank, which two subtables of one lookup attach.
    {"truetype/scheherazade/Scheherazade-Regular.ttf", {"بِسْمِ اللَّهِ الرَّحْمَٰنِ", "لا ﻻ ٣٤ ۴", "کی گی ہے", " ٰ"}},
    // A contextual rule whose second input is class 0 of its class
    // definition (the glyphs in none of its classes), which the text names.
    {"truetype/noto/NotoNastaliqUrdu-Regular.ttf", {"ءآأؤإئاب"}},
    // Marks of several classes on the components of one ligature (U+05F2).
    {"truetype/noto/NotoSansHebrew-Regular.ttf", {"ײַ֑ﬨ", "ﬠײַﬞיִ״׳ײ"}},
};

INSTANTIATE_TEST_SUITE_P(FEAWriter, FEAWriterPeer, testing::ValuesIn(kFEAPeerCases),
                         [](const testing::TestParamInfo<TFEAPeerCase>& aInfo) {
                           return TestNameOf(aInfo.param.font);
                         });

TEST(FEAWriter, VariableValuesNameTheirLocations) {
  const std::string path = SystemFont("truetype/inter-vf/Inter-roman.var.ttf");
  ASSERT_FALSE(path.empty());
  TFontContainer font;
  TOpenTypeImporter(font).ImportFromFile(path, 0);
  TFontMasters& masters = font.FontMasters();
  ASSERT_GE(masters.Count(), 3);
  // Names that read back as no name of theirs: a keyword, no letters, the
  // missing location's word.
  const char* names[] = {"Mark", "500", "UNKNOWN"};
  int renamed = 0;
  for (int m = 0; m < masters.Count() && renamed < 3; ++m)
    if (&masters[m] != masters.DefaultMaster()) masters[m].SetName(names[renamed++]);
  const std::string written = WriteFEA(font);
  std::vector<std::string> locations;
  const std::regex locationDef("locationDef [^@]*@([A-Za-z0-9]+);");
  for (auto it = std::sregex_iterator(written.begin(), written.end(), locationDef);
       it != std::sregex_iterator(); ++it)
    locations.push_back((*it)[1]);
  ASSERT_EQ(static_cast<int>(locations.size()), masters.Count()) << written.substr(0, 2000);
  for (const std::string& name : locations) {
    EXPECT_NE(name, "Mark");
    EXPECT_NE(name, "UNKNOWN");
    EXPECT_FALSE(name.empty());
  }
  EXPECT_NE(written.find(" @Mark1:"), std::string::npos);
  EXPECT_EQ(written.find("@UNKNOWN:"), std::string::npos);
  ExpectReadBack(font, written);
}

// Every pair of every pair adjustment lookup with its values master by
// master: "a b|Regular:0 0 -10 0 Bold:0 0 -20 0|...", sorted.
std::vector<std::string> PairValues(const TOpenTypeFeatureSet& aSet) {
  auto glyphs = [](const TGlyphClass* aClass) {
    std::string text;
    if (aClass)
      for (const TGlyphContainer* glyph : aClass->fGlyphs) text += glyph->GetGlyphName() + " ";
    return text;
  };
  auto values = [](const TGPOSValueLayers& aLayers) {
    std::vector<std::string> layers;
    for (int i = 0; i < aLayers.Count(); ++i) {
      const TOTGPOSValue& v = aLayers[i].fValue;
      layers.push_back(aLayers[i].fMaster->GetName() + ":" + std::to_string(v.fXPlacement) + " " +
                       std::to_string(v.fYPlacement) + " " + std::to_string(v.fXAdvance) + " " +
                       std::to_string(v.fYAdvance));
    }
    std::sort(layers.begin(), layers.end());
    std::string text;
    for (const std::string& layer : layers) text += layer + " ";
    return text;
  };
  std::vector<std::string> pairs;
  for (int l = 0; l < aSet.fLookups.Count(); ++l)
    for (int s = 0; s < aSet.fLookups[l]->SubTables().Count(); ++s)
      if (auto* sub = dynamic_cast<TGPOSPairLookupSub*>(aSet.fLookups[l]->SubTables()[s]))
        for (int i = 0; i < sub->Items().Count(); ++i) {
          const TGPOSPair& pair = *sub->Items()[i];
          pairs.push_back(glyphs(pair.fClassFirst) + "|" + glyphs(pair.fClassSecond) + "|" +
                          values(*pair.fLayersFirst) + "|" + values(*pair.fLayersSecond));
        }
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

TEST(FEAWriter, VariableKerningReadsBackMasterByMaster) {
  const std::string path = SystemFont("truetype/inter-vf/Inter-roman.var.ttf");
  ASSERT_FALSE(path.empty());
  TFontContainer font;
  TOpenTypeImporter(font).ImportFromFile(path, 0);
  const std::vector<std::string> before = PairValues(font.GetFeatureSet());
  ASSERT_GT(before.size(), 1000u);
  std::string messages;
  std::unique_ptr<TOpenTypeFeatureSet> again = CompileApart(font, WriteFEA(font), messages);
  ASSERT_TRUE(again) << messages;
  EXPECT_EQ(test::LineDifference(before, PairValues(*again)), "");
}

TEST(FEAWriter, SecondValueOfAPairCountsInEveryMaster) {
  const std::string path = SystemFont("truetype/inter-vf/Inter-roman.var.ttf");
  ASSERT_FALSE(path.empty());
  TFontContainer font;
  TOpenTypeImporter(font).ImportFromFile(path, 0);
  TOpenTypeFeatureSet& set = font.GetFeatureSet();
  TGPOSPair* pair = nullptr;
  for (int l = 0; l < set.fLookups.Count() && !pair; ++l)
    for (int s = 0; s < set.fLookups[l]->SubTables().Count() && !pair; ++s)
      if (auto* sub = dynamic_cast<TGPOSPairLookupSub*>(set.fLookups[l]->SubTables()[s]))
        if (sub->Items().Count() > 0) pair = sub->Items()[0];
  ASSERT_TRUE(pair);
  TFontMaster* other = nullptr;
  for (int m = 0; m < font.FontMasters().Count(); ++m)
    if (&font.FontMasters()[m] != font.FontMasters().DefaultMaster()) other = &font.FontMasters()[m];
  ASSERT_TRUE(other);
  pair->fLayersSecond->ForceMaster(font.FontMasters().DefaultMaster(), false).fValue.Clear();
  pair->fLayersSecond->ForceMaster(other, false).fValue.fXAdvance = 17;
  ASSERT_FALSE(pair->fLayersSecond->AllEmpty());
  const std::string written = WriteFEA(font);
  EXPECT_NE(written.find(":17)"), std::string::npos);
}

}  // namespace
}  // namespace vf
