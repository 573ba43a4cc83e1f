// Starting other programs: always with an argument list, never through a shell.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vf {

// The program's own arguments after argv[0], as the system split them.
std::vector<std::string> ProgramArguments();

// Finds a program by name in $PATH (a name with a slash is taken as it is);
// empty when there is no such executable file.
std::string FindProgram(const std::string& aName);

// Starts aArgs[0] with the arguments aArgs[1..] and does not wait for it
// (the child is reaped in the background). True when it was started.
bool StartDetached(const std::vector<std::string>& aArgs);

// Opens a file, folder or address with the desktop's default handler (xdg-open).
bool OpenWithDesktop(const std::string& aPathOrUrl);

// A child program started with an argument list (posix_spawn, never a shell)
// in a process group of its own. Its standard output and standard error both
// go into one pipe that the parent reads; its standard input is a pipe the
// parent may write to. Every descriptor the parent keeps is close-on-exec.
// One thread drives the object; only RequestStop may be called from others.
class TChildProcess {
public:
  enum class TReadResult {
    rrData,     // aData holds the bytes of one read
    rrTimeout,  // nothing arrived in time
    rrStopped,  // RequestStop was called
    rrEnd,      // the output pipe was closed by every writer
    rrError     // reading failed (errno in LastErrno)
  };

  TChildProcess();
  ~TChildProcess();  // a child still running is terminated
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  // Starts aProgram (a path with a slash: a bare name is not looked up and
  // gives ENOENT) with aArgs as its arguments after argv[0], in aWorkingFolder
  // (empty: the current folder). 0 on success, else the errno value of the
  // failure (ENOENT, EACCES, ENOEXEC, ...). Called once.
  int Start(const std::string& aProgram, const std::vector<std::string>& aArgs,
            const std::string& aWorkingFolder = {});
  bool Started() const { return fPid > 0; }
  int Pid() const { return fPid; }

  // Waits up to aTimeoutMs (negative: without limit) for output, the end of
  // the output or a stop request, and reads at most aMaxSize bytes.
  TReadResult Read(std::string& aData, size_t aMaxSize, int aTimeoutMs);
  // Wakes a Read on another thread and makes every later Read answer
  // rrStopped. Safe from any thread, also before Start.
  void RequestStop();
  bool StopRequested() const;

  // Writes all of aData to the child's standard input; false when that fails
  // (the child closed it or ended). Never raises SIGPIPE.
  bool Write(const std::string& aData);
  void CloseInput();

  // Whether the child has ended, without reaping it (also true when it was
  // reaped by someone else).
  bool HasEnded();
  // Waits up to aTimeoutMs (negative: without limit) for the child's end and
  // reaps it. True with its exit code (128 + the signal number when a signal
  // ended it); false on time-out, or when the status cannot be read (then
  // LastErrno tells why).
  bool WaitForExit(int aTimeoutMs, int& aExitCode);
  static constexpr int cDefaultTerminateGraceMs = 5000;
  // Sends SIGTERM to the child's process group and, when the child has not
  // ended after aGraceMs, SIGKILL (waiting up to 5000 ms more). True when the
  // child ended (it is reaped then).
  bool Terminate(int aGraceMs = cDefaultTerminateGraceMs);

  int LastErrno() const { return fLastErrno; }
  // Closes the parent's ends of the pipes.
  void Close();

private:
  int fPid = -1;
  int fOutput = -1;     // read end of the child's stdout and stderr
  int fInput = -1;      // write end of the child's stdin
  int fStop = -1;       // eventfd that wakes Read
  bool fReaped = false;
  int fExitCode = -1;
  int fLastErrno = 0;
};

}  // namespace vf
