// Every order compares keys that each glyph gives by itself, so each is a
// strict weak order whatever the glyphs' names and code points hold.
#include "font/glyphsortkeys.h"

#include <algorithm>
#include <numeric>
#include <optional>

namespace vf {

namespace {

template <typename T>
int Compare3(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

std::string AsciiLower(const std::string& aText) {
  std::string result = aText;
  for (char& c : result)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return result;
}

// Decides between two glyphs when one of them is special; nullopt passes
// the pair on to the order's own comparison.
std::optional<int> CompareSpecialGlyphs(const TGlyphSortKey& a, const TGlyphSortKey& b) {
  if (a.SpecialRank < 0 && b.SpecialRank < 0) return std::nullopt;
  if (a.SpecialRank < 0) return 1;
  if (b.SpecialRank < 0) return -1;
  if (a.SpecialRank != b.SpecialRank) return Compare3(a.SpecialRank, b.SpecialRank);
  return Compare3(a.GlyphIndex, b.GlyphIndex);
}

// Named glyphs first, by name (byte order of the UTF-8 text, which is code
// point order), then by position.
int CompareGlyphNames(const TGlyphSortKey& a, const TGlyphSortKey& b) {
  if (a.Name.empty() != b.Name.empty()) return a.Name.empty() ? 1 : -1;
  if (const int c = a.Name.compare(b.Name)) return c < 0 ? -1 : 1;
  return Compare3(a.GlyphIndex, b.GlyphIndex);
}

int CompareCodePoints(const TGlyphSortKey& a, const TGlyphSortKey& b) {
  const bool ma = a.FirstCodePoint >= 0, mb = b.FirstCodePoint >= 0;
  if (ma != mb) return ma ? -1 : 1;
  if (a.FirstCodePoint != b.FirstCodePoint) return Compare3(a.FirstCodePoint, b.FirstCodePoint);
  return Compare3(a.GlyphIndex, b.GlyphIndex);
}

int CompareGlyphTypes(const TGlyphSortKey& a, const TGlyphSortKey& b) {
  if (a.GlyphType != b.GlyphType) return Compare3(a.GlyphType, b.GlyphType);
  return CompareGlyphNames(a, b);
}

bool IsCharacter(int32_t aCodePoint) {
  return aCodePoint > 0 && aCodePoint <= 0x10FFFF && !(aCodePoint >= 0xD800 && aCodePoint <= 0xDFFF);
}

// The character as UTF-16 code units, ASCII letters folded to upper case.
uint32_t Utf16Key(int32_t aCodePoint) {
  if (aCodePoint >= 0x10000) {
    const uint32_t v = static_cast<uint32_t>(aCodePoint - 0x10000);
    return ((0xD800 + (v >> 10)) << 16) | (0xDC00 + (v & 0x3FF));
  }
  const uint32_t unit = static_cast<uint32_t>(aCodePoint >= 'a' && aCodePoint <= 'z' ? aCodePoint - 'a' + 'A' : aCodePoint);
  return unit << 16;
}

// A glyph whose lowest code point is a character sorts by that character,
// equal characters staying equal; every other glyph (unmapped, mapped to
// U+0000 or to a surrogate from a damaged cmap) follows by position. The
// group is decided by each glyph alone.
int CompareAlphanumeric(const TGlyphSortKey& a, const TGlyphSortKey& b) {
  const bool ca = IsCharacter(a.FirstCodePoint), cb = IsCharacter(b.FirstCodePoint);
  if (ca != cb) return ca ? -1 : 1;
  if (!ca) return Compare3(a.GlyphIndex, b.GlyphIndex);
  return Compare3(Utf16Key(a.FirstCodePoint), Utf16Key(b.FirstCodePoint));
}

int CompareSortNames(const TGlyphSortKey& a, const TGlyphSortKey& b) {
  const int c = a.SortName.compare(b.SortName);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int CompareReorderIndexes(const TGlyphSortKey& a, const TGlyphSortKey& b) {
  return Compare3(a.ReorderIndex, b.ReorderIndex);
}

using TKeyCompare = int (*)(const TGlyphSortKey&, const TGlyphSortKey&);

TKeyCompare OrderComparison(TGlyphSortBy aSortBy) {
  switch (aSortBy) {
    case TGlyphSortBy::gsbCodepoint: return CompareCodePoints;
    case TGlyphSortBy::gsbName: return CompareGlyphNames;
    case TGlyphSortBy::gsbGlyphType: return CompareGlyphTypes;
    case TGlyphSortBy::gsbAlphanumeric: return CompareAlphanumeric;
    case TGlyphSortBy::gsbGlyphReorderIndex: return CompareReorderIndexes;
    case TGlyphSortBy::gsbRecommended: return CompareSortNames;
  }
  return nullptr;
}

}  // namespace

int SpecialGlyphRank(const std::string& aName, int32_t aGlyphIndex, const std::vector<int32_t>& aCodePoints) {
  const std::string name = AsciiLower(aName);
  if (name == ".notdef") return 0;
  if (name == ".null" || name == "null") return 1;
  if (name == "nonmarkingreturn") return 2;
  if (name == "space") return 3;
  const auto has = [&](int32_t cp) { return std::find(aCodePoints.begin(), aCodePoints.end(), cp) != aCodePoints.end(); };
  if (aCodePoints.empty() && aGlyphIndex == 0) return 0;
  if (has(0x0000)) return 1;
  if (has(0x000D)) return 2;
  return -1;
}

bool GlyphOrderLess(const TGlyphSortKey& a, const TGlyphSortKey& b, TGlyphSortBy aSortBy) {
  const TKeyCompare compare = OrderComparison(aSortBy);
  if (!compare) return false;
  if (aSortBy != TGlyphSortBy::gsbGlyphReorderIndex && aSortBy != TGlyphSortBy::gsbRecommended)
    if (const std::optional<int> s = CompareSpecialGlyphs(a, b)) return *s < 0;
  return compare(a, b) < 0;
}

std::vector<int32_t> SortedGlyphPositions(const std::vector<TGlyphSortKey>& aKeys, TGlyphSortBy aSortBy) {
  std::vector<int32_t> positions(aKeys.size());
  std::iota(positions.begin(), positions.end(), 0);
  if (!OrderComparison(aSortBy)) return positions;
  std::stable_sort(positions.begin(), positions.end(), [&](int32_t pa, int32_t pb) {
    return GlyphOrderLess(aKeys[static_cast<size_t>(pa)], aKeys[static_cast<size_t>(pb)], aSortBy);
  });
  return positions;
}

}  // namespace vf
