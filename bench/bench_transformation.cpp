// The glyph transformer through the font controller with the shell's
// worker: a move and an italic step (with the font-wide italic metrics) over
// 20,000 glyphs on each of 3 masters, each layer a contour of 24 points.
// Timed: the run (worker, record and undo step) and the undo of that step.
// Counters: the record's size and the size the undo list keeps (zlib).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "app/fontdocumentservices.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "geometry/contour.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "outline/outlinemetrics.h"
#include "platform/mainthreadqueue.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "tools/transformmetrics.h"
#include "variation/fontmasters.h"

namespace {

using namespace vf;

constexpr int kGlyphs = 20000;

class TBenchTools : public TShellFontTools {
public:
  std::string fProgram;
  bool ShowTransformForm(TFontContainer&, int32_t, TTransformationJob& aJob) override {
    aJob.TransformProgram = fProgram;
    aJob.Target = TSelectionTarget::stAllLayers;
    return true;
  }
};

std::string MoveAndItalic() {
  TTransformProgram program;
  auto move = std::make_unique<TTransformFeatureOutlineMove>();
  move->SetHorizontal(10);
  move->SetVertical(-4);
  program.Add(std::move(move));
  auto italic = std::make_unique<TTransformFeatureEffectsItalic>();
  italic->SetUpdateMetrics(true);
  program.Add(std::move(italic));
  return program.SaveToText();
}

// A layer's contour: 12 on-curve points with an off-curve point between
// each two, round a circle that differs per glyph and master.
void AddContour(TGlyphLayerMaster& aLayer, int aSeed) {
  TContour& c = aLayer.Outline().Elements().AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
  const double r = 200 + aSeed % 97;
  for (int i = 0; i < 24; ++i) {
    const double a = i * std::numbers::pi / 12;
    const double f = i % 2 ? 1.08 : 1.0;
    c.AddNewPointDouble(300 + f * r * std::cos(a), 350 + f * r * std::sin(a), i % 2 == 0);
  }
  aLayer.Outline().Changed();
  aLayer.Metrics().InitSB(40, 40);
}

std::unique_ptr<TTrueTypeFontManager> MakeFont() {
  auto manager = std::make_unique<TTrueTypeFontManager>();
  TFontContainer& font = manager->FontContainer();
  font.Init(false, 0);
  TFontMasters& masters = font.FontMasters();
  masters.DefaultMaster()->SetName("Regular");
  masters.AddMaster().SetName("Bold");
  masters.AddMaster().SetName("Black");
  font.BeginUpdate();
  while (font.Count() < kGlyphs) font.AddGlyph();
  for (int g = 0; g < font.Count(); ++g) {
    TGlyphContainer& glyph = *font.Items(g);
    glyph.SetName("g" + std::to_string(g));
    for (int m = 0; m < masters.Count(); ++m) AddContour(glyph.Layers().ForceMaster(&masters[m], false), g * 3 + m);
  }
  font.EndUpdate();
  return manager;
}

struct TBenchSetup {
  TBenchSetup() {
    TMainThreadQueue::SetMainThread();
    auto tools = std::make_unique<TBenchTools>();
    tools->fProgram = MoveAndItalic();
    SetFontTools(std::move(tools));
    Manager = MakeFont();
  }
  // The sizes of the newest step: the record, and what the undo list keeps.
  void CountStep(benchmark::State& aState) {
    const TUndoRedoRepeatItemList& group = Manager->UndoRedoRepeat().UndoList().Newest();
    const TUndoRedoRepeatItem& item = group.GetUndoRedoRepeatItem(group.Count() - 1);
    aState.counters["record_MB"] = static_cast<double>(item.PlainCopy()->Size()) / (1 << 20);
    aState.counters["kept_MB"] = static_cast<double>(item.UndoRedoRepeatMemoryStream().Size()) / (1 << 20);
  }
  std::unique_ptr<TTrueTypeFontManager> Manager;
};

TBenchSetup& Setup() {
  static TBenchSetup setup;
  return setup;
}

void MoveAndItalicRun(benchmark::State& state) {
  TBenchSetup& setup = Setup();
  for (auto _ : state) {
    if (!setup.Manager->Transform()) state.SkipWithError("the transformation failed");
    state.PauseTiming();
    setup.CountStep(state);
    setup.Manager->PerformUndo();
    setup.Manager->UndoRedoRepeat().Clear();
    state.ResumeTiming();
  }
  state.counters["layers"] = kGlyphs * 3;
}
BENCHMARK(MoveAndItalicRun)->Unit(benchmark::kMillisecond)->Iterations(3);

void MoveAndItalicUndo(benchmark::State& state) {
  TBenchSetup& setup = Setup();
  for (auto _ : state) {
    state.PauseTiming();
    if (!setup.Manager->Transform()) state.SkipWithError("the transformation failed");
    state.ResumeTiming();
    setup.Manager->PerformUndo();
    state.PauseTiming();
    setup.Manager->UndoRedoRepeat().Clear();
    state.ResumeTiming();
  }
}
BENCHMARK(MoveAndItalicUndo)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
