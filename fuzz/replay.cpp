// The plain-program form of the fuzz targets: built with the default
// compiler and no fuzzer, one program holds every target and feeds inputs
// through the one it is asked for, once each, so that a target that stops
// building, or an input the fuzzer once found that crashes again, fails the
// test run.
//   fuzz_replay NAME [--optional] PATH...
// Each PATH is a file or a folder whose files (not its subfolders) are fed in
// name order; the empty input goes first, as libFuzzer's own first run. A
// PATH after --optional may be missing (a target without kept findings);
// any other missing PATH is an error. A crash, an exception that is none of
// the program's own, or data memory past 2 GiB (the fuzz runs'
// -rss_limit_mb) ends the program with a report naming the input.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <map>

#include "fuzzinput.h"

namespace {

std::map<std::string, vf::fuzz::TFuzzTarget>& Targets() {
  static std::map<std::string, vf::fuzz::TFuzzTarget> targets;
  return targets;
}

vf::fuzz::TFuzzTarget gTarget = nullptr;

constexpr rlim_t cReplayDataLimit = rlim_t{2} << 30;

std::string gCurrentInput;  // named by the terminate handler

std::vector<uint8_t> ReadInput(const std::filesystem::path& aPath) {
  std::ifstream in(aPath, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Replay(const std::string& aName, const std::vector<uint8_t>& aBytes) {
  gCurrentInput = aName;
  // A copy of its own, so that a read past the end lands outside the input
  // as it does under the fuzzer.
  std::vector<uint8_t> copy(aBytes);
  gTarget(copy.empty() ? nullptr : copy.data(), copy.size());
}

// Targets that hit an error may write an error report or settings: they go
// to user folders of this run's own, removed at the end, never the real
// user's.
class TScratchUserFolders {
public:
  TScratchUserFolders() {
    std::error_code error;
    fPath = std::filesystem::temp_directory_path(error) / ("vf-fuzz-replay-" + std::to_string(getpid()));
    if (!error) std::filesystem::create_directories(fPath, error);
    if (error) {
      fPath.clear();
      return;
    }
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_DOCUMENTS_DIR"})
      setenv(name, (fPath / name).c_str(), 1);
  }
  TScratchUserFolders(const TScratchUserFolders&) = delete;
  TScratchUserFolders& operator=(const TScratchUserFolders&) = delete;
  ~TScratchUserFolders() {
    std::error_code ignored;
    if (!fPath.empty()) std::filesystem::remove_all(fPath, ignored);
  }

private:
  std::filesystem::path fPath;
};

// Names the input a crash happened on, then lets the signal end the program.
void OnCrash(int aSignal) {
  static const char cPrefix[] = "crashed on ";
  [[maybe_unused]] ssize_t n = write(STDERR_FILENO, cPrefix, sizeof cPrefix - 1);
  n = write(STDERR_FILENO, gCurrentInput.data(), gCurrentInput.size());
  n = write(STDERR_FILENO, "\n", 1);
  signal(aSignal, SIG_DFL);
  raise(aSignal);
}

}  // namespace

bool vf::fuzz::RegisterFuzzTarget(const char* aName, TFuzzTarget aTarget) {
  return Targets().emplace(aName, aTarget).second;
}

int main(int aArgc, char** aArgv) {
  const auto target = aArgc > 1 ? Targets().find(aArgv[1]) : Targets().end();
  if (target == Targets().end()) {
    std::fprintf(stderr, "usage: %s NAME [--optional] PATH...; NAME is one of:", aArgv[0]);
    for (const auto& [name, entry] : Targets()) std::fprintf(stderr, " %s", name.c_str());
    std::fprintf(stderr, "\n");
    return 2;
  }
  gTarget = target->second;
  const TScratchUserFolders userFolders;
  std::set_terminate([] {
    std::string what = "an unknown exception";
    if (std::exception_ptr e = std::current_exception()) try {
        std::rethrow_exception(e);
      } catch (const std::exception& x) {
        what = std::string("an exception: ") + x.what();
      } catch (...) {
      }
    std::fprintf(stderr, "%s: %s escaped the target\n", gCurrentInput.c_str(), what.c_str());
    std::fflush(stderr);
    std::abort();
  });
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) signal(s, OnCrash);
  rlimit limit{cReplayDataLimit, cReplayDataLimit};
  setrlimit(RLIMIT_DATA, &limit);

  std::vector<std::filesystem::path> inputs;
  bool optional = false;
  for (int i = 2; i < aArgc; ++i) {
    if (std::strcmp(aArgv[i], "--optional") == 0) {
      optional = true;
      continue;
    }
    const std::filesystem::path path = aArgv[i];
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
      std::vector<std::filesystem::path> files;
      for (const auto& entry : std::filesystem::directory_iterator(path))
        if (entry.is_regular_file()) files.push_back(entry.path());
      std::sort(files.begin(), files.end());
      inputs.insert(inputs.end(), files.begin(), files.end());
    } else if (std::filesystem::is_regular_file(path, error)) {
      inputs.push_back(path);
    } else if (!optional) {
      std::fprintf(stderr, "%s: no such file or folder\n", path.c_str());
      return 2;
    }
    optional = false;
  }

  const auto start = std::chrono::steady_clock::now();
  Replay("the empty input", {});
  for (const std::filesystem::path& path : inputs) Replay(path.string(), ReadInput(path));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%zu inputs replayed in %.2f s\n", inputs.size() + 1, seconds);
  return 0;
}
