// The glyph list: a scrolled grid of glyph cells in captioned groups over the
// rows of one result set (the overview's list, the base of the sample list).
// Grouping and sorting come from the sorter, each cell from the painter; only
// the cells in view are painted, so a list of 65,535 glyphs costs no more to
// show than one of a hundred.
#pragma once

#include <QAbstractScrollArea>
#include <QTransform>

class QMimeData;

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "fontdata/opencontours.h"
#include "foundation/appsettingtypes.h"

namespace vf {

class TAbstractRowData;
class TBaseLayerInstance;
class TFontContainer;
class TGlyphContainer;
class TGlyphListModel;
class TGlyphListViewPainter;
class TGlyphListViewSorter;
class TResultSet;
class TRow;

enum class TZoomAction : uint8_t { zaZoomIn, zaZoomOut, zaZoomReset };

// What the hint of a cell shows besides the glyph name.
struct TGlyphListHintTexts {
  std::string fGlyphName;
  std::string fCharacterDescription;
  std::string fUnicodeBlockName;
  std::string fGlyphIndexInfo;
  std::string fCodepoints;
  std::string fAdditionalInfo;
};

class TGlyphListView : public QAbstractScrollArea {
  Q_OBJECT
public:
  // The MIME type of dragged cells: a count (32 bits), then per glyph its
  // name-based glyph stream at the list's layer (32-bit length first).
  static constexpr const char* kGlyphMimeType = "application/x-vellumforge-glyphs";
  static constexpr int kMinFontZoom = 12, kMaxFontZoom = 128, kDefaultFontZoom = 48;

  explicit TGlyphListView(QWidget* aParent = nullptr);
  ~TGlyphListView() override;

  // --- content
  void AssignFont(TFontContainer* aFontContainer);
  TFontContainer* FontContainer() const { return fFontContainer; }
  TResultSet* ResultSet() const { return fResultSet.get(); }
  // The list takes the set over; the previous one goes to the garbage collector.
  void SetResultSet(std::unique_ptr<TResultSet> aValue);
  // Counts the result sets handed to the list.
  uint64_t ResultSetGeneration() const { return fResultSetGeneration; }
  TGlyphListViewSorter& Sorter() const { return *fSorter; }
  TGlyphListViewPainter& Painter() const { return *fPainter; }
  const TBaseLayerInstance& LayerInstance() const { return *fLayerInstance; }
  // The list shows the glyphs at aLayer from now on (repaint to see it).
  void SetLayerInstance(const TBaseLayerInstance& aLayer);

  // --- items: flat indexes in display order (groups one after another), -1 none
  int ItemCount() const { return static_cast<int>(fItems.size()); }
  TRow* Row(int aItem) const;
  static TAbstractRowData* GetRowData(TRow* aRow);
  TAbstractRowData* GetRowData(int aItem) const { return GetRowData(Row(aItem)); }
  int GroupCount() const;
  int GroupOfItem(int aItem) const;
  std::string GroupCaption(int aGroup) const;
  // Window (viewport) coordinates.
  int GetItemAt(int aX, int aY) const;
  int GetItemNear(int aX, int aY) const;
  // View coordinates (the scrolled content, top-left of the first group at 0, 0).
  QRect GetItemRect(int aItem) const;
  QRect GroupHeaderRect(int aGroup) const;
  bool IsItemInView(int aItem, bool aAllowPartial) const;
  void ForceNodeIntoViewByPosition(int aItem, int aPosition, int aOffset);
  // -1: the focused item.
  void ScrollNodeIntoView(int aItem = -1);
  void Rebuild();
  int ColumnCount() const { return fColumns; }
  int VerticalOffset() const;
  void SetVerticalOffset(int aValue);

  // --- selection
  bool Selected(int aItem) const { return aItem >= 0 && aItem < ItemCount() && fSelected[static_cast<size_t>(aItem)]; }
  void SetSelected(int aItem, bool aValue);
  void ClearSelection();
  int SelectedCount() const { return fSelectedCount; }
  int FirstSelected() const;
  std::vector<int> SelectedItems() const;
  int FocusedItem() const { return fFocused; }
  void SetFocusedItem(int aItem);
  // The item a Shift-click or Shift-arrow selects from.
  int AnchorItem() const { return fAnchor; }
  void SetAnchorItem(int aItem) { fAnchor = aItem >= 0 && aItem < ItemCount() ? aItem : -1; }
  void SelectFirst();
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return fUpdateCount; }

  // --- properties
  int FontZoomFactor() const { return fFontZoomFactor; }
  void SetFontZoomFactor(int aValue);
  double GridZoomFactor() const { return fGridZoomFactor; }
  void SetGridZoomFactor(double aValue);
  bool CaptionsVisible() const { return fCaptionsVisible; }
  void SetCaptionsVisible(bool aValue);
  bool ShowGroupHeaders() const { return fShowGroupHeaders; }
  void SetShowGroupHeaders(bool aValue);
  bool ShowSamples() const;
  void SetShowSamples(bool aValue);
  bool AutoCaption() const { return fAutoCaption; }
  void SetAutoCaption(bool aValue);
  TGlyphCaptionType CaptionType() const { return fCaptionType; }
  void SetCaptionType(TGlyphCaptionType aValue);
  bool FilledOutlines() const { return fFilledOutlines; }
  void SetFilledOutlines(bool aValue);
  TGlyphDrawMode GlyphDrawMode() const { return fGlyphDrawMode; }
  void SetGlyphDrawMode(TGlyphDrawMode aValue);
  TGlyphOutlineMode GlyphOutlineMode() const { return fGlyphOutlineMode; }
  void SetGlyphOutlineMode(TGlyphOutlineMode aValue);
  TOpenContours OpenContours() const;
  void SetOpenContours(TOpenContours aValue);
  const std::string& SampleFont() const;
  void SetSampleFont(const std::string& aValue);
  bool ZoomEnabled() const { return fZoomEnabled; }
  void SetZoomEnabled(bool aValue) { fZoomEnabled = aValue; }
  int ActiveGroupIndex() const { return fLastActiveGroupIndex; }
  void SetActiveGroupIndex(int aValue);
  int32_t PaletteIndex() const;
  // Raises for a palette index outside the font's palettes.
  TAlphaColor ColorBackground() const;
  bool IsDragging() const { return fIsDragging; }
  // The cell size in pixels (at the control's PPI) and the group header height.
  QSize CellSize() const { return fCellSize; }
  int GroupHeaderHeight() const { return fGroupHeaderHeight; }
  int PPI() const;

  // --- zoom
  void ZoomFont(TZoomAction aAction);
  void ZoomGrid(TZoomAction aAction);
  void ResetFontSize();
  void ApplyFontZoom(int aValue);

  void StyleChanged();
  void FontChanged();
  // Repaints every cell afresh (the painter's cell images are dropped).
  void Invalidate() { Repaint(); }
  void Repaint();
  // Repaints the cells of aGlyphs and of the glyphs that may draw them (as
  // components); the other cells keep their images.
  void RepaintGlyphs(const std::vector<TGlyphContainer*>& aGlyphs);

  // --- captions and hints
  std::string GetItemCaption(int aItem) const;
  TGlyphListHintTexts PrepareHintTexts(const TAbstractRowData& aRowData) const;
  // The row hint of the item (its glyph at the list's layer), empty for none.
  std::string ItemHint(int aItem) const;

  // The MIME data a drag of the selected cells carries.
  std::unique_ptr<QMimeData> SelectionMimeData() const;

  // Events.
  std::function<void(TGlyphListView& aSender)> OnZoomChanged;
  std::function<void(TGlyphListView& aSender)> OnSelectionChanged;
  std::function<void(TGlyphListView& aSender, int aItem)> OnItemDoubleClick;
  // Keys the list does not use itself; true when the owner handled the key.
  std::function<bool(TGlyphListView& aSender, int aKey, Qt::KeyboardModifiers aModifiers)> OnKeyAction;

protected:
  void paintEvent(QPaintEvent* aEvent) override;
  void resizeEvent(QResizeEvent* aEvent) override;
  void wheelEvent(QWheelEvent* aEvent) override;
  void keyPressEvent(QKeyEvent* aEvent) override;
  void mousePressEvent(QMouseEvent* aEvent) override;
  void mouseMoveEvent(QMouseEvent* aEvent) override;
  void mouseReleaseEvent(QMouseEvent* aEvent) override;
  void mouseDoubleClickEvent(QMouseEvent* aEvent) override;
  bool viewportEvent(QEvent* aEvent) override;
  void changeEvent(QEvent* aEvent) override;
  void focusInEvent(QFocusEvent* aEvent) override;
  void focusOutEvent(QFocusEvent* aEvent) override;
  void scrollContentsBy(int aDx, int aDy) override;

  // Zoom keys: true when the key was one of them (handled or swallowed).
  bool HandleZoomKey(QKeyEvent* aEvent);
  // Off: one cell at a time (Ctrl and Shift extend nothing).
  bool fMultiSelect = true;
  void UpdateCellSize();
  void UpdateGroupHeaderHeight();

private:
  friend class TGlyphListViewPainter;
  void Relayout();
  void UpdateScrollBars();
  void SelectionChanged();
  void SelectRange(int aFrom, int aTo);
  void PaintGroupHeader(class QPainter& aPainter, const QRect& aRect, int aGroup);
  // A cell in view: its item, its rectangle in window coordinates, and
  // whether it stands in the first column.
  struct TCellInView {
    int fItem;
    QRect fRect;
    bool fFirstColumn;
  };
  // The cells in view (whose paint extent meets aRegion, when given), in
  // painting order; aHeaders receives the group headers meeting it.
  // aOffset: the cells as they would be at that vertical offset (-1: the
  // list's own).
  std::vector<TCellInView> CellsInView(const class QRegion* aRegion,
                                       std::vector<std::pair<int, QRect>>* aHeaders = nullptr, int aOffset = -1) const;
  // After a paint that scrolled: the next screen in the scrolling direction
  // is drawn ahead once the list is idle.
  void SchedulePrefetch();
  void PrefetchNextScreen();
  // What painting the cell at aCell touches: it and its grid lines.
  static QRect CellPaintExtent(const QRect& aCell);
  void StartDrag();

  // Properties.
  bool fAutoCaption = false;
  int fLastActiveGroupIndex = 0;
  double fGridZoomFactor = 1;
  int fHotItem = -1;
  int fFontZoomFactor = kDefaultFontZoom;
  bool fFilledOutlines = true;
  TGlyphDrawMode fGlyphDrawMode = TGlyphDrawMode::gdmMonochrome;
  TFontContainer* fFontContainer = nullptr;
  std::unique_ptr<TResultSet> fResultSet;
  uint64_t fResultSetGeneration = 0;
  bool fShowSamples = false;
  std::unique_ptr<TGlyphListModel> fModel;
  std::unique_ptr<TGlyphListViewSorter> fSorter;
  std::unique_ptr<TGlyphListViewPainter> fPainter;
  int fSelUpdateCount = 0;
  int fUpdateCount = 0;
  TGlyphCaptionType fCaptionType = TGlyphCaptionType::gctGlyphName;
  bool fCaptionsVisible = true;
  bool fShowGroupHeaders = true;
  bool fZoomEnabled = true;
  bool fIsDragging = false;
  std::unique_ptr<TBaseLayerInstance> fLayerInstance;
  TGlyphOutlineMode fGlyphOutlineMode = TGlyphOutlineMode::gomFMX_Winding;

  // Layout: cells, groups, items in display order.
  QSize fCellSize;
  int fGroupHeaderHeight = 21;
  int fColumns = 1;
  std::vector<TRow*> fItems;
  std::vector<int> fGroupFirst;  // first item of each group
  std::vector<int> fGroupTop;    // view y of each group's header
  int fContentHeight = 0;
  // Drawing ahead: the offset painted last, the way the list scrolled then
  // (-1, 0, 1), and how the paint put the viewport on its device.
  int fPaintedOffset = -1;
  int fScrollDirection = 0;
  bool fPrefetchScheduled = false;
  double fPaintRatio = 1;
  QTransform fPaintDevice;
  // Selection.
  std::vector<char> fSelected;
  int fSelectedCount = 0;
  int fFocused = -1;
  int fAnchor = -1;
  QPoint fPressPos;
  bool fPressed = false;
};

// A read-only list over a font file of its own (the Samples panel).
class TSampleGlyphListView : public TGlyphListView {
  Q_OBJECT
public:
  explicit TSampleGlyphListView(QWidget* aParent = nullptr);
  ~TSampleGlyphListView() override;

  // Imports the file; on failure the list is empty and the error propagates.
  void LoadTrueTypeFontFromFile(const std::string& aFileName);
  void LoadTrueTypeFontFromStream(class TStream& aStream);
  TFontContainer& OwnFontContainer() const { return *fOwnFont; }

private:
  void ShowAllGlyphs();
  std::unique_ptr<TFontContainer> fOwnFont;
};

}  // namespace vf
