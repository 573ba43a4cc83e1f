#include "ufopeer.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/fixtures.h"

namespace vf::test {

TProcessResult RunUFOPeer(const std::vector<std::string>& aArgs) {
  return RunPython(FixtureText("ufo_peer.py"), aArgs);
}

std::vector<std::string> PeerFontInfoKeys() {
  const TProcessResult r = RunUFOPeer({"fontinfokeys"});
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  std::vector<std::string> keys;
  std::istringstream lines(r.Output);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) keys.push_back(line);
  return keys;
}

}  // namespace vf::test
