// One glyph's gvar variation data. Leading fields: the axis count (1 to 16),
// the shared tuple count and the shared tuples, then the length of the
// glyph's glyf record and the record; the rest is the glyph's variation data.
#include <vector>

#include "fontdata/streamprimitives.h"
#include "fuzzinput.h"
#include "testlayers.h"
#include "variation/tuplevariations.h"
#include "variation/variationregion.h"

VF_FUZZ_TARGET(gvar)(const uint8_t* aData, size_t aSize) {
  vf::fuzz::TFuzzInput in(aData, aSize);
  const int axisCount = 1 + in.Byte() % 16;
  return vf::fuzz::Read([&] {
    vf::TReadOnlyMemoryStream s = in.Rest();
    const int sharedCount = vf::ReadBigEndianWord(s);
    vf::TVarTuples shared;
    shared.LoadFromStream(s, sharedCount, axisCount);
    const int64_t glyfLength = vf::ReadBigEndianWord(s);
    if (glyfLength > s.Remaining()) return;
    vf::test::TLayerFont font;
    vf::test::TLayerTestGlyph* glyph = font.Add("g");
    vf::TGlyphLayerMaster& layer = glyph->fLayers.AddMaster(font.fDesign.DefaultMaster());
    const int64_t glyfAt = s.Position();
    layer.Outline().LoadFromGlyfStream(s, 0, glyfAt, glyfAt + glyfLength);
    s.SetPosition(glyfAt + glyfLength);
    vf::TTupleVariationHeaders headers(&glyph->fLayers);
    headers.LoadFromStream(s, shared, axisCount);
  });
}
