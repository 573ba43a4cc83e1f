// Any GSUB or GPOS subtable: the first byte picks the table (even GSUB, odd
// GPOS), the second the lookup type.
#include "fuzzinput.h"
#include "layoutsubtable.h"

VF_FUZZ_TARGET(layoutsubtable)(const uint8_t* aData, size_t aSize) {
  vf::fuzz::TFuzzInput in(aData, aSize);
  const vf::TLookupTable table = in.Byte() % 2 ? vf::TLookupTable::ltGPOS : vf::TLookupTable::ltGSUB;
  const uint16_t type = in.Byte();
  vf::TReadOnlyMemoryStream s = in.Rest();
  return vf::fuzz::Read([&] { vf::fuzz::ReadSubtable(table, type, s); });
}
