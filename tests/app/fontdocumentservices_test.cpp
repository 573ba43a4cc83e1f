// The shell's services to the font controller's documents under Qt: a test
// font is known to this process's font database only while the test window
// is up and its file is gone afterwards; workers run under the progress
// dialog; addresses open through the desktop.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QFontDatabase>
#include <QObject>
#include <QUrl>

#include <filesystem>
#include <string>

#include "app/fontdocumentservices.h"
#include "font/fontcontainer.h"
#include "fontdata/globalmetrics.h"
#include "instancetest.h"
#include "platform/folders.h"
#include "platform/mainthreadqueue.h"
#include "platform/qt/qtdrawing.h"
#include "sfnt/opentypeimporter.h"
#include "project/truetypefontmanager.h"
#include "support/peers.h"
#include "tools/opticalmetrics.h"

namespace vf {
namespace {

// Notes what the test window would show and what the font database knew.
class TWatchingTools : public TShellFontTools {
public:
  void ShowFontTestForm(const std::string& aCaption, const std::string& aFontName, bool) override {
    fCaption = aCaption;
    fKnownWhileShown = QFontDatabase::families().contains(QString::fromStdString(aFontName));
  }
  std::string fCaption;
  bool fKnownWhileShown = false;
};

TEST(ShellFontDocuments, ATestFontIsKnownToThisProcessOnlyWhileItIsTested) {
  test::EnsureApplication();
  TMainThreadQueue::SetMainThread();
  InstallFontDocumentServices(nullptr);
  const std::string dejavu = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  ASSERT_FALSE(dejavu.empty());
  TTrueTypeFontManager manager;
  TActionStatus status;
  manager.LoadFontFromFileEx(dejavu, status);  // under the progress dialog
  ASSERT_TRUE(status.IsSuccessful()) << status.fInfo;
  manager.FontContainer().GlobalMetrics().fFontName.SetDefaultName("Shell Test Sans");
  auto tools = std::make_unique<TWatchingTools>();
  TWatchingTools& watching = *tools;
  SetFontTools(std::move(tools));
  status = manager.TestFontDesktop();
  ASSERT_TRUE(status.IsSuccessful()) << status.fInfo;
  EXPECT_EQ(watching.fCaption.rfind("Shell Test Sans1", 0), 0u) << watching.fCaption;
  EXPECT_TRUE(watching.fKnownWhileShown);
  EXPECT_FALSE(QFontDatabase::families().contains(QString::fromStdString(watching.fCaption)));
  for (const auto& entry : std::filesystem::directory_iterator(TempFolder()))
    EXPECT_NE(entry.path().filename().string(), watching.fCaption);
  SetFontTools(nullptr);
  RemoveFontDocumentServices();
}

class TUrlCatcher : public QObject {
  Q_OBJECT
public slots:
  void Open(const QUrl& aUrl) { fOpened = aUrl.toString().toStdString(); }

public:
  std::string fOpened;
};

TEST(ShellFontDocuments, AddressesOpenThroughTheDesktop) {
  test::EnsureApplication();
  TUrlCatcher catcher;
  QDesktopServices::setUrlHandler("file", &catcher, "Open");
  InstallFontDocumentServices(nullptr);
  TTrueTypeFontManager::FontDocumentHooks().fOpenAddress("file:///run/vf/VX12345.html");
  EXPECT_EQ(catcher.fOpened, "file:///run/vf/VX12345.html");
  QDesktopServices::unsetUrlHandler("file");
  RemoveFontDocumentServices();
  EXPECT_FALSE(TTrueTypeFontManager::FontDocumentHooks().fOpenAddress);
}

// The shell's tools make the real optical metrics engine: it measures pairs
// of DejaVu Sans, round letters closer than straight ones.
TEST(ShellFontDocuments, TheOpticalMetricsEngineMeasuresRealGlyphs) {
  InstallQtDrawing();
  TFontContainer font;
  TOpenTypeImporter(font).ImportFromFile(test::SystemFont("truetype/dejavu/DejaVuSans.ttf"));
  TShellFontTools tools;
  const std::unique_ptr<TOpticalMetrics> engine = tools.NewOpticalMetrics(font, nullptr);
  ASSERT_NE(engine, nullptr);
  engine->SetFaultFactor1(25);
  const TKernPair* hh = engine->KernValueOfChars('H', 'H');
  ASSERT_NE(hh, nullptr);
  EXPECT_TRUE(hh->Found);
  EXPECT_GT(hh->Value, 0);
  EXPECT_LT(engine->KernValueOfChars('o', 'o')->Value, hh->Value);
}

}  // namespace
}  // namespace vf

#include "fontdocumentservices_test.moc"
