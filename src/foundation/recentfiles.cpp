/*
 * Maintains capped lists of name and index pairs, newest first, and converts them to and from a
 * byte stream. New entries go in at the front and Trim drops surplus ones from the back. Loading
 * checks the remaining bytes before each read, so truncated input raises EReadError. The load and
 * save methods must visit lists and fields in the same order, as the stream carries no tags to
 * tell them apart.
 */
#include "foundation/recentfiles.h"

#include <algorithm>

namespace vf {

namespace {

[[noreturn]] void PastEnd() { throw EReadError("Attempt to read past end of stream"); }

// A string's byte length: seven bits a byte, low bits first.
int32_t Read7BitLength(TStream& aStream) {
  uint32_t value = 0;
  // The shifts 0 to 28 allow five bytes, enough for 32 bits. A fifth byte that still has its
  // continuation bit set ends the loop and raises.
  for (int shift = 0; shift < 35; shift += 7) {
    uint8_t b;
    if (aStream.Remaining() < 1) PastEnd();
    aStream.ReadBuffer(&b, 1);
    // The bytes AC 02 give 2C, which is 44, plus 2 << 7, which is 256: a length of 300.
    value |= static_cast<uint32_t>(b & 0x7F) << shift;
    if (!(b & 0x80)) {
      // Lengths are signed, so a value with bit 31 set is rejected here rather than returned as
      // negative.
      if (static_cast<int32_t>(value) < 0) break;
      return static_cast<int32_t>(value);
    }
  }
  throw EReadError("Invalid string length");
}

void Write7BitLength(TStream& aStream, uint32_t aValue) {
  // The body runs at least once, so a length of 0 is still written as one zero byte.
  do {
    uint8_t b = aValue & 0x7F;
    aValue >>= 7;
    if (aValue) b |= 0x80;
    aStream.WriteBuffer(&b, 1);
  } while (aValue);
}

template <class T>
T ReadLE(TStream& aStream) {
  uint8_t b[sizeof(T)];
  if (aStream.Remaining() < static_cast<int64_t>(sizeof(T))) PastEnd();
  aStream.ReadBuffer(b, sizeof(T));
  uint64_t v = 0;
  for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<uint64_t>(b[i]) << (8 * i);
  return static_cast<T>(v);
}

template <class T>
void WriteLE(TStream& aStream, T aValue) {
  uint8_t b[sizeof(T)];
  const auto u = static_cast<std::make_unsigned_t<T>>(aValue);
  for (size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<uint8_t>(u >> (8 * i));
  aStream.WriteBuffer(b, sizeof(T));
}

}  // namespace

TRecentFile& TRecentFileList::Force(const std::string& aFileName, int32_t aFontIndex) {
  auto it = std::find_if(fItems.begin(), fItems.end(), [&](const auto& f) {
    return f->FileName == aFileName && f->FontIndex == aFontIndex;
  });
  if (it != fItems.end()) {
    // Moves the match to the front and keeps the order of the others: A B C with C found becomes C
    // A B. Only the owning pointers move, so references to the entries stay valid.
    std::rotate(fItems.begin(), it, it + 1);
  } else {
    fItems.insert(fItems.begin(), std::make_unique<TRecentFile>(TRecentFile{aFileName, aFontIndex}));
    // Trimming removes from the back and a positive limit keeps at least one entry, so the new
    // front entry survives and can be returned.
    Trim();
  }
  return *fItems.front();
}

void TRecentFileList::Remove(const std::string& aFileName, int32_t aFontIndex) {
  auto it = std::find_if(fItems.begin(), fItems.end(), [&](const auto& f) {
    return f->FileName == aFileName && f->FontIndex == aFontIndex;
  });
  if (it != fItems.end()) fItems.erase(it);
}

// Lowering the limit drops the oldest entries at once. Zero or a negative value means no limit.
void TRecentFileList::SetMax(int32_t aValue) {
  fMax = aValue;
  Trim();
}

void TRecentFileList::Trim() {
  while (fMax > 0 && fItems.size() > static_cast<size_t>(fMax)) fItems.pop_back();
}

void TRecentFileList::LoadFromStream(TStream& aStream) {
  // The least entry is one length byte plus the four-byte index. A negative count skips both the
  // check and the loop, so it loads nothing.
  const int64_t count = ReadLE<int64_t>(aStream);
  // Each entry takes at least five bytes: check before reading any.
  if (count > 0 && count > aStream.Remaining() / 5) PastEnd();
  for (int64_t i = 0; i < count; ++i) {
    const int32_t length = Read7BitLength(aStream);
    if (length > aStream.Remaining()) PastEnd();
    std::string name(static_cast<size_t>(length), '\0');
    if (length) aStream.ReadBuffer(name.data(), name.size());
    const int32_t index = ReadLE<int32_t>(aStream);
    // Entries are added as they are read, so those before a failing one stay in the list.
    // Duplicates are not merged.
    fItems.push_back(std::make_unique<TRecentFile>(TRecentFile{std::move(name), index}));
  }
  // Loaded entries stand behind the present ones and are trimmed first: with a limit of 10, 4
  // present and 8 loaded, the last 2 loaded go.
  Trim();
}

void TRecentFileList::SaveToStream(TStream& aStream) const {
  WriteLE<int64_t>(aStream, static_cast<int64_t>(fItems.size()));
  for (const auto& f : fItems) {
    Write7BitLength(aStream, static_cast<uint32_t>(f->FileName.size()));
    if (!f->FileName.empty()) aStream.WriteBuffer(f->FileName.data(), f->FileName.size());
    WriteLE<int32_t>(aStream, f->FontIndex);
  }
}

// Empties the lists but keeps their limits.
void TRecentFiles::Clear() {
  fFonts.Clear();
  fProjects.Clear();
}

void TRecentFiles::LoadFromStream(TStream& aStream) {
  fProjects.LoadFromStream(aStream);
  fFonts.LoadFromStream(aStream);
}

void TRecentFiles::SaveToStream(TStream& aStream) const {
  fProjects.SaveToStream(aStream);
  fFonts.SaveToStream(aStream);
}

}  // namespace vf
