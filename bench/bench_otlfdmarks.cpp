// Compiling OTLFD attachment: a mark-to-base lookup of 10 anchors, each
// with 10 marks, over 2,000 bases (20,000 base anchors), and a cursive
// lookup of entry and exit anchors on the same bases, over a font of 2,100
// glyphs, from text to a feature set with its staged anchors. feaLib
// building the same lookups from feature-file text into the same glyph set is
// timed in the same run (bench_otlfdmarks_peer.py, manual time) as the peer's
// figure.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "featurecode/otlfdcompiler.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/stagedlayoutdata.h"
#include "outline/glyphanchors.h"
#include "variation/fontmasters.h"
#include "benchotlfd.h"
#include "benchpeer.h"

namespace {

using namespace vf;

constexpr int kBases = 2000;
constexpr int kAnchors = 10;
constexpr int kMarksPerAnchor = 10;

std::string BaseName(int aIndex) {
  char name[8];
  std::snprintf(name, sizeof(name), "b%04d", aIndex);
  return name;
}

std::string MarkName(int aIndex) {
  char name[8];
  std::snprintf(name, sizeof(name), "m%03d", aIndex);
  return name;
}

std::string AttachmentText() {
  std::string text = "script latn { feature marks; feature joining; }\n"
                     "feature marks mark { lookup Marks; }\nfeature joining curs { lookup Joining; }\n"
                     "lookup Marks {\n";
  for (int a = 0; a < kAnchors; ++a) {
    text += "  anchor a" + std::to_string(a) + ";\n";
    for (int m = 0; m < kMarksPerAnchor; ++m)
      text += "  mark " + MarkName(a * kMarksPerAnchor + m) + " " + std::to_string(m * 10) + " " +
              std::to_string(500 + a) + ";\n";
    for (int b = 0; b < kBases; ++b)
      text += "  pos " + BaseName(b) + " mark " + std::to_string(b % 600) + " " + std::to_string(700 + a * 10) + ";\n";
  }
  text += "}\nlookup Joining {\n";
  for (int b = 0; b < kBases; ++b) {
    text += "  cursive " + BaseName(b) + " entry " + std::to_string(500 + b % 100) + " 0;\n";
    text += "  cursive " + BaseName(b) + " exit 0 " + std::to_string(b % 50) + ";\n";
  }
  text += "}\n";
  return text;
}

void BM_CompileOTLFDAttachment(benchmark::State& state) {
  TFontContainer font;
  font.FontMasters().AddDefault();  // anchors belong to a master
  font.BeginUpdate();
  font.AddGlyph()->SetName(".notdef");
  for (int i = 0; i < kBases; ++i) font.AddGlyph()->SetName(BaseName(i));
  for (int i = 0; i < kAnchors * kMarksPerAnchor; ++i) font.AddGlyph()->SetName(MarkName(i));
  font.EndUpdate(false);
  const std::string text = AttachmentText();
  int64_t anchors = 0;
  for (auto _ : state) {
    std::unique_ptr<TOpenTypeFeatureSet> compiled = bench::CompileOTLFDOrSkip(state, font, text, "the attachment");
    if (!compiled) return;
    anchors = StagedLayoutDataOf(*compiled)->Anchors().Count();
    state.PauseTiming();  // freeing the result is not compiling
    compiled.reset();
    state.ResumeTiming();
  }
  state.counters["anchored_glyphs"] = static_cast<double>(anchors);
  state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
}
BENCHMARK(BM_CompileOTLFDAttachment)->Unit(benchmark::kMillisecond);

void BM_FeaLibAttachment(benchmark::State& state) {
  bench::TimePeer(state, "bench_otlfdmarks_peer.py", {}, "feaLib did not run");
}
BENCHMARK(BM_FeaLibAttachment)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
