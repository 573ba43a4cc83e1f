// Smart text turning shaped glyphs back into explicit items.
#include "layout/glyphpositioning.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <thread>
#include <vector>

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

// The glyphs of a long run keep their records as the run grows; random
// draws follow the default seed, or the one given before the first draw.
TEST(GlyphPositioning, SegmentKeepsItsGlyphsAndDrawsFromItsSeed) {
  TGlyphContainer glyph;
  TScriptSegment segment;
  std::vector<TGlyphPositioning*> added;
  for (int i = 0; i < 3000; ++i) {
    added.push_back(segment.Add(nullptr, &glyph));
    added.back()->fXAdvance = i;
  }
  ASSERT_EQ(segment.Count(), 3000);
  for (int i = 0; i < 3000; ++i) {
    EXPECT_EQ(segment.Items(i), added[static_cast<size_t>(i)]);
    EXPECT_EQ(segment.Items(i)->fXAdvance, i);
    EXPECT_EQ(segment.Items(i)->fScriptSegment, &segment);
  }
  const auto draws = [](TScriptSegment& aSegment) {
    std::vector<int> values;
    for (int i = 0; i < 8; ++i) values.push_back(aSegment.RandomBelow(1000));
    return values;
  };
  const auto expected = [](uint32_t aSeed) {
    std::mt19937 random(aSeed);
    std::vector<int> values;
    for (int i = 0; i < 8; ++i) values.push_back(std::uniform_int_distribution<int>(0, 999)(random));
    return values;
  };
  EXPECT_EQ(draws(segment), expected(0x5EED));
  TScriptSegment seeded;
  seeded.SeedRandom(7);
  EXPECT_EQ(draws(seeded), expected(7));
  seeded.SeedRandom(7);
  EXPECT_EQ(draws(seeded), expected(7));
}

// Records are made in blocks of their thread: a segment handed to another
// thread and freed there after the first thread ended keeps its records
// intact, and a thread that frees its records gets their memory back for
// the next ones, in the same order.
TEST(GlyphPositioning, RecordsOutliveTheirThreadAndTheirMemoryIsReused) {
  TGlyphContainer glyph;
  std::unique_ptr<TScriptSegment> handed;
  std::thread maker([&] {
    handed = std::make_unique<TScriptSegment>();
    for (int i = 0; i < 5000; ++i) handed->Add(nullptr, &glyph)->fXAdvance = i;
    // Some freed while the thread runs, by the thread itself.
    for (int i = 0; i < 100; ++i) handed->Delete(0);
  });
  maker.join();
  ASSERT_EQ(handed->Count(), 4900);
  for (int i = 0; i < handed->Count(); ++i) ASSERT_EQ(handed->Items(i)->fXAdvance, i + 100);
  std::thread freer([&] { handed.reset(); });
  freer.join();

  std::vector<const void*> previous;
  for (int round = 0; round < 3; ++round) {
    TScriptSegment segment;
    std::vector<const void*> addresses;
    for (int i = 0; i < 3000; ++i) addresses.push_back(segment.Add(nullptr, &glyph));
    EXPECT_EQ(std::set<const void*>(addresses.begin(), addresses.end()).size(), addresses.size());
    // The first round starts where earlier records left the thread's blocks.
    if (round > 1) { EXPECT_EQ(addresses, previous); }
    previous = addresses;
  }
}

}  // namespace
}  // namespace vf
