// The dialog that edits one localized name list: one row per language with
// its text, edited in a one-line edit or, for long texts, in a memo.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;

namespace vf {

class TFontContainer;
class TSingleNameList;
struct TSingleName;

class TLocalizedEditForm : public QDialog {
  Q_OBJECT
public:
  explicit TLocalizedEditForm(QWidget* aOwner = nullptr);
  ~TLocalizedEditForm() override;

  // Fill these, copy the list into SingleNameList(), then call Initialize.
  TFontContainer* FontContainer = nullptr;
  bool SingleLine = true;
  TSingleNameList& SingleNameList() { return *fSingleNameList; }
  void Initialize();

  // Reads a UTF-8 text file of at most 1 MB into the memo; on failure the
  // memo stays as it was and aError says why.
  bool LoadContentFromFile(const QString& aFileName, QString& aError);
  bool SaveContentToFile(const QString& aFileName, QString& aError);
  // The row of the first entry without a language, or -1.
  int FirstRowWithoutLanguage() const;
  // Error and information messages; tests replace it.
  static std::function<void(QWidget* aParent, const QString& aText)> ShowMessage;

  QTreeWidget* vstLocalizedNames = nullptr;
  QComboBox* cbLanguageID = nullptr;
  QLineEdit* edContent = nullptr;
  QPlainTextEdit* mmContent = nullptr;
  QToolButton* btnAdd = nullptr;
  QToolButton* btnDelete = nullptr;
  QPushButton *btnFixLineBreaks = nullptr, *btnLoad = nullptr, *btnSave = nullptr;

  void AddEntry();
  void DeleteSelected();
  void accept() override;

private:
  void FillRows();
  void UpdateRow(int aRow);
  void SelectionChanged();
  void LanguageEdited();
  void ContentEdited();
  void UpdateControls();
  void SelectRow(int aRow);

  std::unique_ptr<TSingleNameList> fSingleNameList;
  TSingleName* fSingleName = nullptr;
  int fUpdateUICount = 0;
};

}  // namespace vf
