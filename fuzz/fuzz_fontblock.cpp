// The FONT block of a project file, read into a new font; a block that reads
// is written again.
#include "font/fontcontainer.h"
#include "fuzzinput.h"
#include "layout/lookups/chainedcontextlookup.h"
#include "layout/lookups/gposlookup.h"
#include "layout/lookups/gsubsimplelookupsub.h"

VF_FUZZ_TARGET(fontblock)(const uint8_t* aData, size_t aSize) {
  static const bool registered = [] {
    vf::RegisterGSUBSimpleLookups();
    vf::RegisterGSUBContextLookups();
    vf::RegisterGPOSLookups();
    return true;
  }();
  (void)registered;
  vf::TReadOnlyMemoryStream s(aData, static_cast<int64_t>(aSize));
  return vf::fuzz::Read([&] {
    vf::TFontContainer font;
    font.LoadFromProjectStreamEx(s);
    vf::TMemoryStream again;
    font.SaveToProjectStreamEx(again);
  });
}
