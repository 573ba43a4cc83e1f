// The binary form of the mark attachment subtables (MarkBasePos, MarkMarkPos
// and MarkLigPos format 1) and the Anchor tables that cursive attachment
// shares.
//
// Reading checks, before it creates a class or allocates anything, that every
// count agrees with its coverage, that each record block fits in the bytes
// that remain and that every mark class lies below markClassCount; a
// subtable that fails leaves the feature set as it was.
//
// Writing keeps the base side right behind the 12-byte header and hands the
// child tables (coverages, the MarkArray with its Anchor tables, the Anchor
// tables of the BaseArray, the LigatureAttach tables with theirs) to the
// table optimizer as self-contained byte blocks, so identical ones are shared.
// A base or ligature component without an anchor of a class keeps a null
// offset, as it had when read: an Anchor table at (0, 0) would pull the
// marks of that class to the glyph's origin. Every mark record gets a table.
#include <map>

#include "fontdata/streamprimitives.h"
#include "foundation/stream.h"
#include "layout/layoutfont.h"
#include "layout/lookups/gposmarklookup.h"
#include "layout/opentypecoveragetable.h"
#include "layout/opentypefeatureset.h"
#include "layout/otlftablereader.h"
#include "layout/tableoptimizer.h"
#include "outline/glyphanchors.h"
#include "variation/fontmasters.h"

namespace vf {

namespace {

constexpr int cHeaderSize = 12;

struct TVariationIndex {
  bool Valid = false;
  uint16_t Outer = 0, Inner = 0;
};

// The device table at aStart + aOffset when it is a VariationIndex table.
TVariationIndex ReadVariationIndex(TStream& aStream, int64_t aStart, uint16_t aOffset) {
  TVariationIndex index;
  if (aOffset == 0) return index;
  SeekSubtableChild(aStream, aStart, aOffset, "Anchor device");
  index.Outer = ReadBigEndianWord(aStream);
  index.Inner = ReadBigEndianWord(aStream);
  index.Valid = ReadBigEndianWord(aStream) == 0x8000;
  return index;
}

// Child tables inside one table: each distinct block once, behind the
// table's own bytes, its offset counted from the table's start.
class TInlineChildren {
public:
  explicit TInlineChildren(int64_t aHeadSize) : fEnd(aHeadSize) {}
  uint16_t Place(std::vector<uint8_t> aBytes) {
    if (aBytes.empty()) return 0;
    auto it = fOffsets.find(aBytes);
    if (it == fOffsets.end()) {
      if (fEnd > 0xFFFF) throw FontException(SafeFormat("Anchor table offset %d does not fit into 16 bits", {static_cast<int>(fEnd)}));
      it = fOffsets.emplace(aBytes, static_cast<uint16_t>(fEnd)).first;
      fEnd += static_cast<int64_t>(aBytes.size());
      fOrder.push_back(std::move(aBytes));
    }
    return it->second;
  }
  void WriteTo(TStream& aStream) const {
    for (const auto& bytes : fOrder) aStream.WriteBuffer(bytes.data(), bytes.size());
  }

private:
  int64_t fEnd;
  std::map<std::vector<uint8_t>, uint16_t> fOffsets;
  std::vector<std::vector<uint8_t>> fOrder;
};

int IndexOfClass(const TAnchorClassReferenceList& aList, const TAnchorClass* aClass) {
  for (int i = 0; i < aList.Count(); ++i)
    if (&aList[i] == aClass) return i;
  return -1;
}

void CheckFits(TStream& aStream, int64_t aWords, const char* aTable) {
  if (aWords * 2 > aStream.Remaining())
    throw EOTLFTableReaderException(SafeFormat("Invalid GPOS table: %s truncated: %d offsets stored, %d bytes remain",
                                               {std::string(aTable), static_cast<int>(aWords),
                                                static_cast<int>(aStream.Remaining())}));
}

}  // namespace

// --- Anchor tables

void TGPOSXXXLookupSub::ReadAnchor(TStream& aStream, TGlyphContainer* aGlyph, int aComponentIndex, bool aMark,
                                   TAnchorClass* aAnchorClass) {
  const int64_t start = aStream.Position();
  if (aStream.Remaining() < TOTGPOSAnchor::cMinTableSize) RaiseError("Anchor table truncated");
  const uint16_t format = ReadBigEndianWord(aStream);
  const int16_t x = ReadBigEndianSmallInt(aStream);
  const int16_t y = ReadBigEndianSmallInt(aStream);
  TGlyphAnchors& anchors = Anchors();
  TGlyphAccess* glyph = AccessOf(aGlyph);
  if (!glyph) RaiseError("Anchor of a glyph the font does not have");
  IGPOSValueFont* font = ValueFont();
  TFontMaster* main = font ? font->DefaultMaster() : anchors.DesignSpace().DefaultMaster();
  TOTGPOSAnchor& anchor = anchors.ForceAnchor(glyph, aAnchorClass, aMark, aComponentIndex, main);
  anchor.fXCoord = x;
  anchor.fYCoord = y;
  if (format == 2) {
    LogWarning(
        "Known, but only partly supported anchor table (Format 2 - provides an index to a glyph contour point; the "
        "AnchorPoint) found!");
    return;
  }
  if (format != 1 && format != 3) {
    LogWarning(SafeFormat("Unknown anchor table (Format %d) found!", {static_cast<int>(format)}));
    return;
  }
  if (format != 3 || !font || !font->GetIsVariable()) return;
  if (aStream.Remaining() < 4) RaiseError("Anchor table truncated: device offsets missing");
  const uint16_t xOffset = ReadBigEndianWord(aStream);
  const uint16_t yOffset = ReadBigEndianWord(aStream);
  const TVariationIndex dx = ReadVariationIndex(aStream, start, xOffset);
  const TVariationIndex dy = ReadVariationIndex(aStream, start, yOffset);
  std::vector<TVarTuple> tuples;
  if (dx.Valid) font->ApplicableTuples(dx.Outer, tuples);
  if (dy.Valid) font->ApplicableTuples(dy.Outer, tuples);
  for (const TVarTuple& tuple : tuples) {
    const int32_t deltaX = dx.Valid ? font->GetDelta(tuple, dx.Outer, dx.Inner) : 0;
    const int32_t deltaY = dy.Valid ? font->GetDelta(tuple, dy.Outer, dy.Inner) : 0;
    TFontMaster* master = font->ForceMaster(tuple, true);
    TOTGPOSAnchor& at = anchors.ForceAnchor(glyph, aAnchorClass, aMark, aComponentIndex, master);
    at.fXCoord = static_cast<int16_t>(x + deltaX);
    at.fYCoord = static_cast<int16_t>(y + deltaY);
  }
}

std::vector<uint8_t> TGPOSXXXLookupSub::AnchorTableBytes(bool aAllowNull, int aComponentIndex, bool aMark,
                                                         const TAnchorClass* aAnchorClass,
                                                         const TGlyphContainer* aGlyph) {
  const TVarAnchorSet* set = Anchors().FindAnchorSet(AccessOf(aGlyph), aAnchorClass, aMark);
  const TVarAnchorLayerPrimary* main = set ? set->Layers().DefaultMaster() : nullptr;
  TOTGPOSAnchor* anchor = nullptr;
  const bool valid = main && main->Anchors().ValidAnchor(aComponentIndex, anchor);
  if (!valid && aAllowNull) return {};
  TMemoryStream stream;
  const int16_t x = valid ? anchor->fXCoord : 0, y = valid ? anchor->fYCoord : 0;
  // The coordinates per master, as the value writer takes them: a varying
  // coordinate gets its device bit.
  IGPOSValueFont* font = ValueFont();
  TGPOSValueLayers values(font);
  if (valid && font && font->GetIsVariable()) {
    for (int32_t i = 0; i < set->Layers().Count(); ++i) {
      const TVarAnchorLayerPrimary& entry = set->Layers()[i];
      TOTGPOSAnchor* at = nullptr;
      if (!entry.Master() || !entry.Anchors().ValidAnchor(aComponentIndex, at)) continue;
      TOTGPOSValue& value = values.AddMaster(entry.Master()).fValue;
      value.fXPlacement = at->fXCoord;
      value.fYPlacement = at->fYCoord;
    }
  }
  const TValueFormats formats = values.Count() > 1 ? values.GetValueFormats() : TValueFormats();
  const bool varies = formats.Contains(TValueFormat::vfXPlaDevice) || formats.Contains(TValueFormat::vfYPlaDevice);
  WriteBigEndianWord(stream, varies ? 3 : 1);
  WriteBigEndianSmallInt(stream, x);
  WriteBigEndianSmallInt(stream, y);
  if (varies) {
    TTableOptimizer devices(stream, false);
    const auto interpolator = font->CreateGPOSValueInterpolator(values);
    for (TValueFormat field : {TValueFormat::vfXPlaDevice, TValueFormat::vfYPlaDevice})
      WriteBigEndianWord(stream, formats.Contains(field)
                                     ? StoreValueVariation(stream, field, devices, *font, *interpolator)
                                     : uint16_t{0});
    devices.ProcessAll(stream, 0);
  }
  return stream.Bytes();
}

uint16_t TGPOSXXXLookupSub::OptStoreAnchorEx(TStream&, int64_t aOffsetPos, TTableOptimizer& aOptimizer, bool aAllowNull,
                                             int aComponentIndex, bool aMark, const TAnchorClass* aAnchorClass,
                                             const TGlyphContainer* aGlyph) {
  std::vector<uint8_t> bytes = AnchorTableBytes(aAllowNull, aComponentIndex, aMark, aAnchorClass, aGlyph);
  if (bytes.empty()) return 0;
  return aOptimizer.OptStoreBytes(aOffsetPos, std::move(bytes));
}

// --- reading

void TGPOSMarkToXXXLookupSub::CreateAnchorClasses(TAnchorClassReferenceList& aList, int aCount) {
  for (TAnchorClass* c : Anchors().AnchorClasses().CreateUniqueClasses(aCount)) aList.Add(*c);
}

void TGPOSMarkToXXXLookupSub::CollectAnchorClasses(TAnchorClassReferenceList& aList) const {
  for (const auto& pair : fPairs->Items())
    if (pair->fAnchorClass && IndexOfClass(aList, pair->fAnchorClass) < 0) aList.Add(*pair->fAnchorClass);
}

std::vector<TGlyphContainer*> TGPOSMarkToXXXLookupSub::AddCoverageClass(const TOpenTypeCoverageTable& aCoverage) {
  TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  std::vector<TGlyphContainer*> glyphs;
  if (aCoverage.Count() < 2) {
    for (GlyphID id : aCoverage) {
      TGlyphClass* single = classes.ForceByGlyphId(Font().ValidGlyphId(id) ? id : 0);
      fBases->Add(single);
      glyphs.push_back(single->Count() ? single->Glyph(0) : nullptr);
    }
    return glyphs;
  }
  auto created = classes.AddGlyphClass(TGlyphClassSource::gcsFont, "");
  created->BuildFromCoverageTable(aCoverage);
  TGlyphClass* result = nullptr;
  if (classes.ForceByClass(std::move(created), result)) classes.CreateUniqueM2XClassName(*result, IsMarkToBase(), true);
  fBases->Add(result);
  glyphs = result->fGlyphs;
  return glyphs;
}

void TGPOSMarkToXXXLookupSub::LoadFromFontStream(TStream& aStream) {
  const int64_t start = aStream.Position();
  if (aStream.Remaining() < cHeaderSize) RaiseError("Mark attachment subtable truncated");
  const uint16_t format = ReadBigEndianWord(aStream);
  if (format != 1) throw EOTLFTableReaderException(SafeFormat("Unsupported Mark To Base format %d", {static_cast<int>(format)}));
  const uint16_t markCoverageOffset = ReadBigEndianWord(aStream);
  const uint16_t baseCoverageOffset = ReadBigEndianWord(aStream);
  const uint16_t classCount = ReadBigEndianWord(aStream);
  const uint16_t markArrayOffset = ReadBigEndianWord(aStream);
  const uint16_t baseArrayOffset = ReadBigEndianWord(aStream);
  // Each class becomes an anchor class of the font and a glyph class, and
  // empty arrays make the count free: it is held to the font's glyphs.
  if (classCount > Font().GlyphCount())
    throw EOTLFTableReaderException(SafeFormat("Invalid GPOS table: %d mark classes for a font of %d glyphs",
                                               {static_cast<int>(classCount), Font().GlyphCount()}));
  TOpenTypeCoverageTable markCoverage(fFeatureSet), baseCoverage(fFeatureSet);
  ReadSubtableCoverage(aStream, start, markCoverageOffset, markCoverage);
  ReadSubtableCoverage(aStream, start, baseCoverageOffset, baseCoverage);

  // The MarkArray, checked whole before anything is made of it.
  SeekSubtableChild(aStream, start, markArrayOffset, "MarkArray");
  const int64_t markArray = aStream.Position();
  const uint16_t markCount = ReadBigEndianWord(aStream);
  if (markCount != markCoverage.Count())
    throw EOTLFTableReaderException("Invalid GPOS table: MarkCount does not match CoverageCount");
  const std::vector<uint16_t> records = ReadSubtableWords(aStream, 2 * markCount, "MarkArray");
  for (int i = 0; i < markCount; ++i)
    if (records[2 * i] >= classCount)
      throw EOTLFTableReaderException(SafeFormat(
          "Invalid GPOS table: mark record %d has mark class %d, beyond markClassCount %d",
          {i, static_cast<int>(records[2 * i]), static_cast<int>(classCount)}));
  // The base side's counts and record block, checked the same way.
  SeekSubtableChild(aStream, start, baseArrayOffset, "BaseArray");
  const int64_t baseArray = aStream.Position();
  CheckBaseArray(aStream, baseCoverage, classCount);

  TAnchorClassReferenceList anchorClasses;
  CreateAnchorClasses(anchorClasses, classCount);
  TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  std::vector<std::unique_ptr<TGlyphClass>> markClasses;
  for (int k = 0; k < classCount; ++k) markClasses.push_back(classes.AddGlyphClass(TGlyphClassSource::gcsFont, ""));
  for (int i = 0; i < markCount; ++i) {
    TGlyphContainer* glyph = GlyphOfId(markCoverage[i]);
    const uint16_t markClass = records[2 * i];
    markClasses[markClass]->AddGlyph(glyph);
    if (const uint16_t offset = records[2 * i + 1]) {
      SeekSubtableChild(aStream, markArray, offset, "Mark anchor");
      ReadAnchor(aStream, glyph, 0, true, &anchorClasses[markClass]);
    }
  }
  for (int k = 0; k < classCount; ++k) {
    std::unique_ptr<TGlyphClass>& collected = markClasses[static_cast<size_t>(k)];
    TGlyphClass* result = nullptr;
    if (collected->Count() < 2) {
      if (collected->Count() == 0) continue;
      result = classes.ForceByGlyph(collected->Glyph(0));
    } else if (classes.ForceByClass(std::move(collected), result)) {
      classes.CreateUniqueM2XClassName(*result, IsMarkToBase(), false);
    }
    fMarks->Add(result);
    fPairs->ForceAnchor(result, &anchorClasses[k]);
  }
  aStream.SetPosition(baseArray);
  LoadBaseArray(aStream, baseCoverage, anchorClasses);
}

void TGPOSMarkToXXXLookupSub::CheckBaseArray(TStream& aStream, const TOpenTypeCoverageTable& aCoverage,
                                             int aClassCount) {
  const uint16_t baseCount = ReadBigEndianWord(aStream);
  if (baseCount != aCoverage.Count())
    throw EOTLFTableReaderException("Invalid GPOS table: BaseCount does not match CoverageCount");
  CheckFits(aStream, static_cast<int64_t>(baseCount) * aClassCount, "BaseArray");
}

void TGPOSMarkToLigatureLookupSub::CheckBaseArray(TStream& aStream, const TOpenTypeCoverageTable& aCoverage,
                                                  int aClassCount) {
  const int64_t array = aStream.Position();
  const uint16_t ligatureCount = ReadBigEndianWord(aStream);
  if (ligatureCount != aCoverage.Count())
    throw EOTLFTableReaderException("Invalid GPOS table: LigatureCount does not match CoverageCount");
  const std::vector<uint16_t> attaches = ReadSubtableWords(aStream, ligatureCount, "LigatureArray");
  for (uint16_t offset : attaches) {
    SeekSubtableChild(aStream, array, offset, "LigatureAttach");
    const uint16_t componentCount = ReadBigEndianWord(aStream);
    CheckFits(aStream, static_cast<int64_t>(componentCount) * aClassCount, "LigatureAttach");
  }
}

void TGPOSMarkToXXXLookupSub::LoadBaseArray(TStream& aStream, const TOpenTypeCoverageTable& aCoverage,
                                            const TAnchorClassReferenceList& aAnchorClasses) {
  const int64_t array = aStream.Position();
  const uint16_t baseCount = ReadBigEndianWord(aStream);
  if (baseCount != aCoverage.Count())
    throw EOTLFTableReaderException("Invalid GPOS table: BaseCount does not match CoverageCount");
  const int classCount = aAnchorClasses.Count();
  if (classCount == 0) return;
  CheckFits(aStream, static_cast<int64_t>(baseCount) * classCount, "BaseArray");
  const std::vector<uint16_t> offsets = ReadSubtableWords(aStream, baseCount * classCount, "BaseArray");
  const std::vector<TGlyphContainer*> glyphs = AddCoverageClass(aCoverage);
  for (int i = 0; i < baseCount; ++i) {
    if (!glyphs[static_cast<size_t>(i)]) continue;
    for (int k = 0; k < classCount; ++k)
      if (const uint16_t offset = offsets[static_cast<size_t>(i * classCount + k)]) {
        SeekSubtableChild(aStream, array, offset, "Base anchor");
        ReadAnchor(aStream, glyphs[static_cast<size_t>(i)], 0, false, &aAnchorClasses[k]);
      }
  }
}

void TGPOSMarkToLigatureLookupSub::LoadBaseArray(TStream& aStream, const TOpenTypeCoverageTable& aCoverage,
                                                 const TAnchorClassReferenceList& aAnchorClasses) {
  const int64_t array = aStream.Position();
  const uint16_t ligatureCount = ReadBigEndianWord(aStream);
  if (ligatureCount != aCoverage.Count())
    throw EOTLFTableReaderException("Invalid GPOS table: LigatureCount does not match CoverageCount");
  const std::vector<uint16_t> attaches = ReadSubtableWords(aStream, ligatureCount, "LigatureArray");
  const int classCount = aAnchorClasses.Count();
  if (classCount == 0) return;
  const std::vector<TGlyphContainer*> glyphs = AddCoverageClass(aCoverage);
  for (int i = 0; i < ligatureCount; ++i) {
    TGlyphContainer* glyph = glyphs[static_cast<size_t>(i)];
    if (!glyph) throw EOTLFTableReaderException("Invalid coverage in MarkToLigature BaseArray");
    SeekSubtableChild(aStream, array, attaches[static_cast<size_t>(i)], "LigatureAttach");
    const int64_t attach = aStream.Position();
    const uint16_t componentCount = ReadBigEndianWord(aStream);
    CheckFits(aStream, static_cast<int64_t>(componentCount) * classCount, "LigatureAttach");
    const std::vector<uint16_t> offsets = ReadSubtableWords(aStream, componentCount * classCount, "LigatureAttach");
    ILayoutFont& font = *fFeatureSet->fLayoutFont;
    if (font.GlyphLigatureComponentCount(glyph) < componentCount) font.SetGlyphLigatureComponentCount(glyph, componentCount);
    for (int c = 0; c < componentCount; ++c)
      for (int k = 0; k < classCount; ++k)
        if (const uint16_t offset = offsets[static_cast<size_t>(c * classCount + k)]) {
          SeekSubtableChild(aStream, attach, offset, "Ligature anchor");
          ReadAnchor(aStream, glyph, c, false, &aAnchorClasses[k]);
        }
  }
}

// --- writing

int TGPOSMarkToXXXLookupSub::GetBaseArraySize(const TGlyphClass& aBaseClass,
                                              const TAnchorClassReferenceList& aAnchorClasses) const {
  return 2 + aBaseClass.Count() * aAnchorClasses.Count() * 2;
}

int TGPOSMarkToLigatureLookupSub::GetBaseArraySize(const TGlyphClass& aBaseClass,
                                                   const TAnchorClassReferenceList& aAnchorClasses) const {
  int size = 2 + 2 * aBaseClass.Count();
  for (const TGlyphContainer* g : aBaseClass.fGlyphs) size += 2 + UsedComponentCount(g) * aAnchorClasses.Count() * 2;
  return size;
}

void TGPOSMarkToXXXLookupSub::SaveBaseArray(TStream& aStream, const TGlyphClass& aBaseClass,
                                            TTableOptimizer& aOptimizer,
                                            const TAnchorClassReferenceList& aAnchorClasses) {
  aOptimizer.fSubOffset = aStream.Position();
  WriteBigEndianWord(aStream, static_cast<uint16_t>(aBaseClass.Count()));
  for (const TGlyphContainer* g : aBaseClass.fGlyphs)
    for (int k = 0; k < aAnchorClasses.Count(); ++k) {
      const int64_t field = aStream.Position();
      WriteBigEndianWord(aStream, OptStoreAnchorEx(aStream, field, aOptimizer, true, 0, false, &aAnchorClasses[k], g));
    }
}

void TGPOSMarkToLigatureLookupSub::SaveBaseArray(TStream& aStream, const TGlyphClass& aBaseClass,
                                                 TTableOptimizer& aOptimizer,
                                                 const TAnchorClassReferenceList& aAnchorClasses) {
  aOptimizer.fSubOffset = aStream.Position();
  WriteBigEndianWord(aStream, static_cast<uint16_t>(aBaseClass.Count()));
  for (const TGlyphContainer* g : aBaseClass.fGlyphs) {
    // The LigatureAttach with its Anchor tables in one block.
    const int components = UsedComponentCount(g);
    if (components > 0xFFFF) RaiseError("Ligature attachment: %d components do not fit", {components});
    const int64_t head = 2 + 2 * static_cast<int64_t>(components) * aAnchorClasses.Count();
    TInlineChildren anchors(head);
    TMemoryStream attach;
    WriteBigEndianWord(attach, static_cast<uint16_t>(components));
    for (int c = 0; c < components; ++c)
      for (int k = 0; k < aAnchorClasses.Count(); ++k)
        WriteBigEndianWord(attach, anchors.Place(AnchorTableBytes(true, c, false, &aAnchorClasses[k], g)));
    anchors.WriteTo(attach);
    const int64_t field = aStream.Position();
    WriteBigEndianWord(aStream, aOptimizer.OptStoreBytes(field, attach.Bytes()));
  }
}

void TGPOSMarkToXXXLookupSub::SaveToFontStream(TStream& aStream, TTableOptimizer* aOptimizer) {
  TGlyphClass marks(fFeatureSet), bases(fFeatureSet);
  fMarks->GetFlatClass(marks, true);
  fBases->GetFlatClass(bases, true);
  marks.SortByGlyphId();
  bases.SortByGlyphId();
  if (marks.Count() > 0xFFFF || bases.Count() > 0xFFFF) RaiseError("Mark attachment: too many glyphs");
  TAnchorClassReferenceList used;
  CollectAnchorClasses(used);
  if (used.Count() > 0xFFFF) RaiseError("Mark attachment: too many anchor classes");
  WithOptimizer(aStream, aOptimizer, [&](TTableOptimizer& aOpt) {
    const int64_t subOffset = aOpt.fSubOffset;
    WriteBigEndianWord(aStream, 1);
    TOpenTypeCoverageTable markCoverage(fFeatureSet), baseCoverage(fFeatureSet);
    marks.BuildCoverageTable(markCoverage);
    bases.BuildCoverageTable(baseCoverage);
    WriteSubtableCoverageOffset(aStream, aOpt, markCoverage);
    WriteSubtableCoverageOffset(aStream, aOpt, baseCoverage);
    WriteBigEndianWord(aStream, static_cast<uint16_t>(used.Count()));
    // The MarkArray: per mark glyph its class among the used ones and its
    // mark anchor, the Anchor tables behind the records.
    TInlineChildren anchors(2 + 4 * static_cast<int64_t>(marks.Count()));
    TMemoryStream markArray;
    WriteBigEndianWord(markArray, static_cast<uint16_t>(marks.Count()));
    for (const TGlyphContainer* g : marks.fGlyphs) {
      const TAnchorClass* anchorClass = fPairs->AnchorClassByGlyph(g);
      WriteBigEndianWord(markArray, static_cast<uint16_t>(std::max(IndexOfClass(used, anchorClass), 0)));
      WriteBigEndianWord(markArray, anchors.Place(AnchorTableBytes(false, 0, true, anchorClass, g)));
    }
    anchors.WriteTo(markArray);
    WriteBigEndianWord(aStream, aOpt.OptStoreBytes(aStream.Position(), markArray.Bytes()));
    WriteBigEndianWord(aStream, cHeaderSize);
    SaveBaseArray(aStream, bases, aOpt, used);
    aOpt.fSubOffset = subOffset;
  });
}

}  // namespace vf
