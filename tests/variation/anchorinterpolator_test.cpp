#include <gtest/gtest.h>

#include "interpolatorspace.h"
#include "variation/interpolator.h"
#include "variation/itemvariationstore.h"
#include "variation/layerinstance.h"

namespace vf {
namespace {

using test::TInterpolationSpace;

// One anchor set of a glyph over masters on two axes (wght, wdth).
struct TAnchorSpace {
  TAnchorSpace() {
    space.AddAxis("wght", 100, 400, 900);
    space.AddAxis("wdth", 75, 100, 125);
    def = &space.fMasters.AddDefault();
  }
  // The master at aTuple (made when missing) with anchors at the given points.
  TVarAnchorLayerPrimary& Set(const TVarTuple& aTuple, std::initializer_list<TIntPoint> aAnchors) {
    TFontMaster* master = def;
    if (!aTuple.Equals(def->GetTuple()) && !space.fMasters.FindByTuple(aTuple, master))
      master = &space.fMasters.AddMaster(aTuple);
    TVarAnchorLayerPrimary& layer = layers.ForceMaster(master, false);
    int i = 0;
    for (const TIntPoint& p : aAnchors) {
      TOTGPOSAnchor& a = layer.Anchors().ForceAnchor(i++);
      a.fXCoord = static_cast<int16_t>(p.X);
      a.fYCoord = static_cast<int16_t>(p.Y);
    }
    return layer;
  }
  // The anchor aIndex at a location that is no master, as (x, y); (-1, -1) when null.
  TIntPoint At(const TVarTuple& aTuple, int aIndex = 0) const {
    const TLayerInterpolated location(aTuple);
    const TVarAnchorLayerInstance instance(layers, &location);
    EXPECT_TRUE(instance.OwnsLayer());
    TOTGPOSAnchor* a;
    if (!instance.Anchors().ValidAnchor(aIndex, a)) return {-1, -1};
    return {a->fXCoord, a->fYCoord};
  }
  TInterpolationSpace space;
  TFontMaster* def;
  TVarAnchorLayers layers{space};
};

TEST(AnchorInterpolator, IntermediateLocationsGetTheInterpolatedAnchor) {
  TAnchorSpace s;
  s.Set({0, 0}, {{100, 200}});
  s.Set({1, 0}, {{161, 250}});
  EXPECT_EQ(s.At({0.5, 0}), (TIntPoint{130, 225}));   // 130.5 rounds to even
  EXPECT_EQ(s.At({0.25, 0}), (TIntPoint{115, 212}));  // 115.25, 212.5
  EXPECT_EQ(s.At({-0.5, 0}), (TIntPoint{100, 200}));  // no master on that side
  // a corner master holds only what the axis masters do not predict
  s.Set({0, 1}, {{100, 280}});
  s.Set({1, 1}, {{181, 350}});
  const auto interpolator = CreateAnchorLayerInterpolator(s.space.fAxes, s.layers);
  const TAnchorVariationHeadersEx& headers = interpolator->AnchorVariationHeaders();
  ASSERT_EQ(headers.Count(), 3);
  int corner = 0;
  while (corner < 3 && !headers[corner].PeakTuple().Equals(TVarTuple{1, 1})) ++corner;
  ASSERT_LT(corner, 3);
  EXPECT_EQ(headers[corner].GetSingleDelta(0), (TCoordinatePoint{20, 20}));
  // bilinear: 100 + 61/2 + 20/4 and 200 + 50/2 + 80/2 + 20/4
  EXPECT_EQ(s.At({0.5, 0.5}), (TIntPoint{136, 270}));
  EXPECT_EQ(s.At({0.25, 0.75}), (TIntPoint{119, 276}));  // 100 + 15.25 + 3.75, 200 + 12.5 + 60 + 3.75
}

TEST(AnchorInterpolator, AnchorsMissingInAMasterOrInDisabledMastersKeepTheDefault) {
  TAnchorSpace s;
  s.Set({0, 0}, {{100, 100}, {300, 100}, {500, 100}});
  TVarAnchorLayerPrimary& bold = s.Set({1, 0}, {{200, 100}, {400, 100}, {600, 100}});
  bold.Anchors().FindAnchor(1)->fIsNULL = true;  // no second anchor in the bold master
  s.Set({0, 1}, {{100, 300}});                   // nor a second and third in the wide one
  EXPECT_EQ(s.At({0.5, 0}, 0), (TIntPoint{150, 100}));
  EXPECT_EQ(s.At({0.5, 0}, 1), (TIntPoint{300, 100}));
  EXPECT_EQ(s.At({0.5, 0}, 2), (TIntPoint{550, 100}));
  EXPECT_EQ(s.At({0, 0.5}, 2), (TIntPoint{500, 100}));
  EXPECT_EQ(s.At({0, 0.5}, 0), (TIntPoint{100, 200}));
  bold.Master()->SetEnabled(false);
  EXPECT_EQ(s.At({0.5, 0}, 0), (TIntPoint{100, 100}));
  EXPECT_EQ(s.At({0, 0.5}, 0), (TIntPoint{100, 200}));
}

TEST(AnchorInterpolator, AnOnlyMasterGivesTheDefaultEverywhere) {
  TAnchorSpace s;
  s.Set({0, 0}, {{120, 40}});
  const auto interpolator = CreateAnchorLayerInterpolator(s.space.fAxes, s.layers);
  EXPECT_EQ(interpolator->AnchorVariationHeaders().Count(), 0);
  EXPECT_EQ(s.At({1, -1}), (TIntPoint{120, 40}));
}

TEST(AnchorInterpolator, StoreAnchorVarStoresTheRoundedDeltasOfOneCoordinate) {
  TAnchorSpace s;
  s.Set({0, 0}, {{100, 100}, {50, 50}});
  s.Set({1, 0}, {{150, 100}, {50, 50}});
  s.Set({0, 1}, {{100, 180}, {50, 50}});
  s.Set({1, 1}, {{170, 200}, {50, 50}});
  const auto interpolator = CreateAnchorLayerInterpolator(s.space.fAxes, s.layers);
  TItemVariationStore store;
  const auto x = store.StoreAnchorVar(*interpolator, 0, true);
  const auto y = store.StoreAnchorVar(*interpolator, 0, false);
  ASSERT_TRUE(x && y);
  EXPECT_EQ(store.fItemVariationDataSubtables[x->deltaSetOuterIndex].RegionIndexes.Count(), 2);  // wght, corner
  EXPECT_EQ(store.GetDelta({0.5, 0.5}, x->deltaSetOuterIndex, x->deltaSetInnerIndex), 30);
  EXPECT_EQ(store.GetDelta({0.5, 0.5}, y->deltaSetOuterIndex, y->deltaSetInnerIndex), 45);
  EXPECT_EQ(store.GetDelta({1, 1}, x->deltaSetOuterIndex, x->deltaSetInnerIndex), 70);
  // an anchor that does not move, and an index beyond the anchors, store nothing
  EXPECT_EQ(store.StoreAnchorVar(*interpolator, 1, true), nullptr);
  EXPECT_EQ(store.StoreAnchorVar(*interpolator, 5, false), nullptr);
}

}  // namespace
}  // namespace vf
