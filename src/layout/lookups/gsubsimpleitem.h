// The rule model of the four simple GSUB kinds (single, multiple, alternate
// and ligature substitution): an item maps a sequence of input glyph classes
// to a sequence of output glyph classes. TGSUBSimpleList holds the items of a
// subtable and also serves as the scratch list into which one item is
// expanded glyph by glyph (flattening). TFlatItemList is a glyph-to-glyph
// mapping list in which the first mapping given for a glyph wins.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "layout/featuresetobject.h"
#include "layout/glyphclassreferencelist.h"
#include "layout/layoutfont.h"

namespace vf {

class TGlyphContainer;

enum class TGSUBSimpleItemType : uint8_t { sitInvalid, sitSingle, sitMultiple, sitAlternate, sitLigature };

enum class TGSUBSimpleItemFlag : uint8_t { sifMarkedForDeletion, sifMarkedAsAlternate };
using TGSUBSimpleItemFlags = TSet<TGSUBSimpleItemFlag>;

// The fold of two item types into the type of a list that holds both.
TGSUBSimpleItemType MergeSimpleItemType(TGSUBSimpleItemType aType, TGSUBSimpleItemType aNext);

// A class list kept inside its item that reads like the owning pointer to
// it: an item and its two lists are one allocation, which matters in fonts
// with tens of thousands of single substitutions.
class TItemClassList {
public:
  explicit TItemClassList(TOpenTypeFeatureSet* aFeatureSet) : fList(aFeatureSet) {}
  TItemClassList(const TItemClassList&) = delete;
  TItemClassList& operator=(const TItemClassList&) = delete;

  TGlyphClassReferenceList* operator->() const { return &fList; }
  TGlyphClassReferenceList& operator*() const { return fList; }
  TGlyphClassReferenceList* get() const { return &fList; }

private:
  // As through a pointer, a const item's lists can change.
  mutable TGlyphClassReferenceList fList;
};

class TGSUBSimpleItem : public TAbstractFeatureSetObject {
public:
  explicit TGSUBSimpleItem(TOpenTypeFeatureSet* aFeatureSet);

  TItemClassList fInput;
  TItemClassList fOutput;
  // Scratch position while sorting; -1 marks a duplicate of an earlier item.
  int32_t fItemIndex = 0;
  TGSUBSimpleItemFlags fFlags;

  TGlyphClassReferenceList& Input() const { return *fInput; }
  TGlyphClassReferenceList& Output() const { return *fOutput; }
  TGSUBSimpleItemType GetItemType() const;
  TGSUBSimpleItemType ItemType() const { return GetItemType(); }
  bool Matches(const TGSUBSimpleItem& aOther) const;
  bool MatchesInput(const TGSUBSimpleItem& aOther) const { return fInput->Matches(*aOther.fInput); }
  bool Deleting() const { return fInput->Deleting() || fOutput->Deleting(); }
  // A class reference that no longer exists (an empty entry).
  bool HasInvalidClass() const;
  void ReferenceClasses(bool aIncludeSingle);
  // The product of the glyph counts of the input (output) classes.
  int64_t InputProduct() const;
  int64_t OutputProduct() const;

  void LoadFromProjectStreamVX13(TStream& aStream, int aVersion) override;
  void SaveToProjectStreamVX14(TStream& aStream) override;
};

extern template class TFeatureSetReferenceList<TGSUBSimpleItem>;
using TGSUBSimpleReferenceList = TFeatureSetReferenceList<TGSUBSimpleItem>;

extern template class TFeatureSetObjectList<TGSUBSimpleItem>;
class TGSUBSimpleList : public TFeatureSetObjectList<TGSUBSimpleItem> {
public:
  explicit TGSUBSimpleList(TOpenTypeFeatureSet* aFeatureSet) : TFeatureSetObjectList(aFeatureSet) {}

  TGSUBSimpleItem* NewItem() { return Add(std::make_unique<TGSUBSimpleItem>(fFeatureSet)); }

  TGSUBSimpleItemType GetItemType() const;
  TGSUBSimpleItemType ItemType() const { return GetItemType(); }
  bool InputExists(const TGSUBSimpleItem& aItem) const;
  // Copies of the source's items, bound to this list's feature set.
  void Assign(const TGSUBSimpleList& aSource);
  // Takes over the source's items; the source is left empty.
  void AssignMove(TGSUBSimpleList& aSource);
  // Items moved out, from aIndex to the end, appended to aTarget.
  void MoveItemsTo(int aIndex, TGSUBSimpleList& aTarget);
  // Each range of items, from First to Last, replaced by its item in one
  // pass over the list; the ranges ascend and do not overlap.
  struct TRangeReplacement {
    int First, Last;
    std::unique_ptr<TGSUBSimpleItem> Item;
  };
  void ReplaceRanges(std::vector<TRangeReplacement> aReplacements);

  // The list becomes the single-glyph items that together do what aItem
  // does; it stays empty when aItem has no class on one side, when it
  // already is made of single glyphs, or when several output classes have
  // more than one glyph.
  void BuildFlattened(const TGSUBSimpleItem& aItem);
  // Affected items replaced by their surviving flattened items.
  void DeleteMarkedGlyphs();
  int Deleting() const;
  void RemoveDeletingItems();
  // Sort by first input glyph, longer inputs first, and mark duplicates.
  void SortByGlyphIndex();
  void RemoveDuplicates();
  void RenumberItems();
  void RemoveInvalidItems();
  void PrepareForFontSave() {
    SortByGlyphIndex();
    RemoveDuplicates();
  }
  void ReferenceClasses(bool aIncludeSingle);
  // The script most glyphs of the input classes belong to.
  uint32_t GetBestInputScript() const;
  // Glyph deletion undo records (see the subtable base).
  void SaveToUndoStreamGlyphsDel(TStream& aStream);

private:
  void AddFlattened(const TGSUBSimpleItem& aItem, bool aUseFirstOutput);
};

// A single-glyph class of the glyph, prepared for deletion checks.
TGlyphClass* ForceSingleClass(TOpenTypeFeatureSet& aFeatureSet, TGlyphContainer* aGlyph);

struct TScriptCount {
  uint32_t Script = 0;
  int32_t Count = 0;
};

class TScriptCountList {
public:
  std::vector<TScriptCount> fItems;
  TScriptCount* FindScript(uint32_t aScript);
  void AddScript(uint32_t aScript);
  // The first script with the highest count; 4 for an empty list.
  uint32_t MostPopularScript() const;
};

struct TFlatListItem {
  TGlyphContainer* Left = nullptr;
  TGlyphContainer* Right = nullptr;
};

// The entries of the multiple and alternate flat lists: glyph Left is
// replaced as Item says (a reference).
struct TFlatListItemMultiple {
  TGlyphContainer* Left = nullptr;
  TGSUBSimpleItem* Item = nullptr;
};
using TFlatListItemAlternate = TFlatListItemMultiple;

// A flat list of entries with a Left glyph, unique by Left on request.
template <class Entry>
class TFlatItemListOf {
public:
  explicit TFlatItemListOf(const ILayoutFont& aFont) : fFont(aFont) {}
  std::vector<Entry> fItems;

  int Count() const { return static_cast<int>(fItems.size()); }
  const Entry& operator[](int aIndex) const { return fItems[static_cast<size_t>(aIndex)]; }
  void AddItem(const Entry& aEntry) {
    fItems.push_back(aEntry);
    fLefts.insert(aEntry.Left);
  }
  bool ContainsLeft(const TGlyphContainer* aLeft) const { return fLefts.count(aLeft) > 0; }
  // The first mapping given for a glyph wins.
  void AddUnique(const Entry& aEntry) {
    if (!ContainsLeft(aEntry.Left)) AddItem(aEntry);
  }
  // Ascending glyph index of Left; ties keep their order.
  void SortByGlyphId() {
    // Each entry's index asked once; the place breaks ties, as a stable sort.
    std::vector<std::pair<int, size_t>> keys(fItems.size());
    for (size_t i = 0; i < fItems.size(); ++i) keys[i] = {fFont.GlyphIndex(fItems[i].Left), i};
    std::sort(keys.begin(), keys.end());
    std::vector<Entry> sorted;
    sorted.reserve(fItems.size());
    for (const auto& key : keys) sorted.push_back(fItems[key.second]);
    fItems.swap(sorted);
  }
  int LeftIndex(int aIndex) const { return fFont.GlyphIndex(fItems[static_cast<size_t>(aIndex)].Left); }

protected:
  const ILayoutFont& fFont;
  std::unordered_set<const TGlyphContainer*> fLefts;
};

class TFlatItemList : public TFlatItemListOf<TFlatListItem> {
public:
  using TFlatItemListOf::TFlatItemListOf;
  void AddItem(TGlyphContainer* aLeft, TGlyphContainer* aRight) { TFlatItemListOf::AddItem({aLeft, aRight}); }
  void AddUnique(TGlyphContainer* aLeft, TGlyphContainer* aRight) { TFlatItemListOf::AddUnique({aLeft, aRight}); }
  int RightIndex(int aIndex) const { return fFont.GlyphIndex(fItems[static_cast<size_t>(aIndex)].Right); }
};

using TFlatItemListMultiple = TFlatItemListOf<TFlatListItemMultiple>;
using TFlatItemListAlternate = TFlatItemListOf<TFlatListItemAlternate>;

// Calls aVisit(glyphs) for every combination of one glyph per class, the
// first class varying slowest; an empty class gives no combination.
template <class Visit>
void ForEachGlyphCombination(const TGlyphClassReferenceList& aClasses, Visit aVisit) {
  const int n = aClasses.Count();
  if (n == 0) return;
  for (int i = 0; i < n; ++i)
    if (aClasses[i]->Count() == 0) return;
  std::vector<int> pos(static_cast<size_t>(n), 0);
  std::vector<TGlyphContainer*> glyphs(static_cast<size_t>(n));
  for (;;) {
    for (int i = 0; i < n; ++i) glyphs[static_cast<size_t>(i)] = aClasses[i]->fGlyphs[static_cast<size_t>(pos[static_cast<size_t>(i)])];
    aVisit(glyphs);
    int i = n - 1;
    while (i >= 0 && ++pos[static_cast<size_t>(i)] == aClasses[i]->Count()) pos[static_cast<size_t>(i--)] = 0;
    if (i < 0) return;
  }
}

}  // namespace vf
