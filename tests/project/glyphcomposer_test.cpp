// The glyph composer on DejaVu Sans: compositions, the built composites,
// the anchors it places and the sizes it scales.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "compositesfixture.h"
#include "fontdata/globalmetrics.h"
#include "layout/opentypefeatureset.h"
#include "outline/anchorclasses.h"
#include "outline/glyphanchors.h"
#include "outline/metricsexpression.h"
#include "outline/outlinemetrics.h"
#include "project/glyphcomposer.h"
#include "variation/fontmasters.h"

namespace vf {
namespace {

// Runs the composer on a font opened by the base fixture and checks what it leaves in the glyphs.
// The tests empty the target glyphs, call Compose, then read back component names, metric
// expressions, boxes and anchors. Compose works through the manager's selection, while AnchorOf
// looks in the font's anchor table, so the anchors checked are mostly those placed on components
// such as a or acutecomb rather than on the composed glyph. The size and slant tests need no pass
// and question the composer directly.
class GlyphComposer : public test::CompositesFixture {
protected:
  // One composer pass over the named glyphs inside an update bracket; the
  // names of the glyphs it composed.
  std::vector<std::string> Compose(const std::vector<std::string>& aNames, bool aOverride = true) {
    // The composer gets its glyphs from the manager's selection, so the selection must be set
    // before the pass.
    Select(aNames);
    TFontContainer& font = Font();
    std::vector<std::string> done;
    font.BeginUpdate();
    {
      // The inner block destroys the composer before EndUpdate. The processed indexes belong to
      // it, so they are turned into names inside the block.
      TGlyphComposerManager composer(&font);
      composer.ProcessGlyphs(fManager->SelectedGlyphList(), aOverride);
      for (int32_t index : composer.ProcessedGlyphs().Indexes()) done.push_back(font.Items(index)->Name());
    }
    font.EndUpdate();
    return done;
  }
  TOTGPOSAnchor* AnchorOf(const std::string& aGlyph, const std::string& aClass, bool aMark) {
    TAnchorClass* cls = Font().GetFeatureSet().AnchorClasses().FindClass(aClass);
    if (!cls) return nullptr;
    TOTGPOSAnchor* anchor = Font().GlyphAnchors().FindAnchor(&GlyphNamed(aGlyph), cls, aMark, 0);
    // An anchor that exists but is flagged null counts as absent, so callers test for nullptr
    // alone.
    return anchor && !anchor->fIsNULL ? anchor : nullptr;
  }
};

TEST_F(GlyphComposer, ComposesFromRecipesAndNames) {
  Open();
  AddGlyph("acutecomb.case", "acutecomb");
  AddGlyph("aacute.sc");
  AddGlyph("acutecomb_gravecomb");
  AddGlyph("a_e");
  struct TCase {
    const char* Glyph;
    std::vector<std::string> Components;  // empty: not composed
  };
  const TCase cases[] = {
      {"aacute", {"a", "acutecomb"}},
      {"Aacute", {"A", "acutecomb.case"}},
      {"uni1EBF", {"ecircumflex", "acutecomb"}},  // e with circumflex and acute
      {"dcaron", {"d", "uni0315"}},
      {"iacute", {"dotlessi", "acutecomb"}},
      {"gcommaaccent", {"g", "uni0312"}},
      {"aacute.sc", {}},  // no a.sc: plain a must not stand in
      {"acutecomb_gravecomb", {"acutecomb", "gravecomb"}},
      {"a_e", {}},
  };
  std::vector<std::string> names;
  for (const TCase& c : cases) {
    // Only glyphs that already have outlines are cleared, so that each case starts empty and its
    // components can come only from this pass.
    if (GlyphNamed(c.Glyph).Layers().DefaultMaster()->Outline().HasOutlines()) Empty(c.Glyph);
    names.push_back(c.Glyph);
  }
  const std::vector<std::string> done = Compose(names);
  for (const TCase& c : cases) {
    const bool composed = std::find(done.begin(), done.end(), c.Glyph) != done.end();
    // An empty component list expects two things: the glyph is not among the processed ones, and
    // it holds no components.
    EXPECT_EQ(composed, !c.Components.empty()) << c.Glyph;
    EXPECT_EQ(ComponentNames(c.Glyph), c.Components) << c.Glyph;
  }
  TGlyphContainer& aacute = GlyphNamed("aacute");
  EXPECT_EQ(aacute.Expression(TExpressionDestination::edLSB), "base()");
  EXPECT_EQ(aacute.Expression(TExpressionDestination::edAW), "base()");
  EXPECT_EQ(MainLayer("aacute").Metrics().Target(TExpressionDestination::edAW), TExpressionTarget::etGlyph);
  EXPECT_TRUE(aacute.GetAutoAttach());
  // Here the right side bearing follows the uni0315 component instead of the base letter.
  EXPECT_EQ(GlyphNamed("dcaron").Expression(TExpressionDestination::edRSB), "rsb(uni0315)");
  EXPECT_NE(AnchorOf("a", "top", false), nullptr);
  EXPECT_NE(AnchorOf("acutecomb", "top", true), nullptr);
  // The attachment by anchors put the acute over the a.
  const TOutlineElements& elements = MainLayer("aacute").Outline().Elements();
  ASSERT_EQ(elements.Count(), 2);
  const TDoubleRect mark = MainLayer("aacute").Outline().GlyphVisualBoundingBox(1);
  const TDoubleRect base = MainLayer("aacute").Outline().GlyphVisualBoundingBox(0);
  // Bottom is the larger y and Top the smaller in these rectangles, so mark.Top is the acute's
  // lowest point. One unit of slack is allowed.
  EXPECT_GT(mark.Top, base.Bottom - 1);        // the acute's lowest point above the a's top
  // Together with the next check this requires the two boxes to overlap horizontally, without
  // fixing the exact position.
  EXPECT_GT(mark.Right, base.Left);
  EXPECT_LT(mark.Left, base.Right);
  // With a small-cap a, aacute.sc is composed from it and the case form.
  AddGlyph("a.sc", "a");
  // The same glyph was left uncomposed by the first pass; only the added a.sc changes the result.
  EXPECT_EQ(Compose({"aacute.sc"}), std::vector<std::string>{"aacute.sc"});
  EXPECT_EQ(ComponentNames("aacute.sc"), (std::vector<std::string>{"a.sc", "acutecomb.case"}));
}

TEST_F(GlyphComposer, SizesFollowTheEm) {
  Open();
  struct TCase {
    int32_t UnitsPerEm, S16, S100, S140;
  };
  // The sizes are 16, 100 and 140 scaled by em / 2048 and rounded. For an em of 1000 that gives
  // 7.81, 48.83 and 68.36, hence 8, 49 and 68.
  for (const TCase& c : {TCase{1000, 8, 49, 68}, TCase{2048, 16, 100, 140}, TCase{1024, 8, 50, 70}}) {
    Font().GlobalMetrics().fUnitsPerEm = c.UnitsPerEm;
    // A new composer is made for each em, after the em has been set on the font.
    const TGlyphComposerManager composer(&Font());
    EXPECT_EQ(composer.Size16(), c.S16) << c.UnitsPerEm;
    EXPECT_EQ(composer.Size100(), c.S100) << c.UnitsPerEm;
    EXPECT_EQ(composer.Size140(), c.S140) << c.UnitsPerEm;
  }
}

TEST_F(GlyphComposer, SlantMovesAlongTheItalicAngle) {
  const double tan12 = std::tan(-12 * std::numbers::pi / 180);
  // The x moves by the height above the reference times the negated tangent. With tan about
  // -0.2126, 100 units above gives 300 + 21.26 = 321, and 100 below gives 278.74, rounded to 279.
  EXPECT_EQ(TGlyphComposerManager::Slant(300, 600, 500, tan12), 321);
  EXPECT_EQ(TGlyphComposerManager::Slant(300, 400, 500, tan12), 279);
  EXPECT_EQ(TGlyphComposerManager::Slant(300, 600, 500, 0), 300);
}

TEST_F(GlyphComposer, AnchorPlacement) {
  Open();
  Empty("Ograve");
  Empty("ograve");
  Empty("aacute");
  Empty("agrave");
  Compose({"Ograve", "ograve", "aacute", "agrave"});
  // These are the composer's sizes at 2048 units per em, as SizesFollowTheEm lists them.
  const int32_t s16 = 16, s100 = 100;
  // O: the midpoint of the crossings s16 below its top, at the cap height.
  {
    TOutlineBase& o = MainLayer("O").Outline();
    const TDoubleRect box = o.BoundingBoxInk();
    TCoordinatePoint left{}, right{};
    ASSERT_TRUE(o.HasPointOnOutlineMostLeft(box.Bottom - s16, left));
    ASSERT_TRUE(o.HasPointOnOutlineMostRight(box.Bottom - s16, right));
    const TOTGPOSAnchor* top = AnchorOf("O", "top", false);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->fXCoord, std::nearbyint((left.X + right.X) / 2));
    const TGlyphMetrics metrics = Font().GetMetricsByGlyphNameEx(MainLayer("O"));
    // The box top must lie within s100 of the cap height for this case to apply; the anchor then
    // sits on the cap height, not on the overshoot of the round top.
    EXPECT_LE(std::abs(metrics.CapHeight() - box.Bottom), s100);
    EXPECT_EQ(top->fYCoord, metrics.CapHeight());
  }
  // o: the box centre, at the x-height.
  {
    const TDoubleRect box = MainLayer("o").Outline().BoundingBoxInk();
    const TOTGPOSAnchor* top = AnchorOf("o", "top", false);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->fXCoord, std::nearbyint((box.Left + box.Right) / 2));
    EXPECT_EQ(top->fYCoord, Font().GetMetricsByGlyphNameEx(MainLayer("o")).xHeight());
  }
  // Acute a third, grave two thirds of the width from the left.
  for (const auto& [mark, share] : {std::pair<const char*, double>{"acutecomb", 1.0 / 3}, {"gravecomb", 2.0 / 3}}) {
    // The box is measured with a skew of 0. With a left edge of 0 and a width of 300, the acute's
    // anchor would be at 100 and the grave's at 200.
    const TDoubleRect box = MainLayer(mark).Outline().VisualBoundingBoxSkewed(0);
    const TOTGPOSAnchor* anchor = AnchorOf(mark, "top", true);
    ASSERT_NE(anchor, nullptr) << mark;
    EXPECT_EQ(anchor->fXCoord, std::nearbyint(box.Left + box.Width() * share)) << mark;
    EXPECT_EQ(MainLayer(mark).Metrics().IntValueAW(), 0) << mark;
  }
}

TEST_F(GlyphComposer, SlantedMastersAndTheOverrideFlag) {
  Open();
  TFontMaster& master = *Font().FontMasters().DefaultMaster();
  // Each call sets the angle on the master, where it stays until changed, and recomposes with the
  // override on, so the anchor is placed anew. A missing anchor reads as {0, 0}.
  auto topOfAcute = [&](double aAngle) {
    master.MetricsEx().fItalicAngle = aAngle;
    Empty("aacute");
    Compose({"aacute"});
    const TOTGPOSAnchor* anchor = AnchorOf("acutecomb", "top", true);
    return anchor ? std::pair<int, int>{anchor->fXCoord, anchor->fYCoord} : std::pair<int, int>{0, 0};
  };
  const std::pair<int, int> upright = topOfAcute(0);
  EXPECT_EQ(topOfAcute(85), upright);  // beyond 80 degrees: no slant
  const std::pair<int, int> slanted = topOfAcute(-12);
  EXPECT_NE(slanted.first, upright.first);
  EXPECT_EQ(slanted.second, upright.second);

  // Without the override an existing anchor stays; a missing one is made.
  master.MetricsEx().fItalicAngle = 0;
  TOTGPOSAnchor* top = AnchorOf("a", "top", false);
  ASSERT_NE(top, nullptr);
  // An x of 7 marks the anchor as edited by hand, so the later passes show whether it was kept or
  // placed again.
  top->fXCoord = 7;
  TAnchorClass* bottom = Font().GetFeatureSet().AnchorClasses().FindClass("bottom");
  ASSERT_NE(bottom, nullptr);
  Font().GlyphAnchors().DeleteAnchor(&GlyphNamed("a"), bottom, false, 0);
  ASSERT_EQ(AnchorOf("a", "bottom", false), nullptr);
  Empty("aacute");
  Compose({"aacute"}, false);
  // The anchor is looked up again instead of using the earlier pointer, which a pass may have made
  // stale.
  EXPECT_EQ(AnchorOf("a", "top", false)->fXCoord, 7);
  EXPECT_NE(AnchorOf("a", "bottom", false), nullptr);
  // The previous pass filled aacute, so it is emptied again before the override run.
  Empty("aacute");
  Compose({"aacute"}, true);
  EXPECT_NE(AnchorOf("a", "top", false)->fXCoord, 7);
}

}  // namespace
}  // namespace vf
