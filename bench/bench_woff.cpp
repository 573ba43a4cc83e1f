// WOFF2 of member 0 of Noto Sans CJK (65,535 CFF glyphs, about 16 MB of
// tables): TWOFFExporter from the sfnt bytes in memory to the WOFF2 bytes,
// and woff2_compress converting the same sfnt file in the same run (manual
// time of the whole process). The counters give both output sizes.
//
// The same for Noto Sans and Noto Sans Sign Writing (TrueType outlines, the
// glyf transform), with both peak memories; our writer also in a process
// of its own converting the file (woff2file), timed and measured exactly
// as woff2_compress is; and brotli alone on the very
// bytes our WOFF2 compresses (its data block read back from our output):
// our compression of the block (two block sizes side by side up to 2 MB,
// the smaller kept), and one pass at brotli's own block size alone.
// What is left of our time beside the first is ours.
#include <benchmark/benchmark.h>
#include <brotli/decode.h>
#include <brotli/encode.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "foundation/stream.h"
#include "sfnt/collectionheader.h"
#include "sfnt/simpletruetypefont.h"
#include "sfnt/woffexport.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "benchpeer.h"

namespace {

using namespace vf;

const char* const kCollection = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// Member 0 as a font file of its own, saved once in a scratch folder.
struct TMemberFont {
  std::vector<uint8_t> Bytes;
  std::string Path;
};

const TMemberFont& MemberFont() {
  static const TMemberFont font = [] {
    TMemberFont f;
    const std::vector<uint8_t> all = test::ReadFileBytes(kCollection);
    if (all.empty()) return f;
    TReadOnlyMemoryStream collection(all.data(), static_cast<int64_t>(all.size()));
    TFontCollectionHeader header;
    header.LoadFromStream(collection);
    const uint32_t start = header.Offset(0);
    // The member's directory and tables, copied into a light font.
    TSimpleTrueTypeFont light;
    TMemoryStream member;
    uint8_t directory[12];
    collection.SetPosition(start);
    collection.ReadBuffer(directory, 12);
    const int count = (directory[4] << 8) | directory[5];
    for (int i = 0; i < count; ++i) {
      TTrueTypeTableInfo& t = light.Tables().Add();
      uint8_t record[16];
      collection.SetPosition(start + 12 + 16 * i);
      collection.ReadBuffer(record, 16);
      const auto at = [&](int k) {
        return (uint32_t{record[k]} << 24) | (uint32_t{record[k + 1]} << 16) | (uint32_t{record[k + 2]} << 8) |
               record[k + 3];
      };
      t.Entry.Tag = at(0);
      t.Entry.CheckSum = at(4);
      collection.SetPosition(at(8));
      t.fStream.CopyFrom(collection, at(12));
    }
    light.SetHeaderFields((uint32_t{directory[0]} << 24) | (uint32_t{directory[1]} << 16) | (directory[2] << 8) |
                              directory[3],
                          static_cast<uint16_t>(count));
    light.SaveToStream(member);
    f.Bytes = member.Bytes();
    static const test::TScratch scratch("benchwoff");  // removed at exit
    f.Path = scratch.fPath + "/NotoSansCJK-0.otf";
    test::WriteFileBytes(f.Path, f.Bytes);
    return f;
  }();
  return font;
}

void BM_Woff2OfNotoSansCJK(benchmark::State& state) {
  const TMemberFont& font = MemberFont();
  if (font.Bytes.empty()) {
    state.SkipWithError("fonts-noto-cjk is not installed");
    return;
  }
  int64_t size = 0;
  for (auto _ : state) {
    TReadOnlyMemoryStream in(font.Bytes.data(), static_cast<int64_t>(font.Bytes.size()));
    TWOFFExporter exporter;
    exporter.LoadTTFFromStream(in);
    TMemoryStream out;
    exporter.SaveWOFFToStreamWoff2(out);
    size = out.Size();
  }
  state.counters["sfnt_bytes"] = static_cast<double>(font.Bytes.size());
  state.counters["woff2_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_Woff2OfNotoSansCJK)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Woff2CompressOfNotoSansCJK(benchmark::State& state) {
  const TMemberFont& font = MemberFont();
  if (font.Bytes.empty()) {
    state.SkipWithError("fonts-noto-cjk is not installed");
    return;
  }
  const std::string out = font.Path.substr(0, font.Path.size() - 4) + ".woff2";
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const test::TProcessResult r = test::RunProcess({"woff2_compress", font.Path});
    const auto end = std::chrono::steady_clock::now();
    if (r.ExitCode != 0) {
      state.SkipWithError("woff2_compress failed");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  state.counters["woff2_bytes"] = static_cast<double>(std::filesystem::file_size(out));
}
BENCHMARK(BM_Woff2CompressOfNotoSansCJK)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// Our peak resident size is measured from here on (the kernel's high-water
// mark set back to the present size).
void ResetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

const char* const kNotoSans = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
const char* const kSignWriting = "/usr/share/fonts/truetype/noto/NotoSansSignWriting-Regular.ttf";

// The font file as it is on disk, or member 0 of the CJK collection.
const std::vector<uint8_t>& FontBytes(const char* aPath) {
  if (std::string(aPath) == kCollection) return MemberFont().Bytes;
  static std::map<std::string, std::vector<uint8_t>> loaded;
  auto [it, added] = loaded.try_emplace(aPath);
  if (added) it->second = test::ReadFileBytes(aPath);
  return it->second;
}

std::vector<uint8_t> OurWoff2(const std::vector<uint8_t>& aFont) {
  TReadOnlyMemoryStream in(aFont.data(), static_cast<int64_t>(aFont.size()));
  TWOFFExporter exporter;
  exporter.LoadTTFFromStream(in);
  TMemoryStream out;
  exporter.SaveWOFFToStreamWoff2(out);
  return out.Bytes();
}

void BM_Woff2(benchmark::State& state, const char* aPath) {
  const std::vector<uint8_t>& font = FontBytes(aPath);
  if (font.empty()) {
    state.SkipWithError("the font is not installed");
    return;
  }
  state.SetLabel(aPath);
  ResetPeak();
  // What this process held before the conversion (the benchmark binary,
  // the fonts read, what earlier benchmarks left to the allocator) is part
  // of peak_kb: BM_Woff2Process measures the writer alone.
  const double base = bench::PeakKB();
  size_t size = 0;
  for (auto _ : state) size = OurWoff2(font).size();
  state.counters["woff2_bytes"] = static_cast<double>(size);
  state.counters["peak_kb"] = bench::PeakKB();
  state.counters["base_kb"] = base;
}
BENCHMARK_CAPTURE(BM_Woff2, NotoSans, kNotoSans)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Woff2, NotoSansSignWriting, kSignWriting)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Woff2, NotoSansCJK, kCollection)->Unit(benchmark::kMillisecond)->Iterations(1);

// A converting process on the same file, timed by the wall clock from its
// start to its end, with its own peak memory: woff2_compress (aOurs false),
// or our writer in a process of its own, like for like (aOurs true; the
// figures of BM_Woff2 hold the memory this benchmark process had already).
void TimeConversionProcess(benchmark::State& state, const char* aPath, bool aOurs) {
  const std::vector<uint8_t>& font = FontBytes(aPath);
  if (font.empty()) {
    state.SkipWithError("the font is not installed");
    return;
  }
  state.SetLabel(aPath);
  static const test::TScratch scratch("benchwoffpeer");
  const std::string input = scratch.fPath + "/" + std::filesystem::path(aPath).stem().string() + ".ttf";
  test::WriteFileBytes(input, font);
  const std::string out = input.substr(0, input.size() - 4) + (aOurs ? ".ours.woff2" : ".woff2");
  const std::vector<std::string> command =
      aOurs ? std::vector<std::string>{VF_WOFF2FILE, input, out} : std::vector<std::string>{"woff2_compress", input};
  long peak = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const test::TProcessResult r = test::RunProcess(command);
    const auto end = std::chrono::steady_clock::now();
    if (r.ExitCode != 0) {
      state.SkipWithError((command[0] + " failed: " + r.Errors.substr(0, 200)).c_str());
      return;
    }
    peak = r.PeakResidentKB;
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  state.counters["woff2_bytes"] = static_cast<double>(std::filesystem::file_size(out));
  state.counters["peak_kb"] = static_cast<double>(peak);
}
void BM_Woff2Compress(benchmark::State& state, const char* aPath) { TimeConversionProcess(state, aPath, false); }
void BM_Woff2Process(benchmark::State& state, const char* aPath) { TimeConversionProcess(state, aPath, true); }
BENCHMARK_CAPTURE(BM_Woff2Compress, NotoSans, kNotoSans)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_Woff2Process, NotoSans, kNotoSans)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_Woff2Compress, NotoSansSignWriting, kSignWriting)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_Woff2Process, NotoSansSignWriting, kSignWriting)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// Brotli alone (quality 11, window 2^24, font mode) on the data block of
// our WOFF2 of the font: as our writer compresses it (aOnePass false) or in
// one pass at brotli's own block size.
void BM_BrotliAlone(benchmark::State& state, const char* aPath, bool aOnePass) {
  const std::vector<uint8_t>& font = FontBytes(aPath);
  if (font.empty()) {
    state.SkipWithError("the font is not installed");
    return;
  }
  state.SetLabel(aPath);
  const std::vector<uint8_t> woff2 = OurWoff2(font);
  const auto at = [&](size_t i) {
    return static_cast<size_t>(woff2[i]) << 24 | static_cast<size_t>(woff2[i + 1]) << 16 |
           static_cast<size_t>(woff2[i + 2]) << 8 | woff2[i + 3];
  };
  // The data block ends the file, padded to a multiple of 4 bytes.
  const size_t packed = at(20);
  std::vector<uint8_t> plain(at(16) + 1024);
  size_t made = 0;
  for (size_t pad = 0; pad < 4 && made == 0 && packed + pad + 48 <= woff2.size(); ++pad) {
    size_t size = plain.size();
    if (BrotliDecoderDecompress(packed, woff2.data() + woff2.size() - pad - packed, &size, plain.data()) ==
        BROTLI_DECODER_RESULT_SUCCESS)
      made = size;
  }
  if (made == 0) {
    state.SkipWithError("our WOFF2 does not read back");
    return;
  }
  plain.resize(made);
  ResetPeak();
  size_t size = 0;
  for (auto _ : state) {
    if (aOnePass) {
      std::vector<uint8_t> out(BrotliEncoderMaxCompressedSize(plain.size()));
      size = out.size();
      BrotliEncoderCompress(11, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_FONT, plain.size(), plain.data(), &size,
                            out.data());
    } else {
      size = CompressWOFF2Data(plain.data(), plain.size()).size();
    }
  }
  state.counters["plain_bytes"] = static_cast<double>(plain.size());
  state.counters["brotli_bytes"] = static_cast<double>(size);
  state.counters["peak_kb"] = bench::PeakKB();
}
BENCHMARK_CAPTURE(BM_BrotliAlone, NotoSans, kNotoSans, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_BrotliAlone, NotoSansSignWriting, kSignWriting, false)
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_BrotliAlone, NotoSansCJK, kCollection, false)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_BrotliAlone, NotoSansOnePass, kNotoSans, true)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_BrotliAlone, NotoSansSignWritingOnePass, kSignWriting, true)
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_BrotliAlone, NotoSansCJKOnePass, kCollection, true)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
