// The variation sliders: row ranges and factors, labels, the guard against
// feedback and the coordinates reported after an edit.
#include "ui/glyphedit/variationbox.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <QDoubleSpinBox>
#include <QLabel>
#include <QSlider>
#include <gtest/gtest.h>

#include "fontdata/numericlists.h"
#include "ui/overview/axislocationbox.h"
#include "variation/variationaxes.h"

#include "panelharness.h"

namespace vf {
namespace {

// The range is written after InitByTag, so the given numbers stand whatever the tag brings with
// it. RebuildIds comes last, once the axis is complete.
void AddSliderAxis(TVariationAxes& aAxes, const char* aTag, double aMin, double aDef, double aMax) {
  TVariationAxis& axis = aAxes.AddVariationAxis();
  axis.InitByTag(TTag(aTag));
  axis.minValue = aMin;
  axis.defaultValue = aDef;
  axis.maxValue = aMax;
  aAxes.RebuildIds();
}

TEST(VariationBox, RowsTakeTheirFactorRangeStepsAndLabelFromTheAxis) {
  test::PanelTestApplication();
  struct Case {
    double Min, Def, Max, Value;
    int Factor, Low, High, Position, Line, Page;
  };
  // The slider works in whole numbers, so axis values are multiplied by the factor: 25.5 with
  // factor 100 gives the maximum 2550, and 12.5 the position 1250. The line step is a hundredth of
  // the slider's range, cut to a whole number, and the page step a tenth: 2550 gives 25 and 255,
  // while -1000 to 1000 gives 20 and 200.
  const Case cases[] = {
      {100, 400, 900, 650, 1, 100, 900, 650, 8, 80},
      {0, 0, 1, 0.25, 1000, 0, 1000, 250, 10, 100},
      {0, 0, 0.1, 0.05, 1000, 0, 100, 50, 1, 10},  // the factor stops at 1000
      {-1, 0, 1, -0.5, 1000, -1000, 1000, -500, 20, 200},
      {0, 20, 25.5, 12.5, 100, 0, 2550, 1250, 25, 255},
  };
  for (const Case& c : cases) {
    TVariationAxes axes;
    AddSliderAxis(axes, "wght", c.Min, c.Def, c.Max);
    TVariationBox box(nullptr);
    box.SetData(TVarCoordinates{static_cast<float>(c.Value)}, axes);
    ASSERT_EQ(box.PanelCount(), 1);
    const TVariationPanel& row = box.Panel(0);
    SCOPED_TRACE(c.Max);
    EXPECT_EQ(row.Factor(), c.Factor);
    EXPECT_EQ(row.Trackbar()->minimum(), c.Low);
    EXPECT_EQ(row.Trackbar()->maximum(), c.High);
    EXPECT_EQ(row.Trackbar()->value(), c.Position);
    EXPECT_EQ(row.Trackbar()->singleStep(), c.Line);
    EXPECT_EQ(row.Trackbar()->pageStep(), c.Page);
    // The value passed through a float, which cannot hold 0.05 exactly, hence the tolerance.
    EXPECT_NEAR(row.Edit()->value(), c.Value, 1e-6);
  }
  TVariationAxes axes;
  AddSliderAxis(axes, "wght", 100, 400, 900);
  TVariationBox box(nullptr);
  box.SetData(TVarCoordinates{400}, axes);
  EXPECT_EQ(box.Panel(0).Label()->text().toStdString(), "Weight [100 - 900] (400)");
}

TEST(VariationBox, TwoUsedAxesOfThreeRowsHideTheThirdAndStack104Pixels) {
  test::PanelTestApplication();
  TVariationAxes axes;
  AddSliderAxis(axes, "wght", 100, 400, 900);
  AddSliderAxis(axes, "wdth", 75, 100, 125);
  AddSliderAxis(axes, "opsz", 8, 12, 72);
  TVariationBox box(nullptr);
  box.resize(320, 240);
  // isVisible is false for a child of a window that is not shown, so the checks on the rows below
  // need this call.
  box.show();
  box.SetData(TVarCoordinates{400, 100, 12}, axes);
  // A row takes 52 pixels: three make 156, and the two left later make 104.
  EXPECT_EQ(box.StackHeight(), 156);
  test::GrabPanel(box, "variationbox");
  axes[2].axisUsed = false;
  axes.RebuildIds();
  // The tuple has one value for each used axis, so it shrinks to two. The third row is kept and
  // hidden, which is why PanelCount stays at 3.
  box.SetData(TVarCoordinates{700, 90}, axes);
  ASSERT_EQ(box.PanelCount(), 3);
  EXPECT_TRUE(box.Panel(1).isVisible());
  EXPECT_FALSE(box.Panel(2).isVisible());
  EXPECT_EQ(box.StackHeight(), 104);
  EXPECT_EQ(box.Panel(0).Trackbar()->value(), 700);
  box.HideData();
  EXPECT_EQ(box.StackHeight(), 0);
}

TEST(VariationBox, AnEditReportsDesignCoordinatesOnceAndRefreshesReportNothing) {
  test::PanelTestApplication();
  TVariationAxes axes;
  AddSliderAxis(axes, "wght", 100, 400, 900);
  AddSliderAxis(axes, "ital", 0, 0, 1);
  axes[0].AddMap(100, 0);  // user 100..900 is design 0..1000
  axes[0].AddMap(400, 300);
  axes[0].AddMap(900, 1000);
  TVariationBox box(nullptr);
  std::vector<std::vector<float>> reports;
  box.OnCoordinatesChanged = [&](const TVarCoordinates& c) {
    reports.push_back(c.Values());
    // Without the guard this call would set both rows to 0 in the middle of the edit, and the
    // slider checked below would not stay at 250.
    box.SetData(TVarCoordinates{0, 0}, axes);  // a refresh from the report itself is ignored
  };
  box.SetData(TVarCoordinates{300, 0}, axes);
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(box.Panel(0).Trackbar()->minimum(), 0);

  // The 0 to 1 axis has the factor 1000, so position 250 is reported as 0.25. The untouched weight
  // is reported along with it as 300.
  box.Panel(1).Trackbar()->setValue(250);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], (std::vector<float>{300, 0.25f}));
  EXPECT_NEAR(box.Panel(1).Edit()->value(), 0.25, 1e-9);
  EXPECT_EQ(box.Panel(1).Trackbar()->value(), 250);  // the ignored refresh moved nothing

  box.SetDisplayMode(TDisplayMode::dmUser);
  // In user mode the map is read backwards: design 300 is shown as 400. The edit to 900 then goes
  // forwards through the map and is reported as design 1000, while the slider stays in user units.
  // The count of two reports also shows that this refresh reported nothing.
  box.SetData(TVarCoordinates{300, 0}, axes);
  EXPECT_NEAR(box.Panel(0).Edit()->value(), 400, 1e-4);
  box.Panel(0).Edit()->setValue(900);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_NEAR(reports[1][0], 1000, 1e-4);
  EXPECT_EQ(box.Panel(0).Trackbar()->value(), 900);
}

TEST(VariationBox, ANormalizedTupleIsShownInDesignCoordinatesAndAShortOneAtTheDefaults) {
  test::PanelTestApplication();
  TVariationAxes axes;
  AddSliderAxis(axes, "wght", 100, 400, 900);
  AddSliderAxis(axes, "wdth", 50, 100, 400);
  TVariationBox box(nullptr);
  // A normalized 1 is the axis maximum, 900. On the width axis -0.5 lies halfway from the default
  // 100 down to the minimum 50, which is 75.
  box.SetData(TVarTuple{1.0, -0.5}, axes);
  EXPECT_EQ(box.Panel(0).Trackbar()->value(), 900);
  EXPECT_EQ(box.Panel(1).Trackbar()->value(), 75);
  box.SetData(TVarTuple{}, axes);
  EXPECT_EQ(box.Panel(0).Trackbar()->value(), 400);
  EXPECT_EQ(box.Panel(1).Trackbar()->value(), 100);
}

TEST(AxisLocationBox, DifferingValuesShowMultipleAndOnlyANumberTypedInARowIsChangedData) {
  test::PanelTestApplication();
  TVariationAxes axes;
  AddSliderAxis(axes, "wght", 100, 400, 900);
  AddSliderAxis(axes, "wdth", 75, 100, 125);
  TAxisLocationBox box;
  std::vector<TAxisPanel*> forced;
  box.fForceValueChanged = [&](TAxisPanel& aSender) { forced.push_back(&aSender); };
  box.SetAxes(axes);
  // The height is a fixed 7 plus 26 for each visible row: 59 here, and 33 once the second axis is
  // unused.
  EXPECT_EQ(box.height(), 7 + 2 * 26);
  EXPECT_EQ(box.Panel(1).Label()->text().toStdString(), "Width");

  TCombinedDouble weights, widths;
  for (double w : {400.0, 700.0}) weights.Add(w);
  for (double w : {87.5, 87.5}) widths.Add(w);
  // 400 and 700 differ, so the field stays empty and shows the placeholder; 87.5 twice is a single
  // value and is shown as such.
  box.SetAxesLocation({weights, widths});
  QLineEdit* weight = box.Panel(0).Edit();
  EXPECT_TRUE(weight->isEnabled());
  EXPECT_TRUE(weight->text().isEmpty());
  EXPECT_EQ(weight->placeholderText().toStdString(), "Multiple");
  EXPECT_EQ(box.Panel(1).Edit()->text().toStdString(), "87.5");
  // A combined value to which nothing was added disables its row.
  box.SetAxesLocation({TCombinedDouble{}});
  EXPECT_FALSE(weight->isEnabled());

  TChangedFontData data;
  // Text that is not a number is refused, so an edit in progress does not become a change.
  weight->setText("bold");
  EXPECT_FALSE(box.DetermineChangedFontData(weight, data));
  box.Panel(1).Edit()->setText("110");
  ASSERT_TRUE(box.DetermineChangedFontData(box.Panel(1).Edit(), data));
  EXPECT_EQ(data.PropertyType, TFontPropertyType::fptFloat);
  EXPECT_EQ(data.Index, 1);
  EXPECT_EQ(data.ValueDouble, 110);

  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(box.Panel(1).Edit(), &enter);
  // The list holds this one row only, so the setText calls above forced nothing; the Return key
  // did.
  EXPECT_EQ(forced, (std::vector<TAxisPanel*>{&box.Panel(1)}));

  axes[1].axisUsed = false;
  axes.RebuildIds();
  box.SetAxes(axes);
  EXPECT_TRUE(box.Panel(1).isHidden());
  EXPECT_EQ(box.height(), 7 + 26);
}

}  // namespace
}  // namespace vf
