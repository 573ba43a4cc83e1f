/*
 * Turns a cmap table object into sorted text, and has the Python peer print raw tables as text of
 * its own, so that a test can compare the two. DumpCmap works in memory only. PeerDumpCmaps goes
 * through numbered files in the scratch folder, with one peer run for all tables, and returns the
 * dumps in the order of the tables.
 */
#include "cmappeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "fontdata/streamprimitives.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf::test {

std::string DumpCmap(const TTableCmap& aTable) {
  std::ostringstream out;
  for (int i = 0; i < aTable.NumberOfEncodingTables(); ++i) {
    const auto& r = *aTable.GetCmapEncodingTableEntry(i);
    const auto& sub = r.CmapEncodingSubTable;
    out << r.PlatFormID << ' ' << r.PlatformSpecificEncodingID << ' ' << sub.SubTableFormat() << '\n';
    if (sub.SubTableFormat() == 14) {
      // The key puts the selector before the base, which sets the order of the lines, though the
      // base is printed first.
      std::map<std::pair<int32_t, int32_t>, int32_t> seqs;
      for (const auto& q : sub.UnicodeVariationSequences().Items())
        seqs.emplace(std::make_pair(q.Selector, q.Base), q.GlyphIndex < 0 ? -1 : q.GlyphIndex);
      for (const auto& [key, glyph] : seqs) out << "v " << key.second << ' ' << key.first << ' ' << glyph << '\n';
    } else {
      // emplace keeps the first mapping of a character. Glyph 0 is dropped only afterwards, so a
      // character first mapped to 0 stays out even if a later mapping names a glyph.
      std::map<int32_t, int> first;
      for (const auto& m : sub.CharacterToGlyphIndexMappings().Items()) first.emplace(m.Character, m.GlyphIndex);
      for (const auto& [c, g] : first)
        if (g != 0) out << "c " << c << ' ' << g << '\n';
    }
    out << "end\n";
  }
  return out.str();
}

std::vector<std::string> PeerDumpCmaps(const std::vector<std::vector<uint8_t>>& aTables, const std::string& aScratch) {
  std::vector<std::string> args{FixturePath("cmap_peer.py"), "dump"};
  for (size_t i = 0; i < aTables.size(); ++i) {
    const std::string in = aScratch + "/cmap" + std::to_string(i) + ".bin";
    // The temporary stream closes at the end of the statement, before the peer reads the file.
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(aTables[i].data()),
                                               static_cast<std::streamsize>(aTables[i].size()));
    args.push_back(in);
    args.push_back(in + ".txt");
  }
  std::vector<std::string> fullArgs{DebianPython()};
  fullArgs.insert(fullArgs.end(), args.begin(), args.end());
  const auto peer = RunProcess(fullArgs);
  EXPECT_EQ(peer.ExitCode, 0) << peer.Errors;
  std::vector<std::string> dumps;
  for (size_t i = 0; i < aTables.size(); ++i) {
    std::ifstream f(aScratch + "/cmap" + std::to_string(i) + ".bin.txt");
    std::stringstream text;
    text << f.rdbuf();
    dumps.push_back(text.str());
  }
  return dumps;
}

}  // namespace vf::test
