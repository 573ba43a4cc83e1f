// The outlines of the geometry benchmarks, read once with fontTools
// (bench_geometry_outlines.py) into a file in /tmp.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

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

using Glyph = std::vector<std::unique_ptr<TContour>>;

// The glyphs of an outline file written in the points modes, as quadratic contours.
inline std::vector<Glyph> ReadPoints(const std::string& aPath) {
  std::vector<Glyph> glyphs;
  std::ifstream f(aPath);
  std::string line;
  while (std::getline(f, line)) {
    if (line.rfind("G ", 0) == 0) {
      glyphs.emplace_back();
      continue;
    }
    if (glyphs.empty() || line.empty()) continue;
    auto c = std::make_unique<TContour>(TBezierCurve::bcQuadraticTTF);
    std::istringstream pts(line);
    std::string x, y;
    while (pts >> x >> y) {
      const bool off = y.back() == 'o';
      if (off) y.pop_back();
      c->AddNewPointDouble(std::stod(x), std::stod(y), !off);
    }
    glyphs.back().push_back(std::move(c));
  }
  return glyphs;
}

}  // namespace vf::bench
