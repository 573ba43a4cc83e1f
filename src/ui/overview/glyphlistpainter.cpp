#include "ui/overview/glyphlistpainter.h"

#include <QFontMetrics>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPalette>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <iterator>
#include <mutex>
#include <unordered_set>

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/palettes.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/tagsettings.h"
#include "foundation/appsettings.h"
#include "foundation/charactermappings.h"
#include "foundation/colorhelpers.h"
#include "outline/drawitdirect.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "platform/drawing.h"
#include "platform/fontfaces.h"
#include "ui/overview/glyphlistview.h"
#include "ui/overview/resultset.h"
#include "variation/layerinstance.h"

namespace vf {

namespace {

// The 28 characters whose height is the caption strip's (the 22nd is one backslash).
constexpr const char* kCaptionMeasureText = "1!_{]bdpqXHQPDByYjWgq\\|~',./";
constexpr TAlphaColor kCellOpaqueBlack = 0xFF000000u, kCellOpaqueWhite = 0xFFFFFFFFu;

TAlphaColor CellARGB(const QColor& aColor) { return aColor.rgba(); }
QColor CellQColor(TAlphaColor aColor) { return QColor::fromRgba(aColor); }
QColor CellRgb(int r, int g, int b) { return QColor(r, g, b); }

QColor CellMix(const QColor& a, const QColor& b, int aPercentA) {
  return CellQColor(BlendARGB(CellARGB(a) | kCellOpaqueBlack, CellARGB(b) | kCellOpaqueBlack, aPercentA));
}

QColor CellLighten(const QColor& aColor, int aAmount) {
  return QColor(std::min(255, aColor.red() + aAmount), std::min(255, aColor.green() + aAmount),
                std::min(255, aColor.blue() + aAmount));
}

// Brightens a colour of luminance at most 128 by the amount, else darkens it.
QColor CellShiftForContrast(const QColor& aColor, int aAmount) {
  const TColor shifted = ShiftColorForContrast(RGBToColor(static_cast<uint8_t>(aColor.red()),
                                                          static_cast<uint8_t>(aColor.green()),
                                                          static_cast<uint8_t>(aColor.blue())),
                                               aAmount);
  return QColor(RedOf(shifted), GreenOf(shifted), BlueOf(shifted));
}

int CellRoundHalfEven(double aValue) { return static_cast<int>(std::nearbyint(aValue)); }

// Runs aDraw on a thread of Qt's global pool while this thread waits, and
// hands back what it raised. Qt's raster engine spreads the spans of every
// larger fill over that pool unless the fill runs on one of the pool's own
// threads; for cell-sized bitmaps waking the pool costs more than it saves
// (a quarter of a cell's time). Only one thread works at a time, so the font
// model is read as on the main thread.
void DrawCellOnPoolThread(const std::function<void()>& aDraw) {
  QThreadPool* pool = QThreadPool::globalInstance();
  if (!pool || pool->maxThreadCount() < 1 || pool->contains(QThread::currentThread())) {
    aDraw();
    return;
  }
  QSemaphore done;
  std::exception_ptr error;
  pool->start([&] {
    try {
      aDraw();
    } catch (...) {
      error = std::current_exception();
    }
    done.release();
  });
  done.acquire();
  if (error) std::rethrow_exception(error);
}

}  // namespace

// A canvas that keeps the paths drawn on it, to be drawn on a real canvas
// later: recording reads the font on the painting thread, playing it back
// touches only the pixels and may run on any thread. Whatever is not a path
// (bitmaps, text, SVG) marks the recording as unplayable.
class TGlyphCellRecordingCanvas final : public TCanvas {
public:
  TGlyphCellRecordingCanvas(int32_t aWidth, int32_t aHeight) : fWidth(aWidth), fHeight(aHeight) {}
  int32_t Width() const override { return fWidth; }
  int32_t Height() const override { return fHeight; }
  bool BeginScene() override {
    if (fWidth <= 0 || fHeight <= 0) return false;
    fSteps.push_back(TStep(TStep::kBegin));
    return true;
  }
  void EndScene() override { fSteps.push_back(TStep(TStep::kEnd)); }
  void Clear(uint32_t aColor) override { fSteps.push_back(TStep(TStep::kClear, aColor)); }
  void FillPath(const TPathData& aPath, TFillRule aFillRule, uint32_t aColor, float aOpacity) override {
    TStep& step = fSteps.emplace_back(TStep::kFill, aColor, aOpacity);
    step.fPath = aPath;
    step.fRule = aFillRule;
  }
  void StrokePath(const TPathData& aPath, const TStrokeStyle& aStyle, uint32_t aColor, float aOpacity) override {
    TStep& step = fSteps.emplace_back(TStep::kStroke, aColor, aOpacity);
    step.fPath = aPath;
    step.fStyle = aStyle;
  }
  void DrawBitmap(const TBitmap&, float, float, float, float, bool) override { fPlayable = false; }
  void DrawBitmapCopies(const TBitmap&, const TPathPoint*, size_t) override { fPlayable = false; }
  float DrawTextLine(const std::string&, float, float, float, uint32_t) override { return Unplayable(); }
  float TextLineHeight(float) override { return Unplayable(); }
  float TextLineAscent(float) override { return Unplayable(); }
  float TextLineWidth(const std::string&, float) override { return Unplayable(); }
  bool DrawSvgDocument(const std::string&, float, float, float, float) override {
    fPlayable = false;
    return false;
  }

  bool Playable() const { return fPlayable; }
  // Every pixel ends opaque: the last clear in a scene was to an opaque
  // colour, and all after it blends over it.
  bool EndsOpaque() const {
    int depth = 0;
    bool opaque = false;
    for (const TStep& step : fSteps) {
      if (step.fKind == TStep::kBegin) ++depth;
      if (step.fKind == TStep::kEnd && depth > 0) --depth;
      if (step.fKind == TStep::kClear && depth > 0) opaque = (step.fColor >> 24) == 0xFF;
    }
    return opaque;
  }
  void Play(TCanvas& aCanvas) const {
    for (const TStep& step : fSteps) switch (step.fKind) {
        case TStep::kBegin: aCanvas.BeginScene(); break;
        case TStep::kEnd: aCanvas.EndScene(); break;
        case TStep::kClear: aCanvas.Clear(step.fColor); break;
        case TStep::kFill: aCanvas.FillPath(step.fPath, step.fRule, step.fColor, step.fOpacity); break;
        case TStep::kStroke: aCanvas.StrokePath(step.fPath, step.fStyle, step.fColor, step.fOpacity); break;
      }
  }

private:
  float Unplayable() {
    fPlayable = false;
    return 0;
  }
  struct TStep {
    enum TKind : uint8_t { kBegin, kEnd, kClear, kFill, kStroke };
    explicit TStep(TKind aKind, uint32_t aColor = 0, float aOpacity = 1)
        : fKind(aKind), fColor(aColor), fOpacity(aOpacity) {}
    TKind fKind;
    TPathData fPath;
    TFillRule fRule = TFillRule::frNonZero;
    TStrokeStyle fStyle;
    uint32_t fColor = 0;
    float fOpacity = 1;
  };
  int32_t fWidth, fHeight;
  std::vector<TStep> fSteps;
  bool fPlayable = true;
};

// A cell's glyph recorded on the painting thread, drawn into its image on a
// pool thread.
struct TGlyphListViewPainter::TRecordedCell {
  TCellKey fKey;
  double fRatio;
  TGlyphCellRecordingCanvas fCanvas;
  QImage fImage;
};

// The recorded cells of one paint, drawn on up to eight threads of Qt's
// global pool (see DrawCellOnPoolThread: fills on a pool thread keep to it)
// as they are recorded, while the painting thread records the rest and then
// paints the cells in order, each once its image is there. A thread that
// finds no recorded cell waiting goes back to the pool rather than wait in
// it (the painting thread may need the pool meanwhile); recording starts
// threads again. The threads hold the drawing, never the painter or the font.
class TGlyphListViewPainter::TCellDrawing {
public:
  // At most aMost cells are added.
  explicit TCellDrawing(size_t aMost) : fMost(aMost), fReady(std::make_unique<std::atomic<bool>[]>(aMost)) {
    fCells.reserve(aMost);
    for (size_t i = 0; i < aMost; ++i) fReady[i] = false;
    QThreadPool* pool = QThreadPool::globalInstance();
    fThreads = pool ? std::min({pool->maxThreadCount(), 8, static_cast<int>((aMost + 7) / 8)}) : 0;
    // One thread: the cells are drawn once all are recorded.
    if (fThreads <= 1 || pool->contains(QThread::currentThread())) fThreads = 0;
  }

  // The painting thread: one more recorded cell, drawn from now on.
  static void Add(const std::shared_ptr<TCellDrawing>& aDrawing, TRecordedCell aCell) {
    TCellDrawing& d = *aDrawing;
    const size_t i = d.fCells.size();
    if (i >= d.fMost) throw std::logic_error("More cells recorded than announced");
    // The image is made here and only filled on the pool: the painting
    // thread frees it later, and memory of its own frees without waiting
    // for the pool threads' allocators. Opaque pixels are painted as such:
    // copied, not blended.
    aCell.fImage = QImage(aCell.fCanvas.Width(), aCell.fCanvas.Height(),
                          aCell.fCanvas.EndsOpaque() ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    aCell.fImage.setDevicePixelRatio(aCell.fRatio);
    d.fIndex.emplace(aCell.fKey, i);
    d.fCells.push_back(std::move(aCell));
    d.fRecorded.store(i + 1);
    if (d.fThreads > 0 && d.fActive.load() < d.fThreads) {
      ++d.fActive;
      ++d.fTasks;
      QThreadPool::globalInstance()->start([aDrawing] {
        aDrawing->Work();
        aDrawing->fDone.release();
      });
    }
  }

  // The painting thread: no more cells.
  void Close() {
    if (fClosed) return;
    fClosed = true;
    if (fThreads == 0 && !fCells.empty()) {
      fActive = 1;
      DrawCellOnPoolThread([this] { Work(); });
    }
  }

  size_t Count() const { return fCells.size(); }

  // The image of the cell of aKey, taken over once drawn; false when the
  // drawing has no such cell.
  bool Take(const TCellKey& aKey, QImage& aImage) {
    const auto found = fIndex.find(aKey);
    if (found == fIndex.end()) return false;
    const size_t i = found->second;
    fIndex.erase(found);
    fReady[i].wait(false);
    aImage = std::move(fCells[i].fImage);
    return true;
  }

  // Closes, waits for every thread and hands the images not taken to aKeep.
  template <typename TKeep>
  void Finish(const TKeep& aKeep) {
    Close();
    if (fTasks > 0) fDone.acquire(fTasks);
    fTasks = 0;
    for (auto& [key, i] : fIndex) aKeep(key, std::move(fCells[i].fImage));
    fIndex.clear();
  }

  std::exception_ptr Error() const { return fError; }

private:
  // Claims the next recorded cell not claimed yet.
  bool ClaimCell(size_t& aIndex) {
    size_t next = fNext.load();
    while (next < fRecorded.load())
      if (fNext.compare_exchange_weak(next, next + 1)) {
        aIndex = next;
        return true;
      }
    return false;
  }

  void Work() {
    TBitmap bitmap;
    for (;;) {
      for (size_t i = 0; ClaimCell(i);) Draw(i, bitmap);
      // Leaving: a cell recorded since is drawn here unless another
      // thread is (or will be) at work.
      --fActive;
      if (fNext.load() >= fRecorded.load()) return;
      if (++fActive > fThreads) {
        --fActive;
        return;
      }
    }
  }

  void Draw(size_t aIndex, TBitmap& aBitmap) {
    TRecordedCell& cell = fCells.data()[aIndex];
    try {
      aBitmap.SetSize(cell.fCanvas.Width(), cell.fCanvas.Height());
      {
        std::unique_ptr<TCanvas> canvas = CreateCanvas(aBitmap);
        cell.fCanvas.Play(*canvas);
      }
      QImage& image = cell.fImage;
      if (image.width() != aBitmap.Width() || image.height() != aBitmap.Height())
        throw std::logic_error("A cell image of the wrong size");
      const size_t rowBytes = static_cast<size_t>(aBitmap.Width()) * sizeof(uint32_t);
      for (int y = 0; y < aBitmap.Height(); ++y) std::memcpy(image.scanLine(y), aBitmap.ScanLine(y), rowBytes);
    } catch (...) {
      const std::lock_guard<std::mutex> lock(fErrorLock);
      if (!fError) fError = std::current_exception();
    }
    fReady[aIndex] = true;
    fReady[aIndex].notify_all();
  }

  const size_t fMost;
  std::vector<TRecordedCell> fCells;  // reserved: never moves while drawn
  std::unique_ptr<std::atomic<bool>[]> fReady;
  std::unordered_map<TCellKey, size_t, TCellKeyHash> fIndex;
  std::atomic<size_t> fRecorded{0}, fNext{0};
  std::atomic<int> fActive{0};
  int fThreads = 0, fTasks = 0;
  bool fClosed = false;
  QSemaphore fDone;
  std::mutex fErrorLock;
  std::exception_ptr fError;
};

TGlyphListViewPainter::TGlyphListViewPainter(TGlyphListView& aListView)
    : fListView(aListView),
      fFontCharacterMappings(std::make_unique<TFontCharacterMappings>()),
      fPaintBitmap(std::make_unique<TBitmap>()) {}

TGlyphListViewPainter::~TGlyphListViewPainter() { DropPreparedCells(); }

TAlphaColor TGlyphListViewPainter::ContrastLineColor(TAlphaColor aBackground) {
  // ARGBBlackOrWhite answers black for a dark colour; the line must stand out.
  return ARGBBlackOrWhite(aBackground) == kCellOpaqueBlack ? kCellOpaqueWhite : kCellOpaqueBlack;
}

void TGlyphListViewPainter::SetSampleFont(const std::string& aValue) {
  if (aValue == fSampleFont) return;
  fSampleFont = aValue;
  fSampleFace.reset();
  InvalidateCells();
  fFontCharacterMappings->GetFontDataMappings(aValue, false, false);
  std::string fileName, error;
  int faceIndex = 0;
  if (FindInstalledFontFace(aValue, false, false, fileName, faceIndex))
    fSampleFace = TFreeTypeFace::Open(fileName, faceIndex, error);
  InvalidateGlobalHeight();
}

void TGlyphListViewPainter::InvalidateCells() {
  DropPreparedCells();
  fCells.clear();
  fOlderCells.clear();
}

void TGlyphListViewPainter::InvalidateCellsOf(const std::vector<TGlyphContainer*>& aGlyphs) {
  DropPreparedCells();
  fFirstPaint = true;
  const std::unordered_set<const TGlyphContainer*> changed(aGlyphs.begin(), aGlyphs.end());
  const auto stale = [&](const TCellKey& aKey) {
    const TGlyphContainer* glyph = aKey.Row->RowData().GlyphContainer();
    if (!glyph || changed.count(glyph)) return true;
    TGlyphLayers& layers = glyph->Layers();
    for (int32_t i = 0; i < layers.Count(); ++i) {
      const TGlyphType type = layers[i].Outline().GlyphType();
      if (type == TGlyphType::gtComposite || type == TGlyphType::gtHybrid) return true;
    }
    return false;
  };
  for (auto* cells : {&fCells, &fOlderCells})
    for (auto it = cells->begin(); it != cells->end();) it = stale(it->first) ? cells->erase(it) : std::next(it);
}

bool TGlyphListViewPainter::SetSampleFontFile(const std::string& aFileName, int aFaceIndex, std::string& aError) {
  fSampleFont = aFileName;
  fSampleFace.reset();
  InvalidateCells();
  InvalidateGlobalHeight();
  if (fFontCharacterMappings->GetFontDataMappingsFromFile(aFileName, aFaceIndex) != TFontCharacterMappings::kSucceeded) {
    aError = "The font file \"" + aFileName + "\" has no readable character map";
    return false;
  }
  fSampleFace = TFreeTypeFace::Open(aFileName, aFaceIndex, aError);
  return fSampleFace != nullptr;
}

const QFont& TGlyphListViewPainter::CaptionFont() {
  if (!fCaptionFont) {
    QFont font = fListView.font();
    font.setPixelSize(std::max(1, CellRoundHalfEven(QFontMetrics(fListView.font()).height() * 0.9)));
    fCaptionFont = std::make_unique<QFont>(font);
    fCaptionMetrics = std::make_unique<QFontMetrics>(font);
  }
  return *fCaptionFont;
}

int TGlyphListViewPainter::CaptionHeight() {
  if (fCaptionHeight == 0) {
    const QFont font = CaptionFont();
    const int height = QFontMetrics(font).boundingRect(QString::fromLatin1(kCaptionMeasureText)).height();
    fCaptionHeight = (height > 0 ? height : font.pixelSize()) + 2;
  }
  return fCaptionHeight;
}

bool TGlyphListViewPainter::SystemStyle() const {
  // The light standard look; the dark theme is "another style".
  return fListView.palette().color(QPalette::Base).lightness() >= 128;
}

TGlyphListViewPainter::TCellState TGlyphListViewPainter::CellState(int aItem) const {
  if (!fListView.Selected(aItem)) return csNormal;
  return fListView.hasFocus() ? csSelectedFocused : csSelected;
}

void TGlyphListViewPainter::ItemImageDraw(QPainter& aPainter, const QRect& R, int aItem, bool aFirstColumn) {
  TRow* row = fListView.Row(aItem);
  if (!row) return;
  ++fPaintedCells;
  const TCellState state = CellState(aItem);
  aPainter.setFont(fListView.font());
  DrawItem(aPainter, R, state, *row);
  if (fListView.CaptionsVisible()) DrawCaption(aPainter, R, state, aItem);
  DrawTagBar(aPainter, R, *row);
  const int left = R.x(), top = R.y(), right = R.x() + R.width(), bottom = R.y() + R.height();
  const QPalette& palette = fListView.palette();
  // Note band.
  TGlyphContainer* glyph = row->RowData().GlyphContainer();
  if (glyph && !glyph->fGlyphNote.empty()) {
    const int ch = CaptionHeight();
    const QRect band(left, bottom - ch, R.width(), ch);
    aPainter.fillRect(band, palette.color(QPalette::Button));
    aPainter.setPen(palette.color(QPalette::Text));
    aPainter.setFont(CaptionFont());
    DrawCellText(aPainter, band, 2, glyph->fGlyphNote, -1, 2);
  }
  // Grid lines: the first column closes its left edge; the others stand on
  // their neighbour's right edge.
  aPainter.setPen(QPen(CellRgb(153, 153, 153), 0));
  if (aFirstColumn) {
    const QPoint points[] = {{left, bottom}, {right - 1, bottom}, {right - 1, top}, {left, top}, {left, bottom}};
    aPainter.drawPolyline(points, 5);
  } else {
    const QPoint points[] = {{left, bottom}, {right - 1, bottom}, {right - 1, top}, {left - 1, top}};
    aPainter.drawPolyline(points, 4);
  }
  if (aItem == fListView.FocusedItem() && fListView.hasFocus()) {
    QRect focus(left > 0 ? left - 1 : left, top, 0, 0);
    focus.setRight(right - 1);
    focus.setBottom(bottom);
    focus.adjust(1, 1, -1, -1);
    QPen pen(palette.color(QPalette::Text), 0, Qt::DotLine);
    aPainter.setPen(pen);
    aPainter.setBrush(Qt::NoBrush);
    aPainter.drawRect(focus.adjusted(0, 0, -1, -1));
  }
}

void TGlyphListViewPainter::DrawItem(QPainter& aPainter, const QRect& R, TCellState aState, TRow& aRow) {
  const double ratio = aPainter.device() ? aPainter.device()->devicePixelRatioF() : 1.0;
  QPoint at;
  if (const QImage* image = CellImage(R, aState, aRow, ratio, at)) aPainter.drawImage(at, *image);
}

void TGlyphListViewPainter::PrepareCells(const std::vector<std::pair<int, QRect>>& aCells, double aRatio) {
  FinishPreparedCells();
  // The glyphs are recorded here, where the font is read, and drawn side by
  // side on the pool meanwhile.
  fDrawing = std::make_shared<TCellDrawing>(aCells.size());
  QPoint at;
  for (const auto& [item, rect] : aCells)
    if (TRow* row = fListView.Row(item)) CellImage(rect, CellState(item), *row, aRatio, at, true);
  fDrawing->Close();
  const size_t count = fDrawing->Count();
  if (count == 0) {
    fDrawing.reset();
    return;
  }
  // The new images start a generation when they would not fit in this one,
  // so that the screen's images stay together.
  if (!fCells.empty() && fCells.size() + count > fCellCacheCapacity) {
    fOlderCells = std::move(fCells);
    fCells.clear();
  }
}

void TGlyphListViewPainter::FinishPreparedCells() {
  if (!fDrawing) return;
  const std::shared_ptr<TCellDrawing> drawing = std::move(fDrawing);
  drawing->Finish([this](const TCellKey& aKey, QImage aImage) { KeepCellImage(aKey, std::move(aImage)); });
  if (drawing->Error()) std::rethrow_exception(drawing->Error());
}

void TGlyphListViewPainter::DropPreparedCells() {
  if (!fDrawing) return;
  const std::shared_ptr<TCellDrawing> drawing = std::move(fDrawing);
  drawing->Finish([](const TCellKey&, QImage) {});
}

const QImage* TGlyphListViewPainter::KeepCellImage(const TCellKey& aKey, QImage aImage) {
  if (fCells.size() >= fCellCacheCapacity) {
    fOlderCells = std::move(fCells);
    fCells.clear();
  }
  return &fCells.insert_or_assign(aKey, std::move(aImage)).first->second;
}

const QImage* TGlyphListViewPainter::CellImage(const QRect& R, TCellState aState, TRow& aRow, double aRatio,
                                               QPoint& aAt, bool aRecord) {
  TFontContainer* font = fListView.FontContainer();
  TGlyphContainer* glyph = aRow.RowData().GlyphContainer();
  if (!font || !glyph) return nullptr;
  if (fFirstPaint) {
    fFirstPaint = false;
    fUnitsPerEm = static_cast<uint16_t>(std::clamp(font->GlobalMetrics().fUnitsPerEm, 1, 65535));
    fPaletteIndex = fListView.PaletteIndex();
    fGlyphDrawMode = fListView.GlyphDrawMode();
    fGlyphOutlineMode = fListView.GlyphOutlineMode();
    fFilledOutlines = fListView.FilledOutlines();
    const TFontPalette* palette = font->DrawingPalette(fPaletteIndex);
    fColorBackground = palette ? palette->BackgroundColor : kCellOpaqueWhite;
  }
  const TAppSettings& settings = AppSettings();
  const bool forceLight = settings.ForceLightGlyphBackground;
  const QPalette& palette = fListView.palette();
  QRect A = R;
  if (fListView.CaptionsVisible()) A.setTop(A.top() + CaptionHeight());
  const double s = A.height() * (0.65 / fListView.GridZoomFactor()) / fUnitsPerEm;
  double x0 = A.width() / 2;
  const double y0 = CellRoundHalfEven(A.height() * 0.7);
  if (!glyph->fGlyphNote.empty()) A.setBottom(A.bottom() - CaptionHeight());
  if (A.width() <= 0 || A.height() <= 0) return nullptr;
  aAt = A.topLeft();
  const double ratio = aRatio;
  const TCellKey key{&aRow, aState, A.width(), A.height(), static_cast<int>(std::lround(ratio * 100))};
  auto cached = fCells.find(key);
  if (cached == fCells.end()) {
    auto older = fOlderCells.find(key);
    if (older != fOlderCells.end()) {
      cached = fCells.emplace(key, std::move(older->second)).first;
      fOlderCells.erase(older);
    }
  }
  if (cached != fCells.end()) return &cached->second;
  if (QImage prepared; !aRecord && fDrawing && fDrawing->Take(key, prepared))
    return KeepCellImage(key, std::move(prepared));
  const int32_t bitmapWidth = static_cast<int32_t>(std::ceil(A.width() * ratio));
  const int32_t bitmapHeight = static_cast<int32_t>(std::ceil(A.height() * ratio));

  const TGlyphDrawMode mode = glyph->ModeNormalized(fGlyphDrawMode);
  const auto* colorRow = dynamic_cast<const TRowColorGlyphData*>(&aRow.RowData());
  TAlphaColor background;
  switch (aState) {
    case csSelectedFocused:
      background = SystemStyle() ? CellARGB(CellRgb(209, 230, 252))
                                 : (forceLight ? 0xFF4C63B1u : CellARGB(palette.color(QPalette::Highlight)));
      break;
    case csSelected:
      background = forceLight ? 0xFFBDDEFAu : CellARGB(CellMix(palette.color(QPalette::Highlight), palette.color(QPalette::Base), 45));
      break;
    default:
      if (mode == TGlyphDrawMode::gdmMonochrome && !colorRow)
        background = forceLight ? kCellOpaqueWhite : CellARGB(palette.color(QPalette::Base));
      else
        background = fColorBackground;
  }
  const TAlphaColor glyphTag =
      glyph->TagObject().GetAvailable() ? BlendARGB(glyph->TagObject().GetTagColor() | kCellOpaqueBlack, background, 25) : background;

  std::unique_ptr<TLayerInstance> instance = glyph->Layers().InstanceNeededEx(fListView.LayerInstance().Layer());
  if (!instance) return nullptr;
  TGlyphLayerNew& layer = instance->Layer();
  const TAlphaColor layerTag = layer.IsMaster() && layer.TagObject().GetAvailable()
                                   ? BlendARGB(layer.TagObject().GetTagColor() | kCellOpaqueBlack, background, 25)
                                   : 0;
  bool missing = false;
  if (!layer.Outline().HasOutlines() && aRow.RowData().GetMissingOutlines())
    missing = mode == TGlyphDrawMode::gdmMonochrome || !aRow.RowData().HasColor();

  TOutlineDrawOptions o;
  font->InitOutlineDrawOptions(o, fListView.PPI(), false, fFilledOutlines, fGlyphOutlineMode, fGlyphDrawMode);
  switch (fOpenContours) {
    case TOpenContours::ocClose: o.OpenContourMode = TOpenContourMode::ocmClose; break;
    case TOpenContours::ocExclude: o.OpenContourMode = TOpenContourMode::ocmExclude; break;
    default: o.OpenContourMode = TOpenContourMode::ocmOpen; break;
  }
  o.FillBackground = true;
  o.BackgroundColor = background;
  bool anyLayerTag = false;
  for (int32_t i = 0; i < glyph->Layers().Count() && !anyLayerTag; ++i)
    anyLayerTag = glyph->Layers().Items(i).TagObject().GetAvailable();
  o.IncludeLayerTag = anyLayerTag;
  o.GlyphTagColor = glyphTag;
  o.LayerTagColor = layerTag;
  o.ShowMetrics = true;
  o.AdvanceWidth = static_cast<int32_t>(std::lround(layer.Metrics().ValueAW()));
  const TSlantData slant = font->SlantData(fListView.LayerInstance().Layer());
  o.SlantOffset = slant.SlantOffset;
  o.SlantAngle = slant.SlantAngle;
  if (colorRow) {
    const TFontPalette* drawing = font->DrawingPalette(fPaletteIndex);
    o.FillColor = drawing ? drawing->GetColor(static_cast<int32_t>(colorRow->PaletteEntryIndex())) : kCellOpaqueBlack;
  } else {
    switch (aState) {
      case csNormal: o.FillColor = forceLight ? kCellOpaqueBlack : CellARGB(palette.color(QPalette::Text)); break;
      case csSelectedFocused:
        o.FillColor = SystemStyle() ? kCellOpaqueBlack
                                    : (forceLight ? kCellOpaqueWhite : CellARGB(palette.color(QPalette::HighlightedText)));
        break;
      case csSelected: o.FillColor = forceLight ? 0xFF1A1838u : CellARGB(palette.color(QPalette::Text)); break;
    }
  }
  if (!fFilledOutlines) {
    o.DrawLine = true;
    o.LineColor = CellARGB(palette.color(QPalette::Text));
  } else if (ARGBDistance(o.FillColor, background) < 50) {
    o.DrawLine = true;
    o.LineColor = ContrastLineColor(background);
  } else {
    o.DrawLine = false;
  }
  o.PaletteIndex = fPaletteIndex;
  if (settings.GlyphFillApplyAll) {
    o.DrawLine = true;
    o.FillColor = ColorWithAlpha(o.FillColor & 0xFFFFFFu, settings.GlyphFillAlpha);
    o.FillOutline = settings.FilledOutline;
  } else {
    o.FillOutline = fFilledOutlines;
  }
  const TDoubleRect box = layer.BoundingBoxByMode(fGlyphDrawMode);
  x0 -= s * (box.Left + box.Right) / 2;
  TOutlinePositionScaleTransformData t;
  t.Layer = fListView.LayerInstance().Layer();
  t.Origin = {static_cast<float>(x0 * ratio), static_cast<float>(y0 * ratio)};
  t.Scale = s * ratio;
  const bool sample = missing && fListView.ShowSamples();
  if (aRecord && fDrawing && !sample) {
    TRecordedCell cell{key, ratio, TGlyphCellRecordingCanvas(bitmapWidth, bitmapHeight), {}};
    if (bitmapWidth > 0 && bitmapHeight > 0) layer.DrawOnBitmap(cell.fCanvas, o, t);
    if (cell.fCanvas.Playable()) {
      TCellDrawing::Add(fDrawing, std::move(cell));
      return nullptr;
    }
  }
  fPaintBitmap->SetSize(bitmapWidth, bitmapHeight);
  DrawCellOnPoolThread([&] {
    layer.DrawAlpha(*fPaintBitmap, o, t);
    instance.reset();
    if (sample) DrawSample(*fPaintBitmap, aState, aRow, CellRoundHalfEven(y0 * ratio), ratio);
  });
  const QImage image(reinterpret_cast<const uchar*>(fPaintBitmap->ScanLine(0)), fPaintBitmap->Width(),
                     fPaintBitmap->Height(), fPaintBitmap->BytesPerLine(), QImage::Format_ARGB32_Premultiplied);
  QImage shown = image.copy();
  shown.setDevicePixelRatio(ratio);
  return KeepCellImage(key, std::move(shown));
}

bool TGlyphListViewPainter::DrawSample(TBitmap& aBitmap, TCellState aState, TRow& aRow, int aBaseline,
                                       double aPixelRatio) {
  if (!fListView.ShowSamples() || !fSampleFace) return false;
  TGlyphContainer* glyph = aRow.RowData().GlyphContainer();
  int64_t codePoint = aRow.RowData().GetCodePoint();
  if (codePoint == -1 && glyph) codePoint = glyph->fFallbackCodePoint;
  if (codePoint == -1) return false;
  int32_t glyphIndex = fFontCharacterMappings->GetGlyphIndexFromStream(codePoint).GlyphIndex;
  if (glyphIndex < 0) glyphIndex = fFontCharacterMappings->GetGlyphIndexFromStream(U'?').GlyphIndex;
  if (glyphIndex < 0) return false;
  const TAlphaColor color = aState == csSelectedFocused ? 0xFFC0C0C0u : 0xFFD8D8D8u;
  const int pixelHeight = CellRoundHalfEven(aBitmap.Height() / aPixelRatio * 0.7 * aPixelRatio);
  if (!fSampleFace->DrawGlyph(aBitmap, static_cast<uint32_t>(glyphIndex), pixelHeight, aBitmap.Width() / 2, aBaseline,
                              color))
    return false;
  ++fDrawnSamples;
  return true;
}

std::string TGlyphListViewPainter::CaptionText(int aItem) const {
  std::string text = "<empty>";
  if (fOnGetText) fOnGetText(aItem, text);
  TRow* row = fListView.Row(aItem);
  TGlyphContainer* glyph = row ? row->RowData().GlyphContainer() : nullptr;
  if (glyph) {
    const TGlyphExportOptions options = glyph->ExportOptions();
    if (!options.Contains(TGlyphExportOption::eoAll)) {
      if (options.Contains(TGlyphExportOption::eoDesktop)) text = "(d) " + text;
      if (options.Contains(TGlyphExportOption::eoWeb)) text = "(w) " + text;
      if (options.Contains(TGlyphExportOption::eoNone)) text = "(x) " + text;
    }
  }
  return text;
}

QColor TGlyphListViewPainter::CaptionBaseColor(int aItem, TCellState aState) const {
  TRow* row = fListView.Row(aItem);
  if (row) {
    TGlyphContainer* glyph = row->RowData().GlyphContainer();
    TCharacterContainer* character = row->RowData().GetCharacterContainer();
    if ((character && character->IsUndefined()) || (glyph && !glyph->Layers().CompatibleLayers()))
      return CellRgb(221, 102, 88);
  }
  const QPalette& palette = fListView.palette();
  QColor base = SystemStyle() ? CellRgb(168, 191, 255) : CellMix(palette.color(QPalette::Button), palette.color(QPalette::Dark), 80);
  if (aState == csSelectedFocused) base = CellShiftForContrast(base, 20);
  if (aState == csSelected) base = CellShiftForContrast(base, 10);
  return base;
}

void TGlyphListViewPainter::DrawCaption(QPainter& aPainter, const QRect& R, TCellState aState, int aItem) {
  const int ch = CaptionHeight();
  const QRect strip(R.x(), R.y(), R.width(), ch);
  const QPalette& palette = fListView.palette();
  const QColor base = CaptionBaseColor(aItem, aState);
  const bool error = base == CellRgb(221, 102, 88);
  const QColor topColor = CellLighten(base, 20);
  const QColor textColor = error ? QColor(Qt::white) : palette.color(QPalette::Text);
  QLinearGradient gradient(strip.topLeft(), strip.bottomLeft());
  gradient.setColorAt(0, topColor);
  gradient.setColorAt(1, base);
  aPainter.fillRect(strip, gradient);
  aPainter.setPen(QPen(CellRgb(153, 153, 153), 0));
  aPainter.drawLine(R.x(), R.y() + ch, R.x() + R.width() - 1, R.y() + ch);
  aPainter.setFont(CaptionFont());
  aPainter.setPen(textColor);
  const QRect textRect = strip.adjusted(2, 1, -2, 0);
  DrawCellText(aPainter, textRect, 2, CaptionText(aItem), 0, 0);
}

void TGlyphListViewPainter::DrawTagBar(QPainter& aPainter, const QRect& R, TRow& aRow) {
  TGlyphContainer* glyph = aRow.RowData().GlyphContainer();
  if (!glyph || !glyph->TagObject().GetAvailable()) return;
  const QColor tag = CellQColor(glyph->TagObject().GetTagColor() | kCellOpaqueBlack);
  const int ch = CaptionHeight();
  const int top = R.y() + ch + 1, bottom = R.y() + ch + ScaleValueForPPI(3, fListView.PPI());
  const QRect bar(R.x(), top, R.width(), std::max(1, bottom - top));
  QLinearGradient gradient(bar.topLeft(), bar.bottomLeft());
  gradient.setColorAt(0, CellLighten(tag, 14));
  gradient.setColorAt(1, tag);
  aPainter.fillRect(bar, gradient);
}

void TGlyphListViewPainter::DrawCellText(QPainter& aPainter, const QRect& aRect, int aAlignment,
                                         const std::string& aText, int aVInset, int aHInset) {
  const QRect rect = aRect.adjusted(aHInset, aVInset, -aHInset, -aVInset);
  const Qt::Alignment horizontal = aAlignment == 1 ? Qt::AlignRight : aAlignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
  const QFontMetrics& metrics = fCaptionMetrics && aPainter.font() == *fCaptionFont ? *fCaptionMetrics : aPainter.fontMetrics();
  const QString text =
      metrics.elidedText(QString::fromStdString(aText), Qt::ElideRight, std::max(0, rect.width()));
  aPainter.drawText(rect, static_cast<int>(horizontal | Qt::AlignVCenter | Qt::TextSingleLine), text);
}

}  // namespace vf
