// Whole font files through the importer: the table directory, every table
// it reads, the outlines, the variation data and the layout; then every
// outline the import left to be read on first use is read, as an export
// reads them.
#include "font/fontcontainer.h"
#include "fuzzinput.h"
#include "sfnt/opentypeexporter.h"
#include "sfnt/opentypeimporter.h"

VF_FUZZ_TARGET(importer)(const uint8_t* aData, size_t aSize) {
  vf::fuzz::TFuzzInput in(aData, aSize);
  vf::TReadOnlyMemoryStream s = in.Rest();
  return vf::fuzz::Read([&] {
    vf::TFontContainer font;
    vf::TOpenTypeImporter importer(font);
    importer.ImportFromStream(s, vf::TImportContext::Normal);
    vf::ReadPendingOutlines(font);
  });
}
