// Whole GDEF tables (versions 1.0 to 1.3): glyph classes, ligature carets,
// mark attachment classes, mark glyph sets and the item variation store.
// Leading bytes: the font's glyph count (Word, at most cMaxLayoutGlyphs) and
// its axis count (Byte, at most 3).
#include "fuzzinput.h"
#include "layouttable.h"

VF_FUZZ_TARGET(gdef)(const uint8_t* aData, size_t aSize) {
  vf::fuzz::TFuzzInput in(aData, aSize);
  const int glyphs = 1 + in.Word() % vf::fuzz::cMaxLayoutGlyphs;
  const int axes = in.Byte() % 4;
  vf::TReadOnlyMemoryStream s = in.Rest();
  auto fs = vf::fuzz::LayoutTestSet(glyphs, axes);
  return vf::fuzz::Read([&] { vf::TGDEFOpenTypeFeatureSetReader(&fs->Set).LoadFromStream(s); });
}
