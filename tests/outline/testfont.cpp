/*
 * Builds a font from glyf data in two passes, because a component can refer to a glyph that is
 * added later.
 */
#include "testfont.h"

#include "support/fixtures.h"

namespace vf::test {

void TTestGlyph::CollectMasters(TFontMasterReferenceList& aFontMasters) {
  for (TFontMaster* m : fMasters) aFontMasters.AddUnique(m);
}

void LoadGlyphs(TTestFont& aFont, const TGlyfData& aData) {
  TReadOnlyMemoryStream glyf(aData.Font.data() + aData.GlyfOffset, static_cast<int64_t>(aData.GlyfLength));
  for (size_t i = 0; i + 1 < aData.Loca.size(); ++i) {
    TTestGlyph* g = aFont.Add("g" + std::to_string(i));
    // Equal neighbouring offsets mean an empty glyph, which is still added so that indexes match.
    if (aData.Loca[i + 1] > aData.Loca[i])
      g->fOutline->LoadFromGlyfStream(glyf, static_cast<int32_t>(i), aData.Loca[i], aData.Loca[i + 1]);
  }
  aFont.LinkComponents();
}

}  // namespace vf::test
