/*
 * Provides what GPOS subtables share: writing value records, finding a value at a layer, and
 * bringing glyph classes over from another feature set. A value record is written as the default
 * master's plain numbers, followed by offsets to variation data for the fields whose value differs
 * between masters. Those differences pass from the interpolator through MergeValueVariation to the
 * optimizer, which supplies the offset. Reading a value at a layer goes through TGPOSValueReader,
 * which prefers a stored master value over an interpolated one.
 */
#include "layout/lookups/gposlookup.h"

#include "fontdata/streamprimitives.h"
#include "foundation/stream.h"
#include "layout/glyphclass.h"
#include "layout/glyphpositioning.h"
#include "layout/layoutfont.h"
#include "layout/opentypefeatureset.h"
#include "layout/tableoptimizer.h"
#include "variation/fontmasters.h"
#include "variation/itemvariationstore.h"
#include "variation/layerinstance.h"

namespace vf {

namespace {

// The order of both arrays is the order of the fields in a written value record, so it must not
// change.
constexpr TValueFormat cPlainFields[] = {TValueFormat::vfXPlacement, TValueFormat::vfYPlacement,
                                         TValueFormat::vfXAdvance, TValueFormat::vfYAdvance};
constexpr TValueFormat cDeviceFields[] = {TValueFormat::vfXPlaDevice, TValueFormat::vfYPlaDevice,
                                          TValueFormat::vfXAdvDevice, TValueFormat::vfYAdvDevice};

// The mask covers the four device bits: 0x0005 has none of them, while 0x0044 (x advance with its
// device) has one.
bool HasDeviceBits(TValueFormats aFormat) { return (ValueFormatsToWord(aFormat) & 0x00F0) != 0; }

}  // namespace

void TAbstractGPOSLookupSub::WriteValueFields(TStream& aStream, TValueFormats aValueFormat, const TOTGPOSValue& aValue) {
  for (TValueFormat f : cPlainFields)
    if (aValueFormat.Contains(f)) WriteBigEndianSmallInt(aStream, aValue.ValueByFormat(f));
}

// Writes one zero word per format bit, which keeps the record as long as the one WriteValueRecord
// writes for the same format: 0x0044 gives two words, 4 bytes.
void TAbstractGPOSLookupSub::WriteEmptyValueRecord(TStream& aStream, TValueFormats aValueFormat) {
  for (int bit = 0; bit < 8; ++bit)
    if (aValueFormat.Contains(static_cast<TValueFormat>(bit))) WriteBigEndianWord(aStream, 0);
}

void TAbstractGPOSLookupSub::WriteValueRecord(TStream& aStream, TValueFormats aValueFormat, TTableOptimizer& aOptimizer,
                                              const TGPOSValueLayers& aLayers) {
  const TGPOSValueLayerMasterPrimary* def = aLayers.DefaultMaster();
  WriteValueFields(aStream, aValueFormat, def ? def->fValue : TOTGPOSValue());
  if (!HasDeviceBits(aValueFormat)) return;
  std::unique_ptr<IGPOSValueInterpolator> interpolator;
  // Only a value that differs between masters needs the interpolator; the
  // others write offset 0 where the subtable's format has a device bit.
  if (def && HasDeviceBits(aLayers.GetValueFormats())) interpolator = aLayers.fFeatureSet->CreateGPOSValueInterpolator(aLayers);
  for (TValueFormat device : cDeviceFields) {
    if (!aValueFormat.Contains(device)) continue;
    // The offset must be obtained before its word is written, because StoreValueVariation takes
    // the current stream position as the place of the field.
    const uint16_t offset =
        interpolator ? StoreValueVariation(aStream, device, aOptimizer, *aLayers.fFeatureSet, *interpolator) : 0;
    WriteBigEndianWord(aStream, offset);
  }
}

// Returns 0, a null offset, when the field has no variation to store.
uint16_t TAbstractGPOSLookupSub::StoreValueVariation(TStream& aStream, TValueFormat aField, TTableOptimizer& aOptimizer,
                                                     IGPOSValueFont& aFont, const IGPOSValueInterpolator& aInterpolator) {
  TVarValueRecord record;
  if (!MergeValueVariation(aField, aFont, aInterpolator, record)) return 0;
  return static_cast<uint16_t>(aOptimizer.OptStoreVariationIndex(aStream, aStream.Position(), record));
}

bool TAbstractGPOSLookupSub::MergeValueVariation(TValueFormat aField, IGPOSValueFont& aFont,
                                                 const IGPOSValueInterpolator& aInterpolator, TVarValueRecord& aRecord) {
  TItemVariationDataSubtable scratch;
  TDeltaSet& row = scratch.AddDeltaSet();
  // Regions with a zero delta are left out, and a region and its delta are added together so that
  // both lists stay parallel. Deltas 10, 0 and -5 give two regions and the row 10, -5.
  for (int h = 0; h < aInterpolator.HeaderCount(); ++h) {
    const int delta = aInterpolator.GetSingleValue(h, aField);
    if (delta == 0) continue;
    scratch.RegionIndexes.Add(aFont.ForceRegion(aInterpolator.HeaderRegion(h)));
    row.Add(delta);
  }
  if (scratch.RegionIndexes.Count() == 0) return false;
  aFont.MergeVariation(scratch, aRecord);
  // The pair 0xFFFF/0xFFFF is OpenType's mark for no variation data, so it counts as nothing to
  // store.
  return !(aRecord.deltaSetOuterIndex == 0xFFFF && aRecord.deltaSetInnerIndex == 0xFFFF);
}

TOTGPOSValue TGPOSValueReader::Value(const TGPOSValueLayers& aLayers) {
  TOTGPOSValue value;
  if (aLayers.Count() == 0) return value;
  // What the layer means is worked out once and kept for as long as the values come from the same
  // feature set; another feature set has its own default master and enabled masters.
  if (!fResolved || fFont != aLayers.fFeatureSet) {
    fResolved = true;
    fFont = aLayers.fFeatureSet;
    fMaster = fLayer ? const_cast<TFontMaster*>(dynamic_cast<const TFontMaster*>(fLayer)) : nullptr;
    // No layer stands for the default master. A layer that is not a master is a free position in
    // the design space, and its value is interpolated from its tuple below.
    fAtMaster = !fLayer || fMaster;
    if (!fLayer) fMaster = aLayers.fFeatureSet->DefaultMaster();
    fMasterEnabled = fAtMaster && fMaster && aLayers.fFeatureSet->MasterEnabled(fMaster);
  }
  std::unique_ptr<TGPOSLayerInstance> instance;
  if (fAtMaster) {
    // Only an enabled master's stored value is taken directly. A disabled master, or one without a
    // value here, gets an interpolated value.
    if (fMasterEnabled)
      if (const auto* kept = aLayers.FindByLayer(fMaster)) {
        value.Assign(kept->fValue);
        return value;
      }
    instance = aLayers.InstanceNeededEx(fMaster);
  } else
    instance = aLayers.InstanceNeededEx(fLayer->GetTuple());
  value.Assign(instance->fLayer->fValue);
  return value;
}

TOTGPOSValue TAbstractGPOSLookupSub::ValueAtSegment(const TGPOSValueLayers& aLayers, const TScriptSegment& aSegment) {
  return ValueAtLayer(aLayers, aSegment.fLayerInstance);
}

TOTGPOSValue TAbstractGPOSLookupSub::ValueAtLayer(const TGPOSValueLayers& aLayers, const TBaseLayer* aLayer) {
  return TGPOSValueReader(aLayer).Value(aLayers);
}

// Classes are carried over by name, as glyph objects belong to one font. False does not always
// mean that aClass is null: if two of three glyphs exist here, aClass holds those two and the
// result is false.
bool TAbstractGPOSLookupSub::ImportClass(TOpenTypeFeatureSet& aFeatureSet, const TGlyphClass& aSource,
                                         TGlyphClass*& aClass) {
  TGlyphClassList& classes = aFeatureSet.fGlyphClasses;
  aClass = nullptr;
  if (aSource.IsSingleClass()) {
    if (aSource.Count() == 0) return false;
    return classes.ForceByGlyphName(aSource.Glyph(0) ? aSource.Font().GlyphName(aSource.Glyph(0)) : std::string(), aClass);
  }
  // A class that already has this name is used as it stands, and its glyphs are not compared with
  // the source.
  aClass = classes.GetClassByName(aSource.fName);
  if (aClass) return true;
  aClass = classes.ForceByName(aSource.fName);
  bool complete = true;
  for (const TGlyphContainer* g : aSource.fGlyphs) {
    TGlyphContainer* own = nullptr;
    if (aFeatureSet.fLayoutFont && aFeatureSet.fLayoutFont->GlyphByName(aSource.Font().GlyphName(g), own))
      aClass->AddGlyph(own);
    else
      complete = false;
  }
  return complete;
}

const ILayoutFont& TAbstractGPOSLookupSub::Font() const {
  if (!fFeatureSet || !fFeatureSet->fLayoutFont) RaiseError("Subtable without a font");
  return *fFeatureSet->fLayoutFont;
}

IGPOSValueFont* TAbstractGPOSLookupSub::ValueFont() const { return fFeatureSet ? fFeatureSet->fValueFont : nullptr; }

void TAbstractGPOSLookupSub::RequireValueFont() const {
  if (!ValueFont()) RaiseError("GPOS values cannot be read without a font to hold them");
}

// An id the font does not have becomes glyph 0, the .notdef glyph, so the caller still gets a
// class.
TGlyphClass* TAbstractGPOSLookupSub::SingleClassOfId(int aGlyphId) const {
  return fFeatureSet->fGlyphClasses.ForceByGlyphId(Font().ValidGlyphId(aGlyphId) ? aGlyphId : 0);
}

}  // namespace vf
