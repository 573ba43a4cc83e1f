// The widget tests run with their own XDG folders, so that error reports of
// failing jobs never reach the real user's folders, and with the calling
// thread as the main thread of the main-thread queue.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/mainthreadqueue.h"
#include "support/fixtures.h"

namespace {

class TWidgetTestHome : public ::testing::Environment {
public:
  void SetUp() override {
    const std::string home = vf::test::MakeScratchFolder("ui-home");
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
      setenv(var, (home + "/" + var).c_str(), 1);
    vf::TMainThreadQueue::SetMainThread();
  }
};

[[maybe_unused]] ::testing::Environment* const kHome = ::testing::AddGlobalTestEnvironment(new TWidgetTestHome);

}  // namespace
