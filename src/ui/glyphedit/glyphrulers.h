// The rulers of a glyph window: the top one labelled in font units along x,
// the left one along y, both showing the advance band and the mouse, and
// the place from which new guidelines are dragged onto the canvas.
#pragma once

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"

namespace vf {

class TDragData;

// What a ruler needs of the glyph window's canvas.
class IGlyphRulerCanvas {
public:
  virtual ~IGlyphRulerCanvas() = default;
  virtual double Zoom() const = 0;
  virtual double UnitsToCanvasX(double aUnits) const = 0;
  virtual double UnitsToCanvasY(double aUnits) const = 0;
  virtual double CanvasToUnitsX(double aPixels) const = 0;
  virtual double CanvasToUnitsY(double aPixels) const = 0;
  virtual QSize CanvasSize() const = 0;
  // A point of aRuler in canvas coordinates.
  virtual QPoint RulerToCanvas(const QWidget& aRuler, const QPoint& aPoint) const = 0;
  // The advance band in font units (left and right side-bearing positions);
  // false without a layer.
  virtual bool AdvanceBand(double& aLeft, double& aRight) const = 0;
  // The on-curve points of the active outline, in font units.
  virtual std::vector<TCoordinatePoint> OnCurvePoints() const = 0;
  // The snap threshold in pixels.
  virtual double SnapDistance() const = 0;
  virtual bool GuidelinesShown() const = 0;
  // Adds a guideline at aPosition (y for a horizontal one, x for a vertical one).
  virtual void AddGuideline(bool aHorizontal, double aPosition) = 0;
  virtual void RepaintCanvas() = 0;
};

// Font units between two labels: aBase pixels at aZoom, stepped to 1, 2, 2.5,
// 5 or 10 times a power of ten, never below 10 units.
double RulerSpacing(double aBase, double aZoom, int aPPI);

struct TRulerLabel {
  int Position;  // pixels along the ruler
  std::string Text;
};
struct TRulerMarks {
  std::vector<TRulerLabel> Labels;
  std::vector<int> Ticks;  // ten a label step, labels included
  double Spacing = 0;
};

class TGlyphRuler : public QWidget {
  Q_OBJECT
public:
  static constexpr int kThickness = 18;
  static constexpr double kHorizontalBase = 40;
  static constexpr double kVerticalBase = 65;

  // aHorizontal: the top ruler.
  TGlyphRuler(bool aHorizontal, IGlyphRulerCanvas& aCanvas, QWidget* aParent = nullptr);
  ~TGlyphRuler() override;

  bool Horizontal() const { return fHorizontal; }
  // The labels and ticks for the canvas's current view.
  TRulerMarks Marks() const;
  // The mouse marker at a canvas position ((-100, -100): none).
  void UpdateRulerMarker(const QPoint& aCanvasPoint);
  // Whether a guideline drag is under way (past the drag threshold).
  bool Dragging() const { return fDragState == TDragState::dsStarted; }
  int PPI() const { return fPPI; }
  void SetPPI(int aPPI) { fPPI = aPPI > 0 ? aPPI : 96; }

protected:
  void paintEvent(QPaintEvent* aEvent) override;
  void mousePressEvent(QMouseEvent* aEvent) override;
  void mouseMoveEvent(QMouseEvent* aEvent) override;
  void mouseReleaseEvent(QMouseEvent* aEvent) override;

private:
  enum class TDragState : uint8_t { dsNone, dsStart, dsStarted };
  int Scaled(int aValue) const { return aValue * fPPI / 96; }
  TCoordinatePoint CanvasToUnits(const QPoint& aCanvasPoint) const;
  void FinishDrag(const QPoint& aCanvasPoint, bool aShift);

  bool fHorizontal;
  IGlyphRulerCanvas& fCanvas;
  int fPPI = 96;
  QPoint fMarker{-100, -100};
  TDragState fDragState = TDragState::dsNone;
  QPoint fFirstPoint, fLastPoint;
  std::unique_ptr<TDragData> fDragData;
};

}  // namespace vf
