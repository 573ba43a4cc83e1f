// The editing operations of the feature set: creating and wiring scripts,
// language systems, features and lookups; deleting, removing and replacing
// items so that nothing points at a freed item; the passes over masters,
// glyphs and names; and the splitting of overlapping feature variations.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fontdata/geometryhelpers.h"
#include "fontdata/opentypetags.h"
#include "layout/glyphnamedata.h"
#include "layout/layoutfont.h"
#include "layout/opentypefeatureset.h"
#include "variation/variationaxes.h"

namespace vf {

namespace {

// The default language system first (when there is one), then the others.
template <class Op>
void ForEachLanguageSystem(TOpenTypeFeatureScript& aScript, Op aOp) {
  if (aScript.fDefaultLanguage) aOp(*aScript.fDefaultLanguage);
  // aOp runs inside a walk over the script's languages, so it must not add or remove any of them.
  for (const auto& language : aScript.fLanguages.Items()) aOp(*language);
}

template <class Op>
void ForEachLanguageSystem(TOpenTypeFeatureScriptList& aScripts, Op aOp) {
  for (const auto& script : aScripts.Items()) ForEachLanguageSystem(*script, aOp);
}

// aNew in place of the first aOld of the list, unless aNew is there already.
template <class List, class T>
void ReplaceFirst(List& aList, const T* aOld, T* aNew) {
  // Remove answers the place the old item had, or a negative number when it was absent. In [A, B]
  // with A to C the place is 0 and the result [C, B]; in [A, C] the old item just goes and [C] is
  // left.
  const int at = aList.Remove(aOld);
  if (at >= 0 && !aList.Contains(aNew)) aList.Insert(at, aNew);
}

}  // namespace

// --- creating and wiring

TOpenTypeFeature* TOpenTypeFeatureSet::AddFeature(uint32_t aTag, bool aAtFront) {
  // The list takes ownership and the caller gets a plain pointer that is good until the feature is
  // deleted. Insertion at the front moves every other feature one position on.
  auto feature = std::make_unique<TOpenTypeFeature>(this, aTag);
  return aAtFront ? fFeatures.Insert(0, std::move(feature)) : fFeatures.Add(std::move(feature));
}

TOpenTypeFeature* TOpenTypeFeatureSet::AddVarFeature(uint32_t aTag) {
  // These features live in a list of their own, so passes that walk only fFeatures, such as
  // ForceFeatureLookupOrder, do not reach them.
  return fVariationFeatures.Add(std::make_unique<TOpenTypeFeature>(this, aTag));
}

TOpenTypeFeatureScript* TOpenTypeFeatureSet::AddScript(uint32_t aTag) {
  TOpenTypeFeatureScript* script = fScripts.Add(std::make_unique<TOpenTypeFeatureScript>(this, aTag));
  // Sorting moves the owning pointers and not the scripts, so the pointer taken before it can
  // still be returned.
  fScripts.SortByTag();
  return script;
}

TOpenTypeFeatureLanguage* TOpenTypeFeatureSet::AddLanguage(TOpenTypeFeatureScript& aScript, uint32_t aTag) {
  return aScript.AddLanguage(aTag);
}

// Takes the first one each time until none is left, which keeps their order and puts them behind
// the existing lookups. Ownership moves along with them.
void TOpenTypeFeatureSet::MoveRevToActualLookups() {
  while (fTempRevLookups.Count() > 0) fLookups.Add(fTempRevLookups.Extract(0));
}

TAbstractFeatureSetLookup* TOpenTypeFeatureSet::CloneLookup(const TAbstractFeatureSetLookup& aLookup) {
  std::unique_ptr<TAbstractFeatureSetLookup> copy = CreateLookup(aLookup.GetLookupKind());
  const int at = fLookups.IndexOf(&aLookup);
  // The copy goes right behind its original, for example to position 5 for a lookup at 4. A lookup
  // that is not in this set's list gives a negative position, and its copy goes to the front.
  TAbstractFeatureSetLookup* lookup = fLookups.Insert(at < 0 ? 0 : at + 1, std::move(copy));
  lookup->Clone(aLookup);
  // Runs after Clone, so the name tested is the one the copy ends up with.
  fLookups.ForceUniqueName(*lookup, false);
  return lookup;
}

void TOpenTypeFeatureSet::AddFeatureToAll(TOpenTypeFeature* aFeature) {
  if (!aFeature) return;
  ForEachLanguageSystem(fScripts, [&](TOpenTypeFeatureLanguage& aLanguage) {
    // The test is by tag and not by pointer: a language system with another feature of this tag
    // keeps that one and does not get aFeature.
    if (!aLanguage.ContainsFeature(aFeature->fTag)) aLanguage.fFeatures.Add(aFeature);
  });
}

namespace {

// The lookup joins the feature of the tag in every language system of one
// script. When the default language system has no such feature it
// references aShared, or a new feature that gets the lookup; the other
// language systems without the tag reference the same. When it has one, the
// other language systems without the tag each get a new feature. Answers the
// default language system's feature.
TOpenTypeFeature* JoinScript(TOpenTypeFeatureSet& aSet, TOpenTypeFeatureScript& aScript, uint32_t aTag,
                             TAbstractFeatureSetLookup* aLookup, bool aClear, TOpenTypeFeature* aShared) {
  // Safe to repeat on a feature that several language systems share: with aClear the list is
  // emptied and refilled with the one lookup, without it AddUnique keeps a second entry out.
  const auto addTo = [&](TOpenTypeFeature* aFeature) {
    if (aClear) aFeature->fLookups.Clear();
    aFeature->fLookups.AddUnique(aLookup);
  };
  const auto newFeature = [&] {
    TOpenTypeFeature* feature = aSet.AddFeature(aTag, false);
    aSet.fFeatures.ForceUniqueName(*feature);
    addTo(feature);
    return feature;
  };
  TOpenTypeFeatureLanguage* defaultLanguage = aScript.ForceLanguage(DefaultLanguageSystemTag);
  TOpenTypeFeature* result = defaultLanguage->fFeatures.FindByTag(aTag);
  const bool own = result != nullptr;
  if (own) {
    addTo(result);
  } else {
    // aShared is referenced as it is, without addTo, so it must carry the lookup already.
    // AddLookupToFeature sees to that by passing the feature its first call answered.
    result = aShared ? aShared : newFeature();
    defaultLanguage->fFeatures.Add(result);
  }
  for (const auto& language : aScript.fLanguages.Items()) {
    // Suppose the default has no liga, language X has its own and Y has none: X's feature gets the
    // lookup, and Y references the feature the default was just given. If the default did have
    // one, Y would get a new feature holding only this lookup.
    if (TOpenTypeFeature* feature = language->fFeatures.FindByTag(aTag))
      addTo(feature);
    else
      language->fFeatures.Add(own ? newFeature() : result);
  }
  return result;
}

}  // namespace

void TOpenTypeFeatureSet::AddLookupToFeature(uint32_t aScriptTag, uint32_t aFeatureTag,
                                             TAbstractFeatureSetLookup* aLookup, bool aClear) {
  if (!aLookup) return;
  // The Latin script is wired first, because its default language system's feature is what the
  // DFLT script may share below.
  TOpenTypeFeature* latin = JoinScript(*this, *fScripts.ForceByEnum(aScriptTag), aFeatureTag, aLookup, aClear, nullptr);
  if (aScriptTag != OTTag("latn")) return;
  // DFLT is served only if it exists; it is not created for the purpose. Where its default
  // language system lacks the tag it references the Latin feature, so both scripts point at one
  // object and not at two equal ones.
  if (TOpenTypeFeatureScript* fallback = fScripts.FindByTag(OTTag("DFLT")))
    JoinScript(*this, *fallback, aFeatureTag, aLookup, aClear, latin);
}

void TOpenTypeFeatureSet::AddLookupToFeature(uint32_t aFeatureTag, TAbstractFeatureSetLookup* aLookup,
                                             int aDirection) {
  if (!aLookup) return;
  // Made when the first language system without the tag turns up, then used for all later ones
  // across the scripts. With three language systems of which one has kern, that one keeps its own
  // feature and the other two share a single new one; if all have it, none is made.
  TOpenTypeFeature* shared = nullptr;
  for (const auto& script : fScripts.Items()) {
    if (!ScriptFitsDirection(script->fTag, aDirection)) continue;
    // Comes before the walk so that the default language system takes part in it.
    script->ForceLanguage(DefaultLanguageSystemTag);
    ForEachLanguageSystem(*script, [&](TOpenTypeFeatureLanguage& aLanguage) {
      TOpenTypeFeature* feature = aLanguage.fFeatures.FindByTag(aFeatureTag);
      if (!feature) {
        if (!shared) {
          shared = AddFeature(aFeatureTag, false);
          fFeatures.ForceUniqueName(*shared);
        }
        feature = shared;
        aLanguage.fFeatures.Add(feature);
      }
      // The shared feature passes here once per language system that references it; AddUnique
      // keeps the lookup from being listed more than once.
      feature->fLookups.AddUnique(aLookup);
    });
  }
}

TOpenTypeFeature* TOpenTypeFeatureSet::FindFeature(uint32_t aScript, uint32_t aLanguage, uint32_t aFeatureTag) {
  TOpenTypeFeatureScript* script = fScripts.FindByTag(aScript);
  // An unknown script gives null, as does a language system without a feature of the tag.
  if (!script) return nullptr;
  return script->ForceLanguage(aLanguage)->fFeatures.FindByTag(aFeatureTag);
}

bool TOpenTypeFeatureSet::FeatureInRTL(const TOpenTypeFeature* aFeature) const {
  for (const auto& script : fScripts.Items())
    if (IsRightToLeftScript(script->fTag) && script->ContainsFeature(aFeature)) return true;
  return false;
}

// --- deleting, removing, replacing

void TOpenTypeFeatureSet::DeleteFeature(TOpenTypeFeature* aFeature) {
  if (!aFeature) return;
  // The references go before the feature does: fFeatures owns it, and its Remove further down
  // frees it. In the other order the language systems and variations would hold a dangling
  // pointer.
  ForEachLanguageSystem(fScripts, [&](TOpenTypeFeatureLanguage& aLanguage) { aLanguage.fFeatures.RemoveAll(aFeature); });
  fVariations.DeleteFeature(aFeature);
  fFeatures.Remove(aFeature);
  Recount();
}

void TOpenTypeFeatureSet::RemoveFeature(TOpenTypeFeature* aFeature) {
  if (!aFeature) return;
  // Unlike DeleteFeature this only unhooks the feature from the language systems; it stays in
  // fFeatures and in the variations.
  ForEachLanguageSystem(fScripts, [&](TOpenTypeFeatureLanguage& aLanguage) { aLanguage.fFeatures.Remove(aFeature); });
  Recount();
}

void TOpenTypeFeatureSet::DeleteLanguage(TOpenTypeFeatureLanguage* aLanguage) {
  if (!aLanguage) return;
  // The parent is fetched first because a successful Remove frees aLanguage. The script holds its
  // default language system apart from the list, so when the list does not have aLanguage, that
  // pointer is compared and reset.
  TOpenTypeFeatureLanguageList& parent = *aLanguage->fParent;
  if (!parent.Remove(aLanguage) && parent.fParent && parent.fParent->fDefaultLanguage.get() == aLanguage)
    parent.fParent->fDefaultLanguage.reset();
  Recount();
}

void TOpenTypeFeatureSet::DeleteScript(TOpenTypeFeatureScript* aScript) {
  // Counting again is needed only if the script was really in the list.
  if (fScripts.Remove(aScript)) Recount();
}

void TOpenTypeFeatureSet::DeleteVariation(TOpenTypeFeatureVariation* aVariation) {
  if (fVariations.Remove(aVariation)) Recount();
}

void TOpenTypeFeatureSet::RemoveLookup(TAbstractFeatureSetLookup* aLookup) {
  if (!aLookup) return;
  // Features, variation features, other lookups and the reverse copies are the places that can
  // point at the lookup. The lookup itself stays in fLookups, now unused; DeleteLookup goes on to
  // free it.
  fFeatures.RemoveLookup(aLookup);
  fVariationFeatures.RemoveLookup(aLookup);
  fLookups.RemoveLookup(aLookup);
  fTempRevLookups.RemoveLookup(aLookup);
  Recount();
}

void TOpenTypeFeatureSet::DeleteLookup(TAbstractFeatureSetLookup* aLookup) {
  if (!aLookup) return;
  // Must come before the Remove below, which frees the lookup while the features and other lookups
  // would still refer to it.
  RemoveLookup(aLookup);
  fLookups.Remove(aLookup);
}

// A name that is not found becomes a null pointer, which the other overload ignores.
void TOpenTypeFeatureSet::DeleteLookup(const std::string& aLookupName) { DeleteLookup(fLookups.FindByName(aLookupName)); }

void TOpenTypeFeatureSet::RemoveEmptyLookups() {
  // Subtables go first, so that a lookup left without any can be taken by the second step.
  fLookups.DeleteEmptySubTables();
  fLookups.DeleteEmptyLookups();
}

void TOpenTypeFeatureSet::ReplaceFeature(TOpenTypeFeature* aOld, TOpenTypeFeature* aNew) {
  // Both must exist and differ; the old feature is not deleted here, only its references are moved
  // to the new one.
  if (!aOld || !aNew || aOld == aNew) return;
  ForEachLanguageSystem(fScripts, [&](TOpenTypeFeatureLanguage& aLanguage) { ReplaceFirst(aLanguage.fFeatures, aOld, aNew); });
  fVariations.ReplaceFeature(aOld, aNew);
}

void TOpenTypeFeatureSet::ReplaceLookup(TAbstractFeatureSetLookup* aOld, TAbstractFeatureSetLookup* aNew,
                                        bool aRecursive, bool aSwap) {
  if (!aOld || !aNew || aOld == aNew) return;
  LogReplacement(*aOld, *aNew);
  if (aSwap) {
    const int i = fLookups.IndexOf(aOld), j = fLookups.IndexOf(aNew);
    if (i >= 0 && j >= 0) {
      const int first = std::min(i, j), last = std::max(i, j);
      // Exchanges the two places with two moves. For [K, A, M, B] with A and B, first is 1 and
      // last is 3: moving 3 to 1 gives [K, B, A, M], which pushes A to first + 1 = 2, and moving 2
      // to 3 gives [K, B, M, A].
      fLookups.Move(last, first);
      fLookups.Move(first + 1, last);
    }
  }
  for (TOpenTypeFeatureList* features : {&fFeatures, &fVariationFeatures})
    for (const auto& feature : features->Items()) ReplaceFirst(feature->fLookups, aOld, aNew);
  // Without aRecursive only the features change, and lookups that call the old one go on calling
  // it.
  if (aRecursive) {
    const TLookupReplacements map{{aOld, aNew}};
    fLookups.ForEach([&](TAbstractFeatureSetLookup& aLookup) { aLookup.ReplaceLookups(map); });
  }
  if (LogsDebug()) LogDebug("Replaced lookup!", {});
}

void TOpenTypeFeatureSet::ReplaceLookups(const TLookupReplacements& aMap) {
  // Needed beyond saving work: the first entry of the map is read further down.
  if (aMap.empty()) return;
  if (LogsDebug())
    for (const auto& [old, replacement] : aMap) LogReplacement(*old, *replacement);
  for (TOpenTypeFeatureList* features : {&fFeatures, &fVariationFeatures})
    for (const auto& feature : features->Items()) feature->fLookups.ReplaceLookups(aMap);
  // Has to precede the removal below. Rules calling an old lookup are pointed at its replacement
  // here; after a removal there would be no such rules left to redirect.
  fLookups.ForEach([&](TAbstractFeatureSetLookup& aLookup) { aLookup.ReplaceLookups(aMap); });
  // The lookups of the list call no old lookup now: a removal of one drops
  // only the context subtables without rules, as the removal of each would.
  fLookups.RemoveLookup(const_cast<TAbstractFeatureSetLookup*>(aMap.begin()->first));
  // The reverse copies lose the rules that call an old lookup.
  if (fTempRevLookups.Count() > 0)
    for (const auto& entry : aMap) fTempRevLookups.RemoveLookup(const_cast<TAbstractFeatureSetLookup*>(entry.first));
  // One count for the whole map, where a RemoveLookup call per old lookup would count each time.
  Recount();
}

void TOpenTypeFeatureSet::LogReplacement(const TAbstractFeatureSetLookup& aOld, const TAbstractFeatureSetLookup& aNew) const {
  // Leaves before the argument list, with its names and class names, is put together.
  if (!LogsDebug()) return;
  LogDebug("Replacing lookup! OLD: %s (%s) at %.8x   NEW: %s (%s) at %.8x",
           {aOld.fName, aOld.ClassName(), static_cast<int64_t>(reinterpret_cast<uintptr_t>(&aOld)), aNew.fName,
            aNew.ClassName(), static_cast<int64_t>(reinterpret_cast<uintptr_t>(&aNew))});
}

namespace {

// The class leaves the lists that refer to classes without a lookup's say:
// the GDEF lists and the compiler's sub-class lists.
void DropClassReferences(TOpenTypeFeatureSet& aSet, TGlyphClass* aClass) {
  aSet.fAttachClasses.RemoveAll(aClass);
  aSet.fFilterClasses.RemoveAll(aClass);
  // fSubClasses is null for classes without such a list.
  for (const auto& c : aSet.fGlyphClasses.Items())
    if (c->fSubClasses) c->fSubClasses->RemoveAll(aClass);
}

}  // namespace

void TOpenTypeFeatureSet::RemoveClass(TGlyphClass* aClass) {
  // Single classes and classes that are not in this set's list are left alone.
  if (!aClass || aClass->IsSingleClass() || fGlyphClasses.IndexOf(aClass) < 0) return;
  // Everything that refers to the class lets go of it first; the last line frees it.
  fLookups.RemoveClass(aClass);
  fTempRevLookups.RemoveClass(aClass);
  DropClassReferences(*this, aClass);
  fGlyphClasses.Remove(aClass);
}

void TOpenTypeFeatureSet::BreakClass(TGlyphClass* aClass) {
  if (!aClass || aClass->IsSingleClass()) return;
  // The work is done by the lookups; the class itself stays in fGlyphClasses.
  fLookups.ForEach([&](TAbstractFeatureSetLookup& aLookup) { aLookup.BreakClass(aClass); });
}

void TOpenTypeFeatureSet::BreakReferencedClasses() {
  // Counting down keeps the classes still to be visited at their positions if the list changes at
  // or behind the current one.
  for (int i = fGlyphClasses.Count() - 1; i >= 0; --i) BreakClass(fGlyphClasses[i]);
}

void TOpenTypeFeatureSet::DeleteEmptyGlyphClasses() {
  for (int i = fGlyphClasses.Count() - 1; i >= 0; --i) {
    TGlyphClass* c = fGlyphClasses[i];
    if (c->Count() > 0) continue;
    // The same order as in RemoveClass, with the freeing last. Here empty single classes go as
    // well, which RemoveClass would pass over.
    fLookups.RemoveClass(c);
    fTempRevLookups.RemoveClass(c);
    DropClassReferences(*this, c);
    // Frees c, so it cannot be used after this; since the loop counts down, the gap shifts only
    // classes already visited.
    fGlyphClasses.Delete(i);
  }
}

void TOpenTypeFeatureSet::DeleteAnchorClass(TAnchorClass* aClass) {
  if (!aClass) return;
  // Lookups and glyph anchors give up the class before the list frees it. RemoveAnchorClass alone
  // covers just the lookups and keeps both the class and the glyphs' anchors.
  RemoveAnchorClass(aClass);
  if (fAnchors) fAnchors->DeleteClassReferences(aClass);
  fAnchorClasses.Remove(aClass);
}

void TOpenTypeFeatureSet::RemoveAnchorClass(TAnchorClass* aClass) {
  fLookups.ForEach([&](TAbstractFeatureSetLookup& aLookup) { aLookup.RemoveAnchorClass(aClass); });
}

void TOpenTypeFeatureSet::ReplaceAnchorClass(TAnchorClass* aOld, TAnchorClass* aNew) {
  fLookups.ForEach([&](TAbstractFeatureSetLookup& aLookup) { aLookup.ReplaceAnchorClass(aOld, aNew); });
}

// --- masters and variation layers

void TOpenTypeFeatureSet::ForceDefault(TFontMaster* aMaster) {
  fLookups.ForEach([&](TAbstractFeatureSetLookup& aLookup) { aLookup.ForceDefault(aMaster); });
  // fAnchors is null for a feature set without anchors, hence this test in each of the passes.
  if (fAnchors) fAnchors->ForceDefault(aMaster);
}

void TOpenTypeFeatureSet::ForceIntersections() {
  fLookups.ForEach([](TAbstractFeatureSetLookup& aLookup) { aLookup.ForceIntersections(); });
  if (fAnchors) fAnchors->ForceIntersections();
}

void TOpenTypeFeatureSet::DeleteVarLayers() {
  fLookups.ForEach([](TAbstractFeatureSetLookup& aLookup) { aLookup.DeleteVarLayers(); });
  if (fAnchors) fAnchors->DeleteVarLayers();
  // The variations reference lookups too, so the counts are taken anew once they are gone.
  fVariations.Clear();
  Recount();
}

void TOpenTypeFeatureSet::DeleteMaster(TFontMaster* aFontMaster) {
  fLookups.ForEach([&](TAbstractFeatureSetLookup& aLookup) { aLookup.DeleteMaster(aFontMaster); });
  if (fAnchors) fAnchors->DeleteMaster(aFontMaster);
}

void TOpenTypeFeatureSet::Reinterpolate(TFontMaster* aFontMaster) {
  fLookups.ForEach([&](TAbstractFeatureSetLookup& aLookup) { aLookup.Reinterpolate(aFontMaster); });
  if (fAnchors) fAnchors->Reinterpolate(aFontMaster);
}

void TOpenTypeFeatureSet::ImportMaster(TFontMaster* aDstMaster, const TOpenTypeFeatureSet& aSrcFeatureSet,
                                       TBaseLayer* aSrcMaster) {
  // Anchors are imported only when both feature sets have them.
  if (fAnchors && aSrcFeatureSet.fAnchors) fAnchors->ImportMaster(aDstMaster, *aSrcFeatureSet.fAnchors, aSrcMaster);
  for (const auto& source : aSrcFeatureSet.fLookups.Items()) {
    TAbstractFeatureSetLookup* lookup = fLookups.FindByName(source->fName);
    // Lookups are paired by name, and a pair counts only if the kinds agree as well. A source
    // lookup without a partner is skipped, not created.
    if (lookup && lookup->GetLookupKind() == source->GetLookupKind())
      lookup->ImportMaster(aDstMaster, source.get(), aSrcMaster);
  }
}

// --- glyphs

// The classes about to go leave the GDEF lists too, which would otherwise
// point at freed classes.
void TOpenTypeFeatureSet::DeleteMarkedGlyphs() {
  // The lookups run first, while the marked classes still exist and can be looked at; CleanClasses
  // frees them afterwards.
  fLookups.ForEach([](TAbstractFeatureSetLookup& aLookup) { aLookup.DeleteMarkedGlyphs(); });
  for (const auto& c : fGlyphClasses.Items())
    if (c->fFlags.Contains(TGlyphClassFlag::kgfMarkedForDeletion)) DropClassReferences(*this, c.get());
  fGlyphClasses.CleanClasses(TGlyphClassCleanFlags{TGlyphClassCleanFlag::gcfDeleteMarked});
  if (fAnchors) fAnchors->DeleteMarkedGlyphs();
}

void TOpenTypeFeatureSet::MarkGlyphFlags(bool aRecalcOTType) {
  // Without a layout font there are no glyph flags to prepare, but the lookups are still counted
  // and marked.
  if (fLayoutFont) {
    const TGlyphContainerFlags layoutFlags{TGlyphContainerFlag::gfOTLFGPOS, TGlyphContainerFlag::gfOTLFGSUB};
    for (int i = 0; i < fLayoutFont->GlyphCount(); ++i) fLayoutFont->GlyphFlagChange(fLayoutFont->Glyph(i), {}, layoutFlags);
    fLayoutFont->InitOTTypeCalc(aRecalcOTType);
  }
  // Counts start from zero and are then built up from the scripts and the variations, so they show
  // what is reachable when the marking begins.
  fLookups.ClearReferences();
  fScripts.ReferenceLookups();
  fVariations.ReferenceLookups();
  // Repeats the marking until a pass answers 0. MarkGlyphFlags must come to that answer once
  // nothing is left to do, or this loop does not end.
  while (fLookups.MarkGlyphFlags() != 0) {
  }
}

// --- names and order

void TOpenTypeFeatureSet::ForceFeatureLookupOrder() {
  // One table of positions for every feature: looking each lookup up in the
  // lookup list per comparison made this quadratic in the lookups, and the
  // designer's tree runs it on every rebuild.
  std::unordered_map<const TAbstractFeatureSetLookup*, int> positions;
  positions.reserve(static_cast<size_t>(fLookups.Count()));
  for (int i = 0; i < fLookups.Count(); ++i) positions.emplace(fLookups[i], i);
  auto position = [&](const TAbstractFeatureSetLookup* aLookup) {
    auto it = positions.find(aLookup);
    // A lookup missing from the list gets -1 and sorts before all listed ones. With the list [A,
    // B, C] a feature's [C, X, A] has the positions 2, -1, 0 and becomes [X, A, C].
    return it == positions.end() ? -1 : it->second;
  };
  for (const auto& feature : fFeatures.Items())
    feature->fLookups.Sort([&](const TAbstractFeatureSetLookup* a, const TAbstractFeatureSetLookup* b) {
      return position(a) < position(b);
    });
}

void TOpenTypeFeatureSet::ForceValidNames() {
  fFeatures.ForceValidNames();
  fLookups.ForceValidNames();
  fAnchorClasses.ForceValidNames();
  fGlyphClasses.ForceValidNames();
}

void TOpenTypeFeatureSet::CreatePrettyNamesEx(bool aForce, bool aSort) {
  // Sorting precedes the naming, so names are made with the features in their final order. The
  // lookups are not sorted: their order in the list is the order in which OpenType layout applies
  // them.
  if (aSort) {
    fScripts.SortByTag();
    fScripts.SortScriptLanguagesByName();
    fFeatures.SortByNaturalName();
  }
  fFeatures.CreatePrettyNames(aForce);
  fLookups.CreatePrettyNames(aForce);
}

// --- glyph-name suggestions

namespace {

// A suffix's place in the order of preference: the fixed tags, then ss00 to
// ss99, then cv01 to cv99; -1 for any other text.
int SuffixPreference(const std::string& aTag) {
  static const char* const cPreferred[] = {"liga", "dlig", "hlig", "rlig", "smcp", "pcap", "c2sc", "c2pc",
                                           "sups", "subs", "tnum", "onum", "numr", "case", "lnum", "pnum",
                                           "dnom", "frac", "salt", "init", "fina", "medi", "isol", "locl"};
  constexpr int cFixed = static_cast<int>(std::size(cPreferred));
  for (int i = 0; i < cFixed; ++i)
    if (aTag == cPreferred[i]) return i;
  const auto digit = [&](size_t aAt) { return aTag[aAt] >= '0' && aTag[aAt] <= '9'; };
  // The length is tested first, since digit reads positions 2 and 3 of the text.
  if (aTag.size() != 4 || !digit(2) || !digit(3)) return -1;
  // A smaller result is preferred. The 24 fixed tags take 0 to 23, so ss00 is 24, ss01 is 25 and
  // ss99 is 123; cv01 follows with 24 + 100 + 0 = 124 and cv99 is 222. cv00 falls through to -1.
  const int number = (aTag[2] - '0') * 10 + (aTag[3] - '0');
  if (aTag.compare(0, 2, "ss") == 0) return cFixed + number;
  if (aTag.compare(0, 2, "cv") == 0 && number >= 1) return cFixed + 100 + number - 1;
  return -1;
}

}  // namespace

std::string PreferredGlyphNameSuffix(const std::string& aCurrent, const std::string& aNew) {
  const int current = SuffixPreference(aCurrent), next = SuffixPreference(aNew);
  // The new suffix wins only with a place of its own that is strictly better, or when the current
  // one has none. From salt (18) and smcp (4) comes smcp; from kern (-1) and ss01 comes ss01; of
  // two texts without a place the current one stays.
  if (next >= 0 && (current < 0 || next < current)) return aNew;
  return aCurrent;
}

bool TOpenTypeFeatureSet::GetSuggestedGlyphNameInfo(TGlyphNameData& aGlyphNameData) {
  bool result = false;
  std::string suffix;
  for (const auto& lookup : fLookups.Items()) {
    if (!lookup->GetSuggestedGlyphNameInfo(aGlyphNameData)) continue;
    result = true;
    for (const auto& feature : fFeatures.Items()) {
      // The reference counts serve as a probe: cleared, then counted from this one feature, they
      // tell whether the feature reaches the lookup, directly or through other lookups. On return
      // they hold the reach of the last feature tried, not that of the whole set.
      fLookups.ClearReferences();
      feature->ReferenceLookups(true);
      if (lookup->fRefCount <= 0) continue;
      const std::string tag = FeatureTagToTrimmedString(feature->fTag);
      // The first tag is taken whatever its preference; later ones replace it only through
      // PreferredGlyphNameSuffix. The suffix is carried over from one answering lookup to the
      // next.
      if (suffix.empty())
        suffix = tag;
      else if (tag != suffix)
        suffix = PreferredGlyphNameSuffix(suffix, tag);
    }
    aGlyphNameData.SetSuffix(suffix);
  }
  aGlyphNameData.SortByPreferredPrefix();
  return result;
}

void TOpenTypeFeatureSet::AddSuggestedNameGlyphs(std::vector<const TGlyphContainer*>& aGlyphs) const {
  for (const auto& lookup : fLookups.Items()) lookup->AddSuggestedNameGlyphs(aGlyphs);
}

void TOpenTypeFeatureSet::GetSuggestedGlyphNameInfos(const std::vector<TGlyphNameData*>& aGlyphNameDatas) {
  const auto& lookups = fLookups.Items();
  // Does for many glyphs what GetSuggestedGlyphNameInfo does for one. The features' reach is
  // worked out once and kept as tags per lookup, instead of being counted again for each glyph and
  // lookup.
  TGlyphNameDataMap all;
  all.Reserve(aGlyphNameDatas.size());
  for (TGlyphNameData* data : aGlyphNameDatas) all.emplace(data->Glyph, data);
  // The glyphs asked for that each lookup can make.
  std::vector<TGlyphNameDataMap> asked(lookups.size());
  bool any = false;
  std::vector<const TGlyphContainer*> glyphs;
  std::vector<std::pair<const TGlyphContainer*, TGlyphNameData*>> found;
  for (size_t l = 0; l < lookups.size(); ++l) {
    glyphs.clear();
    found.clear();
    lookups[l]->AddSuggestedNameGlyphs(glyphs);
    for (const TGlyphContainer* glyph : glyphs)
      if (TGlyphNameData* data = all.Find(glyph)) found.emplace_back(glyph, data);
    // Made at its final size at once, not grown a doubling at a time.
    asked[l].Reserve(found.size());
    for (const auto& [glyph, data] : found) asked[l].emplace(glyph, data);
    any = any || !found.empty();
  }
  if (!any) {
    // Data that no lookup can serve is still sorted, as in the function for a single glyph.
    for (TGlyphNameData* data : aGlyphNameDatas) data->SortByPreferredPrefix();
    return;
  }
  // The tags of the features that reach each lookup, in feature order.
  std::vector<std::vector<std::string>> tags(lookups.size());
  for (const auto& feature : fFeatures.Items()) {
    // The same probe as for a single glyph, but one count per feature is read for all lookups. It
    // overwrites the reference counts in the same way.
    fLookups.ClearReferences();
    feature->ReferenceLookups(true);
    const std::string tag = FeatureTagToTrimmedString(feature->fTag);
    for (size_t l = 0; l < lookups.size(); ++l)
      if (lookups[l]->fRefCount > 0) tags[l].push_back(tag);
  }
  // Lookup by lookup, each glyph meets the lookups that make it in lookup
  // order, as a glyph asked alone would. The suffixes so far, by the data's
  // place in all.
  std::vector<std::string> suffixes(static_cast<size_t>(all.PlaceCount()));
  std::vector<TGlyphNameData*> answered;
  for (size_t l = 0; l < lookups.size(); ++l) {
    // A lookup that makes none of the glyphs asked for is not run.
    if (asked[l].empty()) continue;
    answered.clear();
    lookups[l]->GetSuggestedGlyphNameInfos(asked[l], answered);
    // Only data the lookup reports as answered gets a suffix. If lookup 0 is reached by salt and
    // lookup 1 by smcp and kern, a glyph made by both goes from salt to smcp, and kern, having no
    // place in the preference, leaves it so.
    for (TGlyphNameData* data : answered) {
      std::string& suffix = suffixes[static_cast<size_t>(all.Place(data->Glyph))];
      for (const std::string& tag : tags[l]) {
        if (suffix.empty())
          suffix = tag;
        else if (tag != suffix)
          suffix = PreferredGlyphNameSuffix(suffix, tag);
      }
      data->SetSuffix(suffix);
    }
  }
  for (TGlyphNameData* data : aGlyphNameDatas) data->SortByPreferredPrefix();
}

// --- overlapping feature variations

namespace {

// The lookups of aFrom's first substitute feature are appended to those of
// aTo's, duplicates kept.
void AppendVariationLookups(const TOpenTypeFeatureVariation& aFrom, TOpenTypeFeatureVariation& aTo) {
  // Only the first substitution on either side takes part; if one of them has none, nothing is
  // appended.
  if (aFrom.fSubstitutions.Count() == 0 || aTo.fSubstitutions.Count() == 0) return;
  aTo.fSubstitutions[0]->fFeatureTo->fLookups.AppendByRef(aFrom.fSubstitutions[0]->fFeatureTo->fLookups);
}

// The part [aLo, aHi] on the axis of aFrom's region gets aFrom's lookups:
// added to the variation of exactly those conditions, or to a new one that
// substitutes aFrom's first replaced feature by a new feature.
void SplitOff(TOpenTypeFeatureSet& aSet, TOpenTypeFeatureVariation& aFrom, const TVariationAxis* aAxis, double aLo,
              double aHi) {
  if (aFrom.fSubstitutions.Count() == 0) return;
  TVarConditions conditions(&aSet);
  conditions.Assign(aFrom.fConditions);
  // Not tested for null: SplitPair is entered only when both variations have a condition on this
  // axis, and the copy has it too.
  TVarCondition* range = conditions.FindByAxis(aAxis);
  range->fMin = aLo;
  range->fMax = aHi;
  TOpenTypeFeatureVariation* target = aSet.fVariations.FindByConditions(conditions);
  if (!target) {
    const TVarFeatureSubstitution& first = *aFrom.fSubstitutions[0];
    target = aSet.fVariations.AddVariation();
    target->fConditions.Assign(conditions);
    // The new feature starts without lookups and takes the tag of aFrom's substitute; the append
    // at the end fills it, just as it adds to a variation that was found.
    TOpenTypeFeature* substitute = aSet.AddFeature(first.fFeatureTo->fTag, false);
    aSet.fFeatures.ForceUniqueName(*substitute);
    target->fSubstitutions.AddSubstitution(first.fFeatureFrom, substitute);
  }
  AppendVariationLookups(aFrom, *target);
}

// P = [a, b] and Q = [c, d] overlap on the axis: their ranges are cut so
// that the overlap carries the lookups of both.
void SplitPair(TOpenTypeFeatureSet& aSet, TOpenTypeFeatureVariation& aP, TOpenTypeFeatureVariation& aQ,
               const TVariationAxis* aAxis, TVarCondition& aRangeP, TVarCondition& aRangeQ) {
  // The four limits are copied because the ranges are references and get cut below.
  const double a = aRangeP.fMin, b = aRangeP.fMax, c = aRangeQ.fMin, d = aRangeQ.fMax;
  const bool sameMin = FuzzyEqual(a, c), sameMax = FuzzyEqual(b, d);
  // Equal ranges need no cut on this axis.
  if (sameMin && sameMax) return;
  if (sameMin) {
    if (d > b) {
      // P = [0, 0.5] and Q = [0, 1]: Q shrinks to [0.5, 1], and P, now the overlap, gains Q's
      // lookups.
      aRangeQ.fMin = b;
      AppendVariationLookups(aQ, aP);
    } else {
      aRangeP.fMin = d;
      AppendVariationLookups(aP, aQ);
    }
  } else if (c > a) {
    if (sameMax) {
      aRangeP.fMax = c;
    } else if (d > b) {
      // P = [0, 0.6] and Q = [0.4, 1]: [0.6, 1] is split off with Q's lookups, Q becomes the
      // overlap [0.4, 0.6] and P keeps [0, 0.4]. The split has to come before the append below, or
      // the piece would carry P's lookups as well.
      SplitOff(aSet, aQ, aAxis, b, d);
      aRangeQ.fMax = b;
      aRangeP.fMax = c;
    } else {
      // Q lies inside P: with P = [0, 1] and Q = [0.4, 0.6], P's upper part [0.6, 1] is split off
      // and P keeps [0, 0.4].
      SplitOff(aSet, aP, aAxis, d, b);
      aRangeP.fMax = c;
    }
    AppendVariationLookups(aP, aQ);
  } else {
    if (sameMax) {
      aRangeQ.fMax = a;
    } else if (d > b) {
      // The mirror case, P inside Q: with P = [0.4, 0.6] and Q = [0, 1], [0.6, 1] is split off
      // from Q and Q keeps [0, 0.4].
      SplitOff(aSet, aQ, aAxis, b, d);
      aRangeQ.fMax = a;
    } else {
      // P = [0.4, 1] and Q = [0, 0.6]: [0.6, 1] is split off with P's lookups, P becomes the
      // overlap [0.4, 0.6] and Q keeps [0, 0.4].
      SplitOff(aSet, aP, aAxis, d, b);
      aRangeP.fMax = d;
      aRangeQ.fMax = a;
    }
    AppendVariationLookups(aQ, aP);
  }
}

}  // namespace

void TOpenTypeFeatureSet::SplitOverlappingVariations() {
  if (fVariations.Count() < 2) return;
  const TVariationAxes& axes = FeatureSetVariationAxes(*this);
  // Variations appended by a split take part: the count is read anew.
  for (int p = 0; p < fVariations.Count(); ++p)
    for (int q = p + 1; q < fVariations.Count(); ++q)
      for (int axis = 0; axis < axes.Count(); ++axis) {
        TOpenTypeFeatureVariation& first = *fVariations[p];
        TOpenTypeFeatureVariation& second = *fVariations[q];
        TVarCondition* rangeP = first.fConditions.FindByAxis(&axes[axis]);
        TVarCondition* rangeQ = second.fConditions.FindByAxis(&axes[axis]);
        // A variation without a condition on the axis is not cut there. The ranges are fetched
        // anew for each axis, since the split before may have appended variations.
        if (!rangeP || !rangeQ || !rangeP->Overlaps(*rangeQ)) continue;
        SplitPair(*this, first, second, &axes[axis], *rangeP, *rangeQ);
      }
  // Merges variations whose conditions match into the earliest one. The inner loop counts down so
  // that Delete does not shift a variation still to be compared, and the lookups are taken over
  // before their variation is freed.
  for (int p = 0; p < fVariations.Count(); ++p)
    for (int q = fVariations.Count() - 1; q > p; --q)
      if (fVariations[p]->fConditions.Matches(fVariations[q]->fConditions)) {
        AppendVariationLookups(*fVariations[q], *fVariations[p]);
        fVariations.Delete(q);
      }
  Recount();
}

}  // namespace vf
