// The stream forms of one glyph: its record in the FONT block, the
// properties record and the instance block of the glyph streams between
// fonts, the SVG document, the metrics expressions, and the readers of the
// glyph blocks of older project files.
//
// Byte order: little-endian, but for the names and notes of the FONT block
// record and everything of the older glyph blocks, which are big-endian.
// Offsets in record headers count from the record's first byte; writers put
// a placeholder first and patch it once the part is placed.
//
// Readers check every length and offset against the stream before they use
// it and raise the glyph's error; a damaged record leaves the stream where
// the failing read stopped.
#include <algorithm>
#include <memory>
#include <cmath>
#include <string>
#include <vector>

#include "font/charactercontainer.h"
#include "font/colorglyphs.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/streamprimitives.h"
#include "fontdata/tagsettings.h"
#include "foundation/integerlist.h"
#include "foundation/stream.h"
#include "foundation/streamversions.h"
#include "foundation/substream.h"
#include "outline/glyphanchors.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/layerselection.h"
#include "outline/metricsexpression.h"
#include "outline/outlinebase.h"
#include "outline/outlinemetrics.h"
#include "variation/fontmasters.h"

namespace vf {

namespace {

using GP = TGlyphPropertyFlag;
using CP = TCharacterPropertyFlag;

// The fixed head of the FONT block record: length, two offsets, last change.
constexpr int64_t kRecordHeadSize = 20;
// The nine 32-bit fields of the properties record's header.
constexpr int64_t kDataHeadSize = 36;
// Every export option fits these bits.
constexpr uint16_t kExportOptionBits = 0x01FF;

// Writes aValue at aPosition and returns to where the stream was.
void PatchInteger(TStream& aStream, int64_t aPosition, int32_t aValue) {
  // The position is kept first because WriteInteger leaves the stream just behind the patched
  // field; without the return, the next part would overwrite the bytes that follow that field.
  const int64_t here = aStream.Position();
  aStream.SetPosition(aPosition);
  WriteInteger(aStream, aValue);
  aStream.SetPosition(here);
}

// Gives an offset or length as the 32-bit header fields hold it: for a record that starts at 100
// and a part placed at 160, the field gets 60.
int32_t Distance(int64_t aFrom, int64_t aTo) { return static_cast<int32_t>(aTo - aFrom); }

// Checks the raw number before the cast, so no value outside the enumeration reaches a glyph.
// gotAuto serves as the upper bound, so an enumerator added behind it would be refused here until
// the bound is moved. The glyph is passed only for its error and its name.
TGlyphOpenTypeType CheckedOTType(TGlyphContainer& aGlyph, int32_t aValue) {
  if (aValue < 0 || aValue > static_cast<int32_t>(TGlyphOpenTypeType::gotAuto))
    aGlyph.RaiseError("Glyph %s: unknown OpenType glyph type %d", {aGlyph.Name(), aValue});
  return static_cast<TGlyphOpenTypeType>(aValue);
}

// Whole seconds since 1904 for the record; a glyph that never changed (a
// time before 1904) is written as 1904 itself, which is what reading makes
// of any such time.
int64_t LastChangeSeconds(double aLastChange) { return std::max<int64_t>(0, DateTimeToLongDateTime(aLastChange)); }

}  // namespace

// A glyph without a tag object writes what an untouched one writes, and
// reading the untouched values makes none.
void TGlyphContainer::SaveTagToStream(TStream& aStream) const {
  if (const TTagObject* tag = fTagObject.Get()) {
    tag->SaveToStream(aStream);
    return;
  }
  TTagObject(nullptr).SaveToStream(aStream);
}

void TGlyphContainer::LoadTagFromStream(TStream& aStream) {
  // An existing tag object takes whatever the stream holds, untouched values included, so an old
  // tag does not survive the load.
  if (TTagObject* tag = fTagObject.Get()) {
    tag->LoadFromStream(aStream);
    return;
  }
  // The temporary consumes the tag's bytes in either case, which keeps the stream in step for the
  // fields behind it even when no tag object is made.
  TTagObject read(nullptr);
  read.LoadFromStream(aStream);
  if (read.GetTagType() != TTagType::ttNone || read.GetTagData() != 0) {
    TTagObject& tag = TagObject();
    tag.SetTagType(read.GetTagType());
    tag.SetTagData(read.GetTagData());
  }
}

// --- the FONT block record

void TGlyphContainer::SaveGlyphToStreamVX14(TStream& aStream) {
  // Three placeholders open the head: the length at byte 0, the layers' offset at 4 and the colour
  // data's offset at 8. With the 8 bytes of the last change they make up kRecordHeadSize.
  const int64_t start = aStream.Position();
  WriteInteger(aStream, 0);
  WriteInteger(aStream, 0);
  WriteInteger(aStream, 0);
  WriteInt64(aStream, LastChangeSeconds(fLastChange));
  // From here to the expressions no offset locates a field, so LoadGlyphFromStreamVX14 has to read
  // the same fields in the same order and widths. A new field in between shifts all that follow
  // it.
  WriteBigEndianUnicodeString(aStream, fName);
  WriteBigEndianUnicodeString(aStream, fGlyphNote);
  SaveTagToStream(aStream);
  WriteWord(aStream, static_cast<uint16_t>(fOTType));
  WriteWord(aStream, static_cast<uint16_t>(fLigaCompCount));
  WriteWord(aStream, static_cast<uint16_t>(fExportOptions.Bits()));
  WriteBoolean(aStream, fAutoAttach);
  SaveExpressionsToStream(aStream);
  // The properties end here, so the layers' offset is now known: if they end 120 bytes after the
  // start, the field at byte 4 becomes 120.
  PatchInteger(aStream, start + 4, Distance(start, aStream.Position()));
  Layers().SaveToStreamVX14(aStream);
  PatchInteger(aStream, start + 8, Distance(start, aStream.Position()));
  SaveColorDataToStream(aStream);
  ColorSVGDocumentToStreamEx(aStream);
  // The length is patched last because it covers the layers, the colour data and the SVG document
  // too.
  PatchInteger(aStream, start, Distance(start, aStream.Position()));
}

// Reads the properties in sequence, then jumps to the layers and the colour data by their offsets.
// Values go straight into the glyph as they are read, so after an error from a later part the
// earlier ones are already replaced.
void TGlyphContainer::LoadGlyphFromStreamVX14(TStream& aStream, int32_t aVersion) {
  const int64_t start = aStream.Position();
  // Measured before the head is read, so that it counts from the record's first byte just as the
  // stored length does.
  const int64_t available = aStream.Size() - start;
  const int32_t length = ReadInteger(aStream);
  const int32_t layersOffset = ReadInteger(aStream);
  const int32_t colorOffset = ReadInteger(aStream);
  if (length < kRecordHeadSize || length > available)
    RaiseError("Glyph record of %d bytes does not fit the %d bytes that remain", {length, available});
  // Both ends are allowed: in a record of 200 bytes, offsets 20 to 200 pass, while 19 or 201
  // raise.
  if (layersOffset < kRecordHeadSize || layersOffset > length || colorOffset < kRecordHeadSize || colorOffset > length)
    RaiseError("Glyph record: its parts at %d and %d lie outside its %d bytes", {layersOffset, colorOffset, length});
  const int64_t lastChange = ReadInt64(aStream);
  // The name waits in a local until the note has been read too, so an error in either string
  // leaves both as they were. From here on, error messages that use Name() show the name from the
  // record.
  std::string name = ReadBigEndianUnicodeString(aStream);
  fGlyphNote = ReadBigEndianUnicodeString(aStream);
  fName = std::move(name);
  fLastChange = LongDateTimeToDateTime(lastChange);
  LoadTagFromStream(aStream);
  SetOTType(CheckedOTType(*this, ReadWord(aStream)));
  SetLigaCompCount(ReadWord(aStream));
  // Bits above the known options are dropped instead of raising: a stored 0x0A05 becomes 0x0005.
  SetExportOptions(TGlyphExportOptions::FromBits(ReadWord(aStream) & kExportOptionBits));
  SetAutoAttach(ReadBoolean(aStream));
  // Records up to version 5 carry no expressions, and the glyph's present ones then stay.
  if (aVersion > 5) LoadExpressionsFromStream(aStream);
  // The jump makes the layers' position independent of how many property bytes this version's
  // branch consumed.
  aStream.SetPosition(start + layersOffset);
  Layers().LoadGlyphFromStreamVX14(aStream, static_cast<uint32_t>(aVersion));
  aStream.SetPosition(start + colorOffset);
  if (aVersion > 7)
    LoadColorDataFromStream(aStream);
  else
    LoadColorDataFromStreamCB(aStream);
  ColorSVGDocumentFromStreamEx(aStream);
  // Whatever the parts consumed, the stream ends up behind the record, where the next one can
  // begin.
  aStream.SetPosition(start + length);
}

// --- the properties record between fonts

void TGlyphContainer::SaveGlyphDataToStream(TStream& aStream) {
  // Field 0 of the header is the record's length, and fields 1 to 8 are the offsets of the parts
  // in the order they are written.
  const int64_t start = aStream.Position();
  for (int i = 0; i < kDataHeadSize / 4; ++i) WriteInteger(aStream, 0);
  // Stores the current position as the offset in field aField, so it must be called just before
  // that part is written. part(1) follows the header directly and stores 36; part(3) patches the
  // field at byte 12.
  const auto part = [&](int aField) { PatchInteger(aStream, start + 4 * aField, Distance(start, aStream.Position())); };
  part(1);
  WriteUnicodeString(aStream, fName);
  part(2);
  // Note, tag and export options share one offset because the reader takes them together under
  // gpNoteTagExport; they must stay in this order.
  WriteUnicodeString(aStream, fGlyphNote);
  SaveTagToStream(aStream);
  WriteWord(aStream, static_cast<uint16_t>(fExportOptions.Bits()));
  part(3);
  // The type takes one byte here, but a word in the FONT block record.
  WriteByte(aStream, static_cast<uint8_t>(fOTType));
  WriteWord(aStream, static_cast<uint16_t>(fLigaCompCount));
  part(4);
  WriteBoolean(aStream, fAutoAttach);
  part(5);
  SaveExpressionsToStream(aStream);
  part(6);
  // The code points are copied into a TIntegerList to use its stream form, which the reader loads
  // with the same class.
  TIntegerList codepoints;
  for (int32_t cp : fCodepoints) codepoints.Add(cp);
  codepoints.SaveToStream(aStream);
  part(7);
  SaveColorDataToStreamCB(aStream);
  part(8);
  ColorSVGDocumentToStreamEx(aStream);
  PatchInteger(aStream, start, Distance(start, aStream.Position()));
}

// Works in two phases: the parts are read into locals and checked, then applied through the
// setters. aGlyphPropertyFlags picks the parts to take over, and aCharacterPropertyFlag decides
// separately what happens to the font's character mapping.
void TGlyphContainer::LoadGlyphDataFromStream(TStream& aStream, TGlyphPropertyFlags aGlyphPropertyFlags,
                                              TMetricsPropertyFlags /*aMetricsPropertyFlags*/,
                                              TCharacterPropertyFlag aCharacterPropertyFlag) {
  const int64_t start = aStream.Position();
  const int64_t available = aStream.Size() - start;
  int32_t header[kDataHeadSize / 4];
  for (int32_t& field : header) field = ReadInteger(aStream);
  const int32_t length = header[0];
  if (length < kDataHeadSize || length > available)
    RaiseError("Glyph data of %d bytes does not fit the %d bytes that remain", {length, available});
  for (int i = 1; i < kDataHeadSize / 4; ++i)
    if (header[i] < kDataHeadSize || header[i] > length)
      RaiseError("Glyph data: part %d at %d lies outside its %d bytes", {i, header[i], length});
  // Every part is read within the record, and all of them before anything
  // of the glyph or its font changes.
  TSubStream record(aStream, start, length);
  // The header's offsets can be used as they are, because position 0 of the substream is the
  // record's first byte. Fields that follow within the same part are then read from record without
  // another seek.
  const auto seek = [&](int aField) -> TStream& {
    record.SetPosition(header[aField]);
    return record;
  };
  const auto wanted = [&](GP aFlag) { return aGlyphPropertyFlags.Contains(aFlag); };
  std::string name, note, expressions[6];
  TTagObject tag(fFontContainer ? &fFontContainer->Tags() : nullptr);
  uint16_t exportOptions = 0, ligaCompCount = 0;
  TGlyphOpenTypeType type = TGlyphOpenTypeType::gotAuto;
  bool autoAttach = false;
  // Parts that were not asked for are skipped, so beyond the check of their offsets their contents
  // cannot make the load fail.
  if (wanted(GP::gpfName)) name = ReadUnicodeString(seek(1));
  if (wanted(GP::gpNoteTagExport)) {
    note = ReadUnicodeString(seek(2));
    tag.LoadFromStream(record);
    exportOptions = ReadWord(record);
  }
  if (wanted(GP::gpType)) {
    type = CheckedOTType(*this, ReadByte(seek(3)));
    ligaCompCount = ReadWord(record);
  }
  if (wanted(GP::gpAllLayers)) autoAttach = ReadBoolean(seek(4));
  if (wanted(GP::gpExpressions))
    for (std::string& e : expressions) e = ReadUnicodeString(seek(5));
  TIntegerList codepoints;
  // The code points are read and range-checked for every call, even with cpfNone, where they are
  // not used afterwards.
  codepoints.LoadFromStream(seek(6));
  for (int32_t cp : codepoints)
    if (cp < 0 || cp > 0x10FFFF) RaiseError("Glyph data of %s: code point %d is out of range", {fName, cp});
  // The colour readers write into the glyph they are called on, so a scratch glyph receives the
  // data first. An error there leaves this glyph's colour layers and SVG document alone.
  std::unique_ptr<TGlyphContainer> color;
  if (wanted(GP::gpOutlineColor)) {
    color = std::make_unique<TGlyphContainer>(fFontContainer, true);
    color->LoadColorDataFromStreamCB(seek(7));
    color->ColorSVGDocumentFromStreamEx(seek(8));
  }
  TFontContainer* font = fFontContainer;
  const int32_t self = GlyphIndex();
  // Mapping code points goes by glyph index, so the index has to lead back to this very glyph;
  // otherwise the characters would be mapped to another one. With cpfNone the mapping is untouched
  // and the check is not needed.
  if (font && aCharacterPropertyFlag != CP::cpfNone && (!font->ValidGlyphId(self) || font->Items(self) != this))
    RaiseError("Glyph data: the glyph %s is not in the font", {fName});

  // Within a font the name is first made unique against the other glyphs, so the glyph may end up
  // with a name other than the one in the record. Without a font it is taken as it stands.
  if (wanted(GP::gpfName)) SetName(font ? font->ForceUniqueGlyphName(this, name) : name);
  if (wanted(GP::gpNoteTagExport)) {
    fGlyphNote = note;
    if (tag.GetTagType() == TTagType::ttIndex && font) {
      // Re-resolved by the colour of that index here; an index this font
      // does not have names no colour, and no tag is set.
      if (font->Tags().ValidIndex(tag.GetTagIndex())) {
        const TAlphaColor tagColor = tag.GetTagColor();
        TagObject().SetTagType(TTagType::ttIndex);
        TagObject().SetTagIndex(font->Tags().ForceColor(tagColor));
      } else {
        TagObject().SetTagType(TTagType::ttNone);
      }
    } else {
      TagObject().Assign(tag);
    }
    SetExportOptions(TGlyphExportOptions::FromBits(exportOptions & kExportOptionBits));
  }
  if (wanted(GP::gpType)) {
    SetOTType(type);
    SetLigaCompCount(ligaCompCount);
  }
  if (wanted(GP::gpAllLayers)) SetAutoAttach(autoAttach);
  if (wanted(GP::gpExpressions))
    for (int i = 0; i < 6; ++i) fExpressions.Set(i, std::move(expressions[i]));
  // Existing mappings win: with 65 and 66 in the record and 65 already in the font, only 66 is
  // added, whichever glyph 65 belongs to.
  if (font && aCharacterPropertyFlag == CP::cpfKeep) {
    for (int32_t cp : codepoints)
      if (!font->CharacterByCodepoint(cp)) font->AddCharacter(cp, self);
  } else if (font && aCharacterPropertyFlag != CP::cpfNone) {
    // Every entry of the listed code points goes, wherever it points.
    for (int32_t cp : codepoints)
      for (int index = 0; font->Characters().Find(cp, index);) font->RemoveCharacter(index);
    // The glyph also loses its code points that the record does not list. If it was mapped to 65
    // and 66 and the record lists 66, only 66 remains; without cpfOverrule, 65 would stay as well.
    // The loop runs backwards because a removal shifts the entries behind it.
    if (aCharacterPropertyFlag == CP::cpfOverrule)
      for (int i = font->Characters().Count() - 1; i >= 0; --i)
        if (font->Characters().Items(i)->Glyph() == this) font->RemoveCharacter(i);
    for (int32_t cp : codepoints) font->AddCharacter(cp, self);
  }
  if (color) {
    // Cleared before the copy, so a record without colour layers leaves the glyph with none.
    ClearColorGlyphs();
    for (int32_t i = 0; i < color->ColorLayerCount(); ++i)
      ColorGlyphs().Add(color->ColorGlyphs().Items(i).fGlyph, color->ColorGlyphs().Items(i).fPaletteEntryIndex);
    // An SVG document is made only if the record has one. One the glyph already holds is emptied
    // even when the record's is empty, so the old drawing does not remain.
    if (color->SvgDocumentSize() > 0 || fColorSVGDocument.Get()) {
      TMemoryStream& document = ColorSVGDocument();
      document.Clear();
      document.CopyFrom(color->ColorSVGDocument(), 0);
      document.SetPosition(0);
    }
    TypePropertyChanged();
  }
  // Reading went through the substream, so the caller's stream is moved behind the whole record
  // here, whichever parts were taken.
  aStream.SetPosition(start + length);
}

// --- the instance block between fonts

void TGlyphContainer::SaveInstanceToUniversalStream(TStream& aStream, const TBaseLayer* aBaseLayer) {
  // The block's head is two offsets, the layer's and the anchors'. The first is patched at once,
  // as the layer follows directly, and so becomes 8.
  const int64_t start = aStream.Position();
  WriteInteger(aStream, 0);
  WriteInteger(aStream, 0);
  PatchInteger(aStream, start, Distance(start, aStream.Position()));
  const TBaseLayer* layer = LayerOrDefault(aBaseLayer);
  if (!layer) RaiseError("The glyph %s has no layer to write", {fName});
  // The instance is owned here and has to live until its layer is written.
  std::unique_ptr<TLayerInstance> instance = Layers().InstanceNeededEx(layer);
  instance->Layer().SaveToUniversalStream(aStream);
  PatchInteger(aStream, start + 4, Distance(start, aStream.Position()));
  // Without a font there are no anchors to ask for; a single zero is written in their place, so
  // the second offset still leads to data.
  if (fFontContainer)
    fFontContainer->GlyphAnchors().SaveToUniversalStreamInstance(aStream, this, layer);
  else
    WriteInteger(aStream, 0);
  aStream.SetPosition(aStream.Size());
}

// Replaces one master's layer, and on request its anchors, from a block written by
// SaveInstanceToUniversalStream. The old state is saved first and restored on any error, which
// then goes on to the caller.
void TGlyphContainer::LoadInstanceFromUniversalStream(TStream& aStream, TFontMaster* aBaseLayer, bool aSameFont,
                                                      double aScale, TGlyphPropertyFlags aGlyphPropertyFlags,
                                                      TMetricsPropertyFlags aMetricsPropertyFlags) {
  const int64_t start = aStream.Position();
  const int64_t available = aStream.Size() - start;
  const int32_t layerOffset = ReadInteger(aStream);
  const int32_t anchorOffset = ReadInteger(aStream);
  // No part can start within the two offsets, hence the lower bound of 8.
  if (layerOffset < 8 || layerOffset > available || anchorOffset < 8 || anchorOffset > available)
    RaiseError("Glyph instance: its parts at %d and %d lie outside the %d bytes that remain",
               {layerOffset, anchorOffset, available});
  if (!aBaseLayer) RaiseError("Glyph instance: no master to read %s into", {fName});
  // What the block replaces, kept to be put back when the block is damaged.
  const bool existed = Layers().FindByMaster(aBaseLayer) != nullptr;
  // ForceMaster makes the layer if the glyph has none for this master, so the question whether one
  // existed has to be asked before this call.
  TGlyphLayerMaster& layer = Layers().ForceMaster(aBaseLayer, false);
  TMemoryStream oldLayer, oldAnchors;
  const bool anchors = aGlyphPropertyFlags.Contains(GP::gpAnchors) && fFontContainer;
  // The copy uses the FONT block's layer form, and the restore below has to read that same form,
  // hence cGlyphRecordVersion there.
  if (existed) layer.SaveToStreamVX14(oldLayer);
  if (anchors) fFontContainer->GlyphAnchors().SaveToUniversalStreamInstance(oldAnchors, this, aBaseLayer);
  try {
    aStream.SetPosition(start + layerOffset);
    layer.LoadFromUniversalStream(aStream, aSameFont, aScale, aGlyphPropertyFlags, aMetricsPropertyFlags);
    if (anchors) {
      aStream.SetPosition(start + anchorOffset);
      fFontContainer->GlyphAnchors().LoadFromUniversalStreamInstance(aStream, this, aScale, aBaseLayer);
    }
  } catch (...) {
    // A layer that was there gets its old contents back; one made only for this load is deleted
    // again, so that no half-read layer stays with the glyph.
    if (existed) {
      oldLayer.SetPosition(0);
      layer.LoadFromStreamVX14(oldLayer, cGlyphRecordVersion);
    } else {
      Layers().DeleteMaster(aBaseLayer);
    }
    if (anchors) {
      oldAnchors.SetPosition(0);
      // The saved anchors are already in this font's units, so they go back with scale 1.0 and not
      // with aScale.
      fFontContainer->GlyphAnchors().LoadFromUniversalStreamInstance(oldAnchors, this, 1.0, aBaseLayer);
    }
    throw;
  }
}

// --- expressions

void TGlyphContainer::SaveExpressionsToStream(TStream& aStream) const {
  // No count is written; the reader takes six strings, so the number and order of the expressions
  // are part of the format.
  for (const std::string& e : fExpressions) WriteUnicodeString(aStream, e);
}

void TGlyphContainer::LoadExpressionsFromStream(TStream& aStream) {
  // All six are read before the first is set, so a stream that ends early leaves the old
  // expressions complete.
  std::string expressions[6];
  for (std::string& e : expressions) e = ReadUnicodeString(aStream);
  for (int i = 0; i < 6; ++i) fExpressions.Set(i, std::move(expressions[i]));
}

// --- older glyph blocks

void TGlyphContainer::LoadPropertiesFromStreamVX13(TStream& aStream, int32_t aVersion) {
  // The fields come without offsets, and each version test admits those its version added. The
  // tests must stay in this order, because a field skipped or read twice would shift all later
  // ones.
  SetName(ReadBigEndianUnicodeString(aStream));
  const int32_t tag = ReadInteger(aStream);
  // The stored number is one above the tag index: 3 selects index 2, and 0 or less means no tag.
  if (tag > 0) {
    TagObject().SetTagType(TTagType::ttIndex);
    TagObject().SetTagIndex(tag - 1);
  } else {
    TagObject().SetTagType(TTagType::ttNone);
  }
  if (aVersion > 1) {
    SetOTType(CheckedOTType(*this, ReadInteger(aStream) & 0xFF));
    SetLigaCompCount(ReadInteger(aStream));
  }
  TOutlineMetrics* metrics = DefaultMetrics();
  if (aVersion > 2) {
    // The four values are read even if the glyph has no default metrics to take them, since the
    // fields behind them would otherwise be read from the wrong place.
    const int32_t lsb = ReadBigEndianInteger(aStream);
    const int32_t aw = ReadBigEndianInteger(aStream);
    const int32_t tsb = ReadBigEndianInteger(aStream);
    const int32_t ah = ReadBigEndianInteger(aStream);
    if (metrics) {
      metrics->InitMetricsVX13(lsb, aw);
      metrics->InitVerticalMetrics(tsb, ah);
    }
  }
  if (aVersion > 3) SetExportOptions(TGlyphExportOptions::FromBits(ReadBigEndianWord(aStream) & kExportOptionBits));
  if (aVersion > 4) SetAutoAttach(ReadBoolean(aStream));
  if (aVersion > 5) {
    constexpr TExpressionDestination kDestinations[3] = {TExpressionDestination::edLSB, TExpressionDestination::edRSB,
                                                         TExpressionDestination::edAW};
    std::string texts[3];
    for (std::string& t : texts) t = ReadBigEndianUnicodeString(aStream);
    for (int i = 0; i < 3; ++i) {
      // An empty text leaves both the expression and the metrics' target for that side as they
      // are.
      if (texts[i].empty()) continue;
      SetExpression(kDestinations[i], texts[i]);
      if (metrics) metrics->SetTarget(kDestinations[i], TExpressionTarget::etGlyph);
    }
  }
}

// Reads into the default master's layer, which must exist already; it is not created here.
void TGlyphContainer::LoadGlyphOutlineFromProjectStreamVX13(TStream& aStream, int32_t aVersion) {
  TGlyphLayerMaster* layer = Layers().DefaultMaster();
  if (!layer) RaiseError("The glyph %s has no default layer to read its outline into", {fName});
  layer->Outline().LoadFromProjectStream(aStream, static_cast<uint32_t>(aVersion));
  // The selection referred to the outline that has just been replaced.
  layer->Selection().Clear();
  // In blocks up to version 1 the bearing and advance width follow the outline; for later versions
  // nothing more is read here.
  if (aVersion <= 1) {
    const int32_t lsb = ReadBigEndianInteger(aStream);
    const int32_t aw = ReadBigEndianInteger(aStream);
    layer->Metrics().InitMetricsVX13(lsb, aw);
  }
}

}  // namespace vf
