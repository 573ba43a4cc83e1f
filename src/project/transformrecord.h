// The glyph transformer's undo record, as its worker writes it and the
// controller replays it (little-endian; offsets from the record's first
// byte):
//   header (cTransformHeaderSize bytes): u8 added flag (1: the added glyphs
//   are the font's last glyphs and go; 0: the record holds glyphs to
//   append), i32 offsets of the masters block and the glyph list, i32 added
//   count, i32 offsets of the glyph data, the added glyphs (0: none), the
//   characters (0: unchanged), selection A (made current by the replay) and
//   selection B.
//   masters block: master index list, each listed master's undo stream,
//   then every named instance's style name list.
//   glyph list: glyph index list.
//   glyph data, per listed glyph: i32 index, u8 auto attach, the layer
//   stream of each of its layers on a listed master (in layer order), its
//   anchors.
//   added glyphs: one glyph stream each. characters: the character stream.
//   selections: selected glyph list streams.
#pragma once

#include <cstdint>

namespace vf {

class TStream;

inline constexpr int64_t cTransformHeaderSize = 33;

struct TTransformRecordHeader {
  bool Added = false;
  int32_t Masters = 0, Glyphs = 0, AddedCount = 0, GlyphData = 0, AddedGlyphs = 0, Characters = 0, SelectionA = 0,
          SelectionB = 0;
};

// At the stream's position.
TTransformRecordHeader ReadTransformHeader(TStream& aStream);
void WriteTransformHeader(TStream& aStream, const TTransformRecordHeader& aHeader);

}  // namespace vf
