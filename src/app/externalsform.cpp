/*
 * Edits the titles and locations of the external programs that the application settings hold. The
 * constructor only builds the controls; Initialize copies the settings into the edits and Finalize
 * copies them back. The OK button merely accepts the dialog, so a caller runs Initialize before
 * showing it and Finalize after it was accepted. Browsing changes nothing but the edits, which is
 * why Cancel leaves the settings as they were.
 */
#include "app/externalsform.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <string>

#include "app/advancededitform.h"
#include "foundation/appsettings.h"
#include "foundation/textconv.h"
#include "foundation/ui/guimetrics.h"

namespace vf {

// The pointer leads into the shared settings object, not to a copy, so Finalize changes the
// setting by writing through it. aIndex goes straight into the array and must be 0 to 2; index 0
// gives ExternalsTitle1.
std::string* ExternalTitleSetting(int aIndex) {
  TAppSettings& s = AppSettings();
  std::string* titles[] = {&s.ExternalsTitle1, &s.ExternalsTitle2, &s.ExternalsTitle3};
  return titles[aIndex];
}

std::string* ExternalLocationSetting(int aIndex) {
  TAppSettings& s = AppSettings();
  std::string* locations[] = {&s.ExternalsLocation1, &s.ExternalsLocation2, &s.ExternalsLocation3};
  return locations[aIndex];
}

TExternalsForm::TExternalsForm(QWidget* aOwner) : TQSBaseForm(aOwner) {
  setObjectName("ExternalsForm");
  setWindowTitle("Configure Externals");
  // Only the width matters here; the layout's minimum size decides the height.
  resize(460, 0);
  auto* layout = new QVBoxLayout(this);
  for (int i = 0; i < kExternalCount; ++i) {
    auto* group = new QGroupBox(QStringLiteral(" External %1 ").arg(i + 1), this);
    auto* grid = new QGridLayout(group);
    edTitle[i] = new QLineEdit(group);
    edTitle[i]->setObjectName(QStringLiteral("edTitle%1").arg(i + 1));
    edLocation[i] = new QLineEdit(group);
    edLocation[i]->setObjectName(QStringLiteral("edLocation%1").arg(i + 1));
    sbLoad[i] = new QToolButton(group);
    sbLoad[i]->setObjectName(QStringLiteral("sbLoad%1").arg(i + 1));
    sbLoad[i]->setText(QStringLiteral("..."));
    sbLoad[i]->setToolTip(QStringLiteral("Browse"));
    grid->addWidget(new QLabel("Title:", group), 0, 0);
    grid->addWidget(edTitle[i], 0, 1, 1, 2);
    grid->addWidget(new QLabel("Location:", group), 1, 0);
    grid->addWidget(edLocation[i], 1, 1);
    grid->addWidget(sbLoad[i], 1, 2);
    layout->addWidget(group);
    // The index is captured by value, as the loop variable is gone when the button is clicked.
    connect(sbLoad[i], &QToolButton::clicked, this, [this, i] { sbLoadClick(i); });
  }
  btnOK = new QPushButton("OK", this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);
  btnHelp = new QPushButton("&Help", this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnHelp);
  layout->addStretch(1);
  layout->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  ApplySystemFontToControl(this, 0);
}

void TExternalsForm::Initialize() {
  for (int i = 0; i < kExternalCount; ++i) {
    edTitle[i]->setText(QString::fromStdString(*ExternalTitleSetting(i)));
    edLocation[i]->setText(QString::fromStdString(*ExternalLocationSetting(i)));
  }
}

void TExternalsForm::Finalize() {
  for (int i = 0; i < kExternalCount; ++i) {
    *ExternalTitleSetting(i) = Trim(edTitle[i]->text().toStdString());
    *ExternalLocationSetting(i) = Trim(edLocation[i]->text().toStdString());
  }
}

// Replaces a title the user typed before. Just the last extension is cut: "hex.view.exe" gives the
// title "hex.view".
void TExternalsForm::ProgramChosen(int aIndex, const QString& aFileName) {
  edLocation[aIndex]->setText(aFileName);
  edTitle[aIndex]->setText(QFileInfo(aFileName).completeBaseName());
}

// The dialog starts in the folder of the present location; an empty location leaves the start
// folder to Qt. Cancelling changes neither edit.
void TExternalsForm::sbLoadClick(int aIndex) {
  const QString location = edLocation[aIndex]->text().trimmed();
  QFileDialog dialog(this, QString(), location.isEmpty() ? QString() : QFileInfo(location).absolutePath(),
                     QtFileDialogFilter("Programs (*.exe)|*.exe|All Files (*)|*"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDefaultSuffix("exe");
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    ProgramChosen(aIndex, dialog.selectedFiles().first());
}

}  // namespace vf
