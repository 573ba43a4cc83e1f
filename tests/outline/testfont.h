// A small stand-in for the font and glyph containers, enough for outlines to
// resolve components, and a minimal reader of a font file's table directory.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "outline/glyphaccess.h"
#include "outline/outlinebase.h"
#include "support/glyfdata.h"
#include "variation/fontmasters.h"
#include "variation/variablefonts.h"

namespace vf::test {

class TTestFont;

class TTestGlyph : public TGlyphAccess, public TOutlineOwner {
public:
  // The outline gets this glyph as its owner while the glyph is still under construction, so the
  // pointer is only to be stored at that point.
  TTestGlyph(TTestFont* aFont, int32_t aIndex, std::string aName)
      : fFont(aFont), fIndex(aIndex), fName(std::move(aName)), fOutline(std::make_unique<TOutlineBase>(this)) {}

  int32_t GetGlyphIndex() const override { return fIndex; }
  std::string GetGlyphName() const override { return fName; }
  int32_t GetPreferredCodePoint() override { return -1; }
  TFontAccess* GetFontAccess() const override;
  TGlyphContainerStates GetStates() const override { return fStates; }
  TOutlineBase* MainOutline() override { return fOutline.get(); }
  // The layer is ignored. The aliasing constructor over an empty shared_ptr gives a pointer that
  // owns nothing: its use count is 0, and the outline dies with the glyph even if such a pointer
  // is still held.
  std::shared_ptr<TOutlineBase> OutlineAtLayer(const TBaseLayer*) override {
    return std::shared_ptr<TOutlineBase>(std::shared_ptr<TOutlineBase>(), fOutline.get());
  }
  bool UsesGlyph(int32_t aGlyphIndex) override { return fOutline->UsesGlyph(aGlyphIndex); }
  bool HasChangedDependancy() override { return false; }
  bool HasMemberChanges() override { return false; }
  // The stand-in's layers belong to the masters listed here.
  void CollectMasters(TFontMasterReferenceList& aFontMasters) override;
  TGlyphAccess* GetGlyph() const override { return const_cast<TTestGlyph*>(this); }
  const TBaseLayer* BaseLayer() const override { return nullptr; }

  // Not owned: the font owns its glyphs and has to outlive them.
  TTestFont* fFont;
  int32_t fIndex;
  std::string fName;
  TGlyphContainerStates fStates;
  // Not owned. Empty until a test fills it, and then CollectMasters adds nothing.
  std::vector<TFontMaster*> fMasters;
  std::unique_ptr<TOutlineBase> fOutline;
};

class TTestFont : public TFontAccess {
public:
  TTestGlyph* Add(const std::string& aName) {
    // GlyphCount() is read before the push, so the index equals the position in fGlyphs: the first
    // glyph gets 0, the third 2.
    fGlyphs.push_back(std::make_unique<TTestGlyph>(this, GlyphCount(), aName));
    return fGlyphs.back().get();
  }
  int32_t GlyphCount() const override { return static_cast<int32_t>(fGlyphs.size()); }
  // The index is not checked; it must lie in 0..GlyphCount()-1.
  TGlyphAccess* GlyphAt(int32_t aIndex) const override { return fGlyphs[aIndex].get(); }
  TTestGlyph* Glyph(int32_t aIndex) const { return fGlyphs[aIndex].get(); }
  // A linear search in index order, so the first of several glyphs with one name is found. On
  // failure aGlyph is set to null, not left as it was.
  bool GlyphByName(const std::string& aName, TGlyphAccess*& aGlyph) const override {
    for (const auto& g : fGlyphs)
      if (g->fName == aName) {
        aGlyph = g.get();
        return true;
      }
    aGlyph = nullptr;
    return false;
  }
  double ItalicAngle(const TBaseLayer*) const override { return 0; }
  // Links every component to its glyph.
  void LinkComponents() {
    // Call this after the last Add, so that every glyph a component names is there.
    for (const auto& g : fGlyphs) g->fOutline->InitCompositeConnections();
  }

  // Held by pointer so that the addresses Add returned stay valid when the vector grows.
  std::vector<std::unique_ptr<TTestGlyph>> fGlyphs;
};

// Defined here because the conversion to TFontAccess* needs the complete TTestFont.
inline TFontAccess* TTestGlyph::GetFontAccess() const { return fFont; }

// A closed square of on-curve points from (aX, aY), clockwise.
inline TContour& Square(TOutlineBase& aOutline, double aX, double aY, double aSize) {
  // With y pointing up, (0, 0) and size 100 give (0,0), (0,100), (100,100), (100,0).
  TContour& c = aOutline.Elements().AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
  c.AddNewPointDouble(aX, aY, true);
  c.AddNewPointDouble(aX, aY + aSize, true);
  c.AddNewPointDouble(aX + aSize, aY + aSize, true);
  c.AddNewPointDouble(aX + aSize, aY, true);
  return c;
}

// Returns the member inside the outline, so a caller can go on to set its other fields.
inline TCompositeMember& AddMember(TOutlineBase& aOutline, TTestGlyph* aGlyph, double aX = 0, double aY = 0) {
  TCompositeMember& m = aOutline.Elements().AddComponent()->Component();
  m.SetGlyph(aGlyph);
  m.offsetX = aX;
  m.offsetY = aY;
  return m;
}

// Keeps the indexes in the order they were added, duplicates included, so Count() can exceed the
// number of distinct elements.
class TIndexes : public TElementIndexSelection {
public:
  void Clear() override { fItems.clear(); }
  void AddSelection(int32_t aIndex) override { fItems.push_back(aIndex); }
  int32_t Count() const override { return static_cast<int32_t>(fItems.size()); }
  int32_t ElementIndex(int32_t aItem) const override { return fItems[aItem]; }
  std::vector<int32_t> fItems;
};

// One glyph "g<index>" per glyph of the data, read from glyf, components linked.
void LoadGlyphs(TTestFont& aFont, const TGlyfData& aData);

}  // namespace vf::test
