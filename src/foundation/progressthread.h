// TProgressThreadEx: the worker of one long job, a TThreadEx created paused.
// Its body runs the job's Perform, reports a title and a percentage to the
// main thread at a limited rate (moves of more than 4 points, or after 100 ms),
// can be aborted, and ends as completed, aborted by the user or failed with
// the error's text (kOutOfMemoryText when the job ran out of memory; reporting
// never needs more memory than the text itself, and never ends the program).
// The progress dialog starts it and mirrors its progress; TActionStatus is
// the outcome that commands hand back to their callers.
// Create jobs with TThreadEx::New<TMyJob>(...).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/exceptions.h"
#include "foundation/threadex.h"
#include "foundation/translationfiles.h"

namespace vf {

enum class TProgressThreadState : uint8_t { tfBusy, tfCompleted, tfAbortedByUser, tfError };
enum class TActionResult : uint8_t { arInit, arSucceeded, arFailed, arError, arCancelled };

struct TActionStatus {
  TActionResult fResult = TActionResult::arInit;
  std::string fInfo;

  void Init() { Set(TActionResult::arInit, {}); }
  void Success() { Set(TActionResult::arSucceeded, {}); }
  void Failed() { Set(TActionResult::arFailed, {}); }
  void Error(const std::string& aMessage) { Set(TActionResult::arError, aMessage); }
  void Abort() { Set(TActionResult::arCancelled, {}); }
  bool IsSuccessful() const { return fResult == TActionResult::arSucceeded; }

private:
  void Set(TActionResult aResult, std::string aInfo) {
    fResult = aResult;
    fInfo = std::move(aInfo);
  }
};

class EProgressThreadException : public Exception { using Exception::Exception; };
// Raised by a job that noticed it should stop; the message is empty.
class EProgressThreadAborted : public Exception {
public:
  EProgressThreadAborted() : Exception("") {}
};

class TProgressThreadEx;
using TNotifyProgressEvent = std::function<void(TProgressThreadEx* aSender, const std::string& aTitle, int aPercentage)>;
using TNotifyFinishedEvent =
    std::function<void(TProgressThreadEx* aSender, TProgressThreadState aState, const std::string& aText)>;
using TOnCheckAbortEx = std::function<void(void* aSender, bool& aAbort)>;

// The texts of long operations and their dialog.
inline constexpr TSnippetRec sGlobalTextCancelling{"GlobalText.Cancelling", "Cancelling..."};
inline constexpr TSnippetRec sGlobalTextLoadingData{"GlobalText.LoadingData", "Loading data"};
inline constexpr TSnippetRec sGlobalTextDone{"GlobalText.Done", "Done"};
inline constexpr TSnippetRec sGlobalTextOperationFailed{"GlobalText.OperationFailed", "Operation failed."};
inline constexpr TSnippetRec sGlobalTextError{"GlobalText.Error", "An error occured"};
inline constexpr TSnippetRec sGlobalTextExport{"GlobalText.Export", "Export"};
inline constexpr TSnippetRec sGlobalTextUndo{"GlobalText.Undo", "&Undo"};
inline constexpr TSnippetRec sGlobalTextRedo{"GlobalText.Redo", "&Redo"};
inline constexpr TSnippetRec sGlobalTextNext{"GlobalText.Next", "&Next"};
inline constexpr TSnippetRec sGlobalTextFinish{"GlobalText.Finish", "&Finish"};
inline constexpr TSnippetRec sImportFromImage{"Import.FromImage", "Import from image"};
inline constexpr TSnippetRec sMetricsGeneratingMetrics{"Metrics.GeneratingMetrics", "Generating metrics"};
inline constexpr TSnippetRec sMetricsGeneratingKerning{"Metrics.GeneratingKerning", "Generating kerning"};
inline constexpr TSnippetRec sMetricsPreviewBasedOn{"Metrics.PreviewBasedOn", "Preview based on glyph spacing factor: %d"};
inline constexpr TSnippetRec sValidationProgress{"Validation.Progress", "Validating glyph with index %d out of %d glyphs"};
inline constexpr TSnippetRec sValidationNoProblems{"Validation.NoProblems", "No problems detected."};
inline constexpr TSnippetRec sValidationNotValidated{"Validation.NotValidated", "Click Auto or Refresh."};
inline constexpr TSnippetRec sMetricsAnalyzingProgress{"Metrics.AnalyzingProgress", "Analyzing character: %s"};
inline constexpr TNumberSnippetRec sGlobalTextUndoNumber{"GlobalText.UndoNumber", "Undo %d action", "Undo %d actions"};
inline constexpr TNumberSnippetRec sGlobalTextRedoNumber{"GlobalText.RedoNumber", "Redo %d action", "Redo %d actions"};
inline constexpr TNumberSnippetRec sGlobalTextGlyphsNumber{"GlobalText.GlyphsNumber", "%d glyph", "%d glyphs"};
inline constexpr TNumberSnippetRec sGlobalTextItemsSelected{"GlobalText.ItemsSelected", "%d item selected",
                                                            "%d items selected"};
// Hands the texts above to the language manager.
void DeclareProgressSnippets();

// The message of a job that ran out of memory.
inline constexpr const char* kOutOfMemoryText = "The system is out of memory. Close some applications and try again.";

class TProgressThreadEx : public TThreadEx {
public:
  explicit TProgressThreadEx(const std::string& aName = std::string());
  // Terminates and waits. A subclass whose Perform uses its own members calls
  // TerminateAndWait in its own destructor, before those members go.
  ~TProgressThreadEx() override;

  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<EProgressThreadException>(); }

  // The job. Perform runs on the worker; Init on the main thread just before
  // the dialog starts the worker.
  virtual void Perform() = 0;
  virtual void Abort() { fAborted.store(true); }
  virtual void Init() {}

  // Called by the job on its own thread.
  void UpdateProgress(const std::string& aTitle, int aPercentage, bool aForce = false);
  // Blocks while the worker is paused; then whether it should stop.
  bool Terminated() { return CheckTerminated(); }
  [[noreturn]] void RaiseAborted();
  bool DoCheckAbort(void* aSender, bool& aAbort);
  bool IntervalElapsed(int64_t aMilliseconds) const;
  void RestartStopwatch();
  // Whether a report of aNew after aLast, aElapsedMs after the previous one,
  // goes to the main thread.
  static bool ShouldReport(int aLast, int aNew, int64_t aElapsedMs, bool aForce);

  bool Aborted() const { return fAborted.load(); }
  TProgressThreadState FinishedState() const { return fFinishedState.load(); }
  // The error's text when the job failed; read it once the job has ended.
  const std::string& FinishedText() const { return fFinishedText; }
  // Turns the message a failure ends the job with into the error's text (an
  // open names its file in it, say); unset, the message is the text. Set it
  // before the job starts.
  void SetFailureText(std::function<std::string(const std::string&)> aText) { fFailureText = std::move(aText); }

  // Set and called on the main thread.
  void SetOnFinished(TNotifyFinishedEvent aEvent) { fOnFinished = std::move(aEvent); }
  void SetOnProgress(TNotifyProgressEvent aEvent) { fOnProgress = std::move(aEvent); }
  void SetOnCheckAbortEx(TOnCheckAbortEx aEvent) { fOnCheckAbort = std::move(aEvent); }

protected:
  // The run wrapper around Perform.
  void Execute() override;

private:
  // The failure text of aMessage, else of kOutOfMemoryText, else none.
  void SetFinishedText(const char* aMessage) noexcept;

  TNotifyFinishedEvent fOnFinished;
  TNotifyProgressEvent fOnProgress;
  TOnCheckAbortEx fOnCheckAbort;
  std::string fProgressTitle;
  int fProgressPercentage = 0;
  std::atomic<TProgressThreadState> fFinishedState{TProgressThreadState::tfBusy};
  std::string fFinishedText;  // written by the worker before it reports its end
  std::function<std::string(const std::string&)> fFailureText;
  std::atomic<bool> fAborted{false};
  std::chrono::steady_clock::time_point fStopwatch;
};

}  // namespace vf
