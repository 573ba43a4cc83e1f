// Whole WOFF 1.0 and WOFF2 files: read into sfnt form (the transformed glyf
// table rebuilt), and the sfnt written out.
#include "fuzzinput.h"
#include "sfnt/woffimport.h"

VF_FUZZ_TARGET(woff)(const uint8_t* aData, size_t aSize) {
  vf::fuzz::TFuzzInput in(aData, aSize);
  vf::TReadOnlyMemoryStream s = in.Rest();
  return vf::fuzz::Read([&] {
    vf::TWOFFImporter importer;
    importer.LoadWOFFFromStream(s);
    vf::TMemoryStream sfnt;
    importer.SaveTTFToStream(sfnt);
  });
}
