// The program's reference data for the font tests: the build's Unicode
// character data and scripts, the built-in standard glyph names and the
// suggested names derived from them as the start-up loader derives them,
// installed process-wide for one test suite and removed after it.
#pragma once

#include <gtest/gtest.h>
#include "vfpaths.h"

#include <memory>
#include <string>

#include "fontdata/glyphnames.h"
#include "fontdata/unicodeglyphnames.h"
#include "foundation/unicodereferencedata.h"
#include "layout/unicodescripts.h"
#include "support/unicodedata.h"

namespace vf::test {

class ReferenceDataSuite : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    const std::string folder = std::string(VF_BUILD_DATA_DIR) + "/Unicode";
    MutableUnicodeNames().LoadFromFile(folder + "/UnicodeData.txt");
    TUnicodeScripts scripts;
    scripts.LoadFromFile(folder + "/Scripts.txt");
    LoadGlyphNameLists(scripts);
  }
  static void TearDownTestSuite() {
    ClearGlyphNameLists();
    MutableUnicodeNames().Clear();
  }
};

}  // namespace vf::test
