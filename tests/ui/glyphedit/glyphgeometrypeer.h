// fontTools on one glyph of a font file (tests/fixtures/glyph_geometry_peer.py
// lists the commands and their output lines).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/peers.h"

namespace vf::test {

inline std::vector<std::string> GlyphGeometryPeer(const std::string& aFont, const std::string& aGlyph,
                                                  const std::string& aCommand,
                                                  const std::vector<std::string>& aArgs = {}) {
  std::vector<std::string> args{DebianPython(), FixturePath("glyph_geometry_peer.py"), aFont, aGlyph, aCommand};
  args.insert(args.end(), aArgs.begin(), aArgs.end());
  const TProcessResult r = RunProcess(args);
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  return NonEmptyLines(r.Output);
}

}  // namespace vf::test
