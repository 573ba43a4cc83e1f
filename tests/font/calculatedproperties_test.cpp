// The font-wide values of maxp, hhea, vhea, OS/2 and head computed from the
// glyphs: small fonts for the rules, and DejaVu Sans and Noto Sans against
// what fontTools recalculates from the same glyph records.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/globalmetrics.h"
#include "glyphboxes.h"
#include "outline/outlinemetrics.h"
#include "support/fixtures.h"
#include "support/peers.h"
#include "truetypeglyphs.h"
#include "variation/fontmasters.h"
#include "variation/varinstances.h"

namespace vf {
namespace {

using test::AddBox;
using test::TBareFont;

// Glyph indexes follow the order of the Glyph calls, so "ink" is glyph 5 and the values taken from
// its outline must name it. The largest advance width instead comes from glyph 2, which has no
// outline.
TEST(CalculatedProperties, TheOnlyGlyphWithOutlinesSetsEveryExtreme) {
  TBareFont f;
  for (int i = 0; i < 5; ++i) f.Glyph("empty" + std::to_string(i), i == 2 ? 600 : 0);
  TGlyphContainer& ink = f.Glyph("ink", 400);
  AddBox(ink, 10, -20, 310, 700);
  // The outline is 720 high, from -20 to 700, so a top bearing of 180 in an advance height of 1000
  // leaves 1000 - 180 - 720 = 100 below it.
  ink.DefaultMetrics()->InitVerticalMetrics(180, 1000);
  f.Glyph("last", 0);
  const TCalculatedProperties p = f.Font.CalcCalculatedProperties(nullptr);
  const TBoundingBoxInfo& box = p.BoundingBoxInfo;
  // The order is Left, Top, Right, Bottom. Top holds the smallest y and Bottom the largest,
  // because y grows upwards in font units.
  EXPECT_EQ(box.BoundingBox, (TDoubleRect{10, -20, 310, 700}));
  EXPECT_EQ((std::vector<int32_t>{box.xMinIndex, box.xMaxIndex, box.yMinIndex, box.yMaxIndex}),
            (std::vector<int32_t>{5, 5, 5, 5}));
  struct TField {
    const char* Name;
    int32_t Value, Index, ExpectedValue, ExpectedIndex;
  };
  // The right bearing is 400 - 310 = 90 and the y extent 180 + 720 = 900. The test adds no
  // components or instructions, so those maxima stay 0 and name glyph 0, not -1.
  const TField fields[] = {
      {"MinLeftSideBearing", p.MinLeftSideBearing, p.MinLeftSideBearingIndex, 10, 5},
      {"MinRightSideBearing", p.MinRightSideBearing, p.MinRightSideBearingIndex, 90, 5},
      {"MaxXExtent", p.MaxXExtent, p.MaxXExtentIndex, 310, 5},
      {"MinTopSideBearing", p.MinTopSideBearing, p.MinTopSideBearingIndex, 180, 5},
      {"MinBottomSideBearing", p.MinBottomSideBearing, p.MinBottomSideBearingIndex, 100, 5},
      {"MaxYExtent", p.MaxYExtent, p.MaxYExtentIndex, 900, 5},
      {"AdvanceWidthMax", p.AdvanceWidthMax, p.AdvanceWidthMaxIndex, 600, 2},
      {"AdvanceHeightMax", p.AdvanceHeightMax, p.AdvanceHeightMaxIndex, 1000, 5},
      {"MaxPoints", p.MaxPoints, p.MaxPointsIndex, 4, 5},
      {"MaxContours", p.MaxContours, p.MaxContoursIndex, 1, 5},
      {"MaxCompositePoints", p.MaxCompositePoints, p.MaxCompositePointsIndex, 0, 0},
      {"MaxSizeOfInstructions", p.MaxSizeOfInstructions, p.MaxSizeOfInstructionsIndex, 0, 0},
  };
  for (const TField& field : fields) {
    EXPECT_EQ(field.Value, field.ExpectedValue) << field.Name;
    EXPECT_EQ(field.Index, field.ExpectedIndex) << field.Name;
  }
  // Zero advances are left out: (600 + 400) / 2 = 500.
  EXPECT_EQ(p.AvgCharWidth, 500);
  EXPECT_EQ(p.TotalPoints, 4);
}

TEST(CalculatedProperties, WithoutOutlinesTheBoxIsZeroAndTheBearingsUnset) {
  TBareFont f;
  f.Glyph("a", 0);
  f.Glyph("b", 0);
  // Values that need an outline keep index -1, so a caller must check the index before using it as
  // a glyph. The advance maximum names glyph 0 even when all widths are 0. An average without a
  // non-zero width is 0 instead of a division by 0.
  const TCalculatedProperties p = f.Font.CalcCalculatedProperties(nullptr);
  EXPECT_EQ(p.BoundingBoxInfo.BoundingBox, TDoubleRect());
  EXPECT_EQ(p.BoundingBoxInfo.xMinIndex, -1);
  EXPECT_EQ(p.BoundingBoxInfo.yMaxIndex, -1);
  EXPECT_EQ(p.MinLeftSideBearingIndex, -1);
  EXPECT_EQ(p.MaxYExtentIndex, -1);
  EXPECT_EQ(p.AvgCharWidth, 0);
  EXPECT_EQ(p.AdvanceWidthMaxIndex, 0);
  EXPECT_EQ(f.Font.CalculateAvgCharWidth(), 0);
}

// "first" and "second" both have 4 points, so MaxPoints names glyph 1. "pair" and "nested" both
// come to 4 + 4 = 8 points, so the composite maximum names glyph 3.
TEST(CalculatedProperties, MaximaKeepTheEarlierGlyphOnTiesAndComponentsCount) {
  TBareFont f;
  f.Glyph(".notdef", 500);
  TGlyphContainer& first = f.Glyph("first", 500);
  TGlyphContainer& second = f.Glyph("second", 500);
  AddBox(first, 0, 0, 100, 100);
  AddBox(second, 0, 0, 200, 200);
  TGlyphContainer& pair = f.Glyph("pair", 500);
  pair.Layers().DefaultMaster()->Outline().AddGlyphMember(&first);
  pair.Layers().DefaultMaster()->Outline().AddGlyphMember(&second);
  TGlyphContainer& nested = f.Glyph("nested", 500);
  nested.Layers().DefaultMaster()->Outline().AddGlyphMember(&pair);
  const TCalculatedProperties p = f.Font.CalcCalculatedProperties(nullptr);
  EXPECT_EQ(p.MaxPoints, 4);
  EXPECT_EQ(p.MaxPointsIndex, 1);
  EXPECT_EQ(p.MaxCompositePoints, 8);
  EXPECT_EQ(p.MaxCompositePointsIndex, 3);
  EXPECT_EQ(p.MaxCompositeContours, 2);
  // Elements are direct members: "pair" has two and "nested" one. Depth counts levels: "pair" is 1
  // and "nested", which holds "pair", is 2.
  EXPECT_EQ(p.MaxComponentElements, 2);
  EXPECT_EQ(p.MaxComponentElementsIndex, 3);
  EXPECT_EQ(p.MaxComponentDepth, 2);
  EXPECT_EQ(p.MaxComponentDepthIndex, 4);
  // These are the points of the two simple glyphs, 4 + 4; those reached again through components
  // do not add to the total.
  EXPECT_EQ(p.TotalPoints, 8);
  EXPECT_EQ(p.BoundingBoxInfo.xMaxIndex, 2);  // the composites reach no further
}

TEST(CalculatedProperties, AverageWidthAndMonospacedFonts) {
  struct TCase {
    std::vector<int32_t> Widths;  // the first is the width of "a"
    uint8_t Proportion;
    int32_t Expected;
  };
  // The averages are 801 / 2 = 400, 2500 / 3 = 833 and 2200 / 3 = 733. Seven tenths of 833 is 583,
  // above the 500 of "a"; seven tenths of 733 is 513, below 600.
  const TCase cases[] = {
      {{500, 0, 301}, 0, 400},          // zero widths do not count; integer division
      {{500, 1000, 1000}, 0, 833},      // proportional: the average
      {{500, 1000, 1000}, 9, 500},      // monospaced, 833 x 0.7 > 500: the width of "a"
      {{600, 800, 800}, 9, 733},        // monospaced, 733 x 0.7 <= 600: the average
  };
  for (const TCase& c : cases) {
    TBareFont f;
    // The first glyph alone gets a code, 0x61, because the monospaced rule looks up the width of
    // "a".
    for (size_t i = 0; i < c.Widths.size(); ++i) f.Glyph(i == 0 ? "a" : "g" + std::to_string(i), c.Widths[i], i == 0 ? 0x61 : -1);
    TPanose panose;
    panose.Proportion = c.Proportion;
    // The calculation reads the proportion from the font's instance, so it has to be set before
    // the call below.
    f.Font.VarInstances()[0].SetPanose(panose);
    EXPECT_EQ(f.Font.CalcCalculatedProperties(nullptr).AvgCharWidth, c.Expected) << c.Widths[1];
  }
}

TEST(CalculatedProperties, CharacterRangeAndBreakCharacter) {
  TBareFont f;
  f.Glyph(".notdef", 0, 0x41);  // glyph 0 does not count
  f.Glyph("B", 500, 0x42);
  f.Glyph("Z", 500, 0x5A);
  // If glyph 0 counted, 0x41 would be the first character. No glyph has code 0x20 yet, so the
  // break character is 0.
  TCalculatedProperties p = f.Font.CalcCalculatedProperties(nullptr);
  EXPECT_EQ(p.FirstCharacter, 0x42);
  EXPECT_EQ(p.FirstCharacterIndex, 1);
  EXPECT_EQ(p.LastCharacter, 0x5A);
  EXPECT_EQ(p.LastCharacterIndex, 2);
  EXPECT_EQ(p.BreakChar, 0);
  f.Glyph("space", 250, 0x20);
  // The values are computed anew on each call, so the space added since the first call is seen.
  EXPECT_EQ(f.Font.CalcCalculatedProperties(nullptr).BreakChar, 0x20);
  TFontContainer symbol;
  symbol.Init(true, 8);
  // A symbol font answers 0xF020 although the test maps no glyph to that code.
  EXPECT_EQ(symbol.CalcCalculatedProperties(nullptr).BreakChar, 0xF020);
}

// Real glyph records against fontTools' recalculation of maxp, hhea and the
// head box.
class CalculatedPropertiesFonts : public testing::TestWithParam<const char*> {};

TEST_P(CalculatedPropertiesFonts, AgreeWithFontTools) {
  const std::string path = test::SystemFont(GetParam());
  ASSERT_FALSE(path.empty()) << GetParam() << " is not installed";
  // The peer prints one field per line, a name followed by its integers; the box has four of them.
  const test::TProcessResult peer = test::RunPython(test::FixtureText("calculatedproperties_peer.py"), {path});
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;
  std::map<std::string, std::vector<int32_t>> expected;
  std::istringstream lines(peer.Output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string name;
    words >> name;
    for (int32_t v = 0; words >> v;) expected[name].push_back(v);
  }
  // at() throws for a name the peer did not print, so a missing field fails the test instead of
  // being compared as 0.
  const auto value = [&](const std::string& aName) { return expected.at(aName).at(0); };

  TFontContainer font;
  test::LoadTrueTypeGlyphs(font, path, value("unitsPerEm"));
  const TCalculatedProperties p = font.CalcCalculatedProperties(nullptr);
  const std::map<std::string, int32_t> computed = {
      {"maxPoints", p.MaxPoints},
      {"maxContours", p.MaxContours},
      {"maxCompositePoints", p.MaxCompositePoints},
      {"maxCompositeContours", p.MaxCompositeContours},
      {"maxComponentElements", p.MaxComponentElements},
      {"maxComponentDepth", p.MaxComponentDepth},
      {"maxSizeOfInstructions", p.MaxSizeOfInstructions},
      {"advanceWidthMax", p.AdvanceWidthMax},
      {"minLeftSideBearing", p.MinLeftSideBearing},
      {"minRightSideBearing", p.MinRightSideBearing},
      {"xMaxExtent", p.MaxXExtent},
      {"totalPoints", p.TotalPoints},
      {"avgCharWidth", p.AvgCharWidth},
  };
  for (const auto& [name, v] : computed) EXPECT_EQ(v, value(name)) << name;
  const TDoubleRect& box = p.BoundingBoxInfo.BoundingBox;
  EXPECT_EQ((std::vector<int32_t>{static_cast<int32_t>(box.Left), static_cast<int32_t>(box.Top),
                                  static_cast<int32_t>(box.Right), static_cast<int32_t>(box.Bottom)}),
            expected.at("box"));
  // The glyphs named as setting the values do set them.
  TGlyphContainer& widest = *font.Items(p.AdvanceWidthMaxIndex);
  // The comparison above covers values alone, so the indexes are checked by reading the value back
  // from the glyph they name.
  EXPECT_EQ(widest.DefaultMetrics()->IntValueAW(), p.AdvanceWidthMax);
  EXPECT_EQ(font.Items(p.MaxPointsIndex)->MainOutline()->NumberOfPoints(), p.MaxPoints);
  EXPECT_EQ(font.Items(p.BoundingBoxInfo.yMaxIndex)->MainOutline()->BoundingBox().Bottom, box.Bottom);
}

INSTANTIATE_TEST_SUITE_P(DebianFonts, CalculatedPropertiesFonts,
                         testing::Values("truetype/dejavu/DejaVuSans.ttf", "truetype/noto/NotoSans-Regular.ttf"));

}  // namespace
}  // namespace vf
