/*
 * Checks how values given at a few masters are carried to other locations of a design space: font
 * metrics, extended metrics, GPOS values and glyph layers. The tests build a small space with one
 * of the helper structs, put easily traced numbers in its masters, ask for a location and compare
 * the result with a sum that can be done by hand. Locations are tuples with one number per axis,
 * where 0 is the default master. Several tests ask once, then change or delete a master and ask
 * again, so the order of their calls is part of what they check.
 */
#include "variation/interpolator.h"

#include <gtest/gtest.h>

#include "interpolatorspace.h"
#include "variation/layerinstance.h"

namespace vf {
namespace {

using test::InterpolateAt;
using test::TInterpolationGlyph;
using test::TInterpolationSpace;

// Masters on the axes of a space; each master's xHeight (a font metric) is given.
struct TMetricsSpace {
  // The tags array has three entries, so aAxes must not exceed 3. The default master gets an
  // xHeight of 500, the base of the sums in the metrics tests below.
  explicit TMetricsSpace(int aAxes) {
    const char* tags[] = {"wght", "wdth", "opsz"};
    for (int i = 0; i < aAxes; ++i) space.AddAxis(tags[i], 0, 100, 200);
    space.fMasters.AddDefault().Metrics().f_xhgt = 500;
  }
  // The returned reference lets a test set further metrics on the new master, as the extended
  // metrics test does.
  TFontMaster& Add(const TVarTuple& aTuple, int32_t aXHeight) {
    TFontMaster& m = space.fMasters.AddMaster(aTuple);
    m.Metrics().f_xhgt = aXHeight;
    return m;
  }
  // The interpolator is fetched anew on each call rather than held, so masters added or deleted
  // between two calls show in the next result.
  int32_t XHeightAt(const TVarTuple& aTuple) {
    TVariationMetricsInterpolated metrics(aTuple);
    space.fMasters.GetInterpolator().Generate(metrics);
    return metrics.f_xhgt;
  }
  TInterpolationSpace space;
};

// A region runs from start to end with the master at its peak. With masters at 0.5 and 1, the one
// at 0.5 reaches from the default at 0 to its neighbour at 1, while the one at 1 starts at 0.5 and
// ends at its own place, having no neighbour further out.
TEST(Interpolators, MasterRegionsAreSpannedByNeighbouringMastersOnTheSameSide) {
  struct TCase {
    std::vector<double> Masters;  // besides the default at 0
    double Master, Start, End;
  } cases[] = {
      {{1, -1}, 1, 0, 1},        // pairs straddling the default are refused
      {{1, -1}, -1, -1, 0},
      {{0.5, 1}, 0.5, 0, 1},
      {{0.5, 1}, 1, 0.5, 1},
  };
  for (const TCase& c : cases) {
    TMetricsSpace ms(1);
    // This address is taken while later masters may still be added, so the test relies on the list
    // leaving its masters where they are.
    const TFontMaster* master = nullptr;
    for (double t : c.Masters) {
      TFontMaster& m = ms.Add(TVarTuple{t}, 600);
      // Comparing doubles exactly works because both numbers are written as the same literal in
      // the case table.
      if (t == c.Master) master = &m;
    }
    TFontMetricsInterpolator& interpolator = ms.space.fMasters.GetInterpolator();
    TVarTuple start, end;
    ASSERT_TRUE(interpolator.FindMasterRegion(*master, start, end)) << c.Master;
    EXPECT_DOUBLE_EQ(start[0], c.Start) << c.Master;
    EXPECT_DOUBLE_EQ(end[0], c.End) << c.Master;
  }
}

// The master at 1 adds 100 and the one at -1 takes away 200, each in proportion to the distance
// from 0. So 0.25 gives 500 + 0.25 * 100 = 525, and -0.5 gives 500 - 0.5 * 200 = 400. Neither
// master has an effect on the other's side.
TEST(Interpolators, FontMetricsInterpolateBetweenMastersAndBeyond) {
  TMetricsSpace ms(1);
  EXPECT_EQ(ms.XHeightAt(TVarTuple{0.7}), 500);  // only the default: nothing varies
  EXPECT_FALSE(ms.space.fMasters.HasVariableMetrics());
  EXPECT_TRUE(ms.space.fMasters.GetInterpolator().FontMetricsHeaders().Useless());

  ms.Add(TVarTuple{1}, 600);
  ms.Add(TVarTuple{-1}, 300);
  EXPECT_TRUE(ms.space.fMasters.HasVariableMetrics());
  EXPECT_EQ(ms.XHeightAt(TVarTuple{0.25}), 525);
  EXPECT_EQ(ms.XHeightAt(TVarTuple{-0.5}), 400);
  EXPECT_EQ(ms.XHeightAt(TVarTuple{1}), 600);
  EXPECT_EQ(ms.XHeightAt(TVarTuple{1.5}), 650);  // beyond the axis end the line goes on
  // the caret rise is copied from the default, not summed
  TVariationMetricsInterpolated metrics(TVarTuple{0.5});
  ms.space.fMasters.GetInterpolator().Generate(metrics);
  EXPECT_EQ(metrics.f_hcrs, 1);
}

// Two sums are needed to pin the rule down: 500.5 must go down to 500 and 501.5 up to 502.
// Rounding halves up would fail the first check and truncating would fail the second.
TEST(Interpolators, HalvesRoundToEven) {
  TMetricsSpace ms(1);
  ms.Add(TVarTuple{1}, 501);
  EXPECT_EQ(ms.XHeightAt(TVarTuple{0.5}), 500);  // 500.5
  ms.space.fMasters[1].Metrics().f_xhgt = 503;
  // The xHeight was written straight into the metrics record after an interpolator had been asked
  // for with 501, so the list has to be told before the next query.
  ms.space.fMasters.InvalidateInstance();
  EXPECT_EQ(ms.XHeightAt(TVarTuple{0.5}), 502);  // 501.5
}

// The axis masters add 100 and 40, which predicts 640 at the corner, so the corner's own delta is
// 700 - 640 = 60. Halfway along both axes that delta counts for 0.5 * 0.5 = 0.25, giving 500 + 50
// + 20 + 15 = 585, the mean of the four masters.
TEST(Interpolators, ACornerMasterHoldsOnlyWhatTheAxisMastersDoNotPredict) {
  TMetricsSpace ms(2);
  ms.Add(TVarTuple{1, 0}, 600);
  ms.Add(TVarTuple{0, 1}, 540);
  ms.Add(TVarTuple{1, 1}, 700);
  const TFontMetricsHeaders& headers = ms.space.fMasters.GetInterpolator().FontMetricsHeaders();
  ASSERT_EQ(headers.Count(), 3);
  const int xhgt = 14;  // the index of xhgt among the tags
  // The corner's header is searched for by its peak, so the test does not depend on the order of
  // the headers.
  int corner = 0;
  while (corner < 3 && !headers[corner].PeakTuple().Equals(TVarTuple{1, 1})) ++corner;
  // A failed search leaves corner at 3, one past the last header, so the test must stop here
  // before indexing with it.
  ASSERT_LT(corner, 3);
  EXPECT_EQ(headers[corner].Delta(xhgt), 700 - 600 - 540 + 500);
  EXPECT_EQ(ms.XHeightAt(TVarTuple{1, 1}), 700);
  EXPECT_EQ(ms.XHeightAt(TVarTuple{0.5, 0.5}), (500 + 600 + 540 + 700) / 4);
}

TEST(Interpolators, MastersOnAStraightLineCombineIntoOneHeader) {
  TMetricsSpace ms(1);
  ms.Add(TVarTuple{0.5}, 540);
  ms.Add(TVarTuple{1}, 580);
  const TFontMetricsHeaders& headers = ms.space.fMasters.GetInterpolator().FontMetricsHeaders();
  ASSERT_EQ(headers.Count(), 1);
  EXPECT_DOUBLE_EQ(headers[0].StartTuple()[0], 0);
  EXPECT_DOUBLE_EQ(headers[0].EndTuple()[0], 1);
  for (double t : {0.25, 0.5, 0.75, 1.0}) EXPECT_EQ(ms.XHeightAt(TVarTuple{t}), 500 + 80 * t) << t;
}

// Halfway to the master at 1 the sum is already 500 + 0.5 * 100 = 550, so the second master's
// delta is zero.
TEST(Interpolators, AMasterThatIsAlreadyPredictedGetsNoHeader) {
  TMetricsSpace ms(1);
  ms.Add(TVarTuple{1}, 600);
  ms.Add(TVarTuple{0.5}, 550);  // the 1.0 master predicts it; and it is nearer the default
  EXPECT_EQ(ms.space.fMasters.GetInterpolator().FontMetricsHeaders().Count(), 1);
}

// The ascender halfway between 800 and 801 is 800.5, which goes to the even 800. The default's
// angle is left unset and counts as 0, so half of -12 gives -6.
TEST(Interpolators, ExtendedMetricsRoundAllButTheItalicAngle) {
  TMetricsSpace ms(1);
  TFontMaster& m = ms.Add(TVarTuple{1}, 600);
  m.MetricsEx().fAscender = 801;
  m.MetricsEx().fItalicAngle = -12;
  // The default's ascender is set before the extended interpolator is first asked for, so the
  // deltas are taken from 800 and no invalidation is needed.
  ms.space.fMasters.DefaultMaster()->MetricsEx().fAscender = 800;
  TVariationMetricsExInterpolated ex(TVarTuple{0.5});
  ms.space.fMasters.GetInterpolatorEx().Generate(ex);
  EXPECT_EQ(ex.fAscender, 800);
  EXPECT_DOUBLE_EQ(ex.fItalicAngle, -6);
}

// A master forced at (0.5, 0.5) is not primary and takes its values from the others: 500 + 0.5 *
// 100 + 0.5 * 200 = 650.
TEST(Interpolators, IntermediateMastersTakeInterpolatedMetrics) {
  TMetricsSpace ms(2);
  ms.Add(TVarTuple{1, 0}, 600);
  ms.Add(TVarTuple{0, 1}, 700);
  TVarTuple between{0.5, 0.5};
  TFontMaster& intermediate = ms.space.fMasters.ForceMaster(between, false);
  ASSERT_FALSE(intermediate.IsPrimary());
  // As the instance owns its layer, the metrics read here belong to the instance and not to the
  // master. Only ForcePrimary below gives the master the same 650 as its own value.
  const auto instance = ms.space.fMasters.MetricsNeeded(intermediate);
  EXPECT_TRUE(instance->OwnsLayer());
  EXPECT_EQ(instance->Metrics().f_xhgt, 650);
  ms.space.fMasters.ForcePrimary(intermediate);
  EXPECT_EQ(intermediate.Metrics().f_xhgt, 650);
}

TEST(Interpolators, DeletedMastersNoLongerTakePart) {
  TMetricsSpace ms(1);
  ms.Add(TVarTuple{1}, 600);
  EXPECT_EQ(ms.XHeightAt(TVarTuple{1}), 600);
  ms.space.fMasters.DeleteMaster(1);
  EXPECT_EQ(ms.XHeightAt(TVarTuple{1}), 500);
  ms.Add(TVarTuple{1}, 700);
  // The interpolator is asked for before the masters go, so the check after DeleteNonDefault would
  // notice an answer still drawn from the master with 700.
  ms.space.fMasters.GetInterpolator();
  ms.space.fMasters.DeleteNonDefault();
  EXPECT_EQ(ms.XHeightAt(TVarTuple{1}), 500);
}

// The expected value is 500 + 0.5 * (450 - 500) = 475; the second axis has no master of its own
// and adds nothing. It depends on the old default's 500, so it has to be worked out before that
// master is lost.
TEST(Interpolators, AnIntermediateMasterBecomingTheDefaultKeepsInterpolatedMetrics) {
  TMetricsSpace ms(2);
  TVarTuple mid{0.5, 0.5};
  TFontMaster& intermediate = ms.space.fMasters.ForceMaster(mid, false);
  ms.Add(TVarTuple{1, 0}, 450);
  ASSERT_FALSE(intermediate.IsPrimary());
  ms.space.fMasters.DeleteMaster(0);
  EXPECT_EQ(ms.space.fMasters.DefaultMaster(), &intermediate);
  EXPECT_EQ(intermediate.Metrics().f_xhgt, 475);
}

// --- GPOS values

// The font behind a value list: the masters of a metrics space.
class TValueFont : public IGPOSValueFont {
public:
  // Only a reference to the space is kept, so the space must outlive this font and every value
  // list built on it.
  explicit TValueFont(TInterpolationSpace& aSpace) : fSpace(aSpace) {}
  bool GetIsVariable() const override { return true; }
  int MasterCount() const override { return fSpace.fMasters.Count(); }
  TFontMaster* Master(int aIndex) const override { return &fSpace.fMasters[aIndex]; }
  TFontMaster* DefaultMaster() const override { return fSpace.fMasters.DefaultMaster(); }
  TFontMaster* FindMasterByName(const std::string&) const override { return nullptr; }
  std::string MasterName(const TFontMaster* aMaster) const override { return aMaster->GetName(); }
  int MasterItemIndex(const TFontMaster* aMaster) const override { return aMaster->ItemIndex(); }
  bool MasterEnabled(const TFontMaster* aMaster) const override { return aMaster->Enabled(); }
  bool MasterMarkedForDeletion(const TFontMaster* aMaster) const override { return aMaster->MarkedForDeletion(); }
  TVarTuple MasterTuple(const TFontMaster* aMaster) const override { return aMaster->GetTuple(); }
  TFontMaster* ForceMaster(const TVarTuple& aTuple, bool aNeutralize) override {
    // The list is handed a local copy, so the caller's const tuple is left alone.
    TVarTuple t = aTuple;
    return &fSpace.fMasters.ForceMaster(t, aNeutralize);
  }
  // This and GetDelta report no variation from elsewhere, so what varies in the test comes from
  // the master layers alone.
  void ApplicableTuples(uint16_t, std::vector<TVarTuple>&) const override {}
  int32_t GetDelta(const TVarTuple&, uint16_t, uint16_t) const override { return 0; }
  std::unique_ptr<IGPOSValueInterpolator> CreateGPOSValueInterpolator(const TGPOSValueLayers& aLayers) override {
    // The vf:: prefix is needed: inside the class the method of the same name hides the free
    // function, and the unprefixed call would not compile.
    return vf::CreateGPOSValueInterpolator(fSpace.fAxes, aLayers);
  }
  TInterpolationSpace& fSpace;
};

// Halfway to bold the advance is -39.5, which goes to the even -40. Halfway to light the placement
// is 1.5, which goes to 2, while the advance is -40 in both masters and stays so.
TEST(Interpolators, GPOSValuesInterpolateAndRoundHalvesToEven) {
  TMetricsSpace ms(1);
  TFontMaster& bold = ms.Add(TVarTuple{1}, 600);
  TFontMaster& light = ms.Add(TVarTuple{-1}, 400);
  TValueFont font(ms.space);
  TGPOSValueLayers values(&font);
  values.AddMaster(ms.space.fMasters.DefaultMaster()).fValue.fXAdvance = -40;
  values.AddMaster(&bold).fValue.fXAdvance = -39;  // +0.5 halfway
  TGPOSValueLayerMasterPrimary& lightValue = values.AddMaster(&light);
  lightValue.fValue.fXPlacement = 3;  // +1.5 halfway
  lightValue.fValue.fXAdvance = -40;
  values.AddMaster(&light).fIgnore = true;  // a second, ignored layer changes nothing
  TOTGPOSValue v;
  font.CreateGPOSValueInterpolator(values)->Generate(TVarTuple{0.5}, v);
  EXPECT_EQ(v.fXAdvance, -40);
  font.CreateGPOSValueInterpolator(values)->Generate(TVarTuple{-0.5}, v);
  EXPECT_EQ(v.fXPlacement, 2);
  EXPECT_EQ(v.fXAdvance, -40);
  const auto interpolator = vf::CreateGPOSValueInterpolator(ms.space.fAxes, values);
  const auto& headers = static_cast<TGPOSValueInterpolator&>(*interpolator).GPOSValueHeaders();
  ASSERT_EQ(headers.Count(), 2);
  // Bold's delta, -39 - (-40) = 1, is found under the device flag, while the plain advance flag of
  // the same header yields 0.
  EXPECT_EQ(headers[0].GetSingleValue(TValueFormat::vfXAdvDevice), 1);
  EXPECT_EQ(headers[0].GetSingleValue(TValueFormat::vfXAdvance), 0);
  light.SetEnabled(false);
  // A new interpolator is made, so it sees that light is disabled. The variable v still holds a
  // placement of 2 from the earlier call, so the 0 expected below also shows that Generate
  // overwrites it.
  font.CreateGPOSValueInterpolator(values)->Generate(TVarTuple{-0.5}, v);
  EXPECT_EQ(v.fXPlacement, 0);
}

// --- glyph layers

struct TGlyphSpace {
  TGlyphSpace() {
    space.AddAxis("wght", 100, 400, 900);
    def = &space.fMasters.AddDefault();
    bold = &space.fMasters.AddMaster(TVarTuple{1});
  }
  // A square of aSize at (aX, 0) with advance width aWidth in the master's layer.
  TGlyphLayerMaster& Square(TFontMaster* aMaster, double aX, double aSize, double aWidth) {
    TGlyphLayerMaster& layer = glyph.fLayers.ForceMaster(aMaster, false);
    // Each call adds another path, so a test calls this once per master to keep one contour. The
    // points go up the left side and down the right, which makes point 2 the top right corner.
    TContour& c = layer.Outline().Elements().AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
    c.AddNewPointDouble(aX, 0, true);
    c.AddNewPointDouble(aX, aSize, true);
    c.AddNewPointDouble(aX + aSize, aSize, true);
    c.AddNewPointDouble(aX + aSize, 0, true);
    // The points were added to the contour directly, so the element list is told of the change
    // before the layer is used.
    layer.Outline().Elements().NotifyChanged();
    layer.Metrics().InitAW(aWidth);
    return layer;
  }
  TInterpolationSpace space;
  TFontMaster* def;
  TFontMaster* bold;
  // The glyph keeps a reference to the space, so it is declared after it: members are built in
  // this order and destroyed in reverse.
  TInterpolationGlyph glyph{space};
};

TCoordinatePoint PointOf(TBaseGlyphLayer& aLayer, int aContour, int aPoint) {
  return aLayer.Outline().Elements()[aContour]->AsPath()->Contour().Items(aPoint)->Coordinate;
}

// Point 2 is (100, 100) in the default and (220, 200) in bold, so halfway it is (160, 150).
TEST(Interpolators, GlyphOutlinesAndAdvanceWidthsInterpolate) {
  TGlyphSpace gs;
  gs.Square(gs.def, 0, 100, 500);
  gs.Square(gs.bold, 20, 200, 700);
  const auto half = InterpolateAt(gs.glyph.fLayers, TVarTuple{0.5});
  EXPECT_DOUBLE_EQ(PointOf(*half, 0, 2).X, 10 + 150);
  EXPECT_DOUBLE_EQ(PointOf(*half, 0, 2).Y, 150);
  EXPECT_DOUBLE_EQ(half->Metrics().ValueAW(), 600);
  EXPECT_DOUBLE_EQ(half->Outline().BoundingBox().Right, 160);  // the boxes follow the moved points
  const auto beyond = InterpolateAt(gs.glyph.fLayers, TVarTuple{-0.5});
  EXPECT_DOUBLE_EQ(beyond->Metrics().ValueAW(), 500);  // no master below the default

  TGlyphLayerInterpolatorAdvanceWidth widths(gs.space.fAxes, gs.glyph.fLayers);
  // The width interpolator is made by hand here, so it must be prepared before it can generate. It
  // fills in the width only, and the layer's outline stays empty.
  widths.Prepare();
  TGlyphLayerTemp widthOnly(&gs.glyph.fLayers, half->GetBaseLayer());
  widths.Generate(widthOnly);
  EXPECT_DOUBLE_EQ(widthOnly.Metrics().ValueAW(), 600);
  EXPECT_EQ(widthOnly.Outline().Elements().Count(), 0);
}

// What an overview between the masters shows: the glyph's layer instance at
// a location, filled by the glyph's own interpolator, which is made once.
TEST(Interpolators, OverviewInstancesBetweenTwoMastersCarryTheInterpolatedPoints) {
  TGlyphSpace gs;
  gs.Square(gs.def, 0, 100, 500);
  TGlyphLayerMaster& bold = gs.Square(gs.bold, 20, 200, 700);
  // With t as the location, the left edge is 20 * t, the size 100 + 100 * t and the width 500 +
  // 200 * t. At 0.25 that makes 5, 125 and 550, and a right edge of 5 + 125 = 130.
  struct TCase {
    double At;
    std::vector<std::pair<double, double>> Points;
    double Width;
  } cases[] = {
      {0.5, {{10, 0}, {10, 150}, {160, 150}, {160, 0}}, 600},
      {0.25, {{5, 0}, {5, 125}, {130, 125}, {130, 0}}, 550},
      {0.75, {{15, 0}, {15, 175}, {190, 175}, {190, 0}}, 650},
  };
  for (const TCase& c : cases) {
    const TLayerInterpolated location(TVarTuple{c.At});
    std::unique_ptr<TLayerInstance> instance = gs.glyph.fLayers.InstanceNeededEx(&location);
    ASSERT_TRUE(instance->OwnsLayer());
    TGlyphLayerNew& layer = instance->Layer();
    ASSERT_EQ(layer.Outline().NumberOfContours(), 1) << c.At;
    const TContour& contour = layer.Outline().Elements()[0]->AsPath()->Contour();
    ASSERT_EQ(contour.Count(), 4);
    for (int p = 0; p < 4; ++p) {
      EXPECT_DOUBLE_EQ(contour.Items(p)->Coordinate.X, c.Points[p].first) << c.At << " point " << p;
      EXPECT_DOUBLE_EQ(contour.Items(p)->Coordinate.Y, c.Points[p].second) << c.At << " point " << p;
    }
    EXPECT_DOUBLE_EQ(layer.Metrics().ValueAW(), c.Width) << c.At;
  }
  EXPECT_EQ(gs.space.fInterpolatorsMade, 1);
  // At a master's own location the instance is that master's layer.
  const std::unique_ptr<TLayerInstance> atBold = gs.glyph.fLayers.InstanceNeededEx(gs.bold);
  EXPECT_FALSE(atBold->OwnsLayer());
  // Addresses are compared, not contents, so an equal copy of bold's layer would fail.
  EXPECT_EQ(&atBold->Layer(), &bold);
}

TEST(Interpolators, AComponentScaledInOneMasterKeepsItsHeader) {
  TGlyphSpace gs;
  for (TFontMaster* m : {gs.def, gs.bold}) {
    TGlyphLayerMaster& layer = gs.glyph.fLayers.ForceMaster(m, false);
    TCompositeMember& member = layer.Outline().Elements().AddComponent()->Component();
    member.GlyphIndexOrg = 1;
    member.offsetX = 100;
    // The scale is the only difference between the two masters, so its delta alone has to keep the
    // header alive. Halfway it gives 1 + 0.5 * 0.2 = 1.1.
    if (m == gs.bold) member.xScale = 1.2;
    layer.Metrics().InitAW(500);
  }
  const auto half = InterpolateAt(gs.glyph.fLayers, TVarTuple{0.5});
  ASSERT_EQ(half->Outline().Elements().Count(), 1);
  const TCompositeMember& member = half->Outline().Elements()[0]->AsComponent()->Component();
  EXPECT_DOUBLE_EQ(member.xScale, 1.1);
  EXPECT_DOUBLE_EQ(member.offsetX, 100);
}

TEST(Interpolators, AnIncompatibleMasterEmptiesTheInstancesItReaches) {
  TGlyphSpace gs;
  TGlyphLayerMaster& light = gs.Square(gs.def, 0, 100, 500);
  TGlyphLayerMaster& bold = gs.Square(gs.bold, 0, 200, 700);
  // A fifth point in bold has no partner among the default's four, so the two outlines cannot be
  // interpolated.
  bold.Outline().Elements()[0]->AsPath()->Contour().AddNewPointDouble(300, 0, true);
  bold.Outline().Elements().NotifyChanged();
  const auto half = InterpolateAt(gs.glyph.fLayers, TVarTuple{0.5});
  EXPECT_EQ(half->Outline().Elements().Count(), 0);
  // The width is not interpolated either: it stays at the default's 500 instead of the 600 halfway
  // to bold.
  EXPECT_DOUBLE_EQ(half->Metrics().ValueAW(), light.Metrics().ValueAW());
  const auto below = InterpolateAt(gs.glyph.fLayers, TVarTuple{-0.5});  // out of the bold master's reach
  EXPECT_EQ(below->Outline().Elements().Count(), 1);
}

TEST(Interpolators, TheGlyphKeepsItsInterpolatorUntilAMasterChanges) {
  TGlyphSpace gs;
  gs.Square(gs.def, 0, 100, 500);
  TGlyphLayerMaster& bold = gs.Square(gs.bold, 0, 200, 700);
  InterpolateAt(gs.glyph.fLayers, TVarTuple{0.5});
  InterpolateAt(gs.glyph.fLayers, TVarTuple{0.25});
  EXPECT_EQ(gs.space.fInterpolatorsMade, 1);
  // a new master layer filled by interpolation leaves it in place
  TFontMaster& semi = gs.space.fMasters.AddMaster(TVarTuple{0.5});
  // The new layer's values come from the interpolation itself, so they lie on the line between the
  // masters and leave other locations as they were.
  gs.glyph.fLayers.ForceMaster(&semi, true);
  InterpolateAt(gs.glyph.fLayers, TVarTuple{0.25});
  EXPECT_EQ(gs.space.fInterpolatorsMade, 1);
  // a master's advance width does not
  bold.Metrics().InitAW(900);
  EXPECT_DOUBLE_EQ(InterpolateAt(gs.glyph.fLayers, TVarTuple{1})->Metrics().ValueAW(), 900);
  // The count is read after the query above, because the replacement is made only when a location
  // is next asked for.
  EXPECT_EQ(gs.space.fInterpolatorsMade, 2);
  gs.glyph.fLayers.DeleteMaster(gs.bold);
  EXPECT_DOUBLE_EQ(InterpolateAt(gs.glyph.fLayers, TVarTuple{1})->Metrics().ValueAW(), 500);
}

}  // namespace
}  // namespace vf
