// A font for the layout table reader tests: the attachment test font with
// variation axes, the item variation store exposed as the font's store, and
// the OpenType glyph types GDEF sets; readers that record their warnings.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "anchortestfont.h"
#include "layout/gdeffeaturesetreader.h"
#include "layout/opentypefeaturesetreader.h"

namespace vf::test {

class TReaderTestFont : public TAnchorTestFont {
public:
  explicit TReaderTestFont(const std::vector<std::string>& aNames, int aAxisCount = 0)
      : TAnchorTestFont(aNames, aAxisCount) {
    for (int i = 0; i < aAxisCount; ++i) {
      TVariationAxis& axis = fAxes.AddVariationAxis();
      axis.AxisTag = TTag(("ax" + std::to_string(i)).c_str());
      axis.minValue = -1000, axis.defaultValue = 0, axis.maxValue = 1000;
    }
    fAxes.RebuildIds();
  }
  TVariationAxes* VariationAxes() const override { return fAxisCount ? const_cast<TVariationAxes*>(&fAxes) : nullptr; }
  TItemVariationStore* ItemVariationStore() const override { return const_cast<TItemVariationStore*>(&fStore); }
  void GlyphSetOTType(TGlyphContainer* aGlyph, TGlyphOpenTypeType aType) override {
    fTypes[aGlyph->GetGlyphIndex()] = aType;
  }

  TVariationAxes fAxes;
  std::map<int, TGlyphOpenTypeType> fTypes;
};

// A feature set over a reader test font of aGlyphs glyphs named g0, g1...
struct TReaderTestSet {
  explicit TReaderTestSet(int aGlyphs, int aAxisCount = 0) : Font(Names(aGlyphs), aAxisCount) {
    Set.fLayoutFont = &Font;
    Set.fValueFont = &Font;
  }
  static std::vector<std::string> Names(int aCount) {
    std::vector<std::string> names;
    for (int i = 0; i < aCount; ++i) names.push_back("g" + std::to_string(i));
    return names;
  }
  TReaderTestFont Font;
  TOpenTypeFeatureSet Set;
};

template <class Reader>
class TRecordingReader : public Reader {
public:
  using Reader::Reader;
  mutable std::vector<std::string> fWarnings;
  void LogWarning(const std::string& aMessage) const override { fWarnings.push_back(aMessage); }
  // The first warning that contains aText, else empty.
  std::string Warning(const std::string& aText) const {
    for (const std::string& w : fWarnings)
      if (w.find(aText) != std::string::npos) return w;
    return {};
  }
};
using TGSUBTestReader = TRecordingReader<TGSUBOpenTypeFeatureSetReader>;
using TGPOSTestReader = TRecordingReader<TGPOSOpenTypeFeatureSetReader>;
using TGDEFTestReader = TRecordingReader<TGDEFOpenTypeFeatureSetReader>;

}  // namespace vf::test
