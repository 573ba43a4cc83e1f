// Hostile project files and collections, made by the tests' scripts: the
// project document loading a 2 MB file whose FONT block inflates to 2 GB of
// zeros (alone, and behind a block version that reads), and twelve
// directory entries over one block of 32 MB; the installed-font scan of a
// collection with 10,000 member offsets at one small font (41 KB) and of
// 10,000 offset tables sharing one font's long names (1.8 MB), and File >
// Open of every member of the first. The counter peak_MB is the process's
// peak resident size after the benchmark; run one benchmark a process
// (--benchmark_filter) to read it for that one.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <memory>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "platform/mainthreadqueue.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "sfnt/installedfonts.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace {

using namespace vf;

const std::string& HostileFolder() {
  static const std::string folder = test::MakeScratchFolder("bench_hostilefiles");
  return folder;
}

// The script's case written once into the scratch folder; empty when it failed.
std::string HostileFixture(const std::string& aScript, const std::string& aName,
                           const std::vector<std::string>& aArgs) {
  const std::string file = HostileFolder() + "/" + aName;
  std::vector<std::string> args{test::DebianPython(), test::FixturePath(aScript), aArgs[0], file};
  args.insert(args.end(), aArgs.begin() + 1, aArgs.end());
  return test::RunProcess(args).ExitCode == 0 ? file : std::string();
}

void PeakCounter(benchmark::State& aState) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  aState.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void LoadHostileProject(benchmark::State& aState, const std::string& aFile) {
  if (aFile.empty()) {
    aState.SkipWithError("the fixture could not be made");
    return;
  }
  int refused = 0;
  for (auto _ : aState) {
    TFontContainer font;
    TVellumforgeProject project(&font);
    project.SetFileName(aFile);
    try {
      project.LoadFromFile();
    } catch (const std::exception&) {
      ++refused;
    }
  }
  aState.counters["refused"] = refused;
  PeakCounter(aState);
}

void BM_HostileProjectInflatingTo2GB(benchmark::State& aState) {
  static const std::string file = HostileFixture("hostile_projects.py", "bomb.vfp", {"bomb", "2047"});
  LoadHostileProject(aState, file);
}
BENCHMARK(BM_HostileProjectInflatingTo2GB)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_HostileProjectVersionThen2GB(benchmark::State& aState) {
  static const std::string file = HostileFixture("hostile_projects.py", "padded.vfp", {"padded", "2047"});
  LoadHostileProject(aState, file);
}
BENCHMARK(BM_HostileProjectVersionThen2GB)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_HostileProjectTwelveEntriesOneBlock(benchmark::State& aState) {
  static const std::string file = HostileFixture("hostile_projects.py", "shared.vfp", {"shared", "32"});
  LoadHostileProject(aState, file);
}
BENCHMARK(BM_HostileProjectTwelveEntriesOneBlock)->Unit(benchmark::kMillisecond)->Iterations(2);

void ScanHostileCollection(benchmark::State& aState, const std::string& aFile) {
  if (aFile.empty()) {
    aState.SkipWithError("the fixture could not be made");
    return;
  }
  int faces = 0;
  for (auto _ : aState) {
    TRegistryFontFileItem item(aFile);
    item.ProcessFiles(false);
    faces = item.Count();
  }
  aState.counters["faces"] = faces;
  PeakCounter(aState);
}

void BM_HostileCollectionScanOneFont10000Times(benchmark::State& aState) {
  static const std::string file = HostileFixture("hostile_collections.py", "same.ttc", {"same", "10000"});
  ScanHostileCollection(aState, file);
}
BENCHMARK(BM_HostileCollectionScanOneFont10000Times)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_HostileCollectionScanSharedLongNames(benchmark::State& aState) {
  static const std::string file = HostileFixture("hostile_collections.py", "names.ttc", {"names", "10000"});
  ScanHostileCollection(aState, file);
}
BENCHMARK(BM_HostileCollectionScanSharedLongNames)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_HostileCollectionOpenEveryMember(benchmark::State& aState) {
  static const std::string file = HostileFixture("hostile_collections.py", "same.ttc", {"same", "10000"});
  if (file.empty()) {
    aState.SkipWithError("the fixture could not be made");
    return;
  }
  TMainThreadQueue::SetMainThread();
  size_t documents = 0;
  for (auto _ : aState) {
    std::vector<std::unique_ptr<TTrueTypeFontManager>> managers;
    bool isProject = false;
    TTrueTypeFontManager::OpenFontDocument(file, -1, managers, isProject);
    documents = managers.size();
  }
  aState.counters["documents"] = static_cast<double>(documents);
  PeakCounter(aState);
}
BENCHMARK(BM_HostileCollectionOpenEveryMember)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
