/*
 * Reads and writes the two language texts behind a 16-byte header and 12-byte map records whose
 * offsets count from the table's start. Loading fills a copy and assigns it back at the end, so a
 * failed read keeps the old contents. Saving lists just the texts that are not empty.
 */
#include "sfnt/metatable.h"

#include <vector>

#include "fontdata/streamprimitives.h"
#include "sfnt/fonttables.h"

namespace vf {

namespace {
constexpr uint32_t kMaxMapLength = 10000;
const TTag kDlng("dlng"), kSlng("slng");
}  // namespace

TTableMeta::TTableMeta(const TTag& aTableTag) : TFontTable(aTableTag) { CheckTableTag(*this, TTag("meta")); }

void TTableMeta::LoadFromStream(TStream& aStream) {
  // The copy also carries over the base class's state, which the final assignment must not lose.
  TTableMeta t(*this);
  t.fDataDlng.clear();
  t.fDataSlng.clear();
  const int64_t start = aStream.Position();
  ReadTableData(fTableTag, [&] {
    const uint32_t version = ReadBigEndianCardinal(aStream);
    ReadBigEndianCardinal(aStream);  // flags
    ReadBigEndianCardinal(aStream);  // reserved
    const uint32_t maps = ReadBigEndianCardinal(aStream);
    // Leaves only the lambda: the empty texts are still taken over below.
    if (version != 1) return;
    // Dividing avoids an overflow that 12 * maps could have in 32 bits.
    if (aStream.Remaining() / 12 < maps) TStream::RaiseReadError();
    for (uint32_t i = 0; i < maps; ++i) {
      // Reading a text moves the stream, so each record is sought by its index.
      aStream.SetPosition(start + 16 + 12 * static_cast<int64_t>(i));
      const TTag tag = ReadTag(aStream);
      const uint32_t offset = ReadBigEndianCardinal(aStream), length = ReadBigEndianCardinal(aStream);
      if ((tag != kDlng && tag != kSlng) || length > kMaxMapLength) continue;
      aStream.SetPosition(start + offset);
      std::string text(length, '\0');
      aStream.ReadBuffer(text.data(), text.size());
      (tag == kDlng ? t.fDataDlng : t.fDataSlng) = std::move(text);
    }
  });
  t.fVersion = 1;
  t.fFlags = 0;
  *this = t;
}

void TTableMeta::SaveToStream(TStream& aStream) const {
  const int maps = NumDataMaps();
  WriteBigEndianCardinal(aStream, fVersion);
  WriteBigEndianCardinal(aStream, fFlags);
  // Data starts right after the records. With both texts that is 16 + 24 = 40; a dlng text of 4
  // bytes then puts slng at 44.
  uint32_t offset = 16 + 12 * static_cast<uint32_t>(maps);
  WriteBigEndianCardinal(aStream, offset);
  WriteBigEndianCardinal(aStream, static_cast<uint32_t>(maps));
  for (const auto* map : {&fDataDlng, &fDataSlng}) {
    if (map->empty()) continue;
    WriteTag(aStream, map == &fDataDlng ? kDlng : kSlng);
    WriteBigEndianCardinal(aStream, offset);
    WriteBigEndianCardinal(aStream, static_cast<uint32_t>(map->size()));
    offset += static_cast<uint32_t>(map->size());
  }
  // Must walk the texts in the same order as the records above, or the offsets would point at the
  // wrong one.
  for (const auto* map : {&fDataDlng, &fDataSlng}) aStream.WriteBuffer(map->data(), map->size());
}

}  // namespace vf
