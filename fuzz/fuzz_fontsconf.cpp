// Font configuration files of the installed-font scan, read for their font
// folders without walking them. Each input is the main configuration file in
// a private scratch folder, which is also the home and the XDG folders, so
// that relative and "xdg" names stay inside it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzzinput.h"
#include "sfnt/activefontfiles.h"

namespace {

const std::string& Scratch() {
  static const vf::fuzz::TScratchFolder folder("fontsconf");
  static const bool homed = [] {
    for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
      ::setenv(variable, folder.fPath.c_str(), 1);
    return true;
  }();
  (void)homed;
  return folder.fPath;
}

}  // namespace

VF_FUZZ_TARGET(fontsconf)(const uint8_t* aData, size_t aSize) {
  const std::string file = Scratch() + "/fonts.conf";
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) std::abort();
  if (aSize > 0 && std::fwrite(aData, 1, aSize, out) != aSize) std::abort();
  std::fclose(out);
  return vf::fuzz::Read([&] {
    vf::TActiveFontFiles files;
    files.ReadConfiguration(file);
    for (const std::string& folder : files.FontFolders())
      if (folder.empty()) std::abort();
  });
}
