// The font validation wizard's passes over every glyph of Noto Sans CJK
// (member 0 of NotoSansCJK-Regular.ttc, 65,535 glyphs) with the tests the
// settings start with, every layer's findings made afresh: the report pass
// alone, and the repair pass before it (undone between iterations, so that
// each finds the same work), whose findings the report pass then reuses;
// and the wizard's run over findings already made, mostly the time the main
// thread takes to fill the report tree. Beside them fontTools walks
// every outline of the font with the checks it can make the same way
// (contour direction by area, doubled contours, contours of one or two
// points).
#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <memory>
#include <string>

#include "app/problemreportgeneratorthread.h"
#include "app/validationwizardform.h"
#include "benchpeer.h"
#include "font/fontcontainer.h"
#include "foundation/appsettings.h"
#include "foundation/progressthread.h"
#include "platform/mainthreadqueue.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/truetypefontmanager.h"
#include "ui/glyphedit/problemreport.h"

namespace {

using namespace vf;

constexpr const char* kCjkFont = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

TTrueTypeFontManager* CjkManager(benchmark::State& aState) {
  static int argc = 1;
  static char name[] = "bench_validationwizard";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
  TMainThreadQueue::SetMainThread();
  // Made once and left to the end of the process, as the shell's font
  // windows leave theirs to the garbage collector.
  static TTrueTypeFontManager* manager = nullptr;
  if (!manager) {
    auto made = std::make_unique<TTrueTypeFontManager>();
    TActionStatus status;
    made->LoadFontFromCollection(kCjkFont, 0, status);
    if (!status.IsSuccessful()) {
      aState.SkipWithError(("Noto Sans CJK could not be opened: " + status.fInfo).c_str());
      return nullptr;
    }
    manager = made.release();
  }
  return manager;
}

// The builder's tests as a fresh settings file has them.
void UseDefaultTests(TProblemReportBuilder& aBuilder, bool aFix) {
  const TAppSettings& s = AppSettings();
  aBuilder.ValidateAllLayers = true;
  aBuilder.TestDuplicateComponents = s.TestDuplicateComponents;
  aBuilder.TestEmptyComponents = s.TestEmptyComponents;
  aBuilder.fTestScaledComponents = s.TestScaledComponents;
  aBuilder.TestIntersectingComponents = s.TestIntersectingComponents;
  aBuilder.TestDuplicateContours = s.TestDuplicateContours;
  aBuilder.TestContoursWithOneOrTwoPoints = s.TestContoursWithOneOrTwoPoints;
  aBuilder.TestOffCurveExtremeCoordinates = s.TestOffCurveExtremeCoordinates;
  aBuilder.TestRedundantPoints = s.TestRedundantPoints;
  aBuilder.TestDuplicateKnots = s.TestDuplicateKnots;
  aBuilder.TestIntersectingContours = s.TestIntersectingCoordinates;
  aBuilder.TestContoursWithIncorrectDirection = s.TestContoursWithIncorrectDirection;
  aBuilder.TestSuspiciousPoints = s.TestSuspiciousPoints;
  aBuilder.fTestIncompatibleLayers = false;  // one master
  aBuilder.FixValidations = aFix;
  aBuilder.fLocalExtremeCoordinatesDetection = s.LocalExtremeCoordinatesDetection;
}

// One run of the worker; the seconds until the report pass began go to
// aRepairSeconds.
int RunValidationWorker(TTrueTypeFontManager& aManager, bool aFix, TRecurReportList& aReport, double& aRepairSeconds,
                        int32_t& aFixGlyphs) {
  aReport.Clear();
  auto worker = TThreadEx::New<TProblemReportGeneratorThreadEx>(aManager, aReport);
  UseDefaultTests(worker->ProblemReportBuilder(), aFix);
  const auto start = std::chrono::steady_clock::now();
  aRepairSeconds = 0;
  worker->SetOnProgress([&](TProgressThreadEx*, const std::string& aTitle, int) {
    if (aRepairSeconds == 0 && aTitle.rfind("Validating", 0) == 0)
      aRepairSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  });
  TActionStatus status;
  TTrueTypeFontManager::RunProgressWorker(*worker, "Generating font validation report", status);
  aFixGlyphs = worker->FixGlyphs();
  worker->EndFontBracket();
  return status.IsSuccessful() ? aReport.Count() : -1;
}

void BM_ValidationReportPass(benchmark::State& state) {
  TTrueTypeFontManager* manager = CjkManager(state);
  if (!manager) return;
  TRecurReportList report;
  int reported = 0;
  double unused = 0;
  int32_t fixed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    manager->FontContainer().InvalidateValidationIssues();  // every layer checked afresh
    state.ResumeTiming();
    reported = RunValidationWorker(*manager, false, report, unused, fixed);
  }
  state.counters["glyphs"] = manager->FontContainer().Count();
  state.counters["reported"] = reported;
}
BENCHMARK(BM_ValidationReportPass)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ValidationRepairAndReportPasses(benchmark::State& state) {
  TTrueTypeFontManager* manager = CjkManager(state);
  if (!manager) return;
  TRecurReportList report;
  int reported = 0;
  double repair = 0, repairTotal = 0;
  int32_t fixed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    manager->FontContainer().InvalidateValidationIssues();
    state.ResumeTiming();
    reported = RunValidationWorker(*manager, true, report, repair, fixed);
    repairTotal += repair;
    state.PauseTiming();
    manager->PerformUndo();
    state.ResumeTiming();
  }
  state.counters["repair_pass_s"] = repairTotal / static_cast<double>(state.iterations());
  state.counters["fixed"] = fixed;
  state.counters["still_reported"] = reported;
}
BENCHMARK(BM_ValidationRepairAndReportPasses)->Unit(benchmark::kMillisecond)->Iterations(2);

// The wizard's Next on Settings with every layer's findings known already
// (as after a first run): the report pass over cached findings and the
// tree filled on the main thread.
void BM_ValidationWizardReportRun(benchmark::State& state) {
  TTrueTypeFontManager* manager = CjkManager(state);
  if (!manager) return;
  AppSettings().TestFixDetectedProblems = false;
  TValidationWizardForm form;
  form.TheFontManager = manager;
  form.TheFileName = kCjkFont;
  form.Initialize();
  form.btnNext->click();
  for (auto _ : state) {
    form.btnNext->click();
    if (form.ActivePage() != TValidationWizardForm::pgReport) state.SkipWithError("the run did not end on Report");
    state.PauseTiming();
    form.btnBack->click();
    state.ResumeTiming();
  }
  state.counters["tree_rows"] = form.vstReport->topLevelItemCount();
}
BENCHMARK(BM_ValidationWizardReportRun)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ValidationPeerFontTools(benchmark::State& state) {
  const std::vector<double> figures = bench::TimePeer(state, "bench_validationwizard_peer.py", {kCjkFont},
                                                      "fontTools could not walk Noto Sans CJK");
  if (figures.size() >= 2) state.counters["reported"] = figures[1];
}
BENCHMARK(BM_ValidationPeerFontTools)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace
