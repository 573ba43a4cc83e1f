/*
 * Finds a font's cmap table, copies its raw bytes into a memory stream and answers glyph lookups
 * straight from those bytes. A loader must succeed first: by face name it resolves a file, then a
 * font directory, then the table. Each lookup picks a Microsoft subtable, turns it into a list of
 * mapped code ranges and walks that list, so nothing parsed is kept between calls. The range
 * builders for the subtable formats share one range record, which lets a single routine fetch the
 * glyph. The installed-face finder is global state behind a mutex, while the mapping stream
 * belongs to the object and has no lock.
 */
#include "foundation/charactermappings.h"

#include <algorithm>
#include <mutex>

#include "foundation/codepages.h"
#include "foundation/unicodereferencedata.h"
#include "platform/fontfaces.h"

namespace vf {

namespace {

// Checked big-endian reads from the raw table: a read past the end fails.
class TTableView {
public:
  // The view borrows the bytes and owns nothing, so the buffer or stream behind it must stay alive
  // and unchanged while the view is in use. A size of 0 is fine: each read then fails before
  // touching the pointer.
  TTableView(const uint8_t* aData, int64_t aSize) : fData(aData), fSize(aSize) {}
  int64_t Size() const { return fSize; }
  bool Byte(int64_t aOffset, uint32_t& v) const {
    if (aOffset < 0 || aOffset + 1 > fSize) return false;
    v = fData[aOffset];
    return true;
  }
  bool Word(int64_t aOffset, uint32_t& v) const {
    if (aOffset < 0 || aOffset + 2 > fSize) return false;
    v = static_cast<uint32_t>(fData[aOffset] << 8 | fData[aOffset + 1]);
    return true;
  }
  bool Long(int64_t aOffset, uint32_t& v) const {
    if (aOffset < 0 || aOffset + 4 > fSize) return false;
    // The casts come before the shifts because a byte promotes to signed int, and a top byte of
    // 0x80 or more shifted by 24 would reach the sign bit.
    v = static_cast<uint32_t>(fData[aOffset]) << 24 | static_cast<uint32_t>(fData[aOffset + 1]) << 16 |
        static_cast<uint32_t>(fData[aOffset + 2]) << 8 | fData[aOffset + 3];
    return true;
  }

private:
  const uint8_t* fData;
  int64_t fSize;
};

// A run of consecutive mapped codes of a subtable and how its glyphs are found.
struct TMappedRange {
  int64_t Start = 0;
  int64_t End = 0;
  uint8_t Format = 0;
  int64_t ArrayAddress = -1;  // formats 0, 2 and 4 with an idRangeOffset: the glyph entry of Start
  int32_t Delta = 0;          // formats 2 and 4
  int64_t StartGlyph = 0;     // format 12
};

// Expects aCode to lie within r, since the distance from r.Start is used as an index unchecked
// against r.End. Returns -1 when the glyph entry lies outside the table; 0 is a glyph number read
// or computed like others.
int32_t GlyphOf(const TTableView& t, const TMappedRange& r, int64_t aCode) {
  uint32_t g = 0;
  switch (r.Format) {
    case 0:
      return t.Byte(r.ArrayAddress + (aCode - r.Start), g) ? static_cast<int32_t>(g) : -1;
    case 2:
    case 4:
      // Without a glyph array the glyph is code plus delta modulo 65536. Delta -29 and code 0x41
      // (65) give 36, and the mask also brings a negative sum back into 0 to 65535.
      if (r.ArrayAddress < 0) return static_cast<int32_t>((r.Delta + aCode) & 0xFFFF);
      if (!t.Word(r.ArrayAddress + 2 * (aCode - r.Start), g)) return -1;
      // The delta applies only to a non-zero array entry. A 0 entry means no glyph, and adding the
      // delta would turn it into an unrelated one.
      return g != 0 && r.Delta != 0 ? static_cast<int32_t>((g + static_cast<uint32_t>(r.Delta)) & 0xFFFF)
                                    : static_cast<int32_t>(g);
    case 12: {
      // Glyphs in a group run in step with its codes: with Start 0x1F600 and StartGlyph 100, code
      // 0x1F603 gives 103. The sum is made in 64 bits, as StartGlyph may take up all 32 unsigned
      // bits.
      const int64_t glyph = r.StartGlyph + (aCode - r.Start);
      return glyph <= INT32_MAX ? static_cast<int32_t>(glyph) : -1;
    }
    default:
      return -1;
  }
}

// Format 4: every segment but the final one; a segment whose array entries lie
// past the table ends the list.
std::vector<TMappedRange> Format4Ranges(const TTableView& t, int64_t o) {
  std::vector<TMappedRange> ranges;
  uint32_t segX2 = 0;
  if (!t.Word(o + 6, segX2)) return ranges;
  const int64_t segCount = segX2 / 2;
  // The four arrays follow each other, and the extra 2 in the start array's offset skips the
  // padding word after the end codes. With segX2 = 6 there are 3 segments: ends at o + 14, starts
  // at o + 22, deltas at o + 28, range offsets at o + 34.
  const int64_t ends = o + 14, starts = o + 16 + 2 * segCount, deltas = starts + 2 * segCount,
                rangeOffsets = deltas + 2 * segCount;
  for (int64_t i = 0; i + 1 < segCount; ++i) {
    uint32_t end, start, delta, rangeOffset;
    if (!t.Word(ends + 2 * i, end) || !t.Word(starts + 2 * i, start) || !t.Word(deltas + 2 * i, delta) ||
        !t.Word(rangeOffsets + 2 * i, rangeOffset))
      break;
    TMappedRange r;
    r.Start = start;
    r.End = end;
    r.Format = 4;
    r.Delta = static_cast<int16_t>(delta);
    // The range offset counts from the position of its own word, hence the 2 * i. A zero offset
    // leaves ArrayAddress at -1, which GlyphOf takes as the sign to use the delta alone.
    if (rangeOffset != 0) r.ArrayAddress = rangeOffsets + 2 * i + rangeOffset;
    ranges.push_back(r);
  }
  return ranges;
}

std::vector<TMappedRange> Format12Ranges(const TTableView& t, int64_t o) {
  std::vector<TMappedRange> ranges;
  uint32_t count = 0;
  if (!t.Long(o + 12, count)) return ranges;
  // The count comes from the font and may be huge, but the loop ends at the first group that does
  // not fit the table, so the list cannot outgrow the data.
  for (int64_t i = 0; i < count; ++i) {
    const int64_t g = o + 16 + 12 * i;
    uint32_t start, end, glyph;
    if (!t.Long(g, start) || !t.Long(g + 4, end) || !t.Long(g + 8, glyph)) break;  // groups past the table
    TMappedRange r;
    r.Start = start;
    r.End = end;
    r.Format = 12;
    r.StartGlyph = glyph;
    ranges.push_back(r);
  }
  return ranges;
}

std::vector<TMappedRange> Format0Ranges(const TTableView& t, int64_t o) {
  uint32_t length = 0;
  // The length must be exactly 262, a 6-byte header plus 256 one-byte glyph numbers. Anything else
  // gives no ranges.
  if (!t.Word(o + 2, length) || length != 262 || o + 262 > t.Size()) return {};
  TMappedRange r;
  r.Start = 0;
  r.End = 255;
  r.ArrayAddress = o + 6;
  return {r};
}

// Format 2 has 256 two-byte keys, one per high byte, followed by 8-byte subheaders. A key is the
// subheader number times 8, so key / 8 selects it, and 0 marks the high byte as a complete
// single-byte code. A missing key drops the whole subtable, while an unreadable or empty subheader
// drops only its own range.
std::vector<TMappedRange> Format2Ranges(const TTableView& t, int64_t o) {
  std::vector<TMappedRange> ranges;
  const int64_t subHeaders = o + 6 + 512;
  auto subHeader = [&](int64_t k, int64_t aHigh, bool aTwoBytes) {
    const int64_t h = subHeaders + 8 * k;
    uint32_t first, count, delta, rangeOffset;
    if (!t.Word(h, first) || !t.Word(h + 2, count) || !t.Word(h + 4, delta) || !t.Word(h + 6, rangeOffset) ||
        count == 0)
      return;
    TMappedRange r;
    r.Format = 2;
    r.Delta = static_cast<int16_t>(delta);
    r.ArrayAddress = h + 6 + rangeOffset;
    if (aTwoBytes) {
      // High byte 0x81 with first 0x40 and count 0x3F covers 0x8140 to 0x817E.
      r.Start = (aHigh << 8) + first;
      r.End = r.Start + count - 1;
    } else {
      // subheader 0 covers the single-byte codes: only aHigh itself
      if (aHigh < first || aHigh >= first + count) return;
      r.ArrayAddress += 2 * (aHigh - first);
      r.Start = r.End = aHigh;
    }
    ranges.push_back(r);
  };
  for (int64_t high = 0; high < 256; ++high) {
    uint32_t key = 0;
    if (!t.Word(o + 6 + 2 * high, key)) return {};
    subHeader(key / 8, high, key / 8 != 0);
  }
  // The searches need ascending ranges: SearchRanges takes neighbours from the list order and the
  // grid lookup counts places along it.
  std::stable_sort(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) { return a.Start < b.Start; });
  return ranges;
}

// The inverse of the encoding switch in GetPreferredMappingFromStream, so a new kind has to be
// added to both. The -1 for pmUndefined makes SubtableOffset fail.
int32_t EncodingOf(TPreferredMapping aKind) {
  using enum TPreferredMapping;
  switch (aKind) {
    case pmMicrosoftBMP: return 1;
    case pmMicrosoftFull: return 10;
    case pmSymbol: return 0;
    case pmMicrosoftShiftJis: return 2;
    case pmMicrosoftPRC: return 3;
    case pmMicrosoftBig5: return 4;
    case pmMicrosoftWansung: return 5;
    case pmMicrosoftJohab: return 6;
    default: return -1;
  }
}

// The neighbours, the position among the mapped characters and the glyph of a
// character, counting every range as fully mapped.
TCharacterMappingInfo SearchRanges(const TTableView& t, const std::vector<TMappedRange>& aRanges, int64_t c) {
  TCharacterMappingInfo info;
  int64_t count = 0;
  for (const TMappedRange& r : aRanges) {
    // Later ranges below c overwrite the previous character, while only the first range above c
    // sets the next one, so ascending order matters. With ranges 0x20-0x7E and 0xA0-0xFF, c = 0xA0
    // gets index 95, previous 0x7E and next 0xA1. For the unmapped c = 0x90 the index stays -1,
    // but the neighbours are still 0x7E and 0xA0.
    if (r.End < c) {
      info.PreviousCharacterValue = r.End;
      count += std::max<int64_t>(0, r.End - r.Start + 1);
    } else if (r.Start > c) {
      if (info.NextCharacterValue < 0) info.NextCharacterValue = r.Start;
    } else {
      count += c - r.Start;
      info.UnicodeMappingIndex = count <= INT32_MAX ? static_cast<int32_t>(count) : -1;
      info.GlyphIndex = GlyphOf(t, r, c);
      if (c > r.Start) info.PreviousCharacterValue = c - 1;
      if (c < r.End) info.NextCharacterValue = c + 1;
    }
  }
  return info;
}

}  // namespace

// Leaves the preferred platform and encoding IDs alone; GetPreferredMappingFromStream resets them
// at its start.
void TFontCharacterMappings::Clear() {
  fMappingStream.Clear();
  fAvailableUnicodeBlocks.clear();
  fUnicodeBlocksExtended.Clear();
}

namespace {
std::mutex gFaceFinderLock;
TFontCharacterMappings::TInstalledFaceFinder gFaceFinder;
}  // namespace

void TFontCharacterMappings::SetInstalledFaceFinder(TInstalledFaceFinder aFinder) {
  std::lock_guard<std::mutex> guard(gFaceFinderLock);
  gFaceFinder = std::move(aFinder);
}

int TFontCharacterMappings::GetFontDataMappings(const std::string& aFontName, bool aIsBold, bool aIsItalic) {
  TInstalledFaceFinder finder;
  {
    std::lock_guard<std::mutex> guard(gFaceFinderLock);
    // The finder is copied under the lock and called after it is released, so a slow finder blocks
    // nobody and one that calls SetInstalledFaceFinder does not deadlock on the mutex.
    finder = gFaceFinder;
  }
  std::string fileName;
  int faceIndex = 0;
  // Without the scanned list (or a face it does not know) fontconfig answers.
  if ((!finder || !finder(aFontName, aIsBold, aIsItalic, fileName, faceIndex)) &&
      !FindInstalledFontFace(aFontName, aIsBold, aIsItalic, fileName, faceIndex)) {
    Clear();
    return kNoFontData;
  }
  return GetFontDataMappingsFromFile(fileName, faceIndex);
}

// Reads the whole stream from position 0, then follows the directory to the cmap record. The early
// Clear and the single write at the end leave the mapping stream empty when a check fails.
// aFaceIndex matters only for a collection; a single font ignores it.
int TFontCharacterMappings::GetFontDataMappingsFromStream(TStream& aFontData, int aFaceIndex) {
  Clear();
  const int64_t size = aFontData.Size();
  if (size <= 0) return kNoFontData;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  aFontData.SetPosition(0);
  aFontData.ReadBuffer(bytes.data(), bytes.size());
  const TTableView font(bytes.data(), size);
  uint32_t tag = 0, numTables = 0;
  int64_t directory = 0;
  if (!font.Long(0, tag)) return kNoFontData;
  if (tag == 0x74746366) {  // 'ttcf': member aFaceIndex of the collection
    uint32_t count = 0, member = 0;
    // The negative test must precede the unsigned cast. Member offsets are 4 bytes each from byte
    // 12, so index 2 is read at byte 20.
    if (!font.Long(8, count) || aFaceIndex < 0 || static_cast<uint32_t>(aFaceIndex) >= count ||
        !font.Long(12 + 4 * int64_t{aFaceIndex}, member))
      return kNoFontData;
    directory = member;
    if (!font.Long(directory, tag)) return kNoFontData;
  }
  if (tag != 0x00010000 && tag != 0x4F54544F && tag != 0x74727565 && tag != 0x74797031) return kNoFontData;
  if (!font.Word(directory + 4, numTables)) return kNoFontData;
  for (uint32_t i = 0; i < numTables; ++i) {
    const int64_t record = directory + 12 + 16 * static_cast<int64_t>(i);
    uint32_t recordTag, offset, length;
    if (!font.Long(record, recordTag) || !font.Long(record + 8, offset) || !font.Long(record + 12, length))
      return kNoFontData;
    if (recordTag != 0x636D6170) continue;  // 'cmap'
    // Table offsets count from the start of the file, even inside a collection, so they are
    // checked against the full size. The sum is 64-bit; in 32 bits a large offset plus length
    // could wrap and pass.
    if (static_cast<int64_t>(offset) + length > size) return kCmapReadFailed;
    fMappingStream.WriteBuffer(bytes.data() + offset, length);
    return kSucceeded;
  }
  return kNoCmap;
}

int TFontCharacterMappings::GetFontDataMappingsFromFile(const std::string& aFileName, int aFaceIndex) {
  try {
    TFileStream file(aFileName, TFileMode::fmOpenRead);
    return GetFontDataMappingsFromStream(file, aFaceIndex);
  } catch (const std::exception&) {
    // Opening the file can throw before the stream loader has cleared anything, and the previous
    // font's table would then remain.
    Clear();
    return kNoFontData;
  }
}

// Encoding 10 wins wherever it stands in the record list; otherwise the first platform 3 record
// with a known encoding decides. Encodings 0, 1, 10 give pmMicrosoftFull, while 0, 1 give
// pmSymbol.
TPreferredMapping TFontCharacterMappings::GetPreferredMappingFromStream() {
  using enum TPreferredMapping;
  FPrefPlatformID = -1;
  FPrefPlatformSpecificEncodingID = -1;
  const TTableView t(fMappingStream.Memory(), fMappingStream.Size());
  TPreferredMapping result = pmUndefined;
  uint32_t count = 0;
  if (t.Size() == 0 || !t.Word(2, count)) return result;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t platform, encoding;
    if (!t.Word(4 + 8 * i, platform) || !t.Word(6 + 8 * i, encoding)) break;
    FPrefPlatformID = static_cast<int32_t>(platform);
    FPrefPlatformSpecificEncodingID = static_cast<int32_t>(encoding);
    if (platform != 3) continue;
    if (encoding == 10) {
      result = pmMicrosoftFull;
      continue;
    }
    if (result != pmUndefined) continue;
    switch (encoding) {
      case 1: result = pmMicrosoftBMP; break;
      case 0: result = pmSymbol; break;
      case 2: result = pmMicrosoftShiftJis; break;
      case 3: result = pmMicrosoftPRC; break;
      case 4: result = pmMicrosoftBig5; break;
      case 5: result = pmMicrosoftWansung; break;
      case 6: result = pmMicrosoftJohab; break;
      default: break;
    }
  }
  return result;
}

int64_t TFontCharacterMappings::SubtableOffset(TPreferredMapping aKind) {
  const int32_t wanted = EncodingOf(aKind);
  const TTableView t(fMappingStream.Memory(), fMappingStream.Size());
  uint32_t count = 0;
  if (wanted < 0 || !t.Word(2, count)) return -1;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t platform, encoding, offset;
    if (!t.Word(4 + 8 * i, platform) || !t.Word(6 + 8 * i, encoding) || !t.Long(8 + 8 * i, offset)) break;
    // The returned offset is relative to the start of the cmap table and has not been checked;
    // callers test it for -1 and read the format through the view.
    if (platform == 3 && static_cast<int32_t>(encoding) == wanted) return offset;
  }
  return -1;
}

TCharacterMappingInfo TFontCharacterMappings::GetGlyphIndexFromStream(int64_t CharacterValue) {
  using enum TPreferredMapping;
  TCharacterMappingInfo info;
  if (fMappingStream.Size() == 0) {
    // With no table loaded the character value itself serves as the position, and no glyph or
    // neighbours are reported.
    info.UnicodeMappingIndex = CharacterValue >= INT32_MIN && CharacterValue <= INT32_MAX
                                   ? static_cast<int32_t>(CharacterValue) : -1;
    return info;
  }
  const TPreferredMapping kind = GetPreferredMappingFromStream();
  if (kind != pmMicrosoftBMP && kind != pmSymbol && kind != pmMicrosoftFull && kind != pmMicrosoftShiftJis)
    return info;
  const int64_t o = SubtableOffset(kind);
  const TTableView t(fMappingStream.Memory(), fMappingStream.Size());
  uint32_t format = 0;
  if (o < 0 || !t.Word(o, format)) return info;
  int64_t c = CharacterValue;
  if (kind == pmSymbol) {
    if (c >= 0xF000 && c <= 0xF0FF) return info;
    // Symbol subtables are searched at 0xF000 and up, so 0x41 is looked up as 0xF041. The
    // neighbours returned are subtable codes and are not moved back.
    if (c >= 0 && c < 256) c += 0xF000;
  }
  if (format == 4) return SearchRanges(t, Format4Ranges(t, o), c);
  if (format == 12 && (kind == pmMicrosoftFull || kind == pmMicrosoftShiftJis))
    return SearchRanges(t, Format12Ranges(t, o), c);
  return info;
}

TGlyphIndexAndCharMapping TFontCharacterMappings::GetGlyphIndexFromGridUnicodeBlock(int64_t StartCharacterValue,
                                                                                     int32_t Offset) {
  using enum TPreferredMapping;
  TGlyphIndexAndCharMapping result{-2, -1};
  const TPreferredMapping kind = GetPreferredMappingFromStream();
  const int64_t o = SubtableOffset(kind);
  const TTableView t(fMappingStream.Memory(), fMappingStream.Size());
  uint32_t format = 0;
  if (o < 0 || Offset < 0 || !t.Word(o, format)) return result;
  std::vector<TMappedRange> ranges;
  switch (format) {
    case 0: ranges = Format0Ranges(t, o); break;
    case 2: ranges = Format2Ranges(t, o); break;
    case 4: ranges = Format4Ranges(t, o); break;
    case 12: ranges = Format12Ranges(t, o); break;
    default: return result;
  }
  int64_t remaining = Offset;
  for (const TMappedRange& r : ranges) {
    if (r.End < StartCharacterValue || r.End < r.Start) continue;
    const int64_t begin = std::max(r.Start, StartCharacterValue);
    const int64_t available = r.End - begin + 1;
    // Skips whole ranges by size instead of stepping through codes. With ranges 0x20-0x7E and
    // 0xA0-0xFF, start 0x30 and offset 80, the first range offers 79 codes, so 1 remains and the
    // result is 0xA1.
    if (remaining >= available) {
      remaining -= available;
      continue;
    }
    const int64_t code = begin + remaining;
    result.GlyphIndex = GlyphOf(t, r, code);
    result.CharMapping = code;
    // The glyph was fetched with the subtable's own code; only the reported character is converted
    // to Unicode, so the start value must be given in the subtable's coding.
    if (kind == pmMicrosoftPRC) result.CharMapping = CodePageCharToUnicode(code, 936);
    else if (kind == pmMicrosoftBig5) result.CharMapping = CodePageCharToUnicode(code, 950);
    else if (kind == pmMicrosoftWansung) result.CharMapping = CodePageCharToUnicode(code, 949);
    return result;
  }
  return result;
}

bool IsUnusableCodePoint(int64_t aCodePoint) { return IsUnusableCodePoint(aCodePoint, &UnicodeBlocks(), UnicodeNames()); }

bool IsUnusableCodePoint(int64_t aCodePoint, const TUnicodeBlocks* aBlocks, const TUnicodeNames& aNames) {
  // Without a block list nothing can be ruled out, so every code point counts as usable.
  if (!aBlocks) return false;
  const TUnicodeBlock* block = aBlocks->GetUnicodeBlock(aCodePoint);
  if (!block) return true;
  if (block->HasKnownUnicodeNames) {
    const TUnicodeMapping* r = aNames.UnicodeCodePointInfo(aCodePoint);
    return !r || r->IsControl();
  }
  // A LastChar of 0 sets no limit, so the whole block is usable.
  return block->LastChar > 0 && aCodePoint > block->LastChar;
}

}  // namespace vf
