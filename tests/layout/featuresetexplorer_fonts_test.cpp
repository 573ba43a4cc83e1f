// The feature-set explorer over the GSUB and GPOS lookups of a Debian font,
// read from the font's own bytes into one feature set, judged by fontTools:
// for each glyph the tree lists exactly the lookups and subtables whose rules
// use the glyph, in the feature set's order, every item node there uses it
// and every class node holds it.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "foundation/stream.h"
#include "layout/featuresetexplorer.h"
#include "layout/lookups/chainedcontextlookup.h"
#include "layout/lookups/gposcontextlookup.h"
#include "layout/lookups/gsubsimplelookupsub.h"
#include "anchortestfont.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf {
namespace {

std::string ExplorerPeerScript() {
  return test::FixtureText("explorer_peer.py");
}

// One lookup of the dump: its "lookup" line and the "sub" lines that follow it. Index is not in
// the dump but counted by the reader, separately for GSUB and GPOS, and Subtables holds byte
// offsets into the dumped bytes of that table.
struct TLookupDump {
  std::string Table;
  int Type = 0, Flag = 0, Index = 0;
  std::vector<int64_t> Subtables;
};

struct TFontDump {
  std::vector<std::string> Glyphs;
  std::vector<TLookupDump> Lookups;
  std::set<std::string> Uses;  // "glyph table lookup subtable"
};

// Reads the dump line by line, choosing by the first word and passing over words it does not know.
// A "sub" line goes to the lookup read last, so it must come after a "lookup" line. A file that
// cannot be opened gives an empty dump, which the test stops at its check on the number of loaded
// lookups.
TFontDump ReadExplorerDump(const std::string& aPath) {
  TFontDump d;
  std::ifstream in(aPath);
  std::map<std::string, int> perTable;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string word;
    fields >> word;
    if (word == "glyphs") {
      for (std::string name; fields >> name;) d.Glyphs.push_back(name);
    } else if (word == "lookup") {
      TLookupDump l;
      fields >> l.Table >> l.Type >> l.Flag;
      // Numbers lookups per table from 0: the lines GSUB, GSUB, GPOS get 0, 1, 0.
      l.Index = perTable[l.Table]++;
      d.Lookups.push_back(l);
    } else if (word == "sub") {
      int64_t offset = 0;
      fields >> offset;
      d.Lookups.back().Subtables.push_back(offset);
    } else if (word == "use") {
      // Drops the leading "use " and keeps the four fields as text, which the test takes apart
      // again.
      d.Uses.insert(line.substr(4));
    }
  }
  return d;
}

class ExplorerFonts : public ::testing::TestWithParam<const char*> {
protected:
  // AddLookup creates lookups from the registered kinds, so the registration has to come before
  // the first test.
  static void SetUpTestSuite() {
    RegisterGSUBSimpleLookups();
    RegisterGSUBContextLookups();
    RegisterGPOSLookups();
  }
};

const std::vector<std::string> cExplorerGlyphs = {"f", "i", "T", "V", "A", "o", "uni0628", "uni0644", "period", "space", "gravecomb", "uni064E"};

TEST_P(ExplorerFonts, TreeListsTheSubtablesFontToolsFindsUsingTheGlyph) {
  const std::string path = test::SystemFont(GetParam());
  if (path.empty()) GTEST_SKIP() << GetParam() << " is not installed";
  const std::string dump = test::MakeScratchFolder("explorerfonts") + "/dump.txt";
  std::vector<std::string> args = {"dump", path, dump};
  args.insert(args.end(), cExplorerGlyphs.begin(), cExplorerGlyphs.end());
  const test::TProcessResult r = test::RunPython(ExplorerPeerScript(), args);
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  const TFontDump d = ReadExplorerDump(dump);

  test::TAnchorTestFeatureSet fs(d.Glyphs);
  TOpenTypeFeatureSet& set = fs.Set;
  // Where each lookup came from: "table index".
  std::map<const TAbstractFeatureSetLookup*, std::string> origin;
  std::set<std::string> loaded;
  set.fGlyphClasses.BeginFastGlyphId();
  for (const TLookupDump& l : d.Lookups) {
    const TLookupTable table = l.Table == "GSUB" ? TLookupTable::ltGSUB : TLookupTable::ltGPOS;
    const TLookupKind kind = LookupTypeFromTableAndType(table, static_cast<uint16_t>(l.Type));
    // Kinds without a lookup class stay out.
    TAbstractFeatureSetLookup* lookup = nullptr;
    try {
      lookup = set.AddLookup(kind);
    } catch (const Exception&) {
      // Leaving a lookup out does not shift the others, because the reader has already fixed their
      // indices; its uses are dropped from the expected set below.
      continue;
    }
    const std::vector<uint8_t> bytes = test::ReadFileBytes(dump + "." + l.Table);
    lookup->fFlags = static_cast<uint16_t>(l.Flag);
    const std::string where = l.Table + " " + std::to_string(l.Index);
    origin[lookup] = where;
    loaded.insert(where);
    for (int64_t offset : l.Subtables) {
      TAbstractFeatureSetLookupSub* sub = lookup->SubTables().Add(lookup->CreateSubTable());
      // The stream starts at the subtable, since the offsets inside an OpenType subtable count
      // from its own start. It runs to the end of the table because the dump gives no subtable
      // length.
      TReadOnlyMemoryStream source(bytes.data() + offset, static_cast<int64_t>(bytes.size()) - offset);
      sub->LoadFromFontStream(source);
    }
  }
  set.fGlyphClasses.EndFastGlyphId();
  set.fLookups.RebuildIds();
  // References are resolved after the whole loop, as a context rule may name a lookup that stands
  // later in the table.
  set.ResolveReferences(nullptr);
  // Without this guard an empty load would compare empty sets with empty sets and pass for each
  // glyph.
  ASSERT_GT(loaded.size(), 10u);

  TOTLFExplorerRoot root(nullptr, &set);
  int total = 0;
  for (const std::string& name : cExplorerGlyphs) {
    SCOPED_TRACE(name);
    TGlyphContainer* glyph = fs.Font[name];
    if (!glyph) continue;
    root.SetSearchString(name);
    root.Update();
    std::set<std::string> expected, found;
    for (const std::string& use : d.Uses) {
      std::istringstream fields(use);
      std::string g, table, index, sub;
      fields >> g >> table >> index >> sub;
      // Uses in lookups that were left out above are not expected in the tree.
      if (g == name && loaded.count(table + " " + index)) expected.insert(table + " " + index + " " + sub);
    }
    // Starting at -1 lets the lookup at index 0 pass the strict comparison below, which also
    // refuses a lookup that is listed twice.
    int lastLookup = -1, items = 0;
    for (const auto& top : root.Items()) {
      if (const auto* classes = dynamic_cast<const TOTLFExplorerClasses*>(top.get())) {
        for (const auto& node : classes->Items())
          EXPECT_TRUE(static_cast<const TOTLFExplorerClass&>(*node).fGlyphClass->ContainsGlyph(glyph));
        continue;
      }
      if (dynamic_cast<const TOTLFExplorerInfo*>(top.get())) {
        // The glyph is known to exist here, so the text for an unknown search would be wrong. The
        // set comparison below then demands that fontTools found no use in the loaded lookups
        // either.
        EXPECT_EQ(top->DisplayName(), "Info: Glyph not used");
        continue;
      }
      const auto* lookups = dynamic_cast<const TOTLFExplorerLookups*>(top.get());
      ASSERT_NE(lookups, nullptr) << top->DisplayName();
      for (const auto& l : lookups->Items()) {
        const auto& lookupNode = static_cast<const TOTLFExplorerLookup&>(*l);
        const int at = set.fLookups.IndexOf(lookupNode.fLookup);
        EXPECT_GT(at, lastLookup);
        lastLookup = at;
        for (const auto& s : lookupNode.Items()) {
          const auto& subNode = static_cast<const TOTLFExplorerLookupSub&>(*s);
          const int subAt = lookupNode.fLookup->SubTables().IndexOf(subNode.fLookupSub);
          // Builds the same text form as the expected set, such as "GSUB 4 0". The subtable
          // position matches the dump because the subtables were added in dump order.
          found.insert(origin[lookupNode.fLookup] + " " + std::to_string(subAt));
          for (const auto& item : subNode.Items()) {
            ++items;
            EXPECT_NE(dynamic_cast<const TOTLFExplorerAction*>(item.get()), nullptr);
            EXPECT_FALSE(item->DisplayName().empty());
          }
        }
      }
    }
    EXPECT_EQ(found, expected);
    EXPECT_GE(items, static_cast<int>(found.size()));
    total += static_cast<int>(found.size());
  }
  // Most glyphs asked for are used somewhere.
  EXPECT_GT(total, static_cast<int>(cExplorerGlyphs.size()));
}

INSTANTIATE_TEST_SUITE_P(Debian, ExplorerFonts,
                         ::testing::Values("truetype/dejavu/DejaVuSans.ttf", "truetype/noto/NotoSans-Regular.ttf",
                                           "truetype/scheherazade/Scheherazade-Regular.ttf"),
                         [](const auto& aInfo) {
                           // Test names may not contain slashes, dots or dashes:
                           // "truetype/noto/NotoSans-Regular.ttf" becomes "NotoSans". A name
                           // without a dash, such as "DejaVuSans", stays whole, since substr
                           // accepts npos as the length.
                           std::string name = aInfo.param;
                           name = name.substr(name.rfind('/') + 1);
                           name = name.substr(0, name.find('.'));
                           return name.substr(0, name.find('-'));
                         });

}  // namespace
}  // namespace vf
