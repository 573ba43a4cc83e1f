/*
 * Decodes one table from text of several encodings into UTF-8 lines, and moves the other between a
 * big-endian stream and three fields. Both loaders read from the stream's current position, and
 * both replace what the object held before.
 */
#include "sfnt/signaturetables.h"

#include "fontdata/streamprimitives.h"
#include "foundation/textconv.h"
#include "sfnt/fonttables.h"

namespace vf {

void TTableTSIV::LoadFromStream(TStream& aStream) {
  std::string bytes(static_cast<size_t>(std::max<int64_t>(0, aStream.Remaining())), '\0');
  if (!bytes.empty()) aStream.ReadBuffer(bytes.data(), bytes.size());
  std::string text;
  // Comparing a prefix also works on input shorter than the mark: the shorter piece is simply
  // unequal.
  const auto bom = [&](std::string_view aMark) { return bytes.compare(0, aMark.size(), aMark) == 0; };
  if (bom("\xEF\xBB\xBF")) {
    text = bytes.substr(3);
  } else if (bom("\xFF\xFE") || bom("\xFE\xFF")) {
    const bool little = bytes[0] == '\xFF';
    std::u16string units;
    // An odd last byte is dropped. In little-endian order the bytes 41 00 give lo 0x41 and hi 0,
    // hence U+0041.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      const auto lo = static_cast<uint8_t>(bytes[little ? i : i + 1]), hi = static_cast<uint8_t>(bytes[little ? i + 1 : i]);
      units.push_back(static_cast<char16_t>((hi << 8) | lo));
    }
    text = Utf16ToUtf8(units);
  } else {
    text = AnsiToUtf8(bytes);
  }
  fData.clear();
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find_first_of("\r\n", from);
    if (end == std::string::npos) end = text.size();
    fData.push_back(text.substr(from, end - from));
    // CR LF counts as one break: "a\r\nb" continues at 3. Blank lines are kept, but a final break
    // adds no empty line.
    from = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
}

TTableDSIG::TTableDSIG(const TTag& aTableTag) : TFontTable(aTableTag) { CheckTableTag(*this, TTag("DSIG")); }

void TTableDSIG::LoadFromStream(TStream& aStream) {
  // Reads into a copy, so an exception leaves this object unchanged.
  TTableDSIG t(*this);
  ReadTableData(fTableTag, [&] {
    t.FTableVersionNumber = ReadBigEndianCardinal(aStream);
    t.FNumSigs = ReadBigEndianWord(aStream);
    t.FFlag = ReadBigEndianWord(aStream);
  });
  *this = t;
}

void TTableDSIG::SaveToStream(TStream& aStream) const {
  WriteBigEndianCardinal(aStream, FTableVersionNumber);
  WriteBigEndianWord(aStream, FNumSigs);
  WriteBigEndianWord(aStream, FFlag);
}

}  // namespace vf
