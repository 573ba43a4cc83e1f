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

namespace vf::test {

class ReferenceDataSuite : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    const std::string folder = std::string(VF_BUILD_DATA_DIR) + "/Unicode";
    MutableUnicodeNames().LoadFromFile(folder + "/UnicodeData.txt");
    TUnicodeScripts scripts;
    scripts.LoadFromFile(folder + "/Scripts.txt");
    auto standard = std::make_unique<TGlyphNames>();
    standard->LoadFromText(BuiltInStandardGlyphList);
    SetStandardGlyphNames(std::move(standard));
    const TUnicodeNames& names = UnicodeNames();
    const TGlyphNameSources sources{&names, StandardGlyphNames(), &scripts};
    auto suggested = std::make_unique<TGlyphNames>();
    for (int i = 0; i < names.Count(); ++i) {
      const std::string name = SuggestedGlyphName(*names.Items(i), sources);
      if (!name.empty()) suggested->AddName(names.Items(i)->UnicodeValue, name, false);
    }
    SetSuggestedGlyphNames(std::move(suggested));
  }
  static void TearDownTestSuite() {
    SetSuggestedGlyphNames(nullptr);
    SetStandardGlyphNames(nullptr);
    MutableUnicodeNames().Clear();
  }
};

}  // namespace vf::test
