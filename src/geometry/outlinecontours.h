// TOutlineContours: the owning list of contours that makes up the path part of
// a glyph outline, with copying, curve-kind conversion, the compatibility
// check between two masters, the outline's boxes, its SVG path and the
// ordering of contours by containment. TContourPairs records which contour
// contains or crosses which.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "geometry/contour.h"
#include "geometry/selectionservices.h"

namespace vf {

// cmInside: the first contour lies inside the second without crossing it;
// cmThroughDir: they cross and their fill directions tell the filled one;
// cmThroughMaybe: they cross and both are filled; cmThroughFine: a
// cmThroughMaybe pair confirmed by a containment.
enum class TContourMatch : uint8_t { cmInside, cmThroughDir, cmThroughMaybe, cmThroughFine };

class TContourPair {
public:
  TContourPair(TContour* aContour1, TContour* aContour2, TContourMatch aContourMatch)
      : fContour1(aContour1), fContour2(aContour2), fContourMatch(aContourMatch) {}
  void MarkForRemoval() { fMarkedForRemoval = true; }

  TContour* fContour1;  // not owned
  TContour* fContour2;
  TContourMatch fContourMatch;
  bool fMarkedForRemoval = false;
};

struct TContourPairCount {
  int32_t CountSure = 0;
  int32_t CountMaybe = 0;
};

class TContourPairs {
public:
  int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
  TContourPair& operator[](int32_t aIndex) const { return *fItems.at(aIndex); }
  void AddPair(TContour* aContour1, TContour* aContour2, TContourMatch aContourMatch);
  TContourPairCount CountAsContour1(const TContour* aContour) const;
  bool SecondContains(const TContour* aContour) const;
  void MarkForRemovalFirstContains(const TContour* aContour);
  void RemoveMarked();
  void FixCertains();
  void Clear() { fItems.clear(); }

private:
  std::vector<std::unique_ptr<TContourPair>> fItems;
};

struct TBoundingRects {
  TDoubleRect BoundingBoxPoint;       // all points
  TDoubleRect BoundingBoxInk;         // the curves themselves
  TDoubleRect BoundingBoxOn;          // on-curve points
  TDoubleRect BoundingBoxRevSlanted;  // the ink box after a horizontal skew
  void Init() { *this = {}; }
};

// The two halves of TBoundingRects that can be worked out apart: the point
// and on-curve boxes read the points alone; the ink and reverse-slanted boxes
// walk every curve segment.
enum class TBoxHalf : uint8_t { bhPoints, bhInk };

class TOutlineContours {
public:
  TOutlineContours() = default;
  TOutlineContours(const TOutlineContours&) = delete;
  TOutlineContours& operator=(const TOutlineContours&) = delete;

  // --- the list (indexes outside it raise EArgumentOutOfRangeException)
  int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
  TContour* operator[](int32_t aIndex) const { return fItems[CheckedIndex(aIndex)].get(); }
  TContour* Add(std::unique_ptr<TContour> aContour);
  void Delete(int32_t aIndex);
  std::unique_ptr<TContour> Extract(int32_t aIndex);
  // Takes the contours from aFirst on out of the list, in order.
  std::vector<std::unique_ptr<TContour>> ExtractFrom(int32_t aFirst);
  void Move(int32_t aCurIndex, int32_t aNewIndex);
  int32_t IndexOf(const TContour* aContour) const;
  void Clear() { fItems.clear(); }

  // --- copying and conversion
  TContour* AddDuplicateFrom(const TContour& aSource);
  void AddContours(const TOutlineContours& aOutlineContours);
  void Assign(const TOutlineContours& Source);
  void TransMatrix(const TCM& aTransformationMatrix);
  void SetAllBezierCurves(TBezierCurve aBezierCurve, double aTolerance);
  bool AllBezierCurves(TBezierCurve aValue) const;
  bool RemoveRedundantPoints(bool AllowOnCurveDiagonals, bool AllowOffCurveDiagonals,
                             double TheMaximumRedundantOnCurvePointDistance,
                             double TheMaximumRedundantOffCurvePointDistance);
  // <path d="..." FILL/>
  std::string ToPath(bool aSingleLine, const std::string& aFill) const;

  // --- compatibility of the outlines of two masters (the first failing test decides)
  TInterpolationIssues Compatible(const TOutlineContours& aOutlineContours) const;
  // The finer check after Compatible (contourmatching.cpp): sets each own
  // contour's recommended start point, direction change and swap, and reports
  // the most serious issue seen (swapped, else direction, else start).
  TInterpolationIssuesExtended CompatibleExtended(const TOutlineContours& aOutlineContours);

  // --- boxes in font units; an empty result is (0, 0, 0, 0)
  TDoubleRect CalculateGlyfBoundingBox(int32_t ContourIndex) const;
  TDoubleRect CalculateVisualBoundingBox(int32_t ContourIndex) const;
  TDoubleRect VisualBoundingBoxSkewed(int32_t aIndex, const TSkewRecord& aSkewRecord) const;
  TDoubleRect CalculateContourGlyfBoundings() const;
  TDoubleRect CalculateContourVisualBoundings() const;
  TDoubleRect CalculateContourOnBoundings() const;
  TDoubleRect CalculateContourRevSlantedBoundings(double aAngle) const;  // radians
  TBoundingRects CalcBoundings(double aAngle) const;                     // degrees
  // The same over contours held elsewhere.
  static TBoundingRects CalcBoundings(const std::vector<TContour*>& aContours, double aAngle);
  // One half of the boxes, as CalcBoundings fills it; the other half is left empty.
  TBoundingRects CalcBoundings(double aAngle, TBoxHalf aHalf) const;
  static TBoundingRects CalcBoundings(const std::vector<TContour*>& aContours, double aAngle, TBoxHalf aHalf);
  // aIndex = 0 and aCount = 0 select all contours; false (box unchanged) for
  // a bad range or when no contour of more than 2 points lies in it.
  bool VisualBoundingBoxRange(TDoubleRect& aBoundingBox, int32_t aIndex, int32_t aCount) const;
  bool VisualBoundingBoxRangeSkewed(TDoubleRect& aBoundingBox, int32_t aIndex, int32_t aCount, double aAngleX) const;
  double CalculateMinDistanceBetweenContours(int32_t aIndex) const;

  // --- containment
  // Containers before the contours they contain.
  void OrderBySVG();
  // Every pair of contours that contain or cross each other. Refreshes the
  // cached direction of every contour first (UpdateDirection): a contour
  // turning against its curve kind's usual direction is a hole.
  void ClassifyContourPairs(TContourPairs& aPairs, IContourSelection* aSelection) const;

private:
  int32_t CheckedIndex(int32_t aIndex) const;
  std::vector<std::unique_ptr<TContour>> fItems;
};

}  // namespace vf
