// The glyph orders under the standard library's debug mode, which checks
// that each comparison is a strict weak order while it sorts. Built with
// _GLIBCXX_DEBUG from the order's own source, with nothing else linked in,
// so that no object of another mode shares a container with it.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "font/glyphsortkeys.h"

namespace {

int gFailures = 0;

void Check(bool aOk, const char* aWhat) {
  if (aOk) return;
  ++gFailures;
  std::printf("FAILED: %s\n", aWhat);
}

}  // namespace

int main() {
  using vf::TGlyphSortBy;
  // Unmapped glyphs, surrogates and values beyond Unicode from a damaged
  // cmap, U+0000, letters in both cases and special names, in many mixes.
  const int32_t codePoints[] = {-1, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0, 0x0D, 0x20, 0x41, 0x61,
                                0x5A, 0x7A, 0xE000, 0x1F600, 0x110000, 0x7FFFFFFF};
  const char* names[] = {"", ".notdef", "NULL", "space", "a", "A", "b", "nonmarkingreturn"};
  std::vector<vf::TGlyphSortKey> keys;
  unsigned seed = 12345;
  for (int i = 0; i < 400; ++i) {
    seed = seed * 1103515245u + 12345u;
    vf::TGlyphSortKey key;
    key.GlyphIndex = i;
    key.ReorderIndex = static_cast<int32_t>((seed >> 8) % 50);
    key.FirstCodePoint = codePoints[(seed >> 12) % (sizeof codePoints / sizeof *codePoints)];
    key.Name = names[(seed >> 20) % (sizeof names / sizeof *names)];
    key.SortName = std::to_string((seed >> 4) % 7) + "-" + std::to_string(i);
    key.GlyphType = static_cast<vf::TGlyphType>((seed >> 24) % 4);
    const std::vector<int32_t> cps = key.FirstCodePoint >= 0 ? std::vector<int32_t>{key.FirstCodePoint}
                                                             : std::vector<int32_t>{};
    key.SpecialRank = vf::SpecialGlyphRank(key.Name, i, cps);
    keys.push_back(key);
  }
  const TGlyphSortBy orders[] = {TGlyphSortBy::gsbCodepoint, TGlyphSortBy::gsbName, TGlyphSortBy::gsbGlyphType,
                                 TGlyphSortBy::gsbAlphanumeric, TGlyphSortBy::gsbGlyphReorderIndex,
                                 TGlyphSortBy::gsbRecommended};
  for (TGlyphSortBy order : orders) {
    const std::vector<int32_t> positions = vf::SortedGlyphPositions(keys, order);
    std::vector<bool> seen(keys.size());
    for (int32_t p : positions) seen[static_cast<size_t>(p)] = true;
    Check(positions.size() == keys.size() && std::find(seen.begin(), seen.end(), false) == seen.end(),
          "a sort is a permutation");
    for (size_t i = 1; i < positions.size(); ++i)
      Check(!vf::GlyphOrderLess(keys[static_cast<size_t>(positions[i])], keys[static_cast<size_t>(positions[i - 1])], order),
            "the result is in order");
    // Strict weak order on a sample, checked by brute force: irreflexive,
    // transitive, and incomparability transitive too.
    const size_t n = 64;
    const auto less = [&](size_t a, size_t b) { return vf::GlyphOrderLess(keys[a], keys[b], order); };
    for (size_t a = 0; a < n; ++a) {
      Check(!less(a, a), "irreflexive");
      for (size_t b = 0; b < n; ++b)
        for (size_t c = 0; c < n; ++c) {
          if (less(a, b) && less(b, c)) Check(less(a, c), "transitive");
          const bool ab = !less(a, b) && !less(b, a), bc = !less(b, c) && !less(c, b);
          if (ab && bc) Check(!less(a, c) && !less(c, a), "incomparability is transitive");
        }
    }
  }
  std::printf("%d passed, %d failed\n", gFailures ? 0 : 1, gFailures ? 1 : 0);
  return gFailures ? 1 : 0;
}
