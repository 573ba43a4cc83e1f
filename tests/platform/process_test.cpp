#include "platform/process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "support/fixtures.h"

namespace vf {
namespace {

TEST(Process, ArgumentsReachTheProgramUnchangedWithoutAShell) {
  const std::string dir = test::MakeScratchFolder("spawn");
  // A shell would expand the semicolon and the star; an argument list does not.
  const std::string odd = dir + "/a;b *";
  ASSERT_TRUE(StartDetached({"touch", odd}));
  for (int i = 0; i < 500 && !std::filesystem::exists(odd); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(std::filesystem::exists(odd));
  EXPECT_FALSE(StartDetached({"no-such-program-here"}));
  EXPECT_EQ(FindProgram("no-such-program-here"), "");
}

// Everything the child writes until its output ends.
std::string ReadAll(TChildProcess& aChild) {
  std::string all, chunk;
  while (aChild.Read(chunk, 4096, 5000) == TChildProcess::TReadResult::rrData) all += chunk;
  return all;
}

TEST(ChildProcess, OutputAndErrorsShareOnePipeAndTheExitCodeComesBack) {
  TChildProcess child;
  // The semicolon and star are plain text for the program: no shell between.
  ASSERT_EQ(child.Start("/bin/sh", {"-c", "printf '%s|' \"$0\" \"$1\"; printf err >&2; exit 7", "a;b *", "c d"}), 0);
  EXPECT_EQ(ReadAll(child), "a;b *|c d|err");
  int code = -1;
  ASSERT_TRUE(child.WaitForExit(5000, code));
  EXPECT_EQ(code, 7);
}

TEST(ChildProcess, StartFailuresGiveTheSystemReason) {
  const test::TScratch dir("childstart");
  const std::string plain = dir.fPath + "/plain";
  test::WriteFileBytes(plain, {'x'});
  struct TCase {
    std::string Program;
    int Error;
  };
  const TCase cases[] = {
      {"sh", ENOENT},  // a bare name is never looked up in the current folder
      {dir.fPath + "/missing", ENOENT},
      {plain, EACCES},
  };
  for (const auto& c : cases) {
    TChildProcess child;
    EXPECT_EQ(child.Start(c.Program, {}), c.Error) << c.Program;
    EXPECT_FALSE(child.Started());
  }
}

TEST(ChildProcess, InputReachesTheChildAndWritingToAnEndedChildFailsQuietly) {
  TChildProcess cat;
  ASSERT_EQ(cat.Start("/bin/cat", {}), 0);
  ASSERT_TRUE(cat.Write("abc"));
  cat.CloseInput();
  EXPECT_EQ(ReadAll(cat), "abc");
  int code = -1;
  ASSERT_TRUE(cat.WaitForExit(5000, code));
  EXPECT_EQ(code, 0);

  TChildProcess done;
  ASSERT_EQ(done.Start("/bin/true", {}), 0);
  ASSERT_TRUE(done.WaitForExit(5000, code));
  // The reader is gone: no SIGPIPE ends this process, the write just fails.
  EXPECT_FALSE(done.Write(std::string(200000, 'x')));
}

TEST(ChildProcess, AStopRequestWakesTheReaderAndTerminateEndsTheGroup) {
  TChildProcess child;
  const test::TScratch dir("childstop");
  ASSERT_EQ(child.Start("/bin/sleep", {"30"}, dir.fPath), 0);
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    child.RequestStop();
  });
  std::string chunk;
  EXPECT_EQ(child.Read(chunk, 100, -1), TChildProcess::TReadResult::rrStopped);
  stopper.join();
  EXPECT_EQ(child.Read(chunk, 100, -1), TChildProcess::TReadResult::rrStopped);
  EXPECT_FALSE(child.HasEnded());
  ASSERT_TRUE(child.Terminate(5000));
  int code = -1;
  ASSERT_TRUE(child.WaitForExit(0, code));
  EXPECT_EQ(code, 128 + SIGTERM);

  // A child that ignores SIGTERM (and so does what it starts) gets SIGKILL.
  TChildProcess stubborn;
  ASSERT_EQ(stubborn.Start("/bin/sh", {"-c", "trap '' TERM; printf ready; sleep 30; true"}), 0);
  ASSERT_EQ(stubborn.Read(chunk, 100, 5000), TChildProcess::TReadResult::rrData);
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(stubborn.Terminate(200));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
  ASSERT_TRUE(stubborn.WaitForExit(0, code));
  EXPECT_EQ(code, 128 + SIGKILL);
  // The sleep went with the group, so nothing holds the output open.
  EXPECT_EQ(stubborn.Read(chunk, 100, 2000), TChildProcess::TReadResult::rrEnd);
}

// The targets of this process's open descriptors ("pipe:[123]", ...).
std::set<std::string> OpenDescriptorTargets() {
  std::set<std::string> targets;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const auto target = std::filesystem::read_symlink(entry.path(), error);
    if (!error) targets.insert(target.string());
  }
  return targets;
}

TEST(ChildProcess, NoDescriptorOfOursLeaksIntoAChild) {
  const auto before = OpenDescriptorTargets();
  TChildProcess other;  // its pipes and stop event must not reach the next child
  ASSERT_EQ(other.Start("/bin/cat", {}), 0);
  TChildProcess child;
  ASSERT_EQ(child.Start("/bin/sh", {"-c", "for f in /proc/$$/fd/*; do [ \"${f##*/}\" -gt 2 ] && readlink \"$f\"; done; true"}), 0);
  const std::string links = ReadAll(child);
  size_t ours = 0;
  for (const auto& target : OpenDescriptorTargets())
    if (!before.count(target)) {
      ++ours;
      EXPECT_EQ(links.find(target), std::string::npos) << target << " in\n" << links;
    }
  EXPECT_GE(ours, 3u);  // the pipes of both children and a stop event
}

}  // namespace
}  // namespace vf
