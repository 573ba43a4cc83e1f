/*
 * Packs rows of deltas into subtables that share a region list, and hands out the outer and inner
 * index under which each row is found. MergeVariation places a single row at once, and
 * StoreRoundedDeltas and StoreAnchorVar feed it. CollectVariation instead queues entries until
 * ProcessCollectedEntries groups them, shares equal rows, joins subtables where that saves bytes
 * and fills in the entries' records. That last step can move rows and delete subtables but writes
 * only the collected entries' records, so indexes handed out by MergeVariation hold only until it
 * runs.
 */
#include "variation/itemvariationbuild.h"

#include <algorithm>
#include <bit>
#include <map>
#include <numeric>
#include <queue>
#include <unordered_map>

#include "fontdata/fontdatatypes.h"
#include "foundation/rounding.h"
#include "variation/interpolator.h"

namespace vf {

namespace {

// Used for both indexes it marks a value without variation, so no subtable may be given this
// number as its outer index.
constexpr int cNoVariation = 0xFFFF;
constexpr int cMaxRows = 0xFFFF;  // the row count is 16 bits; inner index 0xFFFF stays free

bool FitsInt8(int32_t v) { return v >= -128 && v <= 127; }
bool FitsInt16(int32_t v) { return v >= -32768 && v <= 32767; }

using TKey = std::vector<int32_t>;

struct TKeyHash {
  size_t operator()(const TKey& aKey) const {
    uint64_t h = 1469598103934665603ull;
    // The fold depends on order, so lists with the same numbers in another sequence normally hash
    // apart. A collision costs only time, since the maps compare whole keys.
    for (int32_t v : aKey) h = (h ^ static_cast<uint32_t>(v)) * 1099511628211ull;
    return static_cast<size_t>(h ^ (h >> 29));
  }
};

// Where each of aOther's regions sits among aThis's columns, when aOther's
// regions occur in aThis's order and aOther has no others.
bool AlignColumns(const TIntegerList& aThis, const TIntegerList& aOther, std::vector<int>& aPositions) {
  const std::vector<int32_t>& mine = aThis.Items();
  const std::vector<int32_t>& other = aOther.Items();
  aPositions.clear();
  // One greedy pass is enough because order must agree. Columns {5, 2, 9} hold {5, 9} at positions
  // 0 and 2, but not {9, 5}. An empty list fits with no positions; after a false answer aPositions
  // may hold a partial result.
  size_t j = 0;
  for (size_t i = 0; i < mine.size() && j < other.size(); ++i)
    if (other[j] == mine[i]) {
      aPositions.push_back(static_cast<int>(i));
      ++j;
    }
  return j == other.size();
}

// Per column: true when some row needs more than int8.
std::vector<bool> WideColumns(const TItemVariationDataSubtable& aSubtable) {
  std::vector<bool> wide(static_cast<size_t>(aSubtable.RegionIndexes.Count()), false);
  for (int r = 0; r < aSubtable.DeltaSets.Count(); ++r) {
    const TDeltaSet& row = aSubtable.DeltaSets[r];
    for (int c = 0; c < row.Count() && c < static_cast<int>(wide.size()); ++c)
      if (!FitsInt8(row[c])) wide[static_cast<size_t>(c)] = true;
  }
  return wide;
}

int64_t EstimatedSize(int64_t aRegions, int64_t aRows, int64_t aWide) {
  // Counts two bytes per region index, two per value in a wide column and one per value elsewhere.
  // With 3 regions, 10 rows and 1 wide column that is 6 + 6 + 20 + 20 = 52.
  if (aRegions == 0) return 6;
  return 6 + 2 * aRegions + 2 * aWide * aRows + (aRegions - aWide) * aRows;
}

// Reorders the columns of a subtable (regions and every row) to aOrder.
void ReorderColumns(TItemVariationDataSubtable& aSubtable, const std::vector<int>& aOrder) {
  // aOrder[k] names the old column that moves to place k, so {2, 0, 1} brings the third column to
  // the front. The new list is built aside because the old one is still being read.
  TIntegerList regions;
  for (int c : aOrder) regions.Add(aSubtable.RegionIndexes[c]);
  aSubtable.RegionIndexes.Assign(regions);
  std::vector<int32_t> values;
  for (int r = 0; r < aSubtable.DeltaSets.Count(); ++r) {
    TDeltaSet& row = aSubtable.DeltaSets[r];
    values.assign(row.Items().begin(), row.Items().end());
    // Each row is refilled in place and not replaced, because collected entries refer to rows by
    // address until their records are written.
    row.Clear();
    for (int c : aOrder) row.Add(values[static_cast<size_t>(c)]);
  }
}

// The pair list of one entry, reordered by a comparator of region indexes.
template <class Less>
void SortEntryColumns(TItemVariationOptimizeEntry& aEntry, Less aLess) {
  // Region and delta travel as a pair, so a value cannot be separated from its region. Both lists
  // must be equally long, which CollectVariation checks.
  std::vector<std::pair<int32_t, int32_t>> pairs;
  for (int i = 0; i < aEntry.RegionIndexes().Count(); ++i)
    pairs.emplace_back(aEntry.RegionIndexes()[i], aEntry.DeltaSet()[i]);
  if (std::is_sorted(pairs.begin(), pairs.end(), [&](const auto& a, const auto& b) { return aLess(a.first, b.first); }))
    return;
  std::stable_sort(pairs.begin(), pairs.end(), [&](const auto& a, const auto& b) { return aLess(a.first, b.first); });
  aEntry.RegionIndexes().Clear();
  aEntry.DeltaSet().Clear();
  for (const auto& [region, delta] : pairs) aEntry.AddDelta(region, delta);
}

// A region's count of group entries that need a wide delta for it.
struct TFitRecord {
  int RegionIndex = 0;
  int RegionCounter = 0;
};

// Entries with equal region lists, in queue order.
using TItemVariationOptimizeGroup = std::vector<TItemVariationOptimizeEntry*>;

// Column facts of one subtable, enough to estimate the size of a join.
struct TSubtableSummary {
  TItemVariationDataSubtable* fSubtable = nullptr;
  std::vector<bool> fWide;
  int fWideCount = 0;
  uint64_t fRegionBits = 0;  // a bit per region index modulo 64
  // Raised when the subtable is changed or joined away; candidates compare it with the number they
  // noted.
  int fVersion = 0;
  bool fAlive = true;

  uint64_t fWideBits = 0;  // fWide as bits, for up to 64 columns

  void Update(std::vector<bool> aWide, const TItemVariationDataSubtable& aSubtable) {
    fWide = std::move(aWide);
    fWideCount = static_cast<int>(std::count(fWide.begin(), fWide.end(), true));
    fWideBits = 0;
    // Columns from the 65th on are not recorded here, so the mask may be used only for subtables
    // of up to 64 columns.
    for (size_t c = 0; c < fWide.size() && c < 64; ++c)
      if (fWide[c]) fWideBits |= uint64_t{1} << c;
    fRegionBits = 0;
    // Regions 3 and 67 share a bit, so a set bit proves nothing, while a missing bit proves that
    // the region is absent. That is why the mask may reject a join but not confirm one.
    for (int32_t r : aSubtable.RegionIndexes) fRegionBits |= uint64_t{1} << (static_cast<uint32_t>(r) % 64);
  }
  // False when aOther has a region this subtable surely lacks.
  bool MayHold(const TSubtableSummary& aOther) const { return (aOther.fRegionBits & ~fRegionBits) == 0; }
};

// A possible join of Item2 into the column layout of Item1 (subtables by
// their summary index).
struct TCombinedItems {
  int32_t Item1 = 0, Item2 = 0;
  int64_t Savings = 0;
  uint32_t fSequence = 0;
  // The versions of both summaries at the time the candidate was made.
  int32_t fVersion1 = 0, fVersion2 = 0;
};

// The candidate joins, greatest savings first and among equal savings the
// earliest added. A candidate that mentions a subtable changed or removed
// since it was added no longer counts. The first candidates are sorted once
// (Seal); those added later wait in a heap.
class TCandidates {
public:
  // Only a reference is kept, so the summaries must outlive this object.
  explicit TCandidates(std::vector<TSubtableSummary>& aSummaries) : fSummaries(aSummaries) {}

  void AddCombi(int aItem1, int aItem2, int64_t aSavings) {
    // The running number makes the order of equal savings definite, and with it the resulting
    // store, although std::sort is not stable.
    const TCombinedItems c{aItem1, aItem2, aSavings, fSequence++, Summary(aItem1).fVersion, Summary(aItem2).fVersion};
    if (fSealed)
      fQueue.push(c);
    else
      fInitial.push_back(c);
  }
  void Seal() {
    // The arguments are swapped to put the best candidate first; the heap uses the same comparison
    // unswapped and has its best on top.
    std::sort(fInitial.begin(), fInitial.end(), [](const auto& a, const auto& b) { return TLater()(b, a); });
    fSealed = true;
  }
  // Drops every candidate that mentions aItem.
  void DeleteItem(int aItem) { ++Summary(aItem).fVersion; }
  // Outdated candidates are dropped only when they reach the front of the sorted list or the heap.
  // The better of the two fronts is then taken, and false means that no valid join is left.
  bool TakeBest(TCombinedItems& aBest) {
    while (fNext < fInitial.size() && !Valid(fInitial[fNext])) ++fNext;
    while (!fQueue.empty() && !Valid(fQueue.top())) fQueue.pop();
    const bool initial = fNext < fInitial.size();
    if (!initial && fQueue.empty()) return false;
    if (initial && (fQueue.empty() || TLater()(fQueue.top(), fInitial[fNext]))) {
      aBest = fInitial[fNext++];
    } else {
      aBest = fQueue.top();
      fQueue.pop();
    }
    return true;
  }

private:
  TSubtableSummary& Summary(int aItem) const { return fSummaries[static_cast<size_t>(aItem)]; }
  // Comparing versions spares a search through list and heap whenever a subtable changes.
  bool Valid(const TCombinedItems& c) const {
    const TSubtableSummary& s1 = Summary(c.Item1);
    const TSubtableSummary& s2 = Summary(c.Item2);
    return s1.fAlive && s2.fAlive && s1.fVersion == c.fVersion1 && s2.fVersion == c.fVersion2;
  }
  // True when a comes after b.
  struct TLater {
    bool operator()(const TCombinedItems& a, const TCombinedItems& b) const {
      if (a.Savings != b.Savings) return a.Savings < b.Savings;
      return a.fSequence > b.fSequence;
    }
  };
  std::vector<TSubtableSummary>& fSummaries;
  std::vector<TCombinedItems> fInitial;
  size_t fNext = 0;
  bool fSealed = false;
  std::priority_queue<TCombinedItems, std::vector<TCombinedItems>, TLater> fQueue;
  uint32_t fSequence = 0;
};

// The rows of one subtable by their values, for sharing equal rows.
using TRowIndex = std::unordered_map<TKey, int, TKeyHash>;

}  // namespace

// --- TItemVariationOptimizeEntries

TItemVariationOptimizeEntry& TItemVariationOptimizeEntries::Add(std::unique_ptr<TItemVariationOptimizeEntry> aEntry) {
  // The list owns the entry through a pointer, so the returned reference survives later growth of
  // the list.
  fItems.push_back(std::move(aEntry));
  return *fItems.back();
}

// --- TItemVariationDataSubtable

bool TItemVariationDataSubtable::Merge(const TItemVariationDataSubtable& aOther) {
  std::vector<int> positions;
  // The check comes first, so a false answer leaves this subtable unchanged.
  if (!AlignColumns(RegionIndexes, aOther.RegionIndexes, positions)) return false;
  for (int r = 0; r < aOther.DeltaSets.Count(); ++r) {
    const TDeltaSet& source = aOther.DeltaSets[r];
    TDeltaSet& row = AddDeltaSet();
    row.Reserve(RegionIndexes.Count());
    // The row starts as zeros, which stand for no change in regions the other subtable lacks. With
    // columns {5, 2, 9}, a row {7, -3} for {5, 9} becomes {7, 0, -3}.
    for (int c = 0; c < RegionIndexes.Count(); ++c) row.Add(0);
    for (int j = 0; j < source.Count() && j < static_cast<int>(positions.size()); ++j)
      row.Put(positions[static_cast<size_t>(j)], source[j]);
  }
  return true;
}

void TItemVariationDataSubtable::Optimize() {
  const int columns = RegionIndexes.Count();
  // 0: every row fits int8, 1: int16, 2: some row needs 32 bits.
  std::vector<int> widths(static_cast<size_t>(columns), 0);
  for (int r = 0; r < DeltaSets.Count(); ++r) {
    const TDeltaSet& row = DeltaSets[r];
    for (int c = 0; c < columns && c < row.Count(); ++c) {
      const int w = FitsInt8(row[c]) ? 0 : FitsInt16(row[c]) ? 1 : 2;
      widths[static_cast<size_t>(c)] = std::max(widths[static_cast<size_t>(c)], w);
    }
  }
  // In the long form every column is at least 16 bits wide, so only the
  // 32-bit columns need to lead.
  const bool longWords = std::find(widths.begin(), widths.end(), 2) != widths.end();
  // Widths {0, 1, 1} give the column order {1, 2, 0}. Widths {0, 2, 1} give {1, 0, 2}, since there
  // only the 32-bit column has to lead.
  const int cut = longWords ? 2 : 1;
  std::vector<int> order(static_cast<size_t>(columns));
  std::iota(order.begin(), order.end(), 0);
  // A stable partition keeps the order within each half, so columns move no more than needed.
  std::stable_partition(order.begin(), order.end(), [&](int c) { return widths[static_cast<size_t>(c)] >= cut; });
  if (!std::is_sorted(order.begin(), order.end())) ReorderColumns(*this, order);
}

int TItemVariationDataSubtable::OptimizedSubtableSize() const {
  return static_cast<int>(
      EstimatedSize(RegionIndexes.Count(), DeltaSets.Count(), DeltaSets.CalcOptimizedShortDeltaCount()));
}

// --- TItemVariationDataSubtables

int TItemVariationDataSubtables::FindOptimalOuterIndex(const TItemVariationDataSubtable& aOther) const {
  const int shortCount = aOther.DeltaSets.CalcShortDeltaCount() / 2;
  for (int i = 0; i < Count(); ++i) {
    const TItemVariationDataSubtable& s = *fItems[static_cast<size_t>(i)];
    if (s.RegionIndexes.Matches(aOther.RegionIndexes) && s.DeltaSets.CalcShortDeltaCount() / 2 == shortCount)
      return i;
  }
  return -1;
}

// Finds the first subtable with the entry's regions that can take its row without a change to the
// optimized short delta count; -1 when there is none.
int TItemVariationDataSubtables::FindByOuterIndexAndShortDeltaCount(const TItemVariationOptimizeEntry& aEntry) const {
  for (int i = 0; i < Count(); ++i) {
    const TItemVariationDataSubtable& s = *fItems[static_cast<size_t>(i)];
    if (s.RegionIndexes.Matches(aEntry.RegionIndexes()) &&
        s.DeltaSets.AddDeltaSetMaintainsOptimizedShortDeltaCount(aEntry.DeltaSet()))
      return i;
  }
  return -1;
}

void TItemVariationDataSubtables::Delete(int aIndex) {
  (void)operator[](aIndex);
  // Later subtables move down by one, so outer indexes above aIndex no longer fit. The subtables
  // themselves stay at their addresses, as the list holds pointers.
  fItems.erase(fItems.begin() + aIndex);
}

// --- TItemVariationStore

TItemVariationStore::TItemVariationStore()
    : fItemVariationOptimizeEntries(std::make_unique<TItemVariationOptimizeEntries>()) {}

TItemVariationStore::~TItemVariationStore() = default;

void TItemVariationStore::ClearCollectedEntries() { fItemVariationOptimizeEntries->Clear(); }

void TItemVariationStore::MergeVariation(const TItemVariationDataSubtable& aItemVariationDataSubtable,
                                         TVarValueRecord& aValueRecord) {
  const TItemVariationDataSubtable& scratch = aItemVariationDataSubtable;
  // A value that does not vary takes no room in the store; both of its indexes become 0xFFFF. Only
  // the first row of the scratch subtable is looked at, here and below.
  if (scratch.RegionIndexes.Count() == 0 || scratch.DeltaSets.Count() == 0 || scratch.DeltaSets[0].AllZero()) {
    aValueRecord.deltaSetOuterIndex = cNoVariation;
    aValueRecord.deltaSetInnerIndex = cNoVariation;
    return;
  }
  const TDeltaSet& source = scratch.DeltaSets[0];
  if (source.Count() != scratch.RegionIndexes.Count())
    RaiseError("Item variation data: a row of %d deltas for %d regions", {source.Count(), scratch.RegionIndexes.Count()});
  // The first fitting subtable; a full one only serves a row it holds already.
  const int shortCount = scratch.DeltaSets.CalcShortDeltaCount() / 2;
  int outer = -1, inner = -1;
  for (int i = 0; i < fItemVariationDataSubtables.Count() && outer < 0; ++i) {
    const TItemVariationDataSubtable& s = fItemVariationDataSubtables[i];
    if (!s.RegionIndexes.Matches(scratch.RegionIndexes) || s.DeltaSets.CalcShortDeltaCount() / 2 != shortCount)
      continue;
    // The search precedes the test for room, so a row that is already present can be shared even
    // in a full subtable.
    const int found = s.FindEqualSet(source);
    if (found < 0 && s.DeltaSets.Count() >= cMaxRows) continue;
    outer = i;
    inner = found;
  }
  if (outer < 0) {
    // At most 65535 subtables exist, which keeps the highest outer index at 0xFFFE.
    if (fItemVariationDataSubtables.Count() >= cNoVariation)
      RaiseError("Item variation store: too many subtables (%d)", {fItemVariationDataSubtables.Count() + 1});
    fItemVariationDataSubtables.Add().RegionIndexes.Assign(scratch.RegionIndexes);
    outer = fItemVariationDataSubtables.Count() - 1;
  }
  TItemVariationDataSubtable& target = fItemVariationDataSubtables[outer];
  if (inner < 0) {
    target.AddDeltaSet().Assign(source);
    inner = target.DeltaSets.Count() - 1;
  }
  aValueRecord.deltaSetOuterIndex = static_cast<uint16_t>(outer);
  aValueRecord.deltaSetInnerIndex = static_cast<uint16_t>(inner);
}

std::unique_ptr<TVarValueRecord> TItemVariationStore::StoreRoundedDeltas(
    const std::vector<std::pair<const TVariationRegion*, double>>& aDeltas) {
  TItemVariationDataSubtable scratch;
  TDeltaSet& row = scratch.AddDeltaSet();
  for (const auto& [region, delta] : aDeltas) {
    // Rounding comes before the test for zero. Deltas of 0.4 and -12.6 leave one region with -13,
    // and ForceRegion is not called for the region of the first.
    const int32_t v = Round32(delta);
    if (v == 0 || !region) continue;
    scratch.RegionIndexes.Add(ForceRegion(*region));
    row.Add(v);
  }
  // A null result means that nothing varies after rounding, so callers must be ready to get no
  // record.
  if (scratch.RegionIndexes.Count() == 0) return nullptr;
  auto record = std::make_unique<TVarValueRecord>();
  MergeVariation(scratch, *record);
  return record;
}

std::unique_ptr<TVarValueRecord> TItemVariationStore::StoreAnchorVar(const TAnchorLayerInterpolator& aInterpolator,
                                                                    int aComponentIndex, bool aX) {
  const TAnchorVariationHeadersEx& headers = aInterpolator.AnchorVariationHeaders();
  std::vector<std::pair<const TVariationRegion*, double>> deltas;
  for (int h = 0; h < headers.Count(); ++h) {
    const TAnchorVariationHeaderEx& header = headers[h];
    // A header without a delta for this component adds nothing, just like a zero delta.
    if (aComponentIndex < 0 || aComponentIndex >= static_cast<int>(header.fDeltas.size())) continue;
    const TCoordinatePoint d = header.GetSingleDelta(aComponentIndex);
    deltas.emplace_back(&header, aX ? d.X : d.Y);
  }
  return StoreRoundedDeltas(deltas);
}

TItemVariationOptimizeEntry& TItemVariationStore::CollectVariation(std::unique_ptr<TItemVariationOptimizeEntry> aEntry) {
  // The steps that follow index both lists with one counter, so unequal lengths are refused at the
  // door.
  if (aEntry->RegionIndexes().Count() != aEntry->DeltaSet().Count())
    RaiseError("Item variation entry: %d deltas for %d regions",
               {aEntry->DeltaSet().Count(), aEntry->RegionIndexes().Count()});
  // The store now owns the entry; its value record gets its final indexes only in
  // ProcessCollectedEntries.
  return fItemVariationOptimizeEntries->Add(std::move(aEntry));
}

void TItemVariationStore::ProcessCollectedEntries() {
  TItemVariationOptimizeEntries& entries = *fItemVariationOptimizeEntries;
  TItemVariationDataSubtables& subtables = fItemVariationDataSubtables;

  // 1. Each entry's regions in ascending order.
  for (int i = 0; i < entries.Count(); ++i) SortEntryColumns(entries[i], std::less<int32_t>());

  // 2. Groups of equal region lists, in order of first appearance.
  std::vector<TItemVariationOptimizeGroup> groups;
  {
    std::unordered_map<TKey, size_t, TKeyHash> groupOf;
    for (int i = 0; i < entries.Count(); ++i) {
      TItemVariationOptimizeEntry& e = entries[i];
      // groups.size() is the index the new group is about to get, and for a known list the stored
      // index stays. Ascending order from step 1 is what makes {2, 5} and {5, 2} one key.
      const auto [it, added] = groupOf.try_emplace(e.RegionIndexes().Items(), groups.size());
      if (added) groups.emplace_back();
      groups[it->second].push_back(&e);
    }
  }

  // 3. Per group, the regions that most entries need wide come first: the
  // columns end ordered by counter descending, then by region descending.
  for (const TItemVariationOptimizeGroup& group : groups) {
    std::map<int32_t, TFitRecord> fit;
    for (int32_t region : group.front()->RegionIndexes()) fit[region] = {region, 0};
    for (const TItemVariationOptimizeEntry* e : group) {
      // A single column has no order to decide.
      if (e->RegionIndexes().Count() < 2) continue;
      for (int c = 0; c < e->RegionIndexes().Count(); ++c)
        if (!FitsInt8(e->DeltaSet()[c])) ++fit[e->RegionIndexes()[c]].RegionCounter;
    }
    const auto before = [&](int32_t a, int32_t b) {
      // With counters 3 for region 2, 0 for region 5 and 3 for region 9 the columns end as 9, 2,
      // 5.
      const TFitRecord& fa = fit[a];
      const TFitRecord& fb = fit[b];
      if (fa.RegionCounter != fb.RegionCounter) return fa.RegionCounter > fb.RegionCounter;
      return fa.RegionIndex > fb.RegionIndex;
    };
    // The whole group is sorted by the same counters, so its entries still have equal region lists
    // afterwards.
    for (TItemVariationOptimizeEntry* e : group) SortEntryColumns(*e, before);
  }

  // 4. Rows: an entry goes to the first subtable of its regions whose rows
  // have their int8 columns where the entry has them; equal rows are shared.
  std::unordered_map<TKey, int, TKeyHash> subtableOf;  // regions, -1, int8 pattern (or -2: no rows yet)
  std::unordered_map<const TItemVariationDataSubtable*, TRowIndex> rowsOf;
  // Regions {9, 2} with the row {300, 5} give the key {9, 2, -1, 0, 1}: the wide value is marked 0
  // and the narrow one 1. Rows that agree in the key can share a subtable without widening a
  // column.
  const auto patternKey = [](const TIntegerList& aRegions, const TDeltaSet* aRow) {
    TKey key(aRegions.Items());
    key.push_back(-1);
    if (!aRow)
      key.push_back(-2);
    else
      for (int32_t v : *aRow) key.push_back(FitsInt8(v) ? 1 : 0);
    return key;
  };
  for (int i = 0; i < subtables.Count(); ++i) {
    const TItemVariationDataSubtable& s = subtables[i];
    // A subtable from before this call is known by the pattern of its first row; among equal keys
    // the lowest index is kept.
    subtableOf.try_emplace(patternKey(s.RegionIndexes, s.DeltaSets.Count() ? &s.DeltaSets[0] : nullptr), i);
  }
  // The rows of a subtable are indexed on its first use. Where rows are equal, the first one
  // serves.
  const auto rowIndexOf = [&](const TItemVariationDataSubtable& s) -> TRowIndex& {
    const auto [it, added] = rowsOf.try_emplace(&s);
    if (added)
      for (int r = 0; r < s.DeltaSets.Count(); ++r) it->second.try_emplace(s.DeltaSets[r].Items(), r);
    return it->second;
  };
  for (int i = 0; i < entries.Count(); ++i) {
    TItemVariationOptimizeEntry& e = entries[i];
    const TKey key = patternKey(e.RegionIndexes(), &e.DeltaSet());
    int outer = -1;
    if (const auto it = subtableOf.find(key); it != subtableOf.end()) outer = it->second;
    if (const auto it = subtableOf.find(patternKey(e.RegionIndexes(), nullptr)); it != subtableOf.end())
      if (outer < 0 || it->second < outer) outer = it->second;
    int inner = -1;
    if (outer >= 0) {
      TRowIndex& rows = rowIndexOf(subtables[outer]);
      // A full subtable can still serve an equal row; otherwise the entry is sent on to a new
      // subtable.
      if (const auto it = rows.find(e.DeltaSet().Items()); it != rows.end()) inner = it->second;
      else if (subtables[outer].DeltaSets.Count() >= cMaxRows) outer = -1;
    }
    if (outer < 0) {
      subtables.Add().RegionIndexes.Assign(e.RegionIndexes());
      outer = subtables.Count() - 1;
      // Replaces any former subtable under this key, so that later entries with it do not land on
      // a full one.
      subtableOf[key] = outer;
    }
    TItemVariationDataSubtable& s = subtables[outer];
    if (inner < 0) {
      s.AddDeltaSet().Assign(e.DeltaSet());
      inner = s.DeltaSets.Count() - 1;
      // The index must grow along with the rows, or the next equal entry would be stored a second
      // time.
      rowIndexOf(s).try_emplace(e.DeltaSet().Items(), inner);
    }
    // Indexes are not final yet, so the entry keeps the row's address. Joining and reordering must
    // therefore leave row objects where they are.
    e.fConnectedDeltaSet = &s.DeltaSets[inner];
  }
  // Joins will change columns and rows, which would make these lookups wrong.
  rowsOf.clear();

  // 5. Joining subtables while that saves bytes. Subtables are known by
  // their index into the summaries; alive lists them in store order.
  std::vector<TSubtableSummary> summaries(static_cast<size_t>(subtables.Count()));
  std::vector<int> alive;
  for (int i = 0; i < subtables.Count(); ++i) {
    // Summary numbers stay fixed while store indexes shift with each deletion. The pointer holds
    // because deleting another subtable does not move this one.
    summaries[static_cast<size_t>(i)].fSubtable = &subtables[i];
    summaries[static_cast<size_t>(i)].Update(WideColumns(subtables[i]), subtables[i]);
    alive.push_back(i);
  }
  const auto size = [&](const TSubtableSummary& s) {
    return EstimatedSize(s.fSubtable->RegionIndexes.Count(), s.fSubtable->DeltaSets.Count(), s.fWideCount);
  };
  TCandidates candidates(summaries);
  std::vector<int> positions;
  const auto test = [&](int aItem1, int aItem2) {
    const TSubtableSummary& sa = summaries[static_cast<size_t>(aItem1)];
    const TSubtableSummary& sb = summaries[static_cast<size_t>(aItem2)];
    // A cheap mask test spares most of the work for pairs that cannot fit.
    if (!sa.MayHold(sb)) return;
    const TItemVariationDataSubtable& a = *sa.fSubtable;
    const TItemVariationDataSubtable& b = *sb.fSubtable;
    const int64_t rows = int64_t{a.DeltaSets.Count()} + b.DeltaSets.Count();
    if (rows > cMaxRows) return;
    // The wide columns of b's rows in a's column layout, counted on top of a's.
    int wide = sa.fWideCount;
    // With equal region lists the columns coincide, so the joined wide columns are the union of
    // the two masks: 011 and 110 make 3.
    if (a.RegionIndexes.Count() <= 64 && a.RegionIndexes.Matches(b.RegionIndexes)) {
      wide = std::popcount(sa.fWideBits | sb.fWideBits);
    } else {
      if (!AlignColumns(a.RegionIndexes, b.RegionIndexes, positions)) return;
      for (size_t j = 0; j < positions.size(); ++j)
        if (sb.fWide[j] && !sa.fWide[static_cast<size_t>(positions[j])]) ++wide;
    }
    // Two regions, 10 rows each, no wide column in one and one in the other: 30 + 40 - 70 + 4 = 4,
    // so the join pays. With two wide columns in the other it is 30 + 50 - 90 + 4 = -6 and no
    // candidate is made.
    const int64_t savings = size(sa) + size(sb) - EstimatedSize(a.RegionIndexes.Count(), rows, wide) + 4;
    if (savings > 0) candidates.AddCombi(aItem1, aItem2, savings);
  };
  // Both directions are tried, because a join keeps the layout of its first item and that layout
  // may hold the other's regions only one way round.
  for (int i : alive)
    for (int j : alive)
      if (i != j) test(i, j);
  candidates.Seal();
  TCombinedItems best;
  // Each round removes one subtable, so the loop ends.
  while (candidates.TakeBest(best)) {
    TSubtableSummary& sa = summaries[static_cast<size_t>(best.Item1)];
    TSubtableSummary& sb = summaries[static_cast<size_t>(best.Item2)];
    TItemVariationDataSubtable& a = *sa.fSubtable;
    TItemVariationDataSubtable& b = *sb.fSubtable;
    // b takes a's column layout (0 in its new columns), then a's rows.
    AlignColumns(a.RegionIndexes, b.RegionIndexes, positions);
    // The wide flags are worked out while positions still describes b's old columns, before zeros
    // are inserted. The alignment has to be computed anew, as the tests share that vector.
    std::vector<bool> wide = sa.fWide;
    for (size_t j = 0; j < positions.size(); ++j)
      if (sb.fWide[j]) wide[static_cast<size_t>(positions[j])] = true;
    // For a = {5, 2, 9} and b = {5, 9} the lists differ at column 1, where region 2 and a zero per
    // row go in; column 2 then matches. Going left to right keeps the columns already passed
    // aligned.
    for (int c = 0; c < a.RegionIndexes.Count(); ++c)
      if (c >= b.RegionIndexes.Count() || b.RegionIndexes[c] != a.RegionIndexes[c]) {
        b.RegionIndexes.Insert(c, a.RegionIndexes[c]);
        b.DeltaSets.InsertZero(c);
      }
    b.DeltaSets.TakeRows(a.DeltaSets);
    // Both versions change before the new tests below, so old candidates lapse while the new ones
    // note the current version.
    candidates.DeleteItem(best.Item1);
    candidates.DeleteItem(best.Item2);
    sa.fAlive = false;
    sb.Update(std::move(wide), b);
    // The place of a number in alive is its subtable's index in the store. Both lists must lose
    // the same place, or later deletions would hit the wrong subtable.
    const auto gone = std::find(alive.begin(), alive.end(), best.Item1);
    subtables.Delete(static_cast<int>(gone - alive.begin()));
    alive.erase(gone);
    // The subtable was removed from the store, so the pointer must not be used again.
    sa.fSubtable = nullptr;
    // Only pairs with the changed subtable need new figures; candidates between the others are
    // still valid. Again both directions are tested.
    for (int i : alive) {
      if (i == best.Item2) continue;
      test(i, best.Item2);
      test(best.Item2, i);
    }
  }

  // 6. Int8 columns last.
  for (int i = 0; i < subtables.Count(); ++i) subtables[i].Optimize();

  // 7. Every entry's record from the subtable and row that hold its deltas.
  std::unordered_map<const TDeltaSet*, TVarValueRecord> where;
  // Outer and inner indexes are read only now, after the last join and deletion. The row's address
  // links them back to its entries.
  for (int i = 0; i < subtables.Count(); ++i)
    for (int r = 0; r < subtables[i].DeltaSets.Count(); ++r) {
      TVarValueRecord& record = where[&subtables[i].DeltaSets[r]];
      record.deltaSetOuterIndex = static_cast<uint16_t>(i);
      record.deltaSetInnerIndex = static_cast<uint16_t>(r);
    }
  for (int i = 0; i < entries.Count(); ++i) {
    TItemVariationOptimizeEntry& e = entries[i];
    // Entries that share a row find the same indexes. An all-zero entry has a real row here too,
    // unlike in MergeVariation.
    const auto it = where.find(e.fConnectedDeltaSet);
    // An entry whose row is not in the store raises an error, so it cannot keep an unset record
    // unnoticed.
    if (it == where.end()) RaiseError("Could not find variation value record info!");
    e.ValueRecord().Assign(it->second);
  }
}

}  // namespace vf
