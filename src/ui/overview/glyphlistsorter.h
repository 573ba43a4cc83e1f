// Grouping and sorting of the glyph list: the grouped virtual result set cuts
// a result set's rows into captioned groups by one grouping kind; the sorter
// owns the choice of grouping and sort keys, fills the list's groups and
// items, and installs the comparer that orders them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/objectex.h"

namespace vf {

class TRow;
class TResultSet;
class TVirtualResultSet;

enum class TGroupColumn : uint8_t { gcNone, gcDefaultGroup, gcAdvanceWidth, gcLeftSideBearing, gcRightSideBearing };
enum class TSortColumn : uint8_t { scGlyphIndex, scCodePoint, scGlyphName, scAdvanceWidth, scLeftSideBearing, scRightSideBearing };
enum class TSortDirection : uint8_t { sdAscending, sdDescending };

class TGroupedVirtualResultSet {
public:
  explicit TGroupedVirtualResultSet(TResultSet& aResultSet);
  ~TGroupedVirtualResultSet();
  TGroupedVirtualResultSet(const TGroupedVirtualResultSet&) = delete;
  TGroupedVirtualResultSet& operator=(const TGroupedVirtualResultSet&) = delete;

  void GroupBy(TGroupColumn aColumn);
  // Raises for an index outside the groups.
  std::string GetGroupCaption(int aGroupIndex) const;

  int Count() const { return static_cast<int>(fGroups.size()); }
  TVirtualResultSet& Items(int aIndex) const;
  TGroupColumn GroupColumn() const { return fGroupColumn; }
  // The result set's own group description.
  int GroupCount() const;
  bool HasGrouping() const;
  const std::string& Name() const;

private:
  std::vector<std::unique_ptr<TVirtualResultSet>> fGroups;
  TGroupColumn fGroupColumn = TGroupColumn::gcNone;
  TResultSet* fResultSet;
};

// The glyph list's groups and items as the list shows them: each group with
// its caption and its first row as data, each item a row. The list's view
// paints from it; the sorter fills it and installs its compare handlers.
class TGlyphListModel {
public:
  struct TGroup {
    std::string Caption;
    TRow* Data = nullptr;
    std::vector<TRow*> Items;
  };
  // Three-way results; aDoDefault asks for the list's own comparison.
  using TItemCompareEvent = std::function<int(TGlyphListModel& aSender, int aColumn, const TGroup& aGroup, TRow& aRow1,
                                              TRow& aRow2, bool& aDoDefault)>;
  using TGroupCompareEvent = std::function<int(TGlyphListModel& aSender, TRow& aRow1, TRow& aRow2)>;

  TResultSet* ResultSet() const { return fResultSet; }
  void SetResultSet(TResultSet* aResultSet) { fResultSet = aResultSet; }

  void BeginUpdate() { ++fUpdateCount; }
  // The outermost end tells the view that the groups may have changed.
  void EndUpdate() {
    if (--fUpdateCount == 0) Changed();
  }
  int UpdateCount() const { return fUpdateCount; }
  void Clear() { fGroups.clear(); }
  int AddGroup(const std::string& aCaption, TRow* aData);
  void AddItem(int aGroup, TRow* aRow) { fGroups[static_cast<size_t>(aGroup)].Items.push_back(aRow); }
  const std::vector<TGroup>& Groups() const { return fGroups; }
  int ItemCount() const;

  void SetOnItemCompare(TItemCompareEvent aHandler) { fOnItemCompare = std::move(aHandler); }
  void SetOnGroupCompare(TGroupCompareEvent aHandler) { fOnGroupCompare = std::move(aHandler); }
  bool HasCompareHandlers() const { return fOnItemCompare && fOnGroupCompare; }
  // Orders the groups and the items of each group by the installed handlers
  // (stable; without a handler the order stays).
  void SortAll();
  // Called after the groups or their order changed outside an update
  // bracket, so that the view lays out and paints them at once.
  std::function<void()> OnChanged;

private:
  TResultSet* fResultSet = nullptr;
  std::vector<TGroup> fGroups;
  TItemCompareEvent fOnItemCompare;
  TGroupCompareEvent fOnGroupCompare;
  int fUpdateCount = 0;

  void Changed() {
    if (fUpdateCount == 0 && OnChanged) OnChanged();
  }
};

class TGlyphListViewSorter;

class TAbstractGlyphListViewSortComparer : public TObjectEx {
public:
  std::string ClassName() const override { return "TAbstractGlyphListViewSortComparer"; }
  virtual int CompareItems(TGlyphListModel& aSender, int aColumn, const TGlyphListModel::TGroup& aGroup, TRow& aRow1,
                           TRow& aRow2, bool& aDoDefault);
  virtual int CompareGroups(TGlyphListModel& aSender, TRow& aRow1, TRow& aRow2);
};

class TGlyphListViewSortComparer : public TAbstractGlyphListViewSortComparer {
public:
  explicit TGlyphListViewSortComparer(TGlyphListViewSorter& aSorter) : fSorter(aSorter) {}
  std::string ClassName() const override { return "TGlyphListViewSortComparer"; }
  int CompareItems(TGlyphListModel& aSender, int aColumn, const TGlyphListModel::TGroup& aGroup, TRow& aRow1,
                   TRow& aRow2, bool& aDoDefault) override;
  int CompareGroups(TGlyphListModel& aSender, TRow& aRow1, TRow& aRow2) override;

private:
  TGlyphListViewSorter& fSorter;
};

class TGlyphListViewSorter : public TObjectEx {
public:
  explicit TGlyphListViewSorter(TGlyphListModel& aListView);
  ~TGlyphListViewSorter() override;
  TGlyphListViewSorter(const TGlyphListViewSorter&) = delete;
  TGlyphListViewSorter& operator=(const TGlyphListViewSorter&) = delete;
  std::string ClassName() const override { return "TGlyphListViewSorter"; }

  TGroupColumn GroupColumn() const { return fGroupColumn; }
  // A change regroups.
  void SetGroupColumn(TGroupColumn aValue);
  TSortDirection GroupSortDirection() const { return fGroupSortDirection; }
  TSortDirection ItemSortDirection() const { return fItemSortDirection; }
  TSortColumn SortColumn() const { return fSortColumn; }
  // A change re-sorts all groups and items.
  void SetGroupSortDirection(TSortDirection aValue);
  void SetItemSortDirection(TSortDirection aValue);
  void SetSortColumn(TSortColumn aValue);
  TAbstractGlyphListViewSortComparer* Comparer() const { return fComparer.get(); }
  // The list's compare handlers follow the comparer; nullptr clears them.
  void SetComparer(std::unique_ptr<TAbstractGlyphListViewSortComparer> aComparer);
  bool HasDefault() const { return fHasDefault; }
  // The grouping of the current list groups.
  const TGroupedVirtualResultSet* Grouped() const { return fGrouped.get(); }

  void Refresh() { Rebuild(); }
  void Rebuild();

private:
  void DoRebuild();

  bool fHasDefault = false;
  TGroupColumn fGroupColumn = TGroupColumn::gcDefaultGroup;
  TSortDirection fGroupSortDirection = TSortDirection::sdAscending;
  TSortDirection fItemSortDirection = TSortDirection::sdAscending;
  TGlyphListModel& fListView;
  TSortColumn fSortColumn = TSortColumn::scGlyphIndex;
  std::unique_ptr<TAbstractGlyphListViewSortComparer> fComparer;
  std::unique_ptr<TGroupedVirtualResultSet> fGrouped;
};

}  // namespace vf
