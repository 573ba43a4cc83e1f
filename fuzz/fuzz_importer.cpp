// Whole font files through the importer: the table directory, every table
// it reads, the outlines, the variation data and the layout; then every
// outline the import left to be read on first use is read.
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fuzzinput.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "sfnt/opentypeimporter.h"

VF_FUZZ_TARGET(importer)(const uint8_t* aData, size_t aSize) {
  vf::fuzz::TFuzzInput in(aData, aSize);
  vf::TReadOnlyMemoryStream s = in.Rest();
  return vf::fuzz::Read([&] {
    vf::TFontContainer font;
    vf::TOpenTypeImporter importer(font);
    importer.ImportFromStream(s, vf::TImportContext::Normal);
    for (int i = 0; i < font.Count(); ++i)
      if (const vf::TGlyphLayerMaster* layer = font[i]->Layers().DefaultMaster()) layer->Outline().EnsureBuilt();
  });
}
