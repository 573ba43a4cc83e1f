// The desktop trash: a file moved there keeps its contents under a name no
// other trashed file has, beside an info file with its old place (percent
// encoded) and the deletion time; what cannot go there stays in place.
#include "platform/trash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <system_error>

#include "support/fixtures.h"

namespace vf {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, so a missing
// one shows up as a difference in the text.
std::string TrashedText(const std::string& aPath) {
  std::ifstream in(aPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Trash, FilesGoThereWithTheirInfoUnderFreeNames) {
  const std::string dir = test::MakeScratchFolder("trash");
  const std::string trash = dir + "/Trash";
  fs::create_directories(dir + "/fonts");
  const std::string font = dir + "/fonts/My Font-Bold.ttf";
  // The same name is trashed twice. The second round finds it taken and gets a number before the
  // extension, with the first file left as it was.
  for (const char* content : {"first", "second"}) {
    { std::ofstream(font) << content; }
    const std::string moved = MoveFileToTrash(font, trash);
    EXPECT_FALSE(fs::exists(font));
    EXPECT_EQ(TrashedText(moved), content);
  }
  EXPECT_EQ(TrashedText(trash + "/files/My Font-Bold.ttf"), "first");
  EXPECT_EQ(TrashedText(trash + "/files/My Font-Bold.2.ttf"), "second");
  const std::string info = TrashedText(trash + "/info/My Font-Bold.2.ttf.trashinfo");
  const std::string head = "[Trash Info]\nPath=" + TrashInfoPath(font) + "\nDeletionDate=";
  EXPECT_EQ(info.substr(0, head.size()), head) << info;
  // The min keeps substr from throwing when the info is shorter than the head; the empty rest then
  // fails the pattern instead.
  EXPECT_TRUE(std::regex_match(info.substr(std::min(head.size(), info.size())),
                               std::regex("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n")))
      << info;
  EXPECT_NE(TrashInfoPath(font).find("/My%20Font-Bold.ttf"), std::string::npos);
  // Escapes work on UTF-8 bytes, so one e-acute becomes %C3%A9. Slashes stay, and the percent sign
  // itself becomes %25.
  EXPECT_EQ(TrashInfoPath("/a/\xC3\xA9t\xC3\xA9 100%.otf"), "/a/%C3%A9t%C3%A9%20100%25.otf");
  EXPECT_EQ(fs::status(trash + "/files").permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(Trash, WhatCannotGoThereStaysAndLeavesNoInfo) {
  const std::string dir = test::MakeScratchFolder("trash-refused");
  const std::string trash = dir + "/Trash";
  EXPECT_THROW(MoveFileToTrash(dir + "/missing.ttf", trash), std::system_error);
  fs::create_directories(dir + "/folder");
  EXPECT_THROW(MoveFileToTrash(dir + "/folder", trash), std::system_error) << "folders are not taken";
  EXPECT_TRUE(fs::exists(dir + "/folder"));
  { std::ofstream(dir + "/target.ttf") << "x"; }
  fs::create_symlink(dir + "/target.ttf", dir + "/link.ttf");
  // The link itself is refused, and the file it points to must stay as well.
  EXPECT_THROW(MoveFileToTrash(dir + "/link.ttf", trash), std::system_error) << "no link followed";
  EXPECT_TRUE(fs::exists(dir + "/target.ttf"));
  // A refused move may or may not have created the folder; either will do, as long as no info file
  // is left in it.
  if (fs::exists(trash + "/info")) {
    EXPECT_TRUE(fs::is_empty(trash + "/info"));
  }
}

}  // namespace
}  // namespace vf
