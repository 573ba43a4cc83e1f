// Whole cmap tables, every record and subtable format.
#include "fuzzinput.h"
#include "sfnt/cmaptable.h"

VF_FUZZ_TARGET(cmap)(const uint8_t* aData, size_t aSize) {
  vf::fuzz::TFuzzInput in(aData, aSize);
  vf::TReadOnlyMemoryStream s = in.Rest();
  return vf::fuzz::Read([&] {
    vf::TTableCmap cmap;
    cmap.LoadFromStream(s);
  });
}
