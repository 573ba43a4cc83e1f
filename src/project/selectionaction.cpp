// The selection action runner of the font controller and the restore
// procedure of its record (layout in truetypefontmanager.h).
#include <algorithm>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/pendingmasters.h"
#include "fontdata/streamprimitives.h"
#include "foundation/appsettings.h"
#include "foundation/exceptionhandler.h"
#include "foundation/stream.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "variation/baselayer.h"
#include "variation/fontmasters.h"

namespace vf {

namespace {

// Cleared on the made layers before an action prepares, so that marks of an earlier action cannot
// reach this one. WriteHintingBlock later reads the two hinting marks to decide which layers lose
// their instructions.
const TLayerStates kWorkingFlags{TLayerState::lsCustom, TLayerState::lsRemoveHinting,
                                 TLayerState::lsHasMemberRemoveHinting};

// The targets whose record stores a master index behind the selection. stAllLayers belongs here
// because ResolveGlyphTarget may turn it into the active layer for some glyphs, and the replay
// then needs to know which master that was.
bool IsLayerTarget(TSelectionTarget aTarget) {
  return aTarget == TSelectionTarget::stActiveLayer || aTarget == TSelectionTarget::stAllLayers;
}

// These targets are carried out by one PerformFont call, and replayed by one UndoFont or RedoFont,
// instead of the walk over the selected glyphs. stFontGlyphs still stores the selection and
// prepares its glyphs one by one.
bool IsFontTarget(TSelectionTarget aTarget) {
  return aTarget == TSelectionTarget::stFont || aTarget == TSelectionTarget::stFontGlyphs;
}

// Fills the three 32-bit slots at aAt, 12 bytes together, and puts the stream back where it stood.
// Used at the end of a stream to reserve the slots, it therefore returns to aAt, and the caller
// has to step over the 12 bytes itself or the next write would land in them.
void PatchOffsets(TStream& aStream, int64_t aAt, int32_t aSelection, int32_t aHinting, int32_t aData) {
  const int64_t end = aStream.Position();
  aStream.SetPosition(aAt);
  WriteInteger(aStream, aSelection);
  WriteInteger(aStream, aHinting);
  WriteInteger(aStream, aData);
  aStream.SetPosition(end);
}

// Positions count from the start of the record and are kept in 32 bits, the width of the slots
// they are written to.
int32_t Offset(TStream& aStream) { return static_cast<int32_t>(aStream.Position()); }

// For offsets that come out of a record. A position equal to the size is accepted, since a block
// without content may begin exactly at the end.
void SeekInside(TStream& aStream, int64_t aPosition) {
  if (aPosition < 0 || aPosition > aStream.Size()) TStream::RaiseReadError();
  aStream.SetPosition(aPosition);
}

}  // namespace

// Only stAllLayers is decided glyph by glyph: a glyph with compatible layers is edited as a whole
// when editing across layers is on, and any other glyph on its active layer alone. One action can
// thus mix both scopes, which is why its record stores a scope byte for each glyph.
TSelectionTarget TTrueTypeFontManager::ResolveGlyphTarget(TGlyphContainer& aGlyph, const TActionBase& aAction) {
  if (aAction.Target() != TSelectionTarget::stAllLayers) return aAction.Target();
  return aAction.EditAcrossLayers() && aGlyph.Layers().CompatibleLayers() ? TSelectionTarget::stGlyphs
                                                                          : TSelectionTarget::stActiveLayer;
}

bool TTrueTypeFontManager::PerformActionByType(TActionType aActionType, TSelectionTarget aTarget,
                                               const std::string& aCaption) {
  std::unique_ptr<TActionBase> action = CreateAction(aActionType, aTarget);
  // An empty caption keeps the name the action was created with.
  if (!aCaption.empty()) action->SetName(aCaption);
  return PerformSelectionAction(*action);
}

// Writes a count and then, for each marked layer that has hinting, its glyph and master index and
// its hinting data, which is removed from the outline. With nothing to write the stream is cut
// back to where it began, and the caller recognises the missing block by that position.
void TTrueTypeFontManager::WriteHintingBlock(TStream& aStream) {
  TFontContainer& font = *fFontContainer;
  // A glyph whose layers were never made has nothing marked to lose its
  // hinting. Its master left to first use holds paths alone, or components
  // whose glyphs may have: the master is made, and asks its members as a
  // made one does, when one of them is marked and the master holds
  // instructions, once the made layers asked theirs.
  for (int32_t g = 0; g < font.Count(); ++g) {
    TGlyphLayers* layers = font.Items(g)->LayersIfMade();
    for (int32_t l = 0; layers && l < layers->Count(); ++l) (*layers)[l].SetHasMemberRemoveHinting();
  }
  // A member marked, or with such a member itself, marks the glyph; a
  // pending glyph met again on the way marks nothing, as the layers' own
  // walk finds.
  const TFontMaster* master = font.FontMasters().DefaultMaster();
  const auto marked = [master](TGlyphContainer& aMember) {
    const TGlyphLayers* layers = aMember.LayersIfMade();
    const TGlyphLayerMaster* layer = layers ? layers->FindByMaster(master) : nullptr;
    return layer && (layer->States().Contains(TLayerState::lsRemoveHinting) ||
                     layer->States().Contains(TLayerState::lsHasMemberRemoveHinting));
  };
  // A pending master without instructions has no hinting to lose and stays
  // pending: a composite of it with hinting finds the marked glyph through
  // it all the same, and makes it when it marks its own members. The asks
  // share one walk, so that a glyph below many pending composites (a chain
  // of them) is looked through once, not once for each of them.
  TPendingMemberWalk walk(marked, false);
  for (int32_t g = 0; g < font.Count(); ++g)
    if (walk.Any(*font.Items(g))) {
      if (const TPendingMaster* record = font.Items(g)->PendingMaster(); record && record->InstructionLength == 0)
        continue;
      TGlyphLayers& layers = font.Items(g)->Layers();
      for (int32_t l = 0; l < layers.Count(); ++l) layers[l].SetHasMemberRemoveHinting();
    }
  const int64_t countAt = aStream.Position();
  // Holds the place of the count, which is known only after the layers have been walked.
  WriteInteger(aStream, 0);
  int32_t count = 0;
  for (int32_t g = 0; g < font.Count(); ++g) {
    TGlyphLayers* layers = font.Items(g)->LayersIfMade();
    for (int32_t l = 0; layers && l < layers->Count(); ++l) {
      TGlyphLayerMaster& layer = (*layers)[l];
      const TLayerStates states = layer.States();
      if (!states.Contains(TLayerState::lsRemoveHinting) && !states.Contains(TLayerState::lsHasMemberRemoveHinting))
        continue;
      // A marked layer without hinting is neither written nor counted, so the count matches the
      // entries that follow it.
      if (!layer.Outline().HasHintingData()) continue;
      WriteHeaderGlyphLayer(aStream, layer);
      // The data has to be saved before the next line removes it, because the record then holds
      // the only copy an undo can load.
      layer.Outline().SaveHintingDataToStream(aStream);
      layer.Outline().RemoveHintingData();
      ++count;
    }
  }
  const int64_t end = aStream.Position();
  aStream.SetPosition(countAt);
  WriteInteger(aStream, count);
  aStream.SetPosition(end);
  if (count == 0) {
    aStream.SetSize(countAt);
    aStream.SetPosition(countAt);
  }
}

// Writes one entry for each selected glyph: the scope byte for stAllLayers only, a flag whether
// the glyph is included, and for an included one the end offset followed by the action's data.
// With the slot at 100 and 20 bytes of data, the data runs from 104 to 124 and the slot receives
// 124. ReplayPerGlyph uses that end to step over an entry without understanding it.
void TTrueTypeFontManager::PerformPerGlyph(TActionBase& aAction, TStream& aStream, bool& aContinue) {
  const TBaseLayer* shown = ShownLayer();
  const TSelectionTarget target = aAction.Target();
  // Indexes returns a reference, and the action was given this same list. The copy keeps the loop
  // steady whatever the action does to the selection.
  const std::vector<int32_t> indexes = fSelectedGlyphList->Indexes();
  for (const int32_t index : indexes) {
    TGlyphContainer& glyph = GlyphAt(index);
    const TSelectionTarget scope = ResolveGlyphTarget(glyph, aAction);
    if (target == TSelectionTarget::stAllLayers) WriteByte(aStream, static_cast<uint8_t>(scope));
    if (scope == TSelectionTarget::stGlyphs) {
      if (TGlyphLayerMaster* main = glyph.Layers().DefaultMaster()) aAction.AssignSelections(*main);
      // Once a glyph has stopped the action, the later ones are written as not included. They
      // still get their entries, because the replay matches entries to the selection by order and
      // finds no glyph index in them.
      const bool included = aContinue && aAction.IncludeGlyph(glyph);
      WriteBoolean(aStream, included);
      if (included) {
        const int64_t endAt = aStream.Position();
        WriteInteger(aStream, 0);
        // A false result stops the glyphs after this one. The entry of this glyph is still
        // completed below, so that its change can be undone.
        aContinue = aAction.PerformGlyph(glyph, aStream);
        const int32_t end = Offset(aStream);
        aStream.SetPosition(endAt);
        WriteInteger(aStream, end);
        aStream.SetPosition(end);
      }
    } else if (scope == TSelectionTarget::stActiveLayer) {
      // The layer is null after a stop as well as for a glyph that has no layer of the shown
      // master. Both end as a not included entry and a SkipLayer call.
      TGlyphLayerMaster* layer = aContinue ? glyph.Layers().FindByLayer(shown) : nullptr;
      bool included = false;
      if (layer) {
        aAction.AssignSelections(*layer);
        included = aAction.IncludeLayer(*layer);
      }
      WriteBoolean(aStream, included);
      if (included) {
        const int64_t endAt = aStream.Position();
        WriteInteger(aStream, 0);
        aAction.PerformLayer(*layer, aStream);
        const int32_t end = Offset(aStream);
        aStream.SetPosition(endAt);
        WriteInteger(aStream, end);
        aStream.SetPosition(end);
      } else {
        aAction.SkipLayer();
      }
    }
    glyph.Layers().PreventSelectionOutOfBounds();
  }
}

// Runs an action in fixed stages: clear the working flags, prepare the whole selection, ask
// Perform whether to go on, then change the font while one undo record is written. The result is
// false when the active layer cannot be edited or when a glyph stopped the action.
bool TTrueTypeFontManager::PerformSelectionAction(TActionBase& aAction) {
  TExceptionHandler::StoreInfo("TTrueTypeFontManager.PerformSelectionAction", aAction.GetName());
  const TSelectionTarget target = aAction.Target();
  const TBaseLayer* shown = ShownLayer();
  if (target == TSelectionTarget::stActiveLayer && (!shown || !shown->IsMaster())) {
    Beep();
    return false;
  }
  aAction.SetSelectedGlyphList(fSelectedGlyphList.get());
  aAction.SetSelectedLayerInstance(fSelectedLayerInstance.get());
  aAction.SetEditAcrossLayers(AppSettings().EditAcrossLayers);

  TFontContainer& font = *fFontContainer;
  // A glyph whose layers were never made holds no working flags.
  for (int32_t g = 0; g < font.Count(); ++g) {
    TGlyphLayers* layers = font.Items(g)->LayersIfMade();
    for (int32_t l = 0; layers && l < layers->Count(); ++l) (*layers)[l].DoStateChange({}, kWorkingFlags);
  }

  bool proceed = true;
  // Must follow the clearing of the flags, because marks set during preparation have to last until
  // WriteHintingBlock collects them.
  aAction.Prepare();
  const std::vector<int32_t> indexes = fSelectedGlyphList->Indexes();
  // The whole selection is prepared before the first glyph is changed, so the preparation of a
  // late glyph does not see the changes made to an early one.
  for (const int32_t index : indexes) {
    TGlyphContainer& glyph = GlyphAt(index);
    const TSelectionTarget scope = ResolveGlyphTarget(glyph, aAction);
    if (scope == TSelectionTarget::stFontGlyphs || scope == TSelectionTarget::stGlyphs) {
      aAction.PrepareGlyph(glyph);
    } else if (scope == TSelectionTarget::stActiveLayer) {
      if (TGlyphLayerMaster* layer = glyph.Layers().FindByLayer(shown)) aAction.PrepareLayer(*layer);
    }
  }
  // The undo group is opened only after this point, so an action that declines leaves no undo
  // step.
  if (!aAction.Perform()) return proceed;

  BeginActionUndoGroup(aAction);
  TMemoryStream* record = nullptr;
  try {
    record = &AddUndoItem(&TTrueTypeFontManager::RestorePerformSelectionAction);
    TStream& s = *record;
    WriteActionHeader(s, aAction);
    // The first flag says that offsets and data follow, the second that replaying this record is
    // an undo. RestorePerformSelectionAction writes the second one inverted into its own record.
    WriteBoolean(s, true);
    WriteBoolean(s, true);
    const int64_t offsetsAt = s.Position();
    PatchOffsets(s, offsetsAt, 0, 0, 0);
    s.SetPosition(offsetsAt + 12);

    // Zero stands for a block that is not there. No block can start at zero, as the action header
    // comes first.
    int32_t selectionOffset = 0;
    if (target == TSelectionTarget::stFontGlyphs || target == TSelectionTarget::stGlyphs || IsLayerTarget(target)) {
      selectionOffset = Offset(s);
      fSelectedGlyphList->SaveToStream(s);
      if (IsLayerTarget(target))
        WriteInteger(s, shown && shown->IsMaster() ? MasterItemIndex(&shown->AsMaster()) : -1);
    }
    int32_t hintingOffset = Offset(s);
    // The hinting is saved and removed before the action touches the outlines. The replay works
    // the other way round and loads it after the action's data.
    WriteHintingBlock(s);
    if (s.Position() == hintingOffset) hintingOffset = 0;

    const int32_t dataOffset = Offset(s);
    if (IsFontTarget(target))
      aAction.PerformFont(s);
    else if (target != TSelectionTarget::stVisibleLayers)
      PerformPerGlyph(aAction, s, proceed);
    PatchOffsets(s, offsetsAt, selectionOffset, hintingOffset, dataOffset);
  } catch (...) {
    // A record that stops half-way cannot be replayed: it goes, and the
    // group with it when nothing else was recorded.
    if (record && fUndoRedoRepeat->DiscardItem(record)) fDroppedUndoItem = true;
    // The group is closed on this path too, so that the begin and end calls stay balanced before
    // the error travels on.
    UndoEndUpdate();
    throw;
  }
  font.ForceSyncSelection();
  UndoEndUpdate();
  return proceed;
}

// Works in three passes: find the entries by jumping from end to end, replay each into an output
// of its own, and write the outputs in the order of the selection. The selection list must already
// hold the indexes stored in the record, since the entries are matched to it by position.
void TTrueTypeFontManager::ReplayPerGlyph(TActionBase& aAction, TStream& aIn, TStream& aOut, bool aUndo,
                                          TFontMaster* aMaster) {
  const TSelectionTarget target = aAction.Target();
  const std::vector<int32_t> indexes = fSelectedGlyphList->Indexes();
  // Where each glyph's entry lies in the record. An undo replays the glyphs
  // last first, the opposite of the order they were changed in, so that a
  // glyph is restored while the glyphs it refers to (its components) are
  // still as the action left them; the record it writes keeps the order of
  // the selection.
  struct TEntry {
    TSelectionTarget Scope = TSelectionTarget::stGlyphs;
    bool Included = false;
    int64_t Data = 0;
    int32_t End = 0;
  };
  std::vector<TEntry> entries(indexes.size());
  for (TEntry& entry : entries) {
    entry.Scope = target;
    if (target == TSelectionTarget::stAllLayers) {
      // The scope is taken from the record and not resolved again, because the setting or the
      // compatibility of the layers may have changed since the action ran.
      const uint8_t stored = ReadByte(aIn);
      if (stored != static_cast<uint8_t>(TSelectionTarget::stGlyphs) &&
          stored != static_cast<uint8_t>(TSelectionTarget::stActiveLayer))
        RaiseError("The undo record holds the scope %d", {static_cast<int>(stored)});
      entry.Scope = static_cast<TSelectionTarget>(stored);
    }
    if (entry.Scope != TSelectionTarget::stGlyphs && entry.Scope != TSelectionTarget::stActiveLayer) continue;
    entry.Included = ReadBoolean(aIn);
    if (!entry.Included) continue;
    entry.End = ReadInteger(aIn);
    // An end before the current position or behind the stream would send the scan backwards or out
    // of the record.
    if (entry.End < aIn.Position() || entry.End > aIn.Size()) TStream::RaiseReadError();
    entry.Data = aIn.Position();
    aIn.SetPosition(entry.End);
  }
  // The reader is set back here after the replay, which leaves it at whichever entry was handled
  // last.
  const int64_t inEnd = aIn.Position();
  // Separate outputs let an undo run from the last glyph to the first while its inverse record is
  // still written from first to last.
  std::vector<TMemoryStream> outputs(indexes.size());
  auto replay = [&](size_t i) {
    const TEntry& entry = entries[i];
    if (!entry.Included) return;
    TGlyphContainer& glyph = GlyphAt(indexes[i]);
    aIn.SetPosition(entry.Data);
    TStream& out = outputs[i];
    if (entry.Scope == TSelectionTarget::stGlyphs) {
      if (aUndo)
        aAction.UndoGlyph(glyph, aIn, out);
      else
        aAction.RedoGlyph(glyph, aIn, out);
    } else if (TGlyphLayerMaster* layer = aMaster ? glyph.Layers().FindByMaster(aMaster) : nullptr) {
      if (aUndo)
        aAction.UndoLayer(*layer, aIn, out);
      else
        aAction.RedoLayer(*layer, aIn, out);
    }
    // A layer that cannot be found keeps its data unread.
  };
  if (aUndo)
    for (size_t i = entries.size(); i-- > 0;) replay(i);
  else
    for (size_t i = 0; i < entries.size(); ++i) replay(i);
  aIn.SetPosition(inEnd);
  for (size_t i = 0; i < entries.size(); ++i) {
    const TEntry& entry = entries[i];
    if (target == TSelectionTarget::stAllLayers) WriteByte(aOut, static_cast<uint8_t>(entry.Scope));
    if (entry.Scope != TSelectionTarget::stGlyphs && entry.Scope != TSelectionTarget::stActiveLayer) continue;
    WriteBoolean(aOut, entry.Included);
    if (!entry.Included) continue;
    TMemoryStream& data = outputs[i];
    // The end offset counts its own four bytes. With the slot at 50 and 30 bytes of data it is 50
    // + 4 + 30 = 84, the position of the next entry.
    WriteInteger(aOut, static_cast<int32_t>(aOut.Position() + 4 + data.Size()));
    if (data.Size() > 0) aOut.WriteBuffer(data.Memory(), static_cast<size_t>(data.Size()));
  }
}

// Serves undo and redo alike: while it replays one record it writes another of the same layout
// with the direction flag turned round, and registers itself as the restore procedure of that
// record.
void TTrueTypeFontManager::RestorePerformSelectionAction(TUndoRedoRepeatItem&, TMemoryStream& aStream) {
  TStream& r = aStream;
  TMemoryStream& inverse = AddUndoItem(&TTrueTypeFontManager::RestorePerformSelectionAction);
  // The inverse record has about the size of this one: room for it once
  // instead of growing it step by step.
  inverse.SetSize(aStream.Size());
  inverse.SetSize(0);
  TStream& o = inverse;
  std::unique_ptr<TActionBase> action = ReadActionHeader(r);
  TExceptionHandler::StoreInfo("TTrueTypeFontManager.RestorePerformSelectionAction", action->GetName());
  action->SetSelectedGlyphList(fSelectedGlyphList.get());
  WriteActionHeader(o, *action);
  const bool hasData = ReadBoolean(r);
  WriteBoolean(o, hasData);
  if (!hasData) return;
  const bool isUndo = ReadBoolean(r);
  WriteBoolean(o, !isUndo);
  const int32_t selectionOffset = ReadInteger(r);
  const int32_t hintingOffset = ReadInteger(r);
  const int32_t dataOffset = ReadInteger(r);
  const int64_t offsetsAt = o.Position();
  PatchOffsets(o, offsetsAt, 0, 0, 0);
  o.SetPosition(offsetsAt + 12);
  const TSelectionTarget target = action->Target();

  int32_t newHinting = 0;
  // First of two passes over the hinting block. It saves the present hinting of the listed layers
  // into the inverse record before the replay changes them, and only skips the stored hinting,
  // which the second pass loads.
  if (hintingOffset != 0) {
    SeekInside(r, hintingOffset);
    newHinting = Offset(o);
    const int32_t count = ReadInteger(r);
    // An entry takes at least 12 bytes: two indexes and the size of its data. A count of 10
    // therefore needs 120 remaining bytes.
    if (count < 0 || static_cast<int64_t>(count) * 12 > r.Remaining()) TStream::RaiseReadError();
    WriteInteger(o, count);
    for (int32_t i = 0; i < count; ++i) {
      const int32_t glyphIndex = ReadInteger(r);
      const int32_t masterIndex = ReadInteger(r);
      WriteInteger(o, glyphIndex);
      WriteInteger(o, masterIndex);
      TFontMaster* master = MasterByItemIndex(masterIndex);
      TGlyphLayerMaster* layer = master ? GlyphAt(glyphIndex).Layers().FindByMaster(master) : nullptr;
      // A layer that is not found gets an empty entry of size zero, so that the inverse block
      // still has as many entries as its count says.
      if (layer)
        layer->Outline().SaveHintingDataToStream(o);
      else
        WriteBigEndianCardinal(o, 0);
      const uint32_t size = ReadBigEndianCardinal(r);
      if (static_cast<int64_t>(size) > r.Remaining()) TStream::RaiseReadError();
      r.Seek(size, TSeekOrigin::soCurrent);
    }
  }

  int32_t newSelection = 0;
  TFontMaster* master = nullptr;
  if (selectionOffset > 0) {
    SeekInside(r, selectionOffset);
    newSelection = Offset(o);
    // Replaces the user's present selection by the one the action ran on. ReplayPerGlyph depends
    // on this having happened.
    fSelectedGlyphList->LoadFromStream(r);
    fSelectedGlyphList->SaveToStream(o);
    if (IsLayerTarget(target)) {
      const int32_t masterIndex = ReadInteger(r);
      WriteInteger(o, masterIndex);
      // An index of -1 was stored when no master was shown. The master then stays null, and
      // entries of layer scope are passed over.
      if (masterIndex >= 0) master = MasterByItemIndex(masterIndex);
    }
  }

  int32_t newData = 0;
  if (dataOffset > 0) {
    SeekInside(r, dataOffset);
    newData = Offset(o);
    if (IsFontTarget(target)) {
      if (isUndo)
        action->UndoFont(r, o);
      else
        action->RedoFont(r, o);
      // The indexes are updated after the glyphs have moved, and both steps come before the second
      // hinting pass, which looks up its glyphs by index.
      fFontContainer->MoveGlyphsMarkedForDeletion();
      fFontContainer->UpdateIndexes();
    } else if (target != TSelectionTarget::stVisibleLayers && selectionOffset > 0) {
      ReplayPerGlyph(*action, r, o, isUndo, master);
    }
  }

  // Second pass: the stored hinting is loaded only now, when the replay has given the outlines the
  // state it belongs to. The count was already tested in the first pass.
  if (hintingOffset > 0) {
    SeekInside(r, hintingOffset);
    const int32_t count = ReadInteger(r);
    for (int32_t i = 0; i < count; ++i) {
      const int32_t glyphIndex = ReadInteger(r);
      TFontMaster* layerMaster = MasterByItemIndex(ReadInteger(r));
      TGlyphLayerMaster* layer = layerMaster ? GlyphAt(glyphIndex).Layers().FindByMaster(layerMaster) : nullptr;
      if (layer) {
        layer->Outline().LoadHintingDataFromStream(r);
      } else {
        const uint32_t size = ReadBigEndianCardinal(r);
        if (static_cast<int64_t>(size) > r.Remaining()) TStream::RaiseReadError();
        r.Seek(size, TSeekOrigin::soCurrent);
      }
    }
  }
  PatchOffsets(o, offsetsAt, newSelection, newHinting, newData);
  fFontContainer->ForceSyncSelection();
}

}  // namespace vf
