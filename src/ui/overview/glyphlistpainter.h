// The painter of the glyph list's cells: the glyph at the list's layer (or,
// for a glyph without outlines, the sample font's character), the caption
// strip with export marks, the tag bar, the note band, the grid lines and the
// focus mark. One scratch bitmap serves every cell; font-wide values are read
// once per update bracket of the list.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLine>
#include <QRect>
#include <QTransform>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "fontdata/fontdatatypes.h"
#include "fontdata/opencontours.h"
#include "foundation/objectex.h"

class QPainter;

namespace vf {

class TBitmap;
class TFontCharacterMappings;
class TFreeTypeFace;
class TGlyphContainer;
class TGlyphListView;
class TRow;

class TGlyphListViewPainter : public TObjectEx {
public:
  using TGlyphListViewPainterGetText = std::function<void(int aItem, std::string& aText)>;
  // 0 not selected, 1 selected in a focused list, 2 selected otherwise.
  enum TCellState : uint8_t { csNormal = 0, csSelectedFocused = 1, csSelected = 2 };

  explicit TGlyphListViewPainter(TGlyphListView& aListView);
  ~TGlyphListViewPainter() override;
  TGlyphListViewPainter(const TGlyphListViewPainter&) = delete;
  TGlyphListViewPainter& operator=(const TGlyphListViewPainter&) = delete;
  std::string ClassName() const override { return "TGlyphListViewPainter"; }

  const std::string& SampleFont() const { return fSampleFont; }
  // Reads the character map of the installed font of that name and opens it
  // for drawing; an unknown family draws no samples.
  void SetSampleFont(const std::string& aValue);
  // A font file in place of an installed family (the same as SetSampleFont
  // otherwise); false with aError set when the file is no font.
  bool SetSampleFontFile(const std::string& aFileName, int aFaceIndex, std::string& aError);
  bool HasSampleFace() const { return fSampleFace != nullptr; }
  TOpenContours OpenContours() const { return fOpenContours; }
  void SetOpenContours(TOpenContours aValue) { fOpenContours = aValue; }
  int CaptionHeight();
  void InvalidateCaptionHeight() {
    fCaptionHeight = 0;
    fCaptionFont.reset();
  }
  void InvalidateGlobalHeight() { fGlobalHeightDirty = true; }
  // Set when the list opens an update bracket: the next cell re-reads the
  // font-wide values.
  void BeginUpdate() {
    fFirstPaint = true;
    InvalidateCells();
  }
  // Drops the glyph images kept of painted cells.
  void InvalidateCells();
  // Drops the kept images of cells showing one of aGlyphs, and of cells
  // whose glyph has components (they may draw one of them); the next cell
  // re-reads the font-wide values.
  void InvalidateCellsOf(const std::vector<TGlyphContainer*>& aGlyphs);
  // The cell of aRow may show one of aGlyphs: it shows one, or its glyph
  // has components.
  static bool MayShowAnyOf(const TRow& aRow, const std::unordered_set<const TGlyphContainer*>& aGlyphs);
  // At most twice this many glyph images are kept (two generations).
  void SetCellCacheCapacity(size_t aValue) { fCellCacheCapacity = aValue; }
  size_t CachedCells() const { return fCells.size() + fOlderCells.size(); }

  TGlyphListViewPainterGetText fOnGetText;

  // One cell: R is the item's rectangle in aPainter's coordinates. Without
  // aContent only its grid lines and focus mark (a cell PaintsOnDevice put
  // there, once FinishPreparedCells is done).
  void ItemImageDraw(QPainter& aPainter, const QRect& R, int aItem, bool aFirstColumn, bool aContent = true);
  // ItemImageDraw in pieces, for a paint of many cells: the cell without its
  // grid lines and focus mark (false for no such item), the grid lines of
  // cells collected and drawn at once after every cell's content (each
  // cell's lines lie on its own edges and on the edges its neighbours draw
  // too, so that no cell's content covers another's lines), and the focus
  // mark last.
  bool ItemContentDraw(QPainter& aPainter, const QRect& R, int aItem, bool aContent = true);
  // aOwnEdgesDrawn: the cell is one PaintsOnDevice put there, which drew
  // its own top and right edges; only the lines outside it are added.
  static void AddGridLines(std::vector<QLine>& aLines, const QRect& R, bool aFirstColumn, bool aOwnEdgesDrawn = false);
  static void DrawGridLines(QPainter& aPainter, const std::vector<QLine>& aLines);
  void DrawFocusMark(QPainter& aPainter, const QRect& R, int aItem);
  // Starts drawing the glyph images of the cells not drawn yet (items with
  // their cell rectangles, at aRatio device pixels per pixel) off the
  // painter, side by side; painting a cell waits for its image.
  // aDevice: where the painter puts its coordinates on its device.
  // With aTarget (the painter the cells are painted with, open on an image
  // of 32-bit pixels), whole cells that lie inside its clip are painted
  // straight onto its pixels on the pool.
  void PrepareCells(const std::vector<std::pair<int, QRect>>& aCells, double aRatio,
                    const QTransform& aDevice = QTransform(), QPainter* aTarget = nullptr);
  // Waits for the images PrepareCells started, keeps those not painted, and
  // hands on what drawing them raised.
  void FinishPreparedCells();
  // Starts drawing the images of cells about to be shown (as PrepareCells
  // would for a paint at aDevice) and returns: the pool draws them
  // meanwhile, and the next paint or cell drawn keeps them. Everything the
  // pool needs of the font is recorded here, so that the font may change
  // meanwhile; whatever drops the kept images drops these.
  void PrefetchCells(const std::vector<std::pair<int, QRect>>& aCells, double aRatio, const QTransform& aDevice);
  // Drawing ahead is under way or done and not kept yet.
  bool HasPrefetch() const { return fDrawing != nullptr && fPrefetching; }
  void DropPrefetch() {
    if (fPrefetching) DropPreparedCells();
  }
  // The cell of aItem at R is painted whole from an opaque image PrepareCells
  // made or found (every pixel of R set, nothing blended).
  bool PaintsWholeCell(int aItem, const QRect& R) const;
  // The cell of aItem is painted on the painter's device by the pool, with
  // the grid line pixels inside it but the first column's left edge; the
  // list paints only its other grid lines and focus mark, after
  // FinishPreparedCells.
  bool PaintsOnDevice(int aItem) const { return fCellsOnDevice.count(aItem) > 0; }
  TCellState CellState(int aItem) const;
  // The caption strip's text with the export marks.
  std::string CaptionText(int aItem) const;
  // The base and text colours of the caption strip.
  QColor CaptionBaseColor(int aItem, TCellState aState) const;

  // The colour that stands out on aBackground: white on dark, black on light.
  static TAlphaColor ContrastLineColor(TAlphaColor aBackground);

  // Counters for checks: cells painted, and samples drawn.
  uint64_t PaintedCells() const { return fPaintedCells; }
  uint64_t DrawnSamples() const { return fDrawnSamples; }

private:
  struct TCellKey;
  struct TRecordedCell;
  struct TCellDecoration;
  class TCellDrawing;
  // Hands a whole cell to the drawing, painted on the device where it may.
  void AddWholeCell(int aItem, TRecordedCell aCell);
  // Waits for the images PrepareCells started and forgets them.
  void DropPreparedCells();
  void DrawItem(QPainter& aPainter, const QRect& R, TCellState aState, TRow& aRow);
  // The glyph image of a cell, drawn when not kept yet; null for none.
  // aAt receives where it goes. With aRecord, a glyph that draws only
  // paths is recorded for the prepared cells instead (null answered).
  // With aRecord and aItem, the whole cell is painted on the pool (its
  // image kept under the decorated key, found by PreparedCellImage).
  const QImage* CellImage(const QRect& R, TCellState aState, TRow& aRow, double aRatio, QPoint& aAt,
                          bool aRecord = false, int aItem = -1);
  // The kept image of aKey (made the newer generation's), null for none.
  const QImage* KeptCellImage(const TCellKey& aKey);
  // Keeps a drawn glyph image; the kept one is answered.
  const QImage* KeepCellImage(const TCellKey& aKey, QImage aImage);
  // What the cell of aItem at R shows around its glyph, and painting it.
  TCellDecoration Decoration(const QRect& R, TCellState aState, int aItem, TRow& aRow);
  static void PaintDecoration(QPainter& aPainter, const TCellDecoration& aDecoration);
  // The 32-bit pixels of the painter's device, and the rectangle of them
  // it may touch.
  struct TDevicePixels {
    uchar* fBits = nullptr;
    size_t fBytesPerLine = 0;
    QRect fClip;
    // Sets the pixels of aRect, where the clip lets them, to aPixel: for
    // opaque lines one pixel wide on whole pixels.
    void Fill(const QRect& aRect, uint32_t aPixel) const;
  };
  // aMetrics: of the decoration's caption font, made when first needed.
  // With aDevice, the painter draws at the decoration's device offset there
  // and a caption strip is filled with the rows of the last strips of its
  // colours at its place the thread drew.
  static void PaintDecoration(QPainter& aPainter, const TCellDecoration& aDecoration,
                              std::optional<QFontMetrics>& aMetrics, const TDevicePixels* aDevice = nullptr);
  // The glyph image at aGlyphAt and the decoration's strips cover every
  // pixel of the cell opaquely: its base need not be filled first.
  static bool CoversCell(const TCellDecoration& aDecoration, const QPoint& aGlyphAt, const QImage& aGlyph);
  // The whole cell of aItem at R as PrepareCells made it, null for none.
  const QImage* PreparedCellImage(int aItem, const QRect& R);
  bool DrawSample(TBitmap& aBitmap, TCellState aState, TRow& aRow, int aBaseline, double aPixelRatio);
  // aMetrics: of the decoration's caption font, made when first needed.
  static void DrawCellText(QPainter& aPainter, std::optional<QFontMetrics>& aMetrics, const TCellDecoration& aDecoration,
                           const QRect& aRect, int aAlignment, const QString& aText, int aVInset, int aHInset);
  // The sum of the advances of aText's printable ASCII characters in the
  // decoration's caption font, one by one (other characters count for
  // nothing): a text that is wider by that than a rectangle, by more than
  // kerning and ligatures could take back, is elided without being laid
  // out to fit first.
  static int CharacterAdvances(const TCellDecoration& aDecoration, const QString& aText);
  static void SetCellFont(QPainter& aPainter, const QFont& aFont);
  bool SystemStyle() const;
  // The list's PPI, read once a paint.
  int PaintPPI() const { return fPaintPPI > 0 ? fPaintPPI : PaintPPIOfList(); }
  int PaintPPIOfList() const;
  // The list's font at 0.9 times its height, made once until invalidated.
  const QFont& CaptionFont();

  TGlyphListView& fListView;
  bool fFirstPaint = true;
  int fPaintPPI = 0;
  bool fComposable = false;
  QPoint fPaintOffset;
  bool fFilledOutlines = true;
  TGlyphOutlineMode fGlyphOutlineMode = TGlyphOutlineMode::gomFMX_Winding;
  std::unique_ptr<TFontCharacterMappings> fFontCharacterMappings;
  std::unique_ptr<TFreeTypeFace> fSampleFace;
  TAlphaColor fColorBackground = 0xFFFFFFFF;
  bool fGlobalHeightDirty = true;
  int32_t fGlobalHeight = 0;
  std::unique_ptr<TBitmap> fPaintBitmap;
  int32_t fPaletteIndex = 0;
  TGlyphDrawMode fGlyphDrawMode = TGlyphDrawMode::gdmMonochrome;
  TOpenContours fOpenContours = TOpenContours::ocClose;
  std::string fSampleFont;
  uint16_t fUnitsPerEm = 1000;
  int32_t fCaptionHeight = 0;
  std::unique_ptr<QFont> fCaptionFont;
  uint32_t fCaptionFontGeneration = 0;
  // The caption font's advances of the printable ASCII characters, read
  // when the font is made; cells painted on the pool share them.
  using TCharacterAdvances = std::array<int16_t, 95>;
  std::shared_ptr<const TCharacterAdvances> fCaptionAdvances;
  uint64_t fPaintedCells = 0;
  // The glyph images of cells painted lately, by row, state and size (and
  // whole cells by what they show around the glyph besides): a repaint
  // (selection, focus, a few rows scrolled) draws them again without
  // drawing the glyphs. Bounded: when the newer generation is full
  // it becomes the older one and the older one's images become spares.
  struct TCellKey {
    const TRow* Row;
    int State, Width, Height, Ratio;
    size_t Decoration = 0;  // 0: the glyph alone
    bool operator==(const TCellKey&) const = default;
  };
  struct TCellKeyHash {
    size_t operator()(const TCellKey& k) const {
      size_t h = std::hash<const void*>()(k.Row);
      for (int v : {k.State, k.Width, k.Height, k.Ratio}) h = h * 31 + static_cast<size_t>(v);
      return h * 31 + k.Decoration;
    }
  };
  using TCellImages = std::unordered_map<TCellKey, QImage, TCellKeyHash>;
  TCellImages fCells, fOlderCells;
  // Images of dropped cells, their memory used again for new ones (never
  // more than the capacity).
  std::vector<QImage> fSpareImages;
  // The newer generation of kept images becomes the older one; the older
  // one's images become spares.
  void StartCellGeneration();
  void SpareCellImages(TCellImages& aImages);
  // An image for a cell's glyph: a spare of that size and format, or new.
  QImage NewCellImage(int32_t aWidth, int32_t aHeight, QImage::Format aFormat);

  size_t fCellCacheCapacity = 1024;
  // The images PrepareCells started drawing, until the paint ends, and the
  // keys of the whole cells among them by item.
  std::shared_ptr<TCellDrawing> fDrawing;
  // fDrawing draws ahead of a paint (recorded alone: the pool reads nothing
  // of the font).
  bool fPrefetching = false;
  std::unordered_map<int, TCellKey> fPreparedCells;
  // The device's pixels when whole cells go straight there, and the
  // rectangle of them the paint may touch; the items painted so.
  struct TPaintFrame {
    uchar* fBits = nullptr;
    int fWidth = 0, fHeight = 0;
    qsizetype fBytesPerLine = 0;
    QRect fClip;
  };
  TPaintFrame fFrame;
  std::unordered_set<int> fCellsOnDevice;
  uint64_t fDrawnSamples = 0;
};

}  // namespace vf
