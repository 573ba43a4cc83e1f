// The glyphs of a glyf table left pending at open: a check of every record
// on all cores, and the source their element lists are read from on first
// use.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "outline/outlinebase.h"

namespace vf {

// What the check found of one glyph's record.
struct TGlyfRecordRead {
  // A simple glyph its glyf reader reads without a fault, or a composite
  // glyph it reads without a warning whose components are all placed by
  // offsets: it may stay pending.
  bool Pending = false;
  TPendingOutlineFacts Facts;
  int64_t InstructionsAt = 0;
  uint16_t InstructionLength = 0;
  // A composite record: the glyph indexes of its components, and whether
  // the open looks at their outlines: to place a component by matching
  // points, or to measure the metrics the first component may give it.
  std::vector<uint16_t> Components;
  bool ComponentsLookedAt = false;
  // A pending composite whose first component may give it its metrics.
  bool MayTakeBaseMetrics = false;
};

// Checks the records aData[aRanges[i].first, aRanges[i].second) of a glyf
// table of aSize bytes on all cores; an empty or out-of-table range is not
// pending. With aBoxes the boxes are worked out for the italic angle aAngle;
// without, they are left unknown. A composite record may stay pending only
// without aBoxes, when each of its components refers to another glyph of
// the font's aGlyphCount, when its first component cannot give it its
// metrics, and when no composite whose components the open looks at uses it
// (through other glyphs or not): a placement by matching points is worked
// out against the glyphs connected so far, and the metrics a component
// gives are measured on its box. A first component that takes its glyph's
// metrics gives them unless it is moved or its glyph's advance width in
// aAdvanceWidths (by glyph, as far as known) differs from the composite's.
// With aBaseMetricsPending such a composite may stay pending all the same
// (MayTakeBaseMetrics) when both advance widths are known, its first
// component's glyph has a box, its components are glyphs of paths alone or
// composites of such glyphs, and every composite its components reach
// stays pending: measured at open, the metrics it takes are the ones it was
// read with.
std::vector<TGlyfRecordRead> CheckGlyfRecords(const uint8_t* aData, int64_t aSize,
                                              const std::vector<std::pair<int64_t, int64_t>>& aRanges, bool aBoxes,
                                              double aAngle, int32_t aGlyphCount,
                                              const std::vector<int32_t>& aAdvanceWidths,
                                              bool aBaseMetricsPending = false);

// Reads pending outlines from a copy of the glyf table's bytes it keeps: item
// i is the record at offset Starts[i]; the components of a pending composite
// i are connected to Glyphs[GlyphsAt[i], GlyphsAt[i + 1]), the glyphs their
// indexes named at open (GlyphsAt is empty when no composite is pending).
class TGlyfOutlineSource final : public TOutlineSource {
public:
  TGlyfOutlineSource(const uint8_t* aData, int64_t aSize, std::vector<int64_t> aStarts,
                     std::vector<uint32_t> aGlyphsAt, std::vector<TGlyphAccess*> aGlyphs);
  void BuildOutline(int32_t aIndex, TOutlineElements& aTarget) const override;
  std::span<TGlyphAccess* const> ComponentGlyphs(int32_t aIndex) const override;
  bool FirstComponent(int32_t aIndex, TCompositeMember& aMember) const override;
  // The copy of the table's bytes, at the table's offsets.
  const uint8_t* Bytes() const { return fBytes.data(); }

private:
  std::vector<uint8_t> fBytes;
  std::vector<int64_t> fStarts;
  std::vector<uint32_t> fGlyphsAt;
  std::vector<TGlyphAccess*> fGlyphs;
};

}  // namespace vf
