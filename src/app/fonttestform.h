// The "Test Font" window: sample text in a font installed for the test,
// editable, in a chosen size, underlined, struck through or read right to
// left, printed, and picked from the text samples, which are edited in the
// "Text Samples" dialog. The window's choices, the samples and the current
// free text are kept for the next test.
#pragma once

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <string>
#include <vector>

#include "foundation/snippets.h"
#include "foundation/ui/baseform.h"
#include "tools/textsamples.h"

class QPrinter;

namespace vf {

inline constexpr TSnippetRec sGlobalFontTestInfoBasic{
    "GlobalFontTestInfoBasic",
    "While this Test Font dialog is open, you can also use your font in other software. The font has a temporary "
    "name: %s"};
inline constexpr TSnippetRec sGlobalFontTestInfoColor{
    "GlobalFontTestInfoColor",
    "Unfortunately this test dialog does not support color fonts yet. For now use the Preview panel (F8) or test "
    "your font as web font (CTRL-F5)."};

inline constexpr const char* kFontTestPositionKey = "Software\\Quillstone\\Vellumforge\\15.0\\Position\\Test Window";

class TFontTestForm : public TQSBaseForm {
  Q_OBJECT
public:
  explicit TFontTestForm(QWidget* aOwner = nullptr);

  // Set by the caller before Initialize: the family of the installed test
  // font, and whether the font has colour layers.
  std::string TheFontName;
  bool ShowColorWarning = false;

  // Fills the window from the settings and the samples file.
  void Initialize();
  // Stores the choices in the settings and the samples in their file; a
  // list that does not fit the file is not saved and the reason is shown.
  void Finalize();

  // The samples file; by default the one in the per-user settings folder.
  std::string fTextSamplesFileName;
  // Confirms printing on the printer (the print dialog); tests replace it.
  std::function<bool(QPrinter& aPrinter)> fConfirmPrint;
  // Shows an error; tests replace it.
  std::function<void(const std::string& aMessage)> fShowError;
  // Opens the sample-text editor on aSamples; false on Cancel. Tests
  // replace it.
  std::function<bool(TTextSamples& aSamples)> fEditTextSamples;

  TTextSamples& TextSamples() { return fTextSamples; }

  // The window's actions, as the toolbar and the menu run them.
  void SetFontSize(int aSize);
  void SampleSelected(int aIndex);
  void AddToTextSamples();
  void EditTextSamples();
  void Print();
  // Ctrl with the mouse wheel: aNotches up (positive) or down.
  void WheelSize(int aNotches);

  QPlainTextEdit* mmFontTest;
  QToolBar* tbPrintPreview;
  QSpinBox* seFontSize;
  QToolButton* btnFontTestUnderline;
  QToolButton* btnFontTestStrikeThrough;
  QComboBox* cbTextSamples;
  QToolButton* btnFontTestPrint;
  QToolButton* btnFontTestClose;
  QStatusBar* sbStatus;
  QLabel* lblFontColorWarning;
  QMenu* pmMemo;
  QAction* miAddToTextSamples;
  QAction* miCut;
  QAction* miCopy;
  QAction* miPaste;
  QAction* miPaste2;
  QAction* miPrint;
  QAction* miDelete;
  QAction* miSelectAll;
  QAction* miRightToLeft;
  QAction* miEditTextSamples;

protected:
  void showEvent(QShowEvent* aEvent) override;
  void done(int aResult) override;
  bool eventFilter(QObject* aObject, QEvent* aEvent) override;
  void changeEvent(QEvent* aEvent) override;

private:
  void FillSampleList();
  void TextChanged();
  void ApplyFont();
  void ApplyReadingOrder(bool aRightToLeft);
  void ShowCurrentText();
  TTextSamples fTextSamples;
  bool fUpdating = false;
  bool fPlaced = false;
};

// The test window for the font (the caller's order: create, the font name,
// the caption, the colour warning, Initialize, shown modally, Finalize).
void ShowFontTestWindow(QWidget* aOwner, const std::string& aCaption, const std::string& aFontName,
                        bool aShowColorWarning);

}  // namespace vf
