/*
 * Converts between the post table's name indexes and a plain list with one name per glyph. Loading
 * resolves standard and custom indexes into PostScriptNameEntries, working on a copy that replaces
 * the object only when the read succeeds. Saving rebuilds the indexes from the names alone, so the
 * order and sharing of custom names in the source file are not kept. The format written depends on
 * whether the list is empty, not on fFormatType.
 */
#include "sfnt/posttable.h"

#include "fontdata/fontreferencetables.h"
#include "fontdata/streamprimitives.h"
#include "sfnt/fonttables.h"

namespace vf {

namespace {
// Indexes 0 to 257 mean standard names; index 258 is the first custom name.
constexpr int kStandardNames = 258;
// The last custom name gets index 258 + 65277 = 65535, the largest a 16-bit field can hold.
constexpr int kMaxCustomNames = 65535 - kStandardNames + 1;  // 65278
}  // namespace

TTablePost::TTablePost(const TTag& aTableTag) : TFontTable(aTableTag) { CheckTableTag(*this, TTag("post")); }

void TTablePost::LoadFromStream(TStream& aStream) {
  TTablePost t(*this);
  // The copy brings along the names of an earlier load, which formats without names would
  // otherwise keep.
  t.PostScriptNameEntries.clear();
  ReadTableData(fTableTag, [&] {
    t.fFormatType = ReadBigEndianCardinal(aStream);
    t.fItalicAngle = ReadBigEndianCardinal(aStream);
    t.fUnderlinePosition = ReadBigEndianSmallInt(aStream);
    t.fUnderlineThickness = ReadBigEndianSmallInt(aStream);
    t.fIsFixedPitch = ReadBigEndianCardinal(aStream);
    for (int i = 0; i < 4; ++i) ReadBigEndianCardinal(aStream);
    t.fMinMemType42 = t.fMaxMemType42 = t.fMinMemType1 = t.fMaxMemType1 = 0;
    const uint32_t major = t.fFormatType >> 16, fraction = t.fFormatType & 0xFFFF;
    const TFormatArgs version{major, fraction};
    if (t.fFormatType == 0x00025000) {
      ReportFontWarningFmt("Unsupported Post Space Saving Table FormatType %d.%d", version);
      t.fFormatType = 0x00020000;
    } else if (fraction != 0 || (major != 1 && major != 2 && major != 3)) {
      ReportFontWarningFmt(major == 4 && fraction == 0 ? "[Apple for use with QuickDraw GX] Unsupported Post FormatType %d.%d"
                                                       : "Unknown Post FormatType %d.%d",
                           version);
      t.fFormatType = 0x00020000;
    } else if (major == 1) {
      for (int i = 0; i < kStandardNames; ++i) t.PostScriptNameEntries.emplace_back(MacStandardGlyphName(i));
      t.fFormatType = 0x00020000;
    } else if (major == 2) {
      const int glyphs = ReadBigEndianWord(aStream);
      // Checked before the allocation, so a count larger than the data raises at once.
      if (aStream.Remaining() < 2 * glyphs) TStream::RaiseReadError();
      std::vector<uint16_t> indexes(static_cast<size_t>(glyphs));
      // The strings start after the whole index array, so all indexes are read before any name.
      for (auto& index : indexes) index = ReadBigEndianWord(aStream);
      std::vector<std::string> custom;
      for (int g = 0; g < glyphs; ++g) {
        const int index = indexes[static_cast<size_t>(g)];
        if (index < kStandardNames) {
          t.PostScriptNameEntries.emplace_back(MacStandardGlyphName(index));
          continue;
        }
        // The custom names are read as far as the glyphs need them.
        while (static_cast<int>(custom.size()) <= index - kStandardNames && aStream.Remaining() > 0)
          custom.push_back(ReadLengthPrefixedString(aStream));
        // Index 260 needs custom name 2, so the loop above has read three strings by now if the
        // data held them. A later index 259 finds its string already there.
        if (index - kStandardNames < static_cast<int>(custom.size())) {
          t.PostScriptNameEntries.push_back(custom[static_cast<size_t>(index - kStandardNames)]);
        } else {
          ReportFontWarningFmt("post: glyph %d has name %d, but the table holds %d names", {g, index, custom.size()});
          // The empty entry keeps list positions equal to glyph numbers.
          t.PostScriptNameEntries.emplace_back();
        }
      }
    }
  });
  *this = t;
}

void TTablePost::SaveToStream(TStream& aStream) const {
  const bool names = !PostScriptNameEntries.empty();
  WriteBigEndianCardinal(aStream, names ? 0x00020000 : 0x00030000);
  WriteBigEndianCardinal(aStream, fItalicAngle);
  WriteBigEndianSmallInt(aStream, fUnderlinePosition);
  WriteBigEndianSmallInt(aStream, fUnderlineThickness);
  WriteBigEndianCardinal(aStream, fIsFixedPitch);
  for (int i = 0; i < 4; ++i) WriteBigEndianCardinal(aStream, 0);
  // Format 3.0 ends here, after 32 bytes.
  if (!names) return;
  const size_t glyphs = std::min<size_t>(PostScriptNameEntries.size(), 0xFFFF);
  WriteBigEndianWord(aStream, static_cast<uint16_t>(glyphs));
  std::vector<const std::string*> custom;
  for (size_t g = 0; g < glyphs; ++g) {
    const std::string& name = PostScriptNameEntries[g];
    // A negative result means the name is not a standard one.
    const int standard = MacStandardGlyphIndex(name);
    if (standard >= 0) {
      WriteBigEndianWord(aStream, static_cast<uint16_t>(standard));
    } else if (static_cast<int>(custom.size()) < kMaxCustomNames) {
      // For "A", "foo", "B", "bar", foo gets 258 and bar 259. A repeated custom name is stored
      // again under a new index.
      WriteBigEndianWord(aStream, static_cast<uint16_t>(kStandardNames + custom.size()));
      custom.push_back(&name);
    } else {
      // With the custom indexes used up, the glyph falls back to standard name 0, .notdef.
      WriteBigEndianWord(aStream, 0);
    }
  }
  // Written in the order the indexes were given out; any other order would attach names to the
  // wrong glyphs.
  for (const std::string* name : custom) WriteLengthPrefixedString(aStream, *name);
}

std::string TTablePost::GetPostScriptName(int aIndex) const {
  return aIndex >= 0 && aIndex < NumberOfEntries() ? PostScriptNameEntries[static_cast<size_t>(aIndex)] : std::string();
}

// Replaces existing entries only; the list grows through AddPostScriptName. The cut to 255 bytes
// fits the one-byte length in front of each stored name.
void TTablePost::SetPostScriptName(int aIndex, const std::string& aValue) {
  if (aIndex < 0 || aIndex >= NumberOfEntries())
    RaiseFontExceptionFmt("SetPostScriptName Index %d, Value %s, while count is %d", {aIndex, aValue, NumberOfEntries()});
  PostScriptNameEntries[static_cast<size_t>(aIndex)] = aValue.substr(0, 255);
}

void TTablePost::AddPostScriptName(const std::string& aValue) { PostScriptNameEntries.push_back(aValue.substr(0, 255)); }

}  // namespace vf
