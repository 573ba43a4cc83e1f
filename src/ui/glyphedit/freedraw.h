// The brush strokes of the glyph editor's freehand drawing tool: polylines in
// font units, each with a round brush width and a paint-or-erase flag. The
// controller starts and extends strokes from the mouse, the painter draws
// them every frame, and the conversion renders them black on white for
// tracing. The layer knows nothing of glyphs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "foundation/systemutils.h"

namespace vf {

class TCanvas;

// A stroke point in font units.
struct TShapePoint {
  double X = 0;
  double Y = 0;
};

enum class TShapeDirection : uint8_t { sdUnknown, sdHor, sdVert };

// The brush widths a stroke keeps to.
inline constexpr int32_t kFreeDrawMinBrushWidth = 1;
inline constexpr int32_t kFreeDrawMaxBrushWidth = 512;

// One stroke.
class TFreeDrawShape {
public:
  TFreeDrawShape(int32_t aBrushWidth, bool aDraw) : fBrushWidth(aBrushWidth), fDraw(aDraw) {}
  void SetStartPoint(double aX, double aY) { Move(aX, aY, {}); }
  // Appends a point; with Shift held the stroke keeps to the axis of the
  // larger move from the last point.
  void Move(double aX, double aY, TShiftState aShift);
  // The stroke as a round-capped line of its width, scrolled and scaled to
  // pixels; erasing strokes in aBackgroundColor.
  void DrawFMX(TCanvas& aCanvas, const TCoordinatePoint& aScrollPos, double aScale, uint32_t aBackgroundColor,
               uint32_t aForegroundColor) const;
  void GlobalInc();
  void GlobalDec();

  const std::vector<TShapePoint>& Points() const { return fShape; }
  TShapeDirection ShapeDirection() const { return fShapeDirection; }
  int32_t BrushWidth() const { return fBrushWidth; }
  bool Draw() const { return fDraw; }

private:
  std::vector<TShapePoint> fShape;
  TShapeDirection fShapeDirection = TShapeDirection::sdUnknown;
  int32_t fBrushWidth;
  bool fDraw;
};

class TFreeDrawShapes {
public:
  TFreeDrawShape& Add(double aX, double aY, int32_t aBrushWidth, bool aDraw);
  int Count() const { return static_cast<int>(fShapes.size()); }
  TFreeDrawShape& Item(int aIndex) const { return *fShapes[static_cast<size_t>(aIndex)]; }
  void Clear() { fShapes.clear(); }
  void RemoveLast();
  void DrawFMX(TCanvas& aCanvas, const TCoordinatePoint& aScrollPos, double aScale, uint32_t aBackgroundColor,
               uint32_t aForegroundColor) const;
  void GlobalInc();
  void GlobalDec();

private:
  std::vector<std::unique_ptr<TFreeDrawShape>> fShapes;
};

class TFreeDrawLayer {
public:
  using TNotifyEvent = std::function<void(TFreeDrawLayer& aSender)>;

  bool IsEmpty() const { return fStrokes.Count() == 0; }
  void Clear();
  // A new stroke of that width and kind, starting at (aX, aY).
  void Start(double aX, double aY, int32_t aBrushWidth, bool aDraw);
  // Extends the stroke last started; nothing when there is none.
  void Move(double aX, double aY, TShiftState aShift);
  void RemoveLastStroke();
  // The layer's width and that of every stroke, within 1 to 512.
  void GlobalInc();
  void GlobalDec();
  // Every stroke in order, round-capped and round-joined.
  void DrawFMX(TCanvas& aCanvas, const TCoordinatePoint& aScrollPos, double aScale, uint32_t aBackgroundColor,
               uint32_t aForegroundColor) const;

  const TFreeDrawShapes& Strokes() const { return fStrokes; }
  TFreeDrawShape* CurrentStroke() const { return fCurrentStroke; }
  int32_t BrushWidth() const { return fBrushWidth; }
  void SetBrushWidth(int32_t aValue) { fBrushWidth = aValue; }
  TNotifyEvent OnChange;

private:
  void Changed();

  TFreeDrawShapes fStrokes;
  TFreeDrawShape* fCurrentStroke = nullptr;
  int32_t fBrushWidth = 0;
};

}  // namespace vf
