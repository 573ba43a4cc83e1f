// The font installation wizard under the offscreen platform, with the home,
// data and cache folders in a scratch folder: the names and file names from
// the export settings; a real install into $XDG_DATA_HOME/fonts that
// fontconfig then lists (fc-list); a second install that finds the first
// through fontconfig and sends it to the trash; a name clash numbered "_0";
// closing during the export; a failing fc-cache; and grabs of each page
// (VF_SHELL_GRAB_DIR).
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "app/fontinstaller.h"
#include "app/fontinstallwizardform.h"
#include "app/shelltest.h"
#include "app/themes.h"
#include "font/fontcontainer.h"
#include "fontdata/globalmetrics.h"
#include "foundation/inifile.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "support/peers.h"
#include "variation/varinstances.h"

namespace vf {
namespace {

namespace fs = std::filesystem;

// Path below the system font folder, as test::SystemFont takes it. The cancelling test opens
// DejaVuSans.ttf instead, because there the export must still be running when the wizard is told
// to close.
constexpr const char* kSmallFont = "truetype/dejavu/DejaVuSans-ExtraLight.ttf";

// Each test works in a home folder of its own and holds one font controller in fManager. A wizard
// is built on that controller's project, so it must be gone before the next Open or TearDown; the
// tests ensure this by declaring wizards as locals after Open.
class FontInstallWizard : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test::EnsureShellApplication(); }
  // The folder carries the test's name and is emptied first: a font left there by an earlier run
  // would turn up as an installed copy or as a name clash.
  void SetUp() override {
    fHome = ::testing::TempDir() + "fontinstall-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(fHome);
    fs::create_directories(fHome);
    test::UseShellHome(fHome);
    // Fontconfig keeps its caches below this folder, so they land in the scratch home rather than
    // in the user's own.
    setenv("XDG_CACHE_HOME", (fHome + "/cache").c_str(), 1);
    // FontCacheProgram returns a reference to a value shared by the whole process; TearDown puts
    // it back, even after a test that pointed it at a broken script.
    fSavedProgram = TFontInstaller::FontCacheProgram();
  }
  void TearDown() override {
    TFontInstaller::FontCacheProgram() = fSavedProgram;
    fManager.reset();
  }
  // A font controller on aRelativePath whose font is named aFamily with the
  // default instance's style aStyle.
  TTrueTypeFontManager& Open(const std::string& aRelativePath, const std::string& aFamily,
                             const std::string& aStyle) {
    // A second Open destroys the controller of the first, and references to that one dangle from
    // here on.
    fManager = std::make_unique<TTrueTypeFontManager>();
    TActionStatus status;
    fManager->LoadFontFromFileEx(test::SystemFont(aRelativePath), status);
    EXPECT_TRUE(status.IsSuccessful()) << status.fInfo;
    TFontContainer& font = fManager->FontContainer();
    font.GlobalMetrics().fFontName.SetDefaultName(aFamily);
    // An empty style leaves the one loaded from the file, as the variable font's case does.
    if (!aStyle.empty()) font.GetDefaultVarInstance()->StyleName().SetDefaultName(aStyle);
    return *fManager;
  }
  std::string FontsFolder() const { return fHome + "/data/fonts"; }
  // Runs the wizard from its first page to the end of the install.
  static void Install(TFontInstallWizardForm& aWizard) {
    // The first NextClick only leads to pgReady; the second starts the install. A failed ASSERT
    // here leaves just this helper, so callers check Step() themselves afterwards. Calling it on a
    // wizard that is already initialized is fine: the second install does so.
    aWizard.show();
    aWizard.Initialize();
    aWizard.NextClick();
    ASSERT_EQ(aWizard.ActivePage(), TFontInstallWizardForm::pgReady);
    aWizard.NextClick();
    // Both busy steps are waited out, so the loop ends on success, failure or abort alike.
    WaitWhile([&] { return aWizard.Step() == TInstallStep::isExporting || aWizard.Step() == TInstallStep::isInstalling; });
  }
  // QTest::qWait runs the event loop between the looks at aBusy, which the wizard needs to receive
  // its progress and move on; a plain sleep would stall it until the timeout.
  static void WaitWhile(const std::function<bool()>& aBusy) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (aBusy() && std::chrono::steady_clock::now() < end) QTest::qWait(20);
    EXPECT_FALSE(aBusy()) << "timed out";
  }
  std::string fHome;
  std::string fSavedProgram;
  std::unique_ptr<TTrueTypeFontManager> fManager;
};

// Installs nothing: Initialize alone works out the names and the target, so the cases cannot clash
// with each other's files.
TEST_F(FontInstallWizard, NamesAndFileNamesFollowTheExportSettings) {
  struct TCase {
    const char* Name;
    const char* Font;
    const char* Family;
    const char* Style;
    bool AutoNaming;
    int OutlineFormat;
    const char* Registry;
    const char* FileName;
  };
  // With automatic naming the name is family and style, "Test Bold", and the file joins them with
  // a hyphen. Outline format 0 gives .ttf and 1 gives .otf. The variable font gets "-VF" in place
  // of a style, and a family of blanks counts as none, which drops the style too. Without
  // automatic naming the names set by Open are passed over for those of the loaded font.
  const TCase cases[] = {
      {"static, TrueType", kSmallFont, "Test", "Bold", true, 0, "Test Bold", "Test-Bold.ttf"},
      {"static, CFF", kSmallFont, "Test", "Bold", true, 1, "Test Bold", "Test-Bold.otf"},
      {"variable, CFF set", "truetype/inter-vf/Inter.var.ttf", "Test", "", true, 1, "Test", "Test-VF.otf"},
      {"no family", kSmallFont, "  ", "Bold", true, 0, "Undefined", "Undefined.ttf"},
      {"names of the font", kSmallFont, "Test", "Bold", false, 0, "DejaVu Sans ExtraLight", "DejaVuSans-ExtraLight.ttf"},
  };
  for (const TCase& c : cases) {
    TTrueTypeFontManager& manager = Open(c.Font, c.Family, c.Style);
    // The settings belong to the project of this case's controller, so no case sees the choices of
    // the one before. They are written before the wizard is initialized, which computes the names
    // from them.
    manager.Project().ExportSettings().WriteBool("options", "autocalcnaming", c.AutoNaming);
    manager.Project().ExportSettings().WriteInteger("options.ttf", "outlinefmt", c.OutlineFormat);
    TFontInstallWizardForm wizard(nullptr, manager.Project());
    wizard.Initialize();
    EXPECT_EQ(wizard.FontRegistryName(), c.Registry) << c.Name;
    EXPECT_EQ(wizard.InstallFontLocation(), FontsFolder() + "/" + c.FileName) << c.Name;
    EXPECT_FALSE(wizard.AlreadyInstalled()) << c.Name;
    EXPECT_EQ(wizard.ActivePage(), TFontInstallWizardForm::pgStep1);
    // isHidden is asked because the wizard is never shown here: isVisible would be false for every
    // button.
    EXPECT_TRUE(wizard.btnBack->isHidden());
    const std::string text = wizard.lbStep1Text->text().toStdString();
    EXPECT_NE(text.find("the font named '" + std::string(c.Registry) + "' will be installed and located at:\n" +
                        wizard.InstallFontLocation()),
              std::string::npos)
        << text;
  }
}

TEST_F(FontInstallWizard, InstallsIntoTheUserFontsAndReplacesAnInstalledCopyThroughTheTrash) {
  TTrueTypeFontManager& manager = Open(kSmallFont, "Vftestinstall", "Bold");
  const std::string target = FontsFolder() + "/Vftestinstall-Bold.ttf";
  // Kept outside the block, since the folder is checked once the wizard has been destroyed.
  std::string exportFolder;
  {
    TFontInstallWizardForm wizard(nullptr, manager.Project());
    // A set counts distinct values: a bar that only jumped from 0 to 100 would give two, so the
    // three asked for below need a step in between.
    std::set<int> values;
    QObject::connect(wizard.pbProgress, &QProgressBar::valueChanged, [&](int aValue) { values.insert(aValue); });
    Install(wizard);
    ASSERT_EQ(wizard.Step(), TInstallStep::isSuccess) << wizard.lbError->text().toStdString();
    EXPECT_EQ(wizard.ActivePage(), TFontInstallWizardForm::pgFinished);
    EXPECT_EQ(wizard.lbProgressAction->text().toStdString(), "Font successfully installed");
    EXPECT_EQ(wizard.pbProgress->value(), 100);
    EXPECT_GE(values.size(), 3u) << "the export's progress reached the bar";
    EXPECT_FALSE(wizard.btnCancel->isEnabled());
    EXPECT_EQ(wizard.btnNext->text().toStdString(), "&Close");
    exportFolder = fs::path(wizard.ExportFontLocation()).parent_path().string();
    wizard.NextClick();
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
  }
  ASSERT_TRUE(fs::exists(target));
  EXPECT_FALSE(fs::exists(exportFolder)) << "the private export folder is gone";
  // Stays false when the file is not listed at all, and also when it is listed under another
  // family or style.
  bool listed = false;
  for (const test::TFontconfigFace& face : test::FontconfigFaces())
    if (face.File == target) listed = face.Family == "Vftestinstall" && face.Style == "Bold";
  EXPECT_TRUE(listed) << "fc-list shows the installed family";

  // A second install finds the first through fontconfig and replaces it.
  const auto firstTime = fs::last_write_time(target);
  {
    TFontInstallWizardForm wizard(nullptr, manager.Project());
    // Initialized here to check the first page before Install runs; Install then initializes again
    // and finds the same copy.
    wizard.Initialize();
    EXPECT_TRUE(wizard.AlreadyInstalled());
    EXPECT_EQ(wizard.CurrentFontLocation(), target);
    EXPECT_EQ(wizard.InstallFontLocation(), target) << "replaced in place";
    EXPECT_NE(wizard.lbStep1Text->text().indexOf("A font named 'Vftestinstall Bold' is already installed"), -1);
    Install(wizard);
    ASSERT_EQ(wizard.Step(), TInstallStep::isSuccess) << wizard.lbError->text().toStdString();
  }
  EXPECT_TRUE(fs::exists(target));
  EXPECT_TRUE(fs::exists(fHome + "/data/Trash/files/Vftestinstall-Bold.ttf")) << "the old file is in the trash";
  // The desktop trash keeps each file under files and a note of its origin under info, with the
  // same name plus ".trashinfo".
  std::ifstream trashInfo(fHome + "/data/Trash/info/Vftestinstall-Bold.ttf.trashinfo");
  std::string header, path;
  std::getline(trashInfo, header);
  std::getline(trashInfo, path);
  EXPECT_EQ(header, "[Trash Info]");
  // The trash format percent-encodes this path, so the plain comparison holds only while the
  // scratch path has no characters that need escaping.
  EXPECT_EQ(path, "Path=" + target);
  // Equal times are accepted, as both installs may fall within one tick of the file clock; the
  // trash check above is what shows the replacement.
  EXPECT_GE(fs::last_write_time(target), firstTime);
}

TEST_F(FontInstallWizard, AClashingFileGetsTheNextFreeNumber) {
  TTrueTypeFontManager& manager = Open(kSmallFont, "Vftestclash", "Bold");
  fs::create_directories(FontsFolder());
  // A file of that name that is no installed copy of the font.
  { std::ofstream(FontsFolder() + "/Vftestclash-Bold.ttf") << "not this font"; }
  TFontInstallWizardForm wizard(nullptr, manager.Project());
  wizard.Initialize();
  // The wizard looks for an installed font of that name, not for a file name, so a text file
  // called Vftestclash-Bold.ttf is no copy to replace. It only blocks the name, and the target
  // moves on to "_0".
  EXPECT_FALSE(wizard.AlreadyInstalled());
  EXPECT_EQ(wizard.InstallFontLocation(), FontsFolder() + "/Vftestclash-Bold_0.ttf");
  { std::ofstream(FontsFolder() + "/Vftestclash-Bold_0.ttf") << "nor this"; }
  wizard.NextClick();
  wizard.BackClick();  // the first page again computes the locations again
  // The plain name and "_0" are both taken by now, so the search ends at "_1".
  EXPECT_EQ(wizard.InstallFontLocation(), FontsFolder() + "/Vftestclash-Bold_1.ttf");
}

TEST_F(FontInstallWizard, ClosingDuringTheExportCancelsItFirst) {
  TTrueTypeFontManager& manager = Open("truetype/dejavu/DejaVuSans.ttf", "Vftestcancel", "Bold");
  TFontInstallWizardForm wizard(nullptr, manager.Project());
  wizard.show();
  wizard.Initialize();
  wizard.NextClick();
  wizard.NextClick();
  // No events have been processed since the click, so the export is caught while it runs.
  ASSERT_EQ(wizard.Step(), TInstallStep::isExporting);
  // While exporting, reject only asks the export to stop and leaves the window up; a second call
  // changes nothing.
  wizard.reject();
  EXPECT_TRUE(wizard.isVisible()) << "the close waits for the export to stop";
  EXPECT_EQ(wizard.Step(), TInstallStep::isAbortExport);
  EXPECT_EQ(wizard.lbProgressAction->text().toStdString(), "Cancelling...");
  wizard.reject();
  EXPECT_TRUE(wizard.isVisible()) << "still aborting";
  // There is no further reject: the wizard closes by itself once the export has stopped.
  WaitWhile([&] { return wizard.isVisible(); });
  EXPECT_EQ(wizard.Step(), TInstallStep::isAborted);
  EXPECT_FALSE(fs::exists(FontsFolder() + "/Vftestcancel-Bold.ttf"));
}

TEST_F(FontInstallWizard, AFailingFontCacheIsReportedWithItsOutput) {
  const std::string script = fHome + "/fc-cache-broken";
  {
    // The block closes the script before it is run: its text must be on disk, and Linux refuses to
    // execute a file that is open for writing.
    std::ofstream out(script);
    // Echoing $1 puts the first argument into the error text, which shows below that the fonts
    // folder was passed. The exit code 3 makes the run a failure.
    out << "#!/bin/sh\necho \"cache broken for $1\"\nexit 3\n";
  }
  fs::permissions(script, fs::perms::owner_all);
  TFontInstaller::FontCacheProgram() = script;
  TTrueTypeFontManager& manager = Open(kSmallFont, "Vftestcache", "Bold");
  TFontInstallWizardForm wizard(nullptr, manager.Project());
  Install(wizard);
  ASSERT_EQ(wizard.Step(), TInstallStep::isFailed);
  const std::string error = wizard.lbError->text().toStdString();
  EXPECT_EQ(error.rfind("Could not complete font installation:\n", 0), 0u) << error;
  EXPECT_NE(error.find("cache broken for " + FontsFolder()), std::string::npos) << error;
  EXPECT_TRUE(wizard.btnBack->isEnabled());
  wizard.BackClick();
  EXPECT_EQ(wizard.ActivePage(), TFontInstallWizardForm::pgReady);
}

TEST_F(FontInstallWizard, GrabsOfEveryPage) {
  if (!test::InChildRun() && !test::GrabsWanted()) GTEST_SKIP() << "set VF_SHELL_GRAB_DIR to grab the wizard";
  const std::string look = test::RunForEveryLook();
  if (look.empty()) return;
  // No bus connection of this name has been opened, so the look comes from HandleThemes alone and
  // not from the desktop.
  TdmMedia media{QDBusConnection("none")};
  media.HandleThemes(look == "dark" ? 2 : 1);
  TTrueTypeFontManager& manager = Open(kSmallFont, "Vftestgrab", "Bold");
  TFontInstallWizardForm wizard(nullptr, manager.Project());
  wizard.show();
  wizard.Initialize();
  test::GrabShownForLook(wizard, "fontinstall-step1", look);
  wizard.NextClick();
  test::GrabShownForLook(wizard, "fontinstall-ready", look);
  wizard.show();
  wizard.NextClick();
  QTest::qWait(100);
  test::GrabForLook(wizard, QString::fromStdString("fontinstall-progress-" + look));
  // The install is real and must end before the last page can be grabbed.
  WaitWhile([&] { return wizard.Step() == TInstallStep::isExporting || wizard.Step() == TInstallStep::isInstalling; });
  test::GrabForLook(wizard, QString::fromStdString("fontinstall-finished-" + look));
}

}  // namespace
}  // namespace vf
