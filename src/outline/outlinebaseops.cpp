// The outline's master references and the edits, checks and repairs it
// forwards to its elements.
#include "fontdata/fontdatatypes.h"
#include "outline/outlinebase.h"

namespace vf {

void TOutlineBase::CollectMasters(TFontMasterReferenceList& aFontMasters) {
  // Walks the members of the built outline and lets each connected glyph add its own masters to
  // aFontMasters. Members without a glyph add nothing, and the list is not cleared first.
  const TOutlineComponents& members = Built()->OutlineComponents();
  for (int32_t i = 0; i < members.Count(); ++i)
    if (members[i]->fGlyph) members[i]->fGlyph->CollectMasters(aFontMasters);
}

bool TOutlineBase::NeedsSimplification(TFontMasterReferenceList& aMasters, bool aAllMembers) {
  bool result = false;
  const TOutlineComponents& members = Built()->OutlineComponents();
  // A member counts when its glyph has a delete pending, or regardless of state when aAllMembers
  // is set. The walk does not stop at the first hit, because aMasters has to gather the masters of
  // each such glyph.
  for (int32_t i = 0; i < members.Count(); ++i)
    if (const TCompositeMember* m = members[i]; m->fGlyph && (aAllMembers || m->fGlyph->GetStates().Contains(TGlyphContainerState::gsDeletePending))) {
      m->fGlyph->CollectMasters(aMasters);
      result = true;
    }
  return result;
}

void TOutlineBase::DoTransformScalePerContour(double aScaleX, double aScaleY, TCornerKind aCornerKind) {
  TResizeRecord resize;
  resize.ScaleX = aScaleX;
  resize.ScaleY = aScaleY;
  Built()->TransMatrixSolo(resize.Matrix(), aCornerKind);
  Changed();
}

void TOutlineBase::ChangeThickness(int32_t aSizeX, int32_t aSizeY) {
  Built()->ChangeThickness(aSizeX, aSizeY);
  Changed();
}

void TOutlineBase::OptimizeContours(double aTolerance) {
  Built()->OptimizeContours(aTolerance);
  Changed();
}

bool TOutlineBase::ForceSupportedComponents() {
  // Hinting data goes only when a component was removed or decomposed, since either one changes
  // the element list. An unchanged outline returns here and keeps its hinting.
  if (!Built()->ForceSupportedComponents()) return false;
  RemoveHintingData();
  return true;
}

void TOutlineBase::FixAllNotAreXYValues() { Built()->FixAllNotAreXYValues(); }

bool TOutlineBase::CheckContourDirection(TElementIndexSelection& aContoursWrongDirection,
                                         TElementIndexSelection* aContoursOverlapping) {
  // The check runs on a copy, so neither the rounding nor the direction update touches the outline
  // itself. Rounding to three decimals makes 10.0004 and 10.0 the same coordinate. The reported
  // indexes are those of the copy, which match this outline as long as Assign leaves no component
  // out.
  TOutlineElements rounded(this);
  rounded.Assign(*Built());
  for (int32_t i = 0; i < rounded.Count(); ++i) rounded[i]->RoundCoordinatesEx(3);
  return rounded.CheckContourDirection(aContoursWrongDirection, aContoursOverlapping);
}

bool TOutlineBase::CheckRedundantPoints(IPointSelection* aRedundantPoints, IPointSelection* aSuspiciousPoints,
                                        bool aAllowOnCurveDiagonals, bool aAllowOffCurveDiagonals,
                                        double aMaximumRedundantOnCurvePointDistance,
                                        double aMaximumRedundantOffCurvePointDistance) {
  return Built()->CheckRedundantPoints(aRedundantPoints, aSuspiciousPoints, aAllowOnCurveDiagonals,
                                         aAllowOffCurveDiagonals, aMaximumRedundantOnCurvePointDistance,
                                         aMaximumRedundantOffCurvePointDistance);
}

bool TOutlineBase::RemoveDuplicateElements() {
  return Built()->RemoveDuplicateContours() || Built()->RemoveDuplicateComponents();
}

bool TOutlineBase::VisualBoundingBoxRangeSkewed(TDoubleRect& aBoundingBox, int32_t aIndex, int32_t aCount,
                                                double aAngleX) {
  // aIndex and aCount refer to paths alone, because components are not copied here. In an outline
  // of path, component, path, the second path has index 1, not its element index 2.
  TOutlineContours contours;
  Built()->CopyPathContours(contours);
  return contours.VisualBoundingBoxRangeSkewed(aBoundingBox, aIndex, aCount, aAngleX);
}

}  // namespace vf
