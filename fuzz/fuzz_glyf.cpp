// One glyf record, of glyph 1 in a font of 16 empty glyphs.
#include "fuzzinput.h"
#include "testlayers.h"

VF_FUZZ_TARGET(glyf)(const uint8_t* aData, size_t aSize) {
  static vf::test::TLayerFont* font = [] {
    auto* f = new vf::test::TLayerFont;
    // Every glyph gets a master layer here, because the read below takes fLayers[0] without
    // checking.
    for (int i = 0; i < 16; ++i) f->Add("g" + std::to_string(i))->fLayers.AddMaster(f->fDesign.DefaultMaster());
    return f;
  }();
  vf::fuzz::TFuzzInput in(aData, aSize);
  vf::TReadOnlyMemoryStream s = in.Rest();
  return vf::fuzz::Read([&] {
    vf::TOutlineBase& outline = font->fGlyphs[1]->fLayers[0].Outline();
    // The last two arguments are start and end positions in the stream, so the record spans the
    // whole input.
    outline.LoadFromGlyfStream(s, 1, 0, s.Size());
  });
}
