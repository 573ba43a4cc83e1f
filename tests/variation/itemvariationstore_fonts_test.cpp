// The item variation stores of the Inter variable fonts (GDEF, which holds the
// kerning deltas of GPOS, and HVAR) read, evaluated and written again, judged
// by fontTools.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "fontdata/sfnttables.h"
#include "foundation/stream.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "variation/itemvariationstore.h"
#include "variation/variationaxes.h"

namespace vf {
namespace {

using TBytes = std::vector<uint8_t>;

// Per line: O (table, offset of its store), L (a location), K (an outer and
// inner index of a GPOS pair value), D (table, location, outer, inner,
// fontTools' delta there), A (table, outer, the start, peak and end tuples
// of the subtable's regions, each once).
constexpr const char* kDumpScript = R"(
import sys, struct, random
from fontTools.ttLib import TTFont
from fontTools.varLib.varStore import VarStoreInstancer
font = TTFont(sys.argv[1]); out = open(sys.argv[2], 'w'); random.seed(int(sys.argv[3]))
axes = font['fvar'].axes; tags = [a.axisTag for a in axes]
stores = {'GDEF': (font['GDEF'].table.VarStore, struct.unpack('>I', font.reader['GDEF'][14:18])[0]),
          'HVAR': (font['HVAR'].table.VarStore, struct.unpack('>I', font.reader['HVAR'][4:8])[0])}
kern = set()
for lookup in font['GPOS'].table.LookupList.Lookup:
    for st in lookup.SubTable:
        if lookup.LookupType == 9: st = st.ExtSubTable
        if st.LookupType != 2: continue
        values = []
        if st.Format == 1:
            for ps in st.PairSet:
                for r in ps.PairValueRecord: values += [r.Value1, getattr(r, 'Value2', None)]
        else:
            for c1 in st.Class1Record:
                for c2 in c1.Class2Record: values += [c2.Value1, getattr(c2, 'Value2', None)]
        for v in values:
            for f in ('XPlaDevice', 'YPlaDevice', 'XAdvDevice', 'YAdvDevice'):
                d = getattr(v, f, None) if v is not None else None
                if d is not None and d.DeltaFormat == 0x8000: kern.add((d.StartSize, d.EndSize))
kern = sorted(kern)
locations = [{t: 0.0 for t in tags}] + [{t: round(random.uniform(-1, 1) * 16384) / 16384 for t in tags} for i in range(24)]
for name, (store, offset) in stores.items():
    out.write('O\t%s\t%d\n' % (name, offset))
for loc in locations:
    out.write('L\t%s\n' % ','.join(repr(loc[t]) for t in tags))
for k in kern: out.write('K\t%d\t%d\n' % k)
for name, (store, offset) in stores.items():
    items = kern if name == 'GDEF' else [(o, i) for o, d in enumerate(store.VarData) for i in range(d.ItemCount)]
    for li, loc in enumerate(locations):
        inst = VarStoreInstancer(store, axes, loc)
        for o, i in items: out.write('D\t%s\t%d\t%d\t%d\t%r\n' % (name, li, o, i, inst[(o << 16) | i]))
    regions = store.VarRegionList.Region
    for o, d in enumerate(store.VarData):
        tuples = []
        for r in d.VarRegionIndex:
            ax = regions[r].VarRegionAxis
            for t in ([a.StartCoord for a in ax], [a.PeakCoord for a in ax], [a.EndCoord for a in ax]):
                if t not in tuples: tuples.append(t)
        out.write('A\t%s\t%d\t%s\n' % (name, o, ';'.join(','.join(repr(v) for v in t) for t in tuples)))
)";

// Both stores read by fontTools: every subtable's regions and rows, and the
// region list, the same.
constexpr const char* kCompareScript = R"(
import sys
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables.otBase import OTTableReader
from fontTools.ttLib.tables import otTables as ot
def read(data):
    vs = ot.VarStore(); vs.decompile(OTTableReader(data), TTFont()); return vs
a = read(open(sys.argv[1], 'rb').read()[int(sys.argv[2]):]); b = read(open(sys.argv[3], 'rb').read())
def regions(vs): return [[(x.StartCoord, x.PeakCoord, x.EndCoord) for x in r.VarRegionAxis] for r in vs.VarRegionList.Region]
ok = regions(a) == regions(b) and len(a.VarData) == len(b.VarData) and all(
    x.VarRegionIndex == y.VarRegionIndex and x.Item == y.Item for x, y in zip(a.VarData, b.VarData))
print('same' if ok else 'different')
)";

// An empty field between separators is kept, but one at the end is not: "a;;b" gives three parts,
// "a;" gives one, and an empty line gives none.
std::vector<std::string> SplitStoreLine(const std::string& aLine, char aSeparator) {
  std::vector<std::string> parts;
  std::stringstream in(aLine);
  for (std::string part; std::getline(in, part, aSeparator);) parts.push_back(part);
  return parts;
}

// Turns "0.5,-1" into a tuple of two coordinates, one per axis in the order of the font's fvar
// table. Text that is not a number makes std::stod throw.
TVarTuple TupleOf(const std::string& aList) {
  TVarTuple t;
  for (const auto& v : SplitStoreLine(aList, ',')) t.Add(std::stod(v));
  return t;
}

// Keeps the whole table beside the store read from it, because the store is compared with the
// table's bytes again after it has been written.
struct TFontStore {
  TBytes fTable;
  // Counted from the start of fTable.
  int64_t fOffset = 0;
  TItemVariationStore fStore;
};

// Reads the dump one line at a time and checks each line as it comes, so the order of the script's
// output matters: O lines must come before the D and A lines that look up a store, and L lines
// before the D lines that refer to a location by number. The function returns void because the
// ASSERT macros leave it with a plain return.
void CheckFont(const std::string& aFont, int aAxisCount) {
  const std::string folder = test::MakeScratchFolder("itemvariationstore");
  const std::string dump = folder + "/dump.txt";
  // The last argument seeds the script's random locations, so each run compares the same points.
  const auto peer = test::RunPython(kDumpScript, {aFont, dump, "19"});
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;

  std::map<std::string, TFontStore> stores;
  std::vector<TVarTuple> locations;
  int kerningItems = 0, deltas = 0, exact = 0, nonZero = 0;
  std::ifstream in(dump);
  for (std::string line; std::getline(in, line);) {
    const auto f = SplitStoreLine(line, '\t');
    if (f[0] == "O") {
      TFontStore& s = stores[f[1]];
      ASSERT_TRUE(test::ReadSfntTable(aFont, f[1].c_str(), s.fTable));
      s.fOffset = std::stoll(f[2]);
      TReadOnlyMemoryStream stream(s.fTable.data(), static_cast<int64_t>(s.fTable.size()));
      // The stream covers the whole table, and the loader starts from the current position, so the
      // offsets inside the store have to be taken relative to this point.
      stream.SetPosition(s.fOffset);
      s.fStore.LoadFromStream(stream, aAxisCount);
    } else if (f[0] == "L") {
      locations.push_back(TupleOf(f[1]));
    } else if (f[0] == "K") {
      // K lines are just counted. The deltas of these items are compared through the GDEF lines of
      // kind D.
      ++kerningItems;
    } else if (f[0] == "D") {
      const TItemVariationStore& store = stores.at(f[1]).fStore;
      // Locations are numbered in the order of their L lines. Number 0 is the default location,
      // with 0 on each axis.
      const TVarTuple& location = locations.at(std::stoul(f[2]));
      const double peerDelta = std::stod(f[5]);
      const int32_t ours = store.GetDelta(location, std::stoi(f[3]), std::stoi(f[4]));
      // Rounding apart (halves to even, and one F2Dot14 step of tolerance at a
      // region's peak), the same delta.
      ASSERT_LE(std::fabs(ours - peerDelta), 0.51) << line;
      // In the default rounding mode std::nearbyint sends halves to the even neighbour, as
      // GetDelta does: 2.5 gives 2 and 3.5 gives 4. The sum counts the items for which both sides
      // reach the same integer.
      exact += ours == std::nearbyint(peerDelta);
      nonZero += ours != 0;
      ++deltas;
    } else if (f[0] == "A") {
      // The expected list holds each tuple once, in the order start, peak, end of the subtable's
      // regions, so the comparison covers order as well as content.
      TVarTupleRefs tuples;
      stores.at(f[1]).fStore.ApplicableTuples(std::stoi(f[2]), tuples);
      const auto expected = SplitStoreLine(f[3], ';');
      // The sizes must agree before the loop below uses one index for both lists.
      ASSERT_EQ(tuples.Count(), static_cast<int>(expected.size())) << line;
      for (int i = 0; i < tuples.Count(); ++i) EXPECT_TRUE(tuples[i].Equals(TupleOf(expected[i]))) << line;
    }
  }
  // These minimums keep the test from passing on too little data, such as a dump with hardly any
  // kerning items or deltas that are nearly all 0.
  EXPECT_GT(kerningItems, 50);
  EXPECT_GT(nonZero, deltas / 4);
  // One delta in a thousand may round differently. The integer division makes this strict for
  // small numbers: of 2500 deltas two may differ, of 999 none.
  EXPECT_GE(exact, deltas - deltas / 1000) << exact << " of " << deltas;
  std::printf("%s: %d kerning items, %d deltas compared, %d rounded alike\n", aFont.c_str(), kerningItems, deltas,
              exact);

  // Written again, fontTools reads the same store.
  TVariationAxes axes;
  // The axes are left at their defaults, and what they bring to the writer here is their number,
  // which must match the regions of the store.
  for (int i = 0; i < aAxisCount; ++i) axes.AddVariationAxis();
  for (const auto& [name, s] : stores) {
    TMemoryStream written;
    s.fStore.SaveToStream(written, axes);
    const std::string original = folder + "/" + name + ".table", ours = folder + "/" + name + ".store";
    // The table is saved whole, and the comparison script skips to the store by the offset passed
    // to it.
    TMemoryStream(s.fTable).SaveToFile(original);
    written.SaveToFile(ours);
    const auto judged = test::RunPython(kCompareScript, {original, std::to_string(s.fOffset), ours});
    // The exit code is checked first so that a script that failed shows its error text instead of
    // a mere mismatch of output.
    ASSERT_EQ(judged.ExitCode, 0) << judged.Errors;
    EXPECT_EQ(judged.Output, "same\n") << name;
    // Written by fontTools (with its reordered columns), the store is no larger.
    EXPECT_LE(written.Size(), static_cast<int64_t>(s.fTable.size()) - s.fOffset) << name;
  }
}

TEST(ItemVariationStoreFonts, InterDeltasAsFontToolsEvaluatesThem) {
  // The number beside each file is its axis count, which the loader needs in order to accept the
  // region list.
  for (const auto& [file, axes] : std::vector<std::pair<std::string, int>>{{"Inter.var.ttf", 2}, {"Inter-roman.var.ttf", 1}}) {
    const std::string font = test::SystemFont("truetype/inter-vf/" + file);
    // Skipping returns from the whole test, so a missing first file also leaves the second
    // unchecked.
    if (font.empty()) GTEST_SKIP() << "Inter variable fonts not installed";
    CheckFont(font, axes);
  }
}

}  // namespace
}  // namespace vf
