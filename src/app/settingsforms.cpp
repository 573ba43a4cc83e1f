/*
 * Builds the grid, metrics and guidelines options dialogs and the editor for a single guideline,
 * on a common base that supplies the buttons and colour pickers. The three options dialogs share
 * one path: the constructor copies the caller's settings, Initialize fills the controls from that
 * copy, and OkClick writes the controls back to the copy and assigns it to the caller's object.
 * Cancel therefore leaves the caller's settings as they were. The guideline editor keeps no copy;
 * its Apply changes the settings it is given, and the guidelines dialog hands it the copy.
 * Initialize must run before exec, as the entry points at the end do.
 */
#include "app/settingsforms.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <initializer_list>
#include <tuple>

#include "foundation/colorhelpers.h"
#include "foundation/ui/colordialog.h"
#include "foundation/ui/guimetrics.h"
#include "project/gridsettings.h"
#include "project/guidelinesettings.h"
#include "project/metricssettings.h"
#include "ui/glyphedit/colorbutton.h"

namespace vf {

namespace {

// The colour is resolved to RGB first, then split with red in the lowest byte. 0x0080FF gives red
// 255, green 128 and blue 0.
QColor SettingsColorToQt(TColor aColor) {
  const TColor rgb = ColorToRGBResolved(aColor);
  return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

// The reverse packing: red 255, green 128, blue 0 becomes 255 | 128 << 8 = 0x0080FF. Alpha is not
// kept.
TColor SettingsColorFromQt(const QColor& aColor) {
  return static_cast<TColor>(aColor.red()) | (static_cast<TColor>(aColor.green()) << 8) |
         (static_cast<TColor>(aColor.blue()) << 16);
}

QGroupBox* SettingsGroup(const char* aCaption, QWidget* aParent) {
  return new QGroupBox(QString::fromUtf8(aCaption), aParent);
}

// A group of named controls one below the other.
template <class TControl>
QGroupBox* SettingsColumn(const char* aCaption, QWidget* aParent,
                          std::initializer_list<std::tuple<TControl**, const char*, const char*>> aControls) {
  QGroupBox* group = SettingsGroup(aCaption, aParent);
  auto* layout = new QVBoxLayout(group);
  // Each entry names the form's member to fill, the object name and the caption. The controls
  // become children of the group box, and Qt makes radio buttons with the same parent exclusive,
  // so two columns on one form do not disturb each other.
  for (const auto& [control, name, caption] : aControls) {
    *control = new TControl(QString::fromUtf8(caption), group);
    (*control)->setObjectName(name);
    layout->addWidget(*control);
  }
  return group;
}

// Rounds to the nearest whole number, halves away from zero: 2.5 gives 3 and -2.5 gives -3. The
// caller's values are bounded by kGuidelineRange, so they fit in 32 bits.
int32_t RoundSpinToInt(double aValue) { return static_cast<int32_t>(std::lround(aValue)); }

// The limit of the coordinate boxes in both directions, from -1000000 to 1000000.
constexpr int kGuidelineRange = 1000000;

}  // namespace

// ---- shared part

TSettingsFormBase::TSettingsFormBase(QWidget* aOwner, int aHelpContext) : TQSBaseForm(aOwner), HelpContext(aHelpContext) {
  btnHelp = new QPushButton("&Help", this);
  btnHelp->setObjectName("btnHelp");
  btnOK = new QPushButton("OK", this);
  btnOK->setObjectName("btnOK");
  btnOK->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  // OkClick runs before accept, so the settings are already written when exec returns Accepted to
  // the entry point.
  connect(btnOK, &QPushButton::clicked, this, [this] {
    OkClick();
    accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The buttons already exist from the base constructor; this only places them. A derived form calls
// it once, where the row belongs in its own layout.
QLayout* TSettingsFormBase::CreateButtonRow() {
  auto* row = new QHBoxLayout;
  row->addWidget(btnHelp);
  row->addStretch(1);
  row->addWidget(btnOK);
  row->addWidget(btnCancel);
  return row;
}

// aButton is a reference to the form's own pointer, filled here so that Initialize and OkClick can
// reach the button. The group box owns the button.
QGroupBox* TSettingsFormBase::CreateColorGroup(QWidget* aParent, const char* aName, TSpTBXColorButton*& aButton) {
  QGroupBox* group = SettingsGroup("&Color", aParent);
  auto* layout = new QVBoxLayout(group);
  aButton = CreateColorButton(group, aName);
  layout->addWidget(aButton);
  return group;
}

TSpTBXColorButton* TSettingsFormBase::CreateColorButton(QWidget* aParent, const char* aName) {
  auto* button = new TSpTBXColorButton(aParent);
  button->setObjectName(aName);
  button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  button->setIconSize(QSize(48, 16));
  // The button itself holds the chosen colour. Nothing reaches the settings until OkClick reads
  // it, so a picked colour is dropped with the rest on Cancel.
  connect(button, &QToolButton::clicked, this, [this, button] {
    QColorDialog dialog(this);
    if (ExecuteColorDialog(dialog, button->ColorActive())) button->SetColorActive(dialog.currentColor());
  });
  return button;
}

// ---- Grid Options

TGridForm::TGridForm(QWidget* aOwner, TGridSettings& aSettings)
    : TSettingsFormBase(aOwner, 0), fGuiSettings(std::make_unique<TGridSettings>()), fSettings(aSettings) {
  setObjectName("GridForm");
  setWindowTitle("Grid Options");
  // From here on the form reads and edits this copy; fSettings is written again only at the end of
  // OkClick.
  fGuiSettings->Assign(fSettings);
  auto* layout = new QVBoxLayout(this);
  cbShowGrid = new QCheckBox("&Show grid", this);
  cbShowGrid->setObjectName("cbShowGrid");
  layout->addWidget(cbShowGrid);
  pnlGridOptions = new QWidget(this);
  pnlGridOptions->setObjectName("pnlGridOptions");
  auto* panel = new QVBoxLayout(pnlGridOptions);
  panel->setContentsMargins(0, 0, 0, 0);
  QGroupBox* distance = SettingsGroup("Minimum &distance between grid points", pnlGridOptions);
  auto* distanceForm = new QFormLayout(distance);
  edDistanceInUnits = new QSpinBox(distance);
  edDistanceInUnits->setObjectName("edDistanceInUnits");
  // A spin box clamps what it is given, so a stored distance of 0 would show as 1, and OK would
  // then store 1. The same holds for the pixel distance below.
  edDistanceInUnits->setRange(1, 100000);
  edDistanceInPixels = new QSpinBox(distance);
  edDistanceInPixels->setObjectName("edDistanceInPixels");
  edDistanceInPixels->setRange(1, 10000);
  distanceForm->addRow("Between grid points in units", edDistanceInUnits);
  distanceForm->addRow("Between grid points in pixels", edDistanceInPixels);
  panel->addWidget(distance);
  auto* row = new QHBoxLayout;
  row->addWidget(CreateColorGroup(pnlGridOptions, "btnColorGridLines", btnColorGridLines));
  row->addWidget(SettingsColumn<QRadioButton>(
      "&Line style", pnlGridOptions,
      {{&rbLineStyleSolid, "rbLineStyleSolid", "Solid"}, {&rbLineStyleDots, "rbLineStyleDots", "Dots"}}));
  panel->addLayout(row);
  panel->addWidget(SettingsColumn<QCheckBox>("&Vertical Lines", pnlGridOptions,
                                             {{&cbSlanted, "cbSlanted", "Slanted (equal to italic angle)"}}));
  layout->addWidget(pnlGridOptions);
  layout->addStretch(1);
  layout->addLayout(CreateButtonRow());
  // The clicked signal comes only from the user, not from setChecked, which is why Initialize
  // calls UpdateEnabled itself.
  connect(cbShowGrid, &QCheckBox::clicked, this, &TGridForm::UpdateEnabled);
  connect(cbSlanted, &QCheckBox::clicked, this, &TGridForm::UpdateEnabled);
  ApplySystemFontToControl(this, 0);
}

// Defaulted here, where TGridSettings is a complete type, because the unique_ptr to the copy needs
// that to delete it.
TGridForm::~TGridForm() = default;

void TGridForm::Initialize() {
  const TGridSettings& s = *fGuiSettings;
  cbShowGrid->setChecked(s.Visible());
  btnColorGridLines->SetColorActive(SettingsColorToQt(s.LineColor()));
  // A radio group with neither button checked needs exclusivity off while it is cleared.
  rbLineStyleSolid->setAutoExclusive(false);
  rbLineStyleDots->setAutoExclusive(false);
  // A style other than 0 or 1 leaves both buttons clear; OkClick then stores 0.
  rbLineStyleSolid->setChecked(s.LineStyle() == 0);
  rbLineStyleDots->setChecked(s.LineStyle() == 1);
  rbLineStyleSolid->setAutoExclusive(true);
  rbLineStyleDots->setAutoExclusive(true);
  edDistanceInUnits->setValue(s.MinGridUnits());
  edDistanceInPixels->setValue(s.MinGridPixel());
  cbSlanted->setChecked(s.Slanted());
  UpdateEnabled();
}

void TGridForm::UpdateEnabled() { pnlGridOptions->setEnabled(cbShowGrid->isChecked()); }

// Controls are read even when the panel is disabled, so switching the grid off keeps its colour,
// style and distances for the next time it is shown.
void TGridForm::OkClick() {
  TGridSettings& s = *fGuiSettings;
  s.SetVisible(cbShowGrid->isChecked());
  s.SetLineColor(SettingsColorFromQt(btnColorGridLines->ColorActive()));
  s.SetLineStyle(rbLineStyleDots->isChecked() ? 1 : 0);
  s.SetMinGridUnits(edDistanceInUnits->value());
  s.SetMinGridPixel(edDistanceInPixels->value());
  s.SetSlanted(cbSlanted->isChecked());
  // The only write to the caller's settings, made once the copy is complete.
  fSettings.Assign(s);
}

// ---- Metrics Options

namespace {

// Pairs the caption of a row in the Include list with the reference line it switches.
struct TMetricsIncludeItem {
  const char* fCaption;
  TMetricReferenceLine fLine;
};

// The position in this table is the row number in clbInclude, and Initialize and OkClick both look
// up the line by that number: row 4 is the Y-Axis and row 11 Win Descent. A new line needs just an
// entry here. Captions are read as Latin-1.
constexpr TMetricsIncludeItem kMetricsIncludeItems[] = {
    {"Left side bearing", TMetricReferenceLine::mrlLeftSideBearing},
    {"Right side bearing", TMetricReferenceLine::mrlRightSideBearing},
    {"Top side bearing", TMetricReferenceLine::mrlTopSideBearing},
    {"Bottom side bearing", TMetricReferenceLine::mrlBottomSideBearing},
    {"Y-Axis", TMetricReferenceLine::mrlYAxis},
    {"Win Ascent", TMetricReferenceLine::mrlWinAscent},
    {"Typo Ascender", TMetricReferenceLine::mrlTypoAscender},
    {"CapHeight", TMetricReferenceLine::mrlCapHeight},
    {"x-Height", TMetricReferenceLine::mrlXHeight},
    {"Baseline", TMetricReferenceLine::mrlBaseLine},
    {"Typo Descender", TMetricReferenceLine::mrlTypoDescender},
    {"Win Descent", TMetricReferenceLine::mrlWinDescent},
};

}  // namespace

// Works on a copy like the grid form. The Include rows are created here and only ticked or cleared
// later, so Initialize can rely on their number and order.
TMetricsForm::TMetricsForm(QWidget* aOwner, TMetricsSettings& aSettings)
    : TSettingsFormBase(aOwner, 0), fGUISettings(std::make_unique<TMetricsSettings>()), fSettings(aSettings) {
  setObjectName("MetricsForm");
  setWindowTitle("Metrics Options");
  fGUISettings->Assign(fSettings);
  auto* layout = new QVBoxLayout(this);
  cbShowFixedGridLines = new QCheckBox("&Show metrics and reference lines", this);
  cbShowFixedGridLines->setObjectName("cbShowFixedGridLines");
  layout->addWidget(cbShowFixedGridLines);
  pnlFixedGridOptions = new QWidget(this);
  pnlFixedGridOptions->setObjectName("pnlFixedGridOptions");
  auto* panel = new QHBoxLayout(pnlFixedGridOptions);
  panel->setContentsMargins(0, 0, 0, 0);
  auto* left = new QVBoxLayout;
  left->addWidget(CreateColorGroup(pnlFixedGridOptions, "btnColorRefLines", btnColorRefLines));
  left->addWidget(SettingsColumn<QRadioButton>("&Line style", pnlFixedGridOptions,
                                               {{&rbLineStyleSolid, "rbLineStyleSolid", "Solid"},
                                                {&rbLineStyleDot, "rbLineStyleDot", "Dots"},
                                                {&rbLineStyleDashDotDot, "rbLineStyleDashDotDot", "Dash Dot Dot"}}));
  left->addWidget(
      SettingsColumn<QCheckBox>("Metrics", pnlFixedGridOptions, {{&cbLockMetrics, "cbLockMetrics", "&Lock"}}));
  left->addStretch(1);
  panel->addLayout(left);
  QGroupBox* include = SettingsGroup("&Include", pnlFixedGridOptions);
  auto* includeLayout = new QVBoxLayout(include);
  clbInclude = new QListWidget(include);
  clbInclude->setObjectName("clbInclude");
  // Rows are added in table order and must stay unsorted, since a row's number is its only link to
  // its reference line.
  for (const TMetricsIncludeItem& item : kMetricsIncludeItems) {
    auto* line = new QListWidgetItem(QString::fromLatin1(item.fCaption), clbInclude);
    line->setFlags(line->flags() | Qt::ItemIsUserCheckable);
    // A list item shows a check box only once it has a check state, so each row gets one here
    // before the real state is known.
    line->setCheckState(Qt::Unchecked);
  }
  includeLayout->addWidget(clbInclude);
  panel->addWidget(include, 1);
  layout->addWidget(pnlFixedGridOptions, 1);
  layout->addLayout(CreateButtonRow());
  connect(cbShowFixedGridLines, &QCheckBox::clicked, this, &TMetricsForm::UpdateEnabled);
  ApplySystemFontToControl(this, 0);
  resize(420, 380);
}

TMetricsForm::~TMetricsForm() = default;

void TMetricsForm::Initialize() {
  const TMetricsSettings& s = *fGUISettings;
  cbShowFixedGridLines->setChecked(s.Visible());
  cbLockMetrics->setChecked(s.Locked());
  btnColorRefLines->SetColorActive(SettingsColorToQt(s.LineColor()));
  // The index in this array is the stored line style: 0 solid, 1 dots, 2 dash dot dot.
  QRadioButton* styles[] = {rbLineStyleSolid, rbLineStyleDot, rbLineStyleDashDotDot};
  for (int i = 0; i < 3; ++i) {
    // An exclusive radio button that is checked cannot be unchecked by code. Exclusivity is
    // therefore off while the states are set, and comes back in a second loop after all three are
    // final. A style outside 0 to 2 leaves all three clear.
    styles[i]->setAutoExclusive(false);
    styles[i]->setChecked(s.LineStyle() == i);
  }
  for (QRadioButton* b : styles) b->setAutoExclusive(true);
  for (int i = 0; i < clbInclude->count(); ++i)
    clbInclude->item(i)->setCheckState(s.Lines().Contains(kMetricsIncludeItems[i].fLine) ? Qt::Checked : Qt::Unchecked);
  UpdateEnabled();
}

void TMetricsForm::UpdateEnabled() { pnlFixedGridOptions->setEnabled(cbShowFixedGridLines->isChecked()); }

void TMetricsForm::OkClick() {
  TMetricsSettings& s = *fGUISettings;
  s.SetVisible(cbShowFixedGridLines->isChecked());
  s.SetLocked(cbLockMetrics->isChecked());
  s.SetLineColor(SettingsColorFromQt(btnColorRefLines->ColorActive()));
  // With no button checked, none of the branches applies and the copy keeps the style it was
  // loaded with, so an unlisted style survives OK.
  if (rbLineStyleSolid->isChecked()) s.SetLineStyle(0);
  else if (rbLineStyleDot->isChecked()) s.SetLineStyle(1);
  else if (rbLineStyleDashDotDot->isChecked()) s.SetLineStyle(2);
  // The set is built from nothing rather than changed in place, so a line whose tick was removed
  // drops out.
  TMetricReferenceLines lines;
  for (int i = 0; i < clbInclude->count(); ++i)
    if (clbInclude->item(i)->checkState() == Qt::Checked) lines.Include(kMetricsIncludeItems[i].fLine);
  s.SetLines(lines);
  fSettings.Assign(s);
}

// ---- Guidelines Options

TGuideLinesForm::TGuideLinesForm(QWidget* aOwner, TGuideLineSettings& aSettings)
    : TSettingsFormBase(aOwner, 0), fGUISettings(std::make_unique<TGuideLineSettings>()), fSettings(aSettings) {
  setObjectName("GuideLinesForm");
  setWindowTitle("Guidelines Options");
  fGUISettings->Assign(fSettings);
  // Only the copy is sorted, before Initialize makes the rows, so that each kind is listed by
  // value. The caller's lists take over this order on OK.
  fGUISettings->GuidelinesHorizontal().SortByValue();
  fGUISettings->GuidelinesVertical().SortByValue();
  fGUISettings->GuidelinesDiagonal().SortByValue();
  // New and Modify go through this member instead of calling EditGuideline directly, so it can be
  // replaced. It receives the copy, and a null guideline asks for a new one; a null result means
  // nothing changed.
  fEditGuideline = [this](TGuideLineSettings& aCopy, TGuideline* aGuideline) {
    return EditGuideline(aCopy, aGuideline, this);
  };
  auto* layout = new QVBoxLayout(this);
  cbShowGuideLines = new QCheckBox("&Show &Guidelines", this);
  cbShowGuideLines->setObjectName("cbShowGuideLines");
  layout->addWidget(cbShowGuideLines);
  pnlGuideLinesOptions = new QWidget(this);
  pnlGuideLinesOptions->setObjectName("pnlGuideLinesOptions");
  auto* panel = new QHBoxLayout(pnlGuideLinesOptions);
  panel->setContentsMargins(0, 0, 0, 0);
  auto* left = new QVBoxLayout;
  left->addWidget(CreateColorGroup(pnlGuideLinesOptions, "btnColorGuideLines", btnColorGuideLines));
  left->addWidget(SettingsColumn<QRadioButton>(
      "&Line style", pnlGuideLinesOptions,
      {{&rbLineStyleSolid, "rbLineStyleSolid", "Solid"}, {&rbLineStyleDots, "rbLineStyleDots", "Dots"}}));
  left->addWidget(SettingsColumn<QCheckBox>("Guidelines", pnlGuideLinesOptions,
                                            {{&cbSnapToGuidelines, "cbSnapToGuidelines", "&Snap"},
                                             {&cbLockGuidelines, "cbLockGuidelines", "&Lock"}}));
  left->addStretch(1);
  panel->addLayout(left);
  auto* listColumn = new QVBoxLayout;
  lbGuidelines = new QListWidget(pnlGuideLinesOptions);
  lbGuidelines->setObjectName("lbGuidelines");
  listColumn->addWidget(lbGuidelines, 1);
  auto* buttons = new QHBoxLayout;
  btnNew = new QPushButton("&New...", pnlGuideLinesOptions);
  btnModify = new QPushButton("&Modify...", pnlGuideLinesOptions);
  btnDelete = new QPushButton("&Delete", pnlGuideLinesOptions);
  btnClear = new QPushButton("&Clear", pnlGuideLinesOptions);
  for (QPushButton* b : {btnNew, btnModify, btnDelete, btnClear}) {
    // Push buttons in a dialog are auto-default unless told otherwise; without this, Enter could
    // press one of these four instead of OK.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  listColumn->addLayout(buttons);
  panel->addLayout(listColumn, 1);
  layout->addWidget(pnlGuideLinesOptions, 1);
  layout->addLayout(CreateButtonRow());
  // The panel and the buttons are updated separately, because Modify, Delete and Clear also depend
  // on the list's contents and selection.
  connect(cbShowGuideLines, &QCheckBox::clicked, this, [this] {
    pnlGuideLinesOptions->setEnabled(cbShowGuideLines->isChecked());
    UpdateButtons();
  });
  connect(lbGuidelines, &QListWidget::itemSelectionChanged, this, &TGuideLinesForm::UpdateButtons);
  connect(lbGuidelines, &QListWidget::itemDoubleClicked, this, [this] {
    if (lbGuidelines->currentRow() >= 0) ModifyClick();
  });
  connect(btnNew, &QPushButton::clicked, this, &TGuideLinesForm::NewClick);
  connect(btnModify, &QPushButton::clicked, this, &TGuideLinesForm::ModifyClick);
  connect(btnDelete, &QPushButton::clicked, this, &TGuideLinesForm::DeleteClick);
  connect(btnClear, &QPushButton::clicked, this, &TGuideLinesForm::ClearClick);
  ApplySystemFontToControl(this, 0);
  resize(520, 360);
}

TGuideLinesForm::~TGuideLinesForm() = default;

// Reads back the pointer AddLine stored. It went in as a TGuideline* cast to void*, so it must
// come out as exactly that type. No item gives null.
TGuideline* TGuideLinesForm::LineGuideline(const QListWidgetItem* aItem) {
  return aItem ? static_cast<TGuideline*>(aItem->data(Qt::UserRole).value<void*>()) : nullptr;
}

// The row keeps a bare pointer to a guideline held by the copy and does not own it. Whoever
// removes or replaces the guideline must remove or update the row in the same step.
void TGuideLinesForm::AddLine(TGuideline* aGuideline) {
  auto* item = new QListWidgetItem(QString::fromStdString(aGuideline->ToString()), lbGuidelines);
  item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(aGuideline)));
}

void TGuideLinesForm::Initialize() {
  TGuideLineSettings& s = *fGUISettings;
  btnColorGuideLines->SetColorActive(SettingsColorToQt(s.GuideColor()));
  rbLineStyleSolid->setChecked(s.GuideLineStyle() == TGuideLineStyle::glsLine);
  rbLineStyleDots->setChecked(s.GuideLineStyle() == TGuideLineStyle::glsDots);
  cbShowGuideLines->setChecked(s.ShowGuideLines());
  cbSnapToGuidelines->setChecked(s.SnapGuideLines());
  cbLockGuidelines->setChecked(s.LockGuideLines());
  pnlGuideLinesOptions->setEnabled(cbShowGuideLines->isChecked());
  // Cleared before the rows are made again, so a second call does not list the guidelines twice.
  // Horizontal lines come first, then vertical, then diagonal; lines added later go to the end
  // whatever their kind.
  lbGuidelines->clear();
  for (int i = 0; i < s.GuidelinesHorizontal().Count(); ++i) AddLine(s.GuidelinesHorizontal().Get(i));
  for (int i = 0; i < s.GuidelinesVertical().Count(); ++i) AddLine(s.GuidelinesVertical().Get(i));
  for (int i = 0; i < s.GuidelinesDiagonal().Count(); ++i) AddLine(s.GuidelinesDiagonal().Get(i));
  UpdateButtons();
}

void TGuideLinesForm::UpdateButtons() {
  const bool show = cbShowGuideLines->isChecked();
  // The row is tested first because currentItem is null when there is no current row. A current
  // row can also be unselected, so both conditions count.
  const bool selected = lbGuidelines->currentRow() >= 0 && lbGuidelines->currentItem()->isSelected();
  btnModify->setEnabled(show && selected);
  btnDelete->setEnabled(show && selected);
  btnClear->setEnabled(show && lbGuidelines->count() > 0);
}

// The new guideline is already in the copy when the editor returns it; only its row is missing.
// The row is added last and made current, so Modify and Delete act on it next.
void TGuideLinesForm::NewClick() {
  if (TGuideline* added = fEditGuideline(*fGUISettings, nullptr)) {
    AddLine(added);
    lbGuidelines->setCurrentRow(lbGuidelines->count() - 1);
  }
  UpdateButtons();
}

void TGuideLinesForm::ModifyClick() {
  QListWidgetItem* item = lbGuidelines->currentItem();
  if (!item) return;
  // The editor replaces the guideline rather than changing it, so the result can be another
  // object, even of another kind. The row's text and pointer are both renewed at once, since the
  // old pointer must not be used again. After Cancel the result is null and the row stays as it
  // is.
  if (TGuideline* changed = fEditGuideline(*fGUISettings, LineGuideline(item))) {
    item->setText(QString::fromStdString(changed->ToString()));
    item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(changed)));
    item->setSelected(true);
  }
  UpdateButtons();
}

void TGuideLinesForm::DeleteClick() {
  const int row = lbGuidelines->currentRow();
  if (row < 0) return;
  // The guideline is removed while the row can still supply its pointer. After that takeItem hands
  // the row over to the caller, which is why it is deleted here.
  fGUISettings->RemoveGuideline(LineGuideline(lbGuidelines->item(row)));
  delete lbGuidelines->takeItem(row);
  // The selection stays at the same position, now the next guideline, or moves to the new last
  // row. With five rows, deleting row 1 selects row 1 again, and deleting row 4 selects min(4, 3)
  // = 3.
  if (lbGuidelines->count() > 0) lbGuidelines->setCurrentRow(std::min(row, lbGuidelines->count() - 1));
  else lbGuidelines->setCurrentRow(-1);
  UpdateButtons();
}

// The copy and the list are emptied together, so no row is left with the pointer of a removed
// guideline. The caller's guidelines remain until OK.
void TGuideLinesForm::ClearClick() {
  fGUISettings->Clear();
  lbGuidelines->clear();
  UpdateButtons();
}

void TGuideLinesForm::OkClick() {
  TGuideLineSettings& s = *fGUISettings;
  s.SetShowGuideLines(cbShowGuideLines->isChecked());
  s.SetSnapGuideLines(cbSnapToGuidelines->isChecked());
  s.SetLockGuideLines(cbLockGuidelines->isChecked());
  // Anything other than a checked Solid button is stored as dots.
  s.SetGuideLineStyle(rbLineStyleSolid->isChecked() ? TGuideLineStyle::glsLine : TGuideLineStyle::glsDots);
  s.SetGuideColor(SettingsColorFromQt(btnColorGuideLines->ColorActive()));
  // Besides the options read above, this hands over the additions, changes and deletions made to
  // the copy's guidelines while the dialog was open.
  fSettings.Assign(s);
}

// ---- Guideline editor

TGuideLineModifyForm::TGuideLineModifyForm(QWidget* aOwner) : TSettingsFormBase(aOwner, 0) {
  setObjectName("GuideLineModifyForm");
  setWindowTitle("Guideline");
  auto* layout = new QHBoxLayout;
  QGroupBox* type = SettingsGroup(" &Line Type ", this);
  auto* typeLayout = new QVBoxLayout(type);
  rgLineType = new QButtonGroup(this);
  const char* captions[] = {"Horizontal", "Vertical", "Diagonal - angle", "Diagonal - points"};
  // The button id is the line type used throughout this form. Initialize turns a TGuideType into
  // an index here and Apply casts the id back, so the captions must keep the order of that
  // enumeration.
  for (int i = 0; i < 4; ++i) {
    rbType[i] = new QRadioButton(QString::fromLatin1(captions[i]), type);
    rbType[i]->setObjectName(QStringLiteral("rgLineType%1").arg(i));
    rgLineType->addButton(rbType[i], i);
    typeLayout->addWidget(rbType[i]);
  }
  typeLayout->addStretch(1);
  layout->addWidget(type);
  QGroupBox* position = SettingsGroup(" Line Position ", this);
  auto* form = new QFormLayout(position);
  // Coordinates are given no decimals and the angle three; a spin box rounds a value to its
  // decimals when it is set.
  auto spin = [position](const char* aName, double aMin, double aMax, int aDecimals) {
    auto* box = new QDoubleSpinBox(position);
    box->setObjectName(aName);
    box->setRange(aMin, aMax);
    box->setDecimals(aDecimals);
    return box;
  };
  edX1 = spin("edX1", -kGuidelineRange, kGuidelineRange, 0);
  edY1 = spin("edY1", -kGuidelineRange, kGuidelineRange, 0);
  edX2 = spin("edX2", -kGuidelineRange, kGuidelineRange, 0);
  edY2 = spin("edY2", -kGuidelineRange, kGuidelineRange, 0);
  edAngle = spin("edAngle", -360, 360, 3);
  form->addRow("Point 1 &x", edX1);
  form->addRow("Poin&t 1 y", edY1);
  form->addRow("&Point 2 x", edX2);
  form->addRow("P&oint 2 y", edY2);
  form->addRow("&Angle", edAngle);
  layout->addWidget(position, 1);
  auto* outer = new QVBoxLayout(this);
  outer->addLayout(layout);
  outer->addLayout(CreateButtonRow());
  connect(rgLineType, &QButtonGroup::idClicked, this, [this](int) { UpdateEnabled(); });
  ApplySystemFontToControl(this, 0);
}

void TGuideLineModifyForm::Initialize(const TGuideline* aGuideline) {
  // The fields are reset first, so a null guideline, meaning a new one, starts as a horizontal
  // line at 0 and nothing remains from an earlier call.
  TheGuideType = TGuideType::gtHorizontal;
  Point1 = {};
  Point2 = {};
  Angle = 0;
  if (aGuideline) {
    TheGuideType = aGuideline->GuideType();
    // A horizontal line has only a y and a vertical line only an x; both go into Point1 and leave
    // the rest at 0. A vertical line at 250 shows 250 in the first x box and 0 in the first y box.
    if (auto* h = dynamic_cast<const TGuidelineHorizontal*>(aGuideline)) Point1.Y = h->YValue();
    else if (auto* v = dynamic_cast<const TGuidelineVertical*>(aGuideline)) Point1.X = v->XValue();
    else if (auto* d = dynamic_cast<const TGuidelineDiagonal*>(aGuideline)) {
      Point1 = d->Point1();
      Point2 = d->Point2();
      Angle = d->Angle();
    }
  }
  edX1->setValue(Point1.X);
  edY1->setValue(Point1.Y);
  edX2->setValue(Point2.X);
  edY2->setValue(Point2.Y);
  edAngle->setValue(Angle);
  // Checking one button of the group unchecks the others, and UpdateEnabled then reads the choice
  // from the group.
  rbType[static_cast<int>(TheGuideType)]->setChecked(true);
  UpdateEnabled();
}

// Only the boxes that define the chosen type are open: y for horizontal, x for vertical, the first
// point and the angle for type 2, both points for type 3. Disabled boxes keep their values, so
// switching back to a type loses nothing.
void TGuideLineModifyForm::UpdateEnabled() {
  const int type = rgLineType->checkedId();
  edX1->setEnabled(type != 0);
  edY1->setEnabled(type != 1);
  edAngle->setEnabled(type == 2);
  edX2->setEnabled(type == 3);
  edY2->setEnabled(type == 3);
}

// Puts the edited line into aSettings and returns the new object. An existing guideline is taken
// out first, since its kind, and with it the list it belongs to, may have changed; one that
// aSettings does not hold is deleted here. Callers must go on with the returned pointer and not
// with aGuideline.
TGuideline* TGuideLineModifyForm::Apply(TGuideLineSettings& aSettings, TGuideline* aGuideline) {
  if (aGuideline && !aSettings.RemoveGuideline(aGuideline)) delete aGuideline;
  // The group reports -1 when no button is checked, which is treated as 0, horizontal.
  const int type = std::max(0, rgLineType->checkedId());
  switch (type) {
    case 0:
      return aSettings.GuidelinesHorizontal().Add(edY1->value());
    case 1:
      return aSettings.GuidelinesVertical().Add(edX1->value());
    default:
      // Both diagonal types pass the two points and the angle, including values from disabled
      // boxes; the type tells the list which kind it is. The points are whole numbers here, while
      // the horizontal and vertical lists take the box's double as it is.
      return aSettings.GuidelinesDiagonal().Add({RoundSpinToInt(edX1->value()), RoundSpinToInt(edY1->value())},
                                                {RoundSpinToInt(edX2->value()), RoundSpinToInt(edY2->value())},
                                                static_cast<TGuideType>(type), edAngle->value());
  }
}

// ---- entry points

bool ShowGridOptions(QWidget* aOwner, TGridSettings& aSettings) {
  TGridForm form(aOwner, aSettings);
  form.Initialize();
  return form.exec() == QDialog::Accepted;
}

bool ShowMetricsOptions(QWidget* aOwner, TMetricsSettings& aSettings) {
  TMetricsForm form(aOwner, aSettings);
  form.Initialize();
  return form.exec() == QDialog::Accepted;
}

bool ShowGuideLinesOptions(QWidget* aOwner, TGuideLineSettings& aSettings) {
  TGuideLinesForm form(aOwner, aSettings);
  form.Initialize();
  return form.exec() == QDialog::Accepted;
}

// Returns null on Cancel and leaves both the settings and aGuideline alone. On OK it changes
// aSettings at once, so a caller that needs its own Cancel must pass a copy, as the guidelines
// dialog does.
TGuideline* EditGuideline(TGuideLineSettings& aSettings, TGuideline* aGuideline, QWidget* aOwner) {
  TGuideLineModifyForm form(aOwner);
  form.Initialize(aGuideline);
  if (form.exec() != QDialog::Accepted) return nullptr;
  // The line is read from the controls, so Apply has to run while the form still exists.
  return form.Apply(aSettings, aGuideline);
}

}  // namespace vf
