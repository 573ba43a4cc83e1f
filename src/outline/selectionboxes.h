// The cached boxes of a layer's selection in font units (selected colour
// layers, elements and points) and the control point that the editor
// transforms the selection about. Computed on first request after the layer
// invalidated them.
#pragma once

#include <functional>

#include "fontdata/fontdatatypes.h"
#include "outline/layerselection.h"

namespace vf {

class TSelectionBoundingBoxes {
public:
  explicit TSelectionBoundingBoxes(TSelectionOwner* aOwner) : fOwner(aOwner) {}

  std::function<void()> fOnChange;

  void Invalidate() { fFieldsCalculated = false; }
  const TDoubleRect& ColorGlyph() { return EnsureCalculated(), fColorGlyphSelectionBoundingBoxUnits; }
  const TDoubleRect& Elements() { return EnsureCalculated(), fSelectionBoundingBoxUnitsElements; }
  const TDoubleRect& Point() { return EnsureCalculated(), fPointSelectionBoundingBoxUnits; }
  TCoordinatePoint ElementCorner(TCornerKind aCornerKind);
  TCoordinatePoint PointCorner(TCornerKind aCornerKind);
  void ResetControlPointContour() {
    fRecalcControlPointContour = true;
    fRecalcControlPointPoint = false;
  }
  void ResetControlPointPoint() {
    fRecalcControlPointContour = false;
    fRecalcControlPointPoint = true;
  }
  TCoordinatePoint GetControlPoint();
  void SetControlPoint(const TCoordinatePoint& aValue);

private:
  void EnsureCalculated();
  void Calculate();

  TSelectionOwner* fOwner;
  bool fFieldsCalculated = false;
  bool fRecalcControlPointContour = false;
  bool fRecalcControlPointPoint = false;
  TDoubleRect fColorGlyphSelectionBoundingBoxUnits{};
  TDoubleRect fSelectionBoundingBoxUnitsElements{};
  TDoubleRect fPointSelectionBoundingBoxUnits{};
  TCoordinatePoint fControlPointUnits{};
};

}  // namespace vf
