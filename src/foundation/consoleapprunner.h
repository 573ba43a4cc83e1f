// TThreadedConsoleAppRunner: runs a console program on a thread of its own and
// collects what it writes. The program gets its parameters as an argument
// vector (never through a shell); its standard output and standard error
// arrive through one pipe, read in chunks of up to 2048 bytes, each handed to
// DataReceived. A stop request (Terminate) wakes the reader at once; the
// runner then ends the program (SIGTERM to its process group, SIGKILL after
// 5000 ms) and reports it as aborted with exit code cTerminatedExitCode and
// the message "Aborted". When the program ends by itself its exit code and the
// last error (its most recent output, up to 1024 characters, when it failed)
// go to ApplicationTerminated. A program that cannot be started is reported
// the same way with cNoExitCode and "<file name> not found" or the system's
// reason; no exception leaves the thread for it.
//
// Create runners with TThreadEx::New<T>(...); they start paused, and Start
// (after the parameters are set) runs the program once. Getters that other
// threads call are safe at any time; the full results are there once the
// thread has finished (WaitFor).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/threadex.h"
#include "platform/process.h"

namespace vf {

class EConsoleAppRunnerException : public Exception { using Exception::Exception; };

enum class TConsoleAppState { casNotRunning, casFailed, casRunning, casEnded };

class TThreadedConsoleAppRunner : public TThreadEx {
public:
  // No exit code was reported (the program did not start, or has not ended).
  static constexpr uint32_t cNoExitCode = 0xFFFFFFFF;
  // The program was ended by a stop request.
  static constexpr uint32_t cTerminatedExitCode = 0xFFFFFFFE;
  // Bytes asked for by each read of the output pipe.
  static constexpr size_t cReadSize = 2048;
  // The collected output is dropped once it has grown beyond this many bytes.
  static constexpr size_t cMaxMessageSize = 1024;
  // How long a terminated program may take to end after SIGTERM, and again
  // after SIGKILL.
  static constexpr int cTerminateTimeoutMs = 5000;

  // aFileName: the program's full path. Created paused.
  explicit TThreadedConsoleAppRunner(const std::string& aFileName);
  ~TThreadedConsoleAppRunner() override;

  TConsoleAppState AppState() const { return fAppState.load(); }
  uint32_t ExitCode() const { return fExitCode.load(); }
  std::string LastError() const;
  const std::string& LineBreaks() const { return fLineBreaks; }
  void SetLineBreaks(const std::string& aValue) { fLineBreaks = aValue; }
  const std::string& FileName() const { return fFileName; }
  void SetFileName(const std::string& aValue) { fFileName = aValue; }
  // The program's parameters in order; set them before Start.
  std::vector<std::string>& Parameters() { return fParameters; }
  const std::vector<std::string>& Parameters() const { return fParameters; }
  // The folder the program runs in: the folder of its file.
  std::string WorkingFolder() const;

  // The command line as text, for logs: the program path in double quotes and
  // the parameters, each separated by a blank; a parameter that is empty or
  // holds a blank, a control character or a double quote is put in double
  // quotes with inner double quotes doubled.
  std::string CommandLine() const;
  static std::string QuoteParameter(const std::string& aParameter);

  // Writes bytes to the program's standard input (from the runner's thread or
  // while nothing else writes); false when it is not running or closed it.
  bool Write(const std::string& aData);

  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<EConsoleAppRunnerException>(); }

protected:
  void Execute() override;
  void SignalStop() override;

  // One chunk of the program's output, as read; empty in the base.
  virtual void DataReceived(const std::string& aData);
  virtual void SetLastError(const std::string& aText);
  virtual void SetLastError(std::string_view aFormat, const TFormatArgs& aArgs);
  // The program ended (or never started): once per run, on the runner's
  // thread; empty in the base.
  virtual void ApplicationTerminated(uint32_t aExitCode, const std::string& aLastError);

private:
  void ReportStartFailure(int aError);
  void AppendMessage(const std::string& aData);
  // Reads until the program ends or a stop request ends it; true when it was
  // terminated.
  bool RunLoop();
  std::string ProgramName() const;

  std::atomic<uint32_t> fExitCode{cNoExitCode};
  std::string fFileName;
  std::string fLineBreaks{"\n"};
  std::vector<std::string> fParameters;
  TChildProcess fProcess;
  std::atomic<TConsoleAppState> fAppState{TConsoleAppState::casNotRunning};
  mutable std::mutex fLock;  // guards fLastError
  std::string fLastError;
  std::string fMessage;
};

}  // namespace vf
