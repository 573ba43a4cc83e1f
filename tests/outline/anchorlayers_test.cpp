/*
 * Checks the anchors of one glyph and class as they are stored over the masters of a design space.
 * The fixture builds a font with a default and a bold master, and the tests fill entries through
 * ForceMaster and then ask for instances, interpolated masters, comparisons and stream copies.
 * Interpolation runs through the linear interpolator of the test font, so the expected coordinates
 * can be worked out by hand. A master may have no entry, an entry without anchors, or null
 * anchors, and many checks turn on these differences.
 */
#include <gtest/gtest.h>

#include "anchortestfont.h"
#include "fontdata/streamprimitives.h"
#include "foundation/stream.h"
#include "outline/anchorlayers.h"

namespace vf::test {
namespace {

class AnchorLayersTest : public ::testing::Test {
protected:
  // AddBold runs before fLayers is made, so the layer list is built over a design space that has
  // both masters.
  AnchorLayersTest() : fBold(fFont.AddBold()), fLayers(fFont.DesignSpace()) {}

  // Default (100, 200), bold (300, 400) at component 0.
  void FillBoth() {
    // The false asks for the bare entry without interpolated anchors; the coordinates are then set
    // by hand.
    SetAnchor(fLayers.ForceMaster(fFont.Default(), false).Anchors().ForceAnchor(0), 100, 200);
    SetAnchor(fLayers.ForceMaster(&fBold, false).Anchors().ForceAnchor(0), 300, 400);
  }

  // The members depend on their order: fBold refers to a master inside fFont, and fLayers works on
  // its design space, so fFont has to be made first and destroyed last.
  TAnchorTestFont fFont;
  TFontMaster& fBold;
  TVarAnchorLayers fLayers;
};

TEST_F(AnchorLayersTest, InstanceIsTheStoredLayerOnlyForAnEnabledMasterWithAnchors) {
  FillBoth();
  // An enabled master with anchors gets its stored entry back by reference, hence the comparison
  // of addresses; nothing is computed or owned.
  const auto stored = fLayers.InstanceNeededEx(&fBold);
  EXPECT_FALSE(stored->OwnsLayer());
  EXPECT_EQ(&stored->Layer(), &fLayers[1]);
  EXPECT_EQ(&fLayers.InstanceNeededEx(nullptr)->Layer(), &fLayers[0]);  // no layer: the default master

  // Disabled: computed from the default alone.
  fBold.SetEnabled(false);
  // A disabled bold is no source either, so the result is the default's 100,200 and not the stored
  // 300,400.
  const auto disabled = fLayers.InstanceNeededEx(&fBold);
  EXPECT_TRUE(disabled->OwnsLayer());
  EXPECT_EQ(AnchorText(disabled->Anchors().FindAnchor(0)), "100,200");
  fBold.SetEnabled(true);

  // Only null anchors count as missing.
  fLayers[1].Anchors().DeleteAnchor(0);
  // The entry of bold still exists, but its one anchor is null, so the instance has to be computed
  // and owns its layer.
  const auto nulls = fLayers.InstanceNeededEx(&fBold);
  EXPECT_TRUE(nulls->OwnsLayer());
}

TEST_F(AnchorLayersTest, IntermediateLocationGetsAnInterpolatedInstance) {
  FillBoth();
  const TLayerInterpolated half(TVarTuple{0.5});
  const auto instance = fLayers.InstanceNeededEx(&half);
  ASSERT_TRUE(instance->OwnsLayer());
  // Halfway between the masters: 100 + 0.5 * (300 - 100) = 200 and 200 + 0.5 * (400 - 200) = 300.
  EXPECT_EQ(AnchorText(instance->Anchors().FindAnchor(0)), "200,300");
  // The computed layer carries the requested location, not that of a master.
  EXPECT_TRUE(instance->Layer().GetBaseLayer()->GetTuple().Equals(TVarTuple{0.5}));
}

TEST_F(AnchorLayersTest, ForceMasterInterpolatesOnlyWhenThereIsSomethingToInterpolateFrom) {
  // The list is empty at this point, so bold gets an entry without anchors instead of an error.
  EXPECT_EQ(fLayers.ForceMaster(&fBold, true).Anchors().Count(), 0);
  SetAnchor(fLayers.ForceMaster(fFont.Default(), false).Anchors().ForceAnchor(0), 10, 20);
  TFontMaster& light = fFont.Design().fMasters.AddMaster(TVarTuple{-1.0});
  // The bold entry holds no anchors and cannot pull the value, so the new light master takes over
  // the default's coordinates.
  EXPECT_EQ(AnchorText(fLayers.ForceMaster(&light, true).Anchors().FindAnchor(0)), "10,20");
  // The empty bold entry counts along with the default and light ones.
  EXPECT_EQ(fLayers.Count(), 3);
}

TEST_F(AnchorLayersTest, ReinterpolateComputesTheMasterFromTheOthers) {
  FillBoth();
  TFontMaster& light = fFont.Design().fMasters.AddMaster(TVarTuple{-1.0});
  // Values far from the computed ones, so that a result that still used them would show.
  SetAnchor(fLayers.ForceMaster(&light, false).Anchors().ForceAnchor(0), 7, 7);
  // The light master's own anchors take no part in its new value.
  TVarAnchorLayerPrimary& layer = fLayers.Reinterpolate(&light);
  // Light lies at -1, opposite to bold, so the line is extended: 100 - (300 - 100) = -100 and 200
  // - (400 - 200) = 0.
  EXPECT_EQ(AnchorText(layer.Anchors().FindAnchor(0)), "-100,0");
  EXPECT_FALSE(layer.fIgnore);
}

TEST_F(AnchorLayersTest, ForceIntersectionsFillsEveryMasterWithoutAnEntry) {
  SetAnchor(fLayers.ForceMaster(fFont.Default(), false).Anchors().ForceAnchor(0), 5, 6);
  fLayers.ForceIntersections();
  ASSERT_EQ(fLayers.Count(), 2);
  EXPECT_EQ(fLayers[1].Master(), &fBold);
  // The default is the one source, so bold receives an unchanged copy.
  EXPECT_EQ(AnchorText(fLayers[1].Anchors().FindAnchor(0)), "5,6");
}

TEST_F(AnchorLayersTest, CompactDropsEntriesLeftWithoutAnchors) {
  FillBoth();
  // Deleting the anchor leaves the entry of the master in place; Compact is what removes it.
  fLayers[1].Anchors().DeleteAnchor(0);
  fLayers.Compact();
  ASSERT_EQ(fLayers.Count(), 1);
  EXPECT_EQ(fLayers[0].Master(), fFont.Default());
}

TEST_F(AnchorLayersTest, MastersMarkedForDeletion) {
  // An empty list has no master that would stay, and so it answers drAll.
  EXPECT_EQ(fLayers.ContainsMasterMarkedForDeletion(), TDeleteRange::drAll);
  FillBoth();
  EXPECT_EQ(fLayers.ContainsMasterMarkedForDeletion(), TDeleteRange::drNone);
  fBold.MarkForDeletion();
  EXPECT_EQ(fLayers.ContainsMasterMarkedForDeletion(), TDeleteRange::drSome);
}

TEST_F(AnchorLayersTest, SameCoordinatesAndComponentMatches) {
  SetAnchor(fLayers.ForceMaster(fFont.Default(), false).Anchors().ForceAnchor(0), 100, 200);
  // A null anchor takes no part in the comparison: the default's 100 alone decides, and value
  // receives it.
  fLayers.ForceMaster(&fBold, false).Anchors().ForceAnchor(0).fIsNULL = true;
  int32_t value = 0;
  EXPECT_TRUE(fLayers.SameX(0, value));
  EXPECT_EQ(value, 100);
  // No master has an anchor at component 1, so there is no common value to report.
  EXPECT_FALSE(fLayers.SameY(1, value));
  SetAnchor(fLayers[1].Anchors().ForceAnchor(0), 100, 250);
  EXPECT_TRUE(fLayers.SameX(0, value));
  // Now both masters count: x is 100 in both, but y is 200 and 250.
  EXPECT_FALSE(fLayers.SameY(0, value));

  // A ligature's second component against a single anchor, in both masters.
  TVarAnchorLayers ligature(fFont.DesignSpace());
  SetAnchor(ligature.ForceMaster(fFont.Default(), false).Anchors().ForceAnchor(1), 100, 200);
  SetAnchor(ligature.ForceMaster(&fBold, false).Anchors().ForceAnchor(1), 100, 250);
  // Component 1 of the ligature is held against component 0 of the plain list, master by master.
  EXPECT_TRUE(fLayers.MatchesComponent(ligature, 1));
  EXPECT_FALSE(fLayers.MatchesComponent(ligature, 0));
  // One unit of difference in one master is enough to break the match.
  ligature[1].Anchors().FindAnchor(1)->fYCoord = 251;
  EXPECT_FALSE(fLayers.MatchesComponent(ligature, 1));
}

TEST_F(AnchorLayersTest, ProjectStreamRoundTrip) {
  FillBoth();
  // Leaves a gap at component 1, in one master alone, which the round trip has to preserve.
  SetAnchor(fLayers[1].Anchors().ForceAnchor(2), -5, 9);
  TMemoryStream stream;
  fLayers.SaveToProjectStream(stream);
  stream.SetPosition(0);
  TVarAnchorLayers copy(fFont.DesignSpace());
  copy.LoadFromStreamVX14(stream);
  EXPECT_TRUE(copy.SameEx(fLayers));
  EXPECT_EQ(copy[1].Master(), &fBold);
  // The reader must use up exactly what the writer wrote, since other data may follow in a stream.
  EXPECT_EQ(stream.Remaining(), 0);
}

TEST_F(AnchorLayersTest, ProjectStreamBadInput) {
  // Loads a stream made of the given integers: the number of entries, then for an entry its master
  // index and its number of anchors.
  const auto load = [&](const std::vector<int32_t>& aInts) {
    TMemoryStream stream;
    for (int32_t v : aInts) WriteInteger(stream, v);
    stream.SetPosition(0);
    TVarAnchorLayers layers(fFont.DesignSpace());
    layers.LoadFromStreamVX14(stream);
  };
  EXPECT_THROW(load({1, 2, 0}), EArgumentOutOfRangeException);  // master index beyond the two masters
  EXPECT_THROW(load({1, -1, 0}), EArgumentOutOfRangeException);
  EXPECT_THROW(load({1000000, 0, 0}), FontException);  // more entries than bytes
  EXPECT_THROW(load({}), FontException);
  EXPECT_THROW(load({1, 0, 5}), FontException);  // five anchors announced, none there
}

TEST_F(AnchorLayersTest, UniversalStreamScalesWithHalvesToEven) {
  TVarAnchorLayerPrimary& source = fLayers.ForceMaster(fFont.Default(), false);
  SetAnchor(source.Anchors().ForceAnchor(0), 3, 5);
  // Forcing and then deleting makes slot 2 a null anchor, whereas slot 1 is merely skipped.
  source.Anchors().ForceAnchor(2);
  source.Anchors().DeleteAnchor(2);
  SetAnchor(source.Anchors().ForceAnchor(3), -3, 7);
  TMemoryStream stream;
  source.SaveToUniversalStream(stream);
  // A 4-byte count, 9 bytes for an anchor with coordinates, and a single byte each for slots 1 and
  // 2: 24 bytes.
  EXPECT_EQ(stream.Size(), 4 + 9 + 1 + 1 + 9);

  TVarAnchorLayers target(fFont.DesignSpace());
  TVarAnchorLayerPrimary& layer = target.ForceMaster(&fBold, false);
  SetAnchor(layer.Anchors().ForceAnchor(1), 11, 12);  // an absent slot keeps what it had
  stream.SetPosition(0);
  layer.LoadFromUniversalStream(stream, 0.5);
  // 3 and 5 halved are 1.5 and 2.5, and both round to the even 2. In slot 3, -1.5 becomes -2 and
  // 3.5 becomes 4.
  EXPECT_EQ(AnchorText(layer.Anchors().FindAnchor(0)), "2,2");
  EXPECT_EQ(AnchorText(layer.Anchors().FindAnchor(1)), "11,12");
  EXPECT_EQ(AnchorText(layer.Anchors().FindAnchor(2)), "none");
  EXPECT_EQ(AnchorText(layer.Anchors().FindAnchor(3)), "-2,4");

  TMemoryStream bad;
  // Announces 100 slots with a single byte behind the count.
  WriteInteger(bad, 100);
  WriteByte(bad, 1);
  bad.SetPosition(0);
  EXPECT_THROW(layer.LoadFromUniversalStream(bad, 1), Exception);
}

TEST_F(AnchorLayersTest, AssignMatchesMastersByPosition) {
  FillBoth();
  TAnchorTestFont other;
  other.AddBold();
  TVarAnchorLayers copy(other.DesignSpace());
  copy.Assign(fLayers);
  ASSERT_EQ(copy.Count(), 2);
  // The copy has to point at the second master of its own font, since the masters of the source
  // belong to another design space.
  EXPECT_EQ(copy[1].Master(), &other.Design().fMasters[1]);
  EXPECT_TRUE(copy.SameEx(fLayers));

  TVarAnchorLayers ligature(fFont.DesignSpace());
  ligature.AssignToComponent(fLayers, 0);
  // Puts the same single anchors at component 1 as well, which makes a two-component list out of a
  // plain one.
  ligature.AssignToComponent(fLayers, 1);
  EXPECT_EQ(AnchorText(ligature[1].Anchors().FindAnchor(1)), "300,400");
  EXPECT_EQ(ligature.MaxComponents(), 2);
}

}  // namespace
}  // namespace vf::test
