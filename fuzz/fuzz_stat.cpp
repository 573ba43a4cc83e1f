// Whole STAT tables; the first byte is the font's axis count (1 to 16).
#include "fuzzinput.h"
#include "variation/styleattributes.h"
#include "variationaxes.h"

VF_FUZZ_TARGET(stat)(const uint8_t* aData, size_t aSize) {
  vf::fuzz::TFuzzInput in(aData, aSize);
  const int axisCount = 1 + in.Byte() % 16;
  vf::TReadOnlyMemoryStream s = in.Rest();
  return vf::fuzz::Read([&] {
    vf::TVariationAxes axes;
    vf::fuzz::MakeAxes(axes, axisCount);
    vf::TStyleAttributes attributes(axes);
    attributes.LoadFromFontStream(s);
  });
}
