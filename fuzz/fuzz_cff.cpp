// Whole CFF tables: header, INDEXes, DICTs, charsets and every charstring.
#include "fuzzinput.h"
#include "fontdata/tag.h"
#include "sfnt/cfftable.h"

VF_FUZZ_TARGET(cff)(const uint8_t* aData, size_t aSize) {
  vf::fuzz::TFuzzInput in(aData, aSize);
  vf::TReadOnlyMemoryStream s = in.Rest();
  return vf::fuzz::Read([&] {
    vf::TTableCFF cff(vf::TTag("CFF "));
    cff.LoadFromStream(s);
  });
}
