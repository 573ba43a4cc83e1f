// The builder's shared machinery: glyph look-ups, lookups replaced by name,
// generated classes, feature placement and the item makers. The generators
// live in opentypefeaturebuildersubst.cpp (ligatures, localized and
// alternate forms), opentypefeaturebuildercaps.cpp (capitals, fractions,
// ordinals) and opentypefeaturebuilderpos.cpp (positioning).
#include "featurecode/opentypefeaturebuilder.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "font/complexglyphname.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/opentypescripts.h"
#include "fontdata/opentypetags.h"
#include "foundation/appsettings.h"
#include "foundation/unicodedata.h"
#include "layout/glyphclass.h"
#include "layout/layoutfont.h"
#include "layout/lookups/chainedcontextlookup.h"
#include "layout/lookups/contextrule.h"
#include "layout/lookups/gsubsimplelookupsub.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"
#include "outline/outlinebase.h"

namespace vf {

// The fast name search stays open for the builder's whole life and is closed by the destructor. It
// is opened first because the scan for narrow marks below already looks glyphs up by name.
TOpenTypeFeatureBuilder::TOpenTypeFeatureBuilder(TFontContainer& aFontContainer)
    : fFontContainer(&aFontContainer), fFeatureSet(&aFontContainer.GetFeatureSet()) {
  fFontContainer->BeginFastGlyphNameSearch();
  fScripts = std::make_unique<TOpenTypeScripts>(*fFontContainer);
  // The widest mark that has a narrow variant sets the widest base that
  // takes narrow marks.
  int widest = -1;
  for (int index : GlyphsWithLastSuffix("narrow")) {
    TGlyphContainer* mark = GlyphNamed(NameOf(index).GlyphNameWithoutSuffix());
    if (!mark || !mark->IsMarkEx()) continue;
    TOutlineBase* outline = mark->MainOutline();
    if (!outline) continue;
    // Measures the ink of the normal mark, not of its narrow variant, rounded to whole units. Two
    // such marks 380 and 412.6 wide give max(380, 413) = 413.
    widest = std::max(widest, static_cast<int>(std::lround(outline->BoundingBoxInk().Width())));
  }
  // With no usable pair widest is still -1, and fNarrowWidth keeps its initial value.
  if (widest > 0) fNarrowWidth = widest;
}

TOpenTypeFeatureBuilder::~TOpenTypeFeatureBuilder() {
  // Released in the reverse order of construction: the scripts were built on the font while the
  // name search was open.
  fScripts.reset();
  fFontContainer->EndFastGlyphNameSearch();
}

// Pairs BeginUpdate with EndUpdate by scope, so the feature set's update is closed also when a
// generator leaves by an exception.
TOpenTypeFeatureBuilder::TUpdateBracket::TUpdateBracket(TOpenTypeFeatureSet& aSet) : fSet(aSet) { fSet.BeginUpdate(); }

TOpenTypeFeatureBuilder::TUpdateBracket::~TUpdateBracket() { fSet.EndUpdate(); }

// --- glyphs

int TOpenTypeFeatureBuilder::GlyphCount() const { return fFontContainer->Count(); }

TGlyphContainer* TOpenTypeFeatureBuilder::Glyph(int aIndex) const { return fFontContainer->Items(aIndex); }

// Folds an empty name and an unknown one into nil, so that callers such as CollectSuffixPairs can
// pass a derived name without checking it first.
TGlyphContainer* TOpenTypeFeatureBuilder::GlyphNamed(const std::string& aName) const {
  TGlyphContainer* glyph = nullptr;
  if (aName.empty() || !fFontContainer->GlyphByName(aName, glyph)) return nullptr;
  return glyph;
}

// A negative code point stands for none, as in InfoOf, and answers nil without asking the font.
TGlyphContainer* TOpenTypeFeatureBuilder::GlyphOf(int32_t aCodePoint) const {
  TGlyphContainer* glyph = nullptr;
  if (aCodePoint < 0 || !fFontContainer->GlyphByCodepoint(aCodePoint, glyph)) return nullptr;
  return glyph;
}

// Fills the name cache on first use and again when the glyph count has changed. The count is the
// sole test, so the builder relies on glyph names and order staying as they are while the count is
// the same.
void TOpenTypeFeatureBuilder::ParseNames() {
  if (static_cast<int>(fNames.size()) == GlyphCount()) return;
  fNames.clear();
  fByLastSuffix.clear();
  fNames.reserve(static_cast<size_t>(GlyphCount()));
  for (int i = 0; i < GlyphCount(); ++i) {
    fNames.push_back(std::make_unique<TComplexGlyphName>(Glyph(i)->fName));
    // Positions in fNames are glyph indexes, and the lists hold those same indexes in ascending
    // order. If glyphs 4 and 9 both have the last suffix narrow, the entry for narrow is {4, 9}. A
    // name without suffixes gets no entry.
    if (!fNames.back()->SuffixList().empty()) fByLastSuffix[fNames.back()->LastSuffix()].push_back(i);
  }
}

// An index outside the cache raises std::out_of_range. The reference holds until the cache is
// rebuilt, that is, until a call after the glyph count has changed.
const TComplexGlyphName& TOpenTypeFeatureBuilder::NameOf(int aIndex) {
  ParseNames();
  return *fNames.at(static_cast<size_t>(aIndex));
}

const std::vector<int>& TOpenTypeFeatureBuilder::GlyphsWithLastSuffix(const std::string& aSuffix) {
  // A shared empty list lets the method return a reference for an unknown suffix without adding an
  // entry to the map.
  static const std::vector<int> cNone;
  ParseNames();
  auto it = fByLastSuffix.find(aSuffix);
  return it == fByLastSuffix.end() ? cNone : it->second;
}

const TUnicodeMapping* TOpenTypeFeatureBuilder::InfoOf(TGlyphContainer* aGlyph) {
  if (!aGlyph) return nullptr;
  const int32_t cp = aGlyph->PreferredCodePoint();
  return cp < 0 ? nullptr : UnicodeNames().GetUnicodeCodePointInfo(cp);
}

// Each bit of aMask stands for one general category, numbered by its enum value: category 3 is bit
// 1 << 3 = 8, so it passes mask 10 (8 + 2) but not mask 2. Mask 0 means no restriction and passes
// even a glyph without a code point, which a non-zero mask rejects. A category value must stay
// below 32 for the shift.
bool TOpenTypeFeatureBuilder::PassesMask(TGlyphContainer* aGlyph, uint32_t aMask) {
  if (aMask == 0) return true;
  const TUnicodeMapping* info = InfoOf(aGlyph);
  return info && (aMask & (1u << static_cast<unsigned>(info->GeneralCategory))) != 0;
}

uint32_t TOpenTypeFeatureBuilder::ScriptOf(TGlyphContainer* aGlyph) { return aGlyph->GetScriptEnum(); }

TGlyphOpenTypeType TOpenTypeFeatureBuilder::OTTypeOf(TGlyphContainer* aGlyph) const {
  // A working copy may hold glyph types of its own (a compiled project).
  if (const ILayoutFont* font = FeatureSet().fLayoutFont) return font->GlyphOTTypeUsed(aGlyph);
  return aGlyph->OTTypeUsed();
}

// Keeps the order of fScripts and leaves out those whose tag is not a known script tag.
std::vector<uint32_t> TOpenTypeFeatureBuilder::KnownScripts() const {
  std::vector<uint32_t> scripts;
  for (const TOpenTypeScript& script : *fScripts)
    if (IsKnownScriptTag(script.fScriptTag)) scripts.push_back(script.fScriptTag);
  return scripts;
}

// Nil when the feature set has no layout font, so callers must test the answer.
TGlyphAnchors* TOpenTypeFeatureBuilder::Anchors() const {
  const ILayoutFont* font = FeatureSet().fLayoutFont;
  return font ? font->GlyphAnchors() : nullptr;
}

// --- lookups, classes and features

TAbstractFeatureSetLookup* TOpenTypeFeatureBuilder::PlaceNewLookup(std::unique_ptr<TAbstractFeatureSetLookup> aLookup,
                                                                   const std::string& aName) {
  TOpenTypeFeatureSet& set = FeatureSet();
  // The search must come before the new lookup gets the name, or it could find the new one. Old
  // and new then share the name until the old one is deleted.
  TAbstractFeatureSetLookup* old = set.fLookups.FindByName(aName);
  TAbstractFeatureSetLookup* lookup = set.fLookups.Add(std::move(aLookup));
  lookup->SetName(aName);
  if (old) {
    // The new lookup takes the old one's place in the list, in its features
    // and in the rules that call it.
    set.ReplaceLookup(old, lookup, true, true);
    // Deleted only after ReplaceLookup has moved the references over; the other order would leave
    // nothing to take the place from.
    set.DeleteLookup(old);
  }
  // The lookup leaves here with a subtable, which KeepWhenFilled and AddRule rely on when they use
  // subtable 0 without a check.
  lookup->AddSubTable();
  return lookup;
}

void TOpenTypeFeatureBuilder::DeleteLookup(TAbstractFeatureSetLookup* aLookup) { FeatureSet().DeleteLookup(aLookup); }

// Judges the lookup by its first subtable. When the answer is false the lookup has been deleted,
// and the caller must not use the pointer again.
bool TOpenTypeFeatureBuilder::KeepWhenFilled(TAbstractFeatureSetLookup* aLookup) {
  if (aLookup->SubTables()[0]->GetEmpty()) {
    DeleteLookup(aLookup);
    return false;
  }
  aLookup->SortItems();
  return true;
}

void TOpenTypeFeatureBuilder::PlaceWhenFilled(TAbstractFeatureSetLookup* aLookup, uint32_t aScript,
                                              uint32_t aFeatureTag, bool aInclude) {
  // An excluded lookup is deleted even when it was filled. As PlaceNewLookup has by then removed
  // the older lookup of the same name, running a generator with aInclude off also clears what an
  // earlier run left. After this method the pointer may be dangling either way.
  if (!aInclude) {
    DeleteLookup(aLookup);
    return;
  }
  if (KeepWhenFilled(aLookup)) AddToFeature(aScript, aFeatureTag, aLookup);
}

// Replaces a class of the same name by a new one at the same position in the list. The position
// must be read before the removal.
TGlyphClass* TOpenTypeFeatureBuilder::ForceNewClass(const std::string& aName) {
  TGlyphClassList& classes = FeatureSet().fGlyphClasses;
  int at = -1;
  if (TGlyphClass* old = classes.GetClassByName(aName)) {
    at = classes.IndexOf(old);
    FeatureSet().RemoveClass(old);
  }
  // Despite its name, AddGlyphClass hands back a class the caller owns; it joins the list through
  // Insert or Add below.
  std::unique_ptr<TGlyphClass> fresh = classes.AddGlyphClass(TGlyphClassSource::gcsFont, aName);
  // The count is already one lower here. Of five classes with the old one at 2, four remain and
  // the new one is inserted at 2. With the old one at 4, the test 4 < 4 fails and appending puts
  // the new one at 4 again.
  if (at >= 0 && at < classes.Count()) return classes.Insert(at, std::move(fresh));
  return classes.Add(std::move(fresh));
}

TGlyphClass* TOpenTypeFeatureBuilder::ForceNewClass(const std::string& aName,
                                                    const std::vector<TGlyphContainer*>& aGlyphs) {
  TGlyphClass* fresh = ForceNewClass(aName);
  FillClass(*fresh, aGlyphs, false);
  return fresh;
}

// Unlike ForceNewClass, this does not remove a class that already has the name.
TGlyphClass* TOpenTypeFeatureBuilder::NamedClass(const std::string& aName) {
  return FeatureSet().fGlyphClasses.ForceByName(aName);
}

TGlyphClass* TOpenTypeFeatureBuilder::SingleClass(TGlyphContainer* aGlyph) {
  return FeatureSet().fGlyphClasses.ForceByGlyph(aGlyph);
}

// Refers to the glyph by its index in place of the glyph itself, so it belongs to item makers that
// work by id, such as AddPairById.
TGlyphClass* TOpenTypeFeatureBuilder::SingleClassById(TGlyphContainer* aGlyph) {
  return FeatureSet().fGlyphClasses.ForceByGlyphId(aGlyph->GlyphIndex());
}

void TOpenTypeFeatureBuilder::FillClass(TGlyphClass& aClass, const std::vector<TGlyphContainer*>& aGlyphs,
                                        bool aUnique) {
  for (TGlyphContainer* glyph : aGlyphs)
    if (aUnique)
      aClass.AddUniqueByGlyph(glyph);
    else
      aClass.AddGlyph(glyph);
}

void TOpenTypeFeatureBuilder::AddToFeature(uint32_t aScript, uint32_t aFeatureTag, TAbstractFeatureSetLookup* aLookup) {
  FeatureSet().AddLookupToFeature(aScript, aFeatureTag, aLookup, false);
}

// Builds the flags from zero and sets them as a whole, so flags set on the lookup before are
// replaced. A right-to-left script with aIgnoreMarks gets both bits, a left-to-right one without
// it gets 0.
void TOpenTypeFeatureBuilder::SetScriptFlags(TAbstractFeatureSetLookup& aLookup, uint32_t aScript, bool aIgnoreMarks) {
  uint16_t flags = aIgnoreMarks ? cLookupFlagIgnoreMarks : 0;
  if (IsRightToLeftScript(aScript)) flags |= cLookupFlagRightToLeft;
  aLookup.SetFlags(flags);
}

TOpenTypeFeatureLanguage& TOpenTypeFeatureBuilder::ForceLoclLanguage(uint32_t aScript, uint32_t aLanguage) {
  TOpenTypeFeatureScript& script = *FeatureSet().fScripts.ForceByEnum(aScript);
  // A language that is already there is returned untouched, so the default features are copied in
  // just once, and a feature taken out of the language later does not come back with the next
  // call.
  if (TOpenTypeFeatureLanguage* found = script.fLanguages.FindByTag(aLanguage)) return *found;
  // In OpenType a language with its own entry does not fall back on the script's default language,
  // so without the loop below, text in this language would lose the script's other features.
  TOpenTypeFeatureLanguage& language = *script.ForceLanguage(aLanguage);
  // A new language starts with what its script's default language does;
  // its localized forms are its own.
  if (script.fDefaultLanguage && script.fDefaultLanguage.get() != &language)
    for (int i = 0; i < script.fDefaultLanguage->fFeatures.Count(); ++i) {
      TOpenTypeFeature* feature = script.fDefaultLanguage->fFeatures[i];
      // The feature object itself is shared, not duplicated: a lookup added to it later works for
      // the default language and for this one.
      if (feature->fTag != OTTag("locl") && !language.fFeatures.Contains(feature)) language.fFeatures.Add(feature);
    }
  return language;
}

// Gives the language a locl feature of its own when it has none and returns the feature, so that
// the caller can pass it to ShareLoclFeature for further languages. Repeating the call with the
// same lookup changes nothing.
TOpenTypeFeature* TOpenTypeFeatureBuilder::AddLoclLookupToLanguage(uint32_t aScript, uint32_t aLanguage,
                                                                   TAbstractFeatureSetLookup* aLookup) {
  TOpenTypeFeatureLanguage& language = ForceLoclLanguage(aScript, aLanguage);
  TOpenTypeFeature* feature = language.fFeatures.FindByTag(OTTag("locl"));
  if (!feature) {
    feature = FeatureSet().AddFeature(OTTag("locl"), false);
    // A set can hold several locl features, one for each language or group of languages, so the
    // tag alone does not tell them apart.
    FeatureSet().fFeatures.ForceUniqueName(*feature);
    language.fFeatures.Add(feature);
  }
  feature->fLookups.AddUnique(aLookup);
  return feature;
}

// Lets a second language use what AddLoclLookupToLanguage built for a first one. If language A got
// feature F and B has no locl yet, B refers to F as well, and a lookup added for B later lands in
// F and so also works for A. If B has its own locl, just the lookup is added there. aFeature must
// already hold aLookup, since the sharing branch does not add it.
void TOpenTypeFeatureBuilder::ShareLoclFeature(uint32_t aScript, uint32_t aLanguage, TAbstractFeatureSetLookup* aLookup,
                                               TOpenTypeFeature* aFeature) {
  TOpenTypeFeatureLanguage& language = ForceLoclLanguage(aScript, aLanguage);
  if (TOpenTypeFeature* own = language.fFeatures.FindByTag(OTTag("locl")))
    own->fLookups.AddUnique(aLookup);
  else
    language.fFeatures.Add(aFeature);
}

// --- items

void TOpenTypeFeatureBuilder::AddPair(TGSUBSimpleList& aItems, TGlyphContainer* aSource, TGlyphContainer* aTarget) {
  TGSUBSimpleItem* item = aItems.NewItem();
  // Input and output are sequences of classes. One single-glyph class on each side makes a
  // one-to-one substitution, while several on the input side make a ligature, as in
  // AddCodePointItem.
  item->fInput->Add(SingleClass(aSource));
  item->fOutput->Add(SingleClass(aTarget));
}

void TOpenTypeFeatureBuilder::AddPairById(TGSUBSimpleList& aItems, TGlyphContainer* aSource, TGlyphContainer* aTarget) {
  TGSUBSimpleItem* item = aItems.NewItem();
  item->fInput->Add(SingleClassById(aSource));
  item->fOutput->Add(SingleClassById(aTarget));
}

void TOpenTypeFeatureBuilder::AddPairs(TGSUBSimpleList& aItems, const TGlyphPairs& aPairs) {
  for (const TGlyphPair& pair : aPairs) AddPair(aItems, pair.Source, pair.Target);
}

bool TOpenTypeFeatureBuilder::AddCodePointItem(TGSUBSimpleList& aItems, const std::vector<int32_t>& aInput,
                                               TGlyphContainer* aTarget, bool aWorkListTest) {
  if (!aTarget) return false;
  // With the test on, a target takes part once: it is skipped if it is already in fLigatures, and
  // joins that list below once its item exists.
  if (aWorkListTest && InWorkList(aTarget)) return false;
  std::vector<TGlyphContainer*> input;
  // All glyphs are found before an item is made, so a missing one leaves aItems unchanged. For
  // {0x66, 0x69} the item reads f, i on the input side; if the font has no i, no item is added and
  // the answer is false.
  for (int32_t cp : aInput) {
    TGlyphContainer* glyph = GlyphOf(cp);
    if (!glyph) return false;
    input.push_back(glyph);
  }
  TGSUBSimpleItem* item = aItems.NewItem();
  for (TGlyphContainer* glyph : input) item->fInput->Add(SingleClass(glyph));
  item->fOutput->Add(SingleClass(aTarget));
  if (aWorkListTest) fLigatures.AddUnique(aTarget);
  return true;
}

// Tries the part's name with the ligature's suffixes first. For f_i.alt that is f.alt; if the font
// has just a plain f, the answer is nil, because f is not a mark. aIndex must be a valid position
// in Ligatures().
TGlyphContainer* TOpenTypeFeatureBuilder::FindLigaturePart(const TComplexGlyphName& aName, int aIndex) const {
  if (TGlyphContainer* glyph = GlyphNamed(aName.LigatureWithSuffix(aIndex))) return glyph;
  // A mark need not carry the ligature's suffixes; any other part must.
  if (TGlyphContainer* plain = GlyphNamed(aName.LigatureWithoutSuffix(aIndex))) return IsMark(plain) ? plain : nullptr;
  // Reached only when neither of the two names above exists; a plain part that was refused for not
  // being a mark has already ended the search with nil.
  return GlyphNamed(aName.Ligatures()[static_cast<size_t>(aIndex)]);
}

bool TOpenTypeFeatureBuilder::IsMark(TGlyphContainer* aGlyph) const { return aGlyph->IsMarkEx(); }

bool TOpenTypeFeatureBuilder::AddGlyphNameLigature(TGSUBSimpleList& aItems, TGlyphContainer* aGlyph,
                                                   const TComplexGlyphName& aName, int aPartCount, bool aExact) {
  const int count = static_cast<int>(aName.Ligatures().size());
  // aPartCount is the exact number of parts with aExact and the minimum without it. For aPartCount
  // 2, f_f_i with its three parts is refused when exact and accepted otherwise.
  if (aExact ? count != aPartCount : count < aPartCount) return false;
  std::vector<TGlyphContainer*> parts;
  for (int i = 0; i < count; ++i) {
    TGlyphContainer* part = FindLigaturePart(aName, i);
    // One missing part drops the whole ligature; a shorter input would replace the wrong text.
    if (!part) return false;
    parts.push_back(part);
  }
  // A ligature may not begin with a mark. The list can be empty only when aPartCount is 0 or less,
  // and the test for that must come before front().
  if (parts.empty() || IsMark(parts.front())) return false;
  TGSUBSimpleItem* item = aItems.NewItem();
  for (TGlyphContainer* part : parts) item->fInput->Add(SingleClass(part));
  item->fOutput->Add(SingleClass(aGlyph));
  return true;
}

// As AddGlyphNameLigature, but with no demand on the number of parts and with a mark allowed in
// first place. Every part must still be found, and there must be at least one.
bool TOpenTypeFeatureBuilder::AddGlyphNameLigatureUnchecked(TGSUBSimpleList& aItems, TGlyphContainer* aGlyph,
                                                            const TComplexGlyphName& aName) {
  std::vector<TGlyphContainer*> parts;
  for (int i = 0; i < static_cast<int>(aName.Ligatures().size()); ++i) {
    TGlyphContainer* part = FindLigaturePart(aName, i);
    if (!part) return false;
    parts.push_back(part);
  }
  if (parts.empty()) return false;
  TGSUBSimpleItem* item = aItems.NewItem();
  for (TGlyphContainer* part : parts) item->fInput->Add(SingleClass(part));
  item->fOutput->Add(SingleClass(aGlyph));
  return true;
}

bool TOpenTypeFeatureBuilder::InWorkList(const TGlyphContainer* aGlyph) const {
  return std::find(fLigatures.begin(), fLigatures.end(), aGlyph) != fLigatures.end();
}

// The cast is unchecked, so the lookup must be a context or chained context one whose subtables
// derive from TAbstractContextBaseLookupSub.
void TOpenTypeFeatureBuilder::PrettyRuleNames(TAbstractFeatureSetLookup& aLookup) {
  for (int i = 0; i < aLookup.SubTables().Count(); ++i)
    static_cast<TAbstractContextBaseLookupSub&>(*aLookup.SubTables()[i]).CreatePrettyRuleNames(false);
}

// Appends one rule to subtable 0, whose type the cast takes for granted. For the text a b before
// the input, aBackTrack is {b, a}. Without aCall the rule matches but calls no lookup; as matching
// stops at the first rule that fits, this serves as an exception to the rules added after it,
// which makes the order of calls matter.
TContextRule* TOpenTypeFeatureBuilder::AddRule(TAbstractFeatureSetLookup& aLookup, const TClassList& aBackTrack,
                                               const TClassList& aInput, const TClassList& aLookAhead,
                                               TAbstractFeatureSetLookup* aCall) {
  auto& sub = static_cast<TAbstractContextBaseLookupSub&>(*aLookup.SubTables()[0]);
  auto rule = std::make_unique<TContextRule>(&FeatureSet());
  // The backtrack is written nearest to the input first, as it is stored.
  for (TGlyphClass* c : aBackTrack) rule->fBackTrack.Add(c);
  for (TGlyphClass* c : aInput) rule->fInput.Add(c);
  for (TGlyphClass* c : aLookAhead) rule->fLookAhead.Add(c);
  if (aCall) rule->fSubstTables.Add(aCall, 0);
  // The subtable owns the rule; the pointer returned is for further changes to it.
  return sub.fRules.Add(std::move(rule));
}

// Builds a class sequence such as Repeat(c, 2, {d}) = {c, c, d}. A negative count is raised to 0
// and yields just the tail; cast to size_t as it is, it would ask for an enormous list.
TOpenTypeFeatureBuilder::TClassList TOpenTypeFeatureBuilder::Repeat(TGlyphClass* aClass, int aCount,
                                                                    const TClassList& aTail) {
  TClassList list(static_cast<size_t>(std::max(aCount, 0)), aClass);
  list.insert(list.end(), aTail.begin(), aTail.end());
  return list;
}

void TOpenTypeFeatureBuilder::CollectSuffixPairs(const std::string& aSuffix, uint32_t aMask, TGlyphPairs& aPairs) {
  std::unordered_set<const TGlyphContainer*> taken;
  // Sources that are already paired count as taken, so over several calls on one list the first
  // pair of a source wins, and the order of the suffixes sets their priority.
  for (const TGlyphPair& pair : aPairs) taken.insert(pair.Source);
  // The loop runs over a list inside the name cache while NameOf checks that cache again, so no
  // glyph may be added or removed during the loop.
  for (int index : GlyphsWithLastSuffix(aSuffix)) {
    TGlyphContainer* source = GlyphNamed(NameOf(index).GlyphNameWithoutLastSuffix());
    // The insertion stands last, so that a source is marked as taken only when it has passed the
    // other tests and its pair is really added.
    if (!source || !PassesMask(source, aMask) || !taken.insert(source).second) continue;
    aPairs.push_back({source, Glyph(index)});
  }
}

// --- the designer's choice of generators

void GenerateChosenFeatures(TOpenTypeFeatureBuilder& aBuilder, const TAppSettings& aChoices) {
  const TAppSettings& c = aChoices;
  // The order of these calls matters: PlaceNewLookup appends a lookup that replaces none, and
  // OpenType applies lookups in list order, so moving a generator can change which substitution
  // acts first.
  if (c.OpenTypeGeneratorIncludeLoclCustom) aBuilder.AddLoclCustom();
  if (c.OpenTypeGeneratorIncludeLoclCommon) aBuilder.AddLoclCommon();
  // This call and the next two are made even when the choice is off and receive it as an argument.
  // Putting them behind an if like their neighbours would skip what they do for false.
  aBuilder.AddLigaturesLiga(c.OpenTypeGeneratorIncludeLiga);
  aBuilder.AddHist(c.OpenTypeGeneratorIncludeHlig);
  aBuilder.AddLigaturesHlig(c.OpenTypeGeneratorIncludeHlig);
  if (c.OpenTypeGeneratorIncludeDlig) aBuilder.AddLigaturesDlig();
  if (c.OpenTypeGeneratorIncludeAnchorBased) aBuilder.AddAnchorBased();
  if (c.OpenTypeGeneratorIncludeFractions) aBuilder.AddFractions(c.OpenTypeGeneratorIncludeFractionsAdv);
  if (c.OpenTypeGeneratorIncludeAltFractions) aBuilder.AddAltFractions();
  if (c.OpenTypeGeneratorIncludeOrnaments) aBuilder.AddOrnaments();
  if (c.OpenTypeGeneratorIncludeCapitalSpacing)
    aBuilder.AddCapitalSpacing(c.OpenTypeGeneratorCPSPKind, c.OpenTypeGeneratorCPSPPerc / 100);
  // One choice makes two features: c2sc for capitals and smcp for lower-case letters. The petite
  // capitals below follow the same pattern.
  if (c.OpenTypeGeneratorIncludeSmallCapitals) {
    aBuilder.AddCapitals(OTTag("c2sc"));
    aBuilder.AddCapitals(OTTag("smcp"));
  }
  if (c.OpenTypeGeneratorIncludePetiteCapitals) {
    aBuilder.AddCapitals(OTTag("c2pc"));
    aBuilder.AddCapitals(OTTag("pcap"));
  }
  if (c.OpenTypeGeneratorIncludeStylisticSets) aBuilder.AddStylisticSets();
  if (c.OpenTypeGeneratorIncludeSalt) aBuilder.AddSalt();
  if (c.OpenTypeGeneratorIncludeCharacterVariants) aBuilder.AddCharacterVariants();
  if (c.OpenTypeGeneratorIncludeOrdinals) aBuilder.AddOrdinals(c.OpenTypeGeneratorIncludeOrdinalsExt);
  if (c.OpenTypeGeneratorIncludeSwsh) aBuilder.AddSwash();
  // Features that need nothing but their tag share one generator. The table's order is the order
  // of the calls, and a further feature of this kind takes one more row.
  const struct {
    bool fInclude;
    const char* fTag;
  } generic[] = {{c.OpenTypeGeneratorIncludeSinf, "sinf"}, {c.OpenTypeGeneratorIncludeZero, "zero"},
                 {c.OpenTypeGeneratorIncludeNalt, "nalt"}, {c.OpenTypeGeneratorIncludeCase, "case"},
                 {c.OpenTypeGeneratorIncludeSubs, "subs"}, {c.OpenTypeGeneratorIncludeSups, "sups"},
                 {c.OpenTypeGeneratorIncludeTitl, "titl"}, {c.OpenTypeGeneratorIncludeLnum, "lnum"},
                 {c.OpenTypeGeneratorIncludeOnum, "onum"}, {c.OpenTypeGeneratorIncludePnum, "pnum"},
                 {c.OpenTypeGeneratorIncludeTnum, "tnum"}};
  for (const auto& g : generic)
    if (g.fInclude) aBuilder.AddGenericSubst(OTTag(g.fTag));
  if (c.OpenTypeGeneratorIncludeCursive) aBuilder.AddCursivePositioning();
  if (c.OpenTypeGeneratorIncludeInit) aBuilder.AddIMF(OTTag("init"));
  // The medial choice also covers med2, as the final one covers fin2 and fin3, so these extra
  // forms have no switches of their own.
  if (c.OpenTypeGeneratorIncludeMedi) {
    aBuilder.AddIMF(OTTag("medi"));
    aBuilder.AddIMF(OTTag("med2"));
  }
  if (c.OpenTypeGeneratorIncludeFina)
    for (const char* tag : {"fina", "fin2", "fin3"}) aBuilder.AddIMF(OTTag(tag));
  if (c.OpenTypeGeneratorIncludeIsol) aBuilder.AddIMF(OTTag("isol"));
  // Stays last: aalt is meant to give access to the alternates of the other features, which by
  // then have been generated.
  if (c.OpenTypeGeneratorIncludeAalt) aBuilder.AddAalt();
}

}  // namespace vf
