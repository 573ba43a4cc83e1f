// IFeatureSetAnchors: the per-glyph anchors as the feature set that owns them
// sees them. The anchors themselves live with the outlines (a lower library
// that knows nothing of the feature set), so the font hands the feature set
// an object of this interface over its anchor store; a feature set without
// one has no anchors.
#pragma once

namespace vf {

class TAnchorClass;
class TBaseLayer;
class TFontMaster;
class TStream;

class IFeatureSetAnchors {
public:
  virtual ~IFeatureSetAnchors() = default;

  virtual bool IsEmpty() const = 0;
  virtual void Clear() = 0;
  // The reference counts of the anchor sets to 0; the lookups count them
  // again.
  virtual void ClearReferences() = 0;
  // From the anchors of another feature set: replaced, or merged per glyph.
  virtual void Assign(const IFeatureSetAnchors& aSource) = 0;
  virtual void Merge(const IFeatureSetAnchors& aSource) = 0;

  // The project form (the reader clears first).
  virtual void SaveToProjectStream(TStream& aStream) const = 0;
  virtual void LoadFromStreamVX14(TStream& aStream) = 0;
  // The anchors of the glyphs marked for deletion, and of the masters
  // marked for deletion.
  virtual void SaveToUndoStream(TStream& aStream) const = 0;
  virtual void LoadFromUndoStream(TStream& aStream) = 0;
  virtual void SaveToUndoStreamMasters(TStream& aStream) const = 0;
  virtual void LoadFromUndoStreamMasters(TStream& aStream) = 0;

  // The feature set's editing passes.
  virtual void DeleteClassReferences(const TAnchorClass* aClass) = 0;
  virtual void DeleteMarkedGlyphs() = 0;
  virtual void ForceDefault(TFontMaster* aMaster) = 0;
  virtual void ForceIntersections() = 0;
  virtual void DeleteVarLayers() = 0;
  virtual void DeleteMaster(TFontMaster* aFontMaster) = 0;
  virtual void Reinterpolate(TFontMaster* aFontMaster) = 0;
  // Master aSrcMaster of another font's anchors into aDstMaster.
  virtual void ImportMaster(TFontMaster* aDstMaster, const IFeatureSetAnchors& aSource, TBaseLayer* aSrcMaster) = 0;
};

}  // namespace vf
