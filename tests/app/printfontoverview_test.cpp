// Printing the glyph overview into a PDF at 600 dpi, judged by poppler: the
// header line of every page read back by pdftotext, the grid of cells on a
// later page rendered by pdftoppm and found where the layout puts it; the
// print runs on a worker under its abort window, whose Cancel aborts the
// job, and a printer that fails is reported.
#include <QDBusConnection>
#include <QImage>
#include <QPrinter>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include <unistd.h>

#include "app/fontdocumentservices.h"
#include "app/printfontoverview.h"
#include "app/shellprinting.h"
#include "app/shelltest.h"
#include "app/themes.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "platform/mainthreadqueue.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "support/peers.h"
#include "tools/fonttools.h"
#include "variation/fontmasters.h"

namespace vf {
namespace {

// Label, cell width and gap are proportional to the resolution: 80, 350 and 40 at 600 dpi become
// 40, 175 and 20 at 300.
TEST(PrintFontOverviewLayout, SizesScaleWithThePrinterResolution) {
  const struct {
    int32_t LPX, Label, Width, Height, Gap;
  } cases[] = {{600, 80, 350, 430, 40}, {300, 40, 175, 195, 20}, {1200, 160, 700, 1020, 80}};
  for (const auto& c : cases) {
    const TOverviewPrintSizes sizes = OverviewPrintSizes(c.LPX);
    EXPECT_EQ(sizes.LabelHeight, c.Label) << c.LPX;
    EXPECT_EQ(sizes.CellWidth, c.Width) << c.LPX;
    EXPECT_EQ(sizes.CellHeight, c.Height) << c.LPX;
    EXPECT_EQ(sizes.CellWidthSpacing, c.Gap) << c.LPX;
    EXPECT_EQ(sizes.CellHeightSpacing, c.Gap) << c.LPX;
  }
}

TEST(PrintFontOverviewLayout, CellsFillRowsThenPages) {
  const TOverviewPrintSizes sizes = OverviewPrintSizes(600);
  // Three cells a row (100 + 3 x 390 - 40 = 1230 wide), two rows a page.
  const std::vector<TOverviewCellPlace> places = OverviewCellPlaces(7, 1300, 1200, sizes);
  ASSERT_EQ(places.size(), 7u);
  const int expected[7][3] = {{1, 100, 200}, {1, 490, 200}, {1, 880, 200}, {1, 100, 670},
                              {1, 490, 670}, {1, 880, 670}, {2, 100, 200}};
  for (size_t i = 0; i < places.size(); ++i) {
    EXPECT_EQ(places[i].Page, expected[i][0]) << i;
    EXPECT_EQ(places[i].X, expected[i][1]) << i;
    EXPECT_EQ(places[i].Y, expected[i][2]) << i;
  }
  EXPECT_TRUE(OverviewCellPlaces(0, 1300, 1200, sizes).empty());
  // Six cells fill the page exactly and must not start an empty second one.
  EXPECT_EQ(OverviewCellPlaces(6, 1300, 1200, sizes).back().Page, 1);
  EXPECT_EQ(OverviewHeader("a.ttf", false, 6, 6, 1, 1), "Font filename: a.ttf - 6 glyphs - Page: 1/1");
  // The flag marks a selection: only then does the header give both the printed and the total
  // number.
  EXPECT_EQ(OverviewHeader("a.ttf", true, 2, 6, 1, 3), "Font filename: a.ttf - 2 out of 6 glyphs - Page: 1/3");
}

TEST(PrintFontOverviewLayout, ANameWiderThanTheCellEndsInDots) {
  // Ten units a byte, so the limits can be worked out by hand.
  const auto width = [](const std::string& aText) { return static_cast<int32_t>(aText.size()) * 10; };
  // 350 - 10 n - 21 > 0 up to 32 characters.
  EXPECT_EQ(CutOverviewLabel(std::string(32, 'a'), 350, width), std::string(32, 'a'));
  // 33 characters leave 350 - 330 - 21 = -1, so the name is cut. The dots count too: 29 letters
  // and three dots are again 32 characters.
  EXPECT_EQ(CutOverviewLabel(std::string(33, 'a'), 350, width), std::string(29, 'a') + "...");
  const auto characters = [](const std::string& aText) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so an accented
    // letter is 10 wide, not 20.
    return static_cast<int32_t>(std::count_if(aText.begin(), aText.end(), [](char c) { return (c & 0xC0) != 0x80; })) * 10;
  };
  EXPECT_EQ(CutOverviewLabel("uni\u00E9\u00E9", 75, characters), "uni\u00E9\u00E9");
  // Five characters leave 70 - 50 - 21 = -1. "un..." would be just as wide, so only "u..." fits.
  // The two-byte letters have to go as a whole, never leaving half of one.
  EXPECT_EQ(CutOverviewLabel("uni\u00E9\u00E9", 70, characters), "u...");
  EXPECT_EQ(CutOverviewLabel("abc\u00E9fghij", 100, characters), "abc\u00E9...");
  // Even the dots alone are too wide for 20, yet they remain: the cutting ends when no letter is
  // left.
  EXPECT_EQ(CutOverviewLabel("abcdef", 20, width), "...");
}

// Sets the shared printer to write a PDF into a folder of its own, loads a font and collects the
// error messages a user would see. The tests print through the font manager or the abort window
// and judge the file with poppler's tools.
class PrintFontOverview : public ::testing::Test {
protected:
  void SetUp() override {
    test::EnsureShellApplication();
    TMainThreadQueue::SetMainThread();
    fFontPath = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
    ASSERT_FALSE(fFontPath.empty());
    // The process id keeps tests that run at the same time in several processes out of each
    // other's folder.
    fFolder = std::filesystem::temp_directory_path() / ("vf-overview-" + std::to_string(::getpid()));
    std::filesystem::create_directories(fFolder);
    fPdf = (fFolder / "overview.pdf").string();
    // This printer is shared by the tests, and one of them changes its file name, so every setting
    // is made again here.
    QPrinter& printer = ShellPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(fPdf));
    printer.setPageSize(QPageSize(QPageSize::A4));
    // Without margins the layout's pixels count from the corner of the paper, which the search for
    // the cells relies on.
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    printer.setResolution(600);
    fSavedTools = SetFontTools(std::make_unique<TShellFontTools>());
    fManager = std::make_unique<TTrueTypeFontManager>();
    TActionStatus status;
    fManager->LoadFontFromFileEx(fFontPath, status);
    ASSERT_TRUE(status.IsSuccessful()) << status.fInfo;
    std::vector<std::string> errors;
    // Starts from the manager's own hooks and replaces only the error display, so the rest of the
    // printing path stays as it is.
    TFontDocumentHooks hooks = TTrueTypeFontManager::FontDocumentHooks();
    hooks.fShowError = [this](const std::string& aMessage) { fErrors.push_back(aMessage); };
    TTrueTypeFontManager::SetFontDocumentHooks(std::move(hooks));
  }
  void TearDown() override {
    // The hook holds a pointer to this fixture, so it has to be taken out before the fixture is
    // destroyed.
    TTrueTypeFontManager::SetFontDocumentHooks({});
    SetFontTools(std::move(fSavedTools));
    std::filesystem::remove_all(fFolder);
  }
  // The first glyphs of the font selected.
  void SelectFirst(int aCount) {
    fManager->SelectedGlyphList().Clear();
    for (int i = 0; i < aCount; ++i) fManager->SelectedGlyphList().SetSelected(i, true);
  }
  int PdfPages() {
    const test::TProcessResult info = test::RunProcess({"/usr/bin/pdfinfo", fPdf});
    std::smatch pages;
    // -1 stands for a file that is missing or that pdfinfo cannot read, which keeps it apart from
    // any real page count.
    if (info.ExitCode != 0 || !std::regex_search(info.Output, pages, std::regex("Pages:\\s+(\\d+)"))) return -1;
    return std::stoi(pages[1]);
  }

  std::string fFontPath, fPdf;
  std::filesystem::path fFolder;
  std::unique_ptr<TFontTools> fSavedTools;
  std::unique_ptr<TTrueTypeFontManager> fManager;
  std::vector<std::string> fErrors;
};

TEST_F(PrintFontOverview, EveryPageHasItsHeaderAndTheGridOfCells) {
  // A4 at 600 dpi is 4960 x 7016 pixels: 12 cells a row, 14 rows a page.
  const int32_t perPage = 12 * 14;
  // 168 + 15 = 183 glyphs: a full first page and 15 cells on the second.
  SelectFirst(perPage + 15);
  const int32_t glyphs = fManager->FontContainer().Count();
  // A name too wide for its cell is cut.
  fManager->FontContainer().Items(perPage + 1)->SetName("averyveryverylongglyphnamethatnevercanfit");
  fManager->PrintFontOverview(true);
  EXPECT_TRUE(fErrors.empty()) << fErrors.front();
  ASSERT_EQ(PdfPages(), 2);
  const test::TProcessResult info = test::RunProcess({"/usr/bin/pdfinfo", fPdf});
  EXPECT_NE(info.Output.find("Vellumforge - DejaVuSans.ttf (Overview)"), std::string::npos) << info.Output;
  test::TProcessResult text = test::PdfToText(fPdf);
  ASSERT_EQ(text.ExitCode, 0) << text.Errors;
  // The serif face sets "fi" as a ligature.
  text.Output = std::regex_replace(text.Output, std::regex("\xEF\xAC\x81"), "fi");
  for (int page = 1; page <= 2; ++page)
    EXPECT_NE(text.Output.find("Font filename: DejaVuSans.ttf - " + std::to_string(perPage + 15) + " out of " +
                               std::to_string(glyphs) + " glyphs - Page: " + std::to_string(page) + "/2"),
              std::string::npos)
        << text.Output.substr(0, 400);
  EXPECT_NE(text.Output.find("averyve..."), std::string::npos) << text.Output.substr(text.Output.find("Page: 2/2"));
  EXPECT_EQ(text.Output.find("averyveryverylongglyphnamethatnevercanfit"), std::string::npos);
  EXPECT_NE(text.Output.find("..."), std::string::npos);

  // Page 2 at 300 dpi: half the printer's pixels. Its first row holds
  // twelve cells, the second three; each cell's glyph box has a black
  // border and ink inside.
  const std::string png = (fFolder / "page2").string();
  const test::TProcessResult render = test::PdfToGrayPng(fPdf, png, 300, 2);
  ASSERT_EQ(render.ExitCode, 0) << render.Errors;
  const QImage page(QString::fromStdString(png + ".png"));
  ASSERT_FALSE(page.isNull());
  if (const char* dir = std::getenv("VF_SHELL_GRAB_DIR"); dir && *dir) page.save(QString("%1/overview-page2.png").arg(dir));
  const TOverviewPrintSizes sizes = OverviewPrintSizes(600);
  const auto dark = [&](double aX, double aY) {
    const int x = static_cast<int>(aX / 2), y = static_cast<int>(aY / 2);
    // The layout counts 600 dpi pixels and the picture has 300, hence the halves. A point off the
    // page counts as not dark.
    return x >= 0 && y >= 0 && x < page.width() && y < page.height() && qGray(page.pixel(x, y)) < 100;
  };
  const auto inkInside = [&](int aLeft, int aTop, int aRight, int aBottom) {
    for (int y = aTop / 2; y < aBottom / 2; ++y)
      for (int x = aLeft / 2; x < aRight / 2; ++x)
        if (qGray(page.pixel(x, y)) < 100) return true;
    return false;
  };
  for (int cell = 0; cell < 15; ++cell) {
    const int row = cell / 12, column = cell % 12;
    // For cell 0 the frame goes from 104 to 446 across and from 204 to 626 down, 4 pixels inside
    // the cell on every side. The glyph box starts below the label, at 283.
    const int left = 100 + column * (sizes.CellWidth + sizes.CellWidthSpacing) + 4;
    const int top = 200 + row * (sizes.CellHeight + sizes.CellHeightSpacing) + 4;
    const int right = left + sizes.CellWidth - 8, bottom = top + sizes.CellHeight - 8;
    const int boxTop = top + sizes.LabelHeight - 1;
    const double middleY = (boxTop + bottom) / 2.0;
    EXPECT_TRUE(dark(left + 2, middleY)) << "left border of cell " << cell;
    EXPECT_TRUE(dark(right - 2, middleY)) << "right border of cell " << cell;
    EXPECT_TRUE(dark((left + right) / 2.0, bottom - 2)) << "bottom border of cell " << cell;
    // 12 pixels in from the frame, so that the border itself does not count as the glyph's ink.
    EXPECT_TRUE(inkInside(left + 12, boxTop + 12, right - 12, bottom - 12)) << "glyph of cell " << cell;
    // The gap to the next cell is white.
    EXPECT_FALSE(dark(right + 4 + sizes.CellWidthSpacing / 2.0, middleY)) << "gap after cell " << cell;
  }
  // Nothing where a sixteenth cell would be.
  EXPECT_FALSE(inkInside(100 + 3 * 390, 200 + 470, 100 + 3 * 390 + 350, 200 + 470 + 430));
}

TEST_F(PrintFontOverview, AnEmptySelectionStartsNoJob) {
  fManager->SelectedGlyphList().Clear();
  fManager->PrintFontOverview(true);
  EXPECT_TRUE(fErrors.empty());
  // The folder is new for each test, so no file means that the printer was not even started.
  EXPECT_FALSE(std::filesystem::exists(fPdf));
}

TEST_F(PrintFontOverview, CancelDuringTheSecondPageAbortsTheJob) {
  bool cancelled = false;
  QTimer watch;
  // PrintFontOverview does not return until the job ends, so Cancel has to be pressed from a
  // timer, which fires inside the window's own event loop.
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* form = qobject_cast<TPrintAbortForm*>(QApplication::activeModalWidget());
    if (!form || cancelled) return;
    // Waiting for the second page makes sure that the job is under way and not stopped before it
    // began. The flag keeps later ticks from clicking again.
    if (form->lblPageNumber->text().startsWith("page 2 out of")) {
      cancelled = true;
      form->btnCancel->click();
    }
  });
  watch.start(5);
  // All glyphs are printed, not a selection, so there are enough pages for the timer to see the
  // second.
  fManager->PrintFontOverview(false);
  watch.stop();
  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(fErrors.empty()) << fErrors.front();
  // No document: the file is gone or no PDF poppler can read.
  EXPECT_LT(PdfPages(), 1);
}

// The abort window owns its worker: the window that closes waits for it, and
// its result says how the job ended.
TEST_F(PrintFontOverview, TheWindowClosesWithOkWhenThePrintingEnds) {
  SelectFirst(3);
  std::vector<int32_t> glyphs{0, 1, 2};
  TPrintAbortForm form;
  // The test does here what the manager otherwise does: it gives the window its worker before
  // exec.
  form.ThePrintFontOverviewThread = TThreadEx::New<TPrintFontOverviewThread>(
      ShellPrinter(), fManager->FontContainer(), glyphs, fManager->FontContainer().DefaultMaster(), fFontPath, true);
  EXPECT_EQ(form.exec(), QDialog::Accepted);
  EXPECT_TRUE(form.Error().empty());
  // The worker must have ended by the time exec returns, because it uses the printer and the font
  // of this test.
  EXPECT_TRUE(form.ThePrintFontOverviewThread->Finished());
  EXPECT_EQ(form.lblGlyphNumber->text().toStdString(), "glyph 3 out of 3 glyphs");
  // The labels keep the last progress report, so the final glyph and page have to reach the window
  // before it closes.
  EXPECT_EQ(form.lblPageNumber->text().toStdString(), "page 1 out of 1 pages");
  EXPECT_EQ(PdfPages(), 1);
}

// A printer that cannot print: once the window ended silently with OK; now
// the error reaches the user and the window has waited for its worker.
TEST_F(PrintFontOverview, APrinterFailureIsReported) {
  // The folders "no" and "such" are not created, so the printer cannot open its file.
  ShellPrinter().setOutputFileName(QString::fromStdString((fFolder / "no" / "such" / "folder.pdf").string()));
  SelectFirst(5);
  fManager->PrintFontOverview(true);
  // Exactly one message: the failure must be neither swallowed nor shown twice.
  ASSERT_EQ(fErrors.size(), 1u);
  EXPECT_NE(fErrors[0].find("The glyph overview could not be printed: The printer could not start printing the "
                            "overview of DejaVuSans.ttf."),
            std::string::npos)
      << fErrors[0];
}

TEST_F(PrintFontOverview, GrabsOfTheAbortWindow) {
  bool skip = false;
  const std::string look = test::GrabLookOrRunChildren(skip);
  if (skip) GTEST_SKIP() << "set VF_SHELL_GRAB_DIR to grab the window";
  if (look.empty()) return;
  TdmMedia media{QDBusConnection("none")};
  media.HandleThemes(look == "dark" ? 2 : 1);
  TPrintAbortForm form;
  // show and not exec: the window has no worker here, and exec would wait for someone to close it.
  form.show();
  QTest::qWait(50);
  test::GrabForLook(form, QString::fromStdString("printabort-initial-" + look));
  // The texts are set by hand, as no worker reports progress; the short wait lets the window lay
  // them out before the second picture.
  form.lblGlyphNumber->setText("glyph 1234 out of 6253 glyphs");
  form.lblPageNumber->setText("page 8 out of 38 pages");
  QTest::qWait(20);
  test::GrabForLook(form, QString::fromStdString("printabort-" + look));
  form.hide();
}

}  // namespace
}  // namespace vf
