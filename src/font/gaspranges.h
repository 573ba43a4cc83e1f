// The gasp ranges of a font: ppem limits with their rendering behaviour,
// exchanged with the masters' gasp metrics and kept in the project.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "fontdata/fontdatatypes.h"

namespace vf {

class TStream;
class TVariationMetrics;

class TGaspRanges {
public:
  // The masters keep this many gasp limits.
  static constexpr int kMetricsCount = 10;

  int Count() const { return static_cast<int>(fItems.size()); }
  // Raises EArgumentOutOfRangeException outside 0..Count()-1.
  TGaspRange& Items(int aIndex) const;
  TGaspRange& operator[](int aIndex) const { return Items(aIndex); }
  void Clear() { fItems.clear(); }
  void Delete(int aIndex);

  TGaspRange& AddGaspRange(int32_t aRangeMaxPPEM, int32_t aRangeGaspBehavior);
  void Assign(const TGaspRanges& aSource);
  // Three ranges: a small limit by weight (9, 8 from 400, 7 from 700) with
  // behaviour 10, then 17 with 5, then 0xFFFF with 15.
  void Generate(int32_t aWeight);
  // The first ten limits from, or into, a master's metrics.
  void ProcessMetrics(const TVariationMetrics& aMetrics);
  void UpdateMetrics(TVariationMetrics& aMetrics) const;
  void RebuildIds();
  // Ascending limits; equal limits keep their order.
  void SortRangesByLimit();
  void ClearSelection();

  // Version 1 and the count as 32-bit little-endian, then limit and
  // behaviour per range as 16-bit big-endian.
  void SaveToStream(TStream& aStream) const;
  // Replaces the list; a count beyond the remaining data raises EReadError
  // and leaves the list as it was.
  void LoadFromStream(TStream& aStream);

private:
  std::vector<std::unique_ptr<TGaspRange>> fItems;
};

}  // namespace vf
