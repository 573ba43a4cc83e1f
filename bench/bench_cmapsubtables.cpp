// Reading and writing every cmap subtable of Noto Sans CJK (member 0 of the
// collection: formats 4, 6, 12 and 14, 44,000 characters), ours and
// fontTools' decompile and compile of the same table in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../tests/fontdata/sfnttables.h"
#include "fontdata/streamprimitives.h"
#include "sfnt/cmapsubtable.h"

namespace {

const char* const kFont = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

void BM_CmapSubtablesReadWrite(benchmark::State& state) {
  std::vector<uint8_t> cmap;
  // The table is loaded once, outside the loop, so disk access is not timed.
  if (!vf::test::ReadSfntTable(kFont, "cmap", cmap)) {
    state.SkipWithError("Noto Sans CJK is not installed");
    return;
  }
  int64_t mappings = 0;
  for (auto _ : state) {
    vf::TReadOnlyMemoryStream in(cmap.data(), static_cast<int64_t>(cmap.size()));
    // Skips the version word, so that the next word read is the number of encoding records.
    vf::ReadBigEndianWord(in);
    const int records = vf::ReadBigEndianWord(in);
    vf::TMemoryStream out;
    for (int i = 0; i < records; ++i) {
      // Records are 8 bytes long after a 4-byte header, and the last 4 add the step over the
      // platform and encoding ids: for i = 2 the offset is at byte 24. The position is set afresh
      // each time because reading a subtable moves the stream.
      in.SetPosition(4 + 8 * i + 4);
      // Offsets count from the start of the table, which is also the start of this stream. Records
      // that share an offset have their subtable read and written once for each.
      in.SetPosition(vf::ReadBigEndianCardinal(in));
      vf::TCmapEncodingSubTable sub;
      sub.LoadFromStream(in);
      mappings += sub.CharacterToGlyphIndexMappings().Count() + sub.UnicodeVariationSequences().Count();
      sub.SaveToStream(out);
    }
    benchmark::DoNotOptimize(out.Size());
  }
  // mappings grows over all iterations, and kAvgIterations divides it back to the figure for one
  // pass.
  state.counters["mappings"] = benchmark::Counter(static_cast<double>(mappings), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CmapSubtablesReadWrite)->Unit(benchmark::kMillisecond);

// The peer times its own decompile and compile, without its start-up.
void BM_CmapFontToolsPeer(benchmark::State& state) {
  // The script sits inside shell double quotes, so its own strings must use single quotes.
  // Fetching the table and the glyph order comes before the timer. Touching cmap or uvsDict forces
  // fontTools to decode subtables it would otherwise leave unparsed.
  const std::string command = std::string("/usr/bin/python3 -c \"") +
                              "import time\n"
                              "from fontTools.ttLib import TTFont, newTable\n"
                              "font = TTFont('" + kFont + "', fontNumber=0, lazy=True)\n"
                              "data = font.reader['cmap']\n"
                              "font.getGlyphOrder()\n"
                              "best = 1e9\n"
                              "for i in range(3):\n"
                              "    t0 = time.perf_counter()\n"
                              "    t = newTable('cmap'); t.decompile(data, font)\n"
                              "    for s in t.tables: s.cmap if s.format != 14 else s.uvsDict\n"
                              "    t.compile(font)\n"
                              "    best = min(best, time.perf_counter() - t0)\n"
                              "print(best)\"";
  for (auto _ : state) {
    // Stays negative when the shell cannot be started or no number is printed, as after a Python
    // exception, and the benchmark is then skipped.
    double seconds = -1;
    if (FILE* p = popen(command.c_str(), "r")) {
      if (std::fscanf(p, "%lf", &seconds) != 1) seconds = -1;
      pclose(p);
    }
    if (seconds < 0) {
      state.SkipWithError("fontTools did not run");
      return;
    }
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_CmapFontToolsPeer)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
