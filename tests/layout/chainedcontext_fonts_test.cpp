// The contextual subtables of real fonts (context and chaining context, all
// formats), read from the font's own bytes and written again as chaining
// subtables, judged by fontTools: the rules read and the rules written must
// be the ones fontTools decodes from the original.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "foundation/stream.h"
#include "layout/lookups/chainedcontextlookup.h"
#include "layout/lookups/gposcontextlookup.h"
#include "layouttestfont.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf {
namespace {

std::string ChainedContextPeerScript() {
  return test::FixtureText("chainedcontext_peer.py");
}

// The rules in the peer's form.
std::string RulesText(const TAbstractContextBaseLookupSub& aSub, const ILayoutFont& aFont) {
  // Class 0 is told apart by its address, not by its glyphs, and is written as "*".
  const TGlyphClass* class0 = aSub.fFeatureSet->fGlyphClasses.Class0();
  auto classes = [&](const TGlyphClassReferenceList& aList) {
    std::string text;
    for (int k = 0; k < aList.Count(); ++k) {
      text += k ? "/" : "";
      if (aList[k] == class0) {
        text += "*";
        continue;
      }
      std::vector<int> ids;
      for (const TGlyphContainer* g : aList[k]->fGlyphs) ids.push_back(aFont.GlyphIndex(g));
      // Sorted because the order of glyphs inside a class carries no meaning and may differ from
      // the peer's.
      std::sort(ids.begin(), ids.end());
      for (size_t i = 0; i < ids.size(); ++i) text += (i ? "," : "") + std::to_string(ids[i]);
    }
    return text;
  };
  std::vector<std::string> rules;
  for (const auto& rule : aSub.fRules.Items()) {
    std::string records;
    for (int i = 0; i < rule->fSubstTables.Count(); ++i)
      records += (i ? "," : "") + std::to_string(rule->fSubstTables[i]->fSequence) + ":" +
                 std::to_string(rule->fSubstTables[i]->fIndex);
    // With no backtrack, input classes {3,5} and {7}, no lookahead and lookup 4 applied at
    // sequence 1, the rule reads "B|I3,5/7|L|R1:4".
    rules.push_back("B" + classes(rule->fBackTrack) + "|I" + classes(rule->fInput) + "|L" +
                    classes(rule->fLookAhead) + "|R" + records);
  }
  // Makes the comparison independent of the order in which rules were read. The order is that of
  // strings, so a rule starting "B|I10" comes before one starting "B|I9".
  std::sort(rules.begin(), rules.end());
  std::string text;
  for (size_t i = 0; i < rules.size(); ++i) text += (i ? " ; " : "") + rules[i];
  return text.empty() ? "-" : text;
}

// One subtable from the peer's dump: its lookup type, its format, where it starts in the dumped
// table, and its rules as the peer decoded them.
struct TChainedSubtable {
  int Kind = 0;
  int Format = 0;
  int64_t Offset = 0;
  std::string Expected;
};

struct TChainedFontCase {
  const char* Path;
  const char* Name;
  bool GPOS;  // the positioning subtables, else the substitution ones
};

void PrintTo(const TChainedFontCase& aCase, std::ostream* aOut) { *aOut << aCase.Path; }

class ChainedContextFonts : public ::testing::TestWithParam<TChainedFontCase> {};

// The peer first dumps the table with its own decoding of the subtables. Each subtable is then
// loaded and compared, written in the chaining form, and read back. At the end the peer decodes
// what was written, and the same texts are expected again.
TEST_P(ChainedContextFonts, ReadAndWrittenAgreeWithFontTools) {
  const std::string path = test::SystemFont(GetParam().Path);
  if (path.empty()) GTEST_SKIP() << GetParam().Path << " is not installed";
  const bool gpos = GetParam().GPOS;
  const std::string table = gpos ? "GPOS" : "GSUB";
  // The lookup type of chaining context is 8 in GPOS and 6 in GSUB. Output carries this type even
  // for subtables that were read as plain context.
  const int chainedType = gpos ? 8 : 6;
  const std::string folder = test::MakeScratchFolder("chainedcontext");
  const std::string dump = folder + "/dump.txt", written = folder + "/written.txt";
  test::TProcessResult r = test::RunPython(ChainedContextPeerScript(), {"dump", path, dump, table});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;

  std::ifstream in(dump);
  std::string word, line;
  int glyphs = 0;
  in >> word >> glyphs;
  std::vector<TChainedSubtable> subtables;
  // The first pass gets the rest of the line that held the glyph count; it matches neither prefix
  // and is dropped. A "rules" line belongs to the "sub" line before it, so that one has to come
  // first.
  while (std::getline(in, line)) {
    if (line.rfind("sub ", 0) == 0) {
      std::istringstream fields(line.substr(4));
      TChainedSubtable s;
      fields >> s.Kind >> s.Format >> s.Offset;
      subtables.push_back(s);
    } else if (line.rfind("rules ", 0) == 0) {
      subtables.back().Expected = line.substr(6);
    }
  }
  ASSERT_FALSE(subtables.empty());
  // Holds the bytes of whichever table was asked for, GPOS included; the offsets in the dump count
  // from its start.
  const std::vector<uint8_t> gsub = test::ReadFileBytes(dump + ".bin");

  std::vector<std::string> names;
  // Glyph i of the test font stands for glyph id i of the real font, so ids in both rule texts can
  // be compared directly.
  for (int i = 0; i < glyphs; ++i) names.push_back("g" + std::to_string(i));
  test::TTestFeatureSet fs(names);
  // Stays on for the whole loop, in which the subtables are loaded by glyph id, and is ended after
  // it.
  fs.Set.fGlyphClasses.BeginFastGlyphId();
  std::unique_ptr<TAbstractContextBaseLookup> chainedLookup, contextLookup;
  if (gpos) {
    chainedLookup = std::make_unique<TGPOSChainedContextLookup>(&fs.Set);
    contextLookup = std::make_unique<TGPOSContextLookup>(&fs.Set);
  } else {
    chainedLookup = std::make_unique<TGSUBChainedContextLookup>(&fs.Set);
    contextLookup = std::make_unique<TGSUBContextLookup>(&fs.Set);
  }
  TAbstractContextBaseLookup& chained = *chainedLookup;
  TAbstractContextBaseLookup& context = *contextLookup;
  std::ofstream out(written);
  std::vector<std::string> expected;
  for (const TChainedSubtable& s : subtables) {
    SCOPED_TRACE(testing::Message() << "type " << s.Kind << " format " << s.Format << " at " << s.Offset);
    TAbstractContextBaseLookup& lookup = s.Kind == chainedType ? chained : context;
    auto& sub = static_cast<TAbstractContextBaseLookupSub&>(*lookup.SubTables().Add(lookup.CreateSubTable()));
    // Offsets inside a subtable count from its own start, so the stream begins there. The subtable
    // does not state its length, so the stream runs to the end of the table.
    TReadOnlyMemoryStream source(gsub.data() + s.Offset, static_cast<int64_t>(gsub.size()) - s.Offset);
    sub.LoadFromFontStream(source);
    EXPECT_EQ(RulesText(sub, fs.Font), s.Expected);

    TMemoryStream stream;
    sub.SaveToFontStream(stream, nullptr);
    ASSERT_GT(stream.Size(), 0);
    out << chainedType << ' ' << test::ToHex(stream.Bytes()) << '\n';
    // Pushed in step with the line written above, so that line n of the peer's answer belongs to
    // expected[n].
    expected.push_back(s.Expected);

    // Our chaining reader takes what we wrote.
    auto again = chained.CreateSubTable();
    stream.SetPosition(0);
    again->LoadFromFontStream(stream);
    EXPECT_EQ(RulesText(static_cast<TAbstractContextBaseLookupSub&>(*again), fs.Font), s.Expected);
  }
  fs.Set.fGlyphClasses.EndFastGlyphId();
  // Closing flushes the file; otherwise the peer could read it with lines missing.
  out.close();

  r = test::RunPython(ChainedContextPeerScript(), {"check", path, written, table});
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  std::istringstream decoded(r.Output);
  size_t n = 0;
  while (std::getline(decoded, line)) {
    // Stops before indexing past the end when the peer returns too many lines; the count after the
    // loop catches too few.
    ASSERT_LT(n, expected.size());
    EXPECT_EQ(line, "rules " + expected[n]) << "subtable " << n;
    ++n;
  }
  EXPECT_EQ(n, expected.size());
}

// The flag selects GPOS when true. The second string becomes part of the test name, so it must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Fonts, ChainedContextFonts,
    ::testing::Values(TChainedFontCase{"truetype/noto/NotoSansDevanagari-Regular.ttf", "NotoSansDevanagari", false},
                      TChainedFontCase{"truetype/scheherazade/Scheherazade-Regular.ttf", "Scheherazade", false},
                      TChainedFontCase{"truetype/noto/NotoMusic-Regular.ttf", "NotoMusicGPOS", true},
                      TChainedFontCase{"truetype/noto/NotoSans-Regular.ttf", "NotoSansGPOS", true}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

}  // namespace
}  // namespace vf
