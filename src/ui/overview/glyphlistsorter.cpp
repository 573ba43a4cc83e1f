/*
 * Splits the rows of a result set into captioned groups, hands them to a list model and keeps that
 * model sorted. TGlyphListViewSorter drives this: Rebuild clears the model, has a
 * TGroupedVirtualResultSet cut the rows into groups, adds those to the model and lets it sort. The
 * model compares through callbacks into the sorter's comparer, which reads column and direction
 * from the sorter at each comparison. A new direction or sort column therefore needs only SortAll,
 * while a new group column changes which rows belong together and needs Rebuild.
 */
#include "ui/overview/glyphlistsorter.h"

#include <algorithm>

#include "foundation/exceptions.h"
#include "foundation/snippets.h"
#include "ui/overview/resultset.h"

namespace vf {

namespace {

constexpr TNumberSnippetRec sGlyphListItems{"GlyphList.Items", "%s, %u item", "%s, %u items"};
constexpr TSnippetRec sGlyphListWidth{"GlyphList.GroupWidth", "Width %d - %d"};
constexpr TSnippetRec sGlyphListLSB{"GlyphList.GroupLSB", "Left side bearing %d - %d"};
constexpr TSnippetRec sGlyphListRSB{"GlyphList.GroupRSB", "Right side bearing %d - %d"};

// Columns without a number to bucket by (none, default group) give 0. GetGroupCaption calls this
// for them too and leaves the result unused.
int32_t GroupValue(const TRow& aRow, TGroupColumn aColumn) {
  switch (aColumn) {
    case TGroupColumn::gcAdvanceWidth: return aRow.Width();
    case TGroupColumn::gcLeftSideBearing: return aRow.LSB();
    case TGroupColumn::gcRightSideBearing: return aRow.RSB();
    default: return 0;
  }
}

// Ten consecutive values per bucket. Floor division, so that negative values
// bucket as the positive ones do (-10..-1 together) and every caption names
// the range of its rows.
int32_t BucketKey(int32_t aValue) { return aValue >= 0 ? aValue / 10 : -((-(aValue + 1)) / 10) - 1; }

// The count goes in twice: once to choose between the two forms, once as the number shown.
std::string ItemsCaption(const std::string& aCaption, uint32_t aCount) {
  return FormatNumberSnippet(sGlyphListItems, static_cast<int32_t>(aCount), {aCaption, aCount});
}

// Folds only ASCII letters, to upper case, so '_' (0x5F) sorts after the letters; other bytes
// compare unsigned, which puts those from 0x80 up after ASCII. When one name is a prefix of the
// other, the shorter comes first ("A" before "a.alt"). "a" and "A" give 0, which leaves the order
// to the caller's tie-break.
int CompareNamesNoCase(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char ca = static_cast<unsigned char>(a[i]);
    unsigned char cb = static_cast<unsigned char>(b[i]);
    if (ca >= 'a' && ca <= 'z') ca = static_cast<unsigned char>(ca - 'a' + 'A');
    if (cb >= 'a' && cb <= 'z') cb = static_cast<unsigned char>(cb - 'a' + 'A');
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace

// --- grouped virtual result set

TGroupedVirtualResultSet::TGroupedVirtualResultSet(TResultSet& aResultSet) : fResultSet(&aResultSet) {}
TGroupedVirtualResultSet::~TGroupedVirtualResultSet() = default;

// These three answer for the result set's own groups, not for the ones GroupBy builds.
int TGroupedVirtualResultSet::GroupCount() const { return fResultSet->Groups().Count(); }
bool TGroupedVirtualResultSet::HasGrouping() const { return fResultSet->Groups().HasGrouping(); }
const std::string& TGroupedVirtualResultSet::Name() const { return fResultSet->Groups().Name(); }

TVirtualResultSet& TGroupedVirtualResultSet::Items(int aIndex) const {
  if (aIndex < 0 || aIndex >= Count())
    throw EArgumentOutOfRangeException("List index out of bounds (" + std::to_string(aIndex) + ")");
  return *fGroups[static_cast<size_t>(aIndex)];
}

// Sorts a view of the rows by the grouping value, then cuts it wherever the key changes. That
// works because the sort puts rows of equal key next to each other. References obtained from Items
// end here, as the old groups are destroyed. An empty result set leaves no groups.
void TGroupedVirtualResultSet::GroupBy(TGroupColumn aColumn) {
  fGroupColumn = aColumn;
  fGroups.clear();
  if (fResultSet->Count() == 0) return;
  std::unique_ptr<TVirtualResultSet> all = TVirtualResultSet::CreateFrom(*fResultSet);
  if (aColumn == TGroupColumn::gcNone) {
    fGroups.push_back(std::move(all));
    return;
  }
  std::function<int32_t(const TRow&)> key;
  if (aColumn == TGroupColumn::gcDefaultGroup) {
    all->SortByGroupId();
    key = [](const TRow& aRow) { return aRow.GroupId(); };
  } else {
    // Sorted by the exact value, not the bucket: buckets rise with the value, so their rows still
    // end up adjacent, and the first row of each group has its lowest value.
    all->Sort([aColumn](const TRow& a, const TRow& b) {
      const int32_t va = GroupValue(a, aColumn), vb = GroupValue(b, aColumn);
      if (va != vb) return va < vb;
      return a.GlyphIndex() < b.GlyphIndex();
    });
    key = [aColumn](const TRow& aRow) { return BucketKey(GroupValue(aRow, aColumn)); };
  }
  TVirtualResultSet* group = nullptr;
  int32_t previous = 0;
  for (TRow* row : all->Rows()) {
    const int32_t k = key(*row);
    // The null test opens the first group even when its key is 0, the starting value of previous.
    // A group is opened only with a row to put in it.
    if (!group || k != previous) {
      fGroups.push_back(std::make_unique<TVirtualResultSet>());
      group = fGroups.back().get();
      previous = k;
    }
    group->Add(row);
  }
}

// Needs a group with at least one row, since the first row stands for all of them. For ranges, a
// width of 537 gives k = 53 and "Width 530 - 539"; a bearing of -13 gives k = -2 and the range -20
// to -11.
std::string TGroupedVirtualResultSet::GetGroupCaption(int aGroupIndex) const {
  const TVirtualResultSet& group = Items(aGroupIndex);
  const TRow& first = group[0];
  const int32_t k = BucketKey(GroupValue(first, fGroupColumn));
  switch (fGroupColumn) {
    case TGroupColumn::gcNone: return ItemsCaption(fResultSet->Caption(), static_cast<uint32_t>(group.Count()));
    case TGroupColumn::gcDefaultGroup: return first.GroupName();
    case TGroupColumn::gcAdvanceWidth: return FormatSnippet(sGlyphListWidth, {k * 10, k * 10 + 9});
    case TGroupColumn::gcLeftSideBearing: return FormatSnippet(sGlyphListLSB, {k * 10, k * 10 + 9});
    case TGroupColumn::gcRightSideBearing: return FormatSnippet(sGlyphListRSB, {k * 10, k * 10 + 9});
  }
  return {};
}

// --- list model

int TGlyphListModel::AddGroup(const std::string& aCaption, TRow* aData) {
  // The index returned is good for adding items until SortAll reorders the groups.
  fGroups.push_back(TGroup{aCaption, aData, {}});
  return static_cast<int>(fGroups.size()) - 1;
}

int TGlyphListModel::ItemCount() const {
  int n = 0;
  for (const TGroup& group : fGroups) n += static_cast<int>(group.Items.size());
  return n;
}

void TGlyphListModel::SortAll() {
  if (fOnGroupCompare)
    std::stable_sort(fGroups.begin(), fGroups.end(), [this](const TGroup& a, const TGroup& b) {
      // Groups without a row count as equal to others; DoRebuild adds such a group only as the
      // sole one.
      if (!a.Data || !b.Data) return false;
      return fOnGroupCompare(*this, *a.Data, *b.Data) < 0;
    });
  if (fOnItemCompare)
    for (TGroup& group : fGroups)
      std::stable_sort(group.Items.begin(), group.Items.end(), [this, &group](TRow* a, TRow* b) {
        bool doDefault = true;
        return fOnItemCompare(*this, 0, group, *a, *b, doDefault) < 0;
      });
  Changed();
}

// --- comparers

int TAbstractGlyphListViewSortComparer::CompareItems(TGlyphListModel&, int, const TGlyphListModel::TGroup&, TRow&,
                                                     TRow&, bool&) {
  return 0;
}

int TAbstractGlyphListViewSortComparer::CompareGroups(TGlyphListModel&, TRow&, TRow&) { return 0; }

// Each group is represented by the row given to AddGroup, its first when the groups were cut. Rows
// of different buckets have different values, so comparing these values orders the buckets.
int TGlyphListViewSortComparer::CompareGroups(TGlyphListModel&, TRow& aRow1, TRow& aRow2) {
  int result = 0;
  switch (fSorter.GroupColumn()) {
    case TGroupColumn::gcDefaultGroup: result = aRow1.GroupId() - aRow2.GroupId(); break;
    case TGroupColumn::gcAdvanceWidth:
    case TGroupColumn::gcLeftSideBearing:
    case TGroupColumn::gcRightSideBearing:
      result = GroupValue(aRow1, fSorter.GroupColumn()) - GroupValue(aRow2, fSorter.GroupColumn());
      break;
    case TGroupColumn::gcNone: break;
  }
  return fSorter.GroupSortDirection() == TSortDirection::sdDescending ? -result : result;
}

int TGlyphListViewSortComparer::CompareItems(TGlyphListModel&, int, const TGlyphListModel::TGroup&, TRow& aRow1,
                                             TRow& aRow2, bool& aDoDefault) {
  aDoDefault = false;
  const TAbstractRowData& a = aRow1.RowData();
  const TAbstractRowData& b = aRow2.RowData();
  int result = 0;
  switch (fSorter.SortColumn()) {
    // Stays 0, so that the glyph index tie-break below does the sorting.
    case TSortColumn::scGlyphIndex: break;
    // Rows with a negative code point go after those with one, ordered by glyph index among
    // themselves. Descending order negates the result, which brings them to the front.
    case TSortColumn::scCodePoint: {
      const int32_t ca = a.GetCodePoint(), cb = b.GetCodePoint();
      if (ca < 0 && cb < 0) result = a.GlyphIndex() - b.GlyphIndex();
      else if (ca < 0) result = 1;
      else if (cb < 0) result = -1;
      else result = ca - cb;
      break;
    }
    case TSortColumn::scGlyphName: result = CompareNamesNoCase(a.Name(), b.Name()); break;
    case TSortColumn::scAdvanceWidth: result = a.Width() - b.Width(); break;
    case TSortColumn::scLeftSideBearing: result = a.LSB() - b.LSB(); break;
    case TSortColumn::scRightSideBearing: result = a.RSB() - b.RSB(); break;
  }
  // Ties fall back to the glyph index, then to the code point for rows that share a glyph. The
  // direction is applied after this, so descending reverses the ties as well.
  if (result == 0) result = a.GlyphIndex() - b.GlyphIndex();
  if (result == 0) result = a.GetCodePoint() - b.GetCodePoint();
  return fSorter.ItemSortDirection() == TSortDirection::sdDescending ? -result : result;
}

// --- sorter

TGlyphListViewSorter::TGlyphListViewSorter(TGlyphListModel& aListView) : fListView(aListView) {
  SetComparer(std::make_unique<TGlyphListViewSortComparer>(*this));
  // Set directly rather than through SetGroupColumn, so that constructing the sorter does not
  // rebuild the list.
  fGroupColumn = TGroupColumn::gcDefaultGroup;
}

// The model's callbacks hold a plain pointer to the comparer, so they are removed before the
// sorter goes. The model must outlive the sorter.
TGlyphListViewSorter::~TGlyphListViewSorter() { SetComparer(nullptr); }

void TGlyphListViewSorter::SetComparer(std::unique_ptr<TAbstractGlyphListViewSortComparer> aComparer) {
  // Destroys the previous comparer while the model's callbacks still point to it; nothing may sort
  // until they are replaced or cleared below.
  fComparer = std::move(aComparer);
  if (!fComparer) {
    fListView.SetOnItemCompare(nullptr);
    fListView.SetOnGroupCompare(nullptr);
    return;
  }
  TAbstractGlyphListViewSortComparer* comparer = fComparer.get();
  fListView.SetOnItemCompare([comparer](TGlyphListModel& aSender, int aColumn, const TGlyphListModel::TGroup& aGroup,
                                        TRow& a, TRow& b, bool& aDoDefault) {
    return comparer->CompareItems(aSender, aColumn, aGroup, a, b, aDoDefault);
  });
  fListView.SetOnGroupCompare(
      [comparer](TGlyphListModel& aSender, TRow& a, TRow& b) { return comparer->CompareGroups(aSender, a, b); });
}

void TGlyphListViewSorter::SetGroupColumn(TGroupColumn aValue) {
  if (aValue == fGroupColumn) return;
  fGroupColumn = aValue;
  Rebuild();
}

void TGlyphListViewSorter::SetGroupSortDirection(TSortDirection aValue) {
  if (aValue == fGroupSortDirection) return;
  fGroupSortDirection = aValue;
  fListView.SortAll();
}

void TGlyphListViewSorter::SetItemSortDirection(TSortDirection aValue) {
  if (aValue == fItemSortDirection) return;
  fItemSortDirection = aValue;
  fListView.SortAll();
}

void TGlyphListViewSorter::SetSortColumn(TSortColumn aValue) {
  if (aValue == fSortColumn) return;
  fSortColumn = aValue;
  fListView.SortAll();
}

// Clearing, filling and sorting share one update bracket. If filling throws, the groups added so
// far are sorted and the bracket is closed before the exception goes on, so BeginUpdate does not
// stay unmatched.
void TGlyphListViewSorter::Rebuild() {
  fListView.BeginUpdate();
  try {
    fListView.Clear();
    DoRebuild();
  } catch (...) {
    fListView.SortAll();
    fListView.EndUpdate();
    throw;
  }
  fListView.SortAll();
  fListView.EndUpdate();
}

void TGlyphListViewSorter::DoRebuild() {
  TResultSet* resultSet = fListView.ResultSet();
  // Dropped before the null test, so that without a result set no groups of an earlier one remain.
  fGrouped.reset();
  if (!resultSet) return;
  fHasDefault = resultSet->Groups().HasGrouping();
  fGrouped = std::make_unique<TGroupedVirtualResultSet>(*resultSet);
  // A result set without groups of its own is shown as one group. fGroupColumn keeps the default
  // group, so a later Rebuild with a grouped result set uses it again.
  fGrouped->GroupBy(fGroupColumn == TGroupColumn::gcDefaultGroup && !fHasDefault ? TGroupColumn::gcNone : fGroupColumn);
  if (fGrouped->Count() == 0) {
    // An empty result set still shows a heading, with a count of 0 and no row behind it.
    fListView.AddGroup(ItemsCaption(resultSet->Caption(), 0), nullptr);
    return;
  }
  for (int i = 0; i < fGrouped->Count(); ++i) {
    TVirtualResultSet& group = fGrouped->Items(i);
    // The first row becomes the group's data, which CompareGroups later reads in place of the
    // whole group.
    const int index = fListView.AddGroup(fGrouped->GetGroupCaption(i), &group[0]);
    for (TRow* row : group.Rows()) fListView.AddItem(index, row);
  }
}

}  // namespace vf
