#include "platform/folders.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/fixtures.h"

namespace vf {
namespace {

// Settings, reports, user data and documents that tests write never reach
// the real user's folders (the test run writes error reports on purpose).
TEST(Folders, ATestProgramKeepsTheUserFoldersInItsOwnScratch) {
  for (const std::string& folder : {ConfigHomeFolder(), DataHomeFolder(), StateHomeFolder(), DocumentsFolder()})
    EXPECT_TRUE(test::InScratchFolder(folder.c_str())) << folder;
}

TEST(Folders, XdgFoldersFollowTheVariablesAndIgnoreRelativeValues) {
  setenv("HOME", "/home/someone", 1);
  setenv("XDG_CONFIG_HOME", "/cfg/", 1);
  setenv("XDG_STATE_HOME", "relative/state", 1);
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(ConfigHomeFolder(), "/cfg");
  EXPECT_EQ(StateHomeFolder(), "/home/someone/.local/state");
  EXPECT_EQ(DataHomeFolder(), "/home/someone/.local/share");
}

}  // namespace
}  // namespace vf
