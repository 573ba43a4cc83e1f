/*
 * Converts between raw cmap bytes, subtable objects and a line-based text, so that two readings of
 * a table can be compared as strings. The reader follows each directory entry to its subtable, and
 * the writer lays the directory out again with the subtables behind it in record order. The dump
 * sorts what a subtable holds, so the order in which mappings were stored does not show. The peer
 * function passes tables and results through files in the caller's scratch folder.
 */
#include "cmaprecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "fontdata/streamprimitives.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf::test {

std::vector<TCmapRecord> ReadCmapRecords(const std::vector<uint8_t>& aTable) {
  TReadOnlyMemoryStream s(aTable.data(), static_cast<int64_t>(aTable.size()));
  ReadBigEndianWord(s);
  const int count = ReadBigEndianWord(s);
  std::vector<TCmapRecord> records;
  for (int i = 0; i < count; ++i) {
    // Loading a subtable moves the stream, so each entry is sought afresh: a 4-byte header, then 8
    // bytes a record, which puts record 2 at byte 20.
    s.SetPosition(4 + 8 * i);
    TCmapRecord r;
    r.Platform = ReadBigEndianWord(s);
    r.Encoding = ReadBigEndianWord(s);
    s.SetPosition(ReadBigEndianCardinal(s));
    r.Subtable = std::make_unique<TCmapEncodingSubTable>();
    r.Subtable->LoadFromStream(s);
    records.push_back(std::move(r));
  }
  return records;
}

std::vector<uint8_t> WriteCmapRecords(std::vector<TCmapRecord>& aRecords) {
  TMemoryStream out;
  WriteBigEndianWord(out, 0);
  WriteBigEndianWord(out, static_cast<uint16_t>(aRecords.size()));
  std::vector<TMemoryStream> bodies(aRecords.size());
  // Offsets count from the table start, so the first body follows the directory: at byte 20 for
  // two records. Each record gets a body of its own, even where several were read from one offset.
  uint32_t offset = 4 + 8 * static_cast<uint32_t>(aRecords.size());
  for (size_t i = 0; i < aRecords.size(); ++i) {
    aRecords[i].Subtable->SaveToStream(bodies[i]);
    WriteBigEndianWord(out, aRecords[i].Platform);
    WriteBigEndianWord(out, aRecords[i].Encoding);
    WriteBigEndianCardinal(out, offset);
    offset += static_cast<uint32_t>(bodies[i].Size());
  }
  for (auto& b : bodies) out.WriteBuffer(b.Memory(), static_cast<size_t>(b.Size()));
  return out.Bytes();
}

std::vector<uint8_t> WriteCmapRecord(uint16_t aPlatform, uint16_t aEncoding, TCmapEncodingSubTable& aSubtable) {
  std::vector<TCmapRecord> one(1);
  one[0].Platform = aPlatform;
  one[0].Encoding = aEncoding;
  // Borrowed only for the call: the pointer must be released before the vector goes, or the
  // caller's object would be deleted.
  one[0].Subtable.reset(&aSubtable);
  auto bytes = WriteCmapRecords(one);
  one[0].Subtable.release();  // the caller's
  return bytes;
}

std::string DumpCmapRecords(const std::vector<TCmapRecord>& aRecords) {
  std::ostringstream out;
  for (const auto& r : aRecords) {
    const auto& sub = *r.Subtable;
    out << r.Platform << ' ' << r.Encoding << ' ' << sub.SubTableFormat() << '\n';
    if (sub.SubTableFormat() == 14) {
      // Ordered by selector, then base; a repeated pair keeps its first glyph, and any negative
      // glyph prints as -1.
      std::map<std::pair<int32_t, int32_t>, int32_t> seqs;
      for (const auto& q : sub.UnicodeVariationSequences().Items())
        seqs.emplace(std::make_pair(q.Selector, q.Base), q.GlyphIndex < 0 ? -1 : q.GlyphIndex);
      for (const auto& [key, glyph] : seqs) out << "v " << key.second << ' ' << key.first << ' ' << glyph << '\n';
    } else {
      // A first mapping to glyph 0 still claims its character: 65 to 0 followed by 65 to 5 prints
      // nothing.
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
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the peer starts.
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(aTables[i].data()),
                                               static_cast<std::streamsize>(aTables[i].size()));
    args.push_back(in);
    args.push_back(in + ".txt");
  }
  std::vector<std::string> fullArgs{DebianPython()};
  fullArgs.insert(fullArgs.end(), args.begin(), args.end());
  const auto peer = RunProcess(fullArgs);
  // A failed run is recorded without stopping; an output file that is absent then reads as an
  // empty string, which keeps one result per table.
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
