// The "Masters" page of the font properties frame: the masters list, the
// selected masters' name, include-metrics flag, location and note, their
// line metrics, and the font's gasp ranges.
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "font/fontcontainer.h"
#include "font/gaspranges.h"
#include "fontdata/combinedproperties.h"
#include "fontdata/geometryhelpers.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/tag.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "ui/overview/axislocationbox.h"
#include "ui/overview/combinedfields.h"
#include "ui/overview/fontpropertiesframe.h"
#include "ui/overview/fontpropertiesframeparts.h"
#include "ui/overview/fontpropertyvalues.h"
#include "variation/fontmasters.h"
#include "variation/variationaxes.h"

namespace vf {

using P = TUniversalFontProperty;

// One metric box of the masters page: an integer member, or an angle (a
// double member typed as degrees or as "run/rise").
struct TFontPropertiesFrame::TMetricField {
  // Belongs to the frame, like the label below; the table merely points at it.
  QLineEdit* Edit;
  P Property;
  // Exactly one of the two member pointers is set. UpdateMetrics and DetermineMastersChange take a
  // null Integer to mean an angle and then use Angle without testing it.
  TCombinedInteger TCombinedMasterProperties::*Integer;
  TCombinedDouble TCombinedMasterProperties::*Angle;
  // Limits for typed integers, both named in the error hint. Angle entries carry 0 and 0, which
  // are not read.
  int32_t Min, Max;
  // Set for angles only; null for integer fields.
  QLabel* SlopeLabel;
};

// Creates the controls and leaves the values to UpdateMasters and UpdateMastersSelection. The
// metric and hinting sections come from BuildMetricSections, called between location and note
// because the call order is the order on the page.
void TFontPropertiesFrame::BuildMastersPage() {
  QVBoxLayout* column = nullptr;
  QWidget* listPanel = nullptr;
  sbMasters = NewListPage(this, pcFontProperties, QStringLiteral("Masters"), QStringLiteral("pnlMastersList"), listPanel,
                          column);
  tbMasters = NewFrameToolBar(listPanel, QStringLiteral("tbMasters"));
  miMastersAdd = new QMenu(QStringLiteral("Add Master"), this);
  // The entries are made afresh each time the menu opens, so they fit the font of that moment.
  // Clearing first keeps the previous entries from piling up, and committing first stores a field
  // still being typed before a master is added.
  connect(miMastersAdd, &QMenu::aboutToShow, this, [this] {
    CommitPendingEdit();
    miMastersAdd->clear();
    if (OnFillAddMasterPopup) OnFillAddMasterPopup(*miMastersAdd);
  });
  AddMenuButton(tbMasters, miMastersAdd);
  acMastersDelete = tbMasters->addAction(QStringLiteral("Delete Masters"));
  connect(acMastersDelete, &QAction::triggered, this,
          [this] { RunListAction([](TTrueTypeFontManager& m) { m.ActionFontMastersDelete(); }); });
  pmMasters = new QMenu(this);
  // Offered in the list's context menu only, not on the toolbar.
  acMastersSetAsDefault = pmMasters->addAction(QStringLiteral("Set as Default"));
  connect(acMastersSetAsDefault, &QAction::triggered, this,
          [this] { RunListAction([](TTrueTypeFontManager& m) { m.ActionFontMastersSetAsDefault(); }); });
  vstMasters = new QTreeWidget(listPanel);
  vstMasters->setObjectName(QStringLiteral("vstMasters"));
  SetUpFrameList(vstMasters, {"", "Name"}, {20, 200}, true);
  vstMasters->setContextMenuPolicy(Qt::CustomContextMenu);
  listPanel->layout()->addWidget(vstMasters);
  // For a scrolling view the reported point is relative to the viewport, not to the widget.
  // Mapping it through the tree itself would shift the menu by the height of the header.
  connect(vstMasters, &QTreeWidget::customContextMenuRequested, this,
          [this](const QPoint& aPoint) { pmMasters->popup(vstMasters->viewport()->mapToGlobal(aPoint)); });
  connect(vstMasters, &QTreeWidget::itemSelectionChanged, this, [this] {
    // Rows selected by the refresh itself must not start a second refresh; only a choice of the
    // user gets through.
    if (!IsUpdatingUI()) UpdateMastersSelection(1);
  });
  connect(vstMasters, &QTreeWidget::itemDoubleClicked, this, [this] {
    TFontContainer* font = GetFontContainer();
    if (!font) return;
    TFontMasters& masters = font->FontMasters();
    // Null unless exactly one master is selected. The loop then turns the pointer into the index
    // that OnShowMaster expects.
    TFontMaster* single = masters.SingleSelected();
    if (!single || !OnShowMaster) return;
    for (int i = 0; i < masters.Count(); ++i)
      if (&masters[i] == single) OnShowMaster(i);
  });

  QVBoxLayout* general = AddSection(column, QStringLiteral("pnlMastersGeneral"), QStringLiteral("General"),
                                    QStringLiteral("Show or hide general properties"));
  auto* form = new QFormLayout;
  general->addLayout(form);
  edMasterName = new QLineEdit(this);
  edMasterName->setObjectName(QStringLiteral("edMasterName"));
  form->addRow(QStringLiteral("Name"), edMasterName);
  cbMasterIncludeMetrics = new QCheckBox(QStringLiteral("Include metrics"), this);
  general->addWidget(cbMasterIncludeMetrics);
  // Tied to clicked because UpdateMastersSelection checks the box by itself for the default
  // master, which must not be sent as an edit.
  connect(cbMasterIncludeMetrics, &QCheckBox::clicked, this,
          [this] { SendImmediate(P::ufpMasterIncludeMetrics, ClickedCheckState(cbMasterIncludeMetrics)); });

  QVBoxLayout* location = AddSection(column, QStringLiteral("pnlMastersAxisLocation"), QStringLiteral("Axis Location"),
                                     QStringLiteral("Show or hide axis location"));
  fMastersAxisLocationBox = new TAxisLocationBox(this);
  fMastersAxisLocationBox->setObjectName(QStringLiteral("pnlMastersAxisLocationContent"));
  fMastersAxisLocationBox->fForceValueChanged = [this](TAxisPanel&) { CommitPendingEdit(); };
  location->addWidget(fMastersAxisLocationBox);

  BuildMetricSections(column);

  QVBoxLayout* note = AddSection(column, QStringLiteral("pnlMastersNote"), QStringLiteral("Note"),
                                 QStringLiteral("Show or hide note"));
  mmMasterNote = new QPlainTextEdit(this);
  mmMasterNote->setObjectName(QStringLiteral("mmMasterNote"));
  mmMasterNote->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  mmMasterNote->setMaximumHeight(120);
  note->addWidget(mmMasterNote);
  column->addStretch(1);
}

// Each helper creates a field and enters it in fMetricFields, which is all that UpdateMetrics and
// DetermineMastersChange work from. A further metric therefore needs one more line here and no
// code of its own for showing or reading.
void TFontPropertiesFrame::BuildMetricSections(QVBoxLayout* aColumn) {
  using M = TCombinedMasterProperties;
  const auto addGrid = [&](QVBoxLayout* aSection) {
    auto* grid = new QGridLayout;
    // The edits in column 1 take the spare width, while column 2 is left for slope labels and
    // Calculate buttons.
    grid->setColumnStretch(1, 1);
    aSection->addLayout(grid);
    return grid;
  };
  // Returns the row it used, so that the caller can place a button next to the field. The lower
  // limit is a parameter since one metric does not accept the full range.
  const auto addInteger = [&](QGridLayout* aGrid, const char* aLabel, const char* aName, QLineEdit*& aEdit, P aProperty,
                              TCombinedInteger M::*aMember, int32_t aMin = -32768) {
    const int row = aGrid->rowCount();
    aEdit = new QLineEdit(this);
    aEdit->setObjectName(QString::fromLatin1(aName));
    aGrid->addWidget(new QLabel(QString::fromLatin1(aLabel), this), row, 0);
    aGrid->addWidget(aEdit, row, 1);
    // The upper limit is fixed and the default lower limit is -32768, so typed values fit a signed
    // 16-bit number.
    fMetricFields.push_back({aEdit, aProperty, aMember, nullptr, aMin, 32767, nullptr});
    return row;
  };
  // An angle gets a third widget, the label that shows the same slope in the other notation.
  const auto addAngle = [&](QGridLayout* aGrid, const char* aLabel, const char* aName, QLineEdit*& aEdit, P aProperty,
                            TCombinedDouble M::*aMember, QLabel*& aSlope) {
    const int row = aGrid->rowCount();
    aEdit = new QLineEdit(this);
    aEdit->setObjectName(QString::fromLatin1(aName));
    aSlope = new QLabel(this);
    aSlope->setMinimumWidth(70);
    aGrid->addWidget(new QLabel(QString::fromLatin1(aLabel), this), row, 0);
    aGrid->addWidget(aEdit, row, 1);
    aGrid->addWidget(aSlope, row, 2);
    fMetricFields.push_back({aEdit, aProperty, nullptr, aMember, 0, 0, aSlope});
    // The slot runs long after this function has returned, so it keeps copies of the pointers
    // rather than the reference parameters.
    QLineEdit* edit = aEdit;
    QLabel* slope = aSlope;
    // textEdited reports typing only. Text set by the page does not trigger it, which is why
    // UpdateMetrics refreshes the label itself.
    connect(aEdit, &QLineEdit::textEdited, this, [this, edit, slope] { UpdateSlopeLabel(edit, slope); });
  };

  QVBoxLayout* hor = AddSection(aColumn, QStringLiteral("pnlMastersMetricsHor"),
                                QStringLiteral("Metrics for Horizontal Writing Mode"),
                                QStringLiteral("Show or hide metrics for horizontal layout"));
  QGridLayout* g = addGrid(hor);
  addInteger(g, "Typo Ascender", "edMasterTypoAscender", edMasterTypoAscender, P::ufpMasterTypoAscender, &M::fTypoAscender);
  addInteger(g, "Typo Descender", "edMasterTypoDescender", edMasterTypoDescender, P::ufpMasterTypoDescender,
             &M::fTypoDescender);
  addInteger(g, "Typo Line Gap", "edMasterTypoLineGap", edMasterTypoLineGap, P::ufpMasterTypoLineGap, &M::fTypoLineGap);
  addInteger(g, "Win Ascent", "edMasterWinAscent", edMasterWinAscent, P::ufpMasterWinAscent, &M::fWinAscent);
  addInteger(g, "Win Descent", "edMasterWinDescent", edMasterWinDescent, P::ufpMasterWinDescent, &M::fWinDescent);
  addInteger(g, "Ascender", "edMasterAscender", edMasterAscender, P::ufpMasterAscender, &M::fAscender);
  addInteger(g, "Descender", "edMasterDescender", edMasterDescender, P::ufpMasterDescender, &M::fDescender);
  // The row is kept to put the button for the horizontal metrics beside this field; the Cap Height
  // row below does the same for the button covering the cap and x-height group.
  const int lineGapRow = addInteger(g, "Line Gap", "edMasterLineGap", edMasterLineGap, P::ufpMasterLineGap, &M::fLineGap);
  btnCalculateMetrics = new QPushButton(QStringLiteral("Calculate"), this);
  g->addWidget(btnCalculateMetrics, lineGapRow, 2);
  addInteger(g, "x-Height", "edMasterxHeight", edMasterxHeight, P::ufpMasterxHeight, &M::fxHeight);
  const int capRow = addInteger(g, "Cap Height", "edMasterCapHeight", edMasterCapHeight, P::ufpMasterCapHeight, &M::fCapHeight);
  btnCalculateAdditionalMetrics = new QPushButton(QStringLiteral("Calculate"), this);
  g->addWidget(btnCalculateAdditionalMetrics, capRow, 2);
  addAngle(g, "Italic Angle (degrees)", "edMasterItalicAngle", edMasterItalicAngle, P::ufpMasterItalicAngle,
           &M::fItalicAngle, lblRiseRunItalic);
  addAngle(g, "Caret Slope (degrees)", "edMasterCaretSlope", edMasterCaretSlope, P::ufpMasterCaretSlope, &M::fCaretSlope,
           lblRiseRunCaret);
  addInteger(g, "Caret Offset", "edMasterCaretOffset", edMasterCaretOffset, P::ufpMasterCaretOffset, &M::fCaretOffset);
  cbUseTypoMetrics = new QCheckBox(QStringLiteral("Use typo metrics for line spacing (recommended)"), this);
  hor->addWidget(cbUseTypoMetrics);
  // This flag belongs to the font, not to the selected masters.
  connect(cbUseTypoMetrics, &QCheckBox::clicked, this,
          [this](bool aChecked) { SendImmediate(P::ufpFontUseTypoMetrics, aChecked); });

  QVBoxLayout* ver = AddSection(aColumn, QStringLiteral("pnlMastersMetricsVer"),
                                QStringLiteral("Metrics for Vertical Writing Mode"),
                                QStringLiteral("Show or hide metrics for vertical layout"));
  auto* includeRow = new QHBoxLayout;
  cbIncludeVerticalMetrics =
      new QCheckBox(QStringLiteral("Include (recommended for fonts that are used for vertical writing)"), this);
  btnDefaultVerticalMetrics = new QPushButton(QStringLiteral("Default"), this);
  btnDefaultVerticalMetrics->setEnabled(false);
  includeRow->addWidget(cbIncludeVerticalMetrics, 1);
  includeRow->addWidget(btnDefaultVerticalMetrics);
  ver->addLayout(includeRow);
  g = addGrid(ver);
  addInteger(g, "Vertical Typo Ascender", "edMasterVertTypoAscender", edMasterVertTypoAscender,
             P::ufpMasterVertTypoAscender, &M::fVertTypoAscender);
  addInteger(g, "Vertical Descender", "edMasterVertTypoDescender", edMasterVertTypoDescender,
             P::ufpMasterVertTypoDescender, &M::fVertTypoDescender);
  addInteger(g, "Vertical Typo Line Gap", "edMasterVertTypoLineGap", edMasterVertTypoLineGap, P::ufpMasterVertTypoLineGap,
             &M::fVertTypoLineGap);
  addAngle(g, "Vertical Caret Slope (degrees)", "edMasterVertCaretSlope", edMasterVertCaretSlope,
           P::ufpMasterVertCaretSlope, &M::fVertCaretSlope, lblRiseRunVertCaret);
  addInteger(g, "Vertical Caret Offset", "edMasterVertCaretOffset", edMasterVertCaretOffset, P::ufpMasterVertCaretOffset,
             &M::fVertCaretOffset);
  // The flag is no undoable step; it still changes the font, so the project
  // counts as modified and closing asks to save.
  connect(cbIncludeVerticalMetrics, &QCheckBox::clicked, this, [this](bool aChecked) {
    // The flag is written straight to the font, so a refresh must not get this far.
    if (IsUpdatingUI()) return;
    TFontContainer* font = GetFontContainer();
    // An unchanged value ends here, so the project is not marked as modified for nothing.
    if (!font || font->IncludesVertical() == aChecked) return;
    font->SetIncludesVertical(aChecked);
    if (TVellumforgeProject* project = GetProject()) project->FontDirtyChanged(true);
    if (OnInvalidateActiveFont) OnInvalidateActiveFont();
  });

  QVBoxLayout* additional = AddSection(aColumn, QStringLiteral("pnlMastersAdditional"), QStringLiteral("Additional Metrics"),
                                       QStringLiteral("Show or hide additional metrics"));
  g = addGrid(additional);
  addInteger(g, "Subscript horizontal font size", "edMasterSubscriptXSize", edMasterSubscriptXSize,
             P::ufpMasterSubscriptXSize, &M::fSubscriptXSize);
  addInteger(g, "Subscript vertical font size", "edMasterSubscriptYSize", edMasterSubscriptYSize,
             P::ufpMasterSubscriptYSize, &M::fSubscriptYSize);
  addInteger(g, "Subscript x offset", "edMasterSubscriptXOffset", edMasterSubscriptXOffset, P::ufpMasterSubscriptXOffset,
             &M::fSubscriptXOffset);
  addInteger(g, "Subscript y offset", "edMasterSubscriptYOffset", edMasterSubscriptYOffset, P::ufpMasterSubscriptYOffset,
             &M::fSubscriptYOffset);
  addInteger(g, "Superscript horizontal font size", "edMasterSuperscriptXSize", edMasterSuperscriptXSize,
             P::ufpMasterSuperscriptXSize, &M::fSuperscriptXSize);
  addInteger(g, "Superscript vertical font size", "edMasterSuperscriptYSize", edMasterSuperscriptYSize,
             P::ufpMasterSuperscriptYSize, &M::fSuperscriptYSize);
  addInteger(g, "Superscript x offset", "edMasterSuperscriptXOffset", edMasterSuperscriptXOffset,
             P::ufpMasterSuperscriptXOffset, &M::fSuperscriptXOffset);
  addInteger(g, "Superscript y offset", "edMasterSuperscriptYOffset", edMasterSuperscriptYOffset,
             P::ufpMasterSuperscriptYOffset, &M::fSuperscriptYOffset);
  addInteger(g, "Strikeout Thickness", "edMasterStrikeoutSize", edMasterStrikeoutSize, P::ufpMasterStrikeoutSize,
             &M::fStrikeoutSize);
  addInteger(g, "Strikeout Position", "edMasterStrikeoutPosition", edMasterStrikeoutPosition, P::ufpMasterStrikeoutPosition,
             &M::fStrikeoutPosition);
  addInteger(g, "Underline Position", "edMasterUnderlinePosition", edMasterUnderlinePosition, P::ufpMasterUnderlinePosition,
             &M::fUnderlinePosition);
  // The one field with a lower limit of its own: 0 is refused with the hint "Not a number from 1
  // to 32767".
  addInteger(g, "Underline Thickness", "edMasterUnderlineThickness", edMasterUnderlineThickness,
             P::ufpMasterUnderlineThickness, &M::fUnderlineThickness, 1);
  auto* additionalButtons = new QHBoxLayout;
  cbAutoUpdateAdditionalMetrics = new QCheckBox(QStringLiteral("Update additional metrics on export"), this);
  btnCalculateRecommendedSizes = new QPushButton(QStringLiteral("Calculate"), this);
  additionalButtons->addWidget(cbAutoUpdateAdditionalMetrics, 1);
  additionalButtons->addWidget(btnCalculateRecommendedSizes);
  additional->addLayout(additionalButtons);
  connect(cbAutoUpdateAdditionalMetrics, &QCheckBox::toggled, this,
          [this](bool aChecked) { WriteExportOption("autometrics", aChecked); });
  // The three Calculate buttons differ only in the group they ask for. The init capture makes a
  // copy, since before C++20 a structured binding cannot be captured by its plain name.
  for (auto [button, property] : {std::pair{btnCalculateMetrics, TCalcProperty::cpMetricsHorizontal},
                                  std::pair{btnCalculateAdditionalMetrics, TCalcProperty::cpMetricsCapx},
                                  std::pair{btnCalculateRecommendedSizes, TCalcProperty::cpMetricsAdditional}})
    connect(button, &QPushButton::clicked, this, [this, property = property] {
      RunListAction([property](TTrueTypeFontManager& m) { m.ActionFontMastersCalc(property); });
    });

  QVBoxLayout* hinting = AddSection(aColumn, QStringLiteral("pnlMastersHinting"), QStringLiteral("Hinting"),
                                    QStringLiteral("Show or hide hinting  properties"));
  auto* hintLabel = new QLabel(QStringLiteral("Preferred rasterization techniques for fonts with TrueType based outlines."), this);
  hintLabel->setWordWrap(true);
  hinting->addWidget(hintLabel);
  lvGaspRanges = new QTreeWidget(this);
  lvGaspRanges->setObjectName(QStringLiteral("lvGaspRanges"));
  // The columns match the three texts UpdateGaspRanges gives each row: limit, standard flags,
  // ClearType flags.
  SetUpFrameList(lvGaspRanges, {"Limit", "Standard", "ClearType"}, {80, 160}, false);
  lvGaspRanges->setMinimumHeight(110);
  lvGaspRanges->setMaximumHeight(180);
  hinting->addWidget(lvGaspRanges);
  auto* gaspButtons = new QHBoxLayout;
  btnGaspInsert = new QPushButton(QStringLiteral("Add..."), this);
  btnGaspModify = new QPushButton(QStringLiteral("Modify..."), this);
  btnGaspDelete = new QPushButton(QStringLiteral("Delete"), this);
  btnGaspGenerate = new QPushButton(QStringLiteral("Default"), this);
  for (QPushButton* button : {btnGaspInsert, btnGaspModify, btnGaspDelete, btnGaspGenerate}) gaspButtons->addWidget(button);
  gaspButtons->addStretch(1);
  hinting->addLayout(gaspButtons);
  connect(lvGaspRanges, &QTreeWidget::itemSelectionChanged, this, [this] {
    // A change of row affects the buttons only, so no full refresh is needed.
    if (!IsUpdatingUI()) UpdateGaspButtons();
  });
  // True adds a range and false changes the selected one; a double click does the same as Modify.
  connect(btnGaspInsert, &QPushButton::clicked, this, [this] { EditGaspRange(true); });
  connect(btnGaspModify, &QPushButton::clicked, this, [this] { EditGaspRange(false); });
  connect(lvGaspRanges, &QTreeWidget::itemDoubleClicked, this, [this] { EditGaspRange(false); });
  connect(btnGaspDelete, &QPushButton::clicked, this, [this] {
    // Comes before the list is read, because a commit can lead to a refresh that replaces the
    // items.
    CommitPendingEdit();
    TFontContainer* font = GetFontContainer();
    QTreeWidgetItem* current = lvGaspRanges->selectedItems().isEmpty() ? nullptr : lvGaspRanges->selectedItems().first();
    if (!font || !fFontManager || !current) return;
    TGaspRanges& ranges = font->GaspRanges();
    // The rows stand in the order of the font's ranges, so the row number is also the range index.
    // It is still checked against the font before use.
    const int row = lvGaspRanges->indexOfTopLevelItem(current);
    if (row < 0 || row >= ranges.Count()) return;
    // The delete action takes no index and works from the Selected flags. Clearing them first
    // makes sure that only the chosen range is marked.
    ranges.ClearSelection();
    ranges[row].Selected = true;
    fFontManager->ActionFontGaspRangeDelete();
  });
  connect(btnGaspGenerate, &QPushButton::clicked, this,
          [this] { RunListAction([](TTrueTypeFontManager& m) { m.ActionFontGaspRangesGenerate(); }); });
}

// Replaces all rows, then lets UpdateMastersSelection restore the selection and fill the fields.
// The rows stay in font order, as this list has no sorting.
void TFontPropertiesFrame::UpdateMasters(int aSelectionMode) {
  TFontContainer* font = GetFontContainer();
  const int count = font ? font->FontMasters().Count() : 0;
  // Index 2 is the place of this page in the tab widget.
  pcFontProperties->setTabText(2, count == 1 ? QStringLiteral("1 Master") : QStringLiteral("%1 Masters").arg(count));
  vstMasters->clear();
  QList<QTreeWidgetItem*> rows;
  rows.reserve(count);
  for (int i = 0; i < count; ++i) {
    const TFontMaster& master = font->FontMasters()[i];
    // "D" marks the default master; one column per axis follows the name.
    QStringList texts{master.IsDefault() ? QStringLiteral("D") : QString(), QString::fromStdString(master.GetName())};
    for (int c = 0; c < master.Coordinates().Count(); ++c) texts << FrameFloatText(master.Coordinates()[c]);
    // The second argument passes the primary flag, which sets primary masters apart in the list.
    rows << NewBoldableRow(texts, master.IsPrimary());
  }
  vstMasters->addTopLevelItems(rows);
  UpdateMastersSelection(aSelectionMode);
}

// Works in three steps: match the list with the font's selection, combine the properties of the
// masters, show them. All of it lies between BeginUpdateUI and EndUpdateUI, so that selection
// handlers do not start it again; an early return would leave the frame in its updating state.
void TFontPropertiesFrame::UpdateMastersSelection(int aSelectionMode) {
  TFontContainer* font = GetFontContainer();
  BeginUpdateUI();
  TCombinedMasterProperties combined;
  combined.Clear(0);
  TFontMaster* single = nullptr;
  int selected = 0;
  if (font) {
    TFontMasters& masters = font->FontMasters();
    SyncListSelection(vstMasters, aSelectionMode, masters.Count(), [&](int i) { return masters[i].Selected(); },
                      [&](int i, bool s) { masters[i].SetSelected(s); });
    // Both calls have to wait for the sync, which can change the Selected flags through its second
    // callback.
    combined = masters.CalcCombinedProperties();
    single = masters.SingleSelected();
    for (int i = 0; i < masters.Count(); ++i) selected += masters[i].Selected() ? 1 : 0;
  }
  ShowCombinedString(edMasterName, combined.fName);
  // For the primary default master the box is fixed: checked and disabled. The third state is
  // switched off first, since a mixed selection shown before may have left it on. In every other
  // case the combined value decides.
  if (single && single->IsDefault() && single->IsPrimary()) {
    cbMasterIncludeMetrics->setTristate(false);
    cbMasterIncludeMetrics->setChecked(true);
    cbMasterIncludeMetrics->setEnabled(false);
  } else {
    ShowCombinedBoolean(cbMasterIncludeMetrics, combined.fIncludeMetrics);
  }
  // Hints left from the previous selection no longer fit the values shown next.
  for (int i = 0; i < fMastersAxisLocationBox->PanelCount(); ++i) SetErrorHint(fMastersAxisLocationBox->Panel(i).Edit(), {});
  fMastersAxisLocationBox->SetAxesLocation(combined.fAxesLocation);
  // True only when the combined flag has one value and that value is yes. With a mix of
  // interpolated and other masters the fields are not made read-only by this.
  const bool readOnly = HoldsOneValue(combined.fInterpolated.fCombined) && combined.fInterpolated.fValue;
  UpdateMetrics(combined, readOnly);
  UpdateGaspRanges(combined, readOnly);
  ShowCombinedMemo(mmMasterNote, combined.fNote, readOnly);
  // A font that is not variable can be given its first master but no second one.
  miMastersAdd->setEnabled(font && (font->IsVariable() || font->FontMasters().Count() == 0));
  // A single master can be judged by itself: the default one can be neither deleted nor made
  // default again, and only a primary one can become the default. For any other number Set as
  // Default has no clear target and is off, while Delete needs at least one selected.
  if (single) {
    acMastersDelete->setEnabled(!single->IsDefault());
    acMastersSetAsDefault->setEnabled(single->IsPrimary() && !single->IsDefault());
  } else {
    acMastersDelete->setEnabled(font && selected > 0);
    acMastersSetAsDefault->setEnabled(false);
  }
  EndUpdateUI();
}

// Fills every field in the table, choosing the display by the member pointer that is set. What
// follows the loop belongs to the font as a whole and depends on whether there is one, not on the
// selected masters.
void TFontPropertiesFrame::UpdateMetrics(const TCombinedMasterProperties& aCombined, bool aReadOnly) {
  for (const TMetricField& field : fMetricFields) {
    SetErrorHint(field.Edit, {});
    if (field.Integer) {
      ShowCombinedInteger(field.Edit, aCombined.*field.Integer, aReadOnly);
    } else {
      ShowCombinedDouble(field.Edit, aCombined.*field.Angle, aReadOnly);
      // Has to follow the call that sets the text, because the label is worked out from what the
      // field shows.
      UpdateSlopeLabel(field.Edit, field.SlopeLabel);
    }
  }
  TFontContainer* font = GetFontContainer();
  cbUseTypoMetrics->setEnabled(font != nullptr);
  // The null test comes first, so without a font the box is simply unchecked.
  cbUseTypoMetrics->setChecked(font && font->GlobalMetrics().fUseTypoMetrics);
  cbIncludeVerticalMetrics->setEnabled(font != nullptr);
  cbIncludeVerticalMetrics->setChecked(font && font->IncludesVertical());
  for (QPushButton* button : {btnCalculateMetrics, btnCalculateAdditionalMetrics, btnCalculateRecommendedSizes})
    button->setEnabled(font != nullptr);
}

// Shows the value in the notation that was not typed: a slope such as "1/5" gets its angle, an
// angle gets run and rise. It works on unfinished text while the user types, so unreadable input
// just blanks the label and raises no error hint.
void TFontPropertiesFrame::UpdateSlopeLabel(QLineEdit* aEdit, QLabel* aLabel) {
  TFontContainer* font = GetFontContainer();
  const QString text = aEdit->text().trimmed();
  // A disabled or empty field has no single value to convert, and without a font there is no em
  // size to scale by.
  if (!aEdit->isEnabled() || text.isEmpty() || !font) {
    aLabel->clear();
    return;
  }
  // The slash tells the notations apart, so it is tested before the text is tried as a number.
  if (text.contains(QLatin1Char('/'))) {
    const std::optional<double> angle = ReadSlopeText(text);
    aLabel->setText(angle ? FrameFloatText(*angle) : QString());
    return;
  }
  const std::optional<double> angle = ReadLocaleNumber(text);
  if (!angle) {
    aLabel->clear();
    return;
  }
  int32_t rise = 1, run = 0;
  // The em size sets the scale of the ratio, but is kept between 1000 and 32767: 2048 is used as
  // it is, while 256 is raised to 1000. Note that rise comes before run in this call.
  ItalicAngleToCaretSlope(std::clamp<int>(font->GlobalMetrics().fUnitsPerEm, 1000, 32767), rise, run, *angle);
  // An upright angle has no run and leaves the label blank. Run is printed first, the order in
  // which a slope is typed.
  aLabel->setText(run == 0 ? QString() : QStringLiteral("%1 / %2").arg(run).arg(rise));
}

namespace {

// Reads the two lowest bits, 1 for gridfitting and 2 for grayscale. Flags of 3 give both, and with
// neither bit the column stays empty. Higher bits are left to GaspClearTypeText.
QString GaspStandardText(int32_t aFlags) {
  const bool grid = aFlags & 1, gray = aFlags & 2;
  if (grid && gray) return QStringLiteral("Gridfitting & Grayscale");
  if (grid) return QStringLiteral("Gridfitting");
  return gray ? QStringLiteral("Grayscale") : QString();
}

// The same for bits 4 and 8. Flags of 10, which is 8 + 2, show "Smoothing" here and "Grayscale" in
// the standard column.
QString GaspClearTypeText(int32_t aFlags) {
  const bool grid = aFlags & 4, smooth = aFlags & 8;
  if (grid && smooth) return QStringLiteral("Gridfitting & Smoothing");
  if (grid) return QStringLiteral("Gridfitting");
  return smooth ? QStringLiteral("Smoothing") : QString();
}

}  // namespace

// Mixes two sources: the number of rows and their flags come from the font, the limits from the
// combined values of the selected masters, since masters can differ in them.
// UpdateMastersSelection calls it inside its update guard.
void TFontPropertiesFrame::UpdateGaspRanges(const TCombinedMasterProperties& aCombined, bool aReadOnly) {
  TFontContainer* font = GetFontContainer();
  // Read before the list is cleared, which would lose it; -1 stands for no selection.
  const int remembered = lvGaspRanges->selectedItems().isEmpty()
                             ? -1
                             : lvGaspRanges->indexOfTopLevelItem(lvGaspRanges->selectedItems().first());
  lvGaspRanges->clear();
  // The combined limits are separate members, so this table makes them reachable by row number. It
  // has ten entries, hence the test for i < 10 below.
  const TCombinedInteger* limits[] = {&aCombined.fGaspRange0, &aCombined.fGaspRange1, &aCombined.fGaspRange2,
                                      &aCombined.fGaspRange3, &aCombined.fGaspRange4, &aCombined.fGaspRange5,
                                      &aCombined.fGaspRange6, &aCombined.fGaspRange7, &aCombined.fGaspRange8,
                                      &aCombined.fGaspRange9};
  const int count = font ? font->GaspRanges().Count() : 0;
  for (int i = 0; i < count; ++i) {
    const TGaspRange& range = font->GaspRanges()[i];
    QString limit;
    // Comes first, so interpolated masters show this word in place of any limit.
    if (aReadOnly) {
      limit = QStringLiteral("Interpolated");
    } else if (i < 10) {
      const TCombinedInteger& c = *limits[i];
      // Padded on the left to five characters, so that 8 and 65535 line up. If the masters differ
      // the text is "Multiple", and without any value it stays empty.
      if (HoldsOneValue(c.fCombined)) limit = QStringLiteral("%1").arg(c.fValue, 5);
      else if (c.fCombined == TCombinedProperty::cpMultiple) limit = QStringLiteral("Multiple");
    }
    lvGaspRanges->addTopLevelItem(
        new QTreeWidgetItem(QStringList{limit, GaspStandardText(range.RangeGaspBehavior), GaspClearTypeText(range.RangeGaspBehavior)}));
  }
  if (count > 0) {
    // Keeps the same row when it still exists. After the last of three ranges is deleted, the
    // remembered 2 is no longer below the count of 2, so the first row is chosen.
    const int row = remembered >= 0 && remembered < count ? remembered : 0;
    lvGaspRanges->topLevelItem(row)->setSelected(true);
    // NoUpdate moves the current item without touching the selection made in the line above.
    lvGaspRanges->setCurrentItem(lvGaspRanges->topLevelItem(row), 0, QItemSelectionModel::NoUpdate);
  }
  // Called directly, because the selection handler does nothing while a refresh is running.
  UpdateGaspButtons();
}

void TFontPropertiesFrame::UpdateGaspButtons() {
  TFontContainer* font = GetFontContainer();
  const bool one = lvGaspRanges->selectedItems().size() == 1;
  // Ten ranges are the limit, as many as the combined properties have members for.
  btnGaspInsert->setEnabled(font && lvGaspRanges->topLevelItemCount() < 10);
  btnGaspModify->setEnabled(font && one);
  btnGaspDelete->setEnabled(font && one);
  btnGaspGenerate->setEnabled(font != nullptr);
}

// Serves both adding and changing: index -1 tells the callback that the range is new. Nothing is
// changed until the callback returns true, and the change itself goes through the font manager.
void TFontPropertiesFrame::EditGaspRange(bool aAdd) {
  // Done before the selected row is read, since committing may refresh the list.
  CommitPendingEdit();
  TFontContainer* font = GetFontContainer();
  if (!font || !fFontManager) return;
  int index = -1;
  if (!aAdd) {
    // Reached without a selected row too, for example by a double click, so the buttons' enabled
    // state is not enough.
    if (lvGaspRanges->selectedItems().isEmpty()) return;
    index = lvGaspRanges->indexOfTopLevelItem(lvGaspRanges->selectedItems().first());
    if (index < 0 || index >= font->GaspRanges().Count()) return;
  }
  int32_t limit = 0, flags = 0;
  // A missing callback ends the edit just like one that returns false. On success, limit and flags
  // hold the values passed to the action below.
  if (!OnEditGaspRange || !OnEditGaspRange(index, limit, flags)) return;
  if (aAdd) fFontManager->ActionFontGaspRangeAdd(limit, flags);
  else fFontManager->ActionFontGaspRangeChange(index, limit, flags);
}

// Finds the field behind the control and turns its text into a change record. False means nothing
// is to be sent: the field is untouched, disabled or empty, its text is unreadable, or the control
// is none of this page's.
bool TFontPropertiesFrame::DetermineMastersChange(QWidget* aControl, TChangedFontData& aData) {
  if (aControl == edMasterName) {
    // Leaving the field without typing must not send anything; with several masters selected it
    // may not hold the name of any of them.
    if (!edMasterName->isModified()) return false;
    aData.FontProperty = P::ufpMasterName;
    aData.ValueText = edMasterName->text().toStdString();
    return true;
  }
  if (aControl == mmMasterNote) {
    // A plain text edit keeps its modified flag in the document.
    if (!mmMasterNote->document()->isModified()) return false;
    aData.FontProperty = P::ufpMasterNote;
    aData.ValueText = mmMasterNote->toPlainText().toStdString();
    return true;
  }
  for (const TMetricField& field : fMetricFields) {
    if (aControl != field.Edit) continue;
    if (!field.Edit->isEnabled()) return false;
    aData.FontProperty = field.Property;
    if (field.Integer) {
      bool error = false;
      // A missing value and an error are separate results: no value without an error is simply
      // nothing to send, while an error also puts a hint on the field.
      const std::optional<int64_t> value = ReadFieldInteger(field.Edit, field.Min, field.Max, error);
      // Sets the hint or, with an empty text, removes the one from an earlier attempt.
      SetErrorHint(field.Edit, error ? QStringLiteral("Not a number from %1 to %2").arg(field.Min).arg(field.Max) : QString());
      if (!value) return false;
      aData.PropertyType = TFontPropertyType::fptInteger;
      aData.ValueInteger = *value;
      return true;
    }
    // An empty angle is no mistake, so it ends without a hint.
    if (field.Edit->text().trimmed().isEmpty()) return false;
    // Takes both notations, degrees or run/rise, and gives one angle for either, so the change
    // record does not depend on how it was typed.
    const std::optional<double> angle = ReadSlopeText(field.Edit->text());
    SetErrorHint(field.Edit, angle ? QString() : QStringLiteral("Not an angle in degrees or a slope run/rise"));
    if (!angle) return false;
    aData.PropertyType = TFontPropertyType::fptFloat;
    aData.ValueDouble = *angle;
    return true;
  }
  return false;
}

}  // namespace vf
