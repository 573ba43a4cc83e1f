// TAbstractGPOSLookup and TAbstractGPOSLookupSub: the common ancestors of the
// GPOS lookup kinds, and the writer of the GPOS value records that every
// positioning subtable shares.
//
// In this program the four device bits of a ValueFormat never mean hinting
// device tables on writing: a device bit is set for a field that differs
// between masters (TGPOSValueLayers::GetValueFormats), and its offset points
// to a VariationIndex table whose deltas go into the font's item variation
// store. Reading goes through TGPOSValueLayers::ReadValueRecord.
#pragma once

#include <cstdint>
#include <vector>

#include "fontdata/gposvalues.h"
#include "layout/featuresetlookup.h"
#include "layout/lookups/subtablestream.h"

namespace vf {

class TTableOptimizer;
class TOpenTypeCoverageTable;
class ILayoutFont;

class TAbstractGPOSLookup : public TAbstractFeatureSetLookup {
public:
  using TAbstractFeatureSetLookup::TAbstractFeatureSetLookup;
};

class TAbstractGPOSLookupSub : public TAbstractFeatureSetLookupSub {
public:
  using TAbstractFeatureSetLookupSub::TAbstractFeatureSetLookupSub;

  // One ValueRecord of the format for a per-master value: the default
  // master's fields, then for every set device bit the offset of the
  // field's VariationIndex table (0 when no delta is non-zero).
  void WriteValueRecord(TStream& aStream, TValueFormats aValueFormat, TTableOptimizer& aOptimizer,
                        const TGPOSValueLayers& aLayers);
  // The four plain fields whose bits are set, in bit order.
  static void WriteValueFields(TStream& aStream, TValueFormats aValueFormat, const TOTGPOSValue& aValue);
  // A zero word for every set bit of the eight format bits.
  static void WriteEmptyValueRecord(TStream& aStream, TValueFormats aValueFormat);
  // The deltas of one field (its device member) stored in the font's item
  // variation store; the offset to write, 0 when no delta is non-zero.
  uint16_t StoreValueVariation(TStream& aStream, TValueFormat aField, TTableOptimizer& aOptimizer,
                               IGPOSValueFont& aFont, const IGPOSValueInterpolator& aInterpolator);

  // The value of the layers at a layer (a master or a location);
  // nullptr: the default master.
  static TOTGPOSValue ValueAtLayer(const TGPOSValueLayers& aLayers, const TBaseLayer* aLayer);
  // The value of the layers where the segment is shaped.
  static TOTGPOSValue ValueAtSegment(const TGPOSValueLayers& aLayers, const TScriptSegment& aSegment);
  // The class of this feature set that takes the values of another font's
  // class: for a single class the single class of the glyph of the same
  // name; otherwise the class of the same name, created with the glyphs of
  // the same names when missing. False when a glyph is missing (a created
  // class stays).
  static bool ImportClass(TOpenTypeFeatureSet& aFeatureSet, const TGlyphClass& aSource, TGlyphClass*& aClass);

protected:
  const ILayoutFont& Font() const;
  IGPOSValueFont* ValueFont() const;

  // The single class of a glyph index; glyph 0 for an index the font lacks.
  TGlyphClass* SingleClassOfId(int aGlyphId) const;
};

// The GPOS lookup classes of this library register with the feature set.
void RegisterGPOSLookups();

}  // namespace vf
