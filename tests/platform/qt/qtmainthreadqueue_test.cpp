/*
 * Checks that work queued on TMainThreadQueue runs on the main thread through Qt's event loop,
 * whether posted before the handler was installed or sent by a worker.
 */
#include "platform/qt/qtmainthreadqueue.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <thread>

#include "platform/mainthreadqueue.h"

namespace vf {
namespace {

TEST(QtMainThreadQueue, TheEventLoopRunsWhatWorkersSend) {
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  TMainThreadQueue::ResetForTesting();
  bool early = false;
  TMainThreadQueue::Post([&] { early = true; });  // before the loop is connected
  InstallQtMainThreadQueue();
  EXPECT_TRUE(early);

  std::thread::id ranOn;
  std::thread worker([&] {
    TMainThreadQueue::Send([&] { ranOn = std::this_thread::get_id(); });
    // Queued after the Send, so exec returns 0 only once ranOn is set; the timer's 1 marks a hang.
    TMainThreadQueue::Post([] { QCoreApplication::quit(); });
  });
  QTimer::singleShot(10000, &app, [] { QCoreApplication::exit(1); });  // a safety net, not a timing
  EXPECT_EQ(app.exec(), 0);
  worker.join();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  TMainThreadQueue::SetWakeHandler(nullptr);
}

}  // namespace
}  // namespace vf
