// Pasting 5,000 glyphs of Noto Sans CJK member 0 into a new font as new
// glyphs (names, outlines, metrics and anchors taken over), and undoing the
// paste. The glyph stream is written once, outside the timing.
#include <benchmark/benchmark.h>

#include <memory>

#include "font/fontcontainer.h"
#include "foundation/stream.h"
#include "project/fontactions.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "sfnt/opentypeimporter.h"

namespace {

using namespace vf;

const char* const kPasteCJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
constexpr int kPastedGlyphs = 5000;

// The glyph stream of glyphs 1000..5999 of the CJK font.
TMemoryStream& CJKGlyphStream() {
  // Built on the first call and kept until the process ends, so both benchmarks paste from the
  // same stream. The source manager, with the whole CJK font, is destroyed when the lambda
  // returns.
  static std::unique_ptr<TMemoryStream> stream = [] {
    auto s = std::make_unique<TMemoryStream>();
    TTrueTypeFontManager source;
    TOpenTypeImporter(source.FontContainer()).ImportFromFile(kPasteCJK, 0);
    for (int g = 1000; g < 1000 + kPastedGlyphs; ++g) source.SelectedGlyphList().SetSelected(g, true);
    source.WriteGlyphClipboardData(*s);
    return s;
  }();
  return *stream;
}

TPasteSpecialChoice NewGlyphsChoice() {
  TPasteSpecialChoice choice;
  choice.Destination = TPasteDestination::pdNewGlyphs;
  choice.GlyphProperties = {TGlyphPropertyFlag::gpActiveLayer, TGlyphPropertyFlag::gpfName, TGlyphPropertyFlag::gpType,
                            TGlyphPropertyFlag::gpOutline,     TGlyphPropertyFlag::gpMetrics,
                            TGlyphPropertyFlag::gpAnchors};
  choice.MetricsProperties = {TMetricsPropertyFlag::mpLSB, TMetricsPropertyFlag::mpAW};
  return choice;
}

// Both benchmarks call this before their loop, so setting up the target font is not timed.
std::unique_ptr<TTrueTypeFontManager> NewPasteTarget() {
  RegisterFontActionClasses();
  auto manager = std::make_unique<TTrueTypeFontManager>();
  manager->FontContainer().Init(false, 8);
  return manager;
}

void BM_PasteCJKGlyphsIntoNewFont(benchmark::State& state) {
  TMemoryStream& stream = CJKGlyphStream();
  auto manager = NewPasteTarget();
  for (auto _ : state) {
    manager->ActionFontGlyphsFromStream("Paste", stream, false, 1.0, NewGlyphsChoice());
    state.PauseTiming();
    // Takes the pasted glyphs out again, so that the next iteration does not paste on top of them,
    // and then empties the history so that it does not grow from one iteration to the next.
    manager->PerformUndo();
    manager->UndoRedoRepeat().Clear();
    state.ResumeTiming();
  }
  state.counters["glyphs"] = kPastedGlyphs;
}
// Three iterations paste 15,000 glyphs in all. Without the fixed count the library would repeat
// until its minimum time is reached.
BENCHMARK(BM_PasteCJKGlyphsIntoNewFont)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UndoCJKGlyphPaste(benchmark::State& state) {
  TMemoryStream& stream = CJKGlyphStream();
  auto manager = NewPasteTarget();
  for (auto _ : state) {
    state.PauseTiming();
    // There must be a paste to undo, so each iteration makes a new one with the clock stopped, and
    // PerformUndo alone is timed.
    manager->ActionFontGlyphsFromStream("Paste", stream, false, 1.0, NewGlyphsChoice());
    state.ResumeTiming();
    manager->PerformUndo();
    state.PauseTiming();
    // The history is emptied after the undo, not before, because the undo needs the recorded
    // paste.
    manager->UndoRedoRepeat().Clear();
    state.ResumeTiming();
  }
  state.counters["glyphs"] = kPastedGlyphs;
}
BENCHMARK(BM_UndoCJKGlyphPaste)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
