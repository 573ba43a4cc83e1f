// TCharacterToGlyphIndexMappings: the (character, glyph index) list of one
// cmap subtable, in insertion order until sorted. TUnicodeVariationSequences:
// the variation sequences of a format 14 subtable; a negative glyph index
// marks a default sequence (the base character's own glyph).
#pragma once

#include <cstdint>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "foundation/objectex.h"

namespace vf {

class TCharacterToGlyphIndexMappings : public TObjectEx {
public:
  void Add(const TCharacterToGlyphIndexMapping& aMapping) { fItems.push_back(aMapping); }
  void Delete(int aIndex) { fItems.erase(fItems.begin() + aIndex); }
  const TCharacterToGlyphIndexMapping& Get(int aIndex) const { return fItems.at(static_cast<size_t>(aIndex)); }
  TCharacterToGlyphIndexMapping& Get(int aIndex) { return fItems.at(static_cast<size_t>(aIndex)); }
  int Count() const { return static_cast<int>(fItems.size()); }
  void Clear() { fItems.clear(); }
  // Ascending by character; mappings of one character keep their order.
  void SortTheMappings();

  std::vector<TCharacterToGlyphIndexMapping>& Items() { return fItems; }
  const std::vector<TCharacterToGlyphIndexMapping>& Items() const { return fItems; }

private:
  std::vector<TCharacterToGlyphIndexMapping> fItems;
};

struct TVariationSequence {
  int32_t Base = 0;
  int32_t Selector = 0;
  int32_t GlyphIndex = 0;  // negative: the default sequence
};

class TUnicodeVariationSequences : public TObjectEx {
public:
  void AddSequence(int32_t aBase, int32_t aSelector, int32_t aGlyphIndex) {
    fItems.push_back({aBase, aSelector, aGlyphIndex});
  }
  const TVariationSequence& Get(int aIndex) const { return fItems.at(static_cast<size_t>(aIndex)); }
  int Count() const { return static_cast<int>(fItems.size()); }
  void Clear() { fItems.clear(); }

  std::vector<TVariationSequence>& Items() { return fItems; }
  const std::vector<TVariationSequence>& Items() const { return fItems; }

private:
  std::vector<TVariationSequence> fItems;
};

}  // namespace vf
