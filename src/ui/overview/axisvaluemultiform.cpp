/*
 * Lets the user pick one axis and a value for it. Initialize copies the public fields into the
 * controls and Finalize copies the controls back. Combo rows follow the order of VariationAxes,
 * and the row number is used as the axis index, so the list must not change between the two calls.
 */
#include "ui/overview/axisvaluemultiform.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/overview/combinedfields.h"
#include "variation/variationaxes.h"

namespace vf {

TAxisValueMultiForm::TAxisValueMultiForm(QWidget* aOwner) : TQSBaseForm(aOwner) {
  setObjectName(QStringLiteral("AxisValueMultiForm"));
  setWindowTitle(QStringLiteral("Edit Axis Value Combination"));
  cbAxisValueAxis = new QComboBox(this);
  cbAxisValueAxis->setObjectName(QStringLiteral("cbAxisValueAxis"));
  cbAxisValueAxis->setMinimumContentsLength(24);
  edAxisValueDefault = new QDoubleSpinBox(this);
  edAxisValueDefault->setObjectName(QStringLiteral("edAxisValueDefault"));
  edAxisValueDefault->setDecimals(4);
  // The box clamps to this range and rounds to four decimals, so Finalize can return a slightly
  // different number: 400.00004 comes back as 400.
  edAxisValueDefault->setRange(-32768, 32767.9999);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Axis"), cbAxisValueAxis);
  form->addRow(QStringLiteral("Value"), edAxisValueDefault);
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addStretch(1);
  layout->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TAxisValueMultiForm::Initialize() {
  cbAxisValueAxis->clear();
  if (!VariationAxes) return;
  // A null VariationAxis means a new pair: the first axis is taken, and its default replaces
  // whatever Value held.
  if (!VariationAxis && VariationAxes->Count() > 0) {
    VariationAxis = &VariationAxes->Get(0);
    Value = VariationAxis->defaultValue;
  }
  int current = -1;
  for (int i = 0; i < VariationAxes->Count(); ++i) {
    const TVariationAxis& axis = VariationAxes->Get(i);
    cbAxisValueAxis->addItem(QStringLiteral("%1 (%2 - %3)")
                                 .arg(QString::fromStdString(axis.DisplayName()), FrameFloatText(axis.minValue),
                                      FrameFloatText(axis.maxValue)));
    // Compared by address, so VariationAxis must point into this very list; otherwise no row is
    // selected.
    if (&axis == VariationAxis) current = i;
  }
  // Needed even for -1, since a combo box selects the first item added to it while empty.
  cbAxisValueAxis->setCurrentIndex(current);
  edAxisValueDefault->setValue(Value);
  // Without axes there is nothing to choose.
  btnOK->setEnabled(VariationAxes->Count() > 0);
}

void TAxisValueMultiForm::Finalize() {
  const int index = cbAxisValueAxis->currentIndex();
  // Yields null when no row is selected, so the caller has to be ready for that after OK.
  VariationAxis = VariationAxes && index >= 0 && index < VariationAxes->Count() ? &VariationAxes->Get(index) : nullptr;
  Value = edAxisValueDefault->value();
}

}  // namespace vf
