// Glyph layers and the layer list: the project, undo and universal forms of a
// two-master glyph, copying to another font by name, the change flow and the
// cached interpolator.
#include <gtest/gtest.h>

#include <functional>

#include "fontdata/streamprimitives.h"
#include "testlayers.h"
#include "twomasters.h"

namespace vf::test {
namespace {

// Equal bytes mean equal layers as far as the project form records them, so one comparison
// replaces many checks of single fields.
std::vector<uint8_t> ProjectBytes(TGlyphLayers& aLayers) {
  TMemoryStream m;
  aLayers.SaveToStreamVX14(m);
  return m.Bytes();
}

// A glyph outside any font.
struct TLooseGlyph : TPlainLayerGlyph {
  TGlyphAccess* LayerGlyphAccess() override { return nullptr; }
  TLayerDesignSpace& DesignSpace() override { return fDesign; }
  TAnchorSelection* AnchorSelection() override { return nullptr; }
  // Declared before fLayers, so it is built first and destroyed last: the layers refer to masters
  // taken from it.
  TTestDesignSpace fDesign;
  TGlyphLayers fLayers{this};
};

TEST(GlyphLayers, TwoMastersRoundTripThroughTheProjectForm) {
  TwoMasters f;
  std::vector<uint8_t> saved = ProjectBytes(f.acute->fLayers);
  TLayerTestGlyph* copy = f.font.Add("copy");
  copy->fLayers.AddMaster(&f.bold);  // replaced by the read
  TReadOnlyMemoryStream in(saved.data(), saved.size());
  copy->fLayers.LoadGlyphFromStreamVX14(in, 20);
  ASSERT_EQ(copy->fLayers.Count(), 2);
  // Masters are compared by address: the stream holds their index, and the read must resolve it to
  // the masters of this very font.
  EXPECT_EQ(copy->fLayers[0].Master(), f.font.fDesign.DefaultMaster());
  EXPECT_EQ(copy->fLayers[1].Master(), &f.bold);
  EXPECT_EQ(copy->fLayers[1].Mask().Outline().NumberOfPoints(), 4);
  EXPECT_EQ(copy->fLayers[1].TagObject().GetTagColor(), 0xFF00FF00u);
  EXPECT_DOUBLE_EQ(copy->fLayers[1].Metrics().ValueAW(), 640);
  EXPECT_EQ(ProjectBytes(copy->fLayers), saved);
}

TEST(GlyphLayers, AMasterIndexBeyondTheMastersIsAClearErrorAndKeepsTheLayers) {
  TwoMasters f;
  TMemoryStream m;
  WriteInteger(m, 1);
  WriteInteger(m, 2);  // the font has two masters
  m.SetPosition(0);
  // Caught by hand, since the message has to be checked as well: it must name the offending index
  // 2.
  try {
    f.acute->fLayers.LoadGlyphFromStreamVX14(m, 20);
    FAIL() << "no error";
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "TGlyphLayers.Master index out of bounds (2)");
  }
  EXPECT_EQ(f.acute->fLayers.Count(), 2);
  TMemoryStream huge;
  // Over a billion layers announced with no data behind the count. The read must end in an
  // exception.
  WriteInteger(huge, 1 << 30);
  huge.SetPosition(0);
  EXPECT_THROW(f.acute->fLayers.LoadGlyphFromStreamVX14(huge, 20), Exception);
}

TEST(GlyphLayers, TheUndoFormOfADeletedMasterPutsItsLayerBack) {
  TwoMasters f;
  TMemoryStream none;
  f.acute->fLayers.SaveToUndoStreamMasters(none);
  EXPECT_EQ(none.Size(), 4);  // a single count 0
  std::vector<uint8_t> before = ProjectBytes(f.acute->fLayers);

  // The save writes only layers of marked masters, as the count 0 above shows, so the mark comes
  // first and the deletion last.
  f.bold.MarkForDeletion();
  TMemoryStream undo;
  f.acute->fLayers.SaveToUndoStreamMasters(undo);
  f.acute->fLayers.DeleteMaster(&f.bold);
  ASSERT_EQ(f.acute->fLayers.Count(), 1);
  undo.SetPosition(0);
  f.acute->fLayers.LoadFromUndoStreamMasters(undo);
  // Byte equality also covers the order of the layers, so bold has to return to its former place
  // and not just exist again.
  EXPECT_EQ(ProjectBytes(f.acute->fLayers), before);
}

TEST(GlyphLayers, CopyingToAnotherFontByNameRecreatesComponentsAndTheMissingMaster) {
  TwoMasters f;
  TMemoryStream clip;
  f.acute->fLayers.SaveToUniversalStream(clip);

  TLayerFont other;  // only a default master, and "base" at another index
  other.Add("space");
  TLayerTestGlyph* base = other.Add("base");
  base->fLayers.AddMaster(other.fDesign.DefaultMaster());
  TLayerTestGlyph* target = other.Add("acute");
  clip.SetPosition(0);
  target->fLayers.LoadFromUniversalStream(clip, false, 1.0, {TGlyphPropertyFlag::gpOutline, TGlyphPropertyFlag::gpMask},
                                          {});
  ASSERT_EQ(other.fDesign.MasterCount(), 2);
  ASSERT_EQ(target->fLayers.Count(), 2);
  TFontMaster* made = target->fLayers[1].Master();
  EXPECT_NE(made, other.fDesign.DefaultMaster());
  // The master added by the paste takes the location that the stream gives, that of bold in the
  // source font.
  EXPECT_TRUE(made->GetTuple().Equals(TVarTuple{1.0}));
  for (int i = 0; i < 2; ++i) {
    TOutlineComponent* c;
    ASSERT_TRUE(target->fLayers[i].Outline().Elements().ElementAsComponent(1, c));
    EXPECT_EQ(c->Component().GlyphName(), "base");
    // The component was looked up by name: base is index 1 here, behind space. An index copied
    // from the source font could point to another glyph.
    EXPECT_EQ(c->Component().GlyphIndexOrg, 1);
  }
  EXPECT_EQ(target->fLayers[1].Mask().Outline().NumberOfPoints(), 4);

  // Reading again into a glyph with a layer the stream lacks removes that layer.
  TFontMaster& light = other.fDesign.fMasters.AddMaster(TVarTuple{-1.0});
  target->fLayers.AddMaster(&light);
  clip.SetPosition(0);
  target->fLayers.LoadFromUniversalStream(clip, false, 1.0, {TGlyphPropertyFlag::gpOutline}, {});
  EXPECT_EQ(target->fLayers.Count(), 2);
  EXPECT_EQ(target->fLayers.FindByMaster(&light), nullptr);
}

TEST(GlyphLayers, ALayerWithoutComponentsStoresOneOffsetForBothOutlines) {
  TwoMasters f;
  TMemoryStream m;
  f.base->fLayers[0].SaveToUniversalStream(m);
  m.SetPosition(0);
  // The form starts with five 4-byte entries. The first equals 5 * 4 = 20, the size of this table,
  // and the next two are the offsets of the two outlines, equal here because there is no component
  // to tell them apart.
  int32_t entries[5];
  for (int32_t& e : entries) e = ReadInteger(m);
  EXPECT_EQ(entries[0], 20);
  EXPECT_EQ(entries[1], entries[2]);
  m.Clear();
  f.acute->fLayers[0].SaveToUniversalStream(m);
  // Skips the first entry. The compiler may do the two reads in either order, which does not
  // matter when they are only compared for being different.
  m.SetPosition(4);
  EXPECT_NE(ReadInteger(m), ReadInteger(m));
}

// The selection, boxes, issues, tag and mask of a layer are made when first
// asked for; until then the layer reads and writes as one that has them empty.
TEST(GlyphLayers, PartsNotYetMadeWriteAsEmptyOnes) {
  TwoMasters f;
  TGlyphLayerMaster& fresh = f.base->fLayers[0];
  TMemoryStream project, universal;
  fresh.SaveToStreamVX14(project);
  fresh.SaveToUniversalStream(universal);
  // These accessors create the parts on first use. Doing so must not change the stored bytes, or
  // merely looking at a glyph would alter what is saved.
  EXPECT_EQ(fresh.Selection().PointSelection().Count(), 0);
  EXPECT_TRUE(fresh.Issues().ContoursOverlapping().Empty());
  EXPECT_EQ(fresh.Mask().Outline().NumberOfContours(), 0);
  EXPECT_EQ(fresh.TagObject().GetTagType(), TTagType::ttNone);
  fresh.SelectionBoundingBoxes().Invalidate();
  TMemoryStream projectAfter, universalAfter;
  fresh.SaveToStreamVX14(projectAfter);
  fresh.SaveToUniversalStream(universalAfter);
  EXPECT_EQ(projectAfter.Bytes(), project.Bytes());
  EXPECT_EQ(universalAfter.Bytes(), universal.Bytes());
  // And a glyph read from that form gets no mask contours or tag.
  TLayerTestGlyph* copy = f.font.Add("copy");
  copy->fLayers.AddMaster(f.font.fDesign.DefaultMaster());
  project.SetPosition(0);
  copy->fLayers[0].LoadFromStreamVX14(project, 20);
  EXPECT_EQ(copy->fLayers[0].Outline().NumberOfContours(), 1);
  EXPECT_EQ(copy->fLayers[0].Mask().Outline().NumberOfContours(), 0);
  EXPECT_EQ(copy->fLayers[0].TagObject().GetTagType(), TTagType::ttNone);
}

TEST(GlyphLayers, DefaultMasterSkipsIgnoredLayers) {
  TwoMasters f;
  TGlyphLayers& layers = f.acute->fLayers;
  EXPECT_EQ(layers.DefaultMaster(), &layers[0]);
  layers[0].SetIgnore(true);
  // An ignored layer is passed over for the next one that is not, and with all of them ignored the
  // result is null, which callers must handle.
  EXPECT_EQ(layers.DefaultMaster(), &layers[1]);
  layers[1].SetIgnore(true);
  EXPECT_EQ(layers.DefaultMaster(), nullptr);
  EXPECT_THROW(layers[2], EListError);
}

TEST(GlyphLayers, MasterOutlineChangesDropTheInterpolatorButInterpolationDoesNot) {
  TwoMasters f;
  TGlyphLayers& layers = f.acute->fLayers;
  // A reference, so it follows the counter. A dropped interpolator shows only when the next
  // GetInterpolator has to build another, which is why the test calls it before each comparison.
  int& made = f.font.fDesign.fInterpolatorsMade;
  ASSERT_NE(layers.GetInterpolator(), nullptr);
  EXPECT_EQ(made, 1);
  TLayerInterpolated semibold(TVarTuple{0.5});
  {
    TLayerInstance instance(layers, &semibold);
    EXPECT_TRUE(instance.OwnsLayer());
    EXPECT_EQ(instance.Layer().Outline().NumberOfContours(), 1);
  }
  {
    // At a master's own location nothing is interpolated: the instance hands out the glyph's real
    // layer, and edits through it reach the glyph.
    TLayerInstance atBold(layers, &f.bold);
    EXPECT_FALSE(atBold.OwnsLayer());
    EXPECT_EQ(&atBold.Layer(), &layers[1]);
  }
  EXPECT_EQ(made, 1);
  layers[1].Outline().MoveOutline(5, 0);
  layers.GetInterpolator();
  EXPECT_EQ(made, 2);
  EXPECT_TRUE(layers.States().Contains(TLayerState::lsOutlineChanged));
  // a master's metrics reach the layer too; an interpolated layer's do not
  layers.ResetStates();
  layers[1].Metrics().InitAW(777);
  EXPECT_TRUE(layers[1].States().Contains(TLayerState::lsOutlineChanged));
  layers.GetInterpolator();
  EXPECT_EQ(made, 3);
  TLayerInstance instance(layers, &semibold);
  // This layer is a temporary copy owned by the instance. If its edits dropped the cache, each use
  // of an instance could force a rebuild.
  instance.Layer().Metrics().InitAW(10);
  layers.GetInterpolator();
  EXPECT_EQ(made, 3);
}

TEST(GlyphLayers, ALayerReachesItsFontAndFreesItsOutlineWithoutAChange) {
  TwoMasters f;
  TGlyphLayers& layers = f.acute->fLayers;
  EXPECT_EQ(layers[1].GetFontContainer(), &f.font);
  TLooseGlyph loose;
  EXPECT_EQ(loose.fLayers.AddMaster(loose.fDesign.DefaultMaster()).GetFontContainer(), nullptr);

  // Sets the baseline: an interpolator is cached and no state is set, so a change signalled by
  // FreeOutline would show in either.
  layers.GetInterpolator();
  layers.ResetStates();
  const int made = f.font.fDesign.fInterpolatorsMade;
  layers[1].Main().FreeOutline();
  EXPECT_FALSE(layers[1].Main().HasOutline());
  layers[1].Main().FreeOutline();  // nothing left to free
  EXPECT_TRUE(layers[0].Main().HasOutline());
  EXPECT_TRUE(layers.CalcCombinedStates().Empty());
  layers.GetInterpolator();
  EXPECT_EQ(f.font.fDesign.fInterpolatorsMade, made);
}  // and the layer is destroyed without its outline

TEST(GlyphLayers, CurveConversionSignalsTheChange) {
  TwoMasters f;
  TGlyphLayers& layers = f.acute->fLayers;
  layers.GetInterpolator();
  layers.ResetStates();
  layers.ForceCompatibleCurves(TBezierCurve::bcCubicCFF, 0.5);
  TOutlinePath* path;
  ASSERT_TRUE(layers[1].Outline().Elements().ElementAsPath(0, path));
  EXPECT_EQ(path->Contour().BezierCurve(), TBezierCurve::bcCubicCFF);
  EXPECT_TRUE(layers.CalcCombinedStates().Contains(TLayerState::lsOutlineChanged));
  layers.GetInterpolator();
  // One interpolator from before the conversion and one after it: the old one was built from the
  // old curves and had to go.
  EXPECT_EQ(f.font.fDesign.fInterpolatorsMade, 2);
}

TEST(GlyphLayers, CompatibleCubicMastersStayPointCompatibleAsQuadratics) {
  TwoMasters f;
  TGlyphLayers& layers = f.acute->fLayers;
  for (int i = 0; i < 2; ++i) {
    TContour& c = layers[i].Outline().Elements().AddPath(TBezierCurve::bcCubicCFF)->Contour();
    // Stretches the two off-curve points sideways, from 200 and -100 in the first master to 600
    // and -300 in the second. Converted separately, the bolder curve could need more quadratic
    // pieces than the other.
    const double w = i == 0 ? 1 : 3;  // an S-curve, bolder in the second master
    c.AddNewPointDouble(0, 0, true);
    c.AddNewPointDouble(200 * w, 100, false);
    c.AddNewPointDouble(-100 * w, 300, false);
    c.AddNewPointDouble(100, 400, true);
    c.AddNewPointDouble(0, 400, true);
  }
  ASSERT_TRUE(layers.CompatibleLayers());
  const int made = f.font.fDesign.fInterpolatorsMade;
  layers.GetInterpolator();
  layers.ForceCompatibleCurves(TBezierCurve::bcQuadraticTTF, 1.0);
  TOutlinePath *p0, *p1;
  // The new path is element 2, behind the path and the component that each layer already had.
  ASSERT_TRUE(layers[0].Outline().Elements().ElementAsPath(2, p0));
  ASSERT_TRUE(layers[1].Outline().Elements().ElementAsPath(2, p1));
  EXPECT_EQ(p0->Contour().BezierCurve(), TBezierCurve::bcQuadraticTTF);
  EXPECT_EQ(p1->Contour().BezierCurve(), TBezierCurve::bcQuadraticTTF);
  EXPECT_TRUE(p0->Contour().CompatibleNodes(p1->Contour()));
  // The contour had five points, so more than five shows that the curve was really converted, and
  // the check before it that both masters were split alike.
  EXPECT_GT(p0->Contour().Count(), 5);
  layers.GetInterpolator();
  // One for the call before the conversion and one for the call after it.
  EXPECT_EQ(f.font.fDesign.fInterpolatorsMade, made + 2);
}

TEST(GlyphLayers, CompatibleMastersShareOneSelection) {
  TwoMasters f;
  TGlyphLayers& layers = f.acute->fLayers;
  ASSERT_TRUE(layers.CompatibleLayers());
  // Selected through the second layer and read through the first. Sharing is sound only while
  // point 2 of contour 0 means the same point in both masters, which is what CompatibleLayers
  // checks.
  layers[1].Selection().AddPointSelection(0, 2);
  EXPECT_TRUE(layers[0].Selection().PointSelectionExists(0, 2));
  TLayerInterpolated semibold(TVarTuple{0.5});
  TLayerInstance instance(layers, &semibold);
  EXPECT_TRUE(instance.Layer().Selection().PointSelectionExists(0, 2));
  // An extra component in one master ends the sharing.
  layers[1].Outline().AddGlyphMember(f.base);
  EXPECT_FALSE(layers.CompatibleLayers());
  // Even the layer that the selection was made through no longer reports it once the masters
  // differ.
  EXPECT_FALSE(layers[1].Selection().PointSelectionExists(0, 2));
}

TEST(GlyphLayers, SwapWithMaskTwiceBringsTheOutlineBack) {
  TwoMasters f;
  TGlyphLayerMaster& l = f.acute->fLayers[1];
  TMemoryStream before, after;
  l.SaveOutlineToStream(before);
  l.SwapWithMask();
  EXPECT_EQ(l.Outline().NumberOfContours(), 1);
  l.SwapWithMask();
  l.SaveOutlineToStream(after);
  EXPECT_EQ(after.Bytes(), before.Bytes());
}

TEST(GlyphLayers, MaskEditsMarkTheLayerChangedButKeepTheInterpolator) {
  TwoMasters f;
  TGlyphLayers& layers = f.acute->fLayers;
  TGlyphLayerMaster& l = layers[1];
  layers.GetInterpolator();
  const int made = f.font.fDesign.fInterpolatorsMade;
  // ClearMask has to stay last, as the check after the loop expects an empty mask.
  const std::function<void()> edits[] = {[&] { l.CopyToMask(false); }, [&] { l.CopyToMask(true); },
                                         [&] { l.Mask().Outline().MoveOutline(3, 0); }, [&] { l.ClearMask(); }};
  for (const auto& edit : edits) {
    // Each round starts with a cached interpolator and clean states, so the flag seen below comes
    // from this edit and not from the one before.
    layers.GetInterpolator();
    layers.ResetStates();
    edit();
    EXPECT_TRUE(l.States().Contains(TLayerState::lsOutlineChanged));
    EXPECT_FALSE(layers[0].States().Contains(TLayerState::lsOutlineChanged));
  }
  EXPECT_EQ(l.Mask().Outline().NumberOfContours(), 0);
  layers.GetInterpolator();
  EXPECT_EQ(f.font.fDesign.fInterpolatorsMade, made);
  // After a swap the outline that became the mask reports as the mask.
  l.CopyToMask(false);
  l.SwapWithMask();
  // The count is read only after this call, so a rebuild caused by the swap itself is not blamed
  // on ClearMask.
  layers.GetInterpolator();
  layers.ResetStates();
  const int swapped = f.font.fDesign.fInterpolatorsMade;
  l.ClearMask();
  EXPECT_TRUE(l.States().Contains(TLayerState::lsOutlineChanged));
  layers.GetInterpolator();
  EXPECT_EQ(f.font.fDesign.fInterpolatorsMade, swapped);
}

TEST(GlyphLayers, RemoveOverlapUnitesThePathsAndOnlyThenDropsTheHinting) {
  TwoMasters f;
  TGlyphLayerMaster& l = f.base->fLayers[0];
  const uint8_t code[] = {0xB0, 0x01};
  l.Outline().InstructionStream().WriteBuffer(code, sizeof code);
  std::string message;
  // Having nothing to unite counts as success, and the hinting must survive because the points did
  // not change.
  EXPECT_TRUE(l.RemoveOverlap(&message));  // one path: nothing overlaps
  EXPECT_TRUE(l.Outline().HasHintingData());

  AddTriangle(l.Outline(), 100);
  l.Selection().AddElementSelection(0);
  EXPECT_TRUE(f.base->fLayers.RemoveOverlap(&message)) << message;
  EXPECT_EQ(l.Outline().NumberOfContours(), 1);
  // Instructions address points by number, and the union renumbers them, so the old hinting would
  // move the wrong points.
  EXPECT_FALSE(l.Outline().HasHintingData());
  // The selected element still exists after the union, so its selection is kept.
  EXPECT_EQ(l.Selection().ElementSelection().Count(), 1);
  EXPECT_EQ(l.Outline().BoundingBox().Right, 400);
}

}  // namespace
}  // namespace vf::test
