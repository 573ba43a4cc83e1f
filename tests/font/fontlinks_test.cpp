// The real font container and glyph behind the narrow interfaces of the
// outline, variation and layout libraries.
#include <gtest/gtest.h>
#include "vfpaths.h"

#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/gposvalues.h"
#include "foundation/unicodedata.h"
#include "foundation/unicodereferencedata.h"
#include "geometry/contour.h"
#include "layout/glyphclass.h"
#include "layout/layoutfont.h"
#include "layout/opentypefeatureset.h"
#include "outline/anchorclasses.h"
#include "outline/compositepositioning.h"
#include "outline/glyphanchors.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/metricsexpression.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"
#include "variation/variablefonts.h"
#include "variation/variationaxes.h"

namespace vf {
namespace {

// Adds a closed shape with corners (0,0), (0,s), (s,s) and (s,0), so its right ink edge equals
// aSize. Every call uses the same number and order of points, which lets two squares of different
// size interpolate point by point.
void Square(TOutlineBase& aOutline, double aSize) {
  TContour& c = aOutline.Elements().AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
  c.AddNewPointDouble(0, 0, true);
  c.AddNewPointDouble(0, aSize, true);
  c.AddNewPointDouble(aSize, aSize, true);
  c.AddNewPointDouble(aSize, 0, true);
}

// The Unicode character data of the program's data folder for one test.
struct TUnicodeData {
  // The member initialiser runs before the constructor body, so the global table is moved aside
  // before the file is loaded into it. The destructor moves it back even when an assertion leaves
  // the test early.
  TUnicodeNames saved = std::move(MutableUnicodeNames());
  TUnicodeData() { MutableUnicodeNames().LoadFromFile(std::string(VF_BUILD_DATA_DIR) + "/Unicode/UnicodeData.txt"); }
  ~TUnicodeData() { MutableUnicodeNames() = std::move(saved); }
};

// A new font with a weight axis (400 default, 900 bold), a bold master and
// the glyphs named, each with a layer for both masters; left inside an open
// bracket.
struct TLinksVariableFont {
  explicit TLinksVariableFont(std::initializer_list<const char*> aNames) {
    Font.Init(false, 8);
    Font.BeginUpdate();
    TVariationAxis& axis = Font.VariationAxes().AddVariationAxis();
    axis.InitByTag(TTag("wght"));
    // With the default at the minimum, normalised positions run from 0 to 1 only. By linear
    // normalisation 0.5 stands for weight 650, as (650 - 400) / (900 - 400) = 0.5.
    axis.minValue = 400, axis.defaultValue = 400, axis.maxValue = 900;
    // The default master was made before the axis.
    Font.FontMasters().AddVariationAxis(0);
    // The location is in normalised coordinates: 1.0 is the axis maximum, 900.
    Bold = &Font.FontMasters().AddMaster(TVarTuple{1.0});
    Bold->SetName("Bold");
    for (const char* name : aNames) {
      TGlyphContainer* g = Font.AddGlyph();
      g->SetName(name);
      // Only the bold layer is added here; the tests find the default master's layer already
      // present in a new glyph.
      g->Layers().AddMaster(Bold);
    }
  }
  // Closes the bracket opened in the constructor. A test that calls EndUpdate itself must call
  // BeginUpdate again, so that the calls stay paired.
  ~TLinksVariableFont() { Font.EndUpdate(false); }
  // The pointer starts as null, so a name for which the lookup sets nothing yields null. The tests
  // dereference the result directly and must use names they created.
  TGlyphContainer* operator[](const std::string& aName) {
    TGlyphContainer* g = nullptr;
    Font.GlyphByName(aName, g);
    return g;
  }
  TFontContainer Font;
  TFontMaster* Bold;
};

TEST(FontLinks, LayersInterpolateBetweenTheFontsMasters) {
  TLinksVariableFont f({"square"});
  TGlyphContainer& g = *f["square"];
  Square(g.Layers().FindByMaster(f.Font.DefaultMaster())->Outline(), 100);
  Square(g.Layers().FindByMaster(f.Bold)->Outline(), 200);
  EXPECT_TRUE(f.Font.IsVariable());
  // Halfway between squares of 100 and 200 the right edge is 100 + 0.5 * 100 = 150.
  const TLayerInterpolated at(TVarTuple{0.5});
  const std::shared_ptr<TBaseLayer> middle = f.Font.MakeLayerAt(&at);
  std::shared_ptr<TOutlineBase> outline = g.OutlineAtLayer(middle.get());
  ASSERT_NE(outline, nullptr);
  EXPECT_DOUBLE_EQ(outline->BoundingBoxInk().Right, 150);
  EXPECT_EQ(g.OutlineAtLayer(f.Bold)->BoundingBoxInk().Right, 200);
  EXPECT_EQ(f.Font.AsMaster(f.Bold), f.Bold);
  // An interpolated layer is not a master, so the conversion gives null instead of the nearest
  // master.
  EXPECT_EQ(f.Font.AsMaster(middle.get()), nullptr);
  EXPECT_EQ(f.Font.MasterIndex(f.Bold), 1);
  TFontMasterReferenceList masters;
  g.CollectMasters(masters);
  EXPECT_EQ(masters.size(), 2u);
}

TEST(FontLinks, LinkedMetricsFollowTheGlyphTheyName) {
  TLinksVariableFont f({"A", "B"});
  // Updating is switched off while the link is set up. Switching it on again below brings B's
  // width to A's 600 at once, without waiting for the update bracket to close.
  f.Font.SetAutoUpdateLinkedMetrics(false);
  f["A"]->DefaultMetrics()->InitAW(600);
  TOutlineMetrics& b = *f["B"]->DefaultMetrics();
  b.SetTarget(TExpressionDestination::edAW, TExpressionTarget::etLayer);
  b.SetExpression(TExpressionDestination::edAW, "=A");
  EXPECT_EQ(f.Font.LinkedGlyphByName("A"), f["A"]);
  f.Font.SetAutoUpdateLinkedMetrics(true);
  EXPECT_EQ(b.IntValueAW(), 600);
  EXPECT_TRUE(f["B"]->States().Contains(TGlyphContainerState::gsChanged));
}

TEST(FontLinks, LinkedMetricsAreProcessedAsPassesOverTheGlyphOrderWouldProcessThem) {
  // Each glyph: "N" alone, "N>M" with glyph M as its component, "N:=M" with
  // its width following M's. A changing glyph is processed (and marked
  // changed) once none of its components is changing; an expression that
  // names a glyph brings that glyph up to date without marking it, so
  // which glyphs end up marked shows the order they were processed in.
  struct TCase {
    std::vector<std::string> Glyphs;
    const char* Result;  // each glyph's name, + when marked changed, its width
  };
  // In the third case the widths start as 100, 200, 300 and 400. T waits for M and M waits for F;
  // F is processed, then X, whose expression brings M up to date unmarked and takes its 200. T no
  // longer has to wait and is marked. In the last two cases P and Q are components of each other,
  // and only R's expression breaks the deadlock.
  const TCase cases[] = {
      {{"B:=A", "A"}, "B+200 A-200"},
      {{"A", "B:=A"}, "A+100 B+100"},
      {{"T>M", "M>F", "F", "X:=M"}, "T+100 M-200 F+300 X+200"},
      {{"X:=M", "T>M", "M>F", "F"}, "X+300 T+200 M-300 F+400"},
      {{"P>Q", "Q>P", "R:=P"}, "P-100 Q+200 R+100"},
      {{"R:=Q", "P>Q", "Q>P", "S>P"}, "R+300 P+200 Q-300 S+400"},
  };
  for (const TCase& c : cases) {
    std::string names;
    for (const std::string& g : c.Glyphs) names += g + " ";
    SCOPED_TRACE(names);
    TLinksVariableFont f({});
    // All glyphs are created before any link is made, because a case may refer to a glyph that
    // comes later in its list. Widths follow the position: 100, 200, 300 and so on.
    for (size_t i = 0; i < c.Glyphs.size(); ++i) {
      TGlyphContainer* g = f.Font.AddGlyph();
      g->SetName(c.Glyphs[i].substr(0, 1));
      g->DefaultMetrics()->InitAW(100.0 * static_cast<double>(i + 1));
    }
    // With updating off, the order in which the links are made cannot process any glyph early. All
    // of them are handled together when it is switched on below.
    f.Font.SetAutoUpdateLinkedMetrics(false);
    for (const std::string& g : c.Glyphs) {
      if (g.size() < 3) continue;
      // Takes what follows the first '>' or '=': "T>M" gives "M", and "B:=A" gives "A" because the
      // colon is not searched for.
      const std::string other = g.substr(g.find_first_of(">=") + 1);
      if (g[1] == '>') {
        f[g.substr(0, 1)]->Layers().DefaultMaster()->Outline().Elements().AddComponent()->Component().SetGlyph(
            f[other]);
      } else {
        TOutlineMetrics& metrics = *f[g.substr(0, 1)]->DefaultMetrics();
        metrics.SetTarget(TExpressionDestination::edAW, TExpressionTarget::etLayer);
        metrics.SetExpression(TExpressionDestination::edAW, "=" + other);
      }
    }
    f.Font.SetAutoUpdateLinkedMetrics(true);
    std::string result;
    // Starts after the glyphs a new font already has, so only the glyphs of the case enter the
    // result, in their listed order.
    for (int i = f.Font.Count() - static_cast<int>(c.Glyphs.size()); i < f.Font.Count(); ++i) {
      const TGlyphContainer& g = *f.Font.Items(i);
      if (!result.empty()) result += " ";
      result += g.Name() + (g.States().Contains(TGlyphContainerState::gsChanged) ? "+" : "-") +
                std::to_string(g.DefaultMetrics()->IntValueAW());
    }
    EXPECT_EQ(result, c.Result);
  }
}

TEST(FontLinks, GPOSValuesInterpolateOverTheFontsMasters) {
  TLinksVariableFont f({});
  IGPOSValueFont& font = f.Font.ValueFont();
  EXPECT_TRUE(font.GetIsVariable());
  ASSERT_EQ(font.MasterCount(), 2);
  EXPECT_EQ(font.DefaultMaster(), f.Font.DefaultMaster());
  EXPECT_EQ(font.FindMasterByName("Bold"), f.Bold);
  // With two masters the valid indexes are 0 and 1, so 2 is the first one that must throw.
  EXPECT_THROW(font.Master(2), EArgumentOutOfRangeException);
  TFontMaster* medium = font.ForceMaster(TVarTuple{0.5}, false);
  EXPECT_EQ(font.MasterCount(), 3);
  // Asking for the same location again must return the existing master and not add a fourth.
  EXPECT_EQ(font.ForceMaster(TVarTuple{0.5}, false), medium);

  TGPOSValueLayers layers(&font);
  layers.AddMaster(font.DefaultMaster()).fValue.fXAdvance = 100;
  layers.AddMaster(f.Bold).fValue.fXAdvance = 200;
  // Values were given for the default and bold masters only. This call adds the layer for the
  // medium master at 0.5, with an advance of 100 + 0.5 * (200 - 100) = 150.
  layers.ForceIntersections();
  ASSERT_EQ(layers.Count(), 3);
  EXPECT_EQ(layers[2].fMaster, medium);
  EXPECT_EQ(layers[2].fValue.fXAdvance, 150);
}

TEST(FontLinks, AnchorsLiveWithTheFeatureSetAndFollowDeletedGlyphs) {
  TLinksVariableFont f({"a", "acutecomb", "b"});
  TGlyphAnchors& anchors = f.Font.GlyphAnchors();
  EXPECT_EQ(f.Font.LayoutFont().GlyphAnchors(), &anchors);
  EXPECT_EQ(&f.Font.CompositeLayoutFont().Anchors(), &anchors);
  TAnchorClass& top = f.Font.GetFeatureSet().fAnchorClasses.CreateClass("top");
  // The boolean tells a mark's anchor from a base's: it is true for acutecomb alone, and that is
  // the glyph GlyphIsMark accepts below.
  TOTGPOSAnchor& base = anchors.ForceAnchor(f["a"], &top, false, 0, f.Font.DefaultMaster());
  base.fXCoord = 250;
  anchors.ForceAnchor(f["acutecomb"], &top, true, 0, f.Font.DefaultMaster()).fYCoord = 500;
  anchors.ForceAnchor(f["b"], &top, false, 0, f.Font.DefaultMaster()).fXCoord = 300;
  EXPECT_FALSE(f.Font.GetFeatureSet().fAnchors->IsEmpty());
  EXPECT_EQ(anchors.FindAnchor(f["a"], &top, false, 0)->fXCoord, 250);
  EXPECT_TRUE(f.Font.GlyphIsMark(*f["acutecomb"]));
  EXPECT_FALSE(f.Font.GlyphIsMark(*f["a"]));

  f["a"]->MarkForDeletion();
  // The marked glyph's anchors go when the bracket closes, leaving two of the three entries. The
  // bracket is reopened at once because the fixture's destructor closes it again.
  f.Font.EndUpdate();
  f.Font.BeginUpdate();
  EXPECT_EQ(anchors.ByGlyph(f["b"]) != nullptr, true);
  EXPECT_EQ(anchors.Count(), 2);
  EXPECT_EQ(anchors.FindAnchor(f["b"], &top, false, 0)->fXCoord, 300);
}

TEST(FontLinks, LayoutModelSeesTheRealGlyphs) {
  // Declared before the font so that it is destroyed after it; the loaded character data is there
  // for the font's whole life.
  TUnicodeData data;
  TLinksVariableFont f({"A", "B"});
  // A has index 2, after the two glyphs a new font starts with. That also makes the count below 4,
  // so index 4 is the first without a glyph.
  f.Font.AddCharacter(0x41, 2);
  ILayoutFont& font = f.Font.LayoutFont();
  EXPECT_EQ(font.GlyphCount(), 4);
  EXPECT_EQ(font.Glyph(4), nullptr);
  TGlyphContainer* a = nullptr;
  ASSERT_TRUE(font.GlyphByName("A", a));
  EXPECT_EQ(font.GlyphIndex(a), 2);
  EXPECT_EQ(font.GlyphFirstCodePoint(a), 0x41);
  EXPECT_TRUE(font.GlyphHasCodePoint(a, 0x41));
  font.SetGlyphLigatureComponentCount(a, 3);
  EXPECT_EQ(font.GlyphLigaCompCountCalc(a), 3);  // one field behind both pairs
  a->SetOTType(TGlyphOpenTypeType::gotLigature);
  a->SetLigaCompCount(4);
  EXPECT_EQ(font.GlyphLigaCompCountUsed(a), 4);
  // The recalculation replaces what was set by hand: the ligature type falls back to base for the
  // letter A, and the component count of 4 returns to 0.
  font.InitOTTypeCalc(true);
  EXPECT_EQ(font.GlyphOTTypeCalc(a), TGlyphOpenTypeType::gotBase);
  EXPECT_EQ(font.GlyphLigaCompCountCalc(a), 0);

  // A glyph class of the feature set refers to the real glyph.
  TGlyphClass* cls = f.Font.GetFeatureSet().fGlyphClasses.ForceByGlyph(a);
  ASSERT_NE(cls, nullptr);
  EXPECT_TRUE(cls->ContainsGlyph(a));
  // The mark alone is enough for the layout side to see the glyph as being deleted, while the
  // update bracket is still open.
  a->MarkForDeletion();
  EXPECT_TRUE(font.GlyphDeleting(a));
}

}  // namespace
}  // namespace vf
