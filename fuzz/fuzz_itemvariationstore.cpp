// Item variation stores (of HVAR, VVAR, MVAR, GDEF); the first byte is the
// font's axis count.
#include "fuzzinput.h"
#include "variation/itemvariationstore.h"

VF_FUZZ_TARGET(itemvariationstore)(const uint8_t* aData, size_t aSize) {
  vf::fuzz::TFuzzInput in(aData, aSize);
  const int axisCount = in.Byte() % 17;
  vf::TReadOnlyMemoryStream s = in.Rest();
  return vf::fuzz::Read([&] {
    vf::TItemVariationStore store;
    store.LoadFromStream(s, axisCount);
  });
}
