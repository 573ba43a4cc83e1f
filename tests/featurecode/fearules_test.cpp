// FEA substitution and positioning rules: the lookups and subtables each
// rule form lands in, with the messages of duplicates, kind changes and bad
// rules (a table of cases on a small font), and whole files compiled into
// Debian's fonts by vf-fea build beside feaLib's build of the same file:
// their GSUB and GPOS (normalised ttx), the sanitizer and hb-shape.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include "vfpaths.h"

#include "featurecode/opentypecompiler.h"
#include "font/glyphcontainer.h"
#include "layout/featuresetlookup.h"
#include "layout/lookups/contextlookupbase.h"
#include "layout/featuresetlookupsub.h"
#include "layout/opentypefeatureset.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "variation/fontmasters.h"

namespace vf {
namespace {

struct TFEARuleFont {
  TFEARuleFont() {
    font.FontMasters().AddDefault();
    font.BeginUpdate();
    for (const char* name : {".notdef", "a", "b", "c", "d", "e", "f", "i", "l", "x", "y", "z", "A", "B", "C", "D",
                             "f_i", "f_l", "a.alt", "a.sc", "acute", "grave"})
      font.AddGlyph()->SetName(name);
    font.EndUpdate(false);
  }
  TFontContainer font;
};

// The outcome of one compiled text: the lookups ("kind/entries,entries"
// each, in the set's order), the messages, and the first error.
struct TFEARuleResult {
  std::string lookups;
  std::string messages;
  std::string error;
  std::string classes;  // the names of the set's classes other than single-glyph ones
};

TFEARuleResult CompileFEARules(const std::string& aText, bool aMissingGlyphIsWarning = false) {
  TFEARuleFont font;
  TFEARuleResult result;
  TOpenTypeCompiler compiler(&font.font.GetFeatureSet());
  if (aMissingGlyphIsWarning) compiler.fOptions.Include(TOTLFCompilerOption::loMissingGlyphIsWarning);
  compiler.fOutput.SetOnMessage([&](TCompilerMessageLevel l, const std::string& m, int32_t line, int32_t col) {
    if (l == TCompilerMessageLevel::cmlError && result.error.empty()) result.error = m;
    if (l == TCompilerMessageLevel::cmlWarning || l == TCompilerMessageLevel::cmlHint || l == TCompilerMessageLevel::cmlError)
      result.messages += FormatCompilerMessage(l, m, line, col) + "\n";
  });
  std::unique_ptr<TOpenTypeFeatureSet> set;
  compiler.CompileFeatureSet(TOpenTypeCompilerType::octFEA, "languagesystem DFLT dflt;\n" + aText, set);
  if (!set) return result;
  for (int i = 0; i < set->fGlyphClasses.Count(); ++i)
    if (!set->fGlyphClasses[i]->IsSingleClass()) result.classes += " " + set->fGlyphClasses[i]->Name();
  for (int i = 0; i < set->fLookups.Count(); ++i) {
    const TAbstractFeatureSetLookup& lookup = *set->fLookups[i];
    result.lookups += (i ? " " : "") + std::to_string(static_cast<int>(lookup.GetLookupKind())) + "/";
    for (int s = 0; s < lookup.fSubTables->Count(); ++s) {
      const TAbstractFeatureSetLookupSub* sub = (*lookup.fSubTables)[s];
      const auto* context = dynamic_cast<const TAbstractContextBaseLookupSub*>(sub);
      result.lookups += (s ? "," : "") + std::to_string(context ? context->fRules.Count() : sub->GetItemCount());
    }
  }
  return result;
}

struct TFEARuleCase {
  const char* text;
  const char* lookups;  // kind/entries per subtable, lookup by lookup; empty when the compile fails
  const char* message;  // a message the compile gives (the error when it fails), or empty
};

// Lookup kinds: 1 single adjustment, 2 pair, 3 mark to base, 4 mark to mark,
// 6 mark to ligature, 7 cursive, 11 single, 12 multiple, 13 alternate, 14
// ligature, 15 contextual substitution, 5 contextual positioning, 17 reverse.
// Entries: rules of a contextual subtable, else the subtable's item count
// (pairs as written, bases times marks). The lookups stand in the order the
// features use them, the others after them.
const TFEARuleCase kFEARuleCases[] = {
    // substitutions and the kinds that share a lookup
    {"feature liga { sub a by b; sub c by d e; } liga;", "12/2", ""},
    {"feature liga { sub a by b; sub f i by f_i; } liga;", "11/1 14/1", ""},
    {"lookup L { sub a by b; sub f i by f_i; } L; feature liga { lookup L; } liga;", "14/2", ""},
    {"lookup L { sub a by b; sub c from [d e]; } L;", "", "Lookup type different from previous rules in this lookup block"},
    {"feature salt { sub [a b] from [c d]; } salt;", "13/1", ""},
    {"feature liga { sub a by NULL; } liga;", "12/1", "Glyph deletion is not recommended"},
    {"feature liga { sub NULL by a; } liga;", "11/0", "Incomplete substitution declaration"},
    {"feature liga { sub a b by c d; } liga;", "", "Invalid ligature rule replacement"},
    {"feature liga { sub a b from [c d]; } liga;", "", "A single glyph class expected"},
    {"feature liga { sub a by b; sub a by c; } liga;", "11/1", "Unreachable entry due to duplicate input: a"},
    {"feature liga { sub a by a; } liga;", "11/0", "Possible useless entry as input and output are the same: a"},
    {"feature liga { sub a b c; } liga;", "", "Unexpected"},
    // contextual substitutions: the helper lookups follow their rule's lookup
    {"feature calt { sub a b' c' d by e; } calt;", "14/1 15/1", ""},
    {"feature calt { sub x a' by b; sub y c' by d; } calt;", "11/2 15/2", ""},
    {"feature calt { sub x a' by b; sub y a' by c; } calt;", "11/1 15/2 11/1", ""},
    {"feature calt { sub x a' by b; sub y a' by b; } calt;", "11/1 15/2", ""},
    {"lookup L1 { sub a by b; } L1; lookup L2 { sub c by d; } L2;\n"
     "feature calt { sub a' lookup L1 c' lookup L2; } calt;",
     "15/1 11/1 11/1", ""},
    {"lookup L1 { sub a by b; } L1; lookup L2 { sub c by d; } L2;\n"
     "feature calt { sub a' lookup L1 NULL' lookup L2 c; } calt;",
     "15/1 11/1 11/1", ""},
    {"lookup L1 { sub a by b; } L1; feature calt { sub a' lookup L1 by b; } calt;", "",
     "Mixing reference named lookups with in-line is not allowed"},
    {"lookup P { pos a 10; } P; feature calt { sub a' lookup P b; } calt;", "", "lookup \"P\" is not GSUB based"},
    {"feature calt { sub a b' c; } calt;", "", "Missing contextual statements"},
    {"feature calt { ignore sub a b', c' d; sub b' by c; } calt;", "15/3 11/1", ""},
    {"feature calt { sub x a' by b; ignore pos a' b; } calt;", "11/1 15/1 5/1", ""},
    {"lookup L { sub x a' by b; pos a' 10 b; } L;", "", "Lookup can not mix GSUB and GPOS"},
    {"lookup L { sub a by b; sub x a' by b; } L;", "", "Lookup type different from previous rules in this lookup block"},
    // reverse chaining
    {"feature rclt { rsub a b' c by d; rsub a b' c by d; } rclt;", "17/1 11/1", ""},
    {"feature rclt { rsub a b' c by d; rsub x b' by e; } rclt;", "17/1,1 11/1 11/1", ""},
    {"feature rclt { rsub a' lookup L; } rclt;", "",
     "Reverse chaining single substitution does not support reference to a named lookup"},
    {"feature rclt { rsub a b' c' by d; } rclt;", "",
     "Reverse chaining single substitution can specify only single substitutions"},
    {"feature rclt { rsub a b' c by d e; } rclt;", "",
     "Reverse chaining single substitution can specify only single substitutions"},
    {"feature rclt { rsub a b' c; } rclt;", "", "Missing contextual statement"},
    // single and pair adjustments
    {"feature kern { pos a 10; pos [b c] <0 0 20 0>; } kern;", "1/2", ""},
    {"feature kern { pos [a b] 10; pos [b c] 20; } kern;", "1/2", "Class overlap detected in single"},
    {"feature kern { pos a 10; pos a 20; } kern;", "1/1", "Ignore duplicate single \"a\""},
    {"feature kern { pos a 0; } kern;", "1/1", "Empty single \"a\""},
    {"feature kern { pos a b -50; pos a b -20; } kern;", "2/1", "Ignore duplicate pair \"a\", \"b\""},
    // duplicates after glyph pairs in rising glyph order, and after that order broke
    {"feature kern { pos a b -50; pos a c -20; pos b a 10; pos a c 5; } kern;", "2/3",
     "Ignore duplicate pair \"a\", \"c\""},
    {"feature kern { pos b a 10; pos a b -50; pos a c -20; pos a b 5; } kern;", "2/3",
     "Ignore duplicate pair \"a\", \"b\""},
    {"feature kern { pos a -50 b; } kern;", "2/1", "Missing second valuerecord"},
    {"feature kern { pos a <0 0 -50 0> b <0 0 10 0>; pos a b c 10; } kern;", "", "Unexpected"},
    {"@A = [a b]; @B = [c d]; lookup K { enum pos a [b c] 10; pos @A @B 20; enum pos x [y z] 5; } K;", "2/1,1,1",
     "A new subtable has been started"},
    {"@A = [a b]; @B = [c d]; feature kern { pos a c 10; pos @A @B 20; } kern;", "2/2",
     "Class overlap detected in first of pair"},
    {"lookup L { sub a by b; pos a 10; } L;", "", "Lookup type different from previous rules in this lookup block"},
    // cursive and mark attachment
    {"feature curs { pos cursive [a b] <anchor 0 0> <anchor 500 0>; pos cursive c <anchor NULL> <anchor 5 0>; } curs;",
     "7/6", ""},
    {"markClass [acute grave] <anchor 0 500> @TOP;\n"
     "feature mark { pos base [a b] <anchor 250 450> mark @TOP; pos base a <anchor 250 450> mark @TOP; } mark;",
     "3/4", ""},
    {"markClass acute <anchor 0 500> @TOP; markClass [acute grave] <anchor 0 500> @TOP2;\n"
     "feature mark { pos base a <anchor 250 450> mark @TOP; pos base b <anchor 300 450> mark @TOP2; } mark;",
     "3/1,2", "A new subtable has been started"},
    {"markClass acute <anchor 0 500> @TOP;\n"
     "feature mark { pos ligature f_i ligComponent <anchor 300 500> mark @TOP; } mark;",
     "6/1", "Missing anchor points on the first component glyph"},
    {"markClass acute <anchor 0 500> @TOP; feature mkmk { pos mark grave <anchor 0 700> mark @TOP; } mkmk;", "4/1", ""},
    {"feature mark { pos base a <anchor 250 450> mark @NONE; } mark;", "", "Class \"NONE\" not found"},
    {"markClass acute <anchor 0 500> @TOP; feature mark { pos base a <anchor 250 450> @TOP; } mark;", "",
     "\"mark\" expected"},
    // contextual positioning
    {"feature kern { pos x a' 10 b' 20 c; } kern;", "1/2 5/1", ""},
    {"lookup P1 { pos a 10; } P1; lookup P2 { pos b 20; } P2;\n"
     "feature kern { pos a' lookup P1 NULL' lookup P2 b; } kern;",
     "5/1 1/1 1/1", ""},
    {"feature kern { pos a' b; } kern;", "", "Missing contextual statements"},
    {"lookup S { sub a by b; } S; feature kern { pos a' lookup S b; } kern;", "", "lookup \"S\" is not GPOS based"},
    // unknown glyphs: an error, or under the option a warning and no rule
    {"feature kern { pos a nosuch -50; } kern;", "", "Glyph \"nosuch\" not found"},
    // a rule cut before its ";"
    {"feature liga { sub a by b } liga;", "", "expected"},
};

TEST(FEARules, EveryFormLandsInItsLookup) {
  for (const TFEARuleCase& c : kFEARuleCases) {
    SCOPED_TRACE(c.text);
    const TFEARuleResult result = CompileFEARules(c.text);
    EXPECT_EQ(result.lookups, c.lookups) << result.messages;
    if (*c.message) {
      EXPECT_NE(result.messages.find(c.message), std::string::npos) << result.messages;
    }
    if (!*c.lookups) {
      EXPECT_FALSE(result.error.empty());
    }
  }
}

TEST(FEARules, PairChecksWarnAtTheRulesOfTheirPairs) {
  const TFEARuleResult result = CompileFEARules(
      "feature kern { pos a b 0; pos c d 10; } kern;\n@A = [a b]; @B = [c d];\n"
      "lookup K { pos @A @B 10; subtable; pos @A @B -5; } K;\nfeature kern { lookup K; } kern;");
  EXPECT_NE(result.messages.find("[Warning] (2: 16): Empty pair \"a\", \"b\"\n"), std::string::npos) << result.messages;
  EXPECT_NE(result.messages.find("[Warning] (4: 36): One or more glyphs unreachable in pair \"@A\", \"@B\"\n"),
            std::string::npos)
      << result.messages;
}

TEST(FEARules, UnknownGlyphsAsWarningsDropTheirRules) {
  const char* const kTexts[] = {
      "feature liga { sub nosuch from [a b]; sub a by b; } liga;",
      "feature calt { sub a nosuch' b by c; sub a by b; } calt;",
      "feature kern { pos a nosuch -50; pos a b 10; } kern;",
      "feature curs { pos cursive nosuch <anchor 0 0> <anchor 500 0>; pos cursive a <anchor 0 0> <anchor 5 0>; } curs;",
  };
  const char* const kLookups[] = {"11/1", "11/1", "2/1", "7/1"};
  for (size_t i = 0; i < std::size(kTexts); ++i) {
    SCOPED_TRACE(kTexts[i]);
    const TFEARuleResult result = CompileFEARules(kTexts[i], true);
    EXPECT_EQ(result.lookups, kLookups[i]) << result.messages;
    EXPECT_NE(result.messages.find("Glyph \"nosuch\" not found"), std::string::npos) << result.messages;
    EXPECT_TRUE(result.error.empty()) << result.error;
    // A dropped rule leaves no class of its own in the set.
    EXPECT_EQ(result.classes.find("CG_"), std::string::npos) << result.classes;
  }
}

// One lookup compiled on its own takes every rule kind, a contextual one
// with its helper lookups, but no reverse chaining rule.
TEST(FEARules, OneLookupTakesItsRulesButNoReverseChaining) {
  struct TCase {
    const char* text;
    int kind;  // of the compiled lookup; 0 when the compile fails
    const char* error;
  };
  for (const TCase& c : {TCase{"lookup L { sub f i by f_i; sub a by b; } L;", 14, ""},
                         TCase{"lookup L { pos a b -50; pos [c d] e 10; } L;", 2, ""},
                         TCase{"lookup L { sub x a' by b; } L;", 15, ""},
                         TCase{"lookup L { rsub a b' c by d; } L;", 0,
                               "Can not compile reverse chaining single substitution while editing a single lookup"}}) {
    SCOPED_TRACE(c.text);
    TFEARuleFont font;
    TOpenTypeCompiler compiler(&font.font.GetFeatureSet());
    std::string error;
    compiler.fOutput.SetOnMessage([&](TCompilerMessageLevel l, const std::string& m, int32_t, int32_t) {
      if (l == TCompilerMessageLevel::cmlError && error.empty()) error = m;
    });
    TAbstractFeatureSetLookup* lookup = compiler.CompileLookup(TOpenTypeCompilerType::octFEA, nullptr, c.text);
    EXPECT_EQ(lookup ? static_cast<int>(lookup->GetLookupKind()) : 0, c.kind) << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST(FEARules, ExpandedEntriesHaveABudget) {
  // Classes of every glyph of a big font would make billions of entries.
  TFontContainer font;
  font.FontMasters().AddDefault();
  font.BeginUpdate();
  for (int i = 0; i < 3000; ++i) font.AddGlyph()->SetName("g" + std::to_string(10000 + i));
  font.EndUpdate(false);
  for (const char* rule : {"sub @A @A @A by g10000;", "enum pos @A @A 10;"}) {
    SCOPED_TRACE(rule);
    TOpenTypeCompiler compiler(&font.GetFeatureSet());
    std::string error;
    int32_t line = 0;
    compiler.fOutput.SetOnMessage([&](TCompilerMessageLevel l, const std::string& m, int32_t aLine, int32_t) {
      if (l == TCompilerMessageLevel::cmlError && error.empty()) error = m, line = aLine;
    });
    std::unique_ptr<TOpenTypeFeatureSet> set;
    compiler.CompileFeatureSet(TOpenTypeCompilerType::octFEA,
                               std::string("@A = [g10000 - g12999];\nfeature liga {\n") + rule + "\n} liga;", set);
    EXPECT_FALSE(set);
    EXPECT_NE(error.find("Rules too large"), std::string::npos) << error;
    EXPECT_EQ(line, 3);
  }
}

// --- whole files beside feaLib

std::string VfFea() { return std::string(VF_BINARY_TESTS_DIR) + "/vf-fea"; }

std::string LayoutDump(const std::string& aFont, const std::string& aTag) {
  const test::TProcessResult dump = test::LayoutTableDump(aFont, aTag);
  EXPECT_EQ(dump.ExitCode, 0) << dump.Errors;
  return dump.Output;
}

// The first differing lines of two dumps, for the failure message.
std::string FirstDifference(const std::string& aOurs, const std::string& aTheirs) {
  std::istringstream a(aOurs), b(aTheirs);
  std::string la, lb;
  for (int line = 1;; ++line) {
    const bool ha = static_cast<bool>(std::getline(a, la)), hb = static_cast<bool>(std::getline(b, lb));
    if (!ha && !hb) return {};
    if (la != lb || ha != hb) return "line " + std::to_string(line) + "\n ours:   " + la + "\n feaLib: " + lb;
  }
}

std::string ShapeLines(const std::string& aFont, const std::string& aTextFile, const std::string& aFeatures) {
  const test::TProcessResult shaped = test::RunProcess(
      {"hb-shape", "--shapers=ot", "--features=" + aFeatures, "--text-file=" + aTextFile, aFont});
  EXPECT_EQ(shaped.ExitCode, 0) << shaped.Errors;
  return shaped.Output;
}

// Compiles aFea into aBase with vf-fea build and with feaLib; both must
// pass the sanitizer, shape aText alike and, with aTablesEqual, have equal
// GSUB and GPOS.
void ExpectTwinOfFeaLib(const test::TScratch& aScratch, const std::string& aBase, const std::string& aFea,
                        const std::string& aText, const std::string& aFeatures, bool aTablesEqual = true) {
  const std::string ours = aScratch.fPath + "/ours.ttf", twin = aScratch.fPath + "/twin.ttf";
  const test::TProcessResult built = test::RunProcess({VfFea(), "build", aBase, aFea, ours});
  ASSERT_EQ(built.ExitCode, 0) << built.Output << built.Errors;
  const test::TProcessResult peer = test::RunPython(test::FixtureText("otlfd_twin_peer.py"), {aBase, aFea, twin});
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;
  for (const std::string& file : {ours, twin}) {
    const test::TProcessResult sane = test::RunProcess({"ots-sanitize", file});
    EXPECT_EQ(sane.ExitCode, 0) << file << "\n" << sane.Output << sane.Errors;
  }
  for (const char* tag : {"GSUB", "GPOS"}) {
    if (!aTablesEqual) break;
    SCOPED_TRACE(tag);
    const std::string a = LayoutDump(ours, tag), b = LayoutDump(twin, tag);
    EXPECT_TRUE(a == b) << FirstDifference(a, b);
  }
  const std::string textFile = aScratch.fPath + "/text.txt";
  test::WriteFileText(textFile, aText);
  const std::string a = ShapeLines(ours, textFile, aFeatures), b = ShapeLines(twin, textFile, aFeatures);
  EXPECT_TRUE(a == b) << FirstDifference(a, b);
}

struct TFEAFileCase {
  const char* name;
  const char* text;
  const char* sample;    // the words shaped, one a line
  const char* features;  // hb-shape's --features
  // Why the tables differ from feaLib's where they do the same, or empty
  // when they must be equal.
  const char* own = "";
};

const TFEAFileCase kFEAFileCases[] = {
    {"single",
     "@LC = [a b c]; @UC = [A B C];\nfeature smcp { sub @LC by @UC; sub [d e] by [D E]; sub x by X; } smcp;",
     "abcdex\nxed\n", "smcp,-kern"},
    {"multiple", "feature ccmp { sub fi by f i; sub fl by f l; sub x by NULL; } ccmp;", "\xEF\xAC\x81x\xEF\xAC\x82\n",
     "ccmp,-kern"},
    {"ligature", "feature liga { sub f f by uniFB00; sub f i by fi; sub f l by fl; } liga;", "office\nflaff\n", "liga,-kern"},
    {"alternate", "feature salt { sub a from [A uni0251]; sub b from [B c]; } salt;", "abc\n", "salt,-kern"},
    {"contextual",
     "lookup L1 { sub a by A; } L1;\n"
     "feature calt { sub x a' b by B; sub c' lookup L1 d; sub [e o]' [n m] by E; ignore sub f i'; sub i' by I; } calt;",
     "xab\ncad\nen om\nfi ti\n", "calt,-kern",
     "rules of one first glyph share a subtable (format 1 or 2); feaLib writes a format 3 subtable per rule"},
    {"reverse", "feature rclt { rsub a b' c by B; rsub [x y] [d e]' by D; } rclt;", "abc\nxd ye\n", "rclt,-kern"},
    {"pairs",
     "@A = [A Aacute]; @V = [V W Y];\n"
     "feature kern { pos A V -80; pos T o -50; pos T <0 0 -20 0> a <5 0 0 0>; subtable; enum pos [L P] [T Y] -60;\n"
     "  pos @A @V -40; } kern;",
     "AVATAR\nToTa\nLTPY\n\xC3\x81W\n", "kern",
     "glyph pairs keep the subtable break and one subtable whatever their value formats; feaLib joins glyph pairs "
     "across the break and splits them by value format"},
    {"singles", "feature kern { pos a 10; pos [b c] <5 0 20 0>; } kern;", "abc\n", "kern",
     "one subtable of the fields all values use; feaLib one subtable per value format"},
    {"cursive", "feature curs { pos cursive [a b] <anchor 0 0> <anchor 500 100>; pos cursive c <anchor NULL> <anchor 5 0>; } curs;",
     "abc\n", "curs"},
    {"marks",
     "markClass [gravecomb acutecomb] <anchor 0 500> @TOP; markClass dotbelowcomb <anchor 0 -50> @BOTTOM;\n"
     "feature mark { pos base [a e o] <anchor 250 480> mark @TOP <anchor 250 -10> mark @BOTTOM; } mark;\n"
     "feature mkmk { pos mark acutecomb <anchor 0 700> mark @TOP; } mkmk;",
     "a\xCC\x81 e\xCC\x80\xCC\x81 o\xCC\xA3\n", "mark,mkmk"},
    {"context_positioning",
     "lookup P1 { pos a 10; } P1;\nfeature kern { pos T' -30 o; pos x a' 10 b' 20 c; pos d' lookup P1 a; } kern;",
     "To xabc da\n", "kern"},
};

TEST(FEARules, CaseFilesBuildAsFeaLibBuildsThem) {
  const std::string base = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  ASSERT_FALSE(base.empty()) << "DejaVu Sans is not installed";
  for (const TFEAFileCase& c : kFEAFileCases) {
    SCOPED_TRACE(c.name);
    const test::TScratch scratch(std::string("fearules_") + c.name);
    const std::string fea = scratch.fPath + "/case.fea";
    test::WriteFileText(fea, std::string("languagesystem DFLT dflt;\nlanguagesystem latn dflt;\n") + c.text + "\n");
    ExpectTwinOfFeaLib(scratch, base, fea, c.sample, c.features, !*c.own);
  }
}

// Texts of feature and lookup blocks (flags, filter sets, references,
// script and language statements, features written twice) with their
// rules: the scripts, features and lookups are those of feaLib's build.
// Not here: a language with include_dflt after a script statement takes
// only the lookups written after that statement (feaLib: those before it
// too).
const char* const kFEABlockTexts[] = {
    "feature liga { sub a by b; lookupflag IgnoreMarks; sub c by d; lookupflag 0; sub e by f; } liga;",
    "@M = [acute];\nfeature liga { lookupflag UseMarkFilteringSet @M; sub a by b; lookupflag IgnoreLigatures "
    "UseMarkFilteringSet [grave]; sub c by d; } liga;",
    "lookup L { sub a by b; } L;\nfeature liga { lookup L; sub c by d; } liga;\nfeature dlig { lookup L; } dlig;",
    "languagesystem DFLT dflt; languagesystem latn dflt;\nfeature liga { sub a by b; } liga;\n"
    "feature liga { sub c by d; } liga;",
    "feature liga { sub a by b; script latn; sub c by d; language TRK exclude_dflt; sub e by f; } liga;",
    "languagesystem DFLT dflt; languagesystem latn dflt; languagesystem latn TRK;\nfeature liga { sub a by b; "
    "script latn; language TRK; sub e by f; } liga;",
    "languagesystem DFLT dflt; languagesystem latn dflt;\nfeature liga { lookup L { sub a by b; script latn; "
    "sub c by d; } L; } liga;",
};

TEST(FEARules, BlockTextsBuildAsFeaLibBuildsThem) {
  const std::string base = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  ASSERT_FALSE(base.empty()) << "DejaVu Sans is not installed";
  for (const char* text : kFEABlockTexts) {
    SCOPED_TRACE(text);
    const test::TScratch scratch("fearules_blocks");
    const std::string fea = scratch.fPath + "/blocks.fea";
    test::WriteFileText(fea, std::string(text) + "\n");
    ExpectTwinOfFeaLib(scratch, base, fea, "abcdef\n", "liga,dlig,-kern");
  }
}

struct TFEAFontCase {
  const char* font;    // below /usr/share/fonts
  // Words of its scripts with marks. Arabic is left out: without the
  // font's GSUB the shaper falls back to presentation forms of the cmap,
  // which the exporter writes differently.
  const char* sample;
};

// The kerning pairs and mark attachments of the font, written as FEA by a
// fontTools script, compiled back into the font.
class FEAFontLayout : public ::testing::TestWithParam<TFEAFontCase> {};

TEST_P(FEAFontLayout, BuildsAsFeaLibBuildsIt) {
  const std::string base = test::SystemFont(GetParam().font);
  ASSERT_FALSE(base.empty()) << GetParam().font << " is not installed";
  const test::TScratch scratch("fearules_font");
  const std::string fea = scratch.fPath + "/layout.fea";
  const test::TProcessResult written = test::RunPython(test::FixtureText("fea_font_layout_peer.py"), {base, fea});
  ASSERT_EQ(written.ExitCode, 0) << written.Errors;
  ExpectTwinOfFeaLib(scratch, base, fea, GetParam().sample, "kern,mark,mkmk");
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, FEAFontLayout,
    ::testing::Values(
        TFEAFontCase{"truetype/dejavu/DejaVuSans.ttf",
                     "AVATAR Toyota WAVE LTA\na\xCC\x81 e\xCC\x80\xCC\x81 o\xCC\xA3 \xC3\xA9t\xC3\xA9\n"
                     "\xCE\x91\xCE\xA5\xCE\xA4\xCE\x9F \xD0\x93\xD0\xB4\xD0\xB0 \xD0\xA2\xD0\xBE\n"},
        TFEAFontCase{"opentype/linux-libertine/LinLibertine_R.otf",
                     "AVATAR Toyota WAVE LTA\na\xCC\x81 e\xCC\x80\xCC\x81 o\xCC\xA3 \xC3\xA9t\xC3\xA9\n"
                     "\xCE\x91\xCE\xA5\xCE\xA4\xCE\x9F \xCE\xAC\xCF\x8C \xD0\x93\xD0\xB4\xD0\xB0 \xD0\xA2\xD0\xBE\n"}),
    [](const ::testing::TestParamInfo<TFEAFontCase>& aInfo) {
      return aInfo.index == 0 ? std::string("DejaVuSans") : std::string("LinuxLibertine");
    });

}  // namespace
}  // namespace vf
