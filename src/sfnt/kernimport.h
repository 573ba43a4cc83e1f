// The kerning of a font's kern table, turned into the font's layout when it
// is imported: a pair-positioning lookup named "KerningFromKernTable" and,
// when the font has no GPOS pair kerning under a kern feature, a kern feature
// for it under latn. The kern table model and its conversion are not built
// yet: until they are, the import keeps the font's GPOS kerning only.
#pragma once

#include <cstdint>
#include <vector>

namespace vf {

class TFontContainer;

// aKernTable holds the table's bytes. Answers whether a lookup was made.
bool ImportKernTable(const std::vector<uint8_t>& aKernTable, TFontContainer& aFont);

}  // namespace vf
