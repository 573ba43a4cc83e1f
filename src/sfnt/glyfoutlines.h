// The simple glyphs of a glyf table left pending at open: a check of every
// record on all cores, and the source their element lists are read from on
// first use.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "outline/outlinebase.h"

namespace vf {

// What the check found of one glyph's record.
struct TGlyfRecordRead {
  // A simple glyph its glyf reader reads without a fault: it may stay pending.
  bool Pending = false;
  TPendingOutlineFacts Facts;
  int64_t InstructionsAt = 0;
  uint16_t InstructionLength = 0;
};

// Checks the records aData[aRanges[i].first, aRanges[i].second) of a glyf
// table of aSize bytes on all cores; an empty or out-of-table range is not
// pending. With aBoxes the boxes are worked out for the italic angle aAngle;
// without, they are left unknown.
std::vector<TGlyfRecordRead> CheckGlyfRecords(const uint8_t* aData, int64_t aSize,
                                              const std::vector<std::pair<int64_t, int64_t>>& aRanges, bool aBoxes,
                                              double aAngle);

// Reads pending outlines from a copy of the glyf table's bytes it keeps: item
// i is the simple record at offset Starts[i].
class TGlyfOutlineSource final : public TOutlineSource {
public:
  TGlyfOutlineSource(const uint8_t* aData, int64_t aSize, std::vector<int64_t> aStarts);
  void BuildOutline(int32_t aIndex, TOutlineElements& aTarget) const override;
  // The copy of the table's bytes, at the table's offsets.
  const uint8_t* Bytes() const { return fBytes.data(); }

private:
  std::vector<uint8_t> fBytes;
  std::vector<int64_t> fStarts;
};

}  // namespace vf
