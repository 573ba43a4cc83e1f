/*
 * Fills and empties the cached check results of one layer, with two independent halves: the plain
 * checks and the overlap check. Each half has a calculated flag, an incomplete flag and its own
 * clearing method, so computing one leaves the other's results in place. The outline reached
 * through the owner does the checking; the code here passes it the lists to fill and sorts most of
 * them afterwards. The validation parameters are shared by all instances and guarded by a mutex.
 */
#include "outline/outlineissues.h"

#include <mutex>

#include "outline/glyphlayer.h"

namespace vf {

namespace {

std::mutex gParametersLock;
TValidationParameters gParameters;

}  // namespace

TValidationParameters TOutlineIssues::ValidationParameters() {
  std::lock_guard lock(gParametersLock);
  // The copy is made before the lock is released, so a caller holds a consistent set.
  return gParameters;
}

void TOutlineIssues::SetValidationParameters(const TValidationParameters& aValue) {
  std::lock_guard lock(gParametersLock);
  gParameters = aValue;
}

void TOutlineIssues::Invalidate() {
  fFieldsCalculated = fIntersectionsCalculated = false;
  fIncomplete = fIntersectionsIncomplete = false;
  ClearLists();
  ClearIntersections();
}

void TOutlineIssues::ClearLists() {
  for (TElementSelection* s : {&fOneAndTwoPointsContours, &fContoursWrongDirection, &fContoursOverlapping,
                               &fDuplicateGlyphs, &fEmptyComposites, &fScaledComponents, &fDuplicateContours})
    s->ClearItems();
  for (TPointSelection* s : {&fDuplicateKnots, &fRedundantPoints, &fSuspiciousPoints}) s->ClearItems();
  fOffCurveExtremePoints.clear();
}

void TOutlineIssues::ClearIntersections() {
  fIntersectingElements.ClearItems();
  fIntersectingComponents.ClearItems();
  fIntersectingContoursPoints.clear();
  fIntersectingComponentsPoints.clear();
}

void TOutlineIssues::CalculateIntersections() {
  // Set first, as for the other lists.
  fIntersectionsCalculated = true;
  // Reset only on the last line: if the check throws, the sorts are skipped too, and points
  // already found stay in the order they were added.
  fIntersectionsIncomplete = true;
  ClearIntersections();
  fOwner->Outline().CheckIntersectingElements(fIntersectingElements, fIntersectingComponents,
                                              &fIntersectingContoursPoints, &fIntersectingComponentsPoints);
  fIntersectingContoursPoints.SortHorizontal();
  fIntersectingComponentsPoints.SortHorizontal();
  fIntersectionsIncomplete = false;
}

void TOutlineIssues::Calculate() {
  // Set first: a failing check is not rerun on every read.
  fFieldsCalculated = true;
  fIncomplete = true;
  ClearLists();
  // One snapshot serves the whole run, so a concurrent change cannot give two checks different
  // settings.
  const TValidationParameters p = ValidationParameters();
  TOutlineBase& outline = fOwner->Outline();

  outline.CheckDuplicateKnots(fDuplicateKnots);
  fDuplicateKnots.SortByIndex();

  outline.NeedsAddOnCurveExtremes(fOffCurveExtremePoints, p.LocalExtremeCoordinatesDetection);
  fOffCurveExtremePoints.SortHorizontal();

  outline.CheckRedundantPoints(&fRedundantPoints, &fSuspiciousPoints, p.DiagonalRedundantOnCurvePointsDetection,
                               p.DiagonalRedundantOffCurvePointsDetection, p.MaximumRedundantOnCurvePointsDistance,
                               p.MaximumRedundantOffCurvePointsDistance);
  fRedundantPoints.SortByIndex();

  outline.NeedsRemoveContoursWithOneAndTwoPoints(fOneAndTwoPointsContours);
  fOneAndTwoPointsContours.SortByIndex();

  // If this check throws, for example, the five lists filled above remain, the four filled below
  // stay empty, and fIncomplete stays true.
  outline.CheckContourDirection(fContoursWrongDirection, &fContoursOverlapping);
  fContoursWrongDirection.SortByIndex();

  outline.CheckDuplicateCompositeGlyphs(fDuplicateGlyphs);
  fDuplicateGlyphs.SortByIndex();

  outline.CheckEmptyComposites(fEmptyComposites);
  fEmptyComposites.SortByIndex();

  outline.CheckScaledComponents(fScaledComponents);
  fScaledComponents.SortByIndex();

  outline.CheckDuplicateContours(fDuplicateContours);
  fDuplicateContours.SortByIndex();
  fIncomplete = false;
}

}  // namespace vf
