// fvar instance records; the first byte is the axis count (1 to 16), then
// the instance count and the record size as the fvar header gives them.
#include "fuzzinput.h"
#include "variation/varinstances.h"
#include "variationaxes.h"

VF_FUZZ_TARGET(fvar)(const uint8_t* aData, size_t aSize) {
  vf::fuzz::TFuzzInput in(aData, aSize);
  const int axisCount = 1 + in.Byte() % 16;
  const int instanceCount = in.Word(), recordSize = in.Word();
  vf::TReadOnlyMemoryStream s = in.Rest();
  return vf::fuzz::Read([&] {
    vf::TVariationAxes axes;
    vf::fuzz::MakeAxes(axes, axisCount);
    vf::TVarInstances instances(axes);
    instances.LoadFromFontStream(s, instanceCount, recordSize);
  });
}
