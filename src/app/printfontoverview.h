// Printing the glyph overview: every glyph of the font, or the selected ones,
// as a grid of labelled cells on as many pages as it takes, with a header
// line on each page. TPrintFontOverviewThread prints on a worker while
// TPrintAbortForm, the small modal "Printing" window that owns it, shows the
// glyph and page being printed and offers Cancel, which aborts the job.
//
// The worker only reads the font: the window is modal, so nothing edits it
// meanwhile, and what drawing fills in lazily (the draw options, the glyphs'
// interpolators) is filled in on the main thread before the worker starts.
// Its progress and its end reach the window through synchronized calls;
// once the window has asked it to stop, none arrives. A failing cell is
// recorded for the error report and the rest prints; a failure of the job
// itself ends it and the window reports it.
#pragma once

#include <QLabel>
#include <QPushButton>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/threadex.h"
#include "foundation/ui/baseform.h"
#include "outline/drawitdirect.h"

class QPainter;
class QPrinter;

namespace vf {

class TBaseLayer;
class TFontContainer;

// The grid in printer pixels for a printer of aLPX pixels per inch, from a
// cell of aGlyphWidth by aGlyphHeight 600ths of an inch.
struct TOverviewPrintSizes {
  int32_t LabelHeight = 0;
  int32_t CellWidth = 0;
  int32_t CellHeight = 0;
  int32_t CellWidthSpacing = 0;
  int32_t CellHeightSpacing = 0;
};
TOverviewPrintSizes OverviewPrintSizes(int32_t aLPX, int32_t aGlyphWidth = 350, int32_t aGlyphHeight = 350);

// Where the walk over the pages puts the cell of one glyph.
struct TOverviewCellPlace {
  int32_t Page = 1;
  int32_t X = 0;
  int32_t Y = 0;
};
// The places of aCount cells on pages of aPageWidth by aPageHeight pixels:
// rows from (100, 200), a new row when a cell would pass the right edge, a
// new page when a row would pass the bottom.
std::vector<TOverviewCellPlace> OverviewCellPlaces(int32_t aCount, int32_t aPageWidth, int32_t aPageHeight,
                                                   const TOverviewPrintSizes& aSizes);
// aName cut one character at a time from its end, with "..." appended, until
// aCellWidth - width - 21 is positive or only "..." is left.
std::string CutOverviewLabel(const std::string& aName, int32_t aCellWidth,
                             const std::function<int32_t(const std::string&)>& aTextWidth);
// The header line of a page.
std::string OverviewHeader(const std::string& aFileName, bool aPrintSelection, int32_t aPrinted,
                           int32_t aGlyphCount, int32_t aPage, int32_t aPages);

class TPrintFontOverviewThread : public TThreadEx {
public:
  // aGlyphs: the glyph indexes to print, in order; aLayer the layer they are
  // printed at. Prepares the font for the worker (on the main thread).
  TPrintFontOverviewThread(QPrinter& aPrinter, TFontContainer& aFontContainer, std::vector<int32_t> aGlyphs,
                           const TBaseLayer* aLayer, const std::string& aFileName, bool aPrintSelection);
  ~TPrintFontOverviewThread() override;

  // On the main thread, through synchronized calls, never after Terminate.
  std::function<void(int32_t aGlyph, int32_t aGlyphs, int32_t aPage, int32_t aPages)> OnProgress;
  std::function<void()> FinishedPrinting;
  std::function<void(const std::string& aError)> OnFailed;

  const TOverviewPrintSizes& Sizes() const { return fSizes; }
  // Cells whose drawing failed in the last run.
  int32_t FailedCells() const { return fFailedCells.load(); }

protected:
  void Execute() override;

private:
  void PrintOverview();
  // Ends the job without a document.
  void AbortJob(QPainter& aPainter);
  void DrawHeader(QPainter& aPainter, int32_t aPage, int32_t aPages);
  void DrawCell(QPainter& aPainter, TCanvas& aCanvas, int32_t aGlyphIndex, int32_t aLeft, int32_t aTop);
  void Progress(int32_t aGlyph, int32_t aPage, int32_t aPages, bool aForced);

  QPrinter& fPrinter;
  TFontContainer& fFontContainer;
  std::vector<int32_t> fGlyphs;
  const TBaseLayer* fLayer;
  std::string fFileName;
  bool fPrintSelection;
  int32_t fLPX = 600;
  int32_t fGlyphCount = 0;
  int32_t fUnitsPerEm = 1000;
  TOverviewPrintSizes fSizes;
  TOutlineDrawOptions fDrawOptions;
  int64_t fLastProgress = 0;
  std::atomic<int32_t> fFailedCells{0};
};

class TPrintAbortForm : public TQSBaseForm {
  Q_OBJECT
public:
  explicit TPrintAbortForm(QWidget* aOwner = nullptr);
  // Stops the worker and waits for it.
  ~TPrintAbortForm() override;

  // The worker, started when the window is shown; owned by the window.
  std::unique_ptr<TPrintFontOverviewThread> ThePrintFontOverviewThread;
  // Why printing failed; empty when it did not.
  const std::string& Error() const { return fError; }

  QLabel* lblGlyphNumber;
  QLabel* lblPageNumber;
  QPushButton* btnCancel;

protected:
  void showEvent(QShowEvent* aEvent) override;
  void done(int aResult) override;

private:
  void StopThread();
  bool fStarted = false;
  std::string fError;
};

}  // namespace vf
