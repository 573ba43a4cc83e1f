// TTableGasp: the gasp ranges, kept in ascending order of their largest size.
#pragma once

#include <cstdint>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "fontdata/fonttable.h"

namespace vf {

class TTableGasp : public TFontTable {
public:
  explicit TTableGasp(const TTag& aTableTag = TTag("gasp"));
  // A version other than 0 and 1 gives no ranges.
  void LoadFromStream(TStream& aStream) override;
  // Version 0 becomes 1 when a range uses the symmetric flags (above 3).
  void SaveToStream(TStream& aStream) const override;

  // Inserts before the first range with a larger maximum size.
  void Add(const TGaspRange& aValue);
  void AddRange(int aRangeMaxPPEM, int aRangeGaspBehavior);
  void Delete(int aIndex) { FList.erase(FList.begin() + aIndex); }
  void Remove(const TGaspRange& aGaspRange);
  const TGaspRange& Get(int aIndex) const { return FList.at(static_cast<size_t>(aIndex)); }
  int Count() const { return static_cast<int>(FList.size()); }
  void Clear() { FList.clear(); }
  // One range up to 0xFFFF with gray-scale rendering and symmetric smoothing.
  void SetSingleGrayRange();

  uint16_t FVersion = 0;
  std::vector<TGaspRange> FList;
};

}  // namespace vf
