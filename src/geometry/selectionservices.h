// What the contour checks use of the selection lists of a glyph layer
// (TPointSelection, TContourSelection). The lists belong to the glyph-layer
// model, which sits above this library and implements these interfaces; the
// contour code only holds a reference (which may be absent: then nothing is
// recorded), empties them, adds items and sorts them.
#pragma once

#include <cstdint>

namespace vf {

class IPointSelection {
public:
  virtual ~IPointSelection() = default;
  virtual void Clear() = 0;
  // Adds (element index, point index) unless that pair is already selected.
  virtual void AddSelection(int32_t aElementIndex, int32_t aPointIndex) = 0;
  // Ascending by element index, then by point index.
  virtual void SortByIndex() = 0;
  virtual int32_t Count() const = 0;
  virtual int32_t PointIndex(int32_t aItem) const = 0;
};

class IContourSelection {
public:
  virtual ~IContourSelection() = default;
  // Adds the contour index unless it is already selected.
  virtual void AddSelection(int32_t aContourIndex) = 0;
};

}  // namespace vf
