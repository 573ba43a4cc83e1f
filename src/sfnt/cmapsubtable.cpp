/*
 * Reads one cmap subtable in formats 0, 2, 4, 6, 12, 13 and 14 into a list of character-to-glyph
 * mappings, or of variation sequences for format 14, edits that list, and writes it back. Loading
 * copies the subtable's bytes into memory, and a reader per format passes what it finds through a
 * sink that checks glyph indexes and limits the total. Saving sorts the mappings and drops
 * repeats, then writes the format Word; the per-format writers count on both, as they search the
 * sorted list and take the subtable to start two bytes before the current position. Lengths are
 * patched in last, so the output stream must allow seeking back.
 */
#include "sfnt/cmapsubtable.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "fontdata/fontreferencetables.h"
#include "fontdata/streamprimitives.h"

namespace vf {

// The sort is stable, so of several mappings for one character the one added first stays first.
// SortUnique relies on this to decide which repeat survives.
void TCharacterToGlyphIndexMappings::SortTheMappings() {
  std::stable_sort(fItems.begin(), fItems.end(),
                   [](const auto& a, const auto& b) { return a.Character < b.Character; });
}

namespace {

constexpr int64_t kMaxMappings = 0x110000;  // one per code point
constexpr int32_t kMaxCodePoint = 0x10FFFF;

// The bytes of one subtable, copied from the stream; reads outside them are
// answered by Has() before they are made.
class TSubtableBytes {
public:
  // Takes the smaller of what the stream still holds and aMaxLength, so a length field larger than
  // the stream costs no extra memory. A negative result becomes an empty buffer, and no read is
  // then made.
  TSubtableBytes(TStream& aStream, int64_t aMaxLength) {
    const int64_t n = std::min(aStream.Remaining(), aMaxLength);
    fBytes.resize(static_cast<size_t>(std::max<int64_t>(n, 0)));
    if (!fBytes.empty()) aStream.ReadBuffer(fBytes.data(), fBytes.size());
  }
  int64_t Size() const { return static_cast<int64_t>(fBytes.size()); }
  // The sum is taken in 64 bits, so a 32-bit offset from the file plus a count cannot wrap round
  // to a small value and pass the test.
  bool Has(int64_t aOffset, int64_t aCount) const { return aOffset >= 0 && aCount >= 0 && aOffset + aCount <= Size(); }
  uint8_t U8(int64_t o) const { return fBytes[static_cast<size_t>(o)]; }
  // Big-endian, as are U24 and U32: bytes 01 02 give 0x0102. None of these check the range, so the
  // caller must have asked Has() for the whole field first.
  uint16_t U16(int64_t o) const { return static_cast<uint16_t>((U8(o) << 8) | U8(o + 1)); }
  uint32_t U24(int64_t o) const { return (static_cast<uint32_t>(U8(o)) << 16) | (U8(o + 1) << 8) | U8(o + 2); }
  uint32_t U32(int64_t o) const { return (static_cast<uint32_t>(U16(o)) << 16) | U16(o + 2); }
  // A Word that may lie outside the bytes: 0 there.
  uint16_t U16OrZero(int64_t o) const { return Has(o, 2) ? U16(o) : 0; }

private:
  std::vector<uint8_t> fBytes;
};

constexpr uint16_t kNoFormat = 0xFFFF;  // before the format Word is read

[[noreturn]] void RaiseCutShort(int aFormat) {
  if (aFormat == kNoFormat) RaiseFontException("A cmap subtable is cut short.");
  RaiseFontExceptionFmt("Cmap subtable format %d is cut short.", {aFormat});
}

// Adds mappings after the glyph check and within the mapping budgets: the
// subtable's own (one per code point) and the caller's.
class TMappingSink {
public:
  // Keeps references to the list and to the caller's budget, so both must outlive the sink. With
  // aNumGlyphs 0 the glyph count is taken as unknown, and just the 16-bit limit on glyph indexes
  // applies.
  TMappingSink(TCharacterToGlyphIndexMappings& aList, int aFormat, int aNumGlyphs, int64_t& aBudget)
      : fList(aList), fFormat(aFormat), fNumGlyphs(aNumGlyphs), fBudget(aBudget) {}
  // The count of invalid glyph indexes, when more than the first was met.
  void Finish() const {
    // Add has already reported the first invalid glyph by itself, so a total is worth giving from
    // the second on.
    if (fInvalid > 1)
      ReportFontWarningFmt("[cmap encoding format %d] %d characters map to invalid glyph indexes.", {fFormat, fInvalid});
  }
  // False once a budget is spent; every mapping tried counts, kept or not.
  bool Add(int64_t aCharacter, int64_t aGlyph) {
    // Once set, this flag ends further calls at once. Readers that ignore the result of Add
    // therefore do not repeat the warning.
    if (fFull) return false;
    if (++fTried > kMaxMappings) {
      ReportFontWarningFmt("[cmap encoding format %d] more mappings than code points; the rest is ignored.", {fFormat});
      fFull = true;
      return false;
    }
    if (fBudget <= 0) {
      ReportFontWarningFmt("[cmap encoding format %d] the cmap table maps more characters than its size allows; the rest is ignored.", {fFormat});
      fFull = true;
      return false;
    }
    // Charged before the glyph check, so a subtable full of invalid glyphs uses up the budget as
    // fast as a valid one and the work stays bounded.
    --fBudget;
    // The second test is needed even when the glyph count is unknown: a format 12 group can count
    // its glyph up past 0xFFFF, and the cast below would wrap 0x10005 to glyph 5.
    if ((fNumGlyphs != 0 && aGlyph >= fNumGlyphs) || aGlyph > 0xFFFF) {
      if (++fInvalid == 1)
        ReportFontWarningFmt("[cmap encoding format %d] A character maps to an invalid glyphindex %d.", {fFormat, aGlyph});
      // An invalid glyph drops this one mapping but lets the reader go on; false is kept for a
      // spent budget.
      return true;
    }
    fList.Add({static_cast<int32_t>(aCharacter), static_cast<uint16_t>(aGlyph)});
    return true;
  }

private:
  TCharacterToGlyphIndexMappings& fList;
  int fFormat;
  int fNumGlyphs;
  int64_t& fBudget;
  int64_t fTried = 0;
  int64_t fInvalid = 0;
  bool fFull = false;
};

// The largest reach of each format's offsets from the subtable start.
int64_t MaxSubtableReach(uint16_t aFormat) {
  switch (aFormat) {
    case 0: return 6 + 256;
    case 2: return 6 + 512 + 0x10000 + 8 + 0x10000 + 512;
    case 4: return 16 + 8 * 0x8000 + 0x10000 + 0x20000;
    case 6: return 10 + 2 * 0x10000;
    case 12: case 13: case 14: return INT64_MAX;  // their 32-bit length, read first
    // Just the format Word; ReadBody reads nothing more of an unknown format.
    default: return 2;
  }
}

void ReadFormat0(const TSubtableBytes& b, TMappingSink& sink, uint32_t& aLanguage) {
  if (!b.Has(0, 6)) RaiseCutShort(0);
  const int length = b.U16(2);
  aLanguage = b.U16(4);
  // The language is already stored at this point, so an empty subtable still keeps it.
  if (length <= 6) {
    ReportFontWarningFmt("Cmap Format 0 seems to be empty as the length value is %d bytes", {length});
    return;
  }
  int codes = length - 6;
  if (length >= 263) {
    ReportFontWarningFmt("Length Cmap Format 0 is limited to 256 glyphs, while this table has a length value of %d bytes", {length});
    codes = 256;
  }
  // A length of 10 announces 4 codes, but if the stream ended after 8 bytes just 2 are read. The
  // difference cannot be negative, since the six header bytes were checked above.
  codes = static_cast<int>(std::min<int64_t>(codes, b.Size() - 6));
  for (int c = 0; c < codes; ++c) sink.Add(c, b.U8(6 + c));
}

// The high byte of a character picks a key, the key is the byte offset of an 8-byte sub-header,
// and the sub-header describes a run of low bytes and where their glyphs lie.
void ReadFormat2(const TSubtableBytes& b, TMappingSink& sink, uint32_t& aLanguage) {
  if (!b.Has(0, 6)) RaiseCutShort(2);
  const int length = b.U16(2);
  aLanguage = b.U16(4);
  if (length < 512) return;
  if (!b.Has(6, 512)) RaiseCutShort(2);
  constexpr int64_t kHeaders = 6 + 512;
  bool keyZeroSeen = false;
  for (int h = 0; h < 256; ++h) {
    const int key = b.U16(6 + 2 * h);
    if (key == 0) {
      // Key 0 stands both for the first sub-header and for high bytes that have none; the writer
      // stores it for both. So the first high byte with key 0 is read through that sub-header and
      // later ones are passed over.
      if (keyZeroSeen) continue;
      keyZeroSeen = true;
    }
    const int64_t header = kHeaders + key;
    if (!b.Has(header, 8)) {
      ReportFontWarningFmt("[cmap encoding format 2] sub-header %d lies outside the subtable.", {h});
      continue;
    }
    const int firstCode = b.U16(header);
    const int entryCount = b.U16(header + 2);
    // Signed: 0xFFFE means -2, so a stored glyph 5 becomes 3.
    const int idDelta = static_cast<int16_t>(b.U16(header + 4));
    const int64_t rangeField = header + 6;
    const int64_t idRangeOffset = b.U16(rangeField);
    // Positions past low byte 255 name no character of this high byte.
    const int entries = std::min(entryCount, std::max(0, 256 - firstCode));
    for (int j = 0; j < entries; ++j) {
      // idRangeOffset counts from its own field, not from the start of the subtable, which is why
      // rangeField is the base. An address outside the bytes reads as 0 and is skipped like a
      // missing glyph.
      const uint16_t v = b.U16OrZero(rangeField + idRangeOffset + 2 * j);
      if (v == 0) continue;
      // The delta is added modulo 65536, and not to a stored 0, which marks a missing character.
      // High byte 0x81, firstCode 0x40 and j = 2 give character 0x8142.
      sink.Add(h * 256 + firstCode + j, (v + idDelta) & 0xFFFF);
    }
  }
}

void ReadFormat4(const TSubtableBytes& b, TMappingSink& sink, uint32_t& aLanguage) {
  if (!b.Has(0, 14)) RaiseCutShort(4);
  aLanguage = b.U16(4);
  // The field holds twice the number of segments.
  const int segCount = b.U16(6) / 2;
  uint16_t searchRange, entrySelector, rangeShift;
  // The three search fields can be derived from segCount, so the stored ones are compared and
  // reported but not used for reading.
  CalcBinarySearchHeader(segCount, 2, searchRange, entrySelector, rangeShift);
  const auto integrity = [](const char* aFormat, int aFound, int aExpected) {
    if (aFound != aExpected) ReportFontWarningFmt(aFormat, {aFound, aExpected});
  };
  integrity("Integrity: Cmap SubtableFormat4 SearchRange not correct (%d should be %d).", b.U16(8), searchRange);
  integrity("Integrity: Cmap SubtableFormat4 EntrySelector not correct (%d should be %d).", b.U16(10), entrySelector);
  integrity("Integrity: Cmap SubtableFormat4 RangeShift not correct (%d should be %d).", b.U16(12), rangeShift);
  if (segCount == 0) RaiseFontException("Cmap Format 4 NumberOfSegments=0 !");
  // Four parallel arrays of Words, with a pad Word after the first. For two segments the end codes
  // start at 14, start codes at 20, deltas at 24 and range offsets at 28.
  const int64_t ends = 14, starts = ends + 2 * segCount + 2, deltas = starts + 2 * segCount,
                ranges = deltas + 2 * segCount;
  // Covers all four arrays and the pad Word, so the loop below can read them unchecked. Glyph
  // array reads are not covered and go through U16OrZero.
  if (!b.Has(ends, 8 * segCount + 2)) RaiseCutShort(4);
  if (const int pad = b.U16(starts - 2); pad != 0)
    ReportFontWarningFmt("[cmap encoding format 4] ReservedPad in cmap should be 0 but is %d", {pad});
  // Stops before the last segment, which is taken to be the closing 0xFFFF segment that
  // WriteFormat4 also adds.
  for (int i = 0; i + 1 < segCount; ++i) {
    const int end = b.U16(ends + 2 * i), start = b.U16(starts + 2 * i);
    const int delta = b.U16(deltas + 2 * i);
    const int64_t rangeField = ranges + 2 * i;
    const int rangeOffset = b.U16(rangeField);
    // The counter is an int, so a segment ending at 0xFFFF still ends the loop; a 16-bit counter
    // would wrap to 0 and run on.
    for (int c = start; c <= end; ++c) {
      int glyph;
      if (rangeOffset == 0) {
        // Modulo 65536: character 0x41 with delta 0xFFE3 gives 0x10024, cut to glyph 0x24.
        glyph = (c + delta) & 0xFFFF;
      } else {
        // As in format 2, the offset counts from its own field. A stored 0 stays glyph 0 without
        // the delta, but unlike in format 2 the mapping is still added.
        const uint16_t v = b.U16OrZero(rangeField + rangeOffset + 2 * (c - start));
        glyph = v == 0 ? 0 : (v + delta) & 0xFFFF;
      }
      // Segments may overlap and name the same characters again and again, so reading must end
      // here once a budget is spent.
      if (!sink.Add(c, glyph)) return;
    }
  }
}

void ReadFormat6(const TSubtableBytes& b, TMappingSink& sink, uint32_t& aLanguage) {
  if (!b.Has(0, 6)) RaiseCutShort(6);
  aLanguage = b.U16(4);
  // A zero length is accepted as an empty subtable, before firstCode and the count are required to
  // be present.
  if (b.U16(2) == 0) return;
  if (!b.Has(6, 4)) RaiseCutShort(6);
  const int firstCode = b.U16(6);
  int count = b.U16(8);
  if (!b.Has(10, 2 * count)) {
    ReportFontWarningFmt("[cmap encoding format 6] %d glyphs do not fit in the subtable.", {count});
    // Keeps the glyphs that are there: 15 bytes hold the 10-byte header and two whole glyphs, and
    // the odd byte is dropped.
    count = static_cast<int>((b.Size() - 10) / 2);
  }
  for (int i = 0; i < count; ++i) sink.Add(firstCode + i, b.U16(10 + 2 * i));
}

// The 32-bit count at aOffset of records of aSize bytes that follow it, cut
// to what the subtable holds.
uint32_t CheckedCount(const TSubtableBytes& b, int64_t aOffset, int aSize, int aFormat) {
  const uint32_t count = b.U32(aOffset);
  const int64_t fits = (b.Size() - aOffset - 4) / aSize;
  if (count > fits) {
    ReportFontWarningFmt("[cmap encoding format %d] %d records do not fit in the subtable; %d are read.",
                         {aFormat, static_cast<int64_t>(count), fits});
    return static_cast<uint32_t>(fits);
  }
  return count;
}

// Both formats share the 12-byte group of first character, last character and glyph. For the group
// 0x20-0x22 with glyph 3, format 12 gives glyphs 3, 4, 5 and format 13 gives 3, 3, 3.
void ReadFormat12Or13(const TSubtableBytes& b, TMappingSink& sink, uint32_t& aLanguage, int aFormat) {
  if (!b.Has(0, 16)) RaiseCutShort(aFormat);
  aLanguage = b.U32(8);
  const uint32_t groups = CheckedCount(b, 12, 12, aFormat);
  for (uint32_t g = 0; g < groups; ++g) {
    const int64_t at = 16 + 12 * static_cast<int64_t>(g);
    const int64_t start = b.U32(at), end = b.U32(at + 4), glyph = b.U32(at + 8);
    // A bad group is skipped rather than ending the read, so the groups after it still count. The
    // upper limit also keeps characters within int32_t for the sink.
    if (start > kMaxCodePoint || end > kMaxCodePoint || end < start) {
      ReportFontWarningFmt("[cmap encoding format %d] invalid character range %d-%d.", {aFormat, start, end});
      continue;
    }
    for (int64_t c = start; c <= end; ++c)
      if (!sink.Add(c, aFormat == 12 ? glyph + (c - start) : glyph)) return;
  }
}

// A 10-byte header is followed by 11-byte records: a 24-bit selector and two 32-bit offsets from
// the subtable start, to the default ranges and to the explicit glyphs. An offset of 0 means that
// the selector has no such table.
void ReadFormat14(const TSubtableBytes& b, TUnicodeVariationSequences& aSequences, int64_t& aBudget) {
  if (!b.Has(0, 10)) RaiseCutShort(14);
  const uint32_t records = CheckedCount(b, 6, 11, 14);
  int64_t own = kMaxMappings;
  bool warned = false;
  // One sequence from both budgets; false, after one warning, once either is spent.
  const auto spend = [&] {
    if (own > 0 && aBudget > 0) {
      --own, --aBudget;
      return true;
    }
    if (!warned)
      ReportFontWarningFmt("[cmap encoding format 14] more variation sequences than code points or the table's size allow; the rest is ignored.", {});
    warned = true;
    return false;
  };
  for (uint32_t r = 0; r < records; ++r) {
    const int64_t at = 10 + 11 * static_cast<int64_t>(r);
    const int32_t selector = static_cast<int32_t>(b.U24(at));
    const int64_t defaults = b.U32(at + 3), others = b.U32(at + 7);
    if (defaults != 0) {
      if (!b.Has(defaults, 4)) RaiseCutShort(14);
      const uint32_t ranges = CheckedCount(b, defaults, 4, 14);
      for (uint32_t i = 0; i < ranges; ++i) {
        const int64_t start = b.U24(defaults + 4 + 4 * i), extra = b.U8(defaults + 7 + 4 * i);
        // A range byte counts the bases after the first, so start 0x4E00 with extra 2 gives three
        // sequences. A default sequence stores the negated base as its glyph, here -19968 for
        // 0x4E00, and WriteFormat14 tells the two kinds apart by the sign.
        for (int64_t base = start; base <= start + extra && spend(); ++base)
          aSequences.AddSequence(static_cast<int32_t>(base), selector, static_cast<int32_t>(-base));
      }
    }
    if (others != 0) {
      if (!b.Has(others, 4)) RaiseCutShort(14);
      const uint32_t count = CheckedCount(b, others, 5, 14);
      // The bound is tested before spend() is called, so the normal end of the table neither uses
      // up budget nor sets off the warning.
      for (uint32_t i = 0; i < count && spend(); ++i)
        aSequences.AddSequence(static_cast<int32_t>(b.U24(others + 4 + 5 * i)), selector, b.U16(others + 7 + 5 * i));
    }
  }
}

}  // namespace

// For a subtable loaded on its own. The other overload lets several subtables draw on one budget.
void TCmapEncodingSubTable::LoadFromStream(TStream& aStream, int aInitialNumGlyphs) {
  int64_t budget = kMaxMappings;
  LoadFromStream(aStream, aInitialNumGlyphs, budget);
}

// Whatever was added before a failure stays deducted from aMappingBudget, although the mappings
// themselves are discarded.
void TCmapEncodingSubTable::LoadFromStream(TStream& aStream, int aInitialNumGlyphs, int64_t& aMappingBudget) {
  TCmapEncodingSubTable fresh;  // this subtable stays as it is when reading fails
  // If even the format Word cannot be read, this value selects the message that names no format.
  fresh.FSubTableFormat = kNoFormat;
  try {
    fresh.ReadBody(aStream, aInitialNumGlyphs, aMappingBudget);
  } catch (const EReadError&) {
    RaiseCutShort(fresh.FSubTableFormat);
  }
  *this = std::move(fresh);
}

// Mappings are kept first and sequences get what is left of the count. With 100 mappings and 50
// sequences, 120 keeps 100 and 20, while 60 keeps 60 and none. The mappings must be cut first,
// because the remainder is worked out from their new size and would otherwise go negative.
void TCmapEncodingSubTable::Truncate(int64_t aCount) {
  auto& mappings = fMappings.Items();
  auto& sequences = fUnicodeVariationSequences.Items();
  const int64_t keep = std::max<int64_t>(aCount, 0);
  if (keep < static_cast<int64_t>(mappings.size())) mappings.resize(static_cast<size_t>(keep));
  const int64_t keepSequences = keep - static_cast<int64_t>(mappings.size());
  if (keepSequences < static_cast<int64_t>(sequences.size())) sequences.resize(static_cast<size_t>(keepSequences));
}

// The stream is left where the copy ended. For the formats with a fixed reach that may lie well
// past the subtable, so callers cannot take the position as its end.
void TCmapEncodingSubTable::ReadBody(TStream& aStream, int aInitialNumGlyphs, int64_t& aMappingBudget) {
  const int64_t start = aStream.Position();
  FSubTableFormat = ReadBigEndianWord(aStream);
  int64_t reach = MaxSubtableReach(FSubTableFormat);
  if (reach == INT64_MAX) {
    const int lengthAt = FSubTableFormat == 14 ? 2 : 4;  // past the format and reserved Words
    // The stream stands just after the format Word here, hence the 2 taken off. The length lies at
    // byte 2 in format 14 and at byte 4 in formats 12 and 13.
    aStream.Seek(lengthAt - 2, TSeekOrigin::soCurrent);
    reach = ReadBigEndianCardinal(aStream);
  }
  // Back to the format Word, because the offsets used by the readers count from there.
  aStream.SetPosition(start);
  const TSubtableBytes bytes(aStream, reach);
  TMappingSink sink(fMappings, FSubTableFormat, aInitialNumGlyphs, aMappingBudget);
  switch (FSubTableFormat) {
    case 0: ReadFormat0(bytes, sink, FSubTableLanguage); break;
    case 2: ReadFormat2(bytes, sink, FSubTableLanguage); break;
    case 4: ReadFormat4(bytes, sink, FSubTableLanguage); break;
    case 6: ReadFormat6(bytes, sink, FSubTableLanguage); break;
    case 12:
    case 13: ReadFormat12Or13(bytes, sink, FSubTableLanguage, FSubTableFormat); break;
    case 14: ReadFormat14(bytes, fUnicodeVariationSequences, aMappingBudget); break;
    default:
      // The subtable then becomes an empty one of format 4, which SaveToStream accepts; keeping
      // the unknown number would make saving raise.
      ReportFontWarningFmt("Unsupported cmap encoding format: Format %d", {FSubTableFormat});
      FSubTableFormat = 4;
  }
  sink.Finish();
}

// Copies by writing the source and reading it back, so the copy holds what the source's format can
// express. The source is not const because saving sorts it and removes its repeats. A glyph count
// of 0 turns off the check against the number of glyphs.
void TCmapEncodingSubTable::Assign(TCmapEncodingSubTable& aSource) {
  TMemoryStream data;
  aSource.SaveToStream(data);
  data.SetPosition(0);
  LoadFromStream(data, 0);
}

// A linear search, so it also works on a list that is not sorted yet; of repeated characters the
// first is found. The result -1 means no mapping, which differs from a mapping to glyph 0.
int TCmapEncodingSubTable::GetGlyphIndex(int32_t aCharacter) const {
  for (const auto& m : fMappings.Items())
    if (m.Character == aCharacter) return m.GlyphIndex;
  return -1;
}

// Puts the list into the state the writers need: strictly rising characters. For 65 to glyph 3, 66
// to 4 and 65 to 9, the result is 65 to 3 and 66 to 4.
void TCmapEncodingSubTable::SortUnique() {
  auto& items = fMappings.Items();
  // Comparing with <= makes two equal neighbours count as out of order, so a sorted list with a
  // repeat does not leave early.
  if (std::is_sorted(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.Character <= b.Character; }))
    return;  // already sorted without repeats
  fMappings.SortTheMappings();
  const auto last = std::unique(items.begin(), items.end(),
                                [](const auto& a, const auto& b) { return a.Character == b.Character; });
  if (last != items.end())
    ReportFontWarningFmt("[cmap encoding format %d] %d repeated characters are written once.",
                         {FSubTableFormat, static_cast<int64_t>(items.end() - last)});
  items.erase(last, items.end());
}

// --- writing

namespace {

using TMappingVector = std::vector<TCharacterToGlyphIndexMapping>;

// Reserves the 16- or 32-bit length field at aField and fills it at the end.
void PatchLength(TStream& s, int64_t aStart, int64_t aField, bool aWide) {
  const int64_t end = s.Position();
  s.SetPosition(aField);
  if (aWide) {
    WriteBigEndianCardinal(s, static_cast<uint32_t>(end - aStart));
  } else {
    WriteBigEndianWord(s, static_cast<uint16_t>(std::min<int64_t>(end - aStart, 0xFFFF)));
  }
  s.SetPosition(end);
}

// The mappings whose characters lie in [0, aMax], in order.
std::span<const TCharacterToGlyphIndexMapping> UpTo(const TMappingVector& aItems, int32_t aMax) {
  const auto end = std::upper_bound(aItems.begin(), aItems.end(), aMax,
                                    [](int32_t c, const auto& m) { return c < m.Character; });
  const auto begin = std::lower_bound(aItems.begin(), end, 0, [](const auto& m, int32_t c) { return m.Character < c; });
  return {begin, end};
}

// Characters above 255 are left out, and a glyph above 255 does not fit its byte, so that
// character stays at 0. The fixed length is 6 header bytes plus 256.
void WriteFormat0(TStream& s, const TMappingVector& aItems, uint32_t aLanguage) {
  std::array<uint8_t, 256> glyphs{};
  for (const auto& m : UpTo(aItems, 255))
    if (m.GlyphIndex <= 255) glyphs[static_cast<size_t>(m.Character)] = static_cast<uint8_t>(m.GlyphIndex);
  WriteBigEndianWord(s, 262);
  WriteBigEndianWord(s, static_cast<uint16_t>(aLanguage));
  s.WriteBuffer(glyphs.data(), glyphs.size());
}

void WriteFormat6(TStream& s, const TMappingVector& aItems, uint32_t aLanguage) {
  // SaveToStream has already written the format Word, so the subtable starts two bytes back.
  const int64_t start = s.Position() - 2, field = s.Position();
  WriteBigEndianWord(s, 0);
  WriteBigEndianWord(s, static_cast<uint16_t>(aLanguage));
  const auto low = UpTo(aItems, 255);
  if (low.empty()) {
    // Without characters up to 255, one entry is written that maps character 0 to glyph 0.
    WriteBigEndianWord(s, 0);
    WriteBigEndianWord(s, 1);
    WriteBigEndianWord(s, 0);
  } else {
    const int first = low.front().Character, last = low.back().Character;
    WriteBigEndianWord(s, static_cast<uint16_t>(first));
    WriteBigEndianWord(s, static_cast<uint16_t>(last - first + 1));
    // Characters missing between the first and last get glyph 0: with just 65 and 68 mapped, four
    // entries are written and the middle two are 0.
    std::vector<uint16_t> glyphs(static_cast<size_t>(last - first + 1), 0);
    for (const auto& m : low) glyphs[static_cast<size_t>(m.Character - first)] = m.GlyphIndex;
    for (uint16_t g : glyphs) WriteBigEndianWord(s, g);
  }
  PatchLength(s, start, field, false);
}

// The groups of the format 2 writer: one per high byte, the glyph arrays
// indexed by low byte, and the windows that groups share.
class TFormat2MappingGroups {
public:
  // Characters must lie in 0 to 0xFFFF, since the high byte indexes the 256 groups directly; UpTo
  // sees to that. Count spans gaps as well: 0x8140 and 0x8142 give group 0x81 First 0x40 and Count
  // 3, with glyph 0 in the gap.
  explicit TFormat2MappingGroups(std::span<const TCharacterToGlyphIndexMapping> aMappings) {
    for (const auto& m : aMappings) {
      TGroup& g = fGroups[static_cast<size_t>(m.Character >> 8)];
      const int low = m.Character & 0xFF;
      if (g.Count == 0) g.First = g.Last = low;
      g.Last = std::max(g.Last, low);
      g.Count = g.Last - g.First + 1;
      g.Glyphs[static_cast<size_t>(low)] = m.GlyphIndex;
    }
    FindSharedWindows();
  }

  void Write(TStream& s, uint32_t aLanguage) {
    const int64_t start = s.Position() - 2, field = s.Position();
    WriteBigEndianWord(s, 0);
    WriteBigEndianWord(s, static_cast<uint16_t>(aLanguage));
    std::array<int, 256> header{};
    int headers = 0;
    // High byte 0 gets the first sub-header even when it is empty, because key 0 is also what
    // groups without a sub-header are given.
    for (int h = 0; h < 256; ++h) header[static_cast<size_t>(h)] = (h == 0 || Group(h).Count > 0) ? headers++ : -1;
    for (int h = 0; h < 256; ++h) WriteBigEndianWord(s, static_cast<uint16_t>(header[static_cast<size_t>(h)] < 0 ? 0 : 8 * header[static_cast<size_t>(h)]));
    std::array<int64_t, 256> position{};
    int64_t next = 0;
    // Room is set aside just for groups with an array of their own. The arrays are written below
    // in this same order, on which the offsets depend.
    for (int h = 0; h < 256; ++h)
      if (header[static_cast<size_t>(h)] >= 0 && Group(h).Target < 0) {
        position[static_cast<size_t>(h)] = next;
        next += 2 * Group(h).Count;
      }
    for (int h = 0; h < 256; ++h) {
      const int sub = header[static_cast<size_t>(h)];
      if (sub < 0) continue;
      const TGroup& g = Group(h);
      int64_t at = position[static_cast<size_t>(h)];
      int delta = 0;
      if (g.Target >= 0) {
        // A sharing group points into the middle of its target's array: two bytes for each low
        // byte between the target's First and the window.
        at = position[static_cast<size_t>(g.Target)] + 2 * (g.Window - Group(g.Target).First);
        delta = g.Delta;
      }
      WriteBigEndianWord(s, static_cast<uint16_t>(g.First));
      WriteBigEndianWord(s, static_cast<uint16_t>(g.Count));
      WriteBigEndianWord(s, static_cast<uint16_t>(delta));
      // The offset counts from its own field, which lies 6 bytes into its sub-header. With three
      // sub-headers, number 1 and an array at 10, that is 10 + 16 - 6 = 20.
      WriteBigEndianWord(s, static_cast<uint16_t>(at + 8 * (headers - sub) - 6));
    }
    for (int h = 0; h < 256; ++h)
      if (header[static_cast<size_t>(h)] >= 0 && Group(h).Target < 0)
        for (int c = Group(h).First; c < Group(h).First + Group(h).Count; ++c)
          WriteBigEndianWord(s, Group(h).Glyphs[static_cast<size_t>(c)]);
    PatchLength(s, start, field, false);
  }

private:
  struct TGroup {
    int First = 0, Last = 0, Count = 0;
    int Delta = 0;    // signed 16-bit
    int Target = -1;  // the group whose glyph array this one reads, or -1
    int Window = 0;   // the low byte in the target at which the window starts
    std::array<uint16_t, 256> Glyphs{};
  };
  TGroup& Group(int h) { return fGroups[static_cast<size_t>(h)]; }

  // True if every glyph of j equals the glyph in k's window plus the delta. Zeros must meet zeros,
  // because a reader takes a stored 0 as missing and does not add the delta to it.
  bool Matches(const TGroup& j, const TGroup& k, int w, int aDelta) const {
    for (int p = 0; p < j.Count; ++p) {
      const uint16_t gk = k.Glyphs[static_cast<size_t>(w + p)], gj = j.Glyphs[static_cast<size_t>(j.First + p)];
      if (gk == 0 ? gj != 0 : gj != ((gk + aDelta) & 0xFFFF)) return false;
    }
    return true;
  }

  // Goes through the groups by size, smallest first, and looks for a group with a lower high byte
  // and at least as many entries whose array holds the same glyphs up to a constant shift. Such a
  // group then needs no array of its own.
  void FindSharedWindows() {
    for (int n = 1; n <= 255; ++n)
      for (int jh = 255; jh >= 1; --jh) {
        TGroup& j = Group(jh);
        if (j.Count != n) continue;
        for (int kh = 0; kh < jh && j.Target < 0; ++kh) {
          const TGroup& k = Group(kh);
          if (k.Target >= 0 || k.Count < n) continue;
          // Groups of equal size leave a difference of 0, yet their one common position still has
          // to be tried.
          const int windows = std::max(1, k.Count - n);
          for (int d = 0; d < windows; ++d) {
            const int w = k.First + d;
            // The first glyphs fix the only delta that can work: glyphs 20, 21 against a window
            // 10, 11 give 10. Matches then tests the rest.
            const int delta = static_cast<int16_t>(j.Glyphs[static_cast<size_t>(j.First)] - k.Glyphs[static_cast<size_t>(w)]);
            if (!Matches(j, k, w, delta)) continue;
            j.Target = kh;
            j.Window = w;
            j.Delta = delta;
            break;
          }
        }
      }
    // A group whose target was shared later reads the target's own target:
    // move it to the group that keeps the glyph array, adding the deltas.
    for (int jh = 1; jh < 256; ++jh) {
      TGroup& j = Group(jh);
      // Ends because a target has a lower number than the group that reads it. If j starts at 0x42
      // in k, and k, whose First is 0x40, starts at 0x50 in its own target, then j starts there at
      // 0x52; deltas 3 and 4 become 7.
      while (j.Target >= 0 && Group(j.Target).Target >= 0) {
        const TGroup& k = Group(j.Target);
        j.Window = k.Window + (j.Window - k.First);
        j.Delta = static_cast<int16_t>(j.Delta + k.Delta);
        j.Target = k.Target;
      }
    }
  }

  std::array<TGroup, 256> fGroups;
};

// The default values describe the closing segment, 0xFFFF to 0xFFFF.
struct TSegment {
  int Start = 0xFFFF, End = 0xFFFF;
  size_t First = 0;     // the segment's first mapping
  bool IsArray = false;
};

// Finds the format 4 segments one after another from the sorted BMP mappings.
class TFormat4Segmenter {
public:
  explicit TFormat4Segmenter(std::span<const TCharacterToGlyphIndexMapping> aItems) : fItems(aItems) {}

  // The next segment; the final one (start 0xFFFF) once no mapping is left.
  TSegment Next() {
    TSegment seg;
    seg.First = fNext;
    if (fNext >= fItems.size()) return seg;
    const size_t s = fNext;
    size_t e = DeltaRunEnd(s);
    // Character 0xFFFF belongs to the closing segment, so a run that reaches it gives it up.
    if (e > s && C(e) == 0xFFFF) --e;
    const bool last = e + 1 == fItems.size();
    if (!(e - s + 1 >= 4 || last || C(e + 1) != C(e) + 1)) {
      seg.IsArray = true;
      e = CharRunEnd(s);
      // Looks inside a long array for a delta run of nine or more and ends the array just before
      // it. Nine entries take 18 bytes, while splitting adds at most two segments, 16 bytes. The
      // run at s itself is shorter than that, so the array keeps at least one character.
      if (e - s + 1 >= 10) {
        for (size_t g = s;;) {
          const size_t h = DeltaRunEnd(g);
          if (h - g + 1 >= 9) {
            e = g - 1;
            break;
          }
          if (h + 1 <= e && C(h + 1) == C(h) + 1) {
            g = h + 1;
          } else {
            break;
          }
        }
      }
    }
    seg.Start = C(s);
    seg.End = C(e);
    // Start 0xFFFF is how the closing segment is recognised, so an ordinary segment must stop at
    // 0xFFFE. The mapping of 0xFFFF still counts as used, as fNext goes past it.
    if (seg.Start != 0xFFFF && seg.End == 0xFFFF) seg.End = 0xFFFE;
    fNext = e + 1;
    return seg;
  }
  uint16_t Glyph(size_t i) const { return fItems[i].GlyphIndex; }

private:
  int C(size_t i) const { return fItems[i].Character; }
  size_t DeltaRunEnd(size_t s) const {
    size_t e = s;
    while (e + 1 < fItems.size() && C(e + 1) == C(e) + 1 && fItems[e + 1].GlyphIndex == fItems[e].GlyphIndex + 1) ++e;
    return e;
  }
  size_t CharRunEnd(size_t s) const {
    size_t e = s;
    while (e + 1 < fItems.size() && C(e + 1) == C(e) + 1) ++e;
    return e;
  }

  std::span<const TCharacterToGlyphIndexMapping> fItems;
  size_t fNext = 0;
};

// Four Words per segment, for end, start, delta and range offset, plus two bytes for each
// character of an array: five characters make 18.
int64_t SegmentBytes(const TSegment& aSeg) { return 8 + (aSeg.IsArray ? 2 * (aSeg.End - aSeg.Start + 1) : 0); }

// The number of segments format 4 writes and whether the size limit cut it.
int CountFormat4Segments(std::span<const TCharacterToGlyphIndexMapping> aItems, bool& aOverflow) {
  TFormat4Segmenter segments(aItems);
  // The 14-byte header and the pad Word.
  int64_t size = 16;
  int count = 0;
  aOverflow = false;
  for (;;) {
    const TSegment seg = segments.Next();
    // The length field has 16 bits, so the count stops before the first segment that would take
    // the subtable beyond 0xFFFF bytes.
    if (size + SegmentBytes(seg) > 0xFFFF) {
      aOverflow = true;
      return count;
    }
    size += SegmentBytes(seg);
    ++count;
    if (seg.Start == 0xFFFF) return count;
  }
}

// Runs the segmenter twice over the same mappings, first to count and then to collect, so both
// passes must see the same list. After an overflow with a count of 5, four segments are collected
// and the closing one becomes the fifth; the next segment the finder gives is the first left out.
void WriteFormat4(TStream& s, const TMappingVector& aItems, uint32_t aLanguage) {
  const auto bmp = UpTo(aItems, 0xFFFF);
  bool overflow;
  const int segCount = CountFormat4Segments(bmp, overflow);
  std::vector<TSegment> segs;
  TFormat4Segmenter finder(bmp);
  for (int i = 0; i + 1 < segCount; ++i) segs.push_back(finder.Next());
  segs.push_back(TSegment{});  // the final segment
  if (overflow)
    ReportFontWarningFmt("cmap format 4 subtable is full: the characters from U+%04X on are left to format 12.",
                         {static_cast<int64_t>(finder.Next().Start)});

  const int64_t start = s.Position() - 2, field = s.Position();
  uint16_t searchRange, entrySelector, rangeShift;
  CalcBinarySearchHeader(segCount, 2, searchRange, entrySelector, rangeShift);
  for (uint16_t v : {uint16_t{0}, static_cast<uint16_t>(aLanguage), static_cast<uint16_t>(2 * segCount), searchRange,
                     entrySelector, rangeShift})
    WriteBigEndianWord(s, v);
  for (const auto& seg : segs) WriteBigEndianWord(s, static_cast<uint16_t>(seg.End));
  WriteBigEndianWord(s, 0);
  for (const auto& seg : segs) WriteBigEndianWord(s, static_cast<uint16_t>(seg.Start));
  for (size_t i = 0; i < segs.size(); ++i) {
    const auto& seg = segs[i];
    const bool final = i + 1 == segs.size();
    // For the closing segment, 0xFFFF + 1 wraps to glyph 0. A delta segment from 0x41 with glyph
    // 36 stores 36 - 65 = -29, that is 0xFFE3. Array segments hold real glyphs and need no delta.
    WriteBigEndianWord(s, final ? 1 : seg.IsArray ? 0 : static_cast<uint16_t>(bmp[seg.First].GlyphIndex - seg.Start));
  }
  std::vector<uint16_t> glyphArray;
  for (size_t i = 0; i < segs.size(); ++i) {
    const auto& seg = segs[i];
    if (i + 1 == segs.size() || !seg.IsArray) {
      WriteBigEndianWord(s, 0);
      continue;
    }
    // The distance from this field to the segment's glyphs: the range offsets still to come,
    // itself included, plus the glyphs already gathered. For segment 1 of 3 with 5 glyphs gathered
    // it is 2 * (2 + 5) = 14. It must be worked out before this segment's own glyphs are added.
    WriteBigEndianWord(s, static_cast<uint16_t>(2 * (segCount - static_cast<int64_t>(i) + static_cast<int64_t>(glyphArray.size()))));
    for (int c = seg.Start; c <= seg.End; ++c) glyphArray.push_back(bmp[seg.First + static_cast<size_t>(c - seg.Start)].GlyphIndex);
  }
  for (uint16_t g : glyphArray) WriteBigEndianWord(s, g);
  PatchLength(s, start, field, false);
}

// Merges neighbouring characters into one group while the glyph rises by one, or stays the same
// for format 13. In format 12, 65 to 5, 66 to 6 and 67 to 9 give the groups 65-66 from 5 and 67-67
// from 9.
void WriteFormat12Or13(TStream& s, const TMappingVector& aItems, uint32_t aLanguage, bool aConstantGlyph) {
  const int64_t start = s.Position() - 2;
  WriteBigEndianWord(s, 0);
  const int64_t field = s.Position();
  WriteBigEndianCardinal(s, 0);
  WriteBigEndianCardinal(s, aLanguage);
  const int64_t countField = s.Position();
  WriteBigEndianCardinal(s, 0);
  uint32_t groups = 0;
  for (size_t i = 0; i < aItems.size();) {
    size_t e = i;
    const int step = aConstantGlyph ? 0 : 1;
    while (e + 1 < aItems.size() && aItems[e + 1].Character == aItems[e].Character + 1 &&
           aItems[e + 1].GlyphIndex == aItems[e].GlyphIndex + step)
      ++e;
    WriteBigEndianCardinal(s, static_cast<uint32_t>(aItems[i].Character));
    WriteBigEndianCardinal(s, static_cast<uint32_t>(aItems[e].Character));
    WriteBigEndianCardinal(s, aItems[i].GlyphIndex);
    ++groups;
    i = e + 1;
  }
  PatchLength(s, start, field, true);
  const int64_t end = s.Position();
  // The number of groups is known only after they are written, so its placeholder is filled in
  // here and the position put back to the end.
  s.SetPosition(countField);
  WriteBigEndianCardinal(s, groups);
  s.SetPosition(end);
}

void WriteFormat14(TStream& s, const TUnicodeVariationSequences& aSequences) {
  // Works on a copy, so the caller's sequences keep their order and repeats. In the output the
  // first of several entries for one selector and base wins, thanks to the stable sort.
  std::vector<TVariationSequence> seqs = aSequences.Items();
  std::stable_sort(seqs.begin(), seqs.end(), [](const auto& a, const auto& b) {
    return a.Selector != b.Selector ? a.Selector < b.Selector : a.Base < b.Base;
  });
  seqs.erase(std::unique(seqs.begin(), seqs.end(),
                         [](const auto& a, const auto& b) { return a.Selector == b.Selector && a.Base == b.Base; }),
             seqs.end());
  struct TSel {
    int32_t Selector;
    std::vector<int32_t> Defaults;
    std::vector<std::pair<int32_t, int32_t>> Others;
  };
  std::vector<TSel> sels;
  for (const auto& q : seqs) {
    if (sels.empty() || sels.back().Selector != q.Selector) sels.push_back({q.Selector, {}, {}});
    if (q.GlyphIndex < 0) {
      sels.back().Defaults.push_back(q.Base);
    } else {
      sels.back().Others.emplace_back(q.Base, q.GlyphIndex);
    }
  }
  // Default tables as ranges of consecutive bases, at most 256 each.
  std::vector<std::vector<std::pair<int32_t, int>>> ranges(sels.size());
  for (size_t i = 0; i < sels.size(); ++i)
    for (int32_t base : sels[i].Defaults) {
      auto& r = ranges[i];
      // The extra count is written as one byte, so a range stops growing at 255. Bases 10, 11, 12
      // and 20 become (10, 2) and (20, 0).
      if (!r.empty() && base == r.back().first + r.back().second + 1 && r.back().second < 255) {
        ++r.back().second;
      } else {
        r.emplace_back(base, 0);
      }
    }
  const int64_t start = s.Position() - 2;
  WriteBigEndianCardinal(s, 0);
  WriteBigEndianCardinal(s, static_cast<uint32_t>(sels.size()));
  // The tables follow the header and the records, and the offsets are worked out before any table
  // is written. One selector with two ranges and three glyphs has its defaults at 21, its glyphs
  // at 33, and ends at 52.
  int64_t offset = 10 + 11 * static_cast<int64_t>(sels.size());
  for (size_t i = 0; i < sels.size(); ++i) {
    WriteBigEndianUInt24(s, static_cast<uint32_t>(sels[i].Selector));
    const int64_t defaults = ranges[i].empty() ? 0 : offset;
    offset += ranges[i].empty() ? 0 : 4 + 4 * static_cast<int64_t>(ranges[i].size());
    const int64_t others = sels[i].Others.empty() ? 0 : offset;
    offset += sels[i].Others.empty() ? 0 : 4 + 5 * static_cast<int64_t>(sels[i].Others.size());
    WriteBigEndianCardinal(s, static_cast<uint32_t>(defaults));
    WriteBigEndianCardinal(s, static_cast<uint32_t>(others));
  }
  // Must write the tables in the order and sizes used for the offsets above: defaults before
  // glyphs, selector by selector.
  for (size_t i = 0; i < sels.size(); ++i) {
    if (!ranges[i].empty()) {
      WriteBigEndianCardinal(s, static_cast<uint32_t>(ranges[i].size()));
      for (const auto& [base, extra] : ranges[i]) {
        WriteBigEndianUInt24(s, static_cast<uint32_t>(base));
        WriteByte(s, static_cast<uint8_t>(extra));
      }
    }
    if (!sels[i].Others.empty()) {
      WriteBigEndianCardinal(s, static_cast<uint32_t>(sels[i].Others.size()));
      for (const auto& [base, glyph] : sels[i].Others) {
        WriteBigEndianUInt24(s, static_cast<uint32_t>(base));
        WriteBigEndianWord(s, static_cast<uint16_t>(glyph));
      }
    }
  }
  PatchLength(s, start, start + 2, true);
}

}  // namespace

// An unsupported format raises before the list is changed or a byte is written. Not const, because
// the mappings are sorted and their repeats removed in place.
void TCmapEncodingSubTable::SaveToStream(TStream& aStream) {
  switch (FSubTableFormat) {
    case 0: case 2: case 4: case 6: case 12: case 13: case 14: break;
    default:
      RaiseFontExceptionFmt("Unsupported cmap encoding format: Format %d Version %d",
                            {FSubTableFormat, static_cast<int64_t>(FSubTableLanguage)});
  }
  SortUnique();
  const auto& items = fMappings.Items();
  WriteBigEndianWord(aStream, FSubTableFormat);
  switch (FSubTableFormat) {
    case 0: WriteFormat0(aStream, items, FSubTableLanguage); break;
    case 2: {
      const auto bmp = UpTo(items, 0xFFFF);
      if (bmp.size() != items.size())
        ReportFontWarningFmt("[cmap encoding format 2] %d characters above U+FFFF are not written.",
                             {static_cast<int64_t>(items.size() - bmp.size())});
      TFormat2MappingGroups(bmp).Write(aStream, FSubTableLanguage);
      break;
    }
    case 4: WriteFormat4(aStream, items, FSubTableLanguage); break;
    case 6: WriteFormat6(aStream, items, FSubTableLanguage); break;
    case 12: WriteFormat12Or13(aStream, items, FSubTableLanguage, false); break;
    case 13: WriteFormat12Or13(aStream, items, FSubTableLanguage, true); break;
    case 14: WriteFormat14(aStream, fUnicodeVariationSequences); break;
  }
}

// Counts exactly as WriteFormat4 does but writes nothing, so a caller can learn beforehand whether
// characters would be left out. It also sorts the list.
bool TCmapEncodingSubTable::Format4Overflows() {
  SortUnique();
  bool overflow;
  CountFormat4Segments(UpTo(fMappings.Items(), 0xFFFF), overflow);
  return overflow;
}

// --- maintenance

void TCmapEncodingSubTable::DeleteGlyphMappings(int aGlyphIndex) {
  auto& items = fMappings.Items();
  // Mappings of the deleted glyph must go before the renumbering, or those of the next glyph would
  // move down to the same index and be erased too. Deleting 5 turns 6 into 5 and 7 into 6.
  std::erase_if(items, [&](const auto& m) { return m.GlyphIndex == aGlyphIndex; });
  for (auto& m : items)
    if (m.GlyphIndex > aGlyphIndex) --m.GlyphIndex;
}

// Makes room for a new glyph: inserting at 5 turns 5 into 6 and 6 into 7. The new glyph itself
// gets no mapping.
void TCmapEncodingSubTable::InsertGlyphMappings(int aGlyphIndex) {
  for (auto& m : fMappings.Items())
    if (m.GlyphIndex >= aGlyphIndex) ++m.GlyphIndex;
}

// One pass with else-if, so a mapping just changed from A to B is not changed back.
void TCmapEncodingSubTable::Swap(int aGlyphA, int aGlyphB) {
  for (auto& m : fMappings.Items()) {
    if (m.GlyphIndex == aGlyphA) {
      m.GlyphIndex = static_cast<uint16_t>(aGlyphB);
    } else if (m.GlyphIndex == aGlyphB) {
      m.GlyphIndex = static_cast<uint16_t>(aGlyphA);
    }
  }
}

// aMaxGlyphIndex is itself still valid. Returns true if anything was removed, with one warning per
// mapping.
bool TCmapEncodingSubTable::RemoveInvalidMappings(int aMaxGlyphIndex) {
  return std::erase_if(fMappings.Items(), [&](const auto& m) {
           if (m.GlyphIndex <= aMaxGlyphIndex) return false;
           ReportFontWarningFmt(
               "[fixed] TCmapEncodingSubTable with FSubTableFormat %d has illegal mapping from glyph index %d to character %d.",
               {FSubTableFormat, m.GlyphIndex, m.Character});
           return true;
         }) > 0;
}

// The arguments carry values in as well as out, and a first or last character of 0 or less counts
// as not set. Calls for several subtables thus widen one range: 32 to 126, then 65 to 300, gives
// 32 to 300. Mappings to glyph 0 are ignored.
void TCmapEncodingSubTable::GetMinMaxIndexValues(int32_t& aFirst, int32_t& aLast, int32_t& aLastGlyph,
                                                 int32_t& aFirstGlyph) const {
  for (const auto& m : fMappings.Items()) {
    if (m.GlyphIndex == 0) continue;
    if (aFirst <= 0 || m.Character < aFirst) {
      aFirst = m.Character;
      aFirstGlyph = m.GlyphIndex;
    }
    if (aLast <= 0 || m.Character > aLast) {
      aLast = m.Character;
      aLastGlyph = m.GlyphIndex;
    }
  }
}

// Unlike DeleteGlyphMappings, this leaves the other glyph indexes as they are.
void TCmapEncodingSubTable::ClearGlyphMappings(int aGlyphIndex) {
  std::erase_if(fMappings.Items(), [&](const auto& m) { return m.GlyphIndex == aGlyphIndex; });
}

void TCmapEncodingSubTable::DeleteCharacterValue(int aGlyphIndex, int32_t aCharacter) {
  std::erase_if(fMappings.Items(),
                [&](const auto& m) { return m.GlyphIndex == aGlyphIndex && m.Character == aCharacter; });
}

void TCmapEncodingSubTable::RemoveAbove64K() {
  std::erase_if(fMappings.Items(), [](const auto& m) { return m.Character > 0xFFFF; });
}

// Both bounds are inclusive, and a character mapped to glyph 0 does not count as present.
bool TCmapEncodingSubTable::HasCharacterInUnicodeRange(int32_t aLow, int32_t aHigh) const {
  return std::any_of(fMappings.Items().begin(), fMappings.Items().end(), [&](const auto& m) {
    return m.GlyphIndex != 0 && m.Character >= aLow && m.Character <= aHigh;
  });
}

bool TCmapEncodingSubTable::GlyphHasMappings(int aGlyphIndex) const { return GlyphsFirstMapping(aGlyphIndex) >= 0; }

// The first in list order, which is the lowest character only once the list is sorted. Returns -1
// when the glyph has no mapping, the value GlyphHasMappings tests for.
int32_t TCmapEncodingSubTable::GlyphsFirstMapping(int aGlyphIndex) const {
  for (const auto& m : fMappings.Items())
    if (m.GlyphIndex == aGlyphIndex) return m.Character;
  return -1;
}

// Drops mappings to glyph 0 and codes for which the conversion gives a negative value, and
// replaces the rest in place. The list keeps its old order, which need not be the order of the new
// characters; saving sorts it again.
void TCmapEncodingSubTable::ConvertFromMacToMicrosoftUnicodeBMPOnly() {
  auto& items = fMappings.Items();
  std::erase_if(items, [](auto& m) {
    const int32_t u = m.GlyphIndex == 0 ? -1 : MacRomanCodeToUnicode(m.Character);
    if (u < 0) return true;
    m.Character = u;
    return false;
  });
}

}  // namespace vf
