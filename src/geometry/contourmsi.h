// The working contours of the boolean operations. Each editor contour is
// copied into a TContourMSI whose points (TTrueTypePointMSI) may be shared by
// several working contours at once (reference counted) and are linked to the
// coincident point of another contour where two outlines cross.
//
// TContourMSIList holds working contours (also reference counted), inserts
// the crossings of two contours as linked point pairs and splits
// self-intersecting contours (the direction queries and the knife use it).
// TContourMSIManager drives one whole union, intersection or exclusion of an
// outline through the planar arrangement of outlinearrangement.h.
//
// Every list and manager runs under a time budget in milliseconds counted
// from its creation; 0 and anything from 5000 up mean 5000. Errors are raised
// as the general Exception with fixed English messages carrying an error code.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "foundation/exceptions.h"
#include "geometry/bezier.h"
#include "geometry/contour.h"
#include "geometry/coordinatelist.h"
#include "geometry/outlinecontours.h"
#include "geometry/pointobjectlist.h"
#include "geometry/truetypepoint.h"

namespace vf {

namespace msi {
enum class TPointLocation : uint8_t { plInside, plOutside, plOnContour };
}
enum class TOverlapStatus : uint8_t { osNotOverlapping, osOverlapping, osEqual, osInside, osOutside };
// The outcome of a knife cut across an outline.
enum class TCutThroughResult : uint8_t { ccrNoIntersection, ccrCutPerformed, ccrOverlappingContours, ccrInternalFailure };

constexpr uint64_t kBooleanMaxTimeout = 5000;
inline constexpr const char* kErrorTooComplex = "Operation failed: too many or too complex contours. [Error %s]";
inline constexpr const char* kErrorJoinTooComplex = "Operation failed, contours too complex. [Error E8137]";
inline constexpr const char* kErrorMixedCurves = "Cannot combine cubic with quadratic curves";

class TContourMSI;
class TTrueTypePointMSI;

struct TCrossContourPointItem {
  TContourMSI* Contour = nullptr;
  TTrueTypePointMSI* Point = nullptr;
};

class TCrossPointList {
public:
  void Add(const TCrossContourPointItem& aItem) { TheList.push_back(aItem); }
  const TCrossContourPointItem& Get(int32_t aIndex) const { return TheList.at(aIndex); }
  int32_t Count() const { return static_cast<int32_t>(TheList.size()); }
  void Clear() { TheList.clear(); }
  std::vector<TCrossContourPointItem> TheList;
};

class TTrueTypePointMSI : public TTrueTypePoint {
public:
  TTrueTypePointMSI() = default;
  TTrueTypePointMSI(const TCoordinatePoint& aCoordinate, bool aOnCurve) : TTrueTypePoint(aCoordinate, aOnCurve) {}
  int32_t RefCount = 0;
  TCrossPointList CrossContourPointList;
  int32_t AlreadyWalked = 0;

  void ConnectToOtherContour(TContourMSI* aContour, TTrueTypePointMSI* aPoint) {
    CrossContourPointList.Add({aContour, aPoint});
  }
  bool IsConnectedWithPoint(const TTrueTypePointMSI* aPoint) const;
  void Unconnect(const TTrueTypePointMSI* aPoint);
};

enum class TVirtualPoint : uint8_t { vpFirst, vpLast };

struct TContourMSISegment {
  TCoordinatePoint fPoint1, fPoint2, fPoint3, fPoint4;
  TContourMSI* Source = nullptr;
  TSegmentType SegmentType = TSegmentType::stUndefined;
  TSet<TVirtualPoint> VirtualPoints;
  int32_t FirstIndex = 0, LastIndex = 0;
  TTrueTypePointMSI* PointMSIFirst = nullptr;
  TTrueTypePointMSI* PointMSILast = nullptr;

  TCoordinatePoint Point1() const;
  TCoordinatePoint Point2() const;
  TCoordinatePoint Point3() const;
  TCoordinatePoint Point4() const;
  TCoordinatePoint LastPoint() const;
  TCoordinatePoint PointCloseToStart() const;
  TCoordinatePoint PointCloseToEnd() const;
  TContourMSISegment GetNextSegment() const;
  TContourMSISegment GetPrevSegment() const;
  TLineDouble ToLine() const { return {fPoint1, fPoint2}; }
  TBezierQuadratic ToBezierRecQuadratic() const;
  TBezierCubic ToBezierRecCubic() const;
  bool IsCurve() const { return SegmentType == TSegmentType::stQuadratic || SegmentType == TSegmentType::stCubic; }
};

using TContourMSIGetSegmentProc = std::function<void(const TContourMSISegment& aSegment, bool& aAbort)>;

class TContourMSIList;

extern template class TPointObjectList<TTrueTypePointMSI>;
class TContourMSI : public TPointObjectList<TTrueTypePointMSI> {
public:
  explicit TContourMSI(TBezierCurve aBezierCurve);
  ~TContourMSI() override;

  int32_t RefCount = 0;
  std::unique_ptr<TContourMSIList> TheProcessedContours;
  bool IsWanted = true;
  bool IsValidElementaryContour = false;
  int32_t ElementDepth = 0;
  int32_t ElementDepth2 = 0;
  int32_t UnitedDirection = 0;

  void Assign(const TContour& aSource);
  void AssignTo(TContour& aContour) const;
  void BasicCopy(const TContourMSI& aSource);
  void ListCopy(const TContourMSI& aSource);
  void InsertImpliedPoints();
  void RemoveAdjacentPoints();
  void StartAtOnCurvePoint();
  void ClearConnections();

  bool IsEqual(const TContourMSI& aOther) const;
  bool IsEqualSameDirection(const TContourMSI& aOther) const;
  int32_t GetIndexOfEqualPointByPoint(const TTrueTypePointMSI* aPoint) const;
  int32_t GetIndexOfEqualPoint(const TContourMSI& aContour, int32_t aIndex, bool aOnlyOncurve) const;
  int32_t NumberOfConnectionsWithContour(const TContourMSI* aContour) const;

  TContourMSISegment ReadSegment(int32_t& aIndex);
  TContourMSISegment SegmentAt(int32_t aIndex);
  void IterateSegmentRange(int32_t aFirst, int32_t aLast, const TContourMSIGetSegmentProc& aCallback);
  void IterateSegments(const TContourMSIGetSegmentProc& aCallback);

  bool PointInContour(double aX, double aY) const;
  bool PointOnOutline(const TCoordinatePoint& aPoint, double aMargin) const;
  TCoordinatePoint HalfWayAfterPoint(int32_t aIndex) const;
  msi::TPointLocation PointLocationHalfWayAfterPoint(const TContourMSI& aOtherContour, int32_t aPointIndex) const;
  int32_t RelationTo(const TContourMSI& aOther) const;
  TOverlapStatus OverlapStatus(const TContourMSI& aOther) const;
  bool FreeEdgesInside(const TContourMSI& aOther) const;
  double TotalTurnAngle() const;
  double CalcContourAngle() const;
  double CalcContourLength() const;
  TContourDirection ContourDirection() const;
  void Reverse();

protected:
  void Notify(TTrueTypePointMSI* aItem, TListNotification aAction) override;

private:
  const TContour& Plain() const;
  mutable TContourDirection FContourDirection = TContourDirection::cdNotCalculated;
  mutable std::unique_ptr<TContour> fPlain;  // plain copy for outline queries, dropped on change
};

class TContourMSIList {
public:
  explicit TContourMSIList(uint64_t aTimeout);
  ~TContourMSIList();
  TContourMSIList(const TContourMSIList&) = delete;
  TContourMSIList& operator=(const TContourMSIList&) = delete;

  void Add(TContourMSI* aValue);
  void Add(const TContour& aContour);
  void Append(const TContourMSIList& aSource);
  void ListCopy(const TContourMSIList& aSource);
  void Delete(int32_t aIndex);
  void Clear();
  TContourMSI* Get(int32_t aIndex) const { return ContourList.at(aIndex); }
  TContourMSI* operator[](int32_t aIndex) const { return ContourList.at(aIndex); }
  int32_t Count() const { return static_cast<int32_t>(ContourList.size()); }
  int32_t IndexOf(const TContourMSI* aContour) const;
  uint64_t Timeout() const { return fTimeout; }

  void AddToContours(TOutlineContours& aContours) const;
  bool PrepairConnectionsBetweenTwoContours(TContourMSI* aContourA, TContourMSI* aContourB, int32_t aMaxCount,
                                            bool aOpen);
  bool SplitSelfIntersectingContour(int32_t aIndex);
  bool SplitSelfIntersectingContours();
  void CheckTimeout() const;

  void RemoveEqualContours();

  // --- knife cuts (contourmsiknife.cpp)
  // Cuts every contour along the straight cut line; the pieces (and copies of
  // the contours the line misses) go to aNewContours.
  TCutThroughResult PerformCutThroughContours(const TLineDouble& aCutLine, TContourMSIList& aNewContours);
  // Walks contour aIndex into closed pieces along its outline and the cut
  // contour aCut (whose crossings are already inserted); false when it has none.
  bool CutThroughContour(int32_t aIndex, TContourMSI* aCut, TContourMSIList& aNewContours);
  // The winding at a place: +1 per clockwise, -1 per counter-clockwise contour containing it.
  int32_t GetLocationUnitedDirection(const TCoordinatePoint& aLocation) const;

  // --- selection and clean-up by turning angle, wanted flags and overlap
  // relations (contourmsilistops.cpp); the operation is handed on but selects nothing.
  bool Contains(const TTrueTypePointMSI* aValue) const;
  void MarkUnwantedContours();
  void RemoveDuplicates();
  void RemoveOverlappingContours();
  void RemoveUnwantedOriginals(const TContourMSIList& aInitial);
  void RemoveUnwantedContours(const TContourMSI* aContourA, const TContourMSI* aContourB, TMSIOperation aOperation);
  void PerformActualOperation(const TContourMSIList& aInitial, TMSIOperation aOperation);
  void PerformOperation(const TContourMSIList& aInitial, TMSIOperation aOperation);
  // Replaces contour aContourIndex by its points aPointIndex1..aPointIndex2
  // and aPointIndex2..aPointIndex1 (wrapping), both appended.
  void Split(int32_t aContourIndex, int32_t aPointIndex1, int32_t aPointIndex2);

private:
  void PerformOperationAt(const TContourMSIList& aInitial, TMSIOperation aOperation, int aDepth);
  bool SplitPiece(int32_t aIndex, int aDepth);
  std::vector<TContourMSI*> ContourList;
  uint64_t fTimeout;
  std::chrono::steady_clock::time_point fStart;
};

// The budget a caller asked for, capped: 0 and 5000 or more give 5000 ms.
uint64_t EffectiveBooleanTimeout(uint64_t aTimeout);
[[noreturn]] void RaiseBooleanError(const char* aCode);

class TContourMSIManager {
public:
  TContourMSIManager(TBezierCurve aBezierCurve, uint64_t aTimeout);
  ~TContourMSIManager();

  // Appends the result contours to OutlineContours, in the order of the
  // contours they come from; one that meets no other comes out as it went in
  // (outlinearrangement.h). False, with nothing appended, when aSource is
  // empty or the crossings of a pair of contours exceed their growth limit.
  // The caller's contours are never changed.
  bool OverlapAdd(const TOutlineContours& aSource, TMSIOperation aOperation);
  bool OverlapAdd(const std::vector<const TContour*>& aSource, TMSIOperation aOperation);
  TOutlineContours OutlineContours;

  // --- knife cuts (contourmsiknife.cpp): the pieces are appended to
  // OutlineContours; the caller's contours are never changed.
  TCutThroughResult CutThroughContours(const TOutlineContours& aSource, const TLineDouble& aCutLine);
  // One contour on its own: true, with its pieces appended, when the line
  // cut it; false, with nothing appended, when it did not.
  bool CutThroughContour(const TContour& aSource, const TLineDouble& aCutLine);

  void CheckTimeout() const;
  TBezierCurve BezierCurve() const { return fBezierCurve; }

private:
  uint64_t fTimeout;
  std::chrono::steady_clock::time_point fStart;
  TBezierCurve fBezierCurve;
};

// The outcome of a boolean operation that a caller can collect: overlap
// removal on export and the join step report the glyphs that failed.
enum class TBooleanOutcome : uint8_t { boSucceeded, boNothingToDo, boFailed };
struct TBooleanResult {
  TBooleanOutcome Outcome = TBooleanOutcome::boNothingToDo;
  std::string Message;  // the error text when failed
  std::vector<std::unique_ptr<TContour>> Contours;
  bool Succeeded() const { return Outcome == TBooleanOutcome::boSucceeded; }
  // Moves the result contours to the end of aTarget.
  void MoveTo(TOutlineContours& aTarget);
};

// Runs one operation on copies of aSource: quadratic unless every contour is
// cubic (aConvert; without it mixed input fails with "Cannot combine cubic
// with quadratic curves"). Never raises; aSource is never changed.
TBooleanResult RunBooleanOperation(const std::vector<const TContour*>& aSource, TMSIOperation aOperation,
                                   uint64_t aTimeout, bool aConvert = true);
TBooleanResult RunBooleanOperation(const TOutlineContours& aSource, TMSIOperation aOperation, uint64_t aTimeout,
                                   bool aConvert = true);

}  // namespace vf
