/*
 * Keeps, edits and paints the stack of coloured layer glyphs, and turns such a stack into ordinary
 * components. Edits that take an index check it by calling Items for its exception before they
 * touch the list, then report through Changed. Selection changes travel a separate path, through
 * the hook set in the constructor, and also leave a mark in fStates until ResetStates.
 */
#include "font/colorglyphs.h"

#include <utility>

#include "font/glyphcontainer.h"
#include "font/palettes.h"
#include "fontdata/geometryhelpers.h"
#include "foundation/exceptions.h"
#include "outline/drawitdirect.h"
#include "outline/glyphlayerlist.h"
#include "outline/layerselection.h"
#include "outline/outlinebase.h"
#include "layout/featuresetobject.h"

namespace vf {

TColorGlyphs::TColorGlyphs() : fSelection(std::make_unique<TElementSelection>()) {
  fSelection->fOnChange = [this] {
    // Set before the event, so a handler already sees it in States().
    fStates.Include(TLayerState::lsSelectionChanged);
    if (fOnSelectionChange) fOnSelectionChange(*this);
  };
}

// Members are destroyed in reverse order, fStates before fSelection, so the hook must be gone
// before the selection is torn down.
TColorGlyphs::~TColorGlyphs() { fSelection->fOnChange = nullptr; }

const TColorGlyph& TColorGlyphs::Items(int32_t aIndex) const {
  if (!ValidIndex(aIndex))
    RaiseListIndexError(aIndex, Count());
  return fColorGlyphs[static_cast<size_t>(aIndex)];
}

void TColorGlyphs::Changed() {
  if (fOnChange) fOnChange(*this);
}

void TColorGlyphs::Add(TGlyphContainer* aGlyph, int32_t aPaletteEntryIndex) {
  fColorGlyphs.push_back({aGlyph, aPaletteEntryIndex});
  Changed();
}

void TColorGlyphs::Insert(int32_t aIndex, TGlyphContainer* aGlyph, int32_t aPaletteEntryIndex) {
  // An index equal to Count() appends; any other goes through the range check.
  if (aIndex != Count()) Items(aIndex);
  fColorGlyphs.insert(fColorGlyphs.begin() + aIndex, {aGlyph, aPaletteEntryIndex});
  Changed();
}

void TColorGlyphs::Delete(int32_t aIndex) {
  Items(aIndex);
  fColorGlyphs.erase(fColorGlyphs.begin() + aIndex);
  Changed();
}

void TColorGlyphs::Clear() {
  fColorGlyphs.clear();
  Changed();
}

void TColorGlyphs::ChangeGlyphOrder(int32_t aFrom, int32_t aTo) {
  Items(aFrom);
  Items(aTo);
  // aTo counts in the list after the removal: moving 0 to 2 in A B C D gives B C A D.
  const TColorGlyph moved = fColorGlyphs[static_cast<size_t>(aFrom)];
  fColorGlyphs.erase(fColorGlyphs.begin() + aFrom);
  fColorGlyphs.insert(fColorGlyphs.begin() + aTo, moved);
  Changed();
}

void TColorGlyphs::SetPaletteEntryIndex(int32_t aMemberIndex, int32_t aPaletteEntryIndex) {
  Items(aMemberIndex);
  fColorGlyphs[static_cast<size_t>(aMemberIndex)].fPaletteEntryIndex = aPaletteEntryIndex;
  Changed();
}

void TColorGlyphs::Assign(const TColorGlyphs& aSrc) {
  // Without this, Clear would empty the source too.
  if (&aSrc == this) return;
  Clear();
  for (const TColorGlyph& c : aSrc.fColorGlyphs) Add(c.fGlyph, c.fPaletteEntryIndex);
}

bool TColorGlyphs::Contains(const TGlyphContainer* aGlyph) const {
  for (const TColorGlyph& c : fColorGlyphs)
    if (c.fGlyph == aGlyph) return true;
  return false;
}

bool TColorGlyphs::ContainsMarkedComponent() const {
  for (const TColorGlyph& c : fColorGlyphs)
    if (c.fGlyph->Flags().Contains(TGlyphContainerFlag::gfUsedBy)) return true;
  return false;
}

bool TColorGlyphs::HasMemberChanges() const {
  for (const TColorGlyph& c : fColorGlyphs)
    if (c.fGlyph->States().Contains(TGlyphContainerState::gsOutlineChanged)) return true;
  return false;
}

TDoubleRect TColorGlyphs::GetBoundingBox(const TBaseLayer* aLayer) const {
  TDoubleRect box;
  bool first = true;
  for (const TColorGlyph& c : fColorGlyphs) {
    std::shared_ptr<TOutlineBase> outline = c.fGlyph->OutlineAtLayer(aLayer);
    if (!outline) continue;
    const TDoubleRect ink = outline->BoundingBoxInk();
    // The first box is taken as it is; a union with the initial zero box would stretch a box from
    // 100 to 300 down to 0.
    box = first ? ink : UnionDoubleRect(box, ink);
    first = false;
  }
  return box;
}

void TColorGlyphs::DrawOnBitmap(TCanvas& aCanvas, const TOutlineDrawOptions& aOptions,
                                const TOutlinePositionScaleTransformData& aTransform,
                                const TFontPalette& aPalette) const {
  // A copy, since the loop changes the options from layer to layer.
  TOutlineDrawOptions options = aOptions;
  const TOutlinePositionScaleTransformData transform = aTransform;
  if (fColorGlyphs.empty()) {
    DrawBackgroundAndMetrics(aCanvas, transform, options);
    return;
  }
  for (const TColorGlyph& c : fColorGlyphs) {
    if (options.FillOutline) options.FillColor = aPalette.GetColor(c.fPaletteEntryIndex);
    if (std::shared_ptr<TOutlineBase> outline = c.fGlyph->OutlineAtLayer(transform.Layer))
      outline->DrawOnBitmap(aCanvas, options, transform);
    // Later layers would otherwise paint the background over the earlier ones.
    options.FillBackground = false;
    options.ShowMetrics = false;
  }
}

}  // namespace vf

namespace vf {

void TGlyphContainer::ConvertCOLRtoMono() {
  for (int32_t l = 0; l < Layers().Count(); ++l) {
    TOutlineBase& outline = Layers()[l].Outline();
    outline.Clear();
    // Components follow the stacking order. Without colour layers the loop does nothing and the
    // outline stays empty.
    for (int32_t i = 0; i < ColorLayerCount(); ++i)
      if (TGlyphContainer* layerGlyph = fColorGlyphs.Get()->Items(i).fGlyph)
        outline.Elements().AddComponent()->Component().SetGlyph(layerGlyph);
    // Reported once, after the outline is complete.
    outline.Changed();
  }
}

}  // namespace vf
