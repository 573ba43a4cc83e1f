/*
 * Walks TSingleton through its states: none, created and released, plus the calls made while it is
 * being built or destroyed. The state belongs to the template instance and lasts for the whole
 * process, so each test uses a type of its own. Misuse is recognised by the message of the
 * exception that is thrown.
 */
#include "foundation/singleton.h"

#include <gtest/gtest.h>

#include "support/fixtures.h"

namespace vf {
namespace {

struct TCounter {
  static inline int Created = 0;
  static inline int Destroyed = 0;
  TCounter() { ++Created; }
  ~TCounter() { ++Destroyed; }
};

TEST(Singleton, CreatesOnceAndRefusesUseAfterRelease) {
  using S = TSingleton<TCounter>;
  EXPECT_EQ(S::State(), TSingletonState::ssNone);
  TCounter& a = S::Instance();
  TCounter& b = S::Instance();
  EXPECT_EQ(&a, &b);
  EXPECT_EQ(TCounter::Created, 1);
  EXPECT_EQ(S::State(), TSingletonState::ssCreated);
  S::FreeInstance();
  EXPECT_EQ(TCounter::Destroyed, 1);
  EXPECT_EQ(S::State(), TSingletonState::ssReleased);
  EXPECT_EQ(test::ExceptionMessage([] { S::Instance(); }), "You are too late, as I'm already gone...");
  EXPECT_EQ(test::ExceptionMessage([] { S::FreeInstance(); }), "This singleton has already been freed!");
  EXPECT_EQ(S::State(), TSingletonState::ssReleased);
}

struct TReentrant;
using SReentrant = TSingleton<TReentrant>;
struct TReentrant {
  // This runs while the outer Instance call is still constructing the object, so the request has
  // to be refused instead of recursing.
  TReentrant() { SReentrant::Instance(); }
};

TEST(Singleton, AConstructorAskingForItselfIsReported) {
  EXPECT_EQ(test::ExceptionMessage([] { SReentrant::Instance(); }), "It's me again, so big problem here...");
}

struct TTalksWhileMoving;
using SMoving = TSingleton<TTalksWhileMoving>;
struct TTalksWhileMoving {
  static inline std::string Seen;
  // The exception is caught inside the destructor, because one that escaped from it would end the
  // program. Its message is kept in a static, which outlives the object.
  ~TTalksWhileMoving() { Seen = test::ExceptionMessage([] { SMoving::Instance(); }); }
};

TEST(Singleton, UseDuringReleaseIsReported) {
  SMoving::Instance();
  SMoving::FreeInstance();
  EXPECT_EQ(TTalksWhileMoving::Seen, "It is not wise to talk to me while I'm moving out of here!");
}

struct TNeverCreated {};

TEST(Singleton, FreeingANeverCreatedInstanceLeavesItCreatableOnce) {
  using S = TSingleton<TNeverCreated>;
  // With nothing to free, the first call passes and the state stays ssNone, yet it is remembered:
  // a second call throws. Instance can still create the object afterwards.
  S::FreeInstance();
  EXPECT_EQ(S::State(), TSingletonState::ssNone);
  EXPECT_EQ(test::ExceptionMessage([] { S::FreeInstance(); }), "This singleton has already been freed!");
  S::Instance();  // created afresh
  EXPECT_EQ(S::State(), TSingletonState::ssCreated);
}

}  // namespace
}  // namespace vf
