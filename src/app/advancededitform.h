// TAdvancedEditForm: the multi-line text editor the options dialog and the
// glyph window open for a naming field or a colour glyph's SVG document.
// The caller puts the text in with SetText, shows the dialog modally and
// takes Text() back after OK.
//
// Line breaks: the memo shows lines; the text keeps the break it came with
// (CR LF, or LF for anything else), and new lines take that break. "Fix
// Line Breaks" is enabled exactly when the text holds a break other than
// CR LF, and makes every break CR LF.
#pragma once

#include <QPlainTextEdit>
#include <QPushButton>

#include <string>

#include "foundation/ui/baseform.h"

namespace vf {

class TAdvancedEditForm : public TQSBaseForm {
  Q_OBJECT
public:
  explicit TAdvancedEditForm(QWidget* aOwner = nullptr);

  void SetText(const std::string& aText);
  std::string Text() const;
  // Loads a file into the memo (UTF-8, UTF-16 by byte order mark, else
  // Windows-1252); false when it cannot be read.
  bool LoadFromFile(const QString& aFileName);
  // Saves the memo as UTF-8; false when it cannot be written.
  bool SaveToFile(const QString& aFileName) const;
  void FixLineBreaks();

  QPlainTextEdit* Memo1;
  QPushButton* btnLoad;
  QPushButton* btnSave;
  QPushButton* btnFixLineBreaks;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;
  // Both file dialogs' filter ("Text Files (*.txt)|*.txt|All Files (*.*)|*.*" form).
  QString Filter = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*";
  QString DefaultExtension = "txt";
  int HelpContext = 287;

private:
  void UpdateFixLineBreaks();
  void btnLoadClick();
  void btnSaveClick();

  bool fCRLF = true;  // the text's line break: CR LF, else LF
};

// "Name (*.a)|*.a|..." as a Qt file dialog filter ("Name (*.a);;...").
QString QtFileDialogFilter(const QString& aFilter);

}  // namespace vf
