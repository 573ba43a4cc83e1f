// Drawing of glyph layers through the direct drawing routines.
#include <algorithm>
#include <cstring>

#include "outline/drawitdirect.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"

namespace vf {

// Draws a layer at three levels that feed one another: DrawCanvas clips a target rectangle and
// works in a scratch bitmap, DrawAlpha wraps a bitmap in a canvas, and DrawOnBitmap picks the
// outline, the colour layers or the SVG document by the normalised draw mode. The mask is drawn by
// a separate call, in monochrome mode only.
void TBaseGlyphLayer::DrawOnBitmap(TCanvas& aCanvas, const TOutlineDrawOptions& aOutlineDrawOptions,
                                   const TOutlinePositionScaleTransformData& aTransform) {
  switch (ModeNormalized(aOutlineDrawOptions.GlyphDrawMode)) {
    case TGlyphDrawMode::gdmMonochrome:
      Outline().DrawOnBitmap(aCanvas, aOutlineDrawOptions, aTransform);
      break;
    case TGlyphDrawMode::gdmColorCOLR:
    case TGlyphDrawMode::gdmColorDev: {
      TOutlineDrawOptions options = aOutlineDrawOptions;
      // Tests the requested mode, not the normalised one; the copy leaves the caller's options
      // unchanged.
      if (aOutlineDrawOptions.GlyphDrawMode == TGlyphDrawMode::gdmColorDev) options.DrawLine = true;
      GetGlyph()->DrawColorGlyphs(aCanvas, options, aTransform);
      break;
    }
    case TGlyphDrawMode::gdmColorSVG: {
      std::string document;
      double unitsPerEm = 0;
      if (GetGlyph()->SvgDocument(document, unitsPerEm))
        DrawSvgColorGlyph(aCanvas, document, unitsPerEm, aTransform, aOutlineDrawOptions);
      break;
    }
    default:
      break;
  }
}

void TBaseGlyphLayer::DrawAlpha(TBitmap& aBitmap, const TOutlineDrawOptions& aOutlineDrawOptions,
                                const TOutlinePositionScaleTransformData& aTransform) {
  // The canvas lasts only for this call, so it is released before DrawCanvas copies the pixels
  // back.
  if (aBitmap.IsEmpty()) return;
  std::unique_ptr<TCanvas> canvas = CreateCanvas(aBitmap);
  DrawOnBitmap(*canvas, aOutlineDrawOptions, aTransform);
}

void TBaseGlyphLayer::DrawCanvas(TBitmap& aTarget, const TIntRect& aDestRect,
                                 const TOutlineDrawOptions& aOutlineDrawOptions,
                                 const TOutlinePositionScaleTransformData& aTransform) {
  const int32_t left = std::max(aDestRect.Left, 0), top = std::max(aDestRect.Top, 0);
  const int32_t right = std::min(aDestRect.Right, aTarget.Width());
  const int32_t bottom = std::min(aDestRect.Bottom, aTarget.Height());
  if (right <= left || bottom <= top) return;
  TBitmap bitmap(right - left, bottom - top);
  const size_t rowBytes = static_cast<size_t>(bitmap.BytesPerLine());
  // The whole scratch bitmap is copied back later, so without a background fill it must start with
  // the target's pixels, or undrawn areas would overwrite them.
  if (!aOutlineDrawOptions.FillBackground)
    for (int32_t row = 0; row < bitmap.Height(); ++row)
      std::memcpy(bitmap.ScanLine(row), aTarget.ScanLine(top + row) + left, rowBytes);
  TOutlinePositionScaleTransformData transform = aTransform;
  // Shifts by the clipped corner, not aDestRect's: with Left 30, an origin at 100 becomes 70 and
  // lands at 100 again after the copy; with Left -10 nothing shifts.
  transform.Origin.X -= static_cast<float>(left);
  transform.Origin.Y -= static_cast<float>(top);
  DrawAlpha(bitmap, aOutlineDrawOptions, transform);
  for (int32_t row = 0; row < bitmap.Height(); ++row)
    std::memcpy(aTarget.ScanLine(top + row) + left, bitmap.ScanLine(row), rowBytes);
}

void TGlyphLayerNew::DrawMaskOnBitmap(TCanvas& aCanvas, const TOutlineDrawOptions& aOutlineDrawOptions,
                                      const TOutlinePositionScaleTransformData& aTransform) {
  // Tests fMask directly because Mask() would make one just for painting.
  if (!fMask || ModeNormalized(aOutlineDrawOptions.GlyphDrawMode) != TGlyphDrawMode::gdmMonochrome) return;
  fMask->Outline().DrawOnBitmap(aCanvas, aOutlineDrawOptions, aTransform);
}

}  // namespace vf
