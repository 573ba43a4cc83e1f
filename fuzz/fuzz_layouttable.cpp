// Whole GSUB and GPOS tables: the script, feature and lookup lists, the
// FeatureVariations and every lookup subtable, as the importer reads them.
// Leading bytes: the table (Byte, even GSUB, odd GPOS), the font's glyph
// count (Word, at most cMaxLayoutGlyphs) and its axis count (Byte, at most 3).
#include "fuzzinput.h"
#include "layouttable.h"

VF_FUZZ_TARGET(layouttable)(const uint8_t* aData, size_t aSize) {
  vf::fuzz::TFuzzInput in(aData, aSize);
  const bool gpos = in.Byte() & 1;
  const int glyphs = 1 + in.Word() % vf::fuzz::cMaxLayoutGlyphs;
  const int axes = in.Byte() % 4;
  vf::TReadOnlyMemoryStream s = in.Rest();
  auto fs = vf::fuzz::LayoutTestSet(glyphs, axes);
  return vf::fuzz::Read([&] {
    std::unique_ptr<vf::TOpenTypeFeatureSetReader> reader;
    if (gpos)
      reader = std::make_unique<vf::TGPOSOpenTypeFeatureSetReader>(&fs->Set);
    else
      reader = std::make_unique<vf::TGSUBOpenTypeFeatureSetReader>(&fs->Set);
    reader->LoadFromStream(s);
  });
}
