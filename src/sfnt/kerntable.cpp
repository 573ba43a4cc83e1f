/*
 * Reads, edits and writes kerning pairs held in one vector, with a flag that tells whether they
 * are in glyph order. Adding a pair clears the flag, SortPairs sets it, and the writer sorts a
 * copy when it is not set. Loading collects pairs in a local list and swaps it in at the end, then
 * removes duplicates, so a loaded table is sorted unless it has fewer than two pairs. A second,
 * simpler stream form carries just the pairs that touch a glyph selection.
 */
#include "sfnt/kerntable.h"

#include <algorithm>

#include "fontdata/fontinfo.h"
#include "fontdata/streamprimitives.h"
#include "foundation/format.h"
#include "sfnt/fonttables.h"

namespace vf {

namespace {

constexpr int kPairBytes = 6;
constexpr int kSubtableHeaderBytes = 6;

// The value takes no part, so pairs of the same two glyphs compare equal and a stable sort keeps
// them in the order they were added.
bool PairLess(const TKerningPairEx& a, const TKerningPairEx& b) {
  return a.Left != b.Left ? a.Left < b.Left : a.Right < b.Right;
}

// Writes exactly kPairBytes bytes; the size checks and the length field rely on that. A negative
// value goes out as two's complement: -40 becomes 0xFFD8.
void WritePair(TStream& aStream, const TKerningPairEx& p) {
  WriteBigEndianWord(aStream, p.Left);
  WriteBigEndianWord(aStream, p.Right);
  WriteBigEndianWord(aStream, static_cast<uint16_t>(p.Value));
}

}  // namespace

TTableKern::TTableKern(const TTag& aTableTag) : TFontTable(aTableTag) { CheckTableTag(*this, TTag("kern")); }

void TTableKern::Warn(std::string_view aFormat, const TFormatArgs& aArgs) const {
  const std::string text = SafeFormat(aFormat, aArgs);
  TWarningCollector::Add(text);
  LogWarning(text);
}

// The search fields are advisory: a mismatch is only remarked on.
void TTableKern::CheckSearchField(const char* aName, int aStored, int aComputed) const {
  if (aStored != aComputed)
    Warn(std::string("Integrity: Kern SubtableFormat0 ") + aName + " not correct (%d should be %d).",
         {aStored, aComputed});
}

// Version is left as it is.
void TTableKern::Clear() {
  fKerningPairListNew.clear();
  fPairsAreSorted = false;
}

void TTableKern::AddKerningPairNew(uint16_t aGlyphLeft, uint16_t aGlyphRight, int16_t aKernValue) {
  // The pair count is a 16-bit field in the file, so a larger list could not be written.
  if (Count() >= kMaxPairs) return;
  fKerningPairListNew.push_back({aGlyphLeft, aGlyphRight, aKernValue});
  fPairsAreSorted = false;
}

void TTableKern::SortPairs() {
  if (fPairsAreSorted) return;
  std::stable_sort(fKerningPairListNew.begin(), fKerningPairListNew.end(), PairLess);
  fPairsAreSorted = true;
}

void TTableKern::RemoveDuplicates() {
  if (Count() < 2) return;
  SortPairs();
  // Walks backwards so that an erase does not shift the pairs still to be visited. Of three equal
  // pairs the last two go, and the one added first stays with its value.
  for (int i = Count() - 1; i >= 1; --i) {
    const TKerningPairEx& p = fKerningPairListNew[static_cast<size_t>(i)];
    const TKerningPairEx& before = fKerningPairListNew[static_cast<size_t>(i - 1)];
    if (p.Left != before.Left || p.Right != before.Right) continue;
    Warn("kern table has same kerning pair twice (%d, %d) (or more).", {p.Left, p.Right});
    fKerningPairListNew.erase(fKerningPairListNew.begin() + i);
  }
}

// A linear search that works whether or not the pairs are sorted.
int TTableKern::KerningPairIndex(uint16_t aKerningLeft, uint16_t aKerningRight) const {
  for (int i = 0; i < Count(); ++i) {
    const TKerningPairEx& p = fKerningPairListNew[static_cast<size_t>(i)];
    if (p.Left == aKerningLeft && p.Right == aKerningRight) return i;
  }
  return -1;
}

// Compares addresses, not glyphs. Adding, sorting or erasing moves pairs within the vector, so the
// pointer must come from the table as it stands now. Erasing keeps the order, so the sorted flag
// stays valid.
void TTableKern::Remove(const TKerningPairEx* aTheKerningPair) {
  for (auto at = fKerningPairListNew.begin(); at != fKerningPairListNew.end(); ++at)
    if (&*at == aTheKerningPair) {
      fKerningPairListNew.erase(at);
      return;
    }
}

void TTableKern::LoadFromStream(TStream& aStream) {
  uint16_t version = 0;
  // Everything is read into locals, so an error leaves the table's own fields untouched.
  std::vector<TKerningPairEx> pairsRead;
  ReadTableData(fTableTag, [&] {
    const int64_t tableStart = aStream.Position();
    version = ReadBigEndianWord(aStream);
    const int subtables = ReadBigEndianWord(aStream);
    int64_t start = tableStart + 4;
    bool haveFormat0 = false;
    for (int i = 0; i < subtables; ++i) {
      // Written as a subtraction on the size, this makes sure the whole six-byte header is there
      // before it is read.
      if (start < 0 || start > aStream.Size() - kSubtableHeaderBytes) TStream::RaiseReadError();
      aStream.SetPosition(start);
      const int version = ReadBigEndianWord(aStream);
      const int length = ReadBigEndianWord(aStream);
      // The format is the high byte of the coverage word: 0x0201 gives format 2.
      const int format = ReadBigEndianWord(aStream) >> 8;
      // Moved on before the body is looked at, so skipped subtables need no further reading to
      // find the next header.
      start += length;
      if (format == 0 && version == 0) {
        // Only the first usable subtable supplies pairs.
        if (haveFormat0) continue;
        haveFormat0 = true;
        const int pairs = ReadBigEndianWord(aStream);
        const int searchRange = ReadBigEndianWord(aStream);
        const int entrySelector = ReadBigEndianWord(aStream);
        const int rangeShift = ReadBigEndianWord(aStream);
        uint16_t sr = 0, es = 0, rs = 0;
        CalcBinarySearchHeader(pairs, kPairBytes, sr, es, rs);
        CheckSearchField("SearchRange", searchRange, sr);
        CheckSearchField("EntrySelector", entrySelector, es);
        CheckSearchField("RangeShift", rangeShift, rs);
        // The subtable's 16-bit length wraps for large tables, so the pairs
        // are bounded by the data that is there, not by that field.
        if (aStream.Remaining() < int64_t{kPairBytes} * pairs) TStream::RaiseReadError();
        pairsRead.reserve(static_cast<size_t>(pairs));
        for (int k = 0; k < pairs; ++k) {
          const uint16_t left = ReadBigEndianWord(aStream);
          const uint16_t right = ReadBigEndianWord(aStream);
          pairsRead.push_back({left, right, ReadBigEndianSmallInt(aStream)});
        }
      } else if (format == 0) {
        Warn("Unsupported Kern SubtableVersion: FormatType %d SubtableVersion %d.", {format, version});
      } else if (format == 2) {
        Warn("Unsupported Kern FormatType %d Version %d.", {format, version});
      } else {
        Warn("Unknown Kern FormatType %d Version %d.", {format, version});
      }
    }
  });
  // Nothing below can fail: the table changes only once the read succeeded.
  Version = version;
  fKerningPairListNew = std::move(pairsRead);
  fPairsAreSorted = false;
  RemoveDuplicates();
}

void TTableKern::SaveToStream(TStream& aStream) const {
  // Works on a copy because the method is const; the table's own order and flag do not change.
  std::vector<TKerningPairEx> pairs = fKerningPairListNew;
  if (!fPairsAreSorted) std::stable_sort(pairs.begin(), pairs.end(), PairLess);
  WriteBigEndianWord(aStream, Version);
  if (pairs.empty()) {
    WriteBigEndianWord(aStream, 0);
    return;
  }
  const int count = static_cast<int>(pairs.size());
  WriteBigEndianWord(aStream, 1);
  WriteBigEndianWord(aStream, 0);
  // 14 is the subtable header of 6 bytes plus the four search words of 8. Two pairs give 26; 10921
  // pairs give 65540, which is stored as 4.
  WriteBigEndianWord(aStream, static_cast<uint16_t>((kPairBytes * count + 14) % 65536));
  // Coverage: format 0 in the high byte, the horizontal bit in the low one.
  WriteBigEndianWord(aStream, 0x0001);
  uint16_t sr = 0, es = 0, rs = 0;
  CalcBinarySearchHeader(count, kPairBytes, sr, es, rs);
  WriteBigEndianWord(aStream, static_cast<uint16_t>(count));
  WriteBigEndianWord(aStream, sr);
  WriteBigEndianWord(aStream, es);
  WriteBigEndianWord(aStream, rs);
  for (const auto& p : pairs) WritePair(aStream, p);
}

void TTableKern::SaveKerningPairsToStream(TStream& aStream, const std::vector<int>& aSelectedGlyphs) const {
  const auto selected = [&](int g) {
    return std::find(aSelectedGlyphs.begin(), aSelectedGlyphs.end(), g) != aSelectedGlyphs.end();
  };
  // The count is known only after the walk, so a zero holds its place and is overwritten later;
  // the stream is then put back at the end for whatever follows.
  const int64_t countAt = aStream.Position();
  WriteBigEndianWord(aStream, 0);
  int written = 0;
  for (int i = Count() - 1; i >= 0; --i) {
    const TKerningPairEx& p = fKerningPairListNew[static_cast<size_t>(i)];
    if (!selected(p.Left) && !selected(p.Right)) continue;
    WritePair(aStream, p);
    ++written;
  }
  const int64_t end = aStream.Position();
  aStream.SetPosition(countAt);
  WriteBigEndianWord(aStream, static_cast<uint16_t>(written));
  aStream.SetPosition(end);
}

void TTableKern::LoadKerningPairsFromStream(TStream& aStream) {
  const int count = ReadBigEndianWord(aStream);
  if (aStream.Remaining() < int64_t{kPairBytes} * count) TStream::RaiseReadError();
  for (int i = 0; i < count; ++i) {
    const uint16_t left = ReadBigEndianWord(aStream);
    const uint16_t right = ReadBigEndianWord(aStream);
    // Goes through the normal add, so the size limit holds and the sorted flag is cleared;
    // duplicates are not removed here.
    AddKerningPairNew(left, right, ReadBigEndianSmallInt(aStream));
  }
}

}  // namespace vf
