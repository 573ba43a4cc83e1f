// The font container's coverage questions, its line metrics computed from
// the glyphs, the slant of a layer, and the font-wide automation of gasp
// ranges, metrics links and the PANOSE classification.
#include <algorithm>
#include <cmath>

#include "font/charactercontainer.h"
#include "font/codepages.h"
#include "font/gaspranges.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/globalmetrics.h"
#include "foundation/rounding.h"
#include "foundation/characterranges.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlinemetrics.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"
#include "variation/variationaxes.h"
#include "variation/varinstances.h"

namespace vf {

namespace {

// Four sides of exactly 0 are taken as no ink at all. A box that is only flat, say with Top equal
// to Bottom but some width, does not count as empty.
bool IsEmpty(const TDoubleRect& r) { return r.Left == 0 && r.Top == 0 && r.Right == 0 && r.Bottom == 0; }

// Widens aBox to take in aPart. Coordinates grow upwards, so Top holds the lowest y and Bottom the
// highest. The first part is copied, not compared, because a zero starting box would pull the
// origin in: parts spanning 50 to 200 and 100 to 300 must give 50 to 300, not 0 to 300.
void Unite(TDoubleRect& aBox, bool& aFirst, const TDoubleRect& aPart) {
  if (aFirst) {
    aBox = aPart, aFirst = false;
    return;
  }
  aBox.Left = std::min(aBox.Left, aPart.Left);
  aBox.Top = std::min(aBox.Top, aPart.Top);
  aBox.Right = std::max(aBox.Right, aPart.Right);
  aBox.Bottom = std::max(aBox.Bottom, aPart.Bottom);
}

// Adds the glyph's ink box at the layer when it has outlines there.
void UniteInk(TGlyphContainer& aGlyph, const TBaseLayer* aLayer, TDoubleRect& aBox, bool& aFirst) {
  const std::shared_ptr<TOutlineBase> outline = aGlyph.OutlineAtLayer(aLayer);
  if (outline && outline->HasOutlines()) Unite(aBox, aFirst, outline->BoundingBoxInk());
}

}  // namespace

// A range counts as supported when at least one percent of its code points are present. A block of
// 128 needs 1.28 and so two characters, and one of up to 100 needs a single one. The size is
// computed in double so that a wide range cannot overflow, and a reversed range gives false.
bool TFontContainer::SupportsCharacterRange(int32_t aCodepointStart, int32_t aCodepointEnd) {
  const double size = static_cast<double>(aCodepointEnd) - aCodepointStart + 1;
  return size > 0 && CharacterRangeCount(aCodepointStart, aCodepointEnd) >= size / 100.0;
}

TUnicodeRanges TFontContainer::CalculatedUnicodeRanges() {
  // The table version is 1 for a symbol font: only bits 0 to 69 exist there.
  const int lastBit = fIsSymbol ? 69 : 127;
  uint32_t words[4] = {};
  const auto set = [&](int aBit) {
    // Bit 57, for example, lands in word 1 at position 25. Bits beyond lastBit are dropped here,
    // so callers need not test for a symbol font.
    if (aBit <= lastBit) words[aBit / 32] |= 1u << (aBit % 32);
  };
  // Bits 57, 60 and 90 are left out because they follow another rule: the loop below sets them
  // from a single character, without the one percent threshold.
  for (const TUnicodeBlockRange& block : UnicodeBlockRanges())
    if (block.Bit != 57 && block.Bit != 60 && block.Bit != 90 &&
        SupportsCharacterRange(static_cast<int32_t>(block.First), static_cast<int32_t>(block.Last)))
      set(block.Bit);
  bool privateUse = false, beyondPlane0 = false, privatePlanes = false;
  for (int i = 0; i < fCharacters->Count(); ++i) {
    TCharacterContainer* entry = (*fCharacters)[i];
    if (entry->IsUndefined()) continue;
    const int64_t c = entry->Codepoint();
    privateUse = privateUse || (c >= 0xE000 && c <= 0xF8FF);
    // The tests overlap on purpose: U+F0001 lies beyond plane 0 and in a private plane, so it
    // leads to both bit 57 and bit 90.
    beyondPlane0 = beyondPlane0 || (c >= 0x10000 && c <= 0x10FFFF);
    privatePlanes = privatePlanes || (c >= 0xF0000 && c <= 0x10FFFF);
  }
  if (privateUse) set(60);
  // Needs its own symbol test, since 57 is below the limit of 69 and set would let it through.
  if (beyondPlane0 && !fIsSymbol) set(57);
  if (privatePlanes) set(90);
  // Bit 38 (word 1, position 6) is kept only together with bit 7. This has to come after the block
  // loop, when bit 7 is final.
  if ((words[0] & 1u << 7) == 0) words[1] &= ~(1u << 6);
  return {words[0], words[1], words[2], words[3]};
}

void TFontContainer::AutoCalcCharRanges() {
  const TUnicodeRanges ranges = CalculatedUnicodeRanges();
  TGlobalMetrics& metrics = *fGlobalMetrics;
  metrics.fUnicodeRange1 = ranges.Range1, metrics.fUnicodeRange2 = ranges.Range2;
  metrics.fUnicodeRange3 = ranges.Range3, metrics.fUnicodeRange4 = ranges.Range4;
  const TCodePages& codePages = CodePages();
  // The first code page word is calculated from its present value as well, so the result can
  // depend on what was stored before; the second is computed without it.
  metrics.fCodePageRange1 = codePages.CalculatedCodePageRange1(*this, metrics.fCodePageRange1);
  metrics.fCodePageRange2 = codePages.CalculatedCodePageRange2(*this);
}

TDoubleRect TFontContainer::CalculateMetricsBoundingBoxAll(const TBaseLayer* aLayer) {
  TDoubleRect box;
  // .notdef is left out below, so its box cannot stretch the extent of the font.
  bool first = true;
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Name() != ".notdef") UniteInk(*Items(i), aLayer, box, first);
  return box;
}

TDoubleRect TFontContainer::CalculateMetricsBoundingBox(const TBaseLayer* aLayer) {
  if (fIsSymbol) return CalculateMetricsBoundingBoxAll(aLayer);
  TDoubleRect box;
  bool first = true;
  for (int i = 0; i < fCharacters->Count(); ++i) {
    TCharacterContainer* entry = (*fCharacters)[i];
    const int64_t c = entry->Codepoint();
    if (!((c >= 20 && c <= 127) || (c >= 160 && c <= 255))) continue;
    const int32_t glyph = GlyphIndexByCodepoint(static_cast<int32_t>(c));
    // Code points without a valid glyph are passed over. A glyph reached from two code points is
    // united twice, which leaves the box unchanged.
    if (ValidGlyphId(glyph)) UniteInk(*Items(glyph), aLayer, box, first);
  }
  return box;
}

// Computes one set of line metrics from the ink of all masters together and writes the same values
// to each primary master, so line spacing does not vary between them. The window values cover all
// glyphs; ascender and descender come from the basic characters when these have enough height.
void TFontContainer::PerformMetricsHorizontal() {
  TDoubleRect all, basic;
  bool firstAll = true, firstBasic = true;
  for (int m = 0; m < fFontMasters->Count(); ++m) {
    const TBaseLayer* layer = MasterLayer(&(*fFontMasters)[m]);
    const TDoubleRect masterAll = CalculateMetricsBoundingBoxAll(layer);
    const TDoubleRect masterBasic = CalculateMetricsBoundingBox(layer);
    // A master without ink is skipped, because its zero box would otherwise draw the baseline into
    // the extent.
    if (!IsEmpty(masterAll)) Unite(all, firstAll, masterAll);
    if (!IsEmpty(masterBasic)) Unite(basic, firstBasic, masterBasic);
  }
  const int32_t upm = fGlobalMetrics->fUnitsPerEm;
  // Rounding goes outwards so that the ink stays inside. Descents keep their sign: a lowest point
  // of -210.4 becomes -211.
  const auto winAscent = static_cast<int32_t>(std::ceil(all.Bottom));
  const auto winDescent = static_cast<int32_t>(std::floor(all.Top));
  int32_t ascender = winAscent, descender = winDescent;
  // A basic box lower than a tenth of the em, 100 units at 1000 per em, is no usable measure, and
  // the extent of all glyphs stays in place.
  if (basic.Height() >= upm * 0.1) {
    ascender = static_cast<int32_t>(std::ceil(basic.Bottom));
    descender = static_cast<int32_t>(std::floor(basic.Top));
  }
  // A font without ink has no extent to scale: its metrics stay as they are.
  if (ascender - descender <= 0) return;
  const double e = static_cast<double>(upm) / (ascender - descender);
  // A span smaller than the em is enlarged to exactly one em. With 1000 units, 700 and -200 give e
  // = 1.11, an ascender of 778 and a descender of -222. Taking the descender by subtraction keeps
  // rounding from breaking the sum.
  if (e > 1) {
    ascender = static_cast<int32_t>(std::ceil(ascender * e));
    descender = ascender - upm;
  }
  // The gap makes up what the window height has beyond ascender to descender, up to a fifth of the
  // em: 1300 against 1000 would need 300 but gets 200 at 1000 units. The inner max keeps the upper
  // bound from falling below the lower one, which std::clamp requires.
  const int32_t lineGap = std::clamp((winAscent - winDescent) - (ascender - descender), 0, std::max(upm / 5, 0));
  for (int m = 0; m < fFontMasters->Count(); ++m) {
    TFontMaster& master = (*fFontMasters)[m];
    if (!master.IsPrimary()) continue;
    TVariationMetrics& metrics = master.Metrics();
    metrics.f_hasc = ascender, metrics.f_hdsc = descender, metrics.f_hlgp = lineGap;
    metrics.f_hcla = winAscent, metrics.f_hcld = winDescent;
    TMetricsExtended& extended = master.MetricsEx();
    extended.fAscender = winAscent, extended.fDescender = winDescent, extended.fLineGap = 0;
  }
}

namespace {

// Measures the top of one character's ink at the layer, or returns a share of the em when the
// glyph is missing, has no outlines or its top rounds to 0. With 2048 units and a share of 0.7 the
// fallback is 1434.
int32_t SuggestedInkTop(TFontContainer& aFont, const TBaseLayer* aLayer, int32_t aCodepoint, double aEmShare) {
  const auto fallback = static_cast<int32_t>(Round(aFont.GlobalMetrics().fUnitsPerEm * aEmShare));
  TGlyphContainer* glyph = nullptr;
  if (!aFont.GlyphByCodepoint(aCodepoint, glyph)) return fallback;
  const std::shared_ptr<TOutlineBase> outline = glyph->OutlineAtLayer(aLayer);
  if (!outline || !outline->HasOutlines()) return fallback;
  const auto top = static_cast<int32_t>(Round(outline->BoundingBoxInk().Bottom));
  return top != 0 ? top : fallback;
}

}  // namespace

int32_t TFontContainer::SuggestedAdditionalMetricsCapHeight(const TBaseLayer* aLayer) {
  return SuggestedInkTop(*this, aLayer, 0x48, 0.7);
}

int32_t TFontContainer::SuggestedAdditionalMetricsxHeight(const TBaseLayer* aLayer) {
  return SuggestedInkTop(*this, aLayer, 0x78, 0.5);
}

void TFontContainer::PerformMetricsCapx() {
  for (int m = 0; m < fFontMasters->Count(); ++m) {
    TFontMaster& master = (*fFontMasters)[m];
    if (!master.IsPrimary()) continue;
    // Each primary master is measured at its own layer, so cap height and x-height may differ
    // between masters, unlike the line metrics.
    const TBaseLayer* layer = MasterLayer(&master);
    master.Metrics().f_cpht = SuggestedAdditionalMetricsCapHeight(layer);
    master.Metrics().f_xhgt = SuggestedAdditionalMetricsxHeight(layer);
  }
}

namespace {

// Replaces a value too small to be usable, including zero and negative ones, by the full em: at
// 1000 units 99 becomes 1000 and 100 stays.
int32_t AtLeastATenthOfTheEm(int32_t aValue, int32_t aUnitsPerEm) {
  return aValue < aUnitsPerEm / 10.0 ? aUnitsPerEm : aValue;
}

}  // namespace

int32_t TFontContainer::GetSafeLineHeight(const TVariationMetrics& aActiveMetrics) const {
  // The descent is stored with its sign, so the subtraction gives the full height: 900 and -300
  // make 1200.
  return AtLeastATenthOfTheEm(aActiveMetrics.f_hcla - aActiveMetrics.f_hcld, fGlobalMetrics->fUnitsPerEm);
}

int32_t TFontContainer::GetSafeLineWidth(const TVariationMetrics& aActiveMetrics) const {
  const int32_t w = AtLeastATenthOfTheEm(aActiveMetrics.f_vasc - aActiveMetrics.f_vdsc, fGlobalMetrics->fUnitsPerEm);
  // Adds a fifth to the width. Vertical metrics that are both 0 fall back to the em first and so
  // give 1200 at 1000 units.
  return static_cast<int32_t>(Round(w * 1.2));
}

}  // namespace vf

namespace vf {

TSlantData TFontContainer::SlantData(const TBaseLayer* aLayer) const {
  TSlantData slant;
  // nullptr stands for the default master. If the font has none, the slant data is returned as
  // constructed.
  const TBaseLayer* layer = aLayer ? aLayer : fFontMasters->DefaultMaster();
  if (!layer) return slant;
  const TMetricsInstance metrics(*fFontMasters, *layer);
  slant.SlantOffset = metrics.Metrics().f_hcof;
  slant.SlantAngle = metrics.MetricsEx().fItalicAngle;
  TVariationAxis* slnt = nullptr;
  const TVarTuple& tuple = layer->GetTuple();
  // A slnt axis in use takes precedence over the italic angle of the metrics. Its index is checked
  // against the tuple, as a layer's tuple may be shorter than the axis list. Tuples hold
  // normalised coordinates, so the value is converted to the user scale.
  if (fVariationAxes->FindUsedByTag(TTag("slnt"), slnt) && slnt->LocationIndex() >= 0 &&
      slnt->LocationIndex() < tuple.Count())
    slant.SlantAngle = slnt->NormalizedToUser(tuple[slnt->LocationIndex()]);
  // Comes last so that the limit holds for both sources of the angle; -75 becomes -60.
  slant.SlantAngle = std::clamp(slant.SlantAngle, -60.0, 60.0);
  return slant;
}

// The angle is kept in the metrics and not in the outlines, so the outline of every layer of every
// glyph has to be told that it changed.
void TFontContainer::ItalicAngleChanged() {
  for (int i = 0; i < Count(); ++i) {
    TGlyphLayers& layers = Items(i)->Layers();
    for (int32_t l = 0; l < layers.Count(); ++l) layers[l].Outline().Changed();
  }
}

void TFontContainer::FixLSB() {
  for (int i = 0; i < Count(); ++i)
    if (TOutlineMetrics* metrics = Items(i)->DefaultMetrics()) metrics->FixLSB();
}

void TFontContainer::UpdateGasp() {
  // Ranges that exist already are kept, so a second call does nothing.
  if (fGaspRanges->Count() > 0) return;
  fGaspRanges->Generate(400);
  for (int m = 0; m < fFontMasters->Count(); ++m) {
    TFontMaster& master = (*fFontMasters)[m];
    if (master.IsPrimary()) fGaspRanges->UpdateMetrics(master.Metrics());
  }
}

void TFontContainer::SetUseMetricsExpressions() {
  for (int i = 0; i < Count(); ++i) Items(i)->SetUseMetricsExpressions();
}

void TFontContainer::UpdateUseMyMetrics() {
  for (int i = 0; i < Count(); ++i) Items(i)->UpdateUseMyMetrics();
}

namespace {

void SetPanoseOfInstances(TFontContainer& aFont, const TPanose& aPanose, int aFamilyClass) {
  TVarInstances& instances = aFont.VarInstances();
  for (int i = 0; i < instances.Count(); ++i) {
    instances[i].SetPanose(aPanose);
    instances[i].SetFamilyClass(aFamilyClass);
  }
  // Setting the classification thus also overwrites the Unicode and code page ranges in the global
  // metrics, even in a font without instances.
  aFont.AutoCalcCharRanges();
}

}  // namespace

// Does not change fIsSymbol, yet the ranges recalculated at the end depend on it, so the flag must
// have its new value before this call. The same goes for SetUnicodePanose.
void TFontContainer::SetSymbolPanose() {
  TPanose panose;
  panose.FamilyType = 5, panose.Weight = 1, panose.Contrast = 1;  // pictorial
  SetPanoseOfInstances(*this, panose, 0x0C00);
}

void TFontContainer::SetUnicodePanose() {
  TPanose panose;
  panose.FamilyType = 2;  // Latin text
  SetPanoseOfInstances(*this, panose, 0);
}

}  // namespace vf
