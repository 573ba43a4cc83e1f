// The glyph window rulers over a small fake canvas: label and tick spacing,
// labels kept clear of the ends, and guidelines dragged from the top ruler.
#include "ui/glyphedit/glyphrulers.h"

#include <QMouseEvent>
#include <gtest/gtest.h>

#include <cmath>

#include "panelharness.h"

namespace vf {
namespace {

// A canvas 800 x 600 pixels with the origin at (100, 450), y up, directly
// below the top ruler.
class TFakeRulerCanvas : public IGlyphRulerCanvas {
public:
  double Zoom() const override { return fZoom; }
  double UnitsToCanvasX(double aUnits) const override { return 100 + aUnits * fZoom; }
  double UnitsToCanvasY(double aUnits) const override { return 450 - aUnits * fZoom; }
  double CanvasToUnitsX(double aPixels) const override { return (aPixels - 100) / fZoom; }
  double CanvasToUnitsY(double aPixels) const override { return (450 - aPixels) / fZoom; }
  QSize CanvasSize() const override { return {800, 600}; }
  QPoint RulerToCanvas(const QWidget& aRuler, const QPoint& aPoint) const override {
    return aRuler.width() > aRuler.height() ? QPoint(aPoint.x(), aPoint.y() - aRuler.height()) : QPoint(aPoint.x() - aRuler.width(), aPoint.y());
  }
  bool AdvanceBand(double& aLeft, double& aRight) const override {
    aLeft = 0;
    aRight = 600;
    return true;
  }
  std::vector<TCoordinatePoint> OnCurvePoints() const override { return fPoints; }
  double SnapDistance() const override { return 4; }
  bool GuidelinesShown() const override { return fShown; }
  void AddGuideline(bool aHorizontal, double aPosition) override { fAdded.push_back({aHorizontal, aPosition}); }
  void RepaintCanvas() override { ++fRepaints; }

  double fZoom = 0.2;
  bool fShown = true;
  std::vector<TCoordinatePoint> fPoints{{250, 700.4}};
  std::vector<std::pair<bool, double>> fAdded;
  int fRepaints = 0;
};

// QTest cannot move the mouse with a button held; the events go straight in.
void RulerMouse(QWidget& aRuler, QEvent::Type aType, QPoint aAt, Qt::MouseButton aButton = Qt::LeftButton) {
  const Qt::MouseButtons held = aType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(aButton);
  QMouseEvent event(aType, QPointF(aAt), aRuler.mapToGlobal(QPointF(aAt)), aButton, held, Qt::NoModifier);
  QCoreApplication::sendEvent(&aRuler, &event);
}

TEST(GlyphRulers, SpacingFollowsZoomAndPPIAndNeverDropsBelowTenUnits) {
  struct Case {
    double Base, Zoom;
    int PPI;
    double Spacing;
  };
  const Case cases[] = {{40, 0.2, 96, 200}, {65, 0.2, 96, 500}, {40, 1, 96, 50},   {65, 1, 96, 100},
                        {40, 0.05, 96, 1000}, {40, 0.2, 192, 400}, {40, 20, 96, 10}, {40, 200, 96, 10}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(RulerSpacing(c.Base, c.Zoom, c.PPI), c.Spacing) << c.Base << " " << c.Zoom;
}

TEST(GlyphRulers, AtAFifthLabelsFallEvery200UnitsTicksEvery20AndNoneNearTheEnds) {
  test::PanelTestApplication();
  TFakeRulerCanvas canvas;
  TGlyphRuler top(true, canvas), left(false, canvas);
  const TRulerMarks across = top.Marks(), down = left.Marks();
  EXPECT_EQ(across.Spacing, 200);
  EXPECT_EQ(down.Spacing, 500);
  ASSERT_FALSE(across.Labels.empty());
  for (size_t i = 1; i < across.Labels.size(); ++i)
    EXPECT_EQ(std::stoi(across.Labels[i].Text) - std::stoi(across.Labels[i - 1].Text), 200);
  for (const TRulerLabel& label : across.Labels) {
    EXPECT_GT(label.Position, 30);
    EXPECT_LT(label.Position, 800 - 50);
    EXPECT_EQ(label.Position, std::lrint(canvas.UnitsToCanvasX(std::stoi(label.Text))));
  }
  // -400 lies at x 20, too near the start; 3400 at x 780, too near the end.
  EXPECT_EQ(across.Labels.front().Text, "-200");
  EXPECT_EQ(across.Labels.back().Text, "3200");
  for (size_t i = 1; i < 10; ++i) EXPECT_EQ(across.Ticks[i] - across.Ticks[i - 1], 4);  // 20 units at 0.2
  ASSERT_FALSE(down.Labels.empty());
  for (const TRulerLabel& label : down.Labels) {
    EXPECT_EQ(std::stoi(label.Text) % 500, 0);
    EXPECT_GT(label.Position, 30);
    EXPECT_LT(label.Position, 600 - 30);
  }
  top.resize(800, TGlyphRuler::kThickness);
  left.resize(TGlyphRuler::kThickness, 600);
  test::GrabPanel(top, "ruler-top");
  test::GrabPanel(left, "ruler-left");
}

TEST(GlyphRulers, ADragFromTheTopRulerReleasedOnTheCanvasAddsOneSnappedOrWholeUnitGuideline) {
  test::PanelTestApplication();
  TFakeRulerCanvas canvas;
  TGlyphRuler top(true, canvas);
  top.resize(800, TGlyphRuler::kThickness);
  const int h = TGlyphRuler::kThickness;
  auto drag = [&](QPoint aTo, Qt::MouseButton aButton = Qt::LeftButton) {
    RulerMouse(top, QEvent::MouseButtonPress, {300, 9}, aButton);
    RulerMouse(top, QEvent::MouseMove, aTo, aButton);
    RulerMouse(top, QEvent::MouseButtonRelease, aTo, aButton);
  };
  // Released at canvas y 309 (705 units): the on-curve point at 700.4 is 1 pixel away.
  drag({300, 309 + h});
  ASSERT_EQ(canvas.fAdded.size(), 1u);
  EXPECT_TRUE(canvas.fAdded[0].first);
  EXPECT_EQ(canvas.fAdded[0].second, 700);
  // Far from any point: a whole unit (canvas y 100 -> 1750 units).
  drag({300, 100 + h});
  ASSERT_EQ(canvas.fAdded.size(), 2u);
  EXPECT_EQ(canvas.fAdded[1].second, 1750);
  EXPECT_EQ(canvas.fAdded[1].second, std::round(canvas.fAdded[1].second));
  // A release over the ruler, a click without a move, the right button and
  // hidden guidelines add nothing.
  drag({300, 4});
  drag({300, 9});
  drag({300, 200 + h}, Qt::RightButton);
  canvas.fShown = false;
  drag({300, 200 + h});
  EXPECT_EQ(canvas.fAdded.size(), 2u);
}

}  // namespace
}  // namespace vf
