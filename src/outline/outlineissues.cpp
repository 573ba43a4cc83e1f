#include "outline/outlineissues.h"

#include "outline/glyphlayer.h"

namespace vf {

namespace {
// Set from the settings on the main thread before any check reads them.
TValidationParameters gParameters;
}  // namespace

void TOutlineIssues::SetValidationParameters(const TValidationParameters& aParameters) { gParameters = aParameters; }
TValidationParameters TOutlineIssues::ValidationParameters() { return gParameters; }

void TOutlineIssues::Invalidate() {
  fFieldsCalculated = false;
  ClearLists();
}

void TOutlineIssues::ClearLists() {
  for (TElementSelection* s : {&fIntersectingElements, &fIntersectingComponents, &fOneAndTwoPointsContours,
                               &fContoursWrongDirection, &fContoursOverlapping, &fDuplicateGlyphs, &fEmptyComposites,
                               &fScaledComponents, &fDuplicateContours})
    s->ClearItems();
  for (TPointSelection* s : {&fDuplicateKnots, &fRedundantPoints, &fSuspiciousPoints}) s->ClearItems();
  for (TCoordinateList* l : {&fIntersectingContoursPoints, &fIntersectingComponentsPoints, &fOffCurveExtremePoints})
    l->clear();
}

TOutlineIssues& TOutlineIssues::Ready() {
  if (!fFieldsCalculated) Calculate();
  return *this;
}

void TOutlineIssues::Calculate() {
  fFieldsCalculated = true;
  ClearLists();
  TOutlineBase& o = fOwner->Outline();
  const TValidationParameters p = gParameters;
  o.CheckIntersectingElements(fIntersectingElements, fIntersectingComponents, &fIntersectingContoursPoints,
                              &fIntersectingComponentsPoints);
  fIntersectingContoursPoints.SortHorizontal();
  fIntersectingComponentsPoints.SortHorizontal();
  o.CheckDuplicateKnots(fDuplicateKnots);
  fDuplicateKnots.SortByIndex();
  o.NeedsAddOnCurveExtremes(fOffCurveExtremePoints, p.LocalExtremeCoordinatesDetection);
  fOffCurveExtremePoints.SortHorizontal();
  o.CheckRedundantPoints(&fRedundantPoints, &fSuspiciousPoints, p.DiagonalRedundantOnCurvePointsDetection,
                         p.DiagonalRedundantOffCurvePointsDetection, p.MaximumRedundantOnCurvePointsDistance,
                         p.MaximumRedundantOffCurvePointsDistance);
  fRedundantPoints.SortByIndex();
  o.NeedsRemoveContoursWithOneAndTwoPoints(fOneAndTwoPointsContours);
  fOneAndTwoPointsContours.SortByIndex();
  o.CheckContourDirection(fContoursWrongDirection, &fContoursOverlapping);
  fContoursWrongDirection.SortByIndex();
  o.CheckDuplicateCompositeGlyphs(fDuplicateGlyphs);
  fDuplicateGlyphs.SortByIndex();
  o.CheckEmptyComposites(fEmptyComposites);
  fEmptyComposites.SortByIndex();
  o.CheckScaledComponents(fScaledComponents);
  fScaledComponents.SortByIndex();
  o.CheckDuplicateContours(fDuplicateContours);
  fDuplicateContours.SortByIndex();
}

}  // namespace vf
