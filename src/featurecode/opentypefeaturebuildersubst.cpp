// The substitution generators of the feature builder that work from glyph
// name suffixes, ligature part names and a few built-in code-point rules:
// ligatures, historical forms, localized forms, one-suffix features,
// character variants, positional forms, ornaments and aalt.
#include <algorithm>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "featurecode/opentypefeaturebuilder.h"
#include "font/colorglyphs.h"
#include "font/complexglyphname.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/opentypetags.h"
#include "foundation/codepointnotation.h"
#include "foundation/textconv.h"
#include "foundation/unicodedata.h"
#include "layout/glyphclass.h"
#include "layout/layoutfont.h"
#include "layout/lookups/chainedcontextlookup.h"
#include "layout/lookups/gsubligaturelookup.h"
#include "layout/lookups/gsubmultiplelookup.h"
#include "layout/lookups/gsubsinglelookup.h"
#include "layout/opentypefeatureset.h"

namespace vf {

namespace {

// "ss07", "cv12": the tag of a two-digit feature family.
bool IsAsciiDigit(char aChar) { return aChar >= '0' && aChar <= '9'; }

// The number is padded to two digits, so 7 with "ss" gives "ss07". Eight characters leave room for
// a two-letter prefix, two digits and the closing zero.
std::string NumberedTag(const char* aPrefix, int aNumber) {
  char text[8];
  std::snprintf(text, sizeof text, "%s%02d", aPrefix, aNumber);
  return text;
}

}  // namespace

// The cast is unchecked, so only simple substitution lookups may be passed, never a chained
// context one. The result refers to the list inside the first subtable, and adding to it changes
// the lookup directly.
TGSUBSimpleList& TOpenTypeFeatureBuilder::ItemsOf(TAbstractFeatureSetLookup& aLookup) {
  return static_cast<TAbstractGSUBSimpleLookupSub&>(*aLookup.SubTables()[0]).Items();
}

// --- ligatures

void TOpenTypeFeatureBuilder::AddLigaturesLiga(bool aInclude) { AddLigatures(OTTag("liga"), aInclude); }

void TOpenTypeFeatureBuilder::AddLigaturesDlig() { AddLigatures(OTTag("dlig"), true); }

// Builds one ligature lookup per script. For Latin "liga" the well-known sequences come first, and
// then each script takes the glyphs whose last suffix is the feature tag.
void TOpenTypeFeatureBuilder::AddLigatures(uint32_t aFeatureTag, bool aInclude) {
  TUpdateBracket bracket(FeatureSet());
  const std::string tag = FeatureTagToString(aFeatureTag);
  for (uint32_t script : KnownScripts()) {
    // The work list belongs to one lookup. Without this reset a glyph used for one script would be
    // passed over for the next.
    fLigatures.clear();
    auto* lookup = ForceNewLookup<TGSUBLigatureLookup>(ScriptTagToString(script) + "_" + tag);
    SetScriptFlags(*lookup, script, true);
    TGSUBSimpleList& items = ItemsOf(*lookup);
    if (script == cLatn && aFeatureTag == OTTag("liga")) {
      // The precomposed ligatures, else the glyphs named after their parts.
      if (!AddCodePointItem(items, {'f', 'f', 'i'}, 0xFB03, true))
        AddCodePointItem(items, {'f', 'f', 'i'}, "f_f_i", true);
      if (!AddCodePointItem(items, {'f', 'f', 'l'}, 0xFB04, true))
        AddCodePointItem(items, {'f', 'f', 'l'}, "f_f_l", true);
      // A layout engine takes the first ligature of a set that fits, so the three-letter sequences
      // are entered ahead of f f.
      if (!AddCodePointItem(items, {'f', 'f'}, 0xFB00, true)) AddCodePointItem(items, {'f', 'f'}, "f_f", true);
      if (!AddCodePointItem(items, {'f', 'i'}, 0xFB01, true)) AddCodePointItem(items, {'f', 'i'}, "f_i", true);
      if (!AddCodePointItem(items, {'f', 'l'}, 0xFB02, true)) AddCodePointItem(items, {'f', 'l'}, "f_l", true);
      // These four pairs are looked up by glyph name alone and have no code point to try first.
      AddCodePointItem(items, {'T', 'h'}, "T_h", true);
      AddCodePointItem(items, {'c', 't'}, "c_t", true);
      AddCodePointItem(items, {'s', 'p'}, "s_p", true);
      AddCodePointItem(items, {'s', 't'}, "s_t", true);
    }
    for (int index : GlyphsWithLastSuffix(tag)) {
      TGlyphContainer* glyph = Glyph(index);
      // A glyph already in the work list is skipped, so its suffix does not give it a second rule.
      if (!ScriptMatchesFilter(script, ScriptOf(glyph), false) || InWorkList(glyph)) continue;
      TComplexGlyphName name = NameOf(index);
      // The suffix names the feature and is no part of the sequence: "f_f_i.liga" has to be read
      // as f, f, i.
      name.RemoveLastSuffix();
      if (AddGlyphNameLigature(items, glyph, name, 2, false)) fLigatures.AddUnique(glyph);
    }
    PlaceWhenFilled(lookup, script, aFeatureTag, aInclude);
  }
}

void TOpenTypeFeatureBuilder::AddLigaturesHlig(bool aInclude) {
  TUpdateBracket bracket(FeatureSet());
  fLigatures.clear();
  auto* lookup = ForceNewLookup<TGSUBLigatureLookup>("latn_hlig");
  TGSUBSimpleList& items = ItemsOf(*lookup);
  AddCodePointItem(items, {0x017F, 't'}, 0xFB05, true);
  for (int index = 0; index < GlyphCount(); ++index) {
    const TComplexGlyphName& parsed = NameOf(index);
    if (!parsed.GlyphIsBasicScript()) continue;
    TGlyphContainer* glyph = Glyph(index);
    TComplexGlyphName name = parsed;
    // There are two ways in: the suffix "hlig", which is removed before the parts are read, or a
    // name of two or more parts that starts with "longs", such as "longs_t".
    if (parsed.LastSuffixEquals("hlig"))
      name.RemoveLastSuffix();
    else if (parsed.Ligatures().size() < 2 || parsed.Ligatures().front() != "longs")
      continue;
    // The work list is tested first, so a glyph it already holds is not added again under its
    // name.
    if (!InWorkList(glyph) && AddGlyphNameLigature(items, glyph, name, 2, false)) fLigatures.AddUnique(glyph);
  }
  PlaceWhenFilled(lookup, cLatn, OTTag("hlig"), aInclude);
}

void TOpenTypeFeatureBuilder::AddHist(bool aInclude) {
  TUpdateBracket bracket(FeatureSet());
  fLigatures.clear();
  auto* lookup = ForceNewLookup<TGSUBSingleLookup>("latn_hist");
  TGSUBSimpleList& items = ItemsOf(*lookup);
  // The long s is the built-in form for s; glyphs with the suffix "hist" follow it.
  AddCodePointItem(items, {'s'}, 0x017F, true);
  for (int index : GlyphsWithLastSuffix("hist")) {
    if (!NameOf(index).GlyphIsBasicScript()) continue;
    TGlyphContainer* glyph = Glyph(index);
    TComplexGlyphName name = NameOf(index);
    name.RemoveLastSuffix();
    // Unlike the ligature generators, this one fills a single substitution lookup, hence the
    // different last two arguments.
    if (!InWorkList(glyph) && AddGlyphNameLigature(items, glyph, name, 1, true)) fLigatures.AddUnique(glyph);
  }
  PlaceWhenFilled(lookup, cLatn, OTTag("hist"), aInclude);
}

// --- localized forms

void TOpenTypeFeatureBuilder::AddLoclCommon() {
  TUpdateBracket bracket(FeatureSet());
  AddLoclCatalan();
  // Dutch IJ, with and without acute accents.
  {
    auto* lookup = ForceNewLookup<TGSUBLigatureLookup>("latn_locl_NLD_cmn");
    TGSUBSimpleList& items = ItemsOf(*lookup);
    // The accented pair can be typed in several ways: both accents as combining marks, the first
    // letter precomposed, or the accent on j left out. All lead to the same glyph, and the longer
    // sequences are entered before the shorter ones they begin with.
    AddCodePointItem(items, {'I', 0x0301, 'J', 0x0301}, "Iacute_J_acutecomb", false);
    AddCodePointItem(items, {'i', 0x0301, 'j', 0x0301}, "iacute_j_acutecomb", false);
    AddCodePointItem(items, {0x00CD, 'J', 0x0301}, "Iacute_J_acutecomb", false);
    AddCodePointItem(items, {0x00ED, 'j', 0x0301}, "iacute_j_acutecomb", false);
    AddCodePointItem(items, {0x00CD, 'J'}, "Iacute_J_acutecomb", false);
    AddCodePointItem(items, {0x00ED, 'j'}, "iacute_j_acutecomb", false);
    // The plain pair maps to the encoded digraph, so it needs no specially named glyph.
    AddCodePointItem(items, {'I', 'J'}, 0x0132, false);
    AddCodePointItem(items, {'i', 'j'}, 0x0133, false);
    if (KeepWhenFilled(lookup)) AddLoclLookupToLanguage(cLatn, OTTag("NLD"), lookup);
  }
  // Romanian comma accents, shared with Moldavian.
  {
    auto* lookup = ForceNewLookup<TGSUBSingleLookup>("latn_locl_ROM_cmn");
    TGSUBSimpleList& items = ItemsOf(*lookup);
    // The letters with cedilla are replaced by those with comma below, for instance U+015E by
    // U+0218. Each pair depends on what the font has, and the lookup is kept if it received at
    // least one.
    AddCodePointItem(items, {0x015E}, 0x0218, false);
    AddCodePointItem(items, {0x015F}, 0x0219, false);
    AddCodePointItem(items, {0x0162}, 0x021A, false);
    AddCodePointItem(items, {0x0163}, 0x021B, false);
    if (KeepWhenFilled(lookup)) {
      // Romanian must come first, because Moldavian is given the feature this call returns.
      TOpenTypeFeature* feature = AddLoclLookupToLanguage(cLatn, OTTag("ROM"), lookup);
      ShareLoclFeature(cLatn, OTTag("MOL"), lookup, feature);
    }
  }
  // Turkish dotted i, shared with the languages that write it alike.
  {
    auto* lookup = ForceNewLookup<TGSUBSingleLookup>("latn_locl_TRK_cmn");
    // The target is found by name only. A font without "i.dotaccent" leaves the lookup empty, and
    // then none of the five languages is registered.
    AddCodePointItem(ItemsOf(*lookup), {'i'}, "i.dotaccent", false);
    if (KeepWhenFilled(lookup)) {
      TOpenTypeFeature* feature = AddLoclLookupToLanguage(cLatn, OTTag("TRK"), lookup);
      for (const char* language : {"AZE", "CRT", "KAZ", "TAT"})
        ShareLoclFeature(cLatn, OTTag(language), lookup, feature);
    }
  }
}

// Works with two lookups: a ligature that joins l and the middle dot, and a context rule that
// calls it only when the same l follows. Only the context lookup is added to the Catalan feature.
void TOpenTypeFeatureBuilder::AddLoclCatalan() {
  // Catalan's middle dot between two l: the precomposed l with middle dot.
  TGlyphContainer* dot = GlyphOf(0x00B7);
  // Without a middle dot glyph nothing is created or deleted, so lookups of an earlier run remain.
  if (!dot) return;
  auto* ligatures = ForceNewLookup<TGSUBLigatureLookup>("latn_locl_CAT_cmn_ref");
  TGSUBSimpleList& items = ItemsOf(*ligatures);
  AddCodePointItem(items, {'L', 0x00B7}, 0x013F, false);
  AddCodePointItem(items, {'l', 0x00B7}, 0x0140, false);
  // A font with the dot but neither precomposed letter ends here. The context lookup goes too,
  // since it would refer to a ligature lookup that has just been deleted.
  if (items.Count() == 0) {
    // The rules of an earlier run would call nothing any more.
    DeleteLookup(ligatures);
    DeleteLookup(FeatureSet().fLookups.FindByName("latn_locl_CAT_cmn"));
    return;
  }
  ligatures->SortItems();
  auto* context = ForceNewLookup<TGSUBChainedContextLookup>("latn_locl_CAT_cmn");
  // The letter itself is the lookahead, so l, dot, l becomes the l with middle dot followed by l.
  // A dot before another letter is left alone, and so is a pair of mixed case.
  for (int32_t letter : {'L', 'l'})
    if (TGlyphContainer* glyph = GlyphOf(letter))
      AddRule(*context, {}, {SingleClass(glyph), SingleClass(dot)}, {SingleClass(glyph)}, ligatures);
  PrettyRuleNames(*context);
  AddLoclLookupToLanguage(cLatn, OTTag("CAT"), context);
}

// Works in two steps: glyphs are grouped by the languages their last suffix names, then each group
// becomes one lookup. The map is ordered, so lookups are made in the order of the language texts,
// not of the glyphs.
void TOpenTypeFeatureBuilder::AddLoclCustom() {
  TUpdateBracket bracket(FeatureSet());
  // Every language a "locl..." suffix names, with the glyphs that name it.
  std::map<std::string, std::vector<int>> languages;
  ParseNames();
  for (int index = 0; index < GlyphCount(); ++index) {
    const TComplexGlyphName& name = NameOf(index);
    if (name.SuffixList().empty()) continue;
    const TLoclSuffix suffix(name.LastSuffix());
    for (const std::string& language : suffix.Languages) {
      std::vector<int>& glyphs = languages[language];
      // Glyphs are visited in rising order, so a language repeated within one suffix can only
      // duplicate the last entry, and comparing with back is enough.
      if (glyphs.empty() || glyphs.back() != index) glyphs.push_back(index);
    }
  }
  for (const auto& [text, glyphs] : languages) {
    uint32_t language = 0;
    if (!TryTagFromText(text, language)) continue;
    // The items go into a loose list first because they decide both the kind of lookup and, if
    // need be, its script.
    TGSUBSimpleList items(&FeatureSet());
    for (int index : glyphs) {
      TComplexGlyphName name = NameOf(index);
      name.RemoveLastSuffix();
      AddGlyphNameLigature(items, Glyph(index), name, 1, false);
    }
    if (items.Count() == 0) continue;
    uint32_t script = LanguageTagToScriptTag(language);
    // The script is found in three steps: the one the language is written in, else the one that
    // fits the input glyphs best, else DFLT.
    if (!IsKnownScriptTag(script)) script = items.GetBestInputScript();
    if (!IsKnownScriptTag(script)) script = OTTag("DFLT");
    // The name has no "_cmn" ending, so for Turkish it differs from the lookup latn_locl_TRK_cmn
    // of AddLoclCommon and both can exist.
    const std::string lookupName = ScriptTagToString(script) + "_locl_" + Trim(text);
    TAbstractFeatureSetLookup* lookup = nullptr;
    switch (items.GetItemType()) {
      case TGSUBSimpleItemType::sitSingle:
        lookup = ForceNewLookup<TGSUBSingleLookup>(lookupName);
        break;
      case TGSUBSimpleItemType::sitLigature:
        lookup = ForceNewLookup<TGSUBLigatureLookup>(lookupName);
        break;
      default:
        // This continues the loop over languages, not the switch: a list that is neither all
        // single nor all ligature items makes no lookup, and the language is left out.
        continue;
    }
    // The items are moved into the lookup, so the loose list must not be read after this.
    ItemsOf(*lookup).AssignMove(items);
    lookup->SortItems();
    AddLoclLookupToLanguage(script, language, lookup);
    if (language == OTTag("TRK"))
      for (const char* other : {"AZE", "CRT", "KAZ", "TAT"}) AddLoclLookupToLanguage(script, OTTag(other), lookup);
  }
}

// --- one suffix, one feature

void TOpenTypeFeatureBuilder::AddGenericSubst(uint32_t aFeatureTag) {
  TUpdateBracket bracket(FeatureSet());
  for (uint32_t script : KnownScripts()) GenericSubstForScript(script, aFeatureTag);
}

// Collects pairs of a base glyph and its variant, then turns them into one single substitution.
// Each source is used once, so the order of the scans decides which variant wins.
void TOpenTypeFeatureBuilder::GenericSubstForScript(uint32_t aScript, uint32_t aFeatureTag) {
  const std::string tag = FeatureTagToString(aFeatureTag);
  TGlyphPairs pairs;
  std::unordered_set<const TGlyphContainer*> taken;
  const auto take = [&](TGlyphContainer* aSource, int aIndex, uint32_t aMask) {
    if (!aSource) return;
    const uint32_t script = ScriptOf(aSource);
    // Sources shared between scripts, such as digits and punctuation, are accepted for every
    // script next to the script's own glyphs.
    if (script != cScriptCommon && script != cScriptInherited && script != aScript) return;
    // The mask is tested before the source is marked as taken, so a source that one scan refuses
    // stays open to a later one.
    if (!PassesMask(aSource, aMask) || !taken.insert(aSource).second) return;
    pairs.push_back({aSource, Glyph(aIndex)});
  };
  // The suffix, or a "...inferior" / "...superior" base, whichever a glyph
  // has, in glyph order.
  const auto scan = [&](const std::string& aSuffix, uint32_t aMask, const char* aTail) {
    // Without a tail the glyphs with the suffix can be listed directly. With one, all glyphs have
    // to be walked to keep both kinds in a single glyph order.
    if (!aTail) {
      for (int index : GlyphsWithLastSuffix(aSuffix))
        take(GlyphNamed(NameOf(index).GlyphNameWithoutLastSuffix()), index, aMask);
      return;
    }
    for (int index = 0; index < GlyphCount(); ++index) {
      const TComplexGlyphName& name = NameOf(index);
      if (name.LastSuffixEquals(aSuffix)) {
        take(GlyphNamed(name.GlyphNameWithoutLastSuffix()), index, aMask);
        continue;
      }
      TComplexGlyphName base = name;
      // The tail is cut from the base of the name, on a copy: "twoinferior" leads back to "two".
      // If "two.subs" exists as well, the one with the lower glyph index wins.
      if (base.BaseRemoveTail(aTail)) take(GlyphNamed(base.GlyphName()), index, aMask);
    }
  };
  if (aFeatureTag == OTTag("case")) {
    // The three scans are in order of preference: a "case" form beats a "cap" form of the same
    // source, and lining figures, limited to numbers, fill what is left.
    scan("case", 0, nullptr);
    scan("cap", 0, nullptr);
    scan("lf", cNumbers, nullptr);
  } else if (aFeatureTag == OTTag("subs") || aFeatureTag == OTTag("sinf")) {
    scan(tag, 0, "inferior");
  } else if (aFeatureTag == OTTag("sups")) {
    scan(tag, 0, "superior");
  } else {
    scan(tag, 0, nullptr);
  }
  // This applies only when no glyph gave a pair for the script. The pairs skip the script test in
  // take, so the same circled forms are offered to each script that gets here.
  if (pairs.empty() && aFeatureTag == OTTag("nalt")) {
    // The circled forms stand in for alternate annotation forms.
    const auto circled = [&](int32_t aFirst, int32_t aLast, int32_t aTarget) {
      for (int32_t cp = aFirst; cp <= aLast; ++cp) {
        TGlyphContainer* source = GlyphOf(cp);
        TGlyphContainer* target = GlyphOf(aTarget + (cp - aFirst));
        if (source && target) pairs.push_back({source, target});
      }
    };
    // The circled zero is encoded apart from the circled digits 1 to 9 and needs its own range.
    // Within a range the offset carries over: C is A plus 2 and gives U+24B8.
    circled('0', '0', 0x24EA);
    circled('1', '9', 0x2460);
    circled('A', 'Z', 0x24B6);
    circled('a', 'z', 0x24D0);
  }
  if (pairs.empty()) return;
  // Scripts without a source of their own arrive at the same pairs, so they can share a lookup
  // name such as common_sups. One own source is enough to give the script its own name.
  const bool own =
      std::any_of(pairs.begin(), pairs.end(), [&](const TGlyphPair& p) { return ScriptOf(p.Source) == aScript; });
  auto* lookup =
      ForceNewLookup<TGSUBSingleLookup>((own ? ScriptTagToTrimmedString(aScript) : std::string("common")) + "_" + tag);
  AddPairs(ItemsOf(*lookup), pairs);
  lookup->SortItems();
  AddToFeature(aScript, aFeatureTag, lookup);
}

void TOpenTypeFeatureBuilder::AddStylisticSets() {
  // All numbers from 00 to 99 are tried; a set without glyphs returns early in
  // GenericSubstForScript and leaves no lookup.
  for (int n = 0; n <= 99; ++n) AddGenericSubst(OTTag(NumberedTag("ss", n)));
}

void TOpenTypeFeatureBuilder::AddSwash() { AddGenericSubst(OTTag("swsh")); }

void TOpenTypeFeatureBuilder::AddSalt() {
  // The first stylistic set also serves as stylistic alternates, so AddStylisticSets has to run
  // before this. If latn_ss01 is not there, only the glyphs with the suffix "salt" count.
  if (TAbstractFeatureSetLookup* first = FeatureSet().fLookups.FindByName("latn_ss01"))
    AddToFeature(cLatn, OTTag("salt"), first);
  AddGenericSubst(OTTag("salt"));
}

// --- character variants

void TOpenTypeFeatureBuilder::AddCharacterVariants() {
  TUpdateBracket bracket(FeatureSet());
  // The glyphs of each variant tag, wherever it stands among the suffixes.
  std::unordered_map<std::string, std::vector<int>> variants;
  ParseNames();
  for (int index = 0; index < GlyphCount(); ++index)
    for (const std::string& suffix : NameOf(index).SuffixList())
      if (suffix.size() == 4 && suffix.starts_with("cv") && IsAsciiDigit(suffix[2]) && IsAsciiDigit(suffix[3])) {
        std::vector<int>& glyphs = variants[suffix];
        // A name that repeats a tag still lists its glyph once, as indexes arrive in rising order.
        if (glyphs.empty() || glyphs.back() != index) glyphs.push_back(index);
      }
  for (int n = 0; n <= 99; ++n) {
    const std::string tag = NumberedTag("cv", n);
    auto* lookup = ForceNewLookup<TGSUBAlternateLookup>("latn_" + tag);
    TGSUBSimpleList& items = ItemsOf(*lookup);
    std::unordered_map<const TGlyphClass*, TGSUBSimpleItem*> bySource;
    // Asking the map for an unused tag adds an empty list, so the loop does nothing and the lookup
    // made above stays empty.
    for (int index : variants[tag]) {
      TComplexGlyphName name = NameOf(index);
      name.TrimSuffixes(tag);
      TGlyphContainer* source = GlyphNamed(name.GlyphName());
      if (!source) continue;
      TGlyphClass* input = SingleClass(source);
      // This is a reference into the map, so storing the new item below also records it. All
      // variants of one source thereby collect in a single item as its alternates.
      TGSUBSimpleItem*& item = bySource[input];
      if (!item) item = NewAlternateItem(items, input);
      item->fOutput->Add(SingleClass(Glyph(index)));
    }
    if (!KeepWhenFilled(lookup)) continue;
    // Users pick alternates by position, so the outputs are put in name order and do not depend on
    // where the glyphs stand in the font.
    for (int i = 0; i < items.Count(); ++i) items[i]->fOutput->SortByGlyphName();
    AddToFeature(cLatn, OTTag(tag), lookup);
  }
}

// The list owns the new item; the pointer returned is for filling it. The output is still empty,
// so each caller must add at least one alternate.
TGSUBSimpleItem* TOpenTypeFeatureBuilder::NewAlternateItem(TGSUBSimpleList& aItems, TGlyphClass* aInput) {
  TGSUBSimpleItem* item = aItems.NewItem();
  item->fInput->Add(aInput);
  item->fFlags.Include(TGSUBSimpleItemFlag::sifMarkedAsAlternate);
  return item;
}

// --- positional forms

void TOpenTypeFeatureBuilder::AddIMF(uint32_t aFeatureTag) {
  TUpdateBracket bracket(FeatureSet());
  const std::string tag = FeatureTagToString(aFeatureTag);
  // Medial is the starting value and serves "medi" and "med2". The test for "isol" must precede
  // the one for a leading i, which would otherwise make it initial; a leading f covers "fina",
  // "fin2" and "fin3".
  TDecompositionType form = TDecompositionType::dtMedial;
  if (aFeatureTag == OTTag("isol"))
    form = TDecompositionType::dtIsolated;
  else if (tag[0] == 'f')
    form = TDecompositionType::dtFinal;
  else if (tag[0] == 'i')
    form = TDecompositionType::dtInitial;
  // These three forms exist for Syriac only, so no other script is walked for them.
  const bool syriac = aFeatureTag == OTTag("med2") || aFeatureTag == OTTag("fin2") || aFeatureTag == OTTag("fin3");
  const std::vector<uint32_t> scripts = syriac ? std::vector<uint32_t>{OTTag("syrc")} : KnownScripts();
  for (uint32_t script : scripts) {
    auto* lookup = ForceNewLookup<TGSUBSingleLookup>(ScriptTagToString(script) + "_" + tag);
    SetScriptFlags(*lookup, script, false);
    TGSUBSimpleList& items = ItemsOf(*lookup);
    for (int index = 0; index < GlyphCount(); ++index) {
      TGlyphContainer* glyph = Glyph(index);
      TGlyphContainer* source = nullptr;
      const TUnicodeMapping* info = InfoOf(glyph);
      // A matching decomposition type settles the case, and the name is then not consulted. A form
      // of two letters, such as U+FEFB, fits neither branch below and yields no source here.
      if (info && info->DecompositionType == form) {
        // A presentation form: of one letter, or of a mark after a space.
        if (info->DecompositionMapping1 > 0x20 && info->DecompositionMapping2 <= 0)
          source = GlyphOf(info->DecompositionMapping1);
        else if (info->DecompositionMapping1 == 0x20 && info->DecompositionMapping2 > 0x20)
          source = GlyphOf(info->DecompositionMapping2);
      } else if (NameOf(index).LastSuffixEquals(tag)) {
        source = GlyphNamed(NameOf(index).GlyphNameWithoutLastSuffix());
      }
      // The source and the form must both suit the script, and a glyph must not be replaced by
      // itself.
      if (source && source != glyph && ScriptMatchesComplexFilter(script, ScriptOf(source)) &&
          ScriptMatchesComplexFilter(script, ScriptOf(glyph)))
        AddPairById(items, source, glyph);
    }
    PlaceWhenFilled(lookup, script, aFeatureTag);
  }
}

// --- ornaments

void TOpenTypeFeatureBuilder::AddOrnaments() {
  TUpdateBracket bracket(FeatureSet());
  TGlyphContainerList ornaments;
  TGlyphPairs letters;
  for (int index : GlyphsWithLastSuffix("ornm")) {
    TGlyphContainer* base = GlyphNamed(NameOf(index).GlyphNameWithoutLastSuffix());
    // An ornament whose base glyph does not exist is left out of both lookups.
    if (!base) continue;
    ornaments.push_back(Glyph(index));
    const int32_t cp = base->PreferredCodePoint();
    if ((cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z')) letters.push_back({base, Glyph(index)});
  }
  TGlyphContainer* bullet = GlyphOf(0x2022);
  if (bullet && !ornaments.empty()) {
    auto* lookup = ForceNewLookup<TGSUBAlternateLookup>("latn_ornm_bullet");
    // The lookup joins the feature before it has content. That works because the list of ornaments
    // is already known not to be empty.
    AddToFeature(cLatn, OTTag("ornm"), lookup);
    // The sort fixes the position of each alternate under the bullet, so it has to happen before
    // the outputs are added.
    ornaments.SortByCodePoint();
    TGSUBSimpleItem* item = NewAlternateItem(ItemsOf(*lookup), SingleClass(bullet));
    for (TGlyphContainer* ornament : ornaments) item->fOutput->Add(SingleClass(ornament));
  }
  if (!letters.empty()) {
    auto* lookup = ForceNewLookup<TGSUBSingleLookup>("latn_ornm_letters");
    AddToFeature(cLatn, OTTag("ornm"), lookup);
    AddPairs(ItemsOf(*lookup), letters);
  }
}

// --- access all alternates

void TOpenTypeFeatureBuilder::AddAalt() {
  TUpdateBracket bracket(FeatureSet());
  TOpenTypeFeatureSet& set = FeatureSet();
  auto* substitutes = ForceNewLookup<TGSUBSingleLookup>("aalt_substitutes");
  auto* alternates = ForceNewLookup<TGSUBAlternateLookup>("aalt_alternates");
  TGSUBSimpleList& singles = ItemsOf(*substitutes);
  TGSUBSimpleList& sets = ItemsOf(*alternates);
  std::unordered_map<const TGlyphClass*, TGSUBSimpleItem*> byInput;
  const auto add = [&](TGlyphContainer* aIn, TGlyphContainer* aOut) {
    // The input needs a code point of at least 0x20, so an alternate without one is not itself a
    // starting point. Its own colour layer glyphs are not alternates either.
    if (!aIn || !aOut || aIn->PreferredCodePoint() < 0x20 || aIn->ColorGlyphs().Contains(aOut)) return;
    TGlyphClass* input = SingleClass(aIn);
    TGSUBSimpleItem*& item = byInput[input];
    if (!item) item = NewAlternateItem(sets, input);
    TGlyphClass* output = SingleClass(aOut);
    // Several features may lead to the same glyph, but it is offered once. Alternates keep the
    // order in which the lookups bring them up.
    if (!item->fOutput->Contains(output)) item->fOutput->Add(output);
  };
  const ILayoutFont* font = set.fLayoutFont;
  // If the walk meets aalt_alternates itself, it finds only pairs that are already stored, and add
  // leaves those unchanged.
  for (int l = 0; l < set.fLookups.Count(); ++l) {
    TAbstractFeatureSetLookup& lookup = *set.fLookups[l];
    // The flat list needs the layout font, so without one the single substitutions are passed over
    // while the alternate lookups are still read.
    if (lookup.GetLookupKind() == TLookupKind::lkSingleSubstitution && font) {
      for (int s = 0; s < lookup.SubTables().Count(); ++s) {
        TFlatItemList flat(*font);
        static_cast<TGSUBSingleLookupSub&>(*lookup.SubTables()[s]).GetFlatList(flat);
        for (const TFlatListItem& entry : flat.fItems) add(entry.Left, entry.Right);
      }
    } else if (lookup.GetLookupKind() == TLookupKind::lkAlternate) {
      // Every alternate of an item counts: each output class holds one.
      for (int s = 0; s < lookup.SubTables().Count(); ++s) {
        const TGSUBSimpleList& items = static_cast<TAbstractGSUBSimpleLookupSub&>(*lookup.SubTables()[s]).Items();
        for (int i = 0; i < items.Count(); ++i) {
          const TGSUBSimpleItem& item = *items[i];
          // The next line takes the first input class by index, so an item without input has to be
          // skipped here.
          if (item.fInput->Count() == 0 || item.fOutput->Count() == 0) continue;
          for (TGlyphContainer* in : (*item.fInput)[0]->fGlyphs)
            for (int o = 0; o < item.fOutput->Count(); ++o)
              for (TGlyphContainer* out : (*item.fOutput)[o]->fGlyphs) add(in, out);
        }
      }
    }
  }
  // A glyph with one alternate is a plain substitute.
  for (int i = sets.Count() - 1; i >= 0; --i)
    if (sets[i]->fOutput->Count() == 1) {
      std::unique_ptr<TGSUBSimpleItem> item = sets.Extract(i);
      // The item now stands for a plain one-to-one substitution, so the mark set by
      // NewAlternateItem has to go before it changes lists.
      item->fFlags.Exclude(TGSUBSimpleItemFlag::sifMarkedAsAlternate);
      singles.Add(std::move(item));
    }
  for (TAbstractFeatureSetLookup* lookup :
       {static_cast<TAbstractFeatureSetLookup*>(substitutes), static_cast<TAbstractFeatureSetLookup*>(alternates)}) {
    // Either lookup may have stayed empty and is then not added. The plain substitutes are added
    // to the feature ahead of the sets of alternates.
    if (!KeepWhenFilled(lookup)) continue;
    set.AddLookupToFeature(OTTag("aalt"), lookup);
  }
}

}  // namespace vf
