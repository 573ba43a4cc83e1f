// The Unicode data that script segmentation and text directions read,
// loaded from the build's data folder for a test suite and cleared after it.
#pragma once

#include <memory>
#include <string>

#include "fontdata/glyphnames.h"
#include "fontdata/unicodeglyphnames.h"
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

// For a program whose application loads the reference data once for all its
// tests: the script data cleared and the reference data loaded again, so that
// the suites after this one find what they would find in a process of their
// own.
inline void ClearUnicodeScriptDataKeepingReferenceData() {
  ClearUnicodeScriptData();
  LoadUnicodeReferenceData(std::string(VF_BUILD_DATA_DIR) + "/Unicode");
}

// The built-in standard glyph names; removed again by ClearGlyphNameLists.
inline void LoadStandardGlyphNames() {
  auto standard = std::make_unique<TGlyphNames>();
  standard->LoadFromText(BuiltInStandardGlyphList);
  SetStandardGlyphNames(std::move(standard));
}

// The Unicode reference data (blocks, planes, names) and the standard glyph
// names, as the dialogs that search names and code points read them.
inline void LoadUnicodeDataAndStandardGlyphNames() {
  LoadUnicodeReferenceData(std::string(VF_BUILD_DATA_DIR) + "/Unicode");
  LoadStandardGlyphNames();
}

// The built-in standard glyph names and the suggested names derived from
// them as the start-up loader derives them, over the Unicode data and the
// scripts of aScripts; removed again by ClearGlyphNameLists.
inline void LoadGlyphNameLists(const TUnicodeScripts& aScripts) {
  LoadStandardGlyphNames();
  const TUnicodeNames& names = UnicodeNames();
  const TGlyphNameSources sources{&names, StandardGlyphNames(), &aScripts};
  auto suggested = std::make_unique<TGlyphNames>();
  for (int i = 0; i < names.Count(); ++i) {
    const std::string name = SuggestedGlyphName(*names.Items(i), sources);
    if (!name.empty()) suggested->AddName(names.Items(i)->UnicodeValue, name, false);
  }
  SetSuggestedGlyphNames(std::move(suggested));
}

inline void ClearGlyphNameLists() {
  SetSuggestedGlyphNames(nullptr);
  SetStandardGlyphNames(nullptr);
}

}  // namespace vf::test
