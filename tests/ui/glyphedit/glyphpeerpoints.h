// fontTools' points of one glyph (tests/fixtures/glyph_geometry_peer.py) and
// an even-odd inside test, for the glyph editor tests that check which points
// a selection outline encloses.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf::test {

struct TGlyphPeerPoint {
  int32_t fContour, fIndex;
  double fX, fY;
  bool fOnCurve;
};

inline std::vector<TGlyphPeerPoint> GlyphPeerPoints(const std::string& aFont, const std::string& aGlyph) {
  const TProcessResult r =
      RunProcess({DebianPython(), FixturePath("glyph_geometry_peer.py"), aFont, aGlyph, "points"});
  std::vector<TGlyphPeerPoint> points;
  if (r.ExitCode != 0) return points;
  for (const std::string& line : NonEmptyLines(r.Output)) {
    std::istringstream s(line);
    TGlyphPeerPoint p{};
    int onCurve = 0;
    s >> p.fContour >> p.fIndex >> p.fX >> p.fY >> onCurve;
    p.fOnCurve = onCurve != 0;
    points.push_back(p);
  }
  return points;
}

// Even-odd ray casting over a closed polygon.
inline bool InsideGlyphPolygon(const std::vector<TCoordinatePoint>& aPolygon, double aX, double aY) {
  bool inside = false;
  for (size_t i = 0, j = aPolygon.size() - 1; i < aPolygon.size(); j = i++) {
    const TCoordinatePoint& a = aPolygon[i];
    const TCoordinatePoint& b = aPolygon[j];
    if ((a.Y > aY) != (b.Y > aY) && aX < (b.X - a.X) * (aY - a.Y) / (b.Y - a.Y) + a.X) inside = !inside;
  }
  return inside;
}

}  // namespace vf::test
