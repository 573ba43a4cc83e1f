// TKerningConverter: the pairs of a legacy kern table turned into one GPOS
// pair positioning lookup of a feature set, and the simple horizontal pair
// kerning of a feature set collected back into a kern table model.
#pragma once

#include <string>

#include "foundation/objectex.h"

namespace vf {

class TOpenTypeFeatureSet;
class TTableKern;
class TGPOSPairLookup;

class TKerningConverter : public TObjectEx {
public:
  static constexpr const char* kLookupName = "KerningFromKernTable";

  std::string ClassName() const override { return "TKerningConverter"; }
  uint32_t LogTag() const override;

  // Adds the lookup "KerningFromKernTable" with one subtable of the table's
  // pairs in table order: single-glyph classes, the value as the first
  // glyph's X advance in the default master. The feature set needs a font;
  // pairs naming a glyph the font lacks are left out with one warning.
  // Returns the new lookup, which no feature refers to yet.
  TGPOSPairLookup* KernToGPOS(TOpenTypeFeatureSet& aFeatureSet, const TTableKern& aKernTable) const;
  // Clears aKernTable and fills it from the pair lookups that scripts reach
  // (each once, in the order first reached): subtables with an X advance of
  // the first glyph alone, non-zero values, glyphs that have code points.
  void GPOSToKern(TOpenTypeFeatureSet& aFeatureSet, TTableKern& aKernTable) const;
};

}  // namespace vf
