// Whole CFF2 tables read into a font of one weight axis. The leading byte is
// the font's glyph count (the CharStrings count must match it).
#include "font/fontcontainer.h"
#include "fuzzinput.h"
#include "sfnt/cff2reader.h"
#include "variation/variationaxes.h"

VF_FUZZ_TARGET(cff2)(const uint8_t* aData, size_t aSize) {
  vf::fuzz::TFuzzInput in(aData, aSize);
  const int glyphs = in.Byte();
  vf::TReadOnlyMemoryStream s = in.Rest();
  return vf::fuzz::Read([&] {
    vf::TFontContainer font;
    vf::TVariationAxis& axis = font.VariationAxes().AddVariationAxis();
    axis.AxisTag = vf::TTag("wght");
    axis.minValue = 400, axis.defaultValue = 400, axis.maxValue = 900;
    font.VariationAxes().RebuildIds();
    font.BeginUpdate();
    for (int i = 0; i < glyphs; ++i) font.AddGlyph();
    font.EndUpdate(false);
    vf::TCFF2Importer(font).LoadFromCFF2Table(s);
  });
}
