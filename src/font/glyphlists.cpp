/*
 * Two kinds of glyph list are implemented here: one owns its glyphs through unique pointers, the
 * other holds plain pointers and leaves lifetime to the owner. The owning list works by position
 * until a lookup by identity is asked for; that lookup reorders the list by address, so positions
 * taken earlier no longer hold. The plain list offers set-like adding, counting, reference marking
 * and sorting. Its sorts by number share one helper that settles ties by glyph index. Neither list
 * updates a glyph's own fGlyphIndex.
 */
#include "font/glyphlists.h"

#include <algorithm>
#include <functional>

#include "font/glyphcontainer.h"
#include "font/recommendedorder.h"
#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "layout/featuresetobject.h"
#include "outline/outlinemetrics.h"

namespace vf {

TGlyphListEx::TGlyphListEx() = default;
TGlyphListEx::~TGlyphListEx() = default;

TGlyphContainer* TGlyphListEx::Items(int aIndex) const {
  if (aIndex < 0 || aIndex >= Count())
    RaiseListIndexError(aIndex, Count());
  return fItems[static_cast<size_t>(aIndex)].get();
}

TGlyphContainer* TGlyphListEx::Insert(int aIndex, std::unique_ptr<TGlyphContainer> aGlyph) {
  // An index equal to Count() is the append position, so it skips the range check; other indexes
  // go through Items for its bounds check alone.
  if (aIndex != Count()) Items(aIndex);
  // The new glyph may break address order, so the next Find must sort again.
  fSorted = false;
  return fItems.insert(fItems.begin() + aIndex, std::move(aGlyph))->get();
}

TGlyphContainer* TGlyphListEx::Add(std::unique_ptr<TGlyphContainer> aGlyph) { return Insert(Count(), std::move(aGlyph)); }

std::unique_ptr<TGlyphContainer> TGlyphListEx::Extract(int aIndex) {
  Items(aIndex);
  // Ownership moves out first, so the erase destroys only an empty pointer. Removal keeps the
  // remaining order, which is why fSorted may stay as it is.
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

// Returns whether the glyph is present; aIndex receives its position, or where it would have to be
// inserted to keep address order. Only addresses are compared. std::less is used because plain <
// on unrelated pointers has no guaranteed order.
bool TGlyphListEx::Find(const TGlyphContainer* aGlyph, int& aIndex) {
  const auto byIdentity = [](const std::unique_ptr<TGlyphContainer>& a, const TGlyphContainer* b) {
    return std::less<const TGlyphContainer*>()(a.get(), b);
  };
  if (!fSorted) {
    std::sort(fItems.begin(), fItems.end(), [](const auto& a, const auto& b) {
      return std::less<const TGlyphContainer*>()(a.get(), b.get());
    });
    fSorted = true;
  }
  const auto it = std::lower_bound(fItems.begin(), fItems.end(), aGlyph, byIdentity);
  aIndex = static_cast<int>(it - fItems.begin());
  return it != fItems.end() && it->get() == aGlyph;
}

bool TGlyphListEx::ExistsEx(const TGlyphContainer* aGlyph) {
  int index = 0;
  return Find(aGlyph, index);
}

// Takes ownership only when it returns true; on false the list already owns this very glyph, so
// the caller must not delete it. Inserting at the position Find gave keeps the list sorted.
bool TGlyphListEx::AddUnique(TGlyphContainer* aGlyph) {
  int index = 0;
  if (Find(aGlyph, index)) return false;
  fItems.insert(fItems.begin() + index, std::unique_ptr<TGlyphContainer>(aGlyph));
  return true;
}

// --- TGlyphContainerList

bool TGlyphContainerList::AddUnique(TGlyphContainer* aGlyph) {
  if (std::find(begin(), end(), aGlyph) != end()) return false;
  push_back(aGlyph);
  return true;
}

void TGlyphContainerList::AddUniqueRange(const std::vector<TGlyphContainer*>& aGlyphs) {
  for (TGlyphContainer* g : aGlyphs) AddUnique(g);
}

// Order counts: the same glyphs in another sequence do not match.
bool TGlyphContainerList::Matches(const std::vector<TGlyphContainer*>& aOther) const {
  return static_cast<const std::vector<TGlyphContainer*>&>(*this) == aOther;
}

int TGlyphContainerList::ByScript(uint32_t aScript) const {
  return static_cast<int>(std::count_if(begin(), end(), [aScript](TGlyphContainer* g) { return g->GetScriptEnum() == aScript; }));
}

void TGlyphContainerList::ReferenceGlyphs() const {
  for (TGlyphContainer* g : *this) g->Reference();
}

// The counter lives in the glyph, so this also wipes references counted through other lists.
void TGlyphContainerList::ClearReferences() const {
  for (TGlyphContainer* g : *this) g->ClearReferences();
}

bool TGlyphContainerList::IsReferenced() const {
  return std::any_of(begin(), end(), [](const TGlyphContainer* g) { return g->ReferenceCount() > 0; });
}

namespace {

// Stable sort by an integer key, then glyph index.
template <typename Key>
void SortByKey(TGlyphContainerList& aList, Key aKey) {
  std::stable_sort(aList.begin(), aList.end(), [&](TGlyphContainer* a, TGlyphContainer* b) {
    const int64_t ka = aKey(a), kb = aKey(b);
    if (ka != kb) return ka < kb;
    return a->fGlyphIndex < b->fGlyphIndex;
  });
}

// A glyph without default metrics counts as 0: with bearings -20, none and 15 it lands in the
// middle.
int64_t DefaultMetric(TGlyphContainer* aGlyph, int32_t (*aValue)(const TOutlineMetrics&)) {
  const TOutlineMetrics* metrics = aGlyph->DefaultMetrics();
  return metrics ? aValue(*metrics) : 0;
}

}  // namespace

void TGlyphContainerList::SortByGlyphId() {
  // With a constant key every comparison falls through to the glyph index.
  SortByKey(*this, [](TGlyphContainer*) { return int64_t{0}; });
}

void TGlyphContainerList::SortByCodePoint() {
  SortByKey(*this, [](TGlyphContainer* g) { return int64_t{g->FirstCodePoint()}; });
}

void TGlyphContainerList::SortByAdvanceWidth() {
  SortByKey(*this, [](TGlyphContainer* g) {
    return DefaultMetric(g, [](const TOutlineMetrics& m) { return m.IntValueAW(); });
  });
}

void TGlyphContainerList::SortByLSB() {
  SortByKey(*this, [](TGlyphContainer* g) {
    return DefaultMetric(g, [](const TOutlineMetrics& m) { return m.IntValueLSB(); });
  });
}

void TGlyphContainerList::SortByRSB() {
  SortByKey(*this, [](TGlyphContainer* g) {
    return DefaultMetric(g, [](const TOutlineMetrics& m) { return m.IntValueRSB(); });
  });
}

void TGlyphContainerList::SortByGlyphName(TFontContainer& aFontContainer) {
  // Must come first, as the comparison reads fSortName. Equal names keep their previous order, not
  // glyph index order.
  AssignRecommendedSortNames(aFontContainer, *this);
  std::stable_sort(begin(), end(), [](const TGlyphContainer* a, const TGlyphContainer* b) { return a->fSortName < b->fSortName; });
}

}  // namespace vf
