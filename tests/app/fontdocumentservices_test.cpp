// The shell's services to the font controller's documents under Qt: a test
// font is installed for the user (fontconfig lists it) and known to this
// process only while the test window is up, and nothing of it is left
// afterwards; workers run under the progress
// dialog; addresses open through the desktop.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QFontDatabase>
#include <QObject>
#include <QUrl>

#include <filesystem>
#include <string>
#include <vector>

#include <cstdlib>

#include "app/fontdocumentservices.h"
#include "font/fontcontainer.h"
#include "fontdata/globalmetrics.h"
#include "instancetest.h"
#include "shelltest.h"
#include "platform/folders.h"
#include "platform/mainthreadqueue.h"
#include "platform/qt/qtdrawing.h"
#include "sfnt/opentypeimporter.h"
#include "project/truetypefontmanager.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "tools/opticalmetrics.h"

namespace vf {
namespace {

// Notes what the test window would show, what this process's font database
// knew and what fontconfig listed for other programs meanwhile.
class TWatchingTools : public TShellFontTools {
public:
  void ShowFontTestForm(const std::string& aCaption, const std::string& aFontName, bool) override {
    fCaption = aCaption;
    fKnownWhileShown = QFontDatabase::families().contains(QString::fromStdString(aFontName));
    for (const test::TFontconfigFace& face : test::FontconfigFaces())
      if (face.Family == aFontName) fListedFiles.push_back(face.File);
  }
  std::string fCaption;
  bool fKnownWhileShown = false;
  std::vector<std::string> fListedFiles;
};

// The test folders the tools leave in the user fonts folder.
std::vector<std::string> TestFontFolders(const std::string& aFonts) {
  std::vector<std::string> folders;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(aFonts, error))
    if (entry.path().filename().string().rfind("vellumforge-test-", 0) == 0) folders.push_back(entry.path().string());
  return folders;
}

// The test font is installed for the user while it is tested: in a private
// folder of the user fonts folder, known to fontconfig (so to every other
// program) and to this process; afterwards nothing of it is left.
TEST(ShellFontDocuments, ATestFontIsInstalledForTheUserOnlyWhileItIsTested) {
  const std::string home = test::MakeScratchFolder("shell-testfont");
  test::UseShellHome(home);
  setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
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
  const std::string fonts = home + "/data/fonts/";
  ASSERT_EQ(watching.fListedFiles.size(), 1u) << "fc-list does not list " << watching.fCaption;
  const std::filesystem::path installed(watching.fListedFiles[0]);
  EXPECT_EQ(installed.parent_path().parent_path().string() + "/", fonts) << installed;
  EXPECT_EQ(installed.parent_path().filename().string().rfind("vellumforge-test-", 0), 0u) << installed;
  EXPECT_FALSE(QFontDatabase::families().contains(QString::fromStdString(watching.fCaption)));
  EXPECT_TRUE(TestFontFolders(fonts).empty());
  for (const test::TFontconfigFace& face : test::FontconfigFaces()) EXPECT_NE(face.Family, watching.fCaption);
  for (const auto& entry : std::filesystem::directory_iterator(TempFolder()))
    EXPECT_NE(entry.path().filename().string(), watching.fCaption);
  SetFontTools(nullptr);
  RemoveFontDocumentServices();
}

// The private folder is made with mkdtemp (mode 0700) and goes also when the
// font cannot be installed.
TEST(ShellFontDocuments, ATestFontThatCannotBeInstalledLeavesNothingBehind) {
  const std::string home = test::MakeScratchFolder("shell-badtestfont");
  test::UseShellHome(home);
  setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
  const std::string fonts = home + "/data/fonts";
  const std::string bad = home + "/VX10001.ttf";
  test::WriteFileText(bad, "not a font");
  TShellFontTools tools;
  EXPECT_THROW(tools.AddFontResource(bad), EFontToolNotAvailable);
  EXPECT_NE(test::ExceptionMessage([&] { tools.AddFontResource(bad); })
                .find("The test font " + bad + " could not be installed: the font cannot be read"),
            std::string::npos);
  EXPECT_TRUE(TestFontFolders(fonts).empty());
  EXPECT_THROW(tools.AddFontResource(home + "/missing.ttf"), EFontToolNotAvailable);
  EXPECT_TRUE(TestFontFolders(fonts).empty());
  // A good one: its folder is private while it is there.
  tools.AddFontResource(test::SystemFont("truetype/dejavu/DejaVuSans.ttf"));
  const std::vector<std::string> folders = TestFontFolders(fonts);
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(std::filesystem::status(folders[0]).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  tools.RemoveFontResource(test::SystemFont("truetype/dejavu/DejaVuSans.ttf"));
  EXPECT_TRUE(TestFontFolders(fonts).empty());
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
