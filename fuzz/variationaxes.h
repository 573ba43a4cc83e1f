// The axes a variation table is read against: aCount axes from 100 to 900
// with the default at 400.
#pragma once

#include <string>

#include "variation/variationaxes.h"

namespace vf::fuzz {

inline void MakeAxes(TVariationAxes& aAxes, int aCount) {
  for (int i = 0; i < aCount; ++i) {
    TVariationAxis& axis = aAxes.AddVariationAxis();
    const std::string tag = "ax" + std::to_string(10 + i);
    axis.AxisTag = TTag(tag);
    axis.minValue = 100, axis.defaultValue = 400, axis.maxValue = 900;
  }
  aAxes.RebuildIds();
}

}  // namespace vf::fuzz
