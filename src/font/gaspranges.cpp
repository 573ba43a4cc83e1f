/*
 * Holds the ranges as owned objects in list order and exchanges their limits with a master's
 * metrics by position. Adding appends without sorting, so a caller that needs ascending limits
 * runs SortRangesByLimit itself. A range's Index is set when it is added and can go stale after a
 * deletion or a sort until RebuildIds runs.
 */
#include "font/gaspranges.h"

#include <algorithm>

#include "fontdata/streamprimitives.h"
#include "foundation/exceptions.h"
#include "variation/variationmetrics.h"

namespace vf {

TGaspRange& TGaspRanges::Items(int aIndex) const {
  if (aIndex < 0 || aIndex >= Count())
    throw EArgumentOutOfRangeException("Gasp range index out of range (" + std::to_string(aIndex) + ")");
  return *fItems[static_cast<size_t>(aIndex)];
}

void TGaspRanges::Delete(int aIndex) {
  // Called for its range check alone, so a bad index throws before the erase.
  Items(aIndex);
  fItems.erase(fItems.begin() + aIndex);
}

TGaspRange& TGaspRanges::AddGaspRange(int32_t aRangeMaxPPEM, int32_t aRangeGaspBehavior) {
  auto range = std::make_unique<TGaspRange>();
  range->Index = Count();
  range->RangeMaxPPEM = aRangeMaxPPEM;
  range->RangeGaspBehavior = aRangeGaspBehavior;
  fItems.push_back(std::move(range));
  return *fItems.back();
}

void TGaspRanges::Assign(const TGaspRanges& aSource) {
  if (&aSource == this) return;
  Clear();
  for (const auto& r : aSource.fItems) AddGaspRange(r->RangeMaxPPEM, r->RangeGaspBehavior);
}

void TGaspRanges::Generate(int32_t aWeight) {
  Clear();
  AddGaspRange(aWeight < 400 ? 9 : aWeight < 700 ? 8 : 7, 10);
  AddGaspRange(17, 5);
  AddGaspRange(0xFFFF, 15);
}

void TGaspRanges::ProcessMetrics(const TVariationMetrics& aMetrics) {
  // Stops at the shorter of the two: 3 ranges take 3 limits, while of 12 ranges the last 2 keep
  // theirs.
  for (int i = 0; i < std::min(Count(), kMetricsCount); ++i) Items(i).RangeMaxPPEM = aMetrics.GetGasp(i);
}

void TGaspRanges::UpdateMetrics(TVariationMetrics& aMetrics) const {
  for (int i = 0; i < std::min(Count(), kMetricsCount); ++i) aMetrics.SetGasp(i, Items(i).RangeMaxPPEM);
}

void TGaspRanges::RebuildIds() {
  for (int i = 0; i < Count(); ++i) Items(i).Index = i;
}

void TGaspRanges::SortRangesByLimit() {
  // std::sort is not stable, so the fresh indexes break ties between equal limits.
  RebuildIds();
  std::sort(fItems.begin(), fItems.end(), [](const auto& a, const auto& b) {
    return a->RangeMaxPPEM != b->RangeMaxPPEM ? a->RangeMaxPPEM < b->RangeMaxPPEM : a->Index < b->Index;
  });
}

void TGaspRanges::ClearSelection() {
  for (auto& r : fItems) r->Selected = false;
}

void TGaspRanges::SaveToStream(TStream& aStream) const {
  WriteInteger(aStream, 1);
  WriteInteger(aStream, Count());
  for (const auto& r : fItems) {
    WriteBigEndianWord(aStream, static_cast<uint16_t>(r->RangeMaxPPEM));
    WriteBigEndianWord(aStream, static_cast<uint16_t>(r->RangeGaspBehavior));
  }
}

void TGaspRanges::LoadFromStream(TStream& aStream) {
  const int64_t start = aStream.Position();
  ReadInteger(aStream);
  const int32_t count = ReadInteger(aStream);
  // Each range takes 4 bytes, so a count of 3 needs 12; the 64-bit product cannot overflow for a
  // huge count. On failure the position goes back to before the version.
  if (count < 0 || static_cast<int64_t>(count) * 4 > aStream.Remaining()) {
    aStream.SetPosition(start);
    TStream::RaiseReadError();
  }
  TGaspRanges ranges;
  for (int32_t i = 0; i < count; ++i) {
    // Read in a statement of its own, since C++ does not fix the order in which call arguments are
    // evaluated.
    const uint16_t limit = ReadBigEndianWord(aStream);
    ranges.AddGaspRange(limit, ReadBigEndianWord(aStream));
  }
  fItems = std::move(ranges.fItems);
}

}  // namespace vf
