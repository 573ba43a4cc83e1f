// TContour: one closed or open contour of a glyph outline, an ordered list of
// points that it owns, with a curve kind. The points it makes itself live as
// plain values in its point store (pointstore.h), not one allocation a point;
// a point object handed in from outside (Add, Insert) is owned as it is. A
// point keeps its address while it belongs to the contour. Quadratic contours follow the
// TrueType rules (an on-curve point is implied between two off-curve points);
// valid cubic contours have exactly two off-curve points between on-curve
// points. Geometry works segment by segment (GetSegment, IterateSegments).
//
// Stream forms (integers big-endian, doubles in the machine's order):
//   project: curve kind (u16), closed (u8, from version 3), count (u32), points of 18 bytes
//   compact: curve kind (u16), closed (u8), count (u16), points of 17 bytes
// Readers check the count against the bytes that remain before they allocate.
// The compact form cannot hold more than 65,535 points and refuses to write a
// longer contour.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "foundation/exceptions.h"
#include "foundation/integerlist.h"
#include "foundation/objectex.h"
#include "foundation/stream.h"
#include "geometry/contoursegment.h"
#include "geometry/coordinatelist.h"
#include "geometry/pointactions.h"
#include "geometry/pointobjectlist.h"
#include "geometry/pointstore.h"
#include "geometry/selectionservices.h"
#include "geometry/truetypepoint.h"

namespace vf {

enum class TContourDirection : uint8_t { cdClockwise, cdCounterClockwise, cdUnknown, cdNotCalculated };
enum class TContourDeletionState : uint8_t { cdsNone, cdsSome, cdsAll };

struct TPointInfo {
  TCoordinatePoint Coordinate;
  bool OnCurve = false;
  bool IsSmooth = false;
};

// The best point-for-point mapping from one contour onto the same contour of
// another master: point 0 maps to StartIndex, later points forward
// (SameDirection) or backward; Score is the mismatch, lower is better.
struct TComparedContours {
  bool Valid = true;
  bool SameDirection = true;
  int32_t StartIndex = 0;
  double Score = 0;
  void Init() { *this = {}; }
};

class EContourError : public Exception {
  using Exception::Exception;
};

constexpr uint32_t kCompactContourMaxPoints = 65535;

extern template class TPointObjectList<TTrueTypePoint>;
class TContour : public TPointObjectList<TTrueTypePoint>, public TObjectEx {
public:
  explicit TContour(TBezierCurve aBezierCurve);
  ~TContour() override;
  std::string ClassName() const override { return "TContour"; }
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<EContourError>(); }

  bool OwnsObjects() const { return fOwnsObjects; }
  void SetOwnsObjects(bool aValue) { fOwnsObjects = aValue; }
  bool Closed() const { return fClosed; }
  void SetClosed(bool aValue) { fClosed = aValue; }
  void ToggleOpenContour() { fClosed = !fClosed; }
  TContourDirection ContourDirectionTmp() const { return fContourDirectionTmp; }
  int32_t RecommendedStartPoint = 0;
  bool RecommendedChangeDirection = false;
  bool RecommendedSwap = false;

  // --- construction and copying
  void Assign(const TContour& aSource);
  // As Assign, with what the stream forms keep of each point (coordinate and
  // on-curve state): the working flags start clear, as after a read.
  void AssignStored(const TContour& aSource);
  // Removes every point at once.
  void Clear();
  // Room for aCount more points side by side.
  void Reserve(int32_t aCount);
  // Moves the points into one array of exactly their number, for a contour
  // just built (by a reader) whose point addresses no one holds yet.
  void PackPoints();
  // Appends aCount points given as values; an empty contour takes them in one
  // block of exactly their number. How a reader hands over a contour it has
  // built point by point.
  void AddPoints(const TTrueTypePoint* aPoints, int32_t aCount);
  // Removes the point; the caller takes it as an object of its own.
  TTrueTypePoint* Extract(int32_t aIndex);
  bool Equals(const TContour& aOther) const;

  // --- appending and inserting
  TTrueTypePoint* AddNewPoint(int32_t aX, int32_t aY, bool aOnCurve);
  TTrueTypePoint* AddNewPointDouble(double aX, double aY, bool aOnCurve);
  TTrueTypePoint* AddNewCoordinatePoint(const TCoordinatePoint& aPoint, bool aOnCurve,
                                        TTrueTypePointFlags aFlags = {});
  TTrueTypePoint* AddCopy(const TTrueTypePoint& aValue);
  void AddCubic(const TBezierCubic& aCubic);
  void AddCubicABC(const TBezierCubic& aCubic);
  void AddFromContour(TContour& aContour);
  // Moves the points aStart .. aEnd - 1 (aEnd excluded), wrapping when aEnd < aStart.
  void MoveRangeTo(TContour& aContour, int32_t aStart, int32_t aEnd);
  TTrueTypePoint* InsertNewPointDouble(int32_t aIndex, double aX, double aY, bool aOnCurve);
  TTrueTypePoint* InsertNewCoordinatePoint(int32_t aIndex, const TCoordinatePoint& aPoint, bool aOnCurve);
  TTrueTypePoint* InsertNewOnCurveCoordinatePoint(int32_t aIndex, const TCoordinatePoint& aPoint);
  TTrueTypePoint* InsertNewCoordinatePointBefore(const TTrueTypePoint* aCurrent, const TCoordinatePoint& aPoint,
                                                 bool aOnCurve);
  TTrueTypePoint* InsertNewCoordinatePointAfter(const TTrueTypePoint* aCurrent, const TCoordinatePoint& aPoint,
                                                bool aOnCurve);

  // --- point access (the wrapping accessors need Count() > 0)
  TTrueTypePoint* PointNear(int64_t aIndex, int64_t aOffset) const { return RealPoint(aIndex + aOffset); }
  TTrueTypePoint* PointBefore(int32_t aIndex) const;
  TTrueTypePoint* PointAfter(int32_t aIndex) const;
  int32_t NumberOfPointsInRange(int32_t aIndex1, int32_t aIndex2) const;
  bool NextNotMarkedForDeletion(int32_t aIndexCur, int32_t& aIndex) const;
  bool PreviousNotMarkedForDeletion(int32_t aIndexCur, int32_t& aIndex) const;
  TPointInfo GetPointInfo(int32_t aIndex) const;
  bool CoordinateExists(const TCoordinatePoint& aCoordinate, bool aOnCurveOnly) const;
  bool EqualFirstLastOn() const;
  int32_t DiverseCount() const;
  TCoordinatePoint CalcCenter() const;

  // --- flags in bulk
  void InitFlags();
  void MarkAllOrg();
  void DeleteByFlag(TTrueTypePointFlag aFlag);
  TContourDeletionState ContourDeletionState() const;
  void DeleteLastPointIfEqualToFirst();

  // --- whole-contour changes
  void ChangeDirection();
  void MovePoints(double aDiffX, double aDiffY);
  void TransMatrix(const TCM& aMatrix);
  void TransMatrixComplete(const TCM& aMatrix) { TransMatrix(aMatrix); }
  void RoundCoordinates();
  void RoundCoordinatesEx(int32_t aDecimals);
  bool OutOfBounds() const;
  bool IsTiny() const;

  // --- streams
  void SaveToProjectStream(TStream& aStream) const;
  void LoadFromProjectStream(TStream& aStream, uint32_t aVersion);
  void SaveToStream(TStream& aStream) const;  // raises EContourError above 65,535 points
  void LoadFromStream(TStream& aStream);

  // --- segments and path text
  TContourSegment GetSegment(int32_t& aIndex) const;
  // The segment starting at aIndex; -1 is the one starting at the last point.
  TContourSegment GetSegmentAt(int32_t aIndex) const;
  void IterateSegments(const TContourGetSegmentProc& aCallback) const;
  void IterateSegmentRange(int32_t aFirst, int32_t aLast, const TContourGetSegmentProc& aCallback) const;
  std::string ToPath(bool aSingleLine = true) const;

  // --- turning angles, boxes and measures
  TContourDirection TryGetContourDirection() const;
  double CalcContourAngleInternal() const;
  double AngleAtIndex(int32_t aIndex) const;
  bool AlmostHorizontalOrVerticalAtIndex(int32_t aIndex) const;
  TDoubleRect CalculateBoundingBoxOn() const;
  TDoubleRect CalculateFullBoundingBox() const;
  TDoubleRect CalculateVisualBoundingBox() const;
  TDoubleRect VisualBoundingBoxSkewed(const TSkewRecord& aSkewRecord) const;
  double CalcContourLength() const;

  // --- extremes, inflections, splitting and segment dragging
  bool InsertOnCurveExtremePoints(bool aPerformMethod, TCoordinateList* aIntersectingPoints, bool aLocal, bool aRound,
                                  const TDoubleRect& aVisualGlyphBoundingBox);
  TInflectionItem FindFirstInflection() const;
  void SplitCubicCurve(const TInflectionItem& aInflectionItem);
  void AddPoint(double aT);
  void AddOffCurvesBetweenOnCurves();
  void AddOnCurvesBetweenOffCurves();
  bool PointOnOutline(const TCoordinatePoint& aPoint, double aMargin) const;
  bool SplitContourSegmentAtPos(const TCoordinatePoint& aPos, double aMargin, int32_t& aPointIndex);
  bool PerformSegmentMove(const TCoordinatePoint& aPosStart, const TCoordinatePoint& aPosEnd, double aMargin);

  // --- clean-up and validation
  bool CheckRedundantPoints(int32_t aContourIndex, IPointSelection* aRedundantPoints,
                            IPointSelection* aSuspiciousPoints, bool aAllowOnCurveDiagonals,
                            bool aAllowOffCurveDiagonals, double aMaximumRedundantOnCurvePointDistance,
                            double aMaximumRedundantOffCurvePointDistance) const;
  void CheckDuplicateKnots(int32_t aElementIndex, IPointSelection* aDuplicateKnots) const;
  bool DeleteRedundantPoints(double aMaximumRedundantOnCurvePointDistance,
                             double aMaximumRedundantOffCurvePointDistance);
  bool RemoveRedundantPoints(bool aAllowOnCurveDiagonals, bool aAllowOffCurveDiagonals,
                             double aMaximumRedundantOnCurvePointDistance,
                             double aMaximumRedundantOffCurvePointDistance);
  void DeleteRedundantOnBetweenOffs();
  void RemoveCloseOnOffOn();
  bool FixDuplicateKnots();
  void FixOffOff();
  void ForceValidCurve();
  void DeleteVirtualsEx();
  void StartWithON();
  // The point StartWithON makes the first: the first on-curve point of the
  // first three, else 0.
  int32_t StartWithONIndex() const;
  void StartWithOnAtBottomLeft();

  // --- curve-kind conversion and compatibility tests
  // Same point count and the same on-curve pattern.
  bool CompatibleNodes(const TContour& aContour) const;
  bool CompatibleFlavour(const TContour& aContour) const;
  // False when more than a sixth of the steps point about 90 degrees apart.
  bool CompatibleAngles(const TContour& aContour) const;
  // Converts to the other curve kind (cubics within aTolerance) and reverses
  // the contour, keeping its start point; nothing when the kind is the same.
  void SetBezierCurve(TBezierCurve aBezierCurve, double aTolerance);
  // Two passes over the same contour of several masters: Init raises entry j
  // of aMaxSegments to the quadratic pieces segment j needs; Apply converts
  // segment j into exactly that many pieces.
  void CompatConvertToQuadraticInit(TIntegerList& aMaxSegments, double aTolerance) const;
  void CompatConvertToQuadraticApply(const TIntegerList& aMaxSegments, double aTolerance);

  // --- outline optimizer
  // Merges neighbouring curves within aTolerance and removes redundant points.
  void OptimizeContour(double aTolerance, bool aForceOnCurveExtremePoints);

  // --- containment and intersections
  // Strictly inside (even-odd) or on the outline within aMargin.
  bool PointInContour(const TCoordinatePoint& aPoint, double aMargin) const;
  // Strictly inside by the even-odd rule; the margin does not change it.
  bool PointInContourInternally(const TCoordinatePoint& aPoint, double aMargin = 0) const;
  // This contour lies inside aContour without crossing it.
  bool InContour(const TContour& aContour) const;
  // A point of this contour (an on-curve point, else a midpoint) that is not in aPoints.
  bool GetPointNotInList(const TCoordinateList& aPoints, TCoordinatePoint& aPoint) const;
  // Whether the outlines cross; crossings and mere touches go to the lists
  // given. aContour may be this contour (then consecutive segments only touch).
  bool OverlapsWithContourInternaly(const TContour& aContour, bool aFindAllIntersections,
                                    TCoordinateList* aIntersectingPoints, TCoordinateList* aTouchingPoints) const;
  bool SelfIntersecting(TCoordinateList* aIntersectingPoints) const;
  // Two non-adjacent on-curve points at the same place (whole units).
  bool EqualCoordinates(TCoordinateList* TheIntersectingPoints) const;
  // The smallest distance between the vertices of the two flattened outlines;
  // -1 unless each flattens into exactly one polygon.
  double DistanceBetweenContours(const TContour& TheContour) const;

  // --- editing operations: moving selected points under constraints, deleting
  // points while keeping the shape, thickness, corners, strokes and shapes
  // (contourtransform.cpp, contourdelete.cpp, contourstroke.cpp)
  void TransformSelectedPointsPrepare(TPointActions aActions);
  void TransformSelectedPointsPerform(double aOffsetX, double aOffsetY, TPointActions aActions);
  // Two phases on points marked for deletion: the preparation marks the
  // handles that would dangle, the removal refits curves (aSmart) within aMargin.
  void DeleteSelectedPointsPrepare();
  void DeleteSelectedPointsPerform(bool aSmart, double aMargin);
  // Offsets the outline outwards by the sizes, for the usual direction of the curve kind.
  void ChangeThickness(int32_t aSizeX, int32_t aSizeY);
  void ExtendCorners();
  void PerformSingleStroke();
  void PerformDoubleStroke();
  void AsEllipse(double aCX, double aCY, double aRX, double aRY);

  // --- direction through the boolean-operation machinery
  // cdClockwise or cdCounterClockwise when the whole turning is at least 180
  // degrees either way, else cdUnknown.
  TContourDirection ContourDirection() const;
  // The direction after splitting at self-intersections, when exactly one
  // part turns by more than 30 degrees; cdNotCalculated otherwise.
  TContourDirection ContourDirectionSure() const;
  // The direction is the usual one of the curve kind (clockwise quadratic,
  // counter-clockwise cubic).
  bool CommonDirection() const;
  void UpdateDirection() { fContourDirectionTmp = ContourDirection(); }

  // --- matching across masters (contourmatching.cpp)
  // The best mapping of this contour's points onto aContour's; invalid when
  // the counts or on-curve patterns differ or a box side is under 1.5 units.
  TComparedContours CompareEx(const TContour& aContour) const;
  // The sum of the distances of the mapped points, each relative to its centre;
  // -1 when aContourA is empty or the counts differ.
  static double MeasureContourDistance(const TComparedContours& aCompared, const TContour& aContourA,
                                       const TContour& aContourB, const TCoordinatePoint& aCenterA,
                                       const TCoordinatePoint& aCenterB);

protected:
  void Notify(TTrueTypePoint* aItem, TListNotification aAction) override;

private:
  void Take(TBezierCurve aKind, bool aClosed, const std::vector<TTrueTypePoint>& aPoints);
  // Assign, with or without the points' working flags.
  void CopyPoints(const TContour& aSource, bool aWithFlags);
  // Assign then ChangeDirection in one pass, the points straight into one
  // block held as a run (what a conversion's result is made of).
  void AssignReversed(const TContour& aSource);
  // No points, the room of the point list and of the store kept for the next
  // ones (a conversion's scratch contour, filled once per contour).
  void EmptyKeepingRoom();
  TTrueTypePoint* NewPoint(const TTrueTypePoint& aValue);
  // aCount new places side by side as the whole point list of this empty
  // contour, held as a run; the caller fills them.
  TTrueTypePoint* NewRun(size_t aCount);
  // The list becomes a run when its points lie side by side in order.
  void HoldAsRun();
  TPointStore fStore;
  // Points in the list that were handed in from outside, not from the store.
  int32_t fForeignPoints = 0;
  bool fOwnsObjects = true;
  bool fClosed = true;
  TContourDirection fContourDirectionTmp = TContourDirection::cdNotCalculated;
};

}  // namespace vf
