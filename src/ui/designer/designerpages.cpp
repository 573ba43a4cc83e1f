/*
 * Holds the building blocks shared by the designer's editor pages, and the pair adjustment page
 * made from them. TDesignerEditorPage fills its lists from vectors of object pointers and sends
 * clicks to the virtual ItemClicked. In TDesignerPairPage a change by the user runs inside
 * fUpdate, usually by way of Edit, and RefreshPage reads the change flags of fPair to bring the
 * widgets up to date. Spin boxes also report values set by code, so a refresh must write them
 * through SetSpin, or showing a value would count as editing it.
 */
#include "ui/designer/designerpages.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

#include "font/glyphcontainer.h"
#include "fontdata/gposvalues.h"
#include "layout/glyphclass.h"
#include "layout/glyphclassreferencelist.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/lookups/gpossinglelookup.h"
#include "layout/lookups/gsubsimpleitem.h"
#include "ui/designer/activedata.h"
#include "ui/designer/glyphlistbox.h"

namespace vf {

// A page split into its list panel (left) and visual area (right).
void MakeSplitPage(QWidget& aPage, const char* aPrefix, QWidget*& aListPanel, QWidget*& aVisualArea) {
  auto* layout = new QHBoxLayout(&aPage);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* splitter = new QSplitter(Qt::Horizontal, &aPage);
  // The prefix makes the object names unique to a page: "Pair" gives spVisualPair,
  // pnlPairVisualLeft and pnlPairVisualArea.
  splitter->setObjectName(QStringLiteral("spVisual%1").arg(aPrefix));
  splitter->setChildrenCollapsible(true);
  aListPanel = new QWidget(splitter);
  aListPanel->setObjectName(QStringLiteral("pnl%1VisualLeft").arg(aPrefix));
  // Pages cast the layouts of both panels to QBoxLayout without a check, so these two must stay
  // box layouts.
  auto* lists = new QVBoxLayout(aListPanel);
  lists->setContentsMargins(0, 0, 0, 0);
  aVisualArea = new QWidget(splitter);
  aVisualArea->setObjectName(QStringLiteral("pnl%1VisualArea").arg(aPrefix));
  auto* area = new QVBoxLayout(aVisualArea);
  area->setContentsMargins(0, 0, 0, 0);
  // The order of these two calls decides which panel is on the left and which index the stretch
  // factors below refer to.
  splitter->addWidget(aListPanel);
  splitter->addWidget(aVisualArea);
  // Extra width goes to the visual area (index 1), while the list panel (index 0) keeps its size
  // when the window grows.
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  layout->addWidget(splitter);
}

namespace {

// The items of a data object's subtable, as list objects.
template <class TData>
std::vector<void*> PageItemObjects(const TData& aData) {
  std::vector<void*> items;
  items.reserve(static_cast<size_t>(aData.ItemCount()));
  for (int i = 0; i < aData.ItemCount(); ++i) items.push_back(aData.Item(i));
  return items;
}

}  // namespace

QLabel* PageLabel(const char* aName, const char* aText, QWidget* aParent) {
  auto* label = new QLabel(aText, aParent);
  label->setObjectName(aName);
  return label;
}

// Keeps only a reference to aData, so the data object must outlive the page.
TDesignerEditorPage::TDesignerEditorPage(TActiveData& aData, const char* aName, QWidget* aParent)
    : QWidget(aParent), fData(aData) {
  setObjectName(aName);
}

// Creates a list under aParent, which owns it, and records it in fLists. A caption becomes the
// list's buddy, so its shortcut key moves the focus to the list.
TGlyphListBox* TDesignerEditorPage::AddList(QWidget* aParent, const char* aName, QLabel* aCaption) {
  auto* list = new TGlyphListBox(aParent);
  list->setObjectName(aName);
  // Without a box layout on aParent the list and its caption are not placed, and the caller has to
  // do that.
  if (auto* box = qobject_cast<QBoxLayout*>(aParent->layout())) {
    if (aCaption) box->addWidget(aCaption);
    box->addWidget(list, 1);
  }
  if (aCaption) aCaption->setBuddy(list);
  // The index is read when the click arrives, not when the connection is made, so it is the row
  // just clicked.
  connect(list, &TGlyphListBox::Clicked, this, [this, list] { ItemClicked(*list, list->ItemIndex()); });
  fLists.push_back(list);
  return list;
}

// Brings a list in line with the given objects and selection, touching only what differs. For
// objects a, b, c and the selection c the index becomes 2. A null selection, or one that is not in
// the list because a filter hides it, gives -1.
void TDesignerEditorPage::ShowItems(TGlyphListBox& aList, std::vector<void*> aObjects, void* aSelected) {
  if (aObjects != aList.Objects()) aList.SetObjects(std::move(aObjects));
  int selected = -1;
  if (aSelected) {
    // Read after SetObjects, so the index is looked up in the new content, not the old.
    const auto& objects = aList.Objects();
    const auto found = std::find(objects.begin(), objects.end(), aSelected);
    if (found != objects.end()) selected = static_cast<int>(found - objects.begin());
  }
  if (selected != aList.ItemIndex()) aList.SetItemIndex(selected);
  // Repaints even if nothing else changed, because the same objects may now have other values to
  // draw.
  aList.InvalidateItems();
}

// Turns a class list into the untyped pointers a list box stores, in the same order. A missing
// list counts as an empty one.
std::vector<void*> TDesignerEditorPage::ClassObjects(const TGlyphClassReferenceList* aList) {
  std::vector<void*> objects;
  if (!aList) return objects;
  objects.reserve(static_cast<size_t>(aList->Count()));
  for (int i = 0; i < aList->Count(); ++i) objects.push_back(aList->Items(i));
  return objects;
}

// --- pair adjustment

QSpinBox* PageSpin(const char* aName, QWidget* aParent) {
  auto* spin = new QSpinBox(aParent);
  spin->setObjectName(aName);
  // The range is that of int16_t, so the narrowing in SpinValue cannot lose anything for a box
  // made here.
  spin->setRange(-32768, 32767);
  // Each keystroke is reported at once: typing 120 sends 1, 12 and then 120, and the preview can
  // follow while the user types.
  spin->setKeyboardTracking(true);
  return spin;
}

int16_t SpinValue(const QSpinBox* aSpin) { return static_cast<int16_t>(aSpin->value()); }

// Shows a value without reporting it. Without the blocker, valueChanged would call the apply
// handlers during a refresh.
void SetSpin(QSpinBox* aSpin, int aValue, bool aEnabled) {
  const QSignalBlocker block(aSpin);
  aSpin->setValue(aValue);
  aSpin->setEnabled(aEnabled);
}

// Refills a combo with the glyphs of a class and selects aSelected. A null class leaves the combo
// empty; a glyph that is null or missing from the class leaves it without a current entry.
void FillGlyphCombo(QComboBox& aCombo, const TGlyphClass* aClass, const TGlyphContainer* aSelected) {
  const QSignalBlocker block(&aCombo);
  aCombo.clear();
  if (!aClass) return;
  std::vector<TGlyphContainer*> glyphs;
  // The combo lists single glyphs, so the class is resolved to its glyphs first.
  aClass->GetRecursiveGlyphsList(glyphs);
  for (TGlyphContainer* glyph : glyphs)
    aCombo.addItem(QString::fromStdString(glyph->Name()), QVariant::fromValue<void*>(glyph));
  // Needed even when nothing is to be selected, since Qt makes the first entry added current by
  // itself. The entries hold void pointers, so the search value must be one too; the const_cast
  // serves that and nothing is changed through it.
  aCombo.setCurrentIndex(aCombo.findData(QVariant::fromValue<void*>(const_cast<TGlyphContainer*>(aSelected))));
}


// Builds the list side, then the header with the glyph combos and the two alternative value
// panels, and connects everything at the end, when all widgets exist.
TDesignerPairPage::TDesignerPairPage(TActiveGPOSPairData& aData, QWidget* aParent)
    : TDesignerEditorPage(aData, "tsPair", aParent), fPair(aData) {
  MakeSplitPage(*this, "Pair", fListPanel, fVisualArea);
  auto* lists = static_cast<QBoxLayout*>(fListPanel->layout());
  tbPairs = new QToolBar(fListPanel);
  tbPairs->setObjectName("tbPairs");
  acPairAdd = tbPairs->addAction("Add...");
  acPairAdd->setObjectName("acPairAdd");
  acPairDelete = tbPairs->addAction("Delete");
  acPairDelete->setObjectName("acPairDelete");
  lists->addWidget(tbPairs);
  edFilterPair = new QLineEdit(fListPanel);
  edFilterPair->setObjectName("edFilterPair");
  edFilterPair->setClearButtonEnabled(true);
  lists->addWidget(edFilterPair);
  lbKerningPairs = AddList(fListPanel, "lbKerningPairs");
  lbKerningPairs->SetItemHeight(40);
  // Routes the arrow, Delete and Insert keys of the list through eventFilter.
  lbKerningPairs->installEventFilter(this);

  auto* header = new QWidget(fVisualArea);
  header->setObjectName("pnlPairHeader");
  auto* column = new QVBoxLayout(header);
  column->setContentsMargins(4, 2, 4, 2);
  auto* row = new QHBoxLayout;
  lblFirstGlyph = PageLabel("lblFirstGlyph", "&First:", header);
  cmbPairLeft = new QComboBox(header);
  cmbPairLeft->setObjectName("cmbPairLeft");
  lblSecondGlyph = PageLabel("lblSecondGlyph", "&Second:", header);
  cmbPairRight = new QComboBox(header);
  cmbPairRight->setObjectName("cmbPairRight");
  for (QComboBox* combo : {cmbPairLeft, cmbPairRight}) {
    combo->setMinimumContentsLength(12);
    // Keeps the width independent of the glyph names, which change with every selected pair.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  }
  lblFirstGlyph->setBuddy(cmbPairLeft);
  lblSecondGlyph->setBuddy(cmbPairRight);
  row->addWidget(lblFirstGlyph);
  row->addWidget(cmbPairLeft);
  row->addSpacing(16);
  row->addWidget(lblSecondGlyph);
  row->addWidget(cmbPairRight);
  row->addStretch(1);
  column->addLayout(row);

  auto* values = new QHBoxLayout;
  pnlPairValuesBasic = new QWidget(header);
  pnlPairValuesBasic->setObjectName("pnlPairValuesBasic");
  auto* basic = new QHBoxLayout(pnlPairValuesBasic);
  basic->setContentsMargins(0, 0, 0, 0);
  seKerning = PageSpin("seKerning", pnlPairValuesBasic);
  auto* kerningLabel = PageLabel("lblKerning", "&Kerning value", pnlPairValuesBasic);
  kerningLabel->setBuddy(seKerning);
  basic->addWidget(kerningLabel);
  basic->addWidget(seKerning);
  values->addWidget(pnlPairValuesBasic);
  pnlPairValuesAdvanced = new QWidget(header);
  pnlPairValuesAdvanced->setObjectName("pnlPairValuesAdvanced");
  auto* grid = new QGridLayout(pnlPairValuesAdvanced);
  grid->setContentsMargins(0, 0, 0, 0);
  // These headings, the arrays left and right below and the value arrays in ShowValues all share
  // one order: X advance, Y advance, X placement, Y placement. A change to one has to be made in
  // all of them.
  const char* columns[] = {"&XAdvance", "&YAdvance", "X&Placement", "YPlacemen&t"};
  lblPairValuesLeft = PageLabel("lblPairValuesLeft", "First", pnlPairValuesAdvanced);
  lblPairValuesRight = PageLabel("lblPairValuesRight", "Second", pnlPairValuesAdvanced);
  grid->addWidget(lblPairValuesLeft, 1, 0);
  grid->addWidget(lblPairValuesRight, 2, 0);
  seLeftXAdvance = PageSpin("seLeftXAdvance", pnlPairValuesAdvanced);
  seLeftYAdvance = PageSpin("seLeftYAdvance", pnlPairValuesAdvanced);
  seLeftXPlacement = PageSpin("seLeftXPlacement", pnlPairValuesAdvanced);
  seLeftYPlacement = PageSpin("seLeftYPlacement", pnlPairValuesAdvanced);
  seRightXAdvance = PageSpin("seRightXAdvance", pnlPairValuesAdvanced);
  seRightYAdvance = PageSpin("seRightYAdvance", pnlPairValuesAdvanced);
  seRightXPlacement = PageSpin("seRightXPlacement", pnlPairValuesAdvanced);
  seRightYPlacement = PageSpin("seRightYPlacement", pnlPairValuesAdvanced);
  QSpinBox* left[] = {seLeftXAdvance, seLeftYAdvance, seLeftXPlacement, seLeftYPlacement};
  QSpinBox* right[] = {seRightXAdvance, seRightYAdvance, seRightXPlacement, seRightYPlacement};
  for (int c = 0; c < 4; ++c) {
    auto* label = new QLabel(columns[c], pnlPairValuesAdvanced);
    // A label can have just one buddy, so the shortcut leads to the field of the upper row.
    label->setBuddy(left[c]);
    // Grid column 0 holds the row captions, so field c goes into column c + 1.
    grid->addWidget(label, 0, c + 1);
    grid->addWidget(left[c], 1, c + 1);
    grid->addWidget(right[c], 2, c + 1);
  }
  values->addWidget(pnlPairValuesAdvanced);
  auto* buttons = new QVBoxLayout;
  cbPairShowAdvanced = new QCheckBox("Show advanced settings", header);
  cbPairShowAdvanced->setObjectName("cbPairShowAdvanced");
  btnPairReset = new QPushButton("Reset", header);
  btnPairReset->setObjectName("btnPairReset");
  btnPairClear = new QPushButton("Clear", header);
  btnPairClear->setObjectName("btnPairClear");
  for (QPushButton* b : {btnPairReset, btnPairClear}) b->setAutoDefault(false);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addWidget(btnPairReset);
  buttonRow->addWidget(btnPairClear);
  buttons->addWidget(cbPairShowAdvanced);
  buttons->addLayout(buttonRow);
  values->addLayout(buttons);
  values->addStretch(1);
  column->addLayout(values);
  lblWarnPairBehaviour = PageLabel(
      "lblWarnPairBehaviour",
      "If values are set for the second glyph, kerning might not work as expected. See help for details.", header);
  {
    QPalette palette = lblWarnPairBehaviour->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    lblWarnPairBehaviour->setPalette(palette);
  }
  lblWarnPairBehaviour->setWordWrap(true);
  // Stays hidden until ShowValues finds values for the second glyph.
  lblWarnPairBehaviour->hide();
  column->addWidget(lblWarnPairBehaviour);
  static_cast<QBoxLayout*>(fVisualArea->layout())->addWidget(header);
  // The page starts with the basic panel; ShowValues later decides which of the two is visible.
  pnlPairValuesAdvanced->hide();

  connect(edFilterPair, &QLineEdit::textChanged, this, [this] { FilterChanged(); });
  connect(acPairAdd, &QAction::triggered, this, [this] {
    if (fOnAddPair && fPair.SubTable()) fOnAddPair();
  });
  connect(acPairDelete, &QAction::triggered, this, [this] {
    if (fPair.fPair) Edit([this] { fPair.DeletePair(); });
  });
  // Connects a glyph combo to its side. As activated is sent for user choices alone, selecting an
  // entry in RefreshPage does not start an edit.
  auto comboChange = [this](QComboBox* aCombo, bool aLeft) {
    connect(aCombo, &QComboBox::activated, this, [this, aCombo, aLeft](int aIndex) {
      auto* glyph = static_cast<TGlyphContainer*>(aCombo->itemData(aIndex).value<void*>());
      // Captures locals by reference, so fUpdate must run the edit before it returns.
      Edit([&] { aLeft ? fPair.SetGlyphLeft(glyph) : fPair.SetGlyphRight(glyph); });
    });
  };
  comboChange(cmbPairLeft, true);
  comboChange(cmbPairRight, false);
  for (QSpinBox* spin : left) connect(spin, &QSpinBox::valueChanged, this, [this] { ApplyAdvanced(); });
  for (QSpinBox* spin : right) connect(spin, &QSpinBox::valueChanged, this, [this] { ApplyAdvanced(); });
  connect(seKerning, &QSpinBox::valueChanged, this, [this] { ApplyBasic(); });
  connect(btnPairReset, &QPushButton::clicked, this, [this] { Edit([this] { fPair.ResetValues(); }); });
  connect(btnPairClear, &QPushButton::clicked, this, [this] { Edit([this] { fPair.ClearValues(); }); });
  // The handler does not switch the panels itself: ShowValues reads the state of the box when the
  // page is refreshed.
  connect(cbPairShowAdvanced, &QCheckBox::clicked, this, [this] { Edit([this] { fPair.ForceHideSettingsFlag(); }); });
}

// Passes a change to fUpdate, or drops it while the window is busy or no fUpdate is set, so that a
// refresh cannot lead to another edit.
void TDesignerPairPage::Edit(const std::function<void()>& aEdit) {
  if ((fIsBusy && fIsBusy()) || !fUpdate) return;
  fUpdate(aEdit);
}

// Updates the page from the flags of fPair. The combos are refilled before the glyphs are
// selected, since the selection searches their entries. The list selection, enabled states and
// captions are refreshed on every call.
void TDesignerPairPage::RefreshPage() {
  const TPairDataChanges changes = fPair.fRequiredAdditionalUpdatesUI;
  if (changes.Contains(TPairDataChange::pdcRebuildPairListBox)) RebuildPairList();
  else ShowItems(*lbKerningPairs, lbKerningPairs->Objects(), fPair.fPair);
  if (changes.Contains(TPairDataChange::pdcRebuildPairCombos)) RebuildCombos();
  if (changes.Contains(TPairDataChange::pdcGlyphLeft)) {
    const int index = cmbPairLeft->findData(QVariant::fromValue<void*>(fPair.GlyphLeft()));
    if (index >= 0) cmbPairLeft->setCurrentIndex(index);
  }
  if (changes.Contains(TPairDataChange::pdcGlyphRight)) {
    const int index = cmbPairRight->findData(QVariant::fromValue<void*>(fPair.GlyphRight()));
    if (index >= 0) cmbPairRight->setCurrentIndex(index);
  }
  // Several flags lead to the same fields, so they are gathered here and ShowValues runs once at
  // most.
  const bool values = fPair.RequiredUpdatesUI().Contains(TCommonDataChange::cdcRepaintEditArea) ||
                      changes.Contains(TPairDataChange::pdcHideSettings) ||
                      changes.Contains(TPairDataChange::pdcGlyphLeft) ||
                      changes.Contains(TPairDataChange::pdcGlyphRight) ||
                      changes.Contains(TPairDataChange::pdcValueLeft) ||
                      changes.Contains(TPairDataChange::pdcValueRight);
  if (values) ShowValues();
  UpdateEnabled();
  // In right-to-left text the glyph on the right comes first, so the captions change places while
  // the combos stay where they are. The shortcuts move along: Alt+F then reaches the right combo.
  const bool rtl = fPair.RightToLeft();
  lblFirstGlyph->setText(rtl ? "&Second:" : "&First:");
  lblSecondGlyph->setText(rtl ? "&First:" : "&Second:");
}

// Fills the list with the pairs that match the filter. The filter names one glyph, and a pair
// matches if either of its classes contains it. Blanks around the name are ignored, so " A " finds
// the pairs with A, and blanks alone mean no filter. A name that fFindGlyph does not know gives an
// empty list, not the full one.
void TDesignerPairPage::RebuildPairList() {
  const std::string filter = QString::fromStdString(edFilterPair->text().toStdString()).trimmed().toStdString();
  TGlyphContainer* glyph = !filter.empty() && fFindGlyph ? fFindGlyph(filter) : nullptr;
  std::vector<void*> items;
  if (fPair.SubTable() && (filter.empty() || glyph)) {
    items.reserve(static_cast<size_t>(fPair.ItemCount()));
    for (int i = 0; i < fPair.ItemCount(); ++i) {
      TGPOSPair* pair = fPair.Item(i);
      if (!glyph || (pair->fClassFirst && pair->fClassFirst->ContainsGlyph(glyph)) ||
          (pair->fClassSecond && pair->fClassSecond->ContainsGlyph(glyph)))
        items.push_back(pair);
    }
  }
  // A selected pair that the filter hides leaves the list without a selection, which FilterChanged
  // relies on.
  ShowItems(*lbKerningPairs, std::move(items), fPair.fPair);
}

void TDesignerPairPage::RebuildCombos() {
  // Without a selected pair both combos are emptied.
  FillGlyphCombo(*cmbPairLeft, fPair.fPair ? fPair.GroupLeft() : nullptr, fPair.GlyphLeft());
  FillGlyphCombo(*cmbPairRight, fPair.fPair ? fPair.GroupRight() : nullptr, fPair.GlyphRight());
}

// Chooses the panel and fills it. Values that are not basic cannot be shown as one kerning number,
// so the advanced panel is then forced and the check box hidden; with basic values the box
// decides. Without a valid pair every field shows 0 and is disabled. The method only displays and,
// thanks to SetSpin, causes no edit.
void TDesignerPairPage::ShowValues() {
  const bool basic = fPair.IsBasic();
  cbPairShowAdvanced->setVisible(basic);
  fAdvanced = !basic || cbPairShowAdvanced->isChecked();
  pnlPairValuesAdvanced->setVisible(fAdvanced);
  pnlPairValuesBasic->setVisible(!fAdvanced);
  const bool rtl = fPair.RightToLeft();
  // With no pair selected the row captions stay as they were.
  if (fPair.fPair) {
    lblPairValuesLeft->setText(rtl ? "Second" : "First");
    lblPairValuesRight->setText(rtl ? "First" : "Second");
  }
  QSpinBox* left[] = {seLeftXAdvance, seLeftYAdvance, seLeftXPlacement, seLeftYPlacement};
  QSpinBox* right[] = {seRightXAdvance, seRightYAdvance, seRightXPlacement, seRightYPlacement};
  const TOTGPOSValue* valueLeft = fPair.ValueLeft();
  const TOTGPOSValue* valueRight = fPair.ValueRight();
  if (!fPair.ValidPair() || !valueLeft || !valueRight) {
    lblWarnPairBehaviour->hide();
    for (QSpinBox* spin : left) SetSpin(spin, 0, false);
    for (QSpinBox* spin : right) SetSpin(spin, 0, false);
    SetSpin(seKerning, 0, false);
  } else if (fAdvanced) {
    const int l[] = {valueLeft->fXAdvance, valueLeft->fYAdvance, valueLeft->fXPlacement, valueLeft->fYPlacement};
    const int r[] = {valueRight->fXAdvance, valueRight->fYAdvance, valueRight->fXPlacement, valueRight->fYPlacement};
    for (int i = 0; i < 4; ++i) {
      // Each side has its own master test, so one row can be editable while the other is not.
      SetSpin(left[i], l[i], fPair.IsMasterLeft());
      SetSpin(right[i], r[i], fPair.IsMasterRight());
    }
    TGPOSPairLookupSub* sub = fPair.SubTable();
    // The warning depends on the whole subtable, not on the selected pair. In a pair lookup with a
    // value format for the second glyph, that glyph is not tried as the first glyph of the next
    // pair: in "AVA" a match on A V then leaves V A out.
    lblWarnPairBehaviour->setVisible(sub && !sub->fItems->GetValueFormatsRight().Empty());
  } else {
    // Shows the side that ApplyBasic writes: the right value for right-to-left text, otherwise the
    // left one.
    SetSpin(seKerning, rtl ? valueRight->fXAdvance : valueLeft->fXAdvance, fPair.IsMasterLeft());
    lblWarnPairBehaviour->hide();
  }
  lbKerningPairs->InvalidateItems();
}

// Choosing glyphs and deleting need only a selected pair, while Reset and Clear also need that
// pair to be valid. Adding needs just a subtable.
void TDesignerPairPage::UpdateEnabled() {
  const bool selected = fPair.fPair != nullptr;
  cmbPairLeft->setEnabled(selected);
  cmbPairRight->setEnabled(selected);
  btnPairReset->setEnabled(fPair.ValidPair());
  btnPairClear->setEnabled(fPair.ValidPair());
  acPairAdd->setEnabled(fPair.SubTable() != nullptr);
  acPairDelete->setEnabled(selected);
}

void TDesignerPairPage::FilterChanged() {
  if (fIsBusy && fIsBusy()) return;
  // Rebuilding the list and choosing another pair form one edit, so the list and fPair do not
  // drift apart.
  Edit([this] {
    RebuildPairList();
    // A pair that passes the filter stays selected. Otherwise the first match takes over, and with
    // no match fPair is left without a pair.
    if (lbKerningPairs->ItemIndex() < 0) {
      if (lbKerningPairs->Count() > 0) {
        lbKerningPairs->SetItemIndex(0);
        fPair.SetPair(static_cast<TGPOSPair*>(lbKerningPairs->Object(0)));
      } else {
        fPair.SetPair(nullptr);
      }
    }
    fPair.ForceRepaint();
  });
}

// Sends all eight fields whichever one changed, in the order X advance, Y advance, X placement, Y
// placement. The fields hold 0 when there is no valid pair, and the test keeps those zeros out of
// the data.
void TDesignerPairPage::ApplyAdvanced() {
  if (!fPair.ValidPair() || !fPair.ValueLeft() || !fPair.ValueRight()) return;
  Edit([this] {
    fPair.SetValueLeftCoord(SpinValue(seLeftXAdvance), SpinValue(seLeftYAdvance), SpinValue(seLeftXPlacement),
                            SpinValue(seLeftYPlacement));
    fPair.SetValueRightCoord(SpinValue(seRightXAdvance), SpinValue(seRightYAdvance), SpinValue(seRightXPlacement),
                             SpinValue(seRightYPlacement));
  });
}

// Turns the one kerning number into values. For -50 in left-to-right text the first glyph gets an
// X advance of -50 and zeros elsewhere. In right-to-left text the right glyph gets -50 as both X
// advance and X placement, since its drawing has to shift along with the narrower advance, and its
// Y values are kept.
void TDesignerPairPage::ApplyBasic() {
  if (!fPair.ValidPair() || !fPair.ValueLeft() || !fPair.ValueRight()) return;
  // Read before the edit starts, so a refresh during the update cannot change the number.
  const int16_t k = SpinValue(seKerning);
  Edit([this, k] {
    if (fPair.RightToLeft()) {
      const TOTGPOSValue& right = *fPair.ValueRight();
      fPair.SetValueRightCoord(k, right.fYAdvance, k, right.fYPlacement);
    } else {
      fPair.SetValueLeftCoord(k, 0, 0, 0);
    }
  });
}

// Lets the user kern from the list. Left and Right change the X advance of the left value by 10
// units, by 100 with Shift and by 1 with Ctrl; other combinations also use 10. Delete and Insert
// trigger the toolbar actions, which do nothing while disabled.
bool TDesignerPairPage::eventFilter(QObject* aWatched, QEvent* aEvent) {
  if (aWatched == lbKerningPairs && aEvent->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(aEvent);
    if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) {
      // Arrow keys can carry the keypad flag, which would make the exact comparisons below fail.
      const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
      int step = 10;
      if (modifiers == Qt::ShiftModifier) step = 100;
      else if (modifiers == Qt::ControlModifier) step = 1;
      if (key->key() == Qt::Key_Left) step = -step;
      if (fPair.ValidPair() && fPair.ValueLeft()) {
        // Copied so that the three unchanged values are passed on as they were before the edit.
        const TOTGPOSValue value = *fPair.ValueLeft();
        // The sum is formed as int and then limited, so 32760 + 10 gives 32767 instead of wrapping
        // round to a negative number.
        const int x = std::clamp(value.fXAdvance + step, -32768, 32767);
        Edit([&] {
          fPair.SetValueLeftCoord(static_cast<int16_t>(x), value.fYAdvance, value.fXPlacement, value.fYPlacement);
        });
      }
      // Consumed even without a valid pair, so the arrows never scroll or move the list itself.
      return true;
    }
    if (key->key() == Qt::Key_Delete) {
      acPairDelete->trigger();
      return true;
    }
    if (key->key() == Qt::Key_Insert) {
      acPairAdd->trigger();
      return true;
    }
  }
  return TDesignerEditorPage::eventFilter(aWatched, aEvent);
}

void TDesignerPairPage::ItemClicked(TGlyphListBox& aList, int aIndex) {
  auto* pair = static_cast<TGPOSPair*>(aList.Object(aIndex));
  // A click on the pair already selected changes nothing and starts no update; neither does a row
  // without an object.
  if (!pair || pair == fPair.fPair || !fUpdate) return;
  fUpdate([&] { fPair.SetPair(pair); });
}

}  // namespace vf
