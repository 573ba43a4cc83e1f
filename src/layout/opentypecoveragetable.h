// TOpenTypeCoverageTable: an OpenType Coverage table as the layout subtables
// read and write it, an ordered list of glyph indexes. It reads formats 1 and
// 2 and writes the smaller one (format 1 only when strictly smaller), through
// the coverage codec of fontdata/classdefs.h; the writer keeps the list's
// order (callers sort first). Reading outside data: a format other than 1 and
// 2 raises EOTLFTableReaderException; truncated tables raise FontException;
// glyph indexes are capped at 65,536 glyphs and ranges that go back over
// glyphs already covered are cut, so a hostile table costs at most one entry
// per glyph.
//
// TCardinalList: a list of unsigned 32-bit values with a comma-separated form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fontdata/classdefs.h"

namespace vf {

class TStream;
class TOpenTypeFeatureSet;

class TOpenTypeCoverageTable : public TGlyphIdList {
public:
  explicit TOpenTypeCoverageTable(TOpenTypeFeatureSet* aFeatureSet = nullptr) : fFeatureSet(aFeatureSet) {}

  TOpenTypeFeatureSet* fFeatureSet;  // not used by the table itself

  // Empties the list and reads a coverage table at the stream's position.
  void LoadFromStream(TStream& aStream, int aGlyphCount = cMaxGlyphCount);
  // A glyph count and that many glyph indexes (one fewer with
  // aStartWithSecondGlyph and a count above 0), appended without a format
  // field: the input sequences whose first glyph is stored elsewhere.
  void LoadFromStreamFormat1(TStream& aStream, bool aStartWithSecondGlyph);
  void SaveToStream(TStream& aStream) const;
  void SaveToStreamFormat1(TStream& aStream) const;
  void SortByGlyphIndex() { Sort(); }
  void AddUnique(GlyphID aGlyphIndex) {
    if (IndexOf(aGlyphIndex) < 0) Add(aGlyphIndex);
  }
};

class TCardinalList {
public:
  std::vector<uint32_t> fItems;

  void AddUnique(uint32_t aValue);
  void Assign(const TCardinalList& aSource) { fItems = aSource.fItems; }
  // "7,8"; empty for an empty list.
  std::string ToCommaSeparated() const;
  // Items separated by commas or blanks (double quotes keep blanks); each
  // trimmed item that is not a number gives 0.
  void FromCommaSeparated(const std::string& aText);
  // The settings form through the tagged binary serializer: one column, the
  // value count, the (empty) column name, then the values.
  std::string Serialize() const;
  // False for any damage (nothing is raised); the list is then undefined.
  bool DeSerialize(const std::string& aString) { return DeSerialize(aString.data(), aString.size()); }
  bool DeSerialize(const void* aBuffer, size_t aSize);
};

}  // namespace vf
