// Curve conversion and measurement: inflections of cubics, arc lengths, the
// exact quadratic-to-cubic conversion and the approximation of a cubic by
// quadratic pieces within a tolerance.
#pragma once

#include <array>
#include <cstdint>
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
  // A segment's pieces: their count, and where their controls (one per
  // piece) begin in the list of controls of the memo that holds it.
  struct TEntry {
    int Pieces = 0;
    uint32_t First = 0;
  };
  static TKey KeyOf(const TBezierCubic& aCubic, double aTolerance);
  // The active memo's entry for the segment, or none; it stays valid until
  // the memo takes another entry.
  static const TEntry* Find(const TBezierCubic& aCubic, double aTolerance);

  // Entries of segments one after the other: their keys, their counts and
  // all their controls in one list.
  class TEntries {
  public:
    size_t size() const { return fKeys.size(); }
    bool empty() const { return fKeys.empty(); }
    void Append(const TKey& aKey, int aPieces, const TCoordinatePoint* aControls);
    void Append(TEntries&& aOther);

  private:
    friend class TQuadraticPieceMemo;
    std::vector<TKey> fKeys;
    std::vector<int> fPieces;
    std::vector<TCoordinatePoint> fControls;
  };

  // The entries of the cubic segments of the closed contours, worked out on
  // the machine's cores; any thread may call it, no memo needs to be active.
  // With aSplitAtInflections the segments are those of each contour split at
  // its inflections one after the other, as the conversion of a glyph's
  // compatible layers splits a contour before it asks for the pieces.
  static TEntries Compute(const std::vector<const TContour*>& aContours, double aTolerance,
                          bool aSplitAtInflections);
  // Takes over entries from Compute; a segment held already keeps its entry.
  void Add(TEntries&& aEntries);

  // A memo's entries: a table of open addressing over the keys, with the
  // controls of all entries in one list, so that taking an entry allocates
  // nothing but the table's growth.
  class TMap {
  public:
    TMap() = default;
    TMap(TMap&& aOther) noexcept;
    TMap& operator=(TMap&& aOther) noexcept;
    size_t size() const { return fEntries.size(); }
    bool empty() const { return fEntries.empty(); }
    // Forgets every entry and keeps the room for the next ones.
    void clear();
    const TEntry* Find(const TKey& aKey) const;
    // Takes the entry unless the key is held already; whether it did.
    bool Insert(const TKey& aKey, int aPieces, const TCoordinatePoint* aControls);
    const TCoordinatePoint* Controls(const TEntry& aEntry) const { return fControls.data() + aEntry.First; }

  private:
    struct TStored {
      TKey Key;
      TEntry Entry;
    };
    // A place of the table: the entry's index, and a tag of 16 bits of its
    // key's hash, never 0 (a free place's tag), so that a key not held is
    // told by the small table alone.
    struct TSlot {
      uint32_t Index = 0;
      uint16_t Tag = 0;
    };
    static uint16_t TagOf(size_t aHash) { return static_cast<uint16_t>((aHash >> 48) | 1); }
    void Grow();
    std::vector<TSlot> fSlots;       // a power of two of them, at most half of them taken
    std::vector<TStored> fEntries;   // in the order they came
    std::vector<TCoordinatePoint> fControls;
  };

  // The entries as a whole, handed from one memo to the next (a thread's
  // memo of one glyph to that of the next glyph it converts).
  TMap TakeEntries() { return std::move(fEntries); }
  void SetEntries(TMap&& aEntries) { fEntries = std::move(aEntries); }

private:
  friend int QuadraticPieceCount(const TBezierCubic& aCubic, double aTolerance);
  friend void AddCubicAsQuadraticPieces(TContour& aContour, const TBezierCubic& aCubic, int aPieces,
                                        double aTolerance);
  // The count the search gives for the segment; aControls becomes the
  // controls of its pieces.
  static int Search(const TBezierCubic& aCubic, double aTolerance, std::vector<TCoordinatePoint>& aControls);

  TMap fEntries;
  TQuadraticPieceMemo* fPrevious;
  bool fRecordSearches;
};

}  // namespace vf
