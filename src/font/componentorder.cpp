/*
 * Turns the component references of a font's glyphs into lists of glyph indexes and derives orders
 * and bounds from them. The graph is one flat array of targets cut up by start offsets, and the
 * users' table turns its edges round in the same layout. The depth-first walk over the graph
 * settles each glyph after its components; the bound on placements and the complete order both
 * rest on it. Indexes are positions in the font's list when the graph was built, so a graph
 * describes the font only until glyphs or components change.
 */
#include "font/componentorder.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"

namespace vf {

TComponentGraph::TComponentGraph(const TFontContainer& aFont) {
  const int32_t count = aFont.Count();
  std::unordered_map<const TGlyphAccess*, int32_t> listed;
  // A glyph's own index finds it, unless the indexes are out of date.
  const auto indexOf = [&](const TGlyphAccess* aGlyph) {
    const int32_t index = aGlyph->GetGlyphIndex();
    if (index >= 0 && index < count && aFont.Items(index) == aGlyph) return index;
    // Filled only when a glyph's own index fails, so a font with current indexes and no outside
    // glyph does without the map.
    if (listed.empty())
      for (int32_t i = 0; i < count; ++i) listed.emplace(aFont.Items(i), i);
    const auto found = listed.find(aGlyph);
    return found == listed.end() ? -1 : found->second;
  };
  fStart.reserve(static_cast<size_t>(count) + 1);
  fStart.push_back(0);
  std::vector<TGlyphAccess*> glyphs;
  for (int32_t i = 0; i < count; ++i) {
    aFont.Items(i)->ComponentStateGlyphs(glyphs);
    // Counted before duplicates go: a glyph that uses one accent three times counts 3 here but
    // gets a single edge.
    if (!glyphs.empty()) fComponents.emplace_back(i, static_cast<int32_t>(glyphs.size()));
    const auto first = static_cast<std::ptrdiff_t>(fTargets.size());
    for (const TGlyphAccess* glyph : glyphs) {
      const int32_t index = indexOf(glyph);
      fOutside = fOutside || index < 0;
      fTargets.push_back(index);
    }
    // Only the part of glyph i is sorted; several outside glyphs collapse into one leading -1.
    std::sort(fTargets.begin() + first, fTargets.end());
    fTargets.erase(std::unique(fTargets.begin() + first, fTargets.end()), fTargets.end());
    fStart.push_back(static_cast<int32_t>(fTargets.size()));
  }
}

std::vector<int32_t> TComponentGraph::SettledComponentsFirst() const {
  const int32_t count = Count();
  enum : uint8_t { cUnseen, cOpen, cDone };
  std::vector<uint8_t> seen(static_cast<size_t>(count), cUnseen);
  std::vector<uint8_t> cyclic(static_cast<size_t>(count), 0);
  std::vector<std::pair<int32_t, size_t>> stack;  // glyph, next edge
  std::vector<int32_t> order;
  order.reserve(static_cast<size_t>(count));
  for (int32_t root = 0; root < count; ++root) {
    if (seen[static_cast<size_t>(root)] != cUnseen) continue;
    seen[static_cast<size_t>(root)] = cOpen;
    stack.emplace_back(root, 0);
    while (!stack.empty()) {
      const int32_t glyph = stack.back().first;
      const std::span<const int32_t> edges = Edges(glyph);
      if (const size_t edge = stack.back().second; edge < edges.size()) {
        // Advanced before a target is pushed, so the walk resumes at the next edge when the target
        // is finished.
        ++stack.back().second;
        const int32_t target = edges[edge];
        if (target < 0) {
          cyclic[static_cast<size_t>(glyph)] = 1;
        } else if (seen[static_cast<size_t>(target)] == cUnseen) {
          seen[static_cast<size_t>(target)] = cOpen;
          stack.emplace_back(target, 0);
        } else if (seen[static_cast<size_t>(target)] == cOpen || cyclic[static_cast<size_t>(target)]) {
          // An open target is still on the stack, so this edge closes a cycle; a finished target
          // marked cyclic passes its mark on to its user.
          cyclic[static_cast<size_t>(glyph)] = 1;
        }
        continue;
      }
      seen[static_cast<size_t>(glyph)] = cDone;
      stack.pop_back();
      // A marked glyph is left out of the order and marks the glyph that led to it, so the mark
      // climbs the chain.
      if (!cyclic[static_cast<size_t>(glyph)])
        order.push_back(glyph);
      else if (!stack.empty())
        cyclic[static_cast<size_t>(stack.back().first)] = 1;
    }
  }
  return order;
}

TComponentUsers::TComponentUsers(const TComponentGraph& aGraph, std::span<const uint8_t> aTaken) {
  const int32_t count = aGraph.Count();
  const auto taken = [&](int32_t aGlyph) {
    return aGlyph >= 0 && (aTaken.empty() || aTaken[static_cast<size_t>(aGlyph)]);
  };
  fStart.assign(static_cast<size_t>(count) + 1, 0);
  for (int32_t user = 0; user < count; ++user)
    for (const int32_t component : aGraph.Edges(user))
      if (taken(component)) ++fStart[static_cast<size_t>(component) + 1];
  // Running sums turn counts into offsets: counts 2, 0, 1 give the starts 0, 2, 2, 3.
  for (size_t i = 0; i < static_cast<size_t>(count); ++i) fStart[i + 1] += fStart[i];
  fUsers.resize(static_cast<size_t>(fStart.back()));
  // A moving write position for each component; users come in ascending order, which keeps each
  // list sorted.
  std::vector<int32_t> fill(fStart.begin(), fStart.end() - 1);
  for (int32_t user = 0; user < count; ++user)
    for (const int32_t component : aGraph.Edges(user))
      if (taken(component)) fUsers[static_cast<size_t>(fill[static_cast<size_t>(component)]++)] = user;
}

bool PlacementsWithin(const TFontContainer& aFont, const TComponentGraph& aGraph, int64_t aLimit) {
  const int32_t count = aFont.Count();
  if (aGraph.Outside() || aGraph.Count() != count) return false;
  const std::vector<int32_t> order = aGraph.SettledComponentsFirst();
  // A shorter order means that some glyph reaches a cycle.
  if (order.size() != static_cast<size_t>(count)) return false;
  // Each glyph's placements at most, components first: for each of its
  // components one, and the most any of its components' glyphs places.
  std::vector<int64_t> placements(static_cast<size_t>(count), 0);
  std::vector<int32_t> components(static_cast<size_t>(count), 0);
  for (const auto& [glyph, number] : aGraph.ComponentCounts()) components[static_cast<size_t>(glyph)] = number;
  for (const int32_t glyph : order) {
    const std::span<const int32_t> edges = aGraph.Edges(glyph);
    if (edges.empty()) continue;
    int64_t most = 0;
    for (const int32_t target : edges) most = std::max(most, placements[static_cast<size_t>(target)]);
    // Three components whose worst glyph places 4 give 3 * (1 + 4) = 15.
    const int64_t total = components[static_cast<size_t>(glyph)] * (1 + most);
    if (total > aLimit) return false;
    placements[static_cast<size_t>(glyph)] = total;
  }
  return true;
}

std::vector<int32_t> ComponentsFirstOrder(const TFontContainer& aFont) {
  std::vector<int32_t> order = TComponentGraph(aFont).SettledComponentsFirst();
  std::vector<uint8_t> taken(static_cast<size_t>(aFont.Count()), 0);
  for (const int32_t glyph : order) taken[static_cast<size_t>(glyph)] = 1;
  for (int32_t i = 0; i < aFont.Count(); ++i)
    if (!taken[static_cast<size_t>(i)]) order.push_back(i);
  return order;
}

}  // namespace vf
