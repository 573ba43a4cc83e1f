/*
 * Builds the page's controls and keeps them in step with fSingle, the active single adjustment
 * data. User changes go through Edit, which hands a closure to the fUpdate callback unless fIsBusy
 * reports a running update; the spin boxes get there by way of ApplyValues. RefreshPage works in
 * the opposite direction: it reads the change flags left in the data and brings the list, combo
 * and values up to date. EditMask decides which of the four numbers accept input, here and for
 * drags in the picture.
 */
#include "ui/designer/designersinglepage.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>

#include "font/glyphcontainer.h"
#include "fontdata/gposvalues.h"
#include "layout/glyphclass.h"
#include "layout/lookups/gpossinglelookup.h"
#include "ui/designer/activesingledata.h"
#include "ui/designer/glyphlistbox.h"

namespace vf {

TDesignerSinglePage::TDesignerSinglePage(TActiveGPOSSingleData& aData, QWidget* aParent)
    : TDesignerEditorPage(aData, "tsSingle", aParent), fSingle(aData) {
  // This call comes first because the code below uses fListPanel and fVisualArea as parents and
  // casts their layouts to QBoxLayout without a check.
  MakeSplitPage(*this, "Single", fListPanel, fVisualArea);
  auto* lists = static_cast<QBoxLayout*>(fListPanel->layout());
  tbSingles = new QToolBar(fListPanel);
  tbSingles->setObjectName("tbSingles");
  acSingleAdd = tbSingles->addAction("Add...");
  acSingleAdd->setObjectName("acSingleAdd");
  acSingleDelete = tbSingles->addAction("Delete");
  acSingleDelete->setObjectName("acSingleDelete");
  lists->addWidget(tbSingles);
  edFilterSingle = new QLineEdit(fListPanel);
  edFilterSingle->setObjectName("edFilterSingle");
  edFilterSingle->setClearButtonEnabled(true);
  lists->addWidget(edFilterSingle);
  lbKerningSingle = AddList(fListPanel, "lbKerningSingle");
  lbKerningSingle->SetItemHeight(32);
  lbKerningSingle->installEventFilter(this);

  auto* header = new QWidget(fVisualArea);
  header->setObjectName("pnlSingleHeader");
  auto* column = new QVBoxLayout(header);
  column->setContentsMargins(4, 2, 4, 2);
  auto* row = new QHBoxLayout;
  lblGlyph = PageLabel("lblGlyph", "&Glyph:", header);
  cmbSingle = new QComboBox(header);
  cmbSingle->setObjectName("cmbSingle");
  cmbSingle->setMinimumContentsLength(12);
  cmbSingle->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  lblGlyph->setBuddy(cmbSingle);
  row->addWidget(lblGlyph);
  row->addWidget(cmbSingle);
  row->addStretch(1);
  column->addLayout(row);

  auto* values = new QHBoxLayout;
  auto* grid = new QGridLayout;
  seSingleXAdvance = PageSpin("seSingleXAdvance", header);
  seSingleYAdvance = PageSpin("seSingleYAdvance", header);
  seSingleXPlacement = PageSpin("seSingleXPlacement", header);
  seSingleYPlacement = PageSpin("seSingleYPlacement", header);
  // Captions and spin boxes share one index, so both arrays must keep the same order. Each & marks
  // a shortcut letter (X, Y, P, T) that moves the focus to the label's buddy.
  const char* captions[] = {"&XAdvance", "&YAdvance", "X&Placement", "YPlacemen&t"};
  QSpinBox* spins[] = {seSingleXAdvance, seSingleYAdvance, seSingleXPlacement, seSingleYPlacement};
  for (int c = 0; c < 4; ++c) {
    auto* label = new QLabel(captions[c], header);
    label->setBuddy(spins[c]);
    grid->addWidget(label, 0, c);
    grid->addWidget(spins[c], 1, c);
    // valueChanged also fires when code sets a number; Edit drops the call as long as fIsBusy
    // returns true.
    connect(spins[c], &QSpinBox::valueChanged, this, [this] { ApplyValues(); });
  }
  values->addLayout(grid);
  auto* buttons = new QVBoxLayout;
  cbSingleHideUnused = new QCheckBox("Disable Unused Settings", header);
  cbSingleHideUnused->setObjectName("cbSingleHideUnused");
  btnSingleReset = new QPushButton("Reset", header);
  btnSingleReset->setObjectName("btnSingleReset");
  btnSingleClear = new QPushButton("Clear", header);
  btnSingleClear->setObjectName("btnSingleClear");
  for (QPushButton* b : {btnSingleReset, btnSingleClear}) b->setAutoDefault(false);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addWidget(btnSingleReset);
  buttonRow->addWidget(btnSingleClear);
  buttons->addWidget(cbSingleHideUnused);
  buttons->addLayout(buttonRow);
  values->addLayout(buttons);
  values->addStretch(1);
  column->addLayout(values);
  static_cast<QBoxLayout*>(fVisualArea->layout())->addWidget(header);

  connect(edFilterSingle, &QLineEdit::textChanged, this, [this] { FilterChanged(); });
  connect(acSingleAdd, &QAction::triggered, this, [this] {
    if (fOnAddSingle && fSingle.SubTable()) fOnAddSingle();
  });
  connect(acSingleDelete, &QAction::triggered, this, [this] {
    if (fSingle.fSingle) Edit([this] { fSingle.DeleteSingle(); });
  });
  // activated is emitted only for a choice by the user, so the setCurrentIndex calls in
  // RefreshPage do not come back here as edits.
  connect(cmbSingle, &QComboBox::activated, this, [this](int aIndex) {
    auto* glyph = static_cast<TGlyphContainer*>(cmbSingle->itemData(aIndex).value<void*>());
    Edit([&] { fSingle.SetGlyph(glyph); });
  });
  connect(btnSingleReset, &QPushButton::clicked, this, [this] { Edit([this] { fSingle.ResetValues(); }); });
  connect(btnSingleClear, &QPushButton::clicked, this, [this] { Edit([this] { fSingle.ClearValues(); }); });
  connect(cbSingleHideUnused, &QCheckBox::clicked, this, [this] { Edit([this] { fSingle.ForceHideSettingsFlag(); }); });
}

// Drops the change silently while busy or when no fUpdate is installed. The closure may refer to
// locals of its caller, as the cmbSingle handler's does, so fUpdate has to run it before
// returning.
void TDesignerSinglePage::Edit(const std::function<void()>& aEdit) {
  if ((fIsBusy && fIsBusy()) || !fUpdate) return;
  fUpdate(aEdit);
}

uint16_t TDesignerSinglePage::EditMask() const {
  if (!fSingle.ValidSingle() || !fSingle.Value() || !fSingle.IsMaster()) return 0;
  // With the box checked, only coordinates in the subtable's combined format stay editable: 0x0005
  // leaves X placement and X advance. A combined format of 0 falls through to 0x000F, so a
  // subtable that uses no coordinate yet does not lock all four edits.
  if (cbSingleHideUnused->isChecked())
    if (TGPOSSingleLookupSub* sub = fSingle.SubTable())
      if (const auto used = static_cast<uint16_t>(sub->Items().CombinedValueFormats().Bits() & 0x000F)) return used;
  return 0x000F;
}

void TDesignerSinglePage::RefreshPage() {
  const TSingleDataChanges changes = fSingle.fRequiredAdditionalUpdatesUI;
  // Without the rebuild flag the list keeps its present objects and only the selection is passed
  // on again.
  if (changes.Contains(TSingleDataChange::sdcRebuildSingleListBox)) RebuildList();
  else ShowItems(*lbKerningSingle, lbKerningSingle->Objects(), fSingle.fSingle);
  if (changes.Contains(TSingleDataChange::sdcRebuildSingleCombo)) {
    FillGlyphCombo(*cmbSingle, fSingle.GlyphClass(), nullptr);
    // Index 0 is the fallback; the search below replaces it if the combo holds the active glyph.
    if (cmbSingle->count() > 0) cmbSingle->setCurrentIndex(0);
  }
  if (changes.Contains(TSingleDataChange::sdcGlyph) || changes.Contains(TSingleDataChange::sdcRebuildSingleCombo)) {
    const int index = cmbSingle->findData(QVariant::fromValue<void*>(fSingle.Glyph()));
    if (index >= 0) cmbSingle->setCurrentIndex(index);
  }
  // The hide setting counts as well, because it changes EditMask and with it which spin boxes are
  // enabled.
  if (fSingle.RequiredUpdatesUI().Contains(TCommonDataChange::cdcRepaintEditArea) ||
      changes.Contains(TSingleDataChange::sdcHideSettings) || changes.Contains(TSingleDataChange::sdcGlyph) ||
      changes.Contains(TSingleDataChange::sdcValue))
    ShowValues();
  const bool selected = fSingle.fSingle != nullptr;
  cmbSingle->setEnabled(selected);
  cbSingleHideUnused->setEnabled(selected);
  btnSingleReset->setEnabled(fSingle.ValidSingle());
  btnSingleClear->setEnabled(fSingle.ValidSingle());
  acSingleAdd->setEnabled(fSingle.SubTable() != nullptr);
  acSingleDelete->setEnabled(selected);
}

void TDesignerSinglePage::RebuildList() {
  const std::string filter = edFilterSingle->text().trimmed().toStdString();
  // With an empty filter or no callback glyph stays null and the loop takes each item. Otherwise
  // an adjustment needs a class that contains the glyph.
  TGlyphContainer* glyph = !filter.empty() && fFindGlyph ? fFindGlyph(filter) : nullptr;
  std::vector<void*> items;
  items.reserve(static_cast<size_t>(fSingle.ItemCount()));
  // A text that names no glyph lists every adjustment.
  for (int i = 0; i < fSingle.ItemCount(); ++i) {
    TGPOSSingle* single = fSingle.Item(i);
    if (!glyph || (single->fGlyphClass && single->fGlyphClass->ContainsGlyph(glyph))) items.push_back(single);
  }
  ShowItems(*lbKerningSingle, std::move(items), fSingle.fSingle);
}

void TDesignerSinglePage::ShowValues() {
  QSpinBox* spins[] = {seSingleXAdvance, seSingleYAdvance, seSingleXPlacement, seSingleYPlacement};
  const TOTGPOSValue* value = fSingle.Value();
  if (!fSingle.ValidSingle() || !value) {
    for (QSpinBox* spin : spins) SetSpin(spin, 0, false);
  } else {
    const uint16_t mask = EditMask();
    const int shown[] = {value->fXAdvance, value->fYAdvance, value->fXPlacement, value->fYPlacement};
    // These follow the order of the spin boxes, advances first, although the placements have the
    // lower bits. A mask of 0x0005 enables spins[2] and spins[0]; a disabled spin box still shows
    // its number.
    const uint16_t bits[] = {0x0004, 0x0008, 0x0001, 0x0002};
    for (int i = 0; i < 4; ++i) SetSpin(spins[i], shown[i], (mask & bits[i]) != 0);
  }
  lbKerningSingle->InvalidateItems();
}

void TDesignerSinglePage::FilterChanged() {
  if (fIsBusy && fIsBusy()) return;
  Edit([this] {
    RebuildList();
    // A negative index means the filtered list has no current row. The selection then moves to the
    // first row left, or to none when the list is empty.
    if (lbKerningSingle->ItemIndex() < 0) {
      if (lbKerningSingle->Count() > 0) {
        lbKerningSingle->SetItemIndex(0);
        fSingle.SetSingle(static_cast<TGPOSSingle*>(lbKerningSingle->Object(0)));
      } else {
        fSingle.SetSingle(nullptr);
      }
    }
    fSingle.ForceRepaint();
  });
}

void TDesignerSinglePage::ApplyValues() {
  if (!fSingle.ValidSingle() || !fSingle.Value()) return;
  Edit([this] {
    // All four numbers are written even if one changed; the others go back as displayed.
    fSingle.SetValueCoord(SpinValue(seSingleXAdvance), SpinValue(seSingleYAdvance), SpinValue(seSingleXPlacement),
                          SpinValue(seSingleYPlacement));
  });
}

bool TDesignerSinglePage::eventFilter(QObject* aWatched, QEvent* aEvent) {
  if (aWatched == lbKerningSingle && aEvent->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(aEvent);
    if (key->key() == Qt::Key_Delete) {
      // Going through the action respects its enabled state: trigger does nothing on a disabled
      // action, though the key is still consumed.
      acSingleDelete->trigger();
      return true;
    }
    if (key->key() == Qt::Key_Insert) {
      acSingleAdd->trigger();
      return true;
    }
  }
  return TDesignerEditorPage::eventFilter(aWatched, aEvent);
}

void TDesignerSinglePage::ItemClicked(TGlyphListBox& aList, int aIndex) {
  auto* single = static_cast<TGPOSSingle*>(aList.Object(aIndex));
  if (!single || single == fSingle.fSingle || !fUpdate) return;
  fUpdate([&] { fSingle.SetSingle(single); });
}

}  // namespace vf
