/*
 * Exercises worker threads that report progress and an end state to callbacks on the main thread.
 * TJob supplies the body to run, and Watch connects a job's callbacks to a TProgressRecord that
 * the test reads once WaitFor has returned. Covered are the throttling of reports, the mapping of
 * normal returns, exceptions and aborts to end states, and termination before and during a run.
 * TActionStatus, a small result holder, is tested at the end.
 */
#include "foundation/progressthread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "foundation/exceptionhandler.h"
#include "platform/mainthreadqueue.h"

namespace vf {
namespace {

// A job that runs a given body.
class TJob : public TProgressThreadEx {
public:
  explicit TJob(std::function<void(TJob&)> aBody) : TProgressThreadEx("TJob"), fBody(std::move(aBody)) {}
  // The wait has to happen in this destructor: fBody is destroyed before the base class destructor
  // runs, and a worker still inside Perform would then be calling a dead function object.
  ~TJob() override { TerminateAndWait(); }
  void Perform() override { fBody(*this); }

private:
  std::function<void(TJob&)> fBody;
};

struct TProgressRecord {
  std::vector<int> fReports;
  std::vector<std::thread::id> fThreads;
  int fFinishedCalls = 0;
  TProgressThreadState fState = TProgressThreadState::tfBusy;
  std::string fText;
};

// The callbacks keep a reference to aRecord, so the record must outlive the job. The tests ensure
// this by declaring the record first, since locals are destroyed in reverse order.
void Watch(TProgressThreadEx& aJob, TProgressRecord& aRecord) {
  aJob.SetOnProgress([&](TProgressThreadEx*, const std::string&, int aPercentage) {
    aRecord.fReports.push_back(aPercentage);
    aRecord.fThreads.push_back(std::this_thread::get_id());
  });
  aJob.SetOnFinished([&](TProgressThreadEx*, TProgressThreadState aState, const std::string& aText) {
    ++aRecord.fFinishedCalls;
    aRecord.fState = aState;
    aRecord.fText = aText;
    aRecord.fThreads.push_back(std::this_thread::get_id());
  });
}

TEST(ProgressThread, ReportRateLimit) {
  struct TCase {
    int fLast, fNew;
    int64_t fElapsed;
    bool fForce, fReport;
  };
  // A report passes when it is forced, when the value has moved by at least 5 in either direction,
  // or when more than 100 ms have gone by. From 5 to 6 is refused at exactly 100 ms and accepted
  // at 101, and 50 to 45 passes at once while 50 to 46 does not.
  const TCase cases[] = {{0, 4, 0, false, false},  {0, 5, 0, false, true},   {5, 6, 99, false, false},
                         {5, 6, 100, false, false}, {5, 6, 101, false, true}, {50, 45, 0, false, true},
                         {50, 46, 0, false, false}, {3, 3, 0, true, true}};
  for (const TCase& c : cases)
    EXPECT_EQ(TProgressThreadEx::ShouldReport(c.fLast, c.fNew, c.fElapsed, c.fForce), c.fReport)
        << c.fLast << " -> " << c.fNew << " after " << c.fElapsed;
}

TEST(ProgressThread, QuickReportsReachTheMainThreadThrottled) {
  TProgressRecord record;
  auto jobPtr = TThreadEx::New<TJob>([](TJob& j) {
    // Measured from 0, the values 1 to 4 have moved too little and 5 is the first to pass. The
    // next one, 6, is then only 1 away from the last report.
    for (int p : {1, 2, 3, 4, 5, 6}) j.UpdateProgress("step", p);
    j.UpdateProgress("last", 7, true);
  });
  TJob& job = *jobPtr;
  Watch(job, record);
  job.Start();
  ASSERT_TRUE(job.WaitFor(10000));
  TMainThreadQueue::ProcessPending();
  // 6 would only pass after 100 ms; the forced report always does.
  EXPECT_EQ(record.fReports, (std::vector<int>{5, 7}));
  EXPECT_EQ(record.fState, TProgressThreadState::tfCompleted);
  EXPECT_EQ(record.fFinishedCalls, 1);
  // Progress and finish callbacks both store their thread id, so this proves that neither ran on
  // the worker.
  for (std::thread::id id : record.fThreads) EXPECT_EQ(id, std::this_thread::get_id());
  EXPECT_TRUE(job.Finished());
}

TEST(ProgressThread, EndStates) {
  struct TCase {
    const char* fName;
    std::function<void(TJob&)> fBody;
    TProgressThreadState fState;
    const char* fText;
  };
  // Whatever leaves the body decides the end state: an exception's message becomes the finished
  // text, except that bad_alloc gets a readable sentence of its own. A body that returns normally
  // after Abort still counts as aborted, not as completed.
  const TCase cases[] = {
      {"completes", [](TJob&) {}, TProgressThreadState::tfCompleted, ""},
      {"raises", [](TJob&) { throw Exception("Glyph 12 is broken"); }, TProgressThreadState::tfError,
       "Glyph 12 is broken"},
      {"raises std", [](TJob&) { throw std::runtime_error("out of range"); }, TProgressThreadState::tfError,
       "out of range"},
      {"runs out of memory", [](TJob&) { throw std::bad_alloc(); }, TProgressThreadState::tfError,
       "The system is out of memory. Close some applications and try again."},
      {"gives up", [](TJob& j) { j.RaiseAborted(); }, TProgressThreadState::tfAbortedByUser, ""},
      {"aborted but done", [](TJob& j) { j.Abort(); }, TProgressThreadState::tfAbortedByUser, ""},
  };
  for (const TCase& c : cases) {
    TProgressRecord record;
    // The error count is shared by the whole process, so only its growth during this case is
    // compared.
    const uint32_t reports = TExceptionHandler::ErrorCount();
    auto jobPtr = TThreadEx::New<TJob>(c.fBody);
    TJob& job = *jobPtr;
    Watch(job, record);
    job.Start();
    ASSERT_TRUE(job.WaitFor(10000)) << c.fName;
    // A failed job leaves an error report, as any caught error does.
    EXPECT_EQ(TExceptionHandler::ErrorCount() - reports, c.fState == TProgressThreadState::tfError ? 1u : 0u);
    EXPECT_EQ(job.FinishedState(), c.fState) << c.fName;
    EXPECT_EQ(record.fState, c.fState) << c.fName;
    EXPECT_EQ(record.fText, c.fText) << c.fName;
    EXPECT_EQ(job.FinishedText(), c.fText) << c.fName;
  }
}

TEST(ProgressThread, TerminatedWorkerReportsNothingAndAbortChecksCombine) {
  TProgressRecord record;
  // The worker spins on this flag until Terminate has been called, which guarantees that its
  // report comes after the termination. It is atomic because two threads use it.
  std::atomic<bool> go{false};
  auto jobPtr = TThreadEx::New<TJob>([&](TJob& j) {
    while (!go.load()) std::this_thread::yield();
    // Even a forced report is dropped once the worker is terminated.
    j.UpdateProgress("ignored", 50, true);
    bool abort = false;
    EXPECT_TRUE(j.DoCheckAbort(nullptr, abort));
    EXPECT_TRUE(abort);
  });
  TJob& job = *jobPtr;
  job.SetOnCheckAbortEx([](void*, bool& aAbort) { aAbort = true; });
  Watch(job, record);
  job.Start();
  job.Terminate();
  go = true;
  ASSERT_TRUE(job.WaitFor(10000));
  EXPECT_TRUE(record.fReports.empty());
  EXPECT_TRUE(job.Terminated());
}

TEST(ProgressThread, NeverStartedWorkerEndsOnTerminate) {
  bool ran = false;
  auto jobPtr = TThreadEx::New<TJob>([&](TJob&) { ran = true; });
  TJob& job = *jobPtr;
  // A timeout of 0 only polls: the job is unfinished before Terminate and finished after it,
  // although no thread ever ran. The later Start must not run the body.
  EXPECT_FALSE(job.WaitFor(0));
  job.Terminate();
  EXPECT_TRUE(job.WaitFor(0));
  job.Start();
  EXPECT_FALSE(ran);
}

TEST(ActionStatus, Outcomes) {
  TActionStatus s;
  EXPECT_EQ(s.fResult, TActionResult::arInit);
  s.Error("disk full");
  EXPECT_EQ(s.fResult, TActionResult::arError);
  EXPECT_EQ(s.fInfo, "disk full");
  // Success also clears the text left by the earlier error.
  s.Success();
  EXPECT_TRUE(s.IsSuccessful());
  EXPECT_EQ(s.fInfo, "");
  s.Abort();
  EXPECT_EQ(s.fResult, TActionResult::arCancelled);
  EXPECT_FALSE(s.IsSuccessful());
}

}  // namespace
}  // namespace vf


