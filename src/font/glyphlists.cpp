#include "font/glyphlists.h"

#include "font/glyphcontainer.h"
#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "layout/featuresetobject.h"

namespace vf {

TGlyphListEx::TGlyphListEx() = default;
TGlyphListEx::~TGlyphListEx() = default;

TGlyphContainer* TGlyphListEx::Items(int aIndex) const {
  if (aIndex < 0 || aIndex >= Count())
    RaiseListIndexError(aIndex, Count());
  return fItems[static_cast<size_t>(aIndex)].get();
}

TGlyphContainer* TGlyphListEx::Insert(int aIndex, std::unique_ptr<TGlyphContainer> aGlyph) {
  if (aIndex != Count()) Items(aIndex);
  return fItems.insert(fItems.begin() + aIndex, std::move(aGlyph))->get();
}

TGlyphContainer* TGlyphListEx::Add(std::unique_ptr<TGlyphContainer> aGlyph) { return Insert(Count(), std::move(aGlyph)); }

std::unique_ptr<TGlyphContainer> TGlyphListEx::Extract(int aIndex) {
  Items(aIndex);
  std::unique_ptr<TGlyphContainer> glyph = std::move(fItems[static_cast<size_t>(aIndex)]);
  fItems.erase(fItems.begin() + aIndex);
  return glyph;
}

void TGlyphListEx::Clear() { fItems.clear(); }

int TGlyphListEx::IndexOf(const TGlyphContainer* aGlyph) const {
  for (size_t i = 0; i < fItems.size(); ++i)
    if (fItems[i].get() == aGlyph) return static_cast<int>(i);
  return -1;
}

TGlyphContainerList TGlyphListEx::References() const {
  TGlyphContainerList list;
  list.reserve(fItems.size());
  for (const auto& g : fItems) list.push_back(g.get());
  return list;
}

}  // namespace vf
