#include "platform/folders.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vf {
namespace {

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
