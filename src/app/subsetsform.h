// TSubsetsForm: the variable fonts an export makes besides the full font,
// each with a name, an optional file name and axis subsets that restrict or
// pin axes. It works on a copy of the font's list; the caller takes
// VariableFonts() after OK.
#pragma once

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>
#include <string>

#include "foundation/ui/baseform.h"

namespace vf {

class TFontContainer;
class TVFSubset;
class TVFVariableFont;
class TVFVariableFonts;

// A subset's values as the list shows them: "user=%s" for a single value,
// else " min=%s", " default=%s" and " max=%s" for the values given, trimmed.
std::string SubsetValuesText(const TVFSubset& aSubset);

class TSubsetsForm : public TQSBaseForm {
  Q_OBJECT
public:
  explicit TSubsetsForm(QWidget* aOwner = nullptr);
  ~TSubsetsForm() override;
  // Offers the font's axes and copies its variable-font list.
  void Initialize(const TFontContainer& aFontContainer);
  void Finalize() {}
  const TVFVariableFonts& VariableFonts() const { return *fVariableFonts; }

  // The toolbar actions.
  void AddVariableFont();
  void DeleteVariableFonts();
  void MoveVariableFont(int aDirection);
  void AddSubset();
  void DeleteSubsets();
  void MoveSubset(int aDirection);

  QAction* acVFAdd;
  QAction* acVFDelete;
  QAction* acVFMoveUp;
  QAction* acVFMoveDown;
  QAction* acSubsetAdd;
  QAction* acSubsetDelete;
  QAction* acSubsetMoveUp;
  QAction* acSubsetMoveDown;
  QTreeWidget* vstVariableFonts;
  QTreeWidget* vstSubsets;
  QLineEdit* edVFName;
  QLineEdit* edVFFileName;
  QComboBox* cbAxis;
  QCheckBox* cbSingleValue;
  QLabel* lblDefault;
  QLabel* lblDefaultHint;
  QLineEdit* edAxisValueDefault;
  QLineEdit* edAxisValueMin;
  QLineEdit* edAxisValueMax;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;
  int HelpContext = 336;

  TVFVariableFont* SelectedVariableFont() const { return fSelectedVariableFont; }
  TVFSubset* SelectedSubset() const { return fSelectedSubset; }

private:
  void RefreshVariableFontHalf(bool aForce);
  void RefreshSubsetHalf(bool aForce);
  void RepaintLists();
  void ValueEdited(QLineEdit* aEdit);
  int RowOf(QTreeWidget* aTree) const;

  std::unique_ptr<TVFVariableFonts> fVariableFonts;
  TVFVariableFont* fSelectedVariableFont = nullptr;
  TVFSubset* fSelectedSubset = nullptr;
  bool fUpdating = false;
};

}  // namespace vf
