// TFormInsertGlyphs: the insert glyphs dialog. New glyphs come either from a
// list of glyph names (one or more a line, with ranges, and definitions of
// the form name=component+component) or as a number of empty glyphs, at the
// top, after the last glyph, or before or after the selection. The dialog
// only collects the choice and remembers it in the settings after OK; the
// controller inserts the glyphs.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "foundation/ui/baseform.h"

namespace vf {

class TFontContainer;
struct TInsertGlyphsChoice;

// The glyph-name editor: Ctrl+Space offers the listed glyph names that
// begin with the name being typed; Tab or Enter takes the chosen one.
class TGlyphNameEdit : public QPlainTextEdit {
  Q_OBJECT
public:
  explicit TGlyphNameEdit(QWidget* aParent = nullptr);
  // Fills the proposals from the glyph-name list: "name (code point)" each.
  void FillCompletion();
  QCompleter* Completer() const { return fCompleter; }
  // The part of the name before the caret that completion replaces.
  QString TokenBeforeCursor() const;
  // Opens the proposals for the token before the caret.
  void ShowCompletion();

protected:
  void keyPressEvent(QKeyEvent* aEvent) override;

private:
  void InsertCompletion(const QString& aName);
  QCompleter* fCompleter;
};

class TFormInsertGlyphs : public TQSBaseForm {
  Q_OBJECT
public:
  enum TPage { pgByName = 0, pgByNumber = 1 };

  explicit TFormInsertGlyphs(QWidget* aOwner = nullptr);

  // The font that the names are checked against; set before Initialize.
  TFontContainer* FontContainerList = nullptr;

  // The page, positions and "Ranges" from the settings; the proposals.
  void Initialize();
  // The choice into the settings and the results (after OK only).
  void Finalize();
  // Counts the new names and says how many there are.
  void btnValidateClick();
  // Closes with OK unless no new glyph would result or the font would
  // grow beyond what it can hold.
  void btnOKClick();
  int64_t GetNumberOfGlyphs() const;

  TInsertGlyphOperation InsertGlyphOperation = TInsertGlyphOperation::igoByName;
  TInsertGlyphTarget InsertGlyphTarget = TInsertGlyphTarget::igtLast;
  std::vector<std::string> GlyphNames;

  QTabWidget* pcInsert;
  QComboBox* cbInsertByName;
  TGlyphNameEdit* meGlyphNames;
  QCheckBox* cbRanges;
  QToolButton* btnValidate;
  QLabel* lbCompletion;
  QComboBox* cbInsertByNumber;
  QSpinBox* seNumberOfGlyphs;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;
  int HelpContext = 173;
  // Shows the information and error messages; tests replace it.
  std::function<void(const std::string& aMessage, TMsgDlgType aType)> fShowMessage;

private:
  std::vector<std::string> EditorLines() const;
  // The editor's entries without a glyph name or not yet in the font.
  int32_t CountNewNames(bool aUpdateInput);
};

// The position chosen in a position box, as the controller's target.
TInsertGlyphTarget InsertGlyphTargetFromPosition(int aPosition);

// The dialog owned by aOwner for the font; true on OK with the choice.
bool ShowInsertGlyphsDialog(QWidget* aOwner, TFontContainer& aFontContainer, TInsertGlyphsChoice& aChoice);

}  // namespace vf
