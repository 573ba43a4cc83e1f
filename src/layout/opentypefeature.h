// The script and feature lists of the layout tables as an editable model.
//
// A script owns its language systems, the default one (tag 0) held apart from
// the others; a language system refers to features, a feature to lookups, in
// order and without owning them. One feature may serve several language
// systems. Tags are 32-bit values holding the four characters in memory order
// (first character in the lowest byte); sorting by tag orders them
// alphabetically.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/stream.h"
#include "layout/featurereferencelists.h"
#include "layout/featuresetobject.h"

namespace vf {

class TOpenTypeFeatureLanguageList;
class TOpenTypeFeatureScript;
class TOpenTypeFeatureTagRecList;
class TScriptSegment;
struct TShapingPass;

class TOpenTypeFeatureLanguage : public TAbstractFeatureSetObject {
public:
  TOpenTypeFeatureLanguage(TOpenTypeFeatureSet* aFeatureSet, TOpenTypeFeatureLanguageList* aParent, uint32_t aTag);

  TOpenTypeFeatureReferenceList fFeatures;
  uint32_t fTag;
  // The language list of the owning script (also for the default language).
  TOpenTypeFeatureLanguageList* fParent;

  bool IsDefault() const;
  bool ContainsFeature(uint32_t aFeatureTag) const { return fFeatures.FindByTag(aFeatureTag) != nullptr; }
  void ReferenceFeatures() { fFeatures.ReferenceItems(); }
  void ReferenceLookups(bool aIncludeRev) { fFeatures.ReferenceLookups(aIncludeRev); }
  void RemoveFeature(TOpenTypeFeature* aFeature) { fFeatures.Remove(aFeature); }
  void RemoveLookup(TAbstractFeatureSetLookup* aLookup) { fFeatures.RemoveLookup(aLookup); }

  // Shaping (shapingdriver.cpp): this language system's features applied
  // to the segment, in fixed stages in layout mode, else only the requested
  // features in lookup order.
  void ApplyToSegment(const TFeatureSetLookupList& aLookups, TScriptSegment& aSegment, bool aLayoutMode,
                      int aAlternateIndex, const TOpenTypeFeatureTagRecList& aFeatureTags);
  void ApplyRequestedFeatures(TShapingPass& aPass);
  void ApplyLayoutStages(TShapingPass& aPass);
  void ApplySubstitutionStages(TShapingPass& aPass);
  void ApplyPositioningStages(TShapingPass& aPass);
  void ApplyStage(TShapingPass& aPass, const std::vector<uint32_t>& aTags, TLookupTable aTable);
  void ApplyStageTags(TShapingPass& aPass, const std::vector<uint32_t>& aFixedTags, TLookupTable aTable);
  void ApplyStageTagsEx(TShapingPass& aPass, const std::vector<uint32_t>& aFixedTags, TLookupTable aTable);
  void ApplyFeatureVariations(TShapingPass& aPass, TLookupTable aTable);

  std::string GetDisplayName() const override;
  bool GetEmpty() const override { return fFeatures.Count() == 0; }
  void DoAssign(const TAbstractFeatureSetObject& aSource) override;
  void LoadFromProjectStreamVX13(TStream& aStream, int aVersion) override;
  void SaveToProjectStreamVX14(TStream& aStream) override;
};

extern template class TFeatureSetObjectList<TOpenTypeFeatureLanguage>;
class TOpenTypeFeatureLanguageList : public TFeatureSetObjectList<TOpenTypeFeatureLanguage> {
public:
  TOpenTypeFeatureLanguageList(TOpenTypeFeatureSet* aFeatureSet, TOpenTypeFeatureScript* aParent);

  TOpenTypeFeatureScript* fParent;

  TOpenTypeFeatureLanguage* FindByTag(uint32_t aTag) const;
  TOpenTypeFeatureLanguage* FindByEnum(uint32_t aTag) const { return FindByTag(aTag); }
  TOpenTypeFeatureLanguage* FindByDisplayName(const std::string& aName) const;
  TOpenTypeFeatureLanguage* ForceByEnum(uint32_t aTag);
  void Assign(const TOpenTypeFeatureLanguageList& aSource);
  void DeleteEmptyLanguages();
  void ReferenceFeatures();
  void ReferenceLookups(bool aIncludeRev);
  void RemoveFeature(TOpenTypeFeature* aFeature);
  void SortByName();

  void LoadFromProjectStream(TStream& aStream, int aVersion) override;
};

class TOpenTypeFeatureScript : public TAbstractFeatureSetObject {
public:
  TOpenTypeFeatureScript(TOpenTypeFeatureSet* aFeatureSet, uint32_t aTag);

  TOpenTypeFeatureLanguageList fLanguages;
  std::unique_ptr<TOpenTypeFeatureLanguage> fDefaultLanguage;
  uint32_t fTag;

  // The default tag makes the default language system.
  TOpenTypeFeatureLanguage* AddLanguage(uint32_t aTag);
  TOpenTypeFeatureLanguage* ForceLanguage(uint32_t aTag);
  bool ContainsLanguage(uint32_t aTag) const;
  bool ContainsFeature(const TOpenTypeFeature* aFeature) const;
  void Assign(const TOpenTypeFeatureScript& aSource);
  void DeleteEmptyLanguages();
  void ReferenceFeatures();
  void ReferenceLookups(bool aIncludeRev);
  void RemoveFeature(TOpenTypeFeature* aFeature);

  std::string GetDisplayName() const override;
  bool GetEmpty() const override { return fLanguages.Count() == 0 && !fDefaultLanguage; }
  void Clear() override;
  // Scripts store no name or comment.
  void LoadFromProjectStreamVX13(TStream& aStream, int aVersion) override;
  void SaveToProjectStreamVX14(TStream& aStream) override;
};

extern template class TFeatureSetObjectList<TOpenTypeFeatureScript>;
class TOpenTypeFeatureScriptList : public TFeatureSetObjectList<TOpenTypeFeatureScript> {
public:
  using TFeatureSetObjectList<TOpenTypeFeatureScript>::TFeatureSetObjectList;

  TOpenTypeFeatureScript* FindByTag(uint32_t aTag) const;
  TOpenTypeFeatureScript* FindByEnum(uint32_t aTag) const { return FindByTag(aTag); }
  TOpenTypeFeatureScript* FindByDisplayName(const std::string& aName) const;
  TOpenTypeFeatureScript* ForceByEnum(uint32_t aTag);
  void Assign(const TOpenTypeFeatureScriptList& aSource);
  void DeleteEmptyLanguages();
  void DeleteEmptyScripts();
  void ReferenceFeatures();
  // Always with the lookups' own references (reverse ones included).
  void ReferenceLookups();
  void RemoveFeature(TOpenTypeFeature* aFeature);
  void SortByName() { SortByTag(); }
  void SortByTag();
  void SortScriptLanguagesByName();

  void LoadFromProjectStream(TStream& aStream, int aVersion) override;
};

class TOpenTypeFeature : public TAbstractFeatureSetObject {
public:
  TOpenTypeFeature(TOpenTypeFeatureSet* aFeatureSet, uint32_t aTag);

  uint32_t fTag;
  // The raw bytes of the feature's FeatureParams table; empty without one.
  TMemoryStream fFeatureParams;
  TFeatureSetLookupReferenceList fLookups;

  // Same tag and the same lookups (in any order).
  bool Matches(const TOpenTypeFeature& aFeature) const;
  void ReferenceLookups(bool aIncludeRev);
  void RemoveLookup(TAbstractFeatureSetLookup* aLookup) { fLookups.RemoveAll(aLookup); }

  std::string GetDisplayName() const override;
  std::string GetDisplayNameEx() const override;
  bool GetEmpty() const override { return fLookups.Count() == 0; }
  void DoAssign(const TAbstractFeatureSetObject& aSource) override;
  void LoadFromProjectStreamVX13(TStream& aStream, int aVersion) override;
  void SaveToProjectStreamVX14(TStream& aStream) override;
};

extern template class TFeatureSetObjectList<TOpenTypeFeature>;
class TOpenTypeFeatureList : public TFeatureSetObjectList<TOpenTypeFeature> {
public:
  using TFeatureSetObjectList<TOpenTypeFeature>::TFeatureSetObjectList;

  TOpenTypeFeature* FindByTag(uint32_t aTag) const;
  bool IncludesLookup(const TAbstractFeatureSetLookup* aLookup) const;
  void ForceUniqueName(TOpenTypeFeature& aFeature);
  void CreatePrettyNames(bool aForce);
  void ForceValidNames();
  void Assign(const TOpenTypeFeatureList& aFeatureList);
  void RemoveLookup(TAbstractFeatureSetLookup* aLookup);
  void SortByNaturalName();
  void SortByTag();

  void LoadFromProjectStream(TStream& aStream, int aVersion) override;
};

// Language systems of several scripts (not owned).
class TLanguageSystems {
public:
  std::vector<TOpenTypeFeatureLanguage*> fItems;
  // The order of feature files: scripts DFLT, latn, then the others by tag;
  // within a script by language tag.
  void SortByFea();
};

struct TScriptLanguageInfo {
  TOpenTypeFeatureScript* Script = nullptr;
  TOpenTypeFeatureLanguage* Language = nullptr;
  void Init() { Script = nullptr, Language = nullptr; }
  bool IsValid() const { return Script && Language; }
};

// The shaping driver's record of one feature of the language system being
// shaped: the substitute a feature variation chose, and the lookups to apply.
class TOpenTypeFeatureEx : public TAbstractFeatureSetObject {
public:
  using TAbstractFeatureSetObject::TAbstractFeatureSetObject;
  TOpenTypeFeature* SourceFeature = nullptr;
  TOpenTypeFeature* TargetFeature = nullptr;
  TFeatureSetLookupReferenceList* TargetLookups = nullptr;
};

extern template class TFeatureSetObjectList<TOpenTypeFeatureEx>;
class TOpenTypeFeatureExList : public TFeatureSetObjectList<TOpenTypeFeatureEx> {
public:
  using TFeatureSetObjectList<TOpenTypeFeatureEx>::TFeatureSetObjectList;
  // One record per feature, applying the feature's own lookups.
  void Build(const TOpenTypeFeatureReferenceList& aFeatures);
  int FindByFeature(const TOpenTypeFeature* aFeature) const;
  void ResetTargetLookups();
};

// The first name from aName on that is not taken (ignoring case); numbered
// from aFirst with the base aBase ("_" added when it ends in a digit) when
// aName is empty or taken, or always with aForceNumber.
std::string UniqueFeatureName(const std::vector<std::string>& aTaken, const std::string& aName, bool aForceNumber,
                              int aFirst, const std::string& aBase);

}  // namespace vf
