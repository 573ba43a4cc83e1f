/*
 * Reads and writes the pieces that lookup subtables share: child offsets, word arrays and coverage
 * tables. Offsets and counts are checked against the stream before they are used, and a failed
 * check raises a font exception.
 */
#include "layout/lookups/subtablestream.h"

#include <string>

#include "fontdata/streamprimitives.h"
#include "foundation/stream.h"
#include "layout/layoutfont.h"
#include "layout/opentypecoveragetable.h"
#include "layout/opentypefeatureset.h"
#include "layout/tableoptimizer.h"

namespace vf {

void SeekSubtableChild(TStream& aStream, int64_t aStart, uint16_t aOffset, const char* aTable) {
  // An offset exactly at the end is rejected too: start 100 plus offset 20 fails in a stream of
  // 120 bytes.
  if (aStart + aOffset >= aStream.Size())
    RaiseFontExceptionFmt("%s offset %d points beyond the subtable", {std::string(aTable), static_cast<int>(aOffset)});
  aStream.SetPosition(aStart + aOffset);
}

std::vector<uint16_t> ReadSubtableWords(TStream& aStream, int aCount, const char* aTable) {
  // Tested before the vector is allocated, and in 64 bits so that doubling the count cannot
  // overflow.
  if (static_cast<int64_t>(aCount) * 2 > aStream.Remaining())
    RaiseFontExceptionFmt("%s truncated: %d entries stored, %d bytes remain",
                          {std::string(aTable), aCount, static_cast<int>(aStream.Remaining())});
  std::vector<uint16_t> words(static_cast<size_t>(aCount));
  for (uint16_t& w : words) w = ReadBigEndianWord(aStream);
  return words;
}

// Leaves the stream in the coverage, so callers read their own fields first.
void ReadSubtableCoverage(TStream& aStream, int64_t aStart, uint16_t aOffset, TOpenTypeCoverageTable& aCoverage) {
  SeekSubtableChild(aStream, aStart, aOffset, "Coverage");
  // Glyphs beyond the font are dropped: a damaged range could otherwise
  // cover 65,536 glyphs that the subtable's readers then walk glyph by glyph.
  const ILayoutFont* font = aCoverage.fFeatureSet ? aCoverage.fFeatureSet->fLayoutFont : nullptr;
  aCoverage.LoadFromStream(aStream, font ? font->GlyphCount() : cMaxGlyphCount);
}

void WriteSubtableCoverageOffset(TStream& aStream, TTableOptimizer& aOptimizer, const TOpenTypeCoverageTable& aCoverage) {
  // The position passed on is that of the offset field itself, taken before the word is written.
  WriteBigEndianWord(aStream, aOptimizer.OptStoreCoverage(aStream, aStream.Position(), aCoverage));
}

}  // namespace vf
