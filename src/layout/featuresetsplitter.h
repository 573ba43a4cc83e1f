// Splitting the editable feature set into what GSUB needs and what GPOS
// needs before a font is written.
//
// TVirtualOpenTypeFeatureSet: a feature set whose lookup list and glyph
// class list refer to another set's lookups and classes without owning
// them; its scripts, languages, features and feature variations are its own.
// TOpenTypeFeatureSplitter distributes a source set into two such sets, one
// per table, walking lookups, then scripts and their language systems, then
// feature variations. The source keeps its content, except that its glyph
// classes' reference counts are recounted.
#pragma once

#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "layout/opentypefeatureset.h"

namespace vf {

class TVirtualOpenTypeFeatureSet : public TOpenTypeFeatureSet {
public:
  // A set for the font that aSource belongs to.
  explicit TVirtualOpenTypeFeatureSet(const TOpenTypeFeatureSet& aSource);
  std::string ClassName() const override { return "TVirtualOpenTypeFeatureSet"; }
  // Copying into a set that owns nothing is not supported; nothing is copied.
  void AssignVX14(const TOpenTypeFeatureSet& aSource) override;
};

// What was copied into which destination set: per set and source object its
// copy there.
class TJoinSplitHelper {
public:
  struct TJoinSplitHelperEntry {
    TOpenTypeFeatureSet* fFeatureSet;
    const void* fSource;
    void* fDest;
  };
  void Add(TOpenTypeFeatureSet* aFeatureSet, const void* aSource, void* aDest);
  // The first copy recorded for that set and source; false without one.
  bool Find(TOpenTypeFeatureSet* aFeatureSet, const void* aSource, void*& aDest) const;
  template <class T>
  T* FindAs(TOpenTypeFeatureSet* aFeatureSet, const T* aSource) const {
    void* dest = nullptr;
    return Find(aFeatureSet, aSource, dest) ? static_cast<T*>(dest) : nullptr;
  }
  int Count() const { return static_cast<int>(fEntries.size()); }

private:
  std::vector<std::unique_ptr<TJoinSplitHelperEntry>> fEntries;
  std::map<std::pair<const TOpenTypeFeatureSet*, const void*>, size_t> fFirst;
};

// The path being distributed; every part is empty at creation.
struct TSplitterStack {
  TOpenTypeFeatureScript* Script = nullptr;
  TOpenTypeFeatureLanguage* Language = nullptr;
  // The language is the script's default language system.
  bool DefLang = false;
  TOpenTypeFeature* Feature = nullptr;
  TAbstractFeatureSetLookup* Lookup = nullptr;
  TOpenTypeFeatureVariation* Variation = nullptr;
  TVarFeatureSubstitution* VarSub = nullptr;
  // The feature being distributed is the substitution's replacement.
  bool FeatureTo = false;
};

class TOpenTypeFeatureSplitter : public TObjectEx {
public:
  explicit TOpenTypeFeatureSplitter(TOpenTypeFeatureSet& aFeatureSet);
  std::string ClassName() const override { return "TOpenTypeFeatureSplitter"; }
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<EFeatureSetException>(); }

  // Fills the GSUB and the GPOS set; run once.
  void Split();

  TOpenTypeFeatureSet* fFeatureSet;  // the source, not owned
  std::unique_ptr<TVirtualOpenTypeFeatureSet> fGSUBSet;
  std::unique_ptr<TVirtualOpenTypeFeatureSet> fGPOSSet;
  TJoinSplitHelper fSplitHelper;
  TSplitterStack fStack;

private:
  void EmitInto(TOpenTypeFeatureSet& aSet);
  void DistributeLookup(TAbstractFeatureSetLookup* aLookup);
  void DistributeFeature(TOpenTypeFeature* aFeature);
  void DistributeLanguage(TOpenTypeFeatureLanguage* aLanguage, bool aDefault);
  void DistributeVariations();
  // The language system of the stack in aSet, found or added.
  TOpenTypeFeatureLanguage* ForceLanguage(TOpenTypeFeatureSet& aSet);
  TOpenTypeFeature* ForceFeature(TOpenTypeFeatureSet& aSet, TOpenTypeFeature* aSource, bool aVariationOnly);
  void RebuildGlyphClasses(TOpenTypeFeatureSet& aSet);
};

}  // namespace vf
