/*
 * Checks the file helpers against the real file system, each test in a scratch folder of its own.
 * Most tests write some files, run one operation and then look at both the contents and the
 * folder's entries, because a stray temporary file counts as a failure too. Failure cases also
 * check that what stood there before is still intact. The batch test is the longest: it follows a
 * writer through its writes, its commit, its destruction and a commit that fails.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/folders.h"
#include "support/fixtures.h"

namespace vf {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing file and an empty one look
// the same here.
std::string ReadText(const std::string& aPath) {
  std::ifstream in(aPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Files, WritingReplacesTheTargetThroughATemporaryFileBesideIt) {
  const std::string dir = test::MakeScratchFolder("replace");
  const std::string target = dir + "/settings.json";
  WriteFileReplacing(target, "old");
  WriteFileReplacing(target, "new");
  EXPECT_EQ(ReadText(target), "new");
  // The iterator also returns names that start with a dot, so a hidden temporary file would make
  // this 2.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "no temporary file left";
}

TEST(Files, AFailedReplacementKeepsTheOldTargetAndNoTemporaryFile) {
  const std::string dir = test::MakeScratchFolder("replace-fail");
  // A folder that holds files cannot be renamed over: the last step fails.
  const std::string target = dir + "/fonts";
  fs::create_directories(target);
  WriteFileReplacing(target + "/kept.ttf", "old");
  // The new contents can be written beside the target without trouble; only putting them in its
  // place fails. The temporary file therefore exists by then and has to be removed on the way out,
  // which the count of 1 below confirms.
  EXPECT_THROW(WriteFileReplacing(target, "new"), std::system_error);
  EXPECT_EQ(ReadText(target + "/kept.ttf"), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST(Files, MovingOverADestinationLeavesOnlyTheNewFile) {
  const std::string dir = test::MakeScratchFolder("move");
  WriteFileReplacing(dir + "/a", "new");
  WriteFileReplacing(dir + "/b", "old");
  MoveFileReplacing(dir + "/a", dir + "/b");
  EXPECT_FALSE(FileExists(dir + "/a"));
  EXPECT_EQ(ReadText(dir + "/b"), "new");
  // A missing source raises an error and must not cost the destination its contents.
  EXPECT_THROW(MoveFileReplacing(dir + "/missing", dir + "/b"), std::system_error);
  EXPECT_EQ(ReadText(dir + "/b"), "new");
}

TEST(Files, ExclusiveCreationRefusesExistingFilesAndLinks) {
  const std::string dir = test::MakeScratchFolder("exclusive");
  // Mode 0600 has no group or other bits, so a usual umask such as 022 leaves it unchanged and the
  // exact comparison below holds.
  const int fd = CreateExclusiveFile(dir + "/report", 0600);
  ASSERT_GE(fd, 0);
  close(fd);
  struct stat st;
  ASSERT_EQ(stat((dir + "/report").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_LT(CreateExclusiveFile(dir + "/report"), 0);
  // The link dangles: its target does not exist. An open that followed it would create
  // "elsewhere", so creation has to fail on the link itself.
  ASSERT_EQ(symlink((dir + "/elsewhere").c_str(), (dir + "/link").c_str()), 0);
  EXPECT_LT(CreateExclusiveFile(dir + "/link"), 0);
  EXPECT_FALSE(fs::exists(dir + "/elsewhere"));
}

TEST(Files, PrivateFoldersAreMadeWithMode0700AndLinksAreRefused) {
  const std::string dir = test::MakeScratchFolder("private");
  ASSERT_TRUE(ForcePrivateFolder(dir + "/a/b/errors"));
  struct stat st;
  ASSERT_EQ(stat((dir + "/a/b/errors").c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Loosens the existing folder, so the next call has to tighten it again and not just find it
  // there. That call also passes a trailing slash.
  chmod((dir + "/a/b/errors").c_str(), 0755);
  ASSERT_TRUE(ForcePrivateFolder(dir + "/a/b/errors/"));
  ASSERT_EQ(stat((dir + "/a/b/errors").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The link leads to a real folder of the same user and is still refused.
  ASSERT_EQ(symlink((dir + "/a").c_str(), (dir + "/linked").c_str()), 0);
  EXPECT_FALSE(ForcePrivateFolder(dir + "/linked"));
}

TEST(Files, Md5OfAFileMatchesTheKnownDigest) {
  const std::string dir = test::MakeScratchFolder("md5");
  WriteFileReplacing(dir + "/abc", "abc");
  EXPECT_EQ(FileMd5Hex(dir + "/abc"), "900150983cd24fb0d6963f7d28e17f72");
  // A file that cannot be read gives an empty string, not an exception.
  EXPECT_EQ(FileMd5Hex(dir + "/missing"), "");
}

TEST(Files, ABatchWritesNewFilesReplacesChangedOnesAndLeavesTheSameAlone) {
  const std::string dir = test::MakeScratchFolder("batch");
  WriteFileReplacing(dir + "/same", "same");
  WriteFileReplacing(dir + "/changed", "old");
  WriteFileReplacing(dir + "/elsewhere", "not to be written through");
  ASSERT_EQ(symlink((dir + "/elsewhere").c_str(), (dir + "/link").c_str()), 0);
  // A temporary a killed writer left behind, and one another writer holds.
  WriteFileReplacing(dir + "/.changed.Ab12Cd", "stale");
  std::string heldName;
  // The descriptor stays open until the temporaries have been counted, which marks this file as
  // still in use, unlike the stale one above. Closing it earlier would blur the difference under
  // test.
  const int held = CreateTempFileFor(dir + "/same", heldName);
  ASSERT_GE(held, 0);
  struct stat before {};
  // Remembers the inode. Replacing a file by renaming another over it changes the inode even if
  // the contents are equal, so this shows a needless rewrite that reading the text would miss.
  ASSERT_EQ(stat((dir + "/same").c_str(), &before), 0);
  {
    TFileBatchWriter writer;
    writer.Write(dir + "/new", "new");
    writer.Write(dir + "/same", "same");
    writer.Write(dir + "/changed", "new contents");
    writer.Write(dir + "/link", "a file now");
    // Replacements wait for the commit; the new file is there at once.
    EXPECT_EQ(ReadText(dir + "/changed"), "old");
    EXPECT_EQ(ReadText(dir + "/new"), "new");
    writer.Commit();
  }
  EXPECT_EQ(ReadText(dir + "/changed"), "new contents");
  EXPECT_EQ(ReadText(dir + "/link"), "a file now");
  // The link itself was replaced by a regular file, and the file it pointed to kept its contents.
  EXPECT_FALSE(fs::is_symlink(dir + "/link"));
  EXPECT_EQ(ReadText(dir + "/elsewhere"), "not to be written through");
  struct stat after {};
  ASSERT_EQ(stat((dir + "/same").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "an unchanged file is left as it is";
  EXPECT_FALSE(fs::exists(dir + "/.changed.Ab12Cd"));
  int temporaries = 0;
  // Adds 1 for each name that starts with a dot. The stale file is gone by now, so just the held
  // one remains.
  for (const auto& entry : fs::directory_iterator(dir)) temporaries += entry.path().filename().string()[0] == '.';
  EXPECT_EQ(temporaries, 1) << "only the held one";
  close(held);
  // A batch that ends without Commit still replaces what it wrote.
  {
    // The inner scope matters: the destructor at its end does the replacing, before the file is
    // read again.
    TFileBatchWriter writer;
    writer.Write(dir + "/changed", "again");
  }
  EXPECT_EQ(ReadText(dir + "/changed"), "again");
  // A target that cannot be replaced raises on Commit and keeps its place.
  fs::create_directories(dir + "/folder/inside");
  TFileBatchWriter writer;
  writer.Write(dir + "/folder", "not a folder");
  // A file cannot be renamed over a folder that has entries, so the error comes from the commit;
  // the Write before it succeeded.
  EXPECT_THROW(writer.Commit(), std::system_error);
  EXPECT_TRUE(fs::is_directory(dir + "/folder/inside"));
  // Here the parent folder is missing, so Write itself fails and does not wait for a commit.
  EXPECT_THROW(writer.Write(dir + "/missing/x", "x"), std::system_error);
}

}  // namespace
}  // namespace vf
