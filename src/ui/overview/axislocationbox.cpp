/*
 * Lists the used axes as label-and-edit rows and reads an edited row back as a font data change.
 * SetAxes makes, labels and hides rows by location index, and SetAxesLocation then fills them, so
 * it has to come second. Pressing Enter in an edit calls the row's handler;
 * DetermineChangedFontData finds which row a control belongs to and parses its text.
 */
#include "ui/overview/axislocationbox.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "foundation/codepointnotation.h"
#include "variation/variationaxes.h"

namespace vf {

TAxisPanel::TAxisPanel(TAxisLocationBox* aBox, QWidget* aParent)
    : QWidget(aParent), fVariationBox(aBox), fLabel(new QLabel(this)), fEdit(new QLineEdit(this)) {
  setFixedHeight(TAxisLocationBox::kRowHeight);
  fLabel->setGeometry(8, 4, 164, 21);
  fLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  fEdit->setGeometry(180, 4, 85, 23);
  fEdit->setAlignment(Qt::AlignRight);
  fEdit->installEventFilter(this);
}

// Returning true ends the key event here, so neither the line edit nor a default button of the
// window acts on Enter. The handler runs whether or not the text was changed.
bool TAxisPanel::eventFilter(QObject* aWatched, QEvent* aEvent) {
  if (aWatched == fEdit && aEvent->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(aEvent)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (fForceValueChanged) fForceValueChanged(*this);
      return true;
    }
  }
  return QWidget::eventFilter(aWatched, aEvent);
}

void TAxisPanel::SetAxisValue(const TCombinedDouble& aValue) {
  switch (aValue.fCombined) {
    case TCombinedProperty::cpNone:
      fEdit->setEnabled(false);
      fEdit->clear();
      fEdit->setPlaceholderText(QString());
      break;
    case TCombinedProperty::cpSingle:
    case TCombinedProperty::cpSame:
      fEdit->setEnabled(true);
      fEdit->setPlaceholderText(QString());
      fEdit->setText(QString::fromStdString(FormatFloatUser(true, aValue.fValue)));
      break;
    case TCombinedProperty::cpMultiple:
      fEdit->setEnabled(true);
      fEdit->clear();
      // A placeholder is not part of text(), so the word cannot be read back as the row's value.
      fEdit->setPlaceholderText(QStringLiteral("Multiple"));
      break;
  }
}

TAxisLocationBox::TAxisLocationBox(QWidget* aParent) : QWidget(aParent), fMainPanel(new QWidget(this)) {
  setObjectName(QStringLiteral("AxisLocationBox"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(fMainPanel);
  auto* stack = new QVBoxLayout(fMainPanel);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);
  stack->setAlignment(Qt::AlignTop);
  setFixedHeight(7);
}

void TAxisLocationBox::SetAxes(const TVariationAxes& aAxes) {
  if (fUpdateStatus != TUpdateStatus::usIdle) return;
  fUpdateStatus = TUpdateStatus::usUpdatingUI;
  const int used = aAxes.Used();
  for (int i = 0; i < aAxes.Count(); ++i) {
    const TVariationAxis& axis = aAxes[i];
    const int index = axis.LocationIndex();
    if (!axis.axisUsed || index < 0) continue;
    while (index >= PanelCount()) {
      auto* panel = new TAxisPanel(this, fMainPanel);
      // The row gets its own copy of the handler, so a later assignment to the box does not reach
      // it.
      panel->fForceValueChanged = fForceValueChanged;
      fMainPanel->layout()->addWidget(panel);
      fAxisPanels.push_back(panel);
    }
    Panel(index).setVisible(true);
    Panel(index).Label()->setText(QString::fromStdString(axis.DisplayName()));
  }
  for (int i = used; i < PanelCount(); ++i) Panel(i).setVisible(false);
  // Three used axes give 7 + 3 * 26 = 85 pixels; with none, the height is the 7 set by the
  // constructor.
  setFixedHeight(7 + kRowHeight * used);
  fMainPanel->setFixedHeight(7 + kRowHeight * used);
  fUpdateStatus = TUpdateStatus::usIdle;
}

void TAxisLocationBox::SetAxesLocation(const std::vector<TCombinedDouble>& aAxesLocation) {
  if (fUpdateStatus != TUpdateStatus::usIdle) return;
  fUpdateStatus = TUpdateStatus::usUpdatingUI;
  // Entry i belongs to row i. Surplus entries are ignored, and rows beyond the end of the list
  // keep what they showed.
  for (size_t i = 0; i < aAxesLocation.size() && i < fAxisPanels.size(); ++i)
    fAxisPanels[i]->SetAxisValue(aAxesLocation[i]);
  fUpdateStatus = TUpdateStatus::usIdle;
}

// The result is cleared first, so it holds no older change when false is returned. Text that does
// not parse ends the search, and Index is a row number, that is, the location index used by
// SetAxes.
bool TAxisLocationBox::DetermineChangedFontData(const QWidget* aControl, TChangedFontData& aChangedFontData) const {
  aChangedFontData = TChangedFontData();
  for (int i = 0; i < PanelCount(); ++i) {
    const TAxisPanel& panel = Panel(i);
    if (panel.isHidden() || panel.Edit() != aControl) continue;
    double value = 0;
    if (!TryTextToFloatUser(panel.Edit()->text().toStdString(), value)) return false;
    aChangedFontData.ValueDouble = value;
    aChangedFontData.PropertyType = TFontPropertyType::fptFloat;
    aChangedFontData.Index = i;
    return true;
  }
  return false;
}

void TAxisLocationBox::ReinitDPIAwareness() { fMainPanel->layout()->activate(); }

}  // namespace vf
