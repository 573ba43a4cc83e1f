/*
 * Builds and drives the page that edits one simple substitution item as typed class names, picker
 * choices or glyph combos. RefreshPage pulls from fSimple into the widgets, driven by the change
 * flags fSimple reports. User actions go the other way: the event filter and the connected signals
 * reach handlers that change the item or fSimple inside Edit. Typed text passes through
 * SplitSimpleNames, ResolveNames and ApplyClasses in that order, and a refusal stops the path
 * before the item is touched. Most handlers depend on fSimple.SelectedItem() and do nothing
 * without one.
 */
#include "ui/designer/designersimplepage.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/ui/qscpaintbox.h"
#include "foundation/textconv.h"
#include "layout/glyphclass.h"
#include "layout/glyphclassreferencelist.h"
#include "layout/lookups/gsubsimplelookupsub.h"
#include "layout/opentypefeatureset.h"
#include "project/truetypefontmanager.h"
#include "ui/designer/activesimpledata.h"
#include "ui/designer/glyphlistbox.h"
#include "ui/designer/kerning/kerningdialogs.h"
#include "ui/designer/opentypedesignerform.h"

namespace vf {

namespace {

constexpr const char* cHintIncorrect = "Incorrect glyph names and/or glyph classes";
constexpr const char* cHintInputInvalid =
    "The input is not valid for this lookup. Click the Help button for more information.";
constexpr const char* cHintOutputInvalid =
    "The output is not valid for this lookup. Click the Help button for more information.";
constexpr const char* cHintDeletion = "Avoid using multiple substitution for deletion.";

// Held as int because fSimple.LookupType() is compared as an int throughout the page.
constexpr int cSingle = static_cast<int>(TLookupKind::lkSingleSubstitution);
constexpr int cMultiple = static_cast<int>(TLookupKind::lkMultipleSubstitution);
constexpr int cAlternate = static_cast<int>(TLookupKind::lkAlternate);
constexpr int cLigature = static_cast<int>(TLookupKind::lkLigature);

// Also serves as a marker: LabelIsRed recognises a refused label by comparing its text colour with
// this one, so both must use the same constant.
const QColor cHintColor(0xD0, 0x20, 0x20);

// The object name identifies the action. Without aHint the tooltip is left to Qt, which derives it
// from the action's text.
QAction* ToolAction(QToolBar* aBar, const char* aName, const char* aText, const char* aHint = nullptr) {
  QAction* action = aBar->addAction(aText);
  action->setObjectName(aName);
  if (aHint) action->setToolTip(aHint);
  return action;
}

}  // namespace

// A small state machine over the bytes. For the text A, "b c" "x""y" it returns three names: A,
// then b c with its blank kept, then x"y. A quote may also open in the middle of a name, so c"d e"
// gives the single name cd e. A quote that is not closed runs to the end of the text.
std::vector<std::string> SplitSimpleNames(const std::string& aText) {
  std::vector<std::string> names;
  std::string current;
  bool quoted = false, any = false;
  // Ends the current name. Runs of separators call this repeatedly, and the empty test makes the
  // extra calls harmless; it also drops a quoted empty name.
  auto flush = [&] {
    if (any && !current.empty()) names.push_back(current);
    current.clear();
    any = false;
  };
  for (size_t i = 0; i < aText.size(); ++i) {
    const char c = aText[i];
    if (quoted) {
      if (c == '"') {
        // Looks one character ahead: a doubled quote adds one quote and skips its partner, while a
        // lone quote ends the quoted part. The bounds test comes first, so a quote at the very end
        // of the text closes normally.
        if (i + 1 < aText.size() && aText[i + 1] == '"') {
          current += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        current += c;
      }
    } else if (c == '"') {
      quoted = true;
      any = true;
    } else if (c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      flush();
    } else {
      current += c;
      any = true;
    }
  }
  // The last name has no separator after it, so it is pushed here.
  flush();
  return names;
}

std::string SimpleClassesText(const TGlyphClassReferenceList& aList, bool aFirstOnly) {
  std::string text;
  // The minimum covers the empty list: with aFirstOnly, two classes give 1 and no classes give 0,
  // so Items(0) is not asked of an empty list.
  const int count = aFirstOnly ? std::min(1, aList.Count()) : aList.Count();
  for (int i = 0; i < count; ++i) {
    const TGlyphClass* c = aList.Items(i);
    if (!c) continue;
    if (!text.empty()) text += ' ';
    text += c->GetDisplayName();
  }
  return Trim(text);
}

// Builds the widgets from top to bottom and connects them last. The contents are not filled here;
// that is left to RefreshPage.
TDesignerSimplePage::TDesignerSimplePage(TActiveGSUBSimpleData& aData, TOpenTypeDesignerFrm& aDesigner,
                                         QWidget* aParent)
    : TDesignerEditorPage(aData, "tsSimple", aParent), fSimple(aData), fDesigner(aDesigner) {
  // Must come first: the list panel and the visual area are used as parents right after it, and
  // their layouts are cast to box layouts to append to.
  MakeSplitPage(*this, "Simple", fListPanel, fVisualArea);
  auto* lists = static_cast<QBoxLayout*>(fListPanel->layout());
  tbSubSingle = new QToolBar(fListPanel);
  tbSubSingle->setObjectName("tbSubSingle");
  tbSubSingle->setToolButtonStyle(Qt::ToolButtonTextOnly);
  acSubSingleAdd = ToolAction(tbSubSingle, "acSubSingleAdd", "Add...");
  acSubSingleDelete = ToolAction(tbSubSingle, "acSubSingleDelete", "Delete");
  lists->addWidget(tbSubSingle);
  lbSubSingle = AddList(fListPanel, "lbSubSingle");
  lbSubSingle->SetItemHeight(40);
  lbSubSingle->installEventFilter(this);

  auto* header = new QWidget(fVisualArea);
  header->setObjectName("pnlSimpleHeader");
  auto* grid = new QGridLayout(header);
  grid->setContentsMargins(4, 2, 4, 2);
  grid->setVerticalSpacing(2);
  // Builds one captioned text row and stores the new widgets in the members passed by reference.
  // Each call takes two grid rows, the edit on aRow and its hint below on aRow + 1. The calls with
  // 0 and 2 therefore fill rows 0 to 3, and the combos go on row 4.
  auto textRow = [&](int aRow, const char* aCaption, QLabel*& aLabel, const char* aLabelName, QLineEdit*& aEdit,
                     const char* aEditName, QToolBar*& aBar, const char* aBarName, QLabel*& aHint,
                     const char* aHintName) {
    aLabel = new QLabel(aCaption, header);
    aLabel->setObjectName(aLabelName);
    aEdit = new QLineEdit(header);
    aEdit->setObjectName(aEditName);
    // The filter lets the page see the box lose focus, which is what applies the typed text.
    aEdit->installEventFilter(this);
    aLabel->setBuddy(aEdit);
    aBar = new QToolBar(header);
    aBar->setObjectName(aBarName);
    aBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    aHint = new QLabel(header);
    aHint->setObjectName(aHintName);
    aHint->setWordWrap(true);
    aHint->hide();
    grid->addWidget(aLabel, aRow, 0);
    grid->addWidget(aEdit, aRow, 1);
    grid->addWidget(aBar, aRow, 2);
    grid->addWidget(aHint, aRow + 1, 1, 1, 2);
  };
  textRow(0, "Input:", lblSubInput2, "lblSubInput2", edSubInput, "edSubInput", tbSubInput, "tbSubInput",
          lblSimpleHintInput, "lblSimpleHintInput");
  textRow(2, "Output:", lblSubOutput2, "lblSubOutput2", edSubOutput, "edSubOutput", tbSubOutput, "tbSubOutput",
          lblSimpleHintOutput, "lblSimpleHintOutput");
  acSubSingleInputReplace = ToolAction(tbSubInput, "acSubSingleInputReplace", "Replace...", "Replace input");
  acSubSingleInputAdd = ToolAction(tbSubInput, "acSubSingleInputAdd", "Add...", "Add to input");
  acSubSingleOutputReplace = ToolAction(tbSubOutput, "acSubSingleOutputReplace", "Replace...", "Replace output");
  acSubSingleOutputAdd = ToolAction(tbSubOutput, "acSubSingleOutputAdd", "Add...", "Add to output");
  auto* combos = new QHBoxLayout;
  lblSubInput = new QLabel("Input:", header);
  lblSubInput->setObjectName("lblSubInput");
  cbSubSingleInput = new QComboBox(header);
  cbSubSingleInput->setObjectName("cbSubSingleInput");
  lblSubOutput = new QLabel("Output:", header);
  lblSubOutput->setObjectName("lblSubOutput");
  cbSubSingleOutput = new QComboBox(header);
  cbSubSingleOutput->setObjectName("cbSubSingleOutput");
  for (QComboBox* combo : {cbSubSingleInput, cbSubSingleOutput}) {
    // The two settings size the combo by a fixed number of characters, so long glyph names do not
    // widen the page.
    combo->setMinimumContentsLength(14);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  }
  lblSubInput->setBuddy(cbSubSingleInput);
  lblSubOutput->setBuddy(cbSubSingleOutput);
  combos->addWidget(lblSubInput);
  combos->addWidget(cbSubSingleInput);
  combos->addSpacing(16);
  combos->addWidget(lblSubOutput);
  combos->addWidget(cbSubSingleOutput);
  combos->addStretch(1);
  grid->addLayout(combos, 4, 0, 1, 3);
  grid->setColumnStretch(1, 1);
  static_cast<QBoxLayout*>(fVisualArea->layout())->addWidget(header);
  ResetLabelColours();

  connect(acSubSingleAdd, &QAction::triggered, this, [this] { AddSimpleItem(); });
  connect(acSubSingleDelete, &QAction::triggered, this, [this] { DeleteSimpleItem(); });
  connect(acSubSingleInputReplace, &QAction::triggered, this, [this] { PickSimpleClass(true, false); });
  connect(acSubSingleInputAdd, &QAction::triggered, this, [this] { PickSimpleClass(true, true); });
  connect(acSubSingleOutputReplace, &QAction::triggered, this, [this] { PickSimpleClass(false, false); });
  connect(acSubSingleOutputAdd, &QAction::triggered, this, [this] { PickSimpleClass(false, true); });
  // Qt emits activated only for a choice by the user, so setting the current index while refilling
  // a combo does not start an edit.
  connect(cbSubSingleInput, &QComboBox::activated, this, [this](int aIndex) {
    auto* glyph = static_cast<TGlyphContainer*>(cbSubSingleInput->itemData(aIndex).value<void*>());
    Edit([&] {
      fSimple.SetGlyphInput(glyph);
      fSimple.ForceRepaint();
    });
  });
  connect(cbSubSingleOutput, &QComboBox::activated, this, [this](int aIndex) { OutputComboChanged(aIndex); });
}

// The item data differs by lookup kind, as RebuildSimpleOutputCombo stores it: an index into
// SingleSubsList() for single substitution, a glyph pointer otherwise. Both methods must change
// together.
void TDesignerSimplePage::OutputComboChanged(int aIndex) {
  if (aIndex < 0) return;
  Edit([&] {
    // A row of a single substitution stands for a whole pair, so choosing it sets the input glyph
    // as well as the output glyph.
    if (fSimple.LookupType() == cSingle) {
      const auto& pairs = fSimple.SingleSubsList();
      const int pair = cbSubSingleOutput->itemData(aIndex).toInt();
      // The stored index is checked against the present list before it is used.
      if (pair < 0 || pair >= static_cast<int>(pairs.size())) return;
      fSimple.SetGlyphInput(pairs[static_cast<size_t>(pair)].Left);
      fSimple.SetGlyphOutput(pairs[static_cast<size_t>(pair)].Right);
    } else {
      fSimple.SetGlyphOutput(static_cast<TGlyphContainer*>(cbSubSingleOutput->itemData(aIndex).value<void*>()));
    }
    fSimple.ForceRepaint();
  });
}

void TDesignerSimplePage::Edit(const std::function<void()>& aEdit) { fDesigner.PageEdit(aEdit); }

// Moves the selection to the clicked item. It goes through fUpdate and not through Edit, because
// Edit closes its bracket as a change to the data. A click on the item already selected is
// ignored.
void TDesignerSimplePage::ItemClicked(TGlyphListBox& aList, int aIndex) {
  auto* item = static_cast<TGSUBSimpleItem*>(aList.Object(aIndex));
  if (!item || item == fSimple.SelectedItem() || !fUpdate) return;
  fUpdate([&] { fSimple.SetSelectedItem(item); });
}

// --- refresh

void TDesignerSimplePage::RebuildSimpleList() {
  // Stays empty without a subtable, which clears the list box.
  std::vector<void*> items;
  if (fSimple.SubTable()) {
    items.reserve(static_cast<size_t>(fSimple.ItemCount()));
    for (int i = 0; i < fSimple.ItemCount(); ++i) items.push_back(fSimple.Item(i));
  }
  // New items may sit at the addresses of deleted ones: always refilled.
  lbSubSingle->SetObjects(std::move(items));
  // The local vector has been moved from, so the items are read back from the list box.
  ShowItems(*lbSubSingle, lbSubSingle->Objects(), fSimple.SelectedItem());
}

// Refills the output combo from the selected item. Single substitution lists glyph pairs,
// alternate substitution lists every glyph of the output classes, and the other kinds leave it
// empty.
void TDesignerSimplePage::RebuildSimpleOutputCombo() {
  const QSignalBlocker block(cbSubSingleOutput);
  cbSubSingleOutput->clear();
  TGSUBSimpleItem* item = fSimple.SelectedItem();
  if (!item) return;
  const int type = fSimple.LookupType();
  int selected = -1;
  if (type == cSingle) {
    const auto& pairs = fSimple.SingleSubsList();
    for (size_t i = 0; i < pairs.size(); ++i) {
      const TFlatListItem& pair = pairs[i];
      if (!pair.Left || !pair.Right) continue;
      // The row carries the pair's index because skipped pairs shift the rows: if pair 0 lacks a
      // side, row 0 shows pair 1 and stores 1.
      cbSubSingleOutput->addItem(QString::fromStdString(pair.Left->Name() + " -> " + pair.Right->Name()),
                                 static_cast<int>(i));
      if (pair.Left == fSimple.GlyphInput() && pair.Right == fSimple.GlyphOutput())
        selected = cbSubSingleOutput->count() - 1;
    }
  } else if (type == cAlternate) {
    for (int c = 0; c < item->fOutput->Count(); ++c) {
      const TGlyphClass* group = item->fOutput->Items(c);
      if (!group) continue;
      for (TGlyphContainer* glyph : group->fGlyphs) {
        cbSubSingleOutput->addItem(QString::fromStdString(glyph->Name()), QVariant::fromValue<void*>(glyph));
        // A glyph may occur in more than one output class; the test on selected keeps the first
        // match.
        if (glyph == fSimple.GlyphOutput() && selected < 0) selected = cbSubSingleOutput->count() - 1;
      }
    }
  }
  // Needed even when nothing matched: Qt makes the first row added to an empty combo current, and
  // -1 clears that.
  cbSubSingleOutput->setCurrentIndex(selected);
}

// Keeps the state in the "refused" property as well as in the palette, so that ResetLabelColours
// can restore it. Starting from the page's own palette is what brings the normal text colour back
// when aRed is false.
void TDesignerSimplePage::SetLabelRed(QLabel* aLabel, bool aRed) {
  aLabel->setProperty("refused", aRed);
  QPalette p = palette();
  if (aRed) p.setColor(QPalette::WindowText, cHintColor);
  aLabel->setPalette(p);
}

void TDesignerSimplePage::ResetLabelColours() {
  // A theme change keeps a refusal's colour.
  for (QLabel* label : {lblSubInput2, lblSubOutput2}) SetLabelRed(label, label->property("refused").toBool());
  for (QLabel* hint : {lblSimpleHintInput, lblSimpleHintOutput}) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, cHintColor);
    hint->setPalette(p);
  }
}

void TDesignerSimplePage::changeEvent(QEvent* aEvent) {
  TDesignerEditorPage::changeEvent(aEvent);
  // The labels carry palettes of their own, copied from the page's earlier one, so they are
  // rebuilt when the page's palette changes.
  if (aEvent->type() == QEvent::PaletteChange) ResetLabelColours();
}

// Shows the hint and sets the label's colour either way: aRed false also clears red left by an
// earlier refusal.
void TDesignerSimplePage::ShowHint(QLabel* aHint, QLabel* aLabel, const char* aText, bool aRed) {
  aHint->setText(aText);
  aHint->show();
  SetLabelRed(aLabel, aRed);
}

bool TDesignerSimplePage::LabelIsRed(const QLabel* aLabel) {
  return aLabel->palette().color(QPalette::WindowText) == cHintColor;
}

// Brings the edit area in line with the selected item. aInput and aOutput say which box gets its
// text again; a box not named keeps what the user typed. Without an item both boxes are emptied
// and disabled whatever the flags say.
void TDesignerSimplePage::ShowTexts(bool aInput, bool aOutput) {
  TGSUBSimpleItem* item = fSimple.SelectedItem();
  const int type = fSimple.LookupType();
  if (!item) {
    edSubInput->setEnabled(false);
    edSubOutput->setEnabled(false);
    edSubInput->clear();
    edSubOutput->clear();
    lblSimpleHintInput->hide();
    lblSimpleHintOutput->hide();
    for (QAction* a : {acSubSingleInputReplace, acSubSingleInputAdd, acSubSingleOutputReplace, acSubSingleOutputAdd})
      a->setEnabled(false);
    cbSubSingleOutput->hide();
  } else {
    edSubInput->setEnabled(true);
    edSubOutput->setEnabled(true);
    if (aInput) {
      // Only a ligature shows all its input classes; the other kinds show the first.
      edSubInput->setText(QString::fromStdString(SimpleClassesText(*item->fInput, type != cLigature)));
      lblSimpleHintInput->hide();
    }
    if (aOutput) {
      const bool all = type == cMultiple || type == cAlternate;
      edSubOutput->setText(QString::fromStdString(SimpleClassesText(*item->fOutput, !all)));
      lblSimpleHintOutput->hide();
    }
    // Replace and Add exclude each other on each side. A side that shows one class offers Replace,
    // a side that shows a list offers Add: the input of a ligature, and the output of multiple and
    // alternate substitution.
    acSubSingleInputReplace->setEnabled(type != cLigature);
    acSubSingleInputAdd->setEnabled(type == cLigature);
    acSubSingleOutputReplace->setEnabled(type == cSingle || type == cLigature);
    acSubSingleOutputAdd->setEnabled(type == cMultiple || type == cAlternate);
    cbSubSingleOutput->setVisible(type == cSingle || type == cAlternate);
  }
  // Runs for both labels on each call, so a refresh of one box also clears the other label's
  // refusal colour.
  for (QLabel* label : {lblSubInput2, lblSubOutput2}) SetLabelRed(label, false);
  // isVisibleTo asks whether the combo would show if the page did. isVisible would be false while
  // the page itself is hidden, and the label would then stay hidden.
  lblSubOutput->setVisible(cbSubSingleOutput->isVisibleTo(this));
  lbSubSingle->InvalidateItems();
  fDesigner.pbKerningMark->update();
}

// Does only the work the change flags ask for. A rebuild of the list already shows the selection,
// so the other branch merely brings the selection up to date.
void TDesignerSimplePage::RefreshPage() {
  const TSubSingleDataChanges changes = fSimple.RequiredAdditionalUpdatesUI();
  if (changes.Contains(TSubSingleDataChange::dcRebuildListBox))
    RebuildSimpleList();
  else
    ShowItems(*lbSubSingle, lbSubSingle->Objects(), fSimple.SelectedItem());
  if (changes.Contains(TSubSingleDataChange::dcRepaintListBox)) lbSubSingle->InvalidateItems();
  if (changes.Contains(TSubSingleDataChange::dcRebuildPairCombos)) RebuildSimpleOutputCombo();
  const bool input = changes.Contains(TSubSingleDataChange::dcGlyphInput);
  const bool output = changes.Contains(TSubSingleDataChange::dcGlyphOutput);
  // A repaint request alone calls ShowTexts with both flags false, which updates the actions and
  // colours but keeps the typed text.
  if (fSimple.RequiredUpdatesUI().Contains(TCommonDataChange::cdcRepaintEditArea) || input || output)
    ShowTexts(input, output);
  const bool selected = fSimple.SelectedItem() != nullptr;
  cbSubSingleInput->setEnabled(selected);
  cbSubSingleOutput->setEnabled(selected);
  acSubSingleAdd->setEnabled(fSimple.SubTable() != nullptr);
  acSubSingleDelete->setEnabled(selected);
}

// --- typed text

bool TDesignerSimplePage::ResolveNames(const std::vector<std::string>& aNames, std::vector<TGlyphClass*>& aClasses) {
  // On true aClasses holds one non-null class for each name, in order, and at least one, which is
  // why callers may use back(). On false it may be partly filled and must not be used.
  aClasses.clear();
  if (aNames.empty()) return false;
  TGlyphClassList& classes = fDesigner.FeatureSet().GlyphClasses();
  for (const std::string& name : aNames) {
    TGlyphClass* c = nullptr;
    if (!classes.ForceFullByName(name, c) || !c) return false;
    aClasses.push_back(c);
  }
  return true;
}

// Needs a selected item, which both callers check. An empty aClasses empties the list.
void TDesignerSimplePage::ApplyClasses(bool aInput, const std::vector<TGlyphClass*>& aClasses) {
  TGSUBSimpleItem* item = fSimple.SelectedItem();
  SetLabelRed(aInput ? lblSubInput2 : lblSubOutput2, false);
  (aInput ? lblSimpleHintInput : lblSimpleHintOutput)->hide();
  TGlyphClassReferenceList& list = aInput ? *item->fInput : *item->fOutput;
  // Compares the class pointers in order, so the same classes in another order count as a change.
  // The equal counts are established first, which keeps the index valid for both lists.
  bool same = list.Count() == static_cast<int>(aClasses.size());
  for (int i = 0; same && i < list.Count(); ++i) same = list.Items(i) == aClasses[static_cast<size_t>(i)];
  // Leaving a box whose text says what the item holds changes nothing.
  if (same) return;
  Edit([&] {
    list.Clear();
    for (TGlyphClass* c : aClasses) list.Add(c);
    // The last class supplies the glyph to be shown; an empty list gives null.
    TGlyphContainer* last = aClasses.empty() ? nullptr : PrimaryGlyphOf(aClasses.back());
    if (aInput) {
      fSimple.SetGlyphInput(last);
      fSimple.InputChanged();
    } else {
      fSimple.SetGlyphOutput(last);
      fSimple.OutputChanged();
    }
  });
}

void TDesignerSimplePage::edSubInputExit() {
  // ShowTexts disables the boxes when no item is selected, and a focused box then loses its focus
  // and arrives here; the selection test stops it.
  if (fDesigner.IsUpdating() || !fSimple.SelectedItem()) return;
  std::vector<TGlyphClass*> classes;
  if (!ResolveNames(SplitSimpleNames(Trim(edSubInput->text().toStdString())), classes)) {
    // The item and the typed text both stay as they are, so the user can correct the names. Red
    // marks names that cannot be resolved.
    ShowHint(lblSimpleHintInput, lblSubInput2, cHintIncorrect, true);
    return;
  }
  // The names are known but the kind of lookup does not take them, so the hint appears without the
  // red label.
  if (fSimple.LookupType() == cMultiple && !classes.back()->IsSingleClass()) {
    ShowHint(lblSimpleHintInput, lblSubInput2, cHintInputInvalid, false);
    return;
  }
  ApplyClasses(true, classes);
}

void TDesignerSimplePage::edSubOutputExit() {
  if (fDesigner.IsUpdating() || !fSimple.SelectedItem()) return;
  const int type = fSimple.LookupType();
  const std::vector<std::string> names = SplitSimpleNames(Trim(edSubOutput->text().toStdString()));
  if (names.empty() && type == cMultiple) {
    // A deletion: taken, with the advice to use another way.
    ApplyClasses(false, {});
    // Must follow ApplyClasses, which hides this hint. Here the edit has been made and the hint is
    // only advice.
    ShowHint(lblSimpleHintOutput, lblSubOutput2, cHintDeletion, false);
    return;
  }
  std::vector<TGlyphClass*> classes;
  // For the kinds other than multiple substitution, an empty box ends up here, since ResolveNames
  // returns false for no names.
  if (!ResolveNames(names, classes)) {
    ShowHint(lblSimpleHintOutput, lblSubOutput2, cHintIncorrect, true);
    return;
  }
  if ((type == cMultiple || type == cLigature) && !classes.back()->IsSingleClass()) {
    ShowHint(lblSimpleHintOutput, lblSubOutput2, cHintOutputInvalid, false);
    return;
  }
  ApplyClasses(false, classes);
}

// --- items and pickers

void TDesignerSimplePage::AddSimpleItem() {
  // Runs the new pair dialog and turns its left choice into the input and its right choice into
  // the output. Leaving the dialog without accepting, or without a choice on both sides, adds
  // nothing.
  TAbstractGSUBSimpleLookupSub* sub = fSimple.SubTable();
  if (!sub) return;
  TOpenTypeFeatureSet& set = fDesigner.FeatureSet();
  TKerningNewPairForm form(&fDesigner, fDesigner.FontManager().FontContainer(), set, sub);
  // The direction and the active data are set before Initialize, so the form has them when it sets
  // itself up.
  if (fDesigner.cbRightToLeft->isChecked()) form.fTextDirection = TTextDirection::tdRightToLeft;
  form.fActiveGSUBSimple = &fSimple;
  form.Initialize();
  if (fDesigner.ExecDialog(form) != QDialog::Accepted) return;
  form.Finalize();
  TKernListBoxItem* left = form.GetLeftSelected();
  TKernListBoxItem* right = form.GetRightSelected();
  if (!left || !right) return;
  Edit([&] {
    TGlyphClass* input = ForceClassOfItem(set, *left);
    TGlyphClass* output = ForceClassOfItem(set, *right);
    // Tested before the item is created, so an item is not added with one side missing.
    if (!input || !output) return;
    auto item = std::make_unique<TGSUBSimpleItem>(&set);
    item->fInput->Add(input);
    item->fOutput->Add(output);
    // Ownership of the item passes to fSimple here.
    fSimple.AddItem(std::move(item));
  });
}

void TDesignerSimplePage::DeleteSimpleItem() {
  if (!fSimple.SelectedItem()) return;
  Edit([this] { fSimple.DeleteSelectedItem(); });
}

// aInput picks the side, aAdd decides between appending the chosen class and replacing the whole
// list with it.
void TDesignerSimplePage::PickSimpleClass(bool aInput, bool aAdd) {
  TGSUBSimpleItem* item = fSimple.SelectedItem();
  if (!item) return;
  TGlyphClassReferenceList& list = aInput ? *item->fInput : *item->fOutput;
  TOpenTypeFeatureSet& set = fDesigner.FeatureSet();
  TKerningNewSingleForm form(&fDesigner, fDesigner.FontManager().FontContainer(), set);
  form.SetGlyphType(TFilterGlyphType::fgtAll);
  form.Initialize(TKerningNewSingleFormStyle::knsfItemSelect, false, false);
  // Opens the picker on the last class of the list, or on nothing when the list is empty.
  form.SetSelected(list.Count() > 0 ? list.Items(list.Count() - 1) : nullptr);
  if (fDesigner.ExecDialog(form) != QDialog::Accepted) return;
  form.Finalize();
  TKernListBoxItem* chosen = form.GetSelected();
  if (!chosen) return;
  Edit([&] {
    TGlyphClass* c = ForceClassOfItem(set, *chosen);
    // Comes before Clear, so a choice that yields no class leaves the old list intact.
    if (!c) return;
    if (!aAdd) list.Clear();
    list.Add(c);
    if (aInput)
      fSimple.InputChanged();
    else
      fSimple.OutputChanged();
  });
}

// Applies typed text on loss of focus and handles the keys of the item list. The focus event is
// passed on, as the edit box needs it for its own state.
bool TDesignerSimplePage::eventFilter(QObject* aWatched, QEvent* aEvent) {
  // Qt also sends this when the window is deactivated or a popup opens, so the text may be applied
  // without the user moving to another field.
  if (aEvent->type() == QEvent::FocusOut) {
    if (aWatched == edSubInput) edSubInputExit();
    if (aWatched == edSubOutput) edSubOutputExit();
  } else if (aWatched == lbSubSingle && aEvent->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(aEvent)->key();
    if (key == Qt::Key_Delete) {
      if (acSubSingleDelete->isEnabled()) DeleteSimpleItem();
      // The key is consumed even when the action is disabled, so the list box does not see it. The
      // enabled test gives the key the same conditions as the tool bar button.
      return true;
    }
    if (key == Qt::Key_Insert) {
      if (acSubSingleAdd->isEnabled()) AddSimpleItem();
      return true;
    }
  }
  return TDesignerEditorPage::eventFilter(aWatched, aEvent);
}

}  // namespace vf
