// Whole font files written as WOFF and WOFF2: the table directory, and for
// WOFF2 the glyf and loca tables read record by record for the transform.
#include "fuzzinput.h"
#include "sfnt/woffexport.h"

VF_FUZZ_TARGET(woffexport)(const uint8_t* aData, size_t aSize) {
  vf::fuzz::TFuzzInput in(aData, aSize);
  vf::TReadOnlyMemoryStream s = in.Rest();
  return vf::fuzz::Read([&] {
    vf::TWOFFExporter exporter;
    exporter.LoadTTFFromStream(s);
    vf::TMemoryStream woff2;
    exporter.SaveWOFFToStreamWoff2(woff2);
  });
}
