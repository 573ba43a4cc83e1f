// TFileProcessLock lets one process at a time own a named activity shared by
// all running instances (the problem-report uploader, for one). The lock is a
// file held with an exclusive flock while the owner runs; it also carries a
// small JSON record of the owner for people who look at it. A file left by a
// process that ended is held by nobody, so the next TryLock takes it over.
#pragma once

#include <string>

namespace vf {

class IProcessLock {
public:
  virtual ~IProcessLock() = default;
  virtual bool TryLock() = 0;
  virtual void Unlock() = 0;
  virtual bool IsLocked() const = 0;
  virtual std::string LockFilePath() const = 0;
};

class TFileProcessLock : public IProcessLock {
public:
  TFileProcessLock(std::string aBaseFolder, std::string aOwnerName, std::string aLockName);
  ~TFileProcessLock() override;
  TFileProcessLock(const TFileProcessLock&) = delete;
  TFileProcessLock& operator=(const TFileProcessLock&) = delete;

  // True when the lock is held afterwards; never raises.
  bool TryLock() override;
  // Releases the lock and removes the file; never raises.
  void Unlock() override;
  bool IsLocked() const override { return FLocked; }
  std::string LockFilePath() const override;

  // The folder for the program's lock files: $XDG_RUNTIME_DIR/Quillstone/Vellumforge,
  // empty when there is no runtime folder.
  static std::string DefaultFolder();

private:
  std::string FBaseFolder;
  std::string FOwnerName;
  std::string FLockName;
  int FStream = -1;
  bool FLocked = false;
};

}  // namespace vf
