// Building contours from short point lists in tests, and comparing drawn shapes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "geometry/contour.h"

namespace vf::test {

struct TPt {
  double X, Y;
  bool On = true;
};

inline void Fill(TContour& c, const std::vector<TPt>& aPoints) {
  for (const TPt& p : aPoints) c.AddNewPointDouble(p.X, p.Y, p.On);
}

// The largest distance from points sampled densely along one outline to the
// other outline (both ways).
double ShapeDistance(const TContour& a, const TContour& b);

// A selection that records what the contour checks add.
class TTestPointSelection : public IPointSelection {
public:
  void Clear() override { Items.clear(); }
  void AddSelection(int32_t aElementIndex, int32_t aPointIndex) override;
  void SortByIndex() override;
  int32_t Count() const override { return static_cast<int32_t>(Items.size()); }
  int32_t PointIndex(int32_t aItem) const override { return Items[aItem].second; }
  std::vector<int32_t> Points() const;
  std::vector<std::pair<int32_t, int32_t>> Items;
};

// One contour of a real glyph with the sign of its area as fontTools' pens
// give it: '+' counter-clockwise, '-' clockwise, '0' no area.
struct TPeerContour {
  char Sign = '0';
  std::unique_ptr<TContour> Contour;
  bool Clockwise() const { return Sign == '-'; }
};

// Every contour of DejaVu Sans (quadratic), dumped by fontTools through
// tests/fixtures/geometry_dejavu_contours.py; empty when the font is missing.
std::vector<TPeerContour> DejaVuPeerContours();

}  // namespace vf::test
