// Peers the benchmarks time beside our own code. A peer script in bench/
// does its work and prints, on its first line, the seconds that work took,
// followed by any further figures; the benchmark reports the peer's own time.
#pragma once
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/peers.h"
#include "vfpaths.h"

namespace vf::bench {

// The peak resident size of this process in KB (VmHWM), for the "peak_kb"
// counter beside the peer's own figure.
inline double PeakKB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6));
  return 0;
}

// The figures the script printed, run with Debian's Python with aArgs after
// it; empty when it failed or printed no number.
inline std::vector<double> PeerFigures(const std::string& aScript, const std::vector<std::string>& aArgs = {}) {
  std::vector<std::string> args{test::DebianPython(), std::string(VF_SOURCE_DIR) + "/bench/" + aScript};
  args.insert(args.end(), aArgs.begin(), aArgs.end());
  const test::TProcessResult run = test::RunProcess(args);
  std::vector<double> figures;
  if (run.ExitCode != 0) return figures;
  std::istringstream line(run.Output.substr(0, run.Output.find('\n')));
  for (double figure; line >> figure;) figures.push_back(figure);
  return figures;
}

// Times every iteration of a manual-time benchmark by the peer's own figure;
// the run is marked failed with aFailure when the peer did not run. The
// figures of the last run are returned for counters.
inline std::vector<double> TimePeer(benchmark::State& aState, const std::string& aScript,
                                    const std::vector<std::string>& aArgs, const char* aFailure) {
  std::vector<double> figures;
  for (auto _ : aState) {
    figures = PeerFigures(aScript, aArgs);
    if (figures.empty() || figures[0] < 0) {
      aState.SkipWithError(aFailure);
      return {};
    }
    aState.SetIterationTime(figures[0]);
  }
  return figures;
}

// Times every iteration of a manual-time benchmark by a peer command that
// prints its seconds on its last line of output (FontForge's scripts print
// other lines before it); the run is marked failed when the command failed.
inline void TimePeerCommand(benchmark::State& aState, const std::vector<std::string>& aCommand) {
  for (auto _ : aState) {
    const test::TProcessResult r = test::RunProcess(aCommand);
    if (r.ExitCode != 0) {
      aState.SkipWithError(("the peer failed: " + r.Errors.substr(0, 200)).c_str());
      return;
    }
    aState.SetIterationTime(std::stod(r.Output.substr(r.Output.find_last_of('\n', r.Output.size() - 2) + 1)));
  }
}

}  // namespace vf::bench
