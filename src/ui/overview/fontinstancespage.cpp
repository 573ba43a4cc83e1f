// The "Instances" page of the font properties frame: the named instances,
// their style name, export flag, location, weight and width class, naming
// fields, family classification and PANOSE.
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

#include "font/fontcontainer.h"
#include "fontdata/combinedproperties.h"
#include "fontdata/namerecords.h"
#include "layout/featuresetnaming.h"
#include "project/axisactions.h"
#include "project/truetypefontmanager.h"
#include "ui/overview/axislocationbox.h"
#include "ui/overview/combinedfields.h"
#include "ui/overview/fontpropertiesframe.h"
#include "ui/overview/fontpropertiesframeparts.h"
#include "ui/overview/panoseeditor.h"
#include "variation/fontmasters.h"
#include "variation/varinstances.h"
#include "variation/variationaxes.h"

namespace vf {

using P = TUniversalFontProperty;

namespace {

// A name's position is its class number: ShowFamilyClass uses the stored main value as the combo
// index and DetermineInstancesChange sends the index back. The reserved entries therefore have to
// stay as place holders; "Sans Serif", for instance, is found at index 8.
const QStringList& FamilyClassNames() {
  static const QStringList names{"No Classification", "OldStyle Serifs", "Transitional Serifs", "Modern Serifs",
                                 "Clarendon Serifs", "Slab Serifs", "(reserved for future use)", "Freeform Serifs",
                                 "Sans Serif", "Ornamentals", "Scripts", "(reserved for future use)", "Symbolic",
                                 "Reserved", "Reserved"};
  return names;
}

// The list depends on the class chosen in the other combo, so ShowFamilyClass refills the subclass
// combo whenever it shows another class.
QStringList FamilySubclassNames(int aClass) {
  const QString none = QStringLiteral("No Classification"), misc = QStringLiteral("Miscellaneous"),
                reserved = QStringLiteral("(reserved for future use)");
  switch (aClass) {
    case 1:
      return {none, "IBM Rounded Legibility", "Garalde", "Venetian", "Modified Venetian", "Dutch Modern",
              "Dutch Traditional", "Contemporary", "Calligraphic", misc};
    case 2: return {none, "Direct Line", "Script", misc};
    case 3: return {none, "Italian", "Script", misc};
    case 4: return {none, "Clarendon", "Modern", "Traditional", "Newspaper", "Stub Serif", "Monotone", "Typewriter", misc};
    case 5: return {none, "Monotone", "Humanist", "Geometric", "Swiss", "Typewriter", misc};
    case 7: return {none, "Modern", misc};
    // The two reserved entries hold positions 7 and 8, so that "Typwriter Gothic" lands on 9 and
    // "Matrix" on 10.
    case 8:
      return {none, "IBM Neo-grotesque Gothic", "Humanist", "Low-x Round Geometric", "High-x Round Geometric",
              "Neo-grotesque Gothic", "Modified Neo-grotesque Gothic", reserved, reserved, "Typwriter Gothic", "Matrix",
              misc};
    case 9: return {none, "Engraver", "Black Letter", "Decorative", "Three Dimensional", misc};
    case 10:
      return {none, "Unical", "Brush Joined", "Formal Joined", "Monotone Joined", "Calligraphic", "Brush Unjoined",
              "Formal Unjoined", "Monotone Unjoined", misc};
    case 12:
      return {none, reserved, reserved, "Mixed Serif", reserved, reserved, "Oldstyle Serif", "Neo-grotesque Sans Serif",
              misc};
    // Class 0, the reserved classes 6, 11, 13 and 14, and any number out of range offer a single
    // entry, so the combo is never left without items for a known class.
    default: return {none};
  }
}

// An instance row sorts by the page's sort rule.
class TInstanceRow : public QTreeWidgetItem {
public:
  // The row keeps a reference to the font and looks the instance up again on every comparison. It
  // holds no copy of the data, so rows must not be sorted once their font is gone.
  TInstanceRow(const QStringList& aTexts, const TFontContainer& aFont, int aIndex)
      : QTreeWidgetItem(aTexts), fFont(aFont), fIndex(aIndex) {
    // The index is also stored as item data, so that operator< can read it from the other row
    // through the plain QTreeWidgetItem interface, without a cast.
    setData(0, Qt::UserRole, aIndex);
  }
  // The tree calls this while sorting. It knows nothing of the sort direction, which the tree
  // applies itself. A row that is not in a tree has no sort column and gets -1, which means font
  // order.
  bool operator<(const QTreeWidgetItem& aOther) const override {
    const int other = aOther.data(0, Qt::UserRole).toInt();
    const int column = treeWidget() ? treeWidget()->sortColumn() : -1;
    return CompareInstances(column, fIndex, other) < 0;
  }

private:
  // Returns a negative number, zero or a positive number. The clicked column decides first; rows
  // equal there are ordered by their coordinates, axis by axis, so instances with the same name
  // still come out in a steady order.
  int CompareInstances(int aColumn, int aIndex1, int aIndex2) const {
    const TVarInstances& instances = fFont.VarInstances();
    // Rows can still exist after instances were removed from the font, until the list is rebuilt.
    // A stale index would read past the end, so such rows fall back to their index order. This
    // test has to stay ahead of the two lookups below.
    if (aIndex1 >= instances.Count() || aIndex2 >= instances.Count()) return aIndex1 - aIndex2;
    const TVarInstance& a = instances[aIndex1];
    const TVarInstance& b = instances[aIndex2];
    int result = 0;
    if (aColumn < 0) return aIndex1 - aIndex2;
    // Column 0 shows the "D" mark, so its order is instances at the default location first, then
    // the others.
    if (aColumn == 0) {
      const bool da = fFont.VariationAxes().IsDefault(a.Coordinates()), db = fFont.VariationAxes().IsDefault(b.Coordinates());
      result = da == db ? 0 : (da ? -1 : 1);
    } else if (aColumn == 1) {
      const std::string na = a.StyleName().GetDefaultName(), nb = b.StyleName().GetDefaultName();
      // Natural comparison may call two different spellings equal; the plain comparison then
      // separates them, so only identical names go on to the coordinate comparison.
      result = NaturalCompareStr(na, nb);
      if (result == 0) result = na.compare(nb);
    } else {
      // Two fixed columns precede the axes, so column 2 is coordinate 0 and column 4 is coordinate
      // 2. An instance with fewer coordinates counts as 0 on the axis it lacks.
      const int c = aColumn - 2;
      const double va = c < a.Coordinates().Count() ? a.Coordinates()[c] : 0;
      const double vb = c < b.Coordinates().Count() ? b.Coordinates()[c] : 0;
      result = va < vb ? -1 : (va > vb ? 1 : 0);
    }
    if (result != 0) return result;
    // The loop below indexes both instances with one counter, so differing lengths are settled
    // here first, the shorter location going ahead.
    if (a.Coordinates().Count() != b.Coordinates().Count()) return a.Coordinates().Count() - b.Coordinates().Count();
    for (int i = 0; i < a.Coordinates().Count(); ++i) {
      // The difference is scaled and rounded before the test, so noise in the doubles does not
      // decide the order: 400 against 400.000001 gives 0.1, rounds to 0 and counts as equal, while
      // 400 against 400.001 gives -100 and sorts first.
      const long d = std::lround((a.Coordinates()[i] - b.Coordinates()[i]) * 100000);
      if (d != 0) return d < 0 ? -1 : 1;
    }
    return 0;
  }

  // Not owned; the font has to outlive the row.
  const TFontContainer& fFont;
  // Position in the font's instances, not in the list. It stays the same when the rows are sorted,
  // but is out of date once instances are added or removed, which is why UpdateInstances builds
  // new rows.
  int fIndex;
};

}  // namespace

// Creates the controls and wires them, but fills in no values; UpdateInstances and
// UpdateInstancesSelection do that. Edits leave by three routes: check boxes send their property
// at once, combos ask for a commit that DetermineInstancesChange can turn into a change, and the
// toolbar actions go to the font manager.
void TFontPropertiesFrame::BuildInstancesPage() {
  QVBoxLayout* column = nullptr;
  QWidget* listPanel = nullptr;
  sbInstances = NewListPage(this, pcFontProperties, QStringLiteral("Instances"), QStringLiteral("pnlInstancesList"),
                            listPanel, column);
  tbInstances = NewFrameToolBar(listPanel, QStringLiteral("tbInstances"));
  acInstancesAdd = tbInstances->addAction(QStringLiteral("Add Instance"));
  acInstancesDelete = tbInstances->addAction(QStringLiteral("Delete Instances"));
  acInstancesGenerate = tbInstances->addAction(QStringLiteral("Generate from Axis Values"));
  connect(acInstancesAdd, &QAction::triggered, this, [this] {
    // A half-typed field belongs to the instances selected now, so it is committed before the
    // action can change the list or the selection. The font is fetched only after that.
    CommitPendingEdit();
    TFontContainer* font = GetFontContainer();
    if (!font || !fFontManager) return;
    // The active base layer is preferred; without a callback, or when it returns none, the default
    // master takes its place. A font with neither adds nothing.
    const TBaseLayer* layer = OnActiveBaseLayer ? OnActiveBaseLayer() : nullptr;
    if (!layer) layer = font->FontMasters().DefaultMaster();
    if (layer) fFontManager->ActionFontInstancesAdd(*layer);
  });
  connect(acInstancesDelete, &QAction::triggered, this,
          [this] { RunListAction([](TTrueTypeFontManager& m) { m.ActionFontInstancesDelete(); }); });
  connect(acInstancesGenerate, &QAction::triggered, this,
          [this] { RunListAction([](TTrueTypeFontManager& m) { m.ActionFontInstancesGenerate(); }); });
  vstInstances = new QTreeWidget(listPanel);
  vstInstances->setObjectName(QStringLiteral("vstInstances"));
  // Only the two fixed columns are set up here. The axis columns follow from index 2, an offset
  // that CompareInstances relies on.
  SetUpFrameList(vstInstances, {"", "Style Name"}, {20, 200}, true);
  vstInstances->header()->setSectionsClickable(true);
  // QTreeWidget reports its sort column from the header's indicator, so the indicator has to be
  // shown for sortColumn() to return anything but -1.
  vstInstances->header()->setSortIndicatorShown(true);
  // Section -1 means no sort column, so the list starts in font order and stays so until a header
  // is clicked.
  vstInstances->header()->setSortIndicator(-1, Qt::AscendingOrder);
  listPanel->layout()->addWidget(vstInstances);
  connect(vstInstances->header(), &QHeaderView::sectionClicked, this, [this](int aColumn) {
    QHeaderView* header = vstInstances->header();
    const int previous = vstInstances->sortColumn();
    const Qt::SortOrder order = previous == aColumn && header->sortIndicatorOrder() == Qt::AscendingOrder && fInstancesSorted
                                    ? Qt::DescendingOrder
                                    : Qt::AscendingOrder;
    // From here on UpdateInstances sorts again after each rebuild; without this flag the new rows
    // would fall back to font order.
    fInstancesSorted = true;
    header->setSortIndicator(aColumn, order);
    vstInstances->sortItems(aColumn, order);
    fInstancesSortColumnText = aColumn > 0 ? vstInstances->headerItem()->text(aColumn) : QString();
  });
  connect(vstInstances, &QTreeWidget::itemSelectionChanged, this, [this] {
    // A refresh may select rows itself. Without this test each of those changes would start
    // another refresh from inside the running one.
    if (!IsUpdatingUI()) UpdateInstancesSelection(1);
  });
  // Works from the font's selection rather than from the clicked row, so nothing opens unless
  // exactly one instance is selected. OnShowInstance takes an index, which the loop finds by
  // comparing addresses.
  connect(vstInstances, &QTreeWidget::itemDoubleClicked, this, [this] {
    TFontContainer* font = GetFontContainer();
    TVarInstance* single = font ? font->VarInstances().SingleSelected() : nullptr;
    if (!single || !OnShowInstance) return;
    for (int i = 0; i < font->VarInstances().Count(); ++i)
      if (&font->VarInstances()[i] == single) OnShowInstance(i);
  });

  QVBoxLayout* general = AddSection(column, QStringLiteral("pnlInstancesGeneral"), QStringLiteral("General"),
                                    QStringLiteral("Show or hide general properties"));
  AddItemNameField(general, QStringLiteral("Style Name"), P::ufpInstanceName, edInstanceName);
  cbInstanceInclude = new QCheckBox(QStringLiteral("Include on export"), this);
  general->addWidget(cbInstanceInclude);
  // clicked is emitted for user actions only, so the value that ShowCombinedBoolean puts into the
  // box during a refresh is not sent back as an edit.
  connect(cbInstanceInclude, &QCheckBox::clicked, this,
          [this] { SendImmediate(P::ufpInstanceInclude, ClickedCheckState(cbInstanceInclude)); });

  QVBoxLayout* location = AddSection(column, QStringLiteral("pnlInstancesAxisLocation"), QStringLiteral("Axis Location"),
                                     QStringLiteral("Show or hide axis location"));
  fInstancesAxisLocationBox = new TAxisLocationBox(this);
  fInstancesAxisLocationBox->setObjectName(QStringLiteral("pnlInstancesAxisLocationContent"));
  // Lets an axis panel ask for its value to be committed at once.
  fInstancesAxisLocationBox->fForceValueChanged = [this](TAxisPanel&) { CommitPendingEdit(); };
  location->addWidget(fInstancesAxisLocationBox);

  QVBoxLayout* identification = AddSection(column, QStringLiteral("pnlInstancesIdentification"),
                                           QStringLiteral("Identification"),
                                           QStringLiteral("Show or hide indentification properties"));
  auto* form = new QFormLayout;
  identification->addLayout(form);
  cbInstanceWeightClass = new QComboBox(this);
  cbInstanceWeightClass->setObjectName(QStringLiteral("cbInstanceWeightClass"));
  cbInstanceWeightClass->setEditable(true);
  // A typed number such as 650 must not become a list item, or it would stay in the list for every
  // instance shown later.
  cbInstanceWeightClass->setInsertPolicy(QComboBox::NoInsert);
  // Each item begins with its number and a blank. UpdateInstancesSelection and
  // DetermineInstancesChange read just the part before the first blank, so the wording after it
  // can change but this form cannot.
  cbInstanceWeightClass->addItems({"100 - Thin", "200 - Extra-light (Ultra-light)", "300 - Light", "400 - Normal (Regular)",
                                   "500 - Medium", "600 - Semi-bold (Demi-bold)", "700 - Bold",
                                   "800 - Extra-bold (Ultra-bold)", "900 - Black (Heavy)", "950 - Extra-black (Ultra-black)",
                                   "1000 - Fat"});
  form->addRow(QStringLiteral("Weight Class"), cbInstanceWeightClass);
  cbInstanceWidthClass = new QComboBox(this);
  cbInstanceWidthClass->setObjectName(QStringLiteral("cbInstanceWidthClass"));
  // The order carries the meaning: the stored width class is the index plus 1, so "Medium
  // (normal)" at index 4 is class 5.
  cbInstanceWidthClass->addItems({"Ultra-condensed", "Extra-condensed", "Condensed", "Semi-condensed", "Medium (normal)",
                                  "Semi-expanded", "Expanded", "Extra-expanded", "Ultra-expanded"});
  form->addRow(QStringLiteral("Width Class"), cbInstanceWidthClass);
  // activated fires when the user picks an item, not when code sets the index, so showing another
  // instance does not trigger a commit.
  connect(cbInstanceWeightClass, &QComboBox::activated, this, [this] { CommitPendingEdit(); });
  connect(cbInstanceWidthClass, &QComboBox::activated, this, [this] { CommitPendingEdit(); });

  QVBoxLayout* naming = AddSection(column, QStringLiteral("pnlInstancesNaming"), QStringLiteral("Additional Naming Fields"),
                                   QStringLiteral("Show or hide additional naming fields"));
  cbAutoUpdateFontFamNames =
      new QCheckBox(QStringLiteral("Generate the following naming fields on export (recommended)"), this);
  naming->addWidget(cbAutoUpdateFontFamNames);
  // This key differs from the one of the second check box below by its final "2" alone; the first
  // box covers the typographic and style-map names, the second the full name, version, identifier
  // and PostScript name. toggled also fires when code sets the box, unlike clicked.
  connect(cbAutoUpdateFontFamNames, &QCheckBox::toggled, this,
          [this](bool aChecked) { WriteExportOption("autocalcnaming2", aChecked); });
  AddItemNameField(naming, QStringLiteral("Typographic Family Name"), P::ufpInstanceTypographicFamily,
                   edInstanceNameTypographicFamily);
  AddItemNameField(naming, QStringLiteral("Typographic Subfamily Name"), P::ufpInstanceTypographicSubfamily,
                   edInstanceNameTypographicSubfamily);
  AddItemNameField(naming, QStringLiteral("Style Map Family Name"), P::ufpInstanceFontFamily, edInstanceNameFontFamily);
  // The style-map style name is an editable combo with the four styles.
  {
    naming->addWidget(new QLabel(QStringLiteral("Style Map Style Name"), this));
    auto* row = new QHBoxLayout;
    edInstanceNameFontSubfamily = new QComboBox(this);
    edInstanceNameFontSubfamily->setObjectName(QStringLiteral("edInstanceNameFontSubfamily"));
    edInstanceNameFontSubfamily->setEditable(true);
    edInstanceNameFontSubfamily->setInsertPolicy(QComboBox::NoInsert);
    edInstanceNameFontSubfamily->addItems({"Regular", "Italic", "Bold", "Bold Italic"});
    auto* button = new QToolButton(this);
    button->setText(QStringLiteral("..."));
    row->addWidget(edInstanceNameFontSubfamily, 1);
    row->addWidget(button);
    naming->addLayout(row);
    // The combo's inner line edit is what gets registered, so this field sits in the same table,
    // in the same form, as a plain name field with its button.
    fItemNameFields.push_back({P::ufpInstanceFontSubfamily, edInstanceNameFontSubfamily->lineEdit(), button});
    connect(button, &QToolButton::clicked, this, [this] { EditItemLocalizedNames(P::ufpInstanceFontSubfamily); });
    connect(edInstanceNameFontSubfamily, &QComboBox::activated, this, [this] {
      // Qt clears the modified flag when it puts the chosen item's text into the line edit.
      // Setting it again makes the choice count as an edit, and it has to happen before the
      // commit.
      edInstanceNameFontSubfamily->lineEdit()->setModified(true);
      CommitPendingEdit();
    });
  }
  cbAutoUpdateExtendedNaming =
      new QCheckBox(QStringLiteral("Generate the following naming fields on export (recommended)"), this);
  naming->addWidget(cbAutoUpdateExtendedNaming);
  connect(cbAutoUpdateExtendedNaming, &QCheckBox::toggled, this,
          [this](bool aChecked) { WriteExportOption("autocalcnaming", aChecked); });
  AddItemNameField(naming, QStringLiteral("Full Font Name"), P::ufpInstanceFullFontName, edInstanceNameFullFontName);
  AddItemNameField(naming, QStringLiteral("Version String"), P::ufpInstanceVersion, edInstanceNameVersion);
  AddItemNameField(naming, QStringLiteral("Unique Font Identifier"), P::ufpInstanceUniqueFontID, edInstanceNameUniqueFontID);
  AddItemNameField(naming, QStringLiteral("PostScript Name"), P::ufpInstancePostScript, edInstanceNamePostscript);
  auto* leaveEmpty = new QLabel(QStringLiteral("In general it is best to leave the following naming fields empty."), this);
  leaveEmpty->setWordWrap(true);
  naming->addWidget(leaveEmpty);
  AddItemNameField(naming, QStringLiteral("WWS Family Name"), P::ufpInstanceWWSFamily, edInstanceNameWWSFamily);
  AddItemNameField(naming, QStringLiteral("WWS Subfamily Name"), P::ufpInstanceWWSSubfamily, edInstanceNameWWSSubfamily);
  AddItemNameField(naming, QStringLiteral("PostScript CID Findfont Name"), P::ufpInstancePostScriptCIDFindfontName,
                   edInstanceNamePostScriptCIDFindfontName);
  AddItemNameField(naming, QStringLiteral("Compatible Full (Mac only)"), P::ufpInstanceCompatibleFull,
                   edInstanceNameCompatibleFull);

  QVBoxLayout* classification = AddSection(column, QStringLiteral("pnlInstancesFamilyClass"),
                                           QStringLiteral("Font Family Classification"),
                                           QStringLiteral("Show or hide font family classification properties"));
  auto* classForm = new QFormLayout;
  classification->addLayout(classForm);
  cbFontFamilyClass = new QComboBox(this);
  cbFontFamilyClass->setObjectName(QStringLiteral("cbFontFamilyClass"));
  cbFontFamilyClass->addItems(FamilyClassNames());
  // Left empty here, because its items depend on the class; ShowFamilyClass fills it.
  cbFontFamilySubclass = new QComboBox(this);
  cbFontFamilySubclass->setObjectName(QStringLiteral("cbFontFamilySubclass"));
  classForm->addRow(QStringLiteral("Class"), cbFontFamilyClass);
  classForm->addRow(QStringLiteral("Subclass"), cbFontFamilySubclass);
  connect(cbFontFamilyClass, &QComboBox::activated, this, [this] { CommitPendingEdit(); });
  connect(cbFontFamilySubclass, &QComboBox::activated, this, [this] { CommitPendingEdit(); });

  BuildPanoseSection(column);
  column->addStretch(1);
}

// Rebuilds the list from the font, so item pointers kept from before are invalid afterwards. The
// steps depend on each other: rows are created, put into the tree, sorted, and only then matched
// with the selection.
void TFontPropertiesFrame::UpdateInstances(int aSelectionMode) {
  TFontContainer* font = GetFontContainer();
  const int count = font ? font->VarInstances().Count() : 0;
  // The index 3 is this page's place in the tab widget and has to follow if pages are added or
  // moved. Zero takes the plural: "0 Instances".
  pcFontProperties->setTabText(3, count == 1 ? QStringLiteral("1 Instance") : QStringLiteral("%1 Instances").arg(count));
  // Stops repainting while the list is emptied and refilled; it has to be switched on again before
  // leaving.
  vstInstances->setUpdatesEnabled(false);
  vstInstances->clear();
  QList<QTreeWidgetItem*> rows;
  rows.reserve(count);
  for (int i = 0; i < count; ++i) {
    const TVarInstance& instance = font->VarInstances()[i];
    // The texts have to match the columns CompareInstances expects: default mark, style name, then
    // one value per axis.
    QStringList texts{font->VariationAxes().IsDefault(instance.Coordinates()) ? QStringLiteral("D") : QString(),
                      QString::fromStdString(instance.StyleName().GetDefaultName())};
    for (int c = 0; c < instance.Coordinates().Count(); ++c) texts << FrameFloatText(instance.Coordinates()[c]);
    auto* row = new TInstanceRow(texts, *font, i);
    // Bold type marks the instances that are included on export.
    if (instance.Include()) {
      QFont bold = row->font(0);
      bold.setBold(true);
      for (int c = 0; c < texts.size(); ++c) row->setFont(c, bold);
    }
    rows << row;
  }
  vstInstances->addTopLevelItems(rows);
  // Sorting needs the rows in the tree already, since operator< asks the tree for the sort column.
  if (fInstancesSorted && vstInstances->sortColumn() >= 0)
    vstInstances->sortItems(vstInstances->sortColumn(), vstInstances->header()->sortIndicatorOrder());
  vstInstances->setUpdatesEnabled(true);
  UpdateInstancesSelection(aSelectionMode);
}

// Brings the selection of list and font into line, combines the properties of the instances and
// spreads the result over the fields. Without a font the cleared properties are shown instead, so
// the controls still get a defined state. BeginUpdateUI and EndUpdateUI have to stay paired, so do
// not return in between.
void TFontPropertiesFrame::UpdateInstancesSelection(int aSelectionMode) {
  TFontContainer* font = GetFontContainer();
  BeginUpdateUI();
  TCombinedInstanceProperties combined;
  combined.Clear(0);
  int selected = 0;
  if (font) {
    TVarInstances& instances = font->VarInstances();
    // The index in both callbacks counts the font's instances; once the list is sorted this is no
    // longer the row number.
    SyncListSelection(vstInstances, aSelectionMode, instances.Count(), [&](int i) { return instances[i].Selected(); },
                      [&](int i, bool s) { instances[i].SetSelected(s); });
    // Taken after the sync, which may have changed the Selected flags.
    combined = instances.CalcCombinedProperties();
    for (int i = 0; i < instances.Count(); ++i) selected += instances[i].Selected() ? 1 : 0;
  }
  ShowCombinedBoolean(cbInstanceInclude, combined.fInclude);
  // Old error hints refer to text that is about to be replaced.
  for (int i = 0; i < fInstancesAxisLocationBox->PanelCount(); ++i) SetErrorHint(fInstancesAxisLocationBox->Panel(i).Edit(), {});
  fInstancesAxisLocationBox->SetAxesLocation(combined.fAxesLocation);
  // Weight class: the item starting with the number, else the number itself.
  const TCombinedInteger& weight = combined.fWeightClass;
  int weightItem = -1;
  // With a single value, 400 finds "400 - Normal (Regular)" at index 3. A value such as 650
  // matches no item and leaves -1, as does a selection with differing weights, for which the loop
  // does not run at all.
  for (int i = 0; i < cbInstanceWeightClass->count() && HoldsOneValue(weight.fCombined); ++i)
    if (cbInstanceWeightClass->itemText(i).section(QLatin1Char(' '), 0, 0).toInt() == weight.fValue) weightItem = i;
  ShowCombinedItem(cbInstanceWeightClass, weight.fCombined, weightItem);
  // Has to follow ShowCombinedItem, which was given no item to show; otherwise a weight such as
  // 650 would not appear in the box.
  if (weightItem < 0 && HoldsOneValue(weight.fCombined)) cbInstanceWeightClass->setEditText(QString::number(weight.fValue));
  // The text was put there by the page, not typed, so it must not look like a pending edit.
  cbInstanceWeightClass->lineEdit()->setModified(false);
  // Class numbers start at 1 and combo indexes at 0: class 5 selects index 4.
  ShowCombinedItem(cbInstanceWidthClass, combined.fWidthClass.fCombined, combined.fWidthClass.fValue - 1);
  ShowItemName(P::ufpInstanceName, combined.fName);
  ShowItemName(P::ufpInstanceTypographicFamily, combined.fNameTypographicFamily);
  ShowItemName(P::ufpInstanceTypographicSubfamily, combined.fNameTypographicSubfamily);
  ShowItemName(P::ufpInstanceFontFamily, combined.fNameFontFamily);
  ShowItemName(P::ufpInstanceFontSubfamily, combined.fNameFontSubfamily);
  edInstanceNameFontSubfamily->setEnabled(combined.fNameFontSubfamily.fCombined != TCombinedProperty::cpNone);
  // The placeholder belongs to the line edit, so its text is copied to the combo after
  // ShowItemName has dealt with the field.
  edInstanceNameFontSubfamily->setToolTip(edInstanceNameFontSubfamily->lineEdit()->placeholderText());
  ShowItemName(P::ufpInstanceFullFontName, combined.fNameFullFontName);
  ShowItemName(P::ufpInstanceVersion, combined.fNameVersion);
  ShowItemName(P::ufpInstanceUniqueFontID, combined.fNameUniqueFontID);
  ShowItemName(P::ufpInstancePostScript, combined.fNamePostscript);
  ShowItemName(P::ufpInstanceWWSFamily, combined.fNameWWSFamily);
  ShowItemName(P::ufpInstanceWWSSubfamily, combined.fNameWWSSubfamily);
  ShowItemName(P::ufpInstancePostScriptCIDFindfontName, combined.fNamePostScriptCIDFindfontName);
  ShowItemName(P::ufpInstanceCompatibleFull, combined.fNameCompatibleFull);
  cbHex->setChecked(fDisplayAsHex);
  ShowPanose(combined.fPanose);
  ShowFamilyClass(combined);
  const bool variable = font && font->IsVariable();
  const int count = font ? font->VarInstances().Count() : 0;
  // A variable font can always take another instance, any other font just its first. Deleting
  // needs a selection in a variable font, but more than one instance in any other: with a single
  // static instance both actions are off, with three only Delete is on.
  acInstancesAdd->setEnabled(font && (variable || count == 0));
  acInstancesDelete->setEnabled(font && (variable ? selected > 0 : count > 1));
  acInstancesGenerate->setEnabled(variable);
  EndUpdateUI();
}

// The subclass list is emptied first and refilled only when the selection has one class, because
// subclass numbers mean something else in each class. Class 8 with subclass 2 shows "Sans Serif"
// and "Humanist". With mixed classes no list would fit, so the subclass stays empty.
void TFontPropertiesFrame::ShowFamilyClass(const TCombinedInstanceProperties& aCombined) {
  const TCombinedPair& pair = aCombined.fFamilyClass;
  cbFontFamilySubclass->clear();
  if (HoldsOneValue(pair.fMain.fCombined)) {
    ShowCombinedItem(cbFontFamilyClass, pair.fMain.fCombined, pair.fMain.fValue);
    // The items have to be in place before the next call can select one by index.
    cbFontFamilySubclass->addItems(FamilySubclassNames(pair.fMain.fValue));
    ShowCombinedItem(cbFontFamilySubclass, pair.fSub.fCombined, pair.fSub.fValue);
  } else {
    ShowCombinedItem(cbFontFamilyClass, pair.fMain.fCombined, -1);
    ShowCombinedItem(cbFontFamilySubclass, TCombinedProperty::cpNone, -1);
  }
}

// Turns the state of one control into a change record. False means there is nothing to send,
// either because the control holds no usable value or because it is not one of this page's.
// Controls not handled here are passed on to the PANOSE fields.
bool TFontPropertiesFrame::DetermineInstancesChange(QWidget* aControl, TChangedFontData& aData) {
  // An editable combo has a line edit of its own, and either widget can be the one reported as
  // edited.
  if (aControl == cbInstanceWeightClass || aControl == cbInstanceWeightClass->lineEdit()) {
    // The text up to the first blank is the number: "650 bold" gives 650,
    // "Heavy" nothing.
    const QString text = cbInstanceWeightClass->currentText().trimmed().section(QLatin1Char(' '), 0, 0);
    bool ok = false;
    const int value = text.toInt(&ok);
    // toInt leaves ok false for empty text and for words, so neither reaches the font.
    if (!ok || !cbInstanceWeightClass->isEnabled()) return false;
    aData.FontProperty = P::ufpInstanceWeightClass;
    aData.PropertyType = TFontPropertyType::fptInteger;
    aData.ValueInteger = value;
    return true;
  }
  if (aControl == cbInstanceWidthClass) {
    // The index is -1 while the box shows no item, as with differing widths.
    if (cbInstanceWidthClass->currentIndex() < 0) return false;
    aData.FontProperty = P::ufpInstanceWidthClass;
    aData.PropertyType = TFontPropertyType::fptInteger;
    aData.ValueInteger = cbInstanceWidthClass->currentIndex() + 1;
    return true;
  }
  // Class and subclass form one property, so both boxes are read whichever of them changed. The
  // range type serves here merely as a carrier for two numbers: class in Range1, subclass in
  // Range2.
  if (aControl == cbFontFamilyClass || aControl == cbFontFamilySubclass) {
    if (cbFontFamilyClass->currentIndex() < 0) return false;
    aData.FontProperty = P::ufpInstanceFamilyClassification;
    aData.PropertyType = TFontPropertyType::fptRanges;
    aData.ValueUnicodeRanges.Range1 = static_cast<uint32_t>(cbFontFamilyClass->currentIndex());
    aData.ValueUnicodeRanges.Range2 = static_cast<uint32_t>(cbFontFamilySubclass->currentIndex());
    return true;
  }
  return DeterminePanoseChange(aControl, aData);
}

}  // namespace vf
