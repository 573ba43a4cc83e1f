// vf-measure FD PROGRAM [ARG...]: runs PROGRAM as a child of its own and, once
// it has ended, writes one line "CPU-SECONDS PEAK-KB SIGNAL EXEC-ERRNO" to the
// file descriptor FD, then ends with the child's exit status (128 + signal
// when a signal ended it, 127 when it could not be started).
//
// The tests measure the programs they start through it. A child spawned
// straight from a test process carries that process's resident size in its
// peak, since the kernel keeps the high-water mark of the address space it
// replaced at exec; forked from this small program, the child's peak is its
// own.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 3) return 127;
  const int report = std::atoi(argv[1]);
  int execPipe[2];
  if (pipe2(execPipe, O_CLOEXEC) != 0) return 127;
  const pid_t pid = fork();
  if (pid < 0) return 127;
  if (pid == 0) {
    close(report);
    close(execPipe[0]);
    execvp(argv[2], argv + 2);
    const int error = errno;
    (void)!write(execPipe[1], &error, sizeof error);
    _exit(127);
  }
  close(execPipe[1]);
  int execError = 0;
  while (read(execPipe[0], &execError, sizeof execError) < 0 && errno == EINTR) {
  }
  close(execPipe[0]);
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  dprintf(report, "%.6f %ld %d %d\n", cpu, usage.ru_maxrss, signal, execError);
  close(report);
  if (signal != 0) return 128 + signal;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 127;
}
