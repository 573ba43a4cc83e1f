// TOutlineIssues: the validation results of one glyph layer's outline. The
// eleven lists of the plain checks are computed together on the first read
// of any of them after an invalidation, by the outline's checks in a fixed
// order; the four overlap lists (intersecting elements and components and
// their points), whose check costs more than all the others together, on
// the first read of one of them. The invalidation empties both; the layer
// invalidates them whenever its outline changes.
//
// A check that raises stops its calculation: the exception reaches the
// reader, the lists keep what the earlier checks found and Incomplete() says
// so until the next invalidation, so a panel can tell a partial result from a
// clean one.
//
// The checks read process-wide validation parameters, which the application
// sets from its settings; a change applies at the next calculation.
#pragma once

#include "foundation/objectex.h"
#include "geometry/coordinatelist.h"
#include "outline/layerselection.h"

namespace vf {

class TBaseGlyphLayer;

struct TValidationParameters {
  bool LocalExtremeCoordinatesDetection = true;
  bool DiagonalRedundantOnCurvePointsDetection = false;
  bool DiagonalRedundantOffCurvePointsDetection = false;
  double MaximumRedundantOnCurvePointsDistance = 0.8;
  double MaximumRedundantOffCurvePointsDistance = 0.2;
};

class TOutlineIssues : public TObjectEx {
public:
  explicit TOutlineIssues(TBaseGlyphLayer* aOwner) : fOwner(aOwner) {}
  TOutlineIssues(const TOutlineIssues&) = delete;
  TOutlineIssues& operator=(const TOutlineIssues&) = delete;
  std::string ClassName() const override { return "TOutlineIssues"; }

  static TValidationParameters ValidationParameters();
  static void SetValidationParameters(const TValidationParameters& aValue);

  void Invalidate();
  bool Calculated() const { return fFieldsCalculated; }
  bool IntersectionsCalculated() const { return fIntersectionsCalculated; }
  // A calculation since the last invalidation was stopped by a failing check.
  bool Incomplete() const { return fIncomplete || fIntersectionsIncomplete; }

  const TElementSelection& IntersectingElements() { return Overlaps(fIntersectingElements); }
  const TCoordinateList& IntersectingContoursPoints() { return Overlaps(fIntersectingContoursPoints); }
  const TElementSelection& IntersectingComponents() { return Overlaps(fIntersectingComponents); }
  const TCoordinateList& IntersectingComponentsPoints() { return Overlaps(fIntersectingComponentsPoints); }
  const TPointSelection& DuplicateKnots() { return Ready(fDuplicateKnots); }
  const TCoordinateList& OffCurveExtremePoints() { return Ready(fOffCurveExtremePoints); }
  const TPointSelection& RedundantPoints() { return Ready(fRedundantPoints); }
  const TPointSelection& SuspiciousPoints() { return Ready(fSuspiciousPoints); }
  const TElementSelection& OneAndTwoPointsContours() { return Ready(fOneAndTwoPointsContours); }
  const TElementSelection& ContoursWrongDirection() { return Ready(fContoursWrongDirection); }
  const TElementSelection& ContoursOverlapping() { return Ready(fContoursOverlapping); }
  const TElementSelection& DuplicateGlyphs() { return Ready(fDuplicateGlyphs); }
  const TElementSelection& EmptyComposites() { return Ready(fEmptyComposites); }
  const TElementSelection& ScaledComponents() { return Ready(fScaledComponents); }
  const TElementSelection& DuplicateContours() { return Ready(fDuplicateContours); }

private:
  template <class T>
  const T& Ready(const T& aList) {
    if (!fFieldsCalculated) Calculate();
    return aList;
  }
  template <class T>
  const T& Overlaps(const T& aList) {
    if (!fIntersectionsCalculated) CalculateIntersections();
    return aList;
  }
  void Calculate();
  void CalculateIntersections();
  void ClearLists();
  void ClearIntersections();

  TBaseGlyphLayer* fOwner;
  bool fFieldsCalculated = false;
  bool fIncomplete = false;
  bool fIntersectionsCalculated = false;
  bool fIntersectionsIncomplete = false;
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
