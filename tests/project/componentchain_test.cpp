// A font with a chain of 1,000 composites and 100 composites after it that
// take their metrics from the simple glyph at its end and use the chain's
// top (basechain_font.py), its links stored top first or bottom first.
// Moving a point of the simple glyph through the controller brings every
// user's metrics up to date walking the chain a bounded number of times,
// not once for each user; the font read with its masters left to first use
// writes the FONT block of the one read with every master made at once
// after the move, its undo and its redo. Decomposing the composites that
// use the simple glyph walks the chain once too, and leaves each glyph
// decomposed or not as taking the glyphs in list order does.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "project/pointactions.h"
#include "project/truetypefontmanager.h"
#include "sfnt/opentypeimporter.h"
#include "fontactionrunner.h"
#include "support/fixtures.h"
#include "support/fontblock.h"

namespace vf {
namespace {

constexpr int kChain = 1000, kUsers = 100;

struct TChainFont {
  const char* Order;  // "top" or "bottom"
};
const TChainFont kChainFonts[] = {{"top"}, {"bottom"}};
void PrintTo(const TChainFont& aFont, std::ostream* aOut) { *aOut << aFont.Order << " first"; }

class ComponentChain : public testing::TestWithParam<TChainFont> {
protected:
  void SetUp() override {
    fPath = fScratch.fPath + "/chain.ttf";
    ASSERT_EQ(test::MakeFixtureFont("basechain_font.py", {std::to_string(kChain), std::to_string(kUsers), GetParam().Order},
                                    fPath),
              "");
  }
  // A controller with the font read, its masters left to first use or not.
  std::unique_ptr<test::TFontActionRunner> Open(bool aLazy) {
    auto runner = std::make_unique<test::TFontActionRunner>("");
    TFontContainer& font = runner->Font();
    TOpenTypeImporter importer(font);
    importer.LazyMasters = aLazy;
    importer.ImportFromFile(fPath);
    return runner;
  }

  const test::TScratch fScratch{"component_chain"};
  std::string fPath;
};

// The FONT block with the font's id (each font its own) zeroed.
std::vector<uint8_t> ChainBlock(TFontContainer& aFont) {
  std::vector<uint8_t> block = test::FontBlockBytes(aFont);
  std::fill(block.begin() + 4, block.begin() + 8, 0);
  return block;
}

TGlyphLayerMaster& ChainMaster(TFontContainer& aFont, const std::string& aName) {
  return *aFont[aFont.GlyphIndexByName(aName)]->Layers().DefaultMaster();
}

TEST_P(ComponentChain, MovingThePointOfTheChainsEndWalksTheChainABoundedNumberOfTimes) {
  const std::unique_ptr<test::TFontActionRunner> lazy = Open(true), eager = Open(false);
  TFontContainer& font = lazy->Font();
  ASSERT_EQ(font.Count(), kChain + kUsers + 2);
  const std::vector<uint8_t> read = ChainBlock(eager->Font());
  for (test::TFontActionRunner* r : {lazy.get(), eager.get()}) {
    const int a = r->Glyph("a");
    r->Select({a});
    TGlyphLayerMaster& layer = ChainMaster(r->Font(), "a");
    layer.GetSelection().Clear();
    layer.GetSelection().AddPointSelection(0, 0);
    const int64_t asked = TGlyphContainer::OutlinesAskedCount();
    ASSERT_TRUE(r->Run<TActionOutlineMovePoints>(
        TActionType::atOutlineMovePoints, [](TActionOutlineMovePoints& aMove) { aMove.fOffset = {10, 3}; },
        TSelectionTarget::stActiveLayer));
    // Walking the chain once for each user asks about 100 times the glyph count.
    EXPECT_LE(TGlyphContainer::OutlinesAskedCount() - asked, 4 * font.Count());
  }
  // The users follow the moved glyph's left bearing (10, the moved point's x).
  for (const char* user : {"u0", "u99"}) {
    EXPECT_EQ(ChainMaster(font, user).Metrics().IntValueLSB(), 10) << user;
    EXPECT_EQ(ChainMaster(font, user).Metrics().IntValueAW(), ChainMaster(font, "a").Metrics().IntValueAW()) << user;
  }
  const std::vector<uint8_t> edited = ChainBlock(eager->Font());
  EXPECT_NE(edited, read);
  EXPECT_EQ(ChainBlock(font), edited);
  for (test::TFontActionRunner* r : {lazy.get(), eager.get()}) r->Undo();
  EXPECT_EQ(ChainBlock(eager->Font()), read);
  EXPECT_EQ(ChainBlock(font), read);
  for (test::TFontActionRunner* r : {lazy.get(), eager.get()}) r->Redo();
  EXPECT_EQ(ChainBlock(font), edited);
  EXPECT_EQ(ChainBlock(eager->Font()), edited);
}

// Stored top first, every link reaches "a" through links not decomposed
// yet and is decomposed; stored bottom first, the last link is decomposed
// first and the links above it then use a glyph without components. The
// users use "a" themselves either way.
TEST_P(ComponentChain, DecomposingTheUsersOfTheChainsEndWalksTheChainOnce) {
  const std::unique_ptr<test::TFontActionRunner> runner = Open(true);
  TFontContainer& font = runner->Font();
  const bool topFirst = std::string(GetParam().Order) == "top";
  const int64_t asked = TGlyphContainer::OutlinesAskedCount();
  font.DecomposeCompositesThatUseGlyph(font.GlyphIndexByName("a"));
  // Decomposing each link through the links below it asks about 450 times
  // the glyph count, each user through the chain about 90 times.
  EXPECT_LE(TGlyphContainer::OutlinesAskedCount() - asked, 4 * font.Count());
  for (int i = 0; i < kChain; i += 111) {
    SCOPED_TRACE(i);
    TOutlineBase& link = ChainMaster(font, "l" + std::to_string(i)).Outline();
    EXPECT_EQ(link.HasComposites(), !topFirst && i < kChain - 1);
    EXPECT_EQ(link.BoundingBoxInk().Left, kChain - i);  // the triangle moved by one unit a link
  }
  EXPECT_FALSE(ChainMaster(font, "l" + std::to_string(kChain - 1)).Outline().HasComposites());
  for (const char* user : {"u0", "u99"}) {
    TOutlineBase& outline = ChainMaster(font, user).Outline();
    EXPECT_FALSE(outline.HasComposites()) << user;
    EXPECT_EQ(outline.Elements().Count(), 2) << user;
    EXPECT_EQ(outline.BoundingBoxInk().Left, 0) << user;
    EXPECT_EQ(outline.BoundingBoxInk().Right, 100 + kChain) << user;
  }
  EXPECT_TRUE(ChainMaster(font, "a").Outline().Elements().Count() == 1);
}

INSTANTIATE_TEST_SUITE_P(Orders, ComponentChain, testing::ValuesIn(kChainFonts),
                         [](const auto& aInfo) { return std::string(aInfo.param.Order) + "First"; });

}  // namespace
}  // namespace vf
