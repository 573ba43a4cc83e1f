// avar segment maps, one per axis; the first byte is the axis count (1 to 16).
#include "fuzzinput.h"
#include "variationaxes.h"

VF_FUZZ_TARGET(avar)(const uint8_t* aData, size_t aSize) {
  vf::fuzz::TFuzzInput in(aData, aSize);
  const int axisCount = 1 + in.Byte() % 16;
  vf::TReadOnlyMemoryStream s = in.Rest();
  return vf::fuzz::Read([&] {
    vf::TVariationAxes axes;
    vf::fuzz::MakeAxes(axes, axisCount);
    for (int i = 0; i < axisCount; ++i) axes[i].LoadValueMapsFromStream(s);
  });
}
