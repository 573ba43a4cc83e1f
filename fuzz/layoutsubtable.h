// A GSUB or GPOS subtable read into a fresh feature set over a font of
// cGlyphCount glyphs, as the font importer reads each subtable of a lookup.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "anchortestfont.h"
#include "fontsubtables.h"
#include "layout/lookups/chainedcontextlookup.h"
#include "layout/lookups/gposlookup.h"
#include "layout/lookups/gsubsimplelookupsub.h"
#include "layout/opentypefeatureset.h"

namespace vf::fuzz {

constexpr int cGlyphCount = 2000;

inline test::TAnchorTestFont& FuzzFont() {
  static test::TAnchorTestFont* font = [] {
    RegisterGSUBSimpleLookups();
    RegisterGSUBContextLookups();
    RegisterGPOSLookups();
    std::vector<std::string> names;
    for (int i = 0; i < cGlyphCount; ++i) names.push_back("g" + std::to_string(i));
    return new test::TAnchorTestFont(names);
  }();
  return *font;
}

inline void ReadSubtable(TLookupTable aTable, uint16_t aType, TStream& aStream) {
  TOpenTypeFeatureSet set;
  set.fLayoutFont = &FuzzFont();
  set.fValueFont = &FuzzFont();
  std::unique_ptr<TAbstractFeatureSetLookup> lookup = test::LookupOfType(set, aTable, aType);
  if (!lookup) return;
  set.fGlyphClasses.BeginFastGlyphId();
  lookup->SubTables().Add(lookup->CreateSubTable())->LoadFromFontStream(aStream);
  set.fGlyphClasses.EndFastGlyphId();
}

}  // namespace vf::fuzz
