/*
 * Builds two modal pickers over a font's glyphs and an OpenType feature set's classes, one with
 * two lists for pairs and substitutions, one with a single list. Each list is a view filled by
 * RebuildSide from the filter, kind and type boxes, and row numbers in the list box are indexes
 * into that view. The pair dialog re-checks the choice after every rebuild or click and disables
 * OK, while the single dialog checks when OK is pressed or a row is double-clicked. Callers set
 * the public fields before Initialize, because titles, preselection and duplicate checks read
 * them.
 */
#include "ui/designer/kerning/kerningdialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <algorithm>

#include "font/fontcontainer.h"
#include "foundation/appsettings.h"
#include "foundation/textconv.h"
#include "layout/glyphclass.h"
#include "layout/glyphclassreferencelist.h"
#include "layout/lookups/gposmarklookup.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/lookups/gpossinglelookup.h"
#include "layout/lookups/gsubsimpleitem.h"
#include "layout/lookups/gsubsimplelookupsub.h"
#include "layout/opentypefeatureset.h"
#include "ui/designer/activedata.h"
#include "ui/designer/activesimpledata.h"
#include "ui/designer/glyphlistbox.h"
#include "ui/designer/glyphpainters.h"
#include "variation/fontmasters.h"

namespace vf {

namespace {

constexpr int cPickerRowHeight = 40;
constexpr int cHelpNewPair = 340;
constexpr int cHelpNewSingle = 339;

// QString::fromStdString decodes UTF-8 and the toStdString calls in Finalize encode it, so
// non-ASCII filter text survives being stored and loaded.
QString PickerText(const std::string& aText) { return QString::fromStdString(aText); }

// The cases follow the order in which CreateSide adds the kind captions, so both must change
// together. Index 0 and the -1 of a box without a selection both give fcgBoth.
TFilterClassGlyph KindOfIndex(int aIndex) {
  switch (aIndex) {
    case 1: return TFilterClassGlyph::fcgClasses;
    case 2: return TFilterClassGlyph::fcgGlyphs;
    default: return TFilterClassGlyph::fcgBoth;
  }
}

// The index is cast straight to the enum, so the captions passed to CreateSide must stand in the
// order of TFilterGlyphType. An index of -1, or one past fgtComponent, gives fgtAll.
TFilterGlyphType TypeOfIndex(int aIndex) {
  return aIndex >= 0 && aIndex <= static_cast<int>(TFilterGlyphType::fgtComponent) ? static_cast<TFilterGlyphType>(aIndex)
                                                                                 : TFilterGlyphType::fgtAll;
}

// The filter, kind and type boxes and the list of one side, in aGrid's
// column; the captions as given.
void CreateSide(QWidget* aParent, QGridLayout& aGrid, int aColumn, TKernPickerSide& aSide, const char* aSuffix,
                const char* aFilterCaption, const char* aKindCaption, const char* aTypeCaption,
                const QStringList& aTypes) {
  // Each side takes two grid columns, captions in the first and controls in the second: aColumn 1
  // puts them in columns 2 and 3. The buddy link lets the caption's shortcut letter move the focus
  // to its control.
  auto caption = [&](const char* aText, QWidget* aBuddy, int aRow) {
    auto* label = new QLabel(aText, aParent);
    label->setBuddy(aBuddy);
    aGrid.addWidget(label, aRow, aColumn * 2);
    aGrid.addWidget(aBuddy, aRow, aColumn * 2 + 1);
  };
  aSide.edFilter = new QLineEdit(aParent);
  aSide.edFilter->setObjectName(QStringLiteral("edFilter%1").arg(aSuffix));
  aSide.cbKind = new QComboBox(aParent);
  aSide.cbKind->setObjectName(QStringLiteral("cbKind%1").arg(aSuffix));
  aSide.cbKind->addItems({"Classes and Glyphs", "Classes", "Glyphs"});
  aSide.cbGlyphType = new QComboBox(aParent);
  aSide.cbGlyphType->setObjectName(QStringLiteral("cbGlyphType%1").arg(aSuffix));
  aSide.cbGlyphType->addItems(aTypes);
  aSide.lbGlyphs = new TGlyphListBox(aParent);
  aSide.lbGlyphs->setObjectName(QStringLiteral("lbGlyphs%1").arg(aSuffix));
  aSide.lbGlyphs->SetItemHeight(cPickerRowHeight);
  aSide.lbGlyphs->setMinimumSize(220, 260);
  caption(aFilterCaption, aSide.edFilter, 1);
  caption(aKindCaption, aSide.cbKind, 2);
  caption(aTypeCaption, aSide.cbGlyphType, 3);
  // The list spans both columns of its side in row 4. Row 0 stays free for a heading and row 5 for
  // the name edits, which the pair dialog adds itself.
  aGrid.addWidget(aSide.lbGlyphs, 4, aColumn * 2, 1, 2);
}

// The painter of a side: a class item paints its class, a glyph item the
// temporary one-glyph class filled with that glyph.
std::unique_ptr<TListBoxGlyphPainterSingleGroup> SidePainter(TKernPickerSide& aSide, TFontContainer& aFont,
                                                             TGlyphClass& aTempGroup) {
  // The list box must exist already, so CreateSide has to run before this.
  auto painter =
      std::make_unique<TListBoxGlyphPainterSingleGroup>(aSide.lbGlyphs, &aFont, aFont.FontMasters().DefaultMaster());
  TKernPickerSide* side = &aSide;
  TGlyphClass* temp = &aTempGroup;
  // The callback keeps bare pointers to the side and the temporary class, so both must outlive the
  // painter; the dialogs' destructors see to that. For an index without an item it returns early
  // and leaves aGroup and aFound as they were.
  painter->OnGetSingleGroup = [side, temp](TListBoxGlyphPainterSingleGroup&, int aIndex, TGlyphClass*& aGroup,
                                           bool& aFound) {
    TKernListBoxItem* item = side->fView.Items(aIndex);
    if (!item) return;
    if (item->fClass) {
      aGroup = item->fClass;
    } else {
      // One temporary class serves every glyph row, and both lists in the pair dialog. Its content
      // therefore holds only until the next glyph row is asked for, and a painter must not keep
      // it.
      temp->fGlyphs.assign(1, item->fGlyph);
      temp->Changed();
      aGroup = temp;
    }
    aFound = true;
  };
  return painter;
}

// Builds the side's view and list; with aKeepSelection the item shown before
// is selected again, otherwise (or when it went) the first.
void RebuildSide(TKernPickerSide& aSide, TFontContainer& aFont, TOpenTypeFeatureSet& aSet, bool aAllowClass0,
                 bool aKeepSelection) {
  // A placeholder, with the cast choosing the constructor for a class. Whether it was really
  // filled is told by the flag below, not by its content.
  TKernListBoxItem before(static_cast<TGlyphClass*>(nullptr));
  bool had = false;
  if (TKernListBoxItem* old = aSide.fView.Items(aSide.lbGlyphs->ItemIndex()); old && aKeepSelection) {
    // The item is copied, not pointed to, because the rebuild below replaces the view's content.
    before = *old;
    had = true;
  }
  // Trim is applied for the build only; Finalize stores the filter text as it was typed.
  aSide.fView.BuildFromKerningSet(aFont, aSet, aAllowClass0, KindOfIndex(aSide.cbKind->currentIndex()),
                                  TypeOfIndex(aSide.cbGlyphType->currentIndex()),
                                  Trim(aSide.edFilter->text().toStdString()));
  // The count is set before the index, so that the index chosen below refers to rows the list
  // already has.
  aSide.lbGlyphs->SetCount(aSide.fView.Count());
  const int again = had ? aSide.fView.IndexOfSame(before) : -1;
  // If the item from row 5 now stands in row 2, row 2 is selected; if the filter removed it, row
  // 0; if the view is empty, -1 for no selection.
  aSide.lbGlyphs->SetItemIndex(again >= 0 ? again : (aSide.fView.Count() > 0 ? 0 : -1));
  // The same count and index can now stand for other items, so the rows are redrawn in any case.
  aSide.lbGlyphs->InvalidateItems();
}

std::unique_ptr<TGlyphClass> NewTempGroup(TOpenTypeFeatureSet& aSet) {
  return std::make_unique<TGlyphClass>(&aSet, TGlyphClassSource::gcsSingle);
}

QPushButton* DialogButton(QWidget* aParent, const char* aName, const char* aCaption) {
  auto* button = new QPushButton(aCaption, aParent);
  button->setObjectName(aName);
  // Inside a QDialog push buttons are auto-default, and a focused one would take the Enter key.
  // Turning this off leaves Enter to the button that AddKernDialogButtons makes the default.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

// Creates and places the buttons but connects nothing; each dialog wires up its own clicks. With a
// null aHelp no help button is made and the row begins with the stretch.
void AddKernDialogButtons(QWidget& aDialog, QBoxLayout& aLayout, QPushButton*& aOk, QPushButton*& aCancel,
                          QPushButton** aHelp, const char* aOkCaption, const char* aCancelCaption) {
  auto* buttons = new QHBoxLayout;
  if (aHelp) {
    *aHelp = DialogButton(&aDialog, "btnHelp", "&Help");
    buttons->addWidget(*aHelp);
  }
  buttons->addStretch(1);
  aOk = DialogButton(&aDialog, "btnOk", aOkCaption);
  aOk->setDefault(true);
  aCancel = DialogButton(&aDialog, "btnCancel", aCancelCaption);
  buttons->addWidget(aOk);
  buttons->addWidget(aCancel);
  aLayout.addLayout(buttons);
}

// Gives null for an item with neither class nor glyph. The checks in the dialogs use ClassOf
// instead and accept that a glyph may have no class, so a class is forced only when a caller asks
// for it here.
TGlyphClass* ForceClassOfItem(TOpenTypeFeatureSet& aFeatureSet, const TKernListBoxItem& aItem) {
  if (aItem.fClass) return aItem.fClass;
  return aItem.fGlyph ? aFeatureSet.GlyphClasses().ForceByGlyph(aItem.fGlyph) : nullptr;
}

// --- the new pair dialog

TKerningNewPairForm::TKerningNewPairForm(QWidget* aOwner, TFontContainer& aFontContainer,
                                         TOpenTypeFeatureSet& aFeatureSet, TAbstractFeatureSetLookupSub* aSub)
    : TQSBaseForm(aOwner),
      fFontContainer(aFontContainer),
      fFeatureSet(aFeatureSet),
      fSub(aSub),
      fTempGroup(NewTempGroup(aFeatureSet)) {
  // The constructor builds controls and connections only; the lists stay empty until Initialize
  // fills them.
  setObjectName("KerningNewPairForm");
  setWindowTitle("New Pair Adjustment");
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  lbLeftGlyph = new QLabel("&First:", this);
  lbLeftGlyph->setObjectName("lbLeftGlyph");
  lbRightGlyph = new QLabel("&Second:", this);
  lbRightGlyph->setObjectName("lbRightGlyph");
  grid->addWidget(lbLeftGlyph, 0, 0, 1, 2);
  grid->addWidget(lbRightGlyph, 0, 2, 1, 2);
  const QStringList types{"All", "Unassigned", "Simple", "Ligature", "Mark", "Component"};
  CreateSide(this, *grid, 0, fLeft, "Left", "&Filter:", "&Kind:", "&Glyph Type:", types);
  // The right side's captions use the letters E, N and T where the left uses F, K and G, so each
  // side's boxes can be reached from the keyboard.
  CreateSide(this, *grid, 1, fRight, "Right", "Filt&er:", "Ki&nd:", "Glyph &Type:", types);
  edLeftName = new QLineEdit(this);
  edLeftName->setObjectName("edLeftName");
  edLeftName->setReadOnly(true);
  edRightName = new QLineEdit(this);
  edRightName->setObjectName("edRightName");
  edRightName->setReadOnly(true);
  grid->addWidget(edLeftName, 5, 0, 1, 2);
  grid->addWidget(edRightName, 5, 2, 1, 2);
  lbLeftGlyph->setBuddy(fLeft.lbGlyphs);
  lbRightGlyph->setBuddy(fRight.lbGlyphs);
  layout->addLayout(grid, 1);
  lblInformation = new QLabel(this);
  lblInformation->setObjectName("lblInformation");
  layout->addWidget(lblInformation);
  AddKernDialogButtons(*this, *layout, btnOk, btnCancel, &btnHelp, "OK", "Cancel");
  fLeft.fPainter = SidePainter(fLeft, fFontContainer, *fTempGroup);
  fRight.fPainter = SidePainter(fRight, fFontContainer, *fTempGroup);
  // A change in a filter, kind or type box rebuilds only its own side and tries to keep the
  // selected item, while a click leaves the list alone and just refreshes the state. The captured
  // pointer refers to a member of the dialog, so it stays valid as long as the connection.
  for (TKernPickerSide* side : {&fLeft, &fRight}) {
    connect(side->edFilter, &QLineEdit::textChanged, this, [this, side] { BuildSide(*side, true); });
    connect(side->cbKind, &QComboBox::currentIndexChanged, this, [this, side] { BuildSide(*side, true); });
    connect(side->cbGlyphType, &QComboBox::currentIndexChanged, this, [this, side] { BuildSide(*side, true); });
    connect(side->lbGlyphs, &TGlyphListBox::Clicked, this, [this] { UpdateState(); });
  }
  connect(btnOk, &QPushButton::clicked, this, [this] {
    if (btnOk->isEnabled()) accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnHelp, &QPushButton::clicked, this, [this] {
    // Calling an empty std::function throws, so the button does nothing until the caller has set
    // fOnHelp.
    if (fOnHelp) fOnHelp(cHelpNewPair);
  });
}

// Members are destroyed in reverse order of declaration, so fTempGroup would go before the two
// sides. Resetting the painters first ensures that none is left holding a pointer to a deleted
// class.
TKerningNewPairForm::~TKerningNewPairForm() {
  fLeft.fPainter.reset();
  fRight.fPainter.reset();
}

// The subtable's type decides the mode. With a null fSub the cast gives null, so the dialog acts
// as a pair dialog and UpdateState finds no duplicates.
bool TKerningNewPairForm::IsSubstitution() const { return dynamic_cast<TAbstractGSUBSimpleLookupSub*>(fSub); }

void TKerningNewPairForm::Initialize() {
  const TAppSettings& s = AppSettings();
  {
    // Without the blockers each of the four assignments below could start a rebuild with half of
    // the settings loaded. Both sides are built once, after this block.
    const QSignalBlocker blockLeft(fLeft.cbKind), blockRight(fRight.cbKind), filterLeft(fLeft.edFilter),
        filterRight(fRight.edFilter);
    // A stored value outside the box's three entries is pulled to the nearest one: 7 becomes 2 and
    // -1 becomes 0.
    fLeft.cbKind->setCurrentIndex(std::clamp(s.OpenTypeDesignerPairKindFirst, 0, 2));
    fRight.cbKind->setCurrentIndex(std::clamp(s.OpenTypeDesignerPairKindSecond, 0, 2));
    fLeft.edFilter->setText(PickerText(s.OpenTypeDesignerPairFilterFirst));
    fRight.edFilter->setText(PickerText(s.OpenTypeDesignerPairFilterSecond));
  }
  if (IsSubstitution()) setWindowTitle("New Substitution");
  RebuildSide(fLeft, fFontContainer, fFeatureSet, false, false);
  RebuildSide(fRight, fFontContainer, fFeatureSet, false, false);
  // The calling page's pair or item is chosen.
  TGlyphClass* left = nullptr;
  TGlyphClass* right = nullptr;
  const bool rtl = fTextDirection == TTextDirection::tdRightToLeft;
  if (fActiveGPOSPairData && fActiveGPOSPairData->fPair) {
    // The lists follow the visual order, so in right-to-left text the pair's second class is
    // chosen on the left and its first on the right. GetLeftSelected and GetRightSelected undo
    // this swap.
    left = rtl ? fActiveGPOSPairData->fPair->fClassSecond : fActiveGPOSPairData->fPair->fClassFirst;
    right = rtl ? fActiveGPOSPairData->fPair->fClassFirst : fActiveGPOSPairData->fPair->fClassSecond;
  } else if (fActiveGSUBSimple && fActiveGSUBSimple->SelectedItem()) {
    TGSUBSimpleItem& item = *fActiveGSUBSimple->SelectedItem();
    // Only the first input and the first output class can be shown, as each list has one choice.
    // An empty side leaves the pointer null.
    left = item.fInput->Count() > 0 ? item.fInput->Items(0) : nullptr;
    right = item.fOutput->Count() > 0 ? item.fOutput->Items(0) : nullptr;
  }
  for (auto [side, group] : {std::pair{&fLeft, left}, std::pair{&fRight, right}}) {
    // A class that the loaded filter or kind hides is not found, and the first row is chosen
    // instead, or none in an empty list.
    const int index = side->fView.IndexOfClass(group);
    side->lbGlyphs->SetItemIndex(index >= 0 ? index : (side->fView.Count() > 0 ? 0 : -1));
  }
  UpdateState();
}

void TKerningNewPairForm::Finalize() {
  TAppSettings& s = AppSettings();
  // Settings belong to the list's position, not to the logical order, so nothing is swapped for
  // right-to-left text. The glyph type is not stored.
  s.OpenTypeDesignerPairKindFirst = fLeft.cbKind->currentIndex();
  s.OpenTypeDesignerPairKindSecond = fRight.cbKind->currentIndex();
  s.OpenTypeDesignerPairFilterFirst = fLeft.edFilter->text().toStdString();
  s.OpenTypeDesignerPairFilterSecond = fRight.edFilter->text().toStdString();
}

void TKerningNewPairForm::BuildSide(TKernPickerSide& aSide, bool aKeepSelection) {
  RebuildSide(aSide, fFontContainer, fFeatureSet, false, aKeepSelection);
  // The rebuild may have moved the selection, so the names, the message and the OK button have to
  // be worked out again.
  UpdateState();
}

TKernListBoxItem* TKerningNewPairForm::Selected(const TKernPickerSide& aSide) const {
  return aSide.fView.Items(aSide.lbGlyphs->ItemIndex());
}

TKernListBoxItem* TKerningNewPairForm::GetLeftSelected() const {
  // A substitution has an input and an output rather than a reading order, so it is never swapped.
  // For a right-to-left pair with V in the left list and A in the right, this returns A and
  // GetRightSelected returns V.
  const bool rtl = fTextDirection == TTextDirection::tdRightToLeft && !IsSubstitution();
  return Selected(rtl ? fRight : fLeft);
}

TKernListBoxItem* TKerningNewPairForm::GetRightSelected() const {
  const bool rtl = fTextDirection == TTextDirection::tdRightToLeft && !IsSubstitution();
  return Selected(rtl ? fLeft : fRight);
}

void TKerningNewPairForm::UpdateState() {
  if (IsSubstitution()) {
    lbLeftGlyph->setText("&Input:");
    lbRightGlyph->setText("&Output:");
  } else if (fTextDirection == TTextDirection::tdRightToLeft) {
    lbLeftGlyph->setText("&Second:");
    lbRightGlyph->setText("&First:");
  } else {
    lbLeftGlyph->setText("&First:");
    lbRightGlyph->setText("&Second:");
  }
  TKernListBoxItem* left = Selected(fLeft);
  TKernListBoxItem* right = Selected(fRight);
  // The name edits sit under their lists and so show the visual order, while the check below takes
  // the logical one.
  edLeftName->setText(left ? PickerText(left->GetName()) : QString());
  edRightName->setText(right ? PickerText(right->GetName()) : QString());
  bool exists = false;
  // The getters return these same two items, perhaps swapped, so testing both here also covers the
  // dereferences below.
  if (left && right) {
    // A glyph without a class yet never counts as existing.
    TGlyphClass* a = GetLeftSelected()->ClassOf(fFeatureSet);
    TGlyphClass* b = GetRightSelected()->ClassOf(fFeatureSet);
    if (a && b) {
      if (auto* pairs = dynamic_cast<TGPOSPairLookupSub*>(fSub)) {
        exists = pairs->PairExists(*a, *b);
      } else if (auto* simple = dynamic_cast<TAbstractGSUBSimpleLookupSub*>(fSub)) {
        // The probe is a local item that only carries the two classes into the comparison; it is
        // not added to the subtable.
        TGSUBSimpleItem probe(&fFeatureSet);
        probe.fInput->Add(a);
        probe.fOutput->Add(b);
        exists = simple->Items().InputExists(probe);
      }
    }
  }
  // OK needs an item on both sides and no match in the subtable. An empty list on either side
  // therefore disables it without any message.
  btnOk->setEnabled(left && right && !exists);
  lblInformation->setText(exists ? "The current selection already exists." : "");
}

// --- the new single dialog

TKerningNewSingleForm::TKerningNewSingleForm(QWidget* aOwner, TFontContainer& aFontContainer,
                                             TOpenTypeFeatureSet& aFeatureSet)
    : TQSBaseForm(aOwner), fFontContainer(aFontContainer), fFeatureSet(aFeatureSet), fTempGroup(NewTempGroup(aFeatureSet)) {
  setObjectName("KerningNewSingleForm");
  setWindowTitle("New Single Adjustment");
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  // The third type is called "Base" here and "Simple" in the pair dialog, but both stand at index
  // 2 and select the same filter value.
  CreateSide(this, *grid, 0, fSide, "", "&Filter:", "&Kind:", "&Glyph Type:",
             {"All", "Unassigned", "Base", "Ligature", "Mark", "Component"});
  // These public pointers are the same widgets as those in fSide, so either name can be used.
  edFilter = fSide.edFilter;
  cbKind = fSide.cbKind;
  cbGlyphType = fSide.cbGlyphType;
  lbGlyphs = fSide.lbGlyphs;
  layout->addLayout(grid, 1);
  AddKernDialogButtons(*this, *layout, btnOk, btnCancel, &btnHelp, "&OK", "&Cancel");
  fSide.fPainter = SidePainter(fSide, fFontContainer, *fTempGroup);
  connect(edFilter, &QLineEdit::textChanged, this, [this] { Build(true); });
  connect(cbKind, &QComboBox::currentIndexChanged, this, [this] { Build(true); });
  connect(cbGlyphType, &QComboBox::currentIndexChanged, this, [this] { Build(true); });
  // A double-click passes the same check as OK, so it cannot bring in a refused item. OK stays
  // enabled here, and a refusal is explained in a message box that leaves the dialog open.
  connect(lbGlyphs, &QAbstractItemView::doubleClicked, this, [this] {
    if (CheckSelection()) accept();
  });
  connect(btnOk, &QPushButton::clicked, this, [this] {
    if (CheckSelection()) accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnHelp, &QPushButton::clicked, this, [this] {
    if (fOnHelp) fOnHelp(cHelpNewSingle);
  });
}

// As in the pair dialog, the painter must go before fTempGroup, which is declared after fSide and
// would be destroyed first.
TKerningNewSingleForm::~TKerningNewSingleForm() { fSide.fPainter.reset(); }

void TKerningNewSingleForm::SetGlyphType(TFilterGlyphType aGlyphType) {
  // The signal is blocked, so the list is not rebuilt here. Call this before Initialize, whose
  // build reads the box.
  const QSignalBlocker block(cbGlyphType);
  cbGlyphType->setCurrentIndex(static_cast<int>(aGlyphType));
}

void TKerningNewSingleForm::Initialize(TKerningNewSingleFormStyle aStyle, bool aAllowMulti, bool aAllowClass0) {
  const TAppSettings& s = AppSettings();
  {
    const QSignalBlocker kind(cbKind), filter(edFilter);
    cbKind->setCurrentIndex(std::clamp(s.OpenTypeDesignerSingleKind, 0, 2));
    edFilter->setText(PickerText(s.OpenTypeDesignerSingleFilter));
  }
  // This must be set before Build, which passes it on to the view. Later rebuilds from the filter
  // boxes use the same value.
  fAllowClass0 = aAllowClass0;
  fStyle = aStyle;
  if (aStyle == TKerningNewSingleFormStyle::knsfItemSelect) setWindowTitle("Select Glyph or Class");
  lbGlyphs->SetMultiSelect(aAllowMulti);
  // Starts on the first row, so SetSelected has an effect only when called after Initialize.
  Build(false);
}

void TKerningNewSingleForm::Build(bool aKeepSelection) {
  RebuildSide(fSide, fFontContainer, fFeatureSet, fAllowClass0, aKeepSelection);
}

void TKerningNewSingleForm::SetSelected(TGlyphClass* aItem) {
  const int index = fSide.fView.IndexOfClass(aItem);
  // A class that is not in the view leaves the present selection alone, unlike the pair dialog,
  // which falls back to the first row.
  if (index >= 0) lbGlyphs->SetItemIndex(index);
}

void TKerningNewSingleForm::Finalize() {
  TAppSettings& s = AppSettings();
  s.OpenTypeDesignerSingleKind = cbKind->currentIndex();
  s.OpenTypeDesignerSingleFilter = edFilter->text().toStdString();
}

TKernListBoxItem* TKerningNewSingleForm::GetSelected() const {
  // The current row comes first; the selected rows are consulted only when it has no item, and the
  // first of them is then taken.
  if (TKernListBoxItem* current = fSide.fView.Items(lbGlyphs->ItemIndex())) return current;
  const std::vector<TKernListBoxItem*> items = GetSelectedItems();
  return items.empty() ? nullptr : items.front();
}

// The pointers refer to items of the view, so read them before the filter, kind or type changes
// and the list is rebuilt.
std::vector<TKernListBoxItem*> TKerningNewSingleForm::GetSelectedItems() const {
  std::vector<TKernListBoxItem*> items;
  for (int index : lbGlyphs->SelectedIndexes())
    if (TKernListBoxItem* item = fSide.fView.Items(index)) items.push_back(item);
  return items;
}

bool TKerningNewSingleForm::CheckSelection() {
  TKernListBoxItem* item = GetSelected();
  // Shows the reason and returns false, so that each refusal below is a single return statement.
  auto refuse = [this](const char* aMessage) {
    MessageDlgLocalized(aMessage, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0, this);
    return false;
  };
  if (!item) return refuse("No item selected.");
  TGlyphClass* group = item->ClassOf(fFeatureSet);
  // The subtables are compared by class, so a glyph that has no class yet cannot be in any of
  // them.
  if (!group) return true;
  if (fSubSingle) {
    TGPOSSingleList& singles = fSubSingle->Items();
    for (int i = 0; i < singles.Count(); ++i)
      if (singles[i]->fGlyphClass == group) return refuse("This glyph/group already exists.");
  }
  // Each check runs only if the caller set its subtable field, so with none set any item is
  // accepted.
  if (fSubMark && fSubMark->fMarks->Contains(group)) return refuse("This mark glyph/group already exists.");
  if (fSubBase && fSubBase->fBases->Contains(group)) return refuse("This base glyph/group already exists.");
  return true;
}

}  // namespace vf
