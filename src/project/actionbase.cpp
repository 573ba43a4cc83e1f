/*
 * Holds the recording and replaying shared by the editing actions, and the building of their
 * captions. A forward step writes what its counterpart needs to one stream; undo or redo reads
 * that stream and writes a second one for the opposite direction, so reads must follow the order
 * of the matching writes. Outline actions reserve a table of layer offsets and fill it in once the
 * offsets are known; the variant that keeps placement does the same with two left edges inside
 * each layer's data. Whole-glyph actions swap complete snapshots of the glyph and its anchors.
 */
#include "project/actionbase.h"

#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/streamprimitives.h"
#include "foundation/stream.h"
#include "foundation/streamversions.h"
#include "outline/glyphanchors.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/layerselection.h"
#include "outline/outlinebase.h"

namespace vf {

TActionBase::TActionBase(TFontContainer* aFontContainer, TSelectionTarget aTarget, TActionType aActionType)
    : fFontContainer(aFontContainer),
      fActionType(aActionType),
      fTarget(aTarget),
      fElementSelection(std::make_unique<TElementSelection>()),
      fPointSelection(std::make_unique<TPointSelection>()) {}

TActionBase::~TActionBase() = default;

std::string TargetWord(TSelectionTarget aTarget) {
  switch (aTarget) {
    case TSelectionTarget::stFont: return "Font";
    case TSelectionTarget::stFontGlyphs: return {};
    case TSelectionTarget::stGlyphs: return "Glyph";
    case TSelectionTarget::stActiveLayer: return "Layer";
    case TSelectionTarget::stAllLayers: return "All Layers";
    case TSelectionTarget::stVisibleLayers: return "Visible Layers";
  }
  return {};
}

// Only the first "%s" is replaced: "Decompose %s" with stGlyphs becomes "Decompose Glyph". A name
// set by the caller comes back untouched, even if it contains "%s".
std::string TActionBase::GetName() const {
  if (!fName.empty()) return fName;
  const TActionCaption& caption = ActionCaption(fActionType);
  // Both ckOwn and ckClassName end at the class name here, so a ckOwn action needs its own GetName
  // override to show anything better.
  std::string result = caption.Kind == TActionCaptionKind::ckPattern ? caption.Pattern : ClassName();
  const size_t at = result.find("%s");
  if (at != std::string::npos) result.replace(at, 2, TargetWord(fTarget));
  return result;
}

// Selecting all changes the layer's own selection, not just the action's. Only elements are tested
// for emptiness, so selected points alone do not prevent it.
void TActionBase::AssignSelections(TBaseGlyphLayer& aLayer) {
  TGlyphLayerSelection& selection = aLayer.GetSelection();
  if (fAlwaysSelectAll || (selection.ElementSelection().Empty() && GetAutoSelectAll())) selection.SelectAllElements();
  fElementSelection->Assign(selection.ElementSelection());
  fPointSelection->Assign(selection.PointSelection());
}

void TActionBase::PrepareGlyphLayers(TGlyphContainer& aGlyph) {
  TGlyphLayers& layers = aGlyph.Layers();
  for (int32_t i = 0; i < layers.Count(); ++i) PrepareLayer(layers[i]);
}

void TActionBase::MarkRemoveHinting(TBaseGlyphLayer& aLayer) {
  aLayer.DoStateChange(TLayerStates{TLayerState::lsRemoveHinting}, {});
}

// --- TActionOutlineBase

void TActionOutlineBase::PrepareGlyph(TGlyphContainer& aGlyph) {
  TGlyphLayers& layers = aGlyph.Layers();
  // Marks the layers directly, so a derived PrepareLayer does not run from here;
  // PrepareGlyphLayers is the route that calls it.
  for (int32_t i = 0; i < layers.Count(); ++i) MarkRemoveHinting(layers[i]);
}

void TActionOutlineBase::PrepareLayer(TBaseGlyphLayer& aLayer) { MarkRemoveHinting(aLayer); }

namespace {

// The length depends only on the number of entries (3 layers take 4 + 3 * 4 = 16 bytes), which
// lets a second write cover the first exactly.
void WriteLayerTable(TStream& aStream, const std::vector<int32_t>& aEntries) {
  WriteInteger(aStream, static_cast<int32_t>(aEntries.size()));
  if (!aEntries.empty()) aStream.WriteBuffer(aEntries.data(), aEntries.size() * 4);
}

}  // namespace

bool TActionOutlineBase::PerformGlyph(TGlyphContainer& aGlyph, TStream& aStream) {
  TGlyphLayers& layers = aGlyph.Layers();
  const int64_t tablePosition = aStream.Position();
  std::vector<int32_t> entries(static_cast<size_t>(layers.Count()), 0);
  WriteLayerTable(aStream, entries);
  bool result = true;
  for (int32_t i = 0; i < layers.Count() && result; ++i) {
    // Offsets count from the table, so the record may start anywhere in the stream. With 2 layers
    // the table takes 12 bytes and the first offset is 12; if that layer writes 40 bytes, the next
    // is 52. A real offset is therefore never 0.
    entries[static_cast<size_t>(i)] = static_cast<int32_t>(aStream.Position() - tablePosition);
    PerformLayer(layers[i], aStream);
    // A layer that aborts keeps its entry, so what it wrote can still be undone; the layers after
    // it stay at 0.
    result = !fAborted;
  }
  const int64_t end = aStream.Position();
  aStream.SetPosition(tablePosition);
  WriteLayerTable(aStream, entries);
  // Back to the end, or the next write would overwrite the first layer's data.
  aStream.SetPosition(end);
  return result;
}

void TActionOutlineBase::RestoreGlyphLayers(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut, bool aUndo) {
  TGlyphLayers& layers = aGlyph.Layers();
  const int64_t inTable = aIn.Position();
  const int64_t outTable = aOut.Position();
  const int32_t count = ReadInteger(aIn);
  // The record was made with this glyph's layers; anything else is damage.
  if (count != layers.Count() || static_cast<int64_t>(count) * 4 > aIn.Remaining())
    RaiseError("The undo record holds %d layers for a glyph of %d layers", {count, layers.Count()});
  std::vector<int32_t> entries(static_cast<size_t>(count));
  if (count > 0) aIn.ReadBuffer(entries.data(), entries.size() * 4);
  std::vector<int32_t> newEntries(static_cast<size_t>(count), 0);
  WriteLayerTable(aOut, newEntries);
  int64_t inEnd = aIn.Position();
  for (int32_t i = 0; i < count; ++i) {
    const int32_t entry = entries[static_cast<size_t>(i)];
    // The new entry stays 0 as well, so the opposite step skips the same layers.
    if (entry <= 0) continue;
    aIn.SetPosition(inTable + entry);
    newEntries[static_cast<size_t>(i)] = static_cast<int32_t>(aOut.Position() - outTable);
    if (aUndo)
      UndoLayer(layers[i], aIn, aOut);
    else
      RedoLayer(layers[i], aIn, aOut);
    // Tracks the furthest point read, so aIn can be left behind this glyph's data; with no
    // performed layer that is just behind the table.
    inEnd = std::max(inEnd, aIn.Position());
  }
  aIn.SetPosition(inEnd);
  const int64_t outEnd = aOut.Position();
  aOut.SetPosition(outTable);
  WriteLayerTable(aOut, newEntries);
  aOut.SetPosition(outEnd);
}

void TActionOutlineBase::UndoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) {
  RestoreGlyphLayers(aGlyph, aIn, aOut, true);
}

void TActionOutlineBase::RedoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) {
  RestoreGlyphLayers(aGlyph, aIn, aOut, false);
}

// --- TActionOutlineBaseEx

void TActionOutlineBaseEx::PerformLayer(TBaseGlyphLayer& aLayer, TStream& aStream) {
  const int64_t placeholder = aStream.Position();
  // Reserves room for both edges, because the right value for the second is known only after
  // PerformLayerEx.
  WriteDouble(aStream, 0);
  WriteDouble(aStream, 0);
  const double before = aLayer.Outline().BoundingBox().Left;
  PerformLayerEx(aLayer, aStream);
  const double after = aLayer.Outline().BoundingBox().Left;
  const int64_t end = aStream.Position();
  aStream.SetPosition(placeholder);
  WriteDouble(aStream, before);
  WriteDouble(aStream, after);
  aStream.SetPosition(end);
}

void TActionOutlineBaseEx::UndoLayer(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) {
  const double before = ReadDouble(aIn);
  const double after = ReadDouble(aIn);
  // Written swapped, since the opposite step starts at this step's end edge and finishes at its
  // start edge.
  WriteDouble(aOut, after);
  WriteDouble(aOut, before);
  TOutlineBase& outline = aLayer.Outline();
  // If the action moved the edge from 50 to 80 and it now lies at 95, the shift is -15;
  // UndoLayerEx then finds the outline where the action left it.
  const double shift = after - outline.BoundingBox().Left;
  if (shift != 0) outline.MoveOutline(shift, 0);
  UndoLayerEx(aLayer, aIn, aOut);
}

void TActionOutlineBaseEx::RedoLayer(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) {
  // Both edges must be read even though redo moves nothing, as RedoLayerEx expects the stream to
  // stand behind them.
  const double before = ReadDouble(aIn);
  const double after = ReadDouble(aIn);
  WriteDouble(aOut, after);
  WriteDouble(aOut, before);
  RedoLayerEx(aLayer, aIn, aOut);
}

// --- TActionGlyphBase

namespace {

void ClearDefaultMasterSelection(TGlyphContainer& aGlyph) {
  if (TGlyphLayerMaster* layer = aGlyph.Layers().DefaultMaster()) layer->GetSelection().Clear();
}

}  // namespace

bool TActionGlyphBase::PerformGlyph(TGlyphContainer& aGlyph, TStream& aStream) {
  // The snapshot has to be complete before ChangeGlyph runs; UndoGlyph reads the two parts in this
  // same order.
  aGlyph.SaveGlyphToStreamVX14(aStream);
  fFontContainer->GlyphAnchors().SaveToUniversalStream(aStream, &aGlyph);
  ChangeGlyph(aGlyph);
  ClearDefaultMasterSelection(aGlyph);
  return true;
}

// Each part is saved to aOut before its stored form is loaded over it. Redo arrives here too
// through the base RedoGlyph, as the swap is the same in both directions.
void TActionGlyphBase::UndoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) {
  aGlyph.SaveGlyphToStreamVX14(aOut);
  aGlyph.LoadGlyphFromStreamVX14(aIn, cGlyphRecordVersion);
  fFontContainer->GlyphAnchors().SaveToUniversalStream(aOut, &aGlyph);
  fFontContainer->GlyphAnchors().LoadFromUniversalStream(aIn, &aGlyph, 1.0);
  ClearDefaultMasterSelection(aGlyph);
}

}  // namespace vf
