// Smart text turning shaped glyphs back into explicit items.
#include "layout/glyphpositioning.h"

#include <gtest/gtest.h>

#include "font/glyphcontainer.h"

namespace vf {
namespace {

void Fill(TGlyphContainer& aGlyph, const std::string& aName, std::initializer_list<int32_t> aCodePoints) {
  aGlyph.fName = aName;
  for (int32_t cp : aCodePoints) aGlyph.fCodepoints.Add(cp);
}

// "x", a ligature item "fi" (one character shaped into f_i and a mark glyph),
// "y"; the segment holds the glyphs in order.
struct TShapedLine {
  TSmartText Text;
  TScriptSegment Segment;
  TGlyphContainer X, FI, Dot, Y;
  TGlyphPositioning* GX;
  TGlyphPositioning* GFI;
  TGlyphPositioning* GDot;
  TGlyphPositioning* GY;
  TShapedLine() {
    Fill(X, "x", {'x'});
    Fill(FI, "f_i", {});
    Fill(Dot, "dot", {0xE001, 0x307});
    Fill(Y, "y", {'y'});
    Text.AddText("x\xEF\xAC\x81y");
    GX = Segment.Add(Text.Items(0), &X);
    GFI = Segment.Add(Text.Items(1), &FI);
    GDot = Segment.Add(Text.Items(1), &Dot);
    GY = Segment.Add(Text.Items(2), &Y);
    Text.Items(0)->fDestination = GX;
    Text.Items(1)->fDestination = GDot;
    Text.Items(2)->fDestination = GY;
  }
};

TEST(GlyphPositioning, ForceCharacterSplitsTheSourceItem) {
  TShapedLine line;
  int changes = 0;
  line.Text.OnChange = [&](TSmartText&) { ++changes; };
  line.Text.ForceCharacter(line.GDot);
  ASSERT_EQ(line.Text.Count(), 4);
  EXPECT_EQ(line.Text.Items(1)->CharType(), TCharType::ctGlyph);
  EXPECT_EQ(line.Text.Items(1)->GlyphName(), "f_i");
  EXPECT_EQ(line.Text.Items(2)->CharType(), TCharType::ctChar);
  EXPECT_EQ(line.Text.Items(2)->CodePoint(), 0x307);  // the preferred code point, not the private one
  EXPECT_EQ(line.Text.CurrentChar(), line.Text.Items(2));
  EXPECT_EQ(line.Text.Text(), "x/f_i\xCC\x87y");
  EXPECT_EQ(changes, 1);
}

TEST(GlyphPositioning, ForceCharacterOfASingleGlyphKeepsItsNeighbours) {
  TShapedLine line;
  line.Text.ForceCharacter(line.GY);
  ASSERT_EQ(line.Text.Count(), 3);
  EXPECT_EQ(line.Text.Items(2)->CodePoint(), 'y');
  EXPECT_EQ(line.Text.Items(2)->Destination(), nullptr);
  EXPECT_EQ(line.Text.Current(), 2);
  EXPECT_EQ(line.Text.Items(0)->Destination(), line.GX);
}

TEST(GlyphPositioning, ForceCharacterIgnoresGlyphsOfOtherTexts) {
  TShapedLine line, other;
  line.Text.ForceCharacter(other.GX);
  line.Text.ForceCharacter(nullptr);
  EXPECT_EQ(line.Text.Count(), 3);
  EXPECT_EQ(line.Text.Items(1)->CodePoint(), 0xFB01);
}

}  // namespace
}  // namespace vf
