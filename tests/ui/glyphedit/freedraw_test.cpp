// The freehand layer: axis lock under Shift, brush widths, and the strokes
// drawn into a bitmap against an analytic mask of their round-capped
// outlines.
#include "ui/glyphedit/freedraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/drawing.h"
#include "platform/qt/qtdrawing.h"

namespace vf {
namespace {

const TShiftState kFreeDrawShift{TShiftStateItem::ssShift, TShiftStateItem::ssLeft};
const TShiftState kFreeDrawNoShift{TShiftStateItem::ssLeft};

// An axis is chosen from the last stored point, and the locked coordinate keeps that point's
// value. From (0, 0) to (5, 1) X moves more, so Y stays 0; going on to (8, 6) is steeper, 3
// against 6, but the lock holds. After the release (10, 12) is measured from (9.0005, 7.0009),
// about 1 against 5, so X stays 9.0005.
TEST(FreeDrawLayer, ShiftLocksToTheAxisOfTheLargerMove) {
  struct TMoveCase {
    double fX, fY;
    TShiftState fShift;
    double fExpectX, fExpectY;
    TShapeDirection fLock;
  };
  const std::vector<TMoveCase> moves = {
      {5, 1, kFreeDrawShift, 5, 0, TShapeDirection::sdHor},                          // locks horizontally
      {8, 6, kFreeDrawShift, 8, 0, TShapeDirection::sdHor},                          // stays locked
      {9, 7, kFreeDrawNoShift, 9, 7, TShapeDirection::sdUnknown},                    // release unlocks
      {9.0005, 7.0009, kFreeDrawShift, 9.0005, 7.0009, TShapeDirection::sdUnknown},  // too small to decide
      {10, 12, kFreeDrawShift, 9.0005, 12, TShapeDirection::sdVert},                 // relocks from the last point
      {30, 13, kFreeDrawShift, 9.0005, 13, TShapeDirection::sdVert},
  };
  TFreeDrawLayer layer;
  int changes = 0;
  layer.OnChange = [&](TFreeDrawLayer&) { ++changes; };
  layer.Start(0, 0, 10, true);
  ASSERT_NE(layer.CurrentStroke(), nullptr);
  for (size_t i = 0; i < moves.size(); ++i) {
    const TMoveCase& m = moves[i];
    layer.Move(m.fX, m.fY, m.fShift);
    const TShapePoint& p = layer.CurrentStroke()->Points().back();
    EXPECT_DOUBLE_EQ(p.X, m.fExpectX) << "move " << i;
    EXPECT_DOUBLE_EQ(p.Y, m.fExpectY) << "move " << i;
    EXPECT_EQ(layer.CurrentStroke()->ShapeDirection(), m.fLock) << "move " << i;
  }
  // Start stores the first point and each of the six moves adds one, even the move too small to
  // pick an axis: 7 points and, below, 7 change signals.
  EXPECT_EQ(layer.CurrentStroke()->Points().size(), moves.size() + 1);
  EXPECT_EQ(changes, static_cast<int>(moves.size()) + 1);
}

// A step at a limit leaves the width there, while 2 and 511 still reach theirs. The step has to
// change both the layer's own brush and the strokes already drawn.
TEST(FreeDrawLayer, WidthsStayWithinOneTo512) {
  struct TWidthCase {
    int32_t fWidth;
    bool fIncrease;
    int32_t fExpected;
  };
  for (const TWidthCase& c :
       std::vector<TWidthCase>{{1, false, 1}, {2, false, 1}, {512, true, 512}, {511, true, 512}}) {
    TFreeDrawLayer layer;
    layer.SetBrushWidth(c.fWidth);
    layer.Start(0, 0, c.fWidth, true);
    layer.Start(0, 0, c.fWidth, false);
    c.fIncrease ? layer.GlobalInc() : layer.GlobalDec();
    EXPECT_EQ(layer.BrushWidth(), c.fExpected) << c.fWidth;
    for (int i = 0; i < layer.Strokes().Count(); ++i) EXPECT_EQ(layer.Strokes().Item(i).BrushWidth(), c.fExpected);
  }
}

TEST(FreeDrawLayer, BadOrderChangesNothingAndRaisesNothing) {
  TFreeDrawLayer layer;
  int changes = 0;
  layer.OnChange = [&](TFreeDrawLayer&) { ++changes; };
  EXPECT_NO_THROW(layer.Move(3, 4, kFreeDrawShift));  // before any Start
  EXPECT_TRUE(layer.IsEmpty());
  EXPECT_EQ(changes, 0);
  EXPECT_NO_THROW(layer.RemoveLastStroke());  // on an empty layer: still signals
  EXPECT_TRUE(layer.IsEmpty());
  EXPECT_EQ(changes, 1);
  layer.Start(1, 1, 4, true);
  layer.RemoveLastStroke();
  EXPECT_TRUE(layer.IsEmpty());
  // The current stroke must go with its removal, or the next move would add a point to a stroke
  // that no longer exists.
  EXPECT_EQ(layer.CurrentStroke(), nullptr);
  EXPECT_NO_THROW(layer.Move(5, 5, {}));  // its stroke is gone
  EXPECT_TRUE(layer.IsEmpty());
}

// Distance of (aX, aY) to the segment a-b.
double FreeDrawSegmentDistance(double aX, double aY, double aX1, double aY1, double aX2, double aY2) {
  const double dx = aX2 - aX1, dy = aY2 - aY1, len2 = dx * dx + dy * dy;
  // t is the projection onto the segment, 0 at the first end and 1 at the second; a zero-length
  // segment takes 0 instead of dividing by zero. Clamping t is what rounds the caps: for (110, 50)
  // and the segment (20, 50) to (100, 50), t is 1.125, becomes 1, and the distance is 10.
  double t = len2 > 0 ? ((aX - aX1) * dx + (aY - aY1) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(aX - (aX1 + t * dx), aY - (aY1 + t * dy));
}

TEST(FreeDrawLayer, StrokesCoverTheirRoundCappedOutlineAndErasingClearsItsPart) {
  InstallQtDrawing();
  TBitmap bitmap(120, 80);
  auto canvas = CreateCanvas(bitmap);
  // Scale 2 and scroll (-5, -35): unit (X, Y) lands on pixel (2X + 10, 70 - 2Y).
  const TCoordinatePoint scroll{-5, -35};
  // At scale 2 a brush width in units equals its radius in pixels: width 10 is 20 pixels across.
  const double scale = 2;
  TFreeDrawLayer layer;
  layer.Start(5, 10, 10, true);  // pixels (20, 50) to (100, 50), radius 10
  layer.Move(45, 10, {});
  layer.Start(25, 0, 6, false);  // pixels (60, 70) to (60, 20), radius 6
  layer.Move(25, 25, {});
  layer.Start(40, 25, 8, true);  // a single point: a dot of radius 8 at (90, 20)
  {
    // The block ends the scene before the pixels are read.
    TCanvasScene scene(*canvas);
    ASSERT_TRUE(scene.Begun());
    canvas->Clear(0xFFFFFFFF);
    layer.DrawFMX(*canvas, scroll, scale, 0xFFFFFFFF, 0xFF000000);
  }
  int painted = 0, erased = 0, wrong = 0;
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      const double cx = x + 0.5, cy = y + 0.5;
      // Distances are signed from the outline, negative inside. The centre of pixel (60, 50) gives
      // 0.5 - 10 = -9.5 here and 0.5 - 6 = -5.5 for the eraser, so it must not be black.
      const double paint = FreeDrawSegmentDistance(cx, cy, 20, 50, 100, 50) - 10;
      const double erase = FreeDrawSegmentDistance(cx, cy, 60, 70, 60, 20) - 6;
      const double dot = FreeDrawSegmentDistance(cx, cy, 90, 20, 90, 20) - 8;
      // Antialiased edges are left out.
      if (std::fabs(paint) < 1 || std::fabs(erase) < 1 || std::fabs(dot) < 1) continue;
      const bool black = ((paint < 0 && erase > 0) || dot < 0);
      const bool isBlack = ((bitmap.Pixel(x, y) >> 16) & 0xFF) < 128;
      if (black != isBlack) ++wrong;
      if (black) ++painted;
      if (paint < 0 && erase < 0) ++erased;
    }
  }
  EXPECT_EQ(wrong, 0);
  // Both counts come from the mask, not the bitmap, and ensure that enough pixels were compared.
  // Without the skipped edges about 1600 black and 180 erased pixels remain.
  EXPECT_GT(painted, 1500);
  EXPECT_GT(erased, 100);
}

}  // namespace
}  // namespace vf
