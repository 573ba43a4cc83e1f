// Stores built from the deltas of Inter's GDEF (GPOS kerning and anchors) and
// HVAR stores and from random items, compared with what fontTools'
// OnlineVarStoreBuilder makes of the same items, and decoded by fontTools.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "foundation/stream.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "variation/itemvariationbuild.h"
#include "variation/variationaxes.h"

namespace vf {
namespace {

// A separator at the end adds no empty part, and an empty text gives no parts at all. An empty
// part in the middle is kept, and the number parsing in ReadProblem would throw on it.
std::vector<std::string> Split(const std::string& aText, char aSeparator) {
  std::vector<std::string> parts;
  std::stringstream in(aText);
  for (std::string part; std::getline(in, part, aSeparator);) parts.push_back(part);
  return parts;
}

// The first list of an item holds indices into fRegions and the second the delta for each, so both
// must be equally long.
struct TProblem {
  TVariationAxes fAxes;
  std::vector<std::unique_ptr<TVariationRegion>> fRegions;
  std::vector<std::pair<std::vector<int>, std::vector<int32_t>>> fItems;
};

// Each line is a kind and up to two fields. "A 2" adds two axes, "R" gives one region as
// start,peak,end per axis with semicolons between the axes, and "I 0,2 5,-3" is an item with 5 in
// region 0 and -3 in region 2. Regions are numbered in the order of their lines. A file that
// cannot be opened yields no items, which the caller checks for.
void ReadProblem(const std::string& aPath, TProblem& aProblem) {
  std::ifstream in(aPath);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string kind, a, b;
    fields >> kind >> a >> b;
    if (kind == "A") {
      for (int i = std::stoi(a); i > 0; --i) aProblem.fAxes.AddVariationAxis();
    } else if (kind == "R") {
      TVarTuple start, peak, end;
      for (const std::string& axis : Split(a, ';')) {
        const auto v = Split(axis, ',');
        start.Add(std::stod(v[0])), peak.Add(std::stod(v[1])), end.Add(std::stod(v[2]));
      }
      aProblem.fRegions.push_back(std::make_unique<TVariationRegion>(start, peak, end));
    } else if (kind == "I") {
      auto& item = aProblem.fItems.emplace_back();
      // A dash stands for an empty list, since an empty field could not be read by the whitespace
      // split above. The item is still added, so positions keep matching the file.
      if (a != "-")
        for (const auto& v : Split(a, ',')) item.first.push_back(std::stoi(v));
      if (b != "-")
        for (const auto& v : Split(b, ',')) item.second.push_back(std::stoi(v));
    }
  }
}

std::string RunPeer(const std::vector<std::string>& aArgs) {
  const std::vector<uint8_t> script = test::ReadFileBytes(test::FixturePath("varstorebuild_peer.py"));
  const test::TProcessResult r = test::RunPython(std::string(script.begin(), script.end()), aArgs);
  // A failure is recorded but does not stop the function, as gtest's ASSERT macros can only be
  // used where nothing is returned.
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  return r.Output;
}

// Builds the store of the problem in aData the way an exporter does, and
// checks it against fontTools.
void CompareWithPeer(const std::string& aData, const std::string& aFolder) {
  TProblem problem;
  ReadProblem(aData, problem);
  ASSERT_FALSE(problem.fItems.empty());
  TItemVariationStore store;
  // Pointers are kept instead of values because the indices are read only after the collected
  // entries have been processed.
  std::vector<const TVarValueRecord*> records;
  for (const auto& [regions, deltas] : problem.fItems) {
    auto entry = std::make_unique<TItemVariationOptimizeEntry>();
    // Zero deltas are left out, but an entry is collected even when it ends up empty, so the
    // records stay in step with the items.
    for (size_t i = 0; i < regions.size(); ++i)
      if (deltas[i] != 0) entry->AddDelta(store.ForceRegion(*problem.fRegions[static_cast<size_t>(regions[i])]), deltas[i]);
    records.push_back(&store.CollectVariation(std::move(entry)).ValueRecord());
  }
  // This has to follow the last CollectVariation and come before the store is saved and the record
  // indices are written.
  store.ProcessCollectedEntries();
  TMemoryStream bytes;
  store.SaveToStream(bytes, problem.fAxes);
  bytes.SaveToFile(aFolder + "/store.bin");
  {
    // The enclosing block closes the file, so its contents are on disk before the Python process
    // reads them.
    std::ofstream out(aFolder + "/records.txt");
    for (const TVarValueRecord* r : records) out << r->deltaSetOuterIndex << ' ' << r->deltaSetInnerIndex << '\n';
  }
  const int64_t peerSize = std::stoll(RunPeer({"size", aData}));
  // A smaller store than the peer's is accepted; only a larger one fails.
  EXPECT_LE(bytes.Size(), peerSize) << aData;
  EXPECT_EQ(RunPeer({"check", aData, aFolder + "/store.bin", aFolder + "/records.txt"}),
            "ok " + std::to_string(problem.fItems.size()) + "\n");
  std::cout << "[ store size ] " << aData << ": " << bytes.Size() << " bytes, fontTools " << peerSize << "\n";
}

struct TInterCase {
  const char* fFont;
  const char* fTable;
};

class ItemVariationBuildInter : public testing::TestWithParam<TInterCase> {};

TEST_P(ItemVariationBuildInter, NoLargerThanFontToolsAndDecodedAlike) {
  const std::string font = test::SystemFont(std::string("truetype/inter-vf/") + GetParam().fFont);
  // A machine without the font reports the case as skipped and not as failed.
  if (font.empty()) GTEST_SKIP() << "Inter is not installed";
  const std::string folder = test::MakeScratchFolder(std::string("varstorebuild_") + GetParam().fTable);
  const std::string data = folder + "/items.txt";
  RunPeer({"inter", font, GetParam().fTable, data});
  CompareWithPeer(data, folder);
}

INSTANTIATE_TEST_SUITE_P(Stores, ItemVariationBuildInter,
                         testing::Values(TInterCase{"Inter.var.ttf", "GDEF"}, TInterCase{"Inter.var.ttf", "HVAR"},
                                         TInterCase{"InterDisplay.var.ttf", "GDEF"},
                                         TInterCase{"Inter-roman.var.ttf", "HVAR"}));

// The default run takes the first 1,500 of the 6,000 random items of each
// kind; VF_FULL_SWEEP=1 takes them all.
TEST(ItemVariationBuildRandom, NoLargerThanFontToolsAndDecodedAlike) {
  // Only the presence of the variable counts, so even an empty value selects the full run.
  const std::string count = std::getenv("VF_FULL_SWEEP") ? "6000" : "1500";
  for (const char* sparse : {"0", "1"}) {
    const std::string folder = test::MakeScratchFolder(std::string("varstorebuild_random") + sparse);
    const std::string data = folder + "/items.txt";
    RunPeer({"random", "7", sparse, data, count});
    // A failed ASSERT in there leaves that function only, so the loop still goes on to the other
    // kind.
    CompareWithPeer(data, folder);
  }
}

}  // namespace
}  // namespace vf
