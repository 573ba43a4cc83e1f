/*
 * Models substitution rules as pairs of glyph class sequences and provides the list work on them:
 * typing, moving, sorting, dropping duplicates, flattening and glyph deletion. Flattening rewrites
 * one rule as rules of single-glyph classes; the deletion and its undo record both run it into a
 * scratch list to learn which parts survive. Sorting and duplicate removal share fItemIndex:
 * positions go in first, the sort turns repeats into -1, and the removal must follow before
 * anything renumbers. Undo records have to be written before the deletion, since they store the
 * rules still whole.
 */
#include "layout/lookups/gsubsimpleitem.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "foundation/stream.h"
#include "layout/layoutfont.h"
#include "layout/opentypefeatureset.h"

namespace vf {

namespace {

using T = TGSUBSimpleItemType;

}  // namespace

// Single is the weak type: it gives way to multiple or ligature, but not to alternate. Invalid
// absorbs everything. Single, ligature, single folds to ligature; a multiple after that makes the
// list invalid.
TGSUBSimpleItemType MergeSimpleItemType(TGSUBSimpleItemType aType, TGSUBSimpleItemType aNext) {
  if (aType == T::sitInvalid || aNext == T::sitInvalid) return T::sitInvalid;
  if (aType == aNext) return aType;
  if (aType == T::sitSingle) return aNext == T::sitAlternate ? T::sitInvalid : aNext;
  if (aNext == T::sitSingle) return aType == T::sitAlternate ? T::sitInvalid : aType;
  return T::sitInvalid;
}

// --- TGSUBSimpleItem

TGSUBSimpleItem::TGSUBSimpleItem(TOpenTypeFeatureSet* aFeatureSet)
    : TAbstractFeatureSetObject(aFeatureSet),
      fInput(aFeatureSet),
      fOutput(aFeatureSet) {}

// The type follows from the counts of classes, not of glyphs. One input with no output also counts
// as multiple, and two inputs with two outputs are invalid. The alternate mark is looked at only
// when there is exactly one input class.
TGSUBSimpleItemType TGSUBSimpleItem::GetItemType() const {
  if (fInput->Count() == 1) {
    if (fFlags.Contains(TGSUBSimpleItemFlag::sifMarkedAsAlternate)) return T::sitAlternate;
    return fOutput->Count() == 1 ? T::sitSingle : T::sitMultiple;
  }
  return fOutput->Count() == 1 ? T::sitLigature : T::sitInvalid;
}

bool TGSUBSimpleItem::Matches(const TGSUBSimpleItem& aOther) const {
  return fInput->Matches(*aOther.fInput) && fOutput->Matches(*aOther.fOutput);
}

// Catches null entries and classes without glyphs. A side with no entries at all does not count as
// invalid here.
bool TGSUBSimpleItem::HasInvalidClass() const {
  auto invalid = [](const TGlyphClassReferenceList& aList) {
    return std::any_of(aList.begin(), aList.end(), [](const TGlyphClass* c) { return c == nullptr || c->Count() == 0; });
  };
  return invalid(*fInput) || invalid(*fOutput);
}

void TGSUBSimpleItem::ReferenceClasses(bool aIncludeSingle) {
  fInput->ReferenceClasses(aIncludeSingle);
  fOutput->ReferenceClasses(aIncludeSingle);
}

namespace {

// An empty list gives 1, the neutral product, so callers test for an empty side themselves. One
// empty class makes the result 0, and classes of 3 and 2 glyphs give 6. Entries must not be null.
int64_t Product(const TGlyphClassReferenceList& aList) {
  int64_t product = 1;
  // Capped: the products only ever meet limits far below this.
  for (const TGlyphClass* c : aList) product = std::min<int64_t>(product * c->Count(), int64_t{1} << 40);
  return product;
}

}  // namespace

int64_t TGSUBSimpleItem::InputProduct() const { return Product(*fInput); }
int64_t TGSUBSimpleItem::OutputProduct() const { return Product(*fOutput); }

// Reads base data, input, output, in the order SaveToProjectStreamVX14 writes them; change both
// together.
void TGSUBSimpleItem::LoadFromProjectStreamVX13(TStream& aStream, int aVersion) {
  TAbstractFeatureSetObject::LoadFromProjectStreamVX13(aStream, aVersion);
  fInput->LoadFromProjectStream(aStream, aVersion);
  fOutput->LoadFromProjectStream(aStream, aVersion);
}

void TGSUBSimpleItem::SaveToProjectStreamVX14(TStream& aStream) {
  TAbstractFeatureSetObject::SaveToProjectStreamVX14(aStream);
  fInput->SaveToProjectStream(aStream);
  fOutput->SaveToProjectStream(aStream);
}

// --- TGSUBSimpleList

TGSUBSimpleItemType TGSUBSimpleList::GetItemType() const {
  if (fItems.empty()) return T::sitInvalid;
  TGSUBSimpleItemType type = fItems.front()->GetItemType();
  // Once the fold reaches invalid it stays there, whatever follows.
  for (size_t i = 1; i < fItems.size(); ++i) type = MergeSimpleItemType(type, fItems[i]->GetItemType());
  return type;
}

bool TGSUBSimpleList::InputExists(const TGSUBSimpleItem& aItem) const {
  return std::any_of(fItems.begin(), fItems.end(), [&](const auto& i) { return i->MatchesInput(aItem); });
}

void TGSUBSimpleList::Assign(const TGSUBSimpleList& aSource) {
  // Without this test Clear would empty the source before it is copied.
  if (&aSource == this) return;
  Clear();
  for (const auto& source : aSource.fItems) {
    // A new item takes this list's feature set. Its fItemIndex starts at 0, as the source's
    // position is not carried over.
    TGSUBSimpleItem* item = NewItem();
    item->fInput->AssignVX14(*source->fInput);
    item->fOutput->AssignVX14(*source->fOutput);
    item->fFlags = source->fFlags;
  }
}

// Appends: items already in this list stay in front. Moving a list into itself is refused, as Add
// would grow the vector being walked.
void TGSUBSimpleList::AssignMove(TGSUBSimpleList& aSource) {
  if (&aSource == this) return;
  for (auto& item : aSource.fItems) Add(std::move(item));
  // The moves left null pointers behind, which must go before the source is used again.
  aSource.Clear();
}

void TGSUBSimpleList::MoveItemsTo(int aIndex, TGSUBSimpleList& aTarget) {
  // Nothing lies at or behind aIndex, which is a normal case and no error. With 5 items, index 3
  // moves items 3 and 4, and index 5 moves none.
  if (Count() <= aIndex) return;
  Check(aIndex);
  // The tail taken off in one step, in its order.
  std::vector<std::unique_ptr<TGSUBSimpleItem>> moved(std::make_move_iterator(fItems.begin() + aIndex),
                                                      std::make_move_iterator(fItems.end()));
  // Removes the null pointers left by the move, so that the list holds only live items before
  // aTarget is touched.
  fItems.erase(fItems.begin() + aIndex, fItems.end());
  ItemsRemoved();
  for (auto& item : moved) aTarget.Add(std::move(item));
}

void TGSUBSimpleList::ReplaceRanges(std::vector<TRangeReplacement> aReplacements) {
  if (aReplacements.empty()) return;
  // All bounds are looked at before the first item is moved out.
  for (const TRangeReplacement& r : aReplacements) Check(r.First), Check(r.Last);
  std::vector<std::unique_ptr<TGSUBSimpleItem>> kept;
  kept.reserve(fItems.size());
  size_t at = 0;
  // With items 0 to 5 and one replacement for 1 to 3, kept becomes 0, the new item, 4, 5. Items 1
  // to 3 are never moved out, so they are freed when kept takes the place of fItems.
  for (TRangeReplacement& r : aReplacements) {
    while (at < static_cast<size_t>(r.First)) kept.push_back(std::move(fItems[at++]));
    kept.push_back(std::move(r.Item));
    at = static_cast<size_t>(r.Last) + 1;
  }
  while (at < fItems.size()) kept.push_back(std::move(fItems[at++]));
  fItems = std::move(kept);
  ItemsRemoved();
}

TGlyphClass* ForceSingleClass(TOpenTypeFeatureSet& aFeatureSet, TGlyphContainer* aGlyph) {
  TGlyphClassList& classes = aFeatureSet.fGlyphClasses;
  // Inside the fast glyph-index bracket the single classes are a table.
  TGlyphClass* single = classes.IsInFastGlyphId() && aGlyph ? classes.ForceByGlyphId(classes.Class0()->Font().GlyphIndex(aGlyph))
                                                           : classes.ForceByGlyph(aGlyph);
  // Brings the class's deletion flags up to date, because the flattened items are tested for
  // deletion through them.
  single->CalculateClassDeletionFlags();
  return single;
}

// Input classes of 2 and 3 glyphs and one output class of 6 have equal products, so each
// combination gets its own output glyph. With unequal products, such as 3 inputs and 1 output,
// each combination takes the first glyph of every output class. An empty result therefore does not
// mean that the item has no effect.
void TGSUBSimpleList::BuildFlattened(const TGSUBSimpleItem& aItem) {
  Clear();
  if (aItem.fInput->Count() == 0 || aItem.fOutput->Count() == 0) return;
  const int64_t in = aItem.InputProduct(), out = aItem.OutputProduct();
  int multi = 0;
  // Counts the output classes with a choice of glyphs. With two or more, one running number could
  // not pick a glyph from each.
  for (const TGlyphClass* c : *aItem.fOutput) multi += c->Count() > 1 ? 1 : 0;
  if (multi <= 1 && (in > 1 || out > 1)) AddFlattened(aItem, in != out);
}

void TGSUBSimpleList::AddFlattened(const TGSUBSimpleItem& aItem, bool aUseFirstOutput) {
  size_t k = 0;
  // k numbers the combinations, the last input class varying fastest. Inputs [f g] [i j] with
  // output [A B C D] give f i to A, f j to B, g i to C and g j to D.
  ForEachGlyphCombination(*aItem.fInput, [&](const std::vector<TGlyphContainer*>& aGlyphs) {
    TGSUBSimpleItem* item = NewItem();
    for (TGlyphContainer* g : aGlyphs) item->fInput->Add(ForceSingleClass(*fFeatureSet, g));
    for (const TGlyphClass* c : *aItem.fOutput) {
      // An output class of one glyph is repeated for every combination; only the larger one is
      // stepped through by k.
      const size_t at = aUseFirstOutput || c->Count() <= 1 ? 0 : k;
      // An empty output class adds no entry, so the new item's output can be shorter than the
      // source's.
      if (at < c->fGlyphs.size()) item->fOutput->Add(ForceSingleClass(*fFeatureSet, c->fGlyphs[at]));
    }
    if (!aUseFirstOutput) ++k;
  });
}

void TGSUBSimpleList::DeleteMarkedGlyphs() {
  const auto deleting = [](const TGlyphClassReferenceList& aList) {
    return aList.GetFlags().Contains(TGlyphClassFlag::kgfHasGlyphsDeleting);
  };
  // Runs backwards, so that deleting and inserting at i shifts only items already handled.
  for (int i = Count() - 1; i >= 0; --i) {
    const TGSUBSimpleItem& item = *fItems[static_cast<size_t>(i)];
    // Flattening registers single-glyph classes in the font; an item none
    // of whose glyphs goes is left alone without it, so that a deletion
    // that touches no item leaves the classes as they were.
    const bool flagged = deleting(*item.fOutput) || deleting(*item.fInput);
    if (!flagged && !item.Deleting()) continue;
    TGSUBSimpleList flat(fFeatureSet);
    flat.BuildFlattened(item);
    // The item's own test can report a glyph that no flattened item uses, such as an output glyph
    // beyond the first when the products differ. Such an item stays as it is.
    if (flat.Deleting() == 0 && !flagged) continue;
    flat.RemoveDeletingItems();
    // Ends the life of the item reference above. If flat is empty by now, because no part survives
    // or the item could not be flattened, the item goes without a replacement.
    Delete(i);
    for (int k = 0; k < flat.Count(); ++k) Insert(i + k, std::move(flat.fItems[static_cast<size_t>(k)]));
  }
}

int TGSUBSimpleList::Deleting() const {
  return static_cast<int>(std::count_if(fItems.begin(), fItems.end(), [](const auto& i) { return i->Deleting(); }));
}

void TGSUBSimpleList::RemoveDeletingItems() {
  const auto deleting = [](const TGlyphClassReferenceList& aList) {
    return aList.GetFlags().Contains(TGlyphClassFlag::kgfHasGlyphsDeleting);
  };
  // Goes by the flags of the class lists, not by the items' Deleting, and backwards so that Delete
  // does not shift items still to be tested.
  for (int i = Count() - 1; i >= 0; --i) {
    const TGSUBSimpleItem& item = *fItems[static_cast<size_t>(i)];
    if (deleting(*item.fInput) || deleting(*item.fOutput)) Delete(i);
  }
}

void TGSUBSimpleList::SortByGlyphIndex() {
  // Items without input classes cannot be ordered by glyph: they keep their
  // order behind all others. The duplicate marks are set in a pass over the
  // sorted list, so the comparison stays a strict weak order.
  //
  // Every item's key (the first glyph index of each input class, and its
  // duplicate mark) is read once before sorting: read in the comparison it
  // costs several dependent memory loads per step, which dominate large
  // lists.
  const size_t n = fItems.size();
  if (n < 2) return;
  struct TKey {
    int32_t Count;
    uint32_t Offset;  // of the glyph indexes in firsts
    int32_t Order;    // duplicates already marked go behind the one they duplicate
  };
  std::vector<TKey> keys(n);
  // The indexes of all items lie end to end: inputs (5, 9) and (5) are stored as 5, 9, 5 with
  // offsets 0 and 2.
  std::vector<int32_t> firsts;
  firsts.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const TGSUBSimpleItem& item = *fItems[i];
    const int count = item.fInput->Count();
    // An item already marked gets the highest order, so on a repeated sort it stays behind its
    // unmarked equal and the same one survives.
    keys[i] = {count, static_cast<uint32_t>(firsts.size()), item.fItemIndex == -1 ? INT32_MAX : item.fItemIndex};
    for (int k = 0; k < count; ++k) firsts.push_back((*item.fInput)[k]->PrimaryGlyphIndex());
  }
  // Compares only the first glyph of each class. This tells inputs apart fully only when their
  // classes hold one glyph, so the subtable code breaks larger classes before it drops duplicates.
  const auto sameInput = [&](const TKey& a, const TKey& b) {
    return a.Count == b.Count && std::equal(firsts.begin() + a.Offset, firsts.begin() + a.Offset + a.Count,
                                            firsts.begin() + b.Offset);
  };
  std::vector<uint32_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = static_cast<uint32_t>(i);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t aLeft, uint32_t aRight) {
    const TKey& a = keys[aLeft];
    const TKey& b = keys[aRight];
    if (a.Count == 0 || b.Count == 0) return a.Count > 0 && b.Count == 0;
    const int32_t ga = firsts[a.Offset], gb = firsts[b.Offset];
    if (ga != gb) return ga < gb;
    // Puts longer inputs in front of shorter ones with the same first glyph: 5 5 9, then 5 9, then
    // 5. A rule for the longer sequence is thus met first.
    if (a.Count != b.Count) return a.Count > b.Count;
    for (int32_t k = 1; k < a.Count; ++k) {
      const int32_t pa = firsts[a.Offset + static_cast<uint32_t>(k)], pb = firsts[b.Offset + static_cast<uint32_t>(k)];
      if (pa != pb) return pa < pb;
    }
    return a.Order < b.Order;
  });
  std::vector<std::unique_ptr<TGSUBSimpleItem>> sorted;
  sorted.reserve(n);
  for (uint32_t i : order) sorted.push_back(std::move(fItems[i]));
  fItems = std::move(sorted);
  ItemsReordered();
  // Equal inputs now stand together, the earliest item first.
  for (size_t i = 1; i < n; ++i) {
    // The keys keep their original places, so they are reached through order, while fItems is
    // already sorted. Testing the neighbour is enough: of three equal inputs the second and third
    // are marked.
    const TKey& prev = keys[order[i - 1]];
    const TKey& key = keys[order[i]];
    if (key.Count == 0 || !sameInput(prev, key)) continue;
    fItems[i]->fItemIndex = -1;
  }
}

// Relies on the marks SortByGlyphIndex leaves. RenumberItems in between would overwrite them and
// nothing would be removed.
void TGSUBSimpleList::RemoveDuplicates() {
  const auto marked = [](const std::unique_ptr<TGSUBSimpleItem>& aItem) { return aItem->fItemIndex == -1; };
  if (std::none_of(fItems.begin(), fItems.end(), marked)) return;
  // One pass: erasing one by one moves the rest of the list each time.
  std::erase_if(fItems, marked);
  ItemsRemoved();
}

// Also clears duplicate marks. It runs before a sort, so that among equal inputs the one earliest
// in the list wins.
void TGSUBSimpleList::RenumberItems() {
  for (size_t i = 0; i < fItems.size(); ++i) fItems[i]->fItemIndex = static_cast<int32_t>(i);
}

// Other steps, such as the glyph count products and the sort, use class entries without a null
// test, so items with missing classes have to be gone by then.
void TGSUBSimpleList::RemoveInvalidItems() {
  for (int i = Count() - 1; i >= 0; --i)
    if (fItems[static_cast<size_t>(i)]->HasInvalidClass()) Delete(i);
}

void TGSUBSimpleList::ReferenceClasses(bool aIncludeSingle) {
  for (auto& item : fItems) item->ReferenceClasses(aIncludeSingle);
}

// Counts occurrences: a glyph used in the inputs of three items counts three times.
uint32_t TGSUBSimpleList::GetBestInputScript() const {
  TScriptCountList counts;
  for (const auto& item : fItems)
    for (const TGlyphClass* c : *item->fInput)
      for (const TGlyphContainer* g : c->fGlyphs) counts.AddScript(c->Font().GlyphScriptEnum(g));
  return counts.MostPopularScript();
}

void TGSUBSimpleList::SaveToUndoStreamGlyphsDel(TStream& aStream) {
  const auto deleting = [](const TGlyphClassReferenceList& aList) {
    return aList.GetFlags().Contains(TGlyphClassFlag::kgfHasGlyphsDeleting);
  };
  // The number of records is known only after the loop, so its place is held here and filled in at
  // the end.
  const int64_t countPos = WriteCountPlaceholder(aStream);
  int32_t records = 0;
  for (int i = 0; i < Count(); ++i) {
    TGSUBSimpleItem& item = *fItems[static_cast<size_t>(i)];
    TGSUBSimpleList flat(fFeatureSet);
    flat.BuildFlattened(item);
    const int dying = flat.Deleting();
    // The same condition under which DeleteMarkedGlyphs replaces an item. The two must agree, or
    // undo would remove the wrong number of items.
    if (dying == 0 && !deleting(*item.fInput) && !deleting(*item.fOutput)) continue;
    item.fFlags.Include(TGSUBSimpleItemFlag::sifMarkedForDeletion);
    // What DeleteMarkedGlyphs will put in the item's place.
    flat.RemoveDeletingItems();
    // A record is the position in the undivided list, the number of survivors, and the whole item.
    // If item 2 flattens to three items and one dies, 2, 2 and the item are written.
    WriteInteger(aStream, i);
    WriteInteger(aStream, flat.Count());
    item.SaveToProjectStreamVX14(aStream);
    ++records;
  }
  PatchCount(aStream, countPos, records);
}

// --- script counts

TScriptCount* TScriptCountList::FindScript(uint32_t aScript) {
  for (TScriptCount& c : fItems)
    if (c.Script == aScript) return &c;
  return nullptr;
}

void TScriptCountList::AddScript(uint32_t aScript) {
  TScriptCount* entry = FindScript(aScript);
  // The entry may move when the vector grows, so the pointer is good only for the count that
  // follows.
  if (!entry) entry = &fItems.emplace_back(TScriptCount{aScript, 0});
  ++entry->Count;
}

uint32_t TScriptCountList::MostPopularScript() const {
  if (fItems.empty()) return 4;
  const TScriptCount* best = &fItems.front();
  for (const TScriptCount& c : fItems)
    if (c.Count > best->Count) best = &c;
  return best->Script;
}

// The header declares these instantiations extern, so other units depend on the code generated
// here.
template class TFeatureSetReferenceList<TGSUBSimpleItem>;
template class TFeatureSetObjectList<TGSUBSimpleItem>;

}  // namespace vf
