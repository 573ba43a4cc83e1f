/*
 * Moves the fixed header of a transformer undo record between a stream and its struct, both
 * functions handling the nine fields in the same order.
 */
#include "project/transformrecord.h"

#include "fontdata/streamprimitives.h"
#include "foundation/stream.h"

namespace vf {

TTransformRecordHeader ReadTransformHeader(TStream& aStream) {
  TTransformRecordHeader h;
  h.Added = ReadBoolean(aStream);
  h.Masters = ReadInteger(aStream);
  h.Glyphs = ReadInteger(aStream);
  h.AddedCount = ReadInteger(aStream);
  h.GlyphData = ReadInteger(aStream);
  h.AddedGlyphs = ReadInteger(aStream);
  h.Characters = ReadInteger(aStream);
  h.SelectionA = ReadInteger(aStream);
  h.SelectionB = ReadInteger(aStream);
  return h;
}

void WriteTransformHeader(TStream& aStream, const TTransformRecordHeader& aHeader) {
  const TTransformRecordHeader& h = aHeader;
  WriteBoolean(aStream, h.Added);
  // Must keep the order of the reads above: the flag byte plus eight 4-byte integers gives 1 + 8 *
  // 4 = 33, cTransformHeaderSize.
  for (const int32_t v :
       {h.Masters, h.Glyphs, h.AddedCount, h.GlyphData, h.AddedGlyphs, h.Characters, h.SelectionA, h.SelectionB})
    WriteInteger(aStream, v);
}

}  // namespace vf
