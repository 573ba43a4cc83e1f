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
// these anchors and, beside the font's masters, the staged ones;
// ApplyStagedFeatureSet brings masters, set, anchors and glyph data into the
// font in one step.
//
// Staged masters are masters made for the font's master list but kept out
// of it: values and anchors of the compiled text refer to them as to any
// master, the staged feature set's value font and anchor design space list
// them after the font's own (at the positions MasterIndexAt gives), and
// applying hands the very objects to the font, so nothing that refers to
// them needs rewriting. Discarding the staging frees them.
//
// Font-wide values are staged by key; each key names a registered field
// (RegisterFontValueField) that knows how to keep the font's present value
// in an undo record. Anchors merge per glyph and class: a compiled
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
class TFontMaster;
class TGlyphContainer;
class TOpenTypeFeatureSet;
class TStream;

// A font-wide value a compilation may stage: its key ("hhea.Ascender") and
// how an undo record keeps the font's present value of it and brings it
// back.
struct TFontValueField {
  std::string fKey;
  std::function<void(TFontContainer&, TStream&)> fSave;
  std::function<void(TFontContainer&, TStream&)> fLoad;
};
// The code that stages a value registers its field once at start-up,
// before any compilation; a later registration of a key replaces the
// earlier one.
void RegisterFontValueField(TFontValueField aField);
const TFontValueField* FindFontValueField(const std::string& aKey);
// The font's present values of aKeys (count, then per key its text and the
// field's saved form, length-prefixed).
void SaveFontValueFields(TFontContainer& aFont, const std::vector<std::string>& aKeys, TStream& aStream);
// Reads such a record from aIn, writes the font's present values of its
// keys to aOut in the same form, then sets the recorded ones. A damaged
// record or an unknown key raises before anything is set.
void ExchangeFontValueFields(TFontContainer& aFont, TStream& aIn, TStream& aOut);

class TStagedLayoutData : public TFontAnchors {
public:
  // aClasses: the anchor classes the staged anchors use: those of the
  // staged feature set, or the font's own when a lookup is compiled into it.
  TStagedLayoutData(TFontContainer& aFont, TAnchorClassList& aClasses);
  ~TStagedLayoutData() override;

  TAnchorClassList& AnchorClasses() override { return fClasses; }
  // The font's masters, then the staged ones.
  TLayerDesignSpace& DesignSpace() override;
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

  // A font-wide value: aKey names a registered field, aApply sets it on the
  // font. A later value of the same key replaces an earlier one; the values
  // are set in the order their keys first came. An unregistered key raises.
  void SetFontValue(const std::string& aKey, std::function<void(TFontContainer&)> aApply);
  bool HasFontValues() const { return !fFontValues.empty(); }
  // The staged keys, in the order they first came.
  std::vector<std::string> FontValueKeys() const;

  // The master at aLocation as ForceByLocation of the font would find it,
  // looking through the font's masters and then the staged ones (a master of
  // the location's name first, else the first at its coordinates); nullptr
  // when there is none.
  TFontMaster* FindMasterAt(const TDSLocation& aLocation) const;
  // That master, or a new staged one (TFontMasters::NewMasterAtLocation).
  // The font's masters stay as they are until the staged ones are applied.
  TFontMaster* MasterAt(const TDSLocation& aLocation);
  // The position of MasterAt's master: its own in the font, else the one it
  // gets when the staged masters are applied (after the font's masters, in
  // the order they were staged).
  int32_t MasterIndexAt(const TDSLocation& aLocation);
  int32_t StagedMasterCount() const { return static_cast<int32_t>(fMasters.size()); }
  TFontMaster* StagedMaster(int32_t aIndex) const { return fMasters.at(static_cast<size_t>(aIndex)).get(); }
  // The font's masters followed by the staged ones.
  int32_t MasterCountWithStaged() const;
  TFontMaster* MasterWithStaged(int32_t aIndex) const;
  // -1 for a master of neither.
  int32_t IndexWithStaged(const TFontMaster* aMaster) const;

  // ApplyMasters, the staged anchors merged into the font's anchors, then
  // ApplyGlyphData and ApplyFontValues.
  void ApplyToFont();
  // Everything staged here handed to aTarget (a staging over the same font
  // and anchor classes) as if it had been staged there: masters after
  // aTarget's own, anchors merged, glyph data and font-wide values replacing
  // aTarget's for the same glyph or key. This staging is empty afterwards.
  void MergeInto(TStagedLayoutData& aTarget);
  // As MergeInto, but the anchors stay here: for a set whose anchors are
  // copied with its lists.
  void MergeAllButAnchorsInto(TStagedLayoutData& aTarget);
  // Masters, glyph data or font-wide values wait here (anchors aside).
  bool HasFontData() const { return !fMasters.empty() || HasGlyphData() || HasFontValues(); }
  // The staged masters handed to the font's master list, in order.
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
  std::vector<std::unique_ptr<TFontMaster>> fMasters;
  std::unique_ptr<TLayerDesignSpace> fDesignSpace;
};

// A new, empty feature set over aFont whose anchors are staged: its
// fAnchors is a TStagedLayoutData over its own anchor classes.
std::unique_ptr<TOpenTypeFeatureSet> NewStagedFeatureSet(TFontContainer& aFont);
// The staging store of a feature set made by NewStagedFeatureSet; nullptr
// for any other set.
TStagedLayoutData* StagedLayoutDataOf(TOpenTypeFeatureSet& aFeatureSet);

// Makes aCompiled (a set made by NewStagedFeatureSet, or any set over
// aFont) the font's feature set: staged masters adopted first, then lookups,
// classes, features and scripts replaced, anchor classes and anchors
// merged, staged glyph data and font-wide values applied. aReplace: the
// anchor classes and anchors are replaced too, for a set that holds the
// font's whole layout (the designer's copy).
void ApplyStagedFeatureSet(TFontContainer& aFont, TOpenTypeFeatureSet& aCompiled, bool aReplace = false);
// The same for a set that is given up: its pair records move into the font
// instead of being copied (a kerning set is mostly pairs), and the set is
// freed before this returns.
void ApplyStagedFeatureSet(TFontContainer& aFont, std::unique_ptr<TOpenTypeFeatureSet> aCompiled,
                           bool aReplace = false);

}  // namespace vf
