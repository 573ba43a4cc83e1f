/*
 * Reduces flat GPOS kerning to class kerning: entries with equal values are replaced by one entry
 * on an automatic glyph class. TAbstractKernConverter walks the lookups and passes on their
 * subtables. Single adjustments are grouped by value alone. For pairs, the single-glyph pairs go
 * into a search tree, glyphs are grouped by side bearing, and for each left and right group with a
 * pair between them a grid is searched for full rectangles of one value. Tree, grid and fConverted
 * hold plain pointers into the lookup, so converted pairs are deleted only after the last grid.
 */
#include "layout/flattoclass.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>

#include "fontdata/gposvalues.h"
#include "foundation/format.h"
#include "layout/featuresetlookup.h"
#include "layout/glyphclass.h"
#include "layout/layoutfont.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/lookups/gpossinglelookup.h"
#include "layout/opentypefeatureset.h"

namespace vf {

namespace {

std::unique_ptr<TGPOSValueLayers> CopyOf(const TGPOSValueLayers& aLayers) {
  auto copy = std::make_unique<TGPOSValueLayers>(aLayers.fFeatureSet);
  copy->Assign(aLayers);
  return copy;
}

// The glyph of a single-glyph class; nullptr for any other class.
TGlyphContainer* SingleGlyph(const TGlyphClass* aClass) {
  TGlyphContainer* glyph = nullptr;
  if (!aClass || !aClass->IsSingleClass() || !aClass->TryGetPrimaryGlyph(glyph)) return nullptr;
  return glyph;
}

}  // namespace

// Callers must go on with the returned pointer, as ownership of aClass passes to ForceByClass,
// which decides what class is registered. A name is made only when that call returns true.
TGlyphClass* RegisterAutoClass(TGlyphClassList& aClasses, std::unique_ptr<TGlyphClass> aClass, const char* aPrefix) {
  TGlyphClass* registered = nullptr;
  if (aClasses.ForceByClass(std::move(aClass), registered)) aClasses.CreateUniqueAutoClassName(*registered, aPrefix);
  return registered;
}

// The order of the layers does not matter, as each is looked up by its master. With equal counts
// and one layer per master, checking a against b is enough: Regular, Bold equals Bold, Regular,
// while Regular alone already fails on the count.
bool SameValueLayers(const TGPOSValueLayers& a, const TGPOSValueLayers& b) {
  if (a.Count() != b.Count()) return false;
  for (int i = 0; i < a.Count(); ++i) {
    const TGPOSValueLayerMasterPrimary* other = b.FindByLayer(a[i].fMaster);
    if (!other || !a[i].fValue.Matches(&other->fValue)) return false;
  }
  return true;
}

// --- TAbstractKernConverter

TAbstractKernConverter::TAbstractKernConverter(TOpenTypeFeatureSet* aFeatureSet)
    : fFontContainer(aFeatureSet ? aFeatureSet->fLayoutFont : nullptr), fFeatureSet(aFeatureSet) {}

uint32_t TAbstractKernConverter::LogTag() const {
  static std::atomic<uint32_t> tag{0};
  return CachedLogTag(tag, "KernConverter");
}

void TAbstractKernConverter::Convert() {
  ConvertLookups();
  FinishConversion();
}

void TAbstractKernConverter::ConvertLookups() {
  if (!fFeatureSet) return;
  TFeatureSetLookupList& lookups = fFeatureSet->fLookups;
  for (int i = 0; i < lookups.Count(); ++i) {
    TAbstractFeatureSetLookup& lookup = *lookups[i];
    if (lookup.GetLookupKind() == TLookupKind::lkSingleAdjustment)
      ConvertSingleLookup(lookup);
    else if (lookup.GetLookupKind() == TLookupKind::lkPairAdjustment)
      ConvertPairLookup(lookup);
    else
      continue;
    // Conversion may have added and deleted items, so the lookup is sorted again; other kinds skip
    // this through the continue.
    lookup.SortItems();
  }
}

void TAbstractKernConverter::ConvertPairLookup(TAbstractFeatureSetLookup& aLookup) {
  TFeatureSetLookupSubList& subs = aLookup.SubTables();
  for (int i = 0; i < subs.Count(); ++i)
    if (auto* sub = dynamic_cast<TGPOSPairLookupSub*>(subs[i])) ConvertPairLookupSub(*sub);
}

void TAbstractKernConverter::ConvertSingleLookup(TAbstractFeatureSetLookup& aLookup) {
  TFeatureSetLookupSubList& subs = aLookup.SubTables();
  for (int i = 0; i < subs.Count(); ++i)
    if (auto* sub = dynamic_cast<TGPOSSingleLookupSub*>(subs[i])) ConvertSingleLookupSub(*sub);
}

// --- single adjustments

void TAdvancedSingleToClassKernConverter::ConvertSingleLookupSub(TGPOSSingleLookupSub& aLookup) {
  if (!fFeatureSet || !fFontContainer) return;
  fLookup = &aLookup;
  fArray.clear();
  for (const auto& item : aLookup.Items().Items()) {
    if (item->IsInvalid()) continue;
    // Each row stands for one distinct value and holds a copy of it, which outlives the items
    // deleted below.
    auto row = std::find_if(fArray.begin(), fArray.end(),
                            [&](const auto& r) { return SameValueLayers(*r->fValue, *item->fLayers); });
    if (row == fArray.end()) {
      fArray.push_back(std::make_unique<TSingeAdjArrayRow>());
      fArray.back()->fValue = CopyOf(*item->fLayers);
      row = fArray.end() - 1;
    }
    (*row)->fEntries.push_back({item.get()});
  }
  TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  std::unordered_set<const TGPOSSingle*> merged;
  std::vector<std::pair<TGlyphClass*, const TGPOSValueLayers*>> created;
  for (const auto& row : fArray) {
    // Only rows of four or more items are merged. With five items of value 10 and three of value
    // -20, the five become one class item and the three stay as they are.
    if (row->fEntries.size() <= 3) continue;
    auto cls = classes.AddGlyphClass(TGlyphClassSource::gcsAuto, std::string());
    // Every glyph of each item's class: an item of a class of several
    // glyphs keeps all of them.
    for (const TSingleAdjArrayEntry& e : row->fEntries) {
      cls->AddUniqueByClass(*e.fEntry->fGlyphClass);
      merged.insert(e.fEntry);
    }
    created.emplace_back(RegisterAutoClass(classes, std::move(cls), "SingleClass"), row->fValue.get());
  }
  if (created.empty()) return;
  // Items are matched by address. From here on the fEntry pointers of the merged rows are dead,
  // but the row values are still needed: created points to them, so fArray is cleared only after
  // the last Assign.
  aLookup.Items().DeleteIf([&](const TGPOSSingle& aItem) { return merged.count(&aItem) > 0; });
  for (const auto& [cls, value] : created) aLookup.AddItem(cls)->fLayers->Assign(*value);
  fArray.clear();
}

// --- TKernPairSearchTree

void TKernPairSearchTree::BuildFromLookup(TGPOSPairLookupSub& aLookup) {
  // FindPair does a binary search on both levels, so the order from SortItems must ascend by glyph
  // index, first glyph before second. Pairs with the same first glyph are then neighbours, and
  // comparing with the last level-1 node is enough: A-V, A-W, T-o give a node A with V and W, and
  // a node T with o.
  Clear();
  aLookup.SortItems();
  aLookup.Items().RemoveDuplicates();
  for (const auto& pair : aLookup.Items().Items()) {
    TGlyphContainer* first = SingleGlyph(pair->fClassFirst);
    TGlyphContainer* second = SingleGlyph(pair->fClassSecond);
    // Pairs with a class on either side stay out of the tree, and so out of the conversion.
    if (!first || !second) continue;
    if (fLevel1.empty() || fLevel1.back()->fGlyph != first) {
      fLevel1.push_back(std::make_unique<TSearchTreeLevel1Node>());
      fLevel1.back()->fGlyph = first;
      fLevel1.back()->fGlyphIndex = fFont->GlyphIndex(first);
    }
    auto node = std::make_unique<TSearchTreeLevel2Node>();
    node->fGlyph = second;
    node->fGlyphIndex = fFont->GlyphIndex(second);
    node->fPair = pair.get();
    fLevel1.back()->fLevel2.push_back(std::move(node));
  }
}

// aNode is null whenever the result is false. Each lower_bound gives the first node not below the
// index, so the equality test after it tells a hit from a gap.
bool TKernPairSearchTree::FindPair(const TGlyphContainer* aLeftGlyph, const TGlyphContainer* aRightGlyph,
                                   TSearchTreeLevel2Node*& aNode) const {
  aNode = nullptr;
  const int left = fFont->GlyphIndex(aLeftGlyph), right = fFont->GlyphIndex(aRightGlyph);
  const auto first = std::lower_bound(fLevel1.begin(), fLevel1.end(), left,
                                      [](const auto& aNode1, int aIndex) { return aNode1->fGlyphIndex < aIndex; });
  if (first == fLevel1.end() || (*first)->fGlyphIndex != left) return false;
  const auto& level2 = (*first)->fLevel2;
  const auto second = std::lower_bound(level2.begin(), level2.end(), right,
                                       [](const auto& aNode2, int aIndex) { return aNode2->fGlyphIndex < aIndex; });
  if (second == level2.end() || (*second)->fGlyphIndex != right) return false;
  aNode = second->get();
  return true;
}

// Destroys the marked level-2 nodes, so no grid cell may still point to one; ExtractPairs clears
// fData when it marks a node. First glyphs left without pairs go too, which invalidates pointers
// to their level-1 nodes.
void TKernPairSearchTree::RemoveMarked() {
  for (auto& node : fLevel1)
    std::erase_if(node->fLevel2, [](const auto& aNode2) { return aNode2->fMarked; });
  std::erase_if(fLevel1, [](const auto& aNode1) { return aNode1->fLevel2.empty(); });
}

// --- TKernGrid

void TKernGrid::Clear() {
  fCells.clear();
  fColumns.fItems.clear();
  fRows.fItems.clear();
  fColumns.fWeight = fRows.fWeight = 0;
  fColCount = fRowCount = 0;
}

// Makes hidden lines visible again by restoring the counts. The swaps made by Hide stay in place;
// indexes still agree because lines and their cells were swapped together.
void TKernGrid::Reset() {
  fColCount = static_cast<int>(fColumns.fItems.size());
  fRowCount = static_cast<int>(fRows.fItems.size());
}

TKernGridColumn* TKernGrid::AddRow(TFontKerningClass* aClass, TGlyphContainer* aGlyph) {
  fRows.fItems.push_back(std::make_unique<TKernGridColumn>(aClass, aGlyph));
  fRowCount = static_cast<int>(fRows.fItems.size());
  return fRows.fItems.back().get();
}

TKernGridColumn* TKernGrid::AddColumn(TFontKerningClass* aClass, TGlyphContainer* aGlyph) {
  fColumns.fItems.push_back(std::make_unique<TKernGridColumn>(aClass, aGlyph));
  fColCount = static_cast<int>(fColumns.fItems.size());
  return fColumns.fItems.back().get();
}

// The grid owns the cell; row and column only refer to it. Cells must be added row by row and in
// column order, since the other methods take fCells[c] of row r and fCells[r] of column c to be
// the same cell.
TKernGridCell* TKernGrid::AddCell(TKernGridColumn* aRow, TKernGridColumn* aCol) {
  fCells.push_back(std::make_unique<TKernGridCell>());
  TKernGridCell* cell = fCells.back().get();
  cell->fRow = aRow;
  cell->fCol = aCol;
  aRow->fCells.push_back(cell);
  aCol->fCells.push_back(cell);
  return cell;
}

TKernGridColumn* TKernGrid::GetColumn(int aIndex) const {
  if (aIndex < 0 || aIndex >= fColCount) RaiseError("Column index out of bounds (%d)", {aIndex});
  return fColumns.fItems[static_cast<size_t>(aIndex)].get();
}

TKernGridColumn* TKernGrid::GetRow(int aIndex) const {
  if (aIndex < 0 || aIndex >= fRowCount) RaiseError("Row index out of bounds (%d)", {aIndex});
  return fRows.fItems[static_cast<size_t>(aIndex)].get();
}

// A line's weight is its number of marked cells within the visible part, so hidden lines no longer
// count. Both totals come out equal, as they count the same cells.
void TKernGrid::CalculateWeights() {
  fColumns.fWeight = fRows.fWeight = 0;
  for (int c = 0; c < fColCount; ++c) {
    TKernGridColumn& col = *fColumns.fItems[static_cast<size_t>(c)];
    col.fWeight = 0;
    for (int r = 0; r < fRowCount; ++r) col.fWeight += col.fCells[static_cast<size_t>(r)]->fMarked ? 1 : 0;
    fColumns.fWeight += col.fWeight;
  }
  for (int r = 0; r < fRowCount; ++r) {
    TKernGridColumn& row = *fRows.fItems[static_cast<size_t>(r)];
    row.fWeight = 0;
    for (int c = 0; c < fColCount; ++c) row.fWeight += row.fCells[static_cast<size_t>(c)]->fMarked ? 1 : 0;
    fRows.fWeight += row.fWeight;
  }
}

// Hidden lines are kept behind the visible ones: the line changes places with the last visible one
// and the count drops. Every crossing line, hidden or not, swaps the same two cells, or row and
// column indexes would no longer meet. Hiding column 1 of 5 swaps columns 1 and 4 and leaves 0 to
// 3 visible.
void TKernGrid::Hide(TKernGridColumns& aLines, int& aVisible, int aIndex, TKernGridColumns& aCrossing) {
  const auto last = static_cast<size_t>(aVisible - 1), at = static_cast<size_t>(aIndex);
  std::swap(aLines.fItems[at], aLines.fItems[last]);
  for (const auto& crossing : aCrossing.fItems) std::swap(crossing->fCells[at], crossing->fCells[last]);
  --aVisible;
}

void TKernGrid::HideColumn(int aIndex) {
  GetColumn(aIndex);
  Hide(fColumns, fColCount, aIndex, fRows);
}

void TKernGrid::HideRow(int aIndex) {
  GetRow(aIndex);
  Hide(fRows, fRowCount, aIndex, fColumns);
}

// Looks among the visible columns only, so hiding a column twice does nothing.
void TKernGrid::HideColumn(const TKernGridColumn* aColumn) {
  for (int c = 0; c < fColCount; ++c)
    if (fColumns.fItems[static_cast<size_t>(c)].get() == aColumn) return HideColumn(c);
}

void TKernGrid::HideRow(const TKernGridColumn* aRow) {
  for (int r = 0; r < fRowCount; ++r)
    if (fRows.fItems[static_cast<size_t>(r)].get() == aRow) return HideRow(r);
}

// Also true when no row or no column is left, which ends the pruning loop in ProcessGrid.
bool TKernGrid::AllVisibleMarked() const {
  for (int r = 0; r < fRowCount; ++r)
    for (int c = 0; c < fColCount; ++c)
      if (!fRows.fItems[static_cast<size_t>(r)]->fCells[static_cast<size_t>(c)]->fMarked) return false;
  return true;
}

// Empties the cells it takes, so the next pass over the same grid no longer counts these pairs,
// and marks their tree nodes for RemoveMarked. Cells without a pair are passed over.
void TKernGrid::ExtractPairs(std::vector<TGPOSPair*>& aPairs) {
  for (int r = 0; r < fRowCount; ++r)
    for (int c = 0; c < fColCount; ++c) {
      TKernGridCell& cell = *fRows.fItems[static_cast<size_t>(r)]->fCells[static_cast<size_t>(c)];
      if (!cell.fPair) continue;
      aPairs.push_back(cell.fPair);
      cell.fPair = nullptr;
      cell.fMarked = false;
      if (cell.fData) cell.fData->fMarked = true;
      cell.fData = nullptr;
    }
}

// --- TValuePairList

TValuePair* TValuePairList::Reference(const TGPOSValueLayers& aValue1, const TGPOSValueLayers& aValue2) {
  // Counts how often a combination of both values occurs. The first use stores copies, so an entry
  // does not depend on the pair it came from. Values -40, -40 and -20 give two entries with counts
  // 2 and 1.
  for (const auto& p : fItems)
    if (SameValueLayers(*p->fValue1, aValue1) && SameValueLayers(*p->fValue2, aValue2)) {
      ++p->fCount;
      return p.get();
    }
  fItems.push_back(std::make_unique<TValuePair>());
  TValuePair& created = *fItems.back();
  created.fValue1 = CopyOf(aValue1);
  created.fValue2 = CopyOf(aValue2);
  created.fCount = 1;
  return &created;
}

// Stable, so among equal counts the value met first in the grid wins, which keeps the choice
// repeatable.
void TValuePairList::SortByCountHighToLow() {
  std::stable_sort(fItems.begin(), fItems.end(), [](const auto& a, const auto& b) { return a->fCount > b->fCount; });
}

// --- TAdvancedPairToClassKernConverter

TAdvancedPairToClassKernConverter::TAdvancedPairToClassKernConverter(TOpenTypeFeatureSet* aFeatureSet)
    : TAbstractKernConverter(aFeatureSet),
      fSearchTree(std::make_unique<TKernPairSearchTree>(fFontContainer)),
      fGrid(std::make_unique<TKernGrid>()),
      fClassesLeft(std::make_unique<TFontKerningClasses>(fFontContainer)),
      fClassesRight(std::make_unique<TFontKerningClasses>(fFontContainer)) {}

TAdvancedPairToClassKernConverter::~TAdvancedPairToClassKernConverter() = default;

// Runs after BuildFromLookup has sorted the items. A glyph enters each side once, however many
// pairs it is in, so it belongs to just one class per side.
void TAdvancedPairToClassKernConverter::BuildClasses() {
  fClassesLeft->Clear();
  fClassesRight->Clear();
  std::vector<TGlyphContainer*> left, right;
  std::unordered_set<const TGlyphContainer*> seenLeft, seenRight;
  for (const auto& pair : fLookup->Items().Items()) {
    if (TGlyphContainer* g = SingleGlyph(pair->fClassFirst); g && seenLeft.insert(g).second) left.push_back(g);
    if (TGlyphContainer* g = SingleGlyph(pair->fClassSecond); g && seenRight.insert(g).second) right.push_back(g);
  }
  const ILayoutFont& font = *fFontContainer;
  // Left glyphs by right side bearing, right glyphs by left side bearing;
  // a new class wherever the value changes.
  const auto group = [&](std::vector<TGlyphContainer*>& aGlyphs, TFontKerningClasses& aClasses, bool aLeft) {
    struct TEntry {
      TGlyphContainer* Glyph;
      int Index;
      bool HasMetrics;
      int32_t Value;
    };
    std::vector<TEntry> entries;
    entries.reserve(aGlyphs.size());
    for (TGlyphContainer* g : aGlyphs) {
      int32_t lsb = 0, rsb = 0;
      const bool has = font.GlyphDefaultSideBearings(g, lsb, rsb);
      entries.push_back({g, font.GlyphIndex(g), has, aLeft ? rsb : lsb});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
      return a.Value != b.Value ? a.Value < b.Value : a.Index < b.Index;
    });
    TFontKerningClass* current = nullptr;
    bool currentHasValue = false;
    int32_t currentValue = 0;
    const TFontKernDirection side = aLeft ? TFontKernDirection::fkdLeft : TFontKernDirection::fkdRight;
    for (const TEntry& e : entries) {
      // A new class starts only when both values are known and differ; right side bearings 10, 10,
      // 25 give two classes. A glyph without metrics joins the current class and does not set its
      // value.
      if (!current || (e.HasMetrics && currentHasValue && e.Value != currentValue)) {
        current = aClasses.Add(std::string(), side);
        currentHasValue = false;
      }
      if (e.HasMetrics && !currentHasValue) {
        currentHasValue = true;
        currentValue = e.Value;
      }
      current->fGlyphs.push_back(e.Glyph);
    }
  };
  group(left, *fClassesLeft, true);
  group(right, *fClassesRight, false);
}

// Makes a cell for every combination, also those without a pair, because the grid's loops index
// each row and column fully. Columns are created along with the first row and reused by the later
// ones.
void TAdvancedPairToClassKernConverter::BuildGrid(TFontKerningClass& aLeft, TFontKerningClass& aRight) {
  fGrid->Clear();
  for (size_t r = 0; r < aLeft.fGlyphs.size(); ++r) {
    TKernGridColumn* row = fGrid->AddRow(&aLeft, aLeft.fGlyphs[r]);
    for (size_t c = 0; c < aRight.fGlyphs.size(); ++c) {
      TKernGridColumn* col =
          r == 0 ? fGrid->AddColumn(&aRight, aRight.fGlyphs[c]) : fGrid->fColumns.fItems[c].get();
      TKernGridCell* cell = fGrid->AddCell(row, col);
      TSearchTreeLevel2Node* node = nullptr;
      if (fSearchTree->FindPair(row->fGlyph, col->fGlyph, node) && !node->fMarked) {
        cell->fPair = node->fPair;
        cell->fData = node;
      }
    }
  }
}

// aGlyphs is a copy, so sorting it leaves the caller's list alone. Ordering by glyph index makes
// the class independent of the order in which Hide left the rows and columns.
TGlyphClass* TAdvancedPairToClassKernConverter::ClassOf(std::vector<TGlyphContainer*> aGlyphs) {
  TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  if (aGlyphs.size() == 1) return classes.ForceByGlyph(aGlyphs[0]);
  const ILayoutFont& font = *fFontContainer;
  std::stable_sort(aGlyphs.begin(), aGlyphs.end(),
                   [&](const TGlyphContainer* a, const TGlyphContainer* b) { return font.GlyphIndex(a) < font.GlyphIndex(b); });
  auto cls = classes.AddGlyphClass(TGlyphClassSource::gcsAuto, std::string());
  for (TGlyphContainer* g : aGlyphs) cls->AddGlyph(g);
  return RegisterAutoClass(classes, std::move(cls), "PairClass");
}

// Each pass takes the most frequent value among the remaining pairs, prunes the grid to a
// rectangle where every cell has it, and replaces those pairs by one class pair. A class pair
// applies to every combination of its glyphs, so a cell with another value or without a pair must
// not be inside.
void TAdvancedPairToClassKernConverter::ProcessGrid() {
  TKernGrid& grid = *fGrid;
  const ILayoutFont& font = *fFontContainer;
  const auto visibleCells = [&](auto aVisit) {
    for (int r = 0; r < grid.fRowCount; ++r)
      for (int c = 0; c < grid.fColCount; ++c)
        aVisit(*grid.fRows.fItems[static_cast<size_t>(r)]->fCells[static_cast<size_t>(c)]);
  };
  for (;;) {
    grid.Reset();
    TValuePairList values;
    visibleCells([&](TKernGridCell& aCell) {
      if (aCell.fPair) values.Reference(*aCell.fPair->fLayersFirst, *aCell.fPair->fLayersSecond);
    });
    if (values.fItems.empty()) return;
    values.SortByCountHighToLow();
    const TValuePair& taken = *values.fItems.front();
    // The four are counted before pruning, so the rectangle itself may hold fewer. Pairs not taken
    // stay in the lookup as they are.
    if (taken.fCount < 4) return;
    visibleCells([&](TKernGridCell& aCell) {
      aCell.fMarked = aCell.fPair && SameValueLayers(*aCell.fPair->fLayersFirst, *taken.fValue1) &&
                      SameValueLayers(*aCell.fPair->fLayersSecond, *taken.fValue2);
    });

    // Prune to a rectangle of marked cells: the line with the fewest marked
    // cells goes first, of equal ones that of the higher first code point.
    while (!grid.AllVisibleMarked()) {
      grid.CalculateWeights();
      const auto lowest = [&](TKernGridColumns& aLines, int aVisible) {
        TKernGridColumn* best = nullptr;
        int32_t bestCodePoint = 0;
        for (int i = 0; i < aVisible; ++i) {
          TKernGridColumn* line = aLines.fItems[static_cast<size_t>(i)].get();
          const int32_t cp = font.GlyphFirstCodePoint(line->fGlyph);
          if (!best || line->fWeight < best->fWeight || (line->fWeight == best->fWeight && cp > bestCodePoint)) {
            best = line;
            bestCodePoint = cp;
          }
        }
        return std::pair{best, bestCodePoint};
      };
      const auto [col, colCodePoint] = lowest(grid.fColumns, grid.fColCount);
      const auto [row, rowCodePoint] = lowest(grid.fRows, grid.fRowCount);
      if (!col || !row) break;
      // In a 3 by 3 grid with one unmarked cell, its row and its column both weigh 2. If the row's
      // code point is 86 and the column's 111, the column goes and 3 by 2 marked cells remain; at
      // equal code points the row would go.
      if (col->fWeight < row->fWeight || (col->fWeight == row->fWeight && rowCodePoint < colCodePoint))
        grid.HideColumn(col);
      else
        grid.HideRow(row);
    }

    std::vector<TGlyphContainer*> rows, cols;
    for (int r = 0; r < grid.fRowCount; ++r) rows.push_back(grid.fRows.fItems[static_cast<size_t>(r)]->fGlyph);
    for (int c = 0; c < grid.fColCount; ++c) cols.push_back(grid.fColumns.fItems[static_cast<size_t>(c)]->fGlyph);
    std::vector<TGPOSPair*> pairs;
    grid.ExtractPairs(pairs);
    // Every pass takes at least one pair; a grid that gives none is done.
    if (pairs.empty()) return;
    for (const TGPOSPair* p : pairs) fConverted.insert(p);
    fSearchTree->RemoveMarked();
    TGPOSPair* created = fLookup->AddPair(ClassOf(rows), ClassOf(cols));
    created->fLayersFirst->Assign(*taken.fValue1);
    created->fLayersSecond->Assign(*taken.fValue2);
  }
}

void TAdvancedPairToClassKernConverter::ConvertPairLookupSub(TGPOSPairLookupSub& aLookup) {
  if (!fFeatureSet || !fFontContainer) return;
  fLookup = &aLookup;
  fConverted.clear();
  fSearchTree->BuildFromLookup(aLookup);
  BuildClasses();

  // Only the grids of a left and a right class with a pair between them.
  std::unordered_map<const TGlyphContainer*, int> rightClassOf;
  for (int c = 0; c < fClassesRight->Count(); ++c)
    for (const TGlyphContainer* g : (*fClassesRight)[c].fGlyphs) rightClassOf[g] = c;
  // These point to level-1 nodes, which RemoveMarked may destroy. They stay usable because a left
  // glyph is in one class only and rights is filled before the grids of that class are processed;
  // the nodes of later classes are not touched until then.
  std::unordered_map<const TGlyphContainer*, const TSearchTreeLevel1Node*> firstNodes;
  for (const auto& node : fSearchTree->fLevel1) firstNodes[node->fGlyph] = node.get();
  for (int l = 0; l < fClassesLeft->Count(); ++l) {
    TFontKerningClass& left = (*fClassesLeft)[l];
    std::vector<int> rights;
    for (const TGlyphContainer* g : left.fGlyphs) {
      const auto node = firstNodes.find(g);
      if (node == firstNodes.end()) continue;
      for (const auto& second : node->second->fLevel2)
        if (const auto c = rightClassOf.find(second->fGlyph); c != rightClassOf.end()) rights.push_back(c->second);
    }
    std::sort(rights.begin(), rights.end());
    rights.erase(std::unique(rights.begin(), rights.end()), rights.end());
    for (const int r : rights) {
      BuildGrid(left, (*fClassesRight)[r]);
      ProcessGrid();
    }
    fGrid->Clear();
  }
  // Tree nodes point to pairs of the lookup, so the tree is emptied before the converted pairs are
  // deleted.
  fSearchTree->Clear();
  if (!fConverted.empty())
    aLookup.Items().DeleteIf([&](const TGPOSPair& aPair) { return fConverted.count(&aPair) > 0; });
  fConverted.clear();
}

}  // namespace vf
