// The "Axes" page of the font properties frame: the variation axes, the STAT
// axis values with their axis combinations, and the elided fallback name.
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "font/fontcontainer.h"
#include "fontdata/combinedproperties.h"
#include "fontdata/fontreferencetables.h"
#include "fontdata/namerecords.h"
#include "fontdata/tag.h"
#include "project/truetypefontmanager.h"
#include "ui/overview/axisvaluemultiform.h"
#include "ui/overview/combinedfields.h"
#include "ui/overview/fontpropertiesframe.h"
#include "ui/overview/fontpropertiesframeparts.h"
#include "ui/overview/fontpropertyvalues.h"
#include "variation/styleattributes.h"
#include "variation/variationaxes.h"

namespace vf {

using P = TUniversalFontProperty;

namespace {

QString AxisRowTag(const TVariationAxis& aAxis) { return QString::fromStdString(TagToString(aAxis.AxisTag)); }

}  // namespace

// Creates the page's widgets from top to bottom and connects them; the handlers look up the font
// when they run, not here. The axis list sits in the list panel, while axis properties, axis
// values and axis value properties are sections added to the column in that order. Contents come
// later from UpdateAxes and UpdateAxisValues.
void TFontPropertiesFrame::BuildAxesPage() {
  QVBoxLayout* column = nullptr;
  QWidget* listPanel = nullptr;
  sbAxes = NewListPage(this, pcFontProperties, QStringLiteral("Axes"), QStringLiteral("pnlAxesList"), listPanel, column);
  tbAxes = NewFrameToolBar(listPanel, QStringLiteral("tbAxes"));
  miAxesAdd = new QMenu(QStringLiteral("Add Axis"), this);
  // The helper lambda captures by reference and ends with this method. The slot it connects
  // outlives it, so the slot captures this and a copy of the tag instead.
  const auto addTagAction = [&](const char* aCaption, const char* aTag) {
    QAction* action = miAxesAdd->addAction(QString::fromLatin1(aCaption));
    const TTag tag = StringToTag(aTag);
    connect(action, &QAction::triggered, this,
            [this, tag] { RunListAction([tag](TTrueTypeFontManager& m) { m.ActionFontAxesAdd(tag); }); });
    return action;
  };
  acAxisAdd_wght = addTagAction("Weight (wght)", "wght");
  acAxisAdd_wdth = addTagAction("Width (wdth)", "wdth");
  acAxisAdd_opsz = addTagAction("Optical Size (opsz)", "opsz");
  acAxisAdd_ital = addTagAction("Italic (ital)", "ital");
  acAxisAdd_slnt = addTagAction("Slant (slnt)", "slnt");
  miAxesAdd->addSeparator();
  miAxisAddUnofficial = miAxesAdd->addMenu(QStringLiteral("Unofficial"));
  miAxesAdd->addSeparator();
  acAxisAddCustom = miAxesAdd->addAction(QStringLiteral("Custom Axis"));
  // A custom axis goes through the same action as the listed ones, but with a default-constructed
  // tag, since there is no tag to preset.
  connect(acAxisAddCustom, &QAction::triggered, this,
          [this] { RunListAction([](TTrueTypeFontManager& m) { m.ActionFontAxesAdd(TTag()); }); });
  miAxesAdd->addSeparator();
  acAxisAddGlobal = miAxesAdd->addAction(QStringLiteral("Global Axis (not used with masters and interpolation)"));
  acAxisAddGlobal->setToolTip(QStringLiteral("Add a global axis which is not used for interpolating"));
  miAxesAdd->setToolTipsVisible(true);
  connect(acAxisAddGlobal, &QAction::triggered, this,
          [this] { RunListAction([](TTrueTypeFontManager& m) { m.ActionFontAxesAddGlobal(); }); });
  // Refreshed each time the menu opens, because axes may have come or gone since. A tag the font
  // already has is greyed out: in a font with wght and wdth, those two are disabled and opsz, ital
  // and slnt stay available. Without a font all five are disabled.
  connect(miAxesAdd, &QMenu::aboutToShow, this, [this] {
    TFontContainer* font = GetFontContainer();
    for (auto [action, tag] : {std::pair{acAxisAdd_wght, "wght"}, std::pair{acAxisAdd_wdth, "wdth"},
                               std::pair{acAxisAdd_opsz, "opsz"}, std::pair{acAxisAdd_ital, "ital"},
                               std::pair{acAxisAdd_slnt, "slnt"}})
      action->setEnabled(font && !font->VariationAxes().FindByTag(StringToTag(tag)));
  });
  AddMenuButton(tbAxes, miAxesAdd);
  acAxesDelete = tbAxes->addAction(QStringLiteral("Delete Axes"));
  acAxisMoveUp = tbAxes->addAction(QStringLiteral("Move Up"));
  acAxisMoveDown = tbAxes->addAction(QStringLiteral("Move Down"));
  connect(acAxesDelete, &QAction::triggered, this,
          [this] { RunListAction([](TTrueTypeFontManager& m) { m.ActionFontAxesDelete(); }); });
  connect(acAxisMoveUp, &QAction::triggered, this,
          [this] { RunListAction([](TTrueTypeFontManager& m) { m.ActionFontAxisMove(TOrderAction::oaUp); }); });
  connect(acAxisMoveDown, &QAction::triggered, this,
          [this] { RunListAction([](TTrueTypeFontManager& m) { m.ActionFontAxisMove(TOrderAction::oaDown); }); });
  vstAxes = new QTreeWidget(listPanel);
  vstAxes->setObjectName(QStringLiteral("vstAxes"));
  SetUpFrameList(vstAxes, {"#", "Tag", "Name", "Used", "Min", "Default", "Max", "Hidden"}, {30, 60, 180, 45, 70, 70, 70, 45},
                 true);
  listPanel->layout()->addWidget(vstAxes);
  // Selecting rows from code emits this signal too. The check keeps such changes, made between
  // BeginUpdateUI and EndUpdateUI, from calling the update again; only a change outside that
  // bracket is passed on, with mode 1.
  connect(vstAxes, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (!IsUpdatingUI()) UpdateAxesSelection(1);
  });

  // Axis properties
  QVBoxLayout* general = AddSection(column, QStringLiteral("pnlAxesGeneral"), QStringLiteral("Axis Properties"),
                                    QStringLiteral("Show or hide axis properties"));
  // The section uses three form layouts rather than one, because the name field and the check
  // boxes are added straight to the section's own layout. Splitting the forms around them keeps
  // the order Tag, Name, Ordering, check boxes, Mappings.
  auto* form = new QFormLayout;
  general->addLayout(form);
  cbAxisTag = new QComboBox(this);
  cbAxisTag->setObjectName(QStringLiteral("cbAxisTag"));
  cbAxisTag->setEditable(true);
  // Typed tags are allowed but must not be added to the drop-down list, which stays at the five
  // entries below.
  cbAxisTag->setInsertPolicy(QComboBox::NoInsert);
  cbAxisTag->addItems({"wght", "wdth", "opsz", "slnt", "ital"});
  // An OpenType tag is four characters long.
  cbAxisTag->lineEdit()->setMaxLength(4);
  form->addRow(QStringLiteral("Tag"), cbAxisTag);
  // QComboBox::activated is emitted when the user picks an entry, not when code sets the text, so
  // UpdateAxesSelection does not trigger a commit here. The tag is taken from the combo box's text
  // in DetermineAxesChange, which serves picked and typed tags alike.
  connect(cbAxisTag, &QComboBox::activated, this, [this] { CommitPendingEdit(); });
  AddItemNameField(general, QStringLiteral("Name"), P::ufpAxisName, edAxisName);
  auto* form2 = new QFormLayout;
  general->addLayout(form2);
  edAxisOrdering = new QLineEdit(this);
  edAxisOrdering->setObjectName(QStringLiteral("edAxisOrdering"));
  form2->addRow(QStringLiteral("Ordering"), edAxisOrdering);
  cbAxisHidden = new QCheckBox(QStringLiteral("Hidden (the axis should not be exposed directly in user interfaces)"), this);
  cbAxisDiscrete = new QCheckBox(QStringLiteral("Discrete (non-interpolatable)"), this);
  general->addWidget(cbAxisHidden);
  general->addWidget(cbAxisDiscrete);
  // QCheckBox::clicked is emitted for user clicks and not for setChecked or setCheckState, so
  // ShowCombinedBoolean can refresh the box without sending anything back. ClickedCheckState
  // settles a grey box first, so a plain true or false is sent.
  connect(cbAxisHidden, &QCheckBox::clicked, this, [this] { SendImmediate(P::ufpAxisHidden, ClickedCheckState(cbAxisHidden)); });
  connect(cbAxisDiscrete, &QCheckBox::clicked, this,
          [this] { SendImmediate(P::ufpAxisDiscrete, ClickedCheckState(cbAxisDiscrete)); });
  auto* form3 = new QFormLayout;
  general->addLayout(form3);
  edAxisMappings = new QLineEdit(this);
  edAxisMappings->setObjectName(QStringLiteral("edAxisMappings"));
  form3->addRow(QStringLiteral("Mappings"), edAxisMappings);

  // Axis values
  QVBoxLayout* values = AddSection(column, QStringLiteral("pnlAxisValuesList"), QStringLiteral("Axis Values (0)"),
                                   QStringLiteral("Show or hide axis values"));
  // Takes the caption of the section added last, so this line has to stay directly behind its
  // AddSection call. The label is kept because UpdateAxisValues writes the number of axis values
  // into it.
  lblAxisValuesCaption = SectionCaption(fSections.back());
  tbAxisValues = NewFrameToolBar(this, QStringLiteral("tbAxisValues"));
  values->addWidget(tbAxisValues);
  miAxisValuesAdd = new QMenu(QStringLiteral("Add Axis Value"), this);
  // The number passed is the axis value format, 1 to 4 as in the calls below. It is copied into
  // the slot, since the argument is gone by the time the action is triggered.
  const auto addValueAction = [&](const char* aCaption, int aFormat) {
    QAction* action = miAxisValuesAdd->addAction(QString::fromLatin1(aCaption));
    connect(action, &QAction::triggered, this, [this, aFormat] {
      RunListAction([aFormat](TTrueTypeFontManager& m) { m.ActionFontAxisValuesAdd(aFormat); });
    });
    return action;
  };
  acAxisValuesAddValue = addValueAction("Value", 1);
  acAxisValuesAddRange = addValueAction("Range", 2);
  acAxisValuesAddLinked = addValueAction("Linked", 3);
  acAxisValuesAddMulti = addValueAction("Multi-axis", 4);
  AddMenuButton(tbAxisValues, miAxisValuesAdd);
  acAxisValuesDelete = tbAxisValues->addAction(QStringLiteral("Delete Axes Values"));
  connect(acAxisValuesDelete, &QAction::triggered, this,
          [this] { RunListAction([](TTrueTypeFontManager& m) { m.ActionFontAxisValuesDelete(); }); });
  miAxisValuesGenerate = new QMenu(QStringLiteral("Generate"), this);
  acAxisValuesGenerateFromAxes = miAxisValuesGenerate->addAction(QStringLiteral("Generate from Axes"));
  acAxisValuesGenerateFromInstances = miAxisValuesGenerate->addAction(QStringLiteral("Generate from Instances"));
  // Both entries share one manager action; the flag picks the source, false for the axes and true
  // for the instances.
  connect(acAxisValuesGenerateFromAxes, &QAction::triggered, this,
          [this] { RunListAction([](TTrueTypeFontManager& m) { m.ActionFontAxisValuesGenerate(false); }); });
  connect(acAxisValuesGenerateFromInstances, &QAction::triggered, this,
          [this] { RunListAction([](TTrueTypeFontManager& m) { m.ActionFontAxisValuesGenerate(true); }); });
  AddMenuButton(tbAxisValues, miAxisValuesGenerate);
  vstAxisValues = new QTreeWidget(this);
  vstAxisValues->setObjectName(QStringLiteral("vstAxisValues"));
  vstAxisValues->setMinimumHeight(140);
  SetUpFrameList(vstAxisValues, {"Format", "Name", "Values", "Linked", "Flags"}, {70, 150, 175, 80}, true);
  values->addWidget(vstAxisValues);
  connect(vstAxisValues, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (!IsUpdatingUI()) UpdateAxisValuesSelection(1);
  });

  // Axis value properties
  QVBoxLayout* valueGeneral = AddSection(column, QStringLiteral("pnlAxisValuesGeneral"),
                                         QStringLiteral("Axis Value Properties"), QStringLiteral("Show or hide characteristics"));
  auto* valueForm = new QFormLayout;
  valueGeneral->addLayout(valueForm);
  cbAxisValueFormat = new QComboBox(this);
  cbAxisValueFormat->setObjectName(QStringLiteral("cbAxisValueFormat"));
  cbAxisValueFormat->addItems({"Value", "Range", "Linked", "Multi-axis value combination"});
  valueForm->addRow(QStringLiteral("Format"), cbAxisValueFormat);
  // Entries are in format order, so the format is the index plus one: "Linked" at index 2 sends 3.
  // UpdateAxisValuesSelection subtracts the one again, and reordering the entries would break both
  // directions.
  connect(cbAxisValueFormat, &QComboBox::activated, this,
          [this](int aIndex) { SendImmediateInteger(P::ufpAxisValueFormat, aIndex + 1); });
  AddItemNameField(valueGeneral, QStringLiteral("Name"), P::ufpAxisValueName, edAxisValueName);
  AddNameField(valueGeneral, QStringLiteral("Elided Fallback Name"), P::ufpFontElidedFallbackName, edElidedFallbackName);
  cbAxisValueElided = new QCheckBox(QStringLiteral("Elidable axis value name (represents the normal value)"), this);
  cbAxisValueOlderSiblingFont = new QCheckBox(QStringLiteral("Older sibling font attribute"), this);
  valueGeneral->addWidget(cbAxisValueElided);
  valueGeneral->addWidget(cbAxisValueOlderSiblingFont);
  connect(cbAxisValueElided, &QCheckBox::clicked, this,
          [this] { SendImmediate(P::ufpAxisValueElidable, ClickedCheckState(cbAxisValueElided)); });
  connect(cbAxisValueOlderSiblingFont, &QCheckBox::clicked, this,
          [this] { SendImmediate(P::ufpAxisValueOlderSiblingFont, ClickedCheckState(cbAxisValueOlderSiblingFont)); });
  // This panel serves formats 1 to 3, which have one axis, and cpAxisValuesMulti serves format 4.
  // Both are created here, and UpdateAxisValuesSelection shows one and hides the other.
  cpAxisValuesCommon = new QWidget(this);
  auto* common = new QFormLayout(cpAxisValuesCommon);
  common->setContentsMargins(0, 0, 0, 0);
  cbAxisValueAxis = new QComboBox(cpAxisValuesCommon);
  cbAxisValueAxis->setObjectName(QStringLiteral("cbAxisValueAxis"));
  common->addRow(QStringLiteral("Axis"), cbAxisValueAxis);
  // The index is sent as the axis's position. That holds because UpdateAxisValuesSelection fills
  // the box with one entry per axis in the order of the font's axes.
  connect(cbAxisValueAxis, &QComboBox::activated, this,
          [this](int aIndex) { SendImmediateInteger(P::ufpAxisValueAxis, aIndex); });
  const auto addValueEdit = [&](const char* aLabel, const char* aName) {
    auto* edit = new QLineEdit(cpAxisValuesCommon);
    edit->setObjectName(QString::fromLatin1(aName));
    common->addRow(QString::fromLatin1(aLabel), edit);
    return edit;
  };
  edAxisValueDefault = addValueEdit("Default Value", "edAxisValueDefault");
  edAxisValueMin = addValueEdit("Min Value", "edAxisValueMin");
  edAxisValueMax = addValueEdit("Max Value", "edAxisValueMax");
  edAxisValueLinked = addValueEdit("Linked Value", "edAxisValueLinked");
  valueGeneral->addWidget(cpAxisValuesCommon);
  cpAxisValuesMulti = new QWidget(this);
  auto* multi = new QVBoxLayout(cpAxisValuesMulti);
  multi->setContentsMargins(0, 0, 0, 0);
  multi->addWidget(new QLabel(QStringLiteral("Axis value combinations"), cpAxisValuesMulti));
  vstAxisValuesMulti = new QTreeWidget(cpAxisValuesMulti);
  vstAxisValuesMulti->setObjectName(QStringLiteral("vstAxisValuesMulti"));
  vstAxisValuesMulti->setMinimumHeight(100);
  SetUpFrameList(vstAxisValuesMulti, {"Axis", "Value"}, {280, 70}, true);
  multi->addWidget(vstAxisValuesMulti);
  auto* multiButtons = new QHBoxLayout;
  btnAxisValuesMultiAdd = new QPushButton(QStringLiteral("Add..."), cpAxisValuesMulti);
  btnAxisValuesMultiModify = new QPushButton(QStringLiteral("Modify..."), cpAxisValuesMulti);
  btnAxisValuesMultiDelete = new QPushButton(QStringLiteral("Delete"), cpAxisValuesMulti);
  for (QPushButton* button : {btnAxisValuesMultiAdd, btnAxisValuesMultiModify, btnAxisValuesMultiDelete})
    multiButtons->addWidget(button);
  multiButtons->addStretch(1);
  multi->addLayout(multiButtons);
  valueGeneral->addWidget(cpAxisValuesMulti);
  connect(vstAxisValuesMulti, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (!IsUpdatingUI()) UpdateAxisValuesMultiSelection(1);
  });
  // Adding and modifying share one method, and the flag tells it whether to start the dialog from
  // the selected combination.
  connect(btnAxisValuesMultiAdd, &QPushButton::clicked, this, [this] { EditAxisValueCombination(true); });
  connect(btnAxisValuesMultiModify, &QPushButton::clicked, this, [this] { EditAxisValueCombination(false); });
  connect(btnAxisValuesMultiDelete, &QPushButton::clicked, this, [this] {
    // A value still being typed is committed before the list of axis values is searched, so the
    // deletion works on the data as it stands after that edit.
    CommitPendingEdit();
    TFontContainer* font = GetFontContainer();
    if (!font || !fFontManager) return;
    TStatAxisValues& values = font->StyleAttributes().StatAxisValues;
    values.RebuildIds();
    // Passes on the position of the first selected axis value. The button is enabled only while
    // SingleSelectedAxisValue finds one, so the first is the one whose combinations are listed.
    // The combinations to remove are not passed; their Selected flags were set by
    // UpdateAxisValuesMultiSelection.
    for (int i = 0; i < values.Count(); ++i)
      if (values[i].Selected()) {
        fFontManager->ActionFontAxisValuesMultiDelete(i);
        return;
      }
  });
  // The stretch takes up spare height, so the sections stay together at the top.
  column->addStretch(1);
}

// Rebuilds the whole axis list and the tab caption from the font, then lets UpdateAxesSelection
// restore the selection and fill the fields. Without a font the count is 0, which gives an empty
// list and the caption "0 Axes".
void TFontPropertiesFrame::UpdateAxes(int aSelectionMode) {
  TFontContainer* font = GetFontContainer();
  const int count = font ? font->VariationAxes().Count() : 0;
  // The index is fixed, so the Axes page has to remain the second tab.
  pcFontProperties->setTabText(1, count == 1 ? QStringLiteral("1 Axis") : QStringLiteral("%1 Axes").arg(count));
  vstAxes->clear();
  QList<QTreeWidgetItem*> rows;
  for (int i = 0; i < count; ++i) {
    const TVariationAxis& axis = font->VariationAxes()[i];
    QStringList texts{QString::number(axis.axisOrdering), AxisRowTag(axis), QString::fromStdString(axis.DisplayName())};
    // An unused axis gets ordering, tag and name only; its remaining columns stay blank. For a
    // used axis the fourth column doubles as the discrete mark, "D" in place of "Yes".
    if (axis.axisUsed)
      texts << (axis.axisDiscrete ? QStringLiteral("D") : QStringLiteral("Yes")) << FrameFloatText(axis.minValue)
            << FrameFloatText(axis.defaultValue) << FrameFloatText(axis.maxValue)
            << (axis.axisHidden ? QStringLiteral("Yes") : QString());
    rows << NewBoldableRow(texts, axis.axisUsed);
  }
  vstAxes->addTopLevelItems(rows);
  UpdateAxesSelection(aSelectionMode);
}

// Brings list and font to the same selection, then shows the combined properties of the selected
// axes and sets the actions. The order matters: CalcCombinedProperties has to run after
// SyncListSelection, or the fields would describe the previous selection. Without a font, combined
// keeps its default state.
void TFontPropertiesFrame::UpdateAxesSelection(int aSelectionMode) {
  TFontContainer* font = GetFontContainer();
  BeginUpdateUI();
  TCombinedAxisProperties combined;
  if (font) {
    TVariationAxes& axes = font->VariationAxes();
    // The two lambdas read and write the Selected flag of the axis at a row, so rows and axes must
    // have the same order and number, as UpdateAxes builds them.
    SyncListSelection(vstAxes, aSelectionMode, axes.Count(), [&](int i) { return axes[i].Selected(); },
                      [&](int i, bool s) { axes[i].SetSelected(s); });
    combined = axes.CalcCombinedProperties();
  }
  cbAxisTag->setEnabled(combined.fTag.fCombined != TCombinedProperty::cpNone);
  cbAxisTag->setEditText(HoldsOneValue(combined.fTag.fCombined) ? QString::fromStdString(combined.fTag.fValue) : QString());
  cbAxisTag->lineEdit()->setModified(false);
  cbAxisTag->lineEdit()->setPlaceholderText(combined.fTag.fCombined == TCombinedProperty::cpMultiple ? QStringLiteral("Multiple")
                                                                                                   : QString());
  ShowItemName(P::ufpAxisName, combined.fName);
  // An error hint belongs to the text that was typed, so it is removed before another value is
  // shown.
  SetErrorHint(edAxisOrdering, {});
  ShowCombinedInteger(edAxisOrdering, combined.fOrdering);
  // One used axis in the selection is enough. With one used and one unused axis the state is
  // cpMultiple and the three fields below show their values; with unused axes only, they get
  // default values instead and appear as if nothing were selected.
  const bool used = combined.fAxisUse.fCombined == TCombinedProperty::cpMultiple ||
                    (HoldsOneValue(combined.fAxisUse.fCombined) && combined.fAxisUse.fValue);
  if (used) {
    ShowCombinedBoolean(cbAxisHidden, combined.fAxisHidden);
    ShowCombinedBoolean(cbAxisDiscrete, combined.fAxisDiscrete);
    ShowCombinedString(edAxisMappings, combined.fAxisMappings);
  } else {
    ShowCombinedBoolean(cbAxisHidden, {});
    ShowCombinedBoolean(cbAxisDiscrete, {});
    ShowCombinedString(edAxisMappings, {});
  }
  const QList<QTreeWidgetItem*> selected = vstAxes->selectedItems();
  miAxesAdd->setEnabled(font != nullptr);
  acAxesDelete->setEnabled(font && !selected.isEmpty());
  const bool one = font && selected.size() == 1;
  // The row is looked up only for a single selection, since moving works on one axis. Of three
  // rows, row 0 can only move down, row 2 only up, and row 1 both ways.
  const int row = one ? vstAxes->indexOfTopLevelItem(selected.first()) : -1;
  acAxisMoveUp->setEnabled(one && row > 0);
  acAxisMoveDown->setEnabled(one && row < vstAxes->topLevelItemCount() - 1);
  EndUpdateUI();
}

// Rebuilds the list of axis values and the count in the section caption, then hands over to
// UpdateAxisValuesSelection, which in turn refreshes the list of combinations. One call here
// therefore updates everything on the page that depends on axis values.
void TFontPropertiesFrame::UpdateAxisValues(int aSelectionMode) {
  TFontContainer* font = GetFontContainer();
  const int count = font ? font->StyleAttributes().StatAxisValues.Count() : 0;
  lblAxisValuesCaption->setText(QStringLiteral("Axis Values (%1)").arg(count));
  vstAxisValues->clear();
  QList<QTreeWidgetItem*> rows;
  for (int i = 0; i < count; ++i) {
    const TStatAxisValue& value = font->StyleAttributes().StatAxisValues[i];
    rows << NewBoldableRow({QString::fromStdString(value.FormatToString()), QString::fromStdString(value.ValueNames.GetDefaultName()),
                            QString::fromStdString(value.ValuesToString()), QString::fromStdString(value.LinkedToString()),
                            QString::fromStdString(value.FlagsToString())},
                           false);
  }
  vstAxisValues->addTopLevelItems(rows);
  UpdateAxisValuesSelection(aSelectionMode);
}

// The property fields are filled only if exactly one axis value is selected and its format is 1 to
// 4. In any other case they are emptied and disabled; unlike the axis fields, they do not combine
// several selected items.
void TFontPropertiesFrame::UpdateAxisValuesSelection(int aSelectionMode) {
  TFontContainer* font = GetFontContainer();
  BeginUpdateUI();
  TStatAxisValue* single = nullptr;
  int selectedCount = 0;
  if (font) {
    TStatAxisValues& values = font->StyleAttributes().StatAxisValues;
    SyncListSelection(vstAxisValues, aSelectionMode, values.Count(), [&](int i) { return values[i].Selected(); },
                      [&](int i, bool s) { values[i].SetSelected(s); });
    for (int i = 0; i < values.Count(); ++i)
      if (values[i].Selected()) {
        ++selectedCount;
        single = &values[i];
      }
    // With nothing selected, single is still null here, and the count test comes first so that it
    // is not dereferenced. With several selected it points to the last of them and is dropped.
    if (selectedCount != 1 || single->format < 1 || single->format > 4) single = nullptr;
  }
  const auto clearValueEdit = [](QLineEdit* aEdit) { ShowCombinedText(aEdit, TCombinedProperty::cpNone, {}); };
  const auto showValueEdit = [](QLineEdit* aEdit, const QString& aText) {
    ShowCombinedText(aEdit, TCombinedProperty::cpSingle, aText);
  };
  cbAxisValueAxis->clear();
  for (QLineEdit* edit : {edAxisValueDefault, edAxisValueMin, edAxisValueMax, edAxisValueLinked}) SetErrorHint(edit, {});
  if (single) {
    ShowCombinedItem(cbAxisValueFormat, TCombinedProperty::cpSingle, single->format - 1);
    // A combined name holding one entry lets a single axis value use the same display function as
    // a multi-selection.
    TCombinedName name;
    name.Add(single->ValueNames);
    ShowItemName(P::ufpAxisValueName, name);
    const bool multi = single->format == 4;
    cpAxisValuesCommon->setVisible(!multi);
    cpAxisValuesMulti->setVisible(multi);
    if (multi) {
      cbAxisValueAxis->setEnabled(false);
      for (QLineEdit* edit : {edAxisValueDefault, edAxisValueMin, edAxisValueMax, edAxisValueLinked}) clearValueEdit(edit);
    } else {
      const TVariationAxes& axes = font->VariationAxes();
      for (int i = 0; i < axes.Count(); ++i) cbAxisValueAxis->addItem(QString::fromStdString(axes[i].DisplayName()));
      // An axis value may have no combination at all. Then first is null, the axis box shows no
      // entry and the default value stays empty, but both remain enabled for input.
      const TAxisItem* first = single->axisCombinations.Count() > 0 ? &single->axisCombinations[0] : nullptr;
      // Renumbers the axes before ItemIndex is asked for below, as the index has to match the
      // entries just added.
      axes.RebuildIds();
      cbAxisValueAxis->setEnabled(true);
      cbAxisValueAxis->setCurrentIndex(first && first->axis ? first->axis->ItemIndex() : -1);
      showValueEdit(edAxisValueDefault, first ? FrameFloatText(first->value) : QString());
      // Only a range has its own limits, so formats 1 and 3 disable the minimum and maximum edits.
      // The limits are fixed-point records with their own text form, which DetermineAxesChange
      // reads back through ReadFixedText.
      if (single->format == 2) {
        showValueEdit(edAxisValueMin, QString::fromStdString(single->rangeMinValue.ToStringUI()));
        showValueEdit(edAxisValueMax, QString::fromStdString(single->rangeMaxValue.ToStringUI()));
      } else {
        clearValueEdit(edAxisValueMin);
        clearValueEdit(edAxisValueMax);
      }
      if (single->format == 3) showValueEdit(edAxisValueLinked, FrameFloatText(single->linkedValue));
      else clearValueEdit(edAxisValueLinked);
    }
    TCombinedBoolean elided, older;
    elided.Add(single->Elidable());
    older.Add(single->OlderSiblingFont());
    ShowCombinedBoolean(cbAxisValueElided, elided);
    ShowCombinedBoolean(cbAxisValueOlderSiblingFont, older);
  } else {
    ShowCombinedItem(cbAxisValueFormat, TCombinedProperty::cpNone, -1);
    ShowItemName(P::ufpAxisValueName, {});
    // With no single axis value to show, the common panel stays visible with its fields disabled,
    // so the section does not turn blank.
    cpAxisValuesCommon->setVisible(true);
    cpAxisValuesMulti->setVisible(false);
    cbAxisValueAxis->setEnabled(false);
    for (QLineEdit* edit : {edAxisValueDefault, edAxisValueMin, edAxisValueMax, edAxisValueLinked}) clearValueEdit(edit);
    ShowCombinedBoolean(cbAxisValueElided, {});
    ShowCombinedBoolean(cbAxisValueOlderSiblingFont, {});
  }
  // Axis values refer to axes, so adding and generating are offered only once the font has at
  // least one. Deleting depends on the selection alone and also works for several rows, although
  // the fields above need exactly one.
  const bool hasAxes = font && font->VariationAxes().Count() > 0;
  miAxisValuesAdd->setEnabled(hasAxes);
  miAxisValuesGenerate->setEnabled(hasAxes);
  acAxisValuesDelete->setEnabled(font && selectedCount > 0);
  EndUpdateUI();
  // Called after EndUpdateUI because the method brackets its own changes. It also has to run when
  // single is null, to empty the list of combinations.
  UpdateAxisValuesMulti(aSelectionMode);
}

void TFontPropertiesFrame::UpdateAxisValuesMulti(int aSelectionMode) {
  // Clearing a list with selected rows can emit itemSelectionChanged. Inside this bracket the
  // handler ignores it, so the Selected flags of the combinations are not touched before the rows
  // are back.
  BeginUpdateUI();
  vstAxisValuesMulti->clear();
  const TStatAxisValue* single = SingleSelectedAxisValue(GetFontContainer());
  if (single) {
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < single->axisCombinations.Count(); ++i) {
      const TAxisItem& item = single->axisCombinations[i];
      // A combination without an axis still gets a row, with a blank name. Leaving it out would
      // shift the later rows against the indexes used in UpdateAxisValuesMultiSelection.
      rows << NewBoldableRow({item.axis ? QString::fromStdString(item.axis->DisplayName()) : QString(), FrameFloatText(item.value)},
                             false);
    }
    vstAxisValuesMulti->addTopLevelItems(rows);
  }
  EndUpdateUI();
  UpdateAxisValuesMultiSelection(aSelectionMode);
}

void TFontPropertiesFrame::UpdateAxisValuesMultiSelection(int aSelectionMode) {
  BeginUpdateUI();
  TStatAxisValue* single = SingleSelectedAxisValue(GetFontContainer());
  int selected = 0;
  if (single) {
    TAxisCombinations& combinations = single->axisCombinations;
    SyncListSelection(vstAxisValuesMulti, aSelectionMode, combinations.Count(),
                      [&](int i) { return combinations[i].Selected(); },
                      [&](int i, bool s) { combinations[i].SetSelected(s); });
    // Counted after the synchronisation, so the buttons follow the new selection: adding needs no
    // selected combination, modifying exactly one, deleting at least one.
    for (int i = 0; i < combinations.Count(); ++i) selected += combinations[i].Selected() ? 1 : 0;
  }
  btnAxisValuesMultiAdd->setEnabled(single != nullptr);
  btnAxisValuesMultiModify->setEnabled(single && selected == 1);
  btnAxisValuesMultiDelete->setEnabled(single && selected > 0);
  EndUpdateUI();
}

// Runs the dialog for one combination of the single selected axis value and passes the result to
// the manager; the font is not changed here directly. Without such an axis value, a manager or any
// axis to choose from it returns before creating the dialog.
void TFontPropertiesFrame::EditAxisValueCombination(bool aAdd) {
  CommitPendingEdit();
  TFontContainer* font = GetFontContainer();
  // Looked up after the commit, because the pending edit may change the axis values and a pointer
  // taken earlier might no longer fit.
  TStatAxisValue* single = SingleSelectedAxisValue(font);
  if (!single || !fFontManager || font->VariationAxes().Count() == 0) return;
  TStatAxisValues& values = font->StyleAttributes().StatAxisValues;
  // ItemIndex relies on current numbering, so this comes before the index is taken. The manager is
  // given that index, not the pointer.
  values.RebuildIds();
  const int index = single->ItemIndex();
  TAxisValueMultiForm form(this);
  form.VariationAxes = &font->VariationAxes();
  // Modifying starts from the first selected combination; the loop stops once item is set. For
  // adding, the form keeps its own initial axis and value.
  if (!aAdd) {
    const TAxisItem* item = nullptr;
    for (int i = 0; i < single->axisCombinations.Count() && !item; ++i)
      if (single->axisCombinations[i].Selected()) item = &single->axisCombinations[i];
    if (!item) return;
    form.VariationAxis = item->axis;
    form.Value = item->value;
  }
  // Has to follow the assignments above, so that the form can start from the axis list, axis and
  // value it was given.
  form.Initialize();
  // The hook made for this dialog takes precedence over the general one. If neither is set, or the
  // hook returns false, nothing is changed.
  const auto& execute = OnExecuteAxisValueDialog ? OnExecuteAxisValueDialog : OnExecuteDialog;
  if (!execute || !execute(form)) return;
  // Called for an accepted dialog only, and before VariationAxis and Value are read as its result.
  // The axis can still be null afterwards, and then there is nothing to pass on.
  form.Finalize();
  if (!form.VariationAxis) return;
  if (aAdd) fFontManager->ActionFontAxisValuesMultiAdd(index, *form.VariationAxis, form.Value);
  else fFontManager->ActionFontAxisValuesMultiChange(index, *form.VariationAxis, form.Value);
}

// Translates an edited control of this page into a property change. True means aData is filled and
// can be sent; false means that the control is not handled here or that it has nothing to send.
// The numeric branches set PropertyType along with the matching value field, while the text
// branches fill ValueText and leave PropertyType as the caller passed it.
bool TFontPropertiesFrame::DetermineAxesChange(QWidget* aControl, TChangedFontData& aData) {
  // The combo box and the line edit inside it are separate widgets, and either may be passed in
  // for the tag.
  if (aControl == cbAxisTag || aControl == cbAxisTag->lineEdit()) {
    if (!cbAxisTag->isEnabled()) return false;
    aData.FontProperty = P::ufpAxisTag;
    aData.ValueText = cbAxisTag->currentText().toStdString();
    return true;
  }
  if (aControl == edAxisMappings) {
    if (!edAxisMappings->isModified()) return false;
    aData.FontProperty = P::ufpAxisMapping;
    aData.ValueText = edAxisMappings->text().toStdString();
    return true;
  }
  bool error = false;
  if (aControl == edAxisOrdering) {
    // An empty edit, as shown for differing values, gives neither a value nor an error: the hint
    // is cleared and nothing is sent. "70000" gives an error, so the hint appears and the stored
    // ordering stays.
    const std::optional<int64_t> value = ReadFieldInteger(edAxisOrdering, 0, 65535, error);
    SetErrorHint(edAxisOrdering, error ? QStringLiteral("Not a number from 0 to 65535") : QString());
    if (!value) return false;
    aData.FontProperty = P::ufpAxisOrdering;
    aData.PropertyType = TFontPropertyType::fptInteger;
    aData.ValueInteger = *value;
    return true;
  }
  // Unreadable numbers send nothing and keep the value (an error hint says so).
  if (aControl == edAxisValueDefault || aControl == edAxisValueLinked) {
    auto* edit = static_cast<QLineEdit*>(aControl);
    // Only typed text counts. Showing a value clears the modified flag, so leaving an untouched
    // field sends nothing, and an edit the current format does not use is disabled and skipped as
    // well.
    if (!edit->isEnabled() || !edit->isModified()) return false;
    const std::optional<double> value = ReadLocaleNumber(edit->text());
    SetErrorHint(edit, value ? QString() : QStringLiteral("Not a valid number"));
    if (!value) return false;
    aData.FontProperty = aControl == edAxisValueDefault ? P::ufpAxisValueDefault : P::ufpAxisValueLinked;
    aData.PropertyType = TFontPropertyType::fptFloat;
    aData.ValueDouble = *value;
    return true;
  }
  if (aControl == edAxisValueMin || aControl == edAxisValueMax) {
    auto* edit = static_cast<QLineEdit*>(aControl);
    if (!edit->isEnabled() || !edit->isModified()) return false;
    // The limits are read as fixed-point records rather than doubles, because a range may be
    // open-ended and the extremes are entered as INF and -INF. They travel in ValueFixed, separate
    // from the ValueDouble of the default and linked values.
    const std::optional<TFixedRec> value = ReadFixedText(edit->text());
    SetErrorHint(edit, value ? QString() : QStringLiteral("Not a valid number (INF and -INF give the extremes)"));
    if (!value) return false;
    aData.FontProperty = aControl == edAxisValueMin ? P::ufpAxisValueMin : P::ufpAxisValueMax;
    aData.PropertyType = TFontPropertyType::fptFixed;
    aData.ValueFixed = *value;
    return true;
  }
  return false;
}

}  // namespace vf
