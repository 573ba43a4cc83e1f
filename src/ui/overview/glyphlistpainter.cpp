#include "ui/overview/glyphlistpainter.h"

#include <QFontMetrics>
#include <QImage>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainter>
#include <QPalette>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <iterator>
#include <mutex>
#include <optional>
#include <unordered_set>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
#include "outline/outlineelements.h"
#include "platform/drawing.h"
#include "platform/fontfaces.h"
#include "ui/overview/celltextline.h"
#include "ui/overview/glyphlistview.h"
#include "ui/overview/resultset.h"
#include "variation/layerinstance.h"

namespace vf {

namespace {

// The 28 characters whose height is the caption strip's (the 22nd is one backslash).
constexpr const char* kCaptionMeasureText = "1!_{]bdpqXHQPDByYjWgq\\|~',./";
// Caption fonts made so far in the process.
std::atomic<uint32_t> gCaptionFontGenerations{0};
constexpr size_t kMostElidedTexts = 4096;
constexpr TAlphaColor kCellOpaqueBlack = 0xFF000000u, kCellOpaqueWhite = 0xFFFFFFFFu;
// The grid lines' colour, rgb(153, 153, 153), as a pixel.
constexpr uint32_t kGridLinePixel = 0xFF999999u;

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

// Copies a row of pixels into an image that is not read again soon (a cell
// image kept for later paints): past the caches where the processor can, so
// that the copy neither reads the target's old pixels in first nor pushes
// out the pixels the drawing thread works on.
void CopyRowPastCaches(uchar* aTarget, const uchar* aSource, size_t aBytes) {
#if defined(__SSE2__)
  size_t head = (16 - (reinterpret_cast<uintptr_t>(aTarget) & 15)) & 15;
  if (head > aBytes) head = aBytes;
  std::memcpy(aTarget, aSource, head);
  size_t i = head;
  for (; i + 64 <= aBytes; i += 64)
    for (size_t k = 0; k < 64; k += 16)
      _mm_stream_si128(reinterpret_cast<__m128i*>(aTarget + i + k),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(aSource + i + k)));
  for (; i + 16 <= aBytes; i += 16)
    _mm_stream_si128(reinterpret_cast<__m128i*>(aTarget + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(aSource + i)));
  std::memcpy(aTarget + i, aSource + i, aBytes - i);
#else
  std::memcpy(aTarget, aSource, aBytes);
#endif
}

// The copies past the caches are seen by every thread from here on.
void FinishCopiesPastCaches() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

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

// What a cell shows around its glyph (caption strip, tag bar, note band),
// read on the painting thread and painted on any.
struct TGlyphListViewPainter::TCellDecoration {
  QRect fCell;
  bool fCaptions = false;
  int fCaptionHeight = 0;
  QColor fCaptionTop, fCaptionBase, fCaptionPen;
  QString fCaption;
  QFont fCaptionFont;
  bool fTag = false;
  QColor fTagTop, fTagColor;
  int fTagBottom = 0;
  QString fNote;
  QColor fNoteBand, fNotePen;
  QColor fListBase;
  Qt::LayoutDirection fDirection = Qt::LeftToRight;
  // Where the list's painter puts the cell's top left on its device.
  QPoint fDeviceOffset;
  // Painted straight onto the list's device (the drawing's frame), then
  // copied from there into the cell's image.
  bool fOnFrame = false;
  // The caption font's, unique in the process (elided texts are kept by it).
  uint32_t fFontGeneration = 0;
  // The caption font's advances of the printable ASCII characters.
  std::shared_ptr<const TCharacterAdvances> fAdvances;
  // Of all the above but the place.
  size_t fHash = 0;
};

// A cell's glyph recorded on the painting thread, drawn into its image on a
// pool thread; with a decoration, the whole cell (but the grid lines and the
// focus mark) is painted there into fCellImage, which is then the one handed
// on.
struct TGlyphListViewPainter::TRecordedCell {
  TCellKey fKey;
  double fRatio;
  TGlyphCellRecordingCanvas fCanvas;
  QImage fImage;
  std::unique_ptr<TCellDecoration> fDecoration;
  QPoint fGlyphAt;
  QImage fCellImage;
  // The glyph's own key; false: fImage is a kept one, nothing recorded.
  TCellKey fGlyphKey{};
  bool fRecorded = true;
  // In place of the recording: an outline of paths alone, walked on the
  // pool thread with these options (its layer kept until the drawing is
  // finished on the painting thread). An outline still to be read from the
  // font is read there too.
  const TOutlineBase* fOutline = nullptr;
  TOutlineDrawOptions fOptions;
  TOutlinePositionScaleTransformData fTransform;
  std::unique_ptr<TLayerInstance> fInstance;
  QImage& Shown() { return fDecoration ? fCellImage : fImage; }
};

// The recorded cells of one paint, drawn on a few threads of Qt's global pool
// (see DrawCellOnPoolThread: fills on a pool thread keep to it) as they are
// recorded, while the painting thread records the rest and then paints the
// cells in order, each once its image is there. Drawing a cell takes a few
// times as long as recording it, so a few threads keep up; they are started
// one by one as recorded cells wait, and a thread that finds none waiting
// sleeps until the next cell is recorded or the recording is closed (it is
// woken only while it sleeps, and then takes up no processor), so that the
// painting thread starts each thread once a paint rather than once a cell.
// Each thread keeps its canvases open from cell to cell. One pool thread is always left free: the painting thread may need
// the pool meanwhile. The threads hold the drawing, never the painter or
// the font.
class TGlyphListViewPainter::TCellDrawing {
public:
  // At most aMost cells are added; whole cells lie within aExtent of the
  // device (from its top left).
  // aFrame: the device's pixels, where whole cells marked so are painted.
  explicit TCellDrawing(size_t aMost, QSize aExtent = QSize(), TPaintFrame aFrame = TPaintFrame())
      : fMost(aMost), fExtent(aExtent), fFrame(aFrame), fReady(std::make_unique<std::atomic<bool>[]>(aMost)) {
    fCells.reserve(aMost);
    for (size_t i = 0; i < aMost; ++i) fReady[i] = false;
    QThreadPool* pool = QThreadPool::globalInstance();
    fThreads = pool ? std::min({pool->maxThreadCount() - 1, kMostThreads, static_cast<int>((aMost + 7) / 8)}) : 0;
    // One thread: the cells are drawn once all are recorded.
    if (fThreads <= 1 || pool->contains(QThread::currentThread())) fThreads = 0;
  }

  // The painting thread: one more recorded cell, drawn from now on.
  static void Add(const std::shared_ptr<TCellDrawing>& aDrawing, TRecordedCell aCell) {
    TCellDrawing& d = *aDrawing;
    const size_t i = d.fCells.size();
    if (i >= d.fMost) throw std::logic_error("More cells recorded than announced");
    d.fIndex.emplace(aCell.fKey, i);
    d.fCells.push_back(std::move(aCell));
    d.fRecorded.store(i + 1);
    d.fSignal.fetch_add(1);
    d.fSignal.notify_one();
    // Another thread once the waiting cells are more than the threads at
    // work can be expected to take soon.
    if (d.fTasks < d.fThreads && i + 1 > d.fNext.load() + static_cast<size_t>(kWaitingPerThread * d.fTasks)) {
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
    fClosedForThreads.store(true);
    fSignal.fetch_add(1);
    fSignal.notify_all();
    if (fThreads == 0 && !fCells.empty()) DrawCellOnPoolThread([this] { Work(); });
  }

  size_t Count() const { return fCells.size(); }
  // The drawing has the cell of aKey, not taken yet.
  bool Has(const TCellKey& aKey) const { return fIndex.count(aKey) > 0; }

  // The image of the cell of aKey, taken over once drawn; false when the
  // drawing has no such cell.
  bool Take(const TCellKey& aKey, QImage& aImage) {
    const auto found = fIndex.find(aKey);
    if (found == fIndex.end()) return false;
    const size_t i = found->second;
    fIndex.erase(found);
    fReady[i].wait(false);
    aImage = std::move(fCells[i].Shown());
    return true;
  }

  // Closes, waits for every thread and hands the images not taken to aKeep.
  template <typename TKeep>
  void Finish(const TKeep& aKeep) {
    Close();
    // Each image is kept once drawn, while the threads draw the last ones.
    for (auto& [key, i] : fIndex) {
      fReady[i].wait(false);
      aKeep(key, std::move(fCells[i].Shown()));
    }
    fIndex.clear();
    // The glyphs drawn for whole cells are kept too: the cells moved by a
    // few pixels are painted again from them.
    for (size_t i = 0; i < fCells.size(); ++i) {
      TRecordedCell& cell = fCells[i];
      if (!cell.fDecoration || !cell.fRecorded) continue;
      fReady[i].wait(false);
      if (!cell.fImage.isNull()) aKeep(cell.fGlyphKey, std::move(cell.fImage));
    }
    if (fTasks > 0) fDone.acquire(fTasks);
    fTasks = 0;
    for (TRecordedCell& cell : fCells) cell.fInstance.reset();
  }

  std::exception_ptr Error() const { return fError; }

private:
  static constexpr int kMostThreads = 10, kWaitingPerThread = 4;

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

  // What one thread paints with while it works on the drawing: the glyph
  // bitmap's canvas and the whole cells' canvas stay open from cell to cell,
  // so that the raster engine and its buffers are made once a thread, not
  // once a cell (growing them anew each cell made the threads queue for the
  // allocator).
  struct TThreadCanvases {
    TBitmap fBitmap;
    std::unique_ptr<TCanvas> fCanvas;
    QImage fWide;
    QPainter fWidePainter;
    // The same for the frame: a view of its pixels of this thread's own.
    QImage fFrame;
    QPainter fFramePainter;
    // The caption font's metrics (for eliding), made once a font.
    std::optional<QFontMetrics> fMetrics;
    uint32_t fMetricsGeneration = 0;
    TThreadCanvases() = default;
    TThreadCanvases(const TThreadCanvases&) = delete;
    TThreadCanvases& operator=(const TThreadCanvases&) = delete;
    ~TThreadCanvases() {
      if (fWidePainter.isActive()) fWidePainter.end();
      if (fFramePainter.isActive()) fFramePainter.end();
    }
  };

  void Work() {
    TThreadCanvases canvases;
    for (;;) {
      // Read before looking for cells: a cell recorded meanwhile changes it,
      // and the wait below returns at once.
      const uint32_t signal = fSignal.load();
      for (size_t i = 0; ClaimCell(i);) Draw(i, canvases);
      // Closed: every cell is recorded, and claimed by now.
      if (fClosedForThreads.load()) {
        for (size_t i = 0; ClaimCell(i);) Draw(i, canvases);
        return;
      }
      fSignal.wait(signal);
    }
  }

  void Draw(size_t aIndex, TThreadCanvases& aCanvases) {
    TRecordedCell& cell = fCells.data()[aIndex];
    try {
      QImage& image = cell.fImage;
      TBitmap& aBitmap = aCanvases.fBitmap;
      if (cell.fRecorded) {
        aBitmap.SetSize(cell.fCanvas.Width(), cell.fCanvas.Height());
        if (!aCanvases.fCanvas) aCanvases.fCanvas = CreateCanvas(aBitmap);
        if (cell.fOutline)
          DrawOutlineElements(*aCanvases.fCanvas, cell.fOutline->Elements(), cell.fTransform, cell.fOptions);
        else
          cell.fCanvas.Play(*aCanvases.fCanvas);
        if (image.width() != aBitmap.Width() || image.height() != aBitmap.Height())
          throw std::logic_error("A cell image of the wrong size");
        const size_t rowBytes = static_cast<size_t>(aBitmap.Width()) * sizeof(uint32_t);
        uchar* bits = image.bits();
        const size_t bytesPerLine = static_cast<size_t>(image.bytesPerLine());
        // The glyph image of a whole cell is kept for later paints only:
        // its pixels go past the caches.
        for (int y = 0; y < aBitmap.Height(); ++y) {
          const auto* row = reinterpret_cast<const uchar*>(aBitmap.ScanLine(y));
          if (cell.fDecoration)
            CopyRowPastCaches(bits + static_cast<size_t>(y) * bytesPerLine, row, rowBytes);
          else
            std::memcpy(bits + static_cast<size_t>(y) * bytesPerLine, row, rowBytes);
        }
      }
      if (cell.fDecoration) {
        // Painted at the device pixels where the list would paint it (on a
        // canvas as large as reaches there, only the cell's pixels touched),
        // so that gradients and text come out exactly as painted there.
        const TCellDecoration& d = *cell.fDecoration;
        const QRect device = d.fCell.translated(d.fDeviceOffset);
        // A glyph drawn here is painted from the thread's own bitmap, whose
        // pixels are at hand (the image holds the same ones).
        QImage glyph = image;
        if (cell.fRecorded)
          glyph = QImage(reinterpret_cast<const uchar*>(aBitmap.ScanLine(0)), aBitmap.Width(), aBitmap.Height(),
                         aBitmap.BytesPerLine(), image.format());
        // aBits, aBytesPerLine: the pixels of the painter's device.
        const auto paint = [&](QPainter& aPainter, const QRect& aClip, uchar* aBits, size_t aBytesPerLine) {
          // The caption font stays set from cell to cell.
          SetCellFont(aPainter, d.fCaptionFont);
          aPainter.save();
          aPainter.setClipRect(aClip);
          aPainter.setLayoutDirection(d.fDirection);
          aPainter.translate(d.fDeviceOffset);
          if (!CoversCell(d, cell.fGlyphAt, glyph)) aPainter.fillRect(d.fCell, d.fListBase);
          if (glyph.format() == QImage::Format_RGB32 && glyph.devicePixelRatio() == 1) {
            // An opaque glyph is copied, as drawing it would, past the
            // caches: the device's pixels there are not read in first.
            const QRect at = QRect(cell.fGlyphAt + d.fDeviceOffset, glyph.size()) & aClip;
            const QPoint from = at.topLeft() - cell.fGlyphAt - d.fDeviceOffset;
            for (int y = at.top(); y <= at.bottom(); ++y)
              CopyRowPastCaches(aBits + static_cast<size_t>(y) * aBytesPerLine + static_cast<size_t>(at.left()) * 4,
                                glyph.constScanLine(from.y() + y - at.top()) + static_cast<size_t>(from.x()) * 4,
                                static_cast<size_t>(at.width()) * 4);
          } else {
            aPainter.drawImage(cell.fGlyphAt, glyph);
          }
          if (aCanvases.fMetricsGeneration != d.fFontGeneration) {
            aCanvases.fMetrics.reset();
            aCanvases.fMetricsGeneration = d.fFontGeneration;
          }
          const TDevicePixels pixels{aBits, aBytesPerLine, aClip};
          PaintDecoration(aPainter, d, aCanvases.fMetrics, &pixels);
          // On the device the list draws only the grid lines outside the
          // cell after it: the cell's own edges are drawn here, while its
          // pixels are at hand.
          if (d.fOnFrame) {
            const QRect cellOnDevice = d.fCell.translated(d.fDeviceOffset);
            pixels.Fill(QRect(cellOnDevice.left(), cellOnDevice.top(), cellOnDevice.width(), 1), kGridLinePixel);
            pixels.Fill(QRect(cellOnDevice.right(), cellOnDevice.top(), 1, cellOnDevice.height()), kGridLinePixel);
          }
          aPainter.restore();
        };
        QImage& out = cell.fCellImage;
        if (out.width() != device.width() || out.height() != device.height())
          throw std::logic_error("A cell image of the wrong size");
        // The pixels of aPart (of the cell on the device) into the cell's image.
        const auto copyOut = [&](const uchar* aBits, size_t aBytesPerLine, const QRect& aPart) {
          uchar* outBits = out.bits();
          const size_t outBytesPerLine = static_cast<size_t>(out.bytesPerLine());
          for (int y = aPart.top(); y <= aPart.bottom(); ++y)
            CopyRowPastCaches(outBits + static_cast<size_t>(y - device.top()) * outBytesPerLine +
                                  static_cast<size_t>(aPart.left() - device.left()) * 4,
                              aBits + static_cast<size_t>(y) * aBytesPerLine + static_cast<size_t>(aPart.left()) * 4,
                              static_cast<size_t>(aPart.width()) * 4);
        };
        if (d.fOnFrame) {
          // The frame's pixels of this cell are this thread's alone until
          // the list paints the grid lines over them, after every thread is
          // done; the list's painter leaves them be. Of a cell partly in
          // view only the part in view is painted (and kept: the image is
          // kept for this place on the device only).
          const QRect visible = device & fFrame.fClip;
          if (visible.isEmpty() || !QRect(0, 0, fFrame.fWidth, fFrame.fHeight).contains(visible))
            throw std::logic_error("A cell outside the list's device");
          QPainter& painter = aCanvases.fFramePainter;
          if (!painter.isActive()) {
            aCanvases.fFrame = QImage(fFrame.fBits, fFrame.fWidth, fFrame.fHeight, fFrame.fBytesPerLine, QImage::Format_RGB32);
            painter.begin(&aCanvases.fFrame);
          }
          paint(painter, visible, fFrame.fBits, static_cast<size_t>(fFrame.fBytesPerLine));
          copyOut(fFrame.fBits, static_cast<size_t>(fFrame.fBytesPerLine), visible);
        } else {
          // The canvas's pixels stay with the pool thread (until the pool
          // lets the thread go); only the rows of cells painted on it are
          // ever touched. It is as large as the drawing's cells reach, so
          // that its painter stays open from cell to cell.
          thread_local std::unique_ptr<uint32_t[]> wide;
          thread_local size_t wideSize = 0;
          QImage& canvas = aCanvases.fWide;
          QPainter& painter = aCanvases.fWidePainter;
          if (canvas.width() <= device.right() || canvas.height() <= device.bottom()) {
            if (painter.isActive()) painter.end();
            const int wideWidth = std::max(fExtent.width(), device.right() + 1);
            const int wideHeight = std::max(fExtent.height(), device.bottom() + 1);
            if (wideSize < static_cast<size_t>(wideWidth) * wideHeight) {
              wideSize = static_cast<size_t>(wideWidth) * wideHeight;
              wide.reset(new uint32_t[wideSize]);
            }
            canvas = QImage(reinterpret_cast<uchar*>(wide.get()), wideWidth, wideHeight, wideWidth * 4,
                            QImage::Format_RGB32);
          }
          if (!painter.isActive()) painter.begin(&canvas);
          paint(painter, device, reinterpret_cast<uchar*>(wide.get()), static_cast<size_t>(canvas.width()) * 4);
          copyOut(reinterpret_cast<const uchar*>(wide.get()), static_cast<size_t>(canvas.width()) * 4, device);
        }
      }
    } catch (...) {
      const std::lock_guard<std::mutex> lock(fErrorLock);
      if (!fError) fError = std::current_exception();
    }
    FinishCopiesPastCaches();
    fReady[aIndex] = true;
    fReady[aIndex].notify_all();
  }

  const size_t fMost;
  const QSize fExtent;
  const TPaintFrame fFrame;
  std::vector<TRecordedCell> fCells;  // reserved: never moves while drawn
  std::unique_ptr<std::atomic<bool>[]> fReady;
  std::unordered_map<TCellKey, size_t, TCellKeyHash> fIndex;
  std::atomic<size_t> fRecorded{0}, fNext{0};
  std::atomic<bool> fClosedForThreads{false};
  // Changes with every cell recorded and with the closing: what the
  // sleeping threads wait on.
  std::atomic<uint32_t> fSignal{0};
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
  SpareCellImages(fOlderCells);
  SpareCellImages(fCells);
}

void TGlyphListViewPainter::StartCellGeneration() {
  SpareCellImages(fOlderCells);
  fOlderCells = std::move(fCells);
  fCells.clear();
}

void TGlyphListViewPainter::SpareCellImages(TCellImages& aImages) {
  // Only images no one else holds: their pixels are written over.
  for (auto& [key, image] : aImages)
    if (image.isDetached() && fSpareImages.size() < fCellCacheCapacity) fSpareImages.push_back(std::move(image));
  aImages.clear();
}

QImage TGlyphListViewPainter::NewCellImage(int32_t aWidth, int32_t aHeight, QImage::Format aFormat) {
  // Cells mostly come in one size and format: the last few spares are
  // looked at, no more.
  const size_t count = fSpareImages.size();
  for (size_t look = 0; look < std::min<size_t>(count, 8); ++look) {
    QImage& spare = fSpareImages[count - 1 - look];
    if (spare.width() == aWidth && spare.height() == aHeight && spare.format() == aFormat) {
      QImage image = std::move(spare);
      spare = std::move(fSpareImages.back());
      fSpareImages.pop_back();
      return image;
    }
  }
  return QImage(aWidth, aHeight, aFormat);
}

void TGlyphListViewPainter::InvalidateCellsOf(const std::vector<TGlyphContainer*>& aGlyphs) {
  DropPreparedCells();
  fFirstPaint = true;
  const std::unordered_set<const TGlyphContainer*> changed(aGlyphs.begin(), aGlyphs.end());
  const auto stale = [&](const TCellKey& aKey) { return MayShowAnyOf(*aKey.Row, changed); };
  for (auto* cells : {&fCells, &fOlderCells})
    for (auto it = cells->begin(); it != cells->end();) it = stale(it->first) ? cells->erase(it) : std::next(it);
}

bool TGlyphListViewPainter::MayShowAnyOf(const TRow& aRow, const std::unordered_set<const TGlyphContainer*>& aGlyphs) {
  const TGlyphContainer* glyph = aRow.RowData().GlyphContainer();
  if (!glyph || aGlyphs.count(glyph)) return true;
  TGlyphLayers& layers = glyph->Layers();
  for (int32_t i = 0; i < layers.Count(); ++i) {
    const TGlyphType type = layers[i].Outline().GlyphType();
    if (type == TGlyphType::gtComposite || type == TGlyphType::gtHybrid) return true;
  }
  return false;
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
    fCaptionFontGeneration = ++gCaptionFontGenerations;
    auto advances = std::make_shared<TCharacterAdvances>();
    const QFontMetrics metrics(font);
    for (size_t i = 0; i < advances->size(); ++i)
      (*advances)[i] = static_cast<int16_t>(std::clamp(metrics.horizontalAdvance(QChar(static_cast<char16_t>(0x20 + i))), 0, 0x7FFF));
    fCaptionAdvances = std::move(advances);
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

int TGlyphListViewPainter::PaintPPIOfList() const { return fListView.PPI(); }

bool TGlyphListViewPainter::SystemStyle() const {
  // The light standard look; the dark theme is "another style".
  return fListView.palette().color(QPalette::Base).lightness() >= 128;
}

TGlyphListViewPainter::TCellState TGlyphListViewPainter::CellState(int aItem) const {
  if (!fListView.Selected(aItem)) return csNormal;
  return fListView.hasFocus() ? csSelectedFocused : csSelected;
}

void TGlyphListViewPainter::ItemImageDraw(QPainter& aPainter, const QRect& R, int aItem, bool aFirstColumn,
                                          bool aContent) {
  if (!ItemContentDraw(aPainter, R, aItem, aContent)) return;
  std::vector<QLine> lines;
  AddGridLines(lines, R, aFirstColumn);
  DrawGridLines(aPainter, lines);
  DrawFocusMark(aPainter, R, aItem);
}

bool TGlyphListViewPainter::ItemContentDraw(QPainter& aPainter, const QRect& R, int aItem, bool aContent) {
  TRow* row = fListView.Row(aItem);
  if (!row) return false;
  ++fPaintedCells;
  if (!aContent) return true;
  if (const QImage* cell = PreparedCellImage(aItem, R)) {
    aPainter.drawImage(R.topLeft(), *cell);
  } else {
    const TCellState state = CellState(aItem);
    aPainter.setFont(fListView.font());
    DrawItem(aPainter, R, state, *row);
    PaintDecoration(aPainter, Decoration(R, state, aItem, *row));
  }
  return true;
}

void TGlyphListViewPainter::AddGridLines(std::vector<QLine>& aLines, const QRect& R, bool aFirstColumn,
                                         bool aOwnEdgesDrawn) {
  // The first column closes its left edge; the others stand on their
  // neighbour's right edge.
  const int left = R.x(), top = R.y(), right = R.x() + R.width(), bottom = R.y() + R.height();
  aLines.emplace_back(left, bottom, right - 1, bottom);
  if (aOwnEdgesDrawn) {
    // Only what lies outside the cell: the line below it and the top corner
    // on its left neighbour (with a pixel of its own top edge, drawn again).
    if (aFirstColumn)
      aLines.emplace_back(left, top, left, bottom);
    else
      aLines.emplace_back(left - 1, top, left, top);
    return;
  }
  aLines.emplace_back(right - 1, bottom, right - 1, top);
  if (aFirstColumn) {
    aLines.emplace_back(right - 1, top, left, top);
    aLines.emplace_back(left, top, left, bottom);
  } else {
    aLines.emplace_back(right - 1, top, left - 1, top);
  }
}

void TGlyphListViewPainter::DrawGridLines(QPainter& aPainter, const std::vector<QLine>& aLines) {
  if (aLines.empty()) return;
  aPainter.setPen(QPen(CellRgb(153, 153, 153), 0));
  aPainter.drawLines(aLines.data(), static_cast<int>(aLines.size()));
}

void TGlyphListViewPainter::DrawFocusMark(QPainter& aPainter, const QRect& R, int aItem) {
  if (aItem != fListView.FocusedItem() || !fListView.hasFocus()) return;
  const int left = R.x(), top = R.y(), right = R.x() + R.width(), bottom = R.y() + R.height();
  QRect focus(left > 0 ? left - 1 : left, top, 0, 0);
  focus.setRight(right - 1);
  focus.setBottom(bottom);
  focus.adjust(1, 1, -1, -1);
  QPen pen(fListView.palette().color(QPalette::Text), 0, Qt::DotLine);
  aPainter.setPen(pen);
  aPainter.setBrush(Qt::NoBrush);
  aPainter.drawRect(focus.adjusted(0, 0, -1, -1));
}

void TGlyphListViewPainter::DrawItem(QPainter& aPainter, const QRect& R, TCellState aState, TRow& aRow) {
  const double ratio = aPainter.device() ? aPainter.device()->devicePixelRatioF() : 1.0;
  QPoint at;
  if (const QImage* image = CellImage(R, aState, aRow, ratio, at)) aPainter.drawImage(at, *image);
}

void TGlyphListViewPainter::PrepareCells(const std::vector<std::pair<int, QRect>>& aCells, double aRatio,
                                         const QTransform& aDevice, QPainter* aTarget) {
  FinishPreparedCells();
  fPaintPPI = fListView.PPI();
  // Whole cells are painted on the pool where the painter moves by whole
  // pixels only.
  fComposable = aDevice.type() <= QTransform::TxTranslate && aDevice.dx() == std::floor(aDevice.dx()) &&
                aDevice.dy() == std::floor(aDevice.dy());
  fPaintOffset = fComposable ? QPoint(static_cast<int>(aDevice.dx()), static_cast<int>(aDevice.dy())) : QPoint();
  // The glyphs are recorded here, where the font is read, and drawn side by
  // side on the pool meanwhile.
  QRect reach;
  for (const auto& [item, rect] : aCells) reach |= rect.translated(fPaintOffset);
  // The target's own pixels, where its engine paints an image of opaque
  // 32-bit pixels a pixel and clips at most to one rectangle.
  fFrame = TPaintFrame();
  QPaintEngine* engine = aTarget && fComposable && aRatio == 1 ? aTarget->paintEngine() : nullptr;
  QPaintDevice* device = engine && engine->type() == QPaintEngine::Raster ? engine->paintDevice() : nullptr;
  if (device && device->devType() == QInternal::Image && !aTarget->hasClipping()) {
    auto* image = static_cast<QImage*>(device);
    const QRegion clip = engine->systemClip();
    const QImage::Format format = image->format();
    if ((format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied) &&
        image->devicePixelRatio() == 1 && clip.rectCount() <= 1) {
      // The bits without detaching: the engine paints on these.
      fFrame.fBits = const_cast<uchar*>(image->constBits());
      fFrame.fWidth = image->width();
      fFrame.fHeight = image->height();
      fFrame.fBytesPerLine = image->bytesPerLine();
      fFrame.fClip = QRect(0, 0, image->width(), image->height());
      if (!clip.isEmpty()) fFrame.fClip &= clip.boundingRect();
      fFrame.fClip &= fListView.viewport()->rect().translated(fPaintOffset);
    }
  }
  fDrawing = std::make_shared<TCellDrawing>(aCells.size(), QSize(std::max(0, reach.right() + 1), std::max(0, reach.bottom() + 1)), fFrame);
  QPoint at;
  try {
    for (const auto& [item, rect] : aCells)
      if (TRow* row = fListView.Row(item)) CellImage(rect, CellState(item), *row, aRatio, at, true, item);
  } catch (...) {
    DropPreparedCells();
    throw;
  }
  fDrawing->Close();
  const size_t count = fDrawing->Count();
  if (count == 0) {
    fDrawing.reset();
    return;
  }
  // The new images start a generation when they would not fit in this one,
  // so that the screen's images stay together.
  if (!fCells.empty() && fCells.size() + count > fCellCacheCapacity) StartCellGeneration();
}

void TGlyphListViewPainter::PrefetchCells(const std::vector<std::pair<int, QRect>>& aCells, double aRatio,
                                          const QTransform& aDevice) {
  FinishPreparedCells();
  fPrefetching = true;
  try {
    PrepareCells(aCells, aRatio, aDevice);
  } catch (...) {
    fPrefetching = false;
    throw;
  }
  // No paint is under way: the cells are found as kept ones once drawn.
  fPaintPPI = 0;
  fPreparedCells.clear();
  fCellsOnDevice.clear();
  if (!fDrawing) fPrefetching = false;
}

void TGlyphListViewPainter::FinishPreparedCells() {
  fPaintPPI = 0;
  fPreparedCells.clear();
  fCellsOnDevice.clear();
  fFrame = TPaintFrame();
  if (!fDrawing) return;
  fPrefetching = false;
  const std::shared_ptr<TCellDrawing> drawing = std::move(fDrawing);
  drawing->Finish([this](const TCellKey& aKey, QImage aImage) { KeepCellImage(aKey, std::move(aImage)); });
  if (drawing->Error()) std::rethrow_exception(drawing->Error());
}

void TGlyphListViewPainter::DropPreparedCells() {
  fPaintPPI = 0;
  fPreparedCells.clear();
  fCellsOnDevice.clear();
  fFrame = TPaintFrame();
  if (!fDrawing) return;
  fPrefetching = false;
  const std::shared_ptr<TCellDrawing> drawing = std::move(fDrawing);
  drawing->Finish([](const TCellKey&, QImage) {});
}

const QImage* TGlyphListViewPainter::PreparedCellImage(int aItem, const QRect& R) {
  const auto prepared = fPreparedCells.find(aItem);
  if (prepared == fPreparedCells.end()) return nullptr;
  const TCellKey key = prepared->second;
  if (key.Width != R.width() || key.Height != R.height()) return nullptr;
  if (const QImage* kept = KeptCellImage(key)) return kept;
  if (QImage image; fDrawing && fDrawing->Take(key, image)) return KeepCellImage(key, std::move(image));
  return nullptr;
}

bool TGlyphListViewPainter::PaintsWholeCell(int aItem, const QRect& R) const {
  const auto prepared = fPreparedCells.find(aItem);
  if (prepared == fPreparedCells.end()) return false;
  const TCellKey& key = prepared->second;
  if (key.Width != R.width() || key.Height != R.height()) return false;
  return fCells.count(key) > 0 || fOlderCells.count(key) > 0 || (fDrawing && fDrawing->Has(key));
}

const QImage* TGlyphListViewPainter::KeptCellImage(const TCellKey& aKey) {
  auto cached = fCells.find(aKey);
  if (cached == fCells.end()) {
    auto older = fOlderCells.find(aKey);
    if (older == fOlderCells.end()) return nullptr;
    cached = fCells.emplace(aKey, std::move(older->second)).first;
    fOlderCells.erase(older);
  }
  return &cached->second;
}

const QImage* TGlyphListViewPainter::KeepCellImage(const TCellKey& aKey, QImage aImage) {
  if (fCells.size() >= fCellCacheCapacity) StartCellGeneration();
  return &fCells.insert_or_assign(aKey, std::move(aImage)).first->second;
}

void TGlyphListViewPainter::AddWholeCell(int aItem, TRecordedCell aCell) {
  TCellDecoration& d = *aCell.fDecoration;
  const QRect device = d.fCell.translated(d.fDeviceOffset);
  // The cell's pixels are where the paint may touch (its grid lines are the
  // list painter's).
  d.fOnFrame = fFrame.fBits && fFrame.fClip.intersects(device);
  if (d.fOnFrame) fCellsOnDevice.insert(aItem);
  TCellDrawing::Add(fDrawing, std::move(aCell));
}

const QImage* TGlyphListViewPainter::CellImage(const QRect& R, TCellState aState, TRow& aRow, double aRatio,
                                               QPoint& aAt, bool aRecord, int aItem) {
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
  // The whole cell is painted on the pool at whole device pixels a pixel,
  // where its place maps to whole device pixels as on the list (on its own
  // canvas when it lies below and right of the device's origin, else
  // straight on the device).
  std::unique_ptr<TCellDecoration> decoration;
  TCellKey cellKey = key;
  const QPoint device = R.topLeft() + fPaintOffset;
  if (aRecord && aItem >= 0 && fDrawing && fComposable && ratio == 1 &&
      ((device.x() >= 0 && device.y() >= 0) || (fFrame.fBits && fFrame.fClip.intersects(R.translated(fPaintOffset))))) {
    decoration = std::make_unique<TCellDecoration>(Decoration(R, aState, aItem, aRow));
    decoration->fDeviceOffset = fPaintOffset;
    // Gradients come out a little differently in other places: a whole
    // cell is kept for its place on the device.
    size_t h = decoration->fHash;
    for (int v : {device.x(), device.y()}) h = h * 31 + static_cast<size_t>(v);
    cellKey = TCellKey{&aRow, aState, R.width(), R.height(), key.Ratio, h | 1};
    fPreparedCells[aItem] = cellKey;
    if (KeptCellImage(cellKey)) return nullptr;
  }
  if (const QImage* kept = KeptCellImage(key)) {
    if (!decoration) return kept;
    // The kept glyph in a cell painted anew.
    TRecordedCell cell{cellKey, ratio, TGlyphCellRecordingCanvas(0, 0), *kept, {}, A.topLeft(), {}, key, false, nullptr, {}, {}, {}};
    cell.fCellImage = NewCellImage(R.width(), R.height(), QImage::Format_RGB32);
    cell.fDecoration = std::move(decoration);
    AddWholeCell(aItem, std::move(cell));
    return nullptr;
  }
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
  font->InitOutlineDrawOptions(o, PaintPPI(), false, fFilledOutlines, fGlyphOutlineMode, fGlyphDrawMode);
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
    TRecordedCell cell{key, ratio, TGlyphCellRecordingCanvas(bitmapWidth, bitmapHeight), {}, {}, {}, {}, key, true, nullptr, {}, {}, {}};
    // A monochrome outline of paths alone draws only paths on a scene
    // cleared to the background: the pool thread walks it itself (reading
    // the points only; whatever the layer works out and keeps was worked
    // out above). Outlines with components read other glyphs and are
    // recorded here.
    const TOutlineBase& outline = layer.Outline();
    bool opaque;
    if (!fPrefetching && bitmapWidth > 0 && bitmapHeight > 0 && layer.ModeNormalized(o.GlyphDrawMode) == TGlyphDrawMode::gdmMonochrome &&
        !outline.HasComposites()) {
      cell.fOutline = &outline;
      cell.fOptions = o;
      cell.fTransform = t;
      cell.fInstance = std::move(instance);
      opaque = (o.BackgroundColor >> 24) == 0xFF;
    } else {
      if (bitmapWidth > 0 && bitmapHeight > 0) layer.DrawOnBitmap(cell.fCanvas, o, t);
      opaque = cell.fCanvas.EndsOpaque();
    }
    if (cell.fCanvas.Playable()) {
      // The image is made here and only filled on the pool: the painting
      // thread frees it later, and memory of its own frees without waiting
      // for the pool threads' allocators. Opaque pixels are painted as such:
      // copied, not blended.
      cell.fImage = NewCellImage(bitmapWidth, bitmapHeight, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
      cell.fImage.setDevicePixelRatio(ratio);
      if (decoration) {
        cell.fKey = cellKey;
        cell.fGlyphAt = A.topLeft();
        cell.fCellImage = NewCellImage(R.width(), R.height(), QImage::Format_RGB32);
        cell.fDecoration = std::move(decoration);
        AddWholeCell(aItem, std::move(cell));
        return nullptr;
      }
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

TGlyphListViewPainter::TCellDecoration TGlyphListViewPainter::Decoration(const QRect& R, TCellState aState, int aItem,
                                                                        TRow& aRow) {
  TCellDecoration d;
  const QPalette& palette = fListView.palette();
  d.fCell = R;
  d.fListBase = palette.color(QPalette::Base);
  d.fDirection = fListView.layoutDirection();
  d.fCaptionHeight = CaptionHeight();
  // A font of the cell's own: a font's engine is looked up on the thread
  // that paints with it.
  d.fCaptionFont = CaptionFont();
  d.fCaptionFont.setPixelSize(d.fCaptionFont.pixelSize());
  d.fFontGeneration = fCaptionFontGeneration;
  d.fAdvances = fCaptionAdvances;
  d.fCaptions = fListView.CaptionsVisible();
  if (d.fCaptions) {
    d.fCaptionBase = CaptionBaseColor(aItem, aState);
    const bool error = d.fCaptionBase == CellRgb(221, 102, 88);
    d.fCaptionTop = CellLighten(d.fCaptionBase, 20);
    d.fCaptionPen = error ? QColor(Qt::white) : palette.color(QPalette::Text);
    d.fCaption = QString::fromStdString(CaptionText(aItem));
  }
  TGlyphContainer* glyph = aRow.RowData().GlyphContainer();
  if (glyph && glyph->TagObject().GetAvailable()) {
    d.fTag = true;
    d.fTagColor = CellQColor(glyph->TagObject().GetTagColor() | kCellOpaqueBlack);
    d.fTagTop = CellLighten(d.fTagColor, 14);
    d.fTagBottom = ScaleValueForPPI(3, PaintPPI());
  }
  if (glyph && !glyph->fGlyphNote.empty()) {
    d.fNote = QString::fromStdString(glyph->fGlyphNote);
    d.fNoteBand = palette.color(QPalette::Button);
    d.fNotePen = palette.color(QPalette::Text);
  }
  size_t h = qHash(d.fCaption) * 31 + qHash(d.fNote);
  for (const QColor* c : {&d.fCaptionTop, &d.fCaptionBase, &d.fCaptionPen, &d.fTagTop, &d.fTagColor, &d.fNoteBand,
                          &d.fNotePen, &d.fListBase})
    h = h * 31 + c->rgba();
  for (int v : {static_cast<int>(d.fCaptions), d.fCaptionHeight, static_cast<int>(d.fTag), d.fTagBottom,
                static_cast<int>(d.fDirection), static_cast<int>(fCaptionFontGeneration)})
    h = h * 31 + static_cast<size_t>(v);
  d.fHash = h | 1;
  return d;
}

bool TGlyphListViewPainter::CoversCell(const TCellDecoration& d, const QPoint& aGlyphAt, const QImage& aGlyph) {
  // An opaque glyph image between the caption strip and the note band,
  // both opaque, leaves none of the cell's base showing.
  if (aGlyph.format() != QImage::Format_RGB32 || aGlyph.devicePixelRatio() != 1) return false;
  const QRect& R = d.fCell;
  const bool note = !d.fNote.isEmpty();
  if (d.fCaptions && (d.fCaptionTop.alpha() != 255 || d.fCaptionBase.alpha() != 255)) return false;
  if (note && d.fNoteBand.alpha() != 255) return false;
  const int top = R.y() + (d.fCaptions ? d.fCaptionHeight : 0);
  const int bottom = R.y() + R.height() - (note ? d.fCaptionHeight : 0);
  return aGlyphAt.x() <= R.x() && aGlyphAt.x() + aGlyph.width() >= R.x() + R.width() && aGlyphAt.y() <= top &&
         aGlyphAt.y() + aGlyph.height() >= bottom;
}

void TGlyphListViewPainter::PaintDecoration(QPainter& aPainter, const TCellDecoration& d) {
  std::optional<QFontMetrics> metrics;
  PaintDecoration(aPainter, d, metrics);
}

void TGlyphListViewPainter::TDevicePixels::Fill(const QRect& aRect, uint32_t aPixel) const {
  const QRect part = aRect & fClip;
  for (int y = part.top(); y <= part.bottom(); ++y)
    std::fill_n(reinterpret_cast<uint32_t*>(fBits + static_cast<size_t>(y) * fBytesPerLine) + part.left(), part.width(),
                aPixel);
}

namespace {

// The rows of caption strips a thread painted lately, by place on the device
// and colours: a vertical gradient fills each row with one colour, and the
// cells of one grid row share their strips' place and mostly their colours.
struct TGradientRows {
  int fTop = 0, fHeight = 0;
  QRgb fFrom = 0, fTo = 0;
  std::vector<uint32_t> fRows;
};

std::vector<TGradientRows>& ThreadGradientRows() {
  thread_local std::vector<TGradientRows> rows;
  return rows;
}

constexpr size_t kMostGradientRows = 32;

}  // namespace

void TGlyphListViewPainter::PaintDecoration(QPainter& aPainter, const TCellDecoration& d,
                                            std::optional<QFontMetrics>& metrics, const TDevicePixels* aDevice) {
  const QRect& R = d.fCell;
  const int ch = d.fCaptionHeight;
  if (d.fCaptions) {
    const QRect strip(R.x(), R.y(), R.width(), ch);
    const QRect onDevice = strip.translated(d.fDeviceOffset);
    const QRgb from = d.fCaptionTop.rgba(), to = d.fCaptionBase.rgba();
    const bool opaque = qAlpha(from) == 255 && qAlpha(to) == 255 && aDevice && !onDevice.isEmpty();
    std::vector<TGradientRows>& kept = ThreadGradientRows();
    const auto found = !opaque ? kept.end() : std::find_if(kept.begin(), kept.end(), [&](const TGradientRows& k) {
      return k.fTop == onDevice.top() && k.fHeight == onDevice.height() && k.fFrom == from && k.fTo == to;
    });
    if (found != kept.end()) {
      for (int y = onDevice.top(); y <= onDevice.bottom(); ++y)
        aDevice->Fill(QRect(onDevice.left(), y, onDevice.width(), 1), found->fRows[static_cast<size_t>(y - onDevice.top())]);
    } else {
      QLinearGradient gradient(strip.topLeft(), strip.bottomLeft());
      gradient.setColorAt(0, d.fCaptionTop);
      gradient.setColorAt(1, d.fCaptionBase);
      aPainter.fillRect(strip, gradient);
      // The rows are kept when the whole strip was painted, each row of one
      // colour.
      if (opaque && aDevice->fClip.contains(onDevice)) {
        TGradientRows rows{onDevice.top(), onDevice.height(), from, to, {}};
        rows.fRows.reserve(static_cast<size_t>(onDevice.height()));
        bool even = true;
        for (int y = onDevice.top(); y <= onDevice.bottom() && even; ++y) {
          const auto* line = reinterpret_cast<const uint32_t*>(aDevice->fBits + static_cast<size_t>(y) * aDevice->fBytesPerLine);
          even = std::all_of(line + onDevice.left(), line + onDevice.right() + 1,
                             [&](uint32_t aPixel) { return aPixel == line[onDevice.left()]; });
          rows.fRows.push_back(line[onDevice.left()]);
        }
        if (even) {
          if (kept.size() >= kMostGradientRows) kept.erase(kept.begin());
          kept.push_back(std::move(rows));
        }
      }
    }
    if (aDevice) {
      aDevice->Fill(QRect(R.x(), R.y() + ch, R.width(), 1).translated(d.fDeviceOffset), kGridLinePixel);
    } else {
      aPainter.setPen(QPen(CellRgb(153, 153, 153), 0));
      aPainter.drawLine(R.x(), R.y() + ch, R.x() + R.width() - 1, R.y() + ch);
    }
    SetCellFont(aPainter, d.fCaptionFont);
    aPainter.setPen(d.fCaptionPen);
    DrawCellText(aPainter, metrics, d, strip.adjusted(2, 1, -2, 0), 2, d.fCaption, 0, 0);
  }
  if (d.fTag) {
    const int top = R.y() + ch + 1, bottom = R.y() + ch + d.fTagBottom;
    const QRect bar(R.x(), top, R.width(), std::max(1, bottom - top));
    QLinearGradient gradient(bar.topLeft(), bar.bottomLeft());
    gradient.setColorAt(0, d.fTagTop);
    gradient.setColorAt(1, d.fTagColor);
    aPainter.fillRect(bar, gradient);
  }
  if (!d.fNote.isEmpty()) {
    const int bottom = R.y() + R.height();
    const QRect band(R.x(), bottom - ch, R.width(), ch);
    aPainter.fillRect(band, d.fNoteBand);
    aPainter.setPen(d.fNotePen);
    SetCellFont(aPainter, d.fCaptionFont);
    DrawCellText(aPainter, metrics, d, band, 2, d.fNote, -1, 2);
  }
}

namespace {

// A text's width may come out below its characters' advances by this much
// (kerning, ligatures) and still be worth laying out to see whether it fits.
constexpr int kAdvanceSlack = 2;

}  // namespace

int TGlyphListViewPainter::CharacterAdvances(const TCellDecoration& aDecoration, const QString& aText) {
  if (!aDecoration.fAdvances) return 0;
  const TCharacterAdvances& advances = *aDecoration.fAdvances;
  int sum = 0;
  for (const QChar c : aText) {
    const char16_t u = c.unicode();
    if (u >= 0x20 && u <= 0x7E) sum += advances[u - 0x20];
  }
  return sum;
}

void TGlyphListViewPainter::DrawCellText(QPainter& aPainter, std::optional<QFontMetrics>& aMetrics,
                                         const TCellDecoration& aDecoration, const QRect& aRect, int aAlignment,
                                         const QString& aText, int aVInset, int aHInset) {
  const QRect rect = aRect.adjusted(aHInset, aVInset, -aHInset, -aVInset);
  const Qt::Alignment horizontal = aAlignment == 1 ? Qt::AlignRight : aAlignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
  const int width = std::max(0, rect.width());
  // Most texts fit: laid out once, measured and drawn. A text whose
  // characters alone are wider than the rectangle goes straight to eliding.
  if (!(CharacterAdvances(aDecoration, aText) > width + kAdvanceSlack) &&
      DrawFittingTextLine(aPainter, rect, horizontal, aText))
    return;
  // The elided texts of this thread, by caption font, width and text: long
  // captions come back screen after screen, and laying them out to elide
  // them costs as much as drawing them.
  struct TElidedKey {
    uint32_t fGeneration;
    int fWidth;
    QString fText;
    bool operator==(const TElidedKey&) const = default;
  };
  struct TElidedKeyHash {
    size_t operator()(const TElidedKey& k) const {
      return (static_cast<size_t>(k.fGeneration) * 31 + static_cast<size_t>(k.fWidth)) * 31 + qHash(k.fText);
    }
  };
  thread_local std::unordered_map<TElidedKey, QString, TElidedKeyHash> elided;
  TElidedKey key{aDecoration.fFontGeneration, width, aText};
  auto found = elided.find(key);
  if (found == elided.end()) {
    if (elided.size() >= kMostElidedTexts) elided.clear();
    if (!aMetrics) aMetrics.emplace(aDecoration.fCaptionFont);
    QString text = aMetrics->elidedText(aText, Qt::ElideRight, width);
    found = elided.emplace(std::move(key), std::move(text)).first;
  }
  aPainter.drawText(rect, static_cast<int>(horizontal | Qt::AlignVCenter | Qt::TextSingleLine), found->second);
}

void TGlyphListViewPainter::SetCellFont(QPainter& aPainter, const QFont& aFont) {
  // Setting a font makes the painter look up its engine anew (under the
  // font database's lock, which every painting thread shares).
  if (!(aPainter.font() == aFont)) aPainter.setFont(aFont);
}

}  // namespace vf
