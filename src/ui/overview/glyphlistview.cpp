/*
 * A scrolling widget lays out a result set's rows as equal cells in captioned groups. The sorter
 * fills the model with groups, Relayout flattens them into one item list with each group's first
 * index and top, and painting, hit tests, selection and keyboard moves work on these flat indexes.
 * Item rectangles are in content coordinates, while mouse positions and painted cells are in
 * viewport coordinates, and the vertical scroll bar's value is the difference. After a model
 * change Relayout must run before anything reads the layout. BeginUpdate and EndUpdate merge
 * selection events, and the painter holds the cell images.
 */
#include "ui/overview/glyphlistview.h"

#include <QApplication>
#include <QDrag>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <unordered_set>

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/palettes.h"
#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/garbagecollector.h"
#include "foundation/stream.h"
#include "foundation/unicodedata.h"
#include "foundation/unicodereferencedata.h"
#include "sfnt/opentypeimporter.h"
#include "ui/overview/categorycatalogue.h"
#include "ui/overview/glyphlistpainter.h"
#include "ui/overview/glyphlistsorter.h"
#include "ui/overview/resultset.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"

namespace vf {

namespace {

// Only the measured height of this text counts, see UpdateGroupHeaderHeight; it is not painted.
constexpr const char* kGroupMeasureText = "VFIOGRTJ$tgkfdvs4~#)MF_=";
// Limit in bytes for the code point line of a hint, its "Code-point(s): " prefix included.
constexpr size_t kMaxCodePointHintLength = 512;

}  // namespace

// The order of construction matters: the sorter keeps a reference to the model and the comparer
// one to the sorter, and Relayout needs the painter. The two size updates come last because they
// run Relayout.
TGlyphListView::TGlyphListView(QWidget* aParent)
    : QAbstractScrollArea(aParent),
      fModel(std::make_unique<TGlyphListModel>()),
      fLayerInstance(std::make_unique<TBaseLayerInstance>()) {
  setObjectName(QStringLiteral("GlyphListView"));
  fSorter = std::make_unique<TGlyphListViewSorter>(*fModel);
  fSorter->SetComparer(std::make_unique<TGlyphListViewSortComparer>(*fSorter));
  // Regrouping and re-sorting show at once, not with the next category.
  fModel->OnChanged = [this] { Relayout(); };
  fPainter = std::make_unique<TGlyphListViewPainter>(*this);
  // The painter asks for a caption by item index when it needs one, so a changed caption setting
  // needs no second copy of the texts in the view.
  fPainter->fOnGetText = [this](int aItem, std::string& aText) { aText = GetItemCaption(aItem); };
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, move events would arrive only while a button is down, and the hint could not
  // follow the pointer.
  viewport()->setMouseTracking(true);
  // Qt no longer clears the viewport before a paint, so paintEvent has to cover the background
  // itself, including the strip right of the last column.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  // Columns wrap to the viewport's width, so there is nothing to scroll sideways.
  horizontalScrollBar()->setRange(0, 0);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  UpdateGroupHeaderHeight();
  UpdateCellSize();
}

TGlyphListView::~TGlyphListView() {
  // The painter was built on this view and goes while the view's members still exist. The model's
  // Clear raises no OnChanged, so Relayout is not entered after the painter is gone.
  fPainter.reset();
  fModel->SetResultSet(nullptr);
  fModel->Clear();
}

// For changes to what the cells show. Selection and focus changes call viewport()->update() alone
// and leave the painter's cells valid.
void TGlyphListView::Repaint() {
  fPainter->InvalidateCells();
  viewport()->update();
}

void TGlyphListView::RepaintGlyphs(const std::vector<TGlyphContainer*>& aGlyphs) {
  // The painter is told about the glyphs first, whether or not they are in view; the region below
  // only limits what is painted now.
  fPainter->InvalidateCellsOf(aGlyphs);
  // Only the cells in view that may show one of them are painted again.
  const std::unordered_set<const TGlyphContainer*> changed(aGlyphs.begin(), aGlyphs.end());
  QRegion region;
  for (const TCellInView& cell : CellsInView(nullptr))
    if (const TRow* row = Row(cell.fItem); row && TGlyphListViewPainter::MayShowAnyOf(*row, changed))
      region += CellPaintExtent(cell.fRect);
  if (!region.isEmpty()) viewport()->update(region);
}

// Used both to invalidate cells and to test them against a paint region, so a cell of which only
// the grid line lies in the region is still painted. A cell at x 72, 72 wide and 80 high, gives x
// 71, 73 wide and 81 high.
QRect TGlyphListView::CellPaintExtent(const QRect& aCell) {
  // The grid lines reach one pixel left of the cell and one below.
  return aCell.adjusted(-1, 0, 0, 1);
}

// Walks the groups from the one at the scroll offset down to the viewport's lower edge and returns
// their cells in viewport coordinates. A null region means no filtering, a negative aOffset means
// the current scroll position, and another offset lets PrefetchNextScreen ask for a screen not yet
// shown.
std::vector<TGlyphListView::TCellInView> TGlyphListView::CellsInView(const QRegion* aRegion,
                                                                     std::vector<std::pair<int, QRect>>* aHeaders,
                                                                     int aOffset) const {
  std::vector<TCellInView> cells;
  if (fGroupTop.empty()) return cells;
  const int offset = aOffset >= 0 ? aOffset : VerticalOffset(), height = viewport()->height();
  const int cellH = fCellSize.height(), cellW = fCellSize.width();
  if (cellH <= 0) return cells;
  // Finds the last group whose top is at or above the offset. With tops 0, 121 and 400 and offset
  // 130, the search stops at index 2 and group 1 is the start.
  auto it = std::upper_bound(fGroupTop.begin(), fGroupTop.end(), offset);
  int group = std::max(0, static_cast<int>(it - fGroupTop.begin()) - 1);
  for (; group < GroupCount(); ++group) {
    const int top = fGroupTop[static_cast<size_t>(group)];
    if (top >= offset + height) break;
    const QRect header(0, top - offset, viewport()->width(), fGroupHeaderHeight);
    // Headers are reported by group index, and only when headers have a height and touch the
    // region.
    if (aHeaders && fGroupHeaderHeight > 0 && (!aRegion || aRegion->intersects(header))) aHeaders->emplace_back(group, header);
    const int first = fGroupFirst[static_cast<size_t>(group)];
    const int count = static_cast<int>(fModel->Groups()[static_cast<size_t>(group)].Items.size());
    const int itemsTop = top + fGroupHeaderHeight;
    // Skips rows wholly above the view. With itemsTop 21, cell height 50 and offset 130, 109 / 50
    // gives row 2, which starts at 121 and is partly visible. While the header is still in view
    // the difference is negative, hence the lower bound of 0.
    const int firstRow = std::max(0, (offset - itemsTop) / cellH);
    for (int row = firstRow;; ++row) {
      const int y = itemsTop + row * cellH;
      // The second condition ends a group after its last row, and an empty group at once, since 0
      // >= 0.
      if (y >= offset + height || row * fColumns >= count) break;
      for (int column = 0; column < fColumns && row * fColumns + column < count; ++column) {
        const QRect rect(column * cellW, y - offset, cellW, cellH);
        if (!aRegion || aRegion->intersects(CellPaintExtent(rect)))
          cells.push_back({first + row * fColumns + column, rect, column == 0});
      }
    }
  }
  return cells;
}

// Falls back to 96, the base of the cell size formula, when the widget reports no usable
// resolution.
int TGlyphListView::PPI() const { return logicalDpiY() > 0 ? logicalDpiY() : 96; }

// ---- content

void TGlyphListView::AssignFont(TFontContainer* aFontContainer) {
  // The font is kept as a plain pointer and not owned, and the result set is left alone: whoever
  // changes the font also has to supply rows that fit it.
  fFontContainer = aFontContainer;
  if (aFontContainer) {
    fLayerInstance->Assign(aFontContainer->LayerInstance());
    // A font nobody has chosen a layer of yet shows its default master.
    if (!fLayerInstance->Layer()) fLayerInstance->SetLayer(aFontContainer->DefaultMaster());
  }
  // The view calls no matching end on the painter: here and in the setters below, this call goes
  // with a change that affects how glyphs are drawn.
  fPainter->BeginUpdate();
}

// Takes over the layer choice only; this method itself neither invalidates cells nor repaints.
void TGlyphListView::SetLayerInstance(const TBaseLayerInstance& aLayer) { fLayerInstance->Assign(aLayer); }

// Replaces the rows as a whole and takes ownership of the new set; nullptr empties the list. The
// bracket delays the selection event until the new layout stands, so a handler does not meet
// half-replaced items.
void TGlyphListView::SetResultSet(std::unique_ptr<TResultSet> aValue) {
  BeginUpdate();
  // The model and fItems hold plain pointers to rows of the old set, so they are emptied before
  // that set is handed to the collector.
  fModel->SetResultSet(nullptr);
  fModel->Clear();
  fItems.clear();
  if (fResultSet) TGarbageCollector::Collect(std::move(fResultSet));
  fResultSet = std::move(aValue);
  ++fResultSetGeneration;
  // Has to come before Relayout: with the count at 0, Relayout does not look up old selection
  // flags in the already emptied item list.
  ClearSelection();
  fFocused = fAnchor = -1;
  fHotItem = -1;
  if (fResultSet) {
    fModel->SetResultSet(fResultSet.get());
    fSorter->Refresh();
  }
  // Needed for a null set too, where the sorter is not run and the layout arrays would still
  // describe the old groups.
  Relayout();
  EndUpdate();
}

// Any index outside the list gives nullptr, so callers can pass -1, the mark for no item, without
// a check.
TRow* TGlyphListView::Row(int aItem) const {
  return aItem >= 0 && aItem < ItemCount() ? fItems[static_cast<size_t>(aItem)] : nullptr;
}

TAbstractRowData* TGlyphListView::GetRowData(TRow* aRow) { return aRow ? &aRow->RowData() : nullptr; }

int TGlyphListView::GroupCount() const { return static_cast<int>(fGroupFirst.size()); }

// With first indexes 0, 5, 5 and 9, item 5 belongs to group 2: upper_bound passes both fives, so
// the empty group 1 is skipped. Returns -1 for an index outside the list.
int TGlyphListView::GroupOfItem(int aItem) const {
  if (aItem < 0 || aItem >= ItemCount()) return -1;
  const auto it = std::upper_bound(fGroupFirst.begin(), fGroupFirst.end(), aItem);
  return static_cast<int>(it - fGroupFirst.begin()) - 1;
}

std::string TGlyphListView::GroupCaption(int aGroup) const {
  if (aGroup < 0 || aGroup >= static_cast<int>(fModel->Groups().size())) return {};
  return fModel->Groups()[static_cast<size_t>(aGroup)].Caption;
}

void TGlyphListView::Rebuild() { Relayout(); }

void TGlyphListView::Relayout() {
  // Keep the selection and focus by row across a re-sort.
  std::unordered_set<TRow*> selected;
  // Reads the old flags against the old item order, so it must run before fItems is rebuilt.
  for (int i = 0; i < ItemCount() && fSelectedCount > 0; ++i)
    if (fSelected[static_cast<size_t>(i)]) selected.insert(fItems[static_cast<size_t>(i)]);
  TRow* focused = Row(fFocused);
  TRow* anchor = Row(fAnchor);

  fItems.clear();
  fGroupFirst.clear();
  for (const TGlyphListModel::TGroup& group : fModel->Groups()) {
    // Taken before the group's items are added, the count is the index of its first item. An empty
    // group gets the same index as the group after it.
    fGroupFirst.push_back(ItemCount());
    fItems.insert(fItems.end(), group.Items.begin(), group.Items.end());
  }
  // The flags always have one entry per item. The loop below sets them again by row pointer, and
  // rows that are gone lose their selection without a selection event.
  fSelected.assign(fItems.size(), 0);
  fSelectedCount = 0;
  fFocused = fAnchor = -1;
  for (int i = 0; i < ItemCount(); ++i) {
    TRow* row = fItems[static_cast<size_t>(i)];
    if (!selected.empty() && selected.count(row)) {
      fSelected[static_cast<size_t>(i)] = 1;
      ++fSelectedCount;
    }
    if (row == focused) fFocused = i;
    if (row == anchor) fAnchor = i;
  }
  const int width = std::max(1, viewport()->width());
  // At least one column, since other methods divide by this. A width of 500 with cells of 72 gives
  // 6 columns and leaves 68 pixels empty on the right.
  fColumns = std::max(1, width / std::max(1, fCellSize.width()));
  fGroupTop.clear();
  int y = 0;
  for (size_t g = 0; g < fGroupFirst.size(); ++g) {
    fGroupTop.push_back(y);
    const int count = static_cast<int>(fModel->Groups()[g].Items.size());
    // Rounds up to whole rows: 13 items in 6 columns take 18 / 6 = 3 rows. An empty group takes 0
    // rows and keeps only its header.
    const int rows = (count + fColumns - 1) / fColumns;
    y += fGroupHeaderHeight + rows * fCellSize.height();
  }
  fContentHeight = y;
  // A screenful of cell images per generation (two are kept), so that
  // repaints and scrolling back and forth reuse them; never more.
  const int rows = viewport()->height() / std::max(1, fCellSize.height()) + 2;
  // The 2 extra rows allow for cut-off rows at the top and bottom. A height of 600 with cells of
  // 80 gives 9 rows; 10 columns make 90 cells, so the minimum of 128 applies, while 20 columns
  // make 180.
  fPainter->SetCellCacheCapacity(static_cast<size_t>(std::max(128, rows * fColumns)));
  // Needs the new content height, and may move the offset, so it comes before the repaint.
  UpdateScrollBars();
  Repaint();
}

void TGlyphListView::UpdateScrollBars() {
  const int page = viewport()->height();
  // The maximum is the offset at which the last page fills the view, 0 if everything fits. Qt
  // pulls the current value into the new range, so shrinking content can scroll the list.
  verticalScrollBar()->setRange(0, std::max(0, fContentHeight - page));
  verticalScrollBar()->setPageStep(std::max(1, page));
  verticalScrollBar()->setSingleStep(std::max(1, fCellSize.height() / 3));
}

int TGlyphListView::VerticalOffset() const { return verticalScrollBar()->value(); }
// The scroll bar limits the value to its range, so callers may pass offsets beyond either end.
void TGlyphListView::SetVerticalOffset(int aValue) { verticalScrollBar()->setValue(aValue); }

// In content coordinates and as wide as the columns, whereas CellsInView gives painted headers the
// full viewport width.
QRect TGlyphListView::GroupHeaderRect(int aGroup) const {
  if (aGroup < 0 || aGroup >= GroupCount()) return {};
  return QRect(0, fGroupTop[static_cast<size_t>(aGroup)], fColumns * fCellSize.width(), fGroupHeaderHeight);
}

// In content coordinates; an invalid item gives a null rectangle, which callers test for. With 6
// columns, item 20 in a group starting at 12 has index 8, so it is in row 1, column 2.
QRect TGlyphListView::GetItemRect(int aItem) const {
  const int group = GroupOfItem(aItem);
  if (group < 0) return {};
  const int index = aItem - fGroupFirst[static_cast<size_t>(group)];
  const int row = index / fColumns, column = index % fColumns;
  return QRect(column * fCellSize.width(), fGroupTop[static_cast<size_t>(group)] + fGroupHeaderHeight +
                                               row * fCellSize.height(),
               fCellSize.width(), fCellSize.height());
}

// Takes viewport coordinates. Returns -1 over a header, right of the last column, in the unfilled
// part of a last row and below the content.
int TGlyphListView::GetItemAt(int aX, int aY) const {
  const int y = aY + VerticalOffset();
  if (aX < 0 || y < 0 || fGroupTop.empty() || aX >= fColumns * fCellSize.width()) return -1;
  const auto it = std::upper_bound(fGroupTop.begin(), fGroupTop.end(), y);
  const int group = static_cast<int>(it - fGroupTop.begin()) - 1;
  if (group < 0) return -1;
  // Negative while the point is on the group's header.
  const int inGroup = y - fGroupTop[static_cast<size_t>(group)] - fGroupHeaderHeight;
  if (inGroup < 0) return -1;
  const int index = (inGroup / fCellSize.height()) * fColumns + aX / fCellSize.width();
  const int count = static_cast<int>(fModel->Groups()[static_cast<size_t>(group)].Items.size());
  // Below the last group the search still yields that group, and this comparison rejects the too
  // large index.
  return index < count ? fGroupFirst[static_cast<size_t>(group)] + index : -1;
}

// A point on a header is tried again one header height lower, which lands in the first row below
// it: with a header of 21, y 5 becomes 26.
int TGlyphListView::GetItemNear(int aX, int aY) const {
  const int item = GetItemAt(aX, aY);
  return item >= 0 ? item : GetItemAt(aX, aY + fGroupHeaderHeight);
}

// Compares in content coordinates. Partial visibility is enough with aAllowPartial; otherwise the
// whole cell must be inside.
bool TGlyphListView::IsItemInView(int aItem, bool aAllowPartial) const {
  const QRect item = GetItemRect(aItem);
  if (item.isNull()) return false;
  const QRect client(0, VerticalOffset(), viewport()->width(), viewport()->height());
  return aAllowPartial ? client.intersects(item) : client.contains(item);
}

// Puts the item's top edge at the top of the view, moved by aOffset: a positive value scrolls that
// many pixels further, so the item starts above the edge. Near the end of the content the scroll
// bar's limit wins. Positions other than 0 raise.
void TGlyphListView::ForceNodeIntoViewByPosition(int aItem, int aPosition, int aOffset) {
  if (aPosition != 0) throw Exception("ForceNodeIntoViewByPosition: Only \"top\" is supported for now");
  const QRect item = GetItemRect(aItem);
  if (!item.isNull()) SetVerticalOffset(item.top() + aOffset);
}

// Scrolls no further than needed to show the item; a negative index stands for the focused item.
void TGlyphListView::ScrollNodeIntoView(int aItem) {
  if (aItem < 0) aItem = fFocused;
  if (aItem < 0) return;
  const QRect item = GetItemRect(aItem);
  if (item.isNull()) return;
  const int offset = VerticalOffset(), height = viewport()->height();
  if (item.top() < offset)
    SetVerticalOffset(item.top());
  else if (item.bottom() >= offset + height)
    SetVerticalOffset(item.bottom() + 1 - height);
  // A first row keeps its group's header in view.
  const int group = GroupOfItem(aItem);
  if ((aItem - fGroupFirst[static_cast<size_t>(group)]) / fColumns == 0) {
    const int headerTop = GroupHeaderRect(group).top();
    // Aligns with the header only if that moves the view by less than a cell height, so a first
    // row that was just brought in at the bottom stays there.
    if (std::abs(VerticalOffset() - headerTop) < fCellSize.height()) SetVerticalOffset(headerTop);
  }
}

// ---- selection

void TGlyphListView::BeginUpdate() {
  if (fUpdateCount++ == 0) {
    fSelUpdateCount = 0;
    fPainter->BeginUpdate();
  }
}

void TGlyphListView::EndUpdate() {
  // A surplus call is ignored, so the counter cannot go negative.
  if (fUpdateCount == 0) return;
  if (--fUpdateCount == 0) {
    viewport()->update();
    if (fSelUpdateCount > 0) {
      // Many changes inside the bracket end in a single event. The counters are back at 0 before
      // the handler runs, so it may change the selection itself.
      fSelUpdateCount = 0;
      if (OnSelectionChanged) OnSelectionChanged(*this);
    }
  }
}

void TGlyphListView::SelectionChanged() {
  viewport()->update();
  if (fUpdateCount > 0) {
    ++fSelUpdateCount;
    return;
  }
  if (OnSelectionChanged) OnSelectionChanged(*this);
}

// Keeps fSelectedCount equal to the number of set flags, on which the early exits in
// ClearSelection, FirstSelected and SelectedItems depend. An unchanged flag raises no event.
void TGlyphListView::SetSelected(int aItem, bool aValue) {
  if (aItem < 0 || aItem >= ItemCount() || Selected(aItem) == aValue) return;
  fSelected[static_cast<size_t>(aItem)] = aValue ? 1 : 0;
  fSelectedCount += aValue ? 1 : -1;
  SelectionChanged();
}

void TGlyphListView::ClearSelection() {
  if (fSelectedCount == 0) return;
  std::fill(fSelected.begin(), fSelected.end(), 0);
  fSelectedCount = 0;
  SelectionChanged();
}

// Accepts the ends in either order and cuts them to the list. Clearing and setting share one
// bracket, so listeners get one event and do not see the empty selection in between.
void TGlyphListView::SelectRange(int aFrom, int aTo) {
  if (aFrom > aTo) std::swap(aFrom, aTo);
  BeginUpdate();
  ClearSelection();
  for (int i = std::max(0, aFrom); i <= aTo && i < ItemCount(); ++i) SetSelected(i, true);
  EndUpdate();
}

int TGlyphListView::FirstSelected() const {
  if (fSelectedCount == 0) return -1;
  const auto it = std::find(fSelected.begin(), fSelected.end(), 1);
  return it == fSelected.end() ? -1 : static_cast<int>(it - fSelected.begin());
}

std::vector<int> TGlyphListView::SelectedItems() const {
  std::vector<int> items;
  // Stops as soon as the counted number is found; the result is in ascending order.
  for (int i = 0; i < ItemCount() && static_cast<int>(items.size()) < fSelectedCount; ++i)
    if (fSelected[static_cast<size_t>(i)]) items.push_back(i);
  return items;
}

// Moves the focus only: selection and anchor are the caller's concern. An index past the end means
// no focus, and setting the same item again does not scroll to it.
void TGlyphListView::SetFocusedItem(int aItem) {
  if (aItem >= ItemCount()) aItem = -1;
  if (aItem == fFocused) return;
  fFocused = aItem;
  if (aItem >= 0) ScrollNodeIntoView(aItem);
  viewport()->update();
}

void TGlyphListView::SelectFirst() {
  if (ItemCount() == 0) return;
  BeginUpdate();
  ClearSelection();
  SetSelected(0, true);
  SetFocusedItem(0);
  fAnchor = fFocused;
  EndUpdate();
}

// ---- properties

void TGlyphListView::SetFontZoomFactor(int aValue) {
  aValue = std::clamp(aValue, kMinFontZoom, kMaxFontZoom);
  if (aValue == fFontZoomFactor) return;
  fFontZoomFactor = aValue;
  // Lays out again only if the cell size really changes, so the Repaint after it covers a step too
  // small to alter the rounded size.
  UpdateCellSize();
  Repaint();
}

// Leaves the cell size alone, so ApplyFontZoom can set both factors before the size is calculated
// once.
void TGlyphListView::SetGridZoomFactor(double aValue) {
  if (aValue == fGridZoomFactor) return;
  fGridZoomFactor = aValue;
  Repaint();
}

void TGlyphListView::SetCaptionsVisible(bool aValue) {
  if (aValue == fCaptionsVisible) return;
  fCaptionsVisible = aValue;
  UpdateCellSize();
  Repaint();
}

void TGlyphListView::SetShowGroupHeaders(bool aValue) {
  if (aValue == fShowGroupHeaders) return;
  fShowGroupHeaders = aValue;
  UpdateGroupHeaderHeight();
  Repaint();
}

// The effective setting: the stored wish has no effect without a font or with a symbol font, but
// it is kept for the next font.
bool TGlyphListView::ShowSamples() const { return fShowSamples && fFontContainer && !fFontContainer->IsSymbol(); }

void TGlyphListView::SetShowSamples(bool aValue) {
  if (aValue == fShowSamples) return;
  fShowSamples = aValue;
  Repaint();
}

void TGlyphListView::SetAutoCaption(bool aValue) {
  if (aValue == fAutoCaption) return;
  fAutoCaption = aValue;
  Repaint();
}

void TGlyphListView::SetCaptionType(TGlyphCaptionType aValue) {
  if (aValue == fCaptionType) return;
  fCaptionType = aValue;
  Repaint();
}

void TGlyphListView::SetFilledOutlines(bool aValue) {
  if (aValue == fFilledOutlines) return;
  fFilledOutlines = aValue;
  fPainter->BeginUpdate();
  Repaint();
}

void TGlyphListView::SetGlyphDrawMode(TGlyphDrawMode aValue) {
  if (aValue == fGlyphDrawMode) return;
  fGlyphDrawMode = aValue;
  fPainter->BeginUpdate();
  Repaint();
}

void TGlyphListView::SetGlyphOutlineMode(TGlyphOutlineMode aValue) {
  if (aValue == fGlyphOutlineMode) return;
  fGlyphOutlineMode = aValue;
  fPainter->BeginUpdate();
  Repaint();
}

TOpenContours TGlyphListView::OpenContours() const { return fPainter->OpenContours(); }

// Both stroke values share one outline mode. Switching from single to double stroke therefore
// makes SetGlyphOutlineMode return early, and the painter's value and the repaint have to be
// handled here in any case.
void TGlyphListView::SetOpenContours(TOpenContours aValue) {
  SetGlyphOutlineMode(aValue == TOpenContours::ocSingleStroke || aValue == TOpenContours::ocDoubleStroke
                          ? TGlyphOutlineMode::gomFMX_OpenContours
                          : TGlyphOutlineMode::gomFMX_Winding);
  fPainter->SetOpenContours(aValue);
  Repaint();
}

const std::string& TGlyphListView::SampleFont() const { return fPainter->SampleFont(); }

void TGlyphListView::SetSampleFont(const std::string& aValue) {
  if (aValue == fPainter->SampleFont()) return;
  fPainter->SetSampleFont(aValue);
  Repaint();
}

void TGlyphListView::SetActiveGroupIndex(int aValue) {
  if (aValue < 0 || aValue >= GroupCount()) return;
  // An empty group has no item to select: group 0 is recorded as active, and neither the view nor
  // the selection moves.
  if (fModel->Groups()[static_cast<size_t>(aValue)].Items.empty()) {
    fLastActiveGroupIndex = 0;
    return;
  }
  fLastActiveGroupIndex = aValue;
  SetVerticalOffset(GroupHeaderRect(aValue).top());
  const int first = fGroupFirst[static_cast<size_t>(aValue)];
  BeginUpdate();
  ClearSelection();
  SetSelected(first, true);
  // Written directly instead of through SetFocusedItem, whose scrolling could move the header away
  // from the top where it was just placed.
  fFocused = first;
  fAnchor = first;
  EndUpdate();
}

int32_t TGlyphListView::PaletteIndex() const { return fFontContainer ? fFontContainer->ColorPaletteIndex() : 0; }

TAlphaColor TGlyphListView::ColorBackground() const {
  if (!fFontContainer) return 0xFFFFFFFFu;
  const int32_t index = PaletteIndex();
  // The index is checked before the palette is fetched, so an invalid one raises an exception
  // instead of being dereferenced. Without a font the method has already returned a fixed colour.
  if (!fFontContainer->ValidPaletteId(index))
    throw EArgumentOutOfRangeException("List index out of bounds (" + std::to_string(index) + ")");
  return fFontContainer->DrawingPalette(index)->BackgroundColor;
}

// ---- cell size and zoom

void TGlyphListView::UpdateCellSize() {
  // The caption height is asked for again below, so the old measurement has to be dropped first.
  fPainter->InvalidateCaptionHeight();
  const double f = fFontZoomFactor, g = fGridZoomFactor, ppi = PPI();
  // With font zoom 40, grid 1 and 96 ppi the sizes are 71.875 by 80.125, stored as 72 by 80, plus
  // the caption height if captions show.
  double w = (f * 0.825 * 1.5 * 1.25 * g + 10) * ppi / 96;
  double h = (f * 0.825 * 1.7 * 1.25 * g + 10) * ppi / 96;
  if (fCaptionsVisible) h += fPainter->CaptionHeight();
  // The exact size is compared with the rounded one, which can differ by up to 0.5 without any
  // change. The tolerance of 0.75 ignores that: a stored width of 72 holds until the exact one
  // passes 71.25 or 72.75.
  if (std::abs(fCellSize.width() - w) > 0.75 || std::abs(fCellSize.height() - h) > 0.75) {
    fCellSize = QSize(static_cast<int>(std::nearbyint(w)), static_cast<int>(std::nearbyint(h)));
    Relayout();
    // A new cell size moves the items, so the first selected one, or else the focused one, is
    // brought to the top. Relayout has already mapped both to their current indexes.
    const int item = FirstSelected() >= 0 ? FirstSelected() : fFocused;
    if (item >= 0) ForceNodeIntoViewByPosition(item, 0, 0);
  }
}

void TGlyphListView::UpdateGroupHeaderHeight() {
  if (fShowGroupHeaders) {
    const int height = QFontMetrics(font()).boundingRect(QString::fromLatin1(kGroupMeasureText)).height();
    // The measured height plus 2, but at least 21: a height of 18 gives 21, and 24 gives 26.
    fGroupHeaderHeight = height + 2 > 20 ? height + 2 : 21;
  } else {
    fGroupHeaderHeight = 0;
  }
  Relayout();
}

void TGlyphListView::ApplyFontZoom(int aValue) {
  aValue = std::clamp(aValue, kMinFontZoom, kMaxFontZoom);
  // Keeps the product of font and grid factor, on which the cell size depends. Going from 40 to 41
  // at grid 1 gives a grid of about 0.976, and 41 times that is 40 again, so the cells keep their
  // size. A step that takes the grid factor outside 0.2 to 5 is dropped.
  const double grid = fGridZoomFactor / (static_cast<double>(aValue) / fFontZoomFactor);
  if (grid < 0.2 || grid > 5.0) return;
  // The grid factor goes first because SetFontZoomFactor calculates the cell size from both.
  SetGridZoomFactor(grid);
  SetFontZoomFactor(aValue);
}

void TGlyphListView::ResetFontSize() {
  SetGridZoomFactor(1);
  SetFontZoomFactor(kDefaultFontZoom);
  // The grid factor alone does not resize the cells.
  UpdateCellSize();
}

void TGlyphListView::ZoomFont(TZoomAction aAction) {
  if (!fZoomEnabled) return;
  switch (aAction) {
    case TZoomAction::zaZoomIn: ApplyFontZoom(fFontZoomFactor + 1); break;
    case TZoomAction::zaZoomOut: ApplyFontZoom(fFontZoomFactor - 1); break;
    case TZoomAction::zaZoomReset: ResetFontSize(); break;
  }
  // Raised after any zoom action while zooming is enabled, even if a limit left the factors as
  // they were.
  if (OnZoomChanged) OnZoomChanged(*this);
}

void TGlyphListView::ZoomGrid(TZoomAction aAction) {
  if (!fZoomEnabled) return;
  // ZoomFont resets both factors and raises the event itself, so returning here avoids a second
  // one.
  if (aAction == TZoomAction::zaZoomReset) {
    ZoomFont(TZoomAction::zaZoomReset);
    return;
  }
  // The grid factor stays, so cell size and font zoom change together, unlike ZoomFont, which
  // holds the cell size.
  SetFontZoomFactor(fFontZoomFactor + (aAction == TZoomAction::zaZoomIn ? 1 : -1));
  if (OnZoomChanged) OnZoomChanged(*this);
}

void TGlyphListView::StyleChanged() {
  fPainter->BeginUpdate();
  Repaint();
}

void TGlyphListView::FontChanged() {
  // Glyph values used as sort keys may have changed with the font. Sorting reorders the model's
  // groups, and the flat item list follows in the Relayout at the end.
  fModel->SortAll();
  fPainter->BeginUpdate();
  UpdateCellSize();
  UpdateGroupHeaderHeight();
  Relayout();
}

// ---- captions and hints

std::string TGlyphListView::GetItemCaption(int aItem) const {
  // Automatic captions show the value the list is grouped by, or without grouping the one it is
  // sorted by, and then the chosen caption type is ignored.
  TAbstractRowData* data = GetRowData(aItem);
  if (!data) return {};
  const bool symbol = fFontContainer && fFontContainer->IsSymbol();
  // A negative glyph index leaves just "#".
  auto indexText = [&] { return "#" + (data->GlyphIndex() >= 0 ? std::to_string(data->GlyphIndex()) : std::string()); };
  if (fAutoCaption) {
    switch (fSorter->GroupColumn()) {
      case TGroupColumn::gcDefaultGroup: return data->GetCodePointsAsString();
      case TGroupColumn::gcAdvanceWidth: return std::to_string(data->Width());
      case TGroupColumn::gcLeftSideBearing: return std::to_string(data->LSB());
      case TGroupColumn::gcRightSideBearing: return std::to_string(data->RSB());
      // Leaves the switch, so that the sort column decides.
      case TGroupColumn::gcNone: break;
    }
    switch (fSorter->SortColumn()) {
      case TSortColumn::scGlyphIndex: return indexText();
      case TSortColumn::scCodePoint: return data->GetCodePointsAsString();
      case TSortColumn::scGlyphName: return data->Name();
      case TSortColumn::scAdvanceWidth: return std::to_string(data->Width());
      case TSortColumn::scLeftSideBearing: return std::to_string(data->LSB());
      case TSortColumn::scRightSideBearing: return std::to_string(data->RSB());
    }
    return {};
  }
  switch (fCaptionType) {
    case TGlyphCaptionType::gctGlyphName: return data->Name();
    case TGlyphCaptionType::gctGlyphIndex: return indexText();
    case TGlyphCaptionType::gctCodePoint: return data->GetCodePointsAsString();
    case TGlyphCaptionType::gctUnicodeName: return UnicodeNames().GetCharacterDescription(data->GetCodePoint(), symbol);
    case TGlyphCaptionType::gctCharacter: return data->CodePointsAsChar(symbol);
  }
  return {};
}

TGlyphListHintTexts TGlyphListView::PrepareHintTexts(const TAbstractRowData& aRowData) const {
  TGlyphListHintTexts t;
  const bool symbol = fFontContainer && fFontContainer->IsSymbol();
  const int32_t codePoint = aRowData.GetCodePoint();
  t.fGlyphName = aRowData.Name();
  t.fGlyphIndexInfo = "Index: " + (aRowData.GlyphIndex() >= 0 ? std::to_string(aRowData.GlyphIndex()) : std::string());
  t.fCharacterDescription = UnicodeNames().GetCharacterDescription(codePoint, symbol);
  if (const TUnicodeBlock* block = UnicodeBlocks().GetUnicodeBlock(codePoint)) t.fUnicodeBlockName = block->BlockName;
  const std::string codePoints = aRowData.GetCodePointsAsString();
  if (!codePoints.empty()) t.fCodepoints = "Code-point(s): " + codePoints;
  // The cut counts bytes and includes the prefix.
  if (t.fCodepoints.size() > kMaxCodePointHintLength) t.fCodepoints.resize(kMaxCodePointHintLength);
  TCharacterContainer* character = aRowData.GetCharacterContainer();
  // An undefined character is reported in place of its category. With neither that nor a code
  // point above 0, the line stays empty.
  if (character && character->IsUndefined())
    t.fAdditionalInfo = Format("Character %s is undefined.", {codePoints});
  else if (codePoint > 0)
    t.fAdditionalInfo = UnicodeNames().GetCharacterGeneralCategory(codePoint, symbol);
  return t;
}

// The hint is made for the layer this view shows; an invalid item gives an empty text.
std::string TGlyphListView::ItemHint(int aItem) const {
  TAbstractRowData* data = GetRowData(aItem);
  return data ? data->GetHint(fLayerInstance->Layer()) : std::string();
}

std::unique_ptr<QMimeData> TGlyphListView::SelectionMimeData() const {
  TMemoryStream stream;
  const std::vector<int> items = SelectedItems();
  std::vector<TGlyphContainer*> glyphs;
  // Rows without a glyph container are left out, so the count written below is that of glyphs and
  // can be lower than that of selected items.
  for (int item : items)
    if (TAbstractRowData* data = GetRowData(item))
      if (data->GlyphContainer()) glyphs.push_back(data->GlyphContainer());
  // Writes the highest byte first on any platform: 300 becomes 00 00 01 2C. The data is the glyph
  // count, then for each glyph its size in bytes and its stream.
  auto writeU32 = [](TStream& aStream, uint32_t aValue) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(aValue >> 24), static_cast<uint8_t>(aValue >> 16),
                              static_cast<uint8_t>(aValue >> 8), static_cast<uint8_t>(aValue)};
    aStream.Write(bytes, 4);
  };
  writeU32(stream, static_cast<uint32_t>(glyphs.size()));
  QStringList names;
  for (TGlyphContainer* glyph : glyphs) {
    // A separate stream per glyph, because the size has to be written before the data and is known
    // only after saving.
    TMemoryStream one;
    glyph->SaveInstanceToUniversalStream(one, fLayerInstance->Layer());
    writeU32(stream, static_cast<uint32_t>(one.Size()));
    stream.Write(one.Memory(), one.Size());
    names << QString::fromStdString(glyph->Name());
  }
  auto data = std::make_unique<QMimeData>();
  data->setData(QString::fromLatin1(kGlyphMimeType),
                QByteArray(reinterpret_cast<const char*>(stream.Memory()), static_cast<qsizetype>(stream.Size())));
  // Targets that do not know the glyph format get the names, separated by spaces.
  data->setText(names.join(QLatin1Char(' ')));
  return data;
}

// ---- painting

void TGlyphListView::PaintGroupHeader(QPainter& aPainter, const QRect& aRect, int aGroup) {
  const QPalette& p = palette();
  QLinearGradient gradient(aRect.topLeft(), aRect.bottomLeft());
  gradient.setColorAt(0, p.color(QPalette::Button).lighter(106));
  gradient.setColorAt(1, p.color(QPalette::Button));
  aPainter.fillRect(aRect, gradient);
  aPainter.setPen(p.color(QPalette::Mid));
  // bottom() is the last row inside the rectangle, so the line belongs to the header and does not
  // touch the cells below.
  aPainter.drawLine(aRect.left(), aRect.bottom(), aRect.right(), aRect.bottom());
  QFont bold = font();
  bold.setBold(true);
  aPainter.setFont(bold);
  aPainter.setPen(p.color(QPalette::ButtonText));
  aPainter.drawText(aRect.adjusted(6, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    QString::fromStdString(GroupCaption(aGroup)));
}

void TGlyphListView::paintEvent(QPaintEvent* aEvent) {
  // Works in a fixed order: prepare the cell images, fill the uncovered background, paint headers
  // and cell contents, finish the prepared cells, then grid lines and the focus mark on top.
  QPainter painter(viewport());
  // The cells whose pixels the region holds (with their grid lines), group
  // by group; their glyph images are drawn in one go before anything is
  // painted.
  const QRegion region = aEvent ? aEvent->region() : QRegion(viewport()->rect());
  std::vector<std::pair<int, QRect>> headers;
  const std::vector<TCellInView> cells = CellsInView(&region, &headers);
  std::vector<std::pair<int, QRect>> prepared;
  prepared.reserve(cells.size());
  for (const TCellInView& cell : cells) prepared.emplace_back(cell.fItem, cell.fRect);
  fPainter->PrepareCells(prepared, painter.device() ? painter.device()->devicePixelRatioF() : 1.0,
                         painter.deviceTransform(), &painter);
  // The list's base where no whole cell image will cover it (runs of such
  // cells side by side taken out at once).
  QRegion base(viewport()->rect());
  for (size_t i = 0; i < cells.size();) {
    // A cell that does not paint its whole area stays in the base region and gets the background
    // below it.
    if (!fPainter->PaintsWholeCell(cells[i].fItem, cells[i].fRect)) {
      ++i;
      continue;
    }
    // Neighbours in one row join while the next left edge is right() + 1: cells covering 0 to 71
    // and 72 to 143 become one rectangle from 0 to 143, and the region is cut once instead of
    // twice.
    QRect run = cells[i].fRect;
    for (++i; i < cells.size() && cells[i].fRect.top() == run.top() && cells[i].fRect.height() == run.height() &&
              cells[i].fRect.left() == run.right() + 1 && fPainter->PaintsWholeCell(cells[i].fItem, cells[i].fRect);
         ++i)
      run.setRight(cells[i].fRect.right());
    base -= run;
  }
  for (const QRect& rect : base) painter.fillRect(rect, palette().color(QPalette::Base));
  for (const auto& [index, rect] : headers) PaintGroupHeader(painter, rect, index);
  // Every cell's grid lines are drawn in one go once the pool is done and
  // every cell's content is there (they draw over the neighbours' edges),
  // the focus mark after them; the cells the pool paints on the device drew
  // the lines inside them themselves.
  std::vector<QLine> grid;
  grid.reserve(cells.size() * 4);
  const TCellInView* focused = nullptr;
  for (const TCellInView& cell : cells) {
    const bool onDevice = fPainter->PaintsOnDevice(cell.fItem);
    // An item whose content was not drawn gets no grid lines and no focus mark.
    if (!fPainter->ItemContentDraw(painter, cell.fRect, cell.fItem, !onDevice)) continue;
    TGlyphListViewPainter::AddGridLines(grid, cell.fRect, cell.fFirstColumn, onDevice);
    if (cell.fItem == FocusedItem()) focused = &cell;
  }
  fPainter->FinishPreparedCells();
  TGlyphListViewPainter::DrawGridLines(painter, grid);
  if (focused) fPainter->DrawFocusMark(painter, focused->fRect, focused->fItem);
  const int offset = VerticalOffset();
  // The first paint has no earlier offset to compare with. Later, a change from 300 to 420 counts
  // as scrolling down, and the screen below is scheduled.
  if (fPaintedOffset >= 0 && offset != fPaintedOffset) {
    fScrollDirection = offset > fPaintedOffset ? 1 : -1;
    // The prefetch runs outside a paint event, where no painter can be asked, so ratio and
    // transform are kept from here.
    fPaintRatio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    fPaintDevice = painter.deviceTransform();
    SchedulePrefetch();
  }
  fPaintedOffset = offset;
}

void TGlyphListView::SchedulePrefetch() {
  // Several paints before the timer fires share one prefetch.
  if (fPrefetchScheduled) return;
  fPrefetchScheduled = true;
  // A zero timer lets the current paint finish and runs from the event loop. With this as its
  // context, Qt drops the call if the view is destroyed first.
  QTimer::singleShot(0, this, [this] { PrefetchNextScreen(); });
}

void TGlyphListView::PrefetchNextScreen() {
  // Reset before the early exits, or no later paint could schedule a prefetch again.
  fPrefetchScheduled = false;
  if (fScrollDirection == 0 || fUpdateCount > 0 || ItemCount() == 0) return;
  const int offset = VerticalOffset();
  // One viewport height further in the scroll direction, within the scroll range: offset 300,
  // height 600 and maximum 700 give 700. At either end this equals the current offset and there is
  // nothing to draw ahead.
  const int next = std::clamp(offset + fScrollDirection * viewport()->height(), 0, verticalScrollBar()->maximum());
  if (next == offset) return;
  std::vector<std::pair<int, QRect>> cells;
  // The rectangles are relative to the future offset, as the paint after that scroll will ask for
  // them.
  for (const TCellInView& cell : CellsInView(nullptr, nullptr, next)) cells.emplace_back(cell.fItem, cell.fRect);
  try {
    fPainter->PrefetchCells(cells, fPaintRatio, fPaintDevice);
  } catch (const std::exception&) {
    // Drawing ahead is only a head start: the paint that shows these cells
    // draws them itself and meets what went wrong there.
    fPainter->DropPrefetch();
  }
}

void TGlyphListView::resizeEvent(QResizeEvent* aEvent) {
  // The item at the top left keeps its place when the columns change.
  const int top = ItemCount() > 0 ? GetItemNear(0, 0) : -1;
  // How far the top item is scrolled past the edge: 30 for an item at 200 and an offset of 230. If
  // GetItemNear found it below a header, the value is negative, and restoring it shows the header
  // again.
  const int delta = top >= 0 ? VerticalOffset() - GetItemRect(top).top() : 0;
  const int columns = fColumns;
  QAbstractScrollArea::resizeEvent(aEvent);
  Relayout();
  // With the same number of columns the items keep their places, and the offset is still right.
  if (top >= 0 && fColumns != columns) ForceNodeIntoViewByPosition(top, 0, delta);
}

// Repaints the viewport instead of shifting its pixels; the new offset is read from the scroll bar
// during the paint.
void TGlyphListView::scrollContentsBy(int, int) { viewport()->update(); }

void TGlyphListView::changeEvent(QEvent* aEvent) {
  QAbstractScrollArea::changeEvent(aEvent);
  if (aEvent->type() == QEvent::FontChange) {
    // Both heights depend on the widget's font: the header measures it directly, the cell through
    // the painter's caption height.
    UpdateGroupHeaderHeight();
    UpdateCellSize();
  } else if (aEvent->type() == QEvent::PaletteChange || aEvent->type() == QEvent::StyleChange) {
    StyleChanged();
  }
}

void TGlyphListView::focusInEvent(QFocusEvent* aEvent) {
  QAbstractScrollArea::focusInEvent(aEvent);
  viewport()->update();
}

void TGlyphListView::focusOutEvent(QFocusEvent* aEvent) {
  QAbstractScrollArea::focusOutEvent(aEvent);
  viewport()->update();
}

// ---- input

void TGlyphListView::wheelEvent(QWheelEvent* aEvent) {
  // Ctrl with the wheel zooms cells and glyphs together, Ctrl+Shift changes the font zoom at a
  // steady cell size. One event is one step, however far the wheel turned.
  if (aEvent->modifiers() & Qt::ControlModifier) {
    const QPoint angle = aEvent->angleDelta();
    // Some platforms report the wheel as horizontal movement while a modifier is held.
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    const TZoomAction action = delta > 0 ? TZoomAction::zaZoomIn : TZoomAction::zaZoomOut;
    if (aEvent->modifiers() & Qt::ShiftModifier)
      ZoomFont(action);
    else
      ZoomGrid(action);
    aEvent->accept();
    return;
  }
  QAbstractScrollArea::wheelEvent(aEvent);
}

// Returns true if the key was a zoom key, even when zooming is disabled, so that it goes no
// further.
bool TGlyphListView::HandleZoomKey(QKeyEvent* aEvent) {
  const bool shift = aEvent->modifiers() & Qt::ShiftModifier;
  switch (aEvent->key()) {
    case Qt::Key_0:
    case Qt::Key_ParenRight:  // Shift+0 on a US keyboard
      ZoomFont(TZoomAction::zaZoomReset);
      return true;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      // Shift alone chooses between font and grid zoom. On a US keyboard the plus sign itself
      // needs Shift, so the unshifted equals key serves as the grid variant.
      shift ? ZoomFont(TZoomAction::zaZoomIn) : ZoomGrid(TZoomAction::zaZoomIn);
      return true;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
      shift ? ZoomFont(TZoomAction::zaZoomOut) : ZoomGrid(TZoomAction::zaZoomOut);
      return true;
    default: return false;
  }
}

void TGlyphListView::keyPressEvent(QKeyEvent* aEvent) {
  // Comes before the test for an empty list, so the zoom keys work there too.
  if (HandleZoomKey(aEvent)) {
    aEvent->accept();
    return;
  }
  if (ItemCount() == 0) {
    QAbstractScrollArea::keyPressEvent(aEvent);
    return;
  }
  if (fMultiSelect && aEvent->matches(QKeySequence::SelectAll)) {
    BeginUpdate();
    for (int i = 0; i < ItemCount(); ++i) SetSelected(i, true);
    EndUpdate();
    return;
  }
  // Without a focus, moves start from item 0.
  const int current = std::max(0, fFocused);
  const int rowsPerPage = std::max(1, viewport()->height() / std::max(1, fCellSize.height()));
  int next = current;
  switch (aEvent->key()) {
    case Qt::Key_Left: next = current - 1; break;
    case Qt::Key_Right: next = current + 1; break;
    case Qt::Key_Up: next = current - fColumns; break;
    // Steps through the flat list without regard to group ends. With 6 columns and a first group
    // of 8, Down from item 7 gives 13, index 5 of the next group, so the column can change.
    case Qt::Key_Down: next = current + fColumns; break;
    case Qt::Key_PageUp: next = current - fColumns * rowsPerPage; break;
    case Qt::Key_PageDown: next = current + fColumns * rowsPerPage; break;
    case Qt::Key_Home: next = 0; break;
    case Qt::Key_End: next = ItemCount() - 1; break;
    default:
      // The handler sees only keys that neither zoom nor navigate; if it declines, the base class
      // gets them.
      if (OnKeyAction && OnKeyAction(*this, aEvent->key(), aEvent->modifiers())) {
        aEvent->accept();
        return;
      }
      QAbstractScrollArea::keyPressEvent(aEvent);
      return;
  }
  // A step past either end lands on the first or last item.
  next = std::clamp(next, 0, ItemCount() - 1);
  if (fMultiSelect && (aEvent->modifiers() & Qt::ShiftModifier)) {
    // The anchor stays put while Shift is held, so a range can shrink and turn round: from anchor
    // 10, going to 12 and then to 8 selects 10 to 12, then 8 to 10.
    if (fAnchor < 0) fAnchor = current;
    SelectRange(fAnchor, next);
  } else {
    BeginUpdate();
    ClearSelection();
    SetSelected(next, true);
    EndUpdate();
    fAnchor = next;
  }
  // Comes after the selection and scrolls the new item into view.
  SetFocusedItem(next);
}

void TGlyphListView::mousePressEvent(QMouseEvent* aEvent) {
  setFocus(Qt::MouseFocusReason);
  const int item = GetItemAt(aEvent->position().toPoint().x(), aEvent->position().toPoint().y());
  fPressPos = aEvent->position().toPoint();
  fPressed = aEvent->button() == Qt::LeftButton;
  if (item < 0) {
    // A left click beside the items clears the selection; with Ctrl it is kept, so a missed click
    // does not lose it.
    if (aEvent->button() == Qt::LeftButton && !(aEvent->modifiers() & Qt::ControlModifier)) ClearSelection();
    return;
  }
  const bool ctrl = fMultiSelect && (aEvent->modifiers() & Qt::ControlModifier);
  const bool shift = fMultiSelect && (aEvent->modifiers() & Qt::ShiftModifier);
  // Without an anchor a Shift click is handled like a click without Shift.
  if (shift && fAnchor >= 0) {
    SelectRange(fAnchor, item);
  } else if (ctrl) {
    SetSelected(item, !Selected(item));
    fAnchor = item;
  } else if (!Selected(item) || aEvent->button() == Qt::LeftButton) {
    // Pressing on a selected item keeps the whole selection, so that it can be dragged;
    // mouseReleaseEvent reduces it to the one item if no drag followed.
    if (!Selected(item)) {
      BeginUpdate();
      ClearSelection();
      SetSelected(item, true);
      EndUpdate();
    }
    fAnchor = item;
  }
  SetFocusedItem(item);
}

void TGlyphListView::mouseMoveEvent(QMouseEvent* aEvent) {
  const QPoint pos = aEvent->position().toPoint();
  const int item = GetItemAt(pos.x(), pos.y());
  // The hint text is built only when the pointer reaches another item, not with each move.
  if (item != fHotItem) {
    fHotItem = item;
    viewport()->setToolTip(QString::fromStdString(ItemHint(item)));
  }
  // The distance threshold keeps a slightly shaky click from turning into a drag.
  if (fPressed && (aEvent->buttons() & Qt::LeftButton) &&
      (pos - fPressPos).manhattanLength() >= QApplication::startDragDistance() && fSelectedCount > 0)
    StartDrag();
}

void TGlyphListView::mouseReleaseEvent(QMouseEvent* aEvent) {
  const bool wasPressed = fPressed;
  fPressed = false;
  // After a drag StartDrag has already cleared fPressed, so the dragged selection stays. Clicks
  // with a modifier were fully handled on the press.
  if (!wasPressed || aEvent->modifiers() != Qt::NoModifier) return;
  // A plain click on a selected cell of a multiple selection selects it alone.
  const int item = GetItemAt(aEvent->position().toPoint().x(), aEvent->position().toPoint().y());
  if (item >= 0 && Selected(item) && fSelectedCount > 1) {
    BeginUpdate();
    ClearSelection();
    SetSelected(item, true);
    EndUpdate();
  }
}

void TGlyphListView::mouseDoubleClickEvent(QMouseEvent* aEvent) {
  const int item = GetItemAt(aEvent->position().toPoint().x(), aEvent->position().toPoint().y());
  if (item >= 0 && OnItemDoubleClick) OnItemDoubleClick(*this, item);
}

void TGlyphListView::StartDrag() {
  // Cleared before exec, which runs its own event loop, so that further moves do not start a
  // second drag.
  fPressed = false;
  auto* drag = new QDrag(this);
  // QDrag takes ownership of the data, hence the release().
  drag->setMimeData(SelectionMimeData().release());
  fIsDragging = true;
  // Returns only when the drag has ended; fIsDragging is true for just that time.
  drag->exec(Qt::CopyAction);
  fIsDragging = false;
}

bool TGlyphListView::viewportEvent(QEvent* aEvent) {
  // Answers the tooltip event itself with the full hint texts, so the shorter text set in
  // mouseMoveEvent is not what Qt pops up.
  if (aEvent->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(aEvent);
    const int item = GetItemAt(help->pos().x(), help->pos().y());
    TAbstractRowData* data = GetRowData(item);
    if (!data) {
      QToolTip::hideText();
      viewport()->setToolTip(QString());
      aEvent->ignore();
      return true;
    }
    const TGlyphListHintTexts t = PrepareHintTexts(*data);
    QString text;
    for (const std::string* line : {&t.fGlyphName, &t.fUnicodeBlockName, &t.fCharacterDescription, &t.fGlyphIndexInfo,
                                    &t.fCodepoints, &t.fAdditionalInfo})
      text += QString::fromStdString(*line) + QLatin1Char('\n');
    // Takes off the last line break; texts that are empty in between remain as blank lines.
    text.chop(1);
    QToolTip::showText(help->globalPos(), text, viewport());
    return true;
  }
  return QAbstractScrollArea::viewportEvent(aEvent);
}

// ---- the sample list

TSampleGlyphListView::TSampleGlyphListView(QWidget* aParent)
    : TGlyphListView(aParent), fOwnFont(std::make_unique<TFontContainer>()) {
  // A reduced list that owns its font: no headers, captions, samples or zoom, and one selected
  // item at a time.
  setObjectName(QStringLiteral("SampleGlyphListView"));
  SetShowGroupHeaders(false);
  SetCaptionsVisible(false);
  SetShowSamples(false);
  SetZoomEnabled(false);
  fMultiSelect = false;
}

TSampleGlyphListView::~TSampleGlyphListView() {
  // fOwnFont is destroyed before the base class part, so the rows and the font pointer that refer
  // to it are let go here first.
  SetResultSet(nullptr);
  AssignFont(nullptr);
}

void TSampleGlyphListView::LoadTrueTypeFontFromFile(const std::string& aFileName) {
  std::ifstream in(aFileName, std::ios::binary);
  if (!in) {
    // The list is emptied before raising, so it does not go on showing the previous font's glyphs.
    SetResultSet(nullptr);
    throw Exception("The font file \"" + aFileName + "\" cannot be opened");
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  TMemoryStream stream(std::move(bytes));
  LoadTrueTypeFontFromStream(stream);
}

void TSampleGlyphListView::LoadTrueTypeFontFromStream(TStream& aStream) {
  // The list's rows point into the container it replaces.
  SetResultSet(nullptr);
  AssignFont(nullptr);
  // Reads from the start of the stream, wherever the caller left it.
  aStream.SetPosition(0);
  // Imports into a new container that replaces the old one only on success. If the import raises,
  // the list stays empty and without a font.
  auto font = std::make_unique<TFontContainer>();
  TOpenTypeImporter(*font).ImportFromStream(aStream, TImportContext::Normal);
  fOwnFont = std::move(font);
  ShowAllGlyphs();
}

void TSampleGlyphListView::ShowAllGlyphs() {
  AssignFont(fOwnFont.get());
  auto set = std::make_unique<TResultSet>();
  // Joins the selection change of replacing the rows into this bracket.
  BeginUpdate();
  TAllGlyphCategory category(nullptr, nullptr);
  // The set is filled before it is handed over, because SetResultSet groups and sorts the rows it
  // finds at that moment.
  category.Execute(*set, *fOwnFont);
  SetResultSet(std::move(set));
  EndUpdate();
  // Outside the bracket, so selecting the first glyph raises its own event; a font without glyphs
  // selects nothing.
  SelectFirst();
}

}  // namespace vf
