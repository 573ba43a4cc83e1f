// TExtractFromTTCForm: the two-page wizard "Extract Fonts from OpenType Font
// Collection Wizard". Page 1 asks for the collection, the destination folder
// and a file-name prefix; page 2 lists the members with check boxes and the
// file name each is written to. Finish creates a missing destination folder;
// the caller then runs the worker over the wizard's collection reader.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <string>

#include "foundation/ui/baseform.h"

class QTabWidget;

namespace vf {

class TTrueTypeCollection;

class TExtractFromTTCForm : public TQSBaseForm {
  Q_OBJECT
public:
  static constexpr int HelpContext = 222;

  explicit TExtractFromTTCForm(QWidget* aOwner = nullptr);
  ~TExtractFromTTCForm() override;

  // The source file; proposes its folder (the documents folder for a file in
  // the fonts folder) and its name without extension plus "_" as the prefix.
  void SetFilename(const std::string& aFilename);
  void Initialize();

  // The page shown: 0 for the collection, 1 for the members.
  int ActivePage() const;
  // The folder the destination "..." button chose; a folder that does not
  // exist is refused.
  void DestinationChosen(const QString& aFolder);
  void SourceChosen(const QString& aFileName);

  TTrueTypeCollection& TheTrueTypeCollection() { return *fCollection; }
  const std::string& Filename() const { return FFilename; }

  QTabWidget* pcWizard;
  QLineEdit* edSourceFile;
  QToolButton* btnSourceFile;
  QLineEdit* edDestinationFolder;
  QToolButton* btnDestinationFolder;
  QLineEdit* edDestinationFilePrefix;
  QTreeWidget* lvTrueTypeFonts;
  QPushButton* btnBack;
  QPushButton* btnNext;
  QPushButton* btnCancel;
  QPushButton* btnHelp;

  // The information messages; by default a message box.
  std::function<void(const std::string& aMessage)> fInformation;

private:
  void UpdateNextEnabled();
  void NextClick();
  void BackClick();
  void FinishClick();

  std::string FFilename;
  std::unique_ptr<TTrueTypeCollection> fCollection;
};

// The Tools menu's "Extract from Collection...": the wizard, then on OK the
// worker under the progress dialog "Extracting fonts". A failed extraction is
// told by the progress dialog.
void ExtractFromCollection(QWidget* aOwner);

}  // namespace vf
