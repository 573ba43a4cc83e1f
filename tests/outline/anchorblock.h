// The anchor block of old projects, written entry by entry for the tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "fontdata/streamprimitives.h"
#include "foundation/stream.h"

namespace vf::test {

// Writes a block in the old layout.
struct Block {
  TMemoryStream m;
  explicit Block(int32_t aFormat, std::initializer_list<std::u16string> aClasses = {u"old cursive", u"top"}) {
    WriteInteger(m, aFormat);
    WriteInteger(m, static_cast<int32_t>(aClasses.size()));
    for (const std::u16string& name : aClasses) {
      WriteInteger(m, static_cast<int32_t>(name.size()));
      for (char16_t c : name) WriteWord(m, c);
    }
  }
  Block& Int(int32_t v) { return WriteInteger(m, v), *this; }
  // An Anchor table of format 1.
  Block& Table(int16_t x, int16_t y) {
    WriteBigEndianWord(m, 1);
    WriteBigEndianSmallInt(m, x);
    WriteBigEndianSmallInt(m, y);
    return *this;
  }
  // Format 1 entries: a single Anchor table, or (with -2) a counted list.
  Block& Entry1(int32_t glyph, int16_t x, int16_t y, int32_t cls, int32_t flags) {
    return Int(glyph).Table(x, y).Int(cls).Int(flags);
  }
  Block& Entry1Counted(int32_t glyph, int16_t x, int16_t y, int32_t cls, int32_t flags) {
    return Int(-2).Int(glyph).Int(1).Table(x, y).Int(cls).Int(flags);
  }
  // A format 2 entry: a counted list of (null flag, Anchor table).
  Block& Entry2(int32_t glyph, int16_t x, int16_t y, int32_t cls, int32_t flags) {
    Int(glyph).Int(1);
    WriteByte(m, 0);
    return Table(x, y).Int(cls).Int(flags);
  }
};

}  // namespace vf::test
