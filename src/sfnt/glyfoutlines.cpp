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

// Both advance widths MayGiveMetrics compares are known.
bool WidthsKnown(const TGlyfComposite& aScan, size_t aGlyph, const std::vector<int32_t>& aAdvanceWidths) {
  return !aScan.Glyphs.empty() && aGlyph < aAdvanceWidths.size() && aScan.Glyphs[0] < aAdvanceWidths.size();
}

// Glyph aGlyph certainly has a contour of more than two points: a simple
// record with more points than twice its contours, or a composite with such
// a component. (Not knowing, the answer is no.)
bool HasBox(const std::vector<TGlyfRecordRead>& aReads, size_t aGlyph) {
  const auto simpleBox = [&](size_t g) {
    if (g >= aReads.size()) return false;
    const TGlyfRecordRead& read = aReads[g];
    return read.Pending && read.Components.empty() && read.Facts.Contours > 0 &&
           read.Facts.Points > 2 * static_cast<int64_t>(read.Facts.Contours);
  };
  if (aGlyph >= aReads.size()) return false;
  if (aReads[aGlyph].Components.empty()) return simpleBox(aGlyph);
  const std::vector<uint16_t>& components = aReads[aGlyph].Components;
  return std::any_of(components.begin(), components.end(), simpleBox);
}

// Each component of composite aGlyph is a glyph of paths alone or a
// composite of such glyphs that stays pending, and there are few of the
// second kind: what the open asks of a pending composite that takes its
// metrics from its first component walks every glyph its components reach,
// so those walks stay short however the composites below it are chained,
// and none of them meets a composite read at open.
bool ComponentsStayShallowAndPending(const std::vector<TGlyfRecordRead>& aReads, size_t aGlyph) {
  constexpr size_t kMostNested = 64;
  const auto simple = [&](size_t g) { return g >= aReads.size() || aReads[g].Components.empty(); };
  size_t nested = 0;
  for (const uint16_t c : aReads[aGlyph].Components) {
    if (simple(c)) continue;
    const std::vector<uint16_t>& inner = aReads[c].Components;
    nested += inner.size();
    if (!aReads[c].Pending || nested > kMostNested || !std::all_of(inner.begin(), inner.end(), simple)) return false;
  }
  return true;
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
                                              const std::vector<int32_t>& aAdvanceWidths,
                                              bool aBaseMetricsPending) {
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
        const bool gives = MayGiveMetrics(scan, g, aAdvanceWidths);
        const bool pending = !aBoxes && PendingComposite(scan, end, g, aGlyphCount);
        read.ComponentsLookedAt =
            scan.PointMatched || (gives && !(pending && aBaseMetricsPending && WidthsKnown(scan, g, aAdvanceWidths)));
        if (read.ComponentsLookedAt || !pending) continue;
        read.Pending = true;
        read.MayTakeBaseMetrics = gives;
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
  // uses, through other composites or not, are read at open; a composite
  // kept pending that may take its metrics from its first component is read
  // at open too (its components looked at) when that glyph may have no box,
  // or when its components nest deeper or reach a composite read at open
  // (ComponentsStayShallowAndPending), which may read others at open in turn. After a few rounds the rest are read at
  // open as well, which reads no more.
  constexpr int kRounds = 8;
  std::vector<size_t> stack;
  std::vector<bool> seen(reads.size(), false);
  const bool candidates =
      std::any_of(reads.begin(), reads.end(), [](const TGlyfRecordRead& r) { return r.MayTakeBaseMetrics; });
  for (int round = 0;; ++round) {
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
      read.ComponentsLookedAt = read.ComponentsLookedAt || read.MayTakeBaseMetrics;
      stack.insert(stack.end(), read.Components.begin(), read.Components.end());
    }
    if (!candidates) break;
    bool more = false;
    for (size_t g = 0; g < reads.size(); ++g) {
      TGlyfRecordRead& read = reads[g];
      if (!read.Pending || !read.MayTakeBaseMetrics) continue;
      if (round < kRounds && HasBox(reads, read.Components[0]) && ComponentsStayShallowAndPending(reads, g)) continue;
      read.Pending = false;
      read.ComponentsLookedAt = true;
      more = true;
    }
    if (!more) break;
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
