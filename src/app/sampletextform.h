// The "Text Samples" dialog: edits a copy of the font test window's text
// samples. Samples are added, deleted, renamed, reordered (buttons or drag
// and drop) and edited, and a sample's text is loaded from or saved to a
// text file. Cancel drops every change; OK hands the whole edited list back,
// with the chosen sample and the current title and text.
#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>
#include <string>
#include <vector>

#include "foundation/ui/baseform.h"
#include "tools/textsamples.h"

namespace vf {

// A one-column list whose rows the user reorders by dragging one onto
// another or by MoveUp and MoveDown; each move is reported by SwapNodes
// (from the row's old position to its new one), after the rows have moved.
class TAdvancedVirtualStringTreeDD : public QTreeWidget {
  Q_OBJECT
public:
  explicit TAdvancedVirtualStringTreeDD(QWidget* aParent = nullptr);
  // The first selected row before the one above it, or after the one below.
  void MoveUp();
  void MoveDown();
  // The selected row, or -1.
  int SelectedIndex() const;

signals:
  void SwapNodes(int aSource, int aTarget);

protected:
  void dragEnterEvent(QDragEnterEvent* aEvent) override;
  void dragMoveEvent(QDragMoveEvent* aEvent) override;
  void dropEvent(QDropEvent* aEvent) override;

private:
  // Moves the selected row to aTarget's position and reports it.
  void MoveSelectedTo(int aTarget);
};

class TSampleTextForm : public TQSBaseForm {
  Q_OBJECT
public:
  explicit TSampleTextForm(QWidget* aOwner = nullptr);
  // One row per sample of TheTextSamples; the first one selected.
  void Initialize();
  void Finalize() {}
  // Focuses OK for a screenshot.
  void PrepareScreenshot();

  // The copy being edited; the caller assigns the samples in before
  // Initialize and takes them back after OK.
  TTextSamples TheTextSamples;

  // The file dialogs of Load and Save (file name in and out); tests replace
  // them.
  std::function<bool(const std::string& aFilter, const std::string& aFolder, std::string& aFileName)> fChooseOpenFile;
  std::function<bool(const std::string& aFilter, const std::string& aFolder, std::string& aFileName)> fChooseSaveFile;
  // Shows why OK was refused, or why a text file could not be loaded or
  // saved; tests replace it.
  std::function<void(const std::string& aMessage)> fShowError;

  // The sample's title, its text, then the move and delete buttons, follow
  // the selected row.
  void UpdateControls();
  void AddSample();
  void DeleteSample();
  void LoadText();
  void SaveText();

  TAdvancedVirtualStringTreeDD* vtTextSamples;
  QLineEdit* edTextSampleTitle;
  QPlainTextEdit* mmTextSample;
  QPushButton* btnAdd;
  QPushButton* btnDelete;
  QPushButton* btnLoad;
  QPushButton* btnSave;
  QPushButton* btnMoveUp;
  QPushButton* btnMoveDown;
  QPushButton* btnHelp;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  int HelpContext = 320;

public slots:
  // Refused, with the reason shown, when the samples do not fit their file.
  void accept() override;

private:
  void SwapNodes(int aSource, int aTarget);
  TTextSample* SelectedSample() const;
  bool fUpdating = false;
  std::string fFolder;  // where the next text file dialog starts
};

// The text of a text box as sample lines (split at line breaks, an empty box
// being one empty line), and back.
std::vector<std::string> TextSampleLines(const QString& aText);
QString TextSampleQText(const std::vector<std::string>& aLines);

// Writes aLines as UTF-16 little-endian with a byte-order mark, each line
// followed by CR LF, replacing the file only once it is complete. Raises on
// failure.
void SaveTextLinesUtf16(const std::string& aFileName, const std::vector<std::string>& aLines);

}  // namespace vf
