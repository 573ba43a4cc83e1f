// TAddGaspForm: one gasp range, added or edited. The caller sets GaspRanges
// and GaspRangeIndex (-1 to add), calls Initialize, shows the dialog and
// after OK calls Finalize and reads RangeMaxPPEM and RangeGaspBehavior.
#pragma once

#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>

#include <cstdint>

#include "foundation/ui/baseform.h"

namespace vf {

class TGaspRanges;

// The gasp behaviour bits.
inline constexpr int32_t kGaspGridfit = 0x0001;
inline constexpr int32_t kGaspDoGray = 0x0002;
inline constexpr int32_t kGaspSymmetricGridfit = 0x0004;
inline constexpr int32_t kGaspSymmetricSmoothing = 0x0008;

class TAddGaspForm : public TQSBaseForm {
  Q_OBJECT
public:
  explicit TAddGaspForm(QWidget* aOwner = nullptr);
  void Initialize();
  void Finalize();

  QSpinBox* seUpperLimit;
  QCheckBox* cbFSGridfitting;
  QCheckBox* cbFSGrayscaleRendering;
  QCheckBox* cbCTGridfitting;
  QCheckBox* cbCTGrayscaleRendering;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;
  int HelpContext = 160;

  const TGaspRanges* GaspRanges = nullptr;  // not owned
  int32_t GaspRangeIndex = -1;
  int32_t RangeMaxPPEM = 0;
  int32_t RangeGaspBehavior = 0;
};

}  // namespace vf
