/*
 * Edits the upper size limit and the four behaviour flags of one gasp range. Initialize decides
 * between editing and inserting from the index and the number of ranges, then loads the controls;
 * Finalize turns the controls back into a limit and a set of bits. The range list is only read
 * here, so storing the result is up to the caller.
 */
#include "app/addgaspform.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "font/gaspranges.h"
#include "foundation/ui/guimetrics.h"

namespace vf {

namespace {

// The highest 16-bit value, which a gasp table uses as the limit of its last range so that it
// covers all larger sizes.
constexpr int32_t kLastGaspLimit = 0xFFFF;

// The check boxes arrive without a parent; the group becomes their parent and so deletes them with
// itself.
QGroupBox* NewGaspFlagGroup(QWidget* aParent, const char* aTitle, QCheckBox* aFirst, QCheckBox* aSecond) {
  auto* group = new QGroupBox(aTitle, aParent);
  auto* layout = new QVBoxLayout(group);
  aFirst->setParent(group);
  aSecond->setParent(group);
  layout->addWidget(aFirst);
  layout->addWidget(aSecond);
  return group;
}

}  // namespace

TAddGaspForm::TAddGaspForm(QWidget* aOwner) : TQSBaseForm(aOwner) {
  setObjectName("AddGaspForm");
  setWindowTitle("Insert Range");
  seUpperLimit = new QSpinBox(this);
  seUpperLimit->setObjectName("seUpperLimit");
  seUpperLimit->setRange(0, kLastGaspLimit);
  auto* limitLabel = new QLabel("&Upper limit:", this);
  limitLabel->setBuddy(seUpperLimit);
  cbFSGridfitting = new QCheckBox("G&ridfitting");
  cbFSGrayscaleRendering = new QCheckBox("Gray&scale rendering");
  cbCTGridfitting = new QCheckBox("Grid&fitting");
  cbCTGrayscaleRendering = new QCheckBox("S&moothing");
  btnOK = new QPushButton("OK", this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);
  btnHelp = new QPushButton("&Help", this);
  auto* limit = new QHBoxLayout;
  limit->addWidget(limitLabel);
  limit->addWidget(seUpperLimit, 1);
  auto* groups = new QHBoxLayout;
  groups->addWidget(NewGaspFlagGroup(this, " Standard ", cbFSGridfitting, cbFSGrayscaleRendering));
  groups->addWidget(NewGaspFlagGroup(this, " ClearType ", cbCTGridfitting, cbCTGrayscaleRendering));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnHelp);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(limit);
  layout->addLayout(groups);
  layout->addStretch(1);
  layout->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  ApplySystemFontToControl(this, 0);
}

void TAddGaspForm::Initialize() {
  const int count = GaspRanges ? GaspRanges->Count() : 0;
  int32_t behavior = 0;
  // Any index outside the list, not just -1, means a new range. A null list counts as empty, so it
  // leads there too.
  if (GaspRangeIndex >= 0 && GaspRangeIndex < count) {
    setWindowTitle("Edit Range");
    const TGaspRange& range = GaspRanges->Items(GaspRangeIndex);
    seUpperLimit->setValue(range.RangeMaxPPEM);
    // The last range has to keep its limit to cover the remaining sizes. With three ranges, the
    // limits of 0 and 1 can be changed and that of 2 cannot.
    seUpperLimit->setEnabled(GaspRangeIndex < count - 1);
    behavior = range.RangeGaspBehavior;
  } else {
    setWindowTitle("Insert Range");
    // The first range of an empty list is also the last one, so its limit is fixed at 65535.
    // Otherwise the limit starts at 0 and is open to change.
    seUpperLimit->setValue(count == 0 ? kLastGaspLimit : 0);
    seUpperLimit->setEnabled(count > 0);
  }
  // For a new range behavior is still 0, which clears whatever an earlier use of the form left
  // checked.
  cbFSGridfitting->setChecked(behavior & kGaspGridfit);
  cbFSGrayscaleRendering->setChecked(behavior & kGaspDoGray);
  cbCTGridfitting->setChecked(behavior & kGaspSymmetricGridfit);
  cbCTGrayscaleRendering->setChecked(behavior & kGaspSymmetricSmoothing);
}

void TAddGaspForm::Finalize() {
  RangeMaxPPEM = seUpperLimit->value();
  // Built from the boxes alone: standard gridfitting with ClearType smoothing gives 0x0001 |
  // 0x0008 = 9.
  RangeGaspBehavior = (cbFSGridfitting->isChecked() ? kGaspGridfit : 0) |
                      (cbFSGrayscaleRendering->isChecked() ? kGaspDoGray : 0) |
                      (cbCTGridfitting->isChecked() ? kGaspSymmetricGridfit : 0) |
                      (cbCTGrayscaleRendering->isChecked() ? kGaspSymmetricSmoothing : 0);
}

}  // namespace vf
