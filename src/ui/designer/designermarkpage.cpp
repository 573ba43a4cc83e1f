/*
 * Builds the editor for attachment anchors and keeps its widgets in step with the data object
 * fMark. The constructor makes the widgets first and connects them last; handlers that change
 * fMark do so inside Edit, which passes the change on to fUpdate. RefreshPage works the other way:
 * it reads the change flags of fMark and refills or reselects the controls they concern, with
 * ShowSide filling the fields of one anchor. A refresh must not come back as an edit, so the page
 * blocks signals or listens to signals that Qt sends for user actions alone.
 */
#include "ui/designer/designermarkpage.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>

#include <algorithm>

#include "font/glyphcontainer.h"
#include "fontdata/anchors.h"
#include "layout/glyphclass.h"
#include "layout/glyphclassreferencelist.h"
#include "outline/anchorclasses.h"
#include "ui/designer/activemarkdata.h"
#include "ui/designer/glyphlistbox.h"

namespace vf {

namespace {

QPushButton* MarkButton(const char* aName, const char* aText, QWidget* aParent) {
  auto* button = new QPushButton(aText, aParent);
  button->setObjectName(aName);
  // In a dialog a push button is auto-default unless told otherwise, and Enter pressed in a field
  // could then click it.
  button->setAutoDefault(false);
  return button;
}

QCheckBox* MarkBox(const char* aName, const char* aText, QWidget* aParent) {
  auto* box = new QCheckBox(aText, aParent);
  box->setObjectName(aName);
  return box;
}

}  // namespace

TDesignerMarkPage::TDesignerMarkPage(TActiveGPOSMarkData& aData, QWidget* aParent)
    : TDesignerEditorPage(aData, "tsMarkToBase", aParent), fMark(aData) {
  // Sets fListPanel and fVisualArea, which everything below uses as parents, so it has to run
  // first.
  MakeSplitPage(*this, "Mark", fListPanel, fVisualArea);
  // The two lists side by side, each taking half the list panel.
  auto* columns = new QHBoxLayout;
  columns->setContentsMargins(0, 0, 0, 0);
  // MakeSplitPage gives the list panel a QVBoxLayout, which is what makes this cast valid.
  static_cast<QBoxLayout*>(fListPanel->layout())->addLayout(columns, 1);
  // Builds one list column and stores its label, toolbar and actions in the members passed by
  // reference. The calls below fix the order on screen: the first call makes the left column.
  auto column = [&](const char* aPanel, const char* aCaption, const char* aToolbar, QLabel*& aLabel,
                    QToolBar*& aBar, QAction*& aAdd, QAction*& aDelete, QAction*& aEdit, const char* aList,
                    const char* aAddName, const char* aDeleteName, const char* aEditName) {
    auto* panel = new QWidget(fListPanel);
    panel->setObjectName(aPanel);
    auto* box = new QVBoxLayout(panel);
    box->setContentsMargins(0, 0, 0, 0);
    // aCaption is the object name of the label, not its text; the text stays empty until
    // SetCaptions runs.
    aLabel = PageLabel(aCaption, "", panel);
    box->addWidget(aLabel);
    aBar = new QToolBar(panel);
    aBar->setObjectName(aToolbar);
    aAdd = aBar->addAction("Add...");
    aAdd->setObjectName(aAddName);
    aDelete = aBar->addAction("Delete");
    aDelete->setObjectName(aDeleteName);
    box->addWidget(aBar);
    // "Edit Class" on a row of its own, so that a narrow column shows all.
    auto* classBar = new QToolBar(panel);
    classBar->setObjectName(QStringLiteral("%1Class").arg(aToolbar));
    aEdit = classBar->addAction("Edit Class");
    aEdit->setObjectName(aEditName);
    box->addWidget(classBar);
    // The wider of the two toolbars sets the minimum: with hints of 120 and 90 pixels the column
    // never gets narrower than 120, so neither bar has to fold its buttons away.
    panel->setMinimumWidth(std::max(aBar->sizeHint().width(), classBar->sizeHint().width()));
    // AddList appends to the panel's box layout, so calling it after the label and both toolbars
    // puts the list below them, where it takes the remaining height.
    TGlyphListBox* list = AddList(panel, aList);
    list->SetItemHeight(32);
    // Lets eventFilter see the Insert and Delete keys before the list does.
    list->installEventFilter(this);
    aLabel->setBuddy(list);
    columns->addWidget(panel, 1);
    return list;
  };
  lbKerningMarkLeft = column("pnlMarkVisualLeft", "lblMarkGroupFirst", "tbMarkFirst", lblMarkGroupFirst, tbMarkFirst,
                             acMarkAddFirst, acMarkDeleteFirst, acMarkClassEditFirst, "lbKerningMarkLeft",
                             "acMarkAddFirst", "acMarkDeleteFirst", "acMarkClassEditFirst");
  lbKerningMarkRight = column("pnlMarkVisualRight", "lblMarkGroupSecond", "tbMarkSecond", lblMarkGroupSecond,
                              tbMarkSecond, acMarkAddSecond, acMarkDeleteSecond, acMarkClassEditSecond,
                              "lbKerningMarkRight", "acMarkAddSecond", "acMarkDeleteSecond", "acMarkClassEditSecond");

  auto* header = new QWidget(fVisualArea);
  header->setObjectName("pnlMarkHeader");
  auto* rows = new QVBoxLayout(header);
  rows->setContentsMargins(4, 2, 4, 2);
  auto* anchorRow = new QHBoxLayout;
  lblAnchor = PageLabel("lblAnchor", "Anchor:", header);
  cmbAnchor = new QComboBox(header);
  cmbAnchor->setObjectName("cmbAnchor");
  cmbAnchor->setMinimumContentsLength(14);
  // The width follows the minimum contents length instead of the longest entry, so refilling the
  // combo does not shift the row.
  cmbAnchor->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  lblAnchor->setBuddy(cmbAnchor);
  btnAnchorManager = MarkButton("btnAnchorManager", "...", header);
  btnAnchorManager->setToolTip("Anchor manager");
  anchorRow->addWidget(lblAnchor);
  anchorRow->addWidget(cmbAnchor);
  anchorRow->addWidget(btnAnchorManager);
  anchorRow->addStretch(1);
  rows->addLayout(anchorRow);

  auto* glyphRow = new QHBoxLayout;
  lblMarkFirst = PageLabel("lblMarkFirst", "", header);
  lblMarkSecond = PageLabel("lblMarkSecond", "", header);
  cmbMarkLeft = new QComboBox(header);
  cmbMarkLeft->setObjectName("cmbMarkLeft");
  cmbMarkRight = new QComboBox(header);
  cmbMarkRight->setObjectName("cmbMarkRight");
  for (QComboBox* combo : {cmbMarkLeft, cmbMarkRight}) {
    combo->setMinimumContentsLength(12);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  }
  lblMarkFirst->setBuddy(cmbMarkLeft);
  lblMarkSecond->setBuddy(cmbMarkRight);
  btnPrevMark = MarkButton("btnPrevMark", "< Prev", header);
  btnNextMark = MarkButton("btnNextMark", "Next >", header);
  glyphRow->addWidget(lblMarkFirst);
  glyphRow->addWidget(cmbMarkLeft);
  glyphRow->addSpacing(16);
  glyphRow->addWidget(lblMarkSecond);
  glyphRow->addWidget(cmbMarkRight);
  glyphRow->addSpacing(16);
  glyphRow->addWidget(btnPrevMark);
  glyphRow->addWidget(btnNextMark);
  glyphRow->addStretch(1);
  rows->addLayout(glyphRow);

  auto* valueRow = new QHBoxLayout;
  auto* pnlMarkValues = new QWidget(header);
  pnlMarkValues->setObjectName("pnlMarkValues");
  auto* grid = new QGridLayout(pnlMarkValues);
  grid->setContentsMargins(0, 0, 0, 0);
  // Column 0 of the heading row stays empty because the two rows below start with their captions
  // there.
  grid->addWidget(new QLabel("X", pnlMarkValues), 0, 1);
  grid->addWidget(new QLabel("Y", pnlMarkValues), 0, 2);
  lblMarkValuesFirst = PageLabel("lblMarkValuesFirst", "", pnlMarkValues);
  lblMarkValuesSecond = PageLabel("lblMarkValuesSecond", "", pnlMarkValues);
  seMarkLeftX = PageSpin("seMarkLeftX", pnlMarkValues);
  seMarkLeftY = PageSpin("seMarkLeftY", pnlMarkValues);
  seMarkRightX = PageSpin("seMarkRightX", pnlMarkValues);
  seMarkRightY = PageSpin("seMarkRightY", pnlMarkValues);
  cbAnchorFirstNULL = MarkBox("cbAnchorFirstNULL", "NULL", pnlMarkValues);
  cbAnchorSecondNULL = MarkBox("cbAnchorSecondNULL", "NULL", pnlMarkValues);
  cbAnchorFirstLock = MarkBox("cbAnchorFirstLock", "Lock", pnlMarkValues);
  cbAnchorSecondLock = MarkBox("cbAnchorSecondLock", "Lock", pnlMarkValues);
  btnMarkSameFirst = MarkButton("btnMarkSameFirst", "All Same", pnlMarkValues);
  btnMarkSecond = MarkButton("btnMarkSecond", "All Same", pnlMarkValues);
  grid->addWidget(lblMarkValuesFirst, 1, 0);
  grid->addWidget(seMarkLeftX, 1, 1);
  grid->addWidget(seMarkLeftY, 1, 2);
  grid->addWidget(cbAnchorFirstNULL, 1, 3);
  grid->addWidget(cbAnchorFirstLock, 1, 4);
  grid->addWidget(btnMarkSameFirst, 1, 5);
  grid->addWidget(lblMarkValuesSecond, 2, 0);
  grid->addWidget(seMarkRightX, 2, 1);
  grid->addWidget(seMarkRightY, 2, 2);
  grid->addWidget(cbAnchorSecondNULL, 2, 3);
  grid->addWidget(cbAnchorSecondLock, 2, 4);
  grid->addWidget(btnMarkSecond, 2, 5);
  valueRow->addWidget(pnlMarkValues);
  auto* side = new QGridLayout;
  lblCompIndex = PageLabel("lblCompIndex", "Index:", header);
  cmbMarkCompIndex = new QComboBox(header);
  cmbMarkCompIndex->setObjectName("cmbMarkCompIndex");
  lblCompIndex->setBuddy(cmbMarkCompIndex);
  btnMarkReset = MarkButton("btnMarkReset", "Reset", header);
  btnMarkClear = MarkButton("btnMarkClear", "Clear", header);
  side->addWidget(lblCompIndex, 0, 0);
  side->addWidget(cmbMarkCompIndex, 0, 1);
  side->addWidget(btnMarkReset, 1, 0);
  side->addWidget(btnMarkClear, 1, 1);
  valueRow->addSpacing(12);
  valueRow->addLayout(side);
  valueRow->addStretch(1);
  rows->addLayout(valueRow);
  static_cast<QBoxLayout*>(fVisualArea->layout())->addWidget(header);
  // Gives the empty labels their first texts, those of mark to base, and hides the component
  // index. It needs all labels and cmbMarkCompIndex to exist already.
  SetCaptions(3);

  // Adding needs a subtable to add to. The test is repeated here, apart from the action's enabled
  // state, because that state is only brought up to date by RefreshPage.
  connect(acMarkAddFirst, &QAction::triggered, this, [this] {
    if (fOnAdd && fMark.SubTable()) fOnAdd(true);
  });
  connect(acMarkAddSecond, &QAction::triggered, this, [this] {
    if (fOnAdd && fMark.SubTable()) fOnAdd(false);
  });
  connect(acMarkDeleteFirst, &QAction::triggered, this, [this] { Delete(true); });
  connect(acMarkDeleteSecond, &QAction::triggered, this, [this] { Delete(false); });
  connect(acMarkClassEditFirst, &QAction::triggered, this, [this] {
    if (fOnEditClass && fMark.GroupLeft()) fOnEditClass(fMark.GroupLeft());
  });
  connect(acMarkClassEditSecond, &QAction::triggered, this, [this] {
    if (fOnEditClass && fMark.GroupRight()) fOnEditClass(fMark.GroupRight());
  });
  connect(btnAnchorManager, &QPushButton::clicked, this, [this] {
    if (fOnAnchorManager) fOnAnchorManager();
  });
  // Connects a glyph combo to its side of the pair. The combo and the side are captured by value
  // because the handler lives longer than this constructor.
  auto glyphCombo = [this](QComboBox* aCombo, bool aLeft) {
    // activated comes only from a choice by the user, so the setCurrentIndex calls in RefreshPage
    // do not end up here.
    connect(aCombo, &QComboBox::activated, this, [this, aCombo, aLeft](int aIndex) {
      auto* glyph = static_cast<TGlyphContainer*>(aCombo->itemData(aIndex).value<void*>());
      // The edit refers to local variables, so fUpdate has to run it before returning and must not
      // store it for later.
      Edit([&] { aLeft ? fMark.SetGlyphLeft(glyph) : fMark.SetGlyphRight(glyph); });
    });
  };
  glyphCombo(cmbMarkLeft, true);
  glyphCombo(cmbMarkRight, false);
  connect(cmbAnchor, &QComboBox::activated, this, [this](int aIndex) {
    auto* anchor = static_cast<TAnchorClass*>(cmbAnchor->itemData(aIndex).value<void*>());
    Edit([&] { fMark.ChangeAnchor(anchor); });
  });
  // The entries are numbered from 1 but the index counts from 0: choosing "3" passes 2 to
  // SetComponentIndex.
  connect(cmbMarkCompIndex, &QComboBox::activated, this,
          [this](int aIndex) { Edit([&] { fMark.SetComponentIndex(aIndex); }); });
  // Unlike clicked and activated, valueChanged also fires when code sets the value. ShowSide
  // therefore writes the spin boxes through SetSpin, which blocks it.
  for (QSpinBox* spin : {seMarkLeftX, seMarkLeftY, seMarkRightX, seMarkRightY})
    connect(spin, &QSpinBox::valueChanged, this, [this] { ApplyValues(); });
  // clicked arrives after the box has changed state, so ApplyValues reads the new state;
  // setChecked in ShowSide does not send it.
  for (QCheckBox* box : {cbAnchorFirstNULL, cbAnchorSecondNULL})
    connect(box, &QCheckBox::clicked, this, [this] { ApplyValues(); });
  // The lock boxes do not touch the anchors, so they skip Edit and just tell the owner of the
  // page.
  for (QCheckBox* box : {cbAnchorFirstLock, cbAnchorSecondLock})
    connect(box, &QCheckBox::clicked, this, [this] {
      if (fOnLock) fOnLock();
    });
  connect(btnMarkReset, &QPushButton::clicked, this, [this] { Edit([this] { fMark.ResetValues(); }); });
  connect(btnMarkClear, &QPushButton::clicked, this, [this] { Edit([this] { fMark.ClearValues(); }); });
  connect(btnMarkSameFirst, &QPushButton::clicked, this, [this] {
    // The question is asked before Edit, so a "No" leaves fMark alone. With no fConfirm set the
    // change goes ahead unasked.
    if (fConfirm && !fConfirm("Are you sure you want to set all values for the first items?")) return;
    Edit([this] { fMark.SameFirst(); });
  });
  connect(btnMarkSecond, &QPushButton::clicked, this, [this] {
    if (fConfirm && !fConfirm("Are you sure you want to set all values for the second items?")) return;
    Edit([this] { fMark.SameSecond(); });
  });
  connect(btnPrevMark, &QPushButton::clicked, this, [this] { Edit([this] { fMark.SelectPrevious(); }); });
  connect(btnNextMark, &QPushButton::clicked, this, [this] { Edit([this] { fMark.SelectNext(); }); });
}

// Starts from the mark to base texts and replaces what differs. Kind 6, for example, changes only
// the first side to "Ligature" and keeps "Mark" for the second, while kinds 4 and 7 rename both
// sides. A kind not listed keeps "Base" and "Mark". The component index shows for kind 6 alone,
// since only a ligature has components to choose from.
void TDesignerMarkPage::SetCaptions(int aLookupKind) {
  const char* first = "Base";
  const char* second = "Mark";
  const char* firstGlyph = "Base";
  const char* secondGlyph = "Mark";
  switch (aLookupKind) {
    case 4: first = "First Mark", second = "Second Mark", firstGlyph = "First", secondGlyph = "Second"; break;
    case 6: first = firstGlyph = "Ligature"; break;
    case 7: first = firstGlyph = "Exit", second = secondGlyph = "Entry"; break;
    default: break;
  }
  lblMarkGroupFirst->setText(first);
  lblMarkGroupSecond->setText(second);
  lblMarkValuesFirst->setText(first);
  lblMarkValuesSecond->setText(second);
  lblMarkFirst->setText(firstGlyph);
  lblMarkSecond->setText(secondGlyph);
  lblCompIndex->setVisible(aLookupKind == 6);
  cmbMarkCompIndex->setVisible(aLookupKind == 6);
}

// The gate for changes to fMark. While the window is busy, or before fUpdate is set, the change is
// dropped, not queued; this stops a refresh from starting another update.
void TDesignerMarkPage::Edit(const std::function<void()>& aEdit) {
  if ((fIsBusy && fIsBusy()) || !fUpdate) return;
  fUpdate(aEdit);
}

void TDesignerMarkPage::Delete(bool aFirst) {
  // With no class selected on that side there is nothing to delete, and the key handler or a menu
  // may still ask for it.
  if (aFirst ? !fMark.GroupLeft() : !fMark.GroupRight()) return;
  Edit([this, aFirst] { aFirst ? fMark.DeleteBase() : fMark.DeleteMark(); });
}

// Brings the widgets up to date from fMark. The order matters: lists and combos are refilled
// first, and the current anchor and glyphs are selected afterwards, because refilling throws the
// old selection away. Enabled states come last and are set on every call, whatever the flags say.
void TDesignerMarkPage::RefreshPage() {
  using C = TMarkDataChange;
  // A copy of the flags, so the whole refresh works from one set.
  const TMarkDataChanges changes = fMark.fRequiredAdditionalUpdatesUI;
  if (changes.Contains(C::mdcRebuildMarkListBox)) {
    ShowItems(*lbKerningMarkLeft, ClassObjects(fMark.FirstClasses()), fMark.GroupLeft());
    ShowItems(*lbKerningMarkRight, ClassObjects(fMark.SecondClasses()), fMark.GroupRight());
  }
  if (changes.Contains(C::mdcRebuildAnchorCombo)) {
    const QSignalBlocker block(cmbAnchor);
    cmbAnchor->clear();
    // Each entry carries the address of its anchor class, so the combo has to be rebuilt when
    // these objects are replaced. Without a class list the combo stays empty.
    if (const TAnchorClassList* classes = fMark.fAnchorClasses)
      for (int i = 0; i < classes->Count(); ++i)
        cmbAnchor->addItem(QString::fromStdString((*classes)[i].fName), QVariant::fromValue<void*>(&(*classes)[i]));
  }
  if (changes.Contains(C::mdcRebuildMarkComboLeft)) {
    // No glyph is passed as selected, so the combo comes back without a current entry. The first
    // one is chosen here as a fallback, and the select calls below move on to the glyph in fMark
    // if the combo holds it.
    FillGlyphCombo(*cmbMarkLeft, fMark.GroupLeft(), nullptr);
    if (cmbMarkLeft->count() > 0) cmbMarkLeft->setCurrentIndex(0);
  }
  // The number of components can differ from one left glyph to the next, so a new left glyph
  // rebuilds these entries as well.
  if (changes.Contains(C::mdcRebuildComponentIndex) || changes.Contains(C::mdcGlyphLeft)) {
    const QSignalBlocker block(cmbMarkCompIndex);
    cmbMarkCompIndex->clear();
    for (int i = 1; i <= fMark.ComponentCount(); ++i) cmbMarkCompIndex->addItem(QString::number(i));
    // With 3 components and index 1 the combo shows "2". An index outside the range, such as 0
    // with no components, shows no entry.
    cmbMarkCompIndex->setCurrentIndex(fMark.ComponentIndex() < fMark.ComponentCount() ? fMark.ComponentIndex() : -1);
  }
  if (changes.Contains(C::mdcRebuildMarkComboRight)) {
    FillGlyphCombo(*cmbMarkRight, fMark.GroupRight(), nullptr);
    if (cmbMarkRight->count() > 0) cmbMarkRight->setCurrentIndex(0);
  }
  // A rebuild needs this too, even if the anchor itself did not change: Qt makes the first entry
  // added to an empty combo the current one. If fMark has no anchor class, findData gives -1 and
  // the combo shows none.
  if (changes.Contains(C::mdcAnchor) || changes.Contains(C::mdcRebuildAnchorCombo)) {
    const QSignalBlocker block(cmbAnchor);
    cmbAnchor->setCurrentIndex(cmbAnchor->findData(QVariant::fromValue<void*>(fMark.AnchorClass())));
  }
  // Selects a glyph by the pointer stored with its entry. A glyph that is not in the combo leaves
  // the current entry as it was.
  auto select = [](QComboBox* aCombo, TGlyphContainer* aGlyph) {
    const int index = aCombo->findData(QVariant::fromValue<void*>(aGlyph));
    if (index >= 0) {
      const QSignalBlocker block(aCombo);
      aCombo->setCurrentIndex(index);
    }
  };
  if (changes.Contains(C::mdcGlyphLeft) || changes.Contains(C::mdcRebuildMarkComboLeft))
    select(cmbMarkLeft, fMark.GlyphLeft());
  if (changes.Contains(C::mdcGlyphRight) || changes.Contains(C::mdcRebuildMarkComboRight))
    select(cmbMarkRight, fMark.GlyphRight());
  // The lists follow the selected classes on every step.
  ShowItems(*lbKerningMarkLeft, lbKerningMarkLeft->Objects(), fMark.GroupLeft());
  // Given back its own objects, ShowItems leaves the content alone and only moves the selection
  // and repaints.
  ShowItems(*lbKerningMarkRight, lbKerningMarkRight->Objects(), fMark.GroupRight());
  // Both sides are shown again even if one changed.
  if (fMark.RequiredUpdatesUI().Contains(TCommonDataChange::cdcRepaintEditArea) || changes.Contains(C::mdcGlyphLeft) ||
      changes.Contains(C::mdcGlyphRight) || changes.Contains(C::mdcValueLeft) || changes.Contains(C::mdcValueRight)) {
    ShowSide(true);
    ShowSide(false);
    cmbMarkCompIndex->setEnabled(fMark.GlyphLeft() != nullptr);
  }
  // Cursive attachment joins an exit and an entry anchor directly and uses no anchor classes, so
  // their controls disappear.
  const bool cursive = fMark.IsCursive();
  lblAnchor->setVisible(!cursive);
  cmbAnchor->setVisible(!cursive);
  btnAnchorManager->setVisible(!cursive);
  // Tells whether the class manager has something to edit: a class with the source gcsSingle does
  // not count, and neither does a missing one.
  auto realClass = [](const TGlyphClass* aClass) {
    return aClass && aClass->fSource != TGlyphClassSource::gcsSingle;
  };
  cmbMarkLeft->setEnabled(fMark.GroupLeft() != nullptr);
  acMarkDeleteFirst->setEnabled(fMark.GroupLeft() != nullptr);
  acMarkClassEditFirst->setEnabled(realClass(fMark.GroupLeft()));
  cmbMarkRight->setEnabled(fMark.GroupRight() != nullptr);
  acMarkDeleteSecond->setEnabled(fMark.GroupRight() != nullptr);
  acMarkClassEditSecond->setEnabled(realClass(fMark.GroupRight()));
  acMarkAddFirst->setEnabled(fMark.SubTable() != nullptr);
  acMarkAddSecond->setEnabled(fMark.SubTable() != nullptr);
  // The anchor class belongs to the mark class, which is the second one, so the choice depends on
  // the right side alone.
  cmbAnchor->setEnabled(fMark.GroupRight() != nullptr);
  const bool both = fMark.GroupLeft() && fMark.GroupRight();
  btnPrevMark->setEnabled(both);
  btnNextMark->setEnabled(both);
  // Clear and Reset act on the joined pair and need both anchors, while each "All Same" button
  // needs only the anchor of its own side.
  const bool anchors = fMark.ValueLeft() && fMark.ValueRight();
  btnMarkClear->setEnabled(anchors);
  btnMarkReset->setEnabled(anchors);
  btnMarkSameFirst->setEnabled(fMark.ValueLeft() != nullptr);
  btnMarkSecond->setEnabled(fMark.ValueRight() != nullptr);
}

// Fills the NULL box and the coordinates of one side. On a master with its own anchor at 250, 700
// the box is clear and the numbers can be edited. If that anchor is interpolated, the box is
// ticked and the same numbers show disabled; clearing the box then makes ApplyValues pass 250 and
// 700 to fMark. On a layer that is no master everything is disabled.
void TDesignerMarkPage::ShowSide(bool aLeft) {
  const TOTGPOSAnchor* anchor = aLeft ? fMark.ValueLeft() : fMark.ValueRight();
  QCheckBox* null = aLeft ? cbAnchorFirstNULL : cbAnchorSecondNULL;
  QSpinBox* x = aLeft ? seMarkLeftX : seMarkRightX;
  QSpinBox* y = aLeft ? seMarkLeftY : seMarkRightY;
  const bool master = fMark.IsMasterLayer();
  const bool own = aLeft ? fMark.IsOwnLayerLeft() : fMark.IsOwnLayerRight();
  const QSignalBlocker block(null);
  if (anchor && anchor->Exists()) {
    null->setEnabled(master);
    // An interpolated anchor shows ticked: only the master's own one is
    // stored.
    null->setChecked(!own);
    SetSpin(x, anchor->fXCoord, master && own);
    SetSpin(y, anchor->fYCoord, master && own);
  } else {
    // Without an anchor the box can be cleared only on a master with a glyph and an anchor class.
    // The fields hold 0, so clearing it passes 0, 0 as the new position.
    null->setEnabled(master && (aLeft ? fMark.GlyphLeft() : fMark.GlyphRight()) && fMark.AnchorClass());
    null->setChecked(true);
    SetSpin(x, 0, false);
    SetSpin(y, 0, false);
  }
  (aLeft ? lbKerningMarkLeft : lbKerningMarkRight)->InvalidateItems();
}

// Writes both sides in one edit, whichever field changed. A ticked NULL box wins over the numbers
// beside it, and a side without a glyph is left out.
void TDesignerMarkPage::ApplyValues() {
  if (fIsBusy && fIsBusy()) return;
  Edit([this] {
    if (fMark.GlyphLeft()) {
      if (cbAnchorFirstNULL->isChecked())
        fMark.AnchorFirstAsNull();
      else
        fMark.SetValueLeftCoord(SpinValue(seMarkLeftX), SpinValue(seMarkLeftY));
    }
    if (fMark.GlyphRight()) {
      if (cbAnchorSecondNULL->isChecked())
        fMark.AnchorSecondAsNull();
      else
        fMark.SetValueRightCoord(SpinValue(seMarkRightX), SpinValue(seMarkRightY));
    }
  });
}

// Handles Delete and Insert for the two lists through the same actions as the toolbars. A disabled
// action ignores trigger(), so a key does no more than its button would, yet the key is still
// consumed.
bool TDesignerMarkPage::eventFilter(QObject* aWatched, QEvent* aEvent) {
  if ((aWatched == lbKerningMarkLeft || aWatched == lbKerningMarkRight) && aEvent->type() == QEvent::KeyPress) {
    const bool first = aWatched == lbKerningMarkLeft;
    auto* key = static_cast<QKeyEvent*>(aEvent);
    if (key->key() == Qt::Key_Delete) {
      (first ? acMarkDeleteFirst : acMarkDeleteSecond)->trigger();
      return true;
    }
    if (key->key() == Qt::Key_Insert) {
      (first ? acMarkAddFirst : acMarkAddSecond)->trigger();
      return true;
    }
  }
  // Other keys and events keep their normal handling, including moving through the list.
  return TDesignerEditorPage::eventFilter(aWatched, aEvent);
}

void TDesignerMarkPage::ItemClicked(TGlyphListBox& aList, int aIndex) {
  // The list stores untyped pointers. RefreshPage fills both lists from ClassObjects, so the cast
  // back to TGlyphClass holds for either one.
  auto* group = static_cast<TGlyphClass*>(aList.Object(aIndex));
  if (!group || !fUpdate) return;
  // The page has just two lists, so whatever is not the left one is the right one.
  const bool left = &aList == lbKerningMarkLeft;
  Edit([&] { left ? fMark.SetGroupLeft(group) : fMark.SetGroupRight(group); });
}

}  // namespace vf
