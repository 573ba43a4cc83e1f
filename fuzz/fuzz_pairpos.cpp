// GPOS pair positioning subtables (formats 1 and 2).
#include "fuzzinput.h"
#include "layoutsubtable.h"

// Fixes the lookup type at 2, so the whole input is the subtable and no byte selects.
VF_FUZZ_TARGET(pairpos)(const uint8_t* aData, size_t aSize) {
  vf::fuzz::TFuzzInput in(aData, aSize);
  vf::TReadOnlyMemoryStream s = in.Rest();
  return vf::fuzz::Read([&] { vf::fuzz::ReadSubtable(vf::TLookupTable::ltGPOS, 2, s); });
}
