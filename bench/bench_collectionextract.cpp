// Every member of Noto Sans CJK Regular's collection (ten members sharing
// about 16 MB of CFF outlines) written as a single font into a scratch
// folder: the collection reader the extraction wizard's worker runs, and
// fontTools' TTCollection writing the same members in the same run (manual
// time of its own work). The counters give the members and bytes written.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "benchpeer.h"
#include "sfnt/truetypecollection.h"
#include "support/fixtures.h"

namespace {

using namespace vf;

const char* const kExtractBenchCollection = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
const char* const kExtractBenchPrefix = "NotoSansCJK-Regular_";

int64_t ExtractBenchFolderBytes(const std::string& aFolder) {
  int64_t bytes = 0;
  for (const auto& entry : std::filesystem::directory_iterator(aFolder)) bytes += entry.file_size();
  return bytes;
}

void ExtractBenchEmptyFolder(const std::string& aFolder) {
  for (const auto& entry : std::filesystem::directory_iterator(aFolder)) std::filesystem::remove(entry.path());
}

void BM_ExtractAllCollectionMembers(benchmark::State& aState) {
  if (!std::filesystem::exists(kExtractBenchCollection)) {
    aState.SkipWithError("fonts-noto-cjk is not installed");
    return;
  }
  const test::TScratch scratch("bench_collectionextract");
  int members = 0;
  int64_t bytes = 0;
  for (auto _ : aState) {
    TTrueTypeCollection collection;
    collection.ExtractFontInfoFromFile(kExtractBenchCollection);
    members = collection.TheGeneralFontInfoList.Count();
    for (int i = 0; i < members; ++i) collection.TheGeneralFontInfoList.GetGeneralFontInfo(i).Selected = true;
    collection.SaveExtractedTrueTypeFontsToFileFromFile(kExtractBenchCollection, scratch.fPath, kExtractBenchPrefix);
    aState.PauseTiming();
    bytes = ExtractBenchFolderBytes(scratch.fPath);
    ExtractBenchEmptyFolder(scratch.fPath);
    aState.ResumeTiming();
  }
  aState.counters["members"] = members;
  aState.counters["MB_written"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_ExtractAllCollectionMembers)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExtractAllCollectionMembers_FontTools(benchmark::State& aState) {
  if (!std::filesystem::exists(kExtractBenchCollection)) {
    aState.SkipWithError("fonts-noto-cjk is not installed");
    return;
  }
  const test::TScratch scratch("bench_collectionextract_peer");
  bench::TimePeer(aState, "bench_collectionextract_peer.py", {kExtractBenchCollection, scratch.fPath, kExtractBenchPrefix},
                  "fontTools could not write the members");
  aState.counters["MB_written"] = static_cast<double>(ExtractBenchFolderBytes(scratch.fPath)) / 1e6;
}
BENCHMARK(BM_ExtractAllCollectionMembers_FontTools)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
