/*
 * Builds and drives a modal editor for a tag table, shown as a list in which row i stands for
 * entry i. Adding, deleting and moving change the table first and then rebuild the rows through
 * FillRows, which ends in UpdateControls; that method derives the selected entry, the swatch, the
 * name field and the enabled actions from the list's selection. Colour and name edits go straight
 * into the selected entry without a rebuild. fUpdating marks changes made by the code itself, so
 * that they are not taken for user edits.
 */
#include "app/tagsform.h"

#include <QColorDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

#include "app/imagelists.h"
#include "font/fontcontainer.h"
#include "fontdata/tagsettings.h"
#include "foundation/ui/colordialog.h"
#include "foundation/ui/controlhelpers.h"
#include "foundation/ui/guimetrics.h"

namespace vf {

namespace {

// Opaque ARGB: a new tag starts with this colour, and the disabled colour button shows it while no
// row is selected.
constexpr TAlphaColor kNavy = 0xFF000080;
// The toolbar images in the shared image list.
constexpr int kImageAdd = 141, kImageDelete = 142, kImageUp = 143, kImageDown = 144;

QColor TagQColor(TAlphaColor aColor) { return QColor::fromRgba(aColor); }

// The "Color" column: a swatch as wide as the row is high and two thirds as
// high, outlined black, centred in the cell.
class TTagColorDelegate : public QStyledItemDelegate {
public:
  TTagColorDelegate(TTagsForm& aForm, QObject* aParent) : QStyledItemDelegate(aParent), fForm(aForm) {}
  // Reads the colour from the table at paint time, with the row as index. The list items hold no
  // colour of their own, so a new colour needs a repaint only.
  void paint(QPainter* aPainter, const QStyleOptionViewItem& aOption, const QModelIndex& aIndex) const override {
    QStyleOptionViewItem option(aOption);
    initStyleOption(&option, aIndex);
    // With the text gone, the style draws just the background and the selection; the swatch goes
    // on top.
    option.text.clear();
    option.widget->style()->drawControl(QStyle::CE_ItemViewItem, &option, aPainter, option.widget);
    // The list can briefly have more rows than the table, between a deletion and the rebuild that
    // follows it.
    if (aIndex.row() < 0 || aIndex.row() >= fForm.Tags().Count()) return;
    const QRect content = aOption.rect.adjusted(0, 0, -1, -1);
    const int height = content.height();
    // A row 19 pixels high leaves a content height of 18 and gives a swatch of 18 by 12.
    // Multiplying before dividing keeps the integer result exact to the pixel.
    QRect swatch(0, 0, height, height * 2 / 3);
    swatch.moveCenter(content.center());
    aPainter->save();
    aPainter->setPen(Qt::black);
    aPainter->setBrush(TagQColor(fForm.Tags().Items(aIndex.row()).TagColor()));
    aPainter->drawRect(swatch);
    aPainter->restore();
  }

private:
  TTagsForm& fForm;
};

// A swatch image for the colour button.
QIcon SwatchIcon(const QColor& aColor, const QSize& aSize, qreal aRatio) {
  // The pixmap is sized in device pixels and then painted in logical ones: 40 by 14 at ratio 2
  // allocates 80 by 28, and the drawing code below stays the same.
  QPixmap pixmap(aSize * aRatio);
  pixmap.setDevicePixelRatio(aRatio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(Qt::black);
  painter.setBrush(aColor);
  // The half-pixel offset centres the one-pixel outline on whole pixels at ratio 1, and the size
  // less one keeps the right and bottom edges inside the pixmap.
  painter.drawRect(QRectF(0.5, 0.5, aSize.width() - 1, aSize.height() - 1));
  painter.end();
  // A disabled button shows its colour too.
  QIcon icon;
  icon.addPixmap(pixmap, QIcon::Normal);
  icon.addPixmap(pixmap, QIcon::Disabled);
  return icon;
}

}  // namespace

TTagsForm::TTagsForm(QWidget* aOwner) : TQSBaseForm(aOwner), fTags(std::make_unique<TTagSettings>()) {
  setObjectName("TagsForm");
  setWindowTitle("Tags Options");
  tbTags = new QToolBar(this);
  tbTags->setObjectName("tbTags");
  tbTags->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  acAdd = tbTags->addAction("Add...");
  acAdd->setObjectName("acAdd");
  acAdd->setToolTip("Add tag");
  acDelete = tbTags->addAction("Delete");
  acDelete->setObjectName("acDelete");
  acDelete->setToolTip("Delete the selected tag");
  acMoveUp = tbTags->addAction("Move &Up");
  acMoveUp->setObjectName("acMoveUp");
  acMoveUp->setToolTip("Move the selected tag up");
  acMoveDown = tbTags->addAction("Move &Down");
  acMoveDown->setObjectName("acMoveDown");
  acMoveDown->setToolTip("Move the selected tag down");

  lvTags = new QTreeWidget(this);
  lvTags->setObjectName("lvTags");
  lvTags->setColumnCount(2);
  lvTags->setHeaderLabels({"Color", "Name"});
  lvTags->setHeaderHidden(true);
  lvTags->setRootIsDecorated(false);
  lvTags->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvTags->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvTags->setAllColumnsShowFocus(true);
  lvTags->setTextElideMode(Qt::ElideRight);
  lvTags->setUniformRowHeights(true);
  lvTags->setColumnWidth(0, 30);
  lvTags->setColumnWidth(1, 325);
  lvTags->header()->setStretchLastSection(true);
  // The view does not take ownership of a delegate, so lvTags is made its parent and deletes it.
  lvTags->setItemDelegateForColumn(0, new TTagColorDelegate(*this, lvTags));
  lvTags->setMinimumSize(370, 220);

  btnColor = new QPushButton(this);
  QPushButton* colorButton = btnColor;
  colorButton->setObjectName("btnColor");
  colorButton->setToolTip("Color");
  colorButton->setIconSize(QSize(40, 14));
  cbName = new QComboBox(this);
  cbName->setObjectName("cbName");
  cbName->setEditable(true);
  // Typing a name of one's own and pressing Enter must not add it to the suggestions.
  cbName->setInsertPolicy(QComboBox::NoInsert);
  cbName->addItems({"Important", "Incomplete", "Completed", "Review", "Workspace"});
  cbName->setCurrentIndex(-1);
  cbName->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* editRow = new QHBoxLayout;
  editRow->addWidget(colorButton);
  editRow->addWidget(cbName, 1);

  btnOK = CreateDialogButton(this, "&OK", "btnOK", true);
  btnCancel = CreateDialogButton(this, "&Cancel", "btnCancel");

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tbTags);
  layout->addWidget(lvTags, 1);
  layout->addLayout(editRow);
  layout->addLayout(DialogButtonRow({btnOK, btnCancel}));

  connect(acAdd, &QAction::triggered, this, [this] { AddTagClick(); });
  connect(acDelete, &QAction::triggered, this, [this] { DeleteClick(); });
  connect(acMoveUp, &QAction::triggered, this, [this] { MoveUpClick(); });
  connect(acMoveDown, &QAction::triggered, this, [this] { MoveDownClick(); });
  connect(lvTags, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateControls(); });
  connect(colorButton, &QPushButton::clicked, this, [this] {
    if (!fSelectedTag) return;
    QColorDialog dialog(this);
    if (ExecuteColorDialog(dialog, TagQColor(fSelectedTag->TagColor()))) SetSelectedTagColor(dialog.currentColor());
  });
  connect(cbName, &QComboBox::editTextChanged, this, [this](const QString& aText) {
    // UpdateControls also sets this text, under fUpdating; only typing or picking a name may reach
    // the entry.
    if (fUpdating || !fSelectedTag) return;
    fSelectedTag->SetTagDescription(aText.toStdString());
    const int row = fSelectedTag->ItemIndex();
    // Only this one cell is changed. A rebuild through FillRows would set the edit text again and
    // throw the cursor to its end at each keystroke.
    if (QTreeWidgetItem* item = lvTags->topLevelItem(row)) item->setText(1, aText);
  });
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  ApplyImages();
  ApplySystemFontToControl(this, 0);
  UpdateControls();
}

// Defined here because the header only forward-declares TTagSettings, and unique_ptr needs the
// complete type to delete it.
TTagsForm::~TTagsForm() = default;

// The swatch is a pixmap made for one device pixel ratio, so a move to another screen has it drawn
// anew along with the toolbar images.
bool TTagsForm::event(QEvent* aEvent) {
  if (aEvent->type() == QEvent::ScreenChangeInternal) {
    ApplyImages();
    UpdateControls();
  }
  return TQSBaseForm::event(aEvent);
}

void TTagsForm::ApplyImages() {
  const TImageList& icons = dm().ilIcons16;
  acAdd->setIcon(icons.Icon(kImageAdd));
  acDelete->setIcon(icons.Icon(kImageDelete));
  acMoveUp->setIcon(icons.Icon(kImageUp));
  acMoveDown->setIcon(icons.Icon(kImageDown));
  tbTags->setIconSize(QSize(16, 16));
}

void TTagsForm::Initialize(TFontContainer* aFontContainer) {
  fFontContainer = aFontContainer;
  // Without a container the table keeps what it held before, which after construction is the
  // default content.
  if (aFontContainer) fTags->Assign(aFontContainer->Tags());
  fTags->RebuildIds();
  FillRows({});
}

// Rebuilds all rows from the table. Each change to the number or order of entries must end here,
// since fSelectedTag may point to a removed or moved entry until UpdateControls sets it again.
void TTagsForm::FillRows(const std::vector<int>& aSelectRows) {
  fUpdating = true;
  fTags->RebuildIds();
  lvTags->clear();
  QList<QTreeWidgetItem*> items;
  for (int i = 0; i < fTags->Count(); ++i) {
    auto* item = new QTreeWidgetItem;
    item->setText(1, QString::fromStdString(fTags->Items(i).TagDescription()));
    items << item;
  }
  lvTags->addTopLevelItems(items);
  for (const int row : aSelectRows)
    if (QTreeWidgetItem* item = lvTags->topLevelItem(row)) item->setSelected(true);
  // NoUpdate moves the keyboard's current row and leaves the selection made above as it is.
  if (!aSelectRows.empty()) lvTags->setCurrentItem(lvTags->topLevelItem(aSelectRows.front()), 0,
                                                   QItemSelectionModel::NoUpdate);
  fUpdating = false;
  UpdateControls();
}

// The rows come in ascending order. UpdateControls relies on it to take the topmost row as the
// selected tag, and DeleteClick to delete from the end.
std::vector<int> TTagsForm::SelectedRows() const {
  std::vector<int> rows;
  for (int i = 0; i < lvTags->topLevelItemCount(); ++i)
    if (lvTags->topLevelItem(i)->isSelected()) rows.push_back(i);
  return rows;
}

void TTagsForm::UpdateControls() {
  // Selection signals can call this method while FillRows is still at work, so the earlier value
  // is put back at the end instead of false.
  const bool wasUpdating = fUpdating;
  fUpdating = true;
  const std::vector<int> rows = SelectedRows();
  fSelectedTag = rows.empty() || rows.front() >= fTags->Count() ? nullptr : &fTags->Items(rows.front());
  const QSize swatch = btnColor->iconSize();
  if (fSelectedTag) {
    btnColor->setEnabled(true);
    btnColor->setIcon(SwatchIcon(TagQColor(fSelectedTag->TagColor()), swatch, devicePixelRatioF()));
    cbName->setEnabled(true);
    cbName->setEditText(QString::fromStdString(fSelectedTag->TagDescription()));
    // Several rows can be selected, but a move needs exactly one. With three tags and row 2
    // selected, 2 > 0 allows moving up and 2 < 2 forbids moving down.
    const bool single = rows.size() == 1;
    acMoveUp->setEnabled(single && rows.front() > 0);
    acMoveDown->setEnabled(single && rows.front() < fTags->Count() - 1);
  } else {
    btnColor->setEnabled(false);
    btnColor->setIcon(SwatchIcon(TagQColor(kNavy), swatch, devicePixelRatioF()));
    cbName->setEnabled(false);
    cbName->setEditText(QString());
    acMoveUp->setEnabled(false);
    acMoveDown->setEnabled(false);
  }
  acDelete->setEnabled(!rows.empty());
  fUpdating = wasUpdating;
}

void TTagsForm::SetSelectedTagColor(const QColor& aColor) {
  if (fUpdating || !fSelectedTag || !aColor.isValid()) return;
  // Forces the alpha to full: 0x80FF0000 is stored as 0xFFFF0000.
  fSelectedTag->SetTagColor(aColor.rgba() | 0xFF000000u);
  UpdateControls();
  lvTags->viewport()->update();
}

void TTagsForm::AddTagClick() {
  TTagEntry& entry = fTags->AddTag();
  entry.SetTagColor(kNavy);
  entry.SetTagDescription("Tag");
  // Selects the last row as the new one, which relies on AddTag appending its entry. The scrolling
  // has to wait until this call has created the row.
  FillRows({fTags->Count() - 1});
  lvTags->scrollToItem(lvTags->topLevelItem(fTags->Count() - 1));
}

void TTagsForm::DeleteClick() {
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  // Goes from the highest row to the lowest, because each deletion shifts the rows behind it. With
  // rows 1 and 3 selected, deleting 1 first would turn 3 into 2 and the wrong tag would go.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) fTags->Delete(*row);
  FillRows({});
}

// Swaps the selected tag with its neighbour and lets the selection follow it: row 2 with -1
// exchanges 2 and 1 and selects 1. The limits are tested here as well because the public click
// methods can be called whatever the actions' enabled state.
void TTagsForm::Move(int aDelta) {
  const std::vector<int> rows = SelectedRows();
  if (rows.size() != 1) return;
  const int from = rows.front(), to = from + aDelta;
  if (to < 0 || to >= fTags->Count()) return;
  fTags->Exchange(from, to);
  FillRows({to});
}

void TTagsForm::MoveUpClick() { Move(-1); }
void TTagsForm::MoveDownClick() { Move(1); }

bool ShowTagsDialog(QWidget* aOwner, TFontContainer& aFontContainer, TTagSettings& aTags) {
  TTagsForm form(aOwner);
  form.Initialize(&aFontContainer);
  if (form.exec() != QDialog::Accepted) return false;
  form.Finalize();
  // The copy is made while the form still exists, as Tags() refers to the form's own table. On
  // cancel aTags stays untouched.
  aTags.Assign(form.Tags());
  return true;
}

}  // namespace vf
