// The binary form of the mark attachment subtables (MarkBasePos, MarkMarkPos
// and MarkLigPos format 1) and the Anchor tables that cursive attachment
// shares.
//
// Reading checks, before it creates a class or allocates anything, that every
// count agrees with its coverage, that each record block fits in the bytes
// that remain and that every mark class lies below markClassCount; a
// subtable that fails leaves the feature set as it was.
//
// Writing hands the child tables to the table optimizer: the coverages, the
// MarkArray and the BaseArray (Mark2Array) with their Anchor tables, and
// for mark-to-ligature the LigatureAttach tables of the LigatureArray that
// follows the 12-byte header; equal arrays are shared. A base or ligature
// component without an anchor of a class keeps a null offset, as it had
// when read: an Anchor table at (0, 0) would pull the marks of that class to
// the glyph's origin. Every mark record gets a table.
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

// Turns mark attachment subtables into glyph classes, anchor classes and per-master anchors, and
// writes them back. Loading first validates the MarkArray and the base side, then creates one
// anchor class per mark class, reads the mark anchors, and finally rereads the base side to attach
// its anchors. Saving flattens and sorts the glyphs, numbers the anchor classes in use and writes
// the header while the optimizer takes the child tables. Mark-to-ligature brings its own form of
// the base-side steps, because its anchors are stored per component.
constexpr int cHeaderSize = 12;

// The two-level index of a delta set in the item variation store. Outer and Inner mean something
// only while Valid is true; ReadAnchor tests it before each use.
struct TVariationIndex {
  bool Valid = false;
  uint16_t Outer = 0, Inner = 0;
};

// The device table at aStart + aOffset when it is a VariationIndex table.
TVariationIndex ReadVariationIndex(TStream& aStream, int64_t aStart, uint16_t aOffset) {
  // A zero offset means the coordinate has no device table, and the result stays invalid without
  // moving the stream.
  TVariationIndex index;
  if (aOffset == 0) return index;
  SeekSubtableChild(aStream, aStart, aOffset, "Anchor device");
  index.Outer = ReadBigEndianWord(aStream);
  index.Inner = ReadBigEndianWord(aStream);
  // The third word tells the table kinds apart: 0x8000 marks a VariationIndex table. In a hinting
  // device table the first two words are a size range, so they must not be used as indexes.
  index.Valid = ReadBigEndianWord(aStream) == 0x8000;
  return index;
}

// Compares addresses, not contents: two anchor classes with equal data stay distinct. Gives -1 for
// a class that is not in the list.
int IndexOfClass(const TAnchorClassReferenceList& aList, const TAnchorClass* aClass) {
  for (int i = 0; i < aList.Count(); ++i)
    if (&aList[i] == aClass) return i;
  return -1;
}

// aWords counts 16-bit words and is 64 bits wide, so that callers can pass the product of two
// 16-bit counts: 65535 * 65535 words is beyond 32 bits once doubled to bytes.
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
  // The stream has to stand on the first byte of the Anchor table, since the device offsets of
  // format 3 count from there.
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
  // The plain coordinates go to the default master before the format is looked at, so an anchor of
  // format 2 or of an unknown format still keeps its x and y; just the rest of the table is
  // ignored, with a warning.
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
  // Format 3 adds something here for a variable font alone; in a static font its device tables are
  // not read.
  if (format != 3 || !font || !font->GetIsVariable()) return;
  if (aStream.Remaining() < 4) RaiseError("Anchor table truncated: device offsets missing");
  // Both offsets are read before either is followed, because ReadVariationIndex moves the stream
  // away.
  const uint16_t xOffset = ReadBigEndianWord(aStream);
  const uint16_t yOffset = ReadBigEndianWord(aStream);
  const TVariationIndex dx = ReadVariationIndex(aStream, start, xOffset);
  const TVariationIndex dy = ReadVariationIndex(aStream, start, yOffset);
  std::vector<TVarTuple> tuples;
  if (dx.Valid) font->ApplicableTuples(dx.Outer, tuples);
  if (dy.Valid) font->ApplicableTuples(dy.Outer, tuples);
  for (const TVarTuple& tuple : tuples) {
    // A coordinate without a VariationIndex table gets delta 0, so it repeats the default value at
    // a master that exists for the other coordinate's sake.
    const int32_t deltaX = dx.Valid ? font->GetDelta(tuple, dx.Outer, dx.Inner) : 0;
    const int32_t deltaY = dy.Valid ? font->GetDelta(tuple, dy.Outer, dy.Inner) : 0;
    TFontMaster* master = font->ForceMaster(tuple, true);
    TOTGPOSAnchor& at = anchors.ForceAnchor(glyph, aAnchorClass, aMark, aComponentIndex, master);
    // Deltas are relative to the default master, while the anchor stores absolute coordinates: x =
    // 100 with a delta of -20 is kept as 80 at this master.
    at.fXCoord = static_cast<int16_t>(x + deltaX);
    at.fYCoord = static_cast<int16_t>(y + deltaY);
  }
}

// --- reading

void TGPOSMarkToXXXLookupSub::CreateAnchorClasses(TAnchorClassReferenceList& aList, int aCount) {
  for (TAnchorClass* c : Anchors().AnchorClasses().CreateUniqueClasses(aCount)) aList.Add(*c);
}

// Lists each anchor class once, in the order in which the pairs first mention it. SaveToFontStream
// writes the list's positions as mark class numbers, so MarkArray and base side must be given the
// same list.
void TGPOSMarkToXXXLookupSub::CollectAnchorClasses(TAnchorClassReferenceList& aList) const {
  for (const auto& pair : fPairs->Items())
    if (pair->fAnchorClass && IndexOfClass(aList, pair->fAnchorClass) < 0) aList.Add(*pair->fAnchorClass);
}

// Adds the covered glyphs to fBases as one class, or as a single class when there are fewer than
// two. Both LoadBaseArray methods index the returned glyphs by coverage index; an entry can be
// null when the single class is empty.
std::vector<TGlyphContainer*> TGPOSMarkToXXXLookupSub::AddCoverageClass(const TOpenTypeCoverageTable& aCoverage) {
  TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  std::vector<TGlyphContainer*> glyphs;
  if (aCoverage.Count() < 2) {
    for (GlyphID id : aCoverage) {
      // A glyph index the font lacks falls back to glyph 0.
      TGlyphClass* single = classes.ForceByGlyphId(Font().ValidGlyphId(id) ? id : 0);
      fBases->Add(single);
      glyphs.push_back(single->Count() ? single->Glyph(0) : nullptr);
    }
    return glyphs;
  }
  auto created = classes.AddGlyphClass(TGlyphClassSource::gcsFont, "");
  created->BuildFromCoverageTable(aCoverage);
  TGlyphClass* result = nullptr;
  // ForceByClass takes over the new class and sets result to the class to use from here on. A name
  // is generated just when it answers true.
  if (classes.ForceByClass(std::move(created), result)) classes.CreateUniqueM2XClassName(*result, IsMarkToBase(), true);
  fBases->Add(result);
  glyphs = result->fGlyphs;
  return glyphs;
}

void TGPOSMarkToXXXLookupSub::LoadFromFontStream(TStream& aStream) {
  const int64_t start = aStream.Position();
  // The header is six 16-bit words: the format, two coverage offsets, the class count and two
  // array offsets.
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
  // Kept because the mark anchor offsets count from the MarkArray, not from the subtable.
  const int64_t markArray = aStream.Position();
  const uint16_t markCount = ReadBigEndianWord(aStream);
  if (markCount != markCoverage.Count())
    throw EOTLFTableReaderException("Invalid GPOS table: MarkCount does not match CoverageCount");
  // Two words per mark, its class and then its anchor offset: mark 3 has its class in word 6 and
  // its offset in word 7.
  const std::vector<uint16_t> records = ReadSubtableWords(aStream, 2 * markCount, "MarkArray");
  for (int i = 0; i < markCount; ++i)
    if (records[2 * i] >= classCount)
      throw EOTLFTableReaderException(SafeFormat(
          "Invalid GPOS table: mark record %d has mark class %d, beyond markClassCount %d",
          {i, static_cast<int>(records[2 * i]), static_cast<int>(classCount)}));
  // The base side's counts and record block, checked the same way.
  SeekSubtableChild(aStream, start, baseArrayOffset, "BaseArray");
  const int64_t baseArray = aStream.Position();
  // Runs before the first class is created; it creates nothing itself and just moves the stream.
  CheckBaseArray(aStream, baseCoverage, classCount);

  TAnchorClassReferenceList anchorClasses;
  // Position k of this list stands for mark class k of the subtable, for the mark records as well
  // as for the columns of the base side.
  CreateAnchorClasses(anchorClasses, classCount);
  TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  std::vector<std::unique_ptr<TGlyphClass>> markClasses;
  // The vector owns these classes while they are being filled; below, those of two or more glyphs
  // are handed to ForceByClass.
  for (int k = 0; k < classCount; ++k) markClasses.push_back(classes.AddGlyphClass(TGlyphClassSource::gcsFont, ""));
  for (int i = 0; i < markCount; ++i) {
    TGlyphContainer* glyph = GlyphOfId(markCoverage[i]);
    const uint16_t markClass = records[2 * i];
    markClasses[markClass]->AddGlyph(glyph);
    // A null offset leaves the mark in its class without reading an anchor for it.
    if (const uint16_t offset = records[2 * i + 1]) {
      SeekSubtableChild(aStream, markArray, offset, "Mark anchor");
      ReadAnchor(aStream, glyph, 0, true, &anchorClasses[markClass]);
    }
  }
  for (int k = 0; k < classCount; ++k) {
    std::unique_ptr<TGlyphClass>& collected = markClasses[static_cast<size_t>(k)];
    TGlyphClass* result = nullptr;
    if (collected->Count() < 2) {
      // A mark class without glyphs gets neither an entry in fMarks nor a pair, so this load gives
      // CollectAnchorClasses no reason to list its anchor class on writing.
      if (collected->Count() == 0) continue;
      // One glyph is represented by its single class; the collected class is dropped with the
      // vector.
      result = classes.ForceByGlyph(collected->Glyph(0));
    } else if (classes.ForceByClass(std::move(collected), result)) {
      classes.CreateUniqueM2XClassName(*result, IsMarkToBase(), false);
    }
    fMarks->Add(result);
    fPairs->ForceAnchor(result, &anchorClasses[k]);
  }
  // The check and the mark anchors have moved the stream, and LoadBaseArray reads the array again
  // from its count.
  aStream.SetPosition(baseArray);
  LoadBaseArray(aStream, baseCoverage, anchorClasses);
}

void TGPOSMarkToXXXLookupSub::CheckBaseArray(TStream& aStream, const TOpenTypeCoverageTable& aCoverage,
                                             int aClassCount) {
  const uint16_t baseCount = ReadBigEndianWord(aStream);
  if (baseCount != aCoverage.Count())
    throw EOTLFTableReaderException("Invalid GPOS table: BaseCount does not match CoverageCount");
  // One offset per base and class: 10 bases with 3 classes need 60 bytes after the count.
  CheckFits(aStream, static_cast<int64_t>(baseCount) * aClassCount, "BaseArray");
}

void TGPOSMarkToLigatureLookupSub::CheckBaseArray(TStream& aStream, const TOpenTypeCoverageTable& aCoverage,
                                                  int aClassCount) {
  const int64_t array = aStream.Position();
  const uint16_t ligatureCount = ReadBigEndianWord(aStream);
  if (ligatureCount != aCoverage.Count())
    throw EOTLFTableReaderException("Invalid GPOS table: LigatureCount does not match CoverageCount");
  const std::vector<uint16_t> attaches = ReadSubtableWords(aStream, ligatureCount, "LigatureArray");
  // Each LigatureAttach table has a component count of its own, so the size can't be worked out
  // from the LigatureArray alone and every table is visited.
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
  // With no classes there is nothing to attach, and fBases is left without the covered glyphs.
  if (classCount == 0) return;
  // Done in 64 bits ahead of the int product in the next statement: 50000 bases by 50000 classes
  // would overflow an int.
  CheckFits(aStream, static_cast<int64_t>(baseCount) * classCount, "BaseArray");
  const std::vector<uint16_t> offsets = ReadSubtableWords(aStream, baseCount * classCount, "BaseArray");
  const std::vector<TGlyphContainer*> glyphs = AddCoverageClass(aCoverage);
  for (int i = 0; i < baseCount; ++i) {
    if (!glyphs[static_cast<size_t>(i)]) continue;
    // The offsets lie row by row, a base after the other: with 3 classes, base 2 and class 1 are
    // at 2 * 3 + 1 = 7.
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
    // Stricter than the base form, which passes over a missing glyph.
    if (!glyph) throw EOTLFTableReaderException("Invalid coverage in MarkToLigature BaseArray");
    SeekSubtableChild(aStream, array, attaches[static_cast<size_t>(i)], "LigatureAttach");
    // Ligature anchors count from their own LigatureAttach table, whereas the offsets to those
    // tables count from the LigatureArray.
    const int64_t attach = aStream.Position();
    const uint16_t componentCount = ReadBigEndianWord(aStream);
    CheckFits(aStream, static_cast<int64_t>(componentCount) * classCount, "LigatureAttach");
    const std::vector<uint16_t> offsets = ReadSubtableWords(aStream, componentCount * classCount, "LigatureAttach");
    ILayoutFont& font = *fFeatureSet->fLayoutFont;
    // The glyph's component count is raised but never lowered here: a glyph that has 3 keeps them
    // when this table stores 2.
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
  // The count word and the offset matrix, without the Anchor tables: 10 glyphs and 3 classes give
  // 2 + 60 = 62 bytes.
  return 2 + aBaseClass.Count() * aAnchorClasses.Count() * 2;
}

int TGPOSMarkToLigatureLookupSub::GetBaseArraySize(const TGlyphClass& aBaseClass,
                                                   const TAnchorClassReferenceList& aAnchorClasses) const {
  int size = 2 + 2 * aBaseClass.Count();
  // Adds a count word and an offset matrix per ligature. Two ligatures of 2 and 3 components with
  // 2 classes give 6 + 10 + 14 = 30 bytes, again without the Anchor tables.
  for (const TGlyphContainer* g : aBaseClass.fGlyphs) size += 2 + UsedComponentCount(g) * aAnchorClasses.Count() * 2;
  return size;
}

void TGPOSMarkToXXXLookupSub::SaveBaseArray(TStream& aStream, const TGlyphClass& aBaseClass,
                                            TTableOptimizer& aOptimizer,
                                            const TAnchorClassReferenceList& aAnchorClasses) {
  const std::vector<const TGlyphContainer*> glyphs(aBaseClass.fGlyphs.begin(), aBaseClass.fGlyphs.end());
  // The position handed over is that of the offset field itself, so nothing may be written between
  // taking it and writing the word.
  WriteBigEndianWord(aStream, static_cast<uint16_t>(aOptimizer.OptStoreBaseArray(aStream, aStream.Position(), *fFeatureSet,
                                                                                 aAnchorClasses, glyphs)));
}

void TGPOSMarkToLigatureLookupSub::SaveBaseArray(TStream& aStream, const TGlyphClass& aBaseClass,
                                                 TTableOptimizer& aOptimizer,
                                                 const TAnchorClassReferenceList& aAnchorClasses) {
  // The LigatureArray follows the header; its LigatureAttach tables are
  // child tables counted from it.
  const int64_t field = aStream.Position();
  // Holds the place of the offset until the array's position is known. As the last header field it
  // ends at byte 12, so the value filled in is 12.
  WriteBigEndianWord(aStream, 0);
  const int64_t array = aStream.Position();
  aStream.SetPosition(field);
  WriteBigEndianWord(aStream, static_cast<uint16_t>(array - fSubtableStart));
  aStream.SetPosition(array);
  const int64_t subOffset = aOptimizer.fSubOffset;
  // Moves the optimizer's base from the subtable to the LigatureArray while the LigatureAttach
  // offsets are stored. The former base is put back at the end, because the caller goes on using
  // the same optimizer.
  aOptimizer.fSubOffset = array;
  WriteBigEndianWord(aStream, static_cast<uint16_t>(aBaseClass.Count()));
  for (const TGlyphContainer* g : aBaseClass.fGlyphs) {
    const int components = UsedComponentCount(g);
    // The component count of a LigatureAttach table is a 16-bit word.
    if (components > 0xFFFF) RaiseError("Ligature attachment: %d components do not fit", {components});
    WriteBigEndianWord(aStream, static_cast<uint16_t>(aOptimizer.OptStoreLigatureAttach(
                                    aStream, aStream.Position(), *fFeatureSet, aAnchorClasses, g, components)));
  }
  aOptimizer.fSubOffset = subOffset;
}

void TGPOSMarkToXXXLookupSub::SaveToFontStream(TStream& aStream, TTableOptimizer* aOptimizer) {
  TGlyphClass marks(fFeatureSet), bases(fFeatureSet);
  fMarks->GetFlatClass(marks, true);
  fBases->GetFlatClass(bases, true);
  // Coverage tables list glyphs by ascending index, and the MarkArray and base side are matched to
  // them by position. Both sides are therefore sorted before the coverages and arrays are built
  // from them.
  marks.SortByGlyphId();
  bases.SortByGlyphId();
  // These limits, and the one on anchor classes below, keep the casts to 16-bit counts from
  // cutting off a value.
  if (marks.Count() > 0xFFFF || bases.Count() > 0xFFFF) RaiseError("Mark attachment: too many glyphs");
  TAnchorClassReferenceList used;
  CollectAnchorClasses(used);
  if (used.Count() > 0xFFFF) RaiseError("Mark attachment: too many anchor classes");
  WithOptimizer(aStream, aOptimizer, [&](TTableOptimizer& aOpt) {
    // Has to be set before the first word is written: the ligature form of SaveBaseArray subtracts
    // it to get the offset of its array.
    fSubtableStart = aStream.Position();
    WriteBigEndianWord(aStream, 1);
    TOpenTypeCoverageTable markCoverage(fFeatureSet), baseCoverage(fFeatureSet);
    marks.BuildCoverageTable(markCoverage);
    bases.BuildCoverageTable(baseCoverage);
    WriteSubtableCoverageOffset(aStream, aOpt, markCoverage);
    WriteSubtableCoverageOffset(aStream, aOpt, baseCoverage);
    WriteBigEndianWord(aStream, static_cast<uint16_t>(used.Count()));
    // The MarkArray: per mark glyph its class among the used ones and its
    // mark anchor.
    std::vector<const TGlyphContainer*> markGlyphs;
    // Runs parallel to markGlyphs: entry i is the anchor class that the pairs give for mark glyph
    // i.
    std::vector<const TAnchorClass*> markClasses;
    for (const TGlyphContainer* g : marks.fGlyphs) {
      markGlyphs.push_back(g);
      markClasses.push_back(fPairs->AnchorClassByGlyph(g));
    }
    WriteBigEndianWord(aStream, static_cast<uint16_t>(aOpt.OptStoreMarkArray(aStream, aStream.Position(), *fFeatureSet,
                                                                             used, markGlyphs, markClasses)));
    // Must stay the last step of the header, as the ligature form writes its array directly behind
    // this field.
    SaveBaseArray(aStream, bases, aOpt, used);
  });
}

}  // namespace vf
