/*
 * Strokes are gathered as lists of points in font units and turned into pixels only when painted.
 * The layer's Start adds a stroke and keeps a plain pointer to it, and Move extends the stroke
 * through that pointer until it is cleared or replaced. The stroke list owns the strokes, so
 * whatever removes one must also drop the pointer. Start, Move, Clear and RemoveLastStroke end by
 * calling the change handler, if one is set.
 */
#include "ui/glyphedit/freedraw.h"

#include <cmath>

#include "foundation/rounding.h"
#include "platform/drawing.h"

namespace vf {

namespace {

// In font units. While Shift is held, a move no larger than this on both axes leaves the direction
// open.
constexpr double kFreeDrawLockMove = 0.001;

int32_t IncreasedBrushWidth(int32_t aWidth) { return aWidth < kFreeDrawMaxBrushWidth ? aWidth + 1 : aWidth; }
int32_t DecreasedBrushWidth(int32_t aWidth) { return aWidth > kFreeDrawMinBrushWidth ? aWidth - 1 : aWidth; }

}  // namespace

void TFreeDrawShape::Move(double aX, double aY, TShiftState aShift) {
  if (!fShape.empty()) {
    const TShapePoint& last = fShape.back();
    if (!aShift.Contains(TShiftStateItem::ssShift)) {
      // A move without Shift forgets the axis, so the next Shift move chooses afresh.
      fShapeDirection = TShapeDirection::sdUnknown;
    } else if (fShapeDirection == TShapeDirection::sdUnknown &&
               (std::fabs(aX - last.X) > kFreeDrawLockMove || std::fabs(aY - last.Y) > kFreeDrawLockMove)) {
      // From (10, 10) to (13, 15) the vertical move is larger, 5 against 3, so X goes back to 10
      // and (10, 15) is stored. A tie goes to horizontal.
      fShapeDirection =
          std::fabs(aY - last.Y) > std::fabs(aX - last.X) ? TShapeDirection::sdVert : TShapeDirection::sdHor;
    }
    if (fShapeDirection == TShapeDirection::sdHor) aY = last.Y;
    if (fShapeDirection == TShapeDirection::sdVert) aX = last.X;
  }
  fShape.push_back({aX, aY});
}

void TFreeDrawShape::DrawFMX(TCanvas& aCanvas, const TCoordinatePoint& aScrollPos, double aScale,
                             uint32_t aBackgroundColor, uint32_t aForegroundColor) const {
  if (fShape.empty()) return;
  TStrokeStyle style;
  style.Thickness = static_cast<float>(Round(fBrushWidth * aScale));
  style.Cap = TStrokeCap::scRound;
  style.Join = TStrokeJoin::sjRound;
  auto pixelX = [&](double x) { return static_cast<float>(Round((x - aScrollPos.X) * aScale)); };
  // Font Y grows upwards and pixel Y downwards, hence the minus. With a scroll Y of -300 and a
  // scale of 0.5, y = 300 lands on 0 and y = 100 on 100.
  auto pixelY = [&](double y) { return static_cast<float>(-Round((y + aScrollPos.Y) * aScale)); };
  const uint32_t color = fDraw ? aForegroundColor : aBackgroundColor;
  const float x0 = pixelX(fShape.front().X), y0 = pixelY(fShape.front().Y);
  TPathData path;
  path.MoveTo(x0, y0);
  bool moves = false;
  for (const TShapePoint& p : fShape) {
    const float x = pixelX(p.X), y = pixelY(p.Y);
    // Compared after rounding, so one stroke can be a dot at a small scale and a line at a larger
    // one.
    moves = moves || x != x0 || y != y0;
    path.LineTo(x, y);
  }
  if (moves) {
    aCanvas.StrokePath(path, style, color, 1);
    return;
  }
  // A stroke that stays on one pixel is its round cap alone: a dot of the
  // brush, which a stroke of no length would not show.
  const float r = style.Thickness / 2;
  TPathData dot;
  dot.AddEllipse(x0 - r, y0 - r, x0 + r, y0 + r);
  aCanvas.FillPath(dot, TFillRule::frNonZero, color, 1);
}

void TFreeDrawShape::GlobalInc() { fBrushWidth = IncreasedBrushWidth(fBrushWidth); }
void TFreeDrawShape::GlobalDec() { fBrushWidth = DecreasedBrushWidth(fBrushWidth); }

TFreeDrawShape& TFreeDrawShapes::Add(double aX, double aY, int32_t aBrushWidth, bool aDraw) {
  // Each stroke has its own allocation, so the returned reference stays valid when the vector
  // grows.
  fShapes.push_back(std::make_unique<TFreeDrawShape>(aBrushWidth, aDraw));
  fShapes.back()->SetStartPoint(aX, aY);
  return *fShapes.back();
}

void TFreeDrawShapes::RemoveLast() {
  if (!fShapes.empty()) fShapes.pop_back();
}

void TFreeDrawShapes::DrawFMX(TCanvas& aCanvas, const TCoordinatePoint& aScrollPos, double aScale,
                              uint32_t aBackgroundColor, uint32_t aForegroundColor) const {
  // Erasing strokes paint the background colour over earlier ones, so the order must stay oldest
  // first.
  for (const auto& shape : fShapes) shape->DrawFMX(aCanvas, aScrollPos, aScale, aBackgroundColor, aForegroundColor);
}

void TFreeDrawShapes::GlobalInc() {
  for (const auto& shape : fShapes) shape->GlobalInc();
}

void TFreeDrawShapes::GlobalDec() {
  for (const auto& shape : fShapes) shape->GlobalDec();
}

void TFreeDrawLayer::Changed() {
  if (OnChange) OnChange(*this);
}

void TFreeDrawLayer::Clear() {
  fStrokes.Clear();
  fCurrentStroke = nullptr;
  Changed();
}

void TFreeDrawLayer::Start(double aX, double aY, int32_t aBrushWidth, bool aDraw) {
  fCurrentStroke = &fStrokes.Add(aX, aY, aBrushWidth, aDraw);
  Changed();
}

void TFreeDrawLayer::Move(double aX, double aY, TShiftState aShift) {
  if (!fCurrentStroke) return;
  fCurrentStroke->Move(aX, aY, aShift);
  Changed();
}

void TFreeDrawLayer::RemoveLastStroke() {
  // Compared before the removal, while the last stroke still exists.
  if (fStrokes.Count() > 0 && &fStrokes.Item(fStrokes.Count() - 1) == fCurrentStroke) fCurrentStroke = nullptr;
  fStrokes.RemoveLast();
  Changed();
}

void TFreeDrawLayer::GlobalInc() {
  fBrushWidth = IncreasedBrushWidth(fBrushWidth);
  // Each stroke steps from its own width and stops at the limit: 511 and 512 both become 512, and
  // GlobalDec then makes both 511.
  fStrokes.GlobalInc();
}

void TFreeDrawLayer::GlobalDec() {
  fBrushWidth = DecreasedBrushWidth(fBrushWidth);
  fStrokes.GlobalDec();
}

void TFreeDrawLayer::DrawFMX(TCanvas& aCanvas, const TCoordinatePoint& aScrollPos, double aScale,
                             uint32_t aBackgroundColor, uint32_t aForegroundColor) const {
  fStrokes.DrawFMX(aCanvas, aScrollPos, aScale, aBackgroundColor, aForegroundColor);
}

}  // namespace vf
