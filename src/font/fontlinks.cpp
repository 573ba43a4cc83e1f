/*
 * Answers the layout model's and the GPOS value layers' questions about one font container, and
 * gives the anchor model that same container as its font. TFontLayoutLink keeps no state beyond
 * its reference to the container: its methods read or edit the container, its masters, its
 * variation store or a glyph directly. TFontAnchors adds the anchor table it owns and unwraps
 * other IFeatureSetAnchors objects to reach their tables. For the kerning of a composite it builds
 * and prepares a run of two glyphs, which the caller then shapes through ApplyKern to read the
 * first glyph's advance and placement.
 */
#include "font/fontlinks.h"

#include <algorithm>
#include <vector>

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/globalmetrics.h"
#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/integerlist.h"
#include "foundation/parallel.h"
#include "foundation/unicodedata.h"
#include "layout/glyphrun.h"
#include "layout/opentypefeatureset.h"
#include "variation/fontmasters.h"
#include "variation/interpolator.h"
#include "variation/itemvariationstore.h"
#include "variation/variationaxes.h"
#include "layout/featuresetobject.h"

namespace vf {

namespace {

// The cast is unchecked, so the TGlyphAccess passed in must really be a TGlyphContainer. Another
// implementation of the interface would give undefined behaviour, not an error.
TGlyphContainer& GlyphOf(TGlyphAccess& aGlyph) { return static_cast<TGlyphContainer&>(aGlyph); }

}  // namespace

// --- ILayoutFont

int TFontLayoutLink::GlyphCount() const { return fFont.Count(); }

TGlyphContainer* TFontLayoutLink::Glyph(int aIndex) const {
  // An index outside the font gives nullptr, whereas Master raises an error for one.
  return fFont.ValidGlyphId(aIndex) ? fFont.Items(aIndex) : nullptr;
}

bool TFontLayoutLink::GlyphByName(const std::string& aName, TGlyphContainer*& aGlyph) const {
  return fFont.GlyphByName(aName, aGlyph);
}

bool TFontLayoutLink::IsReadOnly() const { return fFont.IsReadOnly(); }
std::string TFontLayoutLink::GlyphName(const TGlyphContainer* aGlyph) const { return aGlyph->fName; }

int TFontLayoutLink::GlyphIndex(const TGlyphContainer* aGlyph) const {
  // fGlyphIndex is a stored number that can lag behind changes to the glyph list, so the indexes
  // are brought up to date before it is read.
  fFont.UpdateIndexes();
  return aGlyph->fGlyphIndex;
}

int32_t TFontLayoutLink::GlyphFirstCodePoint(const TGlyphContainer* aGlyph) const { return aGlyph->FirstCodePoint(); }

bool TFontLayoutLink::GlyphHasCodePoint(const TGlyphContainer* aGlyph, int32_t aCodePoint) const {
  return aGlyph->fCodepoints.Contains(aCodePoint);
}

TGlyphContainer* TFontLayoutLink::GlyphByCodePoint(int32_t aCodePoint) const {
  TGlyphContainer* glyph = nullptr;
  // The result of the search decides, not the pointer, so whatever a failed search leaves in glyph
  // is not passed on.
  return fFont.GlyphByCodepoint(aCodePoint, glyph) ? glyph : nullptr;
}

bool TFontLayoutLink::GlyphDefaultSideBearings(const TGlyphContainer* aGlyph, int32_t& aLSB, int32_t& aRSB) const {
  const TOutlineMetrics* metrics = aGlyph->DefaultMetrics();
  // Without default metrics both bearings become 0, and the return value is the only way to tell
  // that from a glyph whose bearings really are 0.
  aLSB = metrics ? metrics->IntValueLSB() : 0;
  aRSB = metrics ? metrics->IntValueRSB() : 0;
  return metrics != nullptr;
}

bool TFontLayoutLink::IsSymbolFont() const { return fFont.IsSymbol(); }

bool TFontLayoutLink::GlyphFromDefinition(const std::string& aText, TGlyphContainer*& aGlyph) const {
  return fFont.GlyphFromDefinition(aText, aGlyph);
}

const TBaseLayer* TFontLayoutLink::CurrentLayer() const { return fFont.LayerInstance().Layer(); }
TFontMasters* TFontLayoutLink::FontMasters() const { return &fFont.FontMasters(); }
TGlyphLayers* TFontLayoutLink::GlyphLayers(const TGlyphContainer* aGlyph) const { return &aGlyph->Layers(); }

uint32_t TFontLayoutLink::GlyphScriptEnum(const TGlyphContainer* aGlyph) const {
  // The const_cast lets a const query fill the glyph's script cache, so this is a write to the
  // glyph in spite of the signature.
  return const_cast<TGlyphContainer*>(aGlyph)->GetScriptEnum();
}

int32_t TFontLayoutLink::GlyphPreferredCodePoint(const TGlyphContainer* aGlyph) const {
  // Shaping only reads the font: the glyph's list stays as it is.
  return aGlyph->PreferredCodePointOfCopy();
}

int32_t TFontLayoutLink::UnitsPerEm() const { return fFont.GlobalMetrics().fUnitsPerEm; }
bool TFontLayoutLink::IncludesVertical() const { return fFont.IncludesVertical(); }

TGlyphDrawMode TFontLayoutLink::GlyphDrawModeNormalized(const TGlyphContainer* aGlyph, TGlyphDrawMode aMode) const {
  return const_cast<TGlyphContainer*>(aGlyph)->ModeNormalized(aMode);
}

bool TFontLayoutLink::GlyphDeleting(const TGlyphContainer* aGlyph) const {
  return aGlyph->States().Contains(TGlyphContainerState::gsDeletePending);
}

TVariationAxes* TFontLayoutLink::VariationAxes() const { return &fFont.VariationAxes(); }
TItemVariationStore* TFontLayoutLink::ItemVariationStore() const { return &fFont.ItemVariationStore(); }

bool TFontLayoutLink::GlyphHasFlag(const TGlyphContainer* aGlyph, TGlyphContainerFlag aFlag) const {
  return aGlyph->Flags().Contains(aFlag);
}

void TFontLayoutLink::GlyphFlagChange(TGlyphContainer* aGlyph, TGlyphContainerFlags aSet, TGlyphContainerFlags aClear) {
  aGlyph->DoFlagChange(aSet, aClear);
}

bool TFontLayoutLink::GlyphIsUsed(const TGlyphContainer* aGlyph) const { return aGlyph->IsUsed(); }
bool TFontLayoutLink::GlyphIsAccessible(const TGlyphContainer* aGlyph) const { return aGlyph->IsAccessible(); }

TGlyphOpenTypeType TFontLayoutLink::GlyphOTTypeUsed(const TGlyphContainer* aGlyph) const { return aGlyph->OTTypeUsed(); }
TGlyphOpenTypeType TFontLayoutLink::GlyphOTTypeCalc(const TGlyphContainer* aGlyph) const { return aGlyph->OTTypeCalc(); }

void TFontLayoutLink::GlyphSetOTTypeCalc(TGlyphContainer* aGlyph, TGlyphOpenTypeType aType) {
  aGlyph->SetOTTypeCalc(aType);
}

void TFontLayoutLink::GlyphSetOTType(TGlyphContainer* aGlyph, TGlyphOpenTypeType aType) { aGlyph->SetOTType(aType); }

// In glyph order, so that a variant or ligature takes the type its base
// glyph has at that moment; what each glyph reads of its own name and code
// points is found first, on all cores.
void TFontLayoutLink::InitOTTypeCalc(bool aRecalc) {
  if (!aRecalc) {
    // Only a recalculation looks names up: no name dictionary without one.
    for (int i = 0; i < fFont.Count(); ++i) fFont.Items(i)->InitOTTypeCalc(false);
    return;
  }
  // The name search stays open over both loops below. Each way out from here on has to pass
  // EndFastGlyphNameSearch exactly once, which is why the end call stands in the catch block and
  // again after it.
  fFont.BeginFastGlyphNameSearch();
  try {
    // Done on the calling thread before the parallel loop, so that the indexes are settled when
    // the workers start.
    fFont.UpdateIndexes();
    // One slot per glyph, allocated up front: each worker writes only the element of its own
    // glyph, so the vector needs no lock and does not move while it is filled.
    std::vector<TGlyphContainer::TOTTypeSources> sources(static_cast<size_t>(fFont.Count()));
    ParallelFor(sources.size(), [&](size_t i) {
      sources[i] = fFont.Items(static_cast<int>(i))->OTTypeCalcSources();
    }, kGlyphsPerThread);
    // Slot i belongs to glyph i, so the glyph list must keep its order and length between the two
    // loops. This loop has to stay serial, because a glyph may depend on the type just given to an
    // earlier one.
    for (int i = 0; i < fFont.Count(); ++i) fFont.Items(i)->InitOTTypeCalc(sources[static_cast<size_t>(i)]);
  } catch (...) {
    fFont.EndFastGlyphNameSearch();
    throw;
  }
  fFont.EndFastGlyphNameSearch();
}

int TFontLayoutLink::GlyphLigaCompCountUsed(const TGlyphContainer* aGlyph) const { return aGlyph->LigaCompCountUsed(); }
int TFontLayoutLink::GlyphLigaCompCountCalc(const TGlyphContainer* aGlyph) const { return aGlyph->LigaCompCountCalc(); }

void TFontLayoutLink::GlyphSetLigaCompCountCalc(TGlyphContainer* aGlyph, int aCount) {
  aGlyph->SetLigaCompCountCalc(aCount);
}

std::vector<int32_t> TFontLayoutLink::GlyphCodePoints(const TGlyphContainer* aGlyph) const {
  // The caller receives a vector of its own, which stays valid after GlyphClearCodePoints and can
  // be handed back through AddCharacters.
  return aGlyph->fCodepoints.Items();
}

void TFontLayoutLink::GlyphClearCodePoints(TGlyphContainer* aGlyph) { aGlyph->ClearCodePoints(); }

void TFontLayoutLink::AddCharacters(const std::vector<int32_t>& aCodePoints, int aGlyphIndex) {
  // The additions go through the font and not the glyph, so aGlyphIndex must be a current index,
  // such as GlyphIndex returns.
  for (int32_t cp : aCodePoints) fFont.AddCharacter(cp, aGlyphIndex);
}

TGlyphAnchors* TFontLayoutLink::GlyphAnchors() const { return &fFont.GlyphAnchors(); }

int32_t TFontLayoutLink::GlyphLigatureComponentCount(const TGlyphContainer* aGlyph) const {
  return aGlyph->LigaCompCountCalc();
}

void TFontLayoutLink::SetGlyphLigatureComponentCount(TGlyphContainer* aGlyph, int32_t aCount) {
  aGlyph->SetLigaCompCountCalc(aCount);
}

// --- IGPOSValueFont

bool TFontLayoutLink::GetIsVariable() const { return fFont.IsVariable(); }
int TFontLayoutLink::MasterCount() const { return fFont.FontMasters().Count(); }

TFontMaster* TFontLayoutLink::Master(int aIndex) const {
  // Checked before the list is touched: with three masters 0 to 2 pass, while -1 and 3 raise the
  // list index error.
  if (aIndex < 0 || aIndex >= MasterCount())
    RaiseListIndexError(aIndex, MasterCount());
  return &fFont.FontMasters()[aIndex];
}

TFontMaster* TFontLayoutLink::DefaultMaster() const { return fFont.FontMasters().DefaultMaster(); }

TFontMaster* TFontLayoutLink::FindMasterByName(const std::string& aName) const {
  TFontMaster* master = nullptr;
  return fFont.FontMasters().FindByName(aName, master) ? master : nullptr;
}

std::string TFontLayoutLink::MasterName(const TFontMaster* aMaster) const { return aMaster->GetName(); }
int TFontLayoutLink::MasterItemIndex(const TFontMaster* aMaster) const { return fFont.MasterIndex(aMaster); }
bool TFontLayoutLink::MasterEnabled(const TFontMaster* aMaster) const { return aMaster->Enabled(); }

bool TFontLayoutLink::MasterMarkedForDeletion(const TFontMaster* aMaster) const {
  return aMaster->MarkedForDeletion();
}

TVarTuple TFontLayoutLink::MasterTuple(const TFontMaster* aMaster) const {
  TVarTuple tuple;
  tuple.Assign(aMaster->GetTuple());
  return tuple;
}

TFontMaster* TFontLayoutLink::ForceMaster(const TVarTuple& aTuple, bool aNeutralize) {
  TVarTuple tuple;
  tuple.Assign(aTuple);
  // The result points at the master that the list hands back by reference, so it is not nullptr
  // and the caller must not delete it.
  return &fFont.FontMasters().ForceMaster(tuple, aNeutralize);
}

// Collects the peak tuples of the regions that one delta subtable refers to. aList is added to and
// not cleared, so calls for several outer indexes build up one list without duplicates.
void TFontLayoutLink::ApplicableTuples(uint16_t aDeltaOuter, std::vector<TVarTuple>& aList) const {
  const TItemVariationStore& store = fFont.ItemVariationStore();
  // An outer index without a subtable adds nothing and is not an error.
  if (!store.fItemVariationDataSubtables.ValidIndex(aDeltaOuter)) return;
  const TItemVariationDataSubtable& sub = store.fItemVariationDataSubtables[aDeltaOuter];
  for (int i = 0; i < sub.RegionIndexes.Count(); ++i) {
    // A subtable names its regions by index into the shared region list. An index that has no
    // entry there is skipped, and the remaining regions are still collected.
    if (!store.fVariationRegionList.ValidIndex(sub.RegionIndexes[i])) continue;
    TVarTuple peak = store.fVariationRegionList[sub.RegionIndexes[i]].PeakTuple();
    bool known = false;
    // Compares with the whole list, including tuples the caller had in it before. Regions with the
    // peaks A, B, A add A and B to an empty list, but only B to a list that already holds A.
    for (const TVarTuple& t : aList) known = known || t.Equals(peak);
    if (!known) aList.push_back(peak);
  }
}

int32_t TFontLayoutLink::GetDelta(const TVarTuple& aTuple, uint16_t aDeltaOuter, uint16_t aDeltaInner) const {
  return fFont.ItemVariationStore().GetDelta(aTuple, aDeltaOuter, aDeltaInner);
}

std::unique_ptr<IGPOSValueInterpolator> TFontLayoutLink::CreateGPOSValueInterpolator(const TGPOSValueLayers& aLayers) {
  // The vf:: is needed: without it the name would resolve to this method, which takes one
  // argument, and not to the free function.
  return vf::CreateGPOSValueInterpolator(fFont.VariationAxes(), aLayers);
}

int TFontLayoutLink::ForceRegion(const TVariationRegion& aRegion) {
  return fFont.ItemVariationStore().ForceRegion(aRegion);
}

void TFontLayoutLink::MergeVariation(const TItemVariationDataSubtable& aSubtable, TVarValueRecord& aValueRecord) {
  fFont.ItemVariationStore().MergeVariation(aSubtable, aValueRecord);
}

// --- TFontAnchors

void TFontAnchors::Assign(const IFeatureSetAnchors& aSource) {
  // The source has to be a TFontAnchors too, as the cast is unchecked. The same holds for Merge
  // and ImportMaster.
  fAnchors.Assign(static_cast<const TFontAnchors&>(aSource).fAnchors);
}

void TFontAnchors::Merge(const IFeatureSetAnchors& aSource) {
  fAnchors.Merge(static_cast<const TFontAnchors&>(aSource).fAnchors);
}

void TFontAnchors::ImportMaster(TFontMaster* aDstMaster, const IFeatureSetAnchors& aSource, TBaseLayer* aSrcMaster) {
  fAnchors.ImportMaster(aDstMaster, static_cast<const TFontAnchors&>(aSource).fAnchors, aSrcMaster);
}

// The classes live in the font's feature set and are fetched anew on each call; this object keeps
// only the anchors that refer to them.
TAnchorClassList& TFontAnchors::AnchorClasses() { return fFont.GetFeatureSet().fAnchorClasses; }
TFontAccess& TFontAnchors::Glyphs() { return fFont; }
TLayerDesignSpace& TFontAnchors::DesignSpace() { return fFont; }
TGlyphOpenTypeType TFontAnchors::UsedOpenTypeType(TGlyphAccess& aGlyph) { return GlyphOf(aGlyph).OTTypeUsed(); }
int32_t TFontAnchors::LigatureComponentCountUsed(TGlyphAccess& aGlyph) { return GlyphOf(aGlyph).LigaCompCountUsed(); }

void TFontAnchors::AnchorsChanged(TGlyphAccess& aGlyph) {
  GlyphOf(aGlyph).AnchorsChanged();
  fFont.AnchorsChanged();
}

namespace {

// The two glyphs of a composite as a shaped run: the font's kern feature
// alone, in the plain layout mode.
class TFontPairKerningRun : public TPairKerningRun {
public:
  TFontPairKerningRun(TFontContainer& aFont) : fFont(aFont), fRun(&aFont.LayoutFont()) {}
  TGlyphRun& Run() { return fRun; }
  bool ApplyKern(int32_t& aXAdvance, int32_t& aXPlacement) override {
    TOpenTypeFeatureTagRecList tags;
    tags.AddFeature(OTTag("kern"));
    fRun.Shape(fFont.GetFeatureSet(), tags, 0, false);
    // The values count only if shaping leaves one segment with exactly two glyphs. Otherwise the
    // output parameters keep what the caller put in them, and false says not to use them.
    if (fRun.Count() != 1 || fRun.Items(0)->Count() != 2) return false;
    // Only the first glyph is read; an adjustment that shaping gives to the second one is not
    // reported.
    const TGlyphPositioning& first = *fRun.Items(0)->Items(0);
    aXAdvance = first.fXAdvance;
    aXPlacement = first.fXPlacementVal;
    return true;
  }

private:
  TFontContainer& fFont;
  TGlyphRun fRun;
};

}  // namespace

std::unique_ptr<TPairKerningRun> TFontAnchors::PreparePairRun(TGlyphAccess& aFirst, TGlyphAccess& aSecond,
                                                              const TBaseLayer* aLayer) {
  auto run = std::make_unique<TFontPairKerningRun>(fFont);
  ILayoutFont& font = fFont.LayoutFont();
  // The order matters: ApplyKern takes item 0 as the first glyph of the pair. Both glyphs are
  // added at the same layer, each with its own first code point.
  for (TGlyphAccess* access : {&aFirst, &aSecond}) {
    TGlyphContainer& glyph = GlyphOf(*access);
    run->Run().AddGlyph(&glyph, nullptr, aLayer, true, font.GlyphFirstCodePoint(&glyph));
  }
  run->Run().Prepare(2000);
  if (run->Run().Count() != 1) return nullptr;
  return run;
}

// Derives a code point from the first component of a ligature-style name. For
// "gravecomb.case_acutecomb" the cut at the underscore leaves "gravecomb.case", the cut at the dot
// leaves "gravecomb", and that glyph's preferred code point is the hint. A name without an
// underscore, or a first component that is no glyph of the font, gives -1.
int32_t TFontAnchors::MarkCodePointHint(TGlyphAccess& aMark) {
  const std::string name = aMark.GetGlyphName();
  if (name.find('_') == std::string::npos) return -1;
  std::string first = name.substr(0, name.find('_'));
  // Without a dot, find returns npos and substr keeps the whole string. Cutting at the underscore
  // first means that a suffix on a later component, as in "a_b.alt", plays no part.
  first = first.substr(0, first.find('.'));
  TGlyphContainer* glyph = nullptr;
  return fFont.GlyphByName(first, glyph) ? glyph->PreferredCodePoint() : -1;
}

}  // namespace vf
