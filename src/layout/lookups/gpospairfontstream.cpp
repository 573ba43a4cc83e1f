// The font forms of the pair adjustment subtable (PairPos formats 1 and 2)
// and the split of subtables that would outgrow 16-bit offsets.
#include <algorithm>
#include <atomic>
#include <map>
#include <unordered_map>

#include "foundation/stream.h"
#include "layout/flattoclass.h"
#include "layout/layoutfont.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/opentypecoveragetable.h"
#include "layout/opentypefeatureset.h"
#include "layout/tableoptimizer.h"

namespace vf {

namespace {

// The largest value that a 16-bit offset can hold. PrepareForSave splits a subtable whose measured
// size is above it, and SaveFormat1 refuses a PairSet offset above it.
constexpr int64_t cMaxSubtableSize = 0xFFFF;

// The numbers of the subtables made by splitting, over the whole run.
std::atomic<int> gAutoSplitCounter{0};

// The pairs that form one PairSet table (a run of the list), and the
// earlier table with the same content whose bytes it shares.
struct TPairSetTable {
  // Both pointers lead into the array of the pair list, so a table is valid just as long as that
  // list is not changed.
  const std::unique_ptr<TGPOSPair>* fBegin = nullptr;
  const std::unique_ptr<TGPOSPair>* fEnd = nullptr;
  int64_t fOffset = 0;
  // Points to another element of the same vector, which must not grow once the duplicates are
  // marked.
  const TPairSetTable* fUse = nullptr;

  size_t Size() const { return static_cast<size_t>(fEnd - fBegin); }
  // The first glyph is left out of the comparison, since a PairSet does not store it: two first
  // glyphs with the same second glyphs and values can use the same bytes.
  bool Matches(const TPairSetTable& aOther) const {
    if (Size() != aOther.Size()) return false;
    for (size_t i = 0; i < Size(); ++i) {
      const TGPOSPair &a = *fBegin[i], &b = *aOther.fBegin[i];
      if (a.fClassSecond->PrimaryGlyphIndex() != b.fClassSecond->PrimaryGlyphIndex() ||
          !a.fLayersFirst->Matches(*b.fLayersFirst) || !a.fLayersSecond->Matches(*b.fLayersSecond))
        return false;
    }
    return true;
  }
};

// For each table the first later one with the same content uses it.
void OptimizeDuplicates(std::vector<TPairSetTable>& aTables) {
  // Equal tables form a chain: if tables 0, 2 and 5 are equal, 2 uses 0 and 5 uses 2. SaveFormat1
  // goes through the tables in order, so the offset of 2 is known by the time 5 copies it.
  for (size_t i = 0; i < aTables.size(); ++i)
    for (size_t j = i + 1; j < aTables.size(); ++j)
      if (aTables[j].Matches(aTables[i])) {
        if (!aTables[j].fUse) aTables[j].fUse = &aTables[i];
        break;
      }
}

// The PairSet tables of a sorted list of glyph pairs: one per run of one
// first glyph, duplicates marked.
std::vector<TPairSetTable> PairSetTables(const TGPOSPairList& aPairs) {
  // Relies on the pairs of one first glyph standing side by side; a glyph that came back later
  // would get a second table. The pairs A B, A C, D B give two tables, one of the first two pairs
  // and one of the third.
  std::vector<TPairSetTable> tables;
  // No glyph has the index -2, so the first pair opens a table.
  int previous = -2;
  const TGlyphClass* previousClass = nullptr;
  const auto& items = aPairs.Items();
  const std::unique_ptr<TGPOSPair>* at = items.data();
  for (const auto& p : items) {
    const int first = p->fClassFirst == previousClass ? previous : p->fClassFirst->PrimaryGlyphIndex();
    previousClass = p->fClassFirst;
    if (first != previous) {
      if (!tables.empty()) tables.back().fEnd = at;
      tables.emplace_back().fBegin = at;
    }
    previous = first;
    ++at;
  }
  if (!tables.empty()) tables.back().fEnd = at;
  OptimizeDuplicates(tables);
  return tables;
}

void CheckCount(int aCount, const char* aWhat) {
  // The counts are written as 16-bit words: 65535 still fits, 65536 raises instead of being cut to
  // 0.
  if (aCount > 0xFFFF) RaiseFontExceptionFmt("Pair positioning: %d %s do not fit", {aCount, std::string(aWhat)});
}

// High byte first: 0x1234 is stored as 12 34. The position behind the word is returned so that
// calls can be chained; the caller has to provide the room.
uint8_t* PutWord(uint8_t* aAt, uint16_t aWord) {
  aAt[0] = static_cast<uint8_t>(aWord >> 8);
  aAt[1] = static_cast<uint8_t>(aWord & 0xFF);
  return aAt + 2;
}

// The fields of a value record without device offsets, as WriteValueRecord
// writes them: the default layer's placements and advances of the format.
uint8_t* PutPlainValueRecord(uint8_t* aAt, TValueFormats aFormat, const TGPOSValueLayers& aLayers) {
  if (aFormat.Empty()) return aAt;
  // A single layer is the default one, whatever its master.
  const TGPOSValueLayerMasterPrimary* def = aLayers.Count() == 1 ? &aLayers[0] : aLayers.DefaultMaster();
  // Without a default layer each field is written as 0, so the record keeps the length that the
  // format promises. A negative value goes out in two's complement: -50 becomes 0xFFCE.
  const auto field = [&](int16_t TOTGPOSValue::*aField) { return static_cast<uint16_t>(def ? def->fValue.*aField : 0); };
  if (aFormat.Contains(TValueFormat::vfXPlacement)) aAt = PutWord(aAt, field(&TOTGPOSValue::fXPlacement));
  if (aFormat.Contains(TValueFormat::vfYPlacement)) aAt = PutWord(aAt, field(&TOTGPOSValue::fYPlacement));
  if (aFormat.Contains(TValueFormat::vfXAdvance)) aAt = PutWord(aAt, field(&TOTGPOSValue::fXAdvance));
  if (aFormat.Contains(TValueFormat::vfYAdvance)) aAt = PutWord(aAt, field(&TOTGPOSValue::fYAdvance));
  return aAt;
}

}  // namespace

// --- reading

void TGPOSPairLookupSub::LoadFromFontStream(TStream& aStream) {
  RequireValueFont();
  // Taken before the format word, because the offsets in the subtable count from there. A format
  // other than 1 or 2 adds no pairs.
  const int64_t start = aStream.Position();
  const uint16_t format = ReadBigEndianWord(aStream);
  if (format == 1) LoadFormat1(aStream, start);
  if (format == 2) LoadFormat2(aStream, start);
}

void TGPOSPairLookupSub::LoadFormat1(TStream& aStream, int64_t aStart) {
  const uint16_t coverageOffset = ReadBigEndianWord(aStream);
  const TValueFormats format1 = ValueFormatsFromWord(ReadBigEndianWord(aStream));
  const TValueFormats format2 = ValueFormatsFromWord(ReadBigEndianWord(aStream));
  const uint16_t count = ReadBigEndianWord(aStream);
  const std::vector<uint16_t> offsets = ReadSubtableWords(aStream, count, "PairSet offsets");
  TOpenTypeCoverageTable coverage(fFeatureSet);
  ReadSubtableCoverage(aStream, aStart, coverageOffset, coverage);
  // Offsets and covered glyphs are matched by position, so a different count would leave one side
  // without a partner.
  if (coverage.Count() != count) RaiseError("Expecting coverage table to be the same size as number of kerning pairs");
  // A record is the second glyph's two bytes and the two values: with X advance alone in the first
  // format and an empty second format it takes 2 + 2 + 0 = 4 bytes.
  const int64_t recordSize = 2 + ValueFormatSize(format1) + ValueFormatSize(format2);
  for (int k = 0; k < count; ++k) {
    TGlyphClass* first = SingleClassOfId(coverage[k]);
    SeekSubtableChild(aStream, aStart, offsets[static_cast<size_t>(k)], "PairSet");
    // Device offsets of a format 1 record count from its PairSet table, so this position goes to
    // ReadValueRecord. In format 2 they count from the start of the subtable.
    const int64_t pairSet = aStream.Position();
    const uint16_t pairs = ReadBigEndianWord(aStream);
    // Checked before the first pair of the set is made, so a count that the remaining bytes cannot
    // cover adds nothing from this PairSet.
    if (pairs * recordSize > aStream.Remaining())
      RaiseError("PairSet table truncated: %d pairs stored, %d bytes remain", {static_cast<int>(pairs), aStream.Remaining()});
    for (int p = 0; p < pairs; ++p) {
      TGPOSPair* pair = AddPair(first, SingleClassOfId(ReadBigEndianWord(aStream)));
      pair->fLayersFirst->ReadValueRecord(aStream, pairSet, format1);
      pair->fLayersSecond->ReadValueRecord(aStream, pairSet, format2);
    }
  }
}

void TGPOSPairLookupSub::LoadFormat2(TStream& aStream, int64_t aStart) {
  const uint16_t coverageOffset = ReadBigEndianWord(aStream);
  const TValueFormats format1 = ValueFormatsFromWord(ReadBigEndianWord(aStream));
  const TValueFormats format2 = ValueFormatsFromWord(ReadBigEndianWord(aStream));
  const uint16_t classDef1Offset = ReadBigEndianWord(aStream);
  const uint16_t classDef2Offset = ReadBigEndianWord(aStream);
  const uint16_t class1Count = ReadBigEndianWord(aStream);
  const uint16_t class2Count = ReadBigEndianWord(aStream);
  const int glyphCount = Font().GlyphCount();
  TOpenTypeCoverageTable coverage(fFeatureSet);
  ReadSubtableCoverage(aStream, aStart, coverageOffset, coverage);

  const int64_t recordSize = ValueFormatSize(format1) + ValueFormatSize(format2);
  // Records of no bytes cost nothing to store: their counts are held to what
  // the font's glyphs can fill.
  if (recordSize == 0 && std::max(class1Count, class2Count) > glyphCount + 1)
    RaiseError("Pair positioning format 2: %d x %d classes of empty records for a font of %d glyphs",
               {static_cast<int>(class1Count), static_cast<int>(class2Count), glyphCount});

  TOTClassDef classDef1, classDef2;
  if (classDef1Offset != 0) {
    SeekSubtableChild(aStream, aStart, classDef1Offset, "ClassDef1");
    classDef1.LoadFromStream(aStream, glyphCount);
    // Makes the classes up to the stated count exist even if the table lists no glyph for them. A
    // class number beyond the count still makes the counts differ, and the method then returns
    // without adding pairs.
    classDef1.ForceClass(class1Count - 1);
    if (classDef1.GetClassCount() != class1Count) return;
    // Class 0: the covered glyphs that no other class lists.
    std::vector<bool> listed(static_cast<size_t>(std::max(glyphCount, 0)), false);
    for (int c = 1; c < classDef1.GetClassCount(); ++c)
      for (GlyphID g : classDef1.GetClass(c))
        if (g < listed.size()) listed[g] = true;
    TOTGlyphClass& class0 = classDef1.GetClass(0);
    // A ClassDef leaves class 0 to the glyphs it does not list, but just the covered ones can
    // start a pair. With coverage 5, 6, 7 and glyph 6 in class 1, class 0 becomes 5 and 7.
    class0.Clear();
    for (GlyphID g : coverage)
      if (g >= listed.size() || !listed[g]) class0.Add(g);
  }
  if (classDef1.GetClassCount() != class1Count) return;
  if (classDef2Offset != 0) {
    SeekSubtableChild(aStream, aStart, classDef2Offset, "ClassDef2");
    classDef2.LoadFromStream(aStream, glyphCount);
    classDef2.ForceClass(class2Count - 1);
  }
  if (classDef2.GetClassCount() != class2Count) return;

  // The header is eight words, 16 bytes. Reading the coverage and the class tables has moved the
  // stream away from the records that follow it.
  aStream.SetPosition(aStart + 16);
  if (int64_t{class1Count} * class2Count * recordSize > aStream.Remaining())
    RaiseError("Pair positioning format 2 truncated: %d x %d records stored, %d bytes remain",
               {static_cast<int>(class1Count), static_cast<int>(class2Count), aStream.Remaining()});
  TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  const auto force = [&](const TOTGlyphClass& aGlyphs) {
    TGlyphClass* cls = nullptr;
    if (classes.ForceByGlyphIds(aGlyphs, cls)) classes.CreateUniqueAutoClassName(*cls, "KernClass");
    return cls;
  };
  // Second classes are made when a pair first needs them, so a column without values creates none.
  std::vector<TGlyphClass*> seconds(class2Count, nullptr);
  for (int c1 = 0; c1 < class1Count; ++c1) {
    const TOTGlyphClass& glyphs1 = classDef1.GetClass(c1);
    TGlyphClass* first = glyphs1.Empty() ? nullptr : force(glyphs1);
    if (recordSize == 0) continue;  // records of no bytes hold no adjustment
    for (int c2 = 0; c2 < class2Count; ++c2) {
      TGPOSValueLayers value1(ValueFont()), value2(ValueFont());
      // Both values are read before the cell can be skipped: the records lie one behind the other,
      // and a cell left unread would shift the later ones.
      value1.ReadValueRecord(aStream, aStart, format1);
      value2.ReadValueRecord(aStream, aStart, format2);
      const TOTGlyphClass& glyphs2 = classDef2.GetClass(c2);
      if ((value1.AllEmpty() && value2.AllEmpty()) || !first || glyphs2.Empty()) continue;
      TGlyphClass*& second = seconds[static_cast<size_t>(c2)];
      if (!second) second = force(glyphs2);
      TGPOSPair* pair = AddPair(first, second);
      pair->fLayersFirst->TakeLayers(value1);
      pair->fLayersSecond->TakeLayers(value2);
    }
  }
}

// --- writing

void TGPOSPairLookupSub::SaveToFontStream(TStream& aStream, TTableOptimizer* aOptimizer) {
  // Saving can change the subtable: a format other than plsfClasses goes through PrepareFormat1,
  // which may break class pairs into glyph pairs in place.
  WithOptimizer(aStream, aOptimizer, [&](TTableOptimizer& aOpt) {
    if (fSaveFormat == TPairLookupSaveFormat::plsfClasses)
      SaveFormat2(aStream, aOpt);
    else
      SaveFormat1(aStream, aOpt);
  });
}

// Brings the list into the form that PairSetTables relies on. Breaking comes before sorting
// because it makes the glyph pairs that the sort has to place. A list that is already in order is
// left without that work.
void TGPOSPairLookupSub::PrepareFormat1() {
  if (RenumberIfInOrder(true)) return;
  BreakAllItems();
  SortItems();
  fItems->RemoveDuplicates();
}

void TGPOSPairLookupSub::SaveFormat1(TStream& aStream, TTableOptimizer& aOptimizer) {
  PrepareFormat1();
  const int64_t start = aStream.Position();
  TValueFormats format1, format2;
  GetValueFormats(format1, format2);
  TOpenTypeCoverageTable coverage(fFeatureSet);
  fItems->BuildCoverageTable(coverage);
  CheckCount(coverage.Count(), "first glyphs");
  WriteBigEndianWord(aStream, 1);
  WriteSubtableCoverageOffset(aStream, aOptimizer, coverage);
  WriteBigEndianWord(aStream, ValueFormatsToWord(format1));
  WriteBigEndianWord(aStream, ValueFormatsToWord(format2));
  WriteBigEndianWord(aStream, static_cast<uint16_t>(coverage.Count()));

  // One table for each first glyph, in the order of the list. The reader joins the k-th offset to
  // the k-th covered glyph, so this order has to agree with the coverage.
  std::vector<TPairSetTable> tables = PairSetTables(*fItems);

  const int64_t offsets = aStream.Position();
  // Words of 0 hold the places; the offsets are filled in at the end, when the tables have been
  // written.
  for (size_t i = 0; i < tables.size(); ++i) WriteBigEndianWord(aStream, 0);
  const int64_t savedBase = aOptimizer.fSubOffset;
  // Without device offsets nothing goes to the optimizer: the PairSet
  // tables are put together as bytes and written at once.
  const bool plain = ((ValueFormatsToWord(format1) | ValueFormatsToWord(format2)) & 0x00F0) == 0;
  std::vector<uint8_t> bytes;
  const int64_t record = 2 + ValueFormatSize(format1) + ValueFormatSize(format2);
  for (TPairSetTable& table : tables) {
    if (table.fUse) {
      table.fOffset = table.fUse->fOffset;
      continue;
    }
    table.fOffset = aStream.Position() - start;
    // Offsets to device tables count from the PairSet being written, so the optimizer's base moves
    // along with it. The old base is put back after the loop.
    aOptimizer.fSubOffset = aStream.Position();
    CheckCount(static_cast<int>(table.Size()), "pairs of one first glyph");
    if (plain) {
      // Three pairs with records of 4 bytes need 2 + 3 * 4 = 14 bytes.
      bytes.resize(2 + table.Size() * static_cast<size_t>(record));
      uint8_t* at = PutWord(bytes.data(), static_cast<uint16_t>(table.Size()));
      for (const auto* it = table.fBegin; it != table.fEnd; ++it) {
        const TGPOSPair* p = it->get();
        at = PutWord(at, static_cast<uint16_t>(p->fClassSecond->PrimaryGlyphIndex()));
        at = PutPlainValueRecord(at, format1, *p->fLayersFirst);
        at = PutPlainValueRecord(at, format2, *p->fLayersSecond);
      }
      aStream.WriteBuffer(bytes.data(), static_cast<size_t>(at - bytes.data()));
      continue;
    }
    WriteBigEndianWord(aStream, static_cast<uint16_t>(table.Size()));
    for (const auto* it = table.fBegin; it != table.fEnd; ++it) {
      const TGPOSPair* p = it->get();
      WriteBigEndianWord(aStream, static_cast<uint16_t>(p->fClassSecond->PrimaryGlyphIndex()));
      WriteValueRecord(aStream, format1, aOptimizer, *p->fLayersFirst);
      WriteValueRecord(aStream, format2, aOptimizer, *p->fLayersSecond);
    }
  }
  aOptimizer.fSubOffset = savedBase;
  const int64_t end = aStream.Position();
  aStream.SetPosition(offsets);
  for (const TPairSetTable& table : tables) {
    // Measuring tells the size; only a real write refuses what does not fit.
    if (table.fOffset > cMaxSubtableSize && !aOptimizer.fDummyMode)
      RaiseError("Pair positioning: PairSet offset %d does not fit into 16 bits", {static_cast<int>(table.fOffset)});
    // While measuring, an offset above 65535 is cut here; the number of bytes written stays right.
    WriteBigEndianWord(aStream, static_cast<uint16_t>(table.fOffset));
  }
  aStream.SetPosition(end);
}

void TGPOSPairLookupSub::SaveFormat2(TStream& aStream, TTableOptimizer& aOptimizer) {
  TGlyphClassReferenceList firsts(fFeatureSet), seconds(fFeatureSet);
  fItems->CollectClasses(firsts, seconds);
  // Both lists come with a leading entry for class 0. The first classes drop it, because the
  // coverage already limits them and class 0 can hold real glyphs; the second classes keep it as
  // the column for glyphs that no second class lists.
  firsts.Delete(0);
  // Has to come before a class number is used: the position in this list becomes the class number
  // in ClassDef1 and the row of the records.
  firsts.Sort4PairAdjustmentFormat2();
  CheckCount(firsts.Count(), "first classes");
  CheckCount(seconds.Count(), "second classes");

  TOTClassDef classDef1, classDef2;
  classDef1.ClearFull();
  const auto fill = [](TOTClassDef& aClassDef, int aClassId, const TGlyphClass& aClass) {
    aClassDef.ForceClass(aClassId);
    for (const TGlyphContainer* g : aClass.fGlyphs) aClassDef.AddSingle(aClassId, static_cast<GlyphID>(aClass.Font().GlyphIndex(g)));
  };
  for (int i = 0; i < firsts.Count(); ++i) fill(classDef1, i, *firsts[i]);
  for (int i = 1; i < seconds.Count(); ++i) fill(classDef2, i, *seconds[i]);
  std::vector<bool> covered(cMaxGlyphCount, false);
  TOpenTypeCoverageTable coverage(fFeatureSet);
  for (const TGlyphClass* c : firsts)
    for (const TGlyphContainer* g : c->fGlyphs) {
      const int index = c->Font().GlyphIndex(g);
      // A glyph may stand in several first classes but must appear once in the coverage. An index
      // below 0 or beyond the glyph limit is left out.
      if (index >= 0 && index < cMaxGlyphCount && !covered[static_cast<size_t>(index)]) {
        covered[static_cast<size_t>(index)] = true;
        coverage.Add(static_cast<GlyphID>(index));
      }
    }
  coverage.SortByGlyphIndex();

  TValueFormats format1, format2;
  GetValueFormats(format1, format2);
  WriteBigEndianWord(aStream, 2);
  WriteSubtableCoverageOffset(aStream, aOptimizer, coverage);
  WriteBigEndianWord(aStream, ValueFormatsToWord(format1));
  WriteBigEndianWord(aStream, ValueFormatsToWord(format2));
  WriteBigEndianWord(aStream, aOptimizer.OptStoreClassDefinition(aStream, aStream.Position(), classDef1));
  WriteBigEndianWord(aStream, aOptimizer.OptStoreClassDefinition(aStream, aStream.Position(), classDef2));
  WriteBigEndianWord(aStream, static_cast<uint16_t>(firsts.Count()));
  WriteBigEndianWord(aStream, static_cast<uint16_t>(seconds.Count()));

  // The first pair of every (first class, second class) cell: a class takes
  // the cell of the member equal to it.
  const auto positions = [](const TGlyphClassReferenceList& aList) {
    std::unordered_map<const TGlyphClass*, int> at;
    for (int i = 0; i < aList.Count(); ++i) at.emplace(aList[i], i);
    return at;
  };
  const auto firstAt = positions(firsts), secondAt = positions(seconds);
  std::unordered_map<const TGlyphClass*, int> firstOf, secondOf;
  // Finds a pair's row or column: by an earlier answer, then by the class object itself, then by
  // equal content. The answer is kept, a negative one too, so the search by content is made once
  // per class object.
  const auto cell = [](const TGlyphClassReferenceList& aList, const std::unordered_map<const TGlyphClass*, int>& aAt,
                       std::unordered_map<const TGlyphClass*, int>& aCache, const TGlyphClass* aClass) {
    auto it = aCache.find(aClass);
    if (it != aCache.end()) return it->second;
    auto own = aAt.find(aClass);
    const int index = own != aAt.end() ? own->second : aList.FindEqualClass(*aClass);
    aCache.emplace(aClass, index);
    return index;
  };
  const size_t columns = static_cast<size_t>(seconds.Count());
  std::vector<const TGPOSPair*> table(static_cast<size_t>(firsts.Count()) * columns, nullptr);
  for (const auto& p : fItems->Items()) {
    if (p->IsInvalid()) continue;
    const int f = cell(firsts, firstAt, firstOf, p->fClassFirst);
    const int s = cell(seconds, secondAt, secondOf, p->fClassSecond);
    if (f < 0 || s < 0) continue;
    // Rows are first classes: with 4 columns, first class 2 and second class 1 meet in slot 2 * 4
    // + 1 = 9. The first pair of a slot stays; later ones for the same slot are not written.
    const TGPOSPair*& slot = table[static_cast<size_t>(f) * columns + static_cast<size_t>(s)];
    if (!slot) slot = p.get();
  }
  for (const TGPOSPair* p : table) {
    if (p) {
      WriteValueRecord(aStream, format1, aOptimizer, *p->fLayersFirst);
      WriteValueRecord(aStream, format2, aOptimizer, *p->fLayersSecond);
    } else {
      // The reader finds a record by its position alone, so an empty cell has to take its full
      // size.
      WriteEmptyValueRecord(aStream, format1);
      WriteEmptyValueRecord(aStream, format2);
    }
  }
}

int64_t TGPOSPairLookupSub::MeasureFontSize() { return MeasureFontSize(false); }

// aPrepared tells that the pairs are already broken, sorted and free of duplicates. Without it the
// glyph pair formats are prepared here, so measuring can change the list.
int64_t TGPOSPairLookupSub::MeasureFontSize(bool aPrepared) {
  if (fSaveFormat != TPairLookupSaveFormat::plsfClasses) {
    // Glyph pairs without device tables: the size follows from the counts
    // of what SaveFormat1 writes (header, PairSet offsets, the PairSet
    // tables that share no earlier one's bytes, the coverage behind them),
    // with no trial write.
    if (!aPrepared) PrepareFormat1();
    TValueFormats format1, format2;
    GetValueFormats(format1, format2);
    // The mask covers the four device offset bits of a value format. If one is set, the size is
    // left to the trial write below.
    if (((ValueFormatsToWord(format1) | ValueFormatsToWord(format2)) & 0x00F0) == 0) {
      TOpenTypeCoverageTable coverage(fFeatureSet);
      fItems->BuildCoverageTable(coverage);
      CheckCount(coverage.Count(), "first glyphs");
      TMemoryStream coverageBytes;
      coverage.SaveToStream(coverageBytes);
      const std::vector<TPairSetTable> tables = PairSetTables(*fItems);
      const int64_t record = 2 + ValueFormatSize(format1) + ValueFormatSize(format2);
      // Ten bytes of header and a word per first glyph. Two first glyphs with 3 and 1 pairs and
      // records of 4 bytes make 10 + 4 + 14 + 6 = 34 bytes plus the coverage. A change in what
      // SaveFormat1 writes has to be repeated here.
      int64_t size = 10 + 2 * static_cast<int64_t>(tables.size()) + coverageBytes.Size();
      for (const TPairSetTable& table : tables) {
        if (table.fUse) continue;
        CheckCount(static_cast<int>(table.Size()), "pairs of one first glyph");
        size += 2 + record * static_cast<int64_t>(table.Size());
      }
      return size;
    }
  }
  TMemoryStream scratch;
  TTableOptimizer optimizer(scratch, 0);
  // In this mode SaveFormat1 does not refuse a PairSet offset that is too large, so an oversized
  // subtable can be measured instead of raising.
  optimizer.fDummyMode = true;
  SaveToFontStream(scratch, &optimizer);
  optimizer.ProcessAll(scratch);
  return scratch.Size();
}

// --- splitting

void TGPOSPairLookupSub::PrepareForSave() {
  bool prepared = false;
  if (fSaveFormat == TPairLookupSaveFormat::plsfSingle) {
    PrepareFormat1();
    prepared = true;
  }
  // Without a parent there is no list to put new subtables into, so the size is not checked.
  if (!fParent) return;
  // A list prepared for format 1 stays so through a split, which leaves
  // here a part of the pairs in their order and makes no new ones: it is
  // measured again as it is.
  while (fItems->Count() > 0 && MeasureFontSize(prepared) > cMaxSubtableSize) {
    // A split leaves fewer pairs here or raises, so the loop ends. It measures this subtable
    // alone, not the new parts behind it.
    Split();
    // A glyph pair format other than plsfSingle was prepared by the first measurement, so from
    // then on its list counts as prepared too.
    prepared = fSaveFormat != TPairLookupSaveFormat::plsfClasses;
  }
}

void TGPOSPairLookupSub::Split() {
  TFeatureSetLookupSubList& subs = fParent->SubTables();
  TGPOSPairLookupSub* parts[3];
  for (int k = 0; k < 3; ++k) {
    auto created = fParent->CreateSubTable();
    created->fName = SafeFormat("AutoSplit_%d", {gAutoSplitCounter.fetch_add(1)});
    // Right behind this subtable and in the order of k, so the parts take the place of the whole
    // among the lookup's subtables.
    parts[k] = static_cast<TGPOSPairLookupSub*>(subs.Insert(subs.IndexOf(this) + 1 + k, std::move(created)));
    parts[k]->fSaveFormat = fSaveFormat;
    parts[k]->fSpreadClasses = fSpreadClasses;
  }
  // By the first classes only: a shaper applies the first subtable whose
  // coverage holds a pair's first glyph (a class-based one answers even for
  // a second glyph it does not list), so every first glyph keeps all its
  // pairs in one part. A class equal to a listed one goes where that one
  // goes.
  TGlyphClassReferenceList firsts(fFeatureSet), seconds(fFeatureSet);
  fItems->CollectClasses(firsts, seconds);
  std::unordered_map<const TGlyphClass*, int> firstAt;
  for (int i = 0; i < firsts.Count(); ++i) firstAt.emplace(firsts[i], i);
  // Five listed classes give 2: positions 0 and 1 form the lower half, 2 to 4 the upper.
  const int halfFirst = firsts.Count() / 2;
  // A run of pairs of one first class asks once.
  const TGlyphClass* lastClass = nullptr;
  bool lastUpper = false;
  const auto upper = [&](const TGlyphClass* aClass) {
    // The test for null keeps the starting state, lastClass null and lastUpper false, from passing
    // for an answer.
    if (aClass == lastClass && aClass) return lastUpper;
    auto it = firstAt.find(aClass);
    // A class that is not listed is looked up by content and its answer kept. The -1 for null
    // falls into the lower half.
    if (it == firstAt.end()) it = firstAt.emplace(aClass, aClass ? firsts.FindEqualClass(*aClass) : -1).first;
    lastClass = aClass;
    lastUpper = it->second >= halfFirst;
    return lastUpper;
  };
  const int before = fItems->Count();
  TGPOSPairList* const targets[3] = {parts[0]->fItems.get(), parts[1]->fItems.get(), parts[2]->fItems.get()};
  fItems->MoveParts([&](const TGPOSPair& p) { return upper(p.fClassFirst) ? 1 : 0; }, targets);
  // A split that leaves every pair in one part cannot make the subtable
  // smaller: it would be split again for ever.
  int used = fItems->Count() > 0 ? 1 : 0;
  for (TGPOSPairLookupSub* part : parts) used += part->fItems->Count() > 0 ? 1 : 0;
  if (used < 2) {
    // The pairs come back and the new subtables go away before the error is raised, so the lookup
    // is not left half split.
    for (TGPOSPairLookupSub* part : parts) fItems->AppendFrom(*part->fItems);
    for (TGPOSPairLookupSub* part : parts) subs.Remove(part);
    RaiseError("Pair positioning subtable %s of %d pairs cannot be split to fit 65535 bytes", {fName, before});
  }
  // PrepareForSave stops at an empty list, so without this step the moved pairs would not be
  // measured by its loop.
  if (fItems->Count() == 0) fItems->AppendFrom(*parts[0]->fItems);
  for (TGPOSPairLookupSub* part : parts)
    if (part->fItems->Count() == 0) subs.Remove(part);
}

// --- overlapping classes

namespace {

// Glyphs cut by the classes that hold them: the glyphs that exactly the same
// classes hold form one piece. Glyphs the font lacks are left out.
struct TClassPieces {
  std::vector<std::vector<TGlyphContainer*>> Pieces;  // each by glyph index
  std::unordered_map<const TGlyphClass*, std::vector<int>> OfClass;

  // Classes A B and B C give three pieces: A held by the first, B by both, C by the second.
  // OfClass leads from the first class to the pieces of A and B. The pointers in aClasses have to
  // be distinct, or a class would get its pieces twice.
  explicit TClassPieces(const std::vector<const TGlyphClass*>& aClasses) {
    std::unordered_map<TGlyphContainer*, std::vector<int>> holders;
    std::vector<TGlyphContainer*> glyphs;
    for (int k = 0; k < static_cast<int>(aClasses.size()); ++k)
      for (TGlyphContainer* g : aClasses[static_cast<size_t>(k)]->fGlyphs) {
        if (!g) continue;
        std::vector<int>& held = holders[g];
        // glyphs keeps the order of first appearance; walking the unordered map instead would
        // number the pieces in no fixed order.
        if (held.empty()) glyphs.push_back(g);
        // k just grows, so a look at the last entry is enough to catch a glyph listed twice in one
        // class.
        if (held.empty() || held.back() != k) held.push_back(k);
      }
    std::map<std::vector<int>, int> pieceOf;
    for (TGlyphContainer* g : glyphs) {
      const auto [at, added] = pieceOf.try_emplace(holders[g], static_cast<int>(Pieces.size()));
      if (added) Pieces.emplace_back();
      Pieces[static_cast<size_t>(at->second)].push_back(g);
    }
    for (const auto& [holding, piece] : pieceOf)
      for (int k : holding) OfClass[aClasses[static_cast<size_t>(k)]].push_back(piece);
    if (aClasses.empty()) return;
    const ILayoutFont& font = aClasses.front()->Font();
    for (auto& piece : Pieces)
      std::stable_sort(piece.begin(), piece.end(), [&](const TGlyphContainer* a, const TGlyphContainer* b) {
        return font.GlyphIndex(a) < font.GlyphIndex(b);
      });
  }
};

TGlyphClass* PieceClass(TGlyphClassList& aClasses, const std::vector<TGlyphContainer*>& aGlyphs) {
  if (aGlyphs.size() == 1) return aClasses.ForceByGlyph(aGlyphs[0]);
  auto created = aClasses.AddGlyphClass(TGlyphClassSource::gcsAuto, std::string());
  for (TGlyphContainer* g : aGlyphs) created->AddGlyph(g);
  return RegisterAutoClass(aClasses, std::move(created), "PairClass");
}

// The counts are tested too because SpreadOverlappingClasses reads the first entry of both
// classes.
bool IsGlyphPair(const TGPOSPair& aPair) {
  return aPair.IsGlyphPair() && aPair.fClassFirst->Count() == 1 && aPair.fClassSecond->Count() == 1;
}

// Class pairs whose first glyphs are one subtable's, with the glyphs of
// their second classes and the class each was first seen in.
struct TPairGroup {
  std::vector<const TGPOSPair*> Pairs;
  std::unordered_map<const TGlyphContainer*, const TGlyphClass*> Seconds;
};

}  // namespace

// Rewrites the pairs so that in a class-based subtable no glyph lies in two first or two second
// classes, which format 2 cannot express. Glyph pairs go into one format 1 subtable; class pairs
// are grouped and cut into disjoint pieces, the earlier pair winning where they overlap. The first
// part replaces the content here and the others are inserted behind it. Returns the number of
// subtables added, 2 for three parts.
int TGPOSPairLookupSub::SpreadOverlappingClasses() {
  TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  std::vector<const TGPOSPair*> pairs;
  for (const auto& p : fItems->Items())
    if (!p->IsInvalid()) pairs.push_back(p.get());

  // Each first glyph's pairs by position, and the first glyphs that share a
  // class pair's first class joined into one set.
  std::unordered_map<const TGlyphContainer*, std::vector<size_t>> ofFirst;
  std::unordered_map<const TGlyphContainer*, size_t> node;
  std::vector<size_t> parent;
  // Follows parent to the number that stands for the whole set, shortening the path on the way.
  const auto root = [&](size_t aNode) {
    while (parent[aNode] != aNode) aNode = parent[aNode] = parent[parent[aNode]];
    return aNode;
  };
  for (size_t i = 0; i < pairs.size(); ++i) {
    const TGPOSPair& p = *pairs[i];
    // SIZE_MAX means that no glyph of this pair has been joined yet. The first glyph's set takes
    // in those of the rest: first classes A B and B C join A, B and C, while a class of D alone
    // stays apart. The class pairs of one first glyph thereby end up in one subtable.
    size_t joined = SIZE_MAX;
    for (const TGlyphContainer* g : p.fClassFirst->fGlyphs) {
      std::vector<size_t>& of = ofFirst[g];
      if (of.empty() || of.back() != i) of.push_back(i);
      if (!g || IsGlyphPair(p)) continue;
      const auto [at, added] = node.try_emplace(g, parent.size());
      if (added) parent.push_back(parent.size());
      const size_t r = root(at->second);
      if (joined == SIZE_MAX)
        joined = r;
      else
        parent[r] = joined;
    }
  }

  // Glyph pairs that no earlier pair hides; the first glyphs of glyph pairs
  // that no class pair holds.
  std::vector<const TGPOSPair*> exceptions;
  std::vector<TGlyphContainer*> alone;
  std::unordered_map<const TGlyphContainer*, bool> seenAlone;
  std::vector<std::vector<const TGPOSPair*>> sets;  // the class pairs of each set of first glyphs
  std::unordered_map<size_t, size_t> setOf;
  for (size_t i = 0; i < pairs.size(); ++i) {
    const TGPOSPair& p = *pairs[i];
    if (IsGlyphPair(p)) {
      TGlyphContainer* first = p.fClassFirst->fGlyphs[0];
      const TGlyphContainer* second = p.fClassSecond->fGlyphs[0];
      bool hidden = false;
      // The positions ascend, so the loop can stop at i. If the class pair A with V W comes before
      // the glyph pair A V, the glyph pair is hidden and dropped; if it comes after, the glyph
      // pair is kept as an exception.
      for (size_t j : ofFirst[first]) {
        if (j >= i) break;
        hidden = pairs[j]->fClassSecond->ContainsGlyph(second);
        if (hidden) break;
      }
      if (!hidden) exceptions.push_back(&p);
      // node is complete here, since the loop before has gone through the class pairs. seenAlone
      // keeps a first glyph of several pairs from being listed twice.
      if (first && !node.count(first) && seenAlone.emplace(first, true).second) alone.push_back(first);
      continue;
    }
    const auto held = std::find_if(p.fClassFirst->fGlyphs.begin(), p.fClassFirst->fGlyphs.end(),
                                   [](const TGlyphContainer* g) { return g != nullptr; });
    if (held == p.fClassFirst->fGlyphs.end()) continue;
    // The glyphs of a first class share one root, so its first glyph that is not null can stand
    // for the class. The joins have to be finished for this, hence the second loop over the pairs.
    const auto [at, added] = setOf.try_emplace(root(node.at(*held)), sets.size());
    if (added) sets.emplace_back();
    sets[at->second].push_back(&p);
  }

  // Each set into the first group whose second glyphs its second classes
  // do not cut.
  std::vector<TPairGroup> groups;
  for (const auto& set : sets) {
    const auto fits = [&](const TPairGroup& aGroup) {
      for (const TGPOSPair* p : set)
        for (const TGlyphContainer* g : p->fClassSecond->fGlyphs) {
          const auto at = aGroup.Seconds.find(g);
          // Classes are compared as objects. If the group holds V and W under one class, a set
          // whose second class is W Y does not fit, because W would belong to two columns.
          if (at != aGroup.Seconds.end() && at->second != p->fClassSecond) return false;
        }
      return true;
    };
    auto group = std::find_if(groups.begin(), groups.end(), fits);
    if (group == groups.end()) group = groups.emplace(groups.end());
    for (const TGPOSPair* p : set) {
      group->Pairs.push_back(p);
      for (const TGlyphContainer* g : p->fClassSecond->fGlyphs) group->Seconds.try_emplace(g, p->fClassSecond);
    }
  }

  const auto copy = [&](TGlyphClass* aFirst, TGlyphClass* aSecond, const TGPOSPair* aSource) {
    auto created = std::make_unique<TGPOSPair>(fFeatureSet, aFirst, aSecond);
    if (aSource) {
      created->fLayersFirst->Assign(*aSource->fLayersFirst);
      created->fLayersSecond->Assign(*aSource->fLayersSecond);
    }
    return created;
  };
  struct TPart {
    TPairLookupSaveFormat Format;
    std::vector<std::unique_ptr<TGPOSPair>> Pairs;
  };
  std::vector<TPart> parts;
  // The exceptions come first: a format 1 subtable lets the shaper go on when it does not list the
  // second glyph, while a class-based one in front would answer for the first glyph and hide them.
  if (!exceptions.empty()) {
    TPart& part = parts.emplace_back(TPart{TPairLookupSaveFormat::plsfSingle, {}});
    for (const TGPOSPair* p : exceptions) part.Pairs.push_back(copy(p->fClassFirst, p->fClassSecond, p));
  }
  for (const TPairGroup& group : groups) {
    std::vector<const TGlyphClass*> firsts, seconds;
    std::unordered_map<const TGlyphClass*, bool> listedFirst, listedSecond;
    for (const TGPOSPair* p : group.Pairs) {
      if (listedFirst.emplace(p->fClassFirst, true).second) firsts.push_back(p->fClassFirst);
      if (listedSecond.emplace(p->fClassSecond, true).second) seconds.push_back(p->fClassSecond);
    }
    const TClassPieces rows(firsts), columns(seconds);
    const size_t width = columns.Pieces.size();
    // One cell for each row piece and column piece, row after row: with 3 columns, row 1 and
    // column 2 meet in cell 5. Pairs are entered in list order and a taken cell is kept, so the
    // earlier pair decides.
    std::vector<const TGPOSPair*> cells(rows.Pieces.size() * width, nullptr);
    for (const TGPOSPair* p : group.Pairs) {
      const auto r = rows.OfClass.find(p->fClassFirst);
      const auto c = columns.OfClass.find(p->fClassSecond);
      if (r == rows.OfClass.end() || c == columns.OfClass.end()) continue;
      for (int row : r->second)
        for (int column : c->second) {
          const TGPOSPair*& cell = cells[static_cast<size_t>(row) * width + static_cast<size_t>(column)];
          if (!cell) cell = p;
        }
    }
    TPart& part = parts.emplace_back(TPart{TPairLookupSaveFormat::plsfClasses, {}});
    std::vector<TGlyphClass*> columnClasses(width, nullptr);
    for (size_t row = 0; row < rows.Pieces.size(); ++row) {
      TGlyphClass* first = nullptr;
      for (size_t column = 0; column < width; ++column) {
        const TGPOSPair* cell = cells[row * width + column];
        if (!cell) continue;
        // Classes are made when a cell first needs them, so a piece without filled cells registers
        // none.
        if (!first) first = PieceClass(classes, rows.Pieces[row]);
        if (!columnClasses[column]) columnClasses[column] = PieceClass(classes, columns.Pieces[column]);
        part.Pairs.push_back(copy(first, columnClasses[column], cell));
      }
    }
  }
  // The first glyphs of glyph pairs alone: a row of no values.
  if (!alone.empty() && !groups.empty() && !parts.back().Pairs.empty()) {
    TPart& last = parts.back();
    // A pair has to name a second class; that of the part's first pair is taken, so no column is
    // added. With a null source no values are copied.
    last.Pairs.push_back(copy(PieceClass(classes, alone), last.Pairs.front()->fClassSecond, nullptr));
  }

  // pairs, groups and exceptions point at the old pairs, so the list must not be cleared before
  // the copies are made.
  fItems->Clear();
  fSaveFormat = TPairLookupSaveFormat::plsfSingle;
  if (parts.empty()) return 0;
  TFeatureSetLookupSubList& subs = fParent->SubTables();
  for (size_t k = 0; k < parts.size(); ++k) {
    TGPOSPairLookupSub* target = this;
    if (k > 0) {
      auto created = fParent->CreateSubTable();
      created->fName = SafeFormat("AutoSplit_%d", {gAutoSplitCounter.fetch_add(1)});
      // Part k goes k places behind this subtable, which keeps the exceptions in front of the
      // class-based parts.
      target = static_cast<TGPOSPairLookupSub*>(subs.Insert(subs.IndexOf(this) + static_cast<int>(k), std::move(created)));
    }
    target->fSaveFormat = parts[k].Format;
    target->fSpreadClasses = parts[k].Format == TPairLookupSaveFormat::plsfClasses;
    for (auto& p : parts[k].Pairs) target->fItems->Add(std::move(p));
  }
  return static_cast<int>(parts.size()) - 1;
}

}  // namespace vf
