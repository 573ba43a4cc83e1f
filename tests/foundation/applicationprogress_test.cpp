/*
 * Drives one TApplicationProgress through a begin, change and end cycle and compares the strings
 * its listeners collected with the expected order, then checks the messages raised on misuse.
 * TRecorder turns each callback into one string, so a missed, extra or misplaced call shows up as
 * a difference between two vectors.
 */
#include "foundation/applicationprogress.h"

#include <gtest/gtest.h>

#include "support/fixtures.h"

#include <thread>

namespace vf {
namespace {

class TRecorder : public IApplicationProcessListener {
public:
  std::vector<std::string> fEvents;
  void ProgressStarted(TApplicationProgress&) override { fEvents.push_back("started"); }
  void ProgressEnded(TApplicationProgress&) override { fEvents.push_back("ended"); }
  void ProgressChanged(TApplicationProgress&, const std::string& aAction, int32_t aPercentage) override {
    fEvents.push_back(aAction + " " + std::to_string(aPercentage));
  }
  void ProgressStateChanged(TApplicationProgress&, TApplicationProgressState aState) override {
    fEvents.push_back("state " + std::to_string(static_cast<int>(aState)));
  }
};

TEST(ApplicationProgress, ListenersHearEveryChangeInOrder) {
  TApplicationProgress progress;
  auto first = std::make_shared<TRecorder>();
  auto late = std::make_shared<TRecorder>();
  progress.AddListener(first);
  progress.BeginProgress();
  // Joining after BeginProgress, this listener gets no replay of the start, so its list lacks
  // "started".
  progress.AddListener(late);
  progress.SetProgress("Loading", 10);
  progress.SetProgress("Loading", 10);  // unchanged: nobody hears it
  progress.SetProgress(20);
  progress.SetProgressState(TApplicationProgressState::apsPause);
  progress.EndProgress();
  progress.RemoveListener(first);
  progress.RemoveListener(late);
  EXPECT_EQ(first->fEvents, (std::vector<std::string>{"started", "Loading 10", "Loading 20", "state 1", "ended"}));
  EXPECT_EQ(late->fEvents, (std::vector<std::string>{"Loading 10", "Loading 20", "state 1", "ended"}));
}

TEST(ApplicationProgress, MisuseRaises) {
  TApplicationProgress progress;
  EXPECT_EQ(test::ExceptionMessage([&] { progress.EndProgress(); }), "Not in Begin/EndProgress!");
  EXPECT_EQ(test::ExceptionMessage([&] { progress.SetProgress("x", 1); }), "Not in Begin/EndProgress!");
  // The comparison with the current values, "" and 0 on a new object, comes before the Begin/End
  // check, so this call does not raise as the one above does.
  EXPECT_EQ(test::ExceptionMessage([&] { progress.SetProgress("", 0); }), "");  // unchanged values: nothing happens
  progress.BeginProgress();
  progress.SetProgress("Saving", 50);
  EXPECT_EQ(test::ExceptionMessage([&] { progress.BeginProgress(); }), "Cannot nest Begin/EndProgress calls!");
  // The refused nested begin has still cleared 50 and "Saving", and the outer cycle stays open, so
  // EndProgress below succeeds.
  EXPECT_EQ(progress.Progress(), 0);
  EXPECT_EQ(progress.LastAction(), "");
  std::string fromWorker;
  // The message is caught on the worker itself, as an exception leaving a std::thread function
  // ends the process.
  std::thread([&] { fromWorker = test::ExceptionMessage([&] { progress.SetProgress("w", 3); }); }).join();
  EXPECT_EQ(fromWorker, "ApplicationProgress not updated from main thread context! Make sure you synchronize!!");
  progress.EndProgress();
}

}  // namespace
}  // namespace vf
