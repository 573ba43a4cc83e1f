// TAdvancedGlyphDrawGrid: a grid of owner-drawn cells (the character grid of
// the add-characters dialog). Cells have no data of their own: the grid has a
// column and a row count, a cell size, and an OnDrawCell hook that paints
// each visible cell; with DefaultDrawing on, the cell's background, its
// selection and its focus are painted first. Two further hooks paint around
// the cells: OnBeforePaint, then the cells and grid lines, then OnAfterPaint,
// all in one paint of the viewport.
//
// FlickerFree keeps the grid from erasing its background before a paint (the
// hooks paint every pixel); setting it also turns DefaultDrawing off.
#pragma once

#include <QTableView>

#include <functional>

class QPainter;

namespace vf {

class TDrawGridModel;

class TAdvancedGlyphDrawGrid : public QTableView {
  Q_OBJECT
public:
  // Paints the viewport before or after the cells.
  using TPaintEvent = std::function<void(TAdvancedGlyphDrawGrid& aSender, QPainter& aPainter)>;
  struct TDrawCellState {
    bool fSelected = false;
    bool fFocused = false;
  };
  using TDrawCellEvent = std::function<void(TAdvancedGlyphDrawGrid& aSender, QPainter& aPainter, int aCol,
                                            int aRow, const QRect& aRect, TDrawCellState aState)>;

  explicit TAdvancedGlyphDrawGrid(QWidget* aParent = nullptr);
  ~TAdvancedGlyphDrawGrid() override;

  int ColCount() const;
  int RowCount() const;
  void SetColCount(int aCount);
  void SetRowCount(int aCount);
  void SetDefaultColWidth(int aWidth);
  void SetDefaultRowHeight(int aHeight);
  // The focused cell (-1 without one).
  int Col() const;
  int Row() const;

  bool DefaultDrawing() const { return fDefaultDrawing; }
  void SetDefaultDrawing(bool aOn);
  bool FlickerFree() const { return fFlickerFree; }
  void SetFlickerFree(bool aOn);

  void SetOnBeforePaint(TPaintEvent aEvent) { fOnBeforePaint = std::move(aEvent); }
  void SetOnAfterPaint(TPaintEvent aEvent) { fOnAfterPaint = std::move(aEvent); }
  void SetOnDrawCell(TDrawCellEvent aEvent) { fOnDrawCell = std::move(aEvent); }

  // Focuses the cell and selects it alone; the selection anchor moves with
  // it, so a Shift+arrow afterwards extends the selection from this cell.
  void doFocusCell(int aCol, int aRow);
  // Repaints the one cell.
  void doInvalidateCell(int aCol, int aRow);

  // Called by the cell painter.
  void DrawCell(QPainter& aPainter, int aCol, int aRow, const QRect& aRect, TDrawCellState aState);

protected:
  void paintEvent(QPaintEvent* aEvent) override;
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& aIndex,
                                                       const QEvent* aEvent = nullptr) const override;

private:
  TDrawGridModel* fModel;
  TPaintEvent fOnBeforePaint;
  TPaintEvent fOnAfterPaint;
  TDrawCellEvent fOnDrawCell;
  bool fDefaultDrawing = true;
  bool fFlickerFree = false;
  bool fFocusingCell = false;
};

}  // namespace vf
