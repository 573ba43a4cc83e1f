// The single and pair adjustment subtables of real fonts, read from the
// font's own bytes and written again, judged by fontTools: the flattened
// values (per glyph or glyph pair; in a variable font at the default, at
// every region peak and halfway to each peak) read and written must be
// those fontTools decodes from the original. Written variation data goes
// into a fresh item variation store, which fontTools evaluates too, so its
// regions are judged between the peaks as well. Values between masters are
// the test font's interpolation.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "foundation/stream.h"
#include "gposvaluefont.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/glyphpositioning.h"
#include "layout/lookups/gpossinglelookup.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf {
namespace {

// RunPython takes the text of a script, not its path, so the script is read whole here.
std::string GPOSPairPeerScript() {
  return test::FixtureText("gpos_peer.py");
}

// A file that cannot be opened gives an empty list and no error, so it shows only where the lines
// are counted or compared.
std::vector<std::string> ReadLines(const std::string& aPath) {
  std::ifstream in(aPath);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Empty text gives an empty tuple, the location of a font without axes; "0.5,-1" gives two
// coordinates. Text that is not a number makes std::stod throw.
TVarTuple ParseTuple(const std::string& aText) {
  TVarTuple tuple;
  std::istringstream in(aText);
  std::string part;
  while (std::getline(in, part, ',')) tuple.Add(std::stod(part));
  return tuple;
}

// Our values in the peer's form: per location the four fields of each value.
class TFlattener {
public:
  // Masters are kept in the order of the locations, which fixes the order of the values in each
  // line. The object holds a reference to the font and pointers to its masters, so the font must
  // outlive it.
  TFlattener(test::TGPOSTestFont& aFont, const std::vector<TVarTuple>& aLocations) : fFont(aFont) {
    for (const TVarTuple& t : aLocations) fMasters.push_back(aFont.ForceMaster(t, false));
  }
  // Each number is written with a space before it, so results can be appended to each other or to
  // a key without a separator. One master with an advance of -40 gives " 0 0 -40 0".
  std::string Values(const TGPOSValueLayers& aLayers) const {
    std::string text;
    for (TFontMaster* m : fMasters) {
      const TOTGPOSValue v = TAbstractGPOSLookupSub::ValueAtLayer(aLayers, m);
      for (int f : {v.fXPlacement, v.fYPlacement, v.fXAdvance, v.fYAdvance}) text += " " + std::to_string(f);
    }
    return text;
  }
  // A single adjustment gets 65535 in place of the second glyph. Since emplace keeps the entry
  // already there, the earliest item or pair wins for glyphs that are covered twice, just as the
  // first match wins when text is positioned.
  void Add(std::map<std::pair<int, int>, std::string>& aMap, const TAbstractFeatureSetLookupSub& aSub) const {
    if (const auto* single = dynamic_cast<const TGPOSSingleLookupSub*>(&aSub))
      for (const auto& item : single->Items().Items()) {
        const std::string values = Values(*item->fLayers);
        for (const TGlyphContainer* g : item->fGlyphClass->fGlyphs) aMap.emplace(std::pair(fFont.GlyphIndex(g), 65535), values);
      }
    if (const auto* pairs = dynamic_cast<const TGPOSPairLookupSub*>(&aSub))
      for (const auto& p : pairs->Items().Items()) {
        const std::string values = Values(*p->fLayersFirst) + Values(*p->fLayersSecond);
        // A class pair is spread over its glyphs: 3 first and 4 second glyphs make up to 12
        // entries with the same values.
        for (const TGlyphContainer* a : p->fClassFirst->fGlyphs)
          for (const TGlyphContainer* b : p->fClassSecond->fGlyphs)
            aMap.emplace(std::pair(fFont.GlyphIndex(a), fFont.GlyphIndex(b)), values);
      }
  }
  // The values already begin with a space, so nothing stands between them and the second key.
  static std::vector<std::string> Lines(const std::map<std::pair<int, int>, std::string>& aMap) {
    std::vector<std::string> lines;
    for (const auto& [k, v] : aMap) lines.push_back(std::to_string(k.first) + " " + std::to_string(k.second) + v);
    return lines;
  }

private:
  test::TGPOSTestFont& fFont;
  std::vector<TFontMaster*> fMasters;
};

// The first difference of two sorted line lists, empty when equal.
std::string FirstDifference(std::vector<std::string> aExpected, std::vector<std::string> aActual) {
  // Both sides are sorted as text. Lines that come from a map in numeric order, where 2 precedes
  // 10, would otherwise differ from the peer's in order alone.
  std::sort(aExpected.begin(), aExpected.end());
  std::sort(aActual.begin(), aActual.end());
  const auto [e, a] = std::mismatch(aExpected.begin(), aExpected.end(), aActual.begin(), aActual.end());
  // Both lists must be used up; a list that is merely the beginning of the other still counts as a
  // difference and shows "<end>" for the shorter side.
  if (e == aExpected.end() && a == aActual.end()) return {};
  return "expected " + (e == aExpected.end() ? std::string("<end>") : *e) + ", got " +
         (a == aActual.end() ? std::string("<end>") : *a) + " (" + std::to_string(aExpected.size()) + " vs " +
         std::to_string(aActual.size()) + " entries)";
}

// Path is resolved by SystemFont, and its last part also names the test.
struct TPairFontCase {
  const char* Path;
  const char* Only;  // the subtables taken, empty for all
};

// GoogleTest finds this function through the argument's namespace and shows the path in its
// messages; without it the struct would appear as raw bytes.
void PrintTo(const TPairFontCase& aCase, std::ostream* aOut) { *aOut << aCase.Path; }

class GPOSPairFonts : public ::testing::TestWithParam<TPairFontCase> {
protected:
  // Runs once before the first test of the suite, so the lookups are registered before a test body
  // adds one.
  static void SetUpTestSuite() { RegisterGPOSLookups(); }
};

TEST_P(GPOSPairFonts, ReadAndWrittenAgreeWithFontTools) {
  const std::string path = test::SystemFont(GetParam().Path);
  if (path.empty()) GTEST_SKIP() << GetParam().Path << " is not installed";
  const std::string folder = test::MakeScratchFolder("gpospair");
  const std::string dump = folder + "/dump.txt", written = folder + "/written.txt";
  std::vector<std::string> args = {"dump", path, dump};
  if (*GetParam().Only) args.push_back(GetParam().Only);
  test::TProcessResult r = test::RunPython(GPOSPairPeerScript(), args);
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;

  int glyphs = 0;
  int64_t storeOffset = 0;
  std::vector<TVarTuple> locations;
  struct TSubtable {
    int Lookup, Kind;
    int64_t Offset;
  };
  std::vector<TSubtable> subtables;
  // The first word of each line says how the rest is read; lines with other words are passed over.
  for (const std::string& line : ReadLines(dump)) {
    std::istringstream fields(line);
    std::string word;
    fields >> word;
    if (word == "glyphs") fields >> glyphs;
    if (word == "store") fields >> storeOffset;
    // Dropping "loc " from "loc 0.5,1" leaves "0.5,1". A line without coordinates is caught by its
    // length, since substr(4) would throw on a text of three characters.
    if (word == "loc") locations.push_back(ParseTuple(line.size() > 4 ? line.substr(4) : std::string()));
    if (word == "sub") {
      TSubtable s{};
      int index = 0;
      // The second number is read only to get past it to the kind and the offset.
      fields >> s.Lookup >> index >> s.Kind >> s.Offset;
      subtables.push_back(s);
    }
  }
  ASSERT_FALSE(subtables.empty());
  // A font without variations has an empty first location and so 0 axes, which also turns off the
  // writing of a store further down.
  const int axes = locations.empty() ? 0 : locations[0].Count();
  const std::vector<uint8_t> gpos = test::ReadFileBytes(dump + ".bin");

  std::vector<std::string> names;
  // Glyphs are compared by index throughout, so made-up names serve as well as the font's own.
  for (int i = 0; i < glyphs; ++i) names.push_back("g" + std::to_string(i));
  test::TGPOSTestFeatureSet fs(names, axes);
  // The offset stays 0 when the dump names no store. The store has to be loaded before the
  // subtables, whose variation data refers to it.
  if (storeOffset > 0) {
    const std::vector<uint8_t> gdef = test::ReadFileBytes(dump + ".gdef");
    TReadOnlyMemoryStream store(gdef.data() + storeOffset, static_cast<int64_t>(gdef.size()) - storeOffset);
    fs.Font.fStore.LoadFromStream(store, axes);
  }
  TFlattener flat(fs.Font, locations);
  fs.Set.fGlyphClasses.BeginFastGlyphId();
  std::vector<TAbstractFeatureSetLookup*> lookups;
  for (size_t k = 0; k < subtables.size(); ++k) {
    const TSubtable& s = subtables[k];
    SCOPED_TRACE(testing::Message() << "type " << s.Kind << " at " << s.Offset);
    // Each subtable gets a lookup of its own, so the index k means the same thing in subtables, in
    // lookups and in the peer's files "dump.txt.k". The peer's number for the kind is cast
    // directly and must match TLookupKind.
    TAbstractFeatureSetLookup* lookup = fs.Set.AddLookup(static_cast<TLookupKind>(s.Kind));
    TAbstractFeatureSetLookupSub& sub = *lookup->SubTables().Add(lookup->CreateSubTable());
    // Offsets inside a subtable count from its own beginning, so the stream starts there. The dump
    // gives no length, so the stream runs to the end of the table.
    TReadOnlyMemoryStream source(gpos.data() + s.Offset, static_cast<int64_t>(gpos.size()) - s.Offset);
    sub.LoadFromFontStream(source);
    std::map<std::pair<int, int>, std::string> ours;
    flat.Add(ours, sub);
    EXPECT_EQ(FirstDifference(ReadLines(dump + "." + std::to_string(k)), TFlattener::Lines(ours)), "");
    lookups.push_back(lookup);
  }
  fs.Set.fGlyphClasses.EndFastGlyphId();

  // Written again, with the variation data in a store of their own.
  fs.Font.fStore.Clear();
  std::ofstream out(written);
  std::vector<size_t> source;  // the original subtable of each written one
  for (size_t k = 0; k < lookups.size(); ++k) {
    lookups[k]->PrepareForFontSave();
    lookups[k]->PrepareForSave();
    // The list is read only after both preparations. One entry goes into source for each subtable
    // found, so a lookup may end up written in several pieces.
    for (const auto& sub : lookups[k]->SubTables().Items()) {
      TMemoryStream stream;
      sub->SaveToFontStream(stream, nullptr);
      // Offsets inside a subtable are 16 bits wide and reach no further than 65535.
      EXPECT_LE(stream.Size(), 65535);
      out << subtables[k].Kind << ' ' << test::ToHex(stream.Bytes()) << '\n';
      source.push_back(k);
    }
  }
  // Closing puts the buffered lines on disk before the peer reads them.
  out.close();
  if (axes > 0) {
    TVariationAxes variationAxes;
    for (int i = 0; i < axes; ++i) variationAxes.AddVariationAxis();
    TMemoryStream store;
    fs.Font.fStore.SaveToStream(store, variationAxes);
    // The temporary stream closes at the end of this statement, so the store is complete when the
    // peer starts.
    std::ofstream(written + ".store", std::ios::binary)
        .write(reinterpret_cast<const char*>(store.Memory()), static_cast<std::streamsize>(store.Size()));
  }
  r = test::RunPython(GPOSPairPeerScript(), {"check", path, written});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  for (size_t k = 0; k < lookups.size(); ++k) {
    std::vector<std::string> decoded;
    // The pieces of one original are joined before comparing. Their lines are not merged, so a
    // pair that is decoded from two pieces appears twice and counts as a difference.
    for (size_t w = 0; w < source.size(); ++w)
      if (source[w] == k)
        for (std::string& line : ReadLines(written + "." + std::to_string(w))) decoded.push_back(std::move(line));
    EXPECT_EQ(FirstDifference(ReadLines(dump + "." + std::to_string(k)), decoded), "") << "subtable " << k;
  }
}

// The kerning of the font's 'kern' lookups applied to text by the run
// operations, against the advances HarfBuzz gives the same glyphs.
TEST_P(GPOSPairFonts, KerningOfTextAgreesWithHarfBuzz) {
  const std::string path = test::SystemFont(GetParam().Path);
  if (path.empty()) GTEST_SKIP() << GetParam().Path << " is not installed";
  const std::string folder = test::MakeScratchFolder("gposkern");
  const std::string dump = folder + "/kern.txt";
  const std::vector<uint8_t> peer = test::ReadFileBytes(test::FixturePath("gposkern_peer.py"));
  test::TProcessResult r = test::RunPython(
      std::string(peer.begin(), peer.end()),
      {"kern", path, dump, "AVATAR To Wo yT LT Yo Te Va", "P. F, \"A\" L'A r, y. avoid yellow try", "Kv Xo AC AT AW"});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  const std::vector<std::string> lines = ReadLines(dump);
  if (!lines.empty() && lines[0] == "skip") GTEST_SKIP() << "hb-shape is not installed";
  const std::vector<uint8_t> gpos = test::ReadFileBytes(dump + ".bin");

  // With position 0, rfind tests the beginning of the line only, and at() throws on an empty dump
  // instead of reading past its end. The count follows the 7 characters of "glyphs ".
  ASSERT_EQ(lines.at(0).rfind("glyphs ", 0), 0u);
  std::vector<std::string> names;
  for (int i = 0; i < std::stoi(lines[0].substr(7)); ++i) names.push_back("g" + std::to_string(i));
  test::TGPOSTestFeatureSet fs(names);
  // Ordered by the lookup's number in the font, because the loop below applies the lookups in the
  // order of this map.
  std::map<int, TAbstractFeatureSetLookup*> lookups;
  std::vector<std::vector<int>> runs, expected;
  const auto numbers = [](const std::string& aText) {
    std::vector<int> values;
    std::istringstream in(aText);
    std::string part;
    while (std::getline(in, part, ',')) values.push_back(std::stoi(part));
    return values;
  };
  fs.Set.fGlyphClasses.BeginFastGlyphId();
  for (const std::string& line : lines) {
    std::istringstream fields(line);
    std::string word;
    fields >> word;
    if (word == "sub") {
      int lookup = 0, flags = 0;
      int64_t offset = 0;
      fields >> lookup >> offset >> flags;
      // The reference points into the map: the first subtable of a lookup creates it, later ones
      // join it in the order of the dump.
      TAbstractFeatureSetLookup*& l = lookups[lookup];
      if (!l) l = fs.Set.AddLookup(TLookupKind::lkPairAdjustment);
      l->fFlags = static_cast<uint16_t>(flags);
      TReadOnlyMemoryStream source(gpos.data() + offset, static_cast<int64_t>(gpos.size()) - offset);
      l->AddSubTable()->LoadFromFontStream(source);
    }
    if (word == "run") runs.push_back(numbers(line.substr(4)));
    if (word == "kern") expected.push_back(numbers(line.substr(5)));
  }
  fs.Set.fGlyphClasses.EndFastGlyphId();
  ASSERT_FALSE(lookups.empty());
  // Runs and expected kerning are matched by position, so one missing line would shift all that
  // follow.
  ASSERT_EQ(runs.size(), expected.size());
  for (size_t t = 0; t < runs.size(); ++t) {
    TScriptSegment segment;
    for (int g : runs[t]) segment.Add(nullptr, fs.Font.Glyph(g));
    // All lookups work on the same segment, so their adjustments add up before the advances are
    // read.
    for (const auto& [index, lookup] : lookups) lookup->ApplyToRunFull(segment, 0);
    std::vector<int> ours;
    for (int i = 0; i < segment.Count(); ++i) ours.push_back(segment.Items(i)->fXAdvance);
    EXPECT_EQ(ours, expected[t]) << "text " << t;
  }
}

INSTANTIATE_TEST_SUITE_P(Debian, GPOSPairFonts,
                         ::testing::Values(TPairFontCase{"truetype/dejavu/DejaVuSans.ttf", ""},
                                           TPairFontCase{"truetype/noto/NotoSans-Regular.ttf", ""},
                                           TPairFontCase{"truetype/inter-vf/Inter.var.ttf", "0.0,1.0"}),
                         [](const auto& aInfo) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names: "truetype/inter-vf/Inter.var.ttf" becomes "Inter", and
                           // "NotoSans-Regular.ttf" becomes "NotoSans".
                           std::string name = aInfo.param.Path;
                           name = name.substr(name.rfind('/') + 1);
                           return name.substr(0, name.find_first_of("-."));
                         });

}  // namespace
}  // namespace vf
