// The font's STAT axis values and master names, filled by the axis-value
// generator over the font's axes, instances, style attributes and masters.
#include "font/fontcontainer.h"
#include "variation/axisvaluegenerator.h"

namespace vf {

void TFontContainer::GenerateAxisValuesFromInstances() {
  TAxisValueGenerator(*fVariationAxes, *fVarInstances, *fStyleAttributes, *fFontMasters)
      .GenerateAxisValuesFromInstances();
}

void TFontContainer::GenerateDefaultAxisValues() {
  TAxisValueGenerator(*fVariationAxes, *fVarInstances, *fStyleAttributes, *fFontMasters).GenerateDefaultAxisValues();
}

void TFontContainer::ProcessFontMasters() {
  TAxisValueGenerator(*fVariationAxes, *fVarInstances, *fStyleAttributes, *fFontMasters).ProcessFontMasters();
}

}  // namespace vf
