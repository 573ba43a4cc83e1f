// TVarImporter: the variation tables of a font file (fvar, avar, gvar, STAT,
// MVAR, HVAR, VVAR) read into the variable-font model of a font container:
// axes with their value maps, named instances, style attributes, masters at
// every location the glyph variations use, per-master font metrics and
// per-master glyph layers generated from the gvar deltas.
//
// The importer calls, in this order: LoadFromStreamFvar right after the
// font-wide values; LoadFromStreamGvar, Avar, STAT and MVAR once the
// outlines and per-glyph metrics exist; InstantiateMasters; and HVAR and
// VVAR only for CFF2 outlines (TrueType fonts vary their metrics through
// the gvar phantom points).
//
// Every stream is the table's own bytes, positioned at the table start.
// Each count and offset is checked against the table's size before it is
// used; a read past the end raises FontException "The <tag> table is cut
// short.". Work stays within the table's bytes and the glyph count: gvar
// reads each glyph's data from a window of exactly its own bytes, and a
// delta-set index map reads at most one entry per glyph.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/objectex.h"
#include "variation/itemvariationstore.h"
#include "variation/tuplevariations.h"

namespace vf {

class TFontContainer;
class TStream;

class EVARException : public Exception {
  using Exception::Exception;
};

// (outer, inner) per glyph of a DeltaSetIndexMap (formats 0 and 1) at the
// stream's position; glyphs past the map's entries repeat its last entry
// ((0, 0) for an empty map).
std::vector<std::pair<int, int>> ReadDeltaSetIndexMap(TStream& aStream, int aGlyphCount);

class TVarImporter : public TObjectEx {
public:
  explicit TVarImporter(TFontContainer& aFontContainer) : fFontContainer(aFontContainer) {}
  std::string ClassName() const override { return "TVarImporter"; }
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<EVARException>(); }

  // Axes (used, the first selected) and named instances in user values.
  void LoadFromStreamFvar(TStream& aStream);
  // One header list per glyph. Glyph data past the table's end raises "The
  // gvar table is cut short."; data that cannot be read within its own
  // bytes raises an error that names the glyph.
  void LoadFromStreamGvar(TStream& aStream);
  // Segment maps of major version 1 onto the axes in order; other versions
  // are ignored.
  void LoadFromStreamAvar(TStream& aStream);
  // Major version 1 only.
  void LoadFromStreamSTAT(TStream& aStream);
  void LoadFromStreamMVAR(TStream& aStream);
  // Instances to design space, masters at every tuple the glyph variations
  // name, MVAR deltas on the primary masters, and each glyph's layers.
  void InstantiateMasters();
  void LoadFromStreamHVAR(TStream& aStream);
  void LoadFromStreamVVAR(TStream& aStream);

  const TGlyphVariations& GlyphVariations() const { return fGlyphVariations; }

private:
  enum class TMetricKind : uint8_t { mkAdvanceWidth, mkAdvanceHeight, mkVerticalOrigin };
  void ApplyMetricDeltas(const TItemVariationStore& aStore, const std::vector<std::pair<int, int>>& aMap,
                         TMetricKind aKind);
  void ApplyMetricMap(TStream& aStream, const TItemVariationStore& aStore, uint32_t aMapOffset, TMetricKind aKind,
                      const char* aMissingMessage);

  TFontContainer& fFontContainer;
  TGlyphVariations fGlyphVariations;
  TMVValueRecords fValueRecords;
  TItemVariationStore fItemVariationStore;
};

}  // namespace vf
