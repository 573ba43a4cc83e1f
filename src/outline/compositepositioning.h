// Composite member positioning: an auto-attached composite's components are
// laid out like a short run of text, per master layer. Base components follow
// each other by their advance widths, kerning from the font's own 'kern'
// feature or cursive entry and exit anchors, leftwards for right-to-left
// glyphs; marks attach through anchors to the preceding base, ligature
// component or mark. The composite takes the laid-out advance width and
// copies of its parts' anchors. TGlyphLayers::DoPositionGlyphMembers runs it.
//
// The glyph keeps its own anchors locked meanwhile: the anchors copied from
// the parts are unlocked as they are written, so the final horizontal shift
// of each layer moves them with the components, while anchors drawn on the
// composite itself stay where they are (moving them would make them drift on
// every pass).
//
// The shaping engine and the glyph names of the font sit above this library;
// the positioning reaches them through TCompositeLayoutFont.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/objectex.h"

namespace vf {

class TBaseLayer;
class TGlyphAccess;
class TGlyphAnchors;
class TGlyphLayerMaster;

// A two-glyph run prepared as one script segment.
class TPairKerningRun {
public:
  virtual ~TPairKerningRun() = default;
  // Applies the font's 'kern' feature; when the segment then holds two glyphs,
  // true with the first glyph's advance adjustment and x placement.
  virtual bool ApplyKern(int32_t& aXAdvance, int32_t& aXPlacement) = 0;
};

// What composite positioning uses of the font.
class TCompositeLayoutFont {
public:
  virtual ~TCompositeLayoutFont() = default;
  // The font's anchors, through which its glyph layers and glyph types are reached too.
  virtual TGlyphAnchors& Anchors() = 0;
  // The run of the two glyphs at the layer, prepared (with a time-out of
  // 2000); nullptr when it does not form a single script segment.
  virtual std::unique_ptr<TPairKerningRun> PreparePairRun(TGlyphAccess& aFirst, TGlyphAccess& aSecond,
                                                          const TBaseLayer* aLayer) = 0;
  // The code point that stands for a mark named after ligature parts: that of
  // the glyph named by the first part without suffix; -1 when there is none.
  virtual int32_t MarkCodePointHint(TGlyphAccess& aMark) = 0;
};

// The pen of one master layer during the layout.
class TPositionItem : public TObjectEx {
public:
  explicit TPositionItem(TGlyphLayerMaster* aLayer) : OutlineLayer(aLayer) {}
  std::string ClassName() const override { return "TPositionItem"; }

  TGlyphLayerMaster* OutlineLayer;
  int32_t BaseOffsetX = 0;  // offset given to the current base component
  int32_t BaseOffsetY = 0;
  int32_t BaseWidth = 0;      // the advance laid out so far
  int32_t RTLCorrection = 0;  // the shift applied to the whole outline at the end
};

using TPositionList = std::vector<std::unique_ptr<TPositionItem>>;

}  // namespace vf
