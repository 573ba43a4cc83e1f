// Whole naming tables.
#include "fontdata/namingtable.h"
#include "fuzzinput.h"

// Hands the whole input, with no leading byte to steer it, to one fresh TTableName.
VF_FUZZ_TARGET(namingtable)(const uint8_t* aData, size_t aSize) {
  vf::fuzz::TFuzzInput in(aData, aSize);
  vf::TReadOnlyMemoryStream s = in.Rest();
  return vf::fuzz::Read([&] {
    vf::TTableName name;
    name.LoadFromStream(s);
  });
}
