// TAxisValueMultiForm: one axis-and-value pair of a multi-axis STAT value.
// The caller sets VariationAxes (and, to edit a pair, VariationAxis and
// Value), calls Initialize, shows the dialog, and after OK calls Finalize
// and reads VariationAxis and Value.
#pragma once

#include "foundation/ui/baseform.h"

class QComboBox;
class QDoubleSpinBox;
class QPushButton;

namespace vf {

class TVariationAxes;
class TVariationAxis;

class TAxisValueMultiForm : public TQSBaseForm {
  Q_OBJECT
public:
  explicit TAxisValueMultiForm(QWidget* aOwner = nullptr);
  void Initialize();
  void Finalize();

  TVariationAxes* VariationAxes = nullptr;
  TVariationAxis* VariationAxis = nullptr;
  double Value = 0;

  QComboBox* cbAxisValueAxis;
  QDoubleSpinBox* edAxisValueDefault;
  QPushButton *btnOK, *btnCancel;
};

}  // namespace vf
