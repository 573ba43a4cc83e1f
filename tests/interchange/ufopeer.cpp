/*
 * Runs the Python script ufo_peer.py and hands what it prints to the tests, as raw text, as a list
 * of lines or as the path of a UFO it built. The first argument picks the script's command. The
 * wrappers around RunUFOPeer record a failing script as a non-fatal test failure with its error
 * text, so their caller still gets a value back and goes on.
 */
#include "ufopeer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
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
  // Shared by the test processes: made under a private name, then renamed
  // into place, so a reader never sees half a UFO.
  namespace fs = std::filesystem;
  // Threads of one process share the process id and with it the private name below, so the mutex
  // keeps them apart. Between processes the id does that.
  static std::mutex lock;
  const std::lock_guard<std::mutex> guard(lock);
  std::error_code ec;
  const fs::path cache = fs::temp_directory_path() / "vf-test-ufo-fixtures";
  fs::create_directories(cache, ec);
  // A font Foo.ttf of 1234 bytes is cached as Foo-1234.ufo, so a font of another size gets an
  // entry of its own.
  const fs::path ufo = cache / (fs::path(aFontPath).stem().string() + "-" +
                                std::to_string(fs::file_size(aFontPath, ec)) + ".ufo");
  if (fs::exists(ufo / "metainfo.plist")) return ufo.string();
  const fs::path part = cache / (ufo.filename().string() + "." + std::to_string(getpid()));
  const TProcessResult r = RunUFOPeer({"make", aFontPath, part.string()});
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  if (r.ExitCode != 0) return {};
  // Renaming onto a filled folder fails, which leaves the first finished UFO in place.
  fs::rename(part, ufo, ec);
  if (ec) fs::remove_all(part, ec);  // another process was first
  return fs::exists(ufo / "metainfo.plist") ? ufo.string() : std::string();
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

std::string PeerLayout(const std::string& aUFO) {
  const TProcessResult r = RunUFOPeer({"layout", aUFO});
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  return r.Output;
}

}  // namespace vf::test
