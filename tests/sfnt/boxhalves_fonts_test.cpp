// An outline's point and on-curve boxes and its ink and reverse-slanted boxes
// are worked out apart, each when first asked: on the glyphs of Debian's
// fonts (TrueType, CFF, an italic one), the four boxes asked in any order are
// those worked out together, bit for bit, at open and after an edit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "pendingoutlines.h"
#include "sfnt/opentypeimporter.h"
#include "support/fixtures.h"

namespace vf::test {
namespace {

using TBoxGetter = const TDoubleRect& (TOutlineBase::*)();
constexpr std::array<TBoxGetter, 4> kGetters = {&TOutlineBase::BoundingBox, &TOutlineBase::BoundingBoxInk,
                                                &TOutlineBase::BoundingBoxOn, &TOutlineBase::BoundingBoxRevSlanted};

// The four boxes, asked in the aOrder-th order of the 24 (each box copied as
// it is answered), against those CalcBoundings works out together.
void ExpectBoxesInOrder(TFontContainer& aFont, TOutlineBase& aOutline, int aOrder, int aGlyph) {
  std::array<int, 4> order = {0, 1, 2, 3};
  for (int i = 0; i < aOrder % 24; ++i) std::next_permutation(order.begin(), order.end());
  std::array<TDoubleRect, 4> asked;
  for (int k : order) asked[static_cast<size_t>(k)] = (aOutline.*kGetters[static_cast<size_t>(k)])();
  const TBoundingRects together = aOutline.Elements().CalcBoundings(aFont.ItalicAngle(aOutline.BaseLayer()));
  SCOPED_TRACE("glyph " + std::to_string(aGlyph) + ", order " + std::to_string(aOrder % 24));
  ExpectRect(asked[0], together.BoundingBoxPoint, "point box");
  ExpectRect(asked[1], together.BoundingBoxInk, "ink box");
  ExpectRect(asked[2], together.BoundingBoxOn, "on-curve box");
  ExpectRect(asked[3], together.BoundingBoxRevSlanted, "slanted box");
}

class BoxHalves : public testing::TestWithParam<const char*> {};

TEST_P(BoxHalves, AskedInAnyOrderAreTheBoxesWorkedOutTogether) {
  const std::string path = SystemFont(GetParam());
  ASSERT_FALSE(path.empty()) << GetParam() << " is not installed";
  TFontContainer font;
  TOpenTypeImporter(font).ImportFromFile(path);
  ASSERT_GT(font.Count(), 100);
  int slanted = 0;
  for (int g = 0; g < font.Count(); ++g) {
    TOutlineBase& outline = OutlineOf(font, g);
    ExpectBoxesInOrder(font, outline, g, g);
    if (outline.BoundingBoxRevSlanted().Left != outline.BoundingBoxInk().Left) ++slanted;
  }
  if (std::string(GetParam()).find("Oblique") != std::string::npos) { EXPECT_GT(slanted, 100); }
  // A moved outline answers its new boxes in both halves, whichever is asked
  // first (composites are left alone: they keep the boxes of the glyphs they
  // used).
  for (int g = 0; g < font.Count(); ++g) {
    TOutlineBase& outline = OutlineOf(font, g);
    if (outline.Elements().OutlineComponents().Count() > 0 || outline.NumberOfContours() == 0) continue;
    outline.MoveOutline(3.25, -7.5);
    ExpectBoxesInOrder(font, outline, g + 11, g);
  }
}

INSTANTIATE_TEST_SUITE_P(Fonts, BoxHalves,
                         testing::Values("truetype/dejavu/DejaVuSans.ttf", "truetype/noto/NotoSans-Regular.ttf",
                                         "opentype/cantarell/Cantarell-Regular.otf",
                                         "truetype/dejavu/DejaVuSans-Oblique.ttf"),
                         [](const testing::TestParamInfo<const char*>& aInfo) {
                           std::string name = aInfo.param;
                           name = name.substr(name.rfind('/') + 1);
                           name = name.substr(0, name.find('.'));
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace vf::test
