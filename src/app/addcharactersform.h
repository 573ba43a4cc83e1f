// TAddCharactersForm: the insert characters dialog. Every code point of every
// Unicode block is one cell of a long grid of 16 columns, drawn in an
// installed display font (by glyph index, through the display font's own
// character map) and marked where the open font already maps it. The user
// collects code points and ranges in the field "Code-point(s)"; after OK the
// result is the list of code points, and the controller adds the characters
// the font does not have yet.
//
// Cells are numbered row by row over the block list: a block takes one cell
// per code point from its first to its last, right after the block before
// it. Only the cells in view are drawn, so the grid of all planes costs no
// more to show than one block.
#pragma once

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/characterselection.h"
#include "foundation/charactermappings.h"
#include "foundation/ui/baseform.h"

namespace vf {

class TAdvancedGlyphDrawGrid;
class TBitmap;
class TFontContainer;
class TFreeTypeFace;
class TUnicodeBlock;

class TAddCharactersForm : public TQSBaseForm {
  Q_OBJECT
public:
  static constexpr int kColumns = 16;
  static constexpr int kVisibleRows = 10;
  static constexpr int kHelpContext = 238;

  explicit TAddCharactersForm(QWidget* aOwner = nullptr);
  // Stores the display font and the last selected code point.
  ~TAddCharactersForm() override;

  // The font whose mapped code points are marked; set before Initialize.
  TFontContainer* TheFontContainer = nullptr;

  // Fills the lists and goes to aCodePoint (above 0), else to the code
  // point selected last time.
  void Initialize(int32_t aCodePoint);
  void Finalize() {}
  // The result after OK.
  const TCharacterSelection& TheCharacterSelection() const { return fCharacterSelection; }

  // --- the cells
  int64_t CellCount() const { return fCellCount; }
  // -1 beyond the last block.
  int32_t CellToCodePoint(int64_t aCell) const;
  // In the last block (in list order) that holds it; -1 when none does.
  int64_t CodePointToCell(int32_t aCodePoint) const;
  // The block of the last selected code point, or nullptr.
  const TUnicodeBlock* CurrentBlock() const;

  // --- the selection
  int32_t SelectedCharacter() const { return fSelectedCharacter; }
  void SetSelectedCharacter(int32_t aValue);
  int32_t LastKnownCorrectSelectedCharacter() const { return fLastKnownCorrectSelectedCharacter; }
  // The glyph of the open font mapped to the selected code point, -1 none.
  int32_t CurrentGlyphIndex() const { return fCurrentGlyphIndex; }
  // Scrolls the code point's row to the top and focuses its cell; false
  // when no block holds it.
  bool GoToCodePoint(int32_t aCodePoint);
  // The same; when it fails, the finished-searching message and no selection.
  void GoToCodePointWithMessage(int32_t aCodePoint);

  // --- the display font
  // Chooses the font by name (as the list's choice does); false when the
  // list does not hold it.
  bool SelectDisplayFont(const std::string& aFontName);
  std::string DisplayFontName() const;
  // What reading the display font's character map gave (kSucceeded, kNoCmap ...).
  int DisplayFontStatus() const { return fDisplayFontStatus; }
  // The display font's glyph for the code point, -1 when it has none.
  int32_t DisplayGlyphIndex(int32_t aCodePoint);
  // Whether the open font maps the code point to a glyph.
  bool FontMapsCodePoint(int32_t aCodePoint) const;

  // --- commands
  void btnGoClick();
  void btnFindNextClick();
  void btnAddClick();
  // A double click on the selected cell (with Shift: a range).
  void CellDoubleClick(bool aShift);
  void BlockBack();
  void BlockForward();
  void PlaneBack();
  void PlaneForward();
  void ToggleSort();
  void CopyToClipboard();
  void btnOKClick();

  // The cell as the grid draws it, in device pixels of aRatio.
  QImage CellImage(int64_t aCell, const QSize& aSize, qreal aRatio, bool aSelected);

  // Shows information and error messages; tests replace it.
  std::function<void(const std::string& aMessage, TMsgDlgType aType)> fShowMessage;
  // Puts the character on the clipboard: text, font name, bold, italic.
  std::function<void(const std::u16string& aText, const std::string& aFontName, bool aBold, bool aItalic)>
      fCopyToClipboard;

  QGroupBox* gbDisplayFont;
  QComboBox* cbDisplayFont;
  QToolButton* btnBold;
  QToolButton* btnItalic;
  QGroupBox* gbUnicodeBlock;
  QComboBox* cbUnicodeBlock;
  QToolButton* btnSort;
  QGroupBox* gbCharacters;
  TAdvancedGlyphDrawGrid* dgCharacters;
  QLabel* lbRows[kVisibleRows];
  QToolButton* btnPlaneBack;
  QToolButton* btnPlaneForward;
  QToolButton* btnBlockBack;
  QToolButton* btnBlockForward;
  QLineEdit* edFind;
  QPushButton* btnFindNext;
  QLineEdit* edGoTo;
  QPushButton* btnGo;
  QLabel* lbCharacterName;
  QPushButton* btnAdd;
  QLabel* imPreview;
  QGroupBox* gbCodePoints;
  QLineEdit* edCodePoints;
  QMenu* pmGrid;
  QAction* miAdd;
  QAction* miCopy;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;

protected:
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override;
  void resizeEvent(QResizeEvent* aEvent) override;

private:
  void FillBlockList();
  void FillFontList();
  void DisplayFontChanged();
  void UpdateHeader();
  void UpdateCharacterLine();
  void UpdatePreview();
  void LayoutGrid();
  void GridCurrentChanged();
  void AppendCodePoint(int32_t aCodePoint, const char* aSeparator);
  void GoToBlock(int aBlockIndex);
  int CurrentBlockIndex() const;
  void DrawGlyphInto(TBitmap& aBitmap, int32_t aGlyph, int aPixelHeight, uint32_t aColor);

  struct TBlockCells {
    int64_t FirstCell;
    int32_t FirstCode;
    int32_t LastCode;
  };
  std::vector<TBlockCells> fBlockCells;  // the block list's order
  int64_t fCellCount = 0;
  int32_t fSelectedCharacter = -1;
  int32_t fLastKnownCorrectSelectedCharacter = 0;
  int32_t fCurrentGlyphIndex = -1;
  bool fUpdating = false;
  TCharacterSelection fCharacterSelection;
  TFontCharacterMappings fFontCharacterMappings;
  std::unique_ptr<TFreeTypeFace> fDisplayFace;
  int fDisplayFontStatus = TFontCharacterMappings::kNoFontData;
};

// The installed font families the dialog offers: the families of the
// installed fonts list (tools/enumfonts.h), sorted ignoring case, one entry
// per style.
std::vector<std::string> InstalledFontFamilies();

// The dialog owned by aOwner for the font, started at aStartCodepoint (0 or
// less: where it was left); true on OK with the code points in aCodepoints.
bool ShowAddCharactersDialog(QWidget* aOwner, TFontContainer& aFontContainer, int32_t aStartCodepoint,
                             std::vector<int32_t>& aCodepoints);

}  // namespace vf
