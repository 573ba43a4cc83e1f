// TGlyphNameData: the naming data of one glyph that automatic glyph naming
// fills from the layout. The font model implements it; the layout model sees
// only what it asks of it.
#pragma once

#include <string>
#include <vector>

namespace vf {

class TGlyphContainer;

// One way the layout makes the glyph: the glyphs it is substituted from
// (one for a single substitution, the components in order for a ligature).
struct TGlyphNameSubstitution {
  std::vector<TGlyphContainer*> Glyphs;
};

class TGlyphNameData {
public:
  virtual ~TGlyphNameData() = default;
  // The glyph being named.
  TGlyphContainer* Glyph = nullptr;
  // The name suffix suggested by the features that reach the glyph.
  virtual void SetSuffix(const std::string& aSuffix) = 0;
  virtual void SortByPreferredPrefix() = 0;
  // A new entry for the glyph as made by a single (ligature) substitution;
  // the caller appends the source glyphs to its Glyphs before it adds the
  // next entry (the reference may not outlive that).
  virtual TGlyphNameSubstitution& AddFromSingle() = 0;
  virtual TGlyphNameSubstitution& AddFromLigature() = 0;
};

}  // namespace vf
