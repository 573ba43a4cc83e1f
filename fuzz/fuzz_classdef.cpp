// Class definition tables; the first word is the font's glyph count.
#include "fontdata/classdefs.h"
#include "fuzzinput.h"

VF_FUZZ_TARGET(classdef)(const uint8_t* aData, size_t aSize) {
  vf::fuzz::TFuzzInput in(aData, aSize);
  const int glyphCount = in.Word();
  vf::TReadOnlyMemoryStream s = in.Rest();
  return vf::fuzz::Read([&] {
    vf::TOTClassDef classes;
    classes.LoadFromStream(s, glyphCount);
  });
}
