// The "Palette" panel: the colour palettes of the active font, the current
// palette's foreground and background colours, a grid of its entries and an
// editor for the selected entry. Every edit of the palettes goes through the
// font controller as one undoable command; the selected entry is the colour
// the glyph editor paints colour layers with.
#pragma once

#include <QAbstractScrollArea>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "foundation/ui/baseform.h"

class QComboBox;
class QDoubleSpinBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class QSlider;
class QSpinBox;
class QToolButton;

namespace vf {

class TActiveFormInfo;
class TFontPalette;
class TGlyphContainer;
class TSpTBXColorButton;
class TTrueTypeFontManager;

// The foreground entry of a palette (the host application's text colour).
inline constexpr int32_t kForegroundPaletteEntry = 0xFFFF;

// Six hexadecimal digits, after an optional "#", "$" or "0x" (any case), as
// red, green and blue; false for anything else.
bool ParseHexColorText(std::string_view aText, uint8_t& aRed, uint8_t& aGreen, uint8_t& aBlue);

// Draws one cell of the colour grid: the entry's colour (alpha dropped), the
// frame of a highlighted or selected cell and the grid lines.
class TColorGridPainter {
public:
  static void PaintCell(QPainter& aPainter, const QRect& aCell, TAlphaColor aColor, bool aHighlighted,
                        bool aSelected);
};

// The entries of one palette as a grid of square cells, single selection by
// the left or the right button, scrolling vertically.
class TColorGrid : public QAbstractScrollArea {
  Q_OBJECT
public:
  explicit TColorGrid(QWidget* aParent = nullptr);
  ~TColorGrid() override;

  // Copies aPalette (none: empties the grid) and rebuilds the cells.
  void SetPalette(const TFontPalette* aPalette);
  void SetHighlights(const std::vector<int32_t>& aIndexes);
  const std::vector<int32_t>& Highlights() const { return fHighlights; }
  int ItemCount() const;
  // -1: none selected.
  int SelectedItem() const { return fSelected; }
  void SelectItem(int aIndex);
  void ClearSelection();
  void BeginUpdate() { ++fUpdating; }
  void EndUpdate();
  // The cell of entry aIndex in viewport coordinates.
  QRect CellRect(int aIndex) const;
  int CellSize() const;

signals:
  void SelectionChanged();

protected:
  void paintEvent(QPaintEvent* aEvent) override;
  void mousePressEvent(QMouseEvent* aEvent) override;
  void resizeEvent(QResizeEvent* aEvent) override;

private:
  int Columns() const;
  void UpdateScrollRange();

  std::unique_ptr<TFontPalette> fPalette;
  std::vector<int32_t> fHighlights;
  int fSelected = -1;
  int fUpdating = 0;
};

class TFramePalette : public TQSBaseFrame {
  Q_OBJECT
public:
  explicit TFramePalette(QWidget* aParent);
  ~TFramePalette() override;

  // Binds the panel to the active font and frames the entries of the active
  // glyph's colour layers when a glyph window edits colours.
  void SetData(TActiveFormInfo& aInfo);
  // The same with the font controller (none: no font) and that glyph.
  void Bind(TTrueTypeFontManager* aManager, TGlyphContainer* aColorGlyph);
  void StyleChanged();

  // -1 without font or palette; kForegroundPaletteEntry for the foreground.
  int32_t SelectedIndex() const;
  void SetSelectedIndex(int32_t aIndex);
  TAlphaColor WorkingColor() const { return fWorkingColor; }

  std::function<void(int32_t aNewIndex)> OnPaletteColorIndexChanged;
  // Shows a warning; a message box unless replaced.
  std::function<void(const std::string& aMessage)> fShowWarning;

  // The controls, for the shell's tests.
  QComboBox* cmbPalettes;
  QToolButton* btnAddPalette;
  QToolButton* btnDeletePalette;
  TSpTBXColorButton* btnColorForeground;
  TSpTBXColorButton* btnColorBackground;
  QToolButton* sbLoad;
  QToolButton* sbSave;
  QWidget* pnlPreviewTop;
  QGroupBox* gbPaletteEntries;
  QLabel* pnlForeground;
  QToolButton* btnAddColor;
  QToolButton* btnDeleteColor;
  QGroupBox* gbColor;
  QWidget* Panel1;
  QWidget* Panel2;
  QFrame* Shape1;
  QSlider* trbRed;
  QSlider* trbGreen;
  QSlider* trbBlue;
  QSlider* trbAlpha;
  QSpinBox* seRed;
  QSpinBox* seGreen;
  QSpinBox* seBlue;
  QSpinBox* seAlpha;
  QLineEdit* edHexColor;
  QPushButton* btnSelectColor;
  QPushButton* btnApply;
  TColorGrid* ColorGrid() const { return fColorGrid; }

private:
  void RebuildPaletteList();
  void SelectPalette();
  void ShowPalette();
  void SelectInGrid();
  void RefreshEditor();
  void ColorValueChanged(QObject* aSender);
  void HexColorChanged();
  void GridSelectionChanged();
  void ForegroundClicked();
  void Apply();
  void SelectColor();
  void ColorButtonChanged(bool aForeground);
  void UpdateHighlights(TGlyphContainer* aGlyph);
  int PaletteIndex() const;
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

  TTrueTypeFontManager* fManager = nullptr;
  TFontPalette* fPalette = nullptr;
  TColorGrid* fColorGrid;
  TAlphaColor fWorkingColor = 0xFF000000;
  int32_t fRebuilding = 0;
  bool fRefreshing = false;
};

}  // namespace vf
