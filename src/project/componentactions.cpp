#include "project/componentactions.h"

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/streamprimitives.h"
#include "foundation/stream.h"
#include "foundation/streamversions.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/layerselection.h"
#include "outline/outlinebase.h"
#include "project/selectedglyphlist.h"

namespace vf {

void TActionGlyphAutoAttach::LoadHeaderFromStream(TStream& aStream) { fAutoAttach = ReadBoolean(aStream); }
void TActionGlyphAutoAttach::SaveHeaderToStream(TStream& aStream) { WriteBoolean(aStream, fAutoAttach); }

void TActionGlyphAutoAttach::ChangeGlyph(TGlyphContainer& aGlyph) { aGlyph.SetAutoAttach(fAutoAttach); }

void TActionOutlineAddComponents::PerformLayerEx(TBaseGlyphLayer& aLayer, TStream& aStream) {
  TGlyphLayerSelection& selection = aLayer.GetSelection();
  selection.Clear();
  TOutlineBase& outline = aLayer.Outline();
  if (fGlyphList) {
    const std::vector<int32_t> indexes = fGlyphList->Indexes();
    for (const int32_t index : indexes) {
      if (!fFontContainer->ValidGlyphId(index)) continue;
      if (outline.AddGlyphMember(fFontContainer->Items(index)))
        selection.AddElementSelection(outline.Elements().Count() - 1);
    }
  }
  WriteBoolean(aStream, true);
  selection.ElementSelection().SaveToStream(aStream);
}

bool TActionGlyphCOLRtoMono::PerformGlyph(TGlyphContainer& aGlyph, TStream& aStream) {
  aGlyph.Layers().SaveToStreamVX14(aStream);
  aGlyph.ConvertCOLRtoMono();
  return true;
}

void TActionGlyphCOLRtoMono::UndoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) {
  aGlyph.Layers().SaveToStreamVX14(aOut);
  aGlyph.Layers().LoadGlyphFromStreamVX14(aIn, cGlyphRecordVersion);
}

}  // namespace vf
