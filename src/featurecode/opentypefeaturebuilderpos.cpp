// The positioning generators of the feature builder: mark attachment from
// the anchors (with the Latin ccmp passes that swap marks for dotless, case,
// capital and narrow variants, and the stacked-mark ligatures), cursive
// attachment from entry and exit anchors, and capital spacing.
//
// Work: one pass over the glyphs that have anchors per script and anchor
// class, and one pass over all glyphs per script for the stacked marks, so
// a font of 65,535 glyphs takes well under a second.
#include <algorithm>
#include <unordered_set>

#include "featurecode/opentypefeaturebuilder.h"
#include "font/complexglyphname.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/opentypetags.h"
#include "foundation/rounding.h"
#include "foundation/unicodedata.h"
#include "layout/glyphclass.h"
#include "layout/lookups/chainedcontextlookup.h"
#include "layout/lookups/gposcursivelookup.h"
#include "layout/lookups/gposmarklookup.h"
#include "layout/lookups/gpossinglelookup.h"
#include "layout/lookups/gsubligaturelookup.h"
#include "layout/lookups/gsubsinglelookup.h"
#include "layout/opentypefeatureset.h"
#include "outline/glyphanchors.h"
#include "variation/fontmasters.h"

namespace vf {

namespace {

// The decompositions a capital to be spaced may have.
bool SpacedDecomposition(const TUnicodeMapping* aInfo) {
  // A null mapping counts as unsuitable, so callers can hand over the result of InfoOf unchecked.
  // Positional presentation forms, such as the isolated or final ones, are left out.
  return aInfo && (aInfo->DecompositionType == TDecompositionType::dtNone ||
                   aInfo->DecompositionType == TDecompositionType::dtCanonical ||
                   aInfo->DecompositionType == TDecompositionType::dtCompatibility);
}

// The category must match exactly, which lets AddCapitalSpacing use the same test for capitals and
// for the lower-case bases of case forms.
bool IsSpacedLetter(const TUnicodeMapping* aInfo, TGeneralCategory aCategory) {
  return aInfo && aInfo->GeneralCategory == aCategory && SpacedDecomposition(aInfo);
}

}  // namespace

// Gives the glyph indexes in rising order with no repeats, and an empty list when the font has no
// anchors. Both users walk this list, so it sets the order in which glyphs enter their classes.
std::vector<int> TOpenTypeFeatureBuilder::AnchoredGlyphs() const {
  std::vector<int> indexes;
  if (TGlyphAnchors* anchors = Anchors())
    for (int32_t i = 0; i < anchors->Count(); ++i) {
      const int index = (*anchors)[i].Glyph()->GetGlyphIndex();
      // Callers pass each index straight to Glyph, so one outside the glyph range must be dropped
      // here.
      if (index >= 0 && index < GlyphCount()) indexes.push_back(index);
    }
  std::sort(indexes.begin(), indexes.end());
  // std::unique removes only neighbouring repeats, so the sort has to come first: 7, 3, 7 becomes
  // 3, 7, 7 and then 3, 7.
  indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
  return indexes;
}

// --- anchor-based positioning

void TOpenTypeFeatureBuilder::AddAnchorBased() {
  TUpdateBracket bracket(FeatureSet());
  for (uint32_t script : KnownScripts()) {
    TAnchorClassList& classes = FeatureSet().fAnchorClasses;
    // The mark passes of a script must come before its ccmp passes: the Latin "top" pass sets
    // fClassMarkTop, and AddDotlessPass does nothing without it.
    for (int i = 0; i < classes.Count(); ++i) AddMarkPass(script, classes[i]);
    if (script == cLatn) {
      AddDotlessPass();
      AddNarrowPass();
      AddCasePass();
      AddCapPass();
    }
    AddStackedMarks(script);
  }
}

// Builds the lookups for one script and one anchor class. Glyphs are first sorted by role, then
// classes are made for the roles that occur, and finally each lookup is tied to its classes and to
// the anchor class. Every exit lies before the first class is made, so a pass that finds too
// little changes nothing.
void TOpenTypeFeatureBuilder::AddMarkPass(uint32_t aScript, TAnchorClass& aAnchorClass) {
  TGlyphAnchors* anchors = Anchors();
  // Anchor classes whose name starts with # get no mark lookups.
  if (!anchors || aAnchorClass.fName.starts_with('#')) return;
  std::vector<TGlyphContainer*> bases, ligatures, marks, markBases;
  for (int index : AnchoredGlyphs()) {
    TGlyphContainer* glyph = Glyph(index);
    if (!ScriptMatchesFilter(aScript, ScriptOf(glyph), false)) continue;
    const TGlyphOpenTypeType type = OTTypeOf(glyph);
    if (type == TGlyphOpenTypeType::gotMark && anchors->FindAnchorSetMark(glyph, &aAnchorClass)) marks.push_back(glyph);
    // A mark can play two roles: with a mark anchor it attaches to others, and with a base anchor
    // it also carries further marks. Such a glyph lands in both marks and markBases.
    if (anchors->FindAnchorSetBase(glyph, &aAnchorClass)) {
      if (type == TGlyphOpenTypeType::gotBase) bases.push_back(glyph);
      if (type == TGlyphOpenTypeType::gotLigature) ligatures.push_back(glyph);
      if (type == TGlyphOpenTypeType::gotMark) markBases.push_back(glyph);
    }
  }
  const std::unordered_set<const TGlyphContainer*> markSet(marks.begin(), marks.end());
  std::erase_if(bases, [&](const TGlyphContainer* g) { return markSet.count(g) > 0; });
  // A script gets mark lookups only when some of its own glyphs take part,
  // not from Common and Inherited glyphs alone.
  const auto own = [&](const std::vector<TGlyphContainer*>& aGlyphs) {
    return std::any_of(aGlyphs.begin(), aGlyphs.end(), [&](TGlyphContainer* g) { return ScriptOf(g) == aScript; });
  };
  // Clearing the marks is enough to make the next test return, so a script with only shared glyphs
  // takes the same exit as one with no marks.
  if (!own(bases) && !own(ligatures) && !own(marks)) marks.clear();
  // Nothing found leaves the lookups and classes of an earlier run as they
  // were; the classes are made only for the lookups that use them.
  if ((bases.empty() && ligatures.empty()) || marks.empty()) return;
  const std::string prefix = ScriptTagToString(aScript) + "_";
  const std::string& anchor = aAnchorClass.fName;
  // Mark-to-mark is built only beside mark-to-base. With bases, marks and marks that carry marks
  // for "top", Latin gets latn_mark_top and latn_mkmk_top; with ligatures but no bases it gets no
  // mkmk lookup.
  const bool markToMark = !bases.empty() && !markBases.empty();
  // A null class stands for a role that does not occur, and the blocks below test these pointers
  // instead of the glyph lists.
  TGlyphClass* baseClass = bases.empty() ? nullptr : ForceNewClass(prefix + "base_" + anchor);
  TGlyphClass* ligatureClass = ligatures.empty() ? nullptr : ForceNewClass(prefix + "liga_" + anchor);
  TGlyphClass* markClass = ForceNewClass(prefix + "mark_" + anchor);
  TGlyphClass* mkmkBaseClass = markToMark ? ForceNewClass(prefix + "mkmk_base_" + anchor) : nullptr;
  // This class holds the same glyphs as markClass but is separate, so the mkmk lookup can be
  // edited without touching the mark lookups.
  TGlyphClass* mkmkMarkClass = markToMark ? ForceNewClass(prefix + "mkmk_mark_" + anchor) : nullptr;
  FillClass(*markClass, marks, false);
  // AddDotlessPass uses this class both as the context after the letter and as the filter, so it
  // has to be the class of the current run.
  if (aScript == cLatn && anchor == "top") fClassMarkTop = markClass;
  const auto attach = [&](TAbstractFeatureSetLookup& aLookup, TGlyphClass* aBases, TGlyphClass* aMarks) {
    // The cast is unchecked. It holds only for lookups that start with a subtable of the mark
    // attachment kind, as the three lookup types created below do.
    auto& sub = static_cast<TGPOSMarkToXXXLookupSub&>(*aLookup.SubTables()[0]);
    sub.fBases->Add(aBases);
    sub.fMarks->Add(aMarks);
    // The pair is keyed by the mark class, so the marks must be added and the anchor class forced
    // with the same aMarks pointer.
    sub.fPairs->ForceAnchor(aMarks, &aAnchorClass);
  };
  if (baseClass) {
    FillClass(*baseClass, bases, false);
    // The lookup has the same name as its mark class, for instance latn_mark_top for both.
    auto* lookup = ForceNewLookup<TGPOSMarkToXXXLookup>(prefix + "mark_" + anchor);
    SetScriptFlags(*lookup, aScript, false);
    attach(*lookup, baseClass, markClass);
    AddToFeature(aScript, OTTag("mark"), lookup);
    if (markToMark) {
      FillClass(*mkmkBaseClass, markBases, false);
      FillClass(*mkmkMarkClass, marks, false);
      auto* mkmk = ForceNewLookup<TGPOSMarkToMarkLookup>(prefix + "mkmk_" + anchor);
      SetScriptFlags(*mkmk, aScript, false);
      attach(*mkmk, mkmkBaseClass, mkmkMarkClass);
      AddToFeature(aScript, OTTag("mkmk"), mkmk);
    }
  }
  if (ligatureClass) {
    FillClass(*ligatureClass, ligatures, false);
    auto* lookup = ForceNewLookup<TGPOSMarkToLigatureLookup>(prefix + "mklg_" + anchor);
    // Flags are set directly here instead of through SetScriptFlags: right-to-left for Arabic, and
    // none for the other scripts.
    lookup->SetFlags(aScript == OTTag("arab") ? cLookupFlagRightToLeft : 0);
    attach(*lookup, ligatureClass, markClass);
    AddToFeature(aScript, OTTag("mark"), lookup);
  }
}

// Makes two lookups: a single substitution named with "_ref" that holds the pairs, and a chained
// context rule that calls it. Only the context lookup joins ccmp. If the substitution were added
// to the feature too, it would swap the glyphs everywhere, whatever stands beside them.
void TOpenTypeFeatureBuilder::AddLatinMarkPass(const std::string& aName, const TGlyphPairs& aPairs,
                                               const TClassList& aBackTrack, const TClassList& aInput,
                                               const TClassList& aLookAhead, TGlyphClass* aFilter) {
  auto* substitution = ForceNewLookup<TGSUBSingleLookup>(aName + "_ref");
  AddPairs(ItemsOf(*substitution), aPairs);
  auto* lookup = ForceNewLookup<TGSUBChainedContextLookup>(aName);
  lookup->SetFilterClass(aFilter);
  AddRule(*lookup, aBackTrack, aInput, aLookAhead, substitution);
  PrettyRuleNames(*lookup);
  AddToFeature(cLatn, OTTag("ccmp"), lookup);
}

void TOpenTypeFeatureBuilder::AddDotlessPass() {
  // i and j lose their dots before a mark above.
  if (!fClassMarkTop) return;
  TGlyphPairs pairs;
  for (auto [letter, dotless] : {std::pair<int32_t, int32_t>{'i', 0x0131}, {'j', 0x0237}}) {
    TGlyphContainer* source = GlyphOf(letter);
    TGlyphContainer* target = GlyphOf(dotless);
    // A font without one of the two glyphs simply loses that pair; the other letter is still
    // handled.
    if (source && target) pairs.push_back({source, target});
  }
  CollectSuffixPairs("dotless", cLetters, pairs);
  if (pairs.empty()) return;
  TGlyphClass* bases = NamedClass("latn_base_todotless");
  // The same letter can arrive from the built-in pairs and from a "dotless" suffix, so sources are
  // added once only.
  for (const TGlyphPair& pair : pairs) bases->AddUniqueByGlyph(pair.Source);
  // Here the letter is replaced and the mark is the lookahead, the reverse of the other Latin
  // passes. An i before a top mark becomes dotless, while an i with no such mark after it keeps
  // its dot.
  AddLatinMarkPass("latn_ccmp_todotless", pairs, {}, {bases}, {fClassMarkTop}, fClassMarkTop);
}

void TOpenTypeFeatureBuilder::AddNarrowPass() {
  // Narrow marks over narrow letters.
  TGlyphPairs pairs;
  CollectSuffixPairs("narrow", cNonspacingMarks, pairs);
  if (pairs.empty()) return;
  TGlyphClass* bases = NamedClass("latn_base_narrow");
  for (int index = 0; index < GlyphCount(); ++index) {
    TGlyphContainer* glyph = Glyph(index);
    TOutlineMetrics* metrics = glyph->DefaultMetrics();
    if (!metrics || !ScriptMatchesFilter(cLatn, ScriptOf(glyph), true)) continue;
    // The category is taken from the glyph name without suffixes, so an unencoded variant such as
    // "i.alt" counts through its base "i".
    if (!IsCategory(GlyphNamed(NameOf(index).GlyphNameWithoutSuffix()), cLetters)) continue;
    const int width = metrics->IntValueAW();
    // Both limits are exclusive: zero-width glyphs stay out, and so does a letter exactly as wide
    // as fNarrowWidth.
    if (width > 0 && width < fNarrowWidth) bases->AddUniqueByGlyph(glyph);
  }
  TGlyphClass* marks = NamedClass("latn_mark_tonarrow");
  for (const TGlyphPair& pair : pairs) marks->AddUniqueByGlyph(pair.Source);
  // The letters form the backtrack and the mark is the input, so the mark changes and the letter
  // stays. The same mark class also serves as the filter.
  AddLatinMarkPass("latn_ccmp_tonarrow", pairs, {bases}, {marks}, {}, marks);
}

void TOpenTypeFeatureBuilder::AddCasePass() {
  // Case marks after capitals.
  TGlyphPairs pairs;
  CollectSuffixPairs("case", cNonspacingMarks, pairs);
  // Marks with a "cap" form join the same list after those with a "case" form, so a font that has
  // only "cap" marks still gets this pass.
  CollectSuffixPairs("cap", cNonspacingMarks, pairs);
  if (pairs.empty()) return;
  TGlyphClass* bases = NamedClass("latn_base_case");
  for (int index = 0; index < GlyphCount(); ++index) {
    TGlyphContainer* glyph = Glyph(index);
    if (!ScriptMatchesFilter(cLatn, ScriptOf(glyph), true)) continue;
    const TComplexGlyphName& name = NameOf(index);
    TGlyphContainer* base = GlyphNamed(name.GlyphNameWithoutSuffix());
    // A glyph with a capital suffix counts when its base is any letter, since a small capital is
    // usually named after the lower-case one. Other suffixes need an upper-case base, so "A.alt"
    // counts and "a.alt" does not.
    bool capital = base && IsCategory(base, name.HasCapSuffix() ? cLetters : cUppercase);
    // When the name leads to no suitable base, the category of the glyph itself can still qualify
    // it.
    if (!capital) capital = IsCategory(glyph, cUppercase);
    if (capital) bases->AddUniqueByGlyph(glyph);
  }
  TGlyphClass* marks = NamedClass("latn_mark_tocase");
  for (const TGlyphPair& pair : pairs) marks->AddUniqueByGlyph(pair.Source);
  AddLatinMarkPass("latn_ccmp_tocase", pairs, {bases}, {marks}, {}, marks);
}

void TOpenTypeFeatureBuilder::AddCapPass() {
  // Capital-height marks after small and petite capitals.
  TGlyphPairs pairs;
  CollectSuffixPairs("cap", cNonspacingMarks, pairs);
  if (pairs.empty()) return;
  std::vector<TGlyphContainer*> capitals;
  for (int index = 0; index < GlyphCount(); ++index) {
    TGlyphContainer* glyph = Glyph(index);
    const TComplexGlyphName& name = NameOf(index);
    if (!name.HasCapSuffix() || !ScriptMatchesFilter(cLatn, ScriptOf(glyph), true)) continue;
    if (IsCategory(GlyphNamed(name.GlyphNameWithoutSuffix()), cLetters)) capitals.push_back(glyph);
  }
  // Leaving here, before ForceNewClass, keeps the class and lookups of an earlier run as they
  // were.
  if (capitals.empty()) return;
  TGlyphClass* bases = ForceNewClass("latn_base_cap");
  FillClass(*bases, capitals, true);
  TGlyphClass* marks = NamedClass("latn_mark_tocap");
  for (const TGlyphPair& pair : pairs) marks->AddUniqueByGlyph(pair.Source);
  AddLatinMarkPass("latn_ccmp_tocap", pairs, {bases}, {marks}, {}, marks);
}

// Fills one ligature lookup from two sources, names made of several marks and isolated
// presentation forms. The lookup is created before it is known whether it gets any items, and
// PlaceWhenFilled settles that at the end.
void TOpenTypeFeatureBuilder::AddStackedMarks(uint32_t aScript) {
  auto* lookup = ForceNewLookup<TGSUBLigatureLookup>(ScriptTagToString(aScript) + "_ccmp_mark_stacked");
  SetScriptFlags(*lookup, aScript, false);
  TGSUBSimpleList& items = ItemsOf(*lookup);
  for (int index = 0; index < GlyphCount(); ++index) {
    TGlyphContainer* glyph = Glyph(index);
    const TComplexGlyphName& name = NameOf(index);
    if (name.Ligatures().size() > 1) {
      TGlyphContainer* first = GlyphNamed(name.LigatureWithoutSuffix(0));
      if (first && IsMark(first) && first->UsedWithScript(aScript)) {
        // "acutecomb_gravecomb": the marks it stacks; Arabic marks stack in
        // either order.
        AddGlyphNameLigatureUnchecked(items, glyph, name);
        if (aScript == OTTag("arab")) {
          // The parts are reversed on a copy because NameOf gives a const reference to the parsed
          // name.
          TComplexGlyphName reversed = name;
          reversed.ReverseLigatures();
          AddGlyphNameLigatureUnchecked(items, glyph, reversed);
        }
        // A name that qualified is final, so the decomposition of the same glyph is not read as
        // well.
        continue;
      }
    }
    if (!IsMark(glyph) || !glyph->UsedWithScript(aScript)) continue;
    // A presentation form of two marks after a space.
    const TUnicodeMapping* info = InfoOf(glyph);
    // All three mappings are needed: U+FC5E decomposes to space, U+064C, U+0651 and passes.
    // U+FE70, a space and a single mark, has no second mark to stack and stops here; AddIMF
    // handles that kind.
    if (!info || info->DecompositionType != TDecompositionType::dtIsolated || info->DecompositionMapping1 != 0x20 ||
        info->DecompositionMapping2 <= 0x20 || info->DecompositionMapping3 <= 0x20)
      continue;
    const int32_t first = info->DecompositionMapping2, second = info->DecompositionMapping3;
    if (!GlyphOf(first) || !GlyphOf(second)) continue;
    AddCodePointItem(items, {first, second}, glyph, false);
    // Both typing orders lead to the same glyph, and this holds for every script, unlike the name
    // rule above, which reverses for Arabic only.
    AddCodePointItem(items, {second, first}, glyph, false);
  }
  PlaceWhenFilled(lookup, aScript, OTTag("ccmp"));
}

// --- cursive attachment

void TOpenTypeFeatureBuilder::AddCursivePositioning() {
  TUpdateBracket bracket(FeatureSet());
  TGlyphAnchors* anchors = Anchors();
  // The list does not depend on the script, so it is built once. It is also empty when there are
  // no anchors, which keeps the loop below from using a null pointer.
  const std::vector<int> anchored = AnchoredGlyphs();
  for (uint32_t script : KnownScripts()) {
    auto* lookup = ForceNewLookup<TGPOSCursiveLookup>(ScriptTagToString(script) + "_curs");
    SetScriptFlags(*lookup, script, true);
    auto& sub = static_cast<TGPOSCursiveLookupSub&>(*lookup->SubTables()[0]);
    for (int index : anchored) {
      TGlyphContainer* glyph = Glyph(index);
      if (!ScriptMatchesJoiningFilter(script, ScriptOf(glyph))) continue;
      const TOTGPOSAnchor* exit = anchors->FindExit(glyph);
      const TOTGPOSAnchor* entry = anchors->FindEntry(glyph);
      // The subtable reuses the fields of mark attachment: fBases takes the glyphs with an exit
      // and fMarks those with an entry. A glyph that joins on both sides goes into both.
      if (exit && exit->Exists()) sub.fBases->Add(SingleClass(glyph));
      if (entry && entry->Exists()) sub.fMarks->Add(SingleClass(glyph));
    }
    // The lookup was made before any anchor was checked, so it reaches the feature only if it
    // proves to be filled.
    if (KeepWhenFilled(lookup)) AddToFeature(script, OTTag("curs"), lookup);
  }
}

// --- capital spacing

void TOpenTypeFeatureBuilder::AddCapitalSpacing(int aCPSPKind, double aCPSPFactor) {
  // Capitals are gathered first and their spacing is worked out second. The lookup is touched only
  // once at least one positive value is known.
  TUpdateBracket bracket(FeatureSet());
  std::vector<TGlyphContainer*> capitals;
  for (int index = 0; index < GlyphCount(); ++index) {
    TGlyphContainer* glyph = Glyph(index);
    const TOutlineMetrics* metrics = glyph->DefaultMetrics();
    // Glyphs without metrics end here, which is why the spacing loop can use DefaultMetrics
    // without a test.
    if (!metrics || metrics->IntValueAW() <= 0) continue;
    const TComplexGlyphName& name = NameOf(index);
    bool capital = false;
    if (IsCapitalSpacingScript(ScriptOf(glyph)) && IsSpacedLetter(InfoOf(glyph), TGeneralCategory::gcUppercaseLetter)) {
      capital = true;
    } else if (name.LastSuffixEquals("case")) {
      // The case form of a lower-case letter.
      TGlyphContainer* base = GlyphNamed(name.GlyphNameWithoutLastSuffix());
      capital = base && IsCapitalSpacingScript(ScriptOf(base)) &&
                IsSpacedLetter(InfoOf(base), TGeneralCategory::gcLowercaseLetter);
    } else if (!name.ContainsSuffix("smcp") && !name.Ligatures().empty()) {
      // Forms and ligatures of capitals: "A.alt", "A_E".
      capital = std::all_of(name.Ligatures().begin(), name.Ligatures().end(), [&](const std::string& aPart) {
        return IsSpacedLetter(InfoOf(GlyphNamed(aPart)), TGeneralCategory::gcUppercaseLetter);
      });
    }
    if (capital) capitals.push_back(glyph);
  }
  // V on each side of each capital: moved by V, advanced by 2 V.
  const double unitShare = RoundHalfEven(fFontContainer->GlobalMetrics().fUnitsPerEm * 0.5 * aCPSPFactor);
  std::vector<std::pair<TGlyphContainer*, int16_t>> spaced;
  for (TGlyphContainer* glyph : capitals) {
    // Kind 0 scales with the width of each glyph: a capital 700 wide at a factor of 0.1 gets 0.1 *
    // 350 = 35. Every other kind gives all capitals the same share of the em.
    const double value =
        aCPSPKind == 0 ? RoundHalfEven(aCPSPFactor * (glyph->DefaultMetrics()->IntValueAW() * 0.5)) : unitShare;
    // The limit is 16383 because the advance is twice this value: 32766 still fits into 16 bits
    // with a sign. Zero and negative values drop the glyph.
    if (value > 0) spaced.emplace_back(glyph, static_cast<int16_t>(std::min(value, 16383.0)));
  }
  // No capital (or a factor that spaces none) leaves an earlier lookup.
  if (spaced.empty()) return;
  TFontMaster* master = fFontContainer->FontMasters().DefaultMaster();
  auto* lookup = ForceNewLookup<TGPOSSingleLookup>("latn_cpsp");
  auto& sub = static_cast<TGPOSSingleLookupSub&>(*lookup->SubTables()[0]);
  for (const auto& [glyph, space] : spaced) {
    // Each glyph gets an item of its own, since values may differ by width, and the value is
    // stored in the layer of the default master.
    TOTGPOSValue& value = sub.AddItem(SingleClass(glyph))->fLayers->ForceMaster(master, false).fValue;
    value.fXPlacement = space;
    value.fXAdvance = static_cast<int16_t>(2 * space);
  }
  AddToFeature(cLatn, OTTag("cpsp"), lookup);
}

}  // namespace vf
