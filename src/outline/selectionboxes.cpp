/*
 * Unites the boxes of the selected items into three rectangles and derives the control point from
 * them. The accessors go through EnsureCalculated, so one pass of Calculate fills all three boxes
 * and serves until Invalidate clears the flag. Invalidate leaves the control point alone: it moves
 * to a box middle only after one of the reset methods, and then not before GetControlPoint is
 * called. Any real move goes through SetControlPoint, which notifies fOnChange.
 */
#include "outline/selectionboxes.h"

#include "fontdata/geometryhelpers.h"
#include "geometry/truetypepoint.h"
#include "outline/outlinebase.h"

namespace vf {

void TSelectionBoundingBoxes::EnsureCalculated() {
  if (fFieldsCalculated) return;
  fFieldsCalculated = true;
  Calculate();
}

void TSelectionBoundingBoxes::Calculate() {
  // A box with no usable item stays zeroed, so an empty selection yields a zero rectangle.
  fColorGlyphSelectionBoundingBoxUnits = {};
  fSelectionBoundingBoxUnitsElements = {};
  fPointSelectionBoundingBoxUnits = {};
  TGlyphLayerSelection& selection = fOwner->ActiveSelection();
  if (const TElementSelection* colors = selection.ColorGlyphSelection()) {
    // The first box is copied, not united, which keeps the zeroed start value out of the result: a
    // single item spanning X 100 to 200 gives exactly that range.
    bool first = true;
    for (const auto& item : colors->Items()) {
      TDoubleRect box;
      if (!fOwner->ColorGlyphInkBox(item.ElementIndex, box)) continue;
      fColorGlyphSelectionBoundingBoxUnits = first ? box : UnionDoubleRect(fColorGlyphSelectionBoundingBoxUnits, box);
      first = false;
    }
  }
  TOutlineElements& elements = fOwner->SelectionOutline().Elements();
  bool first = true;
  for (const auto& item : selection.ElementSelection().Items()) {
    if (!elements.ValidIndex(item.ElementIndex)) continue;
    TDoubleRect box = elements[item.ElementIndex]->VisualBoundingBox();
    fSelectionBoundingBoxUnitsElements = first ? box : UnionDoubleRect(fSelectionBoundingBoxUnitsElements, box);
    first = false;
  }
  first = true;
  for (const auto& item : selection.PointSelection().Items()) {
    TTrueTypePoint* node;
    if (!elements.GetNode(item.ElementIndex, item.PointIndex, node)) continue;
    const TCoordinatePoint& p = node->Coordinate;
    fPointSelectionBoundingBoxUnits = first ? DoubleRectFromPoint(p) : ExtendDoubleRect(fPointSelectionBoundingBoxUnits, p);
    first = false;
  }
}

TCoordinatePoint TSelectionBoundingBoxes::ElementCorner(TCornerKind aCornerKind) {
  return CornerOfDoubleRect(Elements(), aCornerKind);
}

TCoordinatePoint TSelectionBoundingBoxes::PointCorner(TCornerKind aCornerKind) {
  return CornerOfDoubleRect(Point(), aCornerKind);
}

TCoordinatePoint TSelectionBoundingBoxes::GetControlPoint() {
  if (fRecalcControlPointContour) {
    // Cleared before SetControlPoint, because fOnChange may call GetControlPoint again and would
    // otherwise recurse.
    fRecalcControlPointContour = false;
    SetControlPoint(ElementCorner(TCornerKind::ckMiddle));
  }
  if (fRecalcControlPointPoint) {
    fRecalcControlPointPoint = false;
    SetControlPoint(PointCorner(TCornerKind::ckMiddle));
  }
  return fControlPointUnits;
}

void TSelectionBoundingBoxes::SetControlPoint(const TCoordinatePoint& aValue) {
  // An unchanged point stops here, so fOnChange runs for real moves only.
  if (aValue.X == fControlPointUnits.X && aValue.Y == fControlPointUnits.Y) return;
  fControlPointUnits = aValue;
  if (fOnChange) fOnChange();
}

}  // namespace vf
