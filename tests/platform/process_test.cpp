#include "platform/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/fixtures.h"

namespace vf {
namespace {

TEST(Process, ArgumentsReachTheProgramUnchangedWithoutAShell) {
  const std::string dir = test::MakeScratchFolder("spawn");
  // A shell would expand the semicolon and the star; an argument list does not.
  const std::string odd = dir + "/a;b *";
  ASSERT_TRUE(StartDetached({"touch", odd}));
  for (int i = 0; i < 500 && !std::filesystem::exists(odd); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(std::filesystem::exists(odd));
  EXPECT_FALSE(StartDetached({"no-such-program-here"}));
  EXPECT_EQ(FindProgram("no-such-program-here"), "");
}

}  // namespace
}  // namespace vf
