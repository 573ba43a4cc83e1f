/*
 * Builds the paste special, glyph-property export, glyph name and formula dialogs and plugs them,
 * with the anchor dialogs and a save-file dialog, into TTrueTypeFontManager as callbacks. A form
 * callback makes its form on the stack, runs it modally and copies the choices out only after OK.
 * The last choices live in AppSettings: the paste and glyph name forms load them in Initialize and
 * store them in Finalize, while the export form loads them in its constructor and stores them in
 * its OK handler. Several stored numbers are enum values or bit positions, so controls, enums and
 * settings have to agree in order.
 */
#include "app/documentdialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/anchorforms.h"
#include "app/widewarningform.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/globalmetrics.h"
#include "outline/drawitdirect.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlinemetrics.h"
#include "platform/qt/qtdrawing.h"
#include "foundation/appsettings.h"
#include "foundation/format.h"
#include "foundation/snippets.h"
#include "foundation/ui/controlhelpers.h"
#include "foundation/ui/guimetrics.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"

namespace vf {

namespace {

// Qt reads a std::string as UTF-8 and toStdString writes UTF-8 back, so valid names and messages
// survive the round trip through the controls.
QString DialogText(const std::string& aText) { return QString::fromStdString(aText); }

// A check box with the controls that depend on it indented below.
QWidget* IndentedBelow(QWidget* aParent, std::initializer_list<QWidget*> aWidgets, bool aInRow = false) {
  // Adding a widget to the layout makes this box its parent. Radio buttons exclude each other
  // among siblings, so buttons passed in together form a group of their own, apart from other
  // radio buttons in the surrounding group box.
  auto* box = new QWidget(aParent);
  QBoxLayout* layout = aInRow ? static_cast<QBoxLayout*>(new QHBoxLayout(box)) : new QVBoxLayout(box);
  layout->setContentsMargins(20, 0, 0, 0);
  for (QWidget* w : aWidgets) layout->addWidget(w);
  if (aInRow) layout->addStretch(1);
  return box;
}

}  // namespace

// --- paste special

TPasteSpecialForm::TPasteSpecialForm(QWidget* aOwner) : TQSBaseForm(aOwner) {
  setObjectName("PasteSpecialForm");
  setWindowTitle("Paste Special");
  auto* destination = new QGroupBox(" &Destination ", this);
  rbSelectedGlyphs = new QRadioButton("&Selected glyphs", destination);
  rbSameName = new QRadioButton("&Glyphs with same name", destination);
  cbAddNonMatching = new QCheckBox("Add non-matching", destination);
  rbNewGlyphs = new QRadioButton("Ne&w glyphs", destination);
  cbIgnoreMatching = new QCheckBox("Ignore matching", destination);
  auto* destinationLayout = new QVBoxLayout(destination);
  destinationLayout->addWidget(rbSelectedGlyphs);
  destinationLayout->addWidget(rbSameName);
  destinationLayout->addWidget(IndentedBelow(destination, {cbAddNonMatching}));
  destinationLayout->addWidget(rbNewGlyphs);
  destinationLayout->addWidget(IndentedBelow(destination, {cbIgnoreMatching}));
  destinationLayout->addStretch(1);

  auto* data = new QGroupBox(" &Data ", this);
  cbGlyphName = new QCheckBox("Glyph &name", data);
  cbCodepoints = new QCheckBox("Co&de-points", data);
  rbKeepCodepoints = new QRadioButton("Keep same code-points", data);
  rbOverruleCodepoints = new QRadioButton("Overrule same code-points", data);
  rbAddCodepoints = new QRadioButton("Add code-points", data);
  cbColor = new QCheckBox("&Color (COLR, SVG)", data);
  cbNoteTagExport = new QCheckBox("Note, tag, and &export", data);
  cbOTClass = new QCheckBox("O&T Class (base, ligature, mark)", data);
  cbMask = new QCheckBox("Mas&k", data);
  cbOutline = new QCheckBox("&Outline", data);
  cbDecompose = new QCheckBox("Decompose composites", data);
  cbMetrics = new QCheckBox("&Metrics", data);
  const char* metricNames[7] = {"LSB", "RSB", "AW", "TSB", "BSB", "AH", "ORG"};
  // The array index is also the bit number in PasteSpecialMetricsOption and the value cast to
  // TMetricsPropertyFlag, so these names can't be reordered without changing the meaning of stored
  // settings and of the flags handed to the paste.
  for (int i = 0; i < 7; ++i) cbMetric[i] = new QCheckBox(metricNames[i], data);
  // ORG is hidden from the user but stays a working member of the array: Initialize still loads
  // bit 6 into it, and Finalize and GetPasteMetricsOption still read it.
  cbMetric[6]->setVisible(false);
  cbAnchors = new QCheckBox("&Anchors", data);
  cbExpressions = new QCheckBox("E&xpressions", data);
  cbAllLayers = new QCheckBox("All &layers", data);
  auto* dataLayout = new QVBoxLayout(data);
  dataLayout->addWidget(cbGlyphName);
  dataLayout->addWidget(cbCodepoints);
  dataLayout->addWidget(IndentedBelow(data, {rbKeepCodepoints, rbOverruleCodepoints, rbAddCodepoints}));
  dataLayout->addWidget(cbColor);
  dataLayout->addWidget(cbNoteTagExport);
  dataLayout->addWidget(cbOTClass);
  dataLayout->addWidget(cbMask);
  dataLayout->addWidget(cbOutline);
  dataLayout->addWidget(IndentedBelow(data, {cbDecompose}));
  dataLayout->addWidget(cbMetrics);
  dataLayout->addWidget(IndentedBelow(data, {cbMetric[0], cbMetric[1], cbMetric[2], cbMetric[3], cbMetric[4],
                                             cbMetric[5], cbMetric[6]},
                                      true));
  dataLayout->addWidget(cbAnchors);
  dataLayout->addWidget(cbExpressions);
  dataLayout->addWidget(cbAllLayers);

  btnOK = new QPushButton("OK", this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);
  btnHelp = new QPushButton("&Help", this);
  auto* groups = new QHBoxLayout;
  groups->addWidget(destination);
  groups->addWidget(data, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(groups);
  layout->addLayout(DialogButtonRow({btnOK, btnCancel, btnHelp}));
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // These six buttons are the ones on which UpdateControls bases the enabled state of other
  // controls. A new dependent control needs its master added here too, or it keeps a stale state
  // until another of them is toggled.
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{rbSelectedGlyphs, rbSameName, rbNewGlyphs,
                                                                   cbCodepoints, cbOutline, cbMetrics})
    connect(b, &QAbstractButton::toggled, this, [this] { UpdateControls(); });
  rbSelectedGlyphs->setChecked(true);
  rbKeepCodepoints->setChecked(true);
  UpdateControls();
  ApplySystemFontToControl(this, 0);
}

// Dependent controls are only disabled, not unticked, so a choice comes back when its master is
// ticked again. The getters therefore test the master first and don't rely on a disabled box being
// off.
void TPasteSpecialForm::UpdateControls() {
  cbAddNonMatching->setEnabled(rbSameName->isChecked());
  cbIgnoreMatching->setEnabled(rbNewGlyphs->isChecked());
  for (QRadioButton* b : {rbKeepCodepoints, rbOverruleCodepoints, rbAddCodepoints})
    b->setEnabled(cbCodepoints->isChecked());
  for (QCheckBox* b : cbMetric) b->setEnabled(cbMetrics->isChecked());
  cbDecompose->setEnabled(cbOutline->isChecked());
}

// Fills the controls from the stored choices and has to run before the dialog is shown. Its
// counterpart is Finalize, which writes the same settings back after OK.
void TPasteSpecialForm::Initialize(bool) {
  const TAppSettings& s = AppSettings();
  // The number is a TPasteDestination written by Finalize. Each radio button with a sub-option
  // covers two values: 1 and 2 are the same-name button without and with "Add non-matching", 3 and
  // 4 the new-glyphs button without and with "Ignore matching". Zero or an unknown value falls
  // back to the selected glyphs.
  switch (s.PasteSpecialDestination) {
    case 1:
    case 2:
      rbSameName->setChecked(true);
      cbAddNonMatching->setChecked(s.PasteSpecialDestination == 2);
      break;
    case 3:
    case 4:
      rbNewGlyphs->setChecked(true);
      cbIgnoreMatching->setChecked(s.PasteSpecialDestination == 4);
      break;
    default:
      rbSelectedGlyphs->setChecked(true);
  }
  cbGlyphName->setChecked(s.PasteSpecialGlyphName);
  cbNoteTagExport->setChecked(s.PasteSpecialNoteTagExport);
  cbOTClass->setChecked(s.PasteSpecialGlyphOTType);
  cbExpressions->setChecked(s.PasteSpecialExpressions);
  cbColor->setChecked(s.PasteSpecialColorOutlines);
  cbCodepoints->setChecked(s.PasteSpecialCodepoints);
  // Keep is ticked first as the fallback, so a stored option other than 1 or 2 still leaves
  // exactly one of the three buttons on.
  rbKeepCodepoints->setChecked(true);
  if (s.PasteSpecialCodepointsOption == 1) rbOverruleCodepoints->setChecked(true);
  if (s.PasteSpecialCodepointsOption == 2) rbAddCodepoints->setChecked(true);
  cbAllLayers->setChecked(s.PasteSpecialAllLayers);
  cbOutline->setChecked(s.PasteSpecialOutlineData);
  cbDecompose->setChecked(s.PasteSpecialOutlineDecompose);
  cbMetrics->setChecked(s.PasteSpecialMetrics);
  // The shift binds tighter than the &, so this tests bit i. A stored 5 is binary 101 and ticks
  // bits 0 and 2, which are LSB and AW.
  for (int i = 0; i < 7; ++i) cbMetric[i]->setChecked((s.PasteSpecialMetricsOption >> i & 1) != 0);
  cbAnchors->setChecked(s.PasteSpecialAnchors);
  cbMask->setChecked(s.PasteSpecialMask);
  UpdateControls();
}

// Stores the choices for the next time the dialog opens. The callback calls it only after OK, so a
// cancelled dialog leaves the stored choices as they were.
void TPasteSpecialForm::Finalize() {
  TAppSettings& s = AppSettings();
  s.PasteSpecialDestination = static_cast<int32_t>(GetPasteDestination());
  s.PasteSpecialGlyphName = cbGlyphName->isChecked();
  s.PasteSpecialNoteTagExport = cbNoteTagExport->isChecked();
  s.PasteSpecialGlyphOTType = cbOTClass->isChecked();
  s.PasteSpecialExpressions = cbExpressions->isChecked();
  s.PasteSpecialColorOutlines = cbColor->isChecked();
  s.PasteSpecialCodepoints = cbCodepoints->isChecked();
  // The numbers 0, 1 and 2 stand for keep, overrule and add, the same coding that Initialize
  // reads; they are not taken from TCharacterPropertyFlag.
  s.PasteSpecialCodepointsOption = rbAddCodepoints->isChecked() ? 2 : rbOverruleCodepoints->isChecked() ? 1 : 0;
  s.PasteSpecialAllLayers = cbAllLayers->isChecked();
  s.PasteSpecialOutlineData = cbOutline->isChecked();
  s.PasteSpecialOutlineDecompose = cbDecompose->isChecked();
  s.PasteSpecialMetrics = cbMetrics->isChecked();
  int32_t bits = 0;
  for (int i = 0; i < 7; ++i)
    if (cbMetric[i]->isChecked()) bits |= 1 << i;
  // With Metrics unticked, zero is stored in place of the single ticks, so the next dialog opens
  // with every metric box off. With it ticked, LSB and RSB alone give 1 + 2 = 3.
  s.PasteSpecialMetricsOption = cbMetrics->isChecked() ? bits : 0;
  s.PasteSpecialAnchors = cbAnchors->isChecked();
  s.PasteSpecialMask = cbMask->isChecked();
}

// Folds the radio button and its sub-option into one value. Each sub-option is read only under its
// own radio button, so a tick left in a disabled box has no effect.
TPasteDestination TPasteSpecialForm::GetPasteDestination() const {
  if (rbSameName->isChecked())
    return cbAddNonMatching->isChecked() ? TPasteDestination::pdGlyphsSameNameAndNonMatching
                                         : TPasteDestination::pdGlyphsSameName;
  if (rbNewGlyphs->isChecked())
    return cbIgnoreMatching->isChecked() ? TPasteDestination::pdNewGlyphsAndIgnoreMatching
                                         : TPasteDestination::pdNewGlyphs;
  return TPasteDestination::pdSelection;
}

// Turns the ticks into the set of glyph properties to paste. Code-points are not part of it; they
// travel separately through GetPasteCharacterOption, and the single metrics through
// GetPasteMetricsOption.
TGlyphPropertyFlags TPasteSpecialForm::GetPasteGlyphOption() const {
  using G = TGlyphPropertyFlag;
  TGlyphPropertyFlags flags;
  // Exactly one of the two layer flags is set, so the receiver can tell the active layer from all
  // layers without a default case.
  flags.Include(cbAllLayers->isChecked() ? G::gpAllLayers : G::gpActiveLayer);
  if (cbGlyphName->isChecked()) flags.Include(G::gpfName);
  if (cbNoteTagExport->isChecked()) flags.Include(G::gpNoteTagExport);
  if (cbOTClass->isChecked()) flags.Include(G::gpType);
  if (cbColor->isChecked()) flags.Include(G::gpOutlineColor);
  if (cbExpressions->isChecked()) flags.Include(G::gpExpressions);
  if (cbOutline->isChecked()) {
    flags.Include(G::gpOutline);
    // Decomposing is nested under Outline because its box keeps its tick while disabled; without
    // the nesting, an unticked Outline could still ask for decomposed outlines.
    if (cbDecompose->isChecked()) flags.Include(G::gpOutlineDecomposed);
  }
  if (cbMetrics->isChecked()) flags.Include(G::gpMetrics);
  if (cbMask->isChecked()) flags.Include(G::gpMask);
  if (cbAnchors->isChecked()) flags.Include(G::gpAnchors);
  return flags;
}

// The single metrics, or an empty set when Metrics is off, whatever the boxes below it show. The
// loop index is cast straight to TMetricsPropertyFlag, so the boxes have to follow the order of
// that enum.
TMetricsPropertyFlags TPasteSpecialForm::GetPasteMetricsOption() const {
  TMetricsPropertyFlags flags;
  if (!cbMetrics->isChecked()) return flags;
  for (int i = 0; i < 7; ++i)
    if (cbMetric[i]->isChecked()) flags.Include(static_cast<TMetricsPropertyFlag>(i));
  return flags;
}

// The three radio buttons always have one ticked, even while they are disabled, so the Codepoints
// box has to be tested first; otherwise unticking it would still paste code-points.
TCharacterPropertyFlag TPasteSpecialForm::GetPasteCharacterOption() const {
  if (!cbCodepoints->isChecked()) return TCharacterPropertyFlag::cpfNone;
  if (rbAddCodepoints->isChecked()) return TCharacterPropertyFlag::cpfAdd;
  if (rbOverruleCodepoints->isChecked()) return TCharacterPropertyFlag::cpfOverrule;
  if (rbKeepCodepoints->isChecked()) return TCharacterPropertyFlag::cpfKeep;
  return TCharacterPropertyFlag::cpfNone;
}

// --- glyph-property export

namespace {

// A column's position here is its bit in TGlyphColumns and in the stored
// ExportGlyphPropertiesColumns. A new name in the middle would shift the later bits and change
// what stored settings select.
constexpr const char* kExportColumnNames[9] = {"Glyph index",   "Code-point", "Character", "Glyph name", "Unicode block",
                                               "Script",        "LSB",        "RSB",       "AW"};

}  // namespace

TExportGlyphPropertiesForm::TExportGlyphPropertiesForm(QWidget* aOwner) : TQSBaseForm(aOwner) {
  setObjectName("ExportGlyphPropertiesForm");
  setWindowTitle("Export Glyph Properties");
  auto* scope = new QGroupBox("Scope", this);
  const char* scopeNames[4] = {"Current selection", "Entire font", "Marked for Desktop export",
                               "Marked for Web export"};
  auto* scopeLayout = new QVBoxLayout(scope);
  for (int i = 0; i < 4; ++i) {
    rbScope[i] = new QRadioButton(scopeNames[i], scope);
    scopeLayout->addWidget(rbScope[i]);
  }
  cbExcludeUnencoded = new QCheckBox("Exclude unencoded glyphs", scope);
  cbExcludePUA = new QCheckBox("Exclude private use areas", scope);
  scopeLayout->addWidget(cbExcludeUnencoded);
  scopeLayout->addWidget(cbExcludePUA);

  auto* format = new QGroupBox("Format", this);
  rbFlatList = new QRadioButton("Flat list", format);
  rbCondensed = new QRadioButton("Condensed code-point ranges", format);
  auto* formatLayout = new QVBoxLayout(format);
  formatLayout->addWidget(rbFlatList);
  formatLayout->addWidget(rbCondensed);

  gbColumns = new QGroupBox("Columns", this);
  lbColumns = new QListWidget(gbColumns);
  // One checkable row per column, in the order of the name table. The rows start unticked so that
  // each shows its box at once; the stored choice is applied further down.
  for (const char* name : kExportColumnNames) {
    auto* item = new QListWidgetItem(name, lbColumns);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  cbIncludeColumnNames = new QCheckBox("Include column names", gbColumns);
  auto* columnsLayout = new QVBoxLayout(gbColumns);
  columnsLayout->addWidget(lbColumns);
  columnsLayout->addWidget(cbIncludeColumnNames);

  gbOrdering = new QGroupBox("Ordering", this);
  rbByCodePoint = new QRadioButton("By code point", gbOrdering);
  rbByGlyphOrder = new QRadioButton("By glyph order", gbOrdering);
  auto* orderingLayout = new QVBoxLayout(gbOrdering);
  orderingLayout->addWidget(rbByCodePoint);
  orderingLayout->addWidget(rbByGlyphOrder);

  gbFormatting = new QGroupBox("Formatting", this);
  cbSeparator = new QComboBox(gbFormatting);
  cbSeparator->addItems({"Comma", "Semicolon", "Tab", "Custom"});
  edCustomSeparator = new QLineEdit(gbFormatting);
  edCustomSeparator->setMaxLength(1);
  edCustomSeparator->setMaximumWidth(40);
  cbEnclosure = new QComboBox(gbFormatting);
  cbEnclosure->addItems({"Nothing", "Double quote (\")", "Single quote (')"});
  auto* separatorRow = new QHBoxLayout;
  separatorRow->addWidget(cbSeparator, 1);
  separatorRow->addWidget(edCustomSeparator);
  auto* formattingLayout = new QFormLayout(gbFormatting);
  formattingLayout->addRow("Separator", separatorRow);
  formattingLayout->addRow("Columns enclosed with", cbEnclosure);

  auto* output = new QGroupBox("Output", this);
  rbClipboard = new QRadioButton("Copy to clipboard", output);
  rbFile = new QRadioButton("Save to file", output);
  auto* outputLayout = new QVBoxLayout(output);
  outputLayout->addWidget(rbClipboard);
  outputLayout->addWidget(rbFile);

  btnOK = new QPushButton("OK", this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);
  auto* left = new QVBoxLayout;
  left->addWidget(scope);
  left->addWidget(format);
  left->addWidget(output);
  left->addStretch(1);
  auto* right = new QVBoxLayout;
  right->addWidget(gbColumns, 1);
  right->addWidget(gbOrdering);
  right->addWidget(gbFormatting);
  auto* columns = new QHBoxLayout;
  columns->addLayout(left);
  columns->addLayout(right, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns);
  layout->addLayout(DialogButtonRow({btnOK, btnCancel}));
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  for (QRadioButton* b : {rbFlatList, rbCondensed, rbClipboard, rbFile})
    connect(b, &QRadioButton::toggled, this, [this] { UpdateControls(); });
  connect(cbSeparator, &QComboBox::currentIndexChanged, this, [this] { UpdateControls(); });

  // The last choices.
  const TAppSettings& s = AppSettings();
  // The stored number is used as an array index, so it is clamped: a setting of 7 ticks the last
  // button, and a negative one the first. It was written as a TExportScope value, so the buttons
  // have to stand in the order of that enum.
  rbScope[std::clamp(s.ExportGlyphPropertiesScope, 0, 3)]->setChecked(true);
  (s.ExportGlyphPropertiesExportFormat == 1 ? rbCondensed : rbFlatList)->setChecked(true);
  (s.ExportGlyphPropertiesOrdering == 1 ? rbByGlyphOrder : rbByCodePoint)->setChecked(true);
  (s.ExportGlyphPropertiesFileFormat == 1 ? rbFile : rbClipboard)->setChecked(true);
  // Bit i ticks row i. A stored 10 is 2 + 8, bits 1 and 3, and ticks "Code-point" and "Glyph
  // name".
  for (int i = 0; i < lbColumns->count(); ++i)
    lbColumns->item(i)->setCheckState((s.ExportGlyphPropertiesColumns >> i & 1) ? Qt::Checked : Qt::Unchecked);
  cbIncludeColumnNames->setChecked(s.ExportGlyphPropertiesIncludeColumnNames);
  cbExcludeUnencoded->setChecked(s.ExportGlyphPropertiesExcludeUnencoded);
  cbExcludePUA->setChecked(s.ExportGlyphPropertiesExcludePUA);
  // The delimiter is stored as a character and finds its entry by value. Comma and semicolon have
  // entries of their own, other characters above 0x1F go to Custom, and control characters, zero
  // included, select Tab. So '|' (0x7C) shows as Custom with "|" in the edit, and '\t' (0x09) as
  // Tab.
  const char32_t delimiter = s.ExportGlyphPropertiesDelimiter;
  if (delimiter == U',') {
    cbSeparator->setCurrentIndex(0);
  } else if (delimiter == U';') {
    cbSeparator->setCurrentIndex(1);
  } else if (delimiter > 0x1F) {
    cbSeparator->setCurrentIndex(3);
    edCustomSeparator->setText(QString::fromUcs4(&delimiter, 1));
  } else {
    cbSeparator->setCurrentIndex(2);
  }
  // The index doubles as the stored enclosure value. The clamp keeps a value out of range from
  // leaving the box without a selection.
  cbEnclosure->setCurrentIndex(std::clamp(s.ExportGlyphPropertiesEnclosure, 0, 2));
  UpdateControls();
  ApplySystemFontToControl(this, 0);
}

// Columns, ordering and formatting apply to the flat list only, so condensed ranges disable all
// three groups. A child of a disabled group stays disabled in Qt, so the custom separator needs to
// test only its own condition, entry 3.
void TExportGlyphPropertiesForm::UpdateControls() {
  const bool flat = rbFlatList->isChecked();
  gbColumns->setEnabled(flat);
  gbOrdering->setEnabled(flat);
  gbFormatting->setEnabled(flat);
  edCustomSeparator->setEnabled(cbSeparator->currentIndex() == 3);
}

// "Entire font", button 1, is not tested but is what remains when none of the other three is
// ticked.
TExportScope TExportGlyphPropertiesForm::Scope() const {
  if (rbScope[0]->isChecked()) return TExportScope::esSelection;
  if (rbScope[2]->isChecked()) return TExportScope::esMarkedForExportDesktop;
  if (rbScope[3]->isChecked()) return TExportScope::esMarkedForExportWeb;
  return TExportScope::esEntireFont;
}

TExportFormat TExportGlyphPropertiesForm::ExportFormat() const {
  return rbFlatList->isChecked() ? TExportFormat::efFlatList : TExportFormat::efCondensedRanges;
}

TExportOrdering TExportGlyphPropertiesForm::Ordering() const {
  return rbByCodePoint->isChecked() ? TExportOrdering::eoByCodePoint : TExportOrdering::eoByGlyphOrder;
}

TExportFileFormat TExportGlyphPropertiesForm::FileFormat() const {
  return rbClipboard->isChecked() ? TExportFileFormat::ffClipboard : TExportFileFormat::ffFile;
}

// Builds the bit set from the ticked rows, the reverse of the loop in the constructor: rows 0 and
// 3 ticked give 1 + 8 = 9.
TGlyphColumns TExportGlyphPropertiesForm::Columns() const {
  TGlyphColumns columns = 0;
  for (int i = 0; i < lbColumns->count(); ++i)
    if (lbColumns->item(i)->checkState() == Qt::Checked) columns |= 1u << i;
  return columns;
}

// Gives the character itself, not the entry's index, since that is what the settings store. A
// semicolon typed under Custom therefore comes back as the Semicolon entry the next time the
// dialog opens.
char32_t TExportGlyphPropertiesForm::Delimiter() const {
  switch (cbSeparator->currentIndex()) {
    case 0:
      return U',';
    case 1:
      return U';';
    case 2:
      return U'\t';
    default: {
      // Custom with an empty edit falls back to the comma. The conversion to UCS-4 yields a full
      // code point, which fits the char32_t of the options and settings.
      const QList<uint> custom = edCustomSeparator->text().toUcs4();
      return custom.isEmpty() ? U',' : static_cast<char32_t>(custom.first());
    }
  }
}

TExportFieldEnclosure TExportGlyphPropertiesForm::Enclosure() const {
  switch (cbEnclosure->currentIndex()) {
    case 1:
      return TExportFieldEnclosure::feDoubleQuote;
    case 2:
      return TExportFieldEnclosure::feSingleQuote;
    default:
      return TExportFieldEnclosure::feNone;
  }
}

// Collects the choices in one record for the exporter. It reads the controls live, so it has to be
// called while the form still exists; the callback does so right after exec returns.
TExportOptions TExportGlyphPropertiesForm::Options() const {
  TExportOptions options;
  options.Scope = Scope();
  options.FormatKind = ExportFormat();
  options.Ordering = Ordering();
  options.FileFormat = FileFormat();
  options.Columns = Columns();
  options.IncludeColumnNames = IncludeColumnNames();
  options.ExcludeUnencoded = ExcludeUnencodedGlyphs();
  options.ExcludePUA = ExcludePUA();
  options.Delimiter = Delimiter();
  options.Enclosure = Enclosure();
  // The path is passed on only for file output. It was set by btnOKClick before the form closed,
  // so calling this earlier would give an empty or outdated path.
  if (options.FileFormat == TExportFileFormat::ffFile) options.OutputPath = SaveFileName;
  return options;
}

// For file output the file is chosen before the dialog closes. The separator decides the suggested
// name, filter and extension: Tab gives .tsv, every other separator .csv.
void TExportGlyphPropertiesForm::btnOKClick() {
  if (rbFile->isChecked()) {
    const bool tab = cbSeparator->currentIndex() == 2;
    std::string fileName = tab ? "GlyphProperties.tsv" : "GlyphProperties.csv";
    const std::string filter =
        tab ? "TSV files (*.tsv)|*.tsv|All files (*.*)|*.*" : "CSV files (*.csv)|*.csv|All files (*.*)|*.*";
    // Cancelling the file dialog, or having no chooser set, returns before anything is stored or
    // accepted, so the form stays open with its choices intact. fileName goes in as the suggestion
    // and comes back as the chosen path.
    if (!fChooseSaveFile || !fChooseSaveFile(filter, tab ? "tsv" : "csv", fileName)) return;
    SaveFileName = fileName;
  }
  StoreSettings();
  accept();
}

// Enum values are stored as plain numbers. The constructor compares format, ordering and file
// format with 1 and uses the scope and enclosure as indexes, so renumbering one of these enums
// would make old settings select other buttons.
void TExportGlyphPropertiesForm::StoreSettings() const {
  TAppSettings& s = AppSettings();
  s.ExportGlyphPropertiesScope = static_cast<int32_t>(Scope());
  s.ExportGlyphPropertiesExportFormat = static_cast<int32_t>(ExportFormat());
  s.ExportGlyphPropertiesOrdering = static_cast<int32_t>(Ordering());
  s.ExportGlyphPropertiesFileFormat = static_cast<int32_t>(FileFormat());
  s.ExportGlyphPropertiesColumns = static_cast<int32_t>(Columns());
  s.ExportGlyphPropertiesIncludeColumnNames = IncludeColumnNames();
  s.ExportGlyphPropertiesExcludeUnencoded = ExcludeUnencodedGlyphs();
  s.ExportGlyphPropertiesExcludePUA = ExcludePUA();
  s.ExportGlyphPropertiesDelimiter = Delimiter();
  s.ExportGlyphPropertiesEnclosure = static_cast<int32_t>(Enclosure());
}

// --- glyph names

namespace {

constexpr int kGlyphNameHistoryLength = 15;
constexpr int kGlyphNameRowHeight = 28;  // at 96 pixels per inch

constexpr TSnippetRec sFormGlyphNamesEdit{"FormGlyphNamesEdit", "Edit Glyph Names"};
constexpr TSnippetRec sFormGlyphNamesFindReplace{"FormGlyphNamesFindReplace", "Find and Replace Glyph Names"};
constexpr TSnippetRec sFormGlyphNamesEditing{"FormGlyphNamesEditing", "Editing %d glyph names"};
constexpr TSnippetRec sFormGlyphNamesChanging{"FormGlyphNamesChanging", "Changing %d out of %d"};

// Declares the texts once per run, when the first glyph name form is made. The function-local
// static runs its initializer a single time, so later forms pass straight through.
void DeclareGlyphNameSnippets() {
  static const bool declared = [] {
    for (const TSnippetRec* snippet :
         {&sFormGlyphNamesEdit, &sFormGlyphNamesFindReplace, &sFormGlyphNamesEditing, &sFormGlyphNamesChanging})
      DeclareSnippet(*snippet);
    return true;
  }();
  (void)declared;
}

// The "Index" column: the glyph's default-master layer drawn in the row's
// text colour, then its index.
class TGlyphNameIndexDelegate : public QStyledItemDelegate {
public:
  // The delegate gets the addresses of the form's container pointer and row list, not their
  // values, because it is made in the form's constructor, before Initialize and FillList set them.
  // Both members therefore have to outlive the list that owns the delegate.
  TGlyphNameIndexDelegate(QTreeWidget* aList, const TFontContainer* const* aFont, const std::vector<int32_t>* aRows)
      : QStyledItemDelegate(aList), fList(aList), fFont(aFont), fRows(aRows) {}

  // Paints in three steps: the style draws the cell without text, the glyph goes on top, and the
  // index follows to its right. Drawing the index last lets its position depend on the width of
  // the glyph.
  void paint(QPainter* aPainter, const QStyleOptionViewItem& aOption, const QModelIndex& aIndex) const override {
    QStyleOptionViewItem option = aOption;
    initStyleOption(&option, aIndex);
    const QString text = option.text;
    // The text is saved and cleared before the style draws, so the style paints only the
    // background and selection; otherwise the index would appear twice, once beneath the glyph.
    option.text.clear();
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &option, aPainter, option.widget);
    // The highlighted text colour is used only when the row is selected and the cell or the list
    // has the focus. A selected row in an unfocused list keeps the normal text colour.
    const bool highlighted = (option.state & QStyle::State_Selected) && (option.state & QStyle::State_HasFocus ||
                                                                          fList->hasFocus());
    const QColor colour = option.palette.color(highlighted ? QPalette::HighlightedText : QPalette::Text);
    const QRect cell = option.rect;
    const double ppiScale = fList->logicalDpiX() / 96.0;
    // This start, 4 pixels in at 96 pixels per inch, holds for a row without a glyph picture and
    // is replaced below once a glyph has been drawn.
    int textLeft = cell.left() + static_cast<int>(std::lround(4 * ppiScale));
    const int row = aIndex.row();
    const TFontContainer* font = *fFont;
    // The row is checked against fRows before it is used as an index. Without a container, an
    // entry, a default master layer or a positive em size, only the index is drawn.
    if (font && row >= 0 && static_cast<size_t>(row) < fRows->size()) {
      TGlyphContainer* glyph = font->Items((*fRows)[static_cast<size_t>(row)]);
      TGlyphLayerMaster* layer = glyph ? glyph->Layers().DefaultMaster() : nullptr;
      const int32_t unitsPerEm = font->GlobalMetrics().fUnitsPerEm;
      if (layer && unitsPerEm > 0) {
        // The em takes three quarters of the row height: 28 pixels and 1000 units per em give 21 /
        // 1000 = 0.021 pixels per unit. The check above keeps a zero em size out of this division.
        const double scale = cell.height() * 0.75 / unitsPerEm;
        const double inkLeft = layer->Outline().HasOutlines() ? layer->Outline().BoundingBoxInk().Left : 0.0;
        const double left = cell.left() + std::lround(8 * ppiScale) + 2;
        TOutlineDrawOptions o;
        const_cast<TFontContainer*>(font)->InitOutlineDrawOptions(o, fList->logicalDpiX(), false, true,
                                                                  TGlyphOutlineMode::gomFMX_Winding,
                                                                  TGlyphDrawMode::gdmColorIfAvailable);
        o.DrawLine = false;
        o.FillColor = colour.rgba();
        TOutlinePositionScaleTransformData transform;
        transform.Layer = layer->GetBaseLayer();
        // Moving the origin back by the scaled ink edge makes the pictures line up at their
        // visible left side, whatever their side bearings. The baseline lies at 70 % of the
        // height, about 20 pixels down in a row of 28, which leaves room for descenders.
        transform.Origin = {static_cast<float>(left - inkLeft * scale),
                            static_cast<float>(cell.top() + std::lround(cell.height() * 0.7))};
        transform.Scale = scale;
        aPainter->save();
        aPainter->setClipRect(cell);
        {
          // Canvas and scene draw through aPainter, so they are confined to this block and end
          // before restore puts the painter's state back. The size reaches from the painter's
          // origin to the far corner of the cell; QRect's right and bottom are inclusive, hence
          // the + 1.
          const std::unique_ptr<TCanvas> canvas = CreateQtPainterCanvas(*aPainter, cell.right() + 1, cell.bottom() + 1);
          TCanvasScene scene(*canvas);
          layer->DrawOnBitmap(*canvas, o, transform);
        }
        aPainter->restore();
        // The index starts at least 32 pixels after the glyph's left edge, so that indexes of
        // narrow glyphs line up, and further right for wide ones. At 0.021 pixels per unit, an
        // advance of 600 gives 13 + 4 = 17 and the text stays at 32; an advance of 2000 gives 42 +
        // 4 = 46 and pushes it on.
        const int advance = static_cast<int>(std::lround(layer->Metrics().ValueAW() * scale)) + 4;
        textLeft = static_cast<int>(left) + std::max(static_cast<int>(std::lround(32 * ppiScale)), advance);
      }
    }
    aPainter->save();
    aPainter->setPen(colour);
    // The width is held at zero or more, since a wide glyph in a narrow column can put textLeft
    // beyond the right edge of the cell.
    aPainter->drawText(QRect(textLeft, cell.top(), std::max(0, cell.right() - textLeft), cell.height()),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    aPainter->restore();
  }

  // Scales the row height with the screen: 28 pixels at 96 pixels per inch become 42 at 144. The
  // list uses uniform row heights, so this height serves for all its rows.
  QSize sizeHint(const QStyleOptionViewItem& aOption, const QModelIndex& aIndex) const override {
    QSize size = QStyledItemDelegate::sizeHint(aOption, aIndex);
    size.setHeight(static_cast<int>(std::lround(kGlyphNameRowHeight * fList->logicalDpiY() / 96.0)));
    return size;
  }

private:
  QTreeWidget* fList;
  const TFontContainer* const* fFont;
  const std::vector<int32_t>* fRows;
};

// The history is stored as one string with an entry per line. Skipping empty parts makes an empty
// setting an empty list and not a single blank entry.
QStringList GlyphNameHistory(const std::string& aLines) {
  return QString::fromStdString(aLines).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The box's text first in its history, at most 15 entries, as lines.
std::string StoreGlyphNameHistory(QComboBox* aBox) {
  // Takes the entries out of the box, moves the current text to the front and drops the oldest
  // from the end. With "a", "b", "c" in the box and "b" as its text, the result is "b", "a", "c";
  // an empty text leaves the order alone.
  QStringList items;
  for (int i = 0; i < aBox->count(); ++i) items << aBox->itemText(i);
  const QString text = aBox->currentText();
  if (!text.isEmpty()) {
    // The old copies go before the text is put in front, so reusing an entry moves it up without
    // taking a second place among the 15.
    items.removeAll(text);
    items.prepend(text);
  }
  while (items.size() > kGlyphNameHistoryLength) items.removeLast();
  return items.join(QLatin1Char('\n')).toStdString();
}

}  // namespace

// Creates both panels, the find and replace boxes and the free text area; Initialize then shows
// one of them. The list of new names is common to both, and every input leads to UpdateNewNames,
// so the user sees the result while typing.
TGlyphNameForm::TGlyphNameForm(QWidget* aOwner) : TQSBaseForm(aOwner) {
  DeclareGlyphNameSnippets();
  setObjectName("GlyphNameForm");
  setWindowTitle("Change Glyph Names");
  pnFindReplace = new QWidget(this);
  cbFind = new QComboBox(pnFindReplace);
  cbFind->setEditable(true);
  cbFind->lineEdit()->setMaxLength(2048);
  cbReplace = new QComboBox(pnFindReplace);
  cbReplace->setEditable(true);
  cbReplace->lineEdit()->setMaxLength(512);
  btnPattern = new QPushButton("+", pnFindReplace);
  btnPattern->setMaximumWidth(32);
  auto* options = new QGroupBox("Options", pnFindReplace);
  cbCaseSensitive = new QCheckBox("&Case sensitive", options);
  cbRegularExpressions = new QCheckBox("Regular e&xpressions", options);
  auto* optionsLayout = new QVBoxLayout(options);
  optionsLayout->addWidget(cbCaseSensitive);
  optionsLayout->addWidget(cbRegularExpressions);
  auto* scope = new QGroupBox(" Scope ", pnFindReplace);
  rbGlobal = new QRadioButton("&Global (all glyphs)", scope);
  rbSelected = new QRadioButton("&Selected glyphs", scope);
  auto* scopeLayout = new QVBoxLayout(scope);
  scopeLayout->addWidget(rbGlobal);
  scopeLayout->addWidget(rbSelected);
  auto* findLabel = new QLabel("&Text to find:", pnFindReplace);
  findLabel->setBuddy(cbFind);
  auto* replaceLabel = new QLabel("&Replace with:", pnFindReplace);
  replaceLabel->setBuddy(cbReplace);
  auto* findLayout = new QGridLayout(pnFindReplace);
  findLayout->setContentsMargins(0, 0, 0, 0);
  findLayout->addWidget(findLabel, 0, 0);
  findLayout->addWidget(cbFind, 0, 1);
  findLayout->addWidget(btnPattern, 0, 2);
  findLayout->addWidget(replaceLabel, 1, 0);
  findLayout->addWidget(cbReplace, 1, 1, 1, 2);
  auto* boxes = new QHBoxLayout;
  boxes->addWidget(options);
  boxes->addWidget(scope);
  findLayout->addLayout(boxes, 2, 0, 1, 3);
  // The boxes take the width the labels leave.
  findLayout->setColumnStretch(1, 1);

  pnFreeText = new QWidget(this);
  meNames = new QPlainTextEdit(pnFreeText);
  meNames->setLineWrapMode(QPlainTextEdit::NoWrap);
  auto* freeLayout = new QVBoxLayout(pnFreeText);
  freeLayout->setContentsMargins(0, 0, 0, 0);
  freeLayout->addWidget(meNames);
  lbInstruction = new QLabel(
      "Use the left text area to edit glyph names. You can see the specific changes in the list view at the right "
      "side.",
      this);
  lbInstruction->setWordWrap(true);

  lvGlyphs = new QTreeWidget(this);
  lvGlyphs->setColumnCount(3);
  lvGlyphs->setHeaderLabels({"Index", "Original", "New"});
  lvGlyphs->setRootIsDecorated(false);
  lvGlyphs->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvGlyphs->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvGlyphs->setColumnWidth(0, 80);
  lvGlyphs->setColumnWidth(1, 170);
  lvGlyphs->setColumnWidth(2, 170);
  lvGlyphs->setMinimumWidth(80 + 170 + 170 + 24);
  lvGlyphs->setUniformRowHeights(true);
  // The delegate is a child of the list and goes away with it. It serves column 0 alone; the two
  // name columns keep the default drawing.
  lvGlyphs->setItemDelegateForColumn(0, new TGlyphNameIndexDelegate(lvGlyphs, &fFontContainer, &fRows));
  lbInformation = new QLabel(this);
  btnOK = new QPushButton("&OK", this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton("&Cancel", this);
  btnHelp = new QPushButton("&Help", this);

  auto* lists = new QHBoxLayout;
  lists->addWidget(pnFreeText, 1);
  lists->addWidget(lvGlyphs, 2);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(lbInformation, 1);
  bottom->addLayout(DialogButtonRow({btnOK, btnCancel, btnHelp}));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pnFindReplace);
  layout->addLayout(lists, 1);
  layout->addWidget(lbInstruction);
  layout->addLayout(bottom);
  resize(760, 480);

  auto* patterns = new QMenu(this);
  pmPatterns = patterns;
  const std::pair<const char*, const char*> items[] = {{"start of line ^", "^"},
                                                        {"end of line $", "$"},
                                                        {"matches every vowel [aeiou]", "[aeiou]"},
                                                        {"anything but a,c,e and 0..9 [^ace0..9]", "[^ace0-9]"},
                                                        {"whitespace \\s", "\\s"},
                                                        {"dot \\.", "\\."}};
  // Each action carries its own copy of the pattern text, since the local array is gone by the
  // time the menu is used. Choosing an entry appends its text to what is already in the find box.
  for (const auto& [caption, text] : items)
    patterns->addAction(caption, this, [this, t = QString(text)] {
      cbFind->setEditText(cbFind->currentText() + t);
      btnPattern->setEnabled(cbRegularExpressions->isChecked());
      UpdateNewNames();
    });
  connect(btnPattern, &QPushButton::clicked, this,
          [this, patterns] { patterns->popup(btnPattern->mapToGlobal(btnPattern->rect().bottomLeft())); });
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // The edit text changes both on typing and on picking an entry from the history, so this one
  // signal covers the two ways of input.
  connect(cbFind, &QComboBox::editTextChanged, this, [this] { UpdateNewNames(); });
  connect(cbReplace, &QComboBox::editTextChanged, this, [this] { UpdateNewNames(); });
  connect(cbCaseSensitive, &QCheckBox::toggled, this, [this] { UpdateNewNames(); });
  connect(cbRegularExpressions, &QCheckBox::toggled, this, [this](bool aOn) {
    btnPattern->setEnabled(aOn);
    UpdateNewNames();
  });
  // The clicked signal comes from the user's action and not from setChecked, so the preset in
  // Initialize doesn't fill the list; Initialize calls FillList itself once everything is ready.
  connect(rbGlobal, &QRadioButton::clicked, this, [this] { FillList(); });
  connect(rbSelected, &QRadioButton::clicked, this, [this] { FillList(); });
  connect(meNames, &QPlainTextEdit::textChanged, this, [this] {
    if (!fUpdating) UpdateNewNames();
  });
  ApplySystemFontToControl(this, 0);
}

// Has to be called once before the form is shown. It sets the container, selection and mode first,
// then restores the search options, chooses the panel and scope, and fills the list last, because
// FillList reads all of these.
void TGlyphNameForm::Initialize(TFontContainer* aFontContainer, TSelectedGlyphList* aGlyphList, bool aUseFreeText) {
  fFontContainer = aFontContainer;
  fSelectedGlyphList = aGlyphList;
  fUseFreeText = aUseFreeText;
  const TAppSettings& s = AppSettings();
  // Adding entries to an empty editable box puts the first one into its edit, and setting the
  // check boxes emits signals too. The flag makes UpdateNewNames ignore them until the state is
  // complete.
  fUpdating = true;
  cbFind->addItems(GlyphNameHistory(s.GlyphNamesHistorySearch));
  cbReplace->addItems(GlyphNameHistory(s.GlyphNamesHistoryReplace));
  // Both edits are emptied after the history has been added, so the form opens without a pending
  // replacement while the old entries stay in the drop-down.
  cbFind->setEditText({});
  cbReplace->setEditText({});
  cbCaseSensitive->setChecked(s.GlyphNamesOptionsCS);
  cbRegularExpressions->setChecked(s.GlyphNamesOptionsRE);
  fUpdating = false;
  pnFindReplace->setVisible(!aUseFreeText);
  pnFreeText->setVisible(aUseFreeText);
  lbInstruction->setVisible(aUseFreeText);
  setWindowTitle(DialogText(GetSnippetText(aUseFreeText ? sFormGlyphNamesEdit : sFormGlyphNamesFindReplace)));
  // Without the text area the form needs only the list's width: 444 + 40 = 484 pixels in place of
  // 760. The next line presets the scope: more than one selected glyph means the selection, while
  // one or none means the whole font.
  if (!aUseFreeText) resize(lvGlyphs->minimumWidth() + 40, height());
  (aGlyphList && aGlyphList->Count() > 1 ? rbSelected : rbGlobal)->setChecked(true);
  btnPattern->setEnabled(cbRegularExpressions->isChecked());
  FillList();
}

// Rebuilds fRows, fNewNames and the tree together, so that entry i of each belongs to the same
// glyph. UpdateNewNames, GetNewGlyphNames and the index column rely on this. Names typed in the
// text area are replaced by the current glyph names.
void TGlyphNameForm::FillList() {
  // Clearing and refilling the text area emits textChanged, which would compute names from
  // half-built lists. The flag holds that back until the call at the end.
  fUpdating = true;
  fRows.clear();
  meNames->clear();
  lvGlyphs->clear();
  if (fFontContainer) {
    if (rbSelected->isChecked() && fSelectedGlyphList) {
      // Indexes that are no longer valid in the font are left out here, so the code after this can
      // fetch each listed glyph without a further check.
      for (const int32_t index : fSelectedGlyphList->Indexes())
        if (fFontContainer->ValidGlyphId(index)) fRows.push_back(index);
    } else {
      for (int32_t i = 0; i < fFontContainer->Count(); ++i) fRows.push_back(i);
    }
  }
  // Sized here once, because UpdateNewNames writes by index and doesn't resize it.
  fNewNames.assign(fRows.size(), std::string());
  QStringList lines;
  for (const int32_t index : fRows) {
    const QString name = DialogText(fFontContainer->Items(index)->Name());
    auto* item = new QTreeWidgetItem(lvGlyphs, {QString::number(index), name, QString()});
    (void)item;
    if (fUseFreeText) lines << name;
  }
  if (fUseFreeText) meNames->setPlainText(lines.join(QLatin1Char('\n')));
  meNames->moveCursor(QTextCursor::Start);
  if (lvGlyphs->topLevelItemCount() > 0) lvGlyphs->setCurrentItem(lvGlyphs->topLevelItem(0));
  fUpdating = false;
  UpdateNewNames();
}

// Computes the new name of every listed glyph afresh from its current name, not from the previous
// result, so each change of the input starts clean. The results go to fNewNames, the third column
// and the information line; the font itself isn't touched.
void TGlyphNameForm::UpdateNewNames() {
  if (fUpdating || !fFontContainer) return;
  const QString find = cbFind->currentText();
  const QString replace = cbReplace->currentText();
  const Qt::CaseSensitivity sensitivity = cbCaseSensitive->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
  bool regexValid = false;
  // The pattern is compiled once for the whole list. While the user is still typing, an incomplete
  // pattern such as "[a" is invalid; regexValid then stays false and the names are shown
  // unchanged.
  if (!fUseFreeText && cbRegularExpressions->isChecked() && !find.isEmpty()) {
    QRegularExpression pattern(find, cbCaseSensitive->isChecked() ? QRegularExpression::NoPatternOption
                                                                   : QRegularExpression::CaseInsensitiveOption);
    regexValid = pattern.isValid();
    if (regexValid) fRegex = pattern;
  }
  const QStringList lines = meNames->toPlainText().split(QLatin1Char('\n'));
  // Navy and silver, or their readable kin on a dark list.
  const bool dark = lvGlyphs->palette().color(QPalette::Base).lightness() < 128;
  const QBrush changed(dark ? lvGlyphs->palette().color(QPalette::Link) : QColor(0, 0, 128));
  const QBrush unchanged(dark ? lvGlyphs->palette().color(QPalette::Disabled, QPalette::Text) : QColor(192, 192, 192));
  int changes = 0;
  // Free text goes before the search options, whose controls are hidden in that mode but still
  // hold their stored values.
  for (size_t row = 0; row < fRows.size(); ++row) {
    const QString current = DialogText(fFontContainer->Items(fRows[row])->Name());
    QString name = current;
    if (fUseFreeText) {
      // Line i names row i, and a row beyond the last line keeps its name. With glyphs A, B, C and
      // the text reduced to the lines A and C, row 1 changes from B to C while row 2 stays C.
      if (static_cast<qsizetype>(row) < lines.size()) name = lines[static_cast<qsizetype>(row)];
    } else if (cbRegularExpressions->isChecked()) {
      if (regexValid) name.replace(fRegex, replace);
    } else if (!find.isEmpty()) {
      // Replaces every occurrence, not just the first: finding "a" without case sensitivity and
      // replacing it with "b" turns "Aacute" into "bbcute".
      name.replace(find, replace, sensitivity);
    }
    fNewNames[row] = name.toStdString();
    if (name != current) ++changes;
    // The tree rows were added in the order of fRows, so the row number finds the item without a
    // search.
    if (QTreeWidgetItem* item = lvGlyphs->topLevelItem(static_cast<int>(row))) {
      item->setText(2, name);
      item->setForeground(2, name != current ? changed : unchanged);
    }
  }
  const int rows = static_cast<int>(fRows.size());
  // With 3 of 20 names different the line reads "Changing 3 out of 20"; with none it reads
  // "Editing 20 glyph names". The arguments have to keep the order of the placeholders in the
  // snippet.
  lbInformation->setText(changes > 0 ? DialogText(FormatSnippet(sFormGlyphNamesChanging, {changes, rows}))
                                     : DialogText(FormatSnippet(sFormGlyphNamesEditing, {rows})));
}

// Returns only the glyphs whose name differs, in two lists of equal length where entry i of one
// belongs to entry i of the other. Both are emptied first, so a form without changes yields empty
// lists.
void TGlyphNameForm::GetNewGlyphNames(std::vector<int32_t>& aGlyphs, std::vector<std::string>& aNames) const {
  aGlyphs.clear();
  aNames.clear();
  for (size_t row = 0; row < fRows.size(); ++row)
    if (fNewNames[row] != fFontContainer->Items(fRows[row])->Name()) {
      aGlyphs.push_back(fRows[row]);
      aNames.push_back(fNewNames[row]);
    }
}

// Stores the search options and both histories after OK. In free text mode the find and replace
// boxes are hidden and empty, so their histories go back without a new entry.
void TGlyphNameForm::Finalize() {
  TAppSettings& s = AppSettings();
  s.GlyphNamesHistorySearch = StoreGlyphNameHistory(cbFind);
  s.GlyphNamesHistoryReplace = StoreGlyphNameHistory(cbReplace);
  s.GlyphNamesOptionsCS = cbCaseSensitive->isChecked();
  s.GlyphNamesOptionsRE = cbRegularExpressions->isChecked();
}

// --- formula

TFormulaForm::TFormulaForm(QWidget* aOwner) : TQSBaseForm(aOwner) {
  setObjectName("FormulaForm");
  setWindowTitle("Formula for Constructing Composite Glyph (anchor based)");
  edFormula = new QLineEdit(this);
  edFormula->setObjectName("edFormula");
  edFormula->setMinimumWidth(420);
  auto* label = new QLabel("Formula", this);
  label->setBuddy(edFormula);
  btnOK = new QPushButton("OK", this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);
  btnHelp = new QPushButton("&Help", this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(edFormula);
  layout->addStretch(1);
  layout->addLayout(DialogButtonRow({btnOK, btnCancel, btnHelp}));
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // The default shows a message box over the form. It is a replaceable function, so a caller can
  // take the message elsewhere; btnOKClick also works with none set.
  fShowError = [this](const std::string& aMessage) {
    MessageDlgLocalized(aMessage, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0, this);
  };
  ApplySystemFontToControl(this, 0);
}

// Only an empty formula is refused, and the form then stays open for another try. The syntax is
// not checked here, so the caller has to deal with text that is no formula.
void TFormulaForm::btnOKClick() {
  if (edFormula->text().isEmpty()) {
    if (fShowError) fShowError("Please provide a valid formula.");
    return;
  }
  accept();
}

// aFormula is both the text shown at the start and the result. It is written only after OK, so on
// Cancel the caller keeps its formula and gets false.
bool ShowFormulaDialog(QWidget* aOwner, std::string& aFormula) {
  TFormulaForm form(aOwner);
  form.edFormula->setText(DialogText(aFormula));
  if (form.exec() != QDialog::Accepted) return false;
  aFormula = form.edFormula->text().toStdString();
  return true;
}

// --- the hooks

// "Name|*.a;*.b|Other|*.c" as Qt's name filters ("Name (*.a *.b)").
QStringList DialogNameFilters(const std::string& aFilter) {
  const QStringList parts = QString::fromStdString(aFilter).split(QLatin1Char('|'));
  QStringList filters;
  // Parts are taken in pairs of name and patterns, and a last part without a partner is dropped.
  // "Fonts|*.ttf;*.otf|All" gives the single filter "Fonts (*.ttf *.otf)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    // Both texts are filled in by one call, so a "%2" inside the name is kept as it is and not
    // taken for the second placeholder.
    filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
  }
  return filters;
}

// Used by the export form as well as by the document hook. aFileName holds the suggestion on entry
// and, after OK, the absolute path; on Cancel it is left alone and the result is false.
bool ChooseDocumentSaveFile(QWidget* aOwner, const std::string& aTitle, const std::string& aFilter,
                            const std::string& aDefaultExt, std::string& aFileName) {
  QFileDialog dialog(aOwner, DialogText(aTitle));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(DialogNameFilters(aFilter));
  // Qt appends this extension when the typed name has none, so "names" becomes "names.csv" with
  // the default "csv".
  dialog.setDefaultSuffix(DialogText(aDefaultExt));
  if (!aFileName.empty()) dialog.selectFile(DialogText(aFileName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  aFileName = QFileInfo(dialog.selectedFiles().first()).absoluteFilePath().toStdString();
  return true;
}

// Registers the callbacks with the font manager as static functions, so they serve every document
// and not just one. Each callback returns true only when the user confirmed, and the manager is to
// use the filled-in values only then.
void InstallDocumentDialogs(QWidget* aMainWindow) {
  // Each callback holds its own copy of this guarded pointer. If the main window is destroyed
  // while the callbacks remain, a dialog opens without an owner and not with a dangling one.
  QPointer<QWidget> owner(aMainWindow);
  TTrueTypeFontManager::SetPasteSpecialDialog([owner](bool aSourceVariable, TPasteSpecialChoice& aChoice) {
    TPasteSpecialForm form(owner.data());
    form.Initialize(aSourceVariable);
    if (form.exec() != QDialog::Accepted) return false;
    form.Finalize();
    // The choices are read from the controls, so this has to happen before form goes out of scope
    // at the end of the callback.
    aChoice.Destination = form.GetPasteDestination();
    aChoice.GlyphProperties = form.GetPasteGlyphOption();
    aChoice.MetricsProperties = form.GetPasteMetricsOption();
    aChoice.Characters = form.GetPasteCharacterOption();
    return true;
  });
  TTrueTypeFontManager::SetExportGlyphPropertiesDialog([owner](TExportOptions& aOptions) {
    TExportGlyphPropertiesForm form(owner.data());
    // Capturing the form by reference works because the function is kept in the form itself and
    // can't outlive it. The file dialog is thereby placed over the export dialog and not over the
    // main window.
    form.fChooseSaveFile = [&form](const std::string& aFilter, const std::string& aExt, std::string& aFileName) {
      return ChooseDocumentSaveFile(&form, "Save As", aFilter, aExt, aFileName);
    };
    if (form.exec() != QDialog::Accepted) return false;
    // There is no Finalize step here, since the form's OK handler has already stored the settings
    // and, for file output, the path.
    aOptions = form.Options();
    return true;
  });
  TTrueTypeFontManager::SetGlyphNameDialog([owner](TTrueTypeFontManager& aManager, bool aFreeEdit,
                                                   std::vector<int32_t>& aGlyphs, std::vector<std::string>& aNames) {
    TGlyphNameForm form(owner.data());
    // The form keeps pointers to the manager's container and selection. Both have to stay alive
    // until exec returns and the names have been collected.
    form.Initialize(&aManager.FontContainer(), &aManager.SelectedGlyphList(), aFreeEdit);
    if (form.exec() != QDialog::Accepted) return false;
    form.Finalize();
    form.GetNewGlyphNames(aGlyphs, aNames);
    return true;
  });
  TTrueTypeFontManager::SetAnchorDialogs(
      [owner](TTrueTypeFontManager& aManager, TGlyphContainer& aGlyph, TFontMaster& aMaster, TIntPoint aPos,
              TTrueTypeFontManager::TAddAnchorChoice& aChoice) {
        TFormAddAnchor form(owner.data());
        form.Initialize(&aManager.FontContainer().GetFeatureSet(), &aGlyph, aPos.X, aPos.Y, &aMaster);
        if (form.exec() != QDialog::Accepted) return false;
        aChoice.Class = form.SelectedClass();
        aChoice.Mark = form.IsMark();
        aChoice.ComponentIndex = form.fComponentIndex;
        aChoice.X = form.ValueX();
        aChoice.Y = form.ValueY();
        // OK without a chosen class counts as no choice, although the other fields have been
        // filled in by then.
        return aChoice.Class != nullptr;
      },
      [owner](int32_t& aX, int32_t& aY) {
        TFormEditAnchor form(owner.data());
        form.Initialize(aX, aY);
        if (form.exec() != QDialog::Accepted) return false;
        aX = form.ValueX();
        aY = form.ValueY();
        return true;
      });
  TTrueTypeFontManager::SetAnchorDeleteWarning(
      [owner](const std::string& aCaption, const std::string& aMessage, bool& aShowAgain) {
        const TWideWarningResult result = ShowWideWarningDialog(owner.data(), aCaption, aMessage, true);
        aShowAgain = result.ShowAgain;
        // Only Yes confirms the deletion; any other way of closing the warning counts as no. The
        // "show again" choice is passed on in either case.
        return result.ModalResult == TMsgDlgBtn::mbYes;
      });
  // The present hooks are read, one function is replaced and the set is stored again, so the other
  // hooks keep what they had.
  TFontDocumentHooks hooks = TTrueTypeFontManager::FontDocumentHooks();
  hooks.fChooseSaveFile = [owner](const std::string& aTitle, const std::string& aFilter,
                                  const std::string& aDefaultExt, std::string& aFileName) {
    return ChooseDocumentSaveFile(owner.data(), aTitle, aFilter, aDefaultExt, aFileName);
  };
  TTrueTypeFontManager::SetFontDocumentHooks(std::move(hooks));
}

// Empty functions take the dialogs out of the manager again. The anchor setter takes the add and
// edit dialogs as a pair, so both are emptied in one call.
void RemoveDocumentDialogs() {
  TTrueTypeFontManager::SetPasteSpecialDialog({});
  TTrueTypeFontManager::SetExportGlyphPropertiesDialog({});
  TTrueTypeFontManager::SetGlyphNameDialog({});
  TTrueTypeFontManager::SetAnchorDialogs({}, {});
  TTrueTypeFontManager::SetAnchorDeleteWarning({});
}

}  // namespace vf
