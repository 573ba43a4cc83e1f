// Every test program keeps its settings, error reports, user data and
// documents in folders of its own process, removed when the program ends, so
// that a test never reads or leaves anything in the real user's folders.
// HOME and the cache folder stay, so that fontconfig keeps its cache. A test
// folder whose own environment chose scratch folders already keeps them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "support/fixtures.h"

namespace {

constexpr const char* kScratchHomeVariables[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                                                 "XDG_DOCUMENTS_DIR"};

class TProcessScratchHome : public ::testing::Environment {
public:
  void SetUp() override {
    if (vf::test::InScratchFolder(std::getenv("XDG_STATE_HOME"))) return;
    fPath = vf::test::MakeScratchFolder("user-folders");
    for (const char* name : kScratchHomeVariables) setenv(name, (fPath + "/" + name).c_str(), 1);
  }
  void TearDown() override {
    std::error_code ignored;
    if (!fPath.empty()) std::filesystem::remove_all(fPath, ignored);
  }

private:
  std::string fPath;
};

[[maybe_unused]] ::testing::Environment* const kProcessScratchHome =
    ::testing::AddGlobalTestEnvironment(new TProcessScratchHome);

}  // namespace
