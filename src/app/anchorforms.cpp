/*
 * Collects the input for a new anchor, or a new position for an existing one, without changing any
 * anchor itself. In the add form Initialize fills the class list, and ApplyState then derives the
 * OK button, the type labels and the component box from the current choice after each change of
 * class or type. OK there first looks for an existing anchor and closes only when there is none;
 * the edit form accepts at once. After OK the caller reads the values from the form, which owns
 * none of the font objects it points to.
 */
#include "app/anchorforms.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/anchors.h"
#include "layout/opentypefeatureset.h"
#include "outline/anchorclasses.h"
#include "outline/glyphanchors.h"
#include "variation/fontmasters.h"
#include "foundation/ui/guimetrics.h"

namespace vf {

namespace {

// The range also limits values set from code: an x of 40000 given to Initialize shows as 32767.
QSpinBox* NewAnchorCoordinateBox(QWidget* aParent, const char* aName) {
  auto* box = new QSpinBox(aParent);
  box->setObjectName(aName);
  box->setRange(kAnchorCoordinateMin, kAnchorCoordinateMax);
  return box;
}

// Adding the boxes to the group's layout moves them into the group, replacing the parent they were
// created with.
QGroupBox* NewAnchorValueGroup(QWidget* aParent, QSpinBox* aX, QSpinBox* aY) {
  auto* group = new QGroupBox(" Value ", aParent);
  auto* form = new QFormLayout(group);
  form->addRow("X", aX);
  form->addRow("Y", aY);
  return group;
}

}  // namespace

TFormAddAnchor::TFormAddAnchor(QWidget* aOwner) : TQSBaseForm(aOwner) {
  setObjectName("FormAddAnchor");
  setWindowTitle("Add Anchor");
  resize(420, 340);
  lbClasses = new QListWidget(this);
  lbClasses->setObjectName("lbClasses");
  rgAnchorType = new QGroupBox(" Type ", this);
  rgAnchorType->setObjectName("rgAnchorType");
  rbFirst = new QRadioButton("Base", rgAnchorType);
  rbSecond = new QRadioButton("Mark", rgAnchorType);
  // Checked before toggled is connected, so ApplyState does not run while later controls are still
  // uncreated.
  rbFirst->setChecked(true);
  auto* typeLayout = new QVBoxLayout(rgAnchorType);
  typeLayout->addWidget(rbFirst);
  typeLayout->addWidget(rbSecond);
  seXValue = NewAnchorCoordinateBox(this, "seXValue");
  seYValue = NewAnchorCoordinateBox(this, "seYValue");
  QGroupBox* values = NewAnchorValueGroup(this, seXValue, seYValue);
  gbComponent = new QGroupBox(" Component ", this);
  seLigatureComponentIndex = new QSpinBox(gbComponent);
  seLigatureComponentIndex->setObjectName("seLigatureComponentIndex");
  (new QVBoxLayout(gbComponent))->addWidget(seLigatureComponentIndex);
  gbComponent->setVisible(false);
  lbHint = new QLabel(
      "Anchors are used with specific OpenType layout features. Click Help, or see the manual for more information.",
      this);
  lbHint->setWordWrap(true);
  btnOK = new QPushButton("OK", this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);
  btnHelp = new QPushButton("&Help", this);

  auto* side = new QVBoxLayout;
  side->addWidget(rgAnchorType);
  side->addWidget(values);
  side->addWidget(gbComponent);
  side->addStretch(1);
  auto* top = new QHBoxLayout;
  top->addWidget(lbClasses, 1);
  top->addLayout(side);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnHelp);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addWidget(lbHint);
  layout->addLayout(buttons);

  connect(lbClasses, &QListWidget::currentRowChanged, this, [this] { ApplyState(); });
  // The two buttons share a parent and exclude each other, so rbFirst toggles whichever is picked
  // and one connection is enough.
  connect(rbFirst, &QRadioButton::toggled, this, [this] { ApplyState(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // A replaceable function, so the duplicate check can be run without a message box blocking it.
  fShowError = [this](const std::string& aMessage) {
    MessageDlgLocalized(aMessage, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0, this);
  };
  ApplySystemFontToControl(this, 0);
}

void TFormAddAnchor::Initialize(TOpenTypeFeatureSet* aFeatureSet, TGlyphContainer* aGlyph, int32_t aX, int32_t aY,
                                TFontMaster* aFontMaster) {
  fFeatureSet = aFeatureSet;
  fGlyph = aGlyph;
  fFontMaster = aFontMaster;
  // Blocks until the method returns, so neither clear() nor setCurrentRow runs ApplyState halfway
  // through; the call at the end does it once.
  const QSignalBlocker blocker(lbClasses);
  lbClasses->clear();
  if (fFeatureSet) {
    TAnchorClassList& classes = fFeatureSet->AnchorClasses();
    // Row 0 is the entry/exit class, and class i of the list sits in row i + 1. SelectedClass and
    // ApplyState depend on this order.
    lbClasses->addItem(QString::fromStdString(classes.EntryExitClass().fName));
    for (int i = 0; i < classes.Count(); ++i) lbClasses->addItem(QString::fromStdString(classes[i].fName));
  }
  if (lbClasses->count() > 0) lbClasses->setCurrentRow(0);
  seXValue->setValue(aX);
  seYValue->setValue(aY);
  // One row means that the feature set has only the entry/exit class, which is when the hint is
  // useful. Without a feature set the count is 0 and it stays hidden.
  lbHint->setVisible(lbClasses->count() == 1);
  ApplyState();
}

TAnchorClass* TFormAddAnchor::SelectedClass() const {
  // The current row can be unselected, and it then counts as no choice, which disables OK.
  if (!fFeatureSet || lbClasses->currentRow() < 0 || !lbClasses->currentItem()->isSelected()) return nullptr;
  // Undoes the offset from Initialize: row 3 asks for class 2, and row 0 asks for -1, the
  // entry/exit class.
  return fFeatureSet->AnchorClasses().FindClassByIndex(lbClasses->currentRow() - 1);
}

// Safe to call with nothing set: without a glyph, feature set or font container the glyph counts
// as no ligature with 0 components.
void TFormAddAnchor::ApplyState() {
  TAnchorClass* selected = SelectedClass();
  btnOK->setEnabled(selected != nullptr);
  const bool entryExit = lbClasses->currentRow() == 0;
  rbFirst->setText(entryExit ? "Exit" : "Base");
  rbSecond->setText(entryExit ? "Entry" : "Mark");
  bool ligature = false;
  int32_t components = 0;
  if (fGlyph && fFeatureSet && fFeatureSet->fFontContainer) {
    ligature = fGlyph->OTTypeUsed() == TGlyphOpenTypeType::gotLigature;
    components = fFeatureSet->fFontContainer->GlyphAnchors().Font().LigatureComponentCountUsed(*fGlyph);
  }
  // A component is asked for only with a base anchor on a ligature; marks and entry/exit anchors
  // do not show the box.
  gbComponent->setVisible(selected && !entryExit && ligature && rbFirst->isChecked());
  // Components count from 0, so three of them allow 0 to 2. The max keeps the range at 0 to 0 when
  // there are none, instead of ending at -1.
  seLigatureComponentIndex->setRange(0, std::max(0, components - 1));
}

void TFormAddAnchor::btnOKClick() {
  TAnchorClass* selected = SelectedClass();
  if (!selected) return;
  // Stored before the lookup because the lookup uses it; it is also where the caller finds the
  // component after OK.
  fComponentIndex = std::max(0, seLigatureComponentIndex->value());
  if (fGlyph && fFeatureSet && fFeatureSet->fFontContainer) {
    // The search covers class, type, component and master together, so an anchor of the same class
    // but the other type, or in another master, is no duplicate. A record that is found but does
    // not exist as an anchor does not block either.
    const TOTGPOSAnchor* existing = fFeatureSet->fFontContainer->GlyphAnchors().FindAnchor(
        fGlyph, selected, IsMark(), fComponentIndex, fFontMaster);
    if (existing && existing->Exists()) {
      if (fShowError) fShowError("This anchor already exists. Please provide another anchor.");
      // Leaves without accept(), so the dialog stays open with its choices intact for another try.
      return;
    }
  }
  accept();
}

TFormEditAnchor::TFormEditAnchor(QWidget* aOwner) : TQSBaseForm(aOwner) {
  setObjectName("FormEditAnchor");
  setWindowTitle("Edit Anchor");
  seXValue = NewAnchorCoordinateBox(this, "seXValue");
  seYValue = NewAnchorCoordinateBox(this, "seYValue");
  btnOK = new QPushButton("&OK", this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton("&Cancel", this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(NewAnchorValueGroup(this, seXValue, seYValue));
  layout->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  ApplySystemFontToControl(this, 0);
}

// Has to run before the dialog is shown, as the boxes are the only place the position is kept;
// ValueX and ValueY read them back.
void TFormEditAnchor::Initialize(int32_t aX, int32_t aY) {
  seXValue->setValue(aX);
  seYValue->setValue(aY);
}

}  // namespace vf
