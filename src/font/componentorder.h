// The glyphs of a font ordered by their components: walks that follow
// components recursively and keep what they find for each glyph go no
// deeper than one link when the glyphs are asked components first, however
// long a chain is and in whichever order it is stored.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace vf {

class TFontContainer;

// The glyphs of a font as a graph of their components: the edges of glyph i
// are the indexes of the glyphs the components of its layers use
// (TGlyphContainer::ComponentStateGlyphs), each glyph once and in index
// order, -1 for a glyph outside the font's list.
class TComponentGraph {
public:
  explicit TComponentGraph(const TFontContainer& aFont);
  int32_t Count() const { return static_cast<int32_t>(fStart.size()) - 1; }
  std::span<const int32_t> Edges(int32_t aGlyph) const {
    const auto first = static_cast<size_t>(fStart[static_cast<size_t>(aGlyph)]);
    const auto last = static_cast<size_t>(fStart[static_cast<size_t>(aGlyph) + 1]);
    return {fTargets.data() + first, last - first};
  }
  // Some edge leads to a glyph outside the list.
  bool Outside() const { return fOutside; }
  // Each glyph with components and how many its layers hold, each counted,
  // in index order.
  std::span<const std::pair<int32_t, int32_t>> ComponentCounts() const { return fComponents; }
  bool operator==(const TComponentGraph&) const = default;
  // The glyphs whose components reach no cycle and no glyph outside the
  // list, each after the glyphs its components use (the post-order of a walk
  // from glyph 0 on, made with an explicit stack).
  std::vector<int32_t> SettledComponentsFirst() const;

private:
  std::vector<int32_t> fStart;
  std::vector<int32_t> fTargets;
  std::vector<std::pair<int32_t, int32_t>> fComponents;
  bool fOutside = false;
};

// The other way round: for each glyph, the glyphs whose components use it,
// in index order, counting only the edges to the glyphs aTaken marks (every
// edge into the list when aTaken is empty).
class TComponentUsers {
public:
  TComponentUsers(const TComponentGraph& aGraph, std::span<const uint8_t> aTaken);
  std::span<const int32_t> Of(int32_t aGlyph) const {
    const auto first = static_cast<size_t>(fStart[static_cast<size_t>(aGlyph)]);
    const auto last = static_cast<size_t>(fStart[static_cast<size_t>(aGlyph) + 1]);
    return {fUsers.data() + first, last - first};
  }

private:
  std::vector<int32_t> fStart;
  std::vector<int32_t> fUsers;
};

// Whether no glyph's components reach a cycle or a glyph outside the list,
// and decomposing any glyph, through every component of every glyph its
// components reach, places at most aLimit components (as far as a bound
// taking each component of a glyph to place as many as the most any of its
// components' glyphs does tells): walks that keep what they decompose for
// the next walk (TComponentWalkMemo) then meet no limit that a walk without
// them would.
bool PlacementsWithin(const TFontContainer& aFont, const TComponentGraph& aGraph, int64_t aLimit);

// Every glyph of the font once: first those SettledComponentsFirst gives, in
// that order, then the others in list order.
std::vector<int32_t> ComponentsFirstOrder(const TFontContainer& aFont);

}  // namespace vf
