// The objects through which the font container's feature set sees its font:
// TFontLayoutLink is the font as the layout model (ILayoutFont) and the GPOS
// value layers (IGPOSValueFont) see it; TFontAnchors holds the font's glyph
// anchors for the feature set (IFeatureSetAnchors) and is the font as the
// anchors (TAnchorFont) and composite positioning (TCompositeLayoutFont) see
// it. The container makes both and hands them to its feature set.
#pragma once

#include "fontdata/gposvalues.h"
#include "layout/featuresetanchors.h"
#include "layout/layoutfont.h"
#include "outline/compositepositioning.h"
#include "outline/glyphanchors.h"

namespace vf {

class TFontContainer;

// Joins both interfaces in one object that owns nothing. Many const methods hand out pointers
// through which the font can be changed: const here covers the link itself, not the font behind
// its reference.
class TFontLayoutLink : public ILayoutFont, public IGPOSValueFont {
public:
  // Only binds the reference and calls nothing on the container, so a link can be made while the
  // container is still being constructed. The container must outlive the link.
  explicit TFontLayoutLink(TFontContainer& aFont) : fFont(aFont) {}

  // ILayoutFont
  int GlyphCount() const override;
  TGlyphContainer* Glyph(int aIndex) const override;
  // aGlyph is meaningful only when the result is true; GlyphFromDefinition reports its success in
  // the same way.
  bool GlyphByName(const std::string& aName, TGlyphContainer*& aGlyph) const override;
  bool IsReadOnly() const override;
  std::string GlyphName(const TGlyphContainer* aGlyph) const override;
  // Not a pure read although it is const: it first has the font update its glyph indexes.
  int GlyphIndex(const TGlyphContainer* aGlyph) const override;
  int32_t GlyphFirstCodePoint(const TGlyphContainer* aGlyph) const override;
  bool GlyphHasCodePoint(const TGlyphContainer* aGlyph, int32_t aCodePoint) const override;
  TGlyphContainer* GlyphByCodePoint(int32_t aCodePoint) const override;
  bool GlyphDefaultSideBearings(const TGlyphContainer* aGlyph, int32_t& aLSB, int32_t& aRSB) const override;
  bool GlyphDeleting(const TGlyphContainer* aGlyph) const override;
  TVariationAxes* VariationAxes() const override;
  TItemVariationStore* ItemVariationStore() const override;
  bool GlyphHasFlag(const TGlyphContainer* aGlyph, TGlyphContainerFlag aFlag) const override;
  void GlyphFlagChange(TGlyphContainer* aGlyph, TGlyphContainerFlags aSet, TGlyphContainerFlags aClear) override;
  bool GlyphIsUsed(const TGlyphContainer* aGlyph) const override;
  bool GlyphIsAccessible(const TGlyphContainer* aGlyph) const override;
  TGlyphOpenTypeType GlyphOTTypeUsed(const TGlyphContainer* aGlyph) const override;
  // The glyph's cached script (filled on first use: call it where the model
  // is changed, not from a reading worker).
  uint32_t GlyphScriptEnum(const TGlyphContainer* aGlyph) const override;
  TGlyphOpenTypeType GlyphOTTypeCalc(const TGlyphContainer* aGlyph) const override;
  void GlyphSetOTTypeCalc(TGlyphContainer* aGlyph, TGlyphOpenTypeType aType) override;
  void GlyphSetOTType(TGlyphContainer* aGlyph, TGlyphOpenTypeType aType) override;
  // With true the types are computed afresh, with false each glyph is only asked to initialise its
  // type. An exception during a recalculation reaches the caller, and glyphs handled before it
  // keep the types they were given.
  void InitOTTypeCalc(bool aRecalc) override;
  int GlyphLigaCompCountUsed(const TGlyphContainer* aGlyph) const override;
  int GlyphLigaCompCountCalc(const TGlyphContainer* aGlyph) const override;
  void GlyphSetLigaCompCountCalc(TGlyphContainer* aGlyph, int aCount) override;
  std::vector<int32_t> GlyphCodePoints(const TGlyphContainer* aGlyph) const override;
  // Read GlyphCodePoints first if the list is still needed, for example to give the code points to
  // another glyph through AddCharacters.
  void GlyphClearCodePoints(TGlyphContainer* aGlyph) override;
  // Adds the code points one at a time in list order; an empty list changes nothing.
  void AddCharacters(const std::vector<int32_t>& aCodePoints, int aGlyphIndex) override;
  TGlyphAnchors* GlyphAnchors() const override;
  // The computed count: the same field as GlyphLigaCompCountCalc.
  int32_t GlyphLigatureComponentCount(const TGlyphContainer* aGlyph) const override;
  // Writes the same field as GlyphSetLigaCompCountCalc, so the later of two calls wins, whichever
  // of the names it uses.
  void SetGlyphLigatureComponentCount(TGlyphContainer* aGlyph, int32_t aCount) override;
  bool IsSymbolFont() const override;
  bool GlyphFromDefinition(const std::string& aText, TGlyphContainer*& aGlyph) const override;
  const TBaseLayer* CurrentLayer() const override;
  TFontMasters* FontMasters() const override;
  TGlyphLayers* GlyphLayers(const TGlyphContainer* aGlyph) const override;
  int32_t GlyphPreferredCodePoint(const TGlyphContainer* aGlyph) const override;
  int32_t UnitsPerEm() const override;
  bool IncludesVertical() const override;
  TGlyphDrawMode GlyphDrawModeNormalized(const TGlyphContainer* aGlyph, TGlyphDrawMode aMode) const override;

  // IGPOSValueFont
  bool GetIsVariable() const override;
  int MasterCount() const override;
  // Raises a list index error outside 0 to MasterCount() - 1, so loop bounds must come from
  // MasterCount. FindMasterByName instead returns nullptr when nothing matches.
  TFontMaster* Master(int aIndex) const override;
  TFontMaster* DefaultMaster() const override;
  TFontMaster* FindMasterByName(const std::string& aName) const override;
  std::string MasterName(const TFontMaster* aMaster) const override;
  int MasterItemIndex(const TFontMaster* aMaster) const override;
  bool MasterEnabled(const TFontMaster* aMaster) const override;
  bool MasterMarkedForDeletion(const TFontMaster* aMaster) const override;
  TVarTuple MasterTuple(const TFontMaster* aMaster) const override;
  TFontMaster* ForceMaster(const TVarTuple& aTuple, bool aNeutralize) override;
  // Adds to aList without clearing it; the caller empties the list first if it wants the tuples of
  // one subtable alone.
  void ApplicableTuples(uint16_t aDeltaOuter, std::vector<TVarTuple>& aList) const override;
  int32_t GetDelta(const TVarTuple& aTuple, uint16_t aDeltaOuter, uint16_t aDeltaInner) const override;
  std::unique_ptr<IGPOSValueInterpolator> CreateGPOSValueInterpolator(const TGPOSValueLayers& aLayers) override;
  int ForceRegion(const TVariationRegion& aRegion) override;
  void MergeVariation(const TItemVariationDataSubtable& aSubtable, TVarValueRecord& aValueRecord) override;

private:
  TFontContainer& fFont;
};

// Calls run both ways here. The feature set works on the anchors through IFeatureSetAnchors,
// mostly passed straight on to fAnchors, while the anchor table and composite positioning come
// back through the other two interfaces for classes, glyphs, masters and kerning.
class TFontAnchors : public IFeatureSetAnchors, public TAnchorFont, public TCompositeLayoutFont {
public:
  // fAnchors receives this object as its font before the constructor has finished. That works
  // because the base classes are complete by then and fFont is already bound.
  explicit TFontAnchors(TFontContainer& aFont) : fFont(aFont), fAnchors(*this) {}

  // IFeatureSetAnchors
  bool IsEmpty() const override { return fAnchors.Count() == 0; }
  void Clear() override { fAnchors.Clear(); }
  void ClearReferences() override { fAnchors.ClearReferences(); }
  // aSource must be another TFontAnchors, whose table is taken over; Merge and ImportMaster have
  // the same condition.
  void Assign(const IFeatureSetAnchors& aSource) override;
  void Merge(const IFeatureSetAnchors& aSource) override;
  void SaveToProjectStream(TStream& aStream) const override { fAnchors.SaveToProjectStream(aStream); }
  void LoadFromStreamVX14(TStream& aStream) override { fAnchors.LoadFromStreamVX14(aStream); }
  void SaveToUndoStream(TStream& aStream) const override { fAnchors.SaveToUndoStream(aStream); }
  void LoadFromUndoStream(TStream& aStream) override { fAnchors.LoadFromUndoStream(aStream); }
  void SaveToUndoStreamMasters(TStream& aStream) const override { fAnchors.SaveToUndoStreamMasters(aStream); }
  void LoadFromUndoStreamMasters(TStream& aStream) override { fAnchors.LoadFromUndoStreamMasters(aStream); }
  void DeleteClassReferences(const TAnchorClass* aClass) override { fAnchors.DeleteClassReferences(aClass); }
  void DeleteMarkedGlyphs() override { fAnchors.DeleteMarkedGlyphs(); }
  void ForceDefault(TFontMaster* aMaster) override { fAnchors.ForceDefault(aMaster); }
  void ForceIntersections() override { fAnchors.ForceIntersections(); }
  void DeleteVarLayers() override { fAnchors.DeleteVarLayers(); }
  void DeleteMaster(TFontMaster* aFontMaster) override { fAnchors.DeleteMaster(aFontMaster); }
  void Reinterpolate(TFontMaster* aFontMaster) override { fAnchors.Reinterpolate(aFontMaster); }
  void ImportMaster(TFontMaster* aDstMaster, const IFeatureSetAnchors& aSource, TBaseLayer* aSrcMaster) override;

  // TAnchorFont
  TAnchorClassList& AnchorClasses() override;
  // Glyphs and DesignSpace return the same container, each as a different one of its base classes.
  TFontAccess& Glyphs() override;
  TLayerDesignSpace& DesignSpace() override;
  TGlyphOpenTypeType UsedOpenTypeType(TGlyphAccess& aGlyph) override;
  int32_t LigatureComponentCountUsed(TGlyphAccess& aGlyph) override;
  // Reports the change at both levels, to the glyph first and then to the font.
  void AnchorsChanged(TGlyphAccess& aGlyph) override;
  // Answered through the TGlyphAccess interface alone, so unlike the three methods above it does
  // not need the glyph to be a TGlyphContainer.
  TGlyphLayers* GlyphLayers(TGlyphAccess& aGlyph) override { return aGlyph.GlyphLayers(); }

  // TCompositeLayoutFont
  TGlyphAnchors& Anchors() override { return fAnchors; }
  // The two glyphs as a glyph run at the layer, prepared with a time-out of
  // 2000 ms; nullptr when they do not form one script segment.
  std::unique_ptr<TPairKerningRun> PreparePairRun(TGlyphAccess& aFirst, TGlyphAccess& aSecond,
                                                  const TBaseLayer* aLayer) override;
  // Returns -1 when the mark's name gives no hint, so a caller has to test for it before using the
  // result as a code point.
  int32_t MarkCodePointHint(TGlyphAccess& aMark) override;

private:
  // Must stay declared before fAnchors. Members are initialised in declaration order, and fAnchors
  // is given an object whose methods reach the font through this reference.
  TFontContainer& fFont;
  TGlyphAnchors fAnchors;
};

}  // namespace vf
