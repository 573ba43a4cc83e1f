// GPOS mark-to-base, mark-to-ligature and mark-to-mark subtables; the first
// byte picks the lookup type (4, 5 or 6).
#include "fuzzinput.h"
#include "layoutsubtable.h"

VF_FUZZ_TARGET(markattachment)(const uint8_t* aData, size_t aSize) {
  vf::fuzz::TFuzzInput in(aData, aSize);
  const uint16_t type = static_cast<uint16_t>(4 + in.Byte() % 3);
  vf::TReadOnlyMemoryStream s = in.Rest();
  return vf::fuzz::Read([&] { vf::fuzz::ReadSubtable(vf::TLookupTable::ltGPOS, type, s); });
}
