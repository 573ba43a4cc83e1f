// Every test of this folder runs with its own XDG folders, so that settings
// and error reports never reach the real user's folders; the calling thread
// is the main thread of the main-thread queue.
#include <gtest/gtest.h>

#include <cstdlib>

#include "foundation/threadlist.h"
#include "platform/mainthreadqueue.h"
#include "support/fixtures.h"

namespace {

class TScratchHome : public ::testing::Environment {
public:
  void SetUp() override {
    const std::string home = vf::test::MakeScratchFolder("home");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
    vf::TMainThreadQueue::SetMainThread();
    vf::TThreadList::Initialize();
  }
};

[[maybe_unused]] ::testing::Environment* const kScratchHome = ::testing::AddGlobalTestEnvironment(new TScratchHome);

}  // namespace
