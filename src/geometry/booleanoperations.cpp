// Union, intersection and exclusion of outlines: the manager cleans copies of
// the contours and hands them to the planar arrangement
// (outlinearrangement.h), which keeps the edges between selected and
// unselected regions and links them into oriented contours.
#include <algorithm>

#include "geometry/contourmsi.h"
#include "geometry/outlinearrangement.h"

namespace vf {


void TContourMSIList::RemoveEqualContours() {
  for (int32_t a = Count() - 1; a >= 1; --a) {
    for (int32_t b = a - 1; b >= 0; --b) {
      if (b < a && ContourList[b]->IsEqual(*ContourList[a])) {
        Delete(b);
        --a;
      }
    }
  }
}

// --- the manager

TContourMSIManager::TContourMSIManager(TBezierCurve aBezierCurve, uint64_t aTimeout)
    : fTimeout(EffectiveBooleanTimeout(aTimeout)), fStart(std::chrono::steady_clock::now()), fBezierCurve(aBezierCurve) {}

TContourMSIManager::~TContourMSIManager() = default;

void TContourMSIManager::CheckTimeout() const {
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - fStart).count();
  if (static_cast<uint64_t>(elapsed) > fTimeout) RaiseBooleanError("E8140");
}

bool TContourMSIManager::OverlapAdd(const std::vector<const TContour*>& aSource, TMSIOperation aOperation) {
  if (aSource.empty()) return false;
  std::vector<std::unique_ptr<TContour>> cleaned;
  std::vector<const TContour*> inputs, originals;
  for (const TContour* c : aSource) {
    if (c->Count() == 0) continue;
    auto copy = std::make_unique<TContour>(c->BezierCurve());
    copy->Assign(*c);
    copy->RemoveRedundantPoints(false, false, 0, 0);
    if (copy->Count() == 0) continue;
    inputs.push_back(copy.get());
    originals.push_back(c);
    cleaned.push_back(std::move(copy));
  }
  TArrangementResult r = CombineOutlines(inputs, aOperation, [this] { CheckTimeout(); });
  if (r.TooManyCrossings) return false;
  // The result is not cleaned of redundant points again: that cleaning drops
  // the control points of short, nearly straight pieces beside a crossing,
  // and the straightened piece then crosses its neighbour. A contour that
  // the operation left whole is the caller's own again, with the points the
  // cleaning took away.
  for (size_t k = 0; k < r.Contours.size(); ++k) {
    const TArrangementResult::TOrigin& origin = r.Origins[k];
    if (origin.Source >= 0) {
      auto copy = std::make_unique<TContour>(originals[size_t(origin.Source)]->BezierCurve());
      copy->Assign(*originals[size_t(origin.Source)]);
      if (origin.Reversed) copy->ChangeDirection();
      OutlineContours.Add(std::move(copy));
    } else if (r.Contours[k]->Count() >= 3) {
      OutlineContours.Add(std::move(r.Contours[k]));
    }
  }
  return true;
}

namespace {
std::vector<const TContour*> ContourRefs(const TOutlineContours& aContours) {
  std::vector<const TContour*> refs;
  for (int32_t i = 0; i < aContours.Count(); ++i) refs.push_back(aContours[i]);
  return refs;
}
}  // namespace

bool TContourMSIManager::OverlapAdd(const TOutlineContours& aSource, TMSIOperation aOperation) {
  return OverlapAdd(ContourRefs(aSource), aOperation);
}

void TBooleanResult::MoveTo(TOutlineContours& aTarget) {
  for (auto& c : Contours) aTarget.Add(std::move(c));
  Contours.clear();
}

TBooleanResult RunBooleanOperation(const TOutlineContours& aSource, TMSIOperation aOperation, uint64_t aTimeout,
                                   bool aConvert) {
  return RunBooleanOperation(ContourRefs(aSource), aOperation, aTimeout, aConvert);
}

TBooleanResult RunBooleanOperation(const std::vector<const TContour*>& aSource, TMSIOperation aOperation,
                                   uint64_t aTimeout, bool aConvert) {
  TBooleanResult r;
  bool allCubic = !aSource.empty();
  for (const TContour* c : aSource) allCubic = allCubic && c->BezierCurve() == TBezierCurve::bcCubicCFF;
  const TBezierCurve kind = allCubic ? TBezierCurve::bcCubicCFF : TBezierCurve::bcQuadraticTTF;
  std::vector<std::unique_ptr<TContour>> copies;
  std::vector<const TContour*> source;
  for (const TContour* c : aSource) {
    auto copy = std::make_unique<TContour>(c->BezierCurve());
    copy->Assign(*c);
    if (aConvert && copy->BezierCurve() != kind) copy->SetBezierCurve(kind, 0.5);
    source.push_back(copy.get());
    copies.push_back(std::move(copy));
  }
  try {
    TContourMSIManager manager(kind, aTimeout);
    if (manager.OverlapAdd(source, aOperation)) {
      r.Outcome = TBooleanOutcome::boSucceeded;
      while (manager.OutlineContours.Count() > 0) r.Contours.push_back(manager.OutlineContours.Extract(0));
    } else if (!source.empty()) {
      r.Outcome = TBooleanOutcome::boFailed;
      r.Message = "Operation failed: too many crossings.";
    }
  } catch (const std::exception& e) {
    r.Outcome = TBooleanOutcome::boFailed;
    r.Message = e.what();
    r.Contours.clear();
  }
  return r;
}

}  // namespace vf
