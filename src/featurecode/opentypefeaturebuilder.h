// TOpenTypeFeatureBuilder: builds common layout features from what a font
// already holds: glyph names and their suffix conventions ("f_i", "a.sc",
// "i.loclTRK", "twoinferior"), the glyphs' code points with their Unicode
// properties, the glyphs' layout types, anchors and metrics. It never draws
// or changes a glyph.
//
// Every generated lookup has a fixed name ("latn_liga", "latn_mark_top"):
// a second run replaces a lookup of that name in place (same position in the
// lookup list, same features, same callers), so running a generator again
// never duplicates anything, and lookups made under other names are left
// alone. Only the fraction lookups are deleted and rebuilt at the end of the
// lookup list. A generator either creates its lookup first and deletes it
// again when it finds nothing (an earlier lookup of that name goes with it),
// or creates it only when it finds something (an earlier one stays); none
// leaves an empty lookup behind. Generated classes keep their place in the
// class list too, so that a second run gives the same feature set.
//
// The generators report nothing and raise nothing of their own: a missing
// glyph, class or anchor only means that the rule needing it is not made.
//
// The builder reads the glyphs of its font and writes the feature set
// FeatureSet(): the font's own, or a working copy over the same font set with
// SetFeatureSet before the first generator runs (classes, lookups and
// anchors are then those of the copy). While a builder exists the font's
// fast name search is open: the font must not gain, lose or rename glyphs.
//
// Importers and tools call AddAnchorBased and AddCursivePositioning on a
// font whose anchors they have just read; the designer runs the generators
// its settings choose in a fixed order, AddAalt last.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "font/glyphlists.h"
#include "fontdata/fontdatatypes.h"
#include "fontdata/opentypetags.h"
#include "foundation/objectex.h"

namespace vf {

class TAbstractFeatureSetLookup;
class TAnchorClass;
class TAppSettings;
class TComplexGlyphName;
class TContextRule;
class TFontContainer;
class TGlyphAnchors;
class TGlyphClass;
class TGlyphContainer;
class TGSUBSimpleItem;
class TGSUBSimpleList;
class TOpenTypeFeature;
class TOpenTypeFeatureLanguage;
class TOpenTypeFeatureSet;
class TOpenTypeScripts;
class TUnicodeMapping;

class TOpenTypeFeatureBuilder : public TObjectEx {
public:
  explicit TOpenTypeFeatureBuilder(TFontContainer& aFontContainer);
  ~TOpenTypeFeatureBuilder() override;
  TOpenTypeFeatureBuilder(const TOpenTypeFeatureBuilder&) = delete;
  TOpenTypeFeatureBuilder& operator=(const TOpenTypeFeatureBuilder&) = delete;
  std::string ClassName() const override { return "TOpenTypeFeatureBuilder"; }

  TOpenTypeFeatureSet& FeatureSet() const { return *fFeatureSet; }
  void SetFeatureSet(TOpenTypeFeatureSet& aFeatureSet) { fFeatureSet = &aFeatureSet; }
  // The widest ink of a mark that has a ".narrow" variant; -1 without one.
  int NarrowWidth() const { return fNarrowWidth; }
  // The Latin marks of the anchor class "top", once AddAnchorBased found
  // them; nullptr before.
  TGlyphClass* ClassMarkTop() const { return fClassMarkTop; }

  // --- ligatures, localized and alternate forms. aInclude false builds the
  // lookup and deletes it again, so that an earlier one of its name goes.
  void AddLigaturesLiga(bool aInclude);
  void AddLigaturesDlig();
  void AddLigaturesHlig(bool aInclude);
  void AddHist(bool aInclude);
  void AddLoclCommon();
  void AddLoclCustom();
  // One suffix, one feature: the glyphs named "<source>.<tag>" (and the
  // "...inferior" and "...superior" bases for subs, sinf and sups).
  void AddGenericSubst(uint32_t aFeatureTag);
  void AddStylisticSets();
  // After AddStylisticSets: "latn_ss01" also serves salt.
  void AddSalt();
  void AddCharacterVariants();
  void AddSwash();
  // init, medi, fina, isol; med2, fin2 and fin3 for Syriac.
  void AddIMF(uint32_t aFeatureTag);
  void AddOrnaments();
  // Every single and alternate substitution of the set, collected last.
  void AddAalt();

  // --- capitals, fractions and ordinals (Latin)
  // c2sc, smcp, c2pc or pcap.
  void AddCapitals(uint32_t aFeatureTag);
  void AddFractions(bool aMathProof);
  void AddAltFractions();
  void AddOrdinals(bool aOrdinalsExt);

  // --- positioning
  // Mark to base, mark to mark and mark to ligature from the anchors, with
  // the Latin ccmp passes (dotless, narrow, case and capital marks) and the
  // stacked-mark ligatures.
  void AddAnchorBased();
  void AddCursivePositioning();
  // aCPSPKind 0: a share of each capital's advance width; else of the units
  // per em. aCPSPFactor is the share as a fraction.
  void AddCapitalSpacing(int aCPSPKind, double aCPSPFactor);

private:
  static constexpr uint32_t cLatn = OTTag("latn");
  // Category masks: bit n stands for general category n.
  static constexpr uint32_t cUppercase = 1;
  static constexpr uint32_t cLetters = 3;  // upper- and lower-case letters
  static constexpr uint32_t cNonspacingMarks = 32;
  static constexpr uint32_t cNumbers = 1792;  // decimal, letter and other numbers

  // A source glyph and the glyph it becomes.
  struct TGlyphPair {
    TGlyphContainer* Source;
    TGlyphContainer* Target;
  };
  using TGlyphPairs = std::vector<TGlyphPair>;
  using TClassList = std::vector<TGlyphClass*>;

  // The feature set's update bracket around a generator, so that reference
  // counts are recounted once at its end.
  class TUpdateBracket {
  public:
    explicit TUpdateBracket(TOpenTypeFeatureSet& aSet);
    ~TUpdateBracket();
    TUpdateBracket(const TUpdateBracket&) = delete;
    TUpdateBracket& operator=(const TUpdateBracket&) = delete;

  private:
    TOpenTypeFeatureSet& fSet;
  };

  // --- glyphs (opentypefeaturebuilder.cpp)
  int GlyphCount() const;
  TGlyphContainer* Glyph(int aIndex) const;
  TGlyphContainer* GlyphNamed(const std::string& aName) const;
  TGlyphContainer* GlyphOf(int32_t aCodePoint) const;
  // The parsed name of the glyph at aIndex (parsed once per builder).
  const TComplexGlyphName& NameOf(int aIndex);
  // The glyphs whose last suffix is aSuffix, ascending.
  const std::vector<int>& GlyphsWithLastSuffix(const std::string& aSuffix);
  void ParseNames();
  // The Unicode record of the glyph's preferred code point; nullptr when
  // there is none.
  static const TUnicodeMapping* InfoOf(TGlyphContainer* aGlyph);
  // A zero mask passes every glyph, any other mask only a glyph with
  // Unicode data of a category in it (bit n: category n).
  static bool PassesMask(TGlyphContainer* aGlyph, uint32_t aMask);
  static bool IsCategory(TGlyphContainer* aGlyph, uint32_t aMask) { return aMask && PassesMask(aGlyph, aMask); }
  static uint32_t ScriptOf(TGlyphContainer* aGlyph);
  bool IsMark(TGlyphContainer* aGlyph) const;
  TGlyphOpenTypeType OTTypeOf(TGlyphContainer* aGlyph) const;
  // The known scripts of the font's glyphs, in the list's order.
  std::vector<uint32_t> KnownScripts() const;
  TGlyphAnchors* Anchors() const;
  // The glyphs that have anchors, ascending.
  std::vector<int> AnchoredGlyphs() const;

  // --- lookups, classes and features
  // A new lookup of the name with one empty subtable, in place of an
  // earlier lookup of that name.
  template <class Lookup>
  Lookup* ForceNewLookup(const std::string& aName) {
    return static_cast<Lookup*>(PlaceNewLookup(std::make_unique<Lookup>(fFeatureSet), aName));
  }
  TAbstractFeatureSetLookup* PlaceNewLookup(std::unique_ptr<TAbstractFeatureSetLookup> aLookup,
                                            const std::string& aName);
  void DeleteLookup(TAbstractFeatureSetLookup* aLookup);
  // Deleted when its first subtable is empty; true when it stays, its
  // items sorted.
  bool KeepWhenFilled(TAbstractFeatureSetLookup* aLookup);
  // With aInclude and rules in its first subtable: sorted and put into the
  // feature of the script; otherwise deleted.
  void PlaceWhenFilled(TAbstractFeatureSetLookup* aLookup, uint32_t aScript, uint32_t aFeatureTag,
                       bool aInclude = true);
  // A fresh class of the name holding the glyphs.
  TGlyphClass* ForceNewClass(const std::string& aName, const std::vector<TGlyphContainer*>& aGlyphs);
  // A new empty class of the name, at the place of an earlier class of
  // that name (which leaves every lookup that used it).
  TGlyphClass* ForceNewClass(const std::string& aName);
  TGlyphClass* NamedClass(const std::string& aName);
  TGlyphClass* SingleClass(TGlyphContainer* aGlyph);
  TGlyphClass* SingleClassById(TGlyphContainer* aGlyph);
  static void FillClass(TGlyphClass& aClass, const std::vector<TGlyphContainer*>& aGlyphs, bool aUnique);
  void AddToFeature(uint32_t aScript, uint32_t aFeatureTag, TAbstractFeatureSetLookup* aLookup);
  // IgnoreMarks when asked, RightToLeft for a right-to-left script.
  static void SetScriptFlags(TAbstractFeatureSetLookup& aLookup, uint32_t aScript, bool aIgnoreMarks);
  // The language of the script for a localized form, created with the
  // features of the script's default language (its locl aside).
  TOpenTypeFeatureLanguage& ForceLoclLanguage(uint32_t aScript, uint32_t aLanguage);
  TOpenTypeFeature* AddLoclLookupToLanguage(uint32_t aScript, uint32_t aLanguage, TAbstractFeatureSetLookup* aLookup);
  void ShareLoclFeature(uint32_t aScript, uint32_t aLanguage, TAbstractFeatureSetLookup* aLookup,
                        TOpenTypeFeature* aFeature);

  // --- items
  // The items of the lookup's first subtable (a simple substitution).
  static TGSUBSimpleList& ItemsOf(TAbstractFeatureSetLookup& aLookup);
  // A new alternate set of the input class, without alternates yet.
  static TGSUBSimpleItem* NewAlternateItem(TGSUBSimpleList& aItems, TGlyphClass* aInput);
  bool InWorkList(const TGlyphContainer* aGlyph) const;
  void AddPair(TGSUBSimpleList& aItems, TGlyphContainer* aSource, TGlyphContainer* aTarget);
  void AddPairById(TGSUBSimpleList& aItems, TGlyphContainer* aSource, TGlyphContainer* aTarget);
  void AddPairs(TGSUBSimpleList& aItems, const TGlyphPairs& aPairs);
  // One item from the glyphs of the code points to aTarget; with
  // aWorkListTest a target already in the work list is skipped, and a
  // target used joins it. Whether an item was added.
  bool AddCodePointItem(TGSUBSimpleList& aItems, const std::vector<int32_t>& aInput, TGlyphContainer* aTarget,
                        bool aWorkListTest);
  bool AddCodePointItem(TGSUBSimpleList& aItems, const std::vector<int32_t>& aInput, int32_t aTarget,
                        bool aWorkListTest) {
    return AddCodePointItem(aItems, aInput, GlyphOf(aTarget), aWorkListTest);
  }
  bool AddCodePointItem(TGSUBSimpleList& aItems, const std::vector<int32_t>& aInput, const std::string& aTarget,
                        bool aWorkListTest) {
    return AddCodePointItem(aItems, aInput, GlyphNamed(aTarget), aWorkListTest);
  }
  // The glyph of ligature part aIndex of the name; nullptr when none.
  TGlyphContainer* FindLigaturePart(const TComplexGlyphName& aName, int aIndex) const;
  // The ligature of the name's parts to aGlyph: with aExact of exactly
  // aPartCount parts, else of at least that many; never from a first part
  // that is a mark. Whether an item was made.
  bool AddGlyphNameLigature(TGSUBSimpleList& aItems, TGlyphContainer* aGlyph, const TComplexGlyphName& aName,
                            int aPartCount, bool aExact);
  // The same from any parts, as long as every part has a glyph.
  bool AddGlyphNameLigatureUnchecked(TGSUBSimpleList& aItems, TGlyphContainer* aGlyph, const TComplexGlyphName& aName);
  // A rule written backtrack [aBackTrack] input [aInput] lookahead
  // [aLookAhead] -> aCall (nothing called when aCall is nullptr).
  TContextRule* AddRule(TAbstractFeatureSetLookup& aLookup, const TClassList& aBackTrack, const TClassList& aInput,
                        const TClassList& aLookAhead, TAbstractFeatureSetLookup* aCall);
  static void PrettyRuleNames(TAbstractFeatureSetLookup& aLookup);
  static TClassList Repeat(TGlyphClass* aClass, int aCount, const TClassList& aTail = {});

  // --- generators' own steps
  void AddLigatures(uint32_t aFeatureTag, bool aInclude);
  // Pairs (glyph without the last suffix, glyph) of every glyph whose last
  // suffix is aSuffix, the source passing aMask, each source once.
  void CollectSuffixPairs(const std::string& aSuffix, uint32_t aMask, TGlyphPairs& aPairs);
  void AddLoclCatalan();
  void GenericSubstForScript(uint32_t aScript, uint32_t aFeatureTag);
  bool AddContextualFractions(bool aMathProof);
  void AddPrecomposedFractions();
  void AddCapitalPairs(uint32_t aFeatureTag, TGlyphPairs& aPairs);
  void AddMarkPass(uint32_t aScript, TAnchorClass& aAnchorClass);
  void AddDotlessPass();
  void AddNarrowPass();
  void AddCasePass();
  void AddCapPass();
  // The "_ref" substitution of the pairs and the chained lookup of a Latin
  // ccmp pass: one rule that calls it, the marks of aFilter only.
  void AddLatinMarkPass(const std::string& aName, const TGlyphPairs& aPairs, const TClassList& aBackTrack,
                        const TClassList& aInput, const TClassList& aLookAhead, TGlyphClass* aFilter);
  void AddStackedMarks(uint32_t aScript);

  TFontContainer* fFontContainer;
  TOpenTypeFeatureSet* fFeatureSet;
  // Target glyphs the running generator has used.
  TGlyphContainerList fLigatures;
  std::unique_ptr<TOpenTypeScripts> fScripts;
  TGlyphClass* fClassMarkTop = nullptr;
  int fNarrowWidth = -1;
  // The parsed glyph names and the glyphs by last suffix, made on first use.
  std::vector<std::unique_ptr<TComplexGlyphName>> fNames;
  std::unordered_map<std::string, std::vector<int>> fByLastSuffix;
};

// The generators that the OpenTypeGenerator... settings choose, in their
// fixed order: localized forms, ligatures and historical forms, anchors,
// fractions, ornaments, capital spacing, capitals, sets and variants,
// ordinals, swashes, the suffix features, cursive and positional forms, and
// aalt last, so that it collects every substitution made before it.
// Standard and historical ligatures and historical forms always run, an
// unticked one deleting what an earlier run generated; an unticked other
// option leaves its earlier lookups alone.
void GenerateChosenFeatures(TOpenTypeFeatureBuilder& aBuilder, const TAppSettings& aChoices);

}  // namespace vf
