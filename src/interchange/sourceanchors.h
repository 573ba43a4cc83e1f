// The anchors of a glyph at one layer under the names the source formats
// (UFO, Glyphs) give them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vf {

class TBaseLayer;
class TFontContainer;
class TGlyphContainer;

struct TSourceAnchor {
  std::string Name;
  int32_t X = 0;
  int32_t Y = 0;
};

// Every anchor of aGlyph at aLayer, anchor set by anchor set: a mark's
// anchor has "_" before its class name, a ligature's anchors count its
// components from 1 after aLigatureSeparator (top_1 for "_"), the cursive
// class gives "entry" and "exit". Nothing when the glyph has no anchor sets.
std::optional<std::vector<TSourceAnchor>> SourceAnchors(TFontContainer& aFont, TGlyphContainer& aGlyph,
                                                        const TBaseLayer* aLayer,
                                                        const std::string& aLigatureSeparator);

// Whether an anchor class name ends in "_" and digits after at least one
// other character ("Anchor_3"): readers of both formats take such an ending
// for a ligature component's number.
bool EndsInComponentNumber(const std::string& aClassName);

}  // namespace vf
