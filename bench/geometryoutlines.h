// The outlines of the geometry benchmarks, read once with fontTools
// (bench_geometry_outlines.py) into a file in /tmp.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include "vfpaths.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../tests/geometry/glyphpointstext.h"
#include "geometry/contour.h"

extern char** environ;

namespace vf::bench {

constexpr const char* kBenchFont = "/usr/share/fonts/truetype/noto/NotoSerifTangut-Regular.ttf";

// The path of the outline file, written by fontTools when missing; empty on failure.
inline std::string OutlineFile(int aGlyphCount, const std::string& aMode, const std::string& aFont = kBenchFont) {
  const std::string font = aFont == kBenchFont ? std::string() : std::filesystem::path(aFont).stem().string() + "-";
  const std::string path = "/tmp/vf-bench-geometry-" + std::to_string(getuid()) + "-" + font +
                           std::to_string(aGlyphCount) + "-" + aMode + ".txt";
  if (std::filesystem::exists(path)) return path;
  const std::string script = std::string(VF_SOURCE_DIR) + "/bench/bench_geometry_outlines.py";
  const std::string count = std::to_string(aGlyphCount);
  const char* argv[] = {"/usr/bin/python3", script.c_str(), aFont.c_str(), count.c_str(), path.c_str(), aMode.c_str(), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return {};
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? path : std::string();
}

// Runs a program (no shell) with its output written to aOutput; true when it exited with 0.
inline bool RunToFile(const std::vector<std::string>& aArgs, const std::string& aOutput) {
  std::vector<char*> argv;
  for (const std::string& a : aArgs) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, aOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Every aStride-th glyph of a font (the first of a collection) in the text of
// tests/fixtures/geometry_glyphpoints.py, written once to /tmp; empty on failure.
inline std::string GlyphPointsFile(const std::string& aFont, int aStride) {
  const std::string path = "/tmp/vf-bench-glyphpoints-" + std::to_string(getuid()) + "-" +
                           std::filesystem::path(aFont).stem().string() + "-" + std::to_string(aStride) + ".txt";
  if (std::filesystem::exists(path)) return path;
  const std::string script = std::string(VF_SOURCE_DIR) + "/tests/fixtures/geometry_glyphpoints.py";
  const std::string partial = path + ".part";
  if (!RunToFile({"/usr/bin/python3", script, aFont, std::to_string(aStride)}, partial)) return {};
  std::filesystem::rename(partial, path);
  return path;
}

using Glyph = std::vector<std::unique_ptr<TContour>>;

// The glyphs of an outline file written in the points modes, as quadratic
// contours, or as cubic ones after a line 'K cubic'.
inline std::vector<Glyph> ReadPoints(const std::string& aPath) {
  std::ifstream f(aPath);
  std::vector<Glyph> glyphs;
  for (auto& named : vf::test::ParseGlyphPointsText(f)) glyphs.push_back(std::move(named.second));
  return glyphs;
}

}  // namespace vf::bench
