/*
 * Checks how metrics formulas set a glyph's bearings and advance, on a small font held in memory.
 * Each glyph has a regular and a bold layer; a layer owns its outline and metrics and tells both
 * which glyph, font and master they belong to, while the font finds glyphs and masters by name.
 * Most tests build the fixture, give a metric a target and a formula, and call Update, which must
 * clear the once-per-pass marks before the glyph evaluates its layers. Results are read from the
 * metrics, or from the ink box where the outline itself should have moved or stayed.
 */
#include "outline/outlinemetrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "foundation/stream.h"

#include "outline/glyphaccess.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"

namespace vf {
namespace {

// Design-space layers are only passed around: two distinct addresses stand
// for the regular and the bold master.
int gRegularTag, gBoldTag;
// No layer object lives at these addresses, so they may be compared and handed on but must not be
// read through.
const TBaseLayer* const kRegular = reinterpret_cast<const TBaseLayer*>(&gRegularTag);
const TBaseLayer* const kBold = reinterpret_cast<const TBaseLayer*>(&gBoldTag);

class TFont;
class TGlyph;

// Answers for both the outline and the metrics, so the two see the same glyph and master.
class TLayer : public TOutlineOwner, public TMetricsLayer {
public:
  TLayer(TGlyph* aGlyph, const TBaseLayer* aBase) : fGlyph(aGlyph), fBase(aBase) {
    // The callback keeps the layer's address, so a layer must stay where it was built. It does:
    // layers are direct members of glyphs that the font holds by pointer.
    fMetrics.fOnChange = [this] { ++fChanges; };
  }
  TGlyphAccess* GetGlyph() const override;
  const TBaseLayer* BaseLayer() const override { return fBase; }
  TOutlineBase& LayerOutline() override { return fOutline; }
  TLinkedMetricsGlyph* LinkedGlyph() const override;
  TLinkedMetricsFont* LinkedFont() const override;
  const TBaseLayer* LayerBase() const override { return fBase; }

  void Box(double x0, double y0, double x1, double y1) {
    TContour& c = fOutline.Elements().AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
    for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) c.AddNewPointDouble(x, y, true);
    // The corners went straight into the element list, so the outline has to be told before its
    // box is asked for.
    fOutline.Changed();
  }

  TGlyph* fGlyph;
  const TBaseLayer* fBase;
  // Outline and metrics receive the layer while it is still under construction.
  TOutlineBase fOutline{this};
  TOutlineMetrics fMetrics{this};
  int fChanges = 0;
};

class TGlyph : public TGlyphAccess, public TLinkedMetricsGlyph {
public:
  TGlyph(TFont* aFont, int aIndex, std::string aName) : fFont(aFont), fIndex(aIndex), fName(std::move(aName)) {}
  // A base other than bold, null included, gives the regular layer.
  TLayer& Layer(const TBaseLayer* aBase) { return aBase == kBold ? fBoldLayer : fRegularLayer; }

  int32_t GetGlyphIndex() const override { return fIndex; }
  std::string GetGlyphName() const override { return fName; }
  int32_t GetPreferredCodePoint() override { return -1; }
  TFontAccess* GetFontAccess() const override;
  TGlyphContainerStates GetStates() const override { return fStates; }
  TOutlineBase* MainOutline() override { return &fRegularLayer.fOutline; }
  std::shared_ptr<TOutlineBase> OutlineAtLayer(const TBaseLayer* aBase) override {
    // This shared pointer has no owner: it points at a member of the glyph and deletes nothing, so
    // it is good for as long as the glyph lives.
    return std::shared_ptr<TOutlineBase>(std::shared_ptr<TOutlineBase>(), &Layer(aBase).fOutline);
  }
  bool UsesGlyph(int32_t) override { return false; }
  bool HasChangedDependancy() override { return false; }
  bool HasMemberChanges() override { return false; }

  TGlyphContainerStates LinkedStates() const override { return fStates; }
  // A metric without a glyph-level formula yields an empty string.
  std::string GlyphExpression(TExpressionDestination aDestination) const override {
    const auto it = fExpressions.find(aDestination);
    return it == fExpressions.end() ? std::string() : it->second;
  }
  // Once per pass, as the glyph container guards it.
  void UpdateLinkedMetrics() override {
    if (fProcessed) return;
    // Set before the layers are evaluated, so a formula that leads back to this glyph returns at
    // once instead of recursing without end.
    fProcessed = true;
    fRegularLayer.fMetrics.UpdateLinkedMetrics();
    fBoldLayer.fMetrics.UpdateLinkedMetrics();
  }
  std::shared_ptr<TOutlineMetrics> MetricsAtLayer(const TBaseLayer* aBase) override {
    return std::shared_ptr<TOutlineMetrics>(std::shared_ptr<TOutlineMetrics>(), &Layer(aBase).fMetrics);
  }

  TFont* fFont;
  int fIndex;
  std::string fName;
  TGlyphContainerStates fStates;
  std::map<TExpressionDestination, std::string> fExpressions;
  bool fProcessed = false;
  TLayer fRegularLayer{this, kRegular};
  TLayer fBoldLayer{this, kBold};
};

class TFont : public TFontAccess, public TLinkedMetricsFont {
public:
  TGlyph& Add(const std::string& aName) {
    // The index equals the position in the list. Holding glyphs by pointer keeps references from
    // earlier calls good when the vector grows.
    fGlyphs.push_back(std::make_unique<TGlyph>(this, static_cast<int>(fGlyphs.size()), aName));
    return *fGlyphs.back();
  }
  int32_t GlyphCount() const override { return static_cast<int32_t>(fGlyphs.size()); }
  TGlyphAccess* GlyphAt(int32_t i) const override { return fGlyphs[i].get(); }
  bool GlyphByName(const std::string& aName, TGlyphAccess*& aGlyph) const override {
    aGlyph = Find(aName);
    return aGlyph != nullptr;
  }
  double ItalicAngle(const TBaseLayer*) const override { return fItalicAngle; }

  TLinkedMetricsGlyph* LinkedGlyphByName(const std::string& aName) const override { return Find(aName); }
  TLinkedMetricsGlyph* LinkedGlyphAt(int32_t i) const override { return fGlyphs.at(i).get(); }
  const TBaseLayer* FindMasterByName(const std::string& aName) const override {
    return aName == "Bold" ? kBold : aName == "Regular" ? kRegular : nullptr;
  }
  // The values behind the snap formulas: x-height 500, or 520 in bold, and cap height 700. Other
  // tags give 0.
  double MetricValue(const TBaseLayer* aBase, const TTag& aTag) const override {
    if (aTag == TTag("xhgt")) return aBase == kBold ? 520 : 500;
    if (aTag == TTag("cpht")) return 700;
    return 0;
  }
  // Adds up the requested moves, so that a test can see how far composites would have been
  // shifted.
  void MoveCompositeMembers(const TLinkedMetricsGlyph*, double aOffset) override { fMoved += aOffset; }
  void NewPass() {
    for (auto& g : fGlyphs) g->fProcessed = false;
  }

  TGlyph* Find(const std::string& aName) const {
    for (const auto& g : fGlyphs)
      if (g->fName == aName) return g.get();
    return nullptr;
  }

  std::vector<std::unique_ptr<TGlyph>> fGlyphs;
  double fItalicAngle = 0;
  double fMoved = 0;
};

// Defined down here because turning a glyph or font pointer into one of its bases needs the
// complete class.
TGlyphAccess* TLayer::GetGlyph() const { return fGlyph; }
TLinkedMetricsGlyph* TLayer::LinkedGlyph() const { return fGlyph; }
TLinkedMetricsFont* TLayer::LinkedFont() const { return fGlyph->fFont; }
TFontAccess* TGlyph::GetFontAccess() const { return fFont; }

using enum TExpressionDestination;

// "a": ink 50..450 x 0..500, advance 500; in bold 40..560, advance 600.
// "o": ink 30..330 x -10..510, advance 360.
struct TFixture {
  TFont font;
  TGlyph& a = font.Add("a");
  TGlyph& o = font.Add("o");
  TGlyph& b = font.Add("b");
  TFixture() {
    a.fRegularLayer.Box(50, 0, 450, 500);
    a.fRegularLayer.fMetrics.InitAW(500);
    a.fBoldLayer.Box(40, 0, 560, 520);
    a.fBoldLayer.fMetrics.InitAW(600);
    o.fRegularLayer.Box(30, -10, 330, 510);
    o.fRegularLayer.fMetrics.InitAW(360);
    // Glyph b has its ink at 100..400 by 0..700 and an advance of 480, so its left bearing is 100
    // and its right one 480 - 400 = 80. These are the values that failed formulas leave in place.
    b.fRegularLayer.Box(100, 0, 400, 700);
    b.fRegularLayer.fMetrics.InitAW(480);
    b.fRegularLayer.fMetrics.SetVerticalOffset(800);
    b.fRegularLayer.fMetrics.InitAH(1000);
  }
  TOutlineMetrics& M(TGlyph& g) { return g.fRegularLayer.fMetrics; }
  void Formula(TGlyph& g, TExpressionDestination d, const std::string& f) {
    // The layer target makes the metric use the layer's own formula rather than the glyph's or a
    // plain value.
    M(g).SetTarget(d, TExpressionTarget::etLayer);
    M(g).SetExpression(d, f);
  }
  void Update(TGlyph& g) {
    // Without a new pass, a glyph evaluated by an earlier Update would return at once and miss
    // later changes.
    font.NewPass();
    g.UpdateLinkedMetrics();
  }
};

TEST(OutlineMetrics, ALeftBearingFormulaFollowsTheGlyphItNames) {
  TFixture f;
  f.Formula(f.b, edLSB, "=a");
  f.Update(f.b);
  EXPECT_TRUE(f.M(f.b).ExpressionValid(edLSB));
  EXPECT_EQ(f.M(f.b).IntValueLSB(), 50);
  EXPECT_EQ(f.M(f.b).IntValueRSB(), 80) << "setting the left bearing keeps the right one";
  // Moves the ink of a from 50 to 75; b must follow on the next pass although its formula has not
  // changed.
  f.a.fRegularLayer.fOutline.MoveOutline(25, 0);
  f.Update(f.b);
  EXPECT_EQ(f.M(f.b).IntValueLSB(), 75);
}

TEST(OutlineMetrics, FormulasWithMastersFunctionsAndFontLines) {
  // A bare glyph name means the same metric of that glyph, so "o"+5 is 30 + 5 = 35. Snapping sets
  // the top bearing to the line's height minus the ink top: 500 - 700 = -200, or 520 - 700 = -180
  // in bold. For an invalid formula the value is the one the fixture gave.
  const struct {
    TExpressionDestination metric;
    const char* formula;
    bool valid;
    int value;  // the metric afterwards
  } cases[] = {
      {edLSB, "=lsb(a, Bold)", true, 40},
      {edLSB, "=lsb(a, Black)", false, 100},
      {edLSB, "=\"o\"+5", true, 35},
      {edRSB, "=rsb(o)", true, 30},
      {edLSB, "=round(lsb(a)*1.5)", true, 75},
      {edLSB, "=bl(a)-20", true, 30},
      {edTSB, "=snap(xheight)", true, -200},
      {edTSB, "=snap(xheight, Bold)", true, -180},
      {edLSB, "=snap(xheight)", false, 100},
      {edAW, "=aw(a)+10", true, 510},
      {edAW, "=max(aw(a), aw(o, Bold))", true, 500},
      {edRSB, "=rsb()", false, 80},  // refers to itself
      {edRSB, "=lsb()", true, 100},
      {edLSB, "=base()", false, 100},  // the first element is a path
      {edLSB, "=a/0", false, 100},
      {edLSB, "=(a", false, 100},
      {edLSB, "=lsb(a, Bold, x)", false, 100},
      {edLSB, "+=5", false, 100},  // self only while composites are positioned
  };
  for (const auto& c : cases) {
    // A new fixture for each case, so that no formula sees metrics moved by the one before.
    TFixture f;
    f.Formula(f.b, c.metric, c.formula);
    f.Update(f.b);
    EXPECT_EQ(f.M(f.b).ExpressionValid(c.metric), c.valid) << c.formula;
    const TOutlineMetrics& m = f.M(f.b);
    // The order follows the numeric values of the destinations, because the metric serves as the
    // index below.
    const int values[] = {m.IntValueLSB(), m.IntValueRSB(), m.IntValueAW(), m.IntValueTSB(), m.IntValueBSB(), m.IntValueAH()};
    EXPECT_EQ(values[static_cast<int>(c.metric)], c.value) << c.formula;
  }
}

TEST(OutlineMetrics, BaseKeepsTheBearingOfTheBaseGlyphOutsideTheMember) {
  TFixture f;
  TGlyph& aacute = f.font.Add("aacute");
  TCompositeMember& member = aacute.fRegularLayer.fOutline.Elements().AddComponent()->Component();
  member.SetGlyph(&f.a);
  // The offset puts the member's ink at 80..480, and the accent at 50 sticks out 30 to its left.
  // With the base's own bearing of 50, the whole glyph's left bearing becomes 50 - 30 = 20.
  member.SetMatrix({1, 0, 30, 0, 1, 0, 0, 0, 1});
  aacute.fRegularLayer.Box(50, 600, 150, 700);  // an accent further left than the base
  aacute.fRegularLayer.fOutline.Changed();
  f.Formula(aacute, edLSB, "base()");
  f.Formula(aacute, edAW, "base()");
  // Recognised from the formula text alone, before anything is evaluated.
  EXPECT_TRUE(f.M(aacute).UseBaseLeft());
  EXPECT_TRUE(f.M(aacute).UseBaseRight());
  f.Update(aacute);
  EXPECT_TRUE(f.M(aacute).ExpressionValid(edLSB));
  EXPECT_EQ(f.M(aacute).IntValueLSB(), 20);
  EXPECT_EQ(f.M(aacute).IntValueAW(), 500);
  // The member sits where the base glyph's own bearing puts it.
  EXPECT_DOUBLE_EQ(aacute.fRegularLayer.fOutline.BoundingBoxInk().Left, 20);

  f.Formula(f.b, edLSB, "comp(a)");
  f.Update(f.b);
  EXPECT_FALSE(f.M(f.b).ExpressionValid(edLSB)) << "b has no component of a";
}

// Slanted bearings have fractions; a formula works in whole units, so a
// bearing that already rounds to its result stays as it is, and any other
// moves by whole units.
TEST(OutlineMetrics, SlantedBearingsKeepTheirFractionsAndMoveByWholeUnits) {
  TFixture f;
  f.font.fItalicAngle = -11;
  // The angle was set after the outlines were built, so each is told to drop what it derived
  // without a slant.
  for (TGlyph* g : {&f.a, &f.o, &f.b}) g->fRegularLayer.fOutline.Changed();
  // The distance to the nearest whole number, from 0 to 0.5.
  auto fraction = [](double v) { return std::abs(v - std::nearbyint(v)); };
  // A precondition: if the bearing happened to be whole, the checks below would prove nothing
  // about fractions.
  ASSERT_GT(fraction(f.M(f.a).ValueLSBSlanted()), 0.01);

  TGlyph& aacute = f.font.Add("aacute");
  TCompositeMember& member = aacute.fRegularLayer.fOutline.Elements().AddComponent()->Component();
  // The member keeps its default placement, so the composite starts with exactly the bearings of a
  // and the formulas have nothing to move.
  member.SetGlyph(&f.a);
  aacute.fRegularLayer.fOutline.Changed();
  f.M(aacute).InitAW(500);
  const double lsb = f.M(aacute).ValueLSBSlanted();
  f.Formula(aacute, edLSB, "base()");
  f.Formula(aacute, edAW, "base()");
  f.Update(aacute);
  EXPECT_TRUE(f.M(aacute).ExpressionValid(edLSB));
  EXPECT_EQ(member.offsetX, 0) << "the composite already has its base's metrics";
  EXPECT_DOUBLE_EQ(f.M(aacute).ValueLSBSlanted(), lsb);

  const double left = f.b.fRegularLayer.fOutline.BoundingBoxInk().Left;
  f.Formula(f.b, edLSB, "=lsb(a)+7");
  f.Update(f.b);
  EXPECT_EQ(f.M(f.b).IntValueLSBSlanted(), f.M(f.a).IntValueLSBSlanted() + 7);
  // The bearings have fractions, but the outline may shift just by whole units, so its coordinates
  // stay on the grid they were on.
  EXPECT_EQ(fraction(f.b.fRegularLayer.fOutline.BoundingBoxInk().Left - left), 0);
  EXPECT_EQ(fraction(f.M(f.b).ValueAW()), 0);

  // Relative formulas such as "+=10" need this state; without it they are invalid, as the table of
  // formulas above shows for "+=5".
  f.b.fStates.Include(TGlyphContainerState::gsAutoAttachProcessed);
  const double before = f.b.fRegularLayer.fOutline.BoundingBoxInk().Left;
  f.Formula(f.b, edLSB, "+=10");
  f.Update(f.b);
  EXPECT_DOUBLE_EQ(f.b.fRegularLayer.fOutline.BoundingBoxInk().Left, before + 10);

  // A right bearing is reached by changing the advance, so whole-unit steps have to keep the
  // advance whole while the bearing keeps its fraction.
  f.Formula(f.o, edRSB, "=rsb(a)");
  f.Update(f.o);
  EXPECT_EQ(f.M(f.o).IntValueRSBSlanted(), f.M(f.a).IntValueRSBSlanted());
  EXPECT_EQ(fraction(f.M(f.o).ValueAW()), 0) << "the advance stays whole";
}

TEST(OutlineMetrics, BothBearingsOverrideTheAdvanceFormula) {
  TFixture f;
  f.Formula(f.b, edLSB, "=10");
  f.Formula(f.b, edRSB, "=20");
  f.Formula(f.b, edAW, "=999");
  // The two bearings settle the advance: 10 + 300 of ink + 20 = 330. The 999 is not applied, and
  // its formula is marked invalid.
  f.Update(f.b);
  EXPECT_FALSE(f.M(f.b).ExpressionValid(edAW));
  EXPECT_EQ(f.M(f.b).IntValueLSB(), 10);
  EXPECT_EQ(f.M(f.b).IntValueRSB(), 20);
  EXPECT_EQ(f.M(f.b).IntValueAW(), 330);
  // Turns the refused advance formula into a plain value and leaves the valid bearing formulas
  // alone.
  f.M(f.b).ClearInvalidExpressions();
  EXPECT_EQ(f.M(f.b).Target(edAW), TExpressionTarget::etValue);
  EXPECT_EQ(f.M(f.b).Target(edLSB), TExpressionTarget::etLayer);
}

TEST(OutlineMetrics, GlyphsReferringToEachOtherFinish) {
  TFixture f;
  // These formulas belong to the glyphs, so the layers reach them through the glyph target.
  f.b.fExpressions[edLSB] = "=a";
  f.a.fExpressions[edLSB] = "=b";
  f.M(f.b).SetTarget(edLSB, TExpressionTarget::etGlyph);
  f.M(f.a).SetTarget(edLSB, TExpressionTarget::etGlyph);
  f.Update(f.b);
  // Which value wins depends on where the loop is cut, so the test asks just for an end and for
  // equal bearings.
  EXPECT_EQ(f.M(f.b).IntValueLSB(), f.M(f.a).IntValueLSB());
}

TEST(OutlineMetrics, SettersClampAndStayQuietWithoutAChange) {
  TFixture f;
  TLayer& layer = f.b.fRegularLayer;
  int before = layer.fChanges;
  // A reset is stored as the plain value target. That was the target already, so no change is
  // reported.
  layer.fMetrics.SetTarget(edLSB, TExpressionTarget::etReset);
  EXPECT_EQ(layer.fMetrics.Target(edLSB), TExpressionTarget::etValue);
  EXPECT_EQ(layer.fChanges, before);
  layer.fMetrics.SetExpression(edRSB, "  =a ");
  EXPECT_EQ(layer.fMetrics.Expression(edRSB), "=a");
  before = layer.fChanges;
  layer.fMetrics.SetExpression(edRSB, "=a");
  // The difference of 0.00005 is within the tolerance and counts as no change; the same text for
  // the formula does too.
  layer.fMetrics.InitAW(480.00005);
  EXPECT_EQ(layer.fChanges, before);
  // A negative advance is clamped to 0. The next line restores 480, which the bearing checks build
  // on.
  layer.fMetrics.InitAW(-5);
  EXPECT_EQ(layer.fMetrics.ValueAW(), 0);
  layer.fMetrics.InitAW(480);
  // The ink ends at 400, so a right bearing of 50 is reached by an advance of 450.
  layer.fMetrics.SetRSBValueVX14(50);
  EXPECT_EQ(layer.fMetrics.IntValueLSB(), 100) << "the outline stays in place";
  EXPECT_EQ(layer.fMetrics.IntValueRSB(), 50);
  // The left bearing goes from 100 to 60 by moving the outline 40 to the left; composites are told
  // to move by +40, so the glyph keeps its place inside them.
  layer.fMetrics.InitMetrics(60, 400, true);
  EXPECT_EQ(layer.fMetrics.IntValueLSB(), 60);
  EXPECT_DOUBLE_EQ(f.font.fMoved, 40) << "composites using the glyph move back";
}

TEST(OutlineMetrics, ProjectAndUniversalFormsCarryValuesAndFormulas) {
  TFixture f;
  TOutlineMetrics& b = f.M(f.b);
  f.Formula(f.b, edRSB, "=rsb(o)");
  b.SetTarget(edTSB, TExpressionTarget::etGlyph);
  TMemoryStream project;
  b.SaveToStreamVX14(project);
  project.SetPosition(0);
  TOutlineMetrics& read = f.M(f.o);
  // The stream is read into o, whose own advance was 360, so the values checked below can have
  // come from nowhere else.
  read.LoadFromStreamVX14(project, 6);
  EXPECT_EQ(read.IntValueAW(), 480);
  EXPECT_EQ(read.PosTSB(), 800);
  EXPECT_EQ(read.Expression(edRSB), "=rsb(o)");
  EXPECT_EQ(read.Target(edTSB), TExpressionTarget::etGlyph);
  // The reader takes exactly what the writer wrote; a leftover byte would shift whatever follows
  // in the same stream.
  EXPECT_EQ(project.Remaining(), 0);

  TMemoryStream universal;
  b.SaveToUniversalStream(universal);
  // Into "a" at twice the size: the bearings and advance, not the formulas.
  universal.SetPosition(0);
  TOutlineMetrics& a = f.M(f.a);
  // Set to a formula target first, to show that loading a value turns the metric back into a plain
  // one.
  a.SetTarget(edLSB, TExpressionTarget::etLayer);
  // Just the left bearing and the advance are asked for, and both are scaled: 100 * 2 = 200 and
  // 480 * 2 = 960.
  a.LoadFromUniversalStream(universal, 2, TGlyphPropertyFlags{TGlyphPropertyFlag::gpMetrics},
                            TMetricsPropertyFlags{TMetricsPropertyFlag::mpLSB, TMetricsPropertyFlag::mpAW});
  EXPECT_EQ(a.IntValueLSB(), 200);
  EXPECT_EQ(a.IntValueAW(), 960);
  EXPECT_EQ(a.Target(edLSB), TExpressionTarget::etValue);
  EXPECT_EQ(a.Expression(edRSB), "");
  universal.SetPosition(0);
  // The same stream read for its formulas this time, with no metric selected.
  a.LoadFromUniversalStream(universal, 1, TGlyphPropertyFlags{TGlyphPropertyFlag::gpExpressions}, {});
  EXPECT_EQ(a.Expression(edRSB), "=rsb(o)");

  auto bytes = universal.Bytes();
  // Cuts the block two bytes short, so that the read fails near its end, after most of the data
  // has gone by.
  bytes.resize(bytes.size() - 2);
  TReadOnlyMemoryStream truncated(bytes.data(), static_cast<int64_t>(bytes.size()));
  // Starts from empty formulas, so that anything stored before the failure would show.
  f.M(f.o).ClearExpressions();
  EXPECT_THROW(f.M(f.o).LoadFromUniversalStream(truncated, 1, TGlyphPropertyFlags{TGlyphPropertyFlag::gpExpressions}, {}),
               EReadError);
  EXPECT_EQ(f.M(f.o).Expression(edRSB), "") << "a damaged block replaces nothing";
}

TEST(OutlineMetrics, LegacyBearingIsAppliedOnlyBeyondHalfAUnit) {
  for (auto [offset, moves] : {std::pair{0.4, false}, {0.6, true}}) {
    TFixture f;
    // The old form's left bearing is first just recorded; FixLSB compares it with the ink at 100
    // and moves the outline if the gap is large enough. A gap of 0.4 leaves it, 0.6 moves it to
    // 100.6 and composites by -0.6.
    f.M(f.b).InitMetricsVX13(100 + offset, 480);
    f.M(f.b).FixLSB();
    EXPECT_DOUBLE_EQ(f.b.fRegularLayer.fOutline.BoundingBoxInk().Left, moves ? 100 + offset : 100) << offset;
    // A tolerance is needed because 100.6 - 100 is not exactly 0.6 in floating point.
    EXPECT_NEAR(f.font.fMoved, moves ? -offset : 0, 1e-9) << offset;
  }
}

}  // namespace
}  // namespace vf
