// TOutlineOptimizer: simplifies one contour. The contour is cut into runs of
// smooth curves (TOutlineSegment, copies of the points); neighbouring curves
// of a run are merged into one where that stays within the tolerance, nearly
// straight curves and redundant points are cleaned up, and the runs are
// written back into the contour.
#pragma once

#include <memory>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "geometry/truetypepoint.h"

namespace vf {

class TContour;

class TOutlineSegment {
public:
  static constexpr double kMinTolerance = 0.25;
  static constexpr double kMaxTolerance = 500;

  explicit TOutlineSegment(TBezierCurve aBezierCurve) : fBezierCurve(aBezierCurve) {}
  void Assign(const TOutlineSegment& aOutlineSegment) { Points = aOutlineSegment.Points; }
  bool IsEmpty() const { return Points.empty(); }
  int32_t Count() const { return static_cast<int32_t>(Points.size()); }
  void AddFirst() { Points.push_back(Points.front()); }
  void AddPoint(const TTrueTypePoint& aPoint) { Points.push_back(aPoint); }
  void AddSegment(const TOutlineSegment& aSegment);
  // Copies of all points but the last (the next run starts there).
  void AddToContour(TContour& aContour) const;
  void OptimizeSegment(double aTolerance);

  // --- steps
  TTrueTypePoint& PointAt(int32_t i, int32_t aOffset);
  bool MergeCurvePairs(double aTolerance);
  bool MergeQuadraticPairs(double aTolerance);
  bool MergeCubicPairs(double aTolerance);
  void CleanUp();

  bool fFast = true;  // only direct joins are tried
  TBezierCurve fBezierCurve;
  std::vector<TTrueTypePoint> Points;

private:
  void Reverse();
  void DeleteAt(std::vector<int32_t> aIndexes);
};

class TOutlineOptimizer {
public:
  void OptimizeOutline(TContour& aContour);

  std::vector<std::unique_ptr<TOutlineSegment>> Segments;
  double Tolerance = 1;
  bool ForceOnCurveExtremePoints = false;

  // --- steps
  void OptimizeQuadraticContour(TContour& C);
  void OptimizeCubicContour(TContour& C);

private:
  TOutlineSegment& StartSegment(TBezierCurve aKind);
  template <class F>
  void CutIntoRuns(TContour& C, int32_t aStart, int32_t aStep, F aCut);
  void CloseOptimizeAndRebuild(TContour& C);
};

}  // namespace vf
