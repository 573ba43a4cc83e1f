// The metrics actions on DejaVu Sans (2048 units per em), Noto Sans (1000)
// and Inter's variable font: the dependency order of the font-level pass, typed values,
// expressions and resets, fixed widths and heights, automatic side bearings
// of marks and bases, undo on fractional masters, optical metrics through a
// fake engine, and a component cycle that ends the pass with a record its
// undo reads back right.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/globalmetrics.h"
#include "fontdata/streamprimitives.h"
#include "foundation/stream.h"
#include "outline/compositemember.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/metricsexpression.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "outline/outlinemetrics.h"
#include "project/fontactionrunner.h"
#include "project/metricsactions.h"
#include "tools/fonttools.h"

namespace vf {
namespace {

using test::TFontActionRunner;

const char* const kDejaVuSansMetrics = "truetype/dejavu/DejaVuSans.ttf";

// The reference is to the metrics inside the font, not a copy, so a test can hold it across an
// action, its undo and its redo and read the current value each time. The glyph needs a layer for
// the default master.
TOutlineMetrics& MainMetrics(TFontContainer& aFont, int aGlyph) { return aFont.Items(aGlyph)->Layers().DefaultMaster()->Metrics(); }

// Gives the action its text just as a user would type it: "150" is a value, "=O" an expression,
// "#" a reset. The result does not prove that anything changed, because the runner also answers
// true for a request that recorded nothing; callers check the metrics themselves.
bool SetMetric(TFontActionRunner& aRunner, TGlyphProperty aProperty, const std::string& aText) {
  return aRunner.Run<TActionLayerPropertyChange>(
      TActionType::atLayerPropertyChange,
      [&](TActionLayerPropertyChange& a) {
        a.fGlyphProperty = aProperty;
        a.fValueStr = aText;
      },
      TSelectionTarget::stFontGlyphs);
}

// The glyph indexes of a metrics record, in record order (single layer).
std::vector<int32_t> RecordedGlyphs(TStream& aRecord) {
  // The record was just written, so its position is at the end and must go back to the start. From
  // here each read must match the written layout exactly: one skipped field and the next glyph
  // index would come out of the middle of a string.
  aRecord.SetPosition(0);
  ReadInteger(aRecord);
  ReadBoolean(aRecord);
  const int32_t count = ReadInteger(aRecord);
  std::vector<int32_t> glyphs;
  for (int32_t i = 0; i < count; ++i) {
    glyphs.push_back(ReadInteger(aRecord));
    // A negative number after the glyph index means that no metric entries follow for this glyph,
    // so the next integer is already the next glyph index.
    if (ReadInteger(aRecord) < 0) continue;
    // Three entries follow, each an integer and a string. The first and third also carry a double;
    // the middle one has none.
    for (int k = 0; k < 3; ++k) {
      ReadInteger(aRecord);
      ReadUnicodeString(aRecord);
      if (k != 1) ReadDouble(aRecord);
    }
  }
  return glyphs;
}

// A composite at index 1 that uses "A": whatever the selection's order,
// "A" goes first.
TEST(MetricsActions, ComponentsGoBeforeTheGlyphsThatUseThem) {
  TFontActionRunner r(kDejaVuSansMetrics);
  TFontContainer& font = r.Font();
  font.BeginUpdate();
  // Inserting at index 1 pushes "A" behind the composite. With "A" in front, plain index order
  // would already give the expected result and the test would prove nothing.
  font.DoAddGlyphByDefinition("Aring.test=A+ring", 1, true);
  font.EndUpdate();
  const int a = r.Glyph("A"), composite = r.Glyph("Aring.test");
  ASSERT_LT(composite, a);
  // The composite is also selected first, so neither the index order nor the selection order puts
  // "A" in front.
  r.Select({composite, a});
  // The action is built by hand here because the test needs the record stream itself. It therefore
  // has to supply the selected glyph list and the update bracket around PerformFont on its own.
  TActionLayerPropertyChange action(&font, TSelectionTarget::stFontGlyphs, TActionType::atLayerPropertyChange);
  action.SetSelectedGlyphList(&r.Manager().SelectedGlyphList());
  action.fGlyphProperty = TGlyphProperty::gpLSB;
  action.fValueStr = "100";
  TMemoryStream record;
  font.BeginUpdate();
  action.PerformFont(record);
  font.EndUpdate();
  EXPECT_EQ(RecordedGlyphs(record), (std::vector<int32_t>{a, composite}));
  EXPECT_EQ(MainMetrics(font, a).IntValueLSB(), 100);
}

// Three edits in a row on "H", each one undo step: a number, an expression, then a reset of that
// expression. The reset changes only what the bearing is taken from and keeps the expression's
// text, so target and text are checked separately.
TEST(MetricsActions, TypedValuesExpressionsAndResets) {
  TFontActionRunner r(kDejaVuSansMetrics);
  TFontContainer& font = r.Font();
  const int h = r.Glyph("H");
  TOutlineMetrics& m = MainMetrics(font, h);
  const int32_t width = m.IntValueAW(), left = m.IntValueLSB();
  r.Select({h});
  ASSERT_TRUE(SetMetric(r, TGlyphProperty::gpLSB, "150"));
  EXPECT_EQ(m.IntValueLSB(), 150);
  // The right bearing stays as it was, so the width grows by the same amount as the left bearing.
  // With a left bearing of 200 and a width of 1540, typing 150 would give 1490.
  EXPECT_EQ(m.IntValueAW(), width + 150 - left);  // the outline moved, the width followed
  ASSERT_TRUE(SetMetric(r, TGlyphProperty::gpRSB, "=O"));
  EXPECT_EQ(m.Expression(TExpressionDestination::edRSB), "=O");
  EXPECT_EQ(m.Target(TExpressionDestination::edRSB), TExpressionTarget::etLayer);
  ASSERT_TRUE(SetMetric(r, TGlyphProperty::gpRSB, "#"));
  EXPECT_EQ(m.Target(TExpressionDestination::edRSB), TExpressionTarget::etValue);
  EXPECT_EQ(m.Expression(TExpressionDestination::edRSB), "=O");
  // One undo for each of the three edits, newest first: the reset, the expression, then the typed
  // value. After the last one the expression text must be gone too, not merely out of use.
  r.Undo();
  r.Undo();
  r.Undo();
  EXPECT_EQ(m.IntValueLSB(), left);
  EXPECT_EQ(m.IntValueAW(), width);
  EXPECT_TRUE(m.Expression(TExpressionDestination::edRSB).empty());
}

TEST(MetricsActions, FixedWidthKeepsTheInkCentredAndFixedHeightIsUndone) {
  TFontActionRunner r(kDejaVuSansMetrics);
  TFontContainer& font = r.Font();
  const int o = r.Glyph("o");
  TOutlineMetrics& m = MainMetrics(font, o);
  // Fixes the starting point at a left bearing of 50 and a width of 500, so that the expected
  // numbers below do not depend on the font's own metrics for "o".
  m.InitMetrics(50, 500, false);
  const double top = m.ValueTSB(), height = m.ValueAH();
  r.Select({o});
  auto run = [&](TAutoMetricsOption aOption) {
    return r.Run<TActionFontAutoMetrics>(
        TActionType::atFontAutoMetrics,
        [&](TActionFontAutoMetrics& a) {
          // Both runs get the same data and differ only in the option. The first is undone before
          // the second starts, so each works from the same metrics.
          a.fAutoMetricsOption = aOption;
          a.fAutoMetricsData.AdvanceWidth = 600;
          a.fAutoMetricsData.VerticalOffset = 100;
          a.fAutoMetricsData.AdvanceHeight = 3000;
        },
        TSelectionTarget::stFontGlyphs);
  };
  ASSERT_TRUE(run(TAutoMetricsOption::amoFixedWidth));
  // The width grows from 500 to 600 and the extra 100 is split evenly between the sides, so the
  // left bearing goes from 50 to 100.
  EXPECT_EQ(m.IntValueLSB(), 100);
  EXPECT_EQ(m.IntValueAW(), 600);
  r.Undo();
  EXPECT_EQ(m.IntValueLSB(), 50);
  EXPECT_EQ(m.IntValueAW(), 500);
  ASSERT_TRUE(run(TAutoMetricsOption::amoFixedHeight));
  EXPECT_EQ(m.IntValueAH(), 3000);
  r.Undo();
  EXPECT_DOUBLE_EQ(m.ValueTSB(), top);
  EXPECT_DOUBLE_EQ(m.ValueAH(), height);
}

// Inter's masters have fractional bearings: undoing fixed bearings across
// all of o's layers puts each one back where it was, not on a whole unit.
TEST(MetricsActions, UndoPutsFractionalMastersBackUnrounded) {
  TFontActionRunner r("truetype/inter-vf/Inter.var.ttf");
  TFontContainer& font = r.Font();
  const int o = font.GlyphIndexByCodepoint('o');
  TGlyphLayers& layers = font.Items(o)->Layers();
  std::vector<double> lsb, aw;
  bool fractional = false;
  for (int32_t l = 0; l < layers.Count(); ++l) {
    lsb.push_back(layers[l].Metrics().ValueLSB());
    aw.push_back(layers[l].Metrics().ValueAW());
    // At least one layer must lie more than 0.01 off a whole unit. If all bearings were whole, an
    // undo that rounds would pass unnoticed.
    fractional = fractional || std::fabs(lsb.back() - std::round(lsb.back())) > 0.01;
  }
  ASSERT_TRUE(fractional);
  AppSettings().EditAcrossLayers = true;
  r.Select({o});
  const bool done = r.Run<TActionFontAutoMetrics>(
      TActionType::atFontAutoMetrics,
      [](TActionFontAutoMetrics& a) {
        a.fAutoMetricsOption = TAutoMetricsOption::amoFixedBearings;
        a.fAutoMetricsData.LeftSideBearing = 30;
        a.fAutoMetricsData.RightSideBearing = 60;
      },
      TSelectionTarget::stFontGlyphs);
  // This setting is shared by the whole process. It is switched off before the assertion on the
  // result, because a failed ASSERT leaves the test at once and later tests would then edit across
  // layers.
  AppSettings().EditAcrossLayers = false;
  ASSERT_TRUE(done);
  std::vector<double> changedAW;
  // The widths after the change are kept so that redo can be compared layer by layer, just as undo
  // is compared with the original values.
  for (int32_t l = 0; l < layers.Count(); ++l) changedAW.push_back(layers[l].Metrics().ValueAW());
  r.Undo();
  for (int32_t l = 0; l < layers.Count(); ++l) {
    EXPECT_NEAR(layers[l].Metrics().ValueLSB(), lsb[static_cast<size_t>(l)], 1e-9) << "layer " << l;
    EXPECT_NEAR(layers[l].Metrics().ValueAW(), aw[static_cast<size_t>(l)], 1e-9) << "layer " << l;
  }
  r.Redo();
  for (int32_t l = 0; l < layers.Count(); ++l)
    EXPECT_NEAR(layers[l].Metrics().ValueAW(), changedAW[static_cast<size_t>(l)], 1e-9) << "layer " << l;
}

// u = units per em / 200 (rounded above 5): bearings 4u, a mark's gap 10u.
TEST(MetricsActions, AutomaticSideBearingsOfBasesAndMarks) {
  // Noto Sans has 1000 / 200 = 5, giving bearings of 20 and a gap of 50. DejaVu Sans has 2048 /
  // 200 = 10.24, rounded to 10, giving 40 and 100; unrounded, its gap would be 102.
  const struct {
    const char* Font;
    int Bearing;
    int Gap;
  } cases[] = {{"truetype/noto/NotoSans-Regular.ttf", 20, 50}, {kDejaVuSansMetrics, 40, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Font);
    TFontActionRunner r(c.Font);
    TFontContainer& font = r.Font();
    const int base = r.Glyph("H");
    const int mark = font.GlyphIndexByCodepoint(0x0301);
    ASSERT_GE(mark, 0);
    // The type is set explicitly so that the action treats this glyph as a mark, whatever the
    // import made of it.
    font.Items(mark)->SetOTType(TGlyphOpenTypeType::gotMark);
    TOutlineMetrics& markMetrics = MainMetrics(font, mark);
    const int32_t markWidth = markMetrics.IntValueAW();
    r.Select({base, mark});
    ASSERT_TRUE(r.Run<TActionLayerAutoMetrics>(TActionType::atOutlineAutoMetrics, {}, TSelectionTarget::stAllLayers));
    EXPECT_EQ(MainMetrics(font, base).IntValueLSB(), c.Bearing);
    EXPECT_EQ(MainMetrics(font, base).IntValueRSB(), c.Bearing);
    const TDoubleRect& ink = font.Items(mark)->Layers().DefaultMaster()->Outline().BoundingBoxInk();
    EXPECT_EQ(markMetrics.IntValueAW(), 0);
    // The mark ends up with no advance and its ink wholly left of the origin, the gap away from
    // it. Ink 300 wide with a gap of 100 gives a left bearing of -400. Only the ink's width enters
    // the sum, so it does not matter that the box is read after the move.
    EXPECT_EQ(markMetrics.IntValueLSB(), static_cast<int32_t>(std::lround(-(ink.Right - ink.Left) - c.Gap)));
    r.Undo();
    EXPECT_EQ(markMetrics.IntValueAW(), markWidth);
  }
}

// Stands in for the engine with one fixed result: character 0x48, which is "H", with bearings 77
// and 88. It adds the result even when told to fail, so the cancelled run shows that a list
// already filled is dropped when the engine returns false.
class FakeOpticalTools : public TFontTools {
public:
  explicit FakeOpticalTools(bool aSucceed) : fSucceed(aSucceed) {}
  bool RunOpticalMetrics(TFontContainer&, const TBaseLayer*, const TOpticalMetricsOptions&,
                         TCharMetricsObjectList& aList) override {
    aList.Add({0x48, 77, 88});
    return fSucceed;
  }
  bool fSucceed;
};

TEST(MetricsActions, OpticalMetricsComeFromTheEngineAndACancelRecordsNothing) {
  TFontActionRunner r(kDejaVuSansMetrics);
  const int h = r.Glyph("H");
  r.Select({h});
  auto run = [&] {
    return r.Run<TActionFontAutoMetrics>(
        TActionType::atFontAutoMetrics,
        [](TActionFontAutoMetrics& a) { a.fAutoMetricsOption = TAutoMetricsOption::amoOpticalMetrics; },
        TSelectionTarget::stFontGlyphs);
  };
  // The tools are global, so the previous ones are kept and put back at the end. The failing
  // engine goes first, while the history is still empty, so that an undo count of 0 can only mean
  // that nothing was recorded.
  std::unique_ptr<TFontTools> previous = SetFontTools(std::make_unique<FakeOpticalTools>(false));
  EXPECT_TRUE(run());
  EXPECT_EQ(r.UndoCount(), 0);
  SetFontTools(std::make_unique<FakeOpticalTools>(true));
  EXPECT_TRUE(run());
  EXPECT_EQ(MainMetrics(r.Font(), h).IntValueLSB(), 77);
  EXPECT_EQ(MainMetrics(r.Font(), h).IntValueRSB(), 88);
  SetFontTools(std::move(previous));
}

// Two glyphs that use each other are never processed; the record counts
// the one glyph that was, and its undo restores exactly that glyph. Undo,
// redo and undo again read back right.
TEST(MetricsActions, AComponentCycleEndsThePassAndItsRecordReadsBackRight) {
  TFontActionRunner r(kDejaVuSansMetrics);
  TFontContainer& font = r.Font();
  font.BeginUpdate();
  // Both glyphs are appended at the end, so the indexes of the font's own glyphs do not move.
  font.DoAddGlyphByDefinition("cycle.a=A", font.Count(), true);
  font.DoAddGlyphByDefinition("cycle.b=cycle.a", font.Count(), true);
  font.EndUpdate();
  const int first = r.Glyph("cycle.a"), second = r.Glyph("cycle.b"), plain = r.Glyph("H");
  TOutlineElements& elements = font.Items(first)->Layers().DefaultMaster()->Outline().Elements();
  ASSERT_EQ(elements.Count(), 1);
  ASSERT_NE(elements[0]->AsComponent(), nullptr);
  // This closes the cycle: cycle.b already uses cycle.a, and the component of cycle.a now points
  // to cycle.b instead of "A". It cannot be written in the definition, since cycle.b does not
  // exist yet when cycle.a is made.
  elements[0]->AsComponent()->Component().SetGlyph(font.Items(second));
  TOutlineMetrics& m = MainMetrics(font, plain);
  const int32_t left = m.IntValueLSB();
  const double firstLeft = MainMetrics(font, first).ValueLSB();
  r.Select({first, second, plain});
  ASSERT_TRUE(SetMetric(r, TGlyphProperty::gpLSB, "321"));
  EXPECT_EQ(m.IntValueLSB(), 321);
  // The edit still reports success because "H" was changed; the glyphs of the cycle keep their
  // metrics although they were selected as well.
  EXPECT_DOUBLE_EQ(MainMetrics(font, first).ValueLSB(), firstLeft);
  r.Undo();
  EXPECT_EQ(m.IntValueLSB(), left);
  r.Redo();
  EXPECT_EQ(m.IntValueLSB(), 321);
  r.Undo();
  EXPECT_EQ(m.IntValueLSB(), left);
}

}  // namespace
}  // namespace vf
