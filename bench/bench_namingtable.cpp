// The light name read of every installed font, as the installed-font scan
// does it: table directory, name table, light load, family and style.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "../tests/fontdata/sfnttables.h"
#include "fontdata/fontinfo.h"
#include "fontdata/namingtable.h"

namespace {

// Lists each font file once, in sorted order, by reading the paths fc-list prints one to a line.
// If the pipe cannot be opened, the list is empty and the benchmark loop has nothing to read.
std::vector<std::string> InstalledFonts() {
  std::vector<std::string> files;
  if (FILE* p = popen("fc-list --format '%{file}\\n'", "r")) {
    char line[4096];
    while (std::fgets(line, sizeof line, p)) {
      std::string s(line);
      while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
      if (!s.empty()) files.push_back(s);
    }
    pclose(p);
  }
  // Fontconfig lists a collection once per face, so one path can come several times. std::unique
  // drops only adjacent equals, hence the sort first.
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  return files;
}

void BM_LightNameReadOfInstalledFonts(benchmark::State& state) {
  const std::vector<std::string> files = InstalledFonts();
  int64_t named = 0;
  for (auto _ : state) {
    for (const auto& file : files) {
      std::vector<uint8_t> bytes;
      // Reading the file is part of the timed work. A file whose name table cannot be read is
      // skipped here but still counts in "fonts".
      if (!vf::test::ReadSfntTable(file, "name", bytes)) continue;
      vf::TReadOnlyMemoryStream in(bytes.data(), static_cast<int64_t>(bytes.size()));
      vf::TTableName table;
      table.LoadFromStreamLight(in);
      vf::TGeneralFontInfoItem item;
      table.AddFontNameInfo(item, -1, -1);
      // The sum runs over all iterations, and kAvgIterations divides it again below: 300 named
      // fonts in 4 iterations add up to 1200 and are reported as 300.
      named += !item.FontFamilyName().empty();
      benchmark::DoNotOptimize(item);
    }
  }
  state.counters["fonts"] = static_cast<double>(files.size());
  state.counters["named"] = benchmark::Counter(static_cast<double>(named), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LightNameReadOfInstalledFonts)->Unit(benchmark::kMillisecond);

// The full read and the write of one name table with many records.
void BM_NameTableReadWrite(benchmark::State& state) {
  std::vector<uint8_t> bytes;
  // Read once before the loop, so that only parsing and writing are timed, not the disk.
  vf::test::ReadSfntTable("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", "name", bytes);
  for (auto _ : state) {
    vf::TReadOnlyMemoryStream in(bytes.data(), static_cast<int64_t>(bytes.size()));
    vf::TTableName table;
    table.LoadFromStream(in);
    vf::TMemoryStream out;
    table.SaveToStream(out);
    benchmark::DoNotOptimize(out.Size());
  }
}
BENCHMARK(BM_NameTableReadWrite)->Unit(benchmark::kMicrosecond);

}  // namespace
