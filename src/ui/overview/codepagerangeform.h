// TCodePageRangeForm: the dialog that edits the 64 bits of the OS/2 table's
// ulCodePageRange fields as a check list. The caller sets CodePageRanges,
// calls Initialize, shows the dialog modally and on OK reads CodePageRanges
// back.
#pragma once

#include <QListWidget>
#include <QPushButton>

#include "fontdata/fontdatatypes.h"  // TCodePageRanges only
#include "foundation/ui/baseform.h"

namespace vf {

class TCodePageRangeForm : public TQSBaseForm {
  Q_OBJECT
public:
  explicit TCodePageRangeForm(QWidget* aOwner = nullptr);

  // Fills the list from CodePageRanges; aSort sorts the rows by caption
  // (each row keeps its bit number).
  void Initialize(bool aSort);
  // Stores the check states into CodePageRanges and closes with OK.
  void btnOKClick();
  static int RowBit(const QListWidgetItem* aItem);

  QListWidget* clbRanges;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  TCodePageRanges CodePageRanges;
};

}  // namespace vf
