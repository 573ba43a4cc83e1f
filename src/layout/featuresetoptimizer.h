// IFeatureSetOptimizer: the maintenance passes that the layout table code
// runs over a feature set after a font was read or feature code compiled,
// before the set is split into GSUB and GPOS, and before it is saved. The
// feature set calls them from its own passes; the layout table code
// registers its optimizer once at start-up (RegisterLayoutServices), before
// any feature set is used. Without one the feature set's passes run their
// own steps only.
//
// TOpenTypeFeatureSetOptimizer is that optimizer. Each call of the interface
// runs on a fresh optimizer bound to the one feature set, so the registered
// object holds no state. Its passes delete what is empty, unused or
// duplicated, merge anchor classes that say the same thing and give anchor
// classes readable names:
// - after load: placeholder tags, empty lookups, empty features, empty
//   language systems and scripts, duplicate features; the variations
//   prepared; anchor classes compacted, merged and named; lookups and
//   features named; unused single and empty glyph classes dropped;
// - after compile: as after load, without the language systems, scripts and
//   anchor class merging (the anchors are only compacted);
// - before the split: the reverse chaining lookups' streams, duplicate
//   features, then every unreferenced object;
// - for saving: empty features, unreferenced features, duplicate features;
// - generic: every unreferenced object.
// The passes walk lists from the last item to the first where they delete.
// A feature is never deleted while a feature variation uses it, nor the
// `size` feature while the optical-size parameters hold data; two features
// are duplicates when they have the same tag, the same lookups and the same
// parameter bytes. Glyph classes that the GDEF class lists or another
// class still refer to are kept.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/objectex.h"

namespace vf {

class TAnchorClass;
class TGlyphAnchors;
class TGlyphContainer;
class TOpenTypeFeatureSet;

class IFeatureSetOptimizer {
public:
  virtual ~IFeatureSetOptimizer() = default;
  virtual void OptimizeAfterFontLoad(TOpenTypeFeatureSet& aFeatureSet) = 0;
  virtual void OptimizeAfterFontCompile(TOpenTypeFeatureSet& aFeatureSet) = 0;
  virtual void OptimizeBeforeSplit(TOpenTypeFeatureSet& aFeatureSet) = 0;
  virtual void OptimizeForSave(TOpenTypeFeatureSet& aFeatureSet) = 0;
  virtual void OptimizeGeneric(TOpenTypeFeatureSet& aFeatureSet) = 0;
};

// Takes the process-wide optimizer (nullptr removes it) and hands back the
// one it replaces.
std::unique_ptr<IFeatureSetOptimizer> RegisterFeatureSetOptimizer(std::unique_ptr<IFeatureSetOptimizer> aOptimizer);
IFeatureSetOptimizer* FeatureSetOptimizer();

class TOpenTypeFeatureSetOptimizer : public TObjectEx, public IFeatureSetOptimizer {
public:
  // The registered form: it binds a fresh optimizer to each call's set.
  TOpenTypeFeatureSetOptimizer() = default;
  explicit TOpenTypeFeatureSetOptimizer(TOpenTypeFeatureSet& aFeatureSet) : fFeatureSet(&aFeatureSet) {}

  TOpenTypeFeatureSet* fFeatureSet = nullptr;  // not owned

  // IFeatureSetOptimizer
  void OptimizeAfterFontLoad(TOpenTypeFeatureSet& aFeatureSet) override;
  void OptimizeAfterFontCompile(TOpenTypeFeatureSet& aFeatureSet) override;
  void OptimizeBeforeSplit(TOpenTypeFeatureSet& aFeatureSet) override;
  void OptimizeForSave(TOpenTypeFeatureSet& aFeatureSet) override;
  void OptimizeGeneric(TOpenTypeFeatureSet& aFeatureSet) override;

  // The sequences on the bound set; all but OptimizeGeneric inside the
  // set's update bracket.
  void OptimizeAfterFontLoad();
  void OptimizeAfterFontCompile();
  void OptimizeBeforeSplit();
  void OptimizeForSave();
  void OptimizeGeneric();

  // The single passes.
  void DeletePlaceholderTags();
  void DeleteEmptyLookups();
  void DeleteEmptyFeatures();
  void DeleteEmptyLanguages();
  void DeleteEmptyScripts();
  void DeleteEmptySubTables();
  void DeleteDuplicateFeatures();
  void DeleteUnreferencedFeatures();
  void DeleteUselessVariations();
  void DeleteUnreferencedObjects();
  void PrepareVariations();
  void CompactAnchors();
  void ReverseChainingStreams();
  void MergeAndNameAnchorClasses();
  void PrettyNames();
  void CleanClasses();

private:
  // The per-class anchors of the default master, gathered once for the
  // merging: per class and side the glyphs that have an anchor of it and
  // the anchors' coordinates.
  // One glyph's anchors of a class and side: Count values from First on
  // in the index's value list.
  struct TGlyphAnchorValues {
    const void* Glyph;
    uint32_t First, Count;
  };
  struct TClassAnchors {
    std::vector<TGlyphAnchorValues> Sides[2];  // 0 base, 1 mark; each by glyph, one entry a glyph
  };
  struct TAnchorIndex {
    std::vector<int64_t> Values;
    std::unordered_map<const TAnchorClass*, TClassAnchors> Classes;
  };

  TGlyphAnchors* Anchors() const;
  TAnchorIndex BuildAnchorIndex(TGlyphAnchors& aAnchors) const;
  static bool MayMerge(const TAnchorClass& aOld, const TAnchorClass& aNew, const TAnchorIndex& aIndex);
  // The glyph mapped to the code point has a mark anchor of the class,
  // component 0, in the default master.
  bool HasMarkAnchor(TGlyphAnchors& aAnchors, const TAnchorClass& aClass, int32_t aCodePoint) const;
  bool AnyHasMarkAnchor(TGlyphAnchors& aAnchors, const TAnchorClass& aClass,
                        std::initializer_list<int32_t> aCodePoints) const;
  // The name when no anchor class has it yet.
  static void NameIfFree(TGlyphAnchors& aAnchors, TAnchorClass& aClass, const std::string& aName);
  void NameAnchorClasses(TGlyphAnchors& aAnchors);
  // Every glyph class that no lookup, GDEF list or other class refers to
  // and that aDrop accepts is deleted.
  template <class Drop>
  void DeleteUnreferencedClasses(Drop aDrop);
  template <class Pass>
  void InUpdate(Pass aPass);
};

}  // namespace vf
