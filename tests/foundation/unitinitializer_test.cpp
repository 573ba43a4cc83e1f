/*
 * Checks that registered procedures start in priority order, stop in reverse, and that calls made
 * in the wrong state are refused. The initializer's state is static, so the fixture resets it
 * around each test.
 */
#include "foundation/unitinitializer.h"

#include <gtest/gtest.h>

#include "support/fixtures.h"

#include <string>
#include <vector>

namespace vf {
namespace {

// The registered procedures are plain functions without a context argument, so they log to this
// global.
std::vector<std::string> gCalls;

// Each N makes a separate function to register. The call is logged before the throw, so a failed
// start still shows up as "i0".
template <int N, bool Fails = false>
void Proc(TInitializerEvent e) {
  gCalls.push_back((e == TInitializerEvent::ieInitialize ? "i" : "f") + std::to_string(N));
  if (Fails && e == TInitializerEvent::ieInitialize) throw std::runtime_error("service failed");
}

class UnitInitializer : public ::testing::Test {
protected:
  void SetUp() override {
    TUnitInitializer::ResetForTesting();
    gCalls.clear();
  }
  void TearDown() override { TUnitInitializer::ResetForTesting(); }
};

TEST_F(UnitInitializer, StartsByPriorityAndStopsInReverse) {
  TUnitInitializer::Register(&Proc<7>, 7);
  TUnitInitializer::Register(&Proc<0, true>, 0);  // a failing service does not stop the others
  TUnitInitializer::Register(&Proc<4>, 4);
  TUnitInitializer::Initialize();
  EXPECT_EQ(TUnitInitializer::State(), TInitializerState::isInitialized);
  TUnitInitializer::Finalize();
  EXPECT_EQ(TUnitInitializer::State(), TInitializerState::isFinalized);
  // Registered as 7, 0, 4 but started as 0, 4, 7. The procedure that failed to start is still
  // called to finalize.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"i0", "i4", "i7", "f7", "f4", "f0"}));
}

TEST_F(UnitInitializer, CallsInTheWrongStateAreRefused) {
  EXPECT_EQ(test::ExceptionMessage([] { TUnitInitializer::Finalize(); }), "TUnitInitializer.Finalize : State != initialized!");
  // The refused Finalize above left the state alone, so starting still works.
  TUnitInitializer::Initialize();  // nothing registered: fine
  EXPECT_EQ(TUnitInitializer::State(), TInitializerState::isInitialized);
  // The comparison is exact, so the quotation mark that ends this message and the next two counts
  // as well.
  EXPECT_EQ(test::ExceptionMessage([] { TUnitInitializer::Register(&Proc<1>, 1); }),
            "TUnitInitializer.RegisterFinalizer : You are too late, register process already completed!\"");
  EXPECT_EQ(test::ExceptionMessage([] { TUnitInitializer::Initialize(); }), "TUnitInitializer.Initialize : Already initialized!\"");
  EXPECT_EQ(test::ExceptionMessage([] { TUnitInitializer::RegisterDone(); }), "TUnitInitializer.RegisterDone : Invalid State Change!\"");
  TUnitInitializer::Finalize();
  EXPECT_EQ(test::ExceptionMessage([] { TUnitInitializer::Finalize(); }), "TUnitInitializer.Finalize : State != initialized!");
}

}  // namespace
}  // namespace vf
