// The glyph paste action: reads the glyph stream's header and tables,
// overwrites or appends the target glyphs and records what undo and redo
// need to take the paste back and to make it again.
#include "project/pasteactions.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/streamprimitives.h"
#include "fontdata/tagsettings.h"
#include "foundation/integerlist.h"
#include "foundation/stream.h"
#include "layout/opentypefeatureset.h"
#include "outline/anchorclasses.h"
#include "outline/glyphanchors.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "project/fontactions.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"

namespace vf {

namespace {

// Passed to the glyph loader for each undo and redo record, so it must name the layout that
// SaveGlyphToStreamVX14 writes; changing one without the other makes the stored states unreadable.
constexpr int32_t kPasteGlyphRecordVersion = 10;
constexpr int32_t kPasteMasterRecordVersion = 5;
// The slots mean the same in the perform, undo and redo records: 0 is the added glyphs, 1 the
// overwritten glyphs, 2 the character mapping, 3 the added masters, 4 the added anchor classes and
// 5 the added tags. Each offset counts from the start of the record.
constexpr int kPasteOffsetCount = 6;

// A stream offset from the header checked against the stream's size.
int64_t PasteStreamPosition(TStream& aStream, int64_t aStart, int32_t aOffset) {
  // The sum is formed in 64 bits, so a large offset cannot wrap. With a start of 100 and a size of
  // 150, offset 50 passes and gives 150, while 51 raises a read error.
  if (aOffset < 0 || aStart + aOffset > aStream.Size()) TStream::RaiseReadError();
  return aStart + aOffset;
}

void ReadPasteOffsetList(TStream& aStream, int64_t aStart, int32_t aOffset, TIntegerList& aList) {
  aStream.SetPosition(PasteStreamPosition(aStream, aStart, aOffset));
  aList.LoadFromStream(aStream);
}

// Reserves the offset table at the head of a record and returns where it begins, which is the base
// for the record's offsets. Because the table comes first, no section can start at offset 0, and
// so 0 can mean that a section is absent.
int64_t WritePastePlaceholders(TStream& aStream) {
  const int64_t start = aStream.Position();
  for (int i = 0; i < kPasteOffsetCount; ++i) WriteInteger(aStream, 0);
  return start;
}

// Fills in the table once the sections are written and their positions known. The stream goes back
// to its end afterwards, so whatever is written next follows the record instead of overwriting its
// first section.
void PatchPasteOffsets(TStream& aStream, int64_t aStart, const int32_t (&aOffsets)[kPasteOffsetCount]) {
  const int64_t end = aStream.Position();
  aStream.SetPosition(aStart);
  for (const int32_t offset : aOffsets) WriteInteger(aStream, offset);
  aStream.SetPosition(end);
}

// The six offsets of a perform, undo or redo record, each inside it.
void ReadPasteOffsets(TStream& aIn, int64_t& aStart, int32_t (&aOffsets)[kPasteOffsetCount]) {
  aStart = aIn.Position();
  for (int32_t& offset : aOffsets) {
    offset = ReadInteger(aIn);
    if (offset < 0 || aStart + offset > aIn.Size()) TStream::RaiseReadError();
  }
}

// Checks a count before anything loops over it or allocates for it. aMinItemSize is the least
// number of bytes one item takes: a count of 1000 with a size of 4 needs 4000 bytes left in the
// stream. With a size of 0 only a negative count is refused, so those callers compare the count
// with the length of the list it refers to.
int32_t ReadPasteCount(TStream& aIn, int aMinItemSize) {
  const int32_t count = ReadInteger(aIn);
  if (count < 0 || static_cast<int64_t>(count) * aMinItemSize > aIn.Remaining()) TStream::RaiseReadError();
  return count;
}

// The anchors are kept by the font, not by the glyph record, so they are written straight after
// it. LoadGlyphWithAnchors and SwapOverwrittenGlyphs depend on this order.
void SaveGlyphWithAnchors(TFontContainer& aFont, TGlyphContainer& aGlyph, TStream& aStream) {
  aGlyph.SaveGlyphToStreamVX14(aStream);
  aFont.GlyphAnchors().SaveToUniversalStream(aStream, &aGlyph);
}

void LoadGlyphWithAnchors(TFontContainer& aFont, TGlyphContainer& aGlyph, TStream& aStream) {
  aGlyph.LoadGlyphFromStreamVX14(aStream, kPasteGlyphRecordVersion);
  // The scale is 1.0 because the anchors were saved from this same font; only the paste itself
  // applies fScale.
  aFont.GlyphAnchors().LoadFromUniversalStream(aStream, &aGlyph, 1.0);
}

// Overwritten glyphs: the current state goes out, the stored one comes back.
void SwapOverwrittenGlyphs(TFontContainer& aFont, TSelectedGlyphList& aSelection, TStream& aIn, TStream& aOut) {
  // Output has the same layout as input, which lets one routine serve both undo and redo: the
  // record written by one is the input of the other. Each item holds at least its index, hence the
  // minimum of 4 bytes.
  const int32_t count = ReadPasteCount(aIn, 4);
  WriteInteger(aOut, count);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t index = ReadInteger(aIn);
    CheckFontListIndex(index, aFont.Count());
    WriteInteger(aOut, index);
    TGlyphContainer& glyph = *aFont.Items(index);
    // Saving has to come before loading, since the load replaces the state that the opposite step
    // will need. The same holds for the anchors below.
    glyph.SaveGlyphToStreamVX14(aOut);
    glyph.LoadGlyphFromStreamVX14(aIn, kPasteGlyphRecordVersion);
    aFont.GlyphAnchors().SaveToUniversalStream(aOut, &glyph);
    aFont.GlyphAnchors().LoadFromUniversalStream(aIn, &glyph, 1.0);
    aSelection.SetSelected(index, true);
  }
}

void SwapCharacterMapping(TFontContainer& aFont, TStream& aIn, TStream& aOut) {
  // The current mapping is written out before the stored one replaces it, and the indexes are
  // rebuilt afterwards because they would still reflect the mapping just replaced.
  aFont.SaveCharactersToStream(aOut);
  aFont.LoadChararactersFromStream(aIn);
  aFont.UpdateIndexes();
}

}  // namespace

TActionFontGlyphsFromStream::TActionFontGlyphsFromStream(TFontContainer* aFontContainer, TSelectionTarget aTarget,
                                                         TActionType aActionType)
    : TActionBase(aFontContainer, aTarget, aActionType),
      fOffsetGlyphs(std::make_unique<TIntegerList>()),
      fOffsetInstances(std::make_unique<TIntegerList>()),
      fOffsetLayers(std::make_unique<TIntegerList>()),
      fOffsetAnchors(std::make_unique<TIntegerList>()) {}

TActionFontGlyphsFromStream::~TActionFontGlyphsFromStream() = default;

// Reads the header and tables, then settles the selection and fGlyphCount that PerformFont works
// from. The selection matters for undo: PerformFont saves exactly the glyphs selected at that
// point, so each existing glyph about to be overwritten has to be in it.
void TActionFontGlyphsFromStream::Prepare() {
  if (!fStreamGlyphData) RaiseError("No glyph data to paste");
  TStream& s = *fStreamGlyphData;
  // The header's offsets count from here and not from the start of the stream, so the paste data
  // may begin partway through it. The header is the glyph count followed by the offsets of the
  // names, glyphs, instances, layers and anchors.
  fOffsetStart = s.Position();
  fGlyphCount = ReadInteger(s);
  int32_t offsets[5];
  for (int32_t& offset : offsets) offset = ReadInteger(s);
  // A cheap bound before the count is used: a stream of 400 bytes can claim at most 100 glyphs.
  if (fGlyphCount < 0 || fGlyphCount > s.Size() / 4) TStream::RaiseReadError();
  s.SetPosition(PasteStreamPosition(s, fOffsetStart, offsets[0]));
  const int32_t names = ReadPasteCount(s, 4);
  fGlyphNames.clear();
  for (int32_t i = 0; i < names; ++i) fGlyphNames.push_back(ReadUnicodeString(s));
  ReadPasteOffsetList(s, fOffsetStart, offsets[1], *fOffsetGlyphs);
  ReadPasteOffsetList(s, fOffsetStart, offsets[2], *fOffsetInstances);
  ReadPasteOffsetList(s, fOffsetStart, offsets[3], *fOffsetLayers);
  ReadPasteOffsetList(s, fOffsetStart, offsets[4], *fOffsetAnchors);
  // The tables run in parallel and are indexed by the glyph's place in the stream, so equal
  // lengths here are what allow later code to index them without further checks.
  if (names != fGlyphCount || fOffsetGlyphs->Count() != fGlyphCount || fOffsetInstances->Count() != fGlyphCount ||
      fOffsetLayers->Count() != fGlyphCount || fOffsetAnchors->Count() != fGlyphCount)
    RaiseError("The glyph data's tables do not match its glyph count");

  TFontContainer& font = *fFontContainer;
  TSelectedGlyphList& selection = *fSelectedGlyphList;
  switch (fPasteDestination) {
    case TPasteDestination::pdSelection:
      // With several glyphs on both sides, they are paired up to the shorter length. Three stream
      // glyphs and five selected ones drop the last two from the selection; five stream glyphs and
      // three selected ones lower fGlyphCount to 3, leaving the last two unused.
      if (fGlyphCount >= 2 && selection.Count() >= 2) {
        if (selection.Count() > fGlyphCount) selection.DeleteLast(selection.Count() - fGlyphCount);
        fGlyphCount = std::min(fGlyphCount, selection.Count());
      }
      // A single selected glyph is the start of a run. Four stream glyphs with glyph 10 selected
      // also select 11, 12 and 13, stopping early at the end of the font. A single stream glyph
      // leaves the selection alone, and PerformFont then pastes it into each selected glyph.
      if (fGlyphCount >= 2 && selection.Count() == 1) {
        const int32_t first = selection.Items(0);
        for (int32_t i = 1; i < fGlyphCount && first + i < font.Count(); ++i) selection.SetSelected(first + i, true);
      }
      break;
    case TPasteDestination::pdGlyphsSameName:
    case TPasteDestination::pdGlyphsSameNameAndNonMatching:
      // Only glyphs whose names occur in the stream will be overwritten, so they replace the
      // user's selection. A negative index means no glyph has that name.
      selection.Clear();
      for (const std::string& name : fGlyphNames) {
        const int32_t index = font.GlyphIndexByName(name);
        if (index >= 0) selection.SetSelected(index, true);
      }
      break;
    case TPasteDestination::pdNewGlyphs:
    case TPasteDestination::pdNewGlyphsAndIgnoreMatching:
      // New glyphs overwrite nothing, so an empty selection makes PerformFont save no old glyph
      // states.
      selection.Clear();
      break;
  }
  font.ForceSyncSelection();
  const bool allLayers = fGlyphPropertyFlags.Contains(TGlyphPropertyFlag::gpAllLayers);
  const bool activeLayer = fGlyphPropertyFlags.Contains(TGlyphPropertyFlag::gpActiveLayer);
  const TBaseLayer* shown = PasteShownLayer();
  // Marks the layers that already exist in the target glyphs: all of them when all layers are
  // pasted, or just those built on the shown layer when only the active one is.
  for (const int32_t index : selection.Indexes()) {
    if (index < 0 || index >= font.Count()) continue;
    TGlyphLayers& layers = font.Items(index)->Layers();
    for (int32_t l = 0; l < layers.Count(); ++l)
      if (allLayers || (activeLayer && layers[l].BaseLayer() == shown)) MarkRemoveHinting(layers[l]);
  }
}

// The layer an active-layer paste goes to: that of the selected layer instance, or the default
// master when there is no instance or it has no layer.
const TBaseLayer* TActionFontGlyphsFromStream::PasteShownLayer() const {
  if (fSelectedLayerInstance && fSelectedLayerInstance->Layer()) return fSelectedLayerInstance->Layer();
  return fFontContainer->DefaultMaster();
}

// Loads one stream glyph into aGlyph, seeking through the offset tables for each part.
// aStreamIndex is the place in the stream, not an index in the font. gpAllLayers wins over
// gpActiveLayer; with neither set, only the general glyph data is read.
void TActionFontGlyphsFromStream::ReadStreamGlyph(TGlyphContainer& aGlyph, int32_t aStreamIndex) {
  TStream& s = *fStreamGlyphData;
  TFontContainer& font = *fFontContainer;
  s.SetPosition(PasteStreamPosition(s, fOffsetStart, (*fOffsetGlyphs)[aStreamIndex]));
  aGlyph.LoadGlyphDataFromStream(s, fGlyphPropertyFlags, fMetricsPropertyFlags, fCharacterPropertyFlag);
  if (fGlyphPropertyFlags.Contains(TGlyphPropertyFlag::gpAllLayers)) {
    s.SetPosition(PasteStreamPosition(s, fOffsetStart, (*fOffsetLayers)[aStreamIndex]));
    aGlyph.Layers().LoadFromUniversalStream(s, fSameFont, fScale, fGlyphPropertyFlags, fMetricsPropertyFlags);
    if (fGlyphPropertyFlags.Contains(TGlyphPropertyFlag::gpAnchors)) {
      s.SetPosition(PasteStreamPosition(s, fOffsetStart, (*fOffsetAnchors)[aStreamIndex]));
      font.GlyphAnchors().LoadFromUniversalStream(s, &aGlyph, fScale);
    }
  } else if (fGlyphPropertyFlags.Contains(TGlyphPropertyFlag::gpActiveLayer)) {
    // The loader needs a master it may change, while PasteShownLayer returns a const base layer.
    // If the shown layer is not a master the cast gives null, and the instance is skipped while
    // the glyph data read above stays.
    auto* master = dynamic_cast<TFontMaster*>(const_cast<TBaseLayer*>(PasteShownLayer()));
    if (master) {
      s.SetPosition(PasteStreamPosition(s, fOffsetStart, (*fOffsetInstances)[aStreamIndex]));
      aGlyph.LoadInstanceFromUniversalStream(s, master, fSameFont, fScale, fGlyphPropertyFlags,
                                             fMetricsPropertyFlags);
    }
  }
}

// Saves the old state first, then picks a target for each stream glyph, loads them, and finally
// records how much the font grew. Prepare must have run, as the tables, fGlyphCount and the
// selection come from it.
void TActionFontGlyphsFromStream::PerformFont(TStream& aStream) {
  TFontContainer& font = *fFontContainer;
  TSelectedGlyphList& selection = *fSelectedGlyphList;
  int32_t offsets[kPasteOffsetCount] = {};
  const int64_t start = WritePastePlaceholders(aStream);
  // Loading may add masters, anchor classes and tags as well as glyphs. The counts taken here are
  // subtracted from those after the paste, so 2 masters before and 3 after are stored as 1. Undo
  // takes that many from the end of each list, which relies on additions being appended.
  const int32_t glyphsBefore = font.Count();
  const int32_t mastersBefore = font.FontMasters().Count();
  TAnchorClassList& classes = font.GetFeatureSet().AnchorClasses();
  const int32_t classesBefore = classes.Count();
  const int32_t tagsBefore = font.Tags().Count();

  offsets[1] = static_cast<int32_t>(aStream.Position() - start);
  // A copy, because the selection grows as glyphs are appended below, while the saved states and
  // the pairing must keep to the glyphs selected before the paste.
  const std::vector<int32_t> selected = selection.Indexes();
  WriteInteger(aStream, static_cast<int32_t>(selected.size()));
  for (const int32_t index : selected) {
    CheckFontListIndex(index, font.Count());
    WriteInteger(aStream, index);
    SaveGlyphWithAnchors(font, *font.Items(index), aStream);
  }
  // The mapping is saved only if the paste can change it. Otherwise slot 2 stays 0, and undo and
  // redo skip it.
  if (fCharacterPropertyFlag != TCharacterPropertyFlag::cpfNone) {
    offsets[2] = static_cast<int32_t>(aStream.Position() - start);
    font.SaveCharactersToStream(aStream);
  }

  // One target per stream glyph; an entry may stay empty.
  std::vector<TGlyphContainer*> targets(static_cast<size_t>(fGlyphCount), nullptr);
  // Runs parallel to targets and gives the stream glyph each target is loaded from. It is one to
  // one except when a single glyph is pasted into several.
  std::vector<int32_t> streamIndexes(static_cast<size_t>(fGlyphCount), 0);
  for (int32_t i = 0; i < fGlyphCount; ++i) streamIndexes[static_cast<size_t>(i)] = i;
  // The indexes must be updated before GlyphIndex() is used to select the new glyph. The returned
  // pointer is kept in targets while more glyphs are added, so the font must not move its glyphs
  // as it grows.
  auto appendGlyph = [&]() {
    TGlyphContainer* glyph = font.AddGlyph();
    font.UpdateIndexes();
    selection.SetSelected(glyph->GlyphIndex(), true);
    return glyph;
  };
  switch (fPasteDestination) {
    case TPasteDestination::pdSelection:
      // One stream glyph fills the whole selection: with glyphs 5, 8 and 9 selected, targets holds
      // these three and streamIndexes is 0, 0, 0.
      if (fGlyphCount == 1 && selected.size() > 1) {
        targets.clear();
        streamIndexes.assign(selected.size(), 0);
        for (const int32_t index : selected) targets.push_back(font.Items(index));
      } else {
        for (int32_t i = 0; i < fGlyphCount; ++i) {
          int32_t index = -1;
          // A lone selected glyph starts a run, so 7 with three stream glyphs gives 7, 8 and 9;
          // otherwise the i-th stream glyph goes to the i-th selected one. Places past the end of
          // the font or the selection keep a null target and are skipped.
          if (selected.size() == 1)
            index = selected[0] + i;
          else if (static_cast<size_t>(i) < selected.size())
            index = selected[static_cast<size_t>(i)];
          if (index >= 0 && index < font.Count()) targets[static_cast<size_t>(i)] = font.Items(index);
        }
      }
      break;
    case TPasteDestination::pdGlyphsSameName:
    case TPasteDestination::pdGlyphsSameNameAndNonMatching:
      for (int32_t i = 0; i < fGlyphCount; ++i) {
        const int32_t index = font.GlyphIndexByName(fGlyphNames[static_cast<size_t>(i)]);
        if (index >= 0) {
          targets[static_cast<size_t>(i)] = font.Items(index);
          selection.SetSelected(index, true);
        } else if (fPasteDestination == TPasteDestination::pdGlyphsSameNameAndNonMatching) {
          targets[static_cast<size_t>(i)] = appendGlyph();
        }
      }
      break;
    case TPasteDestination::pdNewGlyphs:
    case TPasteDestination::pdNewGlyphsAndIgnoreMatching:
      for (int32_t i = 0; i < fGlyphCount; ++i) {
        // A stream glyph whose name the font already has is left out, and its target stays null.
        if (fPasteDestination == TPasteDestination::pdNewGlyphsAndIgnoreMatching &&
            font.GlyphIndexByName(fGlyphNames[static_cast<size_t>(i)]) >= 0)
          continue;
        targets[static_cast<size_t>(i)] = appendGlyph();
      }
      break;
  }

  TStream& s = *fStreamGlyphData;
  // Names go in as a pass of their own, followed by an index update, so that any lookup by name
  // while the full data is loaded already finds the pasted names.
  if (fGlyphPropertyFlags.Contains(TGlyphPropertyFlag::gpfName)) {
    for (size_t t = 0; t < targets.size(); ++t) {
      if (!targets[t]) continue;
      s.SetPosition(PasteStreamPosition(s, fOffsetStart, (*fOffsetGlyphs)[streamIndexes[t]]));
      targets[t]->LoadGlyphDataFromStream(s, TGlyphPropertyFlags{TGlyphPropertyFlag::gpfName}, {},
                                          TCharacterPropertyFlag::cpfNone);
    }
    font.UpdateIndexes();
  }
  for (size_t t = 0; t < targets.size(); ++t)
    if (targets[t]) ReadStreamGlyph(*targets[t], streamIndexes[t]);
  font.UpdateIndexes();

  // These sections hold bare counts, since undo can take the contents from the font itself. They
  // can be written only now, when loading has added all it is going to add. Their order in the
  // stream is free, because readers go through the offset table.
  offsets[3] = static_cast<int32_t>(aStream.Position() - start);
  WriteInteger(aStream, font.FontMasters().Count() - mastersBefore);
  offsets[4] = static_cast<int32_t>(aStream.Position() - start);
  WriteInteger(aStream, classes.Count() - classesBefore);
  offsets[5] = static_cast<int32_t>(aStream.Position() - start);
  WriteInteger(aStream, font.Tags().Count() - tagsBefore);
  offsets[0] = static_cast<int32_t>(aStream.Position() - start);
  WriteInteger(aStream, font.Count() - glyphsBefore);
  PatchPasteOffsets(aStream, start, offsets);
  font.ForceSyncSelection();
  font.MastersChanged();
}

// Takes the paste back and writes the record for redo. Where the incoming record has only counts
// of added items, the outgoing one holds their contents, because they are about to leave the font.
void TActionFontGlyphsFromStream::UndoFont(TStream& aIn, TStream& aOut) {
  TFontContainer& font = *fFontContainer;
  TSelectedGlyphList& selection = *fSelectedGlyphList;
  int64_t inStart = 0;
  int32_t in[kPasteOffsetCount];
  ReadPasteOffsets(aIn, inStart, in);
  selection.Clear();
  int32_t out[kPasteOffsetCount] = {};
  const int64_t start = WritePastePlaceholders(aOut);

  // The overwritten and added glyphs are both saved before the masters are deleted further down,
  // so the pasted state is captured while the masters it may use are still in the font.
  out[1] = static_cast<int32_t>(aOut.Position() - start);
  aIn.SetPosition(inStart + in[1]);
  SwapOverwrittenGlyphs(font, selection, aIn, aOut);

  aIn.SetPosition(inStart + in[0]);
  // The minimum size is 0 because a count alone is stored here; the check against the font's glyph
  // count is the real limit.
  const int32_t added = ReadPasteCount(aIn, 0);
  if (added > font.Count()) TStream::RaiseReadError();
  out[0] = static_cast<int32_t>(aOut.Position() - start);
  WriteInteger(aOut, added);
  // Added glyphs are the last ones: with 100 glyphs and 3 added, these are 97, 98 and 99. They are
  // only marked here, so the count and the indexes hold steady until DeleteMarkedGlyphs at the
  // end.
  for (int32_t g = font.Count() - added; g < font.Count(); ++g) {
    TGlyphContainer& glyph = *font.Items(g);
    glyph.MarkForDeletion();
    SaveGlyphWithAnchors(font, glyph, aOut);
  }

  if (in[2] != 0) {
    aIn.SetPosition(inStart + in[2]);
    out[2] = static_cast<int32_t>(aOut.Position() - start);
    SwapCharacterMapping(font, aIn, aOut);
  }

  aIn.SetPosition(inStart + in[3]);
  const int32_t masters = ReadPasteCount(aIn, 0);
  TFontMasters& fontMasters = font.FontMasters();
  // Equality is refused too, so at least one master always remains.
  if (masters >= fontMasters.Count()) TStream::RaiseReadError();
  out[3] = static_cast<int32_t>(aOut.Position() - start);
  WriteInteger(aOut, masters);
  // Saved in ascending order so that redo can append them in the same order, then deleted from the
  // last one down so that the indexes still to be deleted do not shift.
  for (int32_t m = fontMasters.Count() - masters; m < fontMasters.Count(); ++m)
    fontMasters[m].SaveToProjectStream(aOut);
  for (int32_t m = fontMasters.Count() - 1, n = 0; n < masters; --m, ++n) font.DeleteMaster(m);

  aIn.SetPosition(inStart + in[4]);
  TAnchorClassList& classes = font.GetFeatureSet().AnchorClasses();
  const int32_t classCount = ReadPasteCount(aIn, 0);
  if (classCount > classes.Count()) TStream::RaiseReadError();
  out[4] = static_cast<int32_t>(aOut.Position() - start);
  WriteInteger(aOut, classCount);
  // A class is stored by its name alone, which is what redo passes to CreateClass. All names are
  // written before the first removal, as each removal shortens the list.
  for (int32_t c = classes.Count() - classCount; c < classes.Count(); ++c) WriteUnicodeString(aOut, classes[c].fName);
  for (int32_t n = 0; n < classCount; ++n) classes.Remove(&classes[classes.Count() - 1]);

  aIn.SetPosition(inStart + in[5]);
  TTagSettings& tags = font.Tags();
  const int32_t tagCount = ReadPasteCount(aIn, 0);
  if (tagCount > tags.Count()) TStream::RaiseReadError();
  out[5] = static_cast<int32_t>(aOut.Position() - start);
  WriteInteger(aOut, tagCount);
  for (int32_t t = tags.Count() - tagCount; t < tags.Count(); ++t) {
    // Colour first, then description; RedoFont reads them back in this order.
    WriteNative<uint32_t>(aOut, tags.Items(t).TagColor());
    WriteUnicodeString(aOut, tags.Items(t).TagDescription());
  }
  for (int32_t n = 0; n < tagCount; ++n) tags.DeleteLast();

  PatchPasteOffsets(aOut, start, out);
  // The marked glyphs go last, after everything that refers to them by index has been saved or
  // restored.
  font.PrepareForGlyphDeletion();
  font.DeleteMarkedGlyphs();
  font.UpdateIndexes();
  font.ForceSyncSelection();
  font.MastersChanged();
}

// Makes the paste again from the record UndoFont wrote, and writes one that UndoFont can read:
// counts for the added items, and the old states of the overwritten glyphs. Masters, classes and
// tags come back before the glyphs, so they exist when glyph data that may refer to them is
// loaded.
void TActionFontGlyphsFromStream::RedoFont(TStream& aIn, TStream& aOut) {
  TFontContainer& font = *fFontContainer;
  TSelectedGlyphList& selection = *fSelectedGlyphList;
  int64_t inStart = 0;
  int32_t in[kPasteOffsetCount];
  ReadPasteOffsets(aIn, inStart, in);
  selection.Clear();
  int32_t out[kPasteOffsetCount] = {};
  const int64_t start = WritePastePlaceholders(aOut);

  aIn.SetPosition(inStart + in[3]);
  const int32_t masters = ReadPasteCount(aIn, 1);
  out[3] = static_cast<int32_t>(aOut.Position() - start);
  WriteInteger(aOut, masters);
  for (int32_t m = 0; m < masters; ++m) font.FontMasters().AddMaster().LoadFromProjectStream(aIn, kPasteMasterRecordVersion);

  aIn.SetPosition(inStart + in[4]);
  const int32_t classCount = ReadPasteCount(aIn, 4);
  out[4] = static_cast<int32_t>(aOut.Position() - start);
  WriteInteger(aOut, classCount);
  TAnchorClassList& classes = font.GetFeatureSet().AnchorClasses();
  for (int32_t c = 0; c < classCount; ++c) classes.CreateClass(ReadUnicodeString(aIn));

  aIn.SetPosition(inStart + in[5]);
  // Each tag takes at least 8 bytes: 4 for the colour and the rest for the description.
  const int32_t tagCount = ReadPasteCount(aIn, 8);
  out[5] = static_cast<int32_t>(aOut.Position() - start);
  WriteInteger(aOut, tagCount);
  for (int32_t t = 0; t < tagCount; ++t) {
    TTagEntry& tag = font.Tags().AddTag();
    tag.SetTagColor(ReadNative<uint32_t>(aIn));
    tag.SetTagDescription(ReadUnicodeString(aIn));
  }

  aIn.SetPosition(inStart + in[0]);
  const int32_t added = ReadPasteCount(aIn, 4);
  out[0] = static_cast<int32_t>(aOut.Position() - start);
  WriteInteger(aOut, added);
  // All the glyphs first: a pasted composite may use a glyph pasted after it.
  std::vector<TGlyphContainer*> glyphs;
  for (int32_t g = 0; g < added; ++g) glyphs.push_back(font.AddGlyph());
  font.UpdateIndexes();
  // The records follow one another without indexes, so they must be read in the order UndoFont
  // wrote them, which is the order the glyphs were appended in.
  for (TGlyphContainer* glyph : glyphs) {
    LoadGlyphWithAnchors(font, *glyph, aIn);
    selection.SetSelected(glyph->GlyphIndex(), true);
  }

  // Done after the added glyphs are back, since an overwritten glyph's pasted state may use one of
  // them.
  out[1] = static_cast<int32_t>(aOut.Position() - start);
  aIn.SetPosition(inStart + in[1]);
  SwapOverwrittenGlyphs(font, selection, aIn, aOut);

  // The mapping was saved by undo while the added glyphs were still in the font, so it is restored
  // only once they are there again.
  if (in[2] != 0) {
    aIn.SetPosition(inStart + in[2]);
    out[2] = static_cast<int32_t>(aOut.Position() - start);
    SwapCharacterMapping(font, aIn, aOut);
  }
  PatchPasteOffsets(aOut, start, out);
  font.UpdateIndexes();
  font.ForceSyncSelection();
  font.MastersChanged();
}

// Registers a factory under the action type, so the manager can create this action from the type
// alone. It has to run before such an action is requested.
void RegisterPasteActionClasses() {
  TTrueTypeFontManager::RegisterActionClass(
      TActionType::atFontGlyphsFromStream,
      [](TFontContainer* aFont, TSelectionTarget aTarget, TActionType aActionType) -> std::unique_ptr<TActionBase> {
        return std::make_unique<TActionFontGlyphsFromStream>(aFont, aTarget, aActionType);
      });
}

}  // namespace vf
