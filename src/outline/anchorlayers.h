// The anchors of one anchor set of a glyph, once per font master.
//
// TVarAnchorLayers keeps one primary layer per master, each a list of anchors
// indexed by ligature component (component 0 alone for other glyphs, null
// anchors for missing components). Anchors at locations that are no master
// (named instances, slider positions, shaping at a location) are computed on
// demand: TVarAnchorLayerInstance hands out the stored layer of an enabled
// master that holds anchors, or a layer interpolated for the occasion by the
// design space's anchor interpolator (see TLayerDesignSpace), freed with the
// handle.
//
// Masters are opaque here: the list reaches them, their order and their
// states only through the design space, and identifies them in project
// streams by their position in the font's master list.
//
// Stream forms (integers int32 little-endian, Booleans one byte):
//   project:   count, count x (master index, anchor list in its project form)
//   universal (one layer): slot count, per slot an exists flag and, for an
//              existing anchor, x and y in font units
// Readers check every count against the bytes that remain, and a master
// index outside the font's master list raises EArgumentOutOfRangeException.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "fontdata/anchors.h"
#include "foundation/bulkmemory.h"
#include "foundation/objectex.h"
#include "outline/layerdesignspace.h"

namespace vf {

class TStream;

// One list of anchors at one design-space layer.
class TVarAnchorLayerMaster : public TObjectEx {
public:
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<FontException>(); }

  // The design-space layer the anchors belong to.
  virtual const TBaseLayer* GetBaseLayer() const = 0;

  TOTGPOSAnchorList& Anchors() { return fAnchors; }
  const TOTGPOSAnchorList& Anchors() const { return fAnchors; }

  void SaveToUniversalStream(TStream& aStream) const;
  // Forces the slots marked as existing and sets them to the stored values
  // times aScale, rounded (halves to even); absent slots stay as they are.
  void LoadFromUniversalStream(TStream& aStream, double aScale);

protected:
  TOTGPOSAnchorList fAnchors;
};

// The stored anchors of one master.
class TVarAnchorLayerPrimary : public TVarAnchorLayerMaster {
public:
  VF_BULK_ALLOCATED
  TVarAnchorLayerPrimary(TLayerDesignSpace& aDesignSpace, TFontMaster* aMaster)
      : fDesignSpace(aDesignSpace), fMaster(aMaster) {}
  std::string ClassName() const override { return "TVarAnchorLayerPrimary"; }
  const TBaseLayer* GetBaseLayer() const override { return fDesignSpace.MasterLayer(fMaster); }
  TFontMaster* Master() const { return fMaster; }

  // Set only while the layer is computed anew, so that the interpolator
  // leaves it out.
  bool fIgnore = false;

private:
  TLayerDesignSpace& fDesignSpace;
  TFontMaster* fMaster;
};

// Anchors computed at a location of their own.
class TVarAnchorLayerIntermediate : public TVarAnchorLayerMaster {
public:
  TVarAnchorLayerIntermediate(TLayerDesignSpace& aDesignSpace, const TBaseLayer* aLayer)
      : fLayer(aDesignSpace.MakeLayerAt(aLayer)) {}
  const TBaseLayer* GetBaseLayer() const override { return fLayer.get(); }

private:
  std::shared_ptr<TBaseLayer> fLayer;
};

// The kind of every computed instance layer.
class TVarAnchorLayerInterpolated : public TVarAnchorLayerIntermediate {
public:
  using TVarAnchorLayerIntermediate::TVarAnchorLayerIntermediate;
  std::string ClassName() const override { return "TVarAnchorLayerInterpolated"; }
};

class TVarAnchorLayers;

// The anchors of a layer list at one layer (no layer: the default master):
// the stored layer of an enabled master that holds an existing anchor, else a
// layer interpolated there and owned by the handle. A handle on a stored
// layer must not outlive the list.
class TVarAnchorLayerInstance : public TObjectEx {
public:
  TVarAnchorLayerInstance(const TVarAnchorLayers& aLayers, const TBaseLayer* aLayer);
  // An empty interpolated layer at aLayer's location (a glyph without the set).
  TVarAnchorLayerInstance(TLayerDesignSpace& aDesignSpace, const TBaseLayer* aLayer);

  bool OwnsLayer() const { return fOwned != nullptr; }
  TVarAnchorLayerMaster& Layer() const { return *fLayer; }
  TOTGPOSAnchorList& Anchors() const { return fLayer->Anchors(); }

private:
  std::unique_ptr<TVarAnchorLayerMaster> fOwned;
  TVarAnchorLayerMaster* fLayer = nullptr;
};

class TVarAnchorLayers : public TObjectEx {
public:
  explicit TVarAnchorLayers(TLayerDesignSpace& aDesignSpace) : fDesignSpace(aDesignSpace) {}
  TVarAnchorLayers(const TVarAnchorLayers&) = delete;
  TVarAnchorLayers& operator=(const TVarAnchorLayers&) = delete;
  std::string ClassName() const override { return "TVarAnchorLayers"; }
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<FontException>(); }

  TLayerDesignSpace& DesignSpace() const { return fDesignSpace; }
  int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
  // An index outside the list raises EArgumentOutOfRangeException.
  TVarAnchorLayerPrimary& operator[](int32_t aIndex) const;

  // The entry of exactly that master layer, else nullptr.
  TVarAnchorLayerPrimary* FindByLayer(const TBaseLayer* aLayer) const;
  TVarAnchorLayerPrimary* FindByMaster(const TFontMaster* aMaster) const;
  // The entry of the master at that position of the font's master list.
  TVarAnchorLayerPrimary* FindByMasterIndex(int32_t aIndex) const;
  // The master's entry, or a new one appended: interpolated from the entries
  // there were when asked, else empty.
  TVarAnchorLayerPrimary& ForceMaster(TFontMaster* aMaster, bool aInterpolate);
  // The entry of the master at that position, a new empty one when missing;
  // a position outside the master list raises EArgumentOutOfRangeException.
  TVarAnchorLayerPrimary& ForceByMasterIndex(int32_t aIndex);
  // The default master's entry, else the first; nullptr when empty.
  TVarAnchorLayerPrimary* DefaultMaster() const;
  bool IsNull() const { return fItems.empty(); }
  void SetEmpty() { fItems.clear(); }
  int32_t MaxComponents() const;
  // Some entry has an existing anchor at the component.
  bool ContainsAnchor(int32_t aComponentIndex) const;
  // The entries an interpolator measures: master enabled, not ignored, with
  // an existing anchor.
  std::vector<const TVarAnchorLayerPrimary*> InterpolationSources() const;
  std::unique_ptr<TVarAnchorLayerInstance> InstanceNeededEx(const TBaseLayer* aLayer) const;
  // The anchors at the primary's own master, computed from the other entries.
  void InterpolateLayer(TVarAnchorLayerPrimary& aPrimary);

  // Masters matched by their position in the master list.
  void Assign(const TVarAnchorLayers& aSource);
  // Component aComponentIndex of every master receives the source entry's
  // first anchor; component 0 starts afresh.
  void AssignToComponent(const TVarAnchorLayers& aSource, int32_t aComponentIndex);
  void DeleteMaster(const TFontMaster* aMaster);
  // Keeps only the default master's entry.
  void DeleteVarLayers();
  void ForceDefault(TFontMaster* aMaster);
  // Every master of the font without an entry gets one interpolated from the
  // entries there were before.
  void ForceIntersections();
  TVarAnchorLayerPrimary& Reinterpolate(TFontMaster* aMaster);
  // Trailing null anchors go, then the entries left without anchors.
  void Compact();
  void CollectMasters(std::vector<TFontMaster*>& aList) const;
  TDeleteRange ContainsMasterMarkedForDeletion() const;
  void LockAnchors(bool aLock);
  void ReferenceAnchor(int32_t aComponentIndex);
  void RemoveInheritedAnchors();
  void ClearInternalFlags();
  void ClearReferences();
  void TransMatrix(const TBaseLayer* aLayer, const TCM& aMatrix);

  bool SameEx(const TVarAnchorLayers& aOther) const;
  // All entries with an existing anchor at the component share one X (Y),
  // which is returned; false when no entry has one.
  bool SameX(int32_t aComponentIndex, int32_t& aValue) const;
  bool SameY(int32_t aComponentIndex, int32_t& aValue) const;
  // This single-anchor list equals component aComponentIndex of aOther in
  // every master.
  bool MatchesComponent(const TVarAnchorLayers& aOther, int32_t aComponentIndex) const;

  void SaveToProjectStream(TStream& aStream) const;
  // Clears first.
  void LoadFromStreamVX14(TStream& aStream);

private:
  TFontMaster* MasterByIndex(int32_t aIndex) const;
  TVarAnchorLayerPrimary& Append(TFontMaster* aMaster);
  bool SameCoordinate(int32_t aComponentIndex, bool aX, int32_t& aValue) const;
  // The existing anchor at the component of a master's entry, or nullptr.
  TOTGPOSAnchor* ValidAnchorOf(const TFontMaster* aMaster, int32_t aComponentIndex) const;

  TLayerDesignSpace& fDesignSpace;
  std::vector<std::unique_ptr<TVarAnchorLayerPrimary>> fItems;
};

}  // namespace vf
