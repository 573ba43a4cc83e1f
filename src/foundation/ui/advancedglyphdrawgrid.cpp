/*
 * Shows a table view whose cells hold no data, so what appears in them comes from paint handlers.
 * The model carries only the column and row counts; the view asks the delegate to paint each
 * visible cell, and the delegate passes it on to the grid's DrawCell, which calls the cell
 * handler. The before and after handlers run around the view's own painting, in the same paint
 * event. Changing a count resets the model, which drops the current cell and the selection.
 */
#include "foundation/ui/advancedglyphdrawgrid.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace vf {

// Cells without data: only the counts.
class TDrawGridModel : public QAbstractTableModel {
public:
  using QAbstractTableModel::QAbstractTableModel;
  // A flat table: a valid parent is a cell, and cells have no children, so the count is 0 there.
  int rowCount(const QModelIndex& aParent = {}) const override { return aParent.isValid() ? 0 : fRows; }
  int columnCount(const QModelIndex& aParent = {}) const override { return aParent.isValid() ? 0 : fCols; }
  QVariant data(const QModelIndex&, int) const override { return {}; }
  // Negative counts become 0. The counts may change only between the begin and end calls, so that
  // attached views discard their old indexes.
  void SetCounts(int aCols, int aRows) {
    beginResetModel();
    fCols = std::max(aCols, 0);
    fRows = std::max(aRows, 0);
    endResetModel();
  }
  int fCols = 0;
  int fRows = 0;
};

namespace {

class TDrawGridDelegate : public QStyledItemDelegate {
public:
  explicit TDrawGridDelegate(TAdvancedGlyphDrawGrid* aGrid) : QStyledItemDelegate(aGrid), fGrid(aGrid) {}
  // Default drawing comes first, so the handler paints over it. As the model returns no data, that
  // step yields background and selection but no text.
  void paint(QPainter* aPainter, const QStyleOptionViewItem& aOption, const QModelIndex& aIndex) const override {
    if (fGrid->DefaultDrawing()) QStyledItemDelegate::paint(aPainter, aOption, aIndex);
    TAdvancedGlyphDrawGrid::TDrawCellState state;
    state.fSelected = aOption.state.testFlag(QStyle::State_Selected);
    state.fFocused = aOption.state.testFlag(QStyle::State_HasFocus);
    // The view uses one painter for many cells; without save and restore, a pen or clip set by a
    // handler would carry over into the next cell.
    aPainter->save();
    fGrid->DrawCell(*aPainter, aIndex.column(), aIndex.row(), aOption.rect, state);
    aPainter->restore();
  }

private:
  TAdvancedGlyphDrawGrid* fGrid;
};

}  // namespace

TAdvancedGlyphDrawGrid::TAdvancedGlyphDrawGrid(QWidget* aParent)
    : QTableView(aParent), fModel(new TDrawGridModel(this)) {
  // The model and the delegate have the grid as parent, so Qt deletes them with it.
  setModel(fModel);
  setItemDelegate(new TDrawGridDelegate(this));
  horizontalHeader()->hide();
  verticalHeader()->hide();
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
}

TAdvancedGlyphDrawGrid::~TAdvancedGlyphDrawGrid() = default;

int TAdvancedGlyphDrawGrid::ColCount() const { return fModel->fCols; }
int TAdvancedGlyphDrawGrid::RowCount() const { return fModel->fRows; }
void TAdvancedGlyphDrawGrid::SetColCount(int aCount) { fModel->SetCounts(aCount, fModel->fRows); }
void TAdvancedGlyphDrawGrid::SetRowCount(int aCount) { fModel->SetCounts(fModel->fCols, aCount); }

namespace {

// Cells may be smaller than the header's font-based minimum.
void SetSectionSize(QHeaderView& aHeader, int aSize) {
  // The minimum is only ever lowered: with a minimum of 30, a size of 12 sets both to 12, and a
  // later size of 40 leaves the minimum at 12. Sizes below 1 become 1.
  aSize = std::max(aSize, 1);
  aHeader.setMinimumSectionSize(std::min(aHeader.minimumSectionSize(), aSize));
  aHeader.setDefaultSectionSize(aSize);
}

}  // namespace

void TAdvancedGlyphDrawGrid::SetDefaultColWidth(int aWidth) { SetSectionSize(*horizontalHeader(), aWidth); }
void TAdvancedGlyphDrawGrid::SetDefaultRowHeight(int aHeight) { SetSectionSize(*verticalHeader(), aHeight); }
// Yields -1 when there is no current cell, as after a count change.
int TAdvancedGlyphDrawGrid::Col() const { return currentIndex().isValid() ? currentIndex().column() : -1; }
int TAdvancedGlyphDrawGrid::Row() const { return currentIndex().isValid() ? currentIndex().row() : -1; }

void TAdvancedGlyphDrawGrid::SetDefaultDrawing(bool aOn) {
  if (fDefaultDrawing == aOn) return;
  fDefaultDrawing = aOn;
  viewport()->update();
}

// With this on, Qt no longer clears the viewport before painting, so the handlers must fill the
// whole exposed area. Switching it on also ends default drawing; switching it off does not bring
// that back.
void TAdvancedGlyphDrawGrid::SetFlickerFree(bool aOn) {
  fFlickerFree = aOn;
  if (aOn) fDefaultDrawing = false;
  viewport()->setAutoFillBackground(!aOn);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent, aOn);
  viewport()->update();
}

void TAdvancedGlyphDrawGrid::doFocusCell(int aCol, int aRow) {
  // The model takes row before column, and gives an invalid index for a cell out of range, which
  // is then ignored.
  const QModelIndex cell = fModel->index(aRow, aCol);
  if (!cell.isValid()) return;
  // A plain selection command, whatever keys are held: the view then also
  // takes the cell as the start of a later Shift selection.
  fFocusingCell = true;
  // This calls selectionCommand before it returns, so the flag needs to be set only around this
  // call.
  setCurrentIndex(cell);
  fFocusingCell = false;
  scrollTo(cell);
}

QItemSelectionModel::SelectionFlags TAdvancedGlyphDrawGrid::selectionCommand(const QModelIndex& aIndex,
                                                                             const QEvent* aEvent) const {
  if (fFocusingCell) return QItemSelectionModel::ClearAndSelect;
  return QTableView::selectionCommand(aIndex, aEvent);
}

void TAdvancedGlyphDrawGrid::doInvalidateCell(int aCol, int aRow) {
  const QModelIndex cell = fModel->index(aRow, aCol);
  if (cell.isValid()) viewport()->update(visualRect(cell));
}

void TAdvancedGlyphDrawGrid::DrawCell(QPainter& aPainter, int aCol, int aRow, const QRect& aRect,
                                      TDrawCellState aState) {
  if (fOnDrawCell) fOnDrawCell(*this, aPainter, aCol, aRow, aRect, aState);
}

void TAdvancedGlyphDrawGrid::paintEvent(QPaintEvent* aEvent) {
  if (fOnBeforePaint) {
    // The block ends this painter before the base class opens its own, since a widget allows one
    // active painter at a time.
    QPainter painter(viewport());
    painter.setClipRegion(aEvent->region());
    fOnBeforePaint(*this, painter);
  }
  QTableView::paintEvent(aEvent);
  if (fOnAfterPaint) {
    QPainter painter(viewport());
    painter.setClipRegion(aEvent->region());
    fOnAfterPaint(*this, painter);
  }
}

}  // namespace vf
