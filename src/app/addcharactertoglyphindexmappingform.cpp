/*
 * Lets the user pick a character from two linked lists: the current Unicode block on the left
 * decides which named characters appear on the right, next to their glyph index in the font. The
 * first show fills both lists; after that, a change of the current block rebuilds the characters
 * through the signal connected in the constructor. Rows carry a hidden integer in column 0, and
 * lookups use that instead of the visible text. The first fill reads both the font and the preset
 * character, so they must be set before the dialog is shown.
 */
#include "app/addcharactertoglyphindexmappingform.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

#include "font/fontcontainer.h"
#include "foundation/codepointnotation.h"
#include "foundation/unicodereferencedata.h"
#include "foundation/ui/guimetrics.h"

namespace vf {

namespace {

// In lvBlocks rows this role holds an index into UnicodeBlocks(), in lvCharacters rows a code
// point, so a value read through it has to be interpreted by the list it came from.
constexpr int kCharacterChooserCodePointRole = Qt::UserRole;

QTreeWidget* NewCharacterChooserList(QWidget* aParent, const char* aName, const QStringList& aColumns) {
  auto* list = new QTreeWidget(aParent);
  list->setObjectName(aName);
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setAllColumnsShowFocus(true);
  list->setHeaderLabels(aColumns);
  list->header()->setStretchLastSection(true);
  return list;
}

// The number columns as wide as their widest text, the name taking the rest.
void SizeCharacterChooserColumns(QTreeWidget* aList, const QString& aWidest0, const QString& aWidest1) {
  const QFontMetrics metrics(aList->font());
  const int padding = 2 * metrics.horizontalAdvance(u'M');
  aList->setColumnWidth(0, metrics.horizontalAdvance(aWidest0) + padding);
  aList->setColumnWidth(1, metrics.horizontalAdvance(aWidest1) + padding);
}

// Selects the row and scrolls so that it sits in the middle of the list.
void SelectCharacterChooserRow(QTreeWidget* aList, QTreeWidgetItem* aItem) {
  aList->setCurrentItem(aItem);
  aList->scrollToItem(aItem, QAbstractItemView::PositionAtCenter);
}

}  // namespace

TAddCharacterToGlyphIndexMappingForm::TAddCharacterToGlyphIndexMappingForm(QWidget* aOwner) : TQSBaseForm(aOwner) {
  setObjectName("AddCharacterToGlyphIndexMappingForm");
  setWindowTitle("Select Character");
  resize(640, 440);
  lvBlocks = NewCharacterChooserList(this, "lvBlocks", {"Start", "Stop", "Name"});
  lvCharacters = NewCharacterChooserList(this, "lvCharacters", {"Value", "Glyph", "Name"});
  auto* blocksLabel = new QLabel("Unicode &Blocks", this);
  blocksLabel->setBuddy(lvBlocks);
  auto* charactersLabel = new QLabel("&Characters", this);
  charactersLabel->setBuddy(lvCharacters);
  btnOK = new QPushButton("OK", this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);
  btnHelp = new QPushButton("&Help", this);
  auto* lists = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addWidget(blocksLabel);
  left->addWidget(lvBlocks, 1);
  auto* right = new QVBoxLayout;
  right->addWidget(charactersLabel);
  right->addWidget(lvCharacters, 1);
  lists->addLayout(left, 1);
  lists->addLayout(right, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnHelp);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(lists, 1);
  layout->addLayout(buttons);
  connect(lvBlocks, &QTreeWidget::currentItemChanged, this, [this] { FillCharacters(); });
  connect(lvCharacters, &QTreeWidget::itemDoubleClicked, this, [this] {
    // Finalize reads the selection, so a double click closes the dialog only when exactly one row
    // is selected.
    if (lvCharacters->selectedItems().size() == 1) accept();
  });
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  ApplySystemFontToControl(this, 0);
}

void TAddCharacterToGlyphIndexMappingForm::Initialize(TFontContainer* aFontContainer) {
  fFontContainer = aFontContainer;
}

void TAddCharacterToGlyphIndexMappingForm::showEvent(QShowEvent* aEvent) {
  // The flag keeps a second show from rebuilding the lists and losing the user's place. A preset
  // changed after the first show therefore takes effect only through a direct call of FillLists.
  if (!fFilled) FillLists();
  TQSBaseForm::showEvent(aEvent);
}

void TAddCharacterToGlyphIndexMappingForm::keyPressEvent(QKeyEvent* aEvent) {
  if (aEvent->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  TQSBaseForm::keyPressEvent(aEvent);
}

void TAddCharacterToGlyphIndexMappingForm::FillLists() {
  // Set here and not in showEvent, so that a direct call also stops the next show from filling
  // again.
  fFilled = true;
  // The last Unicode code point stands in for the widest value, and 65535, the highest 16-bit
  // index, for the widest glyph number.
  const QString widestCodePoint = QString::fromStdString(CodePointToStr(0x10FFFF));
  SizeCharacterChooserColumns(lvBlocks, widestCodePoint, widestCodePoint);
  SizeCharacterChooserColumns(lvCharacters, widestCodePoint, QStringLiteral("65535"));
  const TUnicodeBlocks& blocks = UnicodeBlocks();
  {
    // Keeps clear() and the inserts from running FillCharacters on a half-built list. The
    // blocker's scope ends before the first block is made current, because that change is meant to
    // be signalled.
    const QSignalBlocker blocker(lvBlocks);
    lvBlocks->clear();
    for (int i = 0; i < blocks.Count(); ++i) {
      const TUnicodeBlock* block = blocks.Items(i);
      auto* item = new QTreeWidgetItem(lvBlocks, {QString::fromStdString(CodePointToStr(block->StartCode)),
                                                  QString::fromStdString(CodePointToStr(block->EndCode)),
                                                  QString::fromStdString(block->BlockName)});
      item->setData(0, kCharacterChooserCodePointRole, i);
    }
  }
  if (lvBlocks->topLevelItemCount() > 0) lvBlocks->setCurrentItem(lvBlocks->topLevelItem(0));
  // Needed when no change of the current block was signalled, as with an empty block list; the
  // character list is then simply left empty.
  FillCharacters();
  // Starts with no character chosen, so that OK without a pick yields -1 in Finalize.
  lvCharacters->setCurrentItem(nullptr);
  lvCharacters->clearSelection();
  // Zero is a valid code point, so only a negative preset means none.
  if (SelectedCharacter >= 0) ShowCharacter(SelectedCharacter);
}

void TAddCharacterToGlyphIndexMappingForm::FillCharacters() {
  lvCharacters->clear();
  const QTreeWidgetItem* current = lvBlocks->currentItem();
  if (!current) return;
  const TUnicodeBlock* block = UnicodeBlocks().Items(current->data(0, kCharacterChooserCodePointRole).toInt());
  const TUnicodeNames& names = UnicodeNames();
  // The names are sorted by code point: start at the block's first one.
  int lo = 0, hi = names.Count();
  // Names before lo are below StartCode and names from hi on are not. With values 65, 66, 97, 98
  // and StartCode 97, mid 2 sets hi to 2, then mid 1 sets lo to 2, the position of 97. If every
  // name is below StartCode, lo ends at Count() and no row is added.
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (names.Items(mid)->UnicodeValue < block->StartCode) lo = mid + 1; else hi = mid;
  }
  QList<QTreeWidgetItem*> rows;
  // EndCode belongs to the block. Code points without an entry in UnicodeNames() get no row.
  for (int i = lo; i < names.Count() && names.Items(i)->UnicodeValue <= block->EndCode; ++i) {
    const TUnicodeMapping* mapping = names.Items(i);
    QString glyph;
    TGlyphContainer* found = nullptr;
    // The glyph text stays empty when no font is set or the lookup finds no glyph; the row is
    // still added and can be chosen.
    if (fFontContainer && fFontContainer->GlyphByCodepoint(mapping->UnicodeValue, found) && found)
      glyph = QString::number(fFontContainer->IndexOf(found));
    auto* item = new QTreeWidgetItem({QString::fromStdString(CodePointToStr(mapping->UnicodeValue)), glyph,
                                      QString::fromStdString(mapping->UnicodeName)});
    item->setData(0, kCharacterChooserCodePointRole, mapping->UnicodeValue);
    rows << item;
  }
  // The rows are built without a parent and inserted in one call, which spares the view an update
  // per row. The tree owns them from here on.
  lvCharacters->addTopLevelItems(rows);
}

// The block has to be selected first: its change signal refills lvCharacters, and the second loop
// then searches the new rows. If no block contains the code point, the current block's rows are
// searched and the selection may stay empty.
void TAddCharacterToGlyphIndexMappingForm::ShowCharacter(int32_t aCodePoint) {
  const TUnicodeBlocks& blocks = UnicodeBlocks();
  // Runs backwards, so of several blocks containing the code point the last one in the list is
  // taken.
  for (int row = lvBlocks->topLevelItemCount() - 1; row >= 0; --row) {
    QTreeWidgetItem* item = lvBlocks->topLevelItem(row);
    if (!blocks.Items(item->data(0, kCharacterChooserCodePointRole).toInt())->Contains(aCodePoint)) continue;
    SelectCharacterChooserRow(lvBlocks, item);
    break;
  }
  for (int row = 0; row < lvCharacters->topLevelItemCount(); ++row) {
    QTreeWidgetItem* item = lvCharacters->topLevelItem(row);
    if (item->data(0, kCharacterChooserCodePointRole).toInt() == aCodePoint) {
      SelectCharacterChooserRow(lvCharacters, item);
      // Finalize looks at the selection, not at the current row, so the row is selected
      // explicitly.
      item->setSelected(true);
      break;
    }
  }
}

// Overwrites the preset, so a caller that needs the old value must keep it. Call it while the
// lists still hold the user's choice.
void TAddCharacterToGlyphIndexMappingForm::Finalize() {
  const QList<QTreeWidgetItem*> selected = lvCharacters->selectedItems();
  SelectedCharacter = selected.isEmpty() ? -1 : selected.first()->data(0, kCharacterChooserCodePointRole).toInt();
}

}  // namespace vf
