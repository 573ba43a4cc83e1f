// The whole start-up load of the reference data: the Unicode files (found in
// the user's settings folder), the built-in vendor, glyph-name and mirroring
// lists, and a suggested glyph name for every character record.
#include <benchmark/benchmark.h>
#include "vfpaths.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fontdata/glyphnames.h"
#include "fontdata/referencedata.h"
#include "foundation/systemutils.h"
#include "layout/unicodescripts.h"

namespace {

namespace fs = std::filesystem;

void UseBuildDataAsSettingsFolder() {
  const fs::path home = fs::temp_directory_path() / "vf-bench-referencedata";
  fs::remove_all(home);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  const fs::path settings = vf::TSystemUtils::GetSettingsFolder();
  fs::create_directories(settings);
  fs::create_directory_symlink(fs::path(VF_BUILD_DATA_DIR) / "Unicode", settings / "Unicode");
}

void BM_InitFontData(benchmark::State& state) {
  UseBuildDataAsSettingsFolder();
  int64_t names = 0;
  for (auto _ : state) {
    vf::TdmGlobalNon module(vf::MutableUnicodeScripts());
    module.InitFontData();
    names = vf::SuggestedGlyphNames()->GetCount();
    benchmark::DoNotOptimize(names);
  }
  state.counters["suggested"] = static_cast<double>(names);
}
BENCHMARK(BM_InitFontData)->Unit(benchmark::kMillisecond);

}  // namespace
