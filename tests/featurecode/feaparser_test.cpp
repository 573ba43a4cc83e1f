// The FEA parser built so far, through the compiler front end: language
// systems, glyph classes and ranges, includes, the statements that are not
// built yet, and hostile text (cut, broken, oversized).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "featurecode/fea/feacompiler.h"
#include "featurecode/fea/featokenizer.h"
#include "featurecode/opentypecompiler.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/opentypetags.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "support/mutation.h"
#include "variation/fontmasters.h"

namespace vf {
namespace {

using TFEAOpt = TOTLFCompilerOption;

// A small font and FEA compilations over it; the messages as lines.
struct TFEACompile {
  TFEACompile() {
    font.FontMasters().AddDefault();
    font.BeginUpdate();
    for (const char* name : {".notdef", ".null", "a", "b", "c", "d", "e", "f", "i", "fi", "a-b", "sub", "a.sc", "b.sc",
                             "c.sc", "a.01", "a.02", "a.03", "uni0041", "uni0042", "uni0043", "acute", "grave", "zero",
                             "one", "two", "three", "four", "g01", "g02", "g03", "g10", "A", "B", "C"})
      font.AddGlyph()->SetName(name);
    font.EndUpdate(false);
  }

  // True when the script compiled; the set stays in set.
  bool Script(const std::string& aText, TOTLFCompilerOptions aOptions = kDefaultOTLFCompilerOptions) {
    text.clear();
    errors = 0;
    TOpenTypeCompiler compiler(&font.GetFeatureSet());
    compiler.fOptions = aOptions;
    compiler.fFEAPath = feaPath;
    compiler.fFontContainer = &font;
    compiler.fOutput.SetOnMessage([this](TCompilerMessageLevel l, const std::string& m, int32_t line, int32_t col) {
      if (l == TCompilerMessageLevel::cmlError) ++errors;
      if (l != TCompilerMessageLevel::cmlInfo) text += FormatCompilerMessage(l, m, line, col) + "\n";
    });
    // An internal error (a missing include file) passes the front end.
    try {
      compiler.CompileFeatureSet(TOpenTypeCompilerType::octFEA, aText, set);
    } catch (const Exception& e) {
      text += std::string("[Raised] ") + e.what() + "\n";
    }
    status = compiler.CompileStatus();
    return set != nullptr;
  }
  // The messages without the parser base's unreferenced-class warnings.
  std::string TextWithoutUnreferenced() const {
    std::string out;
    for (const std::string& line : test::NonEmptyLines(text))
      if (line.find("Unreferenced class") == std::string::npos) out += line + "\n";
    return out;
  }

  // The named classes: "x=a b c;" each.
  std::string Classes() const {
    std::string out;
    if (!set) return out;
    for (int i = 0; i < set->fGlyphClasses.Count(); ++i) {
      const TGlyphClass& glyphClass = *set->fGlyphClasses[i];
      if (glyphClass.fSource != TGlyphClassSource::gcsFont || glyphClass.fName.empty()) continue;
      out += glyphClass.fName + "=";
      for (size_t g = 0; g < glyphClass.fGlyphs.size(); ++g) out += (g ? " " : "") + glyphClass.fGlyphs[g]->Name();
      out += ";";
    }
    return out;
  }
  // The glyphs of one class.
  std::string ClassGlyphs(const std::string& aName) const {
    const TGlyphClass* glyphClass = set ? set->fGlyphClasses.GetClassByName(aName) : nullptr;
    if (!glyphClass) return "<none>";
    std::string out;
    for (size_t g = 0; g < glyphClass->fGlyphs.size(); ++g) out += (g ? " " : "") + glyphClass->fGlyphs[g]->Name();
    return out;
  }
  // The language systems as "DFLT/dflt latn/TRK".
  std::string LanguageSystems() const {
    std::string out;
    if (!set) return out;
    for (int s = 0; s < set->fScripts.Count(); ++s) {
      const TOpenTypeFeatureScript* script = set->fScripts[s];
      const std::string tag = ScriptTagToTrimmedString(script->fTag);
      if (script->fDefaultLanguage) out += (out.empty() ? "" : " ") + tag + "/dflt";
      for (int l = 0; l < script->fLanguages.Count(); ++l)
        out += (out.empty() ? "" : " ") + tag + "/" + LanguageTagToTrimmedString(script->fLanguages[l]->fTag);
    }
    return out;
  }

  TFontContainer font;
  std::string feaPath;
  std::unique_ptr<TOpenTypeFeatureSet> set;
  TCompileStatus status = TCompileStatus::csInit;
  std::string text;
  int errors = 0;
};

const TOTLFCompilerOptions kFEAMissingIsWarning =
    kDefaultOTLFCompilerOptions | TOTLFCompilerOptions{TFEAOpt::loMissingGlyphIsWarning};

struct TFEATextCase {
  const char* text;
  bool succeeds;
  const char* message;  // a substring of the messages; empty for none expected
  const char* classes = nullptr;  // the named classes, when checked
  TOTLFCompilerOptions options = kDefaultOTLFCompilerOptions;
};

TEST(FEAParser, MessagesAndClassesOfExampleTexts) {
  const TFEATextCase cases[] = {
      // Text without statements fails as the compile step says.
      {"", false, "[Error] : Parser failed, but without an error message"},
      {"# only a comment\n", false, "Parser failed, but without an error message"},
      {"languagesystem DFLT dflt; languagesystem latn TRK;", true, "", ""},
      {"languagesystem dflt dflt;", false,
       "(1: 16): Syntax error: \"dflt\" is not a valid script tag; use \"DFLT\" instead"},
      {"languagesystem latn DFLT;", false,
       "(1: 21): Syntax error: \"DFLT\" is not a valid language tag; use \"dflt\" instead"},
      {"languagesystem latn dflt; languagesystem latn dflt;", true,
       "[Warning] (1: 27): Duplicate declaration of language system \"latn dflt\""},
      {"languagesystem qqqq dflt;", true, "[Warning] (1: 16): \"qqqq\" is not a known script tag"},
      {"languagesystem latn QQQ;", true, "[Warning] (1: 21): \"QQQ\" is not a known language tag"},
      {"languagesystem qqqq dflt;", true, "[Hint] (1: 16): \"qqqq\" is not a known script tag", nullptr,
       kDefaultOTLFCompilerOptions | TOTLFCompilerOptions{TFEAOpt::loUnknownTagIsHint}},
      {"languagesystem latinx dflt;", false, "(1: 16): Syntax error: \"\"latinx\" is not a valid script tag\" expected"},
      {"languagesystem latn dflt", false, "(1: 25): Syntax error: Declaration expected but end of file found"},
      {"@L = [a - c];", true, "", "L=a b c;"},
      {"@L = [a-c];", true, "", "L=a b c;"},  // no glyph "a-c": the range
      {"@L = [a-b];", true, "", "L=a-b;"},    // the glyph "a-b" before the range
      {"@L = [a -b];", true, "", "L=a b;"},
      {"@L = [zero - three];", true, "", "L=zero one two three;"},
      {"@L = [a.01 - a.03];", true, "", "L=a.01 a.02 a.03;"},
      {"@L = [uni0041 - uni0043];", true, "", "L=uni0041 uni0042 uni0043;"},
      {"@L = [A - C];", true, "", "L=A B C;"},
      {"@L = [g01 - g03];", true, "", "L=g01 g02 g03;"},
      {"@L = [g01 - g10];", false, "Glyph \"g04\" not found"},
      {"@L = [g01 - g10];", true, "[Warning] (1: 13): Glyph \"g04\" not found", "L=g01 g02 g03 g10;",
       kFEAMissingIsWarning},
      // A range that runs downwards or forms no loop adds nothing, and says so.
      {"@L = [c - a];", false, "(1: 7): Syntax error: Glyph range \"c - a\" runs downwards"},
      {"@L = [c - a] ;", true, "[Warning] (1: 7): Glyph range \"c - a\" runs downwards", "", kFEAMissingIsWarning},
      {"@L = [a - b.sc];", false, "(1: 7): Syntax error: \"a - b.sc\" is no glyph range"},
      {"@L = [a.sc - c];", false, "\"a.sc - c\" is no glyph range"},
      {"@L = [a - zz];", false, "Glyph \"zz\" not found"},
      {"@class0 = [a];", false, "(1: 2): Syntax error: Class 0 is a system class and cannot be user-defined"},
      {"@CLASS0 = [a];", false, "Class 0 is a system class and cannot be user-defined"},
      {"@X = [];", false, "(1: 2): Syntax error: Class cannot be empty"},
      {"@X = [];", true, "[Warning] (1: 2): Class is empty as it does not contain known glyphs", "",
       kFEAMissingIsWarning},
      // A kerning pair of such a class goes with the class.
      {"@X = [zz]; feature kern { pos a @X -40; } kern;", true, "Glyph \"zz\" not found", "",
       kFEAMissingIsWarning},
      {"@x = [a zz];", false, "(1: 9): Syntax error: Glyph \"zz\" not found"},
      {"@x = [a zz];", true, "[Warning] (1: 9): Glyph \"zz\" not found", "x=a;", kFEAMissingIsWarning},
      {"@x = [a a];", true, "[Warning] (1: 2): Class does not contain unique glyphs: ", "x=a a;"},
      {"@x = [a b]; @x = [c];", true, "[Warning] (1: 14): Glyph class x redefined", "x_1=a b;x=c;"},
      {"@x = [a]; @x = [@x b];", true, "Glyph class x redefined", "x_1=a;x=a b;"},
      {"@x = [@nope];", false, "(1: 8): Syntax error: Class \"nope\" not found"},
      {"@y = [a b]; @x = @y;", true, "", "y=a b;x=a b;"},
      {"@y = [a b]; @x = [@y c @\"y\"];", true, "[Warning] (1: 14): Class does not contain unique glyphs: ",
       "y=a b;x=a b c a b;"},
      {"@x = [\\sub];", true, "", "x=sub;"},
      // Keywords in any letter case name classes too (as in feaLib).
      {"@base = [a]; @MARK = [b]; @x = [@base @MARK]; @y = @base;", true, "", "base=a;MARK=b;x=a b;y=a;"},
      {"@x = [.null];", true, "Invalid glyph name, but since it is a very special name, we will accept it.",
       "x=.null;"},
      {"@x-y:z = [a];", true, "", "x-y:z=a;"},
      {"@1x = [a];", true, "[Warning] (1: 2): Invalid class name \"1x\"", "1x=a;"},
      {"@x = [a] b;", false, "\";\" expected but \"b\" found"},
      {"@x = [a;", false, "Unexpected \";\""},
      {"@x = [a - ];", false, "Unexpected \"]\""},
      {"@x = [uni0041 - uniZZZZ];", false, "Glyph \"uniZZZZ\" not found"},
      // The rules compile; table, conditionset and variation statements
      // are read.
      {"languagesystem DFLT dflt;\nfeature liga { sub f i by fi; } liga;", true, ""},
      {"lookup L { sub a by b; } L;", true, "(1: 8): Unreferenced lookup \"L\""},
      {"table GDEF { } GDEF;", true, ""},
      {"conditionset C { wght 1 2; } C;", true, "[Warning] (1: 18): Axis wght not found"},
      {"variation rvrn C { } rvrn;", false, "(1: 16): Syntax error: Condition set \"C\" not defined"},
      // Named values and locations, and mark classes.
      {"anchorDef 1 2 A;", true, "[Warning] (1: 1): Unreferenced named anchor \"A\""},
      {"valueRecordDef 10 V;", true, "[Warning] (1: 1): Unreferenced named value record \"V\""},
      {"locationDef wght=400 @L;", false, "(1: 18): Syntax error: \"unit suffix\" expected"},
      {"locationDef wght=400u L;", false, "(1: 23): Syntax error: \"@\" expected but \"L\" found"},
      {"markClass [acute grave] <anchor 0 500> @TOP;", true, ""},
      {"markClass zz <anchor 0 500> @TOP;", false, "Glyph \"zz\" not found"},
      // Anonymous blocks are skipped to their closing line.
      {"anon X { feature a { } b; } X;\n@x = [a];", true,
       "[Warning] (1: 6): Anonymous tagged blocks not supported; ignoring \"X\"", "x=a;"},
      {"anonymous X { } Y;", false, "(1: 19): Syntax error: Declaration expected but end of file found"},
      {"sub a by b;", false, "(1: 1): Syntax error: Unexpected keyword \"sub\""},
      {"foo;", false, "(1: 1): Syntax error: Unexpected \"foo\""},
      {"@x = [\"a];", false, "Syntax error"},
      {"@x = [caf\xC3\xA9];", false, "Glyph \"caf\xC3\xA9\" not found"},
  };
  for (const TFEATextCase& c : cases) {
    SCOPED_TRACE(c.text);
    TFEACompile compile;
    EXPECT_EQ(compile.Script(c.text, c.options), c.succeeds) << compile.text;
    EXPECT_EQ(compile.status, c.succeeds ? TCompileStatus::csSucceeded : TCompileStatus::csFailed);
    if (*c.message) {
      EXPECT_NE(compile.text.find(c.message), std::string::npos) << compile.text;
    } else {
      EXPECT_EQ(compile.TextWithoutUnreferenced().find("[Warning]"), std::string::npos) << compile.text;
    }
    if (c.succeeds) {
      EXPECT_EQ(compile.errors, 0) << compile.text;
    } else {
      EXPECT_GE(compile.errors, 1) << compile.text;
    }
    EXPECT_NE(compile.text.find(c.succeeds ? "Succeeded\n" : "Failed\n"), std::string::npos) << compile.text;
    if (c.classes) {
      EXPECT_EQ(compile.Classes(), c.classes);
    }
  }
}

TEST(FEAParser, LanguageSystemsAndClassesOfOneText) {
  TFEACompile compile;
  ASSERT_TRUE(compile.Script("languagesystem DFLT dflt;\nlanguagesystem latn TRK;\n@L = [a - c];\n")) << compile.text;
  EXPECT_EQ(compile.LanguageSystems(), "DFLT/dflt latn/TRK");
  EXPECT_EQ(compile.ClassGlyphs("L"), "a b c");
  // The font's own set is left as it was.
  EXPECT_EQ(compile.font.GetFeatureSet().fScripts.Count(), 0);
  EXPECT_EQ(compile.font.GetFeatureSet().fGlyphClasses.GetClassByName("L"), nullptr);
}

// Names of 64 characters are quoted whole, longer ones cut short.
TEST(FEAParser, LongNamesAreQuotedCutShort) {
  TFEACompile compile;
  const std::string name64(64, 'q');
  EXPECT_FALSE(compile.Script("@x = [" + name64 + "];"));
  EXPECT_NE(compile.text.find("(1: 7): Syntax error: Glyph \"" + name64 + "\" not found"), std::string::npos)
      << compile.text;
  const std::string name100(100, 'r');
  EXPECT_FALSE(compile.Script("@x = [a " + name100 + "];"));
  EXPECT_NE(compile.text.find("Glyph \"" + std::string(61, 'r') + "...\" not found"), std::string::npos)
      << compile.text;
  EXPECT_EQ(compile.text.find(std::string(62, 'r')), std::string::npos);
  EXPECT_FALSE(compile.Script("languagesystem " + std::string(5000, 'z') + " dflt;"));
  EXPECT_LT(compile.text.size(), 600u) << compile.text;
  // A class name of 64 characters is taken as written (an own form: feaLib
  // refuses names longer than 63 characters).
  EXPECT_TRUE(compile.Script("@" + name64 + " = [a];")) << compile.text;
  EXPECT_EQ(compile.ClassGlyphs(name64), "a");
}

TEST(FEAParser, LineEndsAndEncodings) {
  TFEACompile compile;
  // CR LF, CR and LF count lines alike.
  EXPECT_FALSE(compile.Script("languagesystem DFLT dflt;\r\n@x = [a];\r@y = [zz];\n@z = [b];"));
  EXPECT_NE(compile.text.find("(3: 7): Syntax error: Glyph \"zz\" not found"), std::string::npos) << compile.text;
  // UTF-16 with its byte order mark is no UTF-8 text: a located error.
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("@x = [a];")) utf16 += std::string(1, c) + '\0';
  EXPECT_FALSE(compile.Script(utf16));
  EXPECT_EQ(compile.status, TCompileStatus::csFailed);
  EXPECT_NE(compile.text.find("[Error] (1: 1): "), std::string::npos) << compile.text;
  // A UTF-8 byte order mark is no part of the text.
  EXPECT_TRUE(compile.Script("\xEF\xBB\xBF@x = [a];")) << compile.text;
  EXPECT_EQ(compile.ClassGlyphs("x"), "a");
}

// Every prefix of a case file that ends between two tokens compiles or
// fails with an error; a failure is located and leaves no set.
TEST(FEAParser, CaseFilesCutAtEveryToken) {
  TFEACompile compile;
  const int fontClasses = compile.font.GetFeatureSet().fGlyphClasses.Count();
  for (const char* file : {"fea_classes.fea", "otlfd_dejavu.fea", "volt_dejavu.fea"}) {
    SCOPED_TRACE(file);
    const std::string text = test::FixtureText(file);
    TTokenList<TFEAToken> tokens;
    TFEATokenizer().Tokenize(text, tokens);
    // Byte offsets of the token ends, from line and column (ASCII files).
    std::vector<size_t> lineStarts{0};
    for (size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\n') lineStarts.push_back(i + 1);
    int cuts = 0, failed = 0;
    for (TFEAToken* t = tokens.First(); t && t->TokenType() != TFEATokenType::ttEndOfData;
         t = static_cast<TFEAToken*>(t->Next())) {
      const size_t end = lineStarts[t->Line() - 1] + (t->Col() - 1) + t->Text().size();
      if (end > text.size() || t->TokenType() == TFEATokenType::ttLineComment) continue;
      const bool ok = compile.Script(text.substr(0, end));
      ++cuts;
      if (ok) {
        ASSERT_EQ(compile.status, TCompileStatus::csSucceeded) << end;
        continue;
      }
      ++failed;
      ASSERT_EQ(compile.status, TCompileStatus::csFailed) << end << compile.text;
      ASSERT_GE(compile.errors, 1) << end;
      ASSERT_NE(compile.text.find("[Error] ("), std::string::npos) << end << compile.text;
    }
    EXPECT_GT(cuts, 20);
    EXPECT_GT(failed, 0);
  }
  EXPECT_EQ(compile.font.GetFeatureSet().fGlyphClasses.Count(), fontClasses);
}

// Cut and corrupted case files: a compilation either succeeds or fails with
// an error message, never with an exception or an absurd allocation.
TEST(FEAParser, MutatedCaseFilesFailWithAnError) {
  TFEACompile compile;
  for (const char* file : {"fea_classes.fea", "otlfd_arabic.fea"}) {
    SCOPED_TRACE(file);
    const std::vector<uint8_t> bytes = test::ReadFileBytes(test::FixturePath(file));
    const bool readsWhole = std::string(file) == "fea_classes.fea";
    int calls = 0;
    test::ReadMutations(bytes, 66, [&](const std::vector<uint8_t>& aBytes) {
      const bool ok = compile.Script(std::string(aBytes.begin(), aBytes.end()));
      if (calls++ == 0 && !readsWhole) return;  // its feature blocks are not read yet
      if (ok) return;
      if (compile.errors == 0) ADD_FAILURE() << "failed without an error: " << compile.text;
      throw Exception("the compilation failed");
    });
  }
}

// Include files: beside the including file first, then the compiler's path.
class FEAIncludes : public ::testing::Test {
protected:
  void SetUp() override {
    folder = scratch.fPath + "/";
    compile.feaPath = folder;
  }
  void Write(const std::string& aName, const std::string& aText) {
    std::filesystem::create_directories(std::filesystem::path(folder + aName).parent_path());
    test::WriteFileText(folder + aName, aText);
  }
  test::TScratch scratch{"fea-includes"};
  std::string folder;
  TFEACompile compile;
};

TEST_F(FEAIncludes, ResolvedNestedAndLocatedByFile) {
  Write("x.fea", "@M = [d e];\ninclude(sub\\y.fea);\n");
  Write("sub/y.fea", "include(z.fea);\n");
  Write("sub/z.fea", "\n  @N = [@M f];\n");
  ASSERT_TRUE(compile.Script("languagesystem DFLT dflt;\ninclude(x.fea);\n@O = [@N];")) << compile.text;
  EXPECT_EQ(compile.Classes(), "M=d e;N=d e f;O=d e f;");
  EXPECT_NE(compile.text.find("[Hint] (2: 1): processing include file: " + folder + "x.fea"), std::string::npos)
      << compile.text;
  EXPECT_NE(compile.text.find("[Hint] (2: 1): " + folder + "x.fea: processing include file: " + folder + "sub/y.fea"),
            std::string::npos)
      << compile.text;

  // A message about included text names the file; line and column count there.
  Write("sub/z.fea", "\n  @N = [zz];\n");
  EXPECT_FALSE(compile.Script("include(x.fea);"));
  EXPECT_NE(compile.text.find("[Error] (2: 9): " + folder + "sub/z.fea: Syntax error: Glyph \"zz\" not found"),
            std::string::npos)
      << compile.text;
  // The included tokens are spliced into the text: a statement may run on
  // past the end of the file, and one cut off there fails at the end.
  Write("sub/z.fea", "@N = [a");
  EXPECT_TRUE(compile.Script("include(x.fea); b];")) << compile.text;
  EXPECT_EQ(compile.ClassGlyphs("N"), "a b");
  EXPECT_FALSE(compile.Script("include(x.fea);"));
  EXPECT_NE(compile.text.find("Syntax error: Declaration expected but end of file found"), std::string::npos)
      << compile.text;
  // A UTF-16 file with its byte order mark is read as such.
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("@U = [a b];\n")) utf16 += std::string(1, c) + '\0';
  Write("utf16.fea", utf16);
  EXPECT_TRUE(compile.Script("include(utf16.fea);")) << compile.text;
  EXPECT_EQ(compile.ClassGlyphs("U"), "a b");
}

TEST_F(FEAIncludes, ResolvedAgainstTheFolderOfAFilePath) {
  Write("x.fea", "@M = [d];");
  compile.feaPath = folder + "main.fea";  // a file in the folder
  ASSERT_TRUE(compile.Script("include(x.fea);")) << compile.text;
  EXPECT_EQ(compile.Classes(), "M=d;");
  // Without the ";" after the reference: a warning.
  ASSERT_TRUE(compile.Script("include(x.fea)")) << compile.text;
  EXPECT_NE(compile.text.find("An include file reference must end with \";\""), std::string::npos) << compile.text;
}

TEST_F(FEAIncludes, CyclesDepthAndBadFilesAreLocatedErrors) {
  const int fontClasses = compile.font.GetFeatureSet().fGlyphClasses.Count();
  struct Case {
    const char* name;
    const char* main;
    const char* message;
  } cases[] = {
      {"self", "include(self.fea);", "Include file includes itself: "},
      {"cycle", "@x = [a];\ninclude(cycle_a.fea);", "Include file includes itself: "},
      {"deep", "include(deep0.fea);", "Include files nested too deeply (more than 32 levels): "},
      {"folder", "include(afolder);", "Include file is not a regular file: "},
      {"missing", "include(nowhere.fea);", "[Error] : Internal error: include file not found: "},
      {"binary", "include(binary.fea);", "binary.fea"},
      {"unterminated", "include(open.fea", "(1: 17): Syntax error: Declaration expected but end of file found"},
  };
  Write("self.fea", "include(self.fea);");
  Write("cycle_a.fea", "include(cycle_b.fea);");
  Write("cycle_b.fea", "include(cycle_a.fea);");
  for (int i = 0; i < 40; ++i) Write("deep" + std::to_string(i) + ".fea", "include(deep" + std::to_string(i + 1) + ".fea);");
  Write("deep40.fea", "@x = [a];");
  std::filesystem::create_directories(folder + "afolder");
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919 + 13) & 0xFF);
  Write("binary.fea", binary);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(compile.Script(c.main));
    EXPECT_EQ(compile.status, TCompileStatus::csFailed);
    EXPECT_NE(compile.text.find(c.message), std::string::npos) << compile.text;
    EXPECT_NE(compile.text.find("Failed\n"), std::string::npos) << compile.text;
  }
  // Errors about the include statements themselves are located.
  EXPECT_FALSE(compile.Script("@x = [a];\ninclude(self.fea);"));
  EXPECT_NE(compile.text.find("(1: 1): " + folder + "self.fea: Syntax error: Include file includes itself"),
            std::string::npos)
      << compile.text;
  EXPECT_EQ(compile.font.GetFeatureSet().fGlyphClasses.Count(), fontClasses);
}

TEST_F(FEAIncludes, UnreadableIncludeIsALocatedError) {
  Write("secret.fea", "@x = [a];");
  ::chmod((folder + "secret.fea").c_str(), 0);
  if (::access((folder + "secret.fea").c_str(), R_OK) == 0) GTEST_SKIP() << "running with read rights to every file";
  EXPECT_FALSE(compile.Script("\n  include(secret.fea);"));
  EXPECT_NE(compile.text.find("(2: 3): Syntax error: Cannot read include file " + folder + "secret.fea"),
            std::string::npos)
      << compile.text;
}

// Oversized input meets a budget tied to the text's size and the glyph count.
TEST(FEAParser, OversizedClassesMeetTheBudget) {
  TFEACompile compile;
  test::TAllocationGuardState& guard = test::AllocationGuard();
  guard.fRefused = 0;
  guard.fActive = true;
  std::string doubling = "@A0 = [a b];\n";
  for (int i = 1; i <= 30; ++i)
    doubling += "@A" + std::to_string(i) + " = [@A" + std::to_string(i - 1) + " @A" + std::to_string(i - 1) + "];\n";
  EXPECT_FALSE(compile.Script(doubling));
  EXPECT_NE(compile.text.find("Syntax error: Glyph classes too large: more than "), std::string::npos) << compile.text;
  // Located at the class reference that passed it, within the first 24 lines.
  const size_t at = compile.text.find("[Error] (");
  ASSERT_NE(at, std::string::npos);
  EXPECT_LT(std::stoi(compile.text.substr(at + 9)), 25) << compile.text;

  // A range whose loop would span a billion names is refused before it runs.
  compile.font.BeginUpdate();
  compile.font.AddGlyph()->SetName("g000000001");
  compile.font.AddGlyph()->SetName("g999999999");
  compile.font.EndUpdate(false);
  EXPECT_FALSE(compile.Script("@B = [g000000001 - g999999999];"));
  EXPECT_NE(compile.text.find("(1: 7): Syntax error: Glyph range \"g000000001 - g999999999\" spans 999999999 names"),
            std::string::npos)
      << compile.text;
  // Redefining one name over and over pays for the renames.
  std::string redefine;
  for (int i = 0; i < 2000; ++i) redefine += "@R = [a];";
  EXPECT_TRUE(compile.Script(redefine)) << compile.text.substr(0, 500);
  EXPECT_EQ(compile.ClassGlyphs("R_1999"), "a");
  guard.fActive = false;
  EXPECT_EQ(guard.fRefused, 0);
}

TEST(FEAParser, OversizedIncludeIsRefused) {
  test::TScratch scratch("fea-big-include");
  const std::string big = scratch.fPath + "/big.fea";
  {
    std::FILE* file = std::fopen(big.c_str(), "wb");
    ASSERT_TRUE(file);
    const std::string line = "@x = [a b c d e f];\n";
    for (size_t written = 0; written < (size_t{100} << 20); written += line.size())
      std::fwrite(line.data(), 1, line.size(), file);
    std::fclose(file);
  }
  TFEACompile compile;
  compile.feaPath = scratch.fPath + "/";
  EXPECT_FALSE(compile.Script("languagesystem DFLT dflt;\n include(big.fea);"));
  EXPECT_NE(compile.text.find("(2: 2): Syntax error: Include file too large: " + big), std::string::npos)
      << compile.text;
}

// The parser frees the tokens behind it while the tokenizer reads them in
// batches: over the case files and a text with an include file, unknown
// glyphs as warnings, errors late in the text and the post-passes' notices
// at tokens long gone, every batch size gives the messages and the feature
// set of the text read whole.
TEST(FEAParser, TokensReadInBatchesCompileAsTheWholeText) {
  const std::string fontPath = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  ASSERT_FALSE(fontPath.empty()) << "DejaVu Sans is not installed";
  TFontContainer font;
  TOpenTypeImporter(font).ImportFromFile(fontPath);
  const test::TScratch scratch("fea-batches");
  test::WriteFileText(scratch.fPath + "/marks.fea",
                      "markClass [gravecomb acutecomb] <anchor 0 500> @TOP;\n@UNUSED = [x y];\n");
  const std::string own =
      "languagesystem DFLT dflt;\nlanguagesystem latn dflt;\nlanguagesystem latn TRK;\n"
      "include(marks.fea);\n@LC = [a - e]; @UC = [A - E];\nvalueRecordDef <1 2 3 4> V; anchorDef 10 20 ANC;\n"
      "lookup L1 { sub a by A; subtable; } L1;\nlookup EMPTY { } EMPTY;\n"
      "feature smcp { sub @LC by @UC; script latn; language TRK; sub x by X; lookup L1; } smcp;\n"
      "feature kern { pos A V -80; pos T o <V>; subtable; enum pos [L P] [T Y] -60; pos @LC @UC -5; pos [a - c] d 1;\n"
      "  pos missing1 a 3; pos x' 10 y; } kern;\n"
      "feature mark { pos base [a e o] <anchor 250 480> mark @TOP; } mark;\n"
      "feature aalt { feature smcp; } aalt;\n"
      "feature liga { lookup INNER { sub f i by fi; } INNER; sub c' lookup L1 d; } liga;\n";
  struct TCase {
    std::string name, text;
  } cases[] = {{"own", own},
               {"own, an error at its end", own + "feature zzzz { sub a by nosuchglyph nosuch; } zzzz;\n"},
               {"own, an unterminated string at its end", own + "table name { nameid 9 \"x; } name;\nfeature liga { sub a by b; } liga;\n"},
               {"pair checks at kept tokens",
                "languagesystem DFLT dflt;\nfeature kern { pos a b 0; pos c d 10; } kern;\n@A = [a b]; @B = [c d];\n"
                "lookup K { pos @A @B 10; subtable; pos @A @B -5; } K;\nfeature kern { lookup K; } kern;\n"},
               {"fea_classes.fea", test::FixtureText("fea_classes.fea")},
               {"fea_tables_dejavu.fea", test::FixtureText("fea_tables_dejavu.fea")},
               {"otlfd_dejavu.fea", test::FixtureText("otlfd_dejavu.fea")},
               {"volt_dejavu.fea", test::FixtureText("volt_dejavu.fea")}};
  auto compile = [&](const std::string& aText, size_t aBatch) {
    TFEACompiler compiler(&font.GetFeatureSet());
    compiler.fFontContainer = &font;
    compiler.fFEAPath = scratch.fPath + "/";
    compiler.fStreamBatch = aBatch;
    compiler.fOptions.Include(TFEAOpt::loMissingGlyphIsWarning);
    std::string out;
    compiler.Output().SetOnMessage([&](TCompilerMessageLevel l, const std::string& m, int32_t line, int32_t col) {
      if (l != TCompilerMessageLevel::cmlInfo && l != TCompilerMessageLevel::cmlStatus)
        out += FormatCompilerMessage(l, m, line, col) + "\n";
    });
    std::unique_ptr<TOpenTypeFeatureSet> set;
    compiler.CompileFeatureSet(aText, set);
    if (!set) return out + "(failed)\n";
    for (const auto& lookup : set->fLookups.Items()) {
      out += lookup->fName + " " + std::to_string(static_cast<int>(lookup->GetLookupKind())) + ":";
      for (const auto& sub : lookup->fSubTables->Items()) out += " " + std::to_string(sub->GetItemCount());
      out += "\n";
    }
    for (const auto& feature : set->fFeatures.Items())
      out += feature->fName + " " + std::to_string(feature->fLookups.Count()) + "\n";
    for (const auto& glyphClass : set->fGlyphClasses.Items())
      if (!glyphClass->IsSingleClass()) out += glyphClass->fName + "=" + std::to_string(glyphClass->Count()) + " ";
    return out;
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string whole = compile(c.text, 0);
    EXPECT_NE(whole.find("\n"), std::string::npos);
    for (size_t batch : {1, 2, 5, 64, 8192}) EXPECT_EQ(compile(c.text, batch), whole) << "batch " << batch;
  }
}

}  // namespace
}  // namespace vf
