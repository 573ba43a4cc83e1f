/*
 * Starts programs with posix_spawn, either detached or as a child whose pipes the parent holds. A
 * detached program is looked up by name first and then reaped by a background thread. A
 * TChildProcess goes from Start through Read and Write to WaitForExit or Terminate; fPid stays set
 * after the child has ended, and fReaped records that its status was collected. A stop request is
 * a count in an eventfd that is polled but not read back, so it stays in force once made.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <thread>

extern char** environ;

namespace vf {

std::vector<std::string> ProgramArguments() {
  // The kernel ends each argument with a NUL, so empty arguments survive: "prog\0a\0\0" gives "a"
  // and "".
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> args;
  std::string arg;
  while (std::getline(in, arg, '\0')) args.push_back(arg);
  if (!args.empty()) args.erase(args.begin());
  return args;
}

std::string FindProgram(const std::string& aName) {
  if (aName.empty()) return {};
  if (aName.find('/') != std::string::npos) return access(aName.c_str(), X_OK) == 0 ? aName : std::string();
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  // The bound is inclusive so that the step past the last entry ends the loop: for "/a:/b" (size
  // 5) start goes 0, 3, 6.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    // Empty and relative entries are skipped, so that the result does not depend on the current
    // folder.
    if (!dir.empty() && dir[0] == '/') {
      const std::string candidate = dir + "/" + aName;
      struct stat st;
      // The S_ISREG test keeps folders out, since X_OK on a folder only means that it may be
      // searched.
      if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
    start = end + 1;
  }
  return {};
}

bool StartDetached(const std::vector<std::string>& aArgs) {
  if (aArgs.empty()) return false;
  const std::string program = FindProgram(aArgs[0]);
  if (program.empty()) return false;
  std::vector<char*> argv;
  // The pointers borrow the strings of aArgs, which outlive the spawn call. argv[0] stays the name
  // as given, not the path found.
  for (const auto& a : aArgs) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  // Somebody has to wait for the child or it stays a zombie. The thread takes pid by value because
  // this function returns before the child ends.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

bool OpenWithDesktop(const std::string& aPathOrUrl) {
  if (aPathOrUrl.empty()) return false;
  // True means that xdg-open was started, not that it could open anything.
  return StartDetached({"xdg-open", aPathOrUrl});
}

// ---- TChildProcess ----

namespace {

// Resetting to -1 makes a second call harmless; the old number may already belong to another open
// file.
void CloseFd(int& aFd) {
  if (aFd >= 0) close(aFd);
  aFd = -1;
}

int64_t NowMs() {
  // The steady clock keeps deadlines right when the system time is changed.
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// An exit with 3 gives 3, an end by SIGKILL (9) gives 128 + 9 = 137.
int ExitCodeOf(int aStatus) {
  if (WIFEXITED(aStatus)) return WEXITSTATUS(aStatus);
  if (WIFSIGNALED(aStatus)) return 128 + WTERMSIG(aStatus);
  return -1;
}

// The spawn attributes and file actions, released on every path.
struct TSpawnSetup {
  posix_spawn_file_actions_t Actions;
  posix_spawnattr_t Attributes;
  TSpawnSetup() {
    posix_spawn_file_actions_init(&Actions);
    posix_spawnattr_init(&Attributes);
  }
  ~TSpawnSetup() {
    posix_spawn_file_actions_destroy(&Actions);
    posix_spawnattr_destroy(&Attributes);
  }
  TSpawnSetup(const TSpawnSetup&) = delete;
  TSpawnSetup& operator=(const TSpawnSetup&) = delete;
};

}  // namespace

// When eventfd fails, fStop is negative: stop requests then have no effect and Read polls the
// output alone.
TChildProcess::TChildProcess() { fStop = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

TChildProcess::~TChildProcess() {
  // This can block for about ten seconds: the grace period after SIGTERM, then as long again after
  // SIGKILL.
  if (Started() && !fReaped) Terminate(cDefaultTerminateGraceMs);
  Close();
  CloseFd(fStop);
}

int TChildProcess::Start(const std::string& aProgram, const std::vector<std::string>& aArgs,
                         const std::string& aWorkingFolder) {
  // fPid is not reset when the child ends, so an object starts one child; after a failed Start it
  // may be tried again.
  if (fPid > 0 || fOutput >= 0) return fLastErrno = EBUSY;
  // A bare name would be found relative to the current folder: refuse it.
  if (aProgram.find('/') == std::string::npos) return fLastErrno = ENOENT;
  int input[2] = {-1, -1};
  int output[2] = {-1, -1};
  // Without close-on-exec the child would also inherit the parent's write end of its own input and
  // would not see the end after CloseInput.
  if (pipe2(input, O_CLOEXEC) != 0) return fLastErrno = errno;
  if (pipe2(output, O_CLOEXEC) != 0) {
    // Kept at once, because closing the descriptors may change errno.
    const int error = errno;
    CloseFd(input[0]);
    CloseFd(input[1]);
    return fLastErrno = error;
  }
  int rc = 0;
  {
    TSpawnSetup setup;
    // dup2 clears close-on-exec on the targets 0, 1 and 2 only.
    posix_spawn_file_actions_adddup2(&setup.Actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&setup.Actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&setup.Actions, output[1], STDERR_FILENO);
    // The folder is changed before the program is executed, so a relative aProgram such as "bin/x"
    // is looked up from aWorkingFolder.
    if (!aWorkingFolder.empty()) posix_spawn_file_actions_addchdir_np(&setup.Actions, aWorkingFolder.c_str());
    // A group of its own, so that terminating it reaches what it started, and
    // the default signal handling whatever this process has set up.
    sigset_t defaults;
    // Ignored signals and the signal mask pass through exec; a child with SIGTERM ignored or
    // blocked would sit out the grace period of Terminate.
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&setup.Attributes, &defaults);
    posix_spawnattr_setsigmask(&setup.Attributes, &none);
    // Group 0 means a new group whose id is the child's pid, which is what kill(-fPid) in
    // Terminate relies on.
    posix_spawnattr_setpgroup(&setup.Attributes, 0);
    posix_spawnattr_setflags(&setup.Attributes,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    std::vector<char*> argv;
    argv.reserve(aArgs.size() + 2);
    argv.push_back(const_cast<char*>(aProgram.c_str()));
    for (const auto& a : aArgs) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    rc = posix_spawn(&pid, aProgram.c_str(), &setup.Actions, &setup.Attributes, argv.data(), environ);
    if (rc == 0) fPid = pid;
  }
  // The parent's copies of the child's ends must go: with output[1] open Read would not reach the
  // end, and with input[0] open Write would not get EPIPE.
  CloseFd(input[0]);
  CloseFd(output[1]);
  if (rc != 0) {
    CloseFd(input[1]);
    CloseFd(output[0]);
    return fLastErrno = rc;
  }
  fInput = input[1];
  fOutput = output[0];
  fReaped = false;
  fExitCode = -1;
  return 0;
}

TChildProcess::TReadResult TChildProcess::Read(std::string& aData, size_t aMaxSize, int aTimeoutMs) {
  aData.clear();
  if (StopRequested()) return TReadResult::rrStopped;
  if (fOutput < 0) return TReadResult::rrEnd;
  pollfd fds[2] = {{fOutput, POLLIN, 0}, {fStop, POLLIN, 0}};
  const nfds_t count = fStop >= 0 ? 2 : 1;
  // Fixed once, so that interrupted polls do not lengthen the wait.
  const int64_t deadline = aTimeoutMs < 0 ? 0 : NowMs() + aTimeoutMs;
  for (;;) {
    int wait = -1;
    // Clamped at 0, because poll takes a negative time as no limit.
    if (aTimeoutMs >= 0) wait = static_cast<int>(std::max<int64_t>(0, deadline - NowMs()));
    const int n = poll(fds, count, wait);
    if (n < 0) {
      if (errno == EINTR) continue;
      fLastErrno = errno;
      return TReadResult::rrError;
    }
    if (n == 0) return TReadResult::rrTimeout;
    // A stop request wins over output that is ready; those bytes stay in the pipe.
    if (count == 2 && (fds[1].revents & POLLIN)) return TReadResult::rrStopped;
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) break;
  }
  // Reading 0 bytes would return 0 and look like the end of the output, so at least one byte is
  // asked for.
  aData.resize(aMaxSize == 0 ? 1 : aMaxSize);
  for (;;) {
    const ssize_t got = read(fOutput, aData.data(), aData.size());
    if (got > 0) {
      aData.resize(static_cast<size_t>(got));
      return TReadResult::rrData;
    }
    aData.clear();
    if (got == 0) return TReadResult::rrEnd;
    if (errno == EINTR) continue;
    fLastErrno = errno;
    return TReadResult::rrError;
  }
}

void TChildProcess::RequestStop() {
  if (fStop < 0) return;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(fStop, &one, sizeof one);
}

bool TChildProcess::StopRequested() const {
  if (fStop < 0) return false;
  // A poll with no wait leaves the count in place, so asking does not use up the request.
  pollfd fd{fStop, POLLIN, 0};
  return poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN);
}

bool TChildProcess::Write(const std::string& aData) {
  if (fInput < 0) return false;
  // Writing to a pipe whose reader is gone raises SIGPIPE: block it on this
  // thread for the write and take a pending one away afterwards.
  sigset_t pipeSet, old;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  // A SIGPIPE that was pending before the write is not ours and must be left pending.
  const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
  size_t done = 0;
  bool ok = true;
  // A pipe may take only part of the data. The write blocks while the pipe is full, and a stop
  // request does not end it.
  while (done < aData.size()) {
    const ssize_t n = write(fInput, aData.data() + done, aData.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    fLastErrno = errno;
    ok = false;
    break;
  }
  if (!ok && fLastErrno == EPIPE && !wasPending) {
    const timespec zero{0, 0};
    while (sigtimedwait(&pipeSet, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }
  // Restored only after the pending signal was taken, since unblocking would deliver it.
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return ok;
}

void TChildProcess::CloseInput() { CloseFd(fInput); }

bool TChildProcess::HasEnded() {
  if (fReaped) return true;
  if (fPid <= 0) return false;
  siginfo_t info{};
  // WNOWAIT leaves the child waitable, so its pid stays reserved and WaitForExit can still fetch
  // the code.
  if (waitid(P_PID, static_cast<id_t>(fPid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    // No such child any more: someone else reaped it (SIGCHLD ignored).
    if (errno == ECHILD) return true;
    return false;
  }
  // With WNOHANG the call also succeeds while the child runs; si_pid is then 0.
  return info.si_pid == fPid;
}

bool TChildProcess::WaitForExit(int aTimeoutMs, int& aExitCode) {
  // Later calls answer from the stored code, as the system may have given the pid to another
  // process.
  if (fReaped) {
    aExitCode = fExitCode;
    return true;
  }
  if (fPid <= 0) {
    fLastErrno = ECHILD;
    return false;
  }
  const int64_t deadline = aTimeoutMs < 0 ? 0 : NowMs() + aTimeoutMs;
  for (;;) {
    int status = 0;
    // Without a limit waitpid itself blocks; with one it is asked every 5 ms. A limit of 0 still
    // asks once.
    const pid_t got = waitpid(fPid, &status, aTimeoutMs < 0 ? 0 : WNOHANG);
    if (got == fPid) {
      fReaped = true;
      fExitCode = ExitCodeOf(status);
      aExitCode = fExitCode;
      return true;
    }
    if (got < 0) {
      if (errno == EINTR) continue;
      fLastErrno = errno;
      return false;
    }
    if (aTimeoutMs >= 0 && NowMs() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool TChildProcess::Terminate(int aGraceMs) {
  if (fPid <= 0) return false;
  int code = 0;
  if (fReaped) return true;
  // The child is not reaped yet, so its group id still belongs to it.
  if (kill(-fPid, SIGTERM) != 0) kill(fPid, SIGTERM);
  // A negative grace waits without limit and so never gets to SIGKILL.
  if (WaitForExit(aGraceMs, code)) return true;
  if (kill(-fPid, SIGKILL) != 0) kill(fPid, SIGKILL);
  return WaitForExit(cDefaultTerminateGraceMs, code);
}

// The child and the stop request are left alone: it can still be waited for, and Read answers
// rrEnd unless a stop was requested.
void TChildProcess::Close() {
  CloseFd(fInput);
  CloseFd(fOutput);
}

}  // namespace vf
