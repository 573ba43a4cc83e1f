// A feature set's project block (the form .vfp projects store), over a font
// of 2000 glyphs with one axis.
#include "fuzzinput.h"
#include "layoutsubtable.h"
#include "layouttestfont.h"

VF_FUZZ_TARGET(featuresetproject)(const uint8_t* aData, size_t aSize) {
  static vf::test::TAxesFont* font = [] {
    vf::fuzz::FuzzFont();  // registers the lookup kinds
    std::vector<std::string> names;
    for (int i = 0; i < vf::fuzz::cGlyphCount; ++i) names.push_back("g" + std::to_string(i));
    auto* f = new vf::test::TAxesFont(names);
    vf::TVariationAxis& axis = f->fAxes.AddVariationAxis();
    axis.AxisTag = vf::TTag("wght");
    axis.minValue = 100, axis.defaultValue = 400, axis.maxValue = 900;
    f->fAxes.RebuildIds();
    return f;
  }();
  vf::fuzz::TFuzzInput in(aData, aSize);
  vf::TReadOnlyMemoryStream s = in.Rest();
  return vf::fuzz::Read([&] {
    vf::TOpenTypeFeatureSet set;
    set.fLayoutFont = font;
    set.LoadFromProjectStreamEx(s);
  });
}
