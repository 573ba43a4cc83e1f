// The reference lists of features and lookups: a language system's features
// and a feature's lookups. Stored as a count and the members' positions in
// the feature set's feature or lookup list; reading checks every position
// against that list.
#pragma once

#include <string>

#include "fontdata/lookuptypes.h"
#include "layout/featuresetobject.h"

namespace vf {

class TAbstractFeatureSetLookup;
class TFeatureSetLookupList;
class TOpenTypeFeature;
class TOpenTypeFeatureList;

extern template class TFeatureSetReferenceList<TAbstractFeatureSetLookup>;
class TFeatureSetLookupReferenceList : public TFeatureSetReferenceList<TAbstractFeatureSetLookup> {
public:
  explicit TFeatureSetLookupReferenceList(TOpenTypeFeatureSet* aFeatureSet);
  ~TFeatureSetLookupReferenceList() override;

  void AssignByRef(const TFeatureSetLookupList& aLookups);
  void AssignByRef(const TFeatureSetLookupReferenceList& aLookups);
  void AppendByRef(const TFeatureSetLookupList& aLookups);
  void AppendByRef(const TFeatureSetLookupReferenceList& aLookups);
  // The lookups of this feature set at the source lookups' identifiers.
  void Assign(const TFeatureSetLookupReferenceList& aSource);
  bool ContainsLookupType(TLookupTable aLookupType) const;
  // By position in aLookups, ascending.
  void ForceFeatureLookupOrder(const TFeatureSetLookupList& aLookups);
  // By kind, then identifier.
  void SortByType();
  // The lookups the members call.
  void ReferenceLookups(bool aIncludeRev);
  // As a replacement of the first place of each old lookup of the map by its
  // new one (unless the new one is in the list already) and the removal of
  // every other place of it, one old lookup after the other.
  void ReplaceLookups(const TLookupReplacements& aMap);

  void LoadFromProjectStream(TStream& aStream, int aVersion) override;
};

extern template class TFeatureSetReferenceList<TOpenTypeFeature>;
class TOpenTypeFeatureReferenceList : public TFeatureSetReferenceList<TOpenTypeFeature> {
public:
  explicit TOpenTypeFeatureReferenceList(TOpenTypeFeatureSet* aFeatureSet);
  ~TOpenTypeFeatureReferenceList() override;

  TOpenTypeFeature* FindByTag(uint32_t aTag) const;
  void AssignByRef(const TOpenTypeFeatureList& aFeatures);
  void AssignByRef(const TOpenTypeFeatureReferenceList& aFeatures);
  void AddFeaturesByTagByRef(const TOpenTypeFeatureList& aFeatures, uint32_t aTag);
  // The features of this feature set at the source features' identifiers.
  void Assign(const TOpenTypeFeatureReferenceList& aSource);
  void ReferenceLookups(bool aIncludeRev);
  void RemoveLookup(TAbstractFeatureSetLookup* aLookup);

  void LoadFromProjectStream(TStream& aStream, int aVersion) override;
};

}  // namespace vf
