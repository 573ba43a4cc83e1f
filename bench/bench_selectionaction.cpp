// One outline action over every glyph of Noto Sans CJK member 0 (65,535
// glyphs) through the font controller's selection action runner: the first
// run with its record, then undo and redo of it. The counters give the
// stored size of the record (compressed) and its plain size.
#include <benchmark/benchmark.h>

#include <memory>

#include "font/fontcontainer.h"
#include "foundation/streamcompression.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "sfnt/opentypeimporter.h"
#include "support/testactions.h"

namespace {

using namespace vf;

// Times one selection action over a whole imported font and reads back how large its history
// record is. Each benchmark builds its own manager with every glyph selected, so neither sees
// outlines moved or steps recorded by the other. The size counters are taken after the timed loop
// from the newest history step, so a benchmark must leave one recorded step behind.
const char* const kCJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

std::unique_ptr<TTrueTypeFontManager> OpenAllSelected() {
  test::RegisterTestMoveAction();
  auto manager = std::make_unique<TTrueTypeFontManager>();
  TOpenTypeImporter(manager->FontContainer()).ImportFromFile(kCJK, 0);
  TFontContainer& font = manager->FontContainer();
  for (int g = 0; g < font.Count(); ++g) manager->SelectedGlyphList().SetSelected(g, true);
  return manager;
}

void Sizes(benchmark::State& state, TTrueTypeFontManager& aManager) {
  const TUndoRedoList& list = aManager.UndoRedoRepeat().UndoList().Empty() ? aManager.UndoRedoRepeat().RedoList()
                                                                           : aManager.UndoRedoRepeat().UndoList();
  const TUndoRedoRepeatItem& item = list.Newest().GetUndoRedoRepeatItem(0);
  TMemoryStream plain;
  // The item is const and decompression works in place, so a copy is inflated; until then the
  // copy's length is the stored size.
  plain.WriteBuffer(item.UndoRedoRepeatMemoryStream().Memory(),
                    static_cast<size_t>(item.UndoRedoRepeatMemoryStream().Size()));
  state.counters["stored_bytes"] = static_cast<double>(plain.Size());
  if (item.IsCompressed()) DecompressStreamInPlace(plain);
  state.counters["plain_bytes"] = static_cast<double>(plain.Size());
  state.counters["glyphs"] = aManager.FontContainer().Count();
}

void BM_PerformAllGlyphs(benchmark::State& state) {
  auto manager = OpenAllSelected();
  for (auto _ : state) {
    manager->PerformActionByType(test::kTestMoveActionType, TSelectionTarget::stGlyphs, "Move");
    state.PauseTiming();
    // Clearing, untimed, gives each pass an empty history. It does not undo the move, so the
    // outlines shift further with each pass.
    manager->UndoRedoRepeat().Clear();
    state.ResumeTiming();
  }
  // The loop discarded its last record, so one more run supplies the step that Sizes reads.
  manager->PerformActionByType(test::kTestMoveActionType, TSelectionTarget::stGlyphs, "Move");
  Sizes(state, *manager);
}
BENCHMARK(BM_PerformAllGlyphs)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UndoRedoAllGlyphs(benchmark::State& state) {
  auto manager = OpenAllSelected();
  manager->PerformActionByType(test::kTestMoveActionType, TSelectionTarget::stGlyphs, "Move");
  for (auto _ : state) {
    // Undo followed by redo returns to the starting state, so the single step recorded above
    // serves all passes.
    manager->PerformUndo();
    manager->PerformRedo();
  }
  Sizes(state, *manager);
}
BENCHMARK(BM_UndoRedoAllGlyphs)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
