// TColorGlyphs: the colour layers of one glyph, a stack of other glyphs of
// the same font each painted in one palette colour (index 0 is painted
// first). The glyph that owns the stack hooks its change and selection
// events.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "foundation/objectex.h"
#include "outline/glyphlayer.h"

namespace vf {

class TGlyphContainer;
class TFontPalette;
class TElementSelection;
class TCanvas;
struct TOutlinePositionScaleTransformData;

struct TColorGlyph {
  TGlyphContainer* fGlyph = nullptr;  // not owned
  int32_t fPaletteEntryIndex = 0;     // 0xFFFF: the palette's foreground colour
};

class TColorGlyphs : public TObjectEx {
public:
  TColorGlyphs();
  ~TColorGlyphs() override;
  TColorGlyphs(const TColorGlyphs&) = delete;
  TColorGlyphs& operator=(const TColorGlyphs&) = delete;
  std::string ClassName() const override { return "TColorGlyphs"; }

  int32_t Count() const { return static_cast<int32_t>(fColorGlyphs.size()); }
  // Raises EArgumentOutOfRangeException outside 0..Count()-1.
  const TColorGlyph& Items(int32_t aIndex) const;
  bool ValidIndex(int32_t aIndex) const { return aIndex >= 0 && aIndex < Count(); }
  TElementSelection& ColorGlyphSelection() const { return *fSelection; }
  TLayerStates States() const { return fStates; }
  void ResetStates() { fStates.Clear(); }

  // Each of these ends by firing fOnChange once.
  void Add(TGlyphContainer* aGlyph, int32_t aPaletteEntryIndex);
  void Insert(int32_t aIndex, TGlyphContainer* aGlyph, int32_t aPaletteEntryIndex);
  void Delete(int32_t aIndex);
  void Clear();
  void ChangeGlyphOrder(int32_t aFrom, int32_t aTo);
  void SetPaletteEntryIndex(int32_t aMemberIndex, int32_t aPaletteEntryIndex);
  void Assign(const TColorGlyphs& aSrc);

  bool Contains(const TGlyphContainer* aGlyph) const;
  bool ContainsMarkedComponent() const;
  bool HasMemberChanges() const;
  // The union of the layer glyphs' ink boxes at the layer; all zero when empty.
  TDoubleRect GetBoundingBox(const TBaseLayer* aLayer) const;
  // Every layer in stacking order in its palette colour; background and
  // metrics once, under the first layer; an empty stack draws only those.
  void DrawOnBitmap(TCanvas& aCanvas, const TOutlineDrawOptions& aOptions,
                    const TOutlinePositionScaleTransformData& aTransform, const TFontPalette& aPalette) const;

  std::function<void(TColorGlyphs&)> fOnChange;
  std::function<void(TColorGlyphs&)> fOnSelectionChange;

private:
  void Changed();

  std::vector<TColorGlyph> fColorGlyphs;
  std::unique_ptr<TElementSelection> fSelection;
  TLayerStates fStates;
};

}  // namespace vf
