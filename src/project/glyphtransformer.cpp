// The glyph transformer hand-over: the transform wizard and worker run
// under the progress dialog, and their record becomes one undo step (or,
// when the run did not succeed, is replayed at once to take the changes
// back). The record is laid out in project/transformrecord.h.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/glyphnameranges.h"
#include "fontdata/characterselection.h"
#include "foundation/textlines.h"
#include "project/compositeactions.h"
#include "fontdata/namerecords.h"
#include "fontdata/streamprimitives.h"
#include "foundation/integerlist.h"
#include "foundation/progressthread.h"
#include "foundation/snippets.h"
#include "foundation/stream.h"
#include "foundation/streamversions.h"
#include "outline/glyphanchors.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/selectedglyphlist.h"
#include "project/transformrecord.h"
#include "project/truetypefontmanager.h"
#include "tools/fonttools.h"
#include "variation/baselayer.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"
#include "variation/varinstances.h"

namespace vf {

namespace {

// Caption of the progress dialog, passed through GetSnippetText when the run starts.
inline constexpr TSnippetRec sPerformTransformation{"Dialogs.PerformTransformation", "Performing transformation"};

// An offset of the record, checked against its size.
void SeekTransformOffset(TStream& aStream, int64_t aBase, int32_t aOffset) {
  // Offsets count from the start of the record, not of the stream. One inside the header is
  // refused, as is one past the stream's end; an offset equal to the size passes, and a read there
  // finds nothing left.
  if (aOffset < cTransformHeaderSize || aBase + aOffset > aStream.Size())
    throw EReadError("The transformation record is damaged.");
  aStream.SetPosition(aBase + aOffset);
}

}  // namespace

// The dialog and the worker get a copy of the selection, so fSelectedGlyphList stays as it was
// when the user cancels. The changes are already in the font when the worker ends; the record it
// wrote is what can take them back, and success or failure decides whether it is kept or replayed.
// True is returned just when an undo step was recorded.
bool TTrueTypeFontManager::Transform() {
  TSelectedGlyphList selection;
  selection.Assign(*fSelectedGlyphList);
  TMemoryStream record;
  TTransformationJob job;
  job.SelectedGlyphList = &selection;
  job.Stream = &record;
  std::unique_ptr<TProgressThreadEx> worker;
  try {
    if (!FontTools().ShowTransformForm(*fFontContainer, fSelectedGlyphList->Count(), job)) return false;
    // The layer shown, the default master before any other was chosen.
    job.Layer = ShownLayer();
    worker = FontTools().NewTransformationThread(*this, job);
  } catch (const EFontToolNotAvailable& e) {
    // A missing tool is reported through the hook, if one is set, and counts as nothing done.
    const TFontDocumentHooks& hooks = FontDocumentHooks();
    if (hooks.fShowError) hooks.fShowError(e.what());
    return false;
  }
  if (!worker) return false;
  TActionStatus status;
  RunProgressWorker(*worker, GetSnippetText(sPerformTransformation), status);
  // The worker is destroyed before its record and selection are used below.
  worker.reset();
  if (status.IsSuccessful()) {
    // The bracket must be closed on both paths, hence the catch that ends it and throws on.
    UndoBeginUpdate("Glyph Transformer");
    try {
      fSelectedGlyphList->Assign(selection);
      // The record is copied byte for byte, so its inner offsets stay valid: they count from the
      // record's own start.
      TMemoryStream& item = AddUndoItem(&TTrueTypeFontManager::RestoreTransform);
      item.WriteBuffer(record.Memory(), static_cast<size_t>(record.Size()));
    } catch (...) {
      UndoEndUpdate();
      throw;
    }
    UndoEndUpdate();
    return true;
  }
  // Aborted or failed: take back what the worker changed, recording nothing.
  if (record.Size() >= cTransformHeaderSize) {
    // A record shorter than its header holds nothing to replay. The rewind is needed because the
    // replay takes the current position as the record's start.
    record.SetPosition(0);
    RollBackTransform(record);
  }
  return false;
}

// Undo and redo share this method. Each replay fills a new item of the same kind with the inverse,
// so the next replay goes the other way.
void TTrueTypeFontManager::RestoreTransform(TUndoRedoRepeatItem&, TMemoryStream& aStream) {
  TMemoryStream& inverse = AddUndoItem(&TTrueTypeFontManager::RestoreTransform);
  ReplayTransformRecord(aStream, inverse);
}

// The inverse goes to a scratch stream and is dropped, so no undo item results. The font's update
// bracket is opened here and closed on an exception too.
void TTrueTypeFontManager::RollBackTransform(TStream& aRecord) {
  TMemoryStream scratch;
  FontBeginUpdate();
  try {
    ReplayTransformRecord(aRecord, scratch);
  } catch (...) {
    EndFontUpdate();
    throw;
  }
  EndFontUpdate();
}

void TTrueTypeFontManager::ReplayTransformRecord(TStream& aRecord, TStream& aInverse) {
  TFontContainer& font = *fFontContainer;
  TFontMasters& masters = font.FontMasters();
  TVarInstances& instances = font.VarInstances();
  // Both streams may start at a position other than 0; offsets are counted from these two.
  const int64_t base = aRecord.Position();
  const int64_t invBase = aInverse.Position();
  auto invOffset = [&] { return static_cast<int32_t>(aInverse.Position() - invBase); };

  // 1. The header; room for the inverse's.
  const TTransformRecordHeader header = ReadTransformHeader(aRecord);
  TTransformRecordHeader inv;
  // Glyphs that this replay takes away must be appended by the inverse, and the reverse. The
  // header is written now to reserve its room and again in step 9, when the offsets are known.
  inv.Added = !header.Added;
  inv.AddedCount = header.AddedCount;
  WriteTransformHeader(aInverse, inv);

  // 2. The masters: their current states into the inverse.
  SeekTransformOffset(aRecord, base, header.Masters);
  TIntegerList masterList;
  masterList.LoadFromStream(aRecord);
  for (int i = 0; i < masterList.Count(); ++i)
    if (masterList[i] < 0 || masterList[i] >= masters.Count())
      throw EReadError("The transformation record is damaged.");
  inv.Masters = invOffset();
  masterList.SaveToStream(aInverse);
  // The states follow the list directly, then one style name per instance. The number of instances
  // is not stored, so it has to be the same when the record is replayed.
  for (int i = 0; i < masterList.Count(); ++i) masters[masterList[i]].SaveToUndoStream(aInverse);
  for (int i = 0; i < instances.Count(); ++i) instances[i].StyleName().SaveToStream(aInverse);
  // Only the position is kept here. Step 5 loads from it after the current glyph states have been
  // saved.
  const int64_t masterStates = aRecord.Position();

  // The layers of a glyph that belong to the listed masters, in layer order. Saving and loading
  // both go through this, so the stream needs no layer indices, but both must find the same
  // layers.
  auto listedLayers = [&](TGlyphContainer& aGlyph) {
    std::vector<TGlyphLayerMaster*> layers;
    TGlyphLayers& all = aGlyph.Layers();
    for (int32_t l = 0; l < all.Count(); ++l)
      if (masterList.Contains(MasterItemIndex(all.Items(l).Master()))) layers.push_back(&all.Items(l));
    return layers;
  };

  // 3. The listed glyphs: their current states into the inverse.
  SeekTransformOffset(aRecord, base, header.Glyphs);
  TIntegerList glyphList;
  glyphList.LoadFromStream(aRecord);
  inv.Glyphs = invOffset();
  glyphList.SaveToStream(aInverse);
  inv.GlyphData = invOffset();
  for (int i = 0; i < glyphList.Count(); ++i) {
    TGlyphContainer& glyph = GlyphAt(glyphList[i]);
    // One entry is the glyph index, the auto-attach flag, the listed layers and the anchors; step
    // 6 reads them in this order.
    WriteInteger(aInverse, glyphList[i]);
    WriteBoolean(aInverse, glyph.GetAutoAttach());
    for (TGlyphLayerMaster* layer : listedLayers(glyph)) {
      layer->SaveToStreamVX14(aInverse);
      // The outline is emptied once it is saved; step 6 fills it from the record.
      layer->Outline().Clear();
    }
    font.GlyphAnchors().SaveToUniversalStream(aInverse, &glyph);
  }

  // 4. The added glyphs: taken away (kept in the inverse) or appended.
  if (header.AddedCount >= 1) {
    if (header.Added) {
      if (header.AddedCount > font.Count()) throw EReadError("The transformation record is damaged.");
      inv.AddedGlyphs = invOffset();
      // Added glyphs are the last ones of the font: with 100 glyphs and an AddedCount of 3, these
      // are 97 to 99.
      for (int32_t g = font.Count() - header.AddedCount; g < font.Count(); ++g) {
        TGlyphContainer& glyph = GlyphAt(g);
        glyph.SaveGlyphToStreamVX14(aInverse);
        glyph.MarkForDeletion();
        TGlyphLayers& layers = glyph.Layers();
        for (int32_t l = 0; l < layers.Count(); ++l) layers.Items(l).Outline().Clear();
      }
    } else {
      // AddedGlyphs is read only on this path. A record with Added set needs no copies, since the
      // glyphs are still in the font.
      SeekTransformOffset(aRecord, base, header.AddedGlyphs);
      for (int32_t n = 0; n < header.AddedCount; ++n)
        font.AddGlyph()->LoadGlyphFromStreamVX14(aRecord, cGlyphRecordVersion);
    }
  }

  // 5. The masters and instance names from the record.
  aRecord.SetPosition(masterStates);
  // Same order as in step 2: master states first, then the style names.
  for (int i = 0; i < masterList.Count(); ++i) masters[masterList[i]].LoadFromUndoStream(aRecord);
  for (int i = 0; i < instances.Count(); ++i) instances[i].StyleName().LoadFromStream(aRecord);

  // 6. The listed glyphs from the record.
  SeekTransformOffset(aRecord, base, header.GlyphData);
  for (int i = 0; i < glyphList.Count(); ++i) {
    // The index comes from the entry itself, so glyphList supplies just the number of entries.
    TGlyphContainer& glyph = GlyphAt(ReadInteger(aRecord));
    glyph.SetAutoAttach(ReadBoolean(aRecord));
    for (TGlyphLayerMaster* layer : listedLayers(glyph)) layer->LoadFromStreamVX14(aRecord, cGlyphRecordVersion);
    font.GlyphAnchors().LoadFromUniversalStream(aRecord, &glyph, 1.0);
  }

  // 7. The characters.
  if (header.Characters >= 1) {
    // A Characters offset below 1 means the record has no character section, and the inverse then
    // gets none either. The current characters are saved before the load replaces them.
    inv.Characters = invOffset();
    font.SaveCharactersToStream(aInverse);
    SeekTransformOffset(aRecord, base, header.Characters);
    font.LoadChararactersFromStream(aRecord);
  }

  // 8. The selections: A becomes current; the inverse makes B current.
  SeekTransformOffset(aRecord, base, header.SelectionA);
  fSelectedGlyphList->LoadFromStream(aRecord);
  SeekTransformOffset(aRecord, base, header.SelectionB);
  TSelectedGlyphList other;
  other.LoadFromStream(aRecord);
  // The two selections change places: the record's B is the inverse's A, and the A just made
  // current is its B. Replaying the inverse therefore selects B.
  inv.SelectionA = invOffset();
  other.SaveToStream(aInverse);
  inv.SelectionB = invOffset();
  fSelectedGlyphList->SaveToStream(aInverse);

  // 9. The inverse's header.
  const int64_t end = aInverse.Position();
  // The reserved header is overwritten with the real offsets, then the position returns to the end
  // so that later writes do not land inside the record.
  aInverse.SetPosition(invBase);
  WriteTransformHeader(aInverse, inv);
  aInverse.SetPosition(end);
  font.FontSettingsChanged();
  font.ForceSyncSelection();
}

// --- the transformer's steps, run by its worker inside its own bracket

void TTrueTypeFontManager::CompleteCompositesForGlyphs(TCompleteCompositesAction aMechanism,
                                                       TSelectedGlyphList& aGlyphs) {
  // The action lives only for this call. It works on the caller's list through a pointer and may
  // therefore be handed a copy, as TransformCompleteComposites does.
  std::unique_ptr<TActionBase> action = CreateAction(TActionType::atFontCompleteComposites, TSelectionTarget::stFont);
  auto* complete = dynamic_cast<TActionFontCompleteComposites*>(action.get());
  if (!complete) RaiseError("Unknown action type");
  complete->fAction = aMechanism;
  complete->SetSelectedGlyphList(&aGlyphs);
  complete->PerformCompleteCompositesNew();
}

void TTrueTypeFontManager::TransformCompleteComposites(TCompleteCompositesAction aMechanism,
                                                       const TSelectedGlyphList& aGlyphs) {
  // The action takes a list it can modify, while aGlyphs is const.
  TSelectedGlyphList copy;
  copy.Assign(aGlyphs);
  CompleteCompositesForGlyphs(aMechanism, copy);
}

void TTrueTypeFontManager::TransformGlyphInsertCharacters(const std::string& aCharacters) {
  TCharacterSelection characters;
  characters.AssignCharactersEx(aCharacters);
  // Characters that already lead to a glyph are skipped; the lookup is repeated for each one
  // against the font as it then stands.
  for (int i = 0; i < characters.Count(); ++i)
    if (fFontContainer->GlyphIndexByCodepoint(characters[i]) < 0) fFontContainer->AddCharacterEx(characters[i]);
}

void TTrueTypeFontManager::TransformGlyphInsertGlyphs(const std::string& aGlyphNames, bool aRanges) {
  std::vector<std::string> definitions;
  // Names are expanded first and the existing ones removed afterwards, so a range contributes just
  // the glyphs the font lacks. Count() is read anew for each definition, which keeps the insert
  // position at the end.
  ExpandGlyphNameList(SplitTextLines(aGlyphNames), definitions, aRanges);
  RemoveExistingGlyphDefinitions(definitions);
  for (const std::string& definition : definitions)
    fFontContainer->DoAddGlyphByDefinition(definition, fFontContainer->Count(), true);
}

}  // namespace vf
