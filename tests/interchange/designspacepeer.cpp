#include "designspacepeer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <mutex>

#include "support/fixtures.h"

namespace vf::test {

namespace {

namespace fs = std::filesystem;

// Makes aTarget once: aMake writes a private name beside it, which is then
// renamed into place, so that a reader in another test process never sees
// half of it. False when aMake failed.
bool MakeOnce(const fs::path& aTarget, const std::function<bool(const fs::path&)>& aMake) {
  static std::mutex lock;
  const std::lock_guard<std::mutex> guard(lock);
  std::error_code ec;
  if (fs::exists(aTarget, ec)) return true;
  fs::create_directories(aTarget.parent_path(), ec);
  const fs::path part = aTarget.parent_path() / (aTarget.filename().string() + "." + std::to_string(getpid()));
  fs::remove_all(part, ec);
  if (!aMake(part)) {
    fs::remove_all(part, ec);
    return false;
  }
  fs::rename(part, aTarget, ec);
  if (ec) fs::remove_all(part, ec);  // another process was first
  return fs::exists(aTarget, ec);
}

fs::path FixtureFolder() {
  // The script's own text names the version, so a changed script makes a
  // new fixture.
  const std::string script = FixtureText("designspace_peer.py");
  return fs::temp_directory_path() / "vf-test-designspace-fixtures" /
         ("inter-" + std::to_string(std::hash<std::string>{}(script)));
}

}  // namespace

TProcessResult RunDesignSpacePeer(const std::vector<std::string>& aArgs) {
  return RunPython(FixtureText("designspace_peer.py"), aArgs);
}

std::string PeerInterDesignSpaceFolder() {
  const fs::path folder = FixtureFolder();
  const bool made = MakeOnce(folder, [](const fs::path& aPart) {
    const TProcessResult r = RunDesignSpacePeer({"make", aPart.string()});
    EXPECT_EQ(r.ExitCode, 0) << r.Errors;
    return r.ExitCode == 0;
  });
  return made ? folder.string() : std::string();
}

std::string PeerDesignSpaceDump(const std::string& aDesignSpace) {
  const TProcessResult r = RunDesignSpacePeer({"dump", aDesignSpace});
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  return r.Output;
}

std::string PeerInterFontmakeBuild() {
  const std::string folder = PeerInterDesignSpaceFolder();
  if (folder.empty()) return {};
  const fs::path built = fs::path(folder + "-fontmake") / "InterVF.ttf";
  const bool made = MakeOnce(built.parent_path(), [&](const fs::path& aPart) {
    std::error_code ec;
    fs::create_directories(aPart, ec);
    const TProcessResult r = RunProcess({"fontmake", "-m", folder + "/Inter.designspace", "-o", "variable",
                                         "--output-path", (aPart / "InterVF.ttf").string()});
    EXPECT_EQ(r.ExitCode, 0) << r.Errors;
    return r.ExitCode == 0;
  });
  return made ? built.string() : std::string();
}

}  // namespace vf::test
