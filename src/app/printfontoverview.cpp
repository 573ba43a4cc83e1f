/*
 * Lays out and prints a grid of glyph cells on a background thread and drives the small window
 * that follows it. The free functions do the arithmetic and text work: every cell gets its place
 * before the first is painted, so the page total is known for the first header. The worker's
 * constructor fixes the sizes and prepares font data, then Execute runs PrintOverview and hands
 * results to the window through synchronized callbacks. The window sets those callbacks before
 * starting the thread and waits for the thread when it closes.
 */
#include "app/printfontoverview.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPrinter>
#include <QShowEvent>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>
#include <filesystem>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/globalmetrics.h"
#include "foundation/exceptionhandler.h"
#include "foundation/format.h"
#include "foundation/rounding.h"
#include "foundation/textconv.h"
#include "foundation/ui/guimetrics.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlinemetrics.h"
#include "platform/qt/qtdrawing.h"

namespace vf {

namespace {

// Device pixels that do not scale with the resolution, unlike the cell sizes: 200 is a third of an
// inch at 600 pixels per inch and two thirds at 300.
constexpr int32_t kOverviewLeft = 100;
constexpr int32_t kOverviewTop = 200;
constexpr int32_t kOverviewHeaderLeft = 100;
constexpr int32_t kOverviewHeaderTop = 60;
// A progress report at least this often, besides the first, the last and
// each new page.
constexpr int64_t kOverviewProgressMs = 100;
// The face the overview's texts are printed in: a serif, as fontconfig
// resolves it.
const char* const kOverviewFontFamily = "serif";

int64_t OverviewClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

QFont OverviewFont(int aPointSize) {
  QFont font(QString::fromLatin1(kOverviewFontFamily), aPointSize);
  font.setStyleHint(QFont::Serif);
  return font;
}

// A rectangle as Windows draws it: the pen on the edge pixels inside
// (aLeft, aTop)-(aRight, aBottom), the brush within.
void OverviewRectangle(QPainter& aPainter, int32_t aLeft, int32_t aTop, int32_t aRight, int32_t aBottom,
                       const QColor& aPen, const QColor* aBrush) {
  if (aRight <= aLeft || aBottom <= aTop) return;
  // Right and bottom are exclusive, so a rectangle from 10 to 20 has its right edge at x 19. The
  // fill comes first because it covers the edge pixels too.
  if (aBrush) aPainter.fillRect(QRect(aLeft, aTop, aRight - aLeft, aBottom - aTop), *aBrush);
  aPainter.fillRect(QRect(aLeft, aTop, aRight - aLeft, 1), aPen);
  aPainter.fillRect(QRect(aLeft, aBottom - 1, aRight - aLeft, 1), aPen);
  aPainter.fillRect(QRect(aLeft, aTop, 1, aBottom - aTop), aPen);
  aPainter.fillRect(QRect(aRight - 1, aTop, 1, aBottom - aTop), aPen);
}

}  // namespace

// LabelHeight comes first because CellHeight uses it. At 300 pixels per inch f is 0.5, which gives
// a label of 40, a cell of 175 by trunc(0.5 * (350 + 40)) = 195 and gaps of 20.
TOverviewPrintSizes OverviewPrintSizes(int32_t aLPX, int32_t aGlyphWidth, int32_t aGlyphHeight) {
  const double f = aLPX / 600.0;
  TOverviewPrintSizes sizes;
  sizes.LabelHeight = static_cast<int32_t>(std::trunc(f * 80));
  sizes.CellWidth = static_cast<int32_t>(std::trunc(f * aGlyphWidth));
  // The label band, in printer pixels already, joins the design height.
  sizes.CellHeight = static_cast<int32_t>(std::trunc(f * (aGlyphHeight + sizes.LabelHeight)));
  sizes.CellWidthSpacing = sizes.CellHeightSpacing = static_cast<int32_t>(std::trunc(f * 40));
  return sizes;
}

// Walks the cells in printing order. With 350 by 430 cells, gaps of 40 and a page of 1000 by 1400,
// columns start at 100 and 490 (880 exceeds 650) and rows at 200 and 670 (1140 exceeds 970), so
// the fifth cell opens page 2 at (100, 200).
std::vector<TOverviewCellPlace> OverviewCellPlaces(int32_t aCount, int32_t aPageWidth, int32_t aPageHeight,
                                                   const TOverviewPrintSizes& aSizes) {
  std::vector<TOverviewCellPlace> places;
  if (aCount < 1) return places;
  places.reserve(static_cast<size_t>(aCount));
  TOverviewCellPlace place{1, kOverviewLeft, kOverviewTop};
  for (int32_t i = 0; i < aCount; ++i) {
    if (i > 0) place.X += aSizes.CellWidth + aSizes.CellWidthSpacing;
    if (place.X > aPageWidth - aSizes.CellWidth) {
      place.Y += aSizes.CellHeight + aSizes.CellHeightSpacing;
      if (place.Y > aPageHeight - aSizes.CellHeight) {
        ++place.Page;
        place.Y = kOverviewTop;
      }
      place.X = kOverviewLeft;
    }
    places.push_back(place);
  }
  return places;
}

// With 10 pixels a character and a cell of 100, "ampersand" (90) leaves 100 - 90 - 21 = -11 and is
// cut down to "ampe..." (70), which leaves 9. The first cuts make the label longer, as the dots
// outweigh the lost character.
std::string CutOverviewLabel(const std::string& aName, int32_t aCellWidth,
                             const std::function<int32_t(const std::string&)>& aTextWidth) {
  std::string kept = aName, label = aName;
  while (aCellWidth - aTextWidth(label) - 21 <= 0 && label != "...") {
    // Reached only with an empty name, since cutting a name to nothing makes the label "..." and
    // ends the loop. It also keeps size() - 1 from wrapping around.
    if (kept.empty()) return "...";
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back to the byte
    // that starts it and takes the whole character.
    size_t last = kept.size() - 1;
    while (last > 0 && (static_cast<unsigned char>(kept[last]) & 0xC0) == 0x80) --last;
    kept.erase(last);
    label = kept + "...";
  }
  return label;
}

std::string OverviewHeader(const std::string& aFileName, bool aPrintSelection, int32_t aPrinted,
                           int32_t aGlyphCount, int32_t aPage, int32_t aPages) {
  if (aPrintSelection)
    return Format("Font filename: %s - %d out of %d glyphs - Page: %d/%d",
                  {aFileName, aPrinted, aGlyphCount, aPage, aPages});
  return Format("Font filename: %s - %d glyphs - Page: %d/%d", {aFileName, aGlyphCount, aPage, aPages});
}

// --- the worker

TPrintFontOverviewThread::TPrintFontOverviewThread(QPrinter& aPrinter, TFontContainer& aFontContainer,
                                                   std::vector<int32_t> aGlyphs, const TBaseLayer* aLayer,
                                                   const std::string& aFileName, bool aPrintSelection)
    : TThreadEx("TPrintFontOverviewThread", true),
      fPrinter(aPrinter),
      fFontContainer(aFontContainer),
      fGlyphs(std::move(aGlyphs)),
      fLayer(aLayer),
      fFileName(aFileName),
      fPrintSelection(aPrintSelection) {
  // Drops indexes the font does not have, so later Items calls get valid ones and fGlyphs.size()
  // is the number of cells to print.
  std::erase_if(fGlyphs, [&](int32_t aIndex) { return !fFontContainer.ValidGlyphId(aIndex); });
  fGlyphCount = fFontContainer.Count();
  // At least 1, because DrawCell divides by it.
  fUnitsPerEm = std::max<int32_t>(1, fFontContainer.GlobalMetrics().fUnitsPerEm);
  // The resolution is read once, here, while page width and height are read when printing starts.
  // A change of printer settings in between would not reach the cell sizes.
  fLPX = std::max(1, fPrinter.resolution());
  fSizes = OverviewPrintSizes(fLPX);
  fFontContainer.InitOutlineDrawOptions(fDrawOptions, fLPX, false, true, TGlyphOutlineMode::gomFMX_Winding,
                                        TGlyphDrawMode::gdmColorIfAvailable);
  fDrawOptions.FillOutline = true;
  fDrawOptions.DrawLine = false;
  fDrawOptions.FillColor = 0xFF000000;
  // What a layer instance would make lazily, made here.
  for (const int32_t index : fGlyphs) {
    TGlyphLayers& layers = fFontContainer.Items(index)->Layers();
    if (layers.Count() > 0 && !(layers.DesignSpace().LayerEnabled(fLayer) && layers.FindByLayer(fLayer)))
      layers.InterpolatorNeeded();
  }
}

// Stops the worker here, while the members Execute uses still exist; a base class destructor would
// run after they are gone.
TPrintFontOverviewThread::~TPrintFontOverviewThread() { TerminateAndWait(); }

// At most one of OnFailed and FinishedPrinting is called in a run. A stopped job calls neither, as
// the test inside the synchronized call holds the callback back. An empty glyph list counts as
// finished.
void TPrintFontOverviewThread::Execute() {
  fFailedCells = 0;
  try {
    PrintOverview();
  } catch (const std::exception& e) {
    const std::string message = e.what();
    Synchronize("TPrintFontOverviewThread.Failed", [this, message] {
      if (!CheckTerminated() && OnFailed) OnFailed(message);
    });
    return;
  }
  Synchronize("TPrintFontOverviewThread.FinishedPrinting", [this] {
    if (!CheckTerminated() && FinishedPrinting) FinishedPrinting();
  });
}

// Reports that come too soon are dropped, which spares a trip to the main thread: after one at 0
// ms, calls at 40 and 90 are skipped and one at 130 passes. A forced report restarts the interval
// too.
void TPrintFontOverviewThread::Progress(int32_t aGlyph, int32_t aPage, int32_t aPages, bool aForced) {
  const int64_t now = OverviewClockMs();
  if (!aForced && now - fLastProgress < kOverviewProgressMs) return;
  fLastProgress = now;
  const int32_t glyphs = static_cast<int32_t>(fGlyphs.size());
  Synchronize("TPrintFontOverviewThread.Progress", [this, aGlyph, glyphs, aPage, aPages] {
    if (!CheckTerminated() && OnProgress) OnProgress(aGlyph, glyphs, aPage, aPages);
  });
}

void TPrintFontOverviewThread::PrintOverview() {
  const int32_t n = static_cast<int32_t>(fGlyphs.size());
  if (n < 1) return;
  const std::string name = std::filesystem::path(fFileName).filename().string();
  fPrinter.setDocName(QString::fromStdString("Vellumforge - " + name + " (Overview)"));
  const std::vector<TOverviewCellPlace> places = OverviewCellPlaces(n, fPrinter.width(), fPrinter.height(), fSizes);
  const int32_t pages = places.back().Page;
  QPainter painter;
  if (!painter.begin(&fPrinter))
    throw Exception(Format("The printer could not start printing the overview of %s.", {name}));
  bool aborted = false;
  try {
    // Lives inside the try block, so it is gone before painting ends in AbortJob or painter.end().
    const std::unique_ptr<TCanvas> canvas = CreateQtPainterCanvas(painter, fPrinter.width(), fPrinter.height());
    int32_t page = 1;
    Progress(0, page, pages, true);
    for (int32_t i = 0; i < n; ++i) {
      if (CheckTerminated()) break;
      const TOverviewCellPlace& place = places[static_cast<size_t>(i)];
      if (i == 0) DrawHeader(painter, page, pages);
      if (place.Page != page) {
        page = place.Page;
        if (!fPrinter.newPage()) throw Exception(Format("The printer could not start page %d.", {page}));
        DrawHeader(painter, page, pages);
      }
      DrawCell(painter, *canvas, fGlyphs[static_cast<size_t>(i)], place.X, place.Y);
      // Looks ahead to force a report for the last glyph of a page: with four cells to a page, i =
      // 3 sees places[4].Page as 2.
      Progress(i + 1, page, pages, i + 1 == n || places[static_cast<size_t>(std::min(i + 1, n - 1))].Page != page);
    }
    // Read after the loop, so a stop request during the last cell still aborts the job.
    aborted = CheckTerminated();
  } catch (...) {
    AbortJob(painter);
    throw;
  }
  if (aborted) {
    AbortJob(painter);
    return;
  }
  if (!painter.end() || fPrinter.printerState() == QPrinter::Error)
    throw Exception(Format("The printer could not finish printing the overview of %s.", {name}));
}

void TPrintFontOverviewThread::AbortJob(QPainter& aPainter) {
  // Printing to a file cannot be aborted as such: the file is taken away.
  const bool aborted = fPrinter.abort();
  // Comes after abort, because ending the painter first would complete the document, and before
  // the removal below, so that the file is no longer being written.
  aPainter.end();
  if (!aborted && !fPrinter.outputFileName().isEmpty()) {
    // The error_code form of remove does not throw, which matters because PrintOverview also calls
    // this while handling another exception.
    std::error_code error;
    std::filesystem::remove(fPrinter.outputFileName().toStdString(), error);
  }
}

void TPrintFontOverviewThread::DrawHeader(QPainter& aPainter, int32_t aPage, int32_t aPages) {
  const std::string name = std::filesystem::path(fFileName).filename().string();
  const QString text = QString::fromStdString(
      OverviewHeader(name, fPrintSelection, static_cast<int32_t>(fGlyphs.size()), fGlyphCount, aPage, aPages));
  aPainter.save();
  aPainter.setFont(OverviewFont(12));
  aPainter.setPen(Qt::black);
  aPainter.setBackgroundMode(Qt::OpaqueMode);
  aPainter.setBackground(Qt::white);
  const QRect bounds = aPainter.fontMetrics().boundingRect(text);
  aPainter.drawText(QRect(kOverviewHeaderLeft, kOverviewHeaderTop, bounds.width() + 2, bounds.height() + 2),
                    Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
  aPainter.restore();
}

void TPrintFontOverviewThread::DrawCell(QPainter& aPainter, TCanvas& aCanvas, int32_t aGlyphIndex, int32_t aLeft,
                                        int32_t aTop) {
  try {
    // At 600 pixels per inch a cell at (100, 200) is first inset to (104, 204)-(446, 626). The
    // band then ends at 284 and the glyph box starts at 283, sharing one line with it, and is 342
    // wide and 343 high.
    int32_t left = aLeft, top = aTop, right = aLeft + fSizes.CellWidth, bottom = aTop + fSizes.CellHeight;
    const QColor white(Qt::white), black(Qt::black), buttonFace(240, 240, 240);
    aPainter.fillRect(QRect(left, top, right - left, bottom - top), white);
    left += 4, top += 4, right -= 4, bottom -= 4;
    // The label band, and the glyph box from one pixel above its bottom.
    const int32_t bandBottom = top + fSizes.LabelHeight;
    OverviewRectangle(aPainter, left, top, right, bandBottom, black, &buttonFace);
    const int32_t boxTop = bandBottom - 1;
    // Four nested one-pixel frames make a border 4 pixels thick; the white fill and the clip below
    // start inside it.
    for (int inset = 0; inset < 4; ++inset)
      OverviewRectangle(aPainter, left + inset, boxTop + inset, right - inset, bottom - inset, black, nullptr);
    OverviewRectangle(aPainter, left + 4, boxTop + 4, right - 4, bottom - 4, white, &white);

    TGlyphContainer& glyph = *fFontContainer.Items(aGlyphIndex);
    aPainter.save();
    aPainter.setFont(OverviewFont(8));
    aPainter.setPen(black);
    aPainter.setBackgroundMode(Qt::TransparentMode);
    const QFontMetrics metrics = aPainter.fontMetrics();
    const std::string label = CutOverviewLabel(glyph.Name(), fSizes.CellWidth, [&](const std::string& aText) {
      return static_cast<int32_t>(metrics.horizontalAdvance(QString::fromStdString(aText)));
    });
    aPainter.drawText(QRect(left + 10, top + 1, right - left - 10, bandBottom - top),
                      Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QString::fromStdString(label));
    aPainter.restore();

    const std::unique_ptr<TLayerInstance> instance = glyph.Layers().InstanceNeededEx(fLayer);
    if (!instance) return;
    TGlyphLayerNew& layer = instance->Layer();
    const int32_t boxWidth = right - left, boxHeight = bottom - boxTop;
    const double scale = 0.65 * boxHeight / fUnitsPerEm;
    const double inkLeft = layer.Outline().HasOutlines() ? layer.Outline().BoundingBoxInk().Left : 0.0;
    const int64_t lsb = Round(layer.Metrics().ValueLSB());
    TOutlinePositionScaleTransformData transform;
    transform.Layer = fLayer;
    // The origin starts a fifth of the box width in and moves by the gap between the ink edge and
    // the left side bearing. With 1000 units per em and a box 343 high, scale is about 0.223, so
    // ink at 50 and a bearing of 30 shift it 4 pixels left. Vertically it lies 86 pixels above the
    // bottom.
    transform.Origin = {static_cast<float>(left + boxWidth / 5 - Round((inkLeft - static_cast<double>(lsb)) * scale)),
                        static_cast<float>(bottom - Round(0.25 * boxHeight))};
    transform.Scale = scale;
    aPainter.save();
    // Keeps a glyph larger than the box from painting over the border and the neighbouring cells.
    aPainter.setClipRect(QRect(left + 4, boxTop + 4, boxWidth - 8, boxHeight - 8));
    {
      TCanvasScene scene(aCanvas);
      layer.DrawOnBitmap(aCanvas, fDrawOptions, transform);
    }
    aPainter.restore();
  } catch (const std::exception& e) {
    // The first failing cell of a job goes into the error report; the rest
    // are counted.
    if (fFailedCells.fetch_add(1) == 0)
      TExceptionHandler::StoreException(std::string("TPrintFontOverviewThread.DrawGrid1DrawCell: ") + e.what());
  }
}

// --- the window

TPrintAbortForm::TPrintAbortForm(QWidget* aOwner) : TQSBaseForm(aOwner) {
  setObjectName("PrintAbortForm");
  setWindowTitle("Printing");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
  setModal(true);
  auto* glyphCaption = new QLabel("Printing glyph:", this);
  lblGlyphNumber = new QLabel("Initialising...", this);
  lblGlyphNumber->setObjectName("lblGlyphNumber");
  auto* pageCaption = new QLabel("Page number:", this);
  lblPageNumber = new QLabel("0", this);
  lblPageNumber->setObjectName("lblPageNumber");
  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  auto* grid = new QGridLayout;
  grid->addWidget(glyphCaption, 0, 0);
  grid->addWidget(lblGlyphNumber, 0, 1);
  grid->addWidget(pageCaption, 1, 0);
  grid->addWidget(lblPageNumber, 1, 1);
  grid->setColumnStretch(1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnCancel);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  lblGlyphNumber->setMinimumWidth(fontMetrics().horizontalAdvance("glyph 65535 out of 65535 glyphs") + 8);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  ApplySystemFontToControl(this, 0);
}

TPrintAbortForm::~TPrintAbortForm() { StopThread(); }

void TPrintAbortForm::showEvent(QShowEvent* aEvent) {
  TQSBaseForm::showEvent(aEvent);
  // A window can be shown more than once, but the worker starts only the first time.
  if (fStarted || !ThePrintFontOverviewThread) return;
  fStarted = true;
  TPrintFontOverviewThread& thread = *ThePrintFontOverviewThread;
  // The window closes after the synchronized call has returned, as closing
  // waits for the worker.
  thread.FinishedPrinting = [this] { QMetaObject::invokeMethod(this, [this] { accept(); }, Qt::QueuedConnection); };
  thread.OnFailed = [this](const std::string& aError) {
    fError = aError;
    QMetaObject::invokeMethod(this, [this] { reject(); }, Qt::QueuedConnection);
  };
  thread.OnProgress = [this](int32_t aGlyph, int32_t aGlyphs, int32_t aPage, int32_t aPages) {
    lblGlyphNumber->setText(QString::fromStdString(Format("glyph %d out of %d glyphs", {aGlyph, aGlyphs})));
    lblPageNumber->setText(QString::fromStdString(Format("page %d out of %d pages", {aPage, aPages})));
  };
  // Comes last, so that the worker finds the callbacks in place from its first report.
  thread.Start();
}

// accept and reject both end here. Waiting before the base call means the worker has finished with
// the printer and the font once the dialog closes.
void TPrintAbortForm::done(int aResult) {
  // Cancel, Escape or closing the window stop the job; the worker then
  // aborts it at its next glyph.
  if (aResult != QDialog::Accepted && ThePrintFontOverviewThread && !ThePrintFontOverviewThread->Finished())
    ThePrintFontOverviewThread->Terminate();
  StopThread();
  TQSBaseForm::done(aResult);
}

void TPrintAbortForm::StopThread() {
  // A worker that was never started is not waited for. No stop request is sent here: done calls
  // Terminate first when the job is to be cut short.
  if (!ThePrintFontOverviewThread || !fStarted) return;
  ThePrintFontOverviewThread->WaitFor();
}

}  // namespace vf
