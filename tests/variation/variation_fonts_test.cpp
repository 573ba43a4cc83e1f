// The readers of packed point numbers, packed deltas, shared tuples and
// region lists on a real variable font, judged by fontTools.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fontdata/sfnttables.h"
#include "foundation/stream.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "variation/packeddeltas.h"
#include "variation/variationregion.h"

namespace vf {
namespace {

using TBytes = std::vector<uint8_t>;

// Walks gvar's GlyphVariationData of the first glyphs and writes, per line:
// T (shared tuples), S (a glyph's shared points), D (one tuple's serialized
// data with fontTools' reading of it), R (the HVAR regions).
constexpr const char* kVariationDumpScript = R"(
import sys, struct
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables.TupleVariation import TupleVariation as TV, decompileSharedTuples
font = TTFont(sys.argv[1]); out = open(sys.argv[2], 'w'); limit = int(sys.argv[3])
raw = font.reader['gvar']
axisTags = [a.axisTag for a in font['fvar'].axes]
axisCount, sharedCount, sharedOff, glyphCount, flags, arrOff = struct.unpack('>HHIHHI', raw[4:20])
shared = decompileSharedTuples(axisTags, sharedCount, raw, sharedOff)
out.write('T\t%d\t%d\t%s\t%s\n' % (sharedCount, axisCount, raw[sharedOff:sharedOff + 2 * sharedCount * axisCount].hex(),
          ','.join(repr(t[a]) for t in shared for a in axisTags)))
size = 4 if flags & 1 else 2
offs = struct.unpack('>%d%s' % (glyphCount + 1, 'I' if size == 4 else 'H'), raw[20:20 + (glyphCount + 1) * size])
if size == 2: offs = [2 * o for o in offs]
glyf = font['glyf']
def text(values, total):
    return 'all' if isinstance(values, range) else ','.join(str(v) for v in values)
for g, name in enumerate(font.getGlyphOrder()[:limit]):
    data = raw[arrOff + offs[g]:arrOff + offs[g + 1]]
    if not data: continue
    glyph = glyf[name]
    n = len(glyph.components) if glyph.isComposite() else (len(glyph.coordinates) if glyph.numberOfContours > 0 else 0)
    total = n + 4
    count, dataOffset = struct.unpack('>HH', data[:4])
    pos = 4; sizes = []
    for i in range(count & 0xFFF):
        tsize, index = struct.unpack('>HH', data[pos:pos + 4]); pos += 4
        if index & 0x8000: pos += 2 * axisCount
        if index & 0x4000: pos += 4 * axisCount
        sizes.append((tsize, 1 if index & 0x2000 else 0))
    pos = dataOffset; sharedPoints = None
    if count & 0x8000:
        sharedPoints, end = TV.decompilePoints_(total, data, pos, 'gvar')
        out.write('S\t%s\t%s\n' % (data[pos:end].hex(), text(sharedPoints, total)))
        pos = end
    for tsize, private in sizes:
        tdata = data[pos:pos + tsize]; pos += tsize
        p = 0; points = sharedPoints
        if private: points, p = TV.decompilePoints_(total, tdata, 0, 'gvar')
        deltas, end = TV.decompileDeltas_(2 * len(points), tdata, p)
        out.write('D\t%d\t%d\t%s\t%s\t%s\n' % (total, private, tdata.hex(), text(points, total), ','.join(str(d) for d in deltas)))
regions = font['HVAR'].table.VarStore.VarRegionList.Region
out.write('R\t%d\t%s\n' % (len(regions), ','.join('%r,%r,%r' % (a.StartCoord, a.PeakCoord, a.EndCoord) for r in regions for a in r.VarRegionAxis)))
)";

// An empty field in the middle is kept, but one at the end of the line is lost, since getline
// finds nothing more to read: "S", a tab, "00" and a tab give two parts, not three. Callers
// therefore check the number of parts before they use a last field that may be empty.
std::vector<std::string> SplitVariationLine(const std::string& aLine, char aSeparator) {
  std::vector<std::string> parts;
  std::stringstream in(aLine);
  for (std::string part; std::getline(in, part, aSeparator);) parts.push_back(part);
  return parts;
}

// Gives the point numbers in the form the script's text() writes them, so that the two can be
// compared as strings. A set that covers all points holds no numbers to list and is written as a
// word.
std::string PointsText(const TPackedPointNumbers& aPoints, int aTotal) {
  return aPoints.UseAll() ? (aTotal >= 0 ? "all" : "") : aPoints.ToCommaSeparated();
}

// std::to_string keeps six decimals. Neighbouring 2.14 values lie about 0.000061 apart, so
// different values still give different text.
std::string Doubles(const TVarTuple& aValues) {
  std::string text;
  for (int i = 0; i < aValues.Count(); ++i) text += (i ? "," : "") + std::to_string(aValues[i]);
  return text;
}

// Parses the numbers Python printed and prints them again through Doubles, so that 0.5 and
// 0.500000 do not count as different.
std::string DoublesOf(const std::string& aList) {
  TVarTuple t;
  for (const auto& v : SplitVariationLine(aList, ',')) t.Add(std::stod(v));
  return Doubles(t);
}

TEST(VariationFonts, InterReadsAsFontToolsReadsIt) {
  const std::string font = test::SystemFont("truetype/inter-vf/Inter.var.ttf");
  if (font.empty()) GTEST_SKIP() << "Inter variable font not installed";
  const std::string dump = test::MakeScratchFolder("variationfonts") + "/dump.txt";
  const auto peer = test::RunPython(kVariationDumpScript, {font, dump, "400"});
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;

  std::ifstream in(dump);
  // Kept across lines: the script writes a glyph's S line ahead of its D lines, and those without
  // private points use what was read there.
  TPackedPointNumbers shared;
  int tuples = 0, originalBytes = 0, ourBytes = 0;
  for (std::string line; std::getline(in, line);) {
    const auto f = SplitVariationLine(line, '\t');
    if (f[0] == "T") {
      const TBytes bytes = test::HexBytes(f[3]);
      TReadOnlyMemoryStream s(bytes.data(), static_cast<int64_t>(bytes.size()));
      TVarTuples tuples;
      // The shared tuples are a bare array of values, two bytes each, so the number of tuples and
      // of axes must be handed in.
      tuples.LoadFromStream(s, std::stoi(f[1]), std::stoi(f[2]));
      TVarTuple all;
      for (int i = 0; i < tuples.Count(); ++i)
        for (double v : tuples[i].Values()) all.Add(v);
      EXPECT_EQ(Doubles(all), DoublesOf(f[4]));
    } else if (f[0] == "S") {
      const TBytes bytes = test::HexBytes(f[1]);
      TReadOnlyMemoryStream s(bytes.data(), static_cast<int64_t>(bytes.size()));
      // The same object serves glyph after glyph, so the points of the previous one are cleared
      // first.
      shared.Reset();
      shared.LoadFromFontStream(s);
      EXPECT_EQ(PointsText(shared, 0), f.size() > 2 ? f[2] : "");
      // The script cut the bytes where fontTools stopped reading, so a remainder would mean that
      // the two disagree on the length.
      EXPECT_EQ(s.Remaining(), 0);
    } else if (f[0] == "D") {
      // The script counts the glyph's coordinates or components and adds 4 for the phantom points,
      // which have deltas as well.
      const int total = std::stoi(f[1]);
      const TBytes bytes = test::HexBytes(f[3]);
      TReadOnlyMemoryStream s(bytes.data(), static_cast<int64_t>(bytes.size()));
      TPackedPointNumbers points;
      if (f[2] == "1")
        points.LoadFromFontStream(s);
      else
        points.AssignEx(shared);
      // Stops the test here, as the number of deltas to read below depends on the points being
      // right.
      ASSERT_EQ(PointsText(points, total), f[4]) << line;
      // A set that covers all points has no count of its own, so the total stands in. With 20
      // coordinates, n is 24 and 48 deltas follow: 24 for X, then 24 for Y.
      const int n = points.UseAll() ? total : points.Count();
      TPackedDeltas deltas;
      deltas.LoadFromStream(s, n);
      EXPECT_EQ(deltas.ToCommaSeparated(), f.size() > 5 ? f[5] : "") << line;
      EXPECT_EQ(s.Remaining(), 0) << line;
      // Written again, X and Y as two sequences, it reads back the same.
      TPackedDeltas xs, ys;
      for (int i = 0; i < n; ++i) {
        xs.Add(deltas[i]);
        ys.Add(deltas[n + i]);
      }
      TMemoryStream out;
      // Points are written only where the font's tuple had its own, so that the two byte totals
      // compare like with like.
      if (f[2] == "1") points.SaveToFontStream(out);
      xs.SaveToStream(out);
      ys.SaveToStream(out);
      originalBytes += static_cast<int>(bytes.size());
      ourBytes += static_cast<int>(out.Size());
      out.SetPosition(0);
      TPackedPointNumbers again;
      // Reading the points also moves the stream on to the first delta; without it the point data
      // would be taken for deltas.
      if (f[2] == "1") again.LoadFromFontStream(out);
      TPackedDeltas back;
      // Reads X and Y in one go although they were packed separately, so the reader has to carry
      // on from one sequence into the next.
      back.LoadFromStream(out, n);
      EXPECT_TRUE(back.Matches(deltas)) << line;
      ++tuples;
    } else if (f[0] == "R") {
      TBytes hvar;
      ASSERT_TRUE(test::ReadSfntTable(font, "HVAR", hvar));
      // Puts four bytes together with the most significant first, as font tables store their
      // numbers.
      const auto be32 = [&](size_t p) {
        return (uint32_t{hvar[p]} << 24) | (uint32_t{hvar[p + 1]} << 16) | (uint32_t{hvar[p + 2]} << 8) | hvar[p + 3];
      };
      const size_t store = be32(4);
      TReadOnlyMemoryStream s(hvar.data(), static_cast<int64_t>(hvar.size()));
      // The offset at byte 4 counts from the start of the table, but the one inside the store
      // counts from the store, so they are added: a store at 20 with an inner offset of 28 gives
      // position 48.
      s.SetPosition(static_cast<int64_t>(store + be32(store + 2)));
      TVariationRegionList regions;
      // The 2 is the font's number of axes, and the loop below relies on it too. Values are
      // collected by region, then axis, then start, peak and end, the order in which the script
      // prints them.
      regions.LoadFromStream(s, 2);
      ASSERT_EQ(regions.Count(), std::stoi(f[1]));
      TVarTuple all;
      for (int r = 0; r < regions.Count(); ++r)
        for (int a = 0; a < 2; ++a)
          for (const TVarTuple* t : {&regions[r].StartTuple(), &regions[r].PeakTuple(), &regions[r].EndTuple()})
            all.Add((*t)[a]);
      EXPECT_EQ(Doubles(all), DoublesOf(f[2]));
    }
  }
  // Without this, a dump with no D lines would pass, since the checks above run only for lines
  // that are there.
  EXPECT_GT(tuples, 100);
  // Inter's own tuple data is written by fontTools; ours is no larger.
  EXPECT_LE(ourBytes, originalBytes);
  std::printf("tuples %d, bytes in the font %d, written again %d\n", tuples, originalBytes, ourBytes);
}

}  // namespace
}  // namespace vf
