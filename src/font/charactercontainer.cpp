/*
 * Ties code points to glyphs and keeps each glyph's own code-point list matching the map while
 * entries are added, changed and freed. An entry registers with its glyph on construction and
 * takes itself off on destruction, so removing from the list is enough to update the glyph.
 * Lookup, insertion and duplicate removal rely on the sorted flag: Find and RemoveDuplicates sort
 * first if it is false, and Add picks its method by it. The two clearing methods set code points
 * to -1 so that destructors leave the glyphs alone.
 */
#include "font/charactercontainer.h"

#include <algorithm>
#include <new>
#include <unordered_map>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/glyphnames.h"
#include "foundation/charactermappings.h"
#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/unicodedata.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "layout/featuresetobject.h"

namespace vf {

// The glyph is borrowed, not owned, and must not be null: it is dereferenced at once.
TCharacterContainer::TCharacterContainer(int32_t aCodepoint, TGlyphContainer* aGlyph)
    : fCodepoint(aCodepoint), fGlyph(aGlyph) {
  fGlyph->fCodepoints.Add(aCodepoint);
  Touch();
}

TCharacterContainer::~TCharacterContainer() {
  // With a negative code point the glyph isn't touched, so it may already be gone; otherwise it
  // must outlive the entry.
  if (fCodepoint < 0) return;
  const int index = fGlyph->fCodepoints.IndexOf(static_cast<int32_t>(fCodepoint));
  if (index >= 0) fGlyph->fCodepoints.Delete(index);
}

void TCharacterContainer::Touch() {
  fGlyph->TypePropertyChanged();
  fUpdateRequired = true;
}

// The list holding the entry isn't told of the change, so a caller that may break the order must
// call MarkUnsorted before the next Find.
void TCharacterContainer::SetCodepoint(int64_t aValue) {
  if (aValue == fCodepoint) return;
  if (fCodepoint >= 0) {
    const int index = fGlyph->fCodepoints.IndexOf(static_cast<int32_t>(fCodepoint));
    if (index >= 0) fGlyph->fCodepoints.Delete(index);
  }
  fCodepoint = aValue;
  if (aValue >= 0) fGlyph->fCodepoints.Add(static_cast<int32_t>(aValue));
  Touch();
}

void TCharacterContainer::Update() {
  if (!fUpdateRequired) return;
  fUpdateRequired = false;
  const TFontContainer* font = fGlyph->FontContainer();
  if (font && font->IsSymbol()) {
    // Both ends are included: 0xF041 and 0xF100 are valid in a symbol font, while plain 0x41 is
    // not.
    fIsInvalid = fCodepoint < 0xF000 || fCodepoint > 0xF100;
    fIsNonVisualChar = fCodepoint == 0xF020;
    fIsUndefined = false;
    return;
  }
  fIsInvalid = IsNonCharacterOrSurrogate(fCodepoint);
  static constexpr int64_t kDefinedControls[] = {0, 8, 9, 10, 13, 29};
  const bool control = std::find(std::begin(kDefinedControls), std::end(kDefinedControls), fCodepoint) !=
                       std::end(kDefinedControls);
  // The listed controls never count as undefined, whatever IsUnusableCodePoint says of them.
  fIsUndefined = !control && IsUnusableCodePoint(fCodepoint);
  fIsNonVisualChar = IsInvisibleCodePoint(fCodepoint);
}

bool TCharacterContainer::IsInvalid() {
  Update();
  return fIsInvalid;
}

bool TCharacterContainer::IsUndefined() {
  Update();
  return fIsUndefined;
}

bool TCharacterContainer::IsNonVisual() {
  Update();
  return fIsNonVisualChar;
}

bool TCharacterContainer::IsIncomplete() {
  TGlyphLayerMaster* layer = fGlyph->Layers().DefaultMaster();
  if (fGlyph->Layers().Count() == 0 || !layer) return true;
  // A glyph without outlines is still complete when its code point is invisible, such as a space.
  return !layer->Outline().GetHasOutlines() && !IsNonVisual();
}

bool TCharacterContainer::IsOvercomplete() {
  TGlyphLayerMaster* layer = fGlyph->Layers().DefaultMaster();
  return layer && !layer->Outline().IsEmpty() && IsNonVisual();
}

TCharacterList::TCharacterList(TFontContainer* aFontContainer) : fFontContainer(aFontContainer) {}

TCharacterList::~TCharacterList() { Clear(); }

TCharacterContainer* TCharacterList::Items(int aIndex) const {
  if (aIndex < 0 || aIndex >= Count())
    RaiseListIndexError(aIndex, Count());
  return fCharacterList[static_cast<size_t>(aIndex)].get();
}

void TCharacterList::Clear() {
  try {
    // The code points leaving each glyph, with how often each leaves (a list
    // may map one code point to a glyph twice); made before anything changes.
    std::unordered_map<TGlyphContainer*, std::vector<std::pair<int32_t, int32_t>>> leaving;
    for (const auto& entry : fCharacterList)
      if (entry->fCodepoint >= 0) leaving[entry->fGlyph].emplace_back(static_cast<int32_t>(entry->fCodepoint), 1);
    for (auto& [glyph, codepoints] : leaving) {
      std::sort(codepoints.begin(), codepoints.end());
      size_t kept = 0;
      // Squeezes equal neighbours into one counted pair, in place: 65, 65, 66 becomes (65, 2),
      // (66, 1).
      for (const auto& c : codepoints) {
        if (kept > 0 && codepoints[kept - 1].first == c.first)
          ++codepoints[kept - 1].second;
        else
          codepoints[kept++] = c;
      }
      codepoints.resize(kept);
    }
    for (auto& [glyph, codepoints] : leaving)
      glyph->fCodepoints.RemoveIf([&codepoints](int32_t aCodepoint) {
        // Searching with count 0 finds the pair even after its count has dropped to 0. With (65,
        // 2), two occurrences of 65 go and a third stays.
        const auto it = std::lower_bound(codepoints.begin(), codepoints.end(), std::pair<int32_t, int32_t>(aCodepoint, 0));
        if (it == codepoints.end() || it->first != aCodepoint || it->second == 0) return false;
        --it->second;
        return true;
      });
    for (auto& entry : fCharacterList) entry->fCodepoint = -1;  // off their glyphs already
  } catch (const std::bad_alloc&) {
    // Then each entry takes itself off its glyph as it is freed.
  }
  fCharacterList.clear();
  fSortedByCodepoint = true;
}

void TCharacterList::ClearLeavingGlyphs() {
  // Makes each destructor return before it reaches its glyph.
  for (auto& entry : fCharacterList) entry->fCodepoint = -1;
  fCharacterList.clear();
  fSortedByCodepoint = true;
}

int TCharacterList::Add(std::unique_ptr<TCharacterContainer> aValue) {
  // Only a strictly greater code point is appended to a sorted list; an equal one goes through
  // Find and lands before its equals.
  if (!fSortedByCodepoint || (Count() > 0 && fCharacterList.back()->Codepoint() < aValue->Codepoint())) {
    fCharacterList.push_back(std::move(aValue));
    return Count() - 1;
  }
  int index = 0;
  Find(static_cast<int32_t>(aValue->Codepoint()), index);
  fCharacterList.insert(fCharacterList.begin() + index, std::move(aValue));
  return index;
}

int TCharacterList::Add(int32_t aCodepoint, int32_t aGlyphIndex) {
  return Add(std::make_unique<TCharacterContainer>(aCodepoint, fFontContainer->Items(aGlyphIndex)));
}

void TCharacterList::Assign(const TCharacterList& aSource) {
  // Clear would otherwise empty the source before it is copied.
  if (&aSource == this) return;
  Clear();
  // Glyphs are matched by index, so the entries refer to this list's font, not the source's.
  for (const auto& c : aSource.fCharacterList)
    Add(static_cast<int32_t>(c->Codepoint()), c->Glyph()->GetGlyphIndex());
}

bool TCharacterList::Find(int32_t aCodepoint, int& aIndex) {
  QuickSort();
  int low = 0;
  int high = Count() - 1;
  bool found = false;
  while (low <= high) {
    const int mid = (low + high) >> 1;
    const int32_t cp = static_cast<int32_t>(fCharacterList[static_cast<size_t>(mid)]->Codepoint());
    if (cp < aCodepoint) {
      low = mid + 1;
    } else {
      // A match also moves left, so low ends on the first equal entry. In 65, 66, 66, 70, looking
      // for 66 gives index 1 and true; 67 gives 3 and false.
      high = mid - 1;
      found = found || cp == aCodepoint;
    }
  }
  aIndex = low;
  return found;
}

void TCharacterList::QuickSort() {
  if (fSortedByCodepoint) return;
  // Stable, so entries with equal code points keep their order, which decides the one
  // RemoveDuplicates keeps.
  std::stable_sort(fCharacterList.begin(), fCharacterList.end(),
                   [](const auto& a, const auto& b) { return a->Codepoint() < b->Codepoint(); });
  fSortedByCodepoint = true;
}

void TCharacterList::DeleteMarkedForDeletion() {
  // One pass: deleting entry by entry moved the tail each time.
  std::erase_if(fCharacterList, [](const auto& aEntry) { return aEntry->MarkedForDeletion(); });
}

void TCharacterList::DeleteMarkedGlyphs() {
  // Reads each entry's glyph, so it must run before the pending glyphs are freed. The remaining
  // entries keep their order and the sorted flag stays true.
  std::erase_if(fCharacterList, [](const auto& aEntry) {
    return aEntry->Glyph()->States().Contains(TGlyphContainerState::gsDeletePending);
  });
}

bool TCharacterList::RemoveDuplicates() {
  QuickSort();
  std::vector<std::unique_ptr<TCharacterContainer>> kept;
  // Reserving up front means no allocation can fail once entries have started to move.
  kept.reserve(fCharacterList.size());
  int64_t previous = -1;
  for (auto& entry : fCharacterList) {
    if (entry->Codepoint() == previous) continue;
    previous = entry->Codepoint();
    kept.push_back(std::move(entry));
  }
  // Compared before the swap, while the old list still has its full length: 65, 65, 66 keeps 2 of
  // 3 and returns true.
  const bool removed = kept.size() != fCharacterList.size();
  // The moved-from slots are empty; what is left in the old list are the
  // duplicates, freed here.
  std::swap(kept, fCharacterList);
  // Each freed duplicate takes one occurrence off its glyph's list, so a glyph mapped twice keeps
  // the one for the surviving entry.
  kept.clear();
  return removed;
}

std::unique_ptr<TCharacterContainer> TCharacterList::Extract(int aIndex) {
  // Called only for its range check, which raises before anything is moved.
  Items(aIndex);
  std::unique_ptr<TCharacterContainer> entry = std::move(fCharacterList[static_cast<size_t>(aIndex)]);
  fCharacterList.erase(fCharacterList.begin() + aIndex);
  // The caller now owns the entry, whose code point stays on the glyph's list until the entry is
  // freed.
  return entry;
}

// Dropping the returned pointer frees the entry, and its destructor updates the glyph.
void TCharacterList::Delete(int aIndex) { Extract(aIndex); }

}  // namespace vf
