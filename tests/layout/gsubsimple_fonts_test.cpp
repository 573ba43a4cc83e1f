// The simple substitution subtables of real fonts, read from the font's own
// bytes and written again, judged by fontTools: both the mapping read and
// the mapping written must be the one fontTools decodes from the original.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "foundation/stream.h"
#include "layout/lookups/gsubligaturelookup.h"
#include "layout/lookups/gsubmultiplelookup.h"
#include "layout/lookups/gsubsinglelookup.h"
#include "layouttestfont.h"
#include "testglyphnamedata.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf {
namespace {

// Both the "dump" and the "check" calls run this one script, so the text format it writes and the
// parsing here must change together.
std::string GSUBSimplePeerScript() {
  return test::FixtureText("gsubsimple_peer.py");
}

std::string Join(const std::vector<int>& aValues) {
  std::string text;
  for (size_t i = 0; i < aValues.size(); ++i) text += (i ? "," : "") + std::to_string(aValues[i]);
  return text;
}

// The subtable's mapping in the peer's form: the first mapping of an input
// wins, entries sorted by input.
std::string Mapping(TAbstractGSUBSimpleLookupSub& aSub, int aKind, const ILayoutFont& aFont) {
  // The key is the whole input sequence, which orders entries by first glyph, then second and so
  // on. emplace never overwrites, and that is what lets the first mapping of an input win.
  std::map<std::vector<int>, std::vector<int>> m;
  const auto id = [&](const TGlyphContainer* g) { return aFont.GlyphIndex(g); };
  // Single substitutions are read through their flat list of glyph pairs; the item loop below has
  // no branch for kind 1 and adds nothing to it.
  if (aKind == 1) {
    TFlatItemList flat(aFont);
    static_cast<TGSUBSingleLookupSub&>(aSub).GetFlatList(flat);
    for (const TFlatListItem& e : flat.fItems) m.emplace(std::vector<int>{id(e.Left)}, std::vector<int>{id(e.Right)});
  }
  for (const auto& item : aSub.Items().Items()) {
    // Kind 2 takes one glyph per output class, forming a sequence, while kind 3 lists every glyph
    // of the output classes as alternatives. All glyphs of the first input class share the result.
    if (aKind == 2 || aKind == 3) {
      std::vector<int> out;
      for (const TGlyphClass* c : item->Output())
        if (aKind == 2)
          out.push_back(c->PrimaryGlyphIndex());
        else
          for (const TGlyphContainer* g : c->fGlyphs) out.push_back(id(g));
      for (const TGlyphContainer* g : item->Input()[0]->fGlyphs) m.emplace(std::vector<int>{id(g)}, out);
    } else if (aKind == 4 && item->Output().Count()) {
      const int lig = item->Output()[0]->PrimaryGlyphIndex();
      // Input classes are expanded to glyph sequences: classes {1, 2} and {3} giving glyph 9
      // become "1,3>9" and "2,3>9". Items without output are passed over.
      ForEachGlyphCombination(item->Input(), [&](const std::vector<TGlyphContainer*>& aGlyphs) {
        std::vector<int> key;
        for (const TGlyphContainer* g : aGlyphs) key.push_back(id(g));
        m.emplace(key, std::vector<int>{lig});
      });
    }
  }
  std::string text;
  for (const auto& [k, v] : m) text += (text.empty() ? "" : " ") + Join(k) + ">" + Join(v);
  // An empty mapping is written as "-", so it can still be compared as a line of text.
  return text.empty() ? "-" : text;
}

// Offset counts from the start of the dumped GSUB bytes, and Expected holds the mapping in the
// same text form that Mapping produces.
struct TSimpleSubtable {
  int Kind = 0;
  int64_t Offset = 0;
  std::string Expected;
};

// What the peer dumps of a font: the glyph count, the simple subtables with
// their mappings, and the GSUB table's bytes.
struct TSimpleDump {
  int Glyphs = 0;
  std::vector<TSimpleSubtable> Subtables;
  std::vector<uint8_t> Gsub;
  // Invented names "g0", "g1" and so on, one per glyph, so that a name's position in the list is
  // the font's glyph index.
  std::vector<std::string> GlyphNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < Glyphs; ++i) names.push_back("g" + std::to_string(i));
    return names;
  }
};

// Returns false if the script fails or the font has no simple subtable, so a caller that asserts
// on it cannot pass without having compared anything.
bool ReadSimpleDump(const std::string& aFont, const std::string& aFolder, TSimpleDump& aDump) {
  const std::string dump = aFolder + "/dump.txt";
  const test::TProcessResult r = test::RunPython(GSUBSimplePeerScript(), {"dump", aFont, dump});
  if (r.ExitCode != 0) {
    // The ASSERT macros need a function returning void, so the failure is recorded here and
    // signalled by the return value.
    ADD_FAILURE() << r.Errors;
    return false;
  }
  std::ifstream in(dump);
  std::string word, line;
  in >> word >> aDump.Glyphs;
  // The first getline returns the rest of the glyph count line, which matches neither prefix and
  // is skipped.
  while (std::getline(in, line)) {
    if (line.rfind("sub ", 0) == 0) {
      std::istringstream fields(line.substr(4));
      int lookup = 0, index = 0;
      TSimpleSubtable s;
      // A line "sub 0 1 4 120" gives kind 4 at offset 120. The lookup and subtable numbers are
      // read just to get past them.
      fields >> lookup >> index >> s.Kind >> s.Offset;
      aDump.Subtables.push_back(s);
    } else if (line.rfind("map ", 0) == 0 && !aDump.Subtables.empty()) {
      // A "map" line belongs to the latest "sub" line before it; one that comes before any "sub"
      // line is ignored.
      aDump.Subtables.back().Expected = line.substr(4);
    }
  }
  // The script leaves the table's bytes beside the text dump, under the same name with ".bin"
  // added.
  aDump.Gsub = test::ReadFileBytes(dump + ".bin");
  return !aDump.Subtables.empty();
}

class GSUBSimpleFonts : public ::testing::TestWithParam<const char*> {
protected:
  static void SetUpTestSuite() { RegisterGSUBSimpleLookups(); }
};

// Each subtable is compared three times: as read from the font, as read back from our own output,
// and as fontTools decodes that output.
TEST_P(GSUBSimpleFonts, ReadAndWrittenAgreeWithFontTools) {
  const std::string path = test::SystemFont(GetParam());
  if (path.empty()) GTEST_SKIP() << GetParam() << " is not installed";
  const std::string folder = test::MakeScratchFolder("gsubsimple");
  const std::string written = folder + "/written.txt";
  TSimpleDump dump;
  ASSERT_TRUE(ReadSimpleDump(path, folder, dump));
  const std::vector<TSimpleSubtable>& subtables = dump.Subtables;
  const std::vector<uint8_t>& gsub = dump.Gsub;
  test::TTestFeatureSet fs(dump.GlyphNames());
  fs.Set.fGlyphClasses.BeginFastGlyphId();
  std::ofstream out(written);
  std::vector<std::string> expected;
  for (const TSimpleSubtable& s : subtables) {
    SCOPED_TRACE(testing::Message() << "type " << s.Kind << " at " << s.Offset);
    // Relies on the numbering of TLookupKind: substitution types 1 to 4 have to be the values 11
    // to 14.
    const auto kind = static_cast<TLookupKind>(10 + s.Kind);
    TAbstractFeatureSetLookup* lookup = fs.Set.AddLookup(kind);
    auto& sub = static_cast<TAbstractGSUBSimpleLookupSub&>(*lookup->SubTables().Add(lookup->CreateSubTable()));
    // Offsets within a subtable count from its own start, so the stream begins there. Its length
    // is not in the dump, so the stream runs on to the end of the table.
    TReadOnlyMemoryStream source(gsub.data() + s.Offset, static_cast<int64_t>(gsub.size()) - s.Offset);
    sub.LoadFromFontStream(source);
    // Compared before PrepareForFontSave, so that a reading error shows up separately from an
    // error in preparing or writing.
    EXPECT_EQ(Mapping(sub, s.Kind, fs.Font), s.Expected);

    sub.PrepareForFontSave();
    TMemoryStream stream;
    sub.SaveToFontStream(stream, nullptr);
    // One line per subtable, in step with expected: the script's answers are matched to subtables
    // by position alone.
    out << s.Kind << ' ' << test::ToHex(stream.Bytes()) << '\n';
    expected.push_back(s.Expected);

    // Our own reader takes what we wrote.
    auto again = lookup->CreateSubTable();
    stream.SetPosition(0);
    again->LoadFromFontStream(stream);
    EXPECT_EQ(Mapping(static_cast<TAbstractGSUBSimpleLookupSub&>(*again), s.Kind, fs.Font), s.Expected);
  }
  fs.Set.fGlyphClasses.EndFastGlyphId();
  // Closing flushes the file; the script is another process and would otherwise see it incomplete.
  out.close();

  test::TProcessResult r = test::RunPython(GSUBSimplePeerScript(), {"check", path, written});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  std::istringstream decoded(r.Output);
  std::string line;
  size_t n = 0;
  while (std::getline(decoded, line)) {
    if (line == "order ok") continue;
    // Guards the index below if the script answers with more lines than there were subtables.
    ASSERT_LT(n, expected.size());
    EXPECT_EQ(line, "map " + expected[n]) << "subtable " << n;
    ++n;
  }
  // Catches the opposite case, too few answers, which the loop alone would not notice.
  EXPECT_EQ(n, expected.size());
  EXPECT_EQ(r.Output.find("order bad"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Debian, GSUBSimpleFonts,
                         ::testing::Values("truetype/dejavu/DejaVuSans.ttf", "truetype/noto/NotoSans-Regular.ttf",
                                           "truetype/scheherazade/Scheherazade-Regular.ttf"),
                         [](const auto& aInfo) {
                           // Test names may hold only letters, digits and underscores, so the
                           // folder, the extension and anything from a hyphen on are cut:
                           // "truetype/noto/NotoSans-Regular.ttf" becomes "NotoSans". Two styles
                           // of one family would get the same name, which gtest rejects.
                           std::string name = aInfo.param;
                           name = name.substr(name.rfind('/') + 1);
                           return name.substr(0, name.find('-') == std::string::npos ? name.find('.') : name.find('-'));
                         });

// The entries' sources as the peer's inputs, sorted; an entry of another
// kind than aKind is marked.
std::vector<std::string> Sources(const test::TTestGlyphNameData& aData, char aKind, const ILayoutFont& aFont) {
  std::vector<std::string> sources;
  for (const auto& [kind, entry] : aData.fEntries) {
    std::vector<int> ids;
    for (const TGlyphContainer* g : entry.Glyphs) ids.push_back(aFont.GlyphIndex(g));
    // The prefix matches no expected source, so an entry of the wrong kind makes the comparison
    // fail and shows up in its message.
    sources.push_back(std::string(kind == aKind ? "" : "wrong kind ") + Join(ids));
  }
  // The order of the suggestions does not matter, but duplicates do, since the vectors are
  // compared whole.
  std::sort(sources.begin(), sources.end());
  return sources;
}

// Every glyph a single or ligature substitution of the font makes is told
// exactly the glyphs fontTools decodes as its sources.
TEST(GSUBSimpleSuggestions, SubstitutionsNameTheSourceGlyphsOfDejaVuSans) {
  const std::string path = test::SystemFont("truetype/dejavu/DejaVuSans.ttf");
  if (path.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
  RegisterGSUBSimpleLookups();
  TSimpleDump dump;
  ASSERT_TRUE(ReadSimpleDump(path, test::MakeScratchFolder("gsubsuggestions"), dump));
  test::TTestFeatureSet fs(dump.GlyphNames());
  fs.Set.fGlyphClasses.BeginFastGlyphId();
  std::map<int, int> named;  // glyphs checked per kind
  int longest = 0;
  for (const TSimpleSubtable& s : dump.Subtables) {
    // The other kinds are left out: the checks below cover single and ligature substitutions, each
    // of which makes one glyph.
    if (s.Kind != 1 && s.Kind != 4) continue;
    SCOPED_TRACE(testing::Message() << "type " << s.Kind << " at " << s.Offset);
    std::map<int, std::vector<std::string>> expected;  // made glyph: its sources
    std::istringstream entries(s.Expected);
    for (std::string e; entries >> e;) {
      const size_t arrow = e.find('>');
      if (arrow == std::string::npos) continue;
      // Turns the mapping around: "5,6>9" adds the source "5,6" to glyph 9, and several inputs may
      // lead to the same glyph.
      expected[std::stoi(e.substr(arrow + 1))].push_back(e.substr(0, arrow));
      // The commas before the arrow plus one give the number of input glyphs.
      longest = std::max<int>(longest, static_cast<int>(std::count(e.begin(), e.begin() + arrow, ',')) + 1);
    }
    TAbstractFeatureSetLookup* lookup = fs.Set.AddLookup(static_cast<TLookupKind>(10 + s.Kind));
    TAbstractFeatureSetLookupSub& sub = *lookup->SubTables().Add(lookup->CreateSubTable());
    TReadOnlyMemoryStream source(dump.Gsub.data() + s.Offset, static_cast<int64_t>(dump.Gsub.size()) - s.Offset);
    sub.LoadFromFontStream(source);
    for (auto& [glyph, sources] : expected) {
      test::TTestGlyphNameData data;
      data.Glyph = fs.Font.Glyph(glyph);
      EXPECT_TRUE(sub.GetSuggestedGlyphNameInfo(data)) << glyph;
      // Sorted in place, because the batch check further down compares against the same lists
      // again.
      std::sort(sources.begin(), sources.end());
      EXPECT_EQ(Sources(data, s.Kind == 1 ? 's' : 'l', fs.Font), sources) << glyph;
      // Counted per subtable, so a glyph made by two subtables counts twice.
      ++named[s.Kind];
    }
    // Glyph 0 serves as the glyph that nothing makes, which holds unless this subtable does
    // produce it.
    if (!expected.count(0)) {
      test::TTestGlyphNameData none;
      none.Glyph = fs.Font.Glyph(0);
      EXPECT_FALSE(sub.GetSuggestedGlyphNameInfo(none));
      EXPECT_TRUE(none.fEntries.empty());
    }
    // Asked for all of them at once, and for glyph 0 beside them, the
    // subtable answers each made glyph alike and glyph 0 not at all.
    std::map<int, test::TTestGlyphNameData> batch;
    TGlyphNameDataMap asked;
    // Indexing creates the empty entries. If glyph 1 is also a made glyph, the next loop finds the
    // same entry and adds no second one.
    for (int glyph : {0, 1}) batch[glyph];
    for (const auto& [glyph, sources] : expected) batch[glyph];
    for (auto& [glyph, data] : batch) {
      data.Glyph = fs.Font.Glyph(glyph);
      // The request holds pointers into batch, which therefore has to outlive the call; map
      // entries keep their addresses.
      asked.emplace(data.Glyph, &data);
    }
    std::vector<TGlyphNameData*> answered;
    sub.GetSuggestedGlyphNameInfos(asked, answered);
    // Glyphs that were asked for but are not made must be missing from the answer, so its size is
    // that of expected, not of batch.
    EXPECT_EQ(answered.size(), expected.size());
    for (auto& [glyph, data] : batch) {
      const auto it = expected.find(glyph);
      EXPECT_EQ(Sources(data, s.Kind == 1 ? 's' : 'l', fs.Font),
                it == expected.end() ? std::vector<std::string>{} : it->second)
          << glyph;
    }
  }
  fs.Set.fGlyphClasses.EndFastGlyphId();
  // Lower bounds that keep the test from passing when hardly any glyph was checked.
  EXPECT_GT(named[1], 100);
  EXPECT_GT(named[4], 50);
  EXPECT_EQ(longest, 3);  // f f i, f f l
}

}  // namespace
}  // namespace vf
