// TOpenTypeFeatureArray: a feature set's script, language system, feature and
// lookup hierarchy flattened into one list of paths, which callers filter to
// answer questions such as "which pair lookups does the kern feature use".
// Entries refer into the feature set and own nothing of it; the array is
// stale once the set changes and is rebuilt by Update.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/lookuptypes.h"
#include "foundation/objectex.h"

namespace vf {

class TOpenTypeFeatureSet;
class TOpenTypeFeatureScript;
class TOpenTypeFeatureLanguage;
class TOpenTypeFeature;
class TAbstractFeatureSetLookup;

class TOpenTypeFeatureArrayEntry : public TObjectEx {
public:
  TOpenTypeFeatureArrayEntry(TOpenTypeFeatureScript* aScript, TOpenTypeFeatureLanguage* aLanguage,
                             TOpenTypeFeature* aFeature, TAbstractFeatureSetLookup* aLookup)
      : fScript(aScript), fLanguage(aLanguage), fFeature(aFeature), fLookup(aLookup) {}

  TOpenTypeFeatureScript* fScript;
  TOpenTypeFeatureLanguage* fLanguage;
  TOpenTypeFeature* fFeature;
  TAbstractFeatureSetLookup* fLookup;
};

using TOpenTypeFeatureArrayEntryList = std::vector<std::unique_ptr<TOpenTypeFeatureArrayEntry>>;

class TOpenTypeFeatureArray : public TObjectEx {
public:
  explicit TOpenTypeFeatureArray(TOpenTypeFeatureSet& aFeatureSet);

  // For each script in order: its default language system, then each of its
  // language systems; per language system each feature in order, and one
  // entry per lookup of the feature.
  void Update();

  int Count() const { return static_cast<int>(fEntries.size()); }
  const TOpenTypeFeatureArrayEntry& Get(int aIndex) const { return *fEntries.at(static_cast<size_t>(aIndex)); }
  const TOpenTypeFeatureArrayEntry& operator[](int aIndex) const { return Get(aIndex); }

  bool LookupExists(const TAbstractFeatureSetLookup* aLookup) const;
  // The filters keep the order of the entries that remain.
  void RemoveAllFeaturesExcept(uint32_t aTag);
  void RemoveGSUB();
  void RemoveGPOS();
  // Remove the entries of that table whose kind differs; the other table's stay.
  void RemoveAllGSUBLookupsExcept(TLookupKind aKind);
  void RemoveAllGPOSLookupsExcept(TLookupKind aKind);
  void RemoveGSUBLookupType(TLookupKind aKind);
  void RemoveGPOSLookupType(TLookupKind aKind);
  // Keeps the first entry of each lookup.
  void RemoveDuplicateLookups();
  // Not supported any more: reports through the assertion hook, returns "".
  std::string DumpToString() const;

private:
  template <class Pred>
  void RemoveIf(Pred aPred);

  TOpenTypeFeatureSet* fFeatureSet;  // not owned
  TOpenTypeFeatureArrayEntryList fEntries;
};

}  // namespace vf
