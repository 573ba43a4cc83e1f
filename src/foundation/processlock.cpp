/*
 * Gives one process at a time a named lock, using an exclusive flock on a file in a given folder.
 * TryLock creates the folder and file, locks without waiting, and checks that the path still names
 * the locked file before it writes the owner's record. Unlock removes the file and then closes the
 * descriptor, which drops the lock; the destructor calls it too.
 */
#include "foundation/processlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>

#include "foundation/jsontext.h"
#include "foundation/textconv.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace vf {

namespace {

std::string UtcIsoNow() {
  const auto now = std::chrono::system_clock::now();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  // Whole seconds go to gmtime_r and the remainder is printed apart: 1500 ms after the epoch
  // becomes 1970-01-01T00:00:01.500Z.
  const time_t seconds = static_cast<time_t>(ms / 1000);
  struct tm utc;
  gmtime_r(&seconds, &utc);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms % 1000));
  return buf;
}

}  // namespace

TFileProcessLock::TFileProcessLock(std::string aBaseFolder, std::string aOwnerName, std::string aLockName)
    : FBaseFolder(std::move(aBaseFolder)), FOwnerName(std::move(aOwnerName)), FLockName(std::move(aLockName)) {}

TFileProcessLock::~TFileProcessLock() { Unlock(); }

std::string TFileProcessLock::LockFilePath() const { return JoinPath(FBaseFolder, FLockName); }

std::string TFileProcessLock::DefaultFolder() {
  const std::string runtime = RuntimeFolder();
  return runtime.empty() ? std::string() : JoinPath(JoinPath(runtime, "Quillstone"), "Vellumforge");
}

bool TFileProcessLock::TryLock() {
  if (FLocked) return true;
  try {
    // DefaultFolder answers an empty string when there is no runtime folder, and the lock is then
    // refused.
    if (FBaseFolder.empty() || !ForceFolders(FBaseFolder, 0700)) return false;
    const std::string path = LockFilePath();
    // A holder that releases removes the file; if it went between our open and
    // our lock, the lock is on a removed file and we try again.
    for (int attempt = 0; attempt < 3; ++attempt) {
      // The file is not truncated here, because another process may hold it and its record must
      // stay. O_NOFOLLOW refuses a symbolic link as the last part of the path, and O_CLOEXEC keeps
      // the descriptor, and with it the lock, out of programs started by exec.
      const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd < 0) return false;
      struct stat opened, named;
      if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
      }
      // Device and inode together identify a file, so a file removed or replaced since the open
      // fails this test.
      if (lstat(path.c_str(), &named) != 0 || named.st_ino != opened.st_ino || named.st_dev != opened.st_dev) {
        close(fd);
        continue;
      }
      const std::string text = "{\"pid\":" + std::to_string(getpid()) + ",\"owner\":" + JsonAsciiString(FOwnerName) +
                               ",\"started_utc\":" + JsonAsciiString(UtcIsoNow()) + "}";
      // Emptied first, so a shorter record leaves no tail of a longer old one.
      if (ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const bool written = pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
      }
      FStream = fd;
      FLocked = true;
      return true;
    }
  } catch (...) {
  }
  return false;
}

void TFileProcessLock::Unlock() {
  if (!FLocked) return;
  // Removed while still held, so nobody can lock the file that is going away.
  unlink(LockFilePath().c_str());
  close(FStream);
  FStream = -1;
  FLocked = false;
}

}  // namespace vf
