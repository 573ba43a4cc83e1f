/*
 * Moves glyph lists in and out of binary font streams, and lists of 32-bit numbers in and out of
 * text and a tagged binary form. Whole coverage tables go through the shared coverage codec, while
 * the two Format1 methods handle the plain count-and-glyphs layout themselves. A full load empties
 * the list first, the Format1 load appends to it. Font data that does not fit raises an exception,
 * whereas damaged serialized numbers only give a false result.
 */
#include "layout/opentypecoveragetable.h"

#include <algorithm>

#include "foundation/integerlist.h"
#include "foundation/serialization.h"
#include "foundation/stream.h"
#include "foundation/textconv.h"
#include "layout/otlftablereader.h"

namespace vf {

void TOpenTypeCoverageTable::LoadFromStream(TStream& aStream, int aGlyphCount) {
  Clear();
  const int64_t start = aStream.Position();
  if (aStream.Remaining() >= 2) {
    const uint16_t format = ReadBigEndianWord(aStream);
    if (format != 1 && format != 2) throw EOTLFTableReaderException("Unsupported Coverage table format");
    // The format word was only peeked at: the codec starts from the beginning of the table, so the
    // position has to go back.
    aStream.SetPosition(start);
  }
  LoadCoverageFromStream(aStream, *this, std::min(aGlyphCount, cMaxGlyphCount));
}

void TOpenTypeCoverageTable::LoadFromStreamFormat1(TStream& aStream, bool aStartWithSecondGlyph) {
  int count = ReadBigEndianWord(aStream);
  if (aStartWithSecondGlyph && count > 0) --count;
  // Tested after the decrement and before Reserve, so an oversized count allocates nothing. A
  // stored 3 with the first glyph elsewhere needs 2 * 2 = 4 bytes.
  if (static_cast<int64_t>(count) * 2 > aStream.Remaining())
    RaiseFontExceptionFmt("Glyph sequence truncated: %d glyphs stored, %d bytes remain", {count, aStream.Remaining()});
  Reserve(fItems.size() + static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) Add(ReadBigEndianWord(aStream));
}

void TOpenTypeCoverageTable::SaveToStream(TStream& aStream) const { SaveCoverageToStream(aStream, *this); }

void TOpenTypeCoverageTable::SaveToStreamFormat1(TStream& aStream) const {
  // The count field has 16 bits. Checking before the first write leaves the stream untouched when
  // the list is refused.
  if (Count() > 0xFFFF) RaiseFontExceptionFmt("Coverage table: %d glyphs do not fit", {Count()});
  WriteBigEndianWord(aStream, 1);
  WriteBigEndianWord(aStream, static_cast<uint16_t>(Count()));
  for (GlyphID g : *this) WriteBigEndianWord(aStream, g);
}

void TCardinalList::AddUnique(uint32_t aValue) {
  if (std::find(fItems.begin(), fItems.end(), aValue) == fItems.end()) fItems.push_back(aValue);
}

std::string TCardinalList::ToCommaSeparated() const {
  std::string text;
  for (size_t i = 0; i < fItems.size(); ++i) {
    if (i) text += ',';
    text += std::to_string(fItems[i]);
  }
  return text;
}

void TCardinalList::FromCommaSeparated(const std::string& aText) {
  fItems.clear();
  if (aText.empty()) return;
  // Items end at a comma or a blank outside double quotes; a comma directly
  // after a blank-ended item separates nothing more.
  std::vector<std::string> items;
  std::string item;
  bool quoted = false, pending = false, afterBlank = false;
  for (char c : aText) {
    if (c == '"') {
      quoted = !quoted;
      pending = true;
      continue;
    }
    if (!quoted && (c == ',' || static_cast<unsigned char>(c) <= ' ')) {
      // In "7 ,8" the blank has already stored 7, so this comma is swallowed and the list is 7, 8.
      // In "7,,8" the second comma stores an empty item, which becomes 0.
      if (c == ',' && afterBlank && !pending) {
        afterBlank = false;
        continue;
      }
      if (pending || c == ',') items.push_back(item);
      afterBlank = c != ',';
      item.clear();
      pending = false;
      continue;
    }
    item += c;
    pending = true;
    afterBlank = false;
  }
  if (pending) items.push_back(item);
  for (const std::string& text : items) {
    int64_t value = 0;
    fItems.push_back(TryStrToInt64(Trim(text), value) ? static_cast<uint32_t>(value) : 0u);
  }
}

std::string TCardinalList::Serialize() const {
  TBinarySerializer writer;
  writer.WriteShortInt(1);
  writer.WriteInteger(static_cast<int32_t>(fItems.size()));
  writer.WriteString("");
  for (uint32_t value : fItems) writer.WriteCardinal(value);
  const std::vector<uint8_t> bytes = writer.GetBytes();
  return std::string(bytes.begin(), bytes.end());
}

bool TCardinalList::DeSerialize(const void* aBuffer, size_t aSize) {
  try {
    TBinaryDeSerializer reader(aBuffer, false, aSize);
    if (reader.ReadInteger() != 1) throw Exception("TCardinalList can have only 1 column");
    const int32_t count = reader.ReadInteger();
    // Bounds the resize below: the list can never grow to more values than there are bytes left.
    if (count < 0 || static_cast<uint64_t>(count) > reader.Remaining()) return false;
    fItems.resize(static_cast<size_t>(count));
    reader.ReadString();
    for (uint32_t& value : fItems) value = reader.ReadCardinal();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace vf
