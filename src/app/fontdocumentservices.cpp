#include "app/fontdocumentservices.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>
#include <QFontDatabase>
#include <QPointer>
#include <QUrl>

#include "app/documentdialogs.h"
#include "app/shellclipboard.h"
#include "app/transformationthread.h"
#include "app/validationwizardform.h"
#include "foundation/format.h"
#include "foundation/ui/baseform.h"
#include "foundation/ui/progressdialog.h"
#include "project/truetypefontmanager.h"
#include "tools/opticalmetrics.h"

namespace vf {

TShellFontTools::~TShellFontTools() {
  for (const auto& [file, id] : fFontIds) QFontDatabase::removeApplicationFont(id);
}

void TShellFontTools::AddFontResource(const std::string& aFileName) {
  const int id = QFontDatabase::addApplicationFont(QString::fromStdString(aFileName));
  if (id < 0) throw EFontToolNotAvailable(Format("The test font %s could not be added.", {aFileName}));
  RemoveFontResource(aFileName);
  fFontIds[aFileName] = id;
}

void TShellFontTools::RemoveFontResource(const std::string& aFileName) {
  const auto found = fFontIds.find(aFileName);
  if (found == fFontIds.end()) return;
  QFontDatabase::removeApplicationFont(found->second);
  fFontIds.erase(found);
}

bool TShellFontTools::ShowFormulaForm(std::string& aFormula) {
  return ShowFormulaDialog(QApplication::activeWindow(), aFormula);
}

void TShellFontTools::ShowValidationWizard(TTrueTypeFontManager& aManager, const std::string& aFileName) {
  ShowValidationWizardForm(QApplication::activeWindow(), aManager, aFileName);
}

std::unique_ptr<TProgressThreadEx> TShellFontTools::NewTransformationThread(TTrueTypeFontManager& aManager,
                                                                            TTransformationJob& aJob) {
  return TThreadEx::New<TTransformationThread>(aManager, aJob);
}

std::unique_ptr<TOpticalMetrics> TShellFontTools::NewOpticalMetrics(TFontContainer& aFontContainer,
                                                                    const TBaseLayer* aLayer) {
  return std::make_unique<TOpticalMetrics>(aFontContainer, aLayer);
}

void InstallFontDocumentServices(QWidget* aMainWindow) {
  QPointer<QWidget> owner(aMainWindow);
  TTrueTypeFontManager::SetProgressWorkerRunner(
      [owner](TProgressThreadEx& aWorker, const std::string& aCaption, TActionStatus& aStatus) {
        ShowProgressDialog(owner.data(), aWorker, aCaption, aStatus);
      });
  TFontDocumentHooks hooks;
  hooks.fAskYesNo = [owner](const std::string& aQuestion) {
    return MessageDlgLocalized(aQuestion, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0,
                               owner.data()) == TMsgDlgBtn::mbYes;
  };
  hooks.fShowError = [owner](const std::string& aMessage) {
    MessageDlgLocalized(aMessage, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0, owner.data());
  };
  hooks.fOpenAddress = [](const std::string& aAddress) {
    QDesktopServices::openUrl(QUrl(QString::fromStdString(aAddress)));
  };
  hooks.fChooseOpenFile = [owner](const std::string& aTitle, const std::string& aFilter, int aFilterIndex,
                                  const std::string& aInitialDir, std::string& aFileName) {
    QFileDialog dialog(owner.data(), QString::fromStdString(aTitle), QString::fromStdString(aInitialDir));
    dialog.setFileMode(QFileDialog::ExistingFile);
    const QStringList filters = DialogNameFilters(aFilter);
    dialog.setNameFilters(filters);
    if (aFilterIndex >= 1 && aFilterIndex <= filters.size()) dialog.selectNameFilter(filters[aFilterIndex - 1]);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    aFileName = QFileInfo(dialog.selectedFiles().first()).absoluteFilePath().toStdString();
    return true;
  };
  TTrueTypeFontManager::SetFontDocumentHooks(std::move(hooks));
  InstallDocumentDialogs(aMainWindow);
  SetFontTools(std::make_unique<TShellFontTools>());
  static TShellClipboard clipboard;
  TTrueTypeFontManager::SetClipboard(&clipboard);
}

void RemoveFontDocumentServices() {
  RemoveDocumentDialogs();
  TTrueTypeFontManager::SetProgressWorkerRunner(nullptr);
  TTrueTypeFontManager::SetFontDocumentHooks({});
  TTrueTypeFontManager::SetClipboard(nullptr);
  SetFontTools(nullptr);
}

}  // namespace vf
