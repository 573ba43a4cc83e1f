/*
 * Runs a program on a thread of its own, gathers its output and reports how it ended. Execute
 * starts the process, hands over to RunLoop until the program ends or a stop is requested, then
 * settles exit code and error text and calls ApplicationTerminated last. Output reaches
 * DataReceived chunk by chunk on the runner's thread. The error text is shared between threads
 * under fLock, while a stop request travels through the process object.
 */
#include "foundation/consoleapprunner.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/files.h"

namespace vf {

namespace {

// How often the reader looks whether the program has ended while its output
// stays open (a program it started may still hold the pipe).
constexpr int cPollIntervalMs = 50;
// How often a stop request is looked for once the output has ended.
constexpr int cStopCheckIntervalMs = 10;

}  // namespace

TThreadedConsoleAppRunner::TThreadedConsoleAppRunner(const std::string& aFileName)
    : TThreadEx(std::string(), true), fFileName(aFileName) {}

// The thread works on the members of this object, so it must have ended before they are destroyed.
TThreadedConsoleAppRunner::~TThreadedConsoleAppRunner() { TerminateAndWait(); }

std::string TThreadedConsoleAppRunner::LastError() const {
  // The runner's thread may replace the text at the same time, so a copy is made under the lock.
  std::lock_guard<std::mutex> guard(fLock);
  return fLastError;
}

std::string TThreadedConsoleAppRunner::ProgramName() const {
  const size_t slash = fFileName.rfind('/');
  return slash == std::string::npos ? fFileName : fFileName.substr(slash + 1);
}

// Empty when the name has no slash. /usr/bin/tool gives /usr/bin, and /tool gives / rather than
// empty text.
std::string TThreadedConsoleAppRunner::WorkingFolder() const {
  const size_t slash = fFileName.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : fFileName.substr(0, slash);
}

std::string TThreadedConsoleAppRunner::QuoteParameter(const std::string& aParameter) {
  // An empty parameter would vanish from the line without quotes.
  bool quote = aParameter.empty();
  for (const char c : aParameter) {
    // As unsigned values, the bytes of UTF-8 characters lie above 0x7F and do not count as control
    // characters.
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F || c == '"') quote = true;
  }
  if (!quote) return aParameter;
  std::string text = "\"";
  for (const char c : aParameter) {
    // Inner quotes are doubled: a"b becomes "a""b".
    if (c == '"') text += '"';
    text += c;
  }
  return text + '"';
}

// Gives the command as text. Execute does not use it but passes the file name and the parameter
// list to the process separately, so quoting here has no effect on what the program receives.
std::string TThreadedConsoleAppRunner::CommandLine() const {
  std::string text = "\"" + fFileName + "\"";
  for (const auto& p : fParameters) text += " " + QuoteParameter(p);
  return text;
}

bool TThreadedConsoleAppRunner::Write(const std::string& aData) {
  // Input is refused before the program has started and after its end.
  if (AppState() != TConsoleAppState::casRunning) return false;
  return fProcess.Write(aData);
}

void TThreadedConsoleAppRunner::DataReceived(const std::string&) {}

void TThreadedConsoleAppRunner::SetLastError(const std::string& aText) {
  std::lock_guard<std::mutex> guard(fLock);
  fLastError = aText;
}

void TThreadedConsoleAppRunner::SetLastError(std::string_view aFormat, const TFormatArgs& aArgs) {
  SetLastError(SafeFormat(aFormat, aArgs));
}

void TThreadedConsoleAppRunner::ApplicationTerminated(uint32_t, const std::string&) {}

void TThreadedConsoleAppRunner::SignalStop() {
  // The runner's thread wakes from its wait and ends the program itself, so
  // the run is reported as aborted rather than as the program's own end.
  fProcess.RequestStop();
}

void TThreadedConsoleAppRunner::ReportStartFailure(int aError) {
  switch (aError) {
    // Both codes mean that the path leads to no file, so the message gives the program name
    // instead of the system's text.
    case ENOENT:
    case ENOTDIR:
      SetLastError("%s not found", {ProgramName()});
      break;
    case ENOEXEC:
      SetLastError("%s: %s", {ProgramName(), SystemErrorText(aError)});
      break;
    default:
      SetLastError("(%d) %s", {aError, SystemErrorText(aError)});
      break;
  }
}

void TThreadedConsoleAppRunner::AppendMessage(const std::string& aData) {
  fMessage += aData;
  // Past the limit the whole text is dropped, not just its oldest part, and gathering starts again
  // from empty. If nothing follows, Execute falls back to the message with the exit code.
  if (fMessage.size() > cMaxMessageSize) fMessage.clear();
}

// Returns true when the program was ended on request and false when it ended by itself; Execute
// picks the exit code by this. It raises when the program cannot be ended in time.
bool TThreadedConsoleAppRunner::RunLoop() {
  bool reading = true;
  std::string chunk;
  for (;;) {
    // Checked on every pass, so a steady stream of output cannot hold off a stop.
    if (CheckTerminated() || fProcess.StopRequested()) {
      // A program that has already ended by itself keeps its own exit code.
      if (fProcess.HasEnded()) return false;
      if (!fProcess.Terminate(cTerminateTimeoutMs)) RaiseError("Failed to terminate process (timeout)");
      return true;
    }
    // Once the output is closed, Read no longer paces the loop, so it sleeps between checks.
    if (!reading) {
      if (fProcess.HasEnded()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(cStopCheckIntervalMs));
      continue;
    }
    switch (fProcess.Read(chunk, cReadSize, cPollIntervalMs)) {
      case TChildProcess::TReadResult::rrData:
        AppendMessage(chunk);
        DataReceived(chunk);
        break;
      case TChildProcess::TReadResult::rrTimeout:
        if (fProcess.HasEnded()) {
          // Take what the program wrote before it ended.
          while (fProcess.Read(chunk, cReadSize, 0) == TChildProcess::TReadResult::rrData) {
            AppendMessage(chunk);
            DataReceived(chunk);
          }
          return false;
        }
        break;
      case TChildProcess::TReadResult::rrStopped:
        break;  // handled at the top of the loop
      case TChildProcess::TReadResult::rrEnd:
      case TChildProcess::TReadResult::rrError:
        // No more reading; wait for the program's end.
        reading = false;
        break;
    }
  }
}

void TThreadedConsoleAppRunner::Execute() {
  // Set before anything can fail, so the early return below leaves the right state.
  fAppState = TConsoleAppState::casFailed;
  fMessage.clear();
  const int startError = fProcess.Start(fFileName, fParameters, WorkingFolder());
  if (startError != 0) {
    ReportStartFailure(startError);
    fProcess.Close();
    // A failed start is reported through the same call as a normal end, with cNoExitCode in place
    // of a code.
    ApplicationTerminated(cNoExitCode, LastError());
    return;
  }
  fAppState = TConsoleAppState::casRunning;
  bool aborted = false;
  try {
    aborted = RunLoop();
  } catch (...) {
    // The program must not outlive a failed run, so it is ended and closed before the exception
    // goes on. ApplicationTerminated is not called on this path.
    fProcess.Terminate(cTerminateTimeoutMs);
    fProcess.Close();
    fAppState = TConsoleAppState::casEnded;
    throw;
  }
  // The state changes before the exit code and error text are settled; both are final when
  // ApplicationTerminated is called.
  fAppState = TConsoleAppState::casEnded;
  if (aborted) {
    fExitCode = cTerminatedExitCode;
    SetLastError("Aborted");
  } else {
    int code = 0;
    // RunLoop returned false after seeing the program's end, so this call collects the exit code.
    if (fProcess.WaitForExit(-1, code)) {
      fExitCode = static_cast<uint32_t>(code);
      // An error text set earlier is kept. Otherwise the gathered output explains the failure, and
      // the bare code is used when there was none.
      if (code != 0 && LastError().empty()) {
        if (!fMessage.empty())
          SetLastError(fMessage);
        else
          SetLastError("%s terminated with errorcode %d", {ProgramName(), code});
      }
    } else {
      SetLastError("(%d) %s", {fProcess.LastErrno(), SystemErrorText(fProcess.LastErrno())});
    }
  }
  // Closing comes after LastErrno has been read above and before the final call, which therefore
  // finds the process already released.
  fProcess.Close();
  ApplicationTerminated(fExitCode, LastError());
}

}  // namespace vf
