/*
 * Reads, edits and writes the gasp ranges, which tell a rasterizer how to render up to each size.
 * Loading and AddRange both go through Add, so the ascending order holds whatever order the input
 * had.
 */
#include "sfnt/gasptable.h"

#include <algorithm>

#include "fontdata/streamprimitives.h"
#include "sfnt/fonttables.h"

namespace vf {

TTableGasp::TTableGasp(const TTag& aTableTag) : TFontTable(aTableTag) { CheckTableTag(*this, TTag("gasp")); }

void TTableGasp::LoadFromStream(TStream& aStream) {
  // Parsing fills a copy that is assigned at the end, so a failed read leaves this table
  // unchanged.
  TTableGasp t(*this);
  t.FList.clear();
  ReadTableData(fTableTag, [&] {
    t.FVersion = ReadBigEndianWord(aStream);
    if (t.FVersion > 1) return;
    const int ranges = ReadBigEndianWord(aStream);
    // Each range takes 4 bytes, so 3 ranges need 12; checking first rejects a short table before
    // the loop.
    if (aStream.Remaining() < 4 * ranges) TStream::RaiseReadError();
    for (int i = 0; i < ranges; ++i) {
      const int maxPPEM = ReadBigEndianWord(aStream);
      t.AddRange(maxPPEM, ReadBigEndianWord(aStream));
    }
  });
  *this = t;
}

void TTableGasp::SaveToStream(TStream& aStream) const {
  const bool symmetric = std::any_of(FList.begin(), FList.end(), [](const TGaspRange& r) { return r.RangeGaspBehavior > 3; });
  WriteBigEndianWord(aStream, FVersion == 0 && symmetric ? 1 : FVersion);
  WriteBigEndianWord(aStream, static_cast<uint16_t>(FList.size()));
  for (const auto& r : FList) {
    WriteBigEndianWord(aStream, static_cast<uint16_t>(r.RangeMaxPPEM));
    WriteBigEndianWord(aStream, static_cast<uint16_t>(r.RangeGaspBehavior));
  }
}

void TTableGasp::Add(const TGaspRange& aValue) {
  // An equal maximum is not larger, so a new range lands after those with the same size.
  const auto at = std::find_if(FList.begin(), FList.end(),
                               [&](const TGaspRange& r) { return r.RangeMaxPPEM > aValue.RangeMaxPPEM; });
  FList.insert(at, aValue);
}

void TTableGasp::AddRange(int aRangeMaxPPEM, int aRangeGaspBehavior) {
  TGaspRange r;
  r.RangeMaxPPEM = aRangeMaxPPEM;
  r.RangeGaspBehavior = aRangeGaspBehavior;
  Add(r);
}

void TTableGasp::Remove(const TGaspRange& aGaspRange) {
  const auto at = std::find_if(FList.begin(), FList.end(), [&](const TGaspRange& r) {
    return r.RangeMaxPPEM == aGaspRange.RangeMaxPPEM && r.RangeGaspBehavior == aGaspRange.RangeGaspBehavior;
  });
  if (at != FList.end()) FList.erase(at);
}

void TTableGasp::SetSingleGrayRange() {
  FList.clear();
  FVersion = 0;
  // Behaviour 10 is above 3, so SaveToStream writes version 1 although FVersion stays 0.
  AddRange(0xFFFF, 10);
}

}  // namespace vf
