// Reading a 50 MB one-page PDF (a Flate content stream of closed curved
// paths; bench_pdfreader_peer.py makes it) to its box and decoded contents,
// and interpreting those contents into contours, beside poppler's
// pdftocairo -svg of the same page (manual time, in the same run). Each
// reports its peak resident size in KB ("peak_kb"): ours that of this
// process after the reading (the interpretation's after it), poppler's that
// of its own process.
#include <benchmark/benchmark.h>

#include <string>

#include "benchpeer.h"
#include "foundation/stream.h"
#include "interchange/contentstream.h"
#include "interchange/psdocument.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "vfpaths.h"

namespace {

using namespace vf;

const std::string& Scratch() {
  static const std::string folder = test::MakeScratchFolder("bench_pdfreader");
  return folder;
}

const std::string& FiftyMBPDF() {
  static const std::string pdf = [] {
    const std::string path = Scratch() + "/fifty.pdf";
    const test::TProcessResult r = test::RunProcess(
        {test::DebianPython(), std::string(VF_SOURCE_DIR) + "/bench/bench_pdfreader_peer.py", "make", path, "50"});
    return r.ExitCode == 0 ? path : std::string();
  }();
  return pdf;
}

void BM_ReadFiftyMBPDF(benchmark::State& state) {
  if (FiftyMBPDF().empty()) {
    state.SkipWithError("the PDF could not be made");
    return;
  }
  double contents = 0;
  for (auto _ : state) {
    TPSDocumentReader document;
    document.LoadFromFile(FiftyMBPDF());
    if (!document.TheBoundingBoxValid) state.SkipWithError("no box");
    contents = static_cast<double>(document.ContentsStream().Size());
  }
  state.counters["contents_mb"] = contents / 1e6;
  state.counters["peak_kb"] = bench::PeakKB();
}
BENCHMARK(BM_ReadFiftyMBPDF)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_InterpretFiftyMBPDF(benchmark::State& state) {
  if (FiftyMBPDF().empty()) {
    state.SkipWithError("the PDF could not be made");
    return;
  }
  TPSDocumentReader document;
  document.LoadFromFile(FiftyMBPDF());
  int32_t count = 0;
  for (auto _ : state) {
    TOutlineContours contours;
    ContentStreamToContours(document.ContentsStream(), contours, false);
    count = contours.Count();
  }
  state.counters["contours"] = count;
  state.counters["peak_kb"] = bench::PeakKB();
}
BENCHMARK(BM_InterpretFiftyMBPDF)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PdftocairoSvgFiftyMBPDF(benchmark::State& state) {
  if (FiftyMBPDF().empty()) {
    state.SkipWithError("the PDF could not be made");
    return;
  }
  const std::vector<double> figures = bench::TimePeer(state, "bench_pdfreader_peer.py",
                                                      {"svg", FiftyMBPDF(), Scratch() + "/fifty.svg"},
                                                      "pdftocairo could not convert the page");
  if (figures.size() > 1) state.counters["peak_kb"] = figures[1];
}
BENCHMARK(BM_PdftocairoSvgFiftyMBPDF)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace
