#include "layout/opentypefeatureset.h"

#include <map>

namespace vf {

namespace {

std::map<TLookupKind, TOpenTypeFeatureSet::TLookupFactory>& LookupClasses() {
  static std::map<TLookupKind, TOpenTypeFeatureSet::TLookupFactory> classes;
  return classes;
}

}  // namespace

TOpenTypeFeatureSet::TOpenTypeFeatureSet()
    : fGlyphClasses(this), fLookups(this), fFeatures(this), fVariationFeatures(this), fScripts(this) {}

// Features and scripts point at lookups and classes: they go first.
TOpenTypeFeatureSet::~TOpenTypeFeatureSet() {
  fScripts.Clear();
  fFeatures.Clear();
  fVariationFeatures.Clear();
  fLookups.Clear();
  fGlyphClasses.Clear();
}

void TOpenTypeFeatureSet::RebuildIds() {
  fGlyphClasses.RebuildIds();
  fLookups.RebuildIds();
  fFeatures.RebuildIds();
  fVariationFeatures.RebuildIds();
  fScripts.RebuildIds();
}

void TOpenTypeFeatureSet::RecountReferences() {
  fGlyphClasses.ClearReferences();
  fGlyphClasses.Class0()->ClearReferences();
  fLookups.ClearReferences();
  fFeatures.ClearReferences();
  fVariationFeatures.ClearReferences();
  fScripts.ReferenceFeatures();
  for (const auto& feature : fFeatures.Items()) feature->ReferenceLookups(true);
  fLookups.ReferenceClasses(true);
}

TAbstractFeatureSetLookup* TOpenTypeFeatureSet::AddLookup(TLookupKind aKind) {
  auto it = LookupClasses().find(aKind);
  if (it == LookupClasses().end()) RaiseError("Unsupported lookup type %d", {static_cast<int>(aKind)});
  return fLookups.Add(it->second(this));
}

void TOpenTypeFeatureSet::RegisterLookupClass(TLookupKind aKind, TLookupFactory aFactory) {
  LookupClasses()[aKind] = std::move(aFactory);
}

}  // namespace vf
