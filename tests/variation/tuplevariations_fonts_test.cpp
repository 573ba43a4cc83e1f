// Glyph tuple variations of real variable fonts, judged by fontTools: a
// three-master font that varLib builds at test time from FontBuilder masters,
// and Inter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "fontdata/sfnttables.h"
#include "fonttablebytes.h"
#include "foundation/stream.h"
#include "geometry/contour.h"
#include "outline/testlayers.h"
#include "support/fixtures.h"
#include "support/glyfdata.h"
#include "support/peers.h"
#include "support/sanitizer.h"
#include "variation/tuplevariations.h"
#include "variation/variationregion.h"

namespace vf {
namespace {

using test::Be;

using TBytes = std::vector<uint8_t>;

// High byte first: 0x1234 in two bytes gives 12 34. Bits above the requested size are dropped.
void PutBe(TBytes& b, uint32_t v, int aSize) {
  for (int i = aSize - 1; i >= 0; --i) b.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}

// Whole numbers print without a decimal point, 351 and not 351.0. The master test compares these
// strings as text, so a change of format here breaks it even when the values agree.
std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

// A variable TrueType font's glyphs as layers of the default master, and the
// variations of gvar read onto them.
struct TGvarFont {
  explicit TGvarFont(const std::string& aPath) {
    const test::TGlyfData glyf = test::ReadGlyfData(aPath);
    const std::vector<test::THorizontalMetric> horizontal = test::ReadHorizontalMetrics(aPath);
    if (!test::ReadSfntTable(aPath, "gvar", fGvar)) throw std::runtime_error("no gvar in " + aPath);
    TReadOnlyMemoryStream glyfStream(glyf.Font.data() + glyf.GlyfOffset, static_cast<int64_t>(glyf.GlyfLength));
    // Loca holds one entry more than there are glyphs, since each glyph ends where the next
    // begins. The outlines have to be loaded before gvar is read, because untouched points are
    // inferred from their coordinates.
    for (size_t gid = 0; gid + 1 < glyf.Loca.size(); ++gid) {
      test::TLayerTestGlyph* g = fFont.Add("g" + std::to_string(gid));
      TGlyphLayerMaster& layer = g->fLayers.AddMaster(fFont.fDesign.DefaultMaster());
      // Equal offsets mean a glyph without outline data, such as a space; its layer still gets
      // metrics.
      if (glyf.Loca[gid + 1] > glyf.Loca[gid])
        layer.Outline().LoadFromGlyfStream(glyfStream, static_cast<int32_t>(gid), glyf.Loca[gid], glyf.Loca[gid + 1]);
      layer.Metrics().InitHmtxMetrics(horizontal.at(gid).LeftSideBearing, horizontal.at(gid).AdvanceWidth);
    }
    fAxisCount = static_cast<int>(Be(fGvar, 4, 2));
    const uint32_t sharedCount = Be(fGvar, 6, 2), sharedOffset = Be(fGvar, 8, 4);
    const uint32_t glyphCount = Be(fGvar, 12, 2), flags = Be(fGvar, 14, 2), dataOffset = Be(fGvar, 16, 4);
    TReadOnlyMemoryStream table(fGvar.data(), static_cast<int64_t>(fGvar.size()));
    table.SetPosition(sharedOffset);
    fShared.LoadFromStream(table, static_cast<int>(sharedCount), fAxisCount);
    // Bit 0 of the flags selects 32-bit offsets. The short form stores half the offset, so a
    // stored 30 means byte 60.
    const auto offset = [&](uint32_t i) { return flags & 1 ? Be(fGvar, 20 + 4 * i, 4) : 2 * Be(fGvar, 20 + 2 * i, 2); };
    for (uint32_t gid = 0; gid < glyphCount; ++gid) {
      // A list is added even for a glyph without variations, so that the index into fVariations
      // stays the glyph number.
      auto& headers = fVariations.Add(std::make_unique<TTupleVariationHeaders>(&fFont.fGlyphs[gid]->fLayers));
      const uint32_t start = offset(gid), end = offset(gid + 1);
      if (end <= start) continue;
      // The sum is widened to size_t first; in 32 bits, where size_t is larger, two big offsets
      // could wrap and pass the check.
      if (size_t{dataOffset} + end > fGvar.size()) throw std::runtime_error("gvar glyph data beyond the table");
      // The stream covers this glyph's record alone, so positions count from its start and a read
      // cannot run into the next glyph's data.
      TReadOnlyMemoryStream data(fGvar.data() + dataOffset + start, end - start);
      headers.LoadFromStream(data, fShared, fAxisCount);
    }
  }

  // Per glyph "N <gid> <tuples>", then per tuple "T <gid> <start>|<peak>|<end> <x,y;...>".
  std::string Dump(const std::vector<int>& aGlyphs) const {
    std::string out;
    const auto tuple = [](const TVarTuple& t) {
      std::string s;
      for (int i = 0; i < t.Count(); ++i) s += (i ? "," : "") + Number(t[i]);
      return s;
    };
    for (int gid : aGlyphs) {
      const TTupleVariationHeaders& headers = fVariations[gid];
      // Written for a glyph with no tuples too: the script compares the glyph numbers it finds in
      // N lines, so a glyph left out here would go unchecked.
      out += "N " + std::to_string(gid) + " " + std::to_string(headers.Count()) + "\n";
      for (int t = 0; t < headers.Count(); ++t) {
        const TTupleVariationHeader& h = headers[t];
        out += "T " + std::to_string(gid) + " " + tuple(h.StartTuple()) + "|" + tuple(h.PeakTuple()) + "|" +
               tuple(h.EndTuple()) + " ";
        // These include the phantom positions, which the script also gets from fontTools' control
        // coordinates. Without deltas the fourth field is missing, and the script then takes an
        // empty list.
        const TCoordinatePointList deltas = h.fDeltas.Points();
        for (size_t i = 0; i < deltas.size(); ++i) out += (i ? ";" : "") + Number(deltas[i].X) + "," + Number(deltas[i].Y);
        out += "\n";
      }
    }
    return out;
  }

  // A gvar table of every glyph's variations written again.
  TBytes Rewrite() {
    // Starts empty and is filled as the glyphs are saved, so the shared tuples can be written out
    // only after the last glyph.
    TVarTuples shared;
    TMemoryStream data;
    // One more offset than glyphs. A glyph that writes nothing repeats the previous offset, which
    // the constructor reads as no data.
    std::vector<uint32_t> offsets{0};
    for (int gid = 0; gid < fVariations.Count(); ++gid) {
      fVariations[gid].SaveToStream(data, shared);
      offsets.push_back(static_cast<uint32_t>(data.Size()));
    }
    TMemoryStream sharedData;
    shared.SaveToStream(sharedData);
    // The shared tuples follow the 20-byte header and the offsets directly. Five glyphs have six
    // offsets, which puts them at 20 + 4 * 6 = 44.
    const uint32_t sharedOffset = 20 + 4 * static_cast<uint32_t>(offsets.size());
    TBytes t;
    PutBe(t, 1, 2), PutBe(t, 0, 2), PutBe(t, static_cast<uint32_t>(fAxisCount), 2);
    PutBe(t, static_cast<uint32_t>(shared.Count()), 2), PutBe(t, sharedOffset, 4);
    // Flag value 1 announces the 32-bit offsets written below. They are stored unhalved, so
    // records of odd length need no padding.
    PutBe(t, static_cast<uint32_t>(fVariations.Count()), 2), PutBe(t, 1, 2);
    PutBe(t, sharedOffset + static_cast<uint32_t>(sharedData.Size()), 4);
    for (uint32_t o : offsets) PutBe(t, o, 4);
    // The order has to match the two offsets in the header: shared tuples first, glyph data after
    // them.
    for (const TBytes& part : {sharedData.Bytes(), data.Bytes()}) t.insert(t.end(), part.begin(), part.end());
    return t;
  }

  // Declared before fVariations and therefore destroyed after it; the variation lists are built on
  // pointers to the layers held here.
  test::TLayerFont fFont;
  TBytes fGvar;
  int fAxisCount = 0;
  TVarTuples fShared;
  TGlyphVariations fVariations;
};

// Compares the dump with fontTools' reading of the font's gvar (or of the
// gvar file given): per glyph the tuples that move anything, their regions,
// and every delta after fontTools' inference of untouched points, rounded.
constexpr const char* kTupleCompareScript = R"PY(
import sys
from fontTools.ttLib import TTFont, newTable
from fontTools.varLib.iup import iup_delta
font = TTFont(sys.argv[1])
if len(sys.argv) > 3:
    gvar = newTable('gvar')
    gvar.decompile(open(sys.argv[3], 'rb').read(), font)
else:
    gvar = font['gvar']
order, glyf, hmtx = font.getGlyphOrder(), font['glyf'], font['hmtx'].metrics
tags = [a.axisTag for a in font['fvar'].axes]
ours = {}
for line in open(sys.argv[2]):
    f = line.split()
    if f[0] == 'N':
        ours[int(f[1])] = []
    else:
        region = [[float(v) for v in part.split(',')] for part in f[2].split('|')]
        deltas = [tuple(float(v) for v in p.split(',')) for p in f[3].split(';')] if len(f) > 3 else []
        ours[int(f[1])].append((region, deltas))
bad = []
for gid, tuples in ours.items():
    name = order[gid]
    coords, ctrl = glyf._getCoordinatesAndControls(name, hmtx)
    theirs = []
    for var in gvar.variations.get(name, []):
        full = var.coordinates
        if None in full:
            full = iup_delta(full, coords, ctrl.endPts)
        full = [(round(x), round(y)) for x, y in full]
        region = [[var.axes.get(t, (0, 0, 0))[j] for t in tags] for j in range(3)]
        theirs.append((region, full))
    mine = [t for t in tuples if any(d != (0, 0) for d in t[1])]
    theirs = [t for t in theirs if any(d != (0, 0) for d in t[1])]
    if len(mine) != len(theirs):
        bad.append((name, 'tuples', len(mine), len(theirs))); continue
    for k, ((r1, d1), (r2, d2)) in enumerate(zip(mine, theirs)):
        if any(abs(a - b) > 1e-4 for x, y in zip(r1, r2) for a, b in zip(x, y)):
            bad.append((name, k, 'region', r1, r2))
        elif [tuple(p) for p in d1] != [tuple(float(v) for v in p) for p in d2]:
            bad.append((name, k, 'deltas', [i for i, (p, q) in enumerate(zip(d1, d2)) if p != q][:5], len(d1), len(d2)))
print('OK %d' % len(ours) if not bad else 'BAD %d %r' % (len(bad), bad[:5]))
)PY";

// Returns what the script prints, "OK" with the number of glyphs or "BAD" with up to five
// differences. If Python itself fails, its error text is returned instead, so a failed EXPECT_EQ
// shows the cause.
std::string CompareWithFontTools(const std::string& aFont, const std::string& aDump, const std::string& aGvar = {}) {
  const test::TScratch folder("tuplevariations_compare");
  const std::string dumpPath = folder.fPath + "/dump.txt";
  // The temporary stream closes at the end of this statement, so the dump is complete on disk
  // before Python opens it.
  std::ofstream(dumpPath) << aDump;
  std::vector<std::string> args{aFont, dumpPath};
  // A third argument makes the script decode this file in place of the font's own gvar, while
  // outlines, metrics and axes still come from the font.
  if (!aGvar.empty()) args.push_back(aGvar);
  const test::TProcessResult r = test::RunPython(kTupleCompareScript, args);
  return r.ExitCode == 0 ? r.Output : r.Errors;
}

// What the sanitizer says of the font with the rewritten gvar: its exit code
// and messages.
std::string SanitizedWithGvar(const std::string& aFont, const std::string& aGvar) {
  // The folder that holds the gvar file also serves as the working folder, so the path must
  // contain a slash.
  const std::string folder = aGvar.substr(0, aGvar.rfind('/'));
  const test::TProcessResult r = test::SanitizeWithTables(aFont, {{"gvar", test::ReadFileBytes(aGvar)}}, folder);
  // Equals "0" just when the exit code is zero and no message was printed; a mere warning fails
  // the comparison too.
  return std::to_string(r.ExitCode) + r.Errors;
}

// Returns the path so that the call can be used inside an expression. Binary mode keeps bytes that
// look like line ends unchanged.
std::string WriteFile(const std::string& aPath, const TBytes& aBytes) {
  std::ofstream(aPath, std::ios::binary).write(reinterpret_cast<const char*>(aBytes.data()),
                                               static_cast<std::streamsize>(aBytes.size()));
  return aPath;
}

std::vector<int> AllGlyphs(const TGvarFont& aFont) {
  std::vector<int> r;
  for (int i = 0; i < aFont.fVariations.Count(); ++i) r.push_back(i);
  return r;
}

// The masters and the variable font varLib makes of them.
struct TVarLibFonts {
  TVarLibFonts() {
    // The script gets the scratch folder as its single argument. The tests then expect
    // Variable.ttf and masters.txt in that folder.
    const TBytes script = test::ReadFileBytes(test::FixturePath("gvar_masters.py"));
    const test::TProcessResult r = test::RunPython(std::string(script.begin(), script.end()), {fFolder.fPath});
    if (r.ExitCode != 0) throw std::runtime_error("varLib build failed: " + r.Errors);
  }
  // A default member initializer runs before the constructor body, so the path is ready when the
  // script starts.
  test::TScratch fFolder{"tuplevariations_varlib"};
};

// Built once.
const std::string& VarLibFolder() {
  // Created at the first call and kept until the program ends, so the returned reference stays
  // valid for later tests. If the build throws, the next call tries again.
  static const TVarLibFonts fonts;
  return fonts.fFolder.fPath;
}

TEST(TupleVariationFonts, LayersGeneratedFromVarLibDeltasAreTheMasters) {
  TGvarFont font(VarLibFolder() + "/Variable.ttf");
  TFontMaster& light = font.fFont.fDesign.fMasters.AddMaster(TVarTuple{-1.0});
  TFontMaster& bold = font.fFont.fDesign.AddBold();
  // Indexed by k + 1, so the master numbers -1, 0 and 1 in masters.txt select light, default and
  // bold.
  TFontMaster* masters[] = {&light, font.fFont.fDesign.DefaultMaster(), &bold};
  for (int gid = 0; gid < font.fVariations.Count(); ++gid) {
    font.fVariations[gid].GenerateLayer(&light);
    font.fVariations[gid].GenerateLayer(&bold);
  }
  std::ifstream in(VarLibFolder() + "/masters.txt");
  std::string line;
  int compared = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string tag, points;
    int k = 0, gid = 0, advance = 0;
    // A glyph with no points leaves the last field unread and the string empty, which matches an
    // empty list below.
    fields >> tag >> k >> gid >> advance >> points;
    TGlyphLayerMaster* layer = font.fFont.fGlyphs[static_cast<size_t>(gid)]->fLayers.FindByMaster(masters[k + 1]);
    ASSERT_NE(layer, nullptr) << line;
    std::string ours;
    const auto add = [&](double x, double y) { ours += (ours.empty() ? "" : ";") + Number(x) + "," + Number(y); };
    TOutlineElements& elements = layer->Outline().Elements();
    // Contour points come first and component offsets second; the text comparison depends on this
    // order.
    for (const TContour* c : elements.OutlineContours())
      for (int i = 0; i < c->Count(); ++i) add((*c)[i]->Coordinate.X, (*c)[i]->Coordinate.Y);
    for (int i = 0; i < elements.OutlineComponents().Count(); ++i)
      add(elements.OutlineComponents()[i]->offsetX, elements.OutlineComponents()[i]->offsetY);
    EXPECT_EQ(ours, points) << "master " << k << " glyph " << gid;
    EXPECT_EQ(layer->Metrics().ValueAW(), advance) << "master " << k << " glyph " << gid;
    ++compared;
  }
  // Five glyphs in three masters. Without this count an empty masters.txt would pass, as the loop
  // would compare nothing.
  EXPECT_EQ(compared, 15);
}

TEST(TupleVariationFonts, VarLibDeltasReadAndWrittenAsFontToolsInfersThem) {
  const std::string path = VarLibFolder() + "/Variable.ttf";
  TGvarFont font(path);
  // Taken before Rewrite, because saving can remove empty headers from the lists. The same text is
  // then judged against both the original and the rewritten table.
  const std::string dump = font.Dump(AllGlyphs(font));
  // Read: explicit deltas as stored, inferred ones as fontTools infers them.
  EXPECT_EQ(CompareWithFontTools(path, dump), "OK 5\n");
  // Written again: fontTools reads the same deltas back.
  const test::TScratch folder("tuplevariations_rewrite");
  const std::string gvar = WriteFile(folder.fPath + "/gvar.bin", font.Rewrite());
  EXPECT_EQ(CompareWithFontTools(path, dump, gvar), "OK 5\n");
  EXPECT_EQ(SanitizedWithGvar(path, gvar), "0");
}

TEST(TupleVariationFonts, InterReadsAndWritesAsFontToolsReadsIt) {
  const std::string path = test::SystemFont("truetype/inter-vf/Inter.var.ttf");
  if (path.empty()) GTEST_SKIP() << "Inter variable font not installed";
  TGvarFont font(path);
  ASSERT_GT(font.fVariations.Count(), 1000);
  std::vector<int> some;
  // Every 37th glyph is compared to keep the dump small: 1001 glyphs would give 0, 37, up to 999,
  // which is 28 of them. Rewrite still saves all glyphs, since the table needs an offset for each.
  for (int gid = 0; gid < font.fVariations.Count(); gid += 37) some.push_back(gid);
  const std::string dump = font.Dump(some);
  const std::string expected = "OK " + std::to_string(some.size()) + "\n";
  EXPECT_EQ(CompareWithFontTools(path, dump), expected);
  const test::TScratch folder("tuplevariations_inter");
  const std::string gvar = WriteFile(folder.fPath + "/gvar.bin", font.Rewrite());
  EXPECT_EQ(CompareWithFontTools(path, dump, gvar), expected);
  EXPECT_EQ(SanitizedWithGvar(path, gvar), "0");
}

}  // namespace
}  // namespace vf
