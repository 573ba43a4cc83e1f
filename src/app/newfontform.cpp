/*
 * Builds the dialog for a new font and turns its entries into a family name, a style name and a
 * few choices that can be read afterwards. A name that is empty after trimming keeps OK disabled,
 * and OKClick checks it once more before it fills the generated names and accepts. The outlines
 * choice travels through AppSettings: Initialize selects it and Finalize stores it, so neither
 * outlines button is checked before Initialize has run.
 */
#include "app/newfontform.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "foundation/appsettings.h"
#include "foundation/ui/guimetrics.h"

namespace vf {

namespace {

// The button group is a child of the group box and makes the buttons exclusive among themselves,
// so style, outlines and format can each have a checked button at the same time.
QGroupBox* NewFontChoiceGroup(QWidget* aParent, const char* aTitle, std::initializer_list<QRadioButton*> aButtons,
                              QLabel* aHint = nullptr) {
  auto* group = new QGroupBox(QString::fromUtf8(aTitle), aParent);
  auto* layout = new QVBoxLayout(group);
  auto* buttons = new QButtonGroup(group);
  if (aHint) layout->addWidget(aHint);
  for (QRadioButton* button : aButtons) {
    buttons->addButton(button);
    layout->addWidget(button);
  }
  return group;
}

}  // namespace

TNewTrueTypeFontForm::TNewTrueTypeFontForm(QWidget* aOwner) : TQSBaseForm(aOwner) {
  setObjectName("NewTrueTypeFontForm");
  setWindowTitle("New Font");
  edFontFamilyName = new QLineEdit(QStringLiteral("My Font"), this);
  edFontFamilyName->setObjectName("edFontFamilyName");
  // The style captions double as subfamily names: OKClick copies the text of the checked button
  // and GetFontSubfamily compares it. A mnemonic '&' or another wording in "Bold" would therefore
  // make that style come out as 1.
  rbRegular = new QRadioButton("Regular");
  rbItalic = new QRadioButton("Italic");
  rbBold = new QRadioButton("Bold");
  rbBoldItalic = new QRadioButton("Bold Italic");
  rbRegular->setChecked(true);
  rbIncludeOutlines = new QRadioButton("Include outlines");
  rbNoOutlines = new QRadioButton("Don't include outlines");
  rbTrueType = new QRadioButton("&TrueType (quadratic)");
  rbCFF = new QRadioButton("&CFF / PostScript (cubic)");
  rbTrueType->setChecked(true);
  btnOK = new QPushButton("OK", this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);
  btnHelp = new QPushButton("&Help", this);

  auto* nameGroup = new QGroupBox(" Font family &name ", this);
  auto* nameLayout = new QVBoxLayout(nameGroup);
  nameLayout->addWidget(edFontFamilyName);
  auto* styles = new QHBoxLayout;
  styles->addWidget(NewFontChoiceGroup(this, " &Font style ", {rbRegular, rbItalic, rbBold, rbBoldItalic}));
  auto* right = new QVBoxLayout;
  auto* hint = new QLabel(
      "To speed up creating your new font it is recommended to include outlines for several common characters.");
  hint->setWordWrap(true);
  right->addWidget(NewFontChoiceGroup(this, " &Predefined outlines ", {rbIncludeOutlines, rbNoOutlines}, hint));
  right->addWidget(NewFontChoiceGroup(this, " Preferred &outline format ", {rbTrueType, rbCFF}));
  styles->addLayout(right, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnHelp);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(nameGroup);
  layout->addLayout(styles);
  layout->addStretch(1);
  layout->addLayout(buttons);
  connect(edFontFamilyName, &QLineEdit::textChanged, this, [this] { UpdateOK(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { OKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  ApplySystemFontToControl(this, 0);
  resize(520, sizeHint().height());
}

void TNewTrueTypeFontForm::Initialize() {
  UpdateOK();
  (AppSettings().NewFontIncludeOutlines ? rbIncludeOutlines : rbNoOutlines)->setChecked(true);
}

void TNewTrueTypeFontForm::Finalize() { AppSettings().NewFontIncludeOutlines = rbIncludeOutlines->isChecked(); }

// Reads the name that OKClick stored, not the buttons: with Bold checked at OK it returns 3, and
// before OK it returns 1 whatever is checked.
int TNewTrueTypeFontForm::GetFontSubfamily() const {
  if (Generated_FontSubfamilyName == "Italic") return 2;
  if (Generated_FontSubfamilyName == "Bold") return 3;
  if (Generated_FontSubfamilyName == "Bold Italic") return 4;
  return 1;
}

void TNewTrueTypeFontForm::UpdateOK() { btnOK->setEnabled(!edFontFamilyName->text().trimmed().isEmpty()); }

void TNewTrueTypeFontForm::OKClick() {
  const QString name = edFontFamilyName->text().trimmed();
  if (name.isEmpty()) return;
  // The field gets the trimmed name too, so it agrees with the generated one: "  My Font " becomes
  // "My Font" in both.
  edFontFamilyName->setText(name);
  Generated_FontFamilyName = name.toStdString();
  QRadioButton* chosen = rbRegular;
  for (QRadioButton* button : {rbItalic, rbBold, rbBoldItalic})
    if (button->isChecked()) chosen = button;
  Generated_FontSubfamilyName = chosen->text().toStdString();
  accept();
}

}  // namespace vf
