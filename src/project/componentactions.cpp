/*
 * Puts glyph material into components and keeps the undo records for it. A perform method writes
 * its record to the stream it is given, and the undo and redo methods read such a record while
 * writing its counterpart to a second stream, so the order of reads and writes is the record
 * format. Turning elements into a component spans two glyphs: the inherited add-glyph action
 * handles the new glyph, and ExchangeSourceLayers swaps the layers of the glyph that gave up its
 * elements.
 */
#include "project/componentactions.h"

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/streamprimitives.h"
#include "foundation/stream.h"
#include "foundation/streamversions.h"
#include "outline/outlineelements.h"
#include "variation/fontmasters.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/layerselection.h"
#include "outline/outlinebase.h"
#include "project/selectedglyphlist.h"

namespace vf {

void TActionGlyphAutoAttach::LoadHeaderFromStream(TStream& aStream) { fAutoAttach = ReadBoolean(aStream); }
void TActionGlyphAutoAttach::SaveHeaderToStream(TStream& aStream) { WriteBoolean(aStream, fAutoAttach); }

void TActionGlyphAutoAttach::ChangeGlyph(TGlyphContainer& aGlyph) { aGlyph.SetAutoAttach(fAutoAttach); }

// The selection is emptied first and then gains just the components added here, because it is
// saved below as the record of what was added. A glyph id that is not valid, or a glyph that
// AddGlyphMember refuses, is passed over and leaves no entry.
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

void TActionFontTurnElementsIntoComponent::LoadHeaderFromStream(TStream& aStream) {
  fGlyphName = ReadBigEndianUnicodeString(aStream);
}

void TActionFontTurnElementsIntoComponent::SaveHeaderToStream(TStream& aStream) {
  WriteBigEndianUnicodeString(aStream, fGlyphName);
}

void TActionFontTurnElementsIntoComponent::PerformFont(TStream& aStream) {
  TFontContainer& font = *fFontContainer;
  const std::vector<int32_t> selected = fSelectedGlyphList->Indexes();
  if (selected.empty() || !font.ValidGlyphId(selected.front())) {
    // Nothing to turn: an empty insertion record and no source.
    WriteInteger(aStream, 0);
    WriteInteger(aStream, -1);
    return;
  }
  const int32_t a = selected.front();
  WriteInteger(aStream, 1);
  // The new glyph goes directly after the source, so the source keeps its index a and undo can
  // find it again as the added index minus one.
  WriteInteger(aStream, a + 1);
  WriteInteger(aStream, a);
  TGlyphContainer& target = *font.InsertGlyphEx(a + 1);
  font.UpdateIndexes();
  TGlyphContainer& source = *font.Items(a);
  source.Layers().SaveToStreamVX14(aStream);
  target.SetName(font.ForceUniqueGlyphName(&target, fGlyphName));
  // The indexes come from the default master's selection and are applied to the layers by
  // position; an index a layer does not have is skipped there.
  std::vector<int32_t> elements;
  if (TGlyphLayerMaster* main = source.Layers().DefaultMaster())
    for (const auto& item : main->GetSelection().ElementSelection().Items()) elements.push_back(item.ElementIndex);
  TGlyphLayers& layers = source.Layers();
  for (int32_t l = 0; l < layers.Count(); ++l) {
    TGlyphLayerMaster& layer = layers[l];
    TGlyphLayerMaster& copy = target.Layers().ForceMaster(layer.Master(), false);
    copy.Metrics().Assign(layer.Metrics());
    TOutlineElements& own = layer.Outline().Elements();
    TOutlineElements& moved = copy.Outline().Elements();
    // Old deletion marks are cleared so that DeleteMarkedElements removes just what was moved
    // here. Elements are marked rather than removed inside the loop, because removing element 1 at
    // once would turn element 3 into element 2 and the remaining indexes would miss.
    for (int32_t e = 0; e < own.Count(); ++e) own[e]->Flags.Exclude(TElementFlag::efMarkedForDeletion);
    for (const int32_t e : elements) {
      if (e < 0 || e >= own.Count() || own[e]->Flags.Contains(TElementFlag::efMarkedForDeletion)) continue;
      moved.AddElement(*own[e]);
      own[e]->MarkForDeletion();
    }
    own.DeleteMarkedElements();
    copy.Outline().Changed();
    own.AddComponent()->Component().SetGlyph(&target);
    layer.Outline().Changed();
    layer.GetSelection().Clear();
  }
  fSelectedGlyphList->Clear();
  fSelectedGlyphList->SetSelected(a, true);
}

void TActionFontTurnElementsIntoComponent::ExchangeSourceLayers(TStream& aIn, TStream& aOut, TMemoryStream* aCurrent) {
  TFontContainer& font = *fFontContainer;
  const int32_t a = ReadInteger(aIn);
  WriteInteger(aOut, a);
  if (a < 0) return;
  if (!font.ValidGlyphId(a)) RaiseError("The undo record names the glyph %d of %d", {a, font.Count()});
  font.UpdateIndexes();
  TGlyphLayers& layers = font.Items(a)->Layers();
  if (aCurrent)
    aOut.WriteBuffer(aCurrent->Memory(), static_cast<size_t>(aCurrent->Size()));
  else
    layers.SaveToStreamVX14(aOut);
  layers.LoadGlyphFromStreamVX14(aIn, cGlyphRecordVersion);
}

void TActionFontTurnElementsIntoComponent::UndoFont(TStream& aIn, TStream& aOut) {
  // The source's layers as they are, before the new glyph they use goes.
  TFontContainer& font = *fFontContainer;
  const int64_t start = aIn.Position();
  const int32_t count = ReadInteger(aIn);
  const int32_t added = count == 1 ? ReadInteger(aIn) : -1;
  // The insertion record is only peeked at to learn the new glyph's index; the base undo reads the
  // same bytes again, so the position has to go back.
  aIn.SetPosition(start);
  TMemoryStream current;
  const bool haveSource = added >= 1 && font.ValidGlyphId(added - 1);
  if (haveSource) font.Items(added - 1)->Layers().SaveToStreamVX14(current);
  TActionFontAddGlyphs::UndoFont(aIn, aOut);
  ExchangeSourceLayers(aIn, aOut, haveSource ? &current : nullptr);
}

void TActionFontTurnElementsIntoComponent::RedoFont(TStream& aIn, TStream& aOut) {
  TActionFontAddGlyphs::RedoFont(aIn, aOut);
  ExchangeSourceLayers(aIn, aOut, nullptr);
}

bool TActionGlyphCOLRtoMono::PerformGlyph(TGlyphContainer& aGlyph, TStream& aStream) {
  aGlyph.Layers().SaveToStreamVX14(aStream);
  aGlyph.ConvertCOLRtoMono();
  return true;
}

void TActionGlyphCOLRtoMono::UndoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) {
  // The present layers are written out before loading replaces them, or there would be nothing to
  // redo from.
  aGlyph.Layers().SaveToStreamVX14(aOut);
  aGlyph.Layers().LoadGlyphFromStreamVX14(aIn, cGlyphRecordVersion);
}

}  // namespace vf
