// Curve conversion and measurement: inflections of cubics, arc lengths, the
// exact quadratic-to-cubic conversion and the approximation of a cubic by
// quadratic pieces within a tolerance.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "geometry/bezier.h"
#include "geometry/intersecting.h"

namespace vf {

class TContour;

struct TQuadraticApproximation {
  bool Found = false;
  TCoordinatePoint Control;
  double Error = 0;
};

// The cubic moved and rotated so that it starts at the origin and ends on the X axis.
std::array<TCoordinatePoint, 4> AlignCubic(const TBezierCubic& aCubic);
// Appends the inflection parameters within 0.01 .. 0.99; true when any was found.
bool CubicInflections(const TBezierCubic& aCubic, TExtremes& aExtremes);
// Sum of 1000 chords of the curve given by power-basis coefficients (index = power).
double PolynomialArcLength(const std::array<double, 4>& aX, const std::array<double, 4>& aY);
double QuadraticLength(const TBezierQuadratic& aQuadratic);
double CubicLength(const TBezierCubic& aCubic);
void QuadToCubicBezier(const TCoordinatePoint& aStart, const TCoordinatePoint& aControl, const TCoordinatePoint& aEnd,
                       TBezierCubic& aCubic);
TCoordinatePoint StartTangentControl(const TBezierCubic& aCubic);
TCoordinatePoint EndTangentControl(const TBezierCubic& aCubic);
bool TangentIntersection(const TBezierCubic& aCubic, TCoordinatePoint& aCrossPoint);
double QuadraticApproximationError(const TBezierQuadratic& aQuadratic, const TBezierCubic& aCubic, double aLimit);
TQuadraticApproximation ApproximateCubicByQuadratic(const TBezierCubic& aCubic, double aTolerance);
// Appends the cubic as quadratic pieces (on-curve start, off-curve control per
// piece), split at inflections; the cubic's end is left to the next segment.
void AddCubicAsQuadratics(TContour& aContour, const TBezierCubic& aCubic, double aTolerance);
// The smallest number of equal-parameter pieces (1..20) that approximates the
// cubic within the tolerance; 21 when none does.
int QuadraticPieceCount(const TBezierCubic& aCubic, double aTolerance);
void AddCubicAsQuadraticPieces(TContour& aContour, const TBezierCubic& aCubic, int aPieces, double aTolerance);

// The pieces of many cubic segments worked out ahead on the machine's cores,
// so that converting a whole font's outlines does the costly search once per
// segment and in parallel. While a memo lives it is its thread's active one:
// QuadraticPieceCount and AddCubicAsQuadraticPieces on that thread take what
// it holds for the very same segment and tolerance (the same figures the
// search would give), and search as before for any other.
//
// A memo that records searches keeps the entry of every segment searched on
// its thread while it is active, so that a conversion asking for the pieces
// of a segment again (the count first, then the pieces) searches it once.
class TQuadraticPieceMemo {
public:
  explicit TQuadraticPieceMemo(bool aRecordSearches = false);
  ~TQuadraticPieceMemo();
  TQuadraticPieceMemo(const TQuadraticPieceMemo&) = delete;
  TQuadraticPieceMemo& operator=(const TQuadraticPieceMemo&) = delete;
  // Every cubic segment of the closed contours; the contours are only read,
  // and nothing else may change them meanwhile.
  void Precompute(const std::vector<const TContour*>& aContours, double aTolerance);
  size_t Count() const { return fEntries.size(); }

  struct TKey {
    uint64_t Bits[9];  // the cubic's eight coordinates and the tolerance
    bool operator==(const TKey& aOther) const;
  };
  struct TKeyHash {
    size_t operator()(const TKey& aKey) const;
  };
  struct TEntry {
    int Pieces = 0;
    std::vector<TCoordinatePoint> Controls;  // one per piece
  };
  static TKey KeyOf(const TBezierCubic& aCubic, double aTolerance);
  // The active memo's entry for the segment, or none.
  static const TEntry* Find(const TBezierCubic& aCubic, double aTolerance);

  // The entries of the cubic segments of the closed contours, worked out on
  // the machine's cores; any thread may call it, no memo needs to be active.
  // With aSplitAtInflections the segments are those of each contour split at
  // its inflections one after the other, as the conversion of a glyph's
  // compatible layers splits a contour before it asks for the pieces.
  using TEntries = std::vector<std::pair<TKey, TEntry>>;
  static TEntries Compute(const std::vector<const TContour*>& aContours, double aTolerance,
                          bool aSplitAtInflections);
  // Takes over entries from Compute; a segment held already keeps its entry.
  void Add(TEntries&& aEntries);

  // The entries as a whole, handed from one memo to the next (a thread's
  // memo of one glyph to that of the next glyph it converts).
  using TMap = std::unordered_map<TKey, TEntry, TKeyHash>;
  TMap TakeEntries() { return std::move(fEntries); }
  void SetEntries(TMap&& aEntries) { fEntries = std::move(aEntries); }

private:
  friend int QuadraticPieceCount(const TBezierCubic& aCubic, double aTolerance);
  // The entry the search gives for the segment.
  static TEntry Search(const TBezierCubic& aCubic, double aTolerance);

  TMap fEntries;
  TQuadraticPieceMemo* fPrevious;
  bool fRecordSearches;
};

}  // namespace vf
