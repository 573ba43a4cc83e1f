/*
 * Reads the list of member font offsets at the front of a collection and hands them out by member
 * number. IsCollection is a probe that needs no earlier call; until LoadFromStream has filled
 * fOffsets, Count() is 0 and Offset() raises for any index.
 */
#include "sfnt/collectionheader.h"

#include "fontdata/streamprimitives.h"
#include "foundation/stream.h"

namespace vf {

namespace {
constexpr uint32_t kCollectionTag = 0x74746366;  // 'ttcf'
}

bool TFontCollectionHeader::IsCollection(TStream& aStream) {
  if (aStream.Size() < 4) return false;
  const int64_t at = aStream.Position();
  aStream.SetPosition(0);
  const uint32_t tag = ReadBigEndianCardinal(aStream);
  aStream.SetPosition(at);
  return tag == kCollectionTag;
}

void TFontCollectionHeader::LoadFromStream(TStream& aStream) {
  fOffsets.clear();
  aStream.SetPosition(0);
  if (aStream.Size() < 12) RaiseFontException("The collection header is cut short.");
  if (ReadBigEndianCardinal(aStream) != kCollectionTag) RaiseFontException("The file is not a font collection.");
  fMajorVersion = ReadBigEndianWord(aStream);
  fMinorVersion = ReadBigEndianWord(aStream);
  const uint32_t count = ReadBigEndianCardinal(aStream);
  // The count is held against the bytes left, four per offset, before the reserve, so a false
  // count cannot ask for a huge allocation: with 40 bytes left, 11 raises.
  if (count > static_cast<uint64_t>(aStream.Remaining()) / 4)
    RaiseFontExceptionFmt("The collection header lists %d fonts, more than the file holds.", {count});
  fOffsets.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t offset = ReadBigEndianCardinal(aStream);
    // The sum is made in 64 bits, as an offset near 0xFFFFFFFF would wrap to a small number in 32.
    if (int64_t{offset} + 12 > aStream.Size())
      RaiseFontExceptionFmt("The offset of collection font %d lies past the end of the file.", {i});
    fOffsets.push_back(offset);
  }
}

uint32_t TFontCollectionHeader::Offset(int aIndex) const {
  if (aIndex < 0 || aIndex >= Count())
    RaiseFontExceptionFmt("The collection has no font %d (it has %d).", {aIndex, Count()});
  return fOffsets[static_cast<size_t>(aIndex)];
}

}  // namespace vf
