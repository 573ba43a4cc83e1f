// fontTools on one glyph of a font for the glyph editor's tests
// (tests/fixtures/glyph_geometry_peer.py), and the number texts its lines
// and cases are made of.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "layout/opentypefeature.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf::test {

// The peer's output lines for aCommand ("contours", "points", "penpoints",
// "metrics", "transform" with its cases).
inline std::vector<std::string> GlyphGeometryPeer(const std::string& aFont, const std::string& aGlyph,
                                                  const std::string& aCommand,
                                                  const std::vector<std::string>& aCases = {}) {
  std::vector<std::string> args{DebianPython(), FixturePath("glyph_geometry_peer.py"), aFont, aGlyph, aCommand};
  args.insert(args.end(), aCases.begin(), aCases.end());
  const TProcessResult r = RunProcess(args);
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  return NonEmptyLines(r.Output);
}

// The numbers after a line's first word ("bounds 1 2 3 4").
inline std::vector<double> GlyphPeerNumbers(const std::string& aLine) {
  std::istringstream s(aLine);
  std::string word;
  s >> word;
  std::vector<double> values;
  double v;
  while (s >> v) values.push_back(v);
  return values;
}

// A number as a case of the peer takes it, without loss.
inline std::string GlyphPeerNumberText(double aValue) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.12g", aValue);
  return buffer;
}

}  // namespace vf::test
