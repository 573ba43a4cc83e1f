// The points of a layer's contours, element by element, for comparing two
// outlines point for point (components are passed over).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "geometry/contour.h"
#include "outline/glyphlayer.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"

namespace vf::test {

inline std::vector<std::vector<std::pair<double, double>>> LayerContourPoints(TGlyphLayerMaster& aLayer) {
  std::vector<std::vector<std::pair<double, double>>> contours;
  TOutlineElements& elements = aLayer.Outline().Elements();
  for (int32_t e = 0; e < elements.Count(); ++e) {
    auto* path = dynamic_cast<TOutlinePath*>(elements.Items(e));
    if (!path) continue;
    auto& points = contours.emplace_back();
    for (int32_t p = 0; p < path->Contour().Count(); ++p)
      points.emplace_back(path->Contour().Items(p)->Coordinate.X, path->Contour().Items(p)->Coordinate.Y);
  }
  return contours;
}

}  // namespace vf::test
