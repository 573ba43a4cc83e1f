// The undoable point edits of the element list: moving and deleting selected
// points with the undo records that restore the outline (record forms in
// outlineelements.h).
#include <vector>

#include "fontdata/streamprimitives.h"
#include "foundation/serialization.h"
#include "geometry/contour.h"
#include "outline/layerselection.h"
#include "outline/outlineelements.h"

namespace vf {

namespace {

// Hands the element index and contour of each path to the callback; components are skipped because
// ElementAsPath refuses them. Count is read again on each round.
void ForEachPath(TOutlineElements& aElements, const auto& aProc) {
  TOutlinePath* path;
  for (int32_t i = 0; i < aElements.Count(); ++i)
    if (aElements.ElementAsPath(i, path)) aProc(i, path->Contour());
}

// Decides which points the moved-points record holds. A point that moves without carrying one of
// these six flags would not be put back on undo.
bool IsTransformedPoint(const TTrueTypePoint& p) {
  using F = TTrueTypePointFlag;
  for (F f : {F::ttpfSelected, F::ttpfG1, F::ttpfC1, F::ttpfC1BS, F::ttpfG1BS, F::ttpfAlign})
    if (p.Flags.Contains(f)) return true;
  return false;
}

// Fresh flags on every path (without a change notice: the edit notifies once
// at its end), then aFlag on every selected point that exists.
void FlagSelectedPoints(TOutlineElements& aElements, const TPointSelection& aPointSelection, TTrueTypePointFlag aFlag) {
  ForEachPath(aElements, [](int32_t, TContour& c) { c.InitFlags(); });
  for (const auto& item : aPointSelection.Items()) {
    TTrueTypePoint* node;
    if (aElements.GetNode(item.ElementIndex, item.PointIndex, node)) node->Flags.Include(aFlag);
  }
}

}  // namespace

void TOutlineElements::TransformSelectedPointsPrepare(TPointActions aActions) {
  ForEachPath(*this, [&](int32_t, TContour& c) { c.TransformSelectedPointsPrepare(aActions); });
}

void TOutlineElements::TransformSelectedPointsPerform(TPointActions aActions, double aOffsetX, double aOffsetY) {
  ForEachPath(*this, [&](int32_t, TContour& c) { c.TransformSelectedPointsPerform(aOffsetX, aOffsetY, aActions); });
}

void TOutlineElements::SaveMovedPointsUndo(TStream& s) {
  // The number of points is known only after the walk, so a 0 holds its place here and is
  // overwritten at the end; with three flagged points the 0 becomes 3.
  const int64_t countPos = s.Position();
  WriteInteger(s, 0);
  int32_t n = 0;
  ForEachPath(*this, [&](int32_t e, TContour& c) {
    for (int32_t p = 0; p < c.Count(); ++p)
      if (IsTransformedPoint(*c[p])) {
        WriteInteger(s, e);
        WriteInteger(s, p);
        c[p]->SaveToStream(s);
        ++n;
      }
  });
  StreamWriteAt(s, &n, 4, countPos);
}

void TOutlineElements::DoMovePoints(const TPointSelection& aPointSelection, double aOffsetX, double aOffsetY,
                                    TPointActions aActions, TStream* aUndoStream) {
  FlagSelectedPoints(*this, aPointSelection, TTrueTypePointFlag::ttpfSelected);
  TransformSelectedPointsPrepare(aActions);
  // The record has to be taken between the two steps: prepare may still change the flags that
  // choose the points, and perform overwrites the old coordinates.
  if (aUndoStream) SaveMovedPointsUndo(*aUndoStream);
  TransformSelectedPointsPerform(aActions, aOffsetX, aOffsetY);
  NotifyChanged();
}

void TOutlineElements::DeleteSelectedPointsPrepare() {
  ForEachPath(*this, [](int32_t, TContour& c) { c.DeleteSelectedPointsPrepare(); });
}

// Besides writing the record, this removes the paths whose points are all marked, so the element
// count may be lower afterwards.
void TOutlineElements::SaveDeletedPointsUndo(TStream& aStream) {
  const int32_t count = Count();
  WriteInteger(aStream, count);
  std::vector<int32_t> whole;
  for (int32_t i = 0; i < count; ++i) {
    TOutlinePath* path;
    if (!ElementAsPath(i, path)) {
      WriteByte(aStream, 0);
      continue;
    }
    const TContourDeletionState state = path->Contour().ContourDeletionState();
    WriteByte(aStream, static_cast<uint8_t>(state));
    // The contour is saved whole, with its marked points still in it, so undo can replace it
    // instead of merging points back.
    if (state != TContourDeletionState::cdsNone) path->Contour().SaveToStream(aStream);
    if (state == TContourDeletionState::cdsAll) whole.push_back(i);
  }
  // Deleting from the back keeps the remaining indexes valid: for 1 and 3, element 3 goes first,
  // while removing 1 first would turn element 3 into element 2.
  for (auto it = whole.rbegin(); it != whole.rend(); ++it) Delete(*it);
}

void TOutlineElements::DeleteSelectedPointsPerform(bool aSmart, double aMargin) {
  ForEachPath(*this, [&](int32_t, TContour& c) { c.DeleteSelectedPointsPerform(aSmart, aMargin); });
}

void TOutlineElements::DoDeletePoints(const TPointSelection& aPointSelection, bool aSmart, double aMargin,
                                      TStream& aUndoStream) {
  FlagSelectedPoints(*this, aPointSelection, TTrueTypePointFlag::ttpfMarkForDeletion);
  DeleteSelectedPointsPrepare();
  SaveDeletedPointsUndo(aUndoStream);
  // Only partly marked and untouched contours are left here, since the save step has already
  // deleted the rest.
  DeleteSelectedPointsPerform(aSmart, aMargin);
  NotifyChanged();
}

}  // namespace vf
