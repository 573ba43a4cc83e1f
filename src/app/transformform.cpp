/*
 * Runs a dialog in which the user builds a script, an ordered list of transform steps, and edits
 * each step's settings. The program object owns the steps; list rows carry plain pointers to them,
 * and row numbers are used as step indexes in the program. One step at a time is active:
 * SelectItem writes the settings page back into the old step, then fills the page of the new one.
 * Pages are shared by all steps of a feature, so edits live only in the widgets until that write.
 * fShowing mutes the signal handlers while code changes the widgets.
 */
#include "app/transformform.h"

#include <QButtonGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMimeData>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/imagelists.h"
#include "font/fontcontainer.h"
#include "fontdata/characterselection.h"
#include "foundation/appsettings.h"
#include "foundation/rounding.h"
#include "foundation/systemutils.h"
#include "foundation/ui/guimetrics.h"
#include "platform/folders.h"
#include "tools/transformmetrics.h"
#include "tools/transformoutline.h"
#include "ui/glyphedit/glypheditservices.h"

namespace vf {

namespace {

// Reads the bytes as UTF-8, matching the toStdString calls that carry text the other way.
QString Q(const std::string& aText) { return QString::fromStdString(aText); }

// The box belongs to aParent in Qt's object tree, so callers keep the pointer without deleting it;
// the same goes for the other small builders below.
QSpinBox* IntSpin(QWidget* aParent, int aMin, int aMax) {
  auto* box = new QSpinBox(aParent);
  box->setRange(aMin, aMax);
  return box;
}

// Decimals are set before the range because the box rounds its limits to the decimals in force at
// that moment; a limit finer than the default two places would otherwise be cut.
QDoubleSpinBox* RealSpin(QWidget* aParent, double aMin, double aMax, int aDecimals) {
  auto* box = new QDoubleSpinBox(aParent);
  box->setDecimals(aDecimals);
  box->setRange(aMin, aMax);
  return box;
}

QComboBox* Choices(QWidget* aParent, const QStringList& aItems) {
  auto* box = new QComboBox(aParent);
  box->addItems(aItems);
  return box;
}

// A settings page: the group with its caption and a form of rows.
struct TPageFrame {
  // Page goes onto the settings stack, Group is the parent for the page's controls, and Form
  // receives their rows.
  QWidget* Page;
  QGroupBox* Group;
  QFormLayout* Form;
};

// The trailing stretch takes up the spare height, so the group stays at the top of the page at its
// natural size. The outer margins are zero to line the group up with the boxes around the stack.
TPageFrame NewPageFrame(QWidget* aParent, const char* aCaption) {
  auto* page = new QWidget(aParent);
  auto* group = new QGroupBox(aCaption, page);
  auto* form = new QFormLayout(group);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(group);
  layout->addStretch(1);
  return {page, group, form};
}

// The fixed point's two boxes in one row.
QWidget* FixedPointRow(QWidget* aParent, QSpinBox*& aX, QSpinBox*& aY) {
  // Both boxes sit in one widget so that ApplyRules can switch the pair on or off with a single
  // call. The pointers come back through aX and aY because the page callbacks need the boxes
  // themselves.
  auto* row = new QWidget(aParent);
  auto* layout = new QFormLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  aX = IntSpin(row, -32768, 32767);
  aY = IntSpin(row, -32768, 32767);
  layout->addRow("X Position:", aX);
  layout->addRow("Y Position:", aY);
  return row;
}

// Memo lines as the steps keep them (CR LF) and back.
std::string MemoText(const QPlainTextEdit* aMemo) {
  // toPlainText separates lines with a bare LF, so a CR is put before each one: "a\nb" becomes
  // "a\r\nb". SetMemoText reverses this, and text can go back and forth without gaining extra CRs.
  std::string text = aMemo->toPlainText().toStdString();
  std::string result;
  result.reserve(text.size());
  for (const char c : text) {
    if (c == '\n') result += '\r';
    result += c;
  }
  return result;
}

// Drops every CR, not just those before an LF, so "a\r\nb" shows as two lines while a lone CR
// vanishes without breaking the line.
void SetMemoText(QPlainTextEdit* aMemo, const std::string& aText) {
  std::string text;
  text.reserve(aText.size());
  for (const char c : aText)
    if (c != '\r') text += c;
  aMemo->setPlainText(Q(text));
}

// Splits the memo for the glyph name checks. Blank lines at the end are dropped and those in
// between stay: "A\n\nB\n\n" gives "A", "", "B". An empty memo splits into one empty line, which
// is dropped too, so the result is an empty vector.
std::vector<std::string> MemoLines(const QPlainTextEdit* aMemo) {
  std::vector<std::string> lines;
  for (const QString& line : aMemo->toPlainText().split(QLatin1Char('\n'))) lines.push_back(line.toStdString());
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// Joins with a bare LF and adds none after the last line, so MemoLines reads back the same lines,
// apart from empty ones at the end.
void SetMemoLines(QPlainTextEdit* aMemo, const std::vector<std::string>& aLines) {
  QStringList lines;
  for (const std::string& line : aLines) lines << Q(line);
  aMemo->setPlainText(lines.join(QLatin1Char('\n')));
}

// The cast is unchecked. It holds because StoreActivePage and ShowFeature pick the page by the
// step's own Feature(), so a page callback must be registered under the feature whose class it
// casts to.
template <class T>
T& As(TBaseTransformFeature& aFeature) {
  return static_cast<T&>(aFeature);
}

// Turns the number kept under Qt::UserRole back into a pointer. The row does not own the step, so
// the pointer is good only while the program still holds that step. No item gives null.
TBaseTransformFeature* StepOf(const QListWidgetItem* aItem) {
  return aItem ? reinterpret_cast<TBaseTransformFeature*>(aItem->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

// "scripts/a.xml" gives "scripts"; a bare file name gives an empty string.
std::string FolderOf(const std::string& aFileName) {
  return std::filesystem::path(aFileName).parent_path().string();
}

std::string NameOf(const std::string& aFileName) { return std::filesystem::path(aFileName).filename().string(); }

}  // namespace

// --- corner picker

TCornerPicker::TCornerPicker(QWidget* aParent) : QWidget(aParent), fGroup(new QButtonGroup(this)) {
  // Passing this to the layout installs it on the picker, so the buttons need no further placing
  // than their grid cells.
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(2);
  // The button id doubles as the numeric value of TCornerKind, so the enum has to run row by row
  // from the top left. Id 5, for example, lands in row 5 / 3 = 1 and column 5 % 3 = 2, the right
  // end of the middle row.
  for (int k = 0; k < 9; ++k) {
    auto* button = new QRadioButton(this);
    button->setObjectName(QStringLiteral("rbCorner%1").arg(k));
    fGroup->addButton(button, k);
    grid->addWidget(button, k / 3, k % 3);
  }
  // Starts with one button checked; the group is exclusive, so from here on a click moves the
  // choice but does not clear it.
  fGroup->button(0)->setChecked(true);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// checkedId is -1 when no button is checked; the max turns that into kind 0 rather than casting a
// negative number to the enum.
TCornerKind TCornerPicker::Corner() const { return static_cast<TCornerKind>(std::max(0, fGroup->checkedId())); }

// A value with no button of that id is ignored and the present choice stays.
void TCornerPicker::SetCorner(TCornerKind aCorner) {
  if (QAbstractButton* button = fGroup->button(static_cast<int>(aCorner))) button->setChecked(true);
}

// --- the dialog

TTransformForm::TTransformForm(QWidget* aOwner) : TQSBaseForm(aOwner), fTransformProgram(std::make_unique<TTransformProgram>()) {
  // Builds all widgets once; what depends on the font or the glyph selection is left to
  // Initialize, including the feature tree, which is still empty when the constructor ends.
  setObjectName("TransformForm");
  setWindowTitle("Transform Wizard");

  gbCompose = new QGroupBox(" Compose a Script ", this);
  auto* available = new QLabel("Available Features", gbCompose);
  tvAvailableFeatures = new QTreeWidget(gbCompose);
  tvAvailableFeatures->setHeaderHidden(true);
  tvAvailableFeatures->setObjectName("tvAvailableFeatures");
  tvAvailableFeatures->setMinimumWidth(230);
  available->setBuddy(tvAvailableFeatures);
  lbScript = new QLabel("Script", gbCompose);
  lbProgram = new QListWidget(gbCompose);
  lbProgram->setObjectName("lbProgram");
  lbProgram->setMinimumWidth(230);
  lbProgram->setAcceptDrops(true);
  // In a scrolling list the viewport is the widget that receives the drag events. It therefore has
  // to accept drops and carry the filter, and eventFilter compares against the viewport for the
  // same reason.
  lbProgram->viewport()->setAcceptDrops(true);
  lbProgram->viewport()->installEventFilter(this);
  lbScript->setBuddy(lbProgram);

  // The buttons are children of the group box and are only placed by the layouts below, so the
  // order of creation does not decide the order on screen.
  auto button = [this](const char* aIcon, const char* aHint, const char* aName) {
    auto* b = new QToolButton(gbCompose);
    b->setObjectName(aName);
    b->setIcon(IconByName(aIcon));
    b->setToolTip(aHint);
    b->setAutoRaise(true);
    return b;
  };
  btnAdd = button("Plus", "Add feature to script", "btnAdd");
  btnRemove = button("Minus", "Remove feature from script", "btnRemove");
  btnMoveUp = button("Arrow-Up-Blue", "Move feature up", "btnMoveUp");
  btnMoveDown = button("Arrow-Down-Blue", "Move feature down", "btnMoveDown");
  btnOpen = button("Open", "Open script", "btnOpen");
  btnSave = button("Save", "Save script", "btnSave");
  btnClear = button("Clear", "Clear script", "btnClear");
  auto* buttons = new QVBoxLayout;
  for (QToolButton* b : {btnAdd, btnRemove, btnMoveUp, btnMoveDown}) buttons->addWidget(b);
  buttons->addSpacing(12);
  for (QToolButton* b : {btnOpen, btnSave, btnClear}) buttons->addWidget(b);
  buttons->addStretch(1);

  auto* treeColumn = new QVBoxLayout;
  treeColumn->addWidget(available);
  treeColumn->addWidget(tvAvailableFeatures, 1);
  auto* listColumn = new QVBoxLayout;
  listColumn->addWidget(lbScript);
  listColumn->addWidget(lbProgram, 1);
  auto* composeLayout = new QHBoxLayout(gbCompose);
  composeLayout->addLayout(treeColumn, 1);
  composeLayout->addLayout(buttons);
  composeLayout->addLayout(listColumn, 1);

  pcFeatureSettings = new QStackedWidget(this);
  pcFeatureSettings->setObjectName("pcFeatureSettings");
  // Needs the stack created just above, since every page is parented to it and added to it.
  BuildPages();

  gbRange = new QGroupBox(" Range ", this);
  lbRangeGlyphs = new QLabel("Glyphs", gbRange);
  // Initialize sets this choice by index: 0 for all glyphs, 1 for the selected ones. Reordering
  // the items means changing it there too.
  cbRangeGlyphs = Choices(gbRange, {"All", "Selected"});
  lbRangeGlyphs->setBuddy(cbRangeGlyphs);
  lbRangeLayers = new QLabel("Layers", gbRange);
  // GetTarget maps these positions to targets, so the order of the captions is part of the logic.
  cbRangeLayers = Choices(gbRange, {"Active Layer", "Visible Layers", "All Masters"});
  lbRangeLayers->setBuddy(cbRangeLayers);
  auto* rangeLayout = new QHBoxLayout(gbRange);
  rangeLayout->addWidget(lbRangeGlyphs);
  rangeLayout->addWidget(cbRangeGlyphs);
  rangeLayout->addSpacing(16);
  rangeLayout->addWidget(lbRangeLayers);
  rangeLayout->addWidget(cbRangeLayers);
  rangeLayout->addStretch(1);

  btnHelp = new QPushButton("&Help", this);
  btnOK = new QPushButton("&OK", this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton("&Cancel", this);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addWidget(btnHelp);
  buttonRow->addStretch(1);
  buttonRow->addWidget(btnOK);
  buttonRow->addWidget(btnCancel);

  auto* top = new QHBoxLayout;
  top->addWidget(gbCompose, 3);
  top->addWidget(pcFeatureSettings, 2);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addWidget(gbRange);
  layout->addLayout(buttonRow);

  connect(btnAdd, &QToolButton::clicked, this, [this] { AddClick(); });
  connect(btnRemove, &QToolButton::clicked, this, [this] { RemoveClick(); });
  connect(btnMoveUp, &QToolButton::clicked, this, [this] { MoveUpClick(); });
  connect(btnMoveDown, &QToolButton::clicked, this, [this] { MoveDownClick(); });
  connect(btnOpen, &QToolButton::clicked, this, [this] { OpenClick(); });
  connect(btnSave, &QToolButton::clicked, this, [this] { SaveClick(); });
  connect(btnClear, &QToolButton::clicked, this, [this] { ClearClick(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { OKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(tvAvailableFeatures, &QTreeWidget::currentItemChanged, this, [this] { UpdateButtons(); });
  // Category nodes have no parent and are skipped, leaving a double click on them to fold the
  // branch. The clicked node is made current first because AddClick takes its feature from the
  // current node, not from an argument.
  connect(tvAvailableFeatures, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* aItem) {
    if (aItem && aItem->parent()) {
      tvAvailableFeatures->setCurrentItem(aItem);
      AddClick();
    }
  });
  // Reacts to the user moving through the list. Changes made by code are muted by fShowing, and a
  // row whose step is already active needs no reload. Row -1, for no selection, is passed on so
  // that SelectItem can fall back to the empty page.
  connect(lbProgram, &QListWidget::currentRowChanged, this, [this](int aRow) {
    if (fShowing) return;
    if (aRow >= 0 && StepOf(lbProgram->item(aRow)) == fActiveTransformFeature) return;
    SelectItem(aRow);
  });
  // Relies on the double-clicked row having become the current one, since RemoveClick works on the
  // current row.
  connect(lbProgram, &QListWidget::itemDoubleClicked, this, [this] { RemoveClick(); });

  // The dialogs are held as replaceable functions, and the click handlers test them for being
  // empty before the call. This one returns false on cancel and then leaves aFileName as it was.
  fChooseOpenFile = [this](const std::string& aInitialDir, std::string& aFileName) {
    QFileDialog dialog(this, "Open", Q(aInitialDir));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter("Transform Script Files (*.xml)");
    dialog.setDefaultSuffix("xml");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    aFileName = dialog.selectedFiles().first().toStdString();
    return true;
  };
  // aFileName works both ways: a name passed in is preselected, and the chosen one comes back. On
  // cancel it keeps the name passed in.
  fChooseSaveFile = [this](const std::string& aInitialDir, std::string& aFileName) {
    QFileDialog dialog(this, "Save As", Q(aInitialDir));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter("Transform Script Files (*.xml)");
    // Appended by the dialog when the user types a name without an extension, so "bold" becomes
    // "bold.xml".
    dialog.setDefaultSuffix("xml");
    if (!aFileName.empty()) dialog.selectFile(Q(aFileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    aFileName = dialog.selectedFiles().first().toStdString();
    return true;
  };
  // Only an explicit Yes counts as consent; any other way of ending the box returns false.
  fConfirm = [this](const std::string& aQuestion) {
    return MessageDlgLocalized(aQuestion, TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0,
                               this) == TMsgDlgBtn::mbYes;
  };
  fInformation = [this](const std::string& aText) {
    MessageDlgLocalized(aText, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0, this);
  };
  fShowError = [this](const std::string& aText) {
    MessageDlgLocalized(aText, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0, this);
  };

  ApplySystemFontToControl(this, 0);
  resize(1000, 580);
}

TTransformForm::~TTransformForm() = default;

// An empty result means that there is no place for the current script. Initialize then skips
// loading and Finalize skips saving.
std::string TTransformForm::CurrentScriptFileName() {
  std::string path;
  if (!TSystemUtils::GetDataPath("", kCurrentScriptFileName, false, path)) return {};
  return path;
}

// A page's index in the stack and its index in fPages have to be the same, because the rest of the
// form uses one number for both. Adding a page to the stack by any other route would shift them
// apart. aFill copies a step into the widgets and aStore copies them back; both may be null for a
// page without settings.
int TTransformForm::AddPage(QWidget* aPage, std::function<void(TBaseTransformFeature&)> aFill,
                            std::function<void(TBaseTransformFeature&)> aStore) {
  const int index = pcFeatureSettings->addWidget(aPage);
  fPages.push_back({aPage, std::move(aFill), std::move(aStore)});
  return index;
}

// Each block creates a page, registers its fill and store callbacks and notes the page index under
// its feature. A new feature with settings needs such a block, and an entry in BuildTree if users
// are to add it. The callbacks run long after this method returns, so they may hold only this,
// members and copies, not references to locals.
void TTransformForm::BuildPages() {
  using F = TFeature;
  // The position of a caption is the AroundType number kept in the step: 0 bearings, 1 corner, 2
  // fixed point. ApplyRules tests the same numbers.
  const QStringList around = {"Center of bearings", "Corner or middle of glyph", "Fixed Point"};
  // While a page is being filled, its combo boxes change one by one; the check keeps the rules
  // from acting on a half-filled page. ShowFeature applies them once at the end instead.
  const auto rules = [this] {
    if (!fShowing) ApplyRules();
  };

  // None, and the steps without settings.
  {
    auto* none = new QWidget(pcFeatureSettings);
    none->setObjectName("tsNone");
    // Shown when no step is selected. It is not entered in fPageOf, as no feature leads to it.
    fNonePage = AddPage(none, nullptr, nullptr);
    TPageFrame frame = NewPageFrame(pcFeatureSettings, "");
    frame.Page->setObjectName("tsNoSettings");
    frame.Form->addRow(new QLabel("<No Settings>", frame.Group));
    fNoSettingsPage = AddPage(frame.Page, nullptr, nullptr);
    // These share one page with no callbacks, so selecting them changes no widget values and
    // storing them is skipped. fMetricsLeftSideBearing and fEffectsRandomOnOffCurve are listed
    // here although BuildTree offers no node for them, so a program that holds such a step can
    // still show it.
    for (F f : {F::fGlyphDecomposeComposites, F::fOutlineOptimize, F::fOutlineFixContourDirection,
                F::fOutlineRound, F::fOutlineJoinContours, F::fMetricsLeftSideBearing, F::fMetricsCenterGlyph,
                F::fEffectsInverse, F::fEffectsRandomOnOffCurve})
      fPageOf[f] = fNoSettingsPage;
  }

  {  // Position
    TPageFrame p = NewPageFrame(pcFeatureSettings, " Outlines - Position ");
    sePositionHorizontal = IntSpin(p.Group, -32768, 32767);
    sePositionVertical = IntSpin(p.Group, -32768, 32767);
    cpPositionCorner = new TCornerPicker(p.Group);
    // Index 1 leaves only the horizontal box enabled and index 2 only the vertical one; see
    // ApplyRules.
    cbPositionCoverage = Choices(p.Group, {"Full", "Horizontal", "Vertical"});
    p.Form->addRow("Horizontal:", sePositionHorizontal);
    p.Form->addRow("Vertical:", sePositionVertical);
    p.Form->addRow("Map to corner or middle:", cpPositionCorner);
    p.Form->addRow("Coverage:", cbPositionCoverage);
    connect(cbPositionCoverage, &QComboBox::currentIndexChanged, this, rules);
    fPageOf[F::fOutlinePosition] = AddPage(
        p.Page,
        [this](TBaseTransformFeature& s) {
          auto& f = As<TTransformFeatureOutlinePosition>(s);
          sePositionHorizontal->setValue(f.Horizontal());
          sePositionVertical->setValue(f.Vertical());
          cpPositionCorner->SetCorner(f.AroundCorner());
          // Limits the number to the three items, so that a step holding 7 shows as "Vertical".
          // The next store then writes 2 into the step. The other combo boxes with a clamp behave
          // in the same way.
          cbPositionCoverage->setCurrentIndex(std::clamp(f.Coverage(), 0, 2));
        },
        [this](TBaseTransformFeature& s) {
          auto& f = As<TTransformFeatureOutlinePosition>(s);
          f.SetHorizontal(sePositionHorizontal->value());
          f.SetVertical(sePositionVertical->value());
          f.SetAroundCorner(cpPositionCorner->Corner());
          f.SetCoverage(cbPositionCoverage->currentIndex());
        });
  }

  {  // Move
    TPageFrame p = NewPageFrame(pcFeatureSettings, " Outlines - Move ");
    seMoveHorizontal = IntSpin(p.Group, -32768, 32767);
    seMoveVertical = IntSpin(p.Group, -32768, 32767);
    p.Form->addRow("Horizontal:", seMoveHorizontal);
    p.Form->addRow("Vertical:", seMoveVertical);
    fPageOf[F::fOutlineMove] = AddPage(
        p.Page,
        [this](TBaseTransformFeature& s) {
          auto& f = As<TTransformFeatureOutlineMove>(s);
          seMoveHorizontal->setValue(f.Horizontal());
          seMoveVertical->setValue(f.Vertical());
        },
        [this](TBaseTransformFeature& s) {
          auto& f = As<TTransformFeatureOutlineMove>(s);
          f.SetHorizontal(seMoveHorizontal->value());
          f.SetVertical(seMoveVertical->value());
        });
  }

  // The pivot rows shared by rotate, scale and skew.
  const auto aroundRows = [this, &rules](TPageFrame& p, const QStringList& aItems, QComboBox*& aAround,
                                         TCornerPicker*& aCorner, QWidget*& aFixed, QSpinBox*& aX, QSpinBox*& aY) {
    // The new widgets are handed back through the reference parameters into the form's members, so
    // one helper serves three pages while ApplyRules can still reach each page's own pivot
    // controls.
    aAround = Choices(p.Group, aItems);
    aCorner = new TCornerPicker(p.Group);
    aFixed = FixedPointRow(p.Group, aX, aY);
    p.Form->addRow("Around:", aAround);
    // The empty captions keep the corner picker and the fixed point in the field column, beneath
    // the choice that enables them.
    p.Form->addRow("", aCorner);
    p.Form->addRow("", aFixed);
    connect(aAround, &QComboBox::currentIndexChanged, this, rules);
  };
  // Takes the base class of the three steps, which is why one helper is enough. Rotate, scale and
  // skew copy it into their callbacks, as it would be gone once BuildPages returns.
  const auto fillAround = [](TTransformFeatureAround& f, QComboBox* aAround, TCornerPicker* aCorner, QSpinBox* aX,
                             QSpinBox* aY) {
    // The limit comes from the combo itself because the pages differ in length: type 3 stays 3 on
    // the scale page with its four items, but becomes 2 on the rotate page with three.
    aAround->setCurrentIndex(std::clamp(f.AroundType(), 0, aAround->count() - 1));
    aCorner->SetCorner(f.AroundCorner());
    aX->setValue(f.AroundXPos());
    aY->setValue(f.AroundYPos());
  };
  // All four values are stored, including those of controls that are disabled at the moment, so
  // switching the pivot type back later finds the earlier corner and position again.
  const auto storeAround = [](TTransformFeatureAround& f, QComboBox* aAround, TCornerPicker* aCorner, QSpinBox* aX,
                              QSpinBox* aY) {
    f.SetAroundType(aAround->currentIndex());
    f.SetAroundCorner(aCorner->Corner());
    f.SetAroundXPos(aX->value());
    f.SetAroundYPos(aY->value());
  };

  {  // Rotate
    TPageFrame p = NewPageFrame(pcFeatureSettings, " Outlines - Rotate ");
    seRotateAngle = RealSpin(p.Group, -360, 360, 4);
    p.Form->addRow("Angle (degrees):", seRotateAngle);
    aroundRows(p, around, cbRotateAround, cpRotateCorner, pnRotateFixed, seRotateX, seRotateY);
    fPageOf[F::fOutlineRotate] = AddPage(
        p.Page,
        [this, fillAround](TBaseTransformFeature& s) {
          auto& f = As<TTransformFeatureOutlineRotate>(s);
          // The page shows the angle with the opposite sign from the step: a step angle of -15
          // reads 15 here. The store callback negates it again, so the two must be changed
          // together.
          seRotateAngle->setValue(-f.Angle());
          fillAround(f, cbRotateAround, cpRotateCorner, seRotateX, seRotateY);
        },
        [this, storeAround](TBaseTransformFeature& s) {
          auto& f = As<TTransformFeatureOutlineRotate>(s);
          f.SetAngle(-seRotateAngle->value());
          storeAround(f, cbRotateAround, cpRotateCorner, seRotateX, seRotateY);
        });
  }

  {  // Scale
    TPageFrame p = NewPageFrame(pcFeatureSettings, " Outlines - Scale ");
    seScaleHorizontal = RealSpin(p.Group, -1000, 1000, 4);
    seScaleVertical = RealSpin(p.Group, -1000, 1000, 4);
    p.Form->addRow("Horizontal (%):", seScaleHorizontal);
    p.Form->addRow("Vertical (%):", seScaleVertical);
    // Works on a copy of the shared captions, so the fourth choice, index 3, exists for scaling
    // only. The corner picker serves it as well as index 1.
    aroundRows(p, QStringList(around) << "Corner or middle of contour", cbScaleAround, cpScaleCorner, pnScaleFixed,
               seScaleX, seScaleY);
    cbScalePreserveBearings = new QCheckBox("Preserve side bearings", p.Group);
    p.Form->addRow(cbScalePreserveBearings);
    fPageOf[F::fOutlineScale] = AddPage(
        p.Page,
        [this, fillAround](TBaseTransformFeature& s) {
          auto& f = As<TTransformFeatureOutlineScale>(s);
          seScaleHorizontal->setValue(f.Horizontal());
          seScaleVertical->setValue(f.Vertical());
          fillAround(f, cbScaleAround, cpScaleCorner, seScaleX, seScaleY);
          cbScalePreserveBearings->setChecked(f.PreserveBearings());
        },
        [this, storeAround](TBaseTransformFeature& s) {
          auto& f = As<TTransformFeatureOutlineScale>(s);
          f.SetHorizontal(seScaleHorizontal->value());
          f.SetVertical(seScaleVertical->value());
          storeAround(f, cbScaleAround, cpScaleCorner, seScaleX, seScaleY);
          f.SetPreserveBearings(cbScalePreserveBearings->isChecked());
        });
  }

  {  // Mirror
    TPageFrame p = NewPageFrame(pcFeatureSettings, " Outlines - Mirror ");
    cbMirrorHorizontal = new QCheckBox("Horizontal", p.Group);
    cbMirrorVertical = new QCheckBox("Vertical", p.Group);
    cbMirrorPreserveBearings = new QCheckBox("Preserve side bearings", p.Group);
    for (QCheckBox* b : {cbMirrorHorizontal, cbMirrorVertical, cbMirrorPreserveBearings}) p.Form->addRow(b);
    fPageOf[F::fOutlineMirror] = AddPage(
        p.Page,
        [this](TBaseTransformFeature& s) {
          auto& f = As<TTransformFeatureOutlineMirror>(s);
          cbMirrorHorizontal->setChecked(f.Horizontal());
          cbMirrorVertical->setChecked(f.Vertical());
          cbMirrorPreserveBearings->setChecked(f.PreserveBearings());
        },
        [this](TBaseTransformFeature& s) {
          auto& f = As<TTransformFeatureOutlineMirror>(s);
          f.SetHorizontal(cbMirrorHorizontal->isChecked());
          f.SetVertical(cbMirrorVertical->isChecked());
          f.SetPreserveBearings(cbMirrorPreserveBearings->isChecked());
        });
  }

  {  // Skew
    TPageFrame p = NewPageFrame(pcFeatureSettings, " Outlines - Skew ");
    seSkewHorizontal = RealSpin(p.Group, -1000, 1000, 4);
    seSkewVertical = RealSpin(p.Group, -1000, 1000, 4);
    p.Form->addRow("Hor. (deg.):", seSkewHorizontal);
    p.Form->addRow("Vert. (deg.):", seSkewVertical);
    aroundRows(p, around, cbSkewAround, cpSkewCorner, pnSkewFixed, seSkewX, seSkewY);
    fPageOf[F::fOutlineSkew] = AddPage(
        p.Page,
        [this, fillAround](TBaseTransformFeature& s) {
          auto& f = As<TTransformFeatureOutlineSkew>(s);
          seSkewHorizontal->setValue(f.Horizontal());
          seSkewVertical->setValue(f.Vertical());
          fillAround(f, cbSkewAround, cpSkewCorner, seSkewX, seSkewY);
        },
        [this, storeAround](TBaseTransformFeature& s) {
          auto& f = As<TTransformFeatureOutlineSkew>(s);
          f.SetHorizontal(seSkewHorizontal->value());
          f.SetVertical(seSkewVertical->value());
          storeAround(f, cbSkewAround, cpSkewCorner, seSkewX, seSkewY);
        });
  }

  {  // On/off curve
    TPageFrame p = NewPageFrame(pcFeatureSettings, " Outlines - On Off Curve ");
    cbOnCurve = new QCheckBox("On Curve", p.Group);
    p.Form->addRow(cbOnCurve);
    fPageOf[F::fOutlineOnOffCurve] = AddPage(
        p.Page, [this](TBaseTransformFeature& s) { cbOnCurve->setChecked(As<TTransformFeatureOutlineOnOffCurve>(s).OnCurve()); },
        [this](TBaseTransformFeature& s) { As<TTransformFeatureOutlineOnOffCurve>(s).SetOnCurve(cbOnCurve->isChecked()); });
  }

  {  // Width
    TPageFrame p = NewPageFrame(pcFeatureSettings, " Metrics - Width ");
    // The type gives the direction of the change, which is why the value box starts at 0 and takes
    // no negative numbers. Index 3, the percentage, is the one that allows decimals.
    cbWidthType = Choices(p.Group, {"Fixed value", "Increase by", "Decrease by", "Percentage"});
    seWidthValue = RealSpin(p.Group, 0, 32767, 0);
    cbWidthAdjust = Choices(p.Group, {"Both Sides", "Left Side", "Right Side"});
    p.Form->addRow("Change by:", cbWidthType);
    p.Form->addRow("Value:", seWidthValue);
    p.Form->addRow("Adjust:", cbWidthAdjust);
    connect(cbWidthType, &QComboBox::currentIndexChanged, this, rules);
    fPageOf[F::fMetricsWidth] = AddPage(
        p.Page,
        [this](TBaseTransformFeature& s) {
          auto& f = As<TTransformFeatureMetricsWidth>(s);
          cbWidthType->setCurrentIndex(std::clamp(f.WidthType(), 0, 3));
          // Decimals have to be set before the value because the box rounds whatever it is given.
          // A percentage of 62.55 put into a box still at 0 decimals from an earlier step would
          // lose its fraction.
          seWidthValue->setDecimals(f.WidthType() == 3 ? 2 : 0);
          seWidthValue->setValue(f.Width());
          cbWidthAdjust->setCurrentIndex(std::clamp(f.Adjust(), 0, 2));
        },
        [this](TBaseTransformFeature& s) {
          auto& f = As<TTransformFeatureMetricsWidth>(s);
          f.SetWidthType(cbWidthType->currentIndex());
          const double value = seWidthValue->value();
          // A percentage is stored as typed, while the other three types are stored as whole
          // numbers.
          f.SetWidth(cbWidthType->currentIndex() == 3 ? value : RoundHalfEven(value));
          f.SetAdjust(cbWidthAdjust->currentIndex());
        });
  }

  {  // Bearings
    TPageFrame p = NewPageFrame(pcFeatureSettings, " Metrics - Bearings ");
    // The position is the stored type number. Index 3 switches the value box off in ApplyRules;
    // the percentage is 4 here but 3 on the width page, so the two lists cannot share constants.
    const QStringList types = {"Set To", "Increase By", "Decrease By", "Do  Nothing", "Percentage"};
    cbLeftSideType = Choices(p.Group, types);
    seLeftSideValue = IntSpin(p.Group, -32768, 32767);
    seLeftSideValue->setMinimumWidth(90);
    cbRightSideType = Choices(p.Group, types);
    seRightSideValue = IntSpin(p.Group, -32768, 32767);
    seRightSideValue->setMinimumWidth(90);
    // The returned layout has no parent yet; adding it to the form as a row hands it over.
    auto side = [&p](QComboBox* aType, QSpinBox* aValue) {
      auto* row = new QHBoxLayout;
      row->addWidget(aType, 1);
      row->addWidget(aValue);
      return row;
    };
    p.Form->addRow("Left Side Bearing:", side(cbLeftSideType, seLeftSideValue));
    p.Form->addRow("Right Side Bearing:", side(cbRightSideType, seRightSideValue));
    connect(cbLeftSideType, &QComboBox::currentIndexChanged, this, rules);
    connect(cbRightSideType, &QComboBox::currentIndexChanged, this, rules);
    fPageOf[F::fMetricsBearings] = AddPage(
        p.Page,
        [this](TBaseTransformFeature& s) {
          auto& f = As<TTransformFeatureMetricsBearings>(s);
          cbLeftSideType->setCurrentIndex(std::clamp(f.LeftSideType(), 0, 4));
          seLeftSideValue->setValue(f.LeftSideValue());
          cbRightSideType->setCurrentIndex(std::clamp(f.RightSideType(), 0, 4));
          seRightSideValue->setValue(f.RightSideValue());
        },
        [this](TBaseTransformFeature& s) {
          auto& f = As<TTransformFeatureMetricsBearings>(s);
          f.SetLeftSideType(cbLeftSideType->currentIndex());
          f.SetLeftSideValue(seLeftSideValue->value());
          f.SetRightSideType(cbRightSideType->currentIndex());
          f.SetRightSideValue(seRightSideValue->value());
        });
  }

  {  // Italic
    TPageFrame p = NewPageFrame(pcFeatureSettings, " Effects - Italic ");
    seItalicAngle = RealSpin(p.Group, -80, 80, 4);
    cbItalicUpdateMetrics = new QCheckBox("Set font subfamily and font design to italic", p.Group);
    cbItalicPreserveBearings = new QCheckBox("Preserve side bearings", p.Group);
    p.Form->addRow("Angle:", seItalicAngle);
    p.Form->addRow(cbItalicUpdateMetrics);
    p.Form->addRow(cbItalicPreserveBearings);
    fPageOf[F::fEffectsItalic] = AddPage(
        p.Page,
        [this](TBaseTransformFeature& s) {
          auto& f = As<TTransformFeatureEffectsItalic>(s);
          // Shown with the sign reversed, as on the rotate page, and reversed again when stored.
          seItalicAngle->setValue(-f.Angle());
          cbItalicUpdateMetrics->setChecked(f.UpdateMetrics());
          cbItalicPreserveBearings->setChecked(f.PreserveBearings());
        },
        [this](TBaseTransformFeature& s) {
          auto& f = As<TTransformFeatureEffectsItalic>(s);
          f.SetAngle(-seItalicAngle->value());
          f.SetUpdateMetrics(cbItalicUpdateMetrics->isChecked());
          f.SetPreserveBearings(cbItalicPreserveBearings->isChecked());
        });
  }

  // Bold, thin and hollow.
  const auto thickness = [this](F aFeature, const char* aCaption, TThicknessPage& aPage) {
    // aPage must be a member of the form, as fBold, fThin and fHollow are, because the two
    // callbacks keep a reference to it for as long as the dialog lives.
    TPageFrame p = NewPageFrame(pcFeatureSettings, aCaption);
    aPage.Horizontal = IntSpin(p.Group, 0, 65535);
    aPage.Vertical = IntSpin(p.Group, 0, 65535);
    aPage.PreserveBearings = new QCheckBox("Preserve side bearings", p.Group);
    p.Form->addRow("Horizontal:", aPage.Horizontal);
    p.Form->addRow("Vertical:", aPage.Vertical);
    p.Form->addRow(aPage.PreserveBearings);
    const bool bold = aFeature == F::fEffectsBold;
    // Only the bold page creates this box. Both callbacks test the captured flag before touching
    // UpdateMetrics, which the thin and hollow pages leave unassigned.
    if (bold) {
      aPage.UpdateMetrics = new QCheckBox("Set font subfamily and font design to bold", p.Group);
      p.Form->addRow(aPage.UpdateMetrics);
      // The box is hidden but still filled and stored, so the setting a bold step arrives with
      // survives a visit to the page unchanged.
      aPage.UpdateMetrics->setVisible(false);
    }
    fPageOf[aFeature] = AddPage(
        p.Page,
        [&aPage, bold](TBaseTransformFeature& s) {
          // The thickness base class covers what the three steps share; the cast to the bold class
          // is made only under the flag.
          auto& f = As<TTransformFeatureEffectsThickness>(s);
          aPage.Horizontal->setValue(f.Horizontal());
          aPage.Vertical->setValue(f.Vertical());
          aPage.PreserveBearings->setChecked(f.PreserveBearings());
          if (bold) aPage.UpdateMetrics->setChecked(As<TTransformFeatureEffectsBold>(s).UpdateMetrics());
        },
        [&aPage, bold](TBaseTransformFeature& s) {
          auto& f = As<TTransformFeatureEffectsThickness>(s);
          f.SetHorizontal(aPage.Horizontal->value());
          f.SetVertical(aPage.Vertical->value());
          f.SetPreserveBearings(aPage.PreserveBearings->isChecked());
          if (bold) As<TTransformFeatureEffectsBold>(s).SetUpdateMetrics(aPage.UpdateMetrics->isChecked());
        });
  };
  thickness(F::fEffectsBold, " Effects - Bold ", fBold);
  thickness(F::fEffectsThin, " Effects - Thin ", fThin);
  thickness(F::fEffectsHollow, " Effects - Hollow ", fHollow);

  {  // Random point movement
    TPageFrame p = NewPageFrame(pcFeatureSettings, " Effects - Random Point Movement ");
    // The item position is the number passed to SetMoveType, so new entries belong at the end.
    cbRandomMoveType = Choices(p.Group, {"All", "On curve", "Off curve"});
    seRandomMaxHorizontal = IntSpin(p.Group, 0, 32767);
    seRandomMaxVertical = IntSpin(p.Group, 0, 32767);
    p.Form->addRow("Move points:", cbRandomMoveType);
    p.Form->addRow("Max hor:", seRandomMaxHorizontal);
    p.Form->addRow("Max vert:", seRandomMaxVertical);
    fPageOf[F::fEffectsRandomPointMovement] = AddPage(
        p.Page,
        [this](TBaseTransformFeature& s) {
          auto& f = As<TTransformFeatureEffectsRandomMovePoints>(s);
          cbRandomMoveType->setCurrentIndex(std::clamp(f.MoveType(), 0, 2));
          seRandomMaxHorizontal->setValue(f.MaxHorizontal());
          seRandomMaxVertical->setValue(f.MaxVertical());
        },
        [this](TBaseTransformFeature& s) {
          auto& f = As<TTransformFeatureEffectsRandomMovePoints>(s);
          f.SetMoveType(cbRandomMoveType->currentIndex());
          f.SetMaxHorizontal(seRandomMaxHorizontal->value());
          f.SetMaxVertical(seRandomMaxVertical->value());
        });
  }

  {  // Complete composites
    TPageFrame p = NewPageFrame(pcFeatureSettings, " Glyphs and Characters - Complete Composites ");
    // The item position is used directly as the mechanism value, so the captions must follow that
    // numbering.
    cbCompositesMechanism = Choices(p.Group, {"Auto", "Anchor Based", "Anchor Based Reposition", "Composite Data"});
    p.Form->addRow("Mechanism:", cbCompositesMechanism);
    fPageOf[F::fGlyphCompleteComposites] = AddPage(
        p.Page,
        [this](TBaseTransformFeature& s) {
          cbCompositesMechanism->setCurrentIndex(
              std::clamp(As<TTransformFeatureGlyphCompleteComposites>(s).MechanismValue(), 0, 3));
        },
        [this](TBaseTransformFeature& s) {
          As<TTransformFeatureGlyphCompleteComposites>(s).SetMechanismValue(cbCompositesMechanism->currentIndex());
        });
  }

  {  // Insert glyphs
    TPageFrame p = NewPageFrame(pcFeatureSettings, " Glyphs and Characters - Insert Glyphs ");
    meInsertGlyphNames = new QPlainTextEdit(p.Group);
    cbInsertGlyphRanges = new QCheckBox("Ranges", p.Group);
    auto* validate = new QPushButton("Validate", p.Group);
    p.Form->addRow("Glyph names:", meInsertGlyphNames);
    p.Form->addRow(cbInsertGlyphRanges);
    p.Form->addRow(validate);
    // Validation works on the text in the memo and not on the step; the result reaches the step at
    // the next store.
    connect(validate, &QPushButton::clicked, this, [this] { ValidateInsertGlyphNames(); });
    fPageOf[F::fGlyphInsertGlyphs] = AddPage(
        p.Page,
        [this](TBaseTransformFeature& s) {
          auto& f = As<TTransformFeatureGlyphInsertGlyphs>(s);
          // The step keeps the names as one text with CR LF line ends, so both directions go
          // through the memo helpers.
          SetMemoText(meInsertGlyphNames, f.GlyphNames());
          cbInsertGlyphRanges->setChecked(f.Ranges());
        },
        [this](TBaseTransformFeature& s) {
          auto& f = As<TTransformFeatureGlyphInsertGlyphs>(s);
          f.SetGlyphNames(MemoText(meInsertGlyphNames));
          f.SetRanges(cbInsertGlyphRanges->isChecked());
        });
  }

  {  // Insert characters
    TPageFrame p = NewPageFrame(pcFeatureSettings, " Glyphs and Characters - Insert Characters ");
    edInsertCharacters = new QLineEdit(p.Group);
    cbInsertOverrideRange =
        new QCheckBox("Apply subsequent features to the new characters (will override range)", p.Group);
    auto* validate = new QPushButton("Validate", p.Group);
    p.Form->addRow("Code-point(s):", edInsertCharacters);
    p.Form->addRow(cbInsertOverrideRange);
    p.Form->addRow(validate);
    // Shared with the range page below; the edit box is passed in to say which text to check.
    connect(validate, &QPushButton::clicked, this, [this] { ValidateCodepoints(edInsertCharacters); });
    fPageOf[F::fGlyphInsertCharacters] = AddPage(
        p.Page,
        [this](TBaseTransformFeature& s) {
          auto& f = As<TTransformFeatureGlyphInsertCharacters>(s);
          edInsertCharacters->setText(Q(f.Characters()));
          cbInsertOverrideRange->setChecked(f.OverrideRange());
        },
        [this](TBaseTransformFeature& s) {
          auto& f = As<TTransformFeatureGlyphInsertCharacters>(s);
          f.SetCharacters(edInsertCharacters->text().toStdString());
          f.SetOverrideRange(cbInsertOverrideRange->isChecked());
        });
  }

  {  // Override range by code points
    TPageFrame p = NewPageFrame(pcFeatureSettings, " Glyphs and Characters - Override Range ");
    edRangeCharacters = new QLineEdit(p.Group);
    auto* validate = new QPushButton("Validate", p.Group);
    p.Form->addRow("Code-point(s):", edRangeCharacters);
    p.Form->addRow(validate);
    connect(validate, &QPushButton::clicked, this, [this] { ValidateCodepoints(edRangeCharacters); });
    fPageOf[F::fGlyphOverrideRangeByCodepoints] = AddPage(
        p.Page,
        [this](TBaseTransformFeature& s) {
          edRangeCharacters->setText(Q(As<TTransformFeatureGlyphOverrideRangeByCodepoints>(s).Characters()));
        },
        [this](TBaseTransformFeature& s) {
          As<TTransformFeatureGlyphOverrideRangeByCodepoints>(s).SetCharacters(edRangeCharacters->text().toStdString());
        });
  }

  {  // Override range by glyph names
    TPageFrame p = NewPageFrame(pcFeatureSettings, " Glyphs and Characters - Override Range ");
    meRangeGlyphNames = new QPlainTextEdit(p.Group);
    auto* validate = new QPushButton("Validate", p.Group);
    p.Form->addRow("Glyph names:", meRangeGlyphNames);
    p.Form->addRow(validate);
    connect(validate, &QPushButton::clicked, this, [this] { ValidateOverrideRangeGlyphNames(); });
    fPageOf[F::fGlyphOverrideRangeByGlyphNames] = AddPage(
        p.Page,
        [this](TBaseTransformFeature& s) {
          SetMemoText(meRangeGlyphNames, As<TTransformFeatureGlyphOverrideRangeByGlyphNames>(s).GlyphNames());
        },
        [this](TBaseTransformFeature& s) {
          As<TTransformFeatureGlyphOverrideRangeByGlyphNames>(s).SetGlyphNames(MemoText(meRangeGlyphNames));
        });
  }

  {  // Comments
    TPageFrame p = NewPageFrame(pcFeatureSettings, " Comments ");
    meComments = new QPlainTextEdit(p.Group);
    p.Form->addRow(meComments);
    fPageOf[F::fOtherComments] = AddPage(
        p.Page, [this](TBaseTransformFeature& s) { SetMemoText(meComments, As<TTransformFeatureOtherComments>(s).Content()); },
        [this](TBaseTransformFeature& s) { As<TTransformFeatureOtherComments>(s).SetContent(MemoText(meComments)); });
  }
}

// Offers the features for adding, grouped by category. It can run again, since it empties the tree
// and its lookup tables before filling them.
void TTransformForm::BuildTree() {
  using F = TFeature;
  // The outer position plus one is the category number handed to GetFeatureCategoryCaption: the
  // first group asks for caption 1, the fifth for caption 5. Inserting a group in the middle
  // therefore renumbers those after it.
  static const std::vector<std::vector<F>> kCategorySteps = {
      {F::fGlyphOverrideRangeByCodepoints, F::fGlyphOverrideRangeByGlyphNames, F::fGlyphInsertGlyphs,
       F::fGlyphInsertCharacters, F::fGlyphCompleteComposites, F::fGlyphDecomposeComposites},
      {F::fOutlinePosition, F::fOutlineMove, F::fOutlineRotate, F::fOutlineScale, F::fOutlineMirror, F::fOutlineSkew,
       F::fOutlineOnOffCurve, F::fOutlineJoinContours, F::fOutlineOptimize, F::fOutlineFixContourDirection,
       F::fOutlineRound},
      {F::fMetricsWidth, F::fMetricsBearings, F::fMetricsCenterGlyph},
      {F::fEffectsItalic, F::fEffectsBold, F::fEffectsThin, F::fEffectsHollow, F::fEffectsInverse,
       F::fEffectsRandomPointMovement},
      {F::fOtherComments},
  };
  // The nodes go first because they hold pointers into fTreeFeatures, which is emptied two lines
  // further down.
  tvAvailableFeatures->clear();
  fNodes.clear();
  fTreeFeatures.clear();
  for (size_t c = 0; c < kCategorySteps.size(); ++c) {
    auto* category = new QTreeWidgetItem(tvAvailableFeatures, {Q(GetFeatureCategoryCaption(static_cast<int32_t>(c + 1)))});
    for (const F feature : kCategorySteps[c]) {
      auto* node = new QTreeWidgetItem(category, {Q(GetFeatureCaption(feature))});
      // Each entry is allocated on its own so that its address stays fixed when the vector grows;
      // the node created above stores that address as a number.
      fTreeFeatures.push_back(std::make_unique<TTransformFeature>(feature));
      node->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(fTreeFeatures.back().get())));
      fNodes[feature] = node;
    }
  }
  tvAvailableFeatures->expandAll();
}

// Gives null for a feature without a node, which includes those that have a settings page but are
// not offered in the tree.
QTreeWidgetItem* TTransformForm::FeatureNode(TFeature aFeature) const {
  const auto found = fNodes.find(aFeature);
  return found == fNodes.end() ? nullptr : found->second;
}

// An unregistered feature yields the empty page here, whereas ShowFeature falls back to the page
// that says there are no settings.
QWidget* TTransformForm::SettingsPage(TFeature aFeature) const {
  const auto found = fPageOf.find(aFeature);
  return fPages[static_cast<size_t>(found == fPageOf.end() ? fNonePage : found->second)].Page;
}

// Must run after the font container and SelectedGlyphListCount have been set, because the range
// choices are derived from them here and are not updated later.
void TTransformForm::Initialize() {
  // With a selection the range starts on the selected glyphs but can be changed. Without one it is
  // fixed to all glyphs, as there is nothing else to choose.
  if (SelectedGlyphListCount > 0) {
    cbRangeGlyphs->setCurrentIndex(1);
    cbRangeGlyphs->setEnabled(true);
  } else {
    cbRangeGlyphs->setCurrentIndex(0);
    cbRangeGlyphs->setEnabled(false);
  }
  const bool variable = fFontContainer && fFontContainer->IsVariable();
  lbRangeLayers->setVisible(variable);
  cbRangeLayers->setVisible(variable);
  // A hidden combo still has an index that GetTarget reads, so it is put back to 0 to make a font
  // that is not variable use the active layer.
  if (!variable) cbRangeLayers->setCurrentIndex(0);
  pcFeatureSettings->setCurrentIndex(fNonePage);
  BuildTree();
  UpdateButtons();
  const std::string current = CurrentScriptFileName();
  if (!current.empty() && FileExists(current)) {
    try {
      // Calls LoadScriptFile rather than LoadScript so that the automatically kept script does not
      // become the name offered by Save or appear in the label.
      LoadScriptFile(current);
    } catch (...) {
      // A current script that cannot be read is left alone.
    }
  }
}

// Writes what the program holds and does not read the settings page. Edits still in the widgets
// are included only if they were stored before, which OKClick does by selecting the current row
// again.
void TTransformForm::Finalize() {
  const std::string current = CurrentScriptFileName();
  if (current.empty()) return;
  try {
    fTransformProgram->SaveToFile(current);
  } catch (...) {
    // Keeping the current script is a convenience; the run does not need it.
  }
}

// Any index other than 1 or 2, including -1 for no choice, means the active layer.
TSelectionTarget TTransformForm::GetTarget() const {
  switch (cbRangeLayers->currentIndex()) {
    case 1: return TSelectionTarget::stVisibleLayers;
    case 2: return TSelectionTarget::stAllLayers;
    default: return TSelectionTarget::stActiveLayer;
  }
}

void TTransformForm::UpdateButtons() {
  const QTreeWidgetItem* node = tvAvailableFeatures->currentItem();
  // A node with a parent is a feature; a top-level node is a category and cannot be added.
  btnAdd->setEnabled(node && node->parent());
  const int row = lbProgram->currentRow();
  const int count = lbProgram->count();
  btnRemove->setEnabled(row >= 0 && row < count);
  btnMoveUp->setEnabled(row > 0 && row < count);
  // With three rows, moving down is possible from rows 0 and 1 and moving up from rows 1 and 2. An
  // empty list gives row -1, which disables both.
  btnMoveDown->setEnabled(row >= 0 && row < count - 1);
  // Asks the program and not the list, so callers have to update the program before calling this.
  btnSave->setEnabled(fTransformProgram->Count() > 0);
  btnOpen->setEnabled(true);
  btnClear->setEnabled(true);
}

// Copies the widgets into the active step and refreshes its caption in the list. It must run while
// the active step is still the one whose page is on display; otherwise one step's values would be
// written into another.
void TTransformForm::StoreActivePage() {
  if (!fActiveTransformFeature) return;
  const auto found = fPageOf.find(fActiveTransformFeature->Feature());
  // Pages without settings have a null store callback and are passed over.
  if (found != fPageOf.end() && fPages[static_cast<size_t>(found->second)].Store)
    fPages[static_cast<size_t>(found->second)].Store(*fActiveTransformFeature);
  // The row is found by its pointer, so this works even if the row has moved. The caption is
  // rebuilt because the short text may reflect the settings just stored.
  for (int i = 0; i < lbProgram->count(); ++i)
    if (StepOf(lbProgram->item(i)) == fActiveTransformFeature) {
      lbProgram->item(i)->setText(Q(fActiveTransformFeature->ToShortString()));
      break;
    }
}

// Shows the page of a step, or the empty page for null. The caller must have made the step active
// already, since ApplyRules at the end looks at fActiveTransformFeature and not at the argument.
void TTransformForm::ShowFeature(TBaseTransformFeature* aFeature) {
  if (!aFeature) {
    pcFeatureSettings->setCurrentIndex(fNonePage);
    return;
  }
  const auto found = fPageOf.find(aFeature->Feature());
  const int page = found == fPageOf.end() ? fNoSettingsPage : found->second;
  // Setting the combo boxes emits their change signals; the flag holds back the rules until all
  // values are in place.
  fShowing = true;
  if (fPages[static_cast<size_t>(page)].Fill) fPages[static_cast<size_t>(page)].Fill(*aFeature);
  fShowing = false;
  pcFeatureSettings->setCurrentIndex(page);
  ApplyRules();
}

// Enables the controls that matter for the current choices and adapts the width box. It looks only
// at the page of the active step, and it changes no step: values go back through the store
// callbacks.
void TTransformForm::ApplyRules() {
  if (!fActiveTransformFeature) return;
  switch (fActiveTransformFeature->Feature()) {
    case TFeature::fOutlinePosition:
      // Coverage 1 is horizontal only and 2 vertical only, so each box is switched off by the
      // other's number, and 0 leaves both on.
      sePositionHorizontal->setEnabled(cbPositionCoverage->currentIndex() != 2);
      sePositionVertical->setEnabled(cbPositionCoverage->currentIndex() != 1);
      break;
    case TFeature::fOutlineRotate:
      EnableControlTree(cpRotateCorner, cbRotateAround->currentIndex() == 1);
      EnableControlTree(pnRotateFixed, cbRotateAround->currentIndex() == 2);
      break;
    case TFeature::fOutlineSkew:
      EnableControlTree(cpSkewCorner, cbSkewAround->currentIndex() == 1);
      EnableControlTree(pnSkewFixed, cbSkewAround->currentIndex() == 2);
      break;
    case TFeature::fOutlineScale: {
      const int type = cbScaleAround->currentIndex();
      // Index 1 refers to the glyph and 3 to the contour; both need a corner, while only 2 needs
      // coordinates.
      EnableControlTree(cpScaleCorner, type == 1 || type == 3);
      EnableControlTree(pnScaleFixed, type == 2);
      break;
    }
    case TFeature::fMetricsBearings:
      seLeftSideValue->setEnabled(cbLeftSideType->currentIndex() != 3);
      seRightSideValue->setEnabled(cbRightSideType->currentIndex() != 3);
      break;
    case TFeature::fMetricsWidth: {
      const int decimals = cbWidthType->currentIndex() == 3 ? 2 : 0;
      if (seWidthValue->decimals() != decimals) {
        // The value is read before the decimals change because setDecimals(0) rounds what the box
        // holds, after which RoundHalfEven would have no fraction left to work on.
        const double value = seWidthValue->value();
        seWidthValue->setDecimals(decimals);
        seWidthValue->setValue(decimals == 0 ? RoundHalfEven(value) : value);
      }
      break;
    }
    default: break;
  }
}

// The central step change, in a fixed order: store the old page, move the list selection, switch
// the active step, show the new page. Calling it with the row already selected is useful too, as
// it writes pending edits into the step; saving and OK rely on that. An index outside the list
// clears the selection.
void TTransformForm::SelectItem(int aIndex) {
  StoreActivePage();
  // setCurrentRow emits currentRowChanged, whose handler would call back into this method before
  // the active step has been switched.
  fShowing = true;
  if (aIndex < 0 || aIndex >= lbProgram->count()) {
    lbProgram->setCurrentRow(-1);
    fShowing = false;
    // Cleared after StoreActivePage has run, so the last edits are kept even when nothing is
    // selected afterwards.
    fActiveTransformFeature = nullptr;
    fListBoxIndex = -1;
    pcFeatureSettings->setCurrentIndex(fNonePage);
    UpdateButtons();
    return;
  }
  lbProgram->setCurrentRow(aIndex);
  fShowing = false;
  fActiveTransformFeature = StepOf(lbProgram->item(aIndex));
  fListBoxIndex = aIndex;
  ShowFeature(fActiveTransformFeature);
  UpdateButtons();
}

// Creates a step for the current tree node, appends it to the program and the list, and selects
// it. Selecting stores the page of the step that was active before.
void TTransformForm::AddClick() {
  const QTreeWidgetItem* node = tvAvailableFeatures->currentItem();
  if (!node || !node->parent()) return;
  const auto* data = reinterpret_cast<const TTransformFeature*>(node->data(0, Qt::UserRole).value<quintptr>());
  if (!data) return;
  std::unique_ptr<TBaseTransformFeature> step = NewTransformFeature(data->Feature);
  if (!step) return;
  if (data->Feature == TFeature::fGlyphCompleteComposites)
    static_cast<TTransformFeatureGlyphCompleteComposites&>(*step).SetMechanism(TCompleteCompositesAction::ccAuto);
  // The plain pointer is taken before the move, which leaves step empty. The row needs it for its
  // caption and its data.
  TBaseTransformFeature* added = step.get();
  fTransformProgram->Add(std::move(step));
  auto* item = new QListWidgetItem(Q(added->ToShortString()));
  item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(added)));
  // The row goes to the end, in step with the program's Add; moving steps relies on a row number
  // being the step's index in the program.
  lbProgram->addItem(item);
  SelectItem(lbProgram->count() - 1);
  UpdateButtons();
}

void TTransformForm::RemoveClick() {
  const int row = lbProgram->currentRow();
  if (row < 0 || row >= lbProgram->count()) return;
  TBaseTransformFeature* step = StepOf(lbProgram->item(row));
  // Taking the current row out makes the list pick another one, and the handler would then select
  // it while the removal is only half done.
  fShowing = true;
  // takeItem passes ownership of the row to the caller, so it has to be deleted here.
  delete lbProgram->takeItem(row);
  fShowing = false;
  // The row that moves up into the gap is selected next, or the last one if the end was removed.
  // Removing row 2 of three leaves a count of 2 and gives 1; removing the only row gives -1, which
  // shows the empty page.
  const int next = row < lbProgram->count() ? row : lbProgram->count() - 1;
  // Has to come before the step leaves the program: SelectItem below begins by storing the page
  // into the active step, which must no longer be the removed one.
  fActiveTransformFeature = nullptr;
  fTransformProgram->Remove(step);
  fListBoxIndex = next;
  UpdateButtons();
  SelectItem(next);
}

void TTransformForm::MoveUpClick() {
  const int row = lbProgram->currentRow();
  if (row <= 0 || row >= lbProgram->count()) return;
  // The program and the list make the same move, which keeps row numbers and step indexes equal.
  fTransformProgram->Move(row, row - 1);
  // Taking the row out and putting it back changes the current row twice. The same step stays
  // active throughout, so its page and unsaved edits are left alone.
  fShowing = true;
  QListWidgetItem* item = lbProgram->takeItem(row);
  lbProgram->insertItem(row - 1, item);
  lbProgram->setCurrentRow(row - 1);
  fShowing = false;
  fListBoxIndex = row - 1;
  UpdateButtons();
}

void TTransformForm::MoveDownClick() {
  const int row = lbProgram->currentRow();
  if (row < 0 || row >= lbProgram->count() - 1) return;
  fTransformProgram->Move(row, row + 1);
  fShowing = true;
  QListWidgetItem* item = lbProgram->takeItem(row);
  // The row has been taken out already, so the index counts in the shortened list. With A, B, C
  // and row 0, taking A leaves B, C, and inserting at 1 gives B, A, C.
  lbProgram->insertItem(row + 1, item);
  lbProgram->setCurrentRow(row + 1);
  fShowing = false;
  fListBoxIndex = row + 1;
  UpdateButtons();
}

// Rebuilds the rows in program order, which makes each row number the step's index. It selects
// nothing; the caller does that once the list is complete.
void TTransformForm::FillList() {
  fShowing = true;
  lbProgram->clear();
  for (int32_t i = 0; i < fTransformProgram->Count(); ++i) {
    TBaseTransformFeature* step = fTransformProgram->Items(i);
    auto* item = new QListWidgetItem(Q(step->ToShortString()));
    item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(step)));
    lbProgram->addItem(item);
  }
  fShowing = false;
}

// Replaces the program with the file's content. Edits on the open page are dropped, not stored. On
// failure the form is left with an empty script and the exception goes on to the caller.
void TTransformForm::LoadScriptFile(const std::string& aFileName) {
  fShowing = true;
  // The rows point at the old steps, so they are removed before the load replaces those steps.
  lbProgram->clear();
  fShowing = false;
  // Without this, SelectItem(0) below would store the old page into a step the program no longer
  // has.
  fActiveTransformFeature = nullptr;
  fListBoxIndex = -1;
  pcFeatureSettings->setCurrentIndex(fNonePage);
  try {
    fTransformProgram->LoadFromFile(aFileName);
  } catch (...) {
    // What runs is what the list shows: nothing, after a failed load.
    fTransformProgram->Clear();
    UpdateButtons();
    // Rethrown because the callers differ: Initialize swallows it, while opening and dropping a
    // file report it.
    throw;
  }
  FillList();
  if (fTransformProgram->Count() > 0) {
    UpdateButtons();
    SelectItem(0);
  }
  UpdateButtons();
}

// A file "scripts/bold.xml" gives the label "Script (bold.xml)"; an empty name gives plain
// "Script".
void TTransformForm::SetScriptLabel(const std::string& aFileName) {
  lbScript->setText(aFileName.empty() ? QStringLiteral("Script") : Q("Script (" + NameOf(aFileName) + ")"));
}

// The save name and the label change only after the load has succeeded, since an exception leaves
// before they are reached.
void TTransformForm::LoadScript(const std::string& aFileName) {
  LoadScriptFile(aFileName);
  fSaveFileName = aFileName;
  SetScriptLabel(aFileName);
}

void TTransformForm::OpenClick() {
  std::string fileName;
  if (!fChooseOpenFile || !fChooseOpenFile(AppSettings().OpenDialogInitialDirTransform, fileName)) return;
  // Set before the load, so the next dialog starts in this folder even if the file turns out to be
  // unreadable.
  AppSettings().OpenDialogInitialDirTransform = FolderOf(fileName);
  try {
    LoadScript(fileName);
  } catch (const std::exception& e) {
    // A failed load has emptied the script, so the label must not go on naming a file.
    SetScriptLabel({});
    if (fShowError) fShowError(e.what());
  }
}

// The file is written first; if that throws, the label, the remembered folder and the save name
// stay as they were. It saves the program as it stands, so pending page edits must have been
// stored by the caller.
void TTransformForm::SaveScriptTo(const std::string& aFileName) {
  fTransformProgram->SaveToFile(aFileName);
  SetScriptLabel(aFileName);
  AppSettings().OpenDialogInitialDirTransform = FolderOf(aFileName);
  fSaveFileName = aFileName;
}

void TTransformForm::SaveClick() {
  std::string fileName = fSaveFileName;
  std::string folder = AppSettings().OpenDialogInitialDirTransform;
  // The folder of the script's own file takes precedence over the last folder used.
  if (!fileName.empty()) folder = FolderOf(fileName);
  if (!fChooseSaveFile || !fChooseSaveFile(folder, fileName)) return;
  // Selects the current row again only to store the open page, so that the file contains the
  // latest edits. It comes after the dialog, so cancelling skips it.
  SelectItem(lbProgram->currentRow());
  try {
    SaveScriptTo(fileName);
  } catch (const std::exception& e) {
    if (fShowError) fShowError(e.what());
  }
}

void TTransformForm::ClearClick() {
  // If no confirmation function is set, the script is cleared without a question.
  if (fConfirm && !fConfirm("Are you sure you want to clear this script?")) return;
  fSaveFileName.clear();
  // The active step and the rows are let go before the program drops its steps, so nothing points
  // at them afterwards. The open page is not stored, as its step is about to disappear.
  fActiveTransformFeature = nullptr;
  fShowing = true;
  lbProgram->clear();
  fShowing = false;
  fTransformProgram->Clear();
  fListBoxIndex = -1;
  SetScriptLabel({});
  UpdateButtons();
  pcFeatureSettings->setCurrentIndex(fNonePage);
}

void TTransformForm::OKClick() {
  // Stores the open page into its step before the dialog closes, since the caller works with the
  // program and not with the widgets.
  SelectItem(lbProgram->currentRow());
  accept();
}

// Loads the first file only and ignores the rest. Unlike OpenClick, it does not change the folder
// remembered for the dialogs.
void TTransformForm::DropFiles(const std::vector<std::string>& aFileNames) {
  if (aFileNames.empty()) return;
  try {
    LoadScript(aFileNames.front());
  } catch (const std::exception& e) {
    SetScriptLabel({});
    if (fShowError) fShowError(e.what());
  }
}

bool TTransformForm::eventFilter(QObject* aWatched, QEvent* aEvent) {
  if (aWatched == lbProgram->viewport()) {
    if (aEvent->type() == QEvent::DragEnter || aEvent->type() == QEvent::DragMove) {
      // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both event types.
      auto* drag = static_cast<QDragMoveEvent*>(aEvent);
      if (drag->mimeData()->hasUrls()) {
        // Asks for a copy whatever the source proposes, because the script is only read and the
        // dragged file has to stay where it is.
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
      } else {
        drag->ignore();
      }
      // Returned for refused drags as well, so the list's own drag handling does not get to see
      // them.
      return true;
    }
    if (aEvent->type() == QEvent::Drop) {
      auto* drop = static_cast<QDropEvent*>(aEvent);
      std::vector<std::string> files;
      // Addresses that are not local files are left out; if none remain, DropFiles gets an empty
      // list and does nothing.
      for (const QUrl& url : drop->mimeData()->urls())
        if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
      drop->setDropAction(Qt::CopyAction);
      drop->accept();
      DropFiles(files);
      return true;
    }
  }
  return TQSBaseForm::eventFilter(aWatched, aEvent);
}

// Parses the text and writes it back in the form the selection class produces. Text that cannot be
// parsed is reported and left in the box for the user to correct.
void TTransformForm::ValidateCodepoints(QLineEdit* aEdit) {
  TCharacterSelection characters;
  try {
    characters.AssignCharactersEx(aEdit->text().toStdString());
  } catch (const std::exception& e) {
    if (fShowError) fShowError(e.what());
    return;
  }
  // Done before writing back and counting, so a character entered twice appears once and counts
  // once.
  characters.RemoveDuplicates();
  aEdit->setText(Q(characters.ToStringEx(false)));
  if (fInformation) fInformation("Number of characters: " + std::to_string(characters.Count()));
}

// Checks the names against the font and puts the lines back, so changes made to them by the check
// become visible. Blank lines at the end disappear in any case, as MemoLines drops them. Without a
// font nothing happens.
void TTransformForm::ValidateOverrideRangeGlyphNames() {
  if (!fFontContainer) return;
  std::vector<std::string> lines = MemoLines(meRangeGlyphNames);
  // The last argument is fixed to true here, whereas the insert page passes the state of its
  // "Ranges" box.
  const int32_t count = fFontContainer->CheckGlyphDefinitions(lines, true, false, true);
  SetMemoLines(meRangeGlyphNames, lines);
  if (!fInformation) return;
  if (count <= 0)
    fInformation("None of the glyph names match with the font. None will be selected.");
  else
    fInformation("The number of found glyphs is " + std::to_string(count));
}

// Follows the same path as the check for the override range, but a count below 1 has the opposite
// meaning: every name is already in the font, so there is nothing to insert.
void TTransformForm::ValidateInsertGlyphNames() {
  if (!fFontContainer) return;
  std::vector<std::string> lines = MemoLines(meInsertGlyphNames);
  const int32_t count = fFontContainer->CheckGlyphDefinitions(lines, true, true, cbInsertGlyphRanges->isChecked());
  SetMemoLines(meInsertGlyphNames, lines);
  if (!fInformation) return;
  if (count < 1)
    fInformation("All of the glyph names already exist in the font. None will be added.");
  else
    fInformation("The number of new glyph names is " + std::to_string(count));
}

}  // namespace vf
