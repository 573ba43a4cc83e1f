/*
 * Fills the one font entry of a CFF table from the font model and gives the table's CFF font the
 * glyph source its charstrings come from. The converter's constructor settles on a layer, installs
 * a source for that layer and takes the metrics of the same layer, so outlines, widths and
 * font-wide values all describe one master or instance. Convert then clears the table, adds the
 * entry and fills it from names, metrics and calculated properties. The source reads the
 * container's glyphs by index on demand, so the container must outlive the CFF font's use of it.
 */
#include "sfnt/truetypetocff.h"

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/fontinfo.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/streamprimitives.h"
#include "foundation/rounding.h"
#include "outline/glyphlayerlist.h"
#include "outline/layerdesignspace.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "outline/outlinemetrics.h"
#include "sfnt/cfffont.h"
#include "sfnt/cfftable.h"
#include "variation/fontmasters.h"
#include "variation/variationmetrics.h"
#include "variation/varinstances.h"

namespace vf {

namespace {

constexpr size_t kMaxFullNameCharacters = 26;
constexpr int kBoldWeightClass = 600;
constexpr int kSelectionBold = 32;

// The first aCount code points of a UTF-8 text.
std::string FirstCodePoints(const std::string& aText, size_t aCount) {
  size_t seen = 0;
  for (size_t i = 0; i < aText.size(); ++i) {
    // Continuation bytes (10xxxxxx) are not counted, so the cut falls just before a lead byte and
    // never splits a character. With aCount 2, "aéb" returns its first 3 bytes, "aé"; a text of
    // aCount code points or fewer comes back whole.
    if ((static_cast<unsigned char>(aText[i]) & 0xC0) == 0x80) continue;
    if (seen++ == aCount) return aText.substr(0, i);
  }
  return aText;
}

std::string DefaultName(const TFontContainer& aFont, int32_t aNameID) {
  const TSingleNameList* names = aFont.GetSingleNameListByNameID(aNameID);
  return names ? names->GetDefaultName() : std::string();
}

// Never returns null: without a layer it falls back to the default master, and raises when there
// is none. The constructor dereferences the result.
TBaseLayer* LayerOrDefaultMaster(TFontContainer& aFont, TBaseLayer* aLayer) {
  if (aLayer) return aLayer;
  TFontMaster* master = aFont.FontMasters().DefaultMaster();
  if (!master) RaiseFontException("The font has no default master");
  return master;
}

}  // namespace

// --- TFontLayerGlyphSource

TFontLayerGlyphSource::TFontLayerGlyphSource(TFontContainer& aFontContainer, TBaseLayer* aLayer,
                                             std::vector<std::string> aShownNames)
    : fFontContainer(aFontContainer), fShownNames(std::move(aShownNames)) {
  fLayerInstance.SetLayer(aLayer);
}

TFontLayerGlyphSource::~TFontLayerGlyphSource() = default;

int32_t TFontLayerGlyphSource::GlyphCount() const { return fFontContainer.Count(); }

std::string TFontLayerGlyphSource::GlyphName(int32_t aIndex) const { return fFontContainer[aIndex]->GetGlyphName(); }

std::string TFontLayerGlyphSource::ShownName(int32_t aIndex) const {
  const size_t i = static_cast<size_t>(aIndex);
  // A list that is too short and an empty entry both fall back to the current glyph name.
  return i < fShownNames.size() && !fShownNames[i].empty() ? fShownNames[i] : GlyphName(aIndex);
}

double TFontLayerGlyphSource::AdvanceWidth(int32_t aIndex) const {
  const std::shared_ptr<TOutlineMetrics> metrics = fFontContainer[aIndex]->MetricsAtLayer(fLayerInstance.Layer());
  return metrics ? metrics->ValueAW() : 0;
}

const TOutlineElements* TFontLayerGlyphSource::GlyphOutline(int32_t aIndex) const {
  std::shared_ptr<const void> keep;
  const TOutlineElements* elements = GlyphOutline(aIndex, keep);
  // The member keeps the outline alive for the caller, and the next call replaces it. Callers on
  // several threads need the overload with aKeep, where each holds its own outline.
  fCurrentOutline = std::static_pointer_cast<TOutlineBase>(std::const_pointer_cast<void>(keep));
  return elements;
}

const TOutlineElements* TFontLayerGlyphSource::GlyphOutline(int32_t aIndex, std::shared_ptr<const void>& aKeep) const {
  TGlyphContainer& glyph = *fFontContainer[aIndex];
  const std::shared_ptr<TOutlineBase> outline = glyph.OutlineAtLayer(fLayerInstance.Layer());
  // The returned pointer refers into this outline, so the caller must hold aKeep for as long as it
  // uses the elements.
  aKeep = outline;
  if (!outline) return nullptr;
  const TOutlineElements& elements = outline->Elements();
  if (elements.HasComponents())
    RaiseFontExceptionFmt("CFF charstrings need decomposed outlines (glyph %d, %s)", {aIndex, glyph.GetGlyphName()});
  return &elements;
}

bool TFontLayerGlyphSource::ConcurrentGlyphs() const {
  const TBaseLayer* layer = fLayerInstance.Layer();
  TFontMaster* master = nullptr;
  // An instance, or a master that is not primary, has to be interpolated, which rules out
  // concurrent use.
  if (!layer || !fFontContainer.FontMasters().FindByLayer(layer, master) || !master->IsPrimary()) return false;
  for (int32_t i = 0; i < fFontContainer.Count(); ++i) {
    TGlyphLayers& layers = fFontContainer[i]->Layers();
    // One glyph with the layer disabled or not stored is enough to refuse the whole font.
    if (!layers.DesignSpace().LayerEnabled(layer) || !layers.FindByLayer(layer)) return false;
  }
  return true;
}

// --- TTrueTypeToCFFConverter

TTrueTypeToCFFConverter::TTrueTypeToCFFConverter(TFontContainer& aFontContainer, TTableCFF& aCFFTable,
                                                 const TCalculatedProperties& aCalculatedProperties,
                                                 TBaseLayer* aLayer, std::vector<std::string> aShownNames)
    : fFontContainer(aFontContainer), fCalculatedProperties(aCalculatedProperties), fCFFTable(aCFFTable) {
  TBaseLayer* layer = LayerOrDefaultMaster(aFontContainer, aLayer);
  fCFFTable.CFFFont().SetGlyphSource(
      std::make_unique<TFontLayerGlyphSource>(aFontContainer, layer, std::move(aShownNames)));
  fMetricsInstance = aFontContainer.FontMasters().MetricsNeeded(*layer);
}

TTrueTypeToCFFConverter::~TTrueTypeToCFFConverter() = default;

void TTrueTypeToCFFConverter::Convert() {
  fCFFTable.Clear();
  TCFFFont& font = fCFFTable.CFFFont();
  TCFFFontEntry& entry = font.AddEntry();
  if (!fCFFTable.fFirstFont) fCFFTable.fFirstFont = &entry;
  const TGlobalMetrics& global = fFontContainer.GlobalMetrics();
  const TVarInstance& instance = *fFontContainer.GetDefaultVarInstance();

  entry.fFontName = DefaultName(fFontContainer, 6);
  entry.fCopyright = global.fNameCopyright.GetDefaultName();
  entry.fFullFontName = FirstCodePoints(DefaultName(fFontContainer, 4), kMaxFullNameCharacters);
  entry.fFamilyName = DefaultName(fFontContainer, 1);
  entry.fVersion = global.fFontRevision.ToFontVersionString();

  entry.fCharSet->Clear();
  // Names are added in container order, the same index the glyph source uses, so charset and
  // charstrings stay aligned.
  for (int32_t g = 0; g < fFontContainer.Count(); ++g) entry.fCharSet->Add(fFontContainer[g]->GetGlyphName());

  const TVariationMetrics& metrics = fMetricsInstance->Metrics();
  entry.fDefaultWidthX = 200;
  // CFF charstrings store a width as its difference from the nominal width: with a nominal width
  // of 500, an advance of 620 is stored as 120.
  entry.fNominalWidthX = fCalculatedProperties.AvgCharWidth;
  entry.fWeight = DefaultName(fFontContainer, 2);
  entry.fForceBold = instance.WeightClass() >= kBoldWeightClass || (instance.Selection() & kSelectionBold) != 0;
  // Proportion 9 means monospaced only within PANOSE family 2, so both digits are tested.
  entry.fIsFixedPitch = instance.Panose().FamilyType == 2 && instance.Panose().Proportion == 9;
  entry.fItalicAngle = fMetricsInstance->MetricsEx().fItalicAngle;
  // Integer division truncates towards zero, as the position rule wants.
  entry.fUnderlinePosition = metrics.f_undo - metrics.f_unds / 2;
  entry.fUnderlineThickness = metrics.f_unds;
  const TDoubleRect& box = fCalculatedProperties.BoundingBoxInfo.BoundingBox;
  entry.fFontBBox = {static_cast<double>(Round(box.Left)), static_cast<double>(Round(box.Top)),
                     static_cast<double>(Round(box.Right)), static_cast<double>(Round(box.Bottom))};
  // Checked before the division below; 1000 units per em give a matrix scale of 0.001.
  if (global.fUnitsPerEm <= 0) RaiseError("Invalid units per em %d", {global.fUnitsPerEm});
  const double scale = 1.0 / global.fUnitsPerEm;
  entry.Matrix2 = {scale, 0, 0, 0, scale, 0, 0, 0, 1};
  font.fUnitsPerEm = global.fUnitsPerEm;
}

}  // namespace vf
