// The fontTools script the font tests read a real font's glyph order and
// character map with: the glyph count, the glyph names one a line, then
// "<code point> <glyph index>" lines of the best cmap.
#pragma once

namespace vf::test {

inline const char* const kGlyphOrderAndCmap = R"(
import sys
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1], lazy=True)
order = f.getGlyphOrder()
index = {n: i for i, n in enumerate(order)}
print(len(order))
for n in order: print(n)
for cp, n in sorted(f.getBestCmap().items()): print(cp, index[n])
)";

}  // namespace vf::test
