// Every snapping of the glyph editor on, for the benchmarks that drive the
// controller: the layer's points, 20 horizontal guidelines aGuidelineStep
// units apart and the grid.
#pragma once

#include "project/gridsettings.h"
#include "project/guidelinesettings.h"
#include "project/vellumforgeproject.h"

namespace vf {

inline void BenchSnapEverywhere(TVellumforgeProject& aProject, double aGuidelineStep) {
  aProject.SetElementsSnapTo(true);
  aProject.GuideLines().SetShowGuideLines(true);
  aProject.GuideLines().SetSnapGuideLines(true);
  for (int i = 0; i < 20; ++i) aProject.GuideLines().GuidelinesHorizontal().Add(i * aGuidelineStep);
  aProject.Grid().SetVisible(true);
  aProject.Grid().SetSnapToGrid(true);
}

}  // namespace vf
