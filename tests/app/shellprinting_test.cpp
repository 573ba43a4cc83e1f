// Printing through the shell's printer into a PDF, judged by poppler: the
// properties page read back by pdftotext, the glyph page rendered by
// pdftoppm and its ink found where the layout puts it.
#include <QImage>
#include <QPrinter>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include <unistd.h>

#include "app/fontdocumentservices.h"
#include "app/shellprinting.h"
#include "app/shelltest.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "platform/mainthreadqueue.h"
#include "platform/qt/qtdrawing.h"
#include "project/truetypefontmanager.h"
#include "support/peers.h"
#include "tools/fonttools.h"

namespace vf {
namespace {

// Prints from a real font into a PDF and checks the result with outside tools, so the layout is
// not judged by the code that made it. SetUp points the process-wide shell printer at a file in a
// temporary folder, installs the shell's font tools and loads the font; each test then prints
// through fManager and reads fPdf back as text or as a rendered page. TearDown restores the tools
// and removes the folder, so anything worth keeping must be copied by KeepForLook before that.
class ShellPrinting : public ::testing::Test {
protected:
  void SetUp() override {
    test::EnsureShellApplication();
    TMainThreadQueue::SetMainThread();
    InstallQtDrawing();
    fFontPath = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
    ASSERT_FALSE(fFontPath.empty());
    // The process id keeps test processes that run side by side out of each other's folder.
    fFolder = std::filesystem::temp_directory_path() / ("vf-print-" + std::to_string(::getpid()));
    std::filesystem::create_directories(fFolder);
    fPdf = (fFolder / "out.pdf").string();
    QPrinter& printer = ShellPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(fPdf));
    printer.setPageSize(QPageSize(QPageSize::A4));
    // Takes over the earlier tools and holds them until TearDown hands them back.
    fSavedTools = SetFontTools(std::make_unique<TShellFontTools>());
    fManager = std::make_unique<TTrueTypeFontManager>();
    TActionStatus status;
    fManager->LoadFontFromFileEx(fFontPath, status);
    ASSERT_TRUE(status.IsSuccessful()) << status.fInfo;
    // Both tests look for this exact path in what is printed.
    ASSERT_EQ(fManager->Filename(), fFontPath);
  }
  // Keeps the page's rendering under $VF_SHELL_GRAB_DIR for a look.
  void KeepForLook(const std::string& aName) {
    const char* dir = std::getenv("VF_SHELL_GRAB_DIR");
    if (!dir || !*dir) return;
    test::PdfToGrayPng(fPdf, std::string(dir) + "/" + aName, 60);
  }
  void TearDown() override {
    SetFontTools(std::move(fSavedTools));
    std::filesystem::remove_all(fFolder);
  }

  std::string fFontPath, fPdf;
  std::filesystem::path fFolder;
  std::unique_ptr<TFontTools> fSavedTools;
  std::unique_ptr<TTrueTypeFontManager> fManager;
};

TEST_F(ShellPrinting, PropertiesPageShowsPaddedAndLongLabels) {
  fManager->PrintFontProperties();
  const test::TProcessResult text = test::PdfToText(fPdf);
  ASSERT_EQ(text.ExitCode, 0) << text.Errors;
  const test::TProcessResult info = test::RunProcess({"/usr/bin/pdfinfo", fPdf});
  // The heading is looked for in the document information that pdfinfo reports, not in the page's
  // text.
  EXPECT_NE(info.Output.find("Font Properties - " + fFontPath), std::string::npos) << info.Output;
  const std::string glyphs = std::to_string(fManager->FontContainer().Count());
  // Labels are padded to 24 columns: "NumGlyphs" has 9 letters and 15 spaces, "MaxComponentDepth"
  // 17 and 7. The longer "X Minimum" label gets no padding and is not cut. The word boundary stops
  // a longer number from matching.
  EXPECT_TRUE(std::regex_search(text.Output, std::regex("NumGlyphs {15}: " + glyphs + "\\b"))) << text.Output;
  EXPECT_TRUE(std::regex_search(text.Output, std::regex("MaxComponentDepth {7}: \\d+"))) << text.Output;
  EXPECT_TRUE(std::regex_search(text.Output, std::regex("X Minimum for all glyph bounding boxes: -\\d+")))
      << text.Output;
  EXPECT_NE(text.Output.find("LastCharIndex"), std::string::npos);
  KeepForLook("print-properties");
}

TEST_F(ShellPrinting, GlyphPageCentresTheAdvanceOnTheBaseline) {
  TGlyphContainer* glyph = nullptr;
  ASSERT_TRUE(fManager->FontContainer().GlyphByCodepoint('o', glyph) && glyph);
  TGlyphLayerMaster& layer = *glyph->Layers().DefaultMaster();
  TPrintGlyphOptions options;
  options.FillOutlines = true;
  fManager->PrintGlyphLayer(layer, options);

  const test::TProcessResult text = test::PdfToText(fPdf);
  ASSERT_EQ(text.ExitCode, 0) << text.Errors;
  EXPECT_NE(text.Output.find(fFontPath + " - o"), std::string::npos) << text.Output;
  const std::string counts = "Number of glyphs: 0, number of contours: " +
                             std::to_string(layer.Outline().NumberOfContours()) + ", number of points: " +
                             std::to_string(layer.Outline().NumberOfPoints()) + ".";
  EXPECT_NE(text.Output.find(counts), std::string::npos) << text.Output;

  KeepForLook("print-glyph");
  const std::string png = (fFolder / "page").string();
  const test::TProcessResult render = test::PdfToGrayPng(fPdf, png, 60);
  ASSERT_EQ(render.ExitCode, 0) << render.Errors;
  const QImage page(QString::fromStdString(png + ".png"));
  ASSERT_FALSE(page.isNull());
  // The ink between the header and the footer lines is the glyph.
  int left = page.width(), right = -1, top = page.height(), bottom = -1;
  // Leaves out the top and bottom tenth, where the header and footer print. A4 at 60 dpi is about
  // 496 by 702 pixels, so rows from about 70 to 630 are searched.
  for (int y = page.height() / 10; y < page.height() * 9 / 10; ++y)
    for (int x = 0; x < page.width(); ++x)
      if (qGray(page.pixel(x, y)) < 128) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  // The limits start reversed, so the first dark pixel sets all four. If right is still -1, none
  // was found.
  ASSERT_GE(right, 0) << "no glyph ink";
  // "o" is nearly symmetric in its advance, and overshoots the baseline a little.
  EXPECT_NEAR((left + right) / 2.0, page.width() / 2.0, page.width() * 0.02);
  // The baseline lies at three quarters of the page height. One percent, about 7 pixels, leaves
  // room for the overshoot.
  EXPECT_NEAR(bottom, page.height() * 0.75, page.height() * 0.01);
  // 1000 / unitsPerEm * 4 printer pixels per unit at 600 dpi.
  const double perUnit = 1000.0 / 2048 * 4 * 60 / 600;
  const double inkHeight = std::abs(layer.Outline().BoundingBoxInk().Bottom - layer.Outline().BoundingBoxInk().Top);
  // perUnit is 1000 / 2048 * 4 = 1.953 printer pixels, or 0.195 pixels at 60 dpi, so 1000 font
  // units would be about 195 pixels high. The 3 pixels allow for rounding and soft edges.
  EXPECT_NEAR(bottom - top, inkHeight * perUnit, 3);
}

}  // namespace
}  // namespace vf
