// Font collections with 10,000 member offsets, made by a script at test
// time: all of them at one small font (41 KB), or 10,000 offset tables of
// their own sharing one font's tables with names of 15,000 characters
// (1.8 MB). The installed-font scan and File > Open of every member end
// within a second and 256 MB, the scan refusing with a message naming the
// file; the file stays as it was. A collection of a few hundred members
// lists them all with a registry name of bounded length.
#include <gtest/gtest.h>
#include "vfpaths.h"

#include <iostream>
#include <string>
#include <vector>

#include "sfnt/truetypecollection.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf::test {
namespace hostilecollections {

constexpr double kMaxSeconds = 1.0;
constexpr long kMaxPeakKB = 256 * 1024;

std::string Driver() { return std::string(VF_BINARY_TESTS_DIR) + "/vf-fontio"; }

bool MakeCollection(const std::string& aKind, const std::string& aFile, int aCount) {
  const TProcessResult made =
      RunProcess({DebianPython(), FixturePath("hostile_collections.py"), aKind, aFile, std::to_string(aCount)});
  EXPECT_EQ(made.ExitCode, 0) << made.Errors;
  return made.ExitCode == 0;
}

TEST(HostileCollections, TenThousandMembersAreScannedAndOpenedWithinBounds) {
  TScratch scratch("hostile_collections");
  const struct {
    const char* fKind;
    int fScanExit;       // the scan refuses: the members read one name table 10,000 times
    const char* fOpened; // File > Open of every member: each distinct member once, 64 at most
  } cases[] = {
      {"same", 1, "documents: 1\n"},
      {"names", 1, "documents: 64\n"},
  };
  for (const auto& c : cases) {
    const std::string file = scratch.fPath + "/" + c.fKind + ".ttc";
    ASSERT_TRUE(MakeCollection(c.fKind, file, 10000));
    const std::vector<uint8_t> before = ReadFileBytes(file);
    const TProcessResult scan = RunProcess({Driver(), "scan", file});
    EXPECT_EQ(scan.ExitCode, c.fScanExit) << c.fKind << ": " << scan.Errors;
    EXPECT_NE(scan.Errors.find(file + ": The collection's 10000 fonts read their names more often"),
              std::string::npos)
        << scan.Errors;
    const TProcessResult open = RunProcess({Driver(), "open-all", file});
    EXPECT_EQ(open.ExitCode, 0) << c.fKind << ": " << open.Errors;
    EXPECT_NE(open.Output.find(c.fOpened), std::string::npos) << c.fKind << ": " << open.Output;
    for (const TProcessResult* r : {&scan, &open}) {
      EXPECT_EQ(r->TermSignal, 0) << c.fKind;
      EXPECT_LT(r->CpuSeconds, kMaxSeconds) << c.fKind;
      EXPECT_LT(r->PeakResidentKB, kMaxPeakKB) << c.fKind;
    }
    std::cout << c.fKind << ": " << before.size() << " bytes; scan " << scan.CpuSeconds << " s, "
              << scan.PeakResidentKB << " KB; open " << open.CpuSeconds << " s, " << open.PeakResidentKB << " KB\n";
    EXPECT_TRUE(ReadFileBytes(file) == before) << c.fKind;
  }
}

TEST(HostileCollections, ManyMembersAreListedWithABoundedRegistryName) {
  TScratch scratch("hostile_collections_list");
  const std::string file = scratch.fPath + "/same.ttc";
  ASSERT_TRUE(MakeCollection("same", file, 400));
  TTrueTypeCollection collection;
  collection.ExtractFontInfoFromFile(file);
  ASSERT_EQ(collection.TheGeneralFontInfoList.Count(), 400);
  const std::string& registry = collection.TheGeneralFontInfoList.GetGeneralFontInfo(399).FontNameForRegistry();
  EXPECT_EQ(registry.rfind("Hostile Same Regular & Hostile Same Regular & ", 0), 0u) << registry.substr(0, 100);
  EXPECT_EQ(registry.size() - registry.rfind(" (TrueType)"), 11u);
  EXPECT_LE(registry.size(), 4096u + 11u);
  // Cut at a member's end: the names before the suffix are whole.
  EXPECT_EQ(registry.find(" & (TrueType)"), std::string::npos);
  EXPECT_EQ(registry.substr(registry.size() - 11 - 20, 20), "Hostile Same Regular");
}

}  // namespace hostilecollections
}  // namespace vf::test
