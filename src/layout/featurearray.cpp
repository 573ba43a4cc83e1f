/*
 * Flattens a feature set into one list of script, language system, feature and lookup paths, then
 * narrows that list by tag, table or lookup kind. Update makes one entry per use of a lookup, so a
 * lookup shared by several features or language systems appears several times until
 * RemoveDuplicateLookups runs. The filters delete from the list alone, never from the feature set,
 * and their effects add up; only another Update brings entries back.
 */
#include "layout/featurearray.h"

#include <algorithm>
#include <unordered_set>

#include "layout/featuresetlookup.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"

namespace vf {

TOpenTypeFeatureArray::TOpenTypeFeatureArray(TOpenTypeFeatureSet& aFeatureSet) : fFeatureSet(&aFeatureSet) { Update(); }

void TOpenTypeFeatureArray::Update() {
  // Starting from an empty list also undoes every earlier filter.
  fEntries.clear();
  const auto addLanguage = [&](TOpenTypeFeatureScript* aScript, TOpenTypeFeatureLanguage* aLanguage) {
    for (int f = 0; f < aLanguage->fFeatures.Count(); ++f) {
      TOpenTypeFeature* feature = aLanguage->fFeatures[f];
      for (int l = 0; l < feature->fLookups.Count(); ++l)
        fEntries.push_back(
            std::make_unique<TOpenTypeFeatureArrayEntry>(aScript, aLanguage, feature, feature->fLookups[l]));
    }
  };
  TOpenTypeFeatureScriptList& scripts = fFeatureSet->Scripts();
  for (int s = 0; s < scripts.Count(); ++s) {
    TOpenTypeFeatureScript* script = scripts[s];
    // A script may lack a default language system; its other language systems are still listed.
    if (script->fDefaultLanguage) addLanguage(script, script->fDefaultLanguage.get());
    for (int l = 0; l < script->fLanguages.Count(); ++l) addLanguage(script, script->fLanguages[l]);
  }
}

bool TOpenTypeFeatureArray::LookupExists(const TAbstractFeatureSetLookup* aLookup) const {
  return std::any_of(fEntries.begin(), fEntries.end(), [&](const auto& e) { return e->fLookup == aLookup; });
}

template <class Pred>
void TOpenTypeFeatureArray::RemoveIf(Pred aPred) {
  // remove_if moves the kept entries to the front in their old order, and erase destroys the rest.
  // The features and lookups behind them live on in the feature set.
  fEntries.erase(std::remove_if(fEntries.begin(), fEntries.end(), [&](const auto& e) { return aPred(*e); }),
                 fEntries.end());
}

void TOpenTypeFeatureArray::RemoveAllFeaturesExcept(uint32_t aTag) {
  RemoveIf([&](const TOpenTypeFeatureArrayEntry& e) { return e.fFeature->fTag != aTag; });
}

void TOpenTypeFeatureArray::RemoveGSUB() {
  RemoveIf([](const TOpenTypeFeatureArrayEntry& e) { return e.fLookup->IsGSUB(); });
}

void TOpenTypeFeatureArray::RemoveGPOS() {
  RemoveIf([](const TOpenTypeFeatureArrayEntry& e) { return e.fLookup->IsGPOS(); });
}

void TOpenTypeFeatureArray::RemoveAllGSUBLookupsExcept(TLookupKind aKind) {
  RemoveIf([&](const TOpenTypeFeatureArrayEntry& e) {
    return e.fLookup->IsGSUB() && e.fLookup->GetLookupKind() != aKind;
  });
}

void TOpenTypeFeatureArray::RemoveAllGPOSLookupsExcept(TLookupKind aKind) {
  RemoveIf([&](const TOpenTypeFeatureArrayEntry& e) {
    return e.fLookup->IsGPOS() && e.fLookup->GetLookupKind() != aKind;
  });
}

void TOpenTypeFeatureArray::RemoveGSUBLookupType(TLookupKind aKind) {
  RemoveIf([&](const TOpenTypeFeatureArrayEntry& e) {
    return e.fLookup->IsGSUB() && e.fLookup->GetLookupKind() == aKind;
  });
}

void TOpenTypeFeatureArray::RemoveGPOSLookupType(TLookupKind aKind) {
  RemoveIf([&](const TOpenTypeFeatureArrayEntry& e) {
    return e.fLookup->IsGPOS() && e.fLookup->GetLookupKind() == aKind;
  });
}

// Run this after the filters by tag: a lookup used by 'liga' and then 'kern' keeps only its 'liga'
// entry, so a later RemoveAllFeaturesExcept for 'kern' would lose it.
void TOpenTypeFeatureArray::RemoveDuplicateLookups() {
  std::unordered_set<const TAbstractFeatureSetLookup*> seen;
  TOpenTypeFeatureArrayEntryList kept;
  // insert reports true only the first time a lookup is met. Moving an entry out leaves a null
  // pointer in fEntries, which is why the whole list is replaced afterwards.
  for (auto& e : fEntries)
    if (seen.insert(e->fLookup).second) kept.push_back(std::move(e));
  fEntries = std::move(kept);
}

std::string TOpenTypeFeatureArray::DumpToString() const {
  LogAssert(false, "No longer working");
  return {};
}

}  // namespace vf
