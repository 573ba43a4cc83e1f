// A font's state for undo and redo checks: its project block and each
// glyph's record with its anchors, and where two such states first differ.
#pragma once

#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/stream.h"
#include "outline/glyphanchors.h"
#include "sfnt/exportoptions.h"
#include "sfnt/opentypeexporter.h"

namespace vf::test {

// The font's project block, and each glyph's record with its anchors. The
// anchor store lists glyphs in the order they gained anchors, which a restore
// may change, so its part of the block is left to the glyphs' own records.
struct TReplayState {
  std::vector<uint8_t> Block;
  std::vector<std::vector<uint8_t>> Glyphs;
};

inline int32_t BlockInteger(const std::vector<uint8_t>& aBlock, size_t aAt) {
  int32_t value = 0;
  if (aAt + 4 <= aBlock.size()) std::memcpy(&value, aBlock.data() + aAt, 4);
  return value;
}

// The block's header lists where each of its sections starts; the feature
// set's section opens with its version and the offsets of its own parts.
inline constexpr const char* kBlockSections[] = {
    "axes",     "masters",    "instances",  "style attributes", "global metrics", "names",
    "palettes", "tags",       "glyphs",     "characters",       "features",       "variation sequences",
    "gasp",     "raw tables", "hinting",    "note",             "subsets"};
inline constexpr size_t kFeatureSection = 10;
inline constexpr size_t kAnchorPart = 1;
inline constexpr size_t kFeatureParts = 8;

inline TReplayState ReplayState(TFontContainer& aFont) {
  TReplayState state;
  TMemoryStream block;
  aFont.SaveToProjectStreamEx(block);
  state.Block = block.Bytes();
  const size_t features = static_cast<size_t>(BlockInteger(state.Block, 12 + 4 * kFeatureSection));
  const size_t table = features + 4;
  const int32_t anchors = BlockInteger(state.Block, table + 4 * kAnchorPart);
  if (anchors > 0) {
    size_t next = static_cast<size_t>(BlockInteger(state.Block, 12 + 4 * (kFeatureSection + 1)));
    for (size_t part = kAnchorPart + 1; part < kFeatureParts; ++part)
      if (BlockInteger(state.Block, table + 4 * part) > 0) {
        next = table + static_cast<size_t>(BlockInteger(state.Block, table + 4 * part));
        break;
      }
    state.Block.erase(state.Block.begin() + static_cast<std::ptrdiff_t>(table + static_cast<size_t>(anchors)),
                      state.Block.begin() + static_cast<std::ptrdiff_t>(next));
    // The offsets behind the anchor part point into the shortened block, so
    // that a store of another length but equal glyphs compares equal.
    const auto erased = static_cast<int32_t>(next - (table + static_cast<size_t>(anchors)));
    const auto shift = [&](size_t aAt) {
      const int32_t value = BlockInteger(state.Block, aAt);
      if (value > 0) {
        const int32_t moved = value - erased;
        std::memcpy(state.Block.data() + aAt, &moved, 4);
      }
    };
    for (size_t part = kAnchorPart + 1; part < kFeatureParts; ++part) shift(table + 4 * part);
    for (size_t i = kFeatureSection + 1; i < std::size(kBlockSections); ++i) shift(12 + 4 * i);
  }
  for (int g = 0; g < aFont.Count(); ++g) {
    TMemoryStream s;
    aFont.Items(g)->SaveGlyphToStreamVX14(s);
    aFont.GlyphAnchors().SaveToUniversalStream(s, aFont.Items(g));
    state.Glyphs.push_back(s.Bytes());
  }
  return state;
}

// Where two states first differ: a glyph, or else a section of the block.
inline std::string ReplayDifference(const TReplayState& aExpected, const TReplayState& aActual) {
  if (aExpected.Glyphs.size() != aActual.Glyphs.size())
    return "glyph count " + std::to_string(aActual.Glyphs.size()) + " for " + std::to_string(aExpected.Glyphs.size());
  for (size_t g = 0; g < aExpected.Glyphs.size(); ++g)
    if (aExpected.Glyphs[g] != aActual.Glyphs[g]) {
      size_t at = 0;
      while (at < aExpected.Glyphs[g].size() && at < aActual.Glyphs[g].size() &&
             aExpected.Glyphs[g][at] == aActual.Glyphs[g][at])
        ++at;
      return "glyph " + std::to_string(g) + " differs at byte " + std::to_string(at);
    }
  if (aExpected.Block == aActual.Block) return std::string();
  size_t at = 0;
  while (at < aExpected.Block.size() && at < aActual.Block.size() && aExpected.Block[at] == aActual.Block[at]) ++at;
  std::string section = "header";
  for (size_t i = 0; i < std::size(kBlockSections); ++i) {
    const int32_t offset = BlockInteger(aExpected.Block, 12 + 4 * i);
    if (offset > 0 && static_cast<size_t>(offset) <= at) section = kBlockSections[i];
  }
  return "the " + section + " section of the font block";
}

// The tables of the font's export (CFF flavoured when aCFF), by tag. What
// an undo cannot be asked to bring back is masked: the head's checksum
// adjustment and modification time, and the TrueType component flags that
// the layer stream does not keep (round to grid, unscaled offsets, use my
// metrics).
using TExportTables = std::map<std::string, std::vector<uint8_t>>;

inline uint32_t SfntNumber(const std::vector<uint8_t>& aBytes, size_t aAt, int aSize) {
  uint32_t value = 0;
  for (int i = 0; i < aSize && aAt + static_cast<size_t>(i) < aBytes.size(); ++i) value = value << 8 | aBytes[aAt + i];
  return value;
}

inline void MaskComponentFlags(std::vector<uint8_t>& aGlyf, const std::vector<uint8_t>& aLoca, bool aLong) {
  const size_t count = aLoca.size() / (aLong ? 4 : 2);
  for (size_t g = 0; g + 1 < count; ++g) {
    const size_t start = aLong ? SfntNumber(aLoca, 4 * g, 4) : 2 * SfntNumber(aLoca, 2 * g, 2);
    const size_t end = aLong ? SfntNumber(aLoca, 4 * g + 4, 4) : 2 * SfntNumber(aLoca, 2 * g + 2, 2);
    if (end <= start + 10 || end > aGlyf.size() || !(aGlyf[start] & 0x80)) continue;
    size_t at = start + 10;
    for (bool more = true; more && at + 4 <= end;) {
      const uint32_t flags = SfntNumber(aGlyf, at, 2) & ~(0x0004u | 0x0200u | 0x1000u);
      aGlyf[at] = static_cast<uint8_t>(flags >> 8);
      aGlyf[at + 1] = static_cast<uint8_t>(flags);
      at += 4 + ((flags & 0x0001) ? 4 : 2);
      at += (flags & 0x0008) ? 2 : (flags & 0x0040) ? 4 : (flags & 0x0080) ? 8 : 0;
      more = flags & 0x0020;
    }
  }
}

inline TExportTables ExportTables(TFontContainer& aFont, bool aCFF) {
  TCustomTTFExportOptions options;
  options.ExportAsCFF = aCFF;
  TMemoryStream stream;
  TOpenTypeExporter(aFont, options, nullptr, TExportSource::esCopy).ExportToStream(stream);
  const std::vector<uint8_t> file = stream.Bytes();
  TExportTables tables;
  const uint32_t count = SfntNumber(file, 4, 2);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t entry = 12 + 16 * i;
    const std::string tag(file.begin() + static_cast<std::ptrdiff_t>(entry),
                          file.begin() + static_cast<std::ptrdiff_t>(entry + 4));
    const size_t offset = SfntNumber(file, entry + 8, 4), length = SfntNumber(file, entry + 12, 4);
    if (offset + length > file.size()) continue;
    tables[tag].assign(file.begin() + static_cast<std::ptrdiff_t>(offset),
                       file.begin() + static_cast<std::ptrdiff_t>(offset + length));
  }
  if (tables["head"].size() >= 36) {
    std::memset(tables["head"].data() + 8, 0, 4);
    std::memset(tables["head"].data() + 28, 0, 8);
  }
  if (tables.count("glyf") && tables.count("loca"))
    MaskComponentFlags(tables["glyf"], tables["loca"], SfntNumber(tables["head"], 50, 2) == 1);
  return tables;
}

// The tags of the tables in which two exports differ, or empty.
inline std::string ExportDifference(const TExportTables& aExpected, const TExportTables& aActual) {
  std::string tags;
  for (const auto& [tag, bytes] : aExpected) {
    const auto other = aActual.find(tag);
    if (other == aActual.end() || other->second != bytes) tags += (tags.empty() ? "" : " ") + tag;
  }
  for (const auto& [tag, bytes] : aActual)
    if (!aExpected.count(tag)) tags += (tags.empty() ? "" : " ") + tag;
  return tags;
}

}  // namespace vf::test
