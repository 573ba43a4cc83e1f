/*
 * Checks that a lock file shuts out other processes as well as other lock objects, records its
 * holder as JSON and disappears on Unlock. Attempts from another process are made by a forked
 * child, which hands its answer back through its exit code. Leftover files and symbolic links at
 * the lock's path are covered too.
 */
#include "foundation/processlock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "support/fixtures.h"

namespace vf {
namespace {

// Whether another process can take the lock at aFolder/aName (it tries once and ends).
bool OtherProcessCanLock(const std::string& aFolder, const std::string& aName) {
  const pid_t child = fork();
  if (child == 0) {
    TFileProcessLock lock(aFolder, "Other", aName);
    // _exit ends the child without running destructors or the exit handlers copied from the test
    // process. Code 0 means the lock was taken.
    _exit(lock.TryLock() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(ProcessLock, OneProcessAtATimeHoldsTheLock) {
  const std::string dir = test::MakeScratchFolder("lock") + "/run/Quillstone";
  TFileProcessLock lock(dir, "Vellumforge", "error_uploader.lock");
  EXPECT_EQ(lock.LockFilePath(), dir + "/error_uploader.lock");
  ASSERT_TRUE(lock.TryLock());
  // Asking again through the object that holds the lock succeeds, while a second object in the
  // same process is refused.
  ASSERT_TRUE(lock.TryLock());
  EXPECT_FALSE(OtherProcessCanLock(dir, "error_uploader.lock"));
  TFileProcessLock sameProcess(dir, "Second", "error_uploader.lock");
  EXPECT_FALSE(sameProcess.TryLock());

  const auto record = nlohmann::ordered_json::parse(test::ReadFileText(lock.LockFilePath()));
  EXPECT_EQ(record["pid"], getpid());
  EXPECT_EQ(record["owner"], "Vellumforge");
  const std::string started = record["started_utc"];
  EXPECT_EQ(started.size(), std::string("2026-01-02T03:04:05.678Z").size());
  EXPECT_EQ(started[10], 'T');
  EXPECT_EQ(started.back(), 'Z');
  EXPECT_EQ(test::ReadFileText(lock.LockFilePath()).rfind("{\"pid\":", 0), 0u);

  lock.Unlock();
  EXPECT_FALSE(std::filesystem::exists(lock.LockFilePath()));
  EXPECT_TRUE(OtherProcessCanLock(dir, "error_uploader.lock"));
}

TEST(ProcessLock, AStaleLockFileIsTakenOverAndRewritten) {
  const std::string dir = test::MakeScratchFolder("stale-lock");
  // The leftover text is not JSON, and 0xFF is not valid UTF-8, so a takeover cannot depend on
  // parsing the old content.
  std::ofstream(dir + "/job.lock") << "left behind by a crashed run \xFF";
  TFileProcessLock lock(dir, "Caf\xC3\xA9\n", "job.lock");
  ASSERT_TRUE(lock.TryLock());
  const std::string text = test::ReadFileText(dir + "/job.lock");
  EXPECT_NE(text.find("\"owner\":\"Caf\\u00e9\\u000a\""), std::string::npos) << text;
  EXPECT_NO_THROW(nlohmann::json::parse(text));
}

TEST(ProcessLock, ALinkInPlaceOfTheFileIsNotFollowed) {
  const std::string dir = test::MakeScratchFolder("link-lock");
  std::ofstream(dir + "/precious") << "keep";
  std::filesystem::create_symlink(dir + "/precious", dir + "/job.lock");
  TFileProcessLock lock(dir, "Vellumforge", "job.lock");
  // Writing through the link would destroy the file it points to, so the attempt must fail and
  // leave "keep" in place.
  EXPECT_FALSE(lock.TryLock());
  EXPECT_EQ(test::ReadFileText(dir + "/precious"), "keep");
}

}  // namespace
}  // namespace vf
