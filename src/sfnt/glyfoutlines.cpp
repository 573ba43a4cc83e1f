#include "sfnt/glyfoutlines.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/parallel.h"
#include "outline/glyfrecords.h"

namespace vf {

namespace {

// The first component may give the composite aGlyph its metrics.
bool MayGiveMetrics(const TGlyfComposite& aScan, size_t aGlyph, const std::vector<int32_t>& aAdvanceWidths) {
  if (!aScan.FirstUsesMetrics || aScan.FirstMoved) return false;
  const size_t first = aScan.Glyphs.empty() ? aAdvanceWidths.size() : aScan.Glyphs[0];
  return aGlyph >= aAdvanceWidths.size() || first >= aAdvanceWidths.size() ||
         aAdvanceWidths[aGlyph] == aAdvanceWidths[first];
}

// A composite record read without a warning, its components all placed by
// offsets, each another glyph of the font.
bool PendingComposite(const TGlyfComposite& aScan, int64_t aEnd, size_t aGlyph, int32_t aGlyphCount) {
  if (!aScan.Whole || aScan.End > aEnd || aScan.PointMatched || aScan.RareScale) return false;
  return std::all_of(aScan.Glyphs.begin(), aScan.Glyphs.end(),
                     [&](uint16_t g) { return g < aGlyphCount && g != aGlyph; });
}

}  // namespace

std::vector<TGlyfRecordRead> CheckGlyfRecords(const uint8_t* aData, int64_t aSize,
                                              const std::vector<std::pair<int64_t, int64_t>>& aRanges, bool aBoxes,
                                              double aAngle, int32_t aGlyphCount,
                                              const std::vector<int32_t>& aAdvanceWidths) {
  std::vector<TGlyfRecordRead> reads(aRanges.size());
  // A run of glyphs reuses one check's contours and one look's list.
  struct TRunState {
    TGlyfRecordCheck Check;
    TGlyfComposite Scan;
  };
  ParallelForRuns(reads.size(), kOutlineGlyphsPerRun, [] { return TRunState(); },
                  [&](TRunState& state, size_t aBegin, size_t aEnd) {
    TGlyfRecordCheck& check = state.Check;
    TGlyfComposite& scan = state.Scan;
    for (size_t g = aBegin; g < aEnd; ++g) {
      const auto [start, end] = aRanges[g];
      if (end <= start || end > aSize) continue;
      TGlyfRecordRead& read = reads[g];
      if (ScanGlyfComposite(aData, aSize, start, scan)) {
        read.Components = scan.Glyphs;
        read.ComponentsLookedAt = scan.PointMatched || MayGiveMetrics(scan, g, aAdvanceWidths);
        if (aBoxes || read.ComponentsLookedAt || !PendingComposite(scan, end, g, aGlyphCount)) continue;
        read.Pending = true;
        read.Facts.Components = static_cast<int32_t>(scan.Glyphs.size());
        read.Facts.Angle = std::numeric_limits<double>::quiet_NaN();
        read.InstructionsAt = scan.InstructionsAt;
        read.InstructionLength = scan.InstructionLength;
        continue;
      }
      if (!check.Check(aData, aSize, start, end, aBoxes, aAngle)) continue;
      read.Pending = true;
      read.Facts = check.Facts;
      read.InstructionsAt = check.InstructionsAt;
      read.InstructionLength = check.InstructionLength;
    }
  }, 2);
  // The composites that a composite whose components the open looks at
  // uses, through other composites or not, are read at open.
  std::vector<size_t> stack;
  std::vector<bool> seen(reads.size(), false);
  for (const TGlyfRecordRead& read : reads)
    if (read.ComponentsLookedAt) stack.insert(stack.end(), read.Components.begin(), read.Components.end());
  while (!stack.empty()) {
    const size_t g = stack.back();
    stack.pop_back();
    if (g >= reads.size() || seen[g]) continue;
    seen[g] = true;
    TGlyfRecordRead& read = reads[g];
    if (read.Components.empty()) continue;
    read.Pending = false;
    stack.insert(stack.end(), read.Components.begin(), read.Components.end());
  }
  return reads;
}

TGlyfOutlineSource::TGlyfOutlineSource(const uint8_t* aData, int64_t aSize, std::vector<int64_t> aStarts,
                                       std::vector<uint32_t> aGlyphsAt, std::vector<TGlyphAccess*> aGlyphs)
    : fBytes(aData, aData + aSize),
      fStarts(std::move(aStarts)),
      fGlyphsAt(std::move(aGlyphsAt)),
      fGlyphs(std::move(aGlyphs)) {}

namespace {

bool IsComposite(const std::vector<uint8_t>& aBytes, int64_t aStart) {
  const size_t at = static_cast<size_t>(aStart);
  return aStart >= 0 && at + 1 < aBytes.size() && aBytes[at] == 0xFF && aBytes[at + 1] == 0xFF;
}

}  // namespace

void TGlyfOutlineSource::BuildOutline(int32_t aIndex, TOutlineElements& aTarget) const {
  const int64_t start = fStarts[static_cast<size_t>(aIndex)], size = static_cast<int64_t>(fBytes.size());
  if (IsComposite(fBytes, start))
    ReadGlyfComponents(fBytes.data(), size, start, ComponentGlyphs(aIndex), aTarget);
  else
    ReadSimpleGlyfContours(fBytes.data(), size, start, aTarget);
}

bool TGlyfOutlineSource::FirstComponent(int32_t aIndex, TCompositeMember& aMember) const {
  const int64_t start = fStarts[static_cast<size_t>(aIndex)];
  if (!IsComposite(fBytes, start)) return false;
  ReadGlyfFirstComponent(fBytes.data(), static_cast<int64_t>(fBytes.size()), start, ComponentGlyphs(aIndex), aMember);
  return true;
}

std::span<TGlyphAccess* const> TGlyfOutlineSource::ComponentGlyphs(int32_t aIndex) const {
  const size_t i = static_cast<size_t>(aIndex);
  if (i + 1 >= fGlyphsAt.size()) return {};
  return std::span<TGlyphAccess* const>(fGlyphs.data() + fGlyphsAt[i], fGlyphsAt[i + 1] - fGlyphsAt[i]);
}

}  // namespace vf
