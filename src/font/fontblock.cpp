// The FONT block of the project file: an 80-byte header of version, font id,
// two flags and seventeen section offsets (from the block's start), then the
// sections in the header's order, each the stream form of one model object.
// The container writes three sections itself: the glyph outlines (a record
// version, the glyph count, the end offset of every record, then the records
// each padded to a multiple of 4), the characters (big-endian code point and
// glyph index pairs) and, through the sequence list, the variation
// sequences. The header and the glyph outlines are little-endian.
//
// The reader trusts nothing of the block: the block runs from the stream
// position to the stream's end, every section offset must lie inside it
// (the font names, the default-master note and the variable-font subsets may
// be absent, offset 0), every glyph record is read within its own bytes as
// the end offsets give them, counts are checked against the bytes that
// remain before anything is allocated, and a font without masters is
// refused. Loading into an empty font reads in place and empties the font
// again on failure; loading into a font with content reads into a new font
// first and copies it over only when the whole block read.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/fontnaming.h"
#include "font/gaspranges.h"
#include "font/glyphcontainer.h"
#include "font/palettes.h"
#include "font/rawtablelists.h"
#include "font/univarsequences.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/namingrules.h"
#include "fontdata/numericlists.h"
#include "fontdata/streamprimitives.h"
#include "fontdata/tagsettings.h"
#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/integerlist.h"
#include "foundation/rounding.h"
#include "foundation/streamversions.h"
#include "foundation/substream.h"
#include "layout/opentypefeatureset.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"
#include "variation/styleattributes.h"
#include "variation/variablefonts.h"
#include "variation/variationaxes.h"
#include "variation/varinstances.h"

namespace vf {

namespace {

using GS = TGlyphContainerState;

// The sections in header order.
enum class TFontBlockSection : uint8_t {
  fbsAxes, fbsMasters, fbsInstances, fbsStyleAttributes, fbsGlobalMetrics, fbsFontNames, fbsPalettes, fbsTags,
  fbsGlyphOutlines, fbsCharacters, fbsFeatureSet, fbsVariationSequences, fbsGasp, fbsRawTables, fbsHintingTables,
  fbsDefaultMasterNote, fbsVariableFonts
};
constexpr int kSectionCount = 17;
constexpr const char* kSectionNames[kSectionCount] = {
    "variation axes", "masters", "named instances", "style attributes", "global metrics", "font names", "palettes",
    "tag settings", "glyph outlines", "characters", "feature set", "variation sequences", "gasp", "raw tables",
    "hinting tables", "default-master note", "variable-font subsets"};
// Version, font id, two flags, two reserved bytes: the offsets follow.
constexpr int64_t kHeaderFieldsSize = 12;
constexpr int64_t kHeaderSize = kHeaderFieldsSize + 4 * kSectionCount;
// The smallest glyph record any version writes (no expressions, no layers,
// no colour), and the end offset that lists it.
constexpr int64_t kMinGlyphRecordSize = 49;
constexpr int64_t kMinGlyphBytes = kMinGlyphRecordSize + 4;
constexpr int32_t kLastGlyphPropsVersion = 6;
constexpr int32_t kLastCodepoint = 0x10FFFF;

constexpr int Index(TFontBlockSection aSection) { return static_cast<int>(aSection); }

bool MayBeAbsent(TFontBlockSection aSection) {
  return aSection == TFontBlockSection::fbsFontNames || aSection == TFontBlockSection::fbsDefaultMasterNote ||
         aSection == TFontBlockSection::fbsVariableFonts;
}

int32_t BlockOffset(int64_t aStart, int64_t aPosition) {
  const int64_t offset = aPosition - aStart;
  if (offset > INT32_MAX) RaiseFontException("The font block does not fit its 32-bit offsets");
  return static_cast<int32_t>(offset);
}

// The leading version of a section, which must not be newer than aKnown.
void CheckSectionVersion(TStream& aStream, int32_t aKnown, const char* aWhat) {
  const int64_t start = aStream.Position();
  const int32_t version = ReadInteger(aStream);
  aStream.SetPosition(start);
  if (version > aKnown || version < 0)
    RaiseFontExceptionFmt("Unsupported %s section version %d in the font block", {aWhat, version});
}

// Checks the end offsets of a glyph-record list whose records start at
// aFirst and must end by aLimit (all from the section's start): each record
// takes at least aMinRecord bytes.
void CheckEndOffsets(const std::vector<int32_t>& aEnds, int64_t aFirst, int64_t aLimit, int64_t aMinRecord,
                     const char* aWhat) {
  int64_t start = aFirst;
  for (size_t i = 0; i < aEnds.size(); ++i) {
    if (aEnds[i] < start + aMinRecord || aEnds[i] > aLimit)
      RaiseFontExceptionFmt("%s: the record of glyph %d ends at %d, outside %d..%d",
                            {aWhat, static_cast<int64_t>(i), aEnds[i], start + aMinRecord, aLimit});
    start = aEnds[i];
  }
}

}  // namespace

// --- writing

void TFontContainer::SaveToProjectStreamEx(TStream& aStream) {
  using S = TFontBlockSection;
  UpdateIndexes();
  const int64_t start = aStream.Position();
  std::array<int32_t, kSectionCount> offsets{};
  const std::array<uint8_t, kHeaderSize> header{};
  aStream.WriteBuffer(header.data(), header.size());
  const auto mark = [&](S aSection) { offsets[static_cast<size_t>(Index(aSection))] = BlockOffset(start, aStream.Position()); };
  mark(S::fbsAxes);
  fVariationAxes->SaveToProjectStream(aStream);
  mark(S::fbsMasters);
  fFontMasters->SaveToProjectStream(aStream);
  mark(S::fbsInstances);
  fVarInstances->SaveToProjectStream(aStream);
  mark(S::fbsStyleAttributes);
  fStyleAttributes->SaveToProjectStream(aStream);
  mark(S::fbsGlobalMetrics);
  fGlobalMetrics->SaveToStream(aStream);
  mark(S::fbsPalettes);
  fPalettes->SaveToStream(aStream);
  mark(S::fbsTags);
  fTags->SaveToStream(aStream);
  mark(S::fbsGlyphOutlines);
  SaveGlyphOutlinesToProjectStream(aStream);
  mark(S::fbsCharacters);
  SaveCharactersToStream(aStream);
  mark(S::fbsFeatureSet);
  fFeatureSet->SaveToProjectStreamEx(aStream);
  mark(S::fbsVariationSequences);
  fUniVarSequences->SaveToStream(aStream);
  mark(S::fbsGasp);
  fGaspRanges->SaveToStream(aStream);
  mark(S::fbsRawTables);
  fUnknownTables->SaveToStream(aStream);
  mark(S::fbsHintingTables);
  fHintingTables->SaveToStream(aStream);
  if (fVariableFonts->Count() > 0) {
    mark(S::fbsVariableFonts);
    fVariableFonts->SaveToStream(aStream);
  }
  BlockOffset(start, aStream.Position());

  aStream.SetPosition(start);
  WriteInteger(aStream, cFontBlockVersion);
  WriteCardinal(aStream, fFontId);
  WriteBoolean(aStream, fIsSymbol);
  WriteBoolean(aStream, fIncludesVertical);
  WriteByte(aStream, 0);
  WriteByte(aStream, 0);
  for (int32_t offset : offsets) WriteInteger(aStream, offset);
  aStream.SetPosition(aStream.Size());
}

void TFontContainer::SaveGlyphOutlinesToProjectStream(TStream& aStream) {
  const int64_t section = aStream.Position();
  const int32_t count = Count();
  WriteInteger(aStream, cGlyphRecordVersion);
  WriteInteger(aStream, count);
  std::vector<int32_t> ends(static_cast<size_t>(count), 0);
  WriteInteger(aStream, count);
  if (count > 0) aStream.WriteBuffer(ends.data(), ends.size() * 4);
  for (int32_t i = 0; i < count; ++i) {
    DoProgress("Processing glyph outlines", static_cast<int32_t>(Round(static_cast<double>(i) / count * 100)));
    fItems[static_cast<size_t>(i)]->SaveGlyphToStreamVX14(aStream);
    PadStreamToAlignment(aStream, 4);
    ends[static_cast<size_t>(i)] = BlockOffset(section, aStream.Position());
  }
  const int64_t end = aStream.Position();
  aStream.SetPosition(section + 12);
  if (count > 0) aStream.WriteBuffer(ends.data(), ends.size() * 4);
  aStream.SetPosition(end);
}

void TFontContainer::SaveCharactersToStream(TStream& aStream) {
  UpdateIndexes();
  WriteBigEndianInteger(aStream, fCharacters->Count());
  for (int i = 0; i < fCharacters->Count(); ++i) {
    const TCharacterContainer* c = fCharacters->Items(i);
    WriteBigEndianInteger(aStream, static_cast<int32_t>(c->Codepoint()));
    WriteBigEndianInteger(aStream, c->Glyph()->GlyphIndex());
  }
}

// --- reading

void TFontContainer::LoadFromProjectStreamEx(TStream& aStream) {
  if (Count() > 0 || fFontMasters->Count() > 0) {
    // Nothing of this font may change unless the whole block reads.
    TFontContainer fresh;
    fresh.LoadFromProjectStreamEx(aStream);
    AssignVX14(fresh);
    return;
  }
  const uint32_t fontId = fFontId;
  const bool isSymbol = fIsSymbol, includesVertical = fIncludesVertical;
  TGlobalMetrics globalMetrics;
  globalMetrics.Assign(*fGlobalMetrics);
  TTagSettings tags;
  tags.Assign(*fTags);
  TStyleAttributes styleAttributes(*fVariationAxes);
  styleAttributes.Assign(*fStyleAttributes);
  try {
    InUpdate([&] { ReadFontBlock(aStream); });
  } catch (...) {
    InUpdate([&] {
      ClearAll();
      fFontId = fontId;
      fIsSymbol = isSymbol;
      fIncludesVertical = includesVertical;
      fGlobalMetrics->Assign(globalMetrics);
      fTags->Assign(tags);
      fStyleAttributes->Assign(styleAttributes);
    }, false);
    throw;
  }
}

namespace {

void CheckFontBlockSize(int64_t aSize) {
  if (aSize < kHeaderFieldsSize + 4 * (kSectionCount - 1))
    RaiseFontExceptionFmt("The font block of %d bytes is shorter than its header", {aSize});
}

void CheckFontBlockVersion(int32_t aVersion) {
  if (aVersion > cFontBlockVersion) RaiseFontExceptionFmt("Unsupported font block version %d", {aVersion});
  if (aVersion < 1) RaiseFontExceptionFmt("Invalid font block version %d", {aVersion});
}

// Every section the header lists lies after the header and inside the
// block (aSize none while the block's size is not known yet); the font
// names, the default-master note and the variable-font subsets may be
// absent (offset 0).
void CheckSectionOffsets(const std::array<int32_t, kSectionCount>& aOffsets, int64_t aHeaderEnd,
                         std::optional<int64_t> aSize) {
  for (int i = 0; i < kSectionCount; ++i) {
    const int32_t offset = aOffsets[static_cast<size_t>(i)];
    if (offset == 0 && MayBeAbsent(static_cast<TFontBlockSection>(i))) continue;
    if (offset < aHeaderEnd || (aSize && offset >= *aSize))
      RaiseFontExceptionFmt("The %s section of the font block lies outside it (offset %d of %d bytes)",
                            {kSectionNames[i], offset, aSize.value_or(-1)});
  }
}

// The header's section count for a block version.
int SectionsListed(int32_t aVersion) {
  return aVersion >= cFontBlockSubsetsVersion ? kSectionCount : kSectionCount - 1;
}

}  // namespace

void TFontContainer::CheckProjectStreamStart(const uint8_t* aData, size_t aSize, bool aWholeBlock) {
  if (aWholeBlock || aSize < static_cast<size_t>(kHeaderSize)) CheckFontBlockSize(static_cast<int64_t>(aSize));
  TReadOnlyMemoryStream header(aData, static_cast<int64_t>(aSize));
  const int32_t version = ReadInteger(header);
  CheckFontBlockVersion(version);
  header.SetPosition(kHeaderFieldsSize);
  std::array<int32_t, kSectionCount> offsets{};
  const int listed = SectionsListed(version);
  for (int i = 0; i < listed; ++i) offsets[static_cast<size_t>(i)] = ReadInteger(header);
  CheckSectionOffsets(offsets, kHeaderFieldsSize + 4 * listed,
                      aWholeBlock ? std::optional<int64_t>(static_cast<int64_t>(aSize)) : std::nullopt);
}

void TFontContainer::ReadFontBlock(TStream& aStream) {
  using S = TFontBlockSection;
  const int64_t start = aStream.Position();
  const int64_t size = aStream.Size() - start;
  CheckFontBlockSize(size);
  TSubStream block(aStream, start, size);
  const int32_t version = ReadInteger(block);
  CheckFontBlockVersion(version);
  fFontId = ReadCardinal(block);
  fIsSymbol = ReadBoolean(block);
  fIncludesVertical = ReadBoolean(block);
  ReadByte(block);
  ReadByte(block);
  std::array<int32_t, kSectionCount> offsets{};
  const int read = SectionsListed(version);
  for (int i = 0; i < read; ++i) offsets[static_cast<size_t>(i)] = ReadInteger(block);
  CheckSectionOffsets(offsets, block.Position(), size);
  const auto present = [&](S aSection) { return offsets[static_cast<size_t>(Index(aSection))] != 0; };
  const auto at = [&](S aSection) -> TStream& {
    block.SetPosition(offsets[static_cast<size_t>(Index(aSection))]);
    return block;
  };

  CheckSectionVersion(at(S::fbsAxes), TVariationAxes::kProjectVersion, kSectionNames[Index(S::fbsAxes)]);
  fVariationAxes->LoadFromProjectStream(block);
  CheckSectionVersion(at(S::fbsMasters), TFontMasters::kProjectVersion, kSectionNames[Index(S::fbsMasters)]);
  fFontMasters->LoadFromProjectStream(block);
  if (fFontMasters->Count() == 0 || !fFontMasters->DefaultMaster())
    RaiseFontException("The font block holds no masters");
  CheckSectionVersion(at(S::fbsInstances), TVarInstances::kProjectVersion, kSectionNames[Index(S::fbsInstances)]);
  fVarInstances->LoadFromProjectStream(block);
  CheckSectionVersion(at(S::fbsStyleAttributes), TStyleAttributes::kProjectVersion,
                      kSectionNames[Index(S::fbsStyleAttributes)]);
  fStyleAttributes->LoadFromProjectStream(block);
  fGlobalMetrics->LoadFromStream(at(S::fbsGlobalMetrics), version);
  if (present(S::fbsFontNames)) LoadFontNamesFromStream(at(S::fbsFontNames));
  fPalettes->LoadFromStream(at(S::fbsPalettes), version);
  fTags->LoadFromStream(at(S::fbsTags));
  LoadGlyphOutlinesFromStreamVX14(at(S::fbsGlyphOutlines));
  LoadChararactersFromStream(at(S::fbsCharacters));
  fFeatureSet->LoadFromProjectStreamEx(at(S::fbsFeatureSet));
  LoadUVSFromStream(at(S::fbsVariationSequences));
  fGaspRanges->LoadFromStream(at(S::fbsGasp));
  fUnknownTables->LoadFromStream(at(S::fbsRawTables));
  fHintingTables->LoadFromStream(at(S::fbsHintingTables));
  TFontMaster* defaultMaster = fFontMasters->DefaultMaster();
  if (present(S::fbsDefaultMasterNote)) defaultMaster->SetNote(ReadUnicodeString(at(S::fbsDefaultMasterNote)));
  if (present(S::fbsVariableFonts)) fVariableFonts->LoadFromStream(at(S::fbsVariableFonts));

  fLayerInstance->SetLayer(defaultMaster);
  defaultMaster->SetSelected(true);
  if (fVarInstances->Count() > 0) {
    TVarInstance* instance = nullptr;
    if (!fVarInstances->FindByCoordinates(defaultMaster->Coordinates(), instance)) instance = &(*fVarInstances)[0];
    instance->SetSelected(true);
  }
  aStream.SetPosition(start + size);
}

void TFontContainer::LoadGlyphOutlinesFromStreamVX14(TStream& aStream) {
  InUpdate([&] {
    const int64_t section = aStream.Position();
    const int64_t size = aStream.Size() - section;
    const int32_t version = ReadInteger(aStream);
    if (version > cGlyphRecordVersion || version < 1)
      RaiseFontExceptionFmt("Unsupported glyph record version %d", {version});
    const int32_t count = ReadInteger(aStream);
    if (count < 0 || count > size / kMinGlyphBytes)
      RaiseFontExceptionFmt("The glyph outlines section: %d glyphs do not fit its %d bytes", {count, size});
    const int32_t listed = ReadInteger(aStream);
    if (listed != count)
      RaiseFontExceptionFmt("The glyph outlines section lists %d end offsets for %d glyphs", {listed, count});
    std::vector<int32_t> ends(static_cast<size_t>(count));
    for (int32_t& end : ends) end = ReadInteger(aStream);
    const int64_t first = aStream.Position() - section;
    CheckEndOffsets(ends, first, size, kMinGlyphRecordSize, "The glyph outlines section");
    SetGlyphCount(count);
    int64_t recordStart = first;
    for (int32_t i = 0; i < count; ++i) {
      const int64_t recordEnd = ends[static_cast<size_t>(i)];
      TSubStream record(aStream, section + recordStart, recordEnd - recordStart);
      fItems[static_cast<size_t>(i)]->LoadGlyphFromStreamVX14(record, version);
      recordStart = recordEnd;
    }
    aStream.SetPosition(section + recordStart);
    InitCompositeConnections();
  }, false);
}

void TFontContainer::LoadChararactersFromStream(TStream& aStream) {
  fCharacters->Clear();
  const int32_t count = ReadBigEndianInteger(aStream);
  if (count < 0 || static_cast<int64_t>(count) * 8 > aStream.Remaining())
    RaiseFontExceptionFmt("The characters section: %d entries do not fit its %d bytes", {count, aStream.Remaining()});
  for (int32_t i = 0; i < count; ++i) {
    const int32_t codepoint = ReadBigEndianInteger(aStream);
    if (codepoint < 0 || codepoint > kLastCodepoint)
      RaiseFontExceptionFmt("The characters section: code point %d is out of range", {codepoint});
    AddCharacter(codepoint, ReadBigEndianInteger(aStream));
  }
}

void TFontContainer::LoadUVSFromStream(TStream& aStream) { fUniVarSequences->LoadFromStream(aStream, false); }

// --- older project files

void TFontContainer::LoadFontNamesFromStream(TStream& aStream) {
  TVarCoordinates coordinates;
  fVariationAxes->DefaultCoordinates(coordinates);
  TVarInstance& instance = fVarInstances->ForceInstance(coordinates);
  TFontNaming naming;
  naming.LoadFromStream(aStream, *fGlobalMetrics, instance);
  FixFontNames();
}

void TFontContainer::LoadGlyphOutlinesFromStreamVX13(TStream& aStream, bool aUpdate) {
  InUpdate([&] {
    const int64_t section = aStream.Position();
    const int64_t size = aStream.Size() - section;
    const auto version = static_cast<int32_t>(ReadBigEndianCardinal(aStream));
    TIntegerList ends;
    ReadIntegerList(ends, aStream);
    if (ends.Count() > Count())
      RaiseFontExceptionFmt("The glyph outlines block lists %d glyphs, the font has %d", {ends.Count(), Count()});
    const int64_t first = aStream.Position() - section;
    std::vector<int32_t> endList(ends.begin(), ends.end());
    CheckEndOffsets(endList, first, size, 1, "The glyph outlines block");
    for (int32_t i = 0; i < ends.Count(); ++i) fItems[static_cast<size_t>(i)]->SetStates({GS::gsLoading}, {});
    int64_t recordStart = first;
    for (int32_t i = 0; i < ends.Count(); ++i) {
      const int64_t recordEnd = endList[static_cast<size_t>(i)];
      TSubStream record(aStream, section + recordStart, recordEnd - recordStart);
      fItems[static_cast<size_t>(i)]->LoadGlyphOutlineFromProjectStreamVX13(record, version);
      recordStart = recordEnd;
    }
    aStream.SetPosition(section + recordStart);
    InitCompositeConnections();
  }, aUpdate);
}

void TFontContainer::LoadGlyphPropsFromStreamVX13(TStream& aStream, int32_t aGlyphCount) {
  const auto version = static_cast<int32_t>(ReadCardinal(aStream));
  if (version == 0) return;
  if (version < 0 || version > kLastGlyphPropsVersion)
    RaiseFontExceptionFmt("Unsupported glyph properties version %d", {version});
  ReadCardinal(aStream);
  InUpdate([&] {
    for (int32_t i = 0; i < std::min(aGlyphCount, Count()); ++i)
      fItems[static_cast<size_t>(i)]->LoadPropertiesFromStreamVX13(aStream, version);
  });
}

}  // namespace vf
