/*
 * Shows 128 range bits as checkable rows and turns the checks back into bits. Initialize must run
 * before the dialog is shown: it builds a row per bit and reads UnicodeRanges, and btnOKClick
 * walks the same rows to write it. Both go from row to bit through the number stored in the row,
 * so sorting cannot mix bits up.
 */
#include "foundation/ui/unicoderangeform.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "foundation/characterranges.h"
#include "foundation/ui/guimetrics.h"

namespace vf {

namespace {

// Returns a reference so btnOKClick can write through it. Bit 37 gives 37 / 32 = 1, so Range2,
// where callers then use bit 37 % 32 = 5.
uint32_t& RangeWord(TUnicodeRanges& aRanges, int aBit) {
  switch (aBit / 32) {
    case 0: return aRanges.Range1;
    case 1: return aRanges.Range2;
    case 2: return aRanges.Range3;
    default: return aRanges.Range4;
  }
}

}  // namespace

TUnicodeRangeForm::TUnicodeRangeForm(QWidget* aOwner) : TQSBaseForm(aOwner) {
  setObjectName("UnicodeRangeForm");
  setWindowTitle("Unicode Range Settings");
  resize(420, 480);
  clbRanges = new QListWidget(this);
  clbRanges->setObjectName("clbRanges");
  btnOK = new QPushButton("OK", this);
  btnOK->setObjectName("btnOK");
  btnOK->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  btnHelp = new QPushButton("Help", this);
  btnHelp->setObjectName("btnHelp");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnHelp);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(clbRanges, 1);
  layout->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
  ApplySystemFontToControl(this, 0);
}

void TUnicodeRangeForm::showEvent(QShowEvent* aEvent) {
  ApplySystemFontToControl(this, 0);
  TQSBaseForm::showEvent(aEvent);
}

int TUnicodeRangeForm::RowBit(const QListWidgetItem* aItem) { return aItem->data(Qt::UserRole).toInt(); }

void TUnicodeRangeForm::Initialize(bool aSort) {
  // Sorting has to be off while rows are added and renamed, because item(entry.Bit) below relies
  // on row number and bit number being equal.
  clbRanges->setSortingEnabled(false);
  clbRanges->clear();
  for (int bit = 0; bit < 128; ++bit) {
    auto* item = new QListWidgetItem("Reserved for Unicode SubRanges", clbRanges);
    item->setData(Qt::UserRole, bit);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  }
  for (const TUnicodeRangesEntry& entry : UnicodeRangesForOS2Version(OS2Version))
    if (entry.Bit < 128) clbRanges->item(entry.Bit)->setText(QString::fromStdString(entry.Description));
  clbRanges->setSortingEnabled(aSort);
  if (aSort) clbRanges->sortItems();
  for (int row = 0; row < clbRanges->count(); ++row) {
    QListWidgetItem* item = clbRanges->item(row);
    const int bit = RowBit(item);
    const bool set = (RangeWord(UnicodeRanges, bit) >> (bit % 32)) & 1u;
    // Setting a state on every row, even Unchecked, is also what makes Qt draw the check box.
    item->setCheckState(set ? Qt::Checked : Qt::Unchecked);
  }
  clbRanges->setCurrentRow(0);
}

// Sets or clears each bit in place. Cancel never gets here, so it leaves UnicodeRanges as the
// caller set it.
void TUnicodeRangeForm::btnOKClick() {
  for (int row = 0; row < clbRanges->count(); ++row) {
    const QListWidgetItem* item = clbRanges->item(row);
    const int bit = RowBit(item);
    const uint32_t mask = 1u << (bit % 32);
    uint32_t& word = RangeWord(UnicodeRanges, bit);
    word = item->checkState() == Qt::Checked ? word | mask : word & ~mask;
  }
  accept();
}

}  // namespace vf
