// The naming record of old project files (TFontNaming::LoadFromStream), into
// fresh global metrics and a fresh default instance.
#include "font/fontnaming.h"
#include "fontdata/globalmetrics.h"
#include "fuzzinput.h"
#include "variation/varinstances.h"

VF_FUZZ_TARGET(fontnaming)(const uint8_t* aData, size_t aSize) {
  vf::fuzz::TFuzzInput in(aData, aSize);
  vf::TReadOnlyMemoryStream s = in.Rest();
  return vf::fuzz::Read([&] {
    vf::TGlobalMetrics global;
    vf::TVarInstance instance;
    vf::TFontNaming naming;
    naming.LoadFromStream(s, global, instance);
  });
}
