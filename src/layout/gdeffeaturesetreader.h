// TGDEFOpenTypeFeatureSetReader: a font's GDEF table (versions 1.0 to 1.3)
// read into the font model before GSUB and GPOS. Glyph classes become the
// glyphs' OpenType glyph types; ligature carets become the x of anchors of
// the anchor class "caret", one per component, in the default master and
// in the masters of the variation regions their device tables name; mark
// attachment classes and mark glyph sets become glyph classes of the
// feature set, listed in fAttachClasses (entry k: class value k, entry 0
// the empty class) and fFilterClasses (entry k: set k), where the GSUB and
// GPOS reader looks them up by index; the item variation store goes to the
// font's store.
//
// Errors: data that cannot be read raises FontException (or the error of
// the primitive that refused it), except inside the glyph class definition,
// where a class that cannot be applied costs only itself. Every count and
// offset is checked against the table's bytes before it is used, and the
// carets and mark set glyphs taken are bounded by eight per table byte plus
// a fixed allowance, so that shared offsets cannot multiply the work.
// Mark attachment classes above 255 (which no lookup flag can name) and
// mark glyph sets beyond the first 512 are left out with a warning.
#pragma once

#include <cstdint>

#include "foundation/objectex.h"

namespace vf {

class TStream;
class TOpenTypeFeatureSet;

class TGDEFOpenTypeFeatureSetReader : public TObjectEx {
public:
  explicit TGDEFOpenTypeFeatureSetReader(TOpenTypeFeatureSet* aFeatureSet) : fFeatureSet(aFeatureSet) {}

  TExceptionClass ExceptionClass() const override;

  TOpenTypeFeatureSet* fFeatureSet;

  // Reads the table that begins at the stream's position.
  void LoadFromStream(TStream& aStream);

private:
  void ReadGlyphClassDef(TStream& aStream);
  void ReadItemVariationStore(TStream& aStream);
  void ReadLigCaretList(TStream& aStream);
  void ReadCaretValue(TStream& aStream, int aGlyph, int aComponent);
  void ReadMarkAttachClassDef(TStream& aStream);
  void ReadMarkGlyphSets(TStream& aStream);
  // aBytes bytes at aAt must lie in the table; positions the stream there.
  void Need(TStream& aStream, int64_t aAt, int64_t aBytes, const char* aWhat);
  void Spend(int64_t aUnits, const char* aWhat);

  int64_t fBudget = 0;
};

}  // namespace vf
