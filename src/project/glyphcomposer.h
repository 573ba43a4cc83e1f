// The glyph composer: turns selected glyphs into composites of references to
// the font's base and mark glyphs, found through the anchor-based recipe
// catalogue (or, for names made of marks only, through the glyph name), and
// gives the glyphs involved the anchors through which the components attach
// (base anchors on bases, mark anchors and stacking anchors on marks; the
// placement rules are in composeranchors.cpp).
//
// It runs inside its caller's update bracket and undo record and opens
// neither. A pass keeps each glyph from being handled twice through the
// glyph state gsProcessedAnchors, which the end of the bracket clears;
// recursion into component glyphs stops at depth 20, and a composition that
// would make a glyph use itself is not built.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/objectex.h"

namespace vf {

class TAnchorClass;
class TBaseGlyphLayer;
class TCommonComposite;
class TCommonCompositeMember;
class TFontContainer;
class TGlyphContainer;
class TGlyphLayerMaster;
class TOpenTypeFeatureSet;
class TSelectedGlyphList;

struct TCompositeInfo {
  bool Valid = false;
  TGlyphContainer* Glyph = nullptr;
  bool IsMark = false;
  void Done(TGlyphContainer* aGlyph, bool aIsMark) {
    Valid = true;
    Glyph = aGlyph;
    IsMark = aIsMark;
  }
};

class TGlyphComponent {
public:
  TGlyphContainer* Glyph = nullptr;
  int32_t MasterCodePoint = -1;
  bool IsMark = false;
  std::vector<std::string> GlyphNames;
  std::vector<int32_t> CodePoints;

  void BasedOn(const TCommonCompositeMember& aCommonCompositeMember, bool aToLowerCase);
  // One of the member's code points or glyph names is among this candidate's.
  bool Matches(const TCommonCompositeMember& aCommonCompositeMember) const;
  int32_t FirstCodePoint() const { return CodePoints.empty() ? -1 : CodePoints.front(); }
};

class TComposition {
public:
  explicit TComposition(TFontContainer* aFontContainer) : fFontContainer(aFontContainer) {}

  int Count() const { return static_cast<int>(fItems.size()); }
  TGlyphComponent& operator[](int aIndex) const { return *fItems.at(static_cast<size_t>(aIndex)); }
  TGlyphComponent& Add();
  void Insert(int aIndex, std::unique_ptr<TGlyphComponent> aComponent);
  void DeleteFrom(int aIndex);
  void Clear() { fItems.clear(); }
  // One glyph standing for the candidates aIndex..end.
  bool FindComposite(int aIndex, bool aBaseAsSmallCap, TCompositeInfo& aInfo);
  // The nearest candidate before aIndex that is not a mark; -1 when none or
  // when a candidate without code points comes first.
  int GetFirstNonMarkBefore(int aIndex) const;

private:
  TFontContainer* fFontContainer;
  std::vector<std::unique_ptr<TGlyphComponent>> fItems;
};

class TGlyphComposer : public TObjectEx {
public:
  TGlyphComposer(TFontContainer* aFontContainer, int32_t aNarrowWidth);
  std::string ClassName() const override { return "TGlyphComposer"; }

  // Finds the glyph's recipe; true when there is one.
  bool ComposeByGlyph(int32_t aIndex);
  void ComposeByComposite();
  void ComposeByLigatureName(int32_t aIndex);
  bool FindGlyph(const TGlyphComponent& aGlyphComponent, TCompositeInfo& aInfo);
  bool IsMark() const;

  bool IsValid() const { return fIsValid; }
  TComposition& Composition() { return fComposition; }
  int32_t MasterCodepoint() const { return fMasterCodepoint; }
  const std::string& GlyphNameSuffix() const { return fGlyphNameSuffix; }
  bool BaseAsSmallCap() const { return fBaseAsSmallCap; }
  const TCommonComposite* CommonComposite() const { return fCommonComposite; }

private:
  TGlyphContainer* SuffixedGlyph(const TGlyphContainer& aGlyph, const std::string& aSuffix) const;

  bool fIsValid = false;
  TFontContainer* fFontContainer;
  TComposition fComposition;
  int32_t fMasterCodepoint = -1;
  std::string fGlyphNameBase, fGlyphNameSuffix;
  bool fBaseAsSmallCap = false;
  const TCommonComposite* fCommonComposite = nullptr;
  int32_t fNarrowWidth;
};

class TGlyphComposerManager : public TObjectEx {
public:
  explicit TGlyphComposerManager(TFontContainer* aFontContainer);
  ~TGlyphComposerManager() override;
  std::string ClassName() const override { return "TGlyphComposerManager"; }

  void ProcessGlyphs(TSelectedGlyphList& aGlyphList, bool aOverrideAnchors);
  TSelectedGlyphList& ProcessedGlyphs() const { return *fProcessedGlyphs; }
  int32_t Size16() const { return fSize16; }
  int32_t Size100() const { return fSize100; }
  int32_t Size140() const { return fSize140; }

  // x moved along the slant from height y0 to height y.
  static double Slant(double x, double y, double y0, double aItalicVector);

private:
  struct TLayerFacts;
  void ProcessGlyph(int32_t aIndex, int aDepth);
  void BuildComposite(TGlyphContainer& aGlyph, TGlyphComposer& aComposer);
  void ComputeNarrowWidth();
  TAnchorClass* AnchorClass(TAnchorClass*& aField, const char* aName);
  // composeranchors.cpp
  void PrepareLayer(TGlyphLayerMaster& aLayer, TLayerFacts& aFacts);
  void SetAnchor(TGlyphLayerMaster& aLayer, TAnchorClass* aClass, double aX, double aY, bool aOverride, bool aMark);
  void PlaceBaseAnchors(TGlyphLayerMaster& aLayer, int32_t aBaseCodePoint, int32_t aMark, bool aSmallCap);
  void PlaceMarkAnchors(TGlyphLayerMaster& aLayer, int32_t aMark, bool aStacked, int32_t aFirstMarkContours);

  TFontContainer* fFontContainer;
  double fItalicVector = 0, fItalicAngle = 0;
  int32_t fSize16 = 0, fSize100 = 0, fSize140 = 0;
  int32_t fNarrowWidth = -1;
  TAnchorClass* fAnchorClassTop = nullptr;
  TAnchorClass* fAnchorClassTopRight = nullptr;
  TAnchorClass* fAnchorClassBottom = nullptr;
  TAnchorClass* fAnchorClassCedilla = nullptr;
  TAnchorClass* fAnchorClassOgonek = nullptr;
  TAnchorClass* fAnchorClassHorn = nullptr;
  TAnchorClass* fAnchorClassOverlay = nullptr;
  bool fOverrideAnchors = true;
  TSelectedGlyphList* fSelectedGlyphs = nullptr;
  std::unique_ptr<TSelectedGlyphList> fProcessedGlyphs;
  TOpenTypeFeatureSet* FeatureSet;
};

}  // namespace vf
