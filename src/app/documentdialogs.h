// The option dialogs the font controller asks for through its hooks: paste
// special, the glyph-property export, the glyph names and the formula. Each collects the
// user's choices, remembers them in the application settings after OK and
// hands them back; none of them changes the font.
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStringList>
#include <QTreeWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "foundation/ui/baseform.h"
#include "interchange/interchangeformats.h"

namespace vf {

class TFontContainer;
class TSelectedGlyphList;

class TPasteSpecialForm : public TQSBaseForm {
  Q_OBJECT
public:
  explicit TPasteSpecialForm(QWidget* aOwner = nullptr);
  // The controls from the settings; whether the copied font is variable
  // does not change the dialog.
  void Initialize(bool aIsVariable);
  // The controls back into the settings.
  void Finalize();
  TPasteDestination GetPasteDestination() const;
  TGlyphPropertyFlags GetPasteGlyphOption() const;
  TMetricsPropertyFlags GetPasteMetricsOption() const;
  TCharacterPropertyFlag GetPasteCharacterOption() const;

  QRadioButton* rbSelectedGlyphs;
  QRadioButton* rbSameName;
  QCheckBox* cbAddNonMatching;
  QRadioButton* rbNewGlyphs;
  QCheckBox* cbIgnoreMatching;
  QCheckBox* cbGlyphName;
  QCheckBox* cbCodepoints;
  QRadioButton* rbKeepCodepoints;
  QRadioButton* rbOverruleCodepoints;
  QRadioButton* rbAddCodepoints;
  QCheckBox* cbColor;
  QCheckBox* cbNoteTagExport;
  QCheckBox* cbOTClass;
  QCheckBox* cbMask;
  QCheckBox* cbOutline;
  QCheckBox* cbDecompose;
  QCheckBox* cbMetrics;
  QCheckBox* cbMetric[7];  // LSB, RSB, AW, TSB, BSB, AH, ORG (hidden)
  QCheckBox* cbAnchors;
  QCheckBox* cbExpressions;
  QCheckBox* cbAllLayers;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;
  int HelpContext = 174;

private:
  void UpdateControls();
};

class TExportGlyphPropertiesForm : public TQSBaseForm {
  Q_OBJECT
public:
  explicit TExportGlyphPropertiesForm(QWidget* aOwner = nullptr);
  // With "Save to file" the save dialog comes first; its Cancel keeps this
  // dialog open. OK stores the choices in the settings.
  void btnOKClick();

  TExportScope Scope() const;
  TExportFormat ExportFormat() const;
  TExportOrdering Ordering() const;
  TExportFileFormat FileFormat() const;
  TGlyphColumns Columns() const;
  bool IncludeColumnNames() const { return cbIncludeColumnNames->isChecked(); }
  bool ExcludeUnencodedGlyphs() const { return cbExcludeUnencoded->isChecked(); }
  bool ExcludePUA() const { return cbExcludePUA->isChecked(); }
  char32_t Delimiter() const;
  TExportFieldEnclosure Enclosure() const;
  std::string SaveFileName;
  // The options as the controller hands them to the exporter.
  TExportOptions Options() const;

  // The save dialog (title, filter, default extension, file name in and
  // out); tests replace it.
  std::function<bool(const std::string& aFilter, const std::string& aDefaultExt, std::string& aFileName)>
      fChooseSaveFile;

  QRadioButton* rbScope[4];  // selection, entire font, desktop, web
  QCheckBox* cbExcludeUnencoded;
  QCheckBox* cbExcludePUA;
  QRadioButton* rbFlatList;
  QRadioButton* rbCondensed;
  QGroupBox* gbColumns;
  QListWidget* lbColumns;
  QCheckBox* cbIncludeColumnNames;
  QGroupBox* gbOrdering;
  QRadioButton* rbByCodePoint;
  QRadioButton* rbByGlyphOrder;
  QGroupBox* gbFormatting;
  QComboBox* cbSeparator;  // Comma, Semicolon, Tab, Custom
  QLineEdit* edCustomSeparator;
  QComboBox* cbEnclosure;
  QRadioButton* rbClipboard;
  QRadioButton* rbFile;
  QPushButton* btnOK;
  QPushButton* btnCancel;

private:
  void UpdateControls();
  void StoreSettings() const;
};

class TGlyphNameForm : public TQSBaseForm {
  Q_OBJECT
public:
  explicit TGlyphNameForm(QWidget* aOwner = nullptr);
  // Free text (one name per line) or find and replace over the selected
  // glyphs (more than one selected) or the whole font.
  void Initialize(TFontContainer* aFontContainer, TSelectedGlyphList* aGlyphList, bool aUseFreeText);
  // The histories and options into the settings (after OK only).
  void Finalize();
  // The glyphs whose name changes and their new names, in list order.
  void GetNewGlyphNames(std::vector<int32_t>& aGlyphs, std::vector<std::string>& aNames) const;
  // Recomputes the new names and the information line.
  void UpdateNewNames();

  QWidget* pnFindReplace;
  QComboBox* cbFind;
  QComboBox* cbReplace;
  QCheckBox* cbCaseSensitive;
  QCheckBox* cbRegularExpressions;
  QRadioButton* rbGlobal;
  QRadioButton* rbSelected;
  QPushButton* btnPattern;
  QWidget* pnFreeText;
  QPlainTextEdit* meNames;
  QLabel* lbInstruction;
  QMenu* pmPatterns;      // the "+" button's patterns
  QTreeWidget* lvGlyphs;  // Index (the glyph drawn, then its index), Original, New
  QLabel* lbInformation;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;
  int HelpContext = 330;

private:
  void FillList();
  TFontContainer* fFontContainer = nullptr;
  TSelectedGlyphList* fSelectedGlyphList = nullptr;
  bool fUseFreeText = false;
  bool fUpdating = false;
  std::vector<int32_t> fRows;           // glyph index per row
  std::vector<std::string> fNewNames;  // per row
  QRegularExpression fRegex;
};

// The formula from which the current glyph is built as an anchor-based
// composite; an empty field is refused.
class TFormulaForm : public TQSBaseForm {
  Q_OBJECT
public:
  explicit TFormulaForm(QWidget* aOwner = nullptr);
  // Closes with OK unless the field is empty (then the message is shown).
  void btnOKClick();

  QLineEdit* edFormula;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;
  int HelpContext = 173;
  // Shown by btnOKClick; tests replace it to see the text.
  std::function<void(const std::string&)> fShowError;
};

// "Name|*.a;*.b|Other|*.c" as Qt's name filters ("Name (*.a *.b)").
QStringList DialogNameFilters(const std::string& aFilter);

// A save dialog owned by aOwner with its title, filter (as above), default
// extension (without the dot) and initial file name, asking before it
// overwrites; true with the chosen file's absolute path on OK.
bool ChooseDocumentSaveFile(QWidget* aOwner, const std::string& aTitle, const std::string& aFilter,
                            const std::string& aDefaultExt, std::string& aFileName);

// The formula dialog started with aFormula; true on OK with the field's text.
bool ShowFormulaDialog(QWidget* aOwner, std::string& aFormula);

// Sets the controller's dialog hooks (paste special, export, glyph names,
// anchors, the anchor warning and the save dialog), owned by aMainWindow.
void InstallDocumentDialogs(QWidget* aMainWindow);
void RemoveDocumentDialogs();

}  // namespace vf
