/*
 * Shows a dialog in which the user picks Unicode characters to add to a font. The grid lays the
 * Unicode blocks end to end, so a cell number and a code point are converted into each other
 * through fBlockCells, which the constructor fills. Selection, search, Go and the block and plane
 * buttons lead to SetSelectedCharacter, most of them through GoToCodePoint, and the header,
 * character line and preview follow from it. Picked characters are gathered as text in
 * edCodePoints and parsed only when OK is pressed. TheFontContainer must be set before Initialize,
 * and Initialize must run before the dialog is shown.
 */
#include "app/addcharactersform.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/imagelists.h"
#include "app/richtextclipboard.h"
#include "app/shellclipboard.h"
#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/glyphnames.h"
#include "foundation/appsettings.h"
#include "foundation/codepointnotation.h"
#include "foundation/textconv.h"
#include "foundation/ui/advancedglyphdrawgrid.h"
#include "foundation/ui/controlhelpers.h"
#include "foundation/ui/guimetrics.h"
#include "foundation/unicodeblocks.h"
#include "foundation/unicodedata.h"
#include "foundation/unicodereferencedata.h"
#include "platform/drawing.h"
#include "platform/fontfaces.h"
#include "tools/enumfonts.h"

namespace vf {

namespace {

// Shown when a search finds nothing and also when a code point lies in none of the grid's blocks.
constexpr const char* kFinishedSearching = "Vellumforge has finished searching.";
constexpr const char* kAlreadyMapped =
    "Can't add this character because the font already contains a mapping to this character.";
constexpr const char* kNothingSelected =
    "No characters selected. Double-click a character or select a character and press the Add button.";
// The text whose height places a character vertically in its cell.
constexpr const char* kSampleText = "1!_{]bdpqXHQPDByYjWgq\\|~',./";

// Cell backgrounds (opaque ARGB).
constexpr uint32_t kSelectedUnmapped = 0xFF000080;  // navy
// A selected cell still tells whether the font maps its character: green if it does, navy if not.
constexpr uint32_t kSelectedMapped = 0xFF008000;    // green
constexpr uint32_t kMapped = 0xFFDCFFDC;            // RGB 220, 255, 220
// For characters the edited font does not map and the display font has no glyph for, so that an
// empty cell is not taken for a blank glyph.
constexpr uint32_t kNoDisplayGlyph = 0xFFF0F5F0;    // RGB 240, 245, 240
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;

// The shared image list's images of the buttons.
constexpr int kImageBold = 38, kImageItalic = 39, kImageSort = 130, kImagePlaneBack = 213, kImageBlockBack = 215,
              kImageBlockForward = 216, kImagePlaneForward = 218;

// The button belongs to aParent, which deletes it; the caller only places it in a layout.
QToolButton* ImageButton(QWidget* aParent, const char* aName, int aImage, const char* aHint, bool aCheckable) {
  auto* button = new QToolButton(aParent);
  button->setObjectName(aName);
  button->setIcon(dm().ilIcons16.Icon(aImage));
  button->setToolTip(aHint);
  button->setCheckable(aCheckable);
  button->setAutoRaise(false);
  return button;
}

// Leaves out the surrogates D800 to DFFF, which are no characters by themselves and can't be
// written as valid text.
bool IsValidCharacter(int32_t aCodePoint) {
  return (aCodePoint >= 0 && aCodePoint <= 0xD7FF) || (aCodePoint >= 0xE000 && aCodePoint <= 0x10FFFF);
}

// Expects a code point that IsValidCharacter accepts. From 10000 hex upwards the result is a
// surrogate pair: 1F600 becomes D83D DE00.
std::u16string CodePointToUtf16(int32_t aCodePoint) {
  if (aCodePoint < 0x10000) return std::u16string(1, static_cast<char16_t>(aCodePoint));
  return {HighSurrogate(static_cast<char32_t>(aCodePoint)), LowSurrogate(static_cast<char32_t>(aCodePoint))};
}

}  // namespace

// Returns the names as enumerated, with no sorting or filtering; FillFontList drops the repeats
// and the names it does not list.
std::vector<std::string> InstalledFontFamilies() {
  std::vector<std::string> families;
  const TEnumFonts fonts;
  for (int i = 0; i < fonts.FontCount(); ++i) families.push_back(fonts.EnumFont(i).FaceName);
  return families;
}

// Builds the widgets, connects them and computes the cell ranges, but leaves the lists empty and
// the grid without its rows: Initialize does that once the font container is known.
TAddCharactersForm::TAddCharactersForm(QWidget* aOwner) : TQSBaseForm(aOwner) {
  setObjectName("AddCharactersForm");
  setWindowTitle("Insert Characters");

  gbDisplayFont = new QGroupBox(" &Display Font ", this);
  cbDisplayFont = new QComboBox(gbDisplayFont);
  cbDisplayFont->setObjectName("cbDisplayFont");
  cbDisplayFont->setMinimumWidth(200);
  cbDisplayFont->setMaxVisibleItems(20);
  btnBold = ImageButton(gbDisplayFont, "btnBold", kImageBold, "Bold", true);
  btnItalic = ImageButton(gbDisplayFont, "btnItalic", kImageItalic, "Italic", true);
  auto* fontLayout = new QHBoxLayout(gbDisplayFont);
  fontLayout->addWidget(cbDisplayFont, 1);
  fontLayout->addWidget(btnBold);
  fontLayout->addWidget(btnItalic);

  gbUnicodeBlock = new QGroupBox(" &Unicode Block ", this);
  cbUnicodeBlock = new QComboBox(gbUnicodeBlock);
  cbUnicodeBlock->setObjectName("cbUnicodeBlock");
  cbUnicodeBlock->setMinimumWidth(260);
  cbUnicodeBlock->setMaxVisibleItems(24);
  btnSort = ImageButton(gbUnicodeBlock, "btnSort", kImageSort, "Sort", true);
  auto* blockLayout = new QHBoxLayout(gbUnicodeBlock);
  blockLayout->addWidget(cbUnicodeBlock, 1);
  blockLayout->addWidget(btnSort);

  gbCharacters = new QGroupBox(" Characters ", this);
  dgCharacters = new TAdvancedGlyphDrawGrid(gbCharacters);
  dgCharacters->setObjectName("dgCharacters");
  dgCharacters->SetColCount(kColumns);
  dgCharacters->setSelectionMode(QAbstractItemView::SingleSelection);
  dgCharacters->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A bar that is always there keeps the viewport width, and so the column widths, from changing
  // with the number of rows.
  dgCharacters->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Makes the scroll bar's value a row number, which UpdateHeader relies on to label the visible
  // rows.
  dgCharacters->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  dgCharacters->SetFlickerFree(true);
  dgCharacters->setMinimumSize(kColumns * 34 + 20, kVisibleRows * 34 + 2);
  dgCharacters->setContextMenuPolicy(Qt::CustomContextMenu);
  // The viewport can change size without the form doing so; eventFilter then lays out the columns
  // and rows again.
  dgCharacters->viewport()->installEventFilter(this);
  auto* rowLabels = new QVBoxLayout;
  rowLabels->setSpacing(0);
  rowLabels->setContentsMargins(0, 0, 0, 0);
  for (int i = 0; i < kVisibleRows; ++i) {
    lbRows[i] = new QLabel(gbCharacters);
    lbRows[i]->setObjectName(QStringLiteral("lbRow%1").arg(i + 1));
    lbRows[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Reserves room for a six-digit code, so that scrolling into the higher planes does not widen
    // the labels and squeeze the grid.
    lbRows[i]->setMinimumWidth(QFontMetrics(lbRows[i]->font()).horizontalAdvance(QStringLiteral("$10FFF0")) + 6);
    rowLabels->addWidget(lbRows[i], 1);
  }
  btnPlaneBack = ImageButton(gbCharacters, "btnPlaneBack", kImagePlaneBack, "Previous plane", false);
  btnBlockBack = ImageButton(gbCharacters, "btnBlockBack", kImageBlockBack, "Previous block", false);
  btnBlockForward = ImageButton(gbCharacters, "btnBlockForward", kImageBlockForward, "Next block", false);
  btnPlaneForward = ImageButton(gbCharacters, "btnPlaneForward", kImagePlaneForward, "Next plane", false);
  auto* navigation = new QHBoxLayout;
  navigation->addStretch(1);
  for (QToolButton* button : {btnPlaneBack, btnBlockBack, btnBlockForward, btnPlaneForward}) navigation->addWidget(button);
  navigation->addStretch(1);
  auto* gridRow = new QHBoxLayout;
  gridRow->addLayout(rowLabels);
  gridRow->addWidget(dgCharacters, 1);
  auto* charactersLayout = new QVBoxLayout(gbCharacters);
  charactersLayout->addLayout(gridRow, 1);
  charactersLayout->addLayout(navigation);

  auto* findGroup = new QGroupBox(" &Find by Character (Name) ", this);
  edFind = new QLineEdit(findGroup);
  edFind->setObjectName("edFind");
  // Lets eventFilter take Return and Enter for the search before the line edit sees them.
  edFind->installEventFilter(this);
  btnFindNext = new QPushButton("Find Next", findGroup);
  btnFindNext->setObjectName("btnFindNext");
  auto* findLayout = new QHBoxLayout(findGroup);
  findLayout->addWidget(edFind, 1);
  findLayout->addWidget(btnFindNext);
  auto* goGroup = new QGroupBox(" &Go to Code-point ", this);
  edGoTo = new QLineEdit(goGroup);
  edGoTo->setObjectName("edGoTo");
  btnGo = new QPushButton("Go", goGroup);
  btnGo->setObjectName("btnGo");
  auto* goLayout = new QHBoxLayout(goGroup);
  goLayout->addWidget(edGoTo, 1);
  goLayout->addWidget(btnGo);
  auto* selectedGroup = new QGroupBox(" Selected Character ", this);
  lbCharacterName = new QLabel(selectedGroup);
  lbCharacterName->setObjectName("lbCharacterName");
  lbCharacterName->setWordWrap(true);
  // Room for two lines, as long character names wrap.
  lbCharacterName->setMinimumHeight(QFontMetrics(lbCharacterName->font()).height() * 2);
  lbCharacterName->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  btnAdd = new QPushButton("&Add", selectedGroup);
  btnAdd->setObjectName("btnAdd");
  imPreview = new QLabel(selectedGroup);
  imPreview->setObjectName("imPreview");
  imPreview->setFixedSize(160, 160);
  imPreview->setFrameShape(QFrame::StyledPanel);
  imPreview->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* addRow = new QHBoxLayout;
  addRow->addStretch(1);
  addRow->addWidget(btnAdd);
  auto* selectedLayout = new QVBoxLayout(selectedGroup);
  selectedLayout->addWidget(lbCharacterName);
  selectedLayout->addLayout(addRow);
  selectedLayout->addWidget(imPreview, 0, Qt::AlignHCenter);
  selectedLayout->addStretch(1);
  auto* side = new QVBoxLayout;
  side->addWidget(findGroup);
  side->addWidget(goGroup);
  side->addWidget(selectedGroup, 1);

  gbCodePoints = new QGroupBox(" Add these characters and/or character ranges. For example: 8364, $FB50 - $FBFF, $FFFC ",
                               this);
  edCodePoints = new QLineEdit(gbCodePoints);
  edCodePoints->setObjectName("edCodePoints");
  auto* codePointsLabel = new QLabel("&Code-point(s)", gbCodePoints);
  codePointsLabel->setBuddy(edCodePoints);
  auto* codePointsLayout = new QHBoxLayout(gbCodePoints);
  codePointsLayout->addWidget(codePointsLabel);
  codePointsLayout->addWidget(edCodePoints, 1);

  // One menu serves both the grid and the preview; its actions work on the selected character, not
  // on the position clicked.
  pmGrid = new QMenu(this);
  miAdd = pmGrid->addAction("Add");
  miAdd->setObjectName("miAdd");
  miCopy = pmGrid->addAction("Copy to Clipboard");
  miCopy->setObjectName("miCopy");

  btnOK = CreateDialogButton(this, "OK", "btnOK", true);
  btnCancel = CreateDialogButton(this, "Cancel", "btnCancel");
  btnHelp = CreateDialogButton(this, "&Help", "btnHelp");

  auto* top = new QHBoxLayout;
  top->addWidget(gbDisplayFont, 1);
  top->addWidget(gbUnicodeBlock, 1);
  auto* middle = new QHBoxLayout;
  middle->addWidget(gbCharacters, 1);
  middle->addLayout(side);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(middle, 1);
  layout->addWidget(gbCodePoints);
  layout->addLayout(DialogButtonRow({btnOK, btnCancel, btnHelp}));

  dgCharacters->SetOnDrawCell([this](TAdvancedGlyphDrawGrid&, QPainter& aPainter, int aCol, int aRow,
                                     const QRect& aRect, TAdvancedGlyphDrawGrid::TDrawCellState) {
    // Taken from the grid's current cell rather than from the state passed in, so the highlight
    // stays with the current cell whatever else the grid reports.
    const bool selected = aCol == dgCharacters->Col() && aRow == dgCharacters->Row();
    const qreal ratio = dgCharacters->devicePixelRatioF();
    // The row is widened to 64 bits before the multiplication, as CellImage takes a 64-bit cell
    // number.
    aPainter.drawImage(aRect.topLeft(), CellImage(int64_t{aRow} * kColumns + aCol, aRect.size(), ratio, selected));
  });
  connect(dgCharacters->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { GridCurrentChanged(); });
  // Scrolling leaves the selection alone, but the row labels have to follow the new top row.
  connect(dgCharacters->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { UpdateHeader(); });
  // Shift is read at the moment of the double-click; it joins the character to the previous entry
  // as the end of a range.
  connect(dgCharacters, &QAbstractItemView::doubleClicked, this,
          [this] { CellDoubleClick(QApplication::keyboardModifiers().testFlag(Qt::ShiftModifier)); });
  // Copied into both handlers below, because they are called long after this local variable is
  // gone.
  const auto popup = [this](QWidget* aWidget, const QPoint& aPos) { pmGrid->popup(aWidget->mapToGlobal(aPos)); };
  // A scroll area reports the position relative to its viewport, so the viewport must do the
  // mapping to the screen.
  connect(dgCharacters, &QWidget::customContextMenuRequested, this,
          [this, popup](const QPoint& aPos) { popup(dgCharacters->viewport(), aPos); });
  connect(imPreview, &QWidget::customContextMenuRequested, this,
          [this, popup](const QPoint& aPos) { popup(imPreview, aPos); });
  // This signal also comes when code changes the index, which is how SelectDisplayFont gets the
  // new font loaded.
  connect(cbDisplayFont, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { DisplayFontChanged(); });
  connect(btnBold, &QToolButton::toggled, this, [this] { DisplayFontChanged(); });
  connect(btnItalic, &QToolButton::toggled, this, [this] { DisplayFontChanged(); });
  // The activated signal comes only from the user's choice, so UpdateHeader and ToggleSort can set
  // the index without moving the grid. The item data holds the block's index, which stays right
  // when the list is sorted by name.
  connect(cbUnicodeBlock, qOverload<int>(&QComboBox::activated), this, [this](int aIndex) {
    GoToBlock(cbUnicodeBlock->itemData(aIndex).toInt());
  });
  // The button has already changed its state when this signal arrives, so FillBlockList reads the
  // new order from it.
  connect(btnSort, &QToolButton::clicked, this, [this] { ToggleSort(); });
  connect(btnBlockBack, &QToolButton::clicked, this, [this] { BlockBack(); });
  connect(btnBlockForward, &QToolButton::clicked, this, [this] { BlockForward(); });
  connect(btnPlaneBack, &QToolButton::clicked, this, [this] { PlaneBack(); });
  connect(btnPlaneForward, &QToolButton::clicked, this, [this] { PlaneForward(); });
  connect(btnGo, &QPushButton::clicked, this, [this] { btnGoClick(); });
  connect(edGoTo, &QLineEdit::returnPressed, this, [this] { btnGoClick(); });
  connect(btnFindNext, &QPushButton::clicked, this, [this] { btnFindNextClick(); });
  connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
  connect(miAdd, &QAction::triggered, this, [this] { btnAddClick(); });
  connect(miCopy, &QAction::triggered, this, [this] { CopyToClipboard(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // The handlers for search, Go, double-click and OK call this without testing it, so it must stay
  // set.
  fShowMessage = [this](const std::string& aMessage, TMsgDlgType aType) {
    MessageDlgLocalized(aMessage, aType, {TMsgDlgBtn::mbOK}, 0, this);
  };
  // As rich text in the display font at 12 points, and as plain text.
  fCopyToClipboard = [this](const std::u16string& aText, const std::string& aFontName, bool aBold, bool aItalic) {
    TFontStyles styles;
    if (aBold) styles.Include(TFontStyle::fsBold);
    if (aItalic) styles.Include(TFontStyle::fsItalic);
    TShellClipboard clipboard;
    // A clipboard failure becomes a message here, as an exception must not escape into Qt's event
    // handling.
    try {
      CopyTextToClipboard(clipboard, Utf16ToUtf8(aText), true, aFontName, styles, false, 12);
    } catch (const std::exception& e) {
      if (fShowMessage) fShowMessage(e.what(), TMsgDlgType::mtError);
    }
  };

  // The cells of the blocks, one after another.
  const TUnicodeBlocks& blocks = UnicodeBlocks();
  for (int i = 0; i < blocks.Count(); ++i) {
    const TUnicodeBlock& block = *blocks.Items(i);
    // FirstCell is the number of cells in all earlier blocks: blocks of 128 and 128 characters
    // start at cells 0 and 128. Code points between blocks get no cell. The entries keep the order
    // of UnicodeBlocks, so one index serves both lists.
    fBlockCells.push_back({fCellCount, block.StartCode, block.StartCode + block.BlockSize() - 1});
    fCellCount += block.BlockSize();
  }
  ApplySystemFontToControl(this, 0);
  // Starts with nothing selected and Add disabled. It touches the label, the preview, the button
  // and the menu item, so it has to follow their creation.
  SetSelectedCharacter(-1);
}

// Saves the font and the character however the dialog was closed. The last real character is
// stored rather than the selection, which a failed search sets to -1. The child widgets still
// exist here, since the base class deletes them after this body.
TAddCharactersForm::~TAddCharactersForm() {
  TAppSettings& s = AppSettings();
  s.AddCharactersSelectedFont = cbDisplayFont->currentText().toStdString();
  s.AddCharactersSelectedCharacter = fLastKnownCorrectSelectedCharacter;
}

// --- the cells

int32_t TAddCharactersForm::CellToCodePoint(int64_t aCell) const {
  // The last grid row may reach past the last character; those cells yield -1.
  if (aCell < 0 || aCell >= fCellCount) return -1;
  // Finds the first block that starts after the cell; the block before it holds the cell. This
  // needs FirstCell in ascending order. With blocks at cells 0 and 128, cell 130 falls in the
  // second block, 2 past its first code.
  const auto after = std::upper_bound(fBlockCells.begin(), fBlockCells.end(), aCell,
                                      [](int64_t aValue, const TBlockCells& aBlock) { return aValue < aBlock.FirstCell; });
  if (after == fBlockCells.begin()) return -1;
  const TBlockCells& block = *std::prev(after);
  return static_cast<int32_t>(block.FirstCode + (aCell - block.FirstCell));
}

// The reverse of CellToCodePoint, or -1 for a code point outside every block. It searches from the
// last block back, as CurrentBlockIndex does, so both choose the same block.
int64_t TAddCharactersForm::CodePointToCell(int32_t aCodePoint) const {
  for (auto block = fBlockCells.rbegin(); block != fBlockCells.rend(); ++block)
    if (aCodePoint >= block->FirstCode && aCodePoint <= block->LastCode)
      return block->FirstCell + (aCodePoint - block->FirstCode);
  return -1;
}

// Goes by the last real character, not by the selection, so the current block is still known after
// the selection has been cleared. Yields -1 when that character lies in no block.
int TAddCharactersForm::CurrentBlockIndex() const {
  for (int i = static_cast<int>(fBlockCells.size()) - 1; i >= 0; --i) {
    const TBlockCells& block = fBlockCells[static_cast<size_t>(i)];
    if (fLastKnownCorrectSelectedCharacter >= block.FirstCode && fLastKnownCorrectSelectedCharacter <= block.LastCode)
      return i;
  }
  return -1;
}

// Null when the last real character lies in no block.
const TUnicodeBlock* TAddCharactersForm::CurrentBlock() const {
  const int index = CurrentBlockIndex();
  return index < 0 ? nullptr : UnicodeBlocks().Items(index);
}

// --- the display font

bool TAddCharactersForm::FontMapsCodePoint(int32_t aCodePoint) const {
  if (!TheFontContainer || aCodePoint < 0) return false;
  // An entry for the character is not enough: it counts as mapped only when a glyph is attached.
  const TCharacterContainer* character = TheFontContainer->CharacterByCodepoint(aCodePoint);
  return character && character->Glyph();
}

// Gives the glyph in the display font, not in the font being edited. The result is -1 unless the
// font's character map was read successfully.
int32_t TAddCharactersForm::DisplayGlyphIndex(int32_t aCodePoint) {
  if (aCodePoint < 0 || fDisplayFontStatus != TFontCharacterMappings::kSucceeded) return -1;
  const int32_t glyph = fFontCharacterMappings.GetGlyphIndexFromStream(aCodePoint).GlyphIndex;
  // Glyph 0 is the font's missing-glyph shape, so it counts as no glyph.
  return glyph > 0 ? glyph : -1;
}

std::string TAddCharactersForm::DisplayFontName() const { return cbDisplayFont->currentText().toStdString(); }

// Matches the whole name without regard to case. If the font is not listed, the current one stays
// and the result is false.
bool TAddCharactersForm::SelectDisplayFont(const std::string& aFontName) {
  const int index = cbDisplayFont->findText(QString::fromStdString(aFontName), Qt::MatchFixedString);
  if (index < 0) return false;
  cbDisplayFont->setCurrentIndex(index);
  return true;
}

// Loads two things for the chosen family and style: the character map, which decides whether a
// glyph exists, and the face, which draws it. If only the map can be loaded, glyph lookups still
// work but nothing is drawn.
void TAddCharactersForm::DisplayFontChanged() {
  const std::string name = DisplayFontName();
  const bool bold = btnBold->isChecked(), italic = btnItalic->isChecked();
  // Dropped first, so that after a failure below no glyph index of the new font is drawn with the
  // old face.
  fDisplayFace.reset();
  fDisplayFontStatus = name.empty() ? TFontCharacterMappings::kNoFontData
                                    : fFontCharacterMappings.GetFontDataMappings(name, bold, italic);
  std::string fileName, error;
  int faceIndex = 0;
  if (fDisplayFontStatus == TFontCharacterMappings::kSucceeded &&
      FindInstalledFontFace(name, bold, italic, fileName, faceIndex))
    fDisplayFace = TFreeTypeFace::Open(fileName, faceIndex, error);
  dgCharacters->viewport()->update();
  UpdatePreview();
}

void TAddCharactersForm::DrawGlyphInto(TBitmap& aBitmap, int32_t aGlyph, int aPixelHeight, uint32_t aColor) {
  // Also takes the -1 of DisplayGlyphIndex: the bitmap then keeps its plain background.
  if (!fDisplayFace || aGlyph <= 0 || aPixelHeight <= 0) return;
  QFont font(cbDisplayFont->currentText());
  font.setPixelSize(aPixelHeight);
  font.setBold(btnBold->isChecked());
  font.setItalic(btnItalic->isChecked());
  const QFontMetrics metrics(font);
  // Measured on a fixed sample instead of the glyph itself, so that all characters of a font share
  // one baseline at a given size.
  const int textHeight = metrics.boundingRect(QString::fromLatin1(kSampleText)).height();
  // Centres the sample text's height: in a bitmap 100 high with text 60 high and an ascent of 45,
  // top is 20 and the baseline 65.
  const int top = (aBitmap.Height() - textHeight) / 2;
  const int baseline = top + metrics.ascent();
  fDisplayFace->DrawGlyph(aBitmap, static_cast<uint32_t>(aGlyph), aPixelHeight, aBitmap.Width() / 2, baseline, aColor);
}

// Renders in device pixels so that glyphs stay sharp on scaled screens. A cell of 34 by 34 at
// ratio 1.5 gives a bitmap of 51 by 51 and a glyph size of 31, which is 0.6 of 51, rounded.
QImage TAddCharactersForm::CellImage(int64_t aCell, const QSize& aSize, qreal aRatio, bool aSelected) {
  const int32_t codePoint = CellToCodePoint(aCell);
  const bool mapped = FontMapsCodePoint(codePoint);
  const int32_t glyph = DisplayGlyphIndex(codePoint);
  // Selection takes precedence, then a mapping in the edited font, then a missing display glyph.
  // An unselected cell past the last character stays white.
  uint32_t background = kWhite;
  if (aSelected)
    background = mapped ? kSelectedMapped : kSelectedUnmapped;
  else if (mapped)
    background = kMapped;
  else if (codePoint >= 0 && glyph < 0)
    background = kNoDisplayGlyph;
  TBitmap bitmap(std::max(1, static_cast<int>(std::lround(aSize.width() * aRatio))),
                 std::max(1, static_cast<int>(std::lround(aSize.height() * aRatio))));
  bitmap.Fill(background);
  if (glyph > 0)
    DrawGlyphInto(bitmap, glyph, static_cast<int>(std::lround(bitmap.Height() * 0.6)), aSelected ? kWhite : kBlack);
  QImage image(reinterpret_cast<const uchar*>(bitmap.ScanLine(0)), bitmap.Width(), bitmap.Height(),
               bitmap.BytesPerLine(), QImage::Format_ARGB32_Premultiplied);
  // The image above only points into the bitmap's memory, which goes away on return; the copy owns
  // its pixels.
  QImage copy = image.copy();
  // Makes the image take up aSize in logical units when it is painted.
  copy.setDevicePixelRatio(aRatio);
  return copy;
}

// --- lists and header

void TAddCharactersForm::FillBlockList() {
  const TUnicodeBlocks& blocks = UnicodeBlocks();
  std::vector<int> order(static_cast<size_t>(blocks.Count()));
  for (int i = 0; i < blocks.Count(); ++i) order[static_cast<size_t>(i)] = i;
  // Blocks whose names compare equal keep their code order.
  if (btnSort->isChecked())
    std::stable_sort(order.begin(), order.end(), [&](int aLeft, int aRight) {
      return QString::fromStdString(blocks.Items(aLeft)->BlockName)
                 .compare(QString::fromStdString(blocks.Items(aRight)->BlockName), Qt::CaseInsensitive) < 0;
    });
  // The earlier value is restored afterwards instead of false, so that a call made during another
  // update does not end that update's guard.
  const bool was = fUpdating;
  fUpdating = true;
  cbUnicodeBlock->clear();
  // The block's index goes along as item data, since a sorted position no longer tells which block
  // it is.
  for (const int i : order) cbUnicodeBlock->addItem(QString::fromStdString(blocks.Items(i)->BlockName), i);
  fUpdating = was;
}

void TAddCharactersForm::FillFontList() {
  const bool was = fUpdating;
  fUpdating = true;
  // Without this, clearing and filling the list would load display fonts along the way; the call
  // at the end loads the chosen one once.
  cbDisplayFont->blockSignals(true);
  cbDisplayFont->clear();
  QStringList listed;
  for (const std::string& family : InstalledFontFamilies()) {
    const QString name = QString::fromStdString(family);
    // Skips empty names, names starting with @ and families already listed.
    if (name.isEmpty() || name.startsWith(QLatin1Char('@')) || listed.contains(name)) continue;
    listed << name;
  }
  cbDisplayFont->addItems(listed);
  cbDisplayFont->setCurrentIndex(listed.isEmpty() ? -1 : 0);
  cbDisplayFont->blockSignals(false);
  fUpdating = was;
  DisplayFontChanged();
}

// Fills the lists and picks the starting font and character. A positive aCodePoint is gone to;
// zero or a negative value means the character saved from the last use.
void TAddCharactersForm::Initialize(int32_t aCodePoint) {
  fCurrentGlyphIndex = -1;
  // Rounds up so that a partly filled last row is counted: with 16 columns, 130 cells need 9 rows.
  dgCharacters->SetRowCount(static_cast<int>((fCellCount + kColumns - 1) / kColumns));
  FillBlockList();
  cbUnicodeBlock->setCurrentIndex(cbUnicodeBlock->count() > 0 ? 0 : -1);
  FillFontList();
  // The 0 is a code point, not a cell; it stays selected if no other starting character is given
  // or saved.
  SetSelectedCharacter(fBlockCells.empty() ? -1 : 0);
  UpdateHeader();
  // Sets the row height before GoToCodePoint scrolls to a row.
  LayoutGrid();
  // The result can be ignored: if the saved font is no longer installed, the first one in the list
  // stays.
  SelectDisplayFont(AppSettings().AddCharactersSelectedFont);
  if (aCodePoint > 0)
    GoToCodePoint(aCodePoint);
  else if (AppSettings().AddCharactersSelectedCharacter >= 0)
    GoToCodePoint(AppSettings().AddCharactersSelectedCharacter);
}

// The title, block list and buttons follow the current block, while the row labels follow the
// scroll position. Without a current block everything is left as it was.
void TAddCharactersForm::UpdateHeader() {
  const int index = CurrentBlockIndex();
  if (index < 0) return;
  const TUnicodeBlock& block = *UnicodeBlocks().Items(index);
  const TBlockCells& cells = fBlockCells[static_cast<size_t>(index)];
  gbCharacters->setTitle(QString::fromStdString(" " + TUnicodePlanes::GetPlaneName(cells.FirstCode) + " - " +
                                                block.BlockName + " [" + CodePointToStr(cells.FirstCode) + ".." +
                                                CodePointToStr(cells.LastCode) + "] - " +
                                                std::to_string(cells.LastCode - cells.FirstCode + 1) + " Characters "));
  // Looked up by name because the list may be sorted differently from the blocks.
  const int entry = cbUnicodeBlock->findText(QString::fromStdString(block.BlockName), Qt::MatchExactly);
  if (entry >= 0 && entry != cbUnicodeBlock->currentIndex()) {
    const bool was = fUpdating;
    fUpdating = true;
    cbUnicodeBlock->setCurrentIndex(entry);
    fUpdating = was;
  }
  // Scrolled by whole rows: the scroll position is the top row.
  const int topRow = std::max(0, dgCharacters->verticalScrollBar()->value());
  const QColor text = palette().color(QPalette::WindowText);
  // Light window text means a dark theme, on which plain blue would be hard to read.
  const QColor blue = text.lightness() > 128 ? QColor(120, 170, 255) : QColor(Qt::blue);
  for (int i = 0; i < kVisibleRows; ++i) {
    // A label shows the code of its row's first cell and is blank for a row past the end.
    const int32_t codePoint = CellToCodePoint(int64_t{topRow + i} * kColumns);
    lbRows[i]->setText(codePoint < 0 ? QString() : QString::fromStdString(CodePointToStr(codePoint)));
    // Only the first cell is tested, so a row that starts in the previous block is not blue even
    // if the current block begins within it.
    const bool inside = codePoint >= cells.FirstCode && codePoint <= cells.LastCode;
    QPalette p = lbRows[i]->palette();
    p.setColor(QPalette::WindowText, inside ? blue : text);
    lbRows[i]->setPalette(p);
  }
  const TUnicodePlanes& planes = UnicodePlanes();
  // The bits above the lower 16 are the plane number: 1F600 hex gives 1.
  const int32_t plane = cells.FirstCode >> 16;
  btnPlaneBack->setEnabled(planes.Count() > 0 && plane > planes.MinPlane());
  btnPlaneForward->setEnabled(planes.Count() > 0 && plane < planes.MaxPlane());
  btnBlockBack->setEnabled(index > 0);
  btnBlockForward->setEnabled(index + 1 < static_cast<int>(fBlockCells.size()));
}

void TAddCharactersForm::UpdateCharacterLine() {
  if (fSelectedCharacter < 0) {
    lbCharacterName->clear();
    return;
  }
  const std::string name = Trim(UnicodeNames().GetUnicode(fSelectedCharacter));
  const std::string code = CodePointToStr(fSelectedCharacter);
  // A character without a known name is shown by its code alone.
  lbCharacterName->setText(QString::fromStdString(name.empty() ? code : code + " - " + name));
}

void TAddCharactersForm::UpdatePreview() {
  if (fSelectedCharacter < 0) {
    imPreview->clear();
    return;
  }
  const qreal ratio = imPreview->devicePixelRatioF();
  TBitmap bitmap(std::max(1, static_cast<int>(std::lround(imPreview->width() * ratio))),
                 std::max(1, static_cast<int>(std::lround(imPreview->height() * ratio))));
  bitmap.Fill(kWhite);
  // Without a display glyph the index is -1 and the preview stays white.
  DrawGlyphInto(bitmap, DisplayGlyphIndex(fSelectedCharacter), bitmap.Height() / 2, kBlack);
  QImage image(reinterpret_cast<const uchar*>(bitmap.ScanLine(0)), bitmap.Width(), bitmap.Height(),
               bitmap.BytesPerLine(), QImage::Format_ARGB32_Premultiplied);
  QPixmap pixmap = QPixmap::fromImage(image.copy());
  pixmap.setDevicePixelRatio(ratio);
  imPreview->setPixmap(pixmap);
}

void TAddCharactersForm::LayoutGrid() {
  const int width = dgCharacters->viewport()->width();
  const int height = dgCharacters->viewport()->height();
  // The viewport has no usable size before the first layout; a resize event brings the form back
  // here.
  if (width <= 0 || height <= 0) return;
  // The widths differ by at most one pixel and fill the width exactly.
  QHeaderView& columns = *dgCharacters->horizontalHeader();
  // A larger minimum would override the computed widths, and the columns would no longer add up to
  // the viewport width.
  columns.setMinimumSectionSize(1);
  // Each width is the difference of two rounded-down column edges: with 16 columns in 100 pixels
  // the first four are 6, 6, 6 and 7.
  for (int c = 0; c < kColumns; ++c) columns.resizeSection(c, (width * (c + 1)) / kColumns - (width * c) / kColumns);
  dgCharacters->SetDefaultRowHeight(std::max(1, height / kVisibleRows));
  UpdateHeader();
}

void TAddCharactersForm::resizeEvent(QResizeEvent* aEvent) {
  TQSBaseForm::resizeEvent(aEvent);
  LayoutGrid();
}

// --- selection and navigation

void TAddCharactersForm::SetSelectedCharacter(int32_t aValue) {
  fSelectedCharacter = aValue;
  // -1 stands for no selection and leaves fLastKnownCorrectSelectedCharacter alone, which keeps
  // the current block and the character to be saved.
  if (aValue == -1) {
    fCurrentGlyphIndex = -1;
    btnAdd->setEnabled(false);
    miAdd->setEnabled(false);
  } else {
    fLastKnownCorrectSelectedCharacter = aValue;
    const TCharacterContainer* character = TheFontContainer ? TheFontContainer->CharacterByCodepoint(aValue) : nullptr;
    const TGlyphContainer* glyph = character ? character->Glyph() : nullptr;
    fCurrentGlyphIndex = glyph ? glyph->GlyphIndex() : -1;
    // Add is offered only for characters to which the font has no glyph attached yet.
    btnAdd->setEnabled(!glyph);
    miAdd->setEnabled(!glyph);
  }
  UpdateCharacterLine();
  UpdatePreview();
}

// Selects the character and brings its row to the top of the grid. The selection is made even if
// the character has no cell; the result is then false, and the caller decides whether to clear it.
bool TAddCharactersForm::GoToCodePoint(int32_t aCodePoint) {
  SetSelectedCharacter(aCodePoint);
  const int64_t cell = aCodePoint < 0 ? -1 : CodePointToCell(aCodePoint);
  if (cell < 0) return false;
  const int row = static_cast<int>(cell / kColumns), col = static_cast<int>(cell % kColumns);
  const bool was = fUpdating;
  // Keeps GridCurrentChanged from selecting a second time while the current cell is moved.
  fUpdating = true;
  dgCharacters->doFocusCell(col, row);
  dgCharacters->scrollTo(dgCharacters->model()->index(row, col), QAbstractItemView::PositionAtTop);
  fUpdating = was;
  dgCharacters->viewport()->update();
  // Needed here because GridCurrentChanged returned early, and the scroll bar sends no signal if
  // its value did not change.
  UpdateHeader();
  return true;
}

void TAddCharactersForm::GoToCodePointWithMessage(int32_t aCodePoint) {
  if (GoToCodePoint(aCodePoint)) return;
  fShowMessage(kFinishedSearching, TMsgDlgType::mtInformation);
  SetSelectedCharacter(-1);
}

void TAddCharactersForm::GridCurrentChanged() {
  // Comes before the test because the highlight is drawn from the current cell, so even a move
  // made by code needs a repaint.
  dgCharacters->viewport()->update();
  if (fUpdating) return;
  // A cell past the last character gives -1, which clears the selection.
  SetSelectedCharacter(CellToCodePoint(int64_t{dgCharacters->Row()} * kColumns + dgCharacters->Col()));
  UpdateHeader();
}

void TAddCharactersForm::GoToBlock(int aBlockIndex) {
  // Ignoring an index out of range lets BlockBack pass -1 from the first block and BlockForward
  // the count from the last.
  if (aBlockIndex < 0 || aBlockIndex >= static_cast<int>(fBlockCells.size())) return;
  GoToCodePoint(fBlockCells[static_cast<size_t>(aBlockIndex)].FirstCode);
}

void TAddCharactersForm::BlockBack() { GoToBlock(CurrentBlockIndex() - 1); }

void TAddCharactersForm::BlockForward() {
  const int index = CurrentBlockIndex();
  // The test matters: without a current block the index is -1, and adding 1 would jump to the
  // first block.
  if (index >= 0) GoToBlock(index + 1);
}

void TAddCharactersForm::PlaneBack() {
  const int index = CurrentBlockIndex();
  if (index < 0) return;
  const TUnicodePlanes& planes = UnicodePlanes();
  // Turns the plane number into a position in the plane list, so the step goes to the previous
  // listed plane even where numbers are left out.
  const int plane = planes.GetPlaneIndex(fBlockCells[static_cast<size_t>(index)].FirstCode >> 16);
  if (plane > 0) GoToCodePoint(planes.Items(plane - 1)->StartCode);
}

void TAddCharactersForm::PlaneForward() {
  const int index = CurrentBlockIndex();
  if (index < 0) return;
  const TUnicodePlanes& planes = UnicodePlanes();
  const int plane = planes.GetPlaneIndex(fBlockCells[static_cast<size_t>(index)].FirstCode >> 16);
  // Both limits are tested, as a plane that is not listed would otherwise lead to the first one.
  if (plane >= 0 && plane + 1 < planes.Count()) GoToCodePoint(planes.Items(plane + 1)->StartCode);
}

void TAddCharactersForm::ToggleSort() {
  // Remembered by name because refilling clears the list and changes the positions; the grid
  // itself does not move.
  const QString shown = cbUnicodeBlock->currentText();
  FillBlockList();
  const bool was = fUpdating;
  fUpdating = true;
  cbUnicodeBlock->setCurrentIndex(std::max(0, cbUnicodeBlock->findText(shown, Qt::MatchExactly)));
  fUpdating = was;
}

void TAddCharactersForm::btnGoClick() {
  GoToCodePointWithMessage(CodePointFromStr(Trim(edGoTo->text().toStdString())));
}

// A single character is gone to directly; longer text is searched for in the glyph names and then
// in the Unicode names.
void TAddCharactersForm::btnFindNextClick() {
  const QString text = edFind->text();
  // Counted in UTF-32, so that a character above FFFF, two units in a QString, still counts as
  // one.
  const std::u32string characters = text.toStdU32String();
  if (characters.size() == 1) {
    GoToCodePointWithMessage(static_cast<int32_t>(characters.front()));
    return;
  }
  const std::string search = text.toStdString();
  int32_t found = -1;
  if (!search.empty()) {
    if (const TGlyphNames* names = StandardGlyphNames())
      found = names->SearchPartOfName(search, false, false, false, fSelectedCharacter);
    // Tried only if the glyph names gave nothing. Both searches are handed the selected character,
    // but at different places in their argument lists.
    if (found < 0) found = UnicodeNames().SearchPartOfName(search, fSelectedCharacter, false, false, false);
  }
  if (found < 0) {
    fShowMessage(kFinishedSearching, TMsgDlgType::mtInformation);
    SetSelectedCharacter(-1);
    return;
  }
  GoToCodePointWithMessage(found);
}

bool TAddCharactersForm::eventFilter(QObject* aWatched, QEvent* aEvent) {
  if (aWatched == edFind && aEvent->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(aEvent);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      try {
        btnFindNextClick();
      } catch (const std::exception&) {
        // A failed search started from the keyboard says nothing.
      }
      // Ends the key press here, so that it does not go on to the dialog and press its default
      // button.
      return true;
    }
  }
  // The resize event is not consumed: it still goes on to the base class and the viewport.
  if (aWatched == dgCharacters->viewport() && aEvent->type() == QEvent::Resize) LayoutGrid();
  return TQSBaseForm::eventFilter(aWatched, aEvent);
}

// --- collecting code points

void TAddCharactersForm::AppendCodePoint(int32_t aCodePoint, const char* aSeparator) {
  QString text = edCodePoints->text();
  // The first entry gets no separator. Picking A and then Z with Shift held leaves their two codes
  // joined by a hyphen, which is a range.
  if (!text.isEmpty()) text += QString::fromLatin1(aSeparator);
  text += QString::fromStdString(CodePointToStr(aCodePoint));
  edCodePoints->setText(text);
}

void TAddCharactersForm::btnAddClick() {
  // The menu item comes here too, so the button's state is tested again rather than relied on.
  if (fSelectedCharacter < 0 || !btnAdd->isEnabled()) return;
  AppendCodePoint(fLastKnownCorrectSelectedCharacter, ",");
}

void TAddCharactersForm::CellDoubleClick(bool aShift) {
  if (fSelectedCharacter < 0) return;
  // The Add button is merely disabled for such a character, but a double-click can't be, so it
  // gets a message.
  if (FontMapsCodePoint(fSelectedCharacter)) {
    fShowMessage(kAlreadyMapped, TMsgDlgType::mtError);
    return;
  }
  AppendCodePoint(fSelectedCharacter, aShift ? "-" : ",");
}

void TAddCharactersForm::CopyToClipboard() {
  // A lone surrogate can be selected in the grid but can't be turned into valid text.
  if (fSelectedCharacter < 0 || !IsValidCharacter(fSelectedCharacter)) return;
  if (fCopyToClipboard)
    fCopyToClipboard(CodePointToUtf16(fSelectedCharacter), DisplayFontName(), btnBold->isChecked(),
                     btnItalic->isChecked());
}

void TAddCharactersForm::btnOKClick() {
  // Starts afresh on each press, so nothing from an earlier attempt that failed is left in the
  // selection.
  fCharacterSelection.Clear();
  try {
    fCharacterSelection.AssignCharactersEx(edCodePoints->text().toStdString());
  } catch (const std::exception& e) {
    fShowMessage(e.what(), TMsgDlgType::mtError);
    // The dialog stays open with the text unchanged, so the user can correct it.
    return;
  }
  // Entries may overlap: 65-70, 68 names 68 twice, and it is kept once.
  fCharacterSelection.RemoveDuplicates();
  if (fCharacterSelection.Count() == 0) {
    fShowMessage(kNothingSelected, TMsgDlgType::mtError);
    return;
  }
  accept();
}

// Returns true only if OK was accepted with at least one character; on Cancel aCodepoints is left
// as it was. The list may include characters the font already maps if they were typed in, as OK
// does not check for that.
bool ShowAddCharactersDialog(QWidget* aOwner, TFontContainer& aFontContainer, int32_t aStartCodepoint,
                             std::vector<int32_t>& aCodepoints) {
  TAddCharactersForm form(aOwner);
  // Must come before Initialize, which already looks up the first selected character in the
  // container.
  form.TheFontContainer = &aFontContainer;
  form.Initialize(aStartCodepoint);
  if (form.exec() != QDialog::Accepted) return false;
  form.Finalize();
  aCodepoints.clear();
  const TCharacterSelection& selection = form.TheCharacterSelection();
  for (int i = 0; i < selection.Count(); ++i) aCodepoints.push_back(selection[i]);
  return true;
}

}  // namespace vf
