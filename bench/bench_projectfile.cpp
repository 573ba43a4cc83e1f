// The project container with member 0 of Noto Sans CJK (65,535 CFF glyphs,
// opened with the importer) as its FONT block: saving (the block written by
// the font, deflated and cut into chunks) and loading (chunks put together,
// inflated, read into a new font), with the block's raw and stored sizes.
// zlib's share is timed on its own over the same block bytes: deflate at the
// container's level in one pass and inflate. The undo streamer records one
// group of 5,000 items (the project records of the font's first 5,000
// glyphs) and one of every glyph (a whole-font action), and undoes and
// redoes them.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/stream.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/vellumforgeprojectfile.h"
#include "sfnt/opentypeimporter.h"

namespace {

using namespace vf;

const char* kFont = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
const TBlockTagRec kFontTag = TBlockTagRec::FromName("FONT");

TFontContainer* CJKFont() {
  static std::unique_ptr<TFontContainer> font = []() -> std::unique_ptr<TFontContainer> {
    auto f = std::make_unique<TFontContainer>();
    try {
      TOpenTypeImporter importer(*f);
      importer.ImportFromFile(kFont, 0);
    } catch (const Exception&) {
      return nullptr;
    }
    return f;
  }();
  return font.get();
}

const std::vector<uint8_t>& FontBlock() {
  static const std::vector<uint8_t> block = [] {
    TMemoryStream s;
    CJKFont()->SaveToProjectStreamEx(s);
    return s.Bytes();
  }();
  return block;
}

std::vector<uint8_t> SaveProject(TFontContainer& aFont) {
  TVellumforgeProjectFile file;
  file.AddFileFromCallback(kFontTag, [&](const TBlockTagRec&, TStream& aStream) {
    aFont.SaveToProjectStreamEx(aStream);
    return true;
  });
  TMemoryStream out;
  file.SaveToStream(out);
  file.Close();
  return out.Bytes();
}

bool Skip(benchmark::State& state) {
  if (CJKFont()) return false;
  state.SkipWithError("NotoSansCJK-Regular.ttc is not installed");
  return true;
}

void BM_SaveProjectFontBlock(benchmark::State& state) {
  if (Skip(state)) return;
  size_t stored = 0;
  for (auto _ : state) stored = SaveProject(*CJKFont()).size();
  state.counters["raw_MB"] = static_cast<double>(FontBlock().size()) / 1e6;
  state.counters["file_MB"] = static_cast<double>(stored) / 1e6;
  state.counters["glyphs"] = CJKFont()->Count();
}
BENCHMARK(BM_SaveProjectFontBlock)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadProjectFontBlock(benchmark::State& state) {
  if (Skip(state)) return;
  const std::vector<uint8_t> project = SaveProject(*CJKFont());
  for (auto _ : state) {
    TReadOnlyMemoryStream s(project.data(), static_cast<int64_t>(project.size()));
    TVellumforgeProjectFile file;
    if (!file.LoadFromStream(s)) state.SkipWithError("the project does not read");
    auto font = std::make_unique<TFontContainer>();
    font->LoadFromProjectStreamEx(*file.GetStream(kFontTag));
    file.Close();
    benchmark::DoNotOptimize(font->Count());
    state.PauseTiming();
    font.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadProjectFontBlock)->Unit(benchmark::kMillisecond)->Iterations(3);

// The FONT block alone, without the container.
void BM_SaveFontBlockOnly(benchmark::State& state) {
  if (Skip(state)) return;
  for (auto _ : state) {
    TMemoryStream s;
    CJKFont()->SaveToProjectStreamEx(s);
    benchmark::DoNotOptimize(s.Size());
  }
}
BENCHMARK(BM_SaveFontBlockOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

// zlib alone over the block's bytes: the container's level (default) and its inflate.
void BM_ZlibDeflateFontBlock(benchmark::State& state) {
  if (Skip(state)) return;
  const std::vector<uint8_t>& block = FontBlock();
  uLongf size = 0;
  for (auto _ : state) {
    size = compressBound(static_cast<uLong>(block.size()));
    std::vector<uint8_t> packed(size);
    compress2(packed.data(), &size, block.data(), static_cast<uLong>(block.size()), Z_DEFAULT_COMPRESSION);
  }
  state.counters["zlib_MB"] = static_cast<double>(size) / 1e6;
}
BENCHMARK(BM_ZlibDeflateFontBlock)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ZlibInflateFontBlock(benchmark::State& state) {
  if (Skip(state)) return;
  const std::vector<uint8_t>& block = FontBlock();
  uLongf size = compressBound(static_cast<uLong>(block.size()));
  std::vector<uint8_t> packed(size);
  compress2(packed.data(), &size, block.data(), static_cast<uLong>(block.size()), Z_DEFAULT_COMPRESSION);
  for (auto _ : state) {
    std::vector<uint8_t> plain(block.size());
    uLongf plainSize = static_cast<uLongf>(plain.size());
    uncompress(plain.data(), &plainSize, packed.data(), size);
    benchmark::DoNotOptimize(plain.data());
  }
}
BENCHMARK(BM_ZlibInflateFontBlock)->Unit(benchmark::kMillisecond)->Iterations(3);

// One undo group of glyph records: recording (with the finalizing
// compression and CRC), then undo and redo through a restore procedure that
// records the opposite direction from the font. The counters give the three
// steps' own times.
void UndoGroup(benchmark::State& state, int aItems) {
  if (Skip(state)) return;
  TFontContainer& font = *CJKFont();
  const int items = std::min(aItems, font.Count());
  int64_t stored = 0, plain = 0;
  double record = 0, undo = 0, redo = 0;
  using TClock = std::chrono::steady_clock;
  const auto seconds = [](TClock::time_point a, TClock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
  };
  for (auto _ : state) {
    TqscUndoRedoRepeatStreamer streamer;
    TOnUndoRedoRepeat restore;
    restore = [&](TUndoRedoRepeatItem&, TMemoryStream& aStream) {
      const int32_t index = aStream.Size() > 0 ? *reinterpret_cast<const int32_t*>(aStream.Memory()) : 0;
      TMemoryStream& opposite = *streamer.Add(restore);
      opposite.WriteBuffer(&index, 4);
      font.Items(index)->SaveGlyphToStreamVX14(opposite);
      benchmark::DoNotOptimize(opposite.Size());
    };
    const TClock::time_point t0 = TClock::now();
    streamer.UndoBeginUpdate("Glyphs");
    plain = 0;
    for (int32_t i = 0; i < items; ++i) {
      TMemoryStream& s = *streamer.Add(restore);
      s.WriteBuffer(&i, 4);
      font.Items(i)->SaveGlyphToStreamVX14(s);
      plain += s.Size();
    }
    streamer.UndoEndUpdate();
    const TClock::time_point t1 = TClock::now();
    stored = streamer.GetSize();
    streamer.PerformUndo();
    const TClock::time_point t2 = TClock::now();
    streamer.PerformRedo();
    const TClock::time_point t3 = TClock::now();
    record += seconds(t0, t1);
    undo += seconds(t1, t2);
    redo += seconds(t2, t3);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["items"] = items;
  state.counters["plain_MB"] = static_cast<double>(plain) / 1e6;
  state.counters["stored_MB"] = static_cast<double>(stored) / 1e6;
  state.counters["record_s"] = record / n;
  state.counters["undo_s"] = undo / n;
  state.counters["redo_s"] = redo / n;
  state.SetItemsProcessed(state.iterations() * items * 3);
}

void BM_UndoGroup5000(benchmark::State& state) { UndoGroup(state, 5000); }
BENCHMARK(BM_UndoGroup5000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A whole-font action: every glyph's record in one group.
void BM_UndoGroupWholeFont(benchmark::State& state) { UndoGroup(state, std::numeric_limits<int>::max()); }
BENCHMARK(BM_UndoGroupWholeFont)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
