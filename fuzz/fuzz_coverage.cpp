// Coverage tables; the first word is the font's glyph count.
#include "fuzzinput.h"
#include "layout/opentypecoveragetable.h"

VF_FUZZ_TARGET(coverage)(const uint8_t* aData, size_t aSize) {
  vf::fuzz::TFuzzInput in(aData, aSize);
  const int glyphCount = in.Word();
  vf::TReadOnlyMemoryStream s = in.Rest();
  return vf::fuzz::Read([&] {
    vf::TOpenTypeCoverageTable coverage;
    coverage.LoadFromStream(s, glyphCount);
  });
}
