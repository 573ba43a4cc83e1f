/*
 * Checks how version details are read from a version resource and how dotted version strings are
 * compared. Most resource tests build a TVersionResource in memory and pass it to
 * ReadFileVersionInfo for the short record, or to ReadVersionInfo, which fills a caller's record
 * and reports success. The program's own file then goes through the same fields, so its
 * expectations depend on the version built into the test binary.
 */
#include "app/versioninfo.h"

#include <gtest/gtest.h>

#include "app/updateutils.h"

namespace vf {
namespace {

// The block key is the translation pair in hex: language 0x0409, then code page 1252 as 04E4. The
// two must agree for the strings to be found.
TVersionResource ResourceWithFileVersion(const std::string& aFileVersion) {
  TVersionResource r;
  r.Translations = {{0x0409, 1252}};
  r.StringBlocks["040904E4"] = {{"ProductName", "Vellumforge"}, {"ProductVersion", "15.0"},
                                {"FileVersion", aFileVersion}};
  return r;
}

TEST(VersionInfo, FileVersionSplitsIntoVersionWithoutBuildAndBuild) {
  struct Case {
    const char* fFileVersion;
    const char* fWithoutBuild;
    const char* fBuild;
  };
  // A zero third number is dropped from the version without build, while a nonzero one stays. With
  // only two numbers the build is empty.
  for (const Case& c : {Case{"15.0.0.1234", "15.0", "1234"}, Case{"15.0.2.1234", "15.0.2", "1234"},
                        Case{"15.1", "15.1", ""}}) {
    const TVersionResource r = ResourceWithFileVersion(c.fFileVersion);
    const TFileVersionInfo info = ReadFileVersionInfo(&r);
    EXPECT_EQ(info.FileVersionWithoutBuild, c.fWithoutBuild) << c.fFileVersion;
    EXPECT_EQ(info.FileBuildVersion, c.fBuild) << c.fFileVersion;
    EXPECT_EQ(info.FullProductName, "Vellumforge 15.0");
  }
}

TEST(VersionInfo, WithoutTheUSEnglishBlockOnlyTheFullRecordHasStrings) {
  TVersionResource r;
  r.FileVersion = {15, 0, 0, 77};
  r.Translations = {{0x0407, 1252}};
  r.StringBlocks["040704E4"] = {{"ProductName", "Vellumforge"}, {"CompanyName", "Quillstone"}, {"Comments", ""}};
  const TFileVersionInfo fixed = ReadFileVersionInfo(&r);
  EXPECT_EQ(fixed.ProductName, "");
  EXPECT_EQ(fixed.FileVersion, "");
  // Name and version are joined by a space, which remains when both are empty.
  EXPECT_EQ(fixed.FullProductName, " ");

  TVersionInfo full;
  full.Comments = "kept";
  ASSERT_TRUE(ReadVersionInfo(&r, full));
  EXPECT_EQ(full.ProductName, "Vellumforge");
  EXPECT_EQ(full.CompanyName, "Quillstone");
  EXPECT_EQ(full.Comments, "kept");          // an empty value replaces nothing
  EXPECT_EQ(full.FileVersion, "15.0.0.77");  // from the fixed part
  EXPECT_EQ(full.FileVersionEx.Version(), (uint64_t{15} << 48) | 77);
}

TEST(VersionInfo, FlagsCountOnlyWhereTheMaskHasThem) {
  TVersionResource r = ResourceWithFileVersion("1.2.3.4");
  r.FileFlags = 1 | 2 | 32;
  // Bit 2 is set but not masked, and bit 4 is masked but not set, so neither counts.
  r.FileFlagsMask = 1 | 4 | 32;
  TVersionInfo v;
  ASSERT_TRUE(ReadVersionInfo(&r, v));
  EXPECT_TRUE(v.FileFlagsEx.Debug);
  EXPECT_FALSE(v.FileFlagsEx.PreRelease);
  EXPECT_FALSE(v.FileFlagsEx.Patched);
  EXPECT_TRUE(v.FileFlagsEx.SpecialBuild);
  r.FixedPartSize = 50;
  EXPECT_FALSE(ReadVersionInfo(&r, v));
  EXPECT_FALSE(ReadVersionInfo(static_cast<const TVersionResource*>(nullptr), v));
}

TEST(VersionInfo, TheProgramsOwnFileCarriesTheBuildVersion) {
  const TFileVersionInfo& own = ProgramFileVersionInfo();
  EXPECT_EQ(own.ProductName, "Vellumforge");
  EXPECT_EQ(own.FileVersionWithoutBuild, "15.0");
  EXPECT_EQ(own.FileVersion, "15.0.0." + own.FileBuildVersion);
  EXPECT_EQ(own.FullProductName, "Vellumforge " + own.Version);
  EXPECT_EQ(ProgramVersionInfo().FileVersionEx.Major, 15);
  // Another file has no version information.
  TVersionInfo other;
  EXPECT_FALSE(ReadVersionInfo("/bin/sh", other));
  EXPECT_EQ(ReadFileVersionInfo("/bin/sh").FullProductName, " ");
}

TEST(UpdateUtils, VersionComparison) {
  struct Case {
    const char* fLeft;
    const char* fRight;
    int fResult;
  };
  // Numbers missing from the shorter string do not count against it, so 15.0 equals 15.0.0.1234. A
  // part that is not a number, is empty or is too large ranks below 0 or 1 here.
  for (const Case& c : {Case{"15.1", "15.0.0.1234", 1}, Case{"15.0", "15.0.0.1234", 0},
                        Case{"15.0.0.1233", "15.0.0.1234", -1}, Case{"15.10", "15.9", 1},
                        Case{"x.1", "0.1", -1}, Case{"15..1", "15.0.1", -1}, Case{"", "", 0},
                        Case{"99999999999.0", "1.0", -1}}) {
    EXPECT_EQ(CompareVersionStrings(c.fLeft, c.fRight), c.fResult) << c.fLeft << " vs " << c.fRight;
    // Swapping the arguments must flip the sign.
    EXPECT_EQ(CompareVersionStrings(c.fRight, c.fLeft), -c.fResult) << c.fRight << " vs " << c.fLeft;
  }
  EXPECT_TRUE(IsNewerThanProgram("15.1"));
  EXPECT_FALSE(IsNewerThanProgram("15.0"));
  EXPECT_FALSE(IsNewerThanProgram("14.9.9.9"));
}

}  // namespace
}  // namespace vf
