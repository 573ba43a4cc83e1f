// TIntersecting: the geometry toolbox of the outline code. Pure functions of
// their arguments, grouped as static members of a class that is never created:
// tolerant comparisons, distances, infinite lines, boxes, flatness and the
// small tests on lines and curves; halving, nearest points, extremes, tight
// boxes and equation roots; and the crossings of lines, curves and circles.
//
// All tolerances are absolute font units (degrees for angles) and are named
// below; nothing else in this subsystem invents its own epsilon.
//
// Crossing searches subdivide curves until a piece is flat. Input that cannot
// converge (non-finite coordinates, all points equal) yields no match, the
// subdivision depth is capped at kIntersectingMaxDepth, and a search can be
// given a TIntersectingBudget, which is checked inside the subdivision and
// stops it when the time or the work allowance runs out.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "geometry/bezier.h"
#include "geometry/coordinatelist.h"
#include "geometry/truetypepoint.h"

namespace vf {

// --- tolerances
constexpr double kSameValueTolerance = 0.001;         // SameValueEx, SamePointEx, SameAngle
constexpr double kIntersectingFuzz = 0.0000001;       // equality of points and parameters
constexpr double kShortLineSquared = 0.01;            // IsShortLine
constexpr double kFlatMaxSpan = 0.01;                 // Flat, FlatCubic
constexpr double kFlatControlOffChord = 0.0001;       // Flat
constexpr double kFlatTinyCubicLength = 0.01;         // FlatCubic
constexpr double kFlatCubicSecondSpan = 0.0001;       // FlatCubic
constexpr double kFlatCubicSecondDifferences = 0.05;  // FlatCubic
constexpr double kQuadraticBoxMargin = 0.00001;       // curve boxes in overlap tests
constexpr double kCubicLineBoxMargin = 0.001;         // cubic box against a line
constexpr double kInflectionTurn = 0.1;               // IsInflection, degrees
constexpr double kRedundantOnLineDistance = 1;        // IsRedundantOnBetweenOffs
constexpr double kRedundantOnMidShift = 0.5;
constexpr double kRedundantOnBoxMargin = 0.1;
constexpr double kMatchMergeDistance = 0.5;           // Consolidate
constexpr double kLineCrossingBoxMargin = 0.0001;     // IntersectingLines
constexpr int kIntersectingMaxDepth = 48;             // subdivision levels of one search

// What a crossing search may spend. A budget without a deadline only limits
// the work (pieces examined); Exceeded() tells the caller that the search
// stopped early and its matches are incomplete.
class TIntersectingBudget {
public:
  static constexpr uint64_t kDefaultMaxSteps = 1'000'000;
  TIntersectingBudget() = default;
  explicit TIntersectingBudget(std::chrono::milliseconds aTimeout, uint64_t aMaxSteps = kDefaultMaxSteps);
  // Counts one step; returns false once the allowance is spent.
  bool Step();
  bool Exceeded() const { return fExceeded; }
  uint64_t Steps() const { return fSteps; }

private:
  bool fHasDeadline = false;
  bool fExceeded = false;
  uint64_t fSteps = 0;
  uint64_t fMaxSteps = kDefaultMaxSteps;
  std::chrono::steady_clock::time_point fDeadline;
};

struct TNearestPointOnLineResult {
  bool Found = false;
  TCoordinatePoint PointOnCurve;
  double Distance = 0;
};

struct TNearestPointOnBezierQuadraticResult {
  bool Found = false;
  TCoordinatePoint PointOnCurve;
  double TPossible = 0;
  double Distance = 0;
};

struct TNearestPointOnBezierCubicResult {
  bool Found = false;
  TCoordinatePoint PointOnCurve;
  double T = 0;
  double Distance = 0;
};

using TExtremes = std::vector<double>;
using TSolutions = std::vector<double>;

struct TIntersectingMatchLineBezier {
  TCoordinatePoint CrossPoint;
  double CrossT = 0;  // on the curve
};

struct TIntersectingMatchBeziers {
  TCoordinatePoint CrossPoint;
  double CrossT1 = 0, CrossT2 = 0;
  double Score = 0;  // CrossT1 * CrossT2
};

// Crossings of one curve with a line: at most three, ascending by CrossT.
class TIntersectingLineBezier {
public:
  std::vector<TIntersectingMatchLineBezier> Match;

  void AddMatch(double aCrossT, const TCoordinatePoint& aCrossPoint);
  bool Exists(double aCrossT, const TCoordinatePoint& aCrossPoint) const;
  void Exclude(const TCoordinateList& aExcludes);
  void Consolidate(bool aOnlyHeadOrTail);
  bool FoundIt() const { return !Match.empty(); }
};

// Crossings of two curves.
class TIntersectingBeziers {
public:
  std::vector<TIntersectingMatchBeziers> Match;

  void AddMatch(double aCrossT1, double aCrossT2, const TCoordinatePoint& aCrossPoint);
  bool Exists(double aCrossT1, double aCrossT2, const TCoordinatePoint& aCrossPoint) const;
  void Exclude(const TCoordinateList& aExcludes);
  void Consolidate(bool aOnlyHeadOrTail);
  bool FoundIt() const { return !Match.empty(); }
};

struct TIntersectingDataMatch {
  double CrossT = 0;
  double Deviation = 0;  // |distance to the centre - radius|
  TCoordinatePoint CrossPoint;
};

struct TIntersectingData {
  int32_t NumberOfMatches = 0;
  TIntersectingDataMatch Match[4];
};

class TIntersecting {
public:
  TIntersecting() = delete;

  // --- comparisons
  static bool SameValueEx(double aValue1, double aValue2);
  static bool SameRoundedValue(double aValue1, double aValue2);
  static bool SamePoint(const TCoordinatePoint& aPoint1, const TCoordinatePoint& aPoint2, double aMargin);
  static bool SamePointEx(const TCoordinatePoint& aPoint1, const TCoordinatePoint& aPoint2);
  static bool SamePointIntersecting(const TCoordinatePoint& aPoint1, const TCoordinatePoint& aPoint2);
  static bool SameRoundedPoint(const TCoordinatePoint& aPoint1, const TCoordinatePoint& aPoint2);
  static bool SameAngle(double aDeg1, double aDeg2);
  static bool ValueBetween(double aValue, double aMin, double aMax, bool aIncludeMinAndMax);

  // --- distances and lengths
  static double DistanceBetweenPoints(const TCoordinatePoint& aPoint1, const TCoordinatePoint& aPoint2);
  static double DistanceBetweenPoints(const TIntPoint& aPoint1, const TIntPoint& aPoint2);
  static double MaxHorVerDistanceBetweenPoints(const TCoordinatePoint& aPoint1, const TCoordinatePoint& aPoint2);
  static double LineLength(const TLineDouble& aLine);
  static double DistancePointToSegment(const TCoordinatePoint& aPoint, const TLineDouble& aLine, double& aT);
  static double DistancePointToLineEx(const TCoordinatePoint& aPoint, const TLineDouble& aLine);
  static double DistancePointToLine(const TCoordinatePoint& aPoint, const TLineDouble& aLine);
  static double DistancePointToLine(const TCoordinatePoint& aLinePoint, double aLineAngle,
                                    const TCoordinatePoint& aPoint);
  static TCoordinatePoint ClosestPointOnLine(const TLineDouble& aLine, const TCoordinatePoint& aPoint);
  static TCoordinatePoint ClosestPointOnLine(const TCoordinatePoint& aLinePoint, double aLineAngle,
                                             const TCoordinatePoint& aPoint);

  // --- infinite lines
  static bool IntersectingFullLines(const TLineDouble& aLine1, const TLineDouble& aLine2,
                                    TCoordinatePoint& aCrossPoint, bool& aSameLine);
  static bool IntersectingFullLines(const TLineDouble& aLine1, const TLineDouble& aLine2,
                                    TCoordinatePoint& aCrossPoint);

  // --- points
  static TCoordinatePoint PointBetween(const TCoordinatePoint& aPoint1, const TCoordinatePoint& aPoint2);
  static TCoordinatePoint PointBetweenEx(const TCoordinatePoint& aPoint1, const TCoordinatePoint& aPoint2, double aT);
  static TCoordinatePoint PointExtended(const TCoordinatePoint& aPoint1, const TCoordinatePoint& aPoint2);
  static TCoordinatePoint RoundPoint(const TCoordinatePoint& aPoint);
  static TCoordinatePoint ForcePointInBoundingBox(const TDoubleRect& aBB, const TCoordinatePoint& aPoint);

  // --- rectangles and boxes (Left/Top hold the smaller X/Y)
  static TDoubleRect MakeBoundingBox(const TCoordinatePoint& aPoint1, const TCoordinatePoint& aPoint2);
  static TDoubleRect MakeBoundingBoxFromSinglePoint(const TCoordinatePoint& aPoint);
  static TDoubleRect MergeBoundingBoxes(const TDoubleRect& aBB1, const TDoubleRect& aBB2);
  static TDoubleRect MergeBoundingBoxAndPoint(const TDoubleRect& aBB, const TCoordinatePoint& aPoint);
  static TDoubleRect BoundingBoxAddMargin(const TDoubleRect& aRect, double aMargin);
  static TDoubleRect BezierGlyfBoundingBox(const TBezierQuadratic& aBezier);
  static TDoubleRect BezierCubicGlyfBoundingBox(const TBezierCubic& aBezier);
  static bool PointInRect(const TDoubleRect& aRect, const TCoordinatePoint& aPoint);
  static bool PointInRectMargin(const TDoubleRect& aRect, const TCoordinatePoint& aPoint, double aMargin);
  static bool PointOnBoundingRect(const TDoubleRect& aRect, const TCoordinatePoint& aPoint, double aMargin);
  static bool OverlappingBoundingBoxesReal(const TDoubleRect& aBB1, const TDoubleRect& aBB2);
  static bool OverlappingBoundingBoxes(const TBezierQuadratic& aBezier1, const TBezierQuadratic& aBezier2);
  static bool OverlappingBoundingBoxesCubic(const TBezierCubic& aBezier1, const TBezierCubic& aBezier2);
  static bool OverlappingBoundingBoxesQuadraticCubic(const TBezierQuadratic& aBezier1, const TBezierCubic& aBezier2);
  static bool OverlappingBoundingBoxAndLine(const TBezierQuadratic& aBezier, const TLineDouble& aLine);
  static bool OverlappingBoundingBoxBezierCubicAndLine(const TBezierCubic& aBezier, const TLineDouble& aLine);
  static bool SegmentInRect(const TLineDouble& aLine, const TDoubleRect& aRect, TLineDouble& aSegment);
  static TLineDouble GetDiagonalGuidelineSegment(const TDoubleRect& aRect, const TLineDouble& aLine);

  // --- line and curve tests
  static bool IsShortLine(const TLineDouble& aLine);
  static void SplitLineAtMiddle(const TLineDouble& aLine, TLineDouble& aFirst, TLineDouble& aSecond);
  static bool Flat(const TBezierQuadratic& aBezier, double aTDiff);
  static bool FlatCubic(const TBezierCubic& aBezier, double aTDiff);
  static bool IsInflection(const TCoordinatePoint& aPoint1, const TCoordinatePoint& aPoint2,
                           const TCoordinatePoint& aPoint3, const TCoordinatePoint& aPoint4,
                           const TCoordinatePoint& aPoint5);
  static bool IsLocalTopOrBottomLL(const TLineDouble& aLine1, const TLineDouble& aLine2,
                                   const TCoordinatePoint& aCrossPoint);
  static bool IsRedundantOnBetweenOffs(const TTrueTypePoint& aPoint1, const TTrueTypePoint& aPoint2,
                                       const TTrueTypePoint& aPoint3, const TTrueTypePoint& aPoint4,
                                       const TTrueTypePoint& aPoint5);
  static bool TouchingCrossAreas(const TCrossArea& aArea1, const TCrossArea& aArea2);

  // --- subdivision
  static void SubDivideBezier(const TBezierQuadratic& aBezier, TBezierQuadratic& aLeft, TBezierQuadratic& aRight);
  static void SubDivideBezierCubic(const TBezierCubic& aBezier, TBezierCubic& aLeft, TBezierCubic& aRight);
  static TBezierQuadratic SplitQuadraticLeftHalf(const TSplitQuadratic& aSplit);
  static TBezierQuadratic SplitQuadraticRightHalf(const TSplitQuadratic& aSplit);
  static TBezierCubic SplitCubicLeftHalf(const TSplitCubic& aSplit);
  static TBezierCubic SplitCubicRightHalf(const TSplitCubic& aSplit);
  static bool QuadraticHandleCollapsed(const TBezierQuadratic& aBezier);
  static bool SplitQuadraticRightHandleCollapsed(const TSplitQuadratic& aSplit);
  static bool CubicHandlesCollapsed(const TBezierCubic& aBezier);
  static bool SplitCubicRightHandlesCollapsed(const TSplitCubic& aSplit);

  // --- nearest points (a negative margin switches the margin tests off)
  static TNearestPointOnLineResult FindNearestPointOnLine(const TLineDouble& aLine, const TCoordinatePoint& aPoint,
                                                          double aMargin, const TNearestPointOnLineResult& aResult);
  static TNearestPointOnBezierQuadraticResult FindNearestPointOnBezierMargin(
      const TBezierQuadratic& aBezier, const TCoordinatePoint& aPoint, double aTStart, double aTEnd, double aMargin,
      const TNearestPointOnBezierQuadraticResult& aResult);
  // The same for many points on one quadratic: whether it is measured as its
  // chord (its control within half a unit of the chord) is told once, by
  // NearlyStraightQuadratic.
  static bool NearlyStraightQuadratic(const TBezierQuadratic& aBezier);
  static TNearestPointOnBezierQuadraticResult FindNearestPointOnBezierMargin(
      const TBezierQuadratic& aBezier, bool aNearlyStraight, const TCoordinatePoint& aPoint, double aMargin,
      const TNearestPointOnBezierQuadraticResult& aResult);
  // What that finds, told without working out the distances that cannot
  // change it: no point within aMargin, a nearest point inside it, or a
  // nearest point exactly at it (its distance equal to aMargin). For many
  // points about one quadratic, TQuadraticMarginHits.
  enum class TMarginHit { mhNone, mhInside, mhAtMargin };
  static TMarginHit NearestPointMarginHit(const TBezierQuadratic& aBezier, bool aNearlyStraight,
                                          const TCoordinatePoint& aPoint, double aMargin);
  static TNearestPointOnBezierQuadraticResult FindNearestPointOnBezier(
      const TBezierQuadratic& aBezier, const TCoordinatePoint& aPoint, double aTStart, double aTEnd,
      const TNearestPointOnBezierQuadraticResult& aResult);
  static TNearestPointOnBezierCubicResult FindNearestPointOnBezierCubicMargin(
      const TBezierCubic& aBezier, const TCoordinatePoint& aPoint, double aTStart, double aTEnd, double aMargin,
      const TNearestPointOnBezierCubicResult& aResult);
  static TNearestPointOnBezierCubicResult FindNearestPointOnBezierCubic(
      const TBezierCubic& aBezier, const TCoordinatePoint& aPoint, double aTStart, double aTEnd,
      const TNearestPointOnBezierCubicResult& aResult);

  // --- extremes, tight boxes and roots
  static void CalcExtremesQuadratic(TExtremes& aExtremes, const TBezierQuadratic& aBezier);
  static void CalcExtremesCubic(TExtremes& aExtremes, const TCoordinatePoint& aPoint1, const TCoordinatePoint& aPoint2,
                                const TCoordinatePoint& aPoint3, const TCoordinatePoint& aPoint4);
  static TDoubleRect MakeBoundingBoxFromQuadratic(const TBezierQuadratic& aBezier);
  static TDoubleRect MakeBoundingBoxFromCubic(const TCoordinatePoint& aPoint1, const TCoordinatePoint& aPoint2,
                                              const TCoordinatePoint& aPoint3, const TCoordinatePoint& aPoint4);
  // Appends the real roots of A t^2 + B t + C = 0; the list is not cleared.
  static bool SolveQuadraticEquation(TSolutions& aSolutions, double aA, double aB, double aC);
  // Clears the list and appends the real roots of a3 t^3 + a2 t^2 + a1 t + a0 = 0.
  static bool SolveCubic(TSolutions& aSolutions, double aA3, double aA2, double aA1, double aA0);

  // --- crossings
  static bool IntersectingLines(const TLineDouble& aLine1, const TLineDouble& aLine2,
                                const TCoordinateList& aExcludes, TCoordinatePoint& aCrossPoint);
  static void IntersectingBezierWithDoubleLine(const TBezierQuadratic& aBezier, const TLineDouble& aLine,
                                               const TCoordinateList& aExcludes,
                                               const TCoordinateList& aIntersectingPoints,
                                               TIntersectingLineBezier& aResult,
                                               TIntersectingBudget* aBudget = nullptr);
  static void IntersectingBezierCubicWithDoubleLine(const TBezierCubic& aBezier, const TLineDouble& aLine,
                                                    const TCoordinateList& aExcludes,
                                                    const TCoordinateList& aIntersectingPoints,
                                                    TIntersectingLineBezier& aResult,
                                                    TIntersectingBudget* aBudget = nullptr);
  static void IntersectingBeziers(const TBezierQuadratic& aBezier1, const TBezierQuadratic& aBezier2,
                                  const TCoordinateList& aExcludes, const TCoordinateList& aIntersectingPoints,
                                  TIntersectingBeziers& aResult, TIntersectingBudget* aBudget = nullptr);
  static void IntersectingBeziersCubic(const TBezierCubic& aBezier1, const TBezierCubic& aBezier2,
                                       const TCoordinateList& aExcludes, const TCoordinateList& aIntersectingPoints,
                                       TIntersectingBeziers& aResult, TIntersectingBudget* aBudget = nullptr);
  static void IntersectingBezierQuadraticCubic(const TBezierQuadratic& aBezier1, const TBezierCubic& aBezier2,
                                               const TCoordinateList& aExcludes,
                                               const TCoordinateList& aIntersectingPoints,
                                               TIntersectingBeziers& aResult, TIntersectingBudget* aBudget = nullptr);
  static TIntersectingData IntersectingBezierWithCircle(const TBezierQuadratic& aBezier,
                                                        const TCoordinatePoint& aCircleMid, double aCircleRadius);
  static TIntersectingData IntersectingBezierCubicWithCircle(const TBezierCubic& aBezier,
                                                             const TCoordinatePoint& aCircleMid, double aCircleRadius);

  static bool OverlapOfCollinearLines(const TLineDouble& aLine1, const TLineDouble& aLine2, TLineDouble& aOverlap);
  static TIntersectingData AddCircleMatch(const TIntersectingData& aData, const TCoordinatePoint& aPoint, double aT,
                                          double aDeviation);
};

// TIntersecting::NearestPointMarginHit for many points about one quadratic
// at one margin: what belongs to the quadratic alone is worked out once.
class TQuadraticMarginHits {
public:
  TQuadraticMarginHits(const TBezierQuadratic& aBezier, bool aNearlyStraight, double aMargin);
  ~TQuadraticMarginHits();
  TQuadraticMarginHits(const TQuadraticMarginHits&) = delete;
  TQuadraticMarginHits& operator=(const TQuadraticMarginHits&) = delete;
  TIntersecting::TMarginHit Hit(const TCoordinatePoint& aPoint) const;
  // The same answer, for a point expected near the curve's point at the
  // parameter aNear (0..1; any other value: no guess): a point of the curve
  // that tells the answer is looked for from there first, and aNear becomes
  // its parameter when one is found.
  TIntersecting::TMarginHit Hit(const TCoordinatePoint& aPoint, double& aNear) const;

private:
  struct TState;
  // The state lives in the object itself: a search makes one of these for
  // each quadratic it tries, and a block of its own each time would cost
  // more than many of its points.
  static constexpr size_t kStateRoom = 320;
  const TState& State() const;
  alignas(double) unsigned char fStateRoom[kStateRoom];
};

}  // namespace vf
