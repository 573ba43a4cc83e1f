// The calculated layout type of a glyph: from its first code point, or for
// an unmapped glyph from the glyph it is a variant or a ligature of, and the
// type a composite takes from its base components.
#include <string>
#include <vector>

#include "font/complexglyphname.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/unicodedata.h"
#include "outline/glyphanchors.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "outline/compositemember.h"

namespace vf {

namespace {

using OT = TGlyphOpenTypeType;

// Another glyph of the font of that name; nullptr for none or the glyph itself.
TGlyphContainer* OtherGlyphByName(TGlyphContainer& aGlyph, const std::string& aName) {
  TFontContainer* font = aGlyph.FontContainer();
  TGlyphContainer* found = nullptr;
  if (!font || !font->GlyphByName(aName, found) || found == &aGlyph) return nullptr;
  return found;
}

}  // namespace

TGlyphOpenTypeType OTTypeFromCodePoint(int32_t aCodePoint) {
  const TUnicodeMapping* info = aCodePoint >= 0 ? UnicodeNames().UnicodeCodePointInfo(aCodePoint) : nullptr;
  if (!info) return OT::gotUnassigned;
  using GC = TGeneralCategory;
  if (info->GeneralCategory == GC::gcNonspacingMark) return OT::gotMark;
  if (info->GeneralCategory >= GC::gcUppercaseLetter && info->GeneralCategory <= GC::gcOtherLetter)
    return OT::gotBase;
  using BC = TBidiClass;
  switch (info->BidiClass) {
    case BC::bcLeftToRight:
    case BC::bcRightToLeft:
    case BC::bcArabicLetter:
    case BC::bcEuropeanNumber:
    case BC::bcArabicNumber:
      return OT::gotBase;
    default:
      return OT::gotUnassigned;
  }
}

// A glyph never takes its type from itself: an unmapped glyph whose first
// ligature part is its own name would otherwise keep a stale type for ever.
void TGlyphContainer::InitOTTypeCalc(bool aRecalcOTType) {
  fLigaCompCountCalc = 0;
  if (aRecalcOTType) InitOTTypeCalc(OTTypeCalcSources());
}

TGlyphContainer::TOTTypeSources TGlyphContainer::OTTypeCalcSources() {
  TOTTypeSources sources;
  sources.FromCodePoint = OTTypeFromCodePoint(FirstCodePoint());
  if (sources.FromCodePoint != OT::gotUnassigned) return sources;
  const TComplexGlyphName name(fName);
  if (!name.SuffixList().empty()) sources.Base = OtherGlyphByName(*this, name.GlyphNameWithoutSuffix());
  if (!name.Ligatures().empty()) {
    sources.First = OtherGlyphByName(*this, name.LigatureWithoutSuffix(0));
    if (!sources.First) sources.First = OtherGlyphByName(*this, name.Ligatures()[0]);
  }
  return sources;
}

void TGlyphContainer::InitOTTypeCalc(const TOTTypeSources& aSources) {
  fLigaCompCountCalc = 0;
  TGlyphOpenTypeType t = aSources.FromCodePoint;
  if (t == OT::gotUnassigned && aSources.Base) t = aSources.Base->fOTTypeCalc;
  if (t == OT::gotUnassigned && aSources.First) t = aSources.First->fOTTypeCalc;
  if (t != OT::gotUnassigned)
    fOTTypeCalc = t;
  else if (!IsMapped() && fFontContainer && fFontContainer->GlyphAnchors().GlyphHasMarkAnchors(this))
    fOTTypeCalc = OT::gotMark;
  else
    fOTTypeCalc = OT::gotUnassigned;
}

TGlyphOpenTypeType TGlyphContainer::OTTypeComplex() {
  if (fOTType == OT::gotBase || fOTType == OT::gotLigature || fOTType == OT::gotMark) return fOTType;
  TGlyphOpenTypeType t = OTTypeFromCodePoint(FirstCodePoint());
  if (t != OT::gotUnassigned) return t;
  const TComplexGlyphName name(fName);
  // Each component name has fewer parts than this one, so the recursion ends.
  if (name.Ligatures().size() > 1) {
    if (TGlyphContainer* g = OtherGlyphByName(*this, name.LigatureWithSuffix(0))) t = g->OTTypeComplex();
    if (TGlyphContainer* g = OtherGlyphByName(*this, name.LigatureWithoutSuffix(0))) t = g->OTTypeComplex();
  }
  return t;
}

void TGlyphContainer::SetOTType2BasedOnCompositeMembers() {
  TOutlineBase* outline = MainOutline();
  if (!outline) return;
  std::vector<TGlyphContainer*> members;
  for (int32_t i = 0; i < outline->Elements().Count(); ++i)
    if (const TOutlineComponent* component = outline->Elements()[i]->AsComponent())
      members.push_back(static_cast<TGlyphContainer*>(component->Component().GetGlyph()));
  if (members.empty()) return;
  SetOTType(OT::gotAuto);
  SetLigaCompCount(0);
  for (size_t i = 0; i < members.size(); ++i) {
    TGlyphContainer* g = members[i];
    if (!g || g == this || g->OTTypeComplex() != OT::gotBase) continue;
    if (i == 0) {
      SetOTType(OT::gotBase);
    } else if (fOTType == OT::gotBase) {
      SetOTType(OT::gotLigature);
      SetLigaCompCount(2);
    } else if (fOTType == OT::gotLigature) {
      const int32_t used = g->LigaCompCountUsed();
      SetLigaCompCount(fLigaCompCount + (used < 2 ? 1 : used));
    }
  }
}

}  // namespace vf
