// Passes over a glyph's layers: making layers compatible, layer instances,
// decomposing components of glyphs being deleted in every master they have,
// the hinting marks of members, and the colour-layer hit tests.
#include <gtest/gtest.h>

#include <array>

#include "outline/layerselection.h"
#include "testfont.h"
#include "testlayers.h"

namespace vf::test {
namespace {

// Appends one three-point path, 100 wide and 100 high. Square adds four points, so a point count
// or a bounding box is enough to tell which of the two shapes sits at an index.
void Triangle(TOutlineBase& aOutline, double aX) {
  TContour& c = aOutline.Elements().AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
  for (auto [x, y] : {std::pair{aX, 0.0}, {aX + 50, 100.0}, {aX + 100, 0.0}}) c.AddNewPointDouble(x, y, true);
}

// Both masters hold the same two shapes in opposite order, which makes them incompatible: element
// 0 has four points in one layer and three in the other. MakeCompatible reorders the layer it is
// called on and takes the default master's layer as the model, so calling it on the default layer
// has to leave that layer as it was.
TEST(LayerPasses, MakeCompatibleRearrangesTheBoldMasterAfterTheDefault) {
  TLayerFont font;
  TFontMaster& bold = font.fDesign.AddBold();
  TGlyphLayers& layers = font.Add("g")->fLayers;
  TGlyphLayerMaster& regular = layers.AddMaster(font.fDesign.DefaultMaster());
  Square(regular.Outline(), 0, 0, 100);
  Triangle(regular.Outline(), 200);
  TGlyphLayerMaster& heavy = layers.AddMaster(&bold);
  Triangle(heavy.Outline(), 220);
  Square(heavy.Outline(), 0, 0, 150);
  EXPECT_FALSE(layers.CompatibleLayers());
  EXPECT_TRUE(layers.AllowMakeCompatible());
  regular.MakeCompatible();  // the main layer itself: nothing
  EXPECT_EQ(regular.Outline().Elements()[0]->AsPath()->Contour().Count(), 4);
  heavy.MakeCompatible();
  EXPECT_TRUE(layers.CompatibleLayers());
  EXPECT_FALSE(layers.AllowMakeCompatible());
  // The box identifies the shape. The heavy triangle would give (220, 0, 320, 100), so 150 by 150
  // shows that the square has moved from index 1 to index 0.
  EXPECT_EQ(heavy.Outline().ElementVisualBoundingBox(0), (TDoubleRect{0, 0, 150, 150}));
}

// InstanceNeededEx answers in two ways. A location that is a master of the glyph gets that layer
// itself, lent and not owned; another location gets a newly interpolated layer, which the instance
// owns and frees.
TEST(LayerPasses, InstancesAreTheMasterLayerOrAnOwnedInterpolation) {
  TLayerFont font;
  TFontMaster& bold = font.fDesign.AddBold();
  TGlyphLayers& layers = font.Add("g")->fLayers;
  Square(layers.AddMaster(font.fDesign.DefaultMaster()).Outline(), 0, 0, 100);
  layers.AddMaster(&bold);
  // The instance points straight at layers[1], so it can be used only as long as that layer
  // exists, and a change made through it would change the master.
  std::unique_ptr<TLayerInstance> atBold = layers.InstanceNeededEx(&bold);
  EXPECT_FALSE(atBold->OwnsLayer());
  EXPECT_EQ(&atBold->Layer(), &layers[1]);
  TLayerInterpolated middle(TVarTuple{0.5});
  std::unique_ptr<TLayerInstance> between = layers.InstanceNeededEx(&middle);
  EXPECT_TRUE(between->OwnsLayer());
  EXPECT_EQ(between->Layer().Outline().NumberOfPoints(), 4);
  // A second instance reuses the cached interpolator.
  layers.InstanceNeededEx(&middle);
  EXPECT_EQ(font.fDesign.fInterpolatorsMade, 1);
  // The default square has no single-point contour to remove, yet the pass still drops the cached
  // interpolator. The next instance has to build one again, which raises the count from 1 to 2.
  layers.DeleteSinglePointContours();
  layers.InstanceNeededEx(&middle);
  EXPECT_EQ(font.fDesign.fInterpolatorsMade, 2);

  // A glyph without any layers still yields an instance with an empty outline, so callers get a
  // layer to work with and not a null pointer.
  TGlyphLayers& none = font.Add("none")->fLayers;
  std::unique_ptr<TLayerInstance> empty = none.InstanceNeededEx(&middle);
  EXPECT_TRUE(empty->OwnsLayer());
  EXPECT_TRUE(empty->Layer().Outline().IsEmpty());
}

// The user glyph has a default layer only, while its component also has a Bold one with a larger
// square (80, not 50). Decomposing must therefore add a Bold layer to the user first; otherwise
// the Bold shape would be lost together with the deleted glyph.
TEST(LayerPasses, ComponentsOfADeletedGlyphBecomePathsInEveryMasterItHas) {
  TLayerFont font;
  TFontMaster& bold = font.fDesign.AddBold();
  TLayerTestGlyph* acute = font.Add("acute");
  Square(acute->fLayers.AddMaster(font.fDesign.DefaultMaster()).Outline(), 0, 500, 50);
  Square(acute->fLayers.AddMaster(&bold).Outline(), 0, 500, 80);
  TLayerTestGlyph* user = font.Add("aacute");
  user->fLayers.AddMaster(font.fDesign.DefaultMaster()).Outline().AddGlyphMember(acute);

  std::shared_ptr<TFontMasterReferenceList> masters = font.fDesign.NewMasterList();
  // Bold is put in beforehand so that the empty check below proves that the call clears the list,
  // and does not merely leave it alone when nothing needs simplifying.
  masters->AddUnique(&bold);
  EXPECT_FALSE(user->fLayers.NeedsSimplification(*masters, false));
  EXPECT_TRUE(masters->empty());
  acute->fStates.Include(TGlyphContainerState::gsDeletePending);
  EXPECT_TRUE(user->fLayers.NeedsSimplification(*masters, false));
  // The two masters are those of the glyph being deleted; the user glyph itself has just one layer
  // at this point.
  EXPECT_EQ(masters->size(), 2u);

  user->fLayers.DecomposedComponentsMarkedForDeletion();
  ASSERT_EQ(user->fLayers.Count(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(user->fLayers[i].Outline().GlyphType(), TGlyphType::gtSimple) << i;
    EXPECT_FALSE(user->fLayers.HasComponentsMarkedForDeletion());
  }
  // The added layer goes behind the existing one, so the default layer keeps index 0.
  EXPECT_EQ(user->fLayers[1].Master(), &bold);
}

// The masters come from the caller here, and no glyph is marked for deletion. An empty list adds
// no layer. With Bold listed, a Bold layer is created and the existing default layer is decomposed
// too, although the list doesn't name it.
TEST(LayerPasses, ForcedDecomposedInstancesForTheListedMasters) {
  TLayerFont font;
  TFontMaster& bold = font.fDesign.AddBold();
  TLayerTestGlyph* base = font.Add("base");
  Square(base->fLayers.AddMaster(font.fDesign.DefaultMaster()).Outline(), 0, 0, 50);
  TGlyphLayers& layers = font.Add("g")->fLayers;
  layers.AddMaster(font.fDesign.DefaultMaster()).Outline().AddGlyphMember(base);
  std::shared_ptr<TFontMasterReferenceList> masters = font.fDesign.NewMasterList();
  layers.ForceDecomposedInstances(*masters);
  EXPECT_EQ(layers.Count(), 1);
  masters->AddUnique(&bold);
  layers.ForceDecomposedInstances(*masters);
  ASSERT_EQ(layers.Count(), 2);
  EXPECT_EQ(layers[0].Outline().GlyphType(), TGlyphType::gtSimple);
  EXPECT_EQ(layers[1].Outline().GlyphType(), TGlyphType::gtSimple);
}

// The glyphs form a chain: top uses mid, and mid uses base. A single call on top has to descend
// through the members and mark mid as well, because mid holds the member that drops its hinting.
TEST(LayerPasses, LayersWithMembersThatDropTheirHintingAreMarkedOncePerPass) {
  TLayerFont font;
  TLayerTestGlyph* base = font.Add("base");
  TLayerTestGlyph* mid = font.Add("mid");
  TLayerTestGlyph* top = font.Add("top");
  TFontMaster* def = font.fDesign.DefaultMaster();
  Square(base->fLayers.AddMaster(def).Outline(), 0, 0, 50);
  mid->fLayers.AddMaster(def).Outline().AddGlyphMember(base);
  top->fLayers.AddMaster(def).Outline().AddGlyphMember(mid);
  base->fLayers[0].DoStateChange({TLayerState::lsRemoveHinting}, {});
  top->fLayers[0].SetHasMemberRemoveHinting();
  EXPECT_TRUE(top->fLayers[0].States().Contains(TLayerState::lsHasMemberRemoveHinting));
  EXPECT_TRUE(mid->fLayers[0].States().Contains(TLayerState::lsHasMemberRemoveHinting));
  // The mark describes a layer's members and not the layer itself. Base has the removing state but
  // no members, so it stays unmarked.
  EXPECT_FALSE(base->fLayers[0].States().Contains(TLayerState::lsHasMemberRemoveHinting));
}

TEST(LayerPasses, ColourLayersAreHitFromTheTopDown) {
  TLayerFont font;
  TFontMaster* def = font.fDesign.DefaultMaster();
  TLayerTestGlyph* lower = font.Add("lower");
  TLayerTestGlyph* upper = font.Add("upper");
  Square(lower->fLayers.AddMaster(def).Outline(), 0, 0, 100);
  Square(upper->fLayers.AddMaster(def).Outline(), 50, 50, 100);
  TLayerTestGlyph* g = font.Add("g");
  // Index 0 is the bottom colour layer and the last index the top one. The squares cover 0 to 100
  // and 50 to 150, so they share the area from 50 to 100.
  g->fColorLayers = {lower, upper};
  TGlyphLayerMaster& layer = g->fLayers.AddMaster(def);
  TIndexes hits;
  EXPECT_TRUE(layer.ColorGlyphAtPos({75, 75}, hits));
  // The point (75, 75) lies in both squares, and the topmost hit comes first. The same list is
  // passed to the later calls, so each successful call has to replace what it held.
  EXPECT_EQ(hits.fItems, (std::vector<int32_t>{1, 0}));
  EXPECT_TRUE(layer.ColorGlyphAtPos({10, 10}, hits));
  EXPECT_EQ(hits.fItems, (std::vector<int32_t>{0}));
  EXPECT_FALSE(layer.ColorGlyphAtPos({500, 500}, hits));
  // The corners are given in reverse and stand for x from -10 to 200 and y from 40 to 200. A layer
  // must lie wholly inside to count: the upper one does, while the lower one starts at y 0 and is
  // left out although it overlaps.
  EXPECT_TRUE(layer.ColorGlyphInRectangle({200, 200, -10, 40}, hits));
  EXPECT_EQ(hits.fItems, (std::vector<int32_t>{1}));

  // In colour modes the layers' box counts.
  g->fKeepModes = true;
  EXPECT_EQ(layer.BoundingBoxByMode(TGlyphDrawMode::gdmColorCOLR), (TDoubleRect{0, 0, 150, 150}));
  layer.Metrics().InitAW(480);
  // The glyph's own outline is still empty, so the box falls back to the advance width with no
  // height.
  EXPECT_EQ(layer.BoundingBoxByMode(TGlyphDrawMode::gdmMonochrome), (TDoubleRect{0, 0, 480, 0}));
  Square(layer.Outline(), 10, 20, 30);
  EXPECT_EQ(layer.BoundingBoxByMode(TGlyphDrawMode::gdmMonochrome), (TDoubleRect{10, 20, 40, 50}));
  // The outline added above has a box of its own, but this mode doesn't use it and still returns
  // the advance width.
  EXPECT_EQ(layer.BoundingBoxByMode(TGlyphDrawMode::gdmColorSVG), (TDoubleRect{0, 0, 480, 0}));

  using A = std::array<bool, 4>;  // to front, to back, forward, backward
  EXPECT_EQ(layer.GetColorGlyphSelectionActions(), (A{}));
  // Index 1 is the top layer of two, so it can only move down. Once both layers are selected there
  // is nothing left to move them past, and all four actions go off.
  g->fColorSelection.AddSelection(1);
  EXPECT_EQ(layer.GetColorGlyphSelectionActions(), (A{false, true, false, true}));
  g->fColorSelection.AddSelection(0);
  EXPECT_EQ(layer.GetColorGlyphSelectionActions(), (A{}));
}

TEST(LayerPasses, TheGlyfRecordFlagsCrossingPathsOnlyWhenAsked) {
  TLayerFont font;
  TGlyphLayerMaster& layer = font.Add("g")->fLayers.AddMaster(font.fDesign.DefaultMaster());
  Square(layer.Outline(), 0, 0, 100);
  Square(layer.Outline(), 50, 50, 100);
  TMemoryStream plain, flagged;
  layer.SaveToStreamTTF(plain, false, false);
  layer.SaveToStreamTTF(flagged, false, true);
  const std::vector<uint8_t> a = plain.Bytes(), b = flagged.Bytes();
  ASSERT_EQ(a.size(), b.size());
  // Header 10 bytes, two contour ends, no instructions: the first flag.
  constexpr size_t kFirstFlag = 10 + 2 * 2 + 2;
  // Bit 0x40 in the first flag of a simple glyph is the overlap mark of the glyf format. The sizes
  // and the bytes that follow are compared as well, because setting the mark must not shift or
  // alter the rest of the record.
  EXPECT_EQ(b[kFirstFlag], a[kFirstFlag] | 0x40);
  EXPECT_EQ(std::vector<uint8_t>(a.begin() + kFirstFlag + 1, a.end()),
            std::vector<uint8_t>(b.begin() + kFirstFlag + 1, b.end()));
}

TEST(LayerPasses, OutlineMetricsIssues) {
  TLayerFont font;
  TLayerTestGlyph* g = font.Add("g");
  TGlyphLayerMaster& layer = g->fLayers.AddMaster(font.fDesign.DefaultMaster());
  Square(layer.Outline(), 0, 0, 100);
  // A Top of 0 means that the case has no second square. The case values show an em of 1000: with
  // points 100 wide the advance width may reach 1100, and the top may reach 900.
  struct TCase {
    double AW;
    double Top;  // of a second square of size 10
    bool Zero, Positive;
    bool Issue;
  } cases[] = {
      {500, 0, false, false, false},
      {1100, 0, false, false, false},  // the em plus the width of the points
      {1101, 0, false, false, true},
      {500, 900, false, false, false},
      {500, 911, false, false, true},  // above the clipping ascent (0 here) plus 0.9 em
      {0, 0, false, true, true},       // a character that needs an advance width
      {0, 0, false, false, false},     // used as a mark: no positive demand
      {500, 0, true, false, true},     // a non-spacing mark's character
  };
  for (const TCase& c : cases) {
    // Removing the previous case's second square leaves the first one alone at index 0, so the
    // result of a case doesn't depend on the cases before it.
    if (layer.Outline().Elements().Count() > 1) layer.Outline().Elements().Delete(1);
    if (c.Top > 0) Square(layer.Outline(), 0, c.Top - 10, 10);
    layer.Metrics().InitAW(c.AW);
    g->fDemandsZero = c.Zero;
    g->fDemandsPositive = c.Positive;
    EXPECT_EQ(layer.HasOutlineMetricsIssues(), c.Issue) << c.AW << " " << c.Top;
  }
}

TEST(LayerPasses, ColourLayersWithOtherAdvanceWidthsAreIssues) {
  TLayerFont font;
  TFontMaster* def = font.fDesign.DefaultMaster();
  TLayerTestGlyph* part = font.Add("part");
  part->fLayers.AddMaster(def).Metrics().InitAW(600);
  TLayerTestGlyph* g = font.Add("g");
  g->fColorLayers = {part};
  TGlyphLayerMaster& layer = g->fLayers.AddMaster(def);
  // The widths are compared with a tolerance: 600.2 against the part's 600 passes, while 601 is an
  // issue.
  layer.Metrics().InitAW(600.2);
  EXPECT_FALSE(layer.HasColorMetricsIssues());
  layer.Metrics().InitAW(601);
  EXPECT_TRUE(layer.HasColorMetricsIssues());
}

TEST(LayerPasses, IssuesAreComputedTogetherOnFirstReadAndDroppedByOutlineChanges) {
  TLayerFont font;
  TFontMaster* def = font.fDesign.DefaultMaster();
  TLayerTestGlyph* empty = font.Add("empty");
  TLayerTestGlyph* dot = font.Add("dot");
  empty->fLayers.AddMaster(def);
  Square(dot->fLayers.AddMaster(def).Outline(), 0, 0, 10);
  TGlyphLayerMaster& layer = font.Add("g")->fLayers.AddMaster(def);
  // The reference is kept for the whole test. An outline change drops the computed lists inside
  // this object and does not replace the object.
  TOutlineIssues& issues = layer.Issues();
  EXPECT_TRUE(issues.ContoursOverlapping().Empty());  // an empty outline: nothing
  EXPECT_TRUE(issues.Calculated());

  TOutlineBase& o = layer.Outline();
  // The order of the additions fixes the indexes expected below: 0 a square, 1 one that crosses
  // it, 2 a copy of the first, 3 two points, 4 a reversed square, 5 the component without an
  // outline and 6 the scaled one.
  Square(o, 0, 0, 100);
  EXPECT_FALSE(issues.Calculated());
  Square(o, 50, 50, 100);
  Square(o, 0, 0, 100);
  TContour& tiny = o.Elements().AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
  tiny.AddNewPointDouble(500, 0, true);
  tiny.AddNewPointDouble(510, 0, true);
  Square(o, 300, 0, 100).ChangeDirection();
  o.AddGlyphMember(empty);
  o.AddGlyphMember(dot);
  TCompositeMember& scaled = o.Elements()[6]->AsComponent()->Component();
  scaled.xScale = 2;
  // The offset moves the dot away from the squares, which end at x 400, so that it can't turn up
  // among the intersecting elements.
  scaled.offsetX = 700;

  EXPECT_EQ(Indexes(issues.DuplicateContours()), (std::vector<int32_t>{2}));
  EXPECT_TRUE(issues.Calculated());
  EXPECT_EQ(Indexes(issues.OneAndTwoPointsContours()), (std::vector<int32_t>{3}));
  EXPECT_EQ(Indexes(issues.EmptyComposites()), (std::vector<int32_t>{5}));
  EXPECT_EQ(Indexes(issues.ScaledComponents()), (std::vector<int32_t>{6}));
  // Element 2 has the same points as element 0 and so crosses element 1 too, but a duplicate is
  // reported in its own list and left out of this one.
  EXPECT_EQ(Indexes(issues.IntersectingElements()), (std::vector<int32_t>{0, 1}));
  EXPECT_FALSE(issues.IntersectingContoursPoints().empty());
  EXPECT_TRUE(issues.ContoursOverlapping().SelectionExists(1));
  EXPECT_TRUE(issues.ContoursWrongDirection().SelectionExists(4));

  // Without element 1 the two coinciding squares are still there, and these count as duplicates
  // and not as intersecting.
  layer.Outline().Elements().Delete(1);
  EXPECT_FALSE(issues.Calculated());
  EXPECT_TRUE(issues.IntersectingElements().Empty());
}

}  // namespace
}  // namespace vf::test
