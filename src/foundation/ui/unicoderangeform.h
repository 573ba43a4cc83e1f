// TUnicodeRangeForm: the dialog that edits the 128 bits of the OS/2 table's
// ulUnicodeRange fields as a check list, each row named by the range-bit
// table of the chosen OS/2 version. The caller sets OS2Version and
// UnicodeRanges, calls Initialize, shows the dialog modally and on OK reads
// UnicodeRanges back.
#pragma once

#include <QListWidget>
#include <QPushButton>

#include <cstdint>

#include "fontdata/fontdatatypes.h"  // TUnicodeRanges only: a plain record, no code of that library
#include "foundation/ui/baseform.h"

namespace vf {

class TUnicodeRangeForm : public TQSBaseForm {
  Q_OBJECT
public:
  explicit TUnicodeRangeForm(QWidget* aOwner = nullptr);

  // Fills the list from OS2Version and UnicodeRanges; aSort sorts the rows
  // alphabetically (each row keeps its bit number).
  void Initialize(bool aSort);

  // The bit number a row stands for.
  static int RowBit(const QListWidgetItem* aItem);

  QListWidget* clbRanges;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;

  int32_t OS2Version = 4;
  TUnicodeRanges UnicodeRanges;
  // The help topic of the dialog; the program has no help viewer yet, so
  // the Help button shows nothing.
  int HelpContext = 0;

protected:
  void showEvent(QShowEvent* aEvent) override;

private:
  void btnOKClick();
  void btnHelpClick() {}
};

}  // namespace vf
