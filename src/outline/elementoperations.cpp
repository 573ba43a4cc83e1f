#include "outline/elementoperations.h"

#include <vector>

#include "fontdata/streamprimitives.h"
#include "foundation/serialization.h"
#include "geometry/contour.h"
#include "geometry/coordinatelist.h"

namespace vf {

namespace {

void ForEachPath(TOutlineElements& aElements, const auto& aProc) {
  TOutlinePath* path;
  for (int32_t i = 0; i < aElements.Count(); ++i)
    if (aElements.ElementAsPath(i, path)) aProc(i, path->Contour());
}

}  // namespace

namespace {

bool IsTransformedPoint(const TTrueTypePoint& p) {
  using F = TTrueTypePointFlag;
  for (F f : {F::ttpfSelected, F::ttpfG1, F::ttpfC1, F::ttpfC1BS, F::ttpfG1BS, F::ttpfAlign})
    if (p.Flags.Contains(f)) return true;
  return false;
}

// Fresh flags on every path, then aFlag on every selected point that exists.
void FlagSelectedPoints(TOutlineElements& aElements, const TPointSelection& aPointSelection, TTrueTypePointFlag aFlag) {
  ForEachPath(aElements, [](int32_t, TContour& c) { c.InitFlags(); });
  for (const auto& item : aPointSelection.Items()) {
    TTrueTypePoint* node;
    if (aElements.GetNode(item.ElementIndex, item.PointIndex, node)) node->Flags.Include(aFlag);
  }
}

void SaveMovedPointsUndo(TOutlineElements& aElements, TStream& s) {
  const int64_t countPos = s.Position();
  WriteInteger(s, 0);
  int32_t n = 0;
  ForEachPath(aElements, [&](int32_t e, TContour& c) {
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

}  // namespace

void DoMovePoints(TOutlineElements& aElements, const TPointSelection& aPointSelection, double aOffsetX,
                  double aOffsetY, TPointActions aActions, TStream* aUndoStream) {
  FlagSelectedPoints(aElements, aPointSelection, TTrueTypePointFlag::ttpfSelected);
  ForEachPath(aElements, [&](int32_t, TContour& c) { c.TransformSelectedPointsPrepare(aActions); });
  if (aUndoStream) SaveMovedPointsUndo(aElements, *aUndoStream);
  ForEachPath(aElements, [&](int32_t, TContour& c) { c.TransformSelectedPointsPerform(aOffsetX, aOffsetY, aActions); });
  aElements.NotifyChanged();
}

void DoDeletePoints(TOutlineElements& aElements, const TPointSelection& aPointSelection, bool aSmart, double aMargin,
                    TStream& aUndoStream) {
  FlagSelectedPoints(aElements, aPointSelection, TTrueTypePointFlag::ttpfMarkForDeletion);
  ForEachPath(aElements, [](int32_t, TContour& c) { c.DeleteSelectedPointsPrepare(); });
  const int32_t count = aElements.Count();
  WriteInteger(aUndoStream, count);
  std::vector<int32_t> whole;
  for (int32_t i = 0; i < count; ++i) {
    TOutlinePath* path;
    if (!aElements.ElementAsPath(i, path)) {
      WriteByte(aUndoStream, 0);
      continue;
    }
    const TContourDeletionState state = path->Contour().ContourDeletionState();
    WriteByte(aUndoStream, static_cast<uint8_t>(state));
    if (state != TContourDeletionState::cdsNone) path->Contour().SaveToStream(aUndoStream);
    if (state == TContourDeletionState::cdsAll) whole.push_back(i);
  }
  for (auto it = whole.rbegin(); it != whole.rend(); ++it) aElements.Delete(*it);
  ForEachPath(aElements, [&](int32_t, TContour& c) { c.DeleteSelectedPointsPerform(aSmart, aMargin); });
  aElements.NotifyChanged();
}

}  // namespace vf
