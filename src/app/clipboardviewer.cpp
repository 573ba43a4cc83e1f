/*
 * Passes the clipboard's change signal on to a callback and a Qt signal, and lets the user pick a
 * folder. The viewer connects when it is made active and disconnects when it is made inactive or
 * destroyed. SelectFolder runs the picker class and then checks that the chosen folder is there.
 */
#include "app/clipboardviewer.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QTabWidget>
#include <QWidget>

#include "foundation/exceptions.h"
#include "foundation/snippets.h"
#include "foundation/ui/baseform.h"

namespace vf {

namespace {

constexpr TSnippetRec sInvalidFolder{"SelectFolder.InvalidFolder", "The selected folder is not valid. Please try again."};

}  // namespace

TqscClipboardViewer::TqscClipboardViewer(QWidget* aOwner) : QObject(aOwner) {
  // Thrown before SetActive, so a refused owner leaves no clipboard connection behind.
  if (!aOwner || !aOwner->isWindow())
    throw Exception("Can't attach TqscClipboardViewer component to something else than a TForm.");
  SetActive(true);
}

TqscClipboardViewer::~TqscClipboardViewer() { Leave(); }

void TqscClipboardViewer::SetActive(bool aValue) {
  FActive = aValue;
  if (aValue)
    Join();
  else
    Leave();
}

void TqscClipboardViewer::Join() {
  // A second connection would make Changed run twice for one clipboard change, so fJoined keeps
  // repeated calls of SetActive(true) from adding one.
  if (fJoined || !qApp) return;
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &TqscClipboardViewer::Changed);
  fJoined = true;
}

void TqscClipboardViewer::Leave() {
  if (!fJoined) return;
  if (qApp) disconnect(QApplication::clipboard(), &QClipboard::dataChanged, this, &TqscClipboardViewer::Changed);
  fJoined = false;
}

// The callback runs before the signal, so slots see what the callback has already changed.
void TqscClipboardViewer::Changed() {
  if (FOnClipboardChanged) FOnClipboardChanged(this);
  emit ClipboardChanged();
}

bool TSelectFolderEx::SelectSingleDirectory(const std::string& aStartPath, const std::string& aTitle,
                                            QWidget* aParent) {
  QFileDialog dialog(aParent);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  if (!aTitle.empty()) dialog.setWindowTitle(QString::fromStdString(aTitle));
  if (!aStartPath.empty()) dialog.setDirectory(QString::fromStdString(aStartPath));
  // The choice as accepted: asked afterwards, the dialog would answer with its
  // current folder when the chosen one has gone meanwhile.
  QStringList chosen;
  QObject::connect(&dialog, &QFileDialog::filesSelected, [&](const QStringList& aFiles) { chosen = aFiles; });
  // The empty test also protects constFirst below, which needs at least one entry.
  if (dialog.exec() != QDialog::Accepted || chosen.isEmpty()) return false;
  fFolder = chosen.constFirst().toStdString();
  return true;
}

bool SelectFolder(std::string& aPath, const std::string& aTitle, QWidget* aParent) {
  TSelectFolderEx picker;
  if (!picker.SelectSingleDirectory(aPath, aTitle, aParent)) return false;
  aPath = picker.fFolder;
  if (QFileInfo(QString::fromStdString(aPath)).isDir()) return true;
  MessageDlgLocalized(GetSnippetText(sInvalidFolder), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK},
                      0, aParent);
  return false;
}


}  // namespace vf
