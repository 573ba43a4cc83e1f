/*
 * Implements what the simple substitution subtables share: an owned item list with its loading,
 * saving, undo, comparison and preparation for the font, plus an index from a first input glyph to
 * the items that start with it. Most edits pass through to the list, while classes are broken here
 * into single-glyph items. That breaking has to come before sorting and duplicate removal, because
 * the sort compares only the first glyph of each class. The index copies positions and item
 * pointers out of the list, so it holds only while the items stay unchanged.
 */
#include "layout/lookups/gsubsimplelookupsub.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "font/glyphcontainer.h"
#include "foundation/stream.h"
#include "layout/layoutfont.h"
#include "layout/lookups/subtablestream.h"
#include "layout/opentypefeatureset.h"

namespace vf {

TAbstractGSUBSimpleLookupSub::TAbstractGSUBSimpleLookupSub(TOpenTypeFeatureSet* aFeatureSet,
                                                           TAbstractFeatureSetLookup* aParent)
    : TAbstractGSUBLookupSub(aFeatureSet, aParent), fItems(std::make_unique<TGSUBSimpleList>(aFeatureSet)) {}

const ILayoutFont& TAbstractGSUBSimpleLookupSub::Font() const {
  if (!fFeatureSet || !fFeatureSet->fLayoutFont) RaiseError("Subtable without a font");
  return *fFeatureSet->fLayoutFont;
}

// Gives the first position if the glyph occurs more than once, and -1 if it is absent.
int TAbstractGSUBSimpleLookupSub::GlyphPosition(const TGlyphClass& aClass, const TGlyphContainer* aGlyph) {
  const auto it = std::find(aClass.fGlyphs.begin(), aClass.fGlyphs.end(), aGlyph);
  return it == aClass.fGlyphs.end() ? -1 : static_cast<int>(it - aClass.fGlyphs.begin());
}

// Collects one record per glyph of each item's first class, groups them by glyph, and stores every
// group as one run in fEntries. Runs are reached through a table by glyph index where possible,
// otherwise through a map by address. Items without input are left out.
TGSUBFirstGlyphIndex::TGSUBFirstGlyphIndex(const TGSUBSimpleList& aItems) {
  struct TKeyed {
    const TGlyphContainer* Glyph;
    TEntry Entry;
  };
  std::vector<TKeyed> keyed;
  for (const auto& item : aItems.Items()) {
    const TGlyphClassReferenceList& input = *item->fInput;
    const int n = input.Count();
    if (n == 0) continue;
    const TGlyphClass& first = *input[0];
    // A second class of exactly one glyph is noted in the entry itself. The flag is needed beside
    // the pointer, because null also stands for a missing second class or one with several glyphs.
    const bool oneSecond = n >= 2 && input[1]->fGlyphs.size() == 1;
    const TGlyphContainer* second = oneSecond ? input[1]->fGlyphs.front() : nullptr;
    for (size_t p = 0; p < first.fGlyphs.size(); ++p)
      keyed.push_back({first.fGlyphs[p], {item.get(), static_cast<int32_t>(p), n, oneSecond, second}});
  }
  // The address order has no meaning of its own and only brings equal glyphs together. The sort
  // must be stable, since list order and class position within a glyph come from the order of
  // insertion. std::less orders unrelated pointers reliably, which a plain comparison does not
  // promise.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const TKeyed& a, const TKeyed& b) { return std::less<const void*>()(a.Glyph, b.Glyph); });
  // Each glyph's entries in list order; a glyph repeated in an item's class
  // (its entries lie together, first position first) counts at its first
  // position.
  struct TGroup {
    const TGlyphContainer* Glyph;
    uint32_t First, Count;
  };
  std::vector<TGroup> groups;
  fEntries.reserve(keyed.size());
  for (size_t i = 0; i < keyed.size(); ++i) {
    const TKeyed& k = keyed[i];
    const bool sameGlyph = i > 0 && k.Glyph == keyed[i - 1].Glyph;
    // For a first class [a b a] the records of a are positions 0 and 2 of one item; the second is
    // dropped here.
    if (sameGlyph && k.Entry.Item == keyed[i - 1].Entry.Item) continue;
    // The group starts at the current end of fEntries, so it has to be made before its first entry
    // is pushed.
    if (!sameGlyph) groups.push_back({k.Glyph, static_cast<uint32_t>(fEntries.size()), 0});
    ++groups.back().Count;
    fEntries.push_back(k.Entry);
  }
  // A table by glyph index when the indexes lie close enough together; the
  // glyphs it cannot hold are found by address.
  int32_t low = INT32_MAX, high = -1;
  // Null glyphs and glyphs with a negative index have no place in a table and do not widen its
  // range.
  for (const TGroup& g : groups)
    if (g.Glyph && g.Glyph->fGlyphIndex >= 0) {
      low = std::min(low, g.Glyph->fGlyphIndex);
      high = std::max(high, g.Glyph->fGlyphIndex);
    }
  const auto byAddress = [this](const TGroup& aGroup) { fRanges[aGroup.Glyph] = {aGroup.First, aGroup.Count}; };
  // The table may span up to eight slots per glyph plus 1024. With 100 groups a distance of 1824
  // still gets a table, and 1825 goes to the map. If no glyph has an index, high is still -1 and
  // the map is used too.
  if (high < 0 || static_cast<size_t>(high - low) > 8 * groups.size() + 1024) {
    fRanges.reserve(groups.size());
    for (const TGroup& g : groups) byAddress(g);
    return;
  }
  fFirstIndex = low;
  fDense.resize(static_cast<size_t>(high - low) + 1);
  std::vector<bool> shared(fDense.size(), false);
  for (const TGroup& g : groups) {
    if (!g.Glyph || g.Glyph->fGlyphIndex < 0) {
      byAddress(g);
      continue;
    }
    const auto at = static_cast<size_t>(g.Glyph->fGlyphIndex - low);
    // A taken slot means that two glyphs have the same index. The slot is overwritten for now and
    // emptied below, once both glyphs are in the map.
    if (fDense[at].Glyph) shared[at] = true;
    fDense[at] = {g.Glyph, g.First, g.Count};
  }
  // Glyphs that share an index are found by address only.
  if (std::find(shared.begin(), shared.end(), true) == shared.end()) return;
  for (const TGroup& g : groups)
    if (g.Glyph && g.Glyph->fGlyphIndex >= 0 && shared[static_cast<size_t>(g.Glyph->fGlyphIndex - low)]) byAddress(g);
  // An emptied slot matches no glyph, so Of goes on to the map for both of them.
  for (size_t at = 0; at < fDense.size(); ++at)
    if (shared[at]) fDense[at] = TDense();
}

// The result points into fEntries and lives no longer than this index. A glyph that starts no item
// gives an empty span.
std::span<const TGSUBFirstGlyphIndex::TEntry> TGSUBFirstGlyphIndex::Of(const TGlyphContainer* aGlyph) const {
  if (aGlyph && !fDense.empty()) {
    const int32_t index = aGlyph->fGlyphIndex;
    if (index >= fFirstIndex && static_cast<size_t>(index - fFirstIndex) < fDense.size()) {
      const TDense& d = fDense[static_cast<size_t>(index - fFirstIndex)];
      // The slot is trusted only if it holds this very glyph; another glyph may have the same
      // index.
      if (d.Glyph == aGlyph) return std::span<const TEntry>(fEntries).subspan(d.First, d.Count);
    }
  }
  const auto found = fRanges.find(aGlyph);
  if (found == fRanges.end()) return {};
  return std::span<const TEntry>(fEntries).subspan(found->second.first, found->second.second);
}

// Only the first input class is added, since an item can start only at one of those glyphs. Later
// input classes are not reported.
bool TAbstractGSUBSimpleLookupSub::AddShapingGlyphs(TGlyphBits& aGlyphs) const {
  for (const auto& item : fItems->Items())
    if (item->fInput->Count() > 0) aGlyphs.AddClass(*(*item->fInput)[0]);
  return true;
}

const TGSUBFirstGlyphIndex& TAbstractGSUBSimpleLookupSub::FirstGlyphIndex(TScriptSegment& aSegment) const {
  // The segment is handed a builder under this subtable's address; the index is made from the
  // items as they are when the builder runs.
  return aSegment.SubtableIndex<TGSUBFirstGlyphIndex>(
      this, [&] { return std::make_unique<TGSUBFirstGlyphIndex>(*fItems); });
}

void TAbstractGSUBSimpleLookupSub::SeekChild(TStream& aStream, int64_t aStart, uint16_t aOffset, const char* aTable) {
  SeekSubtableChild(aStream, aStart, aOffset, aTable);
}

std::vector<uint16_t> TAbstractGSUBSimpleLookupSub::ReadWords(TStream& aStream, int aCount, const char* aTable) {
  return ReadSubtableWords(aStream, aCount, aTable);
}

void TAbstractGSUBSimpleLookupSub::ReadCoverageAt(TStream& aStream, int64_t aStart, uint16_t aOffset,
                                                  TOpenTypeCoverageTable& aCoverage) const {
  ReadSubtableCoverage(aStream, aStart, aOffset, aCoverage);
}

void TAbstractGSUBSimpleLookupSub::WriteCoverageOffset(TStream& aStream, TTableOptimizer& aOptimizer,
                                                       const TOpenTypeCoverageTable& aCoverage) {
  WriteSubtableCoverageOffset(aStream, aOptimizer, aCoverage);
}

// Reads the start shared by the format 1 subtables: format, coverage offset, count, then count
// offsets. The coverage offset is counted from aStart, and both error texts come from the caller.
std::vector<uint16_t> TAbstractGSUBSimpleLookupSub::ReadFormat1Header(TStream& aStream, int64_t aStart,
                                                                     const char* aFormatError, const char* aCountError,
                                                                     TOpenTypeCoverageTable& aCoverage) const {
  const uint16_t format = ReadBigEndianWord(aStream);
  if (format != 1) RaiseError(aFormatError);
  const uint16_t coverageOffset = ReadBigEndianWord(aStream);
  const uint16_t count = ReadBigEndianWord(aStream);
  // The offsets follow the count directly, so they are read before the stream goes to the coverage
  // table.
  std::vector<uint16_t> offsets = ReadWords(aStream, count, "Substitution subtable");
  ReadCoverageAt(aStream, aStart, coverageOffset, aCoverage);
  // Each covered glyph has one offset, matched by position, so different counts would leave glyphs
  // or offsets without a partner.
  if (aCoverage.Count() != count) RaiseError(aCountError);
  return offsets;
}

// An id the font does not have falls back to glyph 0, so the caller still gets a class.
TGlyphClass* TAbstractGSUBSimpleLookupSub::SingleClassOfId(int aGlyphId) const {
  return fFeatureSet->fGlyphClasses.ForceByGlyphId(Font().ValidGlyphId(aGlyphId) ? aGlyphId : 0);
}

void TAbstractGSUBSimpleLookupSub::LoadFromProjectStreamVX13(TStream& aStream, int aVersion) {
  TAbstractFeatureSetLookupSub::LoadFromProjectStreamVX13(aStream, aVersion);
  // Loading replaces the list, so items from before must not remain in front of the loaded ones.
  fItems->Clear();
  // An item holds at least its name, comment and two list counts.
  const int32_t count = ReadItemCount(aStream, 16);
  for (int32_t i = 0; i < count; ++i) {
    auto item = std::make_unique<TGSUBSimpleItem>(fFeatureSet);
    item->LoadFromProjectStreamVX13(aStream, aVersion);
    fItems->Insert(i, std::move(item));
  }
}

void TAbstractGSUBSimpleLookupSub::SaveToProjectStreamVX14(TStream& aStream) {
  TAbstractFeatureSetLookupSub::SaveToProjectStreamVX14(aStream);
  // The count goes first because loading uses it to know how many items to read.
  WriteInteger(aStream, fItems->Count());
  for (const auto& item : fItems->Items()) item->SaveToProjectStreamVX14(aStream);
}

void TAbstractGSUBSimpleLookupSub::SaveToUndoStream(TStream& aStream) { fItems->SaveToUndoStreamGlyphsDel(aStream); }

void TAbstractGSUBSimpleLookupSub::LoadFromUndoStream(TStream& aStream) {
  TAbstractFeatureSetObject::LoadFromUndoStream(aStream);
  // A record takes at least 24 bytes: two integers for position and survivors, and the 16 bytes of
  // the smallest item.
  const int32_t records = ReadItemCount(aStream, 24);
  // Records come in ascending order of the old positions. Each pass restores the items in front
  // completely, so the next stored position is right again.
  for (int32_t r = 0; r < records; ++r) {
    const int32_t index = ReadInteger(aStream);
    // A position equal to the count is allowed: the deleted item was the last one and left no
    // survivors.
    if (index < 0 || index > fItems->Count())
      RaiseError("Undo/Redo stream error: Pair index out of bounds (%d)", {index});
    const int32_t survivors = ReadInteger(aStream);
    // The survivors stand together at index, and each Delete brings the next one there. After a
    // record of 2, 2, items 2 and 3 go and the original returns at 2.
    for (int32_t k = 0; k < survivors && index < fItems->Count(); ++k) fItems->Delete(index);
    auto item = std::make_unique<TGSUBSimpleItem>(fFeatureSet);
    item->LoadFromProjectStreamVX13(aStream, 12);
    fItems->Insert(index, std::move(item));
  }
}

void TAbstractGSUBSimpleLookupSub::Clear() {
  TAbstractFeatureSetLookupSub::Clear();
  fItems->Clear();
}

// aSource must be a simple substitution subtable as well; the cast does not test it.
void TAbstractGSUBSimpleLookupSub::AssignVX14(const TAbstractFeatureSetObject& aSource) {
  TAbstractFeatureSetLookupSub::AssignVX14(aSource);
  fItems->Assign(*static_cast<const TAbstractGSUBSimpleLookupSub&>(aSource).fItems);
}

// The count is read anew in each pass because BreakItem can lengthen the list. It leaves at least
// one item at i, so stepping on skips no old item, and the new ones are examined as well.
void TAbstractGSUBSimpleLookupSub::BreakClass(TGlyphClass* aClass) {
  for (int i = 0; i < fItems->Count(); ++i) {
    const TGSUBSimpleItem& item = *(*fItems)[i];
    if (item.fInput->Contains(aClass) || item.fOutput->Contains(aClass)) BreakItem(i);
  }
}

// Drops every item that uses the class on either side, whatever other classes it has.
void TAbstractGSUBSimpleLookupSub::RemoveClass(TGlyphClass* aClass) {
  for (int i = fItems->Count() - 1; i >= 0; --i) {
    const TGSUBSimpleItem& item = *(*fItems)[i];
    if (item.fInput->Contains(aClass) || item.fOutput->Contains(aClass)) fItems->Delete(i);
  }
}

// The first item speaks for the whole subtable, even where other items have longer or shorter
// inputs.
int TAbstractGSUBSimpleLookupSub::GetContextInputCount() const {
  if (fItems->Count() == 0) RaiseError("GetContextInputCount: No input items!");
  return fItems->First()->fInput->Count();
}

// Subtables match only with the same lookup kind and equal items in the same order. A subtable
// does not match itself, so a search through a list that contains it does not find it.
bool TAbstractGSUBSimpleLookupSub::Matches(const TAbstractFeatureSetLookupSub& aOther) const {
  if (&aOther == this) return false;
  const auto* other = dynamic_cast<const TAbstractGSUBSimpleLookupSub*>(&aOther);
  if (!other || !fParent || !other->fParent || fParent->GetLookupKind() != other->fParent->GetLookupKind()) return false;
  if (fItems->Count() != other->fItems->Count()) return false;
  for (int i = 0; i < fItems->Count(); ++i)
    if (!(*fItems)[i]->Matches(*(*other->fItems)[i])) return false;
  return true;
}

// The order matters: breaking gives inputs of single glyphs, numbering lets the earliest of equal
// inputs win, and sorting marks the others for removal. Compacting changes the items, hence the
// second sort.
void TAbstractGSUBSimpleLookupSub::AutoClass() {
  BreakReferencedClasses();
  fItems->RenumberItems();
  fItems->SortByGlyphIndex();
  fItems->RemoveDuplicates();
  CompactItems();
  SortItems();
}

void TAbstractGSUBSimpleLookupSub::DeleteMarkedGlyphs() {
  TAbstractFeatureSetLookupSub::DeleteMarkedGlyphs();
  fItems->DeleteMarkedGlyphs();
}

// Adds to aClass what the items have at position aIndex, each glyph once, without clearing it
// first. Items with shorter inputs are passed over.
bool TAbstractGSUBSimpleLookupSub::GetInputClass(int aIndex, TGlyphClass& aClass) {
  for (const auto& item : fItems->Items())
    if (item->fInput->Count() > aIndex)
      for (TGlyphContainer* g : (*item->fInput)[aIndex]->fGlyphs) aClass.AddUniqueByGlyph(g);
  return true;
}

void TAbstractGSUBSimpleLookupSub::CheckRanges() {
  int64_t inputs = 0, outputs = 0;
  for (const auto& item : fItems->Items()) {
    // The product of an empty side is 1, so without the test it would count as one glyph.
    if (item->fInput->Count() > 0) inputs += item->InputProduct();
    if (item->fOutput->Count() > 0) outputs += item->OutputProduct();
  }
  const std::string lookup = fParent ? fParent->DisplayName() : std::string();
  // 65535 is the highest count that a 16-bit field can hold.
  if (inputs > 65535)
    RaiseError("Lookup %s subtable %s has too many input items (%d)", {lookup, DisplayName(), static_cast<int>(inputs)});
  if (outputs > 65535)
    RaiseError("Lookup %s subtable %s has too many input items (%d)", {lookup, DisplayName(), static_cast<int>(outputs)});
}

void TAbstractGSUBSimpleLookupSub::RemoveInvalidItems() { fItems->RemoveInvalidItems(); }

void TAbstractGSUBSimpleLookupSub::ReferenceClasses(bool aIncludeSingle) {
  TAbstractFeatureSetLookupSub::ReferenceClasses(aIncludeSingle);
  fItems->ReferenceClasses(aIncludeSingle);
}

// Keeps the subtable below what 16-bit offsets can reach by moving the tail of the list into a new
// subtable right behind this one.
void TAbstractGSUBSimpleLookupSub::PrepareForSave() {
  if (fItems->Count() == 0 || !fParent) return;
  int64_t size = 0;
  int split = -1;
  for (int i = 0; i < fItems->Count() && split < 0; ++i) {
    const TGSUBSimpleItem& item = *(*fItems)[i];
    // Estimates two bytes for each class reference plus four more per item. One glyph to one glyph
    // takes 8 bytes, so 8125 items reach 65000 exactly and the split falls at index 8125.
    size += (item.fInput->Count() + item.fOutput->Count() + 2) * 2;
    if (size > 65000) split = i;
  }
  if (split < 0) return;
  TFeatureSetLookupSubList& subs = fParent->SubTables();
  // The parent creates the subtable, so it is of the parent's own kind; the cast relies on that.
  // Placed directly behind this one, it keeps the items in their order.
  auto* created = static_cast<TAbstractGSUBSimpleLookupSub*>(
      subs.Insert(subs.IndexOf(this) + 1, fParent->CreateSubTable()));
  fItems->MoveItemsTo(split, *created->fItems);
  created->PrepareForFontSave();
}

void TAbstractGSUBSimpleLookupSub::PrepareForFontSave() {
  TAbstractFeatureSetLookupSub::PrepareForFontSave();
  BreakOwnClasses();
  // The sort at the end of BreakOwnClasses has already marked duplicates. Marks survive this
  // second sort, as marked items stay behind the equal one that is kept.
  fItems->SortByGlyphIndex();
  fItems->RemoveDuplicates();
}

void TAbstractGSUBSimpleLookupSub::BreakOwnClasses() {
  // The classes BreakReferencedClasses would break, found from the items
  // themselves: the feature set's classes that the items use and that hold
  // more than one glyph, in the order of the class list. The font-wide
  // reference counts are left alone (whoever reads them counts first), so
  // that the subtables of a large set do not each reset and scan every class.
  std::vector<TGlyphClass*> used;
  std::unordered_set<const TGlyphClass*> seen;
  for (const auto& item : fItems->Items())
    for (const TGlyphClassReferenceList* list : {item->fInput.get(), item->fOutput.get()})
      for (int k = 0; k < list->Count(); ++k) {
        TGlyphClass* c = (*list)[k];
        // Each class is listed once however many items use it, and single-glyph classes need no
        // breaking.
        if (c && !c->IsSingleClass() && seen.insert(c).second) used.push_back(c);
      }
  if (!used.empty()) {
    std::unordered_map<const TGlyphClass*, size_t> at;
    const auto& classes = fFeatureSet->fGlyphClasses.Items();
    for (size_t i = 0; i < classes.size(); ++i)
      if (seen.count(classes[i].get())) at.emplace(classes[i].get(), i);
    // Classes that are not in the feature set's own list have no position and are not broken.
    // Afterwards each remaining class has an entry in at, which the sort below needs.
    std::erase_if(used, [&](const TGlyphClass* c) { return !at.count(c); });
    std::sort(used.begin(), used.end(), [&](const TGlyphClass* a, const TGlyphClass* b) { return at[a] < at[b]; });
  }
  // Breaking an item splits all its classes at once, so a later class may no longer be in use; its
  // call then finds nothing.
  for (TGlyphClass* c : used) BreakClass(c);
  SortItems();
}

// Numbering first wipes old duplicate marks, and the sort sets them afresh. Duplicates are marked
// but stay in the list.
void TAbstractGSUBSimpleLookupSub::SortItems() {
  fItems->RenumberItems();
  fItems->SortByGlyphIndex();
}

void TAbstractGSUBSimpleLookupSub::BreakAllItems() {
  // Backwards, because the new items are inserted at i and would otherwise be broken again.
  for (int i = fItems->Count() - 1; i >= 0; --i) BreakItem(i);
}

// Replaces the item at aIndex with items of single-glyph classes. The item is taken out first and
// kept alive here, as its classes are read until the last new item is made.
void TAbstractGSUBSimpleLookupSub::BreakItem(int aIndex) {
  std::unique_ptr<TGSUBSimpleItem> item = fItems->Extract(aIndex);
  // Returns how many classes have more than one glyph, and in aLast the place of the last of them.
  // Callers use the place only when the count is 1.
  const auto multi = [](const TGlyphClassReferenceList& aList, int& aLast) {
    int count = 0;
    for (int k = 0; k < aList.Count(); ++k)
      if (aList[k]->Count() > 1) {
        ++count;
        aLast = k;
      }
    return count;
  };
  int p = -1, q = -1;
  const int i = multi(*item->fInput, p), j = multi(*item->fOutput, q);
  int n = 1;
  // With one larger class on each side glyphs are paired, and the shorter class sets the number:
  // [a b c] to [A B] gives a to A and b to B. With a larger class on one side only, each of its
  // glyphs gets an item. Two or more larger classes on a side leave n at 1, a single item of first
  // glyphs.
  if (i <= 1 && j <= 1) {
    if (i == 1 && j == 0) n = (*item->fInput)[p]->Count();
    if (i == 0 && j == 1) n = (*item->fOutput)[q]->Count();
    if (i == 1 && j == 1) n = std::min((*item->fInput)[p]->Count(), (*item->fOutput)[q]->Count());
  }
  const auto fill = [&](const TGlyphClassReferenceList& aSource, int aMultiPos, int aK, TGlyphClassReferenceList& aTarget) {
    for (int pos = 0; pos < aSource.Count(); ++pos) {
      const TGlyphClass& c = *aSource[pos];
      if (c.Count() == 0) continue;
      // Only the larger class is stepped through; all others give their first glyph to every new
      // item.
      const int at = pos == aMultiPos && aK < c.Count() ? aK : 0;
      aTarget.Add(ForceSingleClass(*fFeatureSet, c.fGlyphs[static_cast<size_t>(at)]));
    }
  };
  for (int k = 0; k < n; ++k) {
    auto created = std::make_unique<TGSUBSimpleItem>(fFeatureSet);
    // The flags go along so that the parts of an alternate item are still typed as alternate.
    created->fFlags = item->fFlags;
    fill(*item->fInput, i == 1 ? p : -1, k, *created->fInput);
    fill(*item->fOutput, j == 1 ? q : -1, k, *created->fOutput);
    // Each new item goes in front of the one before, so the parts stand in reverse order until the
    // list is sorted.
    fItems->Insert(aIndex, std::move(created));
  }
}

}  // namespace vf
