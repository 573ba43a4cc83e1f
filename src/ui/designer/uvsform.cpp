/*
 * Lets the user edit a list of Unicode variation sequences in a table, with a second small dialog
 * for the values of one sequence. Edits go straight into the list behind fUniVarSequences, and
 * UpdateRows then rebuilds the table from it, so a row's position is also the index of its
 * sequence. Adding and modifying share RunAddForm, which reads the small dialog's fields once it
 * is accepted. Loading goes through a temporary list and replaces the current one only on success.
 * The row delegate paints the glyph outlines, looking each glyph up in the same list while
 * painting.
 */
#include "ui/designer/uvsform.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/univarsequences.h"
#include "fontdata/globalmetrics.h"
#include "foundation/appsettings.h"
#include "foundation/codepointnotation.h"
#include "foundation/snippets.h"
#include "foundation/textconv.h"
#include "foundation/ui/guimetrics.h"
#include "outline/drawitdirect.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "platform/drawing.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"

namespace vf {

namespace {

// Both dialogs hand this number to fOnHelp when Help is clicked; without a handler the button does
// nothing.
constexpr int cUVSHelpContext = 358;
constexpr TNumberSnippetRec sFormUVSInfo{"FormUVSInfo", "The font contains %d UVS", "The font contains %d UVSes"};
const QString cUVSFilter = QStringLiteral("Unicode Variation Sequences Files (*.uvs)");

void PrepareUVSDialog(QDialog& aDialog, const char* aName, const char* aCaption) {
  aDialog.setObjectName(aName);
  aDialog.setWindowTitle(aCaption);
  QFont font = aDialog.font();
  AssignSystemMessageFont(font);
  aDialog.setFont(font);
}

QPushButton* UVSButton(QWidget* aParent, const char* aName, const char* aText) {
  auto* button = new QPushButton(aText, aParent);
  button->setObjectName(aName);
  // Push buttons in a QDialog are auto-default, so Enter would press the one with the focus.
  // Turning that off keeps Enter for the default OK button.
  button->setAutoDefault(false);
  return button;
}

// OK (the default), Cancel and Help in a button box.
QDialogButtonBox* UVSOkCancelHelp(QWidget* aParent, QPushButton*& aOK, QPushButton*& aCancel, QPushButton*& aHelp) {
  // The box belongs to aParent and the buttons to the box. Callers connect to the buttons' own
  // clicks, not to the box's accepted and rejected signals, so adding those connections as well
  // would handle a click twice.
  auto* box = new QDialogButtonBox(aParent);
  aOK = box->addButton("OK", QDialogButtonBox::AcceptRole);
  aOK->setObjectName("btnOK");
  aOK->setDefault(true);
  aCancel = box->addButton("Cancel", QDialogButtonBox::RejectRole);
  aCancel->setObjectName("btnCancel");
  aHelp = box->addButton("&Help", QDialogButtonBox::HelpRole);
  aHelp->setObjectName("btnHelp");
  return box;
}

void ShowUVSMessage(QWidget* aParent, const std::string& aText) {
  MessageDlgLocalized(aText, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0, aParent);
}

}  // namespace

// --- the add/modify dialog

TAddUVSForm::TAddUVSForm(QWidget* aOwner) : TQSBaseForm(aOwner) {
  PrepareUVSDialog(*this, "AddUVSForm", "Add Unicode Variation Sequence");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  auto edit = [this](const char* aName) {
    auto* e = new QLineEdit(this);
    e->setObjectName(aName);
    e->setMinimumWidth(220);
    return e;
  };
  edBase = edit("edBase");
  edSelector = edit("edSelector");
  edGlyphName = edit("edGlyphName");
  lblBase = new QLabel("Base", this);
  lblSelector = new QLabel("Selector", this);
  lblGlyphName = new QLabel("Glyph Name", this);
  lblBase->setBuddy(edBase);
  lblSelector->setBuddy(edSelector);
  lblGlyphName->setBuddy(edGlyphName);
  form->addRow(lblBase, edBase);
  form->addRow(lblSelector, edSelector);
  form->addRow(lblGlyphName, edGlyphName);
  layout->addLayout(form);
  layout->addWidget(UVSOkCancelHelp(this, btnOK, btnCancel, btnHelp));
  // The check runs before accept(), so a refused input leaves the dialog open with its text
  // intact.
  connect(btnOK, &QPushButton::clicked, this, [this] {
    if (CanClose()) accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(btnHelp, &QPushButton::clicked, this, [this] {
    if (fOnHelp) fOnHelp(cUVSHelpContext);
  });
}

void TAddUVSForm::Initialize() {
  // Without a sequence to modify the fields stay empty. The pointers must be set before this call.
  if (!UniVarSequence) return;
  // The code points are filled in as plain decimal digits, so 0xFE00 appears as 65024, whereas the
  // table's columns go through CodePointToStr.
  edBase->setText(QString::number(UniVarSequence->Base));
  edSelector->setText(QString::number(UniVarSequence->Selector));
  edGlyphName->setText(UniVarSequence->Glyph ? QString::fromStdString(UniVarSequence->Glyph->Name()) : QString());
}

int32_t TAddUVSForm::GetBase() const { return TUniVarSequences::ParseCodePoint(edBase->text().toStdString()); }

int32_t TAddUVSForm::GetSelector() const {
  return TUniVarSequences::ParseCodePoint(edSelector->text().toStdString());
}

TGlyphContainer* TAddUVSForm::GetGlyph() const {
  // The name is looked up again on each call, from the text as it is now. Surrounding blanks are
  // ignored; an empty name or a missing font container gives null, like an unknown name.
  const std::string name = Trim(edGlyphName->text().toStdString());
  TGlyphContainer* glyph = nullptr;
  if (name.empty() || !FontContainer || !FontContainer->GlyphByName(name, glyph)) return nullptr;
  return glyph;
}

bool TAddUVSForm::CanClose() {
  // The checks run in field order and stop at the first failure, so the user gets one message at a
  // time. A negative result from the parser marks text that is no code point.
  const int32_t base = GetBase();
  const int32_t selector = GetSelector();
  if (base < 0) {
    ShowUVSMessage(this, "Please provide a valid code point for the base.");
    return false;
  }
  if (selector < 0) {
    ShowUVSMessage(this, "Please provide a valid code point for the selector.");
    return false;
  }
  if (!GetGlyph()) {
    ShowUVSMessage(this, "Glyph not found in the font. Please provide a valid glyph name.");
    return false;
  }
  // When modifying, the list still holds the sequence itself, so Exists would report an unchanged
  // pair as a duplicate. Letting it through first allows a change of the glyph name alone.
  if (UniVarSequence && UniVarSequence->IsSame(base, selector)) return true;
  if (UniVarSequences && UniVarSequences->Exists(base, selector)) {
    ShowUVSMessage(this, "This sequence already exists. Please provide a unique combination of base and selector.");
    return false;
  }
  return true;
}

// --- the rows

class TUVSFrm::TRowDelegate : public QStyledItemDelegate {
public:
  // The tree becomes the delegate's parent and deletes it, so vstGlyphNames must exist before the
  // delegate is created.
  TRowDelegate(TUVSFrm& aForm) : QStyledItemDelegate(aForm.vstGlyphNames), fForm(aForm) {}

  QSize sizeHint(const QStyleOptionViewItem& aOption, const QModelIndex& aIndex) const override {
    QSize size = QStyledItemDelegate::sizeHint(aOption, aIndex);
    // RowHeight is a minimum: a larger font can still make the row taller. The tree uses uniform
    // row heights, so one row's hint serves for the whole table.
    size.setHeight(std::max(size.height(), fForm.RowHeight()));
    return size;
  }

  void paint(QPainter* aPainter, const QStyleOptionViewItem& aOption, const QModelIndex& aIndex) const override {
    QStyleOptionViewItem option(aOption);
    initStyleOption(&option, aIndex);
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const bool focus = fForm.vstGlyphNames->hasFocus();
    // The highlighted colour is used only while the tree has the focus; a selected row in an
    // unfocused tree keeps the normal text colour. Setting both palette roles makes the base class
    // use this choice whether the row is selected or not.
    const QColor text = option.palette.color(selected && focus ? QPalette::HighlightedText : QPalette::WindowText);
    option.palette.setColor(QPalette::Text, text);
    option.palette.setColor(QPalette::HighlightedText, text);
    if (aIndex.column() != 0) {
      QStyledItemDelegate::paint(aPainter, option, aIndex);
      return;
    }
    // The cell's background, then the glyph and its index.
    const QString caption = option.text;
    // With the text removed, the style draws just the cell's background and selection. The caption
    // was saved above and is drawn later, to the right of the glyph.
    option.text.clear();
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &option, aPainter, option.widget);
    // The row holds an index, not a glyph pointer. The range check covers a repaint between a
    // change of the list and UpdateRows, when a stored index may lie past the end; such a cell
    // shows its caption without a glyph.
    const int row = aIndex.data(Qt::UserRole).toInt();
    TUniVarSequences* list = fForm.fUniVarSequences;
    TGlyphContainer* glyph = list && row >= 0 && row < list->Count() ? list->Items(row).Glyph : nullptr;
    const double dpi = fForm.logicalDpiX() / 96.0;
    const QRect cell = option.rect;
    double advance = 0;
    if (glyph) advance = DrawGlyph(*aPainter, *glyph, cell, dpi, text);
    aPainter->save();
    aPainter->setPen(text);
    // At 96 DPI the caption starts 32 pixels from the cell's left edge, so the numbers line up for
    // narrow glyphs. It moves right once the advance exceeds 28: an advance of 20 gives 32, one of
    // 40 gives 44.
    const int x = cell.left() + static_cast<int>(std::max(32 * dpi, advance + 4 * dpi));
    aPainter->drawText(QRect(x, cell.top(), std::max(0, cell.right() - x), cell.height()),
                       Qt::AlignVCenter | Qt::AlignLeft, caption);
    aPainter->restore();
  }

private:
  // Draws the glyph's default-master outline in aCell; its scaled advance.
  double DrawGlyph(QPainter& aPainter, TGlyphContainer& aGlyph, const QRect& aCell, double aDpi,
                   const QColor& aColor) const {
    TFontContainer& font = fForm.fFontContainer;
    std::unique_ptr<TLayerInstance> instance = aGlyph.Layers().InstanceNeededEx(font.FontMasters().DefaultMaster());
    // An advance of 0 puts the caption at its minimum offset.
    if (!instance) return 0;
    TGlyphLayerNew& layer = instance->Layer();
    // The lower bound of 16 keeps the division below from failing on a font with zero units per
    // em.
    const double upm = std::max(16, font.GlobalMetrics().fUnitsPerEm);
    // The em takes three quarters of the cell height: a 28 pixel cell and 1000 units per em give
    // 0.021 pixels per unit, so an advance of 600 units is 12.6 pixels.
    const double scale = aCell.height() * 0.75 / upm;
    const double ratio = aPainter.device() ? aPainter.device()->devicePixelRatioF() : 1.0;
    const TDoubleRect box = layer.BoundingBoxByMode(TGlyphDrawMode::gdmMonochrome);
    // Subtracting the scaled left edge of the bounding box puts the outline's leftmost point at
    // the same place in each row, 10 pixels into the cell at 96 DPI, whatever the side bearing.
    const double originX = aCell.left() + 2 + 8 * aDpi - box.Left * scale;
    // The bitmap is sized in device pixels, so the glyph stays sharp on a scaled screen: an 80
    // pixel cell at ratio 1.5 needs 120. Rounding up keeps the last partial pixel, and the limits
    // rule out an empty or a huge bitmap.
    const int width = std::clamp(static_cast<int>(std::ceil(aCell.width() * ratio)), 1, 4096);
    const int height = std::clamp(static_cast<int>(std::ceil(aCell.height() * ratio)), 1, 4096);
    TBitmap bitmap(width, height);
    TOutlineDrawOptions options;
    font.InitOutlineDrawOptions(options, static_cast<int32_t>(std::lround(96 * ratio)), false, true,
                                TGlyphOutlineMode::gomFMX_Winding, TGlyphDrawMode::gdmMonochrome);
    options.DrawLine = false;
    options.FillOutline = true;
    options.FillColor = aColor.rgba();
    // The background stays unfilled so that the cell background and selection drawn earlier show
    // through.
    options.FillBackground = false;
    TOutlinePositionScaleTransformData transform;
    transform.Layer = font.FontMasters().DefaultMaster();
    // The origin is relative to the bitmap, which begins at the cell's corner, and is in device
    // pixels. The baseline lies at 70 percent of the height: 39.2 for a 28 pixel cell at ratio 2.
    transform.Origin = {static_cast<float>((originX - aCell.left()) * ratio),
                        static_cast<float>(aCell.height() * 0.7 * ratio)};
    transform.Scale = scale * ratio;
    layer.DrawAlpha(bitmap, options, transform);
    // The image only wraps the bitmap's memory and does not copy it, so the bitmap must stay alive
    // until drawImage is done.
    QImage image(reinterpret_cast<const uchar*>(bitmap.ScanLine(0)), bitmap.Width(), bitmap.Height(),
                 bitmap.BytesPerLine(), QImage::Format_ARGB32_Premultiplied);
    // This makes Qt draw the image at its logical size; without it the glyph would appear enlarged
    // by the ratio.
    image.setDevicePixelRatio(ratio);
    aPainter.drawImage(aCell.topLeft(), image);
    // The advance is in logical pixels, without the device ratio, because paint() places the
    // caption in logical coordinates.
    return layer.Metrics().ValueAW() * scale;
  }

  TUVSFrm& fForm;
};

// --- the dialog

TUVSFrm::TUVSFrm(QWidget* aOwner, TFontContainer& aFontContainer)
    : TQSBaseForm(aOwner), fFontContainer(aFontContainer) {
  PrepareUVSDialog(*this, "UVSForm", "Unicode Variation Sequences");
  resize(640, 460);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  vstGlyphNames = new QTreeWidget(this);
  vstGlyphNames->setObjectName("vstGlyphNames");
  vstGlyphNames->setColumnCount(4);
  vstGlyphNames->setHeaderLabels({"Index", "Name", "Base", "Selector"});
  vstGlyphNames->setRootIsDecorated(false);
  vstGlyphNames->setUniformRowHeights(true);
  vstGlyphNames->setSelectionMode(QAbstractItemView::ExtendedSelection);
  vstGlyphNames->setAllColumnsShowFocus(true);
  const double dpi = logicalDpiX() / 96.0;
  const int widths[] = {80, 200, 80, 80};
  // The widths are meant for 96 DPI: at 144 DPI the name column becomes 300 pixels.
  for (int c = 0; c < 4; ++c) vstGlyphNames->setColumnWidth(c, static_cast<int>(std::lround(widths[c] * dpi)));
  fDelegate = new TRowDelegate(*this);
  vstGlyphNames->setItemDelegate(fDelegate);
  top->addWidget(vstGlyphNames, 1);
  auto* buttons = new QVBoxLayout;
  btnAdd = UVSButton(this, "btnAdd", "&Add...");
  btnModify = UVSButton(this, "btnModify", "&Modify...");
  btnDelete = UVSButton(this, "btnDelete", "&Delete");
  btnLoad = UVSButton(this, "btnLoad", "&Load...");
  btnSave = UVSButton(this, "btnSave", "&Save...");
  btnClear = UVSButton(this, "btnClear", "&Clear");
  for (QPushButton* b : {btnAdd, btnModify, btnDelete}) buttons->addWidget(b);
  buttons->addSpacing(12);
  for (QPushButton* b : {btnLoad, btnSave}) buttons->addWidget(b);
  buttons->addSpacing(12);
  buttons->addWidget(btnClear);
  buttons->addStretch(1);
  top->addLayout(buttons);
  layout->addLayout(top, 1);
  lblNote = new QLabel("Click the Help button for more information about Unicode Variation Sequences.", this);
  lblNote->setObjectName("lblNote");
  lblNote->setWordWrap(true);
  layout->addWidget(lblNote);
  auto* bottom = new QHBoxLayout;
  lblInfo = new QLabel(this);
  lblInfo->setObjectName("lblInfo");
  bottom->addWidget(lblInfo, 1);
  bottom->addWidget(UVSOkCancelHelp(this, btnOK, btnCancel, btnHelp));
  layout->addLayout(bottom);

  // Neither OK nor Cancel touches the list, which already holds the edits made so far. The caller
  // has to decide from ShowModal's result whether to keep them.
  connect(btnOK, &QPushButton::clicked, this, [this] { accept(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(btnHelp, &QPushButton::clicked, this, [this] {
    if (fOnHelp) fOnHelp(cUVSHelpContext);
  });
  connect(btnAdd, &QPushButton::clicked, this, [this] { AddClick(); });
  connect(btnModify, &QPushButton::clicked, this, [this] { ModifyClick(); });
  connect(btnDelete, &QPushButton::clicked, this, [this] { DeleteClick(); });
  connect(btnClear, &QPushButton::clicked, this, [this] { ClearClick(); });
  connect(btnLoad, &QPushButton::clicked, this, [this] { LoadClick(); });
  connect(btnSave, &QPushButton::clicked, this, [this] { SaveClick(); });
  connect(vstGlyphNames, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
  connect(vstGlyphNames, &QTreeWidget::itemDoubleClicked, this, [this] {
    // A double click follows the state of the Modify button, so it works only with exactly one row
    // selected.
    if (btnModify->isEnabled()) ModifyClick();
  });
  fExecAddForm = [](TAddUVSForm& aForm) { return aForm.exec() == QDialog::Accepted; };
}

TUVSFrm::~TUVSFrm() = default;

int TUVSFrm::RowHeight() const { return static_cast<int>(std::lround(28 * logicalDpiY() / 96.0)); }

void TUVSFrm::Initialize() {
  // The list must be set before this call; with a null list the table is empty and the buttons
  // that edit, load or save are disabled.
  UpdateRows();
  UpdateActions();
}

bool TUVSFrm::ShowModal() { return exec() == QDialog::Accepted; }

bool TUVSFrm::event(QEvent* aEvent) {
  // A new pixel density gives the rows their new height.
  if (aEvent->type() == QEvent::ScreenChangeInternal)
    vstGlyphNames->doItemsLayout();
  return TQSBaseForm::event(aEvent);
}

std::string TUVSFrm::InfoText(int aCount) { return FormatNumberSnippetCount(sFormUVSInfo, aCount); }

void TUVSFrm::UpdateRows() {
  const int count = fUniVarSequences ? fUniVarSequences->Count() : 0;
  // Clearing and reselecting would otherwise emit itemSelectionChanged for half-built contents. As
  // UpdateActions is then not triggered by the signal, it is called at the end.
  const QSignalBlocker block(vstGlyphNames);
  // The selection stays on the same rows where they still exist.
  std::vector<int> selected = SelectedRows();
  // Remembered before clear(), which destroys the items; -1 when there is no current row.
  const int current = vstGlyphNames->currentIndex().row();
  vstGlyphNames->clear();
  QList<QTreeWidgetItem*> items;
  items.reserve(count);
  for (int i = 0; i < count; ++i) {
    const TUniVarSequence& s = fUniVarSequences->Items(i);
    auto* item = new QTreeWidgetItem;
    // The index stored here is what the delegate uses to find the glyph. SelectedRows relies on
    // the same order, so the tree must not be sorted on its own.
    item->setData(0, Qt::UserRole, i);
    item->setText(0, s.Glyph ? QString::number(s.Glyph->GlyphIndex()) : QString());
    item->setText(1, s.Glyph ? QString::fromStdString(s.Glyph->Name()) : QString());
    item->setText(2, QString::fromStdString(CodePointToStr(s.Base)));
    item->setText(3, QString::fromStdString(CodePointToStr(s.Selector)));
    items.push_back(item);
  }
  // The tree takes ownership here. This has to come before the selection is restored, because
  // setSelected has no effect on an item outside a tree.
  vstGlyphNames->addTopLevelItems(items);
  // NoUpdate moves the current row without selecting it; the selection is restored separately
  // below.
  if (current >= 0 && current < count) vstGlyphNames->setCurrentItem(items[current], 0, QItemSelectionModel::NoUpdate);
  // Positions are restored, not sequences: with rows 2 and 5 selected before and four rows left,
  // only row 2 is selected again. Callers that move sequences to other positions clear the
  // selection first.
  for (int row : selected)
    if (row < count) items[row]->setSelected(true);
  lblInfo->setText(QString::fromStdString(InfoText(count)));
  UpdateActions();
}

std::vector<int> TUVSFrm::SelectedRows() const {
  std::vector<int> rows;
  for (QTreeWidgetItem* item : vstGlyphNames->selectedItems())
    rows.push_back(vstGlyphNames->indexOfTopLevelItem(item));
  // The order of selectedItems() is not guaranteed, while DeleteClick depends on ascending
  // indexes.
  std::sort(rows.begin(), rows.end());
  return rows;
}

void TUVSFrm::UpdateActions() {
  const size_t selected = vstGlyphNames->selectedItems().size();
  // Modify works on a single sequence, so it needs exactly one row, whereas Delete accepts
  // several.
  btnModify->setEnabled(selected == 1);
  btnDelete->setEnabled(selected >= 1);
  btnClear->setEnabled(selected >= 1);
  btnAdd->setEnabled(fUniVarSequences != nullptr);
  btnSave->setEnabled(fUniVarSequences != nullptr);
  btnLoad->setEnabled(fUniVarSequences != nullptr);
}

// Null adds a sequence, otherwise aModified is overwritten where it stands in the list, without
// sorting again. It points into the list, so the list must not change while the form is open. The
// caller refreshes the table after a true result.
bool TUVSFrm::RunAddForm(TUniVarSequence* aModified) {
  TAddUVSForm form(this);
  if (aModified) form.setWindowTitle("Modify Unicode Variation Sequence");
  form.FontContainer = &fFontContainer;
  form.UniVarSequences = fUniVarSequences;
  form.UniVarSequence = aModified;
  form.fOnHelp = fOnHelp;
  form.Initialize();
  // Values are written only after acceptance, so Cancel leaves the list alone. They are not
  // checked again here: a replacement for fExecAddForm that returns true must call CanClose itself
  // if it wants the checks.
  if (!fExecAddForm(form)) return false;
  form.Finalize();
  TGlyphContainer* glyph = form.GetGlyph();
  if (aModified) {
    aModified->Base = form.GetBase();
    aModified->Selector = form.GetSelector();
    aModified->Glyph = glyph;
  } else {
    fUniVarSequences->AddSequence(form.GetBase(), form.GetSelector(), glyph);
  }
  return true;
}

void TUVSFrm::AddClick() {
  if (!fUniVarSequences || !RunAddForm(nullptr)) return;
  UpdateRows();
}

void TUVSFrm::ModifyClick() {
  const std::vector<int> rows = SelectedRows();
  if (!fUniVarSequences || rows.size() != 1) return;
  // The reference from Items is passed on by address, so the form's result lands directly in the
  // list.
  if (RunAddForm(&fUniVarSequences->Items(rows.front()))) UpdateRows();
}

void TUVSFrm::DeleteClick() {
  std::vector<int> rows = SelectedRows();
  if (!fUniVarSequences || rows.empty()) return;
  // Deleting from the back keeps the remaining indexes right. For rows 1 and 3, removing 1 first
  // would move the other one to 2.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) fUniVarSequences->Delete(*row);
  // Otherwise UpdateRows would select the sequences that moved up into the deleted positions.
  vstGlyphNames->clearSelection();
  UpdateRows();
}

void TUVSFrm::ClearClick() {
  if (!fUniVarSequences) return;
  // The question concerns the whole list, not the selected rows. Any answer other than Yes leaves
  // it unchanged.
  if (MessageDlgLocalized("Are you sure you want to clear all Unicode Variation Sequences?",
                          TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0,
                          this) != TMsgDlgBtn::mbYes)
    return;
  fUniVarSequences->Clear();
  UpdateRows();
}

bool TUVSFrm::LoadFile(const std::string& aFileName) {
  if (!fUniVarSequences) return false;
  // Read into a scratch list first: a file that cannot be read leaves the
  // list as it was.
  TUniVarSequences loaded(&fFontContainer);
  try {
    loaded.LoadFromFile(aFileName);
  } catch (const std::exception& e) {
    MessageDlgLocalized(e.what(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0, this);
    return false;
  }
  // Sorting the scratch list first means the current list receives its final order in one step.
  loaded.SortByBase();
  fUniVarSequences->Assign(loaded);
  // Only the name without its folder is kept, and only after success, so a failed load does not
  // change what the save dialog proposes.
  fSaveFileName = QFileInfo(QString::fromStdString(aFileName)).fileName().toStdString();
  // The old row positions mean nothing in the new list, so UpdateRows must not restore them.
  vstGlyphNames->clearSelection();
  UpdateRows();
  return true;
}

bool TUVSFrm::SaveFile(const std::string& aFileName) {
  if (!fUniVarSequences) return false;
  try {
    // The sequences are passed on in the list's current order; nothing is sorted for saving.
    fUniVarSequences->SaveToFile(aFileName);
  } catch (const std::exception& e) {
    MessageDlgLocalized(e.what(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0, this);
    return false;
  }
  fSaveFileName = QFileInfo(QString::fromStdString(aFileName)).fileName().toStdString();
  return true;
}

void TUVSFrm::LoadClick() {
  QFileDialog dialog(this, QString(), QString::fromStdString(AppSettings().OpenDialogInitialDirUVS));
  dialog.setObjectName("odUVS");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDefaultSuffix("uvs");
  dialog.setNameFilter(cUVSFilter);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QFileInfo file(dialog.selectedFiles().first());
  // The folder is remembered before loading, so the next dialog opens there even when the file
  // could not be read.
  AppSettings().OpenDialogInitialDirUVS = file.absolutePath().toStdString();
  LoadFile(file.absoluteFilePath().toStdString());
}

void TUVSFrm::SaveClick() {
  QFileDialog dialog(this, QString(), QString::fromStdString(AppSettings().OpenDialogInitialDirUVS));
  dialog.setObjectName("sdUVS");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // A name typed without an extension gets this one: "test" becomes "test.uvs".
  dialog.setDefaultSuffix("uvs");
  dialog.setNameFilter(cUVSFilter);
  if (!fSaveFileName.empty()) dialog.selectFile(QString::fromStdString(fSaveFileName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QFileInfo file(dialog.selectedFiles().first());
  // Here the folder is remembered only after the file has been written.
  if (SaveFile(file.absoluteFilePath().toStdString()))
    AppSettings().OpenDialogInitialDirUVS = file.absolutePath().toStdString();
}

}  // namespace vf
