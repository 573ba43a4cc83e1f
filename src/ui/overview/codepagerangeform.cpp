/*
 * Edits a 64-bit set, held as two 32-bit words, through a list of checkable rows. Initialize
 * copies the bits into the rows and btnOKClick copies the check states back, so closing with
 * Cancel leaves CodePageRanges as it was. Each row carries its bit number as item data, which
 * keeps rows and bits matched after sorting.
 */
#include "ui/overview/codepagerangeform.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "foundation/characterranges.h"

namespace vf {

namespace {
// Bits 0 to 31 are in Range1, 32 to 63 in Range2. Callers shift by bit % 32, so bit 40 is bit 8 of
// Range2.
uint32_t& CodePageRangeWord(TCodePageRanges& aRanges, int aBit) { return aBit < 32 ? aRanges.Range1 : aRanges.Range2; }
}  // namespace

TCodePageRangeForm::TCodePageRangeForm(QWidget* aOwner) : TQSBaseForm(aOwner) {
  setObjectName("CodePageRangeForm");
  setWindowTitle("Code Page Range Settings");
  resize(420, 480);
  clbRanges = new QListWidget(this);
  clbRanges->setObjectName("clbRanges");
  btnOK = new QPushButton("OK", this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(clbRanges, 1);
  layout->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TCodePageRangeForm::RowBit(const QListWidgetItem* aItem) { return aItem->data(Qt::UserRole).toInt(); }

void TCodePageRangeForm::Initialize(bool aSort) {
  clbRanges->setSortingEnabled(false);
  clbRanges->clear();
  const auto names = CodePageRangeBitNames();
  for (int bit = 0; bit < 64; ++bit) {
    // Bits beyond the name list still get a row with an empty caption, so that btnOKClick covers
    // all 64.
    auto* item = new QListWidgetItem(bit < static_cast<int>(names.size()) ? QString::fromUtf8(names[bit]) : QString(), clbRanges);
    item->setData(Qt::UserRole, bit);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    const bool set = (CodePageRangeWord(CodePageRanges, bit) >> (bit % 32)) & 1u;
    item->setCheckState(set ? Qt::Checked : Qt::Unchecked);
  }
  if (aSort) clbRanges->sortItems();
  clbRanges->setCurrentRow(0);
}

void TCodePageRangeForm::btnOKClick() {
  for (int row = 0; row < clbRanges->count(); ++row) {
    const QListWidgetItem* item = clbRanges->item(row);
    const int bit = RowBit(item);
    const uint32_t mask = 1u << (bit % 32);
    uint32_t& word = CodePageRangeWord(CodePageRanges, bit);
    word = item->checkState() == Qt::Checked ? word | mask : word & ~mask;
  }
  accept();
}

}  // namespace vf
