/*
 * Keeps each entry twice: as an owned object in fItems and as a triple of addresses in fIndex,
 * which answers Exists without a scan. The focus is held apart from both.
 */
#include "ui/designer/tree/featuresetnodestates.h"

namespace vf {

void TNodeStateList::Add(TOpenTypeFeatureScript* aScript, TOpenTypeFeatureLanguage* aLanguage,
                         TOpenTypeFeature* aFeature) {
  fItems.push_back(std::make_unique<TNodeStateListEntry>(aScript, aLanguage, aFeature, nullptr));
  // A repeated triple adds to fItems but not to the set, so Count can exceed the number of
  // distinct triples.
  fIndex.emplace(aScript, aLanguage, aFeature);
}

bool TNodeStateList::Exists(const TOpenTypeFeatureScript* aScript, const TOpenTypeFeatureLanguage* aLanguage,
                            const TOpenTypeFeature* aFeature) const {
  return fIndex.count({aScript, aLanguage, aFeature}) > 0;
}

bool TNodeStateList::IsFocused(const TOpenTypeFeatureScript* aScript, const TOpenTypeFeatureLanguage* aLanguage,
                               const TOpenTypeFeature* aFeature, const TAbstractFeatureSetLookup* aLookup) const {
  // Compares addresses only; before SetFocused is first called, four nulls match.
  return fFocus->fScript == aScript && fFocus->fLanguage == aLanguage && fFocus->fFeature == aFeature &&
         fFocus->fLookup == aLookup;
}

void TNodeStateList::SetFocused(TOpenTypeFeatureScript* aScript, TOpenTypeFeatureLanguage* aLanguage,
                                TOpenTypeFeature* aFeature, TAbstractFeatureSetLookup* aLookup) {
  *fFocus = TNodeStateListEntry(aScript, aLanguage, aFeature, aLookup);
}

}  // namespace vf
