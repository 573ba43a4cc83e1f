// FEA feature parameters, condition sets, variation blocks and table blocks:
// a table of texts with the message each must give and what it stores, the
// staging that keeps the font untouched until the compiled set is applied
// (and an undo that brings it back), and whole texts built by feaLib and by
// us into DejaVu Sans and Inter's variable font, compared value by value.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "featurecode/opentypecompiler.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/stagedlayoutdata.h"
#include "fontdata/globalmetrics.h"
#include "foundation/codepointnotation.h"
#include "foundation/format.h"
#include "layout/featureparams.h"
#include "layout/featurevariations.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"
#include "outline/glyphanchors.h"
#include "project/featuresetactions.h"
#include "project/truetypefontmanager.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "variation/fontmasters.h"
#include "variation/styleattributes.h"
#include "variation/varinstances.h"
#include "variation/variationaxes.h"

namespace vf {
namespace {

// Builds the small font that the compile tests share: one default master, ten named glyphs and a
// wght axis. The case table leans on these values, so a change here shows up there: the bounds
// 100..900 appear in the expected out-of-bounds message, and the glyph names are those that the
// feature texts substitute.
void MakeFont(TFontContainer& aFont) {
  aFont.FontMasters().AddDefault();
  aFont.BeginUpdate();
  // The glyph "zz" must stay out of this list, because TheFontChangesOnlyWithTheAppliedSet uses it
  // to make a compilation fail.
  for (const char* name : {".notdef", "a", "b", "c", "f", "i", "f_i", "f_f_i", "acute", "grave"})
    aFont.AddGlyph()->SetName(name);
  aFont.EndUpdate(false);
  TVariationAxis& axis = aFont.AddVariationAxis(0, false);
  axis.InitByTag(TTag("wght"));
  axis.minValue = 100;
  axis.defaultValue = 400;
  axis.maxValue = 900;
}

// One compilation with the font given for its tables.
struct TFEATableRun {
  explicit TFEATableRun(const std::string& aText, bool aApply = true) {
    MakeFont(font);
    TOpenTypeCompiler compiler(&font.GetFeatureSet());
    compiler.fFontContainer = &font;
    // The callback keeps warnings, errors and hints and drops other levels, so an empty
    // expectation is not upset by mere progress output. It writes to the messages member, which is
    // already constructed when this body runs.
    compiler.fOutput.SetOnMessage([this](TCompilerMessageLevel l, const std::string& m, int32_t line, int32_t col) {
      if (l == TCompilerMessageLevel::cmlWarning || l == TCompilerMessageLevel::cmlError ||
          l == TCompilerMessageLevel::cmlHint)
        messages += FormatCompilerMessage(l, m, line, col) + "\n";
    });
    // The tests read success from set alone: it is null after a failed compilation. Warnings do
    // not make it null, so a run can succeed and still have messages.
    compiler.CompileFeatureSet(TOpenTypeCompilerType::octFEA, "languagesystem DFLT dflt;\n" + aText, set);
    if (set && aApply) ApplyStagedFeatureSet(font, *set);
  }
  // Searches the glyphs by name and gives null for an unknown one. Several callers dereference the
  // result directly, so they must ask for names that MakeFont adds.
  TGlyphContainer* Glyph(const char* aName) {
    for (int i = 0; i < font.GlyphCount(); ++i)
      if (font.Items(i)->Name() == aName) return font.Items(i);
    return nullptr;
  }
  // Declared before set, so it is destroyed after it: the compiled set goes while the font it was
  // compiled for still exists.
  TFontContainer font;
  std::unique_ptr<TOpenTypeFeatureSet> set;
  std::string messages;
};

// One row of the case table. A row can expect success together with a message, since a warning
// leaves the compiled set in place.
struct TFEATableCase {
  const char* text;
  bool succeeds;
  const char* message;  // a part of the messages; empty: no warning or error at all
  // Turns the values found in the font after applying into one line of text to compare with
  // expected. Null means that just the outcome and the message are checked, and expected is then
  // ignored.
  std::function<std::string(TFEATableRun&)> stored;
  const char* expected;
};

// Writes the size parameters, then the stylistic set names, then the first character variant.
// Sizes are stored in tenths of a point: 10.0 gives 100, 10.25 gives 102, and a whole number such
// as 100 is taken as it stands.
std::string Params(TFEATableRun& r) {
  const TFeatureParams& p = r.font.GetFeatureSet().fFeatureParams;
  const TFeatureParamOpticalSize& size = p.fOTLFFeatureParamOpticalSize;
  std::string text = "size " + std::to_string(size.fDesignSize) + " " + std::to_string(size.fSubfamilyValue) + " " +
                     std::to_string(size.fRangeStartAfter) + " " + std::to_string(size.fRangeEndAt);
  for (int i = 0; i < p.fOTLFFeatureParamStylisticSets.fNames.Count(); ++i) {
    const TNameInfo& n = p.fOTLFFeatureParamStylisticSets.fNames.Get(i);
    text += "; ss" + std::to_string(n.NameID) + " " + std::to_string(n.LanguageID) + " " + n.NameString;
  }
  // This entry is read in every run of Params, also when the text has no cv01, so it must exist
  // even then; with no names and no characters it adds nothing to the text. The label of the
  // feature has id 1 and the parameter labels count up from 100. An empty label still takes its
  // number: "", "P2", "P3" become 100, 101, 102.
  const TCharacterVariant& cv = p.fOTLFFeatureParamCharacterVariants.Items(0);
  for (int i = 0; i < cv.fNames.Count(); ++i)
    text += "; cv " + std::to_string(cv.fNames.Get(i).NameID) + "=" + cv.fNames.Get(i).NameString;
  for (int i = 0; i < cv.fCharacters.Count(); ++i) text += (i ? " " : "; chars ") + std::to_string(cv.fCharacters[i]);
  return text;
}

// Writes each variation as its conditions, a bar, and the lookup count of each substituted
// feature. "[wght 700..900 | 1]" is one condition on wght and one substitution whose feature has
// one lookup. An empty condition set leaves nothing before the bar.
std::string Variations(TFEATableRun& r) {
  const TOpenTypeFeatureSet& set = r.font.GetFeatureSet();
  std::string text;
  for (int v = 0; v < set.fVariations.Count(); ++v) {
    const TOpenTypeFeatureVariation& variation = *set.fVariations[v];
    text += "[";
    for (int c = 0; c < variation.fConditions.Count(); ++c) {
      const TVarCondition& condition = *variation.fConditions[c];
      // The limits are in the axis's own units and are not clamped: "wght 50 200" draws a warning,
      // as the axis starts at 100, but is still stored as 50..200.
      text += (c ? " " : "") + (condition.fAxis ? condition.fAxis->AxisTag.ToString() : std::string("?")) + " " +
              FormatFloatPattern(condition.fMin, 3, '.') + ".." + FormatFloatPattern(condition.fMax, 3, '.');
    }
    text += " |";
    for (int s = 0; s < variation.fSubstitutions.Count(); ++s)
      text += " " + std::to_string(variation.fSubstitutions[s]->fFeatureTo->fLookups.Count());
    text += "]";
  }
  int features = 0;
  // Adds one for each feature whose tag matches. The stored tag is in memory order, so the
  // constant has to be converted before the comparison. A single variation block is expected to
  // count 2 here, not 1.
  for (const auto& feature : set.fFeatures.Items()) features += feature->fTag == TTag("rvrn").ToMemoryOrder();
  return text + " rvrn features " + std::to_string(features);
}

// Collects values that the table blocks scatter over the default master and the global metrics.
// The descent changes sign on the way: winDescent 480 is stored as -480. Unicode range bits are
// spread over four 32-bit words, so bits 0 and 31 give 80000001 in the first, bit 32 gives 1 in
// the second, the third stays 0, and bit 127 gives 80000000 in the fourth.
std::string Metrics(TFEATableRun& r) {
  const TFontMaster& m = *r.font.FontMasters().DefaultMaster();
  const TGlobalMetrics& g = r.font.GlobalMetrics();
  return std::to_string(m.Metrics().f_hcld) + " " + std::to_string(m.MetricsEx().fAscender) + " " +
         std::to_string(g.fFontEmbedding) + " " + g.fVendID.ToString() + " " + Format("%x %x %x %x", {g.fUnicodeRange1, g.fUnicodeRange2, g.fUnicodeRange3, g.fUnicodeRange4});
}

// Name id 9 lands in the designer and id 7 in the trademark. The ids 0x0007 and 07 are the same
// number in hexadecimal and octal, so the later statement replaces the earlier and "Mark 2"
// remains. A lone "|" means that neither was set.
std::string Names(TFEATableRun& r) { return r.font.GlobalMetrics().fNameDesigner.GetDefaultName() + "|" + r.font.GlobalMetrics().fNameTrademark.GetDefaultName(); }

// Ligature carets are kept as glyph anchors of the class "caret", with the caret position as the x
// coordinate. The class is missing when no caret was compiled, which gives "none".
std::string Carets(TFEATableRun& r) {
  TAnchorClass* caret = r.font.GetFeatureSet().fAnchorClasses.FindClass("caret");
  if (!caret) return "none";
  std::string text;
  for (const char* name : {"f_i", "f_f_i"}) {
    TVarAnchorSet* set = r.font.GlyphAnchors().FindAnchorSetBase(r.Glyph(name), caret);
    text += std::string(name) + ":";
    if (!set) continue;
    for (int l = 0; l < set->Layers().Count(); ++l)
      for (int k = 0; k < set->Layers()[l].Anchors().Count(); ++k)
        text += " " + std::to_string(set->Layers()[l].Anchors().FindAnchor(k)->fXCoord);
    // Each glyph with carets ends with a space, so the expected text has one at its end too.
    text += " ";
  }
  return text;
}

// The carets of f_f_i master by master: "Regular: 300 600, wght 700: - 640".
std::string MasterCarets(TFEATableRun& r) {
  TAnchorClass* caret = r.font.GetFeatureSet().fAnchorClasses.FindClass("caret");
  TVarAnchorSet* set = caret ? r.font.GlyphAnchors().FindAnchorSetBase(r.Glyph("f_f_i"), caret) : nullptr;
  if (!set) return "none";
  std::string text;
  for (int l = 0; l < set->Layers().Count(); ++l) {
    const TVarAnchorLayerPrimary& layer = set->Layers()[l];
    // A layer is told apart by its master alone, so any master but the default prints as "other".
    text += std::string(l ? ", " : "") + (layer.Master() == r.font.FontMasters().DefaultMaster() ? "default" : "other") + ":";
    // The loop runs over a fixed two carets rather than over the layer's count, so that a caret
    // without a value of its own in this master shows as "-". With "300 (600 @bold:640)" the first
    // caret has no bold value, and the bold layer reads "- 640".
    for (int k = 0; k < 2; ++k) {
      const TOTGPOSAnchor* anchor = layer.Anchors().FindAnchor(k);
      text += " " + (anchor && anchor->Exists() ? std::to_string(anchor->fXCoord) : std::string("-"));
    }
  }
  return text;
}

// Prints the class number of four glyphs in a fixed order: 1 is base, 2 ligature, 3 mark, and 5 a
// glyph that the GlyphClassDef leaves out. "1535" thus says that a is a base, acute a mark, and
// f_i and b were not listed. In "1231" the glyph a keeps 1 although the mark class names it again,
// because the first assignment holds.
std::string Types(TFEATableRun& r) {
  std::string text;
  for (const char* name : {"a", "f_i", "acute", "b"}) text += std::to_string(static_cast<int>(r.Glyph(name)->OTType()));
  return text;
}

// Writes the fallback name, then format, name and flags of each axis value, then the ital axis if
// there is one. The format follows from how many numbers come after the axis tag: one gives format
// 1, three (value and range) format 2, two (value and linked value) format 3. An axis value for an
// unknown axis is dropped with a warning.
std::string Stat(TFEATableRun& r) {
  const TStyleAttributes& stat = r.font.StyleAttributes();
  std::string text = stat.ElidedFallbackNames.GetDefaultName();
  for (int i = 0; i < stat.StatAxisValues.Count(); ++i) {
    const TStatAxisValue& v = stat.StatAxisValues[i];
    text += " " + std::to_string(v.format) + ":" + v.ValueNames.GetDefaultName() + ":" + std::to_string(v.Flags());
  }
  TVariationAxis* ital = r.font.VariationAxes().FindByTag(TTag("ital"));
  return text + (ital ? " ital " + std::to_string(ital->axisOrdering) + " " + ital->Names.GetDefaultName() : "");
}

// Each row is compiled into a font of its own, so rows cannot influence one another and their
// order does not matter to the results. The message needs to be just a part of the output, which
// lets a row leave out the position where it is of no interest.
const TFEATableCase kCases[] = {
    // Feature parameters.
    {"feature size { parameters 10.0 0; sizemenuname \"Text\"; } size;", true, "", Params, "size 100 0 0 0"},
    {"feature size { parameters 100 1 80 139; } size;", true, "", Params, "size 100 1 80 139"},
    {"feature size { parameters 10.25 0; } size;", true, "", Params, "size 102 0 0 0"},
    {"feature size { parameters 10.0 0 80 139; } size;", false, "(2: 34): Syntax error: \";\" expected but \"80\" found",
     nullptr, ""},
    {"feature size { parameters 10.0 1; } size;", false, "Syntax error: Unexpected \";\"", nullptr, ""},
    {"feature ss01 { featureNames { name \"One\"; name 3 1 0x407 \"Eins\"; }; sub a by b; } ss01;"
     "feature ss01 { featureNames { name 3 1 0x40C \"Un\"; name 1 \"Mac\"; }; sub b by c; } ss01;",
     true, "Ignoring obsolete name platform", Params, "size 0 0 0 0; ss1 1033 One; ss1 1031 Eins; ss1 1036 Un"},
    {"feature cv01 { cvParameters { FeatUILabelNameID { name \"L\"; }; ParamUILabelNameID { name \"\"; };"
     " ParamUILabelNameID { name \"P2\"; }; ParamUILabelNameID { name \"P3\"; }; Character 65; Character 0x42 67;"
     " }; sub a by b; } cv01;",
     true, "Empty string", Params, "size 0 0 0 0; cv 1=L; cv 100=; cv 101=P2; cv 102=P3; chars 65 66 67"},
    {"feature cv01 { cvParameters { Character 65 } cv01;", false, "Unexpected \"}\"", nullptr, ""},
    // A missing ";" after "}" warns and the next statement stays.
    {"feature ss01 { featureNames { name \"One\"; } sub a by b; } ss01;", true,
     "[Warning] (2: 43): A featureNames block must end with \";\"", Params, "size 0 0 0 0; ss1 1033 One"},
    // Condition sets and variations.
    {"conditionset Heavy { wght 700 900; } Heavy;\nvariation rvrn Heavy { sub a by b; } rvrn;", true, "", Variations,
     "[wght 700..900 | 1] rvrn features 2"},
    {"conditionset Low { wght 50 200; } Low;\nvariation rvrn Low { sub a by b; } rvrn;", true,
     "(2: 25): Value (50.00) out of bounds (100.00..900.00)", Variations, "[wght 50..200 | 1] rvrn features 2"},
    {"conditionset C { wght 1 2; } C; conditionset C { wght 1 2; } C;", false,
     "Duplicate declaration of condition set \"C\"", nullptr, ""},
    {"conditionset E { } E;\nvariation rvrn E { sub a by b; } rvrn;", true, "Condition set \"E\" is empty", Variations,
     "[ | 1] rvrn features 2"},
    // An axis the font lacks: the condition goes after the warning.
    {"conditionset X { wdth 50 100; wght 700 900; } X;\nvariation rvrn X { sub a by b; } rvrn;", true,
     "Axis wdth not found", Variations, "[wght 700..900 | 1] rvrn features 2"},
    {"conditionset C { wght - 700 900; } C;", false, "Syntax error: Unexpected \"-\"", nullptr, ""},
    {"conditionset C { wght -700 900; } C;", true, "Value (-700.00) out of bounds", nullptr, ""},
    {"variation rvrn Nowhere { sub a by b; } rvrn;", false, "Condition set \"Nowhere\" not defined", nullptr, ""},
    {"conditionset C { wght 700 900; } D;", false, "label mismatch \"C\" \"D\"", nullptr, ""},
    {"conditionset C { wght 700 900; } C;\nvariation rvrn C { sub a by b; } rvrn\nfeature liga { sub f i by f_i; } liga;",
     true, "A variation block must end with \";\"", Variations, "[wght 700..900 | 1] rvrn features 2"},
    // Table blocks.
    {"table OS/2 { winDescent 480; FSType 4; Vendor \"VFGE\"; UnicodeRange 0 31 32 127; } OS/2;\n"
     "table hhea { Ascender 1900; } hhea;",
     true, "", Metrics, "-480 1900 4 VFGE 80000001 1 0 80000000"},
    {"table OS/2 { UnicodeRange 128; } OS/2;", false, "[Error] : Bit number out of range: 128", nullptr, ""},
    {"table OS/2 { Vendor \"TOOLONG\"; } OS/2;", false, "\"\"TOOLONG\" is not a valid vendor ID\" expected", nullptr, ""},
    {"table OS/2 { Panose 1 2 3 4 5 6 7 8 9; } OS/2;", false, "Unexpected \";\"", nullptr, ""},
    {"table OS/2 { Panose 1 2 3 4 5 6 7 8 9 10 } OS/2;", true, "A Panose statement must end with \";\"", nullptr, ""},
    {"table name { nameid 9 \"Designer\"; nameid 0x0007 \"Mark 1\"; nameid 07 \"Mark 2\"; } name;", true, "", Names,
     "Designer|Mark 2"},
    {"table name { nameid 5 \"Version\"; } name;", true, "Name id 5 cannot be set from the feature file", nullptr, ""},
    {"table name { nameid 70000 \"x\"; } name;", false, "Value out of bounds (0..65535)", nullptr, ""},
    {"table name { nameid 0x0100 \"x\"; } name;", true, "Name id 256 is not kept by the font", nullptr, ""},
    {"table name { nameid 9 1 \"Mac\"; } name;", true, "Ignoring obsolete name platform", Names, "|"},
    {"table vmtx { VertOriginY a 10; } vmtx;", true, "[Warning] (2: 1): Table \"vmtx\" not supported", nullptr, ""},
    {"table BASE { HorizAxis.BaseTagList ideo romn; } BASE;", true, "Table \"BASE\" not supported", nullptr, ""},
    {"table zzzz { } zzzz;", true, "Table \"zzzz\" not supported", nullptr, ""},
    {"table hhea { Ascender 1900;", false, "Declaration expected but end of file found", nullptr, ""},
    {"table hhea { Ascender 1900; } vhea;", false, "Table tag mismatch \"hhea\" \"vhea\"", nullptr, ""},
    {"table hhea { Bogus 1; } hhea;", false, "Unexpected \"Bogus\"", nullptr, ""},
    {"table GDEF { GlyphClassDef [a b], [f_i], [acute a],; } GDEF;", true,
     "Can not assign Glyph \"a\" to Mark as it is already assigned to Base", Types, "1231"},
    {"table GDEF { GlyphClassDef [a],, [acute],; } GDEF;", true, "", Types, "1535"},
    {"table GDEF { GlyphClassDef , [f_i f_f_i], , ; LigatureCaretByPos f_i 300; LigatureCaretByPos f_f_i 300 600;"
     " } GDEF;",
     true, "", Carets, "f_i: 300 f_f_i: 300 600 "},
    {"locationDef wght=700u @bold;\ntable GDEF { GlyphClassDef , [f_f_i], , ; LigatureCaretByPos f_f_i 300 (600 @bold:640); "
     "} GDEF;",
     true, "", MasterCarets, "default: 300 600, other: - 640"},
    {"table GDEF { LigatureCaretByPos a 300; } GDEF;", true, "Unexpected ligature caret for a", nullptr, ""},
    {"table GDEF { Attach a 1; } GDEF;", true, "Ignore unsupported Attach", nullptr, ""},
    {"table STAT { ElidedFallbackName { name \"Roman\"; }; DesignAxis ital 1 { name \"Italic\"; };"
     " AxisValue { location ital 0; name \"Upright\"; flag ElidableAxisValueName; };"
     " AxisValue { location wght 700 600 900; name \"Bold\"; }; AxisValue { location wght 400 700; name \"Reg\"; };"
     " AxisValue { location zzzz 1; name \"Gone\"; }; } STAT;",
     true, "Axis zzzz not found", Stat, "Roman 1:Upright:2 2:Bold:0 3:Reg:0 ital 1 Italic"},
    {"table STAT { AxisValue { location wght 400; name \"R\"; flag Bogus; } } STAT;", true,
     "A AxisValue block must end with \";\"", nullptr, ""},
};

class FEATableCases : public testing::TestWithParam<TFEATableCase> {};

// The checks are EXPECTs, so a wrong outcome still reports on the message as well, and the trace
// names the feature text that was compiled.
TEST_P(FEATableCases, GiveTheirMessageAndStoreTheirValues) {
  const TFEATableCase& c = GetParam();
  SCOPED_TRACE(c.text);
  TFEATableRun run(c.text);
  EXPECT_EQ(run.set != nullptr, c.succeeds) << run.messages;
  if (*c.message) {
    EXPECT_NE(run.messages.find(c.message), std::string::npos) << run.messages;
  } else {
    EXPECT_EQ(run.messages.find("[Warning]"), std::string::npos) << run.messages;
  }
  // The comparison is skipped without a set, because nothing was applied then and the font would
  // only show its starting values.
  if (c.stored && run.set) { EXPECT_EQ(c.stored(run), c.expected); }
}

// The tests are named by their row index, so a row inserted in the middle renumbers those after
// it.
INSTANTIATE_TEST_SUITE_P(FEATables, FEATableCases, testing::ValuesIn(kCases));

// Until the compiled set is applied the font keeps its values; a failed
// compilation keeps them for good.
TEST(FEATables, TheFontChangesOnlyWithTheAppliedSet) {
  // Each statement writes to a different place: the master's metrics, the global metrics, a glyph,
  // the list of axes and the names. Together they show that none of these is touched early.
  const std::string text =
      "table OS/2 { winDescent 480; Vendor \"VFGE\"; } OS/2; table GDEF { GlyphClassDef [a],,,; } GDEF;"
      "table STAT { DesignAxis ital 1 { name \"Italic\"; }; } STAT; table name { nameid 9 \"D\"; } name;";
  // The unknown glyph comes last, so the table blocks before it have already been read when the
  // compilation fails.
  TFEATableRun failed(text + " feature liga { sub zz by a; } liga;");
  EXPECT_FALSE(failed.set);
  TFEATableRun staged(text, false);
  ASSERT_TRUE(staged.set) << staged.messages;
  // A failed run and one that was compiled but not applied must look the same from outside: both
  // fonts still hold the values that MakeFont left.
  for (TFEATableRun* run : {&failed, &staged}) {
    EXPECT_EQ(run->font.FontMasters().DefaultMaster()->Metrics().f_hcld, 0);
    EXPECT_NE(run->font.GlobalMetrics().fVendID.ToString(), "VFGE");
    EXPECT_EQ(run->Glyph("a")->OTType(), TGlyphOpenTypeType::gotAuto);
    EXPECT_FALSE(run->font.VariationAxes().FindByTag(TTag("ital")));
    EXPECT_EQ(run->font.GlobalMetrics().fNameDesigner.GetDefaultName(), "");
  }
  ApplyStagedFeatureSet(staged.font, *staged.set);
  EXPECT_EQ(staged.font.FontMasters().DefaultMaster()->Metrics().f_hcld, -480);
  EXPECT_EQ(staged.font.GlobalMetrics().fVendID.ToString(), "VFGE");
  EXPECT_EQ(staged.Glyph("a")->OTType(), TGlyphOpenTypeType::gotBase);
  EXPECT_TRUE(staged.font.VariationAxes().FindByTag(TTag("ital")));
  EXPECT_EQ(staged.font.GlobalMetrics().fNameDesigner.GetDefaultName(), "D");
}

// Through the controller the table values come with the compiled set as
// one undo step, and go with it.
TEST(FEATables, TableValuesUndoWithTheSet) {
  TTrueTypeFontManager manager;
  TFontContainer& font = manager.FontContainer();
  MakeFont(font);
  TOpenTypeCompiler compiler(&font.GetFeatureSet());
  compiler.fFontContainer = &font;
  std::unique_ptr<TOpenTypeFeatureSet> set;
  compiler.CompileFeatureSet(TOpenTypeCompilerType::octFEA,
                             "table OS/2 { TypoAscender 777; Vendor \"VFGE\"; UnicodeRange 3; } OS/2;"
                             "table STAT { DesignAxis ital 1 { name \"Italic\"; }; AxisValue { location ital 0;"
                             " name \"Upright\"; }; } STAT; table name { nameid 9 \"D\"; } name;",
                             set);
  ASSERT_TRUE(set);
  // Counted after compiling but before assigning. Had the compiler already added the ital axis to
  // the font, the count would include it and the check for one more axis would fail.
  const int axes = font.VariationAxes().Count();
  // The set is moved into the controller, so it must not be used after this line.
  ASSERT_TRUE(AssignCompiledFeatureSet(manager, std::move(set)));
  // Compares the font with either of its two states, so the same checks serve after assigning,
  // undo and redo. UnicodeRange 3 sets bit 3, which is the value 8.
  auto check = [&](bool aApplied) {
    EXPECT_EQ(font.FontMasters().DefaultMaster()->Metrics().f_hasc, aApplied ? 777 : 0);
    EXPECT_EQ(font.GlobalMetrics().fVendID.ToString() == "VFGE", aApplied);
    EXPECT_EQ(font.GlobalMetrics().fUnicodeRange1, aApplied ? 8u : 0u);
    EXPECT_EQ(font.VariationAxes().Count(), axes + (aApplied ? 1 : 0));
    EXPECT_EQ(font.StyleAttributes().StatAxisValues.Count(), aApplied ? 1 : 0);
    EXPECT_EQ(font.GlobalMetrics().fNameDesigner.GetDefaultName(), aApplied ? "D" : "");
  };
  check(true);
  // One undo has to take back every value at once. The second pass shows that a redo leaves a
  // state that can itself be undone again.
  for (int pass = 0; pass < 2; ++pass) {
    manager.PerformUndo();
    check(false);
    manager.PerformRedo();
    check(true);
  }
}

// --- beside feaLib

struct TFEATablePeerCase {
  // Serves as the test's name as well, so it may hold only letters, digits and underscores. It
  // also names the scratch folder, and "inter" selects the shaping check.
  const char* name;
  const char* font;
  const char* fea;
  std::vector<std::string> glyphs;  // whose GDEF classes are compared
};

class FEATablePeer : public testing::TestWithParam<TFEATablePeerCase> {};

// Builds the same feature file into the same base font twice, with vf-fea and with feaLib through
// the Python script. The script then dumps both fonts as text, so the comparison is of values and
// not of bytes.
TEST_P(FEATablePeer, OurBuildHoldsTheValuesOfFeaLibs) {
  const TFEATablePeerCase& c = GetParam();
  const std::string base = test::SystemFont(c.font);
  ASSERT_FALSE(base.empty()) << c.font;
  test::TScratch scratch(std::string("featables_") + c.name);
  const std::string ours = scratch.fPath + "/ours.ttf", twin = scratch.fPath + "/twin.ttf";
  const std::string fea = test::FixturePath(c.fea);
  const test::TProcessResult built =
      test::RunProcess({std::string(VF_BINARY_TESTS_DIR) + "/vf-fea", "build", base, fea, ours});
  ASSERT_EQ(built.ExitCode, 0) << built.Output << built.Errors;
  const std::string peer = test::FixtureText("fea_tables_peer.py");
  const test::TProcessResult theirs = test::RunPython(peer, {"build", base, fea, twin});
  ASSERT_EQ(theirs.ExitCode, 0) << theirs.Errors;
  // A check that does not depend on the twin: the sanitizer has to accept our font as a file, even
  // if the dumped values agree.
  const test::TProcessResult sane = test::RunProcess({"ots-sanitize", ours});
  EXPECT_EQ(sane.ExitCode, 0) << sane.Output << sane.Errors;
  std::vector<std::string> args = {"dump", ours};
  args.insert(args.end(), c.glyphs.begin(), c.glyphs.end());
  const test::TProcessResult a = test::RunPython(peer, args);
  // Only the font path changes between the two dumps; the glyph names stay, so both outputs list
  // the same things.
  args[1] = twin;
  const test::TProcessResult b = test::RunPython(peer, args);
  // Both dumps must have succeeded before they are compared, since two failed ones could agree by
  // being empty.
  ASSERT_EQ(a.ExitCode, 0) << a.Errors;
  ASSERT_EQ(b.ExitCode, 0) << b.Errors;
  EXPECT_EQ(test::LineDifference(test::NonEmptyLines(b.Output), test::NonEmptyLines(a.Output)), "");
  if (std::string(c.name) == "inter") {
    // The variation's substitution applies at the heavy end only.
    for (const auto& [at, glyph] : {std::pair{"wght=900", "uni00A2"}, std::pair{"wght=400", "uni0024"}}) {
      // Shapes a dollar sign and reads the glyph name with its cluster. At wght=900 the
      // substitution gives "[uni00A2=0]", the cent sign; at wght=400 the dollar's own glyph
      // uni0024 has to remain.
      const test::TProcessResult shaped =
          test::RunProcess({"hb-shape", "--no-positions", std::string("--variations=") + at, ours, "$"});
      EXPECT_EQ(shaped.Output, std::string("[") + glyph + "=0]\n") << at;
    }
  }
}

// The DejaVu row lists glyphs whose classes are dumped, while the Inter row lists none and so
// passes the script just the font. The last argument names the tests after the rows instead of
// numbering them.
INSTANTIATE_TEST_SUITE_P(
    FEATables, FEATablePeer,
    testing::Values(TFEATablePeerCase{"dejavu", "truetype/dejavu/DejaVuSans.ttf", "fea_tables_dejavu.fea",
                                      {"a", "b", "c", "fi", "fl", "gravecomb", "acutecomb", "x"}},
                    TFEATablePeerCase{"inter", "truetype/inter-vf/Inter-roman.var.ttf", "fea_tables_inter.fea", {}}),
    [](const testing::TestParamInfo<TFEATablePeerCase>& aInfo) { return std::string(aInfo.param.name); });

}  // namespace
}  // namespace vf
