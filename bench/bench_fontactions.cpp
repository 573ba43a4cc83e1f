// The font-level actions on Noto Sans CJK member 0 (65,535 glyphs) through
// the font controller's selection-action runner: automatic side bearings
// (fixed bearings) over every glyph in dependency order, with undo and redo;
// deleting 10,000 glyphs (the components of their users decomposed) and
// undoing it. Inter's variable font importing all of its own masters (its
// 17,000 kerning pairs matched by class names for each), with undo and redo.
#include <benchmark/benchmark.h>

#include <memory>

#include "font/fontcontainer.h"
#include "project/fontactions.h"
#include "project/glyphactions.h"
#include "project/masteractions.h"
#include "project/metricsactions.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "sfnt/opentypeimporter.h"
#include "variation/fontmasters.h"

namespace {

using namespace vf;

const char* const kNotoCJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// Each benchmark opens its own manager before its timed loop, so reading the font is left out of
// the figure and edits or undo history from one benchmark don't reach the next.
std::unique_ptr<TTrueTypeFontManager> OpenCJKMember() {
  auto manager = std::make_unique<TTrueTypeFontManager>();
  TOpenTypeImporter(manager->FontContainer()).ImportFromFile(kNotoCJK, 0);
  return manager;
}

bool RunAutoMetrics(TTrueTypeFontManager& aManager) {
  std::unique_ptr<TActionBase> action =
      aManager.CreateAction(TActionType::atFontAutoMetrics, TSelectionTarget::stFontGlyphs);
  // The cast is to a reference, so an action of another class throws std::bad_cast here instead of
  // running with its options unset.
  auto& metrics = dynamic_cast<TActionFontAutoMetrics&>(*action);
  // No glyph is selected before the action runs, so the request for the whole font has to be made
  // here.
  metrics.fWholeFont = true;
  metrics.fAutoMetricsOption = TAutoMetricsOption::amoFixedBearings;
  metrics.fAutoMetricsData.LeftSideBearing = 40;
  metrics.fAutoMetricsData.RightSideBearing = 40;
  return aManager.PerformSelectionAction(*action);
}

void BM_AutoMetricsAllGlyphs(benchmark::State& state) {
  auto manager = OpenCJKMember();
  for (auto _ : state) {
    RunAutoMetrics(*manager);
    state.PauseTiming();
    // Untimed undo puts the old bearings back, so each iteration starts from the same font;
    // clearing the history then keeps steps from piling up across iterations.
    manager->PerformUndo();
    manager->UndoRedoRepeat().Clear();
    state.ResumeTiming();
  }
  state.counters["glyphs"] = manager->FontContainer().Count();
}
BENCHMARK(BM_AutoMetricsAllGlyphs)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AutoMetricsUndoRedo(benchmark::State& state) {
  auto manager = OpenCJKMember();
  // Applied once outside the timing so that the first undo has a step to take back. Each iteration
  // ends with the redo, which leaves the font ready for the next undo, and the figure is the sum
  // of both.
  RunAutoMetrics(*manager);
  for (auto _ : state) {
    manager->PerformUndo();
    manager->PerformRedo();
  }
}
BENCHMARK(BM_AutoMetricsUndoRedo)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every sixth glyph from 1 on: 10,000 glyphs spread over the font.
void SelectTenThousand(TTrueTypeFontManager& aManager) {
  // Drops what an earlier iteration left selected, so the count starts from nothing.
  aManager.SelectedGlyphList().Clear();
  // Glyph 0 is left out. The indices run 1, 7, 13 and so on up to 1 + 6 * 9999 = 59995, which is
  // within the 65,535 glyphs; a font with fewer than 59,996 would give a smaller selection.
  for (int g = 1, n = 0; n < 10000 && g < aManager.FontContainer().Count(); g += 6, ++n)
    aManager.SelectedGlyphList().SetSelected(g, true);
}

void BM_DeleteTenThousandGlyphs(benchmark::State& state) {
  auto manager = OpenCJKMember();
  for (auto _ : state) {
    state.PauseTiming();
    // Selected anew each time, so the run doesn't depend on the selection outlasting the delete
    // and its undo.
    SelectTenThousand(*manager);
    state.ResumeTiming();
    manager->PerformActionByType(TActionType::atFontDeleteGlyphs, TSelectionTarget::stFont);
    state.PauseTiming();
    manager->PerformUndo();
    manager->UndoRedoRepeat().Clear();
    state.ResumeTiming();
  }
  state.counters["glyphs_left"] = manager->FontContainer().Count();
}
BENCHMARK(BM_DeleteTenThousandGlyphs)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UndoDeleteTenThousandGlyphs(benchmark::State& state) {
  auto manager = OpenCJKMember();
  for (auto _ : state) {
    state.PauseTiming();
    SelectTenThousand(*manager);
    // The reverse of the benchmark above: the delete is preparation here, and only the undo is
    // timed.
    manager->PerformActionByType(TActionType::atFontDeleteGlyphs, TSelectionTarget::stFont);
    state.ResumeTiming();
    manager->PerformUndo();
    state.PauseTiming();
    manager->UndoRedoRepeat().Clear();
    state.ResumeTiming();
  }
  state.counters["glyphs"] = manager->FontContainer().Count();
}
BENCHMARK(BM_UndoDeleteTenThousandGlyphs)->Unit(benchmark::kMillisecond)->Iterations(3);

const char* const kInterVariableFont = "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf";

// Every master of the font imported again as a new master.
bool RunImportOwnMasters(TTrueTypeFontManager& aManager) {
  std::unique_ptr<TActionBase> action = aManager.CreateAction(TActionType::atFontMastersAdd, TSelectionTarget::stFont);
  auto& add = dynamic_cast<TActionFontMastersAdd&>(*action);
  // A plain pointer to the manager's own container, which outlives the action because the action
  // ends with this function.
  add.fFontContainerSrc = &aManager.FontContainer();
  return aManager.PerformSelectionAction(*action);
}

void BM_ImportOwnMasters(benchmark::State& state) {
  auto manager = std::make_unique<TTrueTypeFontManager>();
  TOpenTypeImporter(manager->FontContainer()).ImportFromFile(kInterVariableFont);
  // Read before the loop, since each run adds masters; the counter reports how many the font came
  // with.
  const int masters = manager->FontContainer().FontMasters().Count();
  for (auto _ : state) {
    RunImportOwnMasters(*manager);
    state.PauseTiming();
    // Without this undo the second iteration would find the added masters too, and import twice as
    // many as the first.
    manager->PerformUndo();
    manager->UndoRedoRepeat().Clear();
    state.ResumeTiming();
  }
  state.counters["masters"] = masters;
}
BENCHMARK(BM_ImportOwnMasters)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ImportOwnMastersUndoRedo(benchmark::State& state) {
  auto manager = std::make_unique<TTrueTypeFontManager>();
  TOpenTypeImporter(manager->FontContainer()).ImportFromFile(kInterVariableFont);
  // One import outside the timing gives the loop its step to undo; each redo restores it for the
  // next iteration.
  RunImportOwnMasters(*manager);
  for (auto _ : state) {
    manager->PerformUndo();
    manager->PerformRedo();
  }
}
BENCHMARK(BM_ImportOwnMastersUndoRedo)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
