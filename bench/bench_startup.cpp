// Time from process start to the splash window closing with OK, less the
// splash's 1500 ms minimum: what the start-up itself costs (module
// initializations, settings, theme, languages and the data modules of the
// splash steps). Each iteration starts the start-up driver in a fresh settings
// home; its main window closes at once.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

constexpr double kSplashMinimumMs = 1500;

void BM_StartupToSplashClosed(benchmark::State& aState) {
  char pattern[] = "/tmp/vf-bench-startup-XXXXXX";
  const char* home = mkdtemp(pattern);
  if (!home) throw std::runtime_error("no scratch folder");
  const std::string runtime = std::string(home) + "/runtime";
  std::filesystem::create_directories(runtime);
  chmod(runtime.c_str(), 0700);
  int run = 0;
  for (auto _ : aState) {
    const std::string user = std::string(home) + "/user" + std::to_string(run++);
    const std::string command = "env QT_QPA_PLATFORM=offscreen HOME=" + user + " XDG_CONFIG_HOME=" + user +
                                "/config XDG_DATA_HOME=" + user + "/data XDG_STATE_HOME=" + user +
                                "/state XDG_RUNTIME_DIR=" + runtime + " '" VF_STARTUP_DRIVER "' </dev/null 2>/dev/null";
    const auto start = std::chrono::steady_clock::now();
    FILE* driver = popen(command.c_str(), "r");
    if (!driver) throw std::runtime_error("cannot start the driver");
    char line[512];
    double elapsed = -1;
    while (std::fgets(line, sizeof line, driver)) {
      if (std::string(line).rfind("splash ", 0) == 0 && elapsed < 0)
        elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    pclose(driver);
    if (elapsed < 0) {
      aState.SkipWithError("the splash never closed with OK");
      break;
    }
    aState.SetIterationTime((elapsed - kSplashMinimumMs) / 1000.0);
  }
  std::filesystem::remove_all(home);
}
BENCHMARK(BM_StartupToSplashClosed)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
