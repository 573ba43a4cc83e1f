// Reading a font's whole layout as the importer does: GDEF, then GSUB and
// GPOS into one feature set, for Inter's variable font (2,548 glyphs, GDEF
// 1.3 with a variation store, GPOS extension lookups with class kerning).
// The peer: fontTools decompiling the same three tables in full, timed
// inside its own process so that starting Python is not counted.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "../tests/fontdata/sfnttables.h"
#include "../tests/layout/featuresetreader.h"
#include "foundation/stream.h"
#include "layout/lookups/gposlookup.h"
#include "support/peers.h"

namespace {

const char* const kFont = "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf";

struct TTables {
  std::vector<uint8_t> GDEF, GSUB, GPOS;
  int Glyphs = 0;
};

const TTables& Tables() {
  static const TTables tables = [] {
    TTables t;
    std::vector<uint8_t> maxp;
    if (!vf::test::ReadSfntTable(kFont, "GDEF", t.GDEF) || !vf::test::ReadSfntTable(kFont, "GSUB", t.GSUB) ||
        !vf::test::ReadSfntTable(kFont, "GPOS", t.GPOS) || !vf::test::ReadSfntTable(kFont, "maxp", maxp) ||
        maxp.size() < 6)
      return t;
    t.Glyphs = maxp[4] << 8 | maxp[5];
    return t;
  }();
  return tables;
}

template <class Reader>
void ReadTable(vf::TOpenTypeFeatureSet& aSet, const std::vector<uint8_t>& aBytes) {
  vf::TReadOnlyMemoryStream in(aBytes.data(), static_cast<int64_t>(aBytes.size()));
  Reader(&aSet).LoadFromStream(in);
}

void BM_ReadLayoutTables(benchmark::State& aState) {
  vf::RegisterGPOSLookups();
  const TTables& t = Tables();
  if (t.Glyphs == 0) {
    aState.SkipWithError("Inter is not installed");
    return;
  }
  int lookups = 0;
  for (auto _ : aState) {
    aState.PauseTiming();
    auto fs = std::make_unique<vf::test::TReaderTestSet>(t.Glyphs, 2);
    aState.ResumeTiming();
    ReadTable<vf::TGDEFOpenTypeFeatureSetReader>(fs->Set, t.GDEF);
    ReadTable<vf::TGSUBOpenTypeFeatureSetReader>(fs->Set, t.GSUB);
    ReadTable<vf::TGPOSOpenTypeFeatureSetReader>(fs->Set, t.GPOS);
    lookups = fs->Set.fLookups.Count();
    aState.PauseTiming();
    fs.reset();
    aState.ResumeTiming();
  }
  aState.counters["lookups"] = lookups;
  aState.SetBytesProcessed(aState.iterations() * static_cast<int64_t>(t.GDEF.size() + t.GSUB.size() + t.GPOS.size()));
}

// fontTools: the seconds of one full decompilation of the three tables.
void BM_FontToolsReadLayoutTables(benchmark::State& aState) {
  const std::string script = R"(
import sys, time
from fontTools.ttLib import TTFont, newTable
font = TTFont(sys.argv[1], lazy=False)
data = {tag: font.reader[tag] for tag in ("GDEF", "GSUB", "GPOS")}
start = time.perf_counter()
for tag in ("GDEF", "GSUB", "GPOS"):
    table = newTable(tag)
    table.decompile(data[tag], font)
    table.ensureDecompiled(recurse=True)
print(time.perf_counter() - start)
)";
  for (auto _ : aState) {
    const vf::test::TProcessResult r = vf::test::RunPython(script, {kFont});
    if (r.ExitCode != 0) {
      aState.SkipWithError(r.Errors.c_str());
      return;
    }
    aState.SetIterationTime(std::stod(r.Output));
  }
}

}  // namespace

BENCHMARK(BM_ReadLayoutTables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FontToolsReadLayoutTables)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
