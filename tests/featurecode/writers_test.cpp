// The VOLT and OTLFD writers: a small font's set written as each Part's
// cases say, and Debian's fonts written, read back by our compilers (and, for
// VOLT, by fontTools' voltLib) and exported to the layout tables, the glyph
// classes and the shaping of the original's export.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "featurecode/opentypecompiler.h"
#include "featurecode/otlfdcompiler.h"
#include "featurecode/voltcompiler.h"
#include "featurecode/writers/opentypedecompiler.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/stagedlayoutdata.h"
#include "foundation/appsettings.h"
#include "foundation/textconv.h"
#include "layout/featureparams.h"
#include "layout/glyphclass.h"
#include "layout/opentypefeatureset.h"
#include "outline/anchorclasses.h"
#include "outline/anchorlayers.h"
#include "outline/glyphanchors.h"
#include "sfnt/exportoptions.h"
#include "sfnt/opentypeexporter.h"
#include "sfnt/opentypeimporter.h"
#include "support/featuresetcompare.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "variation/fontmasters.h"

namespace vf {
namespace {

struct TWriterFont {
  TWriterFont() {
    font.FontMasters().AddDefault();
    font.BeginUpdate();
    for (const char* name : {".notdef", "a", "b", "c", "d", "e", "f", "i", "x", "f_i", "acute", "grave"})
      font.AddGlyph()->SetName(name);
    font.EndUpdate(false);
    font.AddCharacter(65, 1);
    font.AddCharacter(97, 1);
  }
  // FEA text compiled into the font's set.
  void Compile(const std::string& aText) {
    TOpenTypeCompiler compiler(&font.GetFeatureSet());
    std::string messages;
    compiler.fOutput.SetOnMessage([&](TCompilerMessageLevel l, const std::string& m, int32_t line, int32_t col) {
      if (l == TCompilerMessageLevel::cmlError) messages += FormatCompilerMessage(l, m, line, col);
    });
    std::unique_ptr<TOpenTypeFeatureSet> set;
    compiler.CompileFeatureSet(TOpenTypeCompilerType::octFEA, "languagesystem DFLT dflt;\n" + aText, set);
    ASSERT_TRUE(set) << messages;
    ApplyStagedFeatureSet(font, *set);
  }
  std::string Write(TOpenTypeCompilerType aType, std::string* aWarnings = nullptr) {
    std::string text = TOpenTypeDecompiler::DecompileFeatureSet(aType, font.GetFeatureSet(), "Test", "", aWarnings);
    return std::regex_replace(text, std::regex("\r\n"), "\n");
  }
  TFontContainer font;
};

// Our compiler of the language on aText over aFont; the messages of errors.
std::unique_ptr<TOpenTypeFeatureSet> ReadBack(TFontContainer& aFont, TOpenTypeCompilerType aType,
                                              const std::string& aText, std::string& aErrors) {
  TOpenTypeCompiler compiler(&aFont.GetFeatureSet());
  compiler.fOutput.SetOnMessage([&](TCompilerMessageLevel l, const std::string& m, int32_t line, int32_t col) {
    if (l == TCompilerMessageLevel::cmlError) aErrors += FormatCompilerMessage(l, m, line, col) + "\n";
  });
  std::unique_ptr<TOpenTypeFeatureSet> set;
  compiler.CompileFeatureSet(aType, aText, set);
  return set;
}

struct TWriterCase {
  const char* name;
  TOpenTypeCompilerType type;
  const char* fea;       // compiled into the small font first
  const char* expected;  // parts of the written text ("\n" line breaks), "|" between them
  const char* absent;    // a part it must not hold, or empty
};

const TWriterCase cWriterCases[] = {
    {"VoltOneSubtableTakesTheLookupName", TOpenTypeCompilerType::octVOLT,
     "lookup L { sub a by b; } L; feature liga { lookup L; } liga;",
     "DEF_LOOKUP \"L\" PROCESS_BASE PROCESS_MARKS ALL DIRECTION LTR\nAS_SUBSTITUTION\nSUB GLYPH \"a\"\nWITH GLYPH "
     "\"b\"\nEND_SUB\nEND_SUBSTITUTION|TAG \"liga\"\n LOOKUP \"L\"\nEND_FEATURE",
     ""},
    {"VoltTwoSubtablesAreNumbered", TOpenTypeCompilerType::octVOLT,
     "lookup K { pos a b -10; subtable; pos [c d] e -20; } K; feature kern { lookup K; } kern;",
     "DEF_LOOKUP \"K\\1_PPF1\"|DEF_LOOKUP \"K\\2_PPF2\"| LOOKUP \"K\\1_PPF1\" LOOKUP \"K\\2_PPF2\"|ADJUST_PAIR\n FIRST "
     "GLYPH \"a\"\n SECOND GLYPH \"b\"\n 1 1 BY POS ADV -10 END_POS POS END_POS\nEND_ADJUST",
     ""},
    {"VoltValueWithPlacementOnly", TOpenTypeCompilerType::octVOLT,
     "feature cpsp { pos a <10 0 0 0>; pos b <0 0 5 7>; } cpsp;",
     "GLYPH \"a\" BY POS DX 10 END_POS|GLYPH \"b\" BY POS ADV 5 Bummer; no support for YAdvance END_POS", ""},
    {"VoltExceptionBeforeItsRuleIsOneLookup", TOpenTypeCompilerType::octVOLT,
     "lookup S { sub a by b; } S; lookup C { ignore sub x a'; sub c a' lookup S; } C; feature calt { lookup C; } calt;",
     "DEF_LOOKUP \"C\" PROCESS_BASE PROCESS_MARKS ALL DIRECTION LTR\nEXCEPT_CONTEXT\nLEFT GLYPH \"x\"\nEND_CONTEXT\n"
     "IN_CONTEXT\nLEFT GLYPH \"c\"\nEND_CONTEXT\nAS_SUBSTITUTION\nSUB GLYPH \"a\"\nWITH GLYPH \"b\"\nEND_SUB\n"
     "END_SUBSTITUTION",
     "DEF_LOOKUP \"S\""},
    {"VoltContextOfExceptionsOnlyIsABummerLine", TOpenTypeCompilerType::octVOLT,
     "lookup C { ignore sub x a'; ignore sub a' x; } C; feature calt { lookup C; } calt;",
     "EXCEPT_CONTEXT\nRIGHT GLYPH \"x\"\nEND_CONTEXT\nBummer; VOLT does not support contextual lookups that end in "
     "exceptions",
     ""},
    {"VoltContextInputBeyondItsLookupIsABummerLine", TOpenTypeCompilerType::octVOLT,
     "lookup P { pos a 10; } P; lookup C { pos a' lookup P b'; } C; feature kern { lookup C; } kern;",
     "Bummer; VOLT does not support a context input longer than the lookup within it", ""},
    {"VoltRulesCallingOneLookupShareADefinition", TOpenTypeCompilerType::octVOLT,
     "lookup S { sub a by b; } S; lookup C { sub c a' lookup S; sub d a' lookup S; } C; feature calt { lookup C; } calt;",
     "IN_CONTEXT\nLEFT GLYPH \"c\"\nEND_CONTEXT\nIN_CONTEXT\nLEFT GLYPH \"d\"\nEND_CONTEXT\nAS_SUBSTITUTION\nSUB GLYPH "
     "\"a\"\nWITH GLYPH \"b\"\nEND_SUB\nEND_SUBSTITUTION",
     "LEFT GLYPH \"c\"\nEND_CONTEXT\nAS_SUBSTITUTION"},
    // The context applies S only to a and b: VOLT, which takes a context's
    // input from the substitution inside it, gets only those two.
    {"VoltContextWritesOnlyWhatItsInputAdmits", TOpenTypeCompilerType::octVOLT,
     "lookup S { sub [a b c] by [d e x]; } S; lookup C { sub f [a b]' lookup S; } C; feature calt { lookup C; } calt;"
     "feature sinf { lookup S; } sinf;",
     "IN_CONTEXT\nLEFT GLYPH \"f\"\nEND_CONTEXT\nAS_SUBSTITUTION\nSUB GLYPH \"a\"\nWITH GLYPH \"d\"\nEND_SUB\nSUB GLYPH "
     "\"b\"\nWITH GLYPH \"e\"\nEND_SUB\nEND_SUBSTITUTION",
     ""},
    {"VoltDeletionWritesNothing", TOpenTypeCompilerType::octVOLT, "feature ccmp { sub f_i by NULL; sub x by f i; } ccmp;",
     "SUB GLYPH \"x\"\nWITH GLYPH \"f\" GLYPH \"i\"\nEND_SUB", "SUB GLYPH \"f_i\""},
    {"VoltGlyphsWithTheirCodePointsAndTypes", TOpenTypeCompilerType::octVOLT,
     "markClass acute <anchor 0 500> @top; feature mark { pos base b <anchor 250 450> mark @top; } mark;",
     "DEF_GLYPH \"a\" ID 1 UNICODEVALUES \"U+0041,U+0061\" END_GLYPH|ATTACH GLYPH \"b\"\nTO GROUP \"top\" AT ANCHOR "
     "\"top\"\nEND_ATTACH|DEF_ANCHOR \"top\" ON 2 GLYPH b COMPONENT 1 AT POS DX 250 DY 450 END_POS END_ANCHOR|"
     "DEF_ANCHOR \"MARK_top\" ON 10 GLYPH acute COMPONENT 1 AT POS DY 500 END_POS END_ANCHOR\nCOMPILER_"
     "USEEXTENSIONLOOKUPS\nEND",
     ""},
    {"OtlfdSubtableOneHasNoBlock", TOpenTypeCompilerType::octOTLFD,
     "lookup L { sub a by b; } L; feature liga { lookup L; } liga;",
     "lookup L {\n  sub a -> b;\n}|script DFLT {\n  feature ", "subtable"},
    {"OtlfdDeletionAndAlternates", TOpenTypeCompilerType::octOTLFD,
     "feature ccmp { sub f_i by NULL; } ccmp; feature salt { sub a from [b c]; } salt;",
     "sub f_i -> \"<delete>\";|sub a -> [b c];", ""},
    {"OtlfdPairsAndMarks", TOpenTypeCompilerType::octOTLFD,
     "markClass acute <anchor 0 500> @top; feature kern { pos a b -10; pos [c d] e <1 2 3 4>; } kern;"
     "feature mark { pos base b <anchor 250 450> mark @top; } mark;",
     "class @CG_1 [c d];|pos a b <0 0 -10 0> <0>;\n  pos @CG_1 e <1 2 3 4> <0>;|anchor top;\n  mark acute 0 500;\n"
     "  pos b mark 250 450;",
     ""},
    {"OtlfdContextRules", TOpenTypeCompilerType::octOTLFD,
     "lookup S { sub a by b; } S; lookup C { ignore sub x a'; sub c d a' lookup S e; } C; feature calt { lookup C; } calt;"
     "feature rclt { rsub x a' by b; } rclt;",
     "ignore context (x) a;|context (c d) a (e);\n  sub 0 S;|reverse context (x);\n  sub ", ""},
};

class WriterCases : public testing::TestWithParam<TWriterCase> {};

TEST_P(WriterCases, WriteAndReadBack) {
  const TWriterCase& c = GetParam();
  TWriterFont f;
  f.Compile(c.fea);
  std::string warnings;
  const std::string text = f.Write(c.type, &warnings);
  std::string expected = c.expected;
  for (size_t start = 0; start < expected.size();) {
    size_t end = expected.find('|', start);
    if (end == std::string::npos) end = expected.size();
    EXPECT_NE(text.find(expected.substr(start, end - start)), std::string::npos)
        << "missing:\n" << expected.substr(start, end - start) << "\nin:\n" << text;
    start = end + 1;
  }
  if (*c.absent) { EXPECT_EQ(text.find(c.absent), std::string::npos) << text; }
  EXPECT_EQ(warnings, "");
  // No line break after the last line.
  EXPECT_NE(text.back(), '\n');
  if (text.find("Bummer") != std::string::npos) return;
  std::string errors;
  EXPECT_TRUE(ReadBack(f.font, c.type, text, errors)) << errors << "\n" << text;
}

INSTANTIATE_TEST_SUITE_P(Writers, WriterCases, testing::ValuesIn(cWriterCases),
                         [](const testing::TestParamInfo<TWriterCase>& aInfo) { return aInfo.param.name; });

TEST(VOLTWriter, ClassNamesDifferingInCaseOnlyAreNumberedForTheCall) {
  TWriterFont f;
  f.Compile("@Caps = [a b]; @caps = [c d]; feature liga { sub @Caps by x; sub @caps by x; } liga;");
  const std::string text = f.Write(TOpenTypeCompilerType::octVOLT);
  const TGlyphClassList& classes = f.font.GetFeatureSet().fGlyphClasses;
  ASSERT_TRUE(classes.GetClassByName("Caps"));
  ASSERT_TRUE(classes.GetClassByName("caps"));
  std::vector<std::string> groups;
  const std::regex group("DEF_GROUP \"([^\"]*)\"");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), group); it != std::sregex_iterator(); ++it)
    groups.push_back((*it)[1]);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_NE(LowerCaseAscii(groups[0]), LowerCaseAscii(groups[1]));
  std::string errors;
  EXPECT_TRUE(ReadBack(f.font, TOpenTypeCompilerType::octVOLT, text, errors)) << errors;
}

// A name with a double quote would end VOLT's quoted text early: what names
// one is written as a "Bummer; " line, with a warning, and the rest reads
// back.
TEST(VOLTWriter, NamesWithADoubleQuoteBecomeBummerLines) {
  TWriterFont f;
  f.Compile("lookup L { sub a by b; } L; lookup M { sub c by d; } M; feature liga { lookup L; lookup M; } liga;");
  f.font.Items(4)->SetName("d\"");
  std::string warnings;
  const std::string text = f.Write(TOpenTypeCompilerType::octVOLT, &warnings);
  EXPECT_NE(text.find("Bummer; Glyph 4 names a name with a double quote"), std::string::npos) << text;
  EXPECT_NE(text.find("Bummer; The lookup 2 names a name with a double quote"), std::string::npos) << text;
  EXPECT_NE(text.find(" LOOKUP \"L\"\n"), std::string::npos) << text;
  EXPECT_NE(warnings.find("The lookup 2 is left out"), std::string::npos) << warnings;
  std::string kept = std::regex_replace(text, std::regex("Bummer;[^\n]*\n"), "");
  std::string errors;
  EXPECT_TRUE(ReadBack(f.font, TOpenTypeCompilerType::octVOLT, kept, errors)) << errors << kept;
}

TEST(OTLFDWriter, NamesAreQuotedWhereTheyMustBe) {
  TWriterFont f;
  f.Compile("@X = [a b]; feature liga { sub @X by c; sub e by x; } liga;");
  f.font.Items(5)->SetName("e x");
  f.font.Items(8)->SetName("mark");
  const std::string text = f.Write(TOpenTypeCompilerType::octOTLFD);
  EXPECT_NE(text.find("sub \"e x\" -> \"mark\";"), std::string::npos) << text;
  std::string errors;
  EXPECT_TRUE(ReadBack(f.font, TOpenTypeCompilerType::octOTLFD, text, errors)) << errors << text;
}

TEST(OTLFDWriter, CharacterVariantNamesKeepTheirNumbers) {
  TWriterFont f;
  f.Compile("feature cv01 { cvParameters { FeatUILabelNameID { name \"Label\"; }; ParamUILabelNameID { name \"\"; };"
            " ParamUILabelNameID { name \"\"; }; ParamUILabelNameID { name \"Third\"; }; Character 65; }; sub a by b; "
            "} cv01;");
  TCharacterVariant& variant = f.font.GetFeatureSet().fFeatureParams.fOTLFFeatureParamCharacterVariants.Items(0);
  for (int32_t id : {100, 101}) variant.fNames.DeleteByLanguageName(1033, id);
  const std::string text = f.Write(TOpenTypeCompilerType::octOTLFD);
  EXPECT_NE(text.find("params FeatureParams_cv01 cvarparams {\n  label {\n    name 1033 \"Label\"; # en\n  }\n  "
                      "variant {} # 1\n  variant {} # 2\n  variant {\n    name 1033 Third; # en\n  }\n  characters "
                      "[65];\n}"),
            std::string::npos)
      << text;
  std::string errors;
  std::unique_ptr<TOpenTypeFeatureSet> back = ReadBack(f.font, TOpenTypeCompilerType::octOTLFD, text, errors);
  ASSERT_TRUE(back) << errors;
  const TCharacterVariant& read = back->fFeatureParams.fOTLFFeatureParamCharacterVariants.Items(0);
  ASSERT_TRUE(read.fNames.FindByLangName(1033, 102));
  EXPECT_EQ(read.fNames.FindByLangName(1033, 102)->NameString, "Third");
}

// --- Debian's fonts

void Export(TFontContainer& aFont, const std::string& aPath) {
  TCustomTTFExportOptions options;
  options.ExistingFiles = TExistingFileAction::efaOverwrite;
  options.IncludeGlyphNames = TGlyphNameStyle::gnsProduction;
  options.ExportOption = TGlyphExportOption::eoDesktop;
  AppSettings().FontExportExcludeUnusedGlyphs = false;
  TOpenTypeExporter(aFont, options, aFont.FontMasters().DefaultMaster()).ExportToFile(aPath);
}

std::string WriterLayoutDump(const std::string& aFont, const std::string& aTag) {
  const test::TProcessResult dump = test::LayoutTableDump(aFont, aTag);
  EXPECT_EQ(dump.ExitCode, 0) << dump.Errors;
  return dump.Output;
}

// As WriterLayoutDump, but the lookups that features apply keep their order in
// the table (the others follow as the features' lookups reach them).
std::string AppliedOrderDump(const std::string& aFont, const std::string& aTag) {
  const test::TProcessResult dump = test::RunPython(test::FixtureText("fea_layout_dump.py"), {aFont, aTag, "applied"});
  EXPECT_EQ(dump.ExitCode, 0) << dump.Errors;
  return dump.Output;
}

std::string WriterFirstDifference(const std::string& aActual, const std::string& aExpected) {
  return test::LineDifference(test::NonEmptyLines(aExpected), test::NonEmptyLines(aActual));
}

// The export aAgain has the GDEF table of aOriginal and shapes aWords (one
// a line) as it does.
void ExpectSameGDEFAndShaping(const std::string& aOriginal, const std::string& aAgain, const std::string& aWords,
                              const std::string& aFolder) {
  {
    SCOPED_TRACE("GDEF");
    const std::string expected = WriterLayoutDump(aOriginal, "GDEF"), actual = WriterLayoutDump(aAgain, "GDEF");
    EXPECT_TRUE(actual == expected) << WriterFirstDifference(actual, expected);
  }
  const std::string words = aFolder + "/words.txt";
  test::WriteFileText(words, aWords);
  auto shape = [&](const std::string& aFont) {
    const test::TProcessResult shaped = test::RunProcess({"hb-shape", "--shapers=ot", "--text-file=" + words, aFont});
    EXPECT_EQ(shaped.ExitCode, 0) << shaped.Errors;
    return shaped.Output;
  };
  const std::string expected = shape(aOriginal), actual = shape(aAgain);
  EXPECT_TRUE(actual == expected) << WriterFirstDifference(actual, expected);
}

struct TWriterFontCase {
  const char* name;
  const char* font;
  const char* words;  // shaped in both exports, one a line
  // The layout tables that read back from VOLT as they were (feature
  // parameters aside, which VOLT does not hold).
  std::vector<const char*> voltTables = {};
};

// The tables are compared in the shape a VOLT project states layout in
// (test::NormaliseVoltLayout: a subtable per context rule, a context's
// input no wider than the substitution written inside it, a lookup that
// contexts share as a copy each). What VOLT cannot hold of the others
// (their exports shape alike all the same): DejaVu Sans' GSUB has an
// alternate substitution of one alternate a glyph, which VOLT holds as a
// single substitution; its GPOS has lookups that ignore ligatures, a flag
// VOLT lacks, and a mark-to-ligature lookup on a glyph of the base type,
// which VOLT reads as mark to base.
const TWriterFontCase kFonts[] = {
    {"dejavu", "truetype/dejavu/DejaVuSans.ttf", "AVATAR Wo Ty\nfi ffl office\nVá ǭ̃ ṩ̂ Ŏ̈\nЃ АВТО ѝ\nΆΥΛΟ ᾅ\n"},
    {"libertine", "opentype/linux-libertine/LinLibertine_R.otf", "office ffi Th Qu\n1/2 3/4 ½\nĳ Ǳ ‼ ⁇\n",
     {"GSUB", "GPOS"}},
    {"scheherazade", "truetype/scheherazade/Scheherazade-Regular.ttf",
     "بِسْمِ اللَّهِ الرَّحْمَٰنِ\nلا ﻻ ٣٤ ۴\nکی گی ہے\n", {"GSUB", "GPOS"}},
};

class WriterFonts : public testing::TestWithParam<TWriterFontCase> {};

// A case's font read, and exported as it is to `original`.
struct TRoundTripFont {
  TRoundTripFont(const TWriterFontCase& aCase, const std::string& aScratch)
      : path(test::SystemFont(aCase.font)), scratch(aScratch + aCase.name) {
    if (path.empty()) return;
    TOpenTypeImporter(font).ImportFromFile(path, 0);
    Export(font, original);
  }
  // The set read back, applied to the font and exported to `again`.
  void ExportAgain(TOpenTypeFeatureSet& aSet) {
    ApplyStagedFeatureSet(font, aSet);
    Export(font, again);
  }
  std::string path;
  test::TScratch scratch;
  TFontContainer font;
  const std::string original = scratch.fPath + "/original.ttf", again = scratch.fPath + "/again.ttf";
};

// OTLFD holds the whole set: what it reads back is the original set in all
// that OTLFD states (test::BringToOTLFDForm says what it does not), and its
// export holds the original's GSUB, GPOS and GDEF.
TEST_P(WriterFonts, OTLFDReadsBackToTheSameSetAndTables) {
  const TWriterFontCase& c = GetParam();
  TRoundTripFont f(c, "otlfdwriter_");
  ASSERT_FALSE(f.path.empty()) << c.font;
  TFontContainer& font = f.font;
  std::string warnings;
  const std::string text = TOpenTypeDecompiler::DecompileFeatureSet(TOpenTypeCompilerType::octOTLFD,
                                                                    font.GetFeatureSet(), "", "", &warnings);
  EXPECT_EQ(warnings, "");
  std::string errors;
  std::unique_ptr<TOpenTypeFeatureSet> set = ReadBack(font, TOpenTypeCompilerType::octOTLFD, text, errors);
  ASSERT_TRUE(set) << errors;
  f.ExportAgain(*set);
  for (const char* tag : {"GSUB", "GPOS", "GDEF"}) {
    SCOPED_TRACE(tag);
    std::string expected = WriterLayoutDump(f.original, tag);
    // DejaVu Sans has a feature tagged " RQD", whose leading blank OTLFD
    // has no way to write: it reads back as "RQD ".
    expected = std::regex_replace(expected, std::regex("<FeatureTag value=\" RQD\"/>"), "<FeatureTag value=\"RQD \"/>");
    const std::string actual = WriterLayoutDump(f.again, tag);
    EXPECT_TRUE(actual == expected) << WriterFirstDifference(actual, expected);
  }
  {
    // A font of its own, as bringing the sets to one form changes them. The
    // fonts have one master: the default master's content is all. (The
    // writer sorts the names of feature parameters in the set itself.)
    TFontContainer unchanged;
    TOpenTypeImporter(unchanged).ImportFromFile(f.path, 0);
    TOpenTypeFeatureSet& before = unchanged.GetFeatureSet();
    EXPECT_EQ(TOpenTypeDecompiler::DecompileFeatureSet(TOpenTypeCompilerType::octOTLFD, before, "", ""), text);
    std::unique_ptr<TOpenTypeFeatureSet> read = ReadBack(unchanged, TOpenTypeCompilerType::octOTLFD, text, errors);
    ASSERT_TRUE(read) << errors;
    EXPECT_FALSE(before.EqualContent(*read));
    test::BringToOTLFDForm(before);
    test::BringToOTLFDForm(*read);
    EXPECT_EQ(test::DifferingSections(before, *read), "");
    EXPECT_TRUE(before.EqualContent(*read));
  }
}

// voltLib reads the text, our compiler builds it, and the export shapes as
// the original's and has its glyph classes, carets and mark sets; the
// tables VOLT holds whole are the original's (the lookups of contextual
// rules that call one lookup among them: the fault mended wrote a VOLT
// lookup per rule, which read back as a lookup per rule).
TEST_P(WriterFonts, VOLTReadsBackToTheSameShapingAndTables) {
  const TWriterFontCase& c = GetParam();
  TRoundTripFont f(c, "voltwriter_");
  ASSERT_FALSE(f.path.empty()) << c.font;
  TFontContainer& font = f.font;
  std::string warnings;
  const std::string text = TOpenTypeDecompiler::DecompileFeatureSet(TOpenTypeCompilerType::octVOLT,
                                                                    font.GetFeatureSet(), "", "", &warnings);
  EXPECT_EQ(warnings, "");
  EXPECT_EQ(text.find("Bummer"), std::string::npos);
  const std::string project = f.scratch.fPath + "/project.vtp";
  test::WriteFileText(project, text);
  const test::TProcessResult peer = test::RunPython(test::FixtureText("volt_peer.py"), {project});
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors.substr(0, 2000);
  EXPECT_NE(peer.Output.find("\"lookups\""), std::string::npos);
  std::string errors;
  std::unique_ptr<TOpenTypeFeatureSet> set = ReadBack(font, TOpenTypeCompilerType::octVOLT, text, errors);
  ASSERT_TRUE(set) << errors;
  f.ExportAgain(*set);
  ExpectSameGDEFAndShaping(f.original, f.again, c.words, f.scratch.fPath);
  // The feature parameters' elements, from their opening line to their
  // closing one, left out.
  auto withoutParams = [](const std::string& aDump) {
    std::string kept;
    bool inside = false;
    for (const std::string& line : test::NonEmptyLines(aDump)) {
      const size_t start = line.find_first_not_of(' ');
      const std::string_view text = start == std::string::npos ? "" : std::string_view(line).substr(start);
      if (text.rfind("<FeatureParams", 0) == 0 && text.find("/>") == std::string::npos) inside = true;
      if (text.rfind("<FeatureParams", 0) == 0 && !inside) continue;
      if (!inside) kept += line + "\n";
      if (text.rfind("</FeatureParams", 0) == 0) inside = false;
    }
    return kept;
  };
  const std::string original = f.scratch.fPath + "/original_volt.ttf", again = f.scratch.fPath + "/again_volt.ttf";
  for (const auto& [from, to] : {std::pair{f.original, original}, std::pair{f.again, again}}) {
    const test::TProcessResult made = test::NormaliseVoltLayout(from, to);
    ASSERT_EQ(made.ExitCode, 0) << made.Errors;
  }
  for (const char* tag : c.voltTables) {
    SCOPED_TRACE(tag);
    const std::string expected = withoutParams(WriterLayoutDump(original, tag));
    const std::string actual = withoutParams(WriterLayoutDump(again, tag));
    EXPECT_TRUE(actual == expected) << WriterFirstDifference(actual, expected);
  }
}

// A mark-to-base record left empty (a NULL anchor) stays empty through
// OTLFD and VOLT: OTLFD writes it "NULL", VOLT leaves it out (it has no
// empty anchor), and the other records keep their places.
TEST(Writers, AnEmptyBaseAnchorStaysEmpty) {
  TRoundTripFont f(kFonts[2], "emptyanchor_");
  ASSERT_FALSE(f.path.empty());
  TFontContainer& font = f.font;
  // The first base anchor of the font emptied.
  TGlyphAnchors& anchors = font.GlyphAnchors();
  TOTGPOSAnchorList* emptied = nullptr;
  for (int32_t i = 0; i < anchors.Count() && !emptied; ++i)
    for (int32_t k = 0; k < anchors[i].Sets().Count() && !emptied; ++k)
      if (anchors[i].Sets()[k].AnchorType() == TAnchorType::atBase)
        if (TVarAnchorLayerPrimary* layer = anchors[i].Sets()[k].Layers().FindByMaster(font.FontMasters().DefaultMaster()))
          if (layer->Anchors().ValidAnchor(0)) emptied = &layer->Anchors();
  ASSERT_NE(emptied, nullptr);
  emptied->DeleteAnchor(0);
  Export(font, f.original);
  const std::string expected = WriterLayoutDump(f.original, "GPOS");
  ASSERT_TRUE(std::regex_search(expected, std::regex("<BaseAnchor index=\"[0-9]+\" empty=\"1\"/>")));
  // Each language reads back what the one before gave.
  for (const TOpenTypeCompilerType type : {TOpenTypeCompilerType::octOTLFD, TOpenTypeCompilerType::octVOLT}) {
    SCOPED_TRACE(static_cast<int>(type));
    const std::string text = TOpenTypeDecompiler::DecompileFeatureSet(type, font.GetFeatureSet(), "", "");
    std::string errors;
    std::unique_ptr<TOpenTypeFeatureSet> back = ReadBack(font, type, text, errors);
    ASSERT_TRUE(back) << errors;
    f.ExportAgain(*back);
    const std::string actual = WriterLayoutDump(f.again, "GPOS");
    EXPECT_TRUE(actual == expected) << WriterFirstDifference(actual, expected);
  }
}

// Our compiler reads the FEA text back, and the export shapes as the
// original's and has its glyph classes, carets and mark sets; without aalt
// (test::WithoutAalt says why), with the original's ligatures of one glyph
// apart (test::OneGlyphLigaturesApart) and the parts of mark lookups that
// give a mark two classes joined again (test::MarkLookupPartsJoined), the
// exports of the four fonts hold the original's GSUB and GPOS (Inter's
// variable values included), the lookups that features apply in the
// original's order.
//
// The set the text reads back as is the original in content
// (EqualContent), both brought to one form in what FEA does not state
// (test::BringToFEAForm, test::SubsetAnchorClassesJoined and
// test::WithoutWrittenClasses say what).
struct TFEARoundTrip {
  explicit TFEARoundTrip(const TWriterFontCase& aCase) : f(aCase, "feawriter_") {
    if (f.path.empty()) return;
    text = TOpenTypeDecompiler::DecompileFeatureSet(TOpenTypeCompilerType::octFEA, f.font.GetFeatureSet(), "", "");
    set = ReadBack(f.font, TOpenTypeCompilerType::octFEA, text, errors);
  }
  // The original and the set read back, both without aalt, exported; the
  // original's ligatures of one glyph apart, as FEA writes them, and the
  // parts of mark lookups read back joined.
  // The original comes from the font file again, as ExportAgain gives
  // the font the set read back; the text is read again too, as an export
  // names the lookups of the set.
  void ExportWithoutAalt() {
    TFontContainer unchanged;
    TOpenTypeImporter(unchanged).ImportFromFile(f.path, 0);
    test::WithoutAalt(unchanged.GetFeatureSet());
    test::OneGlyphLigaturesApart(unchanged.GetFeatureSet());
    Export(unchanged, f.original);
    set = ReadBack(f.font, TOpenTypeCompilerType::octFEA, text, errors);
    ASSERT_TRUE(set) << errors;
    test::WithoutAalt(*set);
    test::MarkLookupPartsJoined(*set);
    f.ExportAgain(*set);
  }
  // The original set (in aFont, read from the file again) and the set the
  // text reads back as, both brought to one form in what FEA does not
  // state.
  void BothSets(TFontContainer& aFont, std::unique_ptr<TOpenTypeFeatureSet>& aRead) {
    TOpenTypeImporter(aFont).ImportFromFile(f.path, 0);
    TOpenTypeFeatureSet& before = aFont.GetFeatureSet();
    aRead = ReadBack(aFont, TOpenTypeCompilerType::octFEA, text, errors);
    ASSERT_TRUE(aRead) << errors;
    test::OneGlyphLigaturesApart(before);
    test::MarkLookupPartsJoined(*aRead);
    test::SubsetAnchorClassesJoined(before, *aRead);
    test::WithoutWrittenClasses(before, *aRead);
    test::BringToFEAForm(before);
    test::BringToFEAForm(*aRead);
  }
  TRoundTripFont f;
  std::string text, errors;
  std::unique_ptr<TOpenTypeFeatureSet> set;
};

struct TFEARoundTripCase {
  TWriterFontCase font;
  std::vector<const char*> sameTables;  // the tables the exports hold alike, GDEF aside
};

class FEARoundTripFonts : public testing::TestWithParam<TFEARoundTripCase> {};

// DejaVu Sans has a feature tagged " RQD": an FEA tag has no leading
// blank, and the writer writes it trimmed, which reads back as "RQD ".
std::string WrittenTags(const std::string& aDump) {
  return std::regex_replace(aDump, std::regex("<FeatureTag value=\" RQD\"/>"), "<FeatureTag value=\"RQD \"/>");
}

TEST_P(FEARoundTripFonts, ReadBackToTheSameShapingAndTables) {
  const TWriterFontCase& c = GetParam().font;
  TFEARoundTrip r(c);
  ASSERT_FALSE(r.f.path.empty()) << c.font;
  ASSERT_TRUE(r.set) << r.errors;
  r.f.ExportAgain(*r.set);
  ExpectSameGDEFAndShaping(r.f.original, r.f.again, c.words, r.f.scratch.fPath);
  if (GetParam().sameTables.empty()) return;
  r.ExportWithoutAalt();
  for (const char* tag : GetParam().sameTables) {
    SCOPED_TRACE(tag);
    const std::string expected = WrittenTags(AppliedOrderDump(r.f.original, tag));
    const std::string actual = AppliedOrderDump(r.f.again, tag);
    EXPECT_TRUE(actual == expected) << WriterFirstDifference(actual, expected);
  }
  TFontContainer unchanged;
  std::unique_ptr<TOpenTypeFeatureSet> read;
  ASSERT_NO_FATAL_FAILURE(r.BothSets(unchanged, read));
  EXPECT_EQ(test::DifferingSections(unchanged.GetFeatureSet(), *read), "");
  EXPECT_TRUE(unchanged.GetFeatureSet().EqualContent(*read));
}

// The text OTLFD writes of aSet: it states the whole set, so two sets
// differ where their texts do.
std::string SetText(TOpenTypeFeatureSet& aSet) {
  return TOpenTypeDecompiler::DecompileFeatureSet(TOpenTypeCompilerType::octOTLFD, aSet, "", "");
}

// Not a check but the tool for the differences that remain: for each font,
// the first differences of GSUB, GPOS and GDEF (ttx, normalised, without
// aalt) and of the two sets brought to one form (as OTLFD text); with
// VF_FEA_ROUNDTRIP_DUMP=folder the texts and dumps are written there for a
// diff. Run with --gtest_also_run_disabled_tests.
TEST_P(FEARoundTripFonts, DISABLED_DifferencesOfTheSets) {
  const TWriterFontCase& c = GetParam().font;
  TFEARoundTrip r(c);
  ASSERT_FALSE(r.f.path.empty()) << c.font;
  ASSERT_TRUE(r.set) << r.errors;
  r.ExportWithoutAalt();
  const char* folder = getenv("VF_FEA_ROUNDTRIP_DUMP");
  const std::string prefix = folder ? std::string(folder) + "/" + c.name + "_" : std::string();
  for (const char* tag : {"GSUB", "GPOS", "GDEF"}) {
    SCOPED_TRACE(tag);
    const std::string expected = WrittenTags(AppliedOrderDump(r.f.original, tag));
    const std::string actual = AppliedOrderDump(r.f.again, tag);
    EXPECT_TRUE(actual == expected) << WriterFirstDifference(actual, expected).substr(0, 3000);
    if (folder) {
      test::WriteFileText(prefix + tag + "_original.ttx", expected);
      test::WriteFileText(prefix + tag + "_again.ttx", actual);
    }
  }
  TFontContainer unchanged;
  std::unique_ptr<TOpenTypeFeatureSet> read;
  ASSERT_NO_FATAL_FAILURE(r.BothSets(unchanged, read));
  TOpenTypeFeatureSet& before = unchanged.GetFeatureSet();
  const std::string original = SetText(before), again = SetText(*read);
  EXPECT_EQ(test::DifferingSections(before, *read), "") << WriterFirstDifference(again, original).substr(0, 3000);
  if (folder) {
    test::WriteFileText(prefix + "written.fea", r.text);
    test::WriteFileText(prefix + "original.otlfd", original);
    test::WriteFileText(prefix + "again.otlfd", again);
  }
}

std::string CaseName(const testing::TestParamInfo<TWriterFontCase>& aInfo) { return aInfo.param.name; }

INSTANTIATE_TEST_SUITE_P(Writers, WriterFonts, testing::ValuesIn(kFonts), CaseName);
// Inter's variable font too, its values given per location.
INSTANTIATE_TEST_SUITE_P(Writers, FEARoundTripFonts,
                         testing::Values(TFEARoundTripCase{kFonts[0], {"GSUB", "GPOS"}},
                                         TFEARoundTripCase{kFonts[1], {"GSUB", "GPOS"}},
                                         TFEARoundTripCase{kFonts[2], {"GSUB", "GPOS"}},
                                         TFEARoundTripCase{{"inter", "truetype/inter-vf/Inter-roman.var.ttf",
                                                            "AVATAR Wo Ty\nfi ffi 1/2 -> x\nǺ ą̃ 10:30\nЃ АВТО ΆΥΛΟ\n"},
                                                           {"GSUB", "GPOS"}}),
                         [](const testing::TestParamInfo<TFEARoundTripCase>& aInfo) { return aInfo.param.font.name; });

}  // namespace
}  // namespace vf
