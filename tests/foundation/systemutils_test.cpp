/*
 * Checks folder lookup, file naming, replacing, deleting and time conversion, mostly on real files
 * in a scratch folder per test. The folder tests point the XDG variables at scratch folders, and
 * those settings stay in force for the rest of the process. A test that depends on one of these
 * folders therefore sets its variable first.
 */
#include "foundation/systemutils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/fixtures.h"

namespace vf {
namespace {

namespace fs = std::filesystem;

// An ofstream does not create folders, so the parent path is made first. The temporary stream
// closes at the end of the statement, so the text is on disk before the next call looks at the
// file.
void WriteText(const std::string& aPath, const std::string& aText) {
  fs::create_directories(fs::path(aPath).parent_path());
  std::ofstream(aPath, std::ios::binary) << aText;
}

TEST(SystemUtils, FoldersFollowTheXdgRules) {
  const std::string home = test::MakeScratchFolder("xdg");
  setenv("XDG_CONFIG_HOME", (home + "/c").c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/d").c_str(), 1);
  setenv("XDG_STATE_HOME", (home + "/s").c_str(), 1);
  // The settings folder carries a version part, 15.0, while the data and error folders below do
  // not.
  EXPECT_EQ(TSystemUtils::GetSettingsFolder(), home + "/c/Quillstone/Vellumforge/15.0/");
  EXPECT_EQ(TSystemUtils::GetProductDataFolder(), TSystemUtils::GetSettingsFolder());
  EXPECT_EQ(TSystemUtils::GetUserDataFolder(), home + "/d/Quillstone/Vellumforge/");
  EXPECT_EQ(TSystemUtils::ErrorFolder(), home + "/s/Quillstone/Vellumforge/errors/");
  EXPECT_EQ(TSystemUtils::FontsFolderEx(), home + "/d/fonts");
  EXPECT_TRUE(TSystemUtils::IsFontsFolder(home + "/d/fonts/"));
  EXPECT_EQ(TSystemUtils::ExcludeFontsFolder(home + "/d/fonts/a.ttf"), "a.ttf");
  EXPECT_EQ(TSystemUtils::ExcludeFontsFolder("/elsewhere/a.ttf"), "/elsewhere/a.ttf");
  // Trailing blanks are cut before the path is judged: a relative name gets the fonts folder in
  // front, an absolute one is kept, and a blank one stays empty instead of naming the folder
  // itself.
  EXPECT_EQ(TSystemUtils::IncludeFontsFolder("a.ttf  "), home + "/d/fonts/a.ttf");
  EXPECT_EQ(TSystemUtils::IncludeFontsFolder("/x/a.ttf "), "/x/a.ttf");
  EXPECT_EQ(TSystemUtils::IncludeFontsFolder("  "), "");
}

TEST(SystemUtils, DataFilesPreferTheUsersCopyThenTheOneBesideTheProgram) {
  const std::string home = test::MakeScratchFolder("datafiles");
  setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  const std::string folder = "vf-datapath-test";
  const std::string besideProgram = TSystemUtils::AppPath() + folder + "/vendor.dat";
  WriteText(besideProgram, "program");
  std::string path;
  EXPECT_TRUE(TSystemUtils::GetBestDataPath(folder, "vendor.dat", path));
  EXPECT_EQ(path, besideProgram);
  const std::string users = TSystemUtils::GetSettingsFolder() + folder + "/vendor.dat";
  WriteText(users, "user");
  EXPECT_TRUE(TSystemUtils::GetBestDataPath(folder, "vendor.dat", path));
  EXPECT_EQ(path, users);
  EXPECT_FALSE(TSystemUtils::GetBestDataPath(folder, "missing.dat", path));
  // This folder lies beside the program and outside the scratch folder, so the test removes it
  // itself. The checks above are non-fatal, so the removal also runs after one of them fails.
  fs::remove_all(TSystemUtils::AppPath() + folder);

  EXPECT_TRUE(TSystemUtils::GetDataPath("Unicode", "Blocks.txt", false, path));
  EXPECT_TRUE(fs::is_directory(TSystemUtils::GetSettingsFolder() + "Unicode"));
  // With the flag set the same name is not found, even though the previous call left the user's
  // Unicode folder in place.
  EXPECT_FALSE(TSystemUtils::GetDataPath("Unicode", "Blocks.txt", true, path));
}

TEST(SystemUtils, UniqueFileNamesCountUpInParentheses) {
  const std::string dir = test::MakeScratchFolder("unique");
  WriteText(dir + "/Font.ttf", "");
  WriteText(dir + "/Font(1).ttf", "");
  WriteText(dir + "/README", "");
  // The number goes before the extension and skips names in use: Font.ttf and Font(1).ttf exist,
  // so (2) is next. Without an extension it goes at the end, and a free name comes back unchanged.
  EXPECT_EQ(TSystemUtils::ForceUniqueFileName(dir + "/Font.ttf"), dir + "/Font(2).ttf");
  EXPECT_EQ(TSystemUtils::ForceUniqueFileName(dir + "/README"), dir + "/README(1)");
  EXPECT_EQ(TSystemUtils::ForceUniqueFileName(dir + "/New.ttf"), dir + "/New.ttf");
}

TEST(SystemUtils, ValidFileNamesDropForbiddenCharacters) {
  // Forbidden and control characters are dropped, not replaced, and outer blanks are trimmed.
  // Bytes of UTF-8 letters stay. When nothing is left, the name becomes "file".
  const std::pair<const char*, const char*> cases[] = {
      {"  My:Font*Bold?  ", "MyFontBold"}, {"a~b", "ab"},          {" \"*/:<>?\\|~ ", "file"},
      {"\tTab\x01Name\n", "TabName"},       {"Caf\xC3\xA9", "Caf\xC3\xA9"}, {"", "file"}};
  for (auto [text, expected] : cases) EXPECT_EQ(TSystemUtils::GetValidFileName(text), expected) << text;
  EXPECT_EQ(TSystemUtils::ExtractFileNameFromURL("https://example.org/a/b.zip"), "b.zip");
  EXPECT_EQ(TSystemUtils::ExtractFileNameFromURL("plain"), "plain");
}

TEST(SystemUtils, ReplacingMovesTheNewFileOverTheOldInOneStep) {
  const std::string dir = test::MakeScratchFolder("replacefile");
  WriteText(dir + "/new.tmp", "new");
  WriteText(dir + "/font.vfp", "old");
  TSystemUtils::ReplaceFileEx(dir + "/new.tmp", dir + "/font.vfp");
  EXPECT_EQ(test::ReadFileText(dir + "/font.vfp"), "new");
  EXPECT_FALSE(fs::exists(dir + "/new.tmp"));
  // The source was moved away by the first call, so a second one has nothing to move. One variant
  // raises and the other returns false, and the destination keeps its content in both cases.
  EXPECT_THROW(TSystemUtils::ReplaceFileEx(dir + "/new.tmp", dir + "/font.vfp"), EFileNotFoundException);
  EXPECT_FALSE(TSystemUtils::ReplaceFile(dir + "/new.tmp", dir + "/font.vfp"));
  EXPECT_EQ(test::ReadFileText(dir + "/font.vfp"), "new");

  // The destination is a folder that holds files: the move fails, both stay.
  WriteText(dir + "/again.tmp", "again");
  WriteText(dir + "/busy/inside", "x");
  try {
    TSystemUtils::ReplaceFileEx(dir + "/again.tmp", dir + "/busy");
    ADD_FAILURE() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find("\nMove source: [" + dir + "/again.tmp]\nMove destination: [" + dir + "/busy]"),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(test::ReadFileText(dir + "/again.tmp"), "again");
}

TEST(SystemUtils, DeletingAndMeasuringFiles) {
  const std::string dir = test::MakeScratchFolder("delete");
  WriteText(dir + "/a.bin", "12345");
  EXPECT_EQ(TSystemUtils::GetFileSize(dir + "/a.bin"), 5);
  TSystemUtils::DeleteFileEx(dir + "/a.bin");  // deleted at the first attempt
  EXPECT_FALSE(fs::exists(dir + "/a.bin"));
  EXPECT_FALSE(TSystemUtils::TryDeleteFile(dir + "/a.bin"));
  EXPECT_THROW(TSystemUtils::DeleteFile(dir + "/a.bin"), EInOutError);
  std::string temp;
  // Fatal on failure, because the lines below would otherwise work on an empty name.
  ASSERT_TRUE(TSystemUtils::TryGetTempFileName(temp));
  EXPECT_EQ(TSystemUtils::GetFileSize(temp), 0);
  fs::remove(temp);
}

TEST(SystemUtils, NamesVersionsAndTimes) {
  EXPECT_EQ(TSystemUtils::AppName(), "Vellumforge");
  EXPECT_EQ(TSystemUtils::AppNameVersion(TFileVersion{15, 0, 3, 1}), "Vellumforge 15");
  EXPECT_EQ(TSystemUtils::AppNameVersion(TFileVersion{15, 1, 0, 0}), "Vellumforge 15.1");
  EXPECT_EQ(TSystemUtils::AppNameVersion(), "Vellumforge 15");
  EXPECT_EQ(TSystemUtils::ModuleHash().size(), 32u);
  EXPECT_EQ(TSystemUtils::GetOSPlatform(), "linux");
  EXPECT_TRUE(TSystemUtils::IncludesCtrlCommand({TShiftStateItem::ssShift, TShiftStateItem::ssCtrl}));
  EXPECT_FALSE(TSystemUtils::IncludesCtrlCommand({TShiftStateItem::ssAlt}));
  // Dates are days counted from 30 December 1899, which puts the Unix epoch at 25569. One day of
  // 86400 seconds later is 25570, and a fraction of .5 adds 43200 seconds.
  EXPECT_DOUBLE_EQ(UnixSecondsToDateTime(86400), 25570.0);
  EXPECT_EQ(DateTimeToUnixSeconds(25570.5), 86400 + 43200);
  // This time is a day count with a fraction of about .9259, which a double cannot hold exactly. A
  // conversion back that merely cut off the fraction of a second could come out one second short.
  EXPECT_EQ(DateTimeToUnixSeconds(UnixSecondsToDateTime(1700000000)), 1700000000);
}

TEST(SystemUtils, LaunchingAMissingFileTellsTheUser) {
  std::string shown;
  TSystemUtils::SetErrorMessageProc([&](const std::string& aMessage) { shown = aMessage; });
  TSystemUtils::LaunchExternal("/no/such/VellumforgeManual.pdf", "user manual");
  // The handler captures a local by reference, so it is taken out before that local goes out of
  // scope.
  TSystemUtils::SetErrorMessageProc(nullptr);
  EXPECT_EQ(shown, "Can not open user manual. File not found. /no/such/VellumforgeManual.pdf");
}

}  // namespace
}  // namespace vf
