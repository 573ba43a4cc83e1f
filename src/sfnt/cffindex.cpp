/*
 * Reads and writes CFF INDEX tables: an item count, an offset size, count + 1 offsets and then the
 * item data end to end. The abstract base checks the whole offset array before it hands the data
 * to virtual hooks, which keep the items as byte ranges, own streams or strings. Saving runs the
 * other way: item sizes are asked first because the offsets precede the data, so a size must equal
 * what is written later. String lookups, for standard and added strings, turn a text into its
 * number.
 */
#include "sfnt/cffindex.h"

#include <algorithm>
#include <vector>

#include "fontdata/namingrules.h"
#include "fontdata/streamprimitives.h"
#include "foundation/textconv.h"
#include "sfnt/cfffont.h"

namespace vf {

// The map is built on the first call and keeps views, so the standard string table must outlive
// it. A string that isn't in the table gives -1.
int CFFStandardStringSID(std::string_view aString) {
  static const std::unordered_map<std::string_view, int> kSIDs = [] {
    std::unordered_map<std::string_view, int> sids;
    const auto& strings = CFFStandardStrings();
    for (int i = 0; i < kCFFStandardStringCount; ++i) sids.emplace(strings[static_cast<size_t>(i)], i);
    return sids;
  }();
  const auto it = kSIDs.find(aString);
  return it == kSIDs.end() ? -1 : it->second;
}

std::string CFFPostScriptCharacters(std::string_view aString) { return ForceValidPostScriptName(aString); }

uint32_t TCFFObject::LogTag() const {
  static std::atomic<uint32_t> cache{0};
  return CachedLogTag(cache, "CFF");
}

// --- INDEX

void TAbstractCFFIndex::LoadFromStream(TStream& aStream) {
  Clear();
  if (aStream.Remaining() < 2) RaiseError("CFF INDEX truncated");
  const uint16_t count = ReadBigEndianWord(aStream);
  // An empty INDEX is just its two count bytes, with no offset size or offsets after them.
  if (count == 0) return;
  if (aStream.Remaining() < 1) RaiseError("CFF INDEX truncated");
  const int offSize = ReadByte(aStream);
  if (offSize < 1 || offSize > 4) RaiseError("CFF INDEX with offset size %d", {offSize});
  // One offset more than there are items, as the last one marks the end of the data: 3 items with
  // 2-byte offsets take 8 bytes.
  const int64_t offsetBytes = (static_cast<int64_t>(count) + 1) * offSize;
  if (aStream.Remaining() < offsetBytes) RaiseError("CFF INDEX offsets truncated");
  std::vector<uint8_t> raw(static_cast<size_t>(offsetBytes));
  aStream.ReadBuffer(raw.data(), raw.size());
  const int64_t dataStart = aStream.Position();
  const int64_t dataSize = aStream.Remaining();
  std::vector<int64_t> offsets(static_cast<size_t>(count) + 1);
  for (size_t i = 0; i <= count; ++i) {
    int64_t v = 0;
    for (int b = 0; b < offSize; ++b) v = (v << 8) | raw[i * static_cast<size_t>(offSize) + static_cast<size_t>(b)];
    // Offsets count from the byte before the data, so the first is 1 and none may decrease. Items
    // of 3, 0 and 5 bytes have offsets 1, 4, 4, 9, and the data must hold at least 9 - 1 = 8
    // bytes.
    if ((i == 0 && v != 1) || (i > 0 && v < offsets[i - 1]) || v - 1 > dataSize)
      RaiseError("CFF INDEX offset %d points past the data", {static_cast<int64_t>(i)});
    offsets[i] = v;
  }
  if (offsets[count] - 1 < MinimumItemSize() * count)
    RaiseError("CFF INDEX of %d items holds only %d bytes", {static_cast<int64_t>(count), offsets[count] - 1});
  // Every item costs its bytes and a little more, so empty items count too.
  if (fParent) fParent->ChargeRead(offsets[count] - 1 + 64 * static_cast<int64_t>(count));
  PrepareItems(count);
  LoadItems(aStream, dataStart, offsets);
  // Item loaders may leave the stream anywhere; this puts it just behind the INDEX, where the next
  // structure can be read.
  aStream.SetPosition(dataStart + offsets[count] - 1);
}

// Positions the stream before each item, so a LoadItem that reads too little or seeks elsewhere
// doesn't shift the items after it.
void TAbstractCFFIndex::LoadItems(TStream& aStream, int64_t aDataStart, const std::vector<int64_t>& aOffsets) {
  for (size_t i = 0; i + 1 < aOffsets.size(); ++i) {
    aStream.SetPosition(aDataStart + aOffsets[i] - 1);
    LoadItem(static_cast<int32_t>(i), aStream, aOffsets[i + 1] - aOffsets[i]);
  }
}

// The largest offset is aTotal + 1, so with at least one item these tests are on the careful side.
// 200 bytes in 100 items give 300, too many for size 1, and then 400, so size 2, although the last
// offset, 201, would fit one byte.
int TAbstractCFFIndex::OffSizeFor(int64_t aTotal, int64_t aCount) {
  if (aTotal + aCount < 256) return 1;
  if (aTotal + 2 * aCount < 65536) return 2;
  if (aTotal + 3 * aCount < 16777216) return 3;
  return 4;
}

void TAbstractCFFIndex::SaveToStream(TStream& aStream) {
  const int32_t count = GetCount();
  if (count > 65535) RaiseError("Too many items to store");
  WriteBigEndianWord(aStream, static_cast<uint16_t>(count));
  if (count == 0) return;
  std::vector<int64_t> sizes(static_cast<size_t>(count));
  int64_t total = 0;
  for (int32_t i = 0; i < count; ++i) total += sizes[static_cast<size_t>(i)] = GetItemSize(i);
  const int offSize = OffSizeFor(total, count);
  // The offSize byte and the offsets, big-endian, in one write.
  std::vector<uint8_t> head(1 + (static_cast<size_t>(count) + 1) * static_cast<size_t>(offSize));
  head[0] = static_cast<uint8_t>(offSize);
  uint8_t* at = head.data() + 1;
  const auto put = [&](uint64_t aOffset) {
    for (int b = offSize - 1; b >= 0; --b) *at++ = static_cast<uint8_t>(aOffset >> (8 * b));
  };
  int64_t offset = 1;
  put(static_cast<uint64_t>(offset));
  // Each size moves the offset on to the end of its item, which is also the start of the next.
  for (const int64_t size : sizes) put(static_cast<uint64_t>(offset += size));
  aStream.WriteBuffer(head.data(), head.size());
  SaveItems(aStream);
}

// --- item streams

void TCFFStreamIndex::Clear() {
  fItems.clear();
  fBytes.clear();
  fData = nullptr;
}

void TCFFStreamIndex::PrepareItems(int32_t aCount) { fItems.reserve(static_cast<size_t>(aCount)); }

void TCFFStreamIndex::LoadItems(TStream& aStream, int64_t aDataStart, const std::vector<int64_t>& aOffsets) {
  const int64_t total = aOffsets.back() - 1;
  // Read in place, the items point into the font's own bytes, which must then outlive this INDEX.
  // Otherwise one copy of the data area serves all items.
  if (const uint8_t* bytes = fParent ? fParent->InPlaceBytes(aStream) : nullptr) {
    fData = bytes + aDataStart;
  } else {
    fBytes.resize(static_cast<size_t>(total));
    aStream.SetPosition(aDataStart);
    if (total > 0) aStream.ReadBuffer(fBytes.data(), fBytes.size());
    fData = fBytes.data();
  }
  for (size_t i = 0; i + 1 < aOffsets.size(); ++i) fItems.push_back({aOffsets[i] - 1, aOffsets[i + 1] - aOffsets[i], nullptr});
}

// An item is either a stream of its own or a range of the shared bytes; the span is good only
// until that storage changes.
std::span<const uint8_t> TCFFStreamIndex::ItemBytes(int32_t aIndex) const {
  if (aIndex < 0 || aIndex >= GetCount())
    RaiseExceptionOf<EListError>(SafeFormat("List index out of bounds (%d)", {aIndex}), std::source_location::current());
  const TItem& item = fItems[static_cast<size_t>(aIndex)];
  if (item.Owned) return {item.Owned->Memory(), static_cast<size_t>(item.Owned->Size())};
  return {fData + item.Offset, static_cast<size_t>(item.Size)};
}

int64_t TCFFStreamIndex::GetItemSize(int32_t aIndex) const { return static_cast<int64_t>(ItemBytes(aIndex).size()); }

// The stream is held by pointer, so the reference survives later additions to the list, up to
// Clear. Its size is read from the stream, not from the item's zero Size.
TMemoryStream& TCFFStreamIndex::AddItem() {
  return *fItems.emplace_back(TItem{0, 0, std::make_unique<TMemoryStream>()}).Owned;
}

// The sizes must add up to no more than aBytes holds, since items are laid out from offset 0
// without gaps.
void TCFFStreamIndex::AssignItems(std::vector<uint8_t> aBytes, const std::vector<int64_t>& aSizes) {
  Clear();
  fBytes = std::move(aBytes);
  fData = fBytes.data();
  fItems.reserve(aSizes.size());
  int64_t offset = 0;
  for (int64_t size : aSizes) {
    fItems.push_back({offset, size, nullptr});
    offset += size;
  }
}

// Gives the item its own copy of the bytes. LoadItems of this class doesn't come through here.
void TCFFStreamIndex::LoadItem(int32_t, TStream& aStream, int64_t aSize) {
  std::vector<uint8_t> bytes(static_cast<size_t>(aSize));
  if (!bytes.empty()) aStream.ReadBuffer(bytes.data(), bytes.size());
  fItems.push_back({0, 0, std::make_unique<TMemoryStream>(std::move(bytes))});
}

void TAbstractCFFIndex::SaveItems(TStream& aStream) {
  for (int32_t i = 0; i < GetCount(); ++i) SaveItem(i, aStream);
}

void TCFFStreamIndex::SaveItems(TStream& aStream) {
  // Items laid end to end in the shared bytes go out in one write.
  bool contiguous = fData != nullptr;
  int64_t end = 0;
  for (size_t i = 0; contiguous && i < fItems.size(); ++i) {
    // An own stream, a gap or a changed order ends the single write; the items then go out one by
    // one in index order, as the offsets require.
    contiguous = !fItems[i].Owned && fItems[i].Offset == end;
    end += fItems[i].Size;
  }
  if (!contiguous) {
    TAbstractCFFIndex::SaveItems(aStream);
    return;
  }
  if (end > 0) aStream.WriteBuffer(fData, static_cast<size_t>(end));
}

void TCFFStreamIndex::SaveItem(int32_t aIndex, TStream& aStream) {
  const std::span<const uint8_t> bytes = ItemBytes(aIndex);
  if (!bytes.empty()) aStream.WriteBuffer(bytes.data(), bytes.size());
}

// Type 2 charstrings call a subroutine by its index less the bias, so the count must be final
// first. With 1239 subroutines operand -107 calls number 0; with 1240 it is -1131.
void TCFFSubroutines::CalculateBias(int32_t aCharstringType) {
  if (aCharstringType == 1) fBias = 0;
  else if (GetCount() < 1240) fBias = 107;
  else if (GetCount() < 33900) fBias = 1131;
  else fBias = 32768;
}

// --- strings

void TCFFStringIndex::Clear() {
  fStrings.clear();
  fNumbers.clear();
}

int64_t TCFFStringIndex::GetItemSize(int32_t aIndex) const {
  // Strings are held as UTF-8 but saved as ANSI, so the size is taken after conversion; the UTF-8
  // length could make the offsets wrong.
  return static_cast<int64_t>(Utf8ToAnsi(GetString(aIndex)).size());
}

void TCFFStringIndex::LoadItem(int32_t, TStream& aStream, int64_t aSize) {
  std::string bytes(static_cast<size_t>(aSize), '\0');
  if (!bytes.empty()) aStream.ReadBuffer(bytes.data(), bytes.size());
  // Duplicates stay in the list, because a string's number is its position; the map keeps the
  // first of them.
  fStrings.push_back(AnsiToUtf8(bytes));
  if (!fLoading) fNumbers.emplace(fStrings.back(), GetCount() - 1);
}

void TCFFStringIndex::SaveItem(int32_t aIndex, TStream& aStream) { WriteAnsiString(aStream, GetString(aIndex)); }

// Returns the position in this list, without adding the count of standard strings. While fLoading
// is set the search is linear and ignores case, so a held "Alpha" answers for "alpha"; otherwise
// the map tells the two apart.
int32_t TCFFStringIndex::AddUnique(std::string_view aString) {
  std::string s = CFFPostScriptCharacters(aString);
  if (fLoading) {
    const auto it = std::find_if(fStrings.begin(), fStrings.end(), [&](const std::string& x) {
      return x.size() == s.size() && std::equal(x.begin(), x.end(), s.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
             });
    });
    if (it != fStrings.end()) return static_cast<int32_t>(it - fStrings.begin());
    fStrings.push_back(std::move(s));
    return GetCount() - 1;
  }
  // The map copies s, which leaves it whole for the move into the list. GetCount() is the number
  // the string gets if it is new; a known one keeps its old number.
  const auto [it, added] = fNumbers.emplace(s, GetCount());
  if (added) fStrings.push_back(std::move(s));
  return it->second;
}

const std::string& TCFFStringIndex::GetString(int32_t aIndex) const {
  if (aIndex < 0 || aIndex >= GetCount())
    RaiseExceptionOf<EListError>(SafeFormat("List index out of bounds (%d)", {aIndex}), std::source_location::current());
  return fStrings[static_cast<size_t>(aIndex)];
}

}  // namespace vf
