// The Unicode data that script segmentation and text directions read,
// loaded from the build's data folder for a test suite and cleared after it.
#pragma once

#include <string>

#include "foundation/unicodereferencedata.h"
#include "layout/unicodescripts.h"
#include "vfpaths.h"

namespace vf::test {

inline void LoadUnicodeScriptData() {
  const std::string folder = std::string(VF_BUILD_DATA_DIR) + "/Unicode";
  LoadUnicodeReferenceData(folder);
  MutableUnicodeScripts().LoadFromFile(folder + "/Scripts.txt");
  MutableUnicodeOMPL().LoadFromFile(folder + "/BidiMirroring.txt");
}

inline void ClearUnicodeScriptData() {
  LoadUnicodeReferenceData([](const std::string&, std::string&) { return false; });
  MutableUnicodeScripts().Clear();
  MutableUnicodeOMPL().Clear();
}

}  // namespace vf::test
