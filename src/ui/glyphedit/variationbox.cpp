/*
 * Shows one slider row per used axis and turns edits back into a list of design coordinates.
 * SetData fills the rows through ShowAxis and SetValues. An edit runs the other way: the slider or
 * number box handler brings its partner into line, then fValueChanged leads to ReportCoordinates,
 * which rereads the rows and calls OnCoordinatesChanged. The box's update status is shared by both
 * directions: each handler and SetData return at once unless it is usIdle, so filling a row is not
 * reported as an edit, and a listener calling SetData during a report changes nothing.
 */
#include "ui/glyphedit/variationbox.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QStyle>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

#include "fontdata/numericlists.h"
#include "foundation/codepointnotation.h"
#include "foundation/format.h"
#include "foundation/snippets.h"
#include "variation/variationaxes.h"

namespace vf {

namespace {

// The fields are name, minimum, maximum and default, so SetValues passes aMax ahead of aDefault,
// unlike the order of its own parameters.
const TSnippetRec sVariationRowLabel{"Panels.VariationRowLabel", "%s [%s - %s] (%s)"};

constexpr int kVariationEditWidth = 85;
constexpr int kVariationMargin = 16;

// The design coordinate of aAxis in aCoordinates; the axis default when the
// list is too short for it.
double VariationCoordinateOf(const TVarCoordinates& aCoordinates, const TVariationAxis& aAxis) {
  const int index = aAxis.LocationIndex();
  return index >= 0 && index < aCoordinates.Count() ? aCoordinates[index] : aAxis.DesignSpaceDef();
}

}  // namespace

TVariationPanel::TVariationPanel(TVariationBox* aBox, QWidget* aParent)
    : QWidget(aParent),
      fVariationBox(aBox),
      fLabel(new QLabel(this)),
      fTrackbar(new QSlider(Qt::Horizontal, this)),
      fEdit(new QDoubleSpinBox(this)) {
  setFixedHeight(TVariationBox::kRowHeight);
  fLabel->move(kVariationMargin, 4);
  fTrackbar->setTickPosition(QSlider::NoTicks);
  fEdit->setDecimals(4);
  fEdit->setAlignment(Qt::AlignRight);
  fEdit->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  // Without keyboard tracking the box signals a typed number when it is finished, by Enter or loss
  // of focus, so half-typed values are not reported as coordinates.
  fEdit->setKeyboardTracking(false);
  connect(fTrackbar, &QSlider::valueChanged, this, &TVariationPanel::TrackbarMoved);
  connect(fEdit, &QDoubleSpinBox::valueChanged, this, &TVariationPanel::EditChanged);
  LayoutControls();
}

void TVariationPanel::resizeEvent(QResizeEvent* aEvent) {
  QWidget::resizeEvent(aEvent);
  LayoutControls();
}

// At a width of 300 the slider takes 300 - 85 - 32 = 183 pixels from x = 8 to 191, and the number
// box runs from 199 to 284. The max calls keep sizes from going negative in a very narrow row.
void TVariationPanel::LayoutControls() {
  const int w = width();
  fLabel->resize(std::max(0, w - 2 * kVariationMargin), fLabel->sizeHint().height());
  fTrackbar->setGeometry(8, 24, std::max(0, w - kVariationEditWidth - 2 * kVariationMargin), 24);
  fEdit->setGeometry(w - kVariationEditWidth - kVariationMargin, 24, kVariationEditWidth, 24);
}

QSize TVariationPanel::minimumSizeHint() const {
  const int label = fLabel->sizeHint().width() + 2 * kVariationMargin;
  // The extra 60 is the slider width left by LayoutControls at this minimum: 177 - 85 - 32 = 60.
  const int controls = kVariationEditWidth + 2 * kVariationMargin + 60;
  return {std::max(label, controls), TVariationBox::kRowHeight};
}

// Expects the box status to be other than usIdle, as SetData arranges; otherwise the range and
// value changes below would run the two handlers as if the user had made them.
void TVariationPanel::SetValues(const std::string& aName, double aMin, double aDefault, double aMax,
                                double aValue) {
  setVisible(true);
  const std::string text = Format(GetSnippetText(sVariationRowLabel),
                                  {aName, FormatFloatUser(true, aMin), FormatFloatUser(true, aMax),
                                   FormatFloatUser(true, aDefault)});
  fLabel->setText(QString::fromStdString(text));
  fLabel->adjustSize();
  LayoutControls();
  updateGeometry();
  // The label width feeds the minimum width of the whole box, so the box's own layout has to be
  // told as well.
  fVariationBox->updateGeometry();

  // QSlider holds integers, so coordinates are scaled by a power of ten until the range spans at
  // least 256 steps, or the factor reaches 1000. A range of 100 to 900 keeps factor 1; 75 to 125
  // spans only 50, gets factor 10 and a slider from 750 to 1250; 0 to 1 ends at 1000.
  fFactor = 1;
  while (fFactor * (aMax - aMin) < 256 && fFactor < 1000) fFactor *= 10;
  // Rounding outwards keeps both ends of the axis within reach of the slider when they are not
  // whole steps.
  const int low = static_cast<int>(std::floor(aMin * fFactor));
  const int high = std::max(low, static_cast<int>(std::ceil(aMax * fFactor)));
  fTrackbar->setRange(low, high);
  fTrackbar->setValue(static_cast<int>(std::lround(fFactor * aValue)));
  fTrackbar->setSingleStep((high - low) / 100);
  fTrackbar->setPageStep((high - low) / 10);
  // The number box widens its range to take in a value outside the axis, while the slider clamps
  // it to its nearest end.
  fEdit->setRange(std::min(aMin, aValue), std::max(aMax, aValue));
  // Ten slider units per arrow click once scaled: 1 at factor 10, 0.1 at 100 and 0.01 at 1000. At
  // factor 1 a click is one whole unit.
  fEdit->setSingleStep(fFactor > 1 ? 1.0 / fFactor * 10 : 1.0);
  fEdit->setValue(aValue);
  fPosition = fTrackbar->value();
}

double TVariationPanel::Value() const { return fEdit->value(); }

// Setting the number box fires EditChanged, which returns because the status is no longer idle;
// this keeps the two controls from calling each other in turn. The number is set before the
// callback, since ReportCoordinates reads it from the box.
void TVariationPanel::TrackbarMoved(int aPosition) {
  if (fVariationBox->UpdateStatus() != TUpdateStatus::usIdle || aPosition == fPosition) return;
  fPosition = aPosition;
  fVariationBox->SetUpdateStatus(TUpdateStatus::usUpdatingValues);
  fEdit->setValue(static_cast<double>(aPosition) / fFactor);
  if (fValueChanged) fValueChanged(*this);
  fVariationBox->SetUpdateStatus(TUpdateStatus::usIdle);
}

void TVariationPanel::EditChanged(double aValue) {
  if (fVariationBox->UpdateStatus() != TUpdateStatus::usIdle) return;
  fVariationBox->SetUpdateStatus(TUpdateStatus::usUpdatingValues);
  fTrackbar->setValue(static_cast<int>(std::lround(fFactor * aValue)));
  // Read back instead of reusing the computed number, because the slider may have clamped it.
  fPosition = fTrackbar->value();
  if (fValueChanged) fValueChanged(*this);
  fVariationBox->SetUpdateStatus(TUpdateStatus::usIdle);
}

TVariationBox::TVariationBox(QWidget* aOwner) : QScrollArea(aOwner), fMainPanel(new QWidget) {
  setObjectName(QStringLiteral("VariationBox"));
  auto* stack = new QVBoxLayout(fMainPanel);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);
  stack->setAlignment(Qt::AlignTop);
  fMainPanel->setFixedHeight(0);
  setWidget(fMainPanel);
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setAlignment(Qt::AlignTop | Qt::AlignLeft);
}

QSize TVariationBox::minimumSizeHint() const {
  int widest = 0;
  // isHidden tells whether a row itself was hidden, so rows count here even before the box is on
  // screen.
  for (const TVariationPanel* panel : fVariationPanels)
    if (!panel->isHidden()) widest = std::max(widest, panel->minimumSizeHint().width());
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  return {widest + bar + 2 * frameWidth(), QScrollArea::minimumSizeHint().height()};
}

QSize TVariationBox::sizeHint() const {
  return {minimumSizeHint().width(), std::max(QScrollArea::sizeHint().height(), StackHeight())};
}

// Entries are added in axis order but looked up by LocationIndex, so the two must number the used
// axes alike. An axis beyond the end of the tuple gets its default.
void TVariationBox::SetData(const TVarTuple& aTuple, const TVariationAxes& aAxes) {
  TVarCoordinates coordinates;
  for (int i = 0; i < aAxes.Count(); ++i) {
    const TVariationAxis& axis = aAxes[i];
    if (!axis.axisUsed) continue;
    const int index = axis.LocationIndex();
    coordinates.Add(static_cast<float>(index >= 0 && index < aTuple.Count()
                                           ? axis.NormalizedToDesignSpace(aTuple[index], false)
                                           : axis.DesignSpaceDef()));
  }
  SetData(coordinates, aAxes);
}

void TVariationBox::SetData(const TVarCoordinates& aCoordinates, const TVariationAxes& aAxes) {
  if (fUpdateStatus != TUpdateStatus::usIdle) return;
  // The pointer is kept for ReportCoordinates, so the axes must outlive later edits in this box.
  fVariationAxes = &aAxes;
  fUpdateStatus = TUpdateStatus::usUpdatingUI;
  const int used = aAxes.Used();
  for (int i = 0; i < aAxes.Count(); ++i)
    if (aAxes[i].axisUsed) ShowAxis(aCoordinates, aAxes[i]);
  // Rows are reused and never deleted here; those left over from a font with more axes are only
  // hidden.
  for (int i = used; i < PanelCount(); ++i) fVariationPanels[static_cast<size_t>(i)]->setVisible(false);
  fMainPanel->setFixedHeight(kRowHeight * used);
  fMainPanel->layout()->activate();
  fUpdateStatus = TUpdateStatus::usIdle;
}

// Collapses the stack without touching the rows, so the next SetData only has to restore the
// height.
void TVariationBox::HideData() {
  fMainPanel->setFixedHeight(0);
  fMainPanel->layout()->activate();
}

void TVariationBox::ReinitDPIAwareness() { fMainPanel->layout()->activate(); }

int TVariationBox::StackHeight() const { return fMainPanel->height(); }

void TVariationBox::ShowAxis(const TVarCoordinates& aCoordinates, const TVariationAxis& aAxis) {
  const int index = aAxis.LocationIndex();
  if (index < 0) return;
  while (index >= PanelCount()) {
    auto* panel = new TVariationPanel(this, fMainPanel);
    panel->fValueChanged = [this](TVariationPanel& aPanel) { ReportCoordinates(aPanel); };
    fMainPanel->layout()->addWidget(panel);
    fVariationPanels.push_back(panel);
  }
  const double design = VariationCoordinateOf(aCoordinates, aAxis);
  TVariationPanel& panel = Panel(index);
  // SetDisplayMode only stores the mode, so shown rows change at the next SetData.
  // ReportCoordinates converts by the current mode, which must therefore be the one the rows were
  // filled in.
  if (fDisplayMode == TDisplayMode::dmUser)
    panel.SetValues(aAxis.DisplayName(), aAxis.minValue, aAxis.defaultValue, aAxis.maxValue,
                    aAxis.DesignSpaceToUser(design));
  else
    panel.SetValues(aAxis.DisplayName(), aAxis.DesignSpaceMin(), aAxis.DesignSpaceDef(), aAxis.DesignSpaceMax(),
                    design);
}

void TVariationBox::ReportCoordinates(TVariationPanel&) {
  if (!fVariationAxes) return;
  TVarCoordinates coordinates;
  // Starting from the defaults gives a value to the axes that are skipped below.
  fVariationAxes->DefaultCoordinates(coordinates);
  for (int i = 0; i < fVariationAxes->Count(); ++i) {
    const TVariationAxis& axis = (*fVariationAxes)[i];
    const int index = axis.LocationIndex();
    if (!axis.axisUsed || index < 0 || index >= coordinates.Count() || index >= PanelCount()) continue;
    const double value = Panel(index).Value();
    coordinates[index] =
        static_cast<float>(fDisplayMode == TDisplayMode::dmUser ? axis.UserToDesignSpace(value) : value);
  }
  if (OnCoordinatesChanged) OnCoordinatesChanged(coordinates);
}

void TVariationBox::wheelEvent(QWheelEvent* aEvent) {
  if (viewport()->rect().contains(viewport()->mapFrom(this, aEvent->position().toPoint()))) {
    // One notch of a common wheel is 120 units and so moves the view 120 pixels, a little over two
    // rows; a positive delta scrolls up.
    verticalScrollBar()->setValue(verticalScrollBar()->value() - aEvent->angleDelta().y());
    aEvent->accept();
    return;
  }
  QScrollArea::wheelEvent(aEvent);
}

}  // namespace vf
