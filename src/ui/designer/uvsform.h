// The Unicode variation sequence dialog and its add/modify dialog. The
// dialog edits the list it is given (the controller's copy of the font's
// sequences): add, modify, delete, clear, and load and save of the `.uvs`
// text file through TUniVarSequences. Each row shows the glyph with its
// index, its name and the two code points in the user's notation.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>
#include <string>

#include "foundation/ui/baseform.h"
#include "ui/designer/designerforms.h"

namespace vf {

class TGlyphContainer;
struct TUniVarSequence;

// Base, selector and glyph name of one sequence. The close check keeps the
// dialog open, after a message, until the base and selector are code points,
// the glyph is one of the font's and the pair is new (or, when modifying,
// unchanged).
class TAddUVSForm : public TQSBaseForm {
  Q_OBJECT
public:
  explicit TAddUVSForm(QWidget* aOwner = nullptr);
  TFontContainer* FontContainer = nullptr;
  TUniVarSequences* UniVarSequences = nullptr;
  // The sequence being modified (nil: a new one).
  TUniVarSequence* UniVarSequence = nullptr;
  std::function<void(int aHelpContext)> fOnHelp;

  void Initialize();
  void Finalize() {}
  // -1 when the text is no code point.
  int32_t GetBase() const;
  int32_t GetSelector() const;
  // Nil when the font has no glyph of that name.
  TGlyphContainer* GetGlyph() const;
  // The OK check; false, after a message, when the input is refused.
  bool CanClose();

  QLabel* lblBase;
  QLabel* lblSelector;
  QLabel* lblGlyphName;
  QLineEdit* edBase;
  QLineEdit* edSelector;
  QLineEdit* edGlyphName;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;
};

class TUVSFrm : public TQSBaseForm, public TUVSForm {
  Q_OBJECT
public:
  TUVSFrm(QWidget* aOwner, TFontContainer& aFontContainer);
  ~TUVSFrm() override;

  void Initialize() override;
  bool ShowModal() override;
  void Finalize() override {}

  std::function<void(int aHelpContext)> fOnHelp;
  // Runs the add/modify dialog (exec unless replaced): true for OK.
  std::function<bool(TAddUVSForm& aForm)> fExecAddForm;

  void AddClick();
  void ModifyClick();
  // Removes the selected rows' sequences.
  void DeleteClick();
  // After the question, removes every sequence.
  void ClearClick();
  void LoadClick();
  void SaveClick();
  // The file replaces the list, sorted by base and selector; false, after a
  // message, when it cannot be read (the list is then as it was).
  bool LoadFile(const std::string& aFileName);
  // False, after a message, when the file cannot be written.
  bool SaveFile(const std::string& aFileName);
  // The rows again, one per sequence, and the information line.
  void UpdateRows();
  void UpdateActions();
  // The indexes of the selected rows, ascending.
  std::vector<int> SelectedRows() const;
  // The information line's text for aCount sequences.
  static std::string InfoText(int aCount);
  // The file name the save dialog proposes (the last loaded or saved file's).
  const std::string& SaveFileName() const { return fSaveFileName; }

  QTreeWidget* vstGlyphNames;
  QPushButton* btnAdd;
  QPushButton* btnModify;
  QPushButton* btnDelete;
  QPushButton* btnLoad;
  QPushButton* btnSave;
  QPushButton* btnClear;
  QLabel* lblNote;
  QLabel* lblInfo;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;

protected:
  bool event(QEvent* aEvent) override;

private:
  // The row height: 28 pixels at 96 DPI, scaled.
  int RowHeight() const;
  bool RunAddForm(TUniVarSequence* aModified);

  TFontContainer& fFontContainer;
  std::string fSaveFileName;
  class TRowDelegate;
  TRowDelegate* fDelegate = nullptr;
};

}  // namespace vf
