// TNewTrueTypeFontForm: the family name, style, predefined outlines and
// outline format of a new font. The caller calls Initialize, shows the
// dialog and after OK calls Finalize and reads the generated names.
#pragma once

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <string>

#include "foundation/ui/baseform.h"

namespace vf {

class TNewTrueTypeFontForm : public TQSBaseForm {
  Q_OBJECT
public:
  explicit TNewTrueTypeFontForm(QWidget* aOwner = nullptr);
  // Applies the OK rule and preselects the outlines choice made last time.
  void Initialize();
  // Keeps the outlines choice for next time.
  void Finalize();
  // 1 Regular, 2 Italic, 3 Bold, 4 Bold Italic (any other name 1).
  int GetFontSubfamily() const;
  bool IncludeOutlines() const { return rbIncludeOutlines->isChecked(); }
  bool Quadratic() const { return rbTrueType->isChecked(); }

  std::string Generated_FontFamilyName;
  std::string Generated_FontSubfamilyName;

  QLineEdit* edFontFamilyName;
  QRadioButton* rbRegular;
  QRadioButton* rbItalic;
  QRadioButton* rbBold;
  QRadioButton* rbBoldItalic;
  QRadioButton* rbIncludeOutlines;
  QRadioButton* rbNoOutlines;
  QRadioButton* rbTrueType;
  QRadioButton* rbCFF;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;
  int HelpContext = 198;

private:
  void UpdateOK();
  void OKClick();
};

}  // namespace vf
