// Placing the child tables of GPOS subtables, normal and compact (argument
// 1): a pair subtable of 20,000 glyph pairs whose values vary between two
// masters (one VariationIndex table per value record: 20,000 candidates),
// and the GPOS of Noto Sans CJK (collection member 0), read into a feature
// set and written lookup by lookup with one optimizer per lookup. The
// subtables are written and measured in dummy mode, as the writer measures
// them, so that offsets too far for 16 bits are no error. Last, 20,000
// small tables of few distinct bytes placed compactly.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../tests/layout/featuresetreader.h"
#include "../tests/layout/gposvaluefont.h"
#include "foundation/stream.h"
#include "layout/lookups/extensionlookup.h"
#include "layout/lookups/gposlookup.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/tableoptimizer.h"

namespace {

// Measures how long child tables take to be placed after their parents are written, and how many
// bytes they add. The test data is built once, outside the timed loops, and shared by the normal
// and the compact run. Each pass uses a fresh stream and optimizer: saving a subtable registers
// its children as candidates, then ProcessAll appends them, so the growth of the stream across
// that call is the child size.
constexpr int cFirsts = 200, cSeconds = 100;

struct TPairs {
  vf::test::TGPOSTestFeatureSet Fs{Names(), 1};
  vf::TGPOSPairLookupSub* Sub = nullptr;
  // Gives 300 glyphs: g0 to g199 serve as first glyphs of the pairs and g200 to g299 as second
  // glyphs, hence the cFirsts + b index when pairs are added.
  static std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int i = 0; i < cFirsts + cSeconds; ++i) names.push_back("g" + std::to_string(i));
    return names;
  }
};

TPairs& Pairs() {
  static TPairs* pairs = [] {
    vf::RegisterGPOSLookups();
    auto* p = new TPairs;
    // Adds a second master beside the one the set starts with; the pair values below are set
    // through M(0) and M(1).
    p->Fs.Font.AddMaster({1.0});
    vf::TAbstractFeatureSetLookup* lookup = p->Fs.Set.AddLookup(vf::TLookupKind::lkPairAdjustment);
    p->Sub = static_cast<vf::TGPOSPairLookupSub*>(lookup->SubTables().Add(lookup->CreateSubTable()));
    vf::TGlyphClassList& classes = p->Fs.Set.fGlyphClasses;
    for (int a = 0; a < cFirsts; ++a)
      for (int b = 0; b < cSeconds; ++b) {
        vf::TGPOSPair* pair = p->Sub->AddPair(classes.ForceByGlyph(p->Fs.Font.Glyph(a)),
                                              classes.ForceByGlyph(p->Fs.Font.Glyph(cFirsts + b)));
        // Spreads the values over 0 to -119, and the second master lowers them by a further 0 to
        // 96. For a = 1, b = 2 this gives -(65 % 120) = -65 in the first master and -65 - 7 = -72
        // in the second.
        const int value = -((a * 31 + b * 17) % 120);
        pair->fLayersFirst->AddMaster(p->Fs.Font.M(0)).fValue.fXAdvance = static_cast<int16_t>(value);
        pair->fLayersFirst->AddMaster(p->Fs.Font.M(1)).fValue.fXAdvance = static_cast<int16_t>(value - (a + 3 * b) % 97);
        pair->fLayersSecond->AddMaster(p->Fs.Font.M(0));
      }
    p->Sub->fSaveFormat = vf::TPairLookupSaveFormat::plsfSingle;
    return p;
  }();
  return *pairs;
}

void BM_PlacePairSubtableChildren(benchmark::State& aState) {
  TPairs& p = Pairs();
  int64_t size = 0;
  int entries = 0;
  for (auto _ : aState) {
    vf::TMemoryStream stream;
    vf::TTableOptimizer optimizer(stream, 0);
    optimizer.fDummyMode = true;
    optimizer.fCompressOTLF = aState.range(0) != 0;
    p.Sub->SaveToFontStream(stream, &optimizer);
    const int64_t subtable = stream.Size();
    // Taken before ProcessAll, so it counts the candidates as saving the subtable left them.
    entries = optimizer.EntryCount();
    optimizer.ProcessAll(stream);
    size = stream.Size() - subtable;
  }
  aState.counters["entries"] = entries;
  aState.counters["child_bytes"] = static_cast<double>(size);
}

// 20,000 six-byte tables shaped like VariationIndex tables (a few outer and
// many inner indexes), placed compactly; the rule applied plainly, cycle by
// cycle over every candidate, takes seconds for these.
void BM_PlaceVariationIndexTables(benchmark::State& aState) {
  // The fixed seed yields the same tables on every run, which keeps timings and child_bytes
  // comparable.
  std::mt19937 random(1);
  std::vector<std::vector<uint8_t>> tables(20000);
  for (auto& t : tables)
    t = {0, static_cast<uint8_t>(random() % 4), static_cast<uint8_t>(random() % 256), static_cast<uint8_t>(random() % 256),
         0x80, 0};
  int64_t size = 0;
  for (auto _ : aState) {
    vf::TMemoryStream stream;
    vf::TTableOptimizer optimizer(stream, 0);
    optimizer.fDummyMode = true;
    optimizer.fCompressOTLF = true;
    for (const auto& t : tables) optimizer.OptStoreBytes(stream, 0, t);
    // Nothing but candidates went into this stream, so its whole size afterwards is child bytes
    // and no parent size is subtracted.
    optimizer.ProcessAll(stream);
    size = stream.Size();
  }
  aState.counters["child_bytes"] = static_cast<double>(size);
}

// The tables of member 0 of a collection file.
bool ReadCollectionTable(const std::string& aPath, const char* aTag, std::vector<uint8_t>& aBytes) {
  std::ifstream in(aPath, std::ios::binary);
  if (!in) return false;
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reads a big-endian 32-bit number, or 0 when it would run past the end of the file.
  const auto u32 = [&](size_t at) -> uint32_t {
    if (at + 4 > file.size()) return 0;
    return uint32_t{file[at]} << 24 | uint32_t{file[at + 1]} << 16 | uint32_t{file[at + 2]} << 8 | file[at + 3];
  };
  // Sixteen bytes cover the collection tag and the first directory offset at byte 12, which is the
  // one for member 0.
  if (file.size() < 16 || std::string(file.begin(), file.begin() + 4) != "ttcf") return false;
  const size_t dir = u32(12);
  if (dir + 12 > file.size()) return false;
  const size_t tables = static_cast<size_t>(file[dir + 4] << 8 | file[dir + 5]);
  for (size_t i = 0; i < tables; ++i) {
    // Records of 16 bytes follow the 12-byte directory header, with the table's offset at byte 8
    // and its length at byte 12. With dir = 100 and i = 2 the record starts at 144, so these
    // fields are read at 152 and 156.
    const size_t record = dir + 12 + 16 * i;
    if (record + 16 > file.size()) return false;
    if (std::string(file.begin() + static_cast<long>(record), file.begin() + static_cast<long>(record) + 4) != aTag)
      continue;
    // Offsets in a collection count from the start of the file, not from the member's directory,
    // so dir is not added.
    const size_t offset = u32(record + 8), length = u32(record + 12);
    if (offset + length > file.size()) return false;
    aBytes.assign(file.begin() + static_cast<long>(offset), file.begin() + static_cast<long>(offset + length));
    return true;
  }
  return false;
}

// Fs stays null unless GPOS and maxp were found, so Ok must be checked before Fs is used.
struct TCJK {
  std::unique_ptr<vf::test::TReaderTestSet> Fs;
  bool Ok = false;
};

TCJK& CJK() {
  static TCJK* cjk = [] {
    vf::RegisterGPOSLookups();
    auto* c = new TCJK;
    const std::string path = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
    std::vector<uint8_t> gdef, gpos, maxp;
    // The glyph count sits in bytes 4 and 5 of maxp, hence the minimum of 6; bytes FF FF give
    // 65,535. On failure the empty result is kept, and later calls return it without reading the
    // file again.
    if (!ReadCollectionTable(path, "GPOS", gpos) || !ReadCollectionTable(path, "maxp", maxp) || maxp.size() < 6)
      return c;
    // GDEF is optional: a failed read leaves the vector empty and its reader is skipped. When
    // present it is loaded before GPOS, whose lookup flags can refer to GDEF mark classes.
    ReadCollectionTable(path, "GDEF", gdef);
    c->Fs = std::make_unique<vf::test::TReaderTestSet>(maxp[4] << 8 | maxp[5]);
    if (!gdef.empty()) {
      vf::TReadOnlyMemoryStream in(gdef.data(), static_cast<int64_t>(gdef.size()));
      vf::TGDEFOpenTypeFeatureSetReader(&c->Fs->Set).LoadFromStream(in);
    }
    vf::TReadOnlyMemoryStream in(gpos.data(), static_cast<int64_t>(gpos.size()));
    vf::TGPOSOpenTypeFeatureSetReader(&c->Fs->Set).LoadFromStream(in);
    c->Ok = true;
    return c;
  }();
  return *cjk;
}

void BM_PlaceCJKGPOSChildren(benchmark::State& aState) {
  TCJK& cjk = CJK();
  if (!cjk.Ok) {
    aState.SkipWithError("Noto Sans CJK is not installed");
    return;
  }
  int64_t size = 0;
  int entries = 0;
  for (auto _ : aState) {
    // Reset on every pass, so the counters hold the totals of one pass over all lookups, not a sum
    // that grows with the iteration count.
    size = 0;
    entries = 0;
    for (const auto& lookup : cjk.Fs->Set.fLookups.Items()) {
      vf::TAbstractFeatureSetLookup* target = lookup.get();
      // An extension lookup is replaced by the lookup it wraps, so the real subtables are
      // measured; one that wraps nothing is skipped.
      if (auto* extension = dynamic_cast<vf::TAbstractExtensionLookup*>(target)) target = extension->fTable;
      if (!target) continue;
      vf::TMemoryStream stream;
      vf::TTableOptimizer optimizer(stream, 0);
      optimizer.fDummyMode = true;
      optimizer.fCompressOTLF = aState.range(0) != 0;
      for (const auto& sub : target->SubTables().Items()) {
        // Subtables of a lookup share one stream, so the optimizer must be told where the next one
        // starts before it is saved.
        optimizer.fSubOffset = stream.Size();
        sub->SaveToFontStream(stream, &optimizer);
      }
      const int64_t subtables = stream.Size();
      entries += optimizer.EntryCount();
      optimizer.ProcessAll(stream);
      size += stream.Size() - subtables;
    }
  }
  aState.counters["entries"] = entries;
  aState.counters["child_bytes"] = static_cast<double>(size);
}

}  // namespace

// Arg(0) and Arg(1) arrive as range(0) and switch fCompressOTLF off and on. The last benchmark
// takes no argument because it always places compactly.
BENCHMARK(BM_PlacePairSubtableChildren)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaceCJKGPOSChildren)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaceVariationIndexTables)->Unit(benchmark::kMillisecond);
