// TOutlineIssues: the results of the outline checks of one glyph layer
// (crossings, duplicates, redundant and suspicious points, missing extreme
// points, small contours, wrong directions, overlaps, empty and scaled
// components). All lists are computed together on the first read after an
// invalidation; the layer invalidates them whenever its outline changes.
#pragma once

#include "foundation/objectex.h"
#include "geometry/coordinatelist.h"
#include "outline/layerselection.h"

namespace vf {

class TBaseGlyphLayer;

// The process-wide switches and distances of the point checks, set by the
// application from its settings of the same names.
struct TValidationParameters {
  bool LocalExtremeCoordinatesDetection = false;
  bool DiagonalRedundantOnCurvePointsDetection = false;
  bool DiagonalRedundantOffCurvePointsDetection = false;
  double MaximumRedundantOnCurvePointsDistance = 0;
  double MaximumRedundantOffCurvePointsDistance = 0;
};

class TOutlineIssues : public TObjectEx {
public:
  explicit TOutlineIssues(TBaseGlyphLayer* aOwner) : fOwner(aOwner) {}
  std::string ClassName() const override { return "TOutlineIssues"; }

  // Changing them leaves computed lists as they are; they apply at the next calculation.
  static void SetValidationParameters(const TValidationParameters& aParameters);
  static TValidationParameters ValidationParameters();

  // Empties every list until the next read.
  void Invalidate();
  bool Calculated() const { return fFieldsCalculated; }

  const TElementSelection& IntersectingElements() { return Ready().fIntersectingElements; }
  const TCoordinateList& IntersectingContoursPoints() { return Ready().fIntersectingContoursPoints; }
  const TElementSelection& IntersectingComponents() { return Ready().fIntersectingComponents; }
  const TCoordinateList& IntersectingComponentsPoints() { return Ready().fIntersectingComponentsPoints; }
  const TPointSelection& DuplicateKnots() { return Ready().fDuplicateKnots; }
  const TCoordinateList& OffCurveExtremePoints() { return Ready().fOffCurveExtremePoints; }
  const TPointSelection& RedundantPoints() { return Ready().fRedundantPoints; }
  const TPointSelection& SuspiciousPoints() { return Ready().fSuspiciousPoints; }
  const TElementSelection& OneAndTwoPointsContours() { return Ready().fOneAndTwoPointsContours; }
  const TElementSelection& ContoursWrongDirection() { return Ready().fContoursWrongDirection; }
  const TElementSelection& ContoursOverlapping() { return Ready().fContoursOverlapping; }
  const TElementSelection& DuplicateGlyphs() { return Ready().fDuplicateGlyphs; }
  const TElementSelection& EmptyComposites() { return Ready().fEmptyComposites; }
  const TElementSelection& ScaledComponents() { return Ready().fScaledComponents; }
  const TElementSelection& DuplicateContours() { return Ready().fDuplicateContours; }

private:
  TOutlineIssues& Ready();
  void ClearLists();
  // Marked calculated first: a check that raises leaves what was found so far.
  void Calculate();

  TBaseGlyphLayer* fOwner;  // not owned
  bool fFieldsCalculated = false;
  TElementSelection fIntersectingElements;
  TCoordinateList fIntersectingContoursPoints;
  TElementSelection fIntersectingComponents;
  TCoordinateList fIntersectingComponentsPoints;
  TPointSelection fDuplicateKnots;
  TCoordinateList fOffCurveExtremePoints;
  TPointSelection fRedundantPoints;
  TPointSelection fSuspiciousPoints;
  TElementSelection fOneAndTwoPointsContours;
  TElementSelection fContoursWrongDirection;
  TElementSelection fContoursOverlapping;
  TElementSelection fDuplicateGlyphs;
  TElementSelection fEmptyComposites;
  TElementSelection fScaledComponents;
  TElementSelection fDuplicateContours;
};

}  // namespace vf
