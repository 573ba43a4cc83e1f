// The glyph-level passes of glyph classes, simple substitutions and
// attachments: glyph flags reached through GSUB and GPOS, computed OpenType
// glyph types, code points moved to substitutes, code point order, and the
// source glyphs that substitutions suggest for glyph names.
#include <gtest/gtest.h>

#include <map>

#include "layout/lookups/gposcursivelookup.h"
#include "layout/lookups/gposmarklookup.h"
#include "layout/lookups/gsubligaturelookup.h"
#include "layout/lookups/gsubmultiplelookup.h"
#include "layout/lookups/gsubsinglelookup.h"
#include "layouttestfont.h"
#include "testglyphnamedata.h"

namespace vf {
namespace {

// Glyph flags, usage and computed types kept per glyph.
class TGlyphFlagsFont : public test::TTestFont {
public:
  using TTestFont::TTestFont;
  // Used_ and LigaUsed are input that the tests set. Calc and LigaCalc are what the passes write
  // through the two setters, though some tests preset them to see whether a value is kept or
  // passed on.
  struct TState {
    TGlyphContainerFlags Flags;
    bool Used = false, Accessible = false;
    TGlyphOpenTypeType Used_ = TGlyphOpenTypeType::gotUnassigned, Calc = TGlyphOpenTypeType::gotUnassigned;
    int LigaUsed = 0, LigaCalc = 0;
  };
  // Mutable because the const getters also go through State, which creates a cleared entry at the
  // first access to a glyph. A map keeps references to its entries valid while others are added,
  // so two State results can be used in one statement.
  mutable std::map<const TGlyphContainer*, TState> fStates;
  TState& State(const TGlyphContainer* aGlyph) const { return fStates[aGlyph]; }

  bool GlyphHasFlag(const TGlyphContainer* g, TGlyphContainerFlag f) const override { return State(g).Flags.Contains(f); }
  void GlyphFlagChange(TGlyphContainer* g, TGlyphContainerFlags aSet, TGlyphContainerFlags aClear) override {
    // Clears first and sets afterwards, so a flag named in both sets ends up set.
    State(g).Flags = (State(g).Flags - aClear) | aSet;
  }
  bool GlyphIsUsed(const TGlyphContainer* g) const override { return State(g).Used; }
  bool GlyphIsAccessible(const TGlyphContainer* g) const override { return State(g).Accessible; }
  TGlyphOpenTypeType GlyphOTTypeUsed(const TGlyphContainer* g) const override { return State(g).Used_; }
  TGlyphOpenTypeType GlyphOTTypeCalc(const TGlyphContainer* g) const override { return State(g).Calc; }
  void GlyphSetOTTypeCalc(TGlyphContainer* g, TGlyphOpenTypeType t) override { State(g).Calc = t; }
  int GlyphLigaCompCountUsed(const TGlyphContainer* g) const override { return State(g).LigaUsed; }
  int GlyphLigaCompCountCalc(const TGlyphContainer* g) const override { return State(g).LigaCalc; }
  void GlyphSetLigaCompCountCalc(TGlyphContainer* g, int n) override { State(g).LigaCalc = n; }
  std::vector<int32_t> GlyphCodePoints(const TGlyphContainer* g) const override {
    std::vector<int32_t> cps;
    for (int i = 0; i < g->fCodepoints.Count(); ++i) cps.push_back(g->fCodepoints[i]);
    return cps;
  }
  void GlyphClearCodePoints(TGlyphContainer* g) override { g->fCodepoints.Clear(); }
  void AddCharacters(const std::vector<int32_t>& aCodePoints, int aGlyphIndex) override {
    // Code points go behind those the glyph already has. The index is not checked and must be a
    // valid glyph index.
    for (int32_t cp : aCodePoints) fGlyphs[static_cast<size_t>(aGlyphIndex)]->fCodepoints.Add(cp);
  }
};

class GlyphFlags : public ::testing::Test {
protected:
  // Runs once before the first test, so that the lookup kinds are registered before NewSub creates
  // lookups from them.
  static void SetUpTestSuite() {
    RegisterGSUBSimpleLookups();
    RegisterGPOSLookups();
  }
  GlyphFlags() : fFont({"a", "b", "c", "d", "f", "i", "fi", "x"}) { fSet.fLayoutFont = &fFont; }

  // One name returns the shared single class of that glyph. Any other number adds a new user class
  // on each call, even for names used before, and an empty list gives a class without glyphs.
  TGlyphClass* Class(std::initializer_list<const char*> aNames) {
    if (aNames.size() == 1) return fSet.fGlyphClasses.ForceByGlyph(fFont[*aNames.begin()]);
    TGlyphClass* c = fSet.fGlyphClasses.Add(std::make_unique<TGlyphClass>(&fSet, TGlyphClassSource::gcsUser));
    for (const char* n : aNames) c->AddGlyph(fFont[n]);
    return c;
  }
  // The cast is unchecked: Sub must be the type that CreateSubTable makes for this kind.
  template <class Sub>
  Sub& NewSub(TLookupKind aKind) {
    TAbstractFeatureSetLookup* lookup = fSet.AddLookup(aKind);
    return static_cast<Sub&>(*lookup->SubTables().Add(lookup->CreateSubTable()));
  }
  // Adds one rule to the subtable. Either list may be empty, which the name suggestion test uses
  // for rules without input or output.
  void Add(TAbstractGSUBSimpleLookupSub& aSub, std::vector<TGlyphClass*> aIn, std::vector<TGlyphClass*> aOut) {
    TGSUBSimpleItem* item = aSub.AddItem();
    for (TGlyphClass* c : aIn) item->fInput->Add(c);
    for (TGlyphClass* c : aOut) item->fOutput->Add(c);
  }
  // Looks at the GSUB flag unless told otherwise; checks of positioning must pass the GPOS flag
  // themselves.
  bool Flagged(const char* aName, TGlyphContainerFlag aFlag = TGlyphContainerFlag::gfOTLFGSUB) {
    return fFont.State(fFont[aName]).Flags.Contains(aFlag);
  }
  TGlyphFlagsFont::TState& State(const char* aName) { return fFont.State(fFont[aName]); }

  // Declared before the feature set that points to it, so it is created first and destroyed last.
  TGlyphFlagsFont fFont;
  TOpenTypeFeatureSet fSet;
};

TEST_F(GlyphFlags, ClassMarksCountsAndSorts) {
  TGlyphClass* abc = Class({"c", "x", "b", "a"});
  State("x").Flags = {TGlyphContainerFlag::gfOTLFGSUB};
  // The limit counts glyphs visited, not flags set: of c, x, b, a the first two are looked at, and
  // the result counts only the newly flagged ones.
  EXPECT_EQ(abc->MarkGlyphFlags(TGlyphContainerFlag::gfOTLFGSUB, 2), 1);  // c; x had it
  EXPECT_FALSE(Flagged("b"));
  // A limit beyond the four glyphs of the class is allowed; b and a are the two still without the
  // flag.
  EXPECT_EQ(abc->MarkGlyphFlags(TGlyphContainerFlag::gfOTLFGSUB, 9), 2);
  EXPECT_EQ(abc->MarkGlyphFlagsAll(TGlyphContainerFlag::gfOTLFGSUB), 0);

  State("a").LigaCalc = 4;
  abc->SetOTTypeCalc(TGlyphOpenTypeType::gotLigature, 3);
  // A larger count already there is kept: a stays at 4, while b goes from 0 to 3.
  EXPECT_EQ(State("a").LigaCalc, 4);
  EXPECT_EQ(State("b").LigaCalc, 3);
  EXPECT_EQ(State("c").Calc, TGlyphOpenTypeType::gotLigature);

  abc->SortByCodePoint();  // x has no code point: it goes last
  std::string order;
  for (const TGlyphContainer* g : abc->fGlyphs) order += g->fName;
  EXPECT_EQ(order, "abcx");
}

TEST_F(GlyphFlags, SingleSubstitutionFlagsAndTypes) {
  auto& sub = NewSub<TGSUBSingleLookupSub>(TLookupKind::lkSingleSubstitution);
  Add(sub, {Class({"a", "b"})}, {Class({"c", "d"})});
  Add(sub, {Class({"f"})}, {Class({"i", "x"})});  // a single class: one glyph
  EXPECT_EQ(sub.MarkGlyphFlags(), 0);  // nothing accessible yet
  State("a").Accessible = State("f").Accessible = true;
  // The two rules get their type from different places: a has only a calculated type, f has one in
  // use along with a component count.
  State("a").Calc = TGlyphOpenTypeType::gotBase;
  State("f").Used_ = TGlyphOpenTypeType::gotLigature;
  State("f").LigaUsed = 2;
  // One accessible input glyph is enough for the whole output class: b is not accessible, yet its
  // partner d is flagged together with c.
  EXPECT_EQ(sub.MarkGlyphFlags(), 3);  // c, d and i
  EXPECT_FALSE(Flagged("x"));
  EXPECT_EQ(sub.MarkGlyphFlags(), 0);  // a repeat flags nothing new
  EXPECT_EQ(State("d").Calc, TGlyphOpenTypeType::gotBase);
  // The type spreads further than the flag: x gets the type and component count of f, although a
  // single input glyph substitutes only i.
  EXPECT_EQ(State("x").Calc, TGlyphOpenTypeType::gotLigature);
  EXPECT_EQ(State("x").LigaCalc, 2);
}

TEST_F(GlyphFlags, MultipleAndAlternateFlagWhatUsedInputsReach) {
  auto& multiple = NewSub<TGSUBMultipleLookupSub>(TLookupKind::lkMultipleSubstitution);
  // One glyph turns into a sequence, with one output class for each place in it.
  Add(multiple, {Class({"a"})}, {Class({"b"}), Class({"c", "d"})});
  auto& alternate = NewSub<TGSUBAlternateLookupSub>(TLookupKind::lkAlternate);
  Add(alternate, {Class({"f"})}, {Class({"i", "x"}), Class({"fi"})});
  EXPECT_EQ(multiple.MarkGlyphFlags() + alternate.MarkGlyphFlags(), 0);
  // These two passes are driven by the used state; nothing in this test is made accessible.
  State("a").Used = State("f").Used = true;
  EXPECT_EQ(multiple.MarkGlyphFlags(), 2);  // b and c
  // A sequence takes the first glyph of each output class, so d is never produced.
  EXPECT_FALSE(Flagged("d"));
  // Alternates are all open to choice, so i, x and fi are flagged, both glyphs of the first class
  // included.
  EXPECT_EQ(alternate.MarkGlyphFlags(), 3);
  EXPECT_TRUE(Flagged("x"));
}

TEST_F(GlyphFlags, LigatureTakesItsTypeFromTheComponents) {
  auto& sub = NewSub<TGSUBLigatureLookupSub>(TLookupKind::lkLigature);
  Add(sub, {Class({"f"}), Class({"i"})}, {Class({"fi"})});
  State("f").Used = true;
  State("f").Used_ = State("i").Used_ = TGlyphOpenTypeType::gotBase;
  // The flag needs every component to be used, but the type is calculated even when nothing is
  // flagged. The count of 2 comes from the two components f and i.
  EXPECT_EQ(sub.MarkGlyphFlags(), 0);  // i is not used
  EXPECT_EQ(State("fi").Calc, TGlyphOpenTypeType::gotLigature);
  EXPECT_EQ(State("fi").LigaCalc, 2);
  State("i").Used = true;
  State("f").Used_ = TGlyphOpenTypeType::gotMark;
  EXPECT_EQ(sub.MarkGlyphFlags(), 1);
  // With f a mark and i a base, the result changes from ligature to mark, so a second pass
  // replaces the type calculated before.
  EXPECT_EQ(State("fi").Calc, TGlyphOpenTypeType::gotMark);
}

TEST_F(GlyphFlags, CodePointsMoveToTheSubstitutes) {
  auto& sub = NewSub<TGSUBSingleLookupSub>(TLookupKind::lkSingleSubstitution);
  Add(sub, {Class({"a", "b", "c"})}, {Class({"x", "d"})});
  // Glyphs are paired by position: a goes to x and b to d. Input c has no third output glyph, so
  // its code point goes to the first one, x.
  sub.MoveCodepoints();
  // The inputs must end up empty, or one code point would belong to two glyphs.
  EXPECT_EQ(fFont["a"]->fCodepoints.Count() + fFont["b"]->fCodepoints.Count() + fFont["c"]->fCodepoints.Count(), 0);
  EXPECT_EQ(fFont.GlyphCodePoints(fFont["x"]), (std::vector<int32_t>{'x', 'a', 'c'}));  // c has no partner
  EXPECT_EQ(fFont.GlyphCodePoints(fFont["d"]), (std::vector<int32_t>{'d', 'b'}));
}

TEST_F(GlyphFlags, MarkAttachmentFlagsBasesAndMarks) {
  for (TLookupKind kind : {TLookupKind::lkMarkToBase, TLookupKind::lkMarkToMark, TLookupKind::lkMarkToLigature}) {
    // The same checks run for three kinds; this adds the kind to a failure message.
    SCOPED_TRACE(static_cast<int>(kind));
    // Font and feature set are shared by the three rounds, so flags and types from the round
    // before have to go.
    fFont.fStates.clear();
    auto& sub = NewSub<TGPOSMarkToXXXLookupSub>(kind);
    sub.fBases->Add(Class({"a", "b"}));
    sub.fBases->Add(Class({"fi"}));
    sub.fMarks->Add(Class({"c", "d"}));
    // This base has the flag beforehand, to show that the pass leaves it set.
    State("a").Flags = {TGlyphContainerFlag::gfOTLFGPOS};
    State("fi").Calc = TGlyphOpenTypeType::gotLigature;
    State("c").LigaCalc = 2;
    // The result stays 0 although glyphs are flagged below, so it cannot be used to tell whether
    // positioning flags were set.
    EXPECT_EQ(sub.MarkGlyphFlags(), 0);
    for (const char* g : {"a", "b", "fi", "c", "d"}) EXPECT_TRUE(Flagged(g, TGlyphContainerFlag::gfOTLFGPOS)) << g;
    for (const char* g : {"b", "c"}) EXPECT_FALSE(Flagged(g)) << g;  // GSUB flags stay apart
    EXPECT_FALSE(Flagged("x", TGlyphContainerFlag::gfOTLFGPOS));
    EXPECT_EQ(State("c").Calc, TGlyphOpenTypeType::gotMark);
    EXPECT_EQ(State("d").Calc, TGlyphOpenTypeType::gotMark);
    // Becoming a mark does not reset a component count that was already there.
    EXPECT_EQ(State("c").LigaCalc, 2);
    EXPECT_EQ(State("fi").Calc, TGlyphOpenTypeType::gotLigature);  // bases keep their type
    EXPECT_EQ(State("b").Calc, TGlyphOpenTypeType::gotUnassigned);
  }
}

TEST_F(GlyphFlags, CursiveAttachmentFlagsNothing) {
  auto& sub = NewSub<TGPOSCursiveLookupSub>(TLookupKind::lkCursiveAttachment);
  sub.fBases->Add(Class({"a"}));
  sub.fMarks->Add(Class({"b"}));
  EXPECT_EQ(sub.MarkGlyphFlags(), 0);
  // The result 0 alone would prove little, since mark attachment returns 0 as well while it sets
  // flags; hence the look at flag and type.
  EXPECT_FALSE(Flagged("a", TGlyphContainerFlag::gfOTLFGPOS));
  EXPECT_EQ(State("b").Calc, TGlyphOpenTypeType::gotUnassigned);
}

// The entries a glyph receives, in order: "s:" or "l:" and the glyph names.
std::string EntriesText(const test::TTestGlyphNameData& aData) {
  std::string text;
  for (const auto& [kind, entry] : aData.fEntries) {
    text += text.empty() ? "" : " ";
    text += std::string(1, kind) + ":";
    for (const TGlyphContainer* g : entry.Glyphs) text += g->fName;
  }
  // A glyph without suggestions gives an empty text.
  return text;
}

TEST_F(GlyphFlags, SubstitutionsSuggestTheirSourceGlyphs) {
  auto& single = NewSub<TGSUBSingleLookupSub>(TLookupKind::lkSingleSubstitution);
  Add(single, {Class({"a", "b"})}, {Class({"c", "d", "x"})});  // x has no input glyph
  // A second rule with the same output, so d has two sources: b through the first rule and f
  // through this one.
  Add(single, {Class({"f"})}, {Class({"d"})});
  // A rule without output must be passed over when suggestions are collected.
  Add(single, {Class({"i"})}, {});
  auto& ligature = NewSub<TGSUBLigatureLookupSub>(TLookupKind::lkLigature);
  Add(ligature, {Class({"f"}), Class({"i"})}, {Class({"fi"})});
  // The empty class in the middle is skipped and the last class gives its first glyph, so the
  // components read f, a.
  Add(ligature, {Class({"f"}), Class({}), Class({"a", "i"})}, {Class({"fi", "x"})});
  Add(ligature, {}, {Class({"fi"})});  // no components: not a ligature
  Add(ligature, {Class({"c"}), Class({"d"})}, {Class({"x", "fi"})});  // fi is not its glyph

  // Each call starts with fresh data, so entries of an earlier glyph cannot mix in. The result and
  // the text are checked separately.
  const auto suggest = [&](const TAbstractFeatureSetLookupSub& aSub, const char* aGlyph, std::string& aText) {
    test::TTestGlyphNameData data;
    data.Glyph = fFont[aGlyph];
    const bool added = aSub.GetSuggestedGlyphNameInfo(data);
    aText = EntriesText(data);
    return added;
  };
  std::string text;
  EXPECT_TRUE(suggest(single, "d", text));
  // Entries come in the order of the rules.
  EXPECT_EQ(text, "s:b s:f");
  EXPECT_TRUE(suggest(single, "c", text));
  EXPECT_EQ(text, "s:a");
  EXPECT_FALSE(suggest(single, "x", text));
  // Glyph a is only an input here; suggestions go from an output back to its source, not the other
  // way.
  EXPECT_FALSE(suggest(single, "a", text));
  EXPECT_EQ(text, "");
  EXPECT_TRUE(suggest(ligature, "fi", text));
  EXPECT_EQ(text, "l:fi l:fa");
  // Being a component, as d is in the last rule, yields no suggestion either.
  EXPECT_FALSE(suggest(ligature, "d", text));
}

}  // namespace
}  // namespace vf
