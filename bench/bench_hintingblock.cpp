// One glyph's edit through the font controller (the tests' move action on
// glyph 1, its undo record cleared after each run). Before every edit the
// controller asks each glyph whether a glyph its components reach lost its
// hinting, without making pending masters: on a chain of pending
// composites every ask looks down the chain. Fonts: lattice_font.py's
// composites of two copies of the link below, 30 and 20,000 links deep
// (stored top first, glyph 1 the triangle at the bottom), Noto Sans CJK
// member 0 and Noto Sans SignWriting; VF_BENCH_EDIT_FONTS adds more
// (paths separated by ':').
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "support/testactions.h"

namespace {

using namespace vf;

std::unique_ptr<TTrueTypeFontManager> OpenWithGlyphOneSelected(const std::string& aPath) {
  test::RegisterTestMoveAction();
  auto manager = std::make_unique<TTrueTypeFontManager>();
  TOpenTypeImporter(manager->FontContainer()).ImportFromFile(aPath);
  manager->SelectedGlyphList().SetSelected(1, true);
  return manager;
}

void BM_EditGlyphOne(benchmark::State& state, const std::string& aPath) {
  auto manager = OpenWithGlyphOneSelected(aPath);
  for (auto _ : state) {
    manager->PerformActionByType(test::kTestMoveActionType, TSelectionTarget::stGlyphs, "Move");
    state.PauseTiming();
    manager->UndoRedoRepeat().Clear();
    state.ResumeTiming();
  }
  state.counters["glyphs"] = manager->FontContainer().Count();
}

std::string LatticeFont(int aDepth) {
  static const std::string folder = test::MakeScratchFolder("bench_hintingblock");
  const std::string path = folder + "/lattice" + std::to_string(aDepth) + ".ttf";
  const test::TProcessResult made =
      test::RunProcess({test::DebianPython(), test::FixturePath("lattice_font.py"), std::to_string(aDepth), path});
  return made.ExitCode == 0 ? path : std::string();
}

const int kRegistered = [] {
  std::vector<std::pair<std::string, std::string>> fonts{
      {"lattice30", LatticeFont(30)},
      {"lattice20000", LatticeFont(20000)},
      {"NotoSansCJK", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"},
      {"NotoSansSignWriting", "/usr/share/fonts/truetype/noto/NotoSansSignWriting-Regular.ttf"}};
  if (const char* more = std::getenv("VF_BENCH_EDIT_FONTS")) {
    std::string list = more;
    for (size_t start = 0; start <= list.size();) {
      const size_t end = std::min(list.find(':', start), list.size());
      if (end > start) fonts.emplace_back(list.substr(start, end - start), list.substr(start, end - start));
      start = end + 1;
    }
  }
  for (const auto& [name, path] : fonts) {
    if (path.empty()) continue;
    benchmark::RegisterBenchmark(("BM_EditGlyphOne/" + name).c_str(), BM_EditGlyphOne, path)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
  }
  return 0;
}();

}  // namespace
