// FEA feature and lookup blocks: which lookups each block attaches to which
// language systems (a table of registrations), lookupflag, subtable and
// useExtension, lookup references, the aalt feature's lookups, and the
// messages of bad and cut blocks. The rules are the probe's stand-in
// (feaprobe.h): "sub x by y;" adds an entry to the active lookup, so a
// lookup is named here by the input glyph of its first entry.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "feaprobe.h"
#include "featurecode/opentypecompiler.h"
#include "font/glyphcontainer.h"
#include "layout/featuresetoptimizer.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"
#include "support/fixtures.h"

namespace vf {
namespace {

struct TFEABlockFont {
  TFEABlockFont() {
    font.FontMasters().AddDefault();
    font.BeginUpdate();
    for (const char* name : {".notdef", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "acute", "grave"})
      font.AddGlyph()->SetName(name);
    font.EndUpdate(false);
  }
  TFontContainer font;
};

// A lookup by its first entry's input glyph, with "#flags" when it has
// flags and "@class" for its filter class.
std::string FEABlockLookupId(const TAbstractFeatureSetLookup& aLookup) {
  std::string id = aLookup.fName;
  for (const auto& sub : aLookup.fSubTables->Items()) {
    const auto* simple = dynamic_cast<const TAbstractGSUBSimpleLookupSub*>(sub.get());
    if (!simple || simple->Items().Count() == 0) continue;
    const TGSUBSimpleItem& item = *simple->Items()[0];
    if (item.Input().Count() > 0 && !item.Input()[0]->fGlyphs.empty()) id = item.Input()[0]->fGlyphs[0]->Name();
    break;
  }
  if (aLookup.fFlags) id += "#" + std::to_string(aLookup.fFlags);
  if (aLookup.FilterClass()) id += "@" + aLookup.FilterClass()->fName;
  return id;
}

// "DFLT/dflt:liga=a,c latn/TRK:liga=e": every language system with its
// features and their lookups, in the set's order.
std::string FEARegistrations(const TOpenTypeFeatureSet& aSet) {
  std::string out;
  for (int s = 0; s < aSet.fScripts.Count(); ++s) {
    const TOpenTypeFeatureScript& script = *aSet.fScripts[s];
    std::vector<const TOpenTypeFeatureLanguage*> languages;
    if (script.fDefaultLanguage) languages.push_back(script.fDefaultLanguage.get());
    for (int l = 0; l < script.fLanguages.Count(); ++l) languages.push_back(script.fLanguages[l]);
    for (const TOpenTypeFeatureLanguage* language : languages) {
      out += (out.empty() ? "" : " ") + ScriptTagToTrimmedString(script.fTag) + "/" +
             (language == script.fDefaultLanguage.get() ? std::string("dflt")
                                                        : LanguageTagToTrimmedString(language->fTag)) +
             ":";
      for (int f = 0; f < language->fFeatures.Count(); ++f) {
        const TOpenTypeFeature& feature = *language->fFeatures[f];
        out += (f ? " " : "") + FeatureTagToTrimmedString(feature.fTag) + "=";
        for (int k = 0; k < feature.fLookups.Count(); ++k)
          out += (k ? "," : "") + FEABlockLookupId(*feature.fLookups[k]);
      }
    }
  }
  return out;
}

// The entries of a substitution lookup: "a>b c>d e".
std::string FEABlockEntries(const TAbstractFeatureSetLookup& aLookup) {
  std::string out;
  for (const auto& sub : aLookup.fSubTables->Items()) {
    const auto* simple = dynamic_cast<const TAbstractGSUBSimpleLookupSub*>(sub.get());
    if (!simple) continue;
    for (const auto& item : simple->Items().Items()) {
      out += (out.empty() ? "" : " ") + item->Input()[0]->fGlyphs[0]->Name() + ">";
      for (int o = 0; o < item->Output().Count(); ++o)
        out += (o ? " " : "") + item->Output()[o]->fGlyphs[0]->Name();
    }
  }
  return out;
}

struct TFEABlockCase {
  const char* text;
  const char* registrations;  // nullptr when the text fails
  const char* message;        // a substring of the messages; empty for no warning expected
};

// The registrations as the parser makes them, before the optimizer (which
// another test of the same process may have installed) drops empty features.
struct TNoOptimizer {
  TNoOptimizer() : fSaved(RegisterFeatureSetOptimizer(nullptr)) {}
  ~TNoOptimizer() { RegisterFeatureSetOptimizer(std::move(fSaved)); }
  std::unique_ptr<IFeatureSetOptimizer> fSaved;
};

TEST(FEABlocks, FeatureAndLookupBlocksAttachLookupsToLanguageSystems) {
  const TNoOptimizer noOptimizer;
  const TFEABlockCase cases[] = {
      // Before any languagesystem statement a block declares DFLT dflt.
      {"feature liga { sub a by b; } liga;", "DFLT/dflt:liga=a", ""},
      // An empty block still makes the feature in every language system.
      {"languagesystem DFLT dflt; languagesystem latn dflt; languagesystem latn TRK;\nfeature liga { } liga;",
       "DFLT/dflt:liga= latn/dflt:liga= latn/TRK:liga=", "[Warning] (2: 9): Empty feature declared"},
      // lookupflag between two rules starts a second lookup with the flags.
      {"feature liga { sub a by b; lookupflag IgnoreMarks; sub c by d; lookupflag 0; sub e by f; } liga;",
       "DFLT/dflt:liga=a,c#8,e", ""},
      {"feature liga { lookupflag 8; sub a by b; lookupflag RightToLeft IgnoreBaseGlyphs IgnoreLigatures "
       "IgnoreMarks; sub c by d; } liga;",
       "DFLT/dflt:liga=a#8,c#15", ""},
      {"@M = [acute];\nfeature mark { lookupflag UseMarkFilteringSet @M; sub a by b; lookupflag IgnoreLigatures "
       "UseMarkFilteringSet [grave]; sub c by d; } mark;",
       "DFLT/dflt:mark=a#16@M,c#20@CG__grave", ""},
      // The attachment class filters the lookup's marks; beside a mark
      // filtering set it is dropped with a warning.
      {"@M = [acute];\nfeature mark { lookupflag MarkAttachmentType @M; sub a by b; } mark;",
       "DFLT/dflt:mark=a#16@M", ""},
      {"@M = [acute];\n@N = [grave];\nfeature mark { lookupflag MarkAttachmentType @M UseMarkFilteringSet @N; "
       "sub a by b; } mark;",
       "DFLT/dflt:mark=a#16@N",
       "[Warning] (3: 27): MarkAttachmentType is ignored beside UseMarkFilteringSet: the lookup filters marks with "
       "its mark filtering set"},
      {"feature liga { lookupflag 16; sub a by b; } liga;", "DFLT/dflt:liga=a",
       "[Warning] (1: 27): lookup flag value \"16\" is not supported"},
      {"feature liga { lookupflag IgnoreMarks IgnoreMarks; } liga;", nullptr,
       "(1: 39): Syntax error: Lookup flag \"IgnoreMarks\" already used"},
      {"feature liga { lookupflag IgnoreMarks 1; } liga;", nullptr,
       "(1: 39): Syntax error: Lookup flag value \"1\" not allowed here"},
      {"@M = [acute];\nfeature liga { lookupflag UseMarkFilteringSet @M UseMarkFilteringSet @M; } liga;", nullptr,
       "Lookup flag \"MarkFilteringSet\" already used"},
      {"@M = [acute];\nfeature liga { lookupflag MarkAttachmentType @M MarkAttachmentType @M; } liga;", nullptr,
       "Lookup flag \"MarkAttachmentType\" already used"},
      {"feature liga { lookupflag UseMarkFilteringSet @Nope; } liga;", nullptr, "Class \"Nope\" not found"},
      // Named lookups, references and empty lookups.
      {"lookup L { sub a by b; } L;\nfeature liga { lookup L; sub c by d; } liga;\nfeature dlig { lookup L; } dlig;",
       "DFLT/dflt:liga=a,c dlig=a", ""},
      {"lookup L { sub a by b; } L;\nfeature liga { lookup L; lookup L; } liga;", "DFLT/dflt:liga=a",
       "[Warning] (1: 8): Lookup \"L\" already used in feature \"liga\"."},
      {"lookup E { } E;\nfeature liga { lookup E; sub a by b; } liga;", "DFLT/dflt:liga=a",
       "[Warning] (1: 8): Lookup \"E\" is empty"},
      {"feature liga { lookup L { sub a by b; } L; lookup L; } liga;", "DFLT/dflt:liga=a",
       "Lookup \"L\" already used in feature \"liga\"."},
      {"lookup L useExtension { sub a by b; } L;\nfeature liga { lookup L; } liga;", "DFLT/dflt:liga=a",
       "[Warning] (1: 10): useExtension is silently ignored \"L\""},
      {"lookup L { sub a by b; } L;\nfeature liga { lookup L useExtension; } liga;", nullptr,
       "(2: 25): Syntax error: useExtension not allowed in lookup reference \"L\""},
      {"feature liga { lookup X; } liga;", nullptr, "(1: 23): Syntax error: lookup name \"X\" not defined"},
      {"lookup L { sub a by b; } M;", nullptr, "(1: 26): Syntax error: Lookup label mismatch \"L\" \"M\""},
      {"lookup L { sub a by b; } L;\nlookup L { sub c by d; } L;", nullptr,
       "(2: 8): Syntax error: Duplicate declaration of lookup \"L\""},
      {"lookup L { language TRK; } L;", nullptr,
       "(1: 12): Syntax error: Language statements are not allowed within standalone lookup blocks"},
      {"lookup L { script latn; } L;", nullptr,
       "Script statements are not allowed within standalone lookup blocks"},
      {"lookup L { lookup M { } M; } L;", nullptr, "(1: 12): Syntax error: Unexpected keyword \"lookup\""},
      {"lookup 1L { sub a by b; } 1L;", "", "[Warning] (1: 8): \"1L\" is not a valid label"},
      // A feature written twice adds to the same features, warning once.
      {"languagesystem DFLT dflt; languagesystem latn dflt;\nfeature liga { sub a by b; } liga;\n"
       "feature liga { sub c by d; } liga;",
       "DFLT/dflt:liga=a,c latn/dflt:liga=a,c", "[Warning] (3: 9): Feature with same feature tag \"liga\" found"},
      // script and language statements.
      {"feature liga { sub a by b; script latn; sub c by d; language TRK exclude_dflt; sub e by f; } liga;",
       "DFLT/dflt:liga=a latn/dflt:liga=c latn/TRK:liga=e", ""},
      {"languagesystem DFLT dflt; languagesystem latn dflt;\nfeature liga { sub a by b; script latn; sub c by d; "
       "language TRK exclude_dflt; sub e by f; } liga;",
       "DFLT/dflt:liga=a latn/dflt:liga=a,c latn/TRK:liga=e", ""},
      {"languagesystem DFLT dflt; languagesystem latn dflt;\nfeature liga { sub a by b; script latn; sub c by d; "
       "language TRK include_dflt; sub e by f; } liga;",
       "DFLT/dflt:liga=a latn/dflt:liga=a,c latn/TRK:liga=c,e", ""},
      {"languagesystem DFLT dflt; languagesystem latn dflt; languagesystem latn TRK;\nfeature liga { sub a by b; "
       "script latn; language TRK; sub e by f; } liga;",
       "DFLT/dflt:liga=a latn/dflt:liga=a latn/TRK:liga=a,e", ""},
      {"languagesystem DFLT dflt; languagesystem latn dflt;\nfeature liga { script latn; sub a by b; script latn; "
       "sub c by d; } liga;",
       "DFLT/dflt:liga= latn/dflt:liga=a,c", "[Warning] (2: 41): script \"latn\" behavior already specified"},
      {"languagesystem DFLT dflt; languagesystem latn dflt;\nfeature liga { script latn; language dflt "
       "exclude_dflt; } liga;",
       nullptr, "exclude not allowed on default language system"},
      {"languagesystem latn dflt;\nlookup L { sub a by b; } L;\nfeature liga { script latn; language TRK; "
       "lookup L; } liga;",
       "latn/dflt:liga= latn/TRK:liga=a", ""},
      // A named lookup block's script statement keeps the label.
      {"languagesystem DFLT dflt; languagesystem latn dflt;\nfeature liga { lookup L { sub a by b; script latn; "
       "sub c by d; } L; } liga;",
       "DFLT/dflt:liga=a latn/dflt:liga=a,c",
       "We recommend to avoid using script statements within lookup blocks"},
      // Feature block forms.
      {"feature liga useExtension { sub a by b; } liga;", nullptr,
       "(1: 14): Syntax error: useExtension not allowed in feature declaration \"liga\""},
      {"feature liga { sub a by b; } ligx;", "DFLT/dflt:liga=a", "[Hint] (1: 30): Feature tag mismatch \"liga\" vs \"ligx\""},
      {"feature qqqq { sub a by b; } qqqq;", "DFLT/dflt:qqqq=a", "[Warning] (1: 9): \"qqqq\" is not a known feature tag"},
      {"feature toolong { } toolong;", nullptr, "(1: 9): Syntax error: \"toolong\" is not a valid <feature tag> identifier"},
      {"feature liga { parameters 1 2; } liga;", nullptr,
       "(1: 16): Syntax error: The parameters statement is only supported in the optical size feature (size)"},
      {"feature liga { foo sub a by b; } liga;", "DFLT/dflt:liga=a", ""},
      {"feature liga { foo; } liga;", nullptr, "(1: 19): Syntax error: Unexpected \";\""},
      {"feature ss01 { foo; } ss01;", nullptr, "(1: 16): Syntax error: Unexpected \"foo\""},
      {"feature ss01 { featureNames { name \"x\"; }; } ss01;", "DFLT/dflt:ss01=", ""},
      {"feature size { } size;", "DFLT/dflt:size=", ""},
      {"feature liga { #ifdef X\n sub a by b;\n#endif\n sub c by d; } liga;", "DFLT/dflt:liga=c",
       "[Warning] (1: 16): ifdef and ifndef not supported yet"},
      // Without the ";" after the closing tag the next statement is kept.
      {"feature liga { sub a by b; } liga\nfeature dlig { sub c by d; } dlig;", "DFLT/dflt:liga=a dlig=c",
       "[Warning] (1: 30): A feature block must end with \";\" after its closing tag"},
      {"feature liga { sub a by b; } liga\n@x = [a];\nfeature dlig { sub @x by d; } dlig;",
       "DFLT/dflt:liga=a dlig=a", "A feature block must end with \";\" after its closing tag"},
      // subtable breaks.
      {"feature liga { sub a by b; subtable; sub c by d; } liga;", "DFLT/dflt:liga=a", ""},
      {"feature liga { subtable; sub a by b; } liga;", "DFLT/dflt:liga=a",
       "[Warning] (1: 16): Subtable break not allowed here"},
      {"feature liga { sub a by b; subtable; } liga;", "DFLT/dflt:liga=a",
       "[Warning] (1: 28): Useless subtable statement"},
      // A language statement in a variation body needs a script before it.
      {"VARIATIONBODY { language TRK; sub a by b; };", nullptr,
       "(1: 17): Syntax error: A language statement in a variation block needs a script statement before it"},
      {"languagesystem latn dflt;\nVARIATIONBODY { script latn; language TRK; sub a by b; };", "latn/dflt: latn/TRK:", ""},
      // Rules are the rule readers' part; here the probe stands in.
      {"feature liga { rsub a by b; } liga;", "DFLT/dflt:liga=", ""},
  };
  for (const TFEABlockCase& c : cases) {
    SCOPED_TRACE(c.text);
    TFEABlockFont font;
    const test::TFEAProbeRun run = test::RunFEAProbe(font.font, std::string(c.text));
    if (c.registrations) {
      ASSERT_EQ(run.fStatus, TCompileStatus::csSucceeded) << run.fMessages;
      if (*c.registrations) {
        EXPECT_EQ(FEARegistrations(*run.fSet), c.registrations);
      }
    } else {
      EXPECT_EQ(run.fStatus, TCompileStatus::csFailed) << run.fMessages;
      EXPECT_GE(run.fErrors, 1);
    }
    if (*c.message) {
      EXPECT_NE(run.fMessages.find(c.message), std::string::npos) << run.fMessages;
    } else if (c.registrations) {
      EXPECT_EQ(run.fMessages.find("[Warning]"), std::string::npos) << run.fMessages;
    }
  }
}

// The lookup order: named lookups first in the order features use them,
// the aalt lookups before all.
TEST(FEABlocks, AaltCollectsTheFeaturesAfterIt) {
  TFEABlockFont font;
  test::TFEAProbeRun run = test::RunFEAProbe(
      font.font,
      "feature aalt { feature salt; feature ss01; sub a by b; sub h from [i j]; } aalt;\n"
      "feature salt { sub c from [d e]; sub f by g; sub a by k; } salt;\n"
      "feature ss01 { lookup S { sub h by j; } S; } ss01;\n"
      "feature liga { sub i by j; } liga;\n");
  ASSERT_EQ(run.fStatus, TCompileStatus::csSucceeded) << run.fMessages;
  const TOpenTypeFeatureSet& set = *run.fSet;
  const std::string registrations = FEARegistrations(set);
  // The feature lists the alternate lookup first; the lookup order has the
  // single lookup first.
  EXPECT_EQ(registrations, "DFLT/dflt:aalt=a,f salt=c ss01=h liga=i");
  ASSERT_GE(set.fLookups.Count(), 2);
  // One alternate each becomes a single substitution, more an alternate one.
  EXPECT_EQ(FEABlockEntries(*set.fLookups[0]), "f>g");
  EXPECT_EQ(FEABlockEntries(*set.fLookups[1]), "a>b k c>d e h>i j");
  EXPECT_EQ(set.fLookups[0]->GetLookupKind(), TLookupKind::lkSingleSubstitution);
  EXPECT_EQ(set.fLookups[1]->GetLookupKind(), TLookupKind::lkAlternate);
  // The alternates after "from" in aalt are taken glyph by glyph: the
  // bracketed class [i j] is no class of the set.
  for (int i = 0; i < set.fGlyphClasses.Count(); ++i) {
    const std::vector<TGlyphContainer*>& glyphs = set.fGlyphClasses[i]->fGlyphs;
    EXPECT_FALSE(glyphs.size() == 2 && glyphs[0]->GetGlyphName() == "i") << set.fGlyphClasses[i]->Name();
  }

  // Placed after the features it names, aalt has only its own rules.
  run = test::RunFEAProbe(font.font,
                          "feature salt { sub c from [d e]; } salt;\n"
                          "feature aalt { feature salt; sub a by b; } aalt;\n");
  ASSERT_EQ(run.fStatus, TCompileStatus::csSucceeded) << run.fMessages;
  EXPECT_EQ(FEARegistrations(*run.fSet), "DFLT/dflt:salt=c aalt=a");
  EXPECT_EQ(FEABlockEntries(*run.fSet->fLookups[0]), "a>b");
}

TEST(FEABlocks, AaltRefusesOtherRules) {
  const TFEABlockCase cases[] = {
      {"feature aalt { feature aalt; } aalt;", nullptr,
       "(1: 24): Syntax error: Can not include aalt feature to itself; all single and alternate substitutions will "
       "be added"},
      {"feature aalt { sub a b by c; } aalt;", nullptr, "(1: 20): Syntax error: Ligature substitution not allowed in aalt"},
      {"feature aalt { sub a by b c; } aalt;", nullptr, "(1: 25): Syntax error: Multiple substitution not allowed in aalt"},
      {"feature aalt { sub a' b by c; } aalt;", nullptr, "Contextual substitution not allowed in aalt"},
      {"feature aalt { sub a; } aalt;", nullptr, "Unexpected \";\""},
      {"feature aalt { pos a 5; } aalt;", nullptr, "(1: 16): Syntax error: Unexpected keyword \"pos\""},
      {"feature aalt useExtension { sub a by b; } aalt;", "DFLT/dflt:aalt=a",
       "[Warning] (1: 14): useExtension is silently ignored \"aalt\""},
      {"feature aalt { anchorDef 1 2 A; sub a by b; } aalt;", "DFLT/dflt:aalt=a",
       "[Warning] (1: 16): Suspicious place to define a named anchor"},
  };
  for (const TFEABlockCase& c : cases) {
    SCOPED_TRACE(c.text);
    TFEABlockFont font;
    const test::TFEAProbeRun run = test::RunFEAProbe(font.font, std::string(c.text));
    EXPECT_EQ(run.fStatus, c.registrations ? TCompileStatus::csSucceeded : TCompileStatus::csFailed) << run.fMessages;
    if (c.registrations && run.fSet) {
      EXPECT_EQ(FEARegistrations(*run.fSet), c.registrations);
    }
    EXPECT_NE(run.fMessages.find(c.message), std::string::npos) << run.fMessages;
  }
}

// The rule readers take the rules of both blocks; an ignore rule without
// a marked glyph is a located error.
TEST(FEABlocks, RulesOfBlocksReachTheRuleReaders) {
  TFEABlockFont font;
  struct TCase {
    const char* text;
    bool compiles;
    const char* message;
  };
  for (const TCase& c : {TCase{"feature liga { sub a by b; } liga;", true, "Succeeded"},
                         TCase{"lookup L { pos a 5; } L;", true, "Unreferenced lookup \"L\""},
                         TCase{"feature liga { lookup L { ignore sub a; } L; } liga;", false,
                               "(1: 39): Syntax error: \"<contextual>\" expected but \";\" found"}}) {
    SCOPED_TRACE(c.text);
    TOpenTypeCompiler compiler(&font.font.GetFeatureSet());
    compiler.fFontContainer = &font.font;
    std::string messages;
    compiler.fOutput.SetOnMessage([&](TCompilerMessageLevel l, const std::string& m, int32_t line, int32_t col) {
      messages += FormatCompilerMessage(l, m, line, col) + "\n";
    });
    std::unique_ptr<TOpenTypeFeatureSet> set;
    compiler.CompileFeatureSet(TOpenTypeCompilerType::octFEA, c.text, set);
    EXPECT_EQ(static_cast<bool>(set), c.compiles) << messages;
    EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
  }
}

// Every cut of a text of blocks between two tokens compiles or fails with
// a located error.
TEST(FEABlocks, CutBlocksFailWithALocatedError) {
  const std::string text =
      "languagesystem DFLT dflt;\nlanguagesystem latn TRK;\n@M = [acute grave];\n"
      "lookup L useExtension { lookupflag IgnoreMarks; sub a by b; subtable; sub c by d; } L;\n"
      "feature aalt { feature salt; sub e by f; } aalt;\n"
      "feature salt { lookupflag UseMarkFilteringSet @M; sub g from [h i]; script latn; language TRK exclude_dflt;"
      " lookup L; } salt;\n"
      "feature liga { lookup E { } E; sub j by k; } liga;\n";
  TFEABlockFont font;
  int failed = 0;
  for (size_t cut = 1; cut < text.size(); ++cut) {
    if (text[cut] != ' ' && text[cut] != '\n') continue;
    const test::TFEAProbeRun run = test::RunFEAProbe(font.font, text.substr(0, cut));
    if (run.fStatus == TCompileStatus::csSucceeded) continue;
    ++failed;
    ASSERT_EQ(run.fStatus, TCompileStatus::csFailed) << cut;
    ASSERT_NE(run.fMessages.find("[Error] ("), std::string::npos) << cut << run.fMessages;
  }
  EXPECT_GT(failed, 20);
  const test::TFEAProbeRun run = test::RunFEAProbe(font.font, text);
  ASSERT_EQ(run.fStatus, TCompileStatus::csSucceeded) << run.fMessages;
  EXPECT_EQ(FEARegistrations(*run.fSet),
            "DFLT/dflt:aalt=g,e salt=g#16@M liga=j latn/TRK:aalt=g,e salt=a#8 liga=j");
}

}  // namespace
}  // namespace vf
