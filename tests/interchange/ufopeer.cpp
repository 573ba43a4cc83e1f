#include "ufopeer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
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

std::string PeerUFOFromFont(const std::string& aFontPath) {
  static std::mutex lock;
  static std::map<std::string, std::string> made;
  static const std::string folder = MakeScratchFolder("ufo_fixtures");
  const std::lock_guard<std::mutex> guard(lock);
  if (const auto it = made.find(aFontPath); it != made.end()) return it->second;
  const std::string ufo = folder + "/" + std::filesystem::path(aFontPath).stem().string() + ".ufo";
  const TProcessResult r = RunUFOPeer({"make", aFontPath, ufo});
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  return made[aFontPath] = r.ExitCode == 0 ? ufo : std::string();
}

std::string PeerGlyphs(const std::string& aUFO) {
  const TProcessResult r = RunUFOPeer({"glyphs", aUFO});
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  return r.Output;
}

std::string PeerFontInfo(const std::string& aUFO) {
  const TProcessResult r = RunUFOPeer({"fontinfo", aUFO});
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  return r.Output;
}

}  // namespace vf::test
