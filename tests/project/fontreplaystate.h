// A font's state for undo and redo checks: its project block and each
// glyph's record with its anchors, and where two such states first differ.
#pragma once

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/stream.h"
#include "outline/glyphanchors.h"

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

}  // namespace vf::test
