#include "foundation/progressthread.h"

#include <cstdlib>
#include <new>
#include <system_error>

#include "foundation/snippets.h"
#include "foundation/exceptionhandler.h"

namespace vf {

namespace {

// Memory ran out, or a thread could not be started for want of it (the
// stack of a new thread is memory too).
bool IsOutOfMemory(const std::exception& aError) {
  if (dynamic_cast<const std::bad_alloc*>(&aError)) return true;
  const auto* system = dynamic_cast<const std::system_error*>(&aError);
  return system && system->code() == std::errc::resource_unavailable_try_again;
}

}  // namespace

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

TProgressThreadEx::TProgressThreadEx(const std::string& aName)
    : TThreadEx(aName, true), fStopwatch(std::chrono::steady_clock::now()) {}

TProgressThreadEx::~TProgressThreadEx() { TerminateAndWait(); }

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
    // the worker. The error report comes first, as for any caught error, and
    // is left out when there is no memory for it.
    state = TProgressThreadState::tfError;
    try {
      TExceptionHandler::StoreException(SafeFormat("%s: %s", {DemangledClassName(typeid(e)), e.what()}));
    } catch (...) {
    }
    SetFinishedText(IsOutOfMemory(e) ? kOutOfMemoryText : e.what());
  } catch (...) {
    state = TProgressThreadState::tfError;
    SetFinishedText("Unknown error");
  }
  fFinishedState.store(state);
  Synchronize("DoFinished", [this, state] {
    if (fOnFinished) fOnFinished(this, state, fFinishedText);
  });
}

void TProgressThreadEx::SetFinishedText(const char* aMessage) noexcept {
  // Memory may be short still (what the job made may not be freed yet): the
  // out-of-memory text stands in for one that cannot be made, and no text at
  // all for that one.
  for (const char* message : {aMessage, kOutOfMemoryText}) {
    try {
      fFinishedText = fFailureText ? fFailureText(message) : std::string(message);
      return;
    } catch (...) {
    }
  }
  fFinishedText.clear();
}

bool TProgressThreadEx::ShouldReport(int aLast, int aNew, int64_t aElapsedMs, bool aForce) {
  return aForce || std::abs(static_cast<int64_t>(aNew) - aLast) > 4 || aElapsedMs > 100;
}

void TProgressThreadEx::UpdateProgress(const std::string& aTitle, int aPercentage, bool aForce) {
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - fStopwatch);
  if (!ShouldReport(fProgressPercentage, aPercentage, elapsed.count(), aForce)) return;
  fProgressTitle = aTitle;
  fProgressPercentage = aPercentage;
  Synchronize("DoProgress", [this, aTitle, aPercentage] {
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
