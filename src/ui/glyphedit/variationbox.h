// The variation sliders: one row per used axis of the font with the axis name
// and range, a track bar and a number box. The box shows a location in design
// or user coordinates and reports every slider or number edit as a new list
// of design coordinates.
#pragma once

#include <QScrollArea>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"

class QDoubleSpinBox;
class QLabel;
class QSlider;
class QWheelEvent;

namespace vf {

class TVarCoordinates;
class TVarTuple;
class TVariationAxes;
class TVariationAxis;
class TVariationBox;

enum class TDisplayMode : uint8_t { dmDesign, dmUser };

// One slider row.
class TVariationPanel : public QWidget {
  Q_OBJECT
public:
  TVariationPanel(TVariationBox* aBox, QWidget* aParent);

  void SetValues(const std::string& aName, double aMin, double aDefault, double aMax, double aValue);
  double Value() const;

  QLabel* Label() const { return fLabel; }
  QSlider* Trackbar() const { return fTrackbar; }
  QDoubleSpinBox* Edit() const { return fEdit; }
  // Track-bar units per coordinate unit: 1, 10, 100 or 1000.
  int Factor() const { return fFactor; }

  std::function<void(TVariationPanel&)> fValueChanged;

  // As wide as the label, and the field with a usable slider, ask.
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override { return minimumSizeHint(); }

protected:
  void resizeEvent(QResizeEvent* aEvent) override;

private:
  void LayoutControls();
  void TrackbarMoved(int aPosition);
  void EditChanged(double aValue);

  TVariationBox* fVariationBox;
  QLabel* fLabel;
  QSlider* fTrackbar;
  QDoubleSpinBox* fEdit;
  int32_t fPosition = 0;
  int32_t fFactor = 1;
};

class TVariationBox : public QScrollArea {
  Q_OBJECT
public:
  static constexpr int kRowHeight = 52;

  explicit TVariationBox(QWidget* aOwner);

  // aTuple is normalized; it is shown in design coordinates.
  void SetData(const TVarTuple& aTuple, const TVariationAxes& aAxes);
  // aCoordinates are design coordinates, one per used axis.
  void SetData(const TVarCoordinates& aCoordinates, const TVariationAxes& aAxes);
  void HideData();
  void ReinitDPIAwareness();

  TDisplayMode DisplayMode() const { return fDisplayMode; }
  void SetDisplayMode(TDisplayMode aMode) { fDisplayMode = aMode; }
  TUpdateStatus UpdateStatus() const { return fUpdateStatus; }
  void SetUpdateStatus(TUpdateStatus aStatus) { fUpdateStatus = aStatus; }

  // The rows made so far, visible or not; the row of an axis is the one at
  // its location index.
  int PanelCount() const { return static_cast<int>(fVariationPanels.size()); }
  TVariationPanel& Panel(int aIndex) const { return *fVariationPanels.at(static_cast<size_t>(aIndex)); }
  // The height of the stack of rows.
  int StackHeight() const;

  std::function<void(const TVarCoordinates& aCoordinates)> OnCoordinatesChanged;

  // The widest shown row and the scroll bar: the box scrolls only up and down.
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

protected:
  void wheelEvent(QWheelEvent* aEvent) override;

private:
  void ShowAxis(const TVarCoordinates& aCoordinates, const TVariationAxis& aAxis);
  void ReportCoordinates(TVariationPanel& aPanel);

  QWidget* fMainPanel;
  std::vector<TVariationPanel*> fVariationPanels;
  TDisplayMode fDisplayMode = TDisplayMode::dmDesign;
  const TVariationAxes* fVariationAxes = nullptr;
  TUpdateStatus fUpdateStatus = TUpdateStatus::usIdle;
};

}  // namespace vf
