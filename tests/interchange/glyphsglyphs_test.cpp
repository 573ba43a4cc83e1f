// Glyphs sources imported into a font: the glyphs, their layers, outlines,
// components and anchors, the groups, classes and kerning of the fixtures
// against glyphsLib's glyphs2ufo; packages against the file they came from;
// the rules of the glyph, layer and feature keys one by one; bad input.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "font/colorglyphs.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/palettes.h"
#include "fontdata/opentypetags.h"
#include "geometry/contour.h"
#include "glyphspeer.h"
#include "interchange/glyphscompiler.h"
#include "interchange/glyphsparser.h"
#include "layout/featurevariations.h"
#include "layout/glyphclass.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/lookups/gsubsinglelookup.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"
#include "outline/anchorclasses.h"
#include "outline/glyphanchors.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "support/fixtures.h"
#include "variation/fontmasters.h"
#include "variation/variationaxes.h"

namespace vf {
namespace {

namespace fs = std::filesystem;

// Each design appears as a format 2 and a format 3 source, so both readers of nodes, anchors,
// components and kerning are held against the same peer.
const char* const kGlyphsSources[] = {"glyphs_dejavu_v2.glyphs",    "glyphs_dejavu_v3.glyphs",
                                      "glyphs_cantarell_v2.glyphs", "glyphs_cantarell_v3.glyphs",
                                      "glyphs_inter_v2.glyphs",     "glyphs_inter_v3.glyphs",
                                      "glyphs_layout_v3.glyphs",    "glyphs_layout_v2.glyphs"};

// Both sides are flattened to text and stripped of blank lines before they are compared, and an
// empty difference means that they agree. The font is new in each round, so nothing carries over
// from one source to the next.
TEST(GlyphsGlyphs, FixturesGiveWhatGlyphs2ufoMakes) {
  for (const char* name : kGlyphsSources) {
    SCOPED_TRACE(name);
    TFontContainer font;
    test::ImportGlyphsFile(font, test::FixturePath(name));
    const std::vector<std::string> ours = test::NonEmptyLines(test::GlyphsGlyphData(font));
    const std::vector<std::string> peer = test::NonEmptyLines(test::PeerGlyphsGlyphData(test::FixturePath(name)));
    // A peer that printed little or nothing would agree with an import that did the same; asking
    // for more than 20 lines keeps such a pair from passing.
    ASSERT_GT(peer.size(), 20u);
    EXPECT_EQ(test::LineDifference(peer, ours), "");
  }
}

}  // namespace
}  // namespace vf

namespace vf {
namespace {

// A source (format 3, or 2) with two masters m1 and m2 on a weight axis at
// 100 and 700, the glyphs given and the root entries.
std::string GlyphsSource(const std::string& aGlyphs, const std::string& aRoot = {}, int aFormat = 3) {
  // Format 3 gives a master's position as a list with one number per axis, format 2 as a key of
  // its own. Both spellings put m1 at 100 and m2 at 700, so a rule case can expect the same axis
  // range in either format.
  const std::string masters =
      aFormat == 3 ? "{id = m1; axesValues = (100);}, {id = m2; axesValues = (700);}"
                   : "{id = m1; weightValue = 100;}, {id = m2; weightValue = 700;}";
  // Format 2 has no root key for axes here: they come in a custom parameter, whose keys are
  // capitalised. A format 2 case that passes its own customParameters in aRoot would therefore
  // state that key twice.
  const std::string axes = aFormat == 3 ? "axes = ({name = Weight; tag = wght;});"
                                        : "customParameters = ({name = Axes; value = ({Name = Weight; Tag = wght;});});";
  // The version key is written for format 3 alone. aGlyphs goes in bare, so each glyph brings its
  // own trailing comma, and the entries of aRoot their own semicolons. All of it is one line: 222
  // characters precede the first glyph, which is why the case without layers in
  // BadGlyphsAreRefusedNamingTheGlyph expects the position (1, 223). Any change to the text before
  // the glyphs moves that column.
  return std::string("{") + (aFormat == 3 ? ".formatVersion = 3;" : "") + axes +
         "familyName = Rules; unitsPerEm = 1000; versionMajor = 1; versionMinor = 0; fontMaster = (" + masters +
         "); glyphs = (" + aGlyphs + ");" + aRoot + "}";
}

// A glyph with a layer for each master holding aLayer, and further layers.
std::string GlyphsGlyph(const std::string& aName, const std::string& aKeys, const std::string& aLayer = "width = 500;",
                        const std::string& aMoreLayers = {}) {
  // aKeys and aLayer must end with a semicolon unless they are empty. aMoreLayers starts without a
  // comma, since the one that separates it is added here. The result ends with a comma, so that
  // calls can be joined with + to make a list of glyphs. Both masters get the same aLayer; a case
  // that needs them to differ has to say so through aMoreLayers.
  return "{glyphname = \"" + aName + "\";" + aKeys + "layers = ({layerId = m1;" + aLayer + "}, {layerId = m2;" +
         aLayer + "}" + (aMoreLayers.empty() ? "" : "," + aMoreLayers) + ");},";
}

// Returns a reference so that checks can be chained. An unknown name is recorded as a failure and
// the first glyph stands in for it, which lets the test run on; the font must therefore hold at
// least one glyph.
TGlyphContainer& Named(TFontContainer& aFont, const std::string& aName) {
  TGlyphContainer* glyph = nullptr;
  EXPECT_TRUE(aFont.GlyphByName(aName, glyph)) << aName;
  return glyph ? *glyph : *aFont[0];
}

// The contour of one outline element in the layer of one master, by default m1. The caller must
// choose a master the glyph has a layer for and an element that is a path, not a component.
const TContour& PathOf(TFontContainer& aFont, const std::string& aGlyph, int aElement, int aMaster = 0) {
  TGlyphLayerMaster* layer = Named(aFont, aGlyph).Layers().FindByMaster(&aFont.FontMasters()[aMaster]);
  return layer->Outline().Elements()[aElement]->AsPath()->Contour();
}

// Looks at the first master only. aMark tells the anchor a mark attaches with from the one on its
// base, and aIndex is the ligature component counted from 0, so the second component's anchor has
// index 1.
TOTGPOSAnchor* AnchorOf(TFontContainer& aFont, const std::string& aGlyph, TAnchorClass* aClass, bool aMark,
                        int aIndex) {
  // Base and mark anchors of one class are kept in separate lists, so "top" and "_top" on the same
  // glyph do not get in each other's way.
  TOTGPOSAnchorList* list =
      aFont.GlyphAnchors().FindAnchors(&Named(aFont, aGlyph), aClass, aMark, &aFont.FontMasters()[0]);
  // A class without anchors on the glyph and an index past the end both give null.
  return list && aIndex < list->Count() ? list->FindAnchor(aIndex) : nullptr;
}

// Table driven: a row holds a title, a source text and the checks on the font imported from it.
// The rows do not depend on each other, so one can be added, moved or removed alone.
TEST(GlyphsGlyphs, TheRulesOfGlyphsLayersAndLayout) {
  // Three shapes in one layer: a path with a quadratic curve, one of lines only, and one without
  // nodes. The middle one says nothing about its own curve type, so it shows what the importer
  // decides for it.
  const std::string qs = "shapes = ({closed = 1; nodes = ((0,0,l),(100,0,o),(100,100,qs));}, "
                         "{closed = 1; nodes = ((0,0,l),(10,10,l),(20,0,l));}, {nodes = ();});";
  const std::vector<test::TGlyphsRuleCase> cases = {
      {"format 2 code points", GlyphsSource(GlyphsGlyph("A", "unicode = \"0041,00C0\";"), {}, 2),
       [](TFontContainer& f) {
         // Format 2 writes code points as hexadecimal text separated by commas, and both lead to
         // the same glyph.
         EXPECT_EQ(f.GlyphIndexByCodepoint(0x41), 0);
         EXPECT_EQ(f.GlyphIndexByCodepoint(0xC0), 0);
       }},
      {"format 3 code points", GlyphsSource(GlyphsGlyph("A", "unicode = 65;") + GlyphsGlyph("B", "unicode = (66, 67);")),
       [](TFontContainer& f) {
         // Format 3 writes decimal numbers, alone or in a list: 65 is 0x41 and belongs to glyph 0,
         // and 67, the second number of B's list, is 0x43 and belongs to glyph 1.
         EXPECT_EQ(f.GlyphIndexByCodepoint(0x41), 0);
         EXPECT_EQ(f.GlyphIndexByCodepoint(0x43), 1);
       }},
      {"line paths follow the first curved path", GlyphsSource(GlyphsGlyph("o", {}, qs)),
       [](TFontContainer& f) {
         EXPECT_EQ(PathOf(f, "o", 0).BezierCurve(), TBezierCurve::bcQuadraticTTF);
         // This path has only line nodes; its type is taken from the path before it. Were it left
         // cubic, the outline would mix two curve types.
         EXPECT_EQ(PathOf(f, "o", 1).BezierCurve(), TBezierCurve::bcQuadraticTTF);
         // The empty path adds nothing.
         EXPECT_EQ(Named(f, "o").Layers().FindByMaster(&f.FontMasters()[0])->Outline().Elements().Count(), 2);
       }},
      {"format 2 QCURVE paths are quadratic",
       GlyphsSource(GlyphsGlyph("o", {}, "paths = ({nodes = (\"0 0 LINE\", \"100 0 OFFCURVE\", \"100 100 QCURVE SMOOTH\");}, "
                                        "{closed = 0; nodes = (\"0 0 LINE\", \"5 5 LINE\");}, {nodes = ();});"),
                    {}, 2),
       [](TFontContainer& f) {
         EXPECT_EQ(PathOf(f, "o", 0).BezierCurve(), TBezierCurve::bcQuadraticTTF);
         // Node 1 is the OFFCURVE node at (100, 0), which must stay a control point and not turn
         // into a corner.
         EXPECT_FALSE(PathOf(f, "o", 0)[1]->OnCurve);
         EXPECT_EQ(PathOf(f, "o", 1).BezierCurve(), TBezierCurve::bcQuadraticTTF);
         EXPECT_FALSE(PathOf(f, "o", 1).Closed());
         // A format 2 path without nodes stays, empty.
         EXPECT_EQ(PathOf(f, "o", 2).Count(), 0);
       }},
      {"anchor names",
       GlyphsSource(GlyphsGlyph("x", {}, "anchors = ({name = top; pos = (1,2);}, {name = _top; pos = (3,4);}, "
                                         "{name = top_2; pos = (5,6);}, {name = top_x; pos = (7.5,8.5);}, "
                                         "{name = \"#exit\"; pos = (9,10);});")),
       [](TFontContainer& f) {
         TAnchorClassList& classes = f.GlyphAnchors().AnchorClasses();
         // The class is looked up by the bare name: the underscore in front of "_top" and the
         // number after "top_2" are read as the anchor's role and do not make classes of their
         // own.
         TAnchorClass* top = classes.FindClass("top");
         ASSERT_NE(top, nullptr);
         EXPECT_EQ(AnchorOf(f, "x", top, false, 0)->fXCoord, 1);
         EXPECT_EQ(AnchorOf(f, "x", top, true, 0)->fXCoord, 3);
         // The suffix counts components from 1 and the index from 0, so "top_2" is found at index
         // 1.
         EXPECT_EQ(AnchorOf(f, "x", top, false, 1)->fXCoord, 5);
         // A suffix that is not a number stays in the name, so "top_x" is a class apart from
         // "top".
         TAnchorClass* topX = classes.FindClass("top_x");
         ASSERT_NE(topX, nullptr);
         // 7.5 and 8.5 both come out as 8; rounding halves upwards would give 8 and 9.
         EXPECT_EQ(AnchorOf(f, "x", topX, false, 0)->fXCoord, 8);  // halves to even
         EXPECT_EQ(AnchorOf(f, "x", topX, false, 0)->fYCoord, 8);
         // "#exit" is no ordinary class: it goes to the font's shared entry and exit class, on the
         // side that is not the mark.
         EXPECT_EQ(AnchorOf(f, "x", &classes.EntryExitClass(), false, 0)->fXCoord, 9);
         // The highest numbered anchor, "top_2", is what gives the glyph two components.
         EXPECT_EQ(Named(f, "x").LigaCompCount(), 2);
       }},
      {"colour layers",
       GlyphsSource(GlyphsGlyph("h", {}, "width = 500;",
                                "{associatedMasterId = m1; attr = {colorPalette = 1;}; layerId = c1; width = 500;"
                                "shapes = ({nodes = ((0,0,l),(1,1,l),(2,0,l));});},"
                                "{associatedMasterId = m1; attr = {colorPalette = 0;}; layerId = c2; width = 500;},"
                                "{associatedMasterId = m1; attr = {colorPalette = 9;}; layerId = c3; width = 500;}") +
                        GlyphsGlyph("k", {}, "width = 500;",
                                    "{associatedMasterId = m1; attr = {colorPalette = 0;}; layerId = c4;}"),
                    "customParameters = ({name = \"Color Palettes\"; value = (((255,0,0,255),(0,255,0,255)));});"),
       [](TFontContainer& f) {
         TColorGlyphs& layers = Named(f, "h").ColorGlyphs();
         // The palette has two colours, entries 0 and 1. The layer that asks for entry 9 has no
         // colour to use, so only two of the three layers become colour glyphs.
         ASSERT_EQ(layers.Count(), 2);
         // The number in the name follows the order of the layers, not the palette entry: the
         // first layer is "h.clr0" although it uses entry 1.
         EXPECT_EQ(layers.Items(0).fGlyph->Name(), "h.clr0");
         EXPECT_EQ(layers.Items(0).fPaletteEntryIndex, 1);
         EXPECT_EQ(layers.Items(1).fGlyph->Name(), "h.clr1");
         // The numbering starts again at 0 for each base glyph.
         EXPECT_EQ(Named(f, "k").ColorGlyphs().Items(0).fGlyph->Name(), "k.clr0");
         EXPECT_EQ(Named(f, "h.clr0").Layers().FindByMaster(&f.FontMasters()[0])->Outline().Elements().Count(), 1);
       }},
      {"bracket layers, one alternate per rule set",
       GlyphsSource(GlyphsGlyph("a", "unicode = 97;", "width = 500;",
                                "{associatedMasterId = m2; attr = {axisRules = ({min = 400;});}; layerId = b1; width = 510;},"
                                "{associatedMasterId = m1; attr = {axisRules = ({min = 400;});}; layerId = b2; width = 520;},"
                                "{associatedMasterId = m2; attr = {axisRules = ({max = 300;});}; layerId = b3; width = 530;}") +
                    GlyphsGlyph("b", {}, "width = 500;",
                                "{associatedMasterId = m2; attr = {axisRules = ({min = 400;});}; layerId = b4; width = 540;}")),
       [](TFontContainer& f) {
         // Layers b1 and b2 share the rule "min = 400" and fill one alternate, each for its own
         // master; b3 has the rule "max = 300" and needs a second alternate, which gets the suffix
         // ".1".
         TGlyphContainer& first = Named(f, "a.BRACKET");
         TGlyphContainer& second = Named(f, "a.BRACKET.1");
         TFontMaster* m1 = &f.FontMasters()[0];
         TFontMaster* m2 = &f.FontMasters()[1];
         EXPECT_EQ(first.Layers().FindByMaster(m2)->Metrics().ValueAW(), 510);
         EXPECT_EQ(first.Layers().FindByMaster(m1)->Metrics().ValueAW(), 520);
         EXPECT_EQ(second.Layers().FindByMaster(m2)->Metrics().ValueAW(), 530);
         // The master without a layer of these rules takes the master layer.
         EXPECT_EQ(second.Layers().FindByMaster(m1)->Metrics().ValueAW(), 500);
         EXPECT_EQ(Named(f, "b.BRACKET").Layers().FindByMaster(m2)->Metrics().ValueAW(), 540);
         // Two rule sets, two variations; "b" joins the first one's lookup.
         TOpenTypeFeatureSet& features = f.GetFeatureSet();
         ASSERT_EQ(features.fVariations.Count(), 2);
         const TOpenTypeFeatureVariation& min = *features.fVariations[0];
         ASSERT_EQ(min.fConditions.Count(), 1);
         // A rule that states one side is closed with the end of the axis. The axis runs from 100
         // to 700, so "min = 400" becomes 400 to 700, and the "max = 300" checked below becomes
         // 100 to 300.
         EXPECT_DOUBLE_EQ(min.fConditions[0]->fMin, 400);
         EXPECT_DOUBLE_EQ(min.fConditions[0]->fMax, 700);
         const TOpenTypeFeature* substitute = min.fSubstitutions[0]->fFeatureTo;
         EXPECT_EQ(min.fSubstitutions[0]->fFeatureFrom->Name(), FeatureTagToIdentifier(OTTag("rvrn")) + "1");
         const auto& sub = static_cast<const TAbstractGSUBSimpleLookupSub&>(*substitute->fLookups[0]->SubTables()[0]);
         // The rule sets of "a" and "b" are equal, so both substitutions sit in one subtable, in
         // glyph order: "a" first, then "b".
         ASSERT_EQ(sub.Items().Count(), 2);
         EXPECT_EQ(sub.Items()[1]->Output()[0]->Glyph(0)->Name(), "b.BRACKET");
         const TOpenTypeFeatureVariation& max = *features.fVariations[1];
         EXPECT_DOUBLE_EQ(max.fConditions[0]->fMin, 100);
         EXPECT_DOUBLE_EQ(max.fConditions[0]->fMax, 300);
       }},
      {"intermediate layers",
       GlyphsSource(GlyphsGlyph("v", {}, "width = 500;",
                                "{associatedMasterId = m1; attr = {coordinates = (400);}; layerId = i1; width = 450;},"
                                "{associatedMasterId = m1; attr = {coordinates = (700);}; layerId = i2; width = 470;},"
                                "{associatedMasterId = m1; attr = {coordinates = (1, 2);}; layerId = i3; width = 1;}")),
       [](TFontContainer& f) {
         // Two masters come from the source and one is made for the layer at 400. The layer at 700
         // lies on m2 and needs none, and the layer with two coordinates fits no position on a
         // font with one axis, so it is dropped.
         ASSERT_EQ(f.FontMasters().Count(), 3);
         TFontMaster& intermediate = f.FontMasters()[2];
         EXPECT_FALSE(intermediate.IsDefault());
         EXPECT_EQ(intermediate.Coordinates().Values(), std::vector<float>{400});
         EXPECT_EQ(Named(f, "v").Layers().FindByMaster(&intermediate)->Metrics().ValueAW(), 450);
         // Coordinates at a master fill that master's layer.
         EXPECT_EQ(Named(f, "v").Layers().FindByMaster(&f.FontMasters()[1])->Metrics().ValueAW(), 470);
       }},
      {"format 2 layers that are no master's are left out",
       GlyphsSource(GlyphsGlyph("v", {}, "width = 500;", "{associatedMasterId = m1; layerId = x; name = \"[300]\"; width = 9;}"),
                    {}, 2),
       [](TFontContainer& f) {
         // In format 2 the bracketed layer name makes neither an alternate glyph nor a variation:
         // the font keeps its single glyph.
         EXPECT_EQ(f.Count(), 1);
         EXPECT_EQ(f.GetFeatureSet().fVariations.Count(), 0);
       }},
      {"components",
       GlyphsSource(GlyphsGlyph("b", {}) +
                    GlyphsGlyph("c", {}, "shapes = ({ref = b; pos = (10, 20); scale = (-1, 1);}, {ref = nothing;});")),
       [](TFontContainer& f) {
         const TOutlineElements& e = Named(f, "c").Layers().FindByMaster(&f.FontMasters()[0])->Outline().Elements();
         // The second component refers to a glyph the font does not have. It is dropped without an
         // error, and the first one stays.
         ASSERT_EQ(e.Count(), 1);
         const TCompositeMember& m = e[0]->AsComponent()->Component();
         EXPECT_EQ(m.GlyphName(), "b");
         EXPECT_DOUBLE_EQ(m.xScale, -1);
         EXPECT_DOUBLE_EQ(m.offsetX, 10);
         // A scale of (-1, 1) mirrors the component, which turns the direction of its contours
         // round; the flag records that.
         EXPECT_TRUE(m.OppositeDirection);
       }},
      {"glyph keys",
       GlyphsSource(GlyphsGlyph("a", "export = 0; color = 4;", "width = 500; vertOrigin = 100; vertWidth = 1000;") +
                    GlyphsGlyph("b", "color = (0,0,255,255);")),
       [](TFontContainer& f) {
         EXPECT_TRUE(Named(f, "a").ExportOptions().Contains(TGlyphExportOption::eoNone));
         // A colour given as a number is kept as the tag index. A colour given as four channels,
         // as in "b", gets a tag from index 12 on, clear of the numbered one.
         EXPECT_EQ(Named(f, "a").TagObject().GetTagIndex(), 4);
         EXPECT_GE(Named(f, "b").TagObject().GetTagIndex(), 12);
         EXPECT_TRUE(f.IncludesVertical());
         TOutlineMetrics& metrics = Named(f, "a").Layers().FindByMaster(&f.FontMasters()[0])->Metrics();
         EXPECT_DOUBLE_EQ(metrics.ValueAH(), 1000);
         // The source measures vertOrigin down from the ascender, while the font stores a height:
         // a vertOrigin of 100 gives the ascender less 100.
         EXPECT_DOUBLE_EQ(metrics.VerticalOffset(), f.FontMasters()[0].Metrics().f_hasc - 100);
       }},
      {"kerning", GlyphsSource(GlyphsGlyph("A", "kernLeft = A; kernRight = A;") + GlyphsGlyph("V", "kernLeft = V;") +
                               GlyphsGlyph("alef", {}) + GlyphsGlyph("beh", {}),
                               "kerningLTR = {m1 = {\"@MMK_L_A\" = {\"@MMK_R_V\" = -50;}; A = {\"@MMK_R_V\" = -20;};};"
                               "m9 = {A = {V = 3;};};}; kerningRTL = {m1 = {alef = {beh = 40;};};};"
                               "featurePrefixes = ({name = l; code = \"languagesystem arab dflt;\";});"),
       [](TFontContainer& f) {
         // Each direction gets a lookup of its own, numbered with left to right first, so the RTL
         // pairs are found in "Kerning2".
         TOpenTypeFeatureSet& features = f.GetFeatureSet();
         auto* ltr = dynamic_cast<TGPOSPairLookup*>(features.Lookups().FindByName("Kerning1"));
         auto* rtl = dynamic_cast<TGPOSPairLookup*>(features.Lookups().FindByName("Kerning2"));
         ASSERT_NE(ltr, nullptr);
         ASSERT_NE(rtl, nullptr);
         // Pairs of single glyphs come before pairs of groups. Shaping stops at the first subtable
         // that has the pair, so in the other order the group value -50 would hide the exception
         // of -20 for A before V.
         ASSERT_EQ(ltr->SubTables().Count(), 2);
         const auto& glyphs = static_cast<const TGPOSPairLookupSub&>(*ltr->SubTables()[0]);
         const auto& groups = static_cast<const TGPOSPairLookupSub&>(*ltr->SubTables()[1]);
         EXPECT_TRUE(glyphs.fPairPosFormat1);
         ASSERT_EQ(groups.Items().Count(), 1);
         EXPECT_EQ(groups.Items()[0]->fClassFirst->Name(), "MMK_L_A");
         EXPECT_EQ((*groups.Items()[0]->fLayersFirst)[0].fValue.fXAdvance, -50);
         ASSERT_EQ(glyphs.Items().Count(), 1);  // the unknown master's pair is left out
         // The master that states nothing kerns the pair with 0.
         EXPECT_EQ(glyphs.Items()[0]->fLayersFirst->FindByLayer(&f.FontMasters()[1])->fValue.fXAdvance, 0);
         EXPECT_EQ(rtl->Flags(), 1);
         const auto& rtlPairs = static_cast<const TGPOSPairLookupSub&>(*rtl->SubTables()[0]);
         const TOTGPOSValue& value = rtlPairs.Items()[0]->fLayersFirst->FindByLayer(&f.FontMasters()[0])->fValue;
         // In right-to-left text the advance alone would not move the glyph itself the right way,
         // so the same 40 is set as placement and as advance.
         EXPECT_EQ(value.fXAdvance, 40);
         EXPECT_EQ(value.fXPlacement, 40);
         // Right-to-left kerning serves the right-to-left scripts.
         EXPECT_NE(features.FindFeature(OTTag("arab"), DefaultLanguageSystemTag, OTTag("kern")), nullptr);
       }},
      {"kerning of an unknown master only makes no lookup",
       GlyphsSource(GlyphsGlyph("A", {}) + GlyphsGlyph("V", {}), "kerningLTR = {m9 = {A = {V = 3;};};};"),
       [](TFontContainer& f) {
         // Once the pairs of m9 are dropped nothing is left, and neither an empty lookup nor a
         // "kern" feature without rules may remain.
         EXPECT_EQ(f.GetFeatureSet().Lookups().Count(), 0);
         EXPECT_EQ(f.GetFeatureSet().Features().FindByTag(OTTag("kern")), nullptr);
       }},
      {"feature code",
       GlyphsSource(GlyphsGlyph("f", {}) + GlyphsGlyph("i", {}) + GlyphsGlyph("f_i", {}),
                    "classes = ({name = Upper; code = \"f i\";}, {name = \"@lower\"; code = \"i\";}, "
                    "{name = off; code = \"f\"; disabled = 1;});"
                    "featurePrefixes = ({name = empty; code = \"\";});"
                    "features = ({tag = liga; code = \"sub f i by f_i; sub f f by f_f;\";}, "
                    "{tag = salt; disabled = 1; code = \"nonsense\";});"),
       [](TFontContainer& f) {
         TOpenTypeFeatureSet& features = f.GetFeatureSet();
         // Class names are accepted with or without the leading "@", so "@lower" is found as
         // "lower"; a disabled class is not created at all.
         ASSERT_NE(features.GlyphClasses().GetClassByName("Upper"), nullptr);
         EXPECT_EQ(features.GlyphClasses().GetClassByName("Upper")->Count(), 2);
         EXPECT_NE(features.GlyphClasses().GetClassByName("lower"), nullptr);
         EXPECT_EQ(features.GlyphClasses().GetClassByName("off"), nullptr);
         // The rule of the glyph the font lacks is left out; the rest compiles.
         EXPECT_NE(features.Features().FindByTag(OTTag("liga")), nullptr);
         EXPECT_EQ(features.Features().FindByTag(OTTag("salt")), nullptr);
       }},
  };
  test::CheckGlyphsRuleCases(cases);
}

// Drives the parser directly, so that the exact feature text can be compared before any of it is
// compiled.
TEST(GlyphsGlyphs, TheFeatureTextIsPutTogetherInOrder) {
  const std::string source = GlyphsSource(
      {}, "classes = ({name = Uppercase; code = \"A B C\";}, {name = \"@x\"; code = y;});"
          "featurePrefixes = ({name = p; code = \"lookup L {} L;\";}, {name = q; code = \"\";});"
          "features = ({tag = liga; code = \"sub f i by fi;\"; labels = ({language = dflt; value = \"Ligs\";}, "
          "{language = DEU; value = \"Ligaturen\";}, {language = xyz; value = no;});}, {tag = salt; disabled = 1; code = x;});");
  const TBaseCompilerOptions options = kDefaultBaseCompilerOptions;
  TCompilerOutput<TGlyphsToken> output(&options);
  TGlyphsTokenizer tokenizer;
  tokenizer.Begin(source);
  TGlyphsParser parser(tokenizer, &output);
  // The import steps are called by hand below, so the test states the format of the source itself.
  parser.fFormatVersion = 3;
  try {
    parser.ParseTree();
  } catch (const std::exception& e) {
    FAIL() << e.what();
  }
  const TGlyphsItems& root = parser.Root().Children();
  // Each of the three calls appends to fFeatureScript, so their order is the order of the text.
  // Classes and lookups have to stand before the features that may use them.
  parser.ImportClasses(root.Needed("classes"));
  parser.ImportFeaturePrefixes(root.Needed("featurePrefixes"));
  parser.ImportFeatures(root.Needed("features"));
  // What is absent matters as well: the prefix with empty code, the disabled "salt" and the label
  // with the unknown language "xyz" leave no trace. The "dflt" label becomes a plain name, while
  // "DEU" is written with platform 3, encoding 1 and language 0x0407, the Windows number for
  // German. "@x" does not get a second "@".
  EXPECT_EQ(parser.fFeatureScript,
            "@Uppercase = [A B C];\r\n\r\n@x = [y];\r\n\r\nlookup L {} L;\r\n\r\n"
            "feature liga {\r\n  featureNames {\r\nname \"Ligs\";\r\nname 3 1 0x0407 \"Ligaturen\";\r\n\r\n  };\r\n"
            "\r\nsub f i by fi;\r\n} liga;\r\n\r\n");
}

TEST(GlyphsGlyphs, BadGlyphsAreRefusedNamingTheGlyph) {
  // fMessage is a part of the expected message, so a row can leave out text that is of no interest
  // to it.
  struct TCase {
    std::string fSource;
    const char* fMessage;
  };
  // Most rows sit just past a limit or leave out one element. 1114112 is 0x110000, one more than
  // the last code point 0x10FFFF; two axisRules meet a font with one axis; "top_99" exceeds 64
  // components. That code point row expects "glyph 1", although the glyph is named k, and the row
  // without a glyphname has no glyph to name.
  const TCase cases[] = {
      {GlyphsSource(GlyphsGlyph("m", {}, "shapes = ({nodes = ((0,0,c),(1,1,o),(2,2,q));});")),
       "Can not mix cubic with quadratic bezier curves (glyph m)"},
      {GlyphsSource(GlyphsGlyph("m", {}, "paths = ({nodes = (\"0 0 CURVE\", \"1 1 QCURVE\");});"), {}, 2),
       "Can not mix cubic with quadratic bezier curves (glyph m)"},
      {GlyphsSource(GlyphsGlyph("n", {}, "shapes = ({nodes = ((0,0,l),(1,1));});")), "has too few elements (glyph n)"},
      {GlyphsSource(GlyphsGlyph("p", {}, "anchors = ({name = top; pos = (1);});")), "pos has too few elements (glyph p)"},
      {GlyphsSource(GlyphsGlyph("q", {}) + GlyphsGlyph("r", {}, "shapes = ({ref = q; pos = (1);});")),
       "pos has too few elements (glyph r)"},
      {GlyphsSource(GlyphsGlyph("q", {}) + GlyphsGlyph("s", {}, "shapes = ({ref = q; scale = (2);});")),
       "scale has too few elements (glyph s)"},
      {GlyphsSource(GlyphsGlyph("t", {}, "paths = ({nodes = (\"0 0\");});"), {}, 2), "too few elements (glyph t)"},
      {GlyphsSource(GlyphsGlyph("q", {}) + GlyphsGlyph("u", {}, "components = ({name = q; transform = \"{1, 0, 0}\";});"), {}, 2),
       "too few elements (glyph u)"},
      {GlyphsSource(GlyphsGlyph("w", {}, "anchors = ({name = top; position = \"{1}\";});"), {}, 2),
       "too few elements (glyph w)"},
      {GlyphsSource(GlyphsGlyph("x", {}, "width = 1;", "{associatedMasterId = m1; layerId = b; attr = {axisRules = ({min = 1;}, {max = 2;});};}")),
       "axisRules has 2 elements for 1 axes (glyph x)"},
      {GlyphsSource(GlyphsGlyph("y", {}, "anchors = ({name = top_99;});")), "Too many ligature components in anchor 'top_99' (at most 64) (glyph y)"},
      {GlyphsSource("{layers = ();},"), "Key glyphname not found"},
      {GlyphsSource("{glyphname = z;},"), "Key layers not found in glyphs -> . ((1, 223)  -> ) (glyph z)"},
      {GlyphsSource(GlyphsGlyph("k", "unicode = 1114112;")), "is not a valid code point (glyph 1)"},
      {GlyphsSource(GlyphsGlyph("k", {}, "width = wide;")), "'wide' is not a valid floating point value (glyph k)"},
  };
  for (const TCase& c : cases) {
    TFontContainer font;
    const std::string message = test::ExceptionMessage([&] { test::ImportGlyphsText(font, c.fSource); });
    EXPECT_NE(message.find(c.fMessage), std::string::npos) << c.fMessage << "\n" << message;
    EXPECT_FALSE(message.empty());
    // A refused import must still end the update it began, or the font would stay in its updating
    // state for whoever uses it next.
    EXPECT_FALSE(font.IsUpdating());
  }
}

// aSource split into a package by the peer.
std::string GlyphsPackage(const std::string& aSource, const std::string& aFolder) {
  // The folder takes the name of the source without its extension, so the same source and folder
  // give the same path each time.
  const std::string package = aFolder + "/" + fs::path(aSource).stem().string() + ".glyphspackage";
  // Clears what an earlier call left, including files a test has damaged or added. A folder that
  // does not exist yet is no error here.
  fs::remove_all(package);
  const test::TProcessResult r = test::RunGlyphsPeer({"package", aSource, package});
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  return package;
}

// Two new fonts are filled from the same source by the two routes, and both the glyph data and the
// font data must match, so a package may not lose anything that these dumps show.
TEST(GlyphsGlyphs, APackageImportsAsTheFileItCameFrom) {
  test::TScratch scratch("glyphs_package");
  for (const char* name : {"glyphs_layout_v3.glyphs", "glyphs_inter_v3.glyphs"}) {
    SCOPED_TRACE(name);
    const std::string package = GlyphsPackage(test::FixturePath(name), scratch.fPath);
    TFontContainer fromFile, fromPackage;
    test::ImportGlyphsFile(fromFile, test::FixturePath(name));
    test::ImportGlyphsFile(fromPackage, package, true);
    EXPECT_EQ(test::GlyphsGlyphData(fromPackage), test::GlyphsGlyphData(fromFile));
    EXPECT_EQ(test::GlyphsFontData(fromPackage), test::GlyphsFontData(fromFile));
    EXPECT_EQ(fromPackage.Count(), fromFile.Count());
  }
}

TEST(GlyphsGlyphs, BadPackagesAreRefusedNamingTheGlyph) {
  test::TScratch scratch("glyphs_bad_package");
  // This first build supplies the path from which the cases below make their file names and
  // expected messages; the loop builds the package again at the same place.
  const std::string package = GlyphsPackage(test::FixturePath("glyphs_layout_v3.glyphs"), scratch.fPath);
  const std::string glyphs = package + "/glyphs/";
  const std::string order = package + "/order.plist";
  const std::string original = test::FixtureText("glyphs_layout_v3.glyphs");
  struct TCase {
    const char* fWhat;
    // Holds the damage as a function, because it has to be done after the package is rebuilt for
    // its case and not while the table is filled.
    std::function<void()> fSpoil;
    std::string fMessage;
  };
  // Glyph V is stored as "V_.glyph" and a as "a.glyph". The size case goes one byte over the
  // limit. In the order list, "../../fontinfo" has its leading dot and both slashes replaced by
  // underscores, giving "_._.._fontinfo.glyph": the name is looked up inside the glyphs folder,
  // and the import fails because no such file is there.
  const TCase cases[] = {
      {"a missing glyph file", [&] { fs::remove(glyphs + "V_.glyph"); }, "V_.glyph"},
      {"a glyph file cut short",
       [&] {
         const std::string text = test::ReadFileText(glyphs + "a.glyph");
         test::WriteFileText(glyphs + "a.glyph", text.substr(0, text.size() / 2));
       },
       "Unexpected EOF (glyph a, file " + glyphs + "a.glyph)"},
      {"a glyph file over the cap", [&] { fs::resize_file(glyphs + "e.glyph", kMaxGlyphsGlyphFileSize + 1); },
       "e.glyph is larger than 64 MB"},
      {"a name that would leave the folder",
       [&] { test::WriteFileText(order, "(\"../../fontinfo\", A)"); },
       glyphs + "_._.._fontinfo.glyph"},
      {"no fontinfo.plist", [&] { fs::remove(package + "/fontinfo.plist"); }, "fontinfo.plist"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.fWhat);
    // A fresh package for each case, so that the damage of one does not cause the error expected
    // of the next.
    GlyphsPackage(test::FixturePath("glyphs_layout_v3.glyphs"), scratch.fPath);
    c.fSpoil();
    TFontContainer font;
    const std::string message = test::ExceptionMessage([&] { test::ImportGlyphsFile(font, package, true); });
    EXPECT_NE(message.find(c.fMessage), std::string::npos) << message;
    // These failures can come after some glyphs have been read, and the update has to be closed
    // then too.
    EXPECT_FALSE(font.IsUpdating());
  }
}

}  // namespace
}  // namespace vf
