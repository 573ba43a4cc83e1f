// Scaling all elements of every layer of every glyph of Noto Sans CJK
// member 0 (65,535 glyphs) in one element transform through the font
// controller, and its undo. The counters give the record's stored
// (compressed) and plain size.
#include <benchmark/benchmark.h>

#include <memory>

#include "font/fontcontainer.h"
#include "foundation/streamcompression.h"
#include "project/elementactions.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "sfnt/opentypeimporter.h"

namespace {

using namespace vf;

const char* const kCJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

std::unique_ptr<TTrueTypeFontManager> OpenAllSelected() {
  auto manager = std::make_unique<TTrueTypeFontManager>();
  RegisterElementActionClasses();
  TOpenTypeImporter(manager->FontContainer()).ImportFromFile(kCJK, 0);
  TFontContainer& font = manager->FontContainer();
  for (int g = 0; g < font.Count(); ++g) manager->SelectedGlyphList().SetSelected(g, true);
  return manager;
}

// Builds the action by type through the manager and performs it on the glyphs OpenAllSelected
// selected, so each call works on the outlines as the previous call or undo left them.
void ScaleAll(TTrueTypeFontManager& aManager) {
  std::unique_ptr<TActionBase> action =
      aManager.CreateAction(TActionType::atOutlineTransformElements, TSelectionTarget::stGlyphs);
  auto& transform = dynamic_cast<TActionOutlineTransformElements&>(*action);
  // Row by row, a 3 x 3 matrix with 0.9 on both axes and no shift: a point at (1000, 500) goes to
  // (900, 450).
  transform.fMatrix = {0.9, 0, 0, 0, 0.9, 0, 0, 0, 1};
  transform.SetAlwaysSelectAll(true);
  transform.SetName("Scale");
  aManager.PerformSelectionAction(transform);
}

// Needs an action in one of the two lists: the undo list is read unless it is empty, then the redo
// list.
void Sizes(benchmark::State& state, TTrueTypeFontManager& aManager) {
  const TUndoRedoList& list = aManager.UndoRedoRepeat().UndoList().Empty() ? aManager.UndoRedoRepeat().RedoList()
                                                                           : aManager.UndoRedoRepeat().UndoList();
  const TUndoRedoRepeatItem& item = list.Newest().GetUndoRedoRepeatItem(0);
  // The record is copied because DecompressStreamInPlace rewrites its stream; the stored size has
  // to be read before that call.
  TMemoryStream plain;
  plain.WriteBuffer(item.UndoRedoRepeatMemoryStream().Memory(),
                    static_cast<size_t>(item.UndoRedoRepeatMemoryStream().Size()));
  state.counters["stored_bytes"] = static_cast<double>(plain.Size());
  if (item.IsCompressed()) DecompressStreamInPlace(plain);
  state.counters["plain_bytes"] = static_cast<double>(plain.Size());
}

void BM_ScaleAllElements(benchmark::State& state) {
  auto manager = OpenAllSelected();
  for (auto _ : state) {
    ScaleAll(*manager);
    // Undoing untimed gives every iteration the unscaled outlines; without it the second would
    // start at 0.9 and end at 0.81. Clearing the lists keeps records from piling up.
    state.PauseTiming();
    manager->PerformUndo();
    manager->UndoRedoRepeat().Clear();
    state.ResumeTiming();
  }
  // The loop leaves both lists cleared, so one more scale, outside the timing, makes the record
  // Sizes reads.
  ScaleAll(*manager);
  Sizes(state, *manager);
}
BENCHMARK(BM_ScaleAllElements)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UndoScaleAllElements(benchmark::State& state) {
  auto manager = OpenAllSelected();
  ScaleAll(*manager);
  for (auto _ : state) {
    manager->PerformUndo();
    state.PauseTiming();
    // The untimed redo gives the next iteration a scale to undo, and after the last one leaves the
    // record for Sizes.
    manager->PerformRedo();
    state.ResumeTiming();
  }
  Sizes(state, *manager);
}
BENCHMARK(BM_UndoScaleAllElements)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
