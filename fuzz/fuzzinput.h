// Shared by the fuzz targets. Each target hands the fuzzer's bytes to one
// reader of outside data. A few leading bytes may carry what the reader is
// told by the surrounding table (a glyph count, an axis count, a lookup
// type); the rest is the table itself. A reader may accept the bytes or
// refuse them with one of the program's own errors; anything else (a crash,
// a sanitizer report, another exception, an allocation past the fuzzer's
// limit, a time-out) is a finding.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/exceptions.h"
#include "foundation/stream.h"

#ifdef VF_FUZZ_REPLAY
#define VF_FUZZ_TARGET(name)                                                                     \
  static int VfFuzzTarget_##name(const uint8_t* aData, size_t aSize);                            \
  [[maybe_unused]] static const bool cVfFuzzTargetRegistered_##name =                            \
      vf::fuzz::RegisterFuzzTarget(#name, &VfFuzzTarget_##name);                                 \
  static int VfFuzzTarget_##name
#else
#define VF_FUZZ_TARGET(name) extern "C" int LLVMFuzzerTestOneInput
#endif

namespace vf::fuzz {

// A target's entry point, as libFuzzer calls it:
//   VF_FUZZ_TARGET(name)(const uint8_t* aData, size_t aSize) { ... }
// The fuzz build links each target as a program of its own, so the entry is
// libFuzzer's LLVMFuzzerTestOneInput. The replay program of the default
// build (VF_FUZZ_REPLAY) holds every target at once: there each entry is a
// function of its own, registered under the target's name.
using TFuzzTarget = int (*)(const uint8_t* aData, size_t aSize);
bool RegisterFuzzTarget(const char* aName, TFuzzTarget aTarget);


class TFuzzInput {
public:
  TFuzzInput(const uint8_t* aData, size_t aSize) : fData(aData), fSize(aSize) {}
  // The next leading byte or big-endian word; zero once the input is used up.
  uint8_t Byte() { return fAt < fSize ? fData[fAt++] : 0; }
  uint16_t Word() {
    const uint8_t high = Byte();  // the operands of | are unsequenced
    return static_cast<uint16_t>(high << 8 | Byte());
  }
  // The bytes after the leading parameters.
  TReadOnlyMemoryStream Rest() const {
    return TReadOnlyMemoryStream(fData + fAt, static_cast<int64_t>(fSize - fAt));
  }

private:
  const uint8_t* fData;
  size_t fSize, fAt = 0;
};

// Runs aRead; the program's own errors are refusals.
template <class TRead>
int Read(TRead&& aRead) {
  try {
    aRead();
  } catch (const Exception&) {
  }
  return 0;
}

// A folder of the process's own in the temporary folder, for the readers
// that take file names: "vf-fuzz-<target>-<process id><suffix>", with
// aSubfolder made inside (none when empty). It goes with the object, so a
// target keeps a static one, removed when the process ends.
class TScratchFolder {
public:
  explicit TScratchFolder(const std::string& aTarget, const std::string& aSubfolder = std::string(),
                          const std::string& aSuffix = std::string())
      : fPath((std::filesystem::temp_directory_path() /
               ("vf-fuzz-" + aTarget + "-" + std::to_string(getpid()) + aSuffix))
                  .string()) {
    std::filesystem::create_directories(aSubfolder.empty() ? fPath : fPath + "/" + aSubfolder);
  }
  ~TScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(fPath, ignored);
  }
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;

  // Writes aSize bytes to aName (a path inside the folder); returns its path.
  std::string WriteFile(const std::string& aName, const uint8_t* aData, size_t aSize) const {
    const std::string path = fPath + "/" + aName;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(aData), static_cast<std::streamsize>(aSize));
    return path;
  }

  // Writes the files of aNames in order from the input: each a big-endian
  // word n and then the file's bytes (none when n is 0, the file then
  // removed; else n - 1 bytes, cut short where the input ends).
  template <class Names>
  void WriteParts(const uint8_t* aData, size_t aSize, const Names& aNames) const {
    size_t at = 0;
    for (const char* name : aNames) {
      const size_t length = at + 2 <= aSize ? size_t{aData[at]} << 8 | aData[at + 1] : 0;
      at = std::min(at + 2, aSize);
      if (length == 0) {
        std::error_code ignored;
        std::filesystem::remove(fPath + "/" + name, ignored);
        continue;
      }
      const size_t bytes = std::min(length - 1, aSize - at);
      WriteFile(name, aData + at, bytes);
      at += bytes;
    }
  }

  const std::string fPath;
};

}  // namespace vf::fuzz
