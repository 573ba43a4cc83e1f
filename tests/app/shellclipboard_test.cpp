// The font controller's clipboard on a real X server (Xvfb, in a child under
// xvfb-run with the xcb plugin), judged by another program (xclip): a copied
// glyph offers every format under its MIME type, the SVG reaches the other
// program byte for byte, and PDF data the other program offers reaches the
// controller. Skipped when no X server can start.
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/shellclipboard.h"
#include "app/shelltest.h"
#include "font/fontcontainer.h"
#include "project/clipboardaccess.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "sfnt/opentypeimporter.h"
#include "support/peers.h"

namespace vf {
namespace {

// Runs xclip with the arguments while this process keeps answering the X
// server (it owns the selection); its standard output, or "(failed)".
std::string RunXclipWhileServing(const QStringList& aArgs, const QByteArray& aInput = {}) {
  QProcess xclip;
  xclip.start("xclip", aArgs);
  if (!xclip.waitForStarted(5000)) return "(failed)";
  if (!aInput.isNull()) {
    xclip.write(aInput);
    xclip.closeWriteChannel();
  }
  QElapsedTimer clock;
  clock.start();
  while (xclip.state() != QProcess::NotRunning && clock.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  if (xclip.state() != QProcess::NotRunning) {
    xclip.kill();
    xclip.waitForFinished(2000);
    return "(failed)";
  }
  return xclip.readAllStandardOutput().toStdString();
}

TEST(ShellClipboardOnX, AnotherProgramSeesEveryFormatOfACopiedGlyph) {
  test::EnsureShellApplication();
  if (!test::InChildRun()) {
    if (!std::filesystem::exists("/usr/bin/xvfb-run") || !std::filesystem::exists("/usr/bin/xclip"))
      GTEST_SKIP() << "xvfb-run or xclip is not installed";
    std::string output;
    const int code = test::RunTestInChild({"QT_QPA_PLATFORM=xcb"}, output,
                                          {"xvfb-run", "-a", "-s", "-nolisten tcp -screen 0 640x480x24"});
    if (code != 0 && output.find("[ RUN") == std::string::npos) GTEST_SKIP() << "no X server: " << output;
    EXPECT_EQ(code, 0) << output;
    return;
  }
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  TShellClipboard clipboard;
  TTrueTypeFontManager::SetClipboard(&clipboard);
  TTrueTypeFontManager manager;
  TOpenTypeImporter(manager.FontContainer()).ImportFromFile(test::SystemFont("truetype/dejavu/DejaVuSans.ttf"));
  manager.SelectedGlyphList().SetSelected(manager.FontContainer().GlyphIndexByName("O"), true);
  manager.CopySelectedGlyphs();
  const std::string svg = clipboard.Data(kMimeSVG);
  ASSERT_FALSE(svg.empty());

  const std::string targets = RunXclipWhileServing({"-o", "-selection", "clipboard", "-t", "TARGETS"});
  for (const char* type : {kMimeFontIdentification, kMimeSelection, kMimeGlyphData, kMimeContourData, kMimeSVG,
                           kMimeInkscapeSVG, kMimeEPS})
    EXPECT_NE(targets.find(type), std::string::npos) << type << " missing from\n" << targets;
  EXPECT_NE(targets.find("UTF8_STRING"), std::string::npos) << "the glyph names as text";
  EXPECT_EQ(RunXclipWhileServing({"-o", "-selection", "clipboard", "-t", kMimeSVG}), svg);
  EXPECT_EQ(RunXclipWhileServing({"-o", "-selection", "clipboard", "-t", kMimeEPS}), clipboard.Data(kMimeEPS));

  // PDF data of another program: the controller finds it and reads it.
  const QByteArray pdf("%PDF-1.4\n%stand-in page\n");
  QProcess owner;
  owner.start("xclip", {"-quiet", "-selection", "clipboard", "-t", kMimePDF, "-i"});
  ASSERT_TRUE(owner.waitForStarted(5000));
  owner.write(pdf);
  owner.closeWriteChannel();
  QElapsedTimer clock;
  clock.start();
  while (!manager.ClipboardHasPDF() && clock.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_TRUE(manager.ClipboardHasPDF());
  EXPECT_FALSE(manager.ClipboardHasSVG());
  EXPECT_EQ(clipboard.Data(kMimePDF), pdf.toStdString());
  owner.kill();
  owner.waitForFinished(5000);
  TTrueTypeFontManager::SetClipboard(nullptr);
}

}  // namespace
}  // namespace vf
