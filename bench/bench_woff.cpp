// WOFF2 of member 0 of Noto Sans CJK (65,535 CFF glyphs, about 16 MB of
// tables): TWOFFExporter from the sfnt bytes in memory to the WOFF2 bytes,
// and woff2_compress converting the same sfnt file in the same run (manual
// time of the whole process). The counters give both output sizes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/stream.h"
#include "sfnt/collectionheader.h"
#include "sfnt/simpletruetypefont.h"
#include "sfnt/woffexport.h"
#include "support/fixtures.h"
#include "support/peers.h"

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

}  // namespace
