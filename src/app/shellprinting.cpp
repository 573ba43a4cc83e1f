/*
 * Puts up the print dialogs and sends pages, plain text and glyph overviews to one printer that
 * lives as long as the process. A caller first shows a dialog to get its options, then either
 * draws on the document from BeginPrintDocument or hands over text or a glyph list. Every job goes
 * through ShellPrinter(), so settings made on it for one job are still there for the next.
 */
#include "app/shellprinting.h"

#include <QApplication>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>

#include <optional>

#include "app/fontdocumentservices.h"
#include "app/printfontoverview.h"
#include "app/printforms.h"
#include "font/fontcontainer.h"
#include "foundation/format.h"
#include "platform/drawing.h"
#include "platform/qt/qtdrawing.h"
#include "project/selectedglyphlist.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"

namespace vf {

namespace {

// One page on the shell's printer; the page goes out when the painter ends.
class TShellPrintDocument : public TPrintDocument {
public:
  // Resolution and name are set before the painter begins, since a QPrinter takes a new resolution
  // only while no job is active. The canvas is then sized from the printer's width and height in
  // those dots.
  TShellPrintDocument(QPrinter& aPrinter, const std::string& aTitle, int32_t aDotsPerInch) : fPrinter(aPrinter) {
    fPrinter.setResolution(aDotsPerInch);
    fPrinter.setDocName(QString::fromStdString(aTitle));
    if (!fPainter.begin(&fPrinter))
      throw EFontToolNotAvailable(Format("The printer could not start the print job %s.", {aTitle}));
    fCanvas = CreateQtPainterCanvas(fPainter, fPrinter.width(), fPrinter.height());
    fScene.emplace(*fCanvas);
  }
  ~TShellPrintDocument() override { EndDocument(); }

  int32_t PageWidth() const override { return fPrinter.width(); }
  int32_t PageHeight() const override { return fPrinter.height(); }
  TCanvas& Canvas() override { return *fCanvas; }

  void DrawText(const TIntRect& aRect, const std::string& aText, int32_t aPixelSize, bool aAlignBottom) override {
    if (!fPainter.isActive()) return;
    QFont font = fPainter.font();
    // Qt accepts only pixel sizes above zero, so a size that rounded down to 0 becomes 1.
    font.setPixelSize(std::max(1, aPixelSize));
    fPainter.save();
    fPainter.setFont(font);
    fPainter.setPen(Qt::black);
    fPainter.setOpacity(1);
    fPainter.drawText(QRect(aRect.Left, aRect.Top, aRect.Right - aRect.Left, aRect.Bottom - aRect.Top),
                      Qt::AlignLeft | (aAlignBottom ? Qt::AlignBottom : Qt::AlignTop) | Qt::TextSingleLine,
                      QString::fromStdString(aText));
    fPainter.restore();
  }

  // The scene goes first because it works on the canvas, which paints through fPainter. A second
  // call finds no scene and an inactive painter and does nothing, so the destructor may follow an
  // explicit call.
  void EndDocument() override {
    fScene.reset();
    if (fPainter.isActive()) fPainter.end();
  }

private:
  QPrinter& fPrinter;
  QPainter fPainter;
  std::unique_ptr<TCanvas> fCanvas;
  std::optional<TCanvasScene> fScene;
};

}  // namespace

// Made on the first call, which has to come after the application object exists.
QPrinter& ShellPrinter() {
  static QPrinter printer(QPrinter::HighResolution);
  return printer;
}

// On Cancel aOptions keeps what the caller had in it. AllowSelection is set before Initialize, and
// the options are read only after Finalize.
bool TShellFontTools::ShowPrintGlyphDialog(bool aAllowSelection, TPrintGlyphOptions& aOptions) {
  TPrintGlyphForm form(QApplication::activeWindow());
  form.AllowSelection = aAllowSelection;
  form.Initialize();
  if (form.exec() != QDialog::Accepted) return false;
  form.Finalize();
  aOptions = form.PrintGlyphOptions;
  return true;
}

bool TShellFontTools::ShowPrintFontDialog(bool aAllowSelection, TPrintFontWhat& aWhat,
                                          TPrintOverviewOptions& aOptions) {
  TPrintFontForm form(QApplication::activeWindow());
  form.AllowSelection = aAllowSelection;
  form.Initialize();
  if (form.exec() != QDialog::Accepted) return false;
  form.Finalize();
  aWhat = form.PrintWhat();
  aOptions = form.PrintOverviewOptions;
  return true;
}

// The job already starts in the constructor, so a printer that refuses it throws here. Destroying
// the returned document ends the job.
std::unique_ptr<TPrintDocument> TShellFontTools::BeginPrintDocument(const std::string& aTitle,
                                                                    int32_t aDotsPerInch) {
  return std::make_unique<TShellPrintDocument>(ShellPrinter(), aTitle, aDotsPerInch);
}

void TShellFontTools::PrintTextDocument(const std::string& aTitle, const std::string& aText,
                                        const std::string& aFontFamily, int32_t aPointSize) {
  QPrinter& printer = ShellPrinter();
  printer.setDocName(QString::fromStdString(aTitle));
  QFont font(QString::fromStdString(aFontFamily), aPointSize);
  // With the hint and fixed pitch, Qt looks for another monospaced font when the family is not
  // installed, which keeps columns aligned.
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  QTextDocument document;
  document.setDefaultFont(font);
  document.setPlainText(QString::fromStdString(aText));
  document.print(&printer);
}

void TShellFontTools::PrintFontOverview(TFontContainer& aFontContainer, const TSelectedGlyphList& aSelectedGlyphList,
                                        const std::string& aFileName, const TPrintOverviewOptions& aOptions) {
  // Glyph indexes to print: the selection in its own order, or 0 to Count() - 1 for the whole
  // font.
  std::vector<int32_t> glyphs;
  if (aOptions.PrintSelection) {
    for (int i = 0; i < aSelectedGlyphList.Count(); ++i) glyphs.push_back(aSelectedGlyphList.Items(i));
  } else {
    for (int32_t i = 0; i < aFontContainer.Count(); ++i) glyphs.push_back(i);
  }
  // Nothing to print starts no job.
  if (glyphs.empty()) return;
  // The layer of the current instance comes first; without one the default master's is printed.
  const TBaseLayer* layer = aFontContainer.LayerInstance().Layer();
  if (!layer) layer = aFontContainer.DefaultMaster();
  TPrintAbortForm form(QApplication::activeWindow());
  form.ThePrintFontOverviewThread = TThreadEx::New<TPrintFontOverviewThread>(
      ShellPrinter(), aFontContainer, std::move(glyphs), layer, aFileName, aOptions.PrintSelection);
  // Modal, so the font container and the error text are still valid when the call returns.
  form.exec();
  if (!form.Error().empty())
    throw EFontToolNotAvailable(Format("The glyph overview could not be printed: %s", {form.Error()}));
}

}  // namespace vf
