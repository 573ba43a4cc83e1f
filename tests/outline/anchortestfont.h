// A font for anchor tests: glyphs with layer lists over a weight axis with a
// default and a bold master, an anchor-class list, the glyph anchors, and an
// anchor interpolator that blends the default master's anchors linearly
// towards the first other master that holds anchors.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "outline/glyphanchors.h"
#include "testlayers.h"

namespace vf::test {

// Copies its sources on construction and then generates layers from the copies, so later changes
// to the stored anchors do not reach it.
class TLinearAnchorInterpolator : public TGlyphAnchorInterpolator {
public:
  TLinearAnchorInterpolator(const TVarAnchorLayers& aLayers, int& aMade) {
    ++aMade;
    const auto sources = aLayers.InterpolationSources();
    const TVarAnchorLayerPrimary* main = aLayers.DefaultMaster();
    // Without a usable default master the object stays empty, and Generate then leaves its layer
    // untouched.
    if (!main || std::find(sources.begin(), sources.end(), main) == sources.end()) return;
    fHasDefault = true;
    fDefault.Assign(main->Anchors());
    for (const TVarAnchorLayerPrimary* s : sources)
      if (s != main) {
        // The position of the other master on the first axis, where the blend reaches that
        // master's full values.
        fPeak = s->GetBaseLayer()->GetTuple()[0];
        fOther.Assign(s->Anchors());
        fHasOther = true;
        break;
      }
  }
  void Generate(TVarAnchorLayerMaster& aLayer) override {
    if (!fHasDefault) return;
    aLayer.Anchors().Assign(fDefault);
    if (!fHasOther) return;
    // The factor is not clamped: with the peak at 1, a layer at 0.5 goes half the way and one at
    // -1 moves as far in the opposite direction.
    const double t = aLayer.GetBaseLayer()->GetTuple()[0] / fPeak;
    for (int i = 0; i < fDefault.Count(); ++i) {
      // A component that is not valid in both lists keeps the default's value from the Assign
      // above.
      TOTGPOSAnchor *d, *o;
      if (fDefault.ValidAnchor(i, d) && fOther.ValidAnchor(i, o))
        aLayer.Anchors().FindAnchor(i)->Move(t * (o->fXCoord - d->fXCoord), t * (o->fYCoord - d->fYCoord));
    }
  }

private:
  bool fHasDefault = false, fHasOther = false;
  double fPeak = 1;
  TOTGPOSAnchorList fDefault, fOther;
};

// The glyph needs a pointer to its font and the font creates glyphs, so the name comes first and
// AnchorsTransMatrix is defined after both classes.
class TAnchorTestFont;

// A glyph whose transformed main outlines take its anchors along.
class TAnchorTestGlyph : public TLayerTestGlyph {
public:
  TAnchorTestGlyph(TAnchorTestFont* aOwner, TLayerFont* aFont, int32_t aIndex, std::string aName)
      : TLayerTestGlyph(aFont, aIndex, std::move(aName)), fOwner(aOwner) {}
  void AnchorsTransMatrix(const TBaseLayer* aLayer, const TCM& aMatrix) override;
  TGlyphContainerStates GetStates() const override { return fStates; }

  TAnchorTestFont* fOwner;
  TGlyphContainerStates fStates;
};

class TAnchorTestFont : public TAnchorFont {
public:
  TAnchorTestFont() {
    // The function keeps a pointer to this font, so it has to stay at one address while its design
    // space is in use.
    fFont.fDesign.fAnchorInterpolator = [this](const TVarAnchorLayers& aLayers) {
      return std::make_unique<TLinearAnchorInterpolator>(aLayers, fInterpolatorsMade);
    };
  }
  TAnchorTestGlyph* Add(const std::string& aName) {
    // The count before the insertion becomes the index, which keeps a glyph's index equal to its
    // place in fGlyphs.
    auto g = std::make_unique<TAnchorTestGlyph>(this, &fFont, fFont.GlyphCount(), aName);
    TAnchorTestGlyph* result = g.get();
    fFont.fGlyphs.push_back(std::move(g));
    return result;
  }
  // The cast relies on the glyphs having been made as TAnchorTestGlyph or a class derived from it;
  // there is no range check.
  TAnchorTestGlyph* Glyph(int32_t aIndex) const { return static_cast<TAnchorTestGlyph*>(fFont.fGlyphs[aIndex].get()); }
  TTestDesignSpace& Design() { return fFont.fDesign; }
  TFontMaster* Default() { return Design().DefaultMaster(); }
  TFontMaster& AddBold() { return Design().AddBold(); }

  // TAnchorFont
  TAnchorClassList& AnchorClasses() override { return fClasses; }
  TFontAccess& Glyphs() override { return fFont; }
  TLayerDesignSpace& DesignSpace() override { return fFont.fDesign; }
  // Being listed in fLigatures is what makes a glyph a ligature; the others count as bases with
  // one component.
  TGlyphOpenTypeType UsedOpenTypeType(TGlyphAccess& aGlyph) override {
    return fLigatures.contains(&aGlyph) ? TGlyphOpenTypeType::gotLigature : TGlyphOpenTypeType::gotBase;
  }
  int32_t LigatureComponentCountUsed(TGlyphAccess& aGlyph) override {
    const auto it = fLigatures.find(&aGlyph);
    return it == fLigatures.end() ? 1 : it->second;
  }
  // A glyph's counter starts at 0 on its first use, so tests can read how often its anchors were
  // reported as changed.
  void AnchorsChanged(TGlyphAccess& aGlyph) override { ++fChanged[&aGlyph]; }
  TGlyphLayers* GlyphLayers(TGlyphAccess& aGlyph) override { return &static_cast<TLayerTestGlyph&>(aGlyph).fLayers; }

  TLayerFont fFont;
  TAnchorClassList fClasses{true};
  // Takes the font itself. It is made after fFont and fClasses and destroyed before them, so both
  // exist during its whole life.
  TGlyphAnchors fAnchors{*this};
  // Maps a ligature to its number of components.
  std::map<const TGlyphAccess*, int32_t> fLigatures;
  std::map<const TGlyphAccess*, int> fChanged;
  // Counts constructions, not generated layers; the interpolator raises it through a reference.
  int fInterpolatorsMade = 0;
};

inline void TAnchorTestGlyph::AnchorsTransMatrix(const TBaseLayer* aLayer, const TCM& aMatrix) {
  fOwner->fAnchors.TransMatrix(this, aLayer, aMatrix);
}

// The coordinates of an anchor, or "none" for a missing or null one.
inline std::string AnchorText(const TOTGPOSAnchor* aAnchor) {
  if (!AnchorExists(aAnchor)) return "none";
  return std::to_string(aAnchor->fXCoord) + "," + std::to_string(aAnchor->fYCoord);
}

// Writes the coordinates alone and does not clear a null flag, so callers pass an anchor fresh
// from ForceAnchor.
inline void SetAnchor(TOTGPOSAnchor& aAnchor, int16_t aX, int16_t aY) {
  aAnchor.fXCoord = aX;
  aAnchor.fYCoord = aY;
}

}  // namespace vf::test
