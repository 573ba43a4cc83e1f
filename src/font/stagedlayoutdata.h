// TStagedLayoutData: what a feature-code compilation would write into its
// font, held apart until the whole compilation has succeeded.
//
// A compiled feature set describes more than its lookups: mark and cursive
// attachment place their coordinates in the glyph anchors, and a VOLT project
// also sets glyph types, ligature component counts and glyph names; FEA
// table blocks set font-wide values (revision, header metrics, OS/2 fields,
// names) and FEA locations name masters the font may not have yet. The
// compilers write all of it here instead of into the font, so a compilation
// that fails, is cancelled or raises leaves the font exactly as it was.
//
// The store is an anchor store of its own over the font's glyphs (it is the
// IFeatureSetAnchors of the staged feature set, or stands beside the font's
// own feature set while one lookup is compiled) and the glyph data keyed by
// glyph. NewStagedFeatureSet makes a feature set over the font that sees
// these anchors; ApplyStagedFeatureSet brings set, anchors and glyph data
// into the font in one step. Anchors merge per glyph and class: a compiled
// text replaces the positions it states and keeps the others, so anchors the
// designer placed for composites are never lost by a compile.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "font/fontlinks.h"

namespace vf {

class TDSLocation;
class TFontContainer;
class TGlyphContainer;
class TOpenTypeFeatureSet;

class TStagedLayoutData : public TFontAnchors {
public:
  // aClasses: the anchor classes the staged anchors use: those of the
  // staged feature set, or the font's own when a lookup is compiled into it.
  TStagedLayoutData(TFontContainer& aFont, TAnchorClassList& aClasses);
  ~TStagedLayoutData() override;

  TAnchorClassList& AnchorClasses() override { return fClasses; }
  // Staged anchors notify nobody; the font hears of them when applied.
  void AnchorsChanged(TGlyphAccess&) override {}

  // The font as a staged feature set sees it: the font's own glyphs and
  // masters, these anchors.
  TFontLayoutLink& Link() { return *fLink; }
  TFontContainer& Font() const { return fFontRef; }

  // Glyph data; a later value for the same glyph replaces an earlier one.
  void SetGlyphType(TGlyphContainer* aGlyph, TGlyphOpenTypeType aType) { fTypes[aGlyph] = aType; }
  void SetLigatureComponentCount(TGlyphContainer* aGlyph, int32_t aCount) { fComponentCounts[aGlyph] = aCount; }
  void SetGlyphName(TGlyphContainer* aGlyph, const std::string& aName) { fNames[aGlyph] = aName; }
  bool HasGlyphData() const { return !fTypes.empty() || !fComponentCounts.empty() || !fNames.empty(); }
  // The staged type, else the glyph's own.
  TGlyphOpenTypeType GlyphType(const TGlyphContainer* aGlyph) const;

  // A font-wide value: aKey names the field ("hhea.Ascender"), aApply sets
  // it on the font. A later value of the same key replaces an earlier one;
  // the values are set in the order their keys first came.
  void SetFontValue(const std::string& aKey, std::function<void(TFontContainer&)> aApply);
  bool HasFontValues() const { return !fFontValues.empty(); }
  // The index of the master at aLocation: the font's own master there, else
  // the index a new master gets when the staged masters are applied (after
  // the font's masters, in the order first asked for). The font's masters
  // stay as they are until then.
  int32_t MasterIndexAt(const TDSLocation& aLocation);
  int32_t StagedMasterCount() const { return static_cast<int32_t>(fMasters.size()); }

  // ApplyMasters, the staged anchors merged into the font's anchors, then
  // ApplyGlyphData and ApplyFontValues.
  void ApplyToFont();
  // The staged masters added to the font, in order.
  void ApplyMasters();
  // The glyph data set on the glyphs; every glyph with staged anchors or
  // data is reported changed.
  void ApplyGlyphData();
  // The staged font-wide values set on the font, in order.
  void ApplyFontValues();

private:
  TFontContainer& fFontRef;
  TAnchorClassList& fClasses;
  std::unique_ptr<TFontLayoutLink> fLink;
  std::map<TGlyphContainer*, TGlyphOpenTypeType> fTypes;
  std::map<TGlyphContainer*, int32_t> fComponentCounts;
  std::map<TGlyphContainer*, std::string> fNames;
  std::vector<std::pair<std::string, std::function<void(TFontContainer&)>>> fFontValues;
  std::vector<std::unique_ptr<TDSLocation>> fMasters;
};

// A new, empty feature set over aFont whose anchors are staged: its
// fAnchors is a TStagedLayoutData over its own anchor classes.
std::unique_ptr<TOpenTypeFeatureSet> NewStagedFeatureSet(TFontContainer& aFont);
// The staging store of a feature set made by NewStagedFeatureSet; nullptr
// for any other set.
TStagedLayoutData* StagedLayoutDataOf(TOpenTypeFeatureSet& aFeatureSet);

// Makes aCompiled (a set made by NewStagedFeatureSet, or any set over
// aFont) the font's feature set: staged masters added first, then lookups,
// classes, features and scripts replaced, anchor classes and anchors
// merged, staged glyph data and font-wide values applied.
void ApplyStagedFeatureSet(TFontContainer& aFont, TOpenTypeFeatureSet& aCompiled);

}  // namespace vf
