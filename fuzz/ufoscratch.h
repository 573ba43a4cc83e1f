// The UFO folder a UFO fuzz target writes its input into: one per process
// in the temporary directory, removed when the process ends.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace vf::fuzz {

class TUFOScratch {
public:
  // aLayer: a layer folder to create inside (none when empty).
  TUFOScratch(const std::string& aTarget, const std::string& aLayer)
      : fPath((std::filesystem::temp_directory_path() /
               ("vf-fuzz-" + aTarget + "-" + std::to_string(getpid()) + ".ufo"))
                  .string()) {
    std::filesystem::create_directories(aLayer.empty() ? fPath : fPath + "/" + aLayer);
  }
  ~TUFOScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(fPath, ignored);
  }
  TUFOScratch(const TUFOScratch&) = delete;
  TUFOScratch& operator=(const TUFOScratch&) = delete;
  const std::string fPath;
};

}  // namespace vf::fuzz
