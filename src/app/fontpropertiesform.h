// TFontPropertiesForm: the font information dialog. One page reports the
// values computed from the font's glyphs (counts, extremes, bounding box,
// first and last character), each with the glyph that holds it; a double
// click on such a row asks the controller to select that glyph. The other
// page lists the tables the program keeps only as raw bytes, with a hex
// view, and lets the user delete them: the controller deletes them after OK.
#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <cstdint>
#include <string>
#include <vector>

#include "font/rawtablelists.h"
#include "foundation/ui/baseform.h"

namespace vf {

class TFontContainer;

// The hex view's lines for the first min(aSize, 4096) bytes, 16 a line:
// offset, the bytes in hex (a gap after the eighth), padded to 38
// characters, a blank, then the bytes as characters (control characters as
// blanks).
std::vector<std::string> TableHexLines(const uint8_t* aData, int64_t aSize);

class TFontPropertiesForm : public TQSBaseForm {
  Q_OBJECT
public:
  static constexpr int kHexViewLimit = 4096;
  enum TPage { pgCalculatedFields = 0, pgUnsupportedTables = 1 };

  explicit TFontPropertiesForm(QWidget* aOwner = nullptr);

  // Set by the controller before the dialog is shown.
  std::string fFileName;
  TFontContainer* fFontContainer = nullptr;
  // The results, read after OK.
  int32_t fSelectGlyphIndex = -1;
  TUnknownTableList fDeletedTableTags;

  void Initialize() {}
  void Finalize() {}
  // Fills both pages (done when the dialog is first shown).
  void FillPages();
  // A double click on a calculated row: its glyph, and OK.
  void CalculatedRowDoubleClicked(int aRow);
  // Deletes the selected table's row.
  void btnDeleteClick();
  int HelpContext() const;

  QLabel* lbFileName;
  QTabWidget* pcPages;
  QTreeWidget* lvCalculated;  // Name, Value, Glyph Index
  QTreeWidget* lvTables;      // Tag, Size, Description
  QPushButton* btnDelete;
  QPlainTextEdit* meHex;
  QPushButton* btnOK;
  QPushButton* btnHelp;

protected:
  void showEvent(QShowEvent* aEvent) override;
  void resizeEvent(QResizeEvent* aEvent) override;

private:
  void TableSelectionChanged();
  void ShowFileName();
  bool fFilled = false;
};

// The dialog owned by aOwner for the font and its file name; true on OK with
// the tags of the tables the user deleted and the glyph to select (or -1).
bool ShowFontPropertiesDialog(QWidget* aOwner, TFontContainer& aFontContainer, const std::string& aFileName,
                              std::vector<TTag>& aDeletedTableTags, int32_t& aSelectGlyphIndex);

}  // namespace vf
