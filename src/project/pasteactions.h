// Pasting glyphs held in a glyph stream (the glyph clipboard's data) into
// a font: onto the selection, onto glyphs of the same name or into new
// glyphs, with the properties, metrics and character mappings the caller
// chooses.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "project/actionbase.h"

namespace vf {

class TBaseLayer;
class TIntegerList;
class TMemoryStream;

class TActionFontGlyphsFromStream : public TActionBase {
public:
  TActionFontGlyphsFromStream(TFontContainer* aFontContainer, TSelectionTarget aTarget, TActionType aActionType);
  ~TActionFontGlyphsFromStream() override;
  std::string ClassName() const override { return "TActionFontGlyphsFromStream"; }

  void Prepare() override;
  void PerformFont(TStream& aStream) override;
  void UndoFont(TStream& aIn, TStream& aOut) override;
  void RedoFont(TStream& aIn, TStream& aOut) override;

  // The caller owns the stream; it is read from its position when the
  // action runs.
  TStream* fStreamGlyphData = nullptr;
  bool fSameFont = false;
  double fScale = 1.0;
  TPasteDestination fPasteDestination = TPasteDestination::pdSelection;
  TGlyphPropertyFlags fGlyphPropertyFlags;
  TMetricsPropertyFlags fMetricsPropertyFlags;
  TCharacterPropertyFlag fCharacterPropertyFlag = TCharacterPropertyFlag::cpfNone;
  int32_t fGlyphCount = 0;
  int64_t fOffsetStart = 0;
  std::vector<std::string> fGlyphNames;
  std::unique_ptr<TIntegerList> fOffsetGlyphs, fOffsetInstances, fOffsetLayers, fOffsetAnchors;

private:
  // The layer the window shows; the default master when none is set.
  const TBaseLayer* PasteShownLayer() const;
  void ReadStreamGlyph(TGlyphContainer& aGlyph, int32_t aStreamIndex);
};

void RegisterPasteActionClasses();

// Whether every count and offset of a glyph stream lies inside it (the
// checks a paste makes before it reads the stream); the stream is left at 0.
bool GlyphStreamLooksValid(TMemoryStream& aStream);

}  // namespace vf
