// The outlines of the geometry benchmarks, read once with fontTools
// (bench_geometry_outlines.py) into a file in /tmp.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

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

}  // namespace vf::bench
