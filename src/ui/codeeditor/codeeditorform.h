// TCodeEditorForm: the modal window in which the layout data of a font is
// read and edited as feature code (OTLFD, FEA or VOLT), checked and compiled
// back. The designer opens it on its copy of the feature set in one of three
// modes: the whole set (fFilename empty, fActiveLookup nil), one lookup
// (fActiveLookup set) or a feature file (fFilename set), and reads the result
// after OK: TakeFeatureSetOutput for the set and file modes, LookupOutput for
// the one-lookup mode. The window applies nothing itself.
//
// Jobs run on the compiler thread under the progress dialog. A lookup
// compile puts its lookup into the edited set at once; the window keeps only
// the newest one: the one before goes when a later compile succeeds, and the
// last one goes when the window is cancelled. What a compile stages for the
// font (FEA table blocks, anchors, glyph data) travels with its result only:
// with the compiled set, or for a lookup in TakeLookupStaging; Cancel drops
// it, so the open font never changes during the editor's session.
//
// TTextSearchDialog and TTextReplaceDialog ask for the search options; the
// options, texts and histories are shared by every editor of the process.
#pragma once

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolBar>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "featurecode/compileroutput.h"
#include "featurecode/opentypecompiler.h"
#include "foundation/ui/baseform.h"
#include "ui/codeeditor/codesettings.h"
#include "ui/codeeditor/synhighlighters.h"

namespace vf {

class TAbstractFeatureSetLookup;
class TOpenTypeFeatureSet;
class TStagedLayoutData;
class TTrueTypeFontManager;

// Feature files above this size are not opened.
inline constexpr int64_t kMaxCodeEditorFileSize = 64ll * 1024 * 1024;
// Texts of more lines are shown unwrapped whatever the settings say: laying
// out every line for wrapping would make opening them slow.
inline constexpr int kMaxCodeEditorWrappedLines = 20000;

// The search options, texts and histories all code editors share.
struct TCodeSearchState {
  bool Backwards = false, CaseSensitive = false, FromCaret = false, SelectedOnly = false, WholeWords = false,
       RegularExpression = false;
  std::string SearchText, SearchTextHistory, ReplaceText, ReplaceTextHistory;
  // Set by the editors: the dialogs take their text from the caret.
  bool TextAtCaret = false;
};
TCodeSearchState& CodeSearchState();

// Puts aText first in a history of lines (moving it when already listed),
// keeping at most ten entries.
std::string AddToSearchHistory(const std::string& aHistory, const std::string& aText);

class TTextSearchDialog : public TQSBaseForm {
  Q_OBJECT
public:
  explicit TTextSearchDialog(QWidget* aOwner = nullptr, bool aReplace = false);

  // The dialog's fields, read from and written to the shared state.
  void LoadFrom(const TCodeSearchState& aState, const std::string& aSearchText);
  void StoreTo(TCodeSearchState& aState) const;

  QComboBox* cbSearchText;
  QComboBox* cbReplaceText = nullptr;  // the replace dialog only
  QCheckBox* cbSearchCaseSensitive;
  QCheckBox* cbSearchWholeWords;
  QCheckBox* cbSearchFromCursor;
  QCheckBox* cbSearchSelectedOnly;
  QCheckBox* cbRegularExpression;
  QRadioButton* rbForward;
  QRadioButton* rbBackward;
  QPushButton* btnOK;
  QPushButton* btnCancel;
};

class TTextReplaceDialog : public TTextSearchDialog {
  Q_OBJECT
public:
  explicit TTextReplaceDialog(QWidget* aOwner = nullptr) : TTextSearchDialog(aOwner, true) {}
};

class TCodeEditorForm : public TQSBaseForm {
  Q_OBJECT
public:
  TCodeEditorForm(QWidget* aOwner, TOpenTypeFeatureSet& aFeatureSet, TTrueTypeFontManager& aFontManager);
  ~TCodeEditorForm() override;

  // Set before Initialize.
  std::string fFilename;
  TAbstractFeatureSetLookup* fActiveLookup = nullptr;

  // Raises the reading error when the file cannot be read.
  void Initialize();
  void Finalize() {}
  // The set of the last successful script compile (whole set and file
  // modes); the caller owns it.
  std::unique_ptr<TOpenTypeFeatureSet> TakeFeatureSetOutput();
  // The lookup of the last successful lookup compile (in the edited set).
  TAbstractFeatureSetLookup* LookupOutput() const { return fLookupOutput; }
  // What the newest compiled lookup staged for the font (its anchors, glyph
  // data and font-wide values); empty when it staged nothing and after
  // Cancel. The caller applies it with the lookup.
  std::unique_ptr<TStagedLayoutData> TakeLookupStaging();
  TOpenTypeCompilerType CompilerType() const { return fCompilerType; }

  // A compile (or with aCheckOnly a syntax check) of the whole text; true
  // when it succeeded.
  bool RunJob(bool aCheckOnly);
  // The search dialogs and their repetitions.
  void ShowSearch(bool aReplace);
  void SearchAgain(bool aBackwards);
  // One notch of Ctrl and the wheel (aUp: the font grows).
  void WheelZoom(bool aUp);
  // Moves the caret to the output line's position; false for a line without one.
  bool JumpToOutputLine(int aRow);
  // The completion list's entries, and putting the chosen one in.
  const std::vector<std::string>& CompletionEntries() const { return fCompletion; }
  void ShowCompletion();

  // The help button's action (none by default).
  std::function<void(int aHelpContext)> fOnHelp;

  QToolBar* tbMain;
  QComboBox* cbCompilerSyntax;
  QAction* acCodeCut;
  QAction* acCodeCopy;
  QAction* acCodePaste;
  QAction* acCodeDelete;
  QAction* acCodeUndo;
  QAction* acCodeSyntaxCheck;
  QAction* acCodeCompile;
  QAction* acCodeSearch;
  QAction* acCodeSearchNext;
  QAction* acCodeSearchPrev;
  QAction* acCodeSearchReplace;
  QAction* acCodeIgnoreUnknownGlyphs;
  QAction* acCodeCaseSensitive;
  QAction* acSettings;
  QCheckBox* cbVOLTUseGlyphIDs;
  QsciScintilla* mmoSource;
  QListWidget* lbOutput;
  QLabel* sbp1;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;

protected:
  void done(int aResult) override;
  bool eventFilter(QObject* aObject, QEvent* aEvent) override;

private:
  void BuildWindow();
  void SetLanguage(TOpenTypeCompilerType aType);
  void FillEditor();
  void SyntaxChanged(int aIndex);
  void ApplyCodeSettings();
  void ShowSettings();
  void AddOutput(TCompilerMessageLevel aLevel, const std::string& aMessage, int32_t aLine, int32_t aCol);
  void MoveCaretTo(int32_t aLine, int32_t aCol);
  void BuildCompletion();
  void RunSearch(bool aReplace, bool aReplaceAll, bool aBackwards);
  void DropLookupOutput();
  void UpdateCaretDisplay();

  TOpenTypeFeatureSet& fFeatureSet;
  TTrueTypeFontManager& fFontManager;
  TOpenTypeCompilerType fCompilerType = TOpenTypeCompilerType::octFEA;
  std::string fActiveScript;
  TAbstractFeatureSetLookup* fLookupOutput = nullptr;
  std::unique_ptr<TStagedLayoutData> fLookupStaging;
  std::unique_ptr<TOpenTypeFeatureSet> fFeatureSetOutput;
  std::unique_ptr<TOpenTypeFeatureEditorSettings> fCodeSettings;
  bool fSearchFromCaret = false;
  bool fAutoJumpToFirstError = false;
  bool fFilling = false;
  // The text shown has more than kMaxCodeEditorWrappedLines lines.
  bool fLongText = false;
  std::unique_ptr<TSynOTLFDSyn> fOTLFDSyn;
  std::unique_ptr<TSynFEASyn> fFEASyn;
  std::unique_ptr<TSynVoltSyn> fVOLTSyn;
  std::vector<std::string> fCompletion;
  QTimer* Timer1;
};

}  // namespace vf
