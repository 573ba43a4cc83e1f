// Shared by the variation tests that cut fields out of real font tables:
// big-endian fields of a table's bytes, and the axes of an fvar table.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "fontdata/streamprimitives.h"
#include "foundation/stream.h"
#include "variation/variationaxes.h"

namespace vf::test {

// The aSize-byte big-endian field at aPos; raises past the end.
inline uint32_t Be(const std::vector<uint8_t>& b, size_t aPos, int aSize) {
  if (aPos + static_cast<size_t>(aSize) > b.size()) throw std::runtime_error("table truncated");
  uint32_t v = 0;
  for (int i = 0; i < aSize; ++i) v = (v << 8) | b[aPos + static_cast<size_t>(i)];
  return v;
}

// The axes of an fvar table, and where its instance records start.
struct TFvarHeader {
  int fInstanceCount = 0, fInstanceSize = 0;
  int64_t fInstancesAt = 0;
};

inline TFvarHeader ReadAxes(TStream& aStream, TVariationAxes& aAxes) {
  ReadBigEndianCardinal(aStream);
  const int axesAt = ReadBigEndianWord(aStream);
  ReadBigEndianWord(aStream);
  const int axisCount = ReadBigEndianWord(aStream);
  const int axisSize = ReadBigEndianWord(aStream);
  TFvarHeader header;
  header.fInstanceCount = ReadBigEndianWord(aStream);
  header.fInstanceSize = ReadBigEndianWord(aStream);
  for (int i = 0; i < axisCount; ++i) {
    aStream.SetPosition(axesAt + int64_t{i} * axisSize);
    TVariationAxis& axis = aAxes.AddVariationAxis();
    axis.AxisTag = ReadTag(aStream);
    axis.minValue = ReadBigEndianFixed(aStream).ToDouble();
    axis.defaultValue = ReadBigEndianFixed(aStream).ToDouble();
    axis.maxValue = ReadBigEndianFixed(aStream).ToDouble();
    axis.axisHidden = ReadBigEndianWord(aStream) & 1;
    axis.axisNameID = ReadBigEndianWord(aStream);
  }
  aAxes.RebuildIds();
  header.fInstancesAt = axesAt + int64_t{axisCount} * axisSize;
  return header;
}

}  // namespace vf::test
