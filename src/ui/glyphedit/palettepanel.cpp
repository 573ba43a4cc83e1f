/*
 * Shows a font's colour palettes as a grid of cells and edits the chosen entry through sliders,
 * spin boxes, a hex field or a dialog. Bind rebuilds the palette list, which leads through
 * SelectPalette to the grid and then to the editor. The selected palette and entry are kept in the
 * font container, while the edited colour stays in fWorkingColor until Apply hands it to the font
 * manager. Controls are also set from code, so two guards keep their signals from being taken for
 * user input: fRebuilding, a counter, for the list, grid and colour buttons, and fRefreshing for
 * the editor.
 */
#include "ui/glyphedit/palettepanel.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "font/colorglyphs.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/palettes.h"
#include "foundation/colorhelpers.h"
#include "foundation/ui/colordialog.h"
#include "outline/layerselection.h"
#include "project/truetypefontmanager.h"
#include "ui/glyphedit/activeforminfo.h"
#include "ui/glyphedit/colorbutton.h"
#include "ui/glyphedit/controllerglyph.h"
#include "ui/glyphedit/glypheditservices.h"

namespace vf {

namespace {

constexpr int kPaletteCellSize = 20;

// The alpha byte is dropped, so a half-transparent entry is painted opaque: 0x80FF0000 shows as
// plain red.
QColor PaletteQColor(TAlphaColor aColor) { return QColor(QRgb(aColor & 0xFFFFFF)); }
TAlphaColor PaletteOpaque(const QColor& aColor) {
  return MakeARGB(static_cast<uint8_t>(aColor.red()), static_cast<uint8_t>(aColor.green()),
                  static_cast<uint8_t>(aColor.blue()), 255);
}
// White on a dark colour, black on a light one.
QColor PaletteContrast(TAlphaColor aColor) {
  // The casts to eight bits pick the channels out of the ARGB value: 0xFF102030 yields 0x10, 0x20
  // and 0x30.
  const TColor windows = RGBToColor(static_cast<uint8_t>(aColor >> 16), static_cast<uint8_t>(aColor >> 8),
                                    static_cast<uint8_t>(aColor));
  const TColor contrast = ContrastColor(windows);
  return QColor(RedOf(contrast), GreenOf(contrast), BlueOf(contrast));
}

void PaletteFillShape(QWidget* aWidget, const QColor& aColor) {
  QPalette palette = aWidget->palette();
  palette.setColor(QPalette::Window, aColor);
  aWidget->setPalette(palette);
  // A child widget does not fill its own background by default, so the new palette colour alone
  // would not show.
  aWidget->setAutoFillBackground(true);
}

}  // namespace

// Accepts six hex digits in either case after an optional "#", "$" or "0x". "0x1a2b3c" gives 0x1A,
// 0x2B and 0x3C. On failure the three outputs are left untouched.
bool ParseHexColorText(std::string_view aText, uint8_t& aRed, uint8_t& aGreen, uint8_t& aBlue) {
  std::string text(aText);
  // Upper case first, so that one comparison covers both "0x" and "0X". The cast matters because
  // toupper is undefined for negative char values.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (!text.empty() && (text[0] == '#' || text[0] == '$'))
    text.erase(0, 1);
  else if (text.rfind("0X", 0) == 0)
    text.erase(0, 2);
  // Short forms such as "#FFF" are refused. The check also guarantees that stoul below neither
  // throws nor exceeds 0xFFFFFF.
  if (text.size() != 6 || !std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
    return false;
  const unsigned long value = std::stoul(text, nullptr, 16);
  aRed = static_cast<uint8_t>(value >> 16);
  aGreen = static_cast<uint8_t>(value >> 8);
  aBlue = static_cast<uint8_t>(value);
  return true;
}

// --- grid painter

void TColorGridPainter::PaintCell(QPainter& aPainter, const QRect& aCell, TAlphaColor aColor, bool aHighlighted,
                                  bool aSelected) {
  aPainter.save();
  aPainter.fillRect(aCell, PaletteQColor(aColor));
  if (aHighlighted || aSelected) {
    // Cells right of the first column have their left border one pixel outside, on the neighbour's
    // last pixel column, so their frame may start one pixel earlier. A 20-pixel cell at x 20 gets
    // a frame from 20 to 38, one at x 0 from 1 to 18.
    QRect frame = aCell.adjusted(aCell.left() > 0 ? -1 : 0, 0, 0, 1).adjusted(1, 1, -1, -1);
    aPainter.setBrush(Qt::NoBrush);
    aPainter.setPen(QPen(Qt::black, 1));
    // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and height,
    // hence the -1 here and below.
    aPainter.drawRect(frame.adjusted(0, 0, -1, -1));
    frame = frame.adjusted(1, 1, -1, -1);
    aPainter.setPen(QPen(Qt::white, 1));
    aPainter.drawRect(frame.adjusted(0, 0, -1, -1));
    // The dots go over the white ring, which stays visible between them; a cell that is merely
    // highlighted keeps the ring solid white.
    if (aSelected) {
      aPainter.setPen(QPen(Qt::black, 1, Qt::DotLine));
      aPainter.drawRect(frame.adjusted(0, 0, -1, -1));
    }
    frame = frame.adjusted(1, 1, -1, -1);
    aPainter.setPen(QPen(Qt::black, 1));
    aPainter.drawRect(frame.adjusted(0, 0, -1, -1));
  }
  aPainter.setPen(QPen(Qt::black, 1));
  const QRect r = aCell;
  if (r.left() == 0) {
    aPainter.drawRect(r.adjusted(0, 0, -1, -1));
  } else {
    // The line is left open on the left side, where the right border of the previous cell already
    // stands.
    const QPoint points[] = {QPoint(r.left() - 1, r.bottom()), r.bottomRight(), r.topRight(),
                             QPoint(r.left() - 1, r.top())};
    aPainter.drawPolyline(points, 4);
  }
  aPainter.restore();
}

// --- grid

TColorGrid::TColorGrid(QWidget* aParent) : QAbstractScrollArea(aParent), fPalette(std::make_unique<TFontPalette>()) {
  setObjectName(QStringLiteral("ColorGrid"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setAutoFillBackground(true);
}

TColorGrid::~TColorGrid() = default;

int TColorGrid::CellSize() const { return kPaletteCellSize; }
int TColorGrid::ItemCount() const { return fPalette->Count(); }
// At least one column, even in a viewport narrower than a cell, since CellRect and
// UpdateScrollRange divide by this. A width of 169 gives 8 columns.
int TColorGrid::Columns() const { return std::max(1, viewport()->width() / CellSize()); }

// In viewport coordinates, with the scroll offset taken off. With 8 columns, index 10 lies in
// column 2 of row 1, at x 40 and y 20 when unscrolled.
QRect TColorGrid::CellRect(int aIndex) const {
  const int columns = Columns();
  return QRect((aIndex % columns) * CellSize(), (aIndex / columns) * CellSize() - verticalScrollBar()->value(),
               CellSize(), CellSize());
}

// The grid works on its own palette object, filled by Assign, so later changes to the font's
// palette show only after another call.
void TColorGrid::SetPalette(const TFontPalette* aPalette) {
  BeginUpdate();
  if (aPalette)
    fPalette->Assign(*aPalette);
  else
    fPalette->Clear();
  // A selection past the new end is dropped without emitting SelectionChanged; the caller has to
  // bring the selection up to date.
  if (fSelected >= ItemCount()) fSelected = -1;
  EndUpdate();
}

void TColorGrid::SetHighlights(const std::vector<int32_t>& aIndexes) {
  fHighlights = aIndexes;
  viewport()->update();
}

// An index out of range means no selection. Selecting the current item again emits nothing.
void TColorGrid::SelectItem(int aIndex) {
  const int index = aIndex >= 0 && aIndex < ItemCount() ? aIndex : -1;
  if (index == fSelected) return;
  fSelected = index;
  viewport()->update();
  emit SelectionChanged();
}

void TColorGrid::ClearSelection() { SelectItem(-1); }

void TColorGrid::EndUpdate() {
  // Calls nest: the scroll range and the repaint wait for the outermost EndUpdate, and a surplus
  // call is ignored.
  if (fUpdating > 0 && --fUpdating == 0) {
    UpdateScrollRange();
    viewport()->update();
  }
}

void TColorGrid::UpdateScrollRange() {
  // Rounded up to whole rows: 80 items in 8 columns make 10 rows or 200 pixels, which leaves a
  // scroll range of 39 in a viewport 161 high.
  const int rows = (ItemCount() + Columns() - 1) / Columns();
  verticalScrollBar()->setRange(0, std::max(0, rows * CellSize() - viewport()->height()));
  verticalScrollBar()->setPageStep(viewport()->height());
  verticalScrollBar()->setSingleStep(CellSize());
}

void TColorGrid::resizeEvent(QResizeEvent* aEvent) {
  QAbstractScrollArea::resizeEvent(aEvent);
  // The column count follows the width, so a resize can change the number of rows.
  UpdateScrollRange();
}

void TColorGrid::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  for (int i = 0; i < ItemCount(); ++i) {
    const QRect cell = CellRect(i);
    if (cell.bottom() < 0 || cell.top() > viewport()->height()) continue;
    const bool highlighted = std::find(fHighlights.begin(), fHighlights.end(), i) != fHighlights.end();
    TColorGridPainter::PaintCell(painter, cell, fPalette->Items(i).Color, highlighted, i == fSelected);
  }
}

void TColorGrid::mousePressEvent(QMouseEvent* aEvent) {
  if (aEvent->button() != Qt::LeftButton && aEvent->button() != Qt::RightButton) return;
  const QPoint p = aEvent->position().toPoint();
  const int column = p.x() / CellSize();
  const int row = (p.y() + verticalScrollBar()->value()) / CellSize();
  // The strip right of the last full column belongs to no cell. At a width of 169, x 165 falls in
  // column 8 of 8; without the test it would select the first cell of the next row.
  const int index = column < Columns() ? row * Columns() + column : -1;
  SelectItem(index < ItemCount() ? index : -1);
}

// --- panel

TFramePalette::TFramePalette(QWidget* aParent) : TQSBaseFrame(aParent), fColorGrid(new TColorGrid) {
  setObjectName(QStringLiteral("FramePalette1"));
  fRefreshing = true;  // the editor's handlers wait until every control exists
  fShowWarning = [this](const std::string& aMessage) {
    MessageDlgLocalized(aMessage, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, 0, this);
  };
  // The content scrolls, so the dock panel may be made smaller than it.
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroller = new QScrollArea(this);
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setWidgetResizable(true);
  outer->addWidget(scroller);
  auto* content = new QWidget(scroller);
  scroller->setWidget(content);
  auto* main = new QVBoxLayout(content);
  main->setContentsMargins(4, 4, 4, 4);

  pnlPreviewTop = new QWidget(this);
  auto* rows = new QVBoxLayout(pnlPreviewTop);
  rows->setContentsMargins(0, 0, 0, 0);
  auto* top = new QHBoxLayout;
  top->setSpacing(2);
  cmbPalettes = new QComboBox(pnlPreviewTop);
  auto tool = [](QWidget* aParent, const char* aText) {
    auto* button = new QToolButton(aParent);
    button->setText(QString::fromLatin1(aText));
    return button;
  };
  btnAddPalette = tool(pnlPreviewTop, "+");
  btnDeletePalette = tool(pnlPreviewTop, "-");
  btnColorForeground = new TSpTBXColorButton(pnlPreviewTop);
  btnColorBackground = new TSpTBXColorButton(pnlPreviewTop);
  btnColorForeground->SetColorActive(Qt::black);
  btnColorBackground->SetColorActive(Qt::white);
  sbLoad = tool(pnlPreviewTop, "...");
  sbLoad->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
  sbLoad->setToolTip("Open complete set of palettes");
  sbSave = tool(pnlPreviewTop, "...");
  sbSave->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  sbSave->setToolTip("Save complete set of palettes");
  rows->addWidget(cmbPalettes);
  rows->addLayout(top);
  for (QWidget* w : std::initializer_list<QWidget*>{btnAddPalette, btnDeletePalette, btnColorForeground,
                                                    btnColorBackground, sbLoad, sbSave})
    top->addWidget(w);
  top->addStretch();
  main->addWidget(pnlPreviewTop);

  gbPaletteEntries = new QGroupBox(" Palette Entries ", this);
  auto* entries = new QGridLayout(gbPaletteEntries);
  pnlForeground = new QLabel("Foreground", gbPaletteEntries);
  pnlForeground->setAlignment(Qt::AlignCenter);
  pnlForeground->setFrameShape(QFrame::Box);
  pnlForeground->setLineWidth(2);
  pnlForeground->setMinimumHeight(24);
  // A QLabel has no click signal, so eventFilter catches the press and calls ForegroundClicked.
  pnlForeground->installEventFilter(this);
  btnAddColor = tool(gbPaletteEntries, "+");
  btnDeleteColor = tool(gbPaletteEntries, "-");
  fColorGrid->setParent(gbPaletteEntries);
  fColorGrid->setMinimumSize(169, 161);
  entries->addWidget(pnlForeground, 0, 0);
  entries->addWidget(btnAddColor, 0, 1);
  entries->addWidget(btnDeleteColor, 0, 2);
  entries->addWidget(fColorGrid, 1, 0, 1, 3);
  entries->setColumnStretch(0, 1);
  main->addWidget(gbPaletteEntries, 1);

  gbColor = new QGroupBox(" Color ", this);
  auto* colorBox = new QVBoxLayout(gbColor);
  Panel1 = new QWidget(gbColor);
  auto* editor = new QGridLayout(Panel1);
  editor->setContentsMargins(0, 0, 0, 0);
  Shape1 = new QFrame(Panel1);
  Shape1->setFrameShape(QFrame::Box);
  Shape1->setMinimumHeight(24);
  editor->addWidget(Shape1, 0, 0, 1, 3);
  // Pointers to the members, so that one loop can create the four channel rows and store each
  // control in its field.
  QSlider** sliders[] = {&trbRed, &trbGreen, &trbBlue, &trbAlpha};
  QSpinBox** spins[] = {&seRed, &seGreen, &seBlue, &seAlpha};
  const char* captions[] = {"R", "G", "B", "A"};
  for (int i = 0; i < 4; ++i) {
    editor->addWidget(new QLabel(captions[i], Panel1), i + 1, 0);
    QSlider* slider = *sliders[i] = new QSlider(Qt::Horizontal, Panel1);
    slider->setRange(0, 255);
    slider->setTickInterval(26);
    slider->setTickPosition(QSlider::TicksBelow);
    QSpinBox* spin = *spins[i] = new QSpinBox(Panel1);
    spin->setRange(0, 255);
    editor->addWidget(slider, i + 1, 1);
    editor->addWidget(spin, i + 1, 2);
    connect(slider, &QSlider::valueChanged, this, [this, slider] { ColorValueChanged(slider); });
    connect(spin, &QSpinBox::valueChanged, this, [this, spin] { ColorValueChanged(spin); });
  }
  // This fires ColorValueChanged, which returns at once because fRefreshing is still set.
  // RefreshEditor could not run yet, as the hex field and the buttons do not exist.
  trbAlpha->setValue(255);
  seAlpha->setValue(255);
  editor->addWidget(new QLabel("Hex", Panel1), 5, 0);
  edHexColor = new QLineEdit("#000000", Panel1);
  edHexColor->setAlignment(Qt::AlignRight);
  editor->addWidget(edHexColor, 5, 1);
  btnSelectColor = new QPushButton("...", Panel1);
  editor->addWidget(btnSelectColor, 5, 2);
  btnApply = new QPushButton("Apply", Panel1);
  editor->addWidget(btnApply, 6, 1, 1, 2, Qt::AlignRight);
  Panel2 = new QWidget(gbColor);
  auto* note = new QVBoxLayout(Panel2);
  auto* noteText =
      new QLabel("The foreground color is a special color that is determined by the host application.", Panel2);
  noteText->setWordWrap(true);
  note->addWidget(noteText);
  note->addStretch();
  // Panel2 takes the place of Panel1 while the foreground entry is selected; RefreshEditor
  // switches them.
  Panel2->setVisible(false);
  colorBox->addWidget(Panel1);
  colorBox->addWidget(Panel2);
  main->addWidget(gbColor);

  connect(cmbPalettes, &QComboBox::currentIndexChanged, this, [this] {
    if (fRebuilding == 0) SelectPalette();
  });
  connect(fColorGrid, &TColorGrid::SelectionChanged, this, &TFramePalette::GridSelectionChanged);
  connect(edHexColor, &QLineEdit::textChanged, this, &TFramePalette::HexColorChanged);
  connect(btnApply, &QPushButton::clicked, this, &TFramePalette::Apply);
  connect(btnSelectColor, &QPushButton::clicked, this, &TFramePalette::SelectColor);
  connect(btnColorForeground, &TSpTBXColorButton::ColorActiveChanged, this, [this] { ColorButtonChanged(true); });
  connect(btnColorBackground, &TSpTBXColorButton::ColorActiveChanged, this, [this] { ColorButtonChanged(false); });
  connect(btnAddPalette, &QToolButton::clicked, this, [this] {
    if (fManager) fManager->AddNewPalette();
  });
  connect(btnDeletePalette, &QToolButton::clicked, this, [this] {
    // The last remaining palette is kept, matching the enabled state RefreshEditor gives the
    // button.
    if (fManager && fManager->FontContainer().Palettes().Count() > 1) fManager->DeleteActivePalette();
  });
  connect(btnAddColor, &QToolButton::clicked, this, [this] {
    if (!fManager) return;
    SetSelectedIndex(fManager->AddNewPaletteColor());
    SelectInGrid();
  });
  connect(btnDeleteColor, &QToolButton::clicked, this, [this] {
    if (fManager) fManager->DeletePaletteColor(SelectedIndex());
  });
  connect(sbLoad, &QToolButton::clicked, this, [this] {
    // fPalette points into the font's palette list, so it has to be fetched again after a load.
    if (fManager && fManager->LoadPalettesFromFile()) SelectPalette();
  });
  connect(sbSave, &QToolButton::clicked, this, [this] {
    if (fManager) fManager->SavePalettesToFile();
  });
  // Puts the controls into their unbound, disabled state and clears the fRefreshing flag set at
  // the top.
  RefreshEditor();
}

TFramePalette::~TFramePalette() = default;

bool TFramePalette::eventFilter(QObject* aWatched, QEvent* aEvent) {
  if (aWatched == pnlForeground && aEvent->type() == QEvent::MouseButtonPress) {
    ForegroundClicked();
    return true;
  }
  return TQSBaseFrame::eventFilter(aWatched, aEvent);
}

void TFramePalette::StyleChanged() {
  QPalette palette = fColorGrid->viewport()->palette();
  // The local variable hides the widget's palette() method, hence the explicit this.
  palette.setColor(QPalette::Window, this->palette().color(QPalette::Button));
  fColorGrid->viewport()->setPalette(palette);
}

void TFramePalette::SetData(TActiveFormInfo& aInfo) {
  TGlyphContainer* glyph = nullptr;
  if (aInfo.IsGlyph()) {
    TControllerGlyph* controller = aInfo.ControllerGlyph();
    // Outside colour edit mode the glyph stays null, which clears the grid's highlights.
    if (controller && controller->InColorEditMode()) glyph = aInfo.SelectedGlyph();
  }
  Bind(aInfo.FontManager(), glyph);
}

// The order matters: the list sets fPalette, which the other two steps read, and the highlights
// come last because they may move the selection. RefreshEditor is called here as well because,
// without a manager, rebuilding the list does not reach it.
void TFramePalette::Bind(TTrueTypeFontManager* aManager, TGlyphContainer* aColorGlyph) {
  fManager = aManager;
  RebuildPaletteList();
  RefreshEditor();
  UpdateHighlights(aColorGlyph);
}

int TFramePalette::PaletteIndex() const { return cmbPalettes->currentIndex(); }

// Read from the font container each time; -1 stands for no selection, and is also returned while
// no manager or palette is bound.
int32_t TFramePalette::SelectedIndex() const {
  if (!fManager || !fPalette) return -1;
  return fManager->FontContainer().ColorPaletteEntryIndex();
}

// Stores the entry in the font container and loads its colour into the editor, so a colour edit
// not yet applied is discarded. An index outside the palette leaves fWorkingColor as it was.
void TFramePalette::SetSelectedIndex(int32_t aIndex) {
  if (!fManager) return;
  fManager->FontContainer().SetColorPaletteEntryIndex(aIndex);
  if (fPalette) {
    if (aIndex == kForegroundPaletteEntry)
      fWorkingColor = fPalette->ForegroundColor;
    else if (aIndex >= 0 && aIndex < fPalette->Count())
      fWorkingColor = fPalette->Items(aIndex).Color;
  }
  RefreshEditor();
}

void TFramePalette::RebuildPaletteList() {
  // The first addItem makes the combo box select index 0 and signal it. Unguarded, SelectPalette
  // would write that 0 into the font before its own palette index is read below.
  ++fRebuilding;
  fColorGrid->BeginUpdate();
  cmbPalettes->clear();
  if (fManager) {
    TFontContainer& font = fManager->FontContainer();
    for (int i = 1; i <= font.Palettes().Count(); ++i) cmbPalettes->addItem(QStringLiteral("Palette %1").arg(i));
    cmbPalettes->setCurrentIndex(font.ColorPaletteIndex());
  }
  fColorGrid->EndUpdate();
  --fRebuilding;
  SelectPalette();
}

// Takes the palette from the combo box, records its index in the font and refreshes grid and
// editor. With no valid index fPalette stays null, and RefreshEditor then disables the groups.
void TFramePalette::SelectPalette() {
  fPalette = nullptr;
  if (fManager) {
    TFontContainer& font = fManager->FontContainer();
    const int index = PaletteIndex();
    if (font.Palettes().ValidIndex(index)) {
      font.SetColorPaletteIndex(index);
      fPalette = &font.Palettes()[index];
    }
  }
  ShowPalette();
  SelectInGrid();
}

void TFramePalette::ShowPalette() {
  // Keeps ColorButtonChanged from writing the colours back to the font when the buttons are set
  // below.
  ++fRebuilding;
  fColorGrid->BeginUpdate();
  fColorGrid->SetPalette(fPalette);
  if (fPalette) {
    QPalette colours = pnlForeground->palette();
    colours.setColor(QPalette::Window, PaletteQColor(fPalette->ForegroundColor));
    colours.setColor(QPalette::WindowText, PaletteContrast(fPalette->ForegroundColor));
    pnlForeground->setPalette(colours);
    pnlForeground->setAutoFillBackground(true);
    btnColorForeground->SetColorActive(PaletteQColor(fPalette->ForegroundColor));
    btnColorBackground->SetColorActive(PaletteQColor(fPalette->BackgroundColor));
  }
  fColorGrid->EndUpdate();
  --fRebuilding;
}

void TFramePalette::SelectInGrid() {
  int32_t index = SelectedIndex();
  ++fRebuilding;
  if (index >= 0 && index != kForegroundPaletteEntry && fPalette) {
    // After a deletion the stored index may lie past the end: index 5 in a palette of 5 entries
    // becomes 4, and an empty palette gives -1.
    if (index >= fPalette->Count()) index = fPalette->Count() - 1;
    fColorGrid->ClearSelection();
    fColorGrid->SelectItem(index);
  } else {
    fColorGrid->ClearSelection();
  }
  --fRebuilding;
  // Writes the possibly clamped index back to the font and reloads the working colour from that
  // entry.
  if (fManager) SetSelectedIndex(index);
}

void TFramePalette::RefreshEditor() {
  // Setting the sliders, spin boxes and hex text below fires their change signals; the flag makes
  // the handlers ignore them.
  fRefreshing = true;
  const int32_t selected = SelectedIndex();
  const bool any = selected >= 0;
  const bool foreground = selected == kForegroundPaletteEntry;
  if (fManager && fPalette) {
    for (QWidget* group : std::initializer_list<QWidget*>{gbPaletteEntries, gbColor, pnlPreviewTop}) EnableControlTree(group, true);
    // The single controls are set after EnableControlTree, which acts on the whole group and would
    // override them.
    btnDeletePalette->setEnabled(fManager->FontContainer().Palettes().Count() > 1);
    btnDeleteColor->setEnabled(any && !foreground);
    btnApply->setEnabled(any && !foreground);
    for (QWidget* w : std::initializer_list<QWidget*>{trbRed, trbGreen, trbBlue, trbAlpha, seRed, seGreen,
                                                      seBlue, seAlpha, edHexColor, btnSelectColor})
      w->setEnabled(any);
    Shape1->setVisible(any);
    PaletteFillShape(Shape1, PaletteQColor(fWorkingColor));
    QPalette frame = pnlForeground->palette();
    frame.setColor(QPalette::WindowText, foreground ? PaletteContrast(fPalette->ForegroundColor)
                                                    : PaletteQColor(fPalette->ForegroundColor));
    pnlForeground->setLineWidth(foreground ? 3 : 1);
    Panel2->setVisible(foreground);
    Panel1->setVisible(!foreground);
  } else {
    for (QWidget* group : std::initializer_list<QWidget*>{gbPaletteEntries, gbColor, pnlPreviewTop}) EnableControlTree(group, false);
    PaletteFillShape(Shape1, palette().color(QPalette::Button));
    Panel1->setVisible(true);
    Panel2->setVisible(false);
  }
  uint8_t r = 0, g = 0, b = 0, a = 0;
  if (any && fManager && fPalette) SplitARGB(fWorkingColor, r, g, b, a);
  const int values[] = {r, g, b, a};
  QSlider* sliders[] = {trbRed, trbGreen, trbBlue, trbAlpha};
  QSpinBox* spins[] = {seRed, seGreen, seBlue, seAlpha};
  for (int i = 0; i < 4; ++i) {
    sliders[i]->setValue(values[i]);
    spins[i]->setValue(values[i]);
  }
  if (any && fManager && fPalette) {
    // Room for "#", six digits and the terminating zero. Alpha has no place in the hex text.
    char text[8];
    std::snprintf(text, sizeof text, "#%.2X%.2X%.2X", r, g, b);
    edHexColor->setText(QString::fromLatin1(text));
  } else {
    edHexColor->clear();
  }
  fRefreshing = false;
}

// Only the sender's channel is replaced, because its twin control still shows the old value. With
// 0xFF102030 and the red slider moved to 64 the colour becomes 0xFF402030, and RefreshEditor then
// brings the spin box and hex text into line.
void TFramePalette::ColorValueChanged(QObject* aSender) {
  if (fRefreshing) return;
  uint8_t c[4];
  SplitARGB(fWorkingColor, c[0], c[1], c[2], c[3]);
  QSlider* sliders[] = {trbRed, trbGreen, trbBlue, trbAlpha};
  QSpinBox* spins[] = {seRed, seGreen, seBlue, seAlpha};
  for (int i = 0; i < 4; ++i) {
    if (aSender == sliders[i]) c[i] = static_cast<uint8_t>(sliders[i]->value());
    if (aSender == spins[i]) c[i] = static_cast<uint8_t>(spins[i]->value());
  }
  fWorkingColor = MakeARGB(c[0], c[1], c[2], c[3]);
  RefreshEditor();
}

void TFramePalette::HexColorChanged() {
  if (fRefreshing) return;
  uint8_t r = 0, g = 0, b = 0;
  // Half-typed text is ignored, so the user can go on typing without the field being rewritten.
  if (!ParseHexColorText(edHexColor->text().toStdString(), r, g, b)) return;
  fWorkingColor = MakeARGB(r, g, b, ARGBAlpha(fWorkingColor));
  // RefreshEditor rewrites the text, which moves the cursor to the end. The saved position is
  // clamped because the text may get shorter: "0x102030" has 8 characters, "#102030" has 7.
  const int cursor = edHexColor->cursorPosition();
  RefreshEditor();
  edHexColor->setCursorPosition(std::min(cursor, static_cast<int>(edHexColor->text().size())));
}

void TFramePalette::GridSelectionChanged() {
  if (fRebuilding > 0) return;
  const int item = fColorGrid->SelectedItem();
  if (item >= 0) {
    SetSelectedIndex(item);
  } else {
    // The foreground entry has no cell in the grid, so an empty grid selection must not cancel it.
    if (SelectedIndex() == kForegroundPaletteEntry) return;
    SetSelectedIndex(-1);
  }
  if (OnPaletteColorIndexChanged) OnPaletteColorIndexChanged(SelectedIndex());
}

void TFramePalette::ForegroundClicked() {
  if (!fManager || !fPalette) return;
  // Unguarded, clearing the grid would first set the entry to -1 and report that to
  // OnPaletteColorIndexChanged.
  ++fRebuilding;
  fColorGrid->ClearSelection();
  --fRebuilding;
  SetSelectedIndex(kForegroundPaletteEntry);
  if (OnPaletteColorIndexChanged) OnPaletteColorIndexChanged(kForegroundPaletteEntry);
}

// Hands the working colour to the font manager. The foreground entry is excluded; its colour is
// changed through btnColorForeground.
void TFramePalette::Apply() {
  const int32_t selected = SelectedIndex();
  if (!fManager || selected < 0 || selected == kForegroundPaletteEntry) return;
  fManager->SetPaletteColor(PaletteIndex(), selected, fWorkingColor);
}

void TFramePalette::SelectColor() {
  QColorDialog dialog(this);
  if (!ExecuteColorDialog(dialog, PaletteQColor(fWorkingColor))) return;
  const QColor chosen = dialog.currentColor();
  // The dialog supplies red, green and blue; the entry keeps its alpha. Unlike slider or hex
  // edits, the choice is applied at once.
  fWorkingColor = MakeARGB(static_cast<uint8_t>(chosen.red()), static_cast<uint8_t>(chosen.green()),
                           static_cast<uint8_t>(chosen.blue()), ARGBAlpha(fWorkingColor));
  RefreshEditor();
  Apply();
}

void TFramePalette::ColorButtonChanged(bool aForeground) {
  if (fRebuilding > 0 || !fManager) return;
  TSpTBXColorButton* button = aForeground ? btnColorForeground : btnColorBackground;
  if (aForeground)
    fManager->SetPaletteForegroundColor(PaletteIndex(), PaletteOpaque(button->ColorActive()));
  else
    fManager->SetPaletteBackgroundColor(PaletteIndex(), PaletteOpaque(button->ColorActive()));
  // The warning comes after the colour has been passed on, so it informs but does not prevent
  // equal colours.
  if (btnColorForeground->ColorActive() == btnColorBackground->ColorActive() && fShowWarning)
    fShowWarning("Background and foreground color should not be the same.");
}

// Highlights the entries used by the selected colour layers, or by all layers when none is
// selected. With selected layers using entries 2, 5 and 2, cells 2 and 5 are highlighted and entry
// 2, from the last layer, becomes the selected one. Duplicates do no harm, as the grid only tests
// whether an index is present.
void TFramePalette::UpdateHighlights(TGlyphContainer* aGlyph) {
  std::vector<int32_t> highlights;
  if (aGlyph) {
    TColorGlyphs& layers = aGlyph->ColorGlyphs();
    TElementSelection& selection = layers.ColorGlyphSelection();
    if (selection.Count() > 0) {
      int32_t last = -1;
      for (int i = 0; i < selection.Count(); ++i) {
        const int32_t layer = selection.ElementIndex(i);
        if (!layers.ValidIndex(layer)) continue;
        last = layers.Items(layer).fPaletteEntryIndex;
        highlights.push_back(last);
      }
      // Stays -1 when no selected layer index was valid, and the current entry is then kept.
      // OnPaletteColorIndexChanged is not called here, so following the glyph's selection is not
      // reported as a user's choice.
      if (last >= 0) {
        SetSelectedIndex(last);
        SelectInGrid();
      }
    } else {
      for (int i = 0; i < layers.Count(); ++i) highlights.push_back(layers.Items(i).fPaletteEntryIndex);
    }
  }
  fColorGrid->SetHighlights(highlights);
}

}  // namespace vf
