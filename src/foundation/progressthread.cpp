#include "foundation/progressthread.h"

#include <cstdlib>

#include "foundation/snippets.h"
#include "platform/mainthreadqueue.h"
#include "platform/threadnames.h"

namespace vf {

void DeclareProgressSnippets() {
  for (const TSnippetRec* s :
       {&sGlobalTextCancelling, &sGlobalTextLoadingData, &sGlobalTextDone, &sGlobalTextOperationFailed,
        &sGlobalTextError, &sGlobalTextExport, &sGlobalTextUndo, &sGlobalTextRedo, &sGlobalTextNext,
        &sGlobalTextFinish, &sImportFromImage, &sMetricsGeneratingMetrics, &sMetricsGeneratingKerning,
        &sMetricsPreviewBasedOn, &sValidationProgress, &sValidationNoProblems, &sValidationNotValidated,
        &sMetricsAnalyzingProgress})
    DeclareSnippet(*s);
  for (const TNumberSnippetRec* s :
       {&sGlobalTextUndoNumber, &sGlobalTextRedoNumber, &sGlobalTextGlyphsNumber, &sGlobalTextItemsSelected})
    DeclareNumberSnippet(*s);
}

TProgressThreadEx::TProgressThreadEx(std::string aName)
    : fName(aName + ".@" + std::to_string(reinterpret_cast<uintptr_t>(this))),
      fStopwatch(std::chrono::steady_clock::now()) {}

TProgressThreadEx::~TProgressThreadEx() {
  Terminate();
  WaitFor();
  if (fThread.joinable()) fThread.join();
}

void TProgressThreadEx::Start() {
  std::lock_guard<std::mutex> guard(fLock);
  if (fStarted || fEndedSet) return;
  fStarted = true;
  fThread = std::thread([this] { Body(); });
}

void TProgressThreadEx::Terminate() {
  if (fTerminated.exchange(true)) return;
  std::lock_guard<std::mutex> guard(fLock);
  if (!fStarted && !fEndedSet) {
    // Never started: the body will not run, so it has ended now.
    fEndedSet = true;
    fEndedFlag.store(true);
    fEnded.notify_all();
  }
}

bool TProgressThreadEx::WaitFor(uint32_t aTimeoutMs) {
  if (!TMainThreadQueue::IsMainThread()) {
    std::unique_lock<std::mutex> lock(fLock);
    auto ended = [this] { return fEndedSet; };
    if (aTimeoutMs == kInfinite) {
      fEnded.wait(lock, ended);
      return true;
    }
    return fEnded.wait_for(lock, std::chrono::milliseconds(aTimeoutMs), ended);
  }
  // On the main thread: run the worker's synchronized calls while waiting, in
  // steps of at most 100 ms.
  int64_t remaining = aTimeoutMs;
  for (;;) {
    if (fEndedFlag.load()) return true;
    auto before = std::chrono::steady_clock::now();
    TMainThreadQueue::WaitUntil([this] { return fEndedFlag.load(); }, std::chrono::milliseconds(100));
    if (fEndedFlag.load()) return true;
    if (aTimeoutMs != kInfinite) {
      remaining -= std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - before).count();
      if (remaining < 0) return false;
    }
  }
}

void TProgressThreadEx::Body() {
  SetCurrentThreadName(fName);
  bool clean = true;
  if (!CheckTerminated()) {
    try {
      Execute();
    } catch (...) {
      clean = false;  // the end report could not reach the main thread
    }
  }
  if (clean) fFinished.store(true);
  {
    std::lock_guard<std::mutex> guard(fLock);
    fEndedSet = true;
    fEndedFlag.store(true);
  }
  fEnded.notify_all();
  TMainThreadQueue::Wake();
}

void TProgressThreadEx::Execute() {
  fFinishedState.store(TProgressThreadState::tfBusy);
  fFinishedText.clear();
  fStopwatch = std::chrono::steady_clock::now();
  TProgressThreadState state;
  try {
    Perform();
    state = fAborted.load() ? TProgressThreadState::tfAbortedByUser : TProgressThreadState::tfCompleted;
  } catch (const EProgressThreadAborted&) {
    state = TProgressThreadState::tfAbortedByUser;
  } catch (const std::exception& e) {
    // Any failure of the job ends it as failed with its text; nothing escapes
    // the worker.
    state = TProgressThreadState::tfError;
    fFinishedText = e.what();
  } catch (...) {
    state = TProgressThreadState::tfError;
    fFinishedText = "Unknown error";
  }
  fFinishedState.store(state);
  TMainThreadQueue::Send([this, state] {
    if (fOnFinished) fOnFinished(this, state, fFinishedText);
  });
}

std::string TProgressThreadEx::FinishedText() const { return fFinishedText; }

bool TProgressThreadEx::ShouldReport(int aLast, int aNew, int64_t aElapsedMs, bool aForce) {
  return aForce || std::abs(static_cast<int64_t>(aNew) - aLast) > 4 || aElapsedMs > 100;
}

void TProgressThreadEx::UpdateProgress(const std::string& aTitle, int aPercentage, bool aForce) {
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - fStopwatch);
  if (!ShouldReport(fProgressPercentage, aPercentage, elapsed.count(), aForce)) return;
  fProgressTitle = aTitle;
  fProgressPercentage = aPercentage;
  TMainThreadQueue::Send([this, aTitle, aPercentage] {
    if (fOnProgress && !CheckTerminated()) fOnProgress(this, aTitle, aPercentage);
  });
  RestartStopwatch();
}

void TProgressThreadEx::RaiseAborted() {
  fAborted.store(true);
  throw EProgressThreadAborted();
}

bool TProgressThreadEx::DoCheckAbort(void* aSender, bool& aAbort) {
  bool abort = false;
  if (fOnCheckAbort) fOnCheckAbort(aSender, abort);
  aAbort = abort || fAborted.load();
  return aAbort;
}

bool TProgressThreadEx::IntervalElapsed(int64_t aMilliseconds) const {
  return std::chrono::steady_clock::now() - fStopwatch > std::chrono::milliseconds(aMilliseconds);
}

// The system may not sleep while a job reports; the desktop keeps it awake
// through the application's own activity here, so only the stopwatch restarts.
void TProgressThreadEx::RestartStopwatch() { fStopwatch = std::chrono::steady_clock::now(); }

}  // namespace vf
