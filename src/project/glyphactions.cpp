// Glyph property, colour, insertion and deletion actions.
#include "project/glyphactions.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "font/colorglyphs.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/streamprimitives.h"
#include "fontdata/tagsettings.h"
#include "foundation/integerlist.h"
#include "foundation/stream.h"
#include "foundation/substream.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/layerselection.h"
#include "project/fontactions.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"

namespace vf {

namespace {

// Passed to the layer and glyph readers in the undo and redo methods below. The matching
// SaveToStreamVX14 and SaveGlyphToStreamVX14 calls take no version, so this number has to stay in
// step with the layout they write.
constexpr int32_t kGlyphStreamVersion = 10;

// Fills the set by casting every integer below gpReservedLast to a flag, so it relies on the
// enumerators running without gaps from 0. gpReservedLast itself is not included.
TGlyphPropertyFlags AllGlyphPropertyFlags() {
  TGlyphPropertyFlags all;
  for (int f = 0; f < static_cast<int>(TGlyphPropertyFlag::gpReservedLast); ++f)
    all.Include(static_cast<TGlyphPropertyFlag>(f));
  return all;
}

// Whether a glyph record (as SaveGlyphDataToStream writes it) names its glyph,
// and its code points, read without moving the stream; the record's reader
// checks the record itself.
constexpr int64_t kGlyphDataHeadSize = 36;
// Both part constants index the record's header read as 32-bit fields: 36 bytes make nine fields,
// so part 1 sits at byte 4 and part 6 at byte 24. The fields hold offsets counted from the start
// of the record.
constexpr int kGlyphDataNamePart = 1;
constexpr int kGlyphDataCodePointPart = 6;

// Returns true only for a readable header with an empty name. False means either a named glyph or
// a header that was rejected, and in the second case aCodePoints is left as the caller passed it.
bool PeekGlyphRecord(TStream& aStream, TIntegerList& aCodePoints) {
  const int64_t start = aStream.Position();
  const int64_t available = aStream.Size() - start;
  if (available < kGlyphDataHeadSize) return false;
  int32_t header[kGlyphDataHeadSize / 4];
  for (int32_t& field : header) field = ReadInteger(aStream);
  aStream.SetPosition(start);
  const int32_t length = header[0];
  const auto inside = [&](int aPart) {
    // A part must start after the 36-byte header and before the end of the record, and the record
    // must fit in what is left of the stream. With a length of 200, offset 36 passes and offset
    // 200 fails. A length of 36 or less fails for every offset, so it needs no test of its own.
    return length <= available && header[aPart] >= kGlyphDataHeadSize && header[aPart] < length;
  };
  if (!inside(kGlyphDataNamePart) || !inside(kGlyphDataCodePointPart)) return false;
  // The substream starts at the record, so the header's offsets can be used as positions directly.
  TSubStream record(aStream, start, length);
  record.SetPosition(header[kGlyphDataNamePart]);
  const bool unnamed = ReadUnicodeString(record).empty();
  record.SetPosition(header[kGlyphDataCodePointPart]);
  aCodePoints.LoadFromStream(record);
  // Reading through the substream may move the underlying stream, so the position is put back for
  // the record's real reader, which starts at the header.
  aStream.SetPosition(start);
  return unnamed;
}

// Gives null when the layer has no glyph or its glyph is of another class; PerformLayer tests for
// that before using the result.
TGlyphContainer* GlyphOf(TBaseGlyphLayer& aLayer) { return dynamic_cast<TGlyphContainer*>(aLayer.GetGlyph()); }

// Writes the colour data first and the SVG document second. LoadColor reads them in the same
// order, so the two functions must change together.
void SaveColor(TGlyphContainer& aGlyph, TStream& aOut) {
  aGlyph.SaveColorDataToStream(aOut);
  aGlyph.ColorSVGDocumentToStreamEx(aOut);
}

void LoadColor(TGlyphContainer& aGlyph, TStream& aIn) {
  aGlyph.LoadColorDataFromStream(aIn);
  aGlyph.ColorSVGDocumentFromStreamEx(aIn);
  // The selection was made among the colour glyphs that have just been replaced, so it is dropped
  // rather than carried over.
  aGlyph.ColorGlyphs().ColorGlyphSelection().Clear();
}

}  // namespace

// --- tags

TActionTagChange::TActionTagChange(TFontContainer* aFontContainer, TSelectionTarget aTarget, TActionType aActionType)
    : TActionBase(aFontContainer, aTarget, aActionType),
      fTagObject(std::make_unique<TTagObject>(aFontContainer ? &aFontContainer->Tags() : nullptr)) {}

TActionTagChange::~TActionTagChange() = default;

// Starts the test for "everything already has this tag". The flag can begin as true only for an
// index tag of 0 or more; PrepareGlyph and PrepareLayer can then only lower it, and Perform reads
// the result, so they must run in that order.
void TActionTagChange::Prepare() {
  fAllSame = fTagObject->GetTagType() == TTagType::ttIndex && fTagObject->GetTagIndex() >= 0;
}

void TActionTagChange::PrepareGlyph(TGlyphContainer& aGlyph) {
  if (aGlyph.TagObject().GetTagIndex() != fTagObject->GetTagIndex()) fAllSame = false;
}

void TActionTagChange::PrepareLayer(TBaseGlyphLayer& aLayer) {
  if (aLayer.TagObject().GetTagIndex() != fTagObject->GetTagIndex()) fAllSame = false;
}

bool TActionTagChange::Perform() {
  // Applying a tag that the whole selection already carries removes it when toggling is on. The
  // action's own tag object is changed, so the PerformGlyph and PerformLayer calls that follow see
  // the removal.
  if (fAllSame && fToggle) fTagObject->SetTagType(TTagType::ttNone);
  return true;
}

bool TActionTagChange::PerformGlyph(TGlyphContainer& aGlyph, TStream& aStream) {
  TGlyphLayers& layers = aGlyph.Layers();
  aGlyph.TagObject().SaveToStream(aStream);
  // All layer tags are recorded whichever branch runs below, so UndoGlyph can read one fixed
  // layout without knowing the target.
  for (int32_t i = 0; i < layers.Count(); ++i) layers[i].TagObject().SaveToStream(aStream);
  const bool removing = fTagObject->GetTagType() == TTagType::ttNone;
  if (fTarget == TSelectionTarget::stAllLayers) {
    for (int32_t i = 0; i < layers.Count(); ++i) layers[i].TagObject().Assign(*fTagObject);
  } else {
    aGlyph.TagObject().Assign(*fTagObject);
    // Setting a glyph tag leaves the layers' tags alone, but removing it clears them too, so no
    // layer keeps a tag after the glyph has lost its own.
    if (removing)
      for (int32_t i = 0; i < layers.Count(); ++i) layers[i].TagObject().Assign(*fTagObject);
  }
  return true;
}

void TActionTagChange::PerformLayer(TBaseGlyphLayer& aLayer, TStream& aStream) {
  aLayer.TagObject().SaveToStream(aStream);
  TGlyphContainer* glyph = GlyphOf(aLayer);
  // A layer is not given a tag its glyph already has. If the glyph has index 3 and 3 is applied to
  // the layer, the layer ends up with no tag; if the glyph has index 5, the layer gets 3. The old
  // layer tag was saved above, so undo works for both.
  const int32_t index = fTagObject->GetTagIndex();
  if (index >= 0 && glyph && glyph->TagObject().GetTagIndex() == index) {
    // The glyph's own tag already says it.
    TTagObject none(&fFontContainer->Tags());
    none.SetTagType(TTagType::ttNone);
    aLayer.TagObject().Assign(none);
  } else {
    aLayer.TagObject().Assign(*fTagObject);
  }
}

// Saves the present tags to aOut before loading the old ones, so the same method serves the
// opposite step. No layer count is stored: the glyph must have as many layers now as when the
// record was written.
void TActionTagChange::UndoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) {
  TGlyphLayers& layers = aGlyph.Layers();
  aGlyph.TagObject().SaveToStream(aOut);
  for (int32_t i = 0; i < layers.Count(); ++i) layers[i].TagObject().SaveToStream(aOut);
  aGlyph.TagObject().LoadFromStream(aIn);
  for (int32_t i = 0; i < layers.Count(); ++i) layers[i].TagObject().LoadFromStream(aIn);
}

void TActionTagChange::UndoLayer(TBaseGlyphLayer& aLayer, TStream& aIn, TStream& aOut) {
  aLayer.TagObject().SaveToStream(aOut);
  aLayer.TagObject().LoadFromStream(aIn);
}

// --- type and properties

bool TActionGlyphTypeChange::PerformGlyph(TGlyphContainer& aGlyph, TStream& aStream) {
  WriteByte(aStream, static_cast<uint8_t>(aGlyph.OTType()));
  aGlyph.SetOTType(fOpenTypeType);
  return true;
}

void TActionGlyphTypeChange::UndoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) {
  WriteByte(aOut, static_cast<uint8_t>(aGlyph.OTType()));
  // The byte is checked before the cast so that only values from 0 to gotAuto reach SetOTType. The
  // comparison relies on gotAuto being the highest enumerator.
  const uint8_t stored = ReadByte(aIn);
  if (stored > static_cast<uint8_t>(TGlyphOpenTypeType::gotAuto))
    throw FontException("The undo record holds an unknown glyph type");
  aGlyph.SetOTType(static_cast<TGlyphOpenTypeType>(stored));
}

std::string TActionGlyphPropertyChange::GetName() const {
  switch (fGlyphProperty) {
    case TGlyphProperty::gpNote: return "Set Glyph Note";
    case TGlyphProperty::gpName: return "Set Glyph Name";
    default: return "Set Glyph Property";
  }
}

namespace {

// Writes the old value to aOut, then sets the new one, for both doing and undoing. Only the
// argument that fits the property is used: aText for the note and name, aNumber for the ligature
// count. Other properties write no value and change nothing, but TypePropertyChanged still runs.
void ApplyGlyphProperty(TGlyphContainer& aGlyph, TGlyphProperty aProperty, TStream& aOut, int32_t aNumber,
                        const std::string& aText) {
  switch (aProperty) {
    case TGlyphProperty::gpNote:
      WriteUnicodeString(aOut, aGlyph.fGlyphNote);
      aGlyph.fGlyphNote = aText;
      break;
    case TGlyphProperty::gpName:
      WriteUnicodeString(aOut, aGlyph.Name());
      // The name that is set is the one ForceUniqueGlyphName returns, which need not equal aText.
      // This also holds when undo puts an old name back.
      aGlyph.SetName(aGlyph.FontContainer()->ForceUniqueGlyphName(&aGlyph, aText));
      break;
    case TGlyphProperty::gpLigaCount:
      WriteInteger(aOut, aGlyph.LigaCompCount());
      aGlyph.SetLigaCompCount(aNumber);
      break;
    default: break;
  }
  aGlyph.TypePropertyChanged();
}

}  // namespace

bool TActionGlyphPropertyChange::PerformGlyph(TGlyphContainer& aGlyph, TStream& aStream) {
  // The property goes in front of its value so that UndoGlyph can tell from the record alone
  // whether text, a number or nothing follows.
  WriteInteger(aStream, static_cast<int32_t>(fGlyphProperty));
  ApplyGlyphProperty(aGlyph, fGlyphProperty, aStream, fValueInt, fValueStr);
  return true;
}

void TActionGlyphPropertyChange::UndoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) {
  const int32_t property = ReadInteger(aIn);
  // Checked before the cast and before anything is written to aOut, so a bad record leaves both
  // the glyph and the output untouched.
  if (property < 0 || property > static_cast<int32_t>(TGlyphProperty::gpAH))
    throw FontException("The undo record holds an unknown glyph property");
  WriteInteger(aOut, property);
  const auto glyphProperty = static_cast<TGlyphProperty>(property);
  std::string text;
  int32_t number = 0;
  // These cases must match the ones in ApplyGlyphProperty that write a value. Reading a value that
  // was never written, or skipping one that was, would misplace every later read from the stream.
  if (glyphProperty == TGlyphProperty::gpNote || glyphProperty == TGlyphProperty::gpName)
    text = ReadUnicodeString(aIn);
  else if (glyphProperty == TGlyphProperty::gpLigaCount)
    number = ReadInteger(aIn);
  ApplyGlyphProperty(aGlyph, glyphProperty, aOut, number, text);
}

// --- colour

bool TActionGlyphColorize::PerformGlyph(TGlyphContainer& aGlyph, TStream& aStream) {
  // The record has to be taken before ClearColor, since it is what UndoGlyph restores from.
  SaveColor(aGlyph, aStream);
  aGlyph.ClearColor();
  aGlyph.ColorGlyphs().ColorGlyphSelection().Clear();
  // The glyph becomes its own single colour layer, painted with the font's current palette entry.
  aGlyph.ColorGlyphs().Add(&aGlyph, fFontContainer->ColorPaletteEntryIndex());
  return true;
}

void TActionGlyphColorize::UndoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) {
  SaveColor(aGlyph, aOut);
  LoadColor(aGlyph, aIn);
}

// Limits the action to glyphs that have colour, so the others are not recorded or changed.
bool TActionGlyphDecolorize::IncludeGlyph(TGlyphContainer& aGlyph) { return aGlyph.HasColor(); }

bool TActionGlyphDecolorize::PerformGlyph(TGlyphContainer& aGlyph, TStream& aStream) {
  SaveColor(aGlyph, aStream);
  aGlyph.ClearColor();
  aGlyph.ColorGlyphs().ColorGlyphSelection().Clear();
  return true;
}

bool TActionGlyphCOLRtoSVG::PerformGlyph(TGlyphContainer& aGlyph, TStream& aStream) {
  // Only the SVG document goes into the record, and UndoGlyph swaps only that document back.
  aGlyph.ColorSVGDocumentToStreamEx(aStream);
  TFontContainer& font = *fFontContainer;
  // The third argument scales with the em size: 2048 units per em gives 64.
  aGlyph.ConvertCOLRtoSVG(false, fSingleLine, font.GlobalMetrics().fUnitsPerEm / 32, font.ColorPaletteIndex());
  return true;
}

void TActionGlyphCOLRtoSVG::UndoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) {
  aGlyph.ColorSVGDocumentToStreamEx(aOut);
  aGlyph.ColorSVGDocumentFromStreamEx(aIn);
}

bool TActionGlyphColorSVGFromStream::PerformGlyph(TGlyphContainer& aGlyph, TStream& aStream) {
  aGlyph.ColorSVGDocumentToStreamEx(aStream);
  TMemoryStream& document = aGlyph.ColorSVGDocument();
  document.Clear();
  // A null or empty fStream leaves the document empty, so the action can also be used to remove
  // one.
  if (fStream && fStream->Size() > 0) document.WriteBuffer(fStream->Memory(), static_cast<size_t>(fStream->Size()));
  // Writing leaves the position at the end; it is moved back so that a later reader starts at the
  // beginning.
  document.SetPosition(0);
  aGlyph.TypePropertyChanged();
  return true;
}

void TActionGlyphCustomFormula::ChangeGlyph(TGlyphContainer& aGlyph) {
  // The formula is turned into a full definition by giving it a left-hand side, and is applied at
  // the index of the existing glyph. The last argument is false here, while TActionFontFormulaNew
  // passes true when it adds glyphs.
  fFontContainer->DoAddGlyphByDefinition("dummy=" + fFormula, aGlyph.GlyphIndex(), false);
  aGlyph.ClearColor();
}

// --- inserting glyphs

void TActionFontAddGlyphs::UndoFont(TStream& aIn, TStream& aOut) {
  TFontContainer& font = *fFontContainer;
  const int32_t count = ReadInteger(aIn);
  // Each entry needs at least four bytes, so a count the remaining stream cannot hold is refused
  // before the loop. The product is taken in 64 bits because a count of 2^30 times 4 would
  // overflow 32.
  if (count < 0 || static_cast<int64_t>(count) * 4 > aIn.Remaining()) TStream::RaiseReadError();
  WriteInteger(aOut, count);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t index = ReadInteger(aIn);
    CheckFontListIndex(index, font.Count());
    WriteInteger(aOut, index);
    TGlyphContainer& glyph = *font.Items(index);
    // Glyphs are only marked inside the loop and deleted together after it, so the recorded
    // indexes stay valid throughout. Deleting glyph 5 at once would move glyph 6 to 5 before its
    // turn.
    glyph.MarkForDeletion();
    glyph.SaveGlyphDataToStream(aOut);
    glyph.Layers().SaveToStreamVX14(aOut);
  }
  font.DeleteMarkedGlyphs();
  fSelectedGlyphList->Clear();
}

void TActionFontAddGlyphs::RedoFont(TStream& aIn, TStream& aOut) {
  TFontContainer& font = *fFontContainer;
  fSelectedGlyphList->Clear();
  const int32_t count = ReadInteger(aIn);
  if (count < 0 || static_cast<int64_t>(count) * 4 > aIn.Remaining()) TStream::RaiseReadError();
  WriteInteger(aOut, count);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t index = ReadInteger(aIn);
    // An index equal to the count is allowed, because it inserts at the end. The bound grows as
    // the loop adds glyphs, so the records must be replayed in the order they were written.
    if (index < 0 || index > font.Count()) RaiseFontListIndexError(index, font.Count());
    WriteInteger(aOut, index);
    // The record's reader names an unnamed glyph and skips a code point
    // that another glyph maps as well; the glyph comes back as it was.
    TIntegerList codepoints;
    // Has to come before LoadGlyphDataFromStream, which reads past the record. Name and code
    // points are then put back from what was seen here.
    const bool unnamed = PeekGlyphRecord(aIn, codepoints);
    TGlyphContainer* glyph = font.InsertGlyph(index);
    // The record reader checks the glyph against its index.
    font.UpdateIndexes();
    glyph->LoadGlyphDataFromStream(aIn, AllGlyphPropertyFlags(),
                                   {TMetricsPropertyFlag::mpLSB, TMetricsPropertyFlag::mpAW,
                                    TMetricsPropertyFlag::mpTSB, TMetricsPropertyFlag::mpAH},
                                   TCharacterPropertyFlag::cpfNone);
    if (unnamed) glyph->SetName("");
    for (int32_t cp : codepoints) font.AddCharacter(cp, index);
    glyph->Layers().LoadGlyphFromStreamVX14(aIn, kGlyphStreamVersion);
    fSelectedGlyphList->SetSelected(index, true);
  }
  font.UpdateIndexes();
}

// A null list counts as zero code points; the zero is still written so that undo finds a complete
// record.
void TActionFontAddCharacters::PerformFont(TStream& aStream) {
  TFontContainer& font = *fFontContainer;
  fSelectedGlyphList->Clear();
  const int32_t count = fCodePoints ? fCodePoints->Count() : 0;
  WriteInteger(aStream, count);
  for (int32_t i = 0; i < count; ++i) {
    TGlyphContainer* glyph = font.AddCharacterEx((*fCodePoints)[i]);
    // Indexes are refreshed after each addition because GlyphIndex is recorded and selected
    // straight away.
    font.UpdateIndexes();
    WriteInteger(aStream, glyph->GlyphIndex());
    fSelectedGlyphList->SetSelected(glyph->GlyphIndex(), true);
  }
}

// Works out all positions first and inserts afterwards. Each position already allows for the
// glyphs inserted before it, so the recorded numbers are also the final indexes, which undo and
// the new selection rely on. A negative fCount inserts nothing.
void TActionFontGlyphNew::PerformFont(TStream& aStream) {
  TFontContainer& font = *fFontContainer;
  const int32_t count = std::max(0, fCount);
  std::vector<int32_t> positions;
  if (fInsertGlyphTarget == TInsertGlyphTarget::igtFirst || fInsertGlyphTarget == TInsertGlyphTarget::igtLast) {
    // Appending 3 glyphs to a font of 10 gives positions 10, 11 and 12.
    const int32_t at = fInsertGlyphTarget == TInsertGlyphTarget::igtFirst ? 0 : font.Count();
    for (int32_t i = 0; i < count; ++i) positions.push_back(at + i);
  } else {
    const std::vector<int32_t> selected = fSelectedGlyphList->Indexes();
    const int32_t shift = fInsertGlyphTarget == TInsertGlyphTarget::igtAfter ? 1 : 0;
    // Each selected glyph gets its own run of new ones, moved up by the runs before it. With
    // glyphs 2 and 5 selected, a count of 2 and igtAfter, the positions are 3, 4 and then 8, 9,
    // since glyph 5 has moved to 7 by then. This needs the selected indexes in ascending order. An
    // empty selection gives no positions.
    for (size_t k = 0; k < selected.size(); ++k)
      for (int32_t i = 0; i < count; ++i)
        positions.push_back(selected[k] + shift + static_cast<int32_t>(k) * count + i);
  }
  WriteInteger(aStream, static_cast<int32_t>(positions.size()));
  TIntegerList inserted;
  for (const int32_t position : positions) {
    font.InsertGlyphEx(position);
    WriteInteger(aStream, position);
    inserted.Add(position);
  }
  font.UpdateIndexes();
  fSelectedGlyphList->Clear();
  for (int i = 0; i < inserted.Count(); ++i) fSelectedGlyphList->SetSelected(inserted[i], true);
}

void TActionFontFormulaNew::PerformFont(TStream& aStream) {
  TFontContainer& font = *fFontContainer;
  fSelectedGlyphList->Clear();
  const int32_t count = fFormulas ? static_cast<int32_t>(fFormulas->size()) : 0;
  WriteInteger(aStream, count);
  for (int32_t i = 0; i < count; ++i) {
    // A start beyond the end is pulled back to append: with 10 glyphs and fStartIndex 50 the first
    // formula goes to 10 and, once that glyph is in, the second to 11.
    const int32_t index = std::clamp(fStartIndex + i, 0, font.Count());
    font.DoAddGlyphByDefinition((*fFormulas)[static_cast<size_t>(i)], index, true);
    font.UpdateIndexes();
    WriteInteger(aStream, index);
    fSelectedGlyphList->SetSelected(index, true);
  }
}

// --- deleting glyphs

bool TActionFontDeleteGlyphs::Perform() { return fSelectedGlyphList && fSelectedGlyphList->Count() > 0; }

// Writes a record of four offsets followed by the selection, the deleted glyphs, the glyphs that
// use them as components, and the characters, layout and variation data that refer to them.
// Everything is saved while the glyphs are still in the font and marked; the deletion comes last.
void TActionFontDeleteGlyphs::PerformFont(TStream& aStream) {
  TFontContainer& font = *fFontContainer;
  const int64_t start = aStream.Position();
  // Reserves 16 bytes for the offsets, which are known only once the sections are written. They
  // are counted from start, so the record can sit anywhere in a stream.
  for (int i = 0; i < 4; ++i) WriteInteger(aStream, 0);
  const int32_t selectionAt = static_cast<int32_t>(aStream.Position() - start);
  fSelectedGlyphList->SaveToStream(aStream);
  const int32_t glyphsAt = static_cast<int32_t>(aStream.Position() - start);
  const std::vector<int32_t> indexes = fSelectedGlyphList->Indexes();
  for (const int32_t index : indexes) {
    CheckFontListIndex(index, font.Count());
    TGlyphContainer& glyph = *font.Items(index);
    glyph.MarkForDeletion();
    glyph.SaveGlyphToStreamVX14(aStream);
  }
  // The search for component users runs after the loop above because it depends on every glyph to
  // be deleted being marked already.
  const int32_t usersAt = static_cast<int32_t>(aStream.Position() - start);
  const int64_t countAt = aStream.Position();
  WriteInteger(aStream, 0);
  int32_t users = 0;
  for (int32_t g = 0; g < font.Count(); ++g) {
    TGlyphContainer& glyph = *font.Items(g);
    // A glyph that is itself being deleted has been saved whole above, so it needs no entry here.
    if (glyph.States().Contains(TGlyphContainerState::gsDeletePending)) continue;
    if (!glyph.Layers().HasComponentsMarkedForDeletion()) continue;
    // The index is the one before deletion. UndoFont uses it after putting the deleted glyphs
    // back, when the numbering is the same again.
    WriteInteger(aStream, g);
    // Layers must be saved before the next call decomposes their components, or undo would have
    // only the decomposed outlines to restore.
    glyph.Layers().SaveToUniversalStream(aStream);
    glyph.Layers().DecomposedComponentsMarkedForDeletion();
    ++users;
  }
  const int32_t referencesAt = static_cast<int32_t>(aStream.Position() - start);
  font.SaveCharactersMarkedForDeletion(aStream);
  font.SaveOTLFMarkedForDeletion(aStream);
  font.SaveUVSMarkedForDeletion(aStream);
  // Kept so that, after the count and the offsets are filled in, the stream is left behind the
  // whole record and not in its header.
  const int64_t end = aStream.Position();
  aStream.SetPosition(countAt);
  WriteInteger(aStream, users);
  aStream.SetPosition(start);
  WriteInteger(aStream, selectionAt);
  WriteInteger(aStream, glyphsAt);
  WriteInteger(aStream, usersAt);
  WriteInteger(aStream, referencesAt);
  aStream.SetPosition(end);
  font.PrepareForGlyphDeletion();
  font.DeleteMarkedGlyphs();
  fSelectedGlyphList->Clear();
  font.FontSettingsChanged();
}

void TActionFontDeleteGlyphs::UndoFont(TStream& aIn, TStream& aOut) {
  TFontContainer& font = *fFontContainer;
  const int64_t start = aIn.Position();
  int32_t offsets[4];
  for (int32_t& offset : offsets) {
    offset = ReadInteger(aIn);
    // No section can begin inside the 16-byte header or past the end of the stream. All four
    // offsets are checked before the font is touched.
    if (offset < 16 || start + offset > aIn.Size()) TStream::RaiseReadError();
  }
  aIn.SetPosition(start + offsets[0]);
  fSelectedGlyphList->LoadFromStream(aIn);
  // The check below runs before any insertion, so a bad index leaves the glyph list unchanged.
  // With 10 glyphs in the font, the first index may be at most 10 and the second at most 11.
  const std::vector<int32_t> indexes = fSelectedGlyphList->Indexes();
  // Every index must land inside the list as it grows back.
  for (size_t i = 0; i < indexes.size(); ++i)
    if (indexes[i] < 0 || indexes[i] > font.Count() + static_cast<int32_t>(i))
      RaiseFontListIndexError(indexes[i], font.Count() + static_cast<int32_t>(i));
  // The selection is the whole redo record, because RedoFont repeats the deletion from it.
  fSelectedGlyphList->SaveToStream(aOut);
  std::vector<TGlyphContainer*> restored;
  // All glyphs are inserted and indexed before any is loaded, so the records are read into a list
  // that has its full size and final numbering. The pointers keep selection order, which is the
  // order the glyphs were saved in.
  for (const int32_t index : indexes) restored.push_back(font.InsertGlyph(index));
  font.UpdateIndexes();
  aIn.SetPosition(start + offsets[1]);
  for (TGlyphContainer* glyph : restored) glyph->LoadGlyphFromStreamVX14(aIn, kGlyphStreamVersion);
  aIn.SetPosition(start + offsets[2]);
  const int32_t users = ReadInteger(aIn);
  if (users < 0 || static_cast<int64_t>(users) * 4 > aIn.Remaining()) TStream::RaiseReadError();
  for (int32_t u = 0; u < users; ++u) {
    const int32_t index = ReadInteger(aIn);
    CheckFontListIndex(index, font.Count());
    // Replaces the decomposed layers with the saved ones, bringing the component references back.
    // The restored glyphs must already be in place, both for those references and for the index to
    // fit.
    font.Items(index)->Layers().LoadFromUniversalStream(
        aIn, true, 1, {TGlyphPropertyFlag::gpAllLayers, TGlyphPropertyFlag::gpOutline, TGlyphPropertyFlag::gpMask}, {});
  }
  aIn.SetPosition(start + offsets[3]);
  // These three reads must follow the order of the three Save calls ending PerformFont:
  // characters, layout data, variation sequences.
  font.LoadChararactersUndo(aIn);
  font.LoadKerningPairsUndo(aIn);
  font.LoadUVSUndo(aIn);
  font.ForceSyncSelection();
  font.FontSettingsChanged();
}

// Restores the selection and runs PerformFont again, which writes a fresh undo record to aOut.
// Unlike in UndoFont, the glyphs exist at this point, so each index must be below the current
// count.
void TActionFontDeleteGlyphs::RedoFont(TStream& aIn, TStream& aOut) {
  fSelectedGlyphList->LoadFromStream(aIn);
  for (const int32_t index : fSelectedGlyphList->Indexes()) CheckFontListIndex(index, fFontContainer->Count());
  PerformFont(aOut);
}

// --- registration

namespace {

// T must be constructible from a font, a target and an action type. The lambda captures nothing;
// the class it creates is fixed by the template argument.
template <class T>
void RegisterGlyphAction(TActionType aType) {
  TTrueTypeFontManager::RegisterActionClass(
      aType, [](TFontContainer* aFont, TSelectionTarget aTarget, TActionType aActionType) -> std::unique_ptr<TActionBase> {
        return std::make_unique<T>(aFont, aTarget, aActionType);
      });
}

}  // namespace

// Ties each action type to the class built for it. An action added to this group needs an entry
// here before the manager can create it by type, and the type must match the class, as nothing
// checks the pairing.
void RegisterGlyphActionClasses() {
  RegisterGlyphAction<TActionTagChange>(TActionType::atTagChange);
  RegisterGlyphAction<TActionGlyphTypeChange>(TActionType::atGlyphTypeChange);
  RegisterGlyphAction<TActionGlyphPropertyChange>(TActionType::atGlyphPropertyChange);
  RegisterGlyphAction<TActionGlyphColorize>(TActionType::atGlyphColorize);
  RegisterGlyphAction<TActionGlyphDecolorize>(TActionType::atGlyphDecolorize);
  RegisterGlyphAction<TActionGlyphCOLRtoSVG>(TActionType::atGlyphCOLRtoSVG);
  RegisterGlyphAction<TActionGlyphColorSVGFromStream>(TActionType::atGlyphColorSVGFromStream);
  RegisterGlyphAction<TActionGlyphCustomFormula>(TActionType::atGlyphCustomFormula);
  RegisterGlyphAction<TActionFontAddCharacters>(TActionType::atFontAddCharacters);
  RegisterGlyphAction<TActionFontGlyphNew>(TActionType::atFontGlyphNew);
  RegisterGlyphAction<TActionFontFormulaNew>(TActionType::atFontFormulaNew);
  RegisterGlyphAction<TActionFontDeleteGlyphs>(TActionType::atFontDeleteGlyphs);
}

}  // namespace vf
