// TGlyphNameData: the naming data of one glyph that automatic glyph naming
// fills from the layout. The font model implements it; the layout model sees
// only what it asks of it.
#pragma once

#include <string>

namespace vf {

class TGlyphNameData {
public:
  virtual ~TGlyphNameData() = default;
  // The name suffix suggested by the features that reach the glyph.
  virtual void SetSuffix(const std::string& aSuffix) = 0;
  virtual void SortByPreferredPrefix() = 0;
};

}  // namespace vf
