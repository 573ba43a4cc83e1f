// A font for the attachment tests: the glyphs, masters and item variation
// store of the positioning test font, and behind them the outline model's
// glyph anchors with their anchor classes, a glyph list and a design space
// over the same masters, and ligature component counts per glyph.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gposvaluefont.h"
#include "outline/glyphanchors.h"
#include "variation/layerinstance.h"
#include "variation/variablefonts.h"

namespace vf::test {

// Declared ahead because a glyph points back to its list while the list owns the glyphs.
class TAnchorGlyphList;

// A glyph as the anchors see it: its index and name.
class TAnchorGlyph : public TGlyphAccess {
public:
  // The list is not owned and has to outlive the glyph.
  TAnchorGlyph(TAnchorGlyphList* aList, int32_t aIndex, std::string aName)
      : fList(aList), fIndex(aIndex), fName(std::move(aName)) {}
  int32_t GetGlyphIndex() const override { return fIndex; }
  std::string GetGlyphName() const override { return fName; }
  // From here on the overrides give fixed answers: this glyph has no outline, uses no other glyph
  // and reports no changes.
  int32_t GetPreferredCodePoint() override { return -1; }
  // Defined below the list class, because turning fList into a TFontAccess pointer needs the
  // complete type.
  TFontAccess* GetFontAccess() const override;
  TGlyphContainerStates GetStates() const override { return {}; }
  TOutlineBase* MainOutline() override { return nullptr; }
  std::shared_ptr<TOutlineBase> OutlineAtLayer(const TBaseLayer*) override { return nullptr; }
  bool UsesGlyph(int32_t) override { return false; }
  bool HasChangedDependancy() override { return false; }
  bool HasMemberChanges() override { return false; }

  TAnchorGlyphList* fList;
  int32_t fIndex;
  std::string fName;
};

// Owns the glyphs. A glyph's position in fGlyphs has to equal its fIndex, which the constructor of
// TAnchorTestFont sees to by filling the list in order.
class TAnchorGlyphList : public TFontAccess {
public:
  int32_t GlyphCount() const override { return static_cast<int32_t>(fGlyphs.size()); }
  // There is no range check: the index must lie between 0 and GlyphCount() - 1.
  TGlyphAccess* GlyphAt(int32_t aIndex) const override { return fGlyphs[static_cast<size_t>(aIndex)].get(); }
  // A linear search in which the first glyph of that name wins. On a miss aGlyph is set to null,
  // so the caller does not keep an old pointer.
  bool GlyphByName(const std::string& aName, TGlyphAccess*& aGlyph) const override {
    for (const auto& g : fGlyphs)
      if (g->fName == aName) return aGlyph = g.get(), true;
    aGlyph = nullptr;
    return false;
  }
  double ItalicAngle(const TBaseLayer*) const override { return 0; }
  std::vector<std::unique_ptr<TAnchorGlyph>> fGlyphs;
};

inline TFontAccess* TAnchorGlyph::GetFontAccess() const { return fList; }

// The masters of a positioning test font as a design space.
class TAnchorDesignSpace : public TLayerDesignSpace {
public:
  // TAnchorTestFont passes itself in while it is still being built. That works because its
  // TGPOSTestFont base is complete by then and the constructor just binds the reference.
  explicit TAnchorDesignSpace(TGPOSTestFont& aFont) : fFont(aFont) {}
  int32_t MasterCount() const override { return fFont.MasterCount(); }
  TFontMaster* MasterAt(int32_t aIndex) const override { return fFont.M(aIndex); }
  int32_t MasterIndex(const TFontMaster* aMaster) const override { return fFont.MasterItemIndex(aMaster); }
  TFontMaster* DefaultMaster() const override { return fFont.M(0); }
  bool MarkedForDeletion(const TFontMaster* aMaster) const override { return aMaster->MarkedForDeletion(); }
  // A master is its own layer here, so this is a plain upcast and AsMaster is the way back.
  const TBaseLayer* MasterLayer(const TFontMaster* aMaster) const override { return aMaster; }
  TFontMaster* AsMaster(const TBaseLayer* aLayer) const override {
    // The cast gives null for a layer that is not a master, such as the interpolated ones from
    // MakeLayerAt.
    return const_cast<TFontMaster*>(dynamic_cast<const TFontMaster*>(aLayer));
  }
  bool LayerEnabled(const TBaseLayer* aLayer) const override { return aLayer->Enabled(); }
  // Compares identity, not location: two separate layers with equal tuples count as different.
  bool SameTuple(const TBaseLayer* a, const TBaseLayer* b) const override { return a == b; }
  int CompareLayers(const TBaseLayer* a, const TBaseLayer* b) const override {
    // Sorts layers by master index. Indexes 2 and 0 give 2, a positive result, so the first layer
    // comes after the second.
    return MasterIndex(AsMaster(a)) - MasterIndex(AsMaster(b));
  }
  std::string LayerName(const TBaseLayer* aLayer) const override { return aLayer->GetName(); }
  std::shared_ptr<TBaseLayer> MakeLayerAt(const TBaseLayer* aLayer) override {
    // A null layer leads to an empty tuple instead of a dereference.
    return std::make_shared<TLayerInterpolated>(aLayer ? aLayer->GetTuple() : TVarTuple());
  }
  // Writes nothing, and ForceMasterByLocation reads nothing, so the stream position stays in step
  // between the two. The location itself is lost: what comes back is the default master.
  void SaveLocation(TStream&, const TBaseLayer*) const override {}
  TFontMaster* ForceMasterByLocation(TStream&) override { return DefaultMaster(); }
  std::unique_ptr<TGlyphOutlineInterpolator> CreateInterpolator(TGlyphLayers&) override { return nullptr; }
  std::shared_ptr<TFontMasterReferenceList> NewMasterList() const override {
    return std::make_shared<TFontMasterReferenceList>();
  }
  void ClearMasterList(TFontMasterReferenceList& aList) const override { aList.clear(); }
  std::vector<TFontMaster*> ListedMasters(const TFontMasterReferenceList& aList) const override { return aList; }

  TGPOSTestFont& fFont;
};

// One object plays the layout font, the value font and the anchor font, so the three views share
// the same glyph indexes and masters.
class TAnchorTestFont : public TGPOSTestFont, public TAnchorFont {
public:
  explicit TAnchorTestFont(const std::vector<std::string>& aNames, int aAxisCount = 0)
      : TGPOSTestFont(aNames, aAxisCount), fDesign(*this) {
    // The names go in with the same order the base class got them, so that index i means the same
    // glyph in both; Access depends on this.
    for (size_t i = 0; i < aNames.size(); ++i)
      fGlyphList.fGlyphs.push_back(std::make_unique<TAnchorGlyph>(&fGlyphList, static_cast<int32_t>(i), aNames[i]));
  }

  // ILayoutFont
  TGlyphAnchors* GlyphAnchors() const override { return &fAnchors; }
  int32_t GlyphLigatureComponentCount(const TGlyphContainer* aGlyph) const override {
    const auto it = fComponents.find(aGlyph->GetGlyphIndex());
    // A glyph without an entry answers 0 here, whereas LigatureComponentCountUsed answers 1 for
    // it.
    return it == fComponents.end() ? 0 : it->second;
  }
  void SetGlyphLigatureComponentCount(TGlyphContainer* aGlyph, int32_t aCount) override {
    fComponents[aGlyph->GetGlyphIndex()] = aCount;
  }
  // TAnchorFont
  TAnchorClassList& AnchorClasses() override { return fClasses; }
  TFontAccess& Glyphs() override { return fGlyphList; }
  TLayerDesignSpace& DesignSpace() override { return fDesign; }
  TGlyphOpenTypeType UsedOpenTypeType(TGlyphAccess& aGlyph) override {
    // Having an entry is what makes a ligature, whatever the number: a glyph whose count was set
    // to 0 is still reported as one.
    return fComponents.contains(aGlyph.GetGlyphIndex()) ? TGlyphOpenTypeType::gotLigature : TGlyphOpenTypeType::gotBase;
  }
  int32_t LigatureComponentCountUsed(TGlyphAccess& aGlyph) override {
    const auto it = fComponents.find(aGlyph.GetGlyphIndex());
    // A stored 0 is raised to 1, so the caller gets at least one component.
    return it == fComponents.end() ? 1 : std::max(it->second, 1);
  }
  void AnchorsChanged(TGlyphAccess&) override {}
  TGlyphLayers* GlyphLayers(TGlyphAccess&) override { return nullptr; }

  // Goes from the name to the base font's glyph and by its index to the anchor side's glyph. An
  // index outside the list throws from at().
  TGlyphAccess* Access(const std::string& aName) { return fGlyphList.fGlyphs.at(static_cast<size_t>((*this)[aName]->GetGlyphIndex())).get(); }

  TAnchorGlyphList fGlyphList;
  TAnchorDesignSpace fDesign;
  TAnchorClassList fClasses{true};
  // Mutable because GlyphAnchors is const yet returns a pointer for changing. It is built from
  // this font, so it stands after the glyph list, design space and classes, which then exist
  // before it and are destroyed after it.
  mutable TGlyphAnchors fAnchors{*this};
  // Component counts by glyph index, shared by the layout and the anchor interface; a missing key
  // means no count was set.
  std::map<int32_t, int32_t> fComponents;
};

// A feature set over an attachment test font.
struct TAnchorTestFeatureSet {
  explicit TAnchorTestFeatureSet(const std::vector<std::string>& aNames, int aAxisCount = 0)
      : Font(aNames, aAxisCount) {
    Set.fLayoutFont = &Font;
    Set.fValueFont = &Font;
  }
  // Declared before Set, which holds pointers to it, so the font is still there when the set is
  // destroyed.
  TAnchorTestFont Font;
  TOpenTypeFeatureSet Set;
};

// "x,y" of an anchor, or "none".
inline std::string AnchorText(const TOTGPOSAnchor* aAnchor) {
  // The existence check comes first, so the coordinates are not read from an anchor that does not
  // exist.
  if (!AnchorExists(aAnchor)) return "none";
  return std::to_string(aAnchor->fXCoord) + "," + std::to_string(aAnchor->fYCoord);
}

}  // namespace vf::test
