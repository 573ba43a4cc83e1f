/*
 * Shows a modal list of the glyphs that use the selected glyphs as components and returns the
 * index of the one picked. ShowUsedByDialog sets SelectedGlyphList before Initialize, which marks
 * those glyphs with gfUsedBy in the font container and then lists the glyphs whose
 * ContainsMarkedComponent answers true. Clicks store the row's glyph index in NewSelectedGlyph,
 * which reaches the caller only when the dialog is accepted.
 */
#include "app/usedbyform.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <string>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/ui/controlhelpers.h"
#include "foundation/ui/guimetrics.h"
#include "project/selectedglyphlist.h"
#include "ui/designer/glyphlistbox.h"
#include "ui/designer/glyphpainters.h"
#include "variation/layerinstance.h"

namespace vf {

namespace {

// Columns of a row: the picture, a line, the index, a line, the name.
constexpr int kIndexX = 64, kNameX = 144, kLine1X = 60, kLine2X = 140, kTextTop = 16, kNameMargin = 4,
              kMinNameWidth = 64;

}  // namespace

TUsedByForm::TUsedByForm(QWidget* aOwner, TFontContainer* aFontContainer)
    : TQSBaseForm(aOwner), fFontContainer(aFontContainer) {
  setObjectName("UsedByForm");
  setWindowTitle("Used By");
  setSizeGripEnabled(true);
  resize(360, 420);
  lbGlyphs = new TGlyphListBox(this);
  lbGlyphs->setObjectName("lbGlyphs");
  lbGlyphs->SetItemHeight(kItemHeight);
  fPainter = std::make_unique<TListBoxGlyphPainterSingle>(lbGlyphs, aFontContainer,
                                                          aFontContainer->LayerInstance().Layer());
  fPainter->SetShowCaption(false);
  // The painter asks here for the glyph of a row; a row without an object reports not found.
  fPainter->OnGetSingle = [this](TListBoxGlyphPainterSingle&, int aIndex, TGlyphContainer*& aGlyph, TOTGPOSValue&,
                                 bool& aFound) {
    aGlyph = Glyph(aIndex);
    aFound = aGlyph != nullptr;
  };
  fPainter->fOriginalPaint = [this](QPainter& aPainter, const QRect& aRect, int aIndex) {
    PaintRow(aPainter, aRect, aIndex);
  };
  btnOK = CreateDialogButton(this, "&OK", "btnOK", true);
  btnCancel = CreateDialogButton(this, "Cancel", "btnCancel");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lbGlyphs, 1);
  layout->addLayout(DialogButtonRow({btnOK, btnCancel}));
  connect(lbGlyphs, &QAbstractItemView::clicked, this, [this](const QModelIndex& aIndex) { ItemClick(aIndex.row()); });
  connect(lbGlyphs, &TGlyphListBox::Clicked, this, [this] { ItemClick(lbGlyphs->ItemIndex()); });
  connect(lbGlyphs, &QAbstractItemView::doubleClicked, this, [this] { ItemDoubleClick(); });
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  ApplySystemFontToControl(this, 0);
}

TUsedByForm::~TUsedByForm() = default;

void TUsedByForm::Initialize() {
  // -1 stands for no pick, so a repeated call also drops an earlier choice.
  NewSelectedGlyph = -1;
  lbGlyphs->Clear();
  if (!fFontContainer) return;
  // Marks left from an earlier run would otherwise mix with the new selection.
  fFontContainer->ClearFlags({TGlyphContainerFlag::gfUsedBy});
  if (SelectedGlyphList)
    for (const int32_t index : const_cast<TSelectedGlyphList*>(SelectedGlyphList)->Indexes())
      if (fFontContainer->ValidGlyphId(index))
        fFontContainer->Items(index)->DoFlagChange({TGlyphContainerFlag::gfUsedBy}, {});
  // Marking is finished before this pass because a glyph can come earlier in the container than
  // the component it uses; a single combined loop would miss it.
  std::vector<void*> users;
  for (int32_t g = 0; g < fFontContainer->Count(); ++g)
    if (TGlyphContainer* glyph = fFontContainer->Items(g); glyph->ContainsMarkedComponent()) users.push_back(glyph);
  lbGlyphs->SetObjects(std::move(users));
  if (lbGlyphs->Count() > 0) lbGlyphs->SetItemIndex(0);
}

int TUsedByForm::Count() const { return lbGlyphs->Count(); }

// The list keeps untyped pointers. The cast holds because Initialize fills the rows from
// TGlyphContainer pointers and nothing else here adds objects.
TGlyphContainer* TUsedByForm::Glyph(int aRow) const { return static_cast<TGlyphContainer*>(lbGlyphs->Object(aRow)); }

void TUsedByForm::ItemClick(int aRow) {
  if (TGlyphContainer* glyph = Glyph(aRow)) NewSelectedGlyph = glyph->GlyphIndex();
}

void TUsedByForm::ItemDoubleClick() {
  const int row = lbGlyphs->ItemIndex();
  // Without a glyph in the current row the dialog stays open.
  if (!Glyph(row)) return;
  ItemClick(row);
  accept();
}

void TUsedByForm::PaintRow(QPainter& aPainter, const QRect& aRect, int aRow) {
  TGlyphContainer* glyph = Glyph(aRow);
  if (!glyph) return;
  const bool selected = lbGlyphs->selectionModel()->isSelected(lbGlyphs->model()->index(aRow, 0));
  // The selected row keeps the painter's light blue, so its text stays dark.
  const QColor text = selected ? QColor(Qt::black) : lbGlyphs->palette().color(QPalette::Text);
  aPainter.save();
  aPainter.setPen(text);
  aPainter.drawLine(aRect.left() + kLine1X, aRect.top(), aRect.left() + kLine1X, aRect.bottom());
  aPainter.drawLine(aRect.left() + kLine2X, aRect.top(), aRect.left() + kLine2X, aRect.bottom());
  aPainter.setFont(lbGlyphs->font());
  const QFontMetrics metrics(aPainter.font());
  // drawText takes the baseline, not the top, so the ascent is added: with an ascent of 12 the
  // baseline lies 16 + 12 = 28 pixels below the row's top.
  const int baseline = aRect.top() + kTextTop + metrics.ascent();
  const int32_t index = glyph->GlyphIndex();
  // A negative index leaves its column blank; the name is still drawn.
  if (index >= 0) aPainter.drawText(aRect.left() + kIndexX, baseline, QString::number(index));
  QString name = QString::fromStdString(glyph->Name());
  // Space left for the name: a viewport 360 wide gives 360 - 144 - 4 = 212 pixels, while one 200
  // wide would give 52 and is raised to 64. Longer names lose characters from the end until they
  // fit.
  const int room = std::max(kMinNameWidth, lbGlyphs->viewport()->width() - kNameX - kNameMargin);
  while (!name.isEmpty() && metrics.horizontalAdvance(name) > room) name.chop(1);
  aPainter.drawText(aRect.left() + kNameX, baseline, name);
  aPainter.restore();
}

int32_t ShowUsedByDialog(QWidget* aOwner, TFontContainer& aFontContainer, const TSelectedGlyphList& aSelectedGlyphList) {
  TUsedByForm form(aOwner, &aFontContainer);
  form.SelectedGlyphList = &aSelectedGlyphList;
  form.Initialize();
  // Cancelling discards a row already clicked, since the result is -1 whatever NewSelectedGlyph
  // holds.
  if (form.exec() != QDialog::Accepted) return -1;
  form.Finalize();
  return form.NewSelectedGlyph;
}

}  // namespace vf
