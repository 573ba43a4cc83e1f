// The records that the controller's direct commands write by hand: the
// glyph-layer change, the outline list of a generic outline operation and
// the hinting pair (layouts in truetypefontmanager.h).
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/streamprimitives.h"
#include "foundation/stream.h"
#include "foundation/streamversions.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/layerselection.h"
#include "outline/outlinebase.h"
#include "outline/outlinemetrics.h"
#include "outline/selectionboxes.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/truetypefontmanager.h"

namespace vf {

namespace {

// Copies a layer header from aIn to aOut and finds its layer; a record whose
// layer is gone cannot be replayed.
TGlyphLayerMaster& CopyLayerHeader(TTrueTypeFontManager& aManager, TStream& aIn, TStream& aOut) {
  // The header is read twice, first to find the layer and then to copy it, so the start position
  // is kept for the rewind.
  const int64_t at = aIn.Position();
  TGlyphLayerMaster* layer = aManager.ReadHeaderGlyphLayer(aIn);
  aIn.SetPosition(at);
  WriteInteger(aOut, ReadInteger(aIn));
  WriteInteger(aOut, ReadInteger(aIn));
  // The header is already copied by now. RaiseError must not return for a null layer, because the
  // next line dereferences it.
  if (!layer) aManager.RaiseError("The undo record refers to a layer the glyph no longer has");
  return *layer;
}

// With two stored selections A and B, the layer gets A and the inverse gets B then A. Replaying
// that applies B and writes A then B, so undo and redo alternate. With one selection, the same one
// goes back out.
template <class TSelection>
void ReplaySelection(TSelection& aSelection, bool aSecond, TStream& aIn, TStream& aOut) {
  aSelection.LoadFromStream(aIn);
  if (aSecond) {
    TSelection second;
    second.LoadFromStream(aIn);
    second.SaveToStream(aOut);
  }
  aSelection.SaveToStream(aOut);
}

}  // namespace

void TTrueTypeFontManager::ReplayGlyphLayerChange(TStream& aIn, TStream& aOut) {
  const uint16_t flags = ReadLayerRecordFlags(aIn);
  // The inverse has the same sections in the same order, so it carries the same flags and this
  // method can replay it.
  WriteBigEndianWord(aOut, flags);
  TGlyphLayerMaster& layer = CopyLayerHeader(*this, aIn, aOut);
  if (flags & kLayerRecordOutline) {
    // The present outline must reach the inverse before the load overwrites it. The mask below
    // follows the same order.
    layer.SaveOutlineToStream(aOut);
    layer.LoadOutlineFromStream(aIn, cGlyphRecordVersion);
  }
  if (flags & kLayerRecordMask) {
    layer.SaveMaskToStream(aOut);
    layer.LoadMaskFromStream(aIn);
  }
  // A swap has no data in either stream. Its flag is enough to repeat it.
  if (flags & kLayerRecordSwapMask) {
    layer.SwapWithMask();
    layer.GetSelection().Clear();
  }
  // Clearing has to come before the selections are loaded below, or it would wipe them out.
  if (flags & kLayerRecordOutline) layer.GetSelection().Clear();
  if (flags & kLayerRecordElementSelection)
    ReplaySelection(layer.GetSelection().ElementSelection(), (flags & kLayerRecordSecondElementSelection) != 0, aIn,
                    aOut);
  if (flags & kLayerRecordPointSelection)
    ReplaySelection(layer.GetSelection().PointSelection(), (flags & kLayerRecordSecondPointSelection) != 0, aIn, aOut);
  if (flags & kLayerRecordControlPoint) {
    TCoordinatePoint point;
    point.X = ReadDouble(aIn);
    point.Y = ReadDouble(aIn);
    layer.SelectionBoundingBoxes().SetControlPoint(point);
    // The inverse takes the point as the boxes hold it after the set, not the one held before the
    // replay.
    const TCoordinatePoint held = layer.SelectionBoundingBoxes().GetControlPoint();
    WriteDouble(aOut, held.X);
    WriteDouble(aOut, held.Y);
  }
  layer.SelectionChanged();
}

void TTrueTypeFontManager::RestoreGlyphLayerChange(TUndoRedoRepeatItem&, TMemoryStream& aStream) {
  // The inverse names this same method as its handler, so one routine serves both directions.
  TMemoryStream& inverse = AddUndoItem(&TTrueTypeFontManager::RestoreGlyphLayerChange);
  ReplayGlyphLayerChange(aStream, inverse);
}

void TTrueTypeFontManager::RestoreLayerMetrics(TUndoRedoRepeatItem&, TMemoryStream& aStream) {
  TMemoryStream& inverse = AddUndoItem(&TTrueTypeFontManager::RestoreLayerMetrics);
  TGlyphLayerMaster& layer = CopyLayerHeader(*this, aStream, inverse);
  // Metrics are exchanged like outlines: the current ones go to the inverse first, then the stored
  // ones are loaded.
  layer.Metrics().SaveToStreamVX14(inverse);
  layer.Metrics().LoadFromStreamVX14(aStream, cGlyphRecordVersion);
  layer.MarkOutlineChanged();
}

void TTrueTypeFontManager::RestorePerformGenericOutlineOperation(TUndoRedoRepeatItem&, TMemoryStream& aStream) {
  TMemoryStream& inverse = AddUndoItem(&TTrueTypeFontManager::RestorePerformGenericOutlineOperation);
  const int32_t count = ReadInteger(aStream);
  // An entry has at least the 8 bytes of its layer header. With 20 bytes left, a count of 3 needs
  // 24 and is refused before anything is written. The product is formed in 64 bits so that a large
  // count cannot wrap.
  if (count < 0 || static_cast<int64_t>(count) * 8 > aStream.Remaining()) TStream::RaiseReadError();
  WriteInteger(inverse, count);
  for (int32_t i = 0; i < count; ++i) {
    TGlyphLayerMaster& layer = CopyLayerHeader(*this, aStream, inverse);
    layer.SaveOutlineToStream(inverse);
    layer.LoadOutlineFromStream(aStream, cGlyphRecordVersion);
    layer.GetSelection().Clear();
  }
}

void TTrueTypeFontManager::RemoveLayerHinting(TGlyphLayerMaster& aLayer) {
  TOutlineBase& outline = aLayer.Outline();
  if (!outline.HasHintingData()) return;
  // The record's handler is the method that loads hinting back. The early return above avoids an
  // undo item with nothing to restore.
  TMemoryStream& record = AddUndoItem(&TTrueTypeFontManager::RestoreAddHinting);
  WriteHeaderGlyphLayer(record, aLayer);
  outline.SaveHintingDataToStream(record);
  outline.RemoveHintingData();
}

void TTrueTypeFontManager::RemoveHintingOfLayerAndUsers(TGlyphLayerMaster& aLayer) {
  RemoveLayerHinting(aLayer);
  TFontMaster* master = aLayer.Master();
  const int32_t glyphIndex = aLayer.GlyphIndex();
  // Users are searched by master and glyph index, so without either one only the layer itself is
  // handled.
  if (!master || glyphIndex < 0) return;
  TFontContainer& font = *fFontContainer;
  for (int32_t g = 0; g < font.Count(); ++g) {
    TGlyphLayerMaster* user = font.Items(g)->Layers().FindByMaster(master);
    // The layer itself was done first and is skipped here. Each user with hinting gets its own
    // undo item through RemoveLayerHinting.
    if (user && user != &aLayer && user->Outline().UsesGlyph(glyphIndex)) RemoveLayerHinting(*user);
  }
}

void TTrueTypeFontManager::RestoreAddHinting(TUndoRedoRepeatItem&, TMemoryStream& aStream) {
  // This inverse holds only the layer header, because removing the hinting again needs no data.
  TMemoryStream& inverse = AddUndoItem(&TTrueTypeFontManager::RestoreRemoveHinting);
  TGlyphLayerMaster& layer = CopyLayerHeader(*this, aStream, inverse);
  layer.Outline().LoadHintingDataFromStream(aStream);
}

void TTrueTypeFontManager::RestoreRemoveHinting(TUndoRedoRepeatItem&, TMemoryStream& aStream) {
  TMemoryStream& inverse = AddUndoItem(&TTrueTypeFontManager::RestoreAddHinting);
  TGlyphLayerMaster& layer = CopyLayerHeader(*this, aStream, inverse);
  // The data has to be saved before it is removed. RestoreAddHinting reads it straight after the
  // header.
  layer.Outline().SaveHintingDataToStream(inverse);
  layer.Outline().RemoveHintingData();
}

}  // namespace vf
