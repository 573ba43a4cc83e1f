#include "outline/elementoperations.h"

#include <vector>

#include "fontdata/streamprimitives.h"
#include "foundation/serialization.h"
#include "geometry/contour.h"
#include "geometry/coordinatelist.h"

namespace vf {

namespace {

// How often each path lies inside another: surely, and maybe (when they cross).
struct TNesting {
  int32_t Sure = 0;
  int32_t Maybe = 0;
};

bool GetsVerdict(const TContour& c) { return c.Closed() && c.Count() > 2; }

void ForEachPath(TOutlineElements& aElements, const auto& aProc) {
  TOutlinePath* path;
  for (int32_t i = 0; i < aElements.Count(); ++i)
    if (aElements.ElementAsPath(i, path)) aProc(i, path->Contour());
}

}  // namespace

bool CheckContourDirection(TOutlineElements& aElements, TElementSelection& aContoursWrongDirection,
                           TElementSelection* aContoursOverlapping) {
  std::vector<int32_t> index;
  std::vector<TContour*> contours;
  ForEachPath(aElements, [&](int32_t i, TContour& c) {
    index.push_back(i);
    contours.push_back(&c);
  });
  const size_t n = contours.size();
  for (TContour* c : contours) c->UpdateDirection();
  std::vector<TNesting> nesting(n);
  TCoordinateList crossings;
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j) {
      crossings.clear();
      if (contours[i]->OverlapsWithContourInternaly(*contours[j], false, &crossings, nullptr)) {
        if (aContoursOverlapping) {
          aContoursOverlapping->AddSelection(index[i]);
          aContoursOverlapping->AddSelection(index[j]);
        }
        ++nesting[i].Maybe;
        ++nesting[j].Maybe;
        continue;
      }
      TCoordinatePoint p;
      if (contours[j]->GetPointNotInList(crossings, p) && contours[i]->PointInContourInternally(p, 0))
        ++nesting[j].Sure;
      else if (contours[i]->GetPointNotInList(crossings, p) && contours[j]->PointInContourInternally(p, 0))
        ++nesting[i].Sure;
    }
  for (size_t i = 0; i < n; ++i) {
    const TContour& c = *contours[i];
    if (!GetsVerdict(c)) continue;
    if (nesting[i].Sure != 0 && nesting[i].Maybe != 0) continue;
    const int32_t depth = nesting[i].Sure + (c.BezierCurve() == TBezierCurve::bcCubicCFF ? 1 : 0);
    // Even depth asks for clockwise; unknown directions get no verdict.
    const TContourDirection wrong =
        depth % 2 == 0 ? TContourDirection::cdCounterClockwise : TContourDirection::cdClockwise;
    if (c.ContourDirectionTmp() == wrong) aContoursWrongDirection.AddSelection(index[i]);
  }
  return !aContoursWrongDirection.Empty();
}

bool CorrectContourDirections(TOutlineElements& aElements, int32_t aStartIndex) {
  TElementSelection wrong;
  CheckContourDirection(aElements, wrong, nullptr);
  bool changed = false;
  for (const auto& item : wrong.Items())
    if (item.ElementIndex >= aStartIndex) {
      aElements[item.ElementIndex]->ChangeContourDirection();
      changed = true;
    }
  if (changed) aElements.NotifyChanged();
  return changed;
}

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
