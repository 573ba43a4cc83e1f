/*
 * Walks the source set with a stack (fStack) that holds the current path from script down to
 * lookup, and copies that path into whichever set the lookup at its end belongs to. EmitInto does
 * the copying. fSplitHelper remembers which source object became which copy in which set, so a
 * path met twice lands on the same copy. Lookups and glyph classes are shared by pointer, so the
 * source must outlive both results. Split keeps a fixed order: lookups, language systems,
 * variations, and glyph classes last because they follow from the lookups gathered.
 */
#include "layout/featuresetsplitter.h"

#include "fontdata/opentypetags.h"

namespace vf {

// --- TVirtualOpenTypeFeatureSet

TVirtualOpenTypeFeatureSet::TVirtualOpenTypeFeatureSet(const TOpenTypeFeatureSet& aSource) {
  fFontContainer = aSource.fFontContainer;
  fValueFont = aSource.fValueFont;
  fLayoutFont = aSource.fLayoutFont;
  // The items still belong to the source set; owning them here too would free them twice.
  fLookups.SetOwnsItems(false);
  fGlyphClasses.SetOwnsItems(false);
}

void TVirtualOpenTypeFeatureSet::AssignVX14(const TOpenTypeFeatureSet&) {
  LogAssert(false, "Assign not supported for virtualsets!");
}

// --- TJoinSplitHelper

void TJoinSplitHelper::Add(TOpenTypeFeatureSet* aFeatureSet, const void* aSource, void* aDest) {
  fEntries.push_back(std::make_unique<TJoinSplitHelperEntry>(TJoinSplitHelperEntry{aFeatureSet, aSource, aDest}));
  // emplace leaves an existing key alone, so after a second Add for the same set and source Find
  // still returns the first copy.
  fFirst.emplace(std::make_pair(aFeatureSet, aSource), fEntries.size() - 1);
}

// aDest is left untouched when nothing is found.
bool TJoinSplitHelper::Find(TOpenTypeFeatureSet* aFeatureSet, const void* aSource, void*& aDest) const {
  const auto it = fFirst.find(std::make_pair(aFeatureSet, aSource));
  if (it == fFirst.end()) return false;
  aDest = fEntries[it->second]->fDest;
  return true;
}

// --- TOpenTypeFeatureSplitter

TOpenTypeFeatureSplitter::TOpenTypeFeatureSplitter(TOpenTypeFeatureSet& aFeatureSet)
    : fFeatureSet(&aFeatureSet),
      fGSUBSet(std::make_unique<TVirtualOpenTypeFeatureSet>(aFeatureSet)),
      fGPOSSet(std::make_unique<TVirtualOpenTypeFeatureSet>(aFeatureSet)) {}

// Needs fStack.Script, and fStack.Language unless DefLang is set. A default language system goes
// through the script's own ForceLanguage, not its language list.
TOpenTypeFeatureLanguage* TOpenTypeFeatureSplitter::ForceLanguage(TOpenTypeFeatureSet& aSet) {
  TOpenTypeFeatureScript* script = aSet.fScripts.FindByTag(fStack.Script->fTag);
  if (!script) script = aSet.AddScript(fStack.Script->fTag);
  if (fStack.DefLang) return script->ForceLanguage(DefaultLanguageSystemTag);
  const uint32_t tag = fStack.Language->fTag;
  if (TOpenTypeFeatureLanguage* language = script->fLanguages.FindByTag(tag)) return language;
  return aSet.AddLanguage(*script, tag);
}

// The first call for a source feature decides how its copy is created; aVariationOnly has no
// effect once a copy exists. The lookups are not copied here, since EmitInto adds just those that
// belong to aSet.
TOpenTypeFeature* TOpenTypeFeatureSplitter::ForceFeature(TOpenTypeFeatureSet& aSet, TOpenTypeFeature* aSource,
                                                         bool aVariationOnly) {
  if (TOpenTypeFeature* copy = fSplitHelper.FindAs(&aSet, aSource)) return copy;
  TOpenTypeFeature* copy = aVariationOnly ? aSet.AddVarFeature(aSource->fTag) : aSet.AddFeature(aSource->fTag, false);
  copy->fName = aSource->fName;
  copy->fFeatureParams.CopyFrom(aSource->fFeatureParams, 0);
  fSplitHelper.Add(&aSet, aSource, copy);
  return copy;
}

// Parts of the stack may be empty, and the copy goes as deep as the stack is filled. With a lookup
// alone, the lookup is listed and the function returns at the feature test; with a script and
// feature but no lookup, the feature is attached to its language system without lookups.
void TOpenTypeFeatureSplitter::EmitInto(TOpenTypeFeatureSet& aSet) {
  TAbstractFeatureSetLookup* lookup = fStack.Lookup;
  if (lookup && !fSplitHelper.FindAs(&aSet, lookup)) {
    aSet.fLookups.AddReference(lookup);
    // Source and copy are the same pointer here; the entry just marks the lookup as already listed
    // in aSet.
    fSplitHelper.Add(&aSet, lookup, lookup);
  }
  TOpenTypeFeatureLanguage* language = fStack.Script ? ForceLanguage(aSet) : nullptr;
  if (!fStack.Feature) return;
  const bool variationOnly = fStack.Variation && fStack.FeatureTo;
  TOpenTypeFeature* feature = ForceFeature(aSet, fStack.Feature, variationOnly);
  if (language && !language->fFeatures.Contains(feature)) language->fFeatures.Add(feature);
  if (lookup && !feature->fLookups.Contains(lookup)) feature->fLookups.Add(lookup);
  if (!fStack.Variation) return;
  TOpenTypeFeatureVariation* variation = fSplitHelper.FindAs(&aSet, fStack.Variation);
  if (!variation) {
    // The variation is created on the first path that reaches aSet, so a set that no lookup of the
    // variation goes to gets no record for it.
    variation = aSet.fVariations.AddVariation();
    variation->fConditions.Assign(fStack.Variation->fConditions);
    fSplitHelper.Add(&aSet, fStack.Variation, variation);
  }
  if (fStack.FeatureTo && fStack.VarSub && !fSplitHelper.FindAs(&aSet, fStack.VarSub)) {
    // The replaced feature may have no lookup in this table. If it has GSUB lookups and its
    // replacement has a GPOS lookup, the GPOS set still needs a copy of it for the substitution to
    // refer to.
    TOpenTypeFeature* from = ForceFeature(aSet, fStack.VarSub->fFeatureFrom, false);
    TVarFeatureSubstitution* substitution = variation->fSubstitutions.AddSubstitution(from, feature);
    fSplitHelper.Add(&aSet, fStack.VarSub, substitution);
  }
}

void TOpenTypeFeatureSplitter::DistributeLookup(TAbstractFeatureSetLookup* aLookup) {
  fStack.Lookup = aLookup;
  if (aLookup->IsGPOS())
    EmitInto(*fGPOSSet);
  else if (aLookup->IsGSUB())
    EmitInto(*fGSUBSet);
  fStack.Lookup = nullptr;
}

void TOpenTypeFeatureSplitter::DistributeFeature(TOpenTypeFeature* aFeature) {
  fStack.Feature = aFeature;
  fStack.Lookup = nullptr;
  // Features otherwise reach a set through their lookups. `size` carries its data in the
  // parameters, so it is emitted with an empty lookup or it would be lost.
  if (aFeature->fTag == OTTag("size") && aFeature->fFeatureParams.Size() > 0) EmitInto(*fGPOSSet);
  for (TAbstractFeatureSetLookup* lookup : aFeature->fLookups) DistributeLookup(lookup);
  fStack.Feature = nullptr;
}

void TOpenTypeFeatureSplitter::DistributeLanguage(TOpenTypeFeatureLanguage* aLanguage, bool aDefault) {
  fStack.Language = aLanguage;
  fStack.DefLang = aDefault;
  for (TOpenTypeFeature* feature : aLanguage->fFeatures) DistributeFeature(feature);
  fStack.Language = nullptr;
  fStack.DefLang = false;
}

// Two steps for each substitution: first the replaced feature is attached to its language systems
// in the tables concerned, then both features' lookups are emitted with the variation on the
// stack.
void TOpenTypeFeatureSplitter::DistributeVariations() {
  fStack.Script = nullptr;
  const auto hasLookupOf = [](const TOpenTypeFeature* aFeature, bool aGPOS) {
    for (const TAbstractFeatureSetLookup* l : aFeature->fLookups)
      if (aGPOS ? l->IsGPOS() : l->IsGSUB()) return true;
    return false;
  };
  for (const auto& variation : fFeatureSet->fVariations.Items())
    for (const auto& substitution : variation->fSubstitutions.Items()) {
      TOpenTypeFeature* from = substitution->fFeatureFrom;
      TOpenTypeFeature* to = substitution->fFeatureTo;
      // A lookup on either side is enough, so the replaced feature is also listed in a table where
      // just its replacement does something.
      const bool gsub = hasLookupOf(from, false) || hasLookupOf(to, false);
      const bool gpos = hasLookupOf(from, true) || hasLookupOf(to, true);
      // The language systems that refer to the replaced feature.
      fStack.Feature = from;
      fStack.Lookup = nullptr, fStack.Variation = nullptr, fStack.VarSub = nullptr, fStack.FeatureTo = false;
      for (const auto& script : fFeatureSet->fScripts.Items()) {
        fStack.Script = script.get();
        const auto visit = [&](TOpenTypeFeatureLanguage* aLanguage, bool aDefault) {
          if (!aLanguage->fFeatures.Contains(from)) return;
          fStack.Language = aLanguage;
          fStack.DefLang = aDefault;
          if (gsub) EmitInto(*fGSUBSet);
          if (gpos) EmitInto(*fGPOSSet);
        };
        if (script->fDefaultLanguage) visit(script->fDefaultLanguage.get(), true);
        for (const auto& language : script->fLanguages.Items()) visit(language.get(), false);
      }
      // With the script cleared, EmitInto attaches no language system, which keeps the replacement
      // feature out of the language systems' feature lists.
      fStack.Script = nullptr, fStack.Language = nullptr, fStack.DefLang = false;
      // The substitution itself in each set the replacement has a lookup for.
      fStack.Variation = variation.get();
      fStack.VarSub = substitution.get();
      fStack.FeatureTo = false;
      DistributeFeature(from);
      fStack.FeatureTo = true;
      DistributeFeature(to);
      fStack.FeatureTo = false, fStack.Variation = nullptr, fStack.VarSub = nullptr;
    }
}

// The counts live on the source's classes and serve both sets in turn. Without clearing them
// first, classes used by the GPOS lookups would also turn up in the GSUB set.
void TOpenTypeFeatureSplitter::RebuildGlyphClasses(TOpenTypeFeatureSet& aSet) {
  fFeatureSet->fGlyphClasses.ClearReferences();
  aSet.fLookups.ReferenceClasses(true);
  aSet.fGlyphClasses.AssignReferenced(fFeatureSet->fGlyphClasses);
}

void TOpenTypeFeatureSplitter::Split() {
  fStack = TSplitterStack();
  // With the rest of the stack empty this fills the lookup lists in source order and takes in
  // lookups that no feature uses. Later passes find them recorded and do not list them again.
  for (const auto& lookup : fFeatureSet->fLookups.Items()) DistributeLookup(lookup.get());
  for (const auto& script : fFeatureSet->fScripts.Items()) {
    fStack.Script = script.get();
    if (script->fDefaultLanguage) DistributeLanguage(script->fDefaultLanguage.get(), true);
    for (const auto& language : script->fLanguages.Items()) DistributeLanguage(language.get(), false);
  }
  fStack.Script = nullptr;
  DistributeVariations();
  fGSUBSet->fVariations.CleanUp();
  fGPOSSet->fVariations.CleanUp();
  // The class lists follow the lookups each set holds (the count a lookup
  // leaves does not depend on when it is taken, so once at the end).
  RebuildGlyphClasses(*fGPOSSet);
  RebuildGlyphClasses(*fGSUBSet);
}

}  // namespace vf
