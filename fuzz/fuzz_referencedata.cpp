// The reference data the program loads at start-up, as the start-up loads
// it: the first byte chooses the data file the rest of the input becomes, in
// the user's settings folder (here a scratch folder), where the search looks
// first; the other files come from their built-in copies or stay missing.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fontdata/referencedata.h"
#include "foundation/systemutils.h"
#include "fuzzinput.h"
#include "layout/unicodescripts.h"

namespace {

// The data files, each under its folder in the settings folder.
const char* const cReferenceDataFiles[] = {"preview.txt",          "Unicode/Scripts.txt",  "Unicode/ArabicShaping.txt",
                                           "Unicode/UnicodeData.txt", "Unicode/Blocks.txt", "vendor.dat",
                                           "glyphlist.dat",        "glyphnameslegacy.dat", "glyphnamesnew.dat"};
constexpr size_t cReferenceDataFileCount = sizeof cReferenceDataFiles / sizeof cReferenceDataFiles[0];

}  // namespace

VF_FUZZ_TARGET(referencedata)(const uint8_t* aData, size_t aSize) {
  static const vf::fuzz::TScratchFolder scratch("referencedata");
  static const std::string settings = [] {
    setenv("XDG_CONFIG_HOME", scratch.fPath.c_str(), 1);
    const std::string folder = vf::TSystemUtils::GetSettingsFolder();
    std::filesystem::create_directories(folder + "Unicode");
    return folder;
  }();
  vf::fuzz::TFuzzInput in(aData, aSize);
  const size_t chosen = in.Byte() % cReferenceDataFileCount;
  for (const char* name : cReferenceDataFiles) std::filesystem::remove(settings + name);
  const size_t rest = aSize > 0 ? aSize - 1 : 0;
  scratch.WriteFile(std::filesystem::relative(settings + cReferenceDataFiles[chosen], scratch.fPath).string(),
                    aData + (aSize - rest), rest);
  return vf::fuzz::Read([&] {
    vf::TUnicodeScripts scripts;
    vf::TdmGlobalNon module(scripts);
    module.InitFontData();
  });
}
