#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "featurecode/otlfdcompiler.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/stagedlayoutdata.h"
#include "layout/lookups/gposcursivelookup.h"
#include "layout/lookups/gposmarklookup.h"
#include "layout/lookups/gpossinglelookup.h"
#include "outline/glyphanchors.h"
#include "support/allocationguard.inc"
#include "support/mutation.h"
#include "variation/fontmasters.h"

namespace vf {
namespace {

using TOpt = TOTLFCompilerOption;

// A small font and one OTLFD compilation over it; the messages as lines.
struct TCompile {
  TCompile() {
    font.FontMasters().AddDefault();
    font.BeginUpdate();
    for (const char* name : {".notdef", "a", "b", "c", "d", "f", "i", "fi", "x", "y", "a.sc", "b.sc", "c.sc",
                             "uni0041", "uni0042", "uni0043", "acute", "lig"})
      font.AddGlyph()->SetName(name);
    for (const char* digit : {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"})
      font.AddGlyph()->SetName(digit);
    font.EndUpdate(false);
  }

  std::unique_ptr<TOTLFDCompiler> MakeCompiler(TOTLFCompilerOptions aOptions) {
    auto compiler = std::make_unique<TOTLFDCompiler>(&font.GetFeatureSet());
    compiler->SetOptions(aOptions);
    compiler->Output().SetOnMessage([this](TCompilerMessageLevel l, const std::string& m, int32_t line, int32_t col) {
      levels.push_back(l);
      text += FormatCompilerMessage(l, m, line, col) + "\n";
    });
    return compiler;
  }

  // True when the script compiled.
  bool Script(const std::string& aText, TOTLFCompilerOptions aOptions = kDefaultOTLFCompilerOptions) {
    auto compiler = MakeCompiler(aOptions);
    compiler->CompileFeatureSet(aText, set);
    status = compiler->CompileStatus();
    return set != nullptr;
  }

  TAbstractFeatureSetLookup* Lookup(const std::string& aName) const { return set->fLookups.FindByName(aName); }
  TGlyphContainer* Glyph(const char* aName) {
    TGlyphContainer* glyph = nullptr;
    EXPECT_TRUE(font.GlyphByName(aName, glyph)) << aName;
    return glyph;
  }
  std::string Names(const TGlyphClass& aClass) {
    std::string out;
    for (TGlyphContainer* g : aClass.fGlyphs) out += (out.empty() ? "" : " ") + g->Name();
    return out;
  }
  std::string Names(const TGlyphClassReferenceList& aList) {
    std::string out;
    for (TGlyphClass* c : aList) out += (out.empty() ? "" : " ") + c->DisplayName();
    return out;
  }

  TFontContainer font;
  std::unique_ptr<TOpenTypeFeatureSet> set;
  TCompileStatus status = TCompileStatus::csInit;
  std::vector<TCompilerMessageLevel> levels;
  std::string text;
};

const TOTLFCompilerOptions kMissingIsWarning = kDefaultOTLFCompilerOptions | TOTLFCompilerOptions{TOpt::loMissingGlyphIsWarning};

struct TTextCase {
  const char* text;
  bool succeeds;
  const char* message;  // a substring of the messages; empty for none expected
  TOTLFCompilerOptions options = kDefaultOTLFCompilerOptions;
};

// The texts and the message each must give.
TEST(OTLFDParser, MessagesOfExampleTexts) {
  const TTextCase cases[] = {
      {"", false, "Declaration expected but end of file found"},
      {"# only a comment\n// and another", false, "Declaration expected but end of file found"},
      {"script latn { language TRK { } feature kern; }", false,
       "Default language feature references not allowed after languages"},
      {"script latn { feature liga; }\nfeature liga liga { lookup L; }\nfeature liga liga { lookup L; }\n"
       "lookup L { sub f i -> fi; }",
       false, "Feature \"liga\" already declared at: 2:9"},
      {"feature f liga { lookup L1; lookup L1; }\nlookup L1 { sub a -> b; }", true,
       "Skip duplicate reference to lookup \"L1\""},
      {"feature f liga { lookup Nowhere; }", false, "Undeclared lookup \"Nowhere\""},
      {"class @c [a b a];", true, "Class does not contain unique glyphs: "},
      {"class @class0 [a];", false, "Class 0 is a system class and cannot be user-defined"},
      {"class @CLASS0 [a];", false, "Class 0 is a system class and cannot be user-defined"},
      {"class @e [zz];", false, "Glyph \"zz\" not found"},
      {"class @e [zz];", true, "Class is empty as it does not contain known glyphs", kMissingIsWarning},
      {"class @e [a]; class @e [b];", false, "Duplicate declaration of class e"},
      {"group @g [a];", true, "Use of keyword \"group\" is deprecated. Use \"class\" instead."},
      {"lookup L { }", false, "Cannot declare empty lookup tables"},
      {"lookup L { lookupflags IgnoreMarks; }", false, "Cannot declare empty lookup tables"},
      {"lookup L { lookupflags IgnoreMarks IgnoreMarks; sub a -> b; }", false,
       "Lookup flag \"IgnoreMarks\" already used"},
      {"lookup L { lookupflags Bogus; sub a -> b; }", false, "\"Bogus\" is not a known lookup flag"},
      {"lookup L { sub a -> b; lookupflags IgnoreMarks; }", false,
       "Lookup flag declarations must be the first entry in a lookup table"},
      {"lookup L { sub a -> b; subtable { sub c -> d; } sub x -> y; }", false,
       "Declaration not allowed outside subtable section"},
      {"lookup L { subtable { sub a -> b; } subtable { pos a <10>; } }", false, "Cannot mix different lookup types"},
      {"lookup L { subtable { subtable { sub a -> b; } } }", false, "Subtables cannot be nested"},
      {"lookup L { subtable { } }", true, "Empty subtable"},
      {"lookup L { sub a -> b; }\nlookup L { sub c -> d; }", false, "Duplicate declaration of lookup \"L\""},
      {"lookup 9x! { sub a -> b; }", false, "\"9x!\" is not a valid lookup name"},
      {"lookup L { option Other; pos a b <1>; }", false, "\"Other\" is not a known option"},
      {"lookup L { sub a -> zz; }", false, "Glyph \"zz\" not found"},
      {"lookup L { sub a -> zz; sub b -> c; }", true, "Skipping entry, as output is not complete", kMissingIsWarning},
      {"lookup L { sub zz -> a; sub b -> c; }", true, "Skipping entry, as input is empty", kMissingIsWarning},
      {"lookup L { sub a -> b; sub a -> c; }", true, "Unreachable entry due to duplicate input: "},
      {"lookup L { pos a <-20>; pos b c <10>; }", false, "\"<\" expected but"},
      {"lookup L { pos a b <1 2 3>; }", false, "Expecting 1, 2 or 4 values"},
      {"lookup L { pos a b <40000>; }", false, "Value out of bounds (-32768..32767)"},
      {"lookup L { pos a <10>; pos a <20>; }", true, "Duplicate single items detected \"a\""},
      {"lookup L { pos a <0>; }", true, "Single value is zero \"a\""},
      {"lookup L { pos a b <10>; pos a b <20>; }", true, "Duplicate pair items detected \"a\", \"b\""},
      {"class @ab [a b];\nlookup L { pos @ab c <1>; pos x y <3>; pos a c <2>; }", true,
       "Class overlap detected in first of pair \"a\", \"@ab\""},
      {"class @ab [a b];\nlookup L { pos @ab c <1>; pos a c <2>; pos @ab c <3>; }", true,
       "Duplicate pair items detected \"@ab\", \"c\""},
      {"params P other { }", false, "\"other\" is not a valid <FeatureParams> identifier"},
      {"params P ssetparams { }\nparams P ssetparams { }", false, "FeatureParam \"P\" already declared at: 1:8"},
      {"params P sizeparams { designsize 70000; }", false, "Value out of bounds (0..65535)"},
      {"feature f ss01 { params Q; }", false, "Undeclared FeatureParam \"Q\""},
      {"lookup L { pos zz <10>; pos a <5>; }", true, "Skipping empty entry", kMissingIsWarning},
      {"lookup L { pos zz b <10>; pos a b <5>; }", true, "Skipping entry, as first of pair is empty", kMissingIsWarning},
      {"lookup L { pos a zz <10>; pos a b <5>; }", true, "Skipping entry, as second of pair is empty",
       kMissingIsWarning},
      {"lookup S { sub a -> b; }\nlookup C { context (zz) a; sub 0 S; context b; sub 0 S; }", true,
       "Glyph \"zz\" not found", kMissingIsWarning},
      {"lookup L { pos @class0 b <10>; }", false, "Class0 reference not allowed here"},
      {"lookup S { sub a -> b; }\nlookup C { include backtrack x; context (@class0) a (@class0); sub 0 S; }", true, ""},
      {"lookup L { pos @nope b <10>; }", false, "Class \"nope\" not found"},
      {"lookup L { pos uni0100 b <10>; }", false, "Codepoint \"uni0100\" not found"},
      {"lookup L { pos 999 b <10>; }", false, "Glyph index \"999\" not found"},
      {"lookup S { sub a -> b; }\nlookup C { context a; sub 5 S; }", true, "Possible sequence index out of bounds"},
      {"lookup S { sub a -> b; }\nlookup C { context a; sub x S; }", false, "Not a valid sequence index"},
      {"lookup S { sub a -> b; }\nlookup C { reverse context (a) (b); sub S; context c; sub 0 S; }", false,
       "Reverse expected"},
      {"lookup S { sub a -> b; }\nlookup C { context (a) b; sub 0 S; }\nscript 1abc { }", true,
       "\"1abc\" is not a known script tag"},
      {"script zzzz { }", true, "\"zzzz\" is not a known script tag"},
      {"script latn { }\nscript latn { }", false, "Duplicate declaration of script \"latn\""},
      {"script latn { language QQQ { } }", true, "\"QQQ\" is not a known language tag"},
      {"script latn { language TRK { } }", true, "Empty language declared"},
      {"feature f zzzz { lookup L; }\nlookup L { sub a -> b; }", true, "\"zzzz\" is not a known feature tag"},
      {"feature f liga { }", true, "Empty feature declared"},
      {"script latn { feature f; feature f; }\nfeature f liga { lookup L; }\nlookup L { sub a -> b; }", false,
       "Duplicate reference to feature \"f\""},
      {"lookup L { pos a b <10>", false, "Declaration expected but end of file found"},
      {"lookup M { mark acute 0; pos a mark 1 1; pos b mark 1 1; mark acute 2; pos b mark 1 1; pos a mark 1 1; }",
       false, "Unexpected glyph \"b\", expecting \"a\""},
      {"lookup M { mark acute 0; pos a mark 1 1; mark acute 2; pos a mark 1 1; pos b mark 1 1; }", false,
       "Unexpected \"b\""},
      {"lookup M { mark acute 0; pos lig index 300 mark 1 1; }", false, "Value out of bounds (1..255)"},
      {"lookup M { mark acute 0; pos lig index 1 mark 1 1; pos a mark 1 1; }", false, "\"index\" expected but"},
      {"lookup M { mark acute 0; pos a mark 1 1; pos mark b mark 1 1; }", false, "Unexpected keyword"},
      {"lookup M { mark acute 0; pos mark b mark 1 1; pos a mark 1 1; }", false, "\"mark\" expected but"},
      {"lookup M { mark acute 0; pos a mark 1; pos a mark 2; }", true, "Duplicate glyph entry - Ignored"},
      {"lookup M { mark acute 0; pos b mark NULL; }", true, "No anchor defined for glyph \"b\""},
      {"lookup M { mark acute 0; pos a mark 40000 0; }", false, "Value out of bounds (-32768..32767)"},
      {"lookup M { subtable { mark acute 0; pos a mark 1 1; } subtable { sub a -> b; } }", false,
       "Cannot mix different lookup types"},
      {"lookup M { mark acute 0; mark b 1; }", false, "\"pos\" expected but"},
      {"lookup M { anchor ; mark acute 0; pos a mark 1 1; }", false, "Unexpected"},
      {"lookup M { mark acute 0; pos a mark 1 1; subtable { mark acute 0; pos a mark 1 1; } }", false,
       "\"mark\" expected but"},
      {"lookup M { mark acute 0; pos zz mark 1 1; pos a mark 1 1; }", true, "Glyph \"zz\" not found",
       kMissingIsWarning},
      {"lookup C { cursive a entry 0 0; cursive a entry 5 5; }", true, "Duplicate glyph entry - Ignored"},
      {"lookup C { cursive a middle 0 0; }", false, "\"keyword\" expected but \"middle\" found"},
      {"lookup C { cursive a index 0 0; }", false, "Unexpected keyword \"index\""},
      {"lookup C { cursive a entry 0 0; mark acute 0; pos a mark 1 1; }", false,
       "Declaration not allowed outside subtable section"},
  };
  for (const TTextCase& c : cases) {
    TCompile compile;
    const bool ok = compile.Script(c.text, c.options);
    EXPECT_EQ(ok, c.succeeds) << c.text << "\n" << compile.text;
    EXPECT_NE(compile.text.find(c.message), std::string::npos) << c.text << "\n" << compile.text;
    EXPECT_EQ(compile.status, c.succeeds ? TCompileStatus::csSucceeded : TCompileStatus::csFailed) << c.text;
    // The font's own feature set never sees a script compilation.
    EXPECT_EQ(compile.font.GetFeatureSet().fLookups.Count(), 0) << c.text;
  }
}

TEST(OTLFDParser, ScriptsLanguagesAndFeatures) {
  TCompile c;
  ASSERT_TRUE(c.Script("# layout\nscript latn { feature liga; language TRK { feature liga; } }\n"
                       "feature liga liga { lookup L; }\nlookup L { sub f i -> fi; }"))
      << c.text;
  ASSERT_EQ(c.set->fScripts.Count(), 1);
  TOpenTypeFeatureScript* latn = c.set->fScripts[0];
  EXPECT_EQ(latn->fTag, OTTag("latn"));
  ASSERT_TRUE(latn->fDefaultLanguage);
  ASSERT_EQ(latn->fLanguages.Count(), 1);
  EXPECT_EQ(latn->fLanguages[0]->fTag, OTTag("TRK "));
  ASSERT_EQ(c.set->fFeatures.Count(), 1);
  TOpenTypeFeature* liga = c.set->fFeatures[0];
  EXPECT_EQ(liga->fTag, OTTag("liga"));
  EXPECT_EQ(latn->fDefaultLanguage->fFeatures[0], liga);
  EXPECT_EQ(latn->fLanguages[0]->fFeatures[0], liga);
  ASSERT_EQ(liga->fLookups.Count(), 1);
  EXPECT_EQ(liga->fLookups[0]->GetLookupKind(), TLookupKind::lkLigature);
  EXPECT_EQ(liga->fLookups[0]->fName, "L");
}

// Names are looked up through an index kept while the text is read: a
// lookup that was referenced before its declaration, and replaced then,
// is the one later statements find, and a second declaration of it is
// still caught.
TEST(OTLFDParser, NamesLookedUpAfterAPlaceholderWasReplacedFindTheDeclaredLookup) {
  TCompile c;
  ASSERT_TRUE(c.Script("feature one ss01 { lookup later; lookup early; }\nlookup early { sub a -> b; }\n"
                       "lookup later { sub f i -> fi; }\nfeature two ss02 { lookup later; lookup early; }\n"
                       "feature one2 ss03 { lookup later; }"))
      << c.text;
  ASSERT_EQ(c.set->fLookups.Count(), 2);
  ASSERT_EQ(c.set->fFeatures.Count(), 3);
  for (int f = 0; f < 3; ++f)
    EXPECT_EQ(c.set->fFeatures[f]->fLookups[0], c.Lookup("later")) << f;
  EXPECT_EQ(c.Lookup("later")->GetLookupKind(), TLookupKind::lkLigature);
  EXPECT_EQ(c.set->fFeatures[1]->fLookups[1], c.Lookup("early"));

  TCompile again;
  EXPECT_FALSE(again.Script("feature one ss01 { lookup later; }\nlookup later { sub a -> b; }\n"
                            "lookup later { sub c -> d; }"));
  EXPECT_NE(again.text.find("Duplicate declaration of lookup \"later\""), std::string::npos) << again.text;
  TCompile features;
  EXPECT_FALSE(features.Script("lookup L { sub a -> b; }\nfeature one ss01 { lookup L; }\nfeature one ss02 { lookup L; }"));
  EXPECT_NE(features.text.find("Feature \"one\" already declared at: 2:9"), std::string::npos) << features.text;
}

// Lookups declared after references to them (and one that turns into a
// mark-to-ligature lookup) take their placeholders' places: every reference
// reaches them, and the list has the declarations' order; a text that fails
// after such replacements fails cleanly.
TEST(OTLFDParser, ForwardDeclaredLookupsKeepTheirPlaces) {
  TCompile c;
  std::string text = "feature one ss01 {";
  for (int i = 0; i < 40; ++i) text += " lookup L" + std::to_string(i) + ";";
  text += " lookup M; }\nfeature two ss02 { lookup L7; lookup C; }\n";
  text += "lookup C { context a (b); sub 0 L39; }\n";
  for (int i = 39; i >= 0; --i) text += "lookup L" + std::to_string(i) + " { pos a b <-" + std::to_string(i + 1) + ">; }\n";
  text += "lookup M { mark acute 0 0; pos lig index 1 mark 100 500; }\nlookup After { sub c -> d; }\n";
  ASSERT_TRUE(c.Script(text)) << c.text;
  ASSERT_EQ(c.set->fLookups.Count(), 43);
  // In the order of the declarations: C, L39 .. L0, M, After.
  EXPECT_EQ(c.set->fLookups[0], c.Lookup("C"));
  EXPECT_TRUE(c.Lookup("C")->IsGPOS());  // its rule calls a positioning lookup
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(c.set->fLookups[40 - i]->fName, "L" + std::to_string(i));
    EXPECT_EQ(c.set->fLookups[40 - i]->GetLookupKind(), TLookupKind::lkPairAdjustment);
  }
  EXPECT_EQ(c.set->fLookups[41], c.Lookup("M"));
  EXPECT_EQ(c.Lookup("M")->GetLookupKind(), TLookupKind::lkMarkToLigature);
  EXPECT_EQ(c.set->fLookups[42]->fName, "After");
  const TOpenTypeFeature& one = *c.set->fFeatures[0];
  ASSERT_EQ(one.fLookups.Count(), 41);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(one.fLookups[i], c.Lookup("L" + std::to_string(i))) << i;
  EXPECT_EQ(one.fLookups[40], c.Lookup("M"));
  EXPECT_EQ(c.set->fFeatures[1]->fLookups[0], c.Lookup("L7"));
  auto& rules = static_cast<TAbstractContextBaseLookupSub&>(*c.Lookup("C")->fSubTables->First()).fRules;
  ASSERT_EQ(rules[0]->fSubstTables.Count(), 1);
  EXPECT_EQ(rules[0]->fSubstTables[0]->fTable, c.Lookup("L39"));

  TCompile failing;
  EXPECT_FALSE(failing.Script("feature one ss01 { lookup L; lookup M; }\nlookup L { pos a b <-5>; }\n"
                              "lookup M { mark acute 0 0; pos lig index 1 mark 100 500; }\nlookup X { sub nosuch -> a; }"));
  EXPECT_EQ(failing.status, TCompileStatus::csFailed);
  EXPECT_NE(failing.text.find("nosuch"), std::string::npos) << failing.text;
}

TEST(OTLFDParser, FeatureParameters) {
  TCompile c;
  ASSERT_TRUE(c.Script("script latn { feature set1; feature sized; feature var1; }\n"
                       "feature set1 ss01 { params S; lookup L; }\nfeature sized size { params Z; }\n"
                       "feature var1 cv01 { params V; lookup L; }\n"
                       "params S ssetparams { name 1033 \"Round dots\"; name 1033 Ignored; }\n"
                       "params Z sizeparams { designsize 100; subfamily 2; range 80 120; name 1033 Text; }\n"
                       "params V cvarparams { label { name 1033 Alpha; } variant { name 1033 One; }\n"
                       "  variant { name 1033 Two; } characters [97 $62]; }\n"
                       "lookup L { sub a -> b; }"))
      << c.text;
  const TFeatureParams& params = c.set->fFeatureParams;
  const TNameInfo* set = params.fOTLFFeatureParamStylisticSets.fNames.Count() > 0
                             ? &params.fOTLFFeatureParamStylisticSets.fNames.Get(0)
                             : nullptr;
  ASSERT_TRUE(set);
  EXPECT_EQ(params.fOTLFFeatureParamStylisticSets.fNames.Count(), 1);
  const TFeatureParamOpticalSize& size = params.fOTLFFeatureParamOpticalSize;
  EXPECT_EQ(size.fDesignSize, 100);
  EXPECT_EQ(size.fSubfamilyValue, 2);
  EXPECT_EQ(size.fRangeStartAfter, 80);
  EXPECT_EQ(size.fRangeEndAt, 120);
  const TCharacterVariant& variant = params.fOTLFFeatureParamCharacterVariants.Items(0);
  EXPECT_TRUE(variant.fNames.FindByLangName(1033, 1));
  EXPECT_TRUE(variant.fNames.FindByLangName(1033, 101));
  ASSERT_EQ(variant.fCharacters.Count(), 2);
  EXPECT_EQ(variant.fCharacters[1], 0x62);
}

TEST(OTLFDParser, ClassRanges) {
  TCompile c;
  ASSERT_TRUE(c.Script("class @d [zero - nine];\nclass @u [uni0041 - uni0043];\nclass @s [a.sc - c.sc];\n"
                       "class @m [@s a - a.sc x];\n"
                       "lookup L { sub @d -> a; sub @u -> b; sub @s -> c; sub @m -> d; }"))
      << c.text;
  TGlyphClassList& classes = c.set->fGlyphClasses;
  EXPECT_EQ(c.Names(*classes.GetClassByName("d")), "zero one two three four five six seven eight nine");
  EXPECT_EQ(c.Names(*classes.GetClassByName("u")), "uni0041 uni0042 uni0043");
  EXPECT_EQ(c.Names(*classes.GetClassByName("s")), "a.sc b.sc c.sc");
  // A range whose ends form no sequence adds nothing.
  EXPECT_EQ(c.Names(*classes.GetClassByName("m")), "a.sc b.sc c.sc x");
}

TEST(OTLFDParser, SubstitutionKinds) {
  TCompile c;
  ASSERT_TRUE(c.Script("lookup A { sub a -> [b c]; }\nlookup M { sub a -> b c; }\nlookup G { sub a b -> c; }\n"
                       "lookup S { sub a -> b; subtable { sub c -> d; } }\n"
                       "lookup K { sub a -> [b zz]; }",
                       kMissingIsWarning))
      << c.text;
  EXPECT_EQ(c.Lookup("A")->GetLookupKind(), TLookupKind::lkAlternate);
  EXPECT_EQ(c.Lookup("M")->GetLookupKind(), TLookupKind::lkMultipleSubstitution);
  EXPECT_EQ(c.Lookup("G")->GetLookupKind(), TLookupKind::lkLigature);
  EXPECT_EQ(c.Lookup("S")->GetLookupKind(), TLookupKind::lkSingleSubstitution);
  EXPECT_EQ(c.Lookup("S")->fSubTables->Count(), 2);
  // The alternate b stays although zz is missing.
  auto& alternates = static_cast<TAbstractGSUBSimpleLookupSub&>(*c.Lookup("K")->fSubTables->First());
  ASSERT_EQ(alternates.Items().Count(), 1);
  EXPECT_EQ(c.Names(alternates.Items()[0]->Output()), "b");
}

TEST(OTLFDParser, PositioningValues) {
  TCompile c;
  ASSERT_TRUE(c.Script("class @c [x y];\nlookup S { pos a <-20>; }\nlookup P { pos a b <0 0 -50 0> <10>; pos @c c <5>; }\n"
                       "lookup F { option PairPosFormat1; pos a c <7>; }"))
      << c.text;
  ASSERT_EQ(c.Lookup("S")->GetLookupKind(), TLookupKind::lkSingleAdjustment);
  auto& singles = static_cast<TGPOSSingleLookupSub&>(*c.Lookup("S")->fSubTables->First());
  EXPECT_EQ(singles.Items()[0]->Layers()[0].fValue.fXAdvance, -20);
  ASSERT_EQ(c.Lookup("P")->GetLookupKind(), TLookupKind::lkPairAdjustment);
  auto& pairs = static_cast<TGPOSPairLookupSub&>(*c.Lookup("P")->fSubTables->First());
  ASSERT_EQ(pairs.Items().Count(), 2);
  const TGPOSPair& pair = *pairs.Items()[0];
  const TOTGPOSValue& first = (*pair.fLayersFirst)[0].fValue;
  EXPECT_EQ(first.fXPlacement, 0);
  EXPECT_EQ(first.fXAdvance, -50);
  EXPECT_EQ((*pair.fLayersSecond)[0].fValue.fXAdvance, 10);
  EXPECT_EQ(c.Names(*pairs.Items()[1]->fClassFirst), "x y");
  EXPECT_TRUE(static_cast<TGPOSPairLookupSub&>(*c.Lookup("F")->fSubTables->First()).fPairPosFormat1);
}

TEST(OTLFDParser, LookupFlagsAndFilterClasses) {
  TCompile c;
  ASSERT_TRUE(c.Script("class @m [acute];\nclass @n [acute x];\n"
                       "lookup F { lookupflags RightToLeft UseMarkFilteringSet @m; sub a -> b; }\n"
                       "lookup T { lookupflags IgnoreLigatures MarkAttachmentType @n; sub a -> c; }\n"
                       "lookup B { lookupflags MarkAttachmentType @n UseMarkFilteringSet @m; sub a -> d; }"))
      << c.text;
  EXPECT_EQ(c.Lookup("F")->fFlags, 1 | 16);
  EXPECT_EQ(c.Lookup("F")->fFilterClass->fName, "m");
  // The attachment class is kept as the filter class.
  EXPECT_EQ(c.Lookup("T")->fFlags, 4 | 16);
  ASSERT_TRUE(c.Lookup("T")->fFilterClass);
  EXPECT_EQ(c.Lookup("T")->fFilterClass->fName, "n");
  EXPECT_EQ(c.Lookup("B")->fFilterClass->fName, "m");
}

TEST(OTLFDParser, ContextRules) {
  TCompile c;
  ASSERT_TRUE(c.Script("feature f calt { lookup C; lookup R; }\n"
                       "lookup C { context (a) b c (d); sub 1 L; context (x y) a; sub 0 L; ignore context a b; }\n"
                       "lookup L { sub c -> d; }\n"
                       "lookup R { reverse context (a) (b); sub L; }"))
      << c.text;
  TAbstractFeatureSetLookup* context = c.Lookup("C");
  ASSERT_EQ(context->GetLookupKind(), TLookupKind::lkChainingContext);
  // The lookup declared after its first use keeps its place in the feature.
  EXPECT_EQ(c.set->fFeatures[0]->fLookups[0], context);
  auto& rules = static_cast<TAbstractContextBaseLookupSub&>(*context->fSubTables->First()).fRules;
  ASSERT_EQ(rules.Count(), 3);
  EXPECT_EQ(c.Names(rules[0]->fBackTrack), "a");
  EXPECT_EQ(c.Names(rules[0]->fInput), "b c");
  EXPECT_EQ(c.Names(rules[0]->fLookAhead), "d");
  ASSERT_EQ(rules[0]->fSubstTables.Count(), 1);
  EXPECT_EQ(rules[0]->fSubstTables[0]->fSequence, 1);
  EXPECT_EQ(rules[0]->fSubstTables[0]->fTable, c.Lookup("L"));
  EXPECT_EQ(c.Names(rules[1]->fBackTrack), "y x");
  EXPECT_EQ(rules[2]->fSubstTables.Count(), 0);
  TAbstractFeatureSetLookup* reverse = c.Lookup("R");
  ASSERT_EQ(reverse->GetLookupKind(), TLookupKind::lkReverseChainingContext);
}

TEST(OTLFDParser, StatusLinesAndBaseOptions) {
  {
    TCompile c;
    ASSERT_TRUE(c.Script("lookup L { sub a -> b; }"));
    EXPECT_NE(c.text.find("Elapsed time: 00:00:"), std::string::npos) << c.text;
    EXPECT_EQ(c.text.substr(c.text.size() - 10), "Succeeded\n") << c.text;
  }
  {
    TCompile c;
    ASSERT_FALSE(c.Script("lookup L { sub a -> zz; }"));
    const size_t error = c.text.find("Glyph \"zz\" not found"), time = c.text.find("Elapsed time: ");
    EXPECT_LT(error, time) << c.text;
    EXPECT_EQ(c.text.substr(c.text.size() - 7), "Failed\n") << c.text;
  }
  {
    TCompile c;
    auto compiler = c.MakeCompiler(kDefaultOTLFCompilerOptions);
    compiler->SetBaseOptions(TBaseCompilerOptions());
    compiler->CompileFeatureSet("lookup L { sub a -> zz; }", c.set);
    EXPECT_EQ(c.text.find("Elapsed"), std::string::npos) << c.text;
    EXPECT_EQ(c.text.find("Failed"), std::string::npos) << c.text;
    EXPECT_NE(c.text.find("not found"), std::string::npos) << c.text;
  }
}

TEST(OTLFDParser, CancelledCompileReturnsNothing) {
  TCompile c;
  TOpenTypeCompiler driver(TOpenTypeCompilerType::octOTLFD);
  int checks = 0;
  driver.fOnCheckAbort = [&] { return ++checks == 2; };
  auto compiler = c.MakeCompiler(kDefaultOTLFCompilerOptions);
  compiler->fOnCheckAbort = [&] { driver.CheckAbort(); };
  compiler->CompileFeatureSet("lookup A { sub a -> b; }\nlookup B { sub b -> c; }\nlookup C { sub c -> d; }", c.set);
  EXPECT_EQ(c.set, nullptr);
  EXPECT_EQ(compiler->CompileStatus(), TCompileStatus::csCancelled);
  EXPECT_EQ(driver.CompileStatus(), TCompileStatus::csCancelled);
  EXPECT_EQ(c.font.GetFeatureSet().fLookups.Count(), 0);
}

// Single-lookup compilations into the font's own feature set.
struct TLookupCompile : TCompile {
  TAbstractFeatureSetLookup* Compile(const std::string& aText, const TAbstractFeatureSetLookup* aOrg) {
    auto compiler = MakeCompiler(kDefaultOTLFCompilerOptions);
    TAbstractFeatureSetLookup* lookup = nullptr;
    compiler->CompileLookup(aText, lookup, aOrg);
    status = compiler->CompileStatus();
    return lookup;
  }
  TAbstractFeatureSetLookup* Seed(const std::string& aText) {
    TAbstractFeatureSetLookup* lookup = Compile(aText, nullptr);
    EXPECT_TRUE(lookup) << text;
    return lookup;
  }
};

TEST(OTLFDParser, CompileLookupKindChanges) {
  struct TKindCase {
    const char* org;
    const char* next;
    const char* message;
    bool succeeds;
  };
  const TKindCase cases[] = {
      {"lookup S { sub a -> b; }", "lookup S { sub a b -> c; }",
       "Lookuptype has changed from \"SingleSubstitution\" to \"Ligature\"", true},
      {"lookup S { sub a -> b; }", "lookup S { sub a -> [b c]; }", "Lookuptype has changed from", true},
      {"lookup P { pos a b <10>; }", "lookup P { pos a <10>; }",
       "Cannot change lookuptype from \"PairAdjustment\" to \"SingleAdjustment\"", false},
      {"lookup P { sub a -> b; }", "lookup P { pos a <10>; }", "Cannot change lookuptype from", false},
      {"lookup M { mark acute 0; pos a mark 1 1; }", "lookup M { mark acute 0; pos mark b mark 1 1; }",
       "Lookuptype has changed from \"MarkToBase\" to \"MarkToMark\"", true},
      {"lookup M { mark acute 0; pos a mark 1 1; }", "lookup M { mark acute 0; pos lig index 1 mark 1 1; }",
       "Cannot change lookuptype from \"MarkToBase\" to \"MarkToLigature\"", false},
  };
  for (const TKindCase& k : cases) {
    TLookupCompile c;
    TAbstractFeatureSetLookup* org = c.Seed(k.org);
    const int lookups = c.font.GetFeatureSet().fLookups.Count();
    const int classes = c.font.GetFeatureSet().fGlyphClasses.Count();
    TAbstractFeatureSetLookup* next = c.Compile(k.next, org);
    EXPECT_EQ(next != nullptr, k.succeeds) << k.next << "\n" << c.text;
    EXPECT_NE(c.text.find(k.message), std::string::npos) << c.text;
    if (!k.succeeds) {
      EXPECT_EQ(c.font.GetFeatureSet().fLookups.Count(), lookups);
      EXPECT_EQ(c.font.GetFeatureSet().fGlyphClasses.Count(), classes);
      EXPECT_EQ(c.status, TCompileStatus::csFailed);
    }
  }
}

TEST(OTLFDParser, CompileLookupNamesAndErrors) {
  TLookupCompile c;
  TAbstractFeatureSetLookup* one = c.Seed("lookup One { sub a -> b; }");
  c.Seed("lookup Two { sub c -> d; }");
  EXPECT_TRUE(c.Compile("lookup One { sub a -> c; }", one)) << c.text;
  EXPECT_EQ(c.Compile("lookup Two { sub a -> c; }", one), nullptr);
  EXPECT_NE(c.text.find("Lookup name \"Two\" is not unique"), std::string::npos) << c.text;
  EXPECT_EQ(c.Compile("lookup C { context a; sub 0 Later; }", nullptr), nullptr);
  EXPECT_NE(c.text.find("Undeclared lookup \"Later\""), std::string::npos) << c.text;
  EXPECT_EQ(c.Compile("lookup A { sub a -> b; }\nlookup B { sub a -> b; }", nullptr), nullptr);
  EXPECT_NE(c.text.find("Only 1 lookup may be defined"), std::string::npos) << c.text;
  EXPECT_EQ(c.Compile("lookup A { sub x -> zz; }", nullptr), nullptr);
  // Three seeded or recompiled lookups remain, nothing of the failures.
  EXPECT_EQ(c.font.GetFeatureSet().fLookups.Count(), 3);
}

// The anchor of a glyph in a store as "x y", "NULL" or "none".
std::string AnchorText(const TGlyphAnchors& aStore, TGlyphContainer* aGlyph, const TAnchorClass* aClass, bool aMark,
                       int aComponent) {
  const TOTGPOSAnchor* anchor = aStore.FindAnchor(aGlyph, aClass, aMark, aComponent);
  if (!anchor) return "none";
  if (anchor->fIsNULL) return "NULL";
  return std::to_string(anchor->fXCoord) + " " + std::to_string(anchor->fYCoord);
}

TEST(OTLFDParser, MarkAndCursiveAttachment) {
  TCompile c;
  ASSERT_TRUE(c.Script("feature m mark { lookup B; lookup L; lookup K; lookup C; }\n"
                       "lookup B { anchor top; mark acute 250; pos a mark 100 500; pos b mark 120 510;\n"
                       "  anchor \"bottom\"; mark acute 10 -20; mark x 5 -5; pos a mark 100 0; pos b mark NULL; }\n"
                       "lookup L { mark acute 0 0; pos lig index 1 mark 100 500; pos lig index 2 mark 300 500; }\n"
                       "lookup K { mark acute 0 0; pos mark y mark 5 600; }\n"
                       "lookup C { cursive a entry 1 2; cursive a entry 9 9; cursive b exit 3 4; cursive a exit 7; }"))
      << c.text;
  const TGlyphAnchors& staged = *c.set->fLayoutFont->GlyphAnchors();
  TAnchorClass* top = c.set->fAnchorClasses.FindClass("top");
  TAnchorClass* bottom = c.set->fAnchorClasses.FindClass("bottom");
  ASSERT_TRUE(top && bottom);

  TAbstractFeatureSetLookup* base = c.Lookup("B");
  ASSERT_EQ(base->GetLookupKind(), TLookupKind::lkMarkToBase);
  ASSERT_EQ(base->fSubTables->Count(), 1);
  auto& baseSub = static_cast<TGPOSMarkToXXXLookupSub&>(*base->fSubTables->First());
  ASSERT_EQ(baseSub.fBases->Count(), 1);
  EXPECT_EQ(c.Names(*(*baseSub.fBases)[0]), "a b");
  ASSERT_EQ(baseSub.fPairs->Count(), 2);
  EXPECT_EQ(c.Names(*baseSub.fPairs->Items()[0]->fMarkClass), "acute");
  EXPECT_EQ(baseSub.fPairs->Items()[0]->fAnchorClass, top);
  EXPECT_EQ(c.Names(*baseSub.fPairs->Items()[1]->fMarkClass), "acute x");
  EXPECT_EQ(baseSub.fPairs->Items()[1]->fAnchorClass, bottom);
  EXPECT_EQ(AnchorText(staged, c.Glyph("acute"), top, true, 0), "250 0");
  EXPECT_EQ(AnchorText(staged, c.Glyph("b"), top, false, 0), "120 510");
  EXPECT_EQ(AnchorText(staged, c.Glyph("x"), bottom, true, 0), "5 -5");
  EXPECT_EQ(AnchorText(staged, c.Glyph("b"), bottom, false, 0), "NULL");

  TAbstractFeatureSetLookup* ligature = c.Lookup("L");
  ASSERT_EQ(ligature->GetLookupKind(), TLookupKind::lkMarkToLigature);
  EXPECT_TRUE(dynamic_cast<TGPOSMarkToLigatureLookup*>(ligature));
  // The lookup that took the ligature's kind keeps its place in the feature.
  EXPECT_EQ(c.set->fFeatures[0]->fLookups[1], ligature);
  auto& ligatureSub = static_cast<TGPOSMarkToXXXLookupSub&>(*ligature->fSubTables->First());
  EXPECT_EQ(c.Names(*(*ligatureSub.fBases)[0]), "lig");
  TAnchorClass* ligatureClass = ligatureSub.fPairs->Items()[0]->fAnchorClass;
  EXPECT_EQ(AnchorText(staged, c.Glyph("lig"), ligatureClass, false, 0), "100 500");
  EXPECT_EQ(AnchorText(staged, c.Glyph("lig"), ligatureClass, false, 1), "300 500");

  EXPECT_EQ(c.Lookup("K")->GetLookupKind(), TLookupKind::lkMarkToMark);

  TAbstractFeatureSetLookup* cursive = c.Lookup("C");
  ASSERT_EQ(cursive->GetLookupKind(), TLookupKind::lkCursiveAttachment);
  auto& cursiveSub = static_cast<TGPOSCursiveLookupSub&>(*cursive->fSubTables->First());
  EXPECT_EQ(c.Names(*(*cursiveSub.fMarks)[0]), "a");
  EXPECT_EQ(c.Names(*(*cursiveSub.fBases)[0]), "b a");
  EXPECT_EQ(AnchorText(staged, c.Glyph("a"), &c.set->fAnchorClasses.EntryExitClass(), true, 0), "1 2");
  EXPECT_EQ(AnchorText(staged, c.Glyph("a"), &c.set->fAnchorClasses.EntryExitClass(), false, 0), "7 0");

  // Nothing reached the font before the result is applied; then all of it.
  EXPECT_EQ(c.font.GlyphAnchors().Count(), 0);
  EXPECT_EQ(c.font.GetFeatureSet().fAnchorClasses.Count(), 0);
  ApplyStagedFeatureSet(c.font, *c.set);
  TOpenTypeFeatureSet& own = c.font.GetFeatureSet();
  ASSERT_TRUE(own.fAnchorClasses.FindClass("top"));
  EXPECT_EQ(AnchorText(c.font.GlyphAnchors(), c.Glyph("acute"), own.fAnchorClasses.FindClass("top"), true, 0),
            "250 0");
  EXPECT_EQ(AnchorText(c.font.GlyphAnchors(), c.Glyph("a"), &own.fAnchorClasses.EntryExitClass(), false, 0), "7 0");
  auto& applied = static_cast<TGPOSMarkToXXXLookupSub&>(*own.fLookups.FindByName("B")->fSubTables->First());
  EXPECT_EQ(applied.fPairs->Items()[0]->fAnchorClass, own.fAnchorClasses.FindClass("top"));
}

// Anchors a compilation states reach the font only when all of it compiled;
// those it does not state stay as they were.
TEST(OTLFDParser, AnchorsAreStagedUntilTheCompileSucceeds) {
  TLookupCompile c;
  TAbstractFeatureSetLookup* seeded = c.Seed("lookup M { anchor top; mark acute 1 1; pos a mark 2 2; }");
  ASSERT_TRUE(seeded);
  TOpenTypeFeatureSet& own = c.font.GetFeatureSet();
  TAnchorClass* top = own.fAnchorClasses.FindClass("top");
  ASSERT_TRUE(top);
  EXPECT_EQ(AnchorText(c.font.GlyphAnchors(), c.Glyph("acute"), top, true, 0), "1 1");
  const int anchorClasses = own.fAnchorClasses.Count();
  const char* failing[] = {
      "lookup M { anchor top; mark acute 7 7; pos a mark 8 8; pos zz mark 1 1; }",
      "lookup M { anchor other; mark acute 7 7; pos b mark 8 8; pos zz mark 1 1; }",
      "lookup M { cursive a entry 3 3; cursive zz exit 1 1; }",
  };
  for (const char* text : failing) {
    EXPECT_EQ(c.Compile(text, seeded), nullptr) << text;
    EXPECT_EQ(AnchorText(c.font.GlyphAnchors(), c.Glyph("acute"), top, true, 0), "1 1") << text;
    EXPECT_EQ(AnchorText(c.font.GlyphAnchors(), c.Glyph("b"), top, false, 0), "none") << text;
    EXPECT_EQ(AnchorText(c.font.GlyphAnchors(), c.Glyph("a"), &own.fAnchorClasses.EntryExitClass(), true, 0), "none");
    EXPECT_EQ(own.fAnchorClasses.Count(), anchorClasses) << text;
  }
  ASSERT_TRUE(c.Compile("lookup M { anchor top; mark acute 7 7; pos b mark 8 8; }", seeded)) << c.text;
  EXPECT_EQ(AnchorText(c.font.GlyphAnchors(), c.Glyph("acute"), top, true, 0), "7 7");
  EXPECT_EQ(AnchorText(c.font.GlyphAnchors(), c.Glyph("b"), top, false, 0), "8 8");
  EXPECT_EQ(AnchorText(c.font.GlyphAnchors(), c.Glyph("a"), top, false, 0), "2 2");

  // A script that fails leaves them too; one that succeeds merges its own.
  TCompile script;
  ASSERT_TRUE(script.Script("lookup M { anchor top; mark acute 1 1; pos a mark 2 2; }"));
  ApplyStagedFeatureSet(script.font, *script.set);
  EXPECT_FALSE(script.Script("lookup M { anchor top; mark acute 5 5; pos a mark 6 6; }\nlookup X { sub a -> zz; }"));
  TAnchorClass* scriptTop = script.font.GetFeatureSet().fAnchorClasses.FindClass("top");
  EXPECT_EQ(AnchorText(script.font.GlyphAnchors(), script.Glyph("acute"), scriptTop, true, 0), "1 1");
  ASSERT_TRUE(script.Script("lookup N { anchor top; mark x 5 5; pos b mark 6 6; }"));
  ApplyStagedFeatureSet(script.font, *script.set);
  EXPECT_EQ(AnchorText(script.font.GlyphAnchors(), script.Glyph("acute"), scriptTop, true, 0), "1 1");
  EXPECT_EQ(AnchorText(script.font.GlyphAnchors(), script.Glyph("x"), scriptTop, true, 0), "5 5");
}

// Truncated and corrupted texts compile or fail with located errors; the
// font's own feature set never changes.
TEST(OTLFDParser, MalformedTextsFailCleanly) {
  const std::string text =
      "script latn { feature liga; language TRK { feature kern; } }\nfeature liga liga { lookup L; }\n"
      "feature kern kern { lookup K; lookup C; }\nclass @d [zero - nine];\n"
      "lookup L { lookupflags IgnoreMarks; sub f i -> fi; sub a.sc b.sc -> c.sc; }\n"
      "lookup K { option PairPosFormat1; pos a b <0 0 -50 0> <10>; subtable { pos @d b <-5>; } }\n"
      "lookup C { context (a) b (c); sub 0 S; ignore context x; }\nlookup S { sub b -> d; }\n"
      "lookup R { reverse context (a) (b); sub S; }\n"
      "params P sizeparams { designsize 100; range 80 120; }\n"
      "lookup M { anchor top; mark acute 250 600; pos a mark 100 500; pos lig index 1 mark 1 2; }\n"
      "lookup Q { cursive a entry 0 0; cursive b exit 10 -5; }\n";
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  const int read = test::ReadMutations(bytes, 66, [](const std::vector<uint8_t>& aBytes) {
    TCompile c;
    const bool ok = c.Script(std::string(aBytes.begin(), aBytes.end()));
    EXPECT_EQ(c.font.GetFeatureSet().fLookups.Count(), 0);
    EXPECT_EQ(c.font.GlyphAnchors().Count(), 0);
    EXPECT_EQ(c.font.GetFeatureSet().fAnchorClasses.Count(), 0);
    if (ok) return;
    EXPECT_NE(c.text.find("[Error] ("), std::string::npos) << c.text;
    EXPECT_EQ(c.status, TCompileStatus::csFailed);
    throw EParserException("refused");
  });
  EXPECT_GT(read, 0);
}

}  // namespace
}  // namespace vf
