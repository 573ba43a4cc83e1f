#include "font/glyphcontainer.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "font/colorglyphs.h"
#include "fontdata/classdefs.h"
#include "fontdata/tagsettings.h"
#include "foundation/stream.h"
#include "outline/glyphlayerlist.h"
#include "outline/metricsexpression.h"
#include "layout/glyphclass.h"
#include "referencedatasuite.h"
#include "variation/variablefonts.h"

namespace vf {
namespace {

TEST(GlyphContainer, PreferredCodePoint) {
  struct Case {
    std::initializer_list<int32_t> CodePoints;
    int32_t Expected;
  };
  const Case cases[] = {
      {{}, -1},
      {{0xE001, 0x41, 0x20}, 0x20},        // the lowest ordinary code point
      {{0xF8FF, 0xE000}, 0xF8FF},          // the last private-use one
      {{0x0D, 0x1F}, 0x0D},                // a line-break control is kept
      {{0x01, 0x1F}, 0x1F},                // other controls give way to later ones
      {{0x09, 0xE123}, 0xE123},            // private use beats a control
      {{0xF900, 0xE000}, 0xF900},          // U+F900 lies outside the private-use area
  };
  for (const Case& c : cases) {
    TGlyphContainer g;
    for (int32_t cp : c.CodePoints) g.fCodepoints.Add(cp);
    EXPECT_EQ(g.PreferredCodePoint(), c.Expected);
  }
  TGlyphContainer g;
  g.fCodepoints = {0x62, 0x61};
  g.PreferredCodePoint();
  EXPECT_EQ(g.fCodepoints.First(), 0x61);  // the list is left sorted
}

// The colour layers, tag, anchor selection and SVG document are made on first
// use; threads asking at once (the overview paints on pool threads) all get
// the one part that was published.
// The layer list is made on first use. What only asks (states, dependencies,
// linked metrics, the main outline) answers as for an empty list and leaves
// it unmade; threads that ask for it at once all get the one list.
TEST(GlyphContainer, LayerListIsMadeOnFirstUseOnceForEveryThread) {
  TGlyphContainer g;
  EXPECT_EQ(g.LayersIfMade(), nullptr);
  g.ResetStates();
  EXPECT_FALSE(g.HasMemberChanges());
  EXPECT_FALSE(g.HasChangedDependancy());
  EXPECT_FALSE(g.UsesGlyph(3));
  EXPECT_TRUE(g.UsesGlyph(g.GlyphIndex()));
  EXPECT_EQ(g.MainOutline(), nullptr);
  EXPECT_FALSE(g.HasGlyphMembers());
  EXPECT_FALSE(g.ContainsMarkedComponent());
  g.UpdateLinkedMetrics();
  TFontMasterReferenceList masters;
  g.CollectMasters(masters);
  EXPECT_TRUE(masters.empty());
  EXPECT_EQ(g.LayersIfMade(), nullptr);

  std::vector<const TGlyphLayers*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (const TGlyphLayers*& s : seen) threads.emplace_back([&g, &s] { s = &g.Layers(); });
  for (std::thread& t : threads) t.join();
  ASSERT_NE(g.LayersIfMade(), nullptr);
  for (const TGlyphLayers* s : seen) EXPECT_EQ(s, g.LayersIfMade());
  EXPECT_EQ(g.GlyphLayers(), g.LayersIfMade());
  EXPECT_EQ(g.Layers().GetGlyph(), static_cast<TLayerGlyph*>(&g));
  EXPECT_EQ(g.Layers().Count(), 0);
}

TEST(GlyphContainer, PartsMadeOnFirstUseAreOnePartForEveryThread) {
  TGlyphContainer g;
  EXPECT_FALSE(g.HasColor());
  EXPECT_EQ(g.ColorGlyphCount(), 0);
  EXPECT_FALSE(g.HasTag(0));
  TMemoryStream colors;
  g.SaveColorDataToStream(colors);
  EXPECT_EQ(colors.Size(), 4);  // a count of 0

  struct TSeen {
    const void* Colors = nullptr;
    const void* Tag = nullptr;
    const void* Anchors = nullptr;
    const void* Svg = nullptr;
  };
  std::vector<TSeen> seen(8);
  std::vector<std::thread> threads;
  for (TSeen& s : seen)
    threads.emplace_back([&g, &s] {
      s.Colors = &g.ColorGlyphs();
      s.Tag = &g.TagObject();
      s.Anchors = &g.GetAnchorSelection();
      s.Svg = &g.ColorSVGDocument();
    });
  for (std::thread& t : threads) t.join();
  for (const TSeen& s : seen) {
    EXPECT_EQ(s.Colors, &g.ColorGlyphs());
    EXPECT_EQ(s.Tag, &g.TagObject());
    EXPECT_EQ(s.Anchors, g.AnchorSelection());
    EXPECT_EQ(s.Svg, &g.ColorSVGDocument());
  }
  EXPECT_EQ(g.TagObject().GetTagType(), TTagType::ttNone);
  EXPECT_EQ(g.ColorGlyphs().Count(), 0);
}

TEST(GlyphContainer, ExpressionsStartEmptyAndClearBackToEmpty) {
  TGlyphContainer g;
  EXPECT_EQ(g.Expression(TExpressionDestination::edAW), "");
  g.SetExpression(TExpressionDestination::edAW, "  n  ");
  EXPECT_EQ(g.Expression(TExpressionDestination::edAW), "n");
  EXPECT_EQ(g.Expression(TExpressionDestination::edLSB), "");
  g.ClearExpressions();
  EXPECT_EQ(g.Expression(TExpressionDestination::edAW), "");
}

using GlyphContainerMarks = test::ReferenceDataSuite;

// A mark by its glyph type, or by a first code point that is a nonspacing
// mark (Mn); spacing and enclosing marks, modifier symbols and anchors do not
// count.
TEST_F(GlyphContainerMarks, IsMarkByTypeOrNonspacingCodePoint) {
  struct Case {
    std::initializer_list<int32_t> CodePoints;
    TGlyphOpenTypeType Type;
    bool Mark;
  } const cases[] = {
      {{0x0301}, TGlyphOpenTypeType::gotUnassigned, true},        // combining acute
      {{0x0041}, TGlyphOpenTypeType::gotUnassigned, false},
      {{}, TGlyphOpenTypeType::gotMark, true},
      {{0x0041}, TGlyphOpenTypeType::gotMark, true},
      {{0x0301}, TGlyphOpenTypeType::gotBase, true},           // the code point alone suffices
      {{0x02DC}, TGlyphOpenTypeType::gotUnassigned, false},       // small tilde, a modifier symbol
      {{0x0903}, TGlyphOpenTypeType::gotUnassigned, false},       // a spacing mark
      {{0x20DD}, TGlyphOpenTypeType::gotUnassigned, false},       // an enclosing mark
      {{0x0301, 0x0041}, TGlyphOpenTypeType::gotUnassigned, false},  // the first (lowest) code point is A
      {{}, TGlyphOpenTypeType::gotUnassigned, false},
  };
  for (const Case& c : cases) {
    TGlyphContainer g;
    for (int32_t cp : c.CodePoints) g.fCodepoints.Add(cp);
    if (c.Type != TGlyphOpenTypeType::gotUnassigned) g.SetOTType(c.Type);
    EXPECT_EQ(g.IsMarkEx(), c.Mark) << (c.CodePoints.size() ? *c.CodePoints.begin() : -1);
  }
}

TEST(GlyphContainer, FeatureSetGlyphClassBecomesClassDefClass) {
  TGlyphContainer a, b;
  a.fGlyphIndex = 12;
  b.fGlyphIndex = 4;
  TGlyphClass cls;
  cls.fGlyphs = {&a, &b};
  TOTClassDef cd;
  cd.AddFromGlyphClass(cls);
  ASSERT_EQ(cd.GetClassCount(), 2);
  EXPECT_EQ(cd.GetClass(1), (TGlyphIdList{12, 4}));
}

}  // namespace
}  // namespace vf
