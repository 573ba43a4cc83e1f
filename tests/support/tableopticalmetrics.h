// A stand-in for the optical metrics engine that answers pairs from a table
// of code-point pairs instead of measuring rasters, for the tests of what is
// built on the pair values (spacing, similar glyphs, automatic kerning).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "tools/opticalmetrics.h"

namespace vf::test {

class TTableOpticalMetrics : public TOpticalMetrics {
public:
  using TOpticalMetrics::TOpticalMetrics;

  // The pair (left, right) of code points measures aValue; std::nullopt: it
  // is asked for but not found. Pairs not in the table give nullptr, as a
  // code point without glyph does.
  void Set(int32_t aLeft, int32_t aRight, std::optional<int32_t> aValue) {
    fTable[{aLeft, aRight}] = aValue;
    if (const auto asked = fPairs.find({aLeft, aRight}); asked != fPairs.end()) {
      asked->second->Found = aValue.has_value();
      asked->second->Value = aValue.value_or(0);
    }
  }
  int Asked() const { return fAsked; }

  void Clear() override {
    TOpticalMetrics::Clear();
    fPairs.clear();
  }
  TKernPair* KernValueOfChars(int32_t aUnicodeValue1, int32_t aUnicodeValue2) override {
    ++fAsked;
    const auto found = fTable.find({aUnicodeValue1, aUnicodeValue2});
    if (found == fTable.end()) return nullptr;
    auto& pair = fPairs[{aUnicodeValue1, aUnicodeValue2}];
    if (!pair) {
      pair = std::make_unique<TKernPair>();
      pair->CodePointLeft = aUnicodeValue1;
      pair->CodePointRight = aUnicodeValue2;
      pair->Found = found->second.has_value();
      pair->Value = found->second.value_or(0);
    }
    return pair.get();
  }
  // By the glyphs' first code points; a pair not in the table is not found.
  TKernPair* KernValueOfGlyphIndexes(int32_t aGlyphIndex1, int32_t aGlyphIndex2, int32_t aUnicodeValue1,
                                     int32_t aUnicodeValue2) override {
    TFontContainer& font = FontContainer();
    TKernPair* pair = KernValueOfChars(font.Items(aGlyphIndex1)->FirstCodePoint(),
                                       font.Items(aGlyphIndex2)->FirstCodePoint());
    if (pair) {
      pair->GlyphIndexLeft = aGlyphIndex1;
      pair->GlyphIndexRight = aGlyphIndex2;
      return pair;
    }
    auto& missing = fPairs[{-1 - aGlyphIndex1, -1 - aGlyphIndex2}];
    if (!missing) missing = std::make_unique<TKernPair>();
    *missing = {false, aUnicodeValue1, aUnicodeValue2, aGlyphIndex1, aGlyphIndex2, 0};
    return missing.get();
  }

private:
  std::map<std::pair<int32_t, int32_t>, std::optional<int32_t>> fTable;
  std::map<std::pair<int32_t, int32_t>, std::unique_ptr<TKernPair>> fPairs;
  int fAsked = 0;
};

}  // namespace vf::test
