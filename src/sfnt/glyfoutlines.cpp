#include "sfnt/glyfoutlines.h"

#include <algorithm>

#include "foundation/parallel.h"
#include "outline/glyfrecords.h"

namespace vf {

std::vector<TGlyfRecordRead> CheckGlyfRecords(const uint8_t* aData, int64_t aSize,
                                              const std::vector<std::pair<int64_t, int64_t>>& aRanges, bool aBoxes,
                                              double aAngle) {
  std::vector<TGlyfRecordRead> reads(aRanges.size());
  ParallelForRuns(reads.size(), kOutlineGlyphsPerRun, [] { return TGlyfRecordCheck(); },
                  [&](TGlyfRecordCheck& check, size_t aBegin, size_t aEnd) {
    for (size_t g = aBegin; g < aEnd; ++g) {
      const auto [start, end] = aRanges[g];
      if (end <= start || end > aSize) continue;
      TGlyfRecordRead& read = reads[g];
      if (!check.Check(aData, aSize, start, end, aBoxes, aAngle)) continue;
      read.Pending = true;
      read.Facts = check.Facts;
      read.InstructionsAt = check.InstructionsAt;
      read.InstructionLength = check.InstructionLength;
    }
  }, 2);
  return reads;
}

TGlyfOutlineSource::TGlyfOutlineSource(const uint8_t* aData, int64_t aSize, std::vector<int64_t> aStarts)
    : fBytes(aData, aData + aSize), fStarts(std::move(aStarts)) {}

void TGlyfOutlineSource::BuildOutline(int32_t aIndex, TOutlineElements& aTarget) const {
  ReadSimpleGlyfContours(fBytes.data(), static_cast<int64_t>(fBytes.size()), fStarts[static_cast<size_t>(aIndex)],
                         aTarget);
}

}  // namespace vf
