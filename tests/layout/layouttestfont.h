// A font for the layout model tests: named glyphs with code points behind
// the ILayoutFont interface, and a feature set that sees it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "font/glyphcontainer.h"
#include "layout/layoutfont.h"
#include "layout/opentypefeatureset.h"
#include "variation/baselayer.h"
#include "variation/variationaxes.h"

namespace vf::test {

class TTestFont : public ILayoutFont {
public:
  // Glyphs named by the list; a one-character name gets that code point.
  explicit TTestFont(const std::vector<std::string>& aNames) {
    for (const std::string& name : aNames) AddGlyph(name);
  }
  TGlyphContainer* AddGlyph(const std::string& aName) {
    auto g = std::make_unique<TGlyphContainer>();
    g->fName = aName;
    g->fGlyphIndex = static_cast<int32_t>(fGlyphs.size());
    if (aName.size() == 1) g->fCodepoints.Add(static_cast<unsigned char>(aName[0]));
    fGlyphs.push_back(std::move(g));
    return fGlyphs.back().get();
  }

  int GlyphCount() const override { return static_cast<int>(fGlyphs.size()); }
  TGlyphContainer* Glyph(int aIndex) const override {
    return ValidGlyphId(aIndex) ? fGlyphs[static_cast<size_t>(aIndex)].get() : nullptr;
  }
  bool GlyphByName(const std::string& aName, TGlyphContainer*& aGlyph) const override {
    for (const auto& g : fGlyphs)
      if (g->fName == aName) {
        aGlyph = g.get();
        return true;
      }
    aGlyph = nullptr;
    return false;
  }
  bool IsReadOnly() const override { return fReadOnly; }
  std::string GlyphName(const TGlyphContainer* aGlyph) const override { return aGlyph->fName; }
  int GlyphIndex(const TGlyphContainer* aGlyph) const override { return aGlyph->GetGlyphIndex(); }
  int32_t GlyphFirstCodePoint(const TGlyphContainer* aGlyph) const override {
    return aGlyph->fCodepoints.Count() ? aGlyph->fCodepoints[0] : -1;
  }
  bool GlyphHasCodePoint(const TGlyphContainer* aGlyph, int32_t aCodePoint) const override {
    return aGlyph->fCodepoints.IndexOf(aCodePoint) >= 0;
  }
  bool GlyphDeleting(const TGlyphContainer* aGlyph) const override {
    for (const TGlyphContainer* g : fDeleting)
      if (g == aGlyph) return true;
    return false;
  }

  TGlyphContainer* operator[](const std::string& aName) const {
    TGlyphContainer* g = nullptr;
    GlyphByName(aName, g);
    return g;
  }

  std::vector<std::unique_ptr<TGlyphContainer>> fGlyphs;
  std::vector<const TGlyphContainer*> fDeleting;
  bool fReadOnly = false;
};

// A test font with variation axes.
class TAxesFont : public TTestFont {
public:
  using TTestFont::TTestFont;
  TVariationAxes fAxes;
  TVariationAxes* VariationAxes() const override { return const_cast<TVariationAxes*>(&fAxes); }
};

// A location in the design space given by its normalized tuple.
class TTupleLayer : public TBaseLayer {
public:
  explicit TTupleLayer(std::initializer_list<double> aValues) : fTuple(aValues) {}
  const TVarTuple& GetTuple() const override { return fTuple; }
  TLayerType GetLayerType() const override { return TLayerType::ltInterpolated; }
  TVarTuple fTuple;
};

// Bytes as lower-case hex digits.
inline std::string ToHex(const std::vector<uint8_t>& aBytes) {
  static const char* digits = "0123456789abcdef";
  std::string hex;
  for (uint8_t b : aBytes) {
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return hex;
}

// A class of the named glyphs of a test font: a single class for one name,
// else a user class, named uniquely when new.
inline TGlyphClass* TestClass(TOpenTypeFeatureSet& aSet, const TTestFont& aFont, const std::vector<std::string>& aNames) {
  TGlyphClassList& classes = aSet.fGlyphClasses;
  if (aNames.size() == 1) return classes.ForceByGlyph(aFont[aNames[0]]);
  auto created = classes.AddGlyphClass(TGlyphClassSource::gcsUser, "");
  for (const std::string& n : aNames) created->AddGlyph(aFont[n]);
  TGlyphClass* result = nullptr;
  if (classes.ForceByClass(std::move(created), result)) classes.CreateUniqueAutoClassName(*result, "Test");
  return result;
}

// A feature set over a test font.
struct TTestFeatureSet {
  explicit TTestFeatureSet(const std::vector<std::string>& aNames) : Font(aNames) { Set.fLayoutFont = &Font; }
  TTestFont Font;
  TOpenTypeFeatureSet Set;
};

}  // namespace vf::test
